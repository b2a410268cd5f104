// Bags and plain item lists: adding with stacking and limits, taking out, the queries, the
// worn-item bonuses and the arrangement of a character's inventory pages.
#include "game/rules/characters/bag.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "engine/core/alloc.h"
#include "engine/core/utils.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/base/config_record.h"
#include "game/rules/base/game_state.h"
#include "game/rules/world/room_cache.h"

itemList lostItems;
itemList morphedItems;
// Set when itemAdd refuses an item for lack of room. A successful add does not clear it, so read
// it just after such a refusal.
int32_t lastItemError;

// Leaves the item slots untouched, since count = 0 already puts them out of use. It also resets
// the kind 1 limit, so a different limit must be set afterwards.
void initBag(bag* b, room* owner) {
  b->owner = owner;
  b->count = 0;
  b->previousCount = 0;
  b->lastAdded = nullptr;
  b->kind1Limit = BAG_KIND1_LIMIT_DEFAULT;
  b->scanStart = 0;
}

// typeIds runs parallel to items, with 0 for a slot without a type. Call this after slots move or
// change type, or the ids describe the wrong items.
void refreshBagTypeCache(bag* b) {
  for (int i = 0; i < b->count; ++i) b->typeIds[i] = b->items[i].type ? b->items[i].type->id : 0;
}

// Accepts just the slots in use. The functions that take items out call it first, so a null
// pointer or an item of another bag is turned away before an index is worked out from it.
static bool inBag(const bag* b, const item* it) { return it >= b->items && it < b->items + b->count; }

// With a capacity of 0 or less the list has no storage, and addToItemList then ignores what it is
// given.
void initItemList(itemList* list, int32_t capacity) {
  list->count = 0;
  list->capacity = capacity;
  list->items = capacity > 0 ? static_cast<item*>(palloc(int64_t(capacity) * int64_t(sizeof(item)),
                                                           "listad de items perdidos", true))
                             : nullptr;
}

void freeItemList(itemList* list) {
  if (list->items) pfree2(list->items, 0);
  list->items = nullptr;
  list->count = 0;
  list->capacity = 0;
}

// Stores a copy and leaves the source item as it was. Items without a type, empty items and items
// in a state other than the four tested here are silently ignored.
void addToItemList(itemList* list, const item* it, int merge) {
  if (!list->items || !it->type || it->type->id == ITEM_TYPE_EMPTY) return;
  if (it->state != ITEM_LYING && it->state != ITEM_FALLING && it->state != ITEM_WORN &&
      it->state != ITEM_CARRIED)
    return;
  if (merge && it->type->maxStack > 1) {
    for (int i = 0; i < list->count; i++) {
      if (list->items[i].type == it->type) {
        // maxStack decides whether a type may merge but does not limit the sum: 8 and 5 become 13
        // even with a maxStack of 10.
        list->items[i].quantity += it->quantity;
        return;
      }
    }
  }
  // Gets the addresses of the array and its capacity so that it can replace both; do not keep
  // pointers into the list across an add.
  checkList(&list->items, list->count, &list->capacity, ITEM_LIST_STEP);
  list->items[list->count++] = *it;
}

// Takes out the oldest entries, as adding appends at the end. An n above the count empties the
// list.
void removeFromItemListFront(itemList* list, int32_t n) {
  if (n <= 0) return;
  if (n > list->count) n = list->count;
  std::memmove(list->items, list->items + n, size_t(list->count - n) * sizeof(item));
  list->count -= n;
}

// ---- adding ----

// The item pointers of the character whose bag this is follow their items when the bag's items
// move down: the one at index went (none), the later ones are one slot lower.
static void followHolderItems(bag* b, int index, bool shifted) {
  for (int i = 0; i < protas.count; i++) {
    bicho* h = protas.records[i].creature;
    if (!h || h->bag != b) continue;
    for (item** p : {&h->itemInUse, &h->heldItem, &h->bodyItem, &h->group16Item, &h->secondItem, &h->ammo}) {
      item* it = *p;
      // None, or an item of the creature's own (std::less orders pointers into other objects).
      if (std::less<item*>()(it, b->items) || !std::less<item*>()(it, b->items + BAG_ITEM_MAX)) continue;
      const int k = int(it - b->items);
      // With index 2 taken out, a pointer to slot 5 moves to slot 4 and a pointer to slot 2
      // becomes null. Slots at or past count hold no live item, so pointers there are cleared as
      // well.
      if (k == index || k >= b->count) *p = nullptr;
      else if (shifted && k > index) *p = it - 1;
    }
  }
}

