// The world pass and the single-player world's build and release.
#include "game/rules/characters/world_pass.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/error.h"
#include "engine/core/random.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/equipment.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/characters/player_input.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/prota_update.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/stream/host_link.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sample_world.h"
#include "game/rules/world/world_map.h"

void unloadWorldBodies() {
  debugLastStep("unloading map");
  freeMapContents(theWorldMap);
  debugLastStep("unloading rooms");
  freeRooms(&rooms);
  debugLastStep("unloading players");
  freePlayers(&players);
  // The characters' bodies went with the rooms: no character may keep pointing at one.
  clearProtas(&protas);
}

void unloadWorldItems() {
  debugLastStep("unloading lost items");
  freeItemList(&lostItems);
  debugLastStep("unloading morphed items");
  freeItemList(&morphedItems);
}

void makeItemLists(bool lost) {
  freeItemList(&lostItems);
  freeItemList(&morphedItems);
  if (lost) initItemList(&lostItems, LOST_ITEMS_MAX);
  initItemList(&morphedItems, MORPHED_ITEMS_MAX);
}

void seedWorld() {
  computeBichoTypeHitBoxes(&bichoTypes);
  std::srand(0);
  worldRandomValue = rnd(1000);
}

// For tests of the real program that look at a room far from the start: with MORVAK_TEST_START
// set to "room-x room-y room-z x y", a new game's character begins there. A value that does not
// name a room of the map and a place inside it is ignored: the character starts on its marker.
static prota* createPlayerForTest(int32_t typeIndex, const wchar* name) {
  const char* at = std::getenv("MORVAK_TEST_START");
  if (!at) return nullptr;
  int rx = 0, ry = 0, rz = 0;
  float x = 0, y = 0;
  if (std::sscanf(at, "%d %d %d %f %f", &rx, &ry, &rz, &x, &y) != 5) return nullptr;
  if (rx < 0 || rx >= MAP_ROOMS_X || ry < 0 || ry >= MAP_ROOMS_Y || rz < 0 || rz >= MAP_LEVELS) return nullptr;
  if (!(x >= 24 && x <= 984 && y >= 7 && y <= 507)) return nullptr;
  return createPlayer(typeIndex, name, rx, ry, rz, x, y);
}

prota* buildSinglePlayerWorld(const wchar* newGameName, int skipMap) {
  worldBuiltForEditing = 0;
  killedPlacements.count = 0;
  debugLastStep("init map");
  clearWorldMap(theWorldMap);
  if (!skipMap) {
    debugLastStep("load map");
    mapLoadSettings.expectedMapId = MAP_ID_MAIN;
    mapLoadSettings.gameModeByte = 0;
    if (!loadMapFile(theWorldMap, MAIN_MAP)) appError("Map file not found");
  }
  debugLastStep("init server");
  seedWorld();
  makeItemLists(gameMode == 0);
  debugLastStep("init rooms");
  clearRooms(&rooms);
  initRooms(&rooms);
  debugLastStep("init players");
  // A single-player game after a multiplayer one keeps none of that game's player records.
  resetSharedStateBlock();
  clearPlayers(&players);
  if (gameMode == 0) addPlayer(&players);
  clearWorldCreatures();
  debugLastStep("init protas");
  clearProtas(&protas);
  debugLastStep("init protas 1");
  int32_t brom = findBichoType(&bichoTypes, "brom", 1);
  prota* first = createPlayerForTest(brom, newGameName);
  // A test start puts the body where the test wants it: the opening, which would take it back
  // to the start, does not run.
  const bool testStart = first != nullptr;
  if (first) first->story.slots[0][0] = -1;
  if (!first) first = createPlayerAtStart(brom, newGameName, SAMPLE_START_MARKER);
  if (!first) appError("Error: prota no encontrado");
  debugLastStep("init protas 2");
  if (players.count) bindPlayerProta(&players.seats[0], first);
  setProtaLevel(first, 1);
  debugLastStep("init protas 3");
  bicho* body = findBichoInRooms(&rooms, first->creature ? first->creature->uniqueId : 0, 1);
  first->items.kind1Limit = 9999;
  giveItemByName(&first->items, "camiseta", 0, 0, 1);
  giveItemByName(&first->items, "zippo", 0, 0, 1);
  if (first->items.count) equipItem(body, &first->items.items[0]);
  // The opening ends with the lighter worn; a start that skips it wears it already, so that the
  // body carries its light in the dark rooms a test starts in, unless wearing it would take off
  // what the character wears.
  if (testStart)
    if (item* lighter = findItemByName(&first->items, "zippo")) {
      const int32_t group = itemTypeEquipGroup(lighter->type);
      bool pushesOff = false;
      for (int i = 0; i < first->items.count; i++) {
        const item& other = first->items.items[i];
        pushesOff = pushesOff || (&other != lighter && other.type && other.state == ITEM_WORN && group != 512 &&
                                  (other.type->classWord & group) != 0);
      }
      if (!pushesOff) equipItem(body, lighter);
    }
  debugLastStep("init protas 4");
  body->hp = float(body->maxHp + 30);
  debugLastStep("init protas 5");
  first->items.lastAdded = nullptr;
  return first;
}

void worldPass() {
  forceFullSync = (gameMode == 0 || worldBuiltForEditing) ? 1 : 0;
  for (int i = 0; i < rooms.count; i++) clearRegistro(&rooms.slots[i].registro);
  // What the views drove last pass is forgotten before any input of this pass arrives: a host
  // applies its clients' input inside serverTick.
  for (int i = 0; i < protas.count; i++) {
    if (bicho* body = protas.records[i].creature) {
      body->viewDriven = 0;
      body->leavesRoom = 0;
    }
  }
  if (gameMode != 0) hostLink.serverTick();
  if (players.count) processPlayerInput(&players.seats[0]);
  if (gameMode != 0) relinkPlayerProtas(&players);
  for (int i = 0; i < protas.count; i++)
    if (protas.records[i].creature) updateEquipment(protas.records[i].creature);
  updatePlayers(&players);
  updateRooms(&rooms);
  updateProtas();
  if (gameMode == 1) {
    updateArenaScore(pvpCounters);
    refreshHostPlayerRecords();
  }
  syncPlayers(&players);
  if (gameMode == 1) hostLink.serverFlush();
  clearRoomSoundEvents(&rooms);
}
