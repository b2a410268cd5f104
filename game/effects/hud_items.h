// The HUD's central panel (the quick-item picker and the shortcut slots) and the item
// description. Least bodies until the item slots are built: they show nothing.
#pragma once

#include <cstdint>

struct hudState;
struct itemType;
struct compactItem;

// The central panel while the pad's alternative set is not held.
void drawQuickItemPicker(hudState* hud);
// The central panel while the pad's alternative set is held.
void drawShortcutSlots(hudState* hud);
void drawHudItemSlot(hudState* hud, int position, const itemType* type, const compactItem* entry, int pad);
// Panel kind 1: the entry under the mouse or the type a menu page reports.
void drawItemDescriptionPanel(hudState* hud);
