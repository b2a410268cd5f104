// The client against a scripted host on loopback: connect, session id, the join with the
// slot's save, the accept that loads a built-in map by its name, turnos into the game view,
// input, chat and pings; the host's refusals; a host that never answers.
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/files/packed.h"
#include "game/session/multiplayer/group_lobby.h"
#include "game/rules/characters/save_slots.h"
#include "game/session/menus/popups.h"
#include "game/session/loop/game.h"
#include "game/session/shell/resources.h"
#include "tests/session/multiplayer/mp_fixture.h"

namespace {

// The fixture plays both ends in one thread: the game's own client runs on gMpClient, while a bare
// network peer stands in for the host and sends just what a test composes. A host message is built
// in gMpCommon between mpMsgBegin() and hostSends(), so one has to be sent before the next is
// begun. What the client sends gathers in fromClient during pump(), and the tests take it from
// there by message id.
struct Client : SaveWorldTest {
  int port = 0;
  netPeer* host = nullptr;
  // Filled in by pump() when the host sees the client connect, so a test has to pump before its
  // first hostSends().
  netConnection toClient = 0;
  // Whole packets in order of arrival. The message id is the byte at index 2 and the content
  // starts at index 3, which is why the tests open their cursors at data() + 3.
  std::vector<std::vector<uint8_t>> fromClient;
  int32_t slotId = 0;

