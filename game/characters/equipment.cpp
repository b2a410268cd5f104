// Equipment: equipping and unequipping. The choice of weapon, body item and ammunition each
// frame is still a least body.
#include "game/characters/equipment.h"

#include "game/characters/bag.h"
#include "game/characters/item.h"
#include "game/characters/item_types.h"
#include "game/creatures/bicho.h"

// Decides which items of a bag are worn, purely by changing item states: nothing moves between
// slots. Equipping first checks the class-512 limit, then sends conflicting items back to carried,
// and only then marks the new one worn, so a refusal leaves the bag as it was.
constexpr int32_t CLASS_512 = 512;
constexpr int CLASS_512_WORN_MAX = 8;
// Covers bits 4 to 7, so a class word of 0x20 counts as armour.
constexpr int32_t ARMOUR_GROUP_BITS = 0xF0;

bool canEquipClass512(const bicho* holder, const item* it) {
  if (!it->type || !(it->type->classWord & CLASS_512) || !holder->bag) return true;
  int worn = 0;
  const bag* b = holder->bag;
  for (int i = 0; i < b->count; i++) {
    const item& other = b->items[i];
    if (other.state == ITEM_WORN && other.type && (other.type->classWord & CLASS_512)) worn++;
  }
  if (worn < CLASS_512_WORN_MAX) return true;
  // Written only on refusal; a successful check leaves the earlier value in place.
  lastItemError = 53;
  return false;
}

int equipItem(bicho* holder, item* it) {
  if (!holder || !holder->bag || !it || !it->type) return 0;
  if (!canEquipClass512(holder, it)) return 0;
  bag* b = holder->bag;
  int32_t group = itemTypeEquipGroup(it->type);
  bool weaponClass3 = it->type->classWord == 3;
  for (int i = 0; i < b->count; i++) {
    item& other = b->items[i];
    if (&other == it || !other.type) continue;
    // Class 512 is exempt because several such items may be worn together, up to the limit checked
    // above.
    bool sameGroup = group != CLASS_512 && (other.type->classWord & group) != 0;
    // A two-handed weapon takes every piece of armour off as well.
    bool armour = weaponClass3 && (other.type->classWord & ARMOUR_GROUP_BITS) != 0;
    if (sameGroup || armour) other.state = ITEM_CARRIED;
  }
  it->state = ITEM_WORN;
  return 1;
}

void unequipItem(item* it) { it->state = ITEM_CARRIED; }

void updateEquipment(bicho*) {}

int dropItem(bicho*, item*, float, float, int32_t, uint32_t) { return 0; }
