// The front end headless through runMainMenu, as a player drives it: keys and typed characters
// fed a frame at a time. Each script ends in the words it must leave for the game tick: the new
// game's name, difficulty and test start, the load, the deleted slot, the hosted arena with the
// multiplayer character's kit, the recent servers, Escape, a prompt that cannot open, the first
// run's language and bindings, and the dubbing offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/window.h"
#include "engine/render/view.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/session/menus/credits.h"
#include "game/session/menus/front_end.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/page_drawers.h"
#include "game/session/menus/popups.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/session/loop/startup.h"
#include "game/session/shell/world_build.h"
#include "game/view/room/lighting.h"
#include "game/view/room/lit_sprites.h"
#include "tests/rules/characters/save_fixture.h"
#include "tests/common/front_end_script.h"

namespace {

using S = FrontEndScript;
std::vector<int> played;
void recordPlay(int32_t kind, int32_t a, int32_t, int32_t, int32_t, int32_t) {
  if (kind == SOUND_CALL_PLAY) played.push_back(a);
}

struct FrontEnd : SaveWorldTest {
  S script;
  t_render savedView;
  void SetUp() override {
    SaveWorldTest::SetUp();
    savedView = renderView;
    gameWindow.width = 1024;
    gameWindow.height = 768;
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    setViewport(0, 0, 1024, 768);
    setView(0, 0, 1024, 768);
    configPadMap.setDefaults();
    setDefaultKeyBindings(&config);
    config.languageGame = 2;
    config.doblajeCastellanoAvisado = 1;
    languageIndex = 1;
    loadDictionaries(1);
    closeAllPopups(&popupManager);
    std::memset(popupManager.results, 0, sizeof popupManager.results);
    inputState = t_inputState{};
    std::memset(&gameControls, 0, sizeof gameControls);
    gameMode = 0;
    newGame();
    played.clear();
    soundCallHook = recordPlay;
    gameSound.named[34] = 906;  // the menu's back sound
    startMainMenu(&mainMenu);
  }
  void TearDown() override {
    soundCallHook = nullptr;
    gameSound.named[34] = 0;
    closeAllPopups(&popupManager);
    closeAllMenuPages(&mainMenu.menu);
    std::memset(popupManager.results, 0, sizeof popupManager.results);
    mainMenu.active = 0;
    contentMode = 0;
    dubbingList = t_dubbingList{};
    flushPendingSprites();
    renderView = savedView;
    gameWindow.width = gameWindow.height = 0;
    freeDictionaries();
    mp_mode = 0;
    SaveWorldTest::TearDown();
  }
  std::vector<int> pages() const {
    std::vector<int> out;
    const t_menig& m = mainMenu.menu;
    if (isMenuOpen(&m))
      for (int i = 0; i < m.pageCount; i++) out.push_back(m.pages[i].type);
    return out;
  }
  int selected() const { return isMenuOpen(&mainMenu.menu) ? selectedMenuItemId(mainMenu.menu.topPage) : -1; }
  // The title after its first second, Enter on one of its entries (0 single player, 1
  // multiplayer).
  void titleEntry(int entry) {
    ASSERT_TRUE(script.until([] { return mainMenu.screen == 0; }));
    script.idle(40);
    // The list keeps its selection from the last visit.
    for (int i = 0; i < 4; i++) script.key(S::VK_LEFT);
    for (int i = 0; i < entry; i++) script.key(S::VK_RIGHT);
    script.key(S::VK_RETURN);
    ASSERT_EQ(mainMenu.screen, 2);
  }
  // Down until the top page selects the id.
  void downTo(int id) {
    for (int i = 0; i < 12 && selected() != id; i++) script.key(S::VK_DOWN);
    ASSERT_EQ(selected(), id);
  }
  bool popupShows(const wchar* text) const {
    for (int i = 0; i < popupManager.count; i++)
      if (popupManager.records[i].text && wcompare(popupManager.records[i].text, text) == 0) return true;
    return false;
  }
  // A single-player character saved into the slot under the name.
  void savedCharacter(int slot, const wchar* name) {
    wcopy(protas.records[0].head.name, PROTA_NAME_MAX + 1, name);
    ASSERT_EQ(saveGame(slot, 0, 0), SAVE_DONE);
    readSaveSlots(&spSaveSlots, 0);
  }
  // Single player: the slot's own page.
  void slotPage(int slot) {
    titleEntry(0);
    ASSERT_TRUE(script.until([] { return mainMenu.flowState == 41; }));
    downTo(800 + slot);
    script.key(S::VK_RETURN);
    ASSERT_EQ(pages(), (std::vector<int>{504, 505}));
  }
};

TEST_F(FrontEnd, ANewGameLeavesItsNameDifficultyAndTestStart) {
  const struct {
    int row;  // 0 New game, 1 the test start
    uint32_t testStart;
  } rows[] = {{0, 0}, {1, 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    slotPage(3);
    if (r.row) script.key(S::VK_DOWN);
    script.key(S::VK_RETURN);
    ASSERT_EQ(topPopupAction(&popupManager), 2);
    script.type(u"ana");
    script.key(S::VK_RETURN);
    ASSERT_EQ(pages(), (std::vector<int>{528}));
    script.keys({S::VK_DOWN, S::VK_RETURN});
    EXPECT_EQ(mainMenu.startRequest, 0) << "the fade comes first";
    ASSERT_TRUE(script.until([] { return mainMenu.startRequest != 0; }));
    EXPECT_TRUE(screenFade.isOpaque());
    EXPECT_EQ(mainMenu.startRequest, 4);
    EXPECT_EQ(std::u16string(mainMenu.newGameName), u"Ana");
    EXPECT_EQ(mainMenu.difficulty, 1);
    EXPECT_EQ(mainMenu.testStart, r.testStart);
    startMainMenu(&mainMenu);
  }
}

TEST_F(FrontEnd, ANameAnotherSlotHoldsIsRefusedAndAskedAgain) {
  savedCharacter(8, u"Ana");
  slotPage(0);
  script.key(S::VK_RETURN);
  script.type(u"ana");
  script.key(S::VK_RETURN);
  EXPECT_TRUE(popupShows(gameText(DICTIO_MENU, 188)));
  EXPECT_EQ(topPopupAction(&popupManager), 2) << "the prompt again";
  EXPECT_EQ(mainMenu.flowState, 11);
}

TEST_F(FrontEnd, LoadOnAUsedSlotFadesThenAsksForTheLoad) {
  savedCharacter(8, u"Ana");
  slotPage(8);
  EXPECT_EQ(selected(), 100);
  script.key(S::VK_RETURN);
  EXPECT_EQ(mainMenu.continueRequest, 0);
  ASSERT_TRUE(script.until([] { return mainMenu.continueRequest != 0; }));
  EXPECT_TRUE(screenFade.isOpaque());
  EXPECT_EQ(config.lastGame, 8);
  EXPECT_EQ(mainMenu.startRequest, 0);
}

TEST_F(FrontEnd, DeletingTakesTheExactPhrase) {
  const struct {
    const char16_t* typed;
    bool deleted;
  } rows[] = {{u"keep our path", false}, {u"keep our oath", true}};
  savedCharacter(8, u"Ana");
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.typed, r.typed + 13));
    slotPage(8);
    script.keys({S::VK_DOWN, S::VK_RETURN});
    ASSERT_EQ(topPopupAction(&popupManager), 1);
    script.type(r.typed);
    script.key(S::VK_RETURN);
    EXPECT_EQ(std::filesystem::exists("save/game_8.sav"), !r.deleted);
    EXPECT_EQ(spSaveSlots.slots[8].used, r.deleted ? 0u : 1u);
    EXPECT_EQ(mainMenu.flowState, 41);
    startMainMenu(&mainMenu);
  }
}

