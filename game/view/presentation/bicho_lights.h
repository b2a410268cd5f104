// Creature lights and held-weapon effects: the one light a creature adds to the room, and the
// beams and element glows of a drawn weapon.
#pragma once

#include <cstdint>

struct bichoClient;

// In the update pass, for a visible creature: at most one light, by the ladder of its weapon,
// held item, ammunition, state, effects and type flags, placed in front of it clear of walls.
void addBichoLight(bichoClient* replica);

// The weapon's two end points in room pixels; x2 = 0 means a single point.
void drawHeldItemEffects(bichoClient* replica, float x1, float y1, float x2, float y2);

// The light addBichoLight would add: false for none.
struct bichoLightChoice {
  int32_t priority;
  uint32_t colour;
  int32_t flag;
};
bool chooseBichoLight(const bichoClient* replica, bichoLightChoice* out);
// Its place (room pixels offsets from the feet); false when no clear place was found.
bool placeBichoLight(const bichoClient* replica, float* dx, float* dy);
