// Pending-message queues, the match block on the wire and the team-mode rules.
#include <cstring>
#include <memory>

#include "game/rules/characters/mp_records.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/session/loop/game.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/world_map.h"
#include "game/rules/world/sai_types.h"
#include "tests/common/test_support.h"

namespace {
// The queue is heap-allocated and passed through clearPlayerMessageQueue before it is returned, so
// a test starts from an empty queue and can address its entries from index 0.
std::unique_ptr<playerMessageQueue> newQueue() {
  auto q = std::make_unique<playerMessageQueue>();
  clearPlayerMessageQueue(*q);
  return q;
}

// The block and record writers used below take no buffer argument, yet the tests find their output
// in the buffer made here. Create it before calling a writer or reader.
std::unique_ptr<syncBuffer> newBuffer() {
  auto b = std::make_unique<syncBuffer>();
  resetSyncBuffer(b.get());
  return b;
}

// Every field of every seat holds a value of its own.
void fillBlock(t_mpPlayerRecords& block) {
  // Clearing the whole struct first leaves a terminator in each name, because the loop below
  // writes 15 of the 16 units. readMpGlobalBlock refuses a name without one.
  std::memset(&block, 0, sizeof block);
  for (int s = 0; s < MP_SEAT_MAX; s++) {
    mpPlayerRecord& r = block.seats[s];
    for (int i = 0; i < 15; i++) r.name[i] = wchar(0x100 * (s + 1) + i + 1);
    // The largest value is 7 * 32 + 31 = 255, so the byte never wraps and no two seats share a
    // value.
    for (int i = 0; i < 32; i++) r.reserved1[i] = uint8_t(s * 32 + i);
    // The base keeps seats 1000 apart: seat 2 gets v = 3000, hence protaId 3001, lag 3000.5 and
    // level 3007. Two swapped fields or seats therefore show up as a wrong number.
    int v = 1000 * (s + 1);
    r.protaId = v + 1;
    r.lag = float(v) + 0.5f;
    r.reserved2 = v + 3;
    r.health = v + 4;
    r.maxHealth = v + 5;
    r.avatar = v + 6;
    r.level = v + 7;
    r.team = v + 8;
    r.roomX = v + 9;
    r.roomY = v + 10;
    r.roomZ = v + 11;
    r.chatOpen = uint8_t(s + 1);
    r.reserved3[0] = 0xA0;
    r.reserved3[1] = 0xA1;
    r.reserved3[2] = uint8_t(0xA2 + s);
  }
  // Fewer seats are in use than are filled, which still makes a valid block. Seats 5 to 7 carry
  // data as well and must survive packing.
  block.seatCount = 5;
  block.team1Score = 901;
  block.team1Deaths = 902;
  block.team2Score = 903;
  block.team2Deaths = 904;
}

// Assembles a little-endian word byte by byte, so the result does not depend on the host's byte
// order or on alignment. Each byte is widened to unsigned before its shift, which keeps a high
// byte of 0x80 or more out of the sign bit.
uint32_t wordAt(const uint8_t* p, int o) {
  return uint32_t(p[o]) | uint32_t(p[o + 1]) << 8 | uint32_t(p[o + 2]) << 16 | uint32_t(p[o + 3]) << 24;
}
}  // namespace

TEST(MessageQueue, SeventeenthEntryIsRefusedAndTextKindsDropSilently) {
  auto q = newQueue();
  for (int i = 0; i < PLAYER_MESSAGE_MAX; i++) EXPECT_TRUE(queuePlayerMessage(*q, i, MESSAGE_KIND_LOGRO));
  EXPECT_FALSE(queuePlayerMessage(*q, 99, MESSAGE_KIND_LOGRO));
  // Neither of these two calls reports a refusal here, so the unchanged count and the intact last
  // slot are what show that they were dropped.
  queueMessageText(*q, u"lost", 0xFF0000);
  queueMessageKind8(*q, 3);
  EXPECT_EQ(q->count, PLAYER_MESSAGE_MAX);
  EXPECT_EQ(q->kinds[15], MESSAGE_KIND_LOGRO);
  EXPECT_EQ(q->values[15], 15);
}

