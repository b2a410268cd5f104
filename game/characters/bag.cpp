// Bags and plain item lists. Stacking, limits, arrangement and the bonus rules are still to
// come: what stands here is the least that the character, room and creature code build on.
#include "game/characters/bag.h"

#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/utils.h"
#include "game/characters/item_types.h"

itemList lostItems;
itemList morphedItems;
int32_t lastItemError;

void initBag(bag* b, room* owner) {
  b->owner = owner;
  b->count = 0;
  b->previousCount = 0;
  b->lastAdded = nullptr;
  b->kind1Limit = 100;
}

void refreshBagTypeCache(bag* b) {
  for (int i = 0; i < b->count; ++i) b->typeIds[i] = b->items[i].type ? b->items[i].type->id : 0;
}

void initItemList(itemList* list, int32_t capacity) {
  list->count = 0;
  list->capacity = capacity;
  list->items = capacity > 0 ? static_cast<item*>(palloc(int64_t(capacity) * int64_t(sizeof(item)),
                                                           "listad de items perdidos", true))
                             : nullptr;
}

void freeItemList(itemList* list) {
  if (list->items) pfree2(list->items, 0);
  list->items = nullptr;
  list->count = 0;
  list->capacity = 0;
}

void addToItemList(itemList* list, const item* it, int merge) {
  if (!it->type || it->type->id == ITEM_TYPE_EMPTY) return;
  if (it->state != ITEM_LYING && it->state != ITEM_FALLING && it->state != ITEM_WORN &&
      it->state != ITEM_CARRIED)
    return;
  if (merge && it->type->maxStack >= 2) {
    for (int i = 0; i < list->count; i++) {
      if (list->items[i].type == it->type) {
        list->items[i].quantity += it->quantity;
        return;
      }
    }
  }
  if (!list->items) initItemList(list, ITEM_LIST_STEP);
  checkList(&list->items, list->count, &list->capacity, ITEM_LIST_STEP);
  list->items[list->count++] = *it;
}

item* itemAdd(bag* b, const item* it, float x, float y, int32_t instanceId) {
  if (b->count >= BAG_ITEM_MAX) return nullptr;
  item* stored = &b->items[b->count++];
  *stored = *it;
  stored->x = x;
  stored->y = y;
  // Put straight into a hand or a bag: carried, not lying on the floor.
  if (x == 0 && y == 0) stored->state = ITEM_CARRIED;
  if (instanceId >= 0) stored->instanceId = instanceId;
  b->lastAdded = stored;
  refreshBagTypeCache(b);
  return stored;
}

// The single-player refusal of a second unique item and the stacking of the quantity over
// several slots come with the full bag.
item* giveItemByName(bag* b, const char* typeName, float x, float y, int32_t quantity) {
  itemType* type = findItemTypeByName(typeName);
  item it;
  initItem(&it, type, x, y);
  it.quantity = quantity;
  it.lastSentState = -1;
  return itemAdd(b, &it, x, y, -1);
}

int removeItemFromBag(bag* b, item* it, int) {
  if (it < b->items || it >= b->items + b->count) return 0;
  int index = int(it - b->items);
  std::memmove(&b->items[index], &b->items[index + 1], size_t(b->count - index - 1) * sizeof(item));
  --b->count;
  refreshBagTypeCache(b);
  return 1;
}

void removeFromItemListFront(itemList* list, int32_t n) {
  if (n <= 0) return;
  if (n > list->count) n = list->count;
  std::memmove(list->items, list->items + n, size_t(list->count - n) * sizeof(item));
  list->count -= n;
}

float sumItemStat(const bag*, int32_t, int32_t, int32_t, int) { return 0.0f; }

float damageReductionFactor(float, float) { return 0.0f; }
