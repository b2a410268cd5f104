// The save slots and the game in progress (partida). Least bodies until the saves are built:
// the slot lists, the choice of the slot and an empty game in progress.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

constexpr int SAVE_SLOT_COUNT = 9;
constexpr int SAVE_NAME_SIZE = 16;

struct t_saveSlot {
  uint32_t used;
  wchar name[SAVE_NAME_SIZE];
};

struct t_saveSlotList {
  int32_t mode;  // 0 single player, 1 multiplayer
  t_saveSlot slots[SAVE_SLOT_COUNT];
};
extern t_saveSlotList spSaveSlots;
extern t_saveSlotList mpSaveSlots;

constexpr int START_POSITION_MAX = 8;

// A start position of a player: its room, pieza and pixel.
struct startPosition {
  int32_t roomX, roomY, roomZ;
  int32_t col, row;
  int32_t x, y;
};

struct t_partida {
  startPosition originalStarts[START_POSITION_MAX];
  startPosition activeStarts[START_POSITION_MAX];  // pressure plates and statues write slots 0..3
  int32_t teamMode;
};
extern t_partida partida;

// The flags a new single-player game sets from its difficulty, kept in the save.
extern uint32_t easyDamage;   // difficulty 0: the players' side takes three quarters of the damage
extern uint32_t wideSight;    // difficulties 2 and 3

// Clears the list, keeps the mode and reads the headers of slots 0..8.
void readSaveSlots(t_saveSlotList* list, int mode);
// Slot 0..8 becomes the configuration's "lastGame" and the configuration is saved; false for
// other values.
bool selectSaveSlot(int slot);
// Zeroes the game in progress; team mode 1.
void initPartida(t_partida* game);