TEST(MessageQueue, EntriesKeepTheirKindValueAndExtras) {
  auto q = newQueue();
  queueMessageId(*q, 41);
  EXPECT_EQ(q->notice, 1);
  // Lowering the flag by hand makes the next check prove that queueMessageKind4 raises it too,
  // instead of seeing what queueMessageId left behind.
  q->notice = 0;
  queueMessageKind4(*q, 77);
  EXPECT_EQ(q->notice, 1);
  queueMessageText(*q, u"Gate opened", 0x00FF00);
  queueMessageKind8(*q, 9);
  queueLogroUnlock(*q, 12);
  // Kinds in the order of the five calls above: id, kind 4, text, kind 8, logro. Slot i belongs to
  // call i.
  const int kinds[] = {2, 4, 6, 8, 7};
  for (int i = 0; i < 5; i++) EXPECT_EQ(q->kinds[i], kinds[i]) << i;
  EXPECT_EQ(q->values[0], 41);
  EXPECT_EQ(q->values[1], 77);
  EXPECT_EQ(wcompare(q->texts[2], u"Gate opened"), 0);
  EXPECT_EQ(q->extras[2], 0x00FF00);
  // A kind 8 entry carries its number in extras, where a text entry keeps its third argument,
  // while ids and logros use values.
  EXPECT_EQ(q->extras[3], 9);
  EXPECT_EQ(q->values[4], 12);
}

TEST(MessageQueue, MutedQueueDropsTextsAndStoryBytesOnly) {
  auto q = newQueue();
  q->muted = 1;
  queueMessageText(*q, u"built", 1);
  queueMessageKind8(*q, 1);
  // An id still gets in while the queue is muted, and it lands in slot 0 because the two dropped
  // calls used up no slot.
  queueMessageId(*q, 5);
  EXPECT_EQ(q->count, 1);
  EXPECT_EQ(q->kinds[0], MESSAGE_KIND_NOTICE);
}

TEST(MessageQueue, LongTextIsCutTo1023Units) {
  auto q = newQueue();
  std::u16string longText(2000, u'x');
  queueMessageText(*q, longText.c_str(), 0);
  // The size counts the terminator, so 2000 units are cut to 1023 and the text still ends in 0.
  EXPECT_EQ(wlen(q->texts[0]), PLAYER_MESSAGE_TEXT_SIZE - 1);
}

TEST(MpRecords, BlockImageHasEveryFieldAtItsOffset) {
  auto block = std::make_unique<t_mpPlayerRecords>();
  fillBlock(*block);
  uint8_t raw[MP_RECORDS_BLOCK_SIZE];
  packMpPlayerRecords(*block, raw);
  ASSERT_EQ(MP_RECORDS_BLOCK_SIZE, 916);
  // A seat takes 112 bytes. Eight of them end at 896, where five words follow: the seat count,
  // then score and deaths of team 1 and of team 2, giving 896 + 20 = 916.
  const uint8_t* seat2 = raw + 2 * 112;
  EXPECT_EQ(seat2[0] | seat2[1] << 8, 0x301);  // first name unit
  EXPECT_EQ(seat2[32], 64);                    // reserved block, carried
  EXPECT_EQ(wordAt(seat2, 64), 3001u);
  float lag;
  uint32_t lagBits = wordAt(seat2, 68);
  // Copying the bits reads the word back as a float without breaking the aliasing rules. 3000.5 is
  // exact in a float, so plain equality holds.
  std::memcpy(&lag, &lagBits, 4);
  EXPECT_EQ(lag, 3000.5f);
  const int words[][2] = {{72, 3003}, {76, 3004}, {80, 3005}, {84, 3006}, {88, 3007},
                          {92, 3008}, {96, 3009}, {100, 3010}, {104, 3011}};
  for (auto& w : words) EXPECT_EQ(wordAt(seat2, w[0]), uint32_t(w[1])) << w[0];
  EXPECT_EQ(seat2[108], 3);
  EXPECT_EQ(seat2[111], 0xA4);
  EXPECT_EQ(wordAt(raw, 896), 5u);
  EXPECT_EQ(wordAt(raw, 900), 901u);
  EXPECT_EQ(wordAt(raw, 912), 904u);

  // Packing the unpacked block again and comparing the images covers every byte, including the
  // seats and reserved bytes not checked one by one above.
  auto back = std::make_unique<t_mpPlayerRecords>();
  unpackMpPlayerRecords(raw, *back);
  uint8_t again[MP_RECORDS_BLOCK_SIZE];
  packMpPlayerRecords(*back, again);
  EXPECT_EQ(std::memcmp(raw, again, sizeof raw), 0);
}

