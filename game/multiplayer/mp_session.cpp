// The session objects. Least bodies: the state words move as the host and client would move
// them; no peer is created.
#include "game/multiplayer/mp_session.h"

#include <cstring>

t_mpServer gMpServer;
t_mpClient gMpClient;

void startServer(t_mpServer* server) {
  if (server->running) return;
  server->running = 1;
  server->state = MP_SERVER_STATE_STARTED;
}

void stopServer(t_mpServer* server) {
  server->running = 0;
  server->state = 0;
}

void drawNetStats(t_mpServer* server) {}

void clientConnectTo(t_mpClient* client, const char* address, int automatic) {
  std::strncpy(client->address, address ? address : "", MP_ADDRESS_SIZE - 1);
  client->address[MP_ADDRESS_SIZE - 1] = 0;
  client->state = 1;
}

void clientDisconnect(t_mpClient* client) {
  if (!client->connected) return;
  client->connected = 0;
  client->state = 0;
}
