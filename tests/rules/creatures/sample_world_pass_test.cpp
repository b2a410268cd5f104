// The sample world stepped headless with the cellar loaded: the character's body stands where
// it was put, the dormant rat sleeps, and every other cellar creature steps once a frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/clock.h"
#include "engine/render/idb.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/hit_effect.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/step_calls.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "tests/common/sample_content.h"

namespace {

constexpr int FRAMES = 200;

struct SampleWorldPass : SampleWorldTest {
  void TearDown() override {
    inWorldPass = inViewPass = 0;
    gameDt = engineClock.dt = 0;
    SampleWorldTest::TearDown();
  }
};

TEST_F(SampleWorldPass, TheCellarsCreaturesStepWhileTheBodyStandsOnItsMarker) {
  newGameWorld(&gameCore, 0);
  room* cellar = getRoom(&rooms, 7, 8, 0);
  ASSERT_NE(cellar, nullptr);
  bicho* body = players.seats[0].protaPtr->creature;
  ASSERT_NE(body, nullptr);
  const float startX = body->x, startY = body->y;

  int rats = 0, bats = 0, spikes = 0, dormant = 0;
  for (int i = 0; i < cellar->bichos.count; i++) {
    const bicho* b = cellar->bichos.bichos[i];
    const char* name = b->typeCopy.name;
    if (!std::strcmp(name, "rata de bodega")) rats++;
    if (!std::strcmp(name, "murcielago")) bats++;
    if (!std::strcmp(name, "pinchos")) spikes++;
    if (b->state == BICHO_ASLEEP) dormant++;
  }
  EXPECT_EQ(rats, 2);
  EXPECT_EQ(bats, 1);
  EXPECT_EQ(spikes, 1);
  ASSERT_EQ(dormant, 1);
  // Where the awake rat starts: its walk moves it along the floor.
  const bicho* walker = nullptr;
  for (int i = 0; i < cellar->bichos.count; i++) {
    const bicho* b = cellar->bichos.bichos[i];
    if (!std::strcmp(b->typeCopy.name, "rata de bodega") && b->state != BICHO_ASLEEP) walker = b;
  }
  ASSERT_NE(walker, nullptr);
  const float walkerX = walker->x, walkerY = walker->y;

  clearStepCalls();
  for (int frame = 0; frame < FRAMES; frame++) {
    gameDt = engineClock.dt = 0.03f;
    gameTime += gameDt;
    inWorldPass = 1;
    inViewPass = 0;
    updateWorld();
    inWorldPass = 0;
  }
  ASSERT_EQ(stepCalls.dropped, 0);

  EXPECT_FLOAT_EQ(body->x, startX);
  EXPECT_FLOAT_EQ(body->y, startY);
  EXPECT_EQ(body->state, BICHO_IDLE);
  // The humanoid step ran: the standing frame is on the body's sprite.
  EXPECT_EQ(body->weaponBoxFrame, 7);
  EXPECT_EQ(body->sprite.image, bichoImageSets.sets[body->typeCopy.imageSet].getImage(0));
  for (int i = 0; i < cellar->bichos.count; i++) {
    const bicho* b = cellar->bichos.bichos[i];
    if (b->protaId) continue;
    if (b->originPlacement && (b->originPlacement->param & 16)) {
      EXPECT_EQ(b->state, BICHO_ASLEEP) << b->typeCopy.name;
      EXPECT_EQ(countStepCalls(CALL_BODY_CLASS, b->uniqueId), 0) << b->typeCopy.name;
    } else {
      EXPECT_EQ(countStepCalls(CALL_BODY_CLASS, b->uniqueId), FRAMES) << b->typeCopy.name;
    }
  }
  // The awake rat walked its floor: it moved along it and stays on it.
  EXPECT_NE(walker->x, walkerX);
  EXPECT_FLOAT_EQ(walker->y, walkerY);
}

// The rats a new hero meets in packs bite plainly; the poisonous rat's bite poisons.
TEST_F(SampleWorldPass, ThePoisonousRatsBitePoisonsTheHeroAndThePotionHeals) {
  EXPECT_EQ(bichoTypes.records[findBichoType(&bichoTypes, "rata gris", 1)].attackExtra, 0);
  const bichoType& rat = bichoTypes.records[findBichoType(&bichoTypes, "rata venenosa", 1)];
  EXPECT_EQ(rat.attackExtra, 1) << "a poisonous bite";
  EXPECT_GE(rat.attackExtraChance, 2) << "that always bites";
  newGameWorld(&gameCore, 0);
  difficulty = 0;
  bicho* body = players.seats[0].protaPtr->creature;
  ASSERT_NE(body, nullptr);
  body->maxHp = 130;
  body->hp = 130;

  // A strike of the sample rat on the hero: its extra attack poisons, 30 s at strength 4.
  ASSERT_GE(body->roomIndex, 0);
  room* r = &rooms.slots[body->roomIndex];
  bicho* biter = addNewBicho(&r->bichos, int32_t(body->x) + 200, int32_t(body->y),
                             findBichoType(&bichoTypes, "rata venenosa", 1));
  ASSERT_NE(biter, nullptr);
  biter->roomIndex = body->roomIndex;
  biter->state = BICHO_ASLEEP;  // it keeps still; its strike is the zone below
  // A zone made between updates waits in the deferred part, as one made in a step does.
  auto frame = [] {
    gameDt = engineClock.dt = 0.05f;
    advanceGameClock();
    inWorldPass = 1;
    updateWorld();
    inWorldPass = 0;
  };
  frame();
  roomBichoList* kept = currentRoomBichos;
  currentRoomBichos = &r->bichos;
  ASSERT_NE(addHitZone(&r->hitZones, nextHitZoneId(&r->hitZones), int32_t(body->x) - 20, int32_t(body->y) - 60,
                       int32_t(body->x) + 20, int32_t(body->y), 1, 0, 0, 0, 0, 0.4f, 1, biter->uniqueId, 0, -1, 0,
                       body->region, 0, 0),
            nullptr);
  currentRoomBichos = kept;
  for (int i = 0; i < 3 && body->effectTimer[1] == 0; i++) frame();
  ASSERT_GT(body->effectTimer[1], 29.8f);
  ASSERT_EQ(body->effectStrength[1], 4);
  body->hp = 130;
  float life = body->hp;
  int ticks = 0;
  bool ended = false, resentAtTheEnd = false;
  for (int f = 0; f < 31 * 20; f++) {
    frame();
    if (body->hp < life) {
      EXPECT_NE(secondPulse, 0.0f) << "the poison bites on the one-second tick only, frame " << f;
      ticks++;
      life = body->hp;
    }
    if (body->effectTimer[1] == 0 && !ended) {
      // The frame the slot ends: the body's record goes out with the stream of that pass.
      ended = true;
      for (int i = 0; i < bichoPool.updatedCount; i++) resentAtTheEnd |= bichoPool.updated[i] == body;
      EXPECT_GE(f, 29 * 20) << "not before its 30 s";
    }
  }
  EXPECT_GE(ticks, 29);
  EXPECT_LE(ticks, 30);
  EXPECT_FLOAT_EQ(body->effectTimer[1], 0) << "the slot is free again";
  EXPECT_EQ(body->effectCount, 0);
  EXPECT_TRUE(resentAtTheEnd);
  EXPECT_LT(body->hp, 130);

  body->hp = 50;
  itemType* potion = findItemTypeByName("pocion curacion de heridas");
  EXPECT_EQ(potion->effectId, 205);
  body->attackTargetId = body->uniqueId;
  roomBichoList* previous = currentRoomBichos;
  currentRoomBichos = &rooms.slots[body->roomIndex].bichos;
  EXPECT_EQ(applyItemAttack(body, potion, 1), 1);
  currentRoomBichos = previous;
  EXPECT_FLOAT_EQ(body->hp, 110);
}

}  // namespace

