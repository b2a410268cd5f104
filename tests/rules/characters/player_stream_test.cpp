// A seat's whole state stream as the world pass writes it and the view reads it: single player
// through the game view's own reader, the full sends of multiplayer every two seconds and after
// a room change, and the room-change counter of the head.
#include <cstring>
#include <memory>

#include "engine/core/clock.h"
#include "game/session/hud/player_controller.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/characters/player_sync.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/session/shell/local_controls.h"
#include "game/session/shell/game_view.h"
#include "game/rules/world/room_sync.h"
#include "tests/rules/characters/display_probe.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

constexpr int DOOR = 6 * ROOM_ROWS + 3;

struct StreamWorld : BichoWorld {
  void SetUp() override {
    BichoWorld::SetUp();
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    for (int x = 0; x < 6; x++) {
      pieza* grid = theWorldMap.piezas[roomIndex(x, 1, 0)];
      for (int c = 0; c < ROOM_COLS; c++) grid[c * ROOM_ROWS + 5] = PIEZA_WALL;
      grid[DOOR] = PIEZA_WALL;
    }
    initRooms(&rooms);
    clearProtas(&protas);
    clearPlayers(&players);
    std::memset(&mpPlayerRecords, 0, sizeof mpPlayerRecords);
    std::memset(&mpPlayerRecordsCopy, 0, sizeof mpPlayerRecordsCopy);
    std::memset(turnosSent, 0, sizeof turnosSent);
    clearDisplayForTest();
    initGameView(&theGameView);
    forceFullSync = 0;
    secondParity = 0;
    secondAccum = 0;
    secondCount = 0;
    gameDt = 0.125f;
  }
  void TearDown() override {
    freePlayers(&players);
    clearPlayers(&players);
    freeRooms(&rooms);
    currentTerrain = nullptr;
    freeMapContents(theWorldMap);
    gameMode = 0;
    forceFullSync = 0;
    BichoWorld::TearDown();
  }
  static player* seat(int x, const wchar* name) {
    player* s = addPlayer(&players);
    bindPlayerProta(s, createPlayer(0, name, x, 1, 0, 200, 240));
    return s;
  }
  // One world pass's stream step; true when seat 0's stream reached the view, with its flag.
  static bool pass(int* full = nullptr) {
    theGameView.frame.data[0] = 0;
    syncPlayers(&players);
    if (theGameView.frame.data[0] == 0) return false;
    if (full) *full = theGameView.frame.data[1];
    return true;
  }
};

// The head of a delivered multiplayer frame: full flag, then (when not full) the room, then
// the counter.
int32_t frameCounter() {
  syncBuffer* b = &theGameView.frame;
  resetSyncBuffer(b);
  if (syncGetByte(b) == 0) {
    for (int i = 0; i < 3; i++) syncGetByte(b);
  }
  return int32_t(syncGetInt(b));
}

}  // namespace

