// Sais of a loaded room: placement by alignment, activation by a character and without one, the
// per-step update, and the lamp logros.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/idb.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/room_sync.h"
#include "game/rules/creatures/hit_effect.h"
#include "tests/rules/world/sai_fixture.h"

namespace {

// Column 5 spans x 240 to 287 with its centre at 264. With an image 20 wide, alignment 0 sets it
// against the left edge, 240 + 10 = 250, and 1 against the right, 287 - 10 = 277. The other values
// tried, 2 and 7, keep the centre.
TEST(InitSai, TheTypesAlignmentPlacesTheSaiOnItsPieza) {
  std::memset(&saiTypes, 0, sizeof saiTypes);
  saiTypes.count = 1;
  saiTypes.records[0].image = 3;
  t_img images[8] = {};
  images[6].right = 20;  // image 2 x 3, 20 px wide
  t_idb db{};
  db.imgs.list = images;
  db.imgs.count = 8;
  t_idb* saved = saisImages;
  saisImages = &db;
  struct { int alignment, x; } cases[] = {{0, 250}, {1, 277}, {2, 264}, {7, 264}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alignment);
    saiTypes.records[0].alignment = c.alignment;
    sai s;
    initSai(&s, 0, 5, 2);
    EXPECT_EQ(s.x, c.x);
    // The lower edge of row 2, 80 * (2 + 1), whatever the alignment.
    EXPECT_EQ(s.y, 240);
    EXPECT_EQ(s.lastSentIndex, -1);
    EXPECT_NE(s.serial, 0);
  }
  // Without the image the width counts as 48: nothing to move.
  db.imgs.count = 6;
  saiTypes.records[0].alignment = 0;
  sai s;
  initSai(&s, 0, 5, 2);
  EXPECT_EQ(s.x, 264);
  saisImages = saved;
  std::memset(&saiTypes, 0, sizeof saiTypes);
}

TEST_F(SaiWorld, AChestDropsItsContentOnceForTheRoomsPlayers) {
  sai* chest = place(T_CHEST, 10, 5, POTION, 3);
  ASSERT_NE(chest, nullptr);
  ASSERT_EQ(useSai(chest, body), 1);
  EXPECT_EQ(chest->state, 1);
  EXPECT_EQ(placedState(10, 5), 1);
  ASSERT_EQ(r->items.count, 1);
  const item& it = r->items.items[0];
  EXPECT_EQ(it.type->id, POTION);
  // The content is multiplied by 4: the 3 placed give 12.
  EXPECT_EQ(it.quantity, 12);
  EXPECT_FLOAT_EQ(it.x, float(chest->x));
  // The item starts 30 px above the chest and its negative speed carries it up first, as y grows
  // downwards.
  EXPECT_FLOAT_EQ(it.y, float(chest->y - 30));
  EXPECT_EQ(it.state, ITEM_FALLING);
  EXPECT_FLOAT_EQ(it.vy, -100.0f);
  EXPECT_EQ(it.flags & 1u, 0u);
  EXPECT_EQ(useSai(chest, body), 1) << "an open chest answers 1";
  EXPECT_EQ(r->items.count, 1) << "and drops nothing";

  // A count of 300 would give 1200 and is held at 999. A param3 of 1 sets bit 0 of the item's
  // flags. An item number of 0 or one without a type drops nothing, yet the chest still opens.
  struct { int32_t param, count, param3, items, quantity; uint32_t flag; } cases[] = {
      {POTION, 300, 0, 1, 999, 0}, {POTION, 1, 1, 1, 4, 1}, {0, 3, 0, 0, 0, 0}, {99999, 3, 0, 0, 0, 0}};
  int col = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.param);
    // Emptied for each case, so the drop of the chest before is not counted.
    r->items.count = 0;
    sai* s = place(T_CHEST, col, 5, c.param, c.count);
    // The extra value goes into the placement after the sai was made, and useSai() still sees it.
    // The column moves on here, giving each case a chest of its own.
    findPlacement(placements(), col++, 5)->param3 = c.param3;
    EXPECT_EQ(useSai(s, body), 1);
    EXPECT_EQ(s->state, 1);
    ASSERT_EQ(r->items.count, c.items);
    if (c.items) {
      EXPECT_EQ(r->items.items[0].quantity, c.quantity);
      EXPECT_EQ(r->items.items[0].flags & 1u, c.flag);
    }
  }
}

