// The hit pass on fixture rooms: which creature a zone strikes, the hit resolution's damage chain
// and shields, criticals, freezing, the extra attacks of the attacker's type.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/random.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/hit_pass.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/spell_impact.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

// Runs the hit pass on small hand-built rooms and checks what it leaves behind. A test places
// creatures, adds a zone with zone(), calls run() and reads life, hits left, marks and states; the
// attack extras are called directly as well. Creatures, zones and records live in the fixture and
// are reached through the game's globals, which SetUp points at them. A zone stays in the list
// after a pass, so tests that strike repeatedly mostly call clearZones first, which keeps the ids
// moving on.
constexpr uint32_t MELEE = 0x4, WEAPON = 0x800;

struct HitPass : BichoWorld {
  // Static bags outlive a single test, so SetUp initialises them again each time and nothing worn
  // in one test carries into the next.
  static bag roomItems, victimBag, heroBag;
  room dummyRoom{};
  std::unique_ptr<hitZoneList> zones{new hitZoneList};
  roomBichoList list;
  Registro reg;

  void SetUp() override {
    BichoWorld::SetUp();
    // A fixed object takes no status effects.
    for (int i = 0; i < bichoTypes.count; i++) type(i).bodyClass = BODY_INVISIBLE;
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    std::memset(&magiaBlock, 0, sizeof magiaBlock);
    // Tests pick these types by position: 0 is the gold, 2 the armour, 3 the ring, 4 the sword.
    // Their ids run from 100 to 105 in the same order.
    const char* names[] = {"oro", "esencia magica", "armadura", "anillo", "espada", "favor divino"};
    for (const char* n : names) {
      itemType& t = itemTypes.records[itemTypes.count];
      t.id = 100 + itemTypes.count++;
      std::snprintf(t.name, sizeof t.name, "%s", n);
      t.kind = 1;
      t.level = t.levelMulti = 1;
      t.maxStack = 99;
    }
    // The other records keep a class word of 0. The theft test puts just these two in a bag and
    // expects extra 4 to take the first and extra 7 the second.
    itemTypes.records[3].classWord = 512;
    itemTypes.records[4].classWord = 1;
    initBag(&roomItems, reinterpret_cast<room*>(&dummyRoom));
    initBag(&victimBag, nullptr);
    initBag(&heroBag, nullptr);
    clearProtas(&protas);
    clearHitZoneList(zones.get());
    initRoomBichoList(&list, nullptr);
    clearRegistro(&reg);
    clearKilledPlacements();
    curRoomItems = &roomItems;
    curHitZones = zones.get();
    currentRoomBichos = &list;
    curRegistro = &reg;
    easyDamage = 0;
    secondPulse = 1;
    // A fixed seed makes the random draws repeat from run to run.
    seedRnd(7);
  }
  void TearDown() override {
    releaseRoomBichos(&list);
    curRoomItems = nullptr;
    curHitZones = nullptr;
    currentRoomBichos = nullptr;
    curRegistro = nullptr;
    clearKilledPlacements();
    clearProtas(&protas);
    BichoWorld::TearDown();
  }
  // A creature standing at x with a 32 x 48 box.
  bicho* placed(int typeIndex, int team, float x = 300) {
    bicho* b = spawn(typeIndex, x, 480);
    b->team = team;
    // The box is set by hand, so edge cases can be worked out from x: at 300 it spans 284 to 316,
    // and 432 to 480 lies within the default zone's 400 to 480.
    b->boxLeft = int32_t(x) - 16;
    b->boxRight = int32_t(x) + 16;
    b->boxTop = 432;
    b->boxBottom = 480;
    addBichoToRoom(&list, b, 0, 0);
    return b;
  }
  bicho* hero(float x = 100) {
    bicho* b = placed(0, 1, x);
    prota* p = findFreeProta(&protas);
    initProta(p, b, nullptr);
    // The high threshold leaves room for the experience of a kill without reaching the next level.
    p->head.nextLevelExperience = 10000;
    b->protaId = uint32_t(p->id);
    bindPlayerProta(addPlayer(&players), p);
    return b;
  }
  // A zone over the whole floor.
  hitZone* zone(uint32_t owner, int32_t damage, int32_t kind = 1, int32_t hits = 1, int32_t direction = 1,
                uint32_t flags = MELEE, int32_t effect = 0) {
    // The id comes from the list, so each zone counts as a new attack. An owner of 0 means no
    // creature; the default of one hit makes a single-target zone, and tests pass 999 for one that
    // reaches many.
    return addHitZone(zones.get(), nextHitZoneId(zones.get()), 0, 400, 1000, 480, damage, kind, effect, 0, 0, 1.0f,
                      hits, owner, 0, direction, 0, 0, 0, flags);
  }
  void run() { applyHitZones(zones.get(), &list); }
  // An empty list that goes on with fresh attack ids.
  void clearZones() {
    // Clearing the list would lose the id counter. It is saved and put back so that a zone added
    // later does not reuse an id a creature has already met.
    int32_t next = zones->nextId;
    clearHitZoneList(zones.get());
    zones->nextId = next;
  }
  // The bonus goes on the shared type record, in slot 0, not on the item. Wearing the same type
  // twice in one test therefore replaces the first bonus for both items.
  static void wear(bag& b, int typeIndex, int32_t stat, int32_t value) {
    itemType& t = itemTypes.records[typeIndex];
    t.bonusKind[0] = stat;
    t.bonusValue[0] = value;
    item& it = b.items[b.count++];
    it = item{};
    it.type = &t;
    it.quantity = 1;
    it.quality = 100;
    it.state = ITEM_WORN;
  }
};
bag HitPass::roomItems, HitPass::victimBag, HitPass::heroBag;

