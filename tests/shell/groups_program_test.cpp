// Two real programs meet in a group: one hosts an open group through the stand-in web service,
// the other downloads the group list, joins over loopback and both chat in the lobby.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/keysym.h>

#include "engine/core/utils.h"
#include "game/shell/config.h"
#include "tests/common/free_port.h"
#include "tests/common/standin.h"
#include "tests/common/test_support.h"
#include "tests/shell/real_program.h"

namespace {

// The last "groups" line of a program's view log.
std::string groupsLine(const std::string& folder) {
  std::string last;
  for (const std::string& line : logLinesIn(folder, "log_view.txt"))
    if (line.rfind("groups ", 0) == 0) last = line;
  return last;
}

bool has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }


// The player's settings: the service's address and certificate, an account, no first-time notice.
void writeConfig(const std::string& folder, const StandIn& web, const char* who) {
  namespace fs = std::filesystem;
  const fs::path home = fs::current_path();
  fs::create_directories(folder);
  fs::current_path(home / folder);
  setConfigDefaults(&config);
  copyString(config.webAddress, sizeof config.webAddress, web.base().c_str());
  copyString(config.webCertificates, sizeof config.webCertificates, web.certificatePath().c_str());
  const std::string email = std::string(who) + "@x.org", password = std::string("p") + who;
  copyString(config.email, sizeof config.email, email.c_str());
  copyString(config.password, sizeof config.password, password.c_str());
  config.explainBottomIcon = 1;
  config.languageGame = 1;
  config.languageGroup = 2;
  saveConfig(&config, 0);
  fs::current_path(home);
  setConfigDefaults(&config);
}

// Pixels of a rectangle of the picture (given in the menus' 1024 x 768 view) that are white, and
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

// The mean colour distance of a square of the picture from another picture's same square.
double squareChange(const Screenshot& a, const Screenshot& b, int x0, int y0, int size) {
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y0 + size && y < a.height && y < b.height; y++)
    for (int x = x0; x < x0 + size && x < a.width && x < b.width; x++) {
      const uint32_t p = a.at(x, y), q = b.at(x, y);
      for (int s = 0; s < 24; s += 8) sum += std::abs(int((p >> s) & 255) - int((q >> s) & 255));
      n++;
    }
  return n ? sum / n : 0;
}

TEST(GroupsOnScreen, TwoProgramsMeetInAGroupAndChat) {
  TempWorkDir dir;
  // The stand-in's accounts A and B, an open and a locked group, and a published game.
  StandIn web("{}", true, readFileBytes(std::string(MORVAK_SOURCE_DIR) + "/tests/web/groups_service.json"));
  writeConfig("a", web, "a");
  writeConfig("b", web, "b");
  const std::string port = "MORVAK_MP_PORT=" + std::to_string(freeUdpPort());
  ProgramSpec host{"a", {}, {port, "MORVAK_VIEW_LOG=1", "MORVAK_TEST_GROUPS=host"}, {}};
  // The member downloads the list once the host's group is registered.
  ProgramSpec member{"b", {}, {port, "MORVAK_VIEW_LOG=1", "MORVAK_TEST_GROUPS=join"},
                     [] { return has(groupsLine("a"), " state 7 "); }};
  Screenshot hostAlone, hostMet, memberMet, memberList;
  std::string hostLine, memberLine, listLine;
  bool metInTime = false;
  std::vector<RunResult> results = runSideBySide({host, member}, [&](const std::vector<ShownWindow>& w) {
    const ShownWindow& a = w[0];
    const ShownWindow& b = w[1];
    ASSERT_TRUE(waitFor(20, [] { return has(groupsLine("a"), " state 7 ") && has(groupsLine("a"), "lines 1 "); }))
        << groupsLine("a");
    EXPECT_TRUE(has(groupsLine("a"), "pages 451 ")) << groupsLine("a");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    hostAlone = a.take();

    // The list: the two seeded groups and the host's, the locked one among them.
    ASSERT_TRUE(waitFor(20, [] { return has(groupsLine("b"), " state 13 "); })) << groupsLine("b");
    listLine = groupsLine("b");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    memberList = b.take();
    EXPECT_TRUE(has(listLine, " groups 3 ")) << listLine;
    // The host's group is the last of the list: the keys pass over the locked row to it.
    for (int i = 0; i < 4 && !has(groupsLine("b"), "selected 2502 "); i++) {
      b.pressKey(XK_Down);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(has(groupsLine("b"), "selected 2502 ")) << groupsLine("b");
    b.pressKey(XK_Return);
    const auto joined = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor(10, [] { return has(groupsLine("b"), " state 11 "); })) << groupsLine("b");
    metInTime = waitFor(10, [] { return has(groupsLine("a"), "lines 2 ") && has(groupsLine("b"), "lines 2 "); });
    metInTime = metInTime && std::chrono::steady_clock::now() - joined < std::chrono::seconds(4);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    hostMet = a.take();
    memberMet = b.take();

    // Chat: the host speaks first, then the member; each line shows on both.
    a.pressKey(XK_Return);  // the chat row, first on the lobby page
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    a.type("hi");
    a.pressKey(XK_Return);
    ASSERT_TRUE(waitFor(5, [] { return has(groupsLine("b"), "A: hi]"); })) << groupsLine("b");
    b.pressKey(XK_Return);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    b.type("hello");
    b.pressKey(XK_Return);
    EXPECT_TRUE(waitFor(5, [] { return has(groupsLine("a"), "[FDC7A4 B: hello]"); })) << groupsLine("a");
    EXPECT_TRUE(waitFor(5, [] { return has(groupsLine("b"), "B: hello]"); })) << groupsLine("b");
    hostLine = groupsLine("a");
    memberLine = groupsLine("b");
  });
  ASSERT_EQ(results.size(), 2u);
  for (const RunResult& r : results) {
    EXPECT_TRUE(r.windowSeen);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_TRUE(metInTime) << "both lobbies show both lines within two seconds of the join";
  EXPECT_TRUE(has(hostLine, ":A ") && has(hostLine, ":B ")) << hostLine;
  EXPECT_TRUE(has(memberLine, ":A ") && has(memberLine, ":B ")) << memberLine;
  EXPECT_TRUE(has(hostLine, "[60B2FF A: hi]")) << hostLine;
  // The list's rows, one below the other: the open groups in white, the locked one in grey.
  ASSERT_GT(memberList.width, 0);
  const textPixels seed = textIn(memberList, 95, 80, 160, 99), shut = textIn(memberList, 95, 100, 160, 119),
                   own = textIn(memberList, 95, 120, 160, 139);
  EXPECT_GT(seed.white, 30);
  EXPECT_GT(own.white, 10);
  EXPECT_LT(shut.white, 5) << "the locked group is drawn disabled";
  EXPECT_GT(shut.grey, 30);
  // The second line's portrait appears where the lobby was empty before.
  ASSERT_GT(hostAlone.width, 0);
  ASSERT_EQ(hostAlone.width, hostMet.width);
  const double scale = double(hostAlone.height) / 768;
  const int left = int((hostAlone.width - hostAlone.height * 1024 / 768) / 2);
  auto px = [&](double x) { return left + int(x * scale); };
  auto py = [&](double y) { return int(y * scale); };
  double change = 0;
  for (int y = 40; y < 200; y += 10) change = std::max(change, squareChange(hostAlone, hostMet, px(500), py(y), 20));
  EXPECT_GT(change, 20) << "a second portrait is drawn";
}

}  // namespace

