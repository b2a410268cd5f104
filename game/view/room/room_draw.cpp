// Room drawing: the update pass, then the room from back to front. Tiles and backgrounds are
// prepared once per room (and again whenever the piezas change) into static sprite lists.
#include "game/view/room/room_draw.h"

#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/base/editor_state.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/bicho_draw.h"
#include "game/view/room/view_frame.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/shared_images.h"
#include "game/view/base/fonts.h"
#include "game/view/base/sound.h"
#include "game/view/room/lighting.h"
#include "game/rules/world/decorations.h"
#include "game/view/room/deco_draw.h"
#include "game/rules/world/lifts.h"
#include "game/view/room/platforms.h"
#include "game/view/room/lit_sprites.h"
#include "game/rules/world/map_file.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/room_edit.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"

// Runs one room through a frame: an update pass that moves its contents and gathers their lights,
// then the drawing of backgrounds, shadows, tiles, creatures, items, effects and decorations from
// back to front. The same drawing routines serve several passes, and the global pass flags, raised
// and lowered around their calls, tell them which one is running. Tiles and backgrounds sit in
// sprite lists that are refilled while the display's staticDirty is set; drawRoom clears that mark
// once the lists have been drawn. During the work currentTerrain points at the displayed room, and
// it has to be put back on every way out.
uint32_t roomUpdatePass = 0;
uint32_t silhouettePass = 0;
uint32_t frontPass = 0;
uint32_t highlightPass = 0;
uint32_t seasonal = 0;

namespace {

// A background pass takes at most one cut for a cell, and it walks the row above the room as well,
// hence one row more than the room has.
constexpr int CUT_MAX = ROOM_COLS * (ROOM_ROWS + 1);
constexpr int FX_NOTHING_DRAWN = 52;
constexpr int FX_SENSES = 49, FX_SEES_TRAPS = 50, FX_SEES_INVISIBLE = 54, FX_SEES_TRAPS_TOO = 74;
constexpr int SNOW_IMAGE = 6;
constexpr uint32_t SNOW_COLOUR = 0x517BDA;
// Both speeds are multiplied by the clock step and the layer's scale: the nearest layer moves 20
// left and 100 down for a whole unit of clock time, the farthest, at scale 0.6, 12 and 60.
constexpr float SNOW_DRIFT = 20, SNOW_FALL = 100;

// The two background lists belong to the two passes of drawBackground. The lists outlive the
// frame, so a room that does not change costs no rebuilding.
alphaList backTiles, frontTiles, backgrounds[2];
// The cuts of the large background pictures that the background lists show.
t_img backgroundCuts[2][CUT_MAX];
bool listsMade = false;
// Lets the first call fill the list even when it does not come from the silhouette pass.
bool backTilesFilled = false;
// What the static lists were built for: a change of either rebuilds them.
uint32_t lastEditorShown = 0;
float lastViewScale = 0;

// Image numbers within tilesImages. Of the ladders, the first is for a ladder in a cell of kind 1,
// the second for a ladder in another cell, the third for the top that shows on a floor with a
// ladder beneath it.
struct tileSet {
  int wall, floorOverWall, floor, underFloor, ladders[3];
};

// Tileset 1 falls to the default row: its front tiles have their own routine, but drawBackTiles
// still takes its ladders from here.
tileSet tilesetImages(int tileset) {
  switch (tileset) {
    case 2: return {14, 15, 16, 6, {3, 4, 5}};
    case 3: return {17, 18, 19, 20, {21, 22, 23}};
    case 4: return {24, 25, 26, 30, {27, 28, 29}};
    default: return {0, 1, 2, 6, {3, 4, 5}};
  }
}

// Each routine that uses a list calls this first, so none depends on another having run before it;
// after the first call it does nothing.
void makeLists() {
  if (listsMade) return;
  initAlphaList(&frontTiles, "static spr tilesForeCommon", 128);
  initAlphaList(&backTiles, "static spr tilesBackground", 64);
  initAlphaList(&backgrounds[0], "static spr background 0", 64);
  initAlphaList(&backgrounds[1], "static spr background 1", 64);
  listsMade = true;
}

// The pieza of column c, row -1..5 (row -1 is the row above the room).
pieza cell(const roomDisplay& d, int c, int row) {
  // Neighbour lookups may step outside the room. A column past either side reads the edge column,
  // while a row past the top or bottom reads the strip kept for the adjoining row.
  if (c < 0) c = 0;
  if (c >= ROOM_COLS) c = ROOM_COLS - 1;
  if (row < 0) return d.terrain.rowAbove[c];
  if (row >= ROOM_ROWS) return d.terrain.rowBelow[c];
  // The grid is stored column by column: column 2, row 3 is at 2 * ROOM_ROWS + 3.
  return d.terrain.piezas[c * ROOM_ROWS + row];
}

const roomRecord& recordOf(const roomDisplay& d) {
  static roomRecord none;
  if (d.x < 0 || d.x >= MAP_ROOMS_X || d.y < 0 || d.y >= MAP_ROOMS_Y || d.z < 0 || d.z >= MAP_LEVELS) return none;
  return theWorldMap.rooms[roomIndex(d.x, d.y, d.z)];
}

// A sprite of an image at (x, y) anchored at its top-left; false when the image is missing.
bool place(t_sprite& s, t_idb* db, int image, float x, float y) {
  if (!db || !db->getImage(image)) return false;
  s.init();
  s.setImage(db, image);
  s.setPos(x, y);
  return true;
}

// A missing image adds nothing to the list. The lit value travels with the sprite and is read when
// the list is drawn; drawBackTiles also uses it to pick what casts a shadow.
void addImage(alphaList* list, t_idb* db, int image, float x, float y, int lit, bool flip = false) {
  t_sprite s;
  if (!place(s, db, image, x, y)) return;
  if (flip) s.setFlipX(1);
  addToAlphaList(list, s, lit);
}

// A solid quad of w x h: a sprite without an image draws its colour alone.
t_sprite solidQuad(float x, float y, float w, float h, uint32_t colour) {
  t_sprite s;
  // Zeroing the whole sprite first makes its image pointer null, which is what makes it a plain
  // quad.
  std::memset(&s, 0, sizeof s);
  s.init();
  s.setPos(x, y);
  s.setSize(w, h);
  s.setColor(colour);
  return s;
}

void addBox(alphaList* list, float x, float y, float w, float h, uint32_t colour, float transparency = 0) {
  t_sprite s = solidQuad(x, y, w, h, colour);
  if (transparency > 0) s.setAlpha(transparency);
  addToAlphaList(list, s, 0);
}

// The light kind of a background: 0 unlit, 1 lit, 2 half, 3 half at the top and black below,
// 4 black at the top and half below.
int backgroundLightKind(int b) {
  switch (b) {
    case 10: case 19: return 0;
    case 5: return 2;
    case 6: return 3;
    case 7: return 4;
    default: return 1;
  }
}

// The result is an index into the large pictures, or -1 when the background has an image of its
// own in backgroundImages. Backgrounds 0, 5, 6 and 7 share picture 1 and differ in their light
// kind: 1, 2, 3 and 4.
int fullBackgroundImage(int b) {
  switch (b) {
    case 3: return 0;
    case 0: case 5: case 6: case 7: return 1;
    case 23: return 2;
    case 2: return 3;
    case 15: return 4;
    case 10: return 5;
    default: return -1;
  }
}

}  // namespace

