// The character sheet (page 550) and the statistics page (551), drawn from the view's copies of
// the local character (its head, health and statistics words), never from the world, so that
// they show the same in single player, on a host and on a client.
#pragma once

#include <cstdint>

struct menuPage;
struct protaHead;

constexpr int SKILL_ROWS_MAX = 20;
constexpr int SKILL_ROW_FIRST = 3;
// The sheet's frame in cells.
constexpr int CHARACTER_SHEET_COLUMNS = 58, CHARACTER_SHEET_ROWS = 36;
// Wide enough for the right column: its lines start at column 36 and take 20 cells of text and 7
// of number.
constexpr int STATISTICS_PAGE_COLUMNS = 65, STATISTICS_PAGE_ROWS = 40;
// The explored share counts 199 rooms as the whole world.
constexpr int EXPLORED_ROOMS_WHOLE = 199;

// A visible skill: its skill number, the page row it stands on and its item id on page 550.
struct skillRow {
  int32_t skill;
  int32_t row;
  int32_t id;
};
// The visible skills of a head in order: skills 0..19, a gap row before 8 and before 12, none
// at 99 or more, none for skill 9 in multiplayer. Item k of page 550 is row k. The count.
int listSkillRows(const protaHead& head, int multiplayer, skillRow rows[SKILL_ROWS_MAX]);
// The item id of a skill's row: 60.. for skills 0..7, 70.. for 8..11, 80.. for 12..19.
int skillRowId(int skill);
// The explored share shown for a count of visited rooms: trunc(visited x 100 / 199), at most 100.
int exploredShare(int visitedRooms);

// Page 550's items, one per visible skill, disabled (17) when no point can be spent.
void buildCharacterSheetItems(menuPage* page);
// Sets item k's rectangle on its row (column 1, 3 x 2 cells) and the page's own-rectangles flag.
void layoutSkillList(menuPage* page);
int drawCharacterSheetPage(menuPage* page, int layoutOnly);
int drawStatisticsPage(menuPage* page, int layoutOnly);
