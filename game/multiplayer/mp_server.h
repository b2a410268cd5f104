// The multiplayer host: its session and the messages it sends to the clients. Least body until
// the host is built: the match result is only remembered.
#pragma once

#include <cstdint>

// The winning team of the match being played, 0 while it goes on.
extern int32_t matchResultTeam;

// Sends the match result to every client by its team, shows the host's own result and starts
// the end-of-match countdown.
void sendMatchResult(int team);

constexpr int MP_PORT = 61234;
constexpr int MP_SERVER_STATE_STARTED = 6;
constexpr int MP_SERVER_STATE_RUNNING = 10;

// The server session object: running word, state word and the per-frame words the game tick
// clears. Least body: no peer is created.
struct t_mpServer {
  uint32_t running;
  int32_t state;
  uint32_t frameWords;
};
extern t_mpServer gMpServer;

void startServer(t_mpServer* server);
void stopServer(t_mpServer* server);
void drawNetStats(t_mpServer* server);

// The stream of a client seat as its turno message. Least body: nothing goes out; the calls
// are counted per seat, so a pass that had nothing for a seat is seen to send nothing.
constexpr int MP_TURNO_SEATS = 8;
extern uint32_t turnosSent[MP_TURNO_SEATS];
extern int32_t lastTurnoLength[MP_TURNO_SEATS];
void sendTurno(const uint8_t* stream, int length, int seat);

// The host's network step of the world pass. Least body until the host is built: the input
// messages the receive left in client seats' buffers are applied, as the receive does when a
// client's turno arrives.
void serverTick();

// A client's save, built by the host, sent to that client as a whole file. Least body: nothing
// is sent.
void sendSave(int seat, const uint8_t* bytes, int size);

// A chat line as the last sender call gave it: text, scope and colour, and the calls made.
struct sentChatLine {
  char16_t text[256];
  int32_t scope;
  uint32_t colour;
  int32_t count;
};
constexpr uint32_t CHAT_COLOUR_GREEN = 0x8AFF00, CHAT_COLOUR_YELLOW = 0xFFFF00;
// Sends a chat line of the host to every client, green (which 0) or yellow. Least body: the
// line, its scope and its colour are recorded in lastServerChat.
extern sentChatLine lastServerChat;
void serverSendColouredChat(const char16_t* text, int scope, int which);
