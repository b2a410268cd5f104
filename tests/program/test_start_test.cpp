// The menu's test start through the game tick: the new game's body stands in the room below the
// cellar on its floor, with the lighter worn, its kit on the quick slots and every sai of kinds 1
// and 2 used.
#include <algorithm>
#include <cstring>
#include <vector>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "tests/program/in_game.h"

namespace {

// Requests a new game by setting mainMenu's fields, runs one tick to carry the request out, then
// reads the result from players and theWorldMap. The two tests make the same kind of request with
// testStart on and off, so the differences in room and kit come from that switch. Both count what
// the body carries through quantityOf.
struct TestStart : InGameTest {};

// Adds up the quantities of every slot whose type has this name, so a kind split over slots of 20
// and 15 counts as 35. The state written is that of the last match and stays untouched when none
// matches, so callers should initialise it.
int quantityOf(const prota* p, const char* name, int32_t* state = nullptr) {
  int n = 0;
  for (int i = 0; i < p->items.count; i++) {
    const item& it = p->items.items[i];
    if (!it.type || std::strcmp(it.type->name, name) != 0) continue;
    n += it.quantity;
    if (state) *state = it.state;
  }
  return n;
}

TEST_F(TestStart, TheBodyStandsBelowTheCellarWithItsKitAndTheSaisUsed) {
  mainMenu.active = 1;
  mainMenu.startRequest = 1;
  mainMenu.testStart = 1;
  wcopy(mainMenu.newGameName, MENU_NAME_SIZE, u"Brom");
  tick(0.04f);
  ASSERT_EQ(mainMenu.active, 0u);
  const prota* p = players.seats[0].protaPtr;
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->creature, nullptr);
  EXPECT_EQ(p->currentRoom->x, 7);
  EXPECT_EQ(p->currentRoom->y, 9);
  EXPECT_EQ(p->currentRoom->z, 0);
  EXPECT_FLOAT_EQ(p->creature->x, 400);
  EXPECT_FLOAT_EQ(p->creature->y, 480);
  int32_t zippo = 0;
  EXPECT_EQ(quantityOf(p, "zippo", &zippo), 1);
  EXPECT_EQ(zippo, ITEM_WORN);
  EXPECT_EQ(quantityOf(p, "flecha"), 35);
  EXPECT_EQ(quantityOf(p, "pocion curacion de heridas"), 2);
  for (const char* weapon : {"espada 0", "maza 0", "arco 0"}) EXPECT_EQ(quantityOf(p, weapon), 1) << weapon;
  // Sorted copy, so the order of the quick slots does not matter, but a missing, extra or doubled
  // code still fails.
  std::vector<int> codes(p->shortcutsA.codes, p->shortcutsA.codes + p->shortcutsA.count);
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<int>{21, 22, 23, 26}));
  for (int i = 0; i < 8; i++) EXPECT_EQ(helpFlag(p, i), 1) << i;
  int used = 0;
  for (int r = 0; r < MAP_ROOM_COUNT; r++) {
    const saiPlacementList& list = theWorldMap.sais[r];
    for (int i = 0; i < list.count; i++) {
      const int kind = saiTypeKind(list.items[i].type);
      if (kind == 1 || kind == 2) {
        EXPECT_EQ(list.items[i].state, 1) << "room " << r << " placement " << i;
        used++;
      }
    }
  }
  // Without this the loop would pass on a map holding no placement of either kind.
  EXPECT_GT(used, 0);
  // It stays on the room's floor.
  for (int i = 0; i < 30; i++) tick(0.04f);
  EXPECT_EQ(p->currentRoom->y, 9);
  EXPECT_NEAR(p->creature->y, 480, 2);
}

TEST_F(TestStart, WithoutTheSwitchTheNewGameStartsOnItsMarker) {
  mainMenu.active = 1;
  mainMenu.startRequest = 1;
  mainMenu.testStart = 0;
  tick(0.04f);
  const prota* p = players.seats[0].protaPtr;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->currentRoom->x, 6);
  EXPECT_EQ(p->currentRoom->y, 7);
  EXPECT_EQ(quantityOf(p, "flecha"), 0);
}

}  // namespace
