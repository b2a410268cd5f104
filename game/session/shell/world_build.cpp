// World build and the in-game frame: the three ways of building a world, its release, the world
// pass and the view pass.
#include "game/session/shell/world_build.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio/audio.h"
#include "engine/core/error.h"
#include "engine/files/file.h"
#include "engine/render/view.h"
#include "engine/render/sprite.h"
#include "engine/render/font.h"
#include "engine/platform/window.h"
#include "engine/platform/input.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/equipment.h"
#include "game/rules/characters/player_input.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/prota_update.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/room_moves.h"
#include "game/rules/creatures/shortcuts.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/world/sai_types.h"
#include "game/session/menus/popups.h"
#include "game/session/hud/hud_services.h"
#include "game/rules/characters/join_check.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/session/shell/local_controls.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/rules/base/game_state.h"
#include "game/view/base/view_state.h"
#include "game/session/shell/app_state.h"
#include "game/rules/base/game_utils.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/rules/world/dialog_sets.h"
#include "game/session/menus/main_menu.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/sample_world.h"
#include "game/rules/world/world_map.h"
#include "game/view/room/platforms.h"

static void beginBuild(t_gameCore* game) {
  if (game->worldBuilt) unloadMap();
  game->worldBuilt = 1;
}

void unloadMap() {
  unloadWorldBodies();
  freeGameView(&theGameView);
  unloadWorldItems();
}

// The room the first character stands in: the room display starts there.
static void roomOfStart(const prota* p, int* x, int* y, int* z) {
  *x = *y = *z = 0;
  if (p->currentRoom) {
    *x = p->currentRoom->x;
    *y = p->currentRoom->y;
    *z = p->currentRoom->z;
  }
}

void prepareTestStart(prota* p) {
  if (!p || !p->creature) return;
  // The test start places the body itself: the opening, which would take it to the start, is over.
  p->story.slots[0][0] = -1;
  for (int i = 0; i < 8; i++) setHelpFlag(p, i, 1);
  for (int r = 0; r < MAP_ROOM_COUNT; r++) {
    saiPlacementList& list = theWorldMap.sais[r];
    for (int i = 0; i < list.count; i++) {
      const int kind = saiTypeKind(list.items[i].type);
      if (kind == 1 || kind == 2) list.items[i].state = 1;
    }
  }
  // The floor row of the room below the cellar: a body at the old y 512 stood below the room's
  // lowest place (507), and the character update moved it on into the room under it.
  bicho* body = p->creature;
  moveBichoToRoom(body, TEST_START_ROOM_X, TEST_START_ROOM_Y, TEST_START_ROOM_Z);
  body->x = TEST_START_X;
  body->y = TEST_START_Y;
  body->vx = body->vy = 0;
  if (room* r = getRoom(&rooms, TEST_START_ROOM_X, TEST_START_ROOM_Y, TEST_START_ROOM_Z)) p->currentRoom = r;
  for (int i = 0; i < p->items.count; i++) {
    item& it = p->items.items[i];
    if (it.type && std::strcmp(it.type->name, "zippo") == 0 && it.state != ITEM_WORN) equipItem(body, &it);
  }
  struct { const char* name; int quantity; int code; } kit[] = {
      {"espada 0", 1, 21}, {"maza 0", 1, 22}, {"arco 0", 1, 23}, {"pocion curacion de heridas", 2, 26}, {"flecha", 35, 0}};
  for (const auto& k : kit) {
    item* it = giveItemByName(&p->items, k.name, 0, 0, k.quantity);
    if (it && k.code) addShortcut(p->shortcutsA, k.code, it->type->id, it->instanceId);
  }
  p->items.lastAdded = nullptr;
  initRoomDisplay(theRoomDisplay, TEST_START_ROOM_X, TEST_START_ROOM_Y, TEST_START_ROOM_Z);
}

