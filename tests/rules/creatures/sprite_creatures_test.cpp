// The sprite creature's frame around its pattern: the region watch on the one-second tick, the
// follower's re-anchoring, the spiral leaving the room, the pickers' fall-backs and the contact
// zone from the image's marks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/render/idb.h"
#include "engine/render/view.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/fixed_objects.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/world/world_map.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

// Steps sprite creatures with updateBodyClass3 and fixed objects with updateBodyClass2, a frame at
// a time, and reads back anchors, states, hit zones, shots and effect records. SetUp points the
// game's globals at the room, zone list and terrain held by the fixture, and lays a hand-made
// image over image set 0, so that contact zones come from known marks. What was there before is
// saved and returned by TearDown. FixedObjects builds on the same room and turns type 2 into a
// trap, plate or springboard. Terrain starts out empty; tests add walls where they need them.
struct SpriteCreatures : BichoWorld {
  std::unique_ptr<hitZoneList> zones{new hitZoneList};
  std::unique_ptr<roomTerrain> terrain{new roomTerrain};
  roomBichoList bichos;
  Registro reg;
  // One image whose two cyan marks stand at x 10 and 30.
  t_colorList marks;
  t_img images[1];
  t_idb savedSet;
  int32_t savedSetCount = 0;
  t_render savedView;
  roomTerrain* savedTerrain = nullptr;

  void SetUp() override {
    BichoWorld::SetUp();
    clearHitZoneList(zones.get());
    std::memset(terrain.get(), 0, sizeof(roomTerrain));
    initRoomBichoList(&bichos, terrain.get());
    clearRegistro(&reg);
    currentRoomBichos = &bichos;
    curHitZones = zones.get();
    curRegistro = &reg;
    savedTerrain = currentTerrain;
    currentTerrain = terrain.get();
    gameDt = 1.0f / 60;
    // No one-second tick unless a test asks for it, so anything done on the tick stays still by
    // default.
    secondPulse = 0;
    inWorldPass = 1;
    savedView = renderView;
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    std::memset(&marks, 0, sizeof marks);
    std::memset(images, 0, sizeof images);
    marks.count = 2;
    marks.colors[0] = marks.colors[1] = 0x00FFFF;
    marks.x[0] = 10;
    marks.y[0] = 5;
    marks.x[1] = 30;
    marks.y[1] = 35;
    images[0].right = 40;
    images[0].bottom = 40;
    images[0].colors[1] = &marks;
    // Copied as raw bytes, so that no constructor or assignment runs on the set. The same bytes go
    // back in TearDown, with the pointers inside them unchanged.
    std::memcpy(static_cast<void*>(&savedSet), &bichoImageSets.sets[0], sizeof savedSet);
    savedSetCount = bichoImageSets.count;
    std::memset(static_cast<void*>(&bichoImageSets.sets[0]), 0, sizeof(t_idb));
    bichoImageSets.sets[0].imgs.list = images;
    bichoImageSets.sets[0].imgs.count = 1;
    // A single set is on offer, so the types below must use index 0.
    bichoImageSets.count = 1;
    // Types 0 to 2 become plain sprites of scale 1. Type 3 is left out, and the springboard test
    // gives it a jointed body.
    for (int i = 0; i < 3; i++) {
      type(i).bodyClass = BODY_SPRITE;
      type(i).scale = 1;
      type(i).imageSet = 0;
      type(i).moveType = 4;
    }
  }
  void TearDown() override {
    std::memcpy(static_cast<void*>(&bichoImageSets.sets[0]), &savedSet, sizeof savedSet);
    bichoImageSets.count = savedSetCount;
    renderView = savedView;
    // The creatures go back before the base class takes down the world they came from.
    releaseRoomBichos(&bichos);
    currentRoomBichos = nullptr;
    curHitZones = nullptr;
    curRegistro = nullptr;
    currentTerrain = savedTerrain;
    secondPulse = 0;
    inWorldPass = 0;
    BichoWorld::TearDown();
  }
  bicho* placed(int typeIndex, float x, float y, int team) {
    bicho* b = spawn(typeIndex, x, y);
    b->team = team;
    addBichoToRoom(&bichos, b, 0, 0);
    // Written again after the creature is added, because the call gets 0, 0 and the tests rely on
    // the exact place.
    b->x = x;
    b->y = y;
    return b;
  }
  // A pair of teams where the first may hit the second.
  static void hostileTeams(int* a, int* b) {
    // Tries the pairs in order and takes the first that teamRelation allows, so the tests depend
    // on no fixed team numbers. The order matters: the first team is the one that may hit.
    bicho x{}, y{};
    for (x.team = 0; x.team < 13; x.team++)
      for (y.team = 0; y.team < 13; y.team++)
        if (x.team != y.team && teamRelation(&x, &y)) {
          *a = x.team;
          *b = y.team;
          return;
        }
    // FAIL returns from a void function only, which is why the teams come back through pointers.
    // The calling test is not ended by it.
    FAIL() << "no hostile teams";
  }
  int zoneCount(uint32_t id) {
    int n = 0;
    // Zones keep a signed id while the creatures hold an unsigned one, hence the cast.
    for (int i = 0; i < zones->count; i++) n += zones->zones[i].id == int32_t(id);
    return n;
  }
};

