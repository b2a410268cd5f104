// The game object and its tick: the game clock and shared timers, the requests that menus and
// popups leave, the gates of pausing popups and the credits, and the top-level dispatch.
#include "game/session/loop/game.h"

#include <cstring>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/platform/clock.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/session/editors/editor.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/room_effects.h"
#include "game/session/menus/credits.h"
#include "game/session/menus/front_end.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/popups.h"
#include "game/session/menus/title_menu.h"
#include "game/session/multiplayer/groups.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/rules/creatures/bicho.h"
#include "game/session/shell/config.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/game_view.h"
#include "game/view/room/lighting.h"
#include "game/session/loop/loading.h"
#include "game/session/loop/startup.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/session/shell/world_build.h"
#include "game/session/shell/app_state.h"
#include "game/view/room/room_display.h"

static float previousMouse[2] = {0, 0};
static uint32_t viewportLogged = 0;

// ---- the game object ----

void initGame(t_gameCore* game) {
  debugLastStep("init-9");
  game->loadingScreenDrawn = 0;
  game->displayedProgress = 0;
  game->hostWanted = 0;
  game->clientWanted = 0;
  game->worldBuilt = 0;
  game->firstLoadedFrame.store(0, std::memory_order_relaxed);
  game->loaded.store(0, std::memory_order_release);
  std::memset(tapaImages, 0, sizeof *tapaImages);
  smallScreen = 0;
  gameTime = 0;
  gameDt = 0;
  cycle25ms = cycle50ms = cycle100ms = cycle250ms = cycle500ms = 0;
  secondAccum = 0;
  secondCount = 0;
  secondPulse = secondParity = 0;
  reloadGameRequest = rebuildWorldRequest = saveGameRequest = backToMenuRequest = 0;
  languageIndex = 0;
  loadProgress.store(0, std::memory_order_release);
  debugLastStep("init-10");
  logInitGame.writeLine("loading load screen", "log_initGame.txt", USER_FOLDER);
  loadScreenImages.open("image/load.idb", false, false);
  debugLastStep("init-11");
  debugLastStep("init-12");
  logInitGame.writeLine("creating loading thread", "log_initGame.txt", USER_FOLDER);
  startLoadingThread(game);
}

static void advanceMouseTimer() {
  const t_mouse& m = inputState.mouse;
  float mx = float(m.x), my = float(m.y);
  bool moved = mx != previousMouse[0] || my != previousMouse[1];
  if (m.leftHeld) {
    mouseDragDelta[0] = mx - previousMouse[0];
    mouseDragDelta[1] = my - previousMouse[1];
  }
  previousMouse[0] = mx;
  previousMouse[1] = my;
  bool set = false;
  if (m.leftHeld || moved) {
    mouseShowTimer = MOUSE_SHOW_SECONDS;
    set = true;
  }
  if (mouseShowTimer != 0 || set) {
    mouseShowTimer -= gameDt;
    if (mouseShowTimer < 0) mouseShowTimer = 0;
  }
  // Playing with the keys hides the cursor at once.
  static const int HIDING_BINDINGS[] = {1, 2, 3, 4, 7, 8};
  bool keyHeld = inputState.held[KEY_ESCAPE] != 0;
  for (int n : HIDING_BINDINGS) {
    int vk = config.keys[n - 1];
    if (vk > 0 && KEY_VK + vk < KEY_BLOCK_SIZE && inputState.held[KEY_VK + vk]) keyHeld = true;
  }
  if (keyHeld) mouseShowTimer = 0;
}

static void applyBrightness() {
  float b = float(config.gamma) / 50.0f - 1.0f;
  if (b < 0) b *= 0.8f;
  setBrightness(b);
}

static void clearPadArrays() {
  t_pad* pads[] = {&inputState.padHeld, &inputState.padPressed, &inputState.padReleased};
  for (t_pad* p : pads) {
    std::memset(p->active, 0, sizeof p->active);
    std::memset(p->analog, 0, sizeof p->analog);
  }
}

