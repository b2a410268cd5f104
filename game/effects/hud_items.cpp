// The HUD's item slots, picker and item description. Least bodies: nothing is drawn yet.
#include "game/effects/hud_items.h"

void drawQuickItemPicker(hudState*) {}
void drawShortcutSlots(hudState*) {}
void drawHudItemSlot(hudState*, int, const itemType*, const compactItem*, int) {}
void drawItemDescriptionPanel(hudState*) {}
