// Item instances (least body until the item code lands).
#include "game/characters/item.h"

uint8_t itemUseStateByte(const item*) { return 0; }