TEST_F(SaiWorld, AKeyTheCharacterLacksRefusesTheUseAndChangesNothing) {
  sai* chest = place(T_CHEST, 10, 5, POTION, 1);
  // The placement's second value names the item type that serves as the key.
  findPlacement(placements(), 10, 5)->param2 = KEY;
  EXPECT_EQ(useSai(chest, body), 0);
  uint32_t colour = 0;
  const wchar* text = lastText(&colour);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(colour, 0xFF8080u);
  std::u16string shown(text);
  // The refusal text is matched by the key's name alone, so its wording may change.
  EXPECT_NE(shown.find(itemTypeName(findItemType(KEY))), std::u16string::npos);
  EXPECT_EQ(chest->state, 0);
  EXPECT_EQ(placedState(10, 5), 0);
  EXPECT_EQ(r->items.count, 0);

  // Two keys are given so that the check below can tell one key taken from all of them taken.
  ASSERT_NE(giveItemByName(&hero->items, "llave", 0, 0, 2), nullptr);
  EXPECT_EQ(useSai(chest, body), 1);
  EXPECT_EQ(chest->state, 1);
  EXPECT_EQ(countItemsOfType(&hero->items, findItemType(KEY), -1, -1), 1) << "useSai takes one key";
}

TEST_F(SaiWorld, TheLastUnlitLampFiresTheAllLampsEffectsOnce) {
  place(T_LAMP, 4, 5);
  place(T_LAMP, 12, 5);
  sai* first = saiAt(4, 5);
  sai* second = saiAt(12, 5);
  ASSERT_EQ(useSai(first, body), 1);
  // With one lamp still dark there is neither a burst nor a sound.
  EXPECT_EQ(records(50), 0);
  EXPECT_EQ(soundEvents(ALL_LAMPS_SOUND), 0);
  ASSERT_EQ(useSai(second, body), 1);
  // One burst for each of the two lamps, but a single sound for the room.
  EXPECT_EQ(records(50), 2);
  EXPECT_EQ(soundEvents(ALL_LAMPS_SOUND), 1);
  EXPECT_EQ(placedState(12, 5), 1);
  EXPECT_EQ(useSai(second, body), 1);
  EXPECT_EQ(records(50), 2) << "a lit lamp does nothing";
  EXPECT_EQ(soundEvents(ALL_LAMPS_SOUND), 1);
}

TEST_F(SaiWorld, TheLampsEffectLightsTheRoomsLampsOrPutsThemOutWhenAllAreLit) {
  place(T_LAMP, 4, 5);
  place(T_LAMP, 12, 5);
  place(T_CHEST, 8, 5);
  ASSERT_EQ(useSai(saiAt(4, 5), body), 1);
  // Taken after the first lamp was lit by hand, so that the effect's own burst can be counted
  // apart.
  const int bursts = records(50);
  // Lights the unlit one with its star burst; putting out waits until all are lit.
  applyHitEffect(body, 216, 1, 0, 0, body->uniqueId);
  EXPECT_EQ(saiAt(12, 5)->state, 1);
  EXPECT_EQ(placedState(12, 5), 1);
  EXPECT_EQ(saiAt(8, 5)->state, 0) << "a chest is no lamp";
  EXPECT_EQ(records(50), bursts + 1);
  // Now both lamps are lit, and the same call puts them out, in the room and in the placements.
  applyHitEffect(body, 216, 1, 0, 0, body->uniqueId);
  EXPECT_EQ(saiAt(4, 5)->state, 0);
  EXPECT_EQ(placedState(12, 5), 0);
  // Without p1 1 it only ever lights.
  applyHitEffect(body, 216, 0, 0, 0, body->uniqueId);
  // The first call lights both lamps; the second meets a fully lit room and must leave it so.
  applyHitEffect(body, 216, 0, 0, 0, body->uniqueId);
  EXPECT_EQ(saiAt(4, 5)->state, 1);
  EXPECT_EQ(saiAt(12, 5)->state, 1);
}

