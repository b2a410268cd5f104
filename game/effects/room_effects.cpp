// Room, sai and emitter effects. Least body: nothing is spawned yet; the dirt and the save
// sparkle count their calls.
#include "game/effects/room_effects.h"

#include "game/effects/effect_manager.h"

void spawnFxSaveSparkle(t_effectManager*, float x, float y) {
  fxSpawnCalls.saveSparkle++;
  fxSpawnCalls.saveSparkleX = x;
  fxSpawnCalls.saveSparkleY = y;
}
void spawnFxDirt(t_effectManager*, float, float, int) { fxSpawnCalls.dirt++; }
