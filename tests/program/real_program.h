// The real program under the X server: runs it in the working folder beside the sample content,
// looks at its window while it is shown, closes it as a person would and collects how it ended.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct RunResult {
  int status = -1;  // exit status, or -1 when killed by a signal
  int signal = 0;
  std::string err;
  int windowWidth = 0, windowHeight = 0;
  bool windowSeen = false;
  int desktopWidth = 0, desktopHeight = 0;  // of the X server the program ran on
};

// A picture of the game window's inside: 0xRRGGBB, rows top first; empty when it could not be taken.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
using TakeScreenshot = std::function<Screenshot()>;

// The program's window while it is shown: pictures of it, and keys pressed on it as a person
// would (X key symbols, for example 0xFF0D for Return).
struct ShownWindow {
  TakeScreenshot take;
  std::function<void(unsigned long keysym)> pressKey;
  // Holds the key down for ms milliseconds, then lets it go.
  std::function<void(unsigned long keysym, int ms)> holdKey;
  // A key pressed and left down until keyUp, so that pictures can be taken meanwhile.
  std::function<void(unsigned long keysym)> keyDown;
  std::function<void(unsigned long keysym)> keyUp;
  // The mouse, in window pixels. Buttons: 1 left, 3 right. A button goes down or up where the
  // mouse stands; moves while it is down are drags.
  std::function<void(int x, int y)> mouseMove;
  std::function<void(int button)> mouseDown;
  std::function<void(int button)> mouseUp;
  // Moves there and presses the button for a tap's time (150 ms), then lets it go.
  std::function<void(int x, int y, int button)> click;
  // Types the text, one tap a character, with shift held for the characters that need it on the
  // server's layout (for example 'C', '!', '?').
  std::function<void(const std::string& text)> type;
  std::function<bool()> running;
  // The frames the program has drawn so far (-1 before its first).
  std::function<long()> frames;
};

// Runs the program with these arguments and extra environment ("NAME=value"). With closeIt it
// waits for the window to show, runs whileShown (by default: lets a few frames pass) and closes
// the window. The program is killed when its window has not shown within four minutes, or when
// it has not ended two minutes after the window was closed. Each run gets an X server of its own, so
// that full-screen windows of tests running at the same time never cover its window.
RunResult runGame(const std::vector<std::string>& args, const std::vector<std::string>& env, bool closeIt,
                  const std::function<void(const ShownWindow&)>& whileShown = {});

// One program of runSideBySide: its working folder (made below the current one, with the sample
// content linked into it), its arguments and extra environment.
struct ProgramSpec {
  std::string folder;
  std::vector<std::string> args;
  std::vector<std::string> env;
  // When given, the program starts once this answers true (polled, at most a minute): a later
  // program can wait for what an earlier one did.
  std::function<bool()> startWhen;
};
// Runs the programs at once, each on an X server of its own and in its own folder, as two players
// on one machine would. Once every window shows, whileShown gets them in the programs' order;
// then each window is closed and the results come in the same order. A program is killed when
// the windows have not all shown within four minutes, or two minutes after its window was closed.
std::vector<RunResult> runSideBySide(const std::vector<ProgramSpec>& programs,
                                     const std::function<void(const std::vector<ShownWindow>&)>& whileShown);
// For its scope, one program's working folder is the current one: the front-end steps and the
// view-log readers below then steer and read that program.
struct workingFolder {
  std::string home;
  explicit workingFolder(const std::string& folder);
  ~workingFolder();
};
// The lines of a log of the per-user folder below that working folder.
std::vector<std::string> logLinesIn(const std::string& folder, const char* fileName);

// The environment setting (for runGame's env) that begins a new game with the character in that
// room of the sample world, at (x, y): tests of showcases far from the start need not walk there.
std::string startInRoom(int roomX, int roomY, int roomZ, int x, int y);

// The sample content folders linked into the working folder, for the program to load.
void linkSampleContent();

// The program's view log ("log_view.txt", written with MORVAK_VIEW_LOG set), wherever the
// per-user folder put it below the working folder: every line so far in order, and the last
// line of the room and the body (the log's other lines, of platforms, water and missing
// pictures, are passed over).
std::vector<std::string> viewLines();
std::string lastViewLine();
// The lines of any log of the per-user folder, "log_world.txt" (MORVAK_WORLD_LOG) among them.
std::vector<std::string> logLines(const char* fileName);

// Where a view line says the room and the body stand on screen.
struct viewPlacement {
  int rx, ry, rz, bx, by, vx, vy, vw, vh, cx, cy, cw, ch;
  // Window pixel of room point (x, y).
  int px(float x) const { return vx + int((x - float(cx)) * float(vw) / float(cw)); }
  int py(float y) const { return vy + int((y - float(cy)) * float(vh) / float(ch)); }
};
bool parseViewLine(const std::string& line, viewPlacement& v);

