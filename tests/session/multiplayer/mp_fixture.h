// A hosted sample world with its server on a free port, multiplayer saves made with the game's
// own saveGame, and scripted peers that speak the protocol byte by byte.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/utils.h"
#include "engine/platform/net.h"
#include "game/rules/characters/join_check.h"
#include "game/rules/characters/save_game.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/rules/stream/mp_common.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/session/loop/startup.h"
#include "tests/rules/characters/save_fixture.h"
#include "tests/common/free_port.h"

// The types the joining check names, when the content lacks them.
inline void addJoinTypes() {
  struct {
    int32_t id;
    const char* name;
    int32_t lootFlags, typeFlags;
  } kinds[] = {{515, "mp removed 515", 0, 0},
               {315, "mp removed 315", 0, 0},
               {9501, "mp forbidden charm", JOIN_FORBIDDEN_LOOT_FLAG, 0},
               {9502, "mp unique charm", 0, 0x8000}};
  for (auto& k : kinds) {
    if (findItemType(k.id)) continue;
    itemType& t = itemTypes.records[itemTypes.count++];
    std::memset(&t, 0, sizeof t);
    t.id = k.id;
    std::snprintf(t.name, sizeof t.name, "%s", k.name);
    t.kind = 3;
    t.imageIndex = -1;
    t.level = t.levelMulti = 1;
    t.spellFlags = k.lootFlags;
    t.itemFlags = k.typeFlags;
  }
}

// One scripted client: its own peer and connection, and what the host sent it.
struct ScriptedPeer {
  netPeer* peer = nullptr;
  netConnection connection = 0;
  bool up = false;
  bool closed = false;
  std::vector<std::vector<uint8_t>> inbox;
  ~ScriptedPeer() {
    if (peer) netDestroy(peer);
  }
  void service() {
    if (!peer) return;
    netEvent e;
    while (netReceive(peer, &e)) {
      if (e.kind == NET_EVENT_CONNECTED) up = true;
      if (e.kind == NET_EVENT_CLOSED || e.kind == NET_EVENT_LOST) closed = true;
      if (e.kind == NET_EVENT_PACKET) inbox.emplace_back(e.data, e.data + e.length);
      netReleaseEvent(&e);
    }
  }
  // gMpCommon's message, or any bytes.
  void send() { sendBytes(gMpCommon.data, gMpCommon.length); }
  void sendBytes(const void* data, int length) {
    netSend(peer, connection, data, length);
    netFlush(peer);
  }
  // The first message with that id, taken out of the inbox; empty when none.
  std::vector<uint8_t> take(int id) {
    for (size_t i = 0; i < inbox.size(); i++)
      if (inbox[i].size() >= 3 && inbox[i][2] == id) {
        auto m = inbox[i];
        inbox.erase(inbox.begin() + long(i));
        return m;
      }
    return {};
  }
  bool has(int id) const {
    for (const auto& m : inbox)
      if (m.size() >= 3 && m[2] == id) return true;
    return false;
  }
};

struct JoinRequest {
  int32_t version = versionNumber;
  std::string password;
  int32_t uniqueId = 0;
  std::string name;
  bool savegameByte = true;
  int32_t size = -1;  // -1: the save's own
  std::vector<uint8_t> save;
};

inline void putJoinRequest(const JoinRequest& r) {
  mpMsgBegin();
  mpPutByte(MPID_JOIN_REQUEST);
  mpPutNumber(r.version);
  mpPutByte(1);
  mpPutString(r.password.c_str());
  mpPutNumber(r.uniqueId);
  mpPutString(r.name.c_str());
  if (r.savegameByte) mpPutByte(MPID_SAVEGAME);
  mpPutNumber(r.size >= 0 ? r.size : int32_t(r.save.size()));
  mpPutBytes(r.save.data(), int(r.save.size()));
  mpPutByte('.');
}

// The image a client sends: the unpacked save with its checksum footer.
inline std::vector<uint8_t> slotImageWithFooter(int slot) {
  char name[64];
  saveSlotFileName(1, slot, name, sizeof name);
  int size = 0, status = 0;
  uint8_t* image = readSaveImage(name, &size, &status);
  if (!image) return {};
  std::vector<uint8_t> v(image, image + size + CRC_FOOTER_SIZE);
  pfree2(image, 0);
  return v;
}

