// The multiplayer host. Least body: the result is kept so the match rules stop scoring.
#include "game/multiplayer/mp_server.h"
#include "engine/text/wtext.h"

#include "game/characters/player_input.h"
#include "game/characters/players.h"

// Stands in for the host's network side: match result, turno counts and the last chat line go into
// globals that other code can read back. Only serverTick passes work on, to the player input code.
int32_t matchResultTeam = 0;

void sendMatchResult(int team) { matchResultTeam = team; }

t_mpServer gMpServer;

void startServer(t_mpServer* server) {
  // A repeated start returns here, so a state reached since the first start is kept.
  if (server->running) return;
  server->running = 1;
  server->state = MP_SERVER_STATE_STARTED;
}

void stopServer(t_mpServer* server) {
  server->running = 0;
  server->state = 0;
}

void drawNetStats(t_mpServer* server) {}

uint32_t turnosSent[MP_TURNO_SEATS];
int32_t lastTurnoLength[MP_TURNO_SEATS];

void sendTurno(const uint8_t*, int length, int seat) {
  // An out-of-range seat is dropped before either array is indexed.
  if (seat < 0 || seat >= MP_TURNO_SEATS) return;
  turnosSent[seat]++;
  lastTurnoLength[seat] = length;
}

void serverTick() {
  // Starts at 1, so seat 0 is not processed here.
  for (int i = 1; i < players.count && i < PLAYER_MAX; i++) processPlayerInput(&players.seats[i]);
}

void sendSave(int, const uint8_t*, int) {}

sentChatLine lastServerChat;

void serverSendColouredChat(const char16_t* text, int scope, int which) {
  wcopy(lastServerChat.text, 256, text);
  lastServerChat.scope = scope;
  lastServerChat.colour = which == 0 ? CHAT_COLOUR_GREEN : CHAT_COLOUR_YELLOW;
  lastServerChat.count++;
}
