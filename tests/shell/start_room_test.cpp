// The real program under the X server: Enter on the placeholder menu starts a new game, and the
// window then shows the sample world's start room, its tiles and the player's body where the
// program's view log says the world put them.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/idb.h"
#include "engine/render/texture.h"
#include "game/world/room_cache.h"
#include "tests/common/private_x_server.h"
#include "tests/common/test_support.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace {

// Xlib's default error handler ends the process on a protocol error. With this one, a window that
// vanishes between being listed and being asked about only makes that call fail, and the search
// goes on. Xlib ignores the return value.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// Returns 0 when the window carries no usable process id, which never equals the pid of a forked
// child.
pid_t windowPid(Display* dpy, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success && data) {
    // Xlib hands back format-32 items as an array of long, even where long has 64 bits, so the
    // data must be read through a long pointer.
    if (count == 1 && format == 32) pid = pid_t(*reinterpret_cast<long*>(data));
    XFree(data);
  }
  return pid;
}

// Looks only at the root's direct children and wants both the title and the pid to match. It
// returns 0 while there is no such window yet, so the caller asks again on each pass.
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

// The event goes straight to the window, so it needs no keyboard focus. The 60 ms pause after the
// press leaves the key down for a moment before the release follows.
void sendKey(Display* dpy, Window w, KeySym key) {
  for (int type : {KeyPress, KeyRelease}) {
    XEvent e{};
    e.xkey.type = type;
    e.xkey.display = dpy;
    e.xkey.window = w;
    e.xkey.root = DefaultRootWindow(dpy);
    e.xkey.subwindow = None;
    e.xkey.time = CurrentTime;
    e.xkey.same_screen = True;
    e.xkey.keycode = XKeysymToKeycode(dpy, key);
    XSendEvent(dpy, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    // Nothing here waits for a reply, so without the flush the event could sit in Xlib's output
    // buffer during the sleep.
    XFlush(dpy);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
}

// A window's pixels as 0xRRGGBB, row after row from the top. Points outside it, and so every point
// of an empty picture, read as 0xDEAD.
struct picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0xDEAD : pixels[size_t(y) * size_t(width) + size_t(x)];
  }
};

// Any failure gives a picture of width 0, which the test checks before it looks at pixels. The top
// byte is masked off so that the values compare with those of texel().
picture grab(Display* dpy, Window w) {
  picture p;
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a)) return p;
  XImage* img = XGetImage(dpy, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!img) return p;
  p.width = a.width;
  p.height = a.height;
  p.pixels.resize(size_t(a.width) * size_t(a.height));
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++) p.pixels[size_t(y) * size_t(a.width) + size_t(x)] = uint32_t(XGetPixel(img, x, y)) & 0xFFFFFF;
  XDestroyImage(img);
  return p;
}

// Each channel is compared by itself and the limit is inclusive: with a tolerance of 24, 0x102030
// and 0x282030 match (0x28 - 0x10 = 24), while 0x292030 does not.
bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int s : {16, 8, 0})
    if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tolerance) return false;
  return true;
}

// The last line of the program's view log, wherever the per-user folder put it.
std::string lastViewLine() {
  // Stays empty until a view line has been written, which is how the key loop knows that the game
  // has not started yet.
  std::string last;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(".", fs::directory_options::follow_directory_symlink, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec || it.depth() > 3) continue;
    if (it->path().filename() != "log_view.txt") continue;
    std::ifstream in(it->path());
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) last = line;
  }
  // getline removes only the \n, so a line ended by \r\n still carries its \r.
  if (!last.empty() && last.back() == '\r') last.pop_back();
  return last;
}

// The camera rectangle (cx, cy, cw, ch) in room units is stretched over the viewport rectangle
// (vx, vy, vw, vh) in window pixels. With vx 10, vw 800, cx 100 and cw 400, room x 150 lands on 10
// + 50 * 800 / 400 = 110. cw and ch must not be 0.
struct viewPlacement {
  int rx, ry, rz, bx, by, vx, vy, vw, vh, cx, cy, cw, ch;
  // Window pixel of room point (x, y).
  int px(float x) const { return vx + int((x - float(cx)) * float(vw) / float(cw)); }
  int py(float y) const { return vy + int((y - float(cy)) * float(vh) / float(ch)); }
};

// Succeeds only if all 13 numbers were read; a line cut short fails but may leave some fields of v
// changed.
bool parse(const std::string& line, viewPlacement& v) {
  return std::sscanf(line.c_str(), "room %d %d %d body %d %d viewport %d %d %d %d camera %d %d %d %d", &v.rx, &v.ry,
                     &v.rz, &v.bx, &v.by, &v.vx, &v.vy, &v.vw, &v.vh, &v.cx, &v.cy, &v.cw, &v.ch) == 13;
}

// u and v count from the image's own corner; left and top move them to its place within the
// texture.
uint32_t texel(t_idb& db, int image, int u, int v) {
  t_img* img = db.getImage(image);
  return img ? getTexturePixel(*img->texture, img->left + u, img->top + v) & 0xFFFFFF : 0xDEAD;
}

