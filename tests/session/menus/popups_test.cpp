// Popups as a player drives them: scripted frames of window messages, the answers each action
// id gets, the typed texts; the capacities and bad arguments; the lock under two threads.
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/alloc.h"
#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/render/view.h"
#include "game/session/menus/popups.h"
#include "game/session/menus/ui_panel.h"
#include "game/session/multiplayer/groups.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/session/shell/resources.h"
#include "tests/common/test_support.h"
#include "tools/common/idb_writer.h"

namespace {

// Windows virtual-key codes, sent as the second field of MSG_KEYDOWN and MSG_KEYUP messages.
constexpr int VK_BACK = 8, VK_RETURN = 13, VK_ESCAPE = 27, VK_RIGHT = 39, VK_LEFT = 37;

using frameList = std::vector<std::vector<t_windowMsg>>;

// Frames of messages, built up in the order a player makes them.
struct Script {
  // One inner vector holds the messages of one frame; an empty one is a frame in which time passes
  // and nothing arrives.
  frameList frames;
  // The builders append frames and return the script itself, so calls chain in the order they are
  // played.
  Script& idle(int n = 1) {
    for (int i = 0; i < n; i++) frames.push_back({});
    return *this;
  }
  // Down in one frame, up in the next: a key counts as pressed only when it is seen held.
  Script& key(int vk) {
    frames.push_back({{MSG_KEYDOWN, vk, 0}});
    frames.push_back({{MSG_KEYUP, vk, 0}});
    return *this;
  }
  // A character counts only after a frame without one, as between two key strokes.
  Script& type(const std::u16string& text) {
    for (char16_t c : text) {
      frames.push_back({{MSG_CHAR, int32_t(c), 0}});
      frames.push_back({});
    }
    return *this;
  }
  // Move and press share one frame, so the button goes down at the new position. The release needs
  // a second frame, otherwise a following click would find the button still held.
  Script& click(int x, int y) {
    frames.push_back({{MSG_MOUSEMOVE, x, y}, {MSG_LBUTTONDOWN, x, y}});
    frames.push_back({{MSG_LBUTTONUP, x, y}});
    return *this;
  }
};

// Past the first 0.25 s of an input popup, at 30 ms a frame.
constexpr int QUIET_FRAMES = 10;

// The popup manager, view, clock and input state are globals shared by the tests, so SetUp puts
// them into a known state and TearDown clears what a test leaves in the manager. At 1024 x 768 for
// screen, viewport and view, one view unit is one window pixel, which the click helpers below rely
// on.
struct Popups : ::testing::Test {
  t_input input{};
  t_render savedView;
  void SetUp() override {
    savedView = renderView;
    setConfigDefaults(&config);
    configPadMap.setDefaults();
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    setViewport(0, 0, 1024, 768);
    setView(0, 0, 1024, 768);
    smallScreen = 0;
    gGroups.open = 0;
    languageIndex = 0;
    mouseShowTimer = 0;
    initEngineClock();
    inputState = t_inputState{};
    // Open popups and stored answers are cleared separately: an answer stays in results after its
    // popup has closed, so without the memset a test could read the answer of an earlier one.
    closeAllPopups(&popupManager);
    std::memset(popupManager.results, 0, sizeof popupManager.results);
    std::memset(popupManager.inputText, 0, sizeof popupManager.inputText);
  }
  void TearDown() override {
    closeAllPopups(&popupManager);
    std::memset(popupManager.results, 0, sizeof popupManager.results);
    languageIndex = 0;
    renderView = savedView;
  }
  // One frame as the game tick runs it while a popup is open.
  void frame(const std::vector<t_windowMsg>& msgs) {
    // The messages go into input first, so the keyboard and mouse updates that read it see them in
    // this same frame. The popups come last and work on the finished input state and the advanced
    // clock.
    for (const t_windowMsg& m : msgs) collectInputMessage(input, m);
    updateKeyboard(input);
    updateMouse(input);
    // The game's frame time and the engine clock get the same 30 ms, so n scripted frames stand
    // for n * 0.03 s whatever the real speed of the test.
    gameDt = 0.03f;
    updateEngineClock(0.03f, 0, 0);
    inputReset(inputState);
    updatePopups(&popupManager);
  }
  void run(const Script& s) {
    for (const auto& f : s.frames) frame(f);
  }
  // Needs at least one open popup, since a count of 0 would index record -1. The reference points
  // into the manager's array, so it describes the popup only until that record is closed or moved.
  t_popup& top() { return popupManager.records[popupManager.count - 1]; }
  // The window pixel of a button's centre (the popup view is the window at 1024 x 768).
  static int innerX(const t_popup& p) { return (1024 - p.width * 10) / 2; }
  static int innerY(const t_popup& p) { return (768 - p.height * 10) / 2; }
  // Turns a button's place and row into a pixel to click. The 4 cells added across and the 1 added
  // down lead from the button's corner to its middle. For a popup 30 wide and 7 high with its
  // button at place 2 and row 4, the column is 15 - 4 = 11, so x = 362 + 150 = 512, the middle of
  // the window, and y = 349 + 50 = 399.
  static void buttonCentre(const t_popup& p, int i, int* x, int* y) {
    float half = float(p.width) * 0.5f;
    int column = int(p.buttonPlace[i] == 2 ? half - 4 : p.buttonPlace[i] == 0 ? half - 10 : half + 2);
    *x = innerX(p) + 10 * (column + 4);
    *y = innerY(p) + 10 * (p.buttonRow + 1);
  }
};

// Makes wide text printable in a failed check. A null pointer gives an empty string, and a unit of
// 128 or more becomes '?', so two different non-ASCII texts can compare equal; the Russian test
// therefore compares the raw units.
std::string narrowText(const wchar* t) {
  std::string s;
  for (; t && *t; t++) s += *t < 128 ? char(*t) : '?';
  return s;
}

TEST_F(Popups, ScriptedFramesGiveTheirAnswersAndTexts) {
  // The input rows all edit this one buffer inside the manager, so each has to set its own
  // starting text.
  wchar* buf = popupManager.inputText;
  // The helpers return a function instead of opening at once: the whole table is built first, and
  // a popup opened while building it would still be there for other rows.
  auto message = [](int action) { return [=] { showPopup(&popupManager, u"Message", action, POPUP_OK, 0); }; };
  auto yesNo = [](int action) { return [=] { showYesNoPopup(&popupManager, u"Sure?", action); }; };
  // The starting text is copied when the row is opened, not when the table is built; otherwise the
  // last row's text would be in the shared buffer for all of them. The lambda keeps only the
  // pointer start, which is fine for the string literals passed here.
  auto entry = [buf](int action, int size, uint32_t flags, const wchar* start) {
    return [=] {
      wcopy(buf, POPUP_TEXT_SIZE, start);
      showInputPopup(&popupManager, u"Name?", buf, size, action, flags);
    };
  };
  struct Row {
    const char* name;
    std::function<void()> open;
    Script input;
    int action;
    int open_after;  // popups still open
    // Compared with results[action]; 0 means that no answer was stored.
    uint32_t answer;
    const char16_t* text;  // the input buffer afterwards, or null
  };
  // Most scripts begin with an idle frame because keys of the opening frame are ignored, which one
  // row checks by leaving it out. Rows that edit text wait QUIET_FRAMES instead, 10 * 0.03 = 0.3
  // s. In the size 14 row 20 letters are typed and 13 stay, as the last unit is kept for the
  // terminating zero.
  const Row rows[] = {
      {"yes/no starts on no", yesNo(5), Script().idle().key(VK_RETURN), 5, 0, POPUP_NO, nullptr},
      {"Right then Enter answers yes", yesNo(5), Script().idle().key(VK_RIGHT).key(VK_RETURN), 5, 0, POPUP_YES,
       nullptr},
      {"Right then Left comes back to no", yesNo(5), Script().idle().key(VK_RIGHT).key(VK_LEFT).key(VK_RETURN), 5, 0,
       POPUP_NO, nullptr},
      {"Enter on one button", message(7), Script().idle().key(VK_RETURN), 7, 0, POPUP_OK, nullptr},
      {"Escape on one button", message(7), Script().idle().key(VK_ESCAPE), 7, 0, POPUP_OK, nullptr},
      {"Escape on yes/no", yesNo(5), Script().idle().key(VK_ESCAPE), 5, 0, POPUP_NO, nullptr},
      {"Escape on an input popup", entry(17, 16, 0, u"ab"), Script().idle().key(VK_ESCAPE), 17, 0, POPUP_CANCEL,
       u"ab"},
      {"Escape closes a wait popup without an answer",
       [] { showWaitPopup(&popupManager, u"Waiting", 28, 0); }, Script().idle().key(VK_ESCAPE), 28, 0, 0, nullptr},
      {"Backspace answers a message popup", message(7), Script().idle().key(VK_BACK), 7, 0, POPUP_OK, nullptr},
      {"Backspace edits an input popup", entry(17, 16, 0, u"abc"), Script().idle(QUIET_FRAMES).key(VK_BACK), 17, 1,
       0, u"ab"},
      {"keys of the opening frame are not taken", message(7), Script().key(VK_RETURN), 7, 1, 0, nullptr},
      {"typing in the first 0.25 s is not taken", entry(17, 16, 0, u""), Script().idle().type(u"abc"), 17, 1, 0,
       u""},
      {"typed text then Enter", entry(17, 16, 0, u""), Script().idle(QUIET_FRAMES).type(u"abc").key(VK_RETURN), 17,
       0, POPUP_OK, u"abc"},
      {"name entry capitalises", entry(2, 16, POPUP_FLAG_NAME, u""),
       Script().idle(QUIET_FRAMES).type(u"jOHN sMITH [x]"), 2, 1, 0, u"John Smith (x)"},
      {"a first space empties the text", entry(17, 16, 0, u""), Script().idle(QUIET_FRAMES).type(u" a"), 17, 1, 0,
       u"a"},
      {"flag 2 refuses an empty Enter", entry(2, 16, POPUP_FLAG_NEED_TEXT, u""),
       Script().idle(QUIET_FRAMES).key(VK_RETURN), 2, 1, 0, u""},
      {"flag 2 takes Enter once typed", entry(2, 16, POPUP_FLAG_NEED_TEXT, u""),
       Script().idle(QUIET_FRAMES).type(u"x").key(VK_RETURN), 2, 0, POPUP_OK, u"x"},
      {"flag 16 drops a sign at once", entry(31, 32, POPUP_FLAG_IDENTIFIER, u""),
       Script().idle(QUIET_FRAMES).type(u"a#b_ 1"), 31, 1, 0, u"ab_ 1"},
      {"size 14 takes 13 characters", entry(1, 14, 0, u""),
       Script().idle(QUIET_FRAMES).type(u"abcdefghijklmnopqrst"), 1, 1, 0, u"abcdefghijklm"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Rows share the manager, so popups and answers of the previous row go first; some rows end
    // with their popup still open.
    closeAllPopups(&popupManager);
    std::memset(popupManager.results, 0, sizeof popupManager.results);
    r.open();
    ASSERT_EQ(popupManager.count, 1);
    run(r.input);
    EXPECT_EQ(popupManager.count, r.open_after);
    // Read straight from the table, because the popupAnswered functions clear an answer when they
    // report it.
    EXPECT_EQ(popupManager.results[r.action], r.answer);
    if (r.text) {
      EXPECT_EQ(narrowText(buf), narrowText(r.text));
    }
  }
}

TEST_F(Popups, RussianTypingAndClicks) {
  wchar* buf = popupManager.inputText;
  // Language 5 maps Windows-1251 codes; a name entry does not.
  languageIndex = 5;
  // showInputPopup keeps the text it finds in the buffer, so the buffer is emptied by hand before
  // each new entry.
  buf[0] = 0;
  showInputPopup(&popupManager, u"Name?", buf, 16, 17, 0);
  // U+00C0 stands for the byte 0xC0, which Windows-1251 assigns to the Cyrillic capital A, U+0410.
  // The Latin 'a' lies in the ASCII half and comes through unchanged.
  run(Script().idle(QUIET_FRAMES).type(u"\u00C0a"));
  EXPECT_EQ(buf[0], 0x0410);
  EXPECT_EQ(buf[1], u'a');
  closeAllPopups(&popupManager);
  buf[0] = 0;
  showInputPopup(&popupManager, u"Name?", buf, 16, 2, POPUP_FLAG_NAME);
  run(Script().idle(QUIET_FRAMES).type(u"\u00C0"));
  // With the name flag the same key keeps its code even though the language is still 5.
  EXPECT_EQ(buf[0], 0x00C0);
  closeAllPopups(&popupManager);
  languageIndex = 0;

  // Flag 2: a click on the grey first button does nothing; once typed, it accepts.
  buf[0] = 0;
  showInputPopup(&popupManager, u"Name?", buf, 16, 2, POPUP_FLAG_NEED_TEXT);
  int x, y;
  // Worked out once and used for both clicks: the refused click leaves the popup open and in
  // place.
  buttonCentre(top(), 0, &x, &y);
  run(Script().idle(QUIET_FRAMES).click(x, y));
  EXPECT_EQ(popupManager.count, 1);
  EXPECT_EQ(popupManager.results[2], 0u);
  // No new idle frames are needed, since the popup has already been open longer than its first
  // 0.25 s. Typing one letter is enough to make the same click count.
  run(Script().type(u"z").click(x, y));
  EXPECT_EQ(popupManager.count, 0);
  EXPECT_EQ(popupManager.results[2], uint32_t(POPUP_OK));

  // A click on "no" of a yes/no popup, and on yes.
  showYesNoPopup(&popupManager, u"Sure?", 24);
  // Button 1 is "no" and button 0 is "yes", in the order of the popup's button arrays.
  buttonCentre(top(), 1, &x, &y);
  run(Script().idle().click(x, y));
  EXPECT_EQ(popupManager.results[24], uint32_t(POPUP_NO));
  showYesNoPopup(&popupManager, u"Sure?", 24);
  EXPECT_EQ(popupManager.results[24], 0u) << "opening the action again clears its answer";
  buttonCentre(top(), 0, &x, &y);
  // The centre lies one cell, 10 pixels, below the button's top edge, so 11 pixels up is the first
  // row outside it. The popup has to stay open for the next click.
  run(Script().idle().click(x, y - 11));  // just above the button
  EXPECT_EQ(popupManager.count, 1);
  run(Script().click(x, y));
  EXPECT_EQ(popupManager.results[24], uint32_t(POPUP_YES));
}

TEST_F(Popups, AnswersWaitForTheirQueryEachClearingOnlyWhenTrue) {
  showYesNoPopup(&popupManager, u"Sure?", 23);
  run(Script().idle().key(VK_RIGHT).key(VK_RETURN));
  ASSERT_EQ(popupManager.results[23], uint32_t(POPUP_YES));
  // Frames without an open popup must not wear the answer out: a caller may ask for it long after
  // the popup has closed.
  run(Script().idle(5));
  EXPECT_FALSE(popupAnsweredSecond(&popupManager, 22)) << "another action";
  // A query that does not match returns false and leaves the answer in place. That is why asking
  // for the second answer here does not spoil the question for the first one below, which returns
  // true once and clears it.
  EXPECT_FALSE(popupAnsweredSecond(&popupManager, 23));
  EXPECT_TRUE(popupAnsweredFirst(&popupManager, 23)) << "first then second in one frame";
  EXPECT_FALSE(popupAnsweredFirst(&popupManager, 23));
  EXPECT_FALSE(popupAnswered(&popupManager, 23));

  showPopup(&popupManager, u"Cancel me", 25, POPUP_CANCEL, 0);
  run(Script().idle().key(VK_RETURN));
  // Cancel is no first answer, so this query leaves it stored, and the general popupAnswered then
  // takes it.
  EXPECT_FALSE(popupAnsweredFirst(&popupManager, 25));
  EXPECT_TRUE(popupAnswered(&popupManager, 25));
  EXPECT_FALSE(popupAnswered(&popupManager, 25));
  // The table holds actions 0 to 63. Queries outside it return false, while opening a popup with
  // such an action is an error.
  EXPECT_FALSE(popupAnswered(&popupManager, 64)) << "outside the table: no answer";
  EXPECT_FALSE(popupAnswered(&popupManager, -1));
}

TEST_F(Popups, OpeningReplacesTheSameActionAndDropsAFourth) {
  // Taken before the first popup, so the last check covers each text allocated in between: the
  // replaced one, the dropped fourth and those closed in bulk.
  const t_allocStats before = allocStats();
  showPopup(&popupManager, u"one", 3, POPUP_OK, 0);
  showPopup(&popupManager, u"two", 3, POPUP_OK, 0);
  ASSERT_EQ(popupManager.count, 1);
  EXPECT_EQ(narrowText(top().text), "two");
  // The stack is now "two", "a", "b". Both popups of action 0 stay, which fills the three records
  // and makes the next opening the one that is dropped.
  showPopup(&popupManager, u"a", 0, POPUP_OK, 0);
  showPopup(&popupManager, u"b", 0, POPUP_OK, 0);  // action 0 never replaces
  ASSERT_EQ(popupManager.count, 3);
  showPopup(&popupManager, u"fourth", 4, POPUP_OK, 0);
  EXPECT_EQ(popupManager.count, 3);
  EXPECT_EQ(narrowText(top().text), "b");
  EXPECT_EQ(topPopupAction(&popupManager), 0);
  // The wait popups go, the others keep their order.
  closeAllPopups(&popupManager);
  showPopup(&popupManager, u"keep 1", 1, POPUP_OK, 0);
  showWaitPopup(&popupManager, u"wait", 28, 0);
  showYesNoPopup(&popupManager, u"keep 2", 5);
  // The wait popup sits in the middle, so removing it moves "keep 2" from record 2 down to record
  // 1.
  removeClosedPopups(&popupManager);
  ASSERT_EQ(popupManager.count, 2);
  EXPECT_EQ(popupManager.records[0].action, 1);
  EXPECT_EQ(popupManager.records[1].action, 5);
  // This one lands in record 2, which "keep 2" has just left. A text pointer still shared by both
  // records would upset the block count checked below.
  showWaitPopup(&popupManager, u"again", 28, 0);  // the freed slot is reused cleanly
  closeAllPopups(&popupManager);
  EXPECT_EQ(allocStats().count, before.count) << "every text freed once";
}

TEST_F(Popups, LayoutOfTextInputAndButtons) {
  showPopup(&popupManager, u"The game is paused", 20, POPUP_OK, 0);
  // Width and height are in panel cells. The wait popup below has the same single text line
  // without a button and is 4 high, so the button accounts for 3 of the 7.
  EXPECT_EQ(top().width, 30);
  EXPECT_EQ(top().height, 7) << "one text line and one button";
  EXPECT_EQ(top().buttonRow, 4);
  showWaitPopup(&popupManager, u"Waiting", 28, POPUP_FLAG_WIDE);
  EXPECT_EQ(top().width, 45);
  EXPECT_EQ(top().height, 4);
  closeAllPopups(&popupManager);
  showInputPopup(&popupManager, u"Name?", popupManager.inputText, 128, 16, 0);
  // The field of 128 units takes three rows and starts at row 4, where a popup without a field has
  // its button.
  EXPECT_EQ(top().inputRows, 3);
  EXPECT_EQ(top().inputRow, 4);
  EXPECT_EQ(top().height, 4 + 6 + 5 + 3);
  closeAllPopups(&popupManager);
  // A size below 0 is no field; the manager's buffer takes at most its 1024 units.
  showInputPopup(&popupManager, u"Name?", popupManager.inputText, -5, 16, 0);
  EXPECT_EQ(top().inputSize, 0);
  // Same height as the plain one-line message above, so no room is set aside for a field.
  EXPECT_EQ(top().height, 7);
  // Opened on top of the popup for action 16, which has another action and so is not replaced;
  // top() is now the new one.
  showInputPopup(&popupManager, u"Name?", popupManager.inputText, 5000, 17, 0);
  EXPECT_EQ(top().inputSize, POPUP_TEXT_SIZE);
}

TEST_F(Popups, OwnTextFlagCopiesIntoTheManagerCutTo1023Units) {
  std::u16string longText(3000, u'x');
  // 3000 units do not fit the manager's buffer of 1024, so 1023 are kept and the last unit holds
  // the terminating zero.
  showPopup(&popupManager, longText.c_str(), 28, 0, POPUP_FLAG_OWN_TEXT);
  EXPECT_EQ(top().text, popupManager.messageText);
  EXPECT_EQ(wlen(popupManager.messageText), 1023);
  // Taken after opening, unlike in the other allocation tests: closing has to leave the count
  // exactly as it is, because the text belongs to the manager.
  const t_allocStats before = allocStats();
  closeAllPopups(&popupManager);
  EXPECT_EQ(allocStats().count, before.count) << "the manager's buffer is not freed";
}

// The actions 64, -1 and 100 lie outside the table on both sides, one for each way of opening. An
// error must leave no half-made record behind, hence the count of 0.
TEST_F(Popups, BadActionsStopAtOpening) {
  EXPECT_APP_ERROR(showPopup(&popupManager, u"x", 64, POPUP_OK, 0), "POPUP_ACTION_MAX must be increased");
  EXPECT_APP_ERROR(showYesNoPopup(&popupManager, u"x", -1), "POPUP_ACTION_MAX must be increased");
  EXPECT_APP_ERROR(showInputPopup(&popupManager, u"x", popupManager.inputText, 8, 100, 0),
                   "POPUP_ACTION_MAX must be increased");
  EXPECT_EQ(popupManager.count, 0);
  // 63 is the highest action that is accepted.
  showPopup(&popupManager, u"after", 63, POPUP_OK, 0);  // the lock was left free
  EXPECT_EQ(popupManager.count, 1);
}

// EXPECT_EXIT runs the block in a child process, so neither the exit nor the removed throw reaches
// the other tests. Without the throw the same error ends the program with code 255.
TEST(PopupsDeath, Action64StopsTheProgramWithItsText) {
  EXPECT_EXIT(
      {
        removeAppErrorThrow();
        showPopup(&popupManager, u"x", 64, POPUP_OK, 0);
      },
      testing::ExitedWithCode(255), "POPUP_ACTION_MAX must be increased");
}

// Ten images of 32 px: cells of 4 panel cells; image 3 lies past a five-image database.
struct GridPopup : Popups {
  // The database is written under a relative name into this directory. As a member it outlives
  // TearDown, so the file is closed before the directory goes.
  TempWorkDir dir;
  t_idb idb = {};
  int32_t images[10] = {0, 1, 2, 30, 4, 0, 1, 2, 3, 4};
  // Runs parallel to images: picking cell i yields values[i], or images[i] when no values are
  // passed.
  int32_t values[10] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
  void SetUp() override {
    Popups::SetUp();
    t_idbSource src;
    src.addTexture(16, 16, 4, std::vector<uint8_t>(16 * 16 * 4, 200));
    // Images of 16 x 8 texels shown at 32 pixels square have to be stretched by 32 / 16 = 2 across
    // and 32 / 8 = 4 down, which the capture test checks.
    for (int i = 0; i < 5; i++) src.addImage(0, 0, 0, 16, 8);
    ASSERT_TRUE(writeIdbFile("grid.idb", src, false));
    ASSERT_EQ(idb.open("grid.idb", false, true), 1);
  }
  void TearDown() override {
    // Popups close before the database is freed, because an open grid popup still draws from it.
    Popups::TearDown();
    idb.free(true);
  }
  // Gives a pixel inside grid cell i, 5 pixels in from its top left corner. Cells run row by row,
  // one panel cell in from the left edge. With ten columns, cell 3 of a popup 42 wide gives x =
  // 302 + 10 * (1 + 3 * 4) + 5 = 437.
  void cellCentre(int i, int* x, int* y) {
    const t_popup& p = top();
    *x = innerX(p) + 10 * (1 + (i % p.gridColumns) * p.gridCellCells) + 5;
    *y = innerY(p) + 10 * (p.gridTop + (i / p.gridColumns) * p.gridCellCells) + 5;
  }
};

TEST_F(GridPopup, TenImagesInTenColumnsAndAPickWritesItsValue) {
  for (const int32_t* vals : {(const int32_t*)values, (const int32_t*)nullptr}) {
    SCOPED_TRACE(vals ? "with values" : "image indices");
    closeAllPopups(&popupManager);
    // A value that neither array contains, so a pick that writes nothing would show.
    popupManager.gridChoice = -1;
    showImageGridPopup(&popupManager, u"Pick one", 46, &idb, images, 10, 32, 10, &popupManager.gridChoice, nullptr,
                       0, 0, vals);
    const t_popup& p = top();
    EXPECT_EQ(p.gridCellCells, 4);
    // Ten columns of 4 cells plus one cell of margin on either side.
    EXPECT_EQ(p.width, 42);
    // The row count is count / columns + 1, so a full last row is followed by an empty one: 10 /
    // 10 + 1 = 2 here, and 4 / 1 + 1 = 5 in the next test.
    EXPECT_EQ(p.height - 3 - p.gridTop, 2 * 4) << "two grid rows";
    EXPECT_EQ(p.focus, 1) << "focus on cancel";
    int x, y;
    cellCentre(3, &x, &y);
    run(Script().idle().click(x, y));
    EXPECT_EQ(popupManager.count, 0);
    EXPECT_EQ(popupManager.results[46], uint32_t(POPUP_OK));
    // Cell 3 gives values[3] = 103, or images[3] = 30 without values.
    EXPECT_EQ(popupManager.gridChoice, vals ? 103 : 30) << "the empty cell can still be picked";
  }
}

TEST_F(GridPopup, ColumnsBelowOneCountAsOneAndImagesPastTheDatabaseDrawNothing) {
  showImageGridPopup(&popupManager, u"Pick", 46, &idb, images, 4, 32, 0, &popupManager.gridChoice, nullptr, 0, 0,
                     nullptr);
  EXPECT_EQ(top().gridColumns, 1);
  EXPECT_EQ(top().height - 3 - top().gridTop, 5 * 4);
  closeAllPopups(&popupManager);
  // One colour per grid cell, where 0 means no overlay. Cells 2 and 4 ask for a red one, drawn
  // with the image whose index is 2 above the cell's own.
  uint32_t overlays[10] = {0, 0, 0xFF0000, 0, 0xFF0000, 0, 0, 0, 0, 0};
  showImageGridPopup(&popupManager, u"Pick", 46, &idb, images, -3, 32, 5, &popupManager.gridChoice, overlays, 2, 0,
                     nullptr);
  EXPECT_EQ(top().gridCount, 0);
  closeAllPopups(&popupManager);
  // Overlays 2 + 2 = 4 exists, 4 + 2 = 6 does not; image 30 is past the database.
  showImageGridPopup(&popupManager, u"Pick", 46, &idb, images, 5, 32, 5, &popupManager.gridChoice, overlays, 2, 0,
                     nullptr);
  auto capture = std::make_unique<t_spriteCapture>();
  capture->count = 0;
  // While this global is set, drawn sprites are recorded here. It is reset right after the frame,
  // as it would otherwise outlive the capture it points to.
  spriteCaptureList = capture.get();
  frame({});
  spriteCaptureList = nullptr;
  int grid = 0, overlay = 0;
  for (int i = 0; i < capture->count; i++) {
    const t_sprite& s = capture->sprites[i];
    // The popup draws sprites from other databases too, and these are not counted.
    if (s.idb != &idb) continue;
    grid++;
    // Overlays are told apart by their colour: 0xFF0000 means full red and no green.
    if (s.colorR[0] == 1 && s.colorG[0] == 0) overlay++;
    EXPECT_FLOAT_EQ(s.scaleX, 2.0f);
    EXPECT_FLOAT_EQ(s.scaleY, 4.0f);
  }
  EXPECT_EQ(grid, 5) << "four images and one overlay";
  EXPECT_EQ(overlay, 1);
}

TEST_F(Popups, OpeningFromAWorkerWhileTheMainThreadRunsThem) {
  // Drawing a popup once sets up the sprite batch, which stays: count blocks after it.
  showPopup(&popupManager, u"warm up", 0, POPUP_OK, 0);
  updatePopups(&popupManager);
  closeAllPopups(&popupManager);
  const t_allocStats before = allocStats();
  std::atomic<bool> stop{false};
  std::atomic<int> badCount{0}, opened{0};
  std::thread worker([&] {
    int i = 0;
    while (!stop.load()) {
      // Counted before the call, so the number tells how many openings were begun.
      opened++;
      switch (i++ % 4) {
        // i has already been increased here, so it is 1, 5, 9, 13, 17 and the actions are 2, 1, 5,
        // 4, 3: the five that the main loop asks for.
        case 0: showPopup(&popupManager, u"from the loading thread", 1 + i % 5, POPUP_OK, 0); break;
        case 1: showWaitPopup(&popupManager, u"waiting", 28, POPUP_FLAG_OWN_TEXT); break;
        case 2: showInputPopup(&popupManager, u"name", popupManager.inputText, 16, 17, 0); break;
        default: showYesNoPopup(&popupManager, u"sure?", 5); break;
      }
    }
  });
  while (opened.load() == 0) std::this_thread::yield();
  // A thousand frames at least, and until the worker has had its turns at the lock.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The deadline ends the loop if the worker hardly gets to run; the check for 200 openings then
  // fails instead of the test hanging.
  for (int n = 0; n < 1000 || (opened.load() < 200 && std::chrono::steady_clock::now() < deadline); n++) {
    // A short sleep every tenth frame leaves the lock free for a while, so this loop cannot keep
    // it almost without a break.
    if (n % 10 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    updatePopups(&popupManager);
    popupAnswered(&popupManager, 1 + n % 5);
    popupAnsweredFirst(&popupManager, 5);
    int count = topPopupAction(&popupManager) >= 0 ? popupManager.count : 0;
    // Bad counts are added up and checked after the join, which keeps the loop running while the
    // threads compete.
    if (count < 0 || count > POPUP_MAX) badCount++;
    if (n % 3 == 0) removeClosedPopups(&popupManager);
    if (n % 7 == 0) closeAllPopups(&popupManager);
  }
  // The worker may open one more popup until it is joined, so the final closing and the block
  // count have to come after the join.
  stop = true;
  worker.join();
  closeAllPopups(&popupManager);
  EXPECT_EQ(badCount.load(), 0);
  EXPECT_GE(opened.load(), 200) << "the two threads overlapped";
  EXPECT_EQ(allocStats().count, before.count) << "every text freed once";
}

// The loading thread opens popups: laying one out makes no GL call (any would be fatal off the
// GL thread), and an input popup leaves the main thread's snapshot to the next update.
TEST_F(Popups, OpeningOffTheMainThreadTouchesNeitherGlNorTheSnapshot) {
  // A marker in the snapshot: if opening the input popup off the main thread changed it, the 'q'
  // would be gone.
  inputState.pressedBackup[KEY_CHAR] = 'q';
  enableGlRendering(true);  // this thread is the GL thread now
  std::thread worker([] {
    showPopup(&popupManager, u"Loading failed", 0, POPUP_OK, 0);
    showYesNoPopup(&popupManager, u"Use it?", 23);
    showInputPopup(&popupManager, u"Name?", popupManager.inputText, 16, 17, POPUP_FLAG_NAME);
  });
  worker.join();
  enableGlRendering(false);
  ASSERT_EQ(popupManager.count, 3);
  EXPECT_EQ(inputState.pressedBackup[KEY_CHAR], uint32_t('q')) << "the worker left the snapshot alone";
  // The opening only leaves this note; the next update on the main thread acts on it and resets it
  // to 0.
  EXPECT_EQ(popupManager.inputClearPending, 1);
  // The 'z' arrives in the very frame that handles the pending note, so it counts as a key of the
  // opening frame.
  frame({{MSG_CHAR, 'z', 0}});
  EXPECT_EQ(popupManager.inputClearPending, 0);
  run(Script().idle(QUIET_FRAMES));
  EXPECT_EQ(popupManager.inputText[0], 0) << "the key of the opening frame was not typed";
}

}  // namespace
