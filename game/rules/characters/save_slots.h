// The save slots and the game in progress (partida): the nine slots of each mode read from
// their files' headers, the choice of the slot, and the game's map, settings and start
// positions.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

constexpr int SAVE_SLOT_COUNT = 9;
constexpr int SAVE_NAME_SIZE = 16;
constexpr int SAVE_SLOT_MAP_FLAGS = 48;

struct t_saveSlot {
  uint32_t used;  // 1: the slot holds a readable save
  wchar name[SAVE_NAME_SIZE];
  int32_t level;
  int32_t playSeconds;
  int32_t visitedRooms;
  int32_t difficulty;  // -1 for files older than version 41
  int32_t uniqueId;
  int32_t weaponTypeId, secondTypeId, wornTypeId;  // -1 for files older than version 41
  int32_t mapFlags[SAVE_SLOT_MAP_FLAGS][2];
};

struct t_saveSlotList {
  int32_t mode;  // 0 single player, 1 multiplayer
  t_saveSlot slots[SAVE_SLOT_COUNT];
};
extern t_saveSlotList spSaveSlots;
extern t_saveSlotList mpSaveSlots;

constexpr int START_POSITION_MAX = 8;
constexpr int PARTIDA_MAP_NAME_SIZE = 128;
constexpr int PARTIDA_DESCRIPTION_SIZE = 128;
constexpr int PARTIDA_PASSWORD_SIZE = 16;

// A start position of a player: its room, pieza and pixel.
struct startPosition {
  int32_t roomX, roomY, roomZ;
  int32_t col, row;
  int32_t x, y;
};

struct t_partida {
  startPosition activeStarts[START_POSITION_MAX];  // pressure plates and statues write slots 0..3
  startPosition originalStarts[START_POSITION_MAX];
  char mapName[PARTIDA_MAP_NAME_SIZE];
  uint32_t mapChecksum;  // the sum the clients' maps are compared with
  int32_t matchOver;
  int32_t editTest;      // 1 while the host plays a custom map from the editor
  int32_t publishState;
  int32_t closed;
  wchar description[PARTIDA_DESCRIPTION_SIZE];
  int32_t publishTime;
  int32_t playerLimit;
  char password[PARTIDA_PASSWORD_SIZE];
  int32_t mapId;         // the map id the host's map must carry
  int32_t teamMode;
  // Words of the world builds whose writers come with the editor and the map set-up.
  int32_t editFlag, editingWord;
  uint8_t mapReceived;
  int32_t newCharacter, startLevel;
  int32_t startMessage, startMusic, startMessageFlag;
  int32_t startDialogSet;
};
extern t_partida partida;

// The flags a new single-player game sets from its difficulty, kept in the save as game options
// 4 and 3.
extern uint32_t easyDamage;   // difficulty 0: the players' side takes three quarters of the damage
extern uint32_t wideSight;    // difficulties 2 and 3
// The game options of a new game's difficulty: 0 gives options 1, 2 and 4; 1 option 1; 2 and 3
// option 3. The flags follow.
void setDifficultyOptions(int32_t difficultyLevel);
// easyDamage and wideSight from the option words.
void applyGameOptions();

// The slot's file name of the mode ("save/game_%d.sav", "save/game_mp_%d.sav").
void saveSlotFileName(int mode, int slot, char* out, int size);
// Clears the list, keeps the mode and reads the headers of slots 0..8.
void readSaveSlots(t_saveSlotList* list, int mode);
// 1 when the slot's file exists and passes its checksum and header; the header goes into the
// list's slot. 0 leaves the slot unused.
int readSaveSlotHeader(t_saveSlotList* list, int slot);
int firstFreeSaveSlot(const t_saveSlotList* list);
int findSaveSlotByName(const t_saveSlotList* list, const wchar* name);
void deleteSaveSlot(t_saveSlotList* list, int slot, int reread);
// The packed save into the slot's file of the current game mode: written to a temporary file,
// flushed to disk and renamed over the slot's file. A file there that does not pass the header
// check is kept first as "<name>.damaged". True when the rename succeeded.
bool saveGameToFile(const uint8_t* bytes, int size, int slot);
// The first step of saveGameToFile for a mode (0 single player, 1 multiplayer): a file in the
// slot that does not pass the header check is kept as "<name>.damaged". It reads the item
// tables, so a save stored off the frame runs it on the frame first.
void keepDamagedSaveAside(int mode, int slot);

// Zeroes the game in progress; team mode 1.
void initPartida(t_partida* game);
void setPartidaMap(const char* mapFileName, int32_t mapId);
// The 8 start positions from the map's markers 150..153 (twice); a missing marker gives room 0,
// cell (2, 2).
void findStartPositions();
// The lowest start index no character holds, its active position reset; fatal when all 8 are
// taken.
int takeFreeStartPosition();
bool isPartidaFull();
void resetSharedStateBlock();
