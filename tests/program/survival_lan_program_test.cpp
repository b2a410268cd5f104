// Two real programs on the survival map, reached through the menus as a player reaches it: the
// host hosts an adventure and picks "Survival" after the chapters, the client joins 127.0.0.1.
// The host strikes the gong; the wave's battle track then holds on both screens while the wave
// runs, instead of flipping with the room's own track. The host then fights the wave's rats with
// the sword until the wave is won: both screens show the won banner's words.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

const char* const WON = "music music_you_win.ogg";

bool wonMusic() {
  const std::vector<std::string> lines = musicLines();
  return std::find(lines.begin(), lines.end(), WON) != lines.end();
}

// Where the last view line draws each creature of that type name (room pixels).
std::vector<drawnPlace> drawnAll(const std::string& line, const char* name) {
  std::vector<drawnPlace> out;
  const std::string key = std::string(" creature ") + name + " ";
  for (size_t i = line.find(key); i != std::string::npos; i = line.find(key, i + 1)) {
    drawnPlace at;
    if (std::sscanf(line.c_str() + i + key.size(), "%d %d", &at.x, &at.y) == 2) out.push_back(at);
  }
  return out;
}

// The host's sword against the wave, as a player swings it: toward the nearest rat drawn, then
// a tap of the key that faces it and Space, until the won wave's music plays (at most seconds).
bool fightTheWave(const ShownWindow& shown, int seconds, int* swings) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (shown.running() && !wonMusic() && std::chrono::steady_clock::now() < until) {
    const viewPlacement v = viewPlace();
    const std::vector<drawnPlace> rats = drawnAll(lastViewLine(), "rata gris");
    if (rats.empty()) {
      waitFramesFor(shown, 10, [] { return wonMusic() || !drawnAll(lastViewLine(), "rata gris").empty(); }, 20);
      continue;
    }
    drawnPlace nearest = rats[0];
    for (const drawnPlace& r : rats)
      if (std::abs(r.x - v.bx) < std::abs(nearest.x - v.bx)) nearest = r;
    const unsigned long toward = nearest.x < v.bx ? XK_Left : XK_Right;
    if (std::abs(nearest.x - v.bx) > 45) {
      holdKeyUntil(shown, toward, [&] {
        const std::vector<drawnPlace> now = drawnAll(lastViewLine(), "rata gris");
        const int bx = viewPlace().bx;
        for (const drawnPlace& r : now)
          if (std::abs(r.x - bx) <= 35) return true;
        return now.empty() || wonMusic();
      }, 10);
      continue;
    }
    shown.holdKey(toward, 40);
    shown.pressKey(XK_space);
    ++*swings;
    waitFrames(shown, 20, 20);  // the swing's strike
  }
  return wonMusic();
}

// The won banner's words on screen: the pixels of their orange tint (white lettering times
// 0xCB7300) and of the lettering's dark edge inside each of the banner's two pictures ("MATCH"
// 300 x 100 about room point (400, 250), "WON!" about (600, 350)), a margin clear of their edges:
// a bare panel's frame counts for nothing.
struct bannerPixels {
  int orange = 0, dark = 0;
};
bannerPixels bannerPixelsOn(const Screenshot& s, const viewPlacement& v, int cx, int cy) {
  bannerPixels n;
  if (s.width == 0) return n;
  for (int y = std::max(0, v.py(float(cy - 38))); y < std::min(s.height, v.py(float(cy + 38))); y++)
    for (int x = std::max(0, v.px(float(cx - 135))); x < std::min(s.width, v.px(float(cx + 135))); x++) {
      const uint32_t p = s.at(x, y);
      const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
      if (r > 170 && g > 80 && g < 150 && b < 50) n.orange++;
      if (r < 50 && g < 35 && b < 25) n.dark++;
    }
  return n;
}
struct bannerSeen {
  Screenshot shot;
  viewPlacement view{};
  bannerPixels first, second;
};
// Pictures of the window from the won music on, until both words show (the second comes half a
// second after the first), at most 40 pictures.
bannerSeen pictureTheBanner(const ShownWindow& shown) {
  bannerSeen seen;
  for (int i = 0; i < 40 && shown.running(); i++) {
    seen.shot = shown.take();
    seen.view = viewPlace();
    seen.first = bannerPixelsOn(seen.shot, seen.view, 400, 250);
    seen.second = bannerPixelsOn(seen.shot, seen.view, 600, 350);
    if (seen.first.orange > 500 && seen.second.orange > 500) break;
    waitFrames(shown, 3, 10);
  }
  return seen;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(SurvivalLanOnScreen, TheSurvivalMapIsHostedFromTheMenusItsBattleHoldsAndItsWonWaveShowsOnBothScreens) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  const std::string port = "MORVAK_MP_PORT=" + std::to_string(freeUdpPort());
  ProgramSpec host{"host", {}, {port, "MORVAK_VIEW_LOG=1"}, {}};
  ProgramSpec client{"client", {}, {port, "MORVAK_VIEW_LOG=1"}, {}};
  bool hosted = false, joined_ = false, atGong = false, struck = false, hostBattle = false, clientBattle = false;
  bool clientRanOn = false, hostWon = false, clientWon = false;
  int hostStarts = 0, clientStarts = 0, swings = 0;
  bannerSeen hostBanner, clientBanner;
  viewPlacement hostView{}, clientView{};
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
      // The wave fought down with the sword; the banner pictured as the won music starts.
      hostView = viewPlace();
      hostWon = fightTheWave(a, 240, &swings);
      if (hostWon) hostBanner = pictureTheBanner(a);
    }
    {
      workingFolder in("client");
      clientView = viewPlace();
      clientWon = waitWhileShown(b, wonMusic, 30);
      if (clientWon) clientBanner = pictureTheBanner(b);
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

  // The won wave: its banner's words on both screens, where the battle's pictures had none.
  ASSERT_TRUE(hostWon) << "the wave was never won after " << swings << " swings; last host line: " << hostMusic;
  EXPECT_TRUE(clientWon) << "the client never played the won music";
  std::printf("banners: %s %s\n", writePpm(hostBanner.shot, std::string(MORVAK_CONTENT_DIR) + "/../survival_host_won.ppm").c_str(),
              writePpm(clientBanner.shot, std::string(MORVAK_CONTENT_DIR) + "/../survival_client_won.ppm").c_str());
  struct {
    const char* who;
    const Screenshot& before;
    const viewPlacement& beforeView;
    const bannerSeen& banner;
  } screens[] = {{"host", hostShot, hostView, hostBanner}, {"client", clientShot, clientView, clientBanner}};
  for (const auto& s : screens) {
    int at = 0;
    for (const bannerPixels& word : {s.banner.first, s.banner.second}) {
      const bannerPixels was = bannerPixelsOn(s.before, s.beforeView, at == 0 ? 400 : 600, at == 0 ? 250 : 350);
      EXPECT_GT(word.orange, was.orange + 500) << s.who << "'s banner word " << at << ": its lettering";
      EXPECT_GT(word.dark, was.dark + 150) << s.who << "'s banner word " << at << ": the lettering's edge";
      at++;
    }
  }
}

}  // namespace
