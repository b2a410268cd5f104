// Equipment: equipping and unequipping, the holder's weapon, body item and ammunition chosen
// again each frame, and dropping items from a bag onto the current room's floor.
#include "game/rules/characters/equipment.h"

#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/base/game_state.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"

constexpr int32_t CLASS_512 = 512;
constexpr int CLASS_512_WORN_MAX = 8;
constexpr int32_t ARMOUR_GROUP_BITS = 0xF0;
constexpr int32_t WEAPON_CLASS_BITS = 0x0F;
constexpr int32_t BODY_CLASS_BIT = 16;
constexpr int32_t RANGED_WEAPON_CLASS = 5;
constexpr int32_t THROWN_RANGED_SUBTYPE = 11;
constexpr int32_t ITEM_ERROR_NO_DROP_PLACE = 2;
constexpr int DROP_FLOOR_ROWS = 30;
constexpr int DROP_X_MIN = 1, DROP_X_MAX = 1008;
constexpr float DROP_RISE = 30.0f, DROP_SPEED_UP = -100.0f;

bool canEquipClass512(const bicho* holder, const item* it) {
  if (!it->type || !(it->type->classWord & CLASS_512) || !holder->bag) return true;
  int worn = 0;
  const bag* b = holder->bag;
  for (int i = 0; i < b->count; i++) {
    const item& other = b->items[i];
    if (other.state == ITEM_WORN && other.type && (other.type->classWord & CLASS_512)) worn++;
  }
  if (worn < CLASS_512_WORN_MAX) return true;
  lastItemError = ITEM_ERROR_CLASS512_FULL;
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
    bool sameGroup = group != CLASS_512 && (other.type->classWord & group) != 0;
    // A two-handed weapon takes every piece of armour off as well.
    bool armour = weaponClass3 && (other.type->classWord & ARMOUR_GROUP_BITS) != 0;
    if (sameGroup || armour) other.state = ITEM_CARRIED;
  }
  it->state = ITEM_WORN;
  holder->equipChanged = 0;
  return 1;
}

void unequipItem(item* it) { it->state = ITEM_CARRIED; }

void updateEquipment(bicho* h) {
  if (!h) return;
  bag* b = h->bag;
  if (b) {
    // Empty placeholders go; the holder's pointers follow the items that move up.
    for (int i = b->count - 1; i >= 0; i--) {
      const itemType* t = b->items[i].type;
      if (!t || t->id == ITEM_TYPE_EMPTY || t->id == 0) removeItemFromBag(b, &b->items[i], 0);
    }
    refreshBagTypeCache(b);
  }
  h->heldItem = nullptr;
  h->bodyItem = nullptr;
  h->group16Item = nullptr;
  h->secondItem = nullptr;
  h->ammo = nullptr;
  if (h->weaponItem.type) h->heldItem = &h->weaponItem;
  if (h->extraItem.type) {
    h->bodyItem = &h->extraItem;
    if (h->extraItem.type->classWord & BODY_CLASS_BIT) h->group16Item = &h->extraItem;
  }
  if (h->carriedItem.type && (h->carriedItem.type->classWord & WEAPON_CLASS_BITS)) h->heldItem = &h->carriedItem;
  if (b) {
    for (int i = 0; i < b->count; i++) {
      item* it = &b->items[i];
      if (it->state != ITEM_WORN || !it->type) continue;
      if (it->type->classWord & BODY_CLASS_BIT) h->bodyItem = h->group16Item = it;
      if (it->type->classWord & WEAPON_CLASS_BITS) h->heldItem = it;
    }
    for (int i = 0; i < b->count; i++) {
      item* weapon = &b->items[i];
      const itemType* t = weapon->type;
      if (!t || t->classWord != RANGED_WEAPON_CLASS || t->subtype == THROWN_RANGED_SUBTYPE || !t->linkedItemType)
        continue;
      // The charges are every arrow in the bag; the first stack in bag order feeds the shots.
      int32_t charges = 0;
      item* first = nullptr;
      for (int k = 0; k < b->count; k++) {
        item* stack = &b->items[k];
        if (stack->type != t->linkedItemType) continue;
        charges += itemCount(stack);
        if (!first) first = stack;
      }
      setItemCharges(weapon, charges);
      if (weapon->state == ITEM_WORN) h->ammo = first;
    }
  }
  // The second item shown on the body (and carried in its stream record and the save's slot
  // list) is the item of class bit 16: the carried light whose flame the view draws and lights.
  h->secondItem = h->group16Item;
  const int32_t cls = h->heldItem && h->heldItem->type ? h->heldItem->type->classWord : -1;
  h->twoHanded = cls == 3;
  h->meleeWeapon = cls == 1 || cls == 2;
  h->thrustWeapon = cls == 4;
  h->bluntWeapon = cls == 2;
}

