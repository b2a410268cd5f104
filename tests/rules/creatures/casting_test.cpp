// The casting states and the missile releases of a humanoid, spell impacts and the area spells,
// on the sample world's types in the archer's room (40 ms frames).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/clock.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/creature_services.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/humanoid_missiles.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/spell_impact.h"
#include "game/rules/creatures/fx_records.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"

namespace {

// Drives one humanoid creature through its cast in 0.04 s frames and checks what leaves it. The
// fixture builds the world, borrows the room's archer and gives it a hand-made spell; castFrame
// runs updateHumanoidCasting, which names the shot due, and hands that to releaseHumanoidShot,
// which puts flying items into the room. Other tests call the release, spellImpact or the area
// spawners directly and read the results from the room's items, hit zones, sounds and registro.
// Item types and the room's terrain are shared, so a test that edits one saves it first and puts
// it back.
constexpr float FRAME = 0.04f;

struct Casting : SampleWorldTest {
  room* r = nullptr;
  bicho* archer = nullptr;
  itemType spell{};
  itemType missile{};
  void SetUp() override {
    SampleWorldTest::SetUp();
    setenv("MORVAK_TEST_START", "11 7 0 100 480", 1);
    newGameWorld(&gameCore, 0);
    r = players.seats[0].protaPtr->currentRoom;
    ASSERT_NE(r, nullptr);
    setCurrentRoom(r);
    archer = findRoomBichoByName(&r->bichos, "arquero");
    ASSERT_NE(archer, nullptr);
    archer->state = BICHO_IDLE;
    archer->targetId = 0;
    gameDt = engineClock.dt = FRAME;
    // A spell whose missile is a copy of the arrow type, named so the room's items can make it.
    missile = *findItemTypeByName("flecha");
    spell = {};
    spell.id = 7300;
    std::snprintf(spell.name, sizeof spell.name, "hechizo");
    spell.castTime = 0.8f;
    spell.castSound = 5;
    spell.linkedItemType = findItemTypeByName("flecha");
    clearRoomItems();
  }
  void TearDown() override {
    setCurrentRoom(nullptr);
    gameDt = engineClock.dt = 0;
    unsetenv("MORVAK_TEST_START");
    SampleWorldTest::TearDown();
  }
  // Dropping the count is enough: the old entries stay in the array, but the loops here stop at
  // the count. Pointers taken from flying() earlier then refer to slots that the next release may
  // fill again.
  void clearRoomItems() { r->items.count = 0; }
  std::vector<const item*> flying(const char* name = "flecha") const {
    std::vector<const item*> out;
    for (int i = 0; i < r->items.count; i++) {
      const item& it = r->items.items[i];
      if (it.type && !std::strcmp(it.type->name, name) && it.state == ITEM_FLYING) out.push_back(&it);
    }
    return out;
  }
  // One frame of the casting states and the release, as the humanoid step runs them.
  int castFrame() {
    // updateHumanoidCasting reports the release due in this frame through shot, and SHOT_NONE
    // means there is none. The return value is the growth of the item list, so a volley of three
    // that leaves at once counts as 3.
    int32_t shot = SHOT_NONE;
    updateHumanoidCasting(archer, &shot);
    const int before = r->items.count;
    if (shot != SHOT_NONE) releaseHumanoidShot(archer, shot, nullptr);
    return r->items.count - before;
  }
  // The spell's fields must be set before this call, because castTime is copied into stateTimer
  // here and the frames count that copy down.
  void startCast() {
    archer->castSpellType = &spell;
    archer->state = BICHO_CASTING;
    archer->stateTimer = spell.castTime;
  }
  // Screen y grows downward, so vy is negated to make positive angles point up: vx 100 and vy -100
  // give 45. A missile flying exactly left gives -180 and not 180, since negating a vy of 0 hands
  // -0 to atan2.
  static float degreesOf(const item* it) { return float(std::atan2(-it->vy, it->vx) * 180.0 / M_PI); }
};

TEST_F(Casting, ACastGoesOffAfterItsTimeThenTheAfterPoseEnds) {
  archer->effectTimer[51] = 5;
  countActiveEffects(archer);
  startCast();
  r->sounds.count = 0;
  const int sounds = gameSound.soundCount;
  // The spell's castSound is 5, so a count of 10 brings it into range. The old count is put back
  // before the ASSERT further down, which would leave the test early on failure.
  gameSound.soundCount = 10;  // no sounds are loaded without a view
  // At 0.04 s a frame, 0.8 s takes 20 frames and the after-pose of 0.2 s takes 5; the caps of 40
  // and 20 end the loops if a state sticks. made runs on through both loops, so a final 1 shows
  // that the after-pose releases nothing.
  int frames = 0, made = 0;
  while (archer->state == BICHO_CASTING && frames < 40) made += castFrame(), frames++;
  EXPECT_EQ(frames, 20) << "0.8 s";
  EXPECT_EQ(made, 1);
  EXPECT_EQ(archer->effectTimer[51], 0.0f) << "the cast ends invisibility";
  EXPECT_EQ(r->sounds.count, 1);
  gameSound.soundCount = sounds;
  ASSERT_EQ(archer->state, BICHO_CAST_FOLLOW_UP);
  int after = 0;
  while (archer->state == BICHO_CAST_FOLLOW_UP && after < 20) made += castFrame(), after++;
  EXPECT_EQ(after, 5) << "0.2 s";
  EXPECT_EQ(archer->state, BICHO_IDLE);
  EXPECT_EQ(made, 1);
}

// A cast time of one frame makes the first castFrame release the volley, and an interval of 0
// sends it out whole. spreadAngle is the step between neighbours, centred on the facing: three
// missiles at 10 leave at 10, 0 and -10, the upper one first.
TEST_F(Casting, AVolleyAtOnceFansItsMissilesUnderOneAttackId) {
  spell.repeats = 3;
  spell.repeatInterval = 0;
  spell.spreadAngle = 10;
  spell.castTime = FRAME;
  archer->facing = 1;
  startCast();
  EXPECT_EQ(castFrame(), 3);
  const auto m = flying();
  ASSERT_EQ(m.size(), 3u);
  const float expected[] = {10, 0, -10};
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(degreesOf(m[size_t(i)]), expected[i], 0.01f) << i << " vx " << m[size_t(i)]->vx << " vy " << m[size_t(i)]->vy;
    EXPECT_EQ(m[size_t(i)]->attackId, archer->repeatAttackId);
  }
  EXPECT_NE(archer->repeatAttackId, 0u);
  EXPECT_EQ(archer->state, BICHO_CAST_FOLLOW_UP);
}

