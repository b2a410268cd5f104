// UDP peers over ENet: one channel, reliable ordered messages, connection handles with slot
// generations, and the byte counts the library does not keep for us.
#include "engine/platform/net.h"

#include <enet/enet.h>

#include <cstdint>
#include <cstring>

uint32_t netOversizedSends = 0;

namespace {

constexpr int SLOT_MAX = 255;

struct slotRecord {
  uint32_t generation;
  uint32_t live;     // connected and not yet reported gone
  uint32_t closing;  // this side closed it: its end is "closed"
  uint32_t sent;
  uint32_t received;
};

bool libraryUp = false;

}  // namespace

struct netPeer {
  ENetHost* host;
  slotRecord slots[SLOT_MAX];
};

static netConnection makeHandle(int slot, uint32_t generation) {
  return (generation & 0xFFFFFF) << 8 | uint32_t(slot + 1);
}

static int slotOf(const netPeer* peer, netConnection c) {
  if (!peer || !peer->host || c == 0) return -1;
  int slot = int(c & 0xFF) - 1;
  if (slot < 0 || size_t(slot) >= peer->host->peerCount || slot >= SLOT_MAX) return -1;
  if ((peer->slots[slot].generation & 0xFFFFFF) != (c >> 8)) return -1;
  return slot;
}

static ENetPeer* enetPeerOf(const netPeer* peer, netConnection c) {
  int slot = slotOf(peer, c);
  return slot < 0 ? nullptr : &peer->host->peers[slot];
}

bool netInit() {
  if (libraryUp) return true;
  if (enet_initialize() != 0) return false;
  libraryUp = true;
  return true;
}

static netPeer* makePeer(const ENetAddress* address, int connections) {
  if (!netInit()) return nullptr;
  if (connections < 1) connections = 1;
  if (connections > NET_HOST_CONNECTIONS_MAX) connections = NET_HOST_CONNECTIONS_MAX;
  ENetHost* host = enet_host_create(address, size_t(connections), 1, 0, 0);
  if (!host) return nullptr;
  host->maximumPacketSize = NET_PACKET_MAX;
  host->maximumWaitingData = NET_WAITING_DATA_MAX;
  auto* peer = new netPeer{};
  peer->host = host;
  return peer;
}

netPeer* netStartHost(int port, int maxConnections) {
  ENetAddress address;
  address.host = ENET_HOST_ANY;
  address.port = enet_uint16(port);
  return makePeer(&address, maxConnections);
}

netPeer* netStartClient() { return makePeer(nullptr, 1); }

void netDestroy(netPeer* peer) {
  if (!peer) return;
  if (peer->host) {
    for (size_t i = 0; i < peer->host->peerCount; i++) {
      ENetPeer* p = &peer->host->peers[i];
      if (p->state == ENET_PEER_STATE_CONNECTED || p->state == ENET_PEER_STATE_CONNECTING ||
          p->state == ENET_PEER_STATE_CONNECTION_SUCCEEDED || p->state == ENET_PEER_STATE_CONNECTION_PENDING)
        enet_peer_disconnect_now(p, NET_CLOSE_MARK);
    }
    enet_host_flush(peer->host);
    enet_host_destroy(peer->host);
  }
  delete peer;
}

static bool isOpen(const ENetPeer* p) {
  return p->state == ENET_PEER_STATE_CONNECTED || p->state == ENET_PEER_STATE_CONNECTING ||
         p->state == ENET_PEER_STATE_CONNECTION_SUCCEEDED || p->state == ENET_PEER_STATE_CONNECTION_PENDING ||
         p->state == ENET_PEER_STATE_DISCONNECT_LATER || p->state == ENET_PEER_STATE_DISCONNECTING ||
         p->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || p->state == ENET_PEER_STATE_ACKNOWLEDGING_DISCONNECT;
}