// A new character whose save cannot be stored is told so and takes no slot.
TEST_F(FrontEnd, ANewCharacterWhoseSaveFailsIsToldAndTakesNoSlot) {
  titleEntry(1);
  script.key(S::VK_RETURN);
  downTo(289);
  script.key(S::VK_RETURN);
  ASSERT_EQ(pages(), (std::vector<int>{461, 462, 504}));
  script.key(S::VK_RETURN);
  ASSERT_EQ(topPopupAction(&popupManager), 2);
  script.type(u"bo");
  std::filesystem::create_directories("save");
  {
    FileSizeLimit limit(16);
    ReadOnlyFolder folder("save");
    script.key(S::VK_RETURN);
    // Each look waits for the worker first: the frame after it takes the answer.
    EXPECT_TRUE(script.until([&] {
      finishBackgroundSave();
      return popupShows(gameText(DICTIO_COMMON, 295));
    })) << "the failed save is told";
  }
  EXPECT_EQ(mpSaveSlots.slots[0].used, 0u);
  EXPECT_FALSE(std::filesystem::exists("save/game_mp_0.sav"));
}

TEST_F(FrontEnd, HostingAnArenaMakesTheCharacterWithItsKitThenTakesTheFirstArena) {
  titleEntry(1);
  EXPECT_EQ(gameMode, 1);
  ASSERT_EQ(pages(), (std::vector<int>{461}));
  ASSERT_EQ(selected(), 224);
  script.key(S::VK_RETURN);
  downTo(289);
  script.key(S::VK_RETURN);
  EXPECT_EQ(mp_mode, 2);
  ASSERT_EQ(pages(), (std::vector<int>{461, 462, 504}));
  script.key(S::VK_RETURN);
  ASSERT_EQ(topPopupAction(&popupManager), 2);
  engineClock.msNow = 123456;
  script.type(u"bo");
  script.key(S::VK_RETURN);
  // The character's save is stored off the frame; the menu goes on once it is.
  finishBackgroundSave();
  ASSERT_TRUE(script.until([] { return mpSaveSlots.slots[0].used != 0; })) << "the slot shows the stored character";
  ASSERT_TRUE(std::filesystem::exists("save/game_mp_0.sav"));
  EXPECT_EQ(mpSaveSlots.slots[0].used, 1u);
  EXPECT_EQ(std::u16string(mpSaveSlots.slots[0].name), u"Bo");
  // What the file holds: the kit worn and on the quick slots, a fresh identity.
  {
    ASSERT_EQ(loadGame(0, 0, nullptr, 0), 1);
    prota* p = players.seats[0].protaPtr;
    ASSERT_NE(p, nullptr);
    auto find = [&](const char* name) -> const item* {
      for (int i = 0; i < p->items.count; i++)
        if (p->items.items[i].type && std::strcmp(p->items.items[i].type->name, name) == 0) return &p->items.items[i];
      return nullptr;
    };
    for (const char* worn : {"camiseta", "zippo", "espada 0"}) {
      ASSERT_NE(find(worn), nullptr) << worn;
      EXPECT_EQ(find(worn)->state, ITEM_WORN) << worn;
    }
    auto onSlot = [&](const shortcutList& list, int code, const char* name) {
      const item* it = find(name);
      if (!it) return false;
      for (int i = 0; i < list.count; i++)
        if (list.codes[i] == code && (list.itemIds[i] == it->instanceId || list.typeIds[i] == it->type->id))
          return true;
      return false;
    };
    EXPECT_TRUE(onSlot(p->shortcutsA, 21, "espada 0"));
    EXPECT_TRUE(onSlot(p->shortcutsB, 1, "espada 0"));
    EXPECT_TRUE(onSlot(p->shortcutsA, 22, "maza 0"));
    EXPECT_TRUE(onSlot(p->shortcutsB, 2, "maza 0"));
    EXPECT_TRUE(onSlot(p->shortcutsA, 120, "halo"));
    EXPECT_TRUE(onSlot(p->shortcutsB, 4, "halo"));
    EXPECT_GT(mpSaveSlots.slots[0].uniqueId, 0) << "a fresh identity";
  }
  // Load, the built-in maps, the first arena.
  ASSERT_EQ(pages(), (std::vector<int>{461, 462, 504}));
  script.key(S::VK_RETURN);
  ASSERT_EQ(selected(), 100);
  script.key(S::VK_RETURN);
  ASSERT_EQ(pages(), (std::vector<int>{461, 462, 504, 505, 464}));
  ASSERT_EQ(selected(), 230);
  script.key(S::VK_RETURN);
  ASSERT_EQ(selected(), 900);
  script.key(S::VK_RETURN);
  ASSERT_TRUE(script.until([] { return mainMenu.startRequest != 0; }));
  EXPECT_STREQ(partida.mapName, "data/map_arena_1.dat");
  EXPECT_EQ(partida.mapId, 88172);
  EXPECT_EQ(mp_mode, 2);
  EXPECT_EQ(mainMenu.mp_pvp, 1);
  EXPECT_EQ(partida.playerLimit, 8);
  EXPECT_EQ(mainMenu.startRequest, 1);
}

