// Items of the room display: their motion and their pictures, and the flying-object physics.
#include "game/view/room/room_items.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/effects/magic_effects.h"
#include "game/view/effects/room_effects.h"
#include "game/view/effects/view_random.h"
#include "game/view/presentation/bicho_client.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/shared_images.h"
#include "game/view/base/sound.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/view/room/emitters.h"
#include "game/view/room/lighting.h"
#include "game/view/room/lit_sprites.h"
#include "game/view/room/room_draw.h"
#include "game/rules/world/world_map.h"

namespace {

// The game sound manager's field of the dig sound of a burrowing item.
constexpr int SOUND_FIELD_DIG = 74;

// A sent position as a whole pixel; a damaged value stays in range.
int32_t truncatedPixel(float v) {
  // The negated comparison also catches a value that is not a number, which would otherwise reach
  // the integer conversion and be undefined there. Ordinary values are cut toward zero: 12.9 gives
  // 12 and -3.7 gives -3.
  if (!(v > -1e6f)) return -1000000;
  if (v > 1e6f) return 1000000;
  return int32_t(v);
}

// The images found missing, each logged once with the type that asked for it: the last image of a
// database may carry a layer colour, whose overlay is then the image past the end.
struct missingItemImage {
  const itemType* type;
  const t_idb* database;
  int32_t index;
};
constexpr int MISSING_ITEM_IMAGES_MAX = 64;
missingItemImage missingImages[MISSING_ITEM_IMAGES_MAX];
// Entries are kept for the whole run. Once the table is full, further missing images go unlogged.
int missingImageCount = 0;

// An image that is missing would be asked for again in each frame, so the combination of type,
// database and index is looked up before a line is written.
void logMissingImage(const itemType* type, const t_idb* database, int32_t index) {
  for (int i = 0; i < missingImageCount; i++)
    if (missingImages[i].type == type && missingImages[i].database == database && missingImages[i].index == index)
      return;
  if (missingImageCount >= MISSING_ITEM_IMAGES_MAX) return;
  missingImages[missingImageCount++] = missingItemImage{type, database, index};
  const char* name = getIdbName(database);
  logMisc.writeLinef("log_view.txt", USER_FOLDER, "item %.64s: no image %d in %s", type ? type->name : "?",
                     int(index), name ? name : "an image set");
}

// The image on the sprite when the database holds it; otherwise false, the sprite untouched.
bool itemImage(t_sprite& s, t_idb* database, int32_t index, const itemType* type) {
  // Callers rely on the untouched sprite: they give up that part of the picture, while a sprite
  // already set up keeps its earlier image.
  if (database && database->getImage(index)) {
    s.setImage(database, index);
    return true;
  }
  logMissingImage(type, database, index);
  return false;
}

// ---- the view's effects of a flight step (installed as the flight effects; moveFlying calls
// them only in the view pass)

void fireBurst(float x, float y) { spawnFxFireBurst(curEffectManager, x, y + 30.0f); }

void fireOut(float x, float y) { spawnFxLight(curEffectManager, x, y - 30.0f, 1.4f, 0xF85500, 100.0f); }

// The shard starts at a random height within 4 * s of y and gets its direction from dir. The value
// returned to the flight step is random, from 0.05 to 0.25.
float shard(float x, float y, float s, int32_t dir) {
  spawnFxShard(curEffectManager, x, y - 4.0f * s + randomUpTo(8.0f * s), 10.0f * float(dir), 0,
               -6.0f * float(dir), float(viewRand() % 8 - 4));
  return randomUpTo(0.2f) + 0.05f;
}

void puff(float x, float y, uint32_t colour) {
  // The spawn can return null, and then there is nothing to adjust. The scale, between 4 and 5, is
  // given as both start and end, so the puff keeps its size.
  if (effectRecord* puff = spawnFxPuff(curEffectManager, x, y, colour, 1.5f, 1.3f, 0, 0.3f)) {
    float scale = randomUpTo(1.0f) + 4.0f;
    setFxScaleFromTo(puff, scale, scale);
    puff->fadeIn = 0.4f;
  }
}

void dig(float x, float y, float groundY, int32_t kind) {
  // The dirt appears at the ground's height, while the sound is placed at the item itself.
  spawnFxDirt(curEffectManager, x, groundY, kind);
  playSoundAt(gameSound.named[SOUND_FIELD_DIG], int(x), int(y), 500, 0);
}

void wallSplash(float x, float y, int32_t dir) {
  if (effectRecord* splash = spawnEffect(curEffectManager, x, y - float(viewRand() % 8), 0)) {
    splash->colorFrom = splash->colorTo = 0x92A0FF;
    setFxScaleFromTo(splash, 0.8f, 1.0f);
    // The splash flies back from the wall at a speed of 3 to 5, and an acceleration of 2 toward
    // the wall slows it. With dir 1, vx lies between -5 and -3.
    splash->vx = -(randomUpTo(2.0f) + 3.0f) * float(dir);
    splash->vy = randomUpTo(0.4f) - 0.2f;
    splash->ax = 2.0f * float(dir);
  }
}

}  // namespace

