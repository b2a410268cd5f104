// menig: a stack of up to 12 menu pages drawn side by side, each opened from an item of the page
// left of it; the per-frame input pass that turns the activated item into an action, and the
// drawing of the stack. Three live for the run: the view's (mode 1), the front end's (mode 0)
// and the groups screen's (mode 2).
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"
#include "game/view/effects/effect_manager.h"
#include "game/session/menus/menu_page.h"
#include "game/session/menus/ui_panel.h"

struct qv_dictio;
struct dialogSet;

constexpr int MENIG_PAGES_MAX = 12;
constexpr int MENIG_TEXT_FIELD_MAX = 128;  // characters of the text-entry field
constexpr int MENU_ROOT_PAGE = 500;
constexpr int PAGE_KEY_CAPTURE = 554;  // the key capture page, which waits for a key
constexpr float MENU_SOUND_GAP = 0.05f;
constexpr float MENU_ERASE_FIRST = 0.6f, MENU_ERASE_NEXT = 0.02f;

enum : int32_t { MENIG_FRONT_END = 0, MENIG_IN_GAME = 1, MENIG_GROUPS = 2 };

struct t_menig {
  int32_t pageCount;
  // 1 + the key binding row that page 554 waits a key for (the row chosen on page 531), 0 none.
  int32_t captureRow;
  // Set while the row waits on after a key that cannot be bound was pressed.
  int32_t captureRefused;
  menuPage pages[MENIG_PAGES_MAX];
  int32_t mode;
  int32_t pendingAction;
  int32_t rightEdge;
  float slideOffset;
  int32_t editorStep;
  menuPage* topPage;
  int32_t pageType;  // the top page's type, 0 none
  int32_t closing;
  int32_t requestedSound;
  int32_t exportedSelection;
  int32_t exportedValue;
  int32_t rebuildRequest;
  int32_t openA, openB;
  int32_t sellPrice;
  float soundTimer;
  int32_t* editTable;
  const dialogSet* editDialogs;  // the dialog rows pages 441 to 443 edit: the map's or a room's
  int32_t editDialogsRoom;       // the room of those rows, -1 for the map's
  int32_t editRow, editColumn;
  int32_t bossAiIndex;
  int32_t backgroundSlot;  // the custom background a file prompt of page 482 loads
  t_uiPanel tooltipPanel;
  // Beside the creature tokens (page 542): the creature the chosen token stands for; its type
  // index, -1 while no token is chosen.
  t_uiPanel creaturePanel;
  int32_t creaturePanelType;
  int32_t tooltipText;
  const menuItem* tooltipItem;
  int32_t tooltipHeader;
  int32_t tooltipPlaced;  // this frame: 1 a drawer parked the tooltip off screen, 2 placed it
  // The drawers' panels the mouse was over in the last drawing: the owner's back request (a
  // click outside them in the front end goes back to the title).
  int32_t panelsUnderMouse;
  // Set by the last drawing when the left button went down this frame over none of the open
  // pages and none of the drawers' panels: the front end takes it as the way back to the title.
  int32_t backRequest;
  int32_t waitRelease;  // the input pass waits until no mouse button is held
  int32_t editorField;
  int32_t bossStep[17];
  float eraseTimer;  // seconds Backspace has been held on a text-entry page
  int32_t eraseStarted;
  int32_t open;  // opened once and not closed since
  int32_t afterPages;  // the word after the pages, set by the stack's owner
  uint8_t header[3];   // the shop's header bytes of a server request
  int32_t craftingShowAll;  // page 542 lists every recipe, not only those the bag allows
  t_effectManager effects;  // what the pages spawn; the spawners reach it during the input pass
  wchar text[MENIG_TEXT_FIELD_MAX + 1];  // the field of the text-entry pages
};
// The stack the menu operations work on; null while none is set.
extern t_menig* curMenig;

// Sets the current stack's wait-for-release flag; nothing without a current stack.
void menigWaitForRelease();

constexpr uint32_t MENU_BAR_TINT = 0xFFD890;

// A horizontal bar of the misc images (x, y its top-left), plain or highlighted with a pulse.
void drawMenuBar(float x, float y, float width, float height, int highlighted, int dimmed, int tinted);

// Clears the stack, keeps a and b as the open arguments and pushes the root page.
void menigOpen(t_menig* m, int a, int b);
// Fatal past 12 pages.
menuPage* menigPushPage(t_menig* m, int type);
void popMenuPage(t_menig* m);
void closeAllMenuPages(t_menig* m);
menuPage* findMenuPage(t_menig* m, int type);
bool isMenuOpen(const t_menig* m);
void menigStartClosing(t_menig* m);
void menigRebuildPages(t_menig* m);
void menigRequestSound(t_menig* m, int sound);
// Sound 0 plays nothing; within 0.05 s of the last menu sound only a forced one plays.
void playMenuSound(t_menig* m, int sound, int force);
void menigApplyListChoice(t_menig* m, int index);
// Stores the edited boss step into its AI's table and rebuilds.
void menigCommitBossStep(t_menig* m);
void menigOpenListOrConfirm(t_menig* m, int kind, qv_dictio* dictionary, int n);
void setMenuPageTitle(menuPage* page, const wchar* text);
void setMenuPageTitleById(menuPage* page, qv_dictio* dictionary, int n);
// The map screen's names: pop the top page, push a page of a type.
void menigClosePage(t_menig* m);
void menigOpenPage(t_menig* m, int pageType);
// Clears the requested sound, runs the input pass, plays the requested sound.
void menigUpdate(t_menig* m);
void menigProcessInput(t_menig* m);
void menigDraw(t_menig* m);
void menigDrawPage(t_menig* m, menuPage* page);
void setMenuViewport(t_menig* m, int drawing);
// L"%s (%d)" of line n and the count, in a shared buffer.
const wchar* formatCountText(qv_dictio* dictionary, int n, int count);
int compareMenuNames(const wchar* a, const wchar* b);
// The menu dictionary of the chosen language.
qv_dictio* menuDictionary();
