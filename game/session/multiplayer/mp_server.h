// The multiplayer host: its peer, the seats' connections, the messages of the clients, the
// joining check, the turnos, saves, chat, pings and the end of a match.
#pragma once

#include <cstdint>

#include "engine/platform/net.h"
#include "engine/text/wtext.h"
#include "game/rules/stream/host_link.h"
#include "game/rules/stream/mp_common.h"

struct mpCursor;

constexpr int MP_SERVER_STATE_STARTED = 6;
constexpr int MP_SERVER_STATE_RUNNING = 10;
constexpr int MP_SERVER_STATE_COUNTDOWN = 25;
constexpr int MP_CLIENT_SEATS = 7;
constexpr int MP_STATS_SAMPLES = 256;
// A seat whose connection holds this much unsent is skipped until it drains.
constexpr uint32_t MP_CONGESTED_BYTES = 10001;
constexpr int MP_EVENTS_PER_TICK = 512;
constexpr float MP_PING_SECONDS = 5.0f;
constexpr float MP_COUNTDOWN_SECONDS = 5.0f;
constexpr int MP_SAVE_MAX = 65534;
constexpr int MP_PASSWORD_SIZE = 16;
constexpr int MP_NAME_SIZE = 32;
constexpr int MP_MAP_PIECE_MAX = 4096;
constexpr int MP_LOBBY_BINDINGS = 16;
// A connection that has neither sent a sound join request nor entered the group lobby is
// pending: it is sent away after MP_PENDING_MS, one address holds at most
// MP_PENDING_PER_ADDRESS of them (a whole party behind one router may connect at the same moment),
// and all of them together at most half the host's connections, so that idle connections never
// take the room of seats and group members.
constexpr uint32_t MP_PENDING_MS = 4000;
constexpr int MP_PENDING_PER_ADDRESS = MP_CLIENT_SEATS + 1;
constexpr int MP_PENDING_MAX = NET_HOST_CONNECTIONS_MAX / 2;
// A seat whose connection is gone keeps its place this long for the character to come back on a
// new connection; then it is expelled, its character kept for a later join in this game.
constexpr uint32_t MP_GHOST_MS = 60000;
// Map pieces: only to a connection that was accepted, at most this many a second (a burst of
// MP_PIECE_BURST), which a download a piece per frame never reaches.
constexpr float MP_PIECES_PER_SECOND = 120.0f;
constexpr float MP_PIECE_BURST = 16.0f;
// The characters of expelled lost seats, kept for their next join.
constexpr int MP_KEPT_CHARACTERS = MP_CLIENT_SEATS;
// The connection of the host's own lobby line: it belongs to no connection.
constexpr netConnection MP_OWN_LINE = 0;

struct netStatsRing {
  int32_t cursor;
  int32_t waiting[MP_STATS_SAMPLES];
  int32_t sent[MP_STATS_SAMPLES];
  int32_t received[MP_STATS_SAMPLES];
};

struct mpLobbyBinding {
  netConnection connection;
  int32_t lineId;
  uint32_t kicked;  // the host kicked this connection: its entries are dropped while the group lasts
};

struct mpPendingConnection {
  netConnection connection;  // 0: a free entry
  uint32_t address;
  uint32_t since;  // platform milliseconds of its arrival
};

// A connection accepted into a game may ask for the served map's pieces.
struct mpDownloadGrant {
  netConnection connection;  // 0: a free entry
  float tokens;              // pieces it may ask for now
  uint32_t lastMs;
};

// The character of a seat expelled after its connection was lost: its save as the host built it
// (the image and its checksum footer), taken by the character's next join.
struct mpKeptCharacter {
  int32_t uniqueId;  // 0: a free entry
  uint32_t keptMs;
  uint8_t* image;
  int32_t size;
};