// Survival has no entry on the game modes page: hosting an adventure lists the built-in survival
// map after the chapters, and picking it hosts a survival game on it.
TEST_F(FrontEnd, HostingAnAdventureOffersTheSurvivalMapAfterTheChapters) {
  titleEntry(1);
  ASSERT_EQ(selected(), 224);
  script.key(S::VK_RETURN);
  downTo(287);
  script.key(S::VK_RETURN);
  ASSERT_EQ(pages().back(), 476);
  downTo(344);
  script.key(S::VK_RETURN);
  ASSERT_EQ(pages().back(), 504);
  downTo(800);
  script.key(S::VK_RETURN);
  ASSERT_EQ(pages().back(), 505);
  ASSERT_EQ(selected(), 103);
  script.key(S::VK_RETURN);
  ASSERT_EQ(topPopupAction(&popupManager), 2);
  script.type(u"bo");
  script.key(S::VK_RETURN);
  finishBackgroundSave();
  ASSERT_TRUE(script.until([] { return mpSaveSlots.slots[0].used != 0; }));
  // The new character's Load, then the map sources.
  if (selected() == 100) script.key(S::VK_RETURN);
  ASSERT_EQ(selected(), 230);
  script.key(S::VK_RETURN);
  ASSERT_EQ(pages().back(), 465);
  const menuPage* list = mainMenu.menu.topPage;
  ASSERT_EQ(list->count, 8) << "seven chapters and the survival map";
  EXPECT_EQ(std::u16string(list->items[0].text), u"The Old Mine");
  EXPECT_EQ(std::u16string(list->items[7].text), u"Survival");
  EXPECT_EQ(list->items[7].id, 907);
  EXPECT_EQ(list->items[7].alternative, 0) << "it asks for no chapter first";
  downTo(907);
  script.key(S::VK_RETURN);
  ASSERT_TRUE(script.until([] { return mainMenu.startRequest != 0; }));
  EXPECT_STREQ(partida.mapName, "data/map_survival_1.dat");
  EXPECT_EQ(partida.mapId, 42563);
  EXPECT_EQ(mp_mode, 5);
  EXPECT_EQ(mainMenu.mp_pvp, 0);
  EXPECT_EQ(mainMenu.mapChoice, 0) << "its place in the survival list";
  EXPECT_EQ(webLobby.publishMapIndex, 0);
}