// The interval is counted in whole frames: 0.5 / 0.04 is 12.5, so the next release comes 13 frames
// after the last. The remainder is not carried over, which gives frames 0, 13 and 26 and the
// closing cast at 39; carrying it would give 0, 13, 25 and 38.
TEST_F(Casting, AVolleyWithAnIntervalReleasesOneMissileEachIntervalThenACastOfNothing) {
  spell.repeats = 3;
  spell.repeatInterval = 0.5f;
  spell.castTime = FRAME;
  startCast();
  std::vector<int> at;
  for (int f = 0; f < 60 && archer->state != BICHO_IDLE; f++) {
    // Read before the frame, which may change it. Entering with no repeats left and coming out in
    // the after-pose marks the closing cast, which releases no missile.
    const int32_t before = archer->repeatsLeft;
    if (castFrame() > 0) at.push_back(f);
    if (archer->state == BICHO_CAST_FOLLOW_UP && before == 0) {
      EXPECT_EQ(f, 39) << "the closing cast three intervals (of whole frames) after the first";
      break;
    }
  }
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(at[0], 0);
  EXPECT_EQ(at[1], 13);
  EXPECT_EQ(at[2], 26);
  EXPECT_EQ(archer->state, BICHO_CAST_FOLLOW_UP);
}

