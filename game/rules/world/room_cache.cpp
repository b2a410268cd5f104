// The cache of loaded rooms and the room simulation: building rooms from the world map,
// refresh, eviction, the per-room step and the room triggers.
#include "game/rules/world/room_cache.h"

#include <cstring>

#include <cstdlib>
#include <strings.h>

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/files/file.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/base/game_words.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/stream/host_link.h"
#include "game/rules/base/game_text.h"
#include "game/rules/base/game_state.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/hit_pass.h"
#include "game/rules/creatures/room_pass.h"
#include "game/rules/base/editor_state.h"
#include "game/rules/world/room_dressing.h"
#include "game/rules/world/room_edit.h"
#include "game/rules/world/sai_types.h"

t_rooms rooms;
uint32_t curNavCodes[ROOM_PIEZAS];
room* curRoom = nullptr;
int32_t currentRoomIndex = -1;
sai* currentRoomSais = nullptr;
int32_t currentRoomSaiCount = 0;
roomBichoList* currentRoomBichos = nullptr;
bag* curRoomItems = nullptr;
int32_t pressurePlateFrames = 0;
hitZoneList* curHitZones = nullptr;
soundEventQueue* curSoundEvents = nullptr;

// Room flag values the cache reads.
constexpr uint32_t ROOM_FLAGS_WIDE_AWARENESS = 2;
constexpr uint32_t ROOM_FLAGS_NO_RESPAWN = 4;
constexpr int LOCATION_THIEF = 26;
// Creatures of types with this flag join the player side once the story has freed them.
constexpr uint32_t TYPE_FLAG_STORY_ALLY = 0x20000;
constexpr int STORY_SLOT_ALLIES = 17;

int roomSlotIndex(const room* r) { return int(r - rooms.slots); }

void setCurrentRoom(room* r) {
  curRoom = r;
  if (!r) {
    currentRoomIndex = -1;
    currentRoomSais = nullptr;
    currentRoomSaiCount = 0;
    currentRoomBichos = nullptr;
    curRoomItems = nullptr;
    curHitZones = nullptr;
    curRegistro = nullptr;
    curSoundEvents = nullptr;
    currentTerrain = nullptr;
    return;
  }
  currentRoomIndex = roomSlotIndex(r);
  currentRoomSais = r->sais.sais;
  currentRoomSaiCount = r->sais.count;
  currentRoomBichos = &r->bichos;
  curRoomItems = &r->items;
  curHitZones = &r->hitZones;
  curRegistro = &r->registro;
  curSoundEvents = &r->sounds;
  currentTerrain = &r->terrain;
  std::memcpy(curNavCodes, r->navCodes, sizeof(curNavCodes));
}

// The current-room pointers as they stood, so that a room built in the middle of another
// room's step hands them back.
struct savedCurrentRoom {
  room* r;
  roomTerrain* terrain;
  uint32_t nav[ROOM_PIEZAS];
};
static void saveCurrentRoom(savedCurrentRoom& s) {
  s.r = curRoom;
  s.terrain = currentTerrain;
  std::memcpy(s.nav, curNavCodes, sizeof(s.nav));
}
static void restoreCurrentRoom(const savedCurrentRoom& s) {
  setCurrentRoom(s.r);
  currentTerrain = s.terrain;
  std::memcpy(curNavCodes, s.nav, sizeof(s.nav));
}

room* findLoadedRoom(int x, int y, int z) {
  for (int i = 0; i < rooms.count; i++) {
    room& r = rooms.slots[i];
    if (r.x == x && r.y == y && r.z == z) return &r;
  }
  return nullptr;
}

int isRoomLoaded(int x, int y, int z) { return findLoadedRoom(x, y, z) ? 1 : 0; }

void clearWorldCreatures() {
  clearBichoPool(&bichoPool);
  killedPlacements.count = 0;
}

int roomHoldsPlayer(const room* r) {
  for (int i = 0; i < r->bichos.count; i++)
    if (r->bichos.bichos[i]->protaId) return 1;
  return 0;
}

room* findRoomOfBicho(t_rooms* cache, uint32_t id, int fatal) {
  for (int i = 0; i < cache->count; i++)
    if (getRoomBicho(&cache->slots[i].bichos, id, 0)) return &cache->slots[i];
  if (fatal) appError("ERROR: No se ha encontrado un bicho que tenía que ser encontrado");
  return nullptr;
}

bicho* findBichoAtLocation(int32_t code, const char* typeName) {
  int x, y, z, col, row;
  if (code < 0 || code >= LOCATION_MAX || !findLocation(code, &x, &y, &z, &col, &row, 1)) return nullptr;
  room* r = findLoadedRoom(x, y, z);
  for (int i = 0; r && i < r->bichos.count; i++) {
    bicho* b = r->bichos.bichos[i];
    if (std::strcmp(b->typeCopy.name, typeName) == 0 && int(b->x) / 48 == col && int(b->y - 1) / 80 == row) return b;
  }
  return nullptr;
}