// Three layers of snow drift left and down, the nearer ones larger and faster; they keep their
// places from room to room for the whole run.
static void drawSnow() {
  static float layerX[3], layerY[3];
  const t_img* image = fullBackgroundImages ? fullBackgroundImages->getImage(SNOW_IMAGE) : nullptr;
  if (!image) return;
  const float dt = engineClock.dt;
  for (int i = 0; i < 3; i++) {
    // The scales are 1, 0.8 and 0.6. The same factor sets size, speed and brightness, and the
    // transparency rises from 0 to 0.2, so a farther layer is smaller, slower, darker and fainter.
    const float scale = 1 - 0.2f * float(i);
    const float w = float(image->width()) * scale, h = float(image->height()) * scale;
    if (w <= 0 || h <= 0) continue;
    layerX[i] -= SNOW_DRIFT * dt * scale;
    layerY[i] += SNOW_FALL * dt * scale;
    // The picture repeats, so a shift by exactly its own width or height cannot be seen. It keeps
    // x between -w and 0 and y between 0 and h in ordinary steps.
    if (layerX[i] < -w) layerX[i] += w;
    if (layerY[i] > h) layerY[i] -= h;
    // Three copies across and two down cover the area from 0 to 2w and 0 to h wherever the layer
    // stands: with x at its lowest, -w, the third copy still reaches 2w, and the row at -h fills
    // the gap that the downward drift opens at the top.
    const float places[6][2] = {{0, 0}, {w, 0}, {2 * w, 0}, {0, -h}, {w, -h}, {2 * w, -h}};
    for (const auto& at : places) {
      t_sprite s;
      s.init();
      s.setImage(fullBackgroundImages, SNOW_IMAGE);
      s.setScale(scale);
      s.setColor(scaleColor(SNOW_COLOUR, scale));
      s.setAlpha(0.1f * float(i));
      s.setPos(layerX[i] + at[0], layerY[i] + at[1]);
      putSprite(s);
    }
  }
}

