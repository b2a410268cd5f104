// The flying-object physics that the world's item flight and the view's item step share. What a
// step shows (bursts, shards, puffs, dirt and its sound, splashes) goes through flightEffects,
// called only while the view pass runs; without a view they do nothing.
#pragma once

#include <cstdint>

struct itemType;

// What one flight step met.
enum : int32_t {
  FLIGHT_BOUNCED = 1,   // a shrinking bouncer turned at a wall: the flight needs a new attack id
  FLIGHT_HIT = 2,       // met a wall with a hit box
  FLIGHT_WALL = 4,      // met a wall: the flight ends
};

// The view's side of a flight step, in room pixels at the object's new place.
struct t_flightEffects {
  // A fire crawler hopped on (motion 2), or went out at a drop.
  void (*fireBurst)(float x, float y);
  void (*fireOut)(float x, float y);
  // A shard of a growing blade (motion 11) of size s facing dir; gives the seconds to the next.
  float (*shard)(float x, float y, float s, int32_t dir);
  // The puff of a flight with flag 8, in the type's glow colour.
  void (*puff)(float x, float y, uint32_t colour);
  // A burrower (motion 14) digs through a floor whose ground line is groundY: dirt of kind and
  // the dig sound.
  void (*dig)(float x, float y, float groundY, int32_t kind);
  // A growing blade meets a wall.
  void (*wallSplash)(float x, float y, int32_t dir);
};
extern t_flightEffects flightEffects;

// The tile of a pixel coordinate; far-off or broken values (a damaged speed) stay in range.
int tileOf(float v);

// One step of a flying object over gameDt against the current terrain's solid tiles. Effects are
// spawned only while the view pass runs. The bits above.
int32_t moveFlying(float* x, float* y, float* vx, float* vy, const itemType* type, float* timer1,
                   float* timer2, int32_t* state, int32_t* hitW, int32_t* hitH, int32_t dir);