room* getRoomOfLocation(int32_t code, int loadedOnly) {
  int x, y, z, col, row;
  if (code < 0 || code >= LOCATION_MAX || !findLocation(code, &x, &y, &z, &col, &row, loadedOnly)) return nullptr;
  return loadedOnly ? findLoadedRoom(x, y, z) : getRoom(&rooms, x, y, z);
}

bicho* findBichoInRooms(t_rooms* cache, uint32_t id, int fatal) {
  room* r = findRoomOfBicho(cache, id, fatal);
  return r ? getRoomBicho(&r->bichos, id, 0) : nullptr;
}

// Lists a freshly made creature in the room; a full list would leave it alive but in no room,
// so it goes back to the pool.
static int listNewBicho(room* r, bicho* b) {
  if (addBichoToRoom(&r->bichos, b, roomSlotIndex(r), 0)) return 1;
  freeBicho(&bichoPool, b);
  return 0;
}

static int isKilledPlacement(const bichoPlacement* pl) {
  for (int i = 0; i < killedPlacements.count; i++)
    if (killedPlacements.records[i] == pl) return 1;
  return 0;
}

// A creature that a switched-on linked lever keeps away leaves its item behind, once: only while
// the local character has none of it.
static void dropLinkedItem(room* r, const bichoType& type) {
  if (gameMode != 0 || !players.count || !players.seats[0].protaPtr) return;
  itemType* wanted = type.items[0];
  if (!wanted) return;
  const bag& own = players.seats[0].protaPtr->items;
  for (int i = 0; i < own.count; i++)
    if (own.items[i].type == wanted) return;
  item it;
  initItem(&it, wanted, 500, 200);
  itemAdd(&r->items, &it, 500, 200, -1);
}

// The helmet boss's partner must act after it: when the partner was placed first, the two
// change places in the room's order.
static void putPartnerAfter(room* r, bicho* yelmo) {
  if (!yelmo->masterId) return;
  bicho** partner = findBichoSlot(&r->bichos, yelmo->masterId, 0);
  bicho** self = findBichoSlot(&r->bichos, yelmo->uniqueId, 0);
  if (!partner || !self || partner > self) return;
  bicho* held = *partner;
  *partner = *self;
  *self = held;
}

void initRoomCreatures(room* r, int all) {
  int idx = roomIndex(r->x, r->y, r->z);
  r->bichoPlacements = &theWorldMap.bichos[idx];
  const bichoPlacementList& list = *r->bichoPlacements;
  const roomRecord& rec = theWorldMap.rooms[idx];
  for (int i = 0; i < list.count && list.items; i++) {
    bichoPlacement& pl = list.items[i];
    if (!all && rec.flags == ROOM_FLAGS_NO_RESPAWN && isKilledPlacement(&pl)) continue;
    if (pl.type < 0 || pl.type >= bichoTypes.count) continue;
    bicho* b = allocBicho(&bichoPool);
    if (!b) continue;
    const bichoType& type = bichoTypes.records[pl.type];
    if (type.intParam344 && findActiveLink(&r->sais, type.intParam344)) {
      dropLinkedItem(r, type);
      continue;  // the record stays free: no id was given
    }
    initBicho(b, pl.type, float(pl.homeX), float(pl.homeY));
    b->facing = (pl.param & 1) ? 1 : -1;
    if (pl.param & 16) b->state = BICHO_ASLEEP;
    if ((type.typeFlags & TYPE_FLAG_STORY_ALLY) && protas.count &&
        (protas.records[0].story.slots[STORY_SLOT_ALLIES][0] & 16))
      b->team = 0;
    // Only kills in rooms that do not respawn are remembered: elsewhere they would fill the
    // killed list and crowd out the kills that matter.
    b->placement = rec.flags == ROOM_FLAGS_NO_RESPAWN ? &pl : nullptr;
    b->originPlacement = &pl;
    if (!listNewBicho(r, b)) continue;
    if (std::strcmp(type.name, "boss yelmo") == 0) putPartnerAfter(r, b);
    if (rec.leverTrigger && b->state == BICHO_ASLEEP) b->state = BICHO_IDLE;
  }
}

static void addThief(room* r) {
  int x, y, z, col, row;
  if (!findLocation(LOCATION_THIEF, &x, &y, &z, &col, &row, 0)) return;
  if (x != r->x || y != r->y || z != r->z) return;
  if (std::rand() % 10 == 0) return;
  bicho* b = allocBicho(&bichoPool);
  if (!b) return;
  initBichoByName(b, "thief", float(48 * col + 36), float((5 * row + 5) * 16));
  b->facing = 1;
  b->team = 1;
  b->aiState = 2;
  listNewBicho(r, b);
}

