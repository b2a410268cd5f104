// The characters' frame update and their experience.
#include "game/rules/characters/prota_update.h"

#include <cmath>
#include <cstring>

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/files/file.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/equipment.h"
#include "game/rules/characters/history.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_moves.h"
#include "game/rules/creatures/shortcuts.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/base/game_words.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/stream/web_result.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_text.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"

namespace {

constexpr int32_t EFFECT_LEVEL_UP = 99;
constexpr float LEVEL_UP_SECONDS = 3.0f;
constexpr int32_t EFFECT_TEAM_SWAP = 93;
constexpr int SOUND_FIELD_LEVEL_UP = 42;
constexpr uint32_t LEVEL_UP_COLOUR = 0xFFFF00;
constexpr int TEXT_LEVEL = 74, TEXT_REACHED = 61, TEXT_LEVEL_UP_TAIL = 75;
constexpr int32_t ROOM_LEVEL_SLOW_XP = 17;
constexpr int STAT_PLAY_TIME = 1, STAT_ROOMS_VISITED = 2, STAT_KILLS = 7;

// A timer of exactly 0 means the effect is off; other values count as running.
bool effectOn(const bicho* b, int slot) { return b->effectTimer[slot] != 0.0f; }

const roomRecord* recordOfRoom(const room* r) {
  if (!r) return nullptr;
  return &theWorldMap.rooms[roomIndex(r->x, r->y, r->z)];
}

// Gives 0 without a room, so addExperience then treats a character of level 4 or more as far above
// the room.
int32_t roomLevelOf(const room* r) {
  const roomRecord* rec = recordOfRoom(r);
  return rec ? roomLevel(*rec) : 0;
}

// The host tries out a custom map from the editor: no experience is counted.
bool testingCustomMap() { return editModeWorld != 0 && customMapGame != 0; }

// Recomputed from the finished challenges on each update, so the quantity of the points item is a
// derived value: a change made to it alone is overwritten. Spending has to go through
// challengePointsSpent. With finished scores of 10 and 20 and 5 spent, the item shows 25.
void challengePoints(prota* p) {
  // The entry after the last challenge has to be -1, which catches a table that no longer matches
  // RETO_COUNT.
  if (gRetoScoreLst[RETO_COUNT] != -1) appError("gRetoScoreLst must be updated");
  int32_t sum = 0;
  for (int i = 0; i < RETO_COUNT; i++) {
    retos.scores[i] = gRetoScoreLst[i];
    if (retos.status[i] == RETO_DONE) sum += retos.scores[i];
  }
  // A database without the challenge points has nothing to count them in.
  const itemType* type = findItemType(ITEM_TYPE_CHALLENGE_POINTS);
  if (!type) return;
  item* points = findItemByTypeId(&p->items, ITEM_TYPE_CHALLENGE_POINTS);
  if (!points) {
    const bicho* b = p->creature;
    points = giveItemByName(&p->items, type->name, b ? b->x : 0, b ? b->y : 0, 1);
  }
  if (points) points->quantity = sum - p->head.challengePointsSpent;
}

// The calls in the middle run with the current room globals pointing at this character's room, or
// all null when it has none. The four old values are put back at the end, so an early return added
// here would have to restore them as well.
void bagAndStory(prota* p) {
  room* savedRoom = curRoom;
  Registro* savedRegistro = curRegistro;
  soundEventQueue* savedSounds = curSoundEvents;
  bag* savedItems = curRoomItems;
  room* r = p->currentRoom;
  curRoom = r;
  curRegistro = r ? &r->registro : nullptr;
  curSoundEvents = r ? &r->sounds : nullptr;
  curRoomItems = r ? &r->items : nullptr;
  updateHistory(p);
  sortBagBy(&p->items, p->head.bagCapacity);
  rechargeItems(&p->items);
  updateEquipment(p->creature);
  curRoom = savedRoom;
  curRegistro = savedRegistro;
  curSoundEvents = savedSounds;
  curRoomItems = savedItems;
}

// The team is rebuilt from 0 on each update, so a value written elsewhere does not last. Seats of
// team 2 get 8 in a multiplayer game with mp_pvp on; the swap effect then turns 0 into 9 and 8
// into 10.
void updateTeam(prota* p, bicho* b) {
  int32_t team = 0;
  const player* seat = findPlayerOfProta(p);
  if (gameMode != 0 && gameWords->mp_pvp != 0 && seat && seat->team == 2) team = 8;
  if (effectOn(b, EFFECT_TEAM_SWAP)) team = team == 0 ? 9 : team == 8 ? 10 : 5;
  b->team = team;
}

// Entries of items that left the bag go; entries by type stay.
void pruneShortcuts(prota* p, shortcutList& list) {
  for (int32_t i = 0; i < list.count && i < SHORTCUT_MAX;) {
    const int32_t id = list.itemIds[i];
    // An item id of 0 marks an entry by type, which counts as found without a search of the bag.
    bool found = id == 0;
    for (int k = 0; !found && k < p->items.count; k++) found = p->items.items[k].instanceId == id;
    if (found) {
      i++;
      continue;
    }
    removeShortcut(list, i);  // the last entry moved into place i: look at it again
    list.changed = 1;
  }
}

// Keeps the body inside its room or moves it into the next; true when the room changed.
bool roomEdges(prota* p, bicho* b) {
  room* r = p->currentRoom;
  if (!r) return false;
  int32_t rx = r->x, ry = r->y, rz = r->z;
  const bool leaves = b->leavesRoom != 0;
  // Column 0 has no room on its left, so the body is held at 70 before the edge tests run.
  if (rx == 0 && b->x < 70) b->x = 70;
  if (b->x > PROTA_EDGE_RIGHT) {
    if (!leaves) {
      // The body rests one unit past the edge, so the test fires again on the next update and it
      // crosses as soon as leavesRoom is set. The other three edges work the same way.
      b->x = PROTA_EDGE_RIGHT + 1;
      b->vx = 0;
    } else {
      rx++;
      // The tests are strict, so a body placed exactly on the opposite edge is not sent straight
      // back.
      b->x = PROTA_EDGE_LEFT;
    }
  }
  if (b->x < PROTA_EDGE_LEFT) {
    if (!leaves) {
      b->x = PROTA_EDGE_LEFT - 1;
      b->vx = 0;
    } else {
      rx--;
      b->x = PROTA_EDGE_RIGHT;
    }
  }
  if (b->y > PROTA_EDGE_BOTTOM) {
    if (!leaves) {
      b->y = PROTA_EDGE_BOTTOM + 1;
      // A body on a ladder keeps its vertical speed here.
      if (b->state != BICHO_ON_LADDER) b->vy = 0;
    } else if (ry >= MAP_ROOMS_Y - 1) {
      // Out of the map's bottom there is no room to fall into: the body goes back to its start
      // position, as it would fall again through the same room for ever.
      const int start = p->startIndex >= 0 && p->startIndex < START_POSITION_MAX ? p->startIndex : 0;
      const startPosition& at = partida.activeStarts[start];
      rx = at.roomX, ry = at.roomY, rz = at.roomZ;
      b->x = float(at.x);
      b->y = float(at.y);
      b->vx = b->vy = 0;
      markBichoPlayerChanged(b);
    } else {
      b->y = PROTA_EDGE_TOP;
      ry++;
    }
  }
  // A body in the air may rise above the top edge without changing rooms.
  if (b->y < PROTA_EDGE_TOP && b->state != BICHO_IN_AIR) {
    if (!leaves) {
      b->y = PROTA_EDGE_TOP - 1;
      b->vy = 0;
    } else {
      b->y = 490;
      ry--;
    }
  }
  if (testingCustomMap() && b->y < -92) {
    b->y = 490;
    ry--;
  }
  // The coordinates index both the room table and the visited words below, so a step past the
  // map's border is cut back first.
  rx = rx < 0 ? 0 : rx > MAP_ROOMS_X - 1 ? MAP_ROOMS_X - 1 : rx;
  ry = ry < 0 ? 0 : ry > MAP_ROOMS_Y - 1 ? MAP_ROOMS_Y - 1 : ry;
  rz = rz < 0 ? 0 : rz > MAP_LEVELS - 1 ? MAP_LEVELS - 1 : rz;
  bool changed = false;
  if (rx != r->x || ry != r->y || rz != r->z) {
    // The target and the list of creatures already chosen belong to the room being left, so both
    // are cleared with the move.
    b->targetId = 0;
    moveBichoToRoom(b, rx, ry, rz);
    if (room* next = getRoom(&rooms, rx, ry, rz)) p->currentRoom = next;
    std::memset(p->targetedIds, 0, sizeof p->targetedIds);
    p->targetedCount = 0;
    changed = true;
  }
  // One word per row and level, one bit per column. With ten levels, column 5, row 2, level 1 is
  // bit 5 of word 21.
  p->visited[ry * MAP_LEVELS + rz] |= 1u << rx;
  return changed;
}

void logros(prota* p) {
  if (!findPlayerOfProta(p)) return;
  bool set = false;
  // Items of subtype 33 with levels 1 to 10 stand for logros 20 to 29, so level 3 gives 22. The
  // search stops at the first unlock that succeeds; further ones come on later updates.
  for (int i = 0; i < p->items.count && !set; i++) {
    const itemType* t = p->items.items[i].type;
    if (!t || t->subtype != 33) continue;
    for (int32_t level = 1; level <= 10 && !set; level++)
      if (itemTypeLevel(t) == level) set = unlockLogro(p, 19 + level);
  }
  // The two tables are paired by position, and the logros are not in the order of the skills: 17
  // gives 43, 16 gives 45, 15 gives 44.
  static const int32_t SKILLS[8] = {12, 13, 14, 17, 16, 15, 18, 19};
  static const int32_t SKILL_LOGROS[8] = {40, 41, 42, 43, 45, 44, 46, 47};
  // Unlearned skills hold 255, so the test below 100 passes only for learned ones.
  for (int i = 0; i < 8; i++)
    if (p->head.skills[SKILLS[i]] < 100) unlockLogro(p, SKILL_LOGROS[i]);
}

void statistics(prota* p, bool roomChanged) {
  float playTime;
  // The word holds the bits of a float, so it is copied as bytes; an integer conversion would
  // spoil the stored time.
  std::memcpy(&playTime, &p->estadisticas[STAT_PLAY_TIME], sizeof playTime);
  playTime += gameDt;
  std::memcpy(&p->estadisticas[STAT_PLAY_TIME], &playTime, sizeof playTime);
  // roomEdges has already marked the new room as visited, so the recount includes it.
  if (roomChanged) p->estadisticas[STAT_ROOMS_VISITED] = countVisitedRoomsLevel0(p);
  if (!findPlayerOfProta(p)) return;
  // A count that jumps past a window misses its logro.
  static const int32_t KILL_WINDOWS[6] = {100, 500, 1000, 2000, 5000, 10000};
  const int32_t kills = p->estadisticas[STAT_KILLS];
  for (int i = 0; i < 6; i++)
    if (kills >= KILL_WINDOWS[i] && kills <= KILL_WINDOWS[i] + 20) unlockLogro(p, 30 + i);
  if (p->head.level >= 5) unlockLogro(p, 50);
  if (p->head.level >= 10) unlockLogro(p, 51);
}

// A result of the web services comes from another machine: an unknown item type or a quantity
// below one is dropped.
void webResultStep(prota* p) {
  webResult& result = *pendingWebResult;
  if (result.kind == WEB_RESULT_ITEM) {
    const itemType* type = findItemType(result.itemTypeId);
    bicho* b = p->creature;
    room* r = p->currentRoom;
    if (!type || result.quantity < 1) {
      logDropped("log_web.txt", USER_FOLDER, "dropped web result: item type %d, quantity %d",
                 int(result.itemTypeId), int(result.quantity));
    } else if (b && r) {
      if (item* it = giveItemByName(&r->items, type->name, b->x, b->y, 1)) {
        it->modifier = result.modifier;
        it->quantity = result.quantity;
        it->charges = result.charges;
        it->quality = result.quality;
        it->savedC = result.values[0];
        // The second value is taken only when the result passes its consistency check; otherwise 1
        // is stored.
        it->savedD = webResultConsistent(result) ? result.values[1] : 1;
      }
    }
  } else if (result.kind == WEB_RESULT_MESSAGE && players.count > 0) {
    queueMessageId(players.seats[0].queue, result.messageId);
  }
  // The slot is shared by all characters and emptied even if the result could not be delivered, so
  // the first character updated handles it and no later one repeats it.
  if (result.kind == WEB_RESULT_ITEM || result.kind == WEB_RESULT_MESSAGE) *pendingWebResult = webResult{};
}

void levelUpMessage(prota* p) {
  player* seat = findPlayerOfProta(p);
  if (!seat) return;
  const qv_dictio& common = languageDictios[DICTIO_COMMON];
  const wchar* reached = common.getText(TEXT_REACHED);
  wchar text[256];
  // A text that starts with an asterisk is left out, and the exclamation mark follows the level
  // number directly.
  if (reached[0] == u'*')
    wformat(text, 256, u"%ls %d!                   %ls", common.getText(TEXT_LEVEL), int(p->head.level),
            common.getText(TEXT_LEVEL_UP_TAIL));
  else
    wformat(text, 256, u"%ls %d %ls!                   %ls", common.getText(TEXT_LEVEL), int(p->head.level),
            reached, common.getText(TEXT_LEVEL_UP_TAIL));
  queueMessageText(seat->queue, text, LEVEL_UP_COLOUR);
}

}  // namespace