// The holder's pointers are corrected before the items move, while count and the slots still
// describe the old layout. The type cache is left stale here, and the callers refresh it.
static void dropBagItem(bag* b, int index) {
  if (bagIsCharacterBag(b)) followHolderItems(b, index, true);
  std::memmove(&b->items[index], &b->items[index + 1], size_t(b->count - index - 1) * sizeof(item));
  --b->count;
}

// Fills just the first matching stack that has room and leaves the rest in it->quantity. With a
// maxStack of 10, a stack of 7 and 5 new ones, 3 move and 2 remain. Bit 0 of flags must agree, so
// items that differ in it do not mix.
static item* topUpStack(bag* b, item* it, float x, float y) {
  const itemType* type = it->type;
  for (int i = 0; i < b->count; i++) {
    item& stack = b->items[i];
    if (stack.type != type || (stack.flags & 1) != (it->flags & 1) || stack.quantity >= type->maxStack) continue;
    int32_t moved = std::min(it->quantity, type->maxStack - stack.quantity);
    stack.quantity += moved;
    it->quantity -= moved;
    // The brought share moves along with the units, at most as many as were moved, so the total
    // over both items stays the same.
    if (it->owner || it->broughtQuantity) {
      int32_t brought = std::min(moved, it->broughtQuantity);
      stack.broughtQuantity += brought;
      it->broughtQuantity -= brought;
    }
    stack.lastSentState = -1;
    stack.x = x;
    stack.y = y;
    b->lastAdded = &stack;
    return &stack;
  }
  return nullptr;
}

// Stores at most one stack per call and returns its slot; what did not fit stays in it->quantity,
// so a caller with more must call again. Null means the item has no type or a character's bag had
// no room for it.
item* itemAdd(bag* b, item* it, float x, float y, int32_t instanceId) {
  if (!it->type) return nullptr;
  const bool character = bagIsCharacterBag(b);
  // A room keeps its newest items; a character's inventory never loses one for a new one.
  if (!character && b->count >= BAG_ITEM_MAX) dropBagItem(b, 0);
  const itemType* type = it->type;
  // A quantity of 0 stands for a single item.
  if (it->quantity == 0) it->quantity = 1;
  if (type->fixedModifier) it->modifier = type->fixedModifier;
  int32_t id = instanceId;
  // -1 asks for an id to be chosen: equippable items of a character get a fresh one, others get 0.
  if (id == -1) id = character && isEquippable(type) ? nextItemInstanceId(b) : 0;
  if (character) {
    // Comes before the limits, so a full bag can still take units into a stack it already has. No
    // slot changes its type, so the type cache stays right.
    if (item* stack = topUpStack(b, it, x, y)) return stack;
    // Counts occupied slots of kind 1, whatever their quantities. The bag's overall limit below
    // reports the same error code.
    if (type->kind == 1 && countItemsOfKind(b, 1) >= b->kind1Limit) {
      lastItemError = ITEM_ERROR_KIND1_FULL;
      return nullptr;
    }
    if (b->count >= BAG_ITEM_MAX) {
      lastItemError = ITEM_ERROR_KIND1_FULL;
      return nullptr;
    }
  }
  item* stored = &b->items[b->count];
  *stored = *it;
  stored->x = x;
  stored->y = y;
  stored->instanceId = id;
  // The point (0, 0) means the item has no place in the room, as when moveItemToBag adds it.
  if (x == 0 && y == 0) stored->state = ITEM_CARRIED;
  // For 25 items with a maxStack of 10, this slot gets 10 and 15 stay with the caller's item. A
  // maxStack of 0 means no splitting.
  if (type->maxStack > 0 && it->quantity > type->maxStack) {
    stored->quantity = type->maxStack;
    it->quantity -= type->maxStack;
  } else {
    it->quantity = 0;
  }
  b->lastAdded = stored;
  b->count++;
  refreshBagTypeCache(b);
  return stored;
}

// A type counts as unique by either its own field or the item flag.
static bool isUniqueType(const itemType* t) { return t->unique != 0 || (t->itemFlags & 0x8000) != 0; }

static bool bagHolds(const bag* b, int32_t id) {
  for (int i = 0; i < b->count; i++)
    if (b->items[i].type && b->items[i].type->id == id) return true;
  return false;
}

static bool listHolds(const itemList* list, int32_t id) {
  for (int i = 0; i < list->count && list->items; i++)
    if (list->items[i].type && list->items[i].type->id == id) return true;
  return false;
}