struct t_mpServer {
  uint32_t running;    // started
  int32_t state;       // matchState: 6 after start, 10 playing, 25 end-of-match countdown
  uint32_t frameWords; // ticked: set by every serverTick, cleared by every game tick
  netPeer* peer;
  netConnection packetConnection;  // the sender of the packet being handled
  // Per seat, the connection that seated it (seat 0 is the host's own and has none).
  netConnection seatConnection[8];
  uint32_t pingOutstanding[8];     // a ping went out and this seat has not answered it
  int32_t packetsReceived;
  int32_t messagesSent;
  int32_t session;
  float countdown;
  float pingTimer;
  uint8_t* servedMap;
  int32_t servedMapSize;
  netStatsRing rings[MP_CLIENT_SEATS];
  uint32_t congested[8];
  mpLobbyBinding lobby[MP_LOBBY_BINDINGS];
  int32_t droppedMessages;  // messages of peers dropped as bad
  mpPendingConnection pending[MP_PENDING_MAX];
  int32_t refusedConnections;  // sent away on arrival or for idling (tests, the log)
  double networkSeconds;    // spent receiving, handling, encoding turnos, sending and flushing
  // Per seat, when its connection was first seen gone (platform milliseconds; 0 while it lives).
  uint32_t seatLostSince[8];
  uint32_t ghostMs;          // how long a lost seat waits for its character (MP_GHOST_MS)
  int32_t expelledGhosts;    // lost seats expelled (tests, the log)
  mpDownloadGrant downloads[MP_CLIENT_SEATS + 1];
  mpKeptCharacter kept[MP_KEPT_CHARACTERS];
  int32_t droppedChats;      // chat lines of connections that hold no seat or lobby line
};
extern t_mpServer gMpServer;

// This machine's own character's unique id (its multiplayer slot's header).
extern int32_t localUniqueId;

void startServer(t_mpServer* server);
void stopServer(t_mpServer* server);
void serverTick();
// Every send of the pass goes out: after the world pass wrote the turnos.
void serverFlush();
void drawNetStats(t_mpServer* server);

// Sends gMpCommon's message: target > 0 that seat, 0 every connection, -1 the sender of the
// packet being handled.
void serverSend(int target);
void serverSendId(int id, int target);
// One received message (the packet whole, its identifier byte first).
void serverHandleMessage(const uint8_t* data, int length);
// The seat the packet's player id names, only when the packet came from that seat's connection.
int readPlayerId(mpCursor& c);
bool checkSessionId(mpCursor& c);

void sendAcceptAndMap(int id);
// The stream of a client seat as its turno. Calls are counted per seat (tests).
constexpr int MP_TURNO_SEATS = 8;
extern uint32_t turnosSent[MP_TURNO_SEATS];
extern int32_t lastTurnoLength[MP_TURNO_SEATS];
void sendTurno(const uint8_t* stream, int length, int seat);
// A client's save, built by the host, sent to that client as a whole file.
void sendSave(int seat, const uint8_t* bytes, int size);
void sendChat(const wchar* text, uint32_t colour, int beep, int scope);
void serverSendColouredChat(const wchar* text, int scope, int which);
// Sends the match result to every client by its team, shows the host's own result and starts
// the end-of-match countdown.
void sendMatchResult(int team);
void sendGameEnded();
// The host's own result banner (0 won, 1 lost, 2 completed), as a client shows the one it is sent.
void showHostMatchBanner(int banner);
void removePlayer(int seat, int reason);
// The world was built again and its seats cleared: the connections that held them must join
// again soon, as new ones must.
void serverSeatsCleared();
void sendLobbyList();
// The host's kick of a member's line: MPID_KICK to that connection alone, the line removed, the
// list sent; later entries from that connection are dropped.
void kickLobbyLine(int32_t lineId);
// The hosted map file as it is served to clients; fatal when missing.
void loadServedMap(const char* fileName);
// The host's save before it leaves: the game's save goes to the save worker (the edited map is
// saved with it), and the host leaves once pollMpGameSave learns it is stored; a failed save
// keeps the host in the game with the save's popup.
void saveMpGameAndMap();
// Each world pass of a host: the answer of saveMpGameAndMap's save, once it is in.
void pollMpGameSave();
