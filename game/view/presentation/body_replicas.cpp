// Trap, sprite and invisible creature replicas: the class 2, 3 and 4 records; between records
// the update pass moves sprite creatures by their pattern and advances the traps' phases. The
// draw passes compose spikes, springboards and trap machines, and a sprite creature's body with
// its wings, glows, tentacles, tail and the other parts its type's flags name.
#include "game/view/presentation/body_replicas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/move_patterns.h"
#include "game/view/presentation/bicho_client.h"
#include "game/rules/base/editor_state.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/fx_recipe.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/effects/magic_effects.h"
#include "game/view/presentation/bicho_draw.h"
#include "game/view/presentation/bicho_lights.h"
#include "game/view/presentation/bicho_overlays.h"
#include "game/view/presentation/creature_pose.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/shared_images.h"
#include "game/view/base/sound.h"
#include "game/view/room/emitters.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/view/room/lighting.h"
#include "game/view/room/lit_sprites.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/view/room/water.h"
#include "game/rules/world/world_map.h"

// The head every one of these records starts with: id, type, skin, then state and place;
// false after a stream error.
static bool readHead(bichoClient* c) {
  // The reads must keep the order in which the record was written. A bad type or skin returns
  // before state and place are read, so callers have to stop there and take nothing more from the
  // record.
  syncBuffer* b = replicaStream();
  c->id = syncGetInt(b);
  c->type = readReplicaType();
  c->skin = syncGetByte(b);
  if (!c->type || !checkImageSetIndex(c->skin)) return false;
  c->state = syncGetByte(b);
  c->x = syncGetFloat(b);
  c->y = syncGetFloat(b);
  return true;
}

void downloadBodyClass2(bichoClient* c) {
  syncBuffer* b = replicaStream();
  // Clears what an earlier creature left in this slot, so fields the record does not carry start
  // at zero. It must come before inUse is set.
  std::memset(c, 0, sizeof(*c));
  c->inUse = 1;
  if (!readHead(c)) return;
  c->aimKind = syncGetByte(b);
  c->aimTime = syncGetFloat(b);
  // The skin has already passed checkImageSetIndex in readHead, which is why binding comes only
  // after that call succeeded.
  bindReplicaImageSet(c, c->skin);
}

void downloadBodyClass4(bichoClient* c) {
  c->inUse = 1;
  if (!readHead(c)) return;
  bindReplicaImageSet(c, c->skin);
}

void downloadBodyClass3(bichoClient* c) {
  syncBuffer* b = replicaStream();
  std::memset(c, 0, sizeof(*c));
  c->inUse = 1;
  if (!readHead(c)) return;
  c->vx = syncGetFloat(b);
  c->vy = syncGetFloat(b);
  c->stateTimer = syncGetFloat(b);
  // Optional fields depend on values read earlier, the state here and the type's flags below.
  // Without state 112 the target id keeps the 0 from the clearing above.
  if (c->state == 112) c->targetId = syncGetInt(b);
  if (c->type->typeFlags & TYPE_FLAG_SENDS_HP) c->hp = int32_t(syncGetInt(b));
  bindReplicaImageSet(c, c->skin);
  // Each kind carries its own fields, in its own widths. A case that reads too much or too little
  // shifts everything after it: chase, the creature state and the held item.
  switch (c->type->moveType) {
    case 1:
    case 20:
      c->anchorX = syncGetFloat(b);
      c->anchorY = syncGetFloat(b);
      c->motionExtra1 = syncGetFloat(b);
      break;
    case 2:
    case 8:
    case 11:
      c->anchorX = syncGetFloat(b);
      c->anchorY = syncGetFloat(b);
      break;
    case 5: c->anchorY = syncGetFloat(b); break;
    case 6:
    case 7:
    case 29:
      // Small offsets travel as one byte and the cast restores the sign, so 255 becomes -1. The
      // 16-bit casts further down do the same for shorts.
      c->anchorX = int8_t(syncGetByte(b));
      c->anchorY = int8_t(syncGetByte(b));
      break;
    case 16:
    case 17:
    case 18:
      c->anchorX = syncGetFloat(b);
      c->anchorY = syncGetFloat(b);
      c->masterId = syncGetInt(b);
      // Replaces any hp read above for types that send it, this time as a signed 16-bit number.
      c->hp = int16_t(syncGetShort(b));
      c->followValue = syncGetFloat(b);
      break;
    case 21:
      c->anchorX = int8_t(syncGetByte(b));
      c->anchorY = int8_t(syncGetByte(b));
      c->motionExtra1 = syncGetFloat(b);
      c->motionExtra2 = syncGetFloat(b);
      break;
    case 22:
    case 28:
      c->anchorX = int16_t(syncGetShort(b));
      c->anchorY = int16_t(syncGetShort(b));
      break;
    case 24:
      c->anchorX = int16_t(syncGetShort(b));
      // Overwrites the vx that every class 3 record carries, so for this kind the short is the
      // value that counts.
      c->vx = int16_t(syncGetShort(b));
      break;
    default: break;
  }
  c->chase = syncGetByte(b);
  downloadBichoState(c);
  c->heldItemType = readItemTypeIndex();
  // Negative indexes are folded into 0, so later code never sees a negative item type from a
  // record.
  if (c->heldItemType < 0) c->heldItemType = 0;
}

