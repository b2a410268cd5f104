// The drawers of the information and frame pages: the pad wizard, the options frame, the
// challenges, the dialog preview, the save-slot details, the new-game descriptions and the
// multiplayer panels. Each answers 1 while the mouse is over its main panel; with the layout
// flag (from the page builder) it lays out its items and draws nothing.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct menuPage;
struct t_uiPanel;
struct t_font;

// Every text a drawer draws passes here first when set (tests read the pages through it): the
// panel and its cell for panel texts, a null panel and the pixel for free ones.
struct drawerTextCall {
  const t_uiPanel* panel;
  int column, row;  // cells of the panel, or pixels without one
  int alignment;
  uint32_t colour;
};
extern void (*drawerTextHook)(const wchar* text, const drawerTextCall& call);

// A panel text through the hook (alignment 0 left, 1 right, 2 centred).
void drawerText(t_uiPanel* panel, const wchar* text, int column, int row, int width, int alignment,
                uint32_t colour);
// A text of the main font at a pixel, at a scale, through the hook.
void drawerTextAt(const wchar* text, float x, float y, float scale, uint32_t colour, int alignment = 0);
// Wrapped panel text through the hook (the whole text at its first row); the rows it took.
int drawerWrappedText(t_uiPanel* panel, const wchar* text, int column, int row, int width, int height,
                      uint32_t colour);

// One line of the statistics page: the text in a cell 20 columns wide (10 in language 8; 2 fewer
// in style 2), the number right-aligned in 7 columns after it, and in style 1 a percent sign in 2
// more columns.
void drawStatLine(t_uiPanel* panel, int column, int row, const wchar* text, int number, int style);

// ---- the pad wizard (553) ----
constexpr int PAD_WIZARD_STEPS = 22;
constexpr float PAD_WIZARD_HOLD = 0.5f;
constexpr int PAD_PICTURE_IMAGE = 219;  // misc image: the controller outline
extern const int PAD_WIZARD_ORDER[PAD_WIZARD_STEPS];
struct t_padWizard {
  int32_t step;
  float timer;
  int32_t lastAssigned;  // physical button of the step before, -1 none
  int32_t heldButton;    // the button being held, -1 none
  uint8_t map[32];       // the map being built, from the configuration's
  int32_t started;
};
extern t_padWizard padWizard;
// Starts the wizard over from the configuration's map.
void resetPadWizard();
// One frame of the wizard's steps (the drawer runs it): the first held button of the 32, the
// skip key, the save at the last step. Returns 1 when the map was just saved.
int stepPadWizard(float dt, int skipPressed);

// ---- the challenges page (555) ----
// The frame's width in cells for a screen width.
int challengesFrameColumns(int screenWidth);
// A challenge's status as shown: 1 unlocked, 2 done, anything else (a damaged byte) locked.
int shownChallengeStatus(int32_t status);
// The status icon of "image/retos.idb": 2n + 2 unlocked, 2n + 1 done, -1 locked.
int challengeIconImage(int n, int32_t status);

// ---- the dialog preview (440) ----
// The row of page 441's selection (ids 1700..1711), -1 for any other.
int dialogPreviewRow(const menuPage* rows);
// The portrait image of a row's number, -1 (the black box) for none or one the database lacks.
int dialogPortraitImage(int portrait);

// ---- the save-slot details (504) ----
struct t_saveSlot;
struct bichoClient;
// "59 minutes", "1 hours, 1 minutes" from the stored seconds.
void formatPlayTime(wchar* out, int size, int seconds);
// The slot's character as a replica of the starting body, posed facing right at (x, y); null
// when the sample body type is missing.
bichoClient* prepareSlotPicture(const t_saveSlot& slot, float x, float y);

// ---- the new-game choice (528) ----
int newGameDescriptionLine(int choice);

// ---- the multiplayer pages ----
struct mapListEntry;
constexpr int GROUPS_DRAWN_MAX = 31;
// The players text of a map ("For 2-4 players" for 24), with its level range.
void formatMapPlayers(wchar* out, int size, const mapListEntry& entry);
void formatGameAge(wchar* out, int size, int minutes);
// Bit 1 of the published games' answer: the table lost the games the page lists.
constexpr int MP_LIST_GONE = 2;

int drawFramePage512(menuPage* page, int layoutOnly);
int drawChallengesPage(menuPage* page, int layoutOnly);
int drawGamepadConfigPage(menuPage* page, int layoutOnly);
int drawDialogPreviewPage(menuPage* page, int layoutOnly);
int drawSaveSlotsPage(menuPage* page, int layoutOnly);
int drawEntryChoicePage(menuPage* page, int layoutOnly);
int drawMpGuidePage(menuPage* page, int layoutOnly);
int drawCustomMapInfoPage(menuPage* page, int layoutOnly);
int drawMpGameListPage(menuPage* page, int layoutOnly);
int drawGroupInfoPage(menuPage* page, int layoutOnly);
