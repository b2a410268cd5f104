// The HUD's frame: the bottom bar's layout by width, the slot a shared panel goes to, the
// message log's brightness, the chat line and the picker's keys.
#include <string>

#include "game/rules/base/editor_state.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/quest_types.h"
#include "game/session/hud/hud_items.h"
#include "game/session/hud/hud_panels.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/rules/stream/mp_common.h"
#include "game/session/multiplayer/mp_server.h"
#include "tests/session/hud/hud_fixture.h"

namespace {

// Runs the HUD's functions directly on the shared globals (window width, game mode, input, item
// list, outgoing packet) and reads the results back from the hud object and those globals. The
// layout tests compare layoutHud with a hand-computed table, and the slot tests lay the bar out
// first because drawHudSlot and the panel drawers depend on the slots it assigned. The chat and
// picker tests play single frames: they set a key, run one update and clear the key, so that a
// press lasts one frame. The chat's clock is set by hand, and sent lines are checked by decoding
// the bytes left in the packet buffer.
struct layoutRow {
  int W, mp, panels;
  // Indexed by panel kind, the value being the slot that shows it. Kinds with the same number
  // share a slot, and -1 means that the kind has none, as for kind 3 in the multiplayer rows.
  int slotOfKind[6];
  // Just the first "panels" entries are compared. The shorter brace lists leave the rest at zero.
  int widths[6], images[6];
  // The gap is what every slot but the 533-unit central one gains over its base width, and slots
  // stand 9 units apart. At 1300 in single player the base widths 261, 533, 215 and 215 with three
  // 9-unit joints make 1251; the 49 units left over three slots give 16 each, so the total is 1251
  // + 48 = 1299. The gap stops at 80 in this table.
  int gap, total;
  int xs[6];
  // Half of the width left over, rounded down: 1500 - 1491 = 9 gives 4. It is 0 where the bar is
  // wider than the window.
  int margin;
  // Below 1 just where the panels don't fit, as with 945 over 1027; otherwise 1, and the spare
  // width goes to the gap and the margin.
  float stretch;
  // The two own-slot flags are independent: 1300 in single player sets the quest's alone, 1500 in
  // multiplayer the effects' alone.
  int wide, effectsOwn, questOwn;
};

// Worked by hand from the table of widths; 945 is a 1024 x 768 window at panel ratio 50.
const layoutRow LAYOUTS[] = {
    {945, 0, 3, {0, 0, 1, 2, 2, 2}, {261, 533, 215}, {7, 8, 10}, 0, 1027, {0, 270, 812}, 0, 945.0f / 1027, 0, 0, 0},
    {945, 1, 3, {0, 0, 1, -1, 2, 2}, {261, 533, 215}, {7, 8, 10}, 0, 1027, {0, 270, 812}, 0, 945.0f / 1027, 0, 0, 0},
    {1000, 0, 3, {0, 0, 1, 2, 2, 2}, {261, 533, 215}, {7, 8, 10}, 0, 1027, {0, 270, 812}, 0, 1000.0f / 1027, 0, 0, 0},
    {1000, 1, 3, {0, 0, 1, -1, 2, 2}, {261, 533, 215}, {7, 8, 10}, 0, 1027, {0, 270, 812}, 0, 1000.0f / 1027, 0, 0, 0},
    {1300, 0, 4, {0, 0, 1, 3, 2, 2}, {277, 533, 231, 231}, {7, 8, 10, 10}, 16, 1299, {0, 286, 828, 1068}, 0, 1, 0, 0, 1},
    {1300, 1, 4, {0, 0, 1, -1, 2, 3}, {277, 533, 231, 231}, {7, 8, 10, 10}, 16, 1299, {0, 286, 828, 1068}, 0, 1, 0, 1, 1},
    {1500, 0, 5, {1, 1, 2, 4, 0, 3}, {221, 267, 533, 221, 221}, {10, 7, 8, 10, 10}, 6, 1499, {0, 230, 506, 1048, 1278}, 0, 1, 0, 1, 1},
    {1500, 1, 4, {1, 1, 2, -1, 0, 3}, {295, 341, 533, 295}, {10, 7, 8, 10}, 80, 1491, {0, 304, 654, 1196}, 4, 1, 0, 1, 0},
    {1700, 0, 5, {1, 1, 2, 4, 0, 3}, {282, 282, 533, 282, 282}, {12, 7, 8, 12, 12}, 21, 1697, {0, 291, 582, 1124, 1415}, 1, 1, 1, 1, 1},
    {1700, 1, 4, {1, 1, 2, -1, 0, 3}, {341, 341, 533, 341}, {12, 7, 8, 12}, 80, 1583, {0, 350, 700, 1242}, 58, 1, 1, 1, 0},
    {1882, 0, 5, {1, 1, 2, 4, 0, 3}, {328, 328, 533, 328, 328}, {12, 7, 8, 12, 12}, 67, 1881, {0, 337, 674, 1216, 1553}, 0, 1, 1, 1, 1},
    {1882, 1, 4, {1, 1, 2, -1, 0, 3}, {341, 341, 533, 341}, {12, 7, 8, 12}, 80, 1583, {0, 350, 700, 1242}, 149, 1, 1, 1, 0},
    {1900, 0, 6, {0, 1, 2, 5, 3, 4}, {264, 264, 533, 264, 264, 264}, {7, 7, 8, 12, 12, 12}, 3, 1898, {0, 273, 546, 1088, 1361, 1634}, 1, 1, 1, 1, 1},
    {1900, 1, 5, {0, 1, 2, -1, 3, 4}, {332, 332, 533, 332, 332}, {7, 7, 8, 12, 12}, 71, 1897, {0, 341, 682, 1224, 1565}, 1, 1, 1, 1, 0},
};

TEST_F(HudTest, TheBottomBarIsLaidOutByItsLogicalWidth) {
  for (const layoutRow& row : LAYOUTS) {
    SCOPED_TRACE(testing::Message() << "W " << row.W << (row.mp ? " multiplayer" : " single player"));
    // The mode must be set before the layout runs, since the same width gives different slots:
    // 1500 has five panels in single player and four in multiplayer.
    gameMode = row.mp ? 1 : 0;
    // The row's width goes in as the window's width, so these rows hold just while the panel scale
    // is 1.
    renderView.screenWidth = row.W;
    layoutHud(hud);
    // Stops the test on a wrong count, because the count of slots checked below comes from the
    // row.
    ASSERT_EQ(hud->panelCount, row.panels);
    for (int k = 0; k < 6; k++) EXPECT_EQ(hud->slotOfKind[k], row.slotOfKind[k]) << "kind " << k;
    for (int s = 0; s < row.panels; s++) {
      EXPECT_EQ(hud->panelWidth[s], row.widths[s]) << "slot " << s;
      EXPECT_EQ(hud->panelImage[s], row.images[s]) << "slot " << s;
      EXPECT_EQ(hud->panelX[s], row.xs[s]) << "slot " << s;
    }
    EXPECT_EQ(hud->gap, row.gap);
    EXPECT_EQ(hud->totalWidth, row.total);
    EXPECT_EQ(placeBottomBar(hud), float(row.margin));
    EXPECT_FLOAT_EQ(hud->stretch, row.stretch);
    EXPECT_EQ(hud->wide, row.wide);
    EXPECT_EQ(hud->effectsOwnSlot, row.effectsOwn);
    EXPECT_EQ(hud->questOwnSlot, row.questOwn);
  }
}

TEST_F(HudTest, TheLogicalWidthIsTheWindowOverThePanelScale) {
  // The scale is 0.3333 + 0.75 = 1.0833, and 1024 / 1.0833 = 945.2, which is cut to 945. The
  // divisor has to be a float: 50 / 150 in integers would be 0.
  config.panelScale = 50 / 150.0f + 0.75f;
  renderView.screenWidth = 1024;
  EXPECT_EQ(hudLogicalWidth(), 945);
  // The central panel's background shows the pad set while pad slot 4 or 6 is held.
  inputState.padHeld.active[configPadMap.entry[6]] = 1;
  layoutHud(hud);
  // Image 13 takes the place of image 8, which the central slot has in every row of the table.
  EXPECT_EQ(hud->panelImage[hud->slotOfKind[PANEL_CENTRAL]], 13);
}

TEST_F(HudTest, ASharedSlotShowsTheFirstPanelThatApplies) {
  // 945 units in single player: the log and the description share slot 0; the quest, the
  // materials and the effects share slot 2.
  bichoClient* self = placeLocalReplica();
  // The tracked quest below has type 0, so one zeroed record must exist for the quest panel to
  // look up.
  questTypes.count = 1;
  std::memset(&questTypes.records[0], 0, sizeof questTypes.records[0]);
  struct row {
    const char* name;
    int hovered;
    float effectTimer;
    int quest;
    int slot0, slot2;
  };
  // The rows fix the precedence in slot 2: a running effect beats a tracked quest (second row), a
  // quest beats the materials (fourth row), and the materials are what is left. An effect timer of
  // 995 is over the 990 limit and counts as permanent, so it doesn't claim the slot.
  const row rows[] = {
      {"an entry hovered", 3, 0, 0, PANEL_ITEM_DESCRIPTION, PANEL_MATERIALS},
      {"an effect under 990 s", -1, 12, 1, PANEL_LOG, PANEL_EFFECTS},
      {"only a permanent effect", -1, 995, 0, PANEL_LOG, PANEL_MATERIALS},
      {"a tracked quest", -1, 995, 1, PANEL_LOG, PANEL_QUEST},
      {"none of these", -1, 0, 0, PANEL_LOG, PANEL_MATERIALS},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    hud->hoveredEntry = r.hovered;
    self->effectTimer[5] = r.effectTimer;
    self->effectDuration[5] = 20;
    theGameView.controller.activeQuestCount = r.quest;
    theGameView.controller.activeQuests[0] = {0, {}, r.quest, 0};
    layoutHud(hud);
    // drawHudSlot answers with the kind of panel it chose, which lets the test see the choice
    // without looking at pixels.
    EXPECT_EQ(drawHudSlot(hud, 0), r.slot0);
    EXPECT_EQ(drawHudSlot(hud, 1), PANEL_CENTRAL);
    EXPECT_EQ(drawHudSlot(hud, 2), r.slot2);
  }
  // The quest table is global, so the made-up record is withdrawn for the tests that follow.
  questTypes.count = 0;
}

TEST_F(HudTest, AnOwnEffectsSlotDrawsItsTitleAloneAndAnswersFalse) {
  loadResources();
  placeLocalReplica();
  // At 1900 the effects have their own slot in both modes, as the table's last two rows show.
  renderView.screenWidth = 1900;
  layoutHud(hud);
  ASSERT_EQ(hud->effectsOwnSlot, 1);
  // The capture is a local that the global list points to. The pointer has to be cleared before
  // the function returns, or later drawing would write into a dead stack frame.
  t_spriteCapture capture{};
  spriteCaptureList = &capture;
  EXPECT_FALSE(drawEffectsPanel(hud));
  spriteCaptureList = nullptr;
  EXPECT_EQ(capture.count, wlen(gameText(DICTIO_COMMON, 71)));  // the title's glyphs, no bar
  // Shared, the same panel leaves its slot without drawing.
  hud->effectsOwnSlot = 0;
  capture.count = 0;
  spriteCaptureList = &capture;
  EXPECT_FALSE(drawEffectsPanel(hud));
  spriteCaptureList = nullptr;
  EXPECT_EQ(capture.count, 0);
}

TEST_F(HudTest, NewLogLinesDimFromTenSecondsAndOlderLinesStayAtHalf) {
  wrapTextLines(&theGameView, u"older", 0xFFFFFF);
  wrapTextLines(&theGameView, u"newer", 0xFFFFFF);
  // Full brightness lasts to 10 s, then falls by a quarter each second down to a half: at 11 s it
  // is 1 - 1/4 = 0.75, at 12 s it is 0.5, and it stays there.
  const std::pair<float, float> times[] = {{0, 1}, {9, 1}, {11, 0.75f}, {12, 0.5f}, {30, 0.5f}};
  for (auto [t, brightness] : times) {
    hud->logTimer = t;
    // Index 1 is the line added last. Index 0 is an older line, which stays at half whatever the
    // timer says.
    EXPECT_FLOAT_EQ(logLineBrightness(hud, 1), brightness) << t;
    EXPECT_FLOAT_EQ(logLineBrightness(hud, 0), 0.5f) << t;
  }
  // The log counts its time while it is drawn.
  hud->logTimer = 0;
  drawMessageLog(hud);
  EXPECT_FLOAT_EQ(hud->logTimer, 0.04f);
  // The eleventh line drops the oldest.
  for (int i = 0; i < 9; i++) wrapTextLines(&theGameView, u"more", 0xFFFFFF);
  EXPECT_EQ(hud->logCount, MESSAGE_LOG_LINES);
  // Two lines and nine more make eleven. The full log moves its lines down by one, so index 0 is
  // still the oldest line kept, now the second one added.
  EXPECT_EQ(std::u16string(hud->logLines[0]), u"newer");
}

// Prepares a multiplayer host (mode 1) named "Ana" and an empty outgoing buffer. Its helpers play
// the chat frame by frame and decode what was sent; tests that need a client set the mode to 2
// themselves.
struct ChatTest : HudTest {
  void SetUp() override {
    HudTest::SetUp();
    gameMode = 1;
    protaHead head{};
    // Eight bytes are three 16-bit characters and their terminator.
    std::memcpy(head.name, u"Ana", 8);
    setHead(head);
    initMpCommon(&gMpCommon);
    config.keys[16] = 'T';
  }
  void TearDown() override {
    freeMpCommon(&gMpCommon);
    HudTest::TearDown();
  }
  // The chat message the last send built (no peer takes it in a test): scope, colour, text.
  struct sentChat {
    bool sent = false;
    int32_t scope = -1, colour = -1;
    std::u16string text;
  };
  sentChat lastSent() {
    sentChat r;
    // Two bytes or fewer hold no more than the packet's id and sequence, so nothing was sent and
    // the defaults stand.
    if (gMpCommon.length <= 2) return r;
    mpCursor c = mpCursorOver(gMpCommon.data + 2, gMpCommon.length - 2);  // after the packet id and sequence
    int32_t id = 0, length = 0, beep = 0;
    // Zeroed so that the text is a valid empty string even when the decoding stops before reaching
    // it.
    wchar text[256] = {};
    r.sent = mpExpectByte(c, MPID_CHAT);
    r.scope = mpGetByte(c);
    // The operands follow the order of the fields in the message, and && stops at the first that
    // fails, so a malformed message leaves "sent" false. Reordering them would read the wrong
    // bytes.
    r.sent = r.sent && mpExpectByte(c, MPID_PLAYER_ID) && mpGetNumber(c, &id) && mpGetNumber(c, &length) &&
             mpGetNumber(c, &r.colour) && mpGetNumber(c, &beep) && mpGetWString(c, text, 256);
    r.text = text;
    return r;
  }
  // Plays one chat frame. Every press is cleared afterwards, since a key left set would count as
  // pressed again in the next frame. A typed value of 0 means that no character arrived.
  void frame(int typed = 0) {
    inputState.pressed[KEY_CHAR] = uint32_t(typed);
    updateChatInput(hud);
    inputState.pressed[KEY_CHAR] = 0;
    gameControls.chatKey = gameControls.menuAccept = 0;
    inputState.pressed[KEY_ESCAPE] = 0;
  }
  // The key that opens the line also delivers its own character, hence the 't'. Setting the timer
  // to 0.5 s passes the opening tenth of a second, so that the next character counts.
  void open() {
    gameControls.chatKey = 1;
    frame('t');
    chatTimer = 0.5f;
  }
  // One frame per character, because the input holds a single typed character at a time.
  void type(const char16_t* text) {
    for (const char16_t* p = text; *p; p++) frame(*p);
  }
  void send() {
    gameControls.menuAccept = 1;
    frame();
  }
};

TEST_F(ChatTest, TheChatKeyOpensTheLineAndItsFirstTenthOfASecondTypesNothing) {
  gameControls.chatKey = 1;
  frame('t');
  EXPECT_EQ(chatOpen, 1u);
  EXPECT_EQ(theGameView.chatOpen, 1u);
  EXPECT_EQ(hud->chatText[0], 0);
  // The timer is set by hand on both sides of the 0.1 s limit: the 'a' at 0.05 s is dropped, the
  // 'b' at 0.15 s is kept.
  chatTimer = 0.05f;
  frame('a');
  EXPECT_EQ(hud->chatText[0], 0);
  chatTimer = 0.15f;
  frame('b');
  EXPECT_EQ(std::u16string(hud->chatText), u"b");
}

TEST_F(ChatTest, TheLineKeepsAtMost123Characters) {
  open();
  for (int i = 0; i < 124; i++) frame('x');
  EXPECT_EQ(wlen(hud->chatText), 123);
}

TEST_F(ChatTest, LinesGoToTheSenderOfTheirMachine) {
  struct row {
    int mode;
    const char16_t* typed;
    bool roll;
  };
  // Mode 1 is the host and mode 2 a client. The roll commands are matched by case, so "/Dice" and
  // "/DADO" go out as ordinary text.
  const row rows[] = {{1, u"hello", false}, {2, u"hello", false}, {1, u"/dice", true},
                      {2, u"/dado", true},  {1, u"/Dice", false}, {2, u"/DADO", false}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << " " << std::string(r.typed, r.typed + wlen(r.typed)));
    gameMode = r.mode;
    // Emptied for each row, otherwise lastSent could decode the message of the row before.
    gMpCommon.length = 0;
    hud->logCount = 0;
    open();
    type(r.typed);
    send();
    EXPECT_EQ(chatOpen, 0u);
    sentChat sent = lastSent();
    ASSERT_TRUE(sent.sent);
    EXPECT_EQ(sent.scope, 1);
    if (r.roll) {
      // A roll reads as the name, common text 742 and the number, without the colon that follows
      // the name in an ordinary line.
      std::u16string prefix = std::u16string(u"Ana ") + gameText(DICTIO_COMMON, 742) + u" ";
      ASSERT_EQ(sent.text.substr(0, prefix.size()), prefix);
      // The digits are narrowed to a plain string because std::stoi takes no UTF-16 text.
      int n = std::stoi(std::string(sent.text.begin() + long(prefix.size()), sent.text.end()));
      EXPECT_GE(n, 1);
      EXPECT_LE(n, 100);
      // The second of the sender's two colours: the host's yellow, a client's green.
      EXPECT_EQ(uint32_t(sent.colour), r.mode == 1 ? 0xFFFF00u : 0x8AFF00u);
    } else {
      EXPECT_EQ(sent.text, std::u16string(u"Ana: ") + r.typed);
      EXPECT_EQ(uint32_t(sent.colour), r.mode == 1 ? 0x8AFF00u : 0xFFFF00u);
    }
    // The host's own line goes into its own log as well; a client's comes back from the host.
    EXPECT_EQ(hud->logCount, r.mode == 1 ? 1 : 0);
  }
}

