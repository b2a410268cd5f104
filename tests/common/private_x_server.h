// An X server of a test's own (Xvfb on a display it picks itself): full-screen windows of other
// tests running at the same time would cover a window on a shared server.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

struct privateXServer {
  pid_t pid = -1;
  std::string display;
  // Two servers started at the same moment can pick the same display number, and then one of
  // them gives up: try again with a fresh server.
  bool start() {
    for (int attempt = 0; attempt < 8; attempt++) {
      if (startOnce()) return true;
      usleep(useconds_t(50000 + 37000 * attempt));
    }
    return false;
  }
  bool startOnce() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    ssize_t n = pid > 0 ? read(fds[0], number, sizeof number - 1) : 0;
    close(fds[0]);
    if (n <= 0 || waitpid(pid, nullptr, WNOHANG) != 0) {
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
      pid = -1;
      return false;
    }
    display = ":" + std::to_string(std::atoi(number));
    return true;
  }
  ~privateXServer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};