// The trap phase (aimKind: 0 armed, 1 resetting, 2 released) and its timer (aimTime) run on
// between records as they do in the world.
static void advanceTrap(bichoClient* c) {
  // For kinds 21 to 24 a reset counts up to 2 and then arms the trap, while a release counts down
  // to 0 and stays released until a record says otherwise. Kind 25 only counts its reset up to 2
  // and keeps its phase. Other kinds show the timer just as the record gave it.
  const int32_t mt = c->type->moveType;
  if (mt >= 21 && mt <= 24) {
    if (c->aimKind == 1) {
      c->aimTime += gameDt;
      if (c->aimTime >= 2.0f) {
        c->aimKind = 0;
        c->aimTime = 2.0f;
      }
    } else if (c->aimKind == 2) {
      c->aimTime -= gameDt;
      // Written as a negated test so that a timer that is not a number also ends up at 0.
      if (!(c->aimTime > 0)) c->aimTime = 0;
    }
  } else if (mt == 25 && c->aimKind == 1) {
    c->aimTime = std::min(c->aimTime + gameDt, 2.0f);
  }
}


namespace {

// A room pixel as a whole number; a place from another machine's record may lie far outside.
int32_t whole(float v) { return floatToIntClamped(v, -1000000, 1000000); }

constexpr int LIT_MODE = 0;  // the type record has no lighting mode of its own
constexpr int ARMED_MARK = 5;
constexpr int REVEAL_MARK = 67;
constexpr uint32_t SPOT_LAMP = 0xFF8800, SPOT_BOLT_A = 0xFFEB64, SPOT_BOLT_B = 0x716305;
constexpr uint32_t SPOT_WING_BACK = 0xCF2D2D, SPOT_WING_FRONT = 0xE35050, SPOT_TENTACLES = 0x0CFF00;
constexpr int HOT_SPOT_AIM = 6, HOT_SPOT_PART = 10;
// First flag word.
constexpr uint32_t D_EDITOR_ONLY = 1u << 6, D_FACES_PLAYER = 1u << 23, D_AIMS = 1u << 25, D_SLOW_WINGS = 1u << 29;
// Second flag word.
constexpr uint32_t T_TENTACLES = 1u << 0, T_SCROLLING = 1u << 1, T_SPLASHES = 1u << 2, T_WIDE_SPLASHES = 1u << 3,
                   T_AFTER_IMAGE = 1u << 5, T_FAST_WINGS = 1u << 8, T_PULSING_GLOW = 1u << 12, T_ROLLS = 1u << 24,
                   T_GROWS = 1u << 28;
// Third flag word.
constexpr uint32_t B_UNLIT = 1u << 14;
constexpr float FLAP_RANGE = 700;
constexpr float VIOLET_TRAIL_STEP = 0.15f;

bool drawPass() { return !roomUpdatePass; }
// Sounds, spawned effects and timers kept by the drawing code belong under this test. The same
// creature can be drawn again in the silhouette and highlight passes, which would otherwise
// trigger them more than once a frame.
bool mainDrawPass() { return !roomUpdatePass && !silhouettePass && !highlightPass; }

bool imageOf(t_sprite& s, t_idb* db, int index) {
  // On failure the sprite is left as it was, so callers must not draw it. On success it has been
  // reset, and place, alignment and scale are still to be set.
  if (!db || !db->getImage(index)) return false;
  s.init();
  s.setImage(db, index);
  return true;
}

// Drawn unlit: through the creature's transparency, never as a shadow.
void unlit(t_sprite& s) { drawSpriteShadow(roomLight, s); }
// The same for a sprite whose corners differ in transparency: each corner is seen through the
// creature's transparency on its own.
void unlitCorners(t_sprite& s) {
  // putSprite is called directly here, so the pass test and the creature's transparency have to be
  // handled in this function.
  if (roomUpdatePass || silhouettePass) return;
  float t = roomLight ? roomLight->creatureTransparency : 0;
  if (t >= 1.0f) return;
  t_sprite copy = s;
  // Works on a copy so that the caller's sprite keeps its own values. A corner of opacity 0.8
  // under a creature transparency of 0.5 is drawn at 0.4.
  for (float& o : copy.opacity) o *= 1 - t;
  putSprite(copy);
}
void lit(t_sprite& s, int mode = LIT_MODE) { drawSpriteLit(roomLight, s, mode); }

// A scale of 0 in the type record means none was set and counts as 1.
float typeScale(const bichoType* t) { return t->scale != 0 ? t->scale : 1.0f; }

// ---- class 2

bool isSpike(int32_t mt) { return mt >= 21 && mt <= 24; }

// The spikes' base offset: a y for kinds 21 and 22, an x for 23 and 24.
float spikeBase(const bichoClient* c, int32_t mt) {
  // While resetting, the spikes draw back 20 pixels per unit of the timer, 40 in all: kind 21 goes
  // from y + 4 to y + 44, kind 23 from x - 18 to x + 22. At timer 0 each formula equals the
  // released position in the second switch, so the change from released to resetting shows no
  // jump. Change the offsets in both places together.
  const float p = c->aimTime;
  if (c->aimKind == 1) {
    switch (mt) {
      case 21: return c->y + 20 * p + 4;
      case 22: return c->y - 26 - 20 * p + 10;
      case 23: return c->x + 18 - 40 + 20 * p + 4;
      default: return c->x - 22 - 20 * p - 4;
    }
  }
  switch (mt) {
    case 21: return c->y + 4;
    case 22: return c->y - 16;
    case 23: return c->x - 18;
    default: return c->x - 26;
  }
}

void drawSpikes(bichoClient* c, int32_t mt) {
  // An armed trap keeps its spikes hidden, so spikeBase only has to deal with the other two
  // phases.
  if (c->aimKind == 0) return;
  const float base = spikeBase(c, mt);
  const bool upright = mt == 21 || mt == 22;
  for (int i = 0; i < 3; i++) {
    t_sprite s;
    if (!imageOf(s, c->imageSet, c->type->imageIndex)) return;
    s.setBlend(1);
    if (upright) {
      s.setAlign(2, 1);
      s.setPos(c->x - 10 + 10 * float(i), base);
      s.setFlipY(mt == 22);
    } else {
      s.setAlign(0, 2);
      // Sideways spikes are centred 20 pixels above the trap's y, which puts the three at y - 30,
      // y - 20 and y - 10.
      s.setPos(base, c->y - 10 + 10 * float(i) - 20);
      s.setFlipX(mt == 24);
    }
    lit(s);
    if (c->aimKind != 2) continue;
    // The flash line fades out along its length within a quarter second of the release.
    t_sprite line;
    line.init();
    line.setPixelSnap(1);
    // The timer counts down after a release. At 1 v is 0, so that end of the line is solid; at
    // 0.75 v is 1, as transparent as the other end. Each kind gives v to a different pair of
    // corners, since the spikes point in different directions.
    const float v = (1 - c->aimTime) * 4;
    switch (mt) {
      case 21:
        line.setSize(3, 40);
        line.setAlign(2, 0);
        line.setPos(s.x, base - 36);
        line.setAlpha(v, v, 1, 1);
        break;
      case 22:
        line.setSize(3, 40);
        line.setAlign(2, 0);
        line.setPos(s.x, base - 44);
        line.setAlpha(1, 1, v, v);
        break;
      case 23:
        line.setSize(40, 3);
        line.setAlign(0, 2);
        line.setPos(base + 4, s.y);
        line.setAlpha(v, 1, 1, v);
        break;
      default:
        line.setSize(40, 3);
        line.setAlign(0, 2);
        line.setPos(base - 4, s.y);
        line.setAlpha(1, v, v, 1);
        break;
    }
    unlitCorners(line);
  }
}

void drawSpringboard(bichoClient* c) {
  const int32_t base = c->type->imageIndex;
  t_sprite s;
  if (imageOf(s, c->imageSet, base + 1)) {
    s.setAlign(2, 1);
    s.setPos(c->x, c->y);
    unlit(s);
  }
  // Armed jaws lie flat, and released ones stand at 90 degrees, stretched to 1.2. A reset leads
  // from one to the other: timer 0 gives 90 and 1.2, timer 1 gives 45 and 1.1, timer 2 gives 0 and
  // 1.0. The ends match the neighbouring phases, so the jaws never jump.
  float a = 0, hs = 1;
  if (c->aimKind == 2) {
    a = 90;
    hs = 1.2f;
  } else if (c->aimKind == 1) {
    a = 90 - 45 * c->aimTime;
    hs = (2 - c->aimTime) * 0.1f + 1;
  }
  // Draws the left jaw and then the right, 4 pixels to either side, the right one being the mirror
  // image with the opposite angle.
  for (int side = -1; side <= 1; side += 2) {
    t_sprite jaw;
    if (!imageOf(jaw, c->imageSet, base)) return;
    jaw.setAlign(2, 2);
    jaw.setScaleXY(hs, 1);
    jaw.setPos(c->x + 4 * float(side), c->y);
    jaw.setFlipX(side > 0);
    jaw.setAngle(side < 0 ? -a : a);
    unlit(jaw);
  }
}

void drawTrapMachine(bichoClient* c) {
  // The picture shows only while the timer is exactly 0. advanceTrap leaves kinds 26 and 27 alone,
  // so that value comes straight from the record.
  if (c->aimTime == 0) {
    t_sprite s;
    if (imageOf(s, c->imageSet, c->type->imageIndex)) {
      s.setAlign(2, 1);
      s.setPos(c->x, c->y);
      lit(s, 1);
    }
  }
  // The editor's outline does not depend on the timer, so the trap can still be found while its
  // picture is absent.
  if (gEditor.running && mainDrawPass())
    drawRectOutline(nullptr, c->x - 10, c->y - 5, c->x + 10, c->y, 0xFFFFFF, 0xFFFFFF, 0, 0);
}

}  // namespace

