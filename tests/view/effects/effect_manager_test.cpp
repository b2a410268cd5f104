// The effect pool at a fixed delta of 0.02: the motion kinds, the pool's limits, delay, lights,
// the shake, following, the layered draw and the one-frame lists.
#include <cmath>

#include "tests/view/effects/effects_fixture.h"

namespace {

using EffectManager = EffectsTest;

// Returns transparency, not opacity: a sprite with opacity 0.98 gives 0.02, the sense in which
// alphaFrom and alphaTo are set.
float alphaOf(const t_sprite& s) { return 1 - s.opacity[0]; }
// Packs corner 0 as 0xRRGGBB. It rounds because a channel stored as a fraction of 255 may come
// back slightly low, and truncating here would then be off by one.
uint32_t colourOf(const t_sprite& s) {
  auto byte = [](float v) { return uint32_t(std::lround(v * 255)); };
  return byte(s.colorR[0]) << 16 | byte(s.colorG[0]) << 8 | byte(s.colorB[0]);
}

TEST_F(EffectManager, EachKindAdvancesByItsOwnRule) {
  struct row {
    const char* what;
    int kind;
    int layer;
    void (*setup)(effectRecord&);
    void (*check)(const effectRecord&);
  } rows[] = {
      {"particle: motion x 10, interpolated scale, transparency and colour", 0, 0,
       [](effectRecord& r) {
         r.vx = 1, r.vy = -2, r.ay = 5;
         r.life = r.totalLife = 1;
         setFxScaleRange(&r, 0, 0, 2, 4);
         r.alphaFrom = 0, r.alphaTo = 1;
         r.colorFrom = 0x0000FF, r.colorTo = 0xFF0000;
       },
       [](const effectRecord& r) {
         // One step of 0.02 with the factor 10: 100 + 1 x 10 x 0.02 = 100.2 and 100 - 2 x 10 x
         // 0.02 = 99.6. The acceleration has no such factor: -2 + 5 x 0.02 = -1.9.
         EXPECT_FLOAT_EQ(r.x, 100.2f);
         EXPECT_FLOAT_EQ(r.y, 99.6f);
         EXPECT_FLOAT_EQ(r.vy, -1.9f);
         EXPECT_NEAR(r.sprite.scaleX, 0.04f, 1e-5);
         EXPECT_NEAR(r.sprite.scaleY, 0.08f, 1e-5);
         EXPECT_NEAR(alphaOf(r.sprite), 0.02f, 1e-5);
         // At 2% of its life, red is 255 x 0.02 = 5.1, cut to 5, and blue is 255 x 0.98 = 249.9,
         // cut to 249, or 0xF9. Rounding would give 0xFA.
         EXPECT_EQ(colourOf(r.sprite), 0x0500F9u) << "channels truncated toward zero";
       }},
      {"particle fading in", 0, 0,
       [](effectRecord& r) {
         r.life = r.totalLife = 1;
         r.alphaFrom = -1, r.alphaTo = 0;
         // The interpolated transparency is -0.98, which is raised to 0; the fade-in then gives 1
         // - 0.02 / 0.1 = 0.8.
         r.fadeIn = 0.1f;
       },
       [](const effectRecord& r) { EXPECT_NEAR(alphaOf(r.sprite), 0.8f, 1e-5) << "raised to 0, then 1 - e / fadeIn"; }},
      {"particle following creature 7 at (300, 200)", 0, 0,
       [](effectRecord& r) {
         r.bichoId = 7;
         // While an effect follows a creature its own position is an offset: the sprite lands at
         // 300 + 5 and 200 - 10.
         r.x = 5, r.y = -10;
         r.life = r.totalLife = 1;
       },
       [](const effectRecord& r) {
         EXPECT_FLOAT_EQ(r.sprite.x, 305);
         EXPECT_FLOAT_EQ(r.sprite.y, 190);
       }},
      {"glow cloud on layer 4: grows, fades by dt, never below 0.4", 1, 4, [](effectRecord& r) { r.vx = 10; },
       [](const effectRecord& r) {
         EXPECT_FLOAT_EQ(r.x, 100.2f) << "no factor 10";
         EXPECT_NEAR(r.radius, 0.016f, 1e-6);
         EXPECT_NEAR(r.fade, 0.02f, 1e-6);
         EXPECT_NEAR(alphaOf(r.sprite), 0.4f, 1e-6);
       }},
      {"glow cloud on layer 2 fades at a quarter", 1, 2,
       [](effectRecord& r) {
         // The quarter rate adds 0.02 / 4 = 0.005 to the fade. The expected turn of 6 is three
         // times spin x dt, 3 x 100 x 0.02.
         r.fade = 0.5f;
         r.spin = 100;
       },
       [](const effectRecord& r) {
         EXPECT_NEAR(r.fade, 0.505f, 1e-6);
         EXPECT_NEAR(r.angle, 6, 1e-4);
         EXPECT_NEAR(r.spin, 98, 1e-4);
       }},
      {"falling chunk", 2, 2,
       [](effectRecord& r) {
         r.vy = -5, r.ay = 10;
         r.fade = -1;
         r.life = r.totalLife = 1;
       },
       [](const effectRecord& r) {
         // Position moves by 10 x dt, from 100 to 99, but fade and gravity run at twice dt: -1 +
         // 0.04 = -0.96 and -5 + 10 x 0.04 = -4.6.
         EXPECT_FLOAT_EQ(r.y, 99);
         EXPECT_NEAR(r.fade, -0.96f, 1e-6);
         EXPECT_NEAR(r.vy, -4.6f, 1e-5);
       }},
      {"timed light ages twice as fast", 4, 0,
       [](effectRecord& r) { r.life = r.totalLife = 1; },
       [](const effectRecord& r) { EXPECT_NEAR(r.life, 0.96f, 1e-6); }},
      {"spiral: the point circles, the layer follows the side", 5, 4,
       [](effectRecord& r) {
         r.vx = 10, r.ax = 3.14159265f;
         r.life = r.totalLife = 1;
         r.colorFrom = 0x123456;
       },
       [](const effectRecord& r) {
         // Here vx is the radius and ax the angular speed. The path is an ellipse with a height of
         // 3 to a width of 10, shrinking with the remaining life of 0.98. The drawn y is about
         // 100.18, just below the centre, so the layer changes from 4 to 0.
         float th = 0.02f * 3.14159265f;
         EXPECT_NEAR(r.sprite.x, 100 + 10 * std::cos(th) * 0.98f, 1e-3);
         EXPECT_NEAR(r.sprite.y, 100 + 3 * std::sin(th) * 0.98f, 1e-3);
         EXPECT_EQ(r.layer, 0) << "the centre above the drawn point: in front";
         EXPECT_FLOAT_EQ(r.sprite.scaleX, 2);
       }},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    clearEffectManager(m);
    theRoomDisplay.bichos.count = 0;
    replica(7, 300, 200);
    effectRecord* r = spawnEffect(m, 100, 100, c.kind);
    r->layer = c.layer;
    c.setup(*r);
    update();
    // Not an exact count, because a spiral may shed sparks during the update; the record under
    // test stays at index 0.
    ASSERT_GE(m->count, 1);
    c.check(at(0));
  }
}

// Spawning into a full pool drops the oldest record and moves the rest down. Done in the middle of
// the update loop, that would make it skip or repeat records, so the test demands that each
// checked record aged by exactly one step, from 5 to 4.98.
TEST_F(EffectManager, ASpiralShedsTwoSparksOnThePulseIntoItsOwnManager) {
  effectRecord* r = spawnEffect(m, 100, 100, FX_KIND_SPIRAL);
  r->life = r->totalLife = 2;
  r->colorFrom = 0x123456;
  // The pool is full: the sparks must not shift the records under the update loop.
  for (int i = 1; i < EFFECT_RECORD_MAX; i++) spawnEffect(m, 0, 0, 0)->life = 5;
  cycle50ms = 0;
  update();
  ASSERT_EQ(m->count, EFFECT_RECORD_MAX);
  for (int i = 1; i < EFFECT_RECORD_MAX - 2; i++) ASSERT_NEAR(at(i).life, 4.98f, 1e-5) << i << " stepped once";
  const effectRecord& a = at(EFFECT_RECORD_MAX - 2);
  const effectRecord& b = at(EFFECT_RECORD_MAX - 1);
  EXPECT_EQ(imageOf(a), 50);
  EXPECT_FLOAT_EQ(a.ay, 4);
  EXPECT_FLOAT_EQ(b.ay, 8);
  EXPECT_FLOAT_EQ(b.fadeIn, 0.3f);
  EXPECT_EQ(colourOf(a.sprite), 0x123456u);
}

TEST_F(EffectManager, TheFullPoolDropsItsOldestAndFinishedRecordsGo) {
  for (int i = 0; i < EFFECT_RECORD_MAX + 1; i++) spawnEffect(m, float(i), 0, 3)->life = 1;
  EXPECT_EQ(m->count, EFFECT_RECORD_MAX);
  EXPECT_FLOAT_EQ(at(0).x, 1) << "record 0 gave way";
  EXPECT_FLOAT_EQ(at(EFFECT_RECORD_MAX - 1).x, EFFECT_RECORD_MAX);
  // A record left at life 0 goes after its first update; the last takes its place.
  clearEffectManager(m);
  spawnEffect(m, 1, 0, 3)->life = 1;
  // This one is left at life 0 on purpose; the records on either side of it live on and show what
  // happens to the order.
  spawnEffect(m, 2, 0, 3);
  spawnEffect(m, 3, 0, 3)->life = 1;
  update();
  ASSERT_EQ(m->count, 2);
  EXPECT_FLOAT_EQ(at(0).x, 1);
  EXPECT_FLOAT_EQ(at(1).x, 3);
}

TEST_F(EffectManager, ADelayedEffectWaitsWithoutMovingAgingOrDrawing) {
  effectRecord* r = spawnEffect(m, 100, 100, 0);
  r->life = r->totalLife = 1;
  r->delay = 0.5f;
  r->vx = 1;
  // 24 steps of 0.02 make 0.48, still inside the delay of 0.5; the two steps after the loop carry
  // the effect past it.
  for (int i = 0; i < 24; i++) {
    update();
    ASSERT_FLOAT_EQ(at(0).x, 100);
    ASSERT_FLOAT_EQ(at(0).life, 1);
    ASSERT_EQ(drawn(0), 0);
  }
  update(2);
  EXPECT_GT(at(0).x, 100);
  EXPECT_LT(at(0).life, 1);
  EXPECT_EQ(drawn(0), 1);
}

TEST_F(EffectManager, ALightLightsTheRoomForHalfItsLifeAndIsNeverDrawn) {
  std::unique_ptr<lightMap> lm = std::make_unique<lightMap>();
  initStaticAlphas(lm.get());
  roomLight = lm.get();
  effectRecord* r = spawnEffect(m, 200, 100, FX_KIND_LIGHT);
  r->life = r->totalLife = 1;
  r->radius = 100;
  r->lightColor = 0xF85500;
  int lit = 0;
  for (int frame = 0; frame < 60; frame++) {
    // Order within a frame: the lights of the last frame are cleared, the effects add theirs, and
    // only then do they age. A light of life 1 ages by 0.04 a step, so it is gone after about 25
    // frames.
    beginLightFrame(lm.get());
    addFxLightsToRoom(m);
    if (lm->dynamicLights.count > 0) lit++;
    update();
    EXPECT_EQ(drawn(0), 0);
  }
  // The global must let go of the light map before lm is destroyed at the end of the test.
  roomLight = nullptr;
  EXPECT_NEAR(lit, 25, 1) << "about 0.5 s at 0.02";
  EXPECT_EQ(m->count, 0);
}

TEST_F(EffectManager, ModeFiveBouncesAtAQuarterAndRests) {
  effectRecord* r = spawnEffect(m, 100, 100, 0);
  r->life = r->totalLife = 20;
  r->vy = 40;
  r->mode = FX_MODE_SETTLE;
  r->floorY = 110;
  // The speed of 40 moves it 8 px a step: 108, then 116, which is past the floor at 110. It is put
  // back on the floor with -40 / 4 = -10.
  update(2);
  EXPECT_FLOAT_EQ(at(0).y, 110);
  EXPECT_FLOAT_EQ(at(0).vy, -10) << "a quarter of the speed, upwards";
  r = &at(0);
  r->y = 111;
  // A quarter of 4 gives a rebound of 1, under the limit of 1.5, so the speed becomes 0.
  r->vy = 4;
  update();
  EXPECT_FLOAT_EQ(at(0).vy, 0) << "a rebound below 1.5 rests";
}

TEST_F(EffectManager, AShakeFollowsTheEngineClockAndIsReplaced) {
  setScreenShake(m, 10, 0);
  int frames = 0;
  while (m->shakeX > 0 && frames < 1000) {
    // The test moves the engine clock itself, since update() advances only the effects; the
    // oscillation takes its phase from that clock. Going from 10 px to 0 in 2.5 s is a decay of 4
    // px a second.
    engineClock.total += 0.02f;
    update();
    frames++;
  }
  EXPECT_NEAR(frames, 125, 1) << "10 px last 2.5 s";
  EXPECT_EQ(theGameView.shakeY, 0);
  setScreenShake(m, 10, 0);
  setScreenShake(m, 4, 2);
  EXPECT_FLOAT_EQ(m->shakeX, 4) << "replaced, not added";
  engineClock.total = 0.1f;
  update();
  // The phase is 30 x the clock, so 0.1 s gives cos(3). The full amplitudes of 4 and 2 are still
  // used, so the view gets its offset before this step's decay.
  EXPECT_NEAR(theGameView.shakeX, std::cos(3.0f) * 4, 1e-5);
  EXPECT_NEAR(theGameView.shakeY, std::cos(3.0f) * 2, 1e-5);
  // A damaged amplitude: not finite is none, a huge one 64 px.
  setScreenShake(m, std::nanf(""), 1e9f);
  EXPECT_EQ(m->shakeX, 0);
  EXPECT_EQ(m->shakeY, 64);
}

TEST_F(EffectManager, AFollowedCreatureThatLeavesEndsTheEffect) {
  replica(7, 300, 200);
  effectRecord* r = spawnEffect(m, 0, 0, 0);
  r->life = r->totalLife = 1;
  r->bichoId = 7;
  effectRecord* waiting = spawnEffect(m, 0, 0, 0);
  waiting->life = waiting->totalLife = 1;
  waiting->bichoId = 7;
  waiting->delay = 0.1f;
  update();
  EXPECT_EQ(m->count, 2);
  // Emptying the list is how a creature leaves. The effect without a delay ends at once; the
  // waiting one has not looked for its creature yet and stays until its 0.1 s are over.
  theRoomDisplay.bichos.count = 0;
  update();
  ASSERT_EQ(m->count, 1) << "gone in the same frame";
  EXPECT_GT(at(0).delay, 0);
  update(4);
  EXPECT_EQ(m->count, 0) << "the waiting one ends when its delay runs out";
}

TEST_F(EffectManager, LayersDrawTheirOwnRecordsAndListsOnly) {
  for (int layer : {-1, 0, 2, 3, 4, 5}) {
    effectRecord* r = spawnEffect(m, 10, 10, 0);
    r->life = r->totalLife = 1;
    r->layer = layer;
    setFxImage(r, fxImages, 1);
  }
  spawnEffect(m, 10, 10, 0)->life = 1;  // not updated yet: life equals its total
  effectAt(m, 6)->totalLife = 1;
  t_sprite s;
  s.reset();
  s.setImage(fxImages, 2);
  addFxSprite(m, s, 0);
  addFxSprite(m, s, 1);
  addFxSprite(m, s, 7);  // no such list
  // Nine sprites go into one list, more than it holds; the surplus is dropped and no other list is
  // touched.
  for (int i = 0; i < 9; i++) addFxSprite(m, s, 4);
  EXPECT_EQ(m->listCounts[4], FX_SPRITE_LIST_MAX);
  update();
  // Setting life back to its total makes record 6 look as if it had never been stepped, and such a
  // record is not drawn. That is why layer 0 gives 2 below, its own record and one list sprite,
  // and not 3.
  effectAt(m, 6)->life = effectAt(m, 6)->totalLife;
  EXPECT_EQ(drawn(-1), 1) << "layer -1 takes no list";
  EXPECT_EQ(drawn(0), 2) << "its record and list 0";
  EXPECT_EQ(drawn(0), 1) << "the list is emptied";
  EXPECT_EQ(drawn(4), 1 + FX_SPRITE_LIST_MAX);
  EXPECT_EQ(m->listCounts[1], 1) << "list 1 is never drawn in rooms";
  inWorldPass = 1;
  EXPECT_EQ(drawn(2), 0);
  update();
  inWorldPass = 0;
  // 0.98 is the result of the single update before the world pass; a second step would have made
  // it 0.96.
  EXPECT_FLOAT_EQ(at(0).life, 0.98f) << "nothing moves in the world pass";
}

TEST_F(EffectManager, LightPointsStopAtThirtyTwoAndSkipTheSilhouettePass) {
  for (int i = 0; i < 40; i++) addEffectLight(m, i, 5, 0xFF0000, 0.5f);
  EXPECT_EQ(m->lightCount, FX_LIGHT_MAX);
  m->lightCount = 0;
  silhouettePass = 1;
  addEffectLight(m, 1, 2, 0xFF, 0);
  silhouettePass = 0;
  EXPECT_EQ(m->lightCount, 0);
  addEffectLight(m, 1, 2, 0xFF, 1);
  capture->count = 0;
  spriteCaptureList = capture.get();
  drawEffectLights(m);
  spriteCaptureList = nullptr;
  ASSERT_EQ(capture->count, 1);
  // The sprite sits 6 px above the point that was added, 2 - 6 = -4. With a fade of 1 its
  // transparency is 0.7 + 0.3 = 1, hence the opacity of 0 checked below.
  EXPECT_FLOAT_EQ(capture->sprites[0].y, -4);
  EXPECT_FLOAT_EQ(capture->sprites[0].scaleY, 0.6f);
  EXPECT_NEAR(capture->sprites[0].opacity[0], 0, 1e-6) << "0.7 + 0.3 x fade";
}

TEST_F(EffectManager, SpawningIntoNoManagerDoesNothing) {
  EXPECT_EQ(spawnEffect(nullptr, 0, 0, 0), nullptr);
  updateEffects(nullptr);
  drawEffects(nullptr, 0);
  addEffectLight(nullptr, 0, 0, 0, 0);
  setScreenShake(nullptr, 1, 1);
  // The manager's litNew flag is copied into records as they are spawned, so it has to be set
  // before the spawn it is meant for.
  m->litNew = 1;
  EXPECT_EQ(spawnEffect(m, 0, 0, 0)->lit, 1u);
  EXPECT_EQ(imageOf(*spawnEffect(m, 0, 0, FX_KIND_GLOW)), 5);
  // A glow cloud starts with life 1 and a total of 0, while a record of kind 3 starts at life 0
  // and is dropped after its first update unless its spawner sets one.
  EXPECT_FLOAT_EQ(at(1).life, 1);
  EXPECT_FLOAT_EQ(at(1).totalLife, 0);
}

TEST_F(EffectManager, TheTextBubblePutsABackdropBehindEveryGlyphButSpaces) {
  capture->count = 0;
  spriteCaptureList = capture.get();
  drawTextBubble(&mainFont, u"Ab d", 100, 50, 0x336699, 1, 1);
  spriteCaptureList = nullptr;
  // Four characters give three sprites, as the space has no backdrop. The capture therefore holds
  // A, b and d, in text order.
  ASSERT_EQ(capture->count, 3);
  const t_sprite& capital = capture->sprites[0];
  const t_sprite& small = capture->sprites[1];
  EXPECT_FLOAT_EQ(small.scaleX, 2.8f);
  EXPECT_FLOAT_EQ(small.scaleY, 1.4f);
  EXPECT_FLOAT_EQ(capital.scaleY, 1.2f) << "capitals keep a fixed height";
  EXPECT_FLOAT_EQ(capital.y, small.y - 1) << "and sit a pixel higher";
  EXPECT_FLOAT_EQ(capture->sprites[2].scaleY, 1.2f) << "the letter d too";
  EXPECT_NEAR(capture->sprites[0].opacity[0], 0.4f, 1e-6);
  EXPECT_EQ(colourOf(small), 0x336699u);
  // A text longer than the buffer is cut at 1023 units.
  std::vector<wchar> longText(3000, u'a');
  // The final unit becomes the terminator, leaving 2999 letters. The expected count is one below
  // the buffer size, since the last place is kept for the end of the text.
  longText.back() = 0;
  capture->count = 0;
  spriteCaptureList = capture.get();
  drawTextBubble(&mainFont, longText.data(), 0, 0, 0, 0, 1);
  spriteCaptureList = nullptr;
  EXPECT_EQ(capture->count, TEXT_BUBBLE_MAX - 1);
}

}  // namespace
