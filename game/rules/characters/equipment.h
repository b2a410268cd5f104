// Equipment: equipping and unequipping items, the holder's current weapon and armour refreshed
// each frame, and dropping items from a bag into the room.
#pragma once

#include <cstdint>

struct bicho;
struct item;

// False, with lastItemError 53, when the item has class word 512 and the holder's bag already
// wears eight such items.
bool canEquipClass512(const bicho* holder, const item* it);
// 1 when the item is worn; 0 when refused or the holder has no bag. Items of the same
// equipment group go back to being carried first.
int equipItem(bicho* holder, item* it);
void unequipItem(item* it);
// Per world pass for every character, and after a change of its bag: empty placeholders leave
// the bag; the current weapon, body item, ammunition and weapon flags are chosen again.
void updateEquipment(bicho* holder);
// The x of a free floor place in the current room at or beside x (1..1008), below y; 0 with
// lastItemError 2 when none is free.
int findDropPosition(const item* it, float x, float y);
// Drops quantity of the holder's item (0, or more than may be dropped: all it may) at a free
// floor place; 1 when dropped. A negative quantity, an item outside the holder's bag, no bag
// or no free place drop nothing.
int dropItem(bicho* holder, item* it, float x, float y, int32_t quantity, uint32_t owner);
