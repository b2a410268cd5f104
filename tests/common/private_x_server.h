// An X server of a test's own (Xvfb on a display number of its own): full-screen windows of other
// tests running at the same time would cover a window on a shared server.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

struct privateXServer {
  pid_t pid = -1;
  std::string display;
  // Each try takes a display number at random from a wide range: Xvfb refuses a number whose
  // lock another server holds, and then the next try takes another. (Letting Xvfb pick the
  // number itself races when many tests start servers at the same moment.)
  bool start() {
    // Every start of the process draws its own numbers: two servers started in the same second
    // (the programs of one side-by-side run) would otherwise try the same numbers in turn.
    static unsigned starts = 0;
    unsigned seed = unsigned(getpid()) * 2654435761u ^ unsigned(time(nullptr)) ^ (++starts * 40503u);
    for (int attempt = 0; attempt < 20; attempt++) {
      seed = seed * 1103515245u + 12345u;
      if (startOn(int(200 + (seed >> 8) % 3000))) return true;
    }
    return false;
  }
  bool startOn(int number) {
    std::string name = ":" + std::to_string(number);
    // A number whose socket already answers is another server's: the answer below would be
    // that server's, not ours.
    if (socketAnswers(number)) return false;
    pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) return false;
    // Ours once its socket answers and its lock names our server, while it still runs; a server
    // that found the number taken exits. A loaded machine takes its time over the start: up to
    // half a minute before the number is given up.
    for (int i = 0; i < 1200; i++) {
      if (waitpid(pid, nullptr, WNOHANG) != 0) break;
      if (socketAnswers(number) && lockHolder(number) == pid) {
        usleep(20000);
        if (waitpid(pid, nullptr, WNOHANG) != 0) break;
        display = name;
        return true;
      }
      usleep(25000);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
    return false;
  }
  // The process that holds the display's lock (its number is the lock file's text), 0 when none.
  static pid_t lockHolder(int number) {
    char path[64];
    std::snprintf(path, sizeof path, "/tmp/.X%d-lock", number);
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    long holder = 0;
    if (std::fscanf(f, "%ld", &holder) != 1) holder = 0;
    std::fclose(f);
    return pid_t(holder);
  }
  static bool socketAnswers(int number) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "/tmp/.X11-unix/X%d", number);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
  }
  ~privateXServer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};
