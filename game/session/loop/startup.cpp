// Start-up of the game process, the frame loop and shutdown. Start-up and the loop run inside
// the crash guard: a crash on the main thread there shuts down in order, then shows the crash box.
#include "game/session/loop/startup.h"
#include "game/session/shell/session_hooks.h"

#include <execinfo.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/error.h"
#include "engine/core/lock.h"
#include "engine/core/log.h"
#include "engine/core/threads.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "engine/platform/clock.h"
#include "engine/platform/directory.h"
#include "engine/platform/window.h"
#include "engine/render/shown_log.h"
#include "engine/render/sprite.h"
#include "engine/text/xml.h"
#include "game/rules/characters/save_game.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/rules/stream/mp_common.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/session/loop/loading.h"

static char commandLine[COMMAND_LINE_SIZE];
// Shared by the start-up and loading log lines.
static char logLine[65536];

static void startupLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void startupLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(logLine, sizeof logLine, format, args);
  va_end(args);
  logInitGame.writeLine(logLine, "log_initGame.txt", USER_FOLDER);
}

// ---- crash guard ----

namespace {
const int GUARDED_SIGNALS[] = {SIGSEGV, SIGFPE, SIGBUS, SIGILL};
pthread_t mainThread;
volatile sig_atomic_t guardActive = 0;
sigjmp_buf guardJump;
// The handler must run even when the crash is a stack overflow.
alignas(16) char crashStack[65536];

void crashSignal(int sig, siginfo_t*, void*) {
  if (!guardActive || !pthread_equal(pthread_self(), mainThread)) {
    // Threads other than the main one are not guarded: the signal's default action, after a
    // line and the thread's calls on standard error, so that the end is not a silent one.
    char line[] = "Morvak: signal 00 outside the guarded loop\n";
    line[15] = char('0' + sig / 10 % 10);
    line[16] = char('0' + sig % 10);
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    void* calls[32];
    backtrace_symbols_fd(calls, backtrace(calls, 32), STDERR_FILENO);
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  guardActive = 0;
  quitRequested = 1;
  crashedFlag = 1;
  siglongjmp(guardJump, 1);
}

void installCrashGuard() {
  mainThread = pthread_self();
  stack_t ss{};
  ss.ss_sp = crashStack;
  ss.ss_size = sizeof crashStack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa{};
  sa.sa_sigaction = crashSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : GUARDED_SIGNALS) sigaction(sig, &sa, nullptr);
}

// MORVAK_FORCE_CRASH=startup|frame|thread makes the program crash there, so tests can see the
// crash path of the real program.
enum { FORCE_NONE, FORCE_STARTUP, FORCE_FRAME, FORCE_THREAD };
int forcedCrash() {
  const char* v = std::getenv("MORVAK_FORCE_CRASH");
  if (!v) return FORCE_NONE;
  if (!std::strcmp(v, "startup")) return FORCE_STARTUP;
  if (!std::strcmp(v, "frame")) return FORCE_FRAME;
  if (!std::strcmp(v, "thread")) return FORCE_THREAD;
  return FORCE_NONE;
}

void crashingThread(void*) { raise(SIGSEGV); }

// The last frame that showed something else than the one before it, whole in "log_shown.txt".
void writeShownFrame() {
  static std::string last;
  std::string frame = takeShownFrame();
  if (frame == last) return;
  last = frame;
  storeLogFile("log_shown.txt", USER_FOLDER, frame.data(), int(frame.size()));
}
}  // namespace

// ---- early start-up ----

void readEarlyConfig() {
  screenMode = 0;
  qv_file file;
  file.setFolder(USER_FOLDER);
  if (!file.openRead("config.cfg")) return;
  xmlIn xml;
  if (xml.readFromBuffer(reinterpret_cast<const char*>(file.data()), file.size())) {
    screenMode = clampInt(xml.readInt("screenMode"), 0, SCREEN_MODE_COUNT - 1);
    earlyConfigDebug = xml.readInt("debug");
    if (earlyConfigDebug) debugMode = 1;
    xml.close();
  }
  file.close();
}

void searchDubbings(const char* folder) {
  std::memset(&dubbingList, 0, sizeof dubbingList);
  startupLog("search dubbings - searching files");
  t_dirListing listing;
  if (!openDirectory(listing, folder)) return;
  char name[1024];
  while (nextDirectoryEntry(listing, name, sizeof name)) {
    if (name[0] == '.' || dubbingList.count >= DUBBING_MAX || std::strchr(name, '.')) continue;
    char* slot = dubbingList.names[dubbingList.count];
    std::strncpy(slot, name, DUBBING_NAME_SIZE - 1);
    slot[DUBBING_NAME_SIZE - 1] = 0;
    dubbingList.count++;
  }
  closeDirectory(listing);
}