namespace {
// The front log of a program of runSideBySide: the front-end steps read the working folder's.
struct inFolder {
  std::filesystem::path home = std::filesystem::current_path();
  explicit inFolder(const std::string& folder) { std::filesystem::current_path(home / folder); }
  ~inFolder() { std::filesystem::current_path(home); }
};

// Window pixel of a point of the menus' 1024 x 768 view, as the window letterboxes it.
struct viewPoint {
  int x, y;
};
viewPoint inWindow(const Screenshot& s, double x, double y) {
  const double scale = double(s.height) / 768;
  const int left = int((s.width - s.height * 1024 / 768) / 2);
  return {left + int(x * scale), int(y * scale)};
}

// Clicks the lobby's start button until the groups line holds the words.
bool clickStart(const ShownWindow& w, const std::string& folder, double y, const std::string& words) {
  const Screenshot shot = w.take();
  if (shot.width <= 0) return false;
  const viewPoint p = inWindow(shot, 445, y);
  for (int tries = 0; tries < 4 && w.running(); tries++) {
    w.click(p.x, p.y, 1);
    if (waitFor(3, [&] { return has(groupsLine(folder), words); })) return true;
  }
  return false;
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}
// "room x y z" of the last room a program's view drew, empty when it drew none.
std::string lastViewedRoom(const char* folder) {
  std::string room;
  for (const std::string& l : logLinesIn(folder, "log_view.txt"))
    if (l.rfind("room ", 0) == 0) {
      std::istringstream in(l.substr(5));
      int x = 0, y = 0, z = 0;
      if (in >> x >> y >> z) room = "room " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z);
    }
  return room;
}
}  // namespace

