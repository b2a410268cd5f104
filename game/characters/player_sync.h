// The per-player state stream: the head, the room update of the player's room, the
// character's state and the queued messages, written into the seat's own stream.
#pragma once

struct player;

// Writes one seat's stream; 1 when anything beyond the head was written, else 0 and the
// stream is left empty.
int writePlayerSync(player* seat);