void updateProta(prota* p) {
  bicho* b = p->creature;
  if (!b) return;
  // The capacity counts tens: 3 allows 30. It is set before the steps below that add to or sort
  // the bag.
  p->items.kind1Limit = 10 * p->head.bagCapacity;
  if (secondParity != 0) countActiveEffects(b);
  challengePoints(p);
  bagAndStory(p);
  p->canAct = b->canAct && !p->cutscene ? 1 : 0;
  updateTeam(p, b);
  pruneShortcuts(p, p->shortcutsA);
  pruneShortcuts(p, p->shortcutsB);
  const bool roomChanged = roomEdges(p, b);
  logros(p);
  statistics(p, roomChanged);
  updateSummonItemCharges(p);
  webResultStep(p);
}

void updateProtas() {
  for (int i = 0; i < protas.count; i++)
    if (protas.records[i].creature) updateProta(&protas.records[i]);
  curRegistro = nullptr;
}

// The single-player cut comes first, then the percentage bonus of the items, both rounding down.
// At level 7 in a room of level 5, 100 becomes 25, and a bonus of 10 percent makes it 27.
void addExperience(prota* p, int32_t xp) {
  if (testingCustomMap() || xp == 0) return;
  bicho* b = p->creature;
  if (gameMode == 0) {
    const int32_t a = roomLevelOf(p->currentRoom), level = p->head.level;
    if (level > a + 3) xp /= 16;
    else if (level > a + 2) xp /= 8;
    else if (level > a + 1) xp /= 4;
    else if (level > a) xp /= 2;
  }
  if (b) {
    const float bonus = sumItemStat(&p->items, 7, 0, 0, 1);
    xp = int32_t(std::trunc(float(xp) + float(xp) * bonus / 100.0f));
  }
  p->head.experience += xp;
  if (gameMode != 0 && curRoom && b) recordFxFloatingNumber(curRegistro, xp, int32_t(b->x), int32_t(b->y - 40), 5);
  const int32_t next = p->head.nextLevelExperience;
  if (p->head.experience >= next) {
    // What exceeds the threshold carries over: 950 plus 120 against 1000 leaves 70 in the new
    // level. One call raises at most one level, and at the highest level experience stays at the
    // threshold.
    const int32_t rest = p->head.experience - next;
    p->head.experience = next;
    if (p->head.level < maxLevel()) {
      p->head.level++;
      p->head.experience = rest;
      p->head.skillPoints += difficulty == 3 ? 7 : difficulty == 2 ? 6 : 5;
      if (b) {
        if (curRegistro) recordFxLevelUp(curRegistro, b->uniqueId);
        // The body's maximum is still the old level's until the statistics are taken again.
        computeProtaStats(p);
        b->hp = float(b->maxHp);
        applyStatusEffect(b, EFFECT_LEVEL_UP, LEVEL_UP_SECONDS, 0);
        // Without a current sound queue the sound goes to the character's own room, and without a
        // room it is skipped.
        soundEventQueue* sounds = curSoundEvents ? curSoundEvents : p->currentRoom ? &p->currentRoom->sounds : nullptr;
        if (sounds) queueSoundEvent(sounds, gameSound.named[SOUND_FIELD_LEVEL_UP], int32_t(b->x), int32_t(b->y), 0);
      }
      levelUpMessage(p);
    }
  }
  p->head.headChanged = 1;
}

