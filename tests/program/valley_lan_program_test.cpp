// Two real programs on the sample custom map "maps/valley.dat", as two players on one machine:
// the host picks the valley under Custom maps, the client joins 127.0.0.1 and receives it piece
// by piece under its progress popup; both stand in the valley's start room and each one's walk
// shows on the other's screen. The client's save and exit writes its multiplayer slot through
// the host and brings it back to the title; joining again brings the character back from that
// save; leaving without the quit keeps its seat on the host, and the next join puts it where
// it left.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/keysym.h>

#include "game/rules/characters/save_game.h"
#include "game/rules/base/game_utils.h"
#include "tests/common/free_port.h"
#include "tests/common/test_support.h"
#include "tests/program/map_editing.h"
#include "tests/program/real_program.h"

namespace {

namespace fs = std::filesystem;

std::string lastLineStarting(const char* prefix) {
  const std::vector<std::string> lines = viewLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind(prefix, 0) == 0) return *it;
  return std::string();
}

// Every popup line of the view log so far.
std::vector<std::string> popupLines() {
  std::vector<std::string> out;
  for (const std::string& line : viewLines())
    if (line.rfind("popup ", 0) == 0) out.push_back(line);
  return out;
}

// Whether the view log, past its first `from` lines, has drawn the room and another player:
// after a join again, the lines of the session before say nothing.
bool drawnSince(size_t from) {
  const std::vector<std::string> lines = viewLines();
  bool room = false, player = false;
  for (size_t i = from; i < lines.size(); i++) {
    room = room || lines[i].rfind("room ", 0) == 0;
    player = player || lines[i].rfind("player ", 0) == 0;
  }
  return room && player;
}

// A picture of the window once it shows anything: under load a frame now and then comes all
// black.
Screenshot picture(const ShownWindow& shown) {
  Screenshot s;
  for (int tries = 0; tries < 30; tries++) {
    s = shown.take();
    for (uint32_t px : s.pixels)
      if (px != 0) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return s;
}

// The map's intro, when it opens within the first frames after the room shows (it opens with
// the room's first frames: a second of the game's time at least), closed as a player does with
// Return once each line shows whole; the view log's lines past its first `from` count (those of
// an earlier session say nothing). False when it stays open.
bool closeIntro(const ShownWindow& shown, size_t from) {
  auto lastState = [from] {
    const std::vector<std::string> lines = viewLines();
    int state = -1;
    for (size_t i = from; i < lines.size(); i++) {
      int s = 0;
      if (std::sscanf(lines[i].c_str(), "dialog %d", &s) == 1) state = s;
    }
    return state;
  };
  const long start = shown.frames();
  waitWhileShown(shown, [&] { return lastState() > 0 || shown.frames() >= start + 60; }, 120);
  if (lastState() <= 0) return true;  // none opened
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < until && shown.running() && lastState() != 0) {
    const int state = lastState();
    if (state == 4) {
      // A line shown whole: Return, then the next state.
      shown.holdKey(XK_Return, 250);
      waitWhileShown(shown, [&] { return lastState() != 4; }, 10);
    } else {
      waitWhileShown(shown, [&] { return lastState() != state; }, 10);
    }
  }
  return lastState() == 0;
}

bool popupShown() { return lastLineStarting("popup ").rfind("popup 1 ", 0) == 0; }

// Return on the in-game menu's entry until its question shows: again only while the menu left
// its line as it was (a busy frame missed the press).
bool askQuestion(const ShownWindow& shown) {
  for (int tries = 0; tries < 4 && shown.running() && !popupShown(); tries++) {
    const std::string before = lastMenuLine();
    shown.holdKey(XK_Return, 250);
    waitWhileShown(shown, [&] { return popupShown() || lastMenuLine() != before; }, 10);
    waitWhileShown(shown, popupShown, 20);
  }
  return popupShown();
}

// The question's focus starts on No, at the left: Right to Yes (a second Right keeps it there),
// then Return until the question goes (a Return while it still opens is not taken).
bool answerYes(const ShownWindow& shown) {
  for (int i = 0; i < 2; i++) shown.holdKey(XK_Right, 150);
  for (int tries = 0; tries < 4 && shown.running() && popupShown(); tries++) {
    shown.holdKey(XK_Return, 250);
    waitWhileShown(shown, [] { return !popupShown(); }, 10);
  }
  return !popupShown();
}

// The picture kept with the test's output.
std::string keepShot(const Screenshot& s, const std::string& name) {
  return writePpm(s, std::string(MORVAK_CONTENT_DIR) + "/../" + name);
}

// How much the body's place at room point (x, y) (its feet) changed between two pictures.
double bodyChange(const Screenshot& a, const Screenshot& b, const viewPlacement& v, int x, int y) {
  return pictureChange(a, b, v.px(float(x - 16)), v.py(float(y - 50)), v.px(float(x + 16)), v.py(float(y)));
}