// A chapter's details name its players and then its level range; the group list's headings
// name what their columns show, and the wait after a match names what comes.
TEST_F(FrontEnd, TheListsNameTheirPlayersLevelsAndColumns) {
  buildBuiltInMapLists(&mainMenu);
  wchar text[128];
  formatMapPlayers(text, 128, mainMenu.mapLists[0][0].data[0]);
  EXPECT_EQ(std::u16string(text), u"For 3 players (levels 1 - 2)");
  // The group list's last column shows each group's description, and its heading says so.
  EXPECT_EQ(std::u16string(gameText(DICTIO_COMMON, 844)), u"Description");
  // What a client waits for after a match's rebuild: nothing is saved nor left.
  EXPECT_EQ(std::u16string(gameText(DICTIO_MENU, 292)), u"Joining the next match...");
}

// The map a hosted game publishes is its place in its list, not always the first.
TEST_F(FrontEnd, TheHostedMapsPlaceInItsListIsWhatIsPublished) {
  titleEntry(1);
  mp_mode = 3;
  mainMenu.gameKind = 0;
  mainMenu.mapChoice = 2;
  webLobby.publishMapIndex = 0;
  mainMenu.flowState = 72;
  script.idle(2);
  EXPECT_STREQ(partida.mapName, "data/map_conquest_3.dat");
  EXPECT_EQ(webLobby.publishMapIndex, 2);
  EXPECT_EQ(mp_mode, 3);
}

TEST_F(FrontEnd, JoiningAddsARecentServerWhileFewerThanSevenAreHeld) {
  for (int held : {0, 7}) {
    SCOPED_TRACE(held);
    config.ipCount = held;
    titleEntry(1);
    downTo(225);
    script.key(S::VK_RETURN);
    EXPECT_EQ(gameMode, 2);
    ASSERT_EQ(pages(), (std::vector<int>{461, 467}));
    downTo(302);
    script.key(S::VK_RETURN);
    ASSERT_EQ(topPopupAction(&popupManager), 21);
    // A wrong address: the message and the prompt again; the address is not stored.
    script.type(u"1..2.3");
    script.key(S::VK_RETURN);
    EXPECT_TRUE(popupShows(gameText(DICTIO_MENU, 250)));
    ASSERT_EQ(topPopupAction(&popupManager), 21);
    EXPECT_STRNE(config.serverIp, "1..2.3");
    script.type(u"10.0.0.1");
    script.key(S::VK_RETURN);
    EXPECT_STREQ(config.serverIp, "10.0.0.1");
    ASSERT_EQ(topPopupAction(&popupManager), 22);
    script.type(u"home");
    script.key(S::VK_RETURN);
    EXPECT_EQ(mainMenu.flowState, 41);
    if (held == 0) {
      ASSERT_EQ(config.ipCount, 1);
      EXPECT_EQ(std::string(config.ipList[0].url, 8), "10.0.0.1");
      EXPECT_EQ(std::string(config.ipList[0].name, 4), "home");
    } else {
      EXPECT_EQ(config.ipCount, 7) << "a full list takes no new server";
    }
    closeAllPopups(&popupManager);
    startMainMenu(&mainMenu);
  }
}

