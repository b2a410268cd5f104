// Water surfaces: built from the display's water piezas, rippled by splashes and the swell, and
// drawn as strips of quads.
#include "game/view/room/water.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/shared_images.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/world_map.h"

namespace {

// An index that ran off an end comes back onto it, turned.
void turnAtEnds(int32_t n, int32_t* index, int32_t* direction) {
  // Needs n of at least 1, since with n 0 an index of 0 would become -1; both callers return early
  // on an empty surface. The overshoot is dropped, not reflected: with 22 points, index 25 becomes
  // 21, heading left.
  if (*index < 0) {
    *index = 0;
    *direction = 1;
  } else if (*index >= n) {
    *index = n - 1;
    *direction = -1;
  }
}

}  // namespace

void initWater(waterSurface* surface, int32_t level, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step,
               float A, float B) {
  std::memset(surface, 0, sizeof *surface);
  surface->image = level - 1;
  // Both ends get a point. A run of one pieza is 84 pixels wide (20 beyond its left edge, 16
  // beyond its right), so steps of 4 give 84 / 4 + 1 = 22 points.
  int32_t n = step > 0 ? (x1 - x0) / step + 1 : 0;
  if (n > WATER_POINT_MAX) appError("demasiados puntos de agua");
  surface->n = n < 0 ? 0 : n;
  surface->y0 = float(y0);
  surface->height = float(y1 - y0);
  surface->A = A;
  surface->B = B;
  for (int32_t i = 0; i < surface->n; i++) surface->x[i] = float(x0 + i * step);
}

void buildWaterSurfaces(roomDisplay& display) {
  waterSurfaceSet& water = display.water;
  std::memset(&water, 0, sizeof water);
  const pieza* grid = display.terrain.piezas;
  for (int r = 0; r < ROOM_ROWS; r++) {
    const int y0 = 80 * r + 64;
    for (int c = 0; c < ROOM_COLS; c++) {
      int level = piezaWater(grid, c, r);
      if (level == 0) continue;
      // Water past the eighth run keeps 0 in piezaSurface, so waterAtPixel reports none there.
      if (water.count >= WATER_SURFACE_MAX) return;
      // Neighbours join the run whatever their non-zero level; the first pieza's level alone picks
      // the image.
      int c1 = c;
      while (c1 + 1 < ROOM_COLS && piezaWater(grid, c1 + 1, r) != 0) c1++;
      int number = water.count++;
      for (int k = c; k <= c1; k++) water.piezaSurface[k * ROOM_ROWS + r] = uint8_t(number + 1);
      initWater(&water.surfaces[number], level, 48 * c - 20, y0, 48 * (c1 + 1) + 16, y0 + 32, 4, 3.0f, 1.0f);
      // The column after a run is dry.
      c = c1 + 1;
    }
  }
}

// The result is one more than the index into surfaces, so a caller subtracts 1 after ruling out 0.
// Because of the y - 1, pixel 80 still belongs to row 0 and pixel 81 starts row 1.
int32_t waterAtPixel(const roomDisplay* display, int32_t x, int32_t y) {
  if (!display) return 0;
  // Division toward zero: the first pixels left of and above the room still read its edge.
  int32_t col = x / 48, row = (y - 1) / 80;
  if (col < 0 || row < 0 || col >= ROOM_COLS || row >= ROOM_ROWS) return 0;
  int32_t s = display->water.piezaSurface[col * ROOM_ROWS + row];
  return s <= display->water.count ? s : 0;
}

void addWaterSplash(waterSurface* surface, float x, int32_t direction, float amplitude, int32_t steps) {
  if (!surface) return;
  const int32_t n = surface->n;
  if (n <= 0 || surface->splashCount >= WATER_SPLASH_MAX) return;
  // The wave starts from the first point strictly right of x, or from the last point when x lies
  // at or past it.
  int32_t i0 = n - 1;
  for (int32_t i = 0; i < n; i++)
    if (surface->x[i] > x) {
      i0 = i;
      break;
    }
  // The distance is measured from the other wave's present front, not from where it began. A new
  // splash of amplitude 4 is dropped when a wave of the same direction above amplitude 2 has its
  // front within 15 points.
  for (int32_t k = 0; k < surface->splashCount; k++) {
    const waterSplash& s = surface->splashes[k];
    if (s.direction == direction && std::abs(s.index - i0) < WATER_SPLASH_NEAR && s.amplitude > amplitude * 0.5f)
      return;
  }
  waterSplash& s = surface->splashes[surface->splashCount++];
  s.direction = direction;
  // The front starts steps - 1 points ahead; past an end it is turned there at once, so no
  // frame draws the wave outside the points.
  s.index = i0 + (steps - 1) * direction;
  turnAtEnds(n, &s.index, &s.direction);
  s.timer = 0;
  // Seconds per point: with B 1 the front waits a little over 0.02 s before each move. B must not
  // be 0.
  s.period = 0.02f / surface->B;
  s.amplitude = amplitude;
  s.steps = steps;
}

