// The front end's screens: the title with its list on the bar, the options, the first run's
// edition and language choice, the dubbing offer's confirmation, and the flow that leads from
// the title to a game through the front end's own menu stack.
#include "game/session/menus/front_end.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "engine/platform/clock.h"
#include "engine/platform/input.h"
#include "engine/render/sprite.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/equipment.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/shortcuts.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/menu_page.h"
#include "game/session/menus/page_builder.h"
#include "game/session/menus/popups.h"
#include "game/session/menus/title_menu.h"
#include "game/session/multiplayer/groups.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/rules/base/game_state.h"
#include "game/view/base/view_state.h"
#include "game/session/shell/app_state.h"
#include "game/rules/base/game_utils.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"

// Runs the front end one frame at a time: the screen routines are called again every frame and
// keep their place in the t_mainMenu they are given. setMainMenuPage switches screens and clears
// that place, so a screen's first frame does its own setup. The options, the first run and the
// flow draw their pages through the one stack in menu->menu, while questions go out as popups
// whose answers later frames collect by action number. The flow is a state machine on flowState
// that ends by raising continueRequest or startRequest, after the fade has turned opaque.
wchar deletionPhrase[DELETION_PHRASE_SIZE] = u"Keep Our Oath";
int32_t contentMode = 0;

namespace {
// The slot list of the game mode: single player's or multiplayer's.
t_saveSlotList& currentSlots() { return gameMode == 0 ? spSaveSlots : mpSaveSlots; }

// Popup actions of the front end.
constexpr int ACTION_DELETE_PHRASE = 1, ACTION_HERO_NAME = 2, ACTION_SERVER_ADDRESS = 21, ACTION_SERVER_NAME = 22,
              ACTION_DUBBING = 23, ACTION_REMOVE_SERVER = 24, ACTION_NEW_PAD = 35;
// The ids runMenuList hands back for the title's entries. titleChoice stores one of them while the
// fade runs and uses 0 for no choice, so an id must not be 0.
constexpr int ENTRY_SINGLE = 7, ENTRY_MULTI = 8, ENTRY_OPTIONS = 3, ENTRY_CREDITS = 4, ENTRY_EXIT = 5;
constexpr float TITLE_FADE_SPEED = 4, FLOW_FADE_SPEED = 4;
constexpr int SAMPLE_START_MARKER_CODE = 150;

// Looks through the open popups for the action, under the manager's lock. The loop is bounded by
// POPUP_RECORDS as well as by count, so a count above the array's size cannot lead past its end.
bool popupOpen(int action) {
  lockPopups(&popupManager);
  bool open = false;
  for (int i = 0; i < popupManager.count && i < POPUP_RECORDS; i++)
    if (popupManager.records[i].action == action) open = true;
  unlockPopups(&popupManager);
  return open;
}

// A prompt that could not open (three popups already were) gets no answer: the state goes on
// as on cancel.
bool promptLost(int action) { return !popupOpen(action) && popupManager.results[action] == 0; }

// A click beside every page and drawer panel of the stack's last drawing, which no popup and
// no groups screen took and no key capture waits for: the way back to the title.
bool clickedAway(const t_menig* m) {
  return m->backRequest && popupManager.count == 0 && !gGroups.cornerButtonOffered &&
         !(m->topPage && m->topPage->type == PAGE_KEY_CAPTURE);
}

// setMainMenuPage also puts flowState back to 0, so the next visit to the flow reads the slots and
// opens its stack again.
void backToTitle(t_mainMenu* menu) {
  playMenuSound(&menu->menu, menuShowSound(), 1);
  setMainMenuPage(menu, 0);
}

// Opens the front end's stack without its root page.
void openFrontEndStack(t_mainMenu* menu, int a, int b) {
  // The stack is left without the front end's own first page, so the caller has to push one, at
  // once as the options do or through a state such as 40.
  menigOpen(&menu->menu, a, b);
  menu->menu.mode = MENIG_FRONT_END;
  popMenuPage(&menu->menu);
}

// Starts the fade and leaves a note for runFrontEnd, which does nothing but draw until the screen
// is opaque. Request 1 then becomes continueRequest, and another value becomes startRequest for
// the last used slot.
void fadeThen(t_mainMenu* menu, int request) {
  screenFade.setSpeed(FLOW_FADE_SPEED);
  screenFade.toOpaque();
  menu->requestAfterFade = request;
}

// A lastGame outside the list falls back to slot 0. The caller adds 1, so that slot 0 asks for
// start 1 and a startRequest of 0 still means none.
int chosenSlotOrLast(const t_mainMenu* menu) {
  (void)menu;
  return config.lastGame >= 0 && config.lastGame < SAVE_SLOT_COUNT ? config.lastGame : 0;
}

// The slot list the flow works on follows the game mode.
t_saveSlotList& flowSlots() { return currentSlots(); }

// Rebuilds a page wherever it lies in the stack, covered or not; a type that is not open is passed
// over.
void rebuildPage(t_menig* m, int type) {
  if (menuPage* page = findMenuPage(m, type)) buildMenuPage(page);
}

void heroNamePrompt(t_mainMenu* menu) {
  // The popup types straight into newGameName, which state 11 reads some frames later, so the
  // buffer has to live in the menu. It is emptied first, or the last name typed would be offered
  // again.
  menu->newGameName[0] = 0;
  showInputPopup(&popupManager, gameText(DICTIO_COMMON, 264), menu->newGameName, MENU_NAME_SIZE, ACTION_HERO_NAME,
                 POPUP_FLAG_NAME | POPUP_FLAG_NEED_TEXT);
}

void addRecentServer(t_mainMenu* menu) {
  // A server without a name is not remembered, and a list that has reached its limit takes no more
  // entries; an out-of-range count stops here before it is used as an index.
  if (menu->serverName[0] == 0 || config.ipCount >= RECENT_SERVERS_ADDED_MAX || config.ipCount < 0) return;
  t_ipEntry& e = config.ipList[config.ipCount];
  std::memset(&e, 0, sizeof e);
  // The url and name fields have a fixed width: the entry is zeroed and at most the field's size
  // is copied, so a text that fills its field has no terminator there. The extra byte of this
  // buffer lets a url of full width pass through whole.
  char text[sizeof e.url + 1];
  copyString(text, sizeof text, config.serverIp);
  std::memcpy(e.url, text, std::min(sizeof e.url, std::strlen(text)));
  narrow(text, sizeof text, menu->serverName);
  std::memcpy(e.name, text, std::min(sizeof e.name, std::strlen(text)));
  config.ipCount++;
  saveConfig(&config, 0);
}
}  // namespace