// ---- items coming and going with rooms ----

static bool locationInRoom(int code, const room* r, int* col, int* row) {
  int x, y, z;
  if (!findLocation(code, &x, &y, &z, col, row, 0)) return false;
  return x == r->x && y == r->y && z == r->z;
}

static int32_t itemTypeId(const item& it) { return it.type ? it.type->id : ITEM_TYPE_EMPTY; }

// Items lost elsewhere turn up, a few at a time, in the room of the lost-items location.
static void takeLostItems(room* r) {
  int col, row;
  if (!locationInRoom(LOCATION_LOST_ITEMS, r, &col, &row)) return;
  int n = 0;
  while (n < lostItems.count && n < LOST_ITEMS_PER_LOAD) {
    // A merged stack may hold more than one slot takes: the rest goes into further slots.
    item it = lostItems.items[n];
    float x = float(std::rand() % 120 + 48 * col - 60);
    while (itemAdd(&r->items, &it, x, float((5 * row + 5) * 16), it.instanceId) && it.quantity > 0) {}
    n++;
  }
  removeFromItemListFront(&lostItems, n);
}

// The stash room shows what the first player left in it, where it was left.
static void takeStash(room* r) {
  int col, row;
  if (!locationInRoom(LOCATION_STASH, r, &col, &row)) return;
  itemList& stash = players.seats[0].safeItems;
  int n = 0;
  while (n < stash.count) {
    item it = stash.items[n];
    while (itemAdd(&r->items, &it, it.x, it.y, it.instanceId) && it.quantity > 0) {}
    n++;
  }
  removeFromItemListFront(&stash, n);
}

// What lies in a released room is kept: in the stash room for the first player, otherwise (in
// single player) among the lost items; in multiplayer it vanishes.
static void handOnRoomItems(room* r) {
  int col, row;
  bool stash = locationInRoom(LOCATION_STASH, r, &col, &row);
  for (int i = 0; i < r->items.count; i++) {
    const item& it = r->items.items[i];
    int32_t id = itemTypeId(it);
    if (id == ITEM_TYPE_EMPTY) continue;
    if (stash)
      addToItemList(&players.seats[0].safeItems, &it, 1);
    else if (gameMode == 0 && id != ITEM_TYPE_NOT_LOST)
      addToItemList(&lostItems, &it, 1);
  }
  r->items.count = 0;
  r->items.lastAdded = nullptr;
}

// ---- building ----

static void copyMapCells(room* r) {
  copyRoomFromMap(theWorldMap, r->x, r->y, r->z, r->terrain);
  getRoomWaterTable(theWorldMap, r->x, r->y, r->z, r->water);
  r->refTerrain = r->terrain;
}

static int isNavLadder(pieza p) { return piezaKind(p) <= 1 && ((p >> 4) & 15) == 1; }

void computeNavCodes(room* r) {
  const pieza* g = r->terrain.piezas;
  for (int c = 0; c < ROOM_COLS; c++)
    for (int row = 0; row < ROOM_ROWS; row++) {
      pieza p = g[c * ROOM_ROWS + row];
      int kind = piezaKind(p);
      uint32_t code = kind == 0 ? 1 : kind == 1 ? 3 : 0;
      if (isNavLadder(p)) {
        int v = 2;
        for (int above = 0; above < row; above++)
          if (!isNavLadder(g[c * ROOM_ROWS + above])) {
            v--;
            break;
          }
        bool brokenBelow = piezaKind(g[c * ROOM_ROWS + ROOM_ROWS - 1]) != 0;
        for (int below = row; below < ROOM_ROWS && !brokenBelow; below++)
          if (!isNavLadder(g[c * ROOM_ROWS + below])) brokenBelow = true;
        if (brokenBelow) v--;
        if (v == 0) code = kind == 0 ? 2 : 4;
      }
      r->navCodes[c * ROOM_ROWS + row] = code;
    }
}

// A challenge sai stands lit once its challenge is done; the last one built is logged.
static void showChallengeSai(const saiPlacement& pl, sai& s) {
  int n = pl.count - 1;
  bool known = n >= 0 && n < RETO_COUNT;
  int32_t status = known ? retos.status[n] : 0;
  if (known && status == RETO_DONE) s.state = 1;
  char line[128];
  int length = std::snprintf(line, sizeof line, "reto num:%d reto status:%d sai status:%d\r\n", n, status, s.state);
  qv_fileHard::writeWholeFile("log_retos.txt", USER_FOLDER, line, length);
}

void rebuildRoomSais(room* r) {
  int idx = roomIndex(r->x, r->y, r->z);
  r->saiPlacements = &theWorldMap.sais[idx];
  r->sais.count = 0;
  r->terrainChanged = 1;
  r->layersStale = 1;
  const saiPlacementList& list = *r->saiPlacements;
  bool multi = gameMode != 0;
  for (int i = 0; i < list.count && list.items && r->sais.count < ROOM_SAI_MAX; i++) {
    const saiPlacement& pl = list.items[i];
    int kind = saiTypeKind(pl.type);
    // Kind 23 is built as type 279, which a smaller table does not hold: it keeps its own.
    int32_t type = kind == 23 && saiTypes.count > 279 ? 279 : pl.type;
    sai& s = r->sais.sais[r->sais.count];
    initSai(&s, type, pl.col, pl.row);
    s.index = r->sais.count;
    s.param = pl.param;
    s.state = pl.state;
    if (s.state > 1 && (kind == SAI_LAMP || kind == 5 || kind == 6)) s.state = 1;
    r->sais.count++;
    if (kind == SAI_BARRIER_SWITCH && s.state == 1) {
      for (int row = 0; row < ROOM_ROWS; row++) {
        if (!multi && row != pl.row) continue;
        for (int c = 0; c < ROOM_COLS; c++) {
          pieza& p = r->terrain.piezas[c * ROOM_ROWS + row];
          if ((p & 0xFFF) == 0x202) p = (p & ~0xFFEu & ~0xFu) | PIEZA_FLOOR;
        }
      }
    }
    if (kind == SAI_BLOW_DOOR && pl.col >= 0 && pl.col < ROOM_COLS && pl.row >= 0 && pl.row < ROOM_ROWS) {
      pieza& p = r->terrain.piezas[pl.col * ROOM_ROWS + pl.row];
      p = (p & ~15u) | (s.state == 0 ? PIEZA_WALL : PIEZA_FLOOR);
    }
    if (kind == SAI_CHALLENGE) showChallengeSai(pl, s);
    if (type >= 0 && type < saiTypes.count && (saiTypes.records[type].flags & SAI_FLAG_STARTS_ON)) s.state = 1;
  }
  computeRegions(r->terrain);
  room* previous = curRoom;
  setCurrentRoom(r);
  updateSais(&r->sais);
  setCurrentRoom(previous);
}

void loadRoom(room* slot, int x, int y, int z) {
  std::memset(slot, 0, sizeof(*slot));
  slot->silent = 1;
  slot->x = x;
  slot->y = y;
  slot->z = z;
  copyMapCells(slot);
  initRoomBichoList(&slot->bichos, &slot->terrain);
  initBag(&slot->items, slot);
  clearSaiList(&slot->sais);
  // The room's placements, record and decorations are written from here on.
  markMapRoom(theWorldMap, roomIndex(x, y, z));
  if (editModeWorld) markRoomMadeFromNothing(theWorldMap, roomIndex(x, y, z));
  slot->decos = &theWorldMap.decos[roomIndex(x, y, z)];
  computeNavCodes(slot);
  savedCurrentRoom saved;
  saveCurrentRoom(saved);
  setCurrentRoom(slot);
  rebuildRoomSais(slot);
  slot->bichos.count = 0;
  if (!creaturesHidden) initRoomCreatures(slot, 0);
  addThief(slot);
  takeLostItems(slot);
  takeStash(slot);
  // While a custom map is edited, each room is checked and dressed as it loads.
  if (editModeWorld && players.count && players.seats[0].protaPtr) {
    validateRoomPlacements(slot);
    dressRoom(slot);
  }
  restoreCurrentRoom(saved);
}

void refreshRoom(room* r) {
  copyMapCells(r);
  r->silent = 1;
  r->sais.count = 0;
  rebuildRoomSais(r);
}

void releaseRoom(room* r) {
  releaseRoomBichos(&r->bichos);
  handOnRoomItems(r);
}

// The loaded room to give up for a new one: never one with a player, never the room whose step
// is running; the oldest of the others. Null when every room is protected.
static room* chooseEvictionVictim(t_rooms* cache) {
  room* victim = nullptr;
  for (int i = 0; i < cache->count; i++) {
    room* r = &cache->slots[i];
    if (roomHoldsPlayer(r)) {
      r->age = 0;
      continue;
    }
    if (r == cache->updating) continue;
    if (r->age > 0 && (!victim || r->age > victim->age)) victim = r;
  }
  return victim;
}

