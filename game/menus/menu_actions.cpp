// The action table: what each action id of a menu item does, the prompts it opens and the id
// blocks of list choices. Every request to the simulation goes through gameCommand.
#include "game/menus/menu_actions.h"

#include <cstdio>
#include <cstring>

#include "engine/platform/input.h"
#include "engine/text/dictio.h"
#include "game/characters/item_stream.h"
#include "game/characters/item_types.h"
#include "game/characters/save_slots.h"
#include "game/menus/main_menu.h"
#include "game/multiplayer/mp_records.h"
#include "game/menus/menig.h"
#include "game/menus/page_builder.h"
#include "game/menus/popups.h"
#include "game/shell/config.h"
#include "game/shell/game.h"
#include "game/shell/game_view.h"
#include "game/shell/resources.h"
#include "game/shell/sound.h"

namespace {

// Turns the action id of a menu item into its effect. runMenuAction takes single ids and
// runMenuIdBlock takes ranges whose offset is a list row; both return true for an id they own,
// even if nothing came of it. Effects leave by four routes: pages pushed or popped on the stack,
// popups, a state number in mainMenu.flowState, or a command word in theGameView. Prompts finish
// later: the popup's action number identifies the question, and takeTextAnswers reads the typed
// text from a shared buffer.
constexpr int POPUP_ACTION_CONFIRM = 5;
constexpr int POPUP_ACTION_NUMBER = 14;
constexpr int POPUP_ACTION_RESET_KEYS = 39;
constexpr int ITEM_TYPE_CELL_TOOL = 7804;

// Finds what an action applies to: the item selected on the page below the top one. Gives -1 when
// the top page has nothing below it.
int parentId(t_menig* m) {
  menuPage* top = m->topPage;
  return top && top->parent ? selectedMenuItemId(top->parent) : -1;
}

// The range check also covers the -1 from parentId, so callers get null when no entry is selected
// and must test for it.
compactItem* entryOf(int id) {
  compactItemList& list = theGameView.items;
  return id >= 0 && id < list.count ? &list.entries[id] : nullptr;
}

// The rebuild is only requested here, after the pops, so it concerns the pages that remain.
void popAndRebuild(t_menig* m, int pops) {
  for (int i = 0; i < pops; i++) popMenuPage(m);
  m->rebuildRequest = 1;
}

void saveSettings() { saveConfig(&config, 0); }

void chooseLanguage(t_menig* m, int index) { menigApplyListChoice(m, index); }

// The language index of an action id of the language list; -1 for another id.
int languageOfAction(int id) {
  if (id >= 169 && id <= 179) return id - 169;
  // The two ranges skip 180, which runMenuAction uses to open a page. The second continues the
  // count from 11, so 183 gives 13.
  if (id >= 181 && id <= 185) return id - 181 + 11;
  if (id == 348) return 16;
  if (id == 349) return 17;
  if (id == 350) return 18;
  if (id == 391) return 19;
  return -1;
}

}  // namespace

// Both buffers are global because showInputPopup is handed the buffer itself and the answer is
// read from it in a later call.
wchar menuNumberPrompt[MENU_NUMBER_PROMPT_SIZE];
wchar menuTextPrompt[MENU_TEXT_PROMPT_SIZE];

// length counts characters without the terminator and is cut to what menuTextPrompt can hold. The
// buffer is refilled each time, with an empty string when prefill is null, so text from an earlier
// prompt does not show up in this one. popupAction must be one of the numbers takeTextAnswers
// checks, or the answer goes nowhere.
void openTextPrompt(const wchar* line, int length, int popupAction, uint32_t flags, const wchar* prefill) {
  if (length + 1 > MENU_TEXT_PROMPT_SIZE) length = MENU_TEXT_PROMPT_SIZE - 1;
  wcopy(menuTextPrompt, length + 1, prefill ? prefill : u"");
  showInputPopup(&popupManager, line, menuTextPrompt, length + 1, popupAction, flags);
}

