/* sendkeys: presses keys in the "Morvak" window of $DISPLAY as the program tests do (key events
 * sent to the window). Usage: sendkeys KEY[:MS] ...  KEY is an X key name (Return, Down, Right,
 * b, r, ...); MS how long it is held (default 150). "down:KEY" / "up:KEY" press or release only. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static void sleepMs(int ms) { struct timespec t = {ms / 1000, (ms % 1000) * 1000000L}; nanosleep(&t, 0); }

static Window findMorvak(Display* d) {
  Window root = DefaultRootWindow(d), parent, *children = 0, found = 0;
  unsigned n = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; i++) {
    char* name = 0;
    if (XFetchName(d, children[i], &name) && name) {
      if (!strcmp(name, "Morvak")) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

static void sendKey(Display* d, Window w, KeySym sym, int type) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xkey.type = type;
  e.xkey.display = d;
  e.xkey.window = w;
  e.xkey.root = DefaultRootWindow(d);
  e.xkey.time = CurrentTime;
  e.xkey.same_screen = True;
  e.xkey.keycode = XKeysymToKeycode(d, sym);
  XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
  XFlush(d);
}

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(0);
  if (!d) { fprintf(stderr, "no display\n"); return 1; }
  Window w = findMorvak(d);
  if (!w) { fprintf(stderr, "no Morvak window\n"); return 1; }
  for (int i = 1; i < argc; i++) {
    char key[64];
    int ms = 150, mode = 0;
    const char* a = argv[i];
    if (!strncmp(a, "down:", 5)) { mode = 1; a += 5; }
    else if (!strncmp(a, "up:", 3)) { mode = 2; a += 3; }
    snprintf(key, sizeof key, "%s", a);
    char* colon = strchr(key, ':');
    if (colon) { *colon = 0; ms = atoi(colon + 1); }
    KeySym sym = XStringToKeysym(key);
    if (sym == NoSymbol) { fprintf(stderr, "unknown key %s\n", key); return 1; }
    if (mode != 2) sendKey(d, w, sym, KeyPress);
    if (mode == 0) { sleepMs(ms); sendKey(d, w, sym, KeyRelease); sleepMs(100); }
    if (mode == 2) sendKey(d, w, sym, KeyRelease);
  }
  XCloseDisplay(d);
  return 0;
}