TEST_F(FrontEnd, EscapeInAnyStateGoesBackToTheTitle) {
  // The slot list, the slot's page, the new-game choice, the multiplayer guide.
  const struct {
    int entry;
    std::vector<int> keys;
  } rows[] = {{0, {}}, {0, {S::VK_RETURN}}, {1, {}}, {1, {S::VK_RETURN}}};
  for (const auto& r : rows) {
    titleEntry(r.entry);
    for (int k : r.keys) script.key(k);
    ASSERT_FALSE(pages().empty());
    played.clear();
    script.key(S::VK_ESCAPE);
    EXPECT_EQ(mainMenu.screen, 0);
    EXPECT_EQ(mainMenu.flowState, 0);
    EXPECT_NE(std::find(played.begin(), played.end(), menuShowSound()), played.end()) << "the back sound";
  }
}

// In the options Backspace goes back one page; Escape goes back to the title from any page,
// with the settings saved, except that on the key capture it only cancels the capture.
TEST_F(FrontEnd, EscapeInTheOptionsGoesToTheTitleAndBackspaceBackOnePage) {
  auto openOptions = [&] {
    ASSERT_TRUE(script.until([] { return mainMenu.screen == 0; }));
    script.idle(40);
    for (int i = 0; i < 4; i++) script.key(S::VK_LEFT);
    for (int i = 0; i < 2; i++) script.key(S::VK_RIGHT);
    script.key(S::VK_RETURN);
    ASSERT_EQ(mainMenu.screen, 1);
    ASSERT_EQ(pages(), (std::vector<int>{512}));
  };
  openOptions();
  script.key(S::VK_RETURN);
  ASSERT_EQ(pages().size(), 2u) << "the first options row opened no page";
  script.key(S::VK_BACK);
  EXPECT_EQ(mainMenu.screen, 1) << "Backspace left the options";
  EXPECT_EQ(pages(), (std::vector<int>{512}));
  script.key(S::VK_RETURN);
  ASSERT_EQ(pages().size(), 2u);
  played.clear();
  script.key(S::VK_ESCAPE);
  EXPECT_EQ(mainMenu.screen, 0) << "Escape on an options page stayed in the options";
  EXPECT_NE(std::find(played.begin(), played.end(), menuShowSound()), played.end()) << "the back sound";
  // The key capture: Escape cancels it and stays.
  openOptions();
  downTo(180);
  script.key(S::VK_RETURN);
  script.key(S::VK_RETURN);
  ASSERT_EQ(pages(), (std::vector<int>{512, 102, 531}));
  script.key(S::VK_RETURN);
  ASSERT_EQ(pages(), (std::vector<int>{512, 102, 531, 554}));
  script.key(S::VK_ESCAPE);
  EXPECT_EQ(mainMenu.screen, 1);
  EXPECT_EQ(pages(), (std::vector<int>{512, 102, 531}));
  script.key(S::VK_ESCAPE);
  EXPECT_EQ(mainMenu.screen, 0);
}