TEST_F(StreamWorld, SinglePlayerViewReadsExactlyTheStreamTheWorldWrote) {
  player* s = seat(1, u"Hero");
  prota* p = s->protaPtr;
  bicho* body = p->creature;
  ASSERT_NE(body, nullptr);
  for (int i = 0; i < ESTADISTICAS_WORDS; i++) p->estadisticas[i] = i * 7 + 1;
  p->head.level = 12;
  p->canAct = 1;
  p->cutscene = 3;
  p->shortcutsA.count = 2;
  p->shortcutsA.codes[1] = 21;
  p->shortcutsA.typeIds[1] = 5001;
  p->shortcutsB.count = 1;
  p->shortcutsB.itemIds[0] = 77;
  for (int row = 0; row < MAP_ROOMS_Y; row++) {
    p->visited[row * MAP_LEVELS] = 0x100u + uint32_t(row);
    p->visited[row * MAP_LEVELS + 1] = 0xDEADu;  // level 1 is not sent
    theWorldMap.lampMasks[row] = uint32_t(row) * 3;
  }
  body->canJump = 1;
  body->moveSpeed = 123.5f;
  room* r = p->currentRoom;
  r->terrain.piezas[DOOR] = PIEZA_OPEN;
  r->terrainChanged = 1;

  // The controller starts from a pattern no field of the stream has, so what was not sent shows.
  playerController& c = theGameView.controller;
  std::memset(static_cast<void*>(&c), 0xAB, sizeof c);
  const int32_t untouched = c.maxHealth;

  forceFullSync = 1;  // single player: every pass is a full send
  ASSERT_TRUE(pass());
  EXPECT_EQ(theGameView.frameLength, uint32_t(s->streamLength));
  EXPECT_EQ(theGameView.frame.data[s->streamLength - 1], 0);  // the end mark closes it
  EXPECT_EQ(s->stream.data[0], 0);
  ASSERT_EQ(processFrameMessages(&theGameView), 1);

  EXPECT_EQ(displayedRoomX(), 1);
  EXPECT_EQ(displayedPieza(DOOR), uint32_t(PIEZA_OPEN));
  EXPECT_EQ(c.protaId, p->id & 0xFF);
  EXPECT_EQ(c.canAct, 1);
  EXPECT_EQ(c.cutscene, 3);
  for (int row = 0; row < MAP_ROOMS_Y; row++) {
    EXPECT_EQ(c.visitedRows[row], 0x100u + uint32_t(row));
    EXPECT_EQ(c.litLampRows[row], uint32_t(row) * 3);
  }
  EXPECT_EQ(localProta.abilities.move.canJump, 1);
  EXPECT_FLOAT_EQ(localProta.abilities.move.moveSpeed, 123.5f);
  EXPECT_EQ(c.shortcutsA.count, 2);
  EXPECT_EQ(c.shortcutsA.slot[1], 21);
  EXPECT_EQ(c.shortcutsA.type[1], 5001);
  EXPECT_EQ(c.shortcutsB.count, 1);
  EXPECT_EQ(c.shortcutsB.uniqueId[0], 77);
  EXPECT_EQ(c.activeQuestCount, 0);
  EXPECT_EQ(c.doneQuestCount, 0);
  uint8_t head[PROTA_HEAD_SIZE];
  packProtaHead(&p->head, head);
  EXPECT_EQ(std::memcmp(c.protaHead, head, sizeof head), 0);
  EXPECT_EQ(int32_t(c.statistics[4 * 100] | c.statistics[4 * 100 + 1] << 8), 701);
  EXPECT_EQ(c.statistics[4 * 424], (424 * 7 + 1) & 0xFF);
  EXPECT_EQ(c.maxHealth, untouched);  // a full send never carries the health message

  // Between full sends only what changed travels: a hit carries the health and the head.
  forceFullSync = 0;
  body->hp -= 10;
  s->pendingSound = 0;
  ASSERT_TRUE(pass());
  ASSERT_EQ(processFrameMessages(&theGameView), 0);  // the flag of a partial send
  EXPECT_EQ(c.maxHealth, body->maxHp);
  EXPECT_FLOAT_EQ(c.health, body->hp);
  packProtaHead(&p->head, head);
  EXPECT_EQ(std::memcmp(c.protaHead, head, sizeof head), 0);
  EXPECT_EQ(p->head.headChanged, 0);

  EXPECT_FALSE(pass());  // nothing left to say: the view gets no frame
  EXPECT_EQ(s->streamLength, 0);
}

