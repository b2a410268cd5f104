// The kill pass after the hit pass: dying with loot and rewards, removal without ceremony,
// revival, a player's body kept dead, the life transfer of effect 102, the exploding death.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/hit_pass.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/characters/mp_records.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

// Fixture for a single call of the kill pass: a test places creatures, sets hp to 0 with a killer
// or an effect, calls run() and reads what is left in the list, the bag, the zones, the record and
// the players. Type 0 serves as a player's body and type 1 as the usual victim.
struct KillPass : BichoWorld {
  static bag roomItems;
  room dummyRoom{};
  std::unique_ptr<hitZoneList> zones{new hitZoneList};
  roomBichoList list;
  Registro reg;
  bichoPlacement placement{};

  void SetUp() override {
    BichoWorld::SetUp();
    // Zeroing the table also puts its count back to 0, so "oro" lands in record 0, the record that
    // the loot entry of type 1 points to below.
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    itemType& gold = itemTypes.records[itemTypes.count++];
    gold.id = 1;
    std::snprintf(gold.name, sizeof gold.name, "oro");
    gold.kind = 1;
    gold.level = gold.levelMulti = 1;
    gold.maxStack = 99;
    initBag(&roomItems, reinterpret_cast<room*>(&dummyRoom));
    clearProtas(&protas);
    clearHitZoneList(zones.get());
    initRoomBichoList(&list, nullptr);
    clearRegistro(&reg);
    // The list of killed placements is global and outlasts a test, so it is cleared at both ends;
    // tests expect a count of exactly 1.
    clearKilledPlacements();
    curRoomItems = &roomItems;
    curHitZones = zones.get();
    currentRoomBichos = &list;
    curRegistro = &reg;
    type(1).lootItems[0] = &itemTypes.records[0];
    // With chance 1000 and equal minimum and maximum, the tests can expect exactly 3 pieces
    // without seeding rand().
    type(1).lootChance[0] = 1000;
    type(1).lootMin[0] = type(1).lootMax[0] = 3;
    type(1).intParam156 = 2;
    type(1).level = 2;
    type(1).intParam500 = 17;
  }
  void TearDown() override {
    releaseRoomBichos(&list);
    // The globals point at members of this fixture, which is destroyed after the test, so they
    // must not keep these addresses.
    curRoomItems = nullptr;
    curHitZones = nullptr;
    currentRoomBichos = nullptr;
    curRegistro = nullptr;
    clearKilledPlacements();
    clearProtas(&protas);
    BichoWorld::TearDown();
  }
  // Creatures spawned here also enter the list, which is what run() works on; one that is spawned
  // without being added would not be in that pass.
  bicho* placed(int typeIndex, int team, float x = 300) {
    bicho* b = spawn(typeIndex, x, 470);
    b->team = team;
    addBichoToRoom(&list, b, 0, 0);
    return b;
  }
  // Makes a complete player: a body of type 0 on team 0, a prota that refers to the body, the
  // body's protaId leading back, and a seat bound to the prota. A second call takes another free
  // prota and adds another seat, which is how a test gets an ally.
  bicho* hero(float x = 100) {
    bicho* b = placed(0, 0, x);
    prota* p = findFreeProta(&protas);
    initProta(p, b, nullptr);
    // The next level is set far off at 10000, and tests read a kill's reward straight from
    // experience.
    p->head.nextLevelExperience = 10000;
    b->protaId = uint32_t(p->id);
    bindPlayerProta(addPlayer(&players), p);
    return b;
  }
  void run() { applyHitZones(zones.get(), &list); }
};
bag KillPass::roomItems;

TEST_F(KillPass, ADeadCreatureDropsItsLootRewardsItsKillerAndLeaves) {
  bicho* h = hero();
  bicho* dummy = placed(1, 1);
  bicho* alive = placed(1, 1, 400);
  dummy->placement = &placement;
  dummy->hp = 0;
  // The killer is known both by pointer and by id here; other tests set just one of the two.
  dummy->lastAttacker = h;
  dummy->lastAttackerId = h->uniqueId;
  run();
  // Three creatures were placed and one died, so the player's body and the living creature remain.
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(getRoomBicho(&list, alive->uniqueId, 0), alive);
  ASSERT_EQ(roomItems.count, 1);
  EXPECT_EQ(roomItems.items[0].quantity, 3);
  EXPECT_FLOAT_EQ(roomItems.items[0].x, 300.0f);
  EXPECT_GT(protaOfBicho(h)->head.experience, 0);
  EXPECT_EQ(killedPlacements.count, 1);
}

TEST_F(KillPass, RemovedWithoutCeremonyStillRemembered) {
  bicho* h = hero();
  bicho* gone = placed(1, 1);
  gone->placement = &placement;
  // An hp of -1000 instead of 0 takes the creature out with no loot, no experience for its
  // attacker and no record entry, yet its placement still counts as killed.
  gone->hp = -1000;
  gone->lastAttacker = h;
  run();
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(roomItems.count, 0);
  EXPECT_EQ(protaOfBicho(h)->head.experience, 0);
  EXPECT_EQ(reg.count, 0);
  EXPECT_EQ(killedPlacements.count, 1);
}

