// The main path of the sample world walked by a new level-1 hero through the real game tick, as
// a careful player goes: from the start room right into the middle room (its ladder's top is
// floor, so the walk does not drop into the cellar), down the ladder on purpose, across the
// cellar striking what comes near, down into the room below, into the boss wing, and back up
// both ladders to the start room. The worn lighter lights the body all the way.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/bicho_lights.h"
#include "game/session/shell/local_controls.h"
#include "game/rules/world/room_cache.h"
#include "tests/program/in_game.h"

namespace {

constexpr int VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_SPACE = 32;
constexpr float FRAME = 0.04f;
constexpr int FRAMES_PER_LEG = 25 * 60;  // a generous minute of play for each leg of the walk
constexpr float LADDER_10_X = 10 * 48 + 24, LADDER_16_X = 16 * 48 + 24;

struct SamplePath : InGameTest {
  bool held[256] = {};
  float lowestLife = 1e9f;
  std::string trail;

  static prota* hero() { return players.seats[0].protaPtr; }
  static bicho* body() { return hero()->creature; }
  static const room* here() { return hero()->currentRoom; }
  bool in(int x, int y) const { return here() && here()->x == x && here()->y == y && here()->z == 0; }
  std::string where() const {
    char text[160];
    std::snprintf(text, sizeof text, "room (%d, %d) at %.0f, %.0f state %d life %.1f; lowest life %.1f; %s",
                  here() ? here()->x : -1, here() ? here()->y : -1, body()->x, body()->y, body()->state, body()->hp,
                  lowestLife, trail.c_str());
    return text;
  }
  bool alive() const { return body()->hp > 0 && body()->state != BICHO_FALLEN; }

  // One frame with exactly the keys wanted held: the changes go in as key messages.
  void frame(std::initializer_list<int> keys) {
    bool want[256] = {};
    for (int k : keys) want[k] = true;
    std::vector<t_windowMsg> msgs;
    for (int k = 0; k < 256; k++)
      if (want[k] != held[k]) {
        msgs.push_back({want[k] ? MSG_KEYDOWN : MSG_KEYUP, k, 0});
        held[k] = want[k];
      }
    tick(FRAME, msgs);
    if (body()->hp < lowestLife) lowestLife = body()->hp;
  }

  // The nearest creature that fights the hero and can be struck, within reach ahead or behind.
  const bicho* foeNear(float reach) const {
    const bicho* best = nullptr;
    float bestD = reach;
    roomBichoList& list = const_cast<room*>(here())->bichos;
    for (int i = 0; i < list.count; i++) {
      const bicho* c = list.bichos[i];
      if (!c || c == body() || !(c->hp > 0) || c->typeCopy.bodyClass == BODY_FIXED) continue;
      if (c->state == BICHO_ASLEEP || !teamsHostile(body()->team, c->team)) continue;
      const float d = std::fabs(c->x - body()->x);
      if (d < bestD && std::fabs(c->y - body()->y) < 72) {
        bestD = d;
        best = c;
      }
    }
    return best;
  }