static bool isPausingAction(int action) { return action == POPUP_ACTION_PAUSE || action == POPUP_ACTION_BLOCKING; }

// While a pausing popup holds the game, the game stays on the screen under it as it stood: the
// view is drawn with no time passing (its animations stand still) and nothing of it is stepped.
static void drawHeldGame(t_gameCore* game) {
  if (mainMenu.active || !game->worldBuilt || gEditor.running) return;
  const float dt = engineClock.dt, savedGameDt = gameDt;
  engineClock.dt = 0;
  gameDt = 0;
  resetMainFont();
  roomLight = &theGameView.light;
  curRoomGrid = &theRoomDisplay.terrain;
  drawGameView(&theGameView);
  curRoomGrid = nullptr;
  // The popup draws in the fitted screen the tick set up.
  setViewport(fitViewport.x, fitViewport.y, fitViewport.width, fitViewport.height);
  setView(0, 0, LOGICAL_SCREEN_WIDTH, LOGICAL_SCREEN_HEIGHT);
  engineClock.dt = dt;
  gameDt = savedGameDt;
}

// Item type whose wearer sees the save sparkle.
constexpr int32_t ITEM_TYPE_SAVE_SPARKLE = 6494;
constexpr int32_t TEXT_GAME_SAVED = 150;
// The colour of the saved line: a pale green that reads on the log's slate panel, dimmed too.
constexpr uint32_t SAVED_LINE_COLOUR = 0x90F090;

int32_t swappedAvatar(int32_t avatar) {
  static const int32_t pairs[][2] = {{47, 50}, {51, 52}, {53, 54}, {74, 75}};
  for (const auto& p : pairs) {
    if (avatar == p[0]) return p[1];
    if (avatar == p[1]) return p[0];
  }
  return avatar;
}

// The saves on the worker, in the order asked, each with its request word (what its end does:
// 2 queues the message) and slot.
struct pendingSave {
  int ticket;
  uint32_t request;
  int slot;
};
static std::vector<pendingSave> pendingSaves;

static void endSinglePlayerSave(uint32_t request, int slotIndex, int result) {
  if (result == SAVE_FAILED) {
    showPopup(&popupManager, gameText(DICTIO_COMMON, TEXT_SAVE_FAILED), POPUP_ACTION_BLOCKING, 27, 0);
    return;
  }
  if (result != SAVE_DONE) return;
  prota* first = &protas.records[0];
  // The player sees where the game was last saved: a line of the message log, which holds the
  // game for nobody (the dialog box would stop it at every room).
  if (request == SAVE_REQUEST_TOLD)
    queueMessageText(players.seats[0].queue, gameText(DICTIO_COMMON, TEXT_GAME_SAVED), SAVED_LINE_COLOUR);
  if (slotIndex >= 0 && slotIndex < SAVE_SLOT_COUNT) {
    t_saveSlot& slot = spSaveSlots.slots[slotIndex];
    slot.used = 1;
    wcopy(slot.name, SAVE_NAME_SIZE, first->head.name);
  }
  item* sparkle = findItemByTypeId(&first->items, ITEM_TYPE_SAVE_SPARKLE);
  if (sparkle && sparkle->state == ITEM_WORN && first->creature)
    spawnFxSaveSparkle(&theRoomDisplay.effects, first->creature->x, first->creature->y - 32);
}

// The content is taken now; the packing and the store run off the frame, and a later tick
// learns how it ended.
static void saveSinglePlayerGame(uint32_t request, bool leaving = false) {
  if (players.count != 1 || protas.count == 0) return;
  // A save asked while the one before is still stored waits its turn on the worker; the frame
  // does not wait for it. Leaving a room that allows no save keeps what the hero carries, at the
  // place of the save before.
  int ticket = 0;
  saveAtLastPlace = leaving && inNoSaveRoom(players.seats[0].protaPtr);
  int result = startBackgroundSave(config.lastGame, 0, &ticket);
  saveAtLastPlace = 0;
  if (result == SAVE_PENDING) {
    pendingSaves.push_back({ticket, request, config.lastGame});
    return;
  }
  endSinglePlayerSave(request, config.lastGame, result);
}

