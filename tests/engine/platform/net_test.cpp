// The UDP peers on loopback, two in one process: messages whole and in order up to the largest
// size, the refused larger one, a raw peer's oversized packet, close and loss, a reader that
// stalls, and a new handle for a reused slot.
#include "engine/platform/net.h"

#include <enet/enet.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/common/free_port.h"
#include "tests/common/test_support.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Sets up a host and a client in one process and lets them talk over loopback. Nothing runs in the
// background here: pump services both peers in turn until a condition holds, gathering the host's
// events and packets in the fixture and handing the client's to a callback. connectClient fills in
// the two connection handles that the tests then send on, close or query. TearDown destroys the
// peers still set, so a test that destroys one itself must replace or null the pointer.
struct Pair : ::testing::Test {
  int port = 0;
  netPeer* host = nullptr;
  netPeer* client = nullptr;
  netConnection atHost = 0, atClient = 0;
  std::vector<netEvent> hostEvents;

  void SetUp() override {
    ASSERT_TRUE(netInit());
    port = freeUdpPort();
    host = netStartHost(port, 16);
    ASSERT_TRUE(host);
  }
  void TearDown() override {
    if (client) netDestroy(client);
    if (host) netDestroy(host);
  }
  // Services both until the predicate holds or seconds pass; the host's events are kept
  // (packets copied out), the client's are handed to onClient.
  template <class Done, class OnClient>
  bool pump(double seconds, Done done, OnClient onClient) {
    auto until = clock_type::now() + std::chrono::duration<double>(seconds);
    while (clock_type::now() < until) {
      netEvent e;
      while (netReceive(host, &e)) {
        // Only the first connection is noted. A test that connects again has to zero atHost first,
        // or connectClient would take the old handle for the new one.
        if (e.kind == NET_EVENT_CONNECTED && !atHost) atHost = e.connection;
        // The stored copy still points at packet data that is released below, so later checks may
        // use its kind and connection but not its data. The bytes live on in received.
        hostEvents.push_back(e);
        if (e.kind == NET_EVENT_PACKET) received.emplace_back(e.data, e.data + e.length);
        netReleaseEvent(&e);
      }
      if (client)
        while (netReceive(client, &e)) {
          onClient(e);
          netReleaseEvent(&e);
        }
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last look after the deadline, for a condition met in the final round.
    return done();
  }
  std::vector<std::vector<uint8_t>> received;
  void connectClient() {
    client = netStartClient();
    ASSERT_TRUE(client);
    atClient = netConnect(client, "127.0.0.1", port);
    ASSERT_NE(atClient, 0u);
    bool clientUp = false;
    // netConnect gives its handle before the connection stands, so this waits until both ends have
    // reported it.
    ASSERT_TRUE(pump(5, [&] { return clientUp && atHost; }, [&](const netEvent& e) {
      if (e.kind == NET_EVENT_CONNECTED) clientUp = e.connection == atClient;
    }));
  }
  bool hostSaw(int kind, netConnection c) {
    for (const netEvent& e : hostEvents)
      if (e.kind == kind && e.connection == c) return true;
    return false;
  }
};

TEST_F(Pair, AThousandMessagesArriveWholeAndInOrder) {
  connectClient();
  std::vector<int> sizes;
  // Fixed formulas keep the run repeatable: every fiftieth message may be as long as
  // NET_PACKET_MAX, the others 1 to 1500 bytes, such as 1 + 3 x 131 = 394 for message 3. The next
  // two lines make sure of both extremes.
  for (int i = 0; i < 1000; i++) sizes.push_back(i % 50 == 0 ? 1 + (i * 7919) % NET_PACKET_MAX : 1 + (i * 131) % 1500);
  sizes[1] = NET_PACKET_MAX;
  sizes[2] = 1;
  size_t sent = 0;
  auto payload = [](int i, int n) {
    std::vector<uint8_t> m(static_cast<size_t>(n));
    // Each byte depends on the message and on the position, so a swapped, shifted or cut message
    // fails the comparison. Byte 5 of message 2 is 67.
    for (int k = 0; k < n; k++) m[size_t(k)] = uint8_t(i * 31 + k);
    return m;
  };
  ASSERT_TRUE(pump(60, [&] {
    // Keep some in flight, as a game sends a few a frame.
    for (int k = 0; k < 8 && sent < sizes.size(); k++, sent++) {
      auto m = payload(int(sent), sizes[sent]);
      EXPECT_TRUE(netSend(client, atClient, m.data(), int(m.size())));
    }
    netFlush(client);
    return received.size() == sizes.size();
  }, [](const netEvent&) {}));
  for (size_t i = 0; i < sizes.size(); i++) ASSERT_EQ(received[i], payload(int(i), sizes[i])) << i;

  std::vector<uint8_t> tooBig(NET_PACKET_MAX + 1, 1);
  // The counter is shared by both peers and may already be above 0, so only its growth is checked:
  // one for the send and one for the whole broadcast.
  const uint32_t refused = netOversizedSends;
  EXPECT_FALSE(netSend(client, atClient, tooBig.data(), int(tooBig.size())));
  EXPECT_EQ(netBroadcast(host, tooBig.data(), int(tooBig.size())), 0);
  EXPECT_EQ(netOversizedSends, refused + 2);

  netStats st;
  ASSERT_TRUE(netConnectionStats(host, atHost, &st));
  uint64_t total = 0;
  for (int n : sizes) total += uint64_t(n);
  EXPECT_EQ(st.bytesReceived, total) << "the adapter counts every byte taken";
  EXPECT_GT(st.roundTrip, 0.0f);
}

TEST_F(Pair, ARawPeersHugePacketLeavesTheOtherConnectionServed) {
  connectClient();
  ENetAddress a;
  enet_address_set_host_ip(&a, "127.0.0.1");
  a.port = enet_uint16(port);
  // A bare ENet host goes round netSend and its size check, which is the only way here to put an
  // oversized packet on the wire.
  ENetHost* raw = enet_host_create(nullptr, 1, 1, 0, 0);
  ASSERT_TRUE(raw);
  ENetPeer* rp = enet_host_connect(raw, &a, 1, 0);
  ASSERT_TRUE(rp);
  bool rawUp = false;
  ASSERT_TRUE(pump(5, [&] {
    ENetEvent e;
    while (enet_host_service(raw, &e, 0) > 0)
      if (e.type == ENET_EVENT_TYPE_CONNECT) rawUp = true;
    return rawUp;
  }, [](const netEvent&) {}));
  std::vector<uint8_t> mib(1 << 20, 7);
  enet_peer_send(rp, 0, enet_packet_create(mib.data(), mib.size(), ENET_PACKET_FLAG_RELIABLE));
  // received does not tell who sent a packet, so it starts empty and the sizes checked at the end
  // show whether anything of the big one came through.
  received.clear();
  int round = 0;
  ASSERT_TRUE(pump(10, [&] {
    ENetEvent e;
    // pump knows nothing of the raw host, so it is serviced inside the condition; otherwise its
    // packet would not go out.
    while (enet_host_service(raw, &e, 0) > 0) {
    }
    uint8_t msg[4] = {1, 2, 3, uint8_t(round++)};
    netSend(client, atClient, msg, 4);
    netFlush(client);
    return received.size() >= 20;
  }, [](const netEvent&) {}));
  for (const auto& m : received) EXPECT_EQ(m.size(), 4u) << "nothing of the huge packet arrives";
  enet_host_destroy(raw);
}

TEST_F(Pair, CloseAndLossGiveTheirEvents) {
  connectClient();
  netConnection first = atHost;
  netClose(client, atClient);
  bool clientClosed = false;
  ASSERT_TRUE(pump(5, [&] { return hostSaw(NET_EVENT_CLOSED, first) && clientClosed; }, [&](const netEvent& e) {
    if (e.kind == NET_EVENT_CLOSED) clientClosed = true;
  }));
  EXPECT_FALSE(netConnectionLive(host, first));

  netDestroy(client);
  client = nullptr;
  atHost = 0;
  connectClient();
  netConnection second = atHost;
  EXPECT_NE(second, first);
  // Short limits make the host give the silent client up well within the ten seconds waited below.
  netSetTimeouts(host, second, 300, 600);
  // The client goes without a word: the host times it out.
  netReset(client, atClient);
  ASSERT_TRUE(pump(10, [&] { return hostSaw(NET_EVENT_LOST, second); }, [](const netEvent&) {}));
}

TEST_F(Pair, AClientThatStopsReadingRaisesItsBytesWaiting) {
  connectClient();
  std::vector<uint8_t> m(8000, 3);
  netStats before;
  netConnectionStats(host, atHost, &before);
  // 200 x 8000 = 1,600,000 bytes are queued while the client is not serviced, so nothing is
  // acknowledged and they pile up at the host.
  for (int i = 0; i < 200; i++) netSend(host, atHost, m.data(), int(m.size()));
  netFlush(host);
  netStats after;
  netConnectionStats(host, atHost, &after);
  EXPECT_GT(after.bytesWaiting, 10001u);
  // Bytes count as sent once netSend has taken them, even while they still wait.
  EXPECT_GE(after.bytesSent, before.bytesSent + 200u * 8000u);
}

TEST_F(Pair, AReusedSlotGetsANewHandle) {
  netDestroy(host);
  // The fixture's host has 16 slots. With a single one the second client must get the slot of the
  // first. The port stays the same because connectClient uses it.
  host = netStartHost(port, 1);
  ASSERT_TRUE(host);
  connectClient();
  netConnection old = atHost;
  netClose(client, atClient);
  // The host must have seen the close before the next client comes, as its only slot is taken
  // until then.
  ASSERT_TRUE(pump(5, [&] { return hostSaw(NET_EVENT_CLOSED, old); }, [](const netEvent&) {}));
  netDestroy(client);
  client = nullptr;
  atHost = 0;
  connectClient();
  EXPECT_NE(atHost, old);
  // The low 8 bits of a handle name the slot and the rest changes with each use, which is how an
  // old handle is told from the new one.
  EXPECT_EQ(atHost & 0xFF, old & 0xFF) << "the one slot, taken again";
  uint8_t b = 1;
  EXPECT_FALSE(netSend(host, old, &b, 1)) << "the old handle reaches nobody";
  EXPECT_TRUE(netSend(host, atHost, &b, 1));
  EXPECT_FALSE(netConnectionLive(host, old));
  EXPECT_TRUE(netConnectionLive(host, atHost));
}

TEST_F(Pair, ANameIsLookedUpAndANonsenseAddressRefused) {
  client = netStartClient();
  EXPECT_NE(netConnect(client, "localhost", port), 0u);
  netDestroy(client);
  client = netStartClient();
  EXPECT_EQ(netConnect(client, "", port), 0u);
  // The .invalid domain is reserved and never resolves, so the lookup must fail and give the
  // handle 0.
  EXPECT_EQ(netConnect(client, "no-such-host.invalid", port), 0u);
}

}  // namespace
