// Starting and stopping the stand-in web service.
#include "tests/common/standin.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/common/test_support.h"

// Each StandIn gives a test a folder of its own, holding the fixtures, the port file and the
// request log, and a python3 child that gets their paths as arguments. The constructor writes the
// inputs, spawns the child and waits until the port file holds a number. The address methods then
// build on that port, and requests() reads the log back. The destructor ends the child before it
// removes the folder the child works with.
extern char** environ;

StandIn::StandIn(const std::string& fixturesJson, bool tls, const std::string& serviceJson) : https(tls) {
  static int counter = 0;
  // The process id keeps test programs running side by side apart, and the counter keeps apart the
  // folders of one process.
  folder = (std::filesystem::temp_directory_path() / "morvak_tests" /
            ("standin_" + std::to_string(getpid()) + "_" + std::to_string(counter++)))
               .string();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  writeFileBytes(folder + "/fixtures.json", fixturesJson);
  std::string script = std::string(MORVAK_SOURCE_DIR) + "/tests/session/web/standin.py";
  std::vector<std::string> args = {"python3",     script,      "--port-file", folder + "/port",
                                   "--log",       folder + "/requests.jsonl",
                                   "--fixtures",  folder + "/fixtures.json"};
  if (https) args.push_back("--https");
  if (!serviceJson.empty()) {
    writeFileBytes(folder + "/service.json", serviceJson);
    args.push_back("--service");
    args.push_back(folder + "/service.json");
  }
  // These pointers lead into the strings of args, so args must not change before the spawn; the
  // null entry ends the list.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, "python3", nullptr, nullptr, argv.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start the stand-in";
    return;
  }
  // Set only after a successful spawn: otherwise pid stays -1 and the destructor signals nothing.
  pid = child;
  // Up to 300 tries 20 ms apart, about 6 seconds. A file that is absent or still empty fails the
  // read and sets port back to 0, which keeps the loop going.
  for (int i = 0; i < 300 && port == 0; i++) {
    std::ifstream in(folder + "/port");
    if (!(in >> port)) {
      port = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (port == 0) ADD_FAILURE() << "the stand-in did not come up";
}

StandIn::~StandIn() {
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  // With an error code the removal reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

std::string StandIn::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

std::string StandIn::base() const {
  return std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);
}

std::string StandIn::certificatePath() const { return folder + "/cert.pem"; }

std::vector<std::string> StandIn::requests() const {
  std::vector<std::string> lines;
  std::ifstream in(folder + "/requests.jsonl");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Port 0 in the bind lets the system choose a free port, getsockname tells which, and the socket
// closes without ever having listened.
int closedLoopbackPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}
