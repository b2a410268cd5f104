// Two real programs on one machine, as two players on a LAN would start them: one hosts the
// first campaign map through the front end, the other joins 127.0.0.1 through it. Each sees the
// other stand at its start marker with its name over it, and each one's walk shows on the
// other's screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <X11/keysym.h>

#include "game/rules/base/game_utils.h"
#include "tests/common/free_port.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

namespace {

// The other player's replica as the view log first drew it.
replicaSeen firstReplica() {
  replicaSeen r;
  for (const std::string& line : viewLines())
    if (std::sscanf(line.c_str(), "player %d %d %d", &r.id, &r.x, &r.y) == 3) {
      r.seen = true;
      break;
    }
  return r;
}


// The picture kept with the test's output.
std::string keepShot(const Screenshot& s, const std::string& path) { return writePpm(s, path); }


// Pixels of the name tags' blue (0x8697FF, drawn over the room) in a rectangle of window pixels.
int tagPixels(const Screenshot& s, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < y1 && y < s.height; y++)
    for (int x = std::max(0, x0); x < x1 && x < s.width; x++) {
      const uint32_t p = s.at(x, y);
      const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
      if (b > 170 && b > r + 40 && b > g + 25 && r > 60) n++;
    }
  return n;
}

// The window rectangle of a body standing at room point (x, y) (its feet), and of the name tag
// drawn over it.
struct windowBox {
  int x0, y0, x1, y1;
};
windowBox bodyBox(const viewPlacement& v, int x, int y) { return {v.px(x - 16), v.py(y - 50), v.px(x + 16), v.py(y)}; }
windowBox tagBox(const viewPlacement& v, int x, int y) {
  return {v.px(x - 40), v.py(y - 75), v.px(x + 40), v.py(y - 50)};
}

// The test's folder: a temporary one, or with MORVAK_LAN_FOLDER (play.sh --lan) that folder,
// kept, with the programs' folders "host" and "client" made afresh and the screenshots.
struct lanFolder {
  std::unique_ptr<TempWorkDir> temp;
  std::string previous;
  lanFolder() {
    const char* kept = std::getenv("MORVAK_LAN_FOLDER");
    if (!kept || !*kept) {
      temp = std::make_unique<TempWorkDir>();
      return;
    }
    previous = std::filesystem::current_path().string();
    std::filesystem::create_directories(kept);
    std::filesystem::current_path(kept);
    for (const char* folder : {"host", "client"}) std::filesystem::remove_all(folder);
  }
  ~lanFolder() {
    if (!temp) std::filesystem::current_path(previous);
  }
  std::string shotPath(const char* name) const {
    return temp ? std::string(MORVAK_CONTENT_DIR) + "/../" + name : (std::filesystem::current_path() / name).string();
  }
};