// Pass 0 shows every background but 10 and 19, and pass 1 those two, which drawRoom puts after the
// shadow silhouettes. In a snowy room pass 0 begins with the snow and pass 1 shows nothing.
void drawBackground(roomDisplay* d, int pass) {
  makeLists();
  bool snowy = seasonal && (recordOf(*d).flags & 16);
  if (snowy && pass == 1) return;
  if (snowy) drawSnow();
  alphaList* list = &backgrounds[pass];
  if (d->staticDirty) {
    clearAlphaList(list);
    int cuts = 0;
    for (int c = 0; c < ROOM_COLS; c++) {
      for (int row = -1; row < ROOM_ROWS; row++) {
        // The strip above the room repeats the background of the top row instead of reading the
        // pieza stored above. The background number is in bits 24 to 29.
        pieza p = cell(*d, c, row < 0 ? 0 : row);
        int b = int((p >> 24) & 63);
        bool passOne = b == 10 || b == 19;
        if (passOne != (pass == 1)) continue;
        // These cells are left empty so that the snow drawn beneath the list shows through them.
        if (snowy && (b == 10 || b == 20)) continue;
        float x = 48.0f * c, y = 80.0f * row + 16;
        bool shortCell = row >= 0 && (p & 1);
        int lit = backgroundLightKind(b);
        int full = fullBackgroundImage(b);
        // Backgrounds 35..38 are cut from the map's own pictures, as the large ones are.
        const bool custom = b >= 35 && b <= 38;
        t_idb* fullImages = custom ? &idbFullBackgroundCustom : fullBackgroundImages;
        if (custom) full = b - 35;
        t_sprite s;
        if (full >= 0) {
          if (!place(s, fullImages, full, x, y)) continue;
          // A cell with bit 0 set shows 64 of its 80 pixels, leaving the lowest 16 free; bit 0x100
          // gives a large picture its full height back.
          int h = shortCell && !(p & 0x100) ? 64 : 80;
          // The listed sprite points at its cut, so the cut must live as long as the list and
          // cannot be a local. Past the end the last slot is reused instead of writing outside the
          // array.
          t_img* cut = &backgroundCuts[pass][cuts < CUT_MAX ? cuts++ : CUT_MAX - 1];
          const t_img* whole = s.image;
          int cx = int(x), cy = int(y);
          // A cell takes the part of the picture that lies at its own place in the room, so
          // neighbouring cells join into one image: column 2, row 1 cuts at (96, 96). Cells
          // reaching outside the picture are skipped, which includes the whole row above the room,
          // where cy is -64.
          if (cx + 48 > whole->right - whole->left || cy < 0 || cy + h > whole->bottom - whole->top) continue;
          splitSprite(cut, whole, cx, cy, 48, h);
          // The sprite was set up with the whole picture, so its image and size are set again for
          // the cut.
          s.image = cut;
          s.selectImage();
          s.setSize(48, float(h));
        } else {
          if (!place(s, backgroundImages, b, x, y)) continue;
          if (shortCell) {
            t_img* cut = &backgroundCuts[pass][cuts < CUT_MAX ? cuts++ : CUT_MAX - 1];
            splitSprite(cut, s.image, 0, 0, 48, 64);
            s.image = cut;
            s.selectImage();
            s.setSize(48, 64);
          }
        }
        addToAlphaList(list, s, lit);
      }
    }
  }
  // The darkness drawn over the room later in the frame paints its unlit cells solid black:
  // the cells of the background under them are not drawn.
  drawAlphaList(list, true);
}

