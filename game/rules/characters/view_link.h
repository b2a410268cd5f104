// What the world pass exchanges with the local view: the frame stream it writes for seat 0, the
// mouse point the view reports, the bag list the stream sent and the world map's notes. The game
// view is this record (its base); the rules reach it through viewLink, which points at a zeroed
// record of its own until the session points it at the game view.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/stream/sync_buffer.h"

constexpr int MAP_NOTE_ROWS = 16, MAP_NOTE_COLS = 16;

struct t_viewLink {
  syncBuffer frame;
  uint32_t frameLength;
  int32_t mouseX, mouseY;  // room units
  compactItemList items;  // the local character's inventory, as the stream sent it
  wchar* mapNotes[MAP_NOTE_ROWS * MAP_NOTE_COLS];
};
extern t_viewLink* viewLink;
