// An arena played between two real programs on loopback, as two players reach it: the host hosts
// the first arena through the menus, the client joins 127.0.0.1 through them. Each takes a team
// at its selector in the hall and is sent to its base on the field; the two heroes close in over
// the field's cover and trade sword blows, each seen on both screens. Then the host leaves: the
// client is told the game has ended and goes back to the title.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include <X11/keysym.h>

#include "game/rules/base/game_utils.h"
#include "tests/common/free_port.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

namespace {

// The own life the last status line of the view log shows, -1 before one.
int shownLife() {
  const std::vector<std::string> lines = viewLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const size_t at = it->find(" status life ");
    int life = 0, most = 0;
    if (at != std::string::npos && std::sscanf(it->c_str() + at + 13, "%d %d", &life, &most) == 2) return life;
  }
  return -1;
}

// The team selector at that column of the hall: walked to, then Enter until the body stands on
// the field (room (1, 0, 0)); whether it got there. The body stops within 10 px of the pieza's
// middle: a use reaches a place 20 px across, and a body at the pieza's edge stood just past it.
bool takeTeamAt(const ShownWindow& shown, int column) {
  if (!walkBodyTo(shown, 0, column * PIEZA_WIDTH + 14, column * PIEZA_WIDTH + 34)) return false;
  for (int i = 0; i < 6 && shown.running() && viewPlace().rx != 1; i++) {
    shown.holdKey(XK_Return, 150);
    waitFramesFor(shown, 120, [] { return viewPlace().rx == 1; }, 30);
  }
  settleViewLog();
  return viewPlace().rx == 1;
}

// Over the cover between the base and the middle of the field: the key held with a jump until
// the body stands past x (leftward: before it).
bool crossTheCover(const ShownWindow& shown, unsigned long key, int x) {
  const bool left = key == XK_Left;
  auto past = [&] { return left ? viewPlace().bx < x : viewPlace().bx > x; };
  for (int i = 0; i < 4 && shown.running() && !past(); i++) {
    shown.keyDown(key);
    shown.keyDown(XK_Up);
    waitWhileShown(shown, past, 20);
    shown.keyUp(XK_Up);
    shown.keyUp(key);
    waitFrames(shown, 5, 20);
  }
  settleViewLog();
  return past();
}

// One blow at the other hero as its replica stands on this screen: kept 15 to 40 pixels off
// (a strike lands in front of the body, not inside it), turned to it by a step the view log sees
// (a tap shorter than a frame turns nothing), then Space. Whether a swing went out.
bool swingAtTheOther(const ShownWindow& shown) {
  if (!lastReplica().seen) return false;
  auto gap = [] { return lastReplica().x - viewPlace().bx; };
  if (std::abs(gap()) < 15)
    holdKeyUntil(shown, gap() <= 0 ? XK_Right : XK_Left, [&] { return std::abs(gap()) >= 22; }, 10);
  if (std::abs(gap()) > 40) holdKeyUntil(shown, gap() < 0 ? XK_Left : XK_Right, [&] { return std::abs(gap()) <= 32; }, 10);
  const int d = gap();
  if (std::abs(d) < 12 || std::abs(d) > 48) return false;
  const int from = viewPlace().bx;
  holdKeyUntil(shown, d < 0 ? XK_Left : XK_Right, [&] { return std::abs(viewPlace().bx - from) >= 2; }, 10);
  shown.pressKey(XK_space);
  waitFrames(shown, 25, 20);  // the swing's strike
  return true;
}

// The host's world log: strikes that landed on a hero ("strike <id> brom by ...").
int heroStrikes() {
  int n = 0;
  for (const std::string& l : logLines("log_world.txt")) n += l.rfind("strike ", 0) == 0 && l.find(" brom by ") != std::string::npos;
  return n;
}

