// webLobby: the state of the web-service requests (lobby, published games, statistics).
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

constexpr int LOBBY_NICK_SIZE = 16;

// A finished web request's result for the game: an item bought or given (kind 2) or a message
// (kind 3). It comes from another machine and is checked before use.
enum : int32_t { WEB_RESULT_NONE = 0, WEB_RESULT_ITEM = 2, WEB_RESULT_MESSAGE = 3 };
struct webResult {
  int32_t kind;
  int32_t itemTypeId;
  int32_t modifier, quantity, charges, quality;
  int32_t values[2];  // two further item values
  int32_t messageId;
};

struct t_webLobby {
  wchar nick[LOBBY_NICK_SIZE];  // the own lobby nickname
  uint32_t busy;                // a web-service request is running
  webResult result;             // filled by the requests; cleared by whoever used it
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

void clearWebResult(t_webLobby& lobby);
// The result's consistency check. Least body until the requests are built: every result passes.
bool webResultConsistent(const webResult& result);
