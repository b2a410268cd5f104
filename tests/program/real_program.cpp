// Running the real program for the tests: fork and exec beside the sample content, find its window
// among the other runs on the same X server, take pictures of it and close it.
#include "tests/program/real_program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "game/session/shell/config.h"
#include "tests/common/private_x_server.h"
#include "tests/common/test_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {
// How long a run may take to show its window, and to end once it is closed.
constexpr int RUN_START_LIMIT_SECONDS = 240;
constexpr int RUN_CLOSE_LIMIT_SECONDS = 120;

// Windows of other runs on the same server come and go while we look.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// The program's frame count (MORVAK_FRAME_FILE): a key is held down for frames the program
// drew, not for a time a loaded machine may fill with one frame or none.
struct frameClock {
  std::string path;
  long count() const {
    if (path.empty()) return -1;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    uint8_t b[4];
    const bool read = std::fread(b, 1, 4, f) == 4;
    std::fclose(f);
    return read ? long(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24) : -1;
  }
  // At least ms milliseconds, and until the program has ended `frames` frames after `from`
  // (at most ten seconds more; not at all when it counts none).
  void waitPast(long from, int frames, int ms) const {
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (from < 0) return;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      const long now = count();
      if (now < 0 || now >= from + frames) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};
constexpr const char* FRAME_FILE = "frames.bin";
// The frames of the one program runGame shows, for the steps that read its logs (null outside).
const frameClock* shownFrames = nullptr;

pid_t windowPid(Display* dpy, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success && data) {
    if (count == 1 && format == 32) pid = pid_t(*reinterpret_cast<long*>(data));
    XFree(data);
  }
  return pid;
}

// Finds the top-level window titled "Morvak" of that process (other runs share the server).
Window findGameWindow(Display* dpy, pid_t pid) {
  Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; i++) {
    char* name = nullptr;
    if (XFetchName(dpy, children[i], &name) && name) {
      if (std::string(name) == "Morvak" && windowPid(dpy, children[i]) == pid) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

void closeWindow(Display* dpy, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, w, False, NoEventMask, &e);
  XFlush(dpy);
}

Screenshot grabWindow(Display* dpy, Window w) {
  Screenshot shot;
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable) return shot;
  XImage* image = XGetImage(dpy, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!image) return shot;
  shot.width = a.width;
  shot.height = a.height;
  shot.pixels.resize(size_t(a.width) * size_t(a.height));
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++) {
      unsigned long p = XGetPixel(image, x, y);
      // 24-bit TrueColor: the masks say where each channel sits.
      auto channel = [&](unsigned long mask) {
        if (!mask) return 0u;
        int shift = 0;
        while (!(mask & 1)) {
          mask >>= 1;
          shift++;
        }
        return unsigned((p >> shift) & mask);
      };
      shot.pixels[size_t(y) * size_t(a.width) + size_t(x)] =
          channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask);
    }
  XDestroyImage(image);
  return shot;
}

