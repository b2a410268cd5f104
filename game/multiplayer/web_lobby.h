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

// The published games the lobby lists: three texts per entry. Least body until the lobby
// requests fill it.
constexpr int PUBLISHED_GAME_MAX = 64;
struct publishedGame {
  wchar* texts[3];
};
struct t_publishedGames {
  publishedGame entries[PUBLISHED_GAME_MAX];
  int32_t count;
};
extern t_publishedGames publishedGames;

// Start-up forgets the nickname of an earlier session.
void clearLobbyNickname(t_webLobby& lobby);
// Starts the public-address detection thread. Least body until the requests are built.
void startIpDetection(t_webLobby* lobby);
