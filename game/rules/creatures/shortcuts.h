// The quick-slot list of a player character, its entries and its stream record.
#pragma once

#include <cstdint>

constexpr int SHORTCUT_MAX = 64;

struct shortcutList {
  int32_t count;
  int32_t codes[SHORTCUT_MAX];    // slot codes; a code's group is code / 1000
  int32_t typeIds[SHORTCUT_MAX];  // item type id of stackable items
  int32_t itemIds[SHORTCUT_MAX];  // item instance id of equippable items
  uint32_t changed;
};

// Nothing when 64 are held. Entries of the code's group (code / 1000) with the same code, or
// with the same item (the type id of a non-equippable type, else the item id) go first; the new
// entry keeps the type id or the item id by the same rule, the other 0. Marks the list changed.
void addShortcut(shortcutList& list, int32_t code, int32_t typeId, int32_t itemId);
// The last entry moves into place n; nothing for an n outside the list.
void removeShortcut(shortcutList& list, int32_t n);

// Into the current stream when the list changed or a full send is due: the tag, byte count,
// per entry short slot code, short type id, short item id, 'E'. Clears changed; true when
// written.
bool writeShortcuts(shortcutList& list, uint8_t tag, bool forced);
