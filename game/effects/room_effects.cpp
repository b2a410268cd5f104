// Room, sai and emitter effects. Least body: nothing is spawned yet; the dirt counts its calls.
#include "game/effects/room_effects.h"

#include "game/effects/effect_manager.h"

void spawnFxSaveSparkle(t_effectManager* manager, float x, float y) {}
void spawnFxDirt(t_effectManager*, float, float, int) { fxSpawnCalls.dirt++; }
