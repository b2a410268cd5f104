// The menu page widget (cursor moves, bound rows, percentages, the mouse rules, a rebuilt
// scrolled page) and the grid pages (the drag threshold, the drops onto cells and HUD boxes).
#include <cstring>

#include "engine/platform/input.h"
#include "engine/render/view.h"
#include "game/session/menus/menu_grid.h"
#include "game/session/menus/menu_page.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "tests/common/test_support.h"

namespace {

// Clears the mouse, the raw mouse and the controls, but not mouseShowTimer, which the fixtures
// reset on their own.
void noInput() {
  std::memset(&inputState.mouse, 0, sizeof inputState.mouse);
  std::memset(&inputState.rawMouse, 0, sizeof inputState.rawMouse);
  std::memset(&gameControls, 0, sizeof gameControls);
}

// Writes the same position to both mouse records and leaves the buttons alone, so a test sets
// those separately before it runs a frame.
void mouseAt(int x, int y) {
  inputState.mouse.x = inputState.rawMouse.x = x;
  inputState.mouse.y = inputState.rawMouse.y = y;
  mouseShowTimer = 1;
}

// Ten rows: a spacer, two disabled rows, a toggle bound to a flag and a byte, a percentage.
struct TenRows : ::testing::Test {
  menuPage* page = new menuPage();
  // The page's rows are bound to these three values by address, so they live in the fixture beside
  // the page and not in SetUp.
  uint32_t flag = 0;
  uint8_t byteFlag = 0;
  int32_t percent = 50;
  void SetUp() override {
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    setViewport(0, 0, 1024, 768);
    setView(0, 0, 1024, 768);
    noInput();
    mouseShowTimer = 0;
    initMenuPage(page, MENU_KIND_LIST, nullptr, 0, 16, 0, 0, 0xFFFFFF, 0xFFFF00, 0x808080, 0xA0A060, 0, 0);
    setMenuPagePos(page, 100, 100);
    // Ids run ten ahead of indexes: row 0 has id 10 and the volume row, index 5, has id 15. The
    // tests compare page->selected with indexes, but highlightedMenuItemId and
    // takeChangedMenuItemId with ids.
    addMenuItem(page, 10, u"first", 0);
    addMenuItem(page, 11, u"", 0);
    // The last argument is the row's state. The key tests expect both 3 and 4 to count as
    // disabled, while 0 is an ordinary row.
    addMenuItem(page, 12, u"off one", 3);
    addMenuItem(page, 13, u"off two", 4);
    menuItem* t = addMenuItem(page, 14, u"toggle", 0);
    setMenuItemToggle(t, &flag, 0);
    // The toggle now has two targets, the 32-bit flag and this byte, and one activation must
    // change both.
    t->boundByte = &byteFlag;
    // 130 is the width of the bar and 10 the step of the plus and minus keys, which takes 100 to
    // 90.
    setMenuItemPercent(addMenuItem(page, 15, u"volume", 0), &percent, 130, 10, 247);
    for (int i = 0; i < 4; i++) addMenuItem(page, 16 + i, u"row", 0);
  }
  void TearDown() override {
    delete page;
    noInput();
    mouseShowTimer = 0;
  }
  // Runs one frame of page input with left and right at zero. The plus and minus keys and the
  // mouse are not arguments; they come from the global state that the test sets beforehand.
  int step(int up, int down, int activate = 0) { return menuPageInput(page, up, down, 0, 0, activate, 0, 1); }
};

TEST_F(TenRows, KeysSkipDisabledRowsAndSpacersAndNeverWrap) {
  struct {
    int from, up, down, stopOnDisabled, expected;
  } cases[] = {
      {4, 1, 0, 0, 0},  // over two disabled rows and the spacer
      {4, 1, 0, 1, 3},  // stops on the disabled row
      {0, 0, 1, 0, 4},  // the spacer is stepped over
      {9, 0, 1, 0, 9},  // the last row stays
      {0, 1, 0, 0, 0},  // the first row stays
  };
  for (const auto& c : cases) {
    // Both the starting row and the stop rule are set anew for each case, so no case depends on
    // where the one before it ended.
    page->selected = c.from;
    page->keysStopOnDisabled = c.stopOnDisabled;
    step(c.up, c.down);
    EXPECT_EQ(page->selected, c.expected) << "from " << c.from << " stop " << c.stopOnDisabled;
  }
}

TEST_F(TenRows, TheTwoHundredAndFirstItemIsRefusedAndAMissedIdGivesTheFirstRow) {
  for (int i = page->count; i < MENU_PAGE_ITEMS_MAX; i++) ASSERT_NE(addMenuItem(page, 100 + i, u"x", 0), nullptr);
  // A copy of the last item shows that the refused add did not overwrite the final slot.
  const menuItem last = page->items[MENU_PAGE_ITEMS_MAX - 1];
  EXPECT_EQ(addMenuItem(page, 999, u"over", 0), nullptr);
  EXPECT_EQ(page->count, MENU_PAGE_ITEMS_MAX);
  EXPECT_EQ(std::memcmp(&last, &page->items[MENU_PAGE_ITEMS_MAX - 1], sizeof last), 0);
  // An unknown id gives 0, which is also the index of the first row, so the result alone does not
  // tell a caller whether the id was found.
  EXPECT_EQ(menuItemIndexById(page, 4242), 0);
  EXPECT_EQ(menuItemIndexById(page, 15), 5);
}

TEST_F(TenRows, ActivatingTheToggleFlipsFlagAndByteInOneFrame) {
  page->selected = 4;
  step(0, 0, 1);
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(byteFlag, 1);
  EXPECT_EQ(highlightedMenuItemId(page), 14);
  // A second frame with activate set flips both values back, so each activating frame counts once.
  step(0, 0, 1);
  EXPECT_EQ(flag, 0u);
  EXPECT_EQ(byteFlag, 0);
}

TEST_F(TenRows, ADisabledRowActivatesNothingUnlessThePageAllowsIt) {
  // Letting the cursor rest on a disabled row is not enough to activate it: row 2 still gives -1
  // here, and gives its id 12 only once activateDisabled is set too.
  page->keysStopOnDisabled = 1;
  page->selected = 2;
  step(0, 0, 1);
  EXPECT_EQ(highlightedMenuItemId(page), -1);
  page->activateDisabled = 1;
  step(0, 0, 1);
  EXPECT_EQ(highlightedMenuItemId(page), 12);
}

TEST_F(TenRows, PercentageKeysClampAndMarkTheRowChanged) {
  page->selected = 5;
  percent = 100;
  gameControls.plusKey = 1;
  step(0, 0);
  // The step from 100 is clamped, yet the row is still reported as changed.
  EXPECT_EQ(percent, 100);
  EXPECT_EQ(takeChangedMenuItemId(page), 15);
  // Taking the changed id also clears it, so the second call gives -1.
  EXPECT_EQ(takeChangedMenuItemId(page), -1);
  gameControls.plusKey = 0;
  gameControls.minusKey = 1;
  step(0, 0);
  EXPECT_EQ(percent, 90);
}

TEST_F(TenRows, TheMouseOnTheBarGivesZeroAtItsStartAndAHundredAtItsEnd) {
  // The bar starts at the page's x plus its text width (the toggle row's check box counts).
  const int rowY = 100 + 16 * 5 + 8, start = 100 + menuPageTextWidth(page);
  inputState.mouse.leftHeld = 1;
  // The bar keeps 15 units free at each end. With a width of 130, start + 15 gives 0 and start +
  // 115 gives 100, which leaves 100 units for the range.
  mouseAt(start + 15, rowY);
  step(0, 0);
  EXPECT_EQ(page->selected, 5);
  EXPECT_EQ(percent, 0);
  mouseAt(start + 130 - 15, rowY);
  step(0, 0);
  EXPECT_EQ(percent, 100);
  // A bar of 30 or less takes nothing from the mouse.
  page->items[5].barWidth = 30;
  percent = 40;
  mouseAt(start + 20, rowY);
  step(0, 0);
  EXPECT_EQ(percent, 40);
}

// For a row at (10, 20) of 50 x 16, x counts from 11 to 59 and y from 20 to 36. Since 36 is also
// the top of a next row 16 lower, both rows contain the mouse on that line.
TEST(MenuRowMouse, XIsExclusiveAtBothEndsAndYInclusive) {
  struct {
    int x, y;
    bool inside;
  } cases[] = {{10, 20, false}, {11, 20, true}, {59, 20, true}, {60, 20, false},
               {30, 19, false}, {30, 36, true}, {30, 37, false}};
  for (const auto& c : cases) {
    inputState.mouse.x = c.x;
    inputState.mouse.y = c.y;
    EXPECT_EQ(menuRowContainsMouse(10, 20, 50, 16), c.inside) << c.x << "," << c.y;
  }
}

TEST_F(TenRows, ARebuiltScrolledPageKeepsItsScrollPosition) {
  page->scrollArea.offset = 48;
  // The bottom is the offset plus the visible height, here four rows of 16, so it matches the four
  // rows passed to setMenuPageScrolled below.
  page->scrollArea.bottom = 48 + 64;
  // Initialising a page already in use empties its items and resets the pressed row, but must
  // leave the scroll area alone, or a rebuilt list would jump to its top.
  initMenuPage(page, MENU_KIND_LIST, nullptr, 200, 16, 0, 0, 0xFFFFFF, 0xFFFF00, 0x808080, 0xA0A060, 0, 0);
  setMenuPageScrolled(page, 4);
  EXPECT_EQ(page->count, 0);
  EXPECT_EQ(page->pressed, -1);
  EXPECT_EQ(page->scrollArea.offset, 48);
  EXPECT_EQ(page->scrollArea.bottom, 112);
}

TEST_F(TenRows, AValueKeepsItsOwnFieldAndCutsTheTextAt61) {
  wchar longText[80];
  for (int i = 0; i < 79; i++) longText[i] = u'a';
  longText[79] = 0;
  menuItem* item = &page->items[0];
  // The 79 letters are cut to 63 when the text is set.
  setMenuItemText(item, longText);
  EXPECT_EQ(wlen(item->text), 63);
  // Setting a value shortens the text by two more characters, from 63 to 61, and the number itself
  // must come back unchanged.
  setMenuItemValue(item, 123456);
  EXPECT_EQ(menuItemValue(item), 123456);
  EXPECT_EQ(wlen(item->text), 61);
}

// A grid of 10 x 6 cells at (100, 100) with one item in cell 1 and one in cell 12.
struct Grid : ::testing::Test {
  menuPage* page = new menuPage();
  void SetUp() override {
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    setViewport(0, 0, 1024, 768);
    setView(0, 0, 1024, 768);
    noInput();
    // The drag state is global, not part of the page, so it is cancelled before and after each
    // test to keep a drag from reaching the next one.
    cancelMenuDrag();
    config.bagDivided2X = config.bagDivided2Y = 0;
    std::memset(&hudDrops, 0, sizeof hudDrops);
    menuPadAlternativeHeld = nullptr;
    initMenuPage(page, MENU_KIND_GRID, nullptr, 0, 16, 0, 0, 0xFFFFFF, 0xFFFF00, 0x808080, 0xA0A060, 10, 6);
    setMenuPagePos(page, 100, 100);
    // Grid slots count from 1, row by row: slot 1 is column 0, row 0, and slot 12 is column 1, row
    // 1 (1 * 10 + 1 + 1).
    addMenuItem(page, 0, u"camiseta", 0)->gridSlot = 1;
    addMenuItem(page, 1, u"zippo", 0)->gridSlot = 12;
  }
  void TearDown() override {
    cancelMenuDrag();
    menuPadAlternativeHeld = nullptr;
    std::memset(&hudDrops, 0, sizeof hudDrops);
    delete page;
    noInput();
    mouseShowTimer = 0;
  }
  void frame() {
    menuPageInput(page, 0, 0, 0, 0, 0, 0, 1);
    // A press or release lasts a single frame, so the helper clears both after the page has read
    // them. leftHeld stays set until release() drops it.
    inputState.mouse.leftPressed = inputState.mouse.leftReleased = 0;
  }
  void press(int x, int y) {
    mouseAt(x, y);
    inputState.mouse.leftPressed = inputState.mouse.leftHeld = 1;
    frame();
  }
  void moveTo(int x, int y) {
    mouseAt(x, y);
    frame();
  }
  void release(int x, int y) {
    mouseAt(x, y);
    inputState.mouse.leftHeld = 0;
    inputState.mouse.leftReleased = 1;
    frame();
  }
  void startDragOfZippo() {
    press(100 + 40 + 20, 100 + 40 + 20);  // cell 12: column 1, row 1
    // The move of 10 units passes the threshold of four, which turns the pending press into a
    // drag.
    moveTo(100 + 40 + 30, 100 + 40 + 20);
    ASSERT_TRUE(isMenuPageDragSource(page));
  }
};

TEST_F(Grid, ADragStartsOnAnItemOnlyAfterMoreThanFourUnits) {
  press(100 + 3 * 40 + 20, 120);  // an empty cell
  EXPECT_EQ(menuDrag.pending, 0);
  moveTo(100 + 3 * 40 + 30, 120);
  EXPECT_EQ(menuDrag.active, 0);

  press(120, 120);
  EXPECT_EQ(menuDrag.pending, 1);
  // Exactly four units from the press at x = 120 leave the drag pending; the fifth starts it.
  moveTo(124, 120);
  EXPECT_EQ(menuDrag.active, 0);
  moveTo(125, 120);
  EXPECT_EQ(menuDrag.active, 1);
  EXPECT_EQ(menuDrag.justStarted, 1);
  EXPECT_EQ(draggedMenuItemId(page), 0);
}

TEST_F(Grid, DropsOnCellsKeyboardAndPadSlots) {
  startDragOfZippo();
  release(100 + 2 * 40 + 10, 100 + 3 * 40 + 10);  // column 2, row 3
  // A cell's target is row * columns + column + 1, here 33, in the same count from 1 as gridSlot.
  EXPECT_EQ(page->dropTarget, 3 * 10 + 2 + 1);
  EXPECT_FALSE(isMenuPageDragSource(page));

  // The HUD's central panel at (0, 600), 500 x 100; keyboard position 3 at (200, 10).
  hudDrops.shown = 1;
  hudDrops.viewport[0] = 0;
  hudDrops.viewport[1] = 600;
  hudDrops.viewport[2] = 500;
  hudDrops.viewport[3] = 100;
  // Slot positions are relative to the panel's corner. The drop at (210, 615) is (210, 15) inside
  // the panel, just within the box that starts at (200, 10).
  hudDrops.keyX[3] = 200;
  hudDrops.keyY[3] = 10;
  hudDrops.padX[11] = 400;
  hudDrops.padY[11] = 20;
  // SetUp zeroed the positions, so the other slots would all lie at the panel's corner; moving
  // them to -500 leaves one candidate of each kind.
  for (int p = 0; p < HUD_KEY_SLOT_COUNT; p++)
    if (p != 3) hudDrops.keyY[p] = -500;
  for (int s = 0; s < HUD_PAD_SLOT_COUNT; s++)
    if (s != 11) hudDrops.padY[s] = -500;
  page->dropTarget = 0;
  startDragOfZippo();
  release(210, 615);
  // HUD slots are negative to keep them apart from cells: slot p gives -(p + 1), so position 3
  // gives -4 and pad slot 11 gives -12.
  EXPECT_EQ(page->dropTarget, -4);
  EXPECT_EQ(page->activated, 1);

  // While this callback returns true, the drop is matched against the pad slots instead of the
  // keyboard ones.
  menuPadAlternativeHeld = [] { return true; };
  page->dropTarget = 0;
  startDragOfZippo();
  release(410, 640);
  EXPECT_EQ(page->dropTarget, -12);
  // The page's own view came back.
  EXPECT_EQ(renderView.viewportY, 0);
  EXPECT_EQ(int(renderView.viewWidth), 1024);
}

TEST_F(Grid, ADropOutsideEverythingKeepsTheTargetAndEndsTheDrag) {
  // 77 is no cell of this 60-cell grid, so finding it unchanged shows that nothing was written.
  page->dropTarget = 77;
  startDragOfZippo();
  // The grid ends at (500, 340) and the HUD boxes are not shown, so this point hits neither.
  release(900, 700);
  EXPECT_EQ(page->dropTarget, 77);
  EXPECT_EQ(menuDrag.active, 0);
  EXPECT_EQ(menuDrag.pending, 0);
}

TEST_F(Grid, DividedBagsMoveTheSecondHalfOfTheCells) {
  // With the page at the origin, the results are the cells' own offsets.
  page->x = 0;
  page->y = 0;
  EXPECT_EQ(menuGridCellX(page, 5), 200);
  config.bagDivided2X = 1;
  // Column 5 opens the second half of ten, so it moves by 20 from 200 to 220, while column 4 stays
  // at 160. Rows do the same from row 3 of six: 120 becomes 140.
  EXPECT_EQ(menuGridCellX(page, 5), 220);
  EXPECT_EQ(menuGridCellX(page, 4), 160);
  config.bagDivided2Y = 1;
  EXPECT_EQ(menuGridCellY(page, 3), 140);
  EXPECT_EQ(menuGridCellY(page, 2), 80);
  config.bagDivided2X = config.bagDivided2Y = 0;
}

TEST_F(Grid, KeysMoveTheCursorWithoutWrapAndSelectTheCellsItem) {
  mouseShowTimer = 0;
  page->cursorColumn = 0;
  page->cursorRow = 0;
  // Up and left together in the first cell leave the cursor there, and the selection becomes index
  // 0, the item in slot 1.
  menuPageInput(page, 1, 0, 1, 0, 0, 0, 1);
  EXPECT_EQ(page->cursorColumn, 0);
  EXPECT_EQ(page->cursorRow, 0);
  EXPECT_EQ(page->selected, 0);
  // Down and right both act in one frame, which leads to slot 12 and so to item index 1.
  menuPageInput(page, 0, 1, 0, 1, 0, 0, 1);
  EXPECT_EQ(page->cursorColumn, 1);
  EXPECT_EQ(page->cursorRow, 1);
  EXPECT_EQ(page->selected, 1);
  page->cursorColumn = 9;
  menuPageInput(page, 0, 0, 0, 1, 0, 0, 1);
  EXPECT_EQ(page->cursorColumn, 9);
  // Column 9 of row 1 is slot 20, which holds no item, so the selection is -1 although the cursor
  // stands on a valid cell.
  EXPECT_EQ(page->selected, -1);
}

}  // namespace