TEST_F(SaiWorld, TheLeverOpensTheRoomsLeverDoorNowAndAfterARefresh) {
  // Cells are numbered by column, then row: column * ROOM_ROWS + row. This is column 0, row 5.
  constexpr int DOOR = 0 * ROOM_ROWS + 5;
  theWorldMap.piezas[roomIndex(X, Y, Z)][DOOR] = withPiezaCode(PIEZA_WALL, 154);
  refreshRoom(r);
  // A trigger pass before the lever is pulled, to show that the door does not open by itself.
  runRoomTriggers(r);
  sai* lever = place(T_LEVER, 2, 5);
  ASSERT_EQ(piezaKind(r->terrain.piezas[DOOR]), PIEZA_WALL);
  ASSERT_EQ(useSai(lever, body), 1);
  // The pull is noted on the map's room; the door cell changes in the trigger pass that follows.
  EXPECT_EQ(theWorldMap.rooms[roomIndex(X, Y, Z)].leverTrigger, 1);
  runRoomTriggers(r);
  EXPECT_EQ(piezaKind(r->terrain.piezas[DOOR]), PIEZA_FLOOR);
  // Counts the cells that differ from the reference terrain. More than one would mean that the
  // trigger changed cells besides the door.
  int differing = 0;
  for (int i = 0; i < ROOM_PIEZAS; i++) differing += r->terrain.piezas[i] != r->refTerrain.piezas[i];
  EXPECT_EQ(differing, 1) << "one chunk-16 record";
  // With the trigger cleared and the terrain made anew, the lever's kept state is what remains to
  // open the door.
  theWorldMap.rooms[roomIndex(X, Y, Z)].leverTrigger = 0;
  refreshRoom(r);
  setCurrentRoom(r);
  EXPECT_EQ(saiAt(2, 5)->state, 1);
  runRoomTriggers(r);
  EXPECT_EQ(piezaKind(r->terrain.piezas[DOOR]), PIEZA_FLOOR) << "the pulled lever keeps the door open";
}

