// The page drawers of the settings, front-end and multiplayer pages, read through their text
// hook: the challenges' layouts and statuses, the save-slot details and picture, the published
// games and groups from fixture records, the map details and the dialog preview's checks.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/idb.h"
#include "engine/render/view.h"
#include "engine/text/dictio.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/save_slots.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/menu_page.h"
#include "game/session/menus/page_builder.h"
#include "game/session/menus/page_drawers.h"
#include "game/session/multiplayer/groups.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/session/shell/resources.h"
#include "game/session/loop/startup.h"
#include "game/rules/world/dialog_sets.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"

namespace {

// One text as the hook received it, with its characters narrowed to char. The tests tell drawn
// elements apart by text, column, row and colour.
struct DrawnText {
  std::string text;
  const t_uiPanel* panel;
  int column, row;
  uint32_t colour;
};
// The list is shared by the hook and the whole fixture, and drawing only appends to it. A test
// therefore clears it before a draw it wants to examine alone.
std::vector<DrawnText>& drawn() {
  static std::vector<DrawnText> list;
  return list;
}
// Narrows one character at a time by a plain cast, which keeps ASCII intact and would mangle
// anything beyond it; the fixture texts are ASCII for that reason.
void record(const wchar* text, const drawerTextCall& call) {
  std::string s;
  for (const wchar* p = text; *p; p++) s += char(*p);
  drawn().push_back({s, call.panel, call.column, call.row, call.colour});
}
// Widens byte by byte, so it is right for ASCII input alone.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string narrowOf(const wchar* t) {
  std::string s;
  for (; *t; t++) s += char(*t);
  return s;
}

// One static buffer serves all callers, so a format call overwrites the previous result: compare
// it before formatting again. Callers pass 64 or 256 as the size, and both fit.
wchar* buffer() {
  static wchar text[256];
  return text;
}

// Builds a dictionary whose line n reads "L" followed by n, with last included: key 'C' and last 2
// give "C0 L0", "C1 L1" and "C2 L2". An expected "L731" thus names the line a drawer asked for.
// The key is not part of the text, so the three dictionaries yield the same text for the same
// number.
std::string numberedDictionary(char key, int last) {
  std::string out;
  for (int n = 0; n <= last; n++) out += key + std::to_string(n) + " L" + std::to_string(n) + "\n";
  return out;
}

// Gives each test a fresh front-end page stack, numbered dictionaries and an installed text hook.
// Much of what the drawers read is global, so SetUp and TearDown together must keep one test's
// state from reaching the next.
struct Drawers : ::testing::Test {
  TempWorkDir dir;
  std::unique_ptr<t_menig> stack = std::make_unique<t_menig>();
  t_menig* m = stack.get();
  // The dictionary files have to be written before init reads them, and the dictionaries loaded
  // before a page is opened that may ask for text.
  void SetUp() override {
    setScreen(1024);
    gameMode = 0;
    mp_mode = 0;
    setConfigDefaults(&config);
    writeFileBytes("common.txt", numberedDictionary('C', 1000));
    writeFileBytes("menu.txt", numberedDictionary('M', 400));
    writeFileBytes("challenges.txt", numberedDictionary('H', 50));
    languageDictios[DICTIO_COMMON].init("common.txt", 0);
    languageDictios[DICTIO_MENU].init("menu.txt", 0);
    languageDictios[DICTIO_CHALLENGES].init("challenges.txt", 0);
    std::memset(&retos, 0, sizeof retos);
    drawn().clear();
    drawerTextHook = record;
    m->mode = MENIG_FRONT_END;
    menigOpen(m, 0, 0);
    // Set again after the open, so that the tests start in this mode whatever menigOpen leaves
    // there.
    m->mode = MENIG_FRONT_END;
  }
  // The hook goes first, so closing the pages records nothing, and the pages close before the
  // dictionaries are freed. The counts of games and groups return to zero because their entries
  // point into strings local to a test, which are gone by now.
  void TearDown() override {
    drawerTextHook = nullptr;
    closeAllMenuPages(m);
    curMenig = nullptr;
    for (dictioKind k : {DICTIO_COMMON, DICTIO_MENU, DICTIO_CHALLENGES}) languageDictios[k].free();
    publishedGames.count = 0;
    lobbyGroups.count = 0;
    gGroups.state = 0;
    gameMode = 0;
    mp_mode = 0;
    std::memset(&spSaveSlots, 0, sizeof spSaveSlots);
  }
  // Screen, viewport and view get the same size and origin, so one view unit equals one pixel and
  // positions can be compared directly.
  void setScreen(int width) {
    renderView.screenWidth = width;
    renderView.screenHeight = 768;
    setViewport(0, 0, width, 768);
    setView(0, 0, float(width), 768);
  }
  // Matches at the start of the text, so "g1" also finds "g10". The pointers lead into the shared
  // list and are valid until the next draw or clear.
  std::vector<const DrawnText*> find(const std::string& prefix) const {
    std::vector<const DrawnText*> out;
    for (const DrawnText& d : drawn())
      if (d.text.rfind(prefix, 0) == 0) out.push_back(&d);
    return out;
  }
  // Matches the whole text, so "L9" does not count "L90". The returned pointers have the same
  // short life as those of find.
  std::vector<const DrawnText*> exact(const std::string& text) const {
    std::vector<const DrawnText*> out;
    for (const DrawnText& d : drawn())
      if (d.text == text) out.push_back(&d);
    return out;
  }
  bool has(const std::string& text) const {
    for (const DrawnText& d : drawn())
      if (d.text == text) return true;
    return false;
  }
};

