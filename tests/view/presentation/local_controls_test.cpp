// The local prota's controls on the sample world's start room: the quick-slot keys take space
// and jump, panic swaps left and right, slowing scales the step, and who may start an action.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/local_controls.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/world_build.h"
#include "tests/common/sample_content.h"

namespace {

// Virtual-key codes. press() adds each one to KEY_VK to find its place in the input state's key
// arrays.
constexpr int VK_SPACE = 32, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39;

// Shares one started world among the helpers: SetUp copies the local replica into start, and
// press() writes that copy back, so position, state and effects left by one case do not reach the
// next.
struct LocalControls : SampleWorldTest {
  bichoClient start{};
  void SetUp() override {
    SampleWorldTest::SetUp();
    setConfigDefaults(&config);
    configPadMap.setDefaults();
    resetInput(&gameControls);
    newGameWorld(&gameCore, 0);
    ASSERT_TRUE(playOpening());
    updateWorld();
    // The local replica is checked and copied only after the opening, a world update and this
    // message pass have run.
    processFrameMessages(&theGameView);
    ASSERT_NE(localReplica, nullptr);
    start = *localReplica;
    // A fixed frame of 0.04 s makes the steps exact: at the speed of 150 set in press(), one frame
    // walks 150 * 0.04 = 6 px.
    gameDt = engineClock.dt = 0.04f;
    inViewPass = 1;
  }
  void TearDown() override {
    inViewPass = 0;
    std::memset(&inputState, 0, sizeof inputState);
    resetInput(&gameControls);
    gameDt = engineClock.dt = 0;
    SampleWorldTest::TearDown();
  }
  // Fresh replica and controls, with these keys going down this frame.
  bichoClient* press(std::initializer_list<int> keys) {
    *localReplica = start;
    // The abilities are filled in after the reset, so that it cannot overwrite them.
    resetLocalProta();
    localProta.abilities.move.canJump = 1;
    localProta.abilities.move.moveSpeed = 150;
    localProta.abilities.move.jumpSpeedY = 400;
    localProta.abilities.armed = 1;
    std::memset(&inputState, 0, sizeof inputState);
    // Each key counts both as held and as newly pressed this frame.
    for (int vk : keys) inputState.held[KEY_VK + vk] = inputState.pressed[KEY_VK + vk] = 1;
    return localReplica;
  }
  static void effect(bichoClient* r, int slot, float left, float duration, int power) {
    r->effectTimer[slot] = left;
    r->effectDuration[slot] = duration;
    r->effectPower[slot] = power;
  }
};

TEST_F(LocalControls, QuickSlotKeysTakeSpaceAndJump) {
  struct Case {
    const char* what;
    std::function<void()> set;
    bool acts;
  } cases[] = {
      {"nothing else down", [] {}, true},
      {"a shortcut code this frame", [] { gameControls.shortcutCode = 21; }, false},
      {"a pad combination", [] { gameControls.padCombo = 3; }, false},
      {"pad slot 6 held", [] { inputState.padHeld.active[configPadMap.entry[6]] = 1; }, false},
      {"pad slot 4 held", [] { inputState.padHeld.active[configPadMap.entry[4]] = 1; }, false},
  };
  for (const Case& c : cases) {
    resetInput(&gameControls);
    // press() clears the whole input state, so it must run before the case's set(), which may mark
    // a pad slot as held. The shortcut code and pad combination live in gameControls instead,
    // hence the separate reset above.
    bichoClient* r = press({VK_SPACE, VK_UP});
    c.set();
    readProtaControls(r, 1);
    EXPECT_EQ(r->state == BICHO_IN_AIR, c.acts) << c.what << ": the jump";
    EXPECT_EQ(r->aimKind == 1, c.acts) << c.what << ": the aim";
    EXPECT_EQ(localProta.held[CONTROL_SPACE] != 0, c.acts) << c.what;
    EXPECT_EQ(localProta.held[CONTROL_UP], 1u) << c.what << ": up is no quick-slot control";
  }
  resetInput(&gameControls);
  bichoClient* r = press({VK_SPACE, VK_UP});
  readProtaControls(r, 0);
  EXPECT_EQ(r->state, BICHO_IDLE) << "not enabled: nothing is read";
  EXPECT_EQ(localProta.held[CONTROL_UP], 0u);
}

TEST_F(LocalControls, PanicWalksTheOtherWayAndSlowingScalesTheStep) {
  bichoClient* r = press({VK_LEFT});
  // Effect 47 turns the left key into a walk to the right: facing becomes 1 and x grows by the
  // full 6 px.
  effect(r, 47, 5, 10, 0);
  readProtaControls(r, 1);
  EXPECT_EQ(r->facing, 1);
  EXPECT_FLOAT_EQ(r->x, start.x + 6);
  EXPECT_EQ(localProta.held[CONTROL_RIGHT], 1u) << "the message carries the flag the body walked by";

  // The steps are 6 px times 1, 0.5, 0.2 and 1. Power 200 still leaves a fifth of the step, and a
  // negative power gives no extra speed.
  struct Case {
    int power;
    float step;
  } cases[] = {{0, 6}, {100, 3}, {200, 1.2f}, {-50, 6}};
  for (const Case& c : cases) {
    r = press({VK_RIGHT});
    effect(r, 73, 5, 10, c.power);
    readProtaControls(r, 1);
    EXPECT_NEAR(r->x - start.x, c.step, 1e-4) << "power " << c.power;
    // press() does not set the delta again, so a scaled value left behind would shorten the next
    // case's step.
    EXPECT_FLOAT_EQ(gameDt, 0.04f) << "the delta comes back";
  }
}

TEST_F(LocalControls, WhoMayStartAnAction) {
  itemType* bow = nullptr;
  // The search starts at 1 because index 0 serves below as holding nothing.
  for (int i = 1; i < itemTypes.count && !bow; i++)
    if (itemTypes.records[i].subtype == 6) bow = &itemTypes.records[i];
  static itemType madeBow;
  int bowIndex = bow ? int(bow - itemTypes.records) : 0;
  if (!bow) {
    // The sample table has no bow: the last record stands in for one.
    bowIndex = itemTypes.count - 1;
    // Keeps the record as it was before its subtype is changed in the shared table.
    madeBow = itemTypes.records[bowIndex];
    itemTypes.records[bowIndex].subtype = 6;
  }
  // State 120 may act with empty hands but not with a bow, while state 0 may act with either.
  struct Case {
    int state;
    bool holdsBow;
    bool may;
  } cases[] = {{0, false, true},    {101, false, true},   {120, false, true}, {104, false, false},
               {109, false, false}, {112, false, false},  {116, false, false}, {120, true, false},
               {0, true, true}};
  for (const Case& c : cases) {
    bichoClient r = start;
    r.state = c.state;
    r.heldItemType = c.holdsBow ? bowIndex : 0;
    EXPECT_EQ(protaCanAct(&r), c.may) << c.state << (c.holdsBow ? " with a bow" : "");
  }
  // The checks above are EXPECTs, which do not leave the function, so this restore is reached even
  // when a case fails.
  if (!bow) itemTypes.records[bowIndex] = madeBow;
}

}  // namespace
