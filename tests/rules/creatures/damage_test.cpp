// Creature damage: easy-mode scaling, mercy time by difficulty and source, knock-back, flinch
// and stun, hidden damage, statistics, and the low-life warnings of fractional damage.
#include <gtest/gtest.h>

#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/humanoid.h"
#include "game/view/base/sound.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

// Strikes single creatures with damageBicho and damageBichoFloat, then reads what the strike left
// behind: life, state, speed, effect timers, the hurt flag, the character's statistics and the
// seat's pending sound. The answer of damageBicho is checked apart from the life lost, because the
// two can differ. The cases steer the rules through globals such as easyDamage, difficulty and
// gameMode and by editing the shared type records before spawning. Warnings and statistics need a
// body linked to both a character and a seat, which hero sets up.
struct Damage : BichoWorld {
  void SetUp() override {
    BichoWorld::SetUp();
    // A fixed object takes no status effects: these creatures are invisible bodies.
    for (int i = 0; i < bichoTypes.count; i++) type(i).bodyClass = BODY_INVISIBLE;
    clearProtas(&protas);
    easyDamage = 0;
    // Named sound 44 gets an id of its own, so the low-life warning can be recognised in
    // pendingSound.
    gameSound.named[44] = 321;
  }
  void TearDown() override {
    easyDamage = 0;
    gameMode = 0;
    clearProtas(&protas);
    BichoWorld::TearDown();
  }
  // A player's body of team 0 with its character and seat.
  bicho* hero(player** seatOut = nullptr) {
    bicho* b = spawn(0);
    b->team = 0;
    prota* p = findFreeProta(&protas);
    initProta(p, b, nullptr);
    b->protaId = uint32_t(p->id);
    player* seat = addPlayer(&players);
    bindPlayerProta(seat, p);
    if (seatOut) *seatOut = seat;
    return b;
  }
};

TEST_F(Damage, EasyModeScalesThePlayersSideAboveOne) {
  easyDamage = 1;
  bicho* b = spawn(0);
  b->team = 0;
  EXPECT_EQ(damageBicho(b, 1, 2, 3, 0), 1);
  // On team 0 a strike of 3 becomes 2 while a strike of 1 stays 1, so 100 life drops to 97.
  EXPECT_EQ(damageBicho(b, 3, 2, 3, 0), 2);
  EXPECT_FLOAT_EQ(b->hp, 97.0f);
  b->team = 1;
  EXPECT_EQ(damageBicho(b, 3, 2, 3, 0), 3);
  EXPECT_EQ(damageBicho(b, 0, 0, 3, 0), 0);
  // The answer is the full strike of 500, not the 94 life that was left, and life stops at 0.
  EXPECT_EQ(damageBicho(b, 500, 0, 3, 0), 500);
  EXPECT_EQ(b->hp, 0.0f);
}

TEST_F(Damage, MercyTimeByDifficultySourceAndKind) {
  struct Case { int difficulty, source, kind; float mercy; };
  const Case cases[] = {{0, 0, 3, 3}, {1, 0, 3, 2}, {2, 1, 3, 1}, {3, 0, 3, 0},
                        {0, 2, 3, 0}, {0, 3, 3, 0}, {0, 0, 17, 0}};
  for (const Case& c : cases) {
    difficulty = c.difficulty;
    // A new hero for each row keeps the timer of one strike out of the next.
    bicho* b = hero();
    damageBicho(b, 5, c.source, c.kind, 0);
    EXPECT_FLOAT_EQ(b->effectTimer[63], c.mercy) << c.difficulty << " " << c.source << " " << c.kind;
  }
}

TEST_F(Damage, KnockBackUnlessAlreadyFlyingAgainstItsFacing) {
  bicho* b = hero();
  b->facing = 1;
  damageBicho(b, 5, 0, 3, 1);
  EXPECT_EQ(b->state, 103);
  EXPECT_FLOAT_EQ(b->vx, -100.0f);
  EXPECT_FLOAT_EQ(b->vy, -200.0f);
  // State 103 and vx -100 remain from the first strike, so a second knock would show as vy -200.
  b->vy = 50;
  damageBicho(b, 5, 0, 3, 1);
  EXPECT_FLOAT_EQ(b->vy, 50.0f);  // moving backward in the air: not knocked again
}

