// Whole programs on loopback: mpbot hosts the sample map and eight mpbot clients join it, each
// in a folder of its own beside the linked content. Seven are seated and the eighth is told the
// server is full; the seven walk right once they see each other, and every one sees the other
// six walk; one quits and the others keep their seats.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/rules/characters/save_game.h"
#include "game/rules/stream/mp_common.h"
#include "tests/common/free_port.h"
#include "tests/common/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string MPBOT = std::string(MORVAK_BINARY_DIR) + "/tools/mpbot";

void linkContent(const std::string& dir) {
  fs::create_directories(dir);
  for (const char* d : {"data", "image", "mask", "sound", "config_default.cfg"}) {
    fs::path from = fs::path(MORVAK_CONTENT_DIR) / d;
    if (fs::exists(from)) fs::create_symlink(from, fs::path(dir) / d);
  }
}

// Starts mpbot in the folder with its output in out.txt there.
pid_t spawn(const std::string& dir, const std::vector<std::string>& args, int port) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("MORVAK_MP_PORT", std::to_string(port).c_str(), 1);
    setenv("MORVAK_HEADLESS", "1", 1);
    if (!freopen("out.txt", "w", stdout)) _exit(127);
    dup2(fileno(stdout), 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(MPBOT.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(MPBOT.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// The exit status, or -1 after the time (the program is then stopped).
int waitFor(pid_t pid, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Per other player id, its x on the first and on the last frame it was seen.
std::map<int, std::pair<int, int>> othersSeen(const std::string& out) {
  std::map<int, std::pair<int, int>> seen;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string w;
    while (words >> w) {
      if (w != "player") continue;
      int id, x, y;
      if (!(words >> id >> x >> y)) break;
      auto it = seen.find(id);
      if (it == seen.end())
        seen[id] = {x, x};
      else
        it->second.second = x;
    }
  }
  return seen;
}

TEST(Processes, EightBotsOnLoopback) {
  TempWorkDir dir;
  const int port = freeUdpPort();
  linkContent("host");
  // Different characters, saved by the game's own saveGame in each client's folder.
  std::vector<pid_t> makers;
  for (int i = 0; i < 8; i++) {
    const std::string c = "c" + std::to_string(i);
    linkContent(c);
    std::ofstream(c + "/walk.txt") << "60 180 right\n";
    makers.push_back(spawn(
        c, {"--make-save", "P" + std::to_string(i + 1), "--unique-id", std::to_string(3001 + i), "--slot", "0"}, port));
  }
  for (int i = 0; i < 8; i++) ASSERT_EQ(waitFor(makers[size_t(i)], 60), 0) << fileText("c" + std::to_string(i) + "/out.txt");
  pid_t host = spawn("host", {"--host", "data/mapa.dat", "--frames", "6000"}, port);
  auto waitForText = [](const std::string& file, const char* text, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (fileText(file).find(text) == std::string::npos && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fileText(file).find(text) != std::string::npos;
  };
  ASSERT_TRUE(waitForText("host/out.txt", "hosting", 30)) << fileText("host/out.txt");
  // Every bot walks once it sees the six others; the first one in, surely seated, quits after.
  auto join = [&](int i) {
    std::vector<std::string> args = {"--join", "127.0.0.1", "--slot", "0", "--script", "walk.txt",
                                     "--frames", "420", "--wait-players", "6"};
    if (i == 0) args.insert(args.end(), {"--quit-at", "330"});
    return spawn("c" + std::to_string(i), args, port);
  };
  std::vector<pid_t> bots = {join(0)};
  EXPECT_TRUE(waitForText("c0/out.txt", "state 10", 30)) << fileText("c0/morvak_mp/save/log_0.txt");
  for (int i = 1; i < 8; i++) bots.push_back(join(i));
  for (pid_t b : bots) EXPECT_EQ(waitFor(b, 120), 0);
  // The host has seen them all go; its last count is what stayed seated.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(host, SIGTERM);
  waitFor(host, 10);

  int seated = 0, full = 0;
  for (int i = 0; i < 8; i++) {
    const std::string c = "c" + std::to_string(i);
    const std::string out = fileText(c + "/out.txt");
    const std::string log = fileText(c + "/morvak_mp/save/log_0.txt");
    if (log.find(" server is full.") != std::string::npos) {
      full++;
      continue;
    }
    if (out.find("state 10") == std::string::npos) {
      ADD_FAILURE() << c << " neither played nor was told the server is full:\n" << log;
      continue;
    }
    seated++;
    auto seen = othersSeen(out);
    int moving = 0;
    for (auto& [id, xs] : seen)
      if (xs.second - xs.first > 40) moving++;
    EXPECT_GE(moving, 6) << c << " saw " << seen.size() << " other players";
  }
  EXPECT_EQ(seated, 7);
  EXPECT_EQ(full, 1);
  const std::string hostOut = fileText("host/out.txt");
  EXPECT_NE(hostOut.find("seats 8"), std::string::npos) << hostOut;
  const size_t last = hostOut.rfind("seats ");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(std::atoi(hostOut.c_str() + last + 6), 7) << "the one that quit left, the others stayed:\n"
                                                      << hostOut.substr(hostOut.size() > 400 ? hostOut.size() - 400 : 0);
}


// One bot on the host: the host saves its seat, and the bot's slot file takes the save; then
// the host drops the bot's connection without a word, and the bot connects again and is taken
// back as the existing character, which walks again.
TEST(Processes, ASeatSaveReachesTheSlotAndALostBotComesBack) {
  TempWorkDir dir;
  const int port = freeUdpPort();
  linkContent("host");
  linkContent("c0");
  {
    std::ofstream walk("c0/walk.txt");
    for (int f = 30; f < 2400; f += 160) walk << f << " " << f + 80 << " right\n" << f + 80 << " " << f + 160 << " left\n";
  }
  ASSERT_EQ(waitFor(spawn("c0", {"--make-save", "Keeper", "--unique-id", "3101", "--slot", "0"}, port), 60), 0)
      << fileText("c0/out.txt");
  const std::string slotFile = "c0/save/game_mp_0.sav";
  const std::string before = fileText(slotFile);
  ASSERT_FALSE(before.empty()) << "the made save is at " << slotFile;
  pid_t host = spawn("host", {"--host", "data/mapa.dat", "--frames", "4800", "--save-at", "120", "--cut-at", "480"}, port);
  pid_t bot = spawn("c0", {"--join", "127.0.0.1", "--slot", "0", "--script", "walk.txt", "--frames", "1500",
                           "--lost-after", "1500"},
                    port);
  EXPECT_EQ(waitFor(bot, 120), 0);
  kill(host, SIGTERM);
  waitFor(host, 10);
  const std::string out = fileText("c0/out.txt");
  const std::string log = fileText("c0/morvak_mp/save/log_0.txt");
  const std::string hostOut = fileText("host/out.txt");
  // The save: written, acknowledged, the seat's state back to 0.
  EXPECT_NE(log.find(" sending ACK... "), std::string::npos) << log;
  EXPECT_NE(fileText(slotFile), before) << "the slot's file took the host's save";
  saveHeader h{};
  ASSERT_EQ(readSaveFileHeader("c0/save/game_mp_0.sav", 1, &h), SAVE_IMAGE_OK);
  EXPECT_STREQ(h.name, "Keeper");
  const size_t states = hostOut.rfind("save states ");
  ASSERT_NE(states, std::string::npos) << hostOut;
  EXPECT_EQ(hostOut.compare(states, 14, "save states 0\n"), 0) << hostOut.substr(states, 40);
  // The lost connection: connected again, taken back as existing, playing and walking again.
  EXPECT_NE(log.find("SYSTEM: connection lost"), std::string::npos) << log;
  const size_t back = log.find(" Accepted as existing character");
  ASSERT_NE(back, std::string::npos) << log;
  const size_t replay = out.rfind("state 10");
  ASSERT_NE(replay, std::string::npos);
  EXPECT_NE(out.find("state 2"), std::string::npos);
  EXPECT_LT(out.find("state 2"), replay);
  std::istringstream lines(out.substr(replay));
  std::string line;
  int least = 1 << 30, most = -(1 << 30);
  while (std::getline(lines, line)) {
    const size_t at = line.find(" body ");
    if (at == std::string::npos) continue;
    const int x = std::atoi(line.c_str() + at + 6);
    least = std::min(least, x);
    most = std::max(most, x);
  }
  EXPECT_GT(most - least, 40) << "it walks again after coming back:\n" << out.substr(replay, 600);
  const size_t end = hostOut.rfind("end seats ");
  if (end != std::string::npos) EXPECT_EQ(std::atoi(hostOut.c_str() + end + 10), 2) << "the seat is the same";
}

// Lines of a bot's output after the first one holding the text (all of them when it is not there).
std::string after(const std::string& out, const std::string& text) {
  const size_t at = out.find(text);
  return at == std::string::npos ? std::string() : out.substr(at);
}

// Two bots on the first arena in its own mode, one in each team. Team 2's tenth death ends the
// match: the winner's banner shows on team 1's bot, the loser's on team 2's; after the host's
// end countdown and rebuild both join again and are seated anew; then the host ends the game
// and each bot leaves on its answer to the message.
TEST(Processes, AnArenaMatchEndsForTheTeamsAndTheRebuildSeatsBothAgain) {
  TempWorkDir dir;
  const int port = freeUdpPort();
  linkContent("host");
  for (int i = 0; i < 2; i++) {
    const std::string c = "c" + std::to_string(i);
    linkContent(c);
    std::ofstream(c + "/still.txt") << "0 0 right\n";
    ASSERT_EQ(waitFor(spawn(c, {"--make-save", "Arena" + std::to_string(i), "--unique-id",
                                std::to_string(3201 + i), "--slot", "0"},
                            port),
                      60),
              0)
        << fileText(c + "/out.txt");
  }
  pid_t host = spawn("host", {"--host", "data/map_arena_1.dat", "--map-id", "88172", "--mode", "2", "--teams", "--clients", "2",
                              "--deaths-at", "120", "--end-at", "180", "--frames", "5400"},
                     port);
  auto join = [&](int i) {
    return spawn("c" + std::to_string(i), {"--join", "127.0.0.1", "--slot", "0", "--script", "still.txt",
                                           "--frames", "4800", "--wait-players", "1"},
                 port);
  };
  pid_t first = join(0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (fileText("c0/out.txt").find("state 10") == std::string::npos && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  pid_t second = join(1);
  EXPECT_EQ(waitFor(first, 150), 0);
  EXPECT_EQ(waitFor(second, 150), 0);
  kill(host, SIGTERM);
  waitFor(host, 10);
  const std::string hostOut = fileText("host/out.txt");
  EXPECT_NE(hostOut.find("match won by team 1"), std::string::npos) << hostOut.substr(0, 2000);
  EXPECT_NE(hostOut.find("rebuilt"), std::string::npos) << hostOut.substr(0, 2000);
  EXPECT_NE(after(hostOut, "rebuilt").find("seats 3"), std::string::npos) << "both seated again";
  EXPECT_NE(hostOut.find("game ended"), std::string::npos);
  std::set<int> teams;
  for (int i = 0; i < 2; i++) {
    const std::string c = "c" + std::to_string(i);
    const std::string out = fileText(c + "/out.txt");
    const std::string log = fileText(c + "/morvak_mp/save/log_0.txt");
    // Its team reaches it through the host's records, and the banner follows the team.
    const size_t teamAt = out.find("\nteam ");
    ASSERT_NE(teamAt, std::string::npos) << c << out.substr(0, 1500);
    const int team = std::atoi(out.c_str() + teamAt + 6);
    teams.insert(team);
    EXPECT_NE(out.find(team == 1 ? "banner 0" : "banner 1"), std::string::npos) << c << " of team " << team;
    EXPECT_EQ(out.find(team == 1 ? "banner 1" : "banner 0"), std::string::npos) << c << " of team " << team;
    // After the banner the join goes again and the bot plays once more, accepted as new.
    const std::string rest = after(out, "banner ");
    EXPECT_NE(rest.find("state 7"), std::string::npos) << c;
    EXPECT_NE(rest.find("state 10"), std::string::npos) << c;
    size_t accepted = 0, from = 0;
    while ((from = log.find(" Accepted as new character", from)) != std::string::npos) accepted++, from++;
    EXPECT_EQ(accepted, 2u) << c << log;
    // The game's end: its message, the answer, back at the title.
    EXPECT_NE(after(rest, "game ended answered").find("left the game"), std::string::npos) << c << rest.substr(0, 800);
  }
  EXPECT_EQ(teams, (std::set<int>{1, 2}));
}

// A host and one bot on a sample map of a mode, the bot made and joined standing still; the
// host's options after the map's. The outputs are read once both are done.
struct MatchRun {
  std::string hostOut, botOut, botLog;
};
MatchRun playMatch(const std::vector<std::string>& hostArgs, int botFrames) {
  TempWorkDir dir;
  const int port = freeUdpPort();
  linkContent("host");
  linkContent("c0");
  std::ofstream("c0/still.txt") << "0 0 right\n";
  MatchRun run;
  if (waitFor(spawn("c0", {"--make-save", "Bot", "--unique-id", "3301", "--slot", "0"}, port), 60) != 0) {
    ADD_FAILURE() << fileText("c0/out.txt");
    return run;
  }
  pid_t host = spawn("host", hostArgs, port);
  pid_t bot = spawn("c0", {"--join", "127.0.0.1", "--slot", "0", "--script", "still.txt", "--frames",
                           std::to_string(botFrames), "--wait-players", "1"},
                    port);
  EXPECT_EQ(waitFor(bot, 180), 0);
  if (waitFor(host, 60) < 0) ADD_FAILURE() << "the host did not end by itself";
  run.hostOut = fileText("host/out.txt");
  run.botOut = fileText("c0/out.txt");
  run.botLog = fileText("c0/morvak_mp/save/log_0.txt");
  return run;
}

// The arena map's own team selectors: the host takes the blue one and the bot the red one, each
// is sent to its base on the field, and team 2's tenth death gives the winner's banner on the
// host and the loser's on the bot.
TEST(Processes, AMatchOnTheArenaMapEndsWithItsBannersOnHostAndClient) {
  MatchRun run = playMatch({"--host", "data/map_arena_1.dat", "--map-id", "88172", "--mode", "2", "--select-teams",
                            "--deaths-at", "120", "--frames", "900"},
                           700);
  EXPECT_NE(run.hostOut.find("seat 0 selector used team 1"), std::string::npos) << run.hostOut.substr(0, 1500);
  EXPECT_NE(run.hostOut.find("seat 1 selector used team 2"), std::string::npos) << run.hostOut.substr(0, 1500);
  EXPECT_NE(run.hostOut.find("banner 0"), std::string::npos) << "the host's own banner: it won";
  EXPECT_NE(run.botOut.find("room 1 0 0"), std::string::npos) << "the selector sent the bot to the field\n"
                                                              << run.botOut.substr(0, 3000);
  EXPECT_NE(run.botOut.find("\nteam 2"), std::string::npos);
  EXPECT_NE(run.botOut.find("banner 1"), std::string::npos) << "the bot's team lost";
}

// Survival on its sample map: the gong calls the first wave, whose creatures come on its clock;
// beating them wins the wave on both sides, and every player down loses the game, which the host
// then builds again.
TEST(Processes, SurvivalIsWonWaveByWaveAndLostWhenEveryoneIsDown) {
  MatchRun run = playMatch({"--host", "data/map_survival_1.dat", "--map-id", "42563", "--mode", "5", "--wave-at",
                            "60", "--fell-at", "200", "--beat-wave-at", "330", "--down-at", "480", "--frames", "1200"},
                           1000);
  EXPECT_NE(run.hostOut.find("gong struck"), std::string::npos) << run.hostOut.substr(0, 1500);
  const std::string beaten = after(run.hostOut, "wave beaten ");
  ASSERT_FALSE(beaten.empty()) << run.hostOut.substr(0, 2000);
  EXPECT_EQ(std::atoi(beaten.c_str() + 12), 3) << "the first wave's three creatures came";
  EXPECT_NE(beaten.find("wave 1"), std::string::npos) << "the wave is won";
  EXPECT_NE(beaten.find("banner 0"), std::string::npos);
  // The bot fell during the wave and lay there until the wave was won; then it stood up.
  const std::string fell = after(run.hostOut, "seat 1 fell");
  ASSERT_FALSE(fell.empty()) << run.hostOut.substr(0, 2000);
  const std::string waveWon = after(beaten, "wave 1");
  EXPECT_NE(waveWon.find("seat 1 stands again"), std::string::npos) << "the fallen bot stands up after the won wave";
  EXPECT_EQ(fell.substr(0, fell.find("wave 1")).find("stands again"), std::string::npos) << "not before the wave is won";
  // The bot's own screen: its body lies fallen until the won wave's banner, then stands.
  const std::string lying = after(run.botOut, " fallen");
  ASSERT_FALSE(lying.empty()) << "the bot never saw itself fall";
  std::string wonOnBot = after(lying, "banner 0");
  ASSERT_FALSE(wonOnBot.empty());
  wonOnBot = wonOnBot.substr(0, wonOnBot.find("banner 1"));  // before every player is put down
  bool standing = false;
  std::istringstream botLines(wonOnBot);
  for (std::string line; std::getline(botLines, line);)
    if (line.find(" body ") != std::string::npos) standing = line.find(" fallen") == std::string::npos;
  EXPECT_TRUE(standing) << "the bot stands again on its own screen:\n" << wonOnBot.substr(0, 1500);
  const std::string down = after(beaten, "players down");
  EXPECT_NE(down.find("banner 1"), std::string::npos) << "the game is lost";
  EXPECT_NE(down.find("rebuilt"), std::string::npos);
  const std::string won = after(run.botOut, "banner 0");
  ASSERT_FALSE(won.empty()) << run.botOut.substr(0, 1500);
  EXPECT_NE(won.find("banner 1"), std::string::npos) << "the loss reaches the bot";
}

// A co-operative game on a chapter map ends through the ready exit's bell: the bot uses it and
// is sent away with its game saved, then the host, alone, uses it and saves and leaves.
TEST(Processes, TheReadyExitSavesBothAndSendsThemBack) {
  MatchRun run = playMatch({"--host", "data/map_1.dat", "--map-id", "77182", "--ready-at", "120", "--frames", "2400"},
                           2000);
  EXPECT_NE(run.hostOut.find("bell rung"), std::string::npos) << run.hostOut.substr(0, 1500);
  EXPECT_NE(run.botLog.find(" sending ACK... "), std::string::npos) << "the bot's save came and was stored";
  EXPECT_NE(run.botOut.find("left the game"), std::string::npos)
      << run.botOut.substr(run.botOut.size() > 1500 ? run.botOut.size() - 1500 : 0);
  const std::string alone = after(run.hostOut, "host at the bell");
  ASSERT_FALSE(alone.empty()) << run.hostOut.substr(0, 2000);
  EXPECT_NE(alone.find("left the game, save/game_mp_0.sav saved"), std::string::npos) << "the host saved and left:\n"
                                                                                     << alone.substr(0, 600);
}

}  // namespace

namespace {

// The size of a file, 0 when it is missing.
long long fileSize(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : (long long)n;
}

// A hostile program beside two walking bots: a join with a damaged save, garbage, a lobby leave
// for the host's line, 10,000 spoofed turnos within a second with quit requests among them, a
// packet of 1 MiB and 20 connections that never join, which the host sends away. The host serves
// on, both bots keep their seats and keep seeing each other walk, and the host's log stays under
// its cap.
TEST(Processes, ARoguePeerBesideTwoBotsLeavesTheirGameAsItWas) {
  TempWorkDir dir;
  const int port = freeUdpPort();
  const std::string ROGUE = std::string(MORVAK_BINARY_DIR) + "/tools/mprogue";
  linkContent("host");
  std::vector<pid_t> makers;
  for (int i = 0; i < 3; i++) {
    const std::string c = i < 2 ? "c" + std::to_string(i) : "rogue";
    linkContent(c);
    std::ofstream walk(c + "/walk.txt");
    for (int f = 0; f < 1200; f += 120) walk << f << " " << f + 60 << " right\n" << f + 60 << " " << f + 120 << " left\n";
    makers.push_back(spawn(c, {"--make-save", i < 2 ? "W" + std::to_string(i + 1) : "Rogue", "--unique-id",
                               std::to_string(3201 + i), "--slot", "0"},
                           port));
  }
  for (pid_t m : makers) ASSERT_EQ(waitFor(m, 60), 0);
  pid_t host = spawn("host", {"--host", "data/mapa.dat", "--frames", "1800"}, port);
  auto waitForText = [](const std::string& file, const char* text, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (fileText(file).find(text) == std::string::npos && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fileText(file).find(text) != std::string::npos;
  };
  ASSERT_TRUE(waitForText("host/out.txt", "hosting", 30)) << fileText("host/out.txt");
  std::vector<pid_t> bots;
  for (int i = 0; i < 2; i++)
    bots.push_back(spawn("c" + std::to_string(i),
                         {"--join", "127.0.0.1", "--slot", "0", "--script", "walk.txt", "--frames", "1080",
                          "--wait-players", "1"},
                         port));
  ASSERT_TRUE(waitForText("c0/out.txt", " player ", 40)) << fileText("c0/morvak_mp/save/log_0.txt");
  ASSERT_TRUE(waitForText("c1/out.txt", " player ", 40)) << fileText("c1/morvak_mp/save/log_0.txt");
  // The rogue's turnos and quits are for the first bot's character.
  pid_t rogue = fork();
  if (rogue == 0) {
    if (chdir("rogue") != 0) _exit(127);
    setenv("MORVAK_MP_PORT", std::to_string(port).c_str(), 1);
    if (!freopen("out.txt", "w", stdout)) _exit(127);
    dup2(fileno(stdout), 2);
    execl(ROGUE.c_str(), ROGUE.c_str(), "127.0.0.1", "--spoof", "3201", "--slot", "0", "--idle", "20", (char*)nullptr);
    _exit(127);
  }
  EXPECT_EQ(waitFor(rogue, 60), 0) << fileText("rogue/out.txt");
  const size_t after[2] = {fileText("c0/out.txt").size(), fileText("c1/out.txt").size()};
  for (pid_t b : bots) EXPECT_EQ(waitFor(b, 60), 0);
  EXPECT_EQ(waitFor(host, 60), 0);

  const std::string rogueOut = fileText("rogue/out.txt");
  EXPECT_NE(rogueOut.find("turnos sent"), std::string::npos) << rogueOut;
  EXPECT_NE(rogueOut.find("huge packet sent"), std::string::npos) << rogueOut;
  EXPECT_NE(rogueOut.find("answer " + std::to_string(MPID_SAVE_CORRUPTED) + "\n"), std::string::npos) << rogueOut;
  EXPECT_NE(rogueOut.find("idle 20 sent away 20\n"), std::string::npos) << rogueOut;
  for (int i = 0; i < 2; i++) {
    const std::string c = "c" + std::to_string(i);
    const std::string out = fileText(c + "/out.txt");
    EXPECT_EQ(out.find("left the game"), std::string::npos) << c;
    // One way into the game, never out of it: the last state line is the playing one.
    const size_t state = out.rfind("state ");
    ASSERT_NE(state, std::string::npos);
    EXPECT_EQ(out.compare(state, 9, "state 10\n"), 0) << c << ": " << out.substr(state, 12);
    // After the rogue: the host's body and the other bot's, which still walks on this screen.
    std::map<int, std::pair<int, int>> range;  // per player id, its least and most x
    std::istringstream lines(out.substr(std::min(after[i], out.size())));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      for (std::string w; words >> w;) {
        int id, x, y;
        if (w != "player" || !(words >> id >> x >> y)) continue;
        auto it = range.try_emplace(id, x, x).first;
        it->second.first = std::min(it->second.first, x);
        it->second.second = std::max(it->second.second, x);
      }
    }
    EXPECT_EQ(range.size(), 2u) << c;
    int walked = 0;
    for (auto& [id, xs] : range)
      if (xs.second - xs.first > 40) walked++;
    EXPECT_EQ(walked, 1) << c << " sees the other bot walk after the rogue";
  }
  // Every second the host counted its seats: the host and both bots, the rogue never seated.
  const std::string hostOut = fileText("host/out.txt");
  std::istringstream lines(hostOut);
  int counts = 0;
  bool seated = false;
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(" seats ");
    if (line.rfind("frame ", 0) != 0 || at == std::string::npos) continue;
    const int n = std::atoi(line.c_str() + at + 7);
    if (n == 3) seated = true;
    if (seated) {
      EXPECT_EQ(n, 3) << line;
      counts++;
    }
  }
  EXPECT_GT(counts, 10);
  EXPECT_NE(hostOut.find("end seats 3"), std::string::npos) << hostOut.substr(hostOut.size() > 300 ? hostOut.size() - 300 : 0);
  const long long logBytes = fileSize("host/morvak_mp/save/log_server.txt");
  EXPECT_NE(fileText("host/morvak_mp/save/log_server.txt").find(" ... Error: sender is not that player\n"),
            std::string::npos)
      << "the spoofed messages were read and dropped";
  EXPECT_LT(logBytes, MP_LOG_FILE_MAX + 4096);
}

}  // namespace

namespace {

// Waits for a text in a file; whether it came in time.
bool waitForText(const std::string& file, const std::string& text, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (fileText(file).find(text) == std::string::npos && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return fileText(file).find(text) != std::string::npos;
}

// Folders c0.. with a made character each (unique ids from firstId on) and a still script.
void makeBots(int count, int firstId, int port) {
  std::vector<pid_t> makers;
  for (int i = 0; i < count; i++) {
    const std::string c = "c" + std::to_string(i);
    linkContent(c);
    std::ofstream(c + "/still.txt") << "0 0 right\n";
    makers.push_back(spawn(c, {"--make-save", "B" + std::to_string(i), "--unique-id", std::to_string(firstId + i),
                               "--slot", "0"},
                           port));
  }
  for (int i = 0; i < count; i++) ASSERT_EQ(waitFor(makers[size_t(i)], 60), 0) << fileText("c" + std::to_string(i) + "/out.txt");
}

pid_t joinBot(int i, int port, const std::vector<std::string>& more = {}) {
  std::vector<std::string> args = {"--join", "127.0.0.1", "--slot", "0", "--script", "still.txt"};
  args.insert(args.end(), more.begin(), more.end());
  return spawn("c" + std::to_string(i), args, port);
}

// The milliseconds of a bot's "seated in" line, -1 when it was never seated.
int seatedMs(const std::string& out) {
  const size_t at = out.find("seated in ");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 10);
}

// The host leaves its game, ends its program, or crashes: every client is told and goes back to
// the menus by itself.
TEST(Processes, EveryClientIsToldWhenTheHostLeavesOrCrashes) {
  TempWorkDir dir;
  const int port = freeUdpPort();
  linkContent("host");
  makeBots(3, 3401, port);
  pid_t host = spawn("host", {"--host", "data/mapa.dat", "--clients", "2", "--leave-at", "240", "--frames", "3600"}, port);
  ASSERT_TRUE(waitForText("host/out.txt", "hosting", 30)) << fileText("host/out.txt");
  std::vector<pid_t> bots = {joinBot(0, port, {"--frames", "3000"}), joinBot(1, port, {"--frames", "3000"})};
  for (pid_t b : bots) EXPECT_EQ(waitFor(b, 90), 0);
  EXPECT_EQ(waitFor(host, 30), 0);
  EXPECT_NE(fileText("host/out.txt").find("leaving"), std::string::npos);
  for (int i = 0; i < 2; i++) {
    const std::string out = fileText("c" + std::to_string(i) + "/out.txt");
    const std::string told = after(out, "popup The game has ended.");
    EXPECT_FALSE(told.empty()) << "c" << i << ":\n" << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
    EXPECT_NE(told.find("left the game"), std::string::npos) << "c" << i;
  }

  // A host that dies without a word: the client tries it again a few times, then says so.
  host = spawn("host", {"--host", "data/mapa.dat", "--frames", "3600"}, port);
  ASSERT_TRUE(waitForText("host/out.txt", "hosting", 30));
  pid_t bot = joinBot(2, port, {"--frames", "3000", "--lost-after", "1500"});
  ASSERT_TRUE(waitForText("c2/out.txt", "state 10", 30)) << fileText("c2/out.txt");
  kill(host, SIGKILL);
  waitFor(host, 10);
  EXPECT_EQ(waitFor(bot, 60), 0);
  const std::string out = fileText("c2/out.txt");
  const std::string told = after(out, "popup The connection was lost.");
  EXPECT_FALSE(told.empty()) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
  EXPECT_NE(told.find("left the game"), std::string::npos);
}

// A client whose window closes leaves a seat that waits for its character for the grace time,
// then is expelled; the other client plays on and can take the seat's place.
TEST(Processes, AClosedClientsSeatIsExpelledAfterItsGrace) {
  TempWorkDir dir;
  const int port = freeUdpPort();
  linkContent("host");
  makeBots(2, 3501, port);
  pid_t host = spawn("host", {"--host", "data/mapa.dat", "--ghost-seconds", "3", "--frames", "1800"}, port);
  ASSERT_TRUE(waitForText("host/out.txt", "hosting", 30)) << fileText("host/out.txt");
  pid_t stays = joinBot(0, port, {"--frames", "900"});
  ASSERT_TRUE(waitForText("c0/out.txt", "state 10", 30));
  pid_t closes = joinBot(1, port, {"--frames", "60"});
  EXPECT_EQ(waitFor(closes, 60), 0);
  EXPECT_EQ(waitFor(stays, 60), 0);
  EXPECT_EQ(waitFor(host, 30), 0);
  const std::string hostLog = fileText("host/morvak_mp/save/log_server.txt");
  EXPECT_NE(hostLog.find("did not come back: expelled"), std::string::npos);
  // The connection events, as they came.
  for (const char* line : {"SYSTEM: A connection is incoming.\n", "SYSTEM: Another client has connected.\n",
                           "SYSTEM: Another client has disconnected.\n"})
    EXPECT_NE(hostLog.find(line), std::string::npos) << line;
  const std::string hostOut = fileText("host/out.txt");
  const std::string three = after(hostOut, " seats 3 ");
  ASSERT_FALSE(three.empty()) << hostOut.substr(0, 2000);
  EXPECT_NE(three.find(" seats 2 "), std::string::npos) << "the closed client's seat went";
  EXPECT_EQ(fileText("c0/out.txt").find("left the game"), std::string::npos) << "the other plays on";
}

// The host's resident memory on its once-a-second lines, first and last after a text.
long rssAfter(const std::string& out, const std::string& from, bool last) {
  std::istringstream lines(after(out, from));
  long found = -1;
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(" rss ");
    if (line.rfind("frame ", 0) != 0 || at == std::string::npos) continue;
    found = std::atol(line.c_str() + at + 5);
    if (!last) break;
  }
  return found;
}

// The hostile client's attacks one after the other beside a seated bot: connections that never
// join from 20 addresses, 30 sound joins of one character, a flood of map-piece requests from 8
// addresses and a flood of chat lines from a connection that never joined. During and after each
// an honest bot is seated within 2 s, every attacking connection is sent away and nothing of the
// floods is served or relayed, and the host's memory comes back to where it was.
TEST(Processes, AttacksOfAHostileClientLeaveRoomForHonestPlayers) {
  TempWorkDir dir;
  const int port = freeUdpPort();
  const std::string ROGUE = std::string(MORVAK_BINARY_DIR) + "/tools/mprogue";
  linkContent("host");
  linkContent("rogue");
  makeBots(9, 3601, port);
  ASSERT_EQ(waitFor(spawn("rogue", {"--make-save", "Rogue", "--unique-id", "3699", "--slot", "0"}, port), 60), 0);
  // The memory checker keeps what is freed aside for a while: only a little of it here, so that
  // the host's memory shows what it holds.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string kept = asan ? asan : "";
  setenv("ASAN_OPTIONS", (kept + (kept.empty() ? "" : ":") + "quarantine_size_mb=4").c_str(), 1);
  pid_t host = spawn("host", {"--host", "data/mapa.dat", "--ghost-seconds", "3", "--frames", "7200"}, port);
  if (asan) setenv("ASAN_OPTIONS", kept.c_str(), 1);
  else unsetenv("ASAN_OPTIONS");
  ASSERT_TRUE(waitForText("host/out.txt", "hosting", 30)) << fileText("host/out.txt");
  pid_t seated = joinBot(0, port, {"--frames", "6000"});
  ASSERT_TRUE(waitForText("c0/out.txt", "state 10", 30));
  // The memory the host settles at with one player.
  ASSERT_TRUE(waitForText("host/out.txt", "frame 600 ", 30));
  const long before = rssAfter(fileText("host/out.txt"), "frame 600 ", false);
  ASSERT_GT(before, 0);
  auto rogue = [&](const std::string& kind, int count) {
    std::ofstream("rogue/out.txt").close();
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir("rogue") != 0) _exit(127);
      setenv("MORVAK_MP_PORT", std::to_string(port).c_str(), 1);
      if (!freopen("out.txt", "w", stdout)) _exit(127);
      dup2(fileno(stdout), 2);
      execl(ROGUE.c_str(), ROGUE.c_str(), "127.0.0.1", "--attack", kind.c_str(), "--count",
            std::to_string(count).c_str(), "--slot", "0", (char*)nullptr);
      _exit(127);
    }
    return pid;
  };
  // An honest bot that joins, plays a moment and quits.
  int next = 1;
  auto honest = [&](const std::string& when) {
    const int i = next++;
    const std::string c = "c" + std::to_string(i);
    EXPECT_EQ(waitFor(joinBot(i, port, {"--frames", "60", "--quit-at", "20"}), 60), 0) << when;
    const int ms = seatedMs(fileText(c + "/out.txt"));
    EXPECT_GE(ms, 0) << when << ":\n" << fileText(c + "/morvak_mp/save/log_0.txt");
    EXPECT_LT(ms, 2000) << when;
  };
  struct attack {
    std::string kind;
    int count;
    std::string result;
  } attacks[] = {{"idle", 20, "idle 20 sent away 20\n"},
                 {"joins", 30, "sent away 29\n"},
                 {"pieces", 300, " got 0\n"},
                 {"chat", 5000, " relayed 0\n"}};
  for (const attack& a : attacks) {
    SCOPED_TRACE(a.kind);
    pid_t r = rogue(a.kind, a.count);
    ASSERT_TRUE(waitForText("rogue/out.txt", "attacking", 30)) << fileText("rogue/out.txt");
    honest("during " + a.kind);
    EXPECT_EQ(waitFor(r, 60), 0);
    const std::string out = fileText("rogue/out.txt");
    EXPECT_NE(out.find(a.result), std::string::npos) << out;
    honest("after " + a.kind);
  }
  // The seats of the honest bots and of the rogue's one character left or were expelled; the
  // memory is back within a tenth of where it was, five of the host's once-a-second lines on.
  auto rssLines = [] {
    const std::string out = fileText("host/out.txt");
    int n = 0;
    for (size_t at = out.find(" rss "); at != std::string::npos; at = out.find(" rss ", at + 1)) n++;
    return n;
  };
  const int linesNow = rssLines();
  const auto settleUntil = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (rssLines() < linesNow + 5 && std::chrono::steady_clock::now() < settleUntil)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::string hostOut = fileText("host/out.txt");
  const long now = rssAfter(hostOut, "frame 600 ", true);
  EXPECT_LE(now, before + before / 10) << "from " << before << " KB to " << now << " KB";
  EXPECT_EQ(fileText("c0/out.txt").find("left the game"), std::string::npos) << "the seated bot plays on";
  kill(seated, SIGTERM);
  waitFor(seated, 10);
  kill(host, SIGTERM);
  waitFor(host, 10);
}

}  // namespace
