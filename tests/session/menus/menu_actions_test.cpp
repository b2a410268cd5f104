// The menu stack's actions and id blocks beyond the bag's: save slots, shops, skill points,
// quick-slot keys, dialog rows, the multiplayer and groups rows, the answers that end a game by
// its mode, and the server's requests to the view's menus.
#include <filesystem>
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/alloc.h"
#include "engine/core/log.h"
#include "engine/files/file.h"
#include "engine/platform/input.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/menu_actions.h"
#include "game/session/menus/menu_grid.h"
#include "game/session/menus/popups.h"
#include "game/session/multiplayer/groups.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/rules/stream/mp_common.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/view/base/sound.h"
#include "game/session/loop/startup.h"
#include "game/rules/creatures/boss_script.h"
#include "game/rules/world/dialog_sets.h"
#include "game/rules/world/map_file.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/item_values.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"

namespace {

// The in-game stack at its root over a bag of a shirt, a ring (class 512) and 40 coins.
struct Actions : ::testing::Test {
  TempWorkDir dir;
  itemType shirt = {}, ring = {}, coin = {}, lamp = {}, tool = {};
  t_menig* m = &theGameView.menu;
  void SetUp() override {
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    setViewport(0, 0, 1024, 768);
    setView(0, 0, 1024, 768);
    std::memset(&inputState.mouse, 0, sizeof inputState.mouse);
    std::memset(&inputState.rawMouse, 0, sizeof inputState.rawMouse);
    std::memset(&inputState.pressed, 0, sizeof inputState.pressed);
    std::memset(&inputState.held, 0, sizeof inputState.held);
    std::memset(&gameControls, 0, sizeof gameControls);
    gameMode = 0;
    mp_mode = 0;
    gameDt = 0.01f;
    initPopupManager(&popupManager, 0);
    initGroups(&gGroups);
    setConfigDefaults(&config);
    setDefaultKeyBindings(&config);
    std::memset(&theGameView.command, 0, sizeof theGameView.command);
    std::memset(&theGameView.controller, 0, sizeof theGameView.controller);
    theGameView.controller.canAct = 1;
    mainMenu.flowState = 0;
    mainMenu.active = 0;
    backToMenuRequest = reloadGameRequest = 0;
    cancelMenuDrag();
    shirt.kind = ring.kind = coin.kind = lamp.kind = tool.kind = 1;
    shirt.classWord = 256;
    ring.classWord = 512;
    coin.id = 9101;
    lamp.id = 4321;
    lamp.basePrice = 12;
    lamp.priceCurrency = &coin;
    tool.id = 7804;
    compactItemList& list = theGameView.items;
    clearCompactItemList(&list);
    list.count = 4;
    list.entries[0].type = &shirt;
    list.entries[1].type = &ring;
    list.entries[2].type = &coin;
    list.entries[2].quantity = 40;
    list.entries[3].type = &tool;
    for (int i = 0; i < 4; i++) list.entries[i].quantity += 1;
    menigOpen(m, 0, 0);
    m->mode = MENIG_IN_GAME;
    m->soundTimer = 1;
  }
  void TearDown() override {
    closeAllMenuPages(m);
    m->closing = 0;
    clearCompactItemList(&theGameView.items);
    closeAllPopups(&popupManager);
    gameMode = 0;
    mp_mode = 0;
    players.count = 0;
  }
  std::vector<int> types() const {
    std::vector<int> out;
    for (int i = 0; i < m->pageCount; i++) out.push_back(m->pages[i].type);
    return out;
  }
  // A page of that type pushed with the item of that id selected (added when it lacks one).
  menuPage* pushWith(int type, int selectedId) {
    menuPage* page = menigPushPage(m, type);
    selectId(page, selectedId);
    return page;
  }
  static void selectId(menuPage* page, int id) {
    int i = menuItemIndexById(page, id);
    if (page->count == 0 || page->items[i].id != id) {
      addMenuItem(page, id, u"row", 0);
      i = page->count - 1;
    }
    page->selected = i;
  }
  void run(int id) {
    selectId(m->topPage, id);
    runMenuAction(m, id) || runMenuIdBlock(m, id);
    if (m->rebuildRequest) {
      m->rebuildRequest = 0;
      menigRebuildPages(m);
    }
  }
  // The same without the rebuild, for pages whose builders list nothing yet.
  void act(int id) {
    selectId(m->topPage, id);
    runMenuAction(m, id) || runMenuIdBlock(m, id);
    m->rebuildRequest = 0;
  }
  void answer(int action, int button) {
    popupManager.results[action] = uint32_t(button);
    menigUpdate(m);
  }
  const gameCommandWord& command() const { return theGameView.command; }
};

TEST_F(Actions, ActionsReachedInGame) {
  const struct {
    std::vector<int> chain;  // pages over the root; the last one's selected id, then the action
    int parentSelection;
    int id;
    int command;
    std::vector<int> args;
    std::vector<int> pagesAfter;
    bool closes;
  } rows[] = {
      {{}, -1, 3, 0, {}, {500, 507}, false},
      {{}, -1, 16, 0, {}, {500, 541}, false},
      {{}, -1, 19, 0, {}, {500, 543}, false},
      {{540}, 1, 20, 1, {1}, {500, 540, 502}, false},  // a class-512 entry keeps the menu open
      {{540}, 0, 20, 1, {0}, {500, 540, 502}, true},
      {{540}, 3, 22, 1, {3, 2 * 21 + 3}, {500, 540, 502}, true},  // the cell under the mouse
      {{}, -1, 140, 0, {}, {500, 516}, false},
      {{}, -1, 149, 0, {}, {500, 522}, false},
      {{512}, -1, 196, 0, {}, {500}, false},
      {{}, -1, 196, 0, {}, {500}, true},
  };
  for (const auto& r : rows) {
    closeAllMenuPages(m);
    menigOpen(m, 0, 0);
    m->mode = MENIG_IN_GAME;
    std::memset(&theGameView.command, 0, sizeof theGameView.command);
    theGameView.mouseX = 3 * 48 + 10;
    theGameView.mouseY = 2 * 32 + 5;
    for (int type : r.chain) menigPushPage(m, type);
    if (r.parentSelection >= 0) {
      m->topPage->selected = menuItemIndexById(m->topPage, r.parentSelection);
      menigPushPage(m, 502);
    }
    run(r.id);
    EXPECT_EQ(command().command, r.command) << r.id;
    for (size_t a = 0; a < r.args.size(); a++) EXPECT_EQ(command().args[a], r.args[a]) << r.id;
    EXPECT_EQ(types(), r.pagesAfter) << r.id;
    EXPECT_EQ(m->closing != 0, r.closes) << r.id;
    m->closing = 0;
  }
}

TEST_F(Actions, TheSellPriceOfTheEntryPageIsPosted) {
  menuPage* bag = menigPushPage(m, 540);
  bag->selected = 2;
  menigPushPage(m, 502);
  m->sellPrice = 7;
  run(27);
  EXPECT_EQ(command().command, 10);
  EXPECT_EQ(command().args[0], 9101);
  EXPECT_EQ(command().args[1], 2);
  EXPECT_EQ(command().args[2], 7);
  EXPECT_EQ(command().args[3], 41);
}

TEST_F(Actions, SaveSlotsInSinglePlayer) {
  // 800..808 open the slot's page; the slot page's actions take the parent's slot.
  menuPage* slots = menigPushPage(m, 504);
  slots->selected = menuItemIndexById(slots, 804);
  ASSERT_EQ(selectedMenuItemId(slots), 804);
  run(804);
  EXPECT_EQ(types(), (std::vector<int>{500, 504, 505}));
  const struct {
    int id, flowState, chosen;
    uint32_t test;
  } rows[] = {{100, 42, -1, 0}, {101, 42, -1, 0}, {105, 42, -1, 0}, {102, 20, 4, 0}, {103, 10, 4, 0}, {104, 10, 4, 1}};
  for (const auto& r : rows) {
    mainMenu.flowState = 0;
    mainMenu.chosenSlot = -1;
    mainMenu.testStart = 0;
    config.lastGame = 0;
    run(r.id);
    EXPECT_EQ(mainMenu.flowState, r.flowState) << r.id;
    if (r.chosen >= 0) {
      EXPECT_EQ(mainMenu.chosenSlot, r.chosen) << r.id;
    }
    if (r.flowState == 42) {
      EXPECT_EQ(config.lastGame, 4) << r.id;
    }
    EXPECT_EQ(mainMenu.testStart, r.test) << r.id;
  }
  // 106 under the slot page deletes the slot of the page below and asks for a reload.
  menigPushPage(m, 503);
  run(106);
  EXPECT_EQ(reloadGameRequest, 1u);
  EXPECT_EQ(config.lastGame, 4);
  EXPECT_EQ(types(), (std::vector<int>{500, 504, 505}));
}

TEST_F(Actions, GivingUpAQuestAsksThenPostsCommand14) {
  theGameView.controller.activeQuestCount = 2;
  pushWith(507, 2201);
  menigPushPage(m, 508);
  run(121);
  EXPECT_EQ(m->pendingAction, 117);
  closeAllPopups(&popupManager);
  answer(5, POPUP_YES);
  EXPECT_EQ(command().command, 14);
  EXPECT_EQ(command().args[0], 1);
  EXPECT_EQ(types(), (std::vector<int>{500, 507}));
}

TEST_F(Actions, OptionsAndConfigurationRows) {
  // Three languages of the list: under the chat-language row the index reaches the chat.
  const struct {
    int id, index;
  } languages[] = {{169, 0}, {170, 1}, {391, 19}};
  for (const auto& l : languages) {
    closeAllMenuPages(m);
    menigOpen(m, 0, 0);
    menigPushPage(m, 469);
    menigPushPage(m, 570);
    run(l.id);
    EXPECT_EQ(config.languageChat, l.index + 1) << l.id;
    EXPECT_EQ(findMenuPage(m, 570), nullptr) << l.id;
  }
  for (int mode = 0; mode < 3; mode++) {
    closeAllPopups(&popupManager);
    run(189 + mode);
    EXPECT_EQ(config.screenMode, mode);
    EXPECT_EQ(popupManager.count, 1);
  }
  // Muting forgets the music, so that unmuting starts it again.
  config.mute = 1;
  gameSound.currentTrack = 3;
  run(125);
  EXPECT_EQ(gameSound.currentTrack, -1);
  run(425);
  EXPECT_EQ(mainMenu.creditsRequest, 2);
  // The chosen recent server moves to the top of the list.
  config.ipCount = 3;
  std::strcpy(config.ipList[0].url, "10.0.0.1");
  std::strcpy(config.ipList[2].url, "10.0.0.3");
  mainMenu.recentServer = 2;
  run(312);
  EXPECT_STREQ(config.ipList[0].url, "10.0.0.3");
  EXPECT_STREQ(config.ipList[2].url, "10.0.0.1");
  EXPECT_EQ(mainMenu.flowState, 40);
  // The chat filter rows and the locked groups.
  const struct {
    int id;
    int32_t* word;
    int value;
  } words[] = {
      {331, &config.languageChatTodas, 1}, {333, &config.mp_modeRequest, -1}, {334, &config.mp_modeRequest, -2}};
  for (const auto& w : words) {
    menigPushPage(m, 512);
    run(w.id);
    EXPECT_EQ(*w.word, w.value) << w.id;
  }
  run(413);
  EXPECT_EQ(config.grupoLocked, 1u);
  run(414);
  EXPECT_EQ(config.grupoLocked, 0u);
  // Other menus then read the saved file.
  t_config saved;
  setConfigDefaults(&saved);
  loadConfig(&saved);
  EXPECT_EQ(saved.mp_modeRequest, -2);
  EXPECT_STREQ(saved.ipList[0].url, "10.0.0.3");
}

TEST_F(Actions, MultiplayerChoicesOfTheFrontEnd) {
  run(286);
  EXPECT_EQ(gameMode, 1u);
  EXPECT_EQ(mp_mode, 4);
  EXPECT_EQ(mainMenu.playerMinimum, 1);
  EXPECT_STREQ(partida.mapName, "data/map_home.dat");
  EXPECT_EQ(mainMenu.flowState, 40);
  run(317);
  EXPECT_EQ(mainMenu.customMapEditing, 1u);
  EXPECT_EQ(mainMenu.gameKind, 2);
  EXPECT_EQ(mainMenu.flowState, 50);
  // Under the published-games filter the modes set the request, not the game.
  menigPushPage(m, 470);
  menigPushPage(m, 572);
  mp_mode = 0;
  run(289);
  EXPECT_EQ(config.mp_modeRequest, 2);
  EXPECT_EQ(mp_mode, 0);
  // Closing the game to joiners; the team mode row tells everyone.
  partida.closed = 0;
  run(342);
  EXPECT_EQ(partida.closed, 1);
  run(341);
  EXPECT_EQ(partida.closed, 0);
  menigPushPage(m, 512);
  run(555);
  EXPECT_EQ(partida.teamMode, 1);
  EXPECT_EQ(findMenuPage(m, 512), nullptr);
  // The quit rows ask by the machine's part in the game.
  gameMode = 2;
  run(279);
  EXPECT_EQ(m->pendingAction, 280);
  gameMode = 1;
  run(279);
  EXPECT_EQ(m->pendingAction, 283);
}

TEST_F(Actions, ConfirmedEndsGoByTheGamesMode) {
  const struct {
    int pending;
    uint32_t mode;
    int clientState;
    uint32_t back;
  } rows[] = {
      {108, 0, 0, 1},                                // single player leaves
      {108, 1, 0, 1},                                // the host ends the game for everyone
      {280, 2, 0, 1},                                // a client leaves
      {295, 2, MP_CLIENT_STATE_QUITTING, 0},         // a client asks the host to let it go
      {276, 2, MP_CLIENT_STATE_SAVE_AND_LEAVE, 0},   // a client asks for its save first
  };
  for (const auto& r : rows) {
    closeAllMenuPages(m);
    menigOpen(m, 0, 0);
    m->mode = MENIG_IN_GAME;
    gameMode = r.mode;
    players.count = 1;
    gMpClient.state = 0;
    backToMenuRequest = 0;
    m->pendingAction = r.pending;
    answer(5, POPUP_YES);
    EXPECT_EQ(backToMenuRequest, r.back) << r.pending;
    EXPECT_EQ(gMpClient.state, r.clientState) << r.pending;
    EXPECT_FALSE(isMenuOpen(m)) << r.pending;
  }
  // Removing a player names a seat of the game; the host's own seat and seats past the count
  // stay, and the page goes back either way.
  gameMode = 1;
  players.count = 2;
  for (int row : {1100, 1102}) {
    closeAllMenuPages(m);
    menigOpen(m, 0, 0);
    pushWith(512, row);
    menigPushPage(m, 475);
    m->pendingAction = 564;
    answer(5, POPUP_YES);
    EXPECT_EQ(players.count, 2) << row;
    EXPECT_EQ(m->pageType, 512) << row;
  }
}

TEST_F(Actions, TheShopSellsForTheTypesCurrency) {
  menuPage* shop = menigPushPage(m, 516);
  clearMenuPageItems(shop);
  addMenuItem(shop, 1300, u"lamp", 0)->itemType_ = &lamp;
  addMenuItem(shop, 1301, u"coin", 0);  // a row without a type buys nothing
  const int price = shopBuyPrice(&lamp, 1, false, false);
  ASSERT_LE(price, 40);
  runMenuIdBlock(m, 1300);
  EXPECT_EQ(command().command, 10);
  EXPECT_EQ(command().args[0], 4321);
  EXPECT_EQ(command().args[1], 2);  // the coins pay
  EXPECT_EQ(command().args[2], 1);
  EXPECT_EQ(command().args[3], price);
  for (int id : {1301, 1302, 1364}) {
    std::memset(&theGameView.command, 0, sizeof theGameView.command);
    runMenuIdBlock(m, id);
    EXPECT_EQ(command().command, 0) << id;
  }
  // Too few coins: nothing.
  theGameView.items.entries[2].quantity = price - 1;
  runMenuIdBlock(m, 1300);
  EXPECT_EQ(command().command, 0);
}

TEST_F(Actions, SpendingASkillPointAndLeavingTheSheet) {
  protaHead head = {};
  head.level = 5;
  head.skillPoints = 2;
  packProtaHead(&head, theGameView.controller.protaHead);
  menuPage* sheet = menigPushPage(m, 550);
  addMenuItem(sheet, 72, u"skill", 0);
  sheet->selected = sheet->count - 1;
  gameControls.menuAccept = 1;
  menigUpdate(m);
  gameControls.menuAccept = 0;
  EXPECT_EQ(command().command, 4);
  EXPECT_EQ(command().args[0], 10);  // row 72 is skill 10
  unpackProtaHead(&head, theGameView.controller.protaHead);
  EXPECT_EQ(head.skills[10], 1);
  EXPECT_EQ(head.skillPoints, 1);
  ASSERT_EQ(m->pageType, 550);
  EXPECT_EQ(m->topPage->changedFlag, 1);
  // Back asks first; no takes the points back.
  gameControls.menuErase = 1;
  menigUpdate(m);
  gameControls.menuErase = 0;
  EXPECT_EQ(topPopupAction(&popupManager), POPUP_ACTION_SKILLS_UNSPENT);
  EXPECT_EQ(m->pageType, 550);
  closeAllPopups(&popupManager);
  answer(POPUP_ACTION_SKILLS_UNSPENT, POPUP_NO);
  EXPECT_EQ(command().command, 33);
  EXPECT_EQ(types(), (std::vector<int>{500}));
}

TEST_F(Actions, QuickSlotKeysOverABagEntry) {
  const struct {
    int code, command, second;
  } rows[] = {{21, 6, 21}, {20, 6, 20}, {125, 6, 125}, {40, 27, 40}, {221, 27, 221}};
  for (const auto& r : rows) {
    closeAllMenuPages(m);
    menigOpen(m, 0, 0);
    menuPage* bag = menigPushPage(m, 540);
    bag->cursorColumn = 1;  // the cursor on the second cell
    std::memset(&theGameView.command, 0, sizeof theGameView.command);
    gameControls.shortcutCode = r.code;
    menigUpdate(m);
    gameControls.shortcutCode = 0;
    EXPECT_EQ(command().command, r.command) << r.code;
    EXPECT_EQ(command().args[0], 1) << r.code;
    EXPECT_EQ(command().args[1], r.second) << r.code;
  }
}

TEST_F(Actions, DialogRowsOfTheMapAreEdited) {
  dialogSet& set = theWorldMap.mapDialogs;
  clearDialogSet(set);
  setDialogParagraph(set.dialogs[0], u"first", 1);
  setDialogParagraph(set.dialogs[1], u"second", 1);
  pushWith(512, 376);
  act(376);
  ASSERT_EQ(m->pageType, 441);
  EXPECT_EQ(m->editDialogs, &set);
  // Row 1700 + n chooses the row; a portrait row sets its speaker.
  act(1700);
  ASSERT_EQ(m->pageType, 442);
  EXPECT_EQ(m->editRow, 0);
  selectId(m->topPage, 379);  // the row's page keeps a row of its own when popped back to
  menigPushPage(m, 443);
  act(389);
  EXPECT_EQ(set.dialogs[0].flag, 39);
  EXPECT_EQ(m->pageType, 442);
  menigPushPage(m, 443);
  act(545);
  EXPECT_EQ(set.dialogs[0].flag, 51);
  // A language of the list opens the paragraph prompt with its text; the answer replaces it.
  menigPushPage(m, 570);
  menigApplyListChoice(m, 1);
  EXPECT_EQ(topPopupAction(&popupManager), 33);
  EXPECT_EQ(std::u16string(menuTextPrompt), u"first");
  closeAllPopups(&popupManager);
  wcopy(menuTextPrompt, MENU_TEXT_PROMPT_SIZE, u"changed");
  popupManager.results[33] = POPUP_OK;
  takeTextAnswers(m);
  m->rebuildRequest = 0;
  EXPECT_EQ(std::u16string(getDialogParagraph(set.dialogs[0], 1)), u"changed");
  // Insert and remove at the edit row.
  act(380);
  EXPECT_EQ(getDialogParagraph(set.dialogs[0], 1), nullptr);
  EXPECT_EQ(std::u16string(getDialogParagraph(set.dialogs[1], 1)), u"changed");
  act(382);
  EXPECT_EQ(std::u16string(getDialogParagraph(set.dialogs[0], 1)), u"changed");
  freeDialogSet(set);
}

// A room's rows change the room's set in the map, and releasing the map releases what they wrote.
TEST_F(Actions, DialogRowsOfARoomAreReleasedWithTheMap) {
  theRoomDisplay.x = 3;
  theRoomDisplay.y = 4;
  theRoomDisplay.z = 0;
  const int room = roomIndex(3, 4, 0);
  const int blocks = allocStats().count;
  pushWith(512, 377);
  act(377);
  ASSERT_EQ(m->pageType, 441);
  EXPECT_EQ(m->editDialogs, &theWorldMap.dialogs[room]);
  act(1700);
  menigPushPage(m, 570);
  menigApplyListChoice(m, 1);
  closeAllPopups(&popupManager);
  wcopy(menuTextPrompt, MENU_TEXT_PROMPT_SIZE, u"a room's line");
  popupManager.results[33] = POPUP_OK;
  takeTextAnswers(m);
  m->rebuildRequest = 0;
  EXPECT_EQ(std::u16string(getDialogParagraph(theWorldMap.dialogs[room].dialogs[0], 1)), u"a room's line");
  releaseRoomLists(theWorldMap, room);
  EXPECT_TRUE(isDialogSetEmpty(theWorldMap.dialogs[room]));
  EXPECT_EQ(allocStats().count, blocks) << "the paragraph and its table released";
}

TEST_F(Actions, IdBlocksCheckWhatTheyIndex) {
  // The dubbing folders, the detected servers and the map list.
  dubbingList.count = 1;
  std::strcpy(dubbingList.names[0], "english");
  menigPushPage(m, 533);
  run(1401);
  EXPECT_EQ(m->pageType, 533);
  run(1400);
  EXPECT_EQ(m->pageType, 500);
  EXPECT_STREQ(config.voices, "english");
  dubbingList.count = 0;
  mainMenu.detectedServerCount = 1;
  wcopy(mainMenu.detectedServers[0], MENU_ADDRESS_SIZE, u"192.168.1.9");
  mainMenu.serverAddress[0] = 0;
  runMenuIdBlock(m, 701);
  EXPECT_EQ(mainMenu.serverAddress[0], 0);
  menigPushPage(m, 512);
  menigPushPage(m, 513);
  runMenuIdBlock(m, 700);
  EXPECT_EQ(std::u16string(mainMenu.serverAddress), u"192.168.1.9");
  EXPECT_EQ(mainMenu.flowState, 162);
  EXPECT_EQ(types(), (std::vector<int>{500}));
  mainMenu.detectedServerCount = 0;
  m->mode = MENIG_FRONT_END;
  mainMenu.flowState = 0;
  mainMenu.mapListCount = 2;
  runMenuIdBlock(m, 902);
  EXPECT_EQ(mainMenu.flowState, 0);
  runMenuIdBlock(m, 901);
  EXPECT_EQ(mainMenu.mapChoice, 1);
  EXPECT_EQ(mainMenu.flowState, 72);
  mainMenu.mapListCount = 0;
  // The groups' list rows belong to the groups screen only.
  runMenuIdBlock(m, 2503);
  EXPECT_EQ(gGroups.state, 2);
  m->mode = MENIG_GROUPS;
  runMenuIdBlock(m, 2503);
  EXPECT_EQ(gGroups.state, 2) << "no fourth group was downloaded";
}

// The web's list arrives while the loading page stands over page 470: the page goes, and each row
// joins its game's address; a game of another version or without an address joins none.
TEST_F(Actions, TheArrivedPublishedListGivesItsRowsTheKeysAndTheirAddresses) {
  std::u16string texts[] = {u"10.0.0.7", u"10.0.0.6", u""};
  const int versions[] = {GAME_VERSION, 15005, GAME_VERSION};
  std::memset(&publishedGames, 0, sizeof publishedGames);
  publishedGames.count = 3;
  for (int n = 0; n < 3; n++) {
    publishedGames.entries[n].ver = versions[n];
    publishedGames.entries[n].ip = texts[n].data();
  }
  m->mode = MENIG_FRONT_END;
  menigPushPage(m, 470);
  menigPushPage(m, 471);
  mainMenu.detectedServerCount = 0;
  webLobby.publishedListReady.store(1);
  menigUpdate(m);
  EXPECT_EQ(webLobby.publishedListReady.load(), 0);
  EXPECT_EQ(types(), (std::vector<int>{500, 470}));
  ASSERT_EQ(mainMenu.detectedServerCount, 3);
  EXPECT_EQ(std::u16string(mainMenu.detectedServers[0]), u"10.0.0.7");
  EXPECT_EQ(mainMenu.detectedServers[1][0], 0) << "another version";
  EXPECT_EQ(mainMenu.detectedServers[2][0], 0) << "no address";
  mainMenu.serverAddress[0] = 0;
  runMenuIdBlock(m, 700);
  EXPECT_EQ(std::u16string(mainMenu.serverAddress), u"10.0.0.7");
  EXPECT_EQ(mainMenu.flowState, 162);
  std::memset(&publishedGames, 0, sizeof publishedGames);
  mainMenu.detectedServerCount = 0;
}

TEST_F(Actions, TheGuidesGroupRowsFollowTheGroup) {
  menuPage* guide = menigPushPage(m, 461);
  clearMenuPageItems(guide);
  for (int id : {400, 406, 224, 225, 286, 317, 5}) addMenuItem(guide, id, u"row", 0);
  auto reasons = [&] {
    menigUpdate(m);
    std::vector<int> out;
    for (int i = 0; i < guide->count; i++) out.push_back(guide->items[i].alternative);
    return out;
  };
  EXPECT_EQ(reasons(), (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));
  gGroups.cornerButtonOffered = 1;
  EXPECT_EQ(reasons(), (std::vector<int>{131, 131, 0, 0, 0, 0, 0}));
  gGroups.inLobby = 1;
  EXPECT_EQ(reasons(), (std::vector<int>{131, 131, 132, 132, 132, 132, 0}));
  gGroups.cornerButtonOffered = gGroups.inLobby = 0;
}

// The multiplayer guide leads to the groups, and their entry page to the web account the lobby
// logs in with: the e-mail as typed, the password masked in its prompt and on the page, kept
// sealed in the configuration and gone from the prompt's buffer.
TEST_F(Actions, TheGroupsAndTheirWebAccountAreReachedFromTheMultiplayerGuide) {
  auto ids = [&] {
    std::vector<int> out;
    for (int i = 0; i < m->topPage->count; i++) out.push_back(m->topPage->items[i].id);
    return out;
  };
  auto textOf = [&](int id) {
    const int i = menuItemIndexById(m->topPage, id);
    return std::u16string(m->topPage->items[i].text);
  };
  menigPushPage(m, 461);
  const std::vector<int> guide = ids();
  EXPECT_NE(std::find(guide.begin(), guide.end(), 400), guide.end());
  EXPECT_NE(std::find(guide.begin(), guide.end(), 406), guide.end());
  run(400);
  ASSERT_EQ(m->topPage->type, 430);
  EXPECT_EQ(ids(), (std::vector<int>{515, 516, 1839}));
  run(1839);
  ASSERT_EQ(m->topPage->type, 431);
  EXPECT_EQ(ids(), (std::vector<int>{1840, 1841}));
  EXPECT_EQ(textOf(1841).find(u"s3cret"), std::u16string::npos);

  act(1840);
  ASSERT_GT(popupManager.count, 0);
  EXPECT_FALSE(popupManager.records[popupManager.count - 1].flags & POPUP_FLAG_MASKED);
  wcopy(menuTextPrompt, MENU_TEXT_PROMPT_SIZE, u"ann@x.org");
  closeAllPopups(&popupManager);
  answer(POPUP_ACTION_WEB_EMAIL, POPUP_OK);
  EXPECT_STREQ(config.email, "ann@x.org");
  act(1841);
  ASSERT_GT(popupManager.count, 0);
  EXPECT_TRUE(popupManager.records[popupManager.count - 1].flags & POPUP_FLAG_MASKED);
  wcopy(menuTextPrompt, MENU_TEXT_PROMPT_SIZE, u"s3cret");
  closeAllPopups(&popupManager);
  answer(POPUP_ACTION_WEB_PASSWORD, POPUP_OK);
  EXPECT_STREQ(config.password, "s3cret");
  EXPECT_EQ(menuTextPrompt[0], 0) << "the prompt forgets it";
  menigRebuildPages(m);
  EXPECT_NE(textOf(1840).find(u"ann@x.org"), std::u16string::npos);
  EXPECT_NE(textOf(1841).find(u"****"), std::u16string::npos);
  EXPECT_EQ(textOf(1841).find(u"s3cret"), std::u16string::npos);
  char path[FILE_NAME_MAX];
  qv_fileHard::getAppDataFilename("config.cfg", USER_FOLDER, path, sizeof path);
  const std::string stored = readFileBytes(path);
  EXPECT_NE(stored.find("ann@x.org"), std::string::npos);
  EXPECT_EQ(stored.find("s3cret"), std::string::npos) << "stored sealed";
}

TEST_F(Actions, ServerRequestsOpenTheShopTheEditionPageAndTheSpells) {
  closeAllMenuPages(m);
  playerController& c = theGameView.controller;
  c.menuRequest = 8;
  c.menuRequestBytes[0] = 3;
  c.menuRequestBytes[1] = 2;
  updateViewControls(&theGameView);
  EXPECT_EQ(types(), (std::vector<int>{515}));
  EXPECT_EQ(m->header[0], 3);
  EXPECT_EQ(m->header[1], 0);
  EXPECT_EQ(m->header[2], 1);
  EXPECT_EQ(c.menuRequest, 0);
  // While a page is open a request waits.
  c.menuRequest = 16;
  updateViewControls(&theGameView);
  EXPECT_EQ(c.menuRequest, 16);
  closeAllMenuPages(m);
  updateViewControls(&theGameView);
  EXPECT_EQ(types(), (std::vector<int>{530}));
  // The spells request presses the spells page's hot key.
  closeAllMenuPages(m);
  c.menuRequest = 17;
  updateViewControls(&theGameView);
  EXPECT_EQ(types(), (std::vector<int>{500, 543}));
}

}  // namespace