// ---- the title ----
void titleMenuScreen(t_mainMenu* menu) {
  // A dubbing offer comes before everything else on the title. The popup is opened here and screen
  // 5 waits for its answer; pendingDubbing stays set, because that screen needs the folder to
  // select it.
  if (menu->pendingDubbing) {
    wchar folder[64], text[POPUP_TEXT_SIZE];
    widen(folder, 64, menu->pendingDubbing);
    wformat(text, POPUP_TEXT_SIZE, u"%ls \"%ls\" %ls", gameText(DICTIO_COMMON, 490), folder,
            gameText(DICTIO_COMMON, 491));
    showYesNoPopup(&popupManager, text, ACTION_DUBBING);
    setMainMenuPage(menu, 5);
    return;
  }
  // Shown once, when no dubbing is listed and the language is row 0: the flag is saved in the
  // config at once. This message has no action number, so screen 5 leaves simply when no popup is
  // open any more.
  if (!config.doblajeCastellanoAvisado && dubbingList.count == 0 && languageIndex == 0) {
    showMessage(&popupManager, nullptr, gameText(DICTIO_COMMON, 730));
    config.doblajeCastellanoAvisado = 1;
    saveConfig(&config, 0);
    setMainMenuPage(menu, 5);
    return;
  }
  // Built once per visit: setMainMenuPage clears the flag, so the entries are fetched again in the
  // new language after a change in the options.
  if (!menu->titleListBuilt) {
    menu->titleListBuilt = 1;
    clearMenuList(&menu->titleList);
    addMenuListEntry(&menu->titleList, ENTRY_SINGLE, gameText(DICTIO_COMMON, 481));
    addMenuListEntry(&menu->titleList, ENTRY_MULTI, gameText(DICTIO_COMMON, 482));
    addMenuListEntry(&menu->titleList, ENTRY_OPTIONS, gameText(DICTIO_COMMON, 102));
    addMenuListEntry(&menu->titleList, ENTRY_CREDITS, gameText(DICTIO_COMMON, 103));
    addMenuListEntry(&menu->titleList, ENTRY_EXIT, gameText(DICTIO_COMMON, 104));
    menu->freeSlot = firstFreeSaveSlot(&spSaveSlots) >= 0;
  }
  // padChanged is cleared as soon as the question is asked, so one change of pad asks once and not
  // on every frame.
  if (config.padEnabled && config.padChanged) {
    showYesNoPopup(&popupManager, gameText(DICTIO_COMMON, 651), ACTION_NEW_PAD);
    config.padChanged = 0;
  }
  // The pad's setup page needs the options screen under it. optionsScreen is run once here so that
  // it opens the stack and sets screenOpened; its pages are then swapped for the setup page alone,
  // and the next frame's call does not open the options page over it.
  if (popupAnsweredFirst(&popupManager, ACTION_NEW_PAD)) {
    setMainMenuPage(menu, 1);
    optionsScreen(menu);
    closeAllMenuPages(&menu->menu);
    menu->menu.closing = 0;
    menigPushPage(&menu->menu, PAGE_PAD_SETUP);
    return;
  }
  popupAnswered(&popupManager, ACTION_NEW_PAD);
  drawTitleScreen(menu, 1);
  // A choice waiting for the fade takes no other.
  if (menu->titleChoice) {
    runMenuList(&menu->titleList);
    if (!screenFade.isOpaque()) return;
    // titleChoice is taken and cleared before it is acted on, so the credits or the exit are
    // requested once.
    const int choice = menu->titleChoice;
    menu->titleChoice = 0;
    if (choice == ENTRY_CREDITS) menu->creditsRequest = 1;
    if (choice == ENTRY_EXIT) requestQuit();
    return;
  }
  const int chosen = runMenuList(&menu->titleList);
  switch (chosen) {
    case ENTRY_SINGLE:
      // The words a multiplayer visit may have left are cleared: with mp_mode and gameKind at 0,
      // chosenMapList gives the built-in campaign maps.
      gameMode = 0;
      mp_mode = 0;
      menu->mp_pvp = 0;
      menu->customMapEditing = 0;
      menu->gameKind = 0;
      hostedGameKind = 0;
      setMainMenuPage(menu, 2);
      break;
    case ENTRY_MULTI:
      gameMode = 1;
      setMainMenuPage(menu, 2);
      break;
    case ENTRY_OPTIONS: setMainMenuPage(menu, 1); break;
    case ENTRY_CREDITS:
    case ENTRY_EXIT:
      // Neither the credits nor the exit happens yet: the choice is parked in titleChoice, and the
      // block above carries it out on the frame that finds the screen opaque.
      screenFade.setSpeed(TITLE_FADE_SPEED);
      screenFade.toOpaque();
      menu->titleChoice = chosen;
      break;
    default: break;
  }
}