TEST_F(Drawers, ChallengesUseTheWideBoxesAbove1226PixelsAndShowEachStatus) {
  // One width on either side of the limit. The loop ends on 1024, so the rest of the test runs
  // with the narrow layout.
  for (int width : {1280, 1024}) {
    // The front end's view stays 1024 wide; the screen decides.
    renderView.screenWidth = width;
    menuPage* page = menigPushPage(m, 555);
    EXPECT_EQ(page->panel.columns, width == 1280 ? 99 : 78) << width;
    EXPECT_EQ(page->panel.rows, 40);
    popMenuPage(m);
  }
  retos.status[0] = 0;
  retos.status[1] = 1;
  retos.status[2] = 2;
  retos.status[3] = -1;  // a damaged byte
  // Another value outside the known statuses. Together with the -1 above it must be treated as
  // locked, which is why the count of locked texts below is RETO_COUNT - 2: challenges 1 and 2
  // alone are shown.
  retos.status[4] = 7;
  menuPage* page = menigPushPage(m, 555);
  drawn().clear();
  drawChallengesPage(page, 0);
  // Locked: only common line 731 in grey, no score.
  EXPECT_EQ(exact("L731").size(), size_t(RETO_COUNT - 2));
  for (const DrawnText* d : exact("L731")) EXPECT_EQ(d->colour, 0x808080u);
  const struct {
    int n;
    uint32_t title, text;
    int icon;
  } shown[] = {{1, 0x808080, 0x606060, 4}, {2, 0xFEAD00, 0x8080FF, 5}};
  for (const auto& s : shown) {
    ASSERT_EQ(exact("L" + std::to_string(3 * s.n)).size(), 1u) << s.n;
    EXPECT_EQ(exact("L" + std::to_string(3 * s.n))[0]->colour, s.title);
    ASSERT_EQ(exact("L" + std::to_string(3 * s.n + 1)).size(), 1u) << s.n;
    EXPECT_EQ(exact("L" + std::to_string(3 * s.n + 1))[0]->colour, s.text);
    EXPECT_TRUE(has(std::to_string(gRetoScoreLst[s.n]))) << "the best score of " << s.n;
    EXPECT_EQ(challengeIconImage(s.n, retos.status[s.n]), s.icon);
  }
  EXPECT_FALSE(has("L9")) << "challenge 3's name stays hidden";
  // -1 stands for no icon, for a damaged status as well as for a locked one.
  EXPECT_EQ(challengeIconImage(3, -1), -1);
  EXPECT_EQ(challengeIconImage(0, 0), -1);
}

