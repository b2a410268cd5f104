// The host's messages with seated scripted peers: map pieces, chat lengths, a removed seat's
// connections shifting, the room request, the lag bound, senders acting for another seat, a
// congested seat, garbage and idle connections that must leave the host serving; and the host's
// game rules with seated clients: survival waves, the end-of-game countdown, the save lines.
#include <enet/enet.h>

#include <algorithm>
#include <set>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/files/file.h"
#include "game/rules/creatures/hit_effect.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/popups.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sais.h"
#include "game/rules/world/world_map.h"
#include "tests/session/multiplayer/mp_fixture.h"

namespace {

struct Hosted : HostWorld {
  std::vector<ScriptedPeer*> seated;
  // Seats clients 0..n-1 (seats 1..n).
  void seat(int n) {
    for (int i = 0; i < n; i++) {
      ScriptedPeer* p = connectPeer();
      auto m = join(p, joinOf(i));
      ASSERT_GE(m.size(), 3u);
      ASSERT_EQ(m[2], MPID_ACCEPT_NEW);
      seated.push_back(p);
    }
    pump(0.05, [] { return false; });
    for (ScriptedPeer* p : seated) p->inbox.clear();
  }
  // A message carrying a player id, as a client sends it.
  static void putWithId(int id, int32_t uniqueId) {
    mpMsgBegin();
    mpPutByte(uint8_t(id));
    mpPutByte(MPID_PLAYER_ID);
    mpPutNumber(uniqueId);
  }
  static void putChat(int32_t uniqueId, const std::u16string& text, int32_t length) {
    putWithId(MPID_CHAT, uniqueId);
    // The scope comes before the player id.
    gMpCommon.length = 3;
    mpPutByte(1);
    mpPutByte(MPID_PLAYER_ID);
    mpPutNumber(uniqueId);
    mpPutNumber(length);
    mpPutNumber(0x123456);
    mpPutNumber(0);
    mpPutWString(reinterpret_cast<const wchar*>(text.c_str()));
    mpPutByte('.');
  }
  void settle() { pump(0.05, [] { return false; }); }
};

// The wide text of a relayed chat message.
std::u16string chatText(const std::vector<uint8_t>& m) {
  mpCursor c = mpCursorOver(m.data() + 3, int(m.size()) - 3);
  mpGetByte(c);
  mpGetByte(c);
  int32_t v;
  for (int i = 0; i < 4; i++) mpGetNumber(c, &v);
  wchar text[MP_CHAT_BUFFER_UNITS + 1];
  if (!mpGetWString(c, text, MP_CHAT_BUFFER_UNITS + 1)) return u"<bad>";
  return std::u16string(text);
}

// The host's own record names its body, as a seated client's does: both name tags (and the
// players' rows) find their record on every screen.
TEST_F(Hosted, TheHostsOwnRecordNamesItsBodyBesideTheSeatedClients) {
  seat(1);
  ASSERT_GE(players.count, 2);
  const mpPlayerRecord* own = findMpPlayerRecord(mpPlayerRecords, players.seats[0].protaPtr->id);
  const mpPlayerRecord* client = findMpPlayerRecord(mpPlayerRecords, players.seats[1].protaPtr->id);
  EXPECT_EQ(own, &mpPlayerRecords.seats[0]);
  EXPECT_EQ(client, &mpPlayerRecords.seats[1]);
  EXPECT_GE(mpPlayerRecords.seatCount, 2);
}

TEST_F(Hosted, MapPiecesStopAtTheServedSize) {
  seat(1);
  ScriptedPeer* p = seated[0];
  const int size = gMpServer.servedMapSize;
  ASSERT_GT(size, 100);
  for (int offset : {size - 100, size, -1}) {
    mpMsgBegin();
    mpPutByte(MPID_MAP_PIECE);
    mpPutNumber(offset);
    p->send();
    settle();
    auto m = p->take(MPID_MAP_PIECE);
    if (offset != size - 100) {
      EXPECT_TRUE(m.empty()) << offset;
      continue;
    }
    ASSERT_FALSE(m.empty());
    mpCursor c = mpCursorOver(m.data() + 3, int(m.size()) - 3);
    int32_t at, n, tail;
    ASSERT_TRUE(mpGetNumber(c, &at) && mpGetNumber(c, &n));
    EXPECT_EQ(at, size - 100);
    EXPECT_EQ(n, 100);
    EXPECT_EQ(std::memcmp(c.at, gMpServer.servedMap + at, 100), 0);
    c.at += n;
    ASSERT_TRUE(mpGetNumber(c, &tail));
    EXPECT_EQ(tail, 69);
  }
}

TEST_F(Hosted, ChatLengthsAndTextsAsTyped) {
  seat(2);
  std::u16string longest(192, u'a');
  struct row {
    std::u16string text;
    int32_t length;
    bool relayed;
  } rows[] = {{u"", 0, false},
              {std::u16string(193, u'b'), 193, false},
              {u"abc", 4, false},  // the length must be the text's
              {longest, 192, true},
              {u"%s%n", 4, true}};
  for (const row& r : rows) {
    putChat(1001, r.text, r.length);
    seated[0]->send();
    settle();
    for (ScriptedPeer* p : seated) {
      auto m = p->take(MPID_CHAT);
      EXPECT_EQ(!m.empty(), r.relayed) << r.length;
      if (!m.empty()) EXPECT_TRUE(chatText(m) == r.text) << "relayed as typed, to the sender too";
    }
  }
  // A line the host sends itself is cut to what every client takes.
  serverSendColouredChat(reinterpret_cast<const wchar*>(std::u16string(300, u'c').c_str()), 1, 0);
  settle();
  auto m = seated[1]->take(MPID_CHAT);
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(chatText(m).size(), 192u);
}

TEST_F(Hosted, RemovingASeatShiftsTheConnectionsWithTheSeats) {
  seat(3);
  const netConnection third = gMpServer.seatConnection[3];
  removePlayer(2, 0);
  settle();
  EXPECT_EQ(players.count, 3);
  EXPECT_EQ(gMpServer.seatConnection[2], third);
  EXPECT_EQ(gMpServer.seatConnection[3], 0u);
  auto bye = seated[1]->take(MPID_DISCONNECT);
  ASSERT_GE(bye.size(), 4u);
  EXPECT_EQ(bye[3], MP_REASON_QUIT);
  const uint8_t stream[] = {1, 2, 3};
  sendTurno(stream, 3, 2);
  settle();
  EXPECT_FALSE(seated[2]->take(MPID_TURNO).empty()) << "the moved seat's turnos reach its own client";
  EXPECT_TRUE(seated[1]->take(MPID_TURNO).empty());
}

TEST_F(Hosted, ASenderActsOnlyForItsOwnSeat) {
  seat(2);
  ScriptedPeer* b = seated[1];
  const int32_t aId = 1001;
  putWithId(MPID_QUIT_REQUEST, aId);
  b->send();
  putWithId(MPID_TURNO, aId);
  mpPutNumber(2);
  mpPutByte(0);
  mpPutByte(0);
  mpPutByte('.');
  b->send();
  putWithId(MPID_SAVE_REQUEST, aId);
  b->send();
  settle();
  EXPECT_EQ(players.count, 3);
  EXPECT_EQ(players.seats[1].playerUniqueId, aId);
  EXPECT_EQ(players.seats[1].saveState, SEAT_SAVE_IDLE);

  // Its own quit is granted.
  putWithId(MPID_QUIT_REQUEST, 1002);
  b->send();
  settle();
  EXPECT_EQ(players.count, 2);
  EXPECT_EQ(players.seats[1].playerUniqueId, aId);
}

TEST_F(Hosted, TheLagIsTheHostsOwnMeasure) {
  seat(1);
  ScriptedPeer* a = seated[0];
  gMpServer.pingTimer = MP_PING_SECONDS;
  serverTick();
  serverFlush();
  ASSERT_TRUE(pump(2, [&] { return a->has(MPID_PING); }));
  // The answer comes three seconds late by the host's clock.
  gMpServer.pingTimer = 3.0f;
  putWithId(MPID_PING_ACK, 1001);
  a->send();
  settle();
  netStats st;
  netConnectionStats(gMpServer.peer, gMpServer.seatConnection[1], &st);
  const float lag = mpPlayerRecords.seats[1].lag;
  EXPECT_GT(lag, 0.0f);
  EXPECT_LE(lag, st.roundTrip + gameDt + 0.001f);
  // A second answer to the same ping counts for nothing.
  mpPlayerRecords.seats[1].lag = -1;
  a->send();
  settle();
  EXPECT_EQ(mpPlayerRecords.seats[1].lag, -1.0f);
}

TEST_F(Hosted, TheRoomRequestKeepsTheRoomAsItIs) {
  seat(1);
  room* r = roomOfPlayer(&players.seats[1]);
  ASSERT_TRUE(r);
  pieza opened = r->terrain.piezas[5];
  r->terrain.piezas[5] = pieza(opened + 1);  // as a door that opened
  r->terrainChanged = 0;
  players.seats[1].resync = 0;
  putWithId(MPID_ROOM_REQUEST, 1001);
  seated[0]->send();
  settle();
  EXPECT_EQ(r->terrain.piezas[5], pieza(opened + 1));
  EXPECT_EQ(r->terrainChanged, 1u);
  EXPECT_EQ(players.seats[1].resync, 1);
}

TEST_F(Hosted, ACongestedSeatIsSkippedAndSentWholeNext) {
  seat(1);
  std::vector<uint8_t> stream(8000, 9);
  // The client reads nothing while the host piles up turnos.
  for (int i = 0; i < 40; i++) sendTurno(stream.data(), int(stream.size()), 1);
  serverFlush();
  serverTick();
  ASSERT_EQ(gMpServer.congested[1], 1u);
  players.seats[1].resync = 0;
  const int32_t sentBefore = gMpServer.messagesSent;
  sendTurno(stream.data(), int(stream.size()), 1);
  EXPECT_EQ(gMpServer.messagesSent, sentBefore) << "skipped";
  EXPECT_EQ(players.seats[1].resync, 1) << "and its next stream is a full one";
}

TEST_F(Hosted, ARoguePeerLeavesTheHostServing) {
  seat(1);
  const netConnection binding = gMpServer.seatConnection[1];
  ScriptedPeer* rogue = connectPeer();
  // The save with a good footer over a bad chunk comes first: a connection that sends no sound
  // join request is soon sent away.
  std::vector<uint8_t> content(saves[1].begin(), saves[1].end() - CRC_FOOTER_SIZE);
  auto itms = std::search(content.begin(), content.end(), std::begin("ITMS"), std::end("ITMS") - 1);
  ASSERT_NE(itms, content.end());
  itms[3] = 'X';
  JoinRequest bad = joinOf(1);
  bad.save = withNewFooter(content);
  auto answer = join(rogue, bad);
  ASSERT_GE(answer.size(), 3u);
  EXPECT_EQ(answer[2], MPID_SAVE_CORRUPTED);
  const uint8_t garbage[][8] = {{131}, {131, 1}, {131, 1, 8, 7, '['}, {131, 1, 10, '[', '9', '9', '9', '9'},
                                {0, 1, 2}, {131, 1, 40, 1, 7, '[', '1', ']'}, {131, 1, 105, '[', '1', ']'}};
  for (const auto& g : garbage) rogue->sendBytes(g, 8);
  // A lobby leave for the host's own line and an entry for a line it was never given.
  mpMsgBegin();
  mpPutByte(MPID_LOBBY_LEAVE);
  mpPutNumber(gMpServer.session);
  mpPutNumber(0);
  rogue->send();
  // Spoofed turnos and quits for the seated player, ten thousand of them.
  const int32_t received = gMpServer.packetsReceived;
  for (int i = 0; i < 10000; i++) {
    if (i % 100 == 0) {
      putWithId(MPID_QUIT_REQUEST, 1001);
      netSend(rogue->peer, rogue->connection, gMpCommon.data, gMpCommon.length);
    }
    putWithId(MPID_TURNO, 1001);
    mpPutNumber(1);
    mpPutByte(0);
    mpPutByte('.');
    netSend(rogue->peer, rogue->connection, gMpCommon.data, gMpCommon.length);
    if (i % 500 == 0) pump(0.002, [] { return false; });
  }
  netFlush(rogue->peer);
  ASSERT_TRUE(pump(10, [&] { return gMpServer.packetsReceived >= received + 10100; })) << "all of them are read";
  // A raw peer sends a packet of 1 MiB, which the host's library discards.
  ENetAddress a;
  enet_address_set_host_ip(&a, "127.0.0.1");
  a.port = enet_uint16(port);
  ENetHost* raw = enet_host_create(nullptr, 1, 1, 0, 0);
  ASSERT_TRUE(raw);
  ENetPeer* rp = enet_host_connect(raw, &a, 1, 0);
  std::vector<uint8_t> mib(1 << 20, 131);
  bool rawUp = false;
  pump(3, [&] {
    ENetEvent e;
    while (enet_host_service(raw, &e, 0) > 0)
      if (e.type == ENET_EVENT_TYPE_CONNECT) rawUp = true;
    return rawUp;
  });
  ASSERT_TRUE(rawUp);
  enet_peer_send(rp, 0, enet_packet_create(mib.data(), mib.size(), ENET_PACKET_FLAG_RELIABLE));
  pump(1.0, [&] {
    ENetEvent e;
    while (enet_host_service(raw, &e, 0) > 0) {
    }
    return false;
  });
  enet_host_destroy(raw);
  settle();
  EXPECT_LT(mpLogFileBytes(), MP_LOG_FILE_MAX);
  EXPECT_EQ(players.count, 2) << "the seated player keeps its seat";
  EXPECT_EQ(players.seats[1].playerUniqueId, 1001);
  EXPECT_EQ(gMpServer.seatConnection[1], binding);
  EXPECT_FALSE(rogue->has(MPID_LOBBY_LIST)) << "the leave was dropped";
  // The seated client is still served.
  mpMsgBegin();
  mpPutByte(MPID_SESSION_REQUEST);
  seated[0]->send();
  ASSERT_TRUE(pump(2, [&] { return seated[0]->has(MPID_SESSION_ID); }));
}

// One process holds 20 connections that never join, from an address of its own: the host takes
// only a few of them, an honest client still connects and joins at once, and the idle ones are
// sent away after a few seconds.
TEST_F(Hosted, IdleConnectionsNeitherLockOthersOutNorStay) {
  ENetAddress from;
  enet_address_set_host_ip(&from, "127.0.0.2");
  from.port = 0;
  ENetHost* idle = enet_host_create(&from, 20, 1, 0, 0);
  ASSERT_TRUE(idle) << "a second loopback address to send from";
  ENetAddress to;
  enet_address_set_host_ip(&to, "127.0.0.1");
  to.port = enet_uint16(port);
  for (int i = 0; i < 20; i++) ASSERT_TRUE(enet_host_connect(idle, &to, 1, 0));
  int connected = 0, gone = 0;
  auto serviceIdle = [&] {
    ENetEvent e;
    while (enet_host_service(idle, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected++;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) gone++;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
  };
  ASSERT_TRUE(pump(5, [&] {
    serviceIdle();
    return gMpServer.refusedConnections >= 20 - MP_PENDING_PER_ADDRESS;
  })) << "the connections past the address's share are sent away at once";
  const auto start = std::chrono::steady_clock::now();
  ScriptedPeer* honest = connectPeer();
  auto m = join(honest, joinOf(0));
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(m[2], MPID_ACCEPT_NEW);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(players.count, 2);
  ASSERT_TRUE(pump(MP_PENDING_MS / 1000.0 + 5, [&] {
    serviceIdle();
    return gMpServer.refusedConnections >= 20;
  })) << "the idle ones are sent away too";
  pump(0.5, [&] {
    serviceIdle();
    return gone >= connected;
  });
  EXPECT_GE(gone, 1) << "the idle process hears that it was sent away";
  enet_host_destroy(idle);
  EXPECT_EQ(players.count, 2) << "the honest seat stays";
  EXPECT_TRUE(netConnectionLive(gMpServer.peer, gMpServer.seatConnection[1]));
}

// Refused sound joins and seats that end leave no connection behind: each refusal is answered,
// then the connection is sent away as an idle one is; a quit is answered, then closed.
TEST_F(Hosted, RefusedJoinsAndEndedSeatsAreSentAway) {
  seat(1);
  partida.playerLimit = 2;
  struct row {
    const char* what;
    JoinRequest request;
    int answer;
  } rows[] = {{"seated from another connection", joinOf(0), MPID_REJECTED},
              {"the session is full", joinOf(1), MPID_DISCONNECT}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ScriptedPeer* p = connectPeer();
    auto m = join(p, r.request);
    ASSERT_GE(m.size(), 3u);
    EXPECT_EQ(m[2], r.answer);
    EXPECT_TRUE(pump(MP_PENDING_MS / 1000.0 + 3, [&] { return p->closed; })) << "sent away";
  }
  partida.playerLimit = 8;
  ScriptedPeer* quitting = seated[0];
  putWithId(MPID_QUIT_REQUEST, 1001);
  quitting->send();
  ASSERT_TRUE(pump(3, [&] { return quitting->closed; }));
  EXPECT_FALSE(quitting->take(MPID_DISCONNECT).empty()) << "the answer came before the close";
  EXPECT_EQ(players.count, 1);
}

// Only a connection that was accepted gets map pieces, and no faster than a download needs.
TEST_F(Hosted, MapPiecesOnlyForAcceptedConnectionsAtABoundedRate) {
  seat(1);
  ScriptedPeer* stranger = connectPeer();
  auto ask = [](ScriptedPeer* p, int count) {
    for (int i = 0; i < count; i++) {
      mpMsgBegin();
      mpPutByte(MPID_MAP_PIECE);
      mpPutNumber(0);
      netSend(p->peer, p->connection, gMpCommon.data, gMpCommon.length);
    }
    netFlush(p->peer);
  };
  auto pieces = [](ScriptedPeer* p) {
    int n = 0;
    while (!p->take(MPID_MAP_PIECE).empty()) n++;
    return n;
  };
  ask(stranger, 50);
  ask(seated[0], 200);
  const auto start = std::chrono::steady_clock::now();
  pump(0.5, [] { return false; });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(pieces(stranger), 0);
  const int got = pieces(seated[0]);
  EXPECT_GE(got, int(MP_PIECE_BURST));
  EXPECT_LE(got, int(MP_PIECE_BURST + MP_PIECES_PER_SECOND * seconds) + 2);
}

// Chat is relayed only from a seated player, in a player's colour; a stranger's lines, whatever
// player id they name, go nowhere.
TEST_F(Hosted, OnlySeatedPlayersChatIsRelayed) {
  seat(1);
  ScriptedPeer* stranger = connectPeer();
  for (int scope : {1, 2}) {
    putChat(1001, u"spam", 4);
    gMpCommon.data[3] = uint8_t(scope);
    stranger->send();
  }
  settle();
  EXPECT_FALSE(seated[0]->has(MPID_CHAT));
  EXPECT_FALSE(stranger->has(MPID_CHAT));
  EXPECT_EQ(gMpServer.droppedChats, 2);
  putChat(1001, u"hello", 5);
  seated[0]->send();
  settle();
  auto m = seated[0]->take(MPID_CHAT);
  ASSERT_FALSE(m.empty());
  mpCursor c = mpCursorOver(m.data() + 3, int(m.size()) - 3);
  mpGetByte(c);
  mpGetByte(c);
  int32_t sender, length, colour;
  ASSERT_TRUE(mpGetNumber(c, &sender) && mpGetNumber(c, &length) && mpGetNumber(c, &colour));
  EXPECT_EQ(sender, localUniqueId);
  EXPECT_EQ(uint32_t(colour), 0xFFFF00u) << "not the colour the line claimed";
}

// A seat whose connection is gone waits for its character; past the grace time it is expelled,
// and the character comes back as the host kept it, the client's slot told to take it.
TEST_F(Hosted, ALostSeatIsExpelledAfterItsGraceAndItsCharacterKept) {
  gMpServer.ghostMs = 400;
  seat(2);
  setProtaLevel(players.seats[1].protaPtr, 9);
  ScriptedPeer* gone = seated[0];
  netReset(gone->peer, gone->connection);
  pump(0.2, [] { return false; });
  // The host has not heard: the seat's connection is cut there too, as a timeout would.
  netReset(gMpServer.peer, gMpServer.seatConnection[1]);
  pump(0.2, [] { return false; });
  EXPECT_EQ(players.count, 3) << "within the grace the seat stays";
  ASSERT_TRUE(pump(3, [] { return players.count == 2; }));
  EXPECT_EQ(gMpServer.expelledGhosts, 1);
  EXPECT_EQ(players.seats[1].playerUniqueId, 1002) << "the other seat stays";
  ScriptedPeer* back = connectPeer();
  auto m = join(back, joinOf(0));
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(m[2], MPID_ACCEPT_NEW);
  ASSERT_EQ(players.count, 3);
  EXPECT_EQ(players.seats[2].protaPtr->head.level, 9) << "the kept character, not the client's older save";
  EXPECT_NE(players.seats[2].saveState, SEAT_SAVE_IDLE);
  gMpServer.ghostMs = MP_GHOST_MS;
}

// Idle connections from many addresses fill the pending list: a newcomer takes the place of the
// one that waited longest and joins at once.
TEST_F(Hosted, AFullPendingListGivesWayToANewcomer) {
  std::vector<ENetHost*> idle;
  for (int i = 0; i < MP_PENDING_MAX; i++) {
    ENetAddress from;
    enet_address_set_host_ip(&from, ("127.0.0." + std::to_string(2 + i)).c_str());
    from.port = 0;
    ENetHost* h = enet_host_create(&from, 1, 1, 0, 0);
    ASSERT_TRUE(h);
    ENetAddress to;
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = enet_uint16(port);
    ASSERT_TRUE(enet_host_connect(h, &to, 1, 0));
    idle.push_back(h);
  }
  int connected = 0;
  auto serviceIdle = [&] {
    for (ENetHost* h : idle) {
      ENetEvent e;
      while (enet_host_service(h, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) connected++;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      }
    }
  };
  ASSERT_TRUE(pump(5, [&] {
    serviceIdle();
    return connected == MP_PENDING_MAX;
  }));
  EXPECT_EQ(gMpServer.refusedConnections, 0);
  ScriptedPeer* honest = connectPeer();
  auto m = join(honest, joinOf(0));
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(m[2], MPID_ACCEPT_NEW);
  EXPECT_EQ(gMpServer.refusedConnections, 1);
  for (ENetHost* h : idle) enet_host_destroy(h);
}

}  // namespace

namespace {

TEST_F(Hosted, ALobbyLineBelongsToTheConnectionItWasGivenTo) {
  ScriptedPeer* a = connectPeer();
  ScriptedPeer* b = connectPeer();
  auto lineOf = [&](ScriptedPeer* p) {
    mpMsgBegin();
    mpPutByte(MPID_LOBBY_REQUEST);
    p->send();
    std::vector<uint8_t> m;
    EXPECT_TRUE(pump(2, [&] { return !(m = p->take(MPID_LOBBY_INFO)).empty(); }));
    mpCursor c = mpCursorOver(m.data() + 3, int(m.size()) - 3);
    int32_t session = 0, line = -1;
    EXPECT_TRUE(mpGetNumber(c, &session) && mpGetNumber(c, &line));
    EXPECT_EQ(session, gMpServer.session);
    return line;
  };
  const int32_t lineA = lineOf(a), lineB = lineOf(b);
  EXPECT_NE(lineA, lineB);
  auto entry = [&](ScriptedPeer* p, int32_t line) {
    mpMsgBegin();
    mpPutByte(MPID_LOBBY_ENTRY);
    mpPutNumber(gMpServer.session);
    mpPutNumber(line);
    mpPutNumber(3);
    mpPutWString(u"nick");
    mpPutNumber(4);
    mpPutWString(u"Ann");
    p->send();
    settle();
  };
  entry(a, lineA);
  EXPECT_TRUE(b->has(MPID_LOBBY_LIST)) << "its own line: the list goes to all";
  a->inbox.clear();
  b->inbox.clear();
  entry(a, lineB);
  EXPECT_FALSE(b->has(MPID_LOBBY_LIST)) << "another's line: dropped";
  mpMsgBegin();
  mpPutByte(MPID_LOBBY_LEAVE);
  mpPutNumber(gMpServer.session);
  mpPutNumber(lineB);
  a->send();
  settle();
  EXPECT_FALSE(b->has(MPID_LOBBY_LIST));
}

// Each world pass of the host brings the seats' records up to date from the seats (what the
// clients show: health, level, team, room) and the score words from the counters; the names and
// the lags stay as their writers left them. Team 2's tenth death in an arena ends the match for
// team 1, and the next world built starts a new one.
TEST_F(Hosted, TheWorldPassKeepsTheRecordsAndEndsAnArenaMatch) {
  seat(2);
  players.seats[2].team = 2;
  mpPlayerRecords.seats[2].lag = 0.25f;
  pvpCounters.team1Deaths = 3;
  inWorldPass = 1;
  updateWorld();
  inWorldPass = 0;
  EXPECT_EQ(mpPlayerRecords.seatCount, 3);
  for (int i = 0; i < 3; i++) {
    const prota* p = players.seats[i].protaPtr;
    const mpPlayerRecord& r = mpPlayerRecords.seats[i];
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(r.protaId, p->id) << i;
    EXPECT_EQ(r.health, int32_t(p->creature->hp)) << i;
    EXPECT_EQ(r.maxHealth, p->creature->maxHp) << i;
    EXPECT_EQ(r.level, p->head.level) << i;
    EXPECT_EQ(r.avatar, p->head.avatar) << i;
    ASSERT_NE(p->currentRoom, nullptr);
    EXPECT_EQ(r.roomX, p->currentRoom->x) << i;
    EXPECT_EQ(r.roomY, p->currentRoom->y) << i;
    EXPECT_EQ(r.roomZ, p->currentRoom->z) << i;
  }
  EXPECT_EQ(mpPlayerRecords.seats[2].team, 2);
  EXPECT_EQ(mpPlayerRecords.seats[1].team, 0);
  EXPECT_EQ(mpPlayerRecords.seats[2].lag, 0.25f);
  EXPECT_EQ(std::u16string(mpPlayerRecords.seats[1].name), u"P1");
  EXPECT_EQ(mpPlayerRecords.team1Deaths, 3);

  mp_mode = 2;
  pvpCounters.team2Deaths = 10;
  inWorldPass = 1;
  updateWorld();
  inWorldPass = 0;
  EXPECT_EQ(matchResultTeam, 1);
  EXPECT_EQ(partida.matchOver, 1);
  EXPECT_EQ(gMpServer.state, MP_SERVER_STATE_COUNTDOWN);
  EXPECT_EQ(mpPlayerRecords.team2Deaths, 10);
  mp_mode = 0;  // the sample map's own mode
  hostGame();
  EXPECT_EQ(matchResultTeam, 0);
  EXPECT_EQ(partida.matchOver, 0);
  EXPECT_EQ(pvpCounters.team2Deaths, 0);
}

// The host's world pass with its sends.
void worldPasses(Hosted& t, int n, bool settle = true) {
  for (int i = 0; i < n; i++) {
    inWorldPass = 1;
    updateWorld();
    inWorldPass = 0;
    if (settle) t.settle();
  }
}

int teamOneCreatures(const room* r) {
  int n = 0;
  for (int i = 0; i < r->bichos.count; i++)
    if (r->bichos.bichos[i]->protaId == 0 && r->bichos.bichos[i]->team == 1) n++;
  return n;
}

// A survival wave on the host: the switch starts it, its room's placements spawn on the clock
// as team 1, beating them wins the wave for everybody (the fallen stand up soon), and every
// player down loses the game.
TEST_F(Hosted, SurvivalWavesAreSpawnedWonAndLost) {
  seat(1);
  mp_mode = 5;
  room* r = roomOfPlayer(&players.seats[0]);
  ASSERT_NE(r, nullptr);
  // The first wave whose room has creature placements in the sample world.
  int wave = -1, placed = 0;
  for (int w = 0; w < 160 && wave < 0; w++) {
    int x, y, z;
    if (!survivalWaveRoom(w, &x, &y, &z)) break;
    const bichoPlacementList& l = theWorldMap.bichos[roomIndex(x, y, z)];
    if (l.items && l.count > 0) {
      bool onClock = true;
      for (int i = 0; i < l.count; i++) onClock = onClock && l.items[i].x > 0 && l.items[i].x < 1008;
      if (onClock) wave = w, placed = l.count;
    }
  }
  ASSERT_GE(wave, 0) << "a room of level 0 with creatures";
  // The room's own creatures go: what stands there of team 1 is the wave's.
  for (int i = r->bichos.count - 1; i >= 0; i--)
    if (r->bichos.bichos[i]->protaId == 0) freeRoomBicho(&r->bichos, r->bichos.bichos[i]->uniqueId);
  pvpCounters.survivalWave = wave;
  setPairFlags(pvpCounters);
  gameDt = 0.05f;
  for (int i = 0; i < 2000 && pvpCounters.survivalPhase != 3; i++) worldPasses(*this, 1, false);
  ASSERT_EQ(pvpCounters.survivalPhase, 3);
  EXPECT_EQ(teamOneCreatures(r), placed);
  // The wave is beaten while the host's character lies fallen.
  bicho* hostBody = bichoOfPlayer(&players.seats[0]);
  hostBody->state = BICHO_FALLEN;
  for (int i = r->bichos.count - 1; i >= 0; i--)
    if (r->bichos.bichos[i]->protaId == 0 && r->bichos.bichos[i]->team == 1)
      freeRoomBicho(&r->bichos, r->bichos.bichos[i]->uniqueId);
  matchBannerShown = -1;
  worldPasses(*this, 1);
  EXPECT_EQ(pvpCounters.survivalWave, wave + 1);
  EXPECT_EQ(pvpCounters.survivalPhase, 0);
  EXPECT_EQ(matchBannerShown, 0) << "the host's own banner";
  EXPECT_FLOAT_EQ(players.seats[0].deathTimer, 2.0f) << "the fallen stand up soon";
  auto won = seated[0]->take(MPID_MATCH_RESULT);
  ASSERT_GE(won.size(), 4u);
  EXPECT_EQ(won[3], 'W');
  EXPECT_EQ(matchResultTeam, 0) << "the game goes on";

  // The next wave, with every player down: the game is lost.
  hostBody->hp = float(hostBody->maxHp);
  setPairFlags(pvpCounters);
  for (int i = 0; i < players.count; i++) {
    bicho* b = bichoOfPlayer(&players.seats[i]);
    if (b) b->state = BICHO_FALLEN;
  }
  worldPasses(*this, 1);
  EXPECT_EQ(matchResultTeam, 1);
  EXPECT_EQ(gMpServer.state, MP_SERVER_STATE_COUNTDOWN);
  EXPECT_EQ(matchBannerShown, 1);
  ASSERT_TRUE(pump(2, [&] { return seated[0]->has(MPID_MATCH_RESULT); }));
  auto lost = seated[0]->take(MPID_MATCH_RESULT);
  EXPECT_EQ(lost[3], 'L');
  mp_mode = 0;
  gameDt = 0.001f;
}

// A wave's placement picks its spawn point by its pieza row, (y - 16) / 80: rows 1 and 3 of
// the placements below pick the wave room's second sai and, past the list's end, its first.
TEST_F(Hosted, SurvivalSpawnsAtTheSaiOfThePlacementsRow) {
  seat(1);
  mp_mode = 5;
  room* r = roomOfPlayer(&players.seats[0]);
  ASSERT_NE(r, nullptr);
  for (int i = r->bichos.count - 1; i >= 0; i--)
    if (r->bichos.bichos[i]->protaId == 0) freeRoomBicho(&r->bichos, r->bichos.bichos[i]->uniqueId);
  const int wave = 99, waveRoom = roomIndex(9, 9, 0);
  saiPlacement points[3] = {};
  const int cols[3] = {2, 5, 8}, rows[3] = {1, 2, 3};
  for (int i = 0; i < 3; i++) points[i].col = cols[i], points[i].row = rows[i];
  bichoPlacement wavePlacements[2] = {};
  wavePlacements[0].x = 10, wavePlacements[0].y = 96;   // row 1
  wavePlacements[1].x = 20, wavePlacements[1].y = 256;  // row 3: past the list
  for (bichoPlacement& b : wavePlacements) b.type = 0;
  const saiPlacementList keptSais = theWorldMap.sais[waveRoom];
  const bichoPlacementList keptBichos = theWorldMap.bichos[waveRoom];
  theWorldMap.sais[waveRoom] = {3, 1, points};
  theWorldMap.bichos[waveRoom] = {2, 1, wavePlacements};
  pvpCounters.survivalWave = wave;
  setPairFlags(pvpCounters);
  gameDt = 0.1f;
  for (int i = 0; i < 40 && pvpCounters.survivalPhase != 3; i++) updateArenaScore(pvpCounters);
  theWorldMap.sais[waveRoom] = keptSais;
  theWorldMap.bichos[waveRoom] = keptBichos;
  std::vector<std::pair<int, int>> at;
  for (int i = 0; i < r->bichos.count; i++)
    if (r->bichos.bichos[i]->protaId == 0 && r->bichos.bichos[i]->team == 1)
      at.emplace_back(int(r->bichos.bichos[i]->x), int(r->bichos.bichos[i]->y));
  mp_mode = 0;
  gameDt = 0.001f;
  pvpCounters = {};
  EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{5 * 48 + 24, (2 * 5 + 5) * 16}, {2 * 48 + 24, (1 * 5 + 5) * 16}}));
}