// The change log opened from the options closes on Escape back to the options, even when one
// long frame takes its whole closing fade: the key that closed it is not the options' too.
TEST_F(FrontEnd, EscapeOnTheChangeLogGoesBackToTheOptionsEvenInOneLongFrame) {
  // The game tick's order: the scrolling text takes the frame while it shows.
  script.tick = [] {
    if (popupManager.count > 0) inputReset(inputState);
    if (mainMenu.creditsRequest) {
      startCredits(&creditsScreen, mainMenu.creditsRequest);
      mainMenu.creditsRequest = 0;
    }
    if (!updateCredits(&creditsScreen) && mainMenu.active) runMainMenu(&mainMenu);
    screenFade.draw(0, 0, 0, 0);
    updatePopups(&popupManager);
  };
  ASSERT_TRUE(script.until([] { return mainMenu.screen == 0; }));
  script.idle(40);
  for (int i = 0; i < 4; i++) script.key(S::VK_LEFT);
  for (int i = 0; i < 2; i++) script.key(S::VK_RIGHT);
  script.key(S::VK_RETURN);
  ASSERT_EQ(pages(), (std::vector<int>{512}));
  downTo(425);
  script.key(S::VK_RETURN);
  script.idle(2);
  ASSERT_EQ(creditsScreen.set, 2) << "the change log did not open";
  script.idle(200);
  // One frame of a whole second with Escape down, then the key let go.
  script.frame({{MSG_KEYDOWN, S::VK_ESCAPE, 0}});
  engineClock.dt = 1.0f;
  script.tick();
  script.frame({{MSG_KEYUP, S::VK_ESCAPE, 0}});
  script.idle(10);
  EXPECT_EQ(creditsScreen.set, 0);
  EXPECT_EQ(mainMenu.screen, 1) << "the Escape that closed the change log left the options too";
  EXPECT_EQ(pages(), (std::vector<int>{512}));
}

TEST_F(FrontEnd, APromptThatCannotOpenGoesBackToTheSlotList) {
  slotPage(2);
  for (int i = 0; i < POPUP_MAX; i++) showMessage(&popupManager, nullptr, u"busy");
  mainMenu.flowState = 10;  // as New game leaves it
  script.idle(3);
  EXPECT_EQ(mainMenu.flowState, 41);
  EXPECT_EQ(pages(), (std::vector<int>{504, 505}));
  EXPECT_EQ(popupManager.count, POPUP_MAX);
}

// A rescan between the choice and its state may have shortened the list: the list comes again.
TEST_F(FrontEnd, AMapChoicePastItsListGoesBackToTheList) {
  titleEntry(1);
  mp_mode = 2;
  mainMenu.gameKind = 0;
  mainMenu.mapChoice = 99;
  mainMenu.flowState = 72;
  script.idle(2);
  EXPECT_EQ(mainMenu.flowState, 71);
  EXPECT_EQ(pages().back(), 465);
  EXPECT_EQ(mainMenu.startRequest, 0);
  EXPECT_EQ(mainMenu.requestAfterFade, 0);
}

TEST_F(FrontEnd, TheFirstRunChoosesTheEditionAndTheLanguageAndItsBindings) {
  config.languageGame = 0;
  for (int n = 15; n <= 20; n++) config.keys[n - 1] = 100 + n;
  startMainMenu(&mainMenu);
  EXPECT_EQ(mainMenu.screen, 4);
  script.idle();
  ASSERT_EQ(pages(), (std::vector<int>{552}));
  script.key(S::VK_RETURN);
  EXPECT_EQ(pages(), (std::vector<int>{552})) << "no box picked yet";
  script.keys({S::VK_RIGHT, S::VK_RETURN});
  ASSERT_EQ(pages(), (std::vector<int>{529}));
  EXPECT_EQ(contentMode, 0);
  downTo(170);
  script.key(S::VK_RETURN);
  script.idle();
  EXPECT_EQ(config.languageGame, 2);
  EXPECT_EQ(languageIndex, 1);
  EXPECT_EQ(mainMenu.screen, 0);
  // The English letters "ismcqrna": 9 = m, 10 = i, 11 = s, 12 = r, 13 = c, 14 = q, 15 = n,
  // 18 = a.
  const int want[] = {'M', 'I', 'S', 'R', 'C', 'Q', 'N'};
  for (int n = 9; n <= 15; n++) EXPECT_EQ(config.keys[n - 1], want[n - 9]) << n;
  EXPECT_EQ(config.keys[17], 'A');
  for (int n : {16, 17, 19, 20}) EXPECT_EQ(config.keys[n - 1], 100 + n) << "binding " << n << " stays";
  EXPECT_EQ(config.keys[20], 27);
  EXPECT_EQ(config.keys[21], 70);
  EXPECT_EQ(config.keys[22], 71);
  // The left box is the edition of eight languages.
  config.languageGame = 0;
  startMainMenu(&mainMenu);
  script.idle();
  script.keys({S::VK_LEFT, S::VK_RETURN});
  EXPECT_EQ(contentMode, 1);
  EXPECT_EQ(pages(), (std::vector<int>{529}));
}