room* getRoom(t_rooms* cache, int x, int y, int z) {
  for (int i = 0; i < cache->count; i++) cache->slots[i].age++;
  for (int i = 0; i < cache->count; i++) {
    room* r = &cache->slots[i];
    if (r->x != x || r->y != y || r->z != z) continue;
    r->age = 0;
    // The running room's sais and creatures are being iterated: rebuilding them would pull the
    // list from under its own step.
    if (r != cache->updating) {
      savedCurrentRoom saved;
      saveCurrentRoom(saved);
      refreshRoom(r);
      restoreCurrentRoom(saved);
    }
    return r;
  }
  room* slot;
  if (cache->count < ROOM_CACHE_MAX) {
    slot = &cache->slots[cache->count++];
  } else {
    slot = chooseEvictionVictim(cache);
    if (slot) {
      savedCurrentRoom saved;
      saveCurrentRoom(saved);
      releaseRoom(slot);
      restoreCurrentRoom(saved);
    } else if (cache->count < ROOM_SLOT_MAX) {
      slot = &cache->slots[cache->count++];
    } else {
      appError("no hay habitaciones sin prota para liberar");
    }
  }
  loadRoom(slot, x, y, z);
  cache->lastLoaded = slot;
  return slot;
}

// ---- the cache object ----

void clearRooms(t_rooms* cache) {
  std::memset(cache, 0, sizeof(*cache));
  setCurrentRoom(nullptr);
}

void freeRooms(t_rooms* cache) {
  for (int i = 0; i < cache->count; i++) releaseRoom(&cache->slots[i]);
  cache->count = 0;
  cache->lifts.count = 0;
  cache->lastLoaded = nullptr;
  cache->updating = nullptr;
  setCurrentRoom(nullptr);
}

void initRooms(t_rooms* cache) {
  for (int i = 0; i < cache->count; i++) {
    clearSaiList(&cache->slots[i].sais);
    rebuildRoomSais(&cache->slots[i]);
  }
  buildRoomLifts(cache);
}

void buildRoomLifts(t_rooms* cache) {
  clearLiftList(&cache->lifts);
  for (int i = 0; i < theWorldMap.liftCount && i < LIFT_DEF_MAX; i++) {
    const liftDef& d = theWorldMap.lifts[i];
    addLift(&cache->lifts, d.x, d.y, d.roomX, d.roomY, d.roomZ, d.kind);
  }
}

void clearRoomSoundEvents(t_rooms* cache) {
  for (int i = 0; i < cache->count; i++) cache->slots[i].sounds.count = 0;
}

int allLampsLit(const room* r) {
  const saiPlacementList* list = r->saiPlacements;
  if (!list || !list->items || list->count == 0) return 0;
  for (int i = 0; i < list->count; i++)
    if (saiTypeKind(list->items[i].type) == SAI_LAMP && list->items[i].state == 0) return 0;
  return 1;
}

// ---- the room step ----

void updateRooms(t_rooms* cache) {
  // The lifts move first, whichever rooms are loaded: bodies on them ride this pass's height.
  updateLifts(&cache->lifts);
  // A room loaded by a room's step lands in a later slot and takes its first step this pass.
  for (int i = 0; i < cache->count; i++) updateRoom(&cache->slots[i]);
}

void updateRoom(room* r) {
  const roomRecord& rec = theWorldMap.rooms[roomIndex(r->x, r->y, r->z)];
  // Wide sight: the room's own flag, or the game option a new game sets at difficulties 2 and 3.
  r->wideAwareness = (wideSight || rec.flags == ROOM_FLAGS_WIDE_AWARENESS) ? 1 : 0;
  room* previousUpdating = rooms.updating;
  rooms.updating = r;
  if (editModeWorld && !secondPulse) fillSaiPlacementsFromItems(r);
  setCurrentRoom(r);
  commitHitZones(&r->hitZones);
  updateRoomBichos(&r->bichos);
  simulateRoomItems(&r->items);
  updateSais(&r->sais);
  removeSpentHitZones(&r->hitZones);
  r->hitZones.deferring = 1;
  applyHitZones(&r->hitZones, &r->bichos);
  collectSpentHitZones(&r->hitZones);
  runRoomTriggers(r);
  // Creatures of a room nobody watches must walk the room as it is now, too.
  refreshRoomLayers(r);
  updateThrownItems(&r->items);
  setCurrentRoom(nullptr);
  rooms.updating = previousUpdating;
}

void refreshRoomLayers(room* r) {
  if (!r->layersStale) return;
  buildRoomTerrain(r->terrain, r->x, r->y, r->z);
  computeNavCodes(r);
  r->layersStale = 0;
}

// ---- triggers ----

struct triggerConditions {
  bool E, L, R1, R2;
  int regionCounts[16];
};

static void setKind(pieza& p, uint32_t kind) { p = (p & ~15u) | kind; }

// Applies one change; an effect is shown only when the pieza really changed and the room is
// not silent.
static void changePieza(room* r, int col, int row, pieza value, bool effect, int effectKind) {
  pieza& p = r->terrain.piezas[col * ROOM_ROWS + row];
  if (p == value) return;
  p = value;
  r->terrainChanged = 1;
  r->layersStale = 1;
  if (effect && !r->silent) recordFxDebris(&r->registro, col, row, effectKind);
}