TEST_F(SpriteCreatures, TheRegionWatchChangesOnlyOnTheSecondTickAndWhenAsked) {
  int a = 0, b = 0;
  hostileTeams(&a, &b);
  // Asks type 0 to watch its region for foes; type 2 below does not ask.
  type(0).intParam332 = 1;
  bicho* c = placed(0, 300, 200, a);
  placed(1, 340, 200, b);
  updateBodyClass3(c);
  EXPECT_EQ(c->foeInRegion, 0u) << "no tick, no change";
  // The same creatures in the same places: the tick is the one difference from the update before.
  secondPulse = 1;
  updateBodyClass3(c);
  EXPECT_EQ(c->foeInRegion, 1u);
  // A type that does not watch keeps the flag it has.
  bicho* d = placed(2, 300, 200, a);
  updateBodyClass3(d);
  EXPECT_EQ(d->foeInRegion, 0u);
}

TEST_F(SpriteCreatures, AFollowerOutsideItsBoxReanchorsBehindItsMaster) {
  type(0).intParam296 = 4;
  bicho* master = placed(1, 500, 300, 1);
  master->facing = 1;
  bicho* c = placed(0, 500, 265, 1);
  c->masterId = master->uniqueId;
  c->lastSentState = 0;
  updateBodyClass3(c);
  EXPECT_EQ(c->lastSentState, 0) << "inside the box";
  // 81 px to either side of the master at 500, just outside the box. Both sides lead to the same
  // anchor, 20 px behind the master and 40 px above it.
  for (float cx : {419.0f, 581.0f}) {
    c->x = cx;
    c->y = 265;
    // Zeroed so that the values checked next must come from this update and not from the round
    // before.
    c->anchorX = c->anchorY = 0;
    updateBodyClass3(c);
    EXPECT_FLOAT_EQ(c->anchorX, 480) << cx;
    EXPECT_FLOAT_EQ(c->anchorY, 260) << cx;
    EXPECT_EQ(c->lastSentState, -1);
  }
}

TEST_F(SpriteCreatures, ASpiralPastTheRoomEdgeDies) {
  type(0).moveType = 20;
  // Half a pixel past the edge kills the spiral and throws it out to x 2000; exactly 1000 still
  // counts as inside.
  for (float x : {1000.5f, 1000.0f}) {
    bicho* c = placed(0, x, 200, 1);
    // Without speed the update does not carry it over the edge by itself.
    c->vx = c->vy = 0;
    c->hp = 10;
    updateBodyClass3(c);
    if (x > 1000) {
      EXPECT_FLOAT_EQ(c->x, 2000);
      EXPECT_FLOAT_EQ(c->hp, 0);
    } else {
      EXPECT_FLOAT_EQ(c->x, 1000);
      EXPECT_FLOAT_EQ(c->hp, 10);
    }
  }
}