// Anywhere an item of the game can be: the loaded rooms, the characters, the lost and morphed
// items and the first player's own list.
static bool existsInPlay(int32_t id) {
  for (int i = 0; i < rooms.count; i++)
    if (bagHolds(&rooms.slots[i].items, id)) return true;
  for (int i = 0; i < protas.count; i++)
    if (bagHolds(&protas.records[i].items, id)) return true;
  if (listHolds(&lostItems, id) || listHolds(&morphedItems, id)) return true;
  return players.count > 0 && listHolds(&players.seats[0].safeItems, id);
}

// Repeats itemAdd until nothing is left or the bag refuses: 25 items with a maxStack of 10 fill
// slots of 10, 10 and 5 in an empty bag. Returns the last slot used, so a non-null result may
// still mean that only part was given.
item* giveItemByName(bag* b, const char* typeName, float x, float y, int32_t quantity) {
  itemType* type = findItemTypeByName(typeName);
  // One copy of a unique item may exist in a single-player game; in multiplayer this check does
  // not apply.
  if (gameMode == 0 && isUniqueType(type) && existsInPlay(type->id)) return nullptr;
  item it;
  initItem(&it, type, x, y);
  it.quantity = quantity;
  it.lastSentState = -1;
  item* last = nullptr;
  do {
    item* stored = itemAdd(b, &it, x, y, -1);
    if (!stored) break;
    last = stored;
  } while (it.quantity > 0);
  return last;
}

// ---- taking out ----

int removeItemFromBag(bag* b, item* it, int keepSlot) {
  if (!inBag(b, it)) return 0;
  // Slots may shift or change below, so the pointer could end up on a different item.
  b->lastAdded = nullptr;
  // A kind 1 item can leave an empty item in its slot, so the later items keep their slots and
  // count stays the same. Other kinds, or a missing empty type, fall through to a real removal.
  if (keepSlot && it->type && it->type->kind == 1) {
    if (itemType* empty = findItemType(ITEM_TYPE_EMPTY)) {
      // initItem sets the item up anew, so the page position is saved first and put back after it.
      int32_t position = it->position;
      // Nothing shifts here; just the holder's pointers to this item are cleared.
      followHolderItems(b, int(it - b->items), false);
      initItem(it, empty, 0, 0);
      it->state = ITEM_CARRIED;
      it->position = position;
      refreshBagTypeCache(b);
      return 1;
    }
  }
  dropBagItem(b, int(it - b->items));
  refreshBagTypeCache(b);
  return 1;
}

// itemAdd lowers it->quantity by what the target took. If the target had room for 3 of 7, the
// other 4 stay in the source bag and the item is kept there. Null means nothing was moved.
item* moveItemToBag(bag* from, item* it, bag* to, int keepSlot) {
  if (!inBag(from, it)) return nullptr;
  item* stored = itemAdd(to, it, 0, 0, -1);
  if (!stored) return nullptr;
  if (it->quantity == 0) removeItemFromBag(from, it, keepSlot);
  return stored;
}

// Returns 1 while some of the stack is left. After a 0 the pointer must not be used as the old
// item, because its slot may hold the next item or an empty one.
int consumeItem(bag* b, item* it, int32_t quantity, int keepSlot) {
  if (!inBag(b, it)) return 0;
  it->quantity -= quantity;
  it->lastSentState = -1;
  if (it->quantity >= 1) return 1;
  removeItemFromBag(b, it, keepSlot);
  return 0;
}

// Takes from stack after stack: 15 out of stacks of 10 and 8 uses up the first and leaves 3 in the
// second. If the bag holds fewer, it takes what there is and returns without a sign.
void consumeItemsOfType(bag* b, const itemType* type, int32_t quantity) {
  while (quantity > 0) {
    item* stack = nullptr;
    for (int i = 0; i < b->count && !stack; i++)
      if (b->items[i].type == type) stack = &b->items[i];
    if (!stack) return;
    // Read before consuming, because the slot may hold another item afterwards.
    int32_t held = stack->quantity;
    consumeItem(b, stack, quantity, 1);
    quantity -= held;
  }
}

void removeLooseItems(bag* b) {
  // Runs backwards, so a removal moves down just those items that have already been checked.
  for (int i = b->count - 1; i >= 0; i--) {
    int32_t state = b->items[i].state;
    if (state != ITEM_CARRIED && state != ITEM_WORN && state != ITEM_HELD_FOR_BODY) removeItemFromBag(b, &b->items[i], 0);
  }
}