namespace {

TEST_F(Actions, TheChatPageSendsItsLineOnTheHost) {
  if (!gMpCommon.data) initMpCommon(&gMpCommon);
  gameMode = 1;
  wcopy(theGameView.playerName, 16, u"Brom");
  menigPushPage(m, 560);
  for (wchar c : std::u16string(u"hi")) {
    inputState.pressed[KEY_CHAR] = c;
    menigUpdate(m);
  }
  inputState.pressed[KEY_CHAR] = 0;
  gMpCommon.length = 0;
  inputState.pressed[KEY_ENTER] = 1;
  menigUpdate(m);
  inputState.pressed[KEY_ENTER] = 0;
  EXPECT_FALSE(isMenuOpen(m) && m->pageType == 560);
  // The chat message holds the line with the speaker's name.
  bool found = false;
  const std::u16string want = u"Brom: hi";
  for (int i = 0; i + int(want.size()) * 2 <= gMpCommon.length && !found; i++) {
    bool same = true;
    for (size_t k = 0; k < want.size() && same; k++)
      same = gMpCommon.data[i + 2 * k] == uint8_t(want[k]) && gMpCommon.data[i + 2 * k + 1] == 0;
    found = same;
  }
  EXPECT_TRUE(found);
}

TEST_F(Actions, TheSortKeyOnTheCraftingPageShowsEveryRecipe) {
  menigPushPage(m, 542);
  selectId(m->topPage, 7);
  inputState.pressed[KEY_VK + 107] = 1;
  menigUpdate(m);
  EXPECT_EQ(m->craftingShowAll, 1);
  EXPECT_EQ(command().command, 0);
  m->rebuildRequest = 0;  // the page lists nothing yet: keep it
  menigUpdate(m);
  inputState.pressed[KEY_VK + 107] = 0;
  EXPECT_EQ(m->craftingShowAll, 0);
}

TEST_F(Actions, ADragThatEndsGoesBackToItsSourcePage) {
  menuPage* bag = menigPushPage(m, 540);
  bag->selected = 1;
  menigPushPage(m, 502);
  menuDrag.active = 1;
  menuDrag.sourcePage = bag;
  menuDrag.draggedIndex = 1;
  menigUpdate(m);
  cancelMenuDrag();
  menigUpdate(m);
  EXPECT_EQ(types(), (std::vector<int>{500, 540}));
}

}  // namespace

