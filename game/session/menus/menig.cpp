// The menu stacks: the stack operations, the per-frame input pass, the viewport and the
// drawing of the open pages.
#include "game/session/menus/menig.h"

#include <algorithm>

#include <cmath>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/error.h"
#include "engine/platform/input.h"
#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "engine/text/dictio.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/boss_script.h"
#include "game/session/editors/boss_editor.h"
#include "game/session/editors/creature_customise.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/menu_actions.h"
#include "game/session/menus/menu_grid.h"
#include "game/session/menus/page_builder.h"
#include "game/session/menus/popups.h"
#include "game/session/multiplayer/groups.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/rules/base/game_state.h"
#include "game/view/base/view_state.h"
#include "game/session/shell/app_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/rules/world/dialog_sets.h"

t_menig* curMenig = nullptr;

namespace {

constexpr int STATE_DYING = 118;
constexpr int POPUP_ACTION_CONFIRM = 5;
constexpr int POPUP_ACTION_NUMBER = 14;
constexpr int POPUP_ACTION_RESET_KEYS = 39;
constexpr int UNBINDABLE_ROW = 15;
// The pad buttons a binding may take.
constexpr int PAD_BINDABLE[] = {1, 2, 3, 4, 13, 14, 15, 16, 18, 20};

wchar countText[256];
// The page a drag started from, while it runs.
const menuPage* dragSource = nullptr;
// A setting changed by a bar still held with the mouse.
bool settingsUnsaved = false;

void setTop(t_menig* m) {
  m->topPage = m->pageCount > 0 ? &m->pages[m->pageCount - 1] : nullptr;
  m->pageType = m->topPage ? m->topPage->type : 0;
}

bool anyMouseHeld() { return inputState.mouse.leftHeld || inputState.mouse.rightHeld; }

}  // namespace

qv_dictio* menuDictionary() { return &languageDictios[DICTIO_MENU]; }

void menigWaitForRelease() {
  if (curMenig) curMenig->waitRelease = 1;
}

void menigOpen(t_menig* m, int a, int b) {
  curMenig = m;
  const int32_t afterPages = m->afterPages;  // the owner's word
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  m->afterPages = afterPages;
  m->openA = a;
  m->openB = b;
  m->exportedSelection = -1;
  m->open = 1;
  menigPushPage(m, MENU_ROOT_PAGE);
  m->closing = 0;
}

// The language list opens on the language the game speaks; before the first choice that is
// English, the language of the texts every installation carries.
static void selectLanguageInUse(menuPage* page) {
  constexpr int ENGLISH = 2;
  const int row = languageNameId(config.languageGame > 0 ? config.languageGame : ENGLISH);
  for (int i = 0; i < page->count; i++)
    if (page->items[i].id == row) page->selected = i;
}

menuPage* menigPushPage(t_menig* m, int type) {
  curMenig = m;
  if (m->pageCount >= MENIG_PAGES_MAX) appError("menig: too many pages");
  menuPage* page = &m->pages[m->pageCount];
  std::memset(static_cast<void*>(page), 0, sizeof *page);
  page->type = type;
  page->kind = MENU_KIND_LIST;
  page->parent = m->topPage;
  page->active = 1;
  page->position = m->pageCount;
  page->idBase = (m->pageCount + 3) * 1000;
  page->hovered = -1;
  if (anyMouseHeld()) m->waitRelease = 1;
  buildMenuPage(page);
  if (type == 529) selectLanguageInUse(page);
  m->pageCount++;
  setTop(m);
  if (type == 550) {
    page->changedFlag = 0;
    gameCommand(32);
  }
  return page;
}

void popMenuPage(t_menig* m) {
  curMenig = m;
  if (m->pageCount <= 0) return;
  menuPage* page = m->topPage;
  if (page->type == 512) saveConfig(&config, 0);
  if (page->kind == MENU_KIND_BAG) {
    m->exportedSelection = -1;
    m->exportedValue = 0;
  }
  if (menuDrag.sourcePage == page) cancelMenuDrag();
  m->pageCount = page->position;
  page->active = 0;
  setTop(m);
  while (m->topPage && m->topPage->count == 0 && m->topPage->gridMode != 2) {
    if (menuDrag.sourcePage == m->topPage) cancelMenuDrag();
    m->topPage->active = 0;
    m->pageCount = m->topPage->position;
    setTop(m);
  }
  if (m->topPage && m->topPage->selected > m->topPage->count - 1) m->topPage->selected = m->topPage->count - 1;
}

void closeAllMenuPages(t_menig* m) {
  while (m->pageCount > 0) popMenuPage(m);
}

menuPage* findMenuPage(t_menig* m, int type) {
  if (!m) return nullptr;
  for (int i = 0; i < m->pageCount; i++)
    if (m->pages[i].active && m->pages[i].type == type) return &m->pages[i];
  return nullptr;
}

bool isMenuOpen(const t_menig* m) { return m && m->topPage && !m->closing; }

void menigStartClosing(t_menig* m) {
  m->closing = 1;
  m->exportedSelection = -1;
  if (m->topPage && m->topPage->type == 512) saveConfig(&config, 0);
}

void menigRebuildPages(t_menig* m) {
  curMenig = m;
  for (int i = 0; i < m->pageCount; i++) buildMenuPage(&m->pages[i]);
  while (m->topPage && (m->topPage->kind == MENU_KIND_LIST || m->topPage->kind == MENU_KIND_BAG) &&
         m->topPage->count == 0 && m->topPage->gridMode != 2) {
    popMenuPage(m);
    for (int i = 0; i < m->pageCount; i++) buildMenuPage(&m->pages[i]);
  }
  // A bag page whose last entry went away shows an empty grid: it goes too.
  while (m->topPage && m->topPage->kind == MENU_KIND_BAG && m->topPage->count == 0) popMenuPage(m);
}

void menigRequestSound(t_menig* m, int sound) {
  if (sound) m->requestedSound = sound;
}

void playMenuSound(t_menig* m, int sound, int force) {
  if (sound == 0) return;
  if (m->soundTimer < MENU_SOUND_GAP && !force) return;
  playSound(sound, 1.0f, 0, 0, 0);
  m->soundTimer = 0;
}

