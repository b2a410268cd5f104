// webLobby: the state of the web-service requests (lobby, published games, statistics).
#pragma once

#include "engine/text/wtext.h"

constexpr int LOBBY_NICK_SIZE = 16;

struct t_webLobby {
  wchar nick[LOBBY_NICK_SIZE];  // the own lobby nickname
};
extern t_webLobby webLobby;

// Start-up forgets the nickname of an earlier session.
void clearLobbyNickname(t_webLobby& lobby);