TEST_F(SaiWorld, BarrierSwitchTorchSwitchesAndTheFountain) {
  // Kind 11 opens the 0x202 piezas of its row; in multiplayer those of every row.
  r->terrain.piezas[4 * ROOM_ROWS + 2] = 0x202;
  r->terrain.piezas[6 * ROOM_ROWS + 3] = 0x202;
  sai* barrier = place(T_BARRIER, 8, 2);
  // Written once more after place(), so that both cells hold 0x202 when the switch is used,
  // whatever placing did to the terrain.
  r->terrain.piezas[4 * ROOM_ROWS + 2] = 0x202;
  r->terrain.piezas[6 * ROOM_ROWS + 3] = 0x202;
  ASSERT_EQ(useSai(barrier, body), 1);
  // The switch stands in row 2, as does this cell; the other lies in row 3 and keeps its barrier.
  EXPECT_EQ(r->terrain.piezas[4 * ROOM_ROWS + 2], PIEZA_FLOOR);
  EXPECT_EQ(r->terrain.piezas[6 * ROOM_ROWS + 3], 0x202u);
  EXPECT_EQ(records(36), 1);
  gameMode = 1;
  // The state lives in the sai and in its placement, and both go back to 0 so that the switch can
  // be used again.
  barrier->state = 0;
  findPlacement(placements(), 8, 2)->state = 0;
  ASSERT_EQ(useSai(barrier, body), 1);
  EXPECT_EQ(r->terrain.piezas[6 * ROOM_ROWS + 3], PIEZA_FLOOR);
  gameMode = 0;

  // Kind 35: every torch switch on puts the room's lamps in state 2 with timers 0.6 .. 2.0.
  place(T_LAMP, 1, 5);
  place(T_LAMP, 3, 5);
  place(T_TORCH_SWITCH, 5, 5);
  place(T_TORCH_SWITCH, 7, 5);
  useSai(saiAt(5, 5), body);
  // One of the two torch switches is still off, so the lamps stay as they were.
  EXPECT_EQ(saiAt(1, 5)->state, 0);
  useSai(saiAt(7, 5), body);
  for (int col : {1, 3}) {
    EXPECT_EQ(saiAt(col, 5)->state, 2);
    EXPECT_EQ(placedState(col, 5), 2);
    EXPECT_GE(saiAt(col, 5)->timer, 0.6f);
    EXPECT_LE(saiAt(col, 5)->timer, 2.0f);
  }
  // Using a switch that is on turns it off, and one switch off is enough to end state 2.
  useSai(saiAt(7, 5), body);
  EXPECT_EQ(saiAt(1, 5)->state, 0) << "one switch off puts them out";

  // Kind 4 heals team 0 whole and leaves the others.
  bicho* foe = spawn(1, 300, 480);
  foe->team = 1;
  foe->hp = 3;
  // The foe has to be in the room's list, or its unchanged 3 hp would prove nothing.
  ASSERT_TRUE(addBichoToRoom(&r->bichos, foe, roomSlotIndex(r), 0));
  body->hp = 1;
  body->effectTimer[1] = 5;  // poison
  sai* fountain = place(T_FOUNTAIN, 9, 5);
  ASSERT_EQ(useSai(fountain, body), 1);
  EXPECT_FLOAT_EQ(body->hp, float(body->maxHp));
  EXPECT_FLOAT_EQ(body->effectTimer[1], 0.0f);
  EXPECT_FLOAT_EQ(foe->hp, 3.0f);
  EXPECT_EQ(hero->estadisticas[21], 1);
}

TEST_F(SaiWorld, GatesAndTeleportersMoveTheBodyOrRefuseBadData) {
  sai* gate = place(T_GATE, 5, 5);
  // The partner gate stands in the room at z 1, in another column, so the arrival point can be
  // told from the start.
  addSaiPlacement(theWorldMap.sais[roomIndex(X, Y, 1)], 8, 5, T_GATE, 0);
  ASSERT_EQ(useSai(gate, body), 1);
  EXPECT_EQ(gate->state, 1);
  EXPECT_EQ(theWorldMap.sais[roomIndex(X, Y, 1)].items[0].state, 1) << "the other gate opens too";
  // The first use opened the gates without moving anyone; the second takes the body through.
  ASSERT_EQ(useSai(gate, body), 1);
  // The index is checked before it is used to reach into the room slots.
  ASSERT_GE(body->roomIndex, 0);
  const room* to = &rooms.slots[body->roomIndex];
  EXPECT_EQ(to->z, 1);
  // The body arrives at the partner gate: x 48 * 8 + 24 = 408, y 80 * 6 = 480.
  EXPECT_FLOAT_EQ(body->x, 48 * 8 + 24);
  EXPECT_FLOAT_EQ(body->y, 80 * (5 + 1));
  EXPECT_EQ(retos.teleportFlag, 1);
  retos.teleportFlag = 0;

  // The body has left for the other room, so the first one is made current again before more sais
  // are placed.
  setCurrentRoom(r);
  EXPECT_EQ(useSai(place(T_TELEPORTER, 9, 5), body), 0) << "code 300 names no location";
  saiTypes.records[T_LEVEL_DOOR].link = 10;
  EXPECT_EQ(useSai(place(T_LEVEL_DOOR, 11, 5), body), 0) << "level 10 is outside the map";
}

