// Hit zones: making and refusing zones, the owner's side, the spent-id memory over game time,
// the team table, and the impact effects with their secondary zones.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/rules/creatures/hit_zones.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

// Runs the zone list's functions on a private list, room list and registro, which SetUp hands to
// the game code through the globals curHitZones, currentRoomBichos and curRegistro. Zones go in
// through add(), take their side from a creature made by placed(), and leave again by commit or
// because their id was spent. frame() plays one update in the order the list needs: commit, add,
// remove spent, strike, collect. While list->deferring is set, new zones wait in the deferred list
// until the next commit, which is how the impact tests count secondary zones.
struct HitZones : BichoWorld {
  std::unique_ptr<hitZoneList> list{new hitZoneList};
  roomBichoList bichos;
  Registro reg;

  void SetUp() override {
    BichoWorld::SetUp();
    clearHitZoneList(list.get());
    initRoomBichoList(&bichos, nullptr);
    clearRegistro(&reg);
    currentRoomBichos = &bichos;
    curHitZones = list.get();
    curRegistro = &reg;
    // Spent-id timers age by gameDt on each collect, so this frame length turns one second of
    // memory into about 60 calls of frame().
    gameDt = 1.0f / 60;
  }
  void TearDown() override {
    // The creatures are released while the globals still point at live members, and the pointers
    // are cleared before the members die with the fixture.
    releaseRoomBichos(&bichos);
    currentRoomBichos = nullptr;
    curHitZones = nullptr;
    curRegistro = nullptr;
    BichoWorld::TearDown();
  }
  // An owner's side is looked up among the current room's creatures, so a spawned creature must
  // also be added to the room before zones can take its team.
  bicho* placed(int team) {
    bicho* b = spawn(0);
    b->team = team;
    addBichoToRoom(&bichos, b, 0, 0);
    return b;
  }
  // Lays a 10 by 10 square at the origin with damage 5. Returns null when the list refuses the
  // zone, so tests that read a field straight from the result rely on it being accepted.
  hitZone* add(int32_t id, int32_t kind = 3, uint32_t owner = 0, int32_t hits = 1) {
    return addHitZone(list.get(), id, 0, 0, 10, 10, 5, kind, 0, 0, 0, 0.5f, hits, owner, 0, 1, 0, 0, 0, 0);
  }
  // One room update of the zone list with one zone re-added under the id; true when the zone
  // was there to strike (it then spends its hit).
  bool frame(int32_t id) {
    // Commit replaces the zones with the deferred ones. None were deferred here, so the list is
    // emptied and deferring drops to 0, which lets the next add go straight into the list.
    commitHitZones(list.get());
    add(id);
    // Must come after the add and before the search: a remembered id is taken out here, so
    // findHitZone returns null for as long as the memory lasts.
    removeSpentHitZones(list.get());
    list->deferring = 1;
    hitZone* z = findHitZone(list.get(), id);
    // A zone with no hits left is what collectSpentHitZones records; the same call also ages the
    // ids already remembered.
    if (z) z->hitsLeft = 0;
    collectSpentHitZones(list.get());
    return z != nullptr;
  }
};

