// Movement patterns of sprite creatures: one frame of a creature's fixed pattern, then the
// sprite set up for the frame. Decisions that draw random numbers (waking, taking off, new
// directions) are taken only in the world pass; a view pass keeps the values the last record
// brought and never moves the world's generators.
#include "game/creatures/move_patterns.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/random.h"
#include "engine/core/utils.h"
#include "engine/render/sprite.h"
#include "game/creatures/bicho.h"
#include "game/creatures/bicho_types.h"
#include "game/creatures/movement.h"
#include "game/effects/fx_records.h"
#include "game/shell/game.h"
#include "game/shell/game_utils.h"
#include "game/shell/sound.h"
#include "game/world/room_cache.h"
#include "game/world/world_map.h"

// The editor's creature mode (it rebuilds the room's creatures from their placements): the
// editor does not offer it yet.
static int editorCreatureMode() { return 0; }

namespace {

constexpr float PI_F = 3.14159265f;

// Pixel to tile, clamped first so far-away positions stay defined.
int32_t toTile(float px) { return floatToIntClamped(px / 16.0f, -1000, 1000); }

// What a pattern reads but does not change. Steps scaled by t stop while the creature is held;
// those scaled by dt, such as the falls of patterns 9, 14 and 25, go on.
struct patternCtx {
  const bichoType* type;
  const roomTerrain* terrain;
  float t;  // the step: 0 while held
  float dt; // the game delta itself
};

// Without a terrain nothing is solid, and turns come only from the room's bounds.
bool solid(const patternCtx& c, int32_t col, int32_t row) {
  return c.terrain && tileAt(*c.terrain, col, row) != 0;
}
bool solidAt(const patternCtx& c, float x, float y) { return solid(c, toTile(x), toTile(y)); }

bool active(const float* effectTimers, int n) { return effectTimers && effectTimers[n] != 0.0f; }

// An id of 0 or less is dropped here, so callers can pass a type's spawn sound without testing it.
void queueSound(int32_t id, float x, float y, int range) {
  if (curSoundEvents && id > 0)
    queueSoundEvent(curSoundEvents, id, floatToIntClamped(x, -100000, 100000),
                    floatToIntClamped(y, -100000, 100000), range);
}

// The speed follows its direction by 4 x its top speed per second and stays within it; a
// direction of 0 leaves it as it is.
void followDirection(float* v, float direction, float top, float t) {
  // The sign of top is dropped, so only the direction decides the way. With top 100 and t 0.05 the
  // speed changes by at most 20, and a full reversal takes half a second.
  if (direction == 0) return;
  top = std::fabs(top);
  *v = clampF(approachStep(*v, direction * top, 4 * top * t), -top, top);
}

// The horizontal turns of the flyers: at a solid tile beside it or at the room's side bounds.
// Returns true when the direction changed.
bool horizontalTurns(const patternCtx& c, float x, int32_t col, int32_t row, float* dirX) {
  // The second test sees the direction the first may just have set, so a creature with solid tiles
  // on both sides leaves here heading right.
  bool changed = false;
  if (*dirX > 0 && (solid(c, col + 1, row) || x > 992)) {
    *dirX = -1;
    changed = true;
  }
  if (*dirX < 0 && (solid(c, col - 1, row) || x < 16)) {
    *dirX = 1;
    changed = true;
  }
  return changed;
}

// The vertical turns of the free flyers (patterns 6, 21 and 29). Returns true when the
// direction changed.
bool flyerVerticalTurns(const patternCtx& c, float y, int32_t col, int32_t row, float* dirY) {
  // Positive is down. Types with this bit turn up at 400 instead of 464, and from y 60 upward they
  // ignore ceiling tiles, so only the bound at 16 turns them there.
  const bool low = (c.type->typeFlags >> 6) & 1;
  bool changed = false;
  if (*dirY > 0 && (solid(c, col, row + 1) || y > 464 || (low && y > 400))) {
    *dirY = -1;
    changed = true;
  }
  if (*dirY < 0 && !(low && y <= 60) && solid(c, col, row - 1)) {
    *dirY = 1;
    changed = true;
  }
  if (*dirY < 0 && y < 16) {
    *dirY = 1;
    changed = true;
  }
  return changed;
}

// Pattern 8: the path between two piezas' middle tiles is free, goal excluded.
bool piezaPathFree(const patternCtx& c, int32_t nc, int32_t nr, int32_t col, int32_t row) {
  // A pieza is 3 by 5 tiles with its middle at column 1, row 2: pieza (2, 1) gives tile (7, 7).
  int32_t tx = 3 * nc + 1, ty = 5 * nr + 2;
  const int32_t gx = 3 * col + 1, gy = 5 * row + 2;
  // Walks from the neighbour back to the creature's own pieza. Neighbours differ on one axis only,
  // so this tests 3 tiles sideways or 5 tiles up or down.
  while (tx != gx || ty != gy) {
    if (solid(c, tx, ty)) return false;
    tx += tx < gx ? 1 : tx > gx ? -1 : 0;
    ty += ty < gy ? 1 : ty > gy ? -1 : 0;
  }
  return true;
}

// The order is up, down, left, right; both tables must keep it.
constexpr int32_t NEIGHBOUR_DC[4] = {0, 0, -1, 1};
constexpr int32_t NEIGHBOUR_DR[4] = {-1, 1, 0, 0};

bool neighbourReachable(const patternCtx& c, int32_t col, int32_t row, int d) {
  const int32_t nc = col + NEIGHBOUR_DC[d], nr = row + NEIGHBOUR_DR[d];
  if (nc < 0 || nc > 20 || nr < 0 || nr > 5) return false;
  return piezaPathFree(c, nc, nr, col, row);
}

// The room bounds of the falling patterns: out of them the creature is gone.
bool leftRoom(float x, float y) { return x < -20 || x > 1028 || y > 500; }

// Order matters here. The image index starts from the frame cycle, is then replaced for some
// patterns and states, then raised for casting and effect 71, and only the final index is looked
// up in the set. The scales work alike: a later flag replaces the scale set by an earlier one.
void setupSprite(const bichoType* type, int32_t state, float x, float y, float vx, float vy, float stateTimer,
                 t_sprite* s, int32_t phase, const float* effectTimers, int32_t extraImage) {
  const float g = gameTime;
  const float scale = type->scale != 0 ? type->scale : 1.0f;
  const int32_t mt = type->moveType;
  const bool frozen = state == BICHO_FROZEN;
  s->reset();
  s->setScale(scale);
  int32_t image = type->imageIndex;
  if (type->frameCount > 1) {
    // Ten frames a second, shifted by the phase so that creatures of one type do not animate in
    // step. Phase 3 at time 1.25 with 4 frames gives (3 + 12) % 4 = 3. The remainder of a negative
    // sum is negative and is brought back into range.
    const int64_t f = (int64_t(phase) + int64_t(std::trunc(10 * g))) % type->frameCount;
    image += int32_t(f < 0 ? f + type->frameCount : f);
  }
  if (((type->typeFlags >> 4) & 1) && state == BICHO_CASTING) image = type->imageIndex;
  // The faller's falling frames lie after its resting ones; a pulse shows its second image.
  if (mt == 15 && vy > 0) image += type->frameCount;
  image += extraImage;
  float bob = 0;
  // These two patterns do not use the frame cycle: the first image is the resting one, the second
  // is the flying one with a quick bob of 3 pixels.
  if (mt == 6 || mt == 7) {
    if (state == 0) {
      image = type->imageIndex;
    } else if (!frozen) {
      image = type->imageIndex + 1;
      bob = 3 * std::cos(30 * g);
    }
  }
  if ((type->displayFlags >> 10) & 1) bob = 3 * std::cos(3 * g + float(phase));
  if (!frozen) {
    if ((type->displayFlags >> 17) & 1)
      s->setScaleXY((1 + 0.1f * std::cos(10 * g)) * scale, (1 - 0.1f * std::cos(10 * g)) * scale);
    if ((type->displayFlags >> 27) & 1) s->setScale((0.8f + 0.1f * std::cos(10 * g + float(phase))) * scale);
    if ((type->typeFlags >> 29) & 1) s->setScale((1 + 0.05f * std::cos(3 * g + float(phase))) * scale);
  }
  if (mt == 8) {
    image = type->imageIndex;
    s->setColor(uint32_t(type->intParam636));
  }
  // Types with this bit are tinted. The others need an image of their own right after their normal
  // frames: index 40 with 4 frames shows 44.
  if (frozen) {
    if ((type->typeFlags >> 20) & 1)
      s->setColor(0x4444FF);
    else
      image = type->imageIndex + type->frameCount;
  }
  s->setPos(x, y + bob);
  if (state == BICHO_CASTING) {
    if ((type->displayFlags >> 24) & 1) image += 1;
    if ((type->displayFlags >> 26) & 1) image += 2;
  }
  s->setAlign(type->alignX, (mt == 7 && state == 0) ? 1 : type->alignY);
  bool flip = false;
  if (vx < 0 && (mt == 0 || mt == 5 || mt == 6 || mt == 7 || mt == 8 || mt == 21)) flip = true;
  if (vx < 0 && ((type->displayFlags >> 12) & 1)) flip = true;
  if ((type->displayFlags >> 19) & 1) flip = true;
  s->setFlipX(flip ? 1 : 0);
  if (active(effectTimers, 71)) image += 1;
  // A frame the image set lacks leaves the sprite without an image: nothing is drawn and no
  // zone is made from it.
  t_idb* set = type->imageSet >= 0 && type->imageSet < bichoImageSets.count ? &bichoImageSets.sets[type->imageSet]
                                                                             : nullptr;
  if (set && image >= 0 && set->getImage(image))
    s->setImage(set, image);
  else
    s->image = nullptr;
  s->setPixelSnap(frozen ? 1 : 0);
  if (mt == 2) s->setAngle(67.5f * std::cos(2 * stateTimer));
  // The sprite grows in width as it shrinks in height, driven by its position. With speedParam5
  // 0.4 and p 0.3 it is 1.3 wide and 0.9 high, before the type's scale.
  if ((type->displayFlags >> 7) & 1) {
    s->setAlign(2, 1);
    const float w = s->image ? s->width : 0;
    const float p = pingPong(x, w, type->speedParam5, nullptr);
    s->setScaleX((1 + p) * scale);
    if (!((type->displayFlags >> 11) & 1)) s->setScaleY((1 + 0.5f * type->speedParam5 - p) * scale);
  }
  // Comes last because it multiplies whatever scale was chosen above. A timer of 0.25 leaves three
  // quarters of the size.
  if (active(effectTimers, 79)) {
    const float k = 1 - effectTimers[79];
    s->setScaleXY(s->scaleX * k, s->scaleY * k);
  }
}

}  // namespace

