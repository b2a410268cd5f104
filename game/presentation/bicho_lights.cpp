// Creature lights and held-weapon effects. Least body: nothing is drawn yet; the calls are
// recorded.
#include "game/presentation/bicho_lights.h"

#include "game/presentation/bicho_client.h"

t_heldItemEffectCalls heldItemEffectCalls;

void drawHeldItemEffects(bichoClient* c, float x1, float y1, float x2, float y2) {
  heldItemEffectCalls.calls++;
  heldItemEffectCalls.lastId = c ? c->id : 0;
  heldItemEffectCalls.x1 = x1;
  heldItemEffectCalls.y1 = y1;
  heldItemEffectCalls.x2 = x2;
  heldItemEffectCalls.y2 = y2;
}
