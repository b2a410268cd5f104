// The HUD's central panel (the quick-item picker and the shortcut slots) and the item
// description, drawn from the view's inventory list and its copy of the local character.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct hudState;
struct itemType;
struct compactItem;

constexpr int PICKER_POSITIONS = 20;
constexpr int PAD_SHORTCUT_SLOTS = 12;
constexpr int ITEM_FRAME_IMAGE = 136;
constexpr int EQUIPMENT_PLATE_IMAGE = 6;

// One slot the picker fills: its position, the inventory entry it stands for, and whether it
// is painted as a type slot (the type alone) or an entry slot.
struct pickerSlot {
  int32_t position;
  int32_t entry;
  int32_t typeSlot;
};
// The slots of a category over the view's inventory, in list order; the count used.
int pickerSlots(int category, pickerSlot out[PICKER_POSITIONS]);
// The picker's position of a keyboard shortcut code, -1 when the code is not shown now (the
// second set shows only while the special-play flag is set).
int keyboardShortcutPosition(int32_t code);
// The top-left corner of a picker position, or of pad slot 1..12 with pad set.
void itemSlotCorner(int position, int pad, float* x, float* y);

// The central panel while the pad's alternative set is not held.
void drawQuickItemPicker(hudState* hud);
// The central panel while the pad's alternative set is held.
void drawShortcutSlots(hudState* hud);
// One slot at a picker position (pad 0) or a pad slot 1..12 (pad 1).
void drawHudItemSlot(hudState* hud, int position, const itemType* type, const compactItem* entry, int pad);
// Panel kind 1: the entry under the mouse or the type a menu page reports.
void drawItemDescriptionPanel(hudState* hud);

// Every text the item slots and the description hand to the font, with its place and colour,
// when set (tests).
extern void (*itemTextHook)(const wchar* text, float x, float y, uint32_t colour);
// The box colour a slot was painted with, 0 none, when set (tests).
extern void (*itemBoxHook)(int position, uint32_t colour, uint32_t frameTint);
