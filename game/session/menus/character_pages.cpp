// The character sheet and the statistics page.
#include "game/session/menus/character_pages.h"

#include <cmath>
#include <cstring>

#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/text/dictio.h"
#include "game/session/hud/player_controller.h"
#include "game/rules/characters/prota.h"
#include "game/session/menus/menu_page.h"
#include "game/session/menus/page_drawers.h"
#include "game/session/menus/ui_panel.h"
#include "game/session/shell/config.h"
#include "game/rules/base/game_state.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFF, GREY = 0x808080, OLIVE = 0x808000, YELLOW = 0xFFFF00, ORANGE = 0xFF8000;
constexpr uint32_t SIDE_COLOUR = 0x78B2F3;
constexpr int SKILL_LEVEL_FIXED = 99;
// Goes to addMenuItem as the disabled value of a skill row; 0 there leaves the row enabled.
constexpr int DISABLED_NO_POINT = 17;
constexpr int RESISTANCES_SHOWN = 6;

// The head the view holds of the local character, in a record the class accessors read.
prota& localProta() {
  // Every call unpacks into this one static record, so a reference kept from an earlier call sees
  // the newly unpacked head. Only the head is refreshed here; the class accessors read it through
  // the whole prota.
  static prota p;
  unpackProtaHead(&p.head, theGameView.controller.protaHead);
  return p;
}

bool multiplayer() { return gameMode != 0; }

const wchar* common(int n) { return gameText(DICTIO_COMMON, n); }

// The damage class a skill's bonuses are read for; 0 for the skills that show none.
int damageClassOfSkill(int skill) {
  // The classes don't follow the skill order (skill 1 gives 1, 2 gives 3, 3 gives 2), so they
  // can't be computed. Skills 7 to 11, 16 and 19 fall to 0, and the sheet then shows only their
  // name and level.
  switch (skill) {
    case 0: return 4;
    case 1: return 1;
    case 2: return 3;
    case 3: return 2;
    case 4: return 10;
    case 5: return 6;
    case 6: return 7;
    case 12: return 18;
    case 13: return 19;
    case 14: return 20;
    case 15: return 21;
    case 17: return 22;
    case 18: return 24;
    default: return 0;
  }
}

// The statistics words as the view received them, little-endian.
int32_t statisticsWord(int n) {
  // An index outside the statistics reads as 0 instead of running past the buffer.
  if (n < 0 || n >= STATISTICS_SIZE / 4) return 0;
  const uint8_t* b = theGameView.controller.statistics + 4 * n;
  // Joining single bytes makes the result independent of the machine's byte order and of
  // alignment: 2C 01 00 00 gives 300. The casts to unsigned come before the shifts, so a high top
  // byte doesn't overflow a signed int.
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

t_sprite markerSprite(int image) {
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  // Without the image database or the image, the sprite stays as init left it.
  if (miscImages && miscImages->getImage(image)) s.setImage(miscImages, image);
  return s;
}

bool mouseOverPanel(const t_uiPanel& p) {
  // The tested rectangle is two cells wider and higher than the panel's own width and height;
  // without them a strip at the right and bottom would not count as over the panel.
  return mouseInRect(float(p.x), float(p.y), float(p.width + 2 * UI_CELL), float(p.height + 2 * UI_CELL));
}

}  // namespace

// The higher bound must be tested first, since 12 and above also pass the test for 8. Skill 11
// gives 73, skill 12 gives 80.
int skillRowId(int skill) { return skill >= 12 ? skill + 68 : skill >= 8 ? skill + 62 : skill + 60; }

int exploredShare(int visitedRooms) {
  // Both ends are settled before the multiplication, so the product stays at most 198 x 100 and
  // can't overflow. 198 rooms give 99, so 100 appears only from 199 on.
  if (visitedRooms >= EXPLORED_ROOMS_WHOLE) return 100;
  if (visitedRooms <= 0) return 0;
  return visitedRooms * 100 / EXPLORED_ROOMS_WHOLE;
}

int listSkillRows(const protaHead& head, int multiplayerGame, skillRow rows[SKILL_ROWS_MAX]) {
  int count = 0, row = SKILL_ROW_FIRST;
  for (int skill = 0; skill < SKILL_ROWS_MAX; skill++) {
    // The gap is added before the skip tests, so it stays even when skill 8 or 12 itself is
    // hidden. With all skills visible, skill 7 stands on row 17, skill 8 on 20 and skill 12 on 29.
    if (skill == 8 || skill == 12) row++;
    // A skipped skill takes no row, so the ones below move up: without skill 9, skill 10 stands on
    // row 22 instead of 24.
    if (head.skills[skill] >= SKILL_LEVEL_FIXED) continue;
    if (multiplayerGame && skill == SKILL_REQUIREMENT) continue;
    rows[count++] = {skill, row, skillRowId(skill)};
    row += 2;
  }
  return count;
}

