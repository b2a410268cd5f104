// popupManager: the popups that menus, the game and the loading thread open, under the popup
// lock. Least body until the popups are built: popups are recorded but not drawn or answered.
#pragma once

#include <cstdint>

#include "engine/core/lock.h"
#include "engine/text/wtext.h"

constexpr int POPUP_MAX = 3;
constexpr int POPUP_TEXT_SIZE = 1024;
constexpr int POPUP_ACTION_PAUSE = 20;
constexpr int POPUP_ACTION_BLOCKING = 56;
// With this flag the text goes into the manager's own buffer instead of a labelled copy.
constexpr int POPUP_FLAG_OWN_TEXT = 8;

struct t_popup {
  int32_t action;
  int32_t button;
  int32_t flags;
  wchar* text;  // a labelled copy, or the manager's own buffer
};

struct t_popupManager {
  int32_t count;
  t_popup popups[POPUP_MAX];
  wchar ownText[POPUP_TEXT_SIZE];
  t_spinLock lock;
};
extern t_popupManager popupManager;

// Opens a one-button popup; nothing when POPUP_MAX are open already.
void showPopup(t_popupManager* manager, const wchar* text, int action, int button, int flags);
void updatePopups(t_popupManager* manager);
// The action of the top popup, -1 when none is open.
int topPopupAction(t_popupManager* manager);
// Closes every popup (new screens, tests).
void closeAllPopups(t_popupManager* manager);
