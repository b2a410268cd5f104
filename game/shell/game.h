// The game object, the loading thread and the game tick, with the clocks and request words
// the rest of the game reads.
#pragma once

#include <atomic>
#include <cstdint>

struct t_gameCore {
  uint32_t worldBuilt;
  std::atomic<uint32_t> loaded;
  float displayedProgress;
  std::atomic<uint32_t> firstLoadedFrame;
  uint32_t hostWanted;
  uint32_t clientWanted;
  uint32_t loadingScreenDrawn;
};
extern t_gameCore gameCore;

// Request words left by menus, popups and scripts; the tick consumes them.
extern uint32_t reloadGameRequest;
extern uint32_t rebuildWorldRequest;
extern uint32_t saveGameRequest;
extern uint32_t backToMenuRequest;

// 0 single player, 1 multiplayer host, 2 multiplayer client.
extern uint32_t gameMode;
// Game options 1..5 of the game in progress (index 0 unused; 2 health regeneration).
extern int32_t gameOptions[6];

// Game clock and the shared timers, advanced only by the tick.
extern float gameDt;
extern float gameTime;
extern float cycle25ms, cycle50ms, cycle100ms, cycle250ms, cycle500ms;
extern float secondAccum;
extern int32_t secondCount;
extern float secondPulse;
extern float secondParity;
extern float mouseShowTimer;
extern float lastTickTime;
extern std::atomic<int32_t> loadProgress;

// Which side of the in-game frame is running.
extern uint32_t inWorldPass, inViewPass, inEditorPass;
extern uint32_t editModeWorld;
extern uint32_t customMapGame;

// The window rectangle that shows the logical 1024 x 768 screen.
struct t_fitViewport {
  int32_t x, y, width, height;
};
extern t_fitViewport fitViewport;
extern uint32_t smallScreen;

void initGame(t_gameCore* game);
void gameTick(t_gameCore* game);