void sendKeyEvent(Display* dpy, Window w, unsigned long keysym, int type) {
  XEvent e{};
  e.xkey.type = type;
  e.xkey.display = dpy;
  e.xkey.window = w;
  e.xkey.root = DefaultRootWindow(dpy);
  e.xkey.subwindow = None;
  e.xkey.time = CurrentTime;
  e.xkey.same_screen = True;
  e.xkey.keycode = XKeysymToKeycode(dpy, KeySym(keysym));
  XSendEvent(dpy, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
  XFlush(dpy);
}

// A tap: the game sees a key go down when a frame finds it held, so the key stays down for
// longer than a slow frame of a loaded machine (the debug build with the HUD draws a few).
// Down for two whole frames (the first may have begun before the press), up for one.
void sendKey(Display* dpy, Window w, unsigned long keysym, const frameClock& frames) {
  sendKeyEvent(dpy, w, keysym, KeyPress);
  frames.waitPast(frames.count(), 2, 150);
  sendKeyEvent(dpy, w, keysym, KeyRelease);
  frames.waitPast(frames.count(), 1, 60);
}

// The mouse as the window's own pointer events: where it stands and which buttons are down, for
// the state word of the next event.
struct pointerState {
  int x = 0, y = 0;
  unsigned buttons = 0;  // Button1Mask..
};

unsigned buttonMask(int button) {
  switch (button) {
    case 1: return Button1Mask;
    case 2: return Button2Mask;
    case 3: return Button3Mask;
  }
  return 0;
}

void sendMotion(Display* dpy, Window w, pointerState& p, int x, int y) {
  p.x = x;
  p.y = y;
  XEvent e{};
  e.xmotion.type = MotionNotify;
  e.xmotion.display = dpy;
  e.xmotion.window = w;
  e.xmotion.root = DefaultRootWindow(dpy);
  e.xmotion.subwindow = None;
  e.xmotion.time = CurrentTime;
  e.xmotion.x = x;
  e.xmotion.y = y;
  Window child;
  XTranslateCoordinates(dpy, w, e.xmotion.root, x, y, &e.xmotion.x_root, &e.xmotion.y_root, &child);
  e.xmotion.state = p.buttons;
  e.xmotion.is_hint = NotifyNormal;
  e.xmotion.same_screen = True;
  XSendEvent(dpy, w, True, PointerMotionMask | ButtonMotionMask, &e);
  XFlush(dpy);
}

void sendButton(Display* dpy, Window w, pointerState& p, int button, bool down) {
  XEvent e{};
  e.xbutton.type = down ? ButtonPress : ButtonRelease;
  e.xbutton.display = dpy;
  e.xbutton.window = w;
  e.xbutton.root = DefaultRootWindow(dpy);
  e.xbutton.subwindow = None;
  e.xbutton.time = CurrentTime;
  e.xbutton.x = p.x;
  e.xbutton.y = p.y;
  Window child;
  XTranslateCoordinates(dpy, w, e.xbutton.root, p.x, p.y, &e.xbutton.x_root, &e.xbutton.y_root, &child);
  e.xbutton.state = p.buttons;  // the buttons down before this event
  e.xbutton.button = unsigned(button);
  e.xbutton.same_screen = True;
  if (down)
    p.buttons |= buttonMask(button);
  else
    p.buttons &= ~buttonMask(button);
  XSendEvent(dpy, w, True, down ? ButtonPressMask : ButtonReleaseMask, &e);
  XFlush(dpy);
}

void sendKeyEventWithState(Display* dpy, Window w, KeyCode code, unsigned state, int type) {
  XEvent e{};
  e.xkey.type = type;
  e.xkey.display = dpy;
  e.xkey.window = w;
  e.xkey.root = DefaultRootWindow(dpy);
  e.xkey.subwindow = None;
  e.xkey.time = CurrentTime;
  e.xkey.same_screen = True;
  e.xkey.keycode = code;
  e.xkey.state = state;
  XSendEvent(dpy, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
  XFlush(dpy);
}

// One typed character: the key that gives it on the server's layout, with shift when the key's
// second level gives it. Characters no key gives are passed over.
void typeCharacter(Display* dpy, Window w, unsigned char c, const frameClock& frames) {
  const KeySym sym = c == '\n' ? XK_Return : c == '\t' ? XK_Tab : KeySym(c);
  const KeyCode code = XKeysymToKeycode(dpy, sym);
  if (!code) return;
  int perCode = 0;
  KeySym* syms = XGetKeyboardMapping(dpy, code, 1, &perCode);
  const bool shifted = syms && perCode > 1 && syms[0] != sym && syms[1] == sym;
  if (syms) XFree(syms);
  const KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
  if (shifted) {
    sendKeyEventWithState(dpy, w, shift, 0, KeyPress);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  const unsigned state = shifted ? ShiftMask : 0;
  sendKeyEventWithState(dpy, w, code, state, KeyPress);
  frames.waitPast(frames.count(), 2, 150);
  sendKeyEventWithState(dpy, w, code, state, KeyRelease);
  if (shifted) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    sendKeyEventWithState(dpy, w, shift, ShiftMask, KeyRelease);
  }
  frames.waitPast(frames.count(), 1, 60);
}

// Down for ms milliseconds and at least two frames.
void holdKey(Display* dpy, Window w, unsigned long keysym, int ms, const frameClock& frames) {
  sendKeyEvent(dpy, w, keysym, KeyPress);
  frames.waitPast(frames.count(), 2, ms);
  sendKeyEvent(dpy, w, keysym, KeyRelease);
  frames.waitPast(frames.count(), 1, 60);
}

// A button pressed where the mouse moved, for a tap of two frames.
void clickAt(Display* dpy, Window w, pointerState& pointer, int x, int y, int button, const frameClock& frames) {
  sendMotion(dpy, w, pointer, x, y);
  frames.waitPast(frames.count(), 1, 60);
  sendButton(dpy, w, pointer, button, true);
  frames.waitPast(frames.count(), 2, 150);
  sendButton(dpy, w, pointer, button, false);
  frames.waitPast(frames.count(), 1, 60);
}
}  // namespace

// The loading thread reads the sample content from the working folder.
void linkSampleContent() {
  for (const char* folder : {"data", "image", "mask", "sound", "voices"}) {
    std::string from = std::string(MORVAK_CONTENT_DIR) + "/" + folder;
    if (std::filesystem::exists(from) && !std::filesystem::exists(folder))
      std::filesystem::create_directory_symlink(from, folder);
  }
}

// The configuration a run starts from when the working folder holds none: the defaults with the
// tips and the safe-point saves off (a test about them writes its own "config.cfg"), written by
// the game's own writer as the default file the program falls back to.
void writeRunConfiguration() {
  namespace fs = std::filesystem;
  if (fs::exists("config.cfg") || fs::exists("config_default.cfg")) return;
  t_config run;
  setConfigDefaults(&run);
  run.tips = run.autosave = 0;
  std::error_code ec;
  if (saveConfig(&run, 0)) fs::rename("config.cfg", "config_default.cfg", ec);
}

RunResult runGame(const std::vector<std::string>& args, const std::vector<std::string>& env, bool closeIt,
                  const std::function<void(const ShownWindow&)>& whileShown) {
  RunResult r;
  std::string program = std::string(MORVAK_CONTENT_DIR) + "/morvak";
  linkSampleContent();
  writeRunConfiguration();
  privateXServer server;
  frameClock frames;
  frames.path = (std::filesystem::current_path() / FRAME_FILE).string();
  std::remove(frames.path.c_str());
  const bool ownServer = server.start();
  const char* display = ownServer ? server.display.c_str() : std::getenv("DISPLAY");
  pid_t pid = fork();
  if (pid == 0) {
    freopen("stderr.txt", "w", stderr);
    if (display) setenv("DISPLAY", display, 1);
    setenv("MORVAK_HEADLESS", "1", 1);
    setenv("MORVAK_FRONT_LOG", "1", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    setenv("MORVAK_FRAME_FILE", frames.path.c_str(), 1);
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  XSetErrorHandler(ignoreXErrors);
  Display* dpy = XOpenDisplay(display);
  if (dpy) {
    r.desktopWidth = DisplayWidth(dpy, DefaultScreen(dpy));
    r.desktopHeight = DisplayHeight(dpy, DefaultScreen(dpy));
    if (!closeIt) {
      XCloseDisplay(dpy);
      dpy = nullptr;
    }
  }
  int wstatus = 0;
  // Upper bounds only: the window shows within them, and once it is closed the program ends
  // within them again, however long the test took while it was shown. A loaded machine takes
  // its time over the loading and over the saves of the closing.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(RUN_START_LIMIT_SECONDS);
  bool closed = false, exited = false;
  while (true) {
    if (exited || waitpid(pid, &wstatus, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      break;
    }
    if (dpy && !closed) {
      if (Window w = findGameWindow(dpy, pid)) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable) {
          r.windowSeen = true;
          r.windowWidth = a.width;
          r.windowHeight = a.height;
          if (whileShown) {
            ShownWindow shown;
            shown.take = [&] { return grabWindow(dpy, w); };
            shown.pressKey = [&](unsigned long keysym) { sendKey(dpy, w, keysym, frames); };
            shown.holdKey = [&](unsigned long keysym, int ms) { holdKey(dpy, w, keysym, ms, frames); };
            shown.keyDown = [&](unsigned long keysym) { sendKeyEvent(dpy, w, keysym, KeyPress); };
            shown.keyUp = [&](unsigned long keysym) { sendKeyEvent(dpy, w, keysym, KeyRelease); };
            pointerState pointer;
            shown.mouseMove = [&](int x, int y) { sendMotion(dpy, w, pointer, x, y); };
            shown.mouseDown = [&](int button) { sendButton(dpy, w, pointer, button, true); };
            shown.mouseUp = [&](int button) { sendButton(dpy, w, pointer, button, false); };
            shown.click = [&](int x, int y, int button) { clickAt(dpy, w, pointer, x, y, button, frames); };
            shown.type = [&](const std::string& text) {
              for (char c : text) typeCharacter(dpy, w, static_cast<unsigned char>(c), frames);
            };
            shown.running = [&] {
              if (!exited && waitpid(pid, &wstatus, WNOHANG) == pid) exited = true;
              return !exited;
            };
            shown.frames = [&] { return frames.count(); };
            shownFrames = &frames;
            whileShown(shown);
            shownFrames = nullptr;
          } else
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let a few frames run
          closeWindow(dpy, w);
          closed = true;
          deadline = std::chrono::steady_clock::now() + std::chrono::seconds(RUN_CLOSE_LIMIT_SECONDS);
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (dpy) XCloseDisplay(dpy);
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  r.err = readFileBytes("stderr.txt");
  return r;
}

std::vector<std::string> viewLines() { return logLines("log_view.txt"); }

std::string startInRoom(int roomX, int roomY, int roomZ, int x, int y) {
  return "MORVAK_TEST_START=" + std::to_string(roomX) + " " + std::to_string(roomY) + " " + std::to_string(roomZ) +
         " " + std::to_string(x) + " " + std::to_string(y);
}

std::vector<std::string> logLines(const char* fileName) {
  namespace fs = std::filesystem;
  std::vector<std::string> lines;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(".", fs::directory_options::follow_directory_symlink, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec || it.depth() > 3) continue;
    if (it->path().filename() != fileName) continue;
    std::ifstream in(it->path());
    for (std::string line; std::getline(in, line);) {
      // A line the program is still appending (no line end yet) is left for the next look: a
      // read may catch a write half done.
      if (in.eof()) break;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
  }
  return lines;
}

std::string lastViewLine() {
  std::vector<std::string> lines = viewLines();
  // The view's own lines: other lines (other players' replicas) say nothing of it.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind("room ", 0) == 0) return *it;
  return std::string();
}

bool parseViewLine(const std::string& line, viewPlacement& v) {
  return std::sscanf(line.c_str(), "room %d %d %d body %d %d viewport %d %d %d %d camera %d %d %d %d", &v.rx, &v.ry,
                     &v.rz, &v.bx, &v.by, &v.vx, &v.vy, &v.vw, &v.vh, &v.cx, &v.cy, &v.cw, &v.ch) == 13;
}

windowPoint windowPointOfRoom(float x, float y) {
  windowPoint p;
  viewPlacement v{};
  if (!parseViewLine(lastViewLine(), v) || v.cw <= 0 || v.ch <= 0) return p;
  p.x = v.px(x);
  p.y = v.py(y);
  return p;
}

drawnPlace drawnOn(const std::string& line, const char* what, const char* name) {
  drawnPlace at;
  const std::string key = std::string(" ") + what + " " + name + " ";
  const size_t i = line.find(key);
  if (i != std::string::npos) std::sscanf(line.c_str() + i + key.size(), "%d %d", &at.x, &at.y);
  return at;
}

viewPlacement viewPlace() {
  viewPlacement v{};
  parseViewLine(lastViewLine(), v);
  return v;
}

// The frames of the program whose working folder is the current one: runGame's, or one of
// runSideBySide's while a workingFolder names it.
static frameClock currentFrames() {
  if (shownFrames) return *shownFrames;
  frameClock here;
  std::error_code ec;
  if (std::filesystem::exists(FRAME_FILE, ec)) here.path = (std::filesystem::current_path() / FRAME_FILE).string();
  return here;
}

// Until the text stays the same over three frames the program drew (at most 30 looks), not only
// over a time a slow frame may fill.
static void settleOn(const std::function<std::string()>& text) {
  const frameClock frames = currentFrames();
  std::string last = text();
  for (int i = 0; i < 30; i++) {
    if (frames.count() >= 0)
      frames.waitPast(frames.count(), 3, 200);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::string now = text();
    if (now == last) break;
    last = now;
  }
}

void settleViewLog() { settleOn(lastViewLine); }

replicaSeen lastReplica() {
  replicaSeen r;
  for (const std::string& line : viewLines())
    if (std::sscanf(line.c_str(), "player %d %d %d", &r.id, &r.x, &r.y) == 3) r.seen = true;
  return r;
}

replicaSeen settledReplica() {
  settleOn([] {
    const replicaSeen r = lastReplica();
    return lastViewLine() + "|" + std::to_string(r.id) + " " + std::to_string(r.x) + " " + std::to_string(r.y);
  });
  return lastReplica();
}

bool walkOwnBodyBy(const ShownWindow& shown, unsigned long key, int distance, int seconds) {
  const int from = viewPlace().bx;
  shown.keyDown(key);
  waitWhileShown(shown, [&] { return std::abs(viewPlace().bx - from) >= distance; }, seconds);
  shown.keyUp(key);
  return std::abs(viewPlace().bx - from) >= distance;
}

bool walkBodyTo(const ShownWindow& shown, int rx, int lo, int hi) {
  const int middle = (lo + hi) / 2;
  for (int i = 0; i < 60 && shown.running(); i++) {
    viewPlacement v = viewPlace();
    if (v.rx == rx && v.bx >= lo && v.bx <= hi) return true;
    const bool left = v.rx != rx || v.bx > hi;
    const unsigned long key = left ? XK_Left : XK_Right;
    if (v.rx != rx || std::abs(v.bx - middle) > 120) {
      // Far off, the key stays down until the view log has the body near, however many frames
      // a loaded machine takes to get it there: a hold timed by the clock walks a distance that
      // depends on the machine's speed, and sixty of them may end short of a far room.
      shown.keyDown(key);
      waitWhileShown(shown, [&] {
        viewPlacement now{};
        if (!parseViewLine(lastViewLine(), now) || now.rx != rx) return false;
        return left ? now.bx <= middle + 60 : now.bx >= middle - 60;
      }, 120);
      shown.keyUp(key);
    } else {
      shown.holdKey(key, 60);
    }
    settleViewLog();
  }
  viewPlacement v = viewPlace();
  return v.rx == rx && v.bx >= lo && v.bx <= hi;
}

static bool saiLoggedSince(size_t from, const char* name, int state);

// "sai <index> <type name> state <s> ...": the type name may hold spaces.
bool saiLogged(const char* name, int state) { return saiLoggedSince(0, name, state); }

bool pressUntilSaiOn(const ShownWindow& shown, unsigned long key, const char* name, int tries, int waitMs) {
  for (int i = 0; i < tries && shown.running() && !saiLogged(name, 1); i++) {
    shown.pressKey(key);
    // A loaded machine draws few frames in waitMs: the press also waits for 30 of them (a swing's
    // time), so that the next press does not fall into a swing or turn a lever back.
    const long from = shown.frames();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    waitWhileShown(shown, [&] {
      return saiLogged(name, 1) || (std::chrono::steady_clock::now() >= until && (from < 0 || shown.frames() >= from + 30));
    }, 120);
  }
  return saiLogged(name, 1);
}

bool waitFrames(const ShownWindow& shown, long n, int seconds) {
  if (!shown.frames) return false;
  const long from = std::max(0L, shown.frames());
  waitWhileShown(shown, [&] { return shown.frames() >= from + n; }, seconds);
  return shown.frames() >= from + n;
}

// Whether a view line after the first `from` says a sai of that type name is in that state.
static bool saiLoggedSince(size_t from, const char* name, int state) {
  const std::vector<std::string> lines = viewLines();
  const size_t length = std::strlen(name);
  for (size_t i = from; i < lines.size(); i++) {
    const std::string& l = lines[i];
    int index = 0, s = 0, at = 0;
    if (std::sscanf(l.c_str(), "sai %d %n", &index, &at) != 1 || at <= 0) continue;
    if (l.compare(size_t(at), length, name) != 0) continue;
    if (std::sscanf(l.c_str() + at + length, " state %d", &s) == 1 && s == state) return true;
  }
  return false;
}

bool ringTheBellUntil(const ShownWindow& shown, const std::function<bool()>& done, int tries, int seconds) {
  // Only this room's bell, rung from here on: other rooms' bells were logged before.
  const size_t from = viewLines().size();
  auto rung = [&] { return done() || saiLoggedSince(from, "campana del jefe", 1); };
  // A press a busy frame missed leaves the bell as it was: pressed again only then.
  for (int i = 0; i < tries && shown.running() && !rung(); i++) {
    shown.pressKey(XK_Return);
    waitWhileShown(shown, rung, 15);
  }
  waitWhileShown(shown, done, seconds);
  return done();
}

// ---- programs side by side ----

namespace {
struct sideRun {
  privateXServer server;
  std::string display;
  pid_t pid = -1;
  Display* dpy = nullptr;
  Window window = 0;
  int wstatus = 0;
  bool exited = false;
  pointerState pointer;
  frameClock frames;
  RunResult result;
};

bool sideRunExited(sideRun& r) {
  if (!r.exited && r.pid > 0 && waitpid(r.pid, &r.wstatus, WNOHANG) == r.pid) r.exited = true;
  return r.exited;
}

ShownWindow shownWindowOf(sideRun& r) {
  ShownWindow shown;
  Display* dpy = r.dpy;
  Window w = r.window;
  sideRun* run = &r;
  shown.take = [dpy, w] { return grabWindow(dpy, w); };
  shown.pressKey = [dpy, w, run](unsigned long keysym) { sendKey(dpy, w, keysym, run->frames); };
  shown.holdKey = [dpy, w, run](unsigned long keysym, int ms) { holdKey(dpy, w, keysym, ms, run->frames); };
  shown.keyDown = [dpy, w](unsigned long keysym) { sendKeyEvent(dpy, w, keysym, KeyPress); };
  shown.keyUp = [dpy, w](unsigned long keysym) { sendKeyEvent(dpy, w, keysym, KeyRelease); };
  shown.mouseMove = [dpy, w, run](int x, int y) { sendMotion(dpy, w, run->pointer, x, y); };
  shown.mouseDown = [dpy, w, run](int button) { sendButton(dpy, w, run->pointer, button, true); };
  shown.mouseUp = [dpy, w, run](int button) { sendButton(dpy, w, run->pointer, button, false); };
  shown.click = [dpy, w, run](int x, int y, int button) { clickAt(dpy, w, run->pointer, x, y, button, run->frames); };
  shown.type = [dpy, w, run](const std::string& text) {
    for (char c : text) typeCharacter(dpy, w, static_cast<unsigned char>(c), run->frames);
  };
  shown.running = [run] { return !sideRunExited(*run); };
  shown.frames = [run] { return run->frames.count(); };
  return shown;
}
}  // namespace

std::vector<RunResult> runSideBySide(const std::vector<ProgramSpec>& programs,
                                     const std::function<void(const std::vector<ShownWindow>&)>& whileShown) {
  namespace fs = std::filesystem;
  const std::string program = std::string(MORVAK_CONTENT_DIR) + "/morvak";
  const fs::path home = fs::current_path();
  std::vector<std::unique_ptr<sideRun>> runs;
  XSetErrorHandler(ignoreXErrors);
  for (const ProgramSpec& spec : programs) {
    if (spec.startWhen) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!spec.startWhen() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    auto r = std::make_unique<sideRun>();
    fs::create_directories(spec.folder);
    fs::current_path(home / spec.folder);
    linkSampleContent();
    writeRunConfiguration();
    fs::current_path(home);
    r->display = r->server.start() ? r->server.display : (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    const std::string folder = (home / spec.folder).string();
    r->frames.path = (home / spec.folder / FRAME_FILE).string();
    std::remove(r->frames.path.c_str());
    const std::string frameFile = r->frames.path;
    r->pid = fork();
    if (r->pid == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      freopen("stderr.txt", "w", stderr);
      setenv("DISPLAY", r->display.c_str(), 1);
      setenv("MORVAK_HEADLESS", "1", 1);
      setenv("MORVAK_FRONT_LOG", "1", 1);
      setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      setenv("MORVAK_FRAME_FILE", frameFile.c_str(), 1);
      for (const std::string& e : spec.env) putenv(strdup(e.c_str()));
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : spec.args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    r->dpy = XOpenDisplay(r->display.c_str());
    if (r->dpy) {
      r->result.desktopWidth = DisplayWidth(r->dpy, DefaultScreen(r->dpy));
      r->result.desktopHeight = DisplayHeight(r->dpy, DefaultScreen(r->dpy));
    }
    runs.push_back(std::move(r));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(RUN_START_LIMIT_SECONDS);
  // Every window first.
  bool all = false;
  while (!all && std::chrono::steady_clock::now() < deadline) {
    all = true;
    for (auto& r : runs) {
      if (r->window || !r->dpy || sideRunExited(*r)) continue;
      if (Window w = findGameWindow(r->dpy, r->pid)) {
        XWindowAttributes a;
        if (XGetWindowAttributes(r->dpy, w, &a) && a.map_state == IsViewable) {
          r->window = w;
          r->result.windowSeen = true;
          r->result.windowWidth = a.width;
          r->result.windowHeight = a.height;
          continue;
        }
      }
      all = false;
    }
    if (!all) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  bool shownAll = true;
  for (auto& r : runs) shownAll = shownAll && r->window;
  auto closeBy = deadline;
  if (shownAll && whileShown) {
    std::vector<ShownWindow> shown;
    for (auto& r : runs) shown.push_back(shownWindowOf(*r));
    whileShown(shown);
    // Two players' menus take their time: each program still gets its while to close.
    closeBy = std::max(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(RUN_CLOSE_LIMIT_SECONDS));
  }
  for (auto& r : runs)
    if (r->window && !sideRunExited(*r)) closeWindow(r->dpy, r->window);
  for (auto& r : runs) {
    while (!sideRunExited(*r)) {
      if (std::chrono::steady_clock::now() > closeBy) {
        kill(r->pid, SIGKILL);
        waitpid(r->pid, &r->wstatus, 0);
        r->exited = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (r->dpy) XCloseDisplay(r->dpy);
    r->dpy = nullptr;
  }
  std::vector<RunResult> results;
  for (size_t i = 0; i < runs.size(); i++) {
    RunResult& res = runs[i]->result;
    if (WIFEXITED(runs[i]->wstatus)) res.status = WEXITSTATUS(runs[i]->wstatus);
    if (WIFSIGNALED(runs[i]->wstatus)) res.signal = WTERMSIG(runs[i]->wstatus);
    res.err = readFileBytes((home / programs[i].folder / "stderr.txt").string());
    results.push_back(res);
  }
  return results;
}

workingFolder::workingFolder(const std::string& folder) : home(std::filesystem::current_path().string()) {
  std::filesystem::current_path(std::filesystem::path(home) / folder);
}
workingFolder::~workingFolder() { std::filesystem::current_path(home); }

std::vector<std::string> logLinesIn(const std::string& folder, const char* fileName) {
  namespace fs = std::filesystem;
  const fs::path home = fs::current_path();
  fs::current_path(home / folder);
  std::vector<std::string> lines = logLines(fileName);
  fs::current_path(home);
  return lines;
}

// ---- the front end, steered by its log ----
std::string lastFrontLine() {
  // The per-user folder is the working folder when it can be written, as in the tests.
  std::ifstream in("log_front.txt");
  std::string last;
  if (in) {
    for (std::string line; std::getline(in, line) && !in.eof();)
      if (!line.empty()) last = line;
  } else {
    std::vector<std::string> lines = logLines("log_front.txt");
    if (!lines.empty()) last = lines.back();
  }
  if (!last.empty() && last.back() == '\r') last.pop_back();
  return last;
}

namespace {
bool holdsAll(const std::string& line, const std::vector<std::string>& words) {
  const std::string padded = line + " ";
  for (const std::string& w : words)
    if (padded.find(" " + w + " ") == std::string::npos) return false;
  return !line.empty();
}

// The number after a word of the front line ("selected" gives the selected id), or -1.
int frontValue(const std::string& line, const char* word) {
  const std::string key = std::string(" ") + word + " ";
  const size_t at = line.find(key);
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + key.size());
}

std::string frontWord(const std::string& line, const char* word) {
  const std::string key = std::string(" ") + word + " ";
  const size_t at = line.find(key);
  if (at == std::string::npos) return std::string();
  const size_t from = at + key.size(), to = line.find(' ', from);
  return line.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// One step: presses the key and waits for the front line to hold the words. A press a busy
// frame missed leaves the line as it was: only then is the key pressed again.
bool step(const ShownWindow& shown, unsigned long key, const std::vector<std::string>& words, int waitMs = 10000) {
  for (int tries = 0; tries < 4 && shown.running(); tries++) {
    if (holdsAll(lastFrontLine(), words)) return true;
    const std::string before = lastFrontLine();
    shown.holdKey(key, key == XK_Return ? 300 : 150);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    auto retry = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    while (std::chrono::steady_clock::now() < until && shown.running()) {
      const std::string now = lastFrontLine();
      if (holdsAll(now, words)) return true;
      if (now == before && std::chrono::steady_clock::now() > retry) break;  // not taken
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return holdsAll(lastFrontLine(), words);
}

bool selectedIs(int id) { return frontValue(lastFrontLine(), "selected") == id; }

// Down until the top page selects the id: each press waits for the selection to move.
bool downTo(const ShownWindow& shown, int id) {
  for (int i = 0; i < 12 && shown.running() && !selectedIs(id); i++) {
    const int before = frontValue(lastFrontLine(), "selected");
    for (int tries = 0; tries < 4 && frontValue(lastFrontLine(), "selected") == before && shown.running(); tries++) {
      shown.holdKey(XK_Down, 150);
      for (int k = 0; k < 125 && frontValue(lastFrontLine(), "selected") == before; k++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (frontValue(lastFrontLine(), "selected") == before) return false;  // the last row
  }
  return selectedIs(id);
}

// The first slot of the current list without a character (the first when all are used).
int firstFreeSlot() {
  const std::string used = frontWord(lastFrontLine(), "used");
  for (size_t i = 0; i < used.size(); i++)
    if (used[i] == '0') return int(i);
  return 0;
}

// Enter, then waits for the menu to hand over its request: the game runs.
bool enterUntilGameStarts(const ShownWindow& shown) { return step(shown, XK_Return, {"active 0"}, 30000); }

// The popup's field typed and taken with Enter.
bool typeNameAndEnter(const ShownWindow& shown, int popup, const char* name) {
  if (!waitForFront(shown, {"popup " + std::to_string(popup)}, 5000)) return false;
  typeText(shown, name);
  for (int tries = 0; tries < 4 && shown.running(); tries++) {
    shown.holdKey(XK_Return, 300);
    for (int i = 0; i < 150 && shown.running(); i++) {
      if (frontValue(lastFrontLine(), "popup") != popup) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return false;
}

// From the title into the slot list of single player.
bool singlePlayerSlots(const ShownWindow& shown) {
  if (!passFirstRun(shown)) return false;
  if (!waitForFront(shown, {"screen 0", "title 7"}, 10000)) return false;
  return step(shown, XK_Return, {"screen 2", "state 41", "504"});
}

bool newGameSteps(const ShownWindow& shown) {
  if (!singlePlayerSlots(shown)) return false;
  if (!downTo(shown, 800 + firstFreeSlot())) return false;
  if (!step(shown, XK_Return, {"505", "selected 103"})) return false;
  if (!step(shown, XK_Return, {"popup 2"})) return false;
  if (!typeNameAndEnter(shown, 2, "brom")) return false;
  if (!waitForFront(shown, {"528", "selected 151"}, 5000)) return false;
  return enterUntilGameStarts(shown);
}

bool continueSteps(const ShownWindow& shown) {
  if (!singlePlayerSlots(shown)) return false;
  const int last = frontValue(lastFrontLine(), "last");
  if (!downTo(shown, 800 + (last >= 0 && last < 9 ? last : 0))) return false;
  if (!step(shown, XK_Return, {"505", "selected 100"})) return false;
  return enterUntilGameStarts(shown);
}

bool editCustomMapSteps(const ShownWindow& shown) {
  if (!passFirstRun(shown)) return false;
  if (!waitForFront(shown, {"screen 0"}, 10000)) return false;
  if (!step(shown, XK_Right, {"title 8"})) return false;
  if (!step(shown, XK_Return, {"pages 461"})) return false;
  if (!downTo(shown, 317)) return false;
  if (!step(shown, XK_Return, {"462", "selected 287"})) return false;
  if (!step(shown, XK_Return, {"504"})) return false;
  if (!downTo(shown, 800 + firstFreeSlot())) return false;
  if (!step(shown, XK_Return, {"505", "selected 103"})) return false;
  if (!step(shown, XK_Return, {"popup 2"})) return false;
  if (!typeNameAndEnter(shown, 2, "brom")) return false;
  if (!waitForFront(shown, {"505", "selected 100"}, 5000)) return false;
  if (!step(shown, XK_Return, {"464", "selected 231"})) return false;
  if (!step(shown, XK_Return, {"465", "selected 355"})) return false;
  if (!step(shown, XK_Return, {"popup 31"})) return false;
  if (!typeNameAndEnter(shown, 31, "mine")) return false;
  return waitForFront(shown, {"active 0"}, 30000);
}

// From the title into the multiplayer guide, on its entry of that id.
bool multiplayerGuide(const ShownWindow& shown, int entry) {
  if (!passFirstRun(shown)) return false;
  if (!waitForFront(shown, {"screen 0"}, 10000)) return false;
  if (!step(shown, XK_Right, {"title 8"})) return false;
  if (!step(shown, XK_Return, {"pages 461"})) return false;
  return downTo(shown, entry);
}

// A character of that name made in the first free multiplayer slot, and its Load chosen.
bool newMultiplayerCharacter(const ShownWindow& shown, const char* name) {
  if (!waitForFront(shown, {"504"}, 10000)) return false;
  if (!downTo(shown, 800 + firstFreeSlot())) return false;
  if (!step(shown, XK_Return, {"505", "selected 103"})) return false;
  if (!step(shown, XK_Return, {"popup 2"})) return false;
  if (!typeNameAndEnter(shown, 2, name)) return false;
  return waitForFront(shown, {"505", "selected 100"}, 5000);
}

bool hostSteps(const ShownWindow& shown, const char* name, int mapRow, int mapSource) {
  // Host a game, the campaign, no password.
  if (!multiplayerGuide(shown, 224)) return false;
  if (!step(shown, XK_Return, {"462", "selected 287"})) return false;
  if (!step(shown, XK_Return, {"476"})) return false;
  if (!downTo(shown, 344)) return false;
  if (!step(shown, XK_Return, {"504"})) return false;
  if (!newMultiplayerCharacter(shown, name)) return false;
  // Load, the maps of the source and the map's row.
  if (!step(shown, XK_Return, {"464"})) return false;
  if (!downTo(shown, mapSource)) return false;
  if (!step(shown, XK_Return, {"465"})) return false;
  if (!downTo(shown, 900 + mapRow)) return false;
  return enterUntilGameStarts(shown);
}

// Host a game, Arena (no password asked), a character of that name in the first free slot, its
// Load, the built-in maps and the first arena.
bool hostArenaSteps(const ShownWindow& shown, const char* name) {
  if (!multiplayerGuide(shown, 224)) return false;
  if (!step(shown, XK_Return, {"462", "selected 287"})) return false;
  if (!downTo(shown, 289)) return false;
  if (!step(shown, XK_Return, {"504"})) return false;
  // A free slot of a team mode asks the character's name at once; the slot's page follows.
  if (!waitForFront(shown, {"504"}, 10000)) return false;
  if (!downTo(shown, 800 + firstFreeSlot())) return false;
  if (!step(shown, XK_Return, {"popup 2"})) return false;
  if (!typeNameAndEnter(shown, 2, name)) return false;
  if (!step(shown, XK_Return, {"505", "selected 100"})) return false;
  if (!step(shown, XK_Return, {"464"})) return false;
  if (!downTo(shown, 230)) return false;
  if (!step(shown, XK_Return, {"465"})) return false;
  if (!downTo(shown, 900)) return false;
  return enterUntilGameStarts(shown);
}

bool joinSteps(const ShownWindow& shown, const char* name, const char* address) {
  // Join, a new address and a name for it in the recent servers.
  if (!multiplayerGuide(shown, 225)) return false;
  if (!step(shown, XK_Return, {"467"})) return false;
  if (!downTo(shown, 302)) return false;
  if (!step(shown, XK_Return, {"popup 21"})) return false;
  if (!typeNameAndEnter(shown, 21, address)) return false;
  if (!typeNameAndEnter(shown, 22, "lan")) return false;
  if (!newMultiplayerCharacter(shown, name)) return false;
  return enterUntilGameStarts(shown);
}

// Join, the recent server of that row, its join entry, the character of that slot and its Load.
bool joinAgainSteps(const ShownWindow& shown, int serverRow, int slot) {
  // Back at the title the line still names the pages of the last way in: the guide must be
  // the only page open before its entries count.
  if (!waitForFront(shown, {"active 1", "screen 0"}, 20000)) return false;
  if (!step(shown, XK_Right, {"title 8"})) return false;
  if (!step(shown, XK_Return, {"pages 461 selected"})) return false;
  if (!downTo(shown, 225)) return false;
  if (!step(shown, XK_Return, {"467"})) return false;
  if (!downTo(shown, 1000 + serverRow)) return false;
  if (!step(shown, XK_Return, {"468"})) return false;
  if (!downTo(shown, 312)) return false;
  if (!step(shown, XK_Return, {"504"})) return false;
  if (!downTo(shown, 800 + slot)) return false;
  if (!step(shown, XK_Return, {"505"})) return false;
  if (!downTo(shown, 100)) return false;
  return enterUntilGameStarts(shown);
}

// Says where the steering stopped, and with MORVAK_FRONT_TRACE the whole front log.
bool reported(bool done, const char* what) {
  if (done) return true;
  std::fprintf(stderr, "%s stopped at: %s\n", what, lastFrontLine().c_str());
  if (std::getenv("MORVAK_FRONT_TRACE")) std::fprintf(stderr, "%s\n", readFileBytes("log_front.txt").c_str());
  return false;
}
}  // namespace

bool waitForFront(const ShownWindow& shown, const std::vector<std::string>& words, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until && shown.running()) {
    if (holdsAll(lastFrontLine(), words)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return holdsAll(lastFrontLine(), words);
}

void typeText(const ShownWindow& shown, const char* text) {
  // The field takes no typing for a moment after it opens: each character is pressed until the
  // field has grown by it.
  auto typedLength = [] {
    const std::string line = lastFrontLine();
    const size_t at = line.find(" typed ");
    return at == std::string::npos ? size_t(0) : line.size() - at - 7;
  };
  for (const char* p = text; *p && shown.running(); p++) {
    const size_t before = typedLength();
    for (int tries = 0; tries < 5 && typedLength() == before && shown.running(); tries++) {
      shown.pressKey((unsigned long)(unsigned char)*p);
      for (int k = 0; k < 50 && typedLength() == before; k++) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

bool passFirstRun(const ShownWindow& shown) {
  // Loading ends with the menu's first frame.
  if (!waitForFront(shown, {"active 1"}, 60000)) return false;
  if (frontValue(lastFrontLine(), "screen") != 4) return true;
  if (!waitForFront(shown, {"pages 552"}, 5000)) return false;
  if (!step(shown, XK_Right, {"pages 552", "box 1"})) return false;
  if (!step(shown, XK_Return, {"pages 529"})) return false;
  if (!downTo(shown, 170)) return false;
  return step(shown, XK_Return, {"screen 0"});
}

bool stepFront(const ShownWindow& shown, unsigned long key, const std::vector<std::string>& words, int waitMs) {
  return step(shown, key, words, waitMs);
}
bool downToFront(const ShownWindow& shown, int id) { return downTo(shown, id); }

bool newGameThroughMenus(const ShownWindow& shown) { return reported(newGameSteps(shown), "newGameThroughMenus"); }
bool continueThroughMenus(const ShownWindow& shown) {
  return reported(continueSteps(shown), "continueThroughMenus");
}
bool editCustomMapThroughMenus(const ShownWindow& shown) {
  return reported(editCustomMapSteps(shown), "editCustomMapThroughMenus");
}

bool hostThroughMenus(const ShownWindow& shown, const char* name, int mapRow, int mapSource) {
  return reported(hostSteps(shown, name, mapRow, mapSource), "hostThroughMenus");
}
bool hostArenaThroughMenus(const ShownWindow& shown, const char* name) {
  return reported(hostArenaSteps(shown, name), "hostArenaThroughMenus");
}
bool joinThroughMenus(const ShownWindow& shown, const char* name, const char* address) {
  return reported(joinSteps(shown, name, address), "joinThroughMenus");
}

bool viewLineSince(size_t from, const std::string& text) {
  const std::vector<std::string> lines = viewLines();
  for (size_t i = from; i < lines.size(); i++)
    if (lines[i].rfind(text, 0) == 0) return true;
  return false;
}

bool chooseInGameEntry(const ShownWindow& shown, int id, bool opens) {
  const std::string want = " selected " + std::to_string(id) + " ";
  auto selects = [&] { return lastMenuLine().find(want) != std::string::npos; };
  for (int i = 0; i < 16 && !selects() && shown.running(); i++) {
    const std::string before = lastMenuLine();
    shown.holdKey(XK_Down, 150);
    waitFor(30, [&] { return lastMenuLine() != before; });
  }
  if (!selects()) return false;
  const std::string before = lastMenuLine();
  shown.holdKey(XK_Return, 150);
  return !opens || waitFor(30, [&] { return lastMenuLine() != before; });
}

std::string leaveGameThroughMenu(const ShownWindow& shown) {
  auto menuOpen = [] { return lastMenuLine().find("menu pages 500 selected") != std::string::npos; };
  for (int i = 0; i < 3 && !menuOpen() && shown.running(); i++) {
    shown.pressKey(XK_Escape);
    waitFor(30, menuOpen);
  }
  if (!menuOpen()) return "the in-game menu: " + lastMenuLine();
  if (!chooseInGameEntry(shown, 318, true)) return "the game page: " + lastMenuLine();
  const size_t before = viewLines().size();
  if (!chooseInGameEntry(shown, 279, false)) return "leave game: " + lastMenuLine();
  if (!waitFor(60, [&] { return viewLineSince(before, "popup 1"); })) return "the leave question";
  for (int i = 0; i < 4 && shown.running(); i++) {
    shown.holdKey(XK_Right, 150);  // the question stands on no: over to yes
    shown.holdKey(XK_Return, 150);
    if (waitForFront(shown, {"active 1", "screen 0"}, 30000)) return std::string();
  }
  return "back at the title: " + lastFrontLine();
}

bool hostLeavesAndTheClientIsTold(const ShownWindow& host, std::vector<std::string>& steps, bool* hostAtTitle) {
  size_t clientLines = 0;
  {
    workingFolder in("client");
    clientLines = viewLines().size();
  }
  {
    workingFolder in("host");
    const std::string stopped = leaveGameThroughMenu(host);
    *hostAtTitle = stopped.empty();
    if (!*hostAtTitle) steps.push_back(stopped);
  }
  workingFolder in("client");
  return waitFor(60, [&] { return viewLineSince(clientLines, "popup 1 The game has ended."); });
}
bool joinAgainThroughMenus(const ShownWindow& shown, int serverRow, int slot) {
  return reported(joinAgainSteps(shown, serverRow, slot), "joinAgainThroughMenus");
}

namespace {

// The last view-log line that starts with the prefix, or empty.
std::string lastLineStarting(const char* prefix) {
  std::vector<std::string> lines = viewLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind(prefix, 0) == 0) return *it;
  return std::string();
}

// Taps the key until the last line of the prefix holds the text: again while nothing answers
// for 4 s and 25 frames the program drew (a loaded machine may miss a tap), never again once
// the line changed.
bool tapUntil(const ShownWindow& shown, unsigned long key, const char* prefix, const std::string& want, int seconds = 120) {
  using clock = std::chrono::steady_clock;
  // What a key steers: a menu line's pages and selection, not its bag listing, which changes as
  // the game hands the body its things whatever was pressed.
  auto steered = [](const std::string& line) { return line.substr(0, line.find(" bag")); };
  const std::string before = steered(lastLineStarting(prefix));
  const auto until = clock::now() + std::chrono::seconds(seconds);
  auto next = clock::now();
  long pressedAt = -1;
  while (clock::now() < until && shown.running()) {
    const std::string now = lastLineStarting(prefix);
    if (now.find(want) != std::string::npos) return true;
    if (steered(now) != before) next = until;
    if (clock::now() >= next && (pressedAt < 0 || shown.frames() >= pressedAt + 25)) {
      shown.holdKey(key, 150);
      pressedAt = shown.frames();
      next = clock::now() + std::chrono::seconds(4);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Return through the opening's two lines (a tap completes a line still typing, the next closes
// it): done once the log showed line 192 and the box closed after it. Each tap waits for the
// box to answer it (a new dialog line), or for 25 frames the program drew that missed it.
bool passOpeningLines(const ShownWindow& shown) {
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + std::chrono::seconds(180);
  auto dialogLines = [] {
    size_t n = 0;
    for (const std::string& l : viewLines()) n += l.rfind("dialog ", 0) == 0;
    return n;
  };
  while (clock::now() < until && shown.running()) {
    const std::vector<std::string> lines = viewLines();
    bool second = false;
    std::string last;
    for (const std::string& l : lines) {
      if (l.rfind("dialog ", 0) != 0) continue;
      if (l.rfind("dialog 4 line 192 ", 0) == 0) second = true;
      else if (second && l == "dialog 0") return true;
      last = l;
    }
    if (last.rfind("dialog 4 line 177 ", 0) == 0 || last.rfind("dialog 4 line 192 ", 0) == 0) {
      const size_t told = dialogLines();
      const long from = shown.frames();
      shown.holdKey(XK_Return, 150);
      waitWhileShown(shown, [&] { return dialogLines() > told || shown.frames() >= from + 25; }, 30);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The view item index of the first entry of that name on the menu line's bag list, -1 when none.
int bagEntryOnMenuLine(const std::string& line, const char* name) {
  const size_t bag = line.find(" bag");
  if (bag == std::string::npos) return -1;
  int index = 0;
  const std::string key = std::string(name) + "=";
  for (size_t at = bag + 4; at < line.size();) {
    while (at < line.size() && line[at] == ' ') at++;
    if (at >= line.size()) break;
    if (line.compare(at, key.size(), key) == 0) return index;
    at = line.find(' ', at);
    if (at == std::string::npos) break;
    index++;
  }
  return -1;
}

}  // namespace

namespace {
// The in-game menu and its bag page.
bool openBag(const ShownWindow& shown) {
  // The menu opened in the frames before the character can act (just after the opening's box
  // closed) has no bag entry (id 0, which the menu selects first): closed and opened again a
  // little later, as a person would.
  for (int i = 0; i < 4 && shown.running(); i++) {
    if (!tapUntil(shown, XK_Escape, "menu ", "menu pages 500 selected")) return false;
    if (lastLineStarting("menu ").rfind("menu pages 500 selected 0 ", 0) == 0 || i == 3) break;
    if (!tapUntil(shown, XK_Escape, "menu ", "menu pages selected -1 ")) return false;
    waitFrames(shown, 25);
  }
  return tapUntil(shown, XK_Return, "menu ", "menu pages 500 540 selected");
}

// From the open bag, over to the first entry of that name and into its page.
bool entryPageFromBag(const ShownWindow& shown, const char* name) {
  const int entry = bagEntryOnMenuLine(lastLineStarting("menu "), name);
  if (entry < 0) return false;
  const std::string onEntry = "menu pages 500 540 selected " + std::to_string(entry) + " ";
  // One tap at a time, each waited for until the selection moves: a tap taken late is not
  // followed by another that would pass the entry.
  for (int i = 0; i < 12 && lastLineStarting("menu ").rfind(onEntry, 0) != 0 && shown.running(); i++) {
    const std::string before = lastLineStarting("menu ");
    const long from = shown.frames();
    shown.holdKey(XK_Right, 150);
    waitWhileShown(shown, [&] { return lastLineStarting("menu ") != before || shown.frames() >= from + 25; }, 30);
  }
  if (lastLineStarting("menu ").rfind(onEntry, 0) != 0) return false;
  return tapUntil(shown, XK_Return, "menu ", "menu pages 500 540 502 selected");
}
}  // namespace

bool openBagEntryPage(const ShownWindow& shown, const char* name) {
  return openBag(shown) && entryPageFromBag(shown, name);
}

bool passOpening(const ShownWindow& shown) { return passOpeningLines(shown); }

bool playOpening(const ShownWindow& shown) {
  if (!passOpeningLines(shown)) return false;
  return wearLighter(shown);
}

std::string openingStoppedAt() {
  return "the opening's lines and the lighter worn through the bag page; last menu line: " + lastMenuLine() +
         "; last dialog line: " + lastLineStarting("dialog ");
}

bool wearLighter(const ShownWindow& shown) {
  // The bag page: the in-game menu, its bag, over to the zippo, its page, use.
  if (!openBag(shown)) return false;
  // Worn already: using it again would take it off. Escape closes the in-game menu from any
  // of its pages at once, the bag page too.
  if (lastLineStarting("menu ").find(" zippo=106") != std::string::npos)
    return tapUntil(shown, XK_Escape, "menu ", "menu pages selected -1 ");
  if (!entryPageFromBag(shown, "zippo")) return false;
  if (!tapUntil(shown, XK_Return, "menu ", "zippo=106")) return false;
  // Out of the menus, back to the room.
  return tapUntil(shown, XK_Escape, "menu ", "menu pages selected -1 ");
}

bool walkToTheDummy(const ShownWindow& shown, std::string* waited) {
  auto inRoom = [](int rx, int minX) {
    viewPlacement v{};
    return parseViewLine(lastViewLine(), v) && v.rx == rx && v.ry == 7 && v.rz == 0 && v.bx >= minX;
  };
  auto failed = [&](const char* what) {
    *waited = std::string(what) + "; last view line: " + lastViewLine();
    return false;
  };
  // Short of the hole, then up to its edge in taps, each settled before the next.
  if (!holdKeyUntil(shown, XK_Right, [&] { return inRoom(7, 380); })) return failed("the body in (7, 7, 0) at x 380");
  settleViewLog();
  for (int i = 0; i < 30 && inRoom(7, 0) && !inRoom(7, 462) && shown.running(); i++) {
    shown.holdKey(XK_Right, 40);
    settleViewLog();
  }
  if (!inRoom(7, 462)) return failed("the body at the hole's edge (x 462)");
  shown.keyDown(XK_Right);
  shown.keyDown(XK_Up);
  waitFramesFor(shown, 500, [] {
    viewPlacement v{};
    return parseViewLine(lastViewLine(), v) && (v.rx != 7 || v.by < 460 || v.bx > 540);
  });
  shown.keyUp(XK_Up);
  const bool there = waitFramesFor(shown, 3000, [&] { return inRoom(9, 150); });
  shown.keyUp(XK_Right);
  settleViewLog();
  if (!there) return failed("the body in the training room (9, 7, 0)");
  for (int i = 0; i < 12 && inRoom(9, 0) && !inRoom(9, 213) && shown.running(); i++) {
    shown.holdKey(XK_Right, 40);
    settleViewLog();
  }
  return inRoom(9, 0) || failed("the body in the training room (9, 7, 0)");
}

std::string lastViewLineWith(const char* name) {
  const std::vector<std::string> lines = viewLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (drawnOn(*it, "creature", name).x != -1) return *it;
  return lastViewLine();
}

bool waitWhileShown(const ShownWindow& shown, const std::function<bool()>& done, int seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until && shown.running() && !done())
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return done();
}

bool waitFramesFor(const ShownWindow& shown, long frames, const std::function<bool()>& done, int seconds) {
  const long from = std::max(0L, shown.frames());
  waitWhileShown(shown, [&] { return done() || shown.frames() >= from + frames; }, seconds);
  return done();
}

bool holdKeyUntil(const ShownWindow& shown, unsigned long key, const std::function<bool()>& done, int seconds) {
  shown.keyDown(key);
  const bool got = waitWhileShown(shown, done, seconds);
  shown.keyUp(key);
  waitFrames(shown, 2, 30);
  return got;
}

void newGameToFirstView(const ShownWindow& shown) {
  newGameThroughMenus(shown);
  // The world loads behind the menus: a loaded machine takes its time over it.
  waitWhileShown(shown, [] { return !viewLines().empty(); }, 120);
  settleViewLog();
}

std::string lastMenuLine() {
  std::vector<std::string> lines = viewLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind("menu ", 0) == 0) return *it;
  return std::string();
}

bool waitFor(double seconds, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

std::string writePpm(const Screenshot& s, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << s.width << " " << s.height << "\n255\n";
  for (uint32_t px : s.pixels) out.put(char(px >> 16)).put(char(px >> 8)).put(char(px));
  return path;
}

double pictureChange(const Screenshot& a, const Screenshot& b, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = std::max(0, y0); y < y1 && y < a.height && y < b.height; y++)
    for (int x = std::max(0, x0); x < x1 && x < a.width && x < b.width; x++) {
      const uint32_t p = a.at(x, y), q = b.at(x, y);
      for (int s = 0; s < 24; s += 8) sum += std::abs(int((p >> s) & 255) - int((q >> s) & 255));
      n++;
    }
  return n ? sum / n : 0;
}
