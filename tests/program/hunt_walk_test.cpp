// A new user's walk, headless through the real game tick: Right held carries the body through
// the row of rooms into the hunting room, whose guard turns round, comes along the floor and
// strikes.
#include <cstring>
#include <vector>

#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/room_moves.h"
#include "game/rules/world/room_cache.h"
#include "tests/program/in_game.h"

namespace {

constexpr int VK_RIGHT = 39;
constexpr float FRAME = 0.04f;

struct HuntWalk : InGameTest {
  void frame(const std::vector<t_windowMsg>& msgs = {}) { tick(FRAME, msgs); }
  static prota* first() { return players.seats[0].protaPtr; }
  static bicho* guardIn(room* r) {
    for (int i = 0; r && i < r->bichos.count; i++)
      if (!std::strcmp(r->bichos.bichos[i]->typeCopy.name, "guardia")) return r->bichos.bichos[i];
    return nullptr;
  }
};

TEST_F(HuntWalk, RightThroughTheRoomsIntoTheHuntingRoomWhereTheGuardComesAndStrikes) {
  // The walk starts past the second room's door, which no sai use opens yet.
  moveBichoToRoom(first()->creature, 7, 7, 0);
  first()->currentRoom = getRoom(&rooms, 7, 7, 0);
  first()->creature->x = 870;
  frame();
  frame({{MSG_KEYDOWN, VK_RIGHT, 0}});
  for (int frames = 0; frames < 1500 && first()->currentRoom->x != 10; frames++) frame();
  ASSERT_EQ(first()->currentRoom->x, 10) << "stopped in room " << first()->currentRoom->x << " at "
                                         << first()->creature->x;
  EXPECT_EQ(first()->currentRoom->y, 7);
  frame({{MSG_KEYUP, VK_RIGHT, 0}});
  bicho* body = first()->creature;
  bicho* guard = guardIn(first()->currentRoom);
  ASSERT_NE(guard, nullptr);
  EXPECT_GT(guard->x, body->x);

  bool alerted = false, turned = false, struck = false;
  const float hp = body->hp;
  for (int f = 0; f < 250 && !struck; f++) {
    frame();
    alerted |= guard->gestureCode == GESTURE_ALERTED;
    turned |= guard->facing == -1;
    struck = guard->pad[PAD_ATTACK] != 0;
  }
  EXPECT_TRUE(alerted);
  EXPECT_TRUE(turned) << "the guard placed facing right turns to the body behind it";
  EXPECT_TRUE(struck);
  EXPECT_LT(guard->x - body->x, 60) << "it came along the floor";
  for (int f = 0; f < 20; f++) frame();
  EXPECT_LT(body->hp, hp) << "the strike lands";
}

}  // namespace
