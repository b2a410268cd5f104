// Item and sai use by creatures: the busy time each request starts, what the use does when it
// ends, the refusals, the sai interactions, the teleport to a location and the room a use from
// the input step runs in.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "game/rules/characters/equipment.h"
#include "game/rules/creatures/item_use.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/base/game_text.h"
#include "game/session/shell/config.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/sais.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"
#include "tests/rules/creatures/effect_fixture.h"

namespace {

// Exercises item and sai use in two halves: a request, through bichoUseItem or startSaiUse, which
// either refuses or sets a state, a timer and the item in use, and the end of the busy time, which
// busyEnds plays by hand because no room step runs here. The fixtures share one player body, its
// bag, its message queue and a terrain grid the tests write directly. The table tests reuse that
// body for their cases, so they reset what an earlier case may have left before shaping the next.
// The last test repeats the path in a started game world.
struct ItemUse : EffectRoom {
  bicho* body = nullptr;
  prota* hero_ = nullptr;
  player* seat = nullptr;
  std::unique_ptr<roomTerrain> terrain = std::make_unique<roomTerrain>();
  itemType *taught = nullptr, *product = nullptr, *ingredient = nullptr, *gold = nullptr;

  void SetUp() override {
    EffectRoom::SetUp();
    // The count grows with each type added, so the four bottles get different ids; the potion test
    // finds its bottle by name, not by id.
    for (const char* name : {"pocion peq vacia", "pocion mediana vacia", "pocion grande vacia", "vaso agua vacio"})
      addItemType(100 + itemTypes.count, name, 0);
    taught = addItemType(300, "hechizo", 0);
    product = addItemType(301, "pocion hecha", 26);
    ingredient = addItemType(302, "frasco", 0);
    gold = addItemType(303, "oro", 0);
    body = hero(100);
    body->y = 400;
    // The body only borrows the grid; the fixture owns it, so cells written through terrain are
    // the ones the body stands on.
    body->roomTerrain = terrain.get();
    hero_ = protaOfBicho(body);
    seat = playerOfBicho(body);
    clearPlayerMessageQueue(seat->queue);
  }
  // Also clears what SaiUse::SetUp fills, the sai types and the current room, since that fixture
  // has no TearDown of its own. This comes before the base class takes its room down, so curRoom
  // does not outlive it.
  void TearDown() override {
    gameMode = 0;
    mp_mode = 0;
    curRoom = nullptr;
    std::memset(static_cast<void*>(&saiTypes), 0, sizeof saiTypes);
    EffectRoom::TearDown();
  }
  // The returned pointer is the entry in the bag, not the local it, so tests can change its state
  // or flags and pass it on to bichoUseItem.
  item* give(itemType* t, int32_t quantity = 1) {
    item it{};
    initItem(&it, t, 0, 0);
    it.quantity = quantity;
    return itemAdd(body->bag, &it, 0, 0, -1);
  }
  int32_t held(const itemType* t) const { return countItemsOfType(body->bag, t, -1, -1); }
  // The end of the busy state as the humanoid step runs it.
  void busyEnds() {
    // The item is read before the field is cleared, and the field is cleared before the use runs,
    // so useConsumable gets the item as an argument while the body no longer holds it. The state
    // returns to idle last.
    item* it = body->itemInUse;
    body->itemInUse = nullptr;
    useConsumable(body, it);
    body->state = BICHO_IDLE;
  }
  void workbenchUnderTheBody(int code = 50) {
    // A body stands on the bottom edge of its cell, so one is taken from y first: at y 400, 399 /
    // 80 gives row 4, while 400 / 80 would give row 5, the cell below. Cells are stored column by
    // column.
    const int col = int(body->x / 48), row = int((body->y - 1) / 80);
    terrain->piezas[col * ROOM_ROWS + row] = withPiezaCode(0, code);
  }
  // One frasco and two oro make one product. Callers may copy the returned type over another one,
  // which also copies its id and name.
  itemType* recipe() {
    itemType* t = addItemType(310, "receta", 0);
    t->classWord = 0x400000;
    t->linkedItemType = product;
    t->ingredients[0] = ingredient;
    t->ingredientAmounts[0] = 1;
    t->ingredients[1] = gold;
    t->ingredientAmounts[1] = 2;
    return t;
  }
};

// Each case shapes a fresh item type, puts one in the bag and requests its use once. The busy time
// is not played out here; only the state right after the request is checked.
TEST_F(ItemUse, EachRequestStartsItsBusyTime) {
  struct Case {
    const char* what;
    std::function<void(ItemUse&, itemType&)> shape;
    float seconds;  // -1: nothing starts; 0: used at once
  };
  const Case cases[] = {
      {"weapon", [](ItemUse&, itemType& t) { t.classWord = 1; }, 0.5f},
      {"armour group", [](ItemUse&, itemType& t) { t.classWord = 0x20; }, 0.5f},
      {"class 256", [](ItemUse&, itemType& t) { t.classWord = 256; }, 2.0f},
      {"equippable subtype 28", [](ItemUse&, itemType& t) { t.classWord = 1, t.subtype = 28; }, 5.0f},
      {"ring at once", [](ItemUse&, itemType& t) { t.classWord = 512; }, 0},
      {"subtype 28", [](ItemUse& f, itemType& t) { t.subtype = 28, t.linkedItemType = f.taught; }, 3.0f},
      {"book", [](ItemUse& f, itemType& t) { t.subtype = 15, t.linkedItemType = f.taught; }, 3.0f},
      {"book whose spell is held",
       [](ItemUse& f, itemType& t) {
         // The spell is already in the bag when the book is used, which is the only difference
         // from the case before.
         t.subtype = 15, t.linkedItemType = f.taught;
         f.give(f.taught);
       },
       -1},
      {"book that teaches nothing", [](ItemUse&, itemType& t) { t.subtype = 15; }, -1},
      {"potion that suits",
       [](ItemUse& f, itemType& t) {
         // The loop starts each case at 100 hit points, so dropping to 50 leaves room for a heal
         // of 30.
         t.subtype = 26, t.effectId = 205, t.effectParam1 = 30;
         f.body->hp = 50;
       },
       2.3f},
      {"potion that does not suit",
       [](ItemUse&, itemType& t) { t.subtype = 26, t.effectId = 205, t.effectParam1 = -80; }, -1},
      {"scroll", [](ItemUse&, itemType& t) { t.subtype = 34; }, 3.0f},
      {"subtype 41", [](ItemUse&, itemType& t) { t.subtype = 41; }, 2.5f},
      {"recipe at the workbench",
       [](ItemUse& f, itemType& t) {
         t = *f.recipe();
         f.workbenchUnderTheBody();
         f.give(f.ingredient);
         f.give(f.gold, 2);
       },
       1.0f},
      {"recipe away from the workbench",
       [](ItemUse& f, itemType& t) {
         // Same materials as the case above; only the workbench cell is left out, and the loop has
         // zeroed the grid, so the place alone causes the refusal.
         t = *f.recipe();
         f.give(f.ingredient);
         f.give(f.gold, 2);
       },
       -1},
      {"recipe without its ingredients",
       [](ItemUse& f, itemType& t) {
         t = *f.recipe();
         f.workbenchUnderTheBody();
         // One gold of the two needed, and no frasco at all, with the workbench in place.
         f.give(f.gold, 1);
       },
       -1},
      {"subtype 44", [](ItemUse& f, itemType& t) { t.subtype = 44, t.linkedItemType = f.taught; }, 2.0f},
      {"subtype 44 that gives nothing", [](ItemUse&, itemType& t) { t.subtype = 44; }, -1},
      {"subtype 28 that turns into nothing", [](ItemUse&, itemType& t) { t.subtype = 28; }, -1},
      {"a recipe that makes nothing",
       [](ItemUse& f, itemType& t) {
         t = *f.recipe();
         // Cleared on the probe's own copy after the recipe is copied; bench and materials are all
         // there, so the missing product alone causes the refusal.
         t.linkedItemType = nullptr;
         f.workbenchUnderTheBody();
         f.give(f.ingredient);
         f.give(f.gold, 2);
       },
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    body->bag->count = 0;
    body->state = BICHO_IDLE;
    body->itemInUse = nullptr;
    body->hp = 100;
    std::memset(terrain->piezas, 0, sizeof terrain->piezas);
    itemType* t = addItemType(1000 + itemTypes.count, "probe", 0);
    c.shape(*this, *t);
    // Done after the shape has run, because the recipe cases overwrite the whole record, id and
    // name included. The count has grown since the last probe, so the final ids differ from one
    // probe to the next.
    t->id = 1000 + itemTypes.count;
    std::snprintf(t->name, sizeof t->name, "probe %d", itemTypes.count);
    item* it = give(t);
    bichoUseItem(body, it);
    if (c.seconds > 0) {
      EXPECT_EQ(body->state, BICHO_BUSY);
      EXPECT_FLOAT_EQ(body->stateTimer, c.seconds);
      EXPECT_EQ(body->itemInUse, it);
      // Kind 0 marks an item use; the sai requests further down set other kinds, such as 7 and 2.
      EXPECT_EQ(body->busyKind, 0);
    } else {
      EXPECT_EQ(body->state, BICHO_IDLE);
      EXPECT_EQ(body->itemInUse, nullptr);
    }
    // Both 0 and -1 leave the body idle with nothing in use, so the worn state is what shows that
    // the ring was used at once and not refused.
    if (c.seconds == 0) EXPECT_EQ(it->state, ITEM_WORN);
  }
  // Busy or in an attack, nothing is asked.
  body->itemInUse = nullptr;
  itemType* sword = addItemType(2000, "espada", 0);
  sword->classWord = 1;
  body->bag->count = 0;
  item* it = give(sword);
  body->state = BICHO_IN_AIR;
  bichoUseItem(body, it);
  EXPECT_EQ(body->itemInUse, nullptr);
  body->state = BICHO_IDLE;
  // The state is idle again here, so the attack phase alone has to stop the request.
  body->attackPhase = 1;
  bichoUseItem(body, it);
  EXPECT_EQ(body->itemInUse, nullptr);
}

TEST_F(ItemUse, ClothesTakeOffTheCloaksAndTheEndOfTheBusyTimeWearsThem) {
  itemType* cloak = addItemType(400, "capa", 30);
  cloak->classWord = 0x40;
  itemType* hood = addItemType(401, "capucha", 35);
  hood->classWord = 0x80;
  itemType* robe = addItemType(402, "tunica", 0);
  robe->classWord = 256;
  item* c = give(cloak);
  item* h = give(hood);
  c->state = h->state = ITEM_WORN;
  item* r = give(robe);
  // The request itself takes off both the 0x40 and the 0x80 garment, so for the length of the busy
  // time the body wears none of the three.
  bichoUseItem(body, r);
  EXPECT_EQ(c->state, ITEM_CARRIED);
  EXPECT_EQ(h->state, ITEM_CARRIED);
  EXPECT_EQ(r->state, ITEM_CARRIED) << "worn only when the busy time ends";
  busyEnds();
  EXPECT_EQ(r->state, ITEM_WORN);
}

TEST_F(ItemUse, ARingThatCannotBeWornChangesNothingButTellsTheReason) {
  itemType* ring = addItemType(500, "anillo", 0);
  ring->classWord = 512;
  // Eight worn rings and a ninth carried one need separate bag entries, as each entry has a single
  // state, so the stack limit is set before the first ring is given.
  ring->maxStack = 0;
  for (int i = 0; i < 8; i++) give(ring)->state = ITEM_WORN;
  item* ninth = give(ring);
  // Counted with the ninth ring already in the bag, so a refusal that dropped or duplicated it
  // would show.
  const int32_t count = body->bag->count;
  bichoUseItem(body, ninth);
  EXPECT_EQ(ninth->state, ITEM_CARRIED);
  EXPECT_EQ(body->bag->count, count);
  EXPECT_EQ(body->state, BICHO_IDLE);
  EXPECT_EQ(lastItemError, 0) << "handed over and cleared";
  ASSERT_EQ(seat->queue.count, 1);
  EXPECT_EQ(seat->queue.kinds[0], MESSAGE_KIND_TEXT);
  EXPECT_EQ(uint32_t(seat->queue.extras[0]), 0xFF8080u) << "the refusal buzzes";
}

// A healing potion at full life starts nothing; the player reads why in the message log. A
// potion refused for another reason (a large heal short of 50 missing points) says nothing.
TEST_F(ItemUse, AHealingPotionAtFullLifeTellsWhyItIsKept) {
  itemType* potion = addItemType(2001, "pocion curacion de heridas", 26);
  potion->effectId = 205;
  const struct {
    const char* what;
    int32_t amount;
    float missing;
    bool told;
  } cases[] = {{"full life", 30, 0, true}, {"a large heal short of 50", -80, 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clearPlayerMessageQueue(seat->queue);
    potion->effectParam1 = c.amount;
    // The first case misses 0 points and the second 10, which is short of the 50 that the large
    // heal asks for.
    body->hp = float(body->maxHp) - c.missing;
    item* it = give(potion);
    bichoUseItem(body, it);
    EXPECT_EQ(body->state, BICHO_IDLE) << "nothing starts";
    // The bag is not emptied between the cases, so this asks for some potion left and not for an
    // exact number.
    EXPECT_EQ(held(potion) > 0, true);
    ASSERT_EQ(seat->queue.count, c.told ? 1 : 0);
    if (!c.told) continue;
    EXPECT_EQ(seat->queue.kinds[0], MESSAGE_KIND_TEXT) << "a line of the message log";
    // Both sides are turned into strings so that the characters are compared and not the pointers.
    EXPECT_EQ(std::u16string(seat->queue.texts[0]), std::u16string(languageDictios[DICTIO_COMMON].getText(1741)));
  }
}

// Four uses in a row on one body. The bag is emptied between them, so each count of held items
// belongs to its own part.
TEST_F(ItemUse, WhatTheEndOfTheBusyTimeGives) {
  // A transformation: one unit becomes its target.
  itemType* egg = addItemType(600, "huevo", 28);
  egg->linkedItemType = taught;
  give(egg, 2);
  // Relies on the eggs being the first entry of the bag. Of the two, one turns into the linked
  // type and one stays.
  bichoUseItem(body, &body->bag->items[0]);
  busyEnds();
  EXPECT_EQ(held(egg), 1);
  EXPECT_EQ(held(taught), 1);
  // A book leaves the bag and teaches its spell; a book of kill charges enables them.
  body->bag->count = 0;
  itemType* book = addItemType(601, "libro", 15);
  book->linkedItemType = product;
  itemType* charges = addItemType(5010, "cargas", 0);
  // The charges are not linked to the book directly: they are the first ingredient of the item it
  // teaches, and the flag checked below is set through that.
  product->ingredients[0] = charges;
  bichoUseItem(body, give(book));
  busyEnds();
  EXPECT_EQ(held(book), 0);
  EXPECT_EQ(held(product), 1);
  EXPECT_EQ(hero_->head.consumableFlag, 1);
  EXPECT_EQ(countRecords(32), 1) << "the glitter of learning";
  // A gift: its target given, one unit gone.
  body->bag->count = 0;
  itemType* box = addItemType(602, "caja", 44);
  box->linkedItemType = taught;
  bichoUseItem(body, give(box, 3));
  busyEnds();
  EXPECT_EQ(held(box), 2);
  EXPECT_EQ(held(taught), 1);
  // An item that went during the busy time does nothing.
  body->bag->count = 0;
  item* last = give(box, 1);
  bichoUseItem(body, last);
  // The single unit is taken out while itemInUse still points at its entry, so busyEnds passes on
  // an item that is no longer held. No gift may come of it.
  removeItemFromBag(body->bag, last, 1);
  busyEnds();
  EXPECT_EQ(held(taught), 0);
  EXPECT_EQ(body->state, BICHO_IDLE);
}

TEST_F(ItemUse, ThePotionHealsAndLeavesItsBottle) {
  itemType* potion = addItemType(2001, "pocion curacion de heridas", 26);
  potion->effectId = 205;
  potion->effectParam1 = 30;
  potion->useMode = 5;
  potion->imageIndex = 75;
  itemType* bottle = nullptr;
  // Looks for the type that SetUp registered under this name, since the potion itself holds no
  // link to its bottle.
  for (int i = 0; i < itemTypes.count; i++)
    if (!std::strcmp(itemTypes.records[i].name, "pocion peq vacia")) bottle = &itemTypes.records[i];
  struct Case {
    const char* what;
    uint32_t flags;
    int32_t busyKind;
    int bottles, drinks;
  };
  // All three cases heal from 50 to 50 + 30 = 80 and use up one potion of two. They differ only in
  // whether a bottle is left and whether the drink is counted in statistic 23.
  const Case cases[] = {{"drunk", 0, 0, 1, 1}, {"a personal copy keeps no bottle", 1, 0, 0, 1}, {"busy kind 1", 0, 1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    body->bag->count = 0;
    hero_->estadisticas[23] = 0;
    body->hp = 50;
    item* it = give(potion, 2);
    it->flags = c.flags;
    bichoUseItem(body, it);
    ASSERT_EQ(body->state, BICHO_BUSY);
    // Set between request and end because the request itself writes kind 0; set any earlier, it
    // would be lost.
    body->busyKind = c.busyKind;
    busyEnds();
    EXPECT_FLOAT_EQ(body->hp, 80);
    EXPECT_EQ(held(potion), 1);
    EXPECT_EQ(held(bottle), c.bottles);
    EXPECT_EQ(hero_->estadisticas[23], c.drinks);
    // Checked only where a drink is counted: in the last case the field would still hold the
    // potion from the cases before it, so a match would prove nothing.
    if (c.drinks) EXPECT_EQ(hero_->lastPotionType, potion);
  }
}

TEST_F(ItemUse, TheRecipeMakesItsProductAtTheWorkbenchWithItsIngredients) {
  itemType* r = recipe();
  workbenchUnderTheBody();
  give(r);
  give(ingredient);
  // Five gold less the two the recipe asks for leaves the three expected below.
  give(gold, 5);
  bichoUseItem(body, findItemByTypeId(body->bag, r->id));
  EXPECT_FLOAT_EQ(body->stateTimer, 1.0f);
  busyEnds();
  EXPECT_EQ(held(product), 1);
  EXPECT_EQ(held(ingredient), 0);
  EXPECT_EQ(held(gold), 3);
  EXPECT_EQ(held(r), 1) << "the recipe stays";
  // An ingredient dropped during the busy time: nothing is made.
  give(ingredient);
  // At this moment the materials are complete again, one frasco and three gold, so the request can
  // start. The frasco goes afterwards, which means the end has to check the materials a second
  // time and must take no gold when one is missing.
  bichoUseItem(body, findItemByTypeId(body->bag, r->id));
  removeItemFromBag(body->bag, findItemByTypeId(body->bag, ingredient->id), 0);
  busyEnds();
  EXPECT_EQ(held(product), 1);
  EXPECT_EQ(held(gold), 3);
}

// Consumables with this class word go to the casting state instead of the busy one, with the
// type's castTime on the timer. A refusal leaves the body idle with no spell type, and for some
// rules it also queues a numbered message line.
TEST_F(ItemUse, ConsumablesAreCastAtOnceUnlessARuleRefuses) {
  struct Case {
    const char* what;
    std::function<void(ItemUse&, itemType&)> shape;
    bool casts;
    int32_t line;  // message line queued, 0 none
  };
  const Case cases[] = {
      {"cast", nullptr, true, 0},
      {"effect 33 at a strength at or above its value",
       [](ItemUse& f, itemType& t) {
         t.effectId = 33, t.effectParam1 = 4;
         // The body already has effect 33 at strength 4, equal to the item's 4, and equal is
         // enough to refuse. The next case runs it at 3, and the cast goes through.
         run(f.body, 33, 5, 4);
       },
       false, 130},
      {"effect 33 weaker than its value",
       [](ItemUse& f, itemType& t) {
         t.effectId = 33, t.effectParam1 = 4;
         run(f.body, 33, 5, 3);
       },
       true, 0},
      {"not on swamp",
       [](ItemUse& f, itemType& t) {
         t.itemFlags = 1 << 18;
         // The ground kind sits in the top two bits of the cell, here 3 for swamp, at column 2 and
         // row 4, the row of a body at y 400.
         f.terrain->piezas[2 * ROOM_ROWS + 4] = 3u << 30;
       },
       false, 0},
      {"not on wood",
       [](ItemUse& f, itemType& t) {
         t.itemFlags = 1 << 19;
         f.terrain->piezas[2 * ROOM_ROWS + 4] = 1u << 30;
       },
       false, 0},
      {"not on wood, on swamp",
       [](ItemUse& f, itemType& t) {
         t.itemFlags = 1 << 19;
         // Swamp is 3 and wood is 1, so the lower of the two bits is set for both. This case
         // passes only if the two bits are compared as one value.
         f.terrain->piezas[2 * ROOM_ROWS + 4] = 3u << 30;
       },
       true, 0},
      {"single player only, in multiplayer", [](ItemUse&, itemType& t) { t.itemFlags = 1 << 3, gameMode = 1; }, false, 0},
      {"single player only, free mode", [](ItemUse&, itemType& t) { t.itemFlags = 1 << 3, gameMode = 1, mp_mode = 4; },
       true, 0},
      {"a charge without a target", [](ItemUse&, itemType& t) { t.effectId = 262, t.effectParam2 = 200; }, false, 872},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two of the cases switch these to multiplayer values, which would otherwise carry over into
    // the next case.
    gameMode = 0;
    mp_mode = 0;
    body->state = BICHO_IDLE;
    body->castSpellType = nullptr;
    // Clears effect 33 left by an earlier case, which could refuse a later cast.
    std::memset(body->effectTimer, 0, sizeof body->effectTimer);
    std::memset(terrain->piezas, 0, sizeof terrain->piezas);
    clearPlayerMessageQueue(seat->queue);
    body->bag->count = 0;
    itemType* t = addItemType(3000 + itemTypes.count, "consumible", 0);
    t->classWord = 0x100000;
    t->useMode = 5;
    t->castTime = 0.8f;
    // The plain case has no shape, and calling an empty std::function throws.
    if (c.shape) c.shape(*this, *t);
    bichoUseItem(body, give(t));
    EXPECT_EQ(body->state, c.casts ? BICHO_CASTING : BICHO_IDLE);
    EXPECT_EQ(body->castSpellType, c.casts ? t : nullptr);
    if (c.casts) EXPECT_FLOAT_EQ(body->stateTimer, 0.8f);
    if (c.line) {
      ASSERT_EQ(seat->queue.count, 1);
      EXPECT_EQ(seat->queue.values[0], c.line);
    }
  }
}

// Adds one usable sai to the room. SetUp builds a table of types whose index equals their kind, so
// saiTypes.records[SAI_LEVER] is the lever's type, and each gets a use time of 1.5 seconds. The
// room then points at a placement list owned by the fixture, where a test can demand a key, and
// becomes the current room.
struct SaiUse : ItemUse {
  saiPlacementList placements{};
  saiPlacement placementRecords[4]{};
  itemType* key = nullptr;

  void SetUp() override {
    ItemUse::SetUp();
    key = addItemType(701, "llave", 0);
    std::memset(static_cast<void*>(&saiTypes), 0, sizeof saiTypes);
    saiTypes.count = 40;
    for (int k = 0; k < saiTypes.count; k++) {
      std::snprintf(saiTypes.records[k].name, SAI_NAME_SIZE, "sai %d", k);
      saiTypes.records[k].kind = k;
      saiTypes.records[k].kept140 = 1.5f;
    }
    placements.items = placementRecords;
    itemRoom->saiPlacements = &placements;
    curRoom = itemRoom.get();
  }
  // One sai of that kind under the body.
  sai& saiOfKind(int32_t kind, int32_t state = 0) {
    clearSaiList(&itemRoom->sais);
    std::memset(placementRecords, 0, sizeof placementRecords);
    placements.count = 1;
    sai& s = itemRoom->sais.sais[0];
    initSai(&s, kind, 2, 4);
    s.x = int32_t(body->x) + 5;
    s.state = state;
    itemRoom->sais.count = 1;
    return s;
  }
};

// Result 1 means the body went busy with the kind given, and 0 that it stayed idle. Effect 55
// stops the lever but not a quest giver, a challenge or a level gate in state 1, while the same
// gate in state 0 is stopped.
TEST_F(SaiUse, ARequestStartsOnlyWhatTheSaiAllows) {
  struct Case {
    const char* what;
    int32_t kind, state;
    std::function<void(SaiUse&, sai&)> setUp;
    int result;
    int32_t busyKind;
    int32_t line;  // message line queued as a notice, 0 none
  };
  auto blocked = [](SaiUse& f, sai&) { run(f.body, 55, 5, 1); };
  const Case cases[] = {
      {"a lever in state 0", SAI_LEVER, 0, nullptr, 1, 7, 0},
      {"a lever in state 1", SAI_LEVER, 1, nullptr, 0, 0, 0},
      {"kind 5", 5, 0, nullptr, 0, 0, 0},
      {"kind 6", 6, 0, nullptr, 0, 0, 0},
      {"a door opened by blows", SAI_BLOW_DOOR, 0, nullptr, 0, 0, 0},
      {"under effect 55", SAI_LEVER, 0, blocked, 0, 0, 0},
      {"under effect 55, a quest giver", SAI_QUEST_GIVER, 0, blocked, 1, 7, 0},
      {"under effect 55, a challenge", SAI_CHALLENGE, 0, blocked, 1, 7, 0},
      {"under effect 55, a level gate on", SAI_LEVEL_GATE, 1, blocked, 1, 7, 0},
      {"under effect 55, a level gate off", SAI_LEVEL_GATE, 0, blocked, 0, 0, 0},
      {"a morph altar with nothing morphed", SAI_MORPH_ALTAR, 0, nullptr, 0, 0, 1737},
      {"a placement key not held", SAI_LEVER, 0, [](SaiUse& f, sai&) { f.placementRecords[0].param2 = 701; }, 0, 0, 0},
      {"a placement key held",
       SAI_LEVER, 0,
       [](SaiUse& f, sai&) {
         // 701 is the id SetUp gave the llave type. This case differs from the one before only in
         // that the key is in the bag.
         f.placementRecords[0].param2 = 701;
         f.give(f.key);
       },
       1, 7, 0},
      {"the player's own team flag", SAI_TEAM_FLAG, 2, [](SaiUse& f, sai&) { f.seat->team = 2; }, 0, 0, 0},
      {"another team's flag", SAI_TEAM_FLAG, 3, [](SaiUse& f, sai&) { f.seat->team = 2; }, 1, 7, 0},
      {"a level door collapses", SAI_LEVEL_DOOR, 0, nullptr, 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    body->state = BICHO_IDLE;
    body->busyKind = 0;
    body->bag->count = 0;
    std::memset(body->effectTimer, 0, sizeof body->effectTimer);
    clearPlayerMessageQueue(seat->queue);
    // The sai has to be made before the case's own set-up runs, because saiOfKind zeroes the
    // placement that some cases then write a key into.
    sai& s = saiOfKind(c.kind, c.state);
    if (c.setUp) c.setUp(*this, s);
    EXPECT_EQ(startSaiUse(body), c.result);
    EXPECT_EQ(body->state, c.result ? BICHO_BUSY : BICHO_IDLE);
    if (c.result) {
      EXPECT_EQ(body->busyKind, c.busyKind);
      // A sai use holds no item, so the busy kind alone tells it from an item use.
      EXPECT_EQ(body->itemInUse, nullptr);
    }
    if (c.line) {
      ASSERT_EQ(seat->queue.count, 1);
      EXPECT_EQ(seat->queue.values[0], c.line);
    }
    // These two refusals arrive as text and not as a numbered line, so the kind and colour are
    // checked instead. The names are compared as strings because == on two char pointers would
    // compare addresses.
    if (c.what == std::string("under effect 55") || c.what == std::string("a placement key not held")) {
      ASSERT_EQ(seat->queue.count, 1);
      EXPECT_EQ(seat->queue.kinds[0], MESSAGE_KIND_TEXT);
      EXPECT_EQ(uint32_t(seat->queue.extras[0]), 0xFF8080u);
    }
  }
}

TEST_F(SaiUse, TheLeverTakesItsTypesTimeAndAPromptHandsItsBytesOver) {
  saiOfKind(SAI_LEVER);
  ASSERT_EQ(startSaiUse(body), 1);
  EXPECT_FLOAT_EQ(body->stateTimer, 1.5f) << "the type's use time";
  // The message type gets a time of its own, so the 0 below shows that the type's time is ignored
  // and not merely unset.
  saiTypes.records[SAI_MESSAGE].kept140 = 2.0f;
  body->state = BICHO_IDLE;
  saiOfKind(SAI_MESSAGE);
  ASSERT_EQ(startSaiUse(body), 1);
  EXPECT_FLOAT_EQ(body->stateTimer, 0) << "messages take no time";
  // Nothing near the body.
  body->state = BICHO_IDLE;
  // It was 5 away, so 20 more puts it about 25 across, past the reach of 20.
  saiOfKind(SAI_LEVER).x += 20;
  EXPECT_EQ(startSaiUse(body), 0);
  // A prompt: gesture 8 with its two bytes, no busy state.
  sai& prompt = saiOfKind(SAI_PROMPT);
  // The low byte, 2, ends up in classBytes[0] and the high byte, 5, in classBytes[1].
  prompt.param = 0x0502;
  EXPECT_EQ(startSaiUse(body), 1);
  EXPECT_EQ(body->state, BICHO_IDLE);
  EXPECT_EQ(body->gestureCode, 8);
  EXPECT_EQ(body->classBytes[0], 2);
  EXPECT_EQ(body->classBytes[1], 5);
}

TEST_F(SaiUse, TheNearestSaiIsWithin20AcrossAnd10UpOrDown) {
  clearSaiList(&itemRoom->sais);
  itemRoom->sais.count = 1;
  sai& s = itemRoom->sais.sais[0];
  s.x = 100;
  s.y = 400;
  struct Case {
    float x, y;
    bool found;
  };
  // Both limits are exclusive, on either side: 19.9 across and 9.9 down is found, while exactly 20
  // across or exactly 10 up is not. The last case, 19 across and 9 up, is inside both.
  for (const Case& c : {Case{119.9f, 409.9f, true}, Case{120, 400, false}, Case{80, 400, false}, Case{100, 390, false},
                        Case{81, 391, true}}) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    EXPECT_EQ(findSaiNear(&itemRoom->sais, c.x, c.y) == &s, c.found);
  }
}

struct UseInTheWorld : StartedWorldTest {};

// Runs in a real game world in three steps on one body: a move to a location, a cast made while no
// room is current, and a potion drunk to its end. The later steps use the cellar the first one
// reaches.
TEST_F(UseInTheWorld, ALocationMovesTheBodyAndAUseFromTheInputStepSoundsInItsRoom) {
  newGameWorld(&gameCore, 0);
  prota* p = players.seats[0].protaPtr;
  bicho* body = p->creature;
  ASSERT_NE(body, nullptr);
  const float x = body->x, y = body->y;
  moveBichoToLocation(body, 249);  // no such location
  EXPECT_EQ(body->x, x);
  EXPECT_EQ(body->y, y);
  EXPECT_EQ(p->currentRoom->x, 6);
  // The stash location of the cellar (7, 8, 0), pieza (5, 5).
  int rx, ry, rz, col, row;
  int stash = -1;
  // The loop ends at the first match, before another call can overwrite the output variables, so
  // col and row still describe the location found when the position is checked below.
  for (int code = 1; code < LOCATION_MAX && stash < 0; code++)
    if (findLocation(code, &rx, &ry, &rz, &col, &row, 0) && rx == 7 && ry == 8) stash = code;
  ASSERT_GE(stash, 0);
  moveBichoToLocation(body, stash);
  // The body lands in the middle of the column and on the bottom edge of the row: for (5, 5) that
  // is x 264 and y 480.
  EXPECT_EQ(body->x, 48 * col + 24);
  EXPECT_EQ(body->y, 80 * row + 80);
  room* cellar = findRoomOfBicho(&rooms, body->uniqueId, 0);
  ASSERT_NE(cellar, nullptr);
  EXPECT_EQ(cellar->x, 7);
  EXPECT_EQ(cellar->y, 8);

  // A consumable used from the input step, outside every room's step.
  itemType* fire = &itemTypes.records[itemTypes.count++];
  std::memset(fire, 0, sizeof *fire);
  fire->id = 7777;
  std::snprintf(fire->name, sizeof fire->name, "llama de prueba");
  fire->classWord = 0x100000;
  fire->damageClass = 18;
  fire->castTime = 0.3f;
  fire->maxStack = 10;
  item it{};
  initItem(&it, fire, 0, 0);
  item* stored = itemAdd(body->bag, &it, 0, 0, -1);
  ASSERT_NE(stored, nullptr);
  body->state = BICHO_IDLE;
  // With no current room, the use has to find the body's own room for its sound. The cellar's
  // sound list is emptied next, so the one event found there comes from this cast.
  setCurrentRoom(nullptr);
  cellar->sounds.count = 0;
  const int32_t savedSound = gameSound.named[87], savedCount = gameSound.soundCount;
  gameSound.named[87] = 5;
  // Sound id 5 needs a count of at least 6 to be in range. Both the count and the named entry are
  // shared, so they are put back at the end.
  if (gameSound.soundCount < 6) gameSound.soundCount = 6;
  bichoUseItem(body, stored);
  EXPECT_EQ(body->state, BICHO_CASTING);
  EXPECT_EQ(curRoom, nullptr) << "no room current after";
  ASSERT_EQ(cellar->sounds.count, 1);
  EXPECT_EQ(cellar->sounds.events[0].soundId, 5) << "the first fire cast sound";

  // The sample's healing potion: drunk at the end of its busy time, it heals by its effect and
  // leaves the small bottle.
  body->state = BICHO_IDLE;
  // Missing 80 before and 20 after, so this potion heals 60.
  body->hp = float(body->maxHp) - 80;
  item* potion = giveItemByName(body->bag, "pocion curacion de heridas", 0, 0, 2);
  ASSERT_NE(potion, nullptr);
  EXPECT_EQ(potion->type->subtype, 26);
  bichoUseItem(body, potion);
  ASSERT_EQ(body->state, BICHO_BUSY);
  EXPECT_FLOAT_EQ(body->stateTimer, 2.3f);
  item* inUse = body->itemInUse;
  // The same order as busyEnds in the first fixture, but here the cellar is made current around
  // the call, because this runs outside the room's own step.
  body->itemInUse = nullptr;
  setCurrentRoom(cellar);
  useConsumable(body, inUse);
  setCurrentRoom(nullptr);
  EXPECT_FLOAT_EQ(body->hp, float(body->maxHp) - 20);
  EXPECT_EQ(countItemsOfType(body->bag, findItemTypeByName("pocion curacion de heridas"), -1, -1), 1);
  EXPECT_EQ(countItemsOfType(body->bag, findItemTypeByName("pocion peq vacia"), -1, -1), 1);
  EXPECT_EQ(p->estadisticas[23], 1);
  gameSound.named[87] = savedSound;
  gameSound.soundCount = savedCount;
  itemTypes.count--;
}

}  // namespace