TEST_F(Casting, AVolleyOfMotionClass7EndsWithALightAhead) {
  spell.repeats = 2;
  spell.repeatInterval = 0;
  spell.castTime = FRAME;
  spell.motionClass = 7;
  archer->facing = -1;
  startCast();
  castFrame();  // the volley leaves at once; the next repeat closes it
  clearRegistro(&r->registro);
  for (int f = 0; f < 3 && archer->state == BICHO_CAST_REPEAT; f++) castFrame();
  // The closing step is set up by hand: the repeat state, no repeats left and a spent timer. The
  // next frame then runs it even if the volley has already gone on to its after-pose. The registro
  // was cleared after the volley, so a light found below does not come from the release itself.
  archer->state = BICHO_CAST_REPEAT;
  archer->repeatsLeft = 0;
  archer->repeatTimer = 0;
  castFrame();
  bool light = false;
  for (int i = 0; i < r->registro.count; i++)
    if (r->registro.codes[i] == 21) {
      light = true;
      EXPECT_FLOAT_EQ(r->registro.floats[i][0], archer->x - 100);
      EXPECT_FLOAT_EQ(r->registro.floats[i][1], archer->y - 30);
      EXPECT_FLOAT_EQ(r->registro.floats[i][3], 16274688.0f);
    }
  EXPECT_TRUE(light);
}

TEST_F(Casting, WithoutALinkedTypeOrASpellNothingIsReleased) {
  spell.linkedItemType = nullptr;
  startCast();
  int made = 0;
  for (int f = 0; f < 30; f++) made += castFrame();
  EXPECT_EQ(made, 0);
  EXPECT_EQ(archer->state, BICHO_IDLE);
  // A state other code set without a spell goes to its after-pose and casts nothing.
  for (int32_t state : {BICHO_CASTING, BICHO_CAST_REPEAT}) {
    archer->castSpellType = nullptr;
    archer->state = state;
    archer->stateTimer = 0;
    EXPECT_EQ(castFrame(), 0);
    EXPECT_EQ(archer->state, BICHO_CAST_FOLLOW_UP) << state;
  }
}

// ---- release kind 1 ----

struct Release : Casting {
  item* bow = nullptr;
  void SetUp() override {
    Casting::SetUp();
    archer->heldItem = &archer->weaponItem;
    bow = archer->heldItem;
    ASSERT_NE(bow->type, nullptr);
    ASSERT_STREQ(bow->type->name, "arco 0");
  }
  // Takes the flying items whatever their name, unlike flying(), because the release may swap the
  // arrow for another type. The pointers hold until the next call, which empties the list and
  // fills the same slots.
  std::vector<const item*> shoot(const itemType* t = nullptr) {
    clearRoomItems();
    releaseHumanoidShot(archer, SHOT_LINKED, t ? t : findItemTypeByName("flecha"));
    std::vector<const item*> out;
    for (int i = 0; i < r->items.count; i++)
      if (r->items.items[i].state == ITEM_FLYING) out.push_back(&r->items.items[i]);
    return out;
  }
};

// Modifier 19 gives two arrows 2 degrees apart and charge code 61 gives three. Facing left turns
// the fan by 180 degrees instead of mirroring it: -1 becomes 179 and 1 becomes 181, which atan2
// reports as -179. So the first arrow leaves below the level when facing right and above it when
// facing left.
TEST_F(Release, TheHeldBowsEnchantmentsFanTheArrowsAndEachFliesItsWay) {
  struct Case {
    int32_t modifier, chargeCode, facing;
    std::vector<float> degrees;
  } cases[] = {
      {0, 0, 1, {0}},
      {19, 0, 1, {-1, 1}},
      {0, 61, 1, {-2, 0, 2}},
      {19, 0, -1, {179, -179}},
      {0, 61, -1, {178, 180, -178}},
  };
  for (const Case& c : cases) {
    bow->modifier = c.modifier;
    bow->chargeCode = c.chargeCode;
    archer->facing = c.facing;
    const auto m = shoot();
    ASSERT_EQ(m.size(), c.degrees.size()) << c.modifier << " " << c.chargeCode;
    for (size_t i = 0; i < m.size(); i++) {
      float d = degreesOf(m[i]);
      if (c.degrees[i] == 180 && d < 0) d += 360;
      EXPECT_NEAR(d, c.degrees[i], 0.05f) << c.modifier << " " << c.chargeCode << " facing " << c.facing;
      EXPECT_EQ(m[i]->modifier, c.modifier);
      if (c.facing == -1) EXPECT_LT(m[i]->vx, 0);
    }
  }
}