TEST_F(KillPass, AFrozenCreatureShattersWithoutASecondExperience) {
  bicho* h = hero();
  bicho* ice = placed(1, 1);
  // State 116 is what sets this death apart: the creature has an attacker and leaves the list, but
  // the attacker's experience stays at 0.
  ice->state = 116;
  ice->hp = 0;
  ice->lastAttacker = h;
  run();
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(protaOfBicho(h)->head.experience, 0);
}

TEST_F(KillPass, Effect77Revives) {
  bicho* b = placed(1, 1);
  b->hp = 0;
  b->effectTimer[77] = 5;
  // The strength of slot 77 becomes the new life, 40, and its timer drops to 0, so the effect is
  // used up by the one revival.
  b->effectStrength[77] = 40;
  run();
  EXPECT_EQ(list.count, 1);
  EXPECT_FLOAT_EQ(b->hp, 40.0f);
  EXPECT_EQ(b->effectTimer[77], 0.0f);
}

TEST_F(KillPass, APlayersBodyStaysDeadWithItsHarmfulEffectsCleared) {
  bicho* h = hero();
  protaOfBicho(h)->head.consumableCounter = 4;
  h->hp = 0;
  h->effectTimer[25] = 3;
  h->effectTimer[1] = 3;   // harmful
  h->effectTimer[56] = 3;  // not harmful
  run();
  // A creature with hp 0 would be taken out of the list; the player's body stays in it and gets
  // state 118 instead.
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(h->state, 118);
  EXPECT_EQ(h->effectTimer[1], 0.0f);
  EXPECT_EQ(h->effectTimer[25], 0.0f);
  EXPECT_EQ(h->effectTimer[56], 3.0f);
  EXPECT_EQ(protaOfBicho(h)->head.consumableCounter, 0);
  // State 0 makes the pass handle the death afresh. With slot 25 at 0 this time, slot 56 is
  // cleared as well, so it was the running slot 25 that spared it in the first pass.
  h->effectTimer[25] = 0;
  h->effectTimer[56] = 3;
  h->state = 0;
  run();
  EXPECT_EQ(h->effectTimer[56], 0.0f);
}

TEST_F(KillPass, LifeTransferWithAndWithoutAnAlly) {
  bicho* h = hero();
  bicho* other = placed(1, 1, 500);
  h->hp = 0;
  h->effectTimer[102] = 5;
  // This second death shows whether the pass went on after the waiting body: the list shrinks to 1
  // only if it did.
  other->hp = 0;
  run();  // no ally: the body waits at life 0 and the pass goes on
  EXPECT_EQ(h->hp, 0.0f);
  EXPECT_NE(h->state, 118);
  EXPECT_EQ(list.count, 1);

  bicho* ally = hero(200);
  ally->hp = 50;
  bicho* later = placed(1, 1, 600);
  // The counterpart of the first half: this dead creature is still in the list afterwards, because
  // the pass ended at the transfer.
  later->hp = 0;
  run();  // the ally gives its life and the pass ends
  // The ally's 50 points move over whole: the body goes from 0 to 50 and the ally from 50 to 0.
  EXPECT_FLOAT_EQ(h->hp, 50.0f);
  EXPECT_EQ(h->state, 103);
  EXPECT_FLOAT_EQ(h->vy, -500.0f);
  EXPECT_EQ(ally->hp, 0.0f);
  EXPECT_EQ(getRoomBicho(&list, later->uniqueId, 0), later);
}

TEST_F(KillPass, AnExplodingDeathLeavesItsZone) {
  // The value 13 in attackExtra is what gives this death its zone; attackDamage passes into the
  // zone's damage.
  type(1).attackExtra = 13;
  type(1).attackDamage = 25;
  bicho* b = placed(1, 1);
  b->hp = 0;
  b->region = 4;
  // The id is copied before the pass, since the creature may no longer be read once it has been
  // removed.
  uint32_t id = b->uniqueId;
  run();
  ASSERT_EQ(zones->count, 1);
  const hitZone& z = zones->zones[0];
  // The zone's left edge lies 40 px left of the creature's x: 300 - 40 = 260.
  EXPECT_EQ(z.left, 260);
  EXPECT_EQ(z.damage, 25);
  EXPECT_EQ(z.kind, 11);
  EXPECT_EQ(z.effect, 5);
  EXPECT_EQ(z.ownerId, id);
  EXPECT_EQ(z.areaTile, 4);
  EXPECT_EQ(z.side, 3);
}