// Called twice in a frame. With silhouettePass set it casts the shadows of the lit entries and
// returns; the later call draws the list itself.
void drawBackTiles(roomDisplay* d) {
  makeLists();
  // The silhouette pass comes first in a frame: it refills the list, and its lit sprites
  // (the ladders) cast their shadows directly.
  if (d->staticDirty && (silhouettePass || !backTilesFilled)) {
    backTilesFilled = true;
    clearAlphaList(&backTiles);
    tileSet t = tilesetImages(recordOf(*d).tileset);
    for (int c = 0; c < ROOM_COLS; c++) {
      float x = 48.0f * c + 16;
      for (int row = -1; row < ROOM_ROWS; row++) {
        pieza p = cell(*d, c, row);
        // y is 16 above the row's floor line: a ladder fills the cell from its top (y - 48), the
        // ladder's top over a floor rises 16 above it, and the shadow strip hangs under the floor.
        float y = 80.0f * (row + 1) - 16;
        // In row 0, y is 64: a ladder starts at 16, a ladder's top at 64, and the shadow strip
        // covers 100 to 106. A cell with its own ladder does not also get the top piece.
        int kind = piezaKind(p);
        if (p & PIEZA_LADDER) {
          addImage(&backTiles, tilesImages, kind == 1 ? t.ladders[0] : t.ladders[1], x, y - 48, 1);
        } else if (kind == 1 && (cell(*d, c, row + 1) & PIEZA_LADDER)) {
          addImage(&backTiles, tilesImages, t.ladders[2], x, y, 1);
        }
        // The strip belongs to a visible floor, so hidden cells (0x100) and cells with the special
        // floor image (0x400) go without it.
        if ((kind == 1 || kind == 2) && !(p & 0x100) && !(p & 0x400)) addBox(&backTiles, x - 16, y + 36, 48, 6, 0);
      }
      // The loop ends at the room's last row, so a ladder that goes on in the room below is added
      // here, at a fixed height.
      if (d->terrain.rowBelow[c] & PIEZA_LADDER) addImage(&backTiles, tilesImages, t.ladders[0], x, 464, 1);
    }
  }
  if (silhouettePass) {
    // The black strips were added with a lit value of 0 and cast nothing.
    for (int i = 0; i < backTiles.count; i++)
      if (backTiles.lit[i]) drawSpriteLit(roomLight, backTiles.sprites[i], 0);
    return;
  }
  drawAlphaList(&backTiles, true);
}

void drawExtraTiles(roomDisplay* d) {
  if (roomUpdatePass) return;
  for (int c = 0; c < ROOM_COLS; c++) {
    for (int row = -1; row < ROOM_ROWS; row++) {
      pieza p = cell(*d, c, row);
      // Bits 5 to 7 give the height in steps of 16 pixels below the top of the cell, and 0 means
      // there is no such tile. With k = 3 in row 1 the sprite is at (3 + 5 + 1) * 16 = 144, which
      // is 48 below the cell's top at 96.
      int k = int((p >> 5) & 7);
      if (k == 0) continue;
      t_sprite s;
      if (!place(s, tilesImages, 12, 48.0f * c, float((k + 5 * row + 1) * 16))) continue;
      if (p & 0x800) s.setFlipX(1);
      drawSpriteLit(roomLight, s, 0);
    }
  }
}

// Serves the tilesets other than 1. It must run while staticDirty is still set, or the list keeps
// showing the previous piezas.
void drawFrontTiles(roomDisplay* d) {
  makeLists();
  if (d->staticDirty) {
    clearAlphaList(&frontTiles);
    tileSet t = tilesetImages(recordOf(*d).tileset);
    for (int c = 0; c < ROOM_COLS; c++) {
      for (int row = -1; row < ROOM_ROWS; row++) {
        pieza p = cell(*d, c, row);
        int kind = piezaKind(p);
        // The cell under the last row counts as a wall, so a floor there gets the image meant for
        // standing on one.
        int below = row >= ROOM_ROWS - 1 ? 2 : piezaKind(cell(*d, c, row + 1));
        bool drawn = !(p & 0x100);
        float x = 48.0f * c, top = 80.0f * row + 16;
        bool floor = false;
        // This exact value of the low twelve bits is a cell of its own: black, with a picture from
        // miscImages over it. It still goes through the floor code below.
        if ((p & 0xFFF) == 0x202) {
          addBox(&frontTiles, x, top, 48, 80, 0);
          addImage(&frontTiles, miscImages, 68, x, top, 0);
          addImage(&frontTiles, tilesImages, 7, x, 80.0f * row + 100, 0);
          floor = true;
        } else if (kind == 2 && drawn) {
          addImage(&frontTiles, tilesImages, t.wall, x, top, 1);
          // One black pixel column closes the right edge of a wall whose neighbour is not a wall.
          if (c + 1 < ROOM_COLS && piezaKind(cell(*d, c + 1, row)) != 2) addBox(&frontTiles, x + 47, top, 1, 64, 0);
          floor = true;
        } else if (kind == 1) {
          floor = true;
        }
        if (floor && drawn) {
          // Bit 0x400 replaces the floor image and also drops the under-floor piece and the strip
          // below it. Walls take a floor image too, but no under-floor piece.
          int image = (p & 0x400) ? 11 : below == 2 ? t.floorOverWall : t.floor;
          addImage(&frontTiles, tilesImages, image, x, 80.0f * row + 80, 1);
          if (kind != 2 && image != 11) addImage(&frontTiles, tilesImages, t.underFloor, x, 80.0f * row + 80, 1);
          if (image != 11) addImage(&frontTiles, tilesImages, 7, x, 80.0f * row + 99, 0);
        }
        // Hidden walls and floors get a plain box while the editor runs. This is why drawRoom
        // marks the lists dirty when the editor is switched on or off.
        if (!drawn && gEditor.running) {
          if (kind == 2) addBox(&frontTiles, x, top, 48, 80, 0xFF8008);
          else if (kind == 1) addBox(&frontTiles, x, 80.0f * row + 80, 48, 16, 0xFF8008);
        }
      }
    }
  }
  drawAlphaList(&frontTiles, true);
}

