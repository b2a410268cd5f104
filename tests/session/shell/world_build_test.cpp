// The world build: the built-in map's errors, a rebuild that frees the first world, and the
// in-game frame's order of input between the view pass and the next world pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <string>

#include "engine/core/alloc.h"
#include "engine/files/file.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/equipment.h"
#include "game/rules/characters/item_types.h"
#include "engine/core/clock.h"
#include "game/session/shell/local_controls.h"
#include "game/session/shell/config.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/sample_world.h"
#include "game/rules/world/world_map.h"
#include "engine/platform/input.h"
#include "game/rules/characters/save_slots.h"
#include "game/session/menus/main_menu.h"
#include "game/rules/characters/mp_records.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"

namespace {

struct WorldBuild : SampleWorldTest {
  // A small built-in map with one floor, written as the game stores it.
  static void writeMap(int mapId) {
    clearWorldMap(theWorldMap);
    theWorldMap.mapId = mapId;
    std::memset(&theWorldMap.locations, 0xFF, sizeof(theWorldMap.locations));  // no place named
    theWorldMap.piezas[roomIndex(1, 1, 0)][5] = PIEZA_FLOOR;
    std::filesystem::create_directories("data");
    ASSERT_TRUE(saveMapFile(theWorldMap, "data/mapa.dat"));
    clearWorldMap(theWorldMap);
  }
};

TEST_F(WorldBuild, BuildingTwiceLeavesTheBlocksOfOneWorld) {
  writeMap(MAP_ID_MAIN);
  newGameWorld(&gameCore, 0);
  int blocks = allocStats().count;
  EXPECT_EQ(theWorldMap.piezas[roomIndex(1, 1, 0)][5], PIEZA_FLOOR);
  EXPECT_GE(rooms.count, 1);
  newGameWorld(&gameCore, 0);
  EXPECT_EQ(allocStats().count, blocks);
}

// A new game, single player or a client's, starts without the last game's player records.
TEST_F(WorldBuild, ANewGameStartsWithFreshPlayerRecords) {
  for (int mode : {0, 2}) {
    mpPlayerRecords.seatCount = 3;
    mpPlayerRecords.seats[1].protaId = 7;
    mpPlayerRecords.seats[1].name[0] = u'Z';
    mpPlayerRecords.team2Score = 4;
    gameMode = mode;
    if (mode == 0) newGameWorld(&gameCore, 0);
    else initClientWorld(&gameCore);
    EXPECT_EQ(mpPlayerRecords.seatCount, 0) << "mode " << mode;
    EXPECT_EQ(mpPlayerRecords.seats[1].protaId, 0) << "mode " << mode;
    EXPECT_EQ(mpPlayerRecords.seats[1].name[0], 0) << "mode " << mode;
    EXPECT_EQ(mpPlayerRecords.team2Score, 0) << "mode " << mode;
  }
  gameMode = 0;
}

// The developers' listing: after a typed 'p' and while both buttons are held, the first
// character's items that carry charges, as "type id - charges".
TEST_F(WorldBuild, BothButtonsAfterASmallPListTheChargedItems) {
  newGameWorld(&gameCore, 0);
  prota* p = &protas.records[0];
  ASSERT_GE(p->items.count, 2);
  p->items.items[0].charges = 0;
  p->items.items[1].charges = 7;
  std::memset(&inputState, 0, sizeof inputState);
  wchar lines[4][CHARGE_LINE_SIZE];
  inputState.pressed[KEY_CHAR] = 'p';
  inputState.mouse.leftHeld = 1;
  EXPECT_EQ(developerChargeLines(lines, 4), 0) << "one button only";
  inputState.mouse.rightHeld = 1;
  inputState.pressed[KEY_CHAR] = 0;  // the last typed character counts
  ASSERT_EQ(developerChargeLines(lines, 4), 1);
  wchar want[CHARGE_LINE_SIZE];
  wformat(want, CHARGE_LINE_SIZE, u"%d - 7\n", int(p->items.items[1].type->id));
  EXPECT_EQ(std::u16string(lines[0]), std::u16string(want));
  inputState.pressed[KEY_CHAR] = 'q';
  EXPECT_EQ(developerChargeLines(lines, 4), 0) << "after another character";
  std::memset(&inputState, 0, sizeof inputState);
}

TEST_F(WorldBuild, MissingMapIsFatal) {
  std::filesystem::remove("data/mapa.dat");
  EXPECT_APP_ERROR(newGameWorld(&gameCore, 0), "Map file not found");
}

TEST_F(WorldBuild, AByteChangedUnderTheOldFooterIsADamagedMap) {
  writeMap(MAP_ID_MAIN);
  qv_file f;
  ASSERT_TRUE(f.openRead("data/mapa.dat"));
  std::string body(reinterpret_cast<const char*>(f.data()), f.size());
  f.close();
  body[20] ^= 0x40;
  qv_file out;
  ASSERT_TRUE(out.openWrite("data/mapa.dat", int(body.size()) + 16));
  out.write(body.data(), int(body.size()));
  out.pack();
  ASSERT_TRUE(out.close());
  EXPECT_APP_ERROR(newGameWorld(&gameCore, 0), "map is damaged");
}

TEST_F(WorldBuild, TheXAViewPassSendsIsTheWorldBodysAtTheNextPass) {
  setConfigDefaults(&config);
  configPadMap.setDefaults();
  newGameWorld(&gameCore, 0);
  ASSERT_TRUE(playOpening());
  bicho* body = players.seats[0].protaPtr->creature;
  ASSERT_NE(body, nullptr);
  gameDt = engineClock.dt = 0.04f;
  constexpr int VK_RIGHT = 39;
  float sent = -1;
  for (int frame = 1; frame <= 8; frame++) {
    inWorldPass = 1;
    inViewPass = 0;
    updateWorld();
    if (sent >= 0) {
      EXPECT_FLOAT_EQ(body->x, sent) << frame;
    }
    // Right held on odd frames: every view pass changes the state, so every one sends.
    std::memset(&inputState, 0, sizeof inputState);
    inputState.held[KEY_VK + VK_RIGHT] = inputState.pressed[KEY_VK + VK_RIGHT] = frame % 2;
    inWorldPass = 0;
    inViewPass = 1;
    updateInGameFrame(&gameCore);
    ASSERT_NE(players.seats[0].stream.data[0], 0) << frame;
    sent = localProta.lastSentX;
  }
  inViewPass = 0;
  EXPECT_GT(sent, body->x);
}

TEST_F(WorldBuild, TheFirstCharacterStandsAtTheStartMarkerDressedAndBound) {
  newGameWorld(&gameCore, 0);
  int x, y, z, col, row;
  ASSERT_TRUE(findLocation(SAMPLE_START_MARKER, &x, &y, &z, &col, &row, 0));
  ASSERT_EQ(players.count, 1);
  prota* p = players.seats[0].protaPtr;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(players.seats[0].protaId, uint32_t(p->id));
  EXPECT_EQ(protaLevel(p), 1);
  ASSERT_NE(p->currentRoom, nullptr);
  EXPECT_EQ(p->currentRoom->x, x);
  EXPECT_EQ(p->currentRoom->y, y);
  EXPECT_EQ(p->currentRoom->z, z);
  bicho* body = findBichoInRooms(&rooms, p->creature->uniqueId, 0);
  ASSERT_EQ(body, p->creature);
  EXPECT_EQ(body->type, &bichoTypes.records[findBichoType(&bichoTypes, "brom", 1)]);
  EXPECT_EQ(body->bag, &p->items);
  EXPECT_FLOAT_EQ(body->hp, float(body->maxHp + 30));
  ASSERT_EQ(p->items.count, 2);
  EXPECT_STREQ(p->items.items[0].type->name, "camiseta");
  EXPECT_EQ(p->items.items[0].state, ITEM_WORN);
  EXPECT_STREQ(p->items.items[1].type->name, "zippo");
  EXPECT_NE(p->items.items[1].state, ITEM_WORN);
  EXPECT_EQ(p->items.lastAdded, nullptr);
  // The seat's stream keeps only carried and worn items in the bag.
  updateWorld();
  EXPECT_EQ(p->items.count, 2);
  EXPECT_EQ(p->items.items[0].state, ITEM_WORN) << "the shirt stays worn through the equipment update";
  // The view lists the shirt and the zippo, which the bag page offers for the opening.
  ASSERT_EQ(processFrameMessages(&theGameView), 1);
  const compactItemList& view = theGameView.items;
  ASSERT_EQ(view.count, 2);
  ASSERT_NE(view.entries[0].type, nullptr);
  EXPECT_STREQ(view.entries[0].type->name, "camiseta");
  EXPECT_EQ(view.entries[0].state, ITEM_WORN);
  ASSERT_NE(view.entries[1].type, nullptr);
  EXPECT_STREQ(view.entries[1].type->name, "zippo");
  EXPECT_EQ(view.entries[1].state, ITEM_CARRIED);
  EXPECT_EQ(theRoomDisplay.x, x);
  EXPECT_EQ(theRoomDisplay.y, y);
  EXPECT_EQ(theRoomDisplay.z, z);
}

// The opening ends with the lighter worn: the shirt stays on beside it, and taking either off
// or wearing it again leaves the other as it was.
TEST_F(WorldBuild, TheShirtAndTheLighterAreWornTogether) {
  newGameWorld(&gameCore, 0);
  prota* p = players.seats[0].protaPtr;
  bicho* body = p->creature;
  item* shirt = findItemByName(&p->items, "camiseta");
  item* lighter = findItemByName(&p->items, "zippo");
  ASSERT_TRUE(shirt && lighter);
  ASSERT_EQ(equipItem(body, lighter), 1);
  updateEquipment(body);
  EXPECT_EQ(shirt->state, ITEM_WORN) << "wearing the lighter took the shirt off";
  EXPECT_EQ(lighter->state, ITEM_WORN);
  EXPECT_EQ(body->group16Item, lighter) << "the lighter is the held second item the light and the save name";
  unequipItem(shirt);
  ASSERT_EQ(equipItem(body, shirt), 1);
  EXPECT_EQ(lighter->state, ITEM_WORN) << "wearing the shirt again took the lighter off";
  // A weapon takes neither off.
  item* sword = giveItemByName(&p->items, "espada 0", 0, 0, 1);
  shirt = findItemByName(&p->items, "camiseta");
  lighter = findItemByName(&p->items, "zippo");
  ASSERT_EQ(equipItem(body, sword), 1);
  EXPECT_EQ(shirt->state, ITEM_WORN);
  EXPECT_EQ(lighter->state, ITEM_WORN);
}

TEST_F(WorldBuild, AMapWithoutTheFirstBodyTypeIsFatal) {
  // Every map load starts from the pristine copy of the types.
  std::strcpy(bichoTypes.records[findBichoType(&bichoTypes, "brom", 1)].name, "otro");
  keepPristineBichoTypes();
  EXPECT_APP_ERROR(newGameWorld(&gameCore, 0), "Error: bicho no encontrado (brom)\n");
}

// The start request of the menu builds the new game's world with the name typed in the menu.
TEST_F(WorldBuild, TheMenusStartRequestBuildsTheNewGameWithTheTypedName) {
  initMainMenu(&mainMenu);
  startMainMenu(&mainMenu);
  EXPECT_EQ(roomLight, &mainMenu.light) << "the front end draws through its own light map";
  theGameView.light.shown[5] = 0.7f;  // what the last room's light left
  wcopy(mainMenu.newGameName, MENU_NAME_SIZE, u"Ana");
  mainMenu.startRequest = 2;
  updateMainState(&gameCore);
  EXPECT_EQ(mainMenu.active, 0u);
  // The game's room is set up on the view's light object again, not on the front end's.
  EXPECT_EQ(roomLight, &theGameView.light);
  EXPECT_EQ(theGameView.light.shown[5], 0.0f);
  EXPECT_EQ(config.lastGame, 1);
  ASSERT_EQ(gameCore.worldBuilt, 1u);
  ASSERT_EQ(players.count, 1);
  ASSERT_NE(players.seats[0].protaPtr, nullptr);
  EXPECT_EQ(std::u16string(players.seats[0].protaPtr->head.name), u"Ana");
  initMainMenu(&mainMenu);
}

}  // namespace