TEST(StartRoomOnScreen, ANewGameShowsTheStartRoomWithTheBodyWhereTheWorldPutIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  privateXServer server;
  if (!server.start()) GTEST_SKIP() << "no X server of its own";
  TempWorkDir dir;
  for (const char* folder : {"data", "image", "mask", "sound", "voices"}) {
    std::string from = std::string(MORVAK_CONTENT_DIR) + "/" + folder;
    if (fs::exists(from)) fs::create_directory_symlink(from, folder);
  }
  std::string program = std::string(MORVAK_CONTENT_DIR) + "/morvak";
  pid_t pid = fork();
  if (pid == 0) {
    // Kept in a file so that the parent can quote it when a check fails.
    freopen("stderr.txt", "w", stderr);
    setenv("DISPLAY", server.display.c_str(), 1);
    setenv("MORVAK_HEADLESS", "1", 1);
    setenv("MORVAK_VIEW_LOG", "1", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl failed. _exit leaves without running the exit handlers copied from the
    // test process, and the parent's loop ends because alive() turns false.
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  Display* dpy = XOpenDisplay(server.display.c_str());
  ASSERT_NE(dpy, nullptr);
  XSetErrorHandler(ignoreXErrors);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  // waitpid gives 0 while the child runs. The call that first sees it ended also reaps it, and
  // later calls give -1, so the answer stays false.
  auto alive = [&] { return waitpid(pid, nullptr, WNOHANG) == 0; };

  Window w = 0;
  std::string line;
  viewPlacement v{};
  // Enter until the game's first view line appears: the menu takes keys once loading is over.
  while (std::chrono::steady_clock::now() < deadline && alive()) {
    if (!w) w = findGameWindow(dpy, pid);
    if (w) sendKey(dpy, w, XK_Return);
    line = lastViewLine();
    if (!line.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // A few frames more, then the picture of the room and the line it was drawn by.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // Taken before the kill, since afterwards an early end could not be told from this one. The
  // guard on kill also keeps the signal from a pid that was already reaped.
  bool running = alive();
  picture shot = w ? grab(dpy, w) : picture{};
  line = lastViewLine();
  if (running) kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  XCloseDisplay(dpy);
  // The checks wait until the program is gone and the display closed, because a failed ASSERT
  // leaves the test at once.
  ASSERT_TRUE(running) << readFileBytes("stderr.txt");
  ASSERT_TRUE(parse(line, v)) << "view log: '" << line << "' " << readFileBytes("stderr.txt");
  ASSERT_GT(shot.width, 0);

  // The sample world's start room; the body stands on the start marker's floor (column 4, row 5).
  EXPECT_EQ(v.rx, 6);
  EXPECT_EQ(v.ry, 7);
  EXPECT_EQ(v.rz, 0);
  // Cells are 48 wide and 80 high, with rows starting 16 down: bx 192 to 239 is column 4, by 416
  // to 495 is row 5.
  EXPECT_EQ(v.bx / 48, 4);
  EXPECT_EQ((v.by - 16) / 80, 5);

  t_idb tiles = {}, backs = {};
  ASSERT_EQ(tiles.open(MORVAK_CONTENT_DIR "/image/tiles.idb", false, true), 1);
  ASSERT_EQ(backs.open(MORVAK_CONTENT_DIR "/image/fullBackground.idb", false, true), 1);
  // Each probe pairs a room point with the colour its image holds there. The wall point y 186 is
  // 10 below the top of row 2 (16 + 2 * 80 = 176), hence texel row 10. The background is read at
  // the room point's own coordinates.
  struct {
    const char* what;
    float x, y;
    uint32_t want;
  } probes[] = {
      {"the left wall", 24, 16 + 160 + 10, texel(tiles, 0, 24, 10)},
      {"the ledge's floor", 10 * 48 + 24, 80 * 3 + 88, texel(tiles, 2, 24, 8)},
      {"the floor far from the body", 16 * 48 + 24, 80 * 5 + 88, texel(tiles, 1, 24, 8)},
      {"the open room", 16 * 48 + 24, 16 + 80 + 40, texel(backs, 1, 16 * 48 + 24, 16 + 80 + 40)},
  };
  for (const auto& p : probes) {
    uint32_t got = shot.at(v.px(p.x), v.py(p.y));
    EXPECT_TRUE(near(got, p.want, 24)) << p.what << " at window " << v.px(p.x) << "," << v.py(p.y) << ": " << std::hex
                                       << got << " want " << p.want;
  }
  // Above the body's feet the room alone would show the background; the body covers it.
  int covered = 0;
  // Five points, 8 to 40 above by. Three must differ from the background, so up to two may happen
  // to resemble it.
  for (int dy = 8; dy <= 40; dy += 8) {
    float y = float(v.by - dy);
    uint32_t room = texel(backs, 1, v.bx, int(y));
    if (!near(shot.at(v.px(float(v.bx)), v.py(y)), room, 24)) covered++;
  }
  EXPECT_GE(covered, 3) << "the body is not drawn where the world put it (" << v.bx << ", " << v.by << ")";
  tiles.free(true);
  backs.free(true);
  // Earlier ASSERTs have already returned on failure, so shot holds a real picture here. It is
  // written as a binary PPM: a text header, then red, green and blue bytes for each pixel.
  if (HasFailure()) {
    std::string keep = std::string(MORVAK_CONTENT_DIR) + "/../start_room_failure.ppm";
    std::ofstream out(keep, std::ios::binary);
    out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
    for (uint32_t px : shot.pixels) out.put(char(px >> 16)).put(char(px >> 8)).put(char(px));
  }
}

}  // namespace
