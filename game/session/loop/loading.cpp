// The loading thread, in the game's loading order, and the loading screen. The thread opens image
// databases in deferred mode so that it never touches GL; the main thread uploads what it queues.
#include "game/session/loop/loading.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/threads.h"
#include "engine/core/utils.h"
#include "engine/platform/window.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/editors/editor.h"
#include "game/session/menus/credits.h"
#include "game/session/menus/main_menu.h"
#include "game/session/multiplayer/groups.h"
#include "game/rules/stream/mp_common.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/rules/base/game_utils.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/session/shell/world_build.h"
#include "game/view/room/lighting.h"
#include "game/view/room/room_draw.h"
#include "game/view/room/sai_display.h"
#include "game/rules/world/sai_types.h"

t_idb loadScreenImages;
std::atomic<uint32_t> loadingStopRequested{0};
std::atomic<uint32_t> loadingThreadRunning{0};
void (*loadingStepHook)(const char* step) = nullptr;

namespace {
// MORVAK_HOLD_LOADING names a step's log line: the thread stops there with a database upload
// queued until the program shuts down, so that tests can close the window during loading.
const char* holdStep = nullptr;
// MORVAK_LOADING_PAUSE_MS slows every step down, so that the loading screen can be watched.
int stepPauseMs = 0;

void loadingLog(const char* line) { logInitGame.writeLine(line, "log_initGame.txt", USER_FOLDER); }

bool stopRequested() { return loadingStopRequested.load(std::memory_order_acquire) != 0; }

void holdUntilShutdown() {
  // Creature image sets: the earlier steps have not opened them, and the registry refuses a
  // database opened twice. They outlive this call: a release queued in deferred mode is carried
  // out by the main thread after the loading thread has gone.
  static t_idb queued, late;
  int opened = queued.open("image/b_bestias.idb", false, false);
  while (!stopRequested()) qv_threads::sleep(10);
  // Queued after the window closed: only a main thread that keeps serving lets these through.
  if (late.open("image/b_brom.idb", false, false)) late.free(true);
  if (opened) queued.free(true);
}

// Logs the step and runs the hooks; false when the program is shutting down.
bool step(const char* line) {
  if (stopRequested()) return false;
  loadingLog(line);
  if (loadingStepHook) loadingStepHook(line);
  if (holdStep && std::strcmp(holdStep, line) == 0) holdUntilShutdown();
  if (stepPauseMs > 0) qv_threads::sleep(stepPauseMs);
  return !stopRequested();
}

void progress() { loadProgress.fetch_add(1, std::memory_order_release); }

bool isSeasonalDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_mon == 11 && local.tm_mday >= 7;
}

// Everything up to and including the menu; false when stopped on the way.
bool loadEverything(t_gameCore* game) {
  if (!step("loading config")) return false;
  loadConfig(&config);
  if (!step("initializing global")) return false;
  loadGlobalResources();
  inEditorPass = 0;
  lightingOn = 1;
  litSpritesOn = 1;
  if (!step("getting time")) return false;
  if (isSeasonalDate()) seasonalFlag = seasonal = 1;
  game->worldBuilt = 0;
  creditsScreen.set = 0;
  if (!step("initializing challenges")) return false;
  initRetos(&retos);
  if (!step("initializing partida")) return false;
  initPartida(&partida);
  screenFade.init();
  if (!step("loading sound")) return false;
  registerSounds();
  char voices[sizeof config.voices];
  std::memcpy(voices, config.voices, sizeof voices);
  voices[sizeof voices - 1] = 0;
  selectDubbing(&config, voices);
  if (!step("loading itemTypes")) return false;
  initItemTypes(&itemTypes);
  progress();
  if (!step("loading saiTypes")) return false;
  initSaiTypes(&saiTypes);
  progress();
  if (!step("loading bichoTypes")) return false;
  initBichoTypes(&bichoTypes);
  keepPristineBichoTypes();
  initBichoPool(&bichoPool);
  progress();
  resolveItemTypeTargets(&itemTypes);
  if (!step("loading questTypes")) return false;
  initQuestTypes(&questTypes);
  progress();
  initEditor(&gEditor);
  if (!step("initializing mainmenu")) return false;
  initMainMenu(&mainMenu);
  if (!step("loading more sounds")) return false;
  loadSoundList();
  // The list just read replaced the looping list: the sais' loops join it again.
  addSaiLoopingSounds();
  if (!step("loading saved games")) return false;
  readSaveSlots(&spSaveSlots, 0);
  readSaveSlots(&mpSaveSlots, 1);
  progress();
  if (!step("reseting game")) return false;
  lostItems.count = 0;
  newGameWorld(game, 0);
  if (!step("starting mainmenu")) return false;
  startMainMenu(&mainMenu);
  progress();
  // The groups and the message buffer are complete before the main thread may use them.
  if (!step("detecting Hamachi")) return false;
  startIpDetection(&webLobby);
  if (!step("initializing groups")) return false;
  initGroups(&gGroups);
  if (!step("initializing gMpCommon")) return false;
  initMpCommon(&gMpCommon);
  return true;
}
}  // namespace

