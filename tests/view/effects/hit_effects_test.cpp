// The hit and impact spawners: what each lays out, the edge cases of their recipes, the bounds
// of the loops over positions from another machine, and the world's random numbers untouched.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "engine/core/random.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/effects/magic_effects.h"
#include "game/rules/world/world_map.h"
#include "tests/view/effects/effects_fixture.h"

namespace {

using HitEffects = EffectsTest;

// Reads the first corner's colour back as 0xRRGGBB; lround undoes the small error of the division
// by 255, so exact colours can be compared.
uint32_t colourOf(const t_sprite& s) {
  auto byte = [](float v) { return uint32_t(std::lround(v * 255)); };
  return byte(s.colorR[0]) << 16 | byte(s.colorG[0]) << 8 | byte(s.colorB[0]);
}

TEST_F(HitEffects, EachSpawnerLaysOutItsRecords) {
  // A ready sprite with image 3 of the parts. The body part and afterimage rows hand it over and
  // expect the same image in their record.
  t_sprite part;
  part.reset();
  part.setImage(&parts.db, 3);
  bichoType saved = bichoTypes.records[2];
  // Head image 3 shows as picture 2 of the parts, so heads count from 1. Body image 2 gives 2 * 7
  // + 1 = 15 for the record after the head.
  bichoTypes.records[2].headImage = 3;
  bichoTypes.records[2].bodyImage = 2;
  // A row holds the spawner call and what it must leave: the number of records, the kind, image
  // and layer of the first one, and the layer of the last one.
  struct row {
    const char* what;
    std::function<void()> spawn;
    int count, kind, firstImage, firstLayer, lastLayer;
  } rows[] = {
      {"impact violet", [&] { spawnFxImpactViolet(m, 1, 2); }, 4, 0, 10, 0, 0},
      {"impact fire", [&] { spawnFxImpactFire(m, 1, 2); }, 5, 0, 6, 0, 0},
      {"impact ice with four shards", [&] { spawnFxImpactIce(m, 1, 2); }, 7, 0, 12, 0, 0},
      {"impact flash", [&] { spawnFxImpactFlash(m, 1, 2); }, 5, 0, 6, 0, 0},
      {"fire burst", [&] { spawnFxFireBurst(m, 1, 2); }, 5, 0, 6, 0, 2},
      {"explosion in the open", [&] { spawnFxExplosion(m, 400, 200); }, 29, 0, 18, 2, 0},
      {"violet ring", [&] { spawnFxRingViolet(m, 1, 2); }, 3, 0, 26, 0, 0},
      {"violet spark", [&] { spawnFxSparkViolet(m, 1, 2); }, 1, 0, 10, 0, 0},
      {"red spark", [&] { spawnFxSparkRed(m, 1, 2); }, 1, 0, 21, 2, 2},
      {"blue spark", [&] { spawnFxSparkBlue(m, 1, 2); }, 1, 0, 21, 2, 2},
      {"puff", [&] { spawnFxPuff(m, 1, 2, 0xFF, 1, 1, 0, 0.3f); }, 1, 0, 17, 0, 0},
      {"shard", [&] { spawnFxShard(m, 1, 2, 1, 1, 0, 4); }, 1, 0, 22, 0, 0},
      {"ring", [&] { spawnFxRing(m, 1, 2, 0, 0xFF, 1); }, 1, 0, 26, 0, 0},
      {"creature flash", [&] { spawnFxBichoFlash(m, 1, 2, 7, 0xFF); }, 1, 0, 17, 0, 0},
      {"light", [&] { spawnFxLight(m, 1, 2, 1, 0xFF, 50); }, 1, FX_KIND_LIGHT, -1, 0, 0},
      {"five drops", [&] { spawnFxDrops(m, 1, 2, 5, 0xFF); }, 5, FX_KIND_CHUNK, 39, 2, 2},
      {"spinning hit glow", [&] { spawnFxHitGlowSpin(m, 1, 2, 0, 0xFF); }, 7, FX_KIND_LIGHT, -1, 0, 0},
      {"hit stars", [&] { spawnFxHitStars(m, 1, 2, 0, 0xFF); }, 11, FX_KIND_LIGHT, -1, 0, 0},
      {"liquid splash", [&] { spawnFxLiquidSplash(m, 1, 2, 2, 1); }, 8, 0, 53, 2, 2},
      {"liquid drops", [&] { spawnFxLiquidDrops(m, 1, 2, 2, 1); }, 4, 0, 53, 2, 2},
      {"blood burst", [&] { spawnFxBloodBurst(m, 1, 2); }, 160, 0, 38, 0, 0},
      {"burst 61", [&] { spawnFxBurst61(m, 1, 2); }, 32, 0, 61, -1, -1},
      {"stone burst", [&] { spawnFxStoneBurst(m, 1, 2); }, 17, FX_KIND_LIGHT, -1, 0, 0},
      {"red spark toward a target", [&] { spawnFxRedSpark(m, 1, 2, 50, 60); }, 1, 0, 38, 0, 0},
      {"radial burst", [&] { spawnFxRadialBurst(m, 1, 2, 10, 0, 90, 44, 0xFF, 1, 3, 2); }, 10, 0, 44, 0, 0},
      {"lightning segment", [&] { spawnFxLightningSegment(m, 1, 2, 40, 2, 0xFF, 77); }, 1, 0, 77, 0, 0},
      {"splash", [&] { spawnFxSplash(m, 1, 2, 35, 0xD8B040, 0x806030, 1, 0); }, 20, FX_KIND_GLOW, 5, 4, 2},
      {"chunks of 39", [&] { spawnFxChunks(m, 1, 2, 39, 0xFF, 1, 0); }, 24, FX_KIND_CHUNK, 39, 2, 2},
      {"chunks of 38", [&] { spawnFxChunks(m, 1, 2, 38, 0xFF, 1, 0); }, 6, FX_KIND_CHUNK, 38, 2, 2},
      {"chunks of 35", [&] { spawnFxChunks(m, 1, 2, 35, 0xFF, 1, 0); }, 12, FX_KIND_CHUNK, 35, 2, 2},
      {"body parts", [&] { spawnFxBodyParts(m, 100, 300, 2, 1); }, 10, 0, 2, 2, 2},
      {"a body part", [&] { spawnFxBodyPart(m, 1, 2, part, 30); }, 1, 0, 3, 2, 2},
      {"afterimage", [&] { spawnFxAfterimage(m, part, 1, 2); }, 1, 0, 3, 0, 0},
      {"type burst", [&] { spawnFxBichoTypeBurst(m, 1, 2, 0, 2, -1); }, 0, 0, 0, 0, 0},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    clearEffectManager(m);
    c.spawn();
    ASSERT_EQ(m->count, c.count);
    // Without records there is nothing for at(0) to read, so the other numbers of such a row do
    // not count.
    if (c.count == 0) continue;
    EXPECT_EQ(at(0).kind, c.kind);
    // Lights carry no image; a row marks them with -1 and the image check is passed over.
    if (c.firstImage >= 0) EXPECT_EQ(imageOf(at(0)), c.firstImage);
    EXPECT_EQ(at(0).layer, c.firstLayer);
    EXPECT_EQ(at(c.count - 1).layer, c.lastLayer);
  }
  // Body parts fall to the floor of the pieza row they start in, lit, and settle there.
  clearEffectManager(m);
  // The direction -1 is the mirrored case: it turns the face through flipX and gives the angle its
  // negative sign.
  spawnFxBodyParts(m, 100, 300, 2, -1);
  EXPECT_EQ(at(0).floorY, 300);
  EXPECT_EQ(at(0).mode, FX_MODE_SETTLE);
  EXPECT_EQ(at(0).lit, 1u);
  EXPECT_EQ(at(0).sprite.flipX, 1) << "the face looks the other way";
  EXPECT_FLOAT_EQ(at(0).angle, -30);
  EXPECT_EQ(imageOf(at(1)), 2 * 7 + 1);
  bichoTypes.records[2] = saved;
}

TEST_F(HitEffects, AFrozenSplashTurnsToIceAndKeepsItsOuterClouds) {
  spawnFxSplash(m, 100, 100, 35, 0xD8B040, 0x806030, 1, FX_FROZEN_STATE);
  // Eight clouds come first, then twelve chunks. Freezing recolours the inner four clouds and the
  // chunks, and gives the chunks image 8 in place of the 35 that was asked for.
  ASSERT_EQ(m->count, 8 + 12);
  for (int i = 0; i < 4; i++) EXPECT_EQ(colourOf(at(i).sprite), 0x806030u) << "outer cloud " << i;
  for (int i = 4; i < 8; i++) EXPECT_EQ(colourOf(at(i).sprite), 0x92A0FFu) << "inner cloud " << i;
  for (int i = 8; i < 20; i++) {
    EXPECT_EQ(imageOf(at(i)), 8);
    EXPECT_EQ(colourOf(at(i).sprite), 0x92A0FFu);
  }
  // Unfrozen: the inner clouds are the cloud colour lightened, odd chunks lightened.
  clearEffectManager(m);
  spawnFxSplash(m, 100, 100, 39, 0x404040, 0x806030, 1, 0);
  // The cloud colour 0x806030 gains 0x10 in each channel and becomes 0x907040. The chunks
  // alternate: record 8 keeps 0x404040 and record 9 goes up to 0x606060.
  EXPECT_EQ(colourOf(at(4).sprite), 0x907040u);
  EXPECT_EQ(colourOf(at(8).sprite), 0x404040u);
  EXPECT_EQ(colourOf(at(9).sprite), 0x606060u);
}

TEST_F(HitEffects, AnExplosionBesideAWallKeepsToItsOpenSide) {
  // A fresh terrain, so that the tile set below is the one that shapes the blast.
  theRoomDisplay.terrain = roomTerrain{};
  const float x = 400, y = 200;
  // The tile is column (400 - 32) / 16 = 23, row 200 / 16 = 12, which puts it 32 px to the left of
  // the centre.
  setSolidTile(theRoomDisplay.terrain, 1, int((x - 32) / 16), int(y / 16));
  spawnFxExplosion(m, x, y);
  // In the open the same call makes 29 = 3 * 9 + 2 records. The wall takes four left-hand flames
  // from each of the three waves, which leaves 3 * 5 + 2 = 17.
  ASSERT_EQ(m->count, 3 * 5 + 2) << "the centre and the right-hand flames of three waves";
  for (int i = 0; i < m->count; i++) EXPECT_GE(at(i).vx, 0) << i;
  // Record 5 opens the second wave, since a wave has five records here; it waits 0.25 s.
  EXPECT_FLOAT_EQ(at(5).delay, 0.25f);
}

TEST_F(HitEffects, TheRecipesEdgeCases) {
  // A hit style on a creature no longer shown stays at its point and follows nothing.
  spawnFxHitRings(m, 100, 50, 99, 0xFF);
  // Record 0 is left out because the delays count from record 1: record 1 starts at once, record 2
  // after 0.15 s, record 3 after 0.3 s.
  for (int i = 1; i < m->count; i++) {
    EXPECT_EQ(at(i).bichoId, 0u);
    EXPECT_NEAR(at(i).x, 100, 15);
    EXPECT_FLOAT_EQ(at(i).delay, 0.15f * float(i - 1));
  }
  clearEffectManager(m);
  replica(7, 300, 200);
  spawnFxHitStars(m, 100, 50, 7, 0xFF);
  EXPECT_EQ(at(1).bichoId, 7u);
  // The record follows creature 7, so its y is an offset near -16 and not the hit's own 50; the
  // creature's position is added to it later.
  EXPECT_NEAR(at(1).y, -16, 8) << "relative to the creature";
  // One drop falls straight; a bolt under 20 px draws nothing.
  clearEffectManager(m);
  spawnFxDrops(m, 1, 2, 1, 0xFF);
  ASSERT_EQ(m->count, 1);
  // With a single drop there is no spread to share out, so it starts at rest.
  EXPECT_EQ(at(0).vx, 0);
  EXPECT_EQ(at(0).vy, 0);
  clearEffectManager(m);
  spawnFxLightningBolt(m, 0, 0, 19, 0, 0);
  EXPECT_EQ(m->count, 0);
  spawnFxLightningBolt(m, 0, 0, 100, 0, 0);
  EXPECT_GE(m->count, 5);
  // The colour argument 0 comes out as 0xE0F4FF.
  EXPECT_EQ(colourOf(at(0).sprite), 0xE0F4FFu) << "white becomes the bolt's blue";
  // A trail within 4 px leaves nothing; one over 40 px leaves ten puffs and reaches its end.
  clearEffectManager(m);
  int32_t px = 100, py = 100;
  spawnFxTrailBlue(m, &px, &py, 103, 100, 0.05f);
  // The target is 3 px away, under one step of 4 px. The point stays at 100, so the distance is
  // not lost and can add up over later calls.
  EXPECT_EQ(m->count, 0);
  EXPECT_EQ(px, 100);
  px = 0, py = 0;
  spawnFxTrail(m, &px, &py, 41, 0, 0.05f, 0x8A60D7);
  EXPECT_EQ(m->count, 10);
  // Ten steps of 4 px carry the point to 40 and not to 41; the last pixel is left for the next
  // call.
  EXPECT_EQ(px, 40);
  EXPECT_EQ(at(0).layer, 4);
  EXPECT_NEAR(at(0).life, at(0).totalLife, 1e-6);
  // A radial burst over an empty range flies at its first angle.
  clearEffectManager(m);
  // From 90 to 90 the random part has no width, so the three records share one angle.
  spawnFxRadialBurst(m, 0, 0, 3, 90, 90, 5, 0, 1, 10, 0);
  for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(at(i).angle, -180);
  // A liquid kind from the pieza's water value is held to the four colours.
  clearEffectManager(m);
  spawnFxLiquidSplash(m, 0, 0, 15, 1);
  // Kind 15 is held down to the last colour and kind -4 below is held up to the first. The splash
  // made eight records, so the first drop is record 8.
  EXPECT_EQ(colourOf(at(0).sprite), 0x000080u);
  spawnFxLiquidDrops(m, 0, 0, -4, 1);
  EXPECT_EQ(colourOf(at(8).sprite), 0x000000u);
}

TEST_F(HitEffects, LoopsOverFarPositionsAreBounded) {
  // The ends are 4,000,000,000 px apart, more than a signed 32-bit difference can hold. The cap
  // keeps both the loop and the pool small.
  spawnFxLightningBolt(m, -2000000000, 0, 2000000000, 0, 0xFF);
  EXPECT_LE(m->count, 2 * FX_LIGHTNING_SEGMENTS_MAX);
  clearEffectManager(m);
  int32_t px = 0, py = 0;
  spawnFxTrailYellow(m, &px, &py, INT_MAX, INT_MIN, 0);
  // The trail stops at its step limit and the point then jumps to the target, so the next call
  // does not work through the remaining distance.
  EXPECT_EQ(m->count, FX_TRAIL_STEPS_MAX);
  EXPECT_EQ(px, INT_MAX) << "then the point takes the target";
  EXPECT_EQ(py, INT_MIN);
}

TEST_F(HitEffects, TheViewLeavesTheWorldsRandomNumbersAlone) {
  std::srand(1234);
  const int next = std::rand();
  // Seeding again with 1234 replays the sequence, so rand() must return next at the end. One draw
  // by a spawner or an update would shift it, and the engine's own cursor at 321 guards its
  // generator in the same way.
  std::srand(1234);
  randomCursor = 321;
  spawnFxBloodBurst(m, 100, 100);
  spawnFxExplosion(m, 100, 100);
  spawnFxSplash(m, 100, 100, 35, 1, 2, 1, 0);
  spawnFxPuff(m, 1, 1, 0, 1, 1, 0, 0);
  update(3);
  EXPECT_EQ(std::rand(), next);
  EXPECT_EQ(randomCursor, 321);
}

}  // namespace
