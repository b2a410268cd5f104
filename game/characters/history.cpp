// The quest log and the story slots, and their chunks in the save file. Quests themselves and
// the story dispatch are still to come.
#include "game/characters/history.h"

#include <cstring>

#include "engine/core/error.h"
#include "engine/files/file.h"
#include "game/characters/quest_types.h"
#include "game/characters/save_game.h"
#include "game/shell/chunk_tags.h"

// Keeps a character's story steps and quest log, and moves them to and from the save file as
// nested tagged chunks. The history chunk holds the slots followed by the quest chunk, and the
// read order must match the write order exactly. Readers share the file's damaged flag: once it is
// raised the loops stop, and the callers get 0. Older layouts are chosen by saveVersion.
void clearQuestLog(questLog* log) { std::memset(log, 0, sizeof *log); }

// Bytes of one story slot in the file.
constexpr int STORY_SLOT_BYTES = 12;
// The quest log of files older than version 20, which nothing reads any more.
constexpr int OLD_QUEST_LOG_BYTES = 272;

void saveStorySlot(const int32_t* slot, qv_file& file) {
  writeChunkTag("QUES", file);
  file.writeU32(uint32_t(slot[0]));
  writeChunkTag("ques", file);
}

// Only word 0 is stored, so the slot's other words keep what they held. On damage the slot is not
// touched.
int loadStorySlot(int32_t* slot, qv_file& file) {
  saveTag(file, "QUES");
  int32_t step = int32_t(saveU32(file));
  saveTag(file, "ques");
  if (file.damaged) return 0;
  slot[0] = step;
  return 1;
}

void writeQuestChunk(const questLog* log, qv_file& file) {
  writeChunkTag("QUST", file);
  file.writeU32(uint32_t(log->activeCount));
  for (int i = 0; i < log->activeCount; i++) {
    const activeQuest& q = log->active[i];
    file.writeU32(q.type ? uint32_t(q.type->id) : 0);
    for (int c = 0; c < QUEST_COUNTED_SLOTS; c++) file.writeU32(uint32_t(q.counters[c]));
    // Bit 0 is tracked and bit 1 is mark, so 3 means both; readQuestChunk unpacks the same bits.
    file.writeU8(uint8_t((q.tracked ? 1 : 0) | (q.mark ? 2 : 0)));
  }
  file.writeU32(uint32_t(log->doneCount));
  file.write(log->done, log->doneCount);
  writeChunkTag("qust", file);
}

// The result points into the questTypes table, so the quest types must be loaded before a save is
// read.
static questType* questTypeWithId(int32_t id) {
  for (int i = 0; i < questTypes.count; i++)
    if (questTypes.records[i].id == id) return &questTypes.records[i];
  return nullptr;
}

int readQuestChunk(questLog* log, qv_file& file) {
  clearQuestLog(log);
  saveTag(file, "QUST");
  if (saveVersion < 20) {
    // The old block is stepped over and the log stays empty, which leaves the file at the closing
    // tag.
    saveSkip(file, OLD_QUEST_LOG_BYTES);
  } else {
    uint32_t active = saveU32(file);
    // Raising the flag here keeps the loop from running at all, so a count of 11 never indexes
    // past the ten entries.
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
    // The count is checked before the copy, as done has room for only 48 bytes.
    if (done > uint32_t(QUEST_DONE_MAX)) file.damaged = 1;
    if (!file.damaged) {
      saveBytes(file, log->done, int(done));
      log->doneCount = int32_t(done);
    }
  }
  saveTag(file, "qust");
  // Damage at any point drops the whole log, including quests already read.
  if (file.damaged) {
    clearQuestLog(log);
    return 0;
  }
  return 1;
}

void writeHistoryChunk(const history* h, qv_file& file) {
  writeChunkTag("HIST", file);
  file.writeU32(STORY_SLOT_COUNT);
  for (int i = 0; i < STORY_SLOT_COUNT; i++) saveStorySlot(h->slots[i], file);
  writeQuestChunk(&h->log, file);
  writeChunkTag("hist", file);
}

int readHistoryChunk(history* h, qv_file& file) {
  saveTag(file, "HIST");
  // Files before version 18 carry no count and have 8 slots; versions 18 to 36 store it as a
  // float, later ones as an integer.
  int64_t count = 8;
  if (saveVersion >= 37) {
    count = int64_t(saveU32(file));
  } else if (saveVersion >= 18) {
    float f = saveF32(file);
    // The range test comes before the cast, and a NaN fails it too, giving -1 and so damage.
    count = f >= 0 && f < 1e9f ? int64_t(f) : -1;
  }
  // Each slot needs 12 bytes, so a count of 28 requires at least 336 bytes left.
  if (count < 0 || count * STORY_SLOT_BYTES > file.bytesLeft()) file.damaged = 1;
  for (int64_t i = 0; i < count && !file.damaged; i++) {
    int32_t dropped[STORY_SLOT_WORDS] = {};
    // Slots beyond the 28 known are still read, into a throwaway array, to keep the file position
    // right.
    loadStorySlot(i < STORY_SLOT_COUNT ? h->slots[i] : dropped, file);
  }
  if (saveVersion < 28) h->slots[17][0] |= 0x80;
  if (saveVersion >= 4) readQuestChunk(&h->log, file);
  saveTag(file, "hist");
  return file.damaged ? 0 : 1;
}

void removeActiveQuest(questLog* log, int32_t id) {
  // The count is clamped to 0..10 so that the search stays inside the array.
  int n = log->activeCount < 0 ? 0 : log->activeCount > QUEST_ACTIVE_MAX ? QUEST_ACTIVE_MAX : log->activeCount;
  int at = 0;
  while (at < n && !(log->active[at].type && log->active[at].type->id == id)) at++;
  if (at == n) appError("Quest no existe");
  bool tracked = log->active[at].tracked != 0;
  for (int i = at; i + 1 < n; i++) log->active[i] = log->active[i + 1];
  // The last entry was copied down or is the one removed, so it is blanked. Removing the first of
  // three leaves two entries and clears index 2.
  log->active[n - 1] = activeQuest{};
  log->activeCount = n - 1;
  log->dirty = 1;
  if (tracked && log->activeCount > 0) log->active[log->activeCount - 1].tracked = 1;
}

void updateHistory(prota*) {}

activeQuest* firstNewQuest(questLog*) { return nullptr; }
void countQuestKill(prota*, const bichoType*) {}

// Least bodies until the quest log's rules are built: no quest is active, done or complete, none
// starts and nothing is counted.
int isQuestActive(const questLog*, int32_t) { return 0; }
int isActiveQuestComplete(const questLog*, int32_t) { return 0; }
int checkActiveQuestById(questLog*, int32_t, int) { return 0; }
int canStartQuest(const questLog*, int32_t) { return 0; }
int startQuest(questLog*, int32_t) { return 0; }
void completeQuest(questLog*, int32_t) {}
void countQuestSaiUse(questLog*, const saiType*) {}