void menigApplyListChoice(t_menig* m, int index) {
  menuPage* list = m->topPage;
  const int parentType = list && list->parent ? list->parent->type : 0;
  switch (parentType) {
    case 469: setChatLanguage(&config, index); break;
    case 470:
      config.languageChatTodas = 0;
      setChatLanguage(&config, index);
      break;
    case 450: setGroupLanguage(&config, index); break;
    case 442: {
      // The language column of the edited dialog row: its paragraph is typed next.
      m->editColumn = index;
      const dialog* d = m->editDialogs && m->editRow >= 0 && m->editRow < DIALOG_SET_SIZE
                            ? &m->editDialogs->dialogs[m->editRow]
                            : nullptr;
      const wchar* text = d ? dialogParagraph(*d, index) : nullptr;
      openTextPrompt(dictioEditor.getText(56), 512, 33, 6, text);
      break;
    }
    default: setGameLanguage(&config, index); break;
  }
  menigRebuildPages(m);
  if (m->topPage == list) popMenuPage(m);
}

void menigCommitBossStep(t_menig* m) {
  menuPage* steps = findMenuPage(m, 403);
  const int step = steps ? selectedMenuItemId(steps) - 1900 : -1;
  if (step < 0 || step >= BOSS_STEP_MAX || m->bossAiIndex < 0 || m->bossAiIndex >= BOSS_AI_COUNT) return;
  static_assert(sizeof(bossStep) == sizeof m->bossStep, "a boss step is 17 words");
  std::memcpy(&bossAiScripts[m->bossAiIndex * BOSS_STEP_MAX + step], m->bossStep, sizeof m->bossStep);
  menigRebuildPages(m);
}

void menigOpenListOrConfirm(t_menig* m, int kind, qv_dictio* dictionary, int n) {
  if (kind == 570) {
    menuPage* page = menigPushPage(m, 570);
    setMenuPageTitleById(page, dictionary, n);
    menigRebuildPages(m);
  } else if (kind == 571) {
    m->pendingAction = n;
    showYesNoPopup(&popupManager, dictionary ? dictionary->getText(n) : u"", POPUP_ACTION_CONFIRM);
  }
}

void setMenuPageTitle(menuPage* page, const wchar* text) { wcopy(page->title, MENU_PAGE_TITLE_SIZE, text ? text : u""); }

void setMenuPageTitleById(menuPage* page, qv_dictio* dictionary, int n) {
  setMenuPageTitle(page, dictionary ? dictionary->getText(n) : nullptr);
}

void menigClosePage(t_menig* m) { popMenuPage(m); }

void menigOpenPage(t_menig* m, int pageType) {
  m->text[0] = 0;
  m->closing = 0;
  menigPushPage(m, pageType);
}

const wchar* formatCountText(qv_dictio* dictionary, int n, int count) {
  wformat(countText, 256, u"%s (%d)", dictionary ? dictionary->getText(n) : u"", count);
  return countText;
}

