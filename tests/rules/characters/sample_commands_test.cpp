// The sample content the player commands rely on: the types given and taken by name, the pet
// and its creature, and the texts of the buy, repair and refusal messages.
#include <cstring>
#include <memory>
#include <string>

#include "game/rules/characters/item_types.h"
#include "game/session/hud/player_controller.h"
#include "game/rules/characters/player_input.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/shell/resources.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"

namespace {

// Starts each test with the sample map loaded and no rooms, characters or players. TearDown frees
// the players first, then lets go of the current room before the rooms are cleared, and frees the
// map contents last.
struct SampleCommands : SampleWorldTest {
  void SetUp() override {
    SampleWorldTest::SetUp();
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    ASSERT_EQ(loadMapFile(theWorldMap, "data/mapa.dat"), 1);
    clearRooms(&rooms);
    clearProtas(&protas);
    freePlayers(&players);
    clearPlayers(&players);
  }
  void TearDown() override {
    freePlayers(&players);
    clearPlayers(&players);
    setCurrentRoom(nullptr);
    clearRooms(&rooms);
    freeMapContents(theWorldMap);
    SampleWorldTest::TearDown();
  }
};

TEST_F(SampleCommands, TheTypesAndTextsTheCommandsNameAreGenerated) {
  EXPECT_EQ(findItemType(9102)->maxStack, 9999);
  ASSERT_NE(findItemType(7804), nullptr);
  for (const char* name : {"chispa de la vida", "pocion de resurreccion", "pocion grande vacia"})
    EXPECT_NE(findItemTypeByName(name), nullptr) << name;
  const itemType* whistle = findItemTypeByName("silbato del murcielago");
  EXPECT_EQ(whistle->classWord, 1024);
  // The whistle names its creature by text, and the lookup turns that into a table index. A
  // negative result means not found, so it is ruled out before the index is used on the records
  // below.
  int32_t pet = findBichoType(&bichoTypes, whistle->targetName, 0);
  ASSERT_GE(pet, 0);
  // The item table stores the same index, so the two generated tables have to agree on the
  // creature order.
  EXPECT_EQ(whistle->effectParam1, pet);
  EXPECT_EQ(bichoTypes.records[pet].intParam300, 4);

  languageDictios[DICTIO_COMMON].init("data/dictio_common_en.txt", 0);
  languageDictios[DICTIO_DIALOG].init("data/dictio_dialog_en.txt", 0);
  // A line whose text is a lone dash counts as having no text.
  for (int line : {22, 23, 410, 647, 845}) EXPECT_NE(std::u16string(gameText(DICTIO_COMMON, line)), u"-") << line;
  EXPECT_NE(std::u16string(gameText(DICTIO_DIALOG, 1063)), u"-");
  languageDictios[DICTIO_COMMON].free();
  languageDictios[DICTIO_DIALOG].free();
}

// The hero holds the whistle and one potion, and command 19 gets the whistle's bag index. Success
// shows as the full potion swapped for an empty one and a bat in the hero's room that carries the
// hero's id as master and the hero's team.
TEST_F(SampleCommands, AResurrectionPotionBringsTheBatBack) {
  player* seat = addPlayer(&players);
  prota* hero = createPlayer(findBichoType(&bichoTypes, "brom", 1), u"Hero", 6, 7, 0, 300, 400);
  bindPlayerProta(seat, hero);
  item* whistle = giveItemByName(&hero->items, "silbato del murcielago", 0, 0, 1);
  whistle->state = ITEM_HELD_FOR_BODY;
  giveItemByName(&hero->items, "pocion de resurreccion", 0, 0, 1);
  // Commands name an item by its position in the bag array, hence the pointer difference. The
  // remaining arguments are zero.
  int32_t args[4] = {int32_t(whistle - hero->items.items)};
  EXPECT_FALSE(applyPlayerCommand(seat, hero, 19, args, 1));
  EXPECT_EQ(findItemByName(&hero->items, "pocion de resurreccion"), nullptr);
  EXPECT_NE(findItemByName(&hero->items, "pocion grande vacia"), nullptr);
  bicho* bat = findRoomBichoByName(&hero->currentRoom->bichos, "murcielago mascota");
  ASSERT_NE(bat, nullptr);
  EXPECT_EQ(bat->masterId, hero->creature->uniqueId);
  EXPECT_EQ(bat->team, hero->creature->team);
}

// Builds a client's message by hand, passes it through the client's stream and checks which
// commands took effect. The first two commands work, the third is refused, and the fourth must
// leave no trace.
TEST_F(SampleCommands, AClientsMessageAppliesItsCommandsUntilAUseIsRefused) {
  gameMode = 1;
  player* host = addPlayer(&players);
  bindPlayerProta(host, createPlayer(findBichoType(&bichoTypes, "brom", 1), u"Host", 6, 7, 0, 300, 400));
  player* client = addPlayer(&players);
  prota* guest = createPlayer(findBichoType(&bichoTypes, "brom", 1), u"Guest", 6, 7, 0, 600, 400);
  bindPlayerProta(client, guest);
  guest->creature->state = BICHO_IDLE;
  item* pick = giveItemByName(&guest->items, "pico", 0, 0, 1);
  item* book = giveItemByName(&guest->items, "libro de escarcha", 0, 0, 1);
  // The type record is shared, so this changes the book for every item that points at it.
  book->type->subtype = 37;  // a skill book above skill 9
  book->type->levelMulti = 120;
  const int16_t pickIndex = int16_t(pick - guest->items.items), bookIndex = int16_t(book - guest->items.items);
  auto out = std::make_unique<syncBuffer>();
  resetSyncBuffer(out.get());
  // The message opens with the client's own room change count, followed by the body marker, the
  // commands and two zero marks.
  syncPutInt(out.get(), uint32_t(client->roomChangeCount));
  syncPutByte(out.get(), INPUT_BODY);
  // Appends one command: marker, number, then 16-bit arguments. No argument count is written, so
  // the reader must know it from the number, even for commands it skips.
  auto command = [&](uint8_t number, std::initializer_list<int16_t> args) {
    syncPutByte(out.get(), INPUT_COMMAND);
    syncPutByte(out.get(), number);
    for (int16_t a : args) syncPutShort(out.get(), a);
  };
  command(24, {pickIndex});      // marks the pick
  command(1, {pickIndex, 47});   // acts on cell 47
  command(1, {bookIndex, 0});    // refused: the rest is read, not applied
  command(9, {0});
  syncPutMark(out.get(), 0);
  syncPutMark(out.get(), 0);
  // The bytes go into the client's stream first; processPlayerInput then reads them from there.
  ASSERT_TRUE(syncReceive(&client->stream, out->data, out->cursor));
  processPlayerInput(client);
  EXPECT_EQ(guest->head.markedTypeCount, 1);
  // Cell 47 is column 5 of row 2, as 47 = 2 * 21 + 5 with 21 cells to a row.
  EXPECT_EQ(guest->actionCellCol, 5);
  EXPECT_EQ(guest->actionCellRow, 2);
  // Still 0 because command 9 came after the refused use.
  EXPECT_EQ(guest->story.acknowledge, 0);
  EXPECT_EQ(client->stream.data[0], 0) << "the message was used up";
}

}  // namespace
