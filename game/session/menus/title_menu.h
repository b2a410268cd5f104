// The title screen: its animated backdrop in four layers, the bar along the bottom with the
// horizontal menu list of at most six entries, the version text and the age label.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct t_mainMenu;

constexpr int MENU_LIST_MAX = 6;
constexpr int MENU_LIST_TEXT_SIZE = 64;
// The program's version number: v1.50.6.
constexpr int PROGRAM_VERSION = 15006;
// Fields of the named sound table the title plays.
constexpr int SOUND_FIELD_TITLE = 38;      // once, when the screen time passes 1 s
constexpr int SOUND_FIELD_INTRO_MUSIC = 130;
constexpr int SOUND_FIELD_THUNDER = 11;    // a flash
constexpr int SOUND_FIELD_MENU_MOVE = 31;
constexpr int SOUND_FIELD_MENU_ACCEPT = 32;
// Entry geometry of the list on the bar.
constexpr int MENU_LIST_X = 6, MENU_LIST_STEP = 202, MENU_LIST_TOP = 711, MENU_LIST_BOTTOM = 761;
constexpr int TITLE_BAR_TOP = 704;  // the logical height 768 - 64

struct menuList {
  int32_t count;
  int32_t ids[MENU_LIST_MAX];
  wchar texts[MENU_LIST_MAX][MENU_LIST_TEXT_SIZE];
  int32_t selection;
};

// The title's flashes: flash, timer and pending count, all 0 at start.
struct t_titleFlashes {
  float flash, timer;
  int32_t pending;
};
extern t_titleFlashes titleFlashes;
// Bits 1 << (n - 1) of the backdrop layers n drawn by the last drawTitleScreen.
extern uint32_t titleLayersDrawn;
// Once its intro has settled the title keeps copies of the window and draws again only what
// moves: allowed unless a test turns it off; set when the last drawTitleScreen drew so.
extern bool titleCopiesAllowed;
extern bool titleDrawnFromCopies;

void clearMenuList(menuList* list);
void addMenuListEntry(menuList* list, int id, const wchar* text);
// The id of the entry chosen this frame, or 0; draws the bar and the entries.
int runMenuList(menuList* list);
void drawBottomBar();
void drawTitleScreen(t_mainMenu* menu, float fade);
// Gives back the title's copies (about four window pictures) when the front end hands over to
// the game; the title keeps them again once it has settled anew.
void freeTitleCopies();
void drawTitleIntroLayer1(t_mainMenu* menu);
void drawTitleIntroLayer2(t_mainMenu* menu);
void drawTitleIntroLayer3(t_mainMenu* menu);
void drawTitleIntroLayer4(t_mainMenu* menu);
// "v1.50.6" for 15006.
void titleVersionText(wchar* out, int size, int version);
// "+12" with the configuration's "children" set, else "+16".
const wchar* titleAgeLabel();

// The exit command: ends the program after the current frame.
void requestQuit();
