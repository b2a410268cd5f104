// A room of sais for tests: room (3, 2, 0) with a floor and a character in it, a small sai type
// table (one type per kind the tests use) and a few item types, all built in code.
#pragma once

#include <cstring>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/creatures/fx_records.h"
#include "game/view/base/sound.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/sais.h"
#include "tests/rules/creatures/bicho_fixture.h"

// Type indices of the fixture's sai table.
enum : int32_t {
  // The values count up from 0 and serve as indices into saiTypes.records, so T_TYPE_COUNT has to
  // stay last: SetUp uses it as the table's count. A new entry also needs its saiKind call there,
  // or its record stays zeroed.
  T_CHEST, T_LAMP, T_LEVER, T_BARRIER, T_TORCH_SWITCH, T_FOUNTAIN, T_GATE, T_TELEPORTER, T_LEVEL_DOOR,
  T_LINKED, T_DOOR, T_DEATH_ZONE, T_BOSS_GATE, T_SURVIVAL, T_TYPE_COUNT
};
constexpr int32_t POTION = 2000, KEY = 3000;
constexpr int32_t ALL_LAMPS_SOUND = 77, USE_SOUND = 21, TELEPORT_SOUND = 22;

// Tests add sais with place(), which writes the world map and rebuilds the loaded room from it,
// then read results from the live room, the map's placements or the seat's message queue.
struct SaiWorld : BichoWorld {
  static constexpr int X = 3, Y = 2, Z = 0;
  player* seat = nullptr;
  prota* hero = nullptr;
  bicho* body = nullptr;
  room* r = nullptr;

  // The grid is stored column by column, so row 5 of column c is at c * ROOM_ROWS + 5.
  static void floorRoom(int x, int y, int z) {
    pieza* grid = theWorldMap.piezas[roomIndex(x, y, z)];
    for (int c = 0; c < ROOM_COLS; c++) grid[c * ROOM_ROWS + 5] = PIEZA_FLOOR;
  }
  // Sets only the shared fields and relies on the table having been zeroed; the reference returned
  // lets SetUp add what one kind needs, such as link.
  static saiType& saiKind(int index, int32_t kind) {
    saiType& t = saiTypes.records[index];
    std::snprintf(t.name, sizeof t.name, "sai%d", index);
    t.kind = kind;
    t.alignment = 2;
    t.useSound = USE_SOUND;
    t.teleportSound = TELEPORT_SOUND;
    return t;
  }
  // Appends at the current count, so a type's index is its order of creation and not its id:
  // POTION has id 2000 but index 1.
  static itemType& itemKind(int32_t id, const char* name) {
    itemType& t = itemTypes.records[itemTypes.count++];
    std::memset(&t, 0, sizeof t);
    t.id = id;
    std::snprintf(t.name, sizeof t.name, "%s", name);
    t.maxStack = 999;
    t.level = t.levelMulti = 1;
    return t;
  }

