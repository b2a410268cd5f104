// The multiplayer client session. Least body until the client is built: its state words, with
// no network behind them.
#pragma once

#include <cstdint>

#include "game/multiplayer/mp_server.h"

constexpr int MP_ADDRESS_SIZE = 16;
constexpr int MP_CLIENT_STATE_LEAVING = 6;

struct t_mpClient {
  int32_t state;  // 0 not connected
  uint32_t connected;
  uint32_t joinWord;
  uint32_t connectedByMenu;
  char address[MP_ADDRESS_SIZE];
  uint32_t frameWords;  // cleared by every game tick
};
extern t_mpClient gMpClient;

// Stores the address and starts connecting (state 1).
void clientConnectTo(t_mpClient* client, const char* address, int automatic);
// When connected: state 0.
void clientDisconnect(t_mpClient* client);

// The last id sent with clientSendId and how many were sent, until the client sends them.
extern int32_t clientLastSentId;
extern int32_t clientSentIds;

// Sends a message id to the host; 80 asks for a full send.
void clientSendId(int id);

// Sends the client's input message to the host. Least body: the message is kept, not sent.
constexpr int MP_CLIENT_MESSAGE_MAX = 65536;
extern uint8_t clientLastTurno[MP_CLIENT_MESSAGE_MAX];
extern int32_t clientLastTurnoLength;
extern uint32_t clientTurnosSent;
void clientSendTurno(const uint8_t* message, int length);


// Sends a chat line to the host, yellow (which 0) or green. Least body: the line, its scope and
// its colour are recorded in lastClientChat.
extern sentChatLine lastClientChat;
void clientSendColouredChat(const char16_t* text, int scope, int which);