TEST_F(Damage, FlinchStunsOnlyWithTheTypesStunAndNotWhileCastingOrFlying) {
  type(1).floatParam328 = 0.8f;
  type(1).intParam268 = 1;
  bicho* b = spawn(1);
  damageBicho(b, 5, 0, 3, 0);
  EXPECT_EQ(b->hurt, 1u);
  EXPECT_FLOAT_EQ(b->effectTimer[68], 0.8f);
  for (int state : {102, 103}) {
    bicho* c = spawn(1);
    c->state = state;
    damageBicho(c, 5, 0, 3, 0);
    EXPECT_EQ(c->hurt, 1u);
    EXPECT_EQ(c->effectTimer[68], 0.0f);
  }
  // Game mode 1 cuts the stun of the same type from 0.8 to 0.2.
  gameMode = 1;
  bicho* m = spawn(1);
  damageBicho(m, 5, 0, 3, 0);
  EXPECT_FLOAT_EQ(m->effectTimer[68], 0.2f);
  bicho* area = spawn(1);
  damageBicho(area, 5, 2, 3, 0);
  EXPECT_EQ(area->hurt, 0u);
  bicho* plain = spawn(0);
  damageBicho(plain, 5, 0, 3, 0);
  EXPECT_EQ(plain->hurt, 0u);
}

TEST_F(Damage, HiddenDamageAndAFrozenCreatureCountNothingButLoseLife) {
  type(1).behaviourFlags = 1u << 28;
  bicho* b = spawn(1);
  EXPECT_EQ(damageBicho(b, 10, 0, 3, 0), 0);
  EXPECT_FLOAT_EQ(b->hp, 90.0f);
  bicho* f = spawn(0);
  f->state = 116;
  EXPECT_EQ(damageBicho(f, 10, 0, 3, 0), 0);
  EXPECT_FLOAT_EQ(f->hp, 90.0f);
  // Slot and count are written by hand together; even a strike of 1 then ends slot 51.
  f->effectTimer[51] = 3;
  f->effectCount = 1;
  damageBicho(f, 1, 0, 3, 0);
  EXPECT_EQ(f->effectTimer[51], 0.0f);
}

TEST_F(Damage, StatisticsAndTheWarningBelowAQuarter) {
  player* seat = nullptr;
  bicho* b = hero(&seat);
  damageBicho(b, 30, 0, 3, 0);
  damageBicho(b, 20, 0, 3, 0);
  prota* p = protaOfBicho(b);
  // Slot 5 sums the strikes, 30 + 20, while slot 19 keeps the largest one.
  EXPECT_EQ(p->estadisticas[5], 50);
  EXPECT_EQ(p->estadisticas[19], 30);
  EXPECT_EQ(seat->pendingSound, 0);
  // This leaves 20 of 100 life, under the quarter; the 50 before it gave no warning.
  damageBicho(b, 30, 0, 3, 0);
  EXPECT_EQ(seat->pendingSound, 321);
}

TEST_F(Damage, FractionalDamageWarnsOnceAtEachMark) {
  player* seat = nullptr;
  bicho* b = hero(&seat);
  b->hp = 30;
  int warnings = 0;
  while (b->hp > 0) {
    // Cleared before each half point, so every strike that warns is counted by itself.
    seat->pendingSound = 0;
    damageBichoFloat(b, 0.5f, 0, 0, 0);
    if (seat->pendingSound == 321) warnings++;
  }
  EXPECT_EQ(warnings, 4);
  b->state = 118;
  b->hp = 10;
  // In state 118 fractional damage takes no life.
  damageBichoFloat(b, 5, 0, 0, 0);
  EXPECT_FLOAT_EQ(b->hp, 10.0f);
}

}  // namespace