TEST_F(Drawers, SaveSlotDetailsOfTheSlotUnderTheCursor) {
  // This local array hides the file's buffer() function within the test.
  wchar buffer[64];
  // 3570 seconds are 59 minutes and 30 seconds: the seconds are dropped, and with less than an
  // hour there is no hours part. L409 follows minutes and L407 hours, so the 3660 seconds below
  // give one of each.
  formatPlayTime(buffer, 64, 59 * 60 + 30);
  EXPECT_EQ(narrowOf(buffer), "59 L409");
  formatPlayTime(buffer, 64, 61 * 60);
  EXPECT_EQ(narrowOf(buffer), "1 L407, 1 L409");

  t_saveSlot& s = spSaveSlots.slots[2];
  s.used = 1;
  wcopy(s.name, SAVE_NAME_SIZE, u"Ada");
  s.level = 7;
  s.playSeconds = 3 * 3600 + 5 * 60;
  s.visitedRooms = 250;
  s.difficulty = 2;
  // -1 in all three places means that the slot stores no item types.
  s.weaponTypeId = s.secondTypeId = s.wornTypeId = -1;
  menuPage* page = menigPushPage(m, 504);
  // Item 802 belongs to slots[2], filled above; item 803, used further down, belongs to the next
  // slot, which is still empty. With hovered at -1 the selection alone decides which slot is
  // described.
  page->selected = menuItemIndexById(page, 802);
  page->hovered = -1;
  drawn().clear();
  drawSaveSlotsPage(page, 0);
  EXPECT_TRUE(has("Ada"));
  EXPECT_TRUE(has("L251 7"));
  EXPECT_TRUE(has("L525: L153"));
  // 11100 seconds split into 3 hours and 5 minutes.
  EXPECT_TRUE(has("L252: 3 L407, 5 L409"));
  EXPECT_TRUE(has("L324: 100 %"));
  // A slot of a version before the choice was stored shows none.
  s.difficulty = -1;
  drawn().clear();
  drawSaveSlotsPage(page, 0);
  EXPECT_TRUE(find("L525").empty());
  EXPECT_TRUE(has("L251 7"));
  // An empty slot under the cursor shows nothing.
  page->selected = menuItemIndexById(page, 803);
  drawn().clear();
  drawSaveSlotsPage(page, 0);
  EXPECT_FALSE(has("Ada"));
}

