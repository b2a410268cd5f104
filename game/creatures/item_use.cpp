// Item use by creatures (least bodies: calls are logged, nothing is done yet).
#include "game/creatures/item_use.h"

#include "game/characters/item.h"
#include "game/characters/item_types.h"
#include "game/creatures/step_calls.h"

static int32_t typeIdOf(const item* it) { return it && it->type ? it->type->id : 0; }

void bichoUseItem(bicho* b, item* it) { recordStepCall(CALL_USE_ITEM, b, 0, typeIdOf(it)); }

void useConsumable(bicho* b, item* it) { recordStepCall(CALL_USE_CONSUMABLE, b, 0, typeIdOf(it)); }

void startSaiUse(bicho*) {}