TEST_F(SaiWorld, WithoutACreatureOnlyTheStatesChange) {
  // The teleporter gets a valid target, so that it stays at state 0 for want of a creature and not
  // for want of a location.
  saiTypes.records[T_TELEPORTER].locationCode = 40;
  theWorldMap.piezas[roomIndex(X, Y, Z)][3 * ROOM_ROWS + 5] = withPiezaCode(PIEZA_FLOOR, 40);
  // The locations are gathered from the map's piezas, so this has to follow the change of the cell
  // above.
  rebuildLocations(theWorldMap);
  const float x = body->x;
  const int queued = seat->queue.count;
  struct { int32_t type; int col; int32_t state; } cases[] = {
      {T_LINKED, 2, 1}, {T_CHEST, 4, 1}, {T_LAMP, 6, 1}, {T_GATE, 8, 1}, {T_TELEPORTER, 10, 0}};
  for (const auto& c : cases) place(c.type, c.col, 5);
  // Turns on the linked sai by its number before the loop reaches it. The loop then uses it a
  // second time and finds it still at 1.
  useLinkedSais(7);
  EXPECT_EQ(saiAt(2, 5)->state, 1);
  EXPECT_EQ(placedState(2, 5), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(useSai(saiAt(c.col, 5), nullptr), 1);
    EXPECT_EQ(saiAt(c.col, 5)->state, c.state);
  }
  // Opened without a creature, the chest drops nothing, the body stays where it is and no message
  // is queued.
  EXPECT_EQ(r->items.count, 0);
  EXPECT_FLOAT_EQ(body->x, x);
  EXPECT_EQ(&rooms.slots[body->roomIndex], r);
  EXPECT_EQ(seat->queue.count, queued);
}

// A zone of kind 1 owned by the creature, over the rectangle.
void strike(room* r, const bicho* owner, int left, int top, int right, int bottom) {
  addHitZone(&r->hitZones, nextHitZoneId(&r->hitZones), left, top, right, bottom, 1, 1, 0, 0, 0, 0.3f, 1,
             owner->uniqueId, 0, 1, 0, 0, 0, 0);
}

TEST_F(SaiWorld, ACharactersBlowOpensTheWoodenDoor) {
  sai* door = place(T_DOOR, 10, 5);
  // The door's own cell, column 10 and row 5, which is a wall for as long as the door is shut.
  constexpr int CELL = 10 * ROOM_ROWS + 5;
  ASSERT_EQ(piezaKind(r->terrain.piezas[CELL]), PIEZA_WALL);
  bicho* foe = spawn(1, 560, 480);
  ASSERT_TRUE(addBichoToRoom(&r->bichos, foe, roomSlotIndex(r), 0));
  const int x = door->x, y = door->y;
  strike(r, foe, x - 10, y - 30, x + 10, y - 10);  // a monster's blow
  // The door's box reaches 24 px to each side of its x, half a column. A zone starting at 25
  // misses it, and the one at 24 below counts as a hit.
  strike(r, body, x + 25, y - 30, x + 40, y - 10);  // a pixel beyond the box
  updateSais(&r->sais);
  EXPECT_EQ(door->state, 0);
  EXPECT_EQ(piezaKind(r->terrain.piezas[CELL]), PIEZA_WALL);
  strike(r, body, x + 24, y - 30, x + 40, y - 10);  // touching its edge
  updateSais(&r->sais);
  EXPECT_EQ(door->state, 1);
  EXPECT_EQ(placedState(10, 5), 1);
  // The door's state, its placement and the terrain must change together, or the open door would
  // still block the way.
  EXPECT_EQ(piezaKind(r->terrain.piezas[CELL]), PIEZA_FLOOR);
  EXPECT_EQ(records(35), 1);
  EXPECT_EQ(r->terrainChanged, 1u);
  EXPECT_EQ(r->layersStale, 1u) << "the next step walks the room as it is now";
}

