// The real program under the X server, as a person customises the sample custom map
// "maps/valley.dat" while editing it: Escape, the creature tokens of the bag, the warden's token,
// Customize, "Customize boss IA #1" (150 empty steps), step 1, Move, 600, 250, 0 and 300; its
// Customize Skin, skin 1 and the name of a green TGA of the per-user folder; the snail's token,
// Customize and HP 1234. Then up the ladder to the bell: once rung, the warden glides to
// (600, 250) and rests there in the TGA's green. Saved, the map reads back with the step, the
// skin and the snail's HP.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/idb.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/boss_script.h"
#include "game/rules/world/decorations.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/world_map.h"
#include "tests/common/free_port.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"
#include "tests/program/map_editing.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* WARDEN = "jefe guardian hueco";
constexpr const char* SNAIL = "caracol del valle";
constexpr const char* WARDEN_TOKEN = "ficha jefe guardian hueco";
constexpr const char* SNAIL_TOKEN = "ficha caracol del valle";
constexpr uint32_t TGA_GREEN = 0x20D040;

// A 256 x 256 picture of one colour, 32 bits, uncompressed, as a paint program writes it.
void writeGreenTga(const char* path) {
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = 0, bytes[13] = 1, bytes[14] = 0, bytes[15] = 1;
  bytes[16] = 32;
  bytes[17] = 8;
  for (int i = 0; i < 256 * 256; i++)
    bytes.append({char(TGA_GREEN & 255), char(TGA_GREEN >> 8 & 255), char(TGA_GREEN >> 16 & 255), char(255)});
  writeFileBytes(path, bytes);
}

// The view index of the bag entry of that type on the menu line ("bag name=state ..."; names hold
// spaces, each entry ends at its "=state"); -1 when the bag has none.
int bagIndexOf(const std::string& line, const char* name) {
  const size_t bag = line.find(" bag ");
  if (bag == std::string::npos) return -1;
  size_t from = bag + 5;
  for (int index = 0; from < line.size(); index++) {
    const size_t eq = line.find('=', from);
    if (eq == std::string::npos) break;
    if (line.compare(from, eq - from, name) == 0) return index;
    const size_t next = line.find(' ', eq);
    if (next == std::string::npos) break;
    from = next + 1;
  }
  return -1;
}

// The body's state on a view line ("... state <n> ..."), -1 when it has none.
int bodyState(const std::string& line) {
  const size_t at = line.find(" state ");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 7);
}

// The selected id of the menu line, -2 when it has none.
int selectedOnMenuLine() {
  const std::string line = lastMenuLine();
  const size_t at = line.find(" selected ");
  return at == std::string::npos ? -2 : std::atoi(line.c_str() + at + 10);
}

// Right (then Down) over the bag grid until the entry is selected.
bool selectBagEntry(const ShownWindow& shown, int index) {
  const std::string want = " selected " + std::to_string(index) + " ";
  for (int i = 0; i < 20 && shown.running() && lastMenuLine().find(want) == std::string::npos; i++) {
    const std::string before = lastMenuLine();
    shown.holdKey(selectedOnMenuLine() < index ? XK_Right : XK_Left, 250);
    waitWhileShown(shown, [&] { return lastMenuLine() != before; }, 15);
  }
  return lastMenuLine().find(want) != std::string::npos;
}

// The view log's last "typed" line: what the top popup's field holds.
std::string lastTypedLine() {
  const std::vector<std::string> lines = viewLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind("typed", 0) == 0) return *it;
  return std::string();
}

// Types the answer into the open input popup, a key at a time, each pressed until the field has
// grown by it, and presses Return until its prompt goes (the next prompt or none shows).
bool answerPrompt(const ShownWindow& shown, const std::string& answer) {
  const std::string asked = lastPopupLine();
  if (asked.rfind("popup 0", 0) == 0 || asked.empty()) return false;
  // The new prompt's field, empty.
  waitWhileShown(shown, [] { return lastTypedLine() == "typed "; }, 30);
  if (lastTypedLine() != "typed ") return false;
  // A new input popup takes typed keys only after a quiet moment (the key that opened it must
  // not land in it): some frames of it first.
  waitFrames(shown, 45);
  for (size_t i = 0; i < answer.size() && shown.running(); i++) {
    const std::string before = "typed " + answer.substr(0, i), after = "typed " + answer.substr(0, i + 1);
    for (int tries = 0; tries < 5 && lastTypedLine() == before && shown.running(); tries++) {
      shown.type(answer.substr(i, 1));
      waitWhileShown(shown, [&] { return lastTypedLine() != before; }, 10);
    }
    if (lastTypedLine() != after) return false;
  }
  for (int tries = 0; tries < 3 && shown.running(); tries++) {
    shown.holdKey(XK_Return, 250);
    waitWhileShown(shown, [&] { return lastPopupLine() != asked; }, 30);
    if (lastPopupLine() != asked) return true;
  }
  return false;
}