// The saves are told in the order asked, each once its answer is in.
static void takeFinishedSave() {
  while (!pendingSaves.empty()) {
    const pendingSave p = pendingSaves.front();
    const int result = takeBackgroundSaveResult(p.ticket);
    if (result == SAVE_PENDING) return;
    pendingSaves.erase(pendingSaves.begin());
    endSinglePlayerSave(p.request, p.slot, result);
  }
}

void saveGameOnClose(t_gameCore* game) {
  if (gameMode != 0 || !game->loaded.load(std::memory_order_acquire) || !game->worldBuilt || mainMenu.active) return;
  // A fallen hero is reloaded from the last save, not saved where it fell.
  const prota* first = players.count == 1 ? players.seats[0].protaPtr : nullptr;
  if (!first || !first->creature || first->creature->hp <= 0) return;
  saveSinglePlayerGame(1, true);
  // The program ends next: the save is stored before it does.
  finishBackgroundSave();
  takeFinishedSave();
}

// A save that cannot be read is not the player's fault to end the program with: the message
// says so and the menu comes back, with the file left where it was.
static void refuseDamagedSave() {
  wchar text[64];
  widen(text, 64, SAVE_DAMAGED_TEXT);
  showPopup(&popupManager, text, POPUP_ACTION_BLOCKING, 27, 0);
  backToMenuRequest = 1;
}

static void singlePlayerRequests() {
  takeFinishedSave();
  if (reloadGameRequest) {
    const bool afterDeath = reloadGameRequest == RELOAD_AFTER_DEATH;
    newGameWorld(&gameCore, 0);
    if (loadGame(config.lastGame, 0, nullptr, 0)) {
      if (afterDeath) noteDeathReload();
    } else if (saveRefused) {
      refuseDamagedSave();
    }
    reloadGameRequest = 0;
  }
  if (rebuildWorldRequest) {
    newGameWorld(&gameCore, 0);
    rebuildWorldRequest = 0;
  }
  if (saveGameRequest) {
    // The save of "Leave game" comes with the request to go back to the menu.
    saveSinglePlayerGame(saveGameRequest, backToMenuRequest != 0);
    saveGameRequest = 0;
  }
  if (backToMenuRequest) {
    playMusic(-1, 0, 0, 0);
    startMainMenu(&mainMenu);
    backToMenuRequest = 0;
  }
}

static void multiplayerRequests() {
  if (saveGameRequest) {
    // Every seat saves its own character: the host's at once, the others through their clients.
    // A client asks the host for its own.
    if (gameMode == 2)
      clientRequestSave();
    else
      for (int i = 0; i < players.count && i < PLAYER_MAX; i++) players.seats[i].saveState = SEAT_SAVE_NOW;
    saveGameRequest = 0;
  }
  if (rebuildWorldRequest) {
    rebuildWorldRequest = 0;
    loadGameWorld(&gameCore);
  }
  if (backToMenuRequest) {
    playMusic(-1, 0, 0, 0);
    if (gameMode == 2) {
      gMpClient.state = MP_CLIENT_STATE_CONNECTED_IDLE;
      // A group member keeps its lobby connection in the menus.
      gameCore.clientWanted = gGroups.state == GRUPO_STATUS_LOBBY_CLIENT && gGroups.cornerButtonOffered;
    } else {
      gameCore.hostWanted = 0;
    }
    startMainMenu(&mainMenu);
    backToMenuRequest = 0;
  }
}

static void closeUnwantedSessions() {
  if (gMpClient.connected && !gameCore.clientWanted) clientDisconnect(&gMpClient);
  // A group's host keeps its server for the lobby in the menus.
  if (gMpServer.running && !gameCore.hostWanted && !gGroups.hosting) stopServer(&gMpServer);
}

static void serveHandOver() {
  uploadPendingIdb();
  freePendingIdb();
}

