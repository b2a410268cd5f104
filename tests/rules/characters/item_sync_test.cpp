// Items through the whole stream pass: the largest bags and rooms go out in parts that fit the
// stream, and the view (a client reading its turno, or single player's own frame) ends with
// the world's bag and room field by field; eight full seats fit one pass's update list.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/player_sync.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/session/shell/game_view.h"
#include "game/view/room/room_display.h"
#include "tests/rules/characters/display_probe.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

// Fills one room and the characters' bags with BAG_ITEM_MAX items each, runs syncPlayers and
// compares what the view holds with the world. In a hosted game the client seat's stream is copied
// into a turno, read through syncReceive into theGameView.frame and handed to
// processFrameMessages; in single player that frame is processed directly. The pass helper runs
// one such step and expectViewHolds does the comparing. Both sides share the process's globals, so
// gameMode has to be switched around the client's reading and the base fixture must be set up
// first and torn down last.
struct ItemSyncWorld : BichoWorld {
  itemType* types[4] = {};
  int largest = 0;

  void SetUp() override {
    BichoWorld::SetUp();
    // The table is zeroed before records are taken from it: types[] keeps pointers into these
    // records, and the fill helpers hand them out as item types.
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    const char* names[] = {"espada", "camisa", "flecha", "pocion"};
    for (int i = 0; i < 4; i++) {
      itemType& t = itemTypes.records[itemTypes.count++];
      t.id = 1000 + i;
      std::snprintf(t.name, sizeof t.name, "%s", names[i]);
      types[i] = &t;
    }
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    initRooms(&rooms);
    clearProtas(&protas);
    clearPlayers(&players);
    std::memset(&mpPlayerRecords, 0, sizeof mpPlayerRecords);
    std::memset(&mpPlayerRecordsCopy, 0, sizeof mpPlayerRecordsCopy);
    clearDisplayForTest();
    initGameView(&theGameView);
    forceFullSync = 0;
    secondParity = 0;
    gameDt = 0.125f;
  }
  void TearDown() override {
    // Players go before the rooms and the map their characters stand in, and the globals the tests
    // change return to 0 before the base fixture tears down.
    freePlayers(&players);
    clearPlayers(&players);
    freeRooms(&rooms);
    currentTerrain = nullptr;
    freeMapContents(theWorldMap);
    gameMode = 0;
    forceFullSync = 0;
    BichoWorld::TearDown();
  }
  static player* seat(const wchar* name) {
    player* s = addPlayer(&players);
    bindPlayerProta(s, createPlayer(0, name, 1, 1, 0, 200, 240));
    return s;
  }
  // A room of 512 items flying, lying and falling, with values that tell them apart.
  void fillRoom(room* r) {
    bag& b = r->items;
    b.count = 0;
    for (int i = 0; i < BAG_ITEM_MAX; i++) {
      item& it = b.items[b.count++];
      std::memset(&it, 0, sizeof it);
      // Type repeats every 4 items and state every 3, so the pairs repeat only after 12: item 1 is
      // a lying camisa, item 5 a falling one.
      it.type = types[i % 4];
      it.state = i % 3 == 0 ? ITEM_FLYING : i % 3 == 1 ? ITEM_LYING : ITEM_FALLING;
      it.quantity = 1 + i;
      it.modifier = i % 200;
      it.flags = i % 2;
      // These positions, speeds and timers are multiples of 1/8, which a float holds exactly, so
      // expectViewHolds can compare them with == instead of a tolerance.
      it.x = 2.5f + float(i);
      it.y = 100.25f + float(i % 7);
      it.vx = float(i) - 300.0f;
      it.vy = -float(i) * 0.5f;
      it.direction = i % 2 ? 1 : -1;
      it.flightP1 = 0.125f * float(i % 5);
      it.flightP2 = 1.5f + float(i % 3);
      it.angle = float(i % 90);
      // One item in four has an owner, with its index in the value: item 8 gets 0x1008, items 9 to
      // 11 get 0.
      it.owner = i % 4 ? 0u : 0x1000u + uint32_t(i);
      // The memset above leaves 0 in both marks, and 0 is also a real index, so they are set to -1
      // explicitly.
      it.lastSentState = -1;
      it.lastSentIndex = -1;
    }
  }
  // A full character bag, worn and carried.
  void fillBag(bag& b) {
    b.count = 0;
    for (int i = 0; i < BAG_ITEM_MAX; i++) {
      item& it = b.items[b.count++];
      std::memset(&it, 0, sizeof it);
      // Shifted by one against fillRoom, so bag entry i and room item i differ in type and a
      // mix-up of the two lists would show.
      it.type = types[(i + 1) % 4];
      it.state = i % 5 == 0 ? ITEM_WORN : ITEM_CARRIED;
      it.quantity = 10 + i;
      it.modifier = i % 100;
      it.charges = 3 * i;
      it.instanceId = 1 + i;
      it.quality = 90 + i % 20;
      it.position = i % 200;
      it.broughtQuantity = i % 11;
      it.owner = 0x2000u + uint32_t(i);
      it.lastSentState = -1;
      it.lastSentIndex = -1;
    }
    // A pointer into the bag's own array; expectViewHolds turns it into the index 7 that the view
    // must report.
    b.lastAdded = &b.items[7];
  }
  // One world pass's stream step. On a host the client seat's turno is read as the client
  // reads it: a peer's message, in the client's mode.
  void pass(player* client) {
    theGameView.frame.data[0] = 0;
    syncPlayers(&players);
    if (client) {
      ASSERT_GT(client->streamLength, 0);
      // Works on a copy, so putting the tag byte back does not touch the seat's own stream.
      std::vector<uint8_t> turno(client->stream.data, client->stream.data + client->streamLength);
      turno[0] = SYNC_TAG_BYTE;  // the writer marks a sent stream as consumed
      largest = std::max(largest, client->streamLength);
      // Mode 2 covers just the client's reading. It must be 1 again before the next syncPlayers,
      // which has to run as the host.
      gameMode = 2;
      syncReceive(&theGameView.frame, turno.data(), int(turno.size()));
      processFrameMessages(&theGameView);
      EXPECT_FALSE(syncFailed(&theGameView.frame));
      gameMode = 1;
    } else {
      largest = std::max(largest, players.seats[0].streamLength);
      processFrameMessages(&theGameView);
    }
  }
  // With multiplayer false, a bag entry's brought quantity and owner are expected to be 0 in the
  // view, and a room record's owner is not compared.
  static void expectViewHolds(const bag& own, const bag& ground, bool multiplayer) {
    const compactItemList& list = theGameView.items;
    ASSERT_EQ(list.count, own.count);
    EXPECT_EQ(list.lastAdded, own.lastAdded ? int(own.lastAdded - own.items) : -1);
    // Shared by both loops to keep the output short. Each mismatch counts, but the bag reports its
    // first 3 and the room goes on while the total is below 6: after 4 wrong bag entries the room
    // reports 2.
    int wrong = 0;
    for (int i = 0; i < own.count; i++) {
      const item& it = own.items[i];
      const compactItem& e = list.entries[i];
      bool same = e.type == it.type && e.state == it.state && e.quantity == it.quantity &&
                  e.modifier == it.modifier && e.charges == it.charges && e.instanceId == it.instanceId &&
                  e.quality == it.quality && e.position == it.position &&
                  e.broughtQuantity == (multiplayer ? it.broughtQuantity : 0) &&
                  e.owner == (multiplayer ? int32_t(it.owner) : 0);
      if (!same && wrong++ < 3) ADD_FAILURE() << "bag entry " << i;
    }
    const roomItemList& shown = theRoomDisplay.items;
    ASSERT_EQ(shown.count, ground.count);
    for (int i = 0; i < ground.count; i++) {
      const item& it = ground.items[i];
      const roomItem& r = shown.records[i];
      // Some fields are compared by state: quantity for lying items, the two timers and the angle
      // for flying ones. The rest must match in each state.
      bool same = r.used == 1 && r.type == it.type && r.state == it.state && r.modifier == it.modifier &&
                  r.extra == int32_t(it.flags) && r.x == it.x && r.y == it.y && r.vx == it.vx && r.vy == it.vy &&
                  r.dir == it.direction && (!multiplayer || r.owner == int32_t(it.owner)) &&
                  (it.state != ITEM_LYING || r.quantity == it.quantity) &&
                  (it.state != ITEM_FLYING ||
                   (r.timer1 == it.flightP1 && r.timer2 == it.flightP2 && r.angle == it.angle));
      if (!same && wrong++ < 6) ADD_FAILURE() << "room record " << i;
    }
  }
};

}  // namespace