// The team teleport (effect 252) takes a player to a capture flag of its team anywhere in the
// map: a player of team 2 to one team 2 holds, any other to one of team 1 or a free one; with none
// the player stays.
TEST_F(Hosted, TheTeamTeleportGoesToAFlagItsTeamHolds) {
  bicho* body = bichoOfPlayer(&players.seats[0]);
  room* r = roomOfPlayer(&players.seats[0]);
  ASSERT_TRUE(body && r);
  const int here = roomIndex(r->x, r->y, r->z);
  const int flag = findSaiTypeIndex(&saiTypes, "bandera de conquista");
  ASSERT_GE(flag, 0);
  saiPlacement flags[3] = {};
  const int cols[3] = {4, 10, 14}, owners[3] = {2, 1, 0};
  for (int i = 0; i < 3; i++) flags[i].col = cols[i], flags[i].row = 4, flags[i].type = flag, flags[i].state = owners[i];
  const saiPlacementList kept = theWorldMap.sais[here];
  theWorldMap.sais[here] = {3, 1, flags};
  const int32_t keptTeam = players.seats[0].team;
  auto teleported = [&](int team) {
    players.seats[0].team = team;
    body->x = 300;
    applyHitEffect(body, 252, 0, 0, 0, 0);
    return int(body->x);
  };
  EXPECT_EQ(teleported(2), 4 * 48 + 24);
  EXPECT_FLOAT_EQ(body->y, 400);
  std::set<int> reached;
  for (int seed = 0; seed < 20; seed++) {
    seedRnd(seed);
    reached.insert(teleported(seed % 2));
  }
  EXPECT_EQ(reached, (std::set<int>{10 * 48 + 24, 14 * 48 + 24}));
  flags[0].state = 1;
  EXPECT_EQ(teleported(2), 300) << "team 2 holds no flag";
  theWorldMap.sais[here] = kept;
  players.seats[0].team = keptTeam;
}

