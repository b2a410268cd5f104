// The character sheet and the statistics page, read through the drawers' text hook: which skills
// get rows and items, where the rows stand, and the texts and colours of the sheet's cells.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/view.h"
#include "engine/text/dictio.h"
#include "game/session/hud/player_controller.h"
#include "game/rules/characters/prota.h"
#include "game/session/menus/character_pages.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/menu_page.h"
#include "game/session/menus/page_builder.h"
#include "game/session/menus/page_drawers.h"
#include "game/session/menus/ui_panel.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "tests/common/test_support.h"

namespace {

// Builds the character sheet and the statistics page from a made-up character and checks the items
// and the drawn text without looking at pixels. A hook in the text drawers records each text with
// its cell and colour in one shared list, and the tests look cells up in that list. The character
// goes through its packed form in the view's controller, so a change to it shows after the next
// build. Dictionary lines are numbered, so that an expected text names the line it came from.
struct DrawnText {
  std::string text;
  int column, row;
  uint32_t colour;
};
// The hook is a plain function and can't reach the fixture, so the list lives in a function that
// both can call.
std::vector<DrawnText>& drawn() {
  static std::vector<DrawnText> list;
  return list;
}
void record(const wchar* text, const drawerTextCall& call) {
  std::string s;
  // Narrowing each character is enough here because the test dictionaries and the numbers are
  // plain ASCII.
  for (const wchar* p = text; *p; p++) s += char(*p);
  drawn().push_back({s, call.column, call.row, call.colour});
}

// Common line n reads "L<n>".
std::string numberedDictionary(char key, int last) {
  std::string out;
  // Each line is the key letter with its number, a space and the text: with 'C' and 5 it is "C5
  // L5".
  for (int n = 0; n <= last; n++) out += key + std::to_string(n) + " L" + std::to_string(n) + "\n";
  return out;
}

// Holds one character and one page, and sets every global that the pages read. Tests change the
// head, then call build or drawSheet, and read the cells with textAt and colourAt.
struct CharacterPages : ::testing::Test {
  TempWorkDir dir;
  std::unique_ptr<menuPage> page = std::make_unique<menuPage>();
  protaHead head = {};
  void SetUp() override {
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    setViewport(0, 0, 1024, 768);
    setView(0, 0, 1024, 768);
    gameMode = 0;
    setConfigDefaults(&config);
    // The files have to be written before the dictionaries are initialised from them.
    writeFileBytes("common.txt", numberedDictionary('C', 300));
    writeFileBytes("menu.txt", numberedDictionary('M', 20));
    languageDictios[DICTIO_COMMON].init("common.txt", 0);
    languageDictios[DICTIO_MENU].init("menu.txt", 0);
    std::memset(&theGameView.controller, 0, sizeof theGameView.controller);
    // Unlearned is a value of its own, different from level 0, so all skills are set to it before
    // the first twelve get level 1.
    for (uint8_t& s : head.skills) s = SKILL_UNLEARNED;
    for (int s = 0; s < 12; s++) head.skills[s] = 1;
    head.level = 1;
    drawn().clear();
    drawerTextHook = record;
  }
  void TearDown() override {
    // The hook is global and is removed so that later tests in the same program don't record into
    // this list.
    drawerTextHook = nullptr;
    gameMode = 0;
    curMenig = nullptr;
    for (dictioKind k : {DICTIO_COMMON, DICTIO_MENU}) languageDictios[k].free();
  }
  // The pages read the packed copy in the controller, so the head has to be packed again after
  // every change.
  void publish() { packProtaHead(&head, theGameView.controller.protaHead); }
  void build(int type) {
    publish();
    // Clears the items and flags of an earlier build, since tests build the same page several
    // times.
    std::memset(page.get(), 0, sizeof *page);
    page->type = type;
    page->active = 1;
    buildMenuPage(page.get());
  }
  void drawSheet() {
    build(550);
    // Cleared after the build, so that the list holds just what the drawing itself writes.
    drawn().clear();
    drawCharacterSheetPage(page.get(), 0);
  }
  // The text drawn at a cell.
  const DrawnText* at(int column, int row) const {
    for (const DrawnText& d : drawn())
      if (d.column == column && d.row == row) return &d;
    return nullptr;
  }
  std::string textAt(int column, int row) const {
    const DrawnText* d = at(column, row);
    return d ? d->text : "<none>";
  }
  uint32_t colourAt(int column, int row) const {
    const DrawnText* d = at(column, row);
    // A marker for an empty cell that equals none of the colours expected here, so a missing text
    // fails the comparison.
    return d ? d->colour : 0xDEAD;
  }
  void setWord(int n, int32_t value) {
    uint8_t* b = theGameView.controller.statistics + 4 * n;
    // Stores the word's lowest byte first. The cast to unsigned keeps the shift well defined for
    // negative values.
    for (int i = 0; i < 4; i++) b[i] = uint8_t(uint32_t(value) >> (8 * i));
  }
};

TEST_F(CharacterPages, SkillRowsAndItemsComeFromOneListOfTheVisibleSkills) {
  const struct {
    const char* what;
    int multiplayer;
    std::vector<std::pair<int, int>> levels;  // skill, level over the fixture's 0..11 at 1
    // Rows are two apart, with one more row before skills 8 and 12. The extra step belongs to the
    // skill and not to the count: with skill 2 hidden by level 99, skill 3 moves up to row 7 and
    // skill 7 to 15, and skill 8 still skips to 18. Level 0 counts as learned, so skill 12 gets
    // row 29.
    std::vector<int> skills, rows;
  } cases[] = {
      {"skills 12..19 unlearned", 0, {},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       {3, 5, 7, 9, 11, 13, 15, 17, 20, 22, 24, 26}},
      {"a fixed skill leaves the rows after it in place", 0, {{2, 99}},
       {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       {3, 5, 7, 9, 11, 13, 15, 18, 20, 22, 24}},
      {"skill 9 is absent in multiplayer", 1, {},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11},
       {3, 5, 7, 9, 11, 13, 15, 17, 20, 22, 24}},
      {"a learned skill 12 comes after the second gap", 0, {{12, 0}},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {3, 5, 7, 9, 11, 13, 15, 17, 20, 22, 24, 26, 29}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Called again by hand to undo the levels of the previous case. It also sets the mode to 0, so
    // the case's mode has to come after it.
    SetUp();
    gameMode = c.multiplayer ? 1 : 0;
    for (auto [skill, level] : c.levels) head.skills[skill] = uint8_t(level);
    build(550);
    skillRow rows[SKILL_ROWS_MAX];
    const int count = listSkillRows(head, c.multiplayer, rows);
    // Both counts are asserted because the loop below indexes the expected lists and the page's
    // items with them.
    ASSERT_EQ(count, int(c.skills.size()));
    ASSERT_EQ(page->count, count);
    EXPECT_EQ(page->ownRects, 1);
    for (int k = 0; k < count; k++) {
      EXPECT_EQ(rows[k].skill, c.skills[k]) << k;
      EXPECT_EQ(rows[k].row, c.rows[k]) << k;
      EXPECT_EQ(page->items[k].id, skillRowId(c.skills[k])) << k;
      // Column 1, three cells wide and two rows high, on the row.
      int x = 1, y = c.rows[k], w = 3, h = 2;
      // Converts the cells to pixels in place. A cell is 10 pixels here, so 3 by 2 cells become
      // the 30 by 20 checked below.
      uiPanelCellToPixels(&page->panel, &x, &y, &w, &h);
      const int32_t* r = page->items[k].rect;
      EXPECT_EQ(r[0], x);
      EXPECT_EQ(r[1], y);
      EXPECT_EQ(r[2], 30);
      EXPECT_EQ(r[3], 20);
    }
  }
  EXPECT_EQ(skillRowId(9), 71);
  // The ids are not one run: skill 9 has 71, yet skill 12 has 80 and not 74. Code that needs an id
  // has to ask skillRowId.
  EXPECT_EQ(skillRowId(12), 80);
}

TEST_F(CharacterPages, ItemsAreDisabledWhereNoPointCanBeSpent) {
  head.level = 3;
  head.skillPoints = 1;
  // A skill can't rise above the character's level, so skill 4 at 3 is closed for a level 3
  // character while skill 0 at 1 is open. The value 17 marks a disabled item.
  head.skills[4] = 3;
  build(550);
  EXPECT_EQ(page->items[0].alternative, 0);
  EXPECT_EQ(page->items[4].alternative, 17) << "skill 4 is at the level";
  head.skillPoints = 0;
  // The state is worked out while building, so the page has to be built again after the points
  // change.
  build(550);
  EXPECT_EQ(page->items[0].alternative, 17) << "no points";
}

TEST_F(CharacterPages, DamageColumnShowsTheFlatBonusOrThePercentage) {
  // Skill 0 shows damage class 4, skill 1 class 1: the slots of those classes.
  const int slot4 = damageSlotOfClass(4), slot1 = damageSlotOfClass(1), slot3 = damageSlotOfClass(3),
            slot2 = damageSlotOfClass(2), slot10 = damageSlotOfClass(10);
  // A class without a slot would give a negative index into the arrays below, so the test stops
  // first.
  ASSERT_GE(slot4, 0);
  ASSERT_GE(slot1, 0);
  // Both bonuses are set, and the flat one has to win: "+5" and not "+10%". The percentage shows
  // where the flat bonus is 0, and a dash where both are.
  head.flatDamage[slot4] = 5, head.damagePercent[slot4] = 10;
  head.flatDamage[slot1] = 0, head.damagePercent[slot1] = 10;
  head.flatDamage[slot3] = 0, head.damagePercent[slot3] = 0;
  head.flatDamage[slot2] = -3;
  head.damagePercent[slot10] = -5;
  head.critChance[slot4] = 7;
  head.attackSpeed[slot1] = -4;
  drawSheet();
  EXPECT_EQ(textAt(21, 3), "+5");
  EXPECT_EQ(textAt(21, 5), "+10%");
  EXPECT_EQ(textAt(21, 7), "-");
  EXPECT_EQ(textAt(21, 9), "-3");
  EXPECT_EQ(textAt(21, 11), "-5%") << "no plus before a negative percentage";
  EXPECT_EQ(textAt(27, 3), "7%");
  // Skill 1's class has no critical chance set, and a zero shows as a dash in this column too.
  EXPECT_EQ(textAt(27, 5), "-");
  EXPECT_EQ(textAt(33, 5), "-4%");
  EXPECT_EQ(textAt(21, 17), "<none>") << "skill 7 shows no bonuses";
  EXPECT_EQ(textAt(4, 3), "L0:");
}

TEST_F(CharacterPages, RowColoursFollowTheSkillAndTheCharactersLevel) {
  head.level = 5;
  // One skill for each colour: level 0 is grey with a dash, 1 is dim yellow, 3 lies between 1 and
  // the character's 5 and is bright yellow, and 5 equals the character's level and is orange.
  head.skills[0] = 0, head.skills[1] = 1, head.skills[2] = 3, head.skills[3] = 5;
  drawSheet();
  EXPECT_EQ(textAt(15, 3), "-");
  EXPECT_EQ(colourAt(15, 3), 0x808080u);
  EXPECT_EQ(colourAt(4, 5), 0x808000u);
  EXPECT_EQ(textAt(15, 5), "1");
  EXPECT_EQ(colourAt(4, 7), 0xFFFF00u);
  EXPECT_EQ(colourAt(4, 9), 0xFF8000u) << "at the level: orange";
  // At level 1 a skill at 1 is orange too.
  head.level = 1;
  drawSheet();
  EXPECT_EQ(colourAt(4, 5), 0xFF8000u);
  // The damage column takes the row's colour as well, and being at the character's level goes
  // before the dim colour of level 1.
  EXPECT_EQ(colourAt(21, 5), 0xFF8000u);
}

TEST_F(CharacterPages, PointsLineSideColumnAndResistances) {
  drawSheet();
  // rfind from position 0 finds the text just at the start, so this says that no drawn text begins
  // with "L59".
  for (const DrawnText& d : drawn()) EXPECT_NE(d.text.rfind("L59", 0), 0u) << "no points, no points line";
  head.skillPoints = 2;
  head.level = 4;
  head.experience = 120;
  head.nextLevelExperience = 300;
  // The fractions are there to show that the sheet cuts and doesn't round: 7.9 reads "7", 3.2
  // reads "3" and the health of 41.7 reads "41".
  head.weaponDamage = 7.9f;
  head.weaponCritical = 3.2f;
  head.resistance[0] = 0, head.resistance[1] = 4, head.resistance[2] = 25;
  // Health comes from the controller itself and not from the packed head, so publishing doesn't
  // overwrite it.
  theGameView.controller.health = 41.7f;
  theGameView.controller.maxHealth = 60;
  drawSheet();
  EXPECT_EQ(textAt(36, CHARACTER_SHEET_ROWS - 3), "L59 2");
  const struct {
    int row;
    const char* label;
    const char* value;
  } side[] = {{3, "L197", "4"}, {5, "L56", "7"}, {7, "L58", "3"}, {9, "L211", "41"},
              {11, "L212", "60"}, {13, "L198", "120"}, {15, "L199", "300"}};
  for (const auto& s : side) {
    EXPECT_EQ(textAt(40, s.row), s.label);
    EXPECT_EQ(textAt(50, s.row), s.value);
    EXPECT_EQ(colourAt(50, s.row), 0x78B2F3u);
  }
  // A resistance of 0 shows a dash and turns its label grey.
  EXPECT_EQ(textAt(50, 22), "-");
  EXPECT_EQ(colourAt(40, 22), 0x808080u);
  EXPECT_EQ(textAt(50, 24), "4 ");
  EXPECT_EQ(colourAt(50, 24), 0x78B2F3u);
  EXPECT_EQ(textAt(50, 26), "25%");
  EXPECT_EQ(textAt(40, 32), "L205");
}

TEST_F(CharacterPages, StatisticsPageReadsTheWordsTheViewReceived) {
  setWord(0, 12);
  setWord(2, 250);
  setWord(3, 0);
  setWord(7, 33);
  // Ten words in a row, 100 to 109, so that a value shown on the wrong line is noticed.
  for (int i = 0; i < 10; i++) setWord(9 + i, 100 + i);
  build(551);
  drawStatisticsPage(page.get(), 0);
  // Style 1 lines: the number after a 20-cell text, a percent sign after it.
  EXPECT_EQ(textAt(3, 6), "L277");
  // The share is capped: 250 rooms still read 100, and the calls at the end place the limit at 199
  // rooms, with 198 giving 99.
  EXPECT_EQ(textAt(23, 6), "100") << "250 rooms";
  EXPECT_EQ(textAt(30, 6), "%");
  EXPECT_EQ(textAt(23, 8), "0") << "no lamps";
  EXPECT_EQ(textAt(23, 4), "12");
  // The same rule in the other style: the text starts at column 38, and 18 cells further is 56.
  EXPECT_EQ(textAt(56, 4), "33");
  // Words 9..18 in style 2 (18 cells): skill names 0..5 and 12..15.
  const char* names[] = {"L0", "L1", "L2", "L3", "L4", "L5", "L12", "L13", "L14", "L15"};
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(textAt(38, 12 + 2 * i), names[i]) << i;
    EXPECT_EQ(textAt(56, 12 + 2 * i), std::to_string(100 + i)) << i;
  }
  EXPECT_EQ(exploredShare(198), 99);
  EXPECT_EQ(exploredShare(199), 100);
}

}  // namespace