// The wall crawler and the hopper: least bodies until they are built; they stand still.
void moveWallCrawler(const bichoType*, int32_t*, float*, float*, float*, float*, float*, float*, float*, float*,
                     const roomTerrain*, t_sprite*, int32_t, float*, int32_t) {}
void moveHopper(const bichoType*, int32_t*, float*, float*, float*, float*, float*, float*, float*, float*,
                const roomTerrain*, t_sprite*, int32_t, float*) {}
void checkBichoContacts(bicho*) {}

// Runs the type's pattern, then sets up the sprite from the moved values. The patterns share the
// same fields but give them different meanings: the anchor is a centre in 1 and 2, a target in 8,
// 16 and 28, and a pair of directions in 6, 7, 21 and 29; vx and vy may be speeds, radii or just a
// facing. Values left by one pattern therefore make no sense to another.
void runMovePattern(const bichoType* type, int32_t* state, float* x, float* y, float* anchorX, float* anchorY,
                    float* vx, float* vy, float* stateTimer, float* patternVars, float rate,
                    const roomTerrain* terrain, t_sprite* sprite, int32_t phase, float* effectTimers,
                    int32_t foeInRegion, int32_t* landed, const roomRecord*) {
  // A sleeping creature keeps the sprite it had, since the set-up at the end is skipped too.
  if (!type || *state == BICHO_ASLEEP) return;
  const int32_t mt = type->moveType;
  if (mt == 11) {
    moveWallCrawler(type, state, x, y, anchorX, anchorY, vx, vy, stateTimer, patternVars, terrain, sprite, phase,
                    effectTimers, foeInRegion);
    return;
  }
  if (mt == 13) {
    moveHopper(type, state, x, y, anchorX, anchorY, vx, vy, stateTimer, patternVars, terrain, sprite, phase,
               effectTimers);
    return;
  }
  const bool world = inWorldPass != 0;
  // Effect 32 does not hold patterns 6 and 7. Pattern 6 answers it by perching at the next ceiling
  // tile and staying there.
  const bool held = active(effectTimers, 40) || active(effectTimers, 44) || active(effectTimers, 68) ||
                    (active(effectTimers, 32) && mt != 6 && mt != 7);
  const patternCtx c{type, terrain, held ? 0.0f : gameDt, gameDt};
  const float t = c.t, dt = c.dt;
  // Under effect 48 the patrols 3, 5 and 10 stop at an obstacle instead of turning.
  const bool noTurn = active(effectTimers, 48);
  float var0 = patternVars ? patternVars[0] : 0;
  float var1 = patternVars ? patternVars[1] : 0;
  int32_t spriteImageAdd = 0;

  // A frozen body leaves its pattern, whatever it is, and only falls.
  if (*state == BICHO_FROZEN) {
    fallWithBounce(type, x, y, vx, vy, terrain, nullptr);
  } else if (mt <= 29) {
    switch (mt) {
      case 0:
        // Pattern 0 stands still; vx is only the side it faces.
        if (*state != 0) break;
        if ((type->displayFlags >> 19) & 1) {
          *vx = -1;
        } else if (type->patternMode == 1) {
          const int32_t col = toTile(*x), row = toTile(*y) - 1;
          // Looks four tiles to either side, one row above its own tile, and faces away from the
          // solid one.
          if (solid(c, col + 4, row)) {
            *vx = -1;
          } else if (solid(c, col - 4, row)) {
            *vx = 1;
          } else {
            if (*vx == 0) {
              *vx = *x < 504 ? 1.0f : -1.0f;
              if (world) *stateTimer = randomUpTo(4);
            }
            *stateTimer -= dt;
            // The timer runs from 0 to -4 between turns. The random start makes the first wait
            // between 4 and 8, so creatures side by side do not turn together.
            if (*stateTimer < -4) {
              *vx = -*vx;
              *stateTimer = 0;
            }
          }
        }
        break;
      case 1:
      case 20: {
        var0 += t;
        // An anchor x of 0 means that the centre has not been taken yet.
        if (*anchorX == 0) {
          *anchorX = *x;
          *anchorY = *y;
        }
        // The anchor's coordinates are added to the angle, so creatures placed apart circle out of
        // step. vx and vy are the radii; pattern 20 multiplies them by the elapsed time and so
        // spirals outwards.
        const float a = var0 * rate + *anchorX + *anchorY;
        const float k = mt == 20 ? var0 : 1.0f;
        *x = *anchorX - std::cos(a) * *vx * k;
        *y = *anchorY - 32 - std::sin(a) * *vy * k;
        break;
      }
      case 2:
        // A zero timer marks the first frame, when the centre is taken. The path then swings 60
        // pixels to either side and stays between 50 and 10 pixels above that centre.
        if (*stateTimer == 0) {
          *anchorX = *x;
          *anchorY = *y;
          if (world && !editorCreatureMode()) *stateTimer = randomUpTo(4);
        }
        *stateTimer += t;
        *x = *anchorX + 60 * std::cos(*stateTimer * rate);
        *y = *anchorY - 50 + std::fabs(40 * std::sin(*stateTimer * rate));
        break;
      case 3: {
        // Each axis is tested by itself at its next position, so a wall turns only vx and a floor
        // only vy. The step is then taken with the turned speeds.
        const float nx = *x + *vx * t, ny = *y + *vy * t;
        bool turn = solidAt(c, nx, *y);
        // Turns only while heading outwards, or a creature already past the bound would turn back
        // and forth on the spot.
        if (type->behaviourFlags & (1u << 9)) {
          if ((nx > 980 && *vx > 0) || (nx < 30 && *vx < 0)) turn = true;
        }
        // Leaves before the vertical test, so the creature stops on both axes.
        if (turn && noTurn) break;
        if (turn) *vx = -*vx;
        if (solidAt(c, *x, ny)) *vy = -*vy;
        *y += *vy * t;
        *x += *vx * t;
        break;
      }
      // These two have no movement of their own; only their sprite is set up.
      case 4:
      case 12:
        break;
      case 5: {
        // The anchor holds the ground line and vy is the height of the hop: 24 lifts the creature
        // by up to 24 pixels.
        if (*stateTimer == 0) *anchorY = *y;
        *y = *anchorY - std::fabs(std::sin(*stateTimer * rate)) * *vy;
        const float nx = *x + *vx * t;
        // Both probes are measured from the ground line, not from y, so a creature at the top of
        // its hop still notices a wall or the end of the floor ahead.
        const bool keep = !solidAt(c, nx, *anchorY - 10) && solidAt(c, nx, *anchorY + 1) && nx >= 0 && nx <= 1000;
        if (!keep) {
          if (!noTurn) *vx = -*vx;
        } else {
          *x += *vx * t;
        }
        *stateTimer += t;
        break;
      }
      case 6: {
        // States 1 to 4 pick the first heading: 1 left and up, 2 right and up, 3 right and down, 4
        // left and down.
        const bool startState = *state >= 1 && *state <= 4;
        // In a view pass a resting creature falls through to the state test below and stays put
        // until a record changes its state.
        if (world && (*state == 0 || startState) && !active(effectTimers, 32)) {
          *stateTimer -= t;
          if (*stateTimer < 0) {
            // With no foe in the region it looks again after 1 to 3 seconds.
            if (*state == 0 && foeInRegion == 0) {
              *stateTimer = 1 + randomUpTo(2);
            } else {
              *stateTimer = float(10 + std::rand() % 10);
              *vy = type->speedParam4;
              *anchorY = 1;
              *vx = type->speedParam3;
              *anchorX = 1;
              if (*state == 1 || *state == 4) {
                *vx = -*vx;
                *anchorX = -*anchorX;
              }
              if (*state == 1 || *state == 2) {
                *vy = -*vy;
                *anchorY = -*anchorY;
              }
              // A zero timer lets a creature from a start state perch at the first fitting
              // ceiling, without a long flight first.
              if (startState) *stateTimer = 0;
              if (*state == 0 && (std::rand() & 1)) {
                *vx = -*vx;
                *anchorX = -*anchorX;
              }
              *state = BICHO_WALKING;
              queueSound(type->spawnSound, *x, *y, 0);
            }
          }
          break;
        }
        if (*state != BICHO_WALKING) break;
        const int32_t col = toTile(*x), row = toTile(*y);
        *stateTimer -= t;
        horizontalTurns(c, *x, col, row, anchorX);
        const bool low = (type->typeFlags >> 6) & 1;
        if (*anchorY > 0 && (solid(c, col, row + 1) || *y > 464 || (low && *y > 400))) *anchorY = -1;
        if (*anchorY < 0 && !(low && *y <= 60) && solid(c, col, row - 1)) {
          bool perch = active(effectTimers, 32);
          // A normal perch needs three solid ceiling tiles side by side. The world pass takes it
          // when the flight timer has run out or no foe is in the region; a view pass goes by the
          // timer alone. Effect 32 accepts a single tile.
          if (!perch && solid(c, col + 1, row - 1) && solid(c, col - 1, row - 1))
            perch = !(*stateTimer >= 0 && (foeInRegion || !world));
          if (perch) {
            *anchorX = *anchorY = 0;
            *state = 0;
            if (world) *stateTimer = 2 + randomUpTo(2);
          } else {
            *anchorY = 1;
          }
        }
        if (*anchorY < 0 && *y < 16) *anchorY = 1;
        followDirection(vy, *anchorY, type->speedParam4, t);
        followDirection(vx, *anchorX, type->speedParam3, t);
        *y += *vy * t;
        *x += *vx * t;
        break;
      }
      case 7: {
        // It rests until its timer has run out and a foe is in the region. Only the world pass
        // counts and wakes it.
        if (*state == 0) {
          if (!world) break;
          *stateTimer -= t;
          if (*stateTimer >= 0) break;
          if (foeInRegion == 0) {
            *stateTimer = 1 + randomUpTo(2);
            break;
          }
          *state = BICHO_WALKING;
          *stateTimer = float(10 + std::rand() % 10);
          *vy = -type->speedParam4;
          *anchorY = -1;
          *vx = type->speedParam3;
          *anchorX = 1;
          if (std::rand() & 1) {
            *vx = -*vx;
            *anchorX = -1;
          }
          *y -= 8;
          recordFxDrops(curRegistro, *x, *y, 8, 0);
          queueSound(type->spawnSound, *x, *y, 0);
          break;
        }
        if (*state != BICHO_WALKING) break;
        const int32_t col = toTile(*x), row = toTile(*y);
        *stateTimer -= t;
        if (*anchorY > 0) {
          int32_t l, tp, r, b;
          bichoTypeHitBox(type, floatToIntClamped(*x, -100000, 100000), floatToIntClamped(*y, -100000, 100000), &l,
                          &tp, &r, &b);
          const int32_t B = b / 16;
          // It settles only where the tile below it and two tiles at the bottom of its hit box are
          // solid, then snaps to the top of that row: a box bottom of 325 is row 20, so y becomes
          // 320.
          if (solid(c, col, row + 1) && solid(c, col, B) && solid(c, col - 1, B)) {
            *anchorX = *anchorY = 0;
            *y = float(16 * B);
            *state = 0;
            if (world) *stateTimer = 2 + randomUpTo(2);
            break;
          }
          if (*y > 480) *anchorY = -1;
        }
        if (*anchorY < 0 && (solid(c, col, row - 1) || *y < 16)) *anchorY = 1;
        horizontalTurns(c, *x, col, row, anchorX);
        followDirection(vy, *anchorY, type->speedParam4, t);
        followDirection(vx, *anchorX, type->speedParam3, t);
        *y += *vy * t;
        *x += *vx * t;
        break;
      }
      case 8: {
        // vy is the rate of approach to the anchor, not a vertical speed. Only the world pass
        // declares the arrival, within one pixel on both axes.
        if (*state == BICHO_WALKING) {
          *x = approachValue(*anchorX, *x, *vy);
          *y = approachValue(*anchorY, *y, *vy);
          *vx = *anchorX < *x ? -1.0f : 1.0f;
          if (world && std::fabs(*x - *anchorX) < 1 && std::fabs(*y - *anchorY) < 1) *state = 0;
          break;
        }
        if (*state != 0) break;
        // A view pass does not choose a target; it goes on walking to the anchor it has.
        if (!world) {
          *state = BICHO_WALKING;
          break;
        }
        // The next pieza is counted from the anchor, not from the body. A pieza is 48 by 80
        // pixels, so anchor (200, 130) lies in column 4, row 1.
        const int32_t col = floatToIntClamped(*anchorX / 48, -1000, 1000);
        const int32_t row = floatToIntClamped(*anchorY / 80, -1000, 1000);
        bool any = false;
        // Must come before the draw below, which would not end if no neighbour could be reached.
        for (int d = 0; d < 4; d++) any = any || neighbourReachable(c, col, row, d);
        if (!any) break;  // walled in: it waits where it is
        int d;
        do {
          d = std::rand() % 4;
        } while (!neighbourReachable(c, col, row, d));
        // The random offsets land 16 to 47 pixels into the pieza across and 40 to 71 down, so the
        // new anchor still divides back to this pieza at the next choice.
        const int32_t nc = col + NEIGHBOUR_DC[d], nr = row + NEIGHBOUR_DR[d];
        *anchorX = float(48 * nc + 32 + (std::rand() % 32 - 16));
        *anchorY = float(80 * nr + 48 + (std::rand() % 32 - 8));
        *state = BICHO_WALKING;
        break;
      }
      case 9: {
        *x += *vx * dt;
        *y += *vy * dt;
        if (leftRoom(*x, *y)) {
          *state = BICHO_GONE;
          break;
        }
        if (solidAt(c, *x, *y)) {
          // A bounce keeps 0.4 of the speed: landing at 200 gives 80, then 32, which is below 50
          // and brings the body to rest.
          if (*vy >= 50) {
            *vy = -0.4f * *vy;
            if (world) {
              queueSound(type->spawnSound, *x, *y, 0);
              if (landed) *landed = 1;
            }
          } else {
            *vy = 0;
          }
          *y = 16.0f * std::floor(*y / 16);
        } else if (*vy < 500) {
          *vy += 1000 * dt;
        }
        // One pixel up, so that a body resting on a tile's top edge tests the row it stands in and
        // not the floor: y 320 gives row 19.
        const int32_t col = toTile(*x), row = toTile(*y - 1);
        if (*vx < 0 && solid(c, col - 1, row)) {
          *vx = -*vx;
          if (world) queueSound(type->spawnSound, *x, *y, 0);
        } else if (*vx > 0 && solid(c, col + 1, row)) {
          *vx = -*vx;
          if (world) queueSound(type->spawnSound, *x, *y, 0);
        }
        if (type->behaviourFlags & (1u << 9)) {
          if ((*vx > 0 && *x > 980) || (*vx < 0 && *x < 30)) *vx = -*vx;
        }
        break;
      }
      case 10: {
        if (*state == BICHO_CASTING) break;
        const int32_t half = type->hitBoxWidth / 2;
        // Probes from the leading edge of the hit box, where pattern 5 uses the centre. With a
        // width of 40 at x 100 heading left, the probe is at 80.
        const float front = *vx < 0 ? *x - float(half) : *x + float(half);
        const bool keep = !solidAt(c, front, *y - 10) && solidAt(c, front, *y + 1) && front >= 0 && front <= 983;
        if (!keep) {
          if (!noTurn) *vx = -*vx;
        } else {
          *x += *vx * t;
        }
        *stateTimer += t;
        break;
      }
      case 14: {
        *x += *vx * dt;
        *y += *vy * dt;
        if (leftRoom(*x, *y)) {
          *state = BICHO_GONE;
          break;
        }
        const int32_t col = toTile(*x), row = toTile(*y);
        // Only a solid tile with a free one above it counts as floor, so a body deep inside solid
        // tiles keeps falling.
        if (solid(c, col, row) && !solid(c, col, row - 1)) {
          // A non-zero intParam196 bounces at whatever speed; other types need more than 400.
          // Leaving at 350 against a gravity of 600, the body rises about 102 pixels.
          if (*vy > 400 || type->intParam196 != 0) {
            *vy = -350;
            if (world) queueSound(type->spawnSound, *x, *y - 30, 500);
          }
        } else if (*vy < 500) {
          *vy += 600 * dt;
        }
        if (type->intParam196 != 0) {
          if (*vx < 0 && solid(c, col - 1, row - 1)) {
            *vx = -*vx;
            if (world) queueSound(type->spawnSound, *x, *y, 300);
          } else if (*vx > 0 && solid(c, col + 1, row - 1)) {
            *vx = -*vx;
            if (world) queueSound(type->spawnSound, *x, *y, 300);
          }
        }
        break;
      }
      case 15:
        // Clearing vy on landing also ends the falling frames, which setupSprite shows while vy is
        // above 0.
        if (solidAt(c, *x, *y)) {
          *y = 16.0f * std::floor(*y / 16);
          *vy = 0;
        } else {
          *x += *vx * t;
          *y += *vy * t;
          *vy = std::min(*vy + 980 * t, 900.0f);
        }
        break;
      // Glides to the anchor with a separate speed for each axis, so the path bends once the
      // shorter way is done. Signs of the speeds do not matter.
      case 16:
        *x = approachStep(*x, *anchorX, std::fabs(*vx) * t);
        *y = approachStep(*y, *anchorY, std::fabs(*vy) * t);
        break;
      case 17:
      case 18:
        if (*state == BICHO_CASTING) break;
        *x = approach(*x, *anchorX, *vy, 0.01f);
        *y = approach(*y, *anchorY, *vy, 0.01f);
        // The position does not use vx; in this mode it only turns the creature towards its
        // target.
        if (type->patternMode == 1) {
          if (*anchorX > *x) *vx = 1;
          if (*anchorX < *x) *vx = -1;
        }
        break;
      case 19: {
        // Lower difficulty slows the countdown: at 0 it runs at half speed, so a cycle of 4
        // seconds takes 8.
        const float k = difficulty <= 0 ? 0.5f : difficulty == 1 ? 0.75f : 1.0f;
        const float before = *stateTimer;
        *stateTimer -= k * t;
        // Compares the timer before and after the step, so the sound comes once a cycle, on the
        // step that passes the mark.
        if (world && before > type->speedParam4 && *stateTimer <= type->speedParam4)
          queueSound(type->spawnSound, *x, *y, 0);
        if (*stateTimer <= 0) *stateTimer = type->runSpeed;
        break;
      }
      case 21: {
        if (*state == 0) {
          if (!world) break;
          *state = BICHO_WALKING;
          *stateTimer = float(10 + std::rand() % 10);
          *vy = -type->speedParam4;
          *anchorY = -1;
          *vx = type->speedParam3;
          *anchorX = 1;
          if (std::rand() & 1) {
            *vx = -*vx;
            *anchorX = -1;
          }
          *y -= 8;
          var0 = 0.5f + randomUpTo(1);
          var1 = 0.5f + randomUpTo(1);
          break;
        }
        if (*state != BICHO_WALKING) break;
        const int32_t col = toTile(*x), row = toTile(*y);
        bool changed = horizontalTurns(c, *x, col, row, anchorX);
        // The call stands before the or: the other way round, a horizontal turn would skip the
        // vertical one.
        changed = flyerVerticalTurns(c, *y, col, row, anchorY) || changed;
        // New factors between 0.5 and 1.5 are drawn at a turn, one for each axis, so the flight
        // does not repeat the same path.
        if (world && changed) {
          var0 = 0.5f + randomUpTo(1);
          var1 = 0.5f + randomUpTo(1);
        }
        followDirection(vy, *anchorY, type->speedParam4 * var1, t);
        followDirection(vx, *anchorX, type->speedParam3 * var0, t);
        *y += *vy * t;
        *x += *vx * t;
        break;
      }
      case 22:
      case 24:
        if (*state != BICHO_WALKING) break;
        // These effects let the speed die away instead of stopping the creature at once. Otherwise
        // runSpeed pulls it towards the anchor without damping, so it overshoots and swings around
        // it; pattern 24 does this only sideways.
        if (active(effectTimers, 32) || active(effectTimers, 44)) {
          *vx = approach(*vx, 0, 10, 0.01f);
          if (mt == 22) *vy = approach(*vy, 0, 10, 0.01f);
        } else {
          *vx += (*x >= *anchorX ? -1.0f : 1.0f) * type->runSpeed * dt;
          if (mt == 22) *vy += (*y >= *anchorY ? -1.0f : 1.0f) * type->runSpeed * dt;
        }
        *vx = clampF(*vx, -std::fabs(type->speedParam3), std::fabs(type->speedParam3));
        *x += *vx * dt;
        if (mt == 22) {
          *vy = clampF(*vy, -std::fabs(type->speedParam4), std::fabs(type->speedParam4));
          *y += *vy * dt;
        }
        break;
      case 23:
        if (*state == 0) {
          *stateTimer += dt;
          // Raised late in the cycle, between 3.5 and 5 seconds; this pattern does not lower it
          // again.
          if (*stateTimer > 3.5f) *anchorX = 1;
          if (*stateTimer > 5) *stateTimer = 0;
        }
        // The fall is 8 pixels a call, not scaled by time. That is half a tile, so it cannot skip
        // over a floor.
        if (solidAt(c, *x, *y))
          *y = 16.0f * std::floor(*y / 16);
        else
          *y += 8;
        break;
      case 25: {
        *y += *vy * dt;
        if (leftRoom(*x, *y)) {
          *state = BICHO_GONE;
          break;
        }
        const int32_t col = toTile(*x), row = toTile(*y);
        if (solid(c, col, row) && !solid(c, col, row - 1)) {
          // It bursts once: the fallen state rests where it sank.
          if (*vy > 400 && *state != BICHO_FALLEN) {
            // A view pass only changes the state. The splashes are given the state from before the
            // landing, so it must be set after them.
            if (world) {
              const float v = 1.0f;
              recordFxSplash(curRegistro, *x - 20, *y - 20, type->intParam632, type->intParam636,
                             type->intParam640, v, *state);
              recordFxSplash(curRegistro, *x + 20, *y - 20, type->intParam632, type->intParam636,
                             type->intParam640, v, *state);
              recordFxSplash(curRegistro, *x - 20, *y + 20, type->intParam632, type->intParam636,
                             type->intParam640, v, *state);
              recordFxSplash(curRegistro, *x + 20, *y + 20, type->intParam632, type->intParam636,
                             type->intParam640, v, *state);
              queueSound(type->spawnSound, *x, *y - 30, 0);
            }
            *state = BICHO_FALLEN;
          }
        } else if (*vy < 500) {
          *vy += 600 * dt;
        }
        break;
      }
      case 26:
        // Alternates between a pause and a pulse, each with a fixed length plus a random part
        // drawn in the world pass. During the pulse vx holds its full length.
        if (*state == 0) {
          *stateTimer -= dt;
          if (*stateTimer < 0) {
            *state = BICHO_WALKING;
            *stateTimer = type->walkSpeed;
            if (world && type->runSpeed != 0) *stateTimer += randomFloat(type->runSpeed);
            *vx = *stateTimer;
          }
        } else if (*state == BICHO_WALKING) {
          // The second image shows only in the middle, more than half a second from both ends: a
          // pulse of 2 seconds shows it for about 1.
          if (*vx - *stateTimer > 0.5f && *stateTimer > 0.5f) spriteImageAdd = 1;
          *stateTimer -= dt;
          if (*stateTimer < 0) {
            *state = 0;
            *stateTimer = type->speedParam3;
            if (world && type->speedParam4 != 0) *stateTimer += randomFloat(type->speedParam4);
          }
        }
        break;
      case 27:
        // vy is a sideways push here, not a vertical speed. Without a push the body slows by 100 a
        // second until it stops.
        if (*vy == 0) {
          *vx = approachStep(*vx, 0, 100 * dt);
        } else {
          *vx = clampF(*vx + *vy * dt, -85, 85);
        }
        *x = clampF(*x + *vx * dt, 80, 785);
        break;
      case 28:
        if (*state != BICHO_WALKING) break;
        if (active(effectTimers, 32) || active(effectTimers, 44)) {
          *vx = approach(*vx, 0, 10, 0.01f);
          *vy = approach(*vy, 0, 10, 0.01f);
        } else {
          float dx = *anchorX - *x, dy = *anchorY - *y;
          // Inside this margin of 2 pixels it stops, so that it does not tremble around its
          // target.
          if (std::fabs(dx) <= 2 && std::fabs(dy) <= 2) {
            *vx = *vy = 0;
          } else {
            normalizeMax(dx, dy);
            *vx = approach(*vx, dx * type->runSpeed, 10, 0.01f);
            *vy = approach(*vy, dy * type->runSpeed, 10, 0.01f);
          }
        }
        *x += *vx * dt;
        *y += *vy * dt;
        break;
      case 29: {
        if (*state == 0) {
          // Two zero directions mean that it has not set off yet. If they are already set, it goes
          // on with them and draws nothing.
          if (*anchorX == 0 && *anchorY == 0) {
            if (!world) break;  // the next record brings the world's directions
            *vx = type->speedParam3;
            *vy = type->speedParam4;
            *anchorX = *anchorY = 1;
            if (rnd(2) != 0) {
              *vx = -*vx;
              *anchorX = -1;
            }
            if (rnd(2) != 0) {
              *vy = -*vy;
              *anchorY = -1;
            }
          }
          *state = BICHO_WALKING;
        }
        if (*state != BICHO_WALKING) break;
        *stateTimer -= dt;
        const int32_t col = toTile(*x), row = toTile(*y - 1);
        horizontalTurns(c, *x, col, row, anchorX);
        flyerVerticalTurns(c, *y, col, row, anchorY);
        followDirection(vy, *anchorY, type->speedParam4, t);
        followDirection(vx, *anchorX, type->speedParam3, t);
        *y += *vy * t;
        *x += *vx * t;
        break;
      }
      default:
        break;
    }
  }
  // Counts the cast down for all patterns that reach this point. It uses t, so the countdown
  // stands still while the creature is held.
  if (*state == BICHO_CASTING) *stateTimer -= t;
  if (patternVars) {
    patternVars[0] = var0;
    patternVars[1] = var1;
  }
  // Without a sprite the creature is moved all the same, and its pattern variables are already
  // stored.
  if (!sprite) return;
  setupSprite(type, *state, *x, *y, *vx, *vy, *stateTimer, sprite, phase, effectTimers, spriteImageAdd);
}