// The zone spans 0 to 1000 and faces right, so the nearest is the smallest x. Team 2 at 200 is
// passed over, and of the two at 300 the one placed first takes the single hit: 100 - 10 = 90.
TEST_F(HitPass, AOneHitZoneTakesTheNearestInItsDirectionAndTeamTwoOnlyWithoutAnother) {
  bicho* owner = placed(2, 1, 50);
  bicho* far = placed(1, 0, 400);
  bicho* nearA = placed(1, 0, 300);
  bicho* nearB = placed(1, 0, 300);
  bicho* ally = placed(1, 2, 200);
  hitZone* z = zone(owner->uniqueId, 10);
  run();
  EXPECT_FLOAT_EQ(nearA->hp, 90.0f);
  EXPECT_FLOAT_EQ(nearB->hp, 100.0f);
  EXPECT_FLOAT_EQ(far->hp, 100.0f);
  EXPECT_FLOAT_EQ(ally->hp, 100.0f);
  EXPECT_EQ(z->hitsLeft, 0);
  EXPECT_EQ(owner->hp, 100.0f);

  // Facing left the larger x; team 2 (a side-3 zone strikes it) only when no other passes.
  clearZones();
  zone(owner->uniqueId, 10, 1, 1, -1);
  run();
  EXPECT_FLOAT_EQ(far->hp, 90.0f);
  clearZones();
  // A resistance of -1000 to the zone's kind takes a creature out of the choice altogether, which
  // leaves the team 2 creature as the sole candidate.
  for (bicho* b : {far, nearA, nearB, owner}) b->typeCopy.resistances[1] = -1000;
  zone(0, 10);
  run();
  EXPECT_FLOAT_EQ(ally->hp, 90.0f);
}

// A zone of several hits strikes every creature of the teams its side allows whose box meets
// its rectangle, edges touching included, whichever way round either gives its sides.
TEST_F(HitPass, AZoneOfSeveralHitsStrikesEveryBoxThatMeetsItOfTheTeamsItsSideAllows) {
  bicho* owner = placed(2, 1, 50);  // side 1: teams 0 and 3 allowed, 2 and 12 not
  struct reachCase {
    const char* what;
    int team;
    float x;
    int32_t top, bottom;
    bool swapSides, struck;
  };
  // Boxes reach 16 to each side of x and the zone spans 290 to 310. At 326 the left side is 310
  // and touches; at 327 it is 311 and misses. On the other side, 274 touches at 290 and 273 stops
  // at 289.
  const reachCase cases[] = {
      {"inside", 0, 300, 432, 480, false, true},
      {"its left side on the zone's right edge", 3, 326, 432, 480, false, true},
      {"a pixel past the zone's right edge", 0, 327, 432, 480, false, false},
      {"its right side on the zone's left edge", 0, 274, 432, 480, false, true},
      {"a pixel short of the zone's left edge", 0, 273, 432, 480, false, false},
      {"its sides given the other way round", 0, 300, 432, 480, true, true},
      {"its bottom on the zone's top", 0, 300, 300, 400, false, true},
      {"a pixel over the zone's top", 0, 300, 300, 399, false, false},
      {"top and bottom given the other way round", 0, 300, 480, 432, false, true},
      {"of a team the side does not strike", 2, 300, 432, 480, false, false},
      {"of the last team, which it does not strike", 12, 300, 432, 480, false, false},
      {"of a team out of range", 13, 300, 432, 480, false, false},
      {"of a negative team", -1, 300, 432, 480, false, false},
  };
  std::vector<bicho*> placedCases;
  for (const reachCase& c : cases) {
    bicho* b = placed(1, c.team, c.x);
    b->boxTop = c.top;
    b->boxBottom = c.bottom;
    if (c.swapSides) std::swap(b->boxLeft, b->boxRight);
    placedCases.push_back(b);
  }
  for (bool cornersSwapped : {false, true}) {
    SCOPED_TRACE(cornersSwapped ? "the zone's corners given the other way round" : "the zone as given");
    clearZones();
    // With 999 hits, more than there are rows, no creature is missed because the zone ran out.
    hitZone* z = zone(owner->uniqueId, 10, 1, 999, 0);
    z->left = cornersSwapped ? 310 : 290;
    z->right = cornersSwapped ? 290 : 310;
    z->top = cornersSwapped ? 480 : 400;
    z->bottom = cornersSwapped ? 400 : 480;
    // The same creatures serve both rounds, so life goes back to full or the first round's wounds
    // would count as hits in the second.
    for (bicho* b : placedCases) b->hp = 100;
    run();
    for (size_t i = 0; i < placedCases.size(); i++)
      EXPECT_EQ(placedCases[i]->hp < 100, cases[i].struck) << cases[i].what;
    EXPECT_FLOAT_EQ(owner->hp, 100.0f);
  }
}

