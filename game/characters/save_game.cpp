// The save game file. Least bodies: saving reports saveGameResult (success unless a test says
// otherwise: a failed save holds the game behind its popup), loading changes nothing.
#include "game/characters/save_game.h"

int saveGameResult = 1;
int32_t saveVersion = SAVE_VERSION;

int saveGame(t_gameCore* game, int slot, int a, int b) { return saveGameResult; }

int loadGame(int slot, int player, const uint8_t* buffer, int size) { return 0; }
