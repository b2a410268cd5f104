// Movement patterns of sprite creatures: one frame of a creature's fixed pattern, then the
// sprite set up for the frame. Decisions that draw random numbers (waking, taking off, new
// directions) are taken only in the world pass; a view pass keeps the values the last record
// brought and never moves the world's generators.
#include "game/rules/creatures/move_patterns.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "engine/core/random.h"
#include "engine/core/utils.h"
#include "engine/render/sprite.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/base/editor_state.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"

// The editor's creature mode rebuilds the room's creatures from their placements every frame:
// a figure drawn from a fresh random start each frame would jump about.
static int editorCreatureMode() { return gEditor.running && gEditor.tools.mode == EDITOR_MONSTERS; }

namespace {

constexpr float PI_F = 3.14159265f;

// Pixel to tile, clamped first so far-away positions stay defined.
int32_t toTile(float px) { return floatToIntClamped(px / 16.0f, -1000, 1000); }

// Two steps travel together here: t is patternStep's result and drops to 0 while an effect holds
// the creature, dt runs on regardless. Which of them a pattern multiplies by decides whether those
// effects can stop it.
struct patternCtx {
  const bichoType* type;
  const roomTerrain* terrain;
  float t;  // the step: 0 while held
  float dt; // the game delta itself
};

// Without terrain nothing is solid, so a creature then moves as in an empty room. A tile value
// other than 0 counts as solid.
bool solid(const patternCtx& c, int32_t col, int32_t row) {
  return c.terrain && tileAt(*c.terrain, col, row) != 0;
}
bool solidAt(const patternCtx& c, float x, float y) { return solid(c, toTile(x), toTile(y)); }

// The timer is compared with exactly 0, so a negative one still counts as active; a null array
// means no effects at all.
bool active(const float* effectTimers, int n) { return effectTimers && effectTimers[n] != 0.0f; }

// An id of 0 or less means the type has no such sound. The coordinates are clamped before they
// become integers, since converting a float outside the integer range is undefined.
void queueSound(int32_t id, float x, float y, int range) {
  if (curSoundEvents && id > 0)
    queueSoundEvent(curSoundEvents, id, floatToIntClamped(x, -100000, 100000),
                    floatToIntClamped(y, -100000, 100000), range);
}

// The speed follows its direction by 4 x its top speed per second and stays within it; a
// direction of 0 leaves it as it is.
void followDirection(float* v, float direction, float top, float t) {
  if (direction == 0) return;
  // A type may carry a negative speed; without the absolute value the clamp below would get its
  // bounds the wrong way round. With a top of 60 and a step of 0.05 s the speed changes by at most
  // 12, so a full reversal takes half a second.
  top = std::fabs(top);
  *v = clampF(approachStep(*v, direction * top, 4 * top * t), -top, top);
}

// The horizontal turns of the flyers: at a solid tile beside it or at the room's side bounds.
// Returns true when the direction changed.
bool horizontalTurns(const patternCtx& c, float x, int32_t col, int32_t row, float* dirX) {
  // Only the wanted direction changes here; the speed bends to it later in followDirection, so the
  // creature drifts on a little after a turn.
  bool changed = false;
  if (*dirX > 0 && (solid(c, col + 1, row) || x > 992)) {
    *dirX = -1;
    changed = true;
  }
  // This runs after the first test on purpose of order: between two solid tiles a direction of 1
  // becomes -1 and then 1 again, so a boxed-in flyer ends heading right and still reports a
  // change.
  if (*dirX < 0 && (solid(c, col - 1, row) || x < 16)) {
    *dirX = 1;
    changed = true;
  }
  return changed;
}

// The vertical turns of the free flyers (patterns 6, 21 and 29). Returns true when the
// direction changed.
bool flyerVerticalTurns(const patternCtx& c, float y, int32_t col, int32_t row, float* dirY) {
  // A type with this bit turns back down the room at y 400 instead of 464. Going up, at y 60 or
  // less, it no longer looks at the tile overhead and turns by the y < 16 test alone.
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
  // A pieza is 3 tiles wide and 5 high, so its middle tile is 3 col + 1, 5 row + 2. The walk
  // starts in the neighbour and ends at the creature's own pieza: from column 3 to column 2 it
  // tests tile columns 10, 9 and 8 and stops at 7.
  int32_t tx = 3 * nc + 1, ty = 5 * nr + 2;
  const int32_t gx = 3 * col + 1, gy = 5 * row + 2;
  while (tx != gx || ty != gy) {
    if (solid(c, tx, ty)) return false;
    tx += tx < gx ? 1 : tx > gx ? -1 : 0;
    ty += ty < gy ? 1 : ty > gy ? -1 : 0;
  }
  return true;
}

// The two tables are read with the same index, in the order up, down, left, right. Pattern 8 draws
// that index with a remainder of 4, so their length and that draw must stay in step.
constexpr int32_t NEIGHBOUR_DC[4] = {0, 0, -1, 1};
constexpr int32_t NEIGHBOUR_DR[4] = {-1, 1, 0, 0};

bool neighbourReachable(const patternCtx& c, int32_t col, int32_t row, int d) {
  const int32_t nc = col + NEIGHBOUR_DC[d], nr = row + NEIGHBOUR_DR[d];
  // Piezas outside columns 0 to 20 and rows 0 to 5 are refused before any tile is read; that is 21
  // x 48 = 1008 pixels by 6 x 80 = 480.
  if (nc < 0 || nc > 20 || nr < 0 || nr > 5) return false;
  return piezaPathFree(c, nc, nr, col, row);
}

// The room bounds of the falling patterns: out of them the creature is gone.
bool leftRoom(float x, float y) { return x < -20 || x > 1028 || y > 500; }

// The step of a frame: 0 while status effects hold the creature.
float patternStep(const bichoType* type, const float* effectTimers) {
  // Effect 32 does not hold patterns 6 and 7. Pattern 6 deals with it itself: it flies on until it
  // meets a ceiling and is made to perch there.
  const int32_t mt = type->moveType;
  const bool held = active(effectTimers, 40) || active(effectTimers, 44) || active(effectTimers, 68) ||
                    (active(effectTimers, 32) && mt != 6 && mt != 7);
  return held ? 0.0f : gameDt;
}

// The type's image of that index, or none when its set lacks it.
void setTypeImage(const bichoType* type, t_sprite* s, int32_t image) {
  t_idb* set = type->imageSet >= 0 && type->imageSet < bichoImageSets.count ? &bichoImageSets.sets[type->imageSet]
                                                                             : nullptr;
  // The image is looked up before it is set, and clearing it matters as much as setting it:
  // setupSprite reads s->image afterwards to decide whether there is a width to use.
  if (set && image >= 0 && set->getImage(image))
    s->setImage(set, image);
  else
    s->image = nullptr;
}

// The image number is built up step by step and set late, so the order counts: the animation frame
// first, then the replacements for perching, pattern 8 and freezing, then the additions for
// casting and effect 71. What needs the image's width or the finished scale comes after
// setTypeImage.
void setupSprite(const bichoType* type, int32_t state, float x, float y, float vx, float vy, float stateTimer,
                 t_sprite* s, int32_t phase, const float* effectTimers, int32_t extraImage) {
  const float g = gameTime;
  // A scale of 0 stands for normal size, so a type without one is still drawn.
  const float scale = type->scale != 0 ? type->scale : 1.0f;
  const int32_t mt = type->moveType;
  const bool frozen = state == BICHO_FROZEN;
  s->reset();
  s->setScale(scale);
  int32_t image = type->imageIndex;
  if (type->frameCount > 1) {
    // The animation runs at 10 frames per second, shifted by the creature's phase so that equal
    // creatures need not move in step. With 4 frames, phase 3 and game time 0.75 it shows frame (3
    // + 7) % 4 = 2. A negative phase can give a negative remainder, which the next line lifts back
    // into range.
    const int64_t f = (int64_t(phase) + int64_t(std::trunc(10 * g))) % type->frameCount;
    image += int32_t(f < 0 ? f + type->frameCount : f);
  }
  if (((type->typeFlags >> 4) & 1) && state == BICHO_CASTING) image = type->imageIndex;
  // The faller's falling frames lie after its resting ones; a pulse shows its second image.
  if (mt == 15 && vy > 0) image += type->frameCount;
  image += extraImage;
  float bob = 0;
  // These two patterns do not cycle: at rest they show the base image, in flight the one after it
  // with a quick 3 pixel shake. Both assignments discard what was added to the image above.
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
    // Width and height swing in opposite directions, between 0.9 and 1.1 of the type's scale, so
    // the creature seems to squash and stretch.
    if ((type->displayFlags >> 17) & 1)
      s->setScaleXY((1 + 0.1f * std::cos(10 * g)) * scale, (1 - 0.1f * std::cos(10 * g)) * scale);
    if ((type->displayFlags >> 27) & 1) s->setScale((0.8f + 0.1f * std::cos(10 * g + float(phase))) * scale);
    if ((type->typeFlags >> 29) & 1) s->setScale((1 + 0.05f * std::cos(3 * g + float(phase))) * scale);
  }
  if (mt == 8) {
    image = type->imageIndex;
    s->setColor(uint32_t(type->intParam636));
  }
  // A frozen creature is either tinted, keeping its image, or shown with the image right after its
  // animation frames: with base image 40 and 4 frames that is 44. The sheet must hold that extra
  // image for types without the tint bit.
  if (frozen) {
    if ((type->typeFlags >> 20) & 1)
      s->setColor(0x4444FF);
    else
      image = type->imageIndex + type->frameCount;
  }
  s->setPos(x, y + bob);
  if (state == BICHO_CASTING) {
    // The two casting bits add up, so a type with both shows the third image after the one chosen
    // so far.
    if ((type->displayFlags >> 24) & 1) image += 1;
    if ((type->displayFlags >> 26) & 1) image += 2;
  }
  s->setAlign(type->alignX, (mt == 7 && state == 0) ? 1 : type->alignY);
  bool flip = false;
  if (vx < 0 && (mt == 0 || mt == 5 || mt == 6 || mt == 7 || mt == 8 || mt == 21)) flip = true;
  if (vx < 0 && ((type->displayFlags >> 12) & 1)) flip = true;
  // This bit flips the sprite whatever its speed; pattern 0 uses the same bit to hold vx at -1, so
  // picture and facing agree.
  if ((type->displayFlags >> 19) & 1) flip = true;
  s->setFlipX(flip ? 1 : 0);
  // Added after the frozen and casting choices, so the effect shifts whichever image they picked.
  if (active(effectTimers, 71)) image += 1;
  // A frame the image set lacks leaves the sprite without an image: nothing is drawn and no
  // zone is made from it.
  setTypeImage(type, s, image);
  s->setPixelSnap(frozen ? 1 : 0);
  // The swing is read from the same timer that carries pattern 2 along its path, so the angle
  // stands still whenever the path does.
  if (mt == 2) s->setAngle(67.5f * std::cos(2 * stateTimer));
  // The stretch depends on x and not on time, so it moves only as the creature moves. Unless bit
  // 11 keeps the height, height falls as width grows: with speedParam5 at 0.4, a p of 0.1 gives
  // 1.1 by 1.1 and a p of 0.4 gives 1.4 by 0.8.
  if ((type->displayFlags >> 7) & 1) {
    s->setAlign(2, 1);
    const float w = s->image ? s->width : 0;
    const float p = pingPong(x, w, type->speedParam5, nullptr);
    s->setScaleX((1 + p) * scale);
    if (!((type->displayFlags >> 11) & 1)) s->setScaleY((1 + 0.5f * type->speedParam5 - p) * scale);
  }
  // The creature shrinks by the timer's value, 0.25 leaving three quarters. It multiplies the
  // scale already set, so it has to stay behind every step that sets one.
  if (active(effectTimers, 79)) {
    const float k = 1 - effectTimers[79];
    s->setScaleXY(s->scaleX * k, s->scaleY * k);
  }
}

}  // namespace