TEST_F(Drawers, PublishedGamesListAnotherVersionDisabledAndUnknownIndexesSafely) {
  std::vector<std::u16string> keep;
  // Keeps the text alive in the vector and hands out a pointer to it, as the game's fields are
  // non-const pointers that the test must back with storage.
  auto owned = [&](const char16_t* t) {
    keep.emplace_back(t);
    return const_cast<wchar*>(keep.back().c_str());
  };
  // The reserve is needed for correctness: short strings keep their characters inside the string
  // object, so a reallocation would leave earlier pointers dangling. Three games with four texts
  // each need 12 places of the 16.
  keep.reserve(16);
  publishedGames.count = 3;
  // The first game is ordinary, the second differs in its version, and the third has a map, mode
  // and language outside the known ranges.
  const struct {
    int ver, map, mode, lng;
    const char16_t *desc, *custom;
  } games[] = {{GAME_VERSION, 0, 0, 2, u"Night run", u""},
               {15005, 0, 0, 1, u"Old one", u""},
               {GAME_VERSION, 999, 77, 99, u"", u""}};
  for (int n = 0; n < 3; n++) {
    publishedGame& g = publishedGames.entries[n];
    std::memset(&g, 0, sizeof g);
    g.ver = games[n].ver;
    g.map = games[n].map;
    g.mode = games[n].mode;
    g.lng = games[n].lng;
    g.desc = owned(games[n].desc);
    g.customMapName = owned(games[n].custom);
    g.nick = owned(u"host");
    g.ip = owned(u"10.0.0.1");
    g.time = 30;
  }
  menuPage* page = menigPushPage(m, 470);
  menigPushPage(m, 471);
  drawn().clear();
  // The result is a set of flags, so the one of interest is masked out.
  EXPECT_EQ(drawMpGameListPage(page, 0) & MP_LIST_GONE, 0);
  ASSERT_EQ(menuItemIndexById(page, 702) >= 0, true);
  // Item 700 + n is the row of game n. A non-zero alternative marks the row as disabled; unknown
  // indexes alone, as in the third game, do not cause that.
  EXPECT_EQ(page->items[menuItemIndexById(page, 700)].alternative, 0);
  EXPECT_NE(page->items[menuItemIndexById(page, 701)].alternative, 0) << "another version";
  EXPECT_EQ(page->items[menuItemIndexById(page, 702)].alternative, 0);
  EXPECT_TRUE(has("Night run"));
  // Languages are stored as the list's index + 1: 2 is the list's second row, 1 its first.
  EXPECT_EQ(exact("L170").size(), 1u) << "the first game's language";
  // The line is 168 + lng: 2 gives L170 and 1 gives L169.
  EXPECT_EQ(exact("L169").size(), 1u) << "the second game's language";
  EXPECT_TRUE(has("30 L409"));
  // The third game: no name, a map outside the built-in list, a mode and language unknown.
  EXPECT_GE(find("L599").size(), 2u) << "its name and its map";
  for (const DrawnText& d : drawn()) {
    // Row 10 is the third game's. Text is accepted there in three columns alone, so an unknown
    // mode or language must not add one in a column of its own.
    if (d.row != 6 + 4) continue;
    EXPECT_TRUE(d.column == 2 || d.column == 15 || d.column == 61) << d.text << " at column " << d.column;
  }
  // The table emptied under the page: the stack is told.
  publishedGames.count = 1;
  EXPECT_NE(drawMpGameListPage(page, 0) & MP_LIST_GONE, 0);
  // Ages are in minutes: 0 reads as less than one minute, 1560 minutes (26 hours) as more than 24
  // hours, and 180 as exactly 3 hours.
  formatGameAge(buffer(), 64, 0);
  EXPECT_EQ(narrowOf(buffer()), "<1 L409");
  formatGameAge(buffer(), 64, 26 * 60);
  EXPECT_EQ(narrowOf(buffer()), ">24 L407");
  formatGameAge(buffer(), 64, 3 * 60);
  EXPECT_EQ(narrowOf(buffer()), "3 L407");
}

TEST_F(Drawers, GroupListFillsItsItemsOnceAndDrawsAtMost31Groups) {
  std::vector<std::u16string> names;
  // Room for all 40 names up front, since a reallocation would move the short strings and break
  // the nick pointers already stored.
  names.reserve(40);
  lobbyGroups.count = 40;
  for (int n = 0; n < 40; n++) {
    names.push_back(u"g" + wide(std::to_string(n)));
    lobbyGroup& g = lobbyGroups.entries[n];
    std::memset(&g, 0, sizeof g);
    g.nick = const_cast<wchar*>(names.back().c_str());
    g.locked = n == 1;
    g.players = 2;
    g.lng = -1;
  }
  // State 12 makes the drawer fill the page's items; it then moves on to 13, so the list is not
  // built again on the next draw.
  gGroups.state = 12;
  menuPage* page = menigPushPage(m, 454);
  drawn().clear();
  drawGroupInfoPage(page, 0);
  EXPECT_EQ(gGroups.state, 13);
  EXPECT_EQ(page->count, GROUPS_DRAWN_MAX);
  EXPECT_EQ(page->items[0].id, 2500);
  EXPECT_EQ(page->items[1].alternative, 140) << "locked";
  // Groups count from zero, so g30 is the thirty-first and last one drawn, although 40 are in the
  // table.
  EXPECT_TRUE(has("g30"));
  EXPECT_FALSE(has("g31"));
  // The prefix also matches g10 to g19, but groups are drawn in order, so the first match is g1
  // itself.
  EXPECT_EQ(find("g1")[0]->colour, 0x808080u) << "a locked group's name is grey";
  EXPECT_EQ(find("L831").size(), size_t(GROUPS_DRAWN_MAX)) << "no language";
  EXPECT_EQ(find("<no description>").size(), size_t(GROUPS_DRAWN_MAX));
  // State 10 closes the page.
  gGroups.state = 10;
  // This draw closes its own page, so the page pointer must not be used afterwards.
  drawGroupInfoPage(page, 0);
  EXPECT_EQ(findMenuPage(m, 454), nullptr);
}