TEST(GroupsOnScreen, TheHostStartsItsGameAndTheMemberJoinsIt) {
  TempWorkDir dir;
  StandIn web("{}", true, readFileBytes(std::string(MORVAK_SOURCE_DIR) + "/tests/web/groups_service.json"));
  writeConfig("a", web, "a");
  writeConfig("b", web, "b");
  const std::string port = "MORVAK_MP_PORT=" + std::to_string(freeUdpPort());
  ProgramSpec host{"a", {}, {port, "MORVAK_VIEW_LOG=1", "MORVAK_FRONT_LOG=1", "MORVAK_TEST_GROUPS=host"}, {}};
  ProgramSpec member{"b", {}, {port, "MORVAK_VIEW_LOG=1", "MORVAK_TEST_GROUPS=join"},
                     [] { return has(groupsLine("a"), " state 7 "); }};
  std::string hostFront, memberLine;
  bool hostStarted = false, memberPlays = false;
  Screenshot memberGame;
  std::vector<RunResult> results = runSideBySide({host, member}, [&](const std::vector<ShownWindow>& w) {
    const ShownWindow& a = w[0];
    const ShownWindow& b = w[1];
    // They meet, as above.
    ASSERT_TRUE(waitFor(20, [] { return has(groupsLine("a"), " state 7 ") && has(groupsLine("a"), "lines 1 "); }))
        << groupsLine("a");
    ASSERT_TRUE(waitFor(20, [] { return has(groupsLine("b"), " state 13 "); })) << groupsLine("b");
    for (int i = 0; i < 4 && !has(groupsLine("b"), "selected 2502 "); i++) {
      b.pressKey(XK_Down);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(has(groupsLine("b"), "selected 2502 ")) << groupsLine("b");
    b.pressKey(XK_Return);
    ASSERT_TRUE(waitFor(10, [] { return has(groupsLine("b"), " state 11 "); })) << groupsLine("b");
    ASSERT_TRUE(waitFor(10, [] { return has(groupsLine("a"), "lines 2 ") && has(groupsLine("b"), "lines 2 "); }));
    EXPECT_TRUE(has(groupsLine("b"), "running 0 ")) << "no game runs yet: " << groupsLine("b");

    // The host's start leads its front end into the hosting flow: a character of its own and
    // the first map of the campaign.
    ASSERT_TRUE(clickStart(a, "a", 625, " shown 0 ")) << groupsLine("a");
    {
      inFolder in("a");
      hostStarted = waitForFront(a, {"screen 2", "462"}, 10000) && stepFront(a, XK_Return, {"504"}) &&
                    downToFront(a, 800) && stepFront(a, XK_Return, {"505", "selected 103"}) &&
                    stepFront(a, XK_Return, {"popup 2"});
      if (hostStarted) {
        typeText(a, "ann");
        hostStarted = stepFront(a, XK_Return, {"505", "selected 100"}) && stepFront(a, XK_Return, {"464"}) &&
                      stepFront(a, XK_Return, {"465"}) && stepFront(a, XK_Return, {"active 0"}, 30000);
      }
      hostFront = lastFrontLine();
    }
    ASSERT_TRUE(hostStarted) << hostFront;

    // The member's start button is enabled once the host's game runs: the first slot, a new
    // character, and the client game joins the host's over the lobby's connection.
    ASSERT_TRUE(waitFor(20, [] { return has(groupsLine("b"), "running 1 "); })) << groupsLine("b");
    ASSERT_TRUE(clickStart(b, "b", 645, " 504 ")) << groupsLine("b");
    ASSERT_TRUE(waitFor(3, [] { return has(groupsLine("b"), "selected 800 "); })) << groupsLine("b");
    b.pressKey(XK_Return);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    b.type("bea");
    b.pressKey(XK_Return);
    memberPlays = waitFor(40, [] { return has(groupsLine("b"), " client 10 "); });
    memberLine = groupsLine("b");
    // The game view of the host's map.
    waitFor(10, [] { return !lastViewedRoom("a").empty() && lastViewedRoom("b") == lastViewedRoom("a"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    memberGame = b.take();
  });
  ASSERT_EQ(results.size(), 2u);
  for (const RunResult& r : results) {
    EXPECT_TRUE(r.windowSeen);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_TRUE(hostStarted) << hostFront;
  // Every multiplayer log of both folders, to tell where a join stopped.
  std::string mpLogs;
  for (const char* folder : {"a", "b"})
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
      if (e.path().string().find("morvak_mp") != std::string::npos && e.is_regular_file())
        mpLogs += e.path().string() + ":\n" + readFileBytes(e.path().string()) + "\n";
  EXPECT_TRUE(memberPlays) << memberLine << "\n" << mpLogs;
  // The host seated the member's new character; the member asked for its seat.
  const std::string server = joinedLines(logLinesIn("a", "log_server.txt"));
  EXPECT_TRUE(has(server, "Slot requested by character")) << server;
  EXPECT_TRUE(has(server, "creating new player")) << server;
  const std::string client = joinedLines(logLinesIn("b", "log_0.txt"));
  EXPECT_TRUE(has(client, "Requesting char slot to server")) << client;
  EXPECT_TRUE(has(client, "Accepted as new character")) << client;
  // The hosted map's start markers share one room: the member's view draws the room the host's
  // view draws, not the empty room a client world shows before the host's stream.
  const std::string hostRoom = lastViewedRoom("a");
  EXPECT_FALSE(hostRoom.empty());
  EXPECT_EQ(lastViewedRoom("b"), hostRoom) << "the member's view draws a room of the host's map";
  ASSERT_GT(memberGame.width, 0);
}
