// Item use by creatures: the request that starts a use (at once or through the busy state) and
// the effect of the use.
#pragma once

struct bicho;
struct item;

// A player's creature uses a bag item: equip or unequip, a timed busy action, keys, books.
// Least body: nothing is used; each call is logged.
void bichoUseItem(bicho* b, item* it);
// The effect of using the item. Least body: nothing happens; each call is logged.
void useConsumable(bicho* b, item* it);
// The creature starts using the sai next to it. Least body: nothing is used.
void startSaiUse(bicho* b);
