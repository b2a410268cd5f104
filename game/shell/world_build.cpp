// World build and the in-game frame: the three ways of building a world, its release, the world
// pass and the view pass.
#include "game/shell/world_build.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/error.h"
#include "engine/core/random.h"
#include "engine/files/file.h"
#include "game/characters/bag.h"
#include "game/characters/player_input.h"
#include "game/characters/players.h"
#include "game/characters/prota.h"
#include "game/creatures/bicho_sync.h"
#include "game/creatures/bicho_types.h"
#include "game/shell/chunk_tags.h"
#include "game/shell/game.h"
#include "game/shell/game_utils.h"
#include "game/shell/game_view.h"
#include "game/shell/sound.h"
#include "game/world/map_file.h"
#include "game/world/room_cache.h"
#include "game/world/room_display.h"
#include "game/world/sample_world.h"
#include "game/world/world_map.h"

uint32_t worldBuiltForEditing = 0;
roomTerrain* curRoomGrid = nullptr;
int32_t worldRandomValue = 0;
char hostedMapPath[256] = "";
int32_t hostedGameKind = 0;
int32_t hostedCustomMapKind = 0;
uint32_t hostedMapSum = 0;

static const char* MAIN_MAP = "data/mapa.dat";

static void beginBuild(t_gameCore* game) {
  if (game->worldBuilt) unloadMap();
  game->worldBuilt = 1;
}

void unloadMap() {
  debugLastStep("unloading map");
  freeMapContents(theWorldMap);
  debugLastStep("unloading rooms");
  freeRooms(&rooms);
  debugLastStep("unloading players");
  players.count = 0;
  freeGameView(&theGameView);
  debugLastStep("unloading lost items");
  lostItems.count = 0;  // its records are the bag code's own, kept for the run
}

// The start of every build after the map: the generator restarts at 0, the world's own value
// comes from the table.
static void seedWorld() {
  computeBichoTypeHitBoxes(&bichoTypes);
  std::srand(0);
  worldRandomValue = rnd(1000);
}

// The room of the start marker, or (0, 0, 0) when the map has none.
static void startRoom(int* x, int* y, int* z) {
  int col, row;
  if (!findLocation(SAMPLE_START_MARKER, x, y, z, &col, &row, 0)) *x = *y = *z = 0;
}

void newGameWorld(t_gameCore* game, int skipMap) {
  beginBuild(game);
  worldBuiltForEditing = 0;
  killedPlacements.count = 0;
  debugLastStep("init map");
  clearWorldMap(theWorldMap);
  if (!skipMap) {
    debugLastStep("load map");
    mapLoadSettings.expectedMapId = MAP_ID_MAIN;
    if (!loadMapFile(theWorldMap, MAIN_MAP)) appError("Map file not found");
  }
  debugLastStep("init server");
  seedWorld();
  if (gameMode == 0) lostItems.count = 0;
  debugLastStep("init rooms");
  clearRooms(&rooms);
  initRooms(&rooms);
  debugLastStep("init players");
  players = t_players{};
  if (gameMode == 0) players.count = 1;
  clearWorldCreatures();
  debugLastStep("init protas");
  clearProtas(&protas);
  // The character's body is made by the seat code in the start room; until then the world
  // shows that room.
  int x, y, z;
  startRoom(&x, &y, &z);
  getRoom(&rooms, x, y, z);
  debugLastStep("init protas 5");
  initGameView(&theGameView);
  resetPlayerInput();
  debugLastStep("init protas 6");
  initRoomDisplay(theRoomDisplay, x, y, z);
  debugLastStep("init protas 7");
}

// The hosted map, its fallbacks for custom maps, or the fatal error.
static const char* hostedMap() {
  if (gameMode == 0) return MAIN_MAP;
  qv_file probe;
  if (probe.openRead(hostedMapPath)) {
    probe.close();
    return hostedMapPath;
  }
  if (hostedGameKind != 2) appError("Map does not exists");
  switch (hostedCustomMapKind) {
    case 0: return "data/customMap.dat";
    case 1: return "data/customMap_race.dat";
    case 2: return "data/customMap_arena.dat";
    case 3: return "data/customMap_conquest.dat";
    case 5: return "data/customMap_survival.dat";
    default: return hostedMapPath;
  }
}

void loadGameWorld(t_gameCore* game) {
  beginBuild(game);
  worldBuiltForEditing = 0;
  killedPlacements.count = 0;
  clearWorldMap(theWorldMap);
  const char* path = hostedMap();
  qv_file file;
  if (!file.openRead(path)) appError("Map does not exists");
  // The sum is checked before anything of the map is believed.
  if (!crcFileCheck(file.data(), file.size(), &hostedMapSum)) appError("map is damaged");
  loadMap(theWorldMap, file);
  file.close();
  seedWorld();
  clearRooms(&rooms);
  initRooms(&rooms);
  players = t_players{};
  players.count = 1;
  clearWorldCreatures();
  clearProtas(&protas);
  initGameView(&theGameView);
  resetPlayerInput();
  int x, y, z;
  startRoom(&x, &y, &z);
  getRoom(&rooms, x, y, z);
  initRoomDisplay(theRoomDisplay, x, y, z);
}

void initClientWorld(t_gameCore* game) {
  beginBuild(game);
  worldBuiltForEditing = 0;
  seedWorld();
  clearWorldMap(theWorldMap);
  initGameView(&theGameView);
  resetPlayerInput();
  initRoomDisplay(theRoomDisplay, 0, 0, 2);
}

void updateWorld() {
  forceFullSync = (gameMode == 0 || worldBuiltForEditing) ? 1 : 0;
  for (int i = 0; i < rooms.count; i++) clearRegistro(&rooms.slots[i].registro);
  if (players.count) processPlayerInput(&players.seats[0]);
  updateRooms(&rooms);
  clearRoomSoundEvents(&rooms);
}

void updateInGameFrame(t_gameCore*) {
  curRoomGrid = &theRoomDisplay.terrain;
  processFrameMessages(&theGameView);
  setWorldView(&theGameView, 0, 0, 1);
  updateViewControls(&theGameView);
  sendInputMessage(&theGameView);
  drawGameView(&theGameView);
  curRoomGrid = nullptr;
  updateGameSounds();
}
