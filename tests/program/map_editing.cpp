/*
 * Drives the running program from outside: keys go to its window, and the lines it logs tell what
 * each press did. The editing route is one chain of front-end steps that stops at the first
 * failure, then a wait for the first view line. The in-game helpers remember the newest log line,
 * press, and poll until it changes. Every wait has a deadline, so a stuck program gives false
 * instead of a hang.
 */
#include "tests/program/map_editing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "tests/common/test_support.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

// The front end's first free slot of the current list ("used" of the front line: a 0 a free one).
int firstFreeSlotOfList() {
  const std::string line = lastFrontLine();
  const size_t at = line.find(" used ");
  // With " used 110 " the first 0 is the third digit, so the result is 2 and the caller moves down
  // to entry 802. A line without the field starts the loop at its end and falls through to 0.
  for (size_t i = at == std::string::npos ? line.size() : at + 6; i < line.size() && line[i] != ' '; i++)
    if (line[i] == '0') return int(i - at - 6);
  return 0;
}

}  // namespace

bool editTheValleyThroughMenus(const ShownWindow& shown, const char* name) {
  // The order matters: the slot is read only once the step to 504 has succeeded, when the newest
  // front line describes that list.
  bool ok = passFirstRun(shown) && waitForFront(shown, {"screen 0"}, 10000) &&
            stepFront(shown, XK_Right, {"title 8"}) && stepFront(shown, XK_Return, {"pages 461"}) &&
            downToFront(shown, 317) && stepFront(shown, XK_Return, {"462", "selected 287"}) &&
            stepFront(shown, XK_Return, {"504"}) && downToFront(shown, 800 + firstFreeSlotOfList()) &&
            stepFront(shown, XK_Return, {"505", "selected 103"}) && stepFront(shown, XK_Return, {"popup 2"});
  if (!ok) return false;
  typeText(shown, name);
  ok = stepFront(shown, XK_Return, {"505", "selected 100"}) && stepFront(shown, XK_Return, {"464", "selected 231"}) &&
       stepFront(shown, XK_Return, {"465", "selected 355"}) && downToFront(shown, 900) &&
       stepFront(shown, XK_Return, {"active 0"}, 30000);
  if (!ok) {
    std::fprintf(stderr, "the valley's editing stopped at: %s\n", lastFrontLine().c_str());
    if (std::getenv("MORVAK_FRONT_TRACE")) std::fprintf(stderr, "%s\n", readFileBytes("log_front.txt").c_str());
    return false;
  }
  const auto deadline = clock_type::now() + std::chrono::seconds(50);
  while (clock_type::now() < deadline && shown.running() && lastViewLine().empty())
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return !lastViewLine().empty();
}


bool menuKeyUntil(const ShownWindow& shown, unsigned long key, const std::string& want) {
  for (int tries = 0; tries < 4 && shown.running(); tries++) {
    const std::string before = lastMenuLine();
    // Looking before pressing means that a menu already there gets no further key, which could
    // move it on.
    if (before.find(want) != std::string::npos) return true;
    shown.holdKey(key, 250);
    const auto until = clock_type::now() + std::chrono::seconds(5);
    while (clock_type::now() < until && shown.running()) {
      const std::string now = lastMenuLine();
      if (now.find(want) != std::string::npos) return true;
      // A changed line without the text ends this wait early; the next try takes it as its new
      // starting point and presses again, four presses at most.
      if (now != before) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  return lastMenuLine().find(want) != std::string::npos;
}

bool menuDownTo(const ShownWindow& shown, int id) {
  // The closing space keeps id 31 from matching " selected 318 ".
  const std::string want = " selected " + std::to_string(id) + " ";
  for (int i = 0; i < 14 && shown.running() && lastMenuLine().find(want) == std::string::npos; i++) {
    const std::string before = lastMenuLine();
    shown.holdKey(XK_Down, 250);
    const auto until = clock_type::now() + std::chrono::seconds(4);
    while (clock_type::now() < until && lastMenuLine() == before) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return lastMenuLine().find(want) != std::string::npos;
}

std::string lastPopupLine() {
  std::vector<std::string> lines = viewLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind("popup ", 0) == 0) return *it;
  return std::string();
}

bool popupKeyUntil(const ShownWindow& shown, unsigned long key, const std::string& want) {
  for (int tries = 0; tries < 4 && shown.running(); tries++) {
    const std::string before = lastPopupLine();
    // The whole line must match, so the wanted text for no popup is "popup 0 " with its trailing
    // space.
    if (before == want) return true;
    shown.holdKey(key, 250);
    const auto until = clock_type::now() + std::chrono::seconds(5);
    while (clock_type::now() < until && shown.running()) {
      const std::string now = lastPopupLine();
      if (now == want) return true;
      if (now != before) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  return lastPopupLine() == want;
}
