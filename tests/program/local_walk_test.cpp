// The local body through the real frames: keys fed to the window's input collector, the game
// tick's world pass and view pass at 40 ms a frame, the replica moved by the view and the world's
// body by the prota message the view sends.
#include <cstring>
#include <vector>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/view.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/popups.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/local_controls.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/rules/world/room_cache.h"
#include "tests/common/sample_content.h"
#include "tests/program/in_game.h"
#include "tests/common/test_support.h"

namespace {

constexpr int VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40;
constexpr float FRAME = 0.04f;

struct LocalWalk : InGameTest {
  int messages = 0;  // input messages the view passes handed to the world
  // One frame of the game tick; true when its view pass sent an input message.
  bool frame(const std::vector<t_windowMsg>& msgs = {}) {
    tick(FRAME, msgs);
    bool sent = players.seats[0].stream.data[0] != 0;
    messages += sent;
    return sent;
  }
  void down(int vk) { frame({{MSG_KEYDOWN, vk, 0}}); }
  void up(int vk) { frame({{MSG_KEYUP, vk, 0}}); }
  static bicho* body() { return players.seats[0].protaPtr->creature; }
  static bichoClient* replica() { return localReplica; }
};

TEST_F(LocalWalk, RightHeldMovesTheReplicaAndTheWorldFollowsAFrameBehind) {
  frame();
  ASSERT_NE(replica(), nullptr);
  ASSERT_FLOAT_EQ(body()->x, 216);
  messages = 0;
  down(VK_RIGHT);
  for (int i = 1; i < 50; i++) frame();
  EXPECT_FLOAT_EQ(replica()->x, 516);
  EXPECT_FLOAT_EQ(body()->x, 510);
  EXPECT_EQ(messages, 1) << "walking on changes no state";
  up(VK_RIGHT);
  EXPECT_EQ(messages, 2);
  frame();
  EXPECT_FLOAT_EQ(replica()->x, 522);
  EXPECT_FLOAT_EQ(body()->x, 522);
  EXPECT_EQ(body()->state, BICHO_IDLE);
}

TEST_F(LocalWalk, AtTheRightEdgeTheViewSendsTheClampedPlaceAndTheBodyEntersTheNextRoom) {
  body()->x = 978;
  frame();
  ASSERT_FLOAT_EQ(replica()->x, 978);
  down(VK_RIGHT);
  const prota* p = players.seats[0].protaPtr;
  bool sentEdge = localProta.lastSentX == 984;
  for (int i = 0; i < 20 && p->currentRoom->x == 6; i++) {
    frame();
    sentEdge = sentEdge || localProta.lastSentX == 984;
  }
  EXPECT_TRUE(sentEdge) << "the view stops its replica at the edge and sends that place";
  ASSERT_EQ(p->currentRoom->x, 7);
  EXPECT_EQ(p->currentRoom->y, 7);
  EXPECT_EQ(p->currentRoom->z, 0);
  EXPECT_GE(body()->x, 25);
  EXPECT_LT(body()->x, 40);
  EXPECT_NE(p->visited[7 * 10 + 0] & (1u << 7), 0u);
}

TEST_F(LocalWalk, TheLadderShaftRightOfTheStartLeadsDownIntoTheCellar) {
  prota* p = players.seats[0].protaPtr;
  body()->x = 978;
  frame();
  down(VK_RIGHT);
  for (int i = 0; i < 20 && p->currentRoom->x == 6; i++) frame();
  up(VK_RIGHT);
  ASSERT_EQ(p->currentRoom->x, 7);
  // Over the ladder hole of column 10, Down climbs through the floor and out of the room.
  down(VK_RIGHT);
  for (int i = 0; i < 200 && replica()->x < 10 * 48 + 18; i++) frame();
  up(VK_RIGHT);
  frame();
  ASSERT_EQ(int(replica()->x) / 48, 10);
  down(VK_DOWN);
  for (int i = 0; i < 150 && p->currentRoom->y == 7; i++) frame();
  ASSERT_EQ(p->currentRoom->y, 8) << "still at " << body()->x << ", " << body()->y << " state " << body()->state;
  EXPECT_EQ(p->currentRoom->x, 7);
  EXPECT_LT(body()->y, 100);
}

// The ladder through the cellar's floor right of its chest (column 16) leads down into the
// walled room below, onto its floor; the body stands on its top until Down takes it.
TEST_F(LocalWalk, TheLadderRightOfTheCellarsChestLeadsDownOntoTheFloorOfTheRoomBelow) {
  setenv("MORVAK_TEST_START", "7 8 0 792 470", 1);
  newGameWorld(&gameCore, 0);
  unsetenv("MORVAK_TEST_START");
  prota* p = players.seats[0].protaPtr;
  for (int i = 0; i < 50 && !(body()->state == BICHO_IDLE && body()->y > 478); i++) frame();
  ASSERT_EQ(p->currentRoom->y, 8);
  ASSERT_NEAR(body()->y, 480, 2) << "the ladder's top is the cellar's floor";
  down(VK_DOWN);
  for (int i = 0; i < 150 && p->currentRoom->y == 8; i++) frame();
  ASSERT_EQ(p->currentRoom->y, 9) << "still at " << body()->x << ", " << body()->y << " state " << body()->state;
  EXPECT_EQ(p->currentRoom->x, 7);
  for (int i = 0; i < 200 && (body()->y < 470 || body()->state == BICHO_ON_LADDER); i++) frame();
  up(VK_DOWN);
  for (int i = 0; i < 30; i++) frame();
  EXPECT_EQ(p->currentRoom->y, 9);
  EXPECT_NEAR(body()->y, 480, 2) << "on the floor of the room below";
  EXPECT_EQ(p->currentRoom->bichos.count, 1) << "the room below holds no creature but the body";
}

TEST_F(LocalWalk, SpaceWindsUpAndStrikesWithTheFist) {
  constexpr int VK_SPACE = 32;
  frame();
  frame();
  ASSERT_EQ(body()->armed, 1) << "brom is armed without a held item";
  const prota* p = players.seats[0].protaPtr;
  hitZoneList& zones = p->currentRoom->hitZones;
  down(VK_SPACE);
  bool woundUp = false, struck = false;
  for (int i = 0; i < 30 && !struck; i++) {
    frame();
    woundUp = woundUp || body()->attackPhase == 1;
    struck = body()->attackPhase == 2;
  }
  EXPECT_TRUE(woundUp);
  ASSERT_TRUE(struck);
  // The zones of the frame the strike began; the next room step starts a new list.
  bool fist = false;
  for (int i = 0; i < zones.count; i++) {
    const hitZone& z = zones.zones[i];
    if (z.ownerId != body()->uniqueId) continue;
    fist = true;
    EXPECT_EQ(z.flags, 0x800u);
    EXPECT_EQ(z.top, int32_t(body()->y) - 40);
    EXPECT_EQ(z.bottom, int32_t(body()->y) - 10);
  }
  EXPECT_TRUE(fist) << "no strike zone of the body among " << zones.count;
  up(VK_SPACE);
}

TEST_F(LocalWalk, UpJumpsDownCrouchesAndTheLadderClimbs) {
  frame();
  const float floorY = replica()->y;
  // Up is also the jump key: on open floor the body jumps and comes back down.
  down(VK_UP);
  float highest = floorY;
  for (int i = 0; i < 5; i++) {
    frame();
    if (replica()->y < highest) highest = replica()->y;
  }
  up(VK_UP);
  for (int i = 0; i < 40; i++) {
    frame();
    if (replica()->y < highest) highest = replica()->y;
  }
  EXPECT_LE(highest, floorY - 30);
  EXPECT_FLOAT_EQ(replica()->y, floorY);
  EXPECT_EQ(replica()->state, BICHO_IDLE);

  down(VK_DOWN);
  frame();
  EXPECT_EQ(replica()->state, BICHO_CROUCHING);
  EXPECT_EQ(body()->state, BICHO_CROUCHING) << "the world takes the crouch a frame later";
  up(VK_DOWN);
  frame();
  EXPECT_EQ(replica()->state, BICHO_IDLE);
  EXPECT_EQ(body()->state, BICHO_IDLE);

  // Left until the wall stops the body: the ladder by the wall; Up climbs it to the floor above.
  down(VK_LEFT);
  float last = replica()->x;
  for (int i = 0; i < 200; i++) {
    frame();
    if (replica()->x == last) break;
    last = replica()->x;
  }
  up(VK_LEFT);
  EXPECT_EQ(int(replica()->x) / 48, 1);
  down(VK_UP);
  EXPECT_EQ(replica()->state, BICHO_ON_LADDER);
  float top = replica()->y;
  for (int i = 0; i < 100; i++) {
    frame();
    if (replica()->y < top) top = replica()->y;
  }
  up(VK_UP);
  EXPECT_LE(top, floorY - 80);
  EXPECT_EQ(replica()->state, BICHO_IDLE) << "standing on the floor pieza at the ladder's top";
  frame();
  EXPECT_FLOAT_EQ(body()->y, replica()->y);
}

}  // namespace

