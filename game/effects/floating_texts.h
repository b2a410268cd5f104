// Floating numbers, texts and banners of the view. Least bodies until they are built: the
// spawners record their calls in the effect manager's call log.
#pragma once

struct t_effectManager;

// A small misc image (190) thrown up from (x, y).
void spawnFxMiscFloat190(t_effectManager* manager, float x, float y);
