// The spell choice of casters: each rule applying and not, on fixture spells with the ids the
// rules name, in a room of fixture creatures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/rules/creatures/spell_choice.h"
#include "game/rules/world/world_map.h"
#include "tests/rules/creatures/effect_fixture.h"

namespace {

// Asks chooseSpell what a caster at (300, 400) would cast, with a foe 100 px to its right and a
// floor under both. The answer comes back in three places: the return value, the spell in
// castSpellType and the aim in attackTargetId, which some rules also copy to targetId. The big
// table rebuilds the room for each case and changes a few conditions; the later tests keep one
// room over several calls, because they check counts and a latch that depend on what happened
// before. Spells get in through give, which fills the caster's own slots.
struct SpellChoice : EffectRoom {
  enum { CASTER = 3, SUMMONED = 4 };
  // Made once for the fixture and not again by SetUp. The table cases may change row 4 because
  // SetUp writes the whole row anew; a change in another row would leak into the next case.
  std::unique_ptr<roomTerrain> terrain = std::make_unique<roomTerrain>();
  // Both belong to the room and are placed again by SetUp, so a pointer kept from before a rebuild
  // is stale.
  bicho* caster = nullptr;
  bicho* foe = nullptr;
  void SetUp() override {
    EffectRoom::SetUp();
    // Above the lowest difficulty, which has its own stricter limit on summons.
    difficulty = 1;
    for (int i = 0; i < bichoTypes.count; i++) type(i).targetRange = 600;
    // A floor row under the creatures (they stand on y 400, row 4).
    for (int c = 0; c < ROOM_COLS; c++) terrain->piezas[c * ROOM_ROWS + 4] = PIEZA_FLOOR;
    caster = placed(CASTER, 300, 400, 0);
    caster->facing = 1;
    caster->roomTerrain = terrain.get();
    foe = placed(PLAIN, 400, 400, 1);
  }
  // A spell of that id in the caster's next free slot, aimed at enemies.
  itemType* give(int32_t id, int32_t subtype = 0) {
    itemType* s = addItemType(id, ("spell " + std::to_string(id)).c_str(), subtype);
    s->useMode = 1;
    // A reference to the slot pointer, so that the assignment below changes the caster's slot and
    // not a local copy.
    for (itemType*& slot : caster->typeCopy.items)
      if (!slot) {
        slot = s;
        return s;
      }
    // Marks the test as failed but still returns the spell, so that a caller can write its fields
    // without meeting a null pointer.
    ADD_FAILURE() << "three spells at most";
    return s;
  }
  itemType* giveLinked(int32_t id, int32_t missileSubtype) {
    itemType* s = give(id);
    // The subtype goes on the missile, whose id is one above the spell's; the spell itself keeps
    // subtype 0. The rules for missiles and areas must therefore look through the link.
    s->linkedItemType = addItemType(id + 1, ("missile " + std::to_string(id)).c_str(), missileSubtype);
    return s;
  }
  int32_t chosenId() {
    // Cleared first, so that a spell left over from an earlier call cannot pass for the new
    // choice.
    caster->castSpellType = nullptr;
    return chooseSpell(caster) ? caster->castSpellType->id : 0;
  }
};

// Who the chosen spell aims at: left alone, the caster itself, or the foe.
enum Aim { ANY, SELF, FOE };

struct Case {
  const char* what;
  // Runs on a freshly built room, before the aim is cleared and the choice is made.
  std::function<void(SpellChoice&)> setUp;
  int32_t chosen;  // 0: none
  Aim aim = ANY;
  bool targetIdSet = false;  // targetId is the aim too
};

TEST_F(SpellChoice, EachRuleAppliesOnlyWhenItsConditionsHold) {
  // 900 - 300 puts the foe 600 px away, which at a targetRange of 600 no longer gives the caster a
  // target.
  auto far = [](SpellChoice& t) { t.foe->x = 900; };
  const std::vector<Case> cases = {
      {"none applies", [](SpellChoice& t) { t.give(3999); }, 0},
      {"3031 near", [](SpellChoice& t) { t.give(3031); }, 3031},
      {"3031 at 160 px", [](SpellChoice& t) { t.give(3031); t.foe->x = 460; }, 0},
      {"3201 enemy 60 px aside", [](SpellChoice& t) { t.give(3201); t.foe->x = 360; }, 3201, SELF},
      {"3201 enemy 61 px aside", [](SpellChoice& t) { t.give(3201); t.foe->x = 361; }, 0},
      {"3201 enemy 41 px above", [](SpellChoice& t) { t.give(3201); t.foe->x = 320; t.foe->y = 359; }, 0},
      {"3201 friend in the box", [](SpellChoice& t) { t.give(3201); t.foe->x = 320; t.foe->team = 0; }, 0},
      {"3030", [](SpellChoice& t) { t.give(3030); }, 3030},
      {"3030 target already slowed", [](SpellChoice& t) { t.give(3030); run(t.foe, 41, 5, 1); }, 0},
      {"3163", [](SpellChoice& t) { t.give(3163); }, 3163, SELF},
      {"3163 under effect 81", [](SpellChoice& t) { t.give(3163); run(t.caster, 81, 5, 1); }, 0},
      {"self buff", [](SpellChoice& t) {
         itemType* s = t.give(3400);
         s->useMode = 5;
         s->spellFlags = 4;
         // The effect the buff would start. The rule holds while the caster does not have it yet;
         // the next case runs the same effect and gets nothing.
         s->effectId = 20;
       }, 3400, SELF, true},
      {"self buff already running", [](SpellChoice& t) {
         itemType* s = t.give(3400);
         // Mode 6 instead of 5, and still refused, because effect 20 is already running.
         s->useMode = 6;
         s->spellFlags = 4;
         s->effectId = 20;
         run(t.caster, 20, 5, 1);
       }, 0},
      {"0x200 without the value 4", [](SpellChoice& t) {
         itemType* s = t.give(3400);
         s->useMode = 5;
         s->spellFlags = 0x200;
         // Clearly wounded, so the refusal can only come from the missing flag value 4: 0x200 does
         // not count without it.
         t.caster->hp = 50;
       }, 0},
      {"0x200 at full life", [](SpellChoice& t) {
         itemType* s = t.give(3400);
         s->useMode = 5;
         // 0x204 is 0x200 plus 4. The caster still has its full life, so there is nothing to heal.
         s->spellFlags = 0x204;
       }, 0},
      {"0x200 wounded", [](SpellChoice& t) {
         itemType* s = t.give(3400);
         s->useMode = 5;
         s->spellFlags = 0x204;
         // 89 of 100 is enough of a wound for the rule, while full life is not.
         t.caster->hp = 89;
       }, 3400, SELF, true},
      {"0x400 not engaged", [](SpellChoice& t) {
         itemType* s = t.give(3400);
         s->useMode = 5;
         s->spellFlags = 0x404;
       }, 0},
      {"0x400 engaged", [](SpellChoice& t) {
         itemType* s = t.give(3400);
         s->useMode = 5;
         s->spellFlags = 0x404;
         // The state 2 is what 0x400 waits for; the case before has the same spell and flags
         // without it.
         t.caster->aiState = 2;
       }, 3400, SELF, true},
      {"3012 at a target", [](SpellChoice& t) { t.give(3012); }, 3012, FOE},
      {"3012 without one", [&](SpellChoice& t) { t.give(3012); far(t); }, 0},
      {"3024 under effect 53", [](SpellChoice& t) { t.give(3024); run(t.caster, 53, 5, 1); }, 0},
      {"3116", [](SpellChoice& t) { t.give(3116); }, 3116, FOE, true},
      {"3121 burning", [](SpellChoice& t) { t.give(3121); run(t.caster, 72, 5, 1); }, 3121, SELF},
      {"3121 not burning", [](SpellChoice& t) { t.give(3121); }, 0},
      {"3110 under 73 even under 72", [](SpellChoice& t) {
         t.give(3110);
         run(t.caster, 72, 5, 1);
         // Effect 72 alone allows the spell even with nobody near, as the next case shows, but 73
         // forbids it whatever else runs.
         run(t.caster, 73, 5, 1);
       }, 0},
      {"3110 under 72 with nobody near", [&](SpellChoice& t) { t.give(3110); run(t.caster, 72, 5, 1); far(t); }, 3110},
      {"3110 enemy 29 px below", [](SpellChoice& t) { t.give(3110); t.foe->y = 429; }, 3110},
      {"3110 enemy 30 px below", [](SpellChoice& t) { t.give(3110); t.foe->y = 430; }, 0},
      {"3110 enemy 10 px above", [](SpellChoice& t) { t.give(3110); t.foe->y = 390; }, 0},
      {"3110 enemy 9 px above", [](SpellChoice& t) { t.give(3110); t.foe->y = 391; }, 3110},
      {"3110 at exactly its reach", [](SpellChoice& t) {
         t.give(3110);
         // The foe is exactly 100 px away, so the reach includes its own limit; 99 in the next
         // case is one too few.
         t.caster->typeCopy.intParam236 = 100;
       }, 3110},
      {"3110 past its reach", [](SpellChoice& t) {
         t.give(3110);
         t.caster->typeCopy.intParam236 = 99;
       }, 0},
      {"3110 second enemy in the band", [](SpellChoice& t) {
         t.give(3110);
         // 60 px below is outside the band, which runs from 9 px above to 29 px below. The spell
         // is still chosen, so the search goes on past a foe that does not fit.
         t.foe->y = 460;
         t.placed(PLAIN, 450, 400, 1);
       }, 3110},
      {"3110 held back before the latch", [](SpellChoice& t) {
         t.give(3110);
         t.caster->typeCopy.behaviourFlags = 1;
       }, 0},
      {"3110 held back after the latch", [](SpellChoice& t) {
         t.give(3110);
         t.caster->typeCopy.behaviourFlags = 1;
         // The first class byte is the latch for this spell. Once set, the flag no longer holds
         // the caster back.
         t.caster->classBytes[0] = 1;
       }, 3110},
      {"3252 bit 26 before the latch", [](SpellChoice& t) {
         t.give(3252);
         // For 3252 it is bit 26 that holds the caster back; the next case shows that bit 0, which
         // stops 3110, does not matter to it.
         t.caster->typeCopy.behaviourFlags = 1u << 26;
       }, 0},
      {"3252 other flags before the latch", [](SpellChoice& t) {
         t.give(3252);
         t.caster->typeCopy.behaviourFlags = 1;
       }, 3252},
      {"ice barrier onto floor", [](SpellChoice& t) { t.give(3124); }, 3124, SELF},
      {"ice barrier onto nothing", [](SpellChoice& t) { t.give(3124); t.terrain->piezas[6 * ROOM_ROWS + 4] = 0; }, 0},
      {"ice barrier onto wall", [](SpellChoice& t) {
         t.give(3124);
         // Column 6 covers x 288 to 335, and the barrier would stand at x 330, 30 px in front of
         // the caster.
         t.terrain->piezas[6 * ROOM_ROWS + 4] = PIEZA_WALL;
       }, 0},
      {"ice barrier onto low bits 3", [](SpellChoice& t) { t.give(3124); t.terrain->piezas[6 * ROOM_ROWS + 4] = 3 | 0x10; }, 0},
      {"ice barrier onto floor with a ladder", [](SpellChoice& t) {
         t.give(3124);
         // The ladder is an extra bit on top of the floor value, and the place still counts as
         // floor.
         t.terrain->piezas[6 * ROOM_ROWS + 4] = PIEZA_FLOOR | PIEZA_LADDER;
       }, 3124, SELF},
      {"ice barrier where one stands", [](SpellChoice& t) {
         t.give(3124);
         // Mixed capitals on purpose: the barrier already standing there is recognised by its type
         // name without regard to case.
         std::snprintf(type(5).name, sizeof type(5).name, "BaRRera HIELO");
         // 15 px aside and 10 px below the place at (330, 400), which is close enough to block it.
         t.placed(5, 345, 410, 0);
       }, 0},
      {"ice barrier beside one 21 px off", [](SpellChoice& t) {
         t.give(3124);
         std::snprintf(type(5).name, sizeof type(5).name, "barrera hielo");
         // 351 - 330 = 21 px, just far enough for a second barrier to fit beside the first.
         t.placed(5, 351, 400, 0);
       }, 3124, SELF},
      {"ice barrier past the right edge", [](SpellChoice& t) { t.give(3124); t.caster->x = 990; }, 0},
      {"ice barrier past the left edge", [](SpellChoice& t) {
         t.give(3124);
         t.caster->x = 20;
         // The barrier goes to the side the caster faces: 20 - 30 = -10 lies outside the room.
         t.caster->facing = -1;
       }, 0},
      {"3005", [](SpellChoice& t) { t.give(3005); }, 3005, FOE, true},
      {"subtype 45", [](SpellChoice& t) { t.give(3500, 45); }, 3500, FOE, true},
      {"subtype 45 without a target", [&](SpellChoice& t) { t.give(3500, 45); far(t); }, 0},
      {"missile of subtype 32", [](SpellChoice& t) { t.giveLinked(3600, 32); }, 3600, FOE, true},
      {"missile of subtype 32 without a target", [&](SpellChoice& t) { t.giveLinked(3600, 32); far(t); }, 0},
      {"area of subtype 16 in its band", [](SpellChoice& t) {
         t.giveLinked(3610, 16);
         // A mark set beforehand: the check after the call sees that the area spell leaves
         // targetId at 77.
         t.caster->targetId = 77;
       }, 3610},
      {"area of subtype 16 out of its band", [](SpellChoice& t) { t.giveLinked(3610, 16); t.foe->y = 430; }, 0},
      {"area of subtype 40 without a target", [&](SpellChoice& t) { t.giveLinked(3620, 40); far(t); }, 3620},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes the SetUp that the framework ran, then builds anew. The calls stay paired, and the
    // framework's own TearDown closes the last case.
    TearDown();
    SetUp();
    c.setUp(*this);
    // Cleared after the case has been set up, so the aim checked below was written by the choice
    // itself.
    caster->attackTargetId = 0;
    const uint32_t targetIdBefore = caster->targetId;
    EXPECT_EQ(chosenId(), c.chosen);
    // Without a chosen spell there is no aim to check.
    if (c.chosen == 0) continue;
    if (c.aim == SELF) EXPECT_EQ(caster->attackTargetId, caster->uniqueId);
    if (c.aim == FOE) EXPECT_EQ(caster->attackTargetId, foe->uniqueId);
    if (c.targetIdSet) EXPECT_EQ(caster->targetId, caster->attackTargetId);
    else EXPECT_EQ(caster->targetId, targetIdBefore);
  }
}

TEST_F(SpellChoice, AnEmptyBandOnceLatchesTheRingsOfHeldBackCasters) {
  give(3110);
  caster->typeCopy.behaviourFlags = 1;
  EXPECT_EQ(chosenId(), 0) << "enemy already in reach: held back";
  EXPECT_EQ(caster->classBytes[0], 0);
  // Takes the enemy out of the band. The next call still chooses nothing, but it sets the latch,
  // and from then on an enemy coming into reach brings the spell.
  foe->x = 900;
  caster->typeCopy.intParam236 = 200;
  EXPECT_EQ(chosenId(), 0);
  EXPECT_EQ(caster->classBytes[0], 1) << "the band was empty";
  foe->x = 400;
  EXPECT_EQ(chosenId(), 3110);
}

TEST_F(SpellChoice, SummonsStopAtOneLivingAtTheLowestDifficultyAndAtThreeAbove) {
  std::snprintf(type(SUMMONED).name, sizeof type(SUMMONED).name, "diablillo");
  for (int32_t id : {3173, 3177}) {
    SCOPED_TRACE(id);
    TearDown();
    SetUp();
    // Named again after each rebuild, since SetUp prepares the creature types afresh.
    std::snprintf(type(SUMMONED).name, sizeof type(SUMMONED).name, "diablillo");
    // The spell names the creature it summons, and the living ones are counted by that type.
    std::snprintf(give(id)->targetName, ITEM_TARGET_NAME_SIZE, "diablillo");
    foe->x = 900;
    // A summon counts against the caster through summonerId; the team alone is not enough.
    auto summon = [&] { placed(SUMMONED, 500, 400, 0)->summonerId = caster->uniqueId; };
    placed(SUMMONED, 520, 400, 0);  // summoned by nobody: not counted
    difficulty = 0;
    EXPECT_EQ(chosenId(), id);
    EXPECT_EQ(caster->attackTargetId, caster->uniqueId);
    summon();
    EXPECT_EQ(chosenId(), 0) << "one alive at difficulty 0";
    // The same single summon that blocked the spell at difficulty 0 is allowed here, where the
    // limit is three.
    difficulty = 1;
    EXPECT_EQ(chosenId(), id);
    summon();
    EXPECT_EQ(chosenId(), id) << "two alive";
    summon();
    EXPECT_EQ(chosenId(), 0) << "three alive";
  }
}

TEST_F(SpellChoice, ASummonOfACreatureTypeNoDatabaseHoldsIsFatal) {
  // A name that matches no creature type stops with an exception instead of quietly passing the
  // spell over.
  std::snprintf(give(3173)->targetName, ITEM_TARGET_NAME_SIZE, "nadie");
  EXPECT_THROW(chooseSpell(caster), AppErrorException);
}

TEST_F(SpellChoice, SpawnsCountTheLivingAndTheMadeAgainstTheTypesLimits) {
  give(3232);
  foe->x = 900;
  // Limits are read from the caster's own typeCopy, so changing them here leaves the shared type
  // alone.
  bichoType& t = caster->typeCopy;
  std::snprintf(t.spawnTypeName, sizeof t.spawnTypeName, "tipo%d", int(SUMMONED));
  t.spawnMaxAlive = 2;
  t.spawnMaxTotal = 3;
  // It has no summoner set and is counted all the same: for this spell the type decides, not who
  // made it.
  placed(SUMMONED, 500, 400, 0);
  EXPECT_EQ(chosenId(), 3232);
  EXPECT_EQ(caster->attackTargetId, caster->uniqueId);
  // The first class byte, a latch for the ring spells, serves here as the number of creatures made
  // so far.
  caster->classBytes[0] = 3;
  EXPECT_EQ(chosenId(), 0) << "three made";
  caster->classBytes[0] = 0xFF;  // a signed count: -1
  EXPECT_EQ(chosenId(), 3232);
  placed(SUMMONED, 540, 400, 0);
  EXPECT_EQ(chosenId(), 0) << "two alive";
  // Two alive are now under the limit of 5 and the made count still reads -1, so the total of 0 is
  // the one thing left to refuse.
  t.spawnMaxAlive = 5;
  t.spawnMaxTotal = 0;
  EXPECT_EQ(chosenId(), 0) << "a total of 0 never allows it";
}

TEST_F(SpellChoice, RareCastersPassOneCallInFour) {
  give(3163);
  caster->typeCopy.intParam364 = 1;
  // A fixed seed makes the 800 draws the same on each run with the same library.
  std::srand(7);
  int chosen = 0;
  for (int i = 0; i < 800; i++) chosen += chooseSpell(caster);
  // One in four of 800 is 200 on average. The bounds leave 60 to either side, nearly five standard
  // deviations of about 12.
  EXPECT_GT(chosen, 140);
  EXPECT_LT(chosen, 260);
  // With the value at 0 there is no draw, and the spell is chosen at once.
  caster->typeCopy.intParam364 = 0;
  EXPECT_EQ(chooseSpell(caster), 1);
}

}  // namespace
