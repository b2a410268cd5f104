// The real program under the X server: F8 shows the worn shirt at slot 1 of the central panel
// and F1 takes it away; walking onto the plate room's plate opens the dialog box, whose strip
// is black around the speaker's portrait, holds the body still, and closes with Enter.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

namespace {

constexpr uint32_t SHIRT_ICON_CENTRE = 0xFFFFFF;  // type 100's icon: symbol kind 0, white at its centre
constexpr uint32_t SKIN_OF_PORTRAIT_3 = 0xE0B090, SKIN_OF_PORTRAIT_1 = 0xB08060;

bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int s : {16, 8, 0})
    if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tolerance) return false;
  return true;
}

uint32_t pixelAt(const Screenshot& shot, int x, int y) {
  return x < 0 || y < 0 || x >= shot.width || y >= shot.height ? 0xDEAD : shot.at(x, y) & 0xFFFFFF;
}

// The last line of the log that begins with the word.
std::string lastLineOf(const char* word) {
  std::string found;
  for (const std::string& l : viewLines())
    if (l.rfind(word, 0) == 0) found = l;
  return found;
}

int bodyX(const std::string& line) {
  const char* at = std::strstr(line.c_str(), "body ");
  int x = -1, y = -1;
  if (at) std::sscanf(at, "body %d %d", &x, &y);
  return x;
}

struct dialogLine {
  int state = -1, line = 0, speaker = 0, complete = 0, px = 0, py = 0, sx = 0, sy = 0;
};
dialogLine dialogOf(const std::string& l) {
  dialogLine d;
  if (std::sscanf(l.c_str(), "dialog %d line %d speaker %d complete %d portrait %d %d strip %d %d", &d.state, &d.line,
                  &d.speaker, &d.complete, &d.px, &d.py, &d.sx, &d.sy) < 1)
    d.state = -1;
  return d;
}

TEST(PlateRoomOnScreen, TheShirtShowsAtSlotOneAndThePlatesDialogStopsTheBodyUntilEnterClosesIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  bool running = false, slotLogged = false, dialogShown = false, closed = false;
  int iconX = 0, iconY = 0, beforeHold = -1, afterHold = -2, afterClose = -1, closedX = -1;
  uint32_t iconPixel = 0, iconAfterF1 = 0, portraitPixel = 0, stripPixel = 0, secondPortrait = 0;
  std::vector<int> speakers;
  std::string lastPicker, lastDialog;
  // Frames of 20 ms of the game's time: the waits are bounded by frames the program drew.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20", startInRoom(4, 7, 0, 720, 480)}, true,
                        [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return bodyX(lastViewLine()) > 0; }, 120);
    // F8: the equipped entries, the shirt (worn like a ring) at position 1; the lighter, the held
    // second item, would stand at position 5.
    for (int i = 0; i < 5 && !slotLogged && shown.running(); i++) {
      shown.holdKey(XK_F8, 200);
      slotLogged = waitFramesFor(shown, 50, [&] {
        lastPicker = lastLineOf("picker 7");
        const char* at = std::strstr(lastPicker.c_str(), "slot 1 type 100 count ");
        int count = 0;
        return at && std::sscanf(at, "slot 1 type 100 count %d icon %d %d", &count, &iconX, &iconY) == 3;
      });
    }
    waitFrames(shown, 20);
    iconPixel = pixelAt(shown.take(), iconX, iconY);
    shown.holdKey(XK_F1, 200);
    waitFramesFor(shown, 100, [&] { return lastLineOf("picker ").rfind("picker 0", 0) == 0; });
    waitFrames(shown, 20);
    iconAfterF1 = pixelAt(shown.take(), iconX, iconY);
    // Left onto the plate (x 480 to 527), whose dialog stops the body.
    holdKeyUntil(shown, XK_Left, [] {
      const int x = bodyX(lastViewLine());
      return (x >= 480 && x <= 527) || dialogOf(lastLineOf("dialog ")).state == 4;
    });
    dialogShown = waitFramesFor(shown, 250, [&] {
      lastDialog = lastLineOf("dialog ");
      return dialogOf(lastDialog).state == 4;
    });
    waitFrames(shown, 15);
    const dialogLine d = dialogOf(lastLineOf("dialog "));
    Screenshot shot = shown.take();
    portraitPixel = pixelAt(shot, d.px, d.py);
    stripPixel = pixelAt(shot, d.sx, d.sy);
    speakers.push_back(d.speaker);
    beforeHold = bodyX(lastViewLine());
    shown.holdKey(XK_Left, 1000);
    waitFrames(shown, 15);
    afterHold = bodyX(lastViewLine());
    for (int press = 0; press < 8 && !closed && shown.running(); press++) {
      const int shownLine = dialogOf(lastLineOf("dialog ")).line;
      shown.holdKey(XK_Return, 150);
      closed = waitFramesFor(shown, 75, [&] {
        const dialogLine now = dialogOf(lastLineOf("dialog "));
        return now.state == 0 || (now.state == 4 && (now.line != shownLine || now.complete));
      }) && dialogOf(lastLineOf("dialog ")).state == 0;
      const dialogLine now = dialogOf(lastLineOf("dialog "));
      if (now.state == 4 && now.line == 101 && speakers.back() != now.speaker) {
        speakers.push_back(now.speaker);
        waitFrames(shown, 10);
        secondPortrait = pixelAt(shown.take(), now.px, now.py);
      }
    }
    if (!closed) closed = waitFramesFor(shown, 75, [&] { return dialogOf(lastLineOf("dialog ")).state == 0; });
    settleViewLog();
    closedX = bodyX(lastViewLine());
    // The body walks again: Left held until the log shows it left of where the box let it go.
    holdKeyUntil(shown, XK_Left, [&] { return bodyX(lastViewLine()) < closedX; }, 60);
    afterClose = bodyX(lastViewLine());
    running = shown.running();
  });
  ASSERT_TRUE(running) << r.err;
  ASSERT_TRUE(slotLogged) << "picker line: '" << lastPicker << "'";
  EXPECT_TRUE(near(iconPixel, SHIRT_ICON_CENTRE, 24)) << std::hex << iconPixel;
  EXPECT_FALSE(near(iconAfterF1, SHIRT_ICON_CENTRE, 24)) << std::hex << iconAfterF1;
  ASSERT_TRUE(dialogShown) << "dialog line: '" << lastDialog << "'";
  EXPECT_EQ(speakers.front(), 3);
  EXPECT_TRUE(near(portraitPixel, SKIN_OF_PORTRAIT_3, 16)) << std::hex << portraitPixel;
  EXPECT_TRUE(near(stripPixel, 0x000000, 8)) << std::hex << stripPixel;
  EXPECT_EQ(beforeHold, afterHold);
  ASSERT_GE(speakers.size(), 2u);
  EXPECT_EQ(speakers[1], 1);
  EXPECT_TRUE(near(secondPortrait, SKIN_OF_PORTRAIT_1, 16)) << std::hex << secondPortrait;
  EXPECT_TRUE(closed);
  EXPECT_LT(afterClose, closedX);
}

