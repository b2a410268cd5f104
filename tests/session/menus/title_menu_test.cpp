// The title screen headless with a fixed-step clock and a seeded rand(): the menu list's keys,
// mouse and sounds, the version text, the title sound, the logo's burst, the flashes and the
// layers drawn at the hand-over between the intro's scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/title_menu.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/view/base/sound.h"

namespace {

// Drives the title screen and the menu list one frame at a time and checks what each frame leaves
// behind: sounds, timers, effects, flashes and the mask of drawn layers. SetUp points the sound
// hook at recordPlay, which appends to this list, and count reads it back. Tests write mainMenu
// and titleFlashes directly to jump to a moment of the intro, then call step, which sets the frame
// time and draws. This is global state, so SetUp resets it before a test and TearDown puts back
// the view and clears the hook.
std::vector<int> played;
void recordPlay(int32_t kind, int32_t a, int32_t, int32_t, int32_t, int32_t) {
  // A sound played at a place is recorded negative (it plays through playSound as well).
  if (kind == SOUND_CALL_PLAY) played.push_back(a);
  // A placed thunder adds -904, so count(-SND_THUNDER) counts placed plays apart from plain ones.
  if (kind == SOUND_CALL_PLAY_AT) played.push_back(-a);
}
// Distinct and positive, so each count belongs to one sound field and the sign is free to mark a
// placed sound.
constexpr int SND_MOVE = 901, SND_ACCEPT = 902, SND_TITLE = 903, SND_THUNDER = 904, SND_MUSIC = 905;

int count(int sound) { return int(std::count(played.begin(), played.end(), sound)); }

struct TitleTest : ::testing::Test {
  t_render savedView;
  void SetUp() override {
    savedView = renderView;
    setConfigDefaults(&config);
    // The mouse positions in the menu list cases hold for this 1024 x 768 size.
    gameWindow.width = 1024;
    gameWindow.height = 768;
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    setView(0, 0, 1024, 768);
    inputReset(inputState);
    std::memset(&gameControls, 0, sizeof gameControls);
    gameSound.named[SOUND_FIELD_MENU_MOVE] = SND_MOVE;
    gameSound.named[SOUND_FIELD_MENU_ACCEPT] = SND_ACCEPT;
    gameSound.named[SOUND_FIELD_TITLE] = SND_TITLE;
    gameSound.named[SOUND_FIELD_THUNDER] = SND_THUNDER;
    gameSound.named[SOUND_FIELD_INTRO_MUSIC] = SND_MUSIC;
    played.clear();
    soundCallHook = recordPlay;
    titleFlashes = t_titleFlashes{};
    initMainMenu(&mainMenu);
    // A fixed seed gives the same burst sizes and pauses on each run with the same rand().
    std::srand(7);
    screenFade.init();
  }
  void TearDown() override {
    soundCallHook = nullptr;
    // Queued sprites are flushed before the view is put back, so none are left over for the next
    // test.
    flushPendingSprites();
    renderView = savedView;
    gameWindow.width = gameWindow.height = 0;
    std::memset(gameSound.named, 0, sizeof gameSound.named);
  }
  // Draws one frame. Both clocks get the same dt, so the result does not depend on which of them
  // the drawing reads.
  static void step(float dt = 0.02f) {
    gameDt = dt;
    engineClock.dt = dt;
    drawTitleScreen(&mainMenu, 1);
  }
};

struct MenuList : TitleTest {
  menuList list{};
  // Runs the list for one frame and returns the chosen entry's id, or 0 for none. The sounds are
  // cleared first, so they count for this call alone. The controls and mouse flags are cleared
  // afterwards, so a press lasts one run, while the list keeps its selection.
  int run() {
    played.clear();
    const int id = runMenuList(&list);
    std::memset(&gameControls, 0, sizeof gameControls);
    inputState.mouse.moved = inputState.mouse.leftPressed = 0;
    return id;
  }
};

TEST_F(MenuList, KeysMouseAndSoundsPickAndChooseTheEntries) {
  for (int i = 1; i <= 7; i++) addMenuListEntry(&list, 10 + i, u"entry");
  EXPECT_EQ(list.count, 6) << "a seventh entry is ignored";
  EXPECT_EQ(list.ids[5], 16);
  clearMenuList(&list);
  addMenuListEntry(&list, 7, u"Single player");
  addMenuListEntry(&list, 8, u"Multiplayer");
  struct Case {
    const char* what;
    // A mouseX of -1 means a case without the mouse.
    int right, left, accept, mouseX, mouseY, click;
    // The selection is an index and chosen an id: entry 0 has id 7.
    int selection, chosen, moves, accepts;
  } cases[] = {
      {"Right moves to the second", 1, 0, 0, -1, -1, 0, 1, 0, 1, 0},
      {"Right on the second keeps it", 1, 0, 0, -1, -1, 0, 1, 0, 0, 0},
      {"Left back to the first", 0, 1, 0, -1, -1, 0, 0, 0, 1, 0},
      {"Left on the first keeps it", 0, 1, 0, -1, -1, 0, 0, 0, 0, 0},
      {"accept chooses the selection", 0, 0, 1, -1, -1, 0, 0, 7, 0, 1},
      {"the mouse at entry 2's left edge selects it", 0, 0, 0, 208, 711, 0, 1, 0, 1, 0},
      {"its right edge is entry 2's too", 0, 0, 0, 409, 760, 0, 1, 0, 0, 0},
      {"below the box selects nothing", 0, 0, 0, 208, 761, 0, 1, 0, 0, 0},
      {"a left click on the first chooses it", 0, 0, 0, 20, 730, 1, 0, 7, 1, 1},
  };
  // The cases share one list and must run in this order: each starts from the selection the one
  // before it left, as "Right on the second" needs the first case's move.
  for (const Case& c : cases) {
    gameControls.menuRight = c.right;
    gameControls.menuLeft = c.left;
    gameControls.menuAccept = c.accept;
    if (c.mouseX >= 0) {
      inputState.mouse.x = c.mouseX;
      inputState.mouse.y = c.mouseY;
      inputState.mouse.moved = 1;
    } else {
      inputState.mouse.x = inputState.mouse.y = -100;
    }
    // The click case also moves the mouse, so a single run selects the first entry with one move
    // sound and chooses it with one accept sound.
    inputState.mouse.leftPressed = c.click;
    EXPECT_EQ(run(), c.chosen) << c.what;
    EXPECT_EQ(list.selection, c.selection) << c.what;
    EXPECT_EQ(count(SND_MOVE), c.moves) << c.what;
    EXPECT_EQ(count(SND_ACCEPT), c.accepts) << c.what;
  }
  // The third entry's box (410 .. 611, 711 .. 760) on a list of three.
  addMenuListEntry(&list, 3, u"Options");
  // Entry 2 ends at x = 409, so 410 checks the border between the two boxes.
  inputState.mouse.x = 410;
  inputState.mouse.y = 711;
  inputState.mouse.moved = 1;
  run();
  EXPECT_EQ(list.selection, 2);
  inputState.mouse.x = 611;
  inputState.mouse.moved = 1;
  run();
  EXPECT_EQ(list.selection, 2);
}

TEST_F(TitleTest, TheVersionTextAndTheAgeLabel) {
  wchar text[32];
  // 15006 splits into 1, 50 and 06, and the last part loses its leading zero.
  titleVersionText(text, 32, 15006);
  EXPECT_EQ(std::u16string(text), u"v1.50.6");
  config.children = 0;
  EXPECT_EQ(std::u16string(titleAgeLabel()), u"+16");
  config.children = 1;
  EXPECT_EQ(std::u16string(titleAgeLabel()), u"+12");
}

TEST_F(TitleTest, TheTitleSoundPlaysOnceInTheFrameTheScreenTimePassesOneSecond) {
  int soundFrame = -1;
  for (int f = 0; f < 100; f++) {
    const float before = mainMenu.screenTime;
    step();
    // The step sum is a float, so the test does not name a frame; it checks that this step took
    // the time from at most 1 to above 1.
    if (count(SND_TITLE) && soundFrame < 0) {
      soundFrame = f;
      EXPECT_LE(before, 1.0f);
      EXPECT_GT(mainMenu.screenTime, 1.0f);
    }
    if (mainMenu.screenTime <= 1) {
      EXPECT_TRUE(screenFade.isOpaque()) << "held opaque for the first second";
      EXPECT_EQ(mainMenu.introTimer, 0);
    }
  }
  EXPECT_EQ(count(SND_TITLE), 1);
  EXPECT_GT(soundFrame, 0);
  EXPECT_EQ(screenFade.target, 0);
  // Four times the game clock after the first second.
  const float timer = mainMenu.introTimer;
  step(0.02f);
  EXPECT_NEAR(mainMenu.introTimer - timer, 0.08f, 1e-5);
}

TEST_F(TitleTest, TheLogosBurstIsSpawnedOnceWhenTheIntroTimerPassesFortySeven) {
  // Past the first second, so the intro timer runs. It gains 0.08 a step and passes 47 on the
  // seventh: 46.5 + 7 * 0.08 = 47.06.
  mainMenu.screenTime = 2;
  mainMenu.introTimer = 46.5f;
  int burstFrame = -1;
  for (int f = 0; f < 40; f++) {
    const int before = mainMenu.titleEffects.count;
    const float was = mainMenu.introTimer;
    step(0.02f);
    // The burst adds 21 + 126 = 147 records in one frame, so a jump of more than 100 marks it.
    if (mainMenu.titleEffects.count > before + 100) {
      EXPECT_EQ(burstFrame, -1) << "spawned twice";
      burstFrame = f;
      EXPECT_LE(was, 47.0f);
      EXPECT_GT(mainMenu.introTimer, 47.0f);
      int glows = 0, sparks = 0;
      for (int i = 0; i < mainMenu.titleEffects.count; i++) {
        const effectRecord* e = effectAt(&mainMenu.titleEffects, i);
        // The records are told apart by their lifetime, and each comparison adds 0 or 1.
        glows += e->totalLife == 0.3f;
        sparks += e->totalLife >= 1.5f;
      }
      EXPECT_EQ(glows, 21);
      EXPECT_EQ(sparks, 126);
    }
  }
  EXPECT_GE(burstFrame, 0);
}

TEST_F(TitleTest, FlashesComeOnlyAfterFiftyOneInBurstsOfTwoToSevenWithPausesOfTwoToSix) {
  mainMenu.screenTime = 2;
  mainMenu.introTimer = 40;
  int flashesInBurst = 0, bursts = 0, burstSize = 0;
  // 60 s of game time; the timer gains 0.04 a step, so it takes about 275 steps to get from 40 to
  // 51.
  for (int f = 0; f < 6000; f++) {
    const int pendingBefore = titleFlashes.pending;
    const float flashBefore = titleFlashes.flash;
    step(0.01f);
    if (mainMenu.introTimer <= 51) {
      EXPECT_EQ(titleFlashes.flash, 0) << "at " << mainMenu.introTimer;
      EXPECT_EQ(count(-SND_THUNDER), 0) << "at " << mainMenu.introTimer;
    }
    // Pending rising from 0 starts a burst. In that frame the flash has only faded by the step's
    // 0.01, down to 0 at the lowest.
    if (pendingBefore == 0 && titleFlashes.pending > 0) {
      burstSize = titleFlashes.pending;
      EXPECT_GE(burstSize, 2);
      EXPECT_LE(burstSize, 7);
      EXPECT_EQ(titleFlashes.flash, std::max(0.0f, flashBefore - 0.01f)) << "the burst's sound comes first";
    }
    // Each drop of pending is one flash, with a new strength from 0.5 up to but not including 1.5.
    if (titleFlashes.pending < pendingBefore) {
      flashesInBurst++;
      EXPECT_GE(titleFlashes.flash, 0.5f);
      EXPECT_LT(titleFlashes.flash, 1.5f);
    }
    if (pendingBefore > 0 && titleFlashes.pending == 0) {
      EXPECT_EQ(flashesInBurst, burstSize);
      EXPECT_GE(titleFlashes.timer, 2.0f);
      EXPECT_LE(titleFlashes.timer, 6.0f);
      flashesInBurst = 0;
      bursts++;
    }
  }
  EXPECT_GE(bursts, 3);
  // A burst still under way has played its sound but is not yet in bursts, hence the extra 1.
  EXPECT_EQ(count(-SND_THUNDER), bursts + (titleFlashes.pending > 0 ? 1 : 0)) << "one sound a burst";
}

TEST_F(TitleTest, AtExactlyThirtyBothTheFirstAndTheThirdLayersDraw) {
  // The mask gives layers 1 to 4 the bits 1, 2, 4 and 8. Both limits include 30, so the first and
  // third layers overlap at exactly that time.
  struct { float t; uint32_t layers; } cases[] = {{29.9f, 1 | 2}, {30.0f, 1 | 2 | 4}, {30.1f, 2 | 4}, {41.0f, 2 | 4 | 8}};
  for (const auto& c : cases) {
    mainMenu.screenTime = 0.5f;  // the timer holds still in the first second
    mainMenu.introTimer = c.t;
    step(0.0f);
    EXPECT_EQ(titleLayersDrawn, c.layers) << "at " << c.t;
  }
}

}  // namespace
