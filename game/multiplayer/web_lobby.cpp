// The web-services state object. The requests and their worker threads come with the lobby.
#include "game/multiplayer/web_lobby.h"

t_webLobby webLobby;
t_publishedGames publishedGames;

void clearLobbyNickname(t_webLobby& lobby) { lobby.nick[0] = 0; }

void startIpDetection(t_webLobby* lobby) {}

void clearWebResult(t_webLobby& lobby) { lobby.result = webResult{}; }

bool webResultConsistent(const webResult&) { return true; }