namespace {

TEST_F(Actions, ADropOnAnEntryOfALowerPageMovesTheEntryThere) {
  menuPage* bag = menigPushPage(m, 540);
  ASSERT_GE(bag->count, 3);
  bag->selected = 0;
  menigPushPage(m, 502);
  bag->dropTarget = bag->items[2].gridSlot;
  menuDrag.draggedIndex = 0;
  menigUpdate(m);
  EXPECT_EQ(command().command, 13);
  EXPECT_EQ(command().args[0], bag->items[0].id);
  EXPECT_EQ(command().args[1], bag->items[2].id);
  // An empty cell takes nothing.
  std::memset(&theGameView.command, 0, sizeof theGameView.command);
  menigPushPage(m, 502);
  bag->dropTarget = 59;
  menuDrag.draggedIndex = 0;
  menigUpdate(m);
  EXPECT_EQ(command().command, 0);
  EXPECT_EQ(bag->dropTarget, 0);
}

}  // namespace

namespace {

TEST_F(Actions, AVolumeIsSavedOnceTheMouseLetsGo) {
  saveConfig(&config, 0);
  menigPushPage(m, 512);
  menuPage* sound = menigPushPage(m, 527);
  sound->selected = menuItemIndexById(sound, 122);
  ASSERT_EQ(selectedMenuItemId(sound), 122);
  const int before = config.volume;
  auto stored = [] {
    t_config saved;
    setConfigDefaults(&saved);
    loadConfig(&saved);
    return saved.volume;
  };
  inputState.mouse.leftHeld = inputState.rawMouse.leftHeld = 1;
  gameControls.minusKey = 1;
  menigUpdate(m);
  gameControls.minusKey = 0;
  EXPECT_EQ(config.volume, before - 10);
  EXPECT_EQ(stored(), before);
  menigUpdate(m);
  EXPECT_EQ(stored(), before);
  inputState.mouse.leftHeld = inputState.rawMouse.leftHeld = 0;
  menigUpdate(m);
  EXPECT_EQ(stored(), before - 10);
}

}  // namespace