void buildCharacterSheetItems(menuPage* page) {
  page->kind = MENU_KIND_INFO;
  page->framed = 1;
  page->frameColumns = CHARACTER_SHEET_COLUMNS;
  page->frameRows = CHARACTER_SHEET_ROWS;
  const prota& p = localProta();
  if (p.head.level <= 0) return;  // no character yet
  skillRow rows[SKILL_ROWS_MAX];
  const int count = listSkillRows(p.head, multiplayer(), rows);
  // The label is empty because drawCharacterSheetPage writes the skill's name and level itself.
  for (int k = 0; k < count; k++)
    addMenuItem(page, rows[k].id, u"", canSpendSkillPoint(&p, rows[k].skill) ? 0 : DISABLED_NO_POINT);
}

void layoutSkillList(menuPage* page) {
  skillRow rows[SKILL_ROWS_MAX];
  const int count = listSkillRows(localProta().head, multiplayer(), rows);
  // The rows are listed again from the current head, which may have changed since the items were
  // built; the second bound keeps k within the items that exist.
  for (int k = 0; k < count && k < page->count; k++) {
    int x = 1, y = rows[k].row, w = 3, h = 2;
    // Converts the four values in place, from panel cells to pixels.
    uiPanelCellToPixels(&page->panel, &x, &y, &w, &h);
    setMenuItemRect(page, k, x, y, w, h);
  }
  page->ownRects = 1;
}

int drawCharacterSheetPage(menuPage* page, int layoutOnly) {
  if (layoutOnly) {
    layoutSkillList(page);
    return 0;
  }
  t_uiPanel* panel = &page->panel;
  const prota& p = localProta();
  const protaHead& head = p.head;
  drawerText(panel, common(43), 15, 1, 5, 2, WHITE);
  drawerText(panel, common(44), 21, 1, 5, 2, WHITE);
  drawerText(panel, common(45), 27, 1, 5, 2, WHITE);
  drawerText(panel, common(46), 33, 1, 5, 2, WHITE);
  t_sprite normal = markerSprite(198), selected = markerSprite(199), beyond = markerSprite(200);
  skillRow rows[SKILL_ROWS_MAX];
  const int count = listSkillRows(head, multiplayer(), rows);
  const int level = head.level;
  wchar text[64];
  for (int k = 0; k < count; k++) {
    const int skill = rows[k].skill, row = rows[k].row, s = head.skills[skill];
    drawMenuItemMarker(page, k, &normal, &selected, &beyond);
    uint32_t colour = s == 0 ? GREY : s == 1 ? OLIVE : YELLOW;
    // Comes last so that it overrides the colours above: a skill at 1 is orange, not olive, for a
    // level 1 character.
    if (s >= level) colour = ORANGE;
    wformat(text, 64, u"%s:", common(skill));
    drawerText(panel, text, 4, row, 10, 0, colour);
    if (s == 0) wcopy(text, 64, u"-");
    else wformat(text, 64, u"%d", s);
    drawerText(panel, text, 15, row, 5, 2, colour);
    const int damageClass = damageClassOfSkill(skill);
    if (!damageClass) continue;
    // One column serves both bonuses, and the flat one wins: flat 5 with 20 percent shows "+5".
    // The percentage appears only when the flat bonus is 0.
    const int flat = flatDamageOfClass(&p, damageClass), percent = damagePercentOfClass(&p, damageClass);
    if (flat > 0) wformat(text, 64, u"+%d", flat);
    else if (flat < 0) wformat(text, 64, u"%d", flat);
    else if (percent > 0) wformat(text, 64, u"+%d%%", percent);
    else if (percent < 0) wformat(text, 64, u"%d%%", percent);  // no "+-5%"
    else wcopy(text, 64, u"-");
    drawerText(panel, text, 21, row, 5, 2, colour);
    const int critical = criticalChanceOfClass(&p, damageClass), speed = attackSpeedOfClass(&p, damageClass);
    if (critical) wformat(text, 64, u"%d%%", critical);
    else wcopy(text, 64, u"-");
    drawerText(panel, text, 27, row, 5, 2, colour);
    if (speed) wformat(text, 64, u"%d%%", speed);
    else wcopy(text, 64, u"-");
    drawerText(panel, text, 33, row, 5, 2, colour);
  }
  if (head.skillPoints > 0) {
    wformat(text, 64, u"%s %d", common(59), int(head.skillPoints));
    drawerText(panel, text, 36, panel->rows - 3, 20, 1, WHITE);
  }
  // The right column. The health is the last health message's; until one came (a full body
  // sends none) the head carries the values it last sent.
  const playerController& c = theGameView.controller;
  // Both values are chosen by maxHealth, so they come from the same source, and a received health
  // of 0 is still shown as 0.
  const float health = c.maxHealth > 0 ? c.health : head.lastSentHealth;
  const int maxHealth = c.maxHealth > 0 ? c.maxHealth : head.lastSentMaxHealth;
  drawerText(panel, common(196), 40, 1, 10, 0, WHITE);
  // Each entry holds the page row, the dictionary line of the label and the value. Fractions are
  // cut, not rounded: a health of 0.6 shows as 0.
  const struct {
    int row, line, value;
  } side[] = {
      {3, 197, level},
      {5, 56, int(std::trunc(head.weaponDamage))},
      {7, 58, int(std::trunc(head.weaponCritical))},
      {9, 211, int(std::trunc(health))},
      {11, 212, maxHealth},
      {13, 198, head.experience},
      {15, 199, head.nextLevelExperience},
  };
  for (const auto& line : side) {
    drawerText(panel, common(line.line), 40, line.row, 10, 0, SIDE_COLOUR);
    wformat(text, 64, u"%d", line.value);
    drawerText(panel, text, 50, line.row, 6, 1, SIDE_COLOUR);
  }
  drawerText(panel, common(195), 40, 20, 10, 0, WHITE);
  for (int i = 0; i < RESISTANCES_SHOWN; i++) {
    const int value = head.resistance[i];
    const uint32_t colour = value ? SIDE_COLOUR : GREY;
    const int row = 22 + 2 * i;
    drawerText(panel, common(200 + i), 40, row, 10, 0, colour);
    // The first two resistances are plain numbers, the other four percentages.
    if (value) wformat(text, 64, u"%d%c", value, i < 2 ? ' ' : '%');
    else wcopy(text, 64, u"-");
    drawerText(panel, text, 50, row, 3, 2, colour);
  }
  return mouseOverPanel(*panel) ? 1 : 0;
}

