// The group lobby's lines. Least body: ids are counted, no line is kept.
#include "game/multiplayer/group_lobby.h"

t_lobbyLines lobbyLines;
int32_t ownLobbyLineId = 0;

static int32_t nextLobbyLineId = 0;

int32_t lobbyLineId() { return ++nextLobbyLineId; }

void addLobbyLine(const lobbyLine&) {}

void removeLobbyLine(int32_t) {}

int32_t groupChatLines = 0;

void addChatMessage(const wchar*, uint32_t) { groupChatLines++; }
