// Status effects: the shared poison and acid slots, never a weaker or shorter application, the
// difficulty, the ageing and what the end of a slot does, healing, and the checks of whether an
// effect, an item or a target may be used.
#include <gtest/gtest.h>

#include "game/rules/creatures/behaviour.h"
#include "tests/rules/creatures/effect_fixture.h"

namespace {

// Bichos are placed in a room, given effect slots directly through run or by applyStatusEffect,
// and then put through one rule whose timers, strengths and emitted records are checked. A slot's
// index doubles as the effect's id, except that poison shares slots 1 to 4 and acid slots 5 to 8.
// One updateStatusEffects call ages a slot by 0.05 seconds, so a slot started with less ends in a
// single call. The later tests work through tables of cases for canApplyEffect, canUseItemOn and
// isValidItemTarget, and finish with pickTarget. The difficulty, the record log and the shared
// types keep their changes within a test, so steps that alter them reset them before the next
// check.
struct StatusEffects : EffectRoom {};

// With all four slots taken, the weakest is the one to replace, and among equally weak ones the
// one with the least time left. The new poison gets it only if it is stronger, or as strong and
// longer.
TEST_F(StatusEffects, PoisonTakesAFreeSlotOrTheWeakestItOutdoes) {
  bicho* b = placed();
  const int32_t strengths[] = {8, 8, 4, 4};
  const float left[] = {5, 6, 7, 3};
  // Slots 1 to 4 hold strengths 8, 8, 4, 4 with 5, 6, 7 and 3 seconds left. Slots 3 and 4 tie as
  // weakest, and slot 4 has less time, so the strength 6 poison lands there.
  for (int s = 0; s < 4; s++) run(b, 1 + s, left[s], strengths[s]);
  applyStatusEffect(b, 1, 10, 6);
  EXPECT_EQ(b->effectStrength[4], 6) << "the 4 with the shorter time";
  EXPECT_FLOAT_EQ(b->effectTimer[4], 10);
  EXPECT_EQ(b->effectStrength[3], 4);
  EXPECT_FLOAT_EQ(b->effectTimer[3], 7);

  // Strength 6 cannot displace an 8 even though its 10 seconds outlast the 5 left. Strength 8 for
  // 6 seconds does, and with four identical slots the first is taken.
  bicho* full = placed();
  for (int s = 1; s <= 4; s++) run(full, s, 5, 8);
  applyStatusEffect(full, 1, 10, 6);
  for (int s = 1; s <= 4; s++) EXPECT_EQ(full->effectStrength[s], 8) << s;
  for (int s = 1; s <= 4; s++) EXPECT_FLOAT_EQ(full->effectTimer[s], 5) << s;
  applyStatusEffect(full, 1, 6, 8);
  EXPECT_FLOAT_EQ(full->effectTimer[1], 6) << "an equal strength for longer takes a slot";

  bicho* fresh = placed();
  // Cleared beforehand so that the 1 read below can only come from the application.
  fresh->forceSync = 0;
  applyStatusEffect(fresh, 1, 10, 3);
  EXPECT_FLOAT_EQ(fresh->effectTimer[1], 10);
  EXPECT_EQ(fresh->forceSync, 1u) << "a fresh slot is resent";
  EXPECT_EQ(fresh->effectCount, 1);
}

// Strength is compared first: a weaker application is dropped whole. One that is at least as
// strong raises the strength, but touches the time only if it lasts longer than what is left.
TEST_F(StatusEffects, NeverAWeakerOrShorterApplication) {
  bicho* b = placed();
  // Slot 45 starts with 12 of 20 seconds left at strength 3. Strength 5 for 10 seconds lifts the
  // strength, yet 10 is less than 12, so both the time left and the full duration stay.
  run(b, 45, 12, 3, 20);
  applyStatusEffect(b, 45, 10, 5);
  EXPECT_FLOAT_EQ(b->effectTimer[45], 12);
  EXPECT_FLOAT_EQ(b->effectDuration[45], 20);
  EXPECT_EQ(b->effectStrength[45], 5);
  applyStatusEffect(b, 45, 30, 2);
  EXPECT_FLOAT_EQ(b->effectTimer[45], 12) << "a weaker one changes nothing";
  EXPECT_EQ(b->effectStrength[45], 5);
  // Equal strength is enough to extend. The 30 seconds replace the 12 left, and the duration
  // follows, so the two agree again.
  applyStatusEffect(b, 45, 30, 5);
  EXPECT_FLOAT_EQ(b->effectTimer[45], 30);
  EXPECT_FLOAT_EQ(b->effectDuration[45], 30);
}

TEST_F(StatusEffects, DifficultyPlayersStopAcidAndSparkles) {
  // Poison asked for 20 seconds is multiplied by 1, 1.5, 2 and 3 at difficulties 0 to 3.
  const struct { int d; float seconds; } rows[] = {{0, 20}, {1, 30}, {2, 40}, {3, 60}};
  for (auto r : rows) {
    difficulty = r.d;
    bicho* b = placed();
    applyStatusEffect(b, 1, 20, 4);
    EXPECT_FLOAT_EQ(b->effectTimer[1], r.seconds) << r.d;
    applyStatusEffect(b, 5, 20, 4);
    EXPECT_FLOAT_EQ(b->effectTimer[5], 20) << "acid is not scaled";
  }
  // Difficulty 0 leaves times unscaled, and the rest of the test runs at that setting.
  difficulty = 0;

  // The same 5 seconds of effect 40 become 3 on a player's body and stay 5 on a monster.
  bicho* body = hero();
  applyStatusEffect(body, 40, 5, 0);
  EXPECT_FLOAT_EQ(body->effectTimer[40], 3);
  bicho* monster = placed();
  applyStatusEffect(monster, 40, 5, 0);
  EXPECT_FLOAT_EQ(monster->effectTimer[40], 5);

  bicho* acid = placed();
  // Four applications fill slots 5 to 8. The fifth is neither stronger nor longer than any of
  // them, so it changes nothing and the count stays at 4.
  for (int i = 0; i < 5; i++) applyStatusEffect(acid, 5, 10, 8);
  for (int s = 5; s <= 8; s++) EXPECT_FLOAT_EQ(acid->effectTimer[s], 10) << s;
  EXPECT_EQ(acid->pendingSound, 77) << "field 23's sound";
  EXPECT_EQ(acid->effectCount, 4);

  // The log is emptied first so that the kind 9 records counted below come from the next five
  // applications alone. Slots 20 to 23 give one each and slot 24 gives none, hence 4.
  clearRegistro(reg.get());
  for (int s = 20; s <= 23; s++) applyStatusEffect(monster, s, 5, 1);
  applyStatusEffect(monster, 24, 5, 1);
  ASSERT_EQ(countRecords(9), 4);
  EXPECT_EQ(recordInts(9)[0], int32_t(monster->uniqueId));
  EXPECT_EQ(recordInts(9)[1], 0xB0CCFF);
}

// A timer of 999 marks a permanent slot and is not aged. Slot 64 is the exception at the other
// end: it runs from 0.01 to below 0 and still counts as active, which makes five with slots 30, 1,
// 2 and 45.
TEST_F(StatusEffects, AgeingPermanentSlotsSlowPoisonAndPausedSeats) {
  bicho* b = placed();
  run(b, 30, 999, 1);
  run(b, 64, 0.01f, 1);
  run(b, 1, 10, 1);
  run(b, 2, 10, 1);
  run(b, 45, 10, 1);
  updateStatusEffects(b);
  EXPECT_FLOAT_EQ(b->effectTimer[30], 999);
  EXPECT_LT(b->effectTimer[64], 0);
  EXPECT_EQ(b->effectCount, 5) << "slot 64 stays active below 0";
  EXPECT_FLOAT_EQ(b->effectTimer[1], 9.95f);
  EXPECT_FLOAT_EQ(b->effectTimer[45], 9.95f);
  // Slot 53 slows only the poison. The second step takes 0.025 from slot 1, 9.95 to 9.925, while
  // slot 45 loses the full 0.05 and reaches 9.9.
  run(b, 53, 10, 1);
  updateStatusEffects(b);
  EXPECT_FLOAT_EQ(b->effectTimer[1], 9.925f) << "slot 53 halves the poison's pace";
  EXPECT_FLOAT_EQ(b->effectTimer[45], 9.9f);

  bicho* body = hero();
  run(body, 45, 10, 1);
  // The hero's body belongs to seat 0, so pausing that seat freezes the body's effects; the next
  // update after the pause takes off one ordinary step, with no catching up.
  players.seats[0].paused = 1;
  updateStatusEffects(body);
  EXPECT_FLOAT_EQ(body->effectTimer[45], 10);
  players.seats[0].paused = 0;
  updateStatusEffects(body);
  EXPECT_FLOAT_EQ(body->effectTimer[45], 9.95f);
}

// Three slots end in the same update, each standing for a different outcome: 12 lies in the aura
// range, 82 resets the AI, and 45 does neither.
TEST_F(StatusEffects, TheEndOfASlot) {
  magiaBlock.effectColour[12] = 0x123456;
  bicho* b = placed();
  // 0.04 seconds is less than one step of 0.05, so a single update ends the slot.
  run(b, 12, 0.04f, 1);
  run(b, 82, 0.04f, 1);
  run(b, 45, 0.04f, 1);
  b->forceSync = 0;
  // A non-zero state and target are needed here, or the reset by slot 82 would not show.
  b->aiState = 3;
  b->targetId = 77;
  updateStatusEffects(b);
  EXPECT_EQ(b->effectCount, 0);
  EXPECT_EQ(b->forceSync, 1u);
  ASSERT_EQ(countRecords(11), 1) << "only slots 10..23 spin their aura";
  EXPECT_EQ(recordInts(11)[0], int32_t(b->uniqueId));
  EXPECT_EQ(recordInts(11)[1], -41) << "the middle of the hit box: (-61 + -21) / 2";
  EXPECT_EQ(recordInts(11)[2], 0x123456);
  EXPECT_EQ(b->aiState, 0) << "the end of 82 resets the AI";
  EXPECT_EQ(b->targetId, 0u);
}

// When slot 43 runs out the cursed bicho dies and a werewolf is added to the room in its place,
// with the same position and facing and with the dead one as its summoner. The death does not
// depend on the werewolf: it happens even when the list or the pool has no room.
TEST_F(StatusEffects, TheWerewolfCurseEndsInAWerewolf) {
  bicho* b = placed(PLAIN, 320, 400);
  b->facing = -1;
  run(b, 43, 0.01f, 1);
  updateStatusEffects(b);
  EXPECT_FLOAT_EQ(b->hp, 0);
  ASSERT_EQ(list.count, 2);
  // The dead bicho is still in the list at index 0, so the newcomer is at index 1.
  bicho* w = list.bichos[1];
  EXPECT_EQ(w->type, &type(WEREWOLF));
  EXPECT_EQ(w->team, 1);
  EXPECT_FLOAT_EQ(w->x, 320);
  EXPECT_FLOAT_EQ(w->y, 400);
  EXPECT_EQ(w->facing, -1);
  EXPECT_EQ(w->summonerId, b->uniqueId);

  // A full list refuses the werewolf: it goes back to the pool.
  while (list.count < ROOM_BICHO_MAX) placed();
  bicho* cursed = list.bichos[5];
  run(cursed, 43, 0.01f, 1);
  // A pool record is in use when its uniqueId is not 0. Equal counts before and after show that
  // the refused werewolf's record was given back; a leaked one would make the second count larger
  // by 1.
  int used = 0;
  for (int i = 0; i < BICHO_POOL_MAX; i++) used += bichoPool.records[i].uniqueId != 0;
  updateStatusEffects(cursed);
  int after = 0;
  for (int i = 0; i < BICHO_POOL_MAX; i++) after += bichoPool.records[i].uniqueId != 0;
  EXPECT_EQ(after, used);
  EXPECT_FLOAT_EQ(cursed->hp, 0);

  // A full pool makes none.
  while (allocBicho(&bichoPool)) initBicho(allocBicho(&bichoPool), PLAIN, 0, 0);
  // A different bicho from the one above, whose curse has already ended. With no record to
  // allocate, the list must stay at its maximum and the bicho must still die.
  bicho* last = list.bichos[6];
  run(last, 43, 0.01f, 1);
  updateStatusEffects(last);
  EXPECT_FLOAT_EQ(last->hp, 0);
  EXPECT_EQ(list.count, ROOM_BICHO_MAX);
}

// Healing stops at full life: 30 points on 90 of 100 raise the life by 10. The statistic counts
// those 10 gained points, while the floating number carries the 30 asked for.
TEST_F(StatusEffects, HealingCountsAndShowsThePointsGained) {
  bicho* body = hero();
  body->hp = 90;
  prota* p = protaOfBicho(body);
  int32_t healed = p->estadisticas[6];
  healBicho(body, 30);
  EXPECT_FLOAT_EQ(body->hp, 100);
  EXPECT_EQ(p->estadisticas[6], healed + 10);
  ASSERT_EQ(countRecords(25), 1);
  EXPECT_EQ(recordInts(25)[0], 30) << "the floating number shows the amount";
  EXPECT_EQ(recordInts(25)[2], 2);
}

// Three slots run but only two are counted, so being active is not enough for a slot to count as
// harmful.
TEST_F(StatusEffects, CountsHarmfulEffects) {
  bicho* b = placed();
  EXPECT_EQ(countHarmfulEffects(b), 0);
  run(b, 1, 5, 1);
  run(b, 45, 5, 1);
  run(b, 72, 5, 1);
  EXPECT_EQ(countHarmfulEffects(b), 2);
}

// The rows pair values on both sides of a limit. Effect 221 allows a maximum life of 20 and
// refuses 21. Resistance limits differ by effect: 227 is refused at -100 in entry 12, whereas 30
// is still allowed there at -999 and refused at -1000. Order matters for 240, which is allowed for
// intParam296 of 6 although the same row sets body class 2, the class that refuses 221 and 45.
TEST_F(StatusEffects, CanApplyEffectInItsTablesOrder) {
  item held{};
  itemType* sword = addItemType(50, "espada", 1);
  held.type = sword;
  struct Row {
    const char* what;
    int32_t id;
    bool expected;
    // A plain function pointer, so the row's lambdas cannot capture anything; the bicho and the
    // held item they change must come in as arguments.
    void (*setUp)(bicho*, item*);
  } rows[] = {
      {"205 at full life", 205, false, [](bicho*, item*) {}},
      {"205 hurt", 205, true, [](bicho* b, item*) { b->hp = 50; }},
      {"221 above 20 life", 221, false, [](bicho*, item*) {}},
      {"221 at 20", 221, true, [](bicho* b, item*) { b->maxHp = 20; }},
      {"221 at 21", 221, false, [](bicho* b, item*) { b->maxHp = 21; }},
      {"221 on a fixed object", 221, false, [](bicho* b, item*) { b->maxHp = 10, b->typeCopy.bodyClass = 2; }},
      {"229 on a skeleton", 229, true, [](bicho* b, item*) { b->typeCopy.monsterKind = 6; }},
      {"229 on a living one", 229, false, [](bicho*, item*) {}},
      {"229 on a skeleton boss", 229, false, [](bicho* b, item*) { b->typeCopy.monsterKind = 6, b->typeCopy.moveType = 31; }},
      {"229 on an unconvertible skeleton", 229, false,
       [](bicho* b, item*) { b->typeCopy.monsterKind = 6, b->typeCopy.behaviourFlags = 1u << 11; }},
      {"265 without the curse", 265, false, [](bicho*, item*) {}},
      {"265 under the curse", 265, true, [](bicho* b, item*) { b->effectTimer[43] = 1; }},
      {"242 unconvertible", 242, false, [](bicho* b, item*) { b->typeCopy.behaviourFlags = 1u << 11; }},
      {"76 on a beast", 76, false, [](bicho* b, item*) { b->typeCopy.monsterKind = 4; }},
      {"76 on a living humanoid", 76, true, [](bicho* b, item*) { b->typeCopy.monsterKind = 2; }},
      {"243 on no humanoid", 243, false, [](bicho*, item*) {}},
      {"243 on a humanoid", 243, true, [](bicho* b, item*) { b->typeCopy.bodyClass = 1; }},
      {"32 on a skeleton", 32, false, [](bicho* b, item*) { b->typeCopy.monsterKind = 6; }},
      {"240 on type special 6, before the body class rule", 240, true,
       [](bicho* b, item*) { b->typeCopy.intParam296 = 6, b->typeCopy.bodyClass = 2; }},
      {"240 otherwise", 240, false, [](bicho*, item*) {}},
      {"53 without poison", 53, false, [](bicho*, item*) {}},
      {"58 with poison", 58, true, [](bicho* b, item*) { b->effectTimer[3] = 1; }},
      {"204 without poison", 204, false, [](bicho*, item*) {}},
      {"227 fireproof", 227, false, [](bicho* b, item*) { b->typeCopy.resistances[12] = -100; }},
      {"227 at -99", 227, true, [](bicho* b, item*) { b->typeCopy.resistances[12] = -99; }},
      {"45 on a fixed object", 45, false, [](bicho* b, item*) { b->typeCopy.bodyClass = 2; }},
      {"237 without a held item", 237, false, [](bicho*, item*) {}},
      {"237 with one", 237, true, [](bicho* b, item* h) { b->heldItem = h; }},
      {"230 on subtype 6", 230, true, [](bicho* b, item* h) { b->heldItem = h, h->type->subtype = 6; }},
      {"230 on subtype 4", 230, false, [](bicho* b, item* h) { b->heldItem = h, h->type->subtype = 4; }},
      {"231 on subtype 4", 231, true, [](bicho* b, item* h) { b->heldItem = h, h->type->subtype = 4; }},
      {"232 on subtype 7", 232, true, [](bicho* b, item* h) { b->heldItem = h, h->type->subtype = 7; }},
      {"232 on subtype 1", 232, false, [](bicho* b, item* h) { b->heldItem = h, h->type->subtype = 1; }},
      {"233 on subtype 10", 233, true, [](bicho* b, item* h) { b->heldItem = h, h->type->subtype = 10; }},
      {"233 without a held item", 233, false, [](bicho*, item*) {}},
      {"64 on a plain type", 64, false, [](bicho*, item*) {}},
      {"64 with bit 27", 64, true, [](bicho* b, item*) { b->typeCopy.behaviourFlags = 1u << 27; }},
      {"64 with the token as loot", 64, true,
       [](bicho* b, item* h) { h->type->id = 9101, b->typeCopy.lootItems[3] = h->type; }},
      {"44 under 15", 44, false, [](bicho* b, item*) { b->effectTimer[15] = 1; }},
      {"47 at magic -1000", 47, false, [](bicho* b, item*) { b->typeCopy.resistances[13] = -1000; }},
      {"47 at magic -999", 47, true, [](bicho* b, item*) { b->typeCopy.resistances[13] = -999; }},
      {"30 on a player's body", 30, false, [](bicho* b, item*) { b->protaId = 1; }},
      {"30 under 14", 30, false, [](bicho* b, item*) { b->effectTimer[14] = 1; }},
      {"30 at fire -1000", 30, false, [](bicho* b, item*) { b->typeCopy.resistances[12] = -1000; }},
      {"30 at fire -999", 30, true, [](bicho* b, item*) { b->typeCopy.resistances[12] = -999; }},
  };
  for (const Row& r : rows) {
    bicho* b = placed();
    // Every row gets a new bicho but shares this one item type. Rows that change its subtype or id
    // would otherwise carry over into the following ones.
    sword->subtype = 1;
    sword->id = 50;
    r.setUp(b, &held);
    EXPECT_EQ(canApplyEffect(b, r.id), r.expected) << r.what;
    // The bicho stays in the room's list after its row, while held is a local of this test, so the
    // pointer is taken away again.
    b->heldItem = nullptr;
    b->protaId = 0;
  }
}

// The amounts in the rows sit around limits. The large heal is allowed with 51 life missing and
// refused with 49. Drain needs a hurt user and a target with more life than the amount, so 20 life
// against an amount of 20 is refused. Transfer needs a user at full life and enough missing on the
// target: 40 of a limit of 50 passes, 10 of a limit of 40 does not.
TEST_F(StatusEffects, CanUseItemOn) {
  bicho* user = placed(PLAIN, 100);
  bicho* target = placed(PLAIN, 200);
  itemType* it = addItemType(60, "pocion", 9);
  itemType* linked = addItemType(61, "enlace", 9);
  struct Row {
    const char* what;
    bool expected;
    // The row receives both bichos and both item types, since a case may depend on the user, the
    // target, the item or the type it links to.
    void (*setUp)(bicho* user, bicho* target, itemType* it, itemType* linked);
  } rows[] = {
      {"a plain effect", true, [](bicho*, bicho*, itemType*, itemType*) {}},
      {"the linked type's effect is checked", false,
       [](bicho*, bicho*, itemType* i, itemType* l) { i->linkedItemType = l, l->effectId = 205; }},
      {"a linked type without an effect leaves the item's", true,
       [](bicho*, bicho*, itemType* i, itemType* l) { i->linkedItemType = l, l->effectId = 0; }},
      {"players only on a monster", false, [](bicho*, bicho*, itemType* i, itemType*) { i->spellFlags = 2; }},
      {"players only on a player's body", true,
       [](bicho*, bicho* t, itemType* i, itemType*) { i->spellFlags = 2, t->protaId = 7; }},
      {"a type that cannot be touched", false, [](bicho*, bicho* t, itemType*, itemType*) { t->type->typeFlags = 1u << 26; }},
      {"a large heal at 51 missing", true,
       [](bicho*, bicho* t, itemType* i, itemType*) { i->effectId = 205, i->effectParam1 = -1, t->hp = 49; }},
      {"a large heal at 49 missing", false,
       [](bicho*, bicho* t, itemType* i, itemType*) { i->effectId = 205, i->effectParam1 = -1, t->hp = 51; }},
      {"drain from a hurt user", true,
       [](bicho* u, bicho*, itemType* i, itemType*) { i->effectId = 223, i->effectParam1 = 20, u->hp = 50; }},
      {"drain at full life", false, [](bicho*, bicho*, itemType* i, itemType*) { i->effectId = 223, i->effectParam1 = 20; }},
      {"drain of a target at the amount", false,
       [](bicho* u, bicho* t, itemType* i, itemType*) { i->effectId = 223, i->effectParam1 = 20, u->hp = 50, t->hp = 20; }},
      {"drain of a mechanical target", false,
       [](bicho* u, bicho* t, itemType* i, itemType*) {
         // The user is hurt and the target's 100 life is well above 20, as in the allowed drain
         // row, so kind 8 alone causes the refusal.
         i->effectId = 223, i->effectParam1 = 20, u->hp = 50, t->typeCopy.monsterKind = 8;
       }},
      {"transfer of 40 of a 50 limit", true,
       [](bicho*, bicho* t, itemType* i, itemType*) { i->effectId = 224, i->effectParam1 = 50, t->hp = 60; }},
      {"transfer of a quarter of the limit", false,
       [](bicho*, bicho* t, itemType* i, itemType*) { i->effectId = 224, i->effectParam1 = 40, t->hp = 90; }},
      {"transfer from a hurt user", false,
       [](bicho* u, bicho* t, itemType* i, itemType*) { i->effectId = 224, i->effectParam1 = 50, t->hp = 60, u->hp = 99; }},
      {"class 22 on a ghost", false, [](bicho*, bicho* t, itemType* i, itemType*) { i->damageClass = 22, t->typeCopy.monsterKind = 11; }},
      {"class 22 on a beast", true, [](bicho*, bicho* t, itemType* i, itemType*) { i->damageClass = 22, t->typeCopy.monsterKind = 4; }},
      {"a damage type the target is immune to", false,
       [](bicho*, bicho* t, itemType* i, itemType*) { i->damageType = 3, t->typeCopy.resistances[3] = -100; }},
      {"at -99 it is not", true,
       [](bicho*, bicho* t, itemType* i, itemType*) { i->damageType = 3, t->typeCopy.resistances[3] = -99; }},
      {"a friendly mode passes the immunity", true,
       [](bicho*, bicho* t, itemType* i, itemType*) { i->damageType = 3, i->useMode = 6, t->typeCopy.resistances[3] = -100; }},
      {"class 24 meets resistance 12", false,
       [](bicho*, bicho* t, itemType* i, itemType*) { i->damageClass = 24, t->typeCopy.resistances[12] = -100; }},
      {"class 49 meets resistance 11", false,
       [](bicho*, bicho* t, itemType* i, itemType*) { i->damageClass = 49, t->typeCopy.resistances[11] = -1000; }},
      {"a damage type outside the table counts as none", true,
       [](bicho*, bicho* t, itemType* i, itemType*) { i->damageType = 40, t->typeCopy.resistances[0] = -1000; }},
      {"the linked type's damage type, without the friendly exception", false,
       [](bicho*, bicho* t, itemType* i, itemType* l) {
         // Mode 2 is a friendly mode and the linked type has no effect of its own, so effect 45 of
         // the item stays in force. The refusal comes from the linked type's damage type 4 meeting
         // a resistance of -100, which the friendly mode does not excuse here.
         i->useMode = 2, i->linkedItemType = l, l->effectId = 0, l->damageType = 4, t->typeCopy.resistances[4] = -100;
       }},
      {"a room edit that the edit rules refuse", false, [](bicho*, bicho*, itemType* i, itemType*) { i->effectId = 254; }},
  };
  // All rows share the same two bichos and two item types, so everything a row may change is set
  // back before its setUp runs. A new row that changes another field needs that field reset here
  // too.
  for (const Row& r : rows) {
    *it = itemType{};
    it->id = 60;
    it->effectId = 45;
    *linked = itemType{};
    linked->id = 61;
    user->hp = 100;
    target->hp = 100;
    target->protaId = 0;
    // Undoes a row's changes to monster kind and resistances. The copy is made before the type's
    // flags are cleared, so the copy's flags are cleared separately.
    target->typeCopy = *target->type;
    target->type->typeFlags = 0;
    target->typeCopy.typeFlags = 0;
    r.setUp(user, target, it, linked);
    // The target comes first and the user last, the reverse of isValidItemTarget. Both are bicho
    // pointers, so the compiler accepts them swapped.
    EXPECT_EQ(canUseItemOn(target, it, user), r.expected) << r.what;
    // The type is shared by bichos placed as PLAIN, so a flag set on it by a row must not outlast
    // that row.
    target->type->typeFlags = 0;
  }
}

// The last argument of isValidItemTarget works both ways: it brings in the greatest distance still
// accepted, and a valid target overwrites it with its own distance. Called over a list, it
// therefore narrows down to the nearest target.
TEST_F(StatusEffects, ValidTargetsByModeAndTheNearestWins) {
  // The user is at x 100 on team 0. The foe is 200 away on team 1, the friend 100 away on team 0,
  // and the neutral 50 away on team 2, so distance never explains a refusal in the table except
  // for the user itself.
  bicho* user = placed(PLAIN, 100, 400, 0);
  bicho* foe = placed(PLAIN, 300, 400, 1);
  bicho* friendOne = placed(PLAIN, 200, 400, 0);
  bicho* neutral = placed(PLAIN, 150, 400, 2);
  itemType* it = addItemType(70, "varita", 9);
  it->effectId = 45;
  struct Row {
    const char* what;
    int32_t mode;
    bicho* target;
    bool expected;
  } rows[] = {
      {"mode 0 never", 0, foe, false},
      {"mode 1 a foe", 1, foe, true},
      {"mode 1 a friend", 1, friendOne, false},
      {"mode 1 team 2 for a monster", 1, neutral, false},
      {"mode 2 a friend", 2, friendOne, true},
      {"mode 2 a foe", 2, foe, false},
      {"mode 3 itself", 3, user, false},
      {"mode 4 a friend", 4, friendOne, false},
      {"mode 4 a foe", 4, foe, true},
      {"mode 5 itself", 5, user, false},  // 9999 is beyond the range of 1000
      {"mode 5 a friend", 5, friendOne, false},
      {"mode 6 a friend that is not its target", 6, friendOne, false},
  };
  for (const Row& r : rows) {
    it->useMode = r.mode;
    // Reset for each row, because an accepted target lowers it and would shut out farther ones in
    // later rows.
    int32_t best = 1000;
    EXPECT_EQ(isValidItemTarget(user, r.target, it, &best), r.expected) << r.what;
  }
  it->useMode = 1;
  int32_t best = 1000;
  EXPECT_TRUE(isValidItemTarget(user, foe, it, &best));
  EXPECT_EQ(best, 200) << "the distance, truncated";
  best = 199;
  EXPECT_FALSE(isValidItemTarget(user, foe, it, &best)) << "farther than the best so far";
  for (int state : {116, 119, 121, 118}) {
    foe->state = state;
    best = 1000;
    EXPECT_FALSE(isValidItemTarget(user, foe, it, &best)) << state;
  }
  foe->state = 0;
  user->typeCopy.typeFlags = 1u << 22;
  best = 1000;
  EXPECT_FALSE(isValidItemTarget(user, foe, it, &best)) << "bit 22 wants big targets";
  // One point above 400 is enough to count as big. The refusal just before left the limit usable,
  // so it is not set again.
  foe->maxHp = 401;
  EXPECT_TRUE(isValidItemTarget(user, foe, it, &best));
  user->typeCopy.typeFlags = 0;
  foe->maxHp = 100;
  // Two conditions are needed for this refusal: a master on the user and slot 32 running on the
  // foe. Both are undone below so that the next check sees only the running effect 45.
  user->masterId = 999;
  foe->effectTimer[32] = 5;
  best = 1000;
  EXPECT_FALSE(isValidItemTarget(user, foe, it, &best)) << "a follower leaves held targets alone";
  user->masterId = 0;
  foe->effectTimer[32] = 0;
  foe->effectTimer[45] = 5;
  best = 1000;
  EXPECT_FALSE(isValidItemTarget(user, foe, it, &best)) << "the effect runs already";
  magiaBlock.effectStacks[45] = 1;
  EXPECT_TRUE(isValidItemTarget(user, foe, it, &best)) << "unless it stacks";
  foe->effectTimer[45] = 0;

  // pickTarget: the nearest wins, the later on ties.
  user->typeCopy.targetRange = 1000;
  // Both new foes are 60 away from the user, at 160 and at 40. The one placed later is chosen, so
  // an equal distance still replaces the best so far.
  bicho* nearFoe = placed(PLAIN, 160, 400, 1);
  bicho* tieFoe = placed(PLAIN, 40, 400, 1);
  pickTarget(user, it);
  EXPECT_EQ(user->attackTargetId, tieFoe->uniqueId);
  (void)nearFoe;
  // The item's own range of 50 is below the user's 1000 and leaves even the foes at 60 out of
  // reach. Setting it back to 0 removes that tighter limit.
  it->targetRange = 50;
  pickTarget(user, it);
  EXPECT_EQ(user->attackTargetId, 0u) << "the item's smaller range";
  it->targetRange = 0;
  it->useMode = 0;
  pickTarget(user, it);
  EXPECT_EQ(user->attackTargetId, 0u);
  // pickTarget gives the user in mode 5, although isValidItemTarget refuses the user in that mode
  // within a limit of 1000.
  it->useMode = 5;
  pickTarget(user, it);
  EXPECT_EQ(user->attackTargetId, user->uniqueId);
  it->useMode = 6;
  pickTarget(user, it);
  EXPECT_EQ(user->attackTargetId, user->uniqueId) << "mode 6 falls back to the user";
  it->useMode = 7;
  // Mode 7 pairs teams 0 and 8. The user passes over nearer bichos of other teams for this one 400
  // away; in the other direction the friend at 300 beats the user at 400.
  bicho* eight = placed(PLAIN, 500, 400, 8);
  pickTarget(user, it);
  EXPECT_EQ(user->attackTargetId, eight->uniqueId);
  pickTarget(eight, it);
  EXPECT_EQ(eight->attackTargetId, friendOne->uniqueId) << "team 8 finds the nearest of team 0";
}

}  // namespace
