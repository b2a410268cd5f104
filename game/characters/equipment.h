// Equipment: equipping and unequipping items, the holder's current weapon and armour refreshed
// each frame, and dropping items from a bag into the room.
#pragma once

struct bicho;

// Per world pass for every creature with a bag: its current weapon, body item and ammunition.
void updateEquipment(bicho* holder);