// Waits until a popup shows (an input prompt).
bool waitForPrompt(const ShownWindow& shown) {
  waitWhileShown(shown, [] { return lastPopupLine().rfind("popup 1 ", 0) == 0; }, 60);
  return lastPopupLine().rfind("popup 1 ", 0) == 0;
}

void keepShot(const Screenshot& s, const char* name) {
  std::ofstream out(std::string(MORVAK_CONTENT_DIR) + "/../" + name + ".ppm", std::ios::binary);
  out << "P6\n" << s.width << " " << s.height << "\n255\n";
  for (uint32_t px : s.pixels) out.put(char(px >> 16)).put(char(px >> 8)).put(char(px));
}

// The room's lamps lighten the skin: its green stays well above red and blue.
bool greenish(uint32_t c) {
  const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
  return g >= 90 && g >= r + 40 && g >= b + 30;
}
bool stepEmptyBlue(uint32_t c) {
  const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
  return std::abs(r - 0x50) <= 24 && std::abs(g - 0x61) <= 24 && std::abs(b - 0xFD) <= 24;
}
int countIn(const Screenshot& s, int x0, int y0, int x1, int y1, bool (*test)(uint32_t)) {
  int n = 0;
  for (int y = std::max(y0, 0); y <= std::min(y1, s.height - 1); y++)
    for (int x = std::max(x0, 0); x <= std::min(x1, s.width - 1); x++) n += test(s.at(x, y)) ? 1 : 0;
  return n;
}

struct CustomiseRun {
  bool started = false, stepTyped = false, skinLoaded = false, hpTyped = false, upTheLadder = false, woke = false,
       saved = false;
  Screenshot steps, rested;
  std::string restedLine, failure, log;
};