// The ready exit's countdown: a client seat is told to save and leave a map with an id (or only
// to leave the home map) and its character keeps the map as done; the host saves and leaves.
TEST_F(Hosted, TheEndOfTheGameCountdownSendsEachSeatAway) {
  seat(1);
  struct row {
    int32_t mapId;
    int told;
  } rows[] = {{12345, MPID_SAVE_AND_EXIT}, {0, MPID_QUIT}};
  const int32_t keptId = partida.mapId;
  for (const row& r : rows) {
    partida.mapId = r.mapId;
    std::memset(players.seats[1].mapFlags, 0, sizeof players.seats[1].mapFlags);
    players.seats[1].endTimer = 0.0005f;
    worldPasses(*this, 1);
    ASSERT_TRUE(pump(2, [&] { return seated[0]->has(r.told); })) << r.mapId;
    seated[0]->inbox.clear();
    EXPECT_EQ(players.seats[1].endTimer, 0);
    EXPECT_EQ(players.seats[1].mapFlags[6][0], r.mapId == 12345 ? 1 : 0) << "the map's entry in the table";
  }
  // The host on the home map only leaves.
  backToMenuRequest = 0;
  players.seats[0].endTimer = 0.0005f;
  worldPasses(*this, 1);
  EXPECT_EQ(backToMenuRequest, 1u);
  backToMenuRequest = 0;
  partida.mapId = keptId;
}