TEST_F(SpriteCreatures, PickersFallBackWhenNothingIsThere) {
  // Everything solid: no wander candidate has a free line.
  for (int col = 0; col < ROOM_TILE_COLS; col++)
    for (int row = 0; row < ROOM_TILE_ROWS; row++) setSolidTile(*terrain, 1, col, row);
  // Near the corner every candidate is clamped more than a tile away, so each line is tested.
  bicho* c = placed(0, 100, 50, 1);
  // A timer below 0 has run out, which lets the picker choose anew.
  c->stateTimer = -0.1f;
  pickWanderPoint(c);
  // The fall-back is the creature's own place: it walks for 2 seconds toward where it already
  // stands.
  EXPECT_FLOAT_EQ(c->anchorX, 100);
  EXPECT_FLOAT_EQ(c->anchorY, 50);
  EXPECT_EQ(c->state, BICHO_WALKING);
  EXPECT_FLOAT_EQ(c->stateTimer, 2);
  // The ground hunter lets go of a target 61 px above it or 1 px below it and rests.
  for (float dy : {-61.0f, 1.0f}) {
    bicho* h = placed(1, 120, 50 + dy, 0);
    // The hunter remembers its target by id in this word; 0 means that it has none.
    c->classWordsB[0] = h->uniqueId;
    c->stateTimer = -0.1f;
    // Some speed to lose, so that the 0 checked below proves it was stopped.
    c->vx = 5;
    pickGroundTarget(c);
    EXPECT_EQ(c->classWordsB[0], 0u) << dy;
    EXPECT_EQ(c->state, 0) << dy;
    EXPECT_FLOAT_EQ(c->vx, 0) << dy;
  }
}

TEST_F(SpriteCreatures, TheContactZoneFollowsTheMarksSpeedAndScale) {
  type(0).attackKind = 2;
  type(0).attackDamageSingle = 3;
  type(0).intParam256 = 1;
  // With bit 23 the contact hurts only at speed: from 50 px/s across or 250 px/s up or down, in
  // either direction. 49 and 249 together are still too slow.
  type(0).typeFlags = 1u << 23;
  bicho* c = placed(0, 300, 200, 1);
  struct Case {
    float vx, vy;
    int zones;
  };
  for (const Case& k : {Case{49, 249, 0}, Case{0, 250, 1}, Case{-50, 0, 1}}) {
    clearHitZoneList(zones.get());
    // Cleared together with the zones, so that neither an old id nor an old zone is counted for
    // this speed.
    c->contactAttackId = 0;
    c->vx = k.vx;
    c->vy = k.vy;
    updateBodyClass3(c);
    ASSERT_EQ(c->state, 0);
    ASSERT_NE(c->sprite.image, nullptr);
    // An id of 0 means that no attack was made, so it is taken as no zone rather than looked up.
    EXPECT_EQ(c->contactAttackId == 0 ? 0 : zoneCount(c->contactAttackId), k.zones) << k.vx << " " << k.vy;
  }
  // Scale 1.5: the sprite drawn 1.5 times as large puts the marks 30 px apart, and the zone is
  // widened about their middle by half that again (marks at 10..30 found as 5..35 at scale 1).
  type(0).typeFlags = 0;
  bicho* s = placed(0, 300, 200, 1);
  s->typeCopy.scale = 1.5f;
  clearHitZoneList(zones.get());
  updateBodyClass3(s);
  const hitZone* z = findHitZone(zones.get(), int32_t(s->contactAttackId));
  ASSERT_NE(z, nullptr);
  EXPECT_NEAR(z->right - z->left, 45, 1);
  EXPECT_EQ(z->flags & 4u, 4u);
  EXPECT_EQ(z->damage, 3);
  // Held by effect 40 it makes none.
  clearHitZoneList(zones.get());
  s->effectTimer[40] = 1;
  updateBodyClass3(s);
  EXPECT_EQ(zoneCount(s->contactAttackId), 0);
}

}  // namespace

