// Bags and plain item lists: the 512-item container of a character's inventory and of a room's
// items, the lost-items list, and the sums of worn-item bonuses.
#pragma once

#include <cstdint>

#include "game/characters/item.h"

struct room;

constexpr int BAG_ITEM_MAX = 512;
constexpr int ITEM_LIST_STEP = 16;
constexpr int LOST_ITEMS_MAX = 512;
constexpr int MORPHED_ITEMS_MAX = 32;

struct bag {
  room* owner;            // the room it belongs to; none for a character bag
  int32_t count;
  int32_t previousCount;  // the count when the bag was last streamed
  item items[BAG_ITEM_MAX];
  int32_t typeIds[BAG_ITEM_MAX];
  item* lastAdded;
  int32_t kind1Limit;
};

struct itemList {
  int32_t count;
  int32_t capacity;
  item* items;
};

// Items lost with released creatures and rooms, handed out again by random loot and at the
// lost-items location; items morphed away by a spell, given back by a kind-25 sai. Both are
// made by a world build and freed by its unloading.
extern itemList lostItems;
extern itemList morphedItems;
// Reason of the last refused item operation: 0 none, 44 kind-1 limit, 53 a ninth class-512 item.
extern int32_t lastItemError;

void initBag(bag* b, room* owner);
inline bool bagIsCharacterBag(const bag* b) { return b->owner == nullptr; }
void refreshBagTypeCache(bag* b);

// A list of its own records (label "listad de items perdidos"), and their release. A list that
// holds records must be freed before it is made again.
void initItemList(itemList* list, int32_t capacity);
void freeItemList(itemList* list);
// Appends a copy of the item; the empty type and items in states other than 0, 102, 106 and
// 117 are not taken; with merge a stacking type joins the first entry of its type. A full
// list grows by ITEM_LIST_STEP records.
void addToItemList(itemList* list, const item* it, int merge);

item* itemAdd(bag* b, const item* it, float x, float y, int32_t instanceId);
item* giveItemByName(bag* b, const char* typeName, float x, float y, int32_t quantity);
// 0 when the pointer is not an item of the bag.
int removeItemFromBag(bag* b, item* it, int keepSlot);
// Takes the first n records out of the list, keeping the order of the rest.
void removeFromItemListFront(itemList* list, int32_t n);

// The worn items' bonus of that stat kind (mask and subtype filter when non-zero; scaled by
// quality when asked).
float sumItemStat(const bag* b, int32_t kind, int32_t mask, int32_t subtype, int byQuality);
// The fraction of damage an armour value removes against a penetration (the hit resolution
// passes the damage itself): negative for a negative armour. Least body: removes nothing.
float damageReductionFactor(float armour, float penetration);