// Waits on screen 5 for the popup the title opened. The answers are asked for before the popup
// count is looked at: an answered popup may already be gone, and the count alone would then drop
// the player's yes.
void confirmPromptScreen(t_mainMenu* menu) {
  if (popupAnsweredFirst(&popupManager, ACTION_DUBBING)) {
    if (menu->pendingDubbing) selectDubbing(&config, menu->pendingDubbing);
    saveConfig(&config, 0);
    menu->pendingDubbing = nullptr;
    setMainMenuPage(menu, 0);
    return;
  }
  if (popupAnsweredSecond(&popupManager, ACTION_DUBBING)) {
    menu->pendingDubbing = nullptr;
    setMainMenuPage(menu, 0);
    return;
  }
  if (popupManager.count == 0) {
    // The offer is made once: a popup that went without an answer forgets it as well.
    menu->pendingDubbing = nullptr;
    setMainMenuPage(menu, 0);
  }
}

void optionsScreen(t_mainMenu* menu) {
  t_menig* m = &menu->menu;
  // The first frame on this screen opens the stack with the options page; later frames only update
  // and draw it.
  if (!menu->screenOpened) {
    menu->screenOpened = 1;
    openFrontEndStack(menu, 66, 346);
    menigPushPage(m, 512);
  }
  drawTitleScreen(menu, 0.6f);
  // The menu key leaves the options for the title from any of their pages (Backspace goes back
  // one page); on the key capture it only cancels the capture.
  const bool capturing = m->topPage && m->topPage->type == PAGE_KEY_CAPTURE;
  // The capture is noted before this update, because the update may handle the same key press and
  // close the capture page. Read afterwards, that press would look like the way out of the
  // options.
  menigUpdate(m);
  menigDraw(m);
  if ((gameControls.backKey && !capturing) || !isMenuOpen(m) || clickedAway(m)) {
    playMenuSound(m, menuShowSound(), 1);
    // Reached with the stack still open when the menu key or a click beside the pages ended the
    // screen; a stack that closed by itself skips this save.
    if (isMenuOpen(m)) saveConfig(&config, 0);
    closeAllMenuPages(m);
    setMainMenuPage(menu, 0);
  }
}