void drawBodyClass2(bichoClient* c) {
  if (!c->type) return;
  // The phase advances once, in the update pass; the draw passes then all see the same timer.
  if (roomUpdatePass) {
    advanceTrap(c);
    return;
  }
  const int32_t mt = c->type->moveType;
  if (isSpike(mt)) {
    drawSpikes(c, mt);
    t_sprite mark;
    if (c->aimTime == 0 && imageOf(mark, c->imageSet, ARMED_MARK)) {
      mark.setAlign(2, 1);
      mark.setPos(c->x, c->y);
      lit(mark, 1);
    }
  } else if (mt == 25) {
    drawSpringboard(c);
  } else if (mt == 26 || mt == 27) {
    drawTrapMachine(c);
  }
  t_sprite reveal;
  // The mark bobs between 9 and 3 pixels above the trap's y. It goes to putSprite without the
  // creature's transparency being worked in.
  if (theRoomDisplay.trapReveal && !silhouettePass && imageOf(reveal, miscImages, REVEAL_MARK)) {
    reveal.setAlign(2, 1);
    reveal.setPos(c->x, c->y - 6 + 3 * std::cos(10 * engineClock.total));
    putSprite(reveal);
  }
}

// ---- class 3

namespace {

void updateSpriteCreature(bichoClient* c) {
  const bichoType* type = c->type;
  bichoClientList* list = &theRoomDisplay.bichos;
  // The replica's position in the room's list, or 0 when the pointer does not lie inside that
  // array.
  const int32_t index =
      list->records && c >= list->records && c < list->records + list->count ? int32_t(c - list->records) : 0;
  // The pattern gets the addresses of state, place, anchor, speed and timers and works on the
  // replica itself. It has to run first, because the lights and bolts below look for their spots
  // on the sprite afterwards.
  runMovePattern(type, &c->state, &c->x, &c->y, &c->anchorX, &c->anchorY, &c->vx, &c->vy, &c->stateTimer,
                 &c->motionExtra1, float(type->patternRate), &theRoomDisplay.terrain, &c->sprite, index,
                 c->effectTimer, 0, nullptr, nullptr);
  float sx, sy;
  if (c->sprite.image && spriteColorSpot(c->sprite, SPOT_LAMP, &sx, &sy, 0))
    addLight(roomLight, sx, sy, 2, 150, 0, SPOT_LAMP, 0, 1);
  // The bolt runs while stateTimer is below the type's speedParam4 and only when both end spots
  // are found on the sprite. The bolt is spawned anew on each 50 ms pulse, but its light, halfway
  // between the spots, is added in every update pass so that it does not flicker.
  if (type->moveType == 19 && type->speedParam4 > c->stateTimer && c->sprite.image) {
    float ax, ay, bx, by;
    if (spriteColorSpot(c->sprite, SPOT_BOLT_A, &ax, &ay, 0) && spriteColorSpot(c->sprite, SPOT_BOLT_B, &bx, &by, 0)) {
      if (cycle50ms == 0)
        spawnFxLightningBolt(curEffectManager, whole(ax), whole(ay), whole(bx), whole(by), 0xFFFFFF);
      addLight(roomLight, (ax + bx) / 2, (ay + by) / 2, 2, 150, 0, 0xFFFFFF, 0, 1);
    }
  }
  // The caps match the divisors in machine, 10 for state 10 and 5 for state 22, which keeps the
  // part's height between 0 and 1. Change them together.
  if (type->moveType == 27) {
    if (c->state == 10) c->stateTimer = std::min(c->stateTimer + gameDt, 10.0f);
    if (c->state == 22) c->stateTimer = std::min(c->stateTimer + gameDt, 5.0f);
  }
}

// A wing at a colour spot: w is its vertical scale's wave.
void wing(const bichoClient* c, const t_sprite& body, float px, float py, float w, bool front) {
  const bichoType* t = c->type;
  t_sprite s;
  if (!imageOf(s, c->imageSet, t->imageIndex + 2)) return;
  const float ts = typeScale(t);
  const bool mirrored = body.flipX != 0;
  s.setPos(px, py);
  // The front and back wing are mirrored the opposite way and hang from opposite edges, so they
  // spread to different sides of the body. The back one is drawn at 0.4 of the width to look
  // further away.
  if (front) {
    s.setScaleXY(ts, w * ts);
    s.setFlipX(!mirrored);
    s.setAlign(mirrored ? 0 : 1, 0);
  } else {
    s.setScaleXY(0.4f * ts, w * ts);
    s.setFlipX(mirrored);
    s.setAlign(mirrored ? 1 : 0, 0);
  }
  lit(s);
}

void wingsBehind(bichoClient* c, const t_sprite& body) {
  const bichoType* t = c->type;
  // The spot search takes a sprite it may change, and body is const here, so it gets a copy.
  t_sprite probe = body;
  float px, py;
  if (!spriteColorSpot(probe, SPOT_WING_BACK, &px, &py, 0)) return;
  const float T = engineClock.total;
  if (t->displayFlags & D_SLOW_WINGS) {
    float w = -std::cos(6 * T);
    // Works out last frame's wave from the clock step, so no earlier value has to be stored in the
    // replica. A step from -0.4 to -0.2 crosses the mark and plays the sound; the way down does
    // not.
    float before = -std::cos(6 * (T - engineClock.dt));
    // One beat, one flap: the frame on which the wave rises through -0.3, in the pass that
    // draws the body (the shadow and sense passes draw it again).
    if (t->spawnSound != 0 && mainDrawPass() && w > -0.3f && before <= -0.3f)
      playSoundAt(t->spawnSound, whole(c->x), whole(c->y), int(FLAP_RANGE), 0);
    wing(c, body, px, py, w, false);
  }
  // Separate from the slow wings, so a type with both flags gets two pairs at once.
  if (t->typeFlags & T_FAST_WINGS) wing(c, body, px, py, -std::cos(15 * T), false);
}

void wingsInFront(bichoClient* c, const t_sprite& body) {
  const bichoType* t = c->type;
  t_sprite probe = body;
  float px, py;
  if (!spriteColorSpot(probe, SPOT_WING_FRONT, &px, &py, 0)) return;
  const float T = engineClock.total;
  // Uses the same wave as wingsBehind, so both wings of a pair beat together. The sound is left to
  // that function and is not repeated here.
  if (t->displayFlags & D_SLOW_WINGS) wing(c, body, px, py, -std::cos(6 * T), true);
  if (t->typeFlags & T_FAST_WINGS) wing(c, body, px, py, -std::cos(15 * T), true);
}

void fadeInAndOut(bichoClient* c, t_sprite& body) {
  const float ts = typeScale(c->type), timer = c->stateTimer;
  // For this kind vx holds the length of the walking period, not a speed. The first and last unit
  // of it are the fades: with vx 5, timer 4.5 gives a transparency of 0.25 and a scale of 0.8. In
  // state 0 the body stays half transparent at 0.6 size. Alpha left at -1 means no fade, and the
  // body is not touched.
  float alpha = -1, scale = 0;
  if (c->state == BICHO_WALKING && timer < 1) {
    alpha = (1 - timer) * 0.5f;
    scale = (timer * 0.4f + 0.6f) * ts;
  } else if (c->state == BICHO_WALKING && timer > c->vx - 1) {
    alpha = (1 - (c->vx - timer)) * 0.5f;
    scale = ((c->vx - timer) * 0.4f + 0.6f) * ts;
  } else if (c->state == 0) {
    alpha = 0.5f;
    scale = 0.6f * ts;
  }
  if (alpha < 0) return;
  body.setAlpha(alpha);
  body.setScale(scale);
  // Makes everything drawn afterwards, such as icons and front wings, fade with the body.
  // drawBodyClass3 puts the earlier value back at its end.
  if (roomLight) roomLight->creatureTransparency = alpha;
}

void machineLid(bichoClient* c) {
  if (c->state != 22) return;
  for (float dx : {22.0f, 43.0f}) {
    t_sprite s;
    if (!imageOf(s, c->imageSet, c->type->imageIndex + 1)) return;
    s.setAlign(2, 0);
    s.setScaleXY(0.6f + 0.1f * std::cos(10 * engineClock.total), 0.2f);
    // Snaps to the left edge of the 48-pixel column the machine stands in: x 100 gives 96, so the
    // two pieces are at 118 and 139 wherever in the column it is.
    s.setPos(48 * std::floor(c->x / 48) + dx, c->y - 27);
    unlit(s);
  }
}

void machine(bichoClient* c) {
  const int32_t base = c->type->imageIndex;
  t_sprite s;
  if (imageOf(s, c->imageSet, base + 1)) {
    s.setAlign(2, 1);
    s.setPos(c->x, c->y + 18);
    // States 0 and 10 shrink the part as the timer nears 10, and states 20 and 22 grow it as the
    // timer nears 5: state 10 at 4 gives 0.6, state 22 at 2 gives 0.4. Any other state shows it at
    // full height.
    if (c->state == 0 || c->state == 10) s.setScaleXY(1, 1 - c->stateTimer / 10);
    else if (c->state == 20 || c->state == 22) s.setScaleXY(1, c->stateTimer / 5);
    unlit(s);
  }
  // Looks up the two map pieces that belong to the machine by their codes; one that is not in the
  // room is passed over without affecting the other.
  for (int code : {177, 178}) {
    int col = 0, row = 0;
    if (!findPiezaWithCode(theRoomDisplay.terrain.piezas, code, &col, &row)) continue;
    // Middle of the cell's bottom edge, with cells 48 wide and 80 high: column 2, row 1 gives 120,
    // 160.
    float px = float(48 * col + 24), py = float(80 * row + 80);
    t_sprite a, b;
    if (!imageOf(a, c->imageSet, base + 2)) return;
    a.setAlign(2, 1);
    a.setPos(px, py);
    // Only the sign of vy is read: negative presses the piece with code 177, positive the one with
    // 178, and zero neither. A pressed piece is squashed to a quarter of its height and its second
    // part changes from image 3 to image 4.
    bool pressed = code == 177 ? c->vy < 0 : c->vy > 0;
    if (pressed) a.setScaleXY(1, 0.25f);
    if (!imageOf(b, c->imageSet, base + (pressed ? 4 : 3))) return;
    b.setAlign(2, 1);
    b.setPos(px, py);
    b.setFlipX(code == 177);
    unlit(a);
    unlit(b);
  }
}

void scrollingCopy(const t_sprite& body) {
  t_sprite s = body;
  // The texture edges and corner positions changed below are derived values, so they must be
  // brought up to date before the shifts are added.
  s.updateVertices();
  // Hundredths of the current second, 0 to 99: a clock of 2.37 gives 37, which moves the texture
  // window by 37 percent of its width. It starts over every second.
  const float f = float(int64_t(std::trunc(100 * double(engineClock.total))) % 100);
  const float du = (s.uRight - s.uLeft) * f / 100;
  s.uLeft += du;
  s.uRight += du;
  s.devX[1] += f / 2000;
  s.devX[2] += f / 2000;
  unlit(s);
}

void splashes(bichoClient* c) {
  const bichoType* t = c->type;
  if (!(t->typeFlags & (T_SPLASHES | T_WIDE_SPLASHES))) return;
  int32_t n = waterAtPixel(&theRoomDisplay, whole(c->x), whole(c->y));
  // Surfaces are numbered from 1, with 0 or less for no water, hence n - 1 below. The upper bound
  // keeps a number beyond the list from indexing past it.
  if (n <= 0 || n > theRoomDisplay.water.count) return;
  waterSurface* w = &theRoomDisplay.water.surfaces[n - 1];
  addWaterSplash(w, c->x + 16, -1, 1, 4);
  addWaterSplash(w, c->x - 16, 1, 1, 4);
  // The drops are spawned effects, so they are held to the 100 ms pulse and to a single pass.
  if (cycle100ms != 0 || !mainDrawPass()) return;
  // One pixel is taken off y so that feet exactly on a cell's bottom edge belong to the cell
  // above: y 160 gives row 1, not 2.
  int32_t kind = piezaWater(theRoomDisplay.terrain.piezas, whole(c->x) / 48, (whole(c->y) - 1) / 80);
  if (t->typeFlags & T_SPLASHES) spawnFxLiquidDrops(curEffectManager, c->x, c->y - 8, kind, c->facing);
  if (t->typeFlags & T_WIDE_SPLASHES) {
    int32_t l, top, r, b;
    bichoTypeHitBox(t, whole(c->x), whole(c->y), &l, &top, &r, &b);
    // One drop effect every 32 pixels across the hit box, each moved by a small random amount; a
    // box 96 wide gets four. The 4096 limit bounds the loop when a box is very wide.
    for (int32_t x = l; x <= r && x - l < 4096; x += 32)
      spawnFxLiquidDrops(curEffectManager, float(x + fxRand(16)), c->y - 8, kind, c->facing);
  }
}

void tentacles(bichoClient* c, const t_sprite& body) {
  t_sprite probe = body;
  float sx, sy;
  if (!spriteColorSpot(probe, SPOT_TENTACLES, &sx, &sy, 0)) return;
  const float T = engineClock.total;
  // About every second 50 ms pulse adds a small image near the root of the tentacles, scattered by
  // some 5 pixels either way.
  if (cycle50ms == 0 && mainDrawPass() && curEffectManager && fxRand(2) == 0) {
    float s = 0.5f + fxR(0.5f);
    effectRecord* e = fxImage(curEffectManager, sx + float(fxRand(10)) - 5, sy + float(fxRand(10)) - 5, 64, s);
    if (e) {
      fxAlpha(e, 0, 1);
      e->fadeIn = 0.5f * s;
      setFxScale(e, 0.25f + fxR(0.2f));
      e->sprite.setColor(0x9CDDFF);
    }
  }
  const bool mirrored = body.flipX != 0;
  for (int i = 0; i < 5; i++) {
    // The five tentacles share one wave, 2 radians apart. a is the angle at the root and e the one
    // at the tip; the tip also swings 2 degrees for each pixel between the body and its anchor
    // height, so an anchor 10 pixels below adds 20. It is held between -180 and 0.
    float phi = 2 * float(i) + 2 * T;
    int a = int(20 * std::cos(phi) - 90);
    int e = int((c->anchorY - c->y) * 2 + float(int(20 * std::sin(phi) - 90)));
    e = std::clamp(e, -180, 0);
    float ox = 0, oy = 0;
    switch (i) {
      // These corrections come after the limit, so a tip may pass it: for the first tentacle a
      // limited -90 becomes -150. Cases 1 and 2 also replace the waving root angle with a fixed
      // one.
      case 0: e -= 60; ox = -2; oy = 2; break;
      case 1: e -= 40; a = -45; ox = 2; break;
      case 2: e -= 40; a = -70; break;
      default: ox = -4; break;
    }
    // Everything is worked out for a body that is not mirrored and negated once at the end, so
    // this has to stay after the corrections.
    if (mirrored) {
      a = -a;
      e = -e;
      ox = -ox;
    }
    t_sprite s;
    if (!imageOf(s, c->imageSet, c->type->imageIndex + 1)) return;
    s.setAlign(2, 1);
    s.setAlpha(0.5f);
    s.setPos(sx + ox, sy + oy);
    // The strip is not drawn through the lit or unlit helpers, so silhouettes and a fully hidden
    // creature are ruled out here.
    if (!silhouettePass && !(roomLight && roomLight->creatureTransparency == 1.0f))
      drawSpriteStrip(s, float(a), float(e), 16, nullptr);
  }
}

void tail(bichoClient* c) {
  const float timer = c->stateTimer;
  // b is how far the strip bends from root to tip. It winds up to 100 over the first 3 units, 50
  // at 1.5, holds until 3.5, then snaps back and quivers with a swing that falls from 10 to 0 at
  // 4.5. After that the tail is straight.
  float b = 0;
  if (timer < 3) b = 100 * timer / 3;
  else if (timer < 3.5f) b = 100;
  else if (timer < 4.5f) b = std::cos(100 * engineClock.total) * (10 - (timer - 3.5f) * 10);
  t_sprite s;
  if (!imageOf(s, c->imageSet, c->type->imageIndex + 1)) return;
  s.setAlign(2, 1);
  s.setPos(c->x, c->y - 16);
  s.setScale(typeScale(c->type));
  if (!silhouettePass && !(roomLight && roomLight->creatureTransparency == 1.0f))
    drawSpriteStrip(s, 30, 30 + b, 12, nullptr);
}

void kind18Part(bichoClient* c, const t_sprite& body) {
  t_sprite probe = body;
  float px, py;
  if (!spriteColorSpot(probe, SPOT_WING_FRONT, &px, &py, 0)) return;
  const float ts = typeScale(c->type);
  t_sprite s;
  if (!imageOf(s, c->imageSet, c->type->imageIndex + 2)) return;
  s.setAlign(2, 2);
  s.setPos(px, py);
  // The id shifts the phase, so a group of these creatures does not beat in unison.
  s.setScaleXY(ts, std::cos(float(c->id) + 20 * engineClock.total) * ts);
  s.setFlipX(c->vx < 0);
  lit(s);
}

void kind8Parts(bichoClient* c, const t_sprite& body) {
  const float ts = typeScale(c->type);
  t_sprite probe = body;
  float px, py;
  if (spriteHotSpot(probe, HOT_SPOT_PART, &px, &py)) {
    t_sprite s;
    // Swaps between images 40 and 41 twenty times per unit of gameTime: 1.07 gives 21, which is
    // odd, so 41.
    if (imageOf(s, fxImages, int64_t(std::trunc(20 * gameTime)) % 2 != 0 ? 41 : 40)) {
      s.setAlign(2, 2);
      s.setPos(px, py);
      s.setFlipX(c->vx < 0);
      s.setScale(ts);
      lit(s);
    }
  }
  // Does not depend on the hot spot above; either part can appear without the other. This one is
  // drawn unlit and half transparent in the lamp's own colour, hanging down from the spot.
  if (spriteColorSpot(probe, SPOT_LAMP, &px, &py, 0)) {
    t_sprite s;
    if (imageOf(s, fxImages, 42)) {
      s.setAlign(2, 0);
      s.setPos(px, py);
      s.setScale(ts);
      s.setColor(SPOT_LAMP);
      s.setAlpha(0.5f);
      s.setFlipX(c->vx < 0);
      drawSpriteShadow(roomLight, s);
    }
  }
}

void flapper(bichoClient* c, const t_sprite& body) {
  if (silhouettePass) return;
  t_sprite probe = body;
  float px, py;
  if (!spriteHotSpot(probe, HOT_SPOT_PART, &px, &py)) return;
  t_sprite s;
  if (!imageOf(s, c->imageSet, c->type->imageIndex + 2)) return;
  const float ts = typeScale(c->type), w = std::cos(30 * gameTime);
  const bool kind7 = c->type->moveType == 7;
  s.setAlign(2, 2);
  s.setPos(px, py);
  s.setScaleXY(ts, w * ts);
  // The sign of w picks the half of the beat. In the negative half the wing turns to 65 degrees
  // and is darkened, as if its other side were showing; in the positive half kinds 6 and 7 use
  // different angles. Flying left mirrors the image and the angle together.
  float angle;
  if (c->vx < 0) {
    s.setFlipX(1);
    angle = w < 0 ? -65.0f : (kind7 ? 20.0f : -25.0f);
  } else {
    angle = w < 0 ? 65.0f : (kind7 ? -20.0f : 25.0f);
  }
  if (w < 0) s.setColor(0x808080);
  s.setAngle(angle);
  lit(s);
}

// The angle the body takes toward its target, from its aiming point to the target's middle.
void faceTarget(bichoClient* c, t_sprite& body) {
  // Only a casting creature turns. If its target is not in the room's list, or has no type, the
  // body keeps the pose it already has.
  if (c->state != BICHO_CASTING) return;
  bichoClient* target = findClientBicho(&theRoomDisplay.bichos, c->targetId);
  if (!target || !target->type) return;
  const bichoType* t = c->type;
  float hx, hy;
  if ((t->displayFlags & D_AIMS) && spriteHotSpot(body, HOT_SPOT_AIM, &hx, &hy)) {
    int32_t l, top, r, b;
    bichoTypeHitBox(target->type, whole(target->x), whole(target->y), &l, &top, &r, &b);
    float a = radToDeg(vectorAngle(float(l + r) / 2 - hx, float(top + b) / 2 - hy));
    // A mirrored image points the other way, so half a turn is taken off before the angle is
    // applied.
    if (body.flipX) a -= 180;
    body.setAngle(-a);
  }
  // Types that face the local player already turned by angle in drawBodyClass3, so their mirroring
  // is left alone here.
  if (!(t->displayFlags & D_FACES_PLAYER)) body.setFlipX(c->x > target->x);
}

}  // namespace

