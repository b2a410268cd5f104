// The save slots and the game in progress. Reading slot headers comes with the save files; until
// then every slot reads as unused.
#include "game/characters/save_slots.h"

#include <cstring>

#include "game/shell/config.h"

t_saveSlotList spSaveSlots;
t_saveSlotList mpSaveSlots;
t_partida partida;
uint32_t easyDamage = 0;
uint32_t wideSight = 0;

void readSaveSlots(t_saveSlotList* list, int mode) {
  std::memset(list, 0, sizeof *list);
  list->mode = mode;
}

bool selectSaveSlot(int slot) {
  if (slot < 0 || slot >= SAVE_SLOT_COUNT) return false;
  config.lastGame = slot;
  saveConfig(&config, 0);
  return true;
}

void initPartida(t_partida* game) {
  std::memset(game, 0, sizeof *game);
  game->teamMode = 1;
}