TEST_F(SaiWorld, TheDeathZoneKillsInsideItsBoxOnly) {
  sai* zone = place(T_DEATH_ZONE, 10, 5);
  const int x = zone->x, y = zone->y;
  // The box runs from x - 24 to x + 72, two columns starting at the zone's own, and 20 px up and
  // down. Its edges do not count: -23 and 71 die, -24 and 72 live.
  struct { int dx, dy; bool dies; } cases[] = {{-23, 0, true}, {71, 0, true}, {-24, 0, false}, {72, 0, false},
                                               {0, 19, true}, {0, -19, true}, {0, 20, false}, {0, -20, false}};
  std::vector<bicho*> bodies;
  for (const auto& c : cases) {
    bicho* b = spawn(1, float(x + c.dx), float(y + c.dy));
    ASSERT_TRUE(addBichoToRoom(&r->bichos, b, roomSlotIndex(r), 0));
    bodies.push_back(b);
  }
  bicho* fallen = spawn(1, float(x), float(y));
  // Both bodies stand in the middle of the box, so the fallen state and the boss move type are
  // what spare them.
  fallen->state = BICHO_FALLEN;
  bicho* boss = spawn(1, float(x), float(y));
  boss->typeCopy.moveType = MOVE_TYPE_BOSS;
  for (bicho* b : {fallen, boss}) ASSERT_TRUE(addBichoToRoom(&r->bichos, b, roomSlotIndex(r), 0));
  // Moves the character out of the box, which covers x 480 to 576, so that no player dies in this
  // part.
  body->x = 100;
  updateSais(&r->sais);
  int killed = 0;
  for (size_t i = 0; i < bodies.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bodies[i]->hp <= 0, cases[i].dies);
    killed += cases[i].dies;
  }
  EXPECT_GT(fallen->hp, 0);
  EXPECT_GT(boss->hp, 0);
  EXPECT_EQ(records(4), killed) << "one fire burst for each body";
  // The dead still lie in the box; a second step must not burn them again.
  updateSais(&r->sais);
  EXPECT_EQ(records(4), killed) << "the dead burn once";

  // A player's death sets the creatures of type bit 27 busy in a staggered wave.
  type(2).behaviourFlags |= 1u << 27;
  bicho* a = spawn(2, 100, 480);
  bicho* b = spawn(2, 150, 480);
  for (bicho* c : {a, b}) ASSERT_TRUE(addBichoToRoom(&r->bichos, c, roomSlotIndex(r), 0));
  body->x = float(x);
  body->hp = 10;
  updateSais(&r->sais);
  EXPECT_LE(body->hp, 0);
  EXPECT_EQ(a->state, BICHO_BUSY);
  EXPECT_FLOAT_EQ(a->stateTimer, 5.0f);
  EXPECT_EQ(b->state, BICHO_BUSY);
  // The first creature waits 5 s and the second 0.2 to 0.4 s longer, so the two do not move in
  // step.
  EXPECT_GE(b->stateTimer, 5.2f);
  EXPECT_LE(b->stateTimer, 5.4f);
}