// Builds its sprites anew in each frame instead of using a list, and lights them one by one.
void drawFrontTilesTileset1(roomDisplay* d) {
  if (roomUpdatePass) return;
  // In the row above the room anything that is not empty counts as a wall.
  auto isWall = [&](int k, int row) { return k == 2 || (row < 0 && k != 0); };
  for (int c = 0; c < ROOM_COLS; c++) {
    for (int row = -1; row < ROOM_ROWS; row++) {
      pieza p = cell(*d, c, row);
      int k = piezaKind(p);
      // At the room's sides a cell is compared with itself, so a wall there gets no edge piece
      // toward the outside.
      int left = piezaKind(cell(*d, c > 0 ? c - 1 : c, row));
      int right = piezaKind(cell(*d, c < ROOM_COLS - 1 ? c + 1 : c, row));
      int below = row >= ROOM_ROWS - 1 ? 2 : piezaKind(cell(*d, c, row + 1));
      bool drawn = !(p & 0x100);
      float x = 48.0f * c;
      t_sprite s;
      if (isWall(k, row) && drawn) {
        // The black quad goes first because the edge pieces lie on top of it.
        t_sprite black = solidQuad(x, 80.0f * row + 11, 48, 80, 0);
        putSprite(black);
        if (!isWall(left, row) && place(s, tilesImages, 8, x, 80.0f * row + 9)) drawSpriteLit(roomLight, s, 7);
        // The right edge uses the same image as the left, anchored by its right side at x + 48.
        // Reusing the sprite works because place sets it up from the start.
        if (!isWall(right, row) && place(s, tilesImages, 8, x + 48, 80.0f * row + 9)) {
          s.setAlignX(1);
          drawSpriteLit(roomLight, s, 8);
        }
        if (!isWall(below, row + 1) && row < 5 && place(s, tilesImages, 10, x, 80.0f * row + 89))
          drawSpriteLit(roomLight, s, 9);
      } else if (k == 1 && drawn) {
        // A floor resting on a wall uses image 10 and any other uses 9; 9 also steps in when 10 is
        // missing.
        if (isWall(below, row + 1) && place(s, tilesImages, 10, x, 80.0f * row + 80)) drawSpriteLit(roomLight, s, 0);
        else if (place(s, tilesImages, 9, x, 80.0f * row + 80)) drawSpriteLit(roomLight, s, 0);
      }
      if (k != 0 && place(s, tilesImages, 7, x, 80.0f * row + 100)) putSprite(s);
    }
  }
}

namespace {

// A picture anchored by (alignX, alignY) at (x, y); lit through the room's light, or not.
void markImage(t_idb* db, int image, float x, float y, int alignX, int alignY, float scale, bool lit, bool flip = false,
               float transparency = 0, uint32_t tint = 0) {
  // A transparency or tint of 0 means that none is applied, so a black tint cannot be asked for.
  t_sprite s;
  if (!place(s, db, image, x, y)) return;
  s.setAlign(alignX, alignY);
  s.setScale(scale);
  if (flip) s.setFlipX(1);
  if (transparency != 0) s.setAlpha(transparency);
  if (tint) s.setColor(tint);
  if (lit) drawSpriteLit(roomLight, s, 0);
  else putSprite(s);
}

void markBox(float x, float y, float w, float h) {
  t_sprite s = solidQuad(x, y, w, h, 0x9D8DFD);
  s.setAlpha(0.5f);
  putSprite(s);
}

// The condition icon of a trigger code, 0 for a code that drives no trigger.
int triggerIcon(int code) {
  // The results are images of miscImages. Codes 158 and 150 to 153 are handled by the caller
  // before it asks here.
  switch (code) {
    case 162: case 163: case 180: case 183: case 187: return 206;
    case 45: case 157: case 182: case 186: return 222;
    case 24: case 179: case 181: case 184: return 195;
    case 25: case 185: return 196;
    case 54: case 154: case 155: case 165: case 176: return 193;
  }
  return 0;
}

// An item's icon over a chest or a lock, tinted by the next icon when the type has a tint.
void itemIcon(int id, float x, float y, float scale) {
  const itemType* t = findItemType(id);
  if (!t) return;
  markImage(iconsImages, t->iconIndex, x, y, 2, 1, scale, true);
  if (t->layerColour) markImage(iconsImages, t->iconIndex + 1, x, y, 2, 1, scale, true, false, 0, uint32_t(t->layerColour));
}

}  // namespace