namespace {

float signOf(float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; }

// The crawler's rules on its surface after a move, by heading in the order 0, 90, 180, 270; a
// rule that changes the heading lets the new heading's rules run in the same step.
void crawlAlongSurface(const patternCtx& c, float sp, float dx, float dy, float* H, float* A, float* x, float* y,
                       float* vx, float* vy) {
  // dx and dy are the directions before the move and are not refreshed when a rule turns the
  // speed. A turn from floor to wall therefore arrives with dy 0, finds no vertical case and ends
  // there for this step, apart from the x alignment at heading 270.
  const bool right = dx == 1;
  if (*H == 0) {
    // The column is probed half a tile ahead. On a floor y is the top edge of the floor tile, so
    // row is the floor itself and row - 1 the space the creature walks through.
    const int32_t col = toTile(*x + 8 * dx), row = toTile(*y);
    // An inner corner: a tile blocks the way and the crawler starts to climb it. With col 6 and
    // row 10, going right, it is put at x 95, y 159 with the wall on its right. Going left, A is
    // set to 360 so the drawing turns 90 degrees down to 270 instead of 270 degrees up from 0.
    if (solid(c, col, row - 1)) {
      *vx = 0;
      *vy = -sp;
      *y = float(16 * row - 1);
      if (right) {
        *x = float(16 * col - 1);
        *H = 90;
      } else {
        *x = float(16 * col + 15);
        *A = 360;
        *H = 270;
      }
    } else if (!solid(c, col, row)) {
      *vx = 0;
      *vy = sp;
      *y = float(16 * row - 1);
      // An outer corner: the floor ends and the crawler goes down its side. Going right it now has
      // the wall on its left, hence heading 270, again with A at 360 for the short turn.
      if (right) {
        *x = float(16 * col - 1);
        *A = 360;
        *H = 270;
      } else {
        *x = float(16 * col + 15);
        *H = 90;
      }
    }
  }
  // At this heading the wall is the column to the right, col + 1, and the creature's own column is
  // free. The row is probed 8 pixels ahead in the direction of travel.
  if (*H == 90) {
    const int32_t col = toTile(*x), row = toTile(*y + 8 * dy);
    if (dy < 0) {
      // Climbing, it meets a ceiling and goes on along it to the left, or the wall ends and it
      // steps over the top to the right. In that second case row is the first free row, so with
      // row 4 the feet land on y 80, the top of tile row 5.
      if (solid(c, col - 1, row - 1)) {
        *vy = 0;
        *vx = -sp;
        *x = float(16 * col - 1);
        *y = float(16 * row + 8);
        *H = 180;
      } else if (!solid(c, col + 1, row)) {
        *vy = 0;
        *vx = sp;
        *x = float(16 * col + 15);
        *y = float(16 * (row + 1));
        *H = 0;
      }
    } else if (dy > 0) {
      // Going down, a tile to the left at this row is taken as the floor, and it walks off to the
      // left on it.
      if (solid(c, col - 1, row)) {
        *vy = 0;
        *vx = -sp;
        *x = float(16 * col - 1);
        *y = float(16 * row);
        *H = 0;
        // Without this return the test below could find the wall gone in the same step and replace
        // the floor heading with 180.
        return;
      }
      // The wall ends below: the crawler goes round its lower edge and on to the right along the
      // underside.
      if (!solid(c, col + 1, row)) {
        *vy = 0;
        *vx = sp;
        *x = float(16 * (col + 1));
        *y = float(16 * row + 8);
        *H = 180;
      }
    }
  }
  if (*H == 180) {
    // Under a ceiling, row is the free row and row - 1 the ceiling tile. Arriving here from a wall
    // rule in the same step dx is 0, so the creature's own column is probed and the placing for
    // leftward travel applies.
    const int32_t col = toTile(*x + 8 * dx), row = toTile(*y);
    // A wall ahead sends it down, a missing ceiling tile sends it up the side of the block it was
    // hanging from. Both place it alike, but the heading is mirrored, because the surface is ahead
    // in the first case and behind in the second.
    if (solid(c, col, row)) {
      *vx = 0;
      *vy = sp;
      *y = float(16 * row + 8);
      *x = float(right ? 16 * col - 1 : 16 * col + 15);
      *H = right ? 90 : 270;
    } else if (!solid(c, col, row - 1)) {
      *vx = 0;
      *vy = -sp;
      *y = float(16 * row + 8);
      *x = float(right ? 16 * col - 1 : 16 * col + 15);
      *H = right ? 270 : 90;
    }
  }
  if (*H == 270) {
    // The side of a wall on its left is walked at a multiple of 48 (at most 48 one-pixel steps,
    // so a position too large for a pixel step to change ends too).
    for (int i = 0; i < 48 && floatToIntClamped(*x, -1000000, 1000000) % 48 != 0; i++) *x += 1;
    // After the alignment x is the first pixel right of the wall, so the wall is one column to the
    // left. The corner rules place x one pixel short for this: 95 becomes 96, which is tile 6, and
    // the wall is col 5.
    const int32_t col = toTile(*x) - 1, row = toTile(*y + 8 * dy);
    if (dy > 0) {
      // Reaching a floor sets A to -90, the same direction as 270, so that the drawing turns 90
      // degrees up to 0 and not 270 degrees back.
      if (solid(c, col + 1, row)) {
        *vy = 0;
        *vx = sp;
        *x = float(16 * col + 15);
        *y = float(16 * row);
        *H = 0;
        *A = -90;
      } else if (!solid(c, col, row)) {
        *vy = 0;
        *vx = -sp;
        *x = float(16 * col + 15);
        *y = float(16 * row + 8);
        *H = 180;
      }
    } else if (dy < 0) {
      // Going up, a ceiling tile at the right takes it along to the right; if the wall ends
      // instead, it steps over the top to the left.
      if (solid(c, col + 1, row - 1)) {
        *vy = 0;
        *vx = sp;
        *x = float(16 * col + 15);
        *y = float(16 * row + 8);
        *H = 180;
      } else if (!solid(c, col, row)) {
        *vy = 0;
        *vx = -sp;
        *x = float(16 * (col + 1));
        *y = float(16 * (row + 1));
        *H = 0;
        *A = -90;
      }
    }
  }
}

}  // namespace