namespace {

// A frozen sprite creature shows the image after its walking frames: for the sample rats it is
// a frozen rat of the rat's size, not the next type's picture (the nest) nor nothing.
TEST_F(SampleWorldPass, AFrozenRatShowsAFrozenRatOfItsOwnSize) {
  t_idb beasts = {};
  ASSERT_EQ(beasts.open((std::string(MORVAK_CONTENT_DIR) + "/image/b_bestias.idb").c_str(), false, false), 1);
  const bichoType& nest = bichoTypes.records[findBichoType(&bichoTypes, "nido de ratas", 1)];
  for (const char* name : {"rata gris", "rata de bodega"}) {
    SCOPED_TRACE(name);
    const bichoType& rat = bichoTypes.records[findBichoType(&bichoTypes, name, 1)];
    const int32_t frozen = rat.imageIndex + rat.frameCount;
    ASSERT_NE(frozen, nest.imageIndex);
    t_img* walking = beasts.getImage(rat.imageIndex);
    t_img* ice = beasts.getImage(frozen);
    ASSERT_NE(walking, nullptr);
    ASSERT_NE(ice, nullptr) << "no frozen frame " << frozen;
    EXPECT_EQ(ice->width(), walking->width());
    EXPECT_EQ(ice->height(), walking->height());
  }
  beasts.free(true);
}

}  // namespace
