// UDP peers: a host for several connections or a client for one, reliable ordered messages on
// one channel, the connection events and per-connection figures. The only code that knows ENet.
#pragma once

#include <cstdint>

// The largest message either side sends or takes: a larger send is refused (logged by the
// caller, counted here); a larger arriving one is discarded by the library and its sender
// times out.
constexpr int NET_PACKET_MAX = 66560;
// A host takes this many connections at once: the multiplayer host lets connections that have not
// joined hold only part of them, so seats and group members always find room.
constexpr int NET_HOST_CONNECTIONS_MAX = 32;
constexpr int NET_WAITING_DATA_MAX = 4 * 1024 * 1024;
// The data of a disconnection this side asked for: the other side sees "closed", not "lost".
constexpr uint32_t NET_CLOSE_MARK = 1;

// A connection handle: its slot and the slot's generation, so a new connection in a reused slot
// is never taken for the old one. 0 is no connection.
typedef uint32_t netConnection;

enum : int32_t {
  NET_EVENT_NONE = 0,
  NET_EVENT_CONNECTED = 1,
  NET_EVENT_CLOSED = 2,  // the other side closed it (the close mark)
  NET_EVENT_LOST = 3,    // timed out, or closed without the mark
  NET_EVENT_PACKET = 4,
};

struct netEvent {
  int32_t kind;
  netConnection connection;
  const uint8_t* data;  // NET_EVENT_PACKET: the message, valid until netReleaseEvent
  int32_t length;
  void* packet;
};

struct netStats {
  uint32_t bytesWaiting;   // data in transit and commands still queued
  uint32_t bytesSent;      // counted by the adapter since the connection began
  uint32_t bytesReceived;
  float roundTrip;         // seconds: the mean round trip plus its variance
};

struct netPeer;

// Starts the library once per process; false when it cannot.
bool netInit();
// A host on the port of any local address for at most maxConnections (16 at most); null when
// the port cannot be taken.
netPeer* netStartHost(int port, int maxConnections);
// A client for one connection on any port.
netPeer* netStartClient();
// Closes every connection with the close mark, flushes and destroys the peer.
void netDestroy(netPeer* peer);
// As netDestroy, but what was sent first reaches the other sides: every connection closes once
// its sends are delivered, waiting at most waitMs for the slowest.
void netDestroyAfterSends(netPeer* peer, uint32_t waitMs);

// A dotted address is parsed without a lookup; a host name is looked up once. 0 when the
// address cannot be resolved or no slot is free.
netConnection netConnect(netPeer* peer, const char* host, int port);
// Closes with the close mark (the event comes when the other side confirms).
void netClose(netPeer* peer, netConnection connection);
// Drops the connection at once, without telling the other side (a connect that timed out).
void netReset(netPeer* peer, netConnection connection);
// Sends the other side away at once (told once, without waiting for its answer): the slot is free
// on return and no event follows.
void netCloseNow(netPeer* peer, netConnection connection);
// Closes with the close mark once what was sent to it is delivered: it takes no further sends,
// its packets are discarded, and no event follows. A side that does not answer is dropped
// within a few seconds.
void netCloseAfterSends(netPeer* peer, netConnection connection);
// The other side's IPv4 address as the library keeps it (network byte order); 0 when gone.
uint32_t netConnectionAddress(const netPeer* peer, netConnection connection);
bool netConnectionLive(const netPeer* peer, netConnection connection);
// How long an unanswered connection lasts before it is lost (the library's own range otherwise).
void netSetTimeouts(netPeer* peer, netConnection connection, uint32_t minimumMs, uint32_t maximumMs);

// The next event, without waiting; false when none is left. A packet must be released.
bool netReceive(netPeer* peer, netEvent* event);
void netReleaseEvent(netEvent* event);

// Reliable ordered on channel 0 (or unreliable); false for a message above NET_PACKET_MAX, an
// empty one, or a connection that is gone.
bool netSend(netPeer* peer, netConnection connection, const void* data, int length, bool reliable = true);
// To every live connection; the number it went to.
int netBroadcast(netPeer* peer, const void* data, int length, bool reliable = true);
// Once per frame after the sends.
void netFlush(netPeer* peer);

bool netConnectionStats(const netPeer* peer, netConnection connection, netStats* out);
// Sends refused for their size since the start.
extern uint32_t netOversizedSends;