// Pass 0 goes behind the room's creatures and shows placed creatures and the contents of
// containers; pass 1 goes over the front tiles and shows the piezas' codes and the blow doors.
// Both read the stored map, not the displayed terrain.
void drawEditorMarks(roomDisplay* d, int pass) {
  if (!gEditor.running || !d || d->x < 0 || d->x >= MAP_ROOMS_X || d->y < 0 || d->y >= MAP_ROOMS_Y || d->z < 0 ||
      d->z >= MAP_LEVELS)
    return;
  const int index = roomIndex(d->x, d->y, d->z);
  const saiPlacementList& sais = theWorldMap.sais[index];
  if (pass == 0) {
    const bichoPlacementList& list = theWorldMap.bichos[index];
    for (int i = 0; i < list.count && list.items; i++) {
      const bichoPlacement& p = list.items[i];
      // The type comes from map data and indexes a table, so it is checked against the loaded
      // count and the table's size.
      if (p.type < 0 || p.type >= bichoTypes.count || p.type >= BICHO_TYPE_MAX) continue;
      const int icon = bichoTypes.records[p.type].intParam312;
      if (!icon) continue;
      // Integer division snaps the height to a multiple of 80: a y of 130 gives 162 / 80 = 2, so
      // 160.
      const float x = float(p.x), f = float((p.y + 32) / 80 * 80);
      markImage(miscImages, 191, x, f, 2, 1, 1, true);
      markImage(iconsImages, icon, x, f - 21, 2, 1, 0.75f, true, (p.param & 1) == 0);
      if (p.param & 16) markImage(miscImages, 193, x, f, 2, 1, 1, true);
    }
    if (!creaturesHidden) return;
    for (int i = 0; i < sais.count && sais.items; i++) {
      const saiPlacement& p = sais.items[i];
      const int kind = saiTypeKind(p.type);
      const float cx = float(48 * p.col), cy = float(80 * p.row);
      // The item type is looked up before the backing picture is drawn, so an unknown id does not
      // leave an empty frame.
      if (kind == SAI_CHEST && p.param && !(saiTypes.records[p.type].flags & 0x800) && findItemType(p.param)) {
        markImage(miscImages, 191, cx + 25, cy + 70, 2, 1, 1, true);
        itemIcon(p.param, cx + 25, cy + 49, 0.75f);
      } else if ((kind == 11 || kind == 17) && p.param2 && findItemType(p.param2)) {
        markImage(miscImages, 197, cx + 16, cy + 61, 0, 0, 1, true);
        itemIcon(p.param2, cx + 17, cy + 62, 0.5f);
      }
    }
    return;
  }
  const pieza* grid = theWorldMap.piezas[index];
  const int plateStart = theWorldMap.rooms[index].plateStart;
  for (int col = 0; col < ROOM_COLS; col++)
    for (int row = 0; row < ROOM_ROWS; row++) {
      const int code = piezaCodeOf(grid[col * ROOM_ROWS + row]);
      if (!code) continue;
      const float x = float(48 * col), y = float(80 * row);
      if (code == 158) {
        markImage(miscImages, 207, x + 24, y + 48, 2, 2, 1, false, false, 0.5f, plateStart ? 0x5367FD : 0);
        continue;
      }
      if (code >= 150 && code <= 153) {
        // Codes 150 to 153 map to icons 524 to 527 in order.
        markImage(iconsImages, 524 + code - 150, x + 24, y + 48, 2, 2, 1, false);
        continue;
      }
      const int icon = triggerIcon(code);
      if (!icon) continue;
      // The code decides the shape of the mark: a strip at the floor, a narrow box in the middle
      // of the cell, or the whole cell. Of the last group, 176 has one icon in the centre and the
      // others one on each side.
      if (code == 54 || code == 155 || (code >= 180 && code <= 186)) {
        markBox(x, y + 80, 48, 20);
        markImage(miscImages, icon, x + 24, y + 90, 2, 2, 1, false);
      } else if (code == 24 || code == 25 || code == 45 || code == 163 || code == 165) {
        markBox(x + 12, y + 16, 24, 64);
        markImage(miscImages, icon, x + 24, y + 50, 2, 2, 1, false);
      } else {
        markBox(x, y + 16, 48, 64);
        if (code == 176) {
          markImage(miscImages, icon, x + 24, y + 50, 2, 2, 1, false);
        } else {
          markImage(miscImages, icon, x, y + 50, 2, 2, 1, false);
          markImage(miscImages, icon, x + 48, y + 50, 2, 2, 1, false);
        }
      }
    }
  for (int i = 0; i < sais.count && sais.items; i++) {
    const saiPlacement& p = sais.items[i];
    if (saiTypeKind(p.type) != SAI_BLOW_DOOR) continue;
    const float x = float(48 * p.col), y = float(80 * p.row);
    markBox(x, y + 16, 48, 64);
    markImage(miscImages, 194, x, y + 50, 2, 2, 1, false);
    markImage(miscImages, 194, x + 48, y + 50, 2, 2, 1, false);
  }
}

