// The per-player state stream. Least body: the stream is left empty until its writer is built.
#include "game/characters/player_sync.h"

#include "game/characters/players.h"

int writePlayerSync(player* seat) {
  resetSyncBuffer(&seat->stream);
  return 0;
}
