// Two real programs on the survival map, reached through the menus as a player reaches it: the
// host hosts an adventure and picks "Survival" after the chapters, the client joins 127.0.0.1.
// The host strikes the gong; the wave's battle track then holds on both screens while the wave
// runs, instead of flipping with the room's own track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <X11/keysym.h>

#include "tests/common/free_port.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

namespace {

const char* const BATTLE = "music music_background_battle.ogg";

// The music lines of the sound log (each names a track as it starts).
std::vector<std::string> musicLines() {
  std::vector<std::string> out;
  for (const std::string& l : logLines("log_sound.txt"))
    if (l.rfind("music ", 0) == 0) out.push_back(l);
  return out;
}

bool battleStarted() {
  const std::vector<std::string> lines = musicLines();
  return std::find(lines.begin(), lines.end(), BATTLE) != lines.end();
}

// How many times the battle track started, from its first start on.
int battleStarts() {
  const std::vector<std::string> lines = musicLines();
  return int(std::count(lines.begin(), lines.end(), BATTLE));
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(SurvivalLanOnScreen, TheSurvivalMapIsHostedFromTheMenusAndItsBattleHoldsOnBothScreens) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  const std::string port = "MORVAK_MP_PORT=" + std::to_string(freeUdpPort());
  ProgramSpec host{"host", {}, {port, "MORVAK_VIEW_LOG=1"}, {}};
  ProgramSpec client{"client", {}, {port, "MORVAK_VIEW_LOG=1"}, {}};
  bool hosted = false, joined_ = false, atGong = false, struck = false, hostBattle = false, clientBattle = false;
  bool clientRanOn = false;
  int hostStarts = 0, clientStarts = 0;
  std::string hostMusic, clientMusic, hostFront;
  Screenshot hostShot, clientShot;
  std::vector<RunResult> results = runSideBySide({host, client}, [&](const std::vector<ShownWindow>& w) {
    const ShownWindow& a = w[0];
    const ShownWindow& b = w[1];
    {
      workingFolder in("host");
      // The eighth row of the built-in maps of an adventure: the survival map.
      hosted = hostThroughMenus(a, "ann", 7, 230);
      hostFront = lastFrontLine();
      if (!hosted) return;
      waitWhileShown(a, [] { return !lastViewLine().empty(); }, 120);
    }
    {
      workingFolder in("client");
      joined_ = joinThroughMenus(b, "bea", "127.0.0.1");
      if (!joined_) return;
      waitWhileShown(b, [] { return !lastViewLine().empty() && lastReplica().seen; }, 120);
    }
    {
      workingFolder in("host");
      settleViewLog();
      // The gong stands at column 12 of the hall.
      atGong = walkBodyTo(a, 0, 12 * 48 + 4, 12 * 48 + 44);
      if (!atGong) return;
      struck = pressUntilSaiOn(a, XK_Return, "gong de oleadas", 6, 2000);
      if (!struck) return;
      hostBattle = waitWhileShown(a, battleStarted, 60);
    }
    {
      workingFolder in("client");
      clientBattle = waitWhileShown(b, battleStarted, 60);
      if (!clientBattle) return;
      // Four seconds of the wave at the least: the room's track would have come back by then.
      clientRanOn = waitFrames(b, 240);
      clientStarts = battleStarts();
      clientMusic = joined(musicLines());
      clientShot = b.take();
    }
    {
      workingFolder in("host");
      hostStarts = battleStarts();
      hostMusic = joined(musicLines());
      hostShot = a.take();
    }
  });
  ASSERT_EQ(results.size(), 2u);
  for (const RunResult& r : results) EXPECT_TRUE(r.windowSeen);
  ASSERT_TRUE(hosted) << "hosting the survival map through the menus: " << hostFront << "\n" << results[0].err;
  ASSERT_TRUE(joined_) << results[1].err;
  std::printf("screenshots: %s %s\n", writePpm(hostShot, std::string(MORVAK_CONTENT_DIR) + "/../survival_host.ppm").c_str(),
              writePpm(clientShot, std::string(MORVAK_CONTENT_DIR) + "/../survival_client.ppm").c_str());
  ASSERT_TRUE(atGong) << "the host never stood at the gong";
  ASSERT_TRUE(struck) << "the gong never rang";
  ASSERT_TRUE(hostBattle) << hostMusic;
  ASSERT_TRUE(clientBattle) << clientMusic;
  ASSERT_TRUE(clientRanOn);
  EXPECT_EQ(clientStarts, 1) << "the battle started again after another track:\n" << clientMusic;
  EXPECT_EQ(hostStarts, 1) << hostMusic;
}

}  // namespace