TEST_F(Drawers, MapDetailsShowThePlayersRangeOrOnlyTheMissingPrerequisite) {
  mapListEntry e = {};
  // The two digits are the bounds of a range: 24 reads as 2-4 players. A single digit is an exact
  // number, and 1 has a line of its own.
  e.players = 24;
  formatMapPlayers(buffer(), 256, e);
  EXPECT_EQ(narrowOf(buffer()), "L757 2-4 L758");
  e.players = 1;
  formatMapPlayers(buffer(), 256, e);
  EXPECT_EQ(narrowOf(buffer()), "L759");
  e.players = 3;
  e.levelMin = 2, e.levelMax = 9;
  formatMapPlayers(buffer(), 256, e);
  EXPECT_EQ(narrowOf(buffer()), "L757 3 L758 (L760 2 - 9)");
  // The same entry with the same level range: the arcade flag alone removes the part in brackets.
  e.arcade = 1;
  formatMapPlayers(buffer(), 256, e);
  EXPECT_EQ(narrowOf(buffer()), "L757 3 L758");

  // The lists are global and may hold entries already, so they are emptied before use and again at
  // the end.
  for (int mode = 0; mode < MAP_LIST_MODES; mode++)
    for (int source = 0; source < MAP_LIST_SOURCES; source++) clearMapList(&mainMenu.mapLists[mode][source]);
  addMapListEntry(&mainMenu.mapLists[0][0], u"Cellar", u"Bo", u"Dark stairs", 4, 0, 0, "omaps/a.dat", 0, 501, 0, 0);
  // The 501 near the end is the id given to Cellar above, which makes Cellar the prerequisite of
  // Tower.
  addMapListEntry(&mainMenu.mapLists[0][0], u"Tower", u"Bo", u"High up", 4, 0, 0, "omaps/b.dat", 0, 502, 501, 0);
  // With no slot chosen, the prerequisite counts as not completed.
  mainMenu.chosenSlot = -1;
  menuPage* guide = menigPushPage(m, 461);
  menuPage* maps = menigPushPage(m, 465);
  addMenuItem(maps, 900, u"Cellar", 0);
  addMenuItem(maps, 901, u"Tower", 0);
  // Counted from the end, because the two items were just appended: the last is Tower, and count -
  // 2 further down is Cellar.
  maps->selected = maps->count - 1;
  drawn().clear();
  drawMpGuidePage(guide, 0);
  EXPECT_TRUE(has("You must first complete the dungeon 'Cellar'"));
  // A missing prerequisite replaces the details: neither the author line nor the description may
  // appear.
  EXPECT_TRUE(find("L604").empty());
  EXPECT_FALSE(has("High up"));
  maps->selected = maps->count - 2;
  drawn().clear();
  drawMpGuidePage(guide, 0);
  EXPECT_TRUE(has("L604 Bo"));
  EXPECT_TRUE(has("Dark stairs"));
  EXPECT_TRUE(has("L757 4 L758"));
  // The details are those of the list the page shows, the chosen source's.
  addMapListEntry(&mainMenu.mapLists[0][2], u"Valley", u"Cy", u"Green hills", 2, 0, 0, "maps/v.dat", 0, 0, 0, 0);
  // gameKind picks the source, so the details now come from mapLists[0][2], whose one entry is
  // Valley, although the page's items were added for the other list.
  mainMenu.gameKind = 2;
  maps->selected = 0;
  drawn().clear();
  drawMpGuidePage(guide, 0);
  EXPECT_TRUE(has("L604 Cy"));
  EXPECT_TRUE(has("Green hills"));
  EXPECT_FALSE(has("Dark stairs"));
  mainMenu.gameKind = 0;
  for (int mode = 0; mode < MAP_LIST_MODES; mode++)
    for (int source = 0; source < MAP_LIST_SOURCES; source++) clearMapList(&mainMenu.mapLists[mode][source]);
}

