// Moving a creature and the creatures that follow it into another room.
#pragma once

#include <cstdint>

struct bicho;

// Takes the creature out of its room and into room (rx, ry, rz), loading it when needed; a
// creature that follows no master takes its followers along.
void moveBichoToRoom(bicho* b, int32_t rx, int32_t ry, int32_t rz);
// Places every creature of the leader's room whose master is the leader on it.
void moveFollowers(bicho* leader);
// Puts the follower on the leader with its behaviour reset; a companion (type special 4) 40 px
// higher. A humanoid follower takes the leader's standing, walking, air and ladder states, and
// on a ladder the way up or down by the leader's height.
void placeFollower(bicho* leader, bicho* follower);