TEST_F(HitZones, MakesZonesWithSortedCornersAndRefusesIdZeroAndAFullList) {
  // The corners come in reversed, (50, 40) to (20, 10), and must be stored as left 20, top 10,
  // right 50, bottom 40. Kind 18 goes in and is stored as 3; owner 0 gives side 3.
  hitZone* z = addHitZone(list.get(), 10, 50, 40, 20, 10, 7, 18, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->left, 20);
  EXPECT_EQ(z->right, 50);
  EXPECT_EQ(z->top, 10);
  EXPECT_EQ(z->bottom, 40);
  EXPECT_EQ(z->kind, 3);
  EXPECT_EQ(z->side, 3);
  EXPECT_EQ(add(0), nullptr);
  EXPECT_EQ(list->count, 1);
  // Kinds from data outside the resistance table are stored as 0.
  EXPECT_EQ(add(11, 19)->kind, 0);
  EXPECT_EQ(add(12, -4)->kind, 0);
  while (list->count < HIT_ZONE_MAX) ASSERT_NE(add(20), nullptr);
  // The list was filled with copies of id 20, so repeated ids are accepted and it is the number of
  // zones that makes id 21 fail.
  EXPECT_EQ(add(21), nullptr);
  // With deferring set, additions succeed although the main list is still full, because they go to
  // the deferred list and its own limit.
  list->deferring = 1;
  for (int i = 0; i < HIT_ZONE_DEFERRED_MAX; i++) ASSERT_NE(add(30 + i), nullptr);
  EXPECT_EQ(add(99), nullptr);
  commitHitZones(list.get());
  EXPECT_EQ(list->count, HIT_ZONE_DEFERRED_MAX);
  EXPECT_EQ(list->zones[0].id, 30);
  EXPECT_EQ(list->deferring, 0);
  // Ids 30 to 45 fill the deferred list, 16 in all. Finding 45 but not 46 shows that the whole
  // batch was committed and nothing more.
  EXPECT_EQ(findHitZone(list.get(), 45)->id, 45);
  EXPECT_EQ(findHitZone(list.get(), 46), nullptr);
}

TEST_F(HitZones, AnOwnerGivesItsSideAndEffect55RefusesMeleeKinds) {
  bicho* owner = placed(1);
  EXPECT_EQ(add(10, 3, owner->uniqueId)->side, 1);
  owner->effectTimer[55] = 2.0f;
  for (int kind = 0; kind <= 18; kind++) {
    // Under effect 55 an owner's zones of kinds 1 to 6, 17 and 18 are refused, while kind 0 and
    // kinds 7 to 16 still go in.
    bool melee = (kind >= 1 && kind <= 6) || kind >= 17;
    EXPECT_EQ(add(11, kind, owner->uniqueId) == nullptr, melee) << "kind " << kind;
  }
  owner->effectTimer[55] = 0;
  // Effect 82 replaces the owner's team as the zone's side: team 1 would give side 1, but the zone
  // gets 4, whose row in the table reaches team 1 itself.
  owner->effectTimer[82] = 2.0f;
  hitZone* z = add(12, 3, owner->uniqueId);
  EXPECT_EQ(z->side, 4);
  EXPECT_NE(teamRelations[z->side][owner->team], 0u);  // its own team; never itself (hit pass)
  // An owner that is not in the current room leaves side 3.
  EXPECT_EQ(add(13, 3, 123456)->side, 3);
}

TEST_F(HitZones, IdsStartAtTen) {
  EXPECT_EQ(nextHitZoneId(list.get()), 10);
  EXPECT_EQ(nextHitZoneId(list.get()), 11);
}

TEST_F(HitZones, AOneHitZoneReaddedEachFrameStrikesOnceThenAgainAfterASecond) {
  int strikes = 0, lastStrike = -1;
  // 150 frames at 1/60 s are 2.5 s. With strikes near frames 0, 61 and 122, a fourth would fall
  // near 183, outside the run.
  for (int f = 0; f < 150; f++) {
    if (frame(10)) {
      strikes++;
      if (strikes == 2) {
        EXPECT_GE(f - lastStrike, 60);
      }
      lastStrike = f;
    }
  }
  EXPECT_EQ(strikes, 3);  // at frames 0, ~61 and ~122
}