TEST_F(Release, WithAmmunitionTheArrowsNameFollowsTheEffectsAndTheBow) {
  archer->bag = &players.seats[0].protaPtr->items;
  ASSERT_NE(archer->bag, nullptr);
  item* arrows = giveItemByName(archer->bag, "flecha", 0, 0, 10);
  ASSERT_NE(arrows, nullptr);
  archer->ammo = arrows;
  bow->charges = 5;
  // Each row sets one source for the arrow's name, and an effect of 0 means none. The numbers
  // belong to separate spaces: 29 as an effect slot gives the poisoned arrow, while 29 as the
  // bow's modifier gives the acid one. The timers are zeroed for each row, so that a slot from an
  // earlier row cannot choose the name.
  struct Case {
    int effect;
    int32_t modifier, chargeCode;
    const char* name;
  } cases[] = {
      {28, 0, 0, "flecha espiritu"}, {29, 0, 0, "flecha venenosa"}, {0, 0, 14, "flecha acida"},
      {0, 29, 0, "flecha acida"},    {0, 18, 0, "flecha venenosa"}, {0, 0, 10, "flecha fuego"},
      {0, 0, 0, "flecha"},
  };
  for (const Case& c : cases) {
    for (auto& t : archer->effectTimer) t = 0;
    if (c.effect) {
      archer->effectTimer[c.effect] = 5;
      archer->effectStrength[c.effect] = 1;
    }
    countActiveEffects(archer);
    bow->modifier = c.modifier;
    bow->chargeCode = c.chargeCode;
    const int32_t before = arrows->quantity;
    const auto m = shoot();
    ASSERT_EQ(m.size(), 1u) << c.name;
    EXPECT_STREQ(m[0]->type->name, c.name);
    EXPECT_EQ(arrows->quantity, before - 1) << c.name;
    if (c.effect) EXPECT_EQ(archer->effectTimer[c.effect], 0.0f) << "strength 1 is spent by one arrow";
    // A world archer's bow adds its own damage to the arrow's.
    EXPECT_FLOAT_EQ(m[0]->hitPower, float(m[0]->type->damage + bow->type->damage)) << c.name;
  }
  archer->bag = nullptr;
  archer->ammo = nullptr;
}

TEST_F(Release, WithoutAmmunitionTheArrowTakesTheTypesDamageAndAQuarterForItsEffect) {
  missile.effectId = 1;
  missile.effectParam1 = -1;
  missile.damage = 8;
  archer->typeCopy.attackDamageSingle = 4;
  // Spawned by name: the copy is given the name of an existing arrow so that it can be made.
  itemType* poison = findItemTypeByName("flecha venenosa");
  const itemType saved = *poison;
  poison->effectParam1 = -1;
  poison->damage = 8;
  // The hit power is the type's 8 plus the creature's attackDamageSingle of 4, which is 12. With
  // an effectParam1 of -1 the effect's value is a quarter of that sum: 12 / 4 is 3, where a
  // quarter of the type's damage alone would be 2.
  const auto m = shoot(poison);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_FLOAT_EQ(m[0]->hitPower, 12.0f);
  EXPECT_EQ(m[0]->hitValue, 3);
  *poison = saved;
  archer->effectTimer[95] = 5;
  archer->effectTimer[31] = 5;
  countActiveEffects(archer);
  const auto f = shoot();
  ASSERT_EQ(f.size(), 1u);
  // The mask holds two bits, 0x8000 and 0x2; comparing with the whole mask demands both, where a
  // test for non-zero would pass with one.
  EXPECT_EQ(f[0]->attackFlags & 0x8002u, 0x8002u);
}

TEST_F(Release, AReturningWeaponLosesACharge) {
  archer->bag = &players.seats[0].protaPtr->items;
  itemType returning = *bow->type;
  returning.subtype = 11;
  const itemType* old = bow->type;
  // The bow points at a local copy, so the shared type keeps its subtype. The old pointer must go
  // back before the function ends, or the bow would be left with a dangling type.
  bow->type = &returning;
  bow->charges = 3;
  bow->lastSentState = 0;
  shoot();
  EXPECT_EQ(bow->charges, 2);
  EXPECT_EQ(bow->lastSentState, -1);
  bow->type = const_cast<itemType*>(old);
  archer->bag = nullptr;
}