TEST_F(ChatTest, AnEmptyLineEscapeAndAnInsertChatKeyCloseWithoutSending) {
  open();
  // Cleared after opening, so that anything found later comes from the closing itself.
  gMpCommon.length = 0;
  send();
  EXPECT_EQ(chatOpen, 0u);
  EXPECT_FALSE(lastSent().sent);

  open();
  type(u"abc");
  inputState.pressed[KEY_ESCAPE] = 1;
  frame();
  EXPECT_EQ(chatOpen, 0u);

  // The chat key closes the line only when it is Insert, which types nothing.
  open();
  gameControls.chatKey = 1;
  // With 'T' as the chat key the press is simply a letter of the line, so the line has to stay
  // open.
  frame('t');
  EXPECT_EQ(chatOpen, 1u);
  config.keys[16] = 45;
  // The previous frame cleared the key, so it has to be pressed again.
  gameControls.chatKey = 1;
  frame();
  EXPECT_EQ(chatOpen, 0u);
  // The buffer has not been emptied since the first part, so this covers the Escape above as well
  // as the Insert key.
  EXPECT_FALSE(lastSent().sent);
}

TEST_F(ChatTest, ALongNameAndLineAreCutToTheBuffer) {
  protaHead head{};
  // Filling all 16 characters leaves no room for a terminator, so the sender has to stop at the
  // array's size by itself.
  for (int i = 0; i < PROTA_NAME_SIZE; i++) head.name[i] = u'N';  // no terminator
  setHead(head);
  open();
  for (int i = 0; i < 123; i++) frame('w');
  send();
  std::u16string text = lastSent().text;
  EXPECT_EQ(text.substr(0, 18), std::u16string(16, u'N') + u": ");
  // The longest line possible: 16 of name, 2 for the colon and space and 123 typed make 141
  // characters.
  EXPECT_EQ(text.size(), 16u + 2 + 123);
}

