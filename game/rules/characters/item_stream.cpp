// The item stream: bag records written by the world pass, and the view's inventory read from
// them with its queries.
#include "game/rules/characters/item_stream.h"

#include <strings.h>

#include <cstring>

#include "engine/core/error.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/base/game_state.h"
#include "game/rules/stream/sync_buffer.h"

namespace {

// Carries changed items from the world's bags to a flat list on the view's side. writeBagSync
// walks a bag and has sendItemUpdate append a record for each item that is due and within the
// record limit, while listItem notes each visited item in the players' update list.
// readItemListMsg and readItemListEntry take the bytes back in the order of the character-bag
// form, so a change to one side's fields needs the same change on the other. Both sides work on
// currentSyncBuffer, which must be set first. The queries scan the list's first count entries.
constexpr int32_t HIDDEN_ITEM_FLAG = 0x8000;
constexpr uint8_t BAG_RECORD_TAG = 3;

// Custom maps and the home map show every item; elsewhere a hidden item's slot travels as an
// empty entry, so the view keeps the world's bag indices without learning the item.
bool hiddenFromView(const item* it) {
  if (customMapGame != 0 || mp_mode == 4) return false;
  // An item without a type is not hidden; its record carries type index -1.
  return it->type && (it->type->itemFlags & HIDDEN_ITEM_FLAG) != 0;
}

// The table's limit of 1664 types fits in 16 bits, and a null type becomes -1, which readTypeIndex
// turns back into null.
int16_t typeIndexOf(const itemType* type) { return int16_t(itemTypeIndex(&itemTypes, type)); }

// Only a forced full sync, a new state or a new index makes an item due; a changed quantity or
// charge count is not compared here.
bool recordDue(const item* it, int index) {
  return forceFullSync != 0 || it->state != it->lastSentState || index != it->lastSentIndex;
}

// The limit is tested before an entry is taken. The owner is set only for deferred items;
// sendItemUpdate lists its items with a null owner.
void listItem(item* it, bag* owner, int index, bool deferred) {
  if (players.updateItemCount >= UPDATE_ITEM_MAX) appError("Increase UpdateItemNum");
  updateItemEntry& e = players.updateItems[players.updateItemCount++];
  e.it = it;
  e.owner = owner;
  e.index = index;
  e.deferred = deferred ? 1 : 0;
}

}  // namespace

int sendItemUpdate(item* it, int index, int bagForm) {
  int written = 0;
  if (recordDue(it, index)) {
    syncBuffer* b = currentSyncBuffer;
    const bool multiplayer = gameMode != 0;
    const bool hidden = hiddenFromView(it);
    // A hidden item poses as carried, so the room form below writes no count, flight values or
    // position for it. The bag form keeps each field in place with a zero, so the reader parses it
    // like any other record.
    const int32_t state = hidden ? ITEM_CARRIED : it->state;
    syncPutShort(b, index);
    syncPutShort(b, typeIndexOf(hidden ? findItemType(ITEM_TYPE_EMPTY) : it->type));
    syncPutByte(b, uint8_t(state));
    syncPutByte(b, hidden ? 0 : uint8_t(it->modifier));
    syncPutByte(b, hidden ? 0 : uint8_t(it->flags));
    if (bagForm) {
      syncPutShort(b, hidden ? 0 : it->instanceId);
      syncPutByte(b, hidden ? 0 : uint8_t(lastItemError));
      syncPutInt(b, hidden ? 0 : uint32_t(itemCount(it)));
      syncPutInt(b, hidden ? 0 : uint32_t(itemCharges(it)));
      syncPutByte(b, hidden ? 0 : uint8_t(itemQuality(it)));
      syncPutByte(b, hidden ? 0 : uint8_t(it->position));
      // readItemListEntry makes the same gameMode test, so both ends must agree on the mode or the
      // end mark is read from the wrong place.
      if (multiplayer) {
        syncPutInt(b, hidden ? 0 : uint32_t(itemBroughtCount(it)));
        syncPutInt(b, hidden ? 0 : it->owner);
      }
    } else {
      // The room display's order, whatever the state.
      if (state == ITEM_LYING) syncPutInt(b, uint32_t(itemCount(it)));
      if (state == ITEM_FLYING) {
        syncPutFloat(b, it->flightP1);
        syncPutFloat(b, it->flightP2);
        syncPutFloat(b, it->angle);
      }
      if (state != ITEM_WORN && state != ITEM_CARRIED) {
        syncPutByte(b, uint8_t(it->direction));
        syncPutFloat(b, it->x);
        syncPutFloat(b, it->y);
        syncPutFloat(b, it->vx);
        syncPutFloat(b, it->vy);
        if (multiplayer) syncPutInt(b, it->owner);
      }
    }
    syncPutByte(b, SYNC_RECORD_END);
    written = 1;
  }
  // The item is listed whether or not a record was written. The last sent state and index are left
  // alone here, so until they are updated the item stays due.
  listItem(it, nullptr, index, false);
  it->currentIndex = index;
  return written;
}