// The window pixel of room point (x, y), from the view rectangle of the view log's last line;
// (-1, -1) while the log holds no such line.
struct windowPoint {
  int x = -1, y = -1;
};
windowPoint windowPointOfRoom(float x, float y);

// Where a view line draws the first creature or flying item of that name (what is "creature" or
// "item"), in room pixels; x and y are -1 when it draws none.
struct drawnPlace {
  int x = -1, y = -1;
};
drawnPlace drawnOn(const std::string& line, const char* what, const char* name);

// Steering the real program by its view log: where the last line puts the room and the body;
// waiting until the log stops changing (the same over three frames the program drew, at most 30
// looks; in runSideBySide the frames of the program whose working folder is the current one);
// walking until the body's x lies in [lo, hi] of room rx (false when it never gets there): from
// afar an arrow key held until the view log has the body near, then taps of it.
viewPlacement viewPlace();
void settleViewLog();
// An other player's replica as the view log last drew it ("player <id> <x> <y>").
struct replicaSeen {
  int id = 0, x = 0, y = 0;
  bool seen = false;
};
replicaSeen lastReplica();
// The replica once the view log draws it and the room alike over three frames the program drew
// (at most 30 looks).
replicaSeen settledReplica();
// Holds the key until the view log puts the body that many pixels from where it stood (at most
// seconds), then lets it go: a walk of a distance, however many frames a loaded machine takes
// for it. Whether it went that far.
bool walkOwnBodyBy(const ShownWindow& shown, unsigned long key, int distance, int seconds = 60);
bool walkBodyTo(const ShownWindow& shown, int rx, int lo, int hi);
// Whether the view log holds "sai <index> <name> state <state> ..." for a sai of that type name
// (which may hold spaces, "campana del jefe").
bool saiLogged(const char* name, int state);
// Enter at a boss room's bell ("campana del jefe") until the view log shows the bell rung or
// done answers true, then waits for done: a loaded machine runs the game's time slower than the
// clock, so the wait after the ring is long (at most seconds). Whether done answers true.
bool ringTheBellUntil(const ShownWindow& shown, const std::function<bool()>& done, int tries = 6, int seconds = 120);
// Presses the key up to tries times, each time waiting up to waitMs, and at least 30 frames the
// program drew, for the view log to show the named sai on (state 1); whether it does.
bool pressUntilSaiOn(const ShownWindow& shown, unsigned long key, const char* name, int tries, int waitMs);

// Steering the front end as a player would. Every run writes "log_front.txt" (the screen, the
// flow state, the open pages and their selection, the top popup, the title's entry, the last
// slot, the opaque fade and which slots of the current list are used); each step waits for the
// line it needs before pressing the next key. Each function is true once the menu handed the
// game its request.
std::string lastFrontLine();
// Waits until the last front line holds every one of the words (at most ms milliseconds).
bool waitForFront(const ShownWindow& shown, const std::vector<std::string>& words, int ms = 20000);
// Presses the key until the front line holds the words: again only while a press left the line
// as it was (a busy frame missed it).
bool stepFront(const ShownWindow& shown, unsigned long key, const std::vector<std::string>& words,
               int waitMs = 10000);