// Starts with two entries whose classes differ by one bit, 0x100008 and 0x100000, and keeps a
// third type of class 1 for the weapon test. The entries point at the fixture's own types, which
// therefore have to outlive the list's use.
struct PickerTest : HudTest {
  itemType types[3] = {};
  void SetUp() override {
    HudTest::SetUp();
    placeLocalReplica();
    types[0].classWord = 0x100008;
    types[1].classWord = 0x100000;
    types[2].classWord = 1;
    compactItemList& list = theGameView.items;
    list.count = 0;
    add(&types[0]);
    add(&types[1]);
  }
  compactItem& add(itemType* t, int state = 0) {
    compactItem& e = theGameView.items.entries[theGameView.items.count++];
    e = compactItem{};
    e.type = t;
    e.state = state;
    return e;
  }
  // Runs the picker for one frame with the key down and releases it, so that each call is a single
  // press.
  void press(int key) {
    inputState.pressed[key] = 1;
    selectQuickSlot(hud);
    inputState.pressed[key] = 0;
  }
};

TEST_F(PickerTest, FunctionKeysChooseTheCategoryWithOneAcceptSound) {
  press(KEY_F1 + 2);
  EXPECT_EQ(hud->pickerCategory, 2);
  EXPECT_EQ(soundsOf(SOUND_CALL_PLAY, gameSound.named[32]), 1);
  // A frame without a key must not repeat the sound, so the count stays at 1.
  selectQuickSlot(hud);
  EXPECT_EQ(soundsOf(SOUND_CALL_PLAY, gameSound.named[32]), 1);
  press(KEY_F1);
  EXPECT_EQ(hud->pickerCategory, 0);
  // Digits pick nothing while the picker is closed.
  press(KEY_VK + '1');
  EXPECT_EQ(theGameView.command.command, 0);
}