void netDestroyAfterSends(netPeer* peer, uint32_t waitMs) {
  if (!peer) return;
  if (peer->host) {
    for (size_t i = 0; i < peer->host->peerCount; i++) {
      ENetPeer* p = &peer->host->peers[i];
      if (p->state == ENET_PEER_STATE_CONNECTED)
        enet_peer_disconnect_later(p, NET_CLOSE_MARK);
      else if (p->state != ENET_PEER_STATE_DISCONNECT_LATER && isOpen(p))
        enet_peer_disconnect_now(p, NET_CLOSE_MARK);
    }
    const enet_uint32 start = enet_time_get();
    for (;;) {
      bool open = false;
      for (size_t i = 0; i < peer->host->peerCount && !open; i++) open = isOpen(&peer->host->peers[i]);
      if (!open || enet_time_get() - start >= waitMs) break;
      ENetEvent e;
      if (enet_host_service(peer->host, &e, 5) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
  }
  netDestroy(peer);
}

netConnection netConnect(netPeer* peer, const char* host, int port) {
  if (!peer || !peer->host || !host || !host[0]) return 0;
  ENetAddress address;
  // A dotted address is taken as it stands; anything else is a name, looked up once here.
  if (enet_address_set_host_ip(&address, host) != 0 && enet_address_set_host(&address, host) != 0) return 0;
  address.port = enet_uint16(port);
  ENetPeer* p = enet_host_connect(peer->host, &address, 1, 0);
  if (!p) return 0;
  int slot = int(p - peer->host->peers);
  if (slot >= SLOT_MAX) {
    enet_peer_reset(p);
    return 0;
  }
  slotRecord& s = peer->slots[slot];
  s.generation++;
  s.live = 0;
  s.closing = 0;
  s.sent = s.received = 0;
  netConnection c = makeHandle(slot, s.generation);
  p->data = reinterpret_cast<void*>(uintptr_t(c));
  return c;
}

void netClose(netPeer* peer, netConnection connection) {
  ENetPeer* p = enetPeerOf(peer, connection);
  if (!p) return;
  peer->slots[p - peer->host->peers].closing = 1;
  enet_peer_disconnect(p, NET_CLOSE_MARK);
}

void netReset(netPeer* peer, netConnection connection) {
  ENetPeer* p = enetPeerOf(peer, connection);
  if (!p) return;
  slotRecord& s = peer->slots[p - peer->host->peers];
  s.live = 0;
  s.generation++;
  enet_peer_reset(p);
}

// The connection's slot forgets it: its handle is no longer live, and no event names it again.
static ENetPeer* forgetConnection(netPeer* peer, netConnection connection) {
  ENetPeer* p = enetPeerOf(peer, connection);
  if (!p) return nullptr;
  slotRecord& s = peer->slots[p - peer->host->peers];
  s.live = 0;
  s.closing = 0;
  s.generation++;
  p->data = nullptr;
  return p;
}

void netCloseNow(netPeer* peer, netConnection connection) {
  if (ENetPeer* p = forgetConnection(peer, connection)) enet_peer_disconnect_now(p, NET_CLOSE_MARK);
}

void netCloseAfterSends(netPeer* peer, netConnection connection) {
  ENetPeer* p = forgetConnection(peer, connection);
  if (!p) return;
  enet_peer_timeout(p, 0, 500, 3000);
  enet_peer_disconnect_later(p, NET_CLOSE_MARK);
}

uint32_t netConnectionAddress(const netPeer* peer, netConnection connection) {
  int slot = slotOf(peer, connection);
  return slot < 0 ? 0 : uint32_t(peer->host->peers[slot].address.host);
}

bool netConnectionLive(const netPeer* peer, netConnection connection) {
  int slot = slotOf(peer, connection);
  return slot >= 0 && peer->slots[slot].live && peer->host->peers[slot].state == ENET_PEER_STATE_CONNECTED;
}

void netSetTimeouts(netPeer* peer, netConnection connection, uint32_t minimumMs, uint32_t maximumMs) {
  ENetPeer* p = enetPeerOf(peer, connection);
  if (p) enet_peer_timeout(p, 0, minimumMs, maximumMs);
}

bool netReceive(netPeer* peer, netEvent* event) {
  std::memset(event, 0, sizeof *event);
  if (!peer || !peer->host) return false;
  ENetEvent e;
  while (enet_host_service(peer->host, &e, 0) > 0) {
    int slot = int(e.peer - peer->host->peers);
    if (slot < 0 || slot >= SLOT_MAX) {
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      continue;
    }
    slotRecord& s = peer->slots[slot];
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        // A client's own connect already has its handle; a host's new connection takes the
        // slot's next generation.
        netConnection c = netConnection(uintptr_t(e.peer->data));
        if (c == 0 || slotOf(peer, c) != slot) {
          s.generation++;
          s.sent = s.received = 0;
          c = makeHandle(slot, s.generation);
          e.peer->data = reinterpret_cast<void*>(uintptr_t(c));
        }
        s.live = 1;
        s.closing = 0;
        event->kind = NET_EVENT_CONNECTED;
        event->connection = c;
        return true;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        netConnection c = netConnection(uintptr_t(e.peer->data));
        // A connection this side sent away after its last sends: already forgotten.
        if (c == 0) continue;
        event->kind = (e.data == NET_CLOSE_MARK || s.closing) ? NET_EVENT_CLOSED : NET_EVENT_LOST;
        event->connection = c;
        e.peer->data = nullptr;
        s.live = 0;
        s.closing = 0;
        s.generation++;
        return true;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        netConnection c = netConnection(uintptr_t(e.peer->data));
        if (!s.live || slotOf(peer, c) != slot) {
          enet_packet_destroy(e.packet);
          continue;
        }
        s.received += uint32_t(e.packet->dataLength);
        event->kind = NET_EVENT_PACKET;
        event->connection = c;
        event->data = e.packet->data;
        event->length = int32_t(e.packet->dataLength);
        event->packet = e.packet;
        return true;
      }
      default: break;
    }
  }
  return false;
}

