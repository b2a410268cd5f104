// The save slots and the game in progress: slot headers, the slot files written safely, the
// partida with its start positions, and the multiplayer tables a new game clears.
#include "game/rules/characters/save_slots.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/base/game_state.h"
#include "game/rules/world/world_map.h"

// Keeps the two lists of nine save slots, fills them from the files on disk, and holds the state
// of the game in progress. A slot counts as used only when its whole file has read well, so a list
// is a picture of the disk that has to be read again after a file changes. Storing a save first
// moves a damaged file out of the way and then writes the new one. Start positions go from the
// map's markers into an original and an active table, from which a character is given the lowest
// index nobody holds.
t_saveSlotList spSaveSlots;
t_saveSlotList mpSaveSlots;
t_partida partida;
uint32_t easyDamage = 0;
uint32_t wideSight = 0;

// The two flags are copies of the option words, brought down to 0 or 1, so this must run again
// whenever gameOptions changes.
void applyGameOptions() {
  easyDamage = gameOptions[4] ? 1 : 0;
  wideSight = gameOptions[3] ? 1 : 0;
}

void setDifficultyOptions(int32_t level) {
  // Options 1 to 5 are cleared first so that nothing of an earlier difficulty stays; option 0 is
  // left as it is. Level 0 ends with 1, 1, 0, 1, 0, which gives easyDamage 1 and wideSight 0.
  for (int i = 1; i <= 5; i++) gameOptions[i] = 0;
  if (level == 0) gameOptions[1] = gameOptions[2] = gameOptions[4] = 1;
  else if (level == 1) gameOptions[1] = 1;
  else gameOptions[3] = 1;
  applyGameOptions();
}

void saveSlotFileName(int mode, int slot, char* out, int size) {
  std::snprintf(out, size_t(size), mode ? "save/game_mp_%d.sav" : "save/game_%d.sav", slot);
}

static void clearSlot(t_saveSlot& s) {
  std::memset(&s, 0, sizeof s);
  // Difficulty 0 is a real level, so the zeroed field cannot stand for an unknown one.
  s.difficulty = -1;
  s.weaponTypeId = s.secondTypeId = s.wornTypeId = -1;
}

void readSaveSlots(t_saveSlotList* list, int mode) {
  std::memset(list, 0, sizeof *list);
  // The memset wiped the mode, and readSaveSlotHeader picks the file name by it, so it is set
  // again before the loop.
  list->mode = mode;
  for (int i = 0; i < SAVE_SLOT_COUNT; i++) readSaveSlotHeader(list, i);
}

int readSaveSlotHeader(t_saveSlotList* list, int slot) {
  if (slot < 0 || slot >= SAVE_SLOT_COUNT) return 0;
  t_saveSlot& s = list->slots[slot];
  clearSlot(s);
  char name[64];
  saveSlotFileName(list->mode, slot, name, sizeof name);
  saveHeader h;
  if (readSaveFileHeader(name, list->mode, &h) != SAVE_IMAGE_OK) return 0;
  noteSoundSlotFile(list->mode, slot);
  s.used = 1;
  widen(s.name, SAVE_NAME_SIZE, h.name);
  s.level = h.level;
  // The header comes from the disk: a play time that is no number counts as none.
  s.playSeconds = floatToIntClamped(h.playTime, 0, INT32_MAX);
  s.visitedRooms = h.visitedRooms;
  s.difficulty = h.version >= 41 ? h.difficulty : -1;
  s.uniqueId = h.uniqueId;
  // The file keys its flags by map id, the slot by the index findCustomMapPlayer returns. A map
  // that is not found, or whose index is 48 or more, is dropped.
  for (int i = 0; i < h.mapFlagCount; i++) {
    int index = findCustomMapPlayer(h.mapFlags[i].mapId, nullptr);
    if (index < 0 || index >= SAVE_SLOT_MAP_FLAGS) continue;
    s.mapFlags[index][0] = h.mapFlags[i].a;
    s.mapFlags[index][1] = h.mapFlags[i].b;
  }
  if (h.version >= 41) {
    s.weaponTypeId = h.weaponTypeId;
    s.secondTypeId = h.secondTypeId;
    s.wornTypeId = h.wornTypeId;
  }
  return 1;
}

int firstFreeSaveSlot(const t_saveSlotList* list) {
  for (int i = 0; i < SAVE_SLOT_COUNT; i++)
    if (!list->slots[i].used) return i;
  return -1;
}

