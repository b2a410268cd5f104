// Movement patterns of sprite creatures: one frame of a creature's fixed pattern by its type's
// moveType (0 to 29; 11 the wall crawler and 13 the hopper have functions of their own), with
// the sprite set up for the frame. patternVars points at the two pattern variables.
#pragma once

#include <cstdint>

struct bichoType;
struct roomTerrain;
struct roomRecord;
struct t_sprite;

// patternVars: the creature's extra motion value; phase is added to the animation frame and
// the bobbing angles (0 in the world pass, the replica's index in the view); foeInRegion is
// non-zero when a hostile creature shares the region; landed (may be null) receives 1 on a
// hard landing.
void runMovePattern(const bichoType* type, int32_t* state, float* x, float* y, float* anchorX, float* anchorY,
                    float* vx, float* vy, float* stateTimer, float* patternVars, float rate,
                    const roomTerrain* terrain, t_sprite* sprite, int32_t phase, float* effectTimers,
                    int32_t foeInRegion, int32_t* landed, const roomRecord* roomRec);

// The wall crawler (moveType 11) and the hopper (moveType 13), handed over by runMovePattern.
void moveWallCrawler(const bichoType* type, int32_t* state, float* x, float* y, float* anchorX, float* anchorY,
                     float* vx, float* vy, float* stateTimer, float* patternVars, const roomTerrain* terrain,
                     t_sprite* sprite, int32_t phase, float* effectTimers, int32_t foeInRegion);
void moveHopper(const bichoType* type, int32_t* state, float* x, float* y, float* anchorX, float* anchorY,
                float* vx, float* vy, float* stateTimer, float* patternVars, const roomTerrain* terrain,
                t_sprite* sprite, int32_t phase, float* effectTimers);
// The crawlers' contact with each other: one crawler meeting another going its way turns.
struct bicho;
void checkBichoContacts(bicho* b);
