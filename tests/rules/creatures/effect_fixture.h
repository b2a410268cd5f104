// A simulated room for status effect and effect application tests: a creature list, effect
// records, hit zones, room items, and a few creature and item types the effects name.
#pragma once

#include <cstring>
#include <memory>

#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/spell_impact.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/step_calls.h"
#include "game/rules/creatures/fx_records.h"
#include "game/view/base/sound.h"
#include "tests/rules/creatures/bicho_fixture.h"

// Gives effect code a whole room to work on: SetUp fills the type tables, builds the room's lists
// and points the game's globals at them, and TearDown releases the creatures and clears those
// pointers before the base class cleans up. Creatures made by placed or hero join list, run puts a
// timed effect straight on one of them, and the record helpers read back what was written to reg.
// Tests can change types or creatures after SetUp, before calling the code they exercise.
struct EffectRoom : BichoWorld {
  enum { PLAIN = 1, SKELETON = 2, WEREWOLF = 5, CHICKEN = 6, HUMAN = 7 };
  std::unique_ptr<room> itemRoom = std::make_unique<room>();
  std::unique_ptr<hitZoneList> zones = std::make_unique<hitZoneList>();
  std::unique_ptr<Registro> reg = std::make_unique<Registro>();
  std::unique_ptr<bag> roomItems = std::make_unique<bag>();
  roomBichoList list;

  void SetUp() override {
    BichoWorld::SetUp();
    difficulty = 0;
    for (int i = 0; i < bichoTypes.count; i++) {
      type(i).bodyClass = BODY_INVISIBLE;
      type(i).hitBoxY = -60;
      type(i).hitBoxHeight = 40;
      type(i).hitBoxX = -10;
      type(i).hitBoxWidth = 20;
    }
    std::snprintf(type(WEREWOLF).name, sizeof type(WEREWOLF).name, "werewolf cota");
    std::snprintf(type(CHICKEN).name, sizeof type(CHICKEN).name, "gallina");
    type(SKELETON).monsterKind = 6;
    type(HUMAN).monsterKind = 2;
    // Zeroing the whole table also zeroes its count, so the addItemType calls below fill it from
    // record 0 in each test.
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    std::memset(static_cast<void*>(&magiaBlock), 0, sizeof magiaBlock);
    addItemType(1, "coin", 1);
    addItemType(901, "martillo de plastico", 2);
    addItemType(4061, "tutu", 3);
    addItemType(700, "dardo de luz elfica", 4);
    clearProtas(&protas);
    clearStepCalls();
    initRoomBichoList(&list, nullptr);
    clearHitZoneList(zones.get());
    clearRegistro(reg.get());
    initBag(roomItems.get(), itemRoom.get());
    // The globals borrow objects that the fixture owns, so TearDown has to null them before those
    // members are destroyed.
    currentRoomBichos = &list;
    curRegistro = reg.get();
    curHitZones = zones.get();
    curRoomItems = roomItems.get();
    currentRoomIndex = 0;
    gameSound.named[23] = 77;
    gameDt = 0.05f;
  }
  void TearDown() override {
    releaseRoomBichos(&list);
    currentRoomBichos = nullptr;
    curRegistro = nullptr;
    curHitZones = nullptr;
    curRoomItems = nullptr;
    currentRoomIndex = -1;
    gameDt = 0;
    clearProtas(&protas);
    BichoWorld::TearDown();
  }

  static itemType* addItemType(int32_t id, const char* name, int32_t subtype) {
    itemType& t = itemTypes.records[itemTypes.count++];
    t.id = id;
    std::snprintf(t.name, sizeof t.name, "%s", name);
    t.subtype = subtype;
    t.level = t.levelMulti = 1;
    t.maxStack = 999999;
    t.kind = 2;
    return &t;
  }
  // A creature of the room at (x, y), of team 1 (enemy) unless told.
  bicho* placed(int typeIndex = PLAIN, float x = 300, float y = 400, int team = 1) {
    bicho* b = spawn(typeIndex, x, y);
    b->team = team;
    b->maxHp = 100;
    b->hp = 100;
    addBichoToRoom(&list, b, 0, 0);
    return b;
  }
  // A player's body of team 0, with its character and seat.
  bicho* hero(float x = 100) {
    bicho* b = placed(HUMAN, x, 400, 0);
    prota* p = findFreeProta(&protas);
    initProta(p, b, nullptr);
    b->protaId = uint32_t(p->id);
    bindPlayerProta(addPlayer(&players), p);
    return b;
  }
  // A duration of 0 means the same as the timer: run(b, 1, 5, 3) gives both 5. Passing a longer
  // duration starts the effect part way through. The arrays are written directly, so the active
  // count is taken again afterwards.
  static void run(bicho* b, int slot, float timer, int32_t strength, float duration = 0) {
    b->effectTimer[slot] = timer;
    b->effectDuration[slot] = duration ? duration : timer;
    b->effectStrength[slot] = strength;
    countActiveEffects(b);
  }
  // The effect records of a code, in the order recorded.
  int countRecords(int32_t code) const {
    int n = 0;
    for (int i = 0; i < reg->count; i++) n += reg->codes[i] == code;
    return n;
  }
  // nth counts from 0 and drops only on a matching code, because && stops at the first false test.
  // With codes 5, 8, 5, recordInts(5, 1) passes the first record and returns the third. Too few
  // matches give null.
  const int32_t* recordInts(int32_t code, int nth = 0) const {
    for (int i = 0; i < reg->count; i++)
      if (reg->codes[i] == code && nth-- == 0) return reg->ints[i];
    return nullptr;
  }
  // Gives the first match or -1; comparing two results shows which code was recorded first.
  int recordIndex(int32_t code) const {
    for (int i = 0; i < reg->count; i++)
      if (reg->codes[i] == code) return i;
    return -1;
  }
};
