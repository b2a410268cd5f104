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
// Per world pass for every creature with a bag: its current weapon, body item and ammunition.
void updateEquipment(bicho* holder);
// Drops quantity of the bag item (all of it for 0 or more than held) at a free floor position
// near (x, y) of the current room; 1 when dropped. Least body: nothing is dropped.
int dropItem(bicho* holder, item* it, float x, float y, int32_t quantity, uint32_t owner);