TEST_F(StreamWorld, FullSendsEveryTwoSecondsAndAfterARoomChange) {
  gameMode = 1;
  player* host = seat(1, u"Host");
  player* client = seat(2, u"Guest");
  engineClock.dt = 0.125f;  // eight frames a second, without rounding drift
  int fullFrames[8] = {}, fullCount = 0;
  int32_t counterBefore = 0;
  for (int frame = 1; frame <= 64; frame++) {
    if (frame == 30) {
      counterBefore = host->roomChangeCount;
      host->protaPtr->currentRoom = getRoom(&rooms, 4, 1, 0);
    }
    uint32_t turnos = turnosSent[1];
    advanceGameClock();
    updatePlayers(&players);
    int full = -1;
    bool delivered = pass(&full);
    // Nothing changes between full sends, so a pass that sends anything sends it whole, and
    // the client seat gets a turno exactly when the host's own view gets a frame.
    EXPECT_EQ(turnosSent[1] - turnos, frame == 30 ? 0u : delivered ? 1u : 0u) << "frame " << frame;
    if (!delivered) continue;
    EXPECT_EQ(full, 1) << "frame " << frame;
    if (fullCount < 8) fullFrames[fullCount++] = frame;
    if (frame == 30) {
      EXPECT_EQ(frameCounter(), counterBefore + 1);
    }
  }
  // The new seats at once, the odd seconds 1, 3, 5 and 7, and the room change at frame 30.
  const int expected[] = {1, 8, 24, 30, 40, 56};
  ASSERT_EQ(fullCount, 6);
  for (int i = 0; i < 6; i++) EXPECT_EQ(fullFrames[i], expected[i]);
  EXPECT_EQ(client->resync, 0);

  // A cache slot that now holds another room is a room change too.
  room* r = host->protaPtr->currentRoom;
  r->x = 5;
  int full = 0;
  EXPECT_TRUE(pass(&full));
  EXPECT_EQ(full, 1);
  r->x = 4;
}

TEST_F(StreamWorld, RoomChangeCountFollowsTheBusyStates) {
  gameMode = 1;
  player* s = seat(1, u"Host");
  bicho* body = s->protaPtr->creature;
  pass();
  struct Step {
    int32_t state;
    int32_t raise;
  };
  const Step steps[] = {
      {BICHO_BUSY, 1},            // entering the busy state
      {BICHO_IDLE, 1},            // and leaving it
      {BICHO_CAST_FOLLOW_UP, 0},  // a cast follow-up alone is no change
      {BICHO_BUSY, 2},            // leaving it counts once more, into the busy state twice
      {BICHO_CAST_FOLLOW_UP, 1},
      {BICHO_WALKING, 1},
      {BICHO_WALKING, 0},
  };
  for (const Step& step : steps) {
    int32_t before = s->roomChangeCount;
    body->state = step.state;
    s->resync = 1;  // every stream reaches the view, so the head can be read
    ASSERT_TRUE(pass());
    EXPECT_EQ(s->roomChangeCount - before, step.raise) << "state " << step.state;
    EXPECT_EQ(frameCounter(), s->roomChangeCount);
  }
}

TEST_F(StreamWorld, APassWithNothingToSayLeavesNoTraceAndOneShotValuesGoOnce) {
  gameMode = 1;
  player* s = seat(1, u"Host");
  seat(2, u"Guest");
  pass();
  player* client = &players.seats[1];
  uint32_t turnos = turnosSent[1];
  EXPECT_FALSE(pass());
  EXPECT_EQ(turnosSent[1], turnos);

  client->pendingSound = 42;
  client->protaPtr->pendingTrapEvent = 1;
  EXPECT_EQ(writePlayerSync(client), 1);
  EXPECT_EQ(turnosSent[1], turnos + 1);
  EXPECT_EQ(client->pendingSound, 0);
  EXPECT_EQ(client->protaPtr->pendingTrapEvent, 0);
  EXPECT_EQ(writePlayerSync(client), 0);
  EXPECT_EQ(turnosSent[1], turnos + 1);
  EXPECT_EQ(s->resync, 0);
}

// A client's record as the host takes it from that client's input message.
void receiveRecord(int seatIndex, const mpPlayerRecord& record) {
  uint8_t raw[MP_PLAYER_RECORD_SIZE];
  packMpPlayerRecord(record, raw);
  auto input = std::make_unique<syncBuffer>();
  resetSyncBuffer(input.get());
  syncPutBytes(input.get(), raw, MP_PLAYER_RECORD_SIZE);
  syncPutByte(input.get(), SYNC_RECORD_END);
  ASSERT_TRUE(syncReceiveInPlace(input.get(), input->cursor));
  ASSERT_TRUE(readMpPlayerRecord(seatIndex));
}

