// The published games through the real program's front end, against the stand-in web service:
// the join's list of games on the web shows the service's three games, the one of an older
// version drawn grey and passed over by the keys; a hosted game published from the in-game
// menu lands in the service's list and leaves it when unpublished.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/utils.h"
#include "engine/http/http.h"
#include "game/session/shell/config.h"
#include "tests/common/standin.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Three games on the web, all in English: the second of the version before this one.
const char* SERVICE = R"({"accounts": [{"email": "h@x.org", "password": "ph", "nick": "Host"}],
 "games": [{"nick": "Ulla", "ip": "10.0.0.7", "lng": 2, "mode": 0, "map": 0, "ver": 15006,
            "desc": "Night run", "minutes": 3},
           {"nick": "Olaf", "ip": "10.0.0.6", "lng": 2, "mode": 2, "map": 0, "ver": 15005,
            "desc": "Old friends", "minutes": 40},
           {"nick": "Vik", "ip": "10.0.0.5", "lng": 2, "mode": 1, "map": 0, "ver": 15006,
            "desc": "Deep caves", "customMapName": "caves", "minutes": 90}]})";

// The player's settings: the service's address and certificate, an account, English for the
// game and the chat.
void writeConfig(const StandIn& web) {
  setConfigDefaults(&config);
  copyString(config.webAddress, sizeof config.webAddress, web.base().c_str());
  copyString(config.webCertificates, sizeof config.webCertificates, web.certificatePath().c_str());
  copyString(config.email, sizeof config.email, "h@x.org");
  copyString(config.password, sizeof config.password, "ph");
  config.languageGame = 2;
  config.languageChat = 2;
  config.explainBottomIcon = 1;
  config.screenMode = 2;  // a window of 1024 x 768
  saveConfig(&config, 0);
  setConfigDefaults(&config);
}

// The service's list of published games now, as the game asks for it (op 3, English).
std::string listedNow(const StandIn& web) {
  std::string out;
  httpLock();
  {
    t_http http;
    if (http.init() && http.setUrl((web.base() + "/php/publicarPartida.php").c_str()) &&
        http.setCaFile(web.certificatePath().c_str())) {
      http.setMethod(HTTP_GET);
      http.addParam("op", "3");
      http.addParam("idioma", "2");
      if (const char* reply = http.perform()) out = reply;
    }
  }
  httpUnlock();
  return out;
}

// The requests of the stand-in's log to that path with that op.
std::vector<std::string> requestsOf(const StandIn& web, const char* path, const char* op) {
  std::vector<std::string> out;
  for (const std::string& r : web.requests())
    if (has(r, path) && has(r, std::string("op=") + op)) out.push_back(r);
  return out;
}

// Pixels of a rectangle of the picture (in the menus' 1024 x 768 view) that are near white, and
// that are mid grey.
struct textPixels {
  int white = 0, grey = 0;
};
textPixels textIn(const Screenshot& s, int x0, int y0, int x1, int y1) {
  textPixels t;
  const double scale = double(s.height) / 768;
  const int left = int((s.width - s.height * 1024 / 768) / 2);
  for (int y = int(y0 * scale); y < int(y1 * scale) && y < s.height; y++)
    for (int x = std::max(0, left + int(x0 * scale)); x < left + int(x1 * scale) && x < s.width; x++) {
      const uint32_t p = s.at(x, y);
      const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
      if (r > 230 && g > 230 && b > 230) t.white++;
      if (std::abs(r - g) < 12 && std::abs(g - b) < 12 && r > 100 && r < 190) t.grey++;
    }
  return t;
}

// The number after a word of the front line, or -1.
int frontNumber(const std::string& line, const char* word) {
  const std::string key = std::string(" ") + word + " ";
  const size_t at = line.find(key);
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + key.size());
}

