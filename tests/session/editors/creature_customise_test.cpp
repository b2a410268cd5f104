// The creature customisation pages: the answers of their prompts with every clamp, the rows of
// page 413 by the kind of creature with their highlighting, the loot and list pages, and the
// edited fields' way through a map save and load.
#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/file.h"
#include "engine/render/idb.h"
#include "engine/text/wtext.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/boss_script.h"
#include "game/session/editors/creature_customise.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/menu_actions.h"
#include "game/session/menus/menu_page.h"
#include "game/session/menus/popups.h"
#include "game/session/menus/ui_panel.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "tests/common/test_support.h"

namespace {

// Turns each byte into one UTF-16 unit without decoding, so the texts typed in these tests have to
// be plain ASCII.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// Keeps only the low byte of each unit, so the texts compared through it must be ASCII too. The
// argument has to end in a zero unit.
std::string narrowed(const wchar* s) {
  std::string out;
  for (; *s; s++) out += char(*s);
  return out;
}

// The index of the edited record. Types 1 and 2 stay ahead of it, which the map override test
// relies on when it works out byte offsets.
constexpr int WARDEN = 3;

// The in-game stack over a bag holding one creature token of type 3, the token selected on 542.
struct Customise : ::testing::Test {
  t_menig* m = &theGameView.menu;
  itemType token = {};
  t_idb parts = {};
  t_idb* partsBefore = nullptr;
  bichoType& live() { return bichoTypes.records[WARDEN]; }
  // Fills the live record before copying it to the pristine table, so that no field counts as
  // changed when a test starts. Several tests compare against these values, or restore them, to
  // tell a refused answer from a stored one.
  void SetUp() override {
    initPopupManager(&popupManager, 0);
    itemTypes.count = 0;
    bichoTypes.count = 5;
    for (int i = 0; i < 5; i++) bichoTypes.records[i] = {};
    bichoType& w = live();
    std::strcpy(w.name, "warden");
    std::strcpy(w.name2, "Warden");
    w.bodyClass = 3;
    w.scale = 1.0f;
    w.hpMulti = w.hp = 100;
    w.team = 2;
    w.aiDefaultMode = 1;
    w.aiAttackMode = 2;
    w.attackExtra = 0;
    w.bodyColor = 0x123456;
    bichoTypesPristine.count = 5;
    for (int i = 0; i < 5; i++) bichoTypesPristine.records[i] = bichoTypes.records[i];
    // The token points at the record twice: by the name in targetName and by the index in
    // effectParam1. Both have to match record 3.
    token.kind = 4;
    token.id = 8001;
    std::strcpy(token.targetName, "warden");
    token.effectParam1 = WARDEN;
    compactItemList& list = theGameView.items;
    clearCompactItemList(&list);
    list.count = 1;
    list.entries[0].type = &token;
    list.entries[0].quantity = 1;
    partsBefore = partsImages;
    parts.imgs.count = 7 * 80;
    partsImages = &parts;
    menigOpen(m, 0, 0);
    m->mode = MENIG_IN_GAME;
    // The customisation pages find their creature through the selection on this page, so it has to
    // lie under them with the token's entry 0 selected. The list test shows that without a
    // selection page 413 has no rows and its answers change nothing.
    menuPage* bag = menigPushPage(m, 542);
    bag->selected = 0;
  }
  // The menu, the popups, the item list and the type tables are globals and would carry over into
  // the next test. The item list and partsImages also point into this fixture, so both must let go
  // of it before it is destroyed.
  void TearDown() override {
    closeAllMenuPages(m);
    m->closing = 0;
    closeAllPopups(&popupManager);
    clearCompactItemList(&theGameView.items);
    partsImages = partsBefore;
    for (int i = 0; i < 5; i++) bichoTypes.records[i] = bichoTypesPristine.records[i] = {};
    bichoTypes.count = bichoTypesPristine.count = 0;
    // Clears the first eight records, which is enough because no test here fills more than five.
    std::memset(itemTypes.records, 0, sizeof(itemType) * 8);
    itemTypes.count = 0;
  }
  // Pops everything above the bag page and builds the wanted page anew, so its rows reflect the
  // record as it is now. This ends the life of earlier pages above 542, so pointers to them or
  // their rows must not be used afterwards.
  menuPage* open(int type) {
    while (m->topPage && m->topPage->type != 542) popMenuPage(m);
    return menigPushPage(m, type);
  }
  // The answer of a row's prompt (popup action 46) typed as text.
  void answerRow(int type, int id, const std::string& text) {
    // A page that is already open is reused rather than rebuilt, so a caller that needs the rows
    // of a changed record has to call open first.
    menuPage* page = findMenuPage(m, type);
    if (!page) page = open(type);
    int i = menuItemIndexById(page, id);
    // The index alone doesn't prove that the row exists, so its id is checked. A missing row is
    // added by hand, which lets the answers of hidden rows be tested: 433 and 450, for example,
    // aren't shown for the fixture's creature, whose attackKind is 0.
    if (page->count == 0 || page->items[i].id != id) {
      addMenuItem(page, id, u"row", 0);
      i = page->count - 1;
    }
    // The answer is routed by the selected row, the typed text and the popup's result, so all
    // three have to be in place before onCustomizePrompt runs.
    page->selected = i;
    wcopy(menuTextPrompt, MENU_TEXT_PROMPT_SIZE, wide(text).c_str());
    popupManager.results[CUSTOMISE_POPUP] = POPUP_OK;
    onCustomizePrompt(m);
  }
  // Gives an empty list when the page isn't open, so a test for a missing row passes then as well;
  // pair it with a row that must be there.
  std::vector<int> ids(int type) {
    std::vector<int> out;
    const menuPage* page = findMenuPage(m, type);
    for (int i = 0; page && i < page->count; i++) out.push_back(page->items[i].id);
    return out;
  }
  // The pointer leads into the page's own rows and is null when the page or the row is missing.
  // Look the row up again after an answer or a rebuild.
  const menuItem* itemOf(int type, int id) {
    const menuPage* page = findMenuPage(m, type);
    for (int i = 0; page && i < page->count; i++)
      if (page->items[i].id == id) return &page->items[i];
    return nullptr;
  }
};

TEST_F(Customise, TypedAnswersChangeTheLiveRecordWithinTheirLimits) {
  // Some answers are stored in another form than typed. Team 0 becomes 1 and spawn condition 3
  // becomes 4, one higher each; a resistance of 150 percent is kept as 50, its distance from 100;
  // the nine digits 255000128 are read as red 255, green 0 and blue 128, giving 0xFF0080.
  const struct {
    int row;
    std::string text;
    // Reads the result back as one number, so two fields can be checked in one row: 31000 is
    // attackExtra 3 with a chance of 1000, and 505 is hpMulti 5 with hp 5, a typed 1 having been
    // raised to 5.
    std::function<int(const bichoType&)> field;
    int expected;
  } rows[] = {
      {455, "dark red", [](const bichoType& t) { return t.bodyColor; }, 0x7F0000},
      {455, "255000128", [](const bichoType& t) { return t.bodyColor; }, 0xFF0080},
      {455, "0", [](const bichoType& t) { return t.bodyColor; }, 0x999999},
      {455, "999999999", [](const bichoType& t) { return t.bodyColor; }, 0xFFFFFF},
      {455, "light blue", [](const bichoType& t) { return t.bodyColor; }, 0x0080FF},
      {2300, "0", [](const bichoType& t) { return t.resistances[0]; }, -2000},
      {2305, "Avoid", [](const bichoType& t) { return t.resistances[5]; }, -1000},
      {2316, "150", [](const bichoType& t) { return t.resistances[16]; }, 50},
      {430, "2", [](const bichoType& t) { return t.aiDefaultMode; }, 1},
      {430, "9", [](const bichoType& t) { return t.aiDefaultMode; }, 9},
      {431, "3", [](const bichoType& t) { return t.aiAttackMode; }, 2},
      {431, "5", [](const bichoType& t) { return t.aiAttackMode; }, 5},
      {432, "4", [](const bichoType& t) { return t.team; }, 2},
      {432, "0", [](const bichoType& t) { return t.team; }, 1},
      {450, "6", [](const bichoType& t) { return t.attackExtra; }, 0},
      {450, "3", [](const bichoType& t) { return t.attackExtra * 10000 + t.attackExtraChance; }, 31000},
      {427, "1", [](const bichoType& t) { return t.hpMulti * 100 + t.hp; }, 505},
      {479, "30", [](const bichoType& t) { return t.level; }, 20},
      {484, "99", [](const bichoType& t) { return t.monsterKind; }, 13},
      {441, "3", [](const bichoType& t) { return t.spawnCondition; }, 4},
      {441, "8", [](const bichoType& t) { return t.spawnCondition; }, 0},
      {445, "100", [](const bichoType& t) { return t.spawnMaxAlive; }, 64},
      {433, "10", [](const bichoType& t) { return int(std::lround(t.attackInterval * 1000)); }, 50},
  };
  for (const auto& r : rows) {
    // Every row starts from the pristine values, so an expected value equal to the old one means a
    // refusal: default mode 2 leaves 1, attack mode 3 leaves 2, team 4 leaves 2 and extra attack 6
    // leaves 0.
    live() = bichoTypesPristine.records[WARDEN];
    // Ids from 2300 upwards are resistance rows, with the index as the id less 2300: 2316 is
    // resistances[16]. They live on page 414, the others on 413.
    answerRow(r.row >= 2300 ? 414 : 413, r.row, r.text);
    EXPECT_EQ(r.field(live()), r.expected) << r.row << " " << r.text;
  }
  // The resistance page shows the special values by their editor lines and the rest in percent.
  open(414);
  answerRow(414, 2300, "0");
  answerRow(414, 2301, "Avoid");
  answerRow(414, 2302, "150");
  // The page isn't reopened after the answers, so the answer itself has to refresh the row's text.
  EXPECT_EQ(narrowed(itemOf(414, 2300)->text), narrowed(dictioEditor.getText(67)) + ":    " +
                                                   narrowed(dictioEditor.getText(24)));
  EXPECT_EQ(narrowed(itemOf(414, 2301)->text), narrowed(dictioEditor.getText(68)) + ":    " +
                                                   narrowed(dictioEditor.getText(25)));
  // The stored 50 is shown as the 150% that was typed.
  EXPECT_EQ(narrowed(itemOf(414, 2302)->text), narrowed(dictioEditor.getText(69)) + ":    150%");
}

TEST_F(Customise, SizeStoresItsScaleAndRecomputesTheHitBoxes) {
  // The typed percentage is divided by 100 after the limit of 200, and 0 counts as 100. Sizes
  // other than 100 carry an extra 0.005, so 150 gives 1.505 and 500 gives 2.005. The comparison is
  // exact, so the expected values are written as the same float sums.
  const struct {
    std::string text;
    float scale;
  } rows[] = {{"100", 1.0f}, {"150", 1.5f + 0.005f}, {"0", 1.0f}, {"500", 2.0f + 0.005f}};
  for (const auto& r : rows) {
    // Neither start value is a possible result: 0.5 shows that even a scale of 1 was really
    // stored, and -1 shows that the hit box was computed again.
    live().scale = 0.5f;
    live().hitBoxWidth = -1;
    answerRow(413, 457, r.text);
    EXPECT_EQ(live().scale, r.scale) << r.text;
    EXPECT_NE(live().hitBoxWidth, -1) << r.text;
  }
}

TEST_F(Customise, ChoosersTakeOnlyTheCellsTheyOffered) {
  // Body images: p = 28 is image 4, which takes no colour; p = 91 is image 13, which does.
  live().bodyImage = 2;
  // The chooser is opened before each choice because an answer is checked against the cells it
  // offered. The cell number is seven times the image, so 28 / 7 = 4 and 91 / 7 = 13.
  openCustomizeChooser(m, 454);
  customizeChoice = 28;
  answerRow(413, 454, "");
  EXPECT_EQ(live().bodyImage, 4);
  EXPECT_EQ(live().bodyColor, 0);
  openCustomizeChooser(m, 454);
  customizeChoice = 91;
  answerRow(413, 454, "");
  EXPECT_EQ(live().bodyImage, 13);
  // Image 4 had set the colour to 0; an image that takes a colour gets it back from the pristine
  // record, not from the live one.
  EXPECT_EQ(live().bodyColor, 0x123456);
  bichoTypesPristine.records[WARDEN].bodyColor = 0;
  openCustomizeChooser(m, 454);
  customizeChoice = 91;
  answerRow(413, 454, "");
  // With a pristine colour of 0 there is nothing to bring back, so the grey that a typed 0 also
  // gives is used.
  EXPECT_EQ(live().bodyColor, 0x999999);
  openCustomizeChooser(m, 454);
  customizeChoice = 21;  // image 3 is not offered
  answerRow(413, 454, "");
  EXPECT_EQ(live().bodyImage, 13);
  // A stale value of another chooser changes nothing either.
  openCustomizeChooser(m, 485);
  customizeChoice = 91;
  answerRow(413, 454, "");
  EXPECT_EQ(live().bodyImage, 13);

  // Two other records get nonzero template words, so a skin that took its word from either of them
  // would miss the 0 expected in each row below.
  bichoTypes.records[4].intParam500 = 77;
  bichoTypes.records[1].intParam500 = 5;
  const struct {
    int p;
    std::vector<int> look;  // imageIndex, skin light, template word, effect image, effect colour
  } skins[] = {{8, {8, 1, 0, 34, 0xB45E01}},
               {9, {9, 2, 0, 38, 136}},
               {20, {20, 1, 0, 89, 0xFFFFFF}},
               {50, {50, 2, 0, 34, 0xB45E01}}};
  // The record isn't reset between skins, so each choice has to overwrite what the last one left:
  // going from 20 to 50 must bring the effect image from 89 back to 34.
  for (const auto& s : skins) {
    openCustomizeChooser(m, 513);
    customizeChoice = s.p;
    answerRow(413, 513, "");
    const bichoType& t = live();
    EXPECT_EQ((std::vector<int>{t.imageIndex, t.intParam604, t.intParam500, t.intParam632, t.intParam636}), s.look)
        << s.p;
  }
  // Skin 21 isn't among the offered cells, so the 50 from the last row of the table stays.
  openCustomizeChooser(m, 513);
  customizeChoice = 21;
  answerRow(413, 513, "");
  EXPECT_EQ(live().imageIndex, 50);
}

TEST_F(Customise, LootNumbersStayInsideTheirSlot) {
  itemType& gem = itemTypes.records[0];
  gem = {};
  gem.id = 4200;
  gem.kind = 2;
  gem.spellFlags = 8;
  itemTypes.count = 1;
  live().lootItems[0] = &gem;
  live().lootMin[0] = 2;
  live().lootMax[0] = 5;
  live().lootChance[0] = 300;
  menuPage* loot = open(420);
  // Works like answerRow but through the loot popup's result, and it demands that the row exists
  // instead of adding it. A failed ASSERT leaves only this lambda; the test goes on after it. Row
  // ids run in fours per slot: 2601 to 2603 are the minimum, maximum and chance of slot 0, and
  // 2604 begins slot 1.
  auto type = [&](int id, const std::string& text) {
    loot->selected = menuItemIndexById(loot, id);
    ASSERT_EQ(loot->items[loot->selected].id, id);
    wcopy(menuTextPrompt, MENU_TEXT_PROMPT_SIZE, wide(text).c_str());
    popupManager.results[CUSTOMISE_LOOT_POPUP] = POPUP_OK;
    onCustomizePrompt(m);
  };
  type(2601, "9");  // above the maximum
  // The minimum is held at the slot's maximum, so 9 becomes 5 and the range never turns round.
  EXPECT_EQ(live().lootMin[0], 5);
  type(2602, "200");
  EXPECT_EQ(live().lootMax[0], 100);
  type(2603, "0");
  // Chances are kept in tenths of a percent, so the 10 stored for a typed 0 is 1 percent.
  EXPECT_EQ(live().lootChance[0], 10);
  // An empty slot's row takes no numbers.
  type(2604, "5");
  EXPECT_EQ(live().lootMin[1], 0);
  EXPECT_EQ(live().lootMax[1], 0);
  EXPECT_EQ(live().lootChance[1], 0);
}

TEST_F(Customise, Page413ShowsTheRowsOfItsKindOfCreature) {
  bichoType& w = live();
  // A sprite creature without an attack of its own.
  w.attackKind = 0;
  open(413);
  std::vector<int> rows = ids(413);
  // The rows are chosen when the page is built, so each kind of creature below is set up first and
  // the page then opened again.
  for (int id : {428, 433, 434, 450, 483, 480, 557, 552})
    EXPECT_EQ(std::count(rows.begin(), rows.end(), id), 0) << id;
  for (int id : {479, 427, 561, 457, 550, 432, 430, 431, 435, 442, 451, 452, 453, 449})
    EXPECT_EQ(std::count(rows.begin(), rows.end(), id), 1) << id;
  // A humanoid with a bow.
  w.bodyClass = 1;
  w.attackKind = 1;
  w.attackInterval = 0.5f;
  bichoTypesPristine.records[WARDEN] = w;
  open(413);
  rows = ids(413);
  for (int id : {429, 552, 428, 433, 434, 450, 440})
    EXPECT_EQ(std::count(rows.begin(), rows.end(), id), 1) << id;
  // The interval is held in seconds and shown in milliseconds: 0.5 becomes 500.
  EXPECT_EQ(narrowed(itemOf(413, 433)->text), "Attack Speed: 500 msec");
  // A boss.
  w.moveType = 31;
  w.bodyClass = 15;
  open(413);
  rows = ids(413);
  // The boss row has to come first, not merely be present.
  EXPECT_EQ(rows.front(), 483);
  for (int id : {480, 481, 482, 557}) EXPECT_EQ(std::count(rows.begin(), rows.end(), id), 1) << id;
  for (int id : {457, 432, 435, 442, 451}) EXPECT_EQ(std::count(rows.begin(), rows.end(), id), 0) << id;
}

TEST_F(Customise, ChangedFieldsShowHighlightedUntilTheReset) {
  open(413);
  EXPECT_NE(itemOf(413, 427)->colours[0], CUSTOMISED_COLOUR);
  answerRow(413, 427, "1234");
  EXPECT_EQ(live().hpMulti, 1234);
  EXPECT_EQ(narrowed(itemOf(413, 427)->text), "HP: 1234");
  EXPECT_EQ(itemOf(413, 427)->colours[0], CUSTOMISED_COLOUR);
  EXPECT_EQ(itemOf(413, 427)->colours[1], CUSTOMISED_COLOUR);
  // Only the row of the edited field is coloured; its neighbours keep their usual colour.
  EXPECT_NE(itemOf(413, 479)->colours[0], CUSTOMISED_COLOUR);
  // The reset (pending action 0) restores the pristine record.
  m->pendingAction = 0;
  popupManager.results[5] = POPUP_YES;  // the confirm popup of the stack
  // The pending action and the accepting answer have to be set before this call, which carries the
  // reset out. The pages are rebuilt afterwards so that the colours are compared with the restored
  // record.
  menigProcessInput(m);
  menigRebuildPages(m);
  EXPECT_EQ(live().hpMulti, 100);
  EXPECT_NE(itemOf(413, 427)->colours[0], CUSTOMISED_COLOUR);
}

TEST_F(Customise, LootPageForcesEquippedItemsAndReddensAnOverfullChance) {
  itemType& sword = itemTypes.records[0];
  sword = {};
  sword.id = 101;
  sword.kind = 1;
  sword.classWord = 1;
  itemType& herb = itemTypes.records[1];
  herb = {};
  herb.id = 4300;
  herb.kind = 2;
  itemTypes.count = 2;
  // Guards the set-up: the forced quantity below only applies to an item that can be equipped,
  // which depends on the sword's kind and class word.
  ASSERT_TRUE(isEquippable(&sword));
  live().lootItems[0] = &sword;
  live().lootMin[0] = 2;
  live().lootMax[0] = 3;
  live().lootChance[0] = 600;
  live().lootItems[1] = &herb;
  live().lootChance[1] = 500;
  open(420);
  // Building the page is enough to bring the stored 2 to 3 down to exactly 1; no answer was typed.
  EXPECT_EQ(live().lootMin[0], 1);
  EXPECT_EQ(live().lootMax[0], 1);
  // With its quantity fixed at 1 the sword has no minimum row, while the herb in slot 1 keeps its
  // own.
  EXPECT_EQ(itemOf(420, 2601), nullptr);
  EXPECT_NE(itemOf(420, 2605), nullptr);
  // The chances add up to 600 + 500 = 1100 tenths, or 110%, so both chance rows turn red. The text
  // gives the slot's own 50% first and the total in brackets.
  EXPECT_EQ(itemOf(420, 2603)->colours[0], 0xFF0000u);
  EXPECT_EQ(itemOf(420, 2607)->colours[0], 0xFF0000u);
  EXPECT_EQ(narrowed(itemOf(420, 2607)->text), "  Drop percentage: 50% [110%]");
  // The total is now 600 + 100 = 700 tenths, or 70%, and the red has to go.
  live().lootChance[1] = 100;
  menigRebuildPages(m);
  EXPECT_NE(itemOf(420, 2607)->colours[0], 0xFF0000u);
}

TEST_F(Customise, ListPagesSortSpawnsAndFilterLoot) {
  // This flag puts the two types on the spawn list, and the records without it stay off. With the
  // one row ahead of them that makes three.
  bichoTypes.records[1].behaviourFlags = bichoTypes.records[2].behaviourFlags = 0x100000;
  std::strcpy(bichoTypes.records[1].name, "zz");
  std::strcpy(bichoTypes.records[1].name2, "Zombie");
  std::strcpy(bichoTypes.records[2].name, "aa_bat");
  std::strcpy(bichoTypes.records[2].name2, "Bat");
  menuPage* custom = open(413);
  custom->selected = menuItemIndexById(custom, 442);
  menuPage* spawns = menigPushPage(m, 412);
  ASSERT_EQ(spawns->count, 3);
  // Bat is record 2 and Zombie record 1, so this order shows sorting by the displayed name rather
  // than by record index.
  EXPECT_EQ(narrowed(spawns->items[1].text), "Bat");
  EXPECT_EQ(narrowed(spawns->items[2].text), "Zombie");
  // The id counts the row's position, 2, not the record's index, which is 1.
  EXPECT_EQ(spawns->items[2].id, spawns->idBase + 2);
  spawns->selected = 2;
  spawns->activated = 2;
  onCustomizePagePick(m, spawns);
  // The record keeps the type's internal name, not the displayed "Zombie", and the pick closes the
  // list to return to page 413.
  EXPECT_STREQ(live().spawnTypeName, "zz");
  EXPECT_EQ(m->topPage->type, 413);

  partida.mapId = 7;
  const struct {
    // Only the first two pass: type 1 belongs to no map and type 2 to the current map 7. Type 3
    // belongs to map 9, type 4 lacks flag 8, and type 5 has a subtype outside the chosen category.
    int id, subtype, flags, customMap;
  } types[] = {{1, 1, 8, 0}, {2, 1, 8, 7}, {3, 1, 8, 9}, {4, 1, 0, 0}, {5, 3, 8, 0}};
  itemTypes.count = 0;
  for (const auto& t : types) {
    itemType& r = itemTypes.records[itemTypes.count++];
    r = {};
    r.id = t.id;
    r.subtype = t.subtype;
    r.spellFlags = t.flags;
    r.customMap = t.customMap;
  }
  open(420);
  menuPage* categories = menigPushPage(m, 421);
  categories->selected = 1;  // swords
  menuPage* list = menigPushPage(m, 422);
  std::vector<int> values;
  for (int i = 0; i < list->count; i++) values.push_back(menuItemValue(&list->items[i]));
  EXPECT_EQ(values, (std::vector<int>{1, 2}));
  partida.mapId = 0;
  // Without a selection on page 542 the pages are empty and the answers inert.
  findMenuPage(m, 542)->selected = -1;
  theGameView.items.count = 0;
  open(413);
  EXPECT_EQ(m->topPage->count, 0);
  // The page is empty, so answerRow adds the row itself and the answer does reach the handler,
  // which has to refuse it for want of a creature.
  answerRow(413, 427, "9999");
  EXPECT_EQ(live().hpMulti, 100);
}

// Every scrolled page of both editors shows its rows: the scroll area and each row are as wide
// as the inside of the frame (a scroll area of no width drew nothing).
TEST_F(Customise, ScrolledPagesShowTheirRowsInsideTheirFrames) {
  itemType& spell = itemTypes.records[itemTypes.count++];
  spell = {};
  spell.id = 5001;
  spell.spellFlags = 16 | 8;
  spell.subtype = 1;
  for (int type : {403, 402, 420, 411, 412, 421}) {
    menuPage* page = open(type);
    ASSERT_TRUE(page->scrolled) << type;
    ASSERT_GT(page->count, 0) << type;
    page->selected = 0;
    menuPageInput(page, 0, 0, 0, 0, 0, 0, 0);
    // One column of cells is taken off for the frame. Rows must match this width exactly, while
    // the scroll area may be narrower as long as it is more than half of it.
    const int inside = (page->frameColumns - 1) * UI_CELL;
    EXPECT_GT(page->scrollArea.width, inside / 2) << type;
    EXPECT_LE(page->scrollArea.width, inside) << type;
    for (int i = 0; i < page->count; i++) EXPECT_EQ(page->items[i].rect[2], inside) << type << " row " << i;
  }
}

TEST_F(Customise, EveryEditedFieldSurvivesTheMapsOverrides) {
  itemType& spell = itemTypes.records[0];
  spell = {};
  spell.id = 5001;
  spell.spellFlags = 16;
  itemType& sword = itemTypes.records[1];
  sword = {};
  sword.id = 101;
  itemTypes.count = 2;
  std::strcpy(bichoTypes.records[1].name, "imp");
  // The new name goes into the pristine record as well, so that type 1 still counts as unchanged
  // and is written as a bare entry.
  bichoTypesPristine.records[1] = bichoTypes.records[1];
  const struct {
    int row;
    const char* text;
  } answers[] = {{427, "1234"}, {428, "77"},   {429, "120"},  {552, "90"},   {433, "700"},  {434, "900"},
                 {440, "1500"}, {479, "12"},   {561, "40"},   {430, "5"},    {431, "5"},    {432, "2"},
                 {450, "8"},    {455, "blue"}, {457, "150"},  {484, "6"},    {441, "3"},    {443, "2500"},
                 {444, "9"},    {445, "4"},    {2300, "150"}, {2316, "Avoid"}};
  for (const auto& a : answers) answerRow(a.row >= 2300 ? 414 : 413, a.row, a.text);
  // These fields have no typed answer in the table above, so they are set directly on the live
  // record.
  bichoType& t = live();
  t.items[1] = &spell;
  t.weapon = &sword;
  t.invisible = t.seesInvisible = t.seenWithInfravision = 1;
  t.displayFlags |= 0x100000;
  t.bodyImage = 13;
  t.headImage = 5;
  t.behaviourFlags |= 0x100;
  std::strcpy(t.spawnTypeName, "imp");
  t.lootItems[2] = &sword;
  t.lootMin[2] = t.lootMax[2] = 1;
  t.lootChance[2] = 250;
  applySkinChoice(&t, 20);
  t.intParam604 = 1;
  // A copy, not a reference, because the live record is put back to its pristine values before the
  // list is read.
  const bichoType edited = t;

  qv_file out;
  qv_bufferFile::openForWrite(out, nullptr, 256);
  writeBichoOverrideList(out);
  // The bytes are copied before the file is closed, so reading them back doesn't depend on the
  // writer's buffer.
  const std::string bytes(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
  out.close();
  // The unchanged types before it are listed bare (their index and an end tag).
  for (uint32_t i = 1; i < uint32_t(WARDEN); i++) {
    uint32_t index = 0;
    // A bare entry takes five bytes, four for the index and one for the zero tag, and the list
    // starts at type 1. Type 2 therefore begins at byte 5, which isn't aligned for a 32-bit read,
    // so memcpy is used.
    std::memcpy(&index, bytes.data() + 5 * (i - 1), 4);
    EXPECT_EQ(index, i);
    EXPECT_EQ(bytes[5 * (i - 1) + 4], '\0');
  }
  uint32_t listed = 0;
  // After the two bare entries the edited type begins at byte 5 * 2 = 10.
  std::memcpy(&listed, bytes.data() + 5 * (WARDEN - 1), 4);
  EXPECT_EQ(listed, uint32_t(WARDEN));
  // Wipes the edits, so whatever the checks below find changed can only have come from the bytes.
  for (int i = 0; i < 5; i++) bichoTypes.records[i] = bichoTypesPristine.records[i];
  qv_file in;
  qv_bufferFile::openForRead(in, bytes.data(), int(bytes.size()));
  readBichoOverrideList(in);
  in.close();
  const bichoType& back = live();
  EXPECT_EQ(back.hpMulti, 1234);
  // Fields whose stored form differs from the typed text are compared with the copy taken before
  // writing; the plainer ones are checked against fixed numbers.
  EXPECT_EQ(back.attackDamage, edited.attackDamage);
  EXPECT_EQ(back.attackDamageSingle, edited.attackDamageSingle);
  EXPECT_EQ(back.runSpeed, edited.runSpeed);
  EXPECT_EQ(back.walkSpeed, edited.walkSpeed);
  EXPECT_EQ(back.attackInterval, edited.attackInterval);
  EXPECT_EQ(back.rangedDelay, edited.rangedDelay);
  EXPECT_EQ(back.castInterval, edited.castInterval);
  EXPECT_EQ(back.level, 12);
  EXPECT_EQ(back.hpPerExtraPlayer, 40);
  EXPECT_EQ(back.aiDefaultMode, 5);
  EXPECT_EQ(back.aiAttackMode, 5);
  // The typed 2 is stored as 3, and this stored form is what has to come back from the map.
  EXPECT_EQ(back.team, 3);
  EXPECT_EQ(back.attackExtra, 8);
  EXPECT_EQ(back.attackExtraChance, 1000);
  EXPECT_EQ(back.bodyColor, 0x0000FF);
  EXPECT_EQ(back.scale, edited.scale);
  EXPECT_EQ(back.monsterKind, 6);
  EXPECT_EQ(back.spawnCondition, 4);
  EXPECT_EQ(back.spawnInterval, edited.spawnInterval);
  EXPECT_EQ(back.spawnMaxTotal, 9);
  EXPECT_EQ(back.spawnMaxAlive, 4);
  EXPECT_EQ(back.resistances[0], 50);
  EXPECT_EQ(back.resistances[16], -1000);
  // Item references have to come back as pointers to the very records in the item table, so the
  // types must still be there when the list is read.
  EXPECT_EQ(back.items[1], &spell);
  EXPECT_EQ(back.weapon, &sword);
  EXPECT_EQ(back.invisible + back.seesInvisible + back.seenWithInfravision, 3);
  EXPECT_EQ(back.displayFlags, edited.displayFlags);
  EXPECT_EQ(back.bodyImage, 13);
  EXPECT_EQ(back.headImage, 5);
  EXPECT_EQ(back.behaviourFlags, edited.behaviourFlags);
  EXPECT_STREQ(back.spawnTypeName, "imp");
  EXPECT_EQ(back.lootItems[2], &sword);
  EXPECT_EQ(back.lootChance[2], 250);
  EXPECT_EQ(back.lootMin[2], 1);
  EXPECT_EQ(back.lootMax[2], 1);
  EXPECT_EQ(back.imageIndex, 20);
  EXPECT_EQ(back.intParam604, 1);
  EXPECT_EQ(back.intParam500, edited.intParam500);
  EXPECT_EQ(back.intParam632, 89);
  EXPECT_EQ(back.intParam636, 0xFFFFFF);
}

}  // namespace
