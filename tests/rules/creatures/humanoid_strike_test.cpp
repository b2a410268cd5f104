// The humanoid step's attacks on the sample world's "brom": strike rectangles by the held type
// and the type's offsets, the damage, flags and extra zones of a strike, the attack phases and
// their delays, the effects that take the controls, and the body frames.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/humanoid_step.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/step_calls.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "engine/render/texture.h"
#include "tests/common/sample_content.h"

namespace {

// Catches the zones that updateHumanoidBicho lays, through curHitZones, and stands at file scope
// so that capture-free lambdas and runStrike can reach it. The tests set a creature's type,
// weapon, effects and attack phase, run one or more steps and read rectangles, damage, flags and
// ids from here. A step adds to the list, so it is cleared before each step whose zones are
// counted. Attack phase 1 is the wind-up, 2 the strike and 0 rest, and a strike needs its wind-up
// to have run out first.
hitZoneList zones;

// The creature comes from the pool and is no player's body; tests of player behaviour take the
// creature of seat 0 and prepare it themselves. Type, weapon and terrain are members, so a test
// can change them without touching the sample world's own data.
struct HumanoidStrike : SampleWorldTest {
  bicho* b = nullptr;  // a world "brom" at (500, 300), never moved by its step
  bichoType type{};
  itemType weapon{};
  roomTerrain terrain{};
  void SetUp() override {
    SampleWorldTest::SetUp();
    newGameWorld(&gameCore, 0);
    b = allocBicho(&bichoPool);
    ASSERT_NE(b, nullptr);
    initBichoByName(b, "brom", 500, 300);
    // The type is copied out before b->type is turned to the copy. The creature also carries
    // typeCopy by value, so a later change has to go to the one the step reads, or to both.
    type = *b->type;
    // With all four offsets 0 and no body image, the strike rectangle has to come from the marks
    // in the body's picture.
    type.intParam272 = type.intParam276 = type.intParam280 = type.intParam284 = 0;
    type.attackDamageSingle = 25;
    type.scale = 1;
    b->type = &type;
    b->typeCopy = type;
    b->roomTerrain = &terrain;
    b->facing = 1;
    // A view-driven body does not move by itself, so the expected rectangles can be fixed numbers
    // around (500, 300).
    b->viewDriven = 1;
    clearHitZoneList(&zones);
    curHitZones = &zones;
    gameDt = 0.04f;
    gameTime = 0;
    weapon = {};
    weapon.id = 7001;
    weapon.classWord = 1;
    weapon.subtype = 1;
    weapon.damageType = 1;
    weapon.imageIndex = -1;
    weapon.spriteScale = 1;
  }
  void TearDown() override {
    curHitZones = nullptr;
    gameDt = 0;
    gameTime = 0;
    // The lag records are shared by all tests and outlive the fixture, so the values one test sets
    // there must go.
    for (auto& s : mpPlayerRecords.seats) s.lag = 0;
    SampleWorldTest::TearDown();
  }
  void bodyImageType() {
    type.bodyImage = 1;
    b->typeCopy.bodyImage = 1;
  }
  // Resets the whole carried item, which clears the charge and modifier of an earlier case. Set
  // chargeCode or modifier after this call, not before. The weapon type itself keeps its
  // fixedModifier and classWord.
  void hold(int subtype) {
    weapon.subtype = subtype;
    b->weaponItem = {};
    b->weaponItem.type = &weapon;
    b->weaponItem.quantity = 1;
  }
  // The active count has to be refreshed after the timers are written by hand.
  void effect(int slot, int strength = 0) {
    b->effectTimer[slot] = 5;
    b->effectDuration[slot] = 10;
    b->effectStrength[slot] = strength;
    countActiveEffects(b);
  }
  // One step whose wind-up has just run out: the strike begins and lays its zones.
  void strike() {
    clearHitZoneList(&zones);
    // Both the current and the last sent phase are 1, so the step sees a wind-up already under way
    // and not one starting now.
    b->attackPhase = b->lastSentAttackPhase = 1;
    // Ten seconds on the timer against a wind-up of 0 makes the very next step enter phase 2.
    b->attackPhaseTimer = 10;
    b->windUpTime = 0;
    updateHumanoidBicho(b);
    // A failed ASSERT leaves just this helper, not the test that called it.
    ASSERT_EQ(b->attackPhase, 2);
  }
  // The strike's main zone is laid first; charge, modifier and effect zones follow it.
  const hitZone& main() const { return zones.zones[0]; }
};

TEST_F(HumanoidStrike, ABodyImageTypeStrikesByTheHeldSubtype) {
  bodyImageType();
  struct Case {
    const char* what;
    std::function<void(HumanoidStrike&)> set;
    int left, top, right, bottom;
  } cases[] = {
      {"subtype 1 facing right", [](HumanoidStrike& t) { t.hold(1); }, 506, 254, 544, 300},
      {"subtype 1 facing left", [](HumanoidStrike& t) { t.hold(1); t.b->facing = -1; }, 456, 254, 494, 300},
      {"subtype 4", [](HumanoidStrike& t) { t.hold(4); }, 506, 270, 544, 290},
      {"subtype 10, open pieza ahead", [](HumanoidStrike& t) { t.hold(10); }, 522, 270, 580, 290},
      {"subtype 10, a wall ahead",
       [](HumanoidStrike& t) { t.hold(10); t.terrain.piezas[11 * ROOM_ROWS + 3] = PIEZA_WALL; }, 506, 270, 544, 290},
      {"subtype 10, a pillar ahead",
       [](HumanoidStrike& t) { t.hold(10); t.terrain.piezas[11 * ROOM_ROWS + 3] = 3; }, 506, 270, 544, 290},
      {"subtype 10, an open cell of kind 4 ahead",
       [](HumanoidStrike& t) { t.hold(10); t.terrain.piezas[11 * ROOM_ROWS + 3] = 4; }, 522, 270, 580, 290},
      {"subtype 10 under effect 96", [](HumanoidStrike& t) { t.hold(10); t.effect(96); }, 545, 270, 625, 290},
      {"subtype 10 at x 984: the column beyond the room is open",
       [](HumanoidStrike& t) {
         t.hold(10);
         t.b->x = 984;
         // A wall in column 20 leaves the long rectangle as it is: 984 + 22 = 1006 to 984 + 80 =
         // 1064.
         t.terrain.piezas[20 * ROOM_ROWS + 3] = PIEZA_WALL;
       },
       1006, 270, 1064, 290},
      {"offsets facing right",
       [](HumanoidStrike& t) {
         t.hold(1);
         // With a body image each offset moves one edge: 506 + 3 = 509, 254 - 4 = 250, 544 + 5 =
         // 549 and, by the fourth, 300 + 6 = 306.
         t.b->typeCopy.intParam272 = 3, t.b->typeCopy.intParam276 = -4, t.b->typeCopy.intParam280 = 5,
         t.b->typeCopy.intParam284 = 6;
       },
       509, 250, 549, 306},
      {"offsets facing left",
       [](HumanoidStrike& t) {
         t.hold(1);
         t.b->facing = -1;
         // Facing left the offsets are mirrored too: the near edge goes from 494 to 491 and the
         // far edge from 456 to 451.
         t.b->typeCopy.intParam272 = 3, t.b->typeCopy.intParam280 = 5;
       },
       451, 254, 491, 300},
  };
  for (const Case& c : cases) {
    // Position, facing, offsets, terrain and effects are all reset here, since any of them may
    // have been changed by the case before.
    b->x = 500;
    b->facing = 1;
    b->typeCopy.intParam272 = b->typeCopy.intParam276 = b->typeCopy.intParam280 = b->typeCopy.intParam284 = 0;
    for (auto& p : terrain.piezas) p = 0;
    for (auto& t : b->effectTimer) t = 0;
    countActiveEffects(b);
    c.set(*this);
    strike();
    ASSERT_GE(zones.count, 1) << c.what;
    EXPECT_EQ(main().left, c.left) << c.what;
    EXPECT_EQ(main().right, c.right) << c.what;
    EXPECT_EQ(main().top, c.top) << c.what;
    EXPECT_EQ(main().bottom, c.bottom) << c.what;
    // The main zone carries the creature's contactAttackId, the id under which its hit is
    // remembered.
    EXPECT_EQ(main().id, int32_t(b->contactAttackId)) << c.what;
  }
}

// Here the four values are an offset and a size, not shifts of four edges as with a body image,
// and all are multiplied by the scale.
TEST_F(HumanoidStrike, AnUnarmedStrikeTakesTheTypesOffsetsScaled) {
  b->typeCopy.intParam272 = 10;
  b->typeCopy.intParam276 = -40;
  b->typeCopy.intParam280 = 30;
  b->typeCopy.intParam284 = 20;
  b->typeCopy.scale = 1.5f;
  b->typeCopy.intParam256 = 2;
  strike();
  ASSERT_EQ(zones.count, 1);
  // Left is 500 + 10 * 1.5 = 515 and right 515 + 30 * 1.5 = 560. Top is 300 - 40 * 1.5 = 240 and
  // bottom 240 + 20 * 1.5 = 270.
  EXPECT_EQ(main().left, 515);
  EXPECT_EQ(main().right, 560);
  EXPECT_EQ(main().top, 240);
  EXPECT_EQ(main().bottom, 270);
  // Without a weapon the zone's kind comes from the type's intParam256.
  EXPECT_EQ(main().kind, 2);
  EXPECT_EQ(main().weaponSpecial, 0);
  b->facing = -1;
  strike();
  ASSERT_EQ(zones.count, 1);
  // Mirrored around x = 500: the near edge is 500 - 15 = 485 and the far edge 485 - 45 = 440.
  EXPECT_EQ(main().left, 440);
  EXPECT_EQ(main().right, 485);
}

TEST_F(HumanoidStrike, WithoutOffsetsTheBodysMarksGiveTheStrikeAndWithoutMarksThereIsNone) {
  strike();
  ASSERT_EQ(zones.count, 1) << "the strike frame's two 0x00FFFF marks";
  // The creature faces right, so the marked area must lie ahead of its x and rise above its y.
  EXPECT_GT(main().left, 500);
  EXPECT_LT(main().top, 300);
  // The same frame with its marks recoloured: the left edge stays 0 and nothing is laid.
  t_img* img = bichoImageSets.sets[b->typeCopy.imageSet].getImage(7);
  ASSERT_NE(img, nullptr);
  t_colorList* list = img->colors[1];
  ASSERT_NE(list, nullptr);
  // Remembers which entries were changed. The picture belongs to the loaded image set and not to
  // this test, so exactly these entries get their colour back at the end.
  std::vector<int> changed;
  for (uint32_t i = 0; i < list->count; i++)
    if (list->colors[i] == 0x00FFFF) {
      list->colors[i] = 0x123456;
      changed.push_back(int(i));
    }
  // The count confirms that the frame had two marks to begin with, so the missing zone below is
  // due to their removal.
  ASSERT_EQ(changed.size(), 2u);
  strike();
  EXPECT_EQ(zones.count, 0);
  for (int i : changed) list->colors[i] = 0x00FFFF;
}

TEST_F(HumanoidStrike, BodyContactKeepsOneIdAndTakesTheBoxOrTheMarksWidened) {
  // Attack kind 2 makes the body itself strike: the step lays a zone with no attack phase set. It
  // is set on type, while kind and sound are set on typeCopy.
  type.attackKind = 2;
  b->typeCopy.intParam256 = 3;
  b->typeCopy.intParam496 = 17;
  bodyImageType();
  // With a body image the contact zone takes this box as it stands, 480 to 520 across.
  b->boxLeft = 480, b->boxTop = 250, b->boxRight = 520, b->boxBottom = 300;
  clearHitZoneList(&zones);
  updateHumanoidBicho(b);
  ASSERT_EQ(zones.count, 1);
  // Kept to compare with the next step. A new id each step would escape the memory of spent ids,
  // and the contact could hit again in each frame.
  const int32_t id = zones.zones[0].id;
  EXPECT_EQ(zones.zones[0].left, 480);
  EXPECT_EQ(zones.zones[0].right, 520);
  EXPECT_EQ(zones.zones[0].damage, 25);
  EXPECT_EQ(zones.zones[0].kind, 3);
  EXPECT_EQ(zones.zones[0].hitSound, 17);
  EXPECT_EQ(zones.zones[0].flags, 0x4u);
  clearHitZoneList(&zones);
  updateHumanoidBicho(b);
  ASSERT_EQ(zones.count, 1);
  EXPECT_EQ(zones.zones[0].id, id) << "the id stays for the creature's life";

  // Without a body image: the standing frame's two 0x00FFFF marks, widened by the scale.
  type.bodyImage = b->typeCopy.bodyImage = 0;
  b->typeCopy.scale = 1;
  clearHitZoneList(&zones);
  updateHumanoidBicho(b);
  ASSERT_EQ(zones.count, 1);
  const int32_t width = zones.zones[0].right - zones.zones[0].left;
  // The scale widens the marks around their middle, so the centre is noted together with the
  // width.
  const int32_t centre = (zones.zones[0].right + zones.zones[0].left) / 2;
  b->typeCopy.scale = 2;
  clearHitZoneList(&zones);
  updateHumanoidBicho(b);
  ASSERT_EQ(zones.count, 1);
  // Doubling the scale doubles the width and leaves the centre where it was; the tolerance of 1
  // allows for whole-pixel rounding.
  EXPECT_NEAR(zones.zones[0].right - zones.zones[0].left, 2 * width, 1);
  EXPECT_NEAR((zones.zones[0].right + zones.zones[0].left) / 2, centre, 1);
}

TEST_F(HumanoidStrike, DamageFlagsAndTheExtraZonesOfAStrike) {
  bodyImageType();
  // Each case sets up one strike and checks its zones. The plain one gives damage 25 and flags
  // 0x800, and the others differ from it in one respect. Effect 66 gives 25 / 2 = 12 in whole
  // numbers. Effect 101 adds 0x40000 to the flags with subtype 1 and leaves them alone with
  // subtype 2.
  struct Case {
    const char* what;
    std::function<void(HumanoidStrike&)> set;
    std::function<void(HumanoidStrike&)> check;
  } cases[] = {
      {"plain", [](HumanoidStrike& t) { t.hold(1); },
       [](HumanoidStrike& t) {
         ASSERT_EQ(zones.count, 1);
         EXPECT_EQ(t.main().damage, 25);
         EXPECT_EQ(t.main().flags, 0x800u);
         EXPECT_EQ(t.main().kind, 1);
         EXPECT_EQ(t.main().hitsLeft, 1);
         EXPECT_FLOAT_EQ(t.main().rehitInterval, 1.0f);
         EXPECT_EQ(t.main().ownerId, t.b->uniqueId);
       }},
      {"effect 66 halves it", [](HumanoidStrike& t) { t.hold(1); t.effect(66); },
       [](HumanoidStrike&) { EXPECT_EQ(zones.zones[0].damage, 12); }},
      {"effect 37 strength 3 on subtype 10", [](HumanoidStrike& t) { t.hold(10); t.effect(37, 3); },
       [](HumanoidStrike& t) {
         // Strength decides both the number of extra zones and their damage: strength 3 gives two
         // with 15 and 5, strength 1 a single one with 10.
         ASSERT_EQ(zones.count, 3);
         EXPECT_EQ(zones.zones[1].damage, 15);
         EXPECT_EQ(zones.zones[2].damage, 5);
         // The extra zone shares the main zone's id, so both fall under one entry in the memory of
         // spent ids.
         EXPECT_EQ(zones.zones[2].id, int32_t(t.b->contactAttackId));
       }},
      {"effect 37 strength 1 adds one", [](HumanoidStrike& t) { t.hold(10); t.effect(37, 1); },
       [](HumanoidStrike&) {
         ASSERT_EQ(zones.count, 2);
         EXPECT_EQ(zones.zones[1].damage, 10);
       }},
      {"effect 37 on another subtype adds none", [](HumanoidStrike& t) { t.hold(1); t.effect(37, 3); },
       [](HumanoidStrike&) { EXPECT_EQ(zones.count, 1); }},
      {"fire charge", [](HumanoidStrike& t) { t.hold(1); t.b->weaponItem.chargeCode = 10; },
       [](HumanoidStrike& t) {
         ASSERT_EQ(zones.count, 2);
         const hitZone& z = zones.zones[1];
         // The charge's zone has an id of its own, so spending the main zone does not retire it as
         // well.
         EXPECT_EQ(z.id, int32_t(t.b->secondAttackId));
         EXPECT_NE(z.id, zones.zones[0].id);
         // Half of the strike's 25, cut to a whole number.
         EXPECT_EQ(z.damage, 12);
         EXPECT_EQ(z.kind, 7);
         EXPECT_EQ(z.effect, 72);
         EXPECT_EQ(z.effectParam1, 10);
         EXPECT_EQ(z.effectParam2, 10);
         EXPECT_EQ(z.flags, 32u);
         EXPECT_EQ(z.hitSound, 0);
       }},
      {"acid charge", [](HumanoidStrike& t) { t.hold(1); t.b->weaponItem.chargeCode = 14; },
       [](HumanoidStrike&) {
         ASSERT_EQ(zones.count, 2);
         const hitZone& z = zones.zones[1];
         // The acid zone does no damage itself; it is laid for the effect it carries, 5 with
         // parameters 12 and 6.
         EXPECT_EQ(z.damage, 0);
         EXPECT_EQ(z.effect, 5);
         EXPECT_EQ(z.effectParam1, 12);
         EXPECT_EQ(z.effectParam2, 6);
       }},
      {"effect 101 with subtype 1", [](HumanoidStrike& t) { t.hold(1); t.effect(101); },
       [](HumanoidStrike&) { EXPECT_EQ(zones.zones[0].flags, 0x40800u); }},
      {"effect 101 with subtype 2", [](HumanoidStrike& t) { t.hold(2); t.effect(101); },
       [](HumanoidStrike&) { EXPECT_EQ(zones.zones[0].flags, 0x800u); }},
      {"modifier 28 doubles the main zone", [](HumanoidStrike& t) { t.hold(1); t.b->weaponItem.modifier = 28; },
       [](HumanoidStrike&) {
         ASSERT_EQ(zones.count, 2);
         EXPECT_EQ(zones.zones[1].damage, 25);
         // The doubled zone repeats the main zone's damage and id and is marked with 28 in
         // weaponSpecial.
         EXPECT_EQ(zones.zones[1].id, zones.zones[0].id);
         EXPECT_EQ(zones.zones[1].weaponSpecial, 28);
       }},
      {"a fixed modifier 28 too", [](HumanoidStrike& t) { t.hold(1); t.weapon.fixedModifier = 28; },
       [](HumanoidStrike&) { EXPECT_EQ(zones.count, 2); }},
  };
  for (const Case& c : cases) {
    for (auto& e : b->effectTimer) e = 0;
    countActiveEffects(b);
    // hold() renews the carried item but not the weapon type, so a fixed modifier left by an
    // earlier case has to be cleared here.
    weapon.fixedModifier = 0;
    c.set(*this);
    strike();
    c.check(*this);
    // The ASSERTs sit inside strike() and the check lambdas and leave those alone; this ends the
    // test itself.
    if (HasFatalFailure()) return;
  }
  // The slash wave in the frame its strike begins: a second zone 80 px longer, 999 hits; in
  // the strike's later frames (in the air, where the zones stay) none.
  for (auto& e : b->effectTimer) e = 0;
  countActiveEffects(b);
  weapon.fixedModifier = 0;
  hold(1);
  b->weaponItem.chargeCode = 16;
  b->region = 4;
  // The strike lasts a whole second, so the second step of 0.04 s is still in phase 2.
  b->typeCopy.floatParam324 = 1;
  // In the air the main zone is laid in every strike frame. Its presence in the second step shows
  // that the wave alone was left out.
  b->state = BICHO_IN_AIR;
  strike();
  ASSERT_EQ(zones.count, 2);
  EXPECT_EQ(zones.zones[1].right, zones.zones[0].right + 80);
  EXPECT_EQ(zones.zones[1].left, zones.zones[0].left);
  EXPECT_EQ(zones.zones[1].hitsLeft, 999);
  EXPECT_EQ(zones.zones[1].areaTile, 4);
  EXPECT_EQ(zones.zones[1].source, 2);
  // Says that the strike had already begun at the last send, so the next step is not its first
  // frame.
  b->lastSentAttackPhase = 2;
  clearHitZoneList(&zones);
  updateHumanoidBicho(b);
  ASSERT_EQ(b->attackPhase, 2);
  EXPECT_EQ(zones.count, 1);
}

// A player's body ignores the type's attack damage and takes the character's weaponDamage, cut to
// a whole number: 33.75 gives 33.
TEST_F(HumanoidStrike, APlayersBodyStrikesWithItsCharactersDamage) {
  prota* p = players.seats[0].protaPtr;
  bicho* body = p->creature;
  // SetUp prepared the pool creature and not this body, so terrain, position and view drive are
  // set again here.
  body->roomTerrain = &terrain;
  body->viewDriven = 1;
  body->x = 500;
  body->y = 300;
  body->facing = 1;
  p->head.weaponDamage = 33.75f;
  clearHitZoneList(&zones);
  body->attackPhase = body->lastSentAttackPhase = 1;
  body->attackPhaseTimer = 10;
  updateHumanoidBicho(body);
  ASSERT_EQ(body->attackPhase, 2);
  ASSERT_EQ(zones.count, 1) << "brom's fist";
  EXPECT_EQ(zones.zones[0].damage, 33);
  // The bare fist reaches from 8 to 32 px ahead of x = 500 and lies 40 to 10 px above y = 300.
  EXPECT_EQ(zones.zones[0].left, 508);
  EXPECT_EQ(zones.zones[0].right, 532);
  EXPECT_EQ(zones.zones[0].top, 260);
  EXPECT_EQ(zones.zones[0].bottom, 290);
}

// How many frames of each phase a strike runs through, and the zones laid in each.
struct PhaseRun {
  // One entry per step; the same index in zoneCounts gives the zones laid in that step.
  std::vector<int> phases;
  std::vector<int> zoneCounts;
};

// Steps the creature a fixed number of times. The list is cleared before each step, so each count
// holds that step's zones alone.
PhaseRun runStrike(bicho* b, int frames) {
  PhaseRun run;
  for (int i = 0; i < frames; i++) {
    clearHitZoneList(&zones);
    updateHumanoidBicho(b);
    run.phases.push_back(b->attackPhase);
    run.zoneCounts.push_back(zones.count);
    b->lastSentAttackPhase = b->attackPhase;  // what the stream refresh does after the pass
  }
  return run;
}

TEST_F(HumanoidStrike, ASwingStandingStrikesInItsFirstFrameAThrustOrAJumpEveryFrame) {
  bodyImageType();
  b->typeCopy.attackInterval = 0.05f;
  // At 0.04 s a step, 0.18 s is four and a half steps, so the strike takes five frames in each
  // case.
  b->typeCopy.floatParam324 = 0.18f;
  struct Case {
    const char* what;
    int32_t state;
    int32_t classWord;
    int zoneFrames;
  } cases[] = {
      {"a swing standing", BICHO_IDLE, 1, 1},
      {"a swing in the air", BICHO_IN_AIR, 1, 5},
      {"a thrust standing", BICHO_IDLE, 4, 5},
  };
  for (const Case& c : cases) {
    hold(1);
    // classWord decides between swing and thrust here: 1 lays its zone once when standing, 4 in
    // all five frames. Being in the air makes the swing behave like the thrust.
    weapon.classWord = c.classWord;
    b->state = c.state;
    // The attack starts at the beginning of its wind-up, so the run shows the whole course. Twelve
    // steps leave room for wind-up, strike and the return to 0.
    b->attackPhase = 1;
    b->lastSentAttackPhase = 0;
    b->attackPhaseTimer = 0;
    PhaseRun run = runStrike(b, 12);
    int strikeFrames = 0, zoneFrames = 0;
    for (size_t i = 0; i < run.phases.size(); i++) {
      // A true comparison adds 1, so these lines count the frames in phase 2 and the frames that
      // laid any zone.
      strikeFrames += run.phases[i] == 2;
      zoneFrames += run.zoneCounts[i] > 0;
    }
    EXPECT_EQ(strikeFrames, 5) << c.what;
    EXPECT_EQ(zoneFrames, c.zoneFrames) << c.what;
    EXPECT_EQ(b->attackPhase, 0) << c.what;
  }
}

TEST_F(HumanoidStrike, AModifier23WeaponChargedWith23StrikesTwiceAtHalfTheDelays) {
  // Halved by the modifier and charge together, 0.4 s of wind-up becomes 0.2 s and 0.2 s of strike
  // 0.1 s, which is about 20 and 11 frames of 0.01 s.
  b->typeCopy.attackInterval = 0.4f;
  b->typeCopy.floatParam324 = 0.2f;
  hold(1);
  // Both fields must be set after hold(), which resets the carried item.
  b->weaponItem.modifier = 23;
  b->weaponItem.chargeCode = 23;
  b->attackPhase = b->lastSentAttackPhase = 1;
  b->attackPhaseTimer = 0;
  gameDt = 0.01f;
  // The two rounds take about 20 + 11 + 21 + 11 = 63 frames, so 100 steps also show the rest that
  // follows.
  PhaseRun run = runStrike(b, 100);
  // Runs of equal phases: wind-up, strike, wind-up, strike, rest.
  std::vector<std::pair<int, int>> runs;
  // Packs the phases into pairs of phase and length, so that 1, 1, 2 becomes (1, 2), (2, 1).
  for (int p : run.phases) {
    if (runs.empty() || runs.back().first != p) runs.push_back({p, 0});
    runs.back().second++;
  }
  ASSERT_GE(runs.size(), 5u);
  EXPECT_EQ(runs[0].first, 1);
  EXPECT_NEAR(runs[0].second, 20, 1) << "0.2 s of wind-up";
  EXPECT_EQ(runs[1].first, 2);
  EXPECT_NEAR(runs[1].second, 11, 1) << "0.1 s of strike";
  EXPECT_EQ(runs[2].first, 1);
  EXPECT_NEAR(runs[2].second, 21, 1);
  EXPECT_EQ(runs[3].first, 2);
  EXPECT_NEAR(runs[3].second, 11, 1);
  EXPECT_EQ(runs[4].first, 0);
  // The double strike uses up the charge.
  EXPECT_EQ(b->weaponItem.chargeCode, 0);
}

TEST_F(HumanoidStrike, APlayersWeaponDelaysLessItsLagGiveTheWindUp) {
  prota* p = players.seats[0].protaPtr;
  bicho* body = p->creature;
  body->viewDriven = 1;
  body->roomTerrain = &terrain;
  body->weaponItem = {};
  body->weaponItem.type = &weapon;
  body->weaponItem.quantity = 1;
  // The type's own interval is 0.3 s and the weapon's wind-up 0.35 s, so the two cannot be
  // confused in the results below.
  ASSERT_FLOAT_EQ(body->typeCopy.attackInterval, 0.3f);
  // Whether a wind-up of (timer before the frame + 0.01 s) has run out.
  auto strikesAfter = [&](float timer) {
    body->windUpTime = 0.35f;  // the weapon's delays, as the statistics give them every frame
    body->strikeTime = 0.2f;
    body->attackPhase = body->lastSentAttackPhase = 1;
    body->attackPhaseTimer = timer - 0.01f;
    gameDt = 0.01f;
    updateHumanoidBicho(body);
    return body->attackPhase == 2;
  };
  // Effect 45 shortens the wind-up to 0.35 * 0.75 = 0.2625 and a lag of 0.1 takes it to 0.25. A
  // lag that is negative or not a number must leave 0.35 as it is: subtracting -5 would lengthen
  // the wind-up to 5.35 s, and ordered comparisons with NaN are false.
  struct Case {
    const char* what;
    std::function<void()> set;
    float windUp;
  } cases[] = {
      {"the weapon's own", [] {}, 0.35f},
      {"effect 45", [&] { body->effectTimer[45] = 5; countActiveEffects(body); }, 0.2625f},
      {"a lag of 0.1", [] { mpPlayerRecords.seats[0].lag = 0.1f; }, 0.25f},
      {"a lag of NaN", [] { mpPlayerRecords.seats[0].lag = std::numeric_limits<float>::quiet_NaN(); }, 0.35f},
      {"a lag of -5", [] { mpPlayerRecords.seats[0].lag = -5; }, 0.35f},
  };
  for (const Case& c : cases) {
    for (auto& e : body->effectTimer) e = 0;
    countActiveEffects(body);
    mpPlayerRecords.seats[0].lag = 0;
    c.set();
    // The wind-up is pinned from both sides: 0.005 s before its end no strike may begin, 0.005 s
    // after it must have begun.
    EXPECT_FALSE(strikesAfter(c.windUp - 0.005f)) << c.what;
    EXPECT_TRUE(strikesAfter(c.windUp + 0.005f)) << c.what;
  }
}

TEST_F(HumanoidStrike, PanicRunsByIdAndGameTimeAndTheUseFlagOfAPlayerIsOnePress) {
  effect(47);
  struct Case {
    uint32_t id;
    float time;
    bool left, right;
  } cases[] = {{3, 0, false, true}, {3, 0.5f, false, false}, {3, 1.0f, true, false}, {6, 0, true, false}};
  for (const Case& c : cases) {
    b->uniqueId = c.id;
    gameTime = c.time;
    // Set again for each case, so that the check for 0 proves the panic takes the pursuit away in
    // that step.
    b->pursuing = 1;
    updateHumanoidBicho(b);
    EXPECT_EQ(b->pad[PAD_LEFT] != 0, c.left) << c.id << " at " << c.time;
    EXPECT_EQ(b->pad[PAD_RIGHT] != 0, c.right) << c.id << " at " << c.time;
    EXPECT_EQ(b->canAct, 0u);
    EXPECT_EQ(b->pursuing, 0u);
  }

  bicho* body = players.seats[0].protaPtr->creature;
  body->viewDriven = 1;
  // The call record may still hold calls from the steps above, and the count below must cover the
  // two player steps alone.
  clearStepCalls();
  body->pad[PAD_USE] = 1;
  // The first step acts on the flag and drops it, so the second finds none and the pick-up is
  // asked for once.
  updateHumanoidBicho(body);
  updateHumanoidBicho(body);
  EXPECT_EQ(countStepCalls(CALL_PICK_UP, body->uniqueId), 1);
  EXPECT_EQ(body->pad[PAD_USE], 0u);
}

TEST_F(HumanoidStrike, TheSampleBodyShowsItsStandingWalkingCrouchingAndLadderFrames) {
  t_idb* set = &bichoImageSets.sets[b->typeCopy.imageSet];
  // Walking advances one frame each 1/12 s, from 1 to 4. On the ladder the height decides, one
  // frame for every 8 px: 288 shows 13, 296 shows 14, 304 shows 15 and 312 shows 16.
  struct Case {
    int32_t state;
    float timer;
    float y;
    int frame;
  } cases[] = {
      {BICHO_IDLE, 0, 300, 0},          {BICHO_WALKING, 0, 300, 1},      {BICHO_WALKING, 1.0f / 12, 300, 2},
      {BICHO_WALKING, 2.0f / 12, 300, 3}, {BICHO_WALKING, 3.0f / 12, 300, 4}, {BICHO_CROUCHING, 0, 300, 10},
      {BICHO_ON_LADDER, 0, 288, 13},    {BICHO_ON_LADDER, 0, 296, 14},   {BICHO_ON_LADDER, 0, 304, 15},
      {BICHO_ON_LADDER, 0, 312, 16},
  };
  for (const Case& c : cases) {
    b->state = c.state;
    // The extra 0.001 s keeps the timer clear of the exact frame boundary, where float rounding
    // could pick the frame before.
    b->stateTimer = c.timer + 0.001f;
    b->y = c.y;
    updateHumanoidBicho(b);
    EXPECT_EQ(b->sprite.image, set->getImage(c.frame)) << c.state << " " << c.timer;
    // A handX of -1 stands for no hand position, which is what each of these states must leave.
    EXPECT_EQ(b->handX == -1, true) << "no hand outside a strike";
  }
}

}  // namespace
