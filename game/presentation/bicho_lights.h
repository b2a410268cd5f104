// Creature lights and held-weapon effects: the beams and element glows of a drawn weapon.
// Least body until they are built: it draws nothing and records its calls.
#pragma once

#include <cstdint>

struct bichoClient;

// The weapon's two end points in room pixels; x2 = 0 means a single point.
void drawHeldItemEffects(bichoClient* replica, float x1, float y1, float x2, float y2);

struct t_heldItemEffectCalls {
  int32_t calls;
  uint32_t lastId;
  float x1, y1, x2, y2;
};
extern t_heldItemEffectCalls heldItemEffectCalls;
