// The game object and its tick. The loading thread and the dispatch come with the game tick;
// until then the tick does nothing.
#include "game/shell/game.h"

t_gameCore gameCore;

uint32_t reloadGameRequest = 0;
uint32_t rebuildWorldRequest = 0;
uint32_t saveGameRequest = 0;
uint32_t backToMenuRequest = 0;
uint32_t gameMode = 0;
int32_t gameOptions[6] = {};

float gameDt = 0;
float gameTime = 0;
float cycle25ms = 0, cycle50ms = 0, cycle100ms = 0, cycle250ms = 0, cycle500ms = 0;
float secondAccum = 0;
int32_t secondCount = 0;
float secondPulse = 0;
float secondParity = 0;
float mouseShowTimer = 0;
float lastTickTime = 0;
std::atomic<int32_t> loadProgress{0};

uint32_t inWorldPass = 0, inViewPass = 0, inEditorPass = 0;
uint32_t editModeWorld = 0;
uint32_t customMapGame = 0;

t_fitViewport fitViewport = {0, 0, 1024, 768};
uint32_t smallScreen = 0;

void initGame(t_gameCore* game) {}
void gameTick(t_gameCore* game) {}
