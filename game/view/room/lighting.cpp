// Room lighting: lights added each frame, the light grid (two falloff models, one stopped by
// walls) eased toward its target, the black darkness layer over the room, and the static
// sprite lists that take their corner colours from the lights.
#include "game/view/room/lighting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/utils.h"
#include "engine/render/view.h"
#include "game/view/presentation/bicho_client.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/room/lit_sprites.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/world_map.h"

lightMap* roomLight = nullptr;
uint32_t lightingOn = 0;
uint32_t litSpritesOn = 0;

namespace {

constexpr int ALPHA_GROW = 32;
constexpr int FX_FULL_BRIGHT = 9;
constexpr float ROOM_W = 1008, ROOM_H = 496;

uint32_t pixelCache[LIGHT_CACHE_W * LIGHT_CACHE_H];
alphaList darkness;
bool darknessBuilt = false;

bool shownRoomUnlit() {
  const roomDisplay& d = theRoomDisplay;
  if (!d.valid || d.x < 0 || d.x >= MAP_ROOMS_X || d.y < 0 || d.y >= MAP_ROOMS_Y || d.z < 0 || d.z >= MAP_LEVELS)
    return false;
  return theWorldMap.rooms[roomIndex(d.x, d.y, d.z)].noStaticLight != 0;
}

// Cells of a box, clamped in floating point first: a light far outside the room must not
// overflow the conversion to whole cells.
int cellFloor(float v, int lo, int hi) {
  if (!(v > float(lo))) return lo;
  if (v > float(hi)) return hi;
  return int(v);
}

float strengthAt(const light& l, float px, float py) {
  float dx = l.x - px, dy = 2 * l.y - py;
  return (float(l.radius) - std::sqrt(dx * dx + dy * dy)) * 1.5f / float(l.radius);
}

// A vertex coordinate as a whole pixel, clamped first (getLightAt clamps to the room again).
int pixelOf(float v) { return v > -4096 && v < 4096 ? int(v) : (v > 0 ? 4096 : -4096); }

int solidAt(int col, int row) { return currentTerrain ? tileAt(*currentTerrain, col, row) : 0; }

// A gap on row t: a non-solid tile within the part of the row that the light still reaches.
bool rowHasGap(const light& l, int lc, int c1, int t) {
  for (int i = 0; i <= c1 - lc - 1; i++) {
    if (strengthAt(l, 16.0f * float(lc + i), 32.0f * float(t)) <= 0.4f) break;
    if (!solidAt(lc + i, t) || !solidAt(lc - i, t)) return true;
  }
  return false;
}

void buildGrid(lightMap* lm, const roomTerrain* terrain, bool fill) {
  for (int c = 0; c < DARKNESS_COLS; c++)
    for (int j = 0; j < LIGHT_GRID_ROWS; j++)
      lm->target[c * LIGHT_GRID_ROWS + j] = lm->staticGrid[c * LIGHT_GRID_ROWS + j];
  for (int i = 0; i < lm->currentCount; i++) {
    const light& l = lm->current[i];
    if (!(l.x > 0 && l.x < ROOM_W && l.y < ROOM_H)) continue;
    switch (l.kind) {
      case 0: addLightToGridOccluded(lm, l, 0); break;
      case 1: addLightToGridOccluded(lm, l, 1); break;
      case 2: addLightToGrid(lm, l, terrain); break;
      default: break;
    }
  }
  if (fill && lm->fullBright && terrain) {
    for (int c = 0; c < DARKNESS_COLS; c++)
      for (int j = 0; j < DARKNESS_ROWS; j++)
        if (tileTypeAtPixel(*terrain, 16 * c, 16 * j) || tileTypeAtPixel(*terrain, 16 * c - 1, 16 * j))
          lm->target[c * LIGHT_GRID_ROWS + j] = 1.0f;
  }
  for (int j = 0; j < LIGHT_GRID_ROWS; j++)
    lm->target[63 * LIGHT_GRID_ROWS + j] = lm->target[62 * LIGHT_GRID_ROWS + j];
}

uint32_t halfColour(uint32_t c) { return (c >> 1) & 0x7F7F7F; }

bool sameLight(const light& a, const light& b) {
  return a.x == b.x && a.y == b.y && a.region == b.region && a.radius == b.radius && a.value == b.value &&
         a.colour == b.colour && a.kind == b.kind && a.list == b.list && a.noShadow == b.noShadow && a.flag == b.flag;
}

// Whether drawStaticAlphaLayer draws the darkness layer this frame.
bool darknessDrawn(const lightMap* lm) {
  return lightingOn && lm->enabled && !shownRoomUnlit() && darknessBuilt;
}

}  // namespace