void loadingThread(void* param) {
  t_gameCore* game = &gameCore;
  if (param) {
    std::memcpy(&game, param, sizeof game);
    pfree2(param, 0);
  }
  idbDeferredMode.store(1, std::memory_order_release);
  bool done = loadEverything(game);
  idbDeferredMode.store(0, std::memory_order_release);
  if (done) {
    debugLastStep("load-16");
    loadingLog("game loaded");
    game->firstLoadedFrame.store(1, std::memory_order_release);
    game->loaded.store(1, std::memory_order_release);
  } else {
    loadingLog("loading stopped");
  }
  loadingThreadRunning.store(0, std::memory_order_release);
}

void startLoadingThread(t_gameCore* game) {
  holdStep = std::getenv("MORVAK_HOLD_LOADING");
  const char* pause = std::getenv("MORVAK_LOADING_PAUSE_MS");
  stepPauseMs = pause ? std::atoi(pause) : 0;
  loadingStopRequested.store(0, std::memory_order_release);
  loadingThreadRunning.store(1, std::memory_order_release);
  if (!qv_threads::createThread(loadingThread, &game, sizeof game)) {
    loadingThreadRunning.store(0, std::memory_order_release);
    appError("Could not create the loading thread");
  }
}

void stopLoadingThread() {
  if (!loadingThreadRunning.load(std::memory_order_acquire)) return;
  loadingStopRequested.store(1, std::memory_order_release);
  while (loadingThreadRunning.load(std::memory_order_acquire)) {
    uploadPendingIdb();
    freePendingIdb();
    qv_threads::sleep(1);
  }
  uploadPendingIdb();
  freePendingIdb();
  loadingLog("loading thread joined");
}

static void putLoadingImage(int index, float x, float y, int alignX, float scaleX) {
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  s.setImage(&loadScreenImages, index);
  s.setAlign(alignX, 2);
  s.setScaleX(scaleX);
  s.setPos(x, y);
  putSprite(s);
}

namespace {
// What the last loading screen drawn was made of: the same again is the same picture.
struct t_loadingPicture {
  int32_t width = -1, height = -1, images = -1;
  float fraction = -1;
  int framesKept = 0;
  bool operator==(const t_loadingPicture& o) const {
    return width == o.width && height == o.height && images == o.images && fraction == o.fraction;
  }
};
t_loadingPicture shownLoadingPicture;
// A picture kept this many frames is drawn again all the same (a window that was covered
// shows it whole again).
constexpr int LOADING_FRAMES_KEPT_MAX = 15;
}  // namespace

void drawLoadingScreen(t_gameCore* game) {
  const bool drawnBefore = game->loadingScreenDrawn != 0;
  game->loadingScreenDrawn = 1;
  int32_t w = gameWindow.width, h = gameWindow.height;
  setViewport(0, 0, w, h);
  setView(0, 0, float(w), float(h));
  float cx = float(int32_t(renderView.viewWidth / 2)), cy = float(int32_t(renderView.viewHeight / 2));
  float target = float(loadProgress.load(std::memory_order_acquire) * 10);
  game->displayedProgress = approach(game->displayedProgress, target, LOADING_BAR_RATE, 0.01f);
  float fraction = game->displayedProgress / LOADING_BAR_FULL;
  if (fraction > 1) fraction = 1;
  lastTickTime = engineClock.total;
  // While the bar stands still the picture is the one on the screen: it stays up, and the
  // software renderer fills no window of pixels for it (the loading thread gets the processor).
  t_loadingPicture picture;
  picture.width = w;
  picture.height = h;
  picture.images = loadScreenImages.imgs.count;
  picture.fraction = fraction;
  if (drawnBefore && picture == shownLoadingPicture && shownLoadingPicture.framesKept < LOADING_FRAMES_KEPT_MAX) {
    shownLoadingPicture.framesKept++;
    frameKeepsShownPicture = true;
    return;
  }
  shownLoadingPicture = picture;
  // A missing loading image leaves the screen black rather than ending the program.
  if (loadScreenImages.imgs.count >= 3) {
    putLoadingImage(0, cx - 26, cy - 50, 2, 1);
    putLoadingImage(2, cx - 99, cy + 50, 0, fraction);
    putLoadingImage(1, cx, cy + 50, 2, 1);
  }
}
