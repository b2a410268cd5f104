// The words of the game in progress that the rules read: the game object, the requests menus,
// popups and scripts leave, the mode and options, the game clock and its cycle timers, which
// pass is running, and the section profiler.
#pragma once

#include <atomic>
#include <cstdint>

struct roomTerrain;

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
// The values a save request takes: a save the player is not told of, and one the message log
// reports once it is stored.
constexpr uint32_t SAVE_REQUEST_SILENT = 1, SAVE_REQUEST_TOLD = 2;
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
extern float lastTickTime;
extern std::atomic<int32_t> loadProgress;

// Which side of the in-game frame is running.
extern uint32_t inWorldPass, inViewPass, inEditorPass;
extern uint32_t editModeWorld;
extern uint32_t customMapGame;
// Single player: while set the map key opens no world map. Nothing sets it yet.
extern uint32_t mapScreenBlocked;
// The special play mode of the editor's test: the second shortcut set and its own portrait. Set by
// nothing yet.
extern uint32_t specialPlayFlag;
// Set while a world opens with a dialog set (by nothing yet): the room is not drawn and effect
// events are not replayed meanwhile; the dialog box clears it when idle.
extern uint32_t introDialogFlag;
// Set when loading finds the date in the winter season (December from the 7th).
extern uint32_t seasonalFlag;

// Set when the configuration's "debug" is non-zero: switches on the breadcrumb file.
extern uint32_t debugMode;

// 1 when the current world was built for custom-map editing.
extern uint32_t worldBuiltForEditing;
// The grid the world's collision and placement helpers read: the room being simulated, or the
// room display's copy during the view pass.
extern roomTerrain* curRoomGrid;
// Drawn once per build from the random table.
extern int32_t worldRandomValue;
// The hosted game's menu game kind (2 custom map); its map path, id and sum are the partida's,
// its game mode mp_mode.
extern int32_t hostedGameKind;

// The game clock's limit of one frame's step.
constexpr float GAME_DT_MAX = 0.2f;
// Item type of the amulet that sparkles when the game is saved, and its equipped state.
constexpr int SAVE_SPARKLE_ITEM_TYPE = 6494;
constexpr int ITEM_STATE_EQUIPPED = 106;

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

// The clock and timer step of the tick, from the engine clock's delta.
void advanceGameClock();
