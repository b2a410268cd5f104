// The services every programmed boss step shares (see boss_framework.h).
#include "game/rules/creatures/boss_framework.h"

#include <cstring>

#include "engine/core/utils.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/prota_update.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/hit_pass.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/spawners.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/world/room_cache.h"

namespace bossFramework {

namespace {
// Gives boss code access to the current room's creatures, items, sounds and hit zones, turning
// float coordinates into clamped whole ones and doing nothing when a list is absent. The framework
// steps follow an order: frameworkAwake, which also hands out the contact attack id, then
// frameworkHit for blows until life is down to 1 and state 90 begins, then frameworkDeath after
// the dying time. Setting lastSentState to -1 marks the creature to be sent again.
constexpr int32_t ZONE_SOURCE_AREA = 2;
}

void setBox(bicho* b, float left, float top, float right, float bottom) {
  b->boxLeft = pix(left);
  b->boxTop = pix(top);
  b->boxRight = pix(right);
  b->boxBottom = pix(bottom);
}

bicho* summon(const char* name, float x, float y) {
  roomBichoList* list = currentRoomBichos;
  if (!list) return nullptr;
  bicho* c = allocBicho(&bichoPool);
  if (!c) return nullptr;
  initBichoByName(c, name, x, y);
  if (!addBichoToRoom(list, c, currentRoomIndex, 0)) {
    // A creature the room refuses goes back to the pool, or its slot would stay taken.
    releaseBicho(c);
    return nullptr;
  }
  return c;
}

int countOfName(const char* name) {
  roomBichoList* list = currentRoomBichos;
  if (!list) return 0;
  int32_t t = findBichoType(&bichoTypes, name, 0);
  // Type 0 is also a real record, so a result of 0 counts as found only when record 0 bears that
  // name.
  if (t <= 0 && std::strcmp(bichoTypes.records[0].name, name) != 0) return 0;
  return countRoomBichosOfType(list, &bichoTypes.records[t]);
}

bicho* roomCreatureById(uint32_t id) {
  roomBichoList* list = currentRoomBichos;
  return id && list ? getRoomBicho(list, id, 0) : nullptr;
}

item* bossMissile(bicho* b, const char* name, float x, float y, float vx, float vy) {
  if (!curRoomItems) return nullptr;
  // The sign of vx gives the spawn direction, 1 for a vertical shot, and the exact velocity is set
  // afterwards.
  item* it = spawnMovingItem(curRoomItems, name, pix(x), pix(y), vx < 0 ? -1 : 1, b->uniqueId, 0);
  if (!it) return nullptr;
  it->vx = vx;
  it->vy = vy;
  it->side = b->team;
  return it;
}

void queueBossSound(int32_t sound, float x, float y) {
  if (sound && curSoundEvents) queueSoundEvent(curSoundEvents, sound, pix(x), pix(y), 0);
}

hitZone* bossZone(bicho* b, int32_t id, float x1, float y1, float x2, float y2, int32_t damage, int32_t kind,
                  int32_t effect, int32_t p1, int32_t p2, float rehit, int32_t hits, uint32_t owner, int32_t direction,
                  int32_t areaTile, int32_t sound) {
  if (!curHitZones || id == 0) return nullptr;
  (void)b;
  return addHitZone(curHitZones, id, pix(x1), pix(y1), pix(x2), pix(y2), damage, kind, effect, p1, p2, rehit, hits,
                    owner, ZONE_SOURCE_AREA, direction, 0, areaTile, sound, 0);
}

bool frameworkAwake(bicho* b, bool hides, float hideX) {
  if (b->state == BICHO_BOSS_ASLEEP) {
    // The comparison keeps a boss already parked at hideX from being marked for sending again on
    // each step.
    if (hides && b->anchorX != hideX) {
      b->anchorX = hideX;
      b->lastSentState = -1;
    }
    return false;
  }
  if (!b->contactAttackId && curHitZones) b->contactAttackId = uint32_t(nextHitZoneId(curHitZones));
  return true;
}

bool frameworkHit(bicho* b, hitZone* z, bool* changed) {
  const int32_t before = pix(b->hp);
  bichoHit(b, z);
  // If a blow takes life from 5 to -7 it is put back to 1, so the boss lasts through its dying
  // time in state 90. The exact test against 1 below relies on this floor.
  if (b->hp < 1) b->hp = 1;
  if (changed) *changed = pix(b->hp) != before;
  if (pix(b->hp) != before) b->lastSentState = -1;
  if (b->hp == 1.0f) {
    b->state = 90;
    b->stateTimer = 0;
    b->lastSentState = -1;
    return true;
  }
  return false;
}

void frameworkDeath(bicho* b, float x, float y, int32_t coins, float coinX, int32_t experienceShare) {
  b->hp = 0;
  b->typeCopy.intParam632 = 0;  // the common death code plays no splash
  b->anchorX = x;
  b->anchorY = y;
  b->x = x;
  b->y = y;
  b->lastSentState = -1;
  // Other game modes stop here, before coins and experience. The share is a divisor and must not
  // be 0: a share of 4 gives a quarter of the next level.
  if (!singlePlayer()) return;
  if (coins > 0) dropCoins(coinX, y, coins);
  if (players.count > 0 && players.seats[0].protaPtr) {
    prota* p = players.seats[0].protaPtr;
    addExperience(p, protaNextLevelExperience(p) / experienceShare);
  }
}

}  // namespace bossFramework
