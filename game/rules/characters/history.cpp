// The quest log and the story slots: quests started, counted, checked and completed, the story
// dispatch of every world pass, and their chunks in the save file.
#include "game/rules/characters/history.h"

#include <cstring>

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/files/file.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/prota_update.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/story_scripts.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/rules/characters/view_link.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_text.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"

// Quests live in a fixed array of active entries plus a list of done ids, and both are held inside
// the character's history. startQuest appends an entry, the count functions raise its counters,
// and checkQuestRequirements compares them, or the items held, with what the quest type asks.
// updateHistory drives each pass: story scripts first, then updateQuests when an acknowledgement
// is pending, which pays the reward before moving the id from active to done. protaOfLog leads
// from a log back to its character, so a copied log can be queried but gives no rewards. The save
// functions nest a quest chunk inside the history chunk and share file.damaged as their failure
// signal.
void clearQuestLog(questLog* log) { std::memset(log, 0, sizeof *log); }

// Bytes of one story slot in the file.
constexpr int STORY_SLOT_BYTES = 12;
// The quest log of files older than version 20, which nothing reads any more.
constexpr int OLD_QUEST_LOG_BYTES = 272;

// Only word 0 goes into the file. The timer and the script's own words are not kept, so a script
// must be able to resume from its step alone.
void saveStorySlot(const int32_t* slot, qv_file& file) {
  writeChunkTag("QUES", file);
  file.writeU32(uint32_t(slot[0]));
  writeChunkTag("ques", file);
}

// The step is held in a local until the closing tag has been read, so a damaged file leaves the
// slot as it was.
int loadStorySlot(int32_t* slot, qv_file& file) {
  saveTag(file, "QUES");
  int32_t step = int32_t(saveU32(file));
  saveTag(file, "ques");
  if (file.damaged) return 0;
  slot[0] = step;
  return 1;
}

// The order here must match readQuestChunk field by field. The ready field is not written, and the
// reader leaves it at the 0 that clearQuestLog gave it.
void writeQuestChunk(const questLog* log, qv_file& file) {
  writeChunkTag("QUST", file);
  file.writeU32(uint32_t(log->activeCount));
  for (int i = 0; i < log->activeCount; i++) {
    const activeQuest& q = log->active[i];
    file.writeU32(q.type ? uint32_t(q.type->id) : 0);
    for (int c = 0; c < QUEST_COUNTED_SLOTS; c++) file.writeU32(uint32_t(q.counters[c]));
    // Two flags share one byte: tracked is bit 0 and mark is bit 1, so a quest with both writes 3.
    file.writeU8(uint8_t((q.tracked ? 1 : 0) | (q.mark ? 2 : 0)));
  }
  file.writeU32(uint32_t(log->doneCount));
  file.write(log->done, log->doneCount);
  writeChunkTag("qust", file);
}

// Answers null for an id that no quest type holds; readQuestChunk turns that into damage instead
// of keeping an entry without a type.
static questType* questTypeWithId(int32_t id) {
  for (int i = 0; i < questTypes.count; i++)
    if (questTypes.records[i].id == id) return &questTypes.records[i];
  return nullptr;
}

// The one done-or-active check the save reader adds: an id active twice, or both active and
// done, would stop the program later when that quest completes or is abandoned.
static bool questLogConsistent(const questLog* log) {
  // Each active entry is dereferenced without a null test. The reader calls this only while the
  // file is undamaged, which means that every entry got its type.
  for (int i = 0; i < log->activeCount; i++) {
    const int32_t id = log->active[i].type->id;
    for (int k = i + 1; k < log->activeCount; k++)
      if (log->active[k].type->id == id) return false;
    for (int d = 0; d < log->doneCount; d++)
      if (log->done[d] == id) return false;
  }
  return true;
}