TEST_F(ItemSyncWorld, AHostsLargestSendGoesOutInPartsAndTheClientCatchesUp) {
  gameMode = 1;
  player* host = seat(u"Host");
  player* client = seat(u"Guest");
  (void)host;
  room* r = client->protaPtr->currentRoom;
  ASSERT_NE(r, nullptr);
  fillRoom(r);
  bag& own = client->protaPtr->items;
  fillBag(own);
  wchar text[PLAYER_MESSAGE_TEXT_SIZE];
  // The longest text the message can hold travels along with the item records, to push the stream
  // towards its largest size.
  for (int i = 0; i < PLAYER_MESSAGE_TEXT_SIZE - 1; i++) text[i] = u'a' + i % 26;
  text[PLAYER_MESSAGE_TEXT_SIZE - 1] = 0;
  queueMessageText(client->queue, text, 0xFFFFFF);

  pass(client);  // a new seat: a full send
  pass(client);
  EXPECT_EQ(client->resync, 0);
  expectViewHolds(own, r->items, true);

  // 300 changes are more than one record carries: two passes bring them all.
  for (int i = 0; i < 300; i++) {
    item& it = r->items.items[(i * 7) % BAG_ITEM_MAX];
    it.state = it.state == ITEM_LYING ? ITEM_FALLING : ITEM_LYING;
    item& mine = own.items[(i * 5) % BAG_ITEM_MAX];
    mine.state = mine.state == ITEM_WORN ? ITEM_CARRIED : ITEM_WORN;
  }
  pass(client);
  pass(client);
  expectViewHolds(own, r->items, true);
  // Strictly below the buffer size, measured over the four passes above, the two full ones
  // included.
  EXPECT_LT(largest, SYNC_BUFFER_SIZE);
  std::printf("largest client stream: %d bytes\n", largest);
}