// Down until the top page of the front end selects the id.
bool downToFront(const ShownWindow& shown, int id);
// On a first run, the edition (Right and Enter) and English; then the title, whatever it took.
bool passFirstRun(const ShownWindow& shown);
// Typed text, one key per character (lower case letters, digits and dots).
void typeText(const ShownWindow& shown, const char* text);
// A new game: the title's single-player entry, the first free slot, New game, the name "Brom"
// and the first difficulty (difficulty 0).
bool newGameThroughMenus(const ShownWindow& shown);
// The continue of the last slot: single player, the slot "lastGame" names, Load.
bool continueThroughMenus(const ShownWindow& shown);
// The custom map with editing on: Multiplayer, Custom map, the campaign mode, a character
// "Brom" made in the first free multiplayer slot, its Load, Custom maps and New map "mine": a
// hosted game of kind 2 in game mode 0 on the custom-map fallback file.
bool editCustomMapThroughMenus(const ShownWindow& shown);
// A hosted game: Multiplayer, Host a game, the campaign without a password, a character of that
// name made in the first free multiplayer slot, its Load, the map source (230 "Built-in maps",
// 231 "My maps", 232 "Downloaded maps") and the map of that row of its list (built-in row 0:
// "data/map_1.dat").
bool hostThroughMenus(const ShownWindow& shown, const char* name, int mapRow = 0, int mapSource = 230);
// A hosted arena: Multiplayer, Host a game, Arena, a character of that name made in the first
// free multiplayer slot, its Load, the built-in maps and the first arena ("data/map_arena_1.dat").
bool hostArenaThroughMenus(const ShownWindow& shown, const char* name);
// A joined game: Multiplayer, Join, a new address (typed, then named "lan" in the recent
// servers), a character of that name made in the first free multiplayer slot and its Load.
bool joinThroughMenus(const ShownWindow& shown, const char* name, const char* address);
// A join again: Multiplayer, Join, the recent server of that row and its join entry, the
// character of that multiplayer slot and its Load.
bool joinAgainThroughMenus(const ShownWindow& shown, int serverRow, int slot);
// Whether a view-log line from index `from` on starts with the text.
bool viewLineSince(size_t from, const std::string& text);
// Down on the top page of the in-game menu until the entry of that id is selected, then Enter
// (with opens, until the menu shows the page it opened).
bool chooseInGameEntry(const ShownWindow& shown, int id, bool opens);
// A game left through the in-game menu (Escape, Game, Leave game, Yes) back to the title: empty
// once the title shows, else the step it stopped at.
std::string leaveGameThroughMenu(const ShownWindow& shown);
// The host (working folder "host") leaves through its menu while the client (folder "client")
// plays on: whether the client's view then shows "The game has ended.". Whether the host reached
// the title goes to hostAtTitle, and what stopped it to steps.
bool hostLeavesAndTheClientIsTold(const ShownWindow& host, std::vector<std::string>& steps, bool* hostAtTitle);
// Plays a new single-player game's opening through as a player does (the view log must be on,
// MORVAK_VIEW_LOG=1): Return closes each of its two lines once it shows whole, then the zippo is
// used from the bag page (Escape, Return into the bag, Right over to the zippo, Return on its
// page's first entry) and the menus are closed. The body then stands on the start marker;
// whether the zippo ended worn and the menus closed.
bool playOpening(const ShownWindow& shown);
// What a test says when playOpening failed: where the opening stopped, by the last menu line and
// the last dialog line.
std::string openingStoppedAt();
// The zippo worn through the bag page as the opening does it (the view log must be on), the
// menus closed again; at once when it is worn already. Whether it ended worn.
bool wearLighter(const ShownWindow& shown);
// The opening's two lines closed with Return as playOpening does; whether the box closed.
bool passOpening(const ShownWindow& shown);
// From the room: the in-game menu, its bag and the page of the first bag entry of that item
// type name (the view log must be on); whether that page opened.
bool openBagEntryPage(const ShownWindow& shown, const char* name);

// From the start room of a new game, its opening played (MORVAK_FRAME_MS set): east through
// (7, 7, 0), over its ladder hole (x 480 to 528) with a jump from a standstill at its edge, into
// the training room (9, 7, 0) to stand left of the dummy (x 232), within the fist's reach and
// of the gold it leaves (x 213 to 231). Whether the body stands in the training room; else
// *waited says what the walk waited for.
bool walkToTheDummy(const ShownWindow& shown, std::string* waited);

// The last view line that draws the named creature (a frame may draw none of them), else the
// last line.
std::string lastViewLineWith(const char* name);
// Waits while the window is shown until the program has drawn n more frames (at most seconds);
// whether it has. With MORVAK_FRAME_MS set in the run's environment each frame is that many
// milliseconds of the game's time, so n frames are a known stretch of it on any machine.
bool waitFrames(const ShownWindow& shown, long n, int seconds = 120);
// Waits while the window is shown until done answers true or the seconds have passed; whether
// done answered true.
bool waitWhileShown(const ShownWindow& shown, const std::function<bool()>& done, int seconds);
// Waits until done answers true or the program has drawn that many more frames (a bound of the
// game's time with MORVAK_FRAME_MS set), at most seconds of the clock; whether done answered true.
bool waitFramesFor(const ShownWindow& shown, long frames, const std::function<bool()>& done, int seconds = 600);
// Holds the key down until done answers true (at most seconds), then lets it go and waits for
// the frame that sees it up: a walk ends where the view log shows the body got, not after a time
// that a loaded machine fills with few frames. Whether done answered true.
bool holdKeyUntil(const ShownWindow& shown, unsigned long key, const std::function<bool()>& done, int seconds = 120);
// A new game through the menus (at the test start when one is set), then the view's first lines.
void newGameToFirstView(const ShownWindow& shown);
// The view log's last "menu ..." line (the open pages, the selected id), or empty.
std::string lastMenuLine();

// Waits up to `seconds` for `done`, looking every 50 ms; the last look counts.
bool waitFor(double seconds, const std::function<bool()>& done);
// Writes the picture as a binary PPM; returns its path.
std::string writePpm(const Screenshot& s, const std::string& path);
// The mean colour distance of two pictures over a rectangle of window pixels.
double pictureChange(const Screenshot& a, const Screenshot& b, int x0, int y0, int x1, int y1);
