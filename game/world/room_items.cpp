// Items of the room display: their motion and their pictures, and the flying-object physics.
#include "game/world/room_items.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/characters/item.h"
#include "game/characters/item_types.h"
#include "game/effects/effect_manager.h"
#include "game/effects/hit_effects.h"
#include "game/effects/room_effects.h"
#include "game/shell/game.h"
#include "game/shell/game_utils.h"
#include "game/shell/resources.h"
#include "game/shell/sound.h"
#include "game/shell/sync_buffer.h"
#include "game/world/lighting.h"
#include "game/world/lit_sprites.h"
#include "game/world/room_draw.h"
#include "game/world/world_map.h"

namespace {

// The game sound manager's field of the dig sound of a burrowing item.
constexpr int SOUND_FIELD_DIG = 74;

// The tile of a pixel coordinate; far-off or broken values (a damaged speed) stay in range.
int tileOf(float v) {
  // The test is negated so that NaN, for which every comparison is false, also returns here. Both
  // limits come before the cast because converting an out-of-range float to int is undefined.
  if (!(v > -1e6f)) return -1;
  if (v > 1e6f) return 1 << 16;
  return int(v / 16.0f);
}

int solidAt(float px, float py) {
  // Without a current terrain nothing is solid, so objects fly and fall freely.
  if (!currentTerrain) return 0;
  return tileAt(*currentTerrain, tileOf(px), tileOf(py));
}

int solidTile(int col, int row) { return currentTerrain ? tileAt(*currentTerrain, col, row) : 0; }

// A sent position as a whole pixel; a damaged value stays in range.
int32_t truncatedPixel(float v) {
  if (!(v > -1e6f)) return -1000000;
  if (v > 1e6f) return 1000000;
  return int32_t(v);
}

}  // namespace

bool readRoomItem(syncBuffer* b, roomItem& r) {
  // Fields are read into a copy and stored only after the end mark is checked, so a failed read
  // leaves r as it was. Starting from r also keeps values this record doesn't carry, such as
  // quantity when the item isn't lying.
  roomItem in = r;
  int t = int16_t(syncGetShort(b));
  if (syncFailed(b)) return false;
  // -1 stands for no type and becomes a null pointer. Other values index itemTypes.records, so
  // they must be below its count.
  if (t < -1 || t >= itemTypes.count) return syncStreamError(b, "bad item type in room items");
  in.type = t < 0 ? nullptr : &itemTypes.records[t];
  in.used = 1;
  in.state = syncGetByte(b);
  in.modifier = syncGetByte(b);
  in.extra = syncGetByte(b);
  in.x = 0;
  in.angle = 0;
  if (in.state == ITEM_LYING) in.quantity = int32_t(syncGetInt(b));
  if (in.state == ITEM_FLYING) {
    in.timer1 = syncGetFloat(b);
    in.timer2 = syncGetFloat(b);
    in.angle = syncGetFloat(b);
  }
  // Worn and carried items have no position in the stream. The fields read depend on the state, so
  // the order and conditions here must match the sender's exactly.
  if (in.state != ITEM_WORN && in.state != ITEM_CARRIED) {
    in.dir = int8_t(syncGetByte(b));
    in.x = syncGetFloat(b);
    in.y = syncGetFloat(b);
    in.vx = syncGetFloat(b);
    in.vy = syncGetFloat(b);
    // The owner is present only when gameMode is not 0. If the two ends disagreed on the mode, the
    // bytes after it would be read out of step.
    if (gameMode != 0) in.owner = int32_t(syncGetInt(b));
    if (!syncFailed(b)) {
      in.trailX = truncatedPixel(in.x);
      in.trailY = truncatedPixel(in.y);
    }
  }
  if (syncFailed(b)) return false;
  // The end mark shows that the reader consumed exactly the fields that were sent.
  const uint8_t end = syncGetByte(b);
  if (syncFailed(b)) return false;
  if (end != SYNC_RECORD_END) return syncStreamError(b, "room item without its end");
  r = in;
  return true;
}

