// Room, sai and emitter effects. Least body: nothing is spawned yet.
#include "game/effects/room_effects.h"

void spawnFxSaveSparkle(t_effectManager* manager, float x, float y) {}