// ---- release kinds 2 and 5 ----

TEST_F(Casting, ASpellMissileAimsAtTheTargetsBoxMiddleWithinTheAimLimits) {
  itemType* aimed = findItemTypeByName("flecha");
  const int32_t subtype = aimed->subtype;
  aimed->subtype = 32;
  bicho* target = players.seats[0].protaPtr->creature;
  archer->facing = 1;
  archer->castSpellType = &spell;
  // dy is measured from a point 22 px above the archer's feet, so dx 100 and dy -100 lie on a line
  // of 45 degrees. A boxTop of -1 asks for a box 20 px either way around the target's y, and 0
  // sets both edges to 0. The row with dy -30 ignores its degrees field: it expects atan2(30,
  // 100), about 16.7.
  struct Case {
    float dx, dy;
    int boxTop;
    float degrees;
  } cases[] = {{100, 0, -1, 0}, {100, -100, 0, 45}, {100, -30, -1, 0}};
  for (const Case& c : cases) {
    clearRoomItems();
    archer->state = BICHO_CASTING;
    target->x = archer->x + c.dx;
    target->y = archer->y - 22 + c.dy;
    target->boxTop = c.boxTop < 0 ? int32_t(target->y) - 20 : 0;
    target->boxBottom = c.boxTop < 0 ? int32_t(target->y) + 20 : 0;
    archer->targetId = target->uniqueId;
    releaseHumanoidShot(archer, SHOT_SPELL, nullptr);
    const auto m = flying();
    ASSERT_EQ(m.size(), 1u);
    if (c.dy == -30) {
      EXPECT_NEAR(degreesOf(m[0]), std::atan2(30.0 - 22 + 22, 100.0) * 180 / M_PI, 1.0) << "the box middle";
    } else {
      EXPECT_NEAR(degreesOf(m[0]), c.degrees, 0.5f) << c.dx << " " << c.dy;
    }
  }
  aimed->subtype = subtype;
}

TEST_F(Casting, ASpellMissileOfItemFlag0x200TakesTheCharactersWeaponDamage) {
  itemType* arrow = findItemTypeByName("flecha");
  const itemType saved = *arrow;
  arrow->itemFlags |= 0x200;
  arrow->damage = 50;
  archer->castSpellType = &spell;
  archer->state = BICHO_CASTING;
  releaseHumanoidShot(archer, SHOT_SPELL, nullptr);
  ASSERT_EQ(flying().size(), 1u);
  EXPECT_FLOAT_EQ(flying()[0]->hitPower, 1.0f) << "no character";
  bicho* body = players.seats[0].protaPtr->creature;
  // The type's damage acts as a percentage of the character's weapon damage here: 30 x 50 / 100 is
  // 15. The class bonus comes on top, so the check is a lower bound.
  players.seats[0].protaPtr->head.weaponDamage = 30;
  body->castSpellType = &spell;
  body->state = BICHO_CASTING;
  clearRoomItems();
  releaseHumanoidShot(body, SHOT_SPELL, nullptr);
  ASSERT_EQ(flying().size(), 1u);
  EXPECT_GE(flying()[0]->hitPower, 15.0f) << "30 x 50 / 100, and the class bonus";
  *arrow = saved;
}

TEST_F(Casting, AMissileWithoutItsMarkLeavesAboveTheCasterNotTheRoomsCorner) {
  archer->castSpellType = &spell;
  archer->state = BICHO_CASTING;
  archer->sprite.reset();
  releaseHumanoidShot(archer, SHOT_SPELL, nullptr);
  const auto m = flying();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_NEAR(m[0]->x, archer->x, 25);
  EXPECT_NEAR(m[0]->y, archer->y - 22, 2);
}