void experienceForKill(prota* p, const bicho* killed, int32_t sharers) {
  const bichoType& t = killed->typeCopy;
  const int32_t next = p->head.nextLevelExperience;
  int32_t xp;
  if (gameMode == 0) {
    xp = t.intParam156 * 50;
    // One kill yields at most a twentieth of the level before the item bonus: at 1000 needed, a
    // parameter of 2 gives 100, cut to 50.
    const int32_t cap = next / 20;
    xp = xp < 0 ? 0 : xp > cap ? cap : xp;
    // Replaces the capped value whatever the creature: at 1000 needed, each kill gives 20.
    if (roomLevelOf(p->currentRoom) == ROOM_LEVEL_SLOW_XP) xp = next / 50;
  } else {
    // A boss gives fifteen times the next level's share.
    xp = int32_t(std::trunc((killed->typeCopy.moveType == MOVE_TYPE_BOSS ? double(next) * 15 : double(next)) / 80));
    // Counts levels above the creature's type: 100 at level 12 against level 10 becomes 16.
    const int32_t l = t.level, level = p->head.level;
    if (level > l + 5) xp = 0;
    else if (level > l + 4) xp /= 36;
    else if (level > l + 3) xp /= 24;
    else if (level > l + 2) xp /= 12;
    else if (level > l + 1) xp /= 6;
    else if (level > l) xp /= 3;
    // Each sharer gets the reduced amount, not a split of it: 100 becomes 80 for two and 66 for
    // three or more.
    const int32_t n = sharers > 3 ? 3 : sharers;
    if (n >= 2) xp = int32_t(std::trunc(double(xp) / (1 + 0.25 * double(n - 1))));
    if (l == 0) xp = 0;
  }
  addExperience(p, xp);
  // The kill counts even when it gave no experience.
  p->estadisticas[STAT_KILLS] += 1;
  const int32_t index = killed->type ? bichoTypeIndex(&bichoTypes, killed->type) : -1;
  // The 400 words from ESTADISTICAS_KILLS on reach exactly to the end of the 425, so a higher
  // index would write past the array.
  if (index >= 0 && index < 400) p->estadisticas[ESTADISTICAS_KILLS + index] += 1;
}

void giveKillExperience(prota* killer, const bicho* killed) {
  // Summoned creatures give neither experience nor a counted kill.
  if (!killer || !killed || killed->summonerId != 0) return;
  if (gameMode == 0) {
    experienceForKill(killer, killed, 1);
    return;
  }
  prota* sharing[PROTA_MAX];
  int32_t n = 0;
  for (int i = 0; i < protas.count; i++) {
    prota* p = &protas.records[i];
    // Sharing follows curRoom, not the killer's room, so the caller must have it set in
    // multiplayer; with none, nobody is credited.
    if (p->creature && curRoom && p->currentRoom == curRoom) sharing[n++] = p;
  }
  for (int32_t i = 0; i < n; i++) experienceForKill(sharing[i], killed, n);
}
