// The action table: what each action id of a menu item does, the prompts it opens and the id
// blocks of list choices. Every request to the simulation goes through gameCommand.
#include "game/session/menus/menu_actions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/audio/audio.h"
#include "engine/platform/input.h"
#include "engine/text/dictio.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/boss_script.h"
#include "game/session/editors/boss_editor.h"
#include "game/session/editors/creature_customise.h"
#include "game/session/editors/map_texts.h"
#include "game/session/menus/main_menu.h"
#include "game/session/multiplayer/groups.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/page_builder.h"
#include "game/session/menus/popups.h"
#include "game/session/shell/config.h"
#include "game/rules/base/game_state.h"
#include "game/session/shell/app_state.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/rules/world/dialog_sets.h"
#include "game/rules/world/item_values.h"
#include "game/rules/world/map_file.h"
#include "game/session/hud/map_screen.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/world_map.h"

namespace {

// These numbers go along when a popup opens and identify it again when its answer is looked up.
// The confirm number is shared by many questions, so m->pendingAction has to say which one was
// asked.
constexpr int POPUP_ACTION_CONFIRM = 5;
constexpr int POPUP_ACTION_NUMBER = 14;
constexpr int POPUP_ACTION_RESET_KEYS = 39;
// The item type whose use also sends the room cell under the mouse; see action 22.
constexpr int ITEM_TYPE_CELL_TOOL = 7804;

// The item chosen on the page left of the top one, which is what an action page acts on: a bag
// entry, a save slot id or a player row, depending on that page. It gives -1 when the stack is
// empty or the top page is the root, so callers that index with it need entryOf or slotOfId to
// check the range.
int parentId(t_menig* m) {
  menuPage* top = m->topPage;
  return top && top->parent ? selectedMenuItemId(top->parent) : -1;
}

// Turns a bag row id into its entry and accepts any number, so the -1 of parentId comes back as
// null. The pointer leads into the view's own list: use it at once and do not keep it.
compactItem* entryOf(int id) {
  compactItemList& list = theGameView.items;
  return id >= 0 && id < list.count ? &list.entries[id] : nullptr;
}

// The selected id of the top page's parent's parent; -1 without one.
int grandparentId(t_menig* m) {
  // Needed by the delete question, which stands two pages to the right of the slot list.
  menuPage* top = m->topPage;
  return top && top->parent && top->parent->parent ? selectedMenuItemId(top->parent->parent) : -1;
}

// The save slot named by a slot id of block 800; -1 outside the nine slots.
int slotOfId(int id) {
  // The -1 of parentId becomes -801 here and is refused like any other foreign id, so the two
  // calls can be chained without a test between them.
  const int slot = id - 800;
  return slot >= 0 && slot < SAVE_SLOT_COUNT ? slot : -1;
}

// Game mode 0 has its own list of slots; every other mode shares the multiplayer list. gameMode
// must therefore be set before this is called.
t_saveSlotList& currentSlots() { return gameMode == 0 ? spSaveSlots : mpSaveSlots; }

// The speaker portraits of the dialog row actions 385..389, 517..527 and 529..545.
int portraitOfAction(int id) {
  // Each table must keep exactly as many entries as its id range: 5, 11 and 17. Action 387 gives
  // low[2], portrait 15, and 518 gives mid[1], portrait 16. Id 528 lies between two ranges and
  // belongs to none of them.
  static const int low[] = {0, 1, 15, 14, 39};
  static const int mid[] = {12, 16, 17, 20, 22, 23, 41, 4, 3, 5, 13};
  static const int high[] = {6, 7, 8, 9, 10, 11, 19, 21, 24, 28, 40, 2, 18, 48, 49, 50, 51};
  if (id >= 385 && id <= 389) return low[id - 385];
  if (id >= 517 && id <= 527) return mid[id - 517];
  if (id >= 529 && id <= 545) return high[id - 529];
  return -1;
}

// The editor prompts of the creature customisation rows: text line, length and flags.
bool customisePrompt(int id, int* line, int* length, uint32_t* flags) {
  *length = 8;
  *flags = 0;
  // Length 8 and no flags stand unless a case changes them. On false the text line is left unset,
  // so the caller must not read it.
  switch (id) {
    case 427: case 428: case 429: case 433: case 434: case 440: case 443: case 444: case 445: case 457: case 479:
    case 552: case 561: *line = 51; return true;
    case 430: *line = 46; *flags = 4; return true;
    case 431: *line = 47; *flags = 4; return true;
    case 432: *line = 44; *flags = 4; return true;
    case 450: *line = 45; *flags = 4; return true;
    case 441: *line = 27; return true;
    case 455: *line = 29; *length = 24; return true;
    case 484: *line = 23; return true;
    default: return false;
  }
}

// The 4 is the size of the callers' arrays: three digits and the terminator, matching the prompts'
// limit of 3 characters.
void numberPromptText(wchar* out, int value) { wformat(out, 4, u"%d", value); }

// Action 320: the character's room as the partida's map file holds it, over the edits made
// since; a file that cannot be read leaves everything and says so.
void reloadRoomFromMap(t_menig* m) {
  // The position is checked first because it becomes an index into the map's room arrays. Outside
  // the map nothing happens and the page stays open.
  const roomDisplay& r = theRoomDisplay;
  if (r.x < 0 || r.x >= MAP_ROOMS_X || r.y < 0 || r.y >= MAP_ROOMS_Y || r.z < 0 || r.z >= MAP_LEVELS) return;
  std::unique_ptr<worldMap> map(new worldMap());
  // The reader fills the boss scripts too: the ones being edited stay.
  std::unique_ptr<bossStep[]> scripts(new bossStep[BOSS_AI_COUNT * BOSS_STEP_MAX]);
  // Copied before the read and put back whether or not the read worked, since even a failed read
  // may already have written some scripts.
  std::memcpy(scripts.get(), bossAiScripts, sizeof(bossStep) * BOSS_AI_COUNT * BOSS_STEP_MAX);
  // A game without a map name reads nothing and ends in the same message as an unreadable file.
  const int loaded = partida.mapName[0] ? loadMapFile(*map, partida.mapName) : 0;
  std::memcpy(bossAiScripts, scripts.get(), sizeof(bossStep) * BOSS_AI_COUNT * BOSS_STEP_MAX);
  // The world map has not been touched yet at this point, so returning here leaves the room as it
  // was. The page stays open as well.
  if (!loaded) {
    showMessage(&popupManager, gameText(DICTIO_COMMON, 498), gameText(DICTIO_COMMON, 500));
    freeMapContents(*map);
    return;
  }
  const int ri = roomIndex(r.x, r.y, r.z);
  // Only this room's pieces are taken from the file. The world map must be updated before the live
  // room, because copyRoomFromMap builds the live terrain from theWorldMap and would otherwise
  // bring the old pieces back.
  std::memcpy(theWorldMap.piezas[ri], map->piezas[ri], sizeof theWorldMap.piezas[ri]);
  // A room that is not loaded has no live terrain, so the copy in the world map is enough for it.
  if (room* live = isRoomLoaded(r.x, r.y, r.z) ? getRoom(&rooms, r.x, r.y, r.z) : nullptr) {
    copyRoomFromMap(theWorldMap, r.x, r.y, r.z, live->terrain);
    live->terrainChanged = 1;
  }
  // The contents are released by hand on both ways out; the unique_ptr then deletes the worldMap
  // object itself.
  freeMapContents(*map);
  popMenuPage(m);
}

// One pop closes the action page and returns to the list it was opened from; two also close that
// list. The rebuild request is for the pages that remain, whose rows may have changed through the
// action.
void popAndRebuild(t_menig* m, int pops) {
  for (int i = 0; i < pops; i++) popMenuPage(m);
  m->rebuildRequest = 1;
}

void saveSettings() { saveConfig(&config, 0); }

void chooseLanguage(t_menig* m, int index) { menigApplyListChoice(m, index); }

// The language index of an action id of the language list; -1 for another id.
int languageOfAction(int id) {
  // The ids have a gap at 180, the action that opens the language page itself, so the second range
  // continues at index 11: action 183 gives 183 - 181 + 11 = 13. The last four languages have
  // scattered ids.
  if (id >= 169 && id <= 179) return id - 169;
  if (id >= 181 && id <= 185) return id - 181 + 11;
  if (id == 348) return 16;
  if (id == 349) return 17;
  if (id == 350) return 18;
  if (id == 391) return 19;
  return -1;
}

}  // namespace