TEST_F(Casting, TheFireColumnRisesOnlyOnFreeSpaceOverGround) {
  archer->weaponSprite.reset();
  roomTerrain saved = r->terrain;
  archer->roomTerrain = &r->terrain;
  // Tiles are 16 px. The row is taken from y - 1 because feet resting on a floor share its top
  // edge: a y of 480 would give the floor's row 30, while 479 gives row 29, the free one above it.
  const int col = int(archer->x) / 16, row = int(archer->y - 1) / 16;
  struct Case {
    const char* what;
    int here, below;
    bool rises;
  } cases[] = {{"free over ground", 0, 1, true}, {"a wall", 1, 1, false}, {"mid-air", 0, 0, false}};
  for (const Case& c : cases) {
    r->terrain = saved;
    setSolidTile(r->terrain, c.here, col, row);
    setSolidTile(r->terrain, c.below, col, row + 1);
    clearRoomItems();
    releaseHumanoidShot(archer, SHOT_FIRE_COLUMN, nullptr);
    const auto m = flying("columna de fuego");
    EXPECT_EQ(m.size(), c.rises ? 1u : 0u) << c.what;
    if (c.rises && !m.empty()) EXPECT_FLOAT_EQ(m[0]->hitPower, 8.0f);
  }
  r->terrain = saved;
}

// ---- spell impacts and the areas ----

int countCode(const Registro& reg, int code) {
  int n = 0;
  for (int i = 0; i < reg.count; i++) n += reg.codes[i] == code;
  return n;
}

// The spell carries the same effect 213 that makes a fire burst in the next test, but its linked
// type has class word 0x1000. The impact then returns 1 without running the effect, so no zone is
// added and the caster lives.
TEST_F(Casting, AMissileSpellOnlyShakesCountsAndSparks) {
  spell.castFxFlags = 2;
  spell.flightFlags = 0x200;
  spell.effectId = 213;
  itemType missileType = *findItemTypeByName("flecha");
  missileType.classWord = 0x1000;
  spell.linkedItemType = &missileType;
  clearRegistro(&r->registro);
  bicho* body = players.seats[0].protaPtr->creature;
  const int32_t casts = players.seats[0].protaPtr->estadisticas[22];
  const int zones = r->hitZones.count;
  EXPECT_EQ(spellImpact(&spell, 100, 400, body, 0), 1);
  EXPECT_EQ(players.seats[0].protaPtr->estadisticas[22], casts + 1);
  EXPECT_EQ(countCode(r->registro, 49), 1);
  EXPECT_EQ(countCode(r->registro, 34), 1);
  EXPECT_EQ(r->hitZones.count, zones);
  EXPECT_GT(body->hp, 0);
}

TEST_F(Casting, AFireBurstMakesItsZoneAndCostsTheCasterItsLifeButNotUnderIce) {
  spell.effectId = 213;
  spell.linkedItemType = nullptr;
  for (bool ice : {false, true}) {
    clearHitZoneList(&r->hitZones);
    archer->hp = 40;
    archer->effectTimer[73] = ice ? 5.0f : 0.0f;
    countActiveEffects(archer);
    EXPECT_EQ(spellImpact(&spell, 400, 480, archer, 0), 0);
    // The zone is looked up by its damage of 500, so the test does not depend on its place in the
    // list. It reaches 60 px each way from the impact: 400 gives 340 to 460, and 480 gives 420 to
    // 540. With slot 73 running there is no such zone and the caster keeps its 40 hp.
    const hitZone* big = nullptr;
    for (int i = 0; i < r->hitZones.count; i++)
      if (r->hitZones.zones[i].damage == 500) big = &r->hitZones.zones[i];
    if (ice) {
      EXPECT_EQ(big, nullptr);
      EXPECT_EQ(archer->hp, 40);
      continue;
    }
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->left, 340);
    EXPECT_EQ(big->right, 460);
    EXPECT_EQ(big->top, 420);
    EXPECT_EQ(big->bottom, 540);
    EXPECT_EQ(big->effect, 72);
    EXPECT_EQ(big->effectParam1, 30);
    EXPECT_EQ(big->effectParam2, 15);
    EXPECT_EQ(big->hitsLeft, 999);
    EXPECT_EQ(archer->hp, 0);
  }
  archer->hp = 40;
}