static bool solidCell(const room* r, int col, int row) { return tileAt(r->terrain, col, row) != 0; }

int findDropPosition(const item*, float x, float y) {
  const room* r = curRoom;
  if (r) {
    const int col = int(x / 16.0f);
    int row = int(y / 16.0f);
    while (!solidCell(r, col, row) && row < DROP_FLOOR_ROWS) row++;
    const float floorY = float(row * 16);
    const int candidates[] = {int(x), int(x), int(x - 8), int(x + 8), int(x - 16), int(x + 16)};
    for (int c : candidates) {
      // Outside the room an item is lost, and 0 would read as no place at all.
      if (c < DROP_X_MIN || c > DROP_X_MAX) continue;
      bool taken = solidCell(r, c / 16, int((floorY - 1) / 16.0f));
      for (int i = 0; i < r->items.count && !taken; i++) {
        const item& other = r->items.items[i];
        taken = other.y == floorY && other.x > float(c - 8) && other.x < float(c + 8);
      }
      if (!taken) return c;
    }
  }
  lastItemError = ITEM_ERROR_NO_DROP_PLACE;
  return 0;
}

int dropItem(bicho* holder, item* it, float x, float y, int32_t quantity, uint32_t owner) {
  if (!holder || !holder->bag || !it || !curRoom) return 0;
  bag* from = holder->bag;
  // A negative amount would grow the bag; an item from elsewhere is not the holder's to drop.
  if (quantity < 0 || it < from->items || it >= from->items + from->count) return 0;
  const int p = findDropPosition(it, x, y);
  if (p == 0) return 0;
  bag* to = &curRoom->items;
  const int32_t n = itemCount(it), brought = itemBroughtCount(it);
  // In multiplayer what a character brought into the game stays with it.
  const bool onlyFound = gameMode != 0 && n > brought;
  const int32_t droppable = onlyFound ? n - brought : n;
  const int32_t q = quantity == 0 || quantity > droppable ? droppable : quantity;
  const bool keepsOwner = gameMode != 0 && !onlyFound;
  if (n - q > 0) {
    item part = *it;
    setItemCount(&part, q);
    setItemBroughtCount(&part, keepsOwner ? q : 0);
    part.owner = keepsOwner ? owner : 0;
    part.state = ITEM_FALLING;
    part.vx = 0;
    part.vy = DROP_SPEED_UP;
    part.lastSentState = -1;
    item* stored = itemAdd(to, &part, float(p), y - DROP_RISE, it->instanceId);
    if (!stored) return 0;
    setItemCount(it, n - q);
    if (keepsOwner) setItemBroughtCount(it, brought - q);
    it->lastSentState = -1;
    return 1;
  }
  const int32_t instanceId = it->instanceId;
  item* stored = moveItemToBag(from, it, to, 1);
  if (!stored) return 0;
  stored->instanceId = instanceId;
  stored->state = ITEM_FALLING;
  stored->x = float(p);
  stored->y = y - DROP_RISE;
  stored->vx = 0;
  stored->vy = DROP_SPEED_UP;
  stored->owner = keepsOwner ? owner : 0;
  setItemBroughtCount(stored, keepsOwner ? q : 0);
  stored->lastSentState = -1;
  return 1;
}