void rechargeItems(bag* b) {
  // secondPulse is non-zero in the tick that completes a second, so the counter below counts
  // seconds. Calling this twice in one tick would count double.
  if (secondPulse == 0) return;
  for (int i = 0; i < b->count; i++) {
    item& it = b->items[i];
    if (!it.type || !(it.type->itemFlags & 0x200000)) continue;
    it.rechargeCounter += 1.0f;
    // The comparison is strict: with an effectParam2 of 5 the charge comes on the sixth pulse. The
    // counter restarts even when the charges are full, so no waiting time is saved up.
    if (it.rechargeCounter > float(it.type->effectParam2)) {
      if (it.charges < it.type->maxCharges) {
        it.charges++;
        it.lastSentState = -1;
      }
      it.rechargeCounter = 0;
    }
  }
}

// ---- queries ----

int32_t countItemsOfClass(const bag* b, int32_t classMask, int32_t subtype) {
  int32_t n = 0;
  for (int i = 0; i < b->count; i++) {
    const itemType* t = b->items[i].type;
    // One shared bit with classMask is enough, and subtype 0 accepts any subtype. Slots are
    // counted, not quantities.
    if (t && (t->classWord & classMask) && (subtype == 0 || t->subtype == subtype)) n++;
  }
  return n;
}

int32_t countItemsOfKind(const bag* b, int32_t kind) {
  int32_t n = 0;
  for (int i = 0; i < b->count; i++)
    if (b->items[i].type && b->items[i].type->kind == kind) n++;
  return n;
}

// Ignores case and returns the first match in bag order; sorting the bag can change which of
// several is found.
item* findItemByName(bag* b, const char* typeName) {
  for (int i = 0; i < b->count; i++)
    if (b->items[i].type && strcasecmp(b->items[i].type->name, typeName) == 0) return &b->items[i];
  return nullptr;
}

item* findItemByTypeId(bag* b, int32_t typeId) {
  for (int i = 0; i < b->count; i++)
    if (b->items[i].type && b->items[i].type->id == typeId) return &b->items[i];
  return nullptr;
}

item* findItemByTargetName(bag* b, const char* name) {
  for (int i = 0; i < b->count; i++) {
    const itemType* t = b->items[i].type;
    // Compares up to the size of the name field, so longer names match on that first part.
    if (t && strncasecmp(t->targetName, name, ITEM_TARGET_NAME_SIZE) == 0) return &b->items[i];
  }
  return nullptr;
}

// Needs the whole class word to be equal, unlike countItemsOfClass, where one common bit is
// enough.
int32_t countEquippedOfClass(const bag* b, int32_t classWord) {
  int32_t n = 0;
  for (int i = 0; i < b->count; i++)
    if (b->items[i].state == ITEM_WORN && b->items[i].type && b->items[i].type->classWord == classWord) n++;
  return n;
}

// An empty bag gives 1, which keeps 0 for items without an id. Gaps are not filled, but the
// highest id is used again once its item has gone: after 1, 2, 3 lose the 3, the next is 3.
int32_t nextItemInstanceId(const bag* b) {
  int32_t highest = 0;
  for (int i = 0; i < b->count; i++) highest = std::max(highest, b->items[i].instanceId);
  return highest + 1;
}

// Adds up quantities rather than slots. A modifier or owner of -1 matches any.
int32_t countItemsOfType(const bag* b, const itemType* type, int32_t modifier, int64_t owner) {
  int32_t n = 0;
  for (int i = 0; i < b->count; i++) {
    const item& it = b->items[i];
    if (it.type != type) continue;
    if (modifier != -1 && it.modifier != modifier) continue;
    if (owner != -1 && int64_t(it.owner) != owner) continue;
    n += it.quantity;
  }
  return n;
}

// Counts entries and not their quantities, so a merged stack counts as one.
int32_t countItemsOfTypeInList(const itemList* list, const item* it) {
  int32_t n = 0;
  for (int i = 0; i < list->count && list->items; i++)
    if (list->items[i].type == it->type) n++;
  return n;
}

item* findEquippedOfClass256(const bicho* holder) {
  if (!holder || !holder->bag) return nullptr;
  bag* b = holder->bag;
  for (int i = 0; i < b->count; i++)
    if (b->items[i].state == ITEM_WORN && b->items[i].type && isClass256(b->items[i].type)) return &b->items[i];
  return nullptr;
}

// Improvement ends at quality 100. Below that, the subtype or class decides, with 0x1F accepting
// any of the five low class bits.
bool isQualityImprovable(const item* it) {
  const itemType* t = it->type;
  if (!t || it->quality >= 100) return false;
  return t->subtype == 30 || t->subtype == 35 || (t->classWord & 512) || (t->classWord & 0x1F);
}

