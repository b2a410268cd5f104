// The item stream: the bag record that carries a bag's changed items to the view (the items
// of a room and a character's inventory), and the view's copy of the local character's
// inventory with the queries that menus, the HUD and crafting ask of it.
#pragma once

#include <cstdint>

struct bag;
struct item;
struct itemType;

// Records one bag record carries at most; the rest of a large bag waits for the next pass.
constexpr int BAG_SYNC_RECORDS_MAX = 256;
constexpr int COMPACT_ITEM_MAX = 512;

// One record of an item into the current stream, in the character-bag form when bagForm is
// set and in the room form otherwise. Written when the item's state or index differs from the
// last sent or a full send runs (1), else nothing (0); either way the item joins the pass's
// update list with the index as its current index.
int sendItemUpdate(item* it, int index, int bagForm);
// The bag record into the current stream when the bag has changes; 1 when written, else the
// stream is as before the call.
int writeBagSync(bag* b);

// One entry of the view's inventory.
struct compactItem {
  itemType* type;
  int32_t quantity;
  int32_t modifier;
  int32_t charges;
  int32_t instanceId;
  int32_t quality;
  int32_t position;
  int32_t broughtQuantity;
  int32_t owner;
  int32_t flags;
  int32_t state;
  uint8_t lastItemError;
  // The quick-slot codes of shortcut lists A and B that name this entry, 0 none (the
  // controller marks them every frame).
  int32_t slotA, slotB;
};

struct compactItemList {
  int32_t count;
  compactItem entries[COMPACT_ITEM_MAX];
  int16_t lastAdded;  // the entry last added to the bag, -1 none
};

void clearCompactItemList(compactItemList* list);
// The bag record after its tag, from the current stream. Entries the record does not carry
// keep what they last received. False when the record was refused (a peer's message is then
// dropped; a local stream stops).
bool readItemListMsg(compactItemList* list);
// One entry of the record.
bool readItemListEntry(compactItem* entry);

// Entries whose type's class word shares a bit with the mask (and of that subtype unless -1).
int32_t countItemListByFlag(const compactItemList* list, int32_t classMask, int32_t subtype);
// The first entry whose type has the name (any case); none otherwise.
compactItem* findItemListEntryByName(compactItemList* list, const char* typeName);
int32_t sumItemListQuantity(const compactItemList* list, const itemType* type);
compactItem* findItemListEntryById(compactItemList* list, int32_t instanceId);
// How many times the type's ingredients are in the list; 0 for a type without ingredients.
int32_t craftableCount(const compactItemList* list, const itemType* type);