namespace {

void drawDecoLayer(roomDisplay* d, int layer) {
  if (d->decos) drawDecos(*d->decos, layer);
}

void drawItems(roomDisplay* d) {
  // Creatures, items and sais set the effect manager's drawPass to 1, 2 and 3 before their work.
  // The value stays until the next of them runs.
  d->effects.drawPass = 2;
  drawRoomItems(d->items);
}

void drawCreatures(roomDisplay* d, int layer) {
  d->effects.drawPass = 1;
  drawRoomBichos(*d, layer);
}

void drawSaiPass(roomDisplay* d, int pass) {
  d->effects.drawPass = 3;
  drawSais(d->sais, pass);
}

}  // namespace

// Uses the same terrain switch and update flag as drawRoom, but runs the creatures alone: items,
// sais, effects and lights do not advance. The terrain is put back; curEffectManager stays on this
// display.
void updateRoomCreatures(roomDisplay* d) {
  if (!d->valid) return;
  roomTerrain* worldTerrain = currentTerrain;
  currentTerrain = &d->terrain;
  curEffectManager = &d->effects;
  roomUpdatePass = 1;
  drawCreatures(d, 0);
  roomUpdatePass = 0;
  currentTerrain = worldTerrain;
}

void playRoomMusic(const roomDisplay* d) {
  const int track = roomMusicTrack(recordOf(*d).music);
  // A room without a track asks for nothing, so whatever is playing goes on.
  if (track <= 0) return;
  // While the hunt's music plays the room asks at its level, so the hunt's end fades into the
  // room's track instead of a silence.
  const int chase = gameSound.named[SOUND_FIELD_CHASE_MUSIC];
  // The test for a positive chase track keeps an unset field from matching when nothing plays.
  const int priority = chase > 0 && gameSound.currentTrack == chase ? 4 : 1;
  playMusic(track, 1, 3, priority);
}

