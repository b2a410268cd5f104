// "image/deco.idb", "data/cLst_deco.bin" and "data/dictio_decos.txt": the decorations the sample
// world places, drawn in flat colours that a screenshot tells apart, and for every other type a
// piece a map maker would place (stones, bricks, planks, moss, crystals, barrels, cobwebs ...) in
// families that vary by size and colour; each type has an English shown name of its own.
#include "gen_decos.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/idb_writer.h"
#include "game/rules/world/decorations.h"
#include "gencontent.h"
#include "raster.h"
#include "sheet.h"
#include "tools/common/dictio_twin.h"

namespace {

// The width handed to shelfDatabase for the sheet that holds the pictures. A single piece must fit
// in it; the widest that shapeOf gives is the 320-pixel loading plate.
constexpr int SHEET_WIDTH = 1024;
// The colour of the one entry in the second colour list that colorListFile writes.
constexpr uint32_t MARKER_B = 0x00FFFF;
// The picture the game shows while a world is being made.
constexpr int DECO_WORLD_LOADING = 226;

// The plain plates the room dressing places, by the layer their type gives them: behind the
// bodies, in front of them, and on the wall between.
const int BEHIND_PLATES[] = {119, 195, 229, 230, 250, 274, 279, 329, 347};
// Each plate belongs in just one of the three lists. fillSampleDecoTypes takes the layer from the
// list (1 behind, 4 in front, 2 on the wall) and decoName takes the wording, so moving a number
// changes both.
const int FRONT_PLATES[] = {135, 136, 138, 235, 236, 237};
const int WALL_PLATES[] = {22,  23,  24,  25,  26,  27,  28,  29,  31,  32,  35,  40,  41,  42, 43,
                           106, 108, 109, 110, 111, 112, 113, 116, 146, 147, 148, 149, 154, 234};

// The array is taken by reference so that its length N is deduced; a list can grow without a count
// to keep in step.
template <size_t N>
bool listed(const int (&list)[N], int index) {
  for (int v : list)
    if (v == index) return true;
  return false;
}

// A plate gets the plain framed rectangle of drawDeco's default case and never a family piece,
// because ownPicture also asks this.
bool isPlate(int index) { return listed(BEHIND_PLATES, index) || listed(FRONT_PLATES, index) || listed(WALL_PLATES, index); }

// The types that keep the pictures the sample world's rooms show: the named ones and the plates.
bool ownPicture(int index) {
  // Every index up to the last shelf block counts, named or not. Adding or removing a type
  // anywhere in this function shifts the count in familyPieceOf, so the types after it change
  // family, size, colour and name.
  if (index <= SAMPLE_DECO_SHELF_B) return true;
  switch (index) {
    case DECO_BEAM: case DECO_POST: case DECO_SIDE: case DECO_SUPPORT: case DECO_LINTEL: case DECO_PLANK:
    case DECO_CORNER: case DECO_STRUT: case DECO_DRIP: case DECO_TORCH_PAIR: case DECO_TORCH_HOLDER:
    case DECO_WORLD_LOADING:
      return true;
  }
  return isPlate(index);
}

// Scales each colour channel on its own, rounding down and stopping at 255, so percentages above
// 100 brighten without spilling into the next channel. shade(0x8A8A86, 125) turns 138 into 172 and
// 134 into 167, giving 0xACACA7.
uint32_t shade(uint32_t rgb, int percent) {
  auto part = [&](int shift) {
    const int v = int((rgb >> shift) & 255) * percent / 100;
    return uint32_t(v > 255 ? 255 : v) << shift;
  };
  return part(16) | part(8) | part(0);
}

// Tests the centre of each pixel, hence the half added to x and y, so a shape centred on w / 2
// comes out even on both sides. The radii must not be zero. The box is not cut to the canvas here;
// that is left to GenCanvas::set.
void ellipse(GenCanvas& c, float cx, float cy, float rx, float ry, uint32_t rgb, uint8_t alpha = 255) {
  for (int y = int(cy - ry); y <= int(cy + ry); y++)
    for (int x = int(cx - rx); x <= int(cx + rx); x++) {
      const float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
      if (dx * dx + dy * dy <= 1) c.set(x, y, rgb, alpha);
    }
}

// Takes at least one step per pixel along the longer axis, so the line has no gaps, and includes
// both ends. The added 1 keeps the division valid when both ends are the same point.
void line(GenCanvas& c, float x0, float y0, float x1, float y1, uint32_t rgb, uint8_t alpha = 255) {
  const int steps = int(std::fmax(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
  for (int i = 0; i <= steps; i++) {
    const float t = float(i) / float(steps);
    c.set(int(x0 + (x1 - x0) * t), int(y0 + (y1 - y0) * t), rgb, alpha);
  }
}

// A small repeatable scatter for the details of a variant.
int scatter(int seed, int k, int range) { return int((uint32_t(seed) * 2654435761u + uint32_t(k) * 40503u) >> 8) % range; }

// One kind of piece in three sizes and four colours. looks[i] names colours[i], so the two lists
// must stay in the same order. draw receives a canvas already scaled by familySize and must work
// from its width and height; its seed is the piece's number in the family.
struct decoFamily {
  int width, height;          // the middle size; the small one is 2/3 of it, the large 4/3
  const char* looks[4];       // what each colour variant is called
  uint32_t colours[4];
  void (*draw)(GenCanvas& c, uint32_t colour, int seed);
};

// Layers a dark ellipse, the body moved up and to the left, and a small highlight, so the dark one
// shows as a shadow at the lower right. The order matters, since each covers the one before.
void drawStone(GenCanvas& c, uint32_t col, int seed) {
  const float w = float(c.width), h = float(c.height);
  ellipse(c, w / 2, h * 0.55f, w / 2 - 0.5f, h * 0.45f, shade(col, 70));
  ellipse(c, w / 2 - 1, h * 0.5f, w / 2 - 1.5f, h * 0.4f, col);
  ellipse(c, w * 0.35f, h * 0.35f, w * 0.14f, h * 0.1f, shade(col, 125));
  // The + 1 keeps scatter's range above zero, which its remainder needs; the k + 7 draws the
  // heights from other values than the columns.
  for (int k = 0; k < 3; k++) c.set(int(w * 0.3f) + scatter(seed, k, int(w * 0.4f) + 1), int(h * 0.5f) + scatter(seed, k + 7, int(h * 0.3f) + 1), shade(col, 55));
}

// Needs the stone drawn first, because the moss is laid only on pixels the stone has already
// covered.
void drawMossyStone(GenCanvas& c, uint32_t col, int seed) {
  drawStone(c, col, seed);
  const float w = float(c.width), h = float(c.height);
  for (int x = 1; x < c.width - 1; x++) {
    // The upper edge uses x / 2, so it moves in steps two pixels wide, while the lower edge
    // changes at every column and looks ragged.
    const int top = int(h * 0.12f) + scatter(seed, x / 2, 2), deep = int(h * 0.3f) + scatter(seed, x, int(h * 0.2f) + 1);
    // Byte 3 of each four-byte pixel is its alpha. Where it is zero the stone has no pixel, and
    // skipping it keeps the moss inside the outline.
    for (int y = top; y < deep; y++)
      if (c.pixels[(size_t(y) * size_t(c.width) + size_t(x)) * 4 + 3]) c.set(x, y, (x + y) % 3 ? 0x4A8A2A : 0x3A7020);
  }
  (void)w;
}

// The whole canvas is filled with mortar first, and each brick is drawn one pixel smaller on every
// side, so the joints are what stays uncovered.
void drawBricks(GenCanvas& c, uint32_t col, int seed) {
  c.fill(0, 0, c.width, c.height, 0x6A6258);
  const int bh = std::max(4, c.height / 3), bw = std::max(8, c.width / 3);
  // Odd rows start half a brick to the left, which staggers the joints. At 32 by 16 a brick is 10
  // by 5, so rows start at x 0, -5, 0, -5, and the fourth row shows only its top pixel line.
  for (int row = 0; row * bh < c.height; row++)
    for (int x = (row % 2) * -bw / 2; x < c.width; x += bw) {
      // Each brick gets 85 to 114 percent of the colour, chosen from its row and position, so the
      // same piece always looks the same.
      const uint32_t brick = shade(col, 85 + scatter(seed, row * 11 + x, 30));
      c.fill(x + 1, row * bh + 1, x + bw - 1, row * bh + bh - 1, brick);
    }
}

void drawPlank(GenCanvas& c, uint32_t col, int seed) {
  c.fill(0, 0, c.width, c.height, col);
  c.frame(0, 0, c.width, c.height, shade(col, 55), 1);
  for (int k = 0; k < 3; k++) {
    // Grain lines start on rows 1 to height - 2, inside the frame; the max keeps scatter's range
    // at one or more on a very low canvas.
    const int y = 1 + scatter(seed, k, std::max(1, c.height - 2));
    const int x0 = scatter(seed, k + 3, c.width / 2);
    c.fill(x0, y, x0 + c.width / 3, y + 1, shade(col, 75));
  }
  c.set(2, c.height / 2, 0x303030);
  c.set(c.width - 3, c.height / 2, 0x303030);
}

// Six overlapping blobs have centres from 0.1 to 0.9 of the width, in alternating shades, and
// strands of varied length hang below them on every third column.
void drawMoss(GenCanvas& c, uint32_t col, int seed) {
  const float w = float(c.width), h = float(c.height);
  for (int k = 0; k < 6; k++) {
    const float cx = w * (0.1f + 0.16f * float(k)), r = h * (0.3f + 0.05f * float(scatter(seed, k, 4)));
    ellipse(c, cx, h * 0.4f, r * 1.2f, r, k % 2 ? col : shade(col, 80));
  }
  for (int x = 1; x < c.width; x += 3) c.fill(x, int(h * 0.6f), x + 1, int(h * 0.6f) + 1 + scatter(seed, x, int(h * 0.4f) + 1), shade(col, 70));
}

// Each root starts in its own quarter of the width and wanders down from the dark strip at the
// top. At 24 pixels wide the starts are 2, 7, 12 and 17, plus 0 to 2.
void drawRoots(GenCanvas& c, uint32_t col, int seed) {
  c.fill(0, 0, c.width, 2, shade(col, 70));
  for (int k = 0; k < 4; k++) {
    float x = float(2 + k * (c.width - 4) / 4 + scatter(seed, k, 3));
    // Roots end between half the height and one pixel short of the bottom.
    const int end = c.height / 2 + scatter(seed, k + 5, c.height / 2);
    for (int y = 2; y < end; y++) {
      // scatter gives 0 to 2, so each row moves the root by -0.5, 0 or 0.5 pixels. x stays a float
      // because a half step would be lost in an integer.
      x += float(scatter(seed, y * 5 + k, 3) - 1) * 0.5f;
      c.set(int(x), y, col);
      // The upper half of a root is two pixels wide and the rest one, so it thins towards the tip.
      if (y < end / 2) c.set(int(x) + 1, y, shade(col, 80));
    }
  }
}

void drawCrystal(GenCanvas& c, uint32_t col, int seed) {
  const int w = c.width, h = c.height;
  // Each pair is a spike's centre column and its height. They are drawn in this order, so a later
  // spike covers an earlier one where they meet.
  const int spikes[3][2] = {{w / 4, h * 2 / 3}, {w / 2, h}, {w * 3 / 4, h / 2 + scatter(seed, 1, h / 4 + 1)}};
  for (int k = 0; k < 3; k++) {
    const int cx = spikes[k][0], tall = spikes[k][1], half = std::max(2, w / 6);
    for (int y = h - tall; y < h; y++) {
      // A spike widens from its tip and reaches full width about a third of the way down. At 21 by
      // 32 the middle spike has half = 3 and tall = 32, so the span is 1 at the tip, 2 from row 4
      // and 3 from row 8.
      const int span = std::min(half, (y - (h - tall)) * half * 3 / std::max(1, tall) + 1);
      for (int x = cx - span; x <= cx + span; x++) c.set(x, y, x < cx ? shade(col, 130) : col);
    }
  }
  // Drawn last so that the dark ground strip covers the feet of all three spikes.
  c.fill(0, h - 2, w, h, shade(col, 50));
}

void drawBone(GenCanvas& c, uint32_t col, int seed) {
  const float w = float(c.width), h = float(c.height);
  // Odd piece numbers give two crossed bones, even ones a single level bone.
  const bool crossed = seed % 2;
  auto bone = [&](float x0, float y0, float x1, float y1) {
    // Three lines one row apart make the shaft thick; the loop after it puts a pair of round knobs
    // at each end.
    for (int d = -1; d <= 1; d++) line(c, x0, y0 + float(d), x1, y1 + float(d), col);
    for (float e : {0.0f, 1.0f}) {
      const float x = e ? x1 : x0, y = e ? y1 : y0;
      ellipse(c, x, y - 1.5f, 2, 2, col);
      ellipse(c, x, y + 1.5f, 2, 2, shade(col, 85));
    }
  };
  if (crossed) {
    bone(3, 3, w - 4, h - 4);
    bone(3, h - 4, w - 4, 3);
  } else {
    bone(3, h / 2, w - 4, h / 2);
  }
}

void drawBarrel(GenCanvas& c, uint32_t col, int) {
  const int w = c.width, h = c.height;
  for (int y = 0; y < h; y++) {
    // t runs from -0.5 at the top to 0.5 at the bottom, and its square makes the sides bulge. On a
    // 20-pixel barrel the inset is 3 at both ends and 0 in the middle.
    const float t = float(y) / float(h - 1) - 0.5f;
    const int inset = int(float(w) * 0.15f * 4 * t * t);
    c.fill(inset, y, w - inset, y + 1, col);
    c.fill(inset, y, inset + 2, y + 1, shade(col, 70));
  }
  for (int x = 3; x < w - 3; x += 4) c.fill(x, 1, x + 1, h - 1, shade(col, 80));
  // The hoops come last and ignore the inset, so they cross the staves and stick out a little
  // where the barrel narrows.
  for (int y : {h / 6, h / 2, h * 5 / 6}) c.fill(0, y, w, y + 2, 0x404040);
}

void drawCrate(GenCanvas& c, uint32_t col, int) {
  const int w = c.width, h = c.height;
  c.fill(0, 0, w, h, col);
  c.frame(0, 0, w, h, shade(col, 60), std::max(2, w / 8));
  // Each diagonal is drawn twice, one row apart, to make the braces two pixels thick.
  for (int d = 0; d < 2; d++) {
    line(c, 2, float(2 + d), float(w - 3), float(h - 3 + d), shade(col, 65));
    line(c, 2, float(h - 3 + d), float(w - 3), float(2 + d), shade(col, 65));
  }
}

void drawBanner(GenCanvas& c, uint32_t col, int seed) {
  const int w = c.width, h = c.height;
  c.fill(0, 0, w, 2, 0x4A3020);
  // Cuts a V into the lower edge: a column ends w / 2 rows above the bottom, less its distance
  // from the middle. At 16 by 40 the centre column stops before row 32 and column 1 before row 39.
  for (int y = 2; y < h; y++)
    for (int x = 1; x < w - 1; x++) {
      const int notch = std::abs(x - w / 2);
      if (y < h - w / 2 + notch) c.set(x, y, col);
    }
  // The emblem is a diamond, the pixels whose horizontal and vertical distances add up to at most
  // r. It is pale for odd piece numbers and dark for even ones.
  const int cy = h / 3, r = std::max(2, w / 4);
  for (int y = -r; y <= r; y++)
    for (int x = -r; x <= r; x++)
      if (std::abs(x) + std::abs(y) <= r) c.set(w / 2 + x, cy + y, seed % 2 ? 0xF0E0A0 : 0x202020);
}

// Links alternate between an open frame and a two-pixel bar, as if seen from the front and from
// the side. Stepping by link - 1 makes neighbours share a row, and the minimum of 4 keeps the loop
// moving.
void drawChain(GenCanvas& c, uint32_t col, int) {
  const int w = c.width, link = std::max(4, w);
  for (int y = 0, k = 0; y < c.height; y += link - 1, k++) {
    if (k % 2) c.fill(w / 2 - 1, y, w / 2 + 1, y + link, col);
    else c.frame(0, y, w, y + link, col, 1);
  }
}

// From the top down: a wall plate with a dark dot, a thin stem, a rim over the full width and a
// lighter cup.
void drawTorchHolder(GenCanvas& c, uint32_t col, int) {
  const int w = c.width, h = c.height;
  c.fill(w / 4, 0, w * 3 / 4, h / 2, shade(col, 80));
  c.set(w / 2, h / 6, 0x101010);
  c.fill(w / 2 - 1, h / 2, w / 2 + 1, h * 3 / 4, col);
  c.fill(0, h * 3 / 4 - 2, w, h * 3 / 4, col);
  c.fill(1, h * 3 / 4, w - 1, h, shade(col, 120));
}

// Blades stand on every second column. At 12 pixels high they are 4 to 11 tall, so none passes the
// top edge, and their tips lean by up to two pixels either way.
void drawGrass(GenCanvas& c, uint32_t col, int seed) {
  const int w = c.width, h = c.height;
  for (int k = 0; k < w / 2; k++) {
    const int x = 1 + k * 2, tall = h / 3 + scatter(seed, k, h * 2 / 3);
    line(c, float(x), float(h - 1), float(x + scatter(seed, k + 9, 5) - 2), float(h - tall), k % 2 ? col : shade(col, 80));
  }
}

void drawMushroom(GenCanvas& c, uint32_t col, int seed) {
  const float w = float(c.width), h = float(c.height);
  c.fill(int(w * 0.42f), int(h * 0.4f), int(w * 0.58f) + 1, c.height, 0xE0D8C8);
  ellipse(c, w / 2, h * 0.4f, w / 2 - 0.5f, h * 0.3f, col);
  // Writes transparent pixels over the lower part of the cap to give it a flat underside. This
  // also wipes the stem there, so the stem has to be drawn again on the next line.
  c.fill(0, int(h * 0.45f), c.width, int(h * 0.7f), 0, 0);
  c.fill(int(w * 0.42f), int(h * 0.45f), int(w * 0.58f) + 1, c.height, 0xE0D8C8);
  for (int k = 0; k < 3; k++) c.set(int(w * 0.25f) + scatter(seed, k, int(w * 0.5f)), int(h * 0.2f) + scatter(seed, k + 4, int(h * 0.2f) + 1), 0xF8F8F0);
}

void drawCobweb(GenCanvas& c, uint32_t, int seed) {
  const float w = float(c.width), h = float(c.height);
  // The web hangs from a corner, from the middle of the top, or spans the whole top.
  const int kind = seed % 4;
  // Kind 1 hangs from the top right corner and kind 2 from the middle of the top; the others start
  // at the top left.
  const float ox = kind == 1 ? w - 1 : kind == 2 ? w / 2 : 0, oy = 0;
  const int rays = 5;
  for (int r = 0; r < rays; r++) {
    // Angles are in radians with y pointing down. The five rays run from 0 to a quarter turn for
    // kind 0, from a quarter to a half turn for kind 1, and from 0.3 to 2.8 for the wider fans.
    const float a = (kind == 0 ? 0.0f : kind == 1 ? 1.5708f : 0.3f) + float(r) * (kind >= 2 ? 2.5f : 1.5708f) / float(rays - 1);
    line(c, ox, oy, ox + std::cos(a) * w, oy + std::sin(a) * h, 0xE8E8E8, 200);
  }
  // Each ring is a full circle of 40 dots around the origin, flattened by h / w to the canvas's
  // proportions. The dots above the top edge or beyond a corner fall outside the canvas, so this
  // depends on set ignoring them.
  for (int ring = 1; ring <= 3; ring++) {
    const float rr = float(ring) * w / 3.5f;
    for (int s = 0; s < 40; s++) {
      const float a = float(s) * 6.2832f / 40;
      c.set(int(ox + std::cos(a) * rr), int(oy + std::sin(a) * rr * h / w), 0xD8D8D8, 160);
    }
  }
}

// An arch is a circle as wide as the canvas above a rectangle. The stone arch is drawn first and
// the same shape in glass three pixels smaller over it, which leaves the stone as a border.
void drawWindow(GenCanvas& c, uint32_t col, int) {
  const int w = c.width, h = c.height;
  c.fill(0, w / 2, w, h, 0x5A5048);
  ellipse(c, float(w) / 2, float(w) / 2, float(w) / 2, float(w) / 2, 0x5A5048);
  c.fill(3, w / 2, w - 3, h - 3, col);
  ellipse(c, float(w) / 2, float(w) / 2, float(w) / 2 - 3, float(w) / 2 - 3, col);
  c.fill(0, w / 2 - 3, w, w / 2, 0, 0);
  for (int x = 3; x < w - 3; x += std::max(3, w / 4)) c.fill(x, w / 2, x + 1, h - 3, 0x202020);
  c.fill(0, h - 3, w, h, 0x7A7068);
}

// The cap and the foot are a twelfth of the height but at least three pixels, so the small size
// still shows them.
void drawPillar(GenCanvas& c, uint32_t col, int) {
  const int w = c.width, h = c.height, cap = std::max(3, h / 12);
  c.fill(0, 0, w, cap, shade(col, 115));
  c.fill(0, h - cap, w, h, shade(col, 115));
  c.fill(2, cap, w - 2, h - cap, col);
  for (int x = 4; x < w - 3; x += 3) c.fill(x, cap + 1, x + 1, h - cap - 1, shade(col, 80));
}

void drawPot(GenCanvas& c, uint32_t col, int) {
  const float w = float(c.width), h = float(c.height);
  ellipse(c, w / 2, h * 0.6f, w / 2 - 0.5f, h * 0.4f, col);
  c.fill(int(w * 0.3f), 0, int(w * 0.7f) + 1, int(h * 0.3f), shade(col, 85));
  c.fill(int(w * 0.22f), 0, int(w * 0.78f) + 1, 2, shade(col, 110));
  c.fill(1, int(h * 0.55f), c.width - 1, int(h * 0.55f) + 1, shade(col, 65));
}

void drawCandle(GenCanvas& c, uint32_t col, int) {
  const int w = c.width, h = c.height;
  // Taking w / 4 off both sides keeps the body centred on odd widths. The small candle is 5 wide,
  // so its body covers columns 1 to 3 with the wick on column 2.
  c.fill(w / 4, h / 5, w - w / 4, h - 2, col);
  c.fill(w / 2, 0, w / 2 + 1, h / 5, 0x202020);
  c.fill(0, h - 2, w, h, 0x806040);
}

// The rim shows because the face is drawn two pixels smaller over it. Odd piece numbers add a
// vertical band, and the centre knob comes last to cover it.
void drawShield(GenCanvas& c, uint32_t col, int seed) {
  const float w = float(c.width), h = float(c.height);
  ellipse(c, w / 2, h / 2, w / 2 - 0.5f, h / 2 - 0.5f, 0x505050);
  ellipse(c, w / 2, h / 2, w / 2 - 2, h / 2 - 2, col);
  if (seed % 2) c.fill(int(w / 2) - 1, 2, int(w / 2) + 1, c.height - 2, 0xD0C070);
  ellipse(c, w / 2, h / 2, w / 8 + 1, h / 8 + 1, 0xC0C0C0);
}

void drawVine(GenCanvas& c, uint32_t col, int seed) {
  const int w = c.width, h = c.height;
  for (int y = 0; y < h; y++) {
    // The stem swings a quarter of the width to each side, about once every 18 rows. The seed
    // shifts the wave, so pieces of the same size differ.
    const int x = w / 2 + int(float(w) / 4 * std::sin(float(y) * 0.35f + float(seed)));
    c.set(x, y, shade(col, 70));
    // A leaf grows at every fifth row, by turns on the right (rows 2, 12, 22) and on the left
    // (rows 7, 17, 27).
    if (y % 5 == 2) ellipse(c, float(x + (y % 10 < 5 ? 3 : -3)), float(y), 2.5f, 1.5f, col);
  }
}

void drawSkull(GenCanvas& c, uint32_t col, int) {
  const float w = float(c.width), h = float(c.height);
  ellipse(c, w / 2, h * 0.42f, w / 2 - 0.5f, h * 0.42f, col);
  c.fill(int(w * 0.25f), int(h * 0.6f), int(w * 0.75f) + 1, c.height, col);
  ellipse(c, w * 0.32f, h * 0.45f, w * 0.12f, h * 0.12f, 0x181818);
  ellipse(c, w * 0.68f, h * 0.45f, w * 0.12f, h * 0.12f, 0x181818);
  for (int x = int(w * 0.3f); x < int(w * 0.72f); x += 2) c.set(x, c.height - 2, 0x303030);
}

// Each stone's centre lies one radius above the bottom edge, so stones of 0.25 to 0.4 of the
// height all rest on the ground.
void drawRubble(GenCanvas& c, uint32_t col, int seed) {
  const float w = float(c.width), h = float(c.height);
  for (int k = 0; k < 5; k++) {
    const float r = h * (0.25f + 0.05f * float(scatter(seed, k, 4)));
    ellipse(c, w * (0.12f + 0.19f * float(k)), h - r, r * 1.3f, r, shade(col, 75 + 10 * (k % 3)));
  }
}

// The position in this table decides which types get a family, so reordering or inserting rows
// changes the picture and name of types that worlds may already use.
const decoFamily FAMILIES[] = {
    {24, 16, {"grey stone", "sandy stone", "dark stone", "blue-grey stone"}, {0x8A8A86, 0xC0A878, 0x505058, 0x7080A0}, drawStone},
    {24, 16, {"mossy stone", "mossy sandstone", "mossy dark stone", "mossy blue stone"}, {0x8A8A86, 0xC0A878, 0x505058, 0x7080A0}, drawMossyStone},
    {32, 16, {"red bricks", "brown bricks", "grey bricks", "yellow bricks"}, {0xA04830, 0x7A5030, 0x808080, 0xC8A850}, drawBricks},
    {40, 8, {"oak plank", "pine plank", "dark plank", "weathered plank"}, {0x8A5A30, 0xC89858, 0x4A3020, 0x9A9080}, drawPlank},
    {24, 8, {"moss", "yellow moss", "dark moss", "blue moss"}, {0x4A9A30, 0xA0B040, 0x2A5A20, 0x3A8A80}, drawMoss},
    {24, 32, {"hanging roots", "pale roots", "dark roots", "red roots"}, {0x7A5030, 0xC8B090, 0x402818, 0x903828}, drawRoots},
    {16, 24, {"blue crystal", "purple crystal", "green crystal", "red crystal"}, {0x50A0F0, 0xA060E0, 0x40D080, 0xE04050}, drawCrystal},
    {24, 12, {"bones", "yellowed bones", "grey bones", "old bones"}, {0xF0EEE0, 0xD8C890, 0xA0A098, 0x9A8060}, drawBone},
    {20, 28, {"oak barrel", "dark barrel", "red barrel", "green barrel"}, {0x8A5A30, 0x4A3020, 0x9A3020, 0x3A6A30}, drawBarrel},
    {24, 24, {"pine crate", "dark crate", "grey crate", "red crate"}, {0xC89858, 0x5A4028, 0x8A8A80, 0x9A4030}, drawCrate},
    {16, 40, {"red banner", "blue banner", "green banner", "gold banner"}, {0xB02020, 0x2040B0, 0x208030, 0xD0A020}, drawBanner},
    {8, 40, {"iron chain", "rusty chain", "gold chain", "black chain"}, {0x9090A0, 0xA05A30, 0xE0C040, 0x303038}, drawChain},
    {12, 16, {"iron torch holder", "brass torch holder", "black torch holder", "rusty torch holder"}, {0x8A8A96, 0xC8A040, 0x282828, 0x9A5030}, drawTorchHolder},
    {16, 12, {"grass tuft", "dry grass tuft", "dark grass tuft", "blue grass tuft"}, {0x50B030, 0xC0B050, 0x2A6A20, 0x40A0A0}, drawGrass},
    {16, 16, {"red mushroom", "brown mushroom", "yellow mushroom", "purple mushroom"}, {0xD02020, 0x8A5A30, 0xE0C030, 0x8040B0}, drawMushroom},
    {24, 24, {"cobweb (corner)", "cobweb (right corner)", "cobweb (hanging)", "cobweb (wide)"}, {0, 0, 0, 0}, drawCobweb},
    {24, 32, {"window (blue glass)", "window (red glass)", "window (green glass)", "dark window"}, {0x4060A0, 0xA03040, 0x309050, 0x181820}, drawWindow},
    {16, 64, {"grey pillar", "marble pillar", "sandstone pillar", "dark pillar"}, {0x909090, 0xE0E0DA, 0xC8B080, 0x484850}, drawPillar},
    {16, 16, {"clay pot", "grey pot", "blue pot", "green pot"}, {0xB06A40, 0x8A8A8A, 0x4060A0, 0x4A8050}, drawPot},
    {8, 16, {"white candle", "yellow candle", "red candle", "black candle"}, {0xF0F0E8, 0xE8D890, 0xC03030, 0x303030}, drawCandle},
    {24, 24, {"red shield", "blue shield", "green shield", "gold shield"}, {0xA02020, 0x2040A0, 0x207030, 0xC09020}, drawShield},
    {16, 40, {"ivy", "dark ivy", "autumn ivy", "pale ivy"}, {0x40A030, 0x205A20, 0xC06A20, 0x90C080}, drawVine},
    {16, 14, {"skull", "yellowed skull", "grey skull", "old skull"}, {0xF0EEE0, 0xD8C890, 0xA0A098, 0x9A8060}, drawSkull},
    {32, 12, {"rubble", "sandy rubble", "dark rubble", "red rubble"}, {0x8A8A86, 0xC0A878, 0x505058, 0x9A5A40}, drawRubble},
};
constexpr int FAMILY_COUNT = int(sizeof FAMILIES / sizeof FAMILIES[0]);

// The family piece of a type without a picture of its own: its family, size (0 small, 1
// middle, 2 large), colour and number in the family, in palette order.
struct familyPiece {
  // A family of -1 means that the type has no family piece; callers must check it before they
  // index FAMILIES.
  int family = -1, size = 1, colour = 0, number = 0;
};

// Shares the types without a picture of their own among the families in turn. The table is filled
// on the first call and kept, so the name, size, picture and table entry of a type all agree.
familyPiece familyPieceOf(int index) {
  static std::vector<familyPiece> pieces;
  if (pieces.empty()) {
    pieces.resize(SAMPLE_DECO_COUNT);
    // k counts only the types that need a family piece, so skipped types leave no holes in the
    // sequence.
    for (int i = 0, k = 0; i < SAMPLE_DECO_COUNT; i++) {
      if (ownPicture(i)) continue;
      // With 24 families, k = 100 gives family 4 (moss) and variant 4: size 2 (large), colour 1
      // and number 5, hence "Large yellow moss 5". Sizes and colours repeat after 12 variants, and
      // from then on only the number tells names apart.
      const int variant = k / FAMILY_COUNT;
      pieces[size_t(i)] = {k % FAMILY_COUNT, (variant + 1) % 3, (variant / 3) % 4, variant + 1};
      k++;
    }
  }
  return index >= 0 && index < SAMPLE_DECO_COUNT ? pieces[size_t(index)] : familyPiece{};
}

// Needs a piece with a real family. Divides after multiplying, so a 40 by 8 plank becomes 26 by 5
// when small and 53 by 10 when large.
GenPieceSize familySize(const familyPiece& p) {
  const decoFamily& f = FAMILIES[p.family];
  const int scale[3] = {2, 3, 4};
  return {std::max(4, f.width * scale[p.size] / 3), std::max(4, f.height * scale[p.size] / 3)};
}

// The English name the decoration palette shows for the type.
std::string decoName(int index) {
  switch (index) {
    case SAMPLE_DECO_LAMP: return "Hanging lamp";
    case SAMPLE_DECO_TORCH: return "Wall torch";
    case SAMPLE_DECO_BANNER: return "Purple banner";
    case SAMPLE_DECO_BUSH: return "Bush";
    case SAMPLE_DECO_BLUE_LAMP: return "Hanging lamp (blinking)";
    case SAMPLE_DECO_MUSHROOM: return "Glowing mushroom";
    case SAMPLE_DECO_BRAZIER: return "Brazier";
    case SAMPLE_DECO_FLAME_BRAZIER: return "Brazier of yellow flames";
    case SAMPLE_DECO_FIREFLIES: return "Reeds with fireflies";
    case SAMPLE_DECO_LOCKED_BLOCK: return "Locked block";
    case SAMPLE_DECO_SHELF_A: return "Shelf block (cyan)";
    case SAMPLE_DECO_SHELF_B: return "Shelf block (yellow)";
    case DECO_BEAM: return "Timber beam";
    case DECO_POST: return "Timber post";
    case DECO_SIDE: return "Timber side board";
    case DECO_SUPPORT: return "Mine support";
    case DECO_LINTEL: return "Timber lintel";
    case DECO_PLANK: return "Timber plank";
    case DECO_CORNER: return "Mine support (corner)";
    case DECO_STRUT: return "Mine strut";
    case DECO_DRIP: return "Mine drip board";
    case DECO_TORCH_PAIR: return "Door torch";
    case DECO_TORCH_HOLDER: return "Torch over a holder";
    case DECO_WORLD_LOADING: return "Hourglass plate";
  }
  char text[96];
  // Plates have no family piece, so they are named here, with the type's own index rather than a
  // number within a family.
  if (isPlate(index)) {
    const char* where = listed(BEHIND_PLATES, index) ? "Slate plate (behind)" : listed(FRONT_PLATES, index) ? "Slate plate (in front)" : "Slate plate";
    std::snprintf(text, sizeof text, "%s %d", where, index);
    return text;
  }
  const familyPiece p = familyPieceOf(index);
  // Reached by an index outside the table, or by one up to the shelf blocks that the switch above
  // does not name.
  if (p.family < 0) {
    std::snprintf(text, sizeof text, "Decoration %d", index);
    return text;
  }
  static const char* const SIZES[3] = {"small ", "", "large "};
  std::snprintf(text, sizeof text, "%s%s %d", SIZES[p.size], FAMILIES[p.family].looks[p.colour], p.number);
  // The looks are stored in lower case, since a size word may come before them; only the first
  // letter of the finished name is raised.
  if (text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
  return text;
}

struct decoShape {
  int width, height;
};

// The canvas size of each type. drawDeco and MARKERS use fixed coordinates for many of these, so a
// change here needs a matching change there.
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
    default: {
      const familyPiece p = familyPieceOf(index);
      // Plates end up here, as they have no family piece, and are all 16 by 16.
      if (p.family < 0) return {16, 16};
      const GenPieceSize s = familySize(p);
      return {s.width, s.height};
    }
  }
}

// A lamp on a chain: the chain, a dark cap and a glass body in the light's own colour.
void lamp(GenCanvas& c, uint32_t glass) {
  // The coordinates are laid out for the 24 by 48 canvas that shapeOf gives both lamps.
  c.fill(11, 0, 13, 20, 0x505050);
  c.fill(6, 20, 18, 24, 0x303030);
  c.fill(4, 24, 20, 44, glass);
  c.fill(6, 44, 18, 48, 0x303030);
}

// A bowl of coals of that colour on a stand.
void brazier(GenCanvas& c, uint32_t coals) {
  // Laid out for a 32 by 32 canvas. The coals fill rows 8 to 11, and both brazier markers sit at
  // (16, 9) among them.
  c.fill(4, 12, 28, 22, 0x484848);
  c.fill(6, 8, 26, 12, coals);
  c.fill(14, 22, 18, 32, 0x383838);
  c.fill(8, 30, 24, 32, 0x383838);
}

// Expects a canvas of the size that shapeOf returns for the same index.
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
      // Cuts the lower hem into points eight pixels apart: column 4 reaches two rows below the
      // cloth and column 8 all six.
      for (int x = 4; x < 36; x++)
        for (int y = 58; y < 64; y++)
          if (y - 58 < 6 - std::abs((x - 4) % 8 - 4)) c.set(x, y, 0x7A2AA8);
      break;
    case SAMPLE_DECO_BUSH:
      for (int y = 0; y < 40; y++)
        for (int x = 0; x < 48; x++) {
          // Measured from the middle of the bottom edge, this keeps the upper half of an ellipse
          // 24 wide to each side and 18 high. The leaves fill rows 23 to 39, and the rows above
          // stay empty.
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
      // The subtraction needs the three block types to have consecutive indices, in the order of
      // SAMPLE_DECO_BLOCK_COLOURS.
      c.fill(0, 0, c.width, c.height, SAMPLE_DECO_BLOCK_COLOURS[index - SAMPLE_DECO_LOCKED_BLOCK]);
      break;
    case DECO_TORCH_PAIR:
    case DECO_TORCH_HOLDER:
      // The same flame and handle as the wall torch, so the marker at (8, 4) falls in the bright
      // core here too.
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
        // The glass is 2 pixels to each side at the neck in row 48 and widens to 18 at the top in
        // row 18.
        const int half = 2 + std::abs(y - 48) * 16 / 30;
        for (int x = cx - half; x <= cx + half; x++) {
          // Sand fills the upper bulb in rows 31 to 47 and the lower one from row 67, joined by a
          // stream one pixel wide in the centre column.
          const bool sand = (y > 30 && y < 48) || y > 66 || (std::abs(x - cx) < 1 && y >= 48);
          c.set(x, y, sand ? 0xE8C060 : 0x3A3024);
        }
      }
      // Five beads on each side mirror each other, and the three nearest the plate's outer edge
      // are lit.
      for (int k = 0; k < 5; k++) {
        c.fill(40 + 14 * k, 45, 48 + 14 * k, 53, k < 3 ? 0xE8C060 : 0x5A4428);
        c.fill(c.width - 48 - 14 * k, 45, c.width - 40 - 14 * k, 53, k < 3 ? 0xE8C060 : 0x5A4428);
      }
      break;
    }
    default: {
      const familyPiece p = familyPieceOf(index);
      if (p.family >= 0) {
        const decoFamily& f = FAMILIES[p.family];
        // The piece's number is also the seed, so the scattered details stay tied to the number
        // shown in its name.
        f.draw(c, f.colours[p.colour], p.number);
        break;
      }
      // Gives seven tints, so plates with neighbouring indices differ. The largest step, 6 *
      // 0x101008, yields 0xA0C0B0, so no channel overflows into the next.
      uint32_t base = 0x406080 + uint32_t(index % 7) * 0x101008;
      c.fill(0, 0, c.width, c.height, base);
      c.frame(0, 0, c.width, c.height, 0x203040, 1);
    }
  }
}