// The count of the picker's slot 0 of category 2 (the potions), -1 when it shows none.
int potionCount() {
  const std::string l = lastLineOf("picker ");
  int type = 0, count = -1;
  if (l.rfind("picker 2 ", 0) != 0) return -1;
  const char* at = std::strstr(l.c_str(), "slot 0 type ");
  if (!at || std::sscanf(at, "slot 0 type %d count %d", &type, &count) != 2) return -1;
  return count;
}

TEST(PlateRoomOnScreen, AsANewUserGoesThePotionsAreDrunkAndThePlateBeyondTheVaultSpeaks) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  bool running = false, doorOpen = false, chestOpen = false, reachedPlate = false, dialogShown = false, closed = false;
  int potionsTaken = -1, potionsAfter = -1, heldX = -1, heldAfter = -2, afterClose = -1, closedX = -1;
  uint32_t portraitPixel = 0, stripPixel = 0;
  std::string where, lastDialog;
  std::vector<int> speakers;
  // Frames of 20 ms of the game's time: the waits are bounded by frames the program drew.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20"}, true, [&](const ShownWindow& shown) {
    auto body = [] {
      viewPlacement v{};
      parseViewLine(lastViewLine(), v);
      return v;
    };
    auto settle = [] { settleViewLog(); };
    // Taps of the key until the body's x lies in [lo, hi] of room rx; a body that does not move
    // jumps (the vault's step by the lift).
    auto walkTo = [&](int rx, int lo, int hi) {
      int stuck = 0, lastX = -1;
      for (int i = 0; i < 80 && shown.running(); i++) {
        viewPlacement v = body();
        if (v.rx == rx && v.bx >= lo && v.bx <= hi) return true;
        const bool left = v.rx != rx || v.bx > hi;
        stuck = v.bx == lastX ? stuck + 1 : 0;
        lastX = v.bx;
        if (stuck >= 2) {
          shown.keyDown(left ? XK_Left : XK_Right);
          shown.holdKey(XK_Up, 200);
          waitFrames(shown, 15);
          shown.keyUp(left ? XK_Left : XK_Right);
        } else if (v.rx != rx || std::abs(v.bx - (lo + hi) / 2) > 120) {
          // Far: held until the body is near, or stands still over 10 frames (a step to jump).
          shown.keyDown(left ? XK_Left : XK_Right);
          for (int k = 0; k < 200 && shown.running(); k++) {
            const viewPlacement was = body();
            waitFrames(shown, 10);
            const viewPlacement now = body();
            if (now.rx == rx && std::abs(now.bx - (lo + hi) / 2) <= 120) break;
            if (now.rx == was.rx && now.bx == was.bx) break;
          }
          shown.keyUp(left ? XK_Left : XK_Right);
        } else {
          shown.holdKey(left ? XK_Left : XK_Right, 60);
        }
        settle();
      }
      viewPlacement v = body();
      return v.rx == rx && v.bx >= lo && v.bx <= hi;
    };
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return !viewLines().empty(); }, 120);
    // The new game's opening first, as a player plays it.
    if (!playOpening(shown)) return;
    settle();
    // The lever, then west into the vault and through its wooden door to the chest.
    if (!walkTo(6, 104, 134)) return;
    pressUntilSaiOn(shown, XK_Return, "palanca", 3, 3000);
    if (!walkTo(5, 961, 1000)) return;
    pressUntilSaiOn(shown, XK_space, "puerta", 10, 1000);
    doorOpen = saiLogged("puerta", 1);
    if (!walkTo(5, 826, 854)) return;
    pressUntilSaiOn(shown, XK_Return, "cofre", 3, 3000);
    chestOpen = saiLogged("cofre", 1);
    // Enter takes the potions at the feet; F3 shows them with their count, '1' drinks one.
    for (int i = 0; i < 6 && shown.running() && potionCount() < 2; i++) {
      shown.pressKey(XK_Return);
      waitFrames(shown, 25);
      shown.holdKey(XK_F3, 200);
      waitFramesFor(shown, 40, [] { return potionCount() >= 2; });
    }
    potionsTaken = potionCount();
    shown.holdKey(XK_1, 200);
    waitFramesFor(shown, 250, [&] { return potionCount() == potionsTaken - 1; });
    potionsAfter = potionCount();
    shown.holdKey(XK_F1, 200);
    // West over the step and the lift's foot into the plate room, onto the plate.
    reachedPlate = walkTo(4, 480, 527);
    where = lastViewLine();
    if (!reachedPlate) return;
    dialogShown = waitFramesFor(shown, 250, [&] {
      lastDialog = lastLineOf("dialog ");
      return dialogOf(lastDialog).state == 4;
    });
    waitFrames(shown, 15);
    const dialogLine d = dialogOf(lastLineOf("dialog "));
    Screenshot shot = shown.take();
    portraitPixel = pixelAt(shot, d.px, d.py);
    stripPixel = pixelAt(shot, d.sx, d.sy);
    speakers.push_back(d.speaker);
    heldX = bodyX(lastViewLine());
    shown.holdKey(XK_Left, 1000);
    waitFrames(shown, 15);
    heldAfter = bodyX(lastViewLine());
    for (int press = 0; press < 8 && !closed && shown.running(); press++) {
      const int shownLine = dialogOf(lastLineOf("dialog ")).line;
      shown.holdKey(XK_Return, 150);
      waitFramesFor(shown, 75, [&] {
        const dialogLine now = dialogOf(lastLineOf("dialog "));
        return now.state == 0 || (now.state == 4 && (now.line != shownLine || now.complete));
      });
      const dialogLine now = dialogOf(lastLineOf("dialog "));
      closed = now.state == 0;
      if (now.state == 4 && speakers.back() != now.speaker) speakers.push_back(now.speaker);
    }
    if (!closed) closed = waitFramesFor(shown, 75, [&] { return dialogOf(lastLineOf("dialog ")).state == 0; });
    settleViewLog();
    closedX = bodyX(lastViewLine());
    // The body walks again: Left held until the log shows it left of where the box let it go.
    holdKeyUntil(shown, XK_Left, [&] { return bodyX(lastViewLine()) < closedX; }, 60);
    afterClose = bodyX(lastViewLine());
    running = shown.running();
  });
  EXPECT_TRUE(doorOpen);
  EXPECT_TRUE(chestOpen);
  EXPECT_EQ(potionsTaken, 2) << "picker: '" << lastLineOf("picker ") << "'";
  EXPECT_EQ(potionsAfter, potionsTaken - 1);
  ASSERT_TRUE(reachedPlate) << "the body stopped at: '" << where << "' " << r.err;
  ASSERT_TRUE(dialogShown) << "dialog line: '" << lastDialog << "'";
  EXPECT_EQ(speakers.front(), 3);
  EXPECT_TRUE(near(portraitPixel, SKIN_OF_PORTRAIT_3, 16)) << std::hex << portraitPixel;
  EXPECT_TRUE(near(stripPixel, 0x000000, 8)) << std::hex << stripPixel;
  EXPECT_EQ(heldX, heldAfter);
  ASSERT_GE(speakers.size(), 2u);
  EXPECT_EQ(speakers[1], 1);
  EXPECT_TRUE(closed);
  EXPECT_LT(afterClose, closedX);
  EXPECT_TRUE(running) << r.err;
}

}  // namespace
