// The items of the displayed room as the room update carries them, their step (the flying-object
// physics of item_flight.h, shared with the world's item flight) and their drawing.
#pragma once

#include <cstdint>

#include "game/rules/world/item_flight.h"

struct syncBuffer;
struct itemType;

constexpr int ROOM_ITEM_DISPLAY_MAX = 1024;

// One item of the displayed room as the view keeps it.
struct roomItem {
  uint32_t used;          // 1 while the slot holds an item
  itemType* type;
  int32_t state;
  float x, y;             // y is the item's foot
  int32_t trailX, trailY; // the point trail effects pull toward the item
  float vx, vy;
  int32_t dir;
  float timer1;           // flight and trail timer
  int32_t hitW, hitH;
  float angle;
  float timer2;           // flight life left
  int32_t modifier;
  int32_t quantity;       // sent for lying items only
  int32_t extra;          // the record's flags byte
  int32_t owner;          // unique id of the owning creature (multiplayer), 0 nobody
};

// Records keep their content between updates; a chunk overwrites only the slots it names.
struct roomItemList {
  roomItem records[ROOM_ITEM_DISPLAY_MAX];
  int32_t count;          // the highest slot in use + 1, as sent
};

// Reads chunk 3 after its id; false when a peer's chunk was refused.
bool readRoomItems(syncBuffer* b, roomItemList& items);
// One record of the chunk.
bool readRoomItem(syncBuffer* b, roomItem& record);

// The view's effects of a flight step, which the session installs as flightEffects.
extern const t_flightEffects roomItemFlightEffects;
// The items of the display: their update in the update pass, their drawing otherwise.
void drawRoomItems(roomItemList& items);

// The flying items the room picture drew since the view log last took them: type name and place
// in room pixels (the log's viewport and camera put them on screen).
constexpr int DRAWN_ITEM_MAX = 4;
struct drawnItems {
  int32_t count;
  const char* names[DRAWN_ITEM_MAX];
  int32_t x[DRAWN_ITEM_MAX], y[DRAWN_ITEM_MAX];
};
extern drawnItems drawnItemLog;
// One item of the display: nothing for an unused record or a worn or carried one, which carries no
// position; in the update pass its step, lights, trails and bolt; else, outside the shadow pass,
// its sprite with what its kind adds (rings, streaks, flames, layers, emitters, pick-up marks).
void updateRoomItem(roomItem& record);
// The view's motion step: a flying item moves on (a flight ending at a wall frees the record),
// a fixed, worn or carried one stays, any other falls (at most 14 px a step, as the world's)
// until it lands on a solid tile. The flight bits.
int32_t stepRoomItem(roomItem& record);
// Drifting puffs behind an item, one batch every 0.05 s of game time (the record's timer1): trail
// kinds 1..5 pick the image and scale, the pattern where the puffs start; at most 1024 a batch.
void spawnItemTrail(roomItem& record, int32_t kind, uint32_t colour, int32_t count, int32_t pattern);
// The icon of an item type at (x, y): bit 0 greys it, bits 1, 2, 4 and 5 scale it by 0.5, 0.72,
// 2 and 1.28 (a later bit wins); a layer colour puts the next icon over it in that colour.
// Nothing for a null type or an icon the database lacks.
void drawItemIcon(const itemType* type, float x, float y, uint32_t flags);