// image is a decoration type, and x and y are pixels within that type's picture, so they must lie
// inside its shapeOf size.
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

// Writes a block of fixed size: a count of 1, then 32 colours, 32 x and 32 y values, 97 words in
// all. Only slot 0 is used; the others hold colour 0 and position -1.
void putColorBlock(GenBytes& b, uint32_t color, int x, int y) {
  b.u32(1);
  for (int i = 0; i < 32; i++) b.u32(i == 0 ? color : 0);
  for (int i = 0; i < 32; i++) b.u32(uint32_t(i == 0 ? x : -1));
  for (int i = 0; i < 32; i++) b.u32(uint32_t(i == 0 ? y : -1));
}

std::vector<unsigned char> colorListFile() {
  GenBytes b;
  // The length of 5 takes in the zero that ends the four letters, as it does for the closing tag.
  b.text("CLST", 5);
  // The count is taken from the table, so a new marker needs only a new row there.
  b.u32(sizeof MARKERS / sizeof MARKERS[0]);
  for (const marker& m : MARKERS) {
    b.u32(uint32_t(m.image));
    putColorBlock(b, m.colour, m.x, m.y);
  }
  // The second list has a single entry, for image 0 at pixel (1, 1).
  b.u32(1);
  b.u32(0);
  putColorBlock(b, MARKER_B, 1, 1);
  b.text("clst", 5);
  return b.bytes;
}

