// The save game file. Least bodies until the save files are built.
#pragma once

#include <cstdint>

struct t_gameCore;

// The version saveGame writes, and the version of the save being read (the chunk readers test
// it).
constexpr int32_t SAVE_VERSION = 59;
extern int32_t saveVersion;

// What the least body's saveGame reports (1 saved); tests set 0 to see a failed save.
extern int saveGameResult;

// 1 when the game was saved into the slot.
int saveGame(t_gameCore* game, int slot, int a, int b);
// Loads the slot (or the given buffer) for the player; 1 when loaded.
int loadGame(int slot, int player, const uint8_t* buffer, int size);
