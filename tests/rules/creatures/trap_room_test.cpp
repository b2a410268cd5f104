// The sample trap room headless: the way along its floor leads under its right wall to the room's
// edge (where the view takes the body on into the fire room) without waking the plate, the ladder climbs onto the platform, and the plate there
// shoots a poison dart out of the east wall at the platform's height.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "tests/common/sample_content.h"

namespace {

struct TrapRoom : StartedWorldTest {
  bicho* start(const char* place) {
    setenv("MORVAK_TEST_START", place, 1);
    newGameWorld(&gameCore, 0);
    prota* p = players.seats[0].protaPtr;
    return p ? p->creature : nullptr;
  }
  static room* here() { return players.seats[0].protaPtr->currentRoom; }
};

TEST_F(TrapRoom, TheFloorLeadsUnderTheRightWallAndLeavesThePlateAsleep) {
  bicho* body = start("14 7 0 100 480");
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(here()->x, 14);
  bicho* plate = findRoomBichoByName(&here()->bichos, "trampa veneno");
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ(plate->y, 400) << "on the platform";
  for (int f = 0; f < 10; f++) worldFrame(0.03f);
  body->pad[PAD_RIGHT] = 1;
  bool fired = false;
  for (int f = 0; f < 400 && body->x < 980; f++) {
    worldFrame(0.03f);
    fired = fired || plate->attackPhase != 0;
  }
  body->pad[PAD_RIGHT] = 0;
  // The wall stands in column 20 (x 960 and on) above the floor's row.
  EXPECT_GE(body->x, 980) << "body at " << body->x << ", " << body->y;
  EXPECT_EQ(body->y, 480);
  EXPECT_FALSE(fired) << "a walker on the floor is not on the plate";
}

TEST_F(TrapRoom, TheLadderAtThePlatformsLeftEndClimbsOntoIt) {
  // The ladder stands in column 13 (x 624..672).
  bicho* body = start("14 7 0 648 480");
  ASSERT_NE(body, nullptr);
  for (int f = 0; f < 10; f++) worldFrame(0.03f);
  body->pad[PAD_UP] = 1;
  for (int f = 0; f < 200 && body->y > 400; f++) worldFrame(0.03f);
  body->pad[PAD_UP] = 0;
  body->pad[PAD_RIGHT] = 1;
  for (int f = 0; f < 20; f++) worldFrame(0.03f);
  body->pad[PAD_RIGHT] = 0;
  for (int f = 0; f < 20; f++) worldFrame(0.03f);
  EXPECT_EQ(body->y, 400) << "on the platform; body at " << body->x;
  EXPECT_GT(body->x, 672);
}

TEST_F(TrapRoom, ThePlateShootsAPoisonDartOutOfTheEastWallAtThePlatformsHeight) {
  // The plate stands at (840, 400).
  bicho* body = start("14 7 0 836 400");
  ASSERT_NE(body, nullptr);
  room* trapRoom = here();
  const float life = body->hp;
  float dartX = 0, dartY = 0, dartVx = 0;
  int32_t dartSide = -1;
  for (int f = 0; f < 60 && dartSide < 0; f++) {
    worldFrame(0.03f);
    for (int i = 0; i < trapRoom->items.count; i++) {
      const item& it = trapRoom->items.items[i];
      if (!it.type || std::strcmp(it.type->name, "dardo venenoso") != 0) continue;
      dartX = it.x;
      dartY = it.y;
      dartVx = it.vx;
      dartSide = it.side;
    }
  }
  ASSERT_GE(dartSide, 0) << "no dart; the body at " << body->x << ", " << body->y;
  EXPECT_LT(dartVx, 0) << "out of the east wall, toward the room";
  EXPECT_GT(dartX, 900);
  EXPECT_NEAR(dartY, 370, 2);
  EXPECT_EQ(dartSide, 3);
  for (int f = 0; f < 20; f++) worldFrame(0.03f);
  EXPECT_LT(body->hp, life) << "the dart strikes the body on the plate";
  EXPECT_GT(body->effectTimer[1], 8.0f) << "poisoned for 10 s";
  EXPECT_EQ(body->effectStrength[1], 4);
}

}  // namespace