void drawBodyClass3(bichoClient* c) {
  const bichoType* type = c->type;
  if (!type) return;
  // This kind leaves its body to drawSpriteCreatureBody, which is called in the update pass as
  // well, so the branch has to come before the test for that pass. Only the weapon effects are
  // added here.
  if (type->moveType == 11) {
    drawSpriteCreatureBody(c);
    float hx, hy;
    if (drawPass() && c->state == BICHO_CASTING && !silhouettePass && c->sprite.image &&
        spriteHotSpot(c->sprite, HOT_SPOT_AIM, &hx, &hy) && hx != 0)
      drawHeldItemEffects(c, hx, hy, 0, 0);
    return;
  }
  if (roomUpdatePass) {
    updateSpriteCreature(c);
    return;
  }
  if (!c->sprite.image) return;
  const int32_t mt = type->moveType;
  const float ts = typeScale(type);
  // Every draw pass draws the pose of the update pass; what is changed here is not kept in it.
  t_sprite body = c->sprite;
  // The angle depends only on the place, so the body rolls as far as it moves and stops when it
  // stops: x 50 with speedParam4 100 gives -50 degrees. The zero test avoids a division by zero.
  if ((type->typeFlags & T_ROLLS) && type->speedParam4 != 0) body.setAngle(c->x * -100 / type->speedParam4);
  if (type->bodyColor != 0) body.setColor(uint32_t(type->bodyColor));
  body.setPos(body.x + bodyBobOffset(c), body.y);
  if ((type->typeFlags & T_GROWS) && c->state == BICHO_CASTING) {
    // The size follows the timer, 0.75 at 1.5 and 1.125 at 0. Unlike the other changes to the
    // pose, the factor is also stored in the replica, without the type's own scale.
    c->scale = (1.5f - c->stateTimer) * 0.25f + 0.75f;
    body.setScale(c->scale * ts);
  }
  if ((type->displayFlags & D_FACES_PLAYER) && localReplica)
    body.setAngle(-radToDeg(vectorAngle(localReplica->x - c->x, localReplica->y - c->y)));
  // Comes after the rolling and player-facing angles, so an aim at the target replaces them.
  faceTarget(c, body);
  // Kept because fadeInAndOut changes the shared value; without putting it back, the next creature
  // drawn would take on this one's fade.
  const float savedTransparency = roomLight ? roomLight->creatureTransparency : 0;
  // From here on the drawing order is the stacking order: back wings and lid first, then the body,
  // then whatever lies over it.
  wingsBehind(c, body);
  if (mt == 26) fadeInAndOut(c, body);
  if (mt == 27) machineLid(c);
  // Hides only the body with its glows, particles, icons and after-image; the parts drawn outside
  // this block do not depend on the editor.
  if (!(type->displayFlags & D_EDITOR_ONLY) || gEditor.running) {
    // The glows go under the body and the particles over it, which is why the two calls stand on
    // either side of the body's drawing.
    if (!silhouettePass) drawEmitterGlows(c->state, body, 0);
    if (type->behaviourFlags & B_UNLIT) unlit(body);
    else lit(body);
    if (!silhouettePass) drawEmitterParticles(c->state, body, 0, 0);
    drawBichoStatusIcons(c, body);
    // Leaves a copy of the posed body that goes from half to fully transparent in 0.25. One is
    // spawned in each main pass.
    if ((type->typeFlags & T_AFTER_IMAGE) && mainDrawPass() && curEffectManager) {
      effectRecord* e = spawnEffect(curEffectManager, c->x, c->y, FX_KIND_PARTICLE);
      if (e) {
        e->sprite = body;
        e->life = e->totalLife = 0.25f;
        e->alphaFrom = 0.5f;
        e->alphaTo = 1.0f;
      }
    }
  }
  if (mt == 27) machine(c);
  if (type->typeFlags & T_PULSING_GLOW) {
    // Reuses the body's pose with the next image, so the glow follows any turn, flip or scale set
    // above.
    t_sprite glow = body;
    if (c->imageSet && c->imageSet->getImage(type->imageIndex + 1)) {
      glow.setImage(c->imageSet, type->imageIndex + 1);
      glow.setAlpha(0.5f + 0.5f * std::cos(5 * engineClock.total));
      unlit(glow);
    }
  }
  if (type->typeFlags & T_SCROLLING) scrollingCopy(body);
  splashes(c);
  if (type->typeFlags & T_TENTACLES) tentacles(c, body);
  if (mt == 23) tail(c);
  if (mt == 18) kind18Part(c, body);
  if (mt == 8) kind8Parts(c, body);
  wingsInFront(c, body);
  if (mt == 6 || mt == 7) flapper(c, body);
  // rendererValue counts the time since the last spot. Adding to it only in the main pass keeps
  // extra passes from speeding the trail up.
  if (mt == 5 && c->state != BICHO_FROZEN && mainDrawPass()) {
    c->rendererValue += gameDt;
    if (c->rendererValue > VIOLET_TRAIL_STEP) {
      spawnFxGlowViolet(curEffectManager, whole(c->x), whole(c->y - 8));
      c->rendererValue = 0;
    }
  }
  float hx, hy;
  if (c->state == BICHO_CASTING && !silhouettePass && spriteHotSpot(body, HOT_SPOT_AIM, &hx, &hy) && hx != 0)
    drawHeldItemEffects(c, hx, hy, 0, 0);
  // There must be no return between the saving of this value and this line.
  if (roomLight) roomLight->creatureTransparency = savedTransparency;
}