  void SetUp() override {
    SaveWorldTest::SetUp();
    port = freeUdpPort();
    // The tests connect with port 0, so the free port reaches the client through this variable. It
    // is set before the multiplayer state is built and stays until TearDown().
    setenv("MORVAK_MP_PORT", std::to_string(port).c_str(), 1);
    initMpCommon(&gMpCommon);
    // The client's multiplayer character, saved by the game itself.
    hostGame();
    // The join request is later checked against this id and name, so both have to be in place
    // before the slot is saved.
    players.seats[0].playerUniqueId = 4242;
    wcopy(players.seats[0].protaPtr->head.name, PROTA_NAME_MAX + 1, u"Cli");
    ASSERT_EQ(saveGame(2, 0, 0), SAVE_DONE);
    // Saves the host may send: this character at another level, another character, and one
    // whose footer is good over a chunk cut short.
    setProtaLevel(players.seats[0].protaPtr, 7);
    savedLevel7 = keptPacked();
    // The id is changed for this one image and put back at once, so that each damaged image after
    // it still belongs to character 4242 and differs only in its own flaw.
    players.seats[0].playerUniqueId = 5555;
    otherCharacter = keptPacked();
    players.seats[0].playerUniqueId = 4242;
    // The header's play time is a float: these bits are no number.
    const int32_t playTime = players.seats[0].protaPtr->estadisticas[1];
    players.seats[0].protaPtr->estadisticas[1] = 0x7FC00000;
    nanPlayTime = keptPacked();
    // Read as a float these bits are minus infinity: sign set, exponent all ones, fraction zero.
    players.seats[0].protaPtr->estadisticas[1] = int32_t(0xFF800000u);
    negativePlayTime = keptPacked();
    // Sound headers no game reaches: 552,777 hours of play, the highest level a number holds.
    const float hours552777 = 552777.0f * 3600.0f;
    // The field is an int32_t that holds a float's bits. Assigning the float would convert its
    // value to a whole number instead; memcpy keeps the bits. The value is about 1.99 billion
    // seconds.
    std::memcpy(&players.seats[0].protaPtr->estadisticas[1], &hours552777, 4);
    endlessPlayTime = keptPacked();
    // The play time is put back before the level is raised, so the last image has a single flaw.
    players.seats[0].protaPtr->estadisticas[1] = playTime;
    const int32_t level = players.seats[0].protaPtr->head.level;
    players.seats[0].protaPtr->head.level = 2147483647;
    endlessLevel = keptPacked();
    players.seats[0].protaPtr->head.level = level;
    {
      int n = 0;
      uint8_t* image = nullptr;
      int unpackedLength = 0;
      std::vector<uint8_t> packed = savedLevel7;
      image = unpackBuffer(packed.data(), int(packed.size()), &unpackedLength, "test", nullptr);
      ASSERT_TRUE(image);
      // Drops the old footer and the last 40 bytes of content. The new footer is then computed
      // over what is left, so a check of the sum passes and the cut has to be found by reading the
      // chunks.
      std::vector<uint8_t> content(image, image + unpackedLength - CRC_FOOTER_SIZE - 40);
      pfree2(image, 0);
      std::vector<uint8_t> withFooter = withNewFooter(content);
      uint8_t* p = packBuffer(withFooter.data(), int(withFooter.size()), &n);
      badChunk.assign(p, p + n);
      pfree2(p, 0);
    }
    readSaveSlots(&mpSaveSlots, 1);
    // The world that made the saves is dropped before the client's own is set up, so a map found
    // loaded later comes from the join.
    unloadMap();
    gameCore.worldBuilt = 0;
    config.lastGame = 2;
    gameMode = 2;
    // The client's world takes the identity its join gives from the slot's save, as a join
    // through the menus does.
    localUniqueId = 0;
    initClientWorld(&gameCore);
    // The id was set to 0 just before, so this shows that it was read from the slot and not left
    // over from hosting.
    ASSERT_EQ(localUniqueId, 4242);
    // gMpClient is a global that outlives each test; clearing it keeps state, timers and counters
    // of an earlier one out of this one.
    std::memset(&gMpClient, 0, sizeof gMpClient);
    // Each tick counts as 10 ms of game time, while a round of pump() sleeps about 1 ms. Waits the
    // client measures in gameDt can therefore pass up to ten times faster than the clock that
    // limits pump().
    gameDt = 0.01f;
    backToMenuRequest = 0;
  }
  void TearDown() override {
    clientDisconnect(&gMpClient);
    // The host is null when a test never started one or has destroyed it already. It goes after
    // the client has disconnected and before the shared multiplayer state is freed.
    if (host) netDestroy(host);
    freeMpCommon(&gMpCommon);
    unsetenv("MORVAK_MP_PORT");
    closeAllPopups(&popupManager);
    backToMenuRequest = 0;
    SaveWorldTest::TearDown();
  }
  std::vector<uint8_t> savedLevel7, otherCharacter, badChunk, nanPlayTime, negativePlayTime, endlessPlayTime, endlessLevel;
  // Saves the character as it stands now and returns the packed image, which this kind of save
  // leaves in gameCore.keptSave. The buffer is the caller's to free, and the pointer is cleared so
  // that nothing uses it afterwards.
  std::vector<uint8_t> keptPacked() {
    EXPECT_EQ(saveGame(2, 0, 1), SAVE_DONE);
    std::vector<uint8_t> v(gameCore.keptSave, gameCore.keptSave + gameCore.keptSaveSize);
    pfree2(gameCore.keptSave, 0);
    gameCore.keptSave = nullptr;
    return v;
  }
  // Overwrites the host pointer, so an earlier host has to be destroyed first, as reset() does
  // between two joins of one test.
  void startHost() { host = netStartHost(port, 4); }
  // Runs client and host side by side until done() holds or the time is up. Each round is one
  // client tick and flush, then every event waiting at the host, then one call of done(). It is
  // not called again once it has returned true, so a lambda may take messages out of fromClient as
  // part of its test. When time runs out it gets a last call, whose result is returned.
  template <class Done>
  bool pump(double seconds, Done done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      clientTick();
      clientFlush();
      netEvent e;
      // Without a host only the client's side runs. A packet's bytes are copied into fromClient
      // before the event that holds them is released.
      while (host && netReceive(host, &e)) {
        if (e.kind == NET_EVENT_CONNECTED) toClient = e.connection;
        if (e.kind == NET_EVENT_PACKET) fromClient.emplace_back(e.data, e.data + e.length);
        netReleaseEvent(&e);
      }
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Removes and returns the oldest message with this id and leaves the others in their order, so a
  // test can ask for messages in another order than they came. An empty vector means there is
  // none; packets too short to hold an id are passed over.
  std::vector<uint8_t> takeFromClient(int id) {
    for (size_t i = 0; i < fromClient.size(); i++)
      if (fromClient[i].size() >= 3 && fromClient[i][2] == id) {
        auto m = fromClient[i];
        fromClient.erase(fromClient.begin() + long(i));
        return m;
      }
    return {};
  }
  // Sends whatever was composed last in gMpCommon, and flushes at once so that the packet does not
  // wait for later traffic.
  void hostSends() {
    netSend(host, toClient, gMpCommon.data, gMpCommon.length);
    netFlush(host);
  }
  // Answers the join with a map header. The checksum is that of data/mapa.dat whatever name is
  // passed, so when a test gives another name or id, the refusal cannot be put down to the sum of
  // the real map.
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
    // Set before the session id arrives, this lets the client go straight on to the join. Without
    // it the client would stop in MP_CLIENT_STATE_CONNECTED_IDLE.
    gMpClient.joinWord = 1;
    EXPECT_TRUE(pump(5, [&] { return !takeFromClient(MPID_SESSION_REQUEST).empty(); }));
    mpMsgBegin();
    mpPutByte(MPID_SESSION_ID);
    mpPutNumber(777);
    hostSends();
    std::vector<uint8_t> request;
    // The message is assigned inside the condition because takeFromClient() has removed it by the
    // time pump() returns. On a timeout the result is empty, which is why callers assert on it.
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
  // Each read moves the cursor on, so these calls have to follow the order in which the request
  // was written.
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
  // The size counts the save alone; the one byte left over closes the message.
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
  // The client puts its own id before its input: the tag, 4242, then the length 3 of the bytes
  // given above.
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
  // Used as a format, this text would ask for an argument that is not there. The ping answered
  // afterwards shows that the client got past it.
  mpPutWString(u"%s!");
  mpPutByte('.');
  hostSends();
  mpMsgBegin();
  mpPutByte(MPID_PING);
  // The client answers a ping that carries its own session, 777. The next one carries 778 and puts
  // it in the error state instead.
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
  // With a map the host answers through accept(), and the answer field is not read; without one
  // the answer is a bare message id. A rejected client stays in JOIN_WAIT, the state it is already
  // in, so for that row only the request to go back to the menus shows that the answer was
  // handled, and leaves adds it to the condition.
  struct row {
    const char* what;
    int answer;
    const char* map;
    int mapType;
    int32_t mapId;
    int32_t state;
    bool leaves;
  } rows[] = {
      {"a path of the host's choice", MPID_ACCEPT_NEW, "../../etc/passwd", 0, MAP_ID_MAIN, MP_CLIENT_STATE_ERROR, false},
      {"an absolute path", MPID_ACCEPT_NEW, "/etc/hostname", 0, MAP_ID_MAIN, MP_CLIENT_STATE_ERROR, false},
      {"a built-in map under another id", MPID_ACCEPT_NEW, "data/mapa.dat", 0, 5, MP_CLIENT_STATE_ERROR, false},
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
    host = nullptr;
    backToMenuRequest = 0;
    fromClient.clear();
  }
}

TEST_F(Client, AHostThatDoesNotAnswer) {
  // No host: three seconds after the connect the attempt is given up, or made again.
  clientConnectTo(&gMpClient, "127.0.0.1", 0);
  // Nothing pumps here, so time passes only by ticks. Three of them make 1.5 s, within the limit
  // of three seconds; six more make 4.5 s, past it.
  gameDt = 0.5f;
  for (int i = 0; i < 3; i++) clientTick();
  EXPECT_EQ(gMpClient.state, MP_CLIENT_STATE_CONNECTING);
  for (int i = 0; i < 6; i++) clientTick();
  EXPECT_EQ(gMpClient.state, MP_CLIENT_STATE_IDLE);
  EXPECT_EQ(gMpClient.connected, 0u);

  clientConnectTo(&gMpClient, "127.0.0.1", 0);
  gMpClient.keepTrying = 1;
  for (int i = 0; i < 3; i++) clientTick();
  // The handle of the first attempt is kept to compare with. After nine ticks, 4.5 s, the client
  // has to be on its second attempt, so the state alone would not tell the two apart.
  const netConnection first = gMpClient.connection;
  for (int i = 0; i < 6; i++) clientTick();
  EXPECT_NE(gMpClient.state, MP_CLIENT_STATE_IDLE);
  EXPECT_NE(gMpClient.connection, first) << "a new attempt, the old one dropped";
}


// ---- the whole client: downloads, saves, leaving, refusals

struct Whole : Client {
  // Announces a map of type 2, which the client downloads piece by piece instead of opening by
  // name. Size, checksum and id are only what the header claims, so a test can let them disagree
  // with the bytes it serves. The file name points out of the folder, so that a test can check
  // that nothing is written there.
  void acceptCustom(int32_t size, int32_t checksum, int32_t mapId) {
    mpMapHeader h{};
    h.mapType = 2;
    copyString(h.fileName, sizeof h.fileName, "../x.dat");
    h.checksum = checksum;
    h.size = size;
    h.mapId = mapId;
    h.session = 777;
    mpMsgBegin();
    mpPutByte(MPID_ACCEPT_NEW);
    mpPutMapHeader(h);
    hostSends();
  }
  // The offset the client asks for next, or -1.
  int32_t nextRequest() {
    std::vector<uint8_t> m;
    // Three seconds without a request give -1, which serve() takes as the end of the download.
    if (!pump(3, [&] { return !(m = takeFromClient(MPID_MAP_PIECE)).empty(); })) return -1;
    mpCursor c = mpCursorOver(m.data() + 3, int(m.size()) - 3);
    int32_t offset = -1;
    mpGetNumber(c, &offset);
    return offset;
  }
  // The size in the message and the bytes really sent can differ: by default as many bytes go as
  // size says, none for a negative size, while a bytes of 0 or more overrides that. Size 4096 with
  // bytes 100 gives a piece that claims more than its packet holds. Offsets past the end of map
  // are filled with 0x5A, and a negative footer leaves the footer out.
  void sendPiece(const std::vector<uint8_t>& map, int32_t offset, int32_t size, int32_t footer = 69, int bytes = -1) {
    mpMsgBegin();
    mpPutByte(MPID_MAP_PIECE);
    mpPutNumber(offset);
    mpPutNumber(size);
    const int n = bytes >= 0 ? bytes : std::max(0, size);
    std::vector<uint8_t> piece(size_t(n), 0x5A);
    for (int i = 0; i < n && offset + i < int(map.size()); i++) piece[size_t(i)] = map[size_t(offset + i)];
    mpPutBytes(piece.data(), n);
    if (footer >= 0) mpPutNumber(footer);
    hostSends();
  }
  // Serves the whole map as the host does, one piece per request.
  int serve(const std::vector<uint8_t>& map) {
    // Stops when the client asks for nothing more, so each call ends with one full wait of
    // nextRequest(). The result is the number of pieces sent: 10,000 bytes would take three, of
    // 4096, 4096 and 1808.
    for (int pieces = 0;; pieces++) {
      const int32_t offset = nextRequest();
      if (offset < 0) return pieces;
      sendPiece(map, offset, std::min<int32_t>(4096, int32_t(map.size()) - offset));
    }
  }
  // The last record is the popup on top. No popup and a popup without text both give an empty
  // string, so a comparison does not read a null pointer.
  std::u16string topText() {
    if (popupManager.count < 1) return u"";
    const wchar* t = popupManager.records[popupManager.count - 1].text;
    return t ? std::u16string(t) : u"";
  }
  // Sets the playing state by hand after the map is loaded, so no first turno is needed. The
  // assertions here return only from this function; the calling test goes on after a failure.
  void joinedPlaying() {
    ASSERT_FALSE(untilJoinRequest().empty());
    accept("data/mapa.dat");
    ASSERT_TRUE(pump(5, [&] { return gMpClient.state == MP_CLIENT_STATE_MAP_READY; }));
    gMpClient.state = MP_CLIENT_STATE_PLAYING;
  }
  // Sends a save the way the host does. A size of 0 or more replaces the true length in the
  // message, so that the claim can run past the bytes that follow.
  void sendSaveBytes(const std::vector<uint8_t>& bytes, int32_t size = -1) {
    mpMsgBegin();
    mpPutByte(MPID_SAVEGAME);
    mpPutNumber(size >= 0 ? size : int32_t(bytes.size()));
    mpPutBytes(bytes.data(), int(bytes.size()));
    mpPutByte('.');
    hostSends();
  }
  // The slot's file as it lies on disk, for comparing byte by byte; empty when it cannot be read.
  // It is the slot that SetUp() saved to.
  std::vector<uint8_t> slotFile() {
    char name[64], path[FILE_NAME_MAX];
    saveSlotFileName(1, 2, name, sizeof name);
    qv_fileHard::getAppDataFilename(name, USER_FOLDER, path, sizeof path);
    int n = 0;
    uint8_t* b = qv_fileHard::readWholeFile(path, &n);
    if (!b) return {};
    std::vector<uint8_t> v(b, b + n);
    pfree2(b, 0);
    return v;
  }
  // The sample custom map as the host serves it, with the sum and id its accept names.
  std::vector<uint8_t> valley(uint32_t* sum, int32_t* mapId) {
    int n = 0;
    const std::string path = std::string(MORVAK_CONTENT_DIR) + "/maps/valley.dat";
    // The file is read twice. These are the bytes to serve, packed as they lie on disk; the sum
    // and the id come from qv_file below, which gives the unpacked content.
    uint8_t* b = qv_fileHard::readWholeFile(path.c_str(), &n);
    EXPECT_TRUE(b);
    std::vector<uint8_t> v(b, b + n);
    pfree2(b, 0);
    qv_file f;
    EXPECT_TRUE(f.openRead(path.c_str()));
    crcFileCheck(f.data(), f.size(), sum);
    *mapId = readMapFileId(f);
    f.close();
    return v;
  }
  // Makes a test ready for another join without a new SetUp(): the character, its slot and gameDt
  // stay as they are. The popup results are cleared too, or an answer given to one popup would be
  // taken for the next popup with the same action.
  void reset() {
    clientDisconnect(&gMpClient);
    netDestroy(host);
    host = nullptr;
    backToMenuRequest = 0;
    fromClient.clear();
    closeAllPopups(&popupManager);
    std::memset(popupManager.results, 0, sizeof popupManager.results);
  }
};

TEST_F(Whole, ACustomMapArrivesPieceByPieceWithItsProgress) {
  // 10,000 bytes: 4096, 4096 and 1808, the popup at 0 %, 40 %, then the waiting text. These
  // bytes are no map: the finished download is refused and the client waits to leave.
  std::vector<uint8_t> junk(10000);
  for (size_t i = 0; i < junk.size(); i++) junk[i] = uint8_t(i * 7);
  ASSERT_FALSE(untilJoinRequest().empty());
  // Counted after the join and before the accept, so that the comparison further down covers the
  // download alone.
  const uint64_t allocated = uint64_t(allocStats().count);
  acceptCustom(10000, 1, 5);
  ASSERT_EQ(nextRequest(), 0);
  EXPECT_NE(topText().find(u"(0%)"), std::u16string::npos);
  EXPECT_EQ(gMpClient.state, MP_CLIENT_STATE_PIECE_WAIT);
  sendPiece(junk, 0, 4096);
  ASSERT_EQ(nextRequest(), 4096);
  // 4096 of 10,000 is 40.96 %, shown cut to 40. Once 8192 bytes are in and the last piece has been
  // asked for, the popup shows the waiting text again, not a percentage.
  EXPECT_NE(topText().find(u"(40%)"), std::u16string::npos);
  sendPiece(junk, 4096, 4096);
  ASSERT_EQ(nextRequest(), 8192);
  EXPECT_EQ(topText(), std::u16string(gameText(DICTIO_COMMON, 502)));
  sendPiece(junk, 8192, 1808);
  ASSERT_TRUE(pump(3, [&] { return gMpClient.state == MP_CLIENT_STATE_ERROR; }));
  EXPECT_EQ(topPopupAction(&popupManager), MP_POPUP_ERROR);
  EXPECT_EQ(gMpClient.download, nullptr);
  EXPECT_EQ(uint64_t(allocStats().count), allocated) << "nothing of the download stays";
  // Answering the popup leaves through the quit cycle; nothing was written under the name.
  popupManager.results[MP_POPUP_ERROR] = POPUP_OK;
  ASSERT_TRUE(pump(2, [&] { return !takeFromClient(MPID_QUIT_REQUEST).empty(); }));
  EXPECT_FALSE(fileExists("../x.dat"));
  reset();

  // The sample custom map: downloaded, checked and loaded, its intro dialog open.
  uint32_t sum = 0;
  int32_t id = 0;
  std::vector<uint8_t> map = valley(&sum, &id);
  ASSERT_FALSE(untilJoinRequest().empty());
  // Cleared first, so that the 1 found after the join comes from loading this map.
  theGameView.hud.dialogState = 0;
  // Anything above 8192 bytes needs at least three pieces of 4096, which the count from serve()
  // relies on.
  EXPECT_GE(map.size(), 9000u);
  acceptCustom(int32_t(map.size()), int32_t(sum), id);
  EXPECT_GE(serve(map), 3);
  ASSERT_TRUE(pump(3, [&] { return gMpClient.state == MP_CLIENT_STATE_MAP_READY; }));
  EXPECT_EQ(partida.mapChecksum, sum);
  EXPECT_FALSE(isDialogSetEmpty(theWorldMap.mapDialogs));
  EXPECT_EQ(theGameView.hud.dialogState, 1);
  EXPECT_EQ(gMpClient.download, nullptr);
}

TEST_F(Whole, BadPiecesAndBadMapsAreRefusedWithoutLeavingTheProgram) {
  uint32_t sum = 0;
  int32_t id = 0;
  std::vector<uint8_t> map = valley(&sum, &id);
  // The valley unpacked, with its footer, cut short: a right sum over a damaged map.
  std::vector<uint8_t> damaged;
  {
    qv_file f;
    ASSERT_TRUE(f.openRead((std::string(MORVAK_CONTENT_DIR) + "/maps/valley.dat").c_str()));
    std::vector<uint8_t> body(f.data(), f.data() + f.size() / 2);
    f.close();
    // The footer is computed over the half that is left, so its sum is right and the refusal has
    // to come from reading the map.
    damaged = withNewFooter(body);
  }
  uint32_t damagedSum = 0;
  crcFileCheck(damaged.data(), int(damaged.size()), &damagedSum);
  struct row {
    const char* what;
    int32_t headerSize;
    int32_t offset, size, footer, bytes;  // the first piece; size 0 with bytes -2: serve whole
    const std::vector<uint8_t>* served;
    uint32_t headerSum;
    int32_t headerId;
  } rows[] = {
      {"a wrong offset", 10000, 4096, 4096, 69, -1, nullptr, 1, 5},
      {"a piece of size 0", 10000, 0, 0, 69, -1, nullptr, 1, 5},
      {"a negative size", 10000, 0, -5, 69, 0, nullptr, 1, 5},
      {"a piece above 4096", 10000, 0, 4097, 69, -1, nullptr, 1, 5},
      {"a piece past the total", 100, 0, 200, 69, -1, nullptr, 1, 5},
      {"bytes past the packet", 10000, 0, 4096, -1, 100, nullptr, 1, 5},
      {"no footer", 10000, 0, 4096, -1, -1, nullptr, 1, 5},
      {"a header of size 0", 0, 0, 0, 0, -2, nullptr, 1, 5},
      {"a header above 1 MiB", 1048577, 0, 0, 0, -2, nullptr, 1, 5},
      {"another sum", 0, 0, 0, 0, -2, &map, sum + 1, id},
      {"a damaged map under its right sum", 0, 0, 0, 0, -2, &damaged, damagedSum, id},
      {"another map id", 0, 0, 0, 0, -2, &map, sum, id + 1},
  };
  std::vector<uint8_t> junk(10000, 3);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_FALSE(untilJoinRequest().empty());
    const int allocated = allocStats().count;
    // Three kinds of row follow from this. With served set, the map goes over whole and its own
    // length replaces headerSize. With -2 and nothing served, no piece is sent and the header
    // alone has to be refused, as for 1048577, one byte above 1 MiB. Otherwise the first piece is
    // the bad one.
    const bool whole = r.bytes == -2;
    const int32_t size = r.served ? int32_t(r.served->size()) : r.headerSize;
    acceptCustom(size, int32_t(r.headerSum), r.headerId);
    if (whole && r.served) {
      serve(*r.served);
    } else if (!whole) {
      // The bad piece is sent only after the client has asked for offset 0, so it is refused for
      // what it holds and not for coming unasked.
      ASSERT_EQ(nextRequest(), 0);
      sendPiece(junk, r.offset, r.size, r.footer, r.bytes);
    }
    ASSERT_TRUE(pump(3, [&] { return gMpClient.state == MP_CLIENT_STATE_ERROR; }));
    EXPECT_EQ(topPopupAction(&popupManager), MP_POPUP_ERROR);
    if (!whole) EXPECT_EQ(gMpClient.downloadReceived, 0) << "the download stays where it was";
    popupManager.results[MP_POPUP_ERROR] = POPUP_OK;
    ASSERT_TRUE(pump(2, [&] { return gMpClient.state == MP_CLIENT_STATE_QUITTING; }));
    reset();
    EXPECT_EQ(gMpClient.download, nullptr);
    // The count was taken in the middle of a join and reset() has since ended the connection and
    // closed the popups, so it may be lower than before but not higher.
    EXPECT_LE(allocStats().count, allocated) << "no leak";
  }
}

TEST_F(Whole, LeavingMidDownloadFreesTheBuffer) {
  ASSERT_FALSE(untilJoinRequest().empty());
  const int allocated = allocStats().count;
  acceptCustom(10000, 1, 5);
  ASSERT_EQ(nextRequest(), 0);
  ASSERT_NE(gMpClient.download, nullptr);
  // The first way out: the player cancels the waiting popup, and a single tick has to free the
  // buffer.
  popupManager.results[MP_POPUP_WAITING] = POPUP_CANCEL;
  clientTick();
  EXPECT_TRUE(backToMenuRequest);
  EXPECT_EQ(gMpClient.download, nullptr);
  acceptCustom(10000, 1, 5);
  // The state is put back by hand so that the second accept is taken as the answer to a join and
  // starts a new download. This one is ended by clientDisconnect(), the other way out that has to
  // free the buffer.
  gMpClient.state = MP_CLIENT_STATE_JOIN_WAIT;
  ASSERT_TRUE(pump(3, [&] { return gMpClient.download != nullptr; }));
  clientDisconnect(&gMpClient);
  EXPECT_EQ(gMpClient.download, nullptr);
  EXPECT_LE(allocStats().count, allocated);
}

TEST_F(Whole, TheHostsDisconnectReasons) {
  struct row {
    int reason;
    int text;  // the popup's common text, 0 for none
    bool leaves;
    bool prompt;
  } rows[] = {{0, 0, true, false},   {1, 0, true, false},   {7, 0, true, false},   {2, 568, true, false},
              {3, 574, true, false}, {4, 575, true, false}, {8, 597, true, false}, {9, 598, true, false},
              {5, 0, false, true},   {6, 576, false, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.reason);
    ASSERT_FALSE(untilJoinRequest().empty());
    mpMsgBegin();
    mpPutByte(MPID_DISCONNECT);
    mpPutByte(uint8_t(r.reason));
    hostSends();
    if (r.leaves) {
      ASSERT_TRUE(pump(3, [&] { return backToMenuRequest != 0; }));
      if (r.text) EXPECT_EQ(topText(), std::u16string(gameText(DICTIO_COMMON, r.text)));
    } else {
      const t_popup* prompt = nullptr;
      ASSERT_TRUE(pump(3, [&] {
        // The whole stack is searched by action, since the prompt need not be the popup on top.
        for (int i = 0; i < popupManager.count; i++)
          if (popupManager.records[i].action == MP_POPUP_PASSWORD) prompt = &popupManager.records[i];
        return prompt != nullptr;
      }));
      EXPECT_EQ(prompt->inputSize, 16) << "15 characters, the host's limit, and the terminator";
      EXPECT_EQ(gameCore.clientWanted, 0u);
      if (r.text) EXPECT_EQ(topText(), std::u16string(gameText(DICTIO_COMMON, r.text)));
      EXPECT_EQ(gMpClient.pendingNotice, 0);
      // A typed password is kept and the join goes again; a cancel leaves.
      wcopy(gMpClient.password, MP_PASSWORD_UNITS, u"secret");
      popupManager.results[MP_POPUP_PASSWORD] = POPUP_OK;
      clientTick();
      EXPECT_STREQ(partida.password, "secret");
      EXPECT_EQ(gMpClient.joinWord, 1u);
      popupManager.results[MP_POPUP_PASSWORD] = POPUP_CANCEL;
      clientTick();
      EXPECT_TRUE(backToMenuRequest);
      // Cleared so that the join of the next row does not carry this password.
      std::memset(partida.password, 0, sizeof partida.password);
    }
    reset();
  }
}

TEST_F(Whole, RefusalsBeforeTheSeatLeaveOnTheirAnswer) {
  // A missing save file: menu text 271; its answer leaves.
  ASSERT_FALSE(untilJoinRequest().empty());
  char name[64], path[FILE_NAME_MAX];
  saveSlotFileName(1, 2, name, sizeof name);
  qv_fileHard::getAppDataFilename(name, USER_FOLDER, path, sizeof path);
  // The test deletes the real slot file, which the later join needs, so its bytes are kept here
  // and written back before reset().
  std::vector<uint8_t> kept = slotFile();
  std::remove(path);
  // Putting the state back to JOIN makes the client build its request again, and for that it needs
  // the slot's file, now gone.
  gMpClient.state = MP_CLIENT_STATE_JOIN;
  clientTick();
  EXPECT_EQ(topText(), std::u16string(gameText(DICTIO_MENU, 271)));
  EXPECT_EQ(topPopupAction(&popupManager), MP_POPUP_ERROR);
  popupManager.results[MP_POPUP_ERROR] = POPUP_OK;
  clientTick();
  EXPECT_TRUE(backToMenuRequest);
  ASSERT_TRUE(qv_fileHard::writeWholeFile(name, USER_FOLDER, kept.data(), int(kept.size())));
  reset();
  // Rejected: text 934 and leaving.
  ASSERT_FALSE(untilJoinRequest().empty());
  mpMsgBegin();
  mpPutByte(MPID_REJECTED);
  hostSends();
  ASSERT_TRUE(pump(3, [&] { return backToMenuRequest != 0; }));
  EXPECT_EQ(topText(), std::u16string(gameText(DICTIO_COMMON, 934)));
}

// The host closes the connection: a playing client shows that the game has ended, and a
// joining one that it was sent away, and goes back to the menus.
TEST_F(Whole, AHostThatClosesTheConnectionIsToldOf) {
  joinedPlaying();
  netClose(host, toClient);
  ASSERT_TRUE(pump(3, [&] { return gMpClient.state == MP_CLIENT_STATE_GAME_ENDED; }));
  EXPECT_EQ(topText(), std::u16string(gameText(DICTIO_MENU, 293)));
  EXPECT_EQ(topPopupAction(&popupManager), MP_POPUP_GAME_ENDED);
  popupManager.results[MP_POPUP_GAME_ENDED] = POPUP_CANCEL;
  clientTick();
  EXPECT_TRUE(backToMenuRequest);
  reset();
  ASSERT_FALSE(untilJoinRequest().empty());
  netClose(host, toClient);
  ASSERT_TRUE(pump(3, [&] { return backToMenuRequest != 0; }));
  EXPECT_EQ(topText(), std::u16string(gameText(DICTIO_COMMON, 478)));
  reset();
  // A refusal already shown stays, and its answer leaves.
  ASSERT_FALSE(untilJoinRequest().empty());
  mpMsgBegin();
  mpPutByte(MPID_SAVE_CORRUPTED);
  hostSends();
  ASSERT_TRUE(pump(3, [&] { return gMpClient.state == MP_CLIENT_STATE_ERROR_LEAVE; }));
  netClose(host, toClient);
  // The condition never holds, so this simply lets 0.3 s pass. The close has to reach the client
  // in that time for the checks below to mean that it changed nothing.
  pump(0.3, [] { return false; });
  EXPECT_EQ(topText(), std::u16string(gameText(DICTIO_MENU, 272)));
  EXPECT_FALSE(backToMenuRequest);
  popupManager.results[MP_POPUP_ERROR] = POPUP_OK;
  clientTick();
  EXPECT_TRUE(backToMenuRequest);
  reset();
  // Sent away before the session id came.
  startHost();
  clientConnectTo(&gMpClient, "127.0.0.1", 0);
  gMpClient.joinWord = 1;
  ASSERT_TRUE(pump(5, [&] { return !takeFromClient(MPID_SESSION_REQUEST).empty(); }));
  EXPECT_EQ(gMpClient.state, MP_CLIENT_STATE_SESSION);
  netCloseNow(host, toClient);
  netFlush(host);
  ASSERT_TRUE(pump(3, [&] { return backToMenuRequest != 0; }));
  EXPECT_EQ(topText(), std::u16string(gameText(DICTIO_COMMON, 478)));
}

// Requests that get no answer go again a few times, then the client says the host cannot be
// reached: the join, the session id, and the connection of a joined game that was lost.
TEST_F(Whole, UnansweredRequestsAreAskedAgainThenReported) {
  ASSERT_FALSE(untilJoinRequest().empty());
  // Starts at 1 because untilJoinRequest() has already taken the first request. The count for the
  // session id starts at 0, since nothing takes one beforehand there.
  int requests = 1;
  ASSERT_TRUE(pump(60, [&] {
    while (!takeFromClient(MPID_JOIN_REQUEST).empty()) requests++;
    return backToMenuRequest != 0;
  }));
  EXPECT_EQ(requests, MP_ANSWER_TRIES);
  EXPECT_EQ(topText(), std::u16string(gameText(DICTIO_MENU, 272)));
  reset();
  startHost();
  clientConnectTo(&gMpClient, "127.0.0.1", 0);
  gMpClient.joinWord = 1;
  requests = 0;
  ASSERT_TRUE(pump(60, [&] {
    while (!takeFromClient(MPID_SESSION_REQUEST).empty()) requests++;
    return backToMenuRequest != 0;
  }));
  EXPECT_EQ(requests, MP_ANSWER_TRIES);
  EXPECT_EQ(topText(), std::u16string(gameText(DICTIO_MENU, 272)));
  reset();
  joinedPlaying();
  // Short timeouts, so that the client notices the silent loss soon enough for the test.
  netSetTimeouts(gMpClient.peer, gMpClient.connection, 200, 600);
  // The host is gone without a word, as a crashed one is.
  netReset(host, toClient);
  // With the host destroyed nobody answers the new attempts, so the client uses up all its tries.
  // When the host stays up, a lost connection leads to a new join instead.
  netDestroy(host);
  host = nullptr;
  ASSERT_TRUE(pump(60, [&] { return backToMenuRequest != 0; }));
  EXPECT_EQ(gMpClient.connectTries, MP_RECONNECT_TRIES);
  EXPECT_EQ(topText(), std::u16string(gameText(DICTIO_COMMON, 452)));
}

TEST_F(Whole, TheQuitCycle) {
  joinedPlaying();
  clientRequestQuit();
  // Forty ticks of 1 s make 40 s of game time. Five requests 5 s apart fit well within that, so a
  // sixth would have been sent and counted. The host reads nothing during the loop; the pump after
  // it collects what has piled up.
  gameDt = 1.0f;
  int requests = 0;
  for (int i = 0; i < 40; i++) {
    clientTick();
    clientFlush();
  }
  pump(1, [&] {
    while (!takeFromClient(MPID_QUIT_REQUEST).empty()) requests++;
    return false;
  });
  EXPECT_EQ(requests, 5) << "five requests 5 s apart, no sixth";
  EXPECT_EQ(gMpClient.state, MP_CLIENT_STATE_PLAYING);
  // The host's reason 1 ends it.
  gameDt = 0.01f;
  clientRequestQuit();
  ASSERT_TRUE(pump(2, [&] { return !takeFromClient(MPID_QUIT_REQUEST).empty(); }));
  mpMsgBegin();
  mpPutByte(MPID_DISCONNECT);
  mpPutByte(1);
  hostSends();
  EXPECT_TRUE(pump(3, [&] { return backToMenuRequest != 0; }));
}

TEST_F(Whole, SavesFromTheHostAreCheckedThenStored) {
  joinedPlaying();
  const std::vector<uint8_t> before = slotFile();
  ASSERT_FALSE(before.empty());
  // Refused: a bad chunk under a good footer, another character, a size beyond the message.
  struct row {
    const char* what;
    const std::vector<uint8_t>* bytes;
    // The message holds the save and one closing byte, so a size two above the save's length
    // reaches exactly one byte past its end.
    int32_t size;
  } refused[] = {{"a size beyond the message", &savedLevel7, int32_t(savedLevel7.size()) + 2},
                 {"a bad chunk", &badChunk, -1},
                 {"another character", &otherCharacter, -1},
                 {"a play time that is no number", &nanPlayTime, -1},
                 {"an endless negative play time", &negativePlayTime, -1},
                 {"552,777 hours of play", &endlessPlayTime, -1},
                 {"level 2147483647", &endlessLevel, -1}};
  for (const row& r : refused) {
    SCOPED_TRACE(r.what);
    // Each refusal leaves the client asking for the save again, so the state is put back before
    // the next row.
    gMpClient.state = MP_CLIENT_STATE_PLAYING;
    sendSaveBytes(*r.bytes, r.size);
    pump(0.3, [] { return false; });
    EXPECT_TRUE(takeFromClient(MPID_SAVE_ACK).empty());
    EXPECT_EQ(slotFile(), before) << "the old file intact";
  }
  // A refused save is asked for again, at most five times.
  EXPECT_EQ(gMpClient.state, MP_CLIENT_STATE_ASK_SAVE);
  // Back in the playing state the client asks no more. The loop below then empties out the
  // requests made so far, so that the count of five starts from nothing.
  gMpClient.state = MP_CLIENT_STATE_PLAYING;
  pump(0.2, [] { return false; });
  while (!takeFromClient(MPID_SAVE_REQUEST).empty()) {
  }
  // Three refusals in a row still have to lead to five requests in all, not five for each.
  for (int i = 0; i < 3; i++) sendSaveBytes(badChunk);
  ASSERT_TRUE(pump(2, [&] { return gMpClient.state == MP_CLIENT_STATE_ASK_SAVE; }));
  gameDt = 1.0f;
  for (int i = 0; i < 40; i++) {
    clientTick();
    clientFlush();
  }
  int requests = 0;
  pump(1, [&] {
    while (!takeFromClient(MPID_SAVE_REQUEST).empty()) requests++;
    return false;
  });
  EXPECT_EQ(requests, 5);
  EXPECT_EQ(gMpClient.state, MP_CLIENT_STATE_PLAYING);
  gameDt = 0.01f;

  // The sound one is written and acknowledged; its header names the character at level 7.
  sendSaveBytes(savedLevel7);
  ASSERT_TRUE(pump(3, [&] { return !takeFromClient(MPID_SAVE_ACK).empty(); }));
  EXPECT_EQ(slotFile(), savedLevel7);
  saveHeader h{};
  char name[64];
  saveSlotFileName(1, 2, name, sizeof name);
  ASSERT_EQ(readSaveFileHeader(name, 1, &h), SAVE_IMAGE_OK);
  EXPECT_STREQ(h.name, "Cli");

  // A slot that cannot be written: the host hears of it, the file stays.
  {
    char path[FILE_NAME_MAX];
    qv_fileHard::getAppDataFilename(name, USER_FOLDER, path, sizeof path);
    const std::string kept = std::string(path) + ".kept";
    ASSERT_EQ(std::rename(path, kept.c_str()), 0);
    // A directory under the file's name makes the write fail even for a user whom file permissions
    // would not stop. The real file is moved aside first and moved back after.
    ASSERT_EQ(mkdir(path, 0755), 0);
    sendSaveBytes(savedLevel7);
    EXPECT_TRUE(pump(3, [&] { return !takeFromClient(MPID_SAVE_DISK_ERROR).empty(); }));
    EXPECT_TRUE(takeFromClient(MPID_SAVE_ACK).empty());
    rmdir(path);
    ASSERT_EQ(std::rename(kept.c_str(), path), 0);
  }
  // Save and exit: the save, then the quit cycle.
  clientRequestSaveAndExit();
  ASSERT_TRUE(pump(2, [&] { return !takeFromClient(MPID_SAVE_REQUEST).empty(); }));
  sendSaveBytes(savedLevel7);
  ASSERT_TRUE(pump(3, [&] { return !takeFromClient(MPID_SAVE_ACK).empty(); }));
  EXPECT_TRUE(pump(2, [&] { return !takeFromClient(MPID_QUIT_REQUEST).empty(); }));
}

TEST_F(Whole, TheEndOfAMatchAndTheHostsOtherOrders) {
  joinedPlaying();
  for (char result : {'W', 'L', 'C'}) {
    mpMsgBegin();
    mpPutByte(MPID_MATCH_RESULT);
    mpPutByte(uint8_t(result));
    hostSends();
    // W, L and C have to show banners 0, 1 and 2. The three differ, so the banner of the result
    // before cannot satisfy the wait.
    const int banner = result == 'W' ? 0 : result == 'L' ? 1 : 2;
    EXPECT_TRUE(pump(2, [&] { return matchBannerShown == banner; })) << result;
  }
  // The rebuild: the join goes again.
  mpMsgBegin();
  mpPutByte(MPID_REJOIN);
  hostSends();
  EXPECT_TRUE(pump(3, [&] { return !takeFromClient(MPID_JOIN_REQUEST).empty(); }));
  EXPECT_EQ(gMpClient.state, MP_CLIENT_STATE_JOIN_WAIT);
  // The lobby's list: taken whole within its bounds, dropped whole otherwise.
  auto list = [&](int count, const char16_t* nick) {
    mpMsgBegin();
    mpPutByte(MPID_LOBBY_LIST);
    mpPutNumber(777);
    mpPutNumber(count);
    for (int i = 0; i < count; i++) {
      mpPutByte(MPID_LOBBY_LINE);
      mpPutWString(nick);
      mpPutNumber(i + 1);
      mpPutNumber(0);
      mpPutWString(u"Char");
    }
    mpPutByte(1);
    mpPutNumber(3);
    hostSends();
  };
  list(2, u"Ann");
  EXPECT_TRUE(pump(2, [&] { return lobbyLines.count == 2; }));
  list(9, u"Ann");
  list(1, u"ThisNickIsTooLong");
  // Gives both bad lists time to arrive. One has nine lines, the other a nick of 17 letters; had
  // either been taken, the count would be 9 or 1 and not the 2 of the sound list.
  pump(0.3, [] { return false; });
  EXPECT_EQ(lobbyLines.count, 2);
  // The list is a global, so it is emptied here and does not reach a later test.
  lobbyLines = t_lobbyLines{};
  // The game ended: menu text 293, leaving on its answer.
  mpMsgBegin();
  mpPutByte(MPID_GAME_ENDED);
  hostSends();
  ASSERT_TRUE(pump(2, [&] { return gMpClient.state == MP_CLIENT_STATE_GAME_ENDED; }));
  EXPECT_EQ(topText(), std::u16string(gameText(DICTIO_MENU, 293)));
  ASSERT_GE(popupManager.count, 1);
  EXPECT_EQ(popupManager.records[popupManager.count - 1].button[0], POPUP_OK) << "the notice is acknowledged, not called off";
  popupManager.results[MP_POPUP_GAME_ENDED] = POPUP_OK;
  clientTick();
  EXPECT_TRUE(backToMenuRequest);
}

TEST_F(Whole, AJoinWordOnAnOpenConnectionJoins) {
  startHost();
  clientConnectTo(&gMpClient, "127.0.0.1", 0);
  ASSERT_TRUE(pump(5, [&] { return !takeFromClient(MPID_SESSION_REQUEST).empty(); }));
  mpMsgBegin();
  mpPutByte(MPID_SESSION_ID);
  mpPutNumber(777);
  hostSends();
  // The join word was not set before connecting, so the client stops here with its session id and
  // sends no join. Setting the word afterwards has to be enough, without a new connection.
  ASSERT_TRUE(pump(3, [&] { return gMpClient.state == MP_CLIENT_STATE_CONNECTED_IDLE; }));
  gMpClient.joinWord = 1;
  EXPECT_TRUE(pump(3, [&] { return !takeFromClient(MPID_JOIN_REQUEST).empty(); }));
}


TEST_F(Whole, ALostConnectionConnectsAgainAndJoins) {
  joinedPlaying();
  // The host drops the connection without a word: the client times out and joins again.
  netSetTimeouts(gMpClient.peer, gMpClient.connection, 200, 600);
  netReset(host, toClient);
  // The old handle is dead after the reset; pump() stores the new one when the client connects
  // again, before the host has anything to send.
  toClient = 0;
  ASSERT_TRUE(pump(10, [&] { return !takeFromClient(MPID_SESSION_REQUEST).empty(); }));
  EXPECT_EQ(gMpClient.joinWord, 1u);
  mpMsgBegin();
  mpPutByte(MPID_SESSION_ID);
  // Another id than the 777 of the first join. On a new connection the client has to take it over,
  // whereas in a ping during play a different session ends the game.
  mpPutNumber(778);
  hostSends();
  std::vector<uint8_t> request;
  ASSERT_TRUE(pump(5, [&] { return !(request = takeFromClient(MPID_JOIN_REQUEST)).empty(); }));
  EXPECT_EQ(gMpClient.state, MP_CLIENT_STATE_JOIN_WAIT);
  EXPECT_EQ(gMpClient.session, 778);
}

}  // namespace