// The map editor's F keys choose its modes and its digits its palette cells: neither works the
// quick-item bar under it.
TEST_F(PickerTest, TheMapEditorKeepsItsFunctionKeysAndDigits) {
  // The category is chosen before the editor starts, so that a later change could come just from
  // the keys pressed while it runs.
  press(KEY_F1 + 2);
  ASSERT_EQ(hud->pickerCategory, 2);
  gEditor.running = 1;
  press(KEY_F1 + 4);
  press(KEY_VK + '1');
  // The editor's flag is global and has to be reset for the other tests.
  gEditor.running = 0;
  EXPECT_EQ(hud->pickerCategory, 2);
  EXPECT_EQ(theGameView.command.command, 0);
}

TEST_F(PickerTest, TheStatusBarsF3ButtonOpensCategory2InTheNextFrame) {
  loadResources();
  setHead(protaHead{});
  statusBarLayout l;
  setHudTopViewport();
  layoutStatusBar(renderView.viewWidth, 1, &l);
  // The buttons stand 38 units apart, so two steps from the first reach the third, F3.
  mouseAtTop(float(l.r + 19 + 38 * 2), 30);
  inputState.rawMouse.leftPressed = 1;
  drawHudStatusBar(hud);
  // The pending value is the category plus one, which leaves 0 free to mean that nothing waits: 3
  // here becomes category 2 when selectQuickSlot takes it over.
  EXPECT_EQ(hud->pendingCategory, 3);
  EXPECT_EQ(hud->pickerCategory, 0);
  inputState.rawMouse.leftPressed = 0;
  selectQuickSlot(hud);
  EXPECT_EQ(hud->pickerCategory, 2);
  EXPECT_EQ(hud->pendingCategory, 0);
}

