// The group lobby's lines: one per member of a hosted group. Least body until the lobby is
// built: a counter of line ids and an empty list the host keeps and sends.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

constexpr int LOBBY_LINE_MAX = 8;
constexpr int LOBBY_TEXT_UNITS = 16;

struct lobbyLine {
  int32_t id;
  int32_t statusTextId;
  int32_t level;
  wchar nick[LOBBY_TEXT_UNITS];
  wchar characterName[LOBBY_TEXT_UNITS];
};

struct t_lobbyLines {
  lobbyLine lines[LOBBY_LINE_MAX];
  int32_t count;
  uint8_t flag;
  int32_t value;
};
extern t_lobbyLines lobbyLines;

// The next line id the host hands out.
int32_t lobbyLineId();
// The host's own line id (belongs to no connection); 0 until the lobby makes one.
extern int32_t ownLobbyLineId;
// Adds or updates a line; least body: nothing is kept.
void addLobbyLine(const lobbyLine& line);
void removeLobbyLine(int32_t id);
// A line of the groups chat; least body: the lines are counted.
extern int32_t groupChatLines;
void addChatMessage(const wchar* text, uint32_t colour);