TEST_F(Drawers, DialogPreviewReadsRows0To11AndChecksThePortrait) {
  std::vector<t_img> images(5);
  t_idb portraits = {};
  portraits.imgs.list = images.data();
  portraits.imgs.count = 5;
  // The global is swapped for a local database, so it has to be put back before the test ends and
  // the local goes out of scope.
  t_idb* saved = portraitsImages;
  portraitsImages = &portraits;
  // With five images the usable indexes are 1 to 4: 5 is the first past the end, and 0 is reserved
  // for no portrait.
  EXPECT_EQ(dialogPortraitImage(3), 3);
  EXPECT_EQ(dialogPortraitImage(9999), -1);
  EXPECT_EQ(dialogPortraitImage(5), -1);
  EXPECT_EQ(dialogPortraitImage(0), -1) << "no portrait";
  EXPECT_EQ(dialogPortraitImage(-3), -1);

  auto rows = std::make_unique<menuPage>();
  std::memset(rows.get(), 0, sizeof *rows);
  for (int id : {1700, 1711, 1712}) addMenuItem(rows.get(), id, u"row", 0);
  // The row comes from the item's id, not its position: item 1 has id 1711, which gives 11, while
  // item 2 has id 1712, which would give 12 and is refused.
  rows->selected = 1;
  EXPECT_EQ(dialogPreviewRow(rows.get()), 11);
  rows->selected = 2;
  EXPECT_EQ(dialogPreviewRow(rows.get()), -1) << "past the set";

  // Drawn over a dialog set: row 12 draws no text, and a portrait past the database draws the
  // black box instead of reaching the image lookup.
  dialogSet set = {};
  setDialogParagraph(set.dialogs[11], u"Last words", 1);
  // The portrait number 120 lies past the five images of the local database.
  set.dialogs[11].flag = 120;
  m->editDialogs = &set;
  menuPage* page = menigPushPage(m, 440);
  menuPage* list = menigPushPage(m, 441);
  list->selected = 11;
  drawn().clear();
  drawDialogPreviewPage(page, 0);
  EXPECT_TRUE(has("Last words"));
  // A row id past the set, as a damaged map or a host might leave selected.
  list->items[11].id = 1712;
  drawn().clear();
  drawDialogPreviewPage(page, 0);
  EXPECT_FALSE(has("Last words"));
  // The stack must let go of the set before it is freed, as the set is local to this test.
  m->editDialogs = nullptr;
  freeDialogSet(set);
  portraitsImages = saved;
}

TEST_F(Drawers, OptionsFrameParksTheTooltipOrPutsItUnderTheSoundVideoAndInterfacePages) {
  menuPage* options = menigPushPage(m, 512);
  drawFramePage512(options, 0);
  // 1 means the tooltip is parked off screen, 2 that it is placed under one of the sub-pages.
  EXPECT_EQ(m->tooltipPlaced, 1);
  EXPECT_LT(m->tooltipPanel.x, -1000) << "off screen";
  // In the front end the options sit 10 pixels inside the centred frame.
  EXPECT_EQ(options->x, float((1024 - 680) / 2 - 10 + 10 + 10));
  for (int type : {527, 513, 514}) {
    SCOPED_TRACE(type);
    menuPage* sub = menigPushPage(m, type);
    drawFramePage512(options, 0);
    EXPECT_EQ(m->tooltipPlaced, 2);
    EXPECT_EQ(m->tooltipPanel.columns, sub->frameColumns);
    EXPECT_EQ(m->tooltipPanel.rows, type == 514 ? 15 : 11);
    // The bottom edge is y plus the frame's rows in pixels. The - 1 with a strict comparison lets
    // the tooltip start exactly on that edge.
    EXPECT_GT(m->tooltipPanel.y, int(sub->y) + sub->frameRows * UI_CELL - 1) << "under the page";
    popMenuPage(m);
  }
}

