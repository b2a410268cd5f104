// The quick-slot list: its entries and its stream record.
#include "game/rules/creatures/shortcuts.h"

#include "game/rules/characters/item_types.h"

#include "game/rules/stream/sync_buffer.h"

// Keeps quick slots in three parallel arrays and writes them out as one record. An entry is one
// index across all three, so they must change together. addShortcut clears clashing entries
// through removeShortcut, then appends and raises changed; writeShortcuts acts on that flag and
// clears it.
bool writeShortcuts(shortcutList& list, uint8_t tag, bool forced) {
  if (!list.changed && !forced) return false;
  syncBuffer* b = currentSyncBuffer;
  // A damaged count never reads past the table.
  int n = list.count < 0 ? 0 : list.count > SHORTCUT_MAX ? SHORTCUT_MAX : list.count;
  syncPutByte(b, tag);
  syncPutByte(b, uint8_t(n));
  for (int i = 0; i < n; i++) {
    syncPutShort(b, list.codes[i]);
    syncPutShort(b, list.typeIds[i]);
    syncPutShort(b, list.itemIds[i]);
  }
  syncPutByte(b, SYNC_RECORD_END);
  list.changed = 0;
  return true;
}

// Filling the gap from the end keeps the arrays dense but alters the order of entries; changed is
// left as it was.
void removeShortcut(shortcutList& list, int32_t n) {
  if (n < 0 || n >= list.count || list.count > SHORTCUT_MAX) return;
  int32_t last = list.count - 1;
  list.codes[n] = list.codes[last];
  list.typeIds[n] = list.typeIds[last];
  list.itemIds[n] = list.itemIds[last];
  list.count = last;
}

void addShortcut(shortcutList& list, int32_t code, int32_t typeId, int32_t itemId) {
  if (list.count < 0 || list.count >= SHORTCUT_MAX) return;
  const itemType* type = findItemType(typeId);
  const bool byItem = type && isEquippable(type);
  for (int32_t i = 0; i < list.count;) {
    bool sameGroup = list.codes[i] / 1000 == code / 1000;
    bool sameItem = byItem ? list.itemIds[i] == itemId : list.typeIds[i] == typeId;
    // Codes 2005 and 2010 share group 2, so an item put at 2010 leaves 2005, while its entry at
    // 3005 stays.
    if (sameGroup && (list.codes[i] == code || sameItem)) {
      removeShortcut(list, i);  // the last entry moved here: look at i again
      continue;
    }
    i++;
  }
  list.codes[list.count] = code;
  list.typeIds[list.count] = byItem ? 0 : typeId;
  list.itemIds[list.count] = byItem ? itemId : 0;
  list.count++;
  list.changed = 1;
}
