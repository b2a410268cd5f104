// Floating numbers, texts and banners. Least bodies: nothing is spawned yet.
#include "game/effects/floating_texts.h"

#include "game/effects/effect_manager.h"

void spawnFxMiscFloat190(t_effectManager*, float, float) {}
