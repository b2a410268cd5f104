// Item instances. Random loot, modifiers, motion and the save chunk are still to come.
#include "game/characters/item.h"

#include <cstring>

#include "game/characters/item_types.h"

uint8_t itemUseStateByte(const item*) { return 0; }

void initItem(item* it, itemType* type, float x, float y) {
  std::memset(it, 0, sizeof *it);
  it->type = type;
  it->quantity = 1;
  it->quality = 100;
  it->charges = type ? type->maxCharges : 0;
  it->x = x;
  it->y = y;
  it->direction = 1;
  it->lastSentState = -1;
  it->lastSentIndex = -1;
}

void simulateRoomItems(bag*) {}
void updateThrownItems(bag*) {}

item* spawnMovingItem(bag*, const char*, int32_t, int32_t, int32_t, uint32_t, int) {
  return nullptr;
}
