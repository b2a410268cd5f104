// The game window over SDL2: creation, the legacy GL context, event translation into the
// window procedure's messages, and the frame begin / end steps.
#include "engine/platform/window.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL2/SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "engine/core/clock.h"
#include "engine/core/error.h"
#include "engine/platform/clock.h"
#include "engine/platform/msgbox.h"
#include "engine/platform/vkeys.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/render/view.h"

t_window gameWindow;
std::atomic<int32_t> windowCreated{0};
int32_t windowQuit = 0;

static SDL_Window* sdlWindow() { return static_cast<SDL_Window*>(gameWindow.handle); }

namespace {
// The thread readying the video system; joined before SDL is used anywhere else (and at exit,
// should the program stop before).
struct t_videoPreparation {
  std::thread worker;
  bool glLibraryLoaded = false;  // holds a load of the GL library, dropped once the window has its own
  ~t_videoPreparation() { finish(); }
  void finish() {
    if (worker.joinable()) worker.join();
  }
} videoPreparation;
}  // namespace

void prepareVideoInBackground() {
  if (videoPreparation.worker.joinable() || SDL_WasInit(SDL_INIT_VIDEO)) return;
  videoPreparation.worker = std::thread([] {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    videoPreparation.glLibraryLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
  });
}

void waitForVideoPreparation() { videoPreparation.finish(); }

static void startVideo() {
  videoPreparation.finish();
  if (SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    char text[256];
    std::snprintf(text, sizeof text, "%s", SDL_GetError());
    appError("Couldn't initialize SDL: %s\n", text);
  }
}

void getDesktopMode(int32_t* width, int32_t* height, int32_t* bits, int32_t* refresh) {
  *width = *height = *bits = *refresh = 0;
  videoPreparation.finish();
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return;
  *width = mode.w;
  *height = mode.h;
  *bits = int32_t(SDL_BITSPERPIXEL(mode.format));
  *refresh = mode.refresh_rate;
}

void setDisplayMode(int32_t width, int32_t height, int32_t bits, int32_t refresh) {
  if (!sdlWindow()) return;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return;
  mode.w = width;
  mode.h = height;
  if (refresh != -1) mode.refresh_rate = refresh;
  SDL_SetWindowDisplayMode(sdlWindow(), &mode);
  SDL_SetWindowFullscreen(sdlWindow(), SDL_WINDOW_FULLSCREEN);
}

void restoreDisplayMode() {
  // Only the full-screen mode changes the display; leaving full screen gives the desktop back.
  if (sdlWindow() && gameWindow.displayMode == 1) SDL_SetWindowFullscreen(sdlWindow(), 0);
}

// No usable pixel format: the box and exit status 1, as the original start-up did.
[[noreturn]] static void pixelFormatFailed(const char* text) {
  platformMessageBox("Error", text, MSGBOX_STOP);
  std::fflush(nullptr);
  std::_Exit(1);
}

static Uint32 windowFlags(int32_t mode) {
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  switch (mode) {
    case 0: flags |= SDL_WINDOW_RESIZABLE; break;
    case 1: flags |= SDL_WINDOW_FULLSCREEN; break;
    case 2: flags |= SDL_WINDOW_BORDERLESS; break;
    default: break;
  }
  return flags;
}

// Makes the window and its context: RGBA, double buffer, depth 32, else depth 24.
static bool createWindowWithContext(int32_t w, int32_t h) {
  static const int DEPTHS[] = {32, 24};
  for (int depth : DEPTHS) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_Window* win = SDL_CreateWindow(gameWindow.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                       windowFlags(gameWindow.displayMode));
    if (!win) continue;
    SDL_GLContext context = SDL_GL_CreateContext(win);
    if (!context) {
      SDL_DestroyWindow(win);
      continue;
    }
    gameWindow.handle = win;
    gameWindow.glContext = context;
    // The window holds the GL library now.
    if (videoPreparation.glLibraryLoaded) SDL_GL_UnloadLibrary();
    videoPreparation.glLibraryLoaded = false;
    return true;
  }
  return false;
}

