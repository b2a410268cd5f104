// The client session. Least bodies: the state words move as the client would move them.
#include "game/multiplayer/mp_client.h"
#include "engine/text/wtext.h"

#include <cstring>

#include "engine/core/utils.h"

t_mpClient gMpClient;

void clientConnectTo(t_mpClient* client, const char* address, int automatic) {
  copyString(client->address, MP_ADDRESS_SIZE, address);
  client->state = 1;
}

void clientDisconnect(t_mpClient* client) {
  if (!client->connected) return;
  client->connected = 0;
  client->state = 0;
}

int32_t clientLastSentId = 0;
int32_t clientSentIds = 0;

void clientSendId(int id) {
  clientLastSentId = id;
  clientSentIds++;
}

uint8_t clientLastTurno[MP_CLIENT_MESSAGE_MAX];
int32_t clientLastTurnoLength = 0;
uint32_t clientTurnosSent = 0;

void clientSendTurno(const uint8_t* message, int length) {
  if (length < 0 || length > MP_CLIENT_MESSAGE_MAX) return;
  std::memcpy(clientLastTurno, message, size_t(length));
  clientLastTurnoLength = length;
  clientTurnosSent++;
}

sentChatLine lastClientChat;

void clientSendColouredChat(const char16_t* text, int scope, int which) {
  wcopy(lastClientChat.text, 256, text);
  lastClientChat.scope = scope;
  lastClientChat.colour = which == 0 ? CHAT_COLOUR_YELLOW : CHAT_COLOUR_GREEN;
  lastClientChat.count++;
}
