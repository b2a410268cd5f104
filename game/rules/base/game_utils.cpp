// Shared maths, conversions, marker points and breadcrumbs.
#include "game/rules/base/game_utils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/rules/base/game_state.h"

float pointDistance(float x1, float y1, float x2, float y2) { return distance2d(x1, y1, x2, y2); }

float pointDistanceAlt(float x1, float y1, float x2, float y2) { return pointDistance(x1, y1, x2, y2); }

float squaredDistance2d(float x1, float y1, float x2, float y2) {
  float dx = x2 - x1, dy = y2 - y1;
  return dx * dx + dy * dy;
}

void swapFloats(float* a, float* b) { swapF32(*a, *b); }

void swapInts(int32_t* a, int32_t* b) {
  int32_t t = *a;
  *a = *b;
  *b = t;
}

int32_t limitInt(int32_t v, int32_t min, int32_t max) { return clampInt(v, min, max); }

float clampFloat(float v, float min, float max) { return clampF(v, min, max); }

// Works on the three low bytes one by one, so no carry spills into the next channel: 0xF0 + 0x20
// is 272 and becomes 255. The top byte of the result is 0.
uint32_t addColorsSaturated(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    uint32_t c = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
    out |= (c > 255 ? 255 : c) << shift;
  }
  return out;
}

// Compares the boxes spanned by the two segments, so two diagonals that do not cross still count
// when their boxes overlap.
int segmentsOverlap(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2) {
  return rectsOverlap(ax1, ay1, ax2, ay2, bx1, by1, bx2, by2);
}

// For x = 1, n is 100 and the results run from 0.00 to 0.99.
float randomUpTo(float x) {
  int n = int(100 * x);
  // A remainder by 0 is undefined, so a small x such as 0.005 leaves here.
  if (n == 0) return 0;
  return float(std::rand() % n) / 100.0f;
}

float approachValue(float target, float current, float rate) {
  float k = gameDt * rate;
  if (k > 1) k = 1;
  // Shrinking steps would creep toward the target without landing on it, so the last unit is
  // jumped.
  if (std::fabs(target - current) < 1) return target;
  return current + (target - current) * k;
}

// P = k * a is the length of one half in seconds. With t = 3, k = 1 and a = 2, m is 3 and q is
// 1.5, which folds back to 0.5: the result is 0 and flag is 1. At t = 0 the wave is at -a.
float pingPong(float t, float k, float a, int* flag) {
  if (flag) *flag = 0;
  if (a == 0) return 0;
  float P = k * a;
  int64_t periodMs = int64_t(1000 * P);
  // A half shorter than 1 ms would make the modulo below divide by 0.
  if (periodMs == 0) return 0;
  float m = float(int64_t(1000 * t) % (2 * periodMs)) / 1000.0f;
  float q = m / P;
  if (q > 1) {
    q = 2 - q;
    if (flag) *flag = 1;
  }
  return a * (2 * q - 1);
}

int normalizeByLargest(float* x, float* y) { return normalizeMax(*x, *y); }

float angleOfVector(float x, float y) { return vectorAngle(x, y); }

void piezaToPixel(int32_t column, int32_t row, int32_t* x, int32_t* y) {
  *x = PIEZA_WIDTH * column + PIEZA_WIDTH / 2;
  *y = PIEZA_HEIGHT * row + PIEZA_HEIGHT;
}

// The 16 taken off y lets the floor point of piezaToPixel map back to its own row: row 1 stands at
// y = 160, and 144 / 80 is 1, where 160 / 80 would give 2. Points outside the room go to the
// nearest edge pieza.
void pixelToPieza(int32_t x, int32_t y, int32_t* column, int32_t* row) {
  *column = limitInt(x / PIEZA_WIDTH, 0, ROOM_PIEZA_COLUMNS - 1);
  *row = limitInt((y - 16) / PIEZA_HEIGHT, 0, ROOM_PIEZA_ROWS - 1);
}

// The image's second colour list, once the sprite is up to date; null without one.
static t_colorList* markerList(t_sprite& sprite) {
  sprite.updateVertices();
  t_img* img = sprite.curImage ? sprite.curImage : sprite.image;
  return img ? img->colors[1] : nullptr;
}

static int hotSpotEntry(t_sprite& sprite, int n, float* outX, float* outY, bool mapped) {
  *outX = 0;
  *outY = 0;
  // Only 32 entries exist; anything else would read past them.
  if (n < 1 || n > HOT_SPOT_MAX) return 0;
  t_colorList* list = markerList(sprite);
  if (!list) return 0;
  // n = 1 reads entry 31 and n = 32 reads entry 0.
  int i = HOT_SPOT_MAX - n;
  // A point at (0, 0) marks an unused entry, so no marker can sit on that exact pixel.
  if (list->x[i] == 0 && list->y[i] == 0) return 0;
  float px = float(list->x[i]), py = float(list->y[i]);
  if (mapped) sprite.pointToScreen(px, py);
  *outX = px;
  *outY = py;
  return 1;
}

int spriteHotSpot(t_sprite& sprite, int n, float* outX, float* outY) {
  return hotSpotEntry(sprite, n, outX, outY, true);
}

int spriteHotSpotPixel(t_sprite& sprite, int n, float* outX, float* outY) {
  return hotSpotEntry(sprite, n, outX, outY, false);
}

int spriteColorSpot(t_sprite& sprite, uint32_t color, float* outX, float* outY, int k) {
  *outX = 0;
  *outY = 0;
  t_colorList* list = markerList(sprite);
  if (!list) return 0;
  return sprite.colorPointToScreen(color, *outX, *outY, k, list);
}

void spriteColorSpotPair(t_sprite& sprite, uint32_t color, float* outX, float* outY, int* found) {
  outX[0] = outY[0] = outX[1] = outY[1] = 0;
  found[0] = found[1] = 0;
  if (t_colorList* list = markerList(sprite)) sprite.colorPointsToScreen(color, 2, list, outX, outY, found);
}

// Searches from the front of the list, with k counted from 0, and gives image pixels not mapped to
// the screen. If the list has no such match the outputs are not written, so check the result
// before using them.
int spriteHotSpotOfColor(t_sprite& sprite, uint32_t color, float* outX, float* outY, int k) {
  t_colorList* list = markerList(sprite);
  if (!list) {
    *outX = 0;
    *outY = 0;
    return 0;
  }
  int seen = 0;
  uint32_t count = list->count < HOT_SPOT_MAX ? list->count : HOT_SPOT_MAX;
  for (uint32_t i = 0; i < count; i++) {
    if (list->colors[i] != color) continue;
    if (seen++ == k) {
      *outX = float(list->x[i]);
      *outY = float(list->y[i]);
      return 1;
    }
  }
  return 0;
}

void debugLastStep(const char* text) {
  if (!debugMode) return;
  char line[LAST_STEP_MAX + 1];
  int n = std::snprintf(line, sizeof line, "last step:%s", text ? text : "");
  if (n < 0) return;
  // snprintf returns the length the full text would have had, so a long text must be cut to what
  // the buffer really holds.
  if (n > LAST_STEP_MAX) n = LAST_STEP_MAX;
  qv_fileHard::writeWholeFile("debug_lastStep.txt", USER_FOLDER, line, n);
}