bool hiddenUnderDarkness(const lightMap* lm, const t_sprite& s) {
  float x0 = s.cornerX[0], x1 = x0, y0 = s.cornerY[0], y1 = y0;
  for (int i = 1; i < 4; i++) {
    x0 = std::min(x0, s.cornerX[i]);
    x1 = std::max(x1, s.cornerX[i]);
    y0 = std::min(y0, s.cornerY[i]);
    y1 = std::max(y1, s.cornerY[i]);
  }
  // The cells the box touches; a box reaching past the layer is not covered.
  if (!(x0 >= 0 && y0 >= 0 && x1 <= 16.0f * DARKNESS_COLS && y1 <= 16.0f * DARKNESS_ROWS) || !(x1 > x0 && y1 > y0))
    return false;
  const int c0 = int(x0 / 16), c1 = int(std::ceil(x1 / 16)), j0 = int(y0 / 16), j1 = int(std::ceil(y1 / 16));
  // A cell is solid black when its four corners are; corners are shared, so every grid point
  // from (c0, j0) to (c1, j1) must be unlit.
  for (int c = c0; c <= c1; c++)
    for (int j = j0; j <= j1; j++)
      if (!(gridAt(lm->shown, c, j) <= 0)) return false;
  return true;
}

void initAlphaList(alphaList* list, const char* label, int capacity) {
  debugLastStep("ini alphas before malloc");
  std::memset(list, 0, sizeof(*list));
  std::snprintf(list->label, sizeof list->label, "%s", label);
  list->capacity = capacity > 0 ? capacity : 1;
  list->sprites = pallocArray<t_sprite>(list->capacity, list->label);
  list->lit = pallocArray<uint8_t>(list->capacity, list->label);
  debugLastStep("ini alphas after malloc");
}

void freeAlphaList(alphaList* list) {
  if (list->sprites) pfree2(list->sprites, 0x3112);
  if (list->lit) pfree2(list->lit, 0x3113);
  list->sprites = nullptr;
  list->lit = nullptr;
  list->count = list->capacity = 0;
}

void clearAlphaList(alphaList* list) { list->count = 0; }

void addToAlphaList(alphaList* list, const t_sprite& sprite, int lit) {
  if (!list->sprites) initAlphaList(list, "static spr list", 64);
  t_sprite s = sprite;
  s.updateVertices();
  if (s.opacity[0] == 0 && s.opacity[1] == 0 && s.opacity[2] == 0 && s.opacity[3] == 0) return;
  if (list->count >= list->capacity) {
    int grown = list->capacity + ALPHA_GROW;
    t_sprite* sprites = pallocArray<t_sprite>(grown, list->label);
    uint8_t* flags = pallocArray<uint8_t>(grown, list->label);
    std::memcpy(static_cast<void*>(sprites), list->sprites, sizeof(t_sprite) * size_t(list->count));
    std::memcpy(flags, list->lit, size_t(list->count));
    pfree2(list->sprites, 0x3114);
    pfree2(list->lit, 0x3115);
    list->sprites = sprites;
    list->lit = flags;
    list->capacity = grown;
  }
  list->sprites[list->count] = s;
  list->lit[list->count] = uint8_t(lit);
  list->count++;
}

void drawAlphaList(alphaList* list, bool underDarkness) {
  lightMap* lm = roomLight;
  const bool skipHidden = underDarkness && lm && darknessDrawn(lm);
  for (int i = 0; i < list->count; i++) {
    t_sprite& s = list->sprites[i];
    if (skipHidden && hiddenUnderDarkness(lm, s)) continue;
    if (list->lit[i] && lm && lightingOn && litSpritesOn) {
      // The right-hand corners are sampled one pixel inside, so neighbouring sprites agree.
      uint32_t c[4];
      c[0] = getLightAt(lm, pixelOf(s.cornerX[0]), pixelOf(s.cornerY[0]), 0);
      c[1] = getLightAt(lm, pixelOf(s.cornerX[1]) - 1, pixelOf(s.cornerY[1]), 0);
      c[2] = getLightAt(lm, pixelOf(s.cornerX[2]) - 1, pixelOf(s.cornerY[2]), 0);
      c[3] = getLightAt(lm, pixelOf(s.cornerX[3]), pixelOf(s.cornerY[3]), 0);
      // Light kinds of the backgrounds: 2 half strength, 3 half at the top and black below,
      // 4 black at the top and half below.
      switch (list->lit[i]) {
        case 2: for (uint32_t& k : c) k = halfColour(k); break;
        case 3: c[0] = halfColour(c[0]); c[1] = halfColour(c[1]); c[2] = c[3] = 0; break;
        case 4: c[0] = c[1] = 0; c[2] = halfColour(c[2]); c[3] = halfColour(c[3]); break;
        default: break;
      }
      setCornerColours(s, c[0], c[1], c[2], c[3]);
    }
    s.dirtyGeometry = s.dirtyImage = s.dirtyScale = 0;
    putSprite(s);
  }
}

