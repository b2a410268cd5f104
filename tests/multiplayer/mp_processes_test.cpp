// Whole programs on loopback: mpbot hosts the sample map and eight mpbot clients join it, each
// in a folder of its own beside the linked content. Seven are seated and the eighth is told the
// server is full; the seven walk right once they see each other, and every one sees the other
// six walk; one quits and the others keep their seats.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace
