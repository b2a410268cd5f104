// The multiplayer client: its session and the messages it sends to the host. Least body until
// the client is built.
#pragma once

#include <cstdint>

// The last id sent with clientSendId and how many were sent, until the client sends them.
extern int32_t clientLastSentId;
extern int32_t clientSentIds;

// Sends a message id to the host; 80 asks for a full send.
void clientSendId(int id);