// The content with a new footer: a damaged chunk the checksum does not see.
inline std::vector<uint8_t> withNewFooter(const std::vector<uint8_t>& content) {
  qv_file f;
  qv_bufferFile::openForWrite(f, nullptr, int(content.size()) + 64);
  f.write(content.data(), int(content.size()));
  crcFileAppend(f);
  std::vector<uint8_t> v(f.data(), f.data() + f.size());
  f.close();
  return v;
}

constexpr int HOST_SAVES = 9;

struct HostWorld : SaveWorldTest {
  int port = 0;
  std::vector<std::vector<uint8_t>> saves;  // slot i: character "P<i+1>", unique id 1001 + i
  std::vector<ScriptedPeer*> peers;

  void SetUp() override {
    SaveWorldTest::SetUp();
    addJoinTypes();
    port = freeUdpPort();
    setenv("MORVAK_MP_PORT", std::to_string(port).c_str(), 1);
    initMpCommon(&gMpCommon);
    makeSaves();
    hostGame();
    localUniqueId = 999;
    players.seats[0].playerUniqueId = 999;
    startServer(&gMpServer);
    gMpServer.state = MP_SERVER_STATE_RUNNING;
    gameDt = 0.001f;
  }
  void TearDown() override {
    for (ScriptedPeer* p : peers) delete p;
    peers.clear();
    stopServer(&gMpServer);
    freeMpCommon(&gMpCommon);
    unsetenv("MORVAK_MP_PORT");
    std::memset(&partida.password, 0, sizeof partida.password);
    SaveWorldTest::TearDown();
  }
  void makeSaves() {
    saves.clear();
    for (int i = 0; i < HOST_SAVES; i++) {
      hostGame();
      prota* p = players.seats[0].protaPtr;
      players.seats[0].playerUniqueId = 1001 + i;
      wchar name[8];
      wformat(name, 8, u"P%d", i + 1);
      wcopy(p->head.name, PROTA_NAME_MAX + 1, name);
      // The last one carries what no joining character may hold.
      if (i == HOST_SAVES - 1) giveItemByName(&p->items, "mp forbidden charm", 0, 0, 1);
      ASSERT_EQ(saveGame(i, 0, 0), SAVE_DONE);
      saves.push_back(slotImageWithFooter(i));
      ASSERT_FALSE(saves.back().empty());
    }
    readSaveSlots(&mpSaveSlots, 1);
  }
  JoinRequest joinOf(int i) {
    JoinRequest r;
    r.uniqueId = 1001 + i;
    r.name = "P" + std::to_string(i + 1);
    r.save = saves[size_t(i)];
    r.password = partida.password;
    return r;
  }
  // The host's ticks and every peer's service until done or the time is up.
  template <class Done>
  bool pump(double seconds, Done done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      serverTick();
      serverFlush();
      for (ScriptedPeer* p : peers) p->service();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  ScriptedPeer* connectPeer() {
    auto* p = new ScriptedPeer();
    peers.push_back(p);
    p->peer = netStartClient();
    p->connection = netConnect(p->peer, "127.0.0.1", port);
    EXPECT_TRUE(pump(5, [&] { return p->up; }));
    return p;
  }
  // The peer closes its connection, as a client does after a refusal; the host has heard it
  // when this returns (a connection that joined nothing counts against its address meanwhile).
  void leave(ScriptedPeer* p) {
    netClose(p->peer, p->connection);
    EXPECT_TRUE(pump(5, [&] { return p->closed; }));
  }
  // The host's answer to a join: the first accept, rejection, disconnect or corrupted message.
  std::vector<uint8_t> answer(ScriptedPeer* p) {
    std::vector<uint8_t> m;
    pump(5, [&] {
      for (int id : {MPID_ACCEPT_NEW, MPID_ACCEPT_EXISTING, MPID_REJECTED, MPID_DISCONNECT, MPID_SAVE_CORRUPTED})
        if (p->has(id)) {
          m = p->take(id);
          return true;
        }
      return false;
    });
    return m;
  }
  std::vector<uint8_t> join(ScriptedPeer* p, const JoinRequest& r) {
    putJoinRequest(r);
    p->send();
    return answer(p);
  }
};