void createGameWindow(int32_t width, int32_t height, int32_t mode, const char* title, const int32_t* sizes) {
  startVideo();
  getDesktopMode(&gameWindow.desktopWidth, &gameWindow.desktopHeight, &gameWindow.desktopBits,
                 &gameWindow.desktopRefresh);
  gameWindow.displayMode = mode;
  std::snprintf(gameWindow.className, WINDOW_NAME_SIZE, "%s", "QUOBREL GAME");
  std::snprintf(gameWindow.title, WINDOW_NAME_SIZE, "%s", title ? title : "");
  if (width == 0) {
    width = gameWindow.desktopWidth;
    height = gameWindow.desktopHeight;
  }
  if (mode == 1 && sizes) {
    // Take the first listed size the display offers.
    for (const int32_t* s = sizes; s[0] >= 1; s += 2) {
      SDL_DisplayMode want{0, s[0], s[1], gameWindow.desktopRefresh, nullptr}, got;
      if (SDL_GetClosestDisplayMode(0, &want, &got) && got.w == s[0] && got.h == s[1]) {
        width = s[0];
        height = s[1];
        break;
      }
    }
  }
  gameWindow.x = gameWindow.y = 0;
  gameWindow.width = width;
  gameWindow.height = height;
  windowProc({MSG_CREATE, width, height});
  SDL_ShowWindow(sdlWindow());
  while (!windowCreated) platformSleep(10);
  startTimer(gameWindow.timer, platformMilliseconds());
  initJoystick(gameWindow.input);
}

// GLEW loads the GL entry points first and the window system's after them. A context SDL made
// through EGL (which it may pick on X11) has no GLX display, and the game uses none of GLX's
// extensions: that context is as good as any once GL answers.
static void initGlew() {
  glewExperimental = GL_TRUE;
  const GLenum result = glewInit();
  if (result == GLEW_OK) return;
  if (result == GLEW_ERROR_NO_GLX_DISPLAY && glGetString(GL_VERSION)) return;
  std::fprintf(stderr, "glewInit: %s\n", reinterpret_cast<const char*>(glewGetErrorString(result)));
  appError("GLEW was not initialized");
}

static void createMessage(int32_t w, int32_t h) {
  if (!createWindowWithContext(w, h)) pixelFormatFailed("ChoosePixelFormat failed.");
  if (SDL_GL_MakeCurrent(sdlWindow(), gameWindow.glContext) != 0)
    std::fprintf(stderr, "SDL_GL_MakeCurrent: %s\n", SDL_GetError());
  // The swap waits for the display where the driver offers it; frameEnd sleeps to the display's
  // rate where it does not (or where the swap returns at once all the same).
  SDL_GL_SetSwapInterval(1);
  initGlew();
  // From here on this thread owns GL: textures upload and sprites draw.
  installGlTextures();
  enableGlRendering(true);
  int cw = w, ch = h;
  SDL_GL_GetDrawableSize(sdlWindow(), &cw, &ch);
  gameWindow.width = cw;
  gameWindow.height = ch;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, ch ? double(cw) / double(ch) : 1.0, 2.0, 300.0);
  windowCreated = 1;
}

static void destroyMessage() {
  windowQuit = 1;
  gameWindow.destroyed = 1;
  closeJoystick(gameWindow.input);
  if (gameWindow.glContext) {
    enableGlRendering(false);
    SDL_GL_MakeCurrent(sdlWindow(), nullptr);
    SDL_GL_DeleteContext(gameWindow.glContext);
    gameWindow.glContext = nullptr;
  }
  if (sdlWindow()) SDL_DestroyWindow(sdlWindow());
  gameWindow.handle = nullptr;
  SDL_Quit();
}

int windowProc(const t_windowMsg& msg) {
  switch (msg.kind) {
    case MSG_CREATE: createMessage(msg.a, msg.b); return 0;
    case MSG_DESTROY: destroyMessage(); return 0;
    case MSG_SIZE:
      if (gameWindow.glContext) {
        gameWindow.width = msg.a;
        gameWindow.height = msg.b;
        glViewport(0, 0, msg.a, msg.b);
      }
      return 0;
    case MSG_KILLFOCUS:
      if (gameWindow.displayMode == 2 && sdlWindow()) SDL_MinimizeWindow(sdlWindow());
      clearLiveInput(gameWindow.input);
      return 0;
    case MSG_PAINT:
      if (gameWindow.glContext) presentNow();
      return 0;
    default: collectInputMessage(gameWindow.input, msg); return 0;
  }
}

