// Movement patterns of sprite creatures: one frame of a creature's fixed pattern by its type's
// moveType, with the sprite set up for the frame. Least body until the patterns are built: the
// call is logged and nothing moves.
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