alphaList* darknessLayer() { return darknessBuilt ? &darkness : nullptr; }

void initLight(light* l, float x, float y, uint32_t kind, int32_t radius, int32_t value, uint32_t colour,
               uint32_t list, uint32_t flag) {
  l->x = x;
  l->y = y;
  // A far position would overflow the conversion; it has no region anyway.
  bool inside = x > -16 && x < 1100 && y > -16 && y < 600;
  l->region = currentTerrain && inside ? uint32_t(tileTypeAtPixel(*currentTerrain, int(x), int(y))) : 0;
  l->radius = radius;
  l->value = value;
  l->colour = colour;
  l->kind = kind;
  l->list = list;
  l->noShadow = 0;
  l->flag = flag;
}

light* addLight(lightMap* lm, float x, float y, int kind, float radius, float value, uint32_t colour, int list,
                int flag) {
  if (!lm) return nullptr;
  // A radius under one pixel would divide by zero in the falloffs.
  if (!std::isfinite(x) || !std::isfinite(y) || !(radius >= 1) || radius > 1e6f) return nullptr;
  lightList& target = list ? lm->staticLights : lm->dynamicLights;
  if (target.count >= LIGHT_LIST_MAX) return nullptr;
  float v = std::isfinite(value) ? clampF(value, -1e6f, 1e6f) : 0;
  light* l = &target.records[target.count++];
  initLight(l, x, y, uint32_t(kind), int32_t(radius), int32_t(v), colour, list ? 1 : 0, uint32_t(flag));
  return l;
}

void initStaticAlphas(lightMap* lm) {
  debugLastStep("ini satic alphas");
  std::memset(lm, 0, sizeof(*lm));
  lm->cache = pixelCache;
  lm->shadowStrength = 1.0f;
  lm->current = lm->combined.records;
  buildDarkness();
  debugLastStep("end satic alphas(last)");
}

// The quads need the view declared; a process that draws has one by its first frame.
void buildDarkness() {
  if (!darknessBuilt && (renderView.viewWidth > 0 || renderView.screenWidth > 0)) {
    initAlphaList(&darkness, "static spr alphaLayer", DARKNESS_COLS * DARKNESS_ROWS);
    for (int c = 0; c < DARKNESS_COLS; c++) {
      for (int j = 0; j < DARKNESS_ROWS; j++) {
        t_sprite s;
        s.init();
        s.setPos(16.0f * float(c), 16.0f * float(j));
        s.setSize(16, 16);
        s.setColor(0);
        addToAlphaList(&darkness, s, 1);
      }
    }
    darknessBuilt = true;
  }
}

void clearLights(lightMap* lm) {
  std::memset(lm->shown, 0, sizeof lm->shown);
  std::memset(lm->staticGrid, 0, sizeof lm->staticGrid);
  lm->dynamicLights.count = lm->staticLights.count = lm->combined.count = lm->snapshot.count = 0;
  lm->current = lm->combined.records;
  lm->currentCount = 0;
  lm->staticStale = 1;
}

void beginLightFrame(lightMap* lm) {
  if (!lm->cache) lm->cache = pixelCache;
  if (!lm->current) lm->current = lm->combined.records;
  lm->dynamicLights.count = lm->staticLights.count = lm->combined.count = 0;
  lm->enabled = 1;
  std::memset(lm->regionMinX, 0, sizeof lm->regionMinX);
  std::memset(lm->regionMaxX, 0, sizeof lm->regionMaxX);
  std::memset(lm->regionLights, 0, sizeof lm->regionLights);
  for (int i = 0; i < lm->currentCount; i++) lm->regionLights[lm->current[i].region & 255]++;
  lm->cacheFills = lm->cacheHits = 0;
  std::memset(lm->cache, 0, sizeof(uint32_t) * LIGHT_CACHE_W * LIGHT_CACHE_H);
}