int32_t itemTypeIdOf(const item* it) { return it->type ? it->type->id : 0; }

// Picks evenly among the matching types: the first pass counts them, the second walks to the
// chosen one. Null when none matches, which also avoids a remainder by 0.
itemType* randomItemTypeOfKind(t_itemTypes* types, int32_t subtype, int32_t level) {
  auto matches = [&](const itemType& t) {
    return t.subtype == subtype && itemTypeLevel(&t) == level && (t.spellFlags & 0xFF) < 128;
  };
  int n = 0;
  for (int i = 0; i < types->count; i++) n += matches(types->records[i]);
  if (n == 0) return nullptr;
  int pick = std::rand() % n;
  for (int i = 0; i < types->count; i++)
    if (matches(types->records[i]) && pick-- == 0) return &types->records[i];
  return nullptr;
}

int32_t ingredientAmount(const bag* b, const itemType* type, int i) {
  if (i < 0 || i > 2) return 0;
  int32_t amount = type->ingredientAmounts[i];
  if (amount == 0) return 0;
  const itemType* ingredient = type->ingredients[i];
  int32_t mask = 0;
  switch (ingredient ? ingredient->id : 0) {
    case 5000: mask = 64; break;
    case 5001: mask = 128; break;
    case 5002: mask = 256; break;
    case 5005: mask = 0x10000; break;
    default: break;
  }
  // Worn items with stat 13 for the ingredient's mask lower the amount. An amount of 5 with a
  // bonus of 7 gives -2, which the line below raises to 1, so a needed ingredient is never free.
  if (mask) amount = int32_t(float(amount) - sumItemStat(b, 13, mask, 0, 0));
  return std::max(amount, 1);
}

// ---- bonuses ----

float damageReductionFactor(float armour, float penetration) {
  float a = armour < 0 ? -armour : armour;
  // Armour of 100 gives 0.5, and a penetration of 5000 halves that to 0.25; from 10000 on nothing
  // is left. Negative armour gives the same size with a minus sign, so -100 gives -0.5.
  float f = 1.0f - 100.0f / (a + 100.0f);
  f *= 1.0f - std::min(penetration, 10000.0f) / 10000.0f;
  return armour < 0 ? -f : f;
}

// The fixed extra of a book or recipe modifier.
static int32_t modifierExtra(int32_t modifier, int32_t itemSubtype, int32_t stat, int32_t mask, int32_t subtype) {
  // Three modifiers in a row share one mask and differ in the stat they raise. Modifier 38 with
  // base 37 is k = 1, so it adds 3 to stat 4 when the mask is 128. The mask must be equal here,
  // while the type's own bonuses need just a common bit.
  auto triple = [&](int32_t base, int32_t wantedMask) -> int32_t {
    if (mask != wantedMask) return 0;
    int k = modifier - base;
    if (k == 0 && stat == 2) return 10;
    if (k == 1 && stat == 4) return 3;
    if (k == 2 && stat == 5) return 25;
    return 0;
  };
  switch (modifier) {
    case 30: case 31: case 32: case 33:
      // Modifiers 30 to 33 give 2 to 5, for the item's own subtype alone.
      return itemSubtype == subtype ? modifier - 28 : 0;
    case 34: case 35: case 36: return triple(34, 64);
    case 37: case 38: case 39: return triple(37, 128);
    case 40: case 41: case 42: return triple(40, 256);
    case 43: return mask == 8192 && stat == 2 ? 10 : 0;
    case 44: return mask == 8192 && stat == 4 ? 3 : 0;
    case 45: return mask == 0x10000 && stat == 2 ? 10 : 0;
    case 46: return mask == 0x10000 && stat == 2 ? 20 : 0;
    case 47: return stat == 7 ? 5 : 0;
    case 48: return stat == 6 ? 20 : 0;
    default: return 0;
  }
}

float itemStatBonus(const item* it, int32_t stat, int32_t mask, int32_t subtype, int byQuality) {
  const itemType* t = it->type;
  // Bonuses count while the item is worn; a carried item gives nothing.
  if (it->state != ITEM_WORN || !t) return 0.0f;
  int32_t sum = 0;
  for (int k = 0; k < 3; k++) {
    if (t->bonusKind[k] != stat) continue;
    // A bonus mask of 0 applies whatever mask is asked for.
    if (t->bonusMask[k] != 0 && (t->bonusMask[k] & mask) == 0) continue;
    // A value of 15 at quality 50 gives 7, as the division drops the fraction. The 64-bit product
    // cannot overflow before it is divided.
    sum += byQuality ? int32_t(int64_t(t->bonusValue[k]) * it->quality / 100) : t->bonusValue[k];
  }
  // The modifier's extra is added whole, even when byQuality scales the type's bonuses.
  sum += modifierExtra(it->modifier, t->subtype, stat, mask, subtype);
  return float(sum);
}