namespace {

// The action table holds 289 ids; every other id up to 565 does nothing.
TEST_F(Actions, TheTableHasItsActionsAndNoOthers) {
  const std::pair<int, int> ranges[] = {
      {0, 11}, {16, 16}, {19, 29}, {32, 34}, {37, 38}, {40, 40}, {42, 42}, {45, 45},
      {48, 48}, {50, 53}, {59, 59}, {100, 106}, {115, 115}, {120, 121}, {125, 128}, {140, 146},
      {148, 149}, {151, 154}, {165, 185}, {189, 199}, {216, 216}, {220, 220}, {224, 228}, {230, 232},
      {253, 254}, {275, 275}, {279, 279}, {286, 289}, {294, 294}, {302, 303}, {312, 313}, {315, 327},
      {330, 346}, {348, 353}, {355, 355}, {376, 380}, {382, 382}, {385, 389}, {391, 392}, {394, 394},
      {396, 411}, {413, 437}, {440, 447}, {449, 458}, {479, 487}, {510, 510}, {512, 527}, {529, 557},
      {561, 562}, {564, 565}
  };
  std::vector<bool> expected(MENU_ACTION_MAX + 1, false);
  for (const auto& r : ranges)
    for (int id = r.first; id <= r.second; id++) expected[id] = true;
  // These start web requests, write the map's text files or open the map screen: they are
  // tested where those live.
  const std::vector<int> notRun = {197, 326, 332, 546, 547, 548, 549};
  int count = 0;
  for (int id = 0; id <= MENU_ACTION_MAX; id++) {
    if (expected[id]) count++;
    if (std::find(notRun.begin(), notRun.end(), id) != notRun.end()) continue;
    closeAllMenuPages(m);
    closeAllPopups(&popupManager);
    menigOpen(m, 0, 0);
    m->mode = MENIG_IN_GAME;
    gameMode = 0;
    partida.mapName[0] = 0;
    // A list page over the chat-language page: the languages reach the chat's setting.
    menigPushPage(m, 469);
    selectId(m->topPage, 5);
    menigPushPage(m, 570);
    EXPECT_EQ(runMenuAction(m, id), bool(expected[id])) << id;
  }
  EXPECT_EQ(count, 289);
  closeAllPopups(&popupManager);
  mainMenu.customMapEditing = 0;
  mainMenu.gameKind = 0;
}

}  // namespace

