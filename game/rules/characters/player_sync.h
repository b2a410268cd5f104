// The per-player state stream: the head, the room update of the player's room, the
// character's state and the queued messages, written into the seat's own stream.
#pragma once

#include <cstdint>

#include "game/rules/creatures/movement.h"

struct player;
struct playerMessageQueue;
struct prota;
struct questLog;
struct bicho;

// Ids of the stream's records and of the prota state message's sub-messages.
enum : uint8_t {
  STREAM_PROTA_STATE = 5,
  STREAM_SOUND = 37,
  PROTA_SUB_STATE = 6,
  PROTA_SUB_ITEMS = 3,
  PROTA_SUB_VISITED = 22,
  PROTA_SUB_LAMPS = 23,
  PROTA_SUB_MOVE_HEAD = 7,
  PROTA_SUB_SHORTCUTS_A = 10,
  PROTA_SUB_SHORTCUTS_B = 39,
  PROTA_SUB_HEALTH = 11,
  PROTA_SUB_QUEST_LOG = 12,
  PROTA_SUB_HEAD = 38,
  PROTA_SUB_ESTADISTICAS = 33,
  PROTA_SUB_TRAP = 36,
  PROTA_STATE_END = 99,
};

// Writes one seat's stream and delivers it: seat 0's into the game view's frame, a client
// seat's as its turno. The stream is sent whole when the seat's resync is set (a new seat, a
// room change, the two-second pulse) or the pass's forceFullSync is; otherwise only what
// differs from the last-sent copies. 1 when anything beyond the head was written, else 0 and
// nothing is delivered.
int writePlayerSync(player* seat);
// The prota state message (5, its sub-messages, 99) into the current stream; 0 and no trace
// when no sub-message had anything to say.
int writeProtaStateMsg(prota* p);
// Sub-message 11: the body's maximum health and health, which become the head's last-sent
// copies; the head is then marked for sending.
void writeHealthMsg(prota* p);
// Sub-message 11 after its id, into the head's health copies (the view's copy of a character).
void readHealthMsg(prota* p);
// The 24-byte movement block of a creature as sub-message 7 carries it: the jump, climb and
// stairs bytes, the armed byte, the walking, jump and climb speeds, four zero bytes.
void packMoveHead(const bicho* b, uint8_t out[24]);
// The block as the view moves its own body with it: the movement values and whether an aim may
// start.
struct movementAbilities {
  humanoidMoveParams move;
  uint8_t armed;
};
void unpackMoveHead(const uint8_t in[24], movementAbilities* out);
// At most one queued message: the first undelivered entry, which is then emptied; when none is
// left the queue's count goes back to 0. 1 when one was written.
int writeQueuedMessage(playerMessageQueue& queue);
// Sub-message 12 of the prota state message; clears the log's dirty flag.
void writeQuestLogMsg(questLog& log);
