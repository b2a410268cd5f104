// The game view: frame messages read from crafted streams, the message log, and the room
// picture's viewport and zoom window.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/session/menus/credits.h"
#include "game/session/editors/editor.h"
#include "game/session/hud/dialog_box.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/room_edit.h"
#include "tests/common/test_support.h"

namespace {

// A short 8-bit mono WAV, enough for the device to play.
std::string tinyWav() {
  // 0x80 is the middle level of unsigned 8-bit sound, so this is silence; 800 samples at 8000 a
  // second last 0.1 seconds.
  std::string data(800, char(0x80));
  // WAV numbers are little-endian; the bytes are written one by one, so the host's byte order does
  // not matter.
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  // The RIFF size counts everything after itself: 4 bytes of WAVE, 24 of the format chunk, 8 of
  // the data header, then the samples, here 836. With one 8-bit channel the byte rate equals the
  // sample rate.
  return "RIFF" + u32(36 + uint32_t(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) +
         u32(8000) + u16(1) + u16(8) + "data" + u32(uint32_t(data.size())) + data;
}

// Each test builds a stream in the view's own frame buffer: begin starts it, the syncPut calls add
// records, and finish closes it and runs processFrameMessages. The tests then read what was kept
// in the view and its HUD.
struct FrameMessages : ::testing::Test {
  TempWorkDir dir;
  // The program's single view, shared with other tests, so SetUp initialises it afresh each time.
  gameView* view = &theGameView;

  void SetUp() override {
    gameMode = 0;
    initGameView(view);
    std::memset(&theRoomDisplay, 0, sizeof theRoomDisplay);
  }
  // The credits message starts the program's one credits screen, which holds every later game
  // tick of this program's tests.
  void TearDown() override {
    gameMode = 0;
    creditsScreen.set = 0;
  }

  // The first byte tells the frame's kind. After 1 the messages follow at once; after 0 come the
  // room's x, y and z and a frame counter, as the multiplayer test below writes them.
  syncBuffer* begin(int full = 1) {
    resetSyncBuffer(&view->frame);
    syncPutByte(&view->frame, uint8_t(full));
    return &view->frame;
  }
  int finish() {
    // A zero where the next message id would stand ends the stream. It is written without moving
    // the cursor.
    view->frame.data[view->frame.cursor] = 0;
    return processFrameMessages(view);
  }
  // One log message: id 31, the line, its colour, and the 'E' that closes the record.
  void text(const char16_t* line, uint32_t colour) {
    syncPutByte(&view->frame, 31);
    syncPutWString(&view->frame, line);
    syncPutInt(&view->frame, colour);
    syncPutByte(&view->frame, 'E');
  }
};

TEST_F(FrameMessages, RefusalColourLogsTheLineAndBuzzesOnce) {
  std::string dirPath = std::filesystem::current_path().string();
  writeFileBytes(dirPath + "/alsoft.conf",
                 "[general]\ndrivers = wave\n[wave]\nfile = " + dirPath + "/out.wav\n");
  // Points OpenAL Soft at a driver that writes to a file, so the test needs no sound card. It has
  // to be set before Init opens the device.
  setenv("ALSOFT_CONF", (dirPath + "/alsoft.conf").c_str(), 1);
  ASSERT_TRUE(qbrAudio.Init(nullptr));
  writeFileBytes("buzz.wav", tinyWav());
  int buzz = 5;
  // Slot 22 of the named sounds is the one a refusal plays; it is pointed at the handle loaded on
  // the next line.
  gameSound.named[22] = buzz;
  ASSERT_TRUE(qbrAudio.loadSound(buzz, "buzz.wav", false, 1));

  // Plays are counted from here, so only the difference matters: one more for the refusal colour,
  // none for the white line after it.
  int before = qbrAudio.playCounter;
  begin();
  text(u"You cannot build here", 0xFF8080);
  EXPECT_EQ(finish(), 1);
  EXPECT_EQ(view->hud.logCount, 1);
  EXPECT_EQ(view->hud.logColours[0], 0xFF8080u);
  EXPECT_EQ(qbrAudio.playCounter, before + 1);

  begin();
  text(u"A plain line", 0xFFFFFF);
  finish();
  EXPECT_EQ(view->hud.logCount, 2);
  EXPECT_EQ(qbrAudio.playCounter, before + 1);
  qbrAudio.shutdown();
}

// Lines a to l go in, one frame each. With room for ten, a and b fall out, so index 0 holds c and
// index 9 holds l. Only the newest line keeps its new mark.
TEST_F(FrameMessages, TwelveLinesKeepTheLastTen) {
  for (int i = 0; i < 12; i++) {
    char16_t line[8] = {u'L', char16_t(u'a' + i), 0};
    begin();
    text(line, 0x00FF00);
    finish();
  }
  ASSERT_EQ(view->hud.logCount, MESSAGE_LOG_LINES);
  EXPECT_EQ(view->hud.logLines[0][1], u'c');
  EXPECT_EQ(view->hud.logLines[9][1], u'l');
  for (int i = 0; i < 9; i++) EXPECT_EQ(view->hud.logNewLine[i], 0) << i;
  EXPECT_EQ(view->hud.logNewLine[9], 1);
}

TEST_F(FrameMessages, SmallMessagesAreKept) {
  // The records follow each other without lengths, and only some end with 'E'. A reader that took
  // one byte too many or too few would misread everything behind it, so the order here tests the
  // sizes too.
  syncBuffer* b = begin();
  syncPutByte(b, 34); syncPutByte(b, 7); syncPutByte(b, 'E');
  syncPutByte(b, 40); syncPutByte(b, 1); syncPutByte(b, 'E');
  syncPutByte(b, 32); syncPutByte(b, 4); syncPutByte(b, 5);
  syncPutByte(b, 13); syncPutByte(b, 2);
  // Message 20 wraps a HUD event: kind 21, the line as a signed short, the source byte, then the
  // closing 'E'. The -3 shows that the sign survives.
  syncPutByte(b, 20); syncPutByte(b, 21); syncPutShort(b, -3); syncPutByte(b, 21); syncPutByte(b, 'E');
  syncPutByte(b, 37); syncPutInt(b, 100000);  // outside the registry: nothing plays
  EXPECT_EQ(finish(), 1);
  EXPECT_EQ(view->hud.bannerCount, 1);
  EXPECT_EQ(view->hud.bannerQueue[0], 7);
  EXPECT_EQ(view->hud.bannerState, 1);
  EXPECT_EQ(view->zoomBlock, 1u);
  EXPECT_EQ(view->message32[0], 4);
  EXPECT_EQ(view->message32[1], 5);
  EXPECT_EQ(view->creditsSet, 2);
  EXPECT_EQ(view->hud.dialogState, 1);
  EXPECT_EQ(view->hud.dialogLine, -3);
  EXPECT_EQ(view->frame.data[0], 0);  // the stream is emptied

  // Notices past the queue's capacity are dropped.
  for (int i = 0; i < BANNER_QUEUE_MAX + 5; i++) {
    b = begin();
    // One notice is already waiting from the stream above, so these more than fill the queue and
    // the count must stop at its maximum.
    syncPutByte(b, 34); syncPutByte(b, uint8_t(i)); syncPutByte(b, 'E');
    finish();
  }
  EXPECT_EQ(view->hud.bannerCount, BANNER_QUEUE_MAX);
}

TEST_F(FrameMessages, HudEventsAskTheDialogBoxToStartTheirLine) {
  for (int source : {2, 4}) {
    SCOPED_TRACE(source);
    // Starts from a fresh view, so the second source cannot pass on what the first one left.
    initGameView(view);
    syncBuffer* b = begin();
    syncPutByte(b, 20); syncPutByte(b, 21); syncPutShort(b, 1443); syncPutByte(b, uint8_t(source)); syncPutByte(b, 'E');
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(view->hud.dialogState, 1);
    EXPECT_EQ(view->hud.dialogLine, 1443);
    EXPECT_EQ(view->hud.dialogSource, source);
    EXPECT_EQ(view->hud.dialogLineCopy, 1443);
  }
  // The dialog box opens on the request; skipped, it closes and posts its closing command.
  view->command = {};
  const float dt = gameDt;
  // Each call now counts as 0.1 seconds, which lets the box's opening and closing finish within a
  // few calls.
  gameDt = 0.1f;
  EXPECT_EQ(showDialogLine(&view->hud), 1);
  EXPECT_EQ(view->hud.dialogState, 2);
  // The skip key is down for a single call; the box must go on closing by itself afterwards.
  gameControls.skipKey = 1;
  showDialogLine(&view->hud);
  gameControls.skipKey = 0;
  // At most 20 calls, 2 seconds of box time, so a box that never closes fails the checks below.
  for (int frame = 0; frame < 20 && view->hud.dialogState != 0; frame++) showDialogLine(&view->hud);
  gameDt = dt;
  EXPECT_EQ(view->command.command, 5);
  EXPECT_EQ(view->hud.dialogState, 0);
  // Cleared so that a command posted by the idle box would be noticed.
  view->command = {};
  introDialogFlag = 1;
  showDialogLine(&view->hud);
  EXPECT_EQ(view->command.command, 0);
  EXPECT_EQ(introDialogFlag, 0u);  // idle, the box lets the room show again
}

TEST_F(FrameMessages, APeersHudRecordOfAnotherKindIsDroppedAndLogged) {
  syncBuffer* b = begin();
  // The same shape as a valid HUD event, but with kind 22 in place of 21.
  syncPutByte(b, 20); syncPutByte(b, 22); syncPutShort(b, 7); syncPutByte(b, 0); syncPutByte(b, 'E');
  int length = b->cursor;
  b->data[length] = 0;
  // Hands the bytes over as if a peer had sent them; the length includes the closing zero. A bad
  // record in received data is dropped and logged, and processing returns 0, whereas the next test
  // shows a bad id in a stream built locally raising an application error.
  syncReceiveInPlace(b, length + 1);
  EXPECT_EQ(processFrameMessages(view), 0);
  EXPECT_EQ(view->hud.dialogState, 0);
  EXPECT_NE(readFileBytes("log_stream.txt").find("dropped"), std::string::npos);
  // Two announcements queue two ids and restart the banner.
  b = begin();
  syncPutByte(b, 34); syncPutByte(b, 16); syncPutByte(b, 'E');
  syncPutByte(b, 34); syncPutByte(b, 17); syncPutByte(b, 'E');
  finish();
  EXPECT_EQ(view->hud.bannerCount, 2);
  EXPECT_EQ(view->hud.bannerQueue[1], 17);
  EXPECT_EQ(view->hud.bannerState, 1);
}

// An unknown id has no known size, so nothing after it could be read correctly; in a locally built
// stream this is an application error and not a dropped frame.
TEST_F(FrameMessages, UnknownIdIsAStreamError) {
  syncBuffer* b = begin();
  syncPutByte(b, 77);
  EXPECT_APP_ERROR(finish(), "DUMP ERROR");
}

// A zero in the very first byte means there is no frame at all, and the result is 0, not 1.
TEST_F(FrameMessages, EmptyStreamReadsNothing) {
  view->frame.data[0] = 0;
  EXPECT_EQ(processFrameMessages(view), 0);
}

TEST_F(FrameMessages, MultiplayerFrameForAnotherRoomIsDropped) {
  gameMode = 2;
  // The room on show is 3, 4, 0. The first pass sends a frame for it and the second one for 4, 4,
  // 0, so the log must still hold one line after both, and the buffer must be emptied either way.
  theRoomDisplay.valid = 1;
  theRoomDisplay.x = 3;
  theRoomDisplay.y = 4;
  theRoomDisplay.z = 0;
  for (int other : {0, 1}) {
    syncBuffer* b = begin(0);
    syncPutByte(b, uint8_t(3 + other));
    syncPutByte(b, 4);
    syncPutByte(b, 0);
    syncPutInt(b, 9);
    text(u"seen only in room 3, 4, 0", 0xFFFFFF);
    int length = b->cursor;
    b->data[length] = 0;
    syncReceiveInPlace(b, length + 1);
    processFrameMessages(view);
    EXPECT_EQ(view->hud.logCount, 1) << other;  // only the frame for the room shown
    EXPECT_EQ(view->frame.data[0], 0);
  }
  EXPECT_EQ(view->lastFrameCounter, 9u);
}

struct WorldView : ::testing::Test {
  // Copied when the fixture is constructed, before SetUp changes the panel settings.
  t_config savedConfig = config;
  void SetUp() override {
    initGameView(&theGameView);
    std::memset(&theRoomDisplay, 0, sizeof theRoomDisplay);
    gameMode = 0;
    smallScreen = 0;
    // The screen size is written straight into the view state, so these tests need no window.
    renderView.screenWidth = 1920;
    renderView.screenHeight = 1080;
    config.panelRatio = 50;
    config.panelScale = 50 / 150.0f + 0.75f;
    config.debug = 0;
  }
  void TearDown() override { config = savedConfig; }
};

// Fitting changes only the width: 1724 pixels centred in 1920 leave (1920 - 1724) / 2 = 98 on each
// side, while unfitted the picture takes the full 1920. The height stays 784, and the view stays
// 1008 x 496 room units.
TEST_F(WorldView, FittedAndUnfittedPicture) {
  config.fitRatio = 1;
  setWorldView(&theGameView, 0, 0, 0);
  EXPECT_EQ(renderView.viewportX, 98);
  EXPECT_EQ(renderView.viewportY, 69);
  EXPECT_EQ(renderView.viewportWidth, 1724);
  EXPECT_EQ(renderView.viewportHeight, 784);
  EXPECT_EQ(renderView.viewWidth, 1008);
  EXPECT_EQ(renderView.viewHeight, 496);
  config.fitRatio = 0;
  setWorldView(&theGameView, 0, 0, 0);
  EXPECT_EQ(renderView.viewportX, 0);
  EXPECT_EQ(renderView.viewportWidth, 1920);
  EXPECT_EQ(renderView.viewportHeight, 784);
}

// The zoomed view is three quarters of the room, 756 x 372, centred on the character and held
// inside the room. For 500, 250 the corner is 500 - 378 = 122 and 250 - 186 = 64. Near the top
// left it stops at 0, 0, near the bottom right at 1008 - 756 = 252 and 496 - 372 = 124.
TEST_F(WorldView, ZoomWindowStaysInsideTheRoom) {
  config.fitRatio = 1;
  theGameView.zoomToggle = 1;
  theGameView.roomChanged = 1;  // the camera jumps straight to the window
  theGameView.stateReceived = 1;
  bichoClient body{};
  localReplica = &body;
  struct Case {
    float x, y, camX, camY;
  } cases[] = {{20, 30, 0, 0}, {1000, 490, 252, 124}, {500, 250, 122, 64}};
  for (const Case& c : cases) {
    body.x = c.x;
    body.y = c.y;
    setWorldView(&theGameView, 0, 0, 1);
    EXPECT_EQ(zoomActive, 1u);
    EXPECT_EQ(renderView.viewX, c.camX) << c.x;
    EXPECT_EQ(renderView.viewY, c.camY) << c.x;
    EXPECT_EQ(renderView.viewWidth, 756);
    EXPECT_EQ(renderView.viewHeight, 372);
  }
  // body is a local variable, so the global pointer must be cleared before the test returns.
  localReplica = nullptr;
}

}  // namespace

// The editing grid: a left drag over the room marks the rectangle of piezas under its corners,
// in either direction; off the grid (no editing, or the editor's overlay on) nothing is marked
// and the drag is forgotten.
TEST_F(WorldView, TheEditingGridMarksTheDraggedPiezas) {
  config.fitRatio = 0;  // the picture fills the window's width: room x = pixel x * 1008 / 1920
  // The globals changed here are not part of the fixture's saved config, so the test keeps and
  // restores them itself.
  const uint32_t keptEdit = editModeWorld;
  const float keptShow = mouseShowTimer;
  editModeWorld = 1;
  mouseShowTimer = 1;
  gEditor.running = 0;
  theRoomDisplay.x = 2, theRoomDisplay.y = 3, theRoomDisplay.z = 0;
  markedRect = {};
  t_mouse before{};
  // Plays one frame of mouse input given in room units. Calls must follow the order of the drag,
  // because before carries the button state from one frame to the next.
  auto frame = [&](float roomX, float roomY, bool held) {
    inputState = t_inputState{};
    t_mouse& m = inputState.rawMouse;
    m.x = int32_t(roomX * 1920 / 1008 + 0.5f);
    // The reverse of the view's mapping: the picture starts at pixel 69 and shows 496 room units
    // on 784 pixels. Adding 0.5 rounds to the nearest pixel.
    m.y = int32_t(69 + roomY * 784 / 496 + 0.5f);
    m.leftHeld = held;
    // Pressed is true only on the first frame with the button down, which is what starts a drag;
    // later frames only hold it.
    m.leftPressed = held && !before.leftHeld;
    before = m;
    drawEditingGrid(&theGameView);
  };
  struct Case {
    float x0, y0, x1, y1;
    markedPiezaRect want;
  } cases[] = {{100, 130, 250, 300, {2, 3, 0, 2, 1, 6, 4}}, {250, 300, 100, 130, {2, 3, 0, 2, 1, 6, 4}},
               {500, 70, 510, 90, {2, 3, 0, 10, 0, 11, 1}}};
  for (const Case& c : cases) {
    frame(c.x0, c.y0, true);
    frame((c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2, true);
    frame(c.x1, c.y1, true);
    // The release is a frame of its own at the end point; the mark is read after it.
    frame(c.x1, c.y1, false);
    const markedPiezaRect& m = markedRect;
    EXPECT_EQ((std::vector<int>{m.x, m.y, m.z, m.col0, m.row0, m.col1, m.row1}),
              (std::vector<int>{c.want.x, c.want.y, c.want.z, c.want.col0, c.want.row0, c.want.col1, c.want.row1}))
        << c.x0 << "," << c.y0;
  }
  // With the editor's overlay on there is no grid: a drag marks nothing.
  gEditor.running = 1;
  const markedPiezaRect kept = markedRect;
  frame(700, 200, true);
  frame(900, 400, true);
  frame(900, 400, false);
  EXPECT_EQ(markedRect.col0, kept.col0);
  EXPECT_EQ(markedRect.col1, kept.col1);
  // Zero here means that no drag start is remembered, so switching the overlay off later cannot
  // finish an old drag.
  EXPECT_EQ(theGameView.selStartX, 0);
  gEditor.running = 0;
  markedRect = {};
  editModeWorld = keptEdit;
  mouseShowTimer = keptShow;
  inputState = t_inputState{};
}
namespace {

// What the game view lays over the room: the bands under an open menu and the world-loading
// picture, read from the sprites the drawing hands over.
struct ViewOverlays : ::testing::Test {
  t_render saved{};
  std::unique_ptr<t_spriteCapture> capture = std::make_unique<t_spriteCapture>();
  void SetUp() override {
    saved = renderView;
    renderView.screenWidth = 1280;
    renderView.screenHeight = 1024;
    // A viewport that is offset and smaller than the screen, so that anything drawn over the whole
    // window has to leave it and then bring it back.
    setViewport(8, 64, 1008, 496);
    setView(0, 0, 1008, 496);
    capture->count = 0;
    // From here on drawn sprites are recorded for the test to read.
    spriteCaptureList = capture.get();
  }
  void TearDown() override {
    // Cleared before the fixture, which owns the list, is destroyed.
    spriteCaptureList = nullptr;
    renderView = saved;
  }
};

TEST_F(ViewOverlays, AnOpenMenuDarkensTheWindowsBottomWithTwoGradedBands) {
  drawMenuBands();
  ASSERT_EQ(capture->count, 2);
  const t_sprite& graded = capture->sprites[0];
  const t_sprite& dark = capture->sprites[1];
  // The graded band covers y 884 to 954 and the dark one 954 to 1024, so they meet without a gap
  // at the window's bottom. Both are 1280 wide, the screen and not the room's 1008.
  EXPECT_FLOAT_EQ(graded.y, 1024 - 140.0f);
  EXPECT_FLOAT_EQ(dark.y, 1024 - 70.0f);
  for (const t_sprite* s : {&graded, &dark}) {
    EXPECT_FLOAT_EQ(s->width, 1280);
    EXPECT_FLOAT_EQ(s->height, 70);
    EXPECT_FLOAT_EQ(s->colorR[0] + s->colorG[0] + s->colorB[0], 0) << "black";
  }
  // Top corners clear, bottom corners at 0.15 (opacity 1 - transparency).
  EXPECT_FLOAT_EQ(graded.opacity[0], 0);
  EXPECT_FLOAT_EQ(graded.opacity[1], 0);
  EXPECT_FLOAT_EQ(graded.opacity[2], 0.85f);
  EXPECT_FLOAT_EQ(graded.opacity[3], 0.85f);
  for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(dark.opacity[k], 0.85f);
  EXPECT_EQ(renderView.viewportX, 8) << "the room's view comes back";
  EXPECT_FLOAT_EQ(renderView.viewWidth, 1008);
}

TEST_F(ViewOverlays, TheWorldLoadingPictureStandsCentredAt400And270) {
  // 227 entries make 226, the picture's index, the last valid one.
  t_img images[227] = {};
  for (t_img& img : images) img.right = 200, img.bottom = 100;
  t_idb db{};
  // The database only points at the local array, so decoImages must be put back before the test
  // returns.
  db.imgs.list = images;
  db.imgs.count = 227;
  t_idb* kept = decoImages;
  decoImages = &db;
  drawWorldLoadingPicture();
  ASSERT_EQ(capture->count, 1);
  EXPECT_EQ(capture->sprites[0].image, &images[226]);
  EXPECT_FLOAT_EQ(capture->sprites[0].x, 400);
  EXPECT_FLOAT_EQ(capture->sprites[0].y, 270);
  // Alignment 2 on both axes makes 400, 270 the picture's centre: at 200 x 100 it reaches from 300
  // to 500 across and from 220 to 320 down.
  EXPECT_EQ(capture->sprites[0].alignX, 2);
  EXPECT_EQ(capture->sprites[0].alignY, 2);
  db.imgs.count = 226;  // a database without the picture draws nothing
  capture->count = 0;
  drawWorldLoadingPicture();
  EXPECT_EQ(capture->count, 0);
  decoImages = kept;
}

}  // namespace