TEST_F(HitZones, AnIdSpentTwiceKeepsItsFirstTimerAndAFullMemoryStopsRemembering) {
  add(10)->hitsLeft = 0;
  collectSpentHitZones(list.get());
  float first = list->spentTimers[0];
  // The spent zone is still in the list, so its id is collected a second time. The entry must
  // neither double nor restart: the count stays 1 and the timer goes on falling.
  collectSpentHitZones(list.get());
  EXPECT_EQ(list->spentCount, 1);
  EXPECT_LT(list->spentTimers[0], first);
  commitHitZones(list.get());
  // Each zone gets its own id, 100 upwards, so each asks for its own memory entry while id 10
  // still holds one.
  for (int i = 0; i < HIT_ZONE_MAX; i++) add(100 + i)->hitsLeft = 0;
  collectSpentHitZones(list.get());
  EXPECT_EQ(list->spentCount, HIT_ZONE_SPENT_MAX);
  // Removal moves the last zone into the freed slot and looks at that slot again.
  removeSpentHitZones(list.get());
  // Id 10 takes one entry, so HIT_ZONE_SPENT_MAX - 1 of the new ids are remembered and their zones
  // removed. The two left over are those whose ids found no room in the memory.
  EXPECT_EQ(list->count, 2);
}

TEST_F(HitZones, ExpiredEntriesMovedIntoPlaceAreAgedInTheSamePass) {
  list->spentCount = 3;
  list->spentIds[0] = 1, list->spentTimers[0] = 0.01f;
  list->spentIds[1] = 2, list->spentTimers[1] = 0.5f;
  list->spentIds[2] = 3, list->spentTimers[2] = 0.005f;
  // Ids 1 and 3 expire in this pass and id 2 drops from 0.5 to 0.4. An entry moved into a freed
  // slot and then skipped would leave id 2 at 0.5 or id 3 still remembered.
  gameDt = 0.1f;
  collectSpentHitZones(list.get());
  ASSERT_EQ(list->spentCount, 1);
  EXPECT_EQ(list->spentIds[0], 2);
  EXPECT_FLOAT_EQ(list->spentTimers[0], 0.4f);
}

// The row is the striking zone's side and the column the struck creature's team; a value other
// than 0 lets the strike land.
TEST(TeamRelations, NoSideHitsItsOwnTeamTeams5To7AreNeverHitSides2And7HitNothing) {
  for (int i = 0; i < TEAM_MAX; i++) {
    EXPECT_EQ(teamRelations[i][i], 0u) << i;
    for (int c : {5, 6, 7}) EXPECT_EQ(teamRelations[i][c], 0u) << i << " " << c;
    for (int r : {2, 7}) EXPECT_EQ(teamRelations[r][i], 0u) << r << " " << i;
  }
  EXPECT_NE(teamRelations[0][1], 0u);
  EXPECT_NE(teamRelations[1][0], 0u);
  EXPECT_EQ(teamRelations[6][1], 0u);
}

TEST_F(HitZones, OverlapCountsTouchingEdges) {
  hitZone* z = add(10);
  // The zone spans 0 to 10 on both axes, so this rectangle shares just the corner point (10, 10)
  // with it. The next one starts one pixel further right and misses.
  EXPECT_TRUE(hitZoneOverlapsRect(z, 10, 10, 20, 20));
  EXPECT_FALSE(hitZoneOverlapsRect(z, 11, 0, 20, 10));
}

// One impact: the flags, source and kind of the striking zone, then how many secondary zones it
// must defer and the first code it must write to the registro.
struct ImpactCase {
  uint32_t flags;
  int32_t source, kind;
  int zones;
  int32_t firstCode;
};

