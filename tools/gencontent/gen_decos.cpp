// "image/deco.idb" and "data/cLst_deco.bin": the decorations the sample world places, drawn in
// flat colours that a screenshot tells apart, and numbered small plates for every other type.
#include "gen_decos.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/idb_writer.h"
#include "game/rules/world/decorations.h"
#include "gencontent.h"
#include "raster.h"
#include "sheet.h"

namespace {

constexpr int SHEET_WIDTH = 1024;
constexpr uint32_t MARKER_B = 0x00FFFF;
// The picture the game shows while a world is being made.
constexpr int DECO_WORLD_LOADING = 226;

struct decoShape {
  int width, height;
};

decoShape shapeOf(int index) {
  switch (index) {
    case SAMPLE_DECO_LAMP: case SAMPLE_DECO_BLUE_LAMP: return {24, 48};
    case SAMPLE_DECO_TORCH: return {16, 24};
    case SAMPLE_DECO_BANNER: return {40, 64};
    case SAMPLE_DECO_BUSH: return {48, 40};
    case SAMPLE_DECO_MUSHROOM: return {24, 24};
    case SAMPLE_DECO_BRAZIER: case SAMPLE_DECO_FLAME_BRAZIER: return {32, 32};
    case SAMPLE_DECO_FIREFLIES: return {32, 24};
    case SAMPLE_DECO_LOCKED_BLOCK: return {24, 24};
    case SAMPLE_DECO_SHELF_A: case SAMPLE_DECO_SHELF_B: return {32, 14};
    case DECO_TORCH_PAIR: case DECO_TORCH_HOLDER: return {16, 24};
    case DECO_BEAM: return {48, 12};
    case DECO_POST: return {10, 80};
    case DECO_SIDE: return {32, 16};
    case DECO_SUPPORT: return {16, 16};
    case DECO_PLANK: return {48, 8};
    case DECO_CORNER: return {24, 24};
    case DECO_STRUT: case DECO_DRIP: return {24, 16};
    case DECO_LINTEL: return {16, 24};
    case DECO_WORLD_LOADING: return {320, 96};
    default: return {16, 16};
  }
}

// A lamp on a chain: the chain, a dark cap and a glass body in the light's own colour.
void lamp(GenCanvas& c, uint32_t glass) {
  c.fill(11, 0, 13, 20, 0x505050);
  c.fill(6, 20, 18, 24, 0x303030);
  c.fill(4, 24, 20, 44, glass);
  c.fill(6, 44, 18, 48, 0x303030);
}

// A bowl of coals of that colour on a stand.
void brazier(GenCanvas& c, uint32_t coals) {
  c.fill(4, 12, 28, 22, 0x484848);
  c.fill(6, 8, 26, 12, coals);
  c.fill(14, 22, 18, 32, 0x383838);
  c.fill(8, 30, 24, 32, 0x383838);
}

void drawDeco(GenCanvas& c, int index) {
  switch (index) {
    case SAMPLE_DECO_LAMP: lamp(c, 0xF4F4FF); break;
    case SAMPLE_DECO_BLUE_LAMP: lamp(c, 0xC8D8FF); break;
    case SAMPLE_DECO_TORCH:
      // A flame over a wooden handle; the flame's marker sits in its core.
      c.fill(6, 8, 10, 24, 0x6A4020);
      c.fill(3, 1, 13, 9, 0xFF8020);
      c.fill(6, 2, 10, 7, 0xFFD040);
      break;
    case SAMPLE_DECO_BANNER:
      c.fill(0, 0, 40, 3, 0x4A3020);
      c.fill(4, 3, 36, 58, 0x7A2AA8);
      for (int x = 4; x < 36; x++)
        for (int y = 58; y < 64; y++)
          if (y - 58 < 6 - std::abs((x - 4) % 8 - 4)) c.set(x, y, 0x7A2AA8);
      break;
    case SAMPLE_DECO_BUSH:
      for (int y = 0; y < 40; y++)
        for (int x = 0; x < 48; x++) {
          int dx = x - 24, dy = y - 40;
          if (dx * dx * 9 + dy * dy * 16 < 24 * 24 * 9) c.set(x, y, (x / 6 + y / 6) % 2 ? 0x2A9A2A : 0x228A22);
        }
      break;
    case SAMPLE_DECO_MUSHROOM:
      c.fill(10, 12, 14, 24, 0xD8D0C0);
      c.fill(2, 4, 22, 12, 0x3050D0);
      c.fill(6, 1, 18, 4, 0x3050D0);
      break;
    case SAMPLE_DECO_BRAZIER: brazier(c, 0xFF6010); break;
    case SAMPLE_DECO_FLAME_BRAZIER:
      // A bowl of yellow coals on a stand; its flames rise from the marker over the coals.
      brazier(c, 0xF0C020);
      break;
    case SAMPLE_DECO_FIREFLIES:
      // A clump of dark reeds; the fireflies hover from the marker at its middle.
      for (int k = 0; k < 6; k++) c.fill(3 + 5 * k, 4 + (k * 7) % 9, 5 + 5 * k, 24, k % 2 ? 0x2E4A22 : 0x3A5A28);
      break;
    case SAMPLE_DECO_LOCKED_BLOCK:
    case SAMPLE_DECO_SHELF_A:
    case SAMPLE_DECO_SHELF_B:
      c.fill(0, 0, c.width, c.height, SAMPLE_DECO_BLOCK_COLOURS[index - SAMPLE_DECO_LOCKED_BLOCK]);
      break;
    case DECO_TORCH_PAIR:
    case DECO_TORCH_HOLDER:
      c.fill(6, 8, 10, 24, 0x6A4020);
      c.fill(3, 1, 13, 9, 0xFF8020);
      c.fill(6, 2, 10, 7, 0xFFD040);
      break;
    case DECO_BEAM: case DECO_POST: case DECO_SIDE: case DECO_PLANK: case DECO_LINTEL:
      c.fill(0, 0, c.width, c.height, 0x6A4A2A);
      c.frame(0, 0, c.width, c.height, 0x3A2614, 1);
      break;
    case DECO_SUPPORT: case DECO_CORNER: case DECO_STRUT: case DECO_DRIP:
      // The mine's supports: pale timber in front of the rock.
      c.fill(0, 0, c.width, c.height, MINE_SUPPORT_COLOUR);
      c.frame(0, 0, c.width, c.height, 0x8A6A30, 1);
      break;
    case DECO_WORLD_LOADING: {
      // A dark plate in a brass frame: an hourglass with its sand running, and a row of beads.
      c.fill(0, 0, c.width, c.height, 0x1C140C);
      c.frame(0, 0, c.width, c.height, 0xB08850, 3);
      c.frame(6, 6, c.width - 6, c.height - 6, 0x5A4428, 1);
      const int cx = c.width / 2;
      c.fill(cx - 20, 14, cx + 20, 18, 0xB08850);
      c.fill(cx - 20, 78, cx + 20, 82, 0xB08850);
      for (int y = 18; y < 78; y++) {
        const int half = 2 + std::abs(y - 48) * 16 / 30;
        for (int x = cx - half; x <= cx + half; x++) {
          const bool sand = (y > 30 && y < 48) || y > 66 || (std::abs(x - cx) < 1 && y >= 48);
          c.set(x, y, sand ? 0xE8C060 : 0x3A3024);
        }
      }
      for (int k = 0; k < 5; k++) {
        c.fill(40 + 14 * k, 45, 48 + 14 * k, 53, k < 3 ? 0xE8C060 : 0x5A4428);
        c.fill(c.width - 48 - 14 * k, 45, c.width - 40 - 14 * k, 53, k < 3 ? 0xE8C060 : 0x5A4428);
      }
      break;
    }
    default: {
      uint32_t base = 0x406080 + uint32_t(index % 7) * 0x101008;
      c.fill(0, 0, c.width, c.height, base);
      c.frame(0, 0, c.width, c.height, 0x203040, 1);
    }
  }
}

struct marker {
  int image;
  uint32_t colour;
  int x, y;
};
// First colour list: the emitter markers (the torch's flame, the lamp's glint, the brazier's
// coals, the trap room's yellow flames and fireflies).
const marker MARKERS[] = {
    {SAMPLE_DECO_LAMP, 240, 12, 44},
    {SAMPLE_DECO_TORCH, 251, 8, 4},
    {SAMPLE_DECO_BRAZIER, 250, 16, 9},
    {SAMPLE_DECO_FLAME_BRAZIER, 0xE10303, 16, 9},
    {SAMPLE_DECO_FIREFLIES, 0xCB00BF, 16, 6},
    {DECO_TORCH_PAIR, 251, 8, 4},
    {DECO_TORCH_HOLDER, 251, 8, 4},
};

void putColorBlock(GenBytes& b, uint32_t color, int x, int y) {
  b.u32(1);
  for (int i = 0; i < 32; i++) b.u32(i == 0 ? color : 0);
  for (int i = 0; i < 32; i++) b.u32(uint32_t(i == 0 ? x : -1));
  for (int i = 0; i < 32; i++) b.u32(uint32_t(i == 0 ? y : -1));
}

std::vector<unsigned char> colorListFile() {
  GenBytes b;
  b.text("CLST", 5);
  b.u32(sizeof MARKERS / sizeof MARKERS[0]);
  for (const marker& m : MARKERS) {
    b.u32(uint32_t(m.image));
    putColorBlock(b, m.colour, m.x, m.y);
  }
  b.u32(1);
  b.u32(0);
  putColorBlock(b, MARKER_B, 1, 1);
  b.text("clst", 5);
  return b.bytes;
}

t_idbSource decoDatabase() {
  return shelfDatabase(
      SAMPLE_DECO_COUNT, SHEET_WIDTH,
      [](int i) {
        decoShape s = shapeOf(i);
        return GenPieceSize{s.width, s.height};
      },
      drawDeco);
}

void genDecos(GenContext& ctx) {
  genWriteFile(ctx, "image/deco.idb", writeIdbBytes(decoDatabase(), true));
  genWriteFile(ctx, "data/cLst_deco.bin", colorListFile());
}

}  // namespace

