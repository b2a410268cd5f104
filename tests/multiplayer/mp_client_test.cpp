// The client against a scripted host on loopback: connect, session id, the join with the
// slot's save, the accept that loads a built-in map by its name, turnos into the game view,
// input, chat and pings; the host's refusals; a host that never answers.
#include "game/menus/popups.h"
#include "tests/multiplayer/mp_fixture.h"

namespace {

// The test thread plays both ends: the client under test through its globals, and a bare network
// peer as the host. Each test starts with a saved character in slot 2 and a zeroed gMpClient;
// startHost is left to the test, so that a missing host can be tried too.
struct Client : SaveWorldTest {
  int port = 0;
  netPeer* host = nullptr;
  netConnection toClient = 0;
  std::vector<std::vector<uint8_t>> fromClient;
  int32_t slotId = 0;

  void SetUp() override {
    SaveWorldTest::SetUp();
    port = freeUdpPort();
    setenv("MORVAK_MP_PORT", std::to_string(port).c_str(), 1);
    initMpCommon(&gMpCommon);
    // The client's multiplayer character, saved by the game itself.
    hostGame();
    // The id and the name go in before saveGame so that the slot carries them; the join request is
    // later checked for 4242 and "Cli".
    players.seats[0].playerUniqueId = 4242;
    wcopy(players.seats[0].protaPtr->head.name, PROTA_NAME_MAX + 1, u"Cli");
    ASSERT_EQ(saveGame(2, 0, 0), SAVE_DONE);
    readSaveSlots(&mpSaveSlots, 1);
    // The hosted world served only to make the save. It is unloaded before initClientWorld, so the
    // client begins without it.
    unloadMap();
    gameCore.worldBuilt = 0;
    config.lastGame = 2;
    gameMode = 2;
    initClientWorld(&gameCore);
    // Read back from the slot just written: saveGame, config.lastGame and this line must all name
    // slot 2.
    localUniqueId = mpSaveSlots.slots[2].uniqueId;
    std::memset(&gMpClient, 0, sizeof gMpClient);
    gameDt = 0.01f;
    backToMenuRequest = 0;
  }
  void TearDown() override {
    clientDisconnect(&gMpClient);
    if (host) netDestroy(host);
    freeMpCommon(&gMpCommon);
    unsetenv("MORVAK_MP_PORT");
    closeAllPopups(&popupManager);
    backToMenuRequest = 0;
    SaveWorldTest::TearDown();
  }
  void startHost() { host = netStartHost(port, 4); }
  template <class Done>
  bool pump(double seconds, Done done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      clientTick();
      clientFlush();
      netEvent e;
      while (host && netReceive(host, &e)) {
        // hostSends needs this handle, so a pump must have seen the client connect before the host
        // can answer.
        if (e.kind == NET_EVENT_CONNECTED) toClient = e.connection;
        // The bytes are copied because the event is released on the next line.
        if (e.kind == NET_EVENT_PACKET) fromClient.emplace_back(e.data, e.data + e.length);
        netReleaseEvent(&e);
      }
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Takes out the oldest message whose third byte is the id, or returns an empty vector if there
  // is none. A message taken can't satisfy a later wait; the others stay in their order.
  std::vector<uint8_t> takeFromClient(int id) {
    for (size_t i = 0; i < fromClient.size(); i++)
      if (fromClient[i].size() >= 3 && fromClient[i][2] == id) {
        auto m = fromClient[i];
        fromClient.erase(fromClient.begin() + long(i));
        return m;
      }
    return {};
  }
  // Sends the message last built with mpMsgBegin and the mpPut calls. They all share gMpCommon's
  // one buffer, so each message is sent before the next is begun.
  void hostSends() {
    netSend(host, toClient, gMpCommon.data, gMpCommon.length);
    netFlush(host);
  }
  // The checksum is that of data/mapa.dat whatever mapName says, so a refused case differs from
  // the sound one only in its name, type or id. Session 777 is the number untilJoinRequest hands
  // out.
  void accept(const char* mapName, int mapType = 0, int32_t mapId = MAP_ID_MAIN) {
    qv_file f;
    uint32_t sum = 0;
    if (f.openRead("data/mapa.dat")) {
      crcFileCheck(f.data(), f.size(), &sum);
      f.close();
    }
    mpMapHeader h{};
    h.mapType = mapType;
    copyString(h.fileName, sizeof h.fileName, mapName);
    h.checksum = int32_t(sum);
    h.size = 1000;
    h.mapId = mapId;
    h.session = 777;
    mpMsgBegin();
    mpPutByte(MPID_ACCEPT_NEW);
    mpPutMapHeader(h);
    hostSends();
  }
  // Up to the join request: connect, session id, the request the host reads.
  std::vector<uint8_t> untilJoinRequest() {
    startHost();
    clientConnectTo(&gMpClient, "127.0.0.1", 0);
    gMpClient.joinWord = 1;
    EXPECT_TRUE(pump(5, [&] { return !takeFromClient(MPID_SESSION_REQUEST).empty(); }));
    mpMsgBegin();
    mpPutByte(MPID_SESSION_ID);
    mpPutNumber(777);
    hostSends();
    std::vector<uint8_t> request;
    // The assignment inside the condition keeps the request, since takeFromClient has already
    // removed it from the list.
    EXPECT_TRUE(pump(5, [&] { return !(request = takeFromClient(MPID_JOIN_REQUEST)).empty(); }));
    return request;
  }
};

TEST_F(Client, JoinsABuiltInMapAndPlays) {
  auto request = untilJoinRequest();
  ASSERT_FALSE(request.empty());
  EXPECT_EQ(gMpClient.state, MP_CLIENT_STATE_JOIN_WAIT);
  // The request as the host reads it: the version, the character and its save whole.
  mpCursor c = mpCursorOver(request.data() + 3, int(request.size()) - 3);
  int32_t version, uniqueId, size;
  char password[16], name[32];
  ASSERT_TRUE(mpGetNumber(c, &version));
  EXPECT_EQ(version, versionNumber);
  EXPECT_EQ(mpGetByte(c), 1);
  ASSERT_TRUE(mpGetString(c, password, 16));
  ASSERT_TRUE(mpGetNumber(c, &uniqueId));
  EXPECT_EQ(uniqueId, 4242);
  ASSERT_TRUE(mpGetString(c, name, 32));
  EXPECT_STREQ(name, "Cli");
  EXPECT_EQ(mpGetByte(c), MPID_SAVEGAME);
  ASSERT_TRUE(mpGetNumber(c, &size));
  // One byte follows the save: with 100 bytes left, the size must read 99. The cursor now stands
  // on the save's first byte, which the sum check below relies on.
  ASSERT_EQ(size, mpBytesLeft(c) - 1);
  EXPECT_TRUE(crcFileCheck(c.at, size));

  accept("data/mapa.dat");
  ASSERT_TRUE(pump(5, [&] { return gMpClient.state == MP_CLIENT_STATE_MAP_READY; }));
  EXPECT_EQ(gMpClient.session, 777);
  EXPECT_EQ(partida.mapId, MAP_ID_MAIN);

  // The first whole turno starts the game; the client asks for its room.
  syncBuffer* s = new syncBuffer;
  resetSyncBuffer(s);
  syncPutByte(s, 1);
  // The frame number, which must turn up as theGameView.lastFrameCounter.
  syncPutInt(s, 5);
  syncPutMark(s, 0);
  mpMsgBegin();
  mpPutByte(MPID_TURNO);
  mpPutBlock(s->data, s->cursor);
  mpPutByte('.');
  delete s;
  hostSends();
  ASSERT_TRUE(pump(5, [&] { return gMpClient.state == MP_CLIENT_STATE_PLAYING; }));
  EXPECT_EQ(theGameView.lastFrameCounter, 5u);
  EXPECT_TRUE(pump(2, [&] { return !takeFromClient(MPID_ROOM_REQUEST).empty(); }));

  const uint8_t input[] = {9, 8, 7};
  clientSendTurno(input, 3);
  std::vector<uint8_t> turno;
  ASSERT_TRUE(pump(2, [&] { return !(turno = takeFromClient(MPID_TURNO)).empty(); }));
  mpCursor t = mpCursorOver(turno.data() + 3, int(turno.size()) - 3);
  EXPECT_EQ(mpGetByte(t), MPID_PLAYER_ID);
  int32_t id, n;
  ASSERT_TRUE(mpGetNumber(t, &id) && mpGetNumber(t, &n));
  EXPECT_EQ(id, 4242);
  EXPECT_EQ(n, 3);

  // Chat both ways and pings.
  clientSendColouredChat(u"Cli: hello", 1, 0);
  ASSERT_TRUE(pump(2, [&] { return !takeFromClient(MPID_CHAT).empty(); }));
  mpMsgBegin();
  mpPutByte(MPID_CHAT);
  mpPutByte(1);
  mpPutByte(MPID_PLAYER_ID);
  mpPutNumber(1);
  mpPutNumber(3);
  mpPutNumber(0xFFFFFF);
  mpPutNumber(0);
  // A text with a format directive in it; the client must still be running afterwards to answer
  // the ping.
  mpPutWString(u"%s!");
  mpPutByte('.');
  hostSends();
  mpMsgBegin();
  mpPutByte(MPID_PING);
  mpPutNumber(777);
  hostSends();
  EXPECT_TRUE(pump(2, [&] { return !takeFromClient(MPID_PING_ACK).empty(); }));
  mpMsgBegin();
  mpPutByte(MPID_PING);
  mpPutNumber(778);
  hostSends();
  EXPECT_TRUE(pump(2, [&] { return gMpClient.state == MP_CLIENT_STATE_ERROR_LEAVE; })) << "another session ends it";
}

TEST_F(Client, TheHostsRefusalsAndMapsNotOfThisInstallation) {
  struct row {
    const char* what;
    int answer;
    const char* map;
    int mapType;
    int32_t mapId;
    int32_t state;
    // Set where the state alone proves nothing. A rejected client is expected in JOIN_WAIT, where
    // it already was before the answer, so the wait must also see backToMenuRequest.
    bool leaves;
  } rows[] = {
      {"a path of the host's choice", MPID_ACCEPT_NEW, "../../etc/passwd", 0, MAP_ID_MAIN, MP_CLIENT_STATE_ERROR, false},
      {"an absolute path", MPID_ACCEPT_NEW, "/etc/hostname", 0, MAP_ID_MAIN, MP_CLIENT_STATE_ERROR, false},
      {"a built-in map under another id", MPID_ACCEPT_NEW, "data/mapa.dat", 0, 5, MP_CLIENT_STATE_ERROR, false},
      {"a downloaded map (not yet)", MPID_ACCEPT_NEW, "maps/x.dat", 2, MAP_ID_MAIN, MP_CLIENT_STATE_ERROR, false},
      {"a damaged save", MPID_SAVE_CORRUPTED, nullptr, 0, 0, MP_CLIENT_STATE_ERROR_LEAVE, false},
      {"rejected", MPID_REJECTED, nullptr, 0, 0, MP_CLIENT_STATE_JOIN_WAIT, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_FALSE(untilJoinRequest().empty());
    if (r.map) {
      accept(r.map, r.mapType, r.mapId);
    } else {
      mpMsgBegin();
      mpPutByte(uint8_t(r.answer));
      hostSends();
    }
    EXPECT_TRUE(pump(3, [&] { return gMpClient.state == r.state && (!r.leaves || backToMenuRequest); }));
    clientDisconnect(&gMpClient);
    netDestroy(host);
    // Cleared so that TearDown doesn't destroy the same peer again if a later row stops early.
    // Emptying fromClient below keeps one row's messages from answering the next row's waits.
    host = nullptr;
    backToMenuRequest = 0;
    fromClient.clear();
  }
}

TEST_F(Client, AHostThatDoesNotAnswer) {
  // No host: three seconds after the connect the attempt is given up, or made again.
  clientConnectTo(&gMpClient, "127.0.0.1", 0);
  // The timeout counts game time, so no real waiting is needed: three ticks make 1.5 seconds,
  // still connecting, and six more make 4.5, past the limit of three.
  gameDt = 0.5f;
  for (int i = 0; i < 3; i++) clientTick();
  EXPECT_EQ(gMpClient.state, MP_CLIENT_STATE_CONNECTING);
  for (int i = 0; i < 6; i++) clientTick();
  EXPECT_EQ(gMpClient.state, MP_CLIENT_STATE_IDLE);
  EXPECT_EQ(gMpClient.connected, 0u);

  clientConnectTo(&gMpClient, "127.0.0.1", 0);
  gMpClient.keepTrying = 1;
  for (int i = 0; i < 3; i++) clientTick();
  // Noted at 1.5 seconds, while the first attempt is still open, to be compared with the handle
  // after the limit has passed.
  const netConnection first = gMpClient.connection;
  for (int i = 0; i < 6; i++) clientTick();
  EXPECT_NE(gMpClient.state, MP_CLIENT_STATE_IDLE);
  EXPECT_NE(gMpClient.connection, first) << "a new attempt, the old one dropped";
}

}  // namespace
