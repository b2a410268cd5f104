// Loading and lookups of the quest type database.
#include "game/rules/characters/quest_types.h"

#include <cstring>

#include "engine/core/error.h"
#include "engine/files/file.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/rules/world/sai_types.h"

// Loads the quest records from disk into one fixed table, writes them back, and looks them up by
// id or by what their slots ask for. One exchange routine serves both reading and writing, so its
// order of calls is the file layout. The item, creature and sai tables must be filled first, since
// references become pointers into them as each record is read.
t_questTypes questTypes;

static const char* const QUEST_FILE = "data/questTypes.bin";
static const char* const QUEST_DAMAGED = "Quest database is damaged";

template <typename T, typename Table>
static int exchangeRefs(qv_file& file, T** refs, int n, Table& table) {
  // One at a time, so that a bad index still consumes its four bytes and is reported as such.
  int ok = 1;
  for (int i = 0; i < n; i++)
    ok &= file.exchangePointers(reinterpret_cast<void**>(&refs[i]), table.records, sizeof(T), 1, table.count);
  return ok;
}

int exchangeQuestType(questType& r, qv_file& file) {
  int ok = 1;
  file.exchangeBytes(r.name, QUEST_NAME_SIZE);
  file.exchange(r.id);
  file.exchange(r.rewardParam);
  file.exchange(r.nameLine);
  file.exchangeU32s(r.needKind, QUEST_SLOTS);
  ok &= exchangeRefs(file, r.needItem, QUEST_SLOTS, itemTypes);
  ok &= exchangeRefs(file, r.needBicho, QUEST_SLOTS, bichoTypes);
  file.exchangeU32s(r.needAmount, QUEST_SLOTS);
  ok &= exchangeRefs(file, r.needSai, QUEST_SLOTS, saiTypes);
  file.exchange(r.rewardKind);
  ok &= exchangeRefs(file, &r.rewardItem, 1, itemTypes);
  file.exchange(r.rewardQuantity);
  file.exchange(r.rewardModifier);
  file.exchange(r.firstText);
  file.exchange(r.param236);
  file.exchange(r.secondText);
  file.exchange(r.param244);
  // The file's 64 name bytes need not end in 0, so the last one is forced after a read.
  if (file.reading()) r.name[QUEST_NAME_SIZE - 1] = 0;
  return ok;
}

void initQuestTypes(t_questTypes* types) {
  // Leaves count at 0, so a missing file gives an empty table in which every id lookup is fatal.
  std::memset(types, 0, sizeof *types);
  loadQuestTypes(types);
}

void loadQuestTypes(t_questTypes* types) {
  qv_file file;
  if (!file.openRead(QUEST_FILE)) return;
  if (!crcFileCheck(file.data(), file.size())) appError("%s", QUEST_DAMAGED);
  uint32_t count = file.readU32();
  // Checked before the loop because records has room for only 48 entries.
  if (count > uint32_t(QUEST_TYPE_MAX)) appError("%s", QUEST_DAMAGED);
  for (uint32_t i = 0; i < count; i++) {
    int before = file.tell();
    int ok = exchangeQuestType(types->records[i], file);
    // The 64 name bytes plus 46 four-byte values (3 + 5 columns of 7 + 8) make 248; a field added
    // to the exchange alone stops the load here.
    if (file.tell() - before != QUEST_TYPE_RECORD_SIZE) appError("questType load missmatch");
    int32_t id = types->records[i].id;
    if (!ok || id < QUEST_ID_MIN || id > QUEST_ID_MAX) appError("%s", QUEST_DAMAGED);
  }
  types->count = int32_t(count);
  file.close();
}

int saveQuestTypes(const t_questTypes* types, const char* fileName) {
  qv_file file;
  if (!file.openWrite(fileName)) return 0;
  file.writeU32(uint32_t(types->count));
  for (int i = 0; i < types->count; i++) {
    // The exchange takes a modifiable record, while the table here is const.
    questType copy = types->records[i];
    exchangeQuestType(copy, file);
  }
  // Goes after the last record, as the load checks the whole file before reading the count.
  crcFileAppend(file);
  return file.close();
}

questType* findQuestType(t_questTypes* types, int32_t id) {
  for (int i = 0; i < types->count; i++)
    if (types->records[i].id == id) return &types->records[i];
  appError("Quest no encontrada");
}
questType* findQuestType(int32_t id) { return findQuestType(&questTypes, id); }

template <typename T>
static bool findSlot(T* const* column, const T* type, int* slot) {
  // Slots without a reference hold null, so a null type would otherwise match the first empty one.
  if (!type) return false;
  // The seventh slot is loaded and saved but not searched: a type found only at index 6 gives
  // false, and *slot keeps its old value.
  for (int k = 0; k < QUEST_COUNTED_SLOTS; k++) {
    if (column[k] == type) {
      if (slot) *slot = k;
      return true;
    }
  }
  return false;
}

bool questHasItemSlot(const questType* q, const itemType* type, int* slot) { return findSlot(q->needItem, type, slot); }
bool questHasCreatureSlot(const questType* q, const bichoType* type, int* slot) { return findSlot(q->needBicho, type, slot); }
bool questHasSaiSlot(const questType* q, const saiType* type, int* slot) { return findSlot(q->needSai, type, slot); }