namespace {

TEST_F(Actions, ReloadingTheRoomTakesItsPiezasFromTheMapFile) {
  worldMap& map = theWorldMap;
  freeMapContents(map);
  clearWorldMap(map);
  map.mapId = MAP_ID_MAIN;
  mapLoadSettings.expectedMapId = MAP_ID_MAIN;
  mapLoadSettings.gameModeByte = 0;
  theRoomDisplay.x = 3;
  theRoomDisplay.y = 4;
  theRoomDisplay.z = 0;
  const int ri = roomIndex(3, 4, 0);
  map.piezas[ri][7] = 0x21;
  ASSERT_EQ(saveMapFile(map, "edited.dat"), 1);
  bossAiScripts[2].kind = 4;  // a boss step edited since the save
  map.piezas[ri][7] = 0x33;
  map.piezas[ri + 1][0] = 0x44;  // another room keeps its edits
  std::strcpy(partida.mapName, "edited.dat");
  pushWith(512, 320);
  run(320);
  EXPECT_EQ(map.piezas[ri][7], 0x21u);
  EXPECT_EQ(map.piezas[ri + 1][0], 0x44u);
  EXPECT_EQ(bossAiScripts[2].kind, 4);
  EXPECT_EQ(types(), (std::vector<int>{500}));
  // Without the file the page stays and a message says so.
  std::strcpy(partida.mapName, "gone.dat");
  pushWith(512, 320);
  run(320);
  EXPECT_EQ(popupManager.count, 1);
  EXPECT_EQ(types(), (std::vector<int>{500, 512}));
  partida.mapName[0] = 0;
  bossAiScripts[2].kind = 0;
  freeMapContents(map);
  clearWorldMap(map);
}

}  // namespace

