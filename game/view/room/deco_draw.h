// Drawing the decorations: in their layers, lit through the room light object, with the glows
// and particles of their images' markers, and the lights they add.
#pragma once

#include "game/rules/world/decorations.h"

// Draws the items of the list whose type lies on layer (all items for -1).
void drawDecos(decoList& list, int layer);
// One light per lit, shown decoration, into the room light object's dynamic list.
void addDecoLights(decoList& list);