TEST_F(PickerTest, DigitsPickTheNthEntryOfTheCategory) {
  // Category 4 matches by equality: the first entry's class has a bit more.
  hud->pickerCategory = 4;
  press(KEY_VK + '1');
  EXPECT_EQ(theGameView.command.command, 1);
  // The argument is the index in the whole item list, not the place within the category: the first
  // match is entry 1, because entry 0 doesn't match.
  EXPECT_EQ(theGameView.command.args[0], 1);
  // Shift + '2' is the twelfth weapon; an equipped one is taken off with command 2.
  theGameView.items.count = 0;
  // Twelve entries of one class, the last of them in state 106, which stands for equipped here.
  // Shift adds ten to the digit, so '2' reaches the twelfth, index 11.
  for (int i = 0; i < 12; i++) add(&types[2], i == 11 ? 106 : 0);
  hud->pickerCategory = 1;
  theGameView.command = {};
  inputState.held[KEY_SHIFT] = 1;
  press(KEY_VK + '2');
  EXPECT_EQ(theGameView.command.command, 2);
  EXPECT_EQ(theGameView.command.args[0], 11);
  // The numeric pad's digits count as well; '0' is the tenth.
  inputState.held[KEY_SHIFT] = 0;
  // Key 96 is the numeric pad's 0. The category is still 1 after the last pick, and entry 9 is not
  // equipped, so the command goes back to 1.
  press(KEY_VK + 96);
  EXPECT_EQ(theGameView.command.command, 1);
  EXPECT_EQ(theGameView.command.args[0], 9);
}