float sumItemStat(const bag* b, int32_t stat, int32_t mask, int32_t subtype, int byQuality) {
  if (!b) return 0.0f;
  float sum = 0;
  for (int i = 0; i < b->count; i++)
    sum = float(int32_t(sum + itemStatBonus(&b->items[i], stat, mask, subtype, byQuality)));
  return sum;
}

// ---- arrangement ----

bool compareItemsForSort(const item& a, const item& b) {
  // Orders by kind, then page position, instance id and type id. Items without a type have kind 0
  // and come first.
  int32_t ka = a.type ? a.type->kind : 0, kb = b.type ? b.type->kind : 0;
  if (ka != kb) return ka < kb;
  if (a.position != b.position) return a.position < b.position;
  if (a.instanceId != b.instanceId) return a.instanceId < b.instanceId;
  return itemTypeIdOf(&a) < itemTypeIdOf(&b);
}

// Sorts the bag and keeps its last added item pointing at the same item.
static void sortItems(bag* b) {
  // Sorts slot numbers instead of the items, so each item is copied once into the buffer and the
  // old slot of each stays known. Equal items keep their order.
  int order[BAG_ITEM_MAX];
  for (int i = 0; i < b->count; i++) order[i] = i;
  std::stable_sort(order, order + b->count,
                   [b](int x, int y) { return compareItemsForSort(b->items[x], b->items[y]); });
  // One static buffer serves all calls, so two threads must not sort at the same time.
  static item sorted[BAG_ITEM_MAX];
  int lastIndex = b->lastAdded && inBag(b, b->lastAdded) ? int(b->lastAdded - b->items) : -1;
  item* last = nullptr;
  for (int i = 0; i < b->count; i++) {
    sorted[i] = b->items[order[i]];
    if (order[i] == lastIndex) last = &b->items[i];
  }
  std::memcpy(b->items, sorted, size_t(b->count) * sizeof(item));
  b->lastAdded = last;
  refreshBagTypeCache(b);
}

// Items without a type give 0, which belongs to no page. A check for a kind from 1 up therefore
// also proves that the type is set before it is read.
static int32_t kindOf(const item& it) { return it.type ? it.type->kind : 0; }

// A table of used page positions 0..last; positions outside 1..last are none.
struct usedPositions {
  int last;
  // Positions start at 1, hence the extra element. A last position above BAG_PLACEMENT_POSITIONS
  // would run past the table.
  bool used[BAG_PLACEMENT_POSITIONS + 1];
  explicit usedPositions(int lastPosition) : last(lastPosition) { std::memset(used, 0, sizeof used); }
  bool valid(int32_t p) const { return p >= 1 && p <= last; }
  bool isUsed(int32_t p) const { return valid(p) && used[p]; }
  void take(int32_t p) {
    // Ignoring invalid positions lets sortBagBy pass 0 when it found no place.
    if (valid(p)) used[p] = true;
  }
};

static int32_t pageCapacity(int32_t kind, int32_t w) {
  switch (kind) {
    // Ten rows of w, up to the page's limit; a negative w gives no positions. The 64-bit product
    // keeps a large w from overflowing before the limit applies.
    case 1: return std::min<int64_t>(std::max(w, 0) * int64_t(10), BAG_KIND1_POSITIONS);
    case 3: return BAG_KIND3_POSITIONS;
    default: return 160;
  }
}

static int32_t rowWidth(int32_t kind, int32_t w) {
  switch (kind) {
    // At least 1, because sortBagBy divides by the width.
    case 1: return w > 0 ? w : 1;
    case 3: return 10;
    default: return 8;
  }
}

