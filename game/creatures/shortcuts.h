// The quick-slot list of a player character and its stream record.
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

// The last entry moves into place n; nothing for an n outside the list.
void removeShortcut(shortcutList& list, int32_t n);

// Into the current stream when the list changed or a full send is due: the tag, byte count,
// per entry short slot code, short type id, short item id, 'E'. Clears changed; true when
// written.
bool writeShortcuts(shortcutList& list, uint8_t tag, bool forced);