// The log is cleared before reading and again on failure, so the caller gets either the whole log
// or an empty one, never a part.
int readQuestChunk(questLog* log, qv_file& file) {
  clearQuestLog(log);
  saveTag(file, "QUST");
  if (saveVersion < 20) {
    saveSkip(file, OLD_QUEST_LOG_BYTES);
  } else {
    uint32_t active = saveU32(file);
    // The count is checked before the loop because the array holds ten entries: a count of 11
    // marks the file damaged and no entry is read.
    if (active > uint32_t(QUEST_ACTIVE_MAX)) file.damaged = 1;
    for (uint32_t i = 0; i < active && !file.damaged; i++) {
      activeQuest& q = log->active[i];
      int32_t id = int32_t(saveU32(file));
      for (int c = 0; c < QUEST_COUNTED_SLOTS; c++) q.counters[c] = int32_t(saveU32(file));
      uint8_t flags = saveU8(file);
      q.type = questTypeWithId(id);
      if (!q.type) file.damaged = 1;
      q.tracked = flags & 1;
      q.mark = (flags >> 1) & 1;
      log->activeCount = int32_t(i + 1);
    }
    uint32_t done = saveU32(file);
    if (done > uint32_t(QUEST_DONE_MAX)) file.damaged = 1;
    if (!file.damaged) {
      // Done ids are one byte each, so their count is also the number of bytes to read. The limit
      // must be tested first, as the bytes go straight into the fixed array.
      saveBytes(file, log->done, int(done));
      log->doneCount = int32_t(done);
    }
    if (!file.damaged && !questLogConsistent(log)) file.damaged = 1;
  }
  saveTag(file, "qust");
  if (file.damaged) {
    clearQuestLog(log);
    return 0;
  }
  return 1;
}

void writeHistoryChunk(const history* h, qv_file& file) {
  writeChunkTag("HIST", file);
  // The slot count goes ahead of the slots so that a file with fewer or more of them than this
  // build can still be read.
  file.writeU32(STORY_SLOT_COUNT);
  for (int i = 0; i < STORY_SLOT_COUNT; i++) saveStorySlot(h->slots[i], file);
  writeQuestChunk(&h->log, file);
  writeChunkTag("hist", file);
}

int readHistoryChunk(history* h, qv_file& file) {
  saveTag(file, "HIST");
  // The slot count depends on the file's age: versions before 18 have no count and hold 8 slots,
  // 18 to 36 store it as a float, and 37 onwards as an integer.
  int64_t count = 8;
  if (saveVersion >= 37) {
    count = int64_t(saveU32(file));
  } else if (saveVersion >= 18) {
    float f = saveF32(file);
    // The range is tested before the cast because converting a float that does not fit is
    // undefined. A value that is not a number fails the test too and becomes -1, which the next
    // check treats as damage.
    count = f >= 0 && f < 1e9f ? int64_t(f) : -1;
  }
  // A count that could not fit in the remaining bytes is refused before the loop, so a broken
  // number cannot cause a very long run of reads.
  if (count < 0 || count * STORY_SLOT_BYTES > file.bytesLeft()) file.damaged = 1;
  for (int64_t i = 0; i < count && !file.damaged; i++) {
    int32_t dropped[STORY_SLOT_WORDS] = {};
    // Slots past the last known one are read into a throwaway array, which keeps the file position
    // right. With a count of 30, slots 28 and 29 are dropped.
    loadStorySlot(i < STORY_SLOT_COUNT ? h->slots[i] : dropped, file);
  }
  // This must follow the loop, since loadStorySlot overwrites word 0 and would lose the bit. A
  // finished step of -1 already has every bit set and stays -1.
  if (saveVersion < 28) h->slots[17][0] |= 0x80;
  if (saveVersion >= 4) readQuestChunk(&h->log, file);
  saveTag(file, "hist");
  return file.damaged ? 0 : 1;
}