void updateLights(lightMap* lm) {
  if (!lm->enabled) return;
  int ns = lm->staticLights.count, nd = lm->dynamicLights.count;
  std::memcpy(lm->combined.records, lm->staticLights.records, sizeof(light) * size_t(ns));
  std::memcpy(lm->combined.records + ns, lm->dynamicLights.records, sizeof(light) * size_t(nd));
  lm->combined.count = ns + nd;
  lm->current = lm->staticLights.records;
  lm->currentCount = ns;
  // Any change of a static light, not only of their number, or a terrain whose regions
  // changed under them, makes the static grid stale.
  bool changed = lm->staticStale || ns != lm->snapshot.count;
  for (int i = 0; !changed && i < ns; i++) changed = !sameLight(lm->staticLights.records[i], lm->snapshot.records[i]);
  if (changed) {
    rebuildStaticLight(lm);
    std::memcpy(lm->snapshot.records, lm->staticLights.records, sizeof(light) * size_t(ns));
    lm->snapshot.count = ns;
    lm->staticStale = 0;
  }
  lm->current = lm->combined.records;
  lm->currentCount = lm->combined.count;
  lm->fullBright =
      localReplica && clientEffectActive(localReplica, FX_FULL_BRIGHT) && editModeWorld ? 1 : 0;
}

void buildLightMap(lightMap* lm, const roomTerrain* terrain) { buildGrid(lm, terrain, true); }

void rebuildStaticLight(lightMap* lm) {
  std::memset(lm->staticGrid, 0, sizeof lm->staticGrid);
  // The full-light fill belongs to the frame's target only: baked in here it would outlast it.
  buildGrid(lm, currentTerrain, false);
  for (int c = 0; c < DARKNESS_COLS; c++)
    for (int j = 0; j < LIGHT_GRID_ROWS; j++)
      lm->staticGrid[c * LIGHT_GRID_ROWS + j] = lm->target[c * LIGHT_GRID_ROWS + j];
  lm->staticRebuilds++;
}

void addLightToGrid(lightMap* lm, const light& l, const roomTerrain* terrain) {
  if (!terrain || l.radius < 1) return;
  float r = float(l.radius);
  int c0 = cellFloor((l.x - r) / 16, 0, 64), c1 = cellFloor((l.x + r) / 16, -1, 63);
  int j0 = cellFloor((l.y - r / 2) / 16, 0, 32), j1 = cellFloor((l.y + r / 2) / 16, -1, 31);
  if (c0 >= c1 || j0 >= j1) return;
  uint32_t region = uint32_t(tileTypeAtPixel(*terrain, int(l.x), int(l.y)));
  if (region == 0) return;
  for (int j = j0; j < j1; j++) {
    float k = 1.5f, s = 2.0f;
    if (16.0f * float(j) > l.y && l.radius >= 300) {
      k = 1.0f;
      s = 3.5f;
    }
    for (int c = c0; c < c1; c++) {
      bool inRegion = j > 0 && (uint32_t(terrain->tileType[c * ROOM_TILE_ROWS + j - 1]) == region ||
                                (c > 0 && uint32_t(terrain->tileType[(c - 1) * ROOM_TILE_ROWS + j - 1]) == region));
      if (!inRegion) continue;
      float dx = l.x - 16.0f * float(c), dy = s * l.y - s * 16.0f * float(j);
      float v = (r - std::sqrt(dx * dx + dy * dy)) * k / r;
      lm->target[c * LIGHT_GRID_ROWS + j] += clampF(v, 0, 1);
    }
  }
}

