// Joins against a hosted sample map through scripted peers on loopback: every malformed field
// answered, the refusals with their reasons, passwords, a full session, the rejoin rules and
// the avatars. The host runs on after every row.
#include <algorithm>

#include "game/session/menus/popups.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "tests/session/multiplayer/mp_fixture.h"

namespace {

using Joins = HostWorld;

struct expected {
  int id;
  int reason;  // the reason byte of MPID_DISCONNECT, -1 for any other answer
};

void expectAnswer(const std::vector<uint8_t>& m, expected e, const char* what) {
  ASSERT_GE(m.size(), 3u) << what << ": no answer";
  EXPECT_EQ(m[2], e.id) << what;
  if (e.reason >= 0) {
    ASSERT_GE(m.size(), 4u) << what;
    EXPECT_EQ(m[3], e.reason) << what;
  }
}

TEST_F(Joins, MalformedAndRefusedRequestsAreAnsweredAndSeatNobody) {
  std::vector<uint8_t> content(saves[0].begin(), saves[0].end() - CRC_FOOTER_SIZE);
  auto itms = std::search(content.begin(), content.end(), std::begin("ITMS"), std::end("ITMS") - 1);
  ASSERT_NE(itms, content.end());
  itms[3] = 'X';
  const std::vector<uint8_t> badChunk = withNewFooter(content);
  std::vector<uint8_t> flipped = saves[0];
  flipped[flipped.size() / 2] ^= 0x40;

  struct row {
    const char* what;
    void (*change)(JoinRequest&, const std::vector<uint8_t>&, const std::vector<uint8_t>&);
    expected answer;
  } rows[] = {
      {"higher version", [](JoinRequest& r, auto&, auto&) { r.version = versionNumber + 1; }, {MPID_DISCONNECT, 8}},
      {"lower version", [](JoinRequest& r, auto&, auto&) { r.version = versionNumber - 1; }, {MPID_DISCONNECT, 9}},
      {"unique id 0", [](JoinRequest& r, auto&, auto&) { r.uniqueId = 0; }, {MPID_SAVE_CORRUPTED, -1}},
      {"16-byte password", [](JoinRequest& r, auto&, auto&) { r.password = "0123456789abcdef"; },
       {MPID_SAVE_CORRUPTED, -1}},
      {"empty name", [](JoinRequest& r, auto&, auto&) { r.name = ""; }, {MPID_SAVE_CORRUPTED, -1}},
      {"32-byte name", [](JoinRequest& r, auto&, auto&) { r.name = std::string(32, 'n'); }, {MPID_SAVE_CORRUPTED, -1}},
      {"no byte 30", [](JoinRequest& r, auto&, auto&) { r.savegameByte = false; }, {MPID_SAVE_CORRUPTED, -1}},
      {"size 0", [](JoinRequest& r, auto&, auto&) { r.size = 0; }, {MPID_SAVE_CORRUPTED, -1}},
      {"size 65535", [](JoinRequest& r, auto&, auto&) { r.size = 65535; }, {MPID_SAVE_CORRUPTED, -1}},
      {"a flipped save byte", [](JoinRequest& r, auto& f, auto&) { r.save = f; }, {MPID_SAVE_CORRUPTED, -1}},
      {"a good footer over a bad chunk", [](JoinRequest& r, auto&, auto& b) { r.save = b; }, {MPID_SAVE_CORRUPTED, -1}},
      {"a save of another unique id", [](JoinRequest& r, auto&, auto&) { r.uniqueId = 1002; }, {MPID_SAVE_CORRUPTED, -1}},
      {"a save of another name", [](JoinRequest& r, auto&, auto&) { r.name = "P2"; }, {MPID_SAVE_CORRUPTED, -1}},
  };
  for (const row& r : rows) {
    ScriptedPeer* p = connectPeer();
    JoinRequest q = joinOf(0);
    r.change(q, flipped, badChunk);
    expectAnswer(join(p, q), r.answer, r.what);
    EXPECT_EQ(players.count, 1) << r.what;
    leave(p);
  }

  ScriptedPeer* p = connectPeer();
  partida.closed = 1;
  expectAnswer(join(p, joinOf(0)), {MPID_DISCONNECT, 3}, "closed");
  partida.closed = 0;
  localUniqueId = 1003;
  expectAnswer(join(p, joinOf(2)), {MPID_REJECTED, -1}, "the host's own unique id");
  localUniqueId = 999;
  expectAnswer(join(p, joinOf(HOST_SAVES - 1)), {MPID_REJECTED, -1}, "a forbidden item");
  EXPECT_EQ(players.count, 1);
  EXPECT_EQ(protas.count, 1) << "a refused character leaves nothing behind";

  // After all of it the host still seats a good request.
  expectAnswer(join(p, joinOf(0)), {MPID_ACCEPT_NEW, -1}, "a good request");
  EXPECT_EQ(players.count, 2);
}

TEST_F(Joins, PasswordsAFullSessionAvatarsAndRejoins) {
  copyString(partida.password, PARTIDA_PASSWORD_SIZE, "Secret");
  ScriptedPeer* first = connectPeer();
  JoinRequest q = joinOf(0);
  q.password = "";
  expectAnswer(join(first, q), {MPID_DISCONNECT, 5}, "empty password");
  q.password = "wrong";
  expectAnswer(join(first, q), {MPID_DISCONNECT, 6}, "wrong password");
  q.password = "sECRET";
  expectAnswer(join(first, q), {MPID_ACCEPT_NEW, -1}, "the password in other case");
  const netConnection firstBinding = gMpServer.seatConnection[1];
  EXPECT_NE(firstBinding, 0u);

  for (int i = 1; i < 7; i++) {
    ScriptedPeer* p = connectPeer();
    expectAnswer(join(p, joinOf(i)), {MPID_ACCEPT_NEW, -1}, "seating");
  }
  ASSERT_EQ(players.count, 8);
  const int32_t avatars[] = {35, 36, 38, 39, 40};
  for (int i = 0; i < 5; i++) EXPECT_EQ(players.seats[i + 1].protaPtr->head.avatar, avatars[i]) << i;

  ScriptedPeer* late = connectPeer();
  expectAnswer(join(late, joinOf(7)), {MPID_DISCONNECT, 4}, "7 seated: full");
  EXPECT_EQ(players.count, 8);

  // A seated connection cannot take another character.
  expectAnswer(join(first, joinOf(7)), {MPID_REJECTED, -1}, "a seated connection for another character");

  // A repeated request from the seat's own connection is taken back even now.
  partida.closed = 1;
  expectAnswer(join(first, joinOf(0)), {MPID_ACCEPT_EXISTING, -1}, "own connection, closed, full, locked");
  partida.closed = 0;

  ScriptedPeer* thief = connectPeer();
  expectAnswer(join(thief, joinOf(0)), {MPID_REJECTED, -1}, "a new connection while the old lives");
  EXPECT_EQ(gMpServer.seatConnection[1], firstBinding);

  // The first client goes without a word; the host loses its connection.
  netSetTimeouts(gMpServer.peer, firstBinding, 300, 600);
  netReset(first->peer, first->connection);
  ASSERT_TRUE(pump(10, [&] { return !netConnectionLive(gMpServer.peer, firstBinding); }));
  JoinRequest noPassword = joinOf(0);
  noPassword.password = "";
  expectAnswer(join(thief, noPassword), {MPID_REJECTED, -1}, "after the loss, without the password");
  expectAnswer(join(thief, joinOf(0)), {MPID_ACCEPT_EXISTING, -1}, "after the loss, with the password");
  EXPECT_NE(gMpServer.seatConnection[1], firstBinding) << "the seat is bound to the new connection";
  EXPECT_EQ(players.count, 8);
}

}  // namespace