// The wall crawler: along floors, walls and ceilings of the tile grid. Its heading H is
// anchorX (0 floor, 90 wall on its right, 180 ceiling, 270 wall on its left), its drawn angle A
// anchorY.
void moveWallCrawler(const bichoType* type, int32_t* state, float* x, float* y, float* anchorX, float* anchorY,
                     float* vx, float* vy, float* stateTimer, float*, const roomTerrain* terrain, t_sprite* sprite,
                     int32_t, float* effectTimers, int32_t) {
  // The states are tested one after another, not as alternatives, so a change takes effect at
  // once: a creature in state 0 is placed, set walking and moved along its surface in the same
  // call. Only the last part needs the sprite.
  const float t = patternStep(type, effectTimers);
  const patternCtx c{type, terrain, t, gameDt};
  const float sp = type->speedParam3;
  float* H = anchorX;
  float* A = anchorY;
  if (*state == BICHO_FROZEN) fallWithBounce(type, x, y, vx, vy, terrain, nullptr);
  if (*state == 0) {
    const int32_t col = toTile(*x);
    // The row is clamped into the grid so that the upward search below starts at a real tile row
    // and is sure to end at row 0.
    int32_t row = clampInt(toTile(*y), 0, ROOM_TILE_ROWS - 1);
    // Only a crawler placed in open air, with neither a tile at its feet nor one above, is lifted
    // to the ceiling. One that already touches a tile, or has another heading, starts where it
    // stands.
    if (*H == 0 && !solid(c, col, row) && !solid(c, col, row - 1)) {
      // Up to the ceiling above, or to the top tile row in a column open to the top.
      for (;; row--) {
        *y = float(16 * row + 8);
        if (row == 0 || solid(c, col, row - 1)) break;
      }
      *x = float(16 * col - 1);
      *vy = 0;
      *H = *A = 180;
    }
    *state = BICHO_WALKING;
    *vy = 0;
    // The first direction is the world's choice; the view keeps the one the record brought.
    if (inWorldPass) *vx = (std::rand() & 1) ? sp : -sp;
  }
  // It rises by a fixed 60 pixels per second; vy is set but does not drive this move. Under the
  // first solid tile it hangs itself at heading 180 and walks off to the left.
  if (*state == BICHO_ON_LADDER) {
    *vy = -type->speedParam4;
    *y -= 60 * t;
    const int32_t col = toTile(*x), row = toTile(*y - 8);
    if (solid(c, col, row - 1)) {
      *vy = 0;
      *vx = -sp;
      *y = float(16 * row + 8);
      *x = float(16 * col - 1);
      *H = *A = 180;
      *state = BICHO_WALKING;
    }
  }
  if (*state == BICHO_FALLING_OFF) {
    // A vy of 0 marks the first frame of the fall. One tile downwards takes the creature clear of
    // the ceiling it hung from, and the starting speed of 20 keeps this step from running again.
    if (*vy == 0) {
      *y += 16;
      *vy = 20;
    }
    *vy += 300 * t;
    *y += *vy * t;
    // The fall gains 300 per second, so from 20 it reaches this limit after about 0.73 s.
    if (*vy > 240) *vy = 240;
    const int32_t col = toTile(*x), row = toTile(*y + 8);
    if (solid(c, col, row)) {
      *vy = 0;
      *y = float(16 * row);
      *x = float(16 * col - 1);
      *H = *A = 0;
      *state = BICHO_WALKING;
    }
  }
  if (*state == BICHO_WALKING) {
    // At the room's edges the sign of the speed is set, not reversed. A creature that stays
    // outside for several frames therefore keeps heading inwards instead of flipping each time.
    // The directions for the corner rules are read after this, so they see the corrected speed.
    if (*x <= 0) *vx = std::fabs(*vx);
    if (*x >= 1008) *vx = -std::fabs(*vx);
    if (*y <= 24) *vy = std::fabs(*vy);
    if (*y >= 480) *vy = -std::fabs(*vy);
    const float dx = signOf(*vx), dy = signOf(*vy);
    *x += *vx * t;
    *y += *vy * t;
    crawlAlongSurface(c, sp, dx, dy, H, A, x, y, vx, vy);
  }
  // The cast timer uses the held step, so it stops while an effect holds the creature.
  if (*state == BICHO_CASTING) *stateTimer -= t;
  if (!sprite) return;
  t_sprite* s = sprite;
  s->reset();
  int32_t image = type->imageIndex;
  const bool frozen = *state == BICHO_FROZEN;
  const bool steady = (type->displayFlags >> 11) & 1;
  if (frozen) {
    if ((type->typeFlags >> 20) & 1) {
      s->setColor(0x4444FF);
    } else {
      // The frozen image of this pattern lies at a fixed 2 after the base, not after frameCount as
      // in setupSprite.
      image += 2;
      s->setPixelSnap(1);
    }
  }
  if (*state == BICHO_ON_LADDER) {
    image += 2;
    s->setFlipY(1);
    s->setAngle(steady ? 0 : 10 * std::cos(*y / 5));
  }
  s->setPos(*x, *y);
  s->setAlign(2, 2);
  setTypeImage(type, s, image);
  // The drawn angle follows the heading at 360 degrees per second, so a corner takes a quarter of
  // a second to turn. It advances only when a sprite is passed; the movement itself uses H and
  // never waits for it.
  if (*state == 0 || *state == BICHO_WALKING || *state == BICHO_CASTING) {
    *A = approachStep(*A, *H, 360 * t);
    s->setAngle(steady ? *A : *A + 5 * std::cos(*x / 10));
    // Unflipped, the image goes right on a floor, up at 90, left under a ceiling and down at 270,
    // which is one sense of travel round a surface. The flip marks the other sense.
    const bool flip = (*H == 0 && *vx < 0) || (*H == 90 && *vy > 0) || (*H == 180 && *vx > 0) ||
                      (*H == 270 && *vy < 0);
    s->setFlipX(flip ? 1 : 0);
  }
}

