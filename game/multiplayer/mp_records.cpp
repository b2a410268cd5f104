// The pending-message queue. The other kinds, the player records and the match rules are
// still to come.
#include "game/multiplayer/mp_records.h"

bool queuePlayerMessage(playerMessageQueue* queue, int32_t value, int32_t kind) {
  if (queue->count >= PLAYER_QUEUE_MAX) return false;
  queue->values[queue->count] = value;
  queue->kinds[queue->count] = kind;
  queue->extras[queue->count] = 0;
  ++queue->count;
  return true;
}

bool queueLogroUnlock(playerMessageQueue* queue, int32_t logro) {
  return queuePlayerMessage(queue, logro, QUEUE_LOGRO_UNLOCK);
}
