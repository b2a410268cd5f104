// Sprite emitters: each marker colour acts on its own cycle, the fire markers go out with a
// frozen owner, the first frame in a room starts some at once, and marker points follow the
// sprite's transform.
#include <cmath>

#include "game/view/effects/effect_manager.h"
#include "game/session/shell/resources.h"
#include "game/view/room/emitters.h"
#include "tests/rules/world/lighting_fixture.h"

namespace {

// What the filled spawners leave: records in the room display's pool, or light points.
constexpr fxCallId FX_RECORDS = fxCallId(-1);
constexpr fxCallId FX_LIGHT_POINTS = fxCallId(-2);

struct Emitters : LightFixture {
  FixtureImages marked, fx;
  t_idb* keptFx = nullptr;
  void SetUp() override {
    LightFixture::SetUp();
    keptFx = fxImages;
    fxImages = &fx.db;
    clearFxCallLog();
    curEffectManager = &theRoomDisplay.effects;
    clearEffectManager(curEffectManager);
    quiet();
    theRoomDisplay.firstFrame = 0;
  }
  void TearDown() override {
    fxImages = keptFx;
    clearEffectManager(&theRoomDisplay.effects);
    curEffectManager = nullptr;
    cycle50ms = cycle100ms = cycle250ms = cycle500ms = secondPulse = 0;
    theRoomDisplay.firstFrame = 0;
    LightFixture::TearDown();
  }
  // No cycle at its zero, no second completed.
  static void quiet() {
    cycle50ms = cycle100ms = cycle250ms = cycle500ms = 0.01f;
    secondPulse = 0;
  }
  // Calls of one marker colour's particles, with the given owner state.
  int particles(uint32_t colour, fxCallId id, int32_t owner = 0, uint32_t exclude = 0) {
    marked.markers[0].count = 0;
    marked.mark(0, colour, 4, 6);
    t_sprite s = sprite(300, 200);
    s.setImage(&marked.db, 0);
    clearFxCallLog();
    t_effectManager* m = &theRoomDisplay.effects;
    clearEffectManager(m);
    drawEmitterParticles(owner, s, 0, exclude);
    if (id == FX_RECORDS) return m->count;
    if (id == FX_LIGHT_POINTS) return m->lightCount;
    return fxCallLog[id].calls;
  }
};

TEST_F(Emitters, EachMarkerActsOnItsCycle) {
  // The records each marker's spawner makes on its cycle, and the first one's FX image (-1: one
  // the fixture's 64 images lack, or a record without an image).
  struct {
    uint32_t colour;
    float* cycle;  // null: the second pulse
    int records, image, layer;
  } cases[] = {
      {0x002FC7, &cycle100ms, 1, 50, 4},  {0x00FF96, &cycle500ms, 1, 29, 3}, {0x19304E, &cycle100ms, 1, -2, -9},
      {0x33B3E8, &cycle500ms, 1, 52, 0},  {0x53CB1D, &cycle50ms, 1, 50, 4},  {0x5575DD, &cycle500ms, 1, -1, 4},
      {0x75529A, &cycle250ms, 1, -1, 0},  {0x7EDB99, &cycle100ms, 1, -2, -9}, {0x9661CD, &cycle100ms, 1, -2, -9},
      {0xCB00BF, &cycle500ms, 1, 21, 0},  {0xD0AB00, &cycle100ms, 1, -2, -9}, {0xE10303, &cycle100ms, 1, 50, 4},
      {0xEF39DC, &cycle500ms, 1, -1, 4},  {0xF80000, &cycle50ms, 1, 21, 4},  {0xFF00F6, &cycle100ms, 1, 7, 4},
      {0xD71818, &cycle50ms, 1, -1, 0},   {0xD18A8A, nullptr, 1, 52, 2},     {0xD18A8E, nullptr, 1, 52, 2},
      {0xD50019, nullptr, 2, -2, -9},
  };
  for (const auto& c : cases) {
    quiet();
    EXPECT_EQ(particles(c.colour, FX_RECORDS), 0) << std::hex << c.colour << " off its cycle";
    if (c.cycle) *c.cycle = 0;
    else secondPulse = 1;
    ASSERT_EQ(particles(c.colour, FX_RECORDS), c.records) << std::hex << c.colour << " on its cycle";
    const effectRecord* e = effectAt(&theRoomDisplay.effects, 0);
    if (c.image != -2) EXPECT_EQ(e->sprite.image ? fx.indexOf(e->sprite.image) : -1, c.image) << std::hex << c.colour;
    if (c.layer != -9) EXPECT_EQ(e->layer, c.layer) << std::hex << c.colour;
  }
  quiet();
  struct {
    uint32_t colour;
    fxCallId call;
    int calls;
  } everyFrame[] = {{250, FXC_DRAW_FIRE, 1},      {250, FX_LIGHT_POINTS, 1}, {248, FX_LIGHT_POINTS, 1},
                    {241, FX_LIGHT_POINTS, 1}, {0x9C9CFF, FXC_DRAW_FIRE, 1}, {0xCCCC01, FXC_PULSE_RING_ADD, 1},
                    {0xFFF600, FXC_PULSE_RING, 17}, {0xCCCC02, FXC_PULSE_RING_ADD, 0}};
  for (const auto& c : everyFrame)
    EXPECT_EQ(particles(c.colour, c.call), c.calls) << std::hex << c.colour;
  lm->creatureTransparency = 0.5f;
  EXPECT_EQ(particles(241, FX_LIGHT_POINTS), 0) << "no light while the room's sprites are transparent";
  lm->creatureTransparency = 0;
  particles(0xCCCC00, FXC_PULSE_RING_ADD);
  EXPECT_EQ(uint32_t(fxCallLog[FXC_PULSE_RING_ADD].args[3]), 0xB5F5FFu) << "the ring's own colour";
}

TEST_F(Emitters, NothingInTheUpdateOrSilhouettePass) {
  cycle50ms = cycle100ms = cycle250ms = cycle500ms = 0;
  secondPulse = 1;
  for (uint32_t* pass : {&roomUpdatePass, &silhouettePass}) {
    *pass = 1;
    EXPECT_EQ(particles(250, FXC_DRAW_FIRE), 0);
    EXPECT_EQ(particles(0xF80000, FX_RECORDS), 0);
    marked.markers[0].count = 0;
    marked.mark(0, 251, 4, 6);
    t_sprite s = sprite(300, 200);
    s.setImage(&marked.db, 0);
    drawEmitterGlows(0, s, 0);
    EXPECT_EQ(fxCallLog[FXC_DRAW_FIRE].calls, 0);
    *pass = 0;
  }
}

TEST_F(Emitters, AFrozenOwnerPutsTheFireOutAndTheFirstFrameStartsSomeAtOnce) {
  cycle50ms = 0;
  EXPECT_EQ(particles(250, FXC_DRAW_FIRE, EMITTER_OWNER_FROZEN), 0);
  EXPECT_EQ(particles(0xF80000, FX_RECORDS, EMITTER_OWNER_FROZEN), 0);
  EXPECT_EQ(particles(0xF80000, FX_RECORDS, 101), 1);
  marked.markers[0].count = 0;
  marked.mark(0, 251, 4, 6);
  t_sprite torch = sprite(300, 200);
  torch.setImage(&marked.db, 0);
  clearFxCallLog();
  drawEmitterGlows(EMITTER_OWNER_FROZEN, torch, 0);
  EXPECT_EQ(fxCallLog[FXC_DRAW_FIRE].calls, 0);
  EXPECT_EQ(theRoomDisplay.effects.lightCount, 0);
  drawEmitterGlows(0, torch, 0);
  EXPECT_EQ(fxCallLog[FXC_DRAW_FIRE].calls, 1);
  ASSERT_EQ(theRoomDisplay.effects.lightCount, 1);
  EXPECT_EQ(theRoomDisplay.effects.lightColour[0], 0xF19801u);

  quiet();
  EXPECT_EQ(particles(0xD71818, FX_RECORDS), 0);
  cycle50ms = 0;
  EXPECT_EQ(particles(0xD71818, FX_RECORDS, 0, EMITTER_EXCLUDABLE), 0) << "excluded";
  quiet();
  // In a room's first frame fireflies, clouds and motes are already in place: no delay, no
  // fade-in, lives in their random ranges; the next frame's wait their delays.
  const struct {
    uint32_t colour;
    float lifeFrom, lifeTo;
  } populated[] = {{0xD18A8B, 1, 2}, {0xCB00BF, 0, 2}, {0x232E7B, 2, 6}};
  for (const auto& c : populated) {
    theRoomDisplay.firstFrame = 1;
    ASSERT_EQ(particles(c.colour, FX_RECORDS), 1) << std::hex << c.colour;
    const effectRecord* e = effectAt(&theRoomDisplay.effects, 0);
    EXPECT_EQ(e->delay, 0);
    EXPECT_EQ(e->fadeIn, 0);
    EXPECT_GE(e->life, c.lifeFrom);
    EXPECT_LT(e->life, c.lifeTo);
    EXPECT_EQ(e->life, e->totalLife);
    theRoomDisplay.firstFrame = 0;
    float delays = 0;
    for (int k = 0; k < 20; k++) {
      secondPulse = 1;
      cycle500ms = 0;
      if (particles(c.colour, FX_RECORDS) == 1) {
        e = effectAt(&theRoomDisplay.effects, 0);
        EXPECT_GT(e->fadeIn, 0) << std::hex << c.colour;
        delays += e->delay;
      }
    }
    EXPECT_GT(delays, 0) << std::hex << c.colour << " waits its delays after the first frame";
    quiet();
  }
  theRoomDisplay.firstFrame = 1;
  EXPECT_EQ(particles(0x5575DD, FX_RECORDS), 0) << "not every marker";
}

TEST_F(Emitters, MarkersFollowTheSpritesTransform) {
  marked.mark(0, 0x00FF96, 4, 6);
  marked.mark(0, 0x00FF96, -1, 0);  // an entry whose x is -1 is no point
  t_sprite s;
  s.init();
  s.setImage(&marked.db, 0);
  s.setPos(300, 200);
  s.setFlipX(1);
  s.setScale(2);
  s.setAlign(2, 1);
  float x = 4, y = 6;
  s.pointToScreen(x, y);
  cycle500ms = 0;
  drawEmitterParticles(0, s, 0, 0);
  ASSERT_EQ(theRoomDisplay.effects.count, 1);
  const effectRecord* e = effectAt(&theRoomDisplay.effects, 0);
  EXPECT_EQ(e->x, std::trunc(x));
  EXPECT_EQ(e->y, std::trunc(y));
  EXPECT_NE(e->x, 304.0f) << "mirrored and scaled";
}

TEST_F(Emitters, TheSpriteColumnReachesTheRoomsTop) {
  // The marker at the sprite's top-left pixel, so that it lands at the sprite's place.
  auto column = [&](float y, int height) {
    fx.size(48, 16, height);
    marked.markers[0].count = 0;
    marked.mark(0, 0x90B6FD, 0, 0);
    t_sprite s;
    s.init();
    s.setImage(&marked.db, 0);
    s.setPos(100, y - 0.5f);
    return captured([&] { drawEmitterParticles(0, s, 0, 0); });
  };
  EXPECT_EQ(column(200, 30), 7) << "ceil(200 / 30)";
  EXPECT_EQ(column(200, 40), 5);
  EXPECT_EQ(column(1e6f, 30), 17) << "no more than from the room's bottom";
  EXPECT_EQ(column(200, 0), 0) << "an image without height ends the column";
}

}  // namespace