namespace {

struct FixedObjects : SpriteCreatures {
  // Writes the shared type 2 before placing, so a second call with another moveType changes the
  // type for objects already standing. A weapon or step must also be set before the call.
  bicho* object(int32_t moveType, float x = 200, float y = 480) {
    type(2).bodyClass = BODY_FIXED;
    type(2).moveType = moveType;
    type(2).attackDamageSingle = 5;
    type(2).intParam256 = 1;
    return placed(2, x, y, teamA);
  }
  int teamA = 0, teamB = 0;
  void SetUp() override {
    SpriteCreatures::SetUp();
    hostileTeams(&teamA, &teamB);
  }
  // Frames until the object leaves the armed phase, at most n.
  int framesToFire(bicho* c, int n) {
    // Counts the updates until the phase leaves 0 and returns that number, or -1 if it is still
    // armed after n. The trigger frame counts too, unless the test has already run it.
    for (int i = 1; i <= n; i++) {
      updateBodyClass2(c);
      if (c->attackPhase != 0) return i;
    }
    return -1;
  }
};

TEST_F(FixedObjects, TheTriggerCycleByKind) {
  // At 0.01 s a frame, the 30 frames expected of kinds 21 and 26 are a delay of 0.3 s; kind 25
  // goes off in the frame after its trigger.
  gameDt = 0.01f;
  struct Case {
    int32_t moveType;
    float foeDy;
    int firesAfter;  // frames after the trigger frame, -1 never within 100
  };
  const Case cases[] = {
      {21, 0, 30}, {21, -1, -1}, {21, 1, -1}, {25, 0, 1}, {26, 0, 30},
  };
  for (const Case& k : cases) {
    releaseRoomBichos(&bichos);
    bicho* c = object(k.moveType);
    placed(1, 200, 480 + k.foeDy, teamB);
    updateBodyClass2(c);  // the trigger frame
    if (k.firesAfter < 0) {
      // A foe one pixel above or below does not even start the timer.
      EXPECT_EQ(c->attackPhaseTimer, 0) << k.moveType << " " << k.foeDy;
      EXPECT_EQ(framesToFire(c, 100), -1) << k.moveType << " " << k.foeDy;
      continue;
    }
    EXPECT_GT(c->attackPhaseTimer, 0) << k.moveType;
    // One frame of tolerance, because adding 0.01 thirty times does not give exactly 0.3.
    EXPECT_NEAR(framesToFire(c, 100), k.firesAfter, 1) << k.moveType;
  }
}

TEST_F(FixedObjects, AStrikerHoldsWhileAFoeStandsInItsBoxAndZonesOnlyInItsFiringFrame) {
  gameDt = 0.1f;
  bicho* c = object(21);
  bicho* foe = placed(1, 200, 480, teamB);
  updateBodyClass2(c);
  ASSERT_GT(framesToFire(c, 10), 0);
  EXPECT_EQ(c->attackPhase, 2);
  const int zonesNow = zones->count;
  EXPECT_EQ(zonesNow, 1);
  // A reference into the list, so it has to be read before the list is cleared further down.
  const hitZone& z = zones->zones[0];
  EXPECT_EQ(z.flags, 0x400u);
  EXPECT_EQ(z.hitsLeft, 1);
  // Widened 12 px each side of the marks.
  EXPECT_NEAR(z.right - z.left, 20 + 24, 1);
  clearHitZoneList(zones.get());
  // Six seconds, three times the 2 seconds of the timer, which still stands at its full value
  // because the foe keeps it from running down.
  for (int i = 0; i < 60; i++) updateBodyClass2(c);
  EXPECT_EQ(zones->count, 0) << "no zone outside the firing frame";
  EXPECT_EQ(c->attackPhase, 1);
  EXPECT_FLOAT_EQ(c->attackPhaseTimer, 2.0f);
  foe->x = 400;
  // One update without a foe in the box is enough to arm it again.
  updateBodyClass2(c);
  EXPECT_EQ(c->attackPhase, 0);
  EXPECT_FLOAT_EQ(c->attackPhaseTimer, 0);
}

TEST_F(FixedObjects, AShooterWithoutAWallOrAStepNeverFires) {
  gameDt = 0.1f;
  itemType arrow;
  std::memset(&arrow, 0, sizeof arrow);
  // The terrain is empty, so a search in steps of 1 meets no wall; 0.4 is too small to serve as a
  // step.
  for (float step : {1.0f, 0.4f}) {
    releaseRoomBichos(&bichos);
    type(2).weapon = &arrow;
    type(2).speedParam3 = step;
    bicho* c = object(26);
    placed(1, 200, 480, teamB);
    // Two seconds, far more than the delay before firing. It is the shot that cannot be made, not
    // the time that is lacking.
    for (int i = 0; i < 20; i++) updateBodyClass2(c);
    EXPECT_EQ(c->attackPhase, 0) << step;
    EXPECT_LE(c->attackPhaseTimer, 0) << step << ": it stays ready to fire";
  }
  // The arrow lives on this function's stack while the type is shared, so the pointer must not
  // outlast the test.
  type(2).weapon = nullptr;
}

TEST_F(FixedObjects, APlateFiresATeamThreeArrowOutOfTheWallBehindIt) {
  gameDt = 0.1f;
  const int32_t savedCount = itemTypes.count;
  // Borrows the next free record of the global table; the saved count gives it back at the end.
  itemType& arrow = itemTypes.records[itemTypes.count++];
  std::memset(&arrow, 0, sizeof arrow);
  arrow.id = 9999;
  arrow.kind = 4;
  arrow.speed = 300;
  arrow.damage = 6;
  std::snprintf(arrow.name, sizeof arrow.name, "flecha de prueba");
  clearRooms(&rooms);
  // The shot lands in the items of the current room, so a real room with a bag has to exist before
  // the plate fires.
  rooms.count = 1;
  room* r = &rooms.slots[0];
  initBag(&r->items, r);
  setCurrentRoom(r);
  // Set after setCurrentRoom, so that the fixture's own list is the one in use whatever that call
  // selects.
  currentRoomBichos = &bichos;
  // Tile columns 0 to 2 at 16 px make a wall from x 0 up to 48, and the arrow appears at that
  // edge.
  for (int c = 0; c <= 2; c++)
    for (int row = 0; row < 30; row++) setSolidTile(*terrain, 1, c, row);
  type(2).weapon = &arrow;
  type(2).speedParam3 = 1;
  // Raises the shot above the plate: 480 - 30 = 450.
  type(2).speedParam4 = -30;
  bicho* plate = object(26, 200, 480);
  plate->roomTerrain = terrain.get();
  placed(1, 200, 480, teamB);
  ASSERT_GT(framesToFire(plate, 10), 0);
  ASSERT_EQ(r->items.count, 1);
  const item& shot = r->items.items[0];
  EXPECT_EQ(shot.type, &arrow);
  EXPECT_FLOAT_EQ(shot.x, 48);
  EXPECT_FLOAT_EQ(shot.y, 450);
  EXPECT_GT(shot.vx, 0) << "it flies right, away from the wall";
  // The arrow belongs to side 3 and does not take the plate's own team.
  EXPECT_EQ(shot.side, 3);
  EXPECT_EQ(plate->attackPhase, 1);
  type(2).weapon = nullptr;
  setCurrentRoom(nullptr);
  currentRoomBichos = &bichos;
  clearRooms(&rooms);
  itemTypes.count = savedCount;
}

TEST_F(FixedObjects, ASpringboardLaunchesOnlyAirborneJointedBodiesOverItsPads) {
  gameDt = 0.1f;
  // A pad in pieza (5, 5): its middle at x 264, its floor at y 480.
  terrain->piezas[5 * ROOM_ROWS + 5] = pieza(164) << 16;
  type(3).bodyClass = BODY_HUMANOID;
  // The board stands at x 100, far from the pad: its firing launches bodies over the pads of the
  // room, not those over itself.
  bicho* board = object(27, 100, 480);
  board->roomTerrain = terrain.get();
  // 2 px off the pad's middle, 10 px above its floor and in the air, so it meets all the
  // conditions. The three bodies after it miss one each.
  bicho* jumper = placed(3, 266, 470, teamB);
  jumper->state = BICHO_IN_AIR;
  bicho* stander = placed(3, 262, 480, teamB);
  stander->state = 0;
  // In the air and close to the middle, but type 1 is a sprite, so it is left alone.
  bicho* sprite = placed(1, 260, 470, teamB);
  sprite->state = BICHO_IN_AIR;
  bicho* far = placed(3, 280, 470, teamB);
  far->state = BICHO_IN_AIR;
  placed(1, 100, 480, teamB);  // the foe that sets it off
  ASSERT_GT(framesToFire(board, 10), 0);
  EXPECT_EQ(jumper->state, BICHO_IN_AIR);
  // The launch sets an upward speed of 600 and leaves the state as it was.
  EXPECT_FLOAT_EQ(jumper->vy, -600);
  EXPECT_EQ(stander->state, 0);
  EXPECT_FLOAT_EQ(stander->vy, 0);
  EXPECT_FLOAT_EQ(sprite->vy, 0);
  EXPECT_FLOAT_EQ(far->vy, 0) << "16 px off the pad's middle";
  ASSERT_GE(reg.count, 1);
  EXPECT_EQ(reg.codes[0], 72) << "the fountain over the pad";
}

}  // namespace