TEST_F(SaiWorld, TheBossGateFreezesResetsAndFalls) {
  bichoPlacementList& placed = theWorldMap.bichos[roomIndex(X, Y, Z)];
  // The creature comes from a placement, because the reset further down makes the room's creatures
  // again from there.
  addBichoPlacement(placed, 700, 480, 1, 0);
  initRoomCreatures(r, 1);
  setCurrentRoom(r);
  sai* gate = place(T_BOSS_GATE, 12, 5);
  bicho* foe = findRoomBichoByName(&r->bichos, "tipo1");
  ASSERT_NE(foe, nullptr);
  foe->team = 1;
  updateSais(&r->sais);
  // A closed gate, state 0, holds the foe of team 1 asleep. Opening it gives the foe 4.5 s before
  // it wakes.
  EXPECT_EQ(foe->state, BICHO_ASLEEP);
  ASSERT_EQ(useSai(gate, body), 1);
  EXPECT_FLOAT_EQ(foe->wakeTimer, 4.5f);

  // Nobody's character left in the room: the room starts again and the gate closes.
  const uint32_t heroId = body->uniqueId, foeId = foe->uniqueId;
  removeRoomBicho(&r->bichos, heroId);
  refreshRoom(r);  // a rebuild's pass leaves the room's creatures alone
  setCurrentRoom(r);
  gate = saiAt(12, 5);
  ASSERT_EQ(gate->state, 1);
  EXPECT_EQ(r->bichos.count, 1);
  // Marks the room as the one being stepped. The refresh above also ran over the open gate without
  // this mark and left the creatures alone.
  rooms.updating = r;
  updateSais(&r->sais);
  rooms.updating = nullptr;
  EXPECT_EQ(gate->state, 0);
  EXPECT_EQ(placedState(12, 5), 0);
  ASSERT_EQ(r->bichos.count, 1);
  EXPECT_NE(r->bichos.bichos[0]->uniqueId, foeId) << "made again from its placement";

  // The character back and no foe of team 1 left: the gate has fallen.
  ASSERT_TRUE(addBichoToRoom(&r->bichos, body, roomSlotIndex(r), 0));
  // The reset closed the gate, so it is opened again before the fall can be seen.
  useSai(gate, body);
  // The creature still lives, but the gate looks for foes of team 1, so a change of team is enough
  // to make it fall.
  r->bichos.bichos[0]->team = 2;
  updateSais(&r->sais);
  EXPECT_EQ(gate->state, -1);
  EXPECT_EQ(placedState(12, 5), -1);
}

TEST_F(SaiWorld, LampLogrosFollowTheLitShareOfTheMap) {
  for (int col : {2, 4, 6, 8}) place(T_LAMP, col, 5);
  theWorldMap.rooms[roomIndex(X, Y, Z)].lampGroup = 3;
  // The states are set in the placements and the loaded sais stay dark, so the share is taken from
  // the map.
  for (int col : {2, 4, 6}) findPlacement(placements(), col, 5)->state = 1;
  updateLampLogros(hero);
  // 3 of 4 lamps lit give 750 per mille, enough for logros 16 to 18. Number 19 comes with the
  // fourth lamp.
  EXPECT_EQ(hero->estadisticas[STATISTIC_LAMPS_PER_MILLE], 750);
  for (int logro = 16; logro <= 18; logro++) EXPECT_EQ(hero->head.logros[logro], 1) << logro;
  EXPECT_EQ(hero->head.logros[19], 0);
  EXPECT_EQ(hero->head.logros[2], 0) << "group 3 is not all lit";
  findPlacement(placements(), 8, 5)->state = 1;
  updateLampLogros(hero);
  EXPECT_EQ(hero->head.logros[19], 1);
  EXPECT_EQ(hero->head.logros[2], 1) << "group 3 (logro 2) is all lit";
}

}  // namespace

namespace {

TEST_F(SaiWorld, AKind23SaiKeepsItsTypeWhenTheTableLacksType279) {
  saiKind(T_TYPE_COUNT, 23);
  // The new type sits one past the fixture's own, so the count has to grow with it before a sai of
  // that type is placed.
  saiTypes.count = T_TYPE_COUNT + 1;
  sai* s = place(T_TYPE_COUNT, 6, 5);
  ASSERT_NE(s, nullptr);
  // The sai must keep the type it was placed with, as the table has no entry 279 to change it to.
  EXPECT_EQ(s->type, T_TYPE_COUNT);
  EXPECT_EQ(useSai(s, body), 1);
}

}  // namespace