void removeActiveQuest(questLog* log, int32_t id) {
  int n = log->activeCount < 0 ? 0 : log->activeCount > QUEST_ACTIVE_MAX ? QUEST_ACTIVE_MAX : log->activeCount;
  int at = 0;
  while (at < n && !(log->active[at].type && log->active[at].type->id == id)) at++;
  if (at == n) appError("Quest no existe");
  bool tracked = log->active[at].tracked != 0;
  // Later entries move down one place and the freed last one is blanked. With A, B, C and B
  // removed, C lands at index 1 and the count becomes 2. Pointers from findActiveQuest may then
  // refer to another quest, so fetch them again after a removal.
  for (int i = at; i + 1 < n; i++) log->active[i] = log->active[i + 1];
  log->active[n - 1] = activeQuest{};
  log->activeCount = n - 1;
  log->dirty = 1;
  if (tracked && log->activeCount > 0) log->active[log->activeCount - 1].tracked = 1;
}

namespace {

constexpr uint32_t QUEST_START_COLOUR = 0xFEFEFE;
constexpr int32_t TEXT_QUEST_STARTED = 774;
constexpr int SOUND_FIELD_QUEST_DONE = 43;
constexpr int32_t SAI_TYPE_FLAG_QUEST_GIVER = 16;
constexpr int32_t QUEST_REWARD_SKILL_FIRST = 12, QUEST_REWARD_SKILL_LAST = 23;

// Clamps the stored count to the array's size, so loops stay inside the ten entries even when the
// count itself is out of range.
int activeCountOf(const questLog* log) {
  return log->activeCount < 0 ? 0 : log->activeCount > QUEST_ACTIVE_MAX ? QUEST_ACTIVE_MAX : log->activeCount;
}

int doneCountOf(const questLog* log) {
  return log->doneCount < 0 ? 0 : log->doneCount > QUEST_DONE_MAX ? QUEST_DONE_MAX : log->doneCount;
}

// The character whose history holds the log; none for a log of no character (the view's copy).
prota* protaOfLog(const questLog* log) {
  for (int i = 0; i < protas.count && i < PROTA_MAX; i++)
    if (&protas.records[i].story.log == log) return &protas.records[i];
  return nullptr;
}

// Of a kind-1 slot's item: the character's bag over all modifiers on the simulating side, the
// streamed item list on a view that keeps no character of its own.
int32_t heldQuantity(const questLog* log, const itemType* type, bool plainOnly) {
  // plainOnly restricts the count to modifier 0, while -1 accepts any. The streamed list is asked
  // by type alone, so the flag makes no difference there.
  if (prota* p = protaOfLog(log)) return countItemsOfType(&p->items, type, plainOnly ? 0 : -1, -1);
  return sumItemListQuantity(&viewLink->items, type);
}

// Kills and sai uses are judged by the stored counter, items by what is held at this moment. A
// slot of another kind counts as met, so unused slots do not hold a quest back.
bool slotMet(const questLog* log, const activeQuest& q, int slot) {
  const questType* t = q.type;
  switch (t->needKind[slot]) {
    case QUEST_NEED_KILLS:
    case QUEST_NEED_SAI_USES: return q.counters[slot] >= t->needAmount[slot];
    case QUEST_NEED_ITEMS:
      return t->needItem[slot] && heldQuantity(log, t->needItem[slot], false) >= t->needAmount[slot];
    default: return true;
  }
}

// Sais of that type used anywhere on the map (a placement whose state is not 0).
int32_t usedSaisOnMap(const saiType* type) {
  // Placements store the type as an index, so the pointer has to come from saiTypes.records for
  // this subtraction to be valid.
  const int32_t index = int32_t(type - saiTypes.records);
  int32_t n = 0;
  for (int r = 0; r < MAP_ROOM_COUNT; r++) {
    const saiPlacementList& list = theWorldMap.sais[r];
    for (int i = 0; i < list.count && list.items; i++)
      if (list.items[i].type == index && list.items[i].state != 0) n++;
  }
  return n;
}

bool roomLootsItem(const room* r, const itemType* wanted) {
  // The room's placement list is consulted, not its living creatures, so a room whose looters are
  // already dead still qualifies. Placements with a type outside the table are skipped.
  const bichoPlacementList* list = r->bichoPlacements;
  if (!list) return false;
  for (int i = 0; i < list->count && list->items; i++) {
    const int32_t type = list->items[i].type;
    if (type < 0 || type >= bichoTypes.count) continue;
    for (int k = 0; k < BICHO_LOOT_SLOTS; k++)
      if (bichoTypes.records[type].lootItems[k] == wanted) return true;
  }
  return false;
}

bool roomHoldsTeam0(const room* r) {
  for (int i = 0; i < r->bichos.count; i++)
    if (r->bichos.bichos[i]->team == 0) return true;
  return false;
}

// Rooms whose creatures may loot a newly wanted item spawn again, so that they carry it. The
// room being simulated, and any room holding a player's body, keep their creatures: the
// running update walks the one, and a character under a team swap is not team 0.
void respawnRoomsLooting(const itemType* wanted) {
  for (int i = 0; i < rooms.count; i++) {
    room* r = &rooms.slots[i];
    if (r == rooms.updating || r == curRoom || roomHoldsPlayer(r) || roomHoldsTeam0(r)) continue;
    if (!roomLootsItem(r, wanted)) continue;
    releaseRoomBichos(&r->bichos);
    initRoomCreatures(r, 0);
  }
}

}  // namespace

