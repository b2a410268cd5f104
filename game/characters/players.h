// Player seats. Least body: the seat fields and lookups that the creature code reads; the
// seat update and the end-of-pass stream step come with the seat code.
#pragma once

#include <cstdint>

struct prota;
struct bicho;

constexpr int PLAYER_MAX = 8;

struct player {
  prota* protaPtr;
  uint32_t protaId;
  int32_t roomChangeCount;  // the change counter that markBichoPlayerChanged raises
  int32_t team;             // multiplayer side of the seat, 0 none
  uint32_t paused;          // non-zero while that player's game is paused
};

struct t_players {
  player seats[PLAYER_MAX];
  int32_t count;
};
extern t_players players;

// The number of players that creature strength scales with.
extern int32_t scalingPlayerCount;

// The seat whose character owns the creature; null for creatures of the world.
player* playerOfBicho(const bicho* b);
// The body of the seat's character; null when the seat has none.
bicho* bichoOfPlayer(const player* seat);