TEST_F(PickerTest, ABusyBodyPicksNothing) {
  // The same category and key pick entry 1 in the test above; the body's state is what stops it
  // here.
  replicas[0].state = 112;
  hud->pickerCategory = 4;
  press(KEY_VK + '1');
  EXPECT_EQ(theGameView.command.command, 0);
}

TEST_F(PickerTest, CategoriesMatchAsTheirTableSays) {
  struct row {
    int category;
    int32_t classWord, subtype;
    bool match;
  };
  // Categories test different things: 1 looks at the class bits, 2 accepts a subtype even with
  // class 0, and 4 wants the exact class, so 0x100001 fails. Category 0, the closed picker,
  // matches nothing here.
  const row rows[] = {{1, 4, 0, true},         {1, 16, 0, false},       {2, 0, 26, true},    {2, 0, 41, true},
                      {3, 0, 34, true},        {4, 0x100000, 0, true},  {4, 0x100001, 0, false},
                      {5, 512, 0, true},       {6, 1024, 0, true},      {7, 1, 0, false},
                      {10, 0x100000, 18, true}, {17, 0x100000, 24, true}, {13, 0x100000, 20, false},
                      {0, 1, 0, false}};
  for (const row& r : rows)
    EXPECT_EQ(itemMatchesPickerCategory(r.category, r.classWord, r.subtype), r.match) << r.category << " " << r.subtype;
}

