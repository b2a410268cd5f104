// popupManager: the modal message boxes that any part of the game opens with an action id and
// whose answer it polls later. The process-wide manager serves the game; the groups screen
// owns one of its own. The loading thread opens popups too, so every operation takes the lock.
#pragma once

#include <cstdint>

#include "engine/core/lock.h"
#include "engine/render/text_input.h"
#include "engine/text/wtext.h"

struct t_idb;

constexpr int POPUP_MAX = 3;
constexpr int POPUP_RECORDS = 4;
constexpr int POPUP_ACTION_MAX = 64;
constexpr int POPUP_TEXT_SIZE = 1024;
constexpr int POPUP_ACTION_PAUSE = 20;
constexpr int POPUP_ACTION_BLOCKING = 56;

// Popup flags.
constexpr uint32_t POPUP_FLAG_NAME = 1;         // capitalised words, no Cyrillic mapping
constexpr uint32_t POPUP_FLAG_NEED_TEXT = 2;    // the first button waits for a text
constexpr uint32_t POPUP_FLAG_WIDE = 4;         // 45 cells instead of 30
constexpr uint32_t POPUP_FLAG_OWN_TEXT = 8;     // the text goes into the manager's messageText
constexpr uint32_t POPUP_FLAG_IDENTIFIER = 16;  // letters, digits, spaces and '_' only
constexpr uint32_t POPUP_FLAG_KEEP_ASPECT = 32; // grid images keep their aspect ratio
constexpr uint32_t POPUP_FLAG_MASKED = 64;      // a secret: shown as stars, taken as typed

// Answer codes: the common-dictionary lines of the button labels.
constexpr int POPUP_NO = 25;
constexpr int POPUP_YES = 26;
constexpr int POPUP_OK = 27;
constexpr int POPUP_CANCEL = 28;

struct t_popup {
  int32_t width, height;  // cells
  int32_t action;
  uint32_t flags;
  int32_t opening;
  wchar* text;
  int32_t textRow, textRows;
  int32_t button[2];
  int32_t buttonPlace[2];  // 2 centred, 0 left of the centre, 1 right of it
  int32_t buttonRow;
  int32_t focus;
  t_textInput textInput;
  int32_t inputSize;
  wchar* inputBuffer;
  int32_t inputRow, inputRows;
  float inputAge;
  int32_t gridTop;
  int32_t gridCount;
  int32_t gridCellPixels;
  int32_t gridCellCells;
  int32_t gridColumns;
  const int32_t* gridImages;
  const uint32_t* gridOverlays;
  const int32_t* gridValues;
  int32_t* gridOut;
  int32_t gridOverlayOffset;
  t_idb* gridIdb;
};

struct t_popupManager {
  t_popup records[POPUP_RECORDS];
  int32_t count;
  uint32_t results[POPUP_ACTION_MAX];
  wchar inputText[POPUP_TEXT_SIZE];
  wchar messageText[POPUP_TEXT_SIZE];
  int32_t gridChoice;
  int32_t owner;  // 0 the process-wide manager, 1 the groups screen's
  t_spinLock lock;
  int32_t inputClearPending;  // an input popup opened off the main thread: clear at the next update
};
extern t_popupManager popupManager;

void lockPopups(t_popupManager* manager);
void unlockPopups(t_popupManager* manager);
void initPopupManager(t_popupManager* manager, int owner);

// Button 27 in nearly all uses, 28 on connection waits, 0 for none.
void showPopup(t_popupManager* manager, const wchar* text, int action, int button, uint32_t flags);
// The title is not shown.
void showPopupTitled(t_popupManager* manager, const wchar* title, const wchar* text, int action, int button,
                     uint32_t flags);
void showMessage(t_popupManager* manager, const wchar* title, const wchar* text);
void showWaitPopup(t_popupManager* manager, const wchar* text, int action, uint32_t flags);
void showYesNoPopup(t_popupManager* manager, const wchar* text, int action);
// Edits buffer (size units with the terminator) in place; the buffer keeps its text.
void showInputPopup(t_popupManager* manager, const wchar* text, wchar* buffer, int size, int action, uint32_t flags);
void showImageGridPopup(t_popupManager* manager, const wchar* text, int action, t_idb* idb, const int32_t* images,
                        int count, int cellPixels, int columns, int32_t* out, const uint32_t* overlays,
                        int overlayOffset, uint32_t flags, const int32_t* values);

// Each clears the answer only when it answers true.
bool popupAnsweredFirst(t_popupManager* manager, int action);
bool popupAnsweredSecond(t_popupManager* manager, int action);
bool popupAnswered(t_popupManager* manager, int action);

// Once per frame: runs and draws the top popup.
void updatePopups(t_popupManager* manager);
// The action of the top popup, -1 when none is open.
int topPopupAction(t_popupManager* manager);
// Closes every popup without an answer.
void closeAllPopups(t_popupManager* manager);
// Closes the popups without a first button (waits and progress), keeping the others' order.
void removeClosedPopups(t_popupManager* manager);
// One frame of the top popup: 0 while open, 1 or 2 for the chosen button.
int runPopup(t_popupManager* manager, t_popup* popup);