static void ladderRule(room* r, int col, int row, bool on, bool effectOn, bool effectOff) {
  pieza p = r->terrain.piezas[col * ROOM_ROWS + row];
  if (on)
    changePieza(r, col, row, p | PIEZA_LADDER, effectOn, 1);
  else
    changePieza(r, col, row, p & ~uint32_t(PIEZA_LADDER), effectOff, 1);
}

static void wallFloorRule(room* r, int col, int row, bool floor, bool effectFloor, bool effectWall) {
  pieza p = r->terrain.piezas[col * ROOM_ROWS + row];
  setKind(p, floor ? PIEZA_FLOOR : PIEZA_WALL);
  changePieza(r, col, row, p, floor ? effectFloor : effectWall, 1);
}

// A creature that keeps the room's enemy doors shut.
static bool isCountedBicho(const bicho* b) {
  const bichoType& t = b->typeCopy;
  bool hostile = b->team >= 0 && b->team < TEAM_MAX && teamRelations[0][b->team];
  // A spawner that still has creatures to give keeps the doors shut whatever its side.
  bool spawning = t.spawnMaxTotal != 0 && b->spawnCount < t.spawnMaxTotal;
  if (!hostile && !spawning) return false;
  if (t.bodyClass == 2 || t.monsterKind == 7 || t.monsterKind == 9) return false;
  if (b->state == BICHO_FROZEN || b->team == 8) return false;
  return ((uint32_t(t.hitBoxX) >> 29) & 1) == 0;
}

static void computeConditions(room* r, triggerConditions& c) {
  std::memset(&c, 0, sizeof(c));
  c.E = true;
  for (int i = 0; i < r->bichos.count; i++) {
    const bicho* b = r->bichos.bichos[i];
    if (!isCountedBicho(b)) continue;
    c.E = false;
    if (b->region >= 0 && b->region < 16) c.regionCounts[b->region]++;
  }
  c.L = true;
  for (int i = 0; i < r->sais.count; i++)
    if (saiTypeKind(r->sais.sais[i].type) == SAI_LAMP && r->sais.sais[i].state == 0) c.L = false;
  const roomRecord& rec = theWorldMap.rooms[roomIndex(r->x, r->y, r->z)];
  c.R1 = rec.dialogTrigger != 0;
  c.R2 = rec.leverTrigger != 0;
}

static bool regionClear(room* r, const triggerConditions& c, int col, int row) {
  int region = tileTypeAtPixel(r->terrain, 48 * col + 24, 80 * row + 40);
  return region < 0 || region >= 16 || c.regionCounts[region] == 0;
}

// The pieza a creature stands on: its column, and the row above the row under its feet.
static bool standsOn(const bicho* b, int col, int row) {
  return int(b->x) / 48 == col && int(b->y) / 80 - 1 == row;
}

static void bossPlateRule(room* r, int col, int row, bool removes) {
  roomRecord& rec = theWorldMap.rooms[roomIndex(r->x, r->y, r->z)];
  for (int i = 0; i < r->bichos.count; i++) {
    bicho* b = r->bichos.bichos[i];
    if (bichoTypeIndex(&bichoTypes, b->type) != rec.bossType || !standsOn(b, col, row)) continue;
    if (removes) b->state = BICHO_GONE;
    rec.leverTrigger = 1;
  }
}

static void deathPitRule(room* r, int col, int row) {
  for (int i = 0; i < r->bichos.count; i++) {
    bicho* b = r->bichos.bichos[i];
    if (b->x < 48 * col || b->x > 48 * col + 48 || b->y < 80 * row + 60 || b->y > 80 * row + 100) continue;
    if (b->state == BICHO_FALLEN || b->typeCopy.moveType == MOVE_TYPE_BOSS) continue;
    bool falling = (b->state == BICHO_FALLING_OFF || b->state == BICHO_IN_AIR) && b->vy > 350;
    if (b->typeCopy.bodyClass == 1 && !falling) continue;
    b->hp = 0;
  }
}

// Effect 52 slows whoever stands on the pieza; it is renewed before it runs out.
static void slowingRule(room* r, int col, int row) {
  for (int i = 0; i < r->bichos.count; i++) {
    bicho* b = r->bichos.bichos[i];
    if (!standsOn(b, col, row) || b->effectTimer[EFFECT_SLOWED] >= 4.0f) continue;
    applyStatusEffect(b, EFFECT_SLOWED, 6.0f, 1);
    b->forceSync = 1;
    // The slowing's power is reckoned against 3 s: a fresh pieza slows at full strength.
    b->effectDuration[EFFECT_SLOWED] = 3.0f;
  }
}

// The seats whose character's body is in the room.
static int playersInRoom(const room* r, player** out) {
  int n = 0;
  for (int i = 0; i < players.count; i++) {
    bicho* b = bichoOfPlayer(&players.seats[i]);
    if (b && getRoomBicho(const_cast<roomBichoList*>(&r->bichos), b->uniqueId, 0)) out[n++] = &players.seats[i];
  }
  return n;
}