// Characters the keyboard gives as keys; the window procedure receives them as characters too.
static int controlCharacter(int vk) {
  switch (vk) {
    case 8: case 9: case 13: case 27: return vk;
  }
  return 0;
}

static void deliverText(const char* utf8) {
  // UTF-8 to UTF-16 units, one character message per unit.
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    uint32_t cp;
    int n;
    if (*p < 0x80) { cp = *p; n = 1; }
    else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; n = 2; }
    else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; n = 3; }
    else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; n = 4; }
    else { p++; continue; }
    int i = 1;
    for (; i < n && (p[i] & 0xC0) == 0x80; i++) cp = (cp << 6) | (p[i] & 0x3F);
    p += i;
    if (i < n) continue;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      windowProc({MSG_CHAR, int32_t(0xD800 + (cp >> 10)), 0});
      windowProc({MSG_CHAR, int32_t(0xDC00 + (cp & 0x3FF)), 0});
    } else {
      windowProc({MSG_CHAR, int32_t(cp), 0});
    }
  }
}

// Returns false once the window is gone.
static bool translateEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: windowProc({MSG_DESTROY, 0, 0}); return false;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: windowProc({MSG_DESTROY, 0, 0}); return false;
        case SDL_WINDOWEVENT_SIZE_CHANGED: windowProc({MSG_SIZE, e.window.data1, e.window.data2}); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: windowProc({MSG_KILLFOCUS, 0, 0}); break;
        case SDL_WINDOWEVENT_EXPOSED: windowProc({MSG_PAINT, 0, 0}); break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int vk = virtualKeyOfScancode(e.key.keysym.scancode);
      if (!vk) break;
      bool down = e.type == SDL_KEYDOWN;
      windowProc({down ? MSG_KEYDOWN : MSG_KEYUP, vk, 0});
      if (down && controlCharacter(vk)) windowProc({MSG_CHAR, controlCharacter(vk), 0});
      break;
    }
    case SDL_TEXTINPUT: deliverText(e.text.text); break;
    case SDL_MOUSEMOTION: windowProc({MSG_MOUSEMOVE, e.motion.x, e.motion.y}); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      bool dbl = down && e.button.clicks >= 2 && e.button.clicks % 2 == 0;
      windowProc({MSG_MOUSEMOVE, e.button.x, e.button.y});
      if (e.button.button == SDL_BUTTON_LEFT)
        windowProc({dbl ? MSG_LBUTTONDBLCLK : down ? MSG_LBUTTONDOWN : MSG_LBUTTONUP, 0, 0});
      else if (e.button.button == SDL_BUTTON_RIGHT)
        windowProc({dbl ? MSG_RBUTTONDBLCLK : down ? MSG_RBUTTONDOWN : MSG_RBUTTONUP, 0, 0});
      break;
    }
    case SDL_MOUSEWHEEL: {
      int steps = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      if (steps) windowProc({MSG_MOUSEWHEEL, steps * 120, 0});
      break;
    }
  }
  return true;
}

void pumpWindowMessages() {
  if (gameWindow.destroyed) return;
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (!translateEvent(e)) return;
}

void presentNow() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  forgetDrawnPixels();
  swapWindowBuffers();
}

void swapWindowBuffers() {
  if (gameWindow.glContext) clearFrameNow();
  if (sdlWindow()) SDL_GL_SwapWindow(sdlWindow());
}

void showSystemCursor(bool show) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// MORVAK_FRAME_MS (tests): every frame advances the game's clock by exactly that many
// milliseconds (1..50), whatever the machine's speed, so that a test can step the game by a
// known amount of its time by counting frames.
static uint32_t steppedFrameMs() {
  static const uint32_t ms = [] {
    const char* v = std::getenv("MORVAK_FRAME_MS");
    const long n = v ? std::strtol(v, nullptr, 10) : 0;
    return n >= 1 && n <= long(MAX_FRAME_DELTA_MS) ? uint32_t(n) : 0u;
  }();
  return ms;
}

static uint32_t frameClockMs() {
  const uint32_t step = steppedFrameMs();
  if (!step) return platformMilliseconds();
  static uint32_t stepped = platformMilliseconds();
  stepped += step;
  return stepped;
}