TEST(BossEditorOnScreen, TheWardensStepAndGreenSkinShowAfterTheBellAndTheSaveKeepsThemWithTheSnailsHp) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  fs::create_directories("maps");
  for (const char* f : {"maps/valley.dat", "maps/valley.map"})
    fs::copy_file(std::string(MORVAK_CONTENT_DIR) + "/" + f, f);
  linkSampleContent();
  // The working folder is writable: the per-user folder is the working folder itself.
  writeGreenTga("green.tga");

  CustomiseRun run;
  // The editing game hosts on a port of its own: tests running beside it host theirs.
  const std::string port = "MORVAK_MP_PORT=" + std::to_string(freeUdpPort());
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", port}, true, [&](const ShownWindow& shown) {
    auto fail = [&](const char* what) {
      run.failure = std::string(what) + " (menu: " + lastMenuLine() + ", " + lastPopupLine() + ")";
    };
    auto enterToken = [&](const char* token) {
      if (!menuKeyUntil(shown, XK_Escape, "menu pages 500 ")) return false;
      if (!menuDownTo(shown, 9)) return false;
      if (!menuKeyUntil(shown, XK_Return, "menu pages 500 542 ")) return false;
      const int index = bagIndexOf(lastMenuLine(), token);
      if (index < 0 || !selectBagEntry(shown, index)) return false;
      if (!menuKeyUntil(shown, XK_Return, "menu pages 500 542 502 ")) return false;
      return menuDownTo(shown, 426) && menuKeyUntil(shown, XK_Return, "menu pages 500 542 502 413 ");
    };
    run.started = editTheValleyThroughMenus(shown, "vela");
    if (!run.started) return;
    waitFrames(shown, 30);
    // The warden's first script: its 150 empty steps, then step 1 as a linear move.
    if (!enterToken(WARDEN_TOKEN)) return fail("no warden's Customize page");
    if (!menuDownTo(shown, 480)) return fail("no first script row");
    if (!menuKeyUntil(shown, XK_Return, "menu pages 500 542 502 413 403 selected 1900 ")) return fail("no step list");
    waitFrames(shown, 20);
    run.steps = shown.take();
    if (!menuKeyUntil(shown, XK_Return, "menu pages 500 542 502 413 403 401 ")) return fail("no step kinds");
    if (!menuDownTo(shown, selectedOnMenuLine() + 1)) return fail("no Move row");
    shown.holdKey(XK_Return, 250);
    if (!waitForPrompt(shown)) return fail("no target x prompt");
    for (const char* answer : {"600", "250", "0", "300"})
      if (!answerPrompt(shown, answer)) return fail("a move prompt stays");
    run.stepTyped = lastPopupLine().rfind("popup 0", 0) == 0 &&
                    lastMenuLine().rfind("menu pages 500 542 502 413 403 selected 1900 ", 0) == 0;
    if (!run.stepTyped) return fail("the move's prompts did not end on the step list");
    // Its first skin from the TGA.
    // Backspace goes back one page (Escape closes them all).
    if (!menuKeyUntil(shown, XK_BackSpace, "menu pages 500 542 502 413 selected")) return fail("the step list stays");
    if (!menuKeyUntil(shown, XK_BackSpace, "menu pages 500 542 502 selected")) return fail("Customize stays");
    if (!menuDownTo(shown, 512)) return fail("no Customize Skin row");
    if (!menuKeyUntil(shown, XK_Return, "menu pages 500 542 502 404 selected 2400 ")) return fail("no skin list");
    shown.holdKey(XK_Return, 250);
    if (!waitForPrompt(shown)) return fail("no skin file prompt");
    if (!answerPrompt(shown, "green.tga")) return fail("the skin file prompt stays");
    // The picture loads and uploads before the popups close: as long as a loaded machine takes.
    waitWhileShown(shown, [] { return lastPopupLine().rfind("popup 0", 0) == 0; }, 60);
    run.skinLoaded = lastPopupLine().rfind("popup 0", 0) == 0;
    if (!run.skinLoaded) return fail("the skin was refused");
    // The snail's HP.
    if (!menuKeyUntil(shown, XK_Escape, "menu pages selected -1 ")) return fail("the menus stay open");
    if (!enterToken(SNAIL_TOKEN)) return fail("no snail's Customize page");
    if (!menuDownTo(shown, 427)) return fail("no HP row");
    shown.holdKey(XK_Return, 250);
    if (!waitForPrompt(shown)) return fail("no HP prompt");
    run.hpTyped = answerPrompt(shown, "1234");
    if (!run.hpTyped) return fail("the HP prompt stays");
    if (!menuKeyUntil(shown, XK_Escape, "menu pages selected -1 ")) return fail("the menus stay open");
    // Right to the ladder (column 19), up into the boss room and onto its floor.
    if (!walkBodyTo(shown, 6, 926, 946)) return fail("never at the ladder");
    // Up, tap after tap, while the body climbs (state 104) or stands below. At the ladder's top
    // in the boss room the body leaves it with a hop: Left is held from before that tap until
    // the body lands, so that it comes down on the floor beside the shaft rather than back down
    // the shaft. While the body is in the air no other key is pressed. Done once it stands
    // (state 0) in the boss room.
    auto standingUp = [] {
      const viewPlacement v = viewPlace();
      return v.rx == 6 && v.ry == 6 && bodyState(lastViewLine()) == 0;
    };
    for (int i = 0; i < 120 && shown.running() && !standingUp(); i++) {
      const std::string before = lastViewLine();
      const int state = bodyState(before);
      const viewPlacement v = viewPlace();
      if (v.ry == 6 && state == 104 && v.by <= 480) {
        shown.keyDown(XK_Left);
        shown.holdKey(XK_Up, 300);
        waitWhileShown(shown, [] {
          const int s = bodyState(lastViewLine());
          return (s != 103 && s != 104) || viewPlace().ry != 6;
        }, 30);
        shown.keyUp(XK_Left);
      } else if (state == 104 || state == 0) {
        shown.holdKey(XK_Up, 300);
      } else {
        waitWhileShown(shown, [&] { return lastViewLine() != before; }, 10);
      }
    }
    settleViewLog();
    run.upTheLadder = standingUp();
    if (!run.upTheLadder) return fail("never up the ladder");
    // The bell stands in column 18: Return there rings it and the warden comes for its intro.
    if (!walkBodyTo(shown, 6, 872, 904)) return fail("never at the bell");
    auto inRoom = [] {
      const drawnPlace p = drawnOn(lastViewLine(), "creature", WARDEN);
      return p.x >= 0 && p.x < 1008;
    };
    run.woke = ringTheBellUntil(shown, inRoom, 5);
    if (!run.woke) return fail("the bell never woke the warden");
    // Its intro, then the typed step's move to (600, 250), where it rests.
    waitWhileShown(shown, [] {
      const drawnPlace p = drawnOn(lastViewLineWith(WARDEN), "creature", WARDEN);
      return std::abs(p.x - 600) <= 8 && std::abs(p.y - 250) <= 8;
    }, 120);
    settleViewLog();
    run.rested = shown.take();
    run.restedLine = lastViewLineWith(WARDEN);
    // Saved through the custom map page.
    if (!menuKeyUntil(shown, XK_Escape, "menu pages 500 ")) return fail("no in-game menu for the save");
    if (!menuDownTo(shown, 318)) return fail("no custom map entry");
    if (!menuKeyUntil(shown, XK_Return, "menu pages 500 466 selected 319 ")) return fail("no save entry");
    run.saved = menuKeyUntil(shown, XK_Return, "menu pages 500 selected");
    waitFrames(shown, 10);
  });
  for (const std::string& l : viewLines())
    if (l.rfind("room ", 0) != 0) run.log += l.substr(0, 200) + "\n";
  run.log += lastViewLine().substr(0, 400) + "\n" + r.err;

  ASSERT_TRUE(run.started) << run.log;
  ASSERT_TRUE(run.stepTyped) << run.failure << "\n" << run.log;
  // The step list: rows in the empty steps' blue.
  ASSERT_GT(run.steps.width, 0);
  keepShot(run.steps, "boss_editor_steps");
  EXPECT_GE(countIn(run.steps, 0, 0, run.steps.width - 1, run.steps.height - 1, stepEmptyBlue), 400)
      << "no empty steps in 0x5061FD";
  ASSERT_TRUE(run.skinLoaded) << run.failure << "\n" << run.log;
  ASSERT_TRUE(run.hpTyped) << run.failure << "\n" << run.log;
  ASSERT_TRUE(run.woke) << run.failure << "\n" << run.log;
  // Rested where its step sent it, drawn in the TGA's green.
  const drawnPlace at = drawnOn(run.restedLine, "creature", WARDEN);
  EXPECT_LE(std::abs(at.x - 600), 8) << run.restedLine;
  EXPECT_LE(std::abs(at.y - 250), 8) << run.restedLine;
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(run.restedLine, v)) << run.restedLine;
  keepShot(run.rested, "boss_editor_rested");
  EXPECT_GE(countIn(run.rested, v.px(float(at.x - 40)), v.py(float(at.y - 40)), v.px(float(at.x + 40)),
                    v.py(float(at.y + 40)), greenish),
            400)
      << "no green skin around the warden";
  ASSERT_TRUE(run.saved) << run.failure << "\n" << run.log;
  EXPECT_EQ(r.signal, 0) << r.err;

  // The saved map: the step, the skin's green and the snail's HP.
  loadSampleTypes();
  mapLoadSettings = {0, 0, 0};
  const int keptDecoTypes = decoTypeNum;
  decoTypeNum = DECO_TYPE_TABLE_MAX;
  ASSERT_EQ(loadMapFile(theWorldMap, "maps/valley.dat"), 1);
  decoTypeNum = keptDecoTypes;
  const bossStep& first = bossAiScripts[0];
  const int32_t want[9] = {1, 600, 250, 0, 300, 0, 0, 0, 0};
  const int32_t got[9] = {first.kind, first.p[0], first.p[1], first.p[2], first.p[3], first.p[4], first.p[5], first.p[6], first.p[7]};
  for (int w = 0; w < 9; w++) EXPECT_EQ(got[w], want[w]) << "word " << w;
  const int snail = findBichoType(&bichoTypes, SNAIL, 1);
  ASSERT_GT(snail, 0);
  EXPECT_EQ(bichoTypes.records[snail].hpMulti, 1234);
  ASSERT_GE(idbBosses.textures.count, 1);
  const t_texture& skin = idbBosses.textures.list[0];
  ASSERT_EQ(skin.width, 256u);
  ASSERT_EQ(skin.height, 256u);
  ASSERT_NE(skin.data, nullptr);
  int greenPixels = 0;
  for (int i = 0; i < 256 * 256; i++) {
    const uint8_t* px = &skin.data[size_t(i) * 4];
    greenPixels += (uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2]) == TGA_GREEN && px[3] == 255;
  }
  EXPECT_EQ(greenPixels, 256 * 256);
  freeMapContents(theWorldMap);
  clearWorldMap(theWorldMap);
}

}  // namespace