TEST(ArenaLanOnScreen, TwoHeroesTakeTheirTeamsAndFightAndTheClientIsToldWhenTheHostLeaves) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  const std::string port = "MORVAK_MP_PORT=" + std::to_string(freeUdpPort());
  ProgramSpec host{"host", {}, {port, "MORVAK_VIEW_LOG=1", "MORVAK_WORLD_LOG=1"}, {}};
  ProgramSpec client{"client", {}, {port, "MORVAK_VIEW_LOG=1"}, {}};
  std::vector<std::string> steps;
  bool hosted = false, joined = false, hostOnField = false, clientOnField = false, met = false;
  bool told = false, clientAtTitle = false, hostAtTitle = false;
  int hostLifeBefore = -1, hostLifeAfter = -1, clientLifeBefore = -1, clientLifeAfter = -1, strikes = 0;
  int hostSwings = 0, clientSwings = 0;
  viewPlacement hostField{}, clientField{};
  Screenshot hostFight, clientFight, clientTold;
  std::string hostWorld, hostLast, clientLast;
  std::vector<RunResult> results = runSideBySide({host, client}, [&](const std::vector<ShownWindow>& w) {
    const ShownWindow& a = w[0];
    const ShownWindow& b = w[1];
    {
      workingFolder in("host");
      hosted = hostArenaThroughMenus(a, "ann");
      if (!hosted) return;
      waitWhileShown(a, [] { return !lastViewLine().empty(); }, 120);
    }
    {
      workingFolder in("client");
      joined = joinThroughMenus(b, "bea", "127.0.0.1");
      if (!joined) return;
      waitWhileShown(b, [] { return lastReplica().seen; }, 120);
      settleViewLog();
    }
    // The blue selector stands at column 2 of the hall, the red one at column 15.
    {
      workingFolder in("host");
      settleViewLog();
      hostOnField = takeTeamAt(a, 2);
      if (!hostOnField) return steps.push_back("the host's team: " + lastViewLine());
      hostField = viewPlace();
    }
    {
      workingFolder in("client");
      clientOnField = takeTeamAt(b, 15);
      if (!clientOnField) return steps.push_back("the client's team: " + lastViewLine());
      clientField = viewPlace();
    }
    // Into the middle of the field, over the low walls at columns 7 and 13.
    {
      workingFolder in("host");
      if (!crossTheCover(a, XK_Right, 8 * PIEZA_WIDTH + 8)) return steps.push_back("the host over the cover");
    }
    {
      workingFolder in("client");
      if (!crossTheCover(b, XK_Left, 12 * PIEZA_WIDTH + 40)) return steps.push_back("the client over the cover");
    }
    met = waitFor(60, [] {
      workingFolder in("host");
      return lastReplica().seen;
    });
    if (!met) return steps.push_back("the host never drew the client on the field");
    {
      workingFolder in("host");
      hostLifeBefore = shownLife();
    }
    {
      workingFolder in("client");
      clientLifeBefore = shownLife();
    }
    // Blow for blow, each as its own screen shows the other.
    for (int round = 0; round < 12 && a.running() && b.running(); round++) {
      {
        workingFolder in("host");
        hostSwings += swingAtTheOther(a);
      }
      {
        workingFolder in("client");
        clientSwings += swingAtTheOther(b);
      }
    }
    {
      workingFolder in("host");
      waitFrames(a, 30, 30);
      strikes = heroStrikes();
      for (const std::string& l : logLines("log_world.txt")) hostWorld += l + "\n";
      if (hostWorld.size() > 3000) hostWorld = hostWorld.substr(hostWorld.size() - 3000);
      hostLast = lastViewLine();
      hostLifeAfter = shownLife();
      hostFight = a.take();
    }
    {
      workingFolder in("client");
      waitFramesFor(b, 60, [&] { return shownLife() < clientLifeBefore; }, 30);
      clientLifeAfter = shownLife();
      clientLast = lastViewLine();
      clientFight = b.take();
    }
    // The host leaves; the client is told and its answer takes it to the title.
    told = hostLeavesAndTheClientIsTold(a, steps, &hostAtTitle);
    {
      workingFolder in("client");
      if (!told) return steps.push_back("the client was not told");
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
  ASSERT_TRUE(hosted) << "hosting the arena through the menus\n" << results[0].err;
  ASSERT_TRUE(joined) << "joining through the menus\n" << results[1].err;
  const std::string shots = std::string(MORVAK_CONTENT_DIR) + "/../";
  if (hostFight.width > 0) std::printf("screenshots: %s %s\n", writePpm(hostFight, shots + "arena_host.ppm").c_str(),
                                       writePpm(clientFight, shots + "arena_client.ppm").c_str());
  if (clientTold.width > 0) std::printf("screenshot: %s\n", writePpm(clientTold, shots + "arena_client_ended.ppm").c_str());
  // Each selector sends its player to its own team's base: blue at column 2, red at column 18.
  ASSERT_TRUE(hostOnField && clientOnField) << failed;
  EXPECT_EQ(hostField.bx / PIEZA_WIDTH, 2) << hostField.bx;
  EXPECT_EQ(clientField.bx / PIEZA_WIDTH, 18) << clientField.bx;
  ASSERT_TRUE(met) << failed;
  // The blows landed: the host's world tells them, and each screen's own life bar went down.
  EXPECT_GT(hostSwings, 3) << failed;
  EXPECT_GT(clientSwings, 3) << failed;
  EXPECT_GT(strikes, 3) << hostWorld << "\nhost: " << hostLast << "\nclient: " << clientLast;
  EXPECT_LT(clientLifeAfter, clientLifeBefore) << "the client's own life on its screen";
  EXPECT_LT(hostLifeAfter, hostLifeBefore) << "the host's own life on its screen";
  // The host's leave reaches the client, which goes back to the title as the host did.
  EXPECT_TRUE(hostAtTitle) << failed;
  EXPECT_TRUE(told) << failed;
  EXPECT_TRUE(clientAtTitle) << failed;
}

}  // namespace