TEST_F(Drawers, TheStackCountsTheDrawersPanelsUnderTheMouse) {
  menuPage* options = menigPushPage(m, 512);
  // The input state is global, so it is kept here and restored at the end.
  const t_inputState saved = inputState;
  // The window's pixels are the front end's view here (1024 x 768 at the origin).
  inputState.rawMouse.x = int(options->x) + 5;
  inputState.rawMouse.y = int(options->y) + 5;
  menigDraw(m);
  EXPECT_EQ(m->panelsUnderMouse, 1);
  // Well to the left of the options, which begin at x 182. The count must drop back to 0, which
  // shows that each draw counts afresh instead of adding up.
  inputState.rawMouse.x = 2;
  inputState.rawMouse.y = 2;
  menigDraw(m);
  EXPECT_EQ(m->panelsUnderMouse, 0);
  inputState = saved;
}

TEST_F(Drawers, NewGameDescriptionsFollowTheChoiceClampedToEightLines) {
  // The line is the choice plus 105, held between 256 and 263: 151 gives 256 and 158 gives 263,
  // while 140 would give 245 and 400 would give 505, so both are clamped.
  const int cases[][2] = {{151, 256}, {154, 259}, {140, 256}, {158, 263}, {400, 263}};
  for (const auto& c : cases) EXPECT_EQ(newGameDescriptionLine(c[0]), c[1]) << c[0];
  menuPage* page = menigPushPage(m, 528);
  page->selected = menuItemIndexById(page, 153);
  drawn().clear();
  drawEntryChoicePage(page, 0);
  EXPECT_TRUE(has("L258"));
}

// The page opens on its own before a search pushes the loading page: the table still draws.
TEST_F(Drawers, ThePublishedGamesDrawBeforeTheirLoadingPageOpens) {
  // Page 471 is left out here on purpose; the earlier test of this list pushes it on top.
  menuPage* page = menigPushPage(m, 470);
  drawn().clear();
  EXPECT_EQ(drawMpGameListPage(page, 0) & MP_LIST_GONE, 0);
  EXPECT_TRUE(has("L514")) << "the name heading";
}

// The filter row names what the list asks for: every name and map, the mode filter, and the
// language of the request (every language when none is known or all are asked for).
TEST_F(Drawers, ThePublishedGamesFilterRowNamesWhatTheListAsksFor) {
  menuPage* page = menigPushPage(m, 470);
  // A chat language of 2 gives L170. With chat at 0 the game language takes over, so 3 gives L171.
  // The flag for all languages wins over a chat language that is set and gives L331, as does
  // having neither.
  const struct {
    int chat, game, todas;
    const char* language;
  } rows[] = {{0, 0, 0, "(L331)"}, {2, 0, 0, "(L170)"}, {0, 3, 0, "(L171)"}, {2, 0, 1, "(L331)"}};
  for (const auto& r : rows) {
    config.languageChat = r.chat;
    config.languageGame = r.game;
    config.languageChatTodas = r.todas;
    drawn().clear();
    drawMpGameListPage(page, 0);
    // Collected in drawing order, so the comparison checks the order of the four filters as well
    // as their texts.
    std::vector<std::string> filters;
    for (const DrawnText& d : drawn())
      if (d.row == 3) filters.push_back(d.text);
    EXPECT_EQ(filters, (std::vector<std::string>{"(L831)", "(L831)", "(L333)", r.language}))
        << "chat " << r.chat << " game " << r.game << " all " << r.todas;
  }
}