// The host's own save says so in the message lines, once; a client's save is told on the
// client's screen, not the host's.
TEST_F(Hosted, SavesAreToldInTheMessageLinesOfTheirOwnPlayer) {
  seat(1);
  auto lastLine = [] {
    const hudState& hud = theGameView.hud;
    return hud.logCount > 0 ? std::u16string(hud.logLines[hud.logCount - 1]) : std::u16string();
  };
  auto lastColour = [] {
    const hudState& hud = theGameView.hud;
    return hud.logCount > 0 ? hud.logColours[hud.logCount - 1] : 0u;
  };
  // The host's save is stored off the frame: the line comes with the worker's answer.
  players.seats[0].saveState = SEAT_SAVE_NOW;
  worldPasses(*this, 1);
  EXPECT_EQ(players.seats[0].saveState, SEAT_SAVE_STORING);
  finishBackgroundSave();
  worldPasses(*this, 1);
  EXPECT_EQ(players.seats[0].saveState, SEAT_SAVE_IDLE);
  EXPECT_EQ(lastLine(), std::u16string(gameText(DICTIO_COMMON, 459)));
  EXPECT_EQ(lastColour(), 0xAE2FFFu);
  const int lines = theGameView.hud.logCount;
  // The client's save is packed off the frame and sent once packed; it stores it and answers.
  players.seats[1].saveState = SEAT_SAVE_NOW;
  worldPasses(*this, 1);
  EXPECT_EQ(players.seats[1].saveState, SEAT_SAVE_SENT);
  finishBackgroundSave();
  worldPasses(*this, 1);
  EXPECT_TRUE(pump(2, [&] { return seated[0]->has(MPID_SAVEGAME); })) << "the packed save reached the client";
  EXPECT_EQ(players.seats[1].saveTicket, 0);
  putWithId(MPID_SAVE_ACK, 1001);
  seated[0]->send();
  EXPECT_TRUE(pump(2, [&] { return players.seats[1].saveState == SEAT_SAVE_IDLE; }));
  // Nor of the client's own ask for a save.
  putWithId(MPID_SAVE_REQUEST, 1001);
  seated[0]->send();
  EXPECT_TRUE(pump(2, [&] { return players.seats[1].saveState != SEAT_SAVE_IDLE; }));
  EXPECT_EQ(theGameView.hud.logCount, lines) << "a line of the client's save on the host";
}