int isQuestDone(const questLog* log, int32_t id) {
  for (int d = 0; d < doneCountOf(log); d++)
    if (log->done[d] == id) return 1;
  return 0;
}

// The pointer leads into the log's own array and stays good only until an entry is removed.
activeQuest* findActiveQuest(questLog* log, int32_t id) {
  for (int i = 0; i < activeCountOf(log); i++)
    if (log->active[i].type && log->active[i].type->id == id) return &log->active[i];
  return nullptr;
}

int isQuestActive(const questLog* log, int32_t id) { return findActiveQuest(const_cast<questLog*>(log), id) ? 1 : 0; }

// Room in the log is not part of this test: with ten quests active this can say yes and startQuest
// still answers 0.
int canStartQuest(const questLog* log, int32_t id) { return !isQuestDone(log, id) && !isQuestActive(log, id); }

activeQuest* firstNewQuest(questLog* log) {
  for (int i = 0; i < activeCountOf(log); i++)
    if (log->active[i].tracked) return &log->active[i];
  return nullptr;
}

// The id is not tested for being active or done already, so canStartQuest has to be asked first;
// otherwise the same quest could be entered twice.
int startQuest(questLog* log, int32_t id) {
  const int n = activeCountOf(log);
  if (n >= QUEST_ACTIVE_MAX) return 0;
  for (int i = 0; i < n; i++) log->active[i].tracked = 0;
  questType* type = findQuestType(id);
  activeQuest& q = log->active[n];
  // The entry is reset before use, so counters left by an earlier quest in this place cannot count
  // towards the new one.
  q = activeQuest{};
  q.type = type;
  q.tracked = 1;
  log->activeCount = n + 1;
  // The quest giver runs in the room pass, when no player is current: the line goes to the seat
  // of the character whose log it is.
  if (player* seat = findPlayerOfProta(protaOfLog(log)))
    queueMessageText(seat->queue, languageDictios[DICTIO_COMMON].getText(TEXT_QUEST_STARTED), QUEST_START_COLOUR);
  for (int slot = 0; slot < QUEST_COUNTED_SLOTS; slot++)
    if (type->needKind[slot] == QUEST_NEED_SAI_USES && type->needSai[slot]) {
      const int32_t used = usedSaisOnMap(type->needSai[slot]);
      // Uses made before the quest began count as well. If the quest needs 3 and the map already
      // has 5 used, the counter starts at 5 and the slot is met at once.
      q.counters[slot] = used;
    }
  for (int slot = 0; slot < QUEST_COUNTED_SLOTS; slot++)
    if (type->needKind[slot] == QUEST_NEED_ITEMS && type->needItem[slot]) respawnRoomsLooting(type->needItem[slot]);
  log->dirty = 1;
  return 1;
}