int compareMenuNames(const wchar* a, const wchar* b) {
  char na[256], nb[256];
  narrow(na, sizeof na, a);
  narrow(nb, sizeof nb, b);
  const int c = std::strcmp(na, nb);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void setMenuViewport(t_menig* m, int) {
  const int sw = renderView.screenWidth, sh = renderView.screenHeight;
  if (smallScreen) {
    setViewport(0, 64, 1024, 704);
    setView(0, 0, 1024, 704);
    return;
  }
  if (m->mode == MENIG_IN_GAME) {
    const float target = float(m->rightEdge > 1024 ? m->rightEdge - 1024 : 0);
    const float d = target - m->slideOffset;
    if (std::fabs(d) > 0.01f) m->slideOffset += d * std::fmin(1.0f, 8 * gameDt);
    else m->slideOffset = target;
    setViewport(0, 64, sw, sh - 64);
    const float w = sh > 0 ? std::fmax(1024.0f, float(sw) * 768 / float(sh)) : 1024;
    setView(m->slideOffset, 0, w, 704);
    return;
  }
  // The 4:3 box as high as the window, at most as wide as it: on a narrower screen (5:4) a
  // wider box would put the view's left and right edges, and the pages there, off the window.
  const int w = std::min(sw, sh * 1024 / 768);
  if (m->mode == MENIG_GROUPS) {
    // The groups screen slides in from the right as it fades in, and shrinks as it goes.
    const float f = std::clamp(gGroups.fade, 0.0f, 1.0f);
    const float c = float(sw - w) / 2;
    const float left = c + (1 - f) * (float(sw) - c);
    const int vw = std::max(1, int(f * float(w))), vh = std::max(1, int(f * float(sh)));
    setViewport(int(left), 0, vw, vh);
    setView(0, 0, 1024, 768);
    return;
  }
  setViewport((sw - w) / 2, 0, w, sh);
  setView(0, 0, 1024, 768);
}

// The capture ends: page 554 goes, and page 531 shows the row's keys again.
static void endCapture(t_menig* m) {
  m->captureRow = 0;
  m->captureRefused = 0;
  popMenuPage(m);
  m->rebuildRequest = 1;
}

// Key capture of page 554: the row of page 531 the player chose takes the pressed key. Escape
// cancels the capture and binds nothing: a player who changed their mind keeps the old key.
static void captureBinding(t_menig* m) {
  menuPage* rows = findMenuPage(m, 531);
  if (!rows) return;
  const int row = m->captureRow > 0 ? m->captureRow - 1 : selectedMenuItemId(rows) - 1500;
  if (row < 0 || row >= KEY_BINDING_COUNT || row == UNBINDABLE_ROW || inputState.pressed[KEY_ESCAPE]) {
    if (inputState.pressed[KEY_ESCAPE]) endCapture(m);
    return;
  }
  const menuPage* controls = rows->parent;
  if (controls && controls->type == 102 && selectedMenuItemId(controls) == 447) {
    for (int button : PAD_BINDABLE) {
      padBinding probe;
      setPadBinding(&probe, button, 0);
      if (!padBindingPressed(&probe)) continue;
      int holder = -1;
      for (int r = 0; r < KEY_BINDING_COUNT; r++)
        if (r != row && config.pads[r].id == button) holder = r;
      if (holder >= 0) setPadBinding(&config.pads[holder], config.pads[row].id, 0);
      setPadBinding(&config.pads[row], button, 0);
      saveConfig(&config, 0);
      endCapture(m);
      return;
    }
    return;
  }
  for (int vk = 1; vk <= 255; vk++) {
    if (!inputState.pressed[KEY_VK + vk]) continue;
    if (virtualKeyToKeyNameIndex(vk) <= 0) {
      // A key without a name (Ctrl, Shift, most function keys) cannot be shown on the row nor in
      // the hints: the row says so and goes on waiting.
      if (!m->captureRefused) m->rebuildRequest = 1;
      m->captureRefused = 1;
      continue;
    }
    const int old = config.keys[row];
    for (int r = 0; r < KEY_BINDING_COUNT; r++) {
      if (r == row || config.keys[r] != vk) continue;
      if ((r == 0 && row == 4) || (r == 4 && row == 0)) continue;  // jump and use keep their keys
      config.keys[r] = old;
    }
    config.keys[row] = vk;
    saveConfig(&config, 0);
    endCapture(m);
    return;
  }
}

// Text entry of a kind-4 top page; true when the pass stops here.
static bool textEntry(t_menig* m) {
  menuPage* page = m->topPage;
  const int max = page->textMax > 0 && page->textMax <= MENIG_TEXT_FIELD_MAX ? page->textMax : MENIG_TEXT_FIELD_MAX;
  int n = wlen(m->text);
  wchar c = wchar(inputState.pressed[KEY_CHAR]);
  if (c && languageIndex == 5) c = latinToCyrillic(c);
  if (c >= 32 && n < max - 1) {
    m->text[n++] = c;
    m->text[n] = 0;
  }
  if (inputState.held[KEY_BACKSPACE]) {
    bool erase = false;
    if (!m->eraseStarted) {
      erase = true;
      m->eraseStarted = 1;
      m->eraseTimer = 0;
    } else {
      const float before = m->eraseTimer;
      m->eraseTimer += gameDt;
      if (m->eraseTimer >= MENU_ERASE_FIRST) {
        // Once the delay is over one more goes every 0.02 s.
        const int was = before < MENU_ERASE_FIRST ? -1 : int((before - MENU_ERASE_FIRST) / MENU_ERASE_NEXT + 1e-4f);
        const int now = int((m->eraseTimer - MENU_ERASE_FIRST) / MENU_ERASE_NEXT + 1e-4f);
        erase = now != was;
      }
    }
    if (erase && n > 0) m->text[--n] = 0;
  } else {
    m->eraseStarted = 0;
    m->eraseTimer = 0;
  }
  if (page->type == 560 && inputState.pressed[KEY_ENTER]) {
    if (n > 0) {
      wchar line[256];
      wformat(line, 256, u"%s: %s", theGameView.playerName, m->text);
      if (gameMode == 1) serverSendColouredChat(line, 1, 0);
      else if (gameMode == 2) clientSendColouredChat(line, 1, 0);
    }
    closeAllMenuPages(m);
    return true;
  }
  return false;
}

// A page's input; a bag page shown as a grid takes the grid's.
static int pageInput(menuPage* page, int up, int down, int left, int right, int activate, int pressMode) {
  if (page->gridMode != 2 || page->kind == MENU_KIND_GRID)
    return menuPageInput(page, up, down, left, right, activate, pressMode, 1);
  const int kind = page->kind;
  page->kind = MENU_KIND_GRID;
  const int sound = menuPageInput(page, up, down, left, right, activate, pressMode, 1);
  page->kind = kind;
  return sound;
}

// The drop of a dragged bag entry onto a HUD slot or another cell of its page.
static void takeDrop(t_menig* m, menuPage* page, bool lowerPage) {
  const int target = page->dropTarget;
  page->dropTarget = 0;
  menuDrag.justStarted = 0;
  if (target == 0) return;
  // A drop onto a HUD box names the dragged item in activated; a drop onto a cell leaves it to
  // the drag.
  const int index = target > 0 ? menuDrag.draggedIndex : page->activated;
  if (index < 0 || index >= page->count) return;
  const int entry = page->items[index].id;
  if (target < 0 && menuPadAlternativeHeld && menuPadAlternativeHeld()) {
    // Dropped onto a pad slot (the grid gave -1 - (slot - 1)): the pad's shortcut of that slot.
    gameCommand(27, entry, -target);
  } else if (target < 0 && page->kind == MENU_KIND_BAG) {
    const int slot = -1 - target;
    int code = slot == 9 ? 20 : slot == 19 ? 120 : slot >= 10 ? slot + 111 : slot + 21;
    if (customMapGame && findMenuPage(m, 542)) code += 1000;
    gameCommand(6, entry, code);
  } else if (target > 0 && lowerPage) {
    // Dropped onto another entry of a page below the top one: the entry moves to its place.
    for (int i = 0; i < page->count; i++)
      if (page->items[i].gridSlot == target && i != index) {
        gameCommand(13, entry, page->items[i].id);
        break;
      }
  } else if (target > 0 && page->kind == MENU_KIND_BAG) {
    gameCommand(21, entry, target);
  }
  page->activated = -1;
  m->rebuildRequest = 1;
}

// The menu hot keys: each opens its page over a fresh root, with the root's item of that page
// selected; the same key on that very page closes the stack. True when a key was taken.
static bool openByHotKey(t_menig* m) {
  const playerController& c = theGameView.controller;
  const bool crafting = customMapGame != 0;
  const struct {
    int key, page, rootItem;
    bool allowed;
  } keys[] = {{0, 540, 0, true},
              {5, 550, 1, true},
              {1, 541, 16, true},
              {2, 543, 19, true},
              {3, 507, 3, c.activeQuestCount > 0},
              {6, 542, 9, crafting}};
  for (const auto& k : keys) {
    if (!gameControls.pageKeys[k.key] || !k.allowed) continue;
    if (isMenuOpen(m) && m->pageType == k.page) {
      menigStartClosing(m);
      return true;
    }
    menigOpen(m, m->openA, m->openB);
    m->mode = MENIG_IN_GAME;
    m->topPage->selected = menuItemIndexById(m->topPage, k.rootItem);
    menigPushPage(m, k.page);
    playMenuSound(m, menuShowSound(), 1);
    return true;
  }
  // Binding 15: the quest after the first new one, when two or more are active.
  if (gameControls.pageKeys[4] && c.activeQuestCount >= 2) {
    int next = 1;
    for (int i = 0; i < c.activeQuestCount; i++)
      if (c.activeQuests[i].tracked) {
        next = (i + 1) % c.activeQuestCount;
        break;
      }
    gameCommand(15, next);
  }
  return false;
}

// The skill of a skill row id of page 550: rows 60..69 name skills 0..9, 70.. skills 8..,
// 80.. skills 12..
static int skillOfRow(int id) { return id >= 80 ? id - 68 : id >= 70 ? id - 62 : id - 60; }

// A skill point spent on the sheet: the local copy shows it at once, the world applies it.
static void spendPoint(t_menig* m, menuPage* page, int id) {
  const int skill = skillOfRow(id);
  prota local = {};
  unpackProtaHead(&local.head, theGameView.controller.protaHead);
  if (!spendSkillPoint(&local, skill)) return;
  packProtaHead(&local.head, theGameView.controller.protaHead);
  const int index = menuItemIndexById(page, id);
  if (index >= 0 && index < page->count) page->items[index].blink = 1;
  gameCommand(4, skill);
  m->rebuildRequest = 1;
  page->changedFlag = 1;
}

// The pad's sort button: slot 3 (the pad dictionary's line 15 names it), without the
// modifiers of slots 4 and 6 that make it part of a combination.
static bool padSlot(const t_pad& pad, int n) {
  const int entry = configPadMap.entry[n];
  return entry < MAX_PAD_BUTTONS && pad.active[entry] != 0;
}
static bool sortPadPressed() {
  return padSlot(inputState.padPressed, 3) && !padSlot(inputState.padHeld, 4) && !padSlot(inputState.padHeld, 6);
}

// Quick-slot and shortcut keys over a hovered bag entry of pages 570, 540 and 541.
static void quickSlotKeys(t_menig* m) {
  menuPage* top = m->topPage;
  const int code = gameControls.shortcutCode;
  if (!top || code == 0 || (top->type != 570 && top->type != 540 && top->type != 541)) return;
  // The grid's cursor follows the mouse: the entry under it is the selected one.
  const int index = top->hovered >= 0 && top->hovered < top->count   ? top->hovered
                    : top->selected >= 0 && top->selected < top->count ? top->selected
                                                                       : -1;
  if (index < 0) return;
  const int entry = top->items[index].id;
  if (entry < 0 || entry >= theGameView.items.count) return;
  const int key = code % 1000, modifier = key / 100, base = key % 100;
  if (base >= 20 && base <= 29 && modifier <= 1) {
    // An item the character may not wear yet is refused with the buzz.
    const itemType* type = theGameView.items.entries[entry].type;
    if (type && isEquippable(type)) {
      prota local = {};
      unpackProtaHead(&local.head, theGameView.controller.protaHead);
      if (itemTypeLevel(type) > skillOfDamageClass(&local, type->damageClass)) {
        playMenuSound(m, gameSound.named[22], 1);
        return;
      }
    }
    int slotCode = key;
    if (customMapGame && findMenuPage(m, 542)) slotCode += 1000;
    gameCommand(6, entry, slotCode);
  } else {
    gameCommand(27, entry, code);
    if (top->parent && top->parent->type == 502) popMenuPage(m);
  }
  m->rebuildRequest = 1;
}

// The published games' addresses become the servers their rows of page 470 join. A game of
// another version or without a usable address leaves its place empty: its address is never used.
static void takePublishedAddresses() {
  const int count = std::clamp(int(publishedGames.count), 0, std::min(WEB_SESSION_MAX, MENU_DETECTED_SERVER_MAX));
  for (int n = 0; n < count; n++) {
    const publishedGame& g = publishedGames.entries[n];
    wchar* address = mainMenu.detectedServers[n];
    address[0] = 0;
    if (g.ver == GAME_VERSION && g.ip) wcopy(address, MENU_ADDRESS_SIZE, g.ip);
  }
  mainMenu.detectedServerCount = count;
}

void menigProcessInput(t_menig* m) {
  curMenig = m;
  m->tooltipText = 0;
  m->tooltipItem = nullptr;
  m->soundTimer += gameDt;
  if (m->waitRelease) {
    if (anyMouseHeld()) return;
    m->waitRelease = 0;
  }
  onBossEditorPrompt(m);
  // Answers of the popups the actions opened.
  if (popupAnsweredFirst(&popupManager, POPUP_ACTION_CONFIRM)) {
    const int action = m->pendingAction;
    m->pendingAction = 0;
    switch (action) {
      case 0: {
        const int index = selectedCreatureType(m);
        if (index >= 0) bichoTypes.records[index] = bichoTypesPristine.records[index];
        m->rebuildRequest = 1;
        break;
      }
      case 108: case 280: case 283:
        if (gameMode == 1) sendGameEnded();
        else backToMenuRequest = 1;
        // Leaving a single-player game keeps it: the save runs in the tick before the menu starts.
        if (gameMode == 0) saveGameRequest = 1;
        break;
      case 276:
        if (gameMode == 2) clientRequestSaveAndExit();
        else saveMpGameAndMap();
        break;
      case 295: case 299:
        if (gameMode == 2) clientRequestQuit();
        else if (gameMode == 1) sendGameEnded();
        else backToMenuRequest = saveGameRequest = 1;
        break;
      case 564: case 565: {
        // The seat of the player page's parent row; the host's own seat 0 is not removed.
        const menuPage* top = m->topPage;
        const int seat = top && top->parent ? selectedMenuItemId(top->parent) - 1100 : -1;
        if (seat >= 1 && seat < players.count) removePlayer(seat, 1);
        popMenuPage(m);
        m->rebuildRequest = 1;
        break;
      }
      case 117: {
        popMenuPage(m);
        gameCommand(14, selectedMenuItemId(m->topPage ? m->topPage : &m->pages[0]) - 2200);
        if (theGameView.controller.activeQuestCount == 0) popMenuPage(m);
        break;
      }
      default: break;
    }
    if (action != 117 && action != 564 && action != 565 && action != 0) closeAllMenuPages(m);
    return;
  }
  if (popupAnsweredSecond(&popupManager, POPUP_ACTION_CONFIRM)) m->pendingAction = 0;
  if (takeTextAnswers(m)) return;
  if (popupAnsweredFirst(&popupManager, POPUP_ACTION_RESET_KEYS)) {
    setDefaultKeyBindings(&config);
    saveConfig(&config, 0);
  }
  onCustomizePrompt(m);
  // A drag that ended while pages above its source were open leaves the stack at its source.
  if (dragSource && !menuDrag.active && !menuDrag.pending) {
    for (int i = 0; i < m->pageCount; i++)
      if (&m->pages[i] == dragSource && m->pages[i].active) {
        while (m->topPage && m->topPage != dragSource) popMenuPage(m);
        break;
      }
    dragSource = nullptr;
  }
  if (menuDrag.active && menuDrag.sourcePage) dragSource = menuDrag.sourcePage;
  if (popupAnsweredFirst(&popupManager, POPUP_ACTION_NUMBER)) {
    const int n = numberPromptValue();
    if (n > 0 && m->topPage && m->topPage->parent) gameCommand(3, selectedMenuItemId(m->topPage->parent), n);
    popMenuPage(m);
    m->rebuildRequest = 1;
  }
  if (m->mode == MENIG_FRONT_END) {
    if (webLobby.publishedListReady.exchange(0)) {
      takePublishedAddresses();
      if (menuPage* list = findMenuPage(m, 470)) {
        // The loading page goes: the games' rows take the keys.
        if (m->topPage && m->topPage->type == 471) popMenuPage(m);
        buildMenuPage(list);
      }
    }
    if (webLobby.publishDone.exchange(0)) m->rebuildRequest = 1;
  }
  if (localReplica && localReplica->state == STATE_DYING) {
    if (isMenuOpen(m)) {
      closeAllMenuPages(m);
      menigStartClosing(m);
    }
    return;
  }
  if (m->mode == MENIG_IN_GAME && !mainMenu.active && !(m->topPage && m->topPage->kind == MENU_KIND_TEXT) &&
      topPopupAction(&popupManager) < 0) {
    if (gameControls.backKey && !isMenuOpen(m)) {
      menigOpen(m, m->openA, m->openB);
      m->mode = MENIG_IN_GAME;
      playMenuSound(m, menuShowSound(), 1);
      return;
    }
    if (openByHotKey(m)) return;
  }
  if (!m->topPage || m->closing) return;
  setMenuViewport(m, 0);
  mapMouseToView(inputState);
  if (m->rebuildRequest) {
    m->rebuildRequest = 0;
    menigRebuildPages(m);
    if (!m->topPage) return;
  }
  if (menuPage* guide = findMenuPage(m, 461)) {
    for (int i = 0; i < guide->count; i++) {
      menuItem& item = guide->items[i];
      if (item.id == 400 || item.id == 406) item.alternative = inGroup() ? 131 : 0;
      if (item.id == 224 || item.id == 225 || item.id == 286 || item.id == 317)
        item.alternative = groupSessionRunning() ? 132 : 0;
    }
  }
  menuPage* top = m->topPage;
  if (top->kind == MENU_KIND_TEXT) {
    if (textEntry(m)) return;
  }
  // The parent pages take the mouse only; a click on a lower page pops back to it.
  for (menuPage* p = top->parent; p; p = p->parent) {
    if (p->type == 550) layoutSkillList(p);
    menigRequestSound(m, pageInput(p, 0, 0, 0, 0, 0, 1));
    p->hovered = p->pressed;
    if (p->hovered >= 0 && p->hovered < p->count && p->items[p->hovered].tooltip && !m->tooltipText) {
      m->tooltipText = p->items[p->hovered].tooltip;
      m->tooltipItem = &p->items[p->hovered];
    }
    if (p->kind == MENU_KIND_GRID || p->gridMode == 2) takeDrop(m, p, true);
    if (inputState.mouse.leftPressed && p->pressed >= 0) {
      p->selected = p->pressed;
      while (m->topPage && m->topPage != p) popMenuPage(m);
      m->rebuildRequest = 1;
      return;
    }
  }
  // The top page.
  if (top->type == PAGE_KEY_CAPTURE) {
    captureBinding(m);
    return;
  }
  // An information page takes keys only for rows of its own (the skill rows of the sheet).
  const int sound = top->kind == MENU_KIND_TEXT || (top->kind == MENU_KIND_INFO && top->count == 0)
                        ? 0
                        : pageInput(top, gameControls.menuUp, gameControls.menuDown, gameControls.menuLeft,
                                    gameControls.menuRight, gameControls.menuAccept, 0);
  menigRequestSound(m, sound);
  if (!m->tooltipText && top->selected >= 0 && top->selected < top->count && top->items[top->selected].tooltip) {
    m->tooltipText = top->items[top->selected].tooltip;
    m->tooltipItem = &top->items[top->selected];
  }
  if (top->gridMode == 2) takeDrop(m, top, false);
  // Back.
  const bool back = inputState.mouse.rightPressed || gameControls.menuErase ||
                    (gameControls.backKey && top->type != PAGE_KEY_CAPTURE) || uiPanelCloseClicked(&top->panel);
  if (back && !top->noBack && top->kind != MENU_KIND_TEXT) {
    playMenuSound(m, menuShowSound(), 1);
    if (top->type == 550 && top->changedFlag) {
      top->changedFlag = 0;
      showYesNoPopup(&popupManager, gameText(DICTIO_COMMON, 670), POPUP_ACTION_SKILLS_UNSPENT);
      return;
    }
    if (gameControls.backKey && !gameControls.menuErase && m->mode == MENIG_IN_GAME) {
      closeAllMenuPages(m);
      menigStartClosing(m);
    } else {
      popMenuPage(m);
      if (!m->topPage) menigStartClosing(m);
    }
    return;
  }
  // Value changes: the file is written once the mouse lets go of the bar.
  const int changed = takeChangedMenuItemId(top);
  if (changed == 528) {
    config.panelScale = float(config.panelRatio) / 150 + 0.75f;
    settingsUnsaved = true;
  } else if (changed >= 122 && changed <= 124) {
    applySoundSettings(&config);
    // The track playing now follows the bar at once, not only the next track.
    setMusicVolume(float(config.volume) * float(config.volumeMusic) / 10000.0f);
    settingsUnsaved = true;
  } else if (changed == 35) {
    settingsUnsaved = true;
  }
  if (settingsUnsaved && !inputState.mouse.leftHeld) {
    saveConfig(&config, 0);
    settingsUnsaved = false;
  }
  // The activated item.
  const int id = highlightedMenuItemId(top);
  const int topType = top->type;
  if (id >= 0 && top->count > 0) {
    if (topType == 550 && id >= 60 && id <= 89) spendPoint(m, top, id);
    else if ((top->kind == MENU_KIND_LIST || topType == 550) && id <= MENU_ACTION_MAX) runMenuAction(m, id);
    else if (id >= 700 && top->kind != MENU_KIND_BAG) runMenuIdBlock(m, id);
    else if (top->kind == MENU_KIND_BAG) {
      const compactItemList& list = theGameView.items;
      const compactItem* e = id >= 0 && id < list.count ? &list.entries[id] : nullptr;
      if (e && e->type && e->type->classWord == 53) gameCommand(1, id);
      else menigPushPage(m, 502);
    }
  }
  // Sorting of the bag pages; the crafting page shows every recipe or those of the bag.
  if (m->topPage && (inputState.pressed[KEY_VK + 107] != 0 || sortPadPressed())) {
    if (findMenuPage(m, 540)) gameCommand(20, 0);
    else if (findMenuPage(m, 541)) gameCommand(20, 1);
    else if (findMenuPage(m, 543)) gameCommand(20, 2);
    else if (findMenuPage(m, 542)) {
      m->craftingShowAll ^= 1;
      m->rebuildRequest = 1;
    }
  }
  quickSlotKeys(m);
  // What the open pages point at, for the HUD.
  if (m->topPage && m->topPage->kind == MENU_KIND_BAG) m->exportedSelection = selectedMenuItemId(m->topPage);
  for (int i = 0; i < m->pageCount; i++) {
    menuPage* p = &m->pages[i];
    if (p->gridMode != 2) continue;
    m->exportedSelection = p->hovered >= 0 && p->hovered < p->count ? p->items[p->hovered].id : selectedMenuItemId(p);
  }
  // The shop's item pages point at an item type, the editors' choosers at a value.
  if (const menuPage* p = m->topPage) {
    const menuItem* item = p->selected >= 0 && p->selected < p->count ? &p->items[p->selected] : nullptr;
    if (p->type >= 517 && p->type <= 524) m->exportedValue = item && item->itemType_ ? item->itemType_->id : 0;
    if (p->type == 402 || p->type == 411 || p->type == 420 || p->type == 422)
      m->exportedValue = item ? menuItemValue(item) : 0;
  }
}

void menigUpdate(t_menig* m) {
  // The pass maps the mouse into the menus' view; the caller gets its own view back.
  const t_render saved = renderView;
  const t_mouse mouse = inputState.mouse;
  t_effectManager* const effects = curEffectManager;
  curEffectManager = &m->effects;
  m->requestedSound = 0;
  menigProcessInput(m);
  updateEffects(&m->effects);
  curEffectManager = effects;
  playMenuSound(m, m->requestedSound, 0);
  setViewport(saved.viewportX, saved.viewportY, saved.viewportWidth, saved.viewportHeight);
  setView(saved.viewX, saved.viewY, saved.viewWidth, saved.viewHeight);
  inputState.mouse = mouse;
}

static void putMisc(int image, float x, float y, float transparency) {
  if (!miscImages || !miscImages->getImage(image)) return;
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  s.setImage(miscImages, image);
  s.setAlpha(transparency);
  s.setPos(x, y);
  putSprite(s);
}

// A picture of the misc images from x, its middle at height y.
static void putMiscMiddle(int image, float x, float y) {
  if (!miscImages || !miscImages->getImage(image)) return;
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  s.setImage(miscImages, image);
  s.setAlign(0, 2);
  s.setPos(x, y);
  putSprite(s);
}

// The plate under a page title, that wide: its left end (misc image 170), its middle stretched
// between the ends (171) and its right end (172).
static void drawTitlePlate(float x, float y, float width) {
  if (!miscImages) return;
  t_img* left = miscImages->getImage(170);
  t_img* right = miscImages->getImage(172);
  const float leftW = left ? float(left->right - left->left) : 0;
  const float rightW = right ? float(right->right - right->left) : 0;
  putMisc(170, x, y, 0);
  t_img* middle = miscImages->getImage(171);
  const float middleW = middle ? float(middle->right - middle->left) : 0;
  const float span = width - leftW - rightW;
  if (middle && middleW > 0 && span > 0) {
    t_sprite s;
    std::memset(&s, 0, sizeof s);
    s.init();
    s.setImage(miscImages, 171);
    s.setScaleXY(span / middleW, 1);
    s.setPos(x + leftW, y);
    putSprite(s);
  }
  if (right) putMisc(172, x + std::max(leftW, width - rightW), y, 0);
}

// The tokens are small icons of one look: the panel beside them says which creature the chosen
// one stands for, with the level, life and damage its customisation starts from. Returns 1 with
// the mouse over it.
static int drawCreatureTokenPanel(t_menig* m, const menuPage* page) {
  m->creaturePanelType = selectedCreatureType(m);
  if (m->creaturePanelType < 0 || !currentFont) return 0;
  const bichoType& t = bichoTypes.records[m->creaturePanelType];
  const compactItemList& list = theGameView.items;
  const int entry = selectedMenuItemId(page);
  t_uiPanel* panel = &m->creaturePanel;
  initUiPanel(panel);
  setUiPanelSize(panel, 24, 9);
  setUiPanelPos(panel, int(page->x) + page->frameColumns * UI_CELL + UI_CELL, int(page->y) - UI_CELL);
  drawUiPanelFrame(panel, 0);
  drawUiPanelText(panel, itemTypeName(list.entries[entry].type), 0, 0, 24, 0, 0xFFFF00);
  const bool multi = gameMode == 1 || gameMode == 2;
  const struct {
    const char16_t* label;
    int32_t value;
  } rows[] = {{u"Level", t.level}, {u"Life", multi ? t.hpMulti : t.hpSingle}, {u"Damage", t.attackDamageSingle}};
  for (int i = 0; i < 3; i++) {
    drawUiPanelText(panel, rows[i].label, 0, 3 + 2 * i, 14, 0, 0x78B2F3);
    drawUiPanelNumber(panel, rows[i].value, 14, 3 + 2 * i, 10, 1, 0xFFFFFF);
  }
  return mouseInRect(float(panel->x), float(panel->y), float(panel->width + 2 * UI_CELL),
                     float(panel->height + 2 * UI_CELL))
             ? 1
             : 0;
}

void menigDrawPage(t_menig* m, menuPage* page) {
  if (page->type == 471) return;
  if (page->modal) drawViewShade(0.15f);
  if (page->type == PAGE_KEY_CAPTURE) return;
  // A framed page without rows or a size of its own (the edition choice) frames nothing: its
  // drawer shows all there is.
  if (page->framed) {
    if (page->frameColumns > 0 || page->frameRows > 0) drawUiPanelFrame(&page->panel, 0);
  } else {
    drawTiledFrame(&page->frame);
  }
  const int right = int(page->x) + page->frameColumns * UI_CELL;
  if (right > m->rightEdge) m->rightEdge = right;
  const menuPage* p = page->parent;
  if (p && p->active && p->x < page->x && p->type != 451) {
    const float extra = page->type == 512 || page->type == 466 ? 20 : 0;
    const int sel = p->selected < 0 ? 0 : p->selected;
    // The arrow stands with its middle at the middle of the row the parent highlights (of the
    // cell under a grid's cursor): it points from that row to the page it opened.
    float rowY = p->y + float(p->rowHeight * sel) + float(p->rowHeight) / 2;
    if (p->gridMode == 2 || p->kind == MENU_KIND_GRID)
      rowY = float(menuGridCellY(p, p->cursorRow)) + float(MENU_GRID_CELL) / 2;
    else if (p->ownRects && sel < p->count)
      rowY = float(p->items[sel].rect[1]) + float(p->rowHeight) / 2;
    putMiscMiddle(11, page->x - 18 - extra, rowY);
  }
  if (page->title[0] && currentFont) {
    drawTitlePlate(page->x, page->y - 30, currentFont->textWidth(page->title) + 114);
    currentFont->setColor(0xFFFFFF);
    currentFont->drawText(page->title, page->x + 57, page->y - 24);
  }
  if ((page->type == 540 || page->type == 541 || page->type == 543) && currentFont) {
    // Each of the three lists names what its sort key sorts.
    const int line = page->type == 540 ? 771 : page->type == 541 ? 772 : 773;
    wchar hint[256];
    wformat(hint, 256, u"K/%s: %s", dictioPad.getText(15), gameText(DICTIO_COMMON, line));
    const float sx = currentFont->scaleX, sy = currentFont->scaleY;
    currentFont->setScale(0.8f, 0.8f);
    currentFont->drawText(hint, page->x, page->y + float(page->frameRows * UI_CELL) + 8);
    currentFont->setScale(sx, sy);
  }
  int over = 0;
  if (page->type == 550) over += drawCharacterSheetPage(page, 0);
  if (page->type == 551) over += drawStatisticsPage(page, 0);
  if (page->type == 555) over += drawChallengesPage(page, 0);
  if (page->type == 553) over += drawGamepadConfigPage(page, 0);
  if (page->type == 552) over += drawEditionChoicePage(page, 0);
  m->panelsUnderMouse += over;
  if (!page->active || m->closing) return;
  if (page->type == 404) drawBossSkinPage(m);
  if (page->type == 542) m->panelsUnderMouse += drawCreatureTokenPanel(m, page);
  if (page->kind == MENU_KIND_TEXT && currentFont) {
    currentFont->setColor(0xFFFFFF);
    currentFont->drawText(m->text, page->x + 4, page->y + 2);
    return;
  }
  page->x = float(int(page->x));
  if (page->gridMode == 2) {
    const int kind = page->kind;
    page->kind = MENU_KIND_GRID;
    drawMenuPage(page, currentFont);
    page->kind = kind;
  } else {
    drawMenuPage(page, currentFont);
  }
}

// The mouse over the panel of a page the stack draws (its frame stands one cell outside the rows).
static bool mouseOverOpenPage(const t_menig* m) {
  for (int i = 0; i < m->pageCount; i++) {
    const menuPage& page = m->pages[i];
    if (!page.active || page.type == 471) continue;
    const t_uiPanel& p = page.panel;
    if (mouseInRect(float(p.x), float(p.y), float(p.width + 2 * UI_CELL), float(p.height + 2 * UI_CELL))) return true;
  }
  return false;
}

// The skill list keeps the description of its chosen skill in a panel under it, hovered or not:
// a skill is picked by what it does, and its name rarely says so.
static void placeSkillDescription(t_menig* m, const menuPage* page) {
  if (page != m->topPage || page->selected < 0 || page->selected >= page->count || !currentFont) return;
  const int line = page->items[page->selected].tooltip;
  if (line <= 0) return;
  m->tooltipText = line;
  const int columns = page->frameColumns > 10 ? page->frameColumns : 30;
  const int rows = currentFont->measureTextBox(gameText(DICTIO_COMMON, line), float((columns - 2) * UI_CELL));
  setUiPanelSize(&m->tooltipPanel, columns, rows * 2 + 2);
  setUiPanelPos(&m->tooltipPanel, int(page->x) - UI_CELL, int(page->y) + page->frameRows * UI_CELL + UI_CELL);
  m->tooltipPlaced = 2;
}

// Which keys go back, under the pages: Backspace one page, Escape out of the menus (in game
// they close, in the front end the title comes back). Not while a key binding waits for its
// key (Escape cancels it, as the row says), in a text field nor on the first run's choices.
constexpr int LINE_BACK_ONE_PAGE = 1845, LINE_ESCAPE_CLOSES = 1846, LINE_ESCAPE_TO_TITLE = 1847;
static void drawBackHint(t_menig* m) {
  const menuPage* top = m->topPage;
  if (m->mode == MENIG_GROUPS || !top || !currentFont || smallScreen) return;
  if (top->type == PAGE_KEY_CAPTURE || top->kind == MENU_KIND_TEXT || top->noBack || top->type == 552) return;
  if (mainMenu.active && mainMenu.screen == 4) return;
  const bool inGame = m->mode == MENIG_IN_GAME;
  wchar hint[256];
  wformat(hint, 256, u"%s     %s", gameText(DICTIO_MENU, LINE_BACK_ONE_PAGE),
          gameText(DICTIO_MENU, inGame ? LINE_ESCAPE_CLOSES : LINE_ESCAPE_TO_TITLE));
  t_font& f = *currentFont;
  const float sx = f.scaleX, sy = f.scaleY;
  f.setScale(0.8f, 0.8f);
  f.setColor(0xE0D8C0);
  // In game just above the HUD's panels, in the front end on the title's bottom strip.
  if (inGame) f.drawText(hint, m->slideOffset + 12, 452);
  else f.drawText(hint, 20, 728);
  f.setScale(sx, sy);
  f.setColor(0xFFFFFF);
}

void menigDraw(t_menig* m) {
  m->backRequest = 0;
  if (m->closing || !m->topPage) return;
  curMenig = m;
  resetMainFont();
  initUiPanel(&m->tooltipPanel);
  m->tooltipPlaced = 0;
  m->creaturePanelType = -1;
  m->panelsUnderMouse = 0;
  setMenuViewport(m, 1);
  m->rightEdge = 0;
  // The information panels that accompany their pages; each says whether the mouse is over it.
  int over = 0;
  bool listGone = false;
  for (int i = 0; i < m->pageCount; i++) {
    menuPage* page = &m->pages[i];
    if (!page->active) continue;
    switch (page->type) {
      case 470: {
        const int answer = drawMpGameListPage(page, 0);
        over += answer & 1;
        listGone = (answer & MP_LIST_GONE) != 0;
        break;
      }
      case 461: over += drawMpGuidePage(page, 0); break;
      case 528: over += drawEntryChoicePage(page, 0); break;
      case 512: over += drawFramePage512(page, 0); break;
      case 440: over += drawDialogPreviewPage(page, 0); break;
      case 466: if (mainMenu.active) over += drawCustomMapInfoPage(page, 0); break;
      case 454: over += drawGroupInfoPage(page, 0); break;
      case 504: over += drawSaveSlotsPage(page, 0); break;
      case 480: placeSkillDescription(m, page); break;
      default: break;
    }
    if (!m->topPage) return;
  }
  if (listGone) {
    while (m->topPage && m->topPage->type != 470) popMenuPage(m);
    if (menuPage* list = findMenuPage(m, 470)) buildMenuPage(list);
  }
  for (int i = 0; i < m->pageCount; i++)
    if (m->pages[i].active) menigDrawPage(m, &m->pages[i]);
  drawBackHint(m);
  m->panelsUnderMouse += over;
  m->backRequest = inputState.mouse.leftPressed && m->panelsUnderMouse == 0 && !mouseOverOpenPage(m);
  if (m->tooltipText && currentFont && m->tooltipPlaced != 1) {
    const wchar* text = gameText(DICTIO_COMMON, m->tooltipText);
    if (m->tooltipPlaced == 2) {
      // A drawer placed the panel under its page.
      drawUiPanelFrame(&m->tooltipPanel, 1);
      drawUiPanelWrappedText(&m->tooltipPanel, text, 0, 0, m->tooltipPanel.columns, m->tooltipPanel.rows, 0xFFFFFF);
    } else {
      const int rows = currentFont->measureTextBox(text, 230);
      setUiPanelSize(&m->tooltipPanel, 25, rows * 2 + 2);
      setUiPanelPos(&m->tooltipPanel, inputState.mouse.x - 30 - 250, inputState.mouse.y - 30 - (rows * 2 + 2) * UI_CELL);
      drawUiPanelFrame(&m->tooltipPanel, 1);
      drawUiPanelWrappedText(&m->tooltipPanel, text, 0, 0, 25, rows * 2, 0xFFFFFF);
    }
  }
  drawEffects(&m->effects, 0);
}

static bool barImage(t_sprite& s, int image) {
  std::memset(&s, 0, sizeof s);
  s.init();
  if (!miscImages || !miscImages->getImage(image)) return false;
  s.setImage(miscImages, image);
  return true;
}

void drawMenuBar(float x, float y, float width, float height, int highlighted, int dimmed, int tinted) {
  t_sprite s;
  if (!highlighted) {
    if (!barImage(s, 9)) return;
    s.setScaleXY(width / 120.0f, height >= 32 ? 2.5f : 1.3f);
    s.setAlpha(dimmed ? 1.0f - 128.0f / 255.0f : 0.0f);
    if (tinted) s.setColor(MENU_BAR_TINT);
    s.setPos(x, y);
    putSprite(s);
    return;
  }
  float opacity = 0.25f + 0.45f * std::cos(20.0f * engineClock.total);
  float transparency = 1.0f - opacity;
  if (barImage(s, 9)) {
    float line = float(s.image->bottom - s.image->top) * 0.5f;
    // The lines run a little past the bar's ends, centred on it.
    float length = float(s.image->right - s.image->left) * width / 100.0f;
    float left = x + (width - length) * 0.5f;
    s.setScaleXY(width / 100.0f, 0.5f);
    s.setAlpha(transparency);
    s.setPos(left, y);
    putSprite(s);
    s.setPos(left, y + height - line);
    putSprite(s);
  }
  int cap = height == 40 ? 10 : 8;
  if (barImage(s, cap)) {
    float capHeight = float(s.image->bottom - s.image->top);
    float capY = y + (height - capHeight) * 0.5f;
    s.setAlpha(transparency);
    s.setPos(x - 24, capY);
    putSprite(s);
    s.setFlipX(1);
    s.setPos(x + width, capY);
    putSprite(s);
  }
}