  // Walks toward x as a careful player: a foe within reach is faced and struck first.
  bool walkTo(float x, int roomX, int roomY) {
    for (int i = 0; i < FRAMES_PER_LEG && alive(); i++) {
      if (in(roomX, roomY) && std::fabs(body()->x - x) < 6) {
        frame({});
        return true;
      }
      if (const bicho* foe = foeNear(56)) {
        const int side = foe->x < body()->x ? VK_LEFT : VK_RIGHT;
        const bool facing = (side == VK_RIGHT) == (body()->facing > 0);
        if (!facing) frame({side});
        else frame({(i & 1) ? VK_SPACE : 0});
        continue;
      }
      const bool right = in(roomX, roomY) ? x > body()->x : roomX > here()->x;
      frame({right ? VK_RIGHT : VK_LEFT});
    }
    return in(roomX, roomY);
  }
  // Holds Down or Up on the ladder at x until the body stands in the room it leads to. A body
  // knocked off the ladder deals with what struck it, walks back to the ladder and climbs again.
  bool climb(int key, float x, int roomX, int roomY) {
    const int fromX = here()->x, fromY = here()->y;
    for (int i = 0; i < FRAMES_PER_LEG && alive(); i++) {
      const int state = body()->state;
      const bool standing = state == BICHO_IDLE || state == BICHO_WALKING;
      if (in(roomX, roomY) && standing) {
        frame({});
        return true;
      }
      if (standing && in(fromX, fromY)) {
        if (const bicho* foe = foeNear(56)) {
          const int side = foe->x < body()->x ? VK_LEFT : VK_RIGHT;
          const bool facing = (side == VK_RIGHT) == (body()->facing > 0);
          frame({facing ? ((i & 1) ? VK_SPACE : 0) : side});
          continue;
        }
        if (std::fabs(body()->x - x) >= 6) {
          frame({x > body()->x ? VK_RIGHT : VK_LEFT});
          continue;
        }
      }
      if (state == BICHO_IN_AIR) frame({});
      else frame({key});
    }
    return false;
  }
  // Stands still a while, striking what comes, so the room's creatures show what they do.
  void holdGround(int frames) {
    for (int i = 0; i < frames && alive(); i++) {
      const bicho* foe = foeNear(56);
      if (!foe) {
        frame({});
        continue;
      }
      const int side = foe->x < body()->x ? VK_LEFT : VK_RIGHT;
      const bool facing = (side == VK_RIGHT) == (body()->facing > 0);
      frame({facing ? ((i & 1) ? VK_SPACE : 0) : side});
    }
  }
  // The light the hero's replica carries: the worn lighter's flame, placed clear of walls.
  static bool carriesLight() {
    const bichoClient* r = localReplica;
    bichoLightChoice choice;
    float dx, dy;
    return r && chooseBichoLight(r, &choice) && choice.colour == 0xFFF0D0 && placeBichoLight(r, &dx, &dy);
  }
};

TEST_F(SamplePath, ANewHeroWalksFromTheStartRoomToTheBossWingAndBackUp) {
  ASSERT_TRUE(in(6, 7)) << where();
  // Right from the start room across the middle room: the ladder's top is floor to a walker.
  ASSERT_TRUE(walkTo(700, 7, 7)) << where();
  EXPECT_NEAR(body()->y, 480, 2) << "the walk over the ladder's top stays on the middle room's floor; " << where();
  EXPECT_TRUE(carriesLight()) << "the worn lighter lights the body";
  trail += "middle room; ";
  // Down the ladder on purpose, into the cellar.
  ASSERT_TRUE(walkTo(LADDER_10_X, 7, 7)) << where();
  ASSERT_TRUE(climb(VK_DOWN, LADDER_10_X, 7, 8)) << where();
  EXPECT_NEAR(body()->y, 480, 2) << "the ladder reaches the cellar's floor; " << where();
  trail += "cellar; ";
  holdGround(25 * 10);
  ASSERT_TRUE(alive()) << "ten seconds in the cellar; " << where();
  ASSERT_TRUE(walkTo(LADDER_16_X, 7, 8)) << where();
  ASSERT_TRUE(climb(VK_DOWN, LADDER_16_X, 7, 9)) << where();
  trail += "below the cellar; ";
  // East into the boss wing, short of the bell that would wake its boss.
  ASSERT_TRUE(walkTo(60, 8, 9)) << where();
  trail += "boss wing; ";
  // And back: west, up both ladders, west into the start room.
  ASSERT_TRUE(walkTo(LADDER_16_X, 7, 9)) << where();
  ASSERT_TRUE(climb(VK_UP, LADDER_16_X, 7, 8)) << where();
  trail += "cellar again; ";
  ASSERT_TRUE(walkTo(LADDER_10_X, 7, 8)) << where();
  ASSERT_TRUE(climb(VK_UP, LADDER_10_X, 7, 7)) << where();
  trail += "middle room again; ";
  ASSERT_TRUE(walkTo(400, 6, 7)) << where();
  EXPECT_TRUE(alive()) << where();
  EXPECT_TRUE(carriesLight()) << "the lighter still lights the body at the end";
}

}  // namespace