void gameTick(t_gameCore* game) {
  int32_t w = gameWindow.width, h = gameWindow.height;
  setViewport(0, 0, w, h);
  setView(0, 0, float(w), float(h));
  if (!viewportLogged) {
    viewportLogged = 1;
    logInitGame.writeLinef("log_initGame.txt", USER_FOLDER, "logic viewport size: %dx%d", int(renderView.viewWidth),
                           int(renderView.viewHeight));
    logInitGame.writeLinef("log_initGame.txt", USER_FOLDER, "screen viewport size: %dx%d", w, h);
  }
  // The frame starts cleared to black (frameBegin): no black box over the whole window, which
  // the software renderer would fill pixel by pixel for nothing.
  for (int s : {PROFILE_GENERAL, PROFILE_DOWNLOAD_BICHO, PROFILE_PRE_DISPLAY, PROFILE_BICHO_SERVER, PROFILE_TILES})
    clearProfileSection(s);
  profileSection(PROFILE_GENERAL, 1);
  smallScreen = w < LOGICAL_SCREEN_WIDTH || h < LOGICAL_SCREEN_HEIGHT;
  if (!config.padEnabled) clearPadArrays();
  gMpServer.frameWords = 0;
  gMpClient.frameWords = 0;

  if (!game->loaded.load(std::memory_order_acquire)) {
    uploadPendingIdb();
    freePendingIdb();
    // The loader waits for each hand-over: it is served as soon as it comes, not a frame later.
    betweenFramesWork = serveHandOver;
    drawLoadingScreen(game);
    return;
  }
  if (game->firstLoadedFrame.load(std::memory_order_acquire)) {
    game->firstLoadedFrame.store(0, std::memory_order_relaxed);
    betweenFramesWork = nullptr;
    uploadPendingIdb();
    freePendingIdb();
    loadScreenImages.free(true);
  }

  computeFitViewport(&fitViewport);
  setViewport(fitViewport.x, fitViewport.y, fitViewport.width, fitViewport.height);
  setView(0, 0, LOGICAL_SCREEN_WIDTH, LOGICAL_SCREEN_HEIGHT);
  advanceGameClock();
  advanceMouseTimer();
  applyBrightness();

  if (popupManager.count > 0 || webRequestRunning(webLobby) || gGroups.open) inputReset(inputState);
  if (gGroups.cornerButtonOffered && !gGroups.open) {
    const t_mouse& raw = inputState.rawMouse;
    if (raw.x >= w - 16 && raw.y >= h - 16 && raw.x < w && raw.y < h) inputReset(inputState);
  }

  if (isPausingAction(topPopupAction(&popupManager))) {
    drawHeldGame(game);
    updatePopups(&popupManager);
    groupsTick(&gGroups);
    lastTickTime = engineClock.total;
    if (!isPausingAction(topPopupAction(&popupManager))) qbrAudio.resumeAll();
    return;
  }
  if (mainMenu.creditsRequest) {
    startCredits(&creditsScreen, mainMenu.creditsRequest);
    mainMenu.creditsRequest = 0;
  }
  if (updateCredits(&creditsScreen)) {
    groupsTick(&gGroups);
    lastTickTime = engineClock.total;
    return;
  }

  if (gameMode == 0)
    singlePlayerRequests();
  else
    multiplayerRequests();
  closeUnwantedSessions();
  updateMainState(game);
  updatePopups(&popupManager);
  groupsTick(&gGroups);
  setViewport(0, 0, 1000, 500);
  setView(0, 0, 1000, 500);
}

// ---- top-level dispatch ----

