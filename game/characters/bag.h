// Bags and plain item lists: the lost-items list that released creatures hand their carried
// items to, and the worn-item bonus sums. Least body until the bag code lands.
#pragma once

#include <cstdint>

#include "game/characters/item.h"

constexpr int LOST_ITEMS_MAX = 512;

struct itemList {
  int32_t count;
  int32_t capacity;
  item* items;
};

// Items lost with released creatures and rooms, handed out again by random loot.
extern itemList lostItems;

struct bag;

// Appends a copy of the item; the empty type and items in states other than 0, 102, 106 and
// 117 are not taken; with merge a stacking type joins the first entry of its type. A full
// list takes nothing.
void addToItemList(itemList* list, const item* it, int merge);
// The worn items' bonus of that stat kind (mask and subtype filter when non-zero).
float sumItemStat(const bag* b, int32_t kind, int32_t mask, int32_t subtype, int byQuality);