// count is how many slots the display walks, while n is how many records follow. Each record names
// its slot, so slots not mentioned keep their contents. If a record fails, the ones before it are
// already stored but items.count stays unchanged.
bool readRoomItems(syncBuffer* b, roomItemList& items) {
  int count = int16_t(syncGetShort(b));
  int n = int16_t(syncGetShort(b));
  if (syncFailed(b)) return false;
  if (count < 0 || count > ROOM_ITEM_DISPLAY_MAX) return syncStreamError(b, "bad room item count");
  if (n < 0 || n > ROOM_ITEM_DISPLAY_MAX) return syncStreamError(b, "bad room item record count");
  for (int k = 0; k < n; k++) {
    int slot = int16_t(syncGetShort(b));
    if (syncFailed(b)) return false;
    if (slot < 0 || slot >= ROOM_ITEM_DISPLAY_MAX) return syncStreamError(b, "bad room item slot");
    if (!readRoomItem(b, items.records[slot])) return false;
  }
  // The value is dropped, but it must still be read to leave the stream at the next chunk.
  syncGetShort(b);  // the selected slot: not the room display's business
  if (syncFailed(b)) return false;
  items.count = count;
  return true;
}


int32_t moveFlying(float* x, float* y, float* vx, float* vy, const itemType* type, float* timer1,
                   float* timer2, int32_t* state, int32_t* hitW, int32_t* hitH, int32_t dir) {
  const float dt = gameDt;
  const bool view = inViewPass != 0;
  // The new position uses the velocity from before this step. It stays in nx and ny until the end,
  // so *x and *y still hold the old position for the bounce of subtype 40.
  float nx = *x + *vx * dt, ny = *y + *vy * dt;
  int32_t flags = 0;
  const int32_t subtype = type->subtype;
  const int32_t motion = type->motionClass;

  if (subtype == 40) {
    *vy = std::min(*vy + 100.0f * dt, 400.0f);
    *vx = approach(*vx, 0.0f, 2.0f, 0.01f);
  } else if (subtype == 52) {
    *vy = std::min(*vy + 100.0f * dt, 400.0f);
  }

  if (motion == 2) {
    *timer1 += dt;
    // Every 0.2 s the object jumps 24 times vx at once, not scaled by dt: a vx of 2 gives 48 px.
    // The jump needs solid ground 36 px below the landing point, otherwise the object ends here.
    if (*timer1 > 0.2f) {
      float hop = nx + 24.0f * *vx;
      if (solidAt(hop, ny + 36.0f)) {
        nx = hop;
        *timer1 = 0;
        if (view) spawnFxFireBurst(curEffectManager, nx, ny + 30.0f);
      } else {
        if (view) spawnFxLight(curEffectManager, nx, ny - 30.0f, 1.4f, 0xF85500, 100.0f);
        *state = ITEM_GONE;
      }
    }
  }

  // timer2 is the time left, so the box grows as it runs down: 0 at 2.0, 15 at 1.5 and 45 at 0.5.
  if (motion == 5) {
    *hitW = *hitH = int32_t((2.0f - *timer2) * 30.0f);
    if (solidAt(nx, ny)) {
      flags |= FLIGHT_BOUNCED;
      // Takes back this step's sideways move before turning, so the object doesn't stay inside the
      // wall.
      nx -= *vx * dt;
      *vx = -*vx;
    }
  }

  if (motion == 11) {
    // s grows as timer2 runs down: at 1.0 it is 0.9 and the box is 27 high. In the last 0.3 s the
    // width is 0, so a wall met then doesn't report FLIGHT_HIT.
    const float s = 1.9f - *timer2;
    if (view && *timer2 > 0.5f) {
      *timer1 -= dt;
      if (*timer1 < 0) {
        spawnFxShard(curEffectManager, nx, ny - 4.0f * s + randomUpTo(8.0f * s), 10.0f * float(dir), 0,
                     -6.0f * float(dir), float(std::rand() % 8 - 4));
        *timer1 = randomUpTo(0.2f) + 0.05f;
      }
    }
    *hitW = *timer2 < 0.3f ? 0 : 40;
    *hitH = int32_t(s * 30.0f);
  }

  if (type->flightFlags & 8) {
    *timer1 += dt;
    // timer1 is set to 1000 after the puff, even if no effect could be spawned, so the following
    // steps don't pass this test again.
    if (view && *timer1 < 0.2f) {
      if (effectRecord* puff = spawnFxPuff(curEffectManager, nx, ny, uint32_t(type->glowColour), 1.5f, 1.3f, 0, 0.3f)) {
        float scale = randomUpTo(1.0f) + 4.0f;
        setFxScaleFromTo(puff, scale, scale);
        puff->fadeIn = 0.4f;
      }
      *timer1 = 1000.0f;
    }
  }

  if (motion == 3 || motion == 10) {
    *timer1 += dt;
    *vy -= 20.0f * dt;
    // Drag of 110 per second works against vx on either side of zero. A wall touched one pixel
    // ahead undoes the move and returns half the speed: 60 becomes -30.
    if (*vx > 0) {
      *vx -= 110.0f * dt;
      if (solidAt(nx + 1.0f, ny)) {
        nx -= *vx * dt;
        *vx *= -0.5f;
      }
    }
    if (*vx < 0) {
      *vx += 110.0f * dt;
      if (solidAt(nx - 1.0f, ny)) {
        nx -= *vx * dt;
        *vx *= -0.5f;
      }
    }
  }

  if (motion == 14 && engineClock.phasePulse[16] == 0 && currentTerrain) {
    // A pieza is 3 tiles wide and 5 high, or 48 by 80 px. For example x 100 is tile 6 and column
    // 2, y 170 is tile 10 and row 2.
    const int col = tileOf(nx) / 3, row = tileOf(ny) / 5;
    const bool onMap = col >= 0 && col < ROOM_COLS && row >= 0 && row < ROOM_ROWS;
    const pieza* grid = currentTerrain->piezas;
    const int kind = piezaKind(piezaAtClamped(grid, col, row));
    if (kind == PIEZA_OPEN || kind == PIEZA_WALL) {
      *state = ITEM_GONE;
    } else if (kind == PIEZA_FLOOR && view && onMap) {
      // The dirt rises from the floor line of the pieza, its lower edge: row 2 gives y 240.
      bool soft = isMoodPieza(grid, col, row) || isWoodenPieza(grid, col, row) || isSwampPieza(grid, col, row);
      spawnFxDirt(curEffectManager, nx, 80.0f * float(row + 1), soft ? 3 : 4);
      playSoundAt(gameSound.named[SOUND_FIELD_DIG], int(nx), int(ny), 500, 0);
    }
  }

  // A timer2 of 0 means no time limit. Otherwise it counts down, and reaching the end marks the
  // object gone, though the wall test below still runs in this step.
  if (*timer2 != 0) {
    *timer2 -= dt;
    if (*timer2 <= 0) {
      *timer2 = 0;
      *state = ITEM_GONE;
    }
  }

  // Motion class 11 looks three tiles, 48 px, ahead in its direction, so it stops when its front
  // reaches the wall.
  int col = tileOf(nx) + (motion == 11 ? 3 * dir : 0);
  const int row = tileOf(ny);
  if (!type->passesWalls && solidTile(col, row)) {
    // Subtype 40 goes back to its old position and turns round. No FLIGHT_WALL is set, so its
    // flight goes on.
    if (subtype == 40) {
      nx = *x;
      ny = *y;
      *vx = -*vx;
    } else {
      // Snaps to the left edge of the solid tile. In level flight the object is then moved out on
      // the side it came from: for tile 6, x becomes 96, then 95 when flying right or 112 when
      // flying left, and further by whole tiles while still solid. The room limits end both loops.
      nx = 16.0f * float(col);
      // Where the tile two rows up is open, the wall is low and the object is lifted 8 px.
      if (subtype == 52 && !solidTile(col, row - 2)) ny -= 8.0f;
      if (*vy == 0) {
        if (*vx > 0) {
          nx -= 1.0f;
          while (solidAt(nx, ny) && nx > 0) nx -= 16.0f;
        } else {
          while (solidAt(nx, ny) && nx < ITEM_ROOM_RIGHT) nx += 16.0f;
        }
      }
      if (view && motion == 11 && *timer2 > 0.2f) {
        if (effectRecord* splash = spawnEffect(curEffectManager, nx, ny - float(std::rand() % 8), 0)) {
          splash->colorFrom = splash->colorTo = 0x92A0FF;
          setFxScaleFromTo(splash, 0.8f, 1.0f);
          splash->vx = -(randomUpTo(2.0f) + 3.0f) * float(dir);
          splash->vy = randomUpTo(0.4f) - 0.2f;
          splash->ax = 2.0f * float(dir);
        }
      }
      if (*hitW != 0) flags |= FLIGHT_HIT;
      flags |= FLIGHT_WALL;
    }
  }

  *x = nx;
  *y = ny;
  return flags;
}