namespace {

// The host's own character meets the joining check too: one carrying what no joining character
// may hold ends the game with its popup.
TEST_F(HostWorld, AHostsOwnCharacterThatFailsTheCheckEndsTheGame) {
  config.lastGame = HOST_SAVES - 1;
  gameMode = 1;
  setPartidaMap("data/mapa.dat", MAP_ID_MAIN);
  partida.newCharacter = 0;
  backToMenuRequest = 0;
  closeAllPopups(&popupManager);
  loadGameWorld(&gameCore);
  EXPECT_EQ(backToMenuRequest, 1u);
  EXPECT_GT(popupManager.count, 0);
  closeAllPopups(&popupManager);
  backToMenuRequest = 0;
  config.lastGame = 0;
  loadGameWorld(&gameCore);
  EXPECT_EQ(backToMenuRequest, 0u) << "a sound character plays";
}

// The host's own start: a map with a start dialog queues it (message 0) as a notice for the
// host's player; a map without one queues nothing.
TEST_F(HostWorld, TheHostsGameStartsWithTheMapsStartDialog) {
  struct row {
    const char* map;
    int32_t mapId;
    bool dialog;
  } rows[] = {{"data/mapa.dat", MAP_ID_MAIN, true}, {"data/map_1.dat", 77182, false}};
  for (const row& r : rows) {
    gameMode = 1;
    setPartidaMap(r.map, r.mapId);
    partida.newCharacter = 1;
    partida.startLevel = 1;
    partida.startMessageFlag = 0;
    loadGameWorld(&gameCore);
    partida.newCharacter = 0;
    const playerMessageQueue& q = players.seats[0].queue;
    bool queued = false;
    for (int i = 0; i < PLAYER_MESSAGE_MAX; i++) queued = queued || (q.kinds[i] == 2 && q.values[i] == 0);
    EXPECT_EQ(queued, r.dialog) << r.map;
    EXPECT_EQ(partida.startMessageFlag, r.dialog ? 1 : 0) << r.map;
  }
}

}  // namespace