// Every slot is tested before anything is taken, so a quest that falls short costs the player
// nothing. For a log without a character, consume has no effect and the answer is still 1.
int checkQuestRequirements(questLog* log, activeQuest* entry, int consume) {
  if (!entry || !entry->type) return 0;
  for (int slot = 0; slot < QUEST_COUNTED_SLOTS; slot++)
    if (!slotMet(log, *entry, slot)) return 0;
  prota* p = protaOfLog(log);
  if (consume && p)
    for (int slot = 0; slot < QUEST_COUNTED_SLOTS; slot++)
      if (entry->type->needKind[slot] == QUEST_NEED_ITEMS && entry->type->needItem[slot])
        consumeItemsOfType(&p->items, entry->type->needItem[slot], entry->type->needAmount[slot]);
  return 1;
}

int checkActiveQuestById(questLog* log, int32_t id, int consume) {
  activeQuest* q = findActiveQuest(log, id);
  return q ? checkQuestRequirements(log, q, consume) : 0;
}

// Looks only at the last slot, which checkQuestRequirements leaves out. Unlike there, a slot that
// asks for nothing answers 0, and a character's items count only when they carry no modifier.
int isActiveQuestComplete(const questLog* log, int32_t id) {
  const activeQuest* q = findActiveQuest(const_cast<questLog*>(log), id);
  if (!q) return 0;
  const questType* t = q->type;
  constexpr int SLOT = QUEST_SLOTS - 1;
  switch (t->needKind[SLOT]) {
    case QUEST_NEED_KILLS:
    case QUEST_NEED_SAI_USES: return q->counters[SLOT] >= t->needAmount[SLOT];
    case QUEST_NEED_ITEMS: return t->needItem[SLOT] && heldQuantity(log, t->needItem[SLOT], true) >= t->needAmount[SLOT];
    default: return 0;
  }
}

void countQuestKill(questLog* log, const bichoType* type) {
  for (int i = 0; i < activeCountOf(log); i++) {
    activeQuest& q = log->active[i];
    int slot = 0;
    if (!q.type || !questHasCreatureSlot(q.type, type, &slot)) continue;
    // Counting stops at the amount asked. With 5 needed, the fifth kill moves the counter from 4
    // to 5; a sixth changes nothing and does not mark the log dirty.
    if (q.counters[slot] < q.type->needAmount[slot]) {
      q.counters[slot]++;
      log->dirty = 1;
    }
  }
}

void countQuestKill(prota* p, const bichoType* type) {
  if (p) countQuestKill(&p->story.log, type);
}

void countQuestSaiUse(questLog* log, const saiType* type) {
  for (int i = 0; i < activeCountOf(log); i++) {
    activeQuest& q = log->active[i];
    int slot = 0;
    if (!q.type || !questHasSaiSlot(q.type, type, &slot)) continue;
    if (q.counters[slot] < q.type->needAmount[slot]) {
      q.counters[slot]++;
      log->dirty = 1;
    }
  }
}

