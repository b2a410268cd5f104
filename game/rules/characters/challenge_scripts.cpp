// The challenge scripts of story slots 20..27: each watches the single-player game for the
// condition of its challenges and completes them when it is met. A challenge is only looked at
// while it is unlocked; a slot whose challenges are all locked or done does nothing that frame.
#include "game/rules/characters/challenge_scripts.h"

#include <cstring>

#include "engine/core/clock.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/history.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/story_scripts.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/creature_services.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/base/game_state.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"

namespace {

constexpr int STAT_DAMAGE_TAKEN = 5, STAT_BOSS_FIVE_HITS = 23;
constexpr int EFFECT_SPOILS_STILLNESS = 55;
constexpr float SLOT21_SHOW_AFTER = 4, SLOT21_GOAL = 18;
constexpr float SLOT23_RUN = 51, SLOT23_SHOWN_BELOW = 61;
constexpr float SLOT25_RUN = 60, SLOT25_PAUSE = 2, SLOT25_LEFT = 250, SLOT25_RIGHT = 750;
constexpr int SLOT23_ROOM_CREATURES = 30;
constexpr int SLOT27_FOLLOWERS = 4, SLOT27_QUEST = 61;

struct challengeCall {
  prota* p;
  bicho* b;
  int32_t* slot;
};

int32_t& step(challengeCall& c) { return c.slot[0]; }
float timer(const challengeCall& c) { return storySlotTimer(c.slot); }
void setTimer(challengeCall& c, float t) { setStorySlotTimer(c.slot, t); }

// The frame delta, standing still while seat 0's notice waits for its acknowledgement.
float realDelta() { return players.seats[0].queue.notice ? 0.0f : float(engineClock.dt); }

int32_t roomKind(const challengeCall& c) {
  const room* r = c.p->currentRoom;
  return r ? theWorldMap.rooms[roomIndex(r->x, r->y, r->z)].kind : -1;
}

bool inRoomOfLocation(const challengeCall& c, int code) {
  int x, y, z, col, row;
  const room* r = c.p->currentRoom;
  return r && findLocation(code, &x, &y, &z, &col, &row, 0) && r->x == x && r->y == y && r->z == z;
}

bool roomCarriesCode(const room* r, int code) {
  int col, row;
  return r && findPiezaWithCode(r->terrain.piezas, code, &col, &row);
}

// Damage taken since the slot's previous call (word 2 keeps the count seen).
bool hurtSinceLastCall(challengeCall& c) {
  const int32_t taken = c.p->estadisticas[STAT_DAMAGE_TAKEN];
  const bool hurt = taken > c.slot[2];
  c.slot[2] = taken;
  return hurt;
}

int32_t heldOfTypeId(const challengeCall& c, int32_t typeId, int32_t modifier) {
  const itemType* t = findItemType(typeId);
  return t ? countItemsOfType(&c.p->items, t, modifier, -1) : 0;
}

// Slot 20: from the room of location 2 to the room of location 22 without a scratch.
void slotUnscathed(challengeCall& c) {
  if (!isRetoUnlocked(0)) {
    step(c) = -1;
    return;
  }
  if (step(c) == 0 && inRoomOfLocation(c, 2)) step(c) = 1;
  if (!inRoomOfLocation(c, 22)) return;
  if (step(c) == 1 && protas.count > 0 && protas.records[0].estadisticas[STAT_DAMAGE_TAKEN] == 0) completeReto(0);
  step(c) = -1;
}

// Slot 21: 18 seconds off the ground.
void slotAirborne(challengeCall& c) {
  if (!isRetoUnlocked(1)) return;
  setTimer(c, timer(c) + gameDt);
  const int32_t s = c.b->state;
  if (s != BICHO_FALLING_OFF && s != BICHO_IN_AIR && s != BICHO_ON_STAIRS) {
    setTimer(c, 0);
    return;
  }
  if (timer(c) > SLOT21_SHOW_AFTER) retos.countdown = SLOT21_GOAL - timer(c);
  if (timer(c) > SLOT21_GOAL) {
    completeReto(1);
    setTimer(c, 0);
  }
}

// Slot 22: what the bag holds, looked at once a second.
void slotHoard(challengeCall& c) {
  const bool potions = isRetoUnlocked(2), coins = isRetoUnlocked(6);
  if ((!potions && !coins) || secondPulse == 0) return;
  if (potions) {
    int32_t n = 0;
    for (int i = 0; i < c.p->items.count; i++) {
      const itemType* t = c.p->items.items[i].type;
      if (t && (t->subtype == 26 || t->id == 6032)) n++;
    }
    if (n >= 18) completeReto(2);
  }
  if (coins) {
    static const int32_t COINS[] = {5000, 5001, 5002, 5004, 5005, 5006, 5007, 5008, 9101};
    bool all = true;
    for (int32_t id : COINS) all = all && heldOfTypeId(c, id, 0) == 666;
    if (all) completeReto(6);
  }
}

// Slot 23: from marker 41 to marker 27 in 51 seconds, unhurt, in a room still full of foes.
void slotRace(challengeCall& c) {
  if (!isRetoUnlocked(3)) return;
  const bool hurt = hurtSinceLastCall(c);
  room* r = c.p->currentRoom;
  if (roomCarriesCode(r, 27) && r->bichos.count < SLOT23_ROOM_CREATURES) {
    retos.status[3] = -1;
    return;
  }
  if (step(c) == 0) {
    if (!isBichoOnMarker(c.b, 41)) return;
    step(c) = 1;
    setTimer(c, SLOT23_RUN);
    return;
  }
  if (step(c) != 1) return;
  if (timer(c) >= 0 && timer(c) <= SLOT23_SHOWN_BELOW) retos.countdown = timer(c);
  setTimer(c, timer(c) - realDelta());
  if (timer(c) <= 0 || hurt) {
    step(c) = 0;
    return;
  }
  if (isBichoOnMarker(c.b, 27)) {
    completeReto(3);
    step(c) = 0;
  }
}

// Slot 24: how a boss was beaten, told by the boss event.
void slotBossWays(challengeCall& c) {
  const int32_t event = retos.bossEvent;
  if (event == 0) return;
  retos.bossEvent = 0;
  if (!isRetoUnlocked(event)) return;
  bool met = false;
  switch (event) {
    case 4: met = heldOfTypeId(c, 8001, -1) >= 8; break;
    case 5: met = c.p->estadisticas[STAT_BOSS_FIVE_HITS] == 0; break;
    case 7: met = skillLevel(c.p, 10) == 1 && skillLevel(c.p, 8) == 1; break;
    case 9: case 14: met = true; break;
    case 10: met = difficulty >= 2; break;
    default: break;
  }
  if (met) completeReto(event);
}

// Slot 25: a minute standing in the middle of a kind-1 room, unhurt.
void slotStandFirm(challengeCall& c) {
  if (!isRetoUnlocked(8)) return;
  const bool hurt = hurtSinceLastCall(c);
  const bool inside = roomKind(c) == 1 && c.b->x >= SLOT25_LEFT && c.b->x <= SLOT25_RIGHT;
  const bool spoiled = c.b->effectTimer[EFFECT_SPOILS_STILLNESS] > 0;
  switch (step(c)) {
    case 0:
      if (!inside || spoiled) return;
      step(c) = 1;
      setTimer(c, SLOT25_RUN);
      return;
    case 1:
      if (hurt || !inside || spoiled) {
        step(c) = 2;
        setTimer(c, 0);
        return;
      }
      retos.countdown = timer(c);
      setTimer(c, timer(c) - realDelta());
      if (timer(c) <= 0) {
        completeReto(8);
        step(c) = -1;
      }
      return;
    case 2:
      setTimer(c, timer(c) + realDelta());
      if (timer(c) >= SLOT25_PAUSE) step(c) = 0;
      return;
    default: return;
  }
}

// Slot 26: rooms reached on the hardest difficulty, or without certain kills.
void slotRooms(challengeCall& c) {
  const int32_t kind = roomKind(c);
  if (isRetoUnlocked(11) && kind == 2 && difficulty == 3) completeReto(11);
  if (isRetoUnlocked(12) && kind == 3 && c.p->estadisticas[ESTADISTICAS_KILLS + 22] == 0 &&
      c.p->estadisticas[ESTADISTICAS_KILLS + 213] == 0)
    completeReto(12);
}

int countFollowers(const challengeCall& c, const char* typeName) {
  room* r = c.p->currentRoom;
  int n = 0;
  for (int i = 0; r && i < r->bichos.count; i++) {
    const bicho* f = r->bichos.bichos[i];
    if (f->masterId == c.b->uniqueId && std::strcmp(f->typeCopy.name, typeName) == 0) n++;
  }
  return n;
}

// Slot 27: four freed goblins led from a kind-4 room to a kind-5 room, none of the party struck.
void slotEscort(challengeCall& c) {
  if (!isRetoUnlocked(13)) return;
  const int32_t kind = roomKind(c);
  if (step(c) == 0) {
    if (kind != 4 || !isQuestDone(&c.p->story.log, SLOT27_QUEST)) return;
    if (countFollowers(c, "trasgo libre") < SLOT27_FOLLOWERS) return;
    step(c) = 1;
    retos.failureMark = 0;
    return;
  }
  if (step(c) != 1) return;
  if (countFollowers(c, "trasgo libre") < SLOT27_FOLLOWERS || retos.failureMark) {
    step(c) = -1;
    return;
  }
  if (kind == 5) completeReto(13);
}

}  // namespace

void runChallengeScript(int32_t* slot, int index) {
  if (!curPlayer || !curPlayer->protaPtr || !curPlayer->protaPtr->creature || slot[0] == -1) return;
  challengeCall c{curPlayer->protaPtr, curPlayer->protaPtr->creature, slot};
  switch (index) {
    case 20: slotUnscathed(c); break;
    case 21: slotAirborne(c); break;
    case 22: slotHoard(c); break;
    case 23: slotRace(c); break;
    case 24: slotBossWays(c); break;
    case 25: slotStandFirm(c); break;
    case 26: slotRooms(c); break;
    case 27: slotEscort(c); break;
    default: break;
  }
}