TEST_F(Casting, TheBlastsAreTheUpperHalfAndTheSmokeBlastOfASaiKillsNoOne) {
  spell.linkedItemType = nullptr;
  spell.effectId = 264;
  spell.effectParam1 = 30;
  clearHitZoneList(&r->hitZones);
  archer->summonerId = 0;
  spellImpact(&spell, 400, 480, archer, 0);
  ASSERT_GE(r->hitZones.count, 1);
  const hitZone& z = r->hitZones.zones[0];
  EXPECT_EQ(z.top, 420);
  EXPECT_EQ(z.bottom, 480);
  EXPECT_EQ(z.damage, 30) << "a summoner id of 0 is no player's";
  EXPECT_EQ(archer->hp, 0);
  // A smoke blast cast by a sai (no caster).
  spell.effectId = 263;
  // effectParam1 is still 30 from the blast above, so the damage of 0 expected here is the smoke
  // blast's own and not a missing parameter. A null caster must be accepted and leaves the zone
  // with owner 0.
  clearHitZoneList(&r->hitZones);
  EXPECT_EQ(spellImpact(&spell, 400, 480, nullptr, 0), 0);
  ASSERT_GE(r->hitZones.count, 1);
  EXPECT_EQ(r->hitZones.zones[0].damage, 0);
  EXPECT_EQ(r->hitZones.zones[0].effect, 85);
  EXPECT_EQ(r->hitZones.zones[0].ownerId, 0u);
}

TEST_F(Casting, AFireballAreaSpreadsOverOpenFloorAndStopsAtAWall) {
  auto area = [&]() {
    std::vector<const item*> out;
    for (int i = 0; i < r->items.count; i++)
      if (!std::strcmp(r->items.items[i].type->name, "area de bola de fuego")) out.push_back(&r->items.items[i]);
    return out;
  };
  const roomTerrain saved = r->terrain;
  clearRoomItems();
  spawnFireballArea(400, 470, 7);
  auto open = area();
  ASSERT_EQ(open.size(), 9u);
  std::vector<int> speeds;
  for (const item* it : open) {
    speeds.push_back(int(it->vx));
    EXPECT_EQ(it->attackId, open[0]->attackId);
  }
  std::sort(speeds.begin(), speeds.end());
  EXPECT_EQ(speeds, (std::vector<int>{-80, -60, -40, -20, 0, 20, 40, 60, 80}));
  // A wall 32 px to the left: the centre and four going right.
  setSolidTile(r->terrain, 1, (400 - 32) / 16, 470 / 16);
  clearRoomItems();
  // The wall is at column (400 - 32) / 16 = 23, on the first step to the left. It cuts off all
  // four fires on that side, not just the one that meets it, which leaves speeds 0 to 80.
  spawnFireballArea(400, 470, 7);
  auto walled = area();
  ASSERT_EQ(walled.size(), 5u);
  for (const item* it : walled) EXPECT_GE(it->vx, 0);
  r->terrain = saved;
  // A full room list keeps its newest items: the whole area goes in.
  clearRoomItems();
  // Three slots are free and nine fires come, so six older entries have to give way and the count
  // ends at the maximum. The filler items need a real type, because area() reads type->name
  // without a null check.
  r->items.count = BAG_ITEM_MAX - 3;
  for (int i = 0; i < r->items.count; i++) {
    r->items.items[i] = {};
    r->items.items[i].type = findItemTypeByName("oro");
    r->items.items[i].quantity = 1;
    r->items.items[i].state = ITEM_FIXED;
  }
  spawnFireballArea(400, 470, 7);
  EXPECT_EQ(area().size(), 9u);
  EXPECT_EQ(r->items.count, BAG_ITEM_MAX);
}

TEST_F(Casting, AStinkingCloudLaysEightPuffsInTheUpperHalfDisc) {
  clearRoomItems();
  // The puffs are placed at random, and a fixed seed makes the run repeatable. The bounds hold for
  // the shape and not for one sequence: y at most 401 is the upper half, and the distance from the
  // centre is at most 52.
  std::srand(3);
  spawnStinkingCloud(400, 400, 7);
  int n = 0;
  uint32_t id = 0;
  for (int i = 0; i < r->items.count; i++) {
    const item& it = r->items.items[i];
    if (std::strcmp(it.type->name, "stinking cloud") != 0) continue;
    n++;
    if (!id) id = it.attackId;
    EXPECT_EQ(it.attackId, id);
    EXPECT_LE(it.y, 400.0f + 1);
    EXPECT_LE(std::hypot(it.x - 400, it.y - 400), 52.0);
  }
  EXPECT_EQ(n, 8);
}

}  // namespace