// Keeps the places items already have and finds places for the rest, kind by kind with a fresh
// table. All kept places are claimed in the first loop, so a new item cannot take the place of one
// that comes later in the bag. If two items claim one position, the first in bag order keeps it.
void sortBagBy(bag* b, int32_t w) {
  const bool divided = config.bagDivided2X != 0;
  for (int32_t kind = 1; kind <= 6; kind++) {
    usedPositions table(BAG_PLACEMENT_POSITIONS);
    int32_t capacity = std::min(pageCapacity(kind, w), BAG_PLACEMENT_POSITIONS);
    for (int i = 0; i < b->count; i++) {
      item& it = b->items[i];
      if (kindOf(it) != kind) continue;
      if (it.position >= 1 && it.position <= capacity && !table.isUsed(it.position))
        table.take(it.position);
      else
        it.position = 0;
    }
    const int32_t width = rowWidth(kind, w);
    auto firstFree = [&](int32_t last, int half) -> int32_t {
      for (int32_t p = 1; p <= last; p++) {
        if (table.isUsed(p)) continue;
        if (half < 0) return p;
        // With a width of 8, positions 1 to 4 are the first half of the row, 5 to 8 the second,
        // and 9 begins a first half again.
        bool firstHalf = (p - 1) % width < width / 2;
        if (firstHalf == (half == 0)) return p;
      }
      return 0;
    };
    for (int i = 0; i < b->count; i++) {
      item& it = b->items[i];
      if (kindOf(it) != kind || it.position != 0) continue;
      // A divided page tries its first halves, then its second halves, and leaves 0 when it is
      // full. Undivided, the search goes past the page's capacity, so extra items still get a
      // position; the next call treats it as invalid and looks again.
      int32_t p = divided ? firstFree(capacity, 0) : firstFree(BAG_PLACEMENT_POSITIONS, -1);
      if (p == 0 && divided) p = firstFree(capacity, 1);
      it.position = p;
      table.take(p);
    }
  }
  sortItems(b);
}

// Places item after item of a group at p, p+1, ... while positions are left.
struct pagePlacer {
  usedPositions table;
  int32_t p = 1;
  int32_t placed = 0;
  explicit pagePlacer(int last) : table(last) {}
  bool place(item& it) {
    while (table.isUsed(p)) p++;
    // Off the end of the page the item keeps its old position, which lets the callers recognise it
    // as unplaced. The search before this stops there too, since positions past the last count as
    // not used.
    if (!table.valid(p)) return false;
    it.position = p;
    table.take(p++);
    placed++;
    return true;
  }
};

static bool isWeapon(const itemType* t) { return (t->classWord & 15) != 0; }

// Builds the page afresh: weapons from the start, then group after group on rows of their own, and
// what is left from the end backwards. An item matching several groups goes to the first, because
// being placed takes it out of the later ones.
void arrangeKind1Items(bag* b, int32_t w) {
  const int32_t capacity = pageCapacity(1, w);
  const int32_t width = rowWidth(1, w);
  pagePlacer page(capacity);
  for (int i = 0; i < b->count; i++)
    if (kindOf(b->items[i]) == 1) b->items[i].position = -1;
  auto unplaced = [&](const item& it) { return kindOf(it) == 1 && it.position == -1 && it.type; };
  auto placeAll = [&](auto test) {
    for (int i = 0; i < b->count; i++)
      if (unplaced(b->items[i]) && test(*b->items[i].type)) page.place(b->items[i]);
  };
  // Goes down from 20 and takes what has reached each level, so the highest come first. Levels
  // above 20 are all taken in the first round, in bag order.
  auto placeByLevel = [&](auto test) {
    for (int32_t level = 20; level >= 0; level--)
      placeAll([&](const itemType& t) { return test(t) && itemTypeLevel(&t) >= level; });
  };
  placeAll([](const itemType& t) { return isWeapon(&t) && t.unique != 0; });
  placeByLevel([](const itemType& t) { return isWeapon(&t); });
  int32_t r = 1;
  // The first row is kept for weapons even if there are few or none.
  page.p = std::max(page.p, width + 1);
  // Moves to a new row only if the last group placed something, so an empty group leaves no gap.
  // With a width of 8, a group on 9 to 11 raises r to 2 and the next starts at 17. The maximum
  // keeps p from going back when a group ran over its row.
  auto nextRow = [&]() {
    if (page.placed) r++;
    page.placed = 0;
    page.p = std::max(page.p, r * width + 1);
  };
  // The weapons' count is cleared so that they are not taken for a group that used a row.
  page.placed = 0;
  placeAll([](const itemType& t) { return t.subtype == 26; });
  nextRow();
  placeAll([](const itemType& t) { return t.subtype == 34; });
  nextRow();
  placeByLevel([](const itemType& t) { return (t.classWord & 256) != 0; });
  nextRow();
  placeAll([](const itemType& t) { return (t.classWord & 512) != 0; });
  nextRow();
  placeAll([](const itemType& t) { return t.id >= 5000 && t.id <= 5019; });
  nextRow();
  placeAll([](const itemType& t) { return t.subtype == 33 || t.subtype == 54; });
  nextRow();
  placeAll([](const itemType& t) { return (t.classWord & 1024) != 0; });
  // The rest fills the page from its end.
  int32_t p = capacity;
  for (int i = 0; i < b->count; i++) {
    if (!unplaced(b->items[i])) continue;
    while (p >= 1 && page.table.isUsed(p)) p--;
    if (p < 1) return;
    b->items[i].position = p;
    page.table.take(p);
  }
  sortItems(b);
}