TEST_F(HitPass, NothingIsStruckWhenNoCreatureQualifiesOrTheListIsEmpty) {
  zone(0, 10);
  run();  // the empty room: nothing to strike
  EXPECT_EQ(zones->zones[0].hitsLeft, 1);
  bicho* owner = placed(2, 1, 50);
  clearZones();
  zone(owner->uniqueId, 10);
  run();  // only its own owner in the room
  EXPECT_FLOAT_EQ(owner->hp, 100.0f);
  // A pass that strikes nobody leaves the hit unspent.
  EXPECT_EQ(zones->zones[0].hitsLeft, 1);
}

TEST_F(HitPass, ResistancesKindSeventeenAndTheHitsOfAnAreaZone) {
  bicho* never = placed(1, 0, 300);
  // Two special values are told apart here. At -1000 the zone ignores the creature: no damage, no
  // hit spent, no attack remembered. That is why the same zone can meet it again below, where
  // -2000 makes it deflect and the count goes from 999 to 998.
  never->typeCopy.resistances[7] = -1000;
  hitZone* z = zone(0, 10, 7, 999, 0);
  run();
  EXPECT_FLOAT_EQ(never->hp, 100.0f);
  EXPECT_EQ(z->hitsLeft, 999);
  EXPECT_EQ(never->takenAttackCount, 0);

  // Deflected: a hit spent, the impact recorded, no damage.
  never->typeCopy.resistances[7] = -2000;
  run();
  EXPECT_FLOAT_EQ(never->hp, 100.0f);
  EXPECT_EQ(z->hitsLeft, 998);
  ASSERT_GE(reg.count, 1);
  EXPECT_EQ(reg.codes[0], 2);  // the fire impact

  // An area zone's damage spends no hit; its effect does.
  bicho* plain = placed(1, 0, 500);
  never->typeCopy.resistances[7] = 0;
  clearZones();
  hitZone* area = zone(0, 10, 3, 999, 0);
  run();
  EXPECT_FLOAT_EQ(plain->hp, 90.0f);
  EXPECT_EQ(area->hitsLeft, 999);
  // The area zone is still in the list during this pass, but the lives checked at the end show
  // that it does not wound the same creatures twice. The poison spends one hit on each of the two:
  // 999 - 2 = 997.
  hitZone* poison = zone(0, 0, 0, 999, 0, 0, 1);
  poison->effectParam1 = 4;
  poison->effectParam2 = 10;
  difficulty = 0;  // the poison's time as given
  run();
  EXPECT_EQ(poison->hitsLeft, 997);
  EXPECT_FLOAT_EQ(plain->effectTimer[1], 10.0f);

  // One hit reaches one of the two creatures, each at 90, so the sum is 90 + 89 whichever of them
  // is struck, and the 50 damage of the zone does not count.
  hitZone* one = zone(0, 50, 17);
  run();
  EXPECT_EQ(one->hitsLeft, 0);
  EXPECT_FLOAT_EQ(never->hp + plain->hp, 90.0f + 89.0f) << "kind 17 deals exactly 1";
}