TEST(LanOnScreen, TheHostAndTheClientJoinThroughTheMenusAndSeeEachOtherWalk) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  lanFolder dir;
  const std::string port = "MORVAK_MP_PORT=" + std::to_string(freeUdpPort());
  ProgramSpec host{"host", {}, {port, "MORVAK_VIEW_LOG=1"}, {}};
  ProgramSpec client{"client", {}, {port, "MORVAK_VIEW_LOG=1"}, {}};
  bool hosted = false, joined = false, met = false, rightSeen = false, leftSeen = false;
  Screenshot hostAlone, hostMet, clientMet, hostAfterRight, clientAfterLeft;
  viewPlacement hostView{}, clientView{};
  replicaSeen clientOnHost, hostOnClient, clientBefore, clientAfter, hostBefore, hostAfter;
  std::vector<RunResult> results = runSideBySide({host, client}, [&](const std::vector<ShownWindow>& w) {
    const ShownWindow& a = w[0];
    const ShownWindow& b = w[1];
    {
      workingFolder in("host");
      hosted = hostThroughMenus(a, "ann");
      if (!hosted) return;
      waitWhileShown(a, [] { return !lastViewLine().empty(); }, 120);
      settleViewLog();
      hostAlone = a.take();
      hostView = viewPlace();
    }
    {
      workingFolder in("client");
      joined = joinThroughMenus(b, "bea", "127.0.0.1");
      if (!joined) return;
      waitWhileShown(b, [] { return !lastViewLine().empty() && lastReplica().seen; }, 120);
    }
    // Both see the other; the pictures once the bodies stand still.
    met = waitFor(60, [] {
      workingFolder in("host");
      return lastReplica().seen;
    });
    if (!met) {
      hostMet = a.take();
      clientMet = b.take();
      return;
    }
    {
      workingFolder in("host");
      clientBefore = settledReplica();
      hostView = viewPlace();
      clientOnHost = firstReplica();
    }
    {
      workingFolder in("client");
      hostBefore = settledReplica();
      clientView = viewPlace();
      hostOnClient = firstReplica();
    }
    hostMet = a.take();
    clientMet = b.take();

    // Right held on the client until its body has walked 80 pixels: it walks on the host's
    // screen, pictured once it stands there.
    {
      workingFolder in("client");
      walkOwnBodyBy(b, XK_Right, 80);
    }
    rightSeen = waitFor(60, [&] {
      workingFolder in("host");
      clientAfter = lastReplica();
      return clientAfter.x - clientBefore.x > 40;
    });
    {
      workingFolder in("host");
      clientAfter = settledReplica();
    }
    hostAfterRight = a.take();
    // Left held on the host: its body walks on the client's screen.
    {
      workingFolder in("host");
      walkOwnBodyBy(a, XK_Left, 80);
    }
    leftSeen = waitFor(60, [&] {
      workingFolder in("client");
      hostAfter = lastReplica();
      return hostBefore.x - hostAfter.x > 40;
    });
    {
      workingFolder in("client");
      hostAfter = settledReplica();
    }
    clientAfterLeft = b.take();
  });
  ASSERT_EQ(results.size(), 2u);
  for (const RunResult& r : results) {
    EXPECT_TRUE(r.windowSeen);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  ASSERT_TRUE(hosted) << "hosting through the front end:\n" << results[0].err;
  ASSERT_TRUE(joined) << "joining through the front end:\n" << results[1].err;
  std::printf("screenshots: %s %s\n", keepShot(hostMet, dir.shotPath("lan_host.ppm")).c_str(),
              keepShot(clientMet, dir.shotPath("lan_client.ppm")).c_str());
  ASSERT_TRUE(met) << "the host never drew the client";

  // Both in the twin's one room; the host at start marker 150 (column 5), the client at 151
  // (column 7), on both screens.
  EXPECT_EQ(hostView.rx, 0);
  EXPECT_EQ(clientView.rx, 0);
  EXPECT_EQ(hostView.bx / PIEZA_WIDTH, 5) << hostView.bx;
  EXPECT_EQ(clientOnHost.x / PIEZA_WIDTH, 7) << clientOnHost.x;
  EXPECT_EQ(clientView.bx / PIEZA_WIDTH, 7) << clientView.bx;
  EXPECT_EQ(hostOnClient.x / PIEZA_WIDTH, 5) << hostOnClient.x;
  // The host's picture: the client's body and its name tag where marker 151 was bare, and the
  // host's own tag over its body.
  ASSERT_GT(hostMet.width, 0);
  ASSERT_EQ(hostAlone.width, hostMet.width);
  const windowBox body = bodyBox(hostView, clientOnHost.x, clientOnHost.y);
  const windowBox tag = tagBox(hostView, clientOnHost.x, clientOnHost.y);
  const windowBox ownTag = tagBox(hostView, hostView.bx, hostView.by);
  EXPECT_GT(pictureChange(hostAlone, hostMet, body.x0, body.y0, body.x1, body.y1), 15) << "the client's body is drawn";
  EXPECT_EQ(tagPixels(hostAlone, tag.x0, tag.y0, tag.x1, tag.y1), 0);
  EXPECT_GT(tagPixels(hostMet, tag.x0, tag.y0, tag.x1, tag.y1), 10) << "the client's name tag";
  EXPECT_GT(tagPixels(hostMet, ownTag.x0, ownTag.y0, ownTag.x1, ownTag.y1), 10) << "the host's own name tag";

  // The walks, each seen on the other's screen: the log, and the pixels where the body went.
  EXPECT_TRUE(rightSeen) << clientBefore.x << " -> " << clientAfter.x;
  EXPECT_TRUE(leftSeen) << hostBefore.x << " -> " << hostAfter.x;
  if (rightSeen) {
    const windowBox there = bodyBox(hostView, clientAfter.x, clientAfter.y);
    EXPECT_GT(pictureChange(hostMet, hostAfterRight, there.x0, there.y0, there.x1, there.y1), 15)
        << "the client's body is drawn where it walked";
  }
  if (leftSeen) {
    const windowBox there = bodyBox(clientView, hostAfter.x, hostAfter.y);
    EXPECT_GT(pictureChange(clientMet, clientAfterLeft, there.x0, there.y0, there.x1, there.y1), 15)
        << "the host's body is drawn where it walked";
  }
}

}  // namespace