// The inverse of languageOfAction, as a language's menu line has the same number as its action:
// index 13 gives 183, which leads back to 13. A new language has to be added to both functions. An
// index outside 0 to 19 gives 0.
int languageMenuLine(int index) {
  if (index >= 0 && index <= 10) return 169 + index;
  if (index >= 11 && index <= 15) return 181 + index - 11;
  static const int rest[] = {348, 349, 350, 391};
  if (index >= 16 && index <= 19) return rest[index - 16];
  return 0;
}

// The creature type of the token chosen in the bag list, or -1 when page 542 is closed, nothing is
// chosen, or the item is no usable token. Callers may index bichoTypes.records with any result
// that is not negative.
int selectedCreatureType(t_menig* m) {
  // Page 542's rows are entries of the bag list; a creature token among them names its
  // creature type as its target.
  menuPage* page = findMenuPage(m, 542);
  // The page is searched for in the whole stack, since pages opened from it may stand to its
  // right.
  if (!page) return -1;
  const int entry = selectedMenuItemId(page);
  const compactItemList& list = theGameView.items;
  if (entry < 0 || entry >= list.count) return -1;
  const itemType* t = list.entries[entry].type;
  if (!t || t->kind != 4 || !t->targetName[0] || t->effectId == ITEM_EFFECT_SAI_TARGET) return -1;
  const int index = t->effectParam1;
  // Index 0 is refused along with the negative ones, and the upper end is held to both the number
  // of loaded types and the size of the table.
  return index > 0 && index < bichoTypes.count && index < BICHO_TYPE_MAX ? index : -1;
}

// Both buffers are global because the popup is handed a pointer to them and the answer is read in
// a later call. Each holds one answer at a time, so opening a second prompt on the same buffer
// replaces the text of the first.
wchar menuNumberPrompt[MENU_NUMBER_PROMPT_SIZE];
wchar menuTextPrompt[MENU_TEXT_PROMPT_SIZE];

// The set the dialog pages change: a room's through the map's table, which notes it changed.
static dialogSet* dialogsToChange(t_menig* m) {
  // m->editDialogs is a const pointer meant for reading; changes come through here so that a
  // room's edit is noted. The choice hangs on editDialogsRoom alone, which actions 376 and 377
  // must keep in step with editDialogs.
  return m->editDialogsRoom >= 0 ? &theWorldMap.dialogs.edit(m->editDialogsRoom) : &theWorldMap.mapDialogs;
}

// A typed decimal number; 0 for none, digits past nine ignored.
static int promptNumber(const wchar* text) {
  // Reading stops at the first character that is not a digit: "12a" gives 12 and "-12" gives -12.
  // The limit of nine digits keeps the result at 999999999 at most, which fits an int. Callers
  // that allow no negative value clamp it themselves.
  int v = 0, n = 0;
  const wchar* p = text;
  const bool negative = *p == u'-';
  if (negative) p++;
  for (; *p >= u'0' && *p <= u'9' && n < 9; p++, n++) v = v * 10 + (*p - u'0');
  return negative ? -v : v;
}

// Opens a prompt on the shared text buffer. The length counts characters without the terminator,
// and popupAction is the number under which the answer is looked up later, so each new number
// needs a matching branch where answers are taken.
void openTextPrompt(const wchar* line, int length, int popupAction, uint32_t flags, const wchar* prefill) {
  if (length + 1 > MENU_TEXT_PROMPT_SIZE) length = MENU_TEXT_PROMPT_SIZE - 1;
  // The prefill is copied before the popup opens, so callers may pass a local array. Without a
  // prefill the buffer is emptied, or the previous prompt's text would show up in this one.
  wcopy(menuTextPrompt, length + 1, prefill ? prefill : u"");
  showInputPopup(&popupManager, line, menuTextPrompt, length + 1, popupAction, flags);
}