static bool onCode(const room* r, const bicho* b, int code) {
  int col = int(b->x) / 48, row = int(b->y) / 80 - 1;
  if (col < 0 || col >= ROOM_COLS || row < 0 || row >= ROOM_ROWS) return false;
  return piezaCodeOf(r->terrain.piezas[col * ROOM_ROWS + row]) == code;
}

// A team wins the match when its players in this room all stand on the goal piezas.
static void goalRule(room* r) {
  if (matchResultTeam != 0) return;
  player* here[PLAYER_MAX];
  int n = playersInRoom(r, here);
  for (int team = 1; team <= 2; team++) {
    int onTeam = 0, onGoal = 0;
    for (int i = 0; i < n; i++) {
      if (here[i]->team != team) continue;
      onTeam++;
      if (onCode(r, bichoOfPlayer(here[i]), 156)) onGoal++;
    }
    if (onTeam > 0 && onGoal == onTeam) {
      hostLink.sendMatchResult(team);
      return;
    }
  }
}

// One group of players on the pressure plates: every player of the group stands on a plate of
// this room and every plate carries one of them.
static bool groupHoldsPlates(room* r, player** group, int n) {
  if (n == 0) return false;
  for (int i = 0; i < n; i++) {
    bicho* b = bichoOfPlayer(group[i]);
    if (!b || !getRoomBicho(&r->bichos, b->uniqueId, 0) || !onCode(r, b, 158)) return false;
  }
  for (int col = 0; col < ROOM_COLS; col++)
    for (int row = 0; row < ROOM_ROWS; row++) {
      if (piezaCodeOf(r->terrain.piezas[col * ROOM_ROWS + row]) != 158) continue;
      bool held = false;
      for (int i = 0; i < n && !held; i++) held = standsOn(bichoOfPlayer(group[i]), col, row);
      if (!held) return false;
    }
  return true;
}

static void firePlates(room* r, player** group, int n) {
  roomRecord& rec = theWorldMap.rooms[roomIndex(r->x, r->y, r->z)];
  int32_t text = (gameWords->gameKind >= 1 && gameWords->gameKind <= 3) ? 1 : rec.settings5[0];
  for (int i = 0; i < n; i++) queueMessageId(group[i]->queue, text);
  rec.dialogTrigger = 1;
  pressurePlateFrames = 0;
  if (!rec.plateStart) return;
  for (int i = 0; i < n; i++) {
    bicho* b = bichoOfPlayer(group[i]);
    prota* p = group[i]->protaPtr;
    clearKind27SaiOwner(b->protaId);
    if (!p || p->startIndex < 0 || p->startIndex > 3) continue;
    int x = int(b->x), y = int(b->y);
    partida.activeStarts[p->startIndex] = {r->x, r->y, r->z, x / 48, (y + 64) / 80 - 1, x, y};
  }
}

// The pressure plates of the room, checked once per step.
static void plateRule(room* r) {
  player* group[PLAYER_MAX];
  bool teams = mp_mode >= 1 && mp_mode <= 3;
  for (int pass = 0; pass < (teams ? 2 : 1); pass++) {
    int n = 0;
    for (int i = 0; i < players.count; i++) {
      bicho* b = bichoOfPlayer(&players.seats[i]);
      if (!b) continue;
      if (teams && b->team != (pass == 0 ? 0 : 8)) continue;
      group[n++] = &players.seats[i];
    }
    if (!groupHoldsPlates(r, group, n)) continue;
    if (++pressurePlateFrames > PLATE_FRAMES) {
      firePlates(r, group, n);
      return;
    }
  }
}

// A player who has not got the room's skill learns it by standing on the shrine.
static void shrineRule(room* r, int col, int row, bool pulse) {
  int32_t skill = theWorldMap.rooms[roomIndex(r->x, r->y, r->z)].settings[1];
  for (int i = 0; i < r->bichos.count; i++) {
    bicho* b = r->bichos.bichos[i];
    prota* p = b->protaId ? protaOfBicho(b) : nullptr;
    if (!p || skill >= PROTA_SKILLS) continue;
    int32_t level = skillLevel(p, skill);
    if (level != 0 && level != SKILL_UNLEARNED) continue;
    // The burst shows only to the player concerned: the view compares the seat's unique id.
    player* seat = findPlayerOfProta(p);
    int32_t seatId = seat ? seat->playerUniqueId : 0;
    if (pulse) recordFxLocalBurst(&r->registro, int32_t(b->x), int32_t(b->y), 0, seatId);
    if (!standsOn(b, col, row)) continue;
    int32_t top = 0;
    for (int s = 0; s < PROTA_SKILLS; s++) {
      int32_t v = skillLevel(p, s);
      if (v != SKILL_UNLEARNED && v > top) top = v;
    }
    setSkillLevel(p, skill, top + 1 < SKILL_UNLEARNED ? top + 1 : SKILL_UNLEARNED - 1);
    if (seat) queueMessageText(seat->queue, skillDescription(&languageDictios[DICTIO_COMMON], skill), 0xFCFF00);
    recordFxLocalBurst(&r->registro, int32_t(b->x), int32_t(b->y), 1, seatId);
  }
}

