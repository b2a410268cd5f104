// Item instances: the item record that bags, room item lists and creatures carry by value,
// with the plain accessors every other part of the game reaches its fields through; creation
// with random loot and modifiers, the display name, motion and landing in a room, the room's
// item passes and the "ITEM" save chunk.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct itemType;
struct bag;
struct qv_file;
struct roomTerrain;

// Item states.
enum : int32_t {
  ITEM_LYING = 0,
  ITEM_FALLING = 102,
  ITEM_WORN = 106,
  ITEM_FLYING = 107,
  ITEM_LANDED = 108,
  ITEM_FIXED = 110,
  ITEM_STUCK = 111,
  ITEM_GONE = 115,
  ITEM_CARRIED = 117,
  ITEM_HELD_FOR_BODY = 118,
};
constexpr int32_t ITEM_TYPE_EMPTY = 9999;
// Random-loot placeholder types are 9000..9041 and carry this class word.
constexpr int32_t ITEM_CLASS_LOOT_PLACEHOLDER = 0x8000000;
constexpr int32_t ITEM_TYPE_GOLD = 5000;
constexpr int32_t ITEM_TYPE_TOKEN = 9101;
// More candidates than this for one placeholder is a damaged item table.
constexpr int LOOT_CANDIDATE_MAX = 1020;
// The room a lying item may be in: x 0..1008, y 0..496.
constexpr float ITEM_ROOM_RIGHT = 1008.0f;
constexpr float ITEM_ROOM_BOTTOM = 496.0f;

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
  uint32_t flags;  // bit 0: a personal copy, never merged with items without it
  float x, y, vx, vy, angle;
  int32_t direction;
  int32_t state;
  int32_t savedC, savedD;
  float lastSentX, lastSentY;
  int32_t lastSentState, lastSentIndex;
  int32_t currentIndex;
  uint32_t attackId;
  uint32_t attackFlags;  // bit 0: the flight may hit
  int32_t side;
  float flightP1, flightP2;
  int32_t flightP3, flightP4;  // the hit box of a flying item; no hit zone while P3 is 0
  uint32_t throwerId;
  float hitPower;
  int32_t hitValue;
  // A temporary enchantment of a weapon (fire 10, ice 11, acid 14, slash wave 16, double swing
  // 23/59, ...) and its remaining seconds; 0 none. Kept in memory only.
  int32_t chargeCode;
  float chargeTime;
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

// A new item of the type at (x, y): quality 90..109, a placeholder replaced by its loot, the
// (new) type's charges.
void initItem(item* it, itemType* type, float x, float y);
// Replaces a random-loot placeholder by a real item; other types are left alone. The loot
// level is the level of the room being simulated (none outside a room's step).
void randomizeItem(item* it);
// The place seed of single-player loot: room, world seed and the item's position. The table
// index and the modifier seed follow from it.
int64_t lootPlaceSeed(int32_t roomX, int32_t roomY, int32_t roomZ, int32_t worldSeed, float x, float y);
int64_t lootModifierSeed(int64_t placeSeed, float x, float y);
// randomTable read at a seed of any sign: the remainder is taken in 0..999.
int32_t randomTableAt(int64_t seed);
void chooseRandomModifier(item* it, int64_t seed);
void chooseBookModifier(item* it, int64_t seed);

// The name shown for the item, valid until the next call.
const wchar* itemDisplayName(const item* it);
// False while flying, for class word 0x200000, and for class 4096 but types 2310, 2340, 2341.
bool isItemPickable(const item* it);
// The first of the count items whose column is within width of x, whose y lies in (y - 40, y],
// owned by nobody or by owner, and pickable when asked; none otherwise.
item* findItemAt(item* items, int32_t count, int32_t x, int32_t y, int32_t width, int pickableOnly,
                 uint32_t owner);

// Launches an item of the named type from (x, y) into the bag in the moving state, with the
// facing as its direction and the thrower's unique id (0 none); the silent flag keeps its launch
// sound quiet. The item, or none when the bag refuses it.
item* spawnMovingItem(bag* items, const char* typeName, int32_t x, int32_t y, int32_t facing,
                      uint32_t throwerId, int silent);
// One frame of a lying, falling or flying item of a room, with the room's tiles.
void updateRoomItem(item* it, const roomTerrain* tiles);
// One frame of a flying item: the shared flight physics, its hit zone, its impact and landing.
void updateItemFlight(item* it, const roomTerrain* tiles);
// The end of a flight: how 0 against a wall, how 1 when its hit zone is spent.
void landItem(item* it, int how);

// The world's per-step pass over the items lying in a room, and over its thrown weapons that
// come back, split or fall once their hit zone is spent; the latter also takes every spent
// item out of the room.
void simulateRoomItems(bag* roomItems);
void updateThrownItems(bag* roomItems);

// Multiplayer: the owners of a freshly dropped loot item of a room for loot share p.
void addLootForEachPlayer(bag* roomItems, item* it, int32_t share);

// The "ITEM" chunk. Saving always writes the current save version; loading reads saveVersion.
// With fromPeer (a save that another machine sent) a wrong tag or cut data answers 0 and marks
// the file damaged; a local save keeps the fatal texts. 1 for a usable item, 0 for an unknown
// type or an item that is not pickable. knownType, when given, says whether the type was found:
// a bag keeps what it held, pickable from the floor or not (the bow's arrows are not).
void saveItem(item* it, qv_file& file);
int loadItem(item* it, qv_file& file, int fromPeer = 0, bool* knownType = nullptr);
// Bytes of the chunk at the current save version.
constexpr int ITEM_CHUNK_SIZE = 57;