// Takes the items and pays out, but leaves the quest in the active list; updateQuests removes it
// and records it as done. Calling this alone would let the same quest pay again.
int completeQuest(questLog* log, int32_t id) {
  activeQuest* q = findActiveQuest(log, id);
  if (!q || !checkQuestRequirements(log, q, 1)) return 0;
  const questType* t = q->type;
  prota* p = protaOfLog(log);
  // A log without a character stops here. Nothing has been lost by then, because
  // checkQuestRequirements takes items only from a character's bag.
  if (!p) return 0;
  bicho* b = p->creature;
  room* r = curRoom ? curRoom : p->currentRoom;
  Registro* reg = r ? &r->registro : nullptr;
  if (b) {
    recordFxBichoGlitter(reg, b->uniqueId, 0xFFFFFF);
    if (r) queueSoundEvent(&r->sounds, gameSound.named[SOUND_FIELD_QUEST_DONE], int(b->x), int(b->y), 0);
  }
  addExperience(p, p->head.nextLevelExperience / 10);
  if (t->rewardItem && b && r)
    if (item* it = giveItemByName(&r->items, t->rewardItem->name, b->x + 40, b->y, 1)) {
      // The reward appears 40 pixels to the side of the body and 30 above it, moving upwards.
      // updateRoomItem turns the lying state into falling once it finds no tile there, so the item
      // drops to the floor.
      it->state = ITEM_LYING;
      it->y -= 30;
      it->vy = -100;
      it->modifier = t->rewardModifier;
      it->quantity = t->rewardQuantity;
    }
  if (t->rewardKind == QUEST_REWARD_SKILL) {
    // The reward parameter is shifted by 11 to give the skill number: 1 becomes 12 and 12 becomes
    // 23, the two ends of the accepted range. Other values are only logged, and the quest still
    // counts as completed.
    const int32_t skill = t->rewardParam + 11;
    if (skill >= QUEST_REWARD_SKILL_FIRST && skill <= QUEST_REWARD_SKILL_LAST)
      setSkillLevel(p, skill, 1);
    else
      logMisc.writeLinef("log_quests.txt", USER_FOLDER, "quest %d: reward skill %d outside the table, nothing learned",
                         int(id), int(skill));
  } else if (t->rewardKind == QUEST_REWARD_SKILL_POINTS) {
    addSkillPoints(p, t->rewardParam);
  }
  log->dirty = 1;
  return 1;
}

void markQuestDone(questLog* log, int32_t id) {
  if (doneCountOf(log) >= QUEST_DONE_MAX) appError("Quest done se pasa de la lista");
  if (isQuestDone(log, id)) appError("Quest done que ya está hecha");
  // Done ids are stored as single bytes, so quest ids must stay within 0..255 for isQuestDone to
  // find them again.
  log->done[log->doneCount++] = uint8_t(id);
  log->dirty = 1;
}

void updateQuests(questLog* log) {
  for (int i = 0; i < activeCountOf(log);) {
    activeQuest& q = log->active[i];
    if (q.ready != 1 || !q.type) {
      i++;
      continue;
    }
    // The id is copied out because q refers to a place in the array that removeActiveQuest fills
    // with the next quest.
    const int32_t id = q.type->id;
    if (curRoom)
      for (int s = 0; s < curRoom->sais.count; s++) {
        const sai& giver = curRoom->sais.sais[s];
        if (giver.type < 0 || giver.type >= saiTypes.count) continue;
        const saiType& st = saiTypes.records[giver.type];
        if (st.kind != SAI_QUEST_GIVER || !(st.flags & SAI_TYPE_FLAG_QUEST_GIVER) || st.link != id) continue;
        // The giver's glow and light are recorded before completeQuest decides, so they show even
        // when the completion is then refused.
        recordFxSaiGlow(curRegistro, giver.x, giver.y, st.image, 1);
        if (st.lightRadius)
          recordFxLight(curRegistro, float(giver.x), float(giver.y), 2.0f, float(st.colour), 150.0f);
      }
    // Only a completion that gave its reward ends the quest; one whose items went meanwhile
    // stays active, waiting for the giver again.
    if (!completeQuest(log, id)) {
      q.ready = 0;
      i++;
      continue;
    }
    // The index stays put after a removal, since the following quest has just moved into this
    // place and must be looked at next.
    removeActiveQuest(log, id);
    markQuestDone(log, id);
  }
}

void updateHistory(prota* p) {
  history& h = p->story;
  // The scripts run for the character's seat: the pass's current player for this step. A
  // character without a seat runs none.
  player* seat = findPlayerOfProta(p);
  if (gameMode == 0 && seat) {
    curPlayer = seat;
    // A script that hands the seat to another character ends this character's pass.
    for (int i = 0; i < STORY_SLOT_COUNT && seat->protaPtr == p; i++) runStoryScript(h.slots[i], i);
  }
  // Quests come after the scripts, so one that a script makes ready in this pass can complete in
  // the same pass. The acknowledgement is cleared either way and serves for one pass only.
  if (h.acknowledge) updateQuests(&h.log);
  h.acknowledge = 0;
  curPlayer = nullptr;
}