TEST(MpRecords, GlobalBlockTravelsAndPointsAtTheOwnSeat) {
  initMpPlayerRecords();
  auto host = std::make_unique<t_mpPlayerRecords>();
  fillBlock(*host);
  auto b = newBuffer();
  // With no full send asked for, the block goes out because it differs from the copy that
  // initMpPlayerRecords set up.
  ASSERT_TRUE(writeMpGlobalBlock(*host, 3, false));
  // Turns the bytes just written into input of that length. The leading '#' has to be taken off
  // before the block reader is called.
  ASSERT_TRUE(syncReceiveInPlace(b.get(), b->cursor));
  ASSERT_EQ(syncGetByte(b.get()), '#');
  ASSERT_TRUE(readMpGlobalBlock(mpPlayerRecords));
  EXPECT_EQ(mpPlayerRecords.seats[3].level, 4007);
  EXPECT_EQ(mpPlayerRecords.team2Deaths, 904);
  // The seat index travels with the block: the 3 given to the writer decides which seat both
  // own-record pointers refer to after the read.
  EXPECT_EQ(ownMpRecord, &mpPlayerRecords.seats[3]);
  EXPECT_EQ(ownMpRecordCopy, &mpPlayerRecordsCopy.seats[3]);
  EXPECT_EQ(std::memcmp(&mpPlayerRecordsCopy, &mpPlayerRecords, sizeof mpPlayerRecords), 0);

  // Unchanged since the copy: nothing, unless the stream is a full send.
  resetSyncBuffer(b.get());
  EXPECT_FALSE(writeMpGlobalBlock(mpPlayerRecords, 3, false));
  EXPECT_EQ(b->cursor, 0);
  EXPECT_TRUE(writeMpGlobalBlock(mpPlayerRecords, 3, true));
}

TEST(MpRecords, BadReceivedBlocksAreRefusedAndChangeNothing) {
  struct Case {
    const char* what;
    void (*spoil)(t_mpPlayerRecords&, int&);
  } cases[] = {
      {"seat index 8", [](t_mpPlayerRecords&, int& seat) { seat = 8; }},
      {"seat count 9", [](t_mpPlayerRecords& r, int&) { r.seatCount = 9; }},
      {"negative seat count", [](t_mpPlayerRecords& r, int&) { r.seatCount = -1; }},
      {"unterminated name", [](t_mpPlayerRecords& r, int&) {
         for (wchar& c : r.seats[6].name) c = u'A';
       }},
  };
  for (const Case& c : cases) {
    initMpPlayerRecords();
    // A known count that differs from the 5 being sent, so a refused block that was partly stored
    // would be noticed.
    mpPlayerRecords.seatCount = 2;
    auto sent = std::make_unique<t_mpPlayerRecords>();
    fillBlock(*sent);
    int seat = 1;
    c.spoil(*sent, seat);
    auto b = newBuffer();
    writeMpGlobalBlock(*sent, seat, true);
    ASSERT_TRUE(syncReceiveInPlace(b.get(), b->cursor));
    syncGetByte(b.get());
    EXPECT_FALSE(readMpGlobalBlock(mpPlayerRecords)) << c.what;
    EXPECT_TRUE(syncFailed(b.get())) << c.what;
    EXPECT_EQ(mpPlayerRecords.seatCount, 2) << c.what;
    // The pointer stays on seat 0, where initMpPlayerRecords put it, although most cases send seat
    // 1.
    EXPECT_EQ(ownMpRecord, &mpPlayerRecords.seats[0]) << c.what;
  }
}

TEST(MpRecords, OwnRecordIsSentOnlyWhenAWordChanged) {
  initMpPlayerRecords();
  auto b = newBuffer();
  wcopy(ownMpRecord->name, MP_NAME_UNITS, u"Ysolde");
  ASSERT_TRUE(writeMpPlayerRecord(*ownMpRecord));
  int first = b->cursor;
  EXPECT_EQ(first, 3 + 114 + 3);
  // The first write also brought the copy up to date, so the same record now counts as unchanged
  // and nothing is sent.
  EXPECT_FALSE(writeMpPlayerRecord(*ownMpRecord));
  ownMpRecord->chatOpen = 1;
  EXPECT_TRUE(writeMpPlayerRecord(*ownMpRecord));

  // The host takes it into that seat and its copy.
  ASSERT_TRUE(syncReceiveInPlace(b.get(), b->cursor));
  ASSERT_EQ(syncGetByte(b.get()), '#');
  // Both records are already in the buffer, so wiping the globals here means that whatever is
  // found in seat 4 came from the stream.
  initMpPlayerRecords();
  // The caller chooses the seat. The record was written from seat 0 and is stored in seat 4.
  ASSERT_TRUE(readMpPlayerRecord(4));
  EXPECT_EQ(wcompare(mpPlayerRecords.seats[4].name, u"Ysolde"), 0);
  EXPECT_EQ(mpPlayerRecordsCopy.seats[4].chatOpen, 0);  // the first record
  ASSERT_EQ(syncGetByte(b.get()), '#');
  ASSERT_TRUE(readMpPlayerRecord(4));
  EXPECT_EQ(mpPlayerRecordsCopy.seats[4].chatOpen, 1);
}

