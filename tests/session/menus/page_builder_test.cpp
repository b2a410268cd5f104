// The page builder's pages of quests, the shop, voices, skills, the map's dialogs, multiplayer
// and groups, over the in-game stack; and the fit-width rule of the layout.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/view.h"
#include "engine/text/dictio.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/session/hud/player_controller.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/characters/save_slots.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/menu_grid.h"
#include "game/session/menus/page_builder.h"
#include "game/session/shell/app_state.h"
#include "game/session/multiplayer/group_lobby.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/session/loop/startup.h"
#include "game/rules/world/dialog_sets.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/sai_types.h"
#include "tests/common/test_support.h"

namespace {

// A dictionary file whose lines are numbered in order: the given texts, "-" elsewhere.
std::string dictionaryText(char key, std::vector<std::pair<int, const char*>> lines) {
  // The highest number decides the length: {410, "units"} and {457, "Seat"} under key 'C' give 458
  // lines, C0 to C457. An empty list still gives one line, numbered 0 and holding "-".
  int last = 0;
  for (const auto& l : lines) last = std::max(last, l.first);
  std::string out;
  for (int n = 0; n <= last; n++) {
    const char* t = "-";
    // The scan does not stop at the first match, so if a number is given twice the later text
    // wins.
    for (const auto& l : lines)
      if (l.first == n) t = l.second;
    out += key + std::to_string(n) + " " + t + "\n";
  }
  return out;
}

// Most of what these tests touch is global: the menu, the controller, the type tables, the
// configuration. SetUp brings it to a known state and opens the root page; a test then changes the
// state and pushes pages, which are built from the state at that moment. State that TearDown does
// not put back, such as questTypes and bichoTypes, has to be reset by the test that changed it.
struct Pages : ::testing::Test {
  TempWorkDir dir;
  t_menig* m = &theGameView.menu;
  bichoClient body = {};
  int savedTypeCount = 0;
  void SetUp() override {
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    setViewport(0, 0, 1024, 768);
    setView(0, 0, 1024, 768);
    gameMode = 0;
    mp_mode = 0;
    // The menu reads the player's replica through this global pointer. It points into the fixture
    // object, so TearDown has to null it before the fixture is destroyed.
    localReplica = &body;
    setConfigDefaults(&config);
    std::memset(&theGameView.controller, 0, sizeof theGameView.controller);
    theGameView.controller.canAct = 1;
    clearCompactItemList(&theGameView.items);
    mainMenu.customMapEditing = 0;
    mainMenu.arcadeMap = 0;
    mainMenu.active = 0;
    initMpPlayerRecords();
    dubbingList.count = 0;
    // With the count at 0, addType fills the table from record 0 and the lists hold just the types
    // a test adds. TearDown zeroes the first eight records and puts the count back, so a test that
    // adds more than eight types must clear the rest itself.
    savedTypeCount = itemTypes.count;
    itemTypes.count = 0;
    writeFileBytes("menu.txt", dictionaryText('M', {{383, "Empty dialog"}, {384, "Dialog"}, {600, "Shops"},
                                                   {601, "Buy here"}, {602, "Sell here"}}));
    writeFileBytes("common.txt", dictionaryText('C', {{410, "units"}, {457, "Seat"}}));
    writeFileBytes("names.txt", "I0 Sword\nI1 Shield\nI2 Arrows\nI3 Axe\n");
    writeFileBytes("quests.txt", "Q0 Find the key\nQ1 Light the lamp\n");
    languageDictios[DICTIO_MENU].init("menu.txt", 0);
    languageDictios[DICTIO_COMMON].init("common.txt", 0);
    languageDictios[DICTIO_ITEM_NAMES].init("names.txt", 0);
    languageDictios[DICTIO_QUEST_NAMES].init("quests.txt", 0);
    // The mode is set before the open, for the root page built there, and again after it, so that
    // pages pushed later see the in-game mode whatever the open left in the field.
    m->mode = MENIG_IN_GAME;
    menigOpen(m, 0, 0);
    m->mode = MENIG_IN_GAME;
  }
  void TearDown() override {
    // The pages close first, while the dictionaries, item types and replica they were built from
    // still exist.
    closeAllMenuPages(m);
    m->closing = 0;
    for (dictioKind k : {DICTIO_MENU, DICTIO_COMMON, DICTIO_ITEM_NAMES, DICTIO_QUEST_NAMES}) languageDictios[k].free();
    std::memset(itemTypes.records, 0, sizeof(itemType) * 8);
    itemTypes.count = savedTypeCount;
    localReplica = nullptr;
    gameMode = 0;
    dubbingList.count = 0;
    initMpPlayerRecords();
    webLobby.publishedListBusy = 0;
  }
  // The ids come back in row order, so comparing the result checks the order of the rows as well
  // as which ones are there.
  std::vector<int> ids(const menuPage* p) const {
    std::vector<int> out;
    for (int i = 0; i < p->count; i++) out.push_back(p->items[i].id);
    return out;
  }
  // The index found is used at once, without a check, so the id must be one that the page holds.
  const menuItem& item(const menuPage* p, int id) const { return p->items[menuItemIndexById(p, id)]; }
  // The letters in shops go to shortText and name the shops that sell the type: "ab" is sold in
  // shops a and b, "" in neither. The line picks the name from names.txt, so 2 is "Arrows". The
  // reference points into the global table, so a test can go on changing the type after adding
  // others.
  itemType& addType(int id, int line, const char* shops) {
    itemType& t = itemTypes.records[itemTypes.count++];
    std::memset(&t, 0, sizeof t);
    t.id = id;
    t.textLine = line;
    t.basePrice = 10;
    std::strncpy(t.shortText, shops, sizeof t.shortText);
    return t;
  }
  void setLevel(int level) {
    protaHead head = {};
    head.level = level;
    // Every skill has to be marked unlearned explicitly, because the zeroed head would hold 0 and
    // not SKILL_UNLEARNED. Skills 0 and 5 are then learnt, which the skills page test relies on.
    for (uint8_t& s : head.skills) s = SKILL_UNLEARNED;
    head.skills[0] = 3;
    head.skills[5] = 1;
    packProtaHead(&head, theGameView.controller.protaHead);
  }
};

std::u16string text(const menuItem& i) { return std::u16string(i.text); }

// A table of pages: each row gives the state to set, the pages to push over the root and the ids
// the last page must hold, in order. Where a page type appears in several rows, the rows differ in
// the state or in the parent page that adds or removes items.
TEST_F(Pages, EachPageHoldsTheItemsOfTheGamesState) {
  const struct {
    const char* what;
    std::vector<int> chain;  // pages pushed over the root; the last is checked
    std::function<void(Pages&)> setUp;
    std::vector<int> ids;
  } rows[] = {
      {"the shop with both services", {515}, [](Pages& f) {
         f.m->header[1] = f.m->header[2] = 1;  // both services
       }, {140, 141, 394, 565}},
      {"a plain shop", {515}, nullptr, {140, 141}},
      {"the row actions of a dialog", {442}, nullptr, {378, 379, 380, 382}},
      {"the dialogs of the map", {440}, nullptr, {377, 376, 546, 547}},
      {"the multiplayer guide", {461}, nullptr, {224, 225, 286, 317, 400, 406}},
      {"game modes", {462}, nullptr, {287, 289, 316, 288}},
      {"game modes under the published games", {470, 462}, nullptr, {333, 287, 334, 289, 316, 288}},
      {"the map source", {464}, nullptr, {230, 232, 231}},
      {"the map source while editing", {464}, [](Pages&) { mainMenu.customMapEditing = 1; }, {231}},
      {"the custom map while editing", {466}, [](Pages&) { mainMenu.customMapEditing = 1; },
       {319, 351, 549, 564, 551, 279}},
      {"the custom map as host", {466}, [](Pages&) { gameMode = 1; mp_mode = 1; }, {553, 322, 339, 275, 279}},
      {"the custom map as host of the home map", {466}, [](Pages&) { gameMode = 1; mp_mode = 4; }, {339, 275, 279}},
      {"the custom map of an arcade game", {466}, [](Pages&) { mainMenu.arcadeMap = 1; }, {339, 294, 279}},
      {"the custom map settings", {477}, nullptr, {352, 353, 424, 421, 423, 422, 562}},
      {"the custom map settings in arcade mode", {477}, [](Pages&) { mainMenu.arcadeMap = 1; },
       {352, 353, 424, 421, 423, 562}},
      {"publishing", {469}, nullptr, {324, 327, 325, 326}},
      {"publishing a published game", {469}, [](Pages&) { partida.publishState = 1; }, {324, 327, 325, 326, 323}},
      {"the published games", {470}, nullptr, {332, 330, 337}},
      {"team modes", {479}, nullptr, {555, 554}},
      {"a player's actions", {475}, nullptr, {340}},
      {"the server password", {476}, nullptr, {344, 345}},
      {"the join choices", {463}, nullptr, {226}},
      {"the other join choices", {473}, nullptr, {228}},
      {"recent server actions", {468}, nullptr, {312, 313}},
      {"the group lock", {453}, nullptr, {415, 416}},
      {"the groups entry", {430}, nullptr, {515, 516, 1839}},
      {"the web account", {431}, nullptr, {1840, 1841}},
      {"no recent servers", {467}, nullptr, {302, 227}},
      {"the map list while editing", {465}, [](Pages&) { mainMenu.customMapEditing = 1; }, {355}},
      {"the options", {512}, nullptr, {34, 38, 37, 168, 180, 425}},
      {"the options with voice dubbings", {512}, [](Pages&) { dubbingList.count = 1; },
       {34, 38, 253, 37, 168, 180, 425}},
      {"the interface options in game", {512, 514}, nullptr, {43, 45, 165, 166, 167, 338, 548}},
      {"the interface options while a custom map is edited", {512, 514},
       [](Pages&) { mainMenu.customMapEditing = 1; }, {43, 45, 165, 166, 167, 338, 548, 486}},
      {"the interface options of the title", {512, 514}, [](Pages& f) { f.m->mode = MENIG_FRONT_END; },
       {43, 45, 165, 166, 167}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row starts from a fresh root and reset globals, so no row depends on the one before.
    // The two header flags of the first row are not reset here: the plain shop after it expects
    // neither 394 nor 565, so it also relies on the reopened menu starting without them.
    closeAllMenuPages(m);
    menigOpen(m, 0, 0);
    m->mode = MENIG_IN_GAME;
    gameMode = 0;
    mp_mode = 0;
    mainMenu.customMapEditing = 0;
    mainMenu.arcadeMap = 0;
    partida.publishState = 0;
    dubbingList.count = 0;
    // The row's change comes after the resets and before the first push, because a page takes its
    // items from the state when it is pushed. The last row uses this to replace the in-game mode
    // set just above.
    if (r.setUp) r.setUp(*this);
    menuPage* p = nullptr;
    // The parents stay on the stack because a page may look at what lies under it: 462 straight
    // over the root has four items, but over 470 it also gets 333 and 334.
    for (int type : r.chain) p = menigPushPage(m, type);
    EXPECT_EQ(ids(p), r.ids);
  }
  dubbingList.count = 0;
  mainMenu.customMapEditing = 0;
}

TEST_F(Pages, DisabledReasonsAndTooltipsFollowTheState) {
  // Hosting with a second character in the game: leaving is not offered yet.
  gameMode = 1;
  mp_mode = 4;
  // Two seats with different nonzero protaId values make the second character. Item 275 then stays
  // on the page but carries a nonzero alternative, the text number of the reason why it is
  // disabled; 0 there means enabled.
  mpPlayerRecords.seatCount = 2;
  mpPlayerRecords.seats[0].protaId = 1;
  mpPlayerRecords.seats[1].protaId = 2;
  menuPage* game = menigPushPage(m, 466);
  EXPECT_EQ(ids(game), (std::vector<int>{339, 275, 279}));  // no 553 in game mode 4
  EXPECT_EQ(item(game, 275).alternative, 78);
  EXPECT_EQ(item(game, 275).tooltip, 591);
  popMenuPage(m);
  // Hosting without a game mode takes the second tooltips of the map source.
  mp_mode = 0;
  menuPage* source = menigPushPage(m, 464);
  EXPECT_EQ(item(source, 230).tooltip, 544);
  EXPECT_EQ(item(source, 232).tooltip, 756);
  EXPECT_EQ(item(source, 231).tooltip, 546);
  popMenuPage(m);
  gameMode = 0;
  // No Hamachi address: the toggle is disabled, bound to its key.
  menuPage* publishing = menigPushPage(m, 469);
  EXPECT_EQ(item(publishing, 327).alternative, 105);
  // The row holds the address of the configuration field and not a copy of its value. The cast is
  // there because boundFlag is a uint32_t pointer.
  EXPECT_EQ(item(publishing, 327).boundFlag, reinterpret_cast<uint32_t*>(&config.useHamachi));
  popMenuPage(m);
  // The published list is loading.
  webLobby.publishedListBusy = 1;
  EXPECT_EQ(item(menigPushPage(m, 470), 337).alternative, 106);
}

TEST_F(Pages, QuestsListByNameAndTheChosenOnesActionsBindItsTrackedFlag) {
  questTypes.count = 2;
  questTypes.records[0].nameLine = 0;
  questTypes.records[1].nameLine = 1;
  playerController& c = theGameView.controller;
  c.activeQuestCount = 2;
  // An active quest's type is an index into questTypes, and that record's nameLine picks the name
  // from quests.txt. Quest 1 therefore reads "Light the lamp".
  c.activeQuests[0].type = 0;
  c.activeQuests[1].type = 1;
  c.activeQuests[1].second = 1;  // not yet shown
  menuPage* list = menigPushPage(m, 507);
  ASSERT_EQ(ids(list), (std::vector<int>{2200, 2201}));
  EXPECT_EQ(text(list->items[1]), u"Light the lamp");
  // The quest not yet shown stands out in yellow, and the other one must not have that colour.
  EXPECT_EQ(list->items[1].colours[0], 0xFFFF00u);
  EXPECT_NE(list->items[0].colours[0], 0xFFFF00u);
  // The actions page takes its quest from the selected row of the list under it, so the selection
  // must be made before the push. The bound flag is that of activeQuests[1], which proves that the
  // choice was followed and not the first quest taken.
  list->selected = 1;
  menuPage* actions = menigPushPage(m, 508);
  EXPECT_EQ(ids(actions), (std::vector<int>{126, 120, 127, 121}));
  EXPECT_EQ(actions->items[0].boundFlag, reinterpret_cast<uint32_t*>(&c.activeQuests[1].tracked));
  questTypes.count = 0;
}

TEST_F(Pages, TheShopListsWhatItsLetterSellsInEachCategory) {
  setLevel(5);
  itemType& sword = addType(100, 0, "ab");
  // The sword is sold in shops a and b, and its level 9 is above the character's 5. Such an item
  // is still listed, but in red.
  sword.classWord = 1;
  sword.level = 9;  // too high for the character
  itemType& shield = addType(101, 1, "a");
  shield.classWord = 0x10;
  itemType& arrows = addType(102, 2, "a");
  arrows.subtype = 6;
  arrows.itemFlags = 0x2000;
  arrows.bundleSize = 20;
  itemType& axe = addType(103, 3, "b");  // another shop's
  axe.classWord = 2;
  m->header[0] = 'a';  // the shop's letter
  menuPage* categories = menigPushPage(m, 516);
  EXPECT_EQ(ids(categories), (std::vector<int>{145, 142, 143}));
  // The category is read from the page below, so it is selected before page 517 is pushed. The
  // shield and the arrows, sold under the same letter, then stay out of the list.
  categories->selected = menuItemIndexById(categories, 142);
  menuPage* weapons = menigPushPage(m, 517);
  // Row ids count up from 1300 and say nothing about the item; the type's own id, 100, comes from
  // menuItemValue.
  ASSERT_EQ(ids(weapons), (std::vector<int>{1300}));
  EXPECT_EQ(weapons->items[0].itemType_, &sword);
  EXPECT_EQ(menuItemValue(&weapons->items[0]), 100);  // the type the row buys
  EXPECT_EQ(weapons->items[0].colours[0], 0xFF0000u);
  EXPECT_TRUE(weapons->scrolled);
  EXPECT_EQ(weapons->visibleRows, 11);
  EXPECT_EQ(weapons->fixedWidth, 400);  // rows 40 cells wide
  popMenuPage(m);
  menuPage* thrown = menigPushPage(m, 518);
  ASSERT_EQ(thrown->count, 1);
  EXPECT_EQ(text(thrown->items[0]), u"20 Arrows units");
  EXPECT_NE(thrown->items[0].colours[0], 0xFF0000u);
}

TEST_F(Pages, ShopLettersOfTheLevelledShopsSortTheirListsByLevel) {
  const struct {
    // The three types have levels 30, 2 and 7. Letter 'a' keeps them in table order, 100, 101,
    // 102; letter 33 sorts them by rising level, 2, 7, 30, which gives 101, 102, 100.
    char letter;
    std::vector<int> order;
  } rows[] = {{'a', {100, 101, 102}}, {char(33), {101, 102, 100}}};
  for (const auto& r : rows) {
    itemTypes.count = 0;
    const char shops[2] = {r.letter, 0};
    addType(100, 0, shops).classWord = 1;
    itemTypes.records[0].level = 30;
    addType(101, 1, shops).classWord = 1;
    itemTypes.records[1].level = 2;
    addType(102, 2, shops).classWord = 1;
    itemTypes.records[2].level = 7;
    closeAllMenuPages(m);
    menigOpen(m, 0, 0);
    // The letter is written after the menu is opened, so that opening cannot reset it, and before
    // the push that reads it.
    m->header[0] = uint8_t(r.letter);
    menuPage* list = menigPushPage(m, 517);
    std::vector<int> got;
    for (int i = 0; i < list->count; i++) got.push_back(menuItemValue(&list->items[i]));
    EXPECT_EQ(got, r.order) << int(r.letter);
  }
}

TEST_F(Pages, VoicesBindTheirFlagsAndScrollPastSix) {
  // All seven names are filled in at once; the count alone decides how many are listed, so the
  // second half of the test only has to raise it.
  for (int n = 0; n < 7; n++) std::snprintf(dubbingList.names[n], DUBBING_NAME_SIZE, "voice%d", n);
  dubbingList.count = 2;
  menuPage* voices = menigPushPage(m, 533);
  EXPECT_EQ(ids(voices), (std::vector<int>{254, 1400, 1401}));
  // Row 254 comes first and owns flag 0, so voice n owns flag n + 1: voice1, in row 2, is bound to
  // dubbingFlags[2].
  EXPECT_EQ(voices->items[0].boundFlag, &config.dubbingFlags[0]);
  EXPECT_EQ(voices->items[2].boundFlag, &config.dubbingFlags[2]);
  EXPECT_EQ(text(voices->items[2]), u"voice1");
  EXPECT_FALSE(voices->scrolled);
  popMenuPage(m);
  dubbingList.count = 7;
  voices = menigPushPage(m, 533);
  // Seven voices and the leading row 254 make eight rows.
  EXPECT_EQ(voices->count, 8);
  EXPECT_TRUE(voices->scrolled);
}

TEST_F(Pages, DialogRowsShowUsedAndEmptyRowsAndPortraitsScroll) {
  dialogSet dialogs;
  clearDialogSet(dialogs);
  setDialogParagraph(dialogs.dialogs[3], u"Hello", 1);
  // The menu borrows this pointer to a local dialog set. It is nulled again before the set is
  // freed, so that no later page is built from freed paragraphs.
  m->editDialogs = &dialogs;
  menuPage* rows = menigPushPage(m, 441);
  ASSERT_EQ(rows->count, 12);
  EXPECT_EQ(rows->items[0].id, 1700);
  EXPECT_EQ(rows->items[11].id, 1711);
  EXPECT_EQ(text(rows->items[3]), u"Dialog");
  EXPECT_EQ(text(rows->items[4]), u"Empty dialog");
  EXPECT_EQ(rows->items[4].colours[0], 0x656CFFu);
  EXPECT_NE(rows->items[3].colours[0], 0x656CFFu);
  EXPECT_EQ(rows->items[0].tooltip, 615);
  popMenuPage(m);
  m->editDialogs = nullptr;
  freeDialogSet(dialogs);
  menuPage* portraits = menigPushPage(m, 443);
  EXPECT_EQ(portraits->count, 33);
  EXPECT_EQ(portraits->items[0].id, 385);
  EXPECT_EQ(text(portraits->items[0]), u"No avatar");
  // The portrait ids do not run on without a gap: counting from 385 the last of 33 rows would be
  // 417, but it is 545. Code that turns a row into an id must not simply add.
  EXPECT_EQ(portraits->items[32].id, 545);
  EXPECT_EQ(portraits->visibleRows, 18);
}

TEST_F(Pages, PlayersRecentServersAndSkillsListTheirRecords) {
  mpPlayerRecords.seatCount = 3;
  mpPlayerRecords.seats[0].protaId = 1;
  // The sizes are in bytes and include the end mark: three letters and the mark, two bytes each,
  // make 8, and "Bo" makes 6.
  std::memcpy(mpPlayerRecords.seats[0].name, u"Ana", 8);
  mpPlayerRecords.seats[2].protaId = 3;
  std::memcpy(mpPlayerRecords.seats[2].name, u"Bo", 6);
  menuPage* players = menigPushPage(m, 474);
  ASSERT_EQ(ids(players), (std::vector<int>{1100, 1101, 1102}));
  EXPECT_EQ(players->items[0].alternative, 109);
  EXPECT_EQ(players->items[2].alternative, 0);
  EXPECT_EQ(text(players->items[0]), u"Ana");
  EXPECT_EQ(text(players->items[1]), u"Seat 1");
  popMenuPage(m);
  config.ipCount = 2;
  std::memcpy(config.ipList[0].name, "home", 5);
  std::memcpy(config.ipList[0].url, "10.0.0.2", 9);
  // The literal has 17 letters and 16 are copied, which fills the field to its end. The row must
  // therefore stop at the field's size, at "sixtee", and not read on into the bytes behind it.
  std::memcpy(config.ipList[1].name, "a name of sixteen", 16);  // no end mark
  std::memcpy(config.ipList[1].url, "10.0.0.3", 9);
  menuPage* servers = menigPushPage(m, 467);
  ASSERT_EQ(ids(servers), (std::vector<int>{1000, 1001, 302, 227}));
  EXPECT_EQ(text(servers->items[0]), u"home (10.0.0.2)");
  EXPECT_EQ(text(servers->items[1]), u"a name of sixtee (10.0.0.3)");
  popMenuPage(m);
  setLevel(1);
  menuPage* skills = menigPushPage(m, 534);
  // The id carries the skill's number and not its row: skill 5 stands in the second row but has
  // idBase + 5.
  EXPECT_EQ(ids(skills), (std::vector<int>{skills->idBase + 0, skills->idBase + 5}));
  popMenuPage(m);
  menuPage* all = menigPushPage(m, 480);
  // This page ignores what the character has learnt: setLevel gave it two skills, and 27 are
  // listed.
  EXPECT_EQ(all->count, 27);  // every skill that has a name
  EXPECT_EQ(all->items[0].tooltip, skillNameId(0) + 1);
  EXPECT_EQ(all->visibleRows, 18);
}

TEST_F(Pages, InformationPagesStayOpenWithoutItems) {
  for (int type : {452, 454}) {
    menigPushPage(m, type);
    // A rebuild must not drop a page for having no items. The type is checked as well, because if
    // the page were dropped the root would be on top and the pointer alone would still pass.
    menigRebuildPages(m);
    ASSERT_NE(m->topPage, nullptr);
    EXPECT_EQ(m->topPage->type, type);
    // The groups chat's input is a text line; the group list an information page.
    EXPECT_EQ(m->topPage->kind, type == 452 ? MENU_KIND_TEXT : MENU_KIND_INFO);
    popMenuPage(m);
  }
}

TEST_F(Pages, TheLinesAfterTheParentsTitleShrinkToTheirText) {
  // Without a font, whatever an earlier test of the same process loaded.
  struct keptFont {
    t_font* font = currentFont;
    ~keptFont() { currentFont = font; }
  } kept;
  currentFont = nullptr;
  menuPage* root = m->topPage;
  addMenuItem(root, 600, u"Shops", 0);
  root->selected = root->count - 1;
  menuPage* lines = menigPushPage(m, 506);
  ASSERT_EQ(lines->count, 2);
  EXPECT_EQ(text(lines->items[0]), u"Buy here");
  EXPECT_EQ(text(lines->items[1]), u"Sell here");
  EXPECT_GE(lines->items[0].id, lines->idBase);  // no action ids
  EXPECT_TRUE(lines->fitWidth);
  // Without a font the widest text measures 0: the frame is the two extra cells.
  EXPECT_EQ(lines->frameColumns, 2);
}

// The bag page's selected cell becomes the entry's.
void pointAt(menuPage* bag, int entry) {
  bag->count = 1;
  // The cell's id is the index into the bag's entries and not the id of the item type. Page 502
  // reads it from the selected row of the page below, so this is called after the bag page is
  // pushed and before 502 is.
  bag->items[0].id = entry;
  bag->selected = 0;
}

// Page 502 is built for one bag entry in four settings: the plain bag, the sell page of a shop, a
// sale while a quest needs the item, and crafting. The items offered depend on the entry's type
// and state, on the character's level and skills, and on the pages lying below.
TEST_F(Pages, TheEntrysActionsFollowTheEntryAndTheShop) {
  setLevel(4);
  itemType& sword = addType(100, 0, "");
  sword.classWord = 1;
  sword.level = 3;
  sword.basePrice = 30;
  itemType& spell = addType(101, 1, "");
  spell.classWord = 0x100000;
  spell.subtype = 19;  // a school whose skill the character has not learnt
  itemType& scroll = addType(102, 2, "");
  scroll.subtype = 15;
  scroll.linkedItemType = &spell;
  itemType& key = addType(103, 3, "");
  key.classWord = 1024;
  key.kind = 117;
  itemType& heavy = addType(104, 0, "");
  heavy.classWord = 1;
  heavy.level = 9;
  compactItemList& bag = theGameView.items;
  bag.count = 5;
  bag.entries[0] = {&sword, 1};
  // State 106 marks the entry as equipped. It is offered 21 where the weapon that is not equipped,
  // entry 3, is offered 20.
  bag.entries[0].state = 106;
  bag.entries[1] = {&scroll, 1};
  bag.entries[2] = {&key, 1};
  bag.entries[3] = {&heavy, 2};
  bag.entries[3].quality = 50;
  bag.entries[4] = {&spell, 1};
  const struct {
    const char* what;
    int entry;
    std::vector<int> ids;
    int disabledId, reason;
    // The value is compared with the id of the key, 103, whatever its sign: 103 and -103 both add
    // item 42 at the top, while 104 adds nothing.
    int lockType = 0;  // the item a sai of the displayed room takes on use
  } rows[] = {
      {"the equipped sword", 0, {21, 23, 303, 24}, -1, 0},
      {"a scroll of an unlearnt school", 1, {25, 23, 303, 24}, 25, 11},
      {"a key of kind 117", 2, {33, 303, 24}, -1, 0},
      {"a key that a sai of the room takes", 2, {42, 33, 303, 24}, -1, 0, 103},
      {"a key that a sai of the room takes back to front", 2, {42, 33, 303, 24}, -1, 0, -103},
      {"a key of another lock", 2, {33, 303, 24}, -1, 0, 104},
      {"a sword too heavy", 3, {20, 23, 315, 303, 24}, 20, 16},
  };
  saiType lock = {};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    lock.consumedItemType = r.lockType;
    // The room keeps a pointer to the local lock, and null means no sai in that record. It is
    // nulled again after the loop, before the lock goes out of scope.
    theRoomDisplay.sais.records[7].type = r.lockType ? &lock : nullptr;
    closeAllMenuPages(m);
    menigOpen(m, 0, 0);
    pointAt(menigPushPage(m, 540), r.entry);
    menuPage* actions = menigPushPage(m, 502);
    EXPECT_EQ(ids(actions), r.ids);
    if (r.disabledId >= 0) EXPECT_EQ(item(actions, r.disabledId).alternative, r.reason);
  }
  theRoomDisplay.sais.records[7].type = nullptr;
  // On a shop's sell page: the price of the entry, a third of its value.
  closeAllMenuPages(m);
  menigOpen(m, 0, 0);
  menuPage* shop = menigPushPage(m, 515);
  // Selling is recognised by item 141 being selected on the shop page, two pages below the
  // actions. That page has to stay on the stack while the bag and the actions lie over it.
  shop->selected = menuItemIndexById(shop, 141);
  menuPage* cells = menigPushPage(m, 540);
  pointAt(cells, 0);
  menuPage* sale = menigPushPage(m, 502);
  ASSERT_EQ(ids(sale), (std::vector<int>{27}));
  EXPECT_GT(m->sellPrice, 0);
  EXPECT_EQ(text(sale->items[0]).substr(0, 1), u"+");
  EXPECT_EQ(sale->items[0].alternative, 0);
  popMenuPage(m);
  // The bag page stays open and just its cell changes. The actions page is popped and pushed again
  // for each entry, because it is built when it is pushed.
  cells->items[0].id = 4;  // a spell is not for sale
  EXPECT_EQ(ids(menigPushPage(m, 502)), (std::vector<int>{32}));
  popMenuPage(m);
  // A quest needs the sword: it is shown, not sold.
  questTypes.count = 1;
  questTypes.records[0].needKind[0] = QUEST_NEED_ITEMS;
  questTypes.records[0].needItem[0] = &sword;
  // The active quest itself needs no filling in: SetUp zeroed the controller, so
  // activeQuests[0].type is 0 and leads to the quest type set up here.
  theGameView.controller.activeQuestCount = 1;
  cells->items[0].id = 0;
  EXPECT_EQ(menigPushPage(m, 502)->items[0].alternative, 75);
  popMenuPage(m);
  questTypes.count = 0;
  // The record still points to the sword, whose item type TearDown wipes, so it is cleared here
  // and not left for a later test.
  std::memset(&questTypes.records[0], 0, sizeof questTypes.records[0]);
  // While crafting nothing is dropped or marked.
  closeAllMenuPages(m);
  menigOpen(m, 0, 0);
  menigPushPage(m, 542);
  pointAt(menigPushPage(m, 540), 3);
  // Entry 3 had 20, 23, 315, 303 and 24 over the plain bag; with the crafting page under the bag
  // only 20 and 24 remain.
  EXPECT_EQ(ids(menigPushPage(m, 502)), (std::vector<int>{20, 24}));
}

TEST_F(Pages, ACreatureTokensEntryCustomisesItsCreatureWhileTheMapIsEdited) {
  itemType& token = addType(300, 0, "");
  token.kind = 4;
  std::strcpy(token.targetName, "warden");
  // The token names its creature by the index in effectParam1. The count of 5 set below makes
  // index 3 a valid creature type.
  token.effectParam1 = 3;
  compactItemList& bag = theGameView.items;
  bag.count = 1;
  bag.entries[0] = {&token, 1};
  bichoTypes.count = 5;
  const struct {
    const char* what;
    uint32_t editing;
    int moveType;
    bool rows, skin;
  } rows[] = {
      {"a token of a plain creature", 1, 4, true, false},
      {"a token of the map's boss", 1, 31, true, true},
      {"while the map is played", 0, 31, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    mainMenu.customMapEditing = r.editing;
    bichoTypes.records[3].moveType = r.moveType;
    closeAllMenuPages(m);
    menigOpen(m, 0, 0);
    pointAt(menigPushPage(m, 540), 0);
    // The last two cases share move type 31 and differ in the editing flag, so it is the flag that
    // takes the customising rows away, and the move type that adds 512 while editing.
    const std::vector<int> got = ids(menigPushPage(m, 502));
    auto has = [&](int id) { return std::find(got.begin(), got.end(), id) != got.end(); };
    EXPECT_EQ(has(426) && has(458) && has(487), r.rows);
    EXPECT_EQ(has(512), r.skin);
  }
  mainMenu.customMapEditing = 0;
  bichoTypes.records[3].moveType = 0;
  bichoTypes.count = 0;
}

TEST_F(Pages, FramesCoverTheirRowsAndTheBagsCells) {
  // A list page's frame is as tall as its rows; the bag's grid frame as wide as its ten cells of
  // 40 px, and 20 px more where the bag is shown divided.
  menuPage* choices = menigPushPage(m, 503);
  EXPECT_GE(choices->frameRows * UI_CELL, choices->count * choices->rowHeight);
  popMenuPage(m);
  for (int divided : {0, 1}) {
    config.bagDivided2X = config.bagDivided2Y = divided;
    menuPage* bag = menigPushPage(m, 540);
    // Undivided, the grid is 400 px wide and 240 high; divided, the one gap on each axis makes it
    // 420 by 260. The next check but one ties the cells to the frame: the right edge of the tenth
    // cell must meet the frame's right edge, which fails if the gap is counted in one of them and
    // not in the other.
    EXPECT_EQ(bag->frameColumns * UI_CELL, 10 * 40 + 20 * divided);
    EXPECT_EQ(bag->frameRows * UI_CELL, 6 * 40 + 20 * divided);
    EXPECT_EQ(menuGridCellX(bag, 9) + 40, int(bag->x) + bag->frameColumns * UI_CELL);
    popMenuPage(m);
  }
  config.bagDivided2X = config.bagDivided2Y = 0;
}

TEST_F(Pages, KeyBindingsUnderThePadSetUpListOnlyThePadRows) {
  menuPage* controls = menigPushPage(m, 102);
  EXPECT_EQ(ids(controls), (std::vector<int>{420, 447, 411, 419}));
  controls->selected = menuItemIndexById(controls, 420);
  EXPECT_EQ(menigPushPage(m, 531)->count, 21);  // every binding but rows 19 and 20
  popMenuPage(m);
  controls->selected = menuItemIndexById(controls, 447);
  // The ids are 1500 plus the binding's number, so these are bindings 4 to 8, 18, 21 and 22. The
  // same page type gave 21 rows above; the row selected on the controls page makes the difference.
  EXPECT_EQ(ids(menigPushPage(m, 531)), (std::vector<int>{1504, 1505, 1506, 1507, 1508, 1518, 1521, 1522}));
  closeAllMenuPages(m);
  // In the front end with the pad on, the pad's assignment page is offered.
  mainMenu.active = 1;
  config.padEnabled = 1;
  menigOpen(m, 0, 0);
  EXPECT_EQ(ids(menigPushPage(m, 102)), (std::vector<int>{420, 447, 397, 411, 419}));
  mainMenu.active = 0;
}

TEST_F(Pages, TheRootOffersCraftingInCustomMapsAndAchievementsOnceOneIsUnlocked) {
  EXPECT_EQ(ids(m->topPage), (std::vector<int>{0, 16, 1, 4, 5, 8, 7}));
  protaHead head = {};
  head.logros[3] = 1;
  packProtaHead(&head, theGameView.controller.protaHead);
  mainMenu.customMapEditing = 1;
  // The root was built in SetUp, before the achievement and the editing flag were set, so it has
  // to be built again to show them. This refills the same page and leaves the stack as it is.
  buildMenuPage(m->topPage);
  EXPECT_EQ(ids(m->topPage), (std::vector<int>{0, 16, 1, 4, 5, 9, 10, 6, 8, 7}));
  mainMenu.customMapEditing = 0;
}

}  // namespace

namespace {

// The multiplayer character of slot 2, and its list cleared again afterwards.
struct MapRights : Pages {
  void SetUp() override {
    // The base goes first because it sets gameMode to 0 and would undo the value set here.
    // TearDown runs the other way round, its own clearing before the base's.
    Pages::SetUp();
    gameMode = 1;
    mpSaveSlots = t_saveSlotList{};
    for (auto& byMode : mainMenu.mapLists)
      for (mapList& list : byMode) clearMapList(&list);
    mainMenu.gameKind = 0;
    mainMenu.chosenSlot = 2;
  }
  void TearDown() override {
    mpSaveSlots = t_saveSlotList{};
    for (auto& byMode : mainMenu.mapLists)
      for (mapList& list : byMode) clearMapList(&list);
    lobbyLines.value = 0;
    mainMenu.chosenSlot = 0;
    Pages::TearDown();
  }
  void character(int slot, const wchar* name, bool completedTheFirstMap) {
    t_saveSlot& s = mpSaveSlots.slots[slot];
    s.used = 1;
    wcopy(s.name, SAVE_NAME_SIZE, name);
    // The completion flags are indexed by the map's place in the table of kept maps, and the
    // result is used without a check, so the id given must be in that table. 77182 is the earlier
    // map that the Cellar entries ask for.
    s.mapFlags[findCustomMapPlayer(77182, nullptr)][0] = completedTheFirstMap ? 1 : 0;
  }
};

}  // namespace

// The map list marks the maps whose completion the characters keep and bars the maps whose
// earlier map the chosen character has not completed.
TEST_F(MapRights, TheMapListMarksTheKeptMapsAndBarsThoseTheCharacterMayNotPlayYet) {
  mapList& maps = mainMenu.mapLists[0][0];
  // The last two numbers that matter here are the map's own id and the id of the map to be
  // completed first, 0 for none. Valley's id 38991 is in the table of kept maps, which gives it
  // the "* " mark.
  addMapListEntry(&maps, u"Valley", u"", u"", 4, 0, 0, "omaps/v.dat", 0, 38991, 0, 0);   // kept, open
  addMapListEntry(&maps, u"Cellar", u"", u"", 3, 3, 4, "data/c.dat", 0, 18274, 77182, 0);  // after the first
  addMapListEntry(&maps, u"Nowhere", u"", u"", 3, 0, 0, "data/n.dat", 0, 5, 501, 0);      // after an unkept map
  addMapListEntry(&maps, u"", u"", u"", 3, 0, 0, "", 0, 0, 0, 0);                          // no file
  for (bool completed : {false, true}) {
    SCOPED_TRACE(completed);
    // The same character is written to the chosen slot again on each pass and only the flag
    // changes, so the Cellar goes from barred to open while the other rows stay as they were.
    character(2, u"Bo", completed);
    closeAllMenuPages(m);
    menigOpen(m, 0, 0);
    m->mode = MENIG_FRONT_END;
    const menuPage* list = menigPushPage(m, 465);
    ASSERT_EQ(ids(list), (std::vector<int>{900, 901, 902, 903}));
    EXPECT_EQ(text(item(list, 900)), u"* Valley");
    EXPECT_EQ(text(item(list, 901)), u"Cellar");
    EXPECT_EQ(item(list, 900).alternative, 0);
    EXPECT_EQ(item(list, 901).alternative, completed ? 0 : 138);
    EXPECT_EQ(item(list, 902).alternative, 138) << "a map outside the table was never completed";
    EXPECT_EQ(item(list, 903).colours[0], 0x808080u);
  }
  // A slot that holds no character has completed nothing.
  mpSaveSlots.slots[2] = t_saveSlot{};
  closeAllMenuPages(m);
  menigOpen(m, 0, 0);
  EXPECT_EQ(item(menigPushPage(m, 465), 901).alternative, 138);
}

// On the groups screen a member joins the host's map: a character that has not completed the map
// asked for first may not join with it. No map announced, or another screen, bars nobody.
TEST_F(MapRights, OnTheGroupsScreenASlotWhoseCharacterMayNotJoinTheMapIsBarred) {
  addMapListEntry(&mainMenu.mapLists[0][0], u"Cellar", u"", u"", 3, 3, 4, "data/c.dat", 0, 18274, 77182, 0);
  // Ana has completed the earlier map and Bo has not, so the announced Cellar, 18274, bars Bo's
  // slot alone. Row ids are 800 plus the slot number.
  character(0, u"Ana", true);
  character(1, u"Bo", false);
  const struct {
    int mode;
    int32_t announced;
    int barred;
  } rows[] = {{MENIG_GROUPS, 18274, 138}, {MENIG_GROUPS, 0, 0}, {MENIG_FRONT_END, 18274, 0}};
  for (const auto& r : rows) {
    // The two values share one number in the trace: the announced id has at most five digits, so
    // the mode can be read in front of it.
    SCOPED_TRACE(r.mode * 100000 + r.announced);
    lobbyLines.value = r.announced;
    closeAllMenuPages(m);
    menigOpen(m, 0, 0);
    m->mode = r.mode;
    const menuPage* slots = menigPushPage(m, 504);
    EXPECT_EQ(item(slots, 800).alternative, 0);
    EXPECT_EQ(item(slots, 801).alternative, r.barred);
    // An empty slot is not barred here, although it has completed nothing; it is told apart by its
    // colour instead.
    EXPECT_EQ(item(slots, 802).alternative, 0) << "an empty slot";
    EXPECT_EQ(item(slots, 802).colours[0], 0x656CFFu);
  }
}
