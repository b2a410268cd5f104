// Item instances: the item record that bags, room item lists and creatures carry by value,
// with the plain accessors every other part of the game reaches its fields through.
#pragma once

#include <cstdint>

struct itemType;
struct bag;

// Item states the creature and world code test.
enum : int32_t {
  ITEM_LYING = 0, ITEM_FALLING = 102, ITEM_WORN = 106, ITEM_FLYING = 107, ITEM_CARRIED = 117,
};
constexpr int32_t ITEM_TYPE_EMPTY = 9999;

struct item {
  itemType* type;
  int32_t quantity;
  int32_t modifier;
  int32_t charges;
  int32_t instanceId;
  int32_t quality;
  int32_t savedA;
  int32_t position;
  int32_t broughtQuantity;
  float rechargeCounter;
  uint32_t owner;
  uint32_t flags;
  float x, y, vx, vy, angle;
  int32_t direction;
  int32_t state;
  int32_t savedC, savedD;
  float lastSentX, lastSentY;
  int32_t lastSentState, lastSentIndex;
  int32_t currentIndex;
  uint32_t attackId;
  uint32_t attackFlags;
  int32_t side;
  float flightP1, flightP2;
  int32_t flightP3, flightP4;
  uint32_t throwerId;
  float hitPower;
  int32_t hitValue;
};

// The byte that the creature record sends beside a held item to say how it is being used.
uint8_t itemUseStateByte(const item* it);

inline int32_t itemCount(const item* it) { return it->quantity; }
inline void setItemCount(item* it, int32_t quantity) { it->quantity = quantity; }
inline void addItemCount(item* it, int32_t quantity) { it->quantity += quantity; }
inline int32_t itemBroughtCount(const item* it) { return it->broughtQuantity; }
inline void setItemBroughtCount(item* it, int32_t quantity) { it->broughtQuantity = quantity; }
inline int32_t itemQuality(const item* it) { return it->quality; }
inline void setItemQuality(item* it, int32_t quality) { it->quality = quality; }
inline void addItemQuality(item* it, int32_t quality) { it->quality += quality; }
inline int32_t itemCharges(const item* it) { return it->charges; }
inline void setItemCharges(item* it, int32_t charges) { it->charges = charges; }
inline void addItemCharges(item* it, int32_t charges) { it->charges += charges; }

// A new item of the type at (x, y).
void initItem(item* it, itemType* type, float x, float y);

// The world's per-step pass over the items lying in a room, and over its thrown weapons that
// come back. Least bodies until item motion is built: the items lie still.
void simulateRoomItems(bag* roomItems);
void updateThrownItems(bag* roomItems);

// Launches an item of the named type from (x, y) into the bag in the moving state, with the
// facing as its direction and the thrower's unique id (0 none); the silent flag keeps its launch
// sound quiet. The item, or none when the bag refuses it. Least body until item motion is built:
// nothing is launched.
item* spawnMovingItem(bag* items, const char* typeName, int32_t x, int32_t y, int32_t facing,
                      uint32_t throwerId, int silent);