// Both callbacks receive the type index, so picture n of the database belongs to type n.
t_idbSource decoDatabase() {
  return shelfDatabase(
      SAMPLE_DECO_COUNT, SHEET_WIDTH,
      [](int i) {
        decoShape s = shapeOf(i);
        return GenPieceSize{s.width, s.height};
      },
      drawDeco);
}

// The decoration palette's shown names: entry n names type n.
std::string decoNamesFile() {
  // One line per type, made of the key, a space and the name. Types with no name of their own
  // still get a line, through decoName's fallback.
  std::string text = "; Decoration names: entry n names decoration type n.\n";
  for (int i = 0; i < SAMPLE_DECO_COUNT; i++) text += "DECO_" + std::to_string(i) + " " + decoName(i) + "\n";
  return text;
}

void genDecos(GenContext& ctx) {
  genWriteFile(ctx, "image/deco.idb", writeIdbBytes(decoDatabase(), true));
  genWriteFile(ctx, "data/cLst_deco.bin", colorListFile());
  const std::string names = decoNamesFile();
  genWriteFile(ctx, "data/dictio_decos.txt", names.data(), names.size());
  // The text file has to be written before this point, because the twin is made from its path. A
  // failure ends the generator with exit code 1.
  const std::string out = ctx.out("data/dictio_decos.txt");
  if (!writeDictioTwin(out.c_str(), nullptr)) {
    std::fprintf(stderr, "gencontent: cannot write the twin of %s\n", out.c_str());
    std::exit(1);
  }
}

}  // namespace

