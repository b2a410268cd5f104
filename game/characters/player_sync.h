// The per-player state stream: the head, the room update of the player's room, the
// character's state and the queued messages, written into the seat's own stream.
#pragma once

#include <cstdint>

struct player;
struct playerMessageQueue;
struct questLog;

// Writes one seat's stream; 1 when anything beyond the head was written, else 0 and the
// stream is left empty.
int writePlayerSync(player* seat);
// At most one queued message: the first undelivered entry, which is then emptied; when none is
// left the queue's count goes back to 0. 1 when one was written.
int writeQueuedMessage(playerMessageQueue& queue);
// Sub-message 12 of the prota state message; clears the log's dirty flag.
void writeQuestLogMsg(questLog& log);