// The entries are matched by position, so their order must be that of the fields of
// t_flightEffects. The first two have the same signature, and the compiler would accept them
// swapped.
const t_flightEffects roomItemFlightEffects = {fireBurst, fireOut, shard, puff, dig, wallSplash};

// Reads one record into a copy and stores it only after the end mark was found, so a broken record
// leaves the old item whole. Fields that the state does not send keep their former values, apart
// from x and angle, which are cleared.
bool readRoomItem(syncBuffer* b, roomItem& r) {
  roomItem in = r;
  // The cast to 16 signed bits restores -1, which stands for a record without a type. Such an item
  // is skipped later in updateRoomItem.
  int t = int16_t(syncGetShort(b));
  if (syncFailed(b)) return false;
  if (t < -1 || t >= itemTypes.count) return syncStreamError(b, "bad item type in room items");
  in.type = t < 0 ? nullptr : &itemTypes.records[t];
  in.used = 1;
  in.state = syncGetByte(b);
  in.modifier = syncGetByte(b);
  in.extra = syncGetByte(b);
  in.x = 0;
  in.angle = 0;
  // From here the state decides which fields follow. The reads must match the sender's order and
  // conditions exactly, or all later values shift.
  if (in.state == ITEM_LYING) in.quantity = int32_t(syncGetInt(b));
  if (in.state == ITEM_FLYING) {
    in.timer1 = syncGetFloat(b);
    in.timer2 = syncGetFloat(b);
    in.angle = syncGetFloat(b);
  }
  if (in.state != ITEM_WORN && in.state != ITEM_CARRIED) {
    in.dir = int8_t(syncGetByte(b));
    in.x = syncGetFloat(b);
    in.y = syncGetFloat(b);
    in.vx = syncGetFloat(b);
    in.vy = syncGetFloat(b);
    // The owner is in the stream only when gameMode is not 0, so both sides have to agree on the
    // mode.
    if (gameMode != 0) in.owner = int32_t(syncGetInt(b));
    if (!syncFailed(b)) {
      // The trail begins at the place just received; otherwise its next piece would stretch from
      // where the slot's item was before.
      in.trailX = truncatedPixel(in.x);
      in.trailY = truncatedPixel(in.y);
    }
  }
  if (syncFailed(b)) return false;
  // The view steps and draws these floats: a host's value that is no number is a broken record.
  const float sent[] = {in.x, in.y, in.vx, in.vy, in.timer1, in.timer2, in.angle};
  for (float v : sent)
    if (!std::isfinite(v)) return syncStreamError(b, "room item with a value that is no number");
  // The closing byte shows that the reader consumed as much as was written. A mismatch means the
  // stream is out of step.
  const uint8_t end = syncGetByte(b);
  if (syncFailed(b)) return false;
  if (end != SYNC_RECORD_END) return syncStreamError(b, "room item without its end");
  r = in;
  return true;
}

// The first number is how many slots are in use, the second how many records follow, and each
// record names its slot, so slots that are not named keep their items. A failure midway keeps the
// records already read, but not the new count.
bool readRoomItems(syncBuffer* b, roomItemList& items) {
  int count = int16_t(syncGetShort(b));
  int n = int16_t(syncGetShort(b));
  if (syncFailed(b)) return false;
  if (count < 0 || count > ROOM_ITEM_DISPLAY_MAX) return syncStreamError(b, "bad room item count");
  if (n < 0 || n > ROOM_ITEM_DISPLAY_MAX) return syncStreamError(b, "bad room item record count");
  for (int k = 0; k < n; k++) {
    int slot = int16_t(syncGetShort(b));
    if (syncFailed(b)) return false;
    // The slot is checked against the array and not against count, since it is used as an index.
    if (slot < 0 || slot >= ROOM_ITEM_DISPLAY_MAX) return syncStreamError(b, "bad room item slot");
    if (!readRoomItem(b, items.records[slot])) return false;
  }
  syncGetShort(b);  // the selected slot: not the room display's business
  if (syncFailed(b)) return false;
  items.count = count;
  return true;
}