namespace {

TEST_F(Actions, ThePadsSortButtonSortsTheBagUnlessAModifierIsHeld) {
  const padMap saved = configPadMap;
  configPadMap.entry[3] = 2;
  configPadMap.entry[4] = 5;
  menigPushPage(m, 540);
  std::memset(&inputState.padPressed, 0, sizeof inputState.padPressed);
  std::memset(&inputState.padHeld, 0, sizeof inputState.padHeld);
  inputState.padPressed.active[2] = 1;
  inputState.padHeld.active[5] = 1;  // a combination
  menigUpdate(m);
  EXPECT_EQ(command().command, 0);
  inputState.padHeld.active[5] = 0;
  menigUpdate(m);
  EXPECT_EQ(command().command, 20);
  EXPECT_EQ(command().args[0], 0);
  std::memset(&inputState.padPressed, 0, sizeof inputState.padPressed);
  configPadMap = saved;
}

}  // namespace

namespace {

TEST_F(Actions, TheCustomMapsNumbersKeepTheirOrder) {
  const struct {
    int action;
    const char16_t* typed;
    uint32_t arcade;
    int players, minimum, maximum;
  } rows[] = {
      {41, u"-5", 0, 0, 2, 6},  // no fewer than none
      {41, u"6", 0, 6, 2, 6},
      {42, u"4", 0, 0, 4, 6},
      {42, u"9", 0, 0, 9, 9},   // the maximum follows a higher minimum
      {42, u"3", 1, 0, 3, 3},   // in arcade mode it is the one level
      {43, u"1", 0, 0, 2, 2},   // never below the minimum
      {43, u"12", 0, 0, 2, 12},
  };
  for (const auto& r : rows) {
    mainMenu.customMapPlayers = 0;
    mainMenu.customMapMinLevel = 2;
    mainMenu.customMapMaxLevel = 6;
    mainMenu.arcadeMap = r.arcade;
    wcopy(menuTextPrompt, MENU_TEXT_PROMPT_SIZE, r.typed);
    popupManager.results[r.action] = POPUP_OK;
    takeTextAnswers(m);
    EXPECT_EQ(mainMenu.customMapPlayers, r.players) << r.action;
    EXPECT_EQ(mainMenu.customMapMinLevel, r.minimum) << r.action;
    EXPECT_EQ(mainMenu.customMapMaxLevel, r.maximum) << r.action;
  }
  mainMenu.arcadeMap = 0;
}

}  // namespace

