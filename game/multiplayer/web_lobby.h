// webLobby: the state of the web-service requests (lobby, published games, statistics).
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

constexpr int LOBBY_NICK_SIZE = 16;

struct t_webLobby {
  wchar nick[LOBBY_NICK_SIZE];  // the own lobby nickname
  uint32_t busy;                // a web-service request is running
};
extern t_webLobby webLobby;

// Start-up forgets the nickname of an earlier session.
void clearLobbyNickname(t_webLobby& lobby);
// Starts the public-address detection thread. Least body until the requests are built.
void startIpDetection(t_webLobby* lobby);