void drawRoom(roomDisplay* d) {
  if (!d->valid) return;
  if (!roomLight) roomLight = &shownFrame->light;
  lightMap* lm = roomLight;
  // Lights and lit sprites find their regions on the terrain being drawn; the world's pass
  // gets its own terrain back afterwards.
  roomTerrain* worldTerrain = currentTerrain;
  currentTerrain = &d->terrain;
  curEffectManager = &d->effects;
  // The lights are gathered afresh in each frame and would pile up without this.
  d->effects.lightCount = 0;
  if (gEditor.running != lastEditorShown) d->staticDirty = 1;
  lastEditorShown = gEditor.running;
  // Without a local replica all four sight flags are off.
  d->senses = localReplica && clientEffectActive(localReplica, FX_SENSES);
  d->trapReveal = localReplica && (clientEffectActive(localReplica, FX_SEES_TRAPS) ||
                                   clientEffectActive(localReplica, FX_SEES_TRAPS_TOO));
  d->seesInvisible = localReplica && clientEffectActive(localReplica, FX_SEES_INVISIBLE);
  d->effect74 = localReplica && clientEffectActive(localReplica, FX_SEES_TRAPS_TOO);
  playRoomMusic(d);
  float scale = renderView.viewWidth > 0 ? float(renderView.viewportWidth) / renderView.viewWidth : 0;
  // A new view scale refills the lists. The remembered scale starts at 0, so the first frame with
  // a real size counts as a change.
  if (scale != lastViewScale) d->staticDirty = 1;
  lastViewScale = scale;
  // New piezas (a door that opened) may have new regions under the static lights.
  if (d->staticDirty) lm->staticStale = 1;

  // Everything moves before anything is drawn. The lights added by creatures, items, sais, effects
  // and decorations must fall between beginLightFrame and updateLights to count in this frame.
  roomUpdatePass = 1;
  beginLightFrame(lm);
  drawCreatures(d, 0);
  drawItems(d);
  updateSaiDisplay(d->sais);
  addFxLightsToRoom(&d->effects);
  updateEffects(&d->effects);
  if (d->decos) addDecoLights(*d->decos);
  updateLights(lm);
  updateLoopSounds();
  roomUpdatePass = 0;

  // The update has already run, so motion and sound continue unseen. This exit leaves staticDirty
  // and firstFrame as they are, so a pending rebuild waits until drawing resumes.
  if (localReplica && clientEffectActive(localReplica, FX_NOTHING_DRAWN)) {
    currentTerrain = worldTerrain;
    return;
  }
  if (lightingOn && lm->enabled && !recordOf(*d).noStaticLight) {
    buildLightMap(lm, &d->terrain);
    fadeLightMap(lm);
  }

  drawBackground(d, 0);
  frontPass = 1;
  drawDecoLayer(d, 0);
  frontPass = 0;
  drawSaiPass(d, 0);

  // The shadows of ladders, sais and decoration layer 1 are put down before the tiles themselves,
  // so the tiles lie over them.
  silhouettePass = 1;
  drawBackTiles(d);
  drawSaiPass(d, -1);
  drawDecoLayer(d, 1);
  silhouettePass = 0;

  frontPass = 1;
  drawBackTiles(d);
  frontPass = 0;

  // Creatures, items and the nearer decorations cast onto what is drawn so far; their pictures
  // follow further down, over these shadows.
  silhouettePass = 1;
  drawCreatures(d, 0);
  drawItems(d);
  drawDecoLayer(d, 2);
  drawDecoLayer(d, 3);
  silhouettePass = 0;

  drawBackground(d, 1);
  frontPass = 1;
  drawExtraTiles(d);
  drawDecoLayer(d, 1);
  drawEditorMarks(d, 0);
  frontPass = 0;

  drawEffects(&d->effects, 5);
  drawSaiPass(d, 1);
  drawEffects(&d->effects, 4);
  drawCreatures(d, 0);
  drawEffects(&d->effects, 3);
  drawItems(d);
  drawEffects(&d->effects, 2);
  drawDecoLayer(d, 2);

  drawPlatforms(d->platforms);
  if (recordOf(*d).tileset == 1) drawFrontTilesTileset1(d);
  else drawFrontTiles(d);

  drawDecoLayer(d, 3);
  drawWaterSurfaces(*d);
  drawEffectLights(&d->effects);
  drawCreatures(d, 2);
  drawEffects(&d->effects, 0);

  frontPass = 1;
  drawDecoLayer(d, 4);
  drawEditorMarks(d, 1);
  frontPass = 0;
  if (gameMode != 0) drawPlayerNameTags(*d);
  // What comes after this call is not covered by the static alpha layer: decoration layer 5, the
  // last effects, the highlighted creatures and the timer.
  drawStaticAlphaLayer(lm);
  frontPass = 1;
  drawDecoLayer(d, 5);
  frontPass = 0;
  drawEffects(&d->effects, -1);
  if (d->senses) {
    highlightPass = 1;
    drawCreatures(d, 0);
    highlightPass = 0;
  }
  if (localReplica) drawRetoTimer(localReplica->x, localReplica->y - 70);
  d->firstFrame = 0;
  // Cleared at the end because both background passes, the back tiles and the front tiles read it
  // during the frame.
  d->staticDirty = 0;
  currentTerrain = worldTerrain;
}

namespace {
constexpr int RETO_TIMER_IMAGE = 185;  // of "image/misc.idb"
}  // namespace

void drawRetoTimer(float x, float y) {
  if (retos.countdown == 0) return;
  if (miscImages && miscImages->getImage(RETO_TIMER_IMAGE)) {
    t_sprite back;
    back.init();
    back.setImage(miscImages, RETO_TIMER_IMAGE);
    back.setAlign(2, 2);
    back.setPos(x, y + 3);
    putSprite(back);
  }
  // The font is shared with other drawing, so its settings are put back before the timer's own are
  // applied.
  mainFont.reset();
  mainFont.setAlignX(2);
  mainFont.setAlignY(2);
  mainFont.setScale(0.7f, 0.7f);
  mainFont.drawTime(retos.countdown, x, y, u"%mm:%ss:%d");
  retos.countdown = 0;
}