TEST_F(HudTest, TheViewsControlStepsRunTheHudInput) {
  // A posted command closes the picker with "backF1".
  config.backF1 = 1;
  hud->pickerCategory = 3;
  theGameView.command = {4, {}};
  updateViewControls(&theGameView);
  EXPECT_EQ(hud->pickerCategory, 0);
  // The zoom waits while the dialog box is busy.
  config.keys[18] = 'Z';
  inputState.pressed[KEY_VK + 'Z'] = 1;
  hud->dialogState = 4;
  updateViewControls(&theGameView);
  EXPECT_EQ(theGameView.zoomToggle, 0u);
  hud->dialogState = 0;
  // The key is still down and the dialog state alone has changed, which shows that it was what
  // held the zoom back.
  updateViewControls(&theGameView);
  EXPECT_EQ(theGameView.zoomToggle, 1u);
  inputState.pressed[KEY_VK + 'Z'] = 0;
  // The chat runs only in multiplayer.
  config.keys[16] = 'T';
  // The raw key is set here, unlike in the chat tests, so the step from the configured key to the
  // chat is covered too.
  inputState.pressed[KEY_VK + 'T'] = 1;
  updateViewControls(&theGameView);
  EXPECT_EQ(chatOpen, 0u);
  gameMode = 1;
  updateViewControls(&theGameView);
  EXPECT_EQ(chatOpen, 1u);
}

}  // namespace