drawnItems drawnItemLog;

namespace {

constexpr int32_t FLIGHT_LIGHT = 1 << 0;
constexpr int32_t FLIGHT_STREAK_GREY = 1 << 5;
constexpr int32_t FLIGHT_STREAK_RED = 1 << 4;
constexpr int32_t FLIGHT_STREAK_BLUE = 1 << 6;
// The mask also takes bit 7, which has no colour constant: alone it gives the white streak.
constexpr int32_t FLIGHT_STREAKS = 0xF0;  // bits 4..7: a speed streak
constexpr int32_t FLIGHT_BURNING = 1 << 8;
constexpr int32_t FLIGHT_RING = 1 << 11;
constexpr int32_t FLIGHT_BOBS = 1 << 13;
constexpr int32_t FLIGHT_SQUEEZES = 1 << 14;
constexpr int32_t FLIGHT_PULSES = 1 << 15;
constexpr int32_t FLIGHT_UNLIT = 1 << 18;
constexpr int32_t FLIGHT_BOLT = 1 << 19;
constexpr int32_t FLIGHT_ROLLS = 1 << 28;
constexpr int32_t SPELL_UNLIT = 1 << 16;
constexpr float ITEM_FALL_ACCELERATION = 1000.0f;
// The world's fall step moves an item at most this far in one pass; the view's follows it.
constexpr float ITEM_FALL_STEP_MAX = 14.0f;
// One call never spawns more puffs than the effect pool holds: more would only replace the first.
constexpr int32_t ITEM_TRAIL_PUFFS_MAX = EFFECT_RECORD_MAX;
constexpr float TRAIL_FADE_IN = 0.05f;
constexpr float TRAIL_INTERVAL = 0.05f;
// Images of "image/fx.idb" and "image/misc.idb" the items draw with.
constexpr int FX_BLADE_GLOW = 6;
constexpr int FX_ORB = 20;
constexpr int FX_ORB_BLUE = 21;
constexpr int FX_RING = 26;
constexpr int MISC_PICK_UP_MARKER = 62;
constexpr uint32_t BLADE_COLOUR = 0x92A0FF;

// Without a terrain nothing is solid.
bool solidUnder(float x, float y) { return currentTerrain && tileAt(*currentTerrain, tileOf(x), tileOf(y)) != 0; }

// Worn and carried records carry no position: the view leaves them as they were read.
bool placeless(const roomItem& r) { return r.state == ITEM_WORN || r.state == ITEM_CARRIED; }

// Covers eight consecutive type ids, and reads the type without a check, so the record must have
// one.
bool isFallingGold(const roomItem& r) {
  return r.state == ITEM_FALLING && r.type->id >= ITEM_TYPE_GOLD && r.type->id <= ITEM_TYPE_GOLD + 7;
}

// Items that pass this test are put with drawSpriteShadow instead of drawSpriteLit, so the room's
// light does not shade them.
bool drawnUnlit(const itemType* t) {
  const int32_t d = t->damageType;
  return d == 7 || d == 8 || d == 9 || d == 14 || (t->flightFlags & FLIGHT_UNLIT) || (t->spellFlags & SPELL_UNLIT);
}

// Stops quietly at the log's capacity. The names are pointers into the item types, not copies.
void noteDrawnFlying(const roomItem& r) {
  drawnItems& d = drawnItemLog;
  if (r.state != ITEM_FLYING || d.count >= DRAWN_ITEM_MAX) return;
  d.names[d.count] = r.type->name;
  d.x[d.count] = int32_t(r.x);
  d.y[d.count] = int32_t(r.y);
  d.count++;
}

float transparency(float t) { return std::clamp(t, 0.0f, 1.0f); }

// The room's row of pieces under a height; a far-off value stays inside the room.
int32_t pieceRowOf(float y) { return std::clamp(truncatedPixel(y), 0, ROOM_ROWS * 80 - 1) / 80; }

// The update pass's lights: a resting fire, a lamp, the glow of a flight.
void addItemLights(const roomItem& r) {
  if (!roomLight) return;
  const itemType* t = r.type;
  bool restingFire = false;
  // A fire that has come to rest has its own light, which replaces the glow of its flight flag. An
  // item of class word 16 gets the lamp's light instead of the glow, and may have it along with
  // the resting fire's.
  if (t->motionClass == 6 && r.vx == 0 && r.vy == 0) {
    addLight(roomLight, r.x, r.y, 2, 200, 0, 0xFF8000, 0, 1);
    restingFire = true;
  }
  if (t->classWord == 16 && r.state != ITEM_WORN)
    addLight(roomLight, r.x, r.y, 2, 125, 0, 0xFFC060, 0, 0);
  else if (!restingFire && (t->flightFlags & FLIGHT_LIGHT))
    addLight(roomLight, r.x, r.y, 2, 150, 0, uint32_t(t->glowColour) & 0xFFFFFF, 0, 1);
}

// Runs after the item has moved in the update pass, so lights and trails use the new position.
// Kinds 1 to 5 leave puffs at intervals, while 8 and 10 draw from the previous trail point to the
// present one and are given its address. Kind 11 needs the finished sprite and is left to
// drawRoomItem.
void updateItemEffects(roomItem& r) {
  const itemType* t = r.type;
  addItemLights(r);
  const uint32_t glow = uint32_t(t->glowColour) & 0xFFFFFF;
  if (t->trailKind >= 1 && t->trailKind <= 5) {
    spawnItemTrail(r, t->trailKind, glow, t->trailParam2, t->trailParam1);
  } else if (t->trailKind == 8) {
    spawnFxTrailBlue(curEffectManager, &r.trailX, &r.trailY, truncatedPixel(r.x), truncatedPixel(r.y), TRAIL_FADE_IN);
  } else if (t->trailKind == 10) {
    spawnFxTrailYellow(curEffectManager, &r.trailX, &r.trailY, truncatedPixel(r.x), truncatedPixel(r.y),
                       TRAIL_FADE_IN);
  }
  // The bolt spans the open height of the item's row: for y = 170, row 2, it runs from 176 to 240
  // at the item's x.
  if ((t->flightFlags & FLIGHT_BOLT) && cycle50ms == 0) {
    const int32_t x = truncatedPixel(r.x), row = pieceRowOf(r.y);
    spawnFxLightningBolt(curEffectManager, x, 80 * row + 16, x, 80 * row + 80, 0xFFFFFF);
  }
}

// A 60 x 3 streak behind a fast item, fading toward its tail.
void drawSpeedStreak(const roomItem& r, float drawnY) {
  const int32_t f = r.type->flightFlags;
  uint32_t colour = 0xFFFFFF;
  // When several colour bits are set the last test wins: blue over red, red over grey.
  if (f & FLIGHT_STREAK_GREY) colour = 0x808080;
  if (f & FLIGHT_STREAK_RED) colour = 0x800000;
  if (f & FLIGHT_STREAK_BLUE) colour = 0x000080;
  t_sprite s;
  s.reset();
  s.setSize(60, 3);
  s.setColor(colour);
  // The streak trails behind the flight. For an item moving left it is anchored by its left end
  // and extends to the right; otherwise it is anchored by its right end, which is also the pivot
  // it turns around. The corners at the item have transparency 0.6 and those at the tail 1, which
  // is invisible.
  if (r.vx <= 0 && r.angle == 0) {
    s.setAlign(0, 2);
    s.setPivot(0, 1);
    s.setAlpha(0.6f, 1, 1, 0.6f);
  } else {
    s.setAlign(1, 2);
    s.setPivot(60, 1);
    s.setAlpha(1, 0.6f, 0.6f, 1);
  }
  s.setPos(r.x, drawnY);
  if (r.angle != 0) s.setAngle(r.angle);
  s.updateVertices();
  // Put as it is: the unlit put would give all four corners the first one's transparency.
  putSprite(s);
}

// The sprite of an item with a picture, with what its kind adds around it.
void drawRoomItem(roomItem& r) {
  const itemType* t = r.type;
  const int32_t f = t->flightFlags;
  // Drawing also writes to the record: the hit size is set here, and the angle further down.
  r.hitW = 20;
  r.hitH = 6;
  t_sprite s;
  s.reset();
  // Without its picture the item shows nothing at all, so the flame, the particles and the marker
  // are left out too.
  if (!itemImage(s, weaponImages, t->imageIndex, t)) return;
  noteDrawnFlying(r);
  const float time = float(engineClock.total);
  s.setAlign(2, 1);
  s.setPixelSnap(1);
  float drawnY = r.y;
  if (f & FLIGHT_BOBS) {
    // The item sways 3 pixels up and down. Its x shifts the phase, so neighbours do not move in
    // step, and pixel snapping is off because it would make so small a motion jerk.
    drawnY = r.y + 3.0f * std::cos(5.0f * time + r.x);
    s.setPixelSnap(0);
  }
  r.angle = std::trunc(r.angle);
  if (f & FLIGHT_ROLLS) {
    // A rolling item turns 2 degrees for a pixel travelled: at x = 100 the angle is 200, or -200
    // with a mirrored sprite when it moves left.
    r.angle = std::trunc(2.0f * r.x);
    if (r.vx < 0) {
      s.setFlipX(1);
      r.angle = std::trunc(-2.0f * r.x);
    }
  }
  if (t->trailParam1 == 5) drawnY = r.y + 8.0f * std::cos(10.0f * time);

  if (t->classWord == 4096 && t->damageType == 9) s.setColor(0xB47BD5);

  if (r.state == ITEM_FLYING && (f & FLIGHT_RING)) {
    t_sprite ring;
    ring.reset();
    if (itemImage(ring, fxImages, FX_RING, t)) {
      // Runs from 0 to 0.99 and starts again: a clock total of 12.5 gives 1250 % 100 = 50, so 0.5.
      // The ring grows and becomes more transparent by the same number.
      const float v = float(int64_t(std::trunc(100.0 * engineClock.total)) % 100) / 100.0f;
      ring.setAlign(2, 2);
      ring.setPos(r.x, drawnY);
      ring.setColor(uint32_t(t->glowColour) & 0xFFFFFF);
      ring.setScale(v);
      ring.setAlpha(transparency(v));
      ring.updateVertices();
      drawSpriteShadow(roomLight, ring);
    }
  }

  float drawnAngle = r.angle;
  if (r.state == ITEM_FLYING || r.state == ITEM_FIXED) {
    s.setAlign(2, 2);
    s.setPos(r.x, drawnY);
    // These subtypes point along their velocity, so the angle is worked out anew here. The
    // vertical speed is negated because y grows downward on the screen.
    if ((t->subtype == 32 || t->subtype == 50) && !(f & FLIGHT_ROLLS)) {
      r.angle = angleOfVector(r.vx, -r.vy) * float(180.0 / M_PI);
      drawnAngle = r.angle - 90.0f;
      if (r.angle > -90.0f && r.angle < 90.0f) s.setFlipX(1);
    } else if (r.vx <= 0) {
      // The two directions mirror each other: an angle of 30 is drawn at 120 when moving left, and
      // at -120 with a vertical flip when moving right.
      drawnAngle = r.angle + 90.0f;
    } else {
      drawnAngle = -90.0f - r.angle;
      s.setFlipY(1);
    }
    // Put before the item's own sprite, so the item lies over the streak.
    if (r.state == ITEM_FLYING && (f & FLIGHT_STREAKS)) drawSpeedStreak(r, drawnY);
  } else if (t->standOffset != 0) {
    const t_img* img = s.image;
    s.setPos(r.x, float(img->bottom - img->top) + drawnY - float(t->standOffset));
  } else {
    s.setFlipY(1);
    s.setPos(r.x, drawnY + float(t->lieOffset));
  }
  if (drawnAngle != 0) s.setAngle(drawnAngle);

  float sx = t->spriteScale, sy = t->spriteScale;
  // The cosine passes through 0 to negative values, so the sprite narrows to nothing and opens
  // again mirrored.
  if (f & FLIGHT_SQUEEZES) sx *= std::cos(10.0f * time);
  if (f & FLIGHT_PULSES) {
    sx *= std::cos(20.0f * time);
    sy *= std::cos(20.0f * time);
  }
  s.setScaleXY(sx, sy);

  // Floating orbs: a glow that swells, then turns and fades.
  if (t->motionClass == 3 || t->motionClass == 10) {
    // The orb takes over the sprite, so the code below draws it in place of the weapon picture. At
    // timer1 = 0.3 the width is 0.35, the height 0.63 and the orb is opaque; at 0.8 both scales
    // are 0.6, it is turned by 144 degrees and its transparency is 0.3.
    if (!itemImage(s, fxImages, t->motionClass == 3 ? FX_ORB : FX_ORB_BLUE, t)) return;
    s.setPixelSnap(0);
    s.setColor(t->motionClass == 3 ? 0xFFFF00 : BLADE_COLOUR);
    const float w = 0.5f * r.timer1 + 0.2f;
    s.setScaleXY(w, r.timer1 < 0.5f ? w * (1.0f + 4.0f * (0.5f - r.timer1)) : w);
    if (r.timer1 >= 0.5f) s.setAngle(float(r.dir) * r.timer1 * 180.0f);
    s.setAlpha(transparency(r.timer1 < 0.1f ? (0.1f - r.timer1) * 10.0f : r.timer1 - 0.5f));
  }
  // A shrinking bouncer fades as its life runs out.
  if (t->motionClass == 5) {
    // A type without a flight time takes 1 here, which avoids a division by zero.
    const float a = t->flightTime != 0 ? 1.0f - r.timer2 / t->flightTime : 1.0f;
    s.setAlpha(transparency(std::max(a, 0.5f)));
    s.setScaleXY(a + 0.5f, std::min(a + 0.5f, 1.0f));
    s.setFlipY(0);
  }
  // A sweeping blade of light, with its glow put unlit.
  if (t->motionClass == 11) {
    // At timer2 = 0.25 the transparency is 0.7 and the length 2.45. From 0.5 to 1.4 the
    // transparency stays at 0.2, and past 1.4 the blade is invisible.
    const float a = transparency(r.timer2 > 1.4f ? 1.0f : 0.2f + std::max(0.0f, 1.0f - 2.0f * r.timer2));
    const float b = (1.5f - r.timer2) * 1.8f + 0.2f;
    s.setScaleXY(b, 2.0f);
    s.setAlpha(a);
    s.setColor(BLADE_COLOUR);
    t_sprite glow;
    glow.reset();
    if (itemImage(glow, fxImages, FX_BLADE_GLOW, t)) {
      glow.setAlign(2, 2);
      glow.setPos(r.x, drawnY);
      glow.setColor(BLADE_COLOUR);
      glow.setAlpha(a);
      glow.setScaleXY(2.0f, 0.75f * b);
      glow.updateVertices();
      drawSpriteShadow(roomLight, glow);
    }
  }
  // A burning item: its flame, its light, its glows.
  if (f & FLIGHT_BURNING) {
    // The item's own angle was applied above, so in this frame the change turns only the flame:
    // from -90 to -270 degrees.
    if (r.angle == 0 && r.dir == -1) r.angle = 180;
    const int32_t fx = truncatedPixel(r.x), fy = truncatedPixel(drawnY);
    drawFireSpriteRotated(fx, fy, 0, 0, -r.angle - 90.0f, t->spriteScale);
    addEffectLight(curEffectManager, fx, fy, 0xF19801, 0);
    drawItemGlowPair(fx, fy);
  }

  // Another player's item shows half through.
  int32_t mark = 0;
  // The mark is 1 for an item of the local player, -1 for someone else's and 0 for one without an
  // owner. Without a local replica every owned item counts as someone else's.
  if (gameMode != 0 && r.owner != 0) mark = localReplica && uint32_t(r.owner) == localReplica->id ? 1 : -1;
  // The room-wide transparency affects sprites drawn through the light, so it must not leak into
  // the next item. For a mark of -1 it ends at 0; otherwise the value kept here comes back, since
  // the layer code below clears it.
  const float keptTransparency = roomLight ? roomLight->creatureTransparency : 0;
  if (mark == -1 && roomLight) roomLight->creatureTransparency = 0.5f;

  s.updateVertices();
  if (isFallingGold(r)) {
    // Falling gold glints instead of its sprite, so it has no second layer either.
    if (cycle25ms == 0)
      spawnFxItemGlint(curEffectManager, truncatedPixel(r.x), truncatedPixel(drawnY),
                       uint32_t(t->layerColour) & 0xFFFFFF, r.vy);
  } else {
    if (drawnUnlit(t)) drawSpriteShadow(roomLight, s);
    else drawSpriteLit(roomLight, s, 0);
    // The effect takes the finished sprite, with its image, angle and scale.
    if (t->trailKind == 11 && cycle25ms == 0) spawnFxAfterimage(curEffectManager, s, s.x, s.y);
    if (t->layerColour != 0) {
      // The copy takes over position, angle and scale, so the layer fits exactly over the item;
      // the image and colour are its own. The next image in the database holds the layer.
      t_sprite layer = s;
      if (itemImage(layer, weaponImages, t->imageIndex + 1, t)) {
        layer.setColor(uint32_t(t->layerColour) & 0xFFFFFF);
        if (mark == -1) layer.setAlpha(0.5f);
        layer.updateVertices();
        // The layer's own transparency says it all: the room-wide one stays off for it.
        if (roomLight) roomLight->creatureTransparency = 0;
        drawSpriteShadow(roomLight, layer);
        if (mark == -1 && roomLight) roomLight->creatureTransparency = 0.5f;
      }
    }
    drawEmitterParticles(r.state, s, uint32_t(t->glowColour) & 0xFFFFFF, 0);
  }
  if (roomLight) roomLight->creatureTransparency = mark == -1 ? 0 : keptTransparency;

  if (r.state == ITEM_LYING && mark != 0) {
    t_sprite marker;
    marker.reset();
    if (itemImage(marker, miscImages, MISC_PICK_UP_MARKER, t)) {
      marker.setAlign(2, 2);
      marker.setFlipY(1);
      // The marker hangs 30 above the local player's item and 22 above another's, and its
      // transparency swings between 0 and 1 to make it blink.
      marker.setPos(r.x, drawnY - (mark == 1 ? 30.0f : 22.0f));
      marker.setColor(mark == 1 ? 0x00FF00 : 0x800000);
      marker.setAlpha(transparency(0.5f + 0.5f * std::cos(8.0f * time)));
      marker.updateVertices();
      drawSpriteShadow(roomLight, marker);
    }
  }
}

// With MORVAK_VIEW_LOG set, a line for every change of a record's state: where an item fell,
// landed or was taken, as a screenshot must show it.
int32_t loggedStates[ROOM_ITEM_DISPLAY_MAX];
const itemType* loggedTypes[ROOM_ITEM_DISPLAY_MAX];
// The list whose states were last logged. Another list resets the remembered states to -1, so the
// items present in it are all logged afresh.
const roomItemList* loggedList = nullptr;

void logItemStates(const roomItemList& items, int32_t count) {
  // The environment is read once, at the first call.
  static const bool wanted = std::getenv("MORVAK_VIEW_LOG") != nullptr;
  if (!wanted) return;
  if (loggedList != &items) {
    loggedList = &items;
    for (int32_t& s : loggedStates) s = -1;
  }
  // Walks the slots past count as well: an item that drops out of the list is remembered as -1
  // without a line, and gets a new line if it returns.
  for (int32_t i = 0; i < ROOM_ITEM_DISPLAY_MAX; i++) {
    const roomItem& r = items.records[i];
    const int32_t state = i < count && r.used && r.type ? r.state : -1;
    const itemType* type = state < 0 ? nullptr : r.type;
    if (state == loggedStates[i] && type == loggedTypes[i]) continue;
    loggedStates[i] = state;
    loggedTypes[i] = type;
    if (state < 0) continue;
    logMisc.writeLinef("log_view.txt", USER_FOLDER, "item %d %.64s state %d at %d %d", int(i), r.type->name,
                       int(state), int(truncatedPixel(r.x)), int(truncatedPixel(r.y)));
  }
}

}  // namespace

