// Bags and plain item lists: the 512-item container of a character's inventory and of a room's
// items, the lost-items list, adding and taking out, the queries asked of them, the sums of
// worn-item bonuses and the arrangement of inventory pages.
#pragma once

#include <cstdint>

#include "game/rules/characters/item.h"

struct room;
struct bicho;
struct t_itemTypes;

constexpr int BAG_ITEM_MAX = 512;
constexpr int ITEM_LIST_STEP = 16;
constexpr int LOST_ITEMS_MAX = 512;
constexpr int MORPHED_ITEMS_MAX = 32;
constexpr int BAG_KIND1_LIMIT_DEFAULT = 100;
// Refusal reasons of lastItemError.
constexpr int32_t ITEM_ERROR_KIND1_FULL = 44;
constexpr int32_t ITEM_ERROR_CLASS512_FULL = 53;
// The used-position tables of the page arrangements: their last position.
constexpr int BAG_KIND1_POSITIONS = 200;
constexpr int BAG_KIND3_POSITIONS = 100;
constexpr int BAG_PLACEMENT_POSITIONS = 255;

struct bag {
  room* owner;            // the room it belongs to; none for a character bag
  int32_t count;
  int32_t previousCount;  // the count when the bag was last streamed
  item items[BAG_ITEM_MAX];
  int32_t typeIds[BAG_ITEM_MAX];
  item* lastAdded;
  int32_t kind1Limit;
  // Where the stream's next scan of the bag begins: a bag larger than one record goes out in
  // parts, the items a record had to leave out first.
  int32_t scanStart;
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
// Reason of the last refused item operation: 0 none, 44 no room, 53 a ninth class-512 item.
extern int32_t lastItemError;

void initBag(bag* b, room* owner);
inline bool bagIsCharacterBag(const bag* b) { return b->owner == nullptr; }
void refreshBagTypeCache(bag* b);

// A list of its own records (label "listad de items perdidos"), and their release. A list that
// holds records must be freed before it is made again.
void initItemList(itemList* list, int32_t capacity);
void freeItemList(itemList* list);
// Appends a copy of the item; the empty type, items in states other than 0, 102, 106 and 117,
// and lists without records take nothing; with merge a stacking type joins the first entry of
// its type. A full list grows by ITEM_LIST_STEP records.
void addToItemList(itemList* list, const item* it, int merge);
// Takes the first n records out of the list, keeping the order of the rest.
void removeFromItemListFront(itemList* list, int32_t n);

// Stores the item in the bag at (x, y) with the instance id (-1: the bag's choice). A character
// bag first tops up a stack of its type; what is stored is taken off the caller's item, which
// may keep a rest. None when refused (lastItemError says why): a character bag never drops an
// item for a new one, a room bag drops its oldest.
item* itemAdd(bag* b, item* it, float x, float y, int32_t instanceId);
// A new item of the named type, added until its quantity is placed; the last stored item, or
// none. In single player a unique type that exists anywhere in play is refused.
item* giveItemByName(bag* b, const char* typeName, float x, float y, int32_t quantity);
// 0 when the pointer is not an item of the bag. With keepSlot a kind-1 item leaves the empty
// type in its slot.
int removeItemFromBag(bag* b, item* it, int keepSlot);
item* moveItemToBag(bag* from, item* it, bag* to, int keepSlot);
// 1 while the item still holds at least one, 0 when it was removed (or is not in the bag).
int consumeItem(bag* b, item* it, int32_t quantity, int keepSlot);
void consumeItemsOfType(bag* b, const itemType* type, int32_t quantity);
// Every item neither carried, worn nor held for a fallen body leaves the bag.
void removeLooseItems(bag* b);
// Once a second: recharging items regain charges.
void rechargeItems(bag* b);

int32_t countItemsOfClass(const bag* b, int32_t classMask, int32_t subtype);
int32_t countItemsOfKind(const bag* b, int32_t kind);
item* findItemByName(bag* b, const char* typeName);
item* findItemByTypeId(bag* b, int32_t typeId);
item* findItemByTargetName(bag* b, const char* name);
int32_t countEquippedOfClass(const bag* b, int32_t classWord);
int32_t nextItemInstanceId(const bag* b);
int32_t countItemsOfType(const bag* b, const itemType* type, int32_t modifier, int64_t owner);
int32_t countItemsOfTypeInList(const itemList* list, const item* it);
item* findEquippedOfClass256(const bicho* holder);
bool isQualityImprovable(const item* it);
int32_t itemTypeIdOf(const item* it);
// A random type of that subtype and level that random loot may choose; none when none.
itemType* randomItemTypeOfKind(t_itemTypes* types, int32_t subtype, int32_t level);
int32_t ingredientAmount(const bag* b, const itemType* type, int i);

// The fraction of damage an armour value removes against a penetration (the hit resolution
// passes the damage itself): negative for a negative armour.
float damageReductionFactor(float armour, float penetration);
// The worn item's bonus of that stat kind (mask and subtype filter when non-zero; scaled by
// quality when asked), and its sum over a bag.
float itemStatBonus(const item* it, int32_t stat, int32_t mask, int32_t subtype, int byQuality);
float sumItemStat(const bag* b, int32_t stat, int32_t mask, int32_t subtype, int byQuality);

// Inventory pages of a character (w: the character's bag capacity).
void sortBagBy(bag* b, int32_t w);
void arrangeKind1Items(bag* b, int32_t w);
void sortBag(bag* b);
void arrangeKind3Items(bag* b);
// Kind, then position, instance id and type id, ascending.
bool compareItemsForSort(const item& a, const item& b);