// The spell groups of the second page, by damage class.
static bool spellGroup(int group, const itemType& t) {
  static const int32_t classes[] = {4, 1, 2, 3, 6, 10, 18, 19, 22, 25};
  // Groups 0 to 9 stand for one damage class each, taken from the table; the later ones need a
  // rule of their own. The order of the groups is their order on the page, and class 24 is split
  // in three by effect.
  constexpr int plain = int(sizeof classes / sizeof classes[0]);
  const int32_t c = t.damageClass;
  if (group < plain) return c == classes[group];
  switch (group - plain) {
    case 0: return c == 20 || c == 47;
    case 1: return c == 21;
    case 2: return c == 24 && t.effectId != 201 && t.effectId != 235;
    case 3: return c == 24 && t.effectId == 201;
    case 4: return c == 24 && t.effectId == 235;
    case 5: return c == 23;
    default: return false;
  }
}
// Ten table entries plus the six cases of the switch; a new group must raise this or sortBag will
// not reach it.
constexpr int SPELL_GROUPS = 16;

// Lays out kind 2 by spell group, lowest level first within a group: each round takes the unplaced
// items up to its level. Items that fit no group or lie above level 19 keep -1 and sort ahead of
// the placed ones.
void sortBag(bag* b) {
  for (int i = 0; i < b->count; i++)
    if (kindOf(b->items[i]) == 2) b->items[i].position = -1;
  int32_t p = 1, r = 0;
  for (int group = 0; group < SPELL_GROUPS; group++) {
    int placed = 0;
    for (int32_t level = 0; level <= 19; level++)
      for (int i = 0; i < b->count; i++) {
        item& it = b->items[i];
        if (kindOf(it) != 2 || it.position != -1 || !(it.type->classWord & 0x100000)) continue;
        if (!spellGroup(group, *it.type) || itemTypeLevel(it.type) > level) continue;
        it.position = p++;
        placed++;
      }
    if (placed) r++;
    // After a group of 3, p is 4 and r is 1, so the next group starts at 9, the second row of 8.
    // An empty group leaves p where it was.
    p = std::max(p, 8 * r + 1);
  }
  sortItems(b);
}

// Groups recipes by their first ingredient, lowest level first, on rows of ten; other kind 3 items
// fill the page from its end.
void arrangeKind3Items(bag* b) {
  pagePlacer page(BAG_KIND3_POSITIONS);
  for (int i = 0; i < b->count; i++)
    if (kindOf(b->items[i]) == 3) b->items[i].position = -1;
  auto placeRecipes = [&](int32_t ingredientId) {
    page.placed = 0;
    for (int32_t level = 0; level <= 19; level++)
      for (int i = 0; i < b->count; i++) {
        item& it = b->items[i];
        if (kindOf(it) != 3 || it.position != -1 || !(it.type->classWord & 0x400000)) continue;
        const itemType* first = it.type->ingredients[0];
        if (!first || first->id != ingredientId || itemTypeLevel(it.type) > level) continue;
        page.place(it);
      }
    // The count tells the caller whether the group needs a row.
    return page.placed;
  };
  placeRecipes(6000);
  page.p = std::max(page.p, 11);
  // The last group starts at 21 if the second placed anything, otherwise it takes over the second
  // row at 11. If earlier groups ran further, p stays past them.
  int32_t r = placeRecipes(6001) ? 2 : 1;
  page.p = std::max(page.p, 10 * r + 1);
  placeRecipes(6002);
  int32_t p = BAG_KIND3_POSITIONS;
  for (int i = 0; i < b->count; i++) {
    item& it = b->items[i];
    if (kindOf(it) != 3 || it.position != -1) continue;
    while (p >= 1 && page.table.isUsed(p)) p--;
    // With no position left, the remaining items keep -1, and the sort below still runs.
    if (p < 1) break;
    it.position = p;
    page.table.take(p);
  }
  sortItems(b);
}
