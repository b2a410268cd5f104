// The in-game HUD: its state inside the game view, the layout of the bottom bar by window
// width, its viewports, the frame's drawing order, the message log, the chat input and the keys
// of the quick-item picker.
#pragma once

#include <cstdint>

#include "engine/render/text_input.h"
#include "engine/text/wtext.h"

struct dialogSet;
struct gameView;

constexpr int MESSAGE_LOG_LINES = 10;
constexpr int MESSAGE_LOG_CHARS = 128;
constexpr int BANNER_QUEUE_MAX = 32;
constexpr int HUD_PANEL_SLOTS = 6;
constexpr int HUD_PANEL_KINDS = 6;
constexpr int CHAT_TEXT_SIZE = 124;
constexpr int DIALOG_TEXT_SIZE = 512;
constexpr int QUEST_FLASH_SLOTS = 6;
constexpr float HUD_TEXT_SCALE = 0.6f, HUD_WIDE_TEXT_SCALE = 0.8f;
constexpr float HUD_PANEL_HEIGHT = 209, HUD_TOP_HEIGHT = 64;

// Panel kinds of the bottom bar, each with its slot in slotOfKind.
enum : int {
  PANEL_LOG = 0,
  PANEL_ITEM_DESCRIPTION = 1,
  PANEL_CENTRAL = 2,
  PANEL_QUEST = 3,
  PANEL_MATERIALS = 4,
  PANEL_EFFECTS = 5,
};

struct questFlash {
  float timer;
  int32_t count;
};

struct hudState {
  // Layout of the bottom bar, remade every frame.
  int32_t totalWidth;
  int32_t gap;  // extra width of every panel but the central one (0..80)
  int32_t panelCount;
  int32_t panelWidth[HUD_PANEL_SLOTS];
  int32_t panelImage[HUD_PANEL_SLOTS];  // background in "image/marcador.idb"
  int32_t panelX[HUD_PANEL_SLOTS];
  uint8_t drawn[HUD_PANEL_SLOTS];
  int8_t slotOfKind[HUD_PANEL_KINDS];  // -1 not shown
  int32_t centralViewport[4];
  int32_t effectsOwnSlot;
  int32_t wide;
  int32_t questOwnSlot;
  int32_t pendingCategory;  // category button clicked on the status bar, plus 1
  int32_t questButtonClicked, menuButtonClicked;
  float stretch;
  // The dialog box.
  int32_t dialogState;  // 0 idle, 1 start requested, 2 opening, 3 fetch, 4 showing, 5 closing
  int32_t dialogLine;
  int32_t shownLine;
  int32_t dialogSource;  // 4 the quest dictionary, else the dialog dictionary
  int32_t dialogLineCopy;
  float dialogTimer;
  int32_t speaker;
  uint32_t portraitColor;
  int32_t dialogPicture;
  int32_t lineComplete;
  wchar lineText[DIALOG_TEXT_SIZE];
  int32_t endAfterLine;
  const dialogSet* activeDialogSet;
  int32_t dialogStarting;
  // The announcement banner.
  questFlash questFlashes[QUEST_FLASH_SLOTS];
  int32_t bannerState;  // 0 idle, 1 start the next, 2 running
  float bannerTime;
  float bannerScale;
  float bannerJitter[3];
  int32_t bannerCount;
  int32_t bannerQueue[BANNER_QUEUE_MAX];  // achievement, or 100 + challenge
  // Items and the picker.
  int32_t hoveredEntry;  // -1 none
  int32_t selectedTypeId;
  int32_t pickerCategory;  // 0 closed, else the category shown
  // Chat.
  wchar chatText[CHAT_TEXT_SIZE];
  t_textInput chatInput;
  // The message log.
  wchar logLines[MESSAGE_LOG_LINES][MESSAGE_LOG_CHARS];
  uint16_t logNewLine[MESSAGE_LOG_LINES];
  uint32_t logColours[MESSAGE_LOG_LINES];
  int32_t logCount;
  float logTimer;
  // The status bar's eased values.
  int32_t lifeShown, xpShown, manaShown;
  int32_t barsReset;
};

// Seconds since the chat line opened.
extern float chatTimer;
// The HUD's fade: 1 shown, 0 hidden.
extern float hudFade;

// The whole HUD as the view starts: nothing hovered, the banner idle.
void initHudState(hudState* hud);

// The bottom bar for this frame's window width; W is trunc(window width / panel scale).
void layoutHud(hudState* hud);
int32_t hudLogicalWidth();
// The bar's left margin; sets the stretch that squeezes a bar wider than the window.
float placeBottomBar(hudState* hud);
// The top strip: view 0, 0, window width / scale, 64.
void setHudTopViewport();
// One bottom panel: view 0, 0, width, 209 at x (HUD units) along the bottom of the window.
void setHudPanelViewport(hudState* hud, float x, float width, float yOffset);
// The panels of one slot, the first that applies of: item description, effects, quest,
// materials, message log (the central panel in its own slot). The kind drawn, -1 none.
int drawHudSlot(hudState* hud, int slot);
// Once per frame from the view's drawing, after the world.
void drawHud(hudState* hud);
// The brightness of a log line: 1 for new lines during 10 s, down to 0.5 over the next 2.
float logLineBrightness(const hudState* hud, int line);
void drawMessageLog(hudState* hud);
// From the view's input pass; the chat only in multiplayer.
void updateChatInput(hudState* hud);
void selectQuickSlot(hudState* hud);
// Whether the pad's alternative shortcut set is held (pad slot 4 or 6).
bool padAlternativeSetHeld();
// Whether an inventory entry of this item class and subtype belongs to a picker category.
bool itemMatchesPickerCategory(int category, int32_t classWord, int32_t subtype);