int writeBagSync(bag* bg) {
  syncBuffer* b = currentSyncBuffer;
  // The five header bytes are reserved now, because the number of records sent is known only after
  // the loop; the cursor returns here to fill them in or to drop the record.
  const int start = b->cursor;
  syncPutByte(b, 0);
  syncPutShort(b, 0);
  syncPutShort(b, 0);
  const int bagForm = bagIsCharacterBag(bg) ? 1 : 0;
  const int n = bg->count;
  // The scan may begin inside the bag so that items put off earlier come first; a start outside 1
  // to n - 1 falls back to 0.
  const int first = bg->scanStart > 0 && bg->scanStart < n ? bg->scanStart : 0;
  int sent = 0;
  for (int k = 0; k < n; k++) {
    // Wraps around the end: with n = 5 and first = 3 the order is 3, 4, 0, 1, 2, so each index is
    // visited once.
    int i = first + k < n ? first + k : first + k - n;
    item* it = &bg->items[i];
    // Past the limit only items that are due are deferred. The others still go through
    // sendItemUpdate, which writes nothing for them but lists them.
    if (sent >= BAG_SYNC_RECORDS_MAX && recordDue(it, i)) {
      // Left for the next pass, which sends it first.
      listItem(it, bg, i, true);
      it->currentIndex = i;
      continue;
    }
    sent += sendItemUpdate(it, i, bagForm);
  }
  // A changed count alone is worth a record, since the view must learn the new length. Otherwise
  // the cursor goes back over the reserved header; the items visited stay listed.
  if (sent == 0 && n == bg->previousCount) {
    b->cursor = start;
    return 0;
  }
  const item* last = bg->lastAdded;
  // lastAdded is a pointer into the bag, sent as an index; one that is null or lies outside the
  // current n items is sent as -1.
  syncPutShort(b, last && last >= bg->items && last < bg->items + n ? int(last - bg->items) : -1);
  const int end = b->cursor;
  b->cursor = start;
  syncPutByte(b, BAG_RECORD_TAG);
  syncPutShort(b, n);
  syncPutShort(b, sent);
  b->cursor = end;
  return 1;
}

// ---- the view's inventory

void clearCompactItemList(compactItemList* list) {
  std::memset(list, 0, sizeof *list);
  list->lastAdded = -1;
}

static bool readTypeIndex(syncBuffer* b, itemType** type) {
  int t = int16_t(syncGetShort(b));
  if (syncFailed(b)) return false;
  // -1 is an item without a type; anything else must name a record of the table.
  if (t < -1 || t >= itemTypes.count) return syncStreamError(b, "bad item type in item record");
  *type = t < 0 ? nullptr : &itemTypes.records[t];
  return true;
}