drawnItems drawnItemLog;

namespace {

constexpr int32_t FLIGHT_LIGHT = 0x1;
constexpr int32_t FLIGHT_BOBS = 1 << 13;
constexpr int32_t FLIGHT_ROLLS = 1 << 28;
constexpr int32_t FLIGHT_SQUEEZES = 1 << 14;
constexpr int32_t FLIGHT_PULSES = 1 << 15;
constexpr int32_t FLIGHT_UNLIT = 1 << 18;
// Tested against spellFlags, while the bits above are tested against flightFlags.
constexpr int32_t SPELL_UNLIT = 1 << 16;
constexpr float ITEM_FALL_ACCELERATION = 1000.0f;

bool solidUnder(float x, float y) {
  return currentTerrain && tileAt(*currentTerrain, int(x / 16.0f), int(y / 16.0f)) != 0;
}

// The gold types are eight consecutive ids starting at ITEM_TYPE_GOLD.
bool isFallingGold(const roomItem& r) {
  return r.state == ITEM_FALLING && r.type->id >= ITEM_TYPE_GOLD && r.type->id <= ITEM_TYPE_GOLD + 7;
}

bool drawnUnlit(const itemType* t) {
  const int32_t d = t->damageType;
  return d == 7 || d == 8 || d == 9 || d == 14 || (t->flightFlags & FLIGHT_UNLIT) || (t->spellFlags & SPELL_UNLIT);
}

void noteDrawnFlying(const roomItem& r) {
  drawnItems& d = drawnItemLog;
  if (r.state != ITEM_FLYING || d.count >= DRAWN_ITEM_MAX) return;
  d.names[d.count] = r.type->name;
  d.x[d.count] = int32_t(r.x);
  d.y[d.count] = int32_t(r.y);
  d.count++;
}

// The sprite of an item with a picture: where it stands, how it turns and its scale.
void drawRoomItem(roomItem& r) {
  const itemType* t = r.type;
  // Set before the picture check, so an item whose image is missing still gets its hit box.
  r.hitW = 20;
  r.hitH = 6;
  if (!weaponImages || !weaponImages->getImage(t->imageIndex)) return;
  noteDrawnFlying(r);
  const float time = float(engineClock.total);
  t_sprite s;
  s.reset();
  s.setImage(weaponImages, t->imageIndex);
  s.setAlign(2, 1);
  s.setPixelSnap(1);
  float drawnY = r.y;
  if (t->flightFlags & FLIGHT_BOBS) {
    // Using x as the phase keeps items at different places from bobbing in unison. Pixel snap goes
    // off so the 3 px sway isn't rounded to whole pixels.
    drawnY = r.y + 3.0f * std::cos(5.0f * time + r.x);
    s.setPixelSnap(0);
  }
  float angle = std::trunc(r.angle);
  if (t->flightFlags & FLIGHT_ROLLS) {
    // The roll follows the distance travelled, two degrees per pixel, so it needs no stored angle.
    // Leftward flight mirrors both picture and turn.
    angle = std::trunc(2.0f * r.x);
    if (r.vx < 0) {
      s.setFlipX(1);
      angle = std::trunc(-2.0f * r.x);
    }
  }
  if (t->trailParam1 == 5) drawnY = r.y + 8.0f * std::cos(10.0f * time);
  float drawnAngle = angle;
  if (r.state == ITEM_FLYING || r.state == ITEM_FIXED) {
    s.setAlign(2, 2);
    s.setPos(r.x, drawnY);
    // These subtypes point along their velocity. vy is negated because y grows downwards on
    // screen. Rolling items are left out, as their angle comes from x.
    if ((t->subtype == 32 || t->subtype == 50) && !(t->flightFlags & FLIGHT_ROLLS)) {
      const float a = angleOfVector(r.vx, -r.vy);
      drawnAngle = a - 90.0f;
      if (a > -90.0f && a < 90.0f) s.setFlipX(1);
    } else if (r.vx <= 0) {
      drawnAngle = angle + 90.0f;
    } else {
      drawnAngle = -90.0f - angle;
      s.setFlipY(1);
    }
  } else if (t->standOffset != 0) {
    s.setPos(r.x, s.height + drawnY - float(t->standOffset));
  } else {
    s.setFlipY(1);
    s.setPos(r.x, drawnY + float(t->lieOffset));
  }
  if (drawnAngle != 0) s.setAngle(drawnAngle);
  float sx = t->spriteScale, sy = t->spriteScale;
  if (t->flightFlags & FLIGHT_SQUEEZES) sx *= std::cos(10.0f * time);
  if (t->flightFlags & FLIGHT_PULSES) {
    sx *= std::cos(20.0f * time);
    sy *= std::cos(20.0f * time);
  }
  s.setScaleXY(sx, sy);
  s.updateVertices();
  // Falling gold glints in place of its sprite; the glint is the room-items effects' own.
  if (isFallingGold(r)) return;
  if (drawnUnlit(t)) drawSpriteShadow(roomLight, s);
  else drawSpriteLit(roomLight, s, 0);
}

}  // namespace