// Looks for the answer of each prompt by its popup number and stores the text where it belongs.
// True ends the check at once, after answers that move the front end on or change the custom map's
// details. False does not mean that nothing was answered: several branches store their text and
// fall through to the end.
bool takeTextAnswers(t_menig* m) {
  t_popupManager* pm = &popupManager;
  const wchar* text = menuTextPrompt;
  if (popupAnsweredFirst(pm, 16)) wcopy(mainMenu.publishedName, 128, text);
  // The web account: the configuration keeps the password sealed; the prompt forgets it.
  if (popupAnsweredFirst(pm, POPUP_ACTION_WEB_EMAIL)) {
    narrow(config.email, sizeof config.email, text);
    saveSettings();
    m->rebuildRequest = 1;
  }
  // The text must be stored before the buffer is cleared, because text points at that same buffer.
  if (popupAnsweredFirst(pm, POPUP_ACTION_WEB_PASSWORD)) {
    narrow(config.password, sizeof config.password, text);
    std::memset(menuTextPrompt, 0, sizeof menuTextPrompt);
    saveSettings();
    m->rebuildRequest = 1;
  }
  // Number 18 is the password of a running game, opened by action 343. If the game is published,
  // publishing is started again once the new password is in place.
  if (popupAnsweredFirst(pm, 18)) {
    narrow(mainMenu.serverPassword, sizeof mainMenu.serverPassword, text);
    if (partida.publishState == 1) startPublishGame(&webLobby);
  }
  // Number 19 is the password of a game still being set up, opened by action 345. It continues at
  // state 52, where action 344 also goes after clearing the password.
  if (popupAnsweredFirst(pm, 19)) {
    narrow(mainMenu.serverPassword, sizeof mainMenu.serverPassword, text);
    mainMenu.flowState = 52;
    return true;
  }
  if (popupAnsweredFirst(pm, 29)) {
    wcopy(mainMenu.customMapName, 32, text);
    // The edited map carries its name: the lists of maps show it.
    if (mainMenu.customMapEditing && editModeWorld) wcopy(theWorldMap.name, MAP_NAME_SIZE, text);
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
  // Only the name is typed; folder and extension are added here, so "cave" becomes
  // "maps/cave.dat". The path is built in a local buffer and reaches mainMenu only after both
  // checks, so a refused name leaves the earlier path in place.
  if (popupAnsweredFirst(pm, 31)) {
    char name[MENU_TEXT_PROMPT_SIZE];
    narrow(name, sizeof name, text);
    char path[sizeof mainMenu.customMapPath];
    const int n = std::snprintf(path, sizeof path, "%s%s.dat", "maps/", name);
    // snprintf returns the length the whole path would have had, so a value of the buffer's size
    // or more means it was cut off.
    if (n < 0 || size_t(n) >= sizeof path) {
      // A name that does not fit the map path is refused.
      showMessage(pm, gameText(DICTIO_COMMON, 498), gameText(DICTIO_COMMON, 499));
      return true;
    }
    // A new map never takes the place of one of the same name.
    if (fileExists(path)) {
      showMessage(pm, nullptr, dictioEditor.getText(EDITOR_LINE_NAME_TAKEN));
      return true;
    }
    // The extra byte is the terminator. State 72 is the one that choosing a map from the list also
    // leads to.
    std::memcpy(mainMenu.customMapPath, path, size_t(n) + 1);
    mainMenu.flowState = 72;
  }
  if (popupAnsweredFirst(pm, 33)) {
    wcopy(mainMenu.dialogParagraph, 512, text);
    // Row and column were chosen earlier on other pages and are checked again because they index
    // the set's rows and the languages of a paragraph. With a bad value the text is kept in
    // mainMenu but no dialog changes.
    if (m->editDialogs && m->editRow >= 0 && m->editRow < DIALOG_SET_SIZE && m->editColumn >= 0 &&
        m->editColumn < DIALOG_LANGUAGE_MAX)
      setDialogParagraph(dialogsToChange(m)->dialogs[m->editRow], mainMenu.dialogParagraph, m->editColumn);
    m->rebuildRequest = 1;
  }
  if (popupAnsweredFirst(pm, 41)) mainMenu.customMapPlayers = std::max(0, promptNumber(text));
  if (popupAnsweredFirst(pm, 42)) {
    // Raising the minimum drags the maximum along: with 5 to 8 set, typing 10 gives 10 to 10. An
    // arcade map has a single level, so there both values are set equal each time.
    mainMenu.customMapMinLevel = std::max(0, promptNumber(text));
    if (mainMenu.customMapMaxLevel < mainMenu.customMapMinLevel || mainMenu.arcadeMap)
      mainMenu.customMapMaxLevel = mainMenu.customMapMinLevel;
  }
  // The maximum cannot fall below the minimum: with a minimum of 10, typing 3 gives 10.
  if (popupAnsweredFirst(pm, 43))
    mainMenu.customMapMaxLevel = std::max(mainMenu.customMapMinLevel, promptNumber(text));
  if (popupAnsweredFirst(pm, 55)) {
    char file[MENU_TEXT_PROMPT_SIZE];
    narrow(file, sizeof file, text);
    const char* error = nullptr;
    // The result is 0 for a loaded picture and 1 for a wrong size; any other value shows the
    // loader's own text. That text may be missing, which is why error starts as null and is tested
    // before use. The slot was stored when the file prompt was opened from page 482.
    switch (loadCustomBackground(theWorldMap, file, m->backgroundSlot, &error)) {
      case 0: showPopup(pm, u"The new background has been successfully loaded :-)", 0, 0, 0); break;
      case 1: showPopup(pm, u"Size must be 1008x496", 0, 0, 0); break;
      default: {
        wchar message[128];
        widen(message, 128, error ? error : "");
        showPopup(pm, message, 0, 0, 0);
      }
    }
  }
  // Leaving the skills page with points spent: yes keeps them, no takes them back.
  if (popupAnsweredFirst(pm, POPUP_ACTION_SKILLS_UNSPENT)) popMenuPage(m);
  // The command that takes the points back is stored before the page closes. Both answers close
  // the skills page; they differ only in this command.
  if (popupAnsweredSecond(pm, POPUP_ACTION_SKILLS_UNSPENT)) {
    gameCommand(33);
    popMenuPage(m);
  }
  return false;
}

// Leaves a request for the simulation in the view's command word. There is one word and no queue,
// so a second call replaces a command that has not been taken yet; an action should send one at
// most. All four arguments are written each time, so nothing of the previous command remains.
void gameCommand(int32_t command, int32_t a0, int32_t a1, int32_t a2, int32_t a3) {
  gameCommandWord& w = theGameView.command;
  w.command = command;
  w.args[0] = a0;
  w.args[1] = a1;
  w.args[2] = a2;
  w.args[3] = a3;
}

constexpr int MENU_LEAVE_NO_SAVE_ROOM = 1843;

// Nothing is carried out here. The action is parked in pendingAction and the question goes up
// under the shared confirm number, so the answer finds out from pendingAction what was agreed to.
// A second question asked before the first is answered would replace it.
void confirmMenuAction(t_menig* m, int pendingAction, int menuLine) {
  m->pendingAction = pendingAction;
  showYesNoPopup(&popupManager, gameText(DICTIO_MENU, menuLine), POPUP_ACTION_CONFIRM);
}

// Leaving an editing game whose map changed since it was last saved asks first.
static void askLeavingUnsaved(t_menig* m, int pendingAction) {
  // The pending action is the same as for the plain question; only the text differs, so a yes
  // leads to the same way out.
  m->pendingAction = pendingAction;
  showYesNoPopup(&popupManager, dictioEditor.getText(EDITOR_LINE_LEAVE_UNSAVED), POPUP_ACTION_CONFIRM);
}

// Runs the action of an activated item. True means the id belongs to this table, even if a check
// stopped it from doing anything, such as a slot out of range; false tells the caller to look
// elsewhere. Work of the front end is not done here: the action fills in mainMenu and sets
// flowState to the step that should follow.
bool runMenuAction(t_menig* m, int id) {
  const int lang = languageOfAction(id);
  if (lang >= 0) {
    chooseLanguage(m, lang);
    return true;
  }
  // Read once before the switch, so it still names the chosen item after a case has popped pages.
  const int parent = parentId(m);
  switch (id) {
    case 0: case 141: case 394: menigPushPage(m, 540); return true;
    case 1: case 40: menigPushPage(m, 550); return true;
    case 2: menigPushPage(m, 504); return true;
    case 3: menigPushPage(m, 507); return true;
    case 4: menigPushPage(m, 512); return true;
    case 5: menigPushPage(m, 551); return true;
    case 6: menigPushPage(m, 525); return true;
    case 7: {
      // In a room that allows no save the question says where the hero comes back.
      const bool noSave = gameMode == 0 && players.count >= 1 && inNoSaveRoom(players.seats[0].protaPtr);
      confirmMenuAction(m, 108, noSave ? MENU_LEAVE_NO_SAVE_ROOM : 108);
      return true;
    }
    case 8: menigPushPage(m, 555); return true;
    case 9: menigPushPage(m, 542); return true;
    case 10: menigPushPage(m, 440); return true;
    case 11:
      showPopup(&popupManager, gameText(DICTIO_COMMON, 322), POPUP_ACTION_PAUSE, POPUP_OK, 0);
      closeAllMenuPages(m);
      return true;
    case 16: menigPushPage(m, 541); return true;
    case 19: menigPushPage(m, 543); return true;
    // Using an item normally closes the menu so that the effect can be seen. Items of class 512
    // leave it open. An entry that no longer exists counts as an ordinary item.
    case 20: {
      gameCommand(1, parent);
      const compactItem* e = entryOf(parent);
      if (!(e && e->type && isClass512(e->type))) menigStartClosing(m);
      return true;
    }
    case 21: gameCommand(2, parent); popAndRebuild(m, 1); return true;
    case 22: {
      const compactItem* e = entryOf(parent);
      int cell = 0;
      // The room is 21 cells wide, each 48 by 32 pixels, and cells are numbered row by row. A
      // mouse at 100, 70 is in column 2 of row 2, giving 2 * 21 + 2 = 44. Other items send cell 0.
      if (e && e->type && e->type->id == ITEM_TYPE_CELL_TOOL)
        cell = (int(theGameView.mouseY) / 32) * 21 + int(theGameView.mouseX) / 48;
      gameCommand(1, parent, cell);
      menigStartClosing(m);
      return true;
    }
    case 23: gameCommand(3, parent, 0); popAndRebuild(m, 1); return true;
    case 24: menigOpenListOrConfirm(m, 570, menuDictionary(), customMapGame ? 448 : 30); return true;
    case 25: case 29: gameCommand(1, parent); popAndRebuild(m, 2); return true;
    case 26: gameCommand(7, parent); popAndRebuild(m, 1); return true;
    // Selling uses the same command as buyShopRow with the sides exchanged: the type received is
    // 9101, paid from the chosen bag entry, with the sale price as the amount received and the
    // entry's whole quantity as the amount given.
    case 27: {
      const compactItem* e = entryOf(parent);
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
    // Nothing is switched in this case; it just writes the configuration as it stands, so the
    // setting must already have its new value.
    case 45: case 48: case 165: case 166: case 167: case 192: case 220: case 327: case 392: case 411: case 417:
    case 486: saveSettings(); return true;
    case 50: case 51: case 52: menigPushPage(m, 503); return true;
    case 53: gameCommand(19, parent); popAndRebuild(m, 2); return true;
    // The argument depends on which character page is open. The first one found wins, as the
    // command word holds a single request.
    case 59:
      if (findMenuPage(m, 540)) gameCommand(20, 0);
      else if (findMenuPage(m, 541)) gameCommand(20, 1);
      else if (findMenuPage(m, 543)) gameCommand(20, 2);
      return true;
    case 100: case 101: case 105: {
      const int slot = slotOfId(parent);
      if (slot < 0 || !selectSaveSlot(slot)) return true;
      // On the groups screen action 100 starts the member's game directly; the other cases leave
      // the start to the front end through state 42. In both the slot must have been selected
      // successfully first.
      if (id == 100 && m->mode == MENIG_GROUPS) {
        gGroups.slot = slot;
        startGroupMemberGame(slot);
        return true;
      }
      mainMenu.flowState = 42;
      return true;
    }
    case 102: {
      const int slot = slotOfId(parent);
      if (slot < 0) return true;
      // The slot is remembered before the question or the next state, because whoever handles
      // those has no access to the parent item. The groups screen has popups of its own, with
      // their own numbering.
      mainMenu.chosenSlot = slot;
      if (m->mode == MENIG_GROUPS) {
        gGroups.slot = slot;
        showYesNoPopup(&gGroups.popups, gameText(DICTIO_MENU, 147), 1);
        return true;
      }
      mainMenu.flowState = 20;
      return true;
    }
    case 103: case 104: {
      const int slot = slotOfId(parent);
      if (slot < 0) return true;
      mainMenu.chosenSlot = slot;
      // Set for both ids, so that a test start chosen earlier does not carry over to a normal one.
      mainMenu.testStart = id == 104;
      mainMenu.flowState = 10;
      return true;
    }
    case 106: case 115: {
      // The top page is the question, its parent the slot's page, and the slot list stands one
      // further left. The parent's selection would name the action "delete" and not a slot.
      const int slot = slotOfId(grandparentId(m));
      if (slot < 0 || !selectSaveSlot(slot)) return true;
      deleteSaveSlot(&currentSlots(), slot, 1);
      reloadGameRequest = 1;
      popMenuPage(m);
      return true;
    }
    // Player rows have the ids 2200 to 2210, so row 2203 sends player index 3. Actions 126 and 127
    // count the same way.
    case 120: gameCommand(8, parent - 2200); return true;
    case 121: confirmMenuAction(m, 117, 117); return true;
    case 126: gameCommand(15, parent - 2200); return true;
    case 127: gameCommand(16, parent - 2200); return true;
    case 125:
      // config.mute is read and not changed here, so it must have been switched before this action
      // runs.
      if (config.mute) {
        qbrAudio.stopAll();
        gameSound.currentTrack = -1;
      }
      saveSettings();
      return true;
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
    // Back closes one page, but on the root page there is nothing to return to and the whole menu
    // closes.
    case 196:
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
      // Three parallel tables read with the same k: action 316 has k = 3 and gives mode 3, pvp on
      // and at least 8 players. Action 321 gives mode 5, because mode 4 is the one action 286
      // sets.
      static const int modes[] = {0, 1, 2, 3, 5}, pvp[] = {0, 1, 1, 1, 0}, minimum[] = {4, 8, 8, 8, 4};
      const int k = id == 287 ? 0 : id == 288 ? 1 : id == 289 ? 2 : id == 316 ? 3 : 4;
      // The same list of modes also serves page 470. Opened from there, the choice is merely the
      // mode asked for and goes to the configuration; the game being set up is not touched.
      // Actions 333 and 334 store -1 and -2 in the same field.
      if (m->topPage && m->topPage->parent && m->topPage->parent->type == 470) {
        config.mp_modeRequest = modes[k];
        saveSettings();
        popMenuPage(m);
        return true;
      }
      mp_mode = modes[k];
      mainMenu.mp_pvp = pvp[k];
      mainMenu.playerMinimum = minimum[k];
      if (id == 287 && !mainMenu.customMapEditing) menigPushPage(m, 476);
      else mainMenu.flowState = 52;
      return true;
    }
    case 302: mainMenu.flowState = 130; return true;
    case 303: gameCommand(24, parent, 0); return true;
    case 312: {
      const int n = mainMenu.recentServer;
      // Entry 0 needs no exchange. For any other valid entry the swap puts the chosen server first
      // in the list, and the old first one takes its place.
      if (n > 0 && n < config.ipCount && n < IP_LIST_MAX) {
        t_ipEntry first = config.ipList[0];
        config.ipList[0] = config.ipList[n];
        config.ipList[n] = first;
        saveSettings();
      }
      // The chosen server is the one a client joins.
      if (n >= 0 && n < config.ipCount && n < IP_LIST_MAX) {
        // An address may fill its whole array without a terminator. The copy is one byte longer
        // and starts zeroed, so it ends properly in any case. After the swap the chosen server is
        // entry 0, which is why that one is read.
        char url[sizeof config.ipList[0].url + 1] = {};
        std::memcpy(url, config.ipList[0].url, sizeof config.ipList[0].url);
        widen(mainMenu.serverAddress, MENU_ADDRESS_SIZE, url);
      }
      mainMenu.flowState = 40;
      return true;
    }
    case 313: mainMenu.flowState = 110; return true;
    case 315:
      // Emptying the buffer makes the prompt open blank; numberPromptValue reads the answer from
      // the same buffer.
      menuNumberPrompt[0] = 0;
      showInputPopup(&popupManager, gameText(DICTIO_COMMON, 488), menuNumberPrompt, MENU_NUMBER_PROMPT_SIZE, POPUP_ACTION_NUMBER, 2);
      return true;
    case 325: openTextPrompt(gameText(DICTIO_COMMON, 563), 128, 16, 4, mainMenu.publishedName); return true;
    // One prompt for two situations: the popup number decides whether the answer applies to the
    // running game, 18, or continues the setup of a new one, 19. The array holds the 16 characters
    // allowed and the terminator.
    case 343: case 345: {
      wchar password[17];
      widen(password, 17, mainMenu.serverPassword);
      openTextPrompt(gameText(DICTIO_COMMON, 578), 16, id == 343 ? 18 : 19, 0, password);
      return true;
    }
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
    case 140: menigPushPage(m, 516); return true;
    case 142: menigPushPage(m, 517); return true;
    case 143: menigPushPage(m, 518); return true;
    case 144: menigPushPage(m, 519); return true;
    case 145: menigPushPage(m, 520); return true;
    case 146: menigPushPage(m, 524); return true;
    case 148: menigPushPage(m, 521); return true;
    case 149: menigPushPage(m, 522); return true;
    case 197: uploadStatistics(&webLobby); return true;
    case 198: setStatsUploadAsked(&webLobby); return true;
    case 199: setStatsUploadDeclined(&webLobby); return true;
    case 216: menigPushPage(m, 532); return true;
    case 275: confirmMenuAction(m, 276, 276); return true;
    case 279:
      // The comma runs the question and then returns true. A client of someone else's game, mode
      // 2, is not asked about unsaved changes and gets a question of its own, 280 instead of 283.
      if (gameMode != 2 && customMapUnsaved()) return askLeavingUnsaved(m, 283), true;
      confirmMenuAction(m, gameMode == 2 ? 280 : 283, gameMode == 2 ? 280 : 283);
      return true;
    // A hosted game with everything preset: its own map, mode 4, no pvp and a minimum of one
    // player, so none of the setup pages is needed.
    case 286:
      gameMode = 1;
      mainMenu.customMapEditing = 0;
      mainMenu.gameKind = 0;
      mp_mode = 4;
      setPartidaMap("data/map_home.dat", 33516);
      mainMenu.mp_pvp = 0;
      mainMenu.playerMinimum = 1;
      mainMenu.flowState = 40;
      return true;
    case 294:
      if (gameMode != 2 && customMapUnsaved()) return askLeavingUnsaved(m, 295), true;
      confirmMenuAction(m, 295, 295);
      return true;
    case 317:
      gameMode = 1;
      mainMenu.customMapEditing = 1;
      mainMenu.gameKind = 2;
      mainMenu.flowState = 50;
      return true;
    case 318: menigPushPage(m, 466); return true;
    case 322: menigPushPage(m, 469); return true;
    case 330: menigPushPage(m, 462); return true;
    case 339: menigPushPage(m, 474); return true;
    case 351: menigPushPage(m, 477); return true;
    case 319:
      // A save that worked says where the map went; one that failed has said why.
      if (saveCustomMap()) {
        wchar text[320];
        wformat(text, 320, u"%s %S", dictioEditor.getText(EDITOR_LINE_MAP_SAVED), partida.mapName);
        showMessage(&popupManager, nullptr, text);
      }
      popMenuPage(m);
      return true;
    case 320: reloadRoomFromMap(m); return true;
    case 323:
      // State 2 is set before the request starts, so a second click while it runs fails the test
      // for 1 and sends nothing.
      if (partida.publishState == 1) {
        partida.publishState = 2;
        startUnpublishGame(&webLobby);
        m->rebuildRequest = 1;
      }
      return true;
    case 326:
      if (partida.publishState != 1) {
        partida.publishState = 2;
        startPublishGame(&webLobby);
        popAndRebuild(m, 1);
      }
      return true;
    case 331: config.languageChatTodas = 1; saveSettings(); popMenuPage(m); return true;
    case 332:
      // The old list is cleared before the new one is requested, so page 471 does not open with
      // games from an earlier search.
      clearPublishedGames();
      startListPublishedGames(&webLobby);
      menigRebuildPages(m);
      menigPushPage(m, 471);
      return true;
    case 333: case 334: config.mp_modeRequest = id == 333 ? -1 : -2; saveSettings(); popMenuPage(m); return true;
    case 340: {
      // The question's line in the common dictionary is also the pending action. confirmMenuAction
      // reads the menu dictionary, so it cannot be used here.
      const int pending = mp_mode ? 564 : 565;
      m->pendingAction = pending;
      showYesNoPopup(&popupManager, gameText(DICTIO_COMMON, pending), POPUP_ACTION_CONFIRM);
      return true;
    }
    case 341: partida.closed = 0; m->rebuildRequest = 1; return true;
    case 342:
      // A closed game is also taken off the public list if it was on it. Opening it again with
      // action 341 does not publish it again.
      partida.closed = 1;
      if (partida.publishState == 1) {
        partida.publishState = 2;
        startUnpublishGame(&webLobby);
      }
      m->rebuildRequest = 1;
      return true;
    case 346: menigOpenListOrConfirm(m, 570, menuDictionary(), 347); return true;
    case 376: case 377:
      // Cleared for both ids before anything else: a room number left over from an earlier edit
      // would make dialogsToChange write the map's dialogs into that room.
      m->editDialogsRoom = -1;
      if (id == 376) m->editDialogs = &theWorldMap.mapDialogs;
      else {
        const roomDisplay& r = theRoomDisplay;
        const bool inside =
            r.x >= 0 && r.x < MAP_ROOMS_X && r.y >= 0 && r.y < MAP_ROOMS_Y && r.z >= 0 && r.z < MAP_LEVELS;
        if (inside) m->editDialogsRoom = roomIndex(r.x, r.y, r.z);
        // Outside the map there is no set to edit, so the pointer becomes null and page 441 is not
        // opened.
        m->editDialogs = inside ? &theWorldMap.dialogs[m->editDialogsRoom] : nullptr;
      }
      if (m->editDialogs) menigPushPage(m, 441);
      return true;
    case 379: menigPushPage(m, 443); return true;
    case 380: case 382:
      if (m->editDialogs) {
        if (id == 380) insertDialog(*dialogsToChange(m), m->editRow);
        else removeDialog(*dialogsToChange(m), m->editRow);
      }
      // After a removal the row's own page has lost its subject and closes; after an insertion it
      // stays open on the new row.
      if (id == 382) popMenuPage(m);
      m->rebuildRequest = 1;
      return true;
    case 399: menigPushPage(m, 453); return true;
    case 400: menigPushPage(m, 430); return true;
    case 401: case 407: plaft_applyGroupSettings(); return true;
    case 402: plaft_editGroupSettings(); return true;
    case 403: return true;
    case 404: askGroupQuestion36(); return true;
    case 408: askGroupQuestion37(); return true;
    case 418: askGroupQuestion38(); return true;
    case 405:
      // The groups screen types its chat straight into its own input; elsewhere the chat has page
      // 452.
      if (m->mode == MENIG_GROUPS) openGroupChatInput(&gGroups);
      else menigPushPage(m, 452);
      return true;
    case 406:
      if (!inGroup()) {
        closeAllMenuPages(m);
        plaft_joinGroup(1);
      }
      return true;
    case 409: case 410: groupsListAction(id); return true;
    // These two change the lock of the current group at once, while 415 and 416 store a value in
    // the configuration and leave the group alone.
    case 413: case 414: setGrupoLocked(id == 413); m->rebuildRequest = 1; return true;
    case 415: case 416: config.grupoLocked = id == 416; saveSettings(); popMenuPage(m); return true;
    case 421: {
      wchar text[4];
      numberPromptText(text, mainMenu.customMapPlayers);
      openTextPrompt(dictioEditor.getText(57), 3, 41, 0, text);
      return true;
    }
    case 422: {
      wchar text[4];
      numberPromptText(text, mainMenu.customMapMaxLevel);
      openTextPrompt(dictioEditor.getText(59), 3, 43, 0, text);
      return true;
    }
    case 423: {
      // The current value is offered as the starting text. An arcade map has one level instead of
      // a range, so the prompt uses another line for it.
      wchar text[4];
      numberPromptText(text, mainMenu.customMapMinLevel);
      openTextPrompt(dictioEditor.getText(mainMenu.arcadeMap ? 89 : 58), 3, 42, 0, text);
      return true;
    }
    case 426: menigPushPage(m, 413); return true;
    case 442: menigPushPage(m, 412); return true;
    case 487: menigPushPage(m, 414); return true;
    case 435: case 436: case 437: menigPushPage(m, 411); return true;
    case 446: menigPushPage(m, 523); return true;
    case 449:
      m->pendingAction = 0;
      showYesNoPopup(&popupManager, dictioEditor.getText(0), POPUP_ACTION_CONFIRM);
      return true;
    case 454: case 456: case 485: case 513: openCustomizeChooser(m, id); return true;
    case 458: menigPushPage(m, 420); return true;
    case 510: menigPushPage(m, 421); return true;
    case 512: menigPushPage(m, 404); return true;
    case 550: menigPushPage(m, 415); return true;
    case 551: menigPushPage(m, 405); return true;
    case 553: menigPushPage(m, 479); return true;
    case 556: menigPushPage(m, 480); return true;
    case 564: menigPushPage(m, 482); return true;
    case 480: case 481: case 482: m->bossAiIndex = id - 480; menigPushPage(m, 403); return true;
    case 483: openTextPrompt(dictioEditor.getText(51), 22, 46, 1, nullptr); return true;
    case 514: editGroupDescription(); return true;
    case 515: case 516:
      if (!inGroup()) {
        closeAllMenuPages(m);
        setGrupoLocked(id == 516);
        plaft_showGroupList(1);
      }
      return true;
    case ACTION_EXPORT_DIALOGS: case ACTION_IMPORT_DIALOGS: case ACTION_MAP_REPORT: runMapTextsAction(id); return true;
    case 548:
      openMapScreen(&theGameView.mapScreen);
      closeAllMenuPages(m);
      return true;
    case 554: case 555: {
      // Action 554 gives team mode 0 and 555 gives 1. The change is announced in chat by whichever
      // side this machine is, server or client; a single-player game announces nothing.
      partida.teamMode = id - 554;
      wchar line[256];
      wformat(line, 256, u"%s %s", gameText(DICTIO_COMMON, 877), gameText(DICTIO_COMMON, id == 554 ? 875 : 876));
      if (gameMode == 1) serverSendColouredChat(line, 1, 0);
      else if (gameMode == 2) clientSendColouredChat(line, 1, 0);
      popMenuPage(m);
      return true;
    }
    case 557: {
      const int index = selectedCreatureType(m);
      // An exclusive or flips the bit, so choosing the action twice restores the first state.
      // Without a chosen token nothing changes and the pages are just rebuilt.
      if (index >= 0) bichoTypes.records[index].typeFlags ^= 1u << 20;
      m->rebuildRequest = 1;
      return true;
    }
    default: {
      // Ids without a case of their own are tried first as a speaker portrait and then as a
      // customisation prompt. The page closes after a portrait choice even when there was no valid
      // row to receive it.
      const int portrait = portraitOfAction(id);
      if (portrait >= 0) {
        if (m->editDialogs && m->editRow >= 0 && m->editRow < DIALOG_SET_SIZE)
          dialogsToChange(m)->dialogs[m->editRow].flag = int8_t(portrait);
        popAndRebuild(m, 1);
        return true;
      }
      int line, length;
      uint32_t flags;
      if (customisePrompt(id, &line, &length, &flags)) {
        openTextPrompt(dictioEditor.getText(line), length, 46, flags, nullptr);
        return true;
      }
      return false;
    }
  }
}

// Buys the item type of shop row n of the top page: its price in the type's currency, paid
// from the bag entry of that currency when it holds enough.
static void buyShopRow(t_menig* m, int id) {
  menuPage* shop = m->topPage;
  if (!shop) return;
  const int row = id - 1300;
  // A quick refusal by row number; the id found below is compared once more, so that a search
  // ending on some other row cannot buy the wrong item.
  if (row >= shop->count) return;  // no such row
  const int index = menuItemIndexById(shop, id);
  if (index < 0 || index >= shop->count || shop->items[index].id != id) return;
  itemType* type = shop->items[index].itemType_;
  if (!type) return;
  // Types sold in bundles are bought a whole bundle at a time, and the price is worked out for
  // that quantity. A bundle size of zero counts as a single piece.
  const int quantity = (type->itemFlags & 0x2000) && type->bundleSize > 0 ? type->bundleSize : 1;
  int price;
  // On page 532 the price depends on the hero and not on the item: 30 per level, so a level 12
  // hero pays 360.
  if (shop->type == 532) {
    protaHead head;
    unpackProtaHead(&head, theGameView.controller.protaHead);
    price = head.level * 30;
  } else {
    price = shopBuyPrice(type, quantity, false, false);
  }
  // A price of at least 1 means that a payment is taken for each purchase, even when the
  // calculation gives zero or less.
  if (price < 1) price = 1;
  itemType* currency = itemTypeForDisplay(type, nullptr);
  const compactItemList& bag = theGameView.items;
  for (int i = 0; i < bag.count; i++) {
    // One entry must cover the whole price, as the command names a single bag entry to pay from:
    // with a price of 50, two entries of 30 do not buy the item. When no entry is enough, nothing
    // is sent.
    if (!currency || bag.entries[i].type != currency || bag.entries[i].quantity < price) continue;
    gameCommand(10, type->id, i, quantity, price);
    m->rebuildRequest = 1;
    return;
  }
}

// Handles ids that stand for rows of a list, where id minus the block's first id is the row. An id
// inside a block returns true even if the row does not exist, so an outdated row is swallowed
// without effect. The fixed blocks come before those of the open pages and win where the two
// overlap.
bool runMenuIdBlock(t_menig* m, int id) {
  // The web account's rows (groups entry page 430, account page 431).
  switch (id) {
    case 1839: menigPushPage(m, 431); return true;
    case 1840: {
      wchar text[sizeof config.email];
      widen(text, int(sizeof config.email), config.email);
      openTextPrompt(gameText(DICTIO_MENU, 1840), int(sizeof config.email) - 1, POPUP_ACTION_WEB_EMAIL, 0, text);
      return true;
    }
    // The password prompt opens empty and masked, unlike the e-mail prompt, which offers the
    // stored address.
    case 1841:
      openTextPrompt(gameText(DICTIO_MENU, 1841), int(sizeof config.password) - 1, POPUP_ACTION_WEB_PASSWORD,
                     POPUP_FLAG_MASKED, nullptr);
      return true;
    default: break;
  }
  if (id >= 700 && id <= 790) {
    const int n = id - 700;
    // The row is held to the number of servers found and to the size of the array. A server
    // without an address is joined as 0.0.0.0.
    if (n >= mainMenu.detectedServerCount || n >= MENU_DETECTED_SERVER_MAX) return true;
    const wchar* address = mainMenu.detectedServers[n][0] ? mainMenu.detectedServers[n] : u"0.0.0.0";
    wcopy(mainMenu.serverAddress, MENU_ADDRESS_SIZE, address);
    popMenuPage(m);
    popMenuPage(m);
    mainMenu.flowState = 162;
    return true;
  }
  if (id >= 800 && id <= 809) {
    const int n = id - 800;
    if (n >= SAVE_SLOT_COUNT) return true;  // no such slot
    // On the groups screen an empty slot asks for the new hero's name, in the screen's own popups,
    // and a used one opens its page. The slot is stored before either, for the steps that follow.
    if (m->mode == MENIG_GROUPS) {
      gameMode = 2;
      gGroups.slot = n;
      if (!mpSaveSlots.slots[n].used) {
        mainMenu.newGameName[0] = 0;
        showInputPopup(&gGroups.popups, gameText(DICTIO_COMMON, 264), mainMenu.newGameName, MENU_NAME_SIZE, 2, 3);
      } else {
        menigPushPage(m, 505);
      }
      return true;
    }
    // In a multiplayer setup an empty slot goes straight to creating a hero, state 10, and a used
    // one opens page 505. Without a multiplayer mode page 505 opens for both.
    if (m->mode == MENIG_FRONT_END && mp_mode) {
      mainMenu.chosenSlot = n;
      if (!currentSlots().slots[n].used) mainMenu.flowState = 10;
      else menigPushPage(m, 505);
      return true;
    }
    menigPushPage(m, 505);
    return true;
  }
  if (id >= 900 && id <= 990) {
    const int n = id - 900;
    if (m->mode != MENIG_FRONT_END || n >= mainMenu.mapListCount) return true;
    mainMenu.mapChoice = n;
    mainMenu.flowState = 72;
    return true;
  }
  if (id >= 1000 && id <= 1090) {
    const int n = id - 1000;
    if (n >= config.ipCount || n >= IP_LIST_MAX) return true;
    // Remembered for action 312 on the page opened next, which moves this server to the top of the
    // list and joins it.
    mainMenu.recentServer = n;
    menigPushPage(m, 468);
    return true;
  }
  if (id >= 1100 && id <= 1190) {
    menigPushPage(m, 475);
    return true;
  }
  if (id >= 1300 && id <= 1364) {
    buyShopRow(m, id);
    return true;
  }
  if (id >= 1400 && id <= 1495) {
    const int n = id - 1400;
    if (n >= dubbingList.count || n >= DUBBING_MAX) return true;
    selectDubbing(&config, dubbingList.names[n]);
    saveSettings();
    popMenuPage(m);
    return true;
  }
  if (id >= 1500 && id <= 1523) {
    const int row = id - 1500;
    if (row >= KEY_BINDING_COUNT) return true;
    // One is added because 0 means that no row is waiting: id 1502 is row 2 and stores 3. It is
    // set along with the cleared refusal before the capture page opens.
    m->captureRow = row + 1;
    m->captureRefused = 0;
    menigPushPage(m, 554);
    // The row shows that it waits for a key.
    m->rebuildRequest = 1;
    return true;
  }
  if (id >= 1700 && id <= 1795) {
    const int row = id - 1700;
    if (row >= DIALOG_SET_SIZE) return true;
    // The dialog actions, the portraits and the paragraph prompt all work on this row.
    m->editRow = row;
    menigPushPage(m, 442);
    return true;
  }
  if (id >= 1900 && id <= 2050) {
    // The block's last id is one past the 150 steps.
    if (id > 2049) return true;
    m->editorField = 0;
    std::memset(m->bossStep, 0, sizeof m->bossStep);
    m->editorStep = 2;
    menigPushPage(m, 401);
    return true;
  }
  if (id >= 2200 && id <= 2210) {
    menigPushPage(m, 508);
    return true;
  }
  if (id >= 2300 && id <= 2398) {
    std::memset(m->bossStep, 0, sizeof m->bossStep);
    openTextPrompt(dictioEditor.getText(26), 8, 46, 0, nullptr);
    return true;
  }
  if (id >= 2400 && id <= 2412) {
    // The block's last id is one past the 12 skins.
    if (id > 2411) return true;
    m->editorField = 10;
    openTextPrompt(dictioEditor.getText(30), 128, 49, 0, nullptr);
    return true;
  }
  if (id >= 2500 && id <= 2598) {
    if (m->mode != MENIG_GROUPS) return true;
    chooseGroup(id - 2500);
    return true;
  }
  if (id >= 2600 && id <= 2697) {
    // Each row of this block has four ids. For the first row 2600 opens page 421, 2601 and 2603
    // open a text prompt, and 2602 does nothing.
    if ((id - 2600) % 4 == 0) menigPushPage(m, 421);
    else if (id % 2 == 1) openTextPrompt(dictioEditor.getText(51), 8, 47, 0, nullptr);
    return true;
  }
  // An id inside an open page's own block belongs to that page's editor.
  for (int i = m->pageCount - 1; i >= 0; i--) {
    menuPage* page = &m->pages[i];
    if (!page->active || id < page->idBase || id >= page->idBase + 1000) continue;
    if (page->type == 482) {
      // Kept until the file prompt is answered, because the popup's answer carries the file name
      // but not the row.
      m->backgroundSlot = id - page->idBase;
      openTextPrompt(dictioEditor.getText(91), 128, 55, 0, nullptr);
      return true;
    }
    // Pages 400 to 406 belong to the boss editor and any other page with its own block to the
    // customisation editor, so a new kind of page with an id block needs a test before this line.
    if (page->type >= 400 && page->type <= 406) onBossEditorPagePick(m, id);
    else onCustomizePagePick(m, page);
    return true;
  }
  return false;
}

// Reads the digits up to the first other character and knows no sign: "35a" gives 35, while "-5"
// gives 0. An empty answer also gives 0 and cannot be told apart from a typed zero.
int numberPromptValue() {
  int v = 0;
  for (const wchar* p = menuNumberPrompt; *p >= u'0' && *p <= u'9'; p++) v = v * 10 + (*p - u'0');
  return v;
}