TEST(MpRecords, HostRefusesAnUnterminatedPlayerRecord) {
  initMpPlayerRecords();
  auto b = newBuffer();
  for (wchar& c : ownMpRecord->name) c = u'Z';
  writeMpPlayerRecord(*ownMpRecord);
  ASSERT_TRUE(syncReceiveInPlace(b.get(), b->cursor));
  syncGetByte(b.get());
  // Clears the spoiled name from the globals first, so the empty name in seat 2 shows that the
  // refused record was not stored.
  initMpPlayerRecords();
  EXPECT_FALSE(readMpPlayerRecord(2));
  EXPECT_EQ(mpPlayerRecords.seats[2].name[0], 0);
}

TEST(MpRecords, FindsRecordsOnlyAmongSeatsInUse) {
  auto block = std::make_unique<t_mpPlayerRecords>();
  fillBlock(*block);
  block->seatCount = 2;
  EXPECT_EQ(findMpPlayerRecord(*block, 2001), &block->seats[1]);
  // Seat 2 does hold id 3001, but with a count of 2 the search ends after seat 1.
  EXPECT_EQ(findMpPlayerRecord(*block, 3001), nullptr);
}

// Team 1's marker (place 171) at a cell of room (1, 0, 0).
static void placeTeamOneMarker(int col, int row) {
  theWorldMap.locations.x[171] = 1;
  theWorldMap.locations.y[171] = 0;
  theWorldMap.locations.z[171] = 0;
  theWorldMap.locations.col[171] = col;
  theWorldMap.locations.row[171] = row;
}

TEST(MatchRules, PointsModeScoresOncePerSecondAndClearsMarkers) {
  clearWorldMap(theWorldMap);
  // Team 1's marker stands at (2, 3) of room (1, 0, 0).
  placeTeamOneMarker(2, 3);
  saiPlacementList& list = theWorldMap.sais[roomIndex(1, 0, 0)];
  addSaiPlacement(list, 2, 3, 28, 5);
  // Same room, row and type as the first placement but two columns off the marker, so its state
  // must stay 5.
  addSaiPlacement(list, 4, 3, 28, 5);

  mp_mode = 3;
  matchResultTeam = 0;
  t_pvpCounters c;
  initPvpCounters(c);
  EXPECT_EQ(c.team1Score, 500);
  c.team1Score = 51;
  c.team2Score = 400;
  c.team2Points = 2;
  secondPulse = 0;
  updateArenaScore(c);
  EXPECT_EQ(c.team1Score, 51);
  // A team loses the other side's points: 51 - 2 = 49. Team 1 has no points yet, so team 2 stays
  // at 400.
  secondPulse = 1;
  updateArenaScore(c);
  EXPECT_EQ(c.team1Score, 49);
  EXPECT_EQ(c.team2Score, 400);
  EXPECT_EQ(list.items[0].state, 0);
  EXPECT_EQ(list.items[1].state, 5);
  EXPECT_EQ(matchResultTeam, 0);

  // Both teams below 0 in one second go on at 30; one team below 0 loses.
  c.team1Score = 0;
  c.team2Score = 0;
  c.team1Points = c.team2Points = 1;
  updateArenaScore(c);
  EXPECT_EQ(c.team1Score, 30);
  EXPECT_EQ(c.team2Score, 30);
  // Team 1 still has its 1 point, so team 2 goes from 0 to -1 and loses while team 1 stays at 30.
  // The losing score is stored as 0.
  c.team2Score = 0;
  c.team2Points = 0;
  updateArenaScore(c);
  EXPECT_EQ(matchResultTeam, 1);
  EXPECT_EQ(c.team2Score, 0);
  int before = c.team2Score;
  updateArenaScore(c);  // over: nothing more is scored
  EXPECT_EQ(c.team2Score, before);
  // These globals are shared with the other tests, and a leftover result would stop their scoring.
  secondPulse = 0;
  mp_mode = 0;
  matchResultTeam = 0;
  freeMapContents(theWorldMap);
}