TEST_F(HitPass, ADodgeStillMarksTheVictimStruckByItsOwner) {
  bicho* h = hero(300);
  bicho* foe = placed(2, 0, 100);
  h->bag = &victimBag;
  // A value of 100 in stat 26 makes the dodge certain, so the test needs no particular seed.
  wear(victimBag, 2, 26, 100);
  hitZone* z = zone(foe->uniqueId, 10, 1, 1, 1, WEAPON);
  run();
  EXPECT_FLOAT_EQ(h->hp, float(h->maxHp));
  EXPECT_EQ(h->hitFlag, 1u);
  EXPECT_EQ(h->hitAttackerId, foe->uniqueId);
  EXPECT_EQ(h->lastAttackerId, foe->uniqueId);
  // The foe stands at 100, left of the hero at 300, hence -1.
  EXPECT_EQ(h->hitFromSide, -1);
  EXPECT_EQ(h->takenAttackCount, 1);
  // The dodge spends no hit, yet the attack was counted as taken on the line before.
  EXPECT_EQ(z->hitsLeft, 1);
}

// One row per modifier of the damage chain from a zone of damage 20, the victim an enemy of
// life 100 struck by a world creature.
TEST_F(HitPass, TheDamageChain) {
  // p is written to the victim's current resistance for the strike's kind, and a positive value
  // adds damage: 50 turns 20 into 30, while -100 would leave 0 and is raised to 1. Protection at
  // 30 takes 30 percent off, leaving 14. expected is the life lost out of 100.
  struct Row {
    const char* what;
    uint32_t flags;
    int32_t kind, special, monsterKind, effect, effectStrength, p, armour;
    int32_t expected;
  } rows[] = {
      {"plain", MELEE, 1, 0, 0, 0, 0, 0, 0, 20},
      {"percent of maximum life", MELEE | 0x400, 1, 0, 0, 0, 0, 0, 0, 10},
      {"special 1 on a living humanoid", MELEE, 1, 1, 2, 0, 0, 0, 0, 30},
      {"special 1 on a beast", MELEE, 1, 1, 4, 0, 0, 0, 0, 20},
      {"special 2 on a bug", MELEE, 1, 2, 1, 0, 0, 0, 0, 30},
      {"special 3 on a skeleton", MELEE, 1, 3, 6, 0, 0, 0, 0, 30},
      {"special 4 on a beast", MELEE, 1, 4, 4, 0, 0, 0, 0, 30},
      {"special 5 on a snake", MELEE, 1, 5, 3, 0, 0, 0, 0, 30},
      {"special 6 on a plant", MELEE, 1, 6, 5, 0, 0, 0, 0, 30},
      {"special 7 on a mechanical", MELEE, 1, 7, 8, 0, 0, 0, 0, 30},
      {"special 20", MELEE, 1, 20, 4, 0, 0, 0, 0, 24},
      {"0x80000 under 44", MELEE | 0x80000, 1, 0, 0, 44, 1, 0, 0, 30},
      {"0x80000 without 44", MELEE | 0x80000, 1, 0, 0, 0, 0, 0, 0, 20},
      {"P 50", MELEE, 1, 0, 0, 0, 0, 50, 0, 30},
      {"P ignored", MELEE | 0x1000, 1, 0, 0, 0, 0, 50, 0, 20},
      {"0x2000 on a skeleton", MELEE | 0x2000, 1, 0, 6, 0, 0, 0, 0, 40},
      {"0x4000 on a plant", MELEE | 0x4000, 1, 0, 5, 0, 0, 0, 0, 10},
      {"protection 20 at 30", MELEE, 1, 0, 0, 20, 30, 0, 0, 14},
      {"the minimum 1", MELEE, 1, 0, 0, 0, 0, -100, 0, 1},
      {"finishing strike", MELEE | 0x10, 1, 0, 0, 0, 0, 0, 0, 100},
      {"ice coat on a cold strike", MELEE, 8, 0, 0, 73, 50, 0, 0, 30},
      {"essence shield", MELEE, 1, 0, 0, 98, 1, 0, 0, 0},
      {"parry", MELEE, 1, 0, 0, 39, 1, 0, 0, 0},
      {"parry of a spell", 0, 1, 0, 0, 39, 1, 0, 0, 20},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row starts in an empty room, or the one-hit zone could pick the previous row's victim.
    releaseRoomBichos(&list);
    clearZones();
    type(1).monsterKind = r.monsterKind;
    bicho* owner = placed(2, 1, 50);
    bicho* c = placed(1, 0, 300);
    // Lowering the maximum but not the current life tells the two apart: 20 percent of 50 is 10,
    // while 20 percent of the current 100 would look just like the plain row.
    if (r.flags & 0x400) c->maxHp = 50;
    c->currentResistances[r.kind] = r.p;
    if (r.effect) {
      c->effectTimer[r.effect] = c->effectDuration[r.effect] = 10;
      c->effectStrength[r.effect] = r.effectStrength;
      countActiveEffects(c);
    }
    hitZone* z = zone(owner->uniqueId, 20, r.kind, 1, 1, r.flags);
    z->weaponSpecial = r.special;
    run();
    EXPECT_EQ(100 - int32_t(c->hp), r.expected);
  }
}