void addLightToGridOccluded(lightMap* lm, const light& l, int stopAtWalls) {
  if (l.radius < 1) return;
  float r = float(l.radius);
  int c0 = cellFloor((l.x - r) / 16, 0, 63), c1 = cellFloor((l.x + r) / 16, -1, 62);
  int j0 = cellFloor(2 * (l.y - r) / 16, 0, 31), j1 = cellFloor(2 * (l.y + r) / 16, -1, 30);
  if (c0 >= c1 || j0 >= j1) return;
  if (stopAtWalls && currentTerrain) {
    int lc = cellFloor(l.x / 16, -1, 64), lr = cellFloor(l.y / 16, -1, 32);
    // Down.
    for (int t = lr + 1; t <= 30; t++) {
      if (!solidAt(lc, t)) continue;
      for (;;) {
        if (!rowHasGap(l, lc, c1, t)) {
          j1 = t + 1;
          break;
        }
        t += 5;
        if (t > 30 || strengthAt(l, 16.0f * float(lc), 32.0f * float(t)) <= 0.2f) break;
      }
      break;
    }
    // Up.
    for (int t = lr - 1; t >= 0; t--) {
      if (!solidAt(lc, t)) continue;
      for (;;) {
        if (!rowHasGap(l, lc, c1, t)) {
          j0 = t + 1;
          break;
        }
        t -= 5;
        if (t < 0 || strengthAt(l, 16.0f * float(lc), 32.0f * float(t)) <= 0.2f) break;
      }
      break;
    }
    auto columnClosed = [&](int col) {
      for (int j = j0; j < j1; j++)
        if (!solidAt(col, j)) return false;
      return true;
    };
    for (int col = lc + 1; col <= 62; col++) {
      if (!solidAt(col, lr)) continue;
      if (columnClosed(col)) c1 = col + 1;
      break;
    }
    for (int col = lc - 1; col >= 1; col--) {
      if (!solidAt(col, lr)) continue;
      if (columnClosed(col)) c0 = col + 1;
      break;
    }
  }
  for (int c = c0; c < c1; c++) {
    for (int j = j0; j < j1; j++) {
      float dx = l.x - 16.0f * float(c), dy = 2 * l.y - 32.0f * float(j);
      float v = (r - std::sqrt(dx * dx + dy * dy)) * 1.5f / r;
      lm->target[c * LIGHT_GRID_ROWS + j] += clampF(v, 0, 1);
    }
  }
}

void fadeLightMap(lightMap* lm) {
  float step = 4 * gameDt;
  for (int c = 0; c < LIGHT_GRID_COLS; c++) {
    for (int j = 0; j < DARKNESS_ROWS; j++) {
      float& s = lm->shown[c * LIGHT_GRID_ROWS + j];
      float t = lm->target[c * LIGHT_GRID_ROWS + j];
      if (s < t) s = s + step > t ? t : s + step;
      else if (s > t) s = s - step < t ? t : s - step;
      if (s < 0) s = 0;
    }
  }
}

void drawStaticAlphaLayer(lightMap* lm) {
  buildDarkness();
  if (!lightingOn || !lm->enabled || shownRoomUnlit() || !darknessBuilt) return;
  auto unlit = [&](int c, int j) { return gridAt(lm->shown, c, j) <= 0; };
  auto solid = [&](int c, int j) { return unlit(c, j) && unlit(c + 1, j) && unlit(c, j + 1) && unlit(c + 1, j + 1); };
  // A solid black cell over pixels nothing was drawn on since the clear would paint black on
  // black: it is left out. Told for every cell before the layer draws any of its own quads.
  static bool overDrawn[DARKNESS_COLS * DARKNESS_ROWS];
  for (int c = 0; c < DARKNESS_COLS; c++)
    for (int j = 0; j < DARKNESS_ROWS; j++) {
      t_sprite& s = darkness.sprites[c * DARKNESS_ROWS + j];
      s.dirtyGeometry = 1;
      overDrawn[c * DARKNESS_ROWS + j] = !solid(c, j) || drawnUnder(s);
    }
  auto overDrawing = [&](int c, int j) { return overDrawn[c * DARKNESS_ROWS + j]; };
  for (int j = 0; j < DARKNESS_ROWS; j++) {
    for (int c = 0; c < DARKNESS_COLS; c++) {
      // A run of cells unlit at every corner is solid black: one quad over the run paints the
      // same pixels as its cells would.
      if (solid(c, j)) {
        int run = 0;
        while (c + run < DARKNESS_COLS && solid(c + run, j) && overDrawing(c + run, j)) run++;
        if (run == 0) continue;
        t_sprite s = darkness.sprites[c * DARKNESS_ROWS + j];
        s.setSize(16.0f * float(run), 16);
        for (float& o : s.opacity) o = 1;
        s.dirtyGeometry = 1;
        putSprite(s);
        c += run - 1;
        continue;
      }
      float a = gridAt(lm->shown, c, j), b = gridAt(lm->shown, c + 1, j);
      float d = gridAt(lm->shown, c + 1, j + 1), e = gridAt(lm->shown, c, j + 1);
      if (a >= 1 && b >= 1 && d >= 1 && e >= 1) continue;
      t_sprite& s = darkness.sprites[c * DARKNESS_ROWS + j];
      s.opacity[0] = 1 - clampF(a, 0, 1);
      s.opacity[1] = 1 - clampF(b, 0, 1);
      s.opacity[2] = 1 - clampF(d, 0, 1);
      s.opacity[3] = 1 - clampF(e, 0, 1);
      // Built once, before any room view was set: placed in the view of this frame.
      s.dirtyGeometry = 1;
      putSprite(s);
    }
  }
}
