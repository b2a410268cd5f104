// The creature's cast (launchBichoSpell) on fixture creatures of every body class, and the other
// creature services: the charge target, the body image, the marker and type-item checks, the
// boss pose record and the end of a sai use.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/clock.h"
#include "game/rules/creatures/creature_services.h"
#include "game/view/presentation/bicho_client.h"
#include "game/rules/world/world_map.h"
#include "tests/rules/creatures/effect_fixture.h"

namespace {

// Checks the casts and other services of creatures in a hand-built room. LaunchSpell places a
// caster 200 px from a foe and calls launchBichoSpell once a frame: one call picks the target and
// enters the casting state, later ones count the cast time down, and the call that ends it returns
// the item made. CreatureServices lays a strip of floor and tests charges, body images, markers,
// boss poses and sai uses. The clock, the sound count and the current sound queue are globals that
// LaunchSpell changes, so its TearDown resets them.
constexpr float FRAME = 0.04f;

struct LaunchSpell : EffectRoom {
  enum { CASTER = 3 };
  // The global curSoundEvents points into this queue while a test runs, so TearDown clears that
  // pointer before the fixture frees the queue.
  std::unique_ptr<soundEventQueue> sounds = std::make_unique<soundEventQueue>();
  bicho* caster = nullptr;
  bicho* foe = nullptr;
  itemType* spell = nullptr;
  itemType* missile = nullptr;
  int32_t soundCount = 0;
  double clockTotal = 0;
  float clockDt = 0;
  void SetUp() override {
    EffectRoom::SetUp();
    // With a range of 600 the foe at x 500 is within reach of the caster at 300. Tests put it out
    // of reach by moving it to 990, which is 690 px away.
    for (int i = 0; i < bichoTypes.count; i++) type(i).targetRange = 600;
    missile = addItemType(3601, "bola", 32);
    missile->classWord = 0x1000;
    missile->speed = 200;
    missile->flightTime = 3;
    spell = addItemType(3600, "hechizo bola", 0);
    spell->useMode = 1;
    spell->castTime = 0.5f;
    spell->linkedItemType = missile;
    type(CASTER).items[0] = spell;
    type(CASTER).castInterval = 2.0f;
    caster = placed(CASTER, 300, 400, 0);
    caster->facing = 1;
    foe = placed(PLAIN, 500, 300, 1);
    foe->boxTop = 240;
    foe->boxBottom = 300;
    sounds->count = 0;
    curSoundEvents = sounds.get();
    soundCount = gameSound.soundCount;
    // The highest id the tests make is below 150 + 40, so 200 keeps all of them in range.
    gameSound.soundCount = 200;  // no sounds are loaded without a view
    clockTotal = engineClock.total;
    clockDt = float(engineClock.dt);
    engineClock.total = 100.0;
    gameDt = engineClock.dt = FRAME;
  }
  void TearDown() override {
    curSoundEvents = nullptr;
    gameSound.soundCount = soundCount;
    engineClock.total = clockTotal;
    engineClock.dt = clockDt;
    EffectRoom::TearDown();
  }
  const item* flying(const char* name = "bola") const {
    for (int i = 0; i < roomItems->count; i++)
      if (roomItems->items[i].type && !std::strcmp(roomItems->items[i].type->name, name)) return &roomItems->items[i];
    return nullptr;
  }
  // Calls until the cast goes off (state 112 left) or the calls run out; the calls made.
  int castUntilReleased(int most = 100) {
    for (int n = 1; n <= most; n++) {
      launchBichoSpell(caster);
      if (caster->state != BICHO_CASTING) return n;
    }
    return -1;
  }
};

// The first call begins the cast; 0.5 s at 0.04 s a frame is 12.5, so the 13th call after it
// releases. The missile starts at (300, 378) and aims at x 500 and the box middle (240 + 300) / 2
// = 270. That is 200 across and 108 up, scaled to a speed of 200: about 176 and -95.
TEST_F(LaunchSpell, ANonHumanoidChoosesCastsAndAimsItsProjectileAtTheTargetsBoxMiddle) {
  caster->typeCopy.bodyClass = BODY_FIXED;
  EXPECT_EQ(launchBichoSpell(caster), nullptr);
  ASSERT_EQ(caster->state, BICHO_CASTING) << "the cast interval of 0 ran out at once";
  EXPECT_EQ(caster->castSpellType, spell);
  EXPECT_EQ(caster->targetId, foe->uniqueId);
  EXPECT_FLOAT_EQ(caster->castTimer, 2.0f);
  item* made = nullptr;
  int calls = 0;
  while (!made && calls++ < 30) made = launchBichoSpell(caster);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(calls, 13) << "0.5 s from the frame after the cast began";
  EXPECT_STREQ(made->type->name, "bola");
  EXPECT_FLOAT_EQ(made->x, 300.0f);
  EXPECT_FLOAT_EQ(made->y, 378.0f) << "without a hand point, 22 px above the feet";
  EXPECT_EQ(made->throwerId, caster->uniqueId);
  EXPECT_NEAR(std::hypot(made->vx, made->vy), 200.0f, 0.01f) << "the speed is kept";
  // Along the line to (the target's x, the middle of its box).
  EXPECT_NEAR(made->vy / made->vx, (270.0f - 378.0f) / 200.0f, 1e-4f);
  EXPECT_GT(made->vx, 0);
  EXPECT_EQ(caster->state, BICHO_IDLE);
  EXPECT_EQ(caster->castSpellType, nullptr);
  EXPECT_FLOAT_EQ(caster->castTimer, 2.0f);
}

TEST_F(LaunchSpell, WhatStopsOrDelaysACast) {
  struct Case {
    const char* what;
    std::function<void(LaunchSpell&)> setUp;
    bool starts;
  };
  // The cast timer loses one frame before it is tested and must end below 0: a timer of FRAME ends
  // at exactly 0 and waits, while FRAME / 2 ends at -0.02 and starts.
  const std::vector<Case> cases = {
      {"a first item", [](LaunchSpell&) {}, true},
      {"no first item", [](LaunchSpell& t) { t.caster->typeCopy.items[0] = nullptr; }, false},
      {"status slot 89", [](LaunchSpell& t) { run(t.caster, 89, 5, 1); }, false},
      {"a cast timer of exactly 0 after the frame", [](LaunchSpell& t) { t.caster->castTimer = FRAME; }, false},
      {"a cast timer just past 0", [](LaunchSpell& t) { t.caster->castTimer = FRAME / 2; }, true},
      {"an attack phase", [](LaunchSpell& t) { t.caster->attackPhase = 1; }, false},
      {"in the air", [](LaunchSpell& t) { t.caster->state = BICHO_IN_AIR; }, false},
      {"walking", [](LaunchSpell& t) { t.caster->state = BICHO_WALKING; }, true},
      {"bit 13 at second 104", [](LaunchSpell& t) {
         t.caster->typeCopy.typeFlags = 1u << 13;
         // The fraction is dropped and not rounded: 104.9 still belongs to second 104, which is no
         // casting second, while 105 is.
         engineClock.total = 104.9;
       }, false},
      {"bit 13 at second 105", [](LaunchSpell& t) {
         t.caster->typeCopy.typeFlags = 1u << 13;
         engineClock.total = 105.0;
       }, true},
      {"bit 30 out of turn", [](LaunchSpell& t) {
         t.caster->typeCopy.typeFlags = 1u << 30;
         // Creatures with bit 30 take turns in slots of 1/50 s, five to a round, chosen by id
         // modulo 5. An id of 7 has slot 2: a clock of 0.041 is in turn and 0.061 is slot 3. The
         // extra 0.001 keeps the time off the slot's edge.
         engineClock.total = double(t.caster->uniqueId % 5 + 1) / 50.0 + 0.001;
       }, false},
      {"bit 30 in turn", [](LaunchSpell& t) {
         t.caster->typeCopy.typeFlags = 1u << 30;
         engineClock.total = double(t.caster->uniqueId % 5) / 50.0 + 0.001;
       }, true},
      {"a charge below the cost", [](LaunchSpell& t) {
         t.caster->typeCopy.intParam304 = 10;
         t.caster->typeCopy.intParam300 = 4;
         // The charge grows by twice the frame time before it is compared with the cost of 4: 3.9
         // + 0.08 is 3.98 and falls short, while 3.92 + 0.08 just reaches it.
         t.caster->followTimer = 3.9f;
       }, false},
      {"a charge that reaches the cost", [](LaunchSpell& t) {
         t.caster->typeCopy.intParam304 = 10;
         t.caster->typeCopy.intParam300 = 4;
         t.caster->followTimer = 3.92f;
       }, true},
      {"nobody to cast at", [](LaunchSpell& t) { t.foe->x = 990; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh room, which replaces caster and foe. The setUp functions therefore
    // take the fixture and read its pointers when they run, instead of holding old ones.
    TearDown();
    SetUp();
    c.setUp(*this);
    launchBichoSpell(caster);
    EXPECT_EQ(caster->state == BICHO_CASTING, c.starts);
  }
}

// A delta of 1 adds 2 a call, so eight calls would give 16 and are held at 10; the cast timer of
// 100 keeps the spell back meanwhile. The last call charges first and pays after, so 10 stays 10
// and then falls to 6. Paying first would leave 8.
TEST_F(LaunchSpell, TheChargeGrowsToItsCapacityAndTheCastTakesItsCost) {
  caster->typeCopy.intParam304 = 10;
  caster->typeCopy.intParam300 = 4;
  caster->typeCopy.bodyClass = BODY_FIXED;
  caster->typeCopy.behaviourFlags = 1u << 21;  // no cast delay: the cast goes off in its first call
  caster->castTimer = 100;
  engineClock.dt = 1.0f;
  for (int i = 0; i < 8; i++) launchBichoSpell(caster);
  EXPECT_FLOAT_EQ(caster->followTimer, 10.0f) << "2 x the engine delta per call, held at the capacity";
  caster->castTimer = 0;
  EXPECT_NE(launchBichoSpell(caster), nullptr);
  EXPECT_FLOAT_EQ(caster->followTimer, 6.0f);
}

TEST_F(LaunchSpell, ACreatureOfAPausedPlayerWaits) {
  bicho* master = hero(100);
  caster->masterId = master->uniqueId;
  players.seats[0].paused = 1;
  launchBichoSpell(caster);
  EXPECT_NE(caster->state, BICHO_CASTING);
  players.seats[0].paused = 0;
  launchBichoSpell(caster);
  EXPECT_EQ(caster->state, BICHO_CASTING);
}

// field is the index in gameSound.named that the damage class and cast time should pick, and 0
// stands for no sound. Small steps in time matter: class 18 takes 87 at 0.5 s and 88 at 0.6 s. The
// rows with a sound get different ids, such as 163 for field 93, so a wrong pick shows.
TEST_F(LaunchSpell, TheCastSoundComesFromTheDamageClassAndTheCastTime) {
  struct Case { int32_t damageClass; float castTime; int field; };
  const Case cases[] = {{19, 1.2f, 93}, {18, 0.5f, 87}, {18, 0.6f, 88}, {20, 1.6f, 98}, {47, 0.8f, 96},
                        {21, 0.2f, 115}, {25, 1.0f, 108}, {17, 1.2f, 0}, {19, 0.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TearDown();
    SetUp();
    gameSound.named[c.field] = 150 + c.field % 40;
    caster->typeCopy.bodyClass = BODY_HUMANOID;  // the cast waits for its casting states
    spell->damageClass = c.damageClass;
    spell->castTime = c.castTime;
    launchBichoSpell(caster);
    ASSERT_EQ(caster->state, BICHO_CASTING);
    EXPECT_FLOAT_EQ(caster->stateTimer, c.castTime);
    if (c.field == 0) {
      EXPECT_EQ(sounds->count, 0);
      continue;
    }
    ASSERT_EQ(sounds->count, 1);
    const soundEvent& e = sounds->events[0];
    EXPECT_EQ(e.soundId, 150 + c.field % 40);
    EXPECT_EQ(e.x, 300);
    EXPECT_EQ(e.y, 370);
    EXPECT_EQ(caster->castSound, e.soundId);
    EXPECT_EQ(caster->castSoundSerial, e.serial);
  }
}

TEST_F(LaunchSpell, BehaviourBit21CastsAtOnceAndSwingSpellsSoundTheirOwnSound) {
  caster->typeCopy.bodyClass = BODY_FIXED;
  caster->typeCopy.behaviourFlags = 1u << 21;
  spell->damageClass = 19;
  spell->castTime = 1.2f;
  spell->subtype = 45;
  spell->swingSound = 44;
  gameSound.named[93] = 12;
  EXPECT_NE(launchBichoSpell(caster), nullptr) << "the cast goes off in the call that began it";
  // The cast sound comes first, at index 0, and the spell's swing sound follows from the release
  // in the same call.
  ASSERT_EQ(sounds->count, 2);
  EXPECT_EQ(sounds->events[0].soundId, 12);
  EXPECT_EQ(sounds->events[1].soundId, 44);
  EXPECT_EQ(sounds->events[1].x, 0) << "no position";
}

TEST_F(LaunchSpell, TheStateAfterTheCastAndACastWithoutATarget) {
  caster->typeCopy.bodyClass = BODY_INVISIBLE;
  caster->typeCopy.moveType = 11;
  launchBichoSpell(caster);
  ASSERT_EQ(caster->state, BICHO_CASTING);
  foe->x = 990;  // out of reach when the cast goes off
  EXPECT_GT(castUntilReleased(), 0);
  EXPECT_EQ(flying(), nullptr) << "no target, target mode 1: nothing is cast";
  EXPECT_EQ(caster->state, BICHO_WALKING) << "moveType 11 walks on";
  EXPECT_FLOAT_EQ(caster->castTimer, 2.0f);
  // A targetless spell (target mode 8) goes off all the same.
  caster->typeCopy.moveType = 0;
  // The state is entered by hand with a spent timer and no target, so the next call has to release
  // at once. Use mode 8 lets it, where mode 1 above ended the cast without a missile.
  caster->state = BICHO_CASTING;
  caster->stateTimer = 0;
  caster->castSpellType = spell;
  caster->attackTargetId = 0;
  spell->useMode = 8;
  launchBichoSpell(caster);
  EXPECT_NE(flying(), nullptr);
  EXPECT_EQ(caster->state, BICHO_IDLE);
}

// A missing first item keeps a creature from starting a cast, but one already under way must still
// finish: 0.5 s runs out on the 13th call, as for a cast the creature chose itself.
TEST_F(LaunchSpell, ATurretCastOfACreatureWithoutItemsGoesOffAfterItsCastTime) {
  caster->typeCopy.items[0] = nullptr;
  caster->typeCopy.bodyClass = BODY_INVISIBLE;
  // As the spell turret starts it: the spell, state 112 and its cast time, aimed at itself.
  spell->useMode = 8;
  caster->castSpellType = spell;
  caster->state = BICHO_CASTING;
  caster->stateTimer = 0.5f;
  caster->attackTargetId = caster->uniqueId;
  EXPECT_EQ(castUntilReleased(), 13);
  EXPECT_NE(flying(), nullptr);
  EXPECT_EQ(caster->state, BICHO_IDLE);
}

TEST_F(LaunchSpell, HumanoidsAndSpriteCreaturesCountTheirCastTimeThemselves) {
  for (int32_t bodyClass : {int32_t(BODY_HUMANOID), int32_t(BODY_SPRITE)}) {
    SCOPED_TRACE(bodyClass);
    TearDown();
    SetUp();
    caster->typeCopy.bodyClass = bodyClass;
    launchBichoSpell(caster);
    ASSERT_EQ(caster->state, BICHO_CASTING);
    // Thirty calls are 1.2 s, well past the cast time, yet the timer must stay at 0.5: for these
    // two body classes launchBichoSpell leaves the countdown to other code. Once the timer reads
    // 0, the sprite creature is released through this same function.
    for (int i = 0; i < 30; i++) EXPECT_EQ(launchBichoSpell(caster), nullptr);
    EXPECT_FLOAT_EQ(caster->stateTimer, 0.5f);
    if (bodyClass == BODY_HUMANOID) continue;
    caster->stateTimer = 0;  // as its pattern counts it down
    EXPECT_NE(launchBichoSpell(caster), nullptr);
  }
}

// ---- the other services ----

struct CreatureServices : EffectRoom {
  // piezas is laid out by column, so a cell is column * ROOM_ROWS + row. Cells are 48 px wide and
  // 80 high.
  std::unique_ptr<roomTerrain> terrain = std::make_unique<roomTerrain>();
  void SetUp() override {
    EffectRoom::SetUp();
    // Floor in row 4 over columns 2 to 10.
    for (int c = 2; c <= 10; c++) terrain->piezas[c * ROOM_ROWS + 4] = PIEZA_FLOOR;
  }
  // Feet at y 400 belong to row (400 - 1) / 80 = 4, the row with the floor, and x 168 is the
  // middle of column 3.
  bicho* charger(float x = 168, int facing = 1) {
    bicho* b = placed(PLAIN, x, 400, 0);
    b->facing = facing;
    b->roomTerrain = terrain.get();
    return b;
  }
};

TEST_F(CreatureServices, AChargeRunsAlongTheFloorWithinItsReachAndTheRoom) {
  struct Case { float x; int facing; int32_t maxDistance; float end; };
  // A free run ends in the middle of the last floor column: 10 * 48 + 24 is 504 to the right and 2
  // * 48 + 24 is 120 to the left. The last two rows start off the floor and show the room's
  // limits, 28 and 970.
  const Case cases[] = {
      {168, 1, 1000, 504},  // to the middle of the last floor column
      {168, 0, 1000, 504},  // a facing other than -1 runs right
      {168, 1, 100, 268},   // held to the reach
      {168, -1, 1000, 120},
      {400, -1, 1000, 120},
      {20, 1, 1000, 28},    // off the floor: it stays, held to the room's left end
      {990, -1, 1000, 970},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.facing << " " << c.maxDistance);
    bicho* b = charger(c.x, c.facing);
    float end = -1;
    EXPECT_EQ(findChargeTarget(b, c.maxDistance, &end), nullptr);
    EXPECT_FLOAT_EQ(end, c.end);
    EXPECT_FLOAT_EQ(b->x, c.x);
    removeRoomBicho(&list, b->uniqueId);
  }
}

// The charger stands at (168, 400) and could run to 504. A foe at y 341 is still in the window and
// one at 339 is not, so the window's top lies about 60 px above the feet. The foe at 520 is past
// the end of the run, and 450 is the nearest that counts.
TEST_F(CreatureServices, AChargeMeetsItsTargetOrTheNearestFoeInItsWindow) {
  bicho* b = charger();
  bicho* near = placed(PLAIN, 300, 400, 1);
  EXPECT_EQ(findChargeTarget(b, 1000), near);
  // Ties go to the first; above the window, of another region, of team 2 or friendly: not met.
  bicho* twin = placed(PLAIN, 300, 341, 1);
  EXPECT_EQ(findChargeTarget(b, 1000), near);
  near->y = 339;
  EXPECT_EQ(findChargeTarget(b, 1000), twin);
  twin->region = 3;
  EXPECT_EQ(findChargeTarget(b, 1000), nullptr);
  bicho* neutral = placed(PLAIN, 320, 400, 2);
  bicho* friendly = placed(PLAIN, 330, 400, 0);
  bicho* past = placed(PLAIN, 520, 400, 1);
  bicho* far = placed(PLAIN, 450, 400, 1);
  EXPECT_EQ(findChargeTarget(b, 1000), far);
  EXPECT_EQ(findChargeTarget(b, 200), nullptr) << "the reach ends at 368";
  // Its current target comes first, nearer ones or not, while it stands in the window.
  b->targetId = friendly->uniqueId;
  EXPECT_EQ(findChargeTarget(b, 1000), friendly);
  // A current target outside the window gives no result of its own; the search falls back to the
  // nearest foe.
  b->targetId = past->uniqueId;
  EXPECT_EQ(findChargeTarget(b, 1000), far);
  (void)neutral;
}

TEST_F(CreatureServices, AWornGarmentGivesAPlayersBodyItsImage) {
  type(HUMAN).bodyImage = 2;
  type(HUMAN).bodyColor = 0x8A5A3C;
  bicho* b = hero();
  bag clothes{};
  initBag(&clothes, nullptr);
  b->bag = &clothes;
  itemType* garment = addItemType(4061, "tutu", 0);
  garment->classWord = 256;
  garment->wornBodyImage = 9;
  garment->layerColour = 0x112233;
  updateBodyImage(b);
  // 5 is a marker value: updateBodyImage sets lastSentState to -1 when the image changes, so a 5
  // that survives the call shows that nothing did.
  b->lastSentState = 5;
  updateBodyImage(b);
  EXPECT_EQ(b->bodyImage, 2);
  EXPECT_EQ(b->bodyColour, 0x8A5A3Cu);
  EXPECT_EQ(b->lastSentState, 5) << "the image did not change";
  // worn refers to the slot inside the bag, so the later changes of its state take effect there
  // without adding the garment again.
  item& worn = clothes.items[clothes.count++];
  worn = item{};
  worn.type = garment;
  worn.quantity = 1;
  worn.state = ITEM_WORN;
  updateBodyImage(b);
  EXPECT_EQ(b->bodyImage, 9);
  EXPECT_EQ(b->bodyColour, 0x112233u);
  EXPECT_EQ(b->lastSentState, -1);
  b->lastSentState = 5;
  updateBodyImage(b);
  EXPECT_EQ(b->lastSentState, 5);
  // Carried, not worn; or worn by a creature of the world: the type's image.
  worn.state = 0;
  updateBodyImage(b);
  EXPECT_EQ(b->bodyImage, 2);
  worn.state = ITEM_WORN;
  b->protaId = 0;
  updateBodyImage(b);
  EXPECT_EQ(b->bodyImage, 2);
  // The bag is a local variable, so the creature must let go of it before the test returns.
  b->bag = nullptr;
}

TEST_F(CreatureServices, MarkersTypeItemsAndTheCompanion) {
  // The marked cell is column 5, row 4. An x of 250 falls in it, while 288 is the first pixel of
  // column 6 and must not match.
  terrain->piezas[5 * ROOM_ROWS + 4] = withPiezaCode(PIEZA_FLOOR, 151);
  bicho* b = charger(5 * 48 + 10);
  EXPECT_TRUE(isBichoOnMarker(b, 151));
  EXPECT_FALSE(isBichoOnMarker(b, 150));
  b->y = 481;  // (y - 1) / 80 is row 6: outside the grid
  EXPECT_FALSE(isBichoOnMarker(b, 151));
  b->y = 400;
  b->x = 6 * 48;
  EXPECT_FALSE(isBichoOnMarker(b, 151));

  itemType* wand = addItemType(1070, "varita", 0);
  itemType* other = addItemType(1071, "otra", 0);
  b->typeCopy.items[2] = wand;
  EXPECT_TRUE(hasTypeItem(b, wand));
  EXPECT_FALSE(hasTypeItem(b, other));
  EXPECT_FALSE(hasTypeItem(b, nullptr));

  EXPECT_EQ(findCompanion(b), nullptr);
  bicho* pet = placed(SKELETON, 200, 400, 0);
  pet->typeCopy.intParam296 = 4;
  // A second creature with the same intParam296 is added so that the check below also fixes the
  // choice: the first one placed is the companion.
  placed(SKELETON, 220, 400, 0)->typeCopy.intParam296 = 4;
  EXPECT_EQ(findCompanion(b), pet);
}

TEST_F(CreatureServices, TheBossPoseKeepsAtMostEightStandingFoesAndGoesBack) {
  bicho* boss = placed(PLAIN, 500, 300, 1);
  boss->state = 21;
  boss->stateTimer = 1.5f;
  boss->anchorX = 480;
  boss->anchorY = 280;
  boss->typeCopy.imageSet = 1;
  engineClock.dt = 0.02f;
  placed(PLAIN, 10, 400, 1);  // its own side
  bicho* fallen = placed(HUMAN, 20, 400, 0);
  fallen->state = BICHO_FALLEN;
  std::vector<bicho*> foes;
  // The fractions show that the pose cuts coordinates to whole pixels: 100.7 becomes 100, where
  // rounding would give 101. The boss's ally at x 10 and the fallen foe at 20 were placed earlier,
  // so either would appear ahead of these if it were not skipped.
  for (int i = 0; i < 10; i++) foes.push_back(placed(HUMAN, 100.7f + float(i), 400.2f, 0));
  bossPose pose;
  makeBossPose(boss, &pose);
  EXPECT_EQ(pose.state, 21);
  EXPECT_FLOAT_EQ(pose.stateTimer, 1.5f);
  EXPECT_FLOAT_EQ(pose.anchorX, 480.0f);
  EXPECT_FLOAT_EQ(pose.anchorY, 280.0f);
  EXPECT_FLOAT_EQ(pose.dt, 0.02f);
  EXPECT_EQ(pose.imageSet, &bichoImageSets.sets[1]);
  EXPECT_EQ(pose.maskSet, &bichoImageSets.masks[1]);
  ASSERT_EQ(pose.partCount, 8);
  EXPECT_EQ(boss->foeCount, 8);
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(pose.partX[i], 100 + i);
    EXPECT_EQ(pose.partY[i], 400);
    EXPECT_EQ(boss->foeIds[i], foes[size_t(i)]->uniqueId);
  }
  // The way back: the pose is changed as a boss step would leave it, and applyBossPose must copy
  // state, timer, anchor and position into the creature.
  pose.state = 22;
  pose.stateTimer = 0.25f;
  pose.anchorX = 600;
  pose.anchorY = 200;
  pose.x = 610;
  pose.y = 210;
  applyBossPose(boss, &pose);
  EXPECT_EQ(boss->state, 22);
  EXPECT_FLOAT_EQ(boss->stateTimer, 0.25f);
  EXPECT_FLOAT_EQ(boss->anchorX, 600.0f);
  EXPECT_FLOAT_EQ(boss->anchorY, 200.0f);
  EXPECT_FLOAT_EQ(boss->x, 610.0f);
  EXPECT_FLOAT_EQ(boss->y, 210.0f);
}

// Three steps with the creature busy: an attack phase blocks the end even while slot 55 runs,
// phase 0 with the slot running returns it to idle, and without the slot it stays busy because no
// sai is there.
TEST_F(CreatureServices, ASaiUseEndsUnderSlot55AndWaitsForASaiOtherwise) {
  bicho* b = placed(HUMAN, 300, 400, 0);
  b->state = BICHO_BUSY;
  b->busyKind = 1;
  b->attackPhase = 1;
  run(b, 55, 5, 1);
  finishSaiUse(b);
  EXPECT_EQ(b->state, BICHO_BUSY) << "an attack phase: not a sai use";
  b->attackPhase = 0;
  finishSaiUse(b);
  EXPECT_EQ(b->state, BICHO_IDLE);
  b->state = BICHO_BUSY;
  b->effectTimer[55] = 0;
  countActiveEffects(b);
  finishSaiUse(b);
  EXPECT_EQ(b->state, BICHO_BUSY) << "no sai where it stands";
}

}  // namespace