// The defaults are taken before any language is chosen, with the first row's letters; the
// language the first run chooses then leaves no two actions on one key (climbing and jumping
// share the up arrow on purpose).
TEST_F(FrontEnd, TheFirstRunsLanguageLeavesNoTwoActionsOnOneKey) {
  for (int row : {0, 1, 5}) {
    languageIndex = 0;
    setDefaultKeyBindings(&config);
    setFirstRunBindings(row);
    for (int a = 0; a < KEY_BINDING_COUNT; a++)
      for (int b = a + 1; b < KEY_BINDING_COUNT; b++) {
        if (config.keys[a] == 0 || (a == 0 && b == 4)) continue;
        EXPECT_NE(config.keys[a], config.keys[b]) << "language row " << row << ": rows " << a << " and " << b;
      }
  }
  languageIndex = 1;
}

// Options, Controls, Key bindings: a key without a name (Ctrl, Shift, F1) cannot be bound; the
// row says so and waits on, and a letter then binds.
TEST_F(FrontEnd, AKeyWithoutANameIsRefusedAndTheRowSaysSo) {
  ASSERT_TRUE(script.until([] { return mainMenu.screen == 0; }));
  script.idle(40);
  for (int i = 0; i < 4; i++) script.key(S::VK_LEFT);
  for (int i = 0; i < 2; i++) script.key(S::VK_RIGHT);
  script.key(S::VK_RETURN);
  ASSERT_EQ(pages(), (std::vector<int>{512}));
  downTo(180);
  script.key(S::VK_RETURN);
  ASSERT_EQ(pages(), (std::vector<int>{512, 102}));
  script.key(S::VK_RETURN);
  ASSERT_EQ(pages(), (std::vector<int>{512, 102, 531}));
  downTo(1506);
  const int attack = config.keys[6];
  script.key(S::VK_RETURN);
  ASSERT_EQ(pages(), (std::vector<int>{512, 102, 531, 554}));
  auto rowText = [] {
    const menuPage* rows = findMenuPage(&mainMenu.menu, 531);
    return rows ? std::u16string(rows->items[menuItemIndexById(rows, 1506)].text) : std::u16string();
  };
  EXPECT_EQ(rowText(), u"Attack: press a key (Esc: cancel)");
  for (int vk : {17, 16, 112}) {
    script.key(vk);
    EXPECT_EQ(pages(), (std::vector<int>{512, 102, 531, 554})) << vk << " ended the capture";
    EXPECT_EQ(config.keys[6], attack) << vk << " was bound";
    EXPECT_EQ(rowText(), u"Attack: that key cannot be bound, press another (Esc: cancel)") << vk;
  }
  script.key('K');
  EXPECT_EQ(config.keys[6], 'K');
  EXPECT_EQ(pages(), (std::vector<int>{512, 102, 531}));
  script.idle(2);
  EXPECT_EQ(rowText().rfind(u"Attack ( K ", 0), 0u) << std::string(rowText().begin(), rowText().end());
  // The next capture asks for a key again.
  script.key(S::VK_RETURN);
  EXPECT_EQ(rowText(), u"Attack: press a key (Esc: cancel)");
}

TEST_F(FrontEnd, APendingDubbingAnsweredYesIsSelectedAndNoForgetsIt) {
  dubbingList.count = 1;
  std::strcpy(dubbingList.names[0], "voces");
  for (int answer : {POPUP_NO, POPUP_YES}) {
    SCOPED_TRACE(answer);
    config.voices[0] = 0;
    mainMenu.pendingDubbing = dubbingList.names[0];
    setMainMenuPage(&mainMenu, 0);
    script.idle();
    EXPECT_EQ(mainMenu.screen, 5);
    ASSERT_EQ(topPopupAction(&popupManager), 23);
    closeAllPopups(&popupManager);
    popupManager.results[23] = uint32_t(answer);
    script.idle();
    EXPECT_EQ(mainMenu.screen, 0);
    EXPECT_EQ(mainMenu.pendingDubbing, nullptr);
    EXPECT_STREQ(config.voices, answer == POPUP_YES ? "voces" : "");
  }
  t_config stored;
  setConfigDefaults(&stored);
  loadConfig(&stored);
  EXPECT_STREQ(stored.voices, "voces") << "saved";
}

