// The popup manager. Least body: popups are recorded with their texts so that the game tick's
// gate sees them; drawing and answers come with the popups themselves.
#include "game/menus/popups.h"

#include "engine/core/alloc.h"

// Keeps a small stack of popups behind the manager's spin lock: showPopup pushes, topPopupAction
// looks at the newest, and closeAllPopups frees the texts and empties the stack. A text is either
// a heap copy owned by its popup or the manager's shared buffer.
t_popupManager popupManager;

static wchar* copyPopupText(t_popupManager* manager, const wchar* text, int flags) {
  if (!text) text = u"";
  if (flags & POPUP_FLAG_OWN_TEXT) {
    wcopy(manager->ownText, POPUP_TEXT_SIZE, text);
    return manager->ownText;
  }
  int size = wlen(text) + 1;
  wchar* copy = pallocArray<wchar>(size, "popup text");
  wcopy(copy, size, text);
  return copy;
}

static void releasePopupText(t_popupManager* manager, t_popup& popup) {
  // ownText is part of the manager and not an allocation, so the pointer comparison must keep it
  // away from pfree2.
  if (popup.text && popup.text != manager->ownText) pfree2(popup.text, 0);
  popup.text = nullptr;
}

void showPopup(t_popupManager* manager, const wchar* text, int action, int button, int flags) {
  t_spinGuard guard(manager->lock, 10);
  // Tested before the text is copied, so a refused popup allocates nothing.
  if (manager->count >= POPUP_MAX) return;
  t_popup& p = manager->popups[manager->count];
  p.action = action;
  p.button = button;
  p.flags = flags;
  p.text = copyPopupText(manager, text, flags);
  manager->count++;
}

void updatePopups(t_popupManager* manager) {}

int topPopupAction(t_popupManager* manager) {
  t_spinGuard guard(manager->lock, 10);
  return manager->count > 0 ? manager->popups[manager->count - 1].action : -1;
}

void closeAllPopups(t_popupManager* manager) {
  t_spinGuard guard(manager->lock, 10);
  for (int i = 0; i < manager->count; i++) releasePopupText(manager, manager->popups[i]);
  manager->count = 0;
}
