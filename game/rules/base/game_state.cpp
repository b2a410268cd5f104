// The words of the game in progress, the game clock's step and the section profiler.
#include "game/rules/base/game_state.h"

#include <cstring>

#include "engine/core/clock.h"
#include "engine/platform/clock.h"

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
float lastTickTime = 0;
std::atomic<int32_t> loadProgress{0};

uint32_t inWorldPass = 0, inViewPass = 0, inEditorPass = 0;
uint32_t editModeWorld = 0;
uint32_t mapScreenBlocked = 0;
uint32_t customMapGame = 0;

uint32_t specialPlayFlag = 0;
uint32_t introDialogFlag = 0;
uint32_t seasonalFlag = 0;

uint32_t debugMode = 0;

uint32_t worldBuiltForEditing = 0;
roomTerrain* curRoomGrid = nullptr;
int32_t worldRandomValue = 0;
int32_t hostedGameKind = 0;

// ---- section profiler ----

t_profileSection profileSections[PROFILE_SECTION_COUNT] = {
    {"general", 0, 0, {}}, {"pre display", 0, 0, {}}, {"download bicho", 0, 0, {}}, {"room", 0, 0, {}},
    {"init", 0, 0, {}},    {"bichos", 0, 0, {}},      {"bicho server", 0, 0, {}},   {"tiles", 0, 0, {}},
};

void profileSection(int section, uint32_t slot) {
  t_profileSection& p = profileSections[section];
  uint32_t now = platformMilliseconds();
  if (p.current != 0 && p.current < PROFILE_SLOTS) p.accumulated[p.current] += now - p.lastSwitchMs;
  p.current = slot;
  p.lastSwitchMs = now;
}

void clearProfileSection(int section) {
  t_profileSection& p = profileSections[section];
  p.current = 0;
  p.lastSwitchMs = 0;
  std::memset(p.accumulated, 0, sizeof p.accumulated);
}

// ---- the game clock ----

// A cycle timer goes back to 0 in the tick in which it exceeds its period; a value equal to the
// period is kept, so the comparison stays in f32.
static void advanceCycle(float& timer, float period) {
  timer += gameDt;
  if (timer > period) timer = 0;
}

void advanceGameClock() {
  gameDt = engineClock.dt;
  gameTime += engineClock.dt;
  if (gameDt > GAME_DT_MAX) gameDt = GAME_DT_MAX;
  advanceCycle(cycle25ms, 0.025f);
  advanceCycle(cycle50ms, 0.05f);
  advanceCycle(cycle100ms, 0.1f);
  advanceCycle(cycle250ms, 0.25f);
  advanceCycle(cycle500ms, 0.5f);
  secondPulse = 0;
  secondParity = 0;
  secondAccum += gameDt;
  if (secondAccum >= 1.0f) {
    secondAccum -= 1.0f;
    secondCount++;
    secondPulse = 1.0f;
    secondParity = float(secondCount % 2);
  }
}