// The in-game menu, steered by the view log's "menu" lines: taps the key until the last one
// holds the text (again every 3 s while nothing answers, never again once the line changed).
bool menuTapUntil(const ShownWindow& shown, unsigned long key, const std::string& want, int seconds = 20) {
  const std::string before = lastMenuLine();
  const auto until = clock_type::now() + std::chrono::seconds(seconds);
  auto next = clock_type::now();
  while (clock_type::now() < until && shown.running()) {
    const std::string now = lastMenuLine();
    if (has(now, want)) return true;
    if (now != before) next = until;
    if (clock_type::now() >= next) {
      shown.holdKey(key, key == XK_Return ? 300 : 150);
      next = clock_type::now() + std::chrono::seconds(3);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return has(lastMenuLine(), want);
}

// Down through the top in-game page until it selects the id (each press waits for the selection
// to move; the last row ends it).
bool menuDownTo(const ShownWindow& shown, int id) {
  const std::string want = " selected " + std::to_string(id) + " ";
  for (int i = 0; i < 14 && shown.running() && !has(lastMenuLine(), want); i++) {
    const std::string before = lastMenuLine();
    for (int tries = 0; tries < 3 && lastMenuLine() == before && shown.running(); tries++) {
      shown.holdKey(XK_Down, 150);
      for (int k = 0; k < 100 && lastMenuLine() == before; k++) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (lastMenuLine() == before) return false;
  }
  return has(lastMenuLine(), want);
}

template <class Done>
bool waitFor(double seconds, Done done) {
  const auto until = clock_type::now() + std::chrono::duration<double>(seconds);
  while (clock_type::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

TEST(PublishedGamesOnScreen, TheJoinsWebListShowsTheThreeGamesAndPassesOverTheOldOne) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  StandIn web("{}", true, SERVICE);
  writeConfig(web);
  Screenshot list;
  std::string loaded, afterDown, chosen;
  RunResult r = runGame({}, {}, true, [&](const ShownWindow& shown) {
    if (!passFirstRun(shown)) return;
    if (!waitForFront(shown, {"screen 0"}, 10000)) return;
    // Multiplayer, Join a game, the recent servers' Published games, Search games.
    if (!stepFront(shown, XK_Right, {"title 8"})) return;
    if (!stepFront(shown, XK_Return, {"pages 461"})) return;
    if (!downToFront(shown, 225)) return;
    if (!stepFront(shown, XK_Return, {"467"})) return;
    if (!downToFront(shown, 227)) return;
    if (!stepFront(shown, XK_Return, {"473", "selected 228"})) return;
    if (!stepFront(shown, XK_Return, {"470", "selected 332"})) return;
    // Search: the loading page stands over the list until the service answered, then goes. A
    // press a busy frame missed asks nothing: only then is it pressed again.
    for (int tries = 0; tries < 3 && requestsOf(web, "publicarPartida.php", "3").empty() && shown.running(); tries++) {
      shown.holdKey(XK_Return, 300);
      waitFor(5, [&] { return !requestsOf(web, "publicarPartida.php", "3").empty(); });
    }
    if (requestsOf(web, "publicarPartida.php", "3").empty()) return;
    if (!waitFor(20, [] { return has(lastFrontLine(), " 470 selected "); })) return;
    loaded = lastFrontLine();
    // The picture once the first row shows (a loaded machine draws late).
    waitFor(15, [&] {
      list = shown.take();
      return list.width > 0 && textIn(list, 40, 261, 760, 277).white > 60;
    });
    waitFrames(shown, 3, 20);
    list = shown.take();
    // The keys go from the page's own rows onto the games, over the old one.
    if (!downToFront(shown, 700)) return;
    const std::string before = lastFrontLine();
    for (int tries = 0; tries < 3 && lastFrontLine() == before && shown.running(); tries++) {
      shown.holdKey(XK_Down, 150);
      waitFor(3, [&] { return lastFrontLine() != before; });
    }
    afterDown = lastFrontLine();
    // The third game chosen: the join goes on to the character's slot.
    if (stepFront(shown, XK_Return, {"state 41", "504"})) chosen = lastFrontLine();
  });
  if (list.width > 0) std::printf("screenshot: %s\n", writePpm(list, std::string(MORVAK_CONTENT_DIR) + "/../published_games.ppm").c_str());
  EXPECT_TRUE(r.windowSeen);
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(loaded.empty()) << "stopped at: " << lastFrontLine() << "\n" << readFileBytes("log_front.txt") << r.err;
  EXPECT_EQ(frontNumber(afterDown, "selected"), 702) << afterDown << "\n" << readFileBytes("log_front.txt");
  EXPECT_FALSE(has(chosen, " 470 ")) << chosen;
  // The program asked for the English games of any mode.
  const std::vector<std::string> asked = requestsOf(web, "publicarPartida.php", "3");
  ASSERT_FALSE(asked.empty());
  for (const std::string& a : asked) {
    EXPECT_TRUE(has(a, "idioma=2")) << a;
    EXPECT_FALSE(has(a, "modo=")) << a;
  }
  // The table's three rows, below the open pages: the games of this version in white, the old
  // one in grey; nothing of the pages over the headings.
  ASSERT_GT(list.width, 0);
  const textPixels first = textIn(list, 40, 261, 760, 277), old = textIn(list, 40, 281, 760, 297),
                   third = textIn(list, 40, 301, 760, 317), below = textIn(list, 40, 321, 760, 337);
  EXPECT_GT(first.white, 60);
  EXPECT_GT(third.white, 60);
  EXPECT_LT(old.white, 10) << "the old game is drawn disabled";
  EXPECT_GT(old.grey, 60);
  EXPECT_LT(below.white + below.grey, 10) << "no fourth row";
}

TEST(PublishedGamesOnScreen, AHostedGamePublishedFromTheGameMenuIsListedUntilUnpublished) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  StandIn web("{}", true, SERVICE);
  writeConfig(web);
  std::string published, unpublished, stopped;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    auto stop = [&](const char* where) { stopped = std::string(where) + ": " + lastFrontLine() + " | " + lastMenuLine(); };
    // Hosting the first arena with a new character "bo".
    if (!passFirstRun(shown)) return stop("first run");
    if (!waitForFront(shown, {"screen 0"}, 10000)) return stop("title");
    if (!stepFront(shown, XK_Right, {"title 8"})) return stop("title 8");
    if (!stepFront(shown, XK_Return, {"pages 461", "selected 224"})) return stop("461");
    if (!stepFront(shown, XK_Return, {"462"})) return stop("462");
    if (!downToFront(shown, 289)) return stop("289");
    if (!stepFront(shown, XK_Return, {"504"})) return stop("504");
    if (!stepFront(shown, XK_Return, {"popup 2"})) return stop("popup 2");
    waitFrames(shown, 2, 10);  // the popup drawn, its field taking keys
    typeText(shown, "bo");
    if (!stepFront(shown, XK_Return, {"popup -1", "used 100000000"})) return stop("name");
    if (!stepFront(shown, XK_Return, {"505", "selected 100"})) return stop("505");
    if (!stepFront(shown, XK_Return, {"464", "selected 230"})) return stop("464");
    if (!stepFront(shown, XK_Return, {"465", "selected 900"})) return stop("465");
    if (!stepFront(shown, XK_Return, {"active 0"}, 30000)) return stop("start");
    waitFor(30, [] { return !lastViewLine().empty(); });
    settleViewLog();
    // The game's menu: the running game's page, its publishing page, Publish.
    auto toPublishing = [&] {
      if (!menuTapUntil(shown, XK_Escape, "menu pages 500 selected")) return false;
      if (!menuDownTo(shown, 318)) return false;
      if (!menuTapUntil(shown, XK_Return, "menu pages 500 466 selected")) return false;
      if (!menuDownTo(shown, 322)) return false;
      return menuTapUntil(shown, XK_Return, "menu pages 500 466 469 selected");
    };
    if (!toPublishing()) return stop("publishing page");
    if (!menuDownTo(shown, 326)) return stop("326");
    if (!menuTapUntil(shown, XK_Return, "menu pages 500 466 selected")) return stop("publish");
    waitFor(20, [&] { return has(listedNow(web), "<nick>Host</nick>"); });
    published = listedNow(web);
    // Unpublish, offered now that the game is on the list.
    if (!menuTapUntil(shown, XK_Escape, "menu pages selected -1 ")) return stop("close");
    if (!toPublishing()) return stop("publishing page again");
    if (!menuDownTo(shown, 323)) return stop("323");
    shown.holdKey(XK_Return, 300);
    waitFor(20, [&] { return !requestsOf(web, "publicarPartida.php", "2").empty(); });
    waitFor(5, [&] { return !has(listedNow(web), "<nick>Host</nick>"); });
    unpublished = listedNow(web);
  });
  EXPECT_TRUE(r.windowSeen);
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(stopped.empty()) << stopped << "\n" << r.err;
  // The hosted arena joins the three seeded games, then leaves them.
  const std::vector<std::string> publish = requestsOf(web, "publicarPartida.php", "1");
  ASSERT_EQ(publish.size(), 1u);
  EXPECT_TRUE(has(publish[0], "mode=2")) << publish[0];
  EXPECT_TRUE(has(publish[0], "idioma=2")) << publish[0];
  EXPECT_TRUE(has(published, "<nick>Host</nick>")) << published;
  EXPECT_TRUE(has(published, "<ver>15006</ver>")) << published;
  EXPECT_TRUE(has(published, "Night run")) << published;
  EXPECT_EQ(requestsOf(web, "publicarPartida.php", "2").size(), 1u);
  EXPECT_FALSE(has(unpublished, "<nick>Host</nick>")) << unpublished;
  EXPECT_TRUE(has(unpublished, "Night run")) << unpublished;
}

}  // namespace