int32_t stepRoomItem(roomItem& r) {
  switch (r.state) {
    case ITEM_FLYING: {
      const int32_t flags = moveFlying(&r.x, &r.y, &r.vx, &r.vy, r.type, &r.timer1, &r.timer2, &r.state, &r.hitW,
                                       &r.hitH, r.dir);
      // The light is set one step back, since r.x has already been moved.
      if ((flags & FLIGHT_HIT) && (r.type->flightFlags & FLIGHT_LIGHT) && inViewPass)
        spawnFxLight(curEffectManager, r.x - r.vx * gameDt, r.y, 1.5f, float(r.type->glowColour), 100.0f);
      if (flags & FLIGHT_WALL) r.used = 0;
      return flags;
    }
    case ITEM_FIXED:
      return 0;
    default:
      // On solid ground a falling item becomes landed, with its sound, and the next step turns it
      // into lying, so the sound plays once per fall. A lying item that loses its ground starts
      // falling again.
      if (!r.type->passesWalls && solidUnder(r.x, r.y)) {
        if (r.state == ITEM_FALLING) {
          r.state = ITEM_LANDED;
          if (r.type->castSound > 0) playSound(r.type->castSound, 1.0f, 0, 0, 0);
        } else {
          r.state = ITEM_LYING;
        }
        // Integer division moves y up to the top of its tile: 250 becomes 240.
        r.y = float(int32_t(r.y) / 16 * 16);
      } else {
        r.state = ITEM_FALLING;
        r.y += r.vy * gameDt;
        r.vy += ITEM_FALL_ACCELERATION * gameDt;
      }
      return 0;
  }
}

