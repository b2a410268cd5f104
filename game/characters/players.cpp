// Player seats (least body: the list and the seat of a creature).
#include "game/characters/players.h"

#include "game/characters/prota.h"
#include "game/creatures/bicho.h"

t_players players;
int32_t scalingPlayerCount = 1;

player* playerOfBicho(const bicho* b) {
  if (!b || b->protaId == 0) return nullptr;
  for (int i = 0; i < players.count; i++)
    if (players.seats[i].protaId == b->protaId) return &players.seats[i];
  return nullptr;
}

bicho* bichoOfPlayer(const player* seat) {
  return seat && seat->protaPtr ? seat->protaPtr->creature : nullptr;
}