TEST_F(HitPass, ArmourFromStatFiveAndTheReturnedStrike) {
  bicho* owner = placed(2, 1, 50);
  bicho* c = placed(1, 0, 300);
  c->bag = &victimBag;
  wear(victimBag, 2, 5, 30);
  zone(owner->uniqueId, 20);
  run();
  // Stat 5 works twice. Its 30 first takes off a flat 3, leaving 17; then damageReductionFactor
  // gives the share of those 17 to remove, cut to a whole number.
  int32_t afterFlat = 20 - 3;
  int32_t expected = afterFlat - int32_t(float(afterFlat) * damageReductionFactor(30, float(afterFlat)));
  EXPECT_EQ(100 - int32_t(c->hp), expected);

  // Effect 80 sends the strike back; the returned strike is not returned again.
  c->bag = nullptr;
  c->hp = 100;
  c->takenAttackCount = 0;
  // Both carry the effect, so a strike returned without end would cost either of them more than
  // 20. Ending at 80 each shows a single exchange.
  for (bicho* b : {owner, c}) {
    b->effectTimer[80] = 5;
    countActiveEffects(b);
  }
  clearZones();
  zone(owner->uniqueId, 20);
  run();
  EXPECT_FLOAT_EQ(c->hp, 80.0f);
  EXPECT_FLOAT_EQ(owner->hp, 80.0f);
}

// The hero at 50 strikes to the right, so a victim facing 1 has its back to the blow. That adds
// half for a humanoid, 20 to 30, and special 17 makes it 80; the fixed body facing the same way
// gets nothing extra. A critical adds 14 to 19, so doubling the bonus starts from 20 + 28 = 48.
TEST_F(HitPass, CriticalsFromBehindAndCertain) {
  bicho* h = hero(50);
  prota* p = protaOfBicho(h);
  struct Row {
    const char* what;
    int32_t chance, special, victimBody, victimFacing;
    uint32_t flags;
    int32_t low, high;
  } rows[] = {
      {"no chance", -10, 0, BODY_FIXED, 1, MELEE, 20, 20},
      {"always", 100, 0, BODY_FIXED, 1, MELEE, 34, 39},
      {"special 24 doubles the bonus", 100, 24, BODY_FIXED, 1, MELEE, 48, 59},
      {"from behind", -10, 0, BODY_HUMANOID, 1, MELEE, 30, 30},
      {"from behind with special 17", -10, 17, BODY_HUMANOID, 1, MELEE, 80, 80},
      {"a humanoid facing the strike", -10, 0, BODY_HUMANOID, -1, MELEE, 20, 20},
      {"certain", -200, 0, BODY_FIXED, 1, MELEE | 0x40000, 34, 39},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Several seeds vary the draws, so the bounds have to hold for more than one lucky roll.
    for (int seed = 1; seed <= 5; seed++) {
      seedRnd(seed);
      clearZones();
      type(1).bodyClass = r.victimBody;
      bicho* c = placed(1, 0, 300);
      c->typeCopy.bodyClass = r.victimBody;
      c->facing = r.victimFacing;
      p->head.critChance[damageSlotOfClass(1)] = int16_t(r.chance);
      // Effect 101 holds a stock of 3. The row with flag 0x40000 lands its critical in spite of a
      // chance of -200 and uses one up, leaving 2.
      h->effectTimer[101] = 10;
      h->effectStrength[101] = 3;
      hitZone* z = zone(h->uniqueId, 20, 1, 1, 1, r.flags);
      z->weaponSpecial = r.special;
      run();
      int32_t dealt = 100 - int32_t(c->hp);
      EXPECT_GE(dealt, r.low);
      EXPECT_LE(dealt, r.high);
      if (r.flags & 0x40000) EXPECT_EQ(h->effectStrength[101], 2);
      // The victim leaves the list before it goes back to the pool, so the list holds no freed
      // creature and the next seed strikes a fresh one.
      removeRoomBicho(&list, c->uniqueId);
      freeBicho(&bichoPool, c);
    }
  }
}