TEST_F(HitZones, ImpactEffectsAndSecondaryZones) {
  // Without flags the kind picks the code, and source 2 moves codes 1, 2 and 3 to 37, 38 and 39.
  // Flag 0x2 lays two zones, 0x20000 and 0x400000 one each. The last row sets two of these flags,
  // yet source 1 lays none.
  const ImpactCase cases[] = {
      {0, 0, 9, 0, 1},  {0, 0, 7, 0, 2},  {0, 0, 8, 0, 3},  {0, 0, 14, 0, 6},
      {0, 2, 9, 0, 37}, {0, 2, 7, 0, 38}, {0, 2, 8, 0, 39}, {0x20000, 3, 3, 1, 30},
      {0x2, 3, 3, 2, 30}, {0x400000, 3, 3, 1, 30}, {0x20002, 1, 3, 0, 23},
  };
  bicho* owner = placed(1);
  for (const ImpactCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " source " << c.source << " kind " << c.kind);
    // Both the list and the registro are emptied for each case, so deferredCount and codes[0]
    // belong to this impact alone.
    clearHitZoneList(list.get());
    clearRegistro(&reg);
    hitZone* z = addHitZone(list.get(), 10, 0, 0, 10, 10, 40, c.kind, 0, 0, 0, 0, 1, owner->uniqueId, c.source,
                            1, 0, 6, 0, c.flags);
    list->deferring = 1;
    hitZoneImpactEffects(z, 200, 100, 0, 77, 1);
    EXPECT_EQ(list->deferredCount, c.zones);
    EXPECT_EQ(list->count, 1);  // secondaries strike only in the next update
    ASSERT_GE(reg.count, 1);
    EXPECT_EQ(reg.codes[0], c.firstCode);
    EXPECT_FLOAT_EQ(reg.floats[0][0], 200.0f);
  }
}

TEST_F(HitZones, SecondaryZoneFields) {
  bicho* owner = placed(1);
  list->deferring = 1;
  // The striking zone is a plain local, not an entry of the list; the effects take what they need
  // from its fields.
  hitZone stun{};
  stun.flags = 0x20000;
  stun.source = 3;
  stun.areaTile = 6;
  stun.ownerId = owner->uniqueId;
  hitZoneImpactEffects(&stun, 200, 100, 0, owner->uniqueId, 0);
  ASSERT_EQ(list->deferredCount, 1);
  const hitZone& s = list->deferred[0];
  // The impact is at (200, 100) and the zone reaches 100 px from it: 100 to 300 across, with its
  // top at 0.
  EXPECT_EQ(s.left, 100);
  EXPECT_EQ(s.right, 300);
  EXPECT_EQ(s.top, 0);
  EXPECT_EQ(s.effect, 44);
  EXPECT_EQ(s.effectParam1, 0);
  EXPECT_EQ(s.effectParam2, 5);
  // The owner is on team 1, yet this zone gets side 3; the zones checked further down do take the
  // owner's side 1.
  EXPECT_EQ(s.side, 3);
  EXPECT_EQ(s.hitsLeft, 999);
  EXPECT_EQ(s.source, 2);
  EXPECT_EQ(s.areaTile, 6);
  EXPECT_EQ(reg.count, 4);  // three rings and the shake

  clearHitZoneList(list.get());
  list->deferring = 1;
  hitZone both{};
  // Flags 0x2 and 0x400000 together: two zones from the first, then one from the second, in that
  // order.
  both.flags = 0x400002;
  both.damage = 41;
  both.ownerId = owner->uniqueId;
  both.source = 0;
  hitZoneImpactEffects(&both, 200, 100, 0, 5, 0);
  ASSERT_EQ(list->deferredCount, 3);
  EXPECT_EQ(list->deferred[0].kind, 3);
  EXPECT_EQ(list->deferred[1].kind, 9);
  for (int i = 0; i < 2; i++) {
    // Damage 41 becomes 30 in the pair and 20 in the third zone, as three quarters and a half cut
    // to whole numbers would give.
    EXPECT_EQ(list->deferred[i].damage, 30);
    EXPECT_EQ(list->deferred[i].flags, 8u);
    EXPECT_EQ(list->deferred[i].left, 140);
    EXPECT_EQ(list->deferred[i].side, 1);
  }
  const hitZone& w = list->deferred[2];
  EXPECT_EQ(w.damage, 20);
  // The third zone is wider than high: 200 ± 90 across and 100 ± 60 down.
  EXPECT_EQ(w.left, 110);
  EXPECT_EQ(w.right, 290);
  EXPECT_EQ(w.top, 40);
  EXPECT_EQ(w.bottom, 160);
  EXPECT_EQ(w.flags, 0u);
}

}  // namespace