// Advances one item by a step and returns the flags of moveFlying, or 0 for an item that is not
// flying. It may clear r.used, so the caller has to look at that again before using the item.
int32_t stepRoomItem(roomItem& r) {
  switch (r.state) {
    case ITEM_FLYING: {
      const int32_t flags = moveFlying(&r.x, &r.y, &r.vx, &r.vy, r.type, &r.timer1, &r.timer2, &r.state, &r.hitW,
                                       &r.hitH, r.dir);
      // The light is placed one step back along x, where the item was before the hit. It is
      // spawned in the view pass alone.
      if ((flags & FLIGHT_HIT) && (r.type->flightFlags & FLIGHT_LIGHT) && inViewPass)
        spawnFxLight(curEffectManager, r.x - r.vx * gameDt, r.y, 1.5f, float(r.type->glowColour), 100.0f);
      if (flags & FLIGHT_WALL) r.used = 0;
      return flags;
    }
    case ITEM_FIXED:
    case ITEM_WORN:
    case ITEM_CARRIED:
      return 0;
    default:
      // Reached by falling, landed and lying items alike. A falling one becomes landed and plays
      // its sound, and the next step makes it lying, so the sound is heard once for a fall. If the
      // ground goes away, the item falls again.
      if (!r.type->passesWalls && solidUnder(r.x, r.y)) {
        if (r.state == ITEM_FALLING) {
          r.state = ITEM_LANDED;
          if (r.type->castSound > 0) playSound(r.type->castSound, 1.0f, 0, 0, 0);
        } else {
          r.state = ITEM_LYING;
        }
        // Rounds to the 16-pixel grid so that the item rests on a tile line: 173 becomes 160.
        r.y = float(truncatedPixel(r.y) / 16 * 16);
      } else {
        r.state = ITEM_FALLING;
        // With vy at 1000 and a step of 0.02 the move would be 20 and is cut to 14. The speed
        // itself goes on growing; the limit is for the distance.
        r.y += std::clamp(r.vy * gameDt, -ITEM_FALL_STEP_MAX, ITEM_FALL_STEP_MAX);
        r.vy += ITEM_FALL_ACCELERATION * gameDt;
      }
      return 0;
  }
}