TEST_F(HitPass, APlayersStrikeOfKindsOutsideTheCriticalTableHasNoCritical) {
  bicho* h = hero(50);
  protaOfBicho(h)->head.critChance[damageSlotOfClass(1)] = 100;
  // The chance is 100, so a critical would show at once; a loss of exactly 20 means that none was
  // rolled for these kinds.
  for (int32_t kind : {10, 12, 13}) {
    SCOPED_TRACE(kind);
    bicho* c = placed(1, 0, 300);
    clearZones();
    zone(h->uniqueId, 20, kind);
    run();
    EXPECT_FLOAT_EQ(c->hp, 80.0f);
    removeRoomBicho(&list, c->uniqueId);
    freeBicho(&bichoPool, c);
  }
}

TEST_F(HitPass, TemporaryZonesOnAFullListResolveNothing) {
  bicho* h = hero(50);
  h->bag = &heroBag;
  protaOfBicho(h)->head.critChance[damageSlotOfClass(1)] = 100;
  itemType& cursed = itemTypes.records[4];
  cursed.bonusKind[0] = 12;
  cursed.bonusValue[0] = 100;
  heroBag.items[0] = item{};
  heroBag.items[0].type = &cursed;
  heroBag.items[0].quantity = 1;
  heroBag.count = 1;
  // The sword is not marked as worn; its stat 12 takes effect because it is the held item.
  h->heldItem = &heroBag.items[0];
  h->contactAttackId = 77;
  bicho* c = placed(1, 0, 300);
  zone(h->uniqueId, 20);
  run();
  EXPECT_LT(h->hp, float(h->maxHp)) << "the cursed weapon strikes its wielder";
  EXPECT_EQ(zones->count, 1) << "the wielder's zone was taken out again";

  // A full list refuses the wielder's zone: nothing strikes the wielder.
  h->hp = float(h->maxHp);
  c->hp = 100;
  // Forgetting the attacks taken and restoring both lives lets the second half begin like the
  // first, with only the full list different.
  c->takenAttackCount = 0;
  clearZones();
  // The fillers are one pixel wide in the corner at 0, 0, far from both bodies, and their ids from
  // 5000 stay clear of the list's own. The hero's zone then takes the last place, leaving none for
  // a temporary one.
  for (int i = 0; i < HIT_ZONE_MAX - 1; i++)
    addHitZone(zones.get(), 5000 + i, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0);
  zone(h->uniqueId, 20);
  ASSERT_EQ(zones->count, HIT_ZONE_MAX);
  run();
  EXPECT_LT(c->hp, 100.0f);
  EXPECT_FLOAT_EQ(h->hp, float(h->maxHp));
}

TEST_F(HitPass, FreezingAndShattering) {
  bicho* h = hero(50);
  type(1).intParam156 = 3;
  type(1).level = 2;
  // SetUp makes all types fixed objects, which take no status effects, so this one needs another
  // body before it can freeze.
  type(1).bodyClass = BODY_SPRITE;
  bicho* c = placed(1, 0, 300);
  c->hp = 5;
  c->vx = 40;
  zone(h->uniqueId, 20, 8);
  run();
  // A strike of 20 would kill a creature with 5 life. The cold one leaves it at 1.1, stopped and
  // in state 116.
  EXPECT_FLOAT_EQ(c->hp, 1.1f);
  EXPECT_EQ(c->state, 116);
  EXPECT_EQ(c->vx, 0.0f);
  int32_t experience = protaOfBicho(h)->head.experience;
  EXPECT_GT(experience, 0);
  // The id is kept because the shattered creature leaves the room, and its pointer must not be
  // used to look for it.
  uint32_t id = c->uniqueId;

  // A second cold strike does not reach the frozen body; a blow shatters it.
  clearZones();
  zone(h->uniqueId, 20, 8);
  run();
  EXPECT_FLOAT_EQ(c->hp, 1.1f);
  clearZones();
  zone(h->uniqueId, 20, 1);
  run();
  EXPECT_EQ(getRoomBicho(&list, id, 0), nullptr);
  // The experience was paid at the freeze, so shattering the body must not pay it a second time.
  EXPECT_EQ(protaOfBicho(h)->head.experience, experience);
}