// Leaving with a save while the host edits its custom map saves the map with the game; a map
// or a game that cannot be saved keeps the host in the game, and it leaves only once the game's
// save is stored.
TEST_F(Hosted, SavingAndLeavingAnEditedMapSavesTheMapToo) {
  char kept[sizeof partida.mapName];
  std::memcpy(kept, partida.mapName, sizeof kept);
  mainMenu.customMapEditing = 1;
  struct row {
    const char* mapName;
    bool leaves;
  } rows[] = {{"", false}, {"maps/leftWithTheGame.dat", true}};
  for (const row& r : rows) {
    copyString(partida.mapName, sizeof partida.mapName, r.mapName);
    backToMenuRequest = 0;
    closeAllPopups(&popupManager);
    saveMpGameAndMap();
    EXPECT_EQ(backToMenuRequest, 0u) << "not before the game's save is stored: " << r.mapName;
    finishBackgroundSave();
    pollMpGameSave();
    EXPECT_EQ(backToMenuRequest, r.leaves ? 1u : 0u) << r.mapName;
  }
  // A game's save that fails keeps the host in the game and says so, map or no map.
  mainMenu.customMapEditing = 0;
  std::filesystem::create_directories("save");
  backToMenuRequest = 0;
  closeAllPopups(&popupManager);
  {
    FileSizeLimit limit(16);
    ReadOnlyFolder folder("save");
    saveMpGameAndMap();
    finishBackgroundSave();
  }
  pollMpGameSave();
  EXPECT_EQ(backToMenuRequest, 0u) << "a failed save is no reason to leave";
  EXPECT_GT(popupManager.count, 0) << "the failed save is told";
  char path[FILE_NAME_MAX];
  qv_fileHard::getAppDataFilename("maps/leftWithTheGame.dat", USER_FOLDER, path, sizeof path);
  EXPECT_GT(std::filesystem::file_size(path), 0u);
  mainMenu.customMapEditing = 0;
  backToMenuRequest = 0;
  closeAllPopups(&popupManager);
  std::memcpy(partida.mapName, kept, sizeof kept);
}