static void startFromMenu(t_gameCore* game) {
  int slot = mainMenu.startRequest - 1;
  mainMenu.startRequest = 0;
  mainMenu.active = 0;
  // The game draws through the view's light object again, the front end's stays behind.
  roomLight = &theGameView.light;
  if (gameMode == 0) {
    newGameWorld(game, 0);
    screenFade.toClear();
    qbrAudio.stopAll();
    difficulty = mainMenu.difficulty < 0 ? 0 : mainMenu.difficulty > 3 ? 3 : mainMenu.difficulty;
    setDifficultyOptions(difficulty);
    selectSaveSlot(slot);
    if (mainMenu.testStart && players.count) prepareTestStart(players.seats[0].protaPtr);
    saveGameRequest = 1;
    qbrAudio.stop(gameSound.named[130]);
  } else if (gameMode == 1) {
    easyDamage = 0;
    selectSaveSlot(slot);
    startServer(&gMpServer);
    gMpServer.state = MP_SERVER_STATE_RUNNING;
    game->hostWanted = 1;
    game->clientWanted = 0;
    loadGameWorld(game);
    screenFade.toClear();
    qbrAudio.stopAll();
  } else {
    easyDamage = 0;
    selectSaveSlot(slot);
    initClientWorld(game);
    if (!gMpClient.connected) {
      char address[MENU_ADDRESS_SIZE];
      narrow(address, sizeof address, mainMenu.serverAddress);
      clientConnectTo(&gMpClient, address, 0);
      gMpClient.connectedByMenu = 1;
    }
    gMpClient.joinWord = 1;
    game->hostWanted = 0;
    game->clientWanted = 1;
    screenFade.toClear();
    qbrAudio.stopAll();
  }
}

static void continueFromMenu() {
  qbrAudio.stopAll();
  mainMenu.continueRequest = 0;
  mainMenu.active = 0;
  roomLight = &theGameView.light;
  screenFade.toClear();
  reloadGameRequest = 1;
  qbrAudio.stop(gameSound.named[130]);
}

void updateMainState(t_gameCore* game) {
  if (findMenuPage(&mainMenu.menu, PAGE_PAD_SETUP) || findMenuPage(&theGameView.menu, PAGE_PAD_SETUP)) clearPadArrays();
  if (mainMenu.active) {
    runMainMenu(&mainMenu);
    if (mainMenu.screen == 0) noteTitleShown();
    setViewport(0, 0, gameWindow.width, gameWindow.height);
    screenFade.draw(0, 0, 0, 0);
    if (mainMenu.startRequest) startFromMenu(game);
    if (mainMenu.continueRequest) continueFromMenu();
    if (!mainMenu.active) {
      logFrontEnd(&mainMenu);  // the hand-over to the game
      freeTitleCopies();
    }
    if (!gGroups.open) drawCursor();
    updateGameSounds();
    return;
  }
  resetMainFont();
  // The game draws through the view's light object, whichever way it left the front end.
  roomLight = &theGameView.light;
  editModeWorld = mainMenu.customMapEditing && worldBuiltForEditing;
  customMapGame = mainMenu.gameKind == 2;
  profileSection(PROFILE_GENERAL, 2);
  // A dialog line holds the hero: its controls wait for the line. In single player the world
  // waits with it, so that no creature strikes a hero who cannot move.
  const bool dialogHolds = gameMode == 0 && theGameView.hud.dialogState != 0;
  if (gameMode != 2 && !dialogHolds) {
    inWorldPass = 1;
    inViewPass = 0;
    inEditorPass = 0;
    updateWorld();
  }
  profileSection(PROFILE_GENERAL, 3);
  clearProfileSection(PROFILE_PRE_DISPLAY);
  profileSection(PROFILE_PRE_DISPLAY, 1);
  inWorldPass = 0;
  inViewPass = 1;
  inEditorPass = 0;
  updateInGameFrame(game);
  profileSection(PROFILE_GENERAL, 0);
  if (config.debug && gameMode == 1) drawNetStats(&gMpServer);
  if (inputState.pressed[KEY_CHAR] == 'H' && protas.count > 0)
    protas.records[0].head.avatar = swappedAvatar(protas.records[0].head.avatar);
  if (gameMode != 0 && mainMenu.customMapEditing) {
    inWorldPass = 0;
    inViewPass = 0;
    inEditorPass = 1;
    editorTick(&gEditor);
    drawCursor();
  }
  lastTickTime = engineClock.total;
}