void updateRoomItem(roomItem& r) {
  // The steps below read r.type without checking it, so an item without a type must stop here.
  if (!r.used || !r.type) return;
  if (roomUpdatePass) {
    stepRoomItem(r);
    return;
  }
  if (silhouettePass || r.type->imageIndex == -1) return;
  drawRoomItem(r);
}

void drawRoomItems(roomItemList& items) {
  if (curEffectManager) curEffectManager->drawPass = 2;
  // count is limited again so the loop can't run past the records.
  const int32_t count = items.count < ROOM_ITEM_DISPLAY_MAX ? items.count : ROOM_ITEM_DISPLAY_MAX;
  for (int32_t i = 0; i < count; i++) updateRoomItem(items.records[i]);
}

void drawItemIcon(const itemType* type, float x, float y, uint32_t flags) {
  if (!type || !iconsImages || type->iconIndex < 0 || !iconsImages->getImage(type->iconIndex)) return;
  // Later bits win when several sizes are set: 2 and 4 together give 0.72.
  float scale = 1;
  if (flags & 2) scale = 0.5f;
  if (flags & 4) scale = 0.72f;
  if (flags & 16) scale = 2.0f;
  if (flags & 32) scale = 1.28f;
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  s.setImage(iconsImages, type->iconIndex);
  s.setPixelSnap(1);
  s.setScale(scale);
  s.setPos(x, y);
  if (flags & 1) s.setColor(0x808080);
  putSprite(s);
  // The coloured layer is the image right after the icon, drawn second so it lies on top.
  if (type->layerColour != 0 && iconsImages->getImage(type->iconIndex + 1)) {
    s.setImage(iconsImages, type->iconIndex + 1);
    uint32_t c = uint32_t(type->layerColour);
    // Halves each channel for a dimmed icon. The mask removes the bit shifted in from the channel
    // above: 0xFF8040 becomes 0x7F4020.
    s.setColor(flags & 1 ? (c >> 1) & 0x7F7F7F : c);
    putSprite(s);
  }
}