// A team's marker is cleared where it stands in a loaded room as well as in the map's data, so
// the players see it go at once.
TEST_F(Hosted, ClearingATeamsMarkerClearsTheLoadedSaiToo) {
  room* r = roomOfPlayer(&players.seats[0]);
  ASSERT_NE(r, nullptr);
  ASSERT_GT(r->sais.count, 0);
  sai& marker = r->sais.sais[0];
  const int idx = roomIndex(r->x, r->y, r->z);
  locationTable& l = theWorldMap.locations;
  const locationTable kept = l;
  l.x[171] = int8_t(r->x);
  l.y[171] = int8_t(r->y);
  l.z[171] = int8_t(r->z);
  l.col[171] = int8_t(marker.col);
  l.row[171] = int8_t(marker.row);
  pieza& cell = r->terrain.piezas[marker.col * ROOM_ROWS + marker.row];
  const pieza keptCell = cell;
  cell = withPiezaCode(cell, 171);
  marker.state = 1;
  saiPlacementList& placed = theWorldMap.sais[idx];
  for (int i = 0; i < placed.count; i++)
    if (placed.items[i].col == marker.col && placed.items[i].row == marker.row) placed.items[i].state = 1;
  clearTeamMarkers(1);
  EXPECT_EQ(marker.state, 0) << "the live sai";
  for (int i = 0; i < placed.count; i++)
    if (placed.items[i].col == marker.col && placed.items[i].row == marker.row) EXPECT_EQ(placed.items[i].state, 0);
  cell = keptCell;
  l = kept;
}

}  // namespace
