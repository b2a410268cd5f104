// Two real programs meet in a group: one hosts an open group through the stand-in web service,
// the other downloads the group list, joins over loopback and both chat in the lobby.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <strings.h>

#include <X11/keysym.h>

#include "engine/core/utils.h"
#include "game/session/shell/config.h"
#include "tests/common/free_port.h"
#include "tests/common/standin.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

namespace {

// The last "groups" line of a program's view log.
std::string groupsLine(const std::string& folder) {
  std::string last;
  for (const std::string& line : logLinesIn(folder, "log_view.txt"))
    if (line.rfind("groups ", 0) == 0) last = line;
  return last;
}

bool has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

// The id the groups line of that folder says is selected, -2 when it says none.
int groupsSelected(const std::string& folder) {
  const std::string line = groupsLine(folder);
  const size_t at = line.find(" selected ");
  return at == std::string::npos ? -2 : std::atoi(line.c_str() + at + 10);
}

// Down on the list until the groups line selects the id: each press waits for the selection to
// move, so that a press a busy frame took late is never followed by one too many.
bool groupsDownTo(const ShownWindow& w, const std::string& folder, int id) {
  for (int i = 0; i < 6 && w.running() && groupsSelected(folder) != id; i++) {
    const int before = groupsSelected(folder);
    for (int tries = 0; tries < 3 && groupsSelected(folder) == before && w.running(); tries++) {
      w.pressKey(XK_Down);
      waitFor(10, [&] { return groupsSelected(folder) != before; });
    }
    if (groupsSelected(folder) == before) break;
  }
  return groupsSelected(folder) == id;
}

// Presses the key until the groups line holds the text: again only while a press left the line
// as it was (a busy frame missed it).
bool groupsKeyUntil(const ShownWindow& w, const std::string& folder, unsigned long key, const std::string& want) {
  for (int tries = 0; tries < 4 && w.running(); tries++) {
    const std::string before = groupsLine(folder);
    if (has(before, want)) return true;
    w.pressKey(key);
    if (waitFor(10, [&] { return groupsLine(folder) != before; }) && waitFor(20, [&] { return has(groupsLine(folder), want); }))
      return true;
  }
  return has(groupsLine(folder), want);
}

// Types into the field the groups line says is typed (the chat's input line, or the screen's
// popup) one key at a time, each pressed until the line's " typed " text has grown by it (a
// name's field writes its first letter in capitals).
bool groupsType(const ShownWindow& w, const std::string& folder, const std::string& text) {
  auto typedIs = [&](const std::string& t) {
    const std::string line = groupsLine(folder), tail = " typed " + t;
    return line.size() >= tail.size() && strcasecmp(line.c_str() + line.size() - tail.size(), tail.c_str()) == 0;
  };
  for (size_t i = 0; i < text.size() && w.running(); i++) {
    const std::string before = text.substr(0, i), after = text.substr(0, i + 1);
    for (int tries = 0; tries < 4 && !typedIs(after) && w.running(); tries++) {
      if (!typedIs(before)) return false;
      w.type(text.substr(i, 1));
      waitFor(10, [&] { return !typedIs(before); });
    }
    if (!typedIs(after)) return false;
  }
  return typedIs(text);
}

// Presses the key until the groups line no longer holds the text.
bool groupsKeyUntilGone(const ShownWindow& w, const std::string& folder, unsigned long key, const std::string& gone) {
  for (int tries = 0; tries < 4 && w.running() && has(groupsLine(folder), gone); tries++) {
    w.pressKey(key);
    waitFor(20, [&] { return !has(groupsLine(folder), gone); });
  }
  return !has(groupsLine(folder), gone);
}

// The chat row's input line opened with Return, the text typed and sent with Return.
bool chatSay(const ShownWindow& w, const std::string& folder, const std::string& text) {
  return groupsKeyUntil(w, folder, XK_Return, "pages 451 452 ") && groupsType(w, folder, text) &&
         groupsKeyUntilGone(w, folder, XK_Return, "pages 451 452 ");
}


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
  StandIn web("{}", true, readFileBytes(std::string(MORVAK_SOURCE_DIR) + "/tests/session/web/groups_service.json"));
  writeConfig("a", web, "a");
  writeConfig("b", web, "b");
  const std::string port = "MORVAK_MP_PORT=" + std::to_string(freeUdpPort());
  // Each frame is 20 ms of the programs' time: the lobbies' time to meet is counted in frames,
  // which a loaded machine draws slower but not fewer of.
  constexpr int FRAME_MS = 20;
  const std::string frameMs = "MORVAK_FRAME_MS=" + std::to_string(FRAME_MS);
  ProgramSpec host{"a", {}, {port, frameMs, "MORVAK_VIEW_LOG=1", "MORVAK_TEST_GROUPS=host"}, {}};
  // The member downloads the list once the host's group is registered.
  ProgramSpec member{"b", {}, {port, frameMs, "MORVAK_VIEW_LOG=1", "MORVAK_TEST_GROUPS=join"},
                     [] { return has(groupsLine("a"), " state 7 "); }};
  Screenshot hostAlone, hostMet, memberMet, memberList;
  std::string hostLine, memberLine, listLine;
  bool met = false, hostSaid = false, memberSaid = false;
  long hostFrames = -1, memberFrames = -1;
  std::vector<RunResult> results = runSideBySide({host, member}, [&](const std::vector<ShownWindow>& w) {
    const ShownWindow& a = w[0];
    const ShownWindow& b = w[1];
    ASSERT_TRUE(waitFor(60, [] { return has(groupsLine("a"), " state 7 ") && has(groupsLine("a"), "lines 1 "); }))
        << groupsLine("a");
    EXPECT_TRUE(has(groupsLine("a"), "pages 451 ")) << groupsLine("a");
    // The pictures once the frames after the line have been drawn.
    waitFrames(a, 5);
    hostAlone = a.take();

    // The list: the two seeded groups and the host's, the locked one among them.
    ASSERT_TRUE(waitFor(60, [] { return has(groupsLine("b"), " state 13 "); })) << groupsLine("b");
    listLine = groupsLine("b");
    waitFrames(b, 5);
    memberList = b.take();
    EXPECT_TRUE(has(listLine, " groups 3 ")) << listLine;
    // The host's group is the last of the list: the keys pass over the locked row to it.
    ASSERT_TRUE(groupsDownTo(b, "b", 2502)) << groupsLine("b");
    long hostAtJoin = 0, memberAtJoin = 0;
    // Pressed again only while the press left the line as it was; the frames count from the
    // press that was taken.
    for (int tries = 0; tries < 4 && b.running(); tries++) {
      const std::string before = groupsLine("b");
      hostAtJoin = a.frames();
      memberAtJoin = b.frames();
      b.pressKey(XK_Return);
      if (waitFor(10, [&] { return groupsLine("b") != before; })) break;
    }
    // Each lobby's frames until it shows both lines.
    met = waitFor(120, [&] {
      if (hostFrames < 0 && has(groupsLine("a"), "lines 2 ")) hostFrames = a.frames() - hostAtJoin;
      if (memberFrames < 0 && has(groupsLine("b"), "lines 2 ")) memberFrames = b.frames() - memberAtJoin;
      return hostFrames >= 0 && memberFrames >= 0;
    });
    ASSERT_TRUE(has(groupsLine("b"), " state 11 ")) << groupsLine("b");
    waitFrames(a, 5);
    waitFrames(b, 5);
    hostMet = a.take();
    memberMet = b.take();

    // Chat: the host speaks first, then the member; each line shows on both.
    hostSaid = chatSay(a, "a", "hi");  // the chat row, first on the lobby page
    ASSERT_TRUE(hostSaid) << groupsLine("a");
    ASSERT_TRUE(waitFor(30, [] { return has(groupsLine("b"), "A: hi]"); })) << groupsLine("b");
    memberSaid = chatSay(b, "b", "hello");
    ASSERT_TRUE(memberSaid) << groupsLine("b");
    EXPECT_TRUE(waitFor(30, [] { return has(groupsLine("a"), "[FDC7A4 B: hello]"); })) << groupsLine("a");
    EXPECT_TRUE(waitFor(30, [] { return has(groupsLine("b"), "B: hello]"); })) << groupsLine("b");
    hostLine = groupsLine("a");
    memberLine = groupsLine("b");
  });
  ASSERT_EQ(results.size(), 2u);
  for (const RunResult& r : results) {
    EXPECT_TRUE(r.windowSeen);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  // Two seconds of each program's time after the join, and a frame for each of the messages
  // between them.
  std::printf("frames from the join to both lines: host %ld, member %ld\n", hostFrames, memberFrames);
  EXPECT_TRUE(met) << "both lobbies show both lines";
  EXPECT_LE(hostFrames, 2000 / FRAME_MS + 10) << "the host's lobby shows both lines within two seconds of the join";
  EXPECT_LE(memberFrames, 2000 / FRAME_MS + 10) << "the member's lobby shows both lines within two seconds of the join";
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
    const std::string before = groupsLine(folder);
    w.click(p.x, p.y, 1);
    // Clicked again only while the click left the line as it was (a busy frame missed it).
    if (waitFor(10, [&] { return groupsLine(folder) != before; }) && waitFor(30, [&] { return has(groupsLine(folder), words); }))
      return true;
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
  StandIn web("{}", true, readFileBytes(std::string(MORVAK_SOURCE_DIR) + "/tests/session/web/groups_service.json"));
  writeConfig("a", web, "a");
  writeConfig("b", web, "b");
  const std::string port = "MORVAK_MP_PORT=" + std::to_string(freeUdpPort());
  ProgramSpec host{"a", {}, {port, "MORVAK_VIEW_LOG=1", "MORVAK_FRONT_LOG=1", "MORVAK_TEST_GROUPS=host"}, {}};
  ProgramSpec member{"b", {}, {port, "MORVAK_VIEW_LOG=1", "MORVAK_TEST_GROUPS=join"},
                     [] { return has(groupsLine("a"), " state 7 "); }};
  std::string hostFront, memberLine, memberFront;
  bool hostStarted = false, memberPlays = false, memberNamed = false;
  Screenshot memberGame;
  std::vector<RunResult> results = runSideBySide({host, member}, [&](const std::vector<ShownWindow>& w) {
    const ShownWindow& a = w[0];
    const ShownWindow& b = w[1];
    // They meet, as above.
    ASSERT_TRUE(waitFor(60, [] { return has(groupsLine("a"), " state 7 ") && has(groupsLine("a"), "lines 1 "); }))
        << groupsLine("a");
    ASSERT_TRUE(waitFor(60, [] { return has(groupsLine("b"), " state 13 "); })) << groupsLine("b");
    ASSERT_TRUE(groupsDownTo(b, "b", 2502)) << groupsLine("b");
    ASSERT_TRUE(groupsKeyUntil(b, "b", XK_Return, " state 11 ")) << groupsLine("b");
    ASSERT_TRUE(waitFor(60, [] { return has(groupsLine("a"), "lines 2 ") && has(groupsLine("b"), "lines 2 "); }));
    EXPECT_TRUE(has(groupsLine("b"), "running 0 ")) << "no game runs yet: " << groupsLine("b");

    // The host's start leads its front end into the hosting flow: a character of its own and
    // the first map of the campaign.
    ASSERT_TRUE(clickStart(a, "a", 625, " shown 0 ")) << groupsLine("a");
    {
      inFolder in("a");
      hostStarted = waitForFront(a, {"screen 2", "462"}, 60000) && stepFront(a, XK_Return, {"504"}) &&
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
    ASSERT_TRUE(waitFor(60, [] { return has(groupsLine("b"), "running 1 "); })) << groupsLine("b");
    ASSERT_TRUE(clickStart(b, "b", 645, " 504 ")) << groupsLine("b");
    ASSERT_TRUE(waitFor(30, [] { return has(groupsLine("b"), "selected 800 "); })) << groupsLine("b");
    // The new character's name, typed once its field shows and taken with Return.
    memberNamed = groupsKeyUntil(b, "b", XK_Return, " popup 2 ") && groupsType(b, "b", "bea") &&
                  groupsKeyUntilGone(b, "b", XK_Return, " popup 2 ");
    memberFront = groupsLine("b");
    ASSERT_TRUE(memberNamed) << memberFront;
    memberPlays = waitFor(120, [] { return has(groupsLine("b"), " client 10 "); });
    memberLine = groupsLine("b");
    // The game view of the host's map.
    waitFor(60, [] { return !lastViewedRoom("a").empty() && lastViewedRoom("b") == lastViewedRoom("a"); });
    waitFrames(b, 5);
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