void newGameWorld(t_gameCore* game, int skipMap) {
  beginBuild(game);
  prota* first = buildSinglePlayerWorld(mainMenu.newGameName, skipMap);
  initGameView(&theGameView);
  resetLocalProta();
  debugLastStep("init protas 6");
  int x, y, z;
  roomOfStart(first, &x, &y, &z);
  initRoomDisplay(theRoomDisplay, x, y, z);
  debugLastStep("init protas 7");
}

// The hosted map, its fallbacks for custom maps, or the fatal error.
// The map's name from its file's: "maps/mine.dat" names it "mine".
static void nameMapAfterFile(worldMap& map, const char* file) {
  const char* base = std::strrchr(file, '/');
  base = base ? base + 1 : file;
  char name[MAP_NAME_SIZE];
  std::snprintf(name, sizeof name, "%s", base);
  if (char* dot = std::strrchr(name, '.')) *dot = 0;
  widen(map.name, MAP_NAME_SIZE, name);
}

static const char* hostedMap() {
  if (gameMode == 0) return MAIN_MAP;
  // Only whether it is there: the build reads the map once, after this choice.
  if (fileExists(partida.mapName)) return partida.mapName;
  if (hostedGameKind != 2) appError("Map does not exists");
  // A custom map without a file of its own falls back by the game mode.
  switch (mp_mode) {
    case 0: return "data/customMap.dat";
    case 1: return "data/customMap_race.dat";
    case 2: return "data/customMap_arena.dat";
    case 3: return "data/customMap_conquest.dat";
    case 5: return "data/customMap_survival.dat";
    default: return partida.mapName;
  }
}

// The editing kit: while a custom map is edited, the character carries one creature token (a
// kind-4 item naming a creature type) for each type placed on the map, so that the bag's token
// entries reach that type's customisation pages.
static bool typePlacedOnMap(int32_t type) {
  for (int r = 0; r < MAP_ROOM_COUNT; r++) {
    const bichoPlacementList& list = theWorldMap.bichos[r];
    for (int i = 0; i < list.count; i++)
      if (list.items[i].type == type) return true;
  }
  return false;
}

void giveEditingKit(prota* p) {
  if (!p) return;
  for (int i = 0; i < itemTypes.count; i++) {
    const itemType& t = itemTypes.records[i];
    if (t.kind != 4 || !t.targetName[0] || t.effectId == ITEM_EFFECT_SAI_TARGET) continue;
    if (t.effectParam1 <= 0 || t.effectParam1 >= bichoTypes.count || !typePlacedOnMap(t.effectParam1)) continue;
    if (!findItemByTypeId(&p->items, t.id)) giveItemByName(&p->items, t.name, 0, 0, 1);
  }
  p->items.lastAdded = nullptr;
}

