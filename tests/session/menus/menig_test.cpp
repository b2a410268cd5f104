// The menu stack: its operations, the input pass (sounds, text entry, key capture, the dying
// body), the action table over the actions a player reaches in game, the page builder's page
// types and the layout beside the parent.
#include <string>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/platform/input.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/session/menus/front_end.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/menu_actions.h"
#include "game/session/menus/menu_grid.h"
#include "game/session/menus/page_builder.h"
#include "game/session/menus/popups.h"
#include "game/rules/characters/mp_records.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/view/base/sound.h"
#include "game/session/shell/resources.h"
#include "tests/common/fake_images.h"
#include "tests/common/test_support.h"

namespace {

// Filled through soundCallHook by recordSound. It outlives the fixture, so a test that counts
// sounds clears it first.
std::vector<int> playedSounds;

// Has the shape soundCallHook expects. Calls of another kind than play are dropped, so the size of
// playedSounds is the number of sounds started.
void recordSound(int32_t kind, int32_t a, int32_t, int32_t, int32_t, int32_t) {
  if (kind == SOUND_CALL_PLAY) playedSounds.push_back(a);
}

// The in-game stack over a bag of a shirt (worn), a lighter and a scroll.
struct Stack : ::testing::Test {
  // Declared first, so the working folder is set up before the other members and goes away after
  // them.
  TempWorkDir dir;
  itemType shirt = {}, lighter = {}, scroll = {}, bread = {};
  // The stack under test is the global one in theGameView, not a fresh object: whatever a test
  // leaves in it reaches the next test unless SetUp or TearDown resets it.
  t_menig* m = &theGameView.menu;
  bichoClient body = {};
  // Puts the globals the menu reads into a known state before menigOpen builds the root page:
  // screen and view, input, popups, configuration, the pending command and the bag. The bag and
  // localReplica must be ready before the open, because page contents depend on them.
  void SetUp() override {
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    setViewport(0, 0, 1024, 768);
    setView(0, 0, 1024, 768);
    std::memset(&inputState.mouse, 0, sizeof inputState.mouse);
    std::memset(&gameControls, 0, sizeof gameControls);
    std::memset(&inputState.pressed, 0, sizeof inputState.pressed);
    std::memset(&inputState.held, 0, sizeof inputState.held);
    mouseShowTimer = 0;
    gameMode = 0;
    // One hundredth of a second per update, which lets the timing tests read a frame number as
    // hundredths.
    gameDt = 0.01f;
    // Points into the fixture, so TearDown has to clear it before body is destroyed.
    localReplica = &body;
    initPopupManager(&popupManager, 0);
    setConfigDefaults(&config);
    setDefaultKeyBindings(&config);
    std::memset(&theGameView.command, 0, sizeof theGameView.command);
    theGameView.controller.activeQuestCount = 0;
    theGameView.controller.canAct = 1;
    mainMenu.flowState = 0;
    mainMenu.active = 0;
    backToMenuRequest = 0;
    cancelMenuDrag();
    shirt.classWord = 256;
    shirt.kind = 1;
    lighter.kind = 1;
    lighter.classWord = 4096;
    scroll.kind = 1;
    scroll.subtype = 15;
    bread.kind = 1;
    bread.classWord = 53;
    // The entries hold pointers to the itemType members above, which is why TearDown empties the
    // list. An entry's position is also its id on the bag page: 0 shirt, 1 lighters, 2 scroll.
    compactItemList& list = theGameView.items;
    clearCompactItemList(&list);
    list.count = 3;
    list.entries[0].type = &shirt;
    list.entries[0].quantity = 1;
    // State 106 makes the shirt a worn entry; the bag page then gives it badge -1 and its action
    // page offers 21, unequip.
    list.entries[0].state = 106;
    list.entries[1].type = &lighter;
    list.entries[1].quantity = 3;
    list.entries[2].type = &scroll;
    list.entries[2].quantity = 1;
    m->mode = MENIG_IN_GAME;
    menigOpen(m, 0, 0);
    // Written again after the open, so the tests run in game mode whatever menigOpen does to the
    // field.
    m->mode = MENIG_IN_GAME;
    // Far beyond the 0.05 s gap between sounds, so the first sound of a test is not swallowed.
    m->soundTimer = 1;
  }
  // Undoes what points into the fixture or hooks into the test: the pages, the bag entries,
  // localReplica and the sound hook are globals that would otherwise outlive the objects they
  // refer to.
  void TearDown() override {
    closeAllMenuPages(m);
    m->closing = 0;
    clearCompactItemList(&theGameView.items);
    localReplica = nullptr;
    soundCallHook = nullptr;
    closeAllPopups(&popupManager);
  }
  // The page types from the root up; most tests compare this with the expected stack.
  std::vector<int> types() const {
    std::vector<int> out;
    for (int i = 0; i < m->pageCount; i++) out.push_back(m->pages[i].type);
    return out;
  }
  std::vector<int> ids(const menuPage* p) const {
    std::vector<int> out;
    for (int i = 0; i < p->count; i++) out.push_back(p->items[i].id);
    return out;
  }
  // Activates the item of that id on the top page, as Enter on it does.
  void activate(int id) {
    menuPage* top = m->topPage;
    ASSERT_NE(top, nullptr);
    // The index is checked against the id on the next line, because an index alone does not prove
    // that the page lists the item.
    top->selected = menuItemIndexById(top, id);
    ASSERT_EQ(top->items[top->selected].id, id);
    // The accept flag is up for a single update. Left set, it would also activate something on the
    // page that the action opens.
    gameControls.menuAccept = 1;
    menigUpdate(m);
    gameControls.menuAccept = 0;
  }
  // Answers popup action 5, the question about leaving the game. Popup results are indexed by
  // action number, and the next update picks the answer up.
  void answerYes() {
    popupManager.results[5] = POPUP_YES;
    menigUpdate(m);
  }
};

TEST_F(Stack, AThirteenthPageIsFatal) {
  // Counts from pageCount because the root is already open. The loop fills the stack exactly to
  // MENIG_PAGES_MAX, so the push after it is the first that has no room.
  for (int i = m->pageCount; i < MENIG_PAGES_MAX; i++) menigPushPage(m, 503);
  EXPECT_APP_ERROR(menigPushPage(m, 503), "menig: too many pages");
}

TEST_F(Stack, PoppingSkipsParentsWithoutItemsAndClampsTheSelection) {
  menigPushPage(m, 554);  // an information page: no items
  menigPushPage(m, 503);
  ASSERT_EQ(types(), (std::vector<int>{500, 554, 503}));
  // Far past the root's last row. The pop removes 503, passes over 554 because it has no items,
  // lands on the root and must pull this selection back to count - 1.
  m->pages[0].selected = 40;
  popMenuPage(m);
  EXPECT_EQ(types(), (std::vector<int>{500}));
  EXPECT_EQ(m->topPage, &m->pages[0]);
  EXPECT_EQ(m->pages[0].selected, m->pages[0].count - 1);
  EXPECT_EQ(findMenuPage(m, 554), nullptr);
}

TEST_F(Stack, PushingTheSkillsPagePostsCommand32) {
  // The push itself posts the command; no menu action is run here.
  menigPushPage(m, 550);
  EXPECT_EQ(theGameView.command.command, 32);
}

TEST_F(Stack, TwoSoundsWithinFiftyMillisecondsPlayOnceUnlessForced) {
  playedSounds.clear();
  soundCallHook = recordSound;
  playMenuSound(m, 7, 0);
  // Inside the 0.05 s gap: the unforced call is dropped and the count stays at 1, while the forced
  // one below brings it to 2.
  m->soundTimer = 0.04f;
  playMenuSound(m, 7, 0);
  EXPECT_EQ(playedSounds.size(), 1u);
  playMenuSound(m, 7, 1);
  EXPECT_EQ(playedSounds.size(), 2u);
  m->soundTimer = 0.06f;
  // At 0.06 s the gap is over, so this is the third sound. The call after it passes sound 0 and
  // adds nothing even though it is forced.
  playMenuSound(m, 7, 0);
  playMenuSound(m, 0, 1);
  EXPECT_EQ(playedSounds.size(), 3u);
}

TEST_F(Stack, BackspaceDeletesAtOnceThenAfterSixTenthsThenEveryTwoHundredths) {
  menigPushPage(m, 561);
  // Sixteen letters, so the lengths below read as 16 less the deletions so far.
  wcopy(m->text, MENIG_TEXT_FIELD_MAX + 1, u"abcdefghijklmnop");
  inputState.held[KEY_BACKSPACE] = 1;
  std::vector<int> lengths;
  for (int frame = 0; frame < 66; frame++) {
    menigUpdate(m);
    lengths.push_back(wlen(m->text));
  }
  inputState.held[KEY_BACKSPACE] = 0;
  // Frame k runs at k hundredths of a second of holding.
  EXPECT_EQ(lengths[0], 15);   // at once
  // The checked frames stand a little off the thresholds, so rounding in the summed frame time
  // cannot move a deletion across them. By frame 65 there were four: at 0, 0.60, 0.62 and 0.64 s,
  // and 16 - 4 = 12.
  EXPECT_EQ(lengths[58], 15);  // nothing more before 0.6 s
  EXPECT_EQ(lengths[61], 14);  // one at 0.6 s
  EXPECT_EQ(lengths[65], 12);  // then at 0.62 and 0.64
}

TEST_F(Stack, TypedCharactersStopAtTheFieldsLength) {
  menigPushPage(m, 561);
  // Offers one character per update, 100 in all, well over the 78 that this page's field accepts.
  for (int i = 0; i < 100; i++) {
    inputState.pressed[KEY_CHAR] = u'x';
    menigUpdate(m);
  }
  inputState.pressed[KEY_CHAR] = 0;
  EXPECT_EQ(wlen(m->text), 78);
}

TEST_F(Stack, AnEmptyChatLineClosesWithoutSending) {
  menigPushPage(m, 560);
  // The chat page has just been pushed and nothing was typed, so Enter meets an empty line: the
  // whole stack closes and the command stays at the 0 that SetUp wrote.
  inputState.pressed[KEY_ENTER] = 1;
  menigUpdate(m);
  inputState.pressed[KEY_ENTER] = 0;
  EXPECT_FALSE(isMenuOpen(m));
  EXPECT_EQ(theGameView.command.command, 0);
}

TEST_F(Stack, RebindingSwapsRowsButJumpAndUpKeepTheirKeys) {
  // Builds the path a player takes to the key rows. Page 554, pushed later, waits for the key and
  // binds it to the row selected on 531, whose item id is 1500 plus the index in config.keys.
  menigPushPage(m, 512);
  menigPushPage(m, 102);
  menigPushPage(m, 531);
  // Row 7 ("Enter" by default) takes 'G', which row 22 holds: row 22 gets Enter.
  m->topPage->selected = menuItemIndexById(m->topPage, 1507);
  menigPushPage(m, 554);
  // Virtual key codes sit in the pressed table from KEY_VK on, while config.keys stores the bare
  // code.
  inputState.pressed[KEY_VK + 'G'] = 1;
  menigUpdate(m);
  inputState.pressed[KEY_VK + 'G'] = 0;
  EXPECT_EQ(config.keys[7], 'G');
  // 13 is the code of Enter, which row 7 gave up in the swap.
  EXPECT_EQ(config.keys[22], 13);
  EXPECT_EQ(m->pageType, 531);
  // Row 4 takes 'X' while row 0 holds the same key as row 4: row 0 keeps its key.
  ASSERT_EQ(config.keys[0], config.keys[4]);
  // Rows 0 and 4 share a key by default. An ordinary swap would hand row 4's old key to another
  // row; here row 0 must simply keep what it has.
  const int up = config.keys[0];
  m->topPage->selected = menuItemIndexById(m->topPage, 1504);
  menigPushPage(m, 554);
  inputState.pressed[KEY_VK + 'X'] = 1;
  menigUpdate(m);
  inputState.pressed[KEY_VK + 'X'] = 0;
  EXPECT_EQ(config.keys[4], 'X');
  EXPECT_EQ(config.keys[0], up);
}

// Enter on a row asks for its key and the row says so; Escape then cancels and binds nothing,
// and the row the player chose is the one that takes a key, wherever the mouse stands.
TEST_F(Stack, TheChosenRowWaitsForItsKeyAndEscapeCancels) {
  menigPushPage(m, 512);
  menigPushPage(m, 102);
  menuPage* rows = menigPushPage(m, 531);
  rows->selected = menuItemIndexById(rows, 1504);
  // A copy of the label, because the rebuild below rewrites the row's text.
  const std::u16string shown(rows->items[rows->selected].text);
  const int jump = config.keys[4], right = config.keys[2];
  gameControls.menuAccept = 1;
  menigUpdate(m);
  gameControls.menuAccept = 0;
  ASSERT_EQ(m->pageType, 554);
  menigUpdate(m);  // the rebuild
  // The page is looked up again after the rebuild instead of trusting the earlier pointer.
  rows = findMenuPage(m, 531);
  ASSERT_NE(rows, nullptr);
  const menuItem* waiting = &rows->items[menuItemIndexById(rows, 1504)];
  // The row's label with the line that asks for a key, in place of its keys.
  EXPECT_NE(std::u16string(waiting->text), shown) << "the row gives no sign";
  EXPECT_NE(std::u16string(waiting->text).find(u": "), std::u16string::npos);
  rows->selected = menuItemIndexById(rows, 1502);  // the pointer moved to another row meanwhile
  // Escape raises both the raw key and the back control. The capture has to consume the press
  // once: page 554 closes, and 531 beneath it stays open.
  inputState.pressed[KEY_ESCAPE] = 1;
  gameControls.backKey = 1;
  menigUpdate(m);
  inputState.pressed[KEY_ESCAPE] = 0;
  gameControls.backKey = 0;
  EXPECT_EQ(m->pageType, 531) << "Escape left the capture open or closed more";
  EXPECT_EQ(config.keys[4], jump);
  EXPECT_EQ(config.keys[2], right) << "Escape was bound";
  // Another update for the rebuild that gives the row its ordinary label back.
  menigUpdate(m);
  rows = findMenuPage(m, 531);
  EXPECT_EQ(std::u16string(rows->items[menuItemIndexById(rows, 1504)].text), shown);
  // A key now goes to the row chosen with Enter.
  rows->selected = menuItemIndexById(rows, 1504);
  gameControls.menuAccept = 1;
  menigUpdate(m);
  gameControls.menuAccept = 0;
  // The selection moves to row 1502 after the capture has begun. 'J' must still go to row 4, so
  // the capture remembers its row instead of reading the selection when the key arrives.
  findMenuPage(m, 531)->selected = menuItemIndexById(findMenuPage(m, 531), 1502);
  inputState.pressed[KEY_VK + 'J'] = 1;
  menigUpdate(m);
  inputState.pressed[KEY_VK + 'J'] = 0;
  EXPECT_EQ(config.keys[4], 'J');
  EXPECT_EQ(config.keys[2], right);
}

// The arrow beside a child page is drawn with its middle at the middle of the parent's
// highlighted row, or of the cell under a grid parent's cursor: not a row lower.
TEST_F(Stack, TheParentsArrowStandsOnItsHighlightedRow) {
  // Two hundred fake pictures of 12 by 12, so that picture 11, the arrow, has a known size and can
  // be recognised by its address.
  FakeImages misc(200, 12, 12);
  t_idb* kept = miscImages;
  miscImages = &misc.db;
  // The middle of the arrow as drawn: where its picture lies, whatever its anchor.
  auto arrowMiddle = [&](menuPage* child) {
    t_spriteCapture capture{};
    // While this is set, drawn sprites are collected in capture. It is cleared right after the
    // draw because capture is local to the lambda.
    spriteCaptureList = &capture;
    menigDrawPage(m, child);
    spriteCaptureList = nullptr;
    for (int i = 0; i < capture.count; i++) {
      const t_sprite& s = capture.sprites[i];
      if (s.image != &misc.images[11]) continue;
      const float h = 12;
      // Turns the anchor into a top edge. With y = 100 and height 12, alignY 2 gives 94.5 and a
      // middle of 100.5, alignY 1 gives 88 and 94, and any other value gives 100 and 106.
      const float top = s.alignY == 2 ? s.y - (h - 1) / 2 : s.alignY == 1 ? s.y - h : s.y;
      return top + h / 2;
    }
    // No arrow was drawn: a value so far off that the comparison fails.
    return -1000.0f;
  };
  menuPage* root = m->topPage;
  ASSERT_GE(root->count, 4);
  root->selected = 3;
  menuPage* child = menigPushPage(m, 512);
  child->x = root->x + 200;
  // Rows count from 0, so the middle of row 3 lies three and a half row heights below the page's
  // top.
  const float rowMiddle = root->y + float(root->rowHeight) * 3.5f;
  EXPECT_NEAR(arrowMiddle(child), rowMiddle, 1.5f) << "the arrow is off the highlighted row";
  // A grid parent: the cell of its cursor, row 2.
  child->gridMode = 2;
  // The child is turned into a grid by hand, without being rebuilt. Its arrow position now comes
  // from cursorRow, not from selected, which is set to 0 to tell the two apart.
  child->kind = MENU_KIND_GRID;
  child->columns = 5;
  child->rows = 4;
  child->cursorRow = 2;
  child->cursorColumn = 1;
  child->selected = 0;
  menuPage* actions = menigPushPage(m, 502);
  actions->x = child->x + 300;
  EXPECT_NEAR(arrowMiddle(actions), float(menuGridCellY(child, 2)) + MENU_GRID_CELL / 2.0f, 1.5f);
  // misc is local to this test, so the global must stop pointing at it before the test ends.
  miscImages = kept;
}

TEST_F(Stack, PadCaptureTakesOnlyTheBindablePadButtons) {
  menigPushPage(m, 512);
  menuPage* controls = menigPushPage(m, 102);
  // Which item is selected on page 102 decides what 531 lists: with 447 it shows the pad rows, a
  // shorter list than the keyboard's.
  controls->selected = menuItemIndexById(controls, 447);
  menuPage* rows = menigPushPage(m, 531);
  EXPECT_EQ(ids(rows), (std::vector<int>{1504, 1505, 1506, 1507, 1508, 1518, 1521, 1522}));
  rows->selected = menuItemIndexById(rows, 1505);
  menigPushPage(m, 554);
  // Presses one pad button for one update. setPadBinding translates the button number into its
  // place in the pad state; a button without a usable place leaves nothing pressed, and the update
  // still runs.
  auto pressPad = [&](int button) {
    padBinding b;
    setPadBinding(&b, button, 0);
    std::memset(&inputState.padPressed, 0, sizeof inputState.padPressed);
    if (b.entry && *b.entry < MAX_PAD_BUTTONS) inputState.padPressed.active[*b.entry] = 1;
    menigUpdate(m);
    std::memset(&inputState.padPressed, 0, sizeof inputState.padPressed);
  };
  // These buttons must leave the capture page waiting, so one page 554 serves the whole loop and
  // the accepted button after it.
  for (int refused : {5, 6, 17, 19}) {
    pressPad(refused);
    EXPECT_EQ(m->pageType, 554) << refused;
  }
  pressPad(18);
  EXPECT_EQ(m->pageType, 531);
  // Row 1505 is index 5, by the same 1500 offset as the keyboard rows.
  EXPECT_EQ(config.pads[5].id, 18);
}

TEST_F(Stack, TheDyingBodyClosesTheStack) {
  // State 118 is the dying body. The update closes the whole stack, root included, without any
  // key.
  body.state = 118;
  menigPushPage(m, 512);
  menigUpdate(m);
  EXPECT_FALSE(isMenuOpen(m));
  localReplica = nullptr;
}

TEST_F(Stack, TheMenuKeyOpensTheRootAndEscapeClosesIt) {
  closeAllMenuPages(m);
  ASSERT_FALSE(isMenuOpen(m));
  // The flag stays up over two updates: the first finds no menu and opens the root, the second
  // finds the root and closes it.
  gameControls.backKey = 1;
  menigUpdate(m);
  EXPECT_TRUE(isMenuOpen(m));
  EXPECT_EQ(m->pageType, 500);
  menigUpdate(m);
  gameControls.backKey = 0;
  EXPECT_FALSE(isMenuOpen(m));
}

TEST_F(Stack, TheSourcePagePoppedDuringADragGivesNoDrop) {
  activate(0);
  ASSERT_EQ(m->pageType, 540);
  menuPage* bag = m->topPage;
  // A drag under way, set up by hand. sourcePage points into the page stack, so popping that page
  // has to end the drag or the pointer would refer to a page no longer open.
  menuDrag.active = 1;
  menuDrag.sourcePage = bag;
  menuDrag.draggedIndex = 1;
  popMenuPage(m);
  EXPECT_EQ(menuDrag.active, 0);
  EXPECT_EQ(menuDrag.sourcePage, nullptr);
  // A drop that names an index past the page's count ends without a command.
  menuPage* again = menigPushPage(m, 540);
  // A pending drop whose activated index lies past the end of the page. The update must discard
  // it, reset dropTarget to 0 and post nothing.
  again->dropTarget = -3;
  again->activated = again->count + 5;
  menigUpdate(m);
  EXPECT_EQ(theGameView.command.command, 0);
  EXPECT_EQ(again->dropTarget, 0);
}

// Outside the test because the hook is a lambda without captures, which can still read a variable
// at this level.
bool padSetHeld = false;

TEST_F(Stack, ABagEntryDroppedOnAHudBoxGoesToThatBoxsQuickSlotOrPadSlot) {
  activate(0);
  ASSERT_EQ(m->pageType, 540);
  // The HUD's central panel at (0, 600), 500 x 100, each box (keyboard or pad) 50 units below
  // the last.
  menuPadAlternativeHeld = [] { return padSetHeld; };
  hudDrops.shown = 1;
  hudDrops.viewport[0] = 0, hudDrops.viewport[1] = 600, hudDrops.viewport[2] = 500, hudDrops.viewport[3] = 100;
  // Positions are relative to the panel. Keyboard and pad boxes overlap on purpose, so padSetHeld
  // alone decides which kind a drop hits.
  for (int p = 0; p < HUD_KEY_SLOT_COUNT; p++) hudDrops.keyX[p] = 0, hudDrops.keyY[p] = 50 * p;
  for (int p = 0; p < HUD_PAD_SLOT_COUNT; p++) hudDrops.padX[p] = 0, hudDrops.padY[p] = 50 * p;
  const struct {
    int box;
    bool padSet;
    int command, slot;
  } rows[] = {
      {2, false, 6, 23},    // quick slot code box + 21
      {9, false, 6, 20},    // box 9 is code 20
      {11, false, 6, 122},  // from box 10 on: + 111
      {19, false, 6, 120},  // box 19 is code 120
      {2, true, 27, 3},     // the pad's set held: the pad shortcut of slot 3
      {11, true, 27, 12},
  };
  for (const auto& r : rows) {
    // Names the failing row in one number: 2 is box 2 with the keyboard set, 102 the same box with
    // the pad set.
    SCOPED_TRACE(r.box + 100 * r.padSet);
    std::memset(&theGameView.command, 0, sizeof theGameView.command);
    // The previous drop may have asked for a rebuild. It is done here, before the drag is set up,
    // so that the update below handles the drop on current pages.
    if (m->rebuildRequest) {
      m->rebuildRequest = 0;
      menigRebuildPages(m);
    }
    menuPage* bag = m->topPage;
    menuDrag.active = 1;
    menuDrag.sourcePage = bag;
    menuDrag.draggedIndex = 1;
    padSetHeld = r.padSet;
    inputState.mouse.x = inputState.rawMouse.x = 10;
    // Five units below the top edge of the box: box 2 gives 600 + 100 + 5 = 705.
    inputState.mouse.y = inputState.rawMouse.y = 600 + 50 * r.box + 5;
    // SetUp leaves this at 0; the drop needs the mouse to count as in use.
    mouseShowTimer = 1;
    inputState.mouse.leftReleased = inputState.rawMouse.leftReleased = 1;
    menigUpdate(m);
    inputState.mouse.leftReleased = inputState.rawMouse.leftReleased = 0;
    EXPECT_EQ(theGameView.command.command, r.command);
    // The command carries the id of the dragged entry, index 1, and then the slot.
    EXPECT_EQ(theGameView.command.args[0], bag->items[1].id);
    EXPECT_EQ(theGameView.command.args[1], r.slot);
  }
  padSetHeld = false;
  // The hook and the HUD boxes are globals, so they are put back for the tests that follow.
  menuPadAlternativeHeld = nullptr;
  hudDrops = {};
}

TEST_F(Stack, EnterOnTheShirtAndUnequipPostsCommandTwo) {
  activate(0);
  ASSERT_EQ(m->pageType, 540);
  EXPECT_EQ(ids(m->topPage), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(m->topPage->items[0].badge, -1);  // worn
  // The same id 0 means different things by page: on the root it opens the bag, on the bag it is
  // the shirt, whose action page 502 this opens.
  activate(0);
  ASSERT_EQ(m->pageType, 502);
  EXPECT_EQ(ids(m->topPage), (std::vector<int>{21, 23, 303, 24}));
  activate(21);
  EXPECT_EQ(theGameView.command.command, 2);
  EXPECT_EQ(theGameView.command.args[0], 0);
  // Page 502 is gone and the bag is on top again once the command is posted.
  EXPECT_EQ(m->pageType, 540);
}

// One action and its full outcome. Where selectOnParent is set, the test pushes the action page
// 502 over the chain, so chain does not list it. Only as many command arguments as args holds are
// compared.
struct ActionRow {
  std::vector<int> chain;  // pages pushed over the root, with the parent's selected id after each
  int selectOnParent;      // the id the last parent page shows selected, -1 none
  int id;
  int command;
  std::vector<int> args;
  std::vector<int> pagesAfter;
  int flowState;
  bool closes;
};

// Each row starts from a newly opened root with the command and flow state cleared. For id 23, the
// bag is pushed, entry 1 selected and page 502 put on top; the action then posts command 3 with
// arguments 1 and 0 and drops 502, leaving 500 and 540.
TEST_F(Stack, ActionsPostTheirCommandsAndMoveThePages) {
  const ActionRow rows[] = {
      {{}, -1, 0, 0, {}, {500, 540}, 0, false},
      {{}, -1, 1, 32, {}, {500, 550}, 0, false},
      {{}, -1, 4, 0, {}, {500, 512}, 0, false},
      {{}, -1, 8, 0, {}, {500, 555}, 0, false},
      {{540}, 1, 20, 1, {1}, {500, 540, 502}, 0, true},
      {{540}, 0, 21, 2, {0}, {500, 540}, 0, false},
      {{540}, 1, 23, 3, {1, 0}, {500, 540}, 0, false},
      {{540}, 2, 25, 1, {2}, {500}, 0, false},
      {{540}, 1, 26, 7, {1}, {500, 540}, 0, false},
      {{540}, 1, 28, 1, {1}, {500, 540, 502}, 0, false},
      {{540}, 1, 33, 17, {1}, {500}, 0, false},
      {{540}, 1, 42, 18, {1}, {500}, 0, false},
      {{540}, 1, 53, 19, {1}, {500}, 0, false},
      {{540}, 1, 59, 20, {0}, {500, 540, 502}, 0, false},
      {{512}, -1, 38, 0, {}, {500, 512, 527}, 0, false},
      {{512}, -1, 180, 0, {}, {500, 512, 102}, 0, false},
      {{}, -1, 151, 0, {}, {500}, 32, false},
      {{}, -1, 154, 0, {}, {500}, 32, false},
      {{}, -1, 224, 0, {}, {500}, 50, false},
      {{}, -1, 225, 0, {}, {500}, 142, false},
      {{}, -1, 230, 0, {}, {500}, 152, false},
      {{}, -1, 232, 0, {}, {500}, 152, false},
      {{}, -1, 289, 0, {}, {500}, 52, false},
      {{}, -1, 316, 0, {}, {500}, 52, false},
      {{}, -1, 338, 25, {}, {500}, 0, false},
  };
  for (const auto& r : rows) {
    closeAllMenuPages(m);
    menigOpen(m, 0, 0);
    m->mode = MENIG_IN_GAME;
    gameMode = 0;
    std::memset(&theGameView.command, 0, sizeof theGameView.command);
    mainMenu.flowState = 0;
    for (int type : r.chain) menigPushPage(m, type);
    if (r.selectOnParent >= 0) m->topPage->selected = menuItemIndexById(m->topPage, r.selectOnParent);
    // Item actions read their entry from the parent's selection, so they need page 502 above the
    // bag; the other rows run straight from the top page.
    menuPage* page = r.selectOnParent >= 0 ? menigPushPage(m, 502) : m->topPage;
    // The action runs from a page that holds its id, whatever the page would list.
    if (page->count == 0 || page->items[menuItemIndexById(page, r.id)].id != r.id) addMenuItemById(page, r.id, 0);
    page->selected = menuItemIndexById(page, r.id);
    EXPECT_TRUE(runMenuAction(m, r.id)) << r.id;
    // The action is called directly, without menigUpdate, so the rebuild it may have asked for is
    // carried out here before the pages are compared.
    if (m->rebuildRequest) {
      m->rebuildRequest = 0;
      menigRebuildPages(m);
    }
    EXPECT_EQ(theGameView.command.command, r.command) << r.id;
    for (size_t a = 0; a < r.args.size(); a++) EXPECT_EQ(theGameView.command.args[a], r.args[a]) << r.id;
    EXPECT_EQ(types(), r.pagesAfter) << r.id;
    EXPECT_EQ(mainMenu.flowState, r.flowState) << r.id;
    // For the same reason a closing stack shows as this flag while its pages are still there, as
    // in the row for id 20.
    EXPECT_EQ(m->closing != 0, r.closes) << r.id;
    // Cleared so that the next row does not start with a stack on its way out.
    m->closing = 0;
  }
  gameMode = 0;
}

TEST_F(Stack, GameModesSetPvpAndThePlayerMinimum) {
  const struct {
    int id, mode, pvp, minimum;
  } rows[] = {{287, 0, 0, 4}, {288, 1, 1, 8}, {289, 2, 1, 8}, {316, 3, 1, 8}, {321, 5, 0, 4}};
  for (const auto& r : rows) {
    // Set again for each row, so no row depends on what the action before it did to the flag.
    mainMenu.customMapEditing = 1;
    runMenuAction(m, r.id);
    // Modes 1, 2 and 3 come with pvp and a minimum of 8 players, modes 0 and 5 without pvp and
    // with a minimum of 4.
    EXPECT_EQ(mp_mode, r.mode) << r.id;
    EXPECT_EQ(mainMenu.mp_pvp, r.pvp) << r.id;
    EXPECT_EQ(mainMenu.playerMinimum, r.minimum) << r.id;
  }
  mainMenu.customMapEditing = 0;
  mp_mode = 0;
}

TEST_F(Stack, LeaveGameAsksAndYesReturnsToTheMenu) {
  activate(7);
  // The action is parked while the popup asks. Closing the popup by hand and writing the result
  // stands in for the player's click; answerYes then lets the update run the parked action.
  EXPECT_EQ(m->pendingAction, 108);
  EXPECT_EQ(topPopupAction(&popupManager), 5);
  closeAllPopups(&popupManager);
  answerYes();
  EXPECT_EQ(backToMenuRequest, 1u);
  EXPECT_FALSE(isMenuOpen(m));
}

TEST_F(Stack, ANumberPromptPostsTheDropWithTheTypedCount) {
  activate(0);
  m->topPage->selected = 1;  // the lighters
  menigPushPage(m, 502);
  activate(315);
  // Popup 14 is the number prompt, and its answer is read from the same index in results.
  ASSERT_EQ(topPopupAction(&popupManager), 14);
  closeAllPopups(&popupManager);
  // The popup edits the prompt's buffer in place: type into it as the popup would.
  wcopy(menuNumberPrompt, MENU_NUMBER_PROMPT_SIZE, u"5");
  popupManager.results[14] = POPUP_OK;
  menigUpdate(m);
  EXPECT_EQ(theGameView.command.command, 3);
  EXPECT_EQ(theGameView.command.args[0], 1);
  // The count goes out as typed: 5, although the entry holds three lighters.
  EXPECT_EQ(theGameView.command.args[1], 5);
}

TEST_F(Stack, ResetKeysAsksAndYesRestoresTheDefaults) {
  // Away from the default, so the return to 13 shows that the reset really ran.
  config.keys[7] = 'Q';
  runMenuAction(m, 419);
  EXPECT_EQ(topPopupAction(&popupManager), 39);
  closeAllPopups(&popupManager);
  popupManager.results[39] = POPUP_YES;
  menigUpdate(m);
  EXPECT_EQ(config.keys[7], 13);
}

TEST_F(Stack, IdsOutsideWhatTheyIndexDoNothing) {
  config.ipCount = 2;
  // Each id is just a number to runMenuIdBlock; 809, for one, is past the last save slot's id,
  // 808. Neither the stack nor the command may change.
  for (int id : {809, 1009, 1524, 1795}) {
    const auto before = types();
    runMenuIdBlock(m, id);
    EXPECT_EQ(types(), before) << id;
    EXPECT_EQ(theGameView.command.command, 0) << id;
  }
  // The save-slot actions check the parent's slot too.
  menuPage* slots = menigPushPage(m, 504);
  // Puts a tenth slot on the page by hand and selects it. The actions on 505 take their slot from
  // this parent, so they meet an index past the last slot and must leave the flow state alone.
  addMenuItem(slots, 809, u"nine", 0);
  slots->selected = slots->count - 1;
  menigPushPage(m, 505);
  for (int id : {100, 101, 102, 103, 105}) {
    mainMenu.flowState = 0;
    runMenuAction(m, id);
    EXPECT_EQ(mainMenu.flowState, 0) << id;
  }
}

TEST_F(Stack, TheBuilderFillsTheRootByTheGamesState) {
  menigRebuildPages(m);
  EXPECT_EQ(ids(m->topPage), (std::vector<int>{0, 16, 1, 4, 5, 8, 7}));
  EXPECT_EQ(m->topPage->items[1].alternative, 14);  // no spells
  theGameView.controller.activeQuestCount = 1;
  menigRebuildPages(m);
  // A quest under way adds id 3 between 1 and 4.
  EXPECT_EQ(ids(m->topPage), (std::vector<int>{0, 16, 1, 3, 4, 5, 8, 7}));
  body.state = 118;
  buildMenuPage(m->topPage);
  // With the body dying, the bag, id 16, the skills and the quests are gone; the rest keeps its
  // order.
  EXPECT_EQ(ids(m->topPage), (std::vector<int>{4, 5, 8, 7}));
  gameMode = 1;
  buildMenuPage(m->topPage);
  // A multiplayer character holds skill entries (its skills start at 0 or 1): their page is
  // offered; with none learned it is not.
  EXPECT_EQ(ids(m->topPage), (std::vector<int>{4, 8, 556, 318}));
  protaHead none = {};
  // Marks all skills as not learned. The head goes back through packProtaHead because the
  // controller keeps it in packed form.
  std::memset(none.skills, SKILL_UNLEARNED, sizeof none.skills);
  packProtaHead(&none, theGameView.controller.protaHead);
  buildMenuPage(m->topPage);
  EXPECT_EQ(ids(m->topPage), (std::vector<int>{4, 8, 318}));
  gameMode = 0;
  localReplica = nullptr;
}

TEST_F(Stack, TheBuilderDisablesEmptyCategoriesAndOffersTheEntrysActions) {
  menuPage* categories = menigPushPage(m, 501);
  const int weapons = menuItemIndexById(categories, 10);
  EXPECT_EQ(categories->items[weapons].id, 10);
  // 3 is how an empty category is marked as disabled; one with something in it has 0.
  EXPECT_EQ(categories->items[weapons].alternative, 3);
  EXPECT_EQ(categories->items[menuItemIndexById(categories, 12)].alternative, 0);  // the lighters
  closeAllMenuPages(m);
  menigOpen(m, 0, 0);
  menuPage* bag = menigPushPage(m, 540);
  bag->selected = 2;  // the scroll
  // The scroll is a single piece, so 315, the drop with a typed number, is missing here. The three
  // lighters below do get it.
  EXPECT_EQ(ids(menigPushPage(m, 502)), (std::vector<int>{25, 23, 303, 24}));
  popMenuPage(m);
  bag->selected = 1;  // three lighters: drop one or a number
  EXPECT_EQ(ids(menigPushPage(m, 502)), (std::vector<int>{23, 315, 303, 24}));
}

TEST_F(Stack, ABagPageWhoseLastEntryWentAwayIsPopped) {
  menigPushPage(m, 540);
  // Emptied behind the open page's back. The rebuild finds the bag without rows and pops it
  // instead of showing an empty page.
  theGameView.items.count = 0;
  menigRebuildPages(m);
  EXPECT_EQ(types(), (std::vector<int>{500}));
}

TEST_F(Stack, TheLanguageListHidesNineLanguagesInContentMode) {
  const int all = menigPushPage(m, 529)->count;
  // Popped before the second push, so both counts come from a page newly built over the same root.
  // Comparing the difference keeps the test independent of the total number of languages.
  popMenuPage(m);
  contentMode = 1;
  const int shown = menigPushPage(m, 529)->count;
  contentMode = 0;
  EXPECT_EQ(all - shown, 9);
}

TEST_F(Stack, EmptySaveSlotsShowTheirLineInTheirColour) {
  menuPage* slots = menigPushPage(m, 504);
  ASSERT_EQ(slots->count, 9);
  EXPECT_EQ(slots->items[0].id, 800);
  EXPECT_EQ(slots->items[8].id, 808);
  // No game was saved, so slot 3 shows the colour of an empty line.
  EXPECT_EQ(slots->items[3].colours[0], 0x656CFFu);
  // The chosen empty slot stands out from the other empty ones.
  EXPECT_NE(slots->items[3].colours[1], 0x656CFFu);
  // The choice on 504 shapes page 505: for an empty slot it offers just 103 and 104.
  slots->selected = 3;
  EXPECT_EQ(ids(menigPushPage(m, 505)), (std::vector<int>{103, 104}));
  EXPECT_EQ(m->topPage->items[0].tooltip, 266);
}

// The rules are applied in order and a later one replaces the colours of an earlier one: the
// unique item with modifier 30 shows its own colours, not the green of modifier 30. An item that
// no rule touches gets ITEM_COLOUR_KEEP throughout.
TEST(ItemEntryColours, TheLaterRuleWins) {
  itemType plain = {}, looted = {}, unique = {};
  looted.spellFlags = 0x40;
  unique.unique = 1;
  const struct {
    itemType* type;
    int modifier;
    uint32_t normal, selected, alt, altSelected;
  } rows[] = {
      {&plain, 0, ITEM_COLOUR_KEEP, ITEM_COLOUR_KEEP, ITEM_COLOUR_KEEP, ITEM_COLOUR_KEEP},
      {&plain, 5, 0x44FF, 0x88FF, 0x2244, 0x4488},
      {&plain, 30, 0xBB00, 0x69EB30, 0x4422, 0x8844},
      {&looted, 0, 0xBB00, 0x69EB30, 0x4422, 0x8844},
      {&unique, 30, 0xECB41E, 0xECB41E, 0x444400, 0x886600},
  };
  for (const auto& r : rows) {
    compactItem e = {};
    e.type = r.type;
    e.modifier = r.modifier;
    uint32_t c[4] = {ITEM_COLOUR_KEEP, ITEM_COLOUR_KEEP, ITEM_COLOUR_KEEP, ITEM_COLOUR_KEEP};
    itemEntryColours(&e, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(c[0], r.normal);
    EXPECT_EQ(c[1], r.selected);
    EXPECT_EQ(c[2], r.alt);
    EXPECT_EQ(c[3], r.altSelected);
  }
}

TEST_F(Stack, PagesLayOutBesideTheirParents) {
  menuPage* root = m->topPage;
  root->framed = 1;
  root->selected = 3;
  // Laid out again after framed and selected are set, because the child's place is computed from
  // the parent's frame width and highlighted row.
  layoutMenuPage(root);
  menuPage* child = menigPushPage(m, 512);
  EXPECT_EQ(int(child->x), int(root->x) + root->frameColumns * UI_CELL + 50);
  // Level with the parent's row 3, less 10 units.
  EXPECT_EQ(int(child->y), int(root->y) + root->rowHeight * 3 - 10);
  // A modal page is centred.
  menuPage* modal = menigPushPage(m, 570);
  // For a width of 350 this is 337 - 10 = 327; the expected y is 43 * 5 = 215.
  EXPECT_EQ(int(modal->x), (1024 - 350) / 2 - 10);
  EXPECT_EQ(int(modal->y), (48 - 5) * 5);
  // An in-game page whose bottom passes 470 moves up.
  closeAllMenuPages(m);
  menigOpen(m, 0, 0);
  m->mode = MENIG_IN_GAME;
  // Pushes the root down so that a child beside its first row would run past the limit. The child
  // is then placed from its height: with 20 frame rows, y would be (47 - 20) * 10 = 270.
  m->topPage->y = 400;
  m->topPage->selected = 0;
  menuPage* low = menigPushPage(m, 531);
  EXPECT_EQ(int(low->y), (47 - low->frameRows) * 10);
  EXPECT_LE(low->y + float(low->frameRows * UI_CELL), 470.0f);
}

}  // namespace

namespace {

// The three answers read the same prompt text, yet the fields differ in size: each result must be
// cut to its own field with room left for the terminator.
TEST_F(Stack, TextAnswersStayInsideTheirFields) {
  std::u16string longText(1000, u'n');
  wcopy(menuTextPrompt, MENU_TEXT_PROMPT_SIZE, longText.c_str());
  popupManager.results[16] = POPUP_OK;
  popupManager.results[18] = POPUP_OK;
  popupManager.results[45] = POPUP_OK;
  menigUpdate(m);
  menigUpdate(m);
  EXPECT_EQ(wlen(mainMenu.publishedName), 127);
  EXPECT_EQ(std::strlen(mainMenu.serverPassword), 15u);
  EXPECT_EQ(wlen(mainMenu.customMapDescription), 255);
  // A map name that does not fit the map path is refused with a message.
  mainMenu.flowState = 0;
  mainMenu.customMapPath[0] = 0;
  // 300 letters plus the folder and the ending exceed the map path. Instead of being cut, which
  // would name a different file, the name is refused: the path stays empty and the flow does not
  // move.
  std::u16string name(300, u'm');
  wcopy(menuTextPrompt, MENU_TEXT_PROMPT_SIZE, name.c_str());
  popupManager.results[31] = POPUP_OK;
  menigUpdate(m);
  EXPECT_EQ(mainMenu.flowState, 0);
  EXPECT_EQ(mainMenu.customMapPath[0], 0);
  EXPECT_EQ(popupManager.count, 1);
  closeAllPopups(&popupManager);
  wcopy(menuTextPrompt, MENU_TEXT_PROMPT_SIZE, u"lake");
  popupManager.results[31] = POPUP_OK;
  menigUpdate(m);
  EXPECT_EQ(mainMenu.flowState, 72);
  // The typed name gets the folder and the ending added.
  EXPECT_STREQ(mainMenu.customMapPath, "maps/lake.dat");
}

}  // namespace

namespace {

TEST_F(Stack, HotKeysOpenTheirPageOverAFreshRootAndCloseItAgain) {
  closeAllMenuPages(m);
  gameControls.pageKeys[5] = 1;  // binding 13: the skills
  // No page was open, so the root is opened first and the skills page pushed over it. The root's
  // selection moves to the matching item, so going back lands on the skills row.
  menigUpdate(m);
  gameControls.pageKeys[5] = 0;
  ASSERT_EQ(types(), (std::vector<int>{500, 550}));
  EXPECT_EQ(selectedMenuItemId(&m->pages[0]), 1);
  EXPECT_EQ(theGameView.command.command, 32);
  gameControls.pageKeys[0] = 1;  // binding 10: the bag, on a fresh stack
  // With another page open, the key does not push over it: the stack starts again from a fresh
  // root, and 550 is gone.
  menigUpdate(m);
  ASSERT_EQ(types(), (std::vector<int>{500, 540}));
  menigUpdate(m);  // the same key on its own page closes the stack
  gameControls.pageKeys[0] = 0;
  EXPECT_FALSE(isMenuOpen(m));
  // The quests key opens nothing without quests.
  m->closing = 0;
  closeAllMenuPages(m);
  // SetUp left activeQuestCount at 0, so the key must not even open the root.
  gameControls.pageKeys[3] = 1;
  menigUpdate(m);
  gameControls.pageKeys[3] = 0;
  EXPECT_FALSE(isMenuOpen(m));
}

}  // namespace