// Decodes into a zeroed local and copies it only after the end mark is right, so a refused entry
// leaves the old one untouched. The copy also resets slotA and slotB, which are not in the stream.
bool readItemListEntry(compactItem* e) {
  syncBuffer* b = currentSyncBuffer;
  compactItem in{};
  if (!readTypeIndex(b, &in.type)) return false;
  in.state = syncGetByte(b);
  in.modifier = syncGetByte(b);
  in.flags = syncGetByte(b);
  in.instanceId = int16_t(syncGetShort(b));
  in.lastItemError = syncGetByte(b);
  in.quantity = int32_t(syncGetInt(b));
  in.charges = int32_t(syncGetInt(b));
  in.quality = syncGetByte(b);
  in.position = syncGetByte(b);
  if (gameMode != 0) {
    in.broughtQuantity = int32_t(syncGetInt(b));
    in.owner = int32_t(syncGetInt(b));
  }
  if (syncFailed(b)) return false;
  const uint8_t end = syncGetByte(b);
  if (syncFailed(b)) return false;
  if (end != SYNC_RECORD_END) return syncStreamError(b, "item record without its end");
  *e = in;
  return true;
}

// Entries are stored as they arrive, but count and lastAdded change only once the whole record has
// been read. A failure midway therefore keeps the entries already stored, with the old count.
bool readItemListMsg(compactItemList* list) {
  syncBuffer* b = currentSyncBuffer;
  int count = int16_t(syncGetShort(b));
  int n = int16_t(syncGetShort(b));
  if (syncFailed(b)) return false;
  if (count < 0 || count > COMPACT_ITEM_MAX) return syncStreamError(b, "Too many Items in Client");
  if (n < 0 || n > COMPACT_ITEM_MAX) return syncStreamError(b, "bad item record count");
  for (int k = 0; k < n; k++) {
    int index = int16_t(syncGetShort(b));
    if (syncFailed(b)) return false;
    if (index < 0 || index >= COMPACT_ITEM_MAX) return syncStreamError(b, "bad item index");
    if (!readItemListEntry(&list->entries[index])) return false;
  }
  int last = int16_t(syncGetShort(b));
  if (syncFailed(b)) return false;
  if (last < -1 || last >= COMPACT_ITEM_MAX) return syncStreamError(b, "bad last added item");
  list->count = count;
  list->lastAdded = int16_t(last);
  return true;
}

// ---- queries

int32_t countItemListByFlag(const compactItemList* list, int32_t classMask, int32_t subtype) {
  // A mask of 0 matches nothing, whatever the subtype.
  int32_t n = 0;
  for (int i = 0; i < list->count; i++) {
    const itemType* t = list->entries[i].type;
    if (t && (t->classWord & classMask) && (subtype == -1 || t->subtype == subtype)) n++;
  }
  return n;
}

compactItem* findItemListEntryByName(compactItemList* list, const char* typeName) {
  for (int i = 0; i < list->count; i++) {
    const itemType* t = list->entries[i].type;
    if (t && strcasecmp(t->name, typeName) == 0) return &list->entries[i];
  }
  return nullptr;
}

// Types are compared by pointer, which works because readTypeIndex points each entry into the
// itemTypes table.
int32_t sumItemListQuantity(const compactItemList* list, const itemType* type) {
  int32_t n = 0;
  for (int i = 0; i < list->count; i++)
    if (list->entries[i].type == type) n += list->entries[i].quantity;
  return n;
}

compactItem* findItemListEntryById(compactItemList* list, int32_t instanceId) {
  for (int i = 0; i < list->count; i++)
    if (list->entries[i].instanceId == instanceId) return &list->entries[i];
  return nullptr;
}

// Takes the smallest result over the ingredients in use: if one suffices for 2 and another for 7,
// the answer is 2. The -1 start means no ingredient has been counted yet.
int32_t craftableCount(const compactItemList* list, const itemType* type) {
  if (!type) return 0;
  int32_t result = -1;
  for (int slot = 0; slot < 3; slot++) {
    const int32_t amount = type->ingredientAmounts[slot];
    if (amount == 0) continue;
    int32_t times = 0;
    for (int i = 0; i < list->count; i++) {
      const compactItem& e = list->entries[i];
      // Quantities are not added up across entries; the first one holding at least the amount
      // decides. With amount 5, entries of 3 and 12 skip the 3 and give 12 / 5 = 2.
      if (e.type != type->ingredients[slot] || e.quantity < amount) continue;
      times = e.quantity / amount;
      break;
    }
    if (result < 0 || times < result) result = times;
  }
  return result < 0 ? 0 : result;
}