// A click lands on a page or a drawer's panel, or beside them all: there it goes back to the
// title, from the flow as from the options, unless a popup takes it.
TEST_F(FrontEnd, AClickBesideThePagesAndTheirPanelsGoesBackToTheTitle) {
  auto click = [&](int x, int y) {
    played.clear();
    script.frame({{MSG_MOUSEMOVE, x, y}, {MSG_LBUTTONDOWN, x, y}});
    script.frame({{MSG_LBUTTONUP, x, y}});
    script.frame();
  };
  auto backSound = [] { return std::find(played.begin(), played.end(), menuShowSound()) != played.end(); };
  // The single-player slot list: beside it and its details.
  titleEntry(0);
  ASSERT_TRUE(script.until([] { return mainMenu.flowState == 41; }));
  const menuPage* slots = findMenuPage(&mainMenu.menu, 504);
  ASSERT_NE(slots, nullptr);
  click(slots->panel.x + 15, slots->panel.y + 15);  // on the page, inside its frame
  EXPECT_EQ(mainMenu.screen, 2);
  click(1010, 400);
  EXPECT_EQ(mainMenu.screen, 0);
  EXPECT_TRUE(backSound());
  // The multiplayer guide: its panel takes the click, beside it the title comes back.
  titleEntry(1);
  ASSERT_TRUE(script.until([] { return mainMenu.flowState == 61; }));
  const menuPage* guide = findMenuPage(&mainMenu.menu, 461);
  ASSERT_NE(guide, nullptr);
  click(int(guide->x) + guide->frameColumns * 10 + 340, 400);
  EXPECT_EQ(mainMenu.screen, 2) << "inside the guide's frame";
  EXPECT_EQ(mainMenu.menu.panelsUnderMouse, 1);
  click(5, 760);
  EXPECT_EQ(mainMenu.screen, 0);
  // A popup takes the click.
  titleEntry(0);
  ASSERT_TRUE(script.until([] { return mainMenu.flowState == 41; }));
  showMessage(&popupManager, nullptr, u"busy");
  click(1010, 400);
  EXPECT_EQ(mainMenu.screen, 2);
  closeAllPopups(&popupManager);
  script.key(S::VK_ESCAPE);
  // The options, centred in their frame.
  ASSERT_TRUE(script.until([] { return mainMenu.screen == 0; }));
  script.idle(40);
  for (int i = 0; i < 4; i++) script.key(S::VK_LEFT);
  script.keys({S::VK_RIGHT, S::VK_RIGHT, S::VK_RETURN});
  ASSERT_EQ(mainMenu.screen, 1);
  script.idle(2);
  ASSERT_FALSE(pages().empty());
  click(512, 384);
  EXPECT_EQ(mainMenu.screen, 1);
  click(5, 5);
  EXPECT_EQ(mainMenu.screen, 0);
  EXPECT_TRUE(backSound());
}

// The front end draws through a light map of its own: what the last room's light object held
// stays its own, and the pixel colours that room cached are not taken for the front end's.
TEST_F(FrontEnd, TheFrontEndDrawsThroughItsOwnLightMapInFullLight) {
  lightMap& view = theGameView.light;
  beginLightFrame(&view);
  ASSERT_NE(addLight(&view, 100, 100, 0, 50, 0, 0xFF0000, 0, 0), nullptr);
  const int lights = view.dynamicLights.count;
  view.cache[100 * LIGHT_CACHE_H + 100] = 0xFF102030;
  roomLight = &view;
  startMainMenu(&mainMenu);
  script.idle(3);
  EXPECT_EQ(roomLight, &mainMenu.light);
  EXPECT_EQ(mainMenu.light.fullBright, 1u);
  EXPECT_EQ(view.dynamicLights.count, lights);
  EXPECT_EQ(mainMenu.light.cache[100 * LIGHT_CACHE_H + 100], 0u) << "the room's colour at that pixel is gone";
  EXPECT_EQ(getLightAt(roomLight, 100, 100, 0) & 0xFFFFFF, 0xFFFFFFu);
  roomLight = nullptr;
}

TEST_F(FrontEnd, TheTitlesEntriesSetTheGameMode) {
  gameMode = 2;
  mp_mode = 3;
  mainMenu.customMapEditing = 1;
  mainMenu.mp_pvp = 1;
  titleEntry(0);
  EXPECT_EQ(gameMode, 0);
  EXPECT_EQ(mp_mode, 0);
  EXPECT_EQ(mainMenu.customMapEditing, 0u);
  EXPECT_EQ(mainMenu.mp_pvp, 0);
  script.key(S::VK_ESCAPE);
  titleEntry(1);
  EXPECT_EQ(gameMode, 1);
  ASSERT_TRUE(script.until([] { return mainMenu.flowState == 61; }));
}

}  // namespace