void netReleaseEvent(netEvent* event) {
  if (event->packet) enet_packet_destroy(static_cast<ENetPacket*>(event->packet));
  event->packet = nullptr;
  event->data = nullptr;
}

static ENetPacket* makePacket(const void* data, int length, bool reliable) {
  if (length <= 0) return nullptr;
  if (length > NET_PACKET_MAX) {
    netOversizedSends++;
    return nullptr;
  }
  return enet_packet_create(data, size_t(length), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
}

bool netSend(netPeer* peer, netConnection connection, const void* data, int length, bool reliable) {
  ENetPeer* p = enetPeerOf(peer, connection);
  if (!p || p->state != ENET_PEER_STATE_CONNECTED) {
    if (length > NET_PACKET_MAX) netOversizedSends++;
    return false;
  }
  ENetPacket* packet = makePacket(data, length, reliable);
  if (!packet) return false;
  if (enet_peer_send(p, 0, packet) != 0) {
    enet_packet_destroy(packet);
    return false;
  }
  peer->slots[p - peer->host->peers].sent += uint32_t(length);
  return true;
}

int netBroadcast(netPeer* peer, const void* data, int length, bool reliable) {
  if (!peer || !peer->host) return 0;
  if (length > NET_PACKET_MAX) {
    netOversizedSends++;
    return 0;
  }
  int sent = 0;
  for (size_t i = 0; i < peer->host->peerCount && i < size_t(SLOT_MAX); i++) {
    if (!peer->slots[i].live) continue;
    netConnection c = netConnection(uintptr_t(peer->host->peers[i].data));
    if (c && netSend(peer, c, data, length, reliable)) sent++;
  }
  return sent;
}

void netFlush(netPeer* peer) {
  if (peer && peer->host) enet_host_flush(peer->host);
}

bool netConnectionStats(const netPeer* peer, netConnection connection, netStats* out) {
  std::memset(out, 0, sizeof *out);
  int slot = slotOf(peer, connection);
  if (slot < 0) return false;
  ENetPeer* p = &peer->host->peers[slot];
  uint32_t waiting = p->reliableDataInTransit;
  for (ENetListIterator it = enet_list_begin(&p->outgoingCommands); it != enet_list_end(&p->outgoingCommands);
       it = enet_list_next(it))
    waiting += reinterpret_cast<ENetOutgoingCommand*>(it)->fragmentLength;
  out->bytesWaiting = waiting;
  out->bytesSent = peer->slots[slot].sent;
  out->bytesReceived = peer->slots[slot].received;
  out->roundTrip = float(p->roundTripTime + p->roundTripTimeVariance) / 1000.0f;
  return true;
}
