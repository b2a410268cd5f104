// Hit and impact effects. Least bodies until the effects are built: they record their calls in
// the effect manager's call log.
#pragma once

#include <cstdint>

struct t_effectManager;
struct effectRecord;

// A puff of smoke; returns the record so that the caller can set its motion.
effectRecord* spawnFxPuff(t_effectManager* m, float x, float y, uint32_t colour, float scaleX, float scaleY,
                          float delay, float startTransparency);