int drawStatisticsPage(menuPage* page, int layoutOnly) {
  // The page sets no item rectangles, so a layout pass has nothing to do.
  if (layoutOnly) return 0;
  t_uiPanel* panel = &page->panel;
  drawerText(panel, common(275), 2, 1, 15, 0, WHITE);
  drawerText(panel, common(288), 2, 12, 15, 0, WHITE);
  drawerText(panel, common(280), 35, 1, 15, 0, WHITE);
  drawerText(panel, common(284), 36, 10, 20, 0, ORANGE);
  // The lamps word counts thousandths and is divided by 10 to give whole percent: 457 shows as 45.
  const struct {
    int column, row, line, number, style;
  } lines[] = {
      {3, 4, 276, statisticsWord(0), 0},
      {3, 6, 277, exploredShare(statisticsWord(2)), 1},
      {3, 8, 278, statisticsWord(STATISTIC_LAMPS_PER_MILLE) / 10, 1},
      {3, 15, 289, statisticsWord(22), 0},
      {3, 17, 290, statisticsWord(23), 0},
      {3, 19, 291, statisticsWord(24), 0},
      {3, 21, 292, statisticsWord(6), 0},
      {36, 4, 281, statisticsWord(7), 0},
      {36, 6, 282, statisticsWord(4), 0},
      {36, 8, 283, statisticsWord(5), 0},
      {36, 32, 285, statisticsWord(19), 0},
      {36, 34, 286, statisticsWord(21), 0},
      {36, 36, 287, statisticsWord(20), 0},
  };
  for (const auto& l : lines) drawStatLine(panel, l.column, l.row, common(l.line), l.number, l.style);
  // Ten lines on rows 12 to 30, from words 9 to 18. Their labels are the skill names the character
  // sheet uses: skills 0 to 5, then 12 to 15, so i = 6 takes name 12 and word 15.
  for (int i = 0; i < 10; i++)
    drawStatLine(panel, 38, 12 + 2 * i, common(i <= 5 ? i : i + 6), statisticsWord(9 + i), 2);
  return mouseOverPanel(*panel) ? 1 : 0;
}
