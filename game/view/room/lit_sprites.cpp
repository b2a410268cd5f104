// Lit sprites: corner colours sampled from the room's lights by lighting mode (cached per pixel
// for the frame), tint and highlight, the room-wide transparency, and the silhouettes of the
// silhouette pass skewed away from the nearest light on each side.
#include "game/view/room/lit_sprites.h"

#include <cmath>

#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/base/game_state.h"
#include "game/view/room/lighting.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/rules/world/world_map.h"

namespace {

// Works out the light colour at up to four points of a sprite and puts the sprite with those
// corner colours, or in the silhouette pass draws black skewed copies of it instead. drawSpriteLit
// picks the pass and the points, lightModel mixes the lights of a point's region, and
// applyLitColours lays the result on the sprite. What passes from one call to the next lives in
// the lightMap: the pixel cache that getLightAt also fills, the last corner colours for
// reuseLight, and the last shadow values, which castSpriteShadows must store before
// drawShadowCopies can repeat them.
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t AMBIENT = 0x000080;
constexpr uint32_t HIGHLIGHT = 0xFFBBBB;
constexpr uint32_t EMBER_COLOUR = 0xF85500;
constexpr int ENTRIES_MAX = 64;

// The range check comes before the map lookup because the coordinates index the room table; a
// display outside the map counts as lit and so gets the ambient colour.
bool shownRoomUnlit() {
  const roomDisplay& d = theRoomDisplay;
  if (!d.valid || d.x < 0 || d.x >= MAP_ROOMS_X || d.y < 0 || d.y >= MAP_ROOMS_Y || d.z < 0 || d.z >= MAP_LEVELS)
    return false;
  return theWorldMap.rooms[roomIndex(d.x, d.y, d.z)].noStaticLight != 0;
}

// A coordinate as whole pixels, bounded first so that a sprite far outside the room cannot
// overflow the conversion.
int wholePixel(float v) {
  // Written as a negated test so that NaN, which fails every comparison, also ends here and never
  // reaches the int conversion.
  if (!(v > -100000.0f)) return -100000;
  if (v > 100000.0f) return 100000;
  return int(v);
}

uint32_t regionAt(int x, int y) {
  // The mask keeps the result within 0..255, so it can index the lightMap's region tables
  // directly; 0 means no region and is also the answer without terrain.
  return currentTerrain ? uint32_t(tileTypeAtPixel(*currentTerrain, x, y)) & 255 : 0;
}

// Scaled size of the sprite's current image (or of its own size without one).
void spriteSize(t_sprite& s, float& w, float& h) {
  s.updateVertices();
  spriteQuadSize(s, w, h);
}

uint32_t channel(uint32_t c, int shift) { return (c >> shift) & 255; }

// The light model at one point; region 0 means none found at the point itself.
uint32_t lightModel(lightMap* lm, int X, int Y, uint32_t region, int kind, int w, uint32_t ambient,
                    uint32_t ambientEntry) {
  uint32_t R = region;
  if (R == 0) {
    // A point on the first or last pixel column of a 48 px tile may lie just inside a wall, so the
    // neighbouring tile is asked: X 96 looks at 48, X 95 looks at 143.
    if (X % 48 == 0) R = regionAt(X - 48, Y);
    else if (X % 48 == 47) R = regionAt(X + 48, Y);
  }
  if (R == 0 || lm->regionLights[R] == 0) return lm->fullBright ? WHITE : ambient;
  int h2 = w / 2;
  float best[3] = {0, 0, 0};
  float largest = 0;
  bool any = false;
  int taken = 0;
  for (int i = 0; i < lm->currentCount && taken < ENTRIES_MAX; i++) {
    const light& L = lm->current[i];
    if (L.region != R) continue;
    double lx = L.x, X0 = X, Yd = Y;
    double ly = std::trunc(double(L.y));
    // Kind 3 lights reach upwards and downwards differently. Below the point the vertical distance
    // counts five times, above it about half: at Y 100 a light at 110 is taken as 150, one at 80
    // as 90.
    if (L.kind == 3) ly = ly > Yd ? 5 * ly - 4 * Yd : ly + std::trunc((Yd - ly) / 2);
    if ((kind == 1 || kind == 3) && lx > X0 + w) continue;
    if ((kind == 2 || kind == 4) && lx < X0 - w) continue;
    double d2 = (X0 - lx) * (X0 - lx) + (Yd - ly) * (Yd - ly);
    double r2 = double(L.radius) * double(L.radius);
    if (!(d2 <= r2)) continue;
    double wl = 1 - d2 / r2;
    // A sprite narrower than 2 px has no ramp: the side light gives it nothing.
    switch (kind) {
      case 1:
        // Kind 1 fades a light out between half the width and the full width to the right. With w
        // 32 a light 24 px right keeps 1 - 8/16 = 0.5 of its weight; kind 2 mirrors this.
        if (lx > X0 + h2) wl *= h2 > 0 ? 1 - (lx - X0 - h2) / h2 : 0;
        break;
      case 2:
        if (lx < X0 - h2) wl *= h2 > 0 ? 1 - (X0 - h2 - lx) / h2 : 0;
        break;
      case 3:
        if (lx > X0) {
          // Kind 3 gives full weight only up to the point itself and falls to nothing at half the
          // width beyond it; kind 4 mirrors this. The inner test also keeps h2 above 0 for the
          // division.
          wl = 0;
          if (lx < X0 + h2) wl = 1 - (lx - X0) / h2;
        }
        break;
      case 4:
        if (lx < X0) {
          wl = 0;
          if (lx > X0 - h2) wl = 1 - (X0 - lx) / h2;
        }
        break;
      default: break;
    }
    if ((L.colour & 0xFFFFFF) == EMBER_COLOUR) {
      // This colour is raised by 1.3 but capped at 0.9: a weight of 0.5 becomes 0.65, while 0.8
      // and even 1 end at 0.9.
      wl *= 1.3;
      if (wl > 0.9) wl = 0.9;
    }
    float f = float(wl);
    for (int k = 0; k < 3; k++) {
      float v = std::trunc(float(channel(L.colour, 16 - 8 * k)) * f);
      // Each channel keeps its strongest light instead of a sum, so overlapping lights do not add
      // up to white.
      if (v > best[k]) best[k] = v;
    }
    if (!any || f > largest) largest = f;
    any = true;
    taken++;
  }
  // Ambient gives way to the strongest light: at a weight of 0.4 it keeps 0.4, so blue 128 adds
  // 51, and from two thirds upwards it contributes nothing.
  float weight = any ? 1 - 1.5f * largest : 1;
  for (int k = 0; k < 3; k++) {
    float v = std::trunc(float(channel(ambientEntry, 16 - 8 * k)) * weight);
    if (v > best[k]) best[k] = v;
  }
  if (lm->fullBright) return WHITE;
  auto byte = [](float v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
  return byte(best[0]) << 16 | byte(best[1]) << 8 | byte(best[2]);
}

void putUnlessMeasured(lightMap* lm, t_sprite& s) {
  if (!lm || !lm->measure) putSprite(s);
}

// Viewport pixels for one logical unit; 1 while either width is not set, so callers can divide by
// it.
float pixelScale() {
  if (renderView.viewWidth <= 0 || renderView.viewportWidth <= 0) return 1;
  return float(renderView.viewportWidth) / renderView.viewWidth;
}

// Moves the x of two vertices by d logical units (0 and 3 the left side, 1 and 2 the right).
void shiftSide(t_sprite& s, bool right, float d) {
  // Device x spans 2 over the view width, so with a width of 1000 a shift of 10 units is 0.02.
  // Both coordinate sets move together to stay in step.
  float dev = renderView.viewWidth > 0 ? d * 2 / renderView.viewWidth : 0;
  int a = right ? 1 : 0, b = right ? 2 : 3;
  s.cornerX[a] += d;
  s.cornerX[b] += d;
  s.devX[a] += dev;
  s.devX[b] += dev;
}

// Takes a transparency and stores opacity, so 0 is solid black. It refreshes the vertices itself,
// which is why callers skew the corners only afterwards.
void blacken(t_sprite& s, float transparency) {
  for (int i = 0; i < 4; i++) {
    s.colorR[i] = s.colorG[i] = s.colorB[i] = 0;
    s.opacity[i] = 1 - clampF(transparency, 0, 1);
  }
  s.dirtyGeometry = 1;
  s.updateVertices();
}

}  // namespace

void setCornerColours(t_sprite& s, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
  const uint32_t c[4] = {c0, c1, c2, c3};
  for (int i = 0; i < 4; i++) {
    s.colorR[i] = float(channel(c[i], 16)) / 255.0f;
    s.colorG[i] = float(channel(c[i], 8)) / 255.0f;
    s.colorB[i] = float(channel(c[i], 0)) / 255.0f;
  }
}

void applyLitColours(t_sprite& s, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
  // Only corner 0 is tested, and it must be opaque as well as white; a white sprite that is partly
  // transparent takes the multiplying path below.
  if (s.colorR[0] == 1 && s.colorG[0] == 1 && s.colorB[0] == 1 && s.opacity[0] == 1) {
    setCornerColours(s, c0, c1, c2, c3);
    return;
  }
  const uint32_t c[4] = {c0, c1, c2, c3};
  auto tint = [](uint32_t lightByte, float own) {
    float v = clampF(float(lightByte) / 255.0f * own, 0, 1);
    // Cut down to whole 255ths: light 129 on an own value of 0.5 gives 64.5 and is stored as
    // 64/255.
    return std::trunc(v * 255.0f) / 255.0f;
  };
  for (int i = 0; i < 4; i++) {
    s.colorR[i] = tint(channel(c[i], 16), s.colorR[i]);
    s.colorG[i] = tint(channel(c[i], 8), s.colorG[i]);
    s.colorB[i] = tint(channel(c[i], 0), s.colorB[i]);
  }
}

uint32_t getLightAt(lightMap* lm, int x, int y, int pointKind) {
  if (lm->fullBright) return WHITE;
  x = clampInt(x, 0, LIGHT_CACHE_W - 1);
  y = y < 0 ? 0 : y >= LIGHT_CACHE_H - 1 ? LIGHT_CACHE_H - 2 : y;
  uint32_t& cached = lm->cache[x * LIGHT_CACHE_H + y];
  if (cached) {
    lm->cacheHits++;
    return cached;
  }
  // No width and no ambient here, so a point out of reach of its region's lights comes back black.
  // The top byte set below keeps that black from reading as not computed, and it stays in the
  // returned value.
  uint32_t c = lightModel(lm, x, y, regionAt(x, y), pointKind, 0, 0, 0);
  cached = c | 0xFF000000u;
  lm->cacheFills++;
  return cached;
}

void drawSpriteLit(lightMap* lm, t_sprite& sprite, int mode) {
  if (roomUpdatePass) return;
  if (!lm) {
    if (!silhouettePass) putSprite(sprite);
    return;
  }
  // Tested before the silhouette pass, so a fully transparent creature loses its shadows along
  // with its body.
  if (lm->creatureTransparency == 1.0f) return;
  if (silhouettePass) {
    if (lm->reuseShadow) drawShadowCopies(lm, sprite);
    else castSpriteShadows(lm, sprite, nullptr);
    return;
  }
  t_sprite saved = sprite;
  t_sprite& s = sprite;
  s.updateVertices();
  if (lm->creatureTint) setCornerColours(s, lm->creatureTint, lm->creatureTint, lm->creatureTint, lm->creatureTint);
  if (highlightPass) {
    for (uint32_t& c : lm->lastColours) c = HIGHLIGHT;
    setCornerColours(s, HIGHLIGHT, HIGHLIGHT, HIGHLIGHT, HIGHLIGHT);
  }
  // A tint or highlight set above still shows on this path, but the room-wide transparency is not
  // applied.
  if (!litSpritesOn || mode == LIT_NONE || !lightingOn) {
    putUnlessMeasured(lm, s);
    return;
  }
  if (lm->reuseLight) applyLitColours(s, lm->lastColours[0], lm->lastColours[1], lm->lastColours[2], lm->lastColours[3]);
  uint32_t ambient = shownRoomUnlit() ? 0 : AMBIENT;
  if (!lm->reuseLight && !lm->creatureTint && !highlightPass && s.curImage && mode != LIT_OWN_COLOURS) {
    float fw, fh;
    spriteSize(s, fw, fh);
    int w = wholePixel(fw), h = wholePixel(fh);
    int ix = wholePixel(s.x), iy = wholePixel(s.y);
    // Brings the position back to the top left corner: alignment 1 means x is the right edge, 2
    // the middle.
    if (s.alignX == 1) ix -= w;
    else if (s.alignX == 2) ix -= w / 2;
    if (s.alignY == 1) iy -= h;
    else if (s.alignY == 2) iy -= h / 2;
    int px[4], py[4], kinds[4] = {0, 0, 0, 0}, n = 0;
    // Maps each sprite corner (top left, top right, bottom right, bottom left) to the sampled
    // point it takes its colour from, so modes with one or two points still fill all four.
    int corner[4] = {0, 1, 2, 3};
    bool cached = true;
    auto pt = [&](int x, int y) {
      px[n] = x;
      py[n] = y;
      n++;
    };
    switch (mode) {
      case LIT_CENTRE:
        pt(ix + w / 2, iy + h / 2);
        corner[0] = corner[1] = corner[2] = corner[3] = 0;
        break;
      case LIT_LEFT: case LIT_RIGHT: case LIT_LEFT_LOW: case LIT_RIGHT_LOW: {
        int x = mode == LIT_LEFT || mode == LIT_LEFT_LOW ? ix : ix + w;
        int top = mode == LIT_LEFT || mode == LIT_RIGHT ? iy : iy + 8;
        pt(x, top);
        pt(x, iy + h);
        corner[0] = corner[1] = 0;
        corner[2] = corner[3] = 1;
        break;
      }
      case LIT_BOTTOM:
        pt(ix, iy + h);
        pt(ix + w, iy + h);
        corner[0] = corner[3] = 0;
        corner[1] = corner[2] = 1;
        break;
      default:
        pt(ix, iy);
        pt(ix + w, iy);
        pt(ix + w, iy + h);
        pt(ix, iy + h);
        if (mode == LIT_ROUND_BACK) {
          kinds[0] = kinds[3] = 1;
          kinds[1] = kinds[2] = 2;
          // The side ramps depend on the point kind and the sprite's width, so the result cannot
          // be shared through a cache keyed by pixel alone.
          cached = false;
        } else if (mode == LIT_ROUND_FRONT) {
          kinds[0] = kinds[3] = 3;
          kinds[1] = kinds[2] = 4;
          cached = false;
        }
        break;
    }
    uint32_t regions[4] = {0, 0, 0, 0}, fallback = 0;
    for (int i = 0; i < n; i++) {
      regions[i] = regionAt(px[i], py[i]);
      // A corner inside a wall has no region; it borrows that of the last point that has one, so
      // regions 0, 5, 5, 0 are all lit as 5.
      if (regions[i]) fallback = regions[i];
    }
    uint32_t colours[4];
    for (int i = 0; i < n; i++) {
      if (!regions[i]) regions[i] = fallback;
      int X = clampInt(px[i], 0, LIGHT_CACHE_W - 1), Y = clampInt(py[i], 0, LIGHT_CACHE_H - 1);
      uint32_t* entry = cached ? &lm->cache[X * LIGHT_CACHE_H + Y] : nullptr;
      if (entry && *entry) {
        colours[i] = *entry;
        lm->cacheHits++;
        continue;
      }
      // Round modes leave ambient out of the mix with lights, which keeps their dark side dark; a
      // region without lights still gets the plain ambient colour.
      uint32_t ambientEntry = mode == LIT_ROUND_BACK || mode == LIT_ROUND_FRONT ? 0 : ambient;
      colours[i] = lightModel(lm, X, Y, regions[i], kinds[i], w, ambient, ambientEntry) | 0xFF000000u;
      if (entry) {
        *entry = colours[i];
        lm->cacheFills++;
      }
    }
    uint32_t c[4];
    for (int k = 0; k < 4; k++) c[k] = colours[corner[k]] & 0xFFFFFF;
    applyLitColours(s, c[0], c[1], c[2], c[3]);
    // Kept without the top byte for the next sprite drawn with reuseLight, which then skips the
    // sampling.
    for (int k = 0; k < 4; k++) lm->lastColours[k] = c[k];
  }
  // The room-wide transparency on top of the sprite's own.
  float keep = 1 - lm->creatureTransparency;
  for (float& o : s.opacity) o *= keep;
  s.dirtyGeometry = s.dirtyImage = s.dirtyScale = 0;
  putUnlessMeasured(lm, s);
  sprite = saved;
}

void drawSpriteShadow(lightMap* lm, t_sprite& sprite) {
  if (roomUpdatePass || silhouettePass) return;
  float t = lm ? lm->creatureTransparency : 0;
  if (t == 1.0f) return;
  // An opaque sprite fades with the room's transparency too: a fading creature's icons and
  // marks would otherwise stay whole over a body that is going.
  if (t == 0 && sprite.opacity[0] == 1) {
    putSprite(sprite);
    return;
  }
  t_sprite s = sprite;
  float o = s.opacity[0];
  // setAlpha is handed a transparency: t 0.25 and opacity 0.8 leave 0.6 visible, so 0.4 is passed.
  // Corner 0 stands for the whole sprite.
  s.setAlpha(1 - (1 - t) * o);
  putSprite(s);
}

void castSpriteShadows(lightMap* lm, t_sprite& sprite, t_sprite* geometry) {
  lm->shadowsDone = 0;
  if (lm->currentCount == 0) return;
  const light* keepList = lm->current;
  int keepCount = lm->currentCount;
  // Shadows look at static and dynamic lights together, whichever list is current; the caller's
  // list is put back at the end.
  lm->current = lm->combined.records;
  lm->currentCount = lm->combined.count;
  t_sprite saved = sprite;
  // With a geometry given, the nearest lights are found from its centre, but the silhouettes drawn
  // are still those of the sprite.
  t_sprite& g = geometry ? *geometry : sprite;
  float w, h;
  spriteSize(g, w, h);
  float x = g.x, y = g.y;
  if (g.alignX == 0) x += w / 2;
  else if (g.alignX == 1) x -= w / 2;
  if (g.alignY == 0) y += h / 2;
  else if (g.alignY == 1) y -= h / 2;
  uint32_t R = regionAt(wholePixel(x), wholePixel(y));
  if (R && lm->regionLights[R] > 0) {
    // 0 marks a region whose light extent is not worked out yet; the first sprite there scans the
    // lights and later ones reuse the result.
    if (lm->regionMinX[R] == 0) {
      int lo = 999, hi = 1;
      for (int i = 0; i < lm->currentCount; i++) {
        const light& L = lm->current[i];
        if (L.region != R || L.noShadow != 0) continue;
        int lx = wholePixel(L.x);
        if (lx < lo) lo = lx;
        if (lx > hi) hi = lx;
      }
      lm->regionMinX[R] = lo;
      lm->regionMaxX[R] = hi;
    }
    const light* side[2] = {nullptr, nullptr};
    float dist[2] = {9999, 9999};
    for (int i = 0; i < lm->currentCount; i++) {
      const light& L = lm->current[i];
      if (L.region != R || L.noShadow != 0 || L.x == x) continue;
      int k = L.x < x ? 0 : 1;
      // Horizontal distance in units of the light's radius, so a large light far off can win over
      // a small one close by.
      float d = std::fabs(x - L.x) / float(L.radius);
      if (d < dist[k]) {
        dist[k] = d;
        side[k] = &L;
      }
    }
    float strength[2];
    for (int k = 0; k < 2; k++) strength[k] = side[k] ? clampF(2 * dist[k], 0, 1) : 1;
    lm->shadowsDone = 1;
    lm->shadowOn[0] = lm->shadowOn[1] = 0;
    for (int k = 0; k < 2; k++) {
      if (!side[k]) continue;
      // The nearer light casts the darker shadow. Distances 0.1 and 0.4 give strengths 0.2 and
      // 0.8, so the near side gets transparency 0.4 and the far side 1.6, cut to 1 and unseen.
      float A = clampF(strength[k] + 1 - strength[1 - k], 0, 1);
      // When all shadow-casting lights of the region lie on one side, their shadow gets a fixed
      // transparency however far away they are.
      if (k == 0 && float(lm->regionMaxX[R]) < x) A = 0.2f;
      if (k == 1 && float(lm->regionMinX[R]) > x) A = 0.2f;
      // The skew is full from a fifth of the radius on and shrinks to nothing as the sprite nears
      // the light.
      float e = std::fmin(5 * dist[k], 1.0f);
      if (side[k]->flag) e *= 1 + std::sin(40 * gameTime) / 10;
      e *= lm->shadowStrength;
      lm->shadowOn[k] = 1;
      lm->shadowTransparency[k] = A;
      t_sprite s = sprite;
      blacken(s, A);
      // At most 40 viewport pixels before the waver and shadowStrength, turned into logical units:
      // at a scale of 2 that is 20.
      float skew = e * 40 / pixelScale();
      // A light on the left pushes the right side further right and one on the right pushes the
      // left side further left, so the shadow stretches away from it.
      shiftSide(s, k == 0, k == 0 ? skew : -skew);
      lm->shadowSkew[k] = skew;
      putSprite(s);
    }
  }
  sprite = saved;
  lm->current = keepList;
  lm->currentCount = keepCount;
}

// Repeats the stored transparency and skew on another sprite without searching the lights again,
// so several parts of one body share the same shadow direction.
void drawShadowCopies(lightMap* lm, t_sprite& sprite) {
  for (int k = 0; k < 2; k++) {
    if (!lm->shadowOn[k]) continue;
    t_sprite s = sprite;
    blacken(s, lm->shadowTransparency[k]);
    shiftSide(s, k == 0, k == 0 ? lm->shadowSkew[0] : -lm->shadowSkew[1]);
    putSprite(s);
  }
}
