// The host and client session objects as the game shell drives them. Least bodies until the
// host and the client are built: their state words, with no network behind them.
#pragma once

#include <cstdint>

constexpr int MP_ADDRESS_SIZE = 16;
constexpr int MP_PORT = 61234;
constexpr int MP_SERVER_STATE_STARTED = 6;
constexpr int MP_SERVER_STATE_RUNNING = 10;
constexpr int MP_CLIENT_STATE_LEAVING = 6;

struct t_mpServer {
  uint32_t running;
  int32_t state;
  uint32_t frameWords;  // per-frame words, cleared by every game tick
};
extern t_mpServer gMpServer;

struct t_mpClient {
  int32_t state;  // 0 not connected
  uint32_t connected;
  uint32_t joinWord;
  uint32_t connectedByMenu;
  char address[MP_ADDRESS_SIZE];
  uint32_t frameWords;
};
extern t_mpClient gMpClient;

void startServer(t_mpServer* server);
void stopServer(t_mpServer* server);
void drawNetStats(t_mpServer* server);
void clientConnectTo(t_mpClient* client, const char* address, int automatic);
void clientDisconnect(t_mpClient* client);