void fillSampleDecoTypes(decoTypeTable& table) {
  auto type = [&](int index, uint32_t layer, uint32_t lighting, uint32_t lightKind, uint32_t shadowKind) {
    decoType& t = table.types[index];
    std::memset(&t, 0, sizeof t);
    t.layer = layer;
    t.alignX = 2;
    t.lighting = lighting;
    t.lightKind = lightKind;
    t.shadowKind = shadowKind;
  };
  type(SAMPLE_DECO_LAMP, 2, 4, 5, 0);
  type(SAMPLE_DECO_TORCH, 2, 0, 2, 0);
  type(SAMPLE_DECO_BANNER, 1, 0, 0, 1);
  type(SAMPLE_DECO_BUSH, 4, 0, 0, 0);
  type(SAMPLE_DECO_BLUE_LAMP, 2, 4, 5, 0);
  type(SAMPLE_DECO_MUSHROOM, 2, 4, 4, 0);
  type(SAMPLE_DECO_BRAZIER, 2, 0, 6, 2);
  type(SAMPLE_DECO_FLAME_BRAZIER, 2, 0, 6, 2);
  type(SAMPLE_DECO_FIREFLIES, 2, 0, 0, 0);
  for (int t : {SAMPLE_DECO_LOCKED_BLOCK, SAMPLE_DECO_SHELF_A, SAMPLE_DECO_SHELF_B}) type(t, 2, 0, 0, 0);
  table.types[SAMPLE_DECO_LOCKED_BLOCK].locked = 1;
  // What the room dressing and the generators place: timber behind the bodies, supports and
  // webs in front of them, the two torches with their flames.
  for (int t : {DECO_BEAM, DECO_POST, DECO_SIDE, DECO_PLANK, DECO_LINTEL, 119, 195, 229, 230, 250, 274, 279, 329, 347})
    type(t, 1, 0, 0, 0);
  for (int t : {DECO_SUPPORT, DECO_CORNER, DECO_STRUT, DECO_DRIP, 135, 136, 138, 235, 236, 237}) type(t, 4, 0, 0, 0);
  for (int t : {22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 35, 40, 41, 42, 43, 106, 108, 109, 110, 111, 112, 113, 116,
                146, 147, 148, 149, 154, 234})
    type(t, 2, 0, 0, 0);
  type(DECO_TORCH_PAIR, 2, 0, 2, 0);
  type(DECO_TORCH_HOLDER, 2, 0, 2, 0);
}

static GenStep step("41_decos", genDecos);
