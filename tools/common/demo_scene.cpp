// The demo scene's pictures, drawn in code, and the sprites that show them.
#include "demo_scene.h"

#include <cstdint>
#include <vector>

#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "idb_writer.h"

namespace {

constexpr int TEX = 32;

void put(std::vector<uint8_t>& px, int x, int y, uint32_t rgb, uint8_t alpha = 255) {
  uint8_t* p = &px[size_t((y * TEX + x) * 4)];
  p[0] = uint8_t(rgb >> 16);
  p[1] = uint8_t(rgb >> 8);
  p[2] = uint8_t(rgb);
  p[3] = alpha;
}

}  // namespace

bool writeDemoSceneIdb(const char* path) {
  std::vector<uint8_t> px(TEX * TEX * 4, 0);
  // Brick 16 x 16 at (0, 0): red with a grey mortar line at the top and left of each brick.
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      bool mortar = y % 8 == 0 || (x + (y / 8) * 8) % 16 == 0;
      put(px, x, y, mortar ? 0x808080 : 0xB02010);
    }
  // Sun 16 x 16 at (16, 0): a yellow disc on transparent.
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      int dx = 2 * x - 15, dy = 2 * y - 15;
      if (dx * dx + dy * dy <= 15 * 15) put(px, 16 + x, y, 0xFFE020);
    }
  // Lamp frames 8 x 16 at (0, 16) and (8, 16): lit white, then dark green.
  for (int y = 16; y < 32; y++)
    for (int x = 0; x < 16; x++) put(px, x, y, x < 8 ? 0xFFFFFF : 0x004000);
  t_idbSource src;
  src.addTexture(TEX, TEX, 4, px);
  src.addImage(0, 0, 0, 16, 16);
  src.addImage(0, 16, 0, 32, 16);
  src.addImage(0, 0, 16, 8, 32);
  src.addImage(0, 8, 16, 16, 32);
  src.addAnimation({2, 3});
  return writeIdbFile(path, src, true);
}

void drawDemoScene(t_idb& idb, float seconds) {
  t_sprite s;
  s.init();
  s.setSize(DEMO_SCENE_WIDTH, DEMO_SCENE_HEIGHT);
  s.setPos(0, 0);
  s.setColors(0x000060, 0x000060, 0x80C0FF, 0x80C0FF);
  putSprite(s);

  s.init();
  s.setImage(&idb, 0);
  s.setScale(2);
  for (int i = 0; i < DEMO_SCENE_WIDTH / 32; i++) {
    s.setPos(float(i * 32), DEMO_SCENE_HEIGHT - 32);
    putSprite(s);
  }

  s.init();
  s.setImage(&idb, 1);
  s.setScale(3);
  s.setAlign(2, 2);
  s.setPos(DEMO_SCENE_WIDTH - 40, 40);
  putSprite(s);

  s.init();
  s.setImage(&idb, 2);
  s.setScale(2);
  s.playAnimation(&idb.limgs.list[0]);
  s.updateAnimation(seconds);
  s.setPos(40, DEMO_SCENE_HEIGHT - 64);
  putSprite(s);

  s.init();
  s.setSize(DEMO_SCENE_WIDTH, 16);
  s.setPos(0, 88);
  s.setColor(0);
  s.setAlpha(0.5f);
  putSprite(s);
  flushPendingSprites();
}