TEST_F(KillPass, ABossDeathOpensTheShutBossDoorsOfItsRoom) {
  // The boss lives in a room of its own with its own list, so this test calls applyHitZones
  // directly; run() would go through the fixture's list.
  std::unique_ptr<room> r(new room{});
  initRoomBichoList(&r->bichos, nullptr);
  pieza door = withPiezaCode(1, 64);
  // Piezas are stored column by column, so the index is column * ROOM_ROWS + row. The three test
  // pieces stand in columns 3, 4 and 5 of row 2: a shut door, an open one and a piece with another
  // code.
  r->terrain.piezas[3 * ROOM_ROWS + 2] = door;
  r->terrain.piezas[4 * ROOM_ROWS + 2] = door | 16;  // already open
  r->terrain.piezas[5 * ROOM_ROWS + 2] = withPiezaCode(1, 63);
  type(2).moveType = MOVE_TYPE_BOSS;
  bicho* boss = spawn(2, 300, 470);
  addBichoToRoom(&r->bichos, boss, 0, 0);
  boss->hp = 0;
  // curRoom is global and the room ends with the test, so the former value is put back before the
  // checks.
  room* previous = curRoom;
  curRoom = r.get();
  applyHitZones(zones.get(), &r->bichos);
  curRoom = previous;
  EXPECT_EQ(r->bichos.count, 0);
  EXPECT_EQ(r->terrain.piezas[3 * ROOM_ROWS + 2], door | 16);
  EXPECT_EQ(r->terrain.piezas[5 * ROOM_ROWS + 2], withPiezaCode(1, 63));
  EXPECT_EQ(r->layersStale, 1u);
  // One entry for one door: its first value, 3, matches the column of the shut door, while the
  // open door and the piece with code 63 add none.
  ASSERT_EQ(reg.count, 1);
  EXPECT_EQ(reg.codes[0], 35);
  EXPECT_EQ(reg.ints[0][0], 3);
}

TEST_F(KillPass, DivineFavourAndTheRisenSkeleton) {
  itemType& favour = itemTypes.records[itemTypes.count++];
  favour.id = 2;
  std::snprintf(favour.name, sizeof favour.name, "favor divino");
  favour.kind = 6;
  favour.level = favour.levelMulti = 1;
  favour.maxStack = 99;
  static bag heroBag;
  initBag(&heroBag, nullptr);
  std::snprintf(type(5).name, sizeof type(5).name, "esqueleto 2");
  type(5).monsterKind = 6;
  type(1).monsterKind = 6;
  bicho* h = hero();
  h->bag = &heroBag;
  prota* p = protaOfBicho(h);
  setSkillLevel(p, 15, 1);
  setSkillLevel(p, 14, 5);  // leads one skeleton at most
  // Each round kills one creature under effect 76. Only the first also carries effect 84, which
  // makes its share of favour 4 where the other two bring 1 each.
  for (int round = 0; round < 3; round++) {
    bicho* dead = placed(1, 1, 300 + 10 * round);
    dead->hp = 0;
    dead->lastAttacker = h;
    dead->effectTimer[76] = 5;
    dead->effectStrength[76] = 1;
    if (round == 0) dead->effectTimer[84] = 5;
    run();
  }
  item* got = findItemByName(&heroBag, "favor divino");
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->quantity, 4 + 1 + 1);
  int risen = 0, following = 0;
  for (int i = 0; i < list.count; i++) {
    if (list.bichos[i]->type != &type(5)) continue;
    risen++;
    // The comparison adds 1 or 0, so this counts the risen creatures whose master is the player.
    following += list.bichos[i]->masterId == h->uniqueId;
  }
  EXPECT_EQ(risen, 3);
  EXPECT_EQ(following, 2) << "with 0 and 1 skeletons led it takes the next, with 2 not";
}

TEST_F(KillPass, APetsKillRewardsItsMaster) {
  bicho* h = hero(100);
  bicho* pet = placed(2, 0, 150);
  pet->masterId = h->uniqueId;
  bicho* dead = placed(1, 1);
  dead->hp = 0;
  // Only the id is set here, so the reward has to go from the id to the pet and on through its
  // masterId to the player.
  dead->lastAttackerId = pet->uniqueId;
  run();
  const int32_t afterPet = protaOfBicho(h)->head.experience;
  EXPECT_GT(afterPet, 0) << "the pet's master is rewarded";
}

TEST_F(KillPass, AKillerFromAPlacementWithADialogTellsTheDyingPlayer) {
  bicho* h = hero();
  bicho* foe = placed(1, 1, 300);
  bichoPlacement speaking{};
  // The placement's flags value is what arrives as the value of the player's first queued message.
  speaking.flags = 321;
  foe->originPlacement = &speaking;
  h->hp = 0;
  h->lastAttacker = foe;
  run();
  const playerMessageQueue& q = playerOfBicho(h)->queue;
  ASSERT_GE(q.count, 1);
  EXPECT_EQ(q.values[0], 321);
  EXPECT_EQ(h->state, 118);
}

}  // namespace