// The first of the words' steps that did not happen, for the failure message.
struct valleyRun {
  bool hosted = false, joined = false, met = false;
  bool clientWalkSeen = false, hostWalkSeen = false;
  bool savedAndLeft = false, joinedAgain = false, back = false;
  bool leftKeepingTheSeat = false, joinedThird = false, backWhereLeft = false;
  std::string failure, hostState;
  std::vector<std::string> progress;
  Screenshot progressShot, clientMet, hostMet, hostAfterClientWalk, hostBeforeClientWalk;
  viewPlacement hostView{}, clientView{}, clientBackView{}, clientThirdView{};
  replicaSeen clientBefore, clientAfter, hostBefore, hostAfter, clientBackOnHost, clientThirdOnHost;
  std::string slotBefore, slotAfter, firstLog, secondLog;
  int leftAtX = 0;
};

TEST(ValleyLanOnScreen, TheClientReceivesTheValleyWalksSavesLeavesAndComesBack) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  fs::create_directories("host/maps");
  for (const char* f : {"maps/valley.dat", "maps/valley.map"})
    fs::copy_file(std::string(MORVAK_CONTENT_DIR) + "/" + f, std::string("host/") + f);
  const std::string port = "MORVAK_MP_PORT=" + std::to_string(freeUdpPort());
  ProgramSpec host{"host", {}, {port, "MORVAK_VIEW_LOG=1"}, {}};
  ProgramSpec client{"client", {}, {port, "MORVAK_VIEW_LOG=1"}, {}};
  const std::string slotFile = "client/save/game_mp_0.sav", logFile = "client/morvak_mp/save/log_0.txt";
  valleyRun run;
  std::vector<RunResult> results = runSideBySide({host, client}, [&](const std::vector<ShownWindow>& w) {
    const ShownWindow& a = w[0];
    const ShownWindow& b = w[1];
    auto fail = [&](const char* what) {
      run.failure = std::string(what) + " (menu: " + lastMenuLine() + ", " + lastLineStarting("popup ") +
                    ", front: " + lastFrontLine() + ")";
    };
    {
      workingFolder in("host");
      run.hosted = hostThroughMenus(a, "ann", 0, 231);
      if (!run.hosted) return fail("hosting");
      waitWhileShown(a, [] { return !lastViewLine().empty(); }, 120);
      if (!closeIntro(a, 0)) {
        fail("the host's intro");
        for (const std::string& l : viewLines())
          if (l.rfind("room ", 0) != 0) run.failure += "\n" + l.substr(0, 160);
        return;
      }
    }
    {
      workingFolder in("client");
      run.joined = joinThroughMenus(b, "bea", "127.0.0.1");
      if (!run.joined) return fail("joining");
      // The pieces come under the progress popup: a picture of it while it shows.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (std::chrono::steady_clock::now() < until && b.running()) {
        const std::string popup = lastLineStarting("popup ");
        if (run.progressShot.pixels.empty() && popup.find("Receiving the map") != std::string::npos)
          run.progressShot = b.take();
        if (!lastViewLine().empty() && lastReplica().seen) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      run.progress = popupLines();
      if (!closeIntro(b, 0)) return fail("the client's intro");
    }
    run.met = waitFor(60, [] {
      workingFolder in("host");
      return lastReplica().seen;
    });
    if (!run.met) return fail("the host never drew the client");
    // The pictures once the bodies stand still.
    {
      workingFolder in("host");
      run.clientBefore = settledReplica();
      run.hostView = viewPlace();
    }
    {
      workingFolder in("client");
      run.hostBefore = settledReplica();
      run.clientView = viewPlace();
    }
    run.hostMet = run.hostBeforeClientWalk = picture(a);
    {
      workingFolder in("host");
      const std::vector<std::string> lines = viewLines();
      for (size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); i++)
        run.hostState += lines[i].substr(0, 200) + "\n";
      run.hostState += lastFrontLine() + "\n";
    }
    run.clientMet = picture(b);

    // Right on the client until its body has walked 80 pixels: it walks on the host's screen,
    // pictured once it stands there.
    {
      workingFolder in("client");
      walkOwnBodyBy(b, XK_Right, 80);
    }
    run.clientWalkSeen = waitFor(60, [&] {
      workingFolder in("host");
      run.clientAfter = lastReplica();
      return run.clientAfter.x - run.clientBefore.x > 40;
    });
    {
      workingFolder in("host");
      run.clientAfter = settledReplica();
    }
    run.hostAfterClientWalk = picture(a);
    // The host stands at the room's left wall: a step right, then Left, seen on the client's.
    {
      workingFolder in("host");
      walkOwnBodyBy(a, XK_Right, 60);
    }
    {
      workingFolder in("client");
      run.hostBefore = settledReplica();
    }
    {
      workingFolder in("host");
      walkOwnBodyBy(a, XK_Left, 40);
    }
    run.hostWalkSeen = waitFor(60, [&] {
      workingFolder in("client");
      run.hostAfter = lastReplica();
      return run.hostBefore.x - run.hostAfter.x > 20;
    });

    // The client's save and exit (the multiplayer page's entry 275 and its confirmation): the
    // host's save reaches the slot, the quit follows and the title comes back.
    run.slotBefore = readFileBytes(slotFile);
    {
      workingFolder in("client");
      if (!menuKeyUntil(b, XK_Escape, "menu pages 500 ")) return fail("no in-game menu");
      if (!menuDownTo(b, 318)) return fail("no multiplayer entry");
      if (!menuKeyUntil(b, XK_Return, "menu pages 500 466 ")) return fail("no multiplayer page");
      if (!menuDownTo(b, 275)) return fail("no save and exit entry");
      if (!askQuestion(b)) return fail("no confirmation");
      if (!answerYes(b)) return fail("the confirmation stays");
      run.savedAndLeft = waitForFront(b, {"active 1"}, 120000);
      if (!run.savedAndLeft) return fail("the save and exit never reached the title");
    }
    // The session's log reaches its file once the connection is closed.
    waitFor(60, [&] { return readFileBytes(logFile).find("Sending request to quit") != std::string::npos; });
    run.firstLog = readFileBytes(logFile);
    run.slotAfter = readFileBytes(slotFile);
    // Joining again: the character comes back from its save.
    {
      workingFolder in("client");
      const size_t mark = viewLines().size();
      run.joinedAgain = joinAgainThroughMenus(b, 0, 0);
      if (!run.joinedAgain) return fail("joining again");
      waitWhileShown(b, [&] { return drawnSince(mark); }, 120);
      if (!closeIntro(b, mark)) return fail("the client's intro the second time");
      settleViewLog();
      run.clientBackView = viewPlace();
    }
    // The host draws the character where the client stands.
    run.back = waitFor(60, [&] {
      workingFolder in("host");
      run.clientBackOnHost = lastReplica();
      return run.clientBackOnHost.seen && run.clientBackOnHost.id != run.clientBefore.id &&
             std::abs(run.clientBackOnHost.x - run.clientBackView.bx) <= 8;
    });
    if (!run.back) return fail("the host never drew the character back");

    // A walk, then leaving without the quit: the host keeps the seat, and the next join puts
    // the character where it left, on both screens.
    {
      workingFolder in("client");
      walkOwnBodyBy(b, XK_Right, 60);
      settleViewLog();
      run.leftAtX = viewPlace().bx;
      if (!menuKeyUntil(b, XK_Escape, "menu pages 500 ")) return fail("no in-game menu the second time");
      if (!menuDownTo(b, 318)) return fail("no multiplayer entry the second time");
      if (!menuKeyUntil(b, XK_Return, "menu pages 500 466 ")) return fail("no multiplayer page the second time");
      if (!menuDownTo(b, 279)) return fail("no leave entry");
      if (!askQuestion(b)) return fail("no confirmation of the leave");
      if (!answerYes(b)) return fail("the confirmation of the leave stays");
      run.leftKeepingTheSeat = waitForFront(b, {"active 1"}, 120000);
      if (!run.leftKeepingTheSeat) return fail("the leave never reached the title");
      // The session's log reaches its file once the connection is closed.
      waitFor(60, [] { return readFileBytes("morvak_mp/save/log_0.txt").find(" Accepted as new character") != std::string::npos; });
      run.secondLog = readFileBytes("morvak_mp/save/log_0.txt");
      const size_t mark = viewLines().size();
      run.joinedThird = joinAgainThroughMenus(b, 0, 0);
      if (!run.joinedThird) return fail("joining the third time");
      waitWhileShown(b, [&] { return drawnSince(mark); }, 120);
      if (!closeIntro(b, mark)) return fail("the client's intro the third time");
      settleViewLog();
      run.clientThirdView = viewPlace();
    }
    // The host draws the character again, the same seat, where it stands.
    waitFor(60, [&] {
      workingFolder in("host");
      const replicaSeen r = lastReplica();
      return r.id == run.clientBackOnHost.id && std::abs(r.x - run.clientThirdView.bx) <= 8;
    });
    {
      workingFolder in("host");
      run.clientThirdOnHost = settledReplica();
    }
  });
  ASSERT_EQ(results.size(), 2u);
  for (const RunResult& r : results) {
    EXPECT_TRUE(r.windowSeen);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  std::printf("screenshots: %s %s %s %s\n", keepShot(run.progressShot, "valley_progress.ppm").c_str(),
              keepShot(run.clientMet, "valley_client.ppm").c_str(), keepShot(run.hostMet, "valley_host.ppm").c_str(),
              keepShot(run.hostAfterClientWalk, "valley_host_after.ppm").c_str());
  const std::string clientLog = readFileBytes(logFile);
  ASSERT_TRUE(run.hosted) << run.failure << "\n" << results[0].err;
  ASSERT_TRUE(run.joined) << run.failure << "\n" << results[1].err;
  std::string progress;
  for (const std::string& p : run.progress) progress += p + "\n";
  // The progress popup climbs a piece at a time from 0 %, then the waiting text for the last.
  std::vector<int> percents;
  bool waiting = false;
  for (const std::string& p : run.progress) {
    int percent = -1;
    if (std::sscanf(p.c_str(), "popup 1 Receiving the map (%d%%)", &percent) == 1 && !waiting)
      percents.push_back(percent);
    waiting = waiting || p == "popup 1 Map received. Starting...";
  }
  ASSERT_GE(percents.size(), 3u) << progress;
  EXPECT_EQ(percents[0], 0) << progress;
  for (size_t i = 1; i < percents.size(); i++) EXPECT_GT(percents[i], percents[i - 1]) << progress;
  EXPECT_LT(percents.back(), 100) << progress;
  EXPECT_TRUE(waiting) << progress;
  EXPECT_FALSE(run.progressShot.pixels.empty()) << "no picture of the progress popup";
  ASSERT_TRUE(run.met) << run.failure << "\n" << clientLog;

  // Both in the valley's start room (6, 7, 0): the host at marker 150 (column 1), the client at
  // 151 (column 3), on both screens.
  EXPECT_EQ(run.hostView.rx, 6);
  EXPECT_EQ(run.hostView.ry, 7);
  EXPECT_EQ(run.clientView.rx, 6);
  EXPECT_EQ(run.clientView.ry, 7);
  EXPECT_EQ(run.hostView.bx / PIEZA_WIDTH, 1) << run.hostView.bx;
  EXPECT_EQ(run.clientView.bx / PIEZA_WIDTH, 3) << run.clientView.bx;
  EXPECT_EQ(run.clientBefore.x / PIEZA_WIDTH, 3) << run.clientBefore.x;
  // The walks on the other's screen: the view log, and the pixels where the client's body went.
  EXPECT_TRUE(run.clientWalkSeen) << run.clientBefore.x << " -> " << run.clientAfter.x;
  EXPECT_TRUE(run.hostWalkSeen) << run.hostBefore.x << " -> " << run.hostAfter.x;
  EXPECT_GT(bodyChange(run.hostBeforeClientWalk, run.hostAfterClientWalk, run.hostView, run.clientAfter.x,
                       run.clientAfter.y),
            4.0)
      << run.hostState;

  // The save and exit: the slot's file took the host's save of this character, acknowledged;
  // the quit went through.
  ASSERT_TRUE(run.savedAndLeft) << run.failure << "\n" << clientLog;
  EXPECT_NE(run.firstLog.find(" sending ACK... "), std::string::npos) << run.firstLog;
  EXPECT_NE(run.firstLog.find("Sending request to quit... "), std::string::npos) << run.firstLog;
  EXPECT_FALSE(run.slotAfter.empty());
  EXPECT_NE(run.slotAfter, run.slotBefore);
  saveHeader h{};
  ASSERT_EQ(readSaveFileHeader(slotFile.c_str(), 1, &h), SAVE_IMAGE_OK);
  EXPECT_STREQ(h.name, "Bea");

  // Back from the save: a new seat (the host had let the character go), at a start marker.
  ASSERT_TRUE(run.joinedAgain) << run.failure << "\n" << results[1].err;
  ASSERT_TRUE(run.back) << run.failure << " at " << run.clientBackOnHost.x << " on the host, " << run.clientBackView.bx
                        << " on the client\n"
                        << run.secondLog;
  EXPECT_NE(run.secondLog.find(" Accepted as new character"), std::string::npos) << run.secondLog;
  EXPECT_EQ(run.clientBackView.rx, 6);
  EXPECT_NEAR(run.clientBackOnHost.x, run.clientBackView.bx, 8);

  // Left without the quit and joined again: the same seat, where it left, on both screens.
  ASSERT_TRUE(run.joinedThird) << run.failure << "\n" << clientLog;
  EXPECT_NE(clientLog.rfind(" Accepted as existing character"), std::string::npos) << clientLog;
  EXPECT_NEAR(run.clientThirdView.bx, run.leftAtX, 8);
  EXPECT_NEAR(run.clientThirdOnHost.x, run.leftAtX, 8);
  EXPECT_EQ(run.clientThirdOnHost.id, run.clientBackOnHost.id);
}

}  // namespace
