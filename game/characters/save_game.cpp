// The save game file. Least bodies: saving reports success (a failed save would hold the game
// behind its popup), loading changes nothing.
#include "game/characters/save_game.h"

int saveGame(t_gameCore* game, int slot, int a, int b) { return 1; }

int loadGame(int slot, int player, const uint8_t* buffer, int size) { return 0; }