// The hopper: jumps along a floor, or upside down (displayFlags bit 13) along a ceiling.
void moveHopper(const bichoType* type, int32_t* state, float* x, float* y, float*, float*, float* vx, float* vy,
                float* stateTimer, float*, const roomTerrain* terrain, t_sprite* sprite, int32_t,
                float* effectTimers) {
  // The cycle is a first wait in the busy state, a last second in state 0, the leap, and after
  // landing 2 seconds in state 0 before the next leap. Starting the wait, ending it and leaping
  // belong to the world pass; a view pass merely counts the state 0 timer down and moves a hopper
  // already in the air.
  const float t = patternStep(type, effectTimers);
  const patternCtx c{type, terrain, t, gameDt};
  const bool world = inWorldPass != 0;
  const bool upsideDown = (type->displayFlags >> 13) & 1;
  if (*state == BICHO_FROZEN) fallWithBounce(type, x, y, vx, vy, terrain, nullptr);
  // State 0 with a timer of exactly 0 marks a hopper not yet set up. The later entries into state
  // 0 set the timer to 1 or 2, so this is not repeated after each landing.
  if (world && *state == 0 && *stateTimer == 0) {
    if (upsideDown) {
      *y -= 1;
      const int32_t col = toTile(*x);
      // The search goes up from the creature's own row to the nearest solid tile and puts it at
      // that tile's underside: row 3 gives y 64. If no tile is found, it stays where it is.
      for (int32_t row = std::min(toTile(*y), ROOM_TILE_ROWS - 1); row >= 1; row--)
        if (solid(c, col, row)) {
          *y = float(16 * (row + 1));
          break;
        }
    }
    *state = BICHO_BUSY;
    *stateTimer = 1 + randomUpTo(1);
    *vx = *vx < 0 ? -type->speedParam3 : type->speedParam3;
  }
  if (world && *state == BICHO_BUSY) {
    *stateTimer -= t;
    if (*stateTimer <= 0) {
      *state = 0;
      *stateTimer = 1;
    }
  }
  if (*state == 0) {
    *stateTimer -= t;
    // A hopper on a floor has y on the tile's top edge, inside the tile's row. The pixel taken off
    // at the leap lifts it out of that row, as the landing test below runs in the same frame.
    if (*stateTimer <= 0 && world) {
      *state = BICHO_IN_AIR;
      *vy = upsideDown ? type->speedParam4 : -type->speedParam4;
      *y += upsideDown ? 1 : -1;
    }
  }
  if (*state == BICHO_IN_AIR) {
    // Kept for the head bump, which takes back only the vertical move. The speed stays, so the
    // hopper hangs below the tile until gravity has turned it round.
    const float yBefore = *y;
    *x += *vx * t;
    *y += *vy * t;
    *vy += (upsideDown ? -400 : 400) * t;
    const int32_t col = toTile(*x), row = toTile(*y);
    // Landing sets the timer to 2, which both delays the next leap and starts the wobble in the
    // drawing part.
    if (solid(c, col, row)) {
      *y = float(16 * row + (upsideDown ? 16 : 0));
      *state = 0;
      *stateTimer = 2;
      if (world) queueSound(type->spawnSound, *x, *y, 0);
    }
    // The head bump and the body's rows are mirrored for a hopper hanging from a ceiling: its
    // body lies below its place there (else its own ceiling would hold it for ever).
    const float h = float(type->hitBoxHeight);
    if (solid(c, col, upsideDown ? row + 2 : row - 2)) *y = yBefore;
    const float front = *x + (*vx < 0 ? -0.5f : 0.5f) * float(type->hitBoxWidth);
    const int32_t fc = toTile(front);
    // The body's span is one pixel shorter at each end, so the surface it leaves or lands on is
    // not taken for a wall. With y 160 and a height of 24 it covers pixels 137 to 159, tile rows 8
    // and 9, and leaves out the floor in row 10.
    const int32_t top = toTile(upsideDown ? *y + 1 : *y - h + 1), bottom = toTile(upsideDown ? *y + h - 1 : *y - 1);
    // A wall in front takes back this frame's sideways move before the turn, so the hopper does
    // not start its way back from inside the wall.
    if (terrain && firstSolidTileInRange(*terrain, fc, top, fc, bottom)) {
      *x -= *vx * t;
      *vx = -*vx;
    }
  }
  if (!sprite) return;
  t_sprite* s = sprite;
  s->reset();
  int32_t image = type->imageIndex;
  if (*state == BICHO_FROZEN && !((type->typeFlags >> 20) & 1)) {
    image += 2;
    s->setPixelSnap(1);
  }
  if (*state == BICHO_CASTING && ((type->displayFlags >> 26) & 1)) image += 2;
  if (*state == BICHO_IN_AIR) image += 1;
  if (((type->displayFlags >> 12) & 1) && *vx < 0) s->setFlipX(1);
  if (upsideDown) {
    s->setPos(*x, *y + 6);
    s->setAlign(2, 0);
    s->setFlipY(1);
  } else {
    s->setPos(*x, *y);
    s->setAlign(2, 1);
  }
  setTypeImage(type, s, image);
  const float s5 = type->speedParam5;
  // Two wobbles share the timer. After landing it fades out from 2 to 1.5: with speedParam5 at 0.4
  // it begins at 1.2 by 0.8 and ends at normal size. In the last second before a leap another
  // grows, reaching about 1.22 by 0.78. Between 1.5 and 1 the size is normal.
  if (*state == 0 && s5 != 0) {
    if (*stateTimer > 1.5f) {
      const float u = clampF(2 - *stateTimer, 0, 0.5f), w = 0.5f - u;
      s->setScaleXY(1 + s5 * w * std::cos(20 * u), 1 - s5 * w * std::cos(20 * u));
    } else if (*stateTimer < 1) {
      const float v = 1 - clampF(*stateTimer, 0, 1);
      s->setScaleXY(1 + s5 * v * std::cos(v), 1 - s5 * v * std::cos(v));
    }
  }
}

