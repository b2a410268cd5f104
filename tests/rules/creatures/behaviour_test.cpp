// Creature behaviour on a fixture room, tick by tick without the body's movement: the sight
// test, the enemy search, the attack and default modes as timelines, light exposure, the
// followers and the sprite creatures' behaviours.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "game/rules/creatures/creature_services.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/room_moves.h"
#include "game/rules/creatures/fx_records.h"
#include "game/view/base/sound.h"
#include "tests/rules/creatures/hunt_fixture.h"

namespace {

// Tests place creatures in one room, set their type copy, timers and state by hand, then call tick
// and read back the buttons pressed and the fields changed. Nothing here carries out those
// presses: a creature keeps its place and facing until the test writes new ones, so walking,
// ending a cast or moving a hit box is done by assignment. Type tables, the clock and the game
// options are globals shared by the tests, which is why several of them put a value back after
// use.
struct Behaviour : HuntRoom {
  bicho* hunter(float x, float y = 480, int32_t facing = 1) { return add(HUNTER_TYPE, x, y, facing); }
  bicho* prey(float x, float y = 480) {
    bicho* t = add(PREY_TYPE, x, y, -1);
    boxAt(t);
    return t;
  }
  // Rounds to the nearest whole number of ticks, so float error in the division cannot lose one.
  // The callback runs after its tick and gets an index that starts at 0 in every call.
  void run(bicho* b, float seconds, const std::function<void(int)>& each = nullptr) {
    const int frames = int(std::lround(seconds / FRAME));
    for (int f = 0; f < frames; f++) {
      tick(b);
      if (each) each(f);
    }
  }
  void solid(int col, int row) { setSolidTile(r->terrain, 1, col, row); }
  // Appends to the global table and returns a pointer into it. Only id, name and cast time are
  // written, so a test that needs more, such as a speed, sets it through the pointer. Order
  // matters to callers that later address a record by its index.
  itemType* addItemType(int32_t id, const char* name, float castTime) {
    itemType& t = itemTypes.records[itemTypes.count++];
    t.id = id;
    std::snprintf(t.name, sizeof t.name, "%s", name);
    t.castTime = castTime;
    return &t;
  }
};

// ---- sight ----

TEST_F(Behaviour, CanTargetAsOneTable) {
  // The table has to hold 106 entries for index 105 to lie inside it.
  bichoTypes.count = 106;  // the type at index 105 stays targetable under an immunity
  struct Case {
    const char* what;
    std::function<void(Behaviour&, bicho* v, bicho* t)> setup;
    bool expected;
  };
  // Each row changes only what it names in a scene that otherwise passes: the viewer at 300 facing
  // right, the target at 400, both on the floor at y 480. Limits come as pairs on either side,
  // such as 16.0 and 15.9, or light 19 and 20.
  const std::vector<Case> cases = {
      {"in the open, 100 px ahead", [](Behaviour&, bicho*, bicho*) {}, true},
      {"closer than 16 px sees through a wall behind its cone",
       [](Behaviour& f, bicho* v, bicho* t) {
         // The target goes to 290, 10 px behind a viewer that faces right with the cone on, and a
         // solid tile sits in the viewer's own column two rows above its feet. Neither may matter
         // at this distance.
         t->x = v->x - 10;
         v->typeCopy.patternMode = 1;
         f.solid(int(v->x / 16), int(v->y / 16) - 2);
       },
       true},
      {"viewer at x 16.0", [](Behaviour&, bicho* v, bicho*) { v->x = 16.0f; }, true},
      {"viewer at x 15.9", [](Behaviour&, bicho* v, bicho*) { v->x = 15.9f; }, false},
      {"viewer at y 500.0", [](Behaviour&, bicho* v, bicho*) { v->y = 500.0f; }, true},
      {"viewer at y 500.1", [](Behaviour&, bicho* v, bicho*) { v->y = 500.1f; }, false},
      {"sight mode 1 ahead", [](Behaviour&, bicho* v, bicho*) { v->typeCopy.patternMode = 1; }, true},
      {"sight mode 1 behind", [](Behaviour&, bicho* v, bicho*) { v->typeCopy.patternMode = 1, v->facing = -1; }, false},
      {"sight mode 1 steeper than 45 degrees",
       [](Behaviour&, bicho* v, bicho* t) { v->typeCopy.patternMode = 1, t->x = v->x + 40, t->y = v->y - 100; }, false},
      {"all around, the same steep target", [](Behaviour&, bicho* v, bicho* t) { t->x = v->x + 40, t->y = v->y - 100; },
       true},
      {"a solid tile on the line", [](Behaviour& f, bicho* v, bicho*) { f.solid(int(v->x + 50) / 16, 27); }, false},
      {"401 px away", [](Behaviour&, bicho* v, bicho* t) { t->x = v->x + 401; }, false},
      {"401 px away, seen by a player's body", [](Behaviour&, bicho* v, bicho* t) { t->x = v->x + 401, v->protaId = 1; },
       true},
      {"401 px away, displayFlags bit 30",
       [](Behaviour&, bicho* v, bicho* t) { t->x = v->x + 401, v->typeCopy.displayFlags = DISPLAY_SEES_FAR; }, true},
      {"401 px away in a wide-sight room",
       [](Behaviour& f, bicho* v, bicho* t) { t->x = v->x + 401, f.r->wideAwareness = 1; }, true},
      {"an invisible target", [](Behaviour&, bicho*, bicho* t) { t->typeCopy.invisible = 1; }, false},
      {"an invisible target under effect 54",
       [](Behaviour&, bicho* v, bicho* t) { t->typeCopy.invisible = 1, v->effectTimer[EFFECT_SEES_INVISIBLE] = 1; }, true},
      {"an invisible target, the viewer sees invisible",
       [](Behaviour&, bicho* v, bicho* t) { t->typeCopy.invisible = 1, v->typeCopy.seesInvisible = 1; }, true},
      {"a target under effect 51", [](Behaviour&, bicho*, bicho* t) { t->effectTimer[EFFECT_INVISIBLE] = 1; }, false},
      {"needs light, target lit 19",
       [](Behaviour&, bicho* v, bicho* t) { v->typeCopy.typeFlags = TYPE_NEEDS_LIGHT, t->lightExposure = 19; }, false},
      {"needs light, target lit 20",
       [](Behaviour&, bicho* v, bicho* t) { v->typeCopy.typeFlags = TYPE_NEEDS_LIGHT, t->lightExposure = 20; }, true},
      {"needs light, lit 19, effect 49",
       [](Behaviour&, bicho* v, bicho* t) {
         // 19 is one short of the 20 that passes in the row above, so only the effect, which sits
         // on the viewer, can turn the answer to true.
         v->typeCopy.typeFlags = TYPE_NEEDS_LIGHT, t->lightExposure = 19, v->effectTimer[EFFECT_SEES_IN_DARK] = 1;
       },
       true},
      {"needs light, lit 19, seen in the dark (bit 14)",
       [](Behaviour&, bicho* v, bicho* t) {
         // Here the exception belongs to the target: the bit is set in its display flags, while
         // the viewer still needs light.
         v->typeCopy.typeFlags = TYPE_NEEDS_LIGHT, t->lightExposure = 19, t->typeCopy.displayFlags = 1u << 14;
       },
       true},
      {"needs light, lit 19, seen in the dark (bit 22)",
       [](Behaviour&, bicho* v, bicho* t) {
         // The second target bit is tested alone, so that either bit must be enough without the
         // other.
         v->typeCopy.typeFlags = TYPE_NEEDS_LIGHT, t->lightExposure = 19, t->typeCopy.displayFlags = 1u << 22;
       },
       true},
      {"only players may target it",
       [](Behaviour&, bicho*, bicho* t) { t->typeCopy.behaviourFlags = BEHAVIOUR_PLAYERS_TARGET_ONLY; }, false},
      {"only players may target it, a player's body looks",
       [](Behaviour&, bicho* v, bicho* t) { t->typeCopy.behaviourFlags = BEHAVIOUR_PLAYERS_TARGET_ONLY, v->protaId = 1; },
       true},
      {"resistance -1000", [](Behaviour&, bicho*, bicho* t) { t->typeCopy.resistances[0] = -1000; }, false},
      {"resistance -2000", [](Behaviour&, bicho*, bicho* t) { t->typeCopy.resistances[0] = -2000; }, false},
      {"resistance -2000 of type 105",
       [](Behaviour&, bicho*, bicho* t) { t->typeCopy.resistances[0] = -2000, t->type = &bichoTypes.records[105]; }, true},
      {"monster kind 9", [](Behaviour&, bicho*, bicho* t) { t->typeCopy.monsterKind = 9; }, false},
      {"a fallen target (118)", [](Behaviour&, bicho*, bicho* t) { t->state = BICHO_FALLEN; }, false},
      {"a target asleep until woken (121)", [](Behaviour&, bicho*, bicho* t) { t->state = BICHO_ASLEEP; }, false},
      {"effect 52 at 40 px",
       [](Behaviour&, bicho* v, bicho* t) { t->x = v->x + 40, v->effectTimer[EFFECT_SHORT_SIGHT] = 1; }, true},
      {"effect 52 at 41 px",
       [](Behaviour&, bicho* v, bicho* t) { t->x = v->x + 41, v->effectTimer[EFFECT_SHORT_SIGHT] = 1; }, false},
      {"a target whose position is not finite", [](Behaviour&, bicho*, bicho* t) { t->x = INFINITY; }, false},
      {"a target fallen far below the room", [](Behaviour&, bicho* v, bicho* t) { t->y = 3000, v->protaId = 1; }, false},
      {"a creature of another room", [](Behaviour& f, bicho*, bicho* t) { removeRoomBicho(&f.r->bichos, t->uniqueId); },
       false},
  };
  // Every row starts from a fresh scene, because the setups change the terrain, the room's wide
  // sight and both creatures.
  for (const Case& k : cases) {
    open();
    r->wideAwareness = 0;
    std::memset(r->terrain.solid, 0, sizeof r->terrain.solid);
    // Only the floor is put back after the clearing: row 30 covers y 480 to 495, right under the
    // creatures' feet at 480.
    for (int c = 0; c < ROOM_TILE_COLS; c++) solid(c, 30);
    bicho* v = hunter(300);
    bicho* t = prey(400);
    // Runs after both creatures are in place, so that a row can express the target's position
    // relative to the viewer's.
    k.setup(*this, v, t);
    EXPECT_EQ(canTarget(v, t), k.expected) << k.what;
    freeRoomBicho(&r->bichos, v->uniqueId);
    // The last row has already taken its target off the room's list, so the target is looked up
    // before it is freed.
    if (getRoomBicho(&r->bichos, t->uniqueId, 0)) freeRoomBicho(&r->bichos, t->uniqueId);
  }
}

TEST_F(Behaviour, CanTargetFixesAZeroHitBoxHeightAndSeesItself) {
  bicho* v = hunter(300);
  bicho* t = prey(360);
  t->typeCopy.hitBoxHeight = 0;
  EXPECT_TRUE(canTarget(v, t));
  // The sight test writes to the target it looks at: a height of 0 is replaced by 16 for good. The
  // searches below must keep this side effect even for candidates they do not choose.
  EXPECT_EQ(t->typeCopy.hitBoxHeight, 16);
  v->typeCopy.invisible = 1;
  EXPECT_TRUE(canTarget(v, v)) << "an invisible creature sees itself";
  EXPECT_EQ(canTargetId(v, t->uniqueId), 1);
  // An id that no creature of the room carries gives 0, not an error.
  EXPECT_EQ(canTargetId(v, 424242), 0);
}

// The search tries the nearest first: what it picks must not depend on that.
TEST_F(Behaviour, FindNearestEnemyPassesOverTheHiddenAndOrdersTeams) {
  bicho* me = hunter(300);
  bicho* far = prey(400);
  // At 80 px it is nearer than the visible one at 100 px, so a search that took the nearest
  // without a sight test would name it.
  bicho* hidden = prey(220);
  for (int row = 0; row < ROOM_TILE_ROWS; row++) solid(16, row);  // a wall at x 256..271
  EXPECT_FALSE(canTarget(me, hidden));
  EXPECT_EQ(findNearestEnemy(me), far->uniqueId) << "the nearer one stands behind a wall";

  // Equal distances on two hostile teams: the lower team wins wherever it stands in the list.
  bicho* third = prey(360);
  third->team = 3;
  // Added after the other one at the same 60 px and still chosen, which shows that the team is
  // compared before the place in the list.
  bicho* first = prey(360);
  EXPECT_EQ(findNearestEnemy(me), first->uniqueId);
  // Now 4 stands against 3, so the choice flips although neither creature has moved.
  first->team = 4;
  EXPECT_EQ(findNearestEnemy(me), third->uniqueId);

  // A farther candidate still gets the hit box the sight test fills in.
  far->typeCopy.hitBoxHeight = 0;
  EXPECT_EQ(findNearestEnemy(me), third->uniqueId);
  EXPECT_EQ(far->typeCopy.hitBoxHeight, 16);
}

// Distances are compared as floats: two foes a hair apart, at one distance once rounded, are
// ordered by team, then by the list, however their exact distances differ.
TEST_F(Behaviour, FindNearestEnemyTiesDistancesThatRoundToOne) {
  bicho* me = hunter(300);
  // Floats just above 100 lie about 0.0000076 apart. An excess of 0.0000045 is more than half of
  // that step and rounds up to the next float, while 0.00000000004 vanishes and leaves exactly
  // 100. The first two foes therefore tie and the third does not.
  bicho* level = prey(400);                   // 100 px
  bicho* aslant = prey(400, 480.0001f);       // 100.00000000004 px: 100 as a float
  bicho* fartherAslant = prey(400, 480.03f);  // 100.0000045 px: the float after 100
  level->team = 3;
  EXPECT_EQ(findNearestEnemy(me), aslant->uniqueId) << "the lower team, a hair farther";
  aslant->team = 3;
  EXPECT_EQ(findNearestEnemy(me), level->uniqueId) << "equal teams: the first in the list";
  // Both tied foes get a worse team than the third one, which is one float step farther: distance
  // must still decide before team.
  level->team = aslant->team = 4;
  fartherAslant->team = 0;
  EXPECT_EQ(findNearestEnemy(me), level->uniqueId) << "a float farther: the lowest team does not win";
  // Placed at a finite 350 and only then sent to infinity. Its distance must neither win nor upset
  // the comparison between the others.
  bicho* nowhere = prey(350);
  nowhere->x = INFINITY;
  EXPECT_EQ(findNearestEnemy(me), level->uniqueId) << "the same beside a foe whose place is not finite";
  // With this one and both tied foes fallen, the third is the only candidate left.
  nowhere->state = BICHO_FALLEN;
  level->state = aslant->state = BICHO_FALLEN;
  EXPECT_EQ(findNearestEnemy(me), fartherAslant->uniqueId);
}

// A viewer behind whose wall many nearer foes stand (a guard above its ledge): the search goes
// on past them in order of distance and still breaks ties by team, then by the list.
TEST_F(Behaviour, FindNearestEnemyGoesOnPastManyHiddenFoesInOrder) {
  bicho* me = hunter(300);
  for (int row = 0; row < ROOM_TILE_ROWS; row++) solid(16, row);  // a wall at x 256..271
  std::vector<bicho*> hidden;
  // All eight are nearer than the first visible foe at 100 px, so the search has to reject every
  // one of them before it reaches a foe it may name.
  for (int i = 0; i < 8; i++) hidden.push_back(prey(250 - 6 * float(i)));  // 50 to 92 px away
  bicho* farther = prey(420);
  bicho* earlier = prey(400);
  bicho* later = prey(400);
  earlier->team = 3;
  for (bicho* h : hidden) EXPECT_FALSE(canTarget(me, h));
  EXPECT_EQ(findNearestEnemy(me), later->uniqueId) << "ties at 100 px: the lower team";
  later->team = 4;
  EXPECT_EQ(findNearestEnemy(me), earlier->uniqueId);
  earlier->team = 4;
  EXPECT_EQ(findNearestEnemy(me), earlier->uniqueId) << "equal teams: the first in the list";
  earlier->state = later->state = BICHO_FALLEN;
  EXPECT_EQ(findNearestEnemy(me), farther->uniqueId);
  // 180 px away on the far side of the wall. No candidate is visible any more, and the search has
  // to answer 0 rather than fall back on the nearest hidden one.
  farther->x = 120;  // behind the wall as well
  EXPECT_EQ(findNearestEnemy(me), 0u);
  // The hidden ones still get the hit box the sight test fills in.
  hidden[5]->typeCopy.hitBoxHeight = 0;
  EXPECT_EQ(findNearestEnemy(me), 0u);
  EXPECT_EQ(hidden[5]->typeCopy.hitBoxHeight, 16);
}

// A viewer on a ledge and one foe below it, moved over a grid that takes in the ledge's ends and
// the rows just under it: the search names the foe exactly when the sight test passes.
TEST_F(Behaviour, FindNearestEnemyBelowALedgeAgreesWithTheSightTest) {
  bicho* me = hunter(300, 200);
  bicho* foe = prey(0);
  // The ledge lies between the viewer above it and the foe below, so the line of sight is open
  // only past one of its ends.
  for (int col = 12; col <= 25; col++) solid(col, 13);  // a ledge at y 208..223, x 192..415
  for (const float viewerY : {200.0f, 150.0f}) {
    me->y = viewerY;
    int seen = 0, hidden = 0;
    // Steps of 1.5 px sample the rows close under the ledge, where a small move can change the
    // answer; from 260 down 23 px is enough. The x range also runs past the 400 px sight limit, so
    // distance hides the foe in some places and the ledge in others.
    for (float y = 226; y <= 490; y += y < 260 ? 1.5f : 23) {
      for (float x = 20; x <= 1000; x += 3.25f) {
        foe->x = x;
        foe->y = y;
        // The sight test serves as the reference. The foe is the only one in the room, so the
        // search must return its id or 0.
        const bool visible = canTarget(me, foe);
        (visible ? seen : hidden)++;
        ASSERT_EQ(findNearestEnemy(me), visible ? foe->uniqueId : 0u) << "foe at " << x << ", " << y;
      }
    }
    // Agreement would mean little if the grid gave only one of the two answers, so both have to
    // occur often for each viewer height.
    EXPECT_GT(seen, 100) << viewerY;
    EXPECT_GT(hidden, 100) << viewerY;
  }
}

TEST_F(Behaviour, TheRoomsWideSightComesFromItsFlagOrTheGameOption) {
  open();
  roomRecord& rec = theWorldMap.rooms[roomIndex(RX, RY, RZ)];
  rec.flags = 0;
  updateRoom(r);
  EXPECT_EQ(r->wideAwareness, 0u);
  // Either source is enough by itself: the room's flags are 0 here, so the 1 can only come from
  // the option.
  wideSight = 1;
  updateRoom(r);
  EXPECT_EQ(r->wideAwareness, 1u) << "the option a new game sets at difficulties 2 and 3";
  // Cleared before the flag is set, so that the next result depends on the room record alone.
  wideSight = 0;
  rec.flags = 2;  // a wide-sight room
  updateRoom(r);
  EXPECT_EQ(r->wideAwareness, 1u);
}

TEST_F(Behaviour, FindNearestEnemy) {
  bicho* me = hunter(300);
  EXPECT_EQ(findNearestEnemy(me), 0u);
  // At 20 px this one stays the nearest through the whole test, so every later answer also shows
  // that team 2 is passed over.
  bicho* neutral = prey(320);
  neutral->team = 2;
  EXPECT_EQ(findNearestEnemy(me), 0u) << "team 2 is never chosen";
  me->effectTimer[EFFECT_TURNCOAT] = 1;
  EXPECT_EQ(findNearestEnemy(me), 0u) << "not even under effect 82";
  // Of the viewer's own type and side. It stays in the room at 40 px, and once the effect is
  // cleared the later searches must skip it again.
  bicho* ally = hunter(340);
  EXPECT_EQ(findNearestEnemy(me), ally->uniqueId) << "effect 82 turns it on its own side";
  me->effectTimer[EFFECT_TURNCOAT] = 0;
  EXPECT_EQ(findNearestEnemy(me), 0u);

  bicho* left = prey(200);
  bicho* right = prey(400);
  EXPECT_EQ(findNearestEnemy(me), left->uniqueId) << "the first of equals in list order";
  right->x = 399;
  EXPECT_EQ(findNearestEnemy(me), right->uniqueId) << "the nearest wins";
  me->gestureCode = GESTURE_ASLEEP;
  EXPECT_EQ(findNearestEnemy(me), 0u) << "asleep";
  me->gestureCode = 0;
  // Sub-states 2 and 3 are the two sides of a chat. The foe at 99 px lies inside the 150 px limit;
  // at 151 and 160 px both are out, and 149 px is in again for sub-state 3.
  me->idleState = 2;
  EXPECT_EQ(findNearestEnemy(me), right->uniqueId);
  right->x = me->x + 151;
  left->x = me->x - 160;
  EXPECT_EQ(findNearestEnemy(me), 0u) << "chatting, it looks only 150 px around";
  me->idleState = 3;
  right->x = me->x + 149;
  EXPECT_EQ(findNearestEnemy(me), right->uniqueId);
  // A team outside the table (a map's override) is nobody's enemy and reads nothing outside it.
  me->idleState = 0;
  // 40 is used as an index into the hostility table unless it is checked first. The calls below
  // show both ends refused: -1 below the table and 13 above it.
  me->team = 40;
  EXPECT_EQ(findNearestEnemy(me), 0u);
  EXPECT_FALSE(teamsHostile(-1, 0));
  EXPECT_FALSE(teamsHostile(1, 13));
  EXPECT_TRUE(teamsHostile(1, 0));
}

// ---- attack modes ----

TEST_F(Behaviour, TheChaserIsAlertedChasesStrikesLosesItsTargetAndGoesIdle) {
  for (int row = 0; row < ROOM_ROWS; row++) piece(10, row, PIEZA_WALL);
  bicho* c = hunter(300);
  c->typeCopy.aiAttackMode = 2;
  c->typeCopy.rangedDelay = 1.5f;
  bicho* t = prey(800);
  run(c, 0.4f);
  EXPECT_EQ(c->aiState, 0) << "nothing in sight beyond the wall";

  // 120 px ahead and on the near side of the wall, which fills x 480 to 527. The hit box does not
  // follow the position by itself, so boxAt is called after each move.
  t->x = 420;
  boxAt(t);
  tick(c);
  EXPECT_EQ(c->aiState, 3);
  EXPECT_EQ(c->targetId, t->uniqueId);
  int alerted = 0;
  // Counts the ticks that show the gesture, not the loop's turns, and accepts one tick more or
  // less because the half second need not end on a tick.
  while (c->aiState == 3 && alerted < 100) {
    tick(c);
    if (c->gestureCode == GESTURE_ALERTED) alerted++;
  }
  EXPECT_NEAR(alerted * FRAME, 0.5f, FRAME + 0.001f) << "alerted for half a second";
  EXPECT_EQ(c->aiState, 1);
  EXPECT_EQ(c->engaged, 1u);

  // For the first second no route is planned, and the press comes from the direct walk. After the
  // full second below the press is the same, but it now follows a planned MOVE_RIGHT.
  tick(c);
  EXPECT_EQ(c->pathMove, MOVE_NONE) << "the first plan comes after a second";
  EXPECT_EQ(presses(c), "R") << "meanwhile it walks straight at the target along the floor";
  EXPECT_EQ(c->pursuing, 1u);
  run(c, 1.0f);
  EXPECT_EQ(c->pathMove, MOVE_RIGHT);
  EXPECT_EQ(presses(c), "R");

  // The attack box reaches the target's box: it strikes.
  const int32_t reach[4] = {t->boxLeft - 6, t->boxTop + 10, t->boxLeft + 20, t->boxTop + 30};
  std::memcpy(c->weaponBoxWorld, reach, sizeof reach);
  tick(c);
  EXPECT_EQ(presses(c), "A");
  EXPECT_FLOAT_EQ(c->attackCooldown, 1.5f);
  // Only 5 px inside: with displayFlags bit 5 it must reach 10 px deeper.
  const int32_t edge[4] = {t->boxLeft - 30, t->boxTop + 10, t->boxLeft + 7, t->boxTop + 30};
  std::memcpy(c->weaponBoxWorld, edge, sizeof edge);
  // This tick and the next use the same boxes and differ only in the flag, so the change from
  // walking to striking comes from the flag alone.
  c->typeCopy.displayFlags = DISPLAY_DEEP_STRIKE;
  tick(c);
  EXPECT_EQ(presses(c), "R");
  c->typeCopy.displayFlags = 0;
  tick(c);
  EXPECT_EQ(presses(c), "A");

  // Behind the wall it is neither reached nor seen: four plans later the chaser is lost.
  std::memset(c->weaponBoxWorld, 0, sizeof c->weaponBoxWorld);
  t->x = 600;
  boxAt(t);
  float lostAfter = 0;
  // Four plans about a second apart give the bounds of 3.0 and 4.5 s; the exact moment depends on
  // when the last plan before the loss was made. The limit of 10 s ends the loop if the state does
  // not change.
  while (c->aiState == 1 && lostAfter < 10) {
    tick(c);
    lostAfter += FRAME;
  }
  EXPECT_EQ(c->aiState, 2);
  EXPECT_GT(lostAfter, 3.0f);
  EXPECT_LT(lostAfter, 4.5f);
  int confused = 0;
  while (c->aiState == 2 && confused < 100) {
    tick(c);
    if (c->gestureCode == GESTURE_CONFUSED) confused++;
  }
  EXPECT_NEAR(confused * FRAME, 1.0f, FRAME + 0.001f) << "confused for a second";
  EXPECT_EQ(c->aiState, 0);
  EXPECT_EQ(c->pursuing, 0u);
  // pursuing is cleared on the tick that returns to idle, while engaged takes one idle tick more.
  tick(c);
  EXPECT_EQ(c->engaged, 0u);
}

TEST_F(Behaviour, TheChaserTurnsTowardAHitWhileIdle) {
  bicho* c = hunter(300);
  c->typeCopy.aiAttackMode = 2;
  // The hit record is set as if the blow came from the left of a creature facing right. The idle
  // tick answers it once and then clears both the flag and the attacker.
  c->hitFlag = 1;
  c->hitFromSide = -1;
  c->hitAttackerId = 77;
  tick(c);
  EXPECT_EQ(presses(c), "L");
  EXPECT_EQ(c->hitFlag, 0u);
  EXPECT_EQ(c->hitAttackerId, 0u);
  c->hitFlag = 1;
  c->hitFromSide = -1;
  c->effectTimer[EFFECT_STUNNED] = 1;
  tick(c);
  EXPECT_EQ(c->hitFlag, 1u) << "stunned, the hit record stays";
}

TEST_F(Behaviour, TheKeepDistanceChaserHoldsAtItsReach) {
  bicho* c = hunter(300);
  c->typeCopy.aiAttackMode = 11;
  // This parameter is the distance at which mode 11 holds. The target at 120 px is inside it;
  // after the move to 500 it is 200 px away and the chaser walks.
  c->typeCopy.intParam236 = 150;
  bicho* t = prey(420);
  // Longer than the half second of the alert, so the chaser is already in its chasing state when
  // the checks begin.
  run(c, 0.6f);
  ASSERT_EQ(c->aiState, 1);
  run(c, 0.2f);
  EXPECT_EQ(presses(c), "") << "within its reach it stands";
  t->x = 500;
  boxAt(t);
  tick(c);
  EXPECT_EQ(presses(c), "R") << "beyond it, it closes in";
}

TEST_F(Behaviour, TheStaticAttackerFiresOnSightWithWeaponKind6) {
  bicho* c = hunter(300);
  c->typeCopy.aiAttackMode = 5;
  c->typeCopy.rangedDelay = 1.0f;
  // 300 px away: within sight but beyond any melee reach. The same scene therefore gives no strike
  // at first and three shots once the weapon kind is 6.
  bicho* t = prey(600);
  std::vector<int> shots;
  run(c, 3.0f, [&](int f) {
    if (pressed(c, PAD_ATTACK)) shots.push_back(f);
  });
  EXPECT_TRUE(shots.empty()) << "a melee attacker out of reach does not strike";
  c->typeCopy.weaponKind = 6;
  run(c, 3.0f, [&](int f) {
    if (pressed(c, PAD_ATTACK)) shots.push_back(f);
  });
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_NEAR((shots[1] - shots[0]) * FRAME, 1.0f, FRAME + 0.001f);
  // Hidden behind a solid tile, it is lost and idles again.
  for (int row = 20; row < 30; row++) setSolidTile(r->terrain, 1, 28, row);
  run(c, 1.2f);
  EXPECT_EQ(c->aiState, 0);
  EXPECT_EQ(c->engaged, 0u);
  (void)t;
}

TEST_F(Behaviour, ThePouncerJumpsOnlyWithin100PxAhead) {
  // The limit is strict: 99 px still starts the jump and 100 does not. A target 80 px to the left
  // counts only when the creature faces left, so the distance alone is not enough.
  struct Case {
    float dx;
    int32_t facing;
    const char* presses;
  } cases[] = {{80, 1, "RJ"}, {99, 1, "RJ"}, {100, 1, ""}, {120, 1, ""}, {-80, 1, ""}, {-80, -1, "LJ"}};
  for (const Case& k : cases) {
    bicho* c = hunter(300, 480, k.facing);
    c->typeCopy.aiAttackMode = 10;
    bicho* t = prey(300 + k.dx);
    tick(c);
    EXPECT_EQ(presses(c), k.presses) << k.dx << " facing " << k.facing;
    freeRoomBicho(&r->bichos, c->uniqueId);
    freeRoomBicho(&r->bichos, t->uniqueId);
  }
}

TEST_F(Behaviour, TheSpellTurretCastsTwiceAtFullHealth) {
  // The first spell has to become record 0, because the second half of the test removes it by that
  // index.
  addItemType(TURRET_CAST_1, "rayo", 0.4f);
  addItemType(TURRET_CAST_2, "chispa", 0.3f);
  addItemType(TURRET_CAST_3, "curacion", 0.2f);
  bicho* c = hunter(300);
  c->typeCopy.aiAttackMode = 12;
  c->hp = float(c->maxHp = 100);
  std::vector<int32_t> casts;
  for (int f = 0; f < 150; f++) {
    tick(c);
    if (c->state == BICHO_CASTING) {
      casts.push_back(c->castSpellType->id);
      EXPECT_EQ(c->attackTargetId, c->uniqueId);
      // Nothing here plays the cast out, so the test ends it; left in the casting state, the
      // turret would be recorded again on every tick.
      c->state = BICHO_IDLE;  // the casting states end the cast
    }
  }
  ASSERT_GE(casts.size(), 4u);
  EXPECT_EQ(casts[0], TURRET_CAST_1);
  EXPECT_EQ(casts[1], TURRET_CAST_2);
  EXPECT_EQ(casts[2], TURRET_CAST_1) << "no third cast at full health";
  EXPECT_EQ(c->facing, 1) << "it faces the middle of the room";

  // Hurt and regenerating, the third cast comes; a spell missing from the database is skipped.
  c->hp = 50;
  c->effectTimer[EFFECT_REGENERATING] = 10;
  // State 2 with its timer run out puts the turret at its third cast. From there the cycle is
  // third, first (missing), second, third, so the list below reads 3, 2, 3.
  c->aiState = 2;
  c->aiTimer = 0;
  casts.clear();
  // Changing the id is enough, since the spell is found by id and not by its place in the table.
  itemTypes.records[0].id = 1;  // TURRET_CAST_1 is gone
  for (int f = 0; f < 150; f++) {
    tick(c);
    if (c->state == BICHO_CASTING) {
      casts.push_back(c->castSpellType->id);
      c->state = BICHO_IDLE;
    }
  }
  ASSERT_GE(casts.size(), 3u);
  EXPECT_EQ(casts[0], TURRET_CAST_3);
  EXPECT_EQ(casts[1], TURRET_CAST_2) << "the missing first spell is skipped, the cycle goes on";
  EXPECT_EQ(casts[2], TURRET_CAST_3);
}

// The thief's aiState goes from 3 (seeking) through 4 (picking up) and 5 (crouching) to 52
// (casting), and the end of the cast removes it. State 51, where it waits for its spell, is held
// in the next test.
TEST_F(Behaviour, TheThiefSeeksPicksUpCrouchesAndVanishes) {
  addItemType(THIEF_VANISH_CAST, "desaparecer", 0.5f);
  addItemType(500, "moneda", 0);
  bicho* c = hunter(300);
  c->typeCopy.aiAttackMode = 13;
  c->typeCopy.spawnSound = 12;
  item* coin = giveItemByName(&r->items, "moneda", 330, 480, 1);
  ASSERT_NE(coin, nullptr);
  // Copied now, because the coin leaves the room's bag when it is picked up and the pointer must
  // not be relied on after that.
  const float coinX = coin->x;
  c->aiState = 3;
  tick(c);
  EXPECT_EQ(presses(c), "R");
  c->x = coinX - 10;  // it walked there
  tick(c);
  EXPECT_EQ(c->aiState, 4);
  run(c, 0.6f);
  EXPECT_EQ(c->aiState, 5);
  ASSERT_NE(c->carriedItem.type, nullptr);
  EXPECT_STREQ(c->carriedItem.type->name, "moneda");
  EXPECT_EQ(r->items.count, 0) << "gone from the room's bag";
  tick(c);
  EXPECT_EQ(presses(c), "D");
  run(c, 1.0f);
  EXPECT_EQ(c->aiState, 52);
  EXPECT_EQ(c->state, BICHO_CASTING);
  EXPECT_EQ(c->castSpellType->id, THIEF_VANISH_CAST);
  c->state = BICHO_IDLE;
  const int records = r->registro.count;
  const int sounds = r->sounds.count;
  const int32_t soundCount = gameSound.soundCount;
  // Raised above the spawn sound's number, 12, for this one tick and then put back, as the sound
  // state is shared by other tests.
  gameSound.soundCount = 20;
  tick(c);
  gameSound.soundCount = soundCount;
  EXPECT_EQ(c->state, BICHO_GONE);
  EXPECT_EQ(r->registro.count, records + 4) << "four puffs";
  EXPECT_EQ(r->sounds.count, sounds + 1);
}

TEST_F(Behaviour, AThiefWithFullHandsTakesNoSecondItem) {
  addItemType(500, "moneda", 0);
  bicho* c = hunter(300);
  c->typeCopy.aiAttackMode = 13;
  giveItemByName(&r->items, "moneda", 300, 480, 1);
  // The hands are filled before the first tick while a coin lies at the thief's feet. The quantity
  // of 7 would change if the coin were taken or merged.
  c->carriedItem.type = &itemTypes.records[0];
  c->carriedItem.quantity = 7;
  c->aiState = 3;
  tick(c);
  EXPECT_EQ(c->aiState, 51) << "with an item carried it goes to its cast";
  EXPECT_EQ(r->items.count, 1);
  EXPECT_EQ(c->carriedItem.quantity, 7);
  tick(c);
  EXPECT_EQ(c->aiState, 51) << "it waits there while the database lacks the cast";
}

TEST_F(Behaviour, SurvivalMarginsAndStopAndGo) {
  // All of them face left, so an R means that a margin has turned the creature round. At x 40 the
  // normal margin does so and the narrow one does not; at x 30 the narrow one does as well.
  struct Case {
    float x;
    uint32_t flags;
    const char* presses;
  } cases[] = {{40, 0, "R"}, {40, BEHAVIOUR_NARROW_MARGINS, "L"}, {30, BEHAVIOUR_NARROW_MARGINS, "R"},
               {950, 0, "L"}, {950, BEHAVIOUR_NARROW_MARGINS, "L"}, {975, BEHAVIOUR_NARROW_MARGINS, "L"},
               {500, 0, "L"}};
  mp_mode = MP_MODE_SURVIVAL;
  for (const Case& k : cases) {
    bicho* c = hunter(k.x, 480, -1);
    c->typeCopy.aiDefaultMode = 6;  // a wanderer, which walks its way every tick
    c->aiTimer = 10;
    c->typeCopy.behaviourFlags = k.flags;
    tick(c);
    EXPECT_EQ(presses(c), k.presses) << k.x << " flags " << k.flags;
    freeRoomBicho(&r->bichos, c->uniqueId);
  }
  // Back to the normal mode, so that the second half measures only the stop-and-go walk and no
  // survival margin.
  mp_mode = 0;
  bicho* c = hunter(500, 480, -1);
  c->typeCopy.aiDefaultMode = 6;
  c->aiTimer = 100;
  c->typeCopy.intParam240 = 1;
  int still = 0, moving = 0;
  for (int f = 0; f < 250; f++) {
    // The phase comes from the clock's total and not from a timer of the creature, so the test has
    // to move the clock itself. One still and one moving stretch take 10/3 s; three such rounds
    // fill the 10 s, giving 5 s of each.
    engineClock.total = 200.0f + float(f) * FRAME;
    tick(c);
    (presses(c).empty() ? still : moving)++;
  }
  EXPECT_NEAR(still * FRAME, 5.0f, 0.2f) << "5/3 s still, 5/3 s moving, over 10 s";
  EXPECT_NEAR(moving * FRAME, 5.0f, 0.2f);
}

TEST_F(Behaviour, AFallenTargetIsDropped) {
  bicho* c = hunter(300);
  c->typeCopy.aiAttackMode = 0;
  bicho* t = prey(400);
  c->targetId = t->uniqueId;
  tick(c);
  EXPECT_EQ(c->targetId, t->uniqueId);
  t->state = BICHO_FALLEN;
  tick(c);
  EXPECT_EQ(c->targetId, 0u);
  // A target that turned invisible resets the behaviour at the second's pulse.
  t->state = BICHO_IDLE;
  c->targetId = t->uniqueId;
  c->aiState = 1;
  t->effectTimer[EFFECT_INVISIBLE] = 1;
  // A fallen target is dropped on any tick, but one that has turned invisible is only noticed when
  // this pulse is set.
  secondPulse = 1;
  tick(c);
  EXPECT_EQ(c->targetId, 0u);
  EXPECT_EQ(c->aiState, 0);
}

// ---- default modes ----

TEST_F(Behaviour, GoBackPatrolAtTheRoomsEdgesAndBesideAnother) {
  struct Case {
    float x;
    int32_t facing;
    const char* presses;
  } cases[] = {{62 * 16 + 4, 1, "L"}, {63 * 16 - 2, 1, "L"}, {1 * 16 + 4, -1, "R"}, {500, -1, "L"}, {500, 1, "R"}};
  for (const Case& k : cases) {
    bicho* c = hunter(k.x, 480, k.facing);
    c->typeCopy.aiAttackMode = 1;
    c->idleState = 1;
    // Time left on the timer keeps the two-second check for a neighbour from running in these
    // rows.
    c->aiTimer = 1;
    tick(c);
    EXPECT_EQ(presses(c), k.presses) << k.x;
    freeRoomBicho(&r->bichos, c->uniqueId);
  }
  // Two facing the same way within 24 px: every 2 s the earlier one turns back.
  bicho* a = hunter(300);
  bicho* b = hunter(320);
  a->typeCopy.aiAttackMode = b->typeCopy.aiAttackMode = 1;
  a->idleState = b->idleState = 1;
  tick(a);
  tick(b);
  EXPECT_EQ(presses(a), "L");
  EXPECT_EQ(presses(b), "R");
  EXPECT_FLOAT_EQ(a->aiTimer, 2.0f);
  // The L press of the tick before did not change the facing, as no body carries it out. With the
  // timer running the check is not due, and the creature presses its old direction.
  tick(a);
  EXPECT_EQ(presses(a), "R") << "between the two-second checks it keeps its facing";
  // No ground ahead turns it round.
  for (int c = 0; c < ROOM_TILE_COLS; c++) setSolidTile(r->terrain, 0, c, 30);
  // One floor tile is left, x 288 to 303, with the creature at 296 on it. The timer of 1 again
  // holds off the neighbour check, since another creature still stands 4 px away; the turn is due
  // to the missing ground.
  setSolidTile(r->terrain, 1, 18, 30);
  bicho* edge = hunter(18 * 16 + 8, 480);
  edge->typeCopy.aiAttackMode = 1;
  edge->idleState = 1;
  edge->aiTimer = 1;
  tick(edge);
  EXPECT_EQ(presses(edge), "L");
}

TEST_F(Behaviour, TheLookAroundPatrolTurnsFourTimesOneSecondEach) {
  bicho* c = hunter(300);
  c->typeCopy.aiAttackMode = 0;
  c->typeCopy.aiDefaultMode = 3;
  c->idleTimer = -1000;  // no idle pause in this test
  std::vector<float> turns;
  float walkedAt = -1;
  // Starts at 1 so that f times the tick length is the time passed after that tick.
  for (int f = 1; f <= 150 && walkedAt < 0; f++) {
    tick(c);
    if (pressed(c, PAD_LEFT)) turns.push_back(float(f) * FRAME);
    if (c->idleState == 1) walkedAt = float(f) * FRAME;
  }
  // The facing stays right throughout, so each turn shows as a left press. They come at 1, 2 and 3
  // s, and the fourth second starts the walk instead. The tolerance grows by one tick per second,
  // as each timer may overrun by up to a tick.
  ASSERT_EQ(turns.size(), 3u);
  EXPECT_NEAR(turns[0], 1.0f, FRAME + 0.001f);
  EXPECT_NEAR(turns[2], 3.0f, 3 * FRAME + 0.001f);
  EXPECT_NEAR(walkedAt, 4.0f, 4 * FRAME + 0.001f) << "the fourth second ends the look-around";
  tick(c);
  EXPECT_EQ(presses(c), "R");
}

TEST_F(Behaviour, TheSleepersGestureWindowsAndAHitWakesItAtOnce) {
  bicho* c = hunter(300);
  c->typeCopy.aiAttackMode = 0;
  c->typeCopy.aiDefaultMode = 9;
  c->idleTimer = -1000;
  struct Case {
    float timer;
    int32_t gesture;
  } cases[] = {{99.85f, GESTURE_ASLEEP}, {99.3f, 0}, {98.75f, GESTURE_ASLEEP}, {98.3f, GESTURE_ASLEEP},
               {20.0f, GESTURE_ASLEEP}, {0.3f, GESTURE_WAKING}};
  // A small step, so that one tick hardly moves the timer and each row is judged inside its
  // intended window.
  gameDt = 0.01f;
  for (const Case& k : cases) {
    c->idleState = 4;
    c->aiTimer = k.timer;
    tick(c);
    EXPECT_EQ(c->gestureCode, k.gesture) << k.timer;
  }
  c->idleState = 4;
  c->aiTimer = 97.0f;
  tick(c);
  // The lower bound leaves room for one step of 0.01 s taken off the newly drawn time.
  EXPECT_GE(c->aiTimer, 9.99f) << "after the nodding the sleep proper lasts 10 to 30 s";
  EXPECT_LT(c->aiTimer, 30.0f);
  c->hitFlag = 1;
  tick(c);
  EXPECT_EQ(c->idleState, 0);
  EXPECT_FLOAT_EQ(c->aiTimer, 3.2f);
}

TEST_F(Behaviour, NoChatUnlessBothWalk) {
  bicho* a = hunter(300, 480, 1);
  bicho* b = hunter(330, 480, -1);
  for (bicho* c : {a, b}) {
    c->typeCopy.aiAttackMode = 0;
    c->typeCopy.aiDefaultMode = 4;
    c->idleTimer = -1000;
  }
  // Looking around (sub-state 0), the partners never start a chat.
  for (int f = 0; f < 60; f++) {
    tick(a);
    tick(b);
    // Puts both back to looking around after every tick, so that neither can reach the walking
    // sub-state by itself.
    a->idleState = b->idleState = 0;
    a->aiTimer = b->aiTimer = 0;
  }
  EXPECT_EQ(a->chatCooldown, 0);
  // Both walking, a chat starts: one talks, the other listens.
  bool chatted = false;
  for (int f = 0; f < 400 && !chatted; f++) {
    // Only sub-state 0 is replaced, so the walk is resumed whenever it ends while a chat in
    // sub-state 2 or 3 is left alone.
    a->idleState = a->idleState == 0 ? 1 : a->idleState;
    b->idleState = b->idleState == 0 ? 1 : b->idleState;
    tick(a);
    tick(b);
    chatted = (a->idleState == 2 && b->idleState == 3) || (a->idleState == 3 && b->idleState == 2);
  }
  EXPECT_TRUE(chatted);
}

TEST_F(Behaviour, IdlePauseShowsItsRingsAndGivesBackTheSubState) {
  bicho* c = hunter(300);
  c->typeCopy.aiAttackMode = 0;
  c->typeCopy.aiDefaultMode = 7;
  // Sub-state 6 is the pause itself; the sub-state to return to is kept apart in savedIdleState
  // and must come back when the pause is over.
  c->idleState = 6;
  c->savedIdleState = 1;
  c->idleTimer = 0;
  int paused = 0;
  for (int f = 0; f < 40 && c->idleState == 6; f++) {
    tick(c);
    paused++;
  }
  EXPECT_EQ(c->idleState, 1);
  EXPECT_NEAR(paused * FRAME, 1.0f, 2 * FRAME) << "half a second, then half a second after the rings";
}

// ---- light, followers, sprite creatures ----

TEST_F(Behaviour, LightExposure) {
  saiTypes.count = 1;
  saiTypes.records[0].kind = SAI_LAMP;
  saiTypes.records[0].lightRadius = 200;
  open();
  bicho* c = hunter(300);
  const int32_t region = tileTypeAtPixel(r->terrain, 300, 480);
  c->region = region;
  // A stored exposure is reused, so every creature's value is set to -1 first to force a new
  // calculation.
  auto fresh = [&] {
    for (int i = 0; i < r->bichos.count; i++) r->bichos.bichos[i]->lightExposure = -1;
    return lightExposure(c);
  };
  EXPECT_EQ(fresh(), 0) << "a dark room";
  sai& lamp = r->sais.sais[r->sais.count++];
  lamp.type = 0;
  lamp.x = 300;
  // The creature is lit at y 460, so the lamp is 100 px away. With a radius of 200 that is half
  // the way out, and half of the full 100 gives 50.
  lamp.y = 360;  // 100 px above the point 20 px above the creature
  lamp.state = 1;
  EXPECT_EQ(fresh(), 50);
  lamp.state = 0;
  EXPECT_EQ(fresh(), 0) << "an unlit lamp";
  lamp.state = 1;
  c->region = region + 1;
  EXPECT_EQ(fresh(), 0) << "a lamp in another region";
  c->region = region;
  r->sais.count = 0;
  c->state = BICHO_CASTING;
  EXPECT_EQ(fresh(), 80) << "casting, the light 30 px ahead of it";
  c->state = BICHO_IDLE;
  c->carriesLight = 1;
  EXPECT_EQ(fresh(), 100);
  c->carriesLight = 0;
  c->lightExposure = 42;
  EXPECT_EQ(lightExposure(c), 42) << "kept for the rest of the frame";
}

TEST_F(Behaviour, FollowersArriveOnTheirLeader) {
  bicho* leader = hunter(300, 400);
  bicho* pet = hunter(100);
  bicho* companion = hunter(120);
  // The companion differs from the pet only in the parameter set next, and arrives 40 px higher:
  // 400 becomes 360.
  pet->masterId = companion->masterId = leader->uniqueId;
  companion->typeCopy.intParam296 = 4;
  pet->aiState = 2;
  // A target and a behaviour state from the old room must not go along to the new one, so both are
  // checked to be 0 after the move.
  pet->targetId = 5;
  moveBichoToRoom(leader, RX + 1, RY, RZ);
  room* to = findLoadedRoom(RX + 1, RY, RZ);
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(to->bichos.count, 3);
  EXPECT_FLOAT_EQ(pet->x, 300);
  EXPECT_FLOAT_EQ(pet->y, 400);
  EXPECT_FLOAT_EQ(companion->y, 360) << "a companion 40 px higher";
  EXPECT_EQ(pet->aiState, 0);
  EXPECT_EQ(pet->targetId, 0u);

  leader->state = BICHO_ON_LADDER;
  // A follower placed on a ladder also needs a climbing move, chosen by the leader's height: 250
  // gives up and 350 gives down.
  for (float y : {250.0f, 350.0f}) {
    leader->y = y;
    placeFollower(leader, pet);
    EXPECT_EQ(pet->state, BICHO_ON_LADDER);
    EXPECT_EQ(pet->pathMove, y < 300 ? MOVE_CLIMB_UP : MOVE_CLIMB_DOWN) << y;
  }
  setCurrentRoom(nullptr);
}

TEST_F(Behaviour, BounceOffZoneByMovementKindAndDirection) {
  struct Case {
    int32_t moveType;
    float vx;
    int32_t direction;
    float expected;
  } cases[] = {{0, 0, 1, 1}, {0, 50, -1, -1}, {3, 20, 1, -20}, {3, -20, 1, -20}, {5, -20, -1, 20},
               {10, 20, -1, 20}, {10, 0, 1, 0}, {7, 20, 1, 20}};
  hitZone zone{};
  for (const Case& k : cases) {
    bicho* c = hunter(300);
    c->typeCopy.bodyClass = BODY_SPRITE;
    c->typeCopy.moveType = k.moveType;
    c->vx = k.vx;
    zone.direction = k.direction;
    bounceOffZone(c, &zone);
    EXPECT_FLOAT_EQ(c->vx, k.expected) << "kind " << k.moveType << " vx " << k.vx << " dir " << k.direction;
    EXPECT_EQ(c->lastSentState, -1);
    freeRoomBicho(&r->bichos, c->uniqueId);
  }
  bicho* humanoid = hunter(300);
  humanoid->vx = 20;
  zone.direction = 1;
  bounceOffZone(humanoid, &zone);
  EXPECT_FLOAT_EQ(humanoid->vx, 20) << "only sprite creatures bounce";
}

TEST_F(Behaviour, ThrowWeaponOnceThrowsOnce) {
  itemType* knife = addItemType(600, "cuchillo", 0);
  knife->speed = 200;
  bicho* c = hunter(300);
  c->typeCopy.weapon = knife;
  // Serves as a one-time latch: the throw needs it set and clears it, which is why the second call
  // adds nothing to the room.
  c->anchorX = 1;
  throwWeaponOnce(c);
  ASSERT_EQ(r->items.count, 1);
  EXPECT_FLOAT_EQ(r->items.items[0].vy, -150);
  EXPECT_EQ(c->anchorX, 0);
  throwWeaponOnce(c);
  EXPECT_EQ(r->items.count, 1);
}

TEST_F(Behaviour, TheAcidSlugDepositor) {
  bichoTypes.count = 3;
  std::snprintf(bichoTypes.records[2].name, BICHO_NAME_SIZE, "babosa acida saltarina depo");
  // A piece is 48 px wide, so the rider's x of 3 * 48 + 24 = 168 is the middle of this column, and
  // 312 the middle of column 6. The first marker sends the depositor up, the second down.
  piece(3, 4, withPiezaCode(0, 177));
  piece(6, 4, withPiezaCode(0, 178));
  open();
  bicho* c = hunter(300, 200);
  c->typeCopy.spawnSound = 9;
  bicho* rider = prey(3 * 48 + 24, 400);
  acidSlugDepositor(c);
  EXPECT_FLOAT_EQ(c->vy, -100);
  EXPECT_EQ(c->lastSentState, -1);
  rider->x = 6 * 48 + 24;
  acidSlugDepositor(c);
  EXPECT_FLOAT_EQ(c->vy, 100);
  rider->state = BICHO_IN_AIR;
  acidSlugDepositor(c);
  EXPECT_FLOAT_EQ(c->vy, 0) << "a creature in the air stands on no marker";

  // The lever starts the spawning: one slug per 250-ms tick for 10 s.
  roomRecord& rec = theWorldMap.rooms[roomIndex(RX, RY, RZ)];
  rec.leverTrigger = 1;
  const int before = r->bichos.count;
  int frames = 0;
  for (; frames < 400 && c->state != 20; frames++) {
    // Zero marks the tick on which a slug may be spawned, here every sixth frame. Ten seconds are
    // about 250 frames, which gives 41 or 42 slugs unless the room fills up first.
    cycle250ms = frames % 6 == 0 ? 0.0f : 0.1f;
    acidSlugDepositor(c);
    if (c->state == 10 && frames > 260 && r->bichos.count >= ROOM_BICHO_MAX) break;
  }
  EXPECT_EQ(c->state, 20);
  const int spawned = r->bichos.count - before;
  EXPECT_GE(spawned, 41);
  EXPECT_LE(spawned, ROOM_BICHO_MAX - before);
  // New creatures are appended, so the old count is the index of the first slug. It starts 25 px
  // below the depositor, which is at y 200.
  const bicho* slug = r->bichos.bichos[before];
  EXPECT_EQ(slug->state, BICHO_IN_AIR);
  EXPECT_EQ(slug->team, 3);
  EXPECT_EQ(slug->y, 225);
  // At the left end it waits in 22 for 5 s, then puts the lever back.
  c->x = 80;
  acidSlugDepositor(c);
  EXPECT_EQ(c->state, 22);
  // The 5 s take about 125 frames; the limit of 130 leaves a small margin and ends the loop if the
  // state does not change.
  for (int f = 0; f < 130 && c->state == 22; f++) acidSlugDepositor(c);
  EXPECT_EQ(c->state, 0);
  EXPECT_EQ(rec.leverTrigger, 0);
}

}  // namespace