namespace {

// The host leaves its game through its menu (Escape, Game, Leave game, Yes): the client is shown
// that the game has ended, and its answer takes it back to the title, as the host is.
TEST(LanOnScreen, TheHostLeavesAndTheClientIsToldAndGoesBackToTheTitle) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  lanFolder dir;
  Screenshot clientTold;
  const std::string port = "MORVAK_MP_PORT=" + std::to_string(freeUdpPort());
  ProgramSpec host{"host", {}, {port, "MORVAK_VIEW_LOG=1"}, {}};
  ProgramSpec client{"client", {}, {port, "MORVAK_VIEW_LOG=1"}, {}};
  std::vector<std::string> steps;
  bool told = false, clientAtTitle = false, hostAtTitle = false;
  std::vector<RunResult> results = runSideBySide({host, client}, [&](const std::vector<ShownWindow>& w) {
    const ShownWindow& a = w[0];
    const ShownWindow& b = w[1];
    {
      workingFolder in("host");
      if (!hostThroughMenus(a, "ann")) return steps.push_back("hosting");
      waitWhileShown(a, [] { return !lastViewLine().empty(); }, 120);
    }
    {
      workingFolder in("client");
      if (!joinThroughMenus(b, "bea", "127.0.0.1")) return steps.push_back("joining");
      if (!waitWhileShown(b, [] { return lastReplica().seen; }, 120)) return steps.push_back("the host seen");
    }
    told = hostLeavesAndTheClientIsTold(a, steps, &hostAtTitle);
    {
      workingFolder in("client");
      if (!told) {
        std::string popups;
        for (const std::string& l : viewLines())
          if (l.rfind("popup ", 0) == 0) popups += "\n  " + l;
        return steps.push_back("the client's popups:" + popups);
      }
      clientTold = b.take();
      for (int i = 0; i < 4 && b.running() && !clientAtTitle; i++) {
        b.holdKey(XK_Return, 150);
        clientAtTitle = waitForFront(b, {"active 1", "screen 0"}, 20000);
      }
    }
  });
  std::string failed;
  for (const std::string& s : steps) failed += s + "\n";
  ASSERT_EQ(results.size(), 2u);
  for (const RunResult& r : results) EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(hostAtTitle) << failed;
  EXPECT_TRUE(told) << failed;
  EXPECT_TRUE(clientAtTitle) << failed;
  if (clientTold.width > 0) std::printf("screenshot: %s\n", keepShot(clientTold, dir.shotPath("lan_client_ended.ppm")).c_str());
}

}  // namespace