// The crawler against the creatures of its room: it drops from a ceiling onto a foe passing
// below, lunges along a floor at one beside it, and of two crawlers going the same way the one
// earlier in the pool turns back.
void checkBichoContacts(bicho* b) {
  // Works on currentRoomBichos, so that pointer must be on b's own room; without it nothing
  // happens.
  if (!b || !currentRoomBichos) return;
  const bichoType& type = b->typeCopy;
  const roomBichoList* list = currentRoomBichos;
  for (int32_t i = 0; i < list->count && i < ROOM_BICHO_MAX; i++) {
    const bicho* other = list->bichos[i];
    if (!other || other == b) continue;
    // Read again for each neighbour, because an earlier one may just have made b fall off, and a
    // falling crawler must not lunge as well.
    const bool crawling = b->state == 0 || b->state == BICHO_WALKING;
    if (teamsHostile(b->team, other->team)) {
      // The foe must be less than 20 pixels to either side and lower on the screen, that is with
      // the larger y.
      if (b->anchorX == 180 && crawling && std::fabs(other->x - b->x) < 20 && other->y > b->y) {
        b->state = BICHO_FALLING_OFF;
      } else if (b->anchorX == 0 && crawling && std::fabs(other->y - b->y) < 20) {
        const float d = other->x - b->x;
        // The lunge needs a foe 20 to 90 pixels away: one 50 pixels to the left sets vx to
        // -speedParam4. A nearer one changes nothing. The state stays the same while the speed
        // changes, and lastSentState is reset along with it.
        if (d <= -20 && d >= -90) {
          b->vx = -type.speedParam4;
          b->lastSentState = -1;
        } else if (d >= 20 && d <= 90) {
          b->vx = type.speedParam4;
          b->lastSentState = -1;
        }
      }
    } else if (other->typeCopy.moveType == 11 && b->state == BICHO_WALKING && other->state == BICHO_WALKING &&
               other > b && b->vx * other->vx >= 0 && b->vy * other->vy >= 0 &&
               std::fabs(other->x - b->x) < 10 && std::fabs(other->y - b->y) < 10) {
      // Only the creature at the lower address turns, since the test asks for other > b. If both
      // turned they would still be going the same way; once one has turned, the products of their
      // speeds no longer pass the test.
      b->vx = -b->vx;
      b->vy = -b->vy;
      b->lastSentState = -1;
    }
  }
}