void loadGameWorld(t_gameCore* game) {
  beginBuild(game);
  // The menu's editing switch builds the world for editing: rooms are checked and dressed as
  // they load, from the first one on.
  worldBuiltForEditing = mainMenu.customMapEditing ? 1 : 0;
  forgetCustomMapDigest();
  editModeWorld = worldBuiltForEditing;
  partida.editFlag = partida.editingWord = mainMenu.customMapEditing ? 1 : 0;
  killedPlacements.count = 0;
  clearWorldMap(theWorldMap);
  // A new world is a new match: the counters start again and nothing has won yet (the host's
  // rebuild after a match's end runs through here too).
  initPvpCounters(pvpCounters);
  matchResultTeam = 0;
  partida.matchOver = 0;
  const char* path = hostedMap();
  qv_file file;
  if (!file.openRead(path)) appError("Map does not exists");
  // The sum is checked before anything of the map is believed.
  if (!crcFileCheck(file.data(), file.size(), &partida.mapChecksum)) appError("map is damaged");
  mapLoadSettings.expectedMapId = partida.mapId;
  // The hosted map carries the chosen game mode as its mode byte.
  mapLoadSettings.gameModeByte = mp_mode;
  loadMap(theWorldMap, file);
  file.close();
  if (mainMenu.customMapEditing) {
    // A new map, still its template's copy, is named as its file was: the lists show that name
    // until the map details give it another.
    if (std::strcmp(path, partida.mapName) != 0) nameMapAfterFile(theWorldMap, partida.mapName);
    wcopy(mainMenu.customMapName, 32, theWorldMap.name);
  }
  // The clients download the file as it stands.
  loadServedMap(path);
  seedWorld();
  makeItemLists(false);
  clearRooms(&rooms);
  initRooms(&rooms);
  resetSharedStateBlock();
  clearPlayers(&players);
  addPlayer(&players);
  // Every client seat goes with its binding; the connections stay, and each client's join
  // seats it again.
  serverSeatsCleared();
  clearWorldCreatures();
  findStartPositions();
  clearProtas(&protas);
  int start = takeFreeStartPosition();
  const startPosition& at = partida.activeStarts[start];
  int32_t brom = findBichoType(&bichoTypes, "brom", 1);
  prota* first = createPlayer(brom, u"brom", at.roomX, at.roomY, at.roomZ, float(at.x), float(at.y));
  if (!first) appError("Error: prota no encontrado");
  first->startIndex = int8_t(start);
  bindPlayerProta(&players.seats[0], first);
  // The host's own record names its body, as a joining seat's does: its name tag and its row
  // of the players' list come from it.
  mpPlayerRecords.seats[0].protaId = first->id;
  if (mpPlayerRecords.seatCount < 1) mpPlayerRecords.seatCount = 1;
  initGameView(&theGameView);
  resetLocalProta();
  const t_saveSlot& slot = mpSaveSlots.slots[config.lastGame];
  if (partida.newCharacter && !mainMenu.customMapEditing) {
    first->items.kind1Limit = 100;
    giveItemByName(&first->items, "camiseta", 0, 0, 1);
    if (first->items.count && first->creature) equipItem(first->creature, &first->items.items[0]);
    wcopy(first->head.name, PROTA_NAME_MAX + 1, slot.name);
    setProtaLevel(first, partida.startLevel);
    setSkillPoints(first, 5 * partida.startLevel - 1);
  } else {
    const startPosition begin = at;
    loadGame(config.lastGame, 0, nullptr, 0);
    // The hosted game begins the host on its start marker, as it does every seat: a place the
    // save carries belongs to the map the character was made or last played on.
    prota* host = players.seats[0].protaPtr;
    if (bicho* body = host ? host->creature : nullptr) {
      moveBichoToRoom(body, begin.roomX, begin.roomY, begin.roomZ);
      body->x = float(begin.x);
      body->y = float(begin.y);
      body->lastSentState = -1;
      host->currentRoom = host->homeRoom = getRoom(&rooms, begin.roomX, begin.roomY, begin.roomZ);
    }
  }
  if (mainMenu.customMapEditing) giveEditingKit(first);
  localUniqueId = players.seats[0].playerUniqueId ? players.seats[0].playerUniqueId : slot.uniqueId;
  // The host's own character passes the check every joining one passes; one that does not
  // ends the game for everybody once the world stands.
  const bool accepted = checkCharacter(first) == JOIN_ACCEPTED;
  computeProtaStats(first);
  int x, y, z;
  roomOfStart(first, &x, &y, &z);
  initRoomDisplay(theRoomDisplay, x, y, z);
  wcopy(theGameView.playerName, 16, slot.name);
  if (first->creature) first->creature->hp = float(first->creature->maxHp);
  if (!accepted) {
    mpLog("The host's own character did not pass the check.\n");
    showPopup(&popupManager, gameText(DICTIO_COMMON, 934), 0, 27, 0);
    sendGameEnded();
    return;
  }
  // The map's start: the message the game names, then the map's own start dialog (message 0),
  // each with the start music when the game names one. A map opened for editing starts in the
  // editor, whose own pages show its dialogs.
  if (mainMenu.customMapEditing) return;
  playerMessageQueue& queue = players.seats[0].queue;
  if (partida.startMessage != 0) {
    partida.startMessageFlag = 1;
    queueMessageId(queue, partida.startMessage);
    if (partida.startMusic > 0) playMusic(partida.startMusic, 1, 0, 6);
  }
  if (!isDialogSetEmpty(theWorldMap.mapDialogs)) {
    partida.startMessageFlag = 1;
    queueMessageId(queue, 0);
    if (partida.startMusic > 0) playMusic(partida.startMusic, 1, 0, 6);
  }
}