// keyLetter is given only a letter's number, so the row is passed to it through the global
// languageIndex, which is put back at the end. Keep every keyLetter call between the two
// assignments.
void setFirstRunBindings(int row) {
  const int saved = languageIndex;
  languageIndex = row;
  int* k = config.keys;  // binding n is keys[n - 1]
  // Bindings 1 and 5 share one key on purpose of this line; the numeric bindings do not depend on
  // the row.
  k[0] = k[4] = 38;
  k[1] = 40;
  k[2] = 39;
  k[3] = 37;
  k[5] = 9;
  k[6] = 32;
  k[7] = 13;
  // keyLetter counts the row's letters from 1.
  k[8] = keyLetter(3);
  k[9] = keyLetter(1);
  k[10] = keyLetter(2);
  k[11] = keyLetter(6);
  k[12] = keyLetter(4);
  k[13] = keyLetter(5);
  // The next-quest and crafting keys follow the chosen row too: left with the letters of the
  // row the defaults were taken from, one of them could share a key with another action (the
  // next-quest "S" of the first row is the spells key of the English one).
  k[14] = keyLetter(7);
  // The indexes 15, 16, 18 and 19 are not written here, so bindings 16, 17, 19 and 20 keep what
  // the config already holds.
  k[17] = keyLetter(8);
  k[20] = 27;
  k[21] = 70;
  k[22] = 71;
  languageIndex = saved;
}

// Keeps the choice of language on screen until config.languageGame is above 0, which is also the
// value startMainMenu tests to decide whether this screen comes first.
void firstRunScreen(t_mainMenu* menu) {
  t_menig* m = &menu->menu;
  if (!menu->screenOpened) {
    menu->screenOpened = 1;
    menu->editionBox = 0;
    openFrontEndStack(menu, 400, 300);
    menigPushPage(m, 552);
  }
  menigUpdate(m);
  menigDraw(m);
  if (m->pageCount > 0 && isMenuOpen(m)) return;
  // The stack emptied without a language chosen: the choice starts again.
  if (config.languageGame <= 0) {
    menu->screenOpened = 0;
    return;
  }
  playMenuSound(m, menuShowSound(), 1);
  // languageGame counts from 1 and languageIndex from 0, so a languageGame of 3 selects row 2. The
  // bindings are set from that row before the save, so that both are stored together.
  languageIndex = config.languageGame - 1;
  setFirstRunBindings(languageIndex);
  saveConfig(&config, 0);
  closeAllMenuPages(m);
  setMainMenuPage(menu, 0);
}

// ---- the flow ----

// The new character's save on the worker, 0 none.
static int newGameSaveTicket = 0;

// Replaces the whole running world: rooms, players, creatures and protas are cleared before the
// one new character is made in seat 0. A bad slot is refused before anything is touched; a
// character or body that cannot be created fails after the clearing. The name goes into the slot
// list first, because the character takes its name from there.
int startNewGame(int slot, const wchar* name) {
  if (slot < 0 || slot >= SAVE_SLOT_COUNT) return SAVE_FAILED;
  selectSaveSlot(slot);
  t_saveSlotList& slots = currentSlots();
  wcopy(slots.slots[slot].name, SAVE_NAME_SIZE, name ? name : u"");
  clearRooms(&rooms);
  initRooms(&rooms);
  clearPlayers(&players);
  addPlayer(&players);
  clearWorldCreatures();
  clearProtas(&protas);
  const int32_t brom = findBichoType(&bichoTypes, "brom", 1);
  prota* p = createPlayerAtStart(brom, slots.slots[slot].name, SAMPLE_START_MARKER_CODE);
  if (!p) return SAVE_FAILED;
  bindPlayerProta(&players.seats[0], p);
  setProtaLevel(p, 1);
  bicho* body = p->creature;
  if (!body) return SAVE_FAILED;
  p->items.kind1Limit = 9999;
  const struct {
    const char* name;
    bool worn;
    int codeA, codeB;
  } kit[] = {{"camiseta", true, 0, 0}, {"zippo", true, 0, 0}, {"espada 0", true, 21, 1},
             {"maza 0", false, 22, 2}, {"halo", false, 120, 4}};
  // Each kit entry is given, put on if marked as worn and not worn already, then tied to its
  // shortcuts, where a code of 0 means none. So "maza 0" stays in the bag with codes 22 and 2,
  // while "camiseta" is worn and gets no shortcut. An item that cannot be given is skipped and the
  // rest of the kit goes on.
  for (const auto& k : kit) {
    item* it = giveItemByName(&p->items, k.name, 0, 0, 1);
    if (!it) continue;
    const int32_t typeId = it->type ? it->type->id : 0, instance = it->instanceId;
    if (k.worn && it->state != ITEM_WORN) equipItem(body, it);
    if (k.codeA) addShortcut(p->shortcutsA, k.codeA, typeId, instance);
    if (k.codeB) addShortcut(p->shortcutsB, k.codeB, typeId, instance);
  }
  p->items.lastAdded = nullptr;
  players.seats[0].playerUniqueId = platformFreshId();
  return startBackgroundSave(slot, 0, &newGameSaveTicket);
}