// Fills only the types listed here and the family pieces; others, such as the loading plate, keep
// what the table already held. The last loop cannot undo the entries for timber, supports, torches
// and plates, because ownPicture keeps those types out of the families.
void fillSampleDecoTypes(decoTypeTable& table) {
  auto type = [&](int index, uint32_t layer, uint32_t lighting, uint32_t lightKind, uint32_t shadowKind) {
    decoType& t = table.types[index];
    // Clears the whole record first, so a field not set below is zero, and setting anything extra
    // has to wait until after the call.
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
  // Must follow the loop above, whose call clears the record and would reset this flag.
  table.types[SAMPLE_DECO_LOCKED_BLOCK].locked = 1;
  // What the room dressing and the generators place: timber behind the bodies, supports and
  // webs in front of them, the two torches with their flames.
  for (int t : {DECO_BEAM, DECO_POST, DECO_SIDE, DECO_PLANK, DECO_LINTEL}) type(t, 1, 0, 0, 0);
  // These three plate loops use the lists that decoName reads, so a plate's layer and its shown
  // name stay in step.
  for (int t : BEHIND_PLATES) type(t, 1, 0, 0, 0);
  for (int t : {DECO_SUPPORT, DECO_CORNER, DECO_STRUT, DECO_DRIP}) type(t, 4, 0, 0, 0);
  for (int t : FRONT_PLATES) type(t, 4, 0, 0, 0);
  for (int t : WALL_PLATES) type(t, 2, 0, 0, 0);
  type(DECO_TORCH_PAIR, 2, 0, 2, 0);
  type(DECO_TORCH_HOLDER, 2, 0, 2, 0);
  // The family pieces a map maker places hang on the wall, between the background and the bodies.
  for (int t = 0; t < SAMPLE_DECO_COUNT; t++)
    if (familyPieceOf(t).family >= 0) type(t, 2, 0, 0, 0);
}

// A static object, so the step is constructed during program start-up and nothing else in these
// lines has to call genDecos.
static GenStep step("41_decos", genDecos);