namespace {

// The new map's typed name is its file: a free name starts the map, a name that a map already
// has is refused and opens nothing.
TEST_F(Actions, ANewMapsNameThatAMapHasIsRefused) {
  std::filesystem::create_directories("maps");
  writeFileBytes("maps/taken.dat", "x");
  const struct {
    const char16_t* typed;
    const char* path;
    int flowState;
  } rows[] = {{u"fresh", "maps/fresh.dat", 72}, {u"taken", "", 0}};
  for (const auto& r : rows) {
    mainMenu.customMapPath[0] = 0;
    mainMenu.flowState = 0;
    wcopy(menuTextPrompt, MENU_TEXT_PROMPT_SIZE, r.typed);
    popupManager.results[31] = POPUP_OK;
    takeTextAnswers(m);
    EXPECT_STREQ(mainMenu.customMapPath, r.path);
    EXPECT_EQ(mainMenu.flowState, r.flowState);
  }
  mainMenu.customMapPath[0] = 0;
  mainMenu.flowState = 0;
}

TEST_F(Actions, ABackgroundFileLoadsIntoTheChosenSlotOrSaysWhyNot) {
  std::string tga(18, '\0');
  tga[2] = 2, tga[16] = 32, tga[12] = char(0xF0), tga[13] = 3, tga[14] = char(0xF0), tga[15] = 1;  // 1008 x 496
  tga.append(size_t(1008 * 496 * 4), '\x7F');
  writeFileBytes("back.tga", tga);
  writeFileBytes("tiny.tga", std::string(tga, 0, 12) + std::string("\x08\0\x08\0\x20\0", 6) + std::string(256, '\x7F'));
  closeAllMenuPages(m);
  menigOpen(m, 0, 0);
  menigPushPage(m, 482);
  menuPage* page = m->topPage;
  theWorldMap.customBackground = 0;
  const struct {
    const char16_t* file;
    const char16_t* popup;
  } rows[] = {
      {u"tiny.tga", u"Size must be 1008x496"},
      {u"nothing.tga", u"file not found"},
      {u"back.tga", u"The new background has been successfully loaded :-)"},
  };
  for (const auto& r : rows) {
    closeAllPopups(&popupManager);
    run(page->idBase + 2);
    ASSERT_EQ(popupManager.count, 1);
    EXPECT_EQ(popupManager.records[0].action, 55);
    closeAllPopups(&popupManager);
    wcopy(menuTextPrompt, MENU_TEXT_PROMPT_SIZE, r.file);
    popupManager.results[55] = POPUP_OK;
    takeTextAnswers(m);
    ASSERT_EQ(popupManager.count, 1);
    EXPECT_EQ(std::u16string(popupManager.records[0].text), std::u16string(r.popup));
  }
  EXPECT_EQ(theWorldMap.customBackground, 1);
  ASSERT_NE(idbFullBackgroundCustom.getImage(2), nullptr);
  EXPECT_EQ(idbFullBackgroundCustom.getImage(2)->width(), 1008.0f);
  idbFullBackgroundCustom.free(true);
  theWorldMap.customBackground = 0;
  closeAllPopups(&popupManager);
}

}  // namespace