// The ticket is dropped with the first answer that is not SAVE_PENDING, so the result is handed
// out once and a further call gets SAVE_NOTHING.
int takeNewGameSave() {
  if (!newGameSaveTicket) return SAVE_NOTHING;
  const int result = takeBackgroundSaveResult(newGameSaveTicket);
  if (result != SAVE_PENDING) newGameSaveTicket = 0;
  return result;
}

// The slot's own page offers the load of the character once its save is stored.
static void endNewGameSave(t_mainMenu* menu, int result) {
  // SAVE_NOTHING counts as a failure here too. After the message the flow asks for the name again
  // with the same chosen slot.
  if (result != SAVE_DONE) {
    showMessage(&popupManager, nullptr, gameText(DICTIO_COMMON, 295));
    menu->flowState = 10;
    return;
  }
  // The slots are read back from storage before the pages are rebuilt; the other way round the
  // pages would still show the slot as it was before the save. Only multiplayer characters come
  // this way, hence the multiplayer list.
  readSaveSlots(&mpSaveSlots, 1);
  menigRebuildPages(&menu->menu);
  menu->flowState = 41;
}

// Runs one state per frame; a state set inside the switch takes effect on the next frame. In a
// group such as 70, 71 and 72 the first pushes the page, the second runs it and the third acts on
// what was chosen there. Prompts work in pairs, such as 20 and 21: the first opens the popup, the
// second waits for its answer.
void runFrontEnd(t_mainMenu* menu) {
  t_menig* m = &menu->menu;
  // State 0 is the setup of a visit. The first real state is openInFlow if one was asked for, else
  // 60 for a multiplayer game mode and 40 for single player; openInFlow is cleared so that it
  // counts for one visit only.
  if (menu->flowState == 0) {
    buildBuiltInMapLists(menu);
    readSaveSlots(&spSaveSlots, 0);
    readSaveSlots(&mpSaveSlots, 1);
    openFrontEndStack(menu, 66, 346);
    menu->requestAfterFade = 0;
    menu->flowState = menu->openInFlow ? menu->openInFlow : gameMode != 0 ? 60 : 40;
    menu->openInFlow = 0;
  }
  drawTitleScreen(menu, 0.6f);
  bool ran = false;
  // The stack is updated at most once a frame, however often a state asks. The flag ran also tells
  // the end of the function whether clicks and a closed stack mean anything this frame.
  auto run = [&] {
    if (ran) return;
    ran = true;
    menigUpdate(m);
    menigDraw(m);
  };
  auto draw = [&] { menigDraw(m); };
  // A request waits for the opaque fade.
  if (menu->requestAfterFade) {
    draw();
    if (!screenFade.isOpaque()) return;
    // Any request but 1 starts the last used slot, counted from 1: a config.lastGame of 2 gives a
    // startRequest of 3.
    if (menu->requestAfterFade == 1) menu->continueRequest = 1;
    else menu->startRequest = chosenSlotOrLast(menu) + 1;
    menu->requestAfterFade = 0;
    return;
  }
  const int state = menu->flowState;
  switch (state) {
    case 10:
      heroNamePrompt(menu);
      menu->flowState = 11;
      break;
    case 11: {
      if (!menu->newGameFlow) run();
      // Cancelling and a prompt that never opened both lead back to the slot's page. Without the
      // second test a lost prompt would leave the flow waiting here for an answer that cannot
      // come.
      if (popupAnsweredSecond(&popupManager, ACTION_HERO_NAME) || promptLost(ACTION_HERO_NAME)) {
        menu->flowState = 41;
        break;
      }
      if (!popupAnsweredFirst(&popupManager, ACTION_HERO_NAME)) break;
      // A name may be held by one slot only. The chosen slot itself does not count as a holder, so
      // its own name can be typed again; a name held elsewhere brings a message and a new prompt.
      const int holder = findSaveSlotByName(&flowSlots(), menu->newGameName);
      if (holder >= 0 && holder != menu->chosenSlot) {
        showMessage(&popupManager, nullptr, gameText(DICTIO_MENU, 188));
        menu->flowState = 10;
        break;
      }
      // A single player game still has its page 528 to go through, and is started by state 33. A
      // multiplayer character is created and saved right away.
      if (gameMode == 0) {
        menu->flowState = 30;
        break;
      }
      const int result = startNewGame(menu->chosenSlot, menu->newGameName);
      if (result == SAVE_PENDING) menu->flowState = 12;
      else endNewGameSave(menu, result);
      break;
    }
    case 12: {
      // The menu stands still until the new character's save is stored.
      draw();
      const int result = takeNewGameSave();
      if (result != SAVE_PENDING) endNewGameSave(menu, result);
      break;
    }
    case 20:
      // The phrase is typed into the popup manager's own buffer, emptied first. The size of 14
      // holds the 13 characters of the phrase and its terminator.
      popupManager.inputText[0] = 0;
      showInputPopup(&popupManager, gameText(DICTIO_COMMON, 863), popupManager.inputText, DELETION_PHRASE_SIZE,
                     ACTION_DELETE_PHRASE, POPUP_FLAG_NAME);
      menu->flowState = 21;
      break;
    case 21:
      draw();
      if (popupAnsweredSecond(&popupManager, ACTION_DELETE_PHRASE) || promptLost(ACTION_DELETE_PHRASE)) {
        menu->flowState = 41;
        break;
      }
      if (!popupAnsweredFirst(&popupManager, ACTION_DELETE_PHRASE)) break;
      // The comparison is exact, and works because the name flag makes the prompt capitalise words
      // as the phrase has them. Another text deletes nothing and goes back to the slot's page.
      if (wcompare(popupManager.inputText, deletionPhrase) == 0) {
        deleteSaveSlot(&flowSlots(), menu->chosenSlot, 1);
        // The deleted slot's page goes, and the page below it is rebuilt after the deletion so
        // that it lists the slot as it now is.
        popMenuPage(m);
        if (m->topPage) buildMenuPage(m->topPage);
      }
      menu->flowState = 41;
      break;
    case 30:
      // A fresh stack is opened, so page 528 stands alone and the slot pages are not behind it.
      openFrontEndStack(menu, 66, 346);
      menigPushPage(m, 528);
      menu->flowState = 31;
      break;
    case 31: run(); break;
    case 32:
      screenFade.setSpeed(FLOW_FADE_SPEED);
      screenFade.toOpaque();
      menu->flowState = 33;
      draw();
      break;
    case 33:
      draw();
      if (screenFade.isOpaque()) {
        // This start uses the slot chosen in the flow and not config.lastGame, so it does not go
        // through fadeThen. Slot 4 becomes startRequest 5, and the difficulty is set before the
        // request is raised.
        menu->difficulty = menu->newGameChoice;
        menu->startRequest = menu->chosenSlot + 1;
      }
      break;
    case 40:
      menigPushPage(m, 504);
      m->closing = 0;
      menu->flowState = 41;
      break;
    case 41:
      run();
      // With page 504 gone the player has backed out of the flow. The state is tested again
      // because running the stack may have closed the page by a choice that already set another
      // state, and that choice must win.
      if (!findMenuPage(m, 504) && menu->flowState == 41) {
        backToTitle(menu);
        return;
      }
      break;
    case 42:
      // Single player continues its game and game mode 2 starts one, both after a fade. In
      // multiplayer, mp_mode 4 goes by state 100 straight to the start, while another mode passes
      // through page 464 first.
      if (gameMode == 0) fadeThen(menu, 1);
      else if (gameMode == 2) fadeThen(menu, 2);
      else menu->flowState = mp_mode == 4 ? 100 : 150;
      draw();
      break;
    case 50: menigPushPage(m, 462); m->closing = 0; menu->flowState = 51; break;
    case 51: run(); break;
    case 52:
      // Editing and multiplayer go back to the slots on page 504, multiplayer with serverSource
      // set to 1; otherwise page 463 comes next.
      if (menu->customMapEditing) menu->flowState = 40;
      else if (gameMode == 1) {
        menu->serverSource = 1;
        menu->flowState = 40;
      } else {
        menu->flowState = 140;
      }
      break;
    case 60: menigPushPage(m, 461); m->closing = 0; menu->flowState = 61; break;
    case 61: run(); break;
    case 70: menigPushPage(m, 465); m->closing = 0; menu->flowState = 71; break;
    case 71: run(); break;
    case 72: {
      if (menu->customMapPath[0]) {
        // A new map of the editor: its file is written by the first save.
        setPartidaMap(menu->customMapPath, 0);
        menu->customMapPath[0] = 0;
      } else {
        int mode = 0, own = 0;
        const mapListEntry* e = hostedMapEntry(menu, menu->mapChoice, &mode, &own);
        // A rescan since the choice may have shortened the list: the choice is made again.
        if (!e) {
          menu->flowState = 70;
          break;
        }
        setPartidaMap(e->file, e->mapId);
        // A survival map listed beside the campaign's makes the game a survival one; the map's
        // place in its own list is what the clients and the web list are told.
        mp_mode = mode;
        // For example, with the seven built-in campaign maps and the one survival map beside them,
        // choice 7 becomes mp_mode 5 and mapChoice 0.
        menu->mapChoice = own;
      }
      webLobby.publishMapIndex = menu->mapChoice;
      partida.playerLimit = menu->playerMinimum;
      hostedGameKind = menu->gameKind;
      fadeThen(menu, 2);
      draw();
      break;
    }
    case 80: menigPushPage(m, 467); m->closing = 0; menu->flowState = 81; break;
    case 81: run(); break;
    case 100: fadeThen(menu, 2); draw(); break;
    case 110:
      showYesNoPopup(&popupManager, gameText(DICTIO_MENU, 314), ACTION_REMOVE_SERVER);
      menu->flowState = 111;
      break;
    case 111:
      draw();
      if (popupAnsweredFirst(&popupManager, ACTION_REMOVE_SERVER)) {
        // The entry is removed first and page 467 rebuilt from the shortened list while another
        // page still covers it; popping that page then uncovers the new list.
        removeIpListEntry(&config, menu->recentServer);
        saveConfig(&config, 0);
        rebuildPage(m, 467);
        popMenuPage(m);
        menu->flowState = 81;
      } else if (popupAnsweredSecond(&popupManager, ACTION_REMOVE_SERVER) || promptLost(ACTION_REMOVE_SERVER)) {
        menu->flowState = 81;
      }
      break;
    case 120:
      menu->serverName[0] = 0;
      showInputPopup(&popupManager, gameText(DICTIO_COMMON, 487), menu->serverName, MENU_NAME_SIZE,
                     ACTION_SERVER_NAME, POPUP_FLAG_NEED_TEXT);
      menu->flowState = 121;
      break;
    case 121:
      draw();
      if (popupAnsweredSecond(&popupManager, ACTION_SERVER_NAME) || promptLost(ACTION_SERVER_NAME)) {
        menu->flowState = 40;
      } else if (popupAnsweredFirst(&popupManager, ACTION_SERVER_NAME)) {
        // The name completes an address accepted in state 131, which has already put it in
        // config.serverIp; addRecentServer joins the two into one entry.
        addRecentServer(menu);
        rebuildPage(m, 467);
        menu->flowState = 40;
      }
      break;
    case 130:
      menu->addressText[0] = 0;
      showInputPopup(&popupManager, gameText(DICTIO_COMMON, 443), menu->addressText, MENU_ADDRESS_SIZE,
                     ACTION_SERVER_ADDRESS, POPUP_FLAG_NEED_TEXT);
      menu->flowState = 131;
      break;
    case 131:
      draw();
      if (popupAnsweredSecond(&popupManager, ACTION_SERVER_ADDRESS) || promptLost(ACTION_SERVER_ADDRESS)) {
        menu->flowState = 141;
      } else if (popupAnsweredFirst(&popupManager, ACTION_SERVER_ADDRESS)) {
        // An accepted address is kept twice, narrow in the config for the save and wide in the
        // menu, and the flow goes on to ask for a name. A refused one brings a message and an
        // empty prompt.
        if (validServerAddress(menu->addressText)) {
          narrow(config.serverIp, sizeof config.serverIp, menu->addressText);
          wcopy(menu->serverAddress, MENU_ADDRESS_SIZE, menu->addressText);
          saveConfig(&config, 0);
          menu->flowState = 120;
        } else {
          showMessage(&popupManager, nullptr, gameText(DICTIO_MENU, 250));
          menu->flowState = 130;
        }
      }
      break;
    case 140: menigPushPage(m, 463); m->closing = 0; menu->flowState = 141; break;
    case 141: run(); break;
    case 142:
      if (gameMode == 1) menu->flowState = 150;
      else menu->flowState = menu->serverSource == 3 ? 170 : 80;
      break;
    case 150: menigPushPage(m, 464); m->closing = 0; menu->flowState = 151; break;
    case 151: run(); break;
    case 152: menu->flowState = 70; break;
    case 160: menigPushPage(m, 470); m->closing = 0; menu->flowState = 161; break;
    case 161: run(); break;
    case 162: menu->flowState = 40; break;
    case 170: menigPushPage(m, 473); m->closing = 0; menu->flowState = 171; break;
    case 171: run(); break;
    case 172: menu->flowState = 160; break;
    default: run(); break;
  }
  // A page run above may have left for another screen. Going on would let the same key press or
  // closed stack send that new screen to the title.
  if (menu->screen != 2) return;
  // Only a state that ran the stack takes a click: the others wait for a popup or a fade.
  if (gameControls.backKey || (ran && (!isMenuOpen(m) || clickedAway(m)))) backToTitle(menu);
}