TEST_F(ItemSyncWorld, SinglePlayerFullSendsRotateThroughTheBagAndTheRoom) {
  player* s = seat(u"Hero");
  room* r = s->protaPtr->currentRoom;
  fillRoom(r);
  bag& own = s->protaPtr->items;
  fillBag(own);
  // The view is compared only after the second pass, since one full send need not carry the whole
  // bag and room.
  for (int i = 0; i < 2; i++) {
    forceFullSync = 1;  // every single-player pass
    pass(nullptr);
  }
  expectViewHolds(own, r->items, false);
  std::printf("largest single-player stream: %d bytes\n", largest);
}

TEST_F(ItemSyncWorld, EightFullSeatsInOneRoomFitOnePass) {
  gameMode = 1;
  for (int i = 0; i < PLAYER_MAX; i++) {
    // The digit keeps the names apart: P0, P1 and so on up to P7.
    wchar name[8] = {u'P', char16_t(u'0' + i), 0};
    player* s = seat(name);
    ASSERT_NE(s->protaPtr, nullptr);
    fillBag(s->protaPtr->items);
  }
  fillRoom(players.seats[0].protaPtr->currentRoom);
  // The room was filled once, through seat 0, so this test means something only if the others
  // stand in that same room.
  for (int i = 1; i < PLAYER_MAX; i++)
    ASSERT_EQ(players.seats[i].protaPtr->currentRoom, players.seats[0].protaPtr->currentRoom);
  // One call faces eight bags and one room of fresh items, 8 * 512 + 512 = 4608 entries.
  syncPlayers(&players);
  for (int i = 0; i < PLAYER_MAX; i++) EXPECT_GT(players.seats[i].streamLength, 0);
  EXPECT_EQ(players.updateItemCount, 0) << "the refresh empties the list";
}