TEST_F(HitPass, APlayerKeepsAttackingWhileItsPoiseHolds) {
  difficulty = 3;  // no mercy time between the strikes
  bicho* h = hero(300);
  h->bag = &heroBag;
  // Stat 14 at 2 lets two strikes pass without breaking state 112. The third breaks it, and
  // poiseHits then stands at 3.
  wear(heroBag, 2, 14, 2);
  bicho* foe = placed(2, 0, 100);
  h->state = 112;
  for (int strike = 0; strike < 3; strike++) {
    clearZones();
    zone(foe->uniqueId, 1);
    run();
    if (strike < 2) EXPECT_EQ(h->state, 112) << strike;
    else EXPECT_NE(h->state, 112);
  }
  EXPECT_EQ(h->poiseHits, 3);
}

TEST_F(HitPass, AttackExtras) {
  // Each row names the extra and its chance, then the effect slot it should fill, with the seconds
  // and the strength. Extras 1, 2 and 3 share slot 1, so the new victim made for each row keeps an
  // earlier timer from passing for a later one.
  struct Row {
    int32_t extra, chance;
    int effect;
    float seconds;
    int32_t strength;
  } rows[] = {
      {1, 2, 1, 30, 4}, {2, 2, 1, 20, 8}, {3, 2, 1, 20, 14}, {5, 2, 5, 10, 8},   {11, 2, 5, 18, 28},
      {15, 2, 43, 40, 1}, {8, 2, 72, 15, 10}, {9, 2, 83, 30, 1}, {10, 2, 85, 1, 1},
  };
  bicho* a = placed(2, 1, 50);
  difficulty = 0;  // the poisons' times as given
  for (const Row& r : rows) {
    SCOPED_TRACE(r.extra);
    bicho* v = placed(1, 0, 300);
    a->typeCopy.attackExtra = r.extra;
    a->typeCopy.attackExtraChance = r.chance;
    applyAttackExtra(v, a);
    EXPECT_FLOAT_EQ(v->effectTimer[r.effect], r.seconds);
    EXPECT_EQ(v->effectStrength[r.effect], r.strength);
    removeRoomBicho(&list, v->uniqueId);
    freeBicho(&bichoPool, v);
  }
  // Chance 1 fails only on a draw of 0, chance 0 always; the aura of 16 guards the poisons.
  bicho* v = placed(1, 0, 300);
  a->typeCopy.attackExtra = 1;
  a->typeCopy.attackExtraChance = 0;
  applyAttackExtra(v, a);
  EXPECT_EQ(v->effectTimer[1], 0.0f);
  a->typeCopy.attackExtraChance = 1;
  int landed = 0;
  // Clearing the timer before each call makes it count that one draw. Over 400 tries at least one
  // has to fail, but fewer than 30.
  for (int i = 0; i < 400; i++) {
    v->effectTimer[1] = 0;
    applyAttackExtra(v, a);
    landed += v->effectTimer[1] != 0;
  }
  EXPECT_GT(landed, 370);
  EXPECT_LT(landed, 400);
  a->typeCopy.attackExtraChance = 2;
  v->effectTimer[1] = 0;
  v->effectTimer[16] = 5;
  applyAttackExtra(v, a);
  EXPECT_EQ(v->effectTimer[1], 0.0f);
  applyAttackExtra(v, nullptr);  // no attacker: nothing
  // Extra 13 costs the attacker its own life.
  a->typeCopy.attackExtra = 13;
  applyAttackExtra(v, a);
  EXPECT_EQ(a->hp, 0.0f);
}

TEST_F(HitPass, ThievesAndTheGiftOfExtraTwelve) {
  bicho* h = hero(300);
  h->bag = &heroBag;
  bicho* thief = placed(2, 0, 100);
  thief->typeCopy.attackExtraChance = 2;
  // Nothing to steal: nothing happens (no division by an empty set).
  for (int32_t extra : {4, 7}) {
    thief->typeCopy.attackExtra = extra;
    applyAttackExtra(h, thief);
    EXPECT_EQ(thief->carriedItem.type, nullptr);
  }
  heroBag.items[0] = item{};
  heroBag.items[0].type = &itemTypes.records[3];  // a ring
  heroBag.items[0].quantity = 1;
  heroBag.items[1] = item{};
  heroBag.items[1].type = &itemTypes.records[4];  // a sword, not worn
  heroBag.items[1].quantity = 1;
  heroBag.count = 2;
  // With a ring and a sword in the bag, extra 4 takes the ring, and the victim's statistic 20
  // counts the theft.
  thief->typeCopy.attackExtra = 4;
  applyAttackExtra(h, thief);
  ASSERT_NE(thief->carriedItem.type, nullptr);
  EXPECT_EQ(thief->carriedItem.type, &itemTypes.records[3]);
  EXPECT_EQ(protaOfBicho(h)->estadisticas[20], 1);
  bicho* other = placed(2, 0, 120);
  other->typeCopy.attackExtra = 7;
  other->typeCopy.attackExtraChance = 2;
  applyAttackExtra(h, other);
  // The stolen sword is held by pointer to the thief's own carriedItem, so it stays valid only
  // while that field does.
  EXPECT_EQ(other->heldItem, &other->carriedItem);
  EXPECT_EQ(other->carriedItem.type, &itemTypes.records[4]);

  // Extra 12 gives its first loot type and leaves; without loot nothing.
  bicho* giver = placed(2, 0, 140);
  giver->typeCopy.attackExtra = 12;
  giver->typeCopy.attackExtraChance = 2;
  applyAttackExtra(h, giver);
  EXPECT_NE(giver->state, 115);
  giver->typeCopy.lootItems[0] = &itemTypes.records[0];
  applyAttackExtra(h, giver);
  EXPECT_EQ(giver->state, 115);
  EXPECT_NE(findItemByName(&heroBag, "oro"), nullptr);
}

