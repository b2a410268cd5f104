// Effect application: the actions of the effect ids on their creature, the guarding slots, the
// random effect, the summon, the strikes on the creature itself, and the visuals of the magia
// tables; then an item's effect on the user's target.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "engine/core/random.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/hit_effect.h"
#include "game/view/base/sound.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "tests/rules/creatures/effect_fixture.h"

namespace {

// Applies effect ids to creatures standing in a small room and checks the result in their slots,
// in the room's lists of creatures, items and damage zones, and in the visual records. The fixture
// adds a blank terrain and clears the killed placements around each case. Most cases first set up
// running slots with run, then apply an id with hit, and clear the registro in between when they
// count records. The last cases go one level up: applyItemAttack takes the effect from an item to
// the user's target, and castItemAtTarget can spread it over the allies.
struct EffectApply : EffectRoom {
  std::unique_ptr<roomTerrain> terrain = std::make_unique<roomTerrain>();

  void SetUp() override {
    EffectRoom::SetUp();
    std::memset(terrain.get(), 0, sizeof(roomTerrain));
    clearKilledPlacements();
  }
  void TearDown() override {
    clearKilledPlacements();
    EffectRoom::TearDown();
  }
  // A floor along tile row 24: creatures stand on it at y 400.
  void floorAt400() {
    // The solid table is stored column by column, so a row is filled by stepping ROOM_TILE_ROWS at
    // a time.
    for (int c = 0; c < ROOM_TILE_COLS; c++) terrain->solid[c * ROOM_TILE_ROWS + 24] = 1;
  }
  bicho* standing(int typeIndex = PLAIN, float x = 300, int team = 1) {
    bicho* b = placed(typeIndex, x, 400, team);
    b->roomTerrain = terrain.get();
    // The hit box is written by hand around x. With x 300 its centre is 300, 359, which the visual
    // case relies on.
    b->boxLeft = int32_t(x) - 10, b->boxRight = int32_t(x) + 10, b->boxTop = 339, b->boxBottom = 379;
    return b;
  }
  static void hit(bicho* b, int32_t id, int32_t p1, int32_t p2, uint32_t owner = 0) {
    applyHitEffect(b, id, p1, p2, 0, owner);
  }
};

TEST_F(EffectApply, RepeatsEndsAndStacksOfTheirOwn) {
  bicho* b = standing();
  hit(b, 9, 1, 10);
  EXPECT_FLOAT_EQ(b->effectTimer[9], 10);
  hit(b, 9, 1, 10);
  // The slot is left at 0.001 and not at 0, so an exact test for an empty slot would still find it
  // running.
  EXPECT_FLOAT_EQ(b->effectTimer[9], 0.001f) << "the second application ends it";

  for (int id = 33; id <= 38; id++) {
    clearRegistro(reg.get());
    // Five applications give strengths 1, 2, 3, 3, 3: the stack stops at 3, yet each application
    // writes its record, so the last code is 626 again.
    for (int k = 0; k < 5; k++) hit(b, id, 3, 20);
    EXPECT_EQ(b->effectStrength[id], 3) << id;
    ASSERT_EQ(countRecords(57), 5) << id;
    EXPECT_EQ(recordInts(57, 0)[0], 624) << "623 + strength 1";
    EXPECT_EQ(recordInts(57, 4)[0], 626);
  }

  run(b, 40, 5, 0);
  run(b, 41, 5, 50);
  // Effect 17 ends both 40 and 41 when it starts, and afterwards keeps 40 from starting.
  hit(b, 17, 1, 10);
  EXPECT_FLOAT_EQ(b->effectTimer[40], 0);
  EXPECT_FLOAT_EQ(b->effectTimer[41], 0);
  EXPECT_FLOAT_EQ(b->effectTimer[17], 10);
  hit(b, 40, 1, 10);
  EXPECT_FLOAT_EQ(b->effectTimer[40], 0) << "refused while 17 runs";

  b->state = BICHO_CASTING;
  b->attackPhase = 2;
  // Effect 32 breaks off the cast by clearing state and phase. Its p1 of 5 is dropped, and the
  // strength starts at 0.
  hit(b, 32, 5, 10);
  EXPECT_FLOAT_EQ(b->effectTimer[32], 10);
  EXPECT_EQ(b->effectStrength[32], 0);
  EXPECT_EQ(b->state, 0);
  EXPECT_EQ(b->attackPhase, 0);
  bicho* bones = standing(SKELETON);
  hit(bones, 32, 5, 10);
  EXPECT_FLOAT_EQ(bones->effectTimer[32], 0);

  bicho* boss = standing();
  // typeCopy belongs to this one creature, so the shared PLAIN type stays as it is for the others.
  boss->typeCopy.moveType = MOVE_TYPE_BOSS;
  boss->typeCopy.intParam296 = 6;
  hit(boss, 1, 4, 10);
  EXPECT_FLOAT_EQ(boss->effectTimer[1], 0) << "a boss ignores poison";
  clearRegistro(reg.get());
  hit(boss, 240, 28, 0);
  EXPECT_EQ(countRecords(62), 1) << "and takes 240 (the strike goes to its class's hit step)";
}

TEST_F(EffectApply, TheRandomEffectGivesOnlyItsElevenWithTheirTimes) {
  // Each pair is a slot and the time it must get. The final comparison with seen works both ways:
  // nothing else may turn up, and each of the eleven must turn up.
  const std::set<std::pair<int, float>> allowed = {{32, 15}, {66, 30}, {1, 15}, {40, 15}, {41, 60}, {93, 120},
                                                   {45, 60}, {46, 60}, {49, 60}, {51, 60}, {56, 15}};
  std::set<std::pair<int, float>> seen;
  bicho* b = standing();
  // The fixed seed makes the 3000 draws the same in each run.
  seedRnd(1234);
  for (int i = 0; i < 3000; i++) {
    // Slots left from the previous draw could refuse the next effect or be counted with it. The
    // timers are wiped directly, so the active count has to be worked out again.
    std::memset(b->effectTimer, 0, sizeof b->effectTimer);
    countActiveEffects(b);
    // The p1 of 7 is there to be recognised: it shows up as the strength of those effects that
    // name none.
    hit(b, 247, 7, 1);
    int active = 0;
    for (int s = 0; s < BICHO_EFFECT_SLOTS; s++) {
      if (b->effectTimer[s] == 0 || s == 63) continue;  // 63: the mercy time of the damage
      active++;
      seen.insert({s, b->effectTimer[s]});
      EXPECT_TRUE(allowed.count({s, b->effectTimer[s]})) << s << " " << b->effectTimer[s];
      // 32 and 40 start at strength 0 whatever p1 says.
      const int32_t strength = s == 1 || s == 56 ? 4 : s == 41 ? 75 : s == 46 ? 50 : s == 32 || s == 40 ? 0 : 7;
      EXPECT_EQ(b->effectStrength[s], strength) << s << ": the strength stays p1 where none is named";
    }
    EXPECT_EQ(active, 1);
  }
  EXPECT_EQ(seen, allowed);
}

TEST_F(EffectApply, BurningAndTheIceCoatWearEachOtherDown) {
  bicho* b = standing();
  run(b, 73, 10, 40);
  // The coat has strength 40 and the burning 30: the coat keeps 40 - 30 = 10 and the burning never
  // starts.
  hit(b, 72, 30, 15);
  EXPECT_EQ(b->effectStrength[73], 10);
  EXPECT_FLOAT_EQ(b->effectTimer[72], 0) << "the coat took it all";
  run(b, 73, 10, 40);
  // Here the burning is stronger: 50 - 40 leaves it 10, with its full time of 15, and the coat
  // ends.
  hit(b, 72, 50, 15);
  EXPECT_FLOAT_EQ(b->effectTimer[73], 0);
  EXPECT_EQ(b->effectStrength[72], 10);
  EXPECT_FLOAT_EQ(b->effectTimer[72], 15);

  bicho* c = standing();
  run(c, 72, 10, 40, 20);  // half its time left: power 20
  // The burning's power of 20 beats 15, so it stays. The loss comes off its stored strength, 40 -
  // 15 = 25, and not off the power.
  hit(c, 73, 15, 15);
  EXPECT_EQ(c->effectStrength[72], 25);
  EXPECT_FLOAT_EQ(c->effectTimer[73], 0);
  // The burning now weighs 25 x 10/20 = 12.5, cut to 12, so the new coat starts at 48.
  hit(c, 73, 60, 15);
  EXPECT_FLOAT_EQ(c->effectTimer[72], 0);
  EXPECT_EQ(c->effectStrength[73], 60 - 12) << "power 25 x 10/20, truncated";

  bicho* fireproof = standing();
  // Bit 14 of the type flags refuses the burning.
  fireproof->typeCopy.typeFlags = 1u << 14;
  hit(fireproof, 72, 30, 15);
  EXPECT_FLOAT_EQ(fireproof->effectTimer[72], 0);
}

TEST_F(EffectApply, ConfusionReachesTheRegionOnceEach) {
  bicho* b = standing();
  bicho* other = standing(PLAIN, 400);
  bicho* third = standing(PLAIN, 500, 0);
  bicho* away = standing(PLAIN, 600);
  away->region = 3;
  // AI state and target are filled in first, otherwise the reset could not be seen. The third
  // creature is on the other team and is reached too; only the region of away keeps it out.
  for (bicho* c : {b, other, third, away}) c->aiState = 2, c->targetId = 99;
  hit(b, 82, 2, 10);
  for (bicho* c : {b, other, third}) {
    EXPECT_FLOAT_EQ(c->effectTimer[82], 10);
    EXPECT_EQ(c->effectStrength[82], 2) << "once: the effect is not handed on again";
    EXPECT_EQ(c->aiState, 0) << "its AI reset";
  }
  EXPECT_EQ(away->aiState, 2);
  EXPECT_FLOAT_EQ(away->effectTimer[82], 0);
  EXPECT_EQ(countRecords(66), 1) << "one ring burst";

  bicho* bones = standing(SKELETON);
  clearStepCalls();
  // Applied to the plain creature, effect 84 still lands on the skeleton of its region.
  hit(b, 84, 2, 10);
  EXPECT_FLOAT_EQ(bones->effectTimer[84], 10);
  EXPECT_FLOAT_EQ(other->effectTimer[84], 0) << "only skeletons and ghosts";
}

TEST_F(EffectApply, OwnersSkillsAndGuards) {
  bicho* owner = standing(PLAIN, 100, 0);
  bicho* b = standing(PLAIN, 300);
  b->vx = 20;
  b->facing = -1;
  // The owner stands at 100 and the creature at 300, so it is turned to face away from the owner
  // and its speed follows the new facing. The creature at 50 is sent the other way.
  hit(b, 48, 1, 10, owner->uniqueId);
  EXPECT_EQ(b->facing, 1) << "it stands right of its owner";
  EXPECT_GT(b->vx, 0);
  bicho* left = standing(PLAIN, 50);
  left->vx = 20;
  hit(left, 48, 1, 10, owner->uniqueId);
  EXPECT_EQ(left->facing, -1);
  EXPECT_LT(left->vx, 0);

  bicho* body = hero();
  prota* p = protaOfBicho(body);
  const struct { int id, cls, level; } skills[] = {{29, 6, 7}, {39, 1, 4}, {80, 3, 9}};
  for (auto s : skills) setSkillLevel(p, skillOfDamageClassIndex(s.cls), s.level);
  for (auto s : skills) {
    // The p1 of 99 must not reach the slot: for these three ids the strength is the skill level of
    // the character.
    hit(body, s.id, 99, 12);
    EXPECT_EQ(body->effectStrength[s.id], skillOfDamageClass(p, s.cls)) << s.id;
    EXPECT_EQ(body->effectStrength[s.id], s.level) << s.id;
    EXPECT_FLOAT_EQ(body->effectTimer[s.id], 12);
  }
  hit(b, 29, 99, 12);
  EXPECT_FLOAT_EQ(b->effectTimer[29], 0) << "only for a player's creature";

  magiaBlock.effectColour[16] = 0x00AA00;
  // Slot 16 refuses the poison, and the refusal shows as an aura in that slot's own colour.
  run(b, 16, 10, 1);
  clearRegistro(reg.get());
  hit(b, 1, 4, 10);
  EXPECT_FLOAT_EQ(b->effectTimer[1], 0);
  ASSERT_EQ(countRecords(64), 1) << "the guarding slot's aura";
  EXPECT_EQ(recordInts(64)[2], 0x00AA00);
}

TEST_F(EffectApply, TheChickenSpell) {
  bicho* b = standing(PLAIN, 320);
  b->carriedItem.type = findItemTypeByName("coin");
  b->carriedItem.quantity = 3;
  // The change happens in place: the pointer b stays good while the record gets a new type and a
  // new id. Code that holds the old id no longer finds the creature.
  uint32_t oldId = b->uniqueId;
  hit(b, 30, 0, 0);
  EXPECT_EQ(b->type, &type(CHICKEN));
  EXPECT_NE(b->uniqueId, oldId) << "the view sees a new creature";
  EXPECT_EQ(b->team, 1);
  EXPECT_FLOAT_EQ(b->x, 320);
  EXPECT_EQ(b->roomTerrain, terrain.get());
  EXPECT_EQ(list.bichos[0], b) << "it keeps its room";
  EXPECT_EQ(b->carriedItem.type, nullptr);
  ASSERT_EQ(roomItems->count, 1) << "the stolen item drops first";
  EXPECT_EQ(roomItems->items[0].quantity, 3);

  bicho* guarded = standing();
  // Slot 14 guards against the change, and a player's body is refused without any slot.
  run(guarded, 14, 10, 1);
  hit(guarded, 30, 0, 0);
  EXPECT_EQ(guarded->type, &type(PLAIN));
  bicho* body = hero();
  hit(body, 30, 0, 0);
  EXPECT_EQ(body->type, &type(HUMAN));
}

TEST_F(EffectApply, TeleportsFindAFloorOrStay) {
  bicho* b = standing(PLAIN, 312);
  seedRnd(5);
  // The terrain is still blank here, so the search for a floor must fail and leave x alone.
  hit(b, 200, 0, 0);
  EXPECT_FLOAT_EQ(b->x, 312) << "no floor anywhere: it stays";
  floorAt400();
  hit(b, 200, 0, 0);
  EXPECT_FLOAT_EQ(b->y, 400);
  // Landing places are the centres of 48 px columns: 72 is 48 + 24, the centre of column 1.
  EXPECT_EQ((int32_t(b->x) - 72) % 48, 0);
  EXPECT_GE(countRecords(30), 1) << "a ring at the old place";

  float x = b->x;
  // Effect 201 with a p1 of 300 or -1 is refused without moving the creature.
  hit(b, 201, 300, 0);
  hit(b, 201, -1, 0);
  EXPECT_FLOAT_EQ(b->x, x);

  // Effect 258 reads its cell from the first two class words. Column 21 lies outside the room.
  b->classWordsB[0] = 21;
  b->classWordsB[1] = 4;
  hit(b, 258, 0, 0);
  EXPECT_FLOAT_EQ(b->x, x) << "a cell outside the room";
  // The words are unsigned, so -1 arrives as a huge column and has to be refused as well.
  b->classWordsB[0] = uint32_t(-1);
  hit(b, 258, 0, 0);
  EXPECT_FLOAT_EQ(b->x, x);
  b->classWordsB[0] = 3;
  b->classWordsB[1] = 4;
  hit(b, 258, 0, 0);
  // The centre of column 3 is 3 x 48 + 24 = 168, and the creature ends on the floor at 400.
  EXPECT_FLOAT_EQ(b->x, 3 * 48 + 24);
  EXPECT_FLOAT_EQ(b->y, 400);
}

TEST_F(EffectApply, AreaStrikesAndStrikesOnItself) {
  bicho* b = standing();
  run(b, 13, 10, 1);
  hit(b, 212, 40, 0);
  EXPECT_EQ(zones->count, 0) << "refused under 13";
  // Zeroing the timer alone would leave the active count too high, hence the recount before the
  // next effect runs.
  b->effectTimer[13] = 0;
  countActiveEffects(b);
  run(b, 23, 10, 25);
  magiaBlock.effectColour[23] = 0x0000CC;
  clearRegistro(reg.get());
  hit(b, 212, 40, 0);
  ASSERT_EQ(zones->count, 1);
  // 40 less 25 percent is 30.
  EXPECT_EQ(zones->zones[0].damage, 30) << "effect 23 takes its strength in percent";
  EXPECT_EQ(zones->zones[0].kind, 9);
  EXPECT_EQ(zones->zones[0].hitsLeft, 999);
  EXPECT_EQ(zones->zones[0].right, 2000);
  ASSERT_EQ(countRecords(64), 1);
  EXPECT_EQ(recordInts(64)[2], 0x0000CC);

  // The second number serves as p1 and as the expected loss, so 240 with 70 must leave 30 life.
  const struct { int id; float lost; } selfStrikes[] = {{221, 10}, {225, 10}, {228, 10}, {239, 10}, {240, 70}};
  for (auto s : selfStrikes) {
    bicho* c = standing();
    hit(c, s.id, int32_t(s.lost), 0);
    EXPECT_FLOAT_EQ(c->hp, 100 - s.lost) << s.id;
  }
  ASSERT_EQ(roomItems->count, 1) << "240 drops the coins of the life it took";
  EXPECT_EQ(roomItems->items[0].quantity, 5);
  EXPECT_FLOAT_EQ(roomItems->items[0].vy, -100);
  EXPECT_EQ(countRecords(62), 1);

  bicho* shielded = standing();
  // Slot 10 stops the strike of 221 completely.
  run(shielded, 10, 10, 1);
  hit(shielded, 221, 10, 0);
  EXPECT_FLOAT_EQ(shielded->hp, 100);

  bicho* goldBug = standing();
  // The coins of 240 still lie in the room and would be added to the sum below.
  roomItems->count = 0;
  hit(goldBug, 227, 0, 0);
  EXPECT_LE(goldBug->hp, 0);
  int coins = 0;
  // The coins may lie in several heaps, so the quantities are summed: 100 / 20 = 5.
  for (int i = 0; i < roomItems->count; i++) coins += roomItems->items[i].quantity;
  EXPECT_EQ(coins, 5) << "one coin per 20 of its former maximum life";
}

TEST_F(EffectApply, TheSkeletonFollowsWithinTheLimit) {
  bicho* owner = hero();
  owner->bag = nullptr;
  prota* p = protaOfBicho(owner);
  setSkillLevel(p, 14, 5);
  bichoPlacement placement{};
  bicho* first = standing(SKELETON);
  // Only this skeleton has a placement. Joining the owner enters it as killed, which gives the
  // count of 1.
  first->placement = &placement;
  hit(first, 229, 0, 0, owner->uniqueId);
  EXPECT_EQ(first->masterId, owner->uniqueId);
  EXPECT_EQ(first->team, owner->team);
  EXPECT_FLOAT_EQ(first->effectTimer[75], 9999);
  EXPECT_EQ(killedPlacements.count, 1);
  bicho* second = standing(SKELETON);
  // One skeleton follows already, which skill level 5 still accepts; with two following, the third
  // is refused and keeps masterId 0.
  hit(second, 229, 0, 0, owner->uniqueId);
  EXPECT_EQ(second->masterId, owner->uniqueId) << "skill 5 allows joining while at most one follows";
  bicho* third = standing(SKELETON);
  hit(third, 229, 0, 0, owner->uniqueId);
  EXPECT_EQ(third->masterId, 0u) << "two follow already";
  bicho* lone = standing(SKELETON);
  hit(lone, 229, 0, 0, 0);
  EXPECT_EQ(lone->masterId, 0u) << "no owner in the room";
}

TEST_F(EffectApply, ItemsMadeByTheirTypeId) {
  itemType* bagged = addItemType(3001, "llave", 5);
  // Bit 16 of the item flags sends the made item into the bag; the item without it is thrown into
  // the room.
  bagged->itemFlags = 1 << 16;
  addItemType(3002, "piedra", 5);
  bicho* body = hero();
  // For 235, p1 is the item type id and p2 the quantity.
  hit(body, 235, 3001, 2);
  ASSERT_NE(findItemByName(body->bag, "llave"), nullptr);
  EXPECT_EQ(roomItems->count, 0);
  hit(body, 235, 3002, 4);
  ASSERT_EQ(roomItems->count, 1);
  EXPECT_EQ(roomItems->items[0].quantity, 4);
  EXPECT_FLOAT_EQ(roomItems->items[0].vy, -200);
  EXPECT_FLOAT_EQ(roomItems->items[0].y, body->y - 8);
  hit(body, 235, 77777, 4);
  EXPECT_EQ(roomItems->count, 1) << "an unknown item type id does nothing";
}

TEST_F(EffectApply, KnockBackOnlyOnHumanoids) {
  bicho* b = standing();
  hit(b, 243, -50, 0);
  EXPECT_FLOAT_EQ(b->vx, 0);
  // The same strike is repeated after only the body class changed, so nothing else can explain the
  // different result.
  b->typeCopy.bodyClass = BODY_HUMANOID;
  hit(b, 243, -50, 0);
  EXPECT_EQ(b->state, BICHO_IN_AIR);
  // p1 becomes the horizontal speed with its sign, and the effect adds an upward speed of its own.
  EXPECT_FLOAT_EQ(b->vx, -50);
  EXPECT_FLOAT_EQ(b->vy, -150);
}

TEST_F(EffectApply, TheSummon) {
  // With p1 at -1 the summon looks its type up by name. The name is written before the creature is
  // made, because the creature carries its own copy of the type.
  std::snprintf(type(PLAIN).spawnTypeName, sizeof type(PLAIN).spawnTypeName, "tipo3");
  bicho* b = standing(PLAIN, 300, 1);
  b->facing = -1;
  hit(b, 218, -1, 0);
  ASSERT_EQ(list.count, 2);
  bicho* s = list.bichos[1];
  EXPECT_EQ(s->type, &type(3));
  EXPECT_EQ(b->summonCount, 1);
  EXPECT_EQ(s->team, 1);
  EXPECT_EQ(s->summonerId, b->uniqueId);
  EXPECT_EQ(s->masterId, b->uniqueId);
  EXPECT_EQ(s->facing, -1);
  EXPECT_EQ(countRecords(7), 8) << "eight puffs";

  // Only the creature's copy is changed here, and the summon fails, so the copy is what is read.
  std::snprintf(b->typeCopy.spawnTypeName, sizeof b->typeCopy.spawnTypeName, "nadie");
  hit(b, 218, -1, 0);
  EXPECT_EQ(list.count, 2) << "an unknown name";
  // The count itself is one past the last valid index, the nearest value that must be refused.
  hit(b, 218, bichoTypes.count, 0);
  hit(b, 218, -7, 0);
  EXPECT_EQ(list.count, 2) << "a type index outside the table";

  // Three of the type on team 0: the first of them dies.
  bicho* friends[3];
  for (bicho*& f : friends) f = standing(4, 200, 0);
  clearRegistro(reg.get());
  // The summoner is on team 1, yet the creature that gives way is the earliest made of the three
  // on team 0.
  hit(b, 218, 4, 0);
  EXPECT_FLOAT_EQ(friends[0]->hp, 0);
  EXPECT_FLOAT_EQ(friends[1]->hp, 100);
  EXPECT_EQ(countRecords(57), 1);
  EXPECT_EQ(recordInts(57)[0], 812);

  // A ground summon out of solid rock.
  for (pieza& c : terrain->piezas) c = PIEZA_WALL;
  type(3).intParam296 = 8;
  clearRegistro(reg.get());
  // A new creature goes to the end of the list, so the old count is its index.
  int n = list.count;
  hit(b, 218, 3, 0);
  ASSERT_EQ(list.count, n + 1);
  bicho* mole = list.bichos[n];
  EXPECT_EQ(mole->state, BICHO_BUSY);
  EXPECT_EQ(mole->busyKind, BUSY_EMERGING);
  EXPECT_EQ(mole->gestureCode, 14);
  EXPECT_EQ(countRecords(61), 1);

  // A full list refuses the summon, which goes back to the pool.
  while (list.count < ROOM_BICHO_MAX) standing();
  // A record with a nonzero id is in use. Equal counts before and after show that the refused
  // summon gave its record back.
  int used = 0;
  for (int i = 0; i < BICHO_POOL_MAX; i++) used += bichoPool.records[i].uniqueId != 0;
  hit(b, 218, 3, 0);
  int after = 0;
  for (int i = 0; i < BICHO_POOL_MAX; i++) after += bichoPool.records[i].uniqueId != 0;
  EXPECT_EQ(after, used);

  // A full pool makes nothing.
  while (bicho* free = allocBicho(&bichoPool)) initBicho(free, PLAIN, 0, 0);
  // The loop above ended when allocBicho gave null, so this summon finds no record to take.
  hit(b, 218, 3, 0);
  EXPECT_EQ(list.count, ROOM_BICHO_MAX);
}

TEST_F(EffectApply, TheVisualOfEachKind) {
  // The codes must match in order as well as in number. Kinds 1 to 5 share records 30 and 31 and
  // differ in the third; kind 8 writes nothing.
  const struct { int kind; std::vector<int32_t> codes; } rows[] = {
      {1, {30, 31, 16}}, {2, {30, 31, 17}}, {3, {30, 31, 15}}, {4, {30, 31, 18}}, {5, {30, 31, 51}},
      {6, {9}},          {7, {44}},         {8, {}},           {9, {64}},
  };
  bicho* b = standing(PLAIN, 300);
  for (const auto& r : rows) {
    // Effect 45 writes no record of its own, as the empty row of kind 8 shows, so each code found
    // comes from the visual.
    magiaBlock.effectVisual[45] = r.kind;
    magiaBlock.effectColour[45] = 0x334455;
    clearRegistro(reg.get());
    hit(b, 45, 1, 5);
    std::vector<int32_t> codes(reg->codes, reg->codes + reg->count);
    EXPECT_EQ(codes, r.codes) << r.kind;
    if (r.kind == 1) {
      EXPECT_FLOAT_EQ(reg->floats[0][0], 300) << "the ring at the hit box centre";
      EXPECT_FLOAT_EQ(reg->floats[0][1], 359);
      EXPECT_EQ(reg->ints[0][0], 0x334455);
    }
  }
  // A spiral comes last, after a guarding slot's aura.
  magiaBlock.effectVisual[1] = 7;
  // Slot 16 refuses effect 1, as in the guard case, but the visual of effect 1 is still written
  // after the aura.
  run(b, 16, 10, 1);
  clearRegistro(reg.get());
  hit(b, 1, 4, 5);
  std::vector<int32_t> codes(reg->codes, reg->codes + reg->count);
  EXPECT_EQ(codes, (std::vector<int32_t>{64, 44}));

  // The visual table ends at 255: ids above it never take the visual of a low id.
  for (int id = 0; id < 16; id++) magiaBlock.effectVisual[id] = 1;
  clearRegistro(reg.get());
  // The low bytes of 256 to 271 are 0 to 15, the ids just given a ring. An index cut to eight bits
  // would show up as records 30 and 31.
  for (int id = 256; id <= 271; id++) hit(b, id, 0, 0);
  EXPECT_EQ(countRecords(30), 0) << "ids 256 to 271 have no visual";
  EXPECT_EQ(countRecords(31), 0);
}

TEST_F(EffectApply, ItemAttacksOnTheUsersTarget) {
  bicho* user = standing(PLAIN, 100, 0);
  bicho* foe = standing(PLAIN, 300, 1);
  itemType* wand = addItemType(80, "varita", 9);
  wand->effectId = 45;
  wand->effectParam1 = 3;
  wand->effectParam2 = 10;
  wand->useMode = 1;
  wand->swingSound = 41;
  EXPECT_EQ(applyItemAttack(user, wand, 1), 0) << "no target";
  // No creature has this id, so the lookup in the room fails.
  user->attackTargetId = 424242;
  EXPECT_EQ(applyItemAttack(user, wand, 1), 0) << "a target not in the room";
  user->attackTargetId = foe->uniqueId;
  foe->typeCopy.bodyClass = BODY_FIXED;
  EXPECT_EQ(applyItemAttack(user, wand, 1), 0) << "a refused target";
  foe->typeCopy.bodyClass = BODY_INVISIBLE;
  foe->x = 800;  // 700 px away, beyond sight in a room without wide sight
  EXPECT_EQ(applyItemAttack(user, wand, 1), 0) << "the check asks canTarget";
  // The last argument switches the target check: with 0 the same distant foe is struck.
  EXPECT_EQ(applyItemAttack(user, wand, 0), 1);
  wand->useMode = 7;
  EXPECT_EQ(applyItemAttack(user, wand, 1), 1) << "mode 7 needs no check";
  foe->roomIndex = 0;
  EXPECT_FLOAT_EQ(foe->effectTimer[45], 10);
  EXPECT_EQ(foe->effectStrength[45], 3);

  // The character's class bonuses scale the effect values.
  bicho* body = hero(150);
  prota* p = protaOfBicho(body);
  body->attackTargetId = foe->uniqueId;
  wand->useMode = 1;
  wand->damageClass = 6;
  wand->effectId = 46;
  // Bits 24 and 25 let the percentage and the flat bonus of the damage class act on p1.
  wand->flightFlags = (1 << 24) | (1 << 25);
  int slot = damageSlotOfClass(6);
  ASSERT_GE(slot, 0);
  p->head.damagePercent[slot] = 50;
  p->head.flatDamage[slot] = 2;
  // Read through the class functions, so anything else the character adds is included. With just
  // 50 and 2 the strength would be 3 + 150/100 + 2 = 6 in whole numbers.
  int32_t percent = damagePercentOfClass(p, 6), flat = flatDamageOfClass(p, 6);
  applyItemAttack(body, wand, 0);
  EXPECT_EQ(foe->effectStrength[46], 3 + 3 * percent / 100 + flat);
  wand->effectId = 49;
  // Bit 26 scales p2, the time, and by the percentage only: at 50 percent, 10 becomes 15. The
  // strength stays 3.
  wand->flightFlags = 1 << 26;
  applyItemAttack(body, wand, 0);
  EXPECT_FLOAT_EQ(foe->effectTimer[49], float(10 + 10 * percent / 100));
  EXPECT_EQ(foe->effectStrength[49], 3);
}

TEST_F(EffectApply, ItemAttackSoundsAndCriticals) {
  soundEventQueue sounds{};
  curSoundEvents = &sounds;
  const int32_t soundCount = gameSound.soundCount;
  // The count is raised so that sound ids 41 and 42 lie within it, and the old value is put back
  // below.
  gameSound.soundCount = 100;
  bicho* user = standing(PLAIN, 100, 0);
  bicho* foe = standing(PLAIN, 300, 1);
  user->attackTargetId = foe->uniqueId;
  itemType* wand = addItemType(82, "varita", 9);
  wand->effectId = 45;
  wand->useMode = 1;
  wand->swingSound = 41;
  wand->swingSound2 = 42;
  // The subtype picks the first or second swing sound. The second plays 20 px above the user's
  // feet, and effect 201 plays its sound at 0, 0.
  const struct { int32_t subtype, effect; int16_t sound, x, y; } rows[] = {
      {9, 45, 41, 100, 400}, {45, 45, 42, 100, 380}, {46, 45, 42, 100, 380}, {51, 45, 42, 100, 380},
      {9, 201, 41, 0, 0},
  };
  for (auto r : rows) {
    sounds.count = 0;
    wand->subtype = r.subtype;
    wand->effectId = r.effect;
    EXPECT_EQ(applyItemAttack(user, wand, 0), 1);
    ASSERT_EQ(sounds.count, 1) << r.subtype;
    EXPECT_EQ(sounds.events[0].soundId, r.sound) << r.subtype;
    EXPECT_EQ(sounds.events[0].x, r.x) << r.subtype;
    EXPECT_EQ(sounds.events[0].y, r.y) << r.subtype;
  }
  // The queue is a local of this case, so the global pointer must let go of it before it ends.
  curSoundEvents = nullptr;
  gameSound.soundCount = soundCount;

  // Without bit 25 a critical adds 70..99 % of p1 when the roll is below the class's chance.
  bicho* body = hero(150);
  prota* p = protaOfBicho(body);
  body->attackTargetId = foe->uniqueId;
  wand->subtype = 9;
  wand->effectId = 46;
  wand->effectParam1 = 100;
  wand->effectParam2 = 10;
  wand->damageClass = 6;
  wand->flightFlags = 1 << 24;
  // A chance of 100 makes the critical certain, which leaves only its size to the random roll.
  p->head.critChance[criticalIndexOfClass(6)] = 100;
  int32_t flat = flatDamageOfClass(p, 6), percent = damagePercentOfClass(p, 6);
  ASSERT_GE(criticalChanceOfClass(p, 6), 100);
  int32_t base = 100 + 100 * percent / 100 + flat;
  applyItemAttack(body, wand, 0);
  // The bonus is added to the already scaled base. A base of 100 gives 170 to 199, hence a range
  // and not one value.
  EXPECT_GE(foe->effectStrength[46], base + 70 * base / 100);
  EXPECT_LE(foe->effectStrength[46], base + 99 * base / 100);
}

// The hook is a plain function and cannot capture anything, so the list and the id reach it
// through these two globals.
roomBichoList* hookList = nullptr;
uint32_t leaverId = 0;
// An ally taken out of the room by the effect it gets (as a teleport into another room does).
void leaveOnReset(const stepCall& call, bicho*) {
  // The hook sees calls for other creatures too. It acts on the leaver alone, and only while that
  // one is still in the room, so it is removed once.
  if (call.kind == CALL_DAMAGE_FLOAT && call.bichoId == leaverId && getRoomBicho(hookList, leaverId, 0))
    removeRoomBicho(hookList, leaverId);
}

TEST_F(EffectApply, AnAllySpellReachesEveryAllyOfTheRegion) {
  bicho* user = standing(PLAIN, 100, 0);
  bicho* ally = standing(PLAIN, 200, 0);
  bicho* second = standing(PLAIN, 250, 0);
  bicho* far = standing(PLAIN, 300, 0);
  far->region = 4;
  bicho* foe = standing(PLAIN, 400, 1);
  itemType* blessing = addItemType(81, "bendicion", 9);
  blessing->effectId = 45;
  blessing->effectParam1 = 2;
  blessing->effectParam2 = 30;
  blessing->useMode = 8;
  // The target is a foe, yet mode 8 serves the user and its allies in the region. The foe stays
  // untouched and must be the target again afterwards.
  user->attackTargetId = foe->uniqueId;
  EXPECT_EQ(castItemAtTarget(user, blessing, 1), 1);
  EXPECT_FLOAT_EQ(user->effectTimer[45], 30);
  EXPECT_FLOAT_EQ(ally->effectTimer[45], 30);
  EXPECT_FLOAT_EQ(second->effectTimer[45], 30);
  EXPECT_FLOAT_EQ(far->effectTimer[45], 0);
  EXPECT_FLOAT_EQ(foe->effectTimer[45], 0);
  EXPECT_EQ(user->attackTargetId, foe->uniqueId) << "its own target comes back";

  // An ally that the effect takes out of the room (a teleport would): the next still gets it.
  blessing->effectId = 223;  // a drain of the allies' life into the user
  blessing->effectParam1 = 5;
  user->hp = 50;
  hookList = &list;
  leaverId = ally->uniqueId;
  stepCallHook = leaveOnReset;
  EXPECT_EQ(castItemAtTarget(user, blessing, 1), 1);
  stepCallHook = nullptr;
  EXPECT_EQ(getRoomBicho(&list, ally->uniqueId, 0), nullptr);
  EXPECT_LT(ally->hp, 100);
  // The second ally comes right after the leaver in the list. A walk by index over a list that
  // closes its gaps would skip it.
  EXPECT_LT(second->hp, 100) << "the ally after the one that left";
  addBichoToRoom(&list, ally, 0, 0);
  blessing->effectId = 45;

  // Back in mode 1 the same item goes to the foe alone, and the answer is 0 although the effect
  // lands.
  blessing->useMode = 1;
  EXPECT_EQ(castItemAtTarget(user, blessing, 1), 0) << "one target: the answer is 0";
  EXPECT_FLOAT_EQ(foe->effectTimer[45], 30);
}

}  // namespace