// Every branch reads the same buffer; only the popup action tells where the text belongs. The
// result does not say whether an answer was taken: 16, 18, 33 and an accepted 31 store their text
// and still fall through to false.
bool takeTextAnswers(t_menig* m) {
  t_popupManager* pm = &popupManager;
  const wchar* text = menuTextPrompt;
  if (popupAnsweredFirst(pm, 16)) wcopy(mainMenu.publishedName, 128, text);
  if (popupAnsweredFirst(pm, 18)) narrow(mainMenu.serverPassword, sizeof mainMenu.serverPassword, text);
  // Stores the password as 18 does, but also moves the flow on to 52. Action 343 asks with 18 and
  // action 345 with 19.
  if (popupAnsweredFirst(pm, 19)) {
    narrow(mainMenu.serverPassword, sizeof mainMenu.serverPassword, text);
    mainMenu.flowState = 52;
    return true;
  }
  if (popupAnsweredFirst(pm, 29)) {
    wcopy(mainMenu.customMapName, 32, text);
    return true;
  }
  if (popupAnsweredFirst(pm, 30)) {
    wcopy(mainMenu.customMapAuthor, 32, text);
    return true;
  }
  if (popupAnsweredFirst(pm, 45)) {
    wcopy(mainMenu.customMapDescription, 256, text);
    return true;
  }
  if (popupAnsweredFirst(pm, 31)) {
    char name[MENU_TEXT_PROMPT_SIZE];
    narrow(name, sizeof name, text);
    char path[sizeof mainMenu.customMapPath];
    const int n = std::snprintf(path, sizeof path, "%s%s.dat", "maps/", name);
    // snprintf returns the length the full path needs, so a result of at least the buffer size
    // means the name was cut off.
    if (n < 0 || size_t(n) >= sizeof path) {
      // A name that does not fit the map path is refused.
      showMessage(pm, gameText(DICTIO_COMMON, 498), gameText(DICTIO_COMMON, 499));
      return true;
    }
    // path has the size of customMapPath, so the n characters and the terminator fit after the
    // check above.
    std::memcpy(mainMenu.customMapPath, path, size_t(n) + 1);
    mainMenu.flowState = 72;
  }
  if (popupAnsweredFirst(pm, 33)) {
    wcopy(mainMenu.dialogParagraph, 512, text);
    m->rebuildRequest = 1;
  }
  return false;
}

// There is a single command word, not a queue: a second call before the first is consumed replaces
// it.
void gameCommand(int32_t command, int32_t a0, int32_t a1, int32_t a2, int32_t a3) {
  gameCommandWord& w = theGameView.command;
  w.command = command;
  w.args[0] = a0;
  w.args[1] = a1;
  w.args[2] = a2;
  w.args[3] = a3;
}

// All these questions share one popup action, so pendingAction is what tells a later "yes" which
// action to run. menuLine is only the dictionary line of the question.
void confirmMenuAction(t_menig* m, int pendingAction, int menuLine) {
  m->pendingAction = pendingAction;
  showYesNoPopup(&popupManager, gameText(DICTIO_MENU, menuLine), POPUP_ACTION_CONFIRM);
}