void runRoomTriggers(room* r) {
  triggerConditions c;
  computeConditions(r, c);
  bool twoSecondPulse = secondParity != 0;
  bool platesChecked = false, goalChecked = false;
  for (int col = 0; col < ROOM_COLS; col++)
    for (int row = 0; row < ROOM_ROWS; row++) {
      pieza p = r->terrain.piezas[col * ROOM_ROWS + row];
      int code = piezaCodeOf(p);
      if (!code) continue;
      switch (code) {
        case 24: ladderRule(r, col, row, c.E, true, false); break;
        case 25: ladderRule(r, col, row, regionClear(r, c, col, row), true, false); break;
        case 45: ladderRule(r, col, row, c.L, true, false); break;
        case 157: wallFloorRule(r, col, row, c.L, true, false); break;
        case 54: case 183: case 184: case 185: case 186: {
          bool on = code == 54 ? c.R2 : code == 183 ? c.R1 : code == 184 ? c.E
                  : code == 185 ? regionClear(r, c, col, row) : c.L;
          changePieza(r, col, row, on ? (p | 0x401u) : (p & ~0x401u), true, 2);
          break;
        }
        case 154: wallFloorRule(r, col, row, c.R2, true, false); break;
        case 155:
          if (!c.R2) changePieza(r, col, row, p | 1u, true, 2);
          else changePieza(r, col, row, p & ~15u, true, 2);
          break;
        case 180: case 181: case 182: {
          bool cond = code == 180 ? c.R1 : code == 181 ? c.E : c.L;
          if (!cond) changePieza(r, col, row, p | 1u, false, 2);
          else changePieza(r, col, row, p & ~15u, true, 2);
          break;
        }
        case 165: ladderRule(r, col, row, c.R2, true, false); break;
        case 162: wallFloorRule(r, col, row, c.R1, true, false); break;
        case 179: wallFloorRule(r, col, row, c.E, true, false); break;
        case 167:
          if (c.R1 && (p & 3)) changePieza(r, col, row, p & ~15u, true, 1);
          break;
        case 187: wallFloorRule(r, col, row, !c.R1, true, true); break;
        case 163: ladderRule(r, col, row, c.R1, true, true); break;
        case 175: if (!gEditor.running) bossPlateRule(r, col, row, true); break;
        case 176: if (!gEditor.running) bossPlateRule(r, col, row, false); break;
        case 173: if (!gEditor.running) deathPitRule(r, col, row); break;
        case 158:
          if (gEditor.running || c.R1) break;
          if (twoSecondPulse) recordFxOrbBurst(&r->registro, 48 * col + 24, 80 * row + 80, 0);
          if (!platesChecked) plateRule(r);
          platesChecked = true;
          break;
        case 188: if (!gEditor.running) shrineRule(r, col, row, twoSecondPulse); break;
        case 168: slowingRule(r, col, row); break;
        case 156:
          if (!goalChecked) goalRule(r);
          goalChecked = true;
          break;
        case 174:
          if (worldBuiltForEditing && cycle100ms == 0) recordFxGlint(&r->registro, 48 * col + 24, 80 * row + 80);
          break;
        default: break;
      }
    }
  r->silent = 0;
}

// ---- pets of the characters ----

constexpr int32_t PET_SPECIAL = 4;

void dismissOwnedPets(room* r, const bicho* owner) {
  if (!r || !owner) return;
  for (int i = 0; i < r->bichos.count; i++) {
    bicho* b = r->bichos.bichos[i];
    if (b && b->masterId == owner->uniqueId && b->typeCopy.intParam300 == PET_SPECIAL) b->state = BICHO_GONE;
  }
}

void spawnPet(room* r, const char* typeName, const bicho* owner) {
  if (!r || !owner) return;
  bicho* b = allocBicho(&bichoPool);
  if (!b) return;
  initBichoByName(b, typeName, owner->x, owner->y - 16);
  b->team = owner->team;
  b->masterId = owner->uniqueId;
  b->anchorX = owner->x + 100;
  b->anchorY = owner->y - 16;
  b->moveSpeed = 2 + randomFloat(1);
  b->hp = float(strcasecmp(b->typeCopy.name, "pet planta") == 0 ? b->maxHp / 2 : b->maxHp);
  listNewBicho(r, b);
}