// A marker that is a capture flag leaves its holder's count of held flags when it is cleared, so
// a neutral flag drains no score; any other sai on a marker leaves the counts alone.
TEST(MatchRules, AClearedMarkerFlagStopsCountingForItsHolder) {
  enum { FLAG_TYPE = 3, LAMP_TYPE = 4 };
  std::memset(&saiTypes, 0, sizeof saiTypes);
  // The count must exceed the highest type index used, which is 4.
  saiTypes.count = 5;
  saiTypes.records[FLAG_TYPE].kind = SAI_TEAM_FLAG;
  saiTypes.records[LAMP_TYPE].kind = SAI_LAMP;
  const struct {
    int32_t type, owner, points1, points2;
  } cases[] = {
      {FLAG_TYPE, 2, 1, 0},  // the enemy held the marker flag
      {FLAG_TYPE, 1, 0, 1},  // the team held its own
      {FLAG_TYPE, 0, 1, 1},  // nobody held it
      {LAMP_TYPE, 1, 1, 1},  // not a flag
  };
  for (const auto& k : cases) {
    clearWorldMap(theWorldMap);
    placeTeamOneMarker(5, 5);
    saiPlacementList& list = theWorldMap.sais[roomIndex(1, 0, 0)];
    // For a flag, state holds the team that owns it, with 0 for nobody.
    addSaiPlacement(list, 5, 5, k.type, 0)->state = k.owner;
    pvpCounters = t_pvpCounters{};
    // Both teams start with one held flag, so a count taken from the wrong team shows as clearly
    // as a missing one.
    pvpCounters.team1Points = pvpCounters.team2Points = 1;
    clearTeamMarkers(1);
    EXPECT_EQ(list.items[0].state, 0) << k.type << " " << k.owner;
    EXPECT_EQ(pvpCounters.team1Points, k.points1) << k.type << " " << k.owner;
    EXPECT_EQ(pvpCounters.team2Points, k.points2) << k.type << " " << k.owner;
    freeMapContents(theWorldMap);
  }
  pvpCounters = t_pvpCounters{};
  std::memset(&saiTypes, 0, sizeof saiTypes);
}

TEST(MatchRules, ArenaEndsAtTenDeaths) {
  mp_mode = 2;
  struct Case {
    // The team that reaches ten deaths loses: 10 against 3 gives the match to team 2, while 9
    // against 9 leaves it open.
    int deaths1, deaths2, winner;
  } cases[] = {{9, 9, 0}, {10, 3, 2}, {2, 10, 1}};
  for (const Case& k : cases) {
    matchResultTeam = 0;
    t_pvpCounters c;
    initPvpCounters(c);
    c.team1Deaths = k.deaths1;
    c.team2Deaths = k.deaths2;
    updateArenaScore(c);
    EXPECT_EQ(matchResultTeam, k.winner) << k.deaths1 << " " << k.deaths2;
  }
  mp_mode = 0;
  matchResultTeam = 0;
}

TEST(MatchRules, SurvivalWaveRoomsStayInsideTheMap) {
  int x, y, z;
  // The expected rooms fit rows of ten: 13 gives x = 3 and y = 1, and 159 falls in row 15. 160
  // would start row 16 and is refused.
  ASSERT_TRUE(survivalWaveRoom(13, &x, &y, &z));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 1);
  EXPECT_EQ(z, 0);
  ASSERT_TRUE(survivalWaveRoom(159, &x, &y, &z));
  EXPECT_EQ(y, 15);
  EXPECT_FALSE(survivalWaveRoom(160, &x, &y, &z));
  EXPECT_FALSE(survivalWaveRoom(-1, &x, &y, &z));
  t_pvpCounters c{};
  setPairFlags(c);
  EXPECT_EQ(c.survivalActive, 1);
  EXPECT_EQ(c.survivalPhase, 1);
}

TEST(CustomMapPlayers, TableIndexAndFlag) {
  struct Case {
    int32_t id;
    int index, flag;
  } cases[] = {{12345, 6, 0}, {38991, 7, 1}, {36427, 32, 1}, {13579, -1, -1}, {0, -1, -1}};
  for (const Case& c : cases) {
    // For an unknown id the flag must still read -1 after the call, along with an index of -1.
    int32_t flag = -1;
    EXPECT_EQ(findCustomMapPlayer(c.id, &flag), c.index) << c.id;
    EXPECT_EQ(flag, c.flag) << c.id;
  }
  EXPECT_EQ(customMapPlayerId(0), 77182);
  EXPECT_EQ(customMapPlayerId(32), 36427);
  // Index 32 is the last entry. One past it yields 0, an id that the lookup above does not find
  // either.
  EXPECT_EQ(customMapPlayerId(33), 0);
}
