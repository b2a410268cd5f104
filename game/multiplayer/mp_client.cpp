// The multiplayer client. Least body: the ids are only counted.
#include "game/multiplayer/mp_client.h"

int32_t clientLastSentId = 0;
int32_t clientSentIds = 0;

void clientSendId(int id) {
  clientLastSentId = id;
  clientSentIds++;
}