// Uses timer1 as the wait between batches, so a kind it does not know returns before that timer is
// touched.
void spawnItemTrail(roomItem& r, int32_t kind, uint32_t colour, int32_t count, int32_t pattern) {
  int32_t image;
  float scale;
  switch (kind) {
    case 1: image = 17, scale = 0.6f; break;
    case 2: image = 24, scale = 0.4f; break;
    case 3: image = 26, scale = 0.2f + randomUpTo(0.1f); break;
    case 4: image = 6, scale = 0.4f; break;
    case 5: image = 59, scale = 1.0f; break;
    default: return;
  }
  r.timer1 -= gameDt;
  if (r.timer1 > 0) return;
  // The timer starts again from the full interval and not from the remainder, so one call makes at
  // most one batch.
  r.timer1 = TRAIL_INTERVAL;
  // Pattern 3 is a pair, one puff on either side of the item's height, whatever the type's count
  // says. A negative count gives none.
  const int32_t n = pattern == 3 ? 2 : std::clamp(count, 0, ITEM_TRAIL_PUFFS_MAX);
  // Puffs of pattern 4 do not take over the item's speed.
  const float speed = pattern == 4 ? 0.0f : r.vx;
  const float wave = 6.0f * std::cos(10.0f * gameTime);
  for (int32_t k = 0; k < n; k++) {
    float x = r.x, y = r.y;
    // Pattern 2 scatters the puffs over an area 40 wide and 8 high around the item, and pattern 1
    // lets them follow a wave of 6 pixels up and down. Other patterns put them at the item itself.
    if (pattern == 2) {
      x = r.x - 20.0f + randomUpTo(40.0f);
      y = r.y - 4.0f + randomUpTo(8.0f);
    } else if (pattern == 1) {
      y = r.y + wave;
    } else if (pattern == 3) {
      y = k % 2 == 0 ? r.y + wave : r.y - wave;
    }
    spawnFxDrift(curEffectManager, x, y, speed, image, scale, colour);
  }
}

