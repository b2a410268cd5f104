// Bags and plain item lists (least body: the lost-items list and the bonus sums).
#include "game/characters/bag.h"

#include "game/characters/item_types.h"

static item lostItemRecords[LOST_ITEMS_MAX];
itemList lostItems = {0, LOST_ITEMS_MAX, lostItemRecords};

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
  if (list->count >= list->capacity) return;
  list->items[list->count++] = *it;
}

float sumItemStat(const bag*, int32_t, int32_t, int32_t, int) { return 0.0f; }