namespace {

// A press of Space while the strike still runs is the player's next strike: it follows the
// running one, and quick presses at the training dummy take its life as fast as the swings go.
TEST_F(LocalWalk, SpacePressedDuringAStrikeStrikesAgainWhenItEnds) {
  constexpr int VK_SPACE = 32;
  frame();
  frame();
  int strikes = 0, last = 0;
  auto watch = [&] {
    frame();
    if (body()->attackPhase == 2 && last != 2) strikes++;
    last = body()->attackPhase;
  };
  down(VK_SPACE);
  up(VK_SPACE);
  for (int i = 0; i < 40 && strikes == 0; i++) watch();
  ASSERT_EQ(strikes, 1);
  // The tap in the middle of the strike.
  down(VK_SPACE);
  up(VK_SPACE);
  for (int i = 0; i < 60; i++) watch();
  EXPECT_EQ(strikes, 2) << "the press during the strike was lost";
  EXPECT_EQ(body()->attackPhase, 0) << "one press, one strike: nothing more is queued";
}

}  // namespace

namespace {

// While a dialog line shows, the hero's controls wait for it, and so does the world in single
// player: a rat beside the hero neither walks nor bites until the line is closed.
TEST_F(LocalWalk, ADialogLineHoldsTheWorldWithTheHero) {
  frame();
  room* r = players.seats[0].protaPtr->currentRoom;
  bicho* rat = addNewBicho(&r->bichos, body()->x + 40, body()->y, findBichoType(&bichoTypes, "rata gris", 1));
  ASSERT_NE(rat, nullptr);
  rat->roomIndex = roomSlotIndex(r);
  const uint32_t ratId = rat->uniqueId;
  for (int i = 0; i < 3; i++) frame();
  hudState& hud = theGameView.hud;
  hud.dialogLine = 177;
  hud.dialogSource = 0;
  hud.dialogState = 1;
  const float life = body()->hp, ratX = rat->x;
  for (int i = 0; i < 75; i++) frame();
  ASSERT_NE(hud.dialogState, 0) << "the line closed by itself";
  EXPECT_EQ(body()->hp, life) << "the hero was struck while the line held it";
  EXPECT_EQ(rat->x, ratX) << "the rat walked on while the line held the hero";
  down(27);
  up(27);
  for (int i = 0; i < 20 && hud.dialogState != 0; i++) frame();
  ASSERT_EQ(hud.dialogState, 0);
  for (int i = 0; i < 75; i++) frame();
  bicho* after = getRoomBicho(&r->bichos, ratId, 0);
  EXPECT_TRUE(!after || after->x != ratX || body()->hp < life) << "the world did not go on after the line";
}

}  // namespace