// What a client writes in its own record (its chat byte, its name) reaches every client in the
// next pass, once, though nothing else changed.
TEST_F(StreamWorld, AClientsOwnRecordGoesToEveryClientOnce) {
  gameMode = 1;
  seat(1, u"Host");
  seat(2, u"Ann");
  seat(3, u"Bo");
  pass();  // the new seats' full sends
  pass();
  struct Case {
    const char* what;
    void (*change)(mpPlayerRecord&);
  } cases[] = {
      {"the chat byte", [](mpPlayerRecord& r) { r.chatOpen = 1; }},
      {"the name", [](mpPlayerRecord& r) { wcopy(r.name, MP_NAME_UNITS, u"Annika"); }},
  };
  for (const Case& c : cases) {
    const uint32_t before[3] = {0, turnosSent[1], turnosSent[2]};
    EXPECT_FALSE(pass()) << c.what;
    EXPECT_EQ(turnosSent[2], before[2]) << c.what << ": nothing changed yet";
    mpPlayerRecord sent = mpPlayerRecords.seats[1];
    c.change(sent);
    receiveRecord(1, sent);
    pass();
    for (int s = 1; s <= 2; s++) {
      EXPECT_EQ(turnosSent[s], before[s] + 1) << c.what << ", seat " << s;
      EXPECT_GT(lastTurnoLength[s], MP_RECORDS_BLOCK_SIZE) << c.what << ", seat " << s;
    }
    pass();
    EXPECT_EQ(turnosSent[2], before[2] + 1) << c.what << ": the block goes once";
  }
}

TEST_F(StreamWorld, HealthMessageRoundTripMarksTheHead) {
  player* s = seat(1, u"Hero");
  prota* p = s->protaPtr;
  p->creature->maxHp = 250;
  p->creature->hp = 99.5f;
  auto stream = std::make_unique<syncBuffer>();
  resetSyncBuffer(stream.get());
  writeHealthMsg(p);
  EXPECT_EQ(p->head.headChanged, 1);
  resetSyncBuffer(stream.get());
  ASSERT_EQ(syncGetByte(stream.get()), PROTA_SUB_HEALTH);
  prota* viewCopy = &protas.records[PROTA_MAX - 1];
  readHealthMsg(viewCopy);
  EXPECT_EQ(viewCopy->head.lastSentMaxHealth, 250);
  EXPECT_FLOAT_EQ(viewCopy->head.lastSentHealth, 99.5f);
}

// The prota message's state and map rows go out as records: exactly the bytes of the same
// values written one by one, which a peer's reader takes.
TEST_F(StreamWorld, StateAndMapRowsAreTheBytesOfSingleValues) {
  player* s = seat(1, u"ana");
  prota* p = s->protaPtr;
  p->canAct = 1;
  p->cutscene = 3;
  p->extraState = 2;
  for (int row = 0; row < MAP_ROOMS_Y; row++) {
    p->visited[row * MAP_LEVELS] = 0x01020300u + uint32_t(row);
    theWorldMap.lampMasks[row] = 0xF0000000u | uint32_t(row);
  }
  auto expected = std::make_unique<syncBuffer>();
  resetSyncBuffer(expected.get());
  syncBuffer* e = expected.get();
  syncPutByte(e, STREAM_PROTA_STATE);
  syncPutByte(e, PROTA_SUB_STATE);
  syncPutByte(e, uint8_t(p->id));
  syncPutByte(e, 1);
  syncPutByte(e, 3);
  syncPutByte(e, 2);
  syncPutByte(e, PROTA_SUB_VISITED);
  for (int row = 0; row < MAP_ROOMS_Y; row++) syncPutInt(e, 0x01020300u + uint32_t(row));
  syncPutByte(e, PROTA_SUB_LAMPS);
  for (int row = 0; row < MAP_ROOMS_Y; row++) syncPutInt(e, 0xF0000000u | uint32_t(row));

  auto out = std::make_unique<syncBuffer>();
  resetSyncBuffer(out.get());
  forceFullSync = 1;
  ASSERT_NE(writeProtaStateMsg(p), 0);
  ASSERT_GT(out->cursor, e->cursor);
  EXPECT_EQ(std::memcmp(out->data, e->data, size_t(e->cursor)), 0);
}