int findSaveSlotByName(const t_saveSlotList* list, const wchar* name) {
  for (int i = 0; i < SAVE_SLOT_COUNT; i++) {
    const t_saveSlot& s = list->slots[i];
    if (s.used && wcompare(s.name, name) == 0) return i;
  }
  return -1;
}

void deleteSaveSlot(t_saveSlotList* list, int slot, int reread) {
  // An unused slot is refused, so a damaged file, which shows as free, is not deleted here. With
  // reread 0 the list still shows the slot as used until the caller reads it again.
  if (slot < 0 || slot >= SAVE_SLOT_COUNT || !list->slots[slot].used) return;
  char name[64];
  saveSlotFileName(list->mode, slot, name, sizeof name);
  deleteAppDataFile(name);
  if (reread) readSaveSlots(list, list->mode);
}

void keepDamagedSaveAside(int mode, int slot) {
  if (slot < 0 || slot >= SAVE_SLOT_COUNT) return;
  char name[64], path[FILE_NAME_MAX];
  saveSlotFileName(mode, slot, name, sizeof name);
  qv_fileHard::getAppDataFilename(name, USER_FOLDER, path, sizeof path);
  // What the player had stays on disk when it cannot be read: a refused save is kept aside
  // rather than overwritten by a click on a slot that showed as free.
  saveHeader h;
  if (readSaveFileHeader(name, mode, &h) == SAVE_IMAGE_DAMAGED) {
    char kept[FILE_NAME_MAX + 16];
    std::snprintf(kept, sizeof kept, "%s.damaged", path);
    // An earlier kept file is removed first, because on some platforms a rename onto an existing
    // name fails. One damaged file per slot is kept, the latest.
    std::remove(kept);
    std::rename(path, kept);
  }
}

bool saveGameToFile(const uint8_t* bytes, int size, int slot) {
  if (slot < 0 || slot >= SAVE_SLOT_COUNT || !bytes || size <= 0) return false;
  int mode = gameMode == 0 ? 0 : 1;
  // This has to come before the write, which replaces whatever the slot's file held.
  keepDamagedSaveAside(mode, slot);
  char name[64];
  saveSlotFileName(mode, slot, name, sizeof name);
  return qv_fileHard::writeWholeFile(name, USER_FOLDER, bytes, size) != 0;
}

// ---- the game in progress ----

void initPartida(t_partida* game) {
  // A zeroed playerLimit makes isPartidaFull answer true until a limit is set.
  std::memset(game, 0, sizeof *game);
  game->teamMode = 1;
}

void setPartidaMap(const char* mapFileName, int32_t mapId) {
  std::snprintf(partida.mapName, sizeof partida.mapName, "%s", mapFileName ? mapFileName : "");
  partida.mapId = mapId;
}

void findStartPositions() {
  static const int CODES[START_POSITION_MAX] = {150, 151, 152, 153, 150, 151, 152, 153};
  for (int i = 0; i < START_POSITION_MAX; i++) {
    int x = 0, y = 0, z = 0, col = 2, row = 2;
    if (!findLocation(CODES[i], &x, &y, &z, &col, &row, 0)) {
      x = y = z = 0;
      col = row = 2;
    }
    startPosition& s = partida.originalStarts[i];
    // Cell (2, 2) gives x 108 and y 240. Indices 4 to 7 use the same four markers again and stand
    // 24 pixels further right, at 132, so that two players do not share a spot.
    s = {x, y, z, col, row, int32_t(float(col) * 48.0f + 12.0f) + (i >= 4 ? 24 : 0), (row + 1) * 80};
    partida.activeStarts[i] = s;
  }
}

// Nothing is reserved here: an index is held once a character with a creature carries it as
// startIndex, so two calls before that return the same one.
int takeFreeStartPosition() {
  for (int i = 0; i < START_POSITION_MAX; i++) {
    bool held = false;
    for (int k = 0; k < protas.count; k++)
      if (protas.records[k].creature && protas.records[k].startIndex == i) held = true;
    if (held) continue;
    partida.activeStarts[i] = partida.originalStarts[i];
    return i;
  }
  appError("no posIniOriginalLst unused");
}

bool isPartidaFull() {
  if (partida.editTest) return true;
  return mpPlayerRecords.seatCount >= partida.playerLimit;
}

void resetSharedStateBlock() {
  std::memset(&mpPlayerRecords, 0, sizeof mpPlayerRecords);
  // Bytes of 1 make the copy differ from the zeroed records in every byte.
  std::memset(&mpPlayerRecordsCopy, 1, sizeof mpPlayerRecordsCopy);
  forgetMpBlocksSent();
}
