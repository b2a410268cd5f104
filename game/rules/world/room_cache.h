// The cache of loaded rooms and the room simulation: rooms built from the world map as the
// players need them, updated each world pass, evicted by age, and the room triggers.
#pragma once

#include <cstdint>

#include "game/rules/characters/bag.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/fx_records.h"
#include "game/view/base/sound.h"
#include "game/rules/world/lifts.h"
#include "game/rules/world/sais.h"
#include "game/rules/world/world_map.h"

// Eight rooms are kept; a ninth slot takes a room only when all eight hold a player, so that
// normal play never runs out of rooms.
constexpr int ROOM_CACHE_MAX = 8;
constexpr int ROOM_SLOT_MAX = ROOM_CACHE_MAX + 1;

struct room {
  roomTerrain terrain;
  roomTerrain refTerrain;  // as last built from the map: the changed-pieza chunk compares to it
  uint32_t water[WATER_BLOCK_WORDS];
  hitZoneList hitZones;
  Registro registro;
  decoList* decos;
  bichoPlacementList* bichoPlacements;
  saiPlacementList* saiPlacements;
  roomBichoList bichos;
  bag items;  // the items lying in the room; its owner is the room
  saiList sais;
  soundEventQueue sounds;
  int32_t x, y, z;
  int32_t age;  // getRoom calls since this room was last asked for
  uint32_t terrainChanged;
  // The collision layers and navigation codes lag behind the room's piezas: rebuilt once, at the
  // end of the room's step or before its piezas are sent, whichever comes first.
  uint32_t layersStale;
  uint32_t silent;  // built or refreshed and no trigger pass yet: pieza changes show no effect
  uint32_t piezasSent;
  uint32_t wideAwareness;
  int32_t thievesKilled;  // creatures of the type "thief" killed here
  uint32_t navCodes[ROOM_PIEZAS];
};

struct t_rooms {
  room slots[ROOM_SLOT_MAX];
  int32_t count;
  liftList lifts;  // the lifts of the whole loaded world
  room* lastLoaded;
  room* updating;  // the room whose step is running, never evicted under it
};
extern t_rooms rooms;

// The navigation codes of the room being simulated, for the path search.
extern uint32_t curNavCodes[ROOM_PIEZAS];
// The room being built or simulated and its parts; null (index -1) outside a room's step.
extern room* curRoom;
extern int32_t currentRoomIndex;
extern sai* currentRoomSais;
extern int32_t currentRoomSaiCount;
extern roomBichoList* currentRoomBichos;
extern bag* curRoomItems;
extern hitZoneList* curHitZones;
extern soundEventQueue* curSoundEvents;

// 1 when room (x, y, z) is one of the loaded rooms.
int isRoomLoaded(int x, int y, int z);
// The loaded room (x, y, z) or null; ages nothing.
room* findLoadedRoom(int x, int y, int z);

// Finds or builds room (x, y, z), evicting the oldest room without a player when full.
room* getRoom(t_rooms* cache, int x, int y, int z);
void loadRoom(room* slot, int x, int y, int z);
void refreshRoom(room* r);
void releaseRoom(room* r);
void updateRooms(t_rooms* cache);
void updateRoom(room* r);
// Rebuilds the room's collision layers and navigation codes when its piezas changed.
void refreshRoomLayers(room* r);

void clearRooms(t_rooms* cache);
void freeRooms(t_rooms* cache);
void initRooms(t_rooms* cache);
void buildRoomLifts(t_rooms* cache);
void clearRoomSoundEvents(t_rooms* cache);

// Creatures of the room from its placements; with all set, killed placements come back too.
void initRoomCreatures(room* r, int all);
void rebuildRoomSais(room* r);
// The creature with that id in any loaded room, and its room; null, or fatal when asked.
bicho* findBichoInRooms(t_rooms* cache, uint32_t id, int fatal);
room* findRoomOfBicho(t_rooms* cache, uint32_t id, int fatal);
// The first creature of that type name standing in the cell of location code, when the
// location's room is loaded; null otherwise.
bicho* findBichoAtLocation(int32_t code, const char* typeName);
// The room of location code (loaded when needed, or only when already loaded with loadedOnly);
// null when the location has no place.
room* getRoomOfLocation(int32_t code, int loadedOnly);
// Every world build: the creature pool free and no placement remembered as killed.
void clearWorldCreatures();
// 1 while one of the room's creatures is a player's body.
int roomHoldsPlayer(const room* r);
void computeNavCodes(room* r);
// The trigger pass: figure codes of the piezas follow the room's conditions.
void runRoomTriggers(room* r);
// The location code of the room that takes lost items in.
constexpr int LOCATION_LOST_ITEMS = 145;
constexpr int LOST_ITEMS_PER_LOAD = 40;
// Item type ids that no room hands on: the empty placeholder, and one more that is not lost.
constexpr int32_t ITEM_TYPE_NOT_LOST = 9100;
// Frames with all of a group on the pressure plates before they fire.
constexpr int PLATE_FRAMES = 3;
// Consecutive frames with a group of players on every pressure plate; reset when they fire.
extern int32_t pressurePlateFrames;
// 1 when the room has sai placements and none of its lamps is off.
int allLampsLit(const room* r);

// Pets of the characters. Every creature of the room whose master is the owner and whose type's
// special word (intParam300) is 4 is gone (state 115).
void dismissOwnedPets(room* r, const bicho* owner);
// A creature of the named type (fatal when none) for the owner, 16 px above it, of its team,
// anchored 100 px to its right; half its life for "pet planta". Nothing when the pool or the
// room is full.
void spawnPet(room* r, const char* typeName, const bicho* owner);

// Points the current-room pointers at r (null clears them).
void setCurrentRoom(room* r);
// The slot index of a loaded room in the cache.
int roomSlotIndex(const room* r);