// The table lies below the pages open before it: none of them covers its headings or rows.
TEST_F(Drawers, ThePublishedGamesLieBelowTheOpenPages) {
  std::vector<std::u16string> keep;
  // One place for each of the four texts below, so that no reallocation moves a string already
  // pointed to.
  keep.reserve(4);
  publishedGames.count = 1;
  publishedGame& g = publishedGames.entries[0];
  std::memset(&g, 0, sizeof g);
  for (wchar** t : {&g.desc, &g.customMapName, &g.nick, &g.ip}) {
    keep.emplace_back(u"x");
    *t = const_cast<wchar*>(keep.back().c_str());
  }
  g.ver = GAME_VERSION;
  menuPage* guide = menigPushPage(m, 461);
  menigPushPage(m, 467);
  menuPage* list = menigPushPage(m, 470);
  // The stack's frame: the pages take their places, the table its own.
  menigDraw(m);
  menigDraw(m);
  const int row = menuItemIndexById(list, 700);
  ASSERT_GE(row, 0);
  for (int i = 0; i < m->pageCount; i++) {
    const menuPage& open = m->pages[i];
    // Entries of closed pages may still hold old positions, so they are skipped, as is the table
    // itself.
    if (!open.active || &open == list) continue;
    // The table's frame, six rows and its edge above the first game: headings and filters too.
    EXPECT_GE(list->items[row].rect[1] - 7 * UI_CELL, int(open.y) + open.frameRows * UI_CELL)
        << "page " << open.type << " at " << open.y << " rows " << open.frameRows;
  }
  // The first term is the top of the table's frame, seven cells above the first game; the table is
  // 53 cells high from there.
  EXPECT_LE(list->items[row].rect[1] - 7 * UI_CELL + 53 * UI_CELL, int(renderView.viewHeight)) << "the table stays in the view";
  (void)guide;
  // The entry points into strings that die with this test, so the table is emptied.
  publishedGames.count = 0;
}

// The table is drawn only for its open page: a closed one is a fault of the caller.
TEST_F(Drawers, ThePublishedGamesTableRefusesAClosedPage) {
  menuPage* page = menigPushPage(m, 470);
  popMenuPage(m);
  ASSERT_EQ(page->active, 0);
  // Caught by hand instead of with a throw macro, because the message is checked too. FAIL returns
  // from the test and throws nothing, so it cannot end up in the handler.
  try {
    drawMpGameListPage(page, 0);
    FAIL() << "drawn for a closed page";
  } catch (const AppErrorException& e) {
    EXPECT_STREQ(e.what(), "page mp list partidas not opened");
  }
}

// The slot's picture: the starting body carries the stored weapon, second and worn types; an id
// no type carries (an old or damaged header) leaves that place empty.
struct SlotPicture : SampleWorldTest {};

TEST_F(SlotPicture, TheStartingBodyCarriesTheStoredTypesAndLeavesUnknownIdsOut) {
  // Records 1 and 2 are read below, so the test stops here if the sample content has too few
  // types.
  ASSERT_GT(itemTypes.count, 2);
  t_saveSlot slot = {};
  slot.used = 1;
  wcopy(slot.name, SAVE_NAME_SIZE, u"Ada");
  slot.weaponTypeId = itemTypes.records[1].id;
  slot.secondTypeId = itemTypes.records[2].id;
  slot.wornTypeId = -1;
  bichoClient* c = prepareSlotPicture(slot, 100, 200);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->type, &bichoTypes.records[findBichoType(&bichoTypes, "brom", 1)]);
  EXPECT_EQ(c->facing, 1);
  EXPECT_EQ(c->state, 0);
  // The weapon is held as an index into the item types, the second item as a pointer to its
  // record; both were found from the stored ids.
  EXPECT_EQ(c->heldItemType, 1);
  EXPECT_EQ(c->offhandItem, &itemTypes.records[2]);
  EXPECT_EQ(c->shownItem, nullptr);
  // Neither id belongs to a type. The weapon then falls back to index 0 and the second item to
  // null, and nothing of the first picture may remain.
  slot.weaponTypeId = 987654;
  slot.secondTypeId = -7;
  c = prepareSlotPicture(slot, 100, 200);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->heldItemType, 0);
  EXPECT_EQ(c->offhandItem, nullptr);
  EXPECT_EQ(c->weaponSprite.image, nullptr);
}

}  // namespace
