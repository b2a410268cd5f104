// The multiplayer client: its connection to the host, the state machine that joins a game, the
// messages of the host, and the input and chat it sends.
#pragma once

#include <cstdint>

#include "engine/platform/net.h"
#include "engine/text/wtext.h"

struct mpCursor;
struct qv_file;

constexpr int MP_ADDRESS_SIZE = 16;
constexpr float MP_CLIENT_TIMEOUT = 3.0f;
// The save and quit requests: tries and the seconds between them.
constexpr int MP_REQUEST_TRIES = 5;
constexpr float MP_REQUEST_INTERVAL = 5.0f;
// A downloaded map: its size as served, a piece, and what its unpacking may make of it.
constexpr int MP_DOWNLOAD_MAX = 1048576;
constexpr int MP_DOWNLOAD_PIECE_MAX = 4096;
constexpr int MP_DOWNLOAD_UNPACKED_MAX = 16 * 1024 * 1024;
// Connection attempts before the client says the host cannot be reached (with keep trying, and
// after a lost connection), and join requests or session requests without an answer before it
// says the same.
constexpr int MP_CONNECT_TRIES = 1;
constexpr int MP_CONNECT_TRIES_KEEP = 10;
constexpr int MP_RECONNECT_TRIES = 3;
constexpr int MP_ANSWER_TRIES = 5;
// The password prompt's buffer: the host reads at most 15 characters.
constexpr int MP_PASSWORD_UNITS = 16;

enum : int32_t {
  MP_CLIENT_STATE_IDLE = 0,
  MP_CLIENT_STATE_START = 1,
  MP_CLIENT_STATE_PREPARE = 2,
  MP_CLIENT_STATE_CONNECT = 3,
  MP_CLIENT_STATE_CONNECTING = 4,
  MP_CLIENT_STATE_SESSION = 5,
  // Connected and idle: where a back-to-menu request leaves a client, and where a lobby
  // connection stays.
  MP_CLIENT_STATE_CONNECTED_IDLE = 6,
  MP_CLIENT_STATE_JOIN = 7,
  MP_CLIENT_STATE_JOIN_WAIT = 8,
  MP_CLIENT_STATE_MAP_READY = 9,
  MP_CLIENT_STATE_PLAYING = 10,
  MP_CLIENT_STATE_ASK_SAVE = 13,
  MP_CLIENT_STATE_SAVE_AND_LEAVE = 14,
  MP_CLIENT_STATE_ERROR = 20,
  MP_CLIENT_STATE_ERROR_LEAVE = 21,
  MP_CLIENT_STATE_QUITTING = 22,
  MP_CLIENT_STATE_GAME_ENDED = 23,
  MP_CLIENT_STATE_PASSWORD = 26,
  MP_CLIENT_STATE_NEXT_PIECE = 30,
  MP_CLIENT_STATE_PIECE_WAIT = 31,
};

// Popup actions of the client.
enum : int32_t {
  MP_POPUP_PASSWORD = 17,
  MP_POPUP_CONNECTING = 25,
  MP_POPUP_GAME_ENDED = 26,
  MP_POPUP_ERROR = 27,
  MP_POPUP_WAITING = 28,
};

struct t_mpClient {
  int32_t state;
  uint32_t connected;        // peer started
  uint32_t joinWord;         // reconnect: the join request goes as soon as the session id arrives
  uint32_t connectedByMenu;
  char address[MP_ADDRESS_SIZE];
  uint32_t frameWords;       // ticked: cleared by every game tick
  netPeer* peer;
  netConnection connection;
  int32_t packetsReceived;
  int32_t messagesSent;
  float timer;
  int32_t tries;
  int32_t pendingNotice;
  uint32_t accepted;
  int32_t session;
  uint32_t automatic;
  uint32_t keepTrying;
  int32_t mapType;           // of the last accept
  int32_t tickNumber;        // ticks since the peer started (tests)
  // The custom map being downloaded ("buffer map"), with what the accept's header said of it.
  uint8_t* download;
  int32_t downloadTotal;
  int32_t downloadReceived;
  int32_t downloadChecksum;
  int32_t downloadMapId;
  wchar password[MP_PASSWORD_UNITS];  // the prompt's text
  int32_t connectTries;      // connection attempts that timed out in a row
  int32_t answerTries;       // join or session requests that got no answer in a row
  uint32_t reconnecting;     // the connection of a joined game was lost: connecting again
};
extern t_mpClient gMpClient;

// Stores the address (15 characters) and starts connecting (state 1).
void clientConnectTo(t_mpClient* client, const char* address, int automatic);
// When the peer is started: closes the connection, state 0, closes the log.
void clientDisconnect(t_mpClient* client);
// Once per frame while this machine plays as a client.
void clientTick();
// Every send of the frame goes out (after the view pass's input).
void clientFlush();

// The last id sent with clientSendId and how many were sent (tests).
extern int32_t clientLastSentId;
extern int32_t clientSentIds;

void clientSend();
// Sends a message id with this player's id; 80 asks for a full send.
void clientSendId(int id);
// The client's input message to the host; only while playing (state 10).
void clientSendTurno(const uint8_t* message, int length);
void clientSendChat(const wchar* text, uint32_t colour, int beep, int scope);
void clientSendColouredChat(const wchar* text, int scope, int which);
// One message of the host (the packet whole, its identifier byte first).
void clientHandleMessage(const uint8_t* data, int length);
bool loadMapFromServer(mpCursor& c);
// The menus' leave game: the quit request cycle (state 22).
void clientRequestQuit();
// The menus' save and exit, and the host's end countdown: the save, then the quit cycle.
void clientRequestSaveAndExit();
// The in-game menu's save: the save request cycle (state 13).
void clientRequestSave();
// This player's own lobby line to the host.
void sendLobbyEntry();
// The session id of a host's message: false (state 21 for another one) unless it is ours.
bool checkServerSessionId(mpCursor& c);
// The finished download: the sum, the unpacking and the map read without any fatal path. On
// failure the popup (action 27) shows and the client waits in state 20.
bool loadDownloadedMap();
// A save the host sent (the packed file): whether it may replace the slot's file. It must
// unpack within the packed layer's caps, pass its checksum, read whole and belong to this
// client's character.
bool receivedSaveIsSound(const uint8_t* bytes, int size);
// The map read in a mode where every damaged-file text is a refusal: false, nothing kept.
bool loadMapNonFatal(qv_file& file, int32_t mapId);
// Frees the download buffer (every way out of a download).
void freeMapDownload(t_mpClient* client);
// The last match banner a match result showed: 0 won, 1 lost, 2 completed (tests).
extern int32_t matchBannerShown;
// Whether a map name from the host names one of this installation's own maps.
bool isKnownMapName(const char* name);
