// The game object, the loading thread and the game tick, with the clocks and request words
// the rest of the game reads.
#pragma once

#include <atomic>
#include <cstdint>

struct t_fade;

struct t_gameCore {
  uint32_t worldBuilt;
  std::atomic<uint32_t> loaded;
  float displayedProgress;
  std::atomic<uint32_t> firstLoadedFrame;
  uint32_t hostWanted;
  uint32_t clientWanted;
  uint32_t loadingScreenDrawn;
  std::atomic<uint32_t> busy;  // the world is being changed off the main thread: saves wait
  // A save kept in memory (saveGame's keepInMemory): the packed bytes, their size and slot.
  uint8_t* keptSave;
  int32_t keptSaveSize;
  int32_t keptSaveSlot;
};
extern t_gameCore gameCore;

// Request words left by menus, popups and scripts; the tick consumes them.
extern uint32_t reloadGameRequest;
// The value of reloadGameRequest that a single-player death leaves: the load that follows counts
// the death and tells the player.
constexpr uint32_t RELOAD_AFTER_DEATH = 2;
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
// Single player: while set the map key opens no world map. Nothing sets it yet.
extern uint32_t mapScreenBlocked;

// The window rectangle that shows the logical 1024 x 768 screen.
struct t_fitViewport {
  int32_t x, y, width, height;
};
extern t_fitViewport fitViewport;
extern uint32_t smallScreen;
// The special play mode of the editor's test: the second shortcut set and its own portrait. Set by
// nothing yet.
extern uint32_t specialPlayFlag;
// Set while a world opens with a dialog set (by nothing yet): the room is not drawn and effect
// events are not replayed meanwhile; the dialog box clears it when idle.
extern uint32_t introDialogFlag;

// The mouse movement since the last tick, while the left button is held (view units).
extern float mouseDragDelta[2];
// Set when loading finds the date in the winter season (December from the 7th).
extern uint32_t seasonalFlag;
// The full-screen fade of the menus and world changes.
extern t_fade screenFade;

// The game clock's limit of one frame's step, and the cycle timers' periods.
constexpr float GAME_DT_MAX = 0.2f;
constexpr float MOUSE_SHOW_SECONDS = 4.0f;
// Item type of the amulet that sparkles when the game is saved, and its equipped state.
constexpr int SAVE_SPARKLE_ITEM_TYPE = 6494;
constexpr int ITEM_STATE_EQUIPPED = 106;
// Common dictionary line of the failed-save message.
constexpr int TEXT_SAVE_FAILED = 295;
constexpr int TEXT_GAME_PAUSED = 322;

// Section profiler: each section accumulates milliseconds per slot.
enum {
  PROFILE_GENERAL, PROFILE_PRE_DISPLAY, PROFILE_DOWNLOAD_BICHO, PROFILE_ROOM, PROFILE_INIT, PROFILE_BICHOS,
  PROFILE_BICHO_SERVER, PROFILE_TILES, PROFILE_SECTION_COUNT
};
constexpr int PROFILE_SLOTS = 64;
struct t_profileSection {
  const char* label;
  uint32_t current;  // 0 = not timing
  uint32_t lastSwitchMs;
  uint32_t accumulated[PROFILE_SLOTS];
};
extern t_profileSection profileSections[PROFILE_SECTION_COUNT];
void profileSection(int section, uint32_t slot);
void clearProfileSection(int section);

// Resets the game object, the request words and the clocks, opens "image/load.idb" and starts
// the loading thread.
void initGame(t_gameCore* game);
void gameTick(t_gameCore* game);
// A single-player game in progress is saved into its slot when the window closes: what the
// player did since the last save is not lost. Nothing happens in the menus or in multiplayer.
void saveGameOnClose(t_gameCore* game);
// The avatar a capital H gives in place of this one: each look of a pair swaps with its other
// look; numbers outside the pairs stay.
int32_t swappedAvatar(int32_t avatar);
// The top-level dispatch: main menu or in-game frame.
void updateMainState(t_gameCore* game);
// The window rectangle that shows the logical screen: the whole window, or with "fitRatio" the
// largest 4:3 rectangle centred in it (pushed to the left edge while the map editor runs).
void computeFitViewport(t_fitViewport* out);
// The clock and timer step of the tick, from the engine clock's delta.
void advanceGameClock();