void frameBegin() {
  platformSleep(1);
  if (!gameWindow.destroyed) updateInput(gameWindow.input);
  updateTimer(gameWindow.timer, frameClockMs(), platformCalendarSeconds());
  renderView.screenWidth = gameWindow.width;
  renderView.screenHeight = gameWindow.height;
  if (gameWindow.glContext) {
    clearFrameSoon();
    forgetDrawnPixels();
  }
}

// MORVAK_FRAME_FILE (tests): the frames drawn so far, a little-endian u32 rewritten at the end
// of every frame, so that a test presses a key for as many frames as it means, however slow
// the machine draws them.
static void countFrame() {
  static const int fd = [] {
    const char* path = std::getenv("MORVAK_FRAME_FILE");
    return path && path[0] ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  }();
  if (fd < 0) return;
  static uint32_t frames = 0;
  frames++;
  const uint8_t bytes[4] = {uint8_t(frames), uint8_t(frames >> 8), uint8_t(frames >> 16), uint8_t(frames >> 24)};
  if (pwrite(fd, bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) return;
}

// The display's frame period: its refresh rate, 60 Hz when it reports none that is likely.
static std::chrono::nanoseconds framePeriod() {
  int hz = gameWindow.desktopRefresh;
  if (hz < 24 || hz > 500) hz = 60;
  return std::chrono::nanoseconds(1000000000 / hz);
}

// A frame that comes back from the swap well before the display could have shown it (no swap
// interval, or one the driver ignores) waits out the rest of the display's period; a swap that
// waited for the display leaves nothing to wait. Keeping the beat through a late frame means a
// busy machine's late wake-up costs no frame.
framePace paceFrameAt(std::chrono::steady_clock::time_point last, std::chrono::steady_clock::time_point now,
                      std::chrono::nanoseconds period) {
  if (last == std::chrono::steady_clock::time_point{}) return {now, false};
  const auto since = now - last;
  if (since < period * 9 / 10) return {last + period, true};
  if (since < period * 2) return {last + period, false};
  return {now, false};
}

void (*betweenFramesWork)() = nullptr;

static void paceFrame() {
  using clock = std::chrono::steady_clock;
  static clock::time_point last{};
  const framePace pace = paceFrameAt(last, clock::now(), framePeriod());
  last = pace.due;
  if (!pace.wait) return;
  if (!betweenFramesWork) {
    std::this_thread::sleep_until(last);
    return;
  }
  for (;;) {
    betweenFramesWork();
    const auto left = last - clock::now();
    if (left <= clock::duration::zero()) break;
    std::this_thread::sleep_for(std::min<clock::duration>(left, std::chrono::milliseconds(1)));
  }
}

// MORVAK_FRAME_TIME_LOG names a file that gets one line per frame when set: "frame N wall W
// cpu C", W the milliseconds since the end of the frame before (what the frame rate is made
// of) and C the process's CPU milliseconds in them, every thread included (the software
// renderer draws on threads of its own): C / W is the cores the program kept busy.
static void logFrameTime() {
  static FILE* out = [] {
    const char* path = std::getenv("MORVAK_FRAME_TIME_LOG");
    return path && path[0] ? std::fopen(path, "w") : nullptr;
  }();
  if (!out) return;
  using clock = std::chrono::steady_clock;
  static clock::time_point lastWall{}, lastFlush{};
  static double lastCpu = 0;
  static uint64_t frames = 0;
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  const double cpu = double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
  const auto now = clock::now();
  if (lastWall != clock::time_point{})
    std::fprintf(out, "frame %llu wall %.3f cpu %.3f\n", static_cast<unsigned long long>(++frames),
                 std::chrono::duration<double, std::milli>(now - lastWall).count(), cpu - lastCpu);
  lastWall = now;
  lastCpu = cpu;
  if (now - lastFlush > std::chrono::seconds(1)) {
    std::fflush(out);
    lastFlush = now;
  }
}

bool frameKeepsShownPicture = false;

void frameEnd() {
  if (gameWindow.glContext) {
    if (!frameKeepsShownPicture) {
      drawBrightnessOverlay();
      swapWindowBuffers();
    }
    paceFrame();
  }
  frameKeepsShownPicture = false;
  pumpWindowMessages();
  countFrame();
  logFrameTime();
}