TEST_F(HitPass, ABossAtItsLifeFloorWithASaiLinkTakesItsTeamDown) {
  type(3).moveType = MOVE_TYPE_BOSS;
  type(3).bodyClass = 5;
  type(3).intParam344 = 7;
  bicho* boss = placed(3, 0, 300);
  bicho* minion = placed(1, 0, 400);
  bicho* other = placed(1, 2, 500);
  bicho* hero = placed(2, 1, 50);
  // Narrowing the zone to 290 to 310 keeps it off the minion, whose box starts at 384. If the
  // minion dies, the strike itself cannot be the cause.
  auto onBoss = [](hitZone* z) {
    z->left = 290;
    z->right = 310;
  };
  boss->hp = 50;
  boss->lastSentState = 0;
  onBoss(zone(hero->uniqueId, 10, 1, 999, 0));
  run();  // the boss's hit step (nothing yet) leaves it above its floor: nobody falls
  EXPECT_FLOAT_EQ(minion->hp, 100.0f);
  boss->hp = 1.0f;
  boss->lastSentState = 90;  // already falling: no second team kill
  clearZones();
  onBoss(zone(hero->uniqueId, 10, 1, 999, 0));
  run();
  EXPECT_NE(getRoomBicho(&list, minion->uniqueId, 0), nullptr);
  boss->lastSentState = 0;
  // The id is read while the minion still exists, since the pass below removes it from the room.
  uint32_t minionId = minion->uniqueId;
  clearZones();
  onBoss(zone(hero->uniqueId, 10, 1, 999, 0));
  run();
  EXPECT_EQ(getRoomBicho(&list, minionId, 0), nullptr) << "its team dies in the kill pass";
  EXPECT_NE(getRoomBicho(&list, other->uniqueId, 0), nullptr);
  EXPECT_NE(getRoomBicho(&list, boss->uniqueId, 0), nullptr);
}

TEST_F(HitPass, MercyTimeTakesNoDamageButStillMarksTheStrike) {
  bicho* h = hero(300);
  bicho* foe = placed(2, 0, 100);
  // Effect 63 is the mercy time. It stops the damage, but the attacker's id is still written to
  // the hero.
  h->effectTimer[63] = 1;
  countActiveEffects(h);
  zone(foe->uniqueId, 10);
  run();
  EXPECT_FLOAT_EQ(h->hp, float(h->maxHp));
  EXPECT_EQ(h->hitAttackerId, foe->uniqueId);
}

TEST_F(HitPass, AKillByAnOwnerDropsTheCarriedItemAndCreditsTheKiller) {
  bicho* h = hero(50);
  bicho* c = placed(1, 0, 300);
  c->carriedItem = item{};
  c->carriedItem.type = &itemTypes.records[3];
  c->carriedItem.quantity = 1;
  // With 5 life left a strike of 20 is sure to kill, which leaves the hero alone in the list.
  c->hp = 5;
  zone(h->uniqueId, 20);
  run();
  EXPECT_EQ(list.count, 1);
  const int32_t* stats = protaOfBicho(h)->estadisticas;
  EXPECT_GT(stats[4], 0) << "the damage dealt is counted";
  EXPECT_EQ(stats[8], stats[4]) << "the one hit is the biggest";
  EXPECT_EQ(stats[3], 0) << "the lamps' share keeps its word";
  bool ring = false;
  // The whole bag is searched, as the carried ring need not be the first thing lying in the room.
  for (int i = 0; i < roomItems.count; i++) ring |= roomItems.items[i].type == &itemTypes.records[3];
  EXPECT_TRUE(ring);
}

}  // namespace