void initClientWorld(t_gameCore* game) {
  beginBuild(game);
  worldBuiltForEditing = 0;
  partida.editFlag = 0;
  partida.mapReceived = 0;
  seedWorld();
  clearWorldMap(theWorldMap);
  makeItemLists(false);
  // The host sends the players' records of this game; those of the last game are gone.
  resetSharedStateBlock();
  initGameView(&theGameView);
  resetLocalProta();
  initRoomDisplay(theRoomDisplay, 0, 0, 2);
  // The name this player's record carries to the host and the other players, and the identity
  // the join request gives: the unique id of the slot's save, which the host holds it to.
  if (config.lastGame >= 0 && config.lastGame < SAVE_SLOT_COUNT) {
    wcopy(theGameView.playerName, 16, mpSaveSlots.slots[config.lastGame].name);
    localUniqueId = mpSaveSlots.slots[config.lastGame].uniqueId;
  }
}

// The pause key of the last view pass opens the pause popup, which holds the game until it is
// answered; not while the world-map screen's note editor has the keys.
static void checkPauseKey() {
  if (gameMode != 0 || !gameControls.pauseKey || mapScreenState == 1) return;
  showPopup(&popupManager, gameText(DICTIO_COMMON, TEXT_GAME_PAUSED), POPUP_ACTION_PAUSE, POPUP_OK, 0);
  qbrAudio.pauseAll();
}

void updateWorld() {
  checkPauseKey();
  // The host's save before leaving answers here, wherever the host's frames come from.
  if (gameMode != 0) pollMpGameSave();
  worldPass();
}

int developerChargeLines(wchar (*lines)[CHARGE_LINE_SIZE], int max) {
  static uint32_t lastTyped = 0;
  if (inputState.pressed[KEY_CHAR]) lastTyped = inputState.pressed[KEY_CHAR];
  if (lastTyped != 'p' || !inputState.mouse.leftHeld || !inputState.mouse.rightHeld || protas.count == 0) return 0;
  const bag& items = protas.records[0].items;
  int n = 0;
  for (int i = 0; i < items.count && i < BAG_ITEM_MAX && n < max; i++) {
    const item& it = items.items[i];
    if (!it.type || it.charges == 0) continue;
    wformat(lines[n++], CHARGE_LINE_SIZE, u"%d - %d\n", int(it.type->id), int(it.charges));
  }
  return n;
}

static void drawChargeListing() {
  wchar lines[BAG_ITEM_MAX][CHARGE_LINE_SIZE];
  const int n = developerChargeLines(lines, BAG_ITEM_MAX);
  for (int i = 0; i < n; i++) mainFont.drawText(lines[i], 10, 10 + 20.0f * float(i));
}

void updateInGameFrame(t_gameCore*) {
  curRoomGrid = &theRoomDisplay.terrain;
  // A client reads the host's turnos into the frame before the view reads it.
  if (gameMode == 2) clientTick();
  processFrameMessages(&theGameView);
  updatePlatforms(&theRoomDisplay.platforms);
  setWorldView(&theGameView, 0, 0, 1);
  updateViewControls(&theGameView);
  // This machine's own record in the multiplayer block carries its name and whether it types.
  if (gameMode == 1) ownMpRecord = &mpPlayerRecords.seats[0];
  if (gameMode != 0 && ownMpRecord) {
    wcopy(ownMpRecord->name, MP_NAME_UNITS, theGameView.playerName);
    ownMpRecord->chatOpen = uint8_t(chatOpen != 0);
  }
  sendInputMessage(&theGameView);
  if (gameMode == 2) clientFlush();
  drawGameView(&theGameView);
  curRoomGrid = nullptr;
  updateGameSounds();
  // The fade the game started under clears over the game's own picture.
  setViewport(0, 0, gameWindow.width, gameWindow.height);
  screenFade.draw(0, 0, 0, 0);
  drawChargeListing();
}
