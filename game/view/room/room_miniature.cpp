// Drawing a room's miniature from its pieza words.
#include "game/view/room/room_miniature.h"

#include "engine/render/sprite.h"
#include "game/rules/base/shared_images.h"

namespace {

void putWallImage(t_idb* images, int image, float s, float x, float y) {
  t_sprite sprite;
  sprite.init();
  sprite.setImage(images, image);
  sprite.setScale(s);
  sprite.setPos(x, y);
  putSprite(sprite);
}

}  // namespace

void drawRoomMiniature(const pieza* grid, float s, float x, float y, t_idb* images) {
  if (!images) images = editorWallImages;
  // A seventh pass draws the bottom row again, 16 s lower.
  for (int row = 0; row <= ROOM_ROWS; row++) {
    int source = row < ROOM_ROWS ? row : ROOM_ROWS - 1;
    // Rows lie 80 s apart from a first offset of 16 s. At s = 1 pass 5 draws at y + 416, and the
    // extra pass, with the same source row 5, at y + 432.
    float py = y + 16 * s + 80 * s * float(source) + (row < ROOM_ROWS ? 0 : 16 * s);
    for (int c = 0; c < ROOM_COLS; c++) {
      // The grid is stored column by column: column 2, row 3 is word 2 * 6 + 3 = 15.
      pieza p = grid[c * ROOM_ROWS + source];
      float px = x + 48 * s * float(c);
      // The three tests are independent, so one pieza can draw several images, the ladder last and
      // over the others.
      if (p & 1) putWallImage(images, 0, s, px, py);
      if (p & 2) putWallImage(images, 1, s, px, py);
      if (p & PIEZA_LADDER) putWallImage(images, 2, s, px, py - 16 * s);
    }
  }
}