// One entry serves all passes: the update pass moves the item and spawns its effects, the
// silhouette pass does nothing, and the others draw. A type with image -1 is therefore still moved
// and lit, but has no picture.
void updateRoomItem(roomItem& r) {
  if (!r.used || !r.type || placeless(r)) return;
  if (roomUpdatePass) {
    stepRoomItem(r);
    if (r.used) updateItemEffects(r);
    return;
  }
  if (silhouettePass || r.type->imageIndex == -1) return;
  drawRoomItem(r);
}

void drawRoomItems(roomItemList& items) {
  if (curEffectManager) curEffectManager->drawPass = 2;
  // The count is limited to the array before it bounds the loop.
  const int32_t count = std::clamp(items.count, 0, ROOM_ITEM_DISPLAY_MAX);
  for (int32_t i = 0; i < count; i++) updateRoomItem(items.records[i]);
  if (roomUpdatePass) logItemStates(items, count);
}

void drawItemIcon(const itemType* type, float x, float y, uint32_t flags) {
  if (!type) return;
  float scale = 1;
  // When several size bits are set the last test wins, so 2 and 16 together give a scale of 2.
  if (flags & 2) scale = 0.5f;
  if (flags & 4) scale = 0.72f;
  if (flags & 16) scale = 2.0f;
  if (flags & 32) scale = 1.28f;
  t_sprite s;
  s.reset();
  if (!itemImage(s, iconsImages, type->iconIndex, type)) return;
  s.setPixelSnap(1);
  s.setScale(scale);
  s.setPos(x, y);
  if (flags & 1) s.setColor(0x808080);
  putSprite(s);
  if (type->layerColour == 0 || !itemImage(s, iconsImages, type->iconIndex + 1, type)) return;
  const uint32_t c = uint32_t(type->layerColour) & 0xFFFFFF;
  // Halves the three channels in one step; the mask removes the bit that each channel would pass
  // to its neighbour. 0xFF8040 becomes 0x7F4020, which matches the grey used to dim the base icon.
  s.setColor(flags & 1 ? (c >> 1) & 0x7F7F7F : c);
  putSprite(s);
}