// Patterns 11 and 13 move and draw in functions of their own; the others go through the switch and
// then setupSprite. The anchors change meaning with the pattern: a centre for 1, 20 and 2, a goal
// for 8, 16 to 18, 22, 24 and 28, a flight direction for 6, 7, 21 and 29. A sleeping creature
// returns first and its sprite is left untouched.
void runMovePattern(const bichoType* type, int32_t* state, float* x, float* y, float* anchorX, float* anchorY,
                    float* vx, float* vy, float* stateTimer, float* patternVars, float rate,
                    const roomTerrain* terrain, t_sprite* sprite, int32_t phase, float* effectTimers,
                    int32_t foeInRegion, int32_t* landed, const roomRecord*) {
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
  const patternCtx c{type, terrain, patternStep(type, effectTimers), gameDt};
  const float t = c.t, dt = c.dt;
  const bool noTurn = active(effectTimers, 48);
  // The pattern variables are worked on as copies, because the array may be null, and written back
  // after the switch. A case that returned instead of breaking out would lose them and skip the
  // sprite.
  float var0 = patternVars ? patternVars[0] : 0;
  float var1 = patternVars ? patternVars[1] : 0;
  int32_t spriteImageAdd = 0;

  if (*state == BICHO_FROZEN) {
    fallWithBounce(type, x, y, vx, vy, terrain, nullptr);
  } else if (mt <= 29) {
    switch (mt) {
      case 0:
        // This pattern does not move the creature; vx holds only the way it faces.
        if (*state != 0) break;
        if ((type->displayFlags >> 19) & 1) {
          *vx = -1;
        } else if (type->patternMode == 1) {
          const int32_t col = toTile(*x), row = toTile(*y) - 1;
          // It looks away from a wall four tiles to either side. The right side is tested first,
          // so between two walls it faces left.
          if (solid(c, col + 4, row)) {
            *vx = -1;
          } else if (solid(c, col - 4, row)) {
            *vx = 1;
          } else {
            if (*vx == 0) {
              *vx = *x < 504 ? 1.0f : -1.0f;
              // The random start keeps creatures of one room from all turning together. After that
              // it turns each time the timer passes -4, about every 4 seconds, and this goes on
              // while effects hold it.
              if (world) *stateTimer = randomUpTo(4);
            }
            *stateTimer -= dt;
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
        // An anchorX of 0 means the centre has not been taken yet; the creature's first place
        // becomes it.
        if (*anchorX == 0) {
          *anchorX = *x;
          *anchorY = *y;
        }
        // vx and vy are the radii of the circle, not speeds, and its centre lies 32 pixels above
        // the anchor. The anchor is also added to the angle, so creatures in different places are
        // at different points of their circles. For pattern 20 the radii grow with time: a vx of
        // 30 reaches 60 pixels after 2 seconds.
        const float a = var0 * rate + *anchorX + *anchorY;
        const float k = mt == 20 ? var0 : 1.0f;
        *x = *anchorX - std::cos(a) * *vx * k;
        *y = *anchorY - 32 - std::sin(a) * *vy * k;
        break;
      }
      case 2:
        // A timer of 0 marks the first frame, when the place is taken as the anchor. From there
        // the path swings 60 pixels to each side and dips in the middle: at the ends it is 50
        // pixels above the anchor, at the centre 10.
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
        // Each axis is tried alone, x with the old y and y with the old x, so a wall reverses only
        // the speed that ran into it.
        const float nx = *x + *vx * t, ny = *y + *vy * t;
        bool turn = solidAt(c, nx, *y);
        if (type->behaviourFlags & (1u << 9)) {
          // The direction is part of the test, so a creature already past the limit but heading
          // back is not turned again.
          if ((nx > 980 && *vx > 0) || (nx < 30 && *vx < 0)) turn = true;
        }
        // With effect 48 it does not turn but misses the whole move of this frame, vertical part
        // included.
        if (turn && noTurn) break;
        if (turn) *vx = -*vx;
        if (solidAt(c, *x, ny)) *vy = -*vy;
        *y += *vy * t;
        *x += *vx * t;
        break;
      }
      case 4:
      case 12:
        break;
      case 5: {
        // anchorY keeps the floor height taken at the start, and vy is the height of the hop. The
        // probes below use anchorY as well, since y itself is in the air for most of a hop.
        if (*stateTimer == 0) *anchorY = *y;
        *y = *anchorY - std::fabs(std::sin(*stateTimer * rate)) * *vy;
        const float nx = *x + *vx * t;
        // The way ahead is good when the space 10 pixels above the floor is free, the floor goes
        // on and the room does not end. Otherwise it turns, or with effect 48 hops on the spot.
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
        // States 1 to 4 start the flight in a given diagonal: 1 up left, 2 up right, 3 down right,
        // 4 down left. State 0 is the perch, which it leaves downwards with left or right drawn at
        // random.
        const bool startState = *state >= 1 && *state <= 4;
        if (world && (*state == 0 || startState) && !active(effectTimers, 32)) {
          *stateTimer -= t;
          if (*stateTimer < 0) {
            // A perched creature with no foe in its region just waits again; the four start states
            // take off without one.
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
              // A flight from state 0 lasts 10 to 19 seconds, but one from a start state gets 0,
              // so its time is already up and it settles at the first suitable ceiling.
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
          // A perch needs three solid tiles in a row overhead, and flight time used up or, in the
          // world pass, no foe left. The view does not judge by the foe and waits for the timer.
          // Effect 32 skips all this and perches it under a single tile.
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
        if (*state == 0) {
          if (!world) break;
          *stateTimer -= t;
          if (*stateTimer >= 0) break;
          // Without a foe in the region the wait starts again; only the world pass gets this far,
          // since it draws the numbers.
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
          // Coming down, it lands by the bottom of its hit box, not by y: tile row B must be solid
          // in its own column and the one to the left, with a tile right below its own row too. A
          // bottom of 165 gives row 10 and a resting y of 160.
          int32_t l, tp, r, b;
          bichoTypeHitBox(type, floatToIntClamped(*x, -100000, 100000), floatToIntClamped(*y, -100000, 100000), &l,
                          &tp, &r, &b);
          const int32_t B = b / 16;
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
        // The anchor is the goal and vy the rate of approach; vx only tells which way it faces.
        // Arrival, within a pixel on both axes, is declared by the world pass alone.
        if (*state == BICHO_WALKING) {
          *x = approachValue(*anchorX, *x, *vy);
          *y = approachValue(*anchorY, *y, *vy);
          *vx = *anchorX < *x ? -1.0f : 1.0f;
          if (world && std::fabs(*x - *anchorX) < 1 && std::fabs(*y - *anchorY) < 1) *state = 0;
          break;
        }
        if (*state != 0) break;
        // The view does not choose a goal; it goes on towards the anchor it has until a record
        // brings another.
        if (!world) {
          *state = BICHO_WALKING;
          break;
        }
        const int32_t col = floatToIntClamped(*anchorX / 48, -1000, 1000);
        const int32_t row = floatToIntClamped(*anchorY / 80, -1000, 1000);
        bool any = false;
        // Checked before the draw, because the loop below repeats until a reachable neighbour
        // comes up and would never end without one.
        for (int d = 0; d < 4; d++) any = any || neighbourReachable(c, col, row, d);
        if (!any) break;  // walled in: it waits where it is
        int d;
        do {
          d = std::rand() % 4;
        } while (!neighbourReachable(c, col, row, d));
        // The goal is scattered around the pieza's middle but stays inside it: x falls 16 to 47
        // pixels into a width of 48, y 40 to 71 into a height of 80. The next choice depends on
        // this, as it finds the current pieza by dividing the anchor.
        const int32_t nc = col + NEIGHBOUR_DC[d], nr = row + NEIGHBOUR_DR[d];
        *anchorX = float(48 * nc + 32 + (std::rand() % 32 - 16));
        *anchorY = float(80 * nr + 48 + (std::rand() % 32 - 8));
        *state = BICHO_WALKING;
        break;
      }
      // A thrown, bouncing body. It moves with the game delta, so the holding effects do not stop
      // it in the air.
      case 9: {
        *x += *vx * dt;
        *y += *vy * dt;
        if (leftRoom(*x, *y)) {
          *state = BICHO_GONE;
          break;
        }
        if (solidAt(c, *x, *y)) {
          // Each bounce keeps 40 percent of the speed, 300 becoming -120, and below 50 it comes to
          // rest. Either way y is put on the tile's top edge, so the body does not sink in. Each
          // bounce in the world pass is also reported through landed.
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
        // Taken one pixel higher, so that a body resting on a tile's edge tests the row it stands
        // in and not the floor, which would look like a wall.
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
        // The probes start at the front edge of the hit box, so a wide creature turns before its
        // body reaches the wall or hangs over the edge.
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
        // Only the top of a surface counts, a solid tile with a free one above it; deeper inside
        // solid ground it goes on falling.
        if (solid(c, col, row) && !solid(c, col, row - 1)) {
          // A rebound starts at 350 and loses 600 per second, so it rises about 102 pixels.
          // Without intParam196 a landing at 400 or less does not rebound and the speed stays as
          // it is.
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
        // vy goes to 0 on landing, and setupSprite depends on it: it shows the falling frames
        // while vy is above 0. The sideways move also happens only during the fall.
        if (solidAt(c, *x, *y)) {
          *y = 16.0f * std::floor(*y / 16);
          *vy = 0;
        } else {
          *x += *vx * t;
          *y += *vy * t;
          *vy = std::min(*vy + 980 * t, 900.0f);
        }
        break;
      // Each axis goes to the anchor at its own speed, so the path bends when one arrives before
      // the other.
      case 16:
        *x = approachStep(*x, *anchorX, std::fabs(*vx) * t);
        *y = approachStep(*y, *anchorY, std::fabs(*vy) * t);
        break;
      case 17:
      case 18:
        if (*state == BICHO_CASTING) break;
        *x = approach(*x, *anchorX, *vy, 0.01f);
        *y = approach(*y, *anchorY, *vy, 0.01f);
        if (type->patternMode == 1) {
          if (*anchorX > *x) *vx = 1;
          if (*anchorX < *x) *vx = -1;
        }
        break;
      case 19: {
        // The pulse runs slower on the lower difficulties: with a runSpeed of 4 one round takes 8
        // seconds at difficulty 0, about 5.3 at 1 and 4 above that.
        const float k = difficulty <= 0 ? 0.5f : difficulty == 1 ? 0.75f : 1.0f;
        const float before = *stateTimer;
        *stateTimer -= k * t;
        // Comparing the timer before and after the step catches the one frame in which it crosses
        // speedParam4, so the sound comes once a round.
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
          // Separate random factors for the horizontal and vertical top speed give each stretch of
          // the flight its own slope. They are drawn again at each turn and kept in patternVars
          // between frames.
          var0 = 0.5f + randomUpTo(1);
          var1 = 0.5f + randomUpTo(1);
          break;
        }
        if (*state != BICHO_WALKING) break;
        const int32_t col = toTile(*x), row = toTile(*y);
        bool changed = horizontalTurns(c, *x, col, row, anchorX);
        // The call stands before the || so that it is always made; the other way round a
        // horizontal turn would skip the vertical check for this frame.
        changed = flyerVerticalTurns(c, *y, col, row, anchorY) || changed;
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
        // The creature is accelerated towards the anchor rather than sent there, so it overshoots
        // and swings back and forth around it. Pattern 24 does this sideways only. As it moves by
        // the game delta, effects 32 and 44 are handled here, by braking.
        if (*state != BICHO_WALKING) break;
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
          // anchorX is raised as a mark 3.5 seconds into a round of 5; it is not lowered again
          // here.
          if (*stateTimer > 3.5f) *anchorX = 1;
          if (*stateTimer > 5) *stateTimer = 0;
        }
        // It drops 8 pixels per call until it is in a solid tile and then sits on that tile's top
        // edge, where the same test keeps it.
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
            // The splashes get the state from before the burst, because it changes only after
            // them. The view changes the state too but leaves the effects and the sound to the
            // world pass.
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
        // Two phases take turns: state 0 lasts speedParam3, the walking state walkSpeed, each with
        // an optional random addition drawn by the world.
        if (*state == 0) {
          *stateTimer -= dt;
          if (*stateTimer < 0) {
            *state = BICHO_WALKING;
            *stateTimer = type->walkSpeed;
            if (world && type->runSpeed != 0) *stateTimer += randomFloat(type->runSpeed);
            *vx = *stateTimer;
          }
        } else if (*state == BICHO_WALKING) {
          // vx holds the full length of the phase, so vx minus the timer is the time gone by. The
          // second image is shown except in the first and last half second: in a phase of 3
          // seconds while 2.5 down to 0.5 are left.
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
        // vy is the sideways push, not a vertical speed. Without a push the creature slows by 100
        // per second; with one it speeds up to at most 85, and its x stays between 80 and 785.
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
          // Within 2 pixels on both axes it stops dead, which keeps it from trembling around the
          // goal and spares normalising a difference of zero.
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
          // Both directions at 0 mean they were never chosen. Once set they are 1 or -1, so a
          // creature that comes back to state 0 keeps its course.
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
        // The results of the two turn checks are not needed here: unlike pattern 21 there are no
        // speed factors to draw again.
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
  // Shared by the patterns that come through the switch, and counted with the held step, so a cast
  // pauses while an effect holds the creature.
  if (*state == BICHO_CASTING) *stateTimer -= t;
  if (patternVars) {
    patternVars[0] = var0;
    patternVars[1] = var1;
  }
  if (!sprite) return;
  // Called after the move, so the sprite shows this frame's position and state.
  setupSprite(type, *state, *x, *y, *vx, *vy, *stateTimer, sprite, phase, effectTimers, spriteImageAdd);
}