  void SetUp() override {
    BichoWorld::SetUp();
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    floorRoom(X, Y, Z);
    floorRoom(X, Y, 1);
    // Level 4 gets a floor too, the same number as the link of T_LEVEL_DOOR.
    floorRoom(X, Y, Z + 4);
    std::memset(&saiTypes, 0, sizeof saiTypes);
    saiTypes.count = T_TYPE_COUNT;
    saiKind(T_CHEST, SAI_CHEST);
    saiKind(T_LAMP, SAI_LAMP);
    saiKind(T_LEVER, SAI_LEVER);
    saiKind(T_BARRIER, SAI_BARRIER_SWITCH);
    saiKind(T_TORCH_SWITCH, SAI_TORCH_SWITCH);
    saiKind(T_FOUNTAIN, SAI_FOUNTAIN);
    saiKind(T_GATE, SAI_LEVEL_GATE);
    saiKind(T_TELEPORTER, SAI_LOCATION_TELEPORTER).locationCode = 300;
    saiKind(T_LEVEL_DOOR, SAI_LEVEL_DOOR).link = 4;
    saiKind(T_LINKED, SAI_LINKED_LEVER).link = 7;
    saiKind(T_DOOR, SAI_BLOW_DOOR);
    saiType& zone = saiKind(T_DEATH_ZONE, SAI_DEATH_ZONE);
    zone.width = 2;
    zone.link = 1;
    saiKind(T_BOSS_GATE, SAI_BOSS_GATE);
    saiKind(T_SURVIVAL, SAI_SURVIVAL_SWITCH);
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    itemKind(ITEM_TYPE_EMPTY, "vacio");
    itemKind(POTION, "pocion").contentQuantity = 4;
    itemKind(KEY, "llave");
    gameSound.soundCount = 200;
    gameSound.named[51] = ALL_LAMPS_SOUND;
    lootRolls = 1;
    initRooms(&rooms);
    clearProtas(&protas);
    seat = addPlayer(&players);
    // Columns are 48 wide, so x = 600 is the middle of column 12 (600 / 48 = 12.5).
    bindPlayerProta(seat, createPlayer(0, u"Hero", X, Y, Z, 600, 480));
    hero = seat->protaPtr;
    body = hero->creature;
    r = hero->currentRoom;
    setCurrentRoom(r);
  }
  void TearDown() override {
    // The current room is let go before the players and rooms are freed, so that it doesn't point
    // at freed memory. The tables and modes below are globals that outlive the fixture and would
    // leak into the next test.
    setCurrentRoom(nullptr);
    freePlayers(&players);
    clearPlayers(&players);
    freeRooms(&rooms);
    clearProtas(&protas);
    currentTerrain = nullptr;
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    std::memset(&saiTypes, 0, sizeof saiTypes);
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    gameMode = 0;
    forceFullSync = 0;
    BichoWorld::TearDown();
  }

  saiPlacementList& placements() { return theWorldMap.sais[roomIndex(X, Y, Z)]; }
  // A placement in the room, the room's sais rebuilt; its sai.
  sai* place(int32_t type, int col, int row, int32_t param = 0, int32_t count = 1) {
    // param and count must be set before the rebuild, which makes the room's sais from the
    // placements. Each call rebuilds them all, so look up a sai from an earlier call again with
    // saiAt.
    saiPlacement* p = addSaiPlacement(placements(), col, row, type, 0);
    p->param = param;
    p->count = count;
    rebuildRoomSais(r);
    setCurrentRoom(r);
    return saiAt(col, row);
  }
  sai* saiAt(int col, int row) {
    for (int i = 0; i < r->sais.count; i++)
      if (r->sais.sais[i].col == col && r->sais.sais[i].row == row) return &r->sais.sais[i];
    return nullptr;
  }
  // Reads the state kept in the world map, not the live sai's; the cell must hold a placement, as
  // the result is dereferenced unchecked.
  int32_t placedState(int col, int row) { return findPlacement(placements(), col, row)->state; }
  int records(int32_t code) const {
    int n = 0;
    for (int i = 0; i < r->registro.count; i++) n += r->registro.codes[i] == code;
    return n;
  }
  // Counts repeats, so a test can tell a sound played once from one played twice.
  int soundEvents(int32_t id) const {
    int n = 0;
    for (int i = 0; i < r->sounds.count; i++) n += r->sounds.events[i].soundId == id;
    return n;
  }
  // The last text queued for the seat and its colour; null when none.
  const wchar* lastText(uint32_t* colour = nullptr) const {
    // Searches from the highest slot down: with texts in slots 0 and 2 and another kind in 3, slot
    // 2 is returned. The pointer is into the seat's queue, and colour is left untouched when there
    // is no text.
    for (int i = PLAYER_MESSAGE_MAX - 1; i >= 0; i--)
      if (seat->queue.kinds[i] == MESSAGE_KIND_TEXT) {
        if (colour) *colour = uint32_t(seat->queue.extras[i]);
        return seat->queue.texts[i];
      }
    return nullptr;
  }
};