bool runMenuAction(t_menig* m, int id) {
  // Language ids are claimed before the switch, so a case added below with one of them would not
  // be reached.
  const int lang = languageOfAction(id);
  if (lang >= 0) {
    chooseLanguage(m, lang);
    return true;
  }
  // Read before any case pops a page, because afterwards topPage is a different page and the
  // selection would be another one.
  const int parent = parentId(m);
  switch (id) {
    case 0: case 141: case 394: menigPushPage(m, 540); return true;
    case 1: case 40: menigPushPage(m, 550); return true;
    case 2: menigPushPage(m, 504); return true;
    case 3: menigPushPage(m, 507); return true;
    case 4: menigPushPage(m, 512); return true;
    case 5: menigPushPage(m, 551); return true;
    case 6: menigPushPage(m, 525); return true;
    case 7: confirmMenuAction(m, 108, 108); return true;
    case 8: menigPushPage(m, 555); return true;
    case 9: menigPushPage(m, 542); return true;
    case 10: menigPushPage(m, 440); return true;
    case 11:
      showPopup(&popupManager, gameText(DICTIO_COMMON, 322), POPUP_ACTION_PAUSE, POPUP_OK, 0);
      closeAllMenuPages(m);
      return true;
    case 16: menigPushPage(m, 541); return true;
    case 19: menigPushPage(m, 543); return true;
    case 20: {
      gameCommand(1, parent);
      const compactItem* e = entryOf(parent);
      // The menu stays open only for an entry whose type is of class 512; a missing entry or one
      // without a type closes it.
      if (!(e && e->type && isClass512(e->type))) menigStartClosing(m);
      return true;
    }
    case 21: gameCommand(2, parent); popAndRebuild(m, 1); return true;
    case 22: {
      const compactItem* e = entryOf(parent);
      int cell = 0;
      // The screen is divided into cells of 48 by 32 pixels, 21 to a row. The mouse at (100, 70)
      // gives 2 * 21 + 2 = 44. Other items send cell 0.
      if (e && e->type && e->type->id == ITEM_TYPE_CELL_TOOL)
        cell = (int(theGameView.mouseY) / 32) * 21 + int(theGameView.mouseX) / 48;
      gameCommand(1, parent, cell);
      menigStartClosing(m);
      return true;
    }
    case 23: gameCommand(3, parent, 0); popAndRebuild(m, 1); return true;
    case 24: menigOpenListOrConfirm(m, 570, menuDictionary(), customMapGame ? 448 : 30); return true;
    // Two pops remove the action page and also the page the item was selected on.
    case 25: case 29: gameCommand(1, parent); popAndRebuild(m, 2); return true;
    case 26: gameCommand(7, parent); popAndRebuild(m, 1); return true;
    case 27: {
      const compactItem* e = entryOf(parent);
      // The entry may be gone by now, in which case the quantity sent is 0.
      gameCommand(10, 9101, parent, m->sellPrice, e ? e->quantity : 0);
      popAndRebuild(m, 1);
      return true;
    }
    case 28: gameCommand(1, parent); return true;
    case 32: popMenuPage(m); return true;
    case 33: gameCommand(17, parent); popAndRebuild(m, 2); return true;
    case 34: menigPushPage(m, 513); return true;
    case 37: menigPushPage(m, 514); return true;
    case 38: menigPushPage(m, 527); return true;
    case 42: gameCommand(18, parent); popAndRebuild(m, 2); return true;
    case 45: case 48: case 165: case 166: case 167: case 192: case 220: case 327: case 392: case 411: case 417:
    case 486: saveSettings(); return true;
    case 50: case 51: case 52: menigPushPage(m, 503); return true;
    case 53: gameCommand(19, parent); popAndRebuild(m, 2); return true;
    case 59:
      // The first page found decides the argument, so with both 540 and 541 on the stack 0 is
      // sent. With none of the three, no command goes out.
      if (findMenuPage(m, 540)) gameCommand(20, 0);
      else if (findMenuPage(m, 541)) gameCommand(20, 1);
      else if (findMenuPage(m, 543)) gameCommand(20, 2);
      return true;
    case 100: case 101: case 105: {
      // Save slot items have ids from 800, so 803 is slot 3. A parent of -1 gives -801 and is
      // stopped by the range check.
      const int slot = parent - 800;
      if (slot < 0 || slot >= SAVE_SLOT_COUNT) return true;
      // When the slot cannot be selected, flowState is left alone and the menu stays where it is.
      if (!selectSaveSlot(slot)) return true;
      mainMenu.flowState = 42;
      return true;
    }
    case 102: {
      const int slot = parent - 800;
      if (slot < 0 || slot >= SAVE_SLOT_COUNT) return true;
      mainMenu.chosenSlot = slot;
      mainMenu.flowState = 20;
      return true;
    }
    case 103: case 104: {
      const int slot = parent - 800;
      if (slot < 0 || slot >= SAVE_SLOT_COUNT) return true;
      mainMenu.chosenSlot = slot;
      // The only difference between the two actions; 103 must clear the switch so that an earlier
      // 104 does not linger.
      mainMenu.testStart = id == 104;
      mainMenu.flowState = 10;
      return true;
    }
    // Ids from 2200 carry an index: 2203 sends 3. Actions 126 and 127 use the same base.
    case 120: gameCommand(8, parent - 2200); return true;
    case 121: confirmMenuAction(m, 117, 117); return true;
    case 126: gameCommand(15, parent - 2200); return true;
    case 127: gameCommand(16, parent - 2200); return true;
    case 125: saveSettings(); return true;
    case 128: gameCommand(1, parent); popAndRebuild(m, 2); return true;
    case 151: case 152: case 153: case 154:
      mainMenu.newGameChoice = id - 151;
      mainMenu.flowState = 32;
      return true;
    case 168: case 324: case 337: case 378: case 398: menigPushPage(m, 529); return true;
    case 180: menigPushPage(m, 102); return true;
    case 189: case 190: case 191:
      setScreenMode(&config, id - 189);
      showMessage(&popupManager, gameText(DICTIO_COMMON, 325), gameText(DICTIO_COMMON, 326));
      return true;
    case 193: case 194: case 195: menigPushPage(m, 526); return true;
    case 196:
      // Steps back one page; on the root page there is nothing to step back to, so the whole stack
      // closes.
      if (m->topPage && m->topPage->parent) popMenuPage(m);
      else menigStartClosing(m);
      return true;
    case 224: gameMode = 1; mainMenu.customMapEditing = 0; mainMenu.flowState = 50; return true;
    case 225:
      gameMode = 2;
      mainMenu.customMapEditing = 0;
      mainMenu.gameKind = 0;
      mainMenu.serverSource = 1;
      mainMenu.flowState = 142;
      return true;
    case 226: case 227: mainMenu.serverSource = id == 226 ? 1 : 3; mainMenu.flowState = 142; return true;
    case 228: mainMenu.flowState = 172; return true;
    case 230: mainMenu.gameKind = 0; mainMenu.flowState = 152; return true;
    case 231: mainMenu.gameKind = 2; mainMenu.flowState = 152; return true;
    case 232: mainMenu.gameKind = 1; mainMenu.flowState = 152; return true;
    case 253: menigPushPage(m, 533); return true;
    case 254: selectDubbing(&config, "none"); saveSettings(); popMenuPage(m); return true;
    case 287: case 288: case 289: case 316: case 321: {
      // The three tables are read with the same index k and must keep the same length and order.
      // Action 316 gives k = 3: mode 3, pvp 1, minimum 8. Mode 4 is skipped, so 321 gives mode 5.
      static const int modes[] = {0, 1, 2, 3, 5}, pvp[] = {0, 1, 1, 1, 0}, minimum[] = {4, 8, 8, 8, 4};
      const int k = id == 287 ? 0 : id == 288 ? 1 : id == 289 ? 2 : id == 316 ? 3 : 4;
      // Above a page of type 470 the choice is only a request stored in the configuration; mp_mode
      // and the hosting choices stay as they are.
      if (m->topPage && m->topPage->parent && m->topPage->parent->type == 470) {
        config.mp_modeRequest = modes[k];
        saveSettings();
        popMenuPage(m);
        return true;
      }
      mp_mode = modes[k];
      mainMenu.mp_pvp = pvp[k];
      mainMenu.playerMinimum = minimum[k];
      // Action 287 first goes through page 476, unless a custom map is being edited; the other
      // modes go straight on.
      if (id == 287 && !mainMenu.customMapEditing) menigPushPage(m, 476);
      else mainMenu.flowState = 52;
      return true;
    }
    case 302: mainMenu.flowState = 130; return true;
    case 303: gameCommand(24, parent, 0); return true;
    case 312: {
      const int n = mainMenu.recentServer;
      // Entry 0 is already first, so it needs no swap or save. The other bounds keep a stale
      // recentServer from indexing past the filled list.
      if (n > 0 && n < config.ipCount && n < IP_LIST_MAX) {
        t_ipEntry first = config.ipList[0];
        // A swap, not a shift: with A, B, C and n = 2 the list becomes C, B, A.
        config.ipList[0] = config.ipList[n];
        config.ipList[n] = first;
        saveSettings();
      }
      mainMenu.flowState = 40;
      return true;
    }
    case 313: mainMenu.flowState = 110; return true;
    case 315:
      // Emptied so that the popup starts blank and numberPromptValue cannot read an earlier
      // number.
      menuNumberPrompt[0] = 0;
      showInputPopup(&popupManager, gameText(DICTIO_COMMON, 488), menuNumberPrompt, MENU_NUMBER_PROMPT_SIZE, POPUP_ACTION_NUMBER, 2);
      return true;
    case 325: openTextPrompt(gameText(DICTIO_COMMON, 563), 128, 16, 4, mainMenu.publishedName); return true;
    case 343: case 345: {
      // A local copy is enough, because openTextPrompt copies the prefill into menuTextPrompt
      // before returning.
      wchar password[17];
      widen(password, 17, mainMenu.serverPassword);
      openTextPrompt(gameText(DICTIO_COMMON, 578), 16, id == 343 ? 18 : 19, 0, password);
      return true;
    }
    // Goes on to the same state as an answered password prompt, but with no password set.
    case 344: mainMenu.serverPassword[0] = 0; mainMenu.flowState = 52; return true;
    case 352: openTextPrompt(dictioEditor.getText(53), 32, 29, 0, mainMenu.customMapName); return true;
    case 353: openTextPrompt(dictioEditor.getText(53), 32, 30, 0, mainMenu.customMapAuthor); return true;
    case 355: openTextPrompt(dictioEditor.getText(54), 32, 31, 18, nullptr); return true;
    case 424: openTextPrompt(dictioEditor.getText(60), 256, 45, 0, mainMenu.customMapDescription); return true;
    case 335: case 336: case 420: case 447: menigPushPage(m, 531); return true;
    case 338: gameCommand(25); return true;
    case 396: gameCommand(26, parent); popAndRebuild(m, 1); return true;
    case 397: closeAllMenuPages(m); menigPushPage(m, 553); return true;
    case 419: showYesNoPopup(&popupManager, gameText(DICTIO_COMMON, 744), POPUP_ACTION_RESET_KEYS); return true;
    case 425: mainMenu.creditsRequest = 2; return true;
    case 451: case 452: case 453: case 562: m->rebuildRequest = 1; return true;
    case 565: showMessage(&popupManager, nullptr, gameText(DICTIO_COMMON, 948)); return true;
    default: return false;
  }
}

