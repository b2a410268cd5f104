// The humanoid step's movement block on the sample world's "brom": walking speed by the held
// item and the status effects, jumps by type, worn boots and the map, the stairs pause on engine
// time, and the block as sub-message 7 carries it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/core/clock.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/player_sync.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/humanoid_step.h"
#include "game/rules/creatures/movement.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"

namespace {

// Puts the creature of seat 0's player into a chosen state, runs fillHumanoidMoveBlock or the
// whole step on it, and reads the movement fields back. The tests write effects, held item, type
// values and pad directly, so they depend on effect() and hold() to leave the creature consistent.
// The map id and the two clocks are globals shared with other tests, and TearDown puts them back
// to 0. The last two tests cover the packed form of the block and the pad handling around it.
struct HumanoidBlock : SampleWorldTest {
  bicho* b = nullptr;
  // These two live in the fixture because the creature keeps pointers to them: b->heldItem points
  // at heldItem, which points at held.
  itemType held{};
  item heldItem{};
  void SetUp() override {
    SampleWorldTest::SetUp();
    newGameWorld(&gameCore, 0);
    b = players.seats[0].protaPtr->creature;
    ASSERT_NE(b, nullptr);
  }
  void TearDown() override {
    theWorldMap.mapId = 0;
    engineClock.dt = gameDt = 0;
    SampleWorldTest::TearDown();
  }
  // Writing the timers by hand goes round the normal way of starting an effect, so
  // countActiveEffects has to follow to bring the creature's count in line.
  void effect(int slot, int strength = 0) {
    b->effectTimer[slot] = 5;
    b->effectDuration[slot] = 10;
    b->effectStrength[slot] = strength;
    countActiveEffects(b);
  }
  void hold(int subtype) {
    held.subtype = subtype;
    heldItem.type = &held;
    b->heldItem = &heldItem;
  }
};

TEST_F(HumanoidBlock, WalkingSpeedByTypeHeldItemAndEffects) {
  // The base is 150. Two-handed halves it, effect 45 gives 150 * 1.5 = 225, effect 100 150 * 1.25
  // = 187.5 and effect 66 150 * 0.75 = 112.5. Effect 33 counts with a subtype-4 item and not with
  // subtype 3. In the last case effect 45 runs too, and the speed is still exactly 15.
  struct Case {
    const char* what;
    std::function<void(HumanoidBlock&)> set;
    float speed;
  } cases[] = {
      {"brom walks", [](HumanoidBlock&) {}, 150},
      {"pursuing it runs", [](HumanoidBlock& t) { t.b->pursuing = 1; }, 220},
      {"two-handed", [](HumanoidBlock& t) { t.b->twoHanded = 1; }, 75},
      {"effect 45", [](HumanoidBlock& t) { t.effect(45); }, 225},
      {"effect 100", [](HumanoidBlock& t) { t.effect(100); }, 187.5f},
      {"effect 33 with a subtype-4 item", [](HumanoidBlock& t) { t.effect(33, 25); t.hold(4); }, 300},
      {"effect 33 with another item", [](HumanoidBlock& t) { t.effect(33, 25); t.hold(3); }, 150},
      {"effect 66", [](HumanoidBlock& t) { t.effect(66); }, 112.5f},
      {"effect 85 whatever came before", [](HumanoidBlock& t) { t.effect(45); t.effect(85); }, 15},
  };
  for (const Case& c : cases) {
    // The whole creature is copied and put back after the case, which also undoes effect timers,
    // the pursuing flag and the heldItem pointer.
    const bicho saved = *b;
    c.set(*this);
    fillHumanoidMoveBlock(b);
    EXPECT_FLOAT_EQ(b->moveSpeed, c.speed) << c.what;
    EXPECT_EQ(b->canJump, 1) << c.what;
    EXPECT_EQ(b->canClimb, 1) << c.what;
    EXPECT_FLOAT_EQ(b->climbSpeed, 100) << c.what;
    *b = saved;
  }
}

TEST_F(HumanoidBlock, JumpsByTypeBootsAndMap) {
  item* shirt = b->bag ? &b->bag->items[0] : nullptr;
  ASSERT_NE(shirt, nullptr);
  ASSERT_EQ(shirt->state, ITEM_WORN);
  // This type entry is reached through a pointer, so giving it another id changes it outside the
  // creature; restoring *b does not undo that.
  itemType* shirtType = shirt->type;
  const int32_t shirtId = shirtType->id;
  // Worn boots add 20 to both speeds, 85 to 105 and 400 to 420, and carrying them adds nothing.
  // The map adds 40 and 80, but not for a creature whose protaId is 0. The lambdas capture the
  // shirt pointers by value and write through them.
  struct Case {
    const char* what;
    std::function<void(HumanoidBlock&)> set;
    float jx, jy;
  } cases[] = {
      {"defaults", [](HumanoidBlock&) {}, 85, 400},
      {"the type's own", [](HumanoidBlock& t) { t.b->typeCopy.speedParam3 = 60; t.b->typeCopy.speedParam4 = 300; }, 60, 300},
      {"effect 85", [](HumanoidBlock& t) { t.effect(85); }, 15, 100},
      {"boots worn", [=](HumanoidBlock&) { shirtType->id = 6491; }, 105, 420},
      {"boots carried", [=](HumanoidBlock&) { shirtType->id = 6491; shirt->state = ITEM_CARRIED; }, 85, 400},
      {"the high-jump map", [](HumanoidBlock&) { theWorldMap.mapId = 21987; }, 125, 480},
      {"a world creature on it", [](HumanoidBlock& t) { theWorldMap.mapId = 21987; t.b->protaId = 0; }, 85, 400},
  };
  for (const Case& c : cases) {
    const bicho saved = *b;
    c.set(*this);
    fillHumanoidMoveBlock(b);
    EXPECT_FLOAT_EQ(b->jumpSpeedX, c.jx) << c.what;
    EXPECT_FLOAT_EQ(b->jumpSpeedY, c.jy) << c.what;
    *b = saved;
    // The item, its type and the map id lie outside the saved creature, so each needs its own
    // reset or the boots would leak into the next case.
    shirtType->id = shirtId;
    shirt->state = ITEM_WORN;
    theWorldMap.mapId = 0;
  }
}

TEST_F(HumanoidBlock, StairsShutForAThirdOfASecondOfEngineTime) {
  b->state = BICHO_IN_AIR;
  // In the air now but on the stairs at the last send: this difference is what marks the creature
  // as having just left them and starts the pause.
  b->lastSentState = BICHO_ON_STAIRS;
  b->padPressed[PAD_UP] = 1;
  engineClock.dt = 0.15f;
  gameDt = 0.075f;  // a slowed game: the pause still runs on the engine's clock
  fillHumanoidMoveBlock(b);
  EXPECT_EQ(b->canUseStairs, 0);
  // One engine frame of 0.15 s is half of the 0.3 s pause. A timer run on gameDt would have moved
  // by 0.075 instead.
  EXPECT_FLOAT_EQ(b->stairsTimer, 0.15f);
  // Without this the creature would count as leaving the stairs again, and the second call would
  // start the pause anew.
  b->lastSentState = BICHO_IN_AIR;
  fillHumanoidMoveBlock(b);
  EXPECT_EQ(b->stairsTimer, 0);
  EXPECT_EQ(b->canUseStairs, 1) << "0.3 s of engine time later";
  b->padPressed[PAD_UP] = 0;
  fillHumanoidMoveBlock(b);
  EXPECT_EQ(b->canUseStairs, 0) << "only in the frame up is pressed";
  // Up is pressed again so that the attack phase is the one thing left that can shut the stairs.
  b->padPressed[PAD_UP] = 1;
  b->attackPhase = 1;
  fillHumanoidMoveBlock(b);
  EXPECT_EQ(b->canUseStairs, 0) << "not while attacking";
}

TEST_F(HumanoidBlock, TheBlockReadsBackFieldByField) {
  b->canJump = 1;
  b->canClimb = 0;
  b->canUseStairs = 1;
  b->armed = 1;
  // The fractions .5, .25, .75 and .125 are exact in a float, so a field cut to a whole number or
  // swapped with another shows up.
  b->moveSpeed = 150.5f;
  b->jumpSpeedX = 85.25f;
  b->jumpSpeedY = 400.75f;
  b->climbSpeed = 100.125f;
  uint8_t raw[PROTA_MOVE_HEAD_SIZE];
  // The buffer starts as 0xEE, so a byte that packMoveHead leaves unwritten cannot pass for a
  // zero.
  std::memset(raw, 0xEE, sizeof raw);
  packMoveHead(b, raw);
  EXPECT_EQ(raw[0], 1);
  EXPECT_EQ(raw[1], 0);
  EXPECT_EQ(raw[2], 1);
  EXPECT_EQ(raw[3], 1);
  // Four flag bytes and four 4-byte floats fill bytes 0 to 19; the four bytes after them must be
  // written as 0.
  for (int i = 20; i < 24; i++) EXPECT_EQ(raw[i], 0) << i;
  movementAbilities m{};
  unpackMoveHead(raw, &m);
  EXPECT_EQ(m.move.canJump, 1);
  EXPECT_EQ(m.move.canClimb, 0);
  EXPECT_EQ(m.move.canUseStairs, 1);
  EXPECT_EQ(m.armed, 1);
  EXPECT_FLOAT_EQ(m.move.moveSpeed, 150.5f);
  EXPECT_FLOAT_EQ(m.move.jumpSpeedX, 85.25f);
  EXPECT_FLOAT_EQ(m.move.jumpSpeedY, 400.75f);
  EXPECT_FLOAT_EQ(m.move.climbSpeed, 100.125f);
}

TEST_F(HumanoidBlock, APlayersUseFlagActsOnlyAsAPress) {
  b->pad[PAD_USE] = 1;
  // Right is held along with use for contrast: the step clears the use flag and leaves right set,
  // so in the second step use is a new press and right is not.
  b->pad[PAD_RIGHT] = 1;
  updateHumanoidBicho(b);
  EXPECT_EQ(b->padPressed[PAD_USE], 1u);
  EXPECT_EQ(b->pad[PAD_USE], 0u);
  EXPECT_EQ(b->canAct, 1u);
  EXPECT_EQ(b->weaponBoxFrame, 7);
  b->pad[PAD_USE] = 1;
  updateHumanoidBicho(b);
  EXPECT_EQ(b->padPressed[PAD_USE], 1u) << "pressed again: the flag was dropped after the last step";
  EXPECT_EQ(b->padPressed[PAD_RIGHT], 0u) << "held since the last step";
  // A body the view drove this frame does not move by itself.
  const float x = b->x;
  b->viewDriven = 1;
  // A frame of real length, so that a body which did move would end at another x.
  gameDt = engineClock.dt = 0.04f;
  b->state = BICHO_WALKING;
  updateHumanoidBicho(b);
  EXPECT_FLOAT_EQ(b->x, x);
  // The counterpart: same state, same held right key, and with viewDriven off the body does move
  // to the right.
  b->viewDriven = 0;
  updateHumanoidBicho(b);
  EXPECT_GT(b->x, x);
}

}  // namespace