void updateWater(waterSurface* surface) {
  const int32_t n = surface->n;
  if (n <= 0) return;
  const float dt = gameDt;
  // Displacements are rebuilt from zero on each call; only the splashes carry the motion from one
  // frame to the next.
  for (int32_t i = 0; i < n; i++) surface->disp[i] = 0;
  for (int32_t k = 0; k < surface->splashCount; k++) {
    waterSplash& s = surface->splashes[k];
    s.timer += dt;
    // The front moves at most one point per call and the leftover time is discarded, so long
    // frames slow the waves.
    if (s.timer > s.period) {
      s.timer = 0;
      s.index += s.direction;
      turnAtEnds(n, &s.index, &s.direction);
      // Fading happens only on calls that move the front: with dt 0.025 an amplitude of 4 drops to
      // 3.8. Below 0.1 it becomes exactly 0, the mark the last loop removes by.
      s.amplitude -= 2 * dt * s.amplitude;
      if (s.amplitude < 0.1f) s.amplitude = 0;
      s.steps++;
    }
    // A splash made outside addWaterSplash may hold any index: onto the points first.
    turnAtEnds(n, &s.index, &s.direction);
    // The tail grows by one point per move until it is 30 long; a splash added with a larger steps
    // starts with more of it.
    int32_t length = s.steps < WATER_WAVE_LENGTH ? s.steps : WATER_WAVE_LENGTH;
    int32_t p = s.index, step = -s.direction;
    for (int32_t j = 0; j < length; j++) {
      // The front point itself adds nothing, as sin(0) is 0, and the factor (30 - j) / 30 tapers
      // the wave towards its tail. Waves sum where they meet, also where a tail folds back over
      // itself at an end.
      surface->disp[p] += std::sin(0.6f * float(j)) * surface->A * s.amplitude * float(WATER_WAVE_LENGTH - j) /
                          float(WATER_WAVE_LENGTH);
      p += step;
      turnAtEnds(n, &p, &step);
    }
  }
  const float t = gameTime;
  const float high = 20.0f * surface->A;
  for (int32_t i = 0; i < n; i++) {
    float d = surface->disp[i];
    // Only the splash sum is limited, to 20 pixels down and 20 * A up (60 with A 3). The swell is
    // added afterwards and can pass these limits by up to 2 pixels.
    if (d < -20.0f) d = -20.0f;
    if (d > high) d = high;
    surface->disp[i] = d + std::cos(0.5f * float(i)) * std::cos(3 * t) + std::cos(float(i) / 3) * std::cos(2 * t);
  }
  // The last splash fills the gap, which keeps the array dense for addWaterSplash to append to;
  // the order of splashes has no meaning.
  for (int32_t k = 0; k < surface->splashCount; k++)
    if (surface->splashes[k].amplitude == 0) surface->splashes[k] = surface->splashes[--surface->splashCount];
}

void waterPoint(const waterSurface* surface, int32_t i, float* x, float* y) {
  *x = surface->x[i];
  *y = surface->y0 + surface->base[i] - surface->disp[i];
}

void drawWater(const waterSurface* surface, t_idb* database, int32_t image) {
  if (!database || !database->getImage(image)) return;
  t_sprite s;
  s.init();
  s.setImage(database, image);
  s.updateVertices();
  // The image's full span is saved here because the loop overwrites uLeft and uRight for each
  // quad.
  const float u0 = s.uLeft, du = s.uRight - s.uLeft;
  const float bottom = surface->y0 + surface->height;
  const float vw = renderView.viewWidth, vh = renderView.viewHeight;
  for (int32_t i = 0; i + 1 < surface->n; i++) {
    float xl, yl, xr, yr;
    waterPoint(surface, i, &xl, &yl);
    waterPoint(surface, i + 1, &xr, &yr);
    // Corners run from top left to top right, bottom right and bottom left. Neighbouring quads
    // share both top points, so the strip has no gaps.
    s.cornerX[0] = xl;
    s.cornerY[0] = yl;
    s.cornerX[1] = xr;
    s.cornerY[1] = yr;
    s.cornerX[2] = xr;
    s.cornerY[2] = bottom;
    s.cornerX[3] = xl;
    s.cornerY[3] = bottom;
    for (int c = 0; c < 4; c++) {
      // Pixels become -1..1 with y pointing up: in a view 1000 wide, x 250 gives -0.5. A view size
      // of 0 gives 0 instead of a division by zero.
      s.devX[c] = vw != 0 ? s.cornerX[c] * 2 / vw - 1 : 0;
      s.devY[c] = vh != 0 ? 1 - s.cornerY[c] * 2 / vh : 0;
    }
    // The texture runs on by a hundredth of the image per quad and wraps at its right edge;
    // the image shares its texture with others, so the span never leaves it.
    const float f = float(i % 100) * 0.01f;
    // Quad 150 takes the part from 0.50 to 0.51 of the image, and quad 200 starts again at 0.
    const float g = f + 0.01f < 1.0f ? f + 0.01f : 1.0f;
    s.uLeft = u0 + f * du;
    s.uRight = u0 + g * du;
    putSprite(s);
  }
}

void drawWaterSurfaces(roomDisplay& display) {
  static const bool logged = std::getenv("MORVAK_VIEW_LOG") != nullptr;
  waterSurfaceSet& water = display.water;
  for (int i = 0; i < water.count && i < WATER_SURFACE_MAX; i++) {
    waterSurface* surface = &water.surfaces[i];
    updateWater(surface);
    drawWater(surface, editorWaterImages, surface->image);
    // Logs only when the count changed since the last line, not on every frame.
    if (logged && surface->splashCount != surface->loggedSplashes) {
      surface->loggedSplashes = surface->splashCount;
      logMisc.writeLinef("log_view.txt", USER_FOLDER, "water %d splashes %d", i, int(surface->splashCount));
    }
  }
}