// Handles ids that stand for list rows, the row being the offset from the block's first id. An id
// inside a block but past the real list returns true without effect; false means the id belongs to
// no block here.
bool runMenuIdBlock(t_menig* m, int id) {
  if (id >= 800 && id <= 809) {
    const int n = id - 800;
    if (n >= SAVE_SLOT_COUNT) return true;  // no such slot
    // With a multiplayer mode set in the front end, an unused slot skips page 505 and goes to
    // state 10, the one action 103 requests.
    if (m->mode == MENIG_FRONT_END && mp_mode) {
      mainMenu.chosenSlot = n;
      const t_saveSlotList& list = gameMode == 0 ? spSaveSlots : mpSaveSlots;
      if (!list.slots[n].used) mainMenu.flowState = 10;
      else menigPushPage(m, 505);
      return true;
    }
    menigPushPage(m, 505);
    return true;
  }
  if (id >= 1000 && id <= 1090) {
    const int n = id - 1000;
    // Checked before recentServer is stored, since action 312 later uses that index to reorder the
    // list.
    if (n >= config.ipCount || n >= IP_LIST_MAX) return true;
    mainMenu.recentServer = n;
    menigPushPage(m, 468);
    return true;
  }
  if (id >= 1500 && id <= 1523) {
    const int row = id - 1500;
    if (row >= KEY_BINDING_COUNT) return true;
    menigPushPage(m, 554);
    return true;
  }
  if (id >= 1700 && id <= 1795) {
    const int row = id - 1700;
    // The block reserves 96 ids but only the first 12 are rows, so 1711 is the last that opens a
    // page.
    if (row >= 12) return true;
    m->editRow = row;
    menigPushPage(m, 442);
    return true;
  }
  if (id >= 2200 && id <= 2210) {
    menigPushPage(m, 508);
    return true;
  }
  return false;
}

// Reads leading digits and stops at the first other character: "12a3" gives 12, and an empty
// prompt gives 0.
int numberPromptValue() {
  int v = 0;
  for (const wchar* p = menuNumberPrompt; *p >= u'0' && *p <= u'9'; p++) v = v * 10 + (*p - u'0');
  return v;
}
