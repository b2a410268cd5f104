// Moving a creature and the creatures that follow it into another room.
#pragma once

#include <cstdint>

struct bicho;

// Takes the creature out of its room and into room (rx, ry, rz), loading it when needed; a
// creature that follows no master takes its followers along.
void moveBichoToRoom(bicho* b, int32_t rx, int32_t ry, int32_t rz);
// Places every follower of the leader on it. Least body until the followers are placed.
void moveFollowers(bicho* leader);
