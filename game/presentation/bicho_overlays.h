// Status-effect overlays of the creatures: the icons over a creature's head. Least body until
// the overlays are built: it draws nothing and records its calls.
#pragma once

#include <cstdint>

struct bichoClient;
struct t_sprite;

// Icons at the head point of the sprite, drawn with the creature's transparency.
void drawBichoStatusIcons(bichoClient* replica, t_sprite& sprite);

struct t_statusIconCalls {
  int32_t calls;
  uint32_t lastId;    // the replica's id
  int32_t lastImage;  // the index of the sprite's image in its database, -1 without one
};
extern t_statusIconCalls statusIconCalls;
