// The sample world's sais through the player's own chain, headless: Enter with nothing to pick up
// starts the use, the type's use time passes, and the sai is used; a blow breaks the wooden door.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "tests/common/sample_content.h"

namespace {

struct SaiChain : StartedWorldTest {
  prota* p = nullptr;
  bicho* body = nullptr;
  room* r = nullptr;
  void startAt(const char* place) {
    setenv("MORVAK_TEST_START", place, 1);
    newGameWorld(&gameCore, 0);
    p = players.seats[0].protaPtr;
    body = p->creature;
    r = p->currentRoom;
  }
  static void frames(int n) {
    for (int i = 0; i < n; i++) worldFrame(0.03f);
  }
  void enter() {
    body->pad[PAD_USE] = 1;
    frames(1);
    body->pad[PAD_USE] = 0;
  }
  sai* named(const char* name) { return findSaiByName(&r->sais, name); }
};

TEST_F(SaiChain, EnterByTheLeverPullsItAfterItsUseTimeAndTheWallsFootOpens) {
  startAt("6 7 0 120 480");
  ASSERT_NE(body, nullptr);
  sai* lever = named("palanca");
  ASSERT_NE(lever, nullptr);
  EXPECT_EQ(lever->x, 120);
  const int door = 0 * ROOM_ROWS + 5;
  ASSERT_EQ(piezaKind(r->terrain.piezas[door]), PIEZA_WALL);
  frames(2);
  enter();
  EXPECT_EQ(body->state, BICHO_BUSY) << "the use takes its time";
  EXPECT_EQ(lever->state, 0);
  frames(20);  // 0.5 s and a little more
  EXPECT_EQ(lever->state, 1);
  EXPECT_NE(body->state, BICHO_BUSY);
  frames(1);
  EXPECT_EQ(piezaKind(r->terrain.piezas[door]), PIEZA_FLOOR);
}

TEST_F(SaiChain, InTheVaultEnterOpensTheChestAndLightsTheLampAndABlowBreaksTheDoor) {
  startAt("5 7 0 840 480");
  ASSERT_EQ(r->x, 5);
  frames(2);
  enter();
  frames(20);
  sai* chest = nullptr;  // the one by the way in, not the shelf's
  for (int i = 0; i < r->sais.count; i++)
    if (r->sais.sais[i].col == 17) chest = &r->sais.sais[i];
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->state, 1);
  int potions = 0;
  for (int i = 0; i < r->items.count; i++)
    if (r->items.items[i].type && r->items.items[i].type->id == 2000) potions += r->items.items[i].quantity;
  EXPECT_EQ(potions, 2);
  // The statistics count no chests: their word is the hit points healed.
  EXPECT_EQ(players.seats[0].protaPtr->estadisticas[STATISTIC_HEALED], 0) << "an opened chest counted as healing";

  body->x = 696;
  frames(2);
  enter();
  frames(20);
  EXPECT_EQ(named("lampara")->state, 1);

  body->x = 976;
  body->facing = -1;
  frames(2);
  sai* door = named("puerta");
  ASSERT_NE(door, nullptr);
  for (int strike = 0; strike < 3 && door->state == 0; strike++) {
    body->attackPhase = 1;
    body->attackPhaseTimer = 0;
    for (int f = 0; f < 60 && body->attackPhase != 0; f++) frames(1);
  }
  EXPECT_EQ(door->state, 1);
  EXPECT_EQ(piezaKind(r->terrain.piezas[19 * ROOM_ROWS + 5]), PIEZA_FLOOR);
}

}  // namespace