void initApp() {
  installSessionHooks();
  startupLog("starting window");
  clearLobbyNickname(webLobby);
  // The video system and the GL driver get ready while the start-up waits.
  prepareVideoInBackground();
  platformSleep(100);
  startupLog("reading config (screen mode)");
  readEarlyConfig();
  startupLog("getting desktop size");
  int32_t bits, refresh;
  getDesktopMode(&desktopWidth, &desktopHeight, &bits, &refresh);
  if (desktopWidth == 0 || desktopHeight == 0) appError("Could not capture the size of desktop");
  startupLog("desktop size: %dx%d", desktopWidth, desktopHeight);
  startupLog("search dubbings");
  searchDubbings("voices/");
  startupLog("setting window size");
  int32_t w = screenMode == 2 ? 1024 : desktopWidth;
  int32_t h = screenMode == 2 ? 768 : desktopHeight;
  startupLog("initializing window");
  startupLog("window size: %dx%d", w, h);
  startupLog("Screen mode: %d", screenMode);
  createGameWindow(w, h, screenMode == 2 ? 0 : 2, "Morvak", nullptr);
  if (screenMode != 2) showSystemCursor(false);
  if (forcedCrash() == FORCE_STARTUP) raise(SIGSEGV);
  startupLog("initializing sound");
  startupLog("win size: %dx%d", gameWindow.width, gameWindow.height);
  qbrAudio.Init(gameWindow.handle);
}

// ---- the entry ----

static std::chrono::steady_clock::time_point programStart;

void noteTitleShown() {
  static bool noted = false;
  if (noted) return;
  noted = true;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - programStart);
  startupLog("title shown after %lld ms", static_cast<long long>(ms.count()));
}

int gameMain(int argc, char** argv) {
  programStart = std::chrono::steady_clock::now();
  installCrashGuard();
  startupLog("starting Morvak version %d", versionNumber);
  int n = 0;
  commandLine[0] = 0;
  for (int i = 1; i < argc && n < COMMAND_LINE_SIZE - 1; i++) {
    int wrote = std::snprintf(commandLine + n, size_t(COMMAND_LINE_SIZE - n), "%s%s", i > 1 ? " " : "", argv[i]);
    n = wrote < COMMAND_LINE_SIZE - n ? n + wrote : COMMAND_LINE_SIZE - 1;
  }
  logParams.writeLine(commandLine, "log_params.txt", USER_FOLDER);

  int force = forcedCrash();
  if (sigsetjmp(guardJump, 1) == 0) {
    guardActive = 1;
    initApp();
    startupLog("initializing game");
    startupLog("win size before shader: %dx%d", gameWindow.width, gameWindow.height);
    initGame(&gameCore);
    startupLog("win size after shader: %dx%d", gameWindow.width, gameWindow.height);
    showSystemCursor(false);
    if (force == FORCE_THREAD) qv_threads::createThread(crashingThread, nullptr, 0);
    uint32_t frames = 0;
    shownLogOn = std::getenv("MORVAK_SHOWN_LOG") != nullptr;
    while (!gameWindow.destroyed && !quitRequested) {
      frameBegin();
      gameTick(&gameCore);
      flushSprites(-2);
      if (shownLogOn) writeShownFrame();
      frameEnd();
      if (force == FORCE_FRAME && ++frames == 3) raise(SIGSEGV);
    }
    saveGameOnClose(&gameCore);
    // A save still being packed or stored reaches its file before the program ends.
    finishBackgroundSave();
    // The other players hear this side close, and the multiplayer log reaches its file.
    clientDisconnect(&gMpClient);
    if (gMpServer.running) stopServer(&gMpServer);
  } else {
    // The crashed code may have held locks the shutdown takes.
    releaseLocksOfThisThread();
  }
  guardActive = 0;
  // A web request may still run; its worker touches nothing of what the shutdown releases.
  closeWebRequests();
  // The multiplayer log keeps its lines in memory: after a crash too, what the session wrote
  // reaches its file.
  mpCloseLog();

  // A window closed during loading leaves the loading thread running; it may be waiting for
  // this thread to upload its textures, and it still uses the audio manager.
  stopLoadingThread();
  restoreDisplayMode();
  qbrAudio.shutdown();
  if (crashedFlag) {
    showSystemCursor(true);
    appError(
        "Something went wrong and Morvak just crashed.\nPlease, remember what was the last thing you did "
        "before this issue and explain it in the forum of Morvak (%s) so we'll work to find it and fix it.",
        forumAddress);
  }
  return 0;
}