// ---- the steering log ----
void logFrontEnd(const t_mainMenu* menu) {
  // The environment is asked once per run, and the last line written is kept between calls so that
  // a frame that changes nothing writes nothing.
  static const bool wanted = std::getenv("MORVAK_FRONT_LOG") != nullptr;
  static char last[512];
  if (!wanted) return;
  char line[512];
  const t_menig& m = menu->menu;
  int n = std::snprintf(line, sizeof line, "front active %d screen %d state %d pages", int(menu->active),
                        menu->screen, menu->flowState);
  if (isMenuOpen(&m))
    for (int i = 0; i < m.pageCount && n < int(sizeof line) - 96; i++)
      n += std::snprintf(line + n, sizeof line - size_t(n), " %d", m.pages[i].type);
  n += std::snprintf(line + n, sizeof line - size_t(n), " selected %d box %d popup %d title %d last %d opaque %d",
                     isMenuOpen(&m) ? selectedMenuItemId(m.topPage) : -1, menu->editionBox, topPopupAction(&popupManager),
                     menu->titleList.count ? menu->titleList.ids[menu->titleList.selection] : 0, config.lastGame,
                     screenFade.isOpaque() ? 1 : 0);
  // The slots of the current list that hold a character.
  n += std::snprintf(line + n, sizeof line - size_t(n), " used ");
  const t_saveSlotList& slots = currentSlots();
  for (int i = 0; i < SAVE_SLOT_COUNT && n < int(sizeof line) - 2; i++) line[n++] = slots.slots[i].used ? '1' : '0';
  line[n] = 0;
  // What the top popup's field holds.
  lockPopups(&popupManager);
  // The top popup's buffer is read and converted to a local text while the lock is held, since the
  // popup may go as soon as it is released.
  const int top = popupManager.count - 1;
  const wchar* typed = top >= 0 && top < POPUP_RECORDS ? popupManager.records[top].inputBuffer : nullptr;
  char text[64] = "";
  if (typed) narrow(text, sizeof text, typed);
  // A secret's field is logged as it is shown.
  if (typed && (popupManager.records[top].flags & POPUP_FLAG_MASKED))
    for (int i = 0; text[i]; i++) text[i] = '*';
  unlockPopups(&popupManager);
  n += std::snprintf(line + n, sizeof line - size_t(n), " typed %s", text);
  if (std::strcmp(line, last) == 0) return;
  std::memcpy(last, line, sizeof last);
  logMisc.writeLine(line, "log_front.txt", USER_FOLDER);
}
