// Sprite emitters: each marker colour acts on its own cycle, the fire markers go out with a
// frozen owner, the first frame in a room starts some at once, and marker points follow the
// sprite's transform.
#include <cmath>

#include "game/effects/effect_manager.h"
#include "game/shell/resources.h"
#include "game/world/emitters.h"
#include "tests/world/lighting_fixture.h"

namespace {

// What the filled spawners leave: records in the room display's pool, or light points.
constexpr fxCallId FX_RECORDS = fxCallId(-1);
// Both markers are negative, so particles() has to handle them before it uses the id as an index
// into fxCallLog.
constexpr fxCallId FX_LIGHT_POINTS = fxCallId(-2);

// Each test puts one marker colour on an image, draws a sprite with it and reads what came out: a
// count in fxCallLog, or the records and light points in the room display's effect manager. The
// cycles, the pass flags and the manager are globals, so TearDown sets the cycles and the manager
// back for the next test.
struct Emitters : LightFixture {
  FixtureImages marked, fx;
  // The global image pointer is kept here because fx dies with the fixture, and fxImages would
  // otherwise go on pointing into it.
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
    // A marker acts when its cycle is exactly 0, so any other value, such as 0.01, keeps it still.
    cycle50ms = cycle100ms = cycle250ms = cycle500ms = 0.01f;
    secondPulse = 0;
  }
  // Calls of one marker colour's particles, with the given owner state.
  int particles(uint32_t colour, fxCallId id, int32_t owner = 0, uint32_t exclude = 0) {
    // The marker list is emptied first, since mark() adds to it and the colours of earlier calls
    // would emit as well.
    marked.markers[0].count = 0;
    marked.mark(0, colour, 4, 6);
    t_sprite s = sprite(300, 200);
    s.setImage(&marked.db, 0);
    clearFxCallLog();
    t_effectManager* m = &theRoomDisplay.effects;
    clearEffectManager(m);
    drawEmitterParticles(owner, s, 0, exclude);
    // Some colours are seen through the effect manager and not through the call log. The manager
    // was cleared just before the draw, so its counts belong to this sprite alone.
    if (id == FX_RECORDS) return m->count;
    if (id == FX_LIGHT_POINTS) return m->lightCount;
    return fxCallLog[id].calls;
  }
};

TEST_F(Emitters, EachMarkerActsOnItsCycle) {
  struct {
    uint32_t colour;
    float* cycle;  // null: the second pulse
    fxCallId call;
  } cases[] = {
      {0x002FC7, &cycle100ms, FXC_FLAME_WHITE},  {0x00FF96, &cycle500ms, FXC_GLOW_OLIVE},
      {0x19304E, &cycle100ms, FX_RECORDS},         {0x33B3E8, &cycle500ms, FXC_EMITTER_MOTE_SMALL},
      {0x53CB1D, &cycle50ms, FXC_IMPLODE},       {0x5575DD, &cycle500ms, FXC_FLAKE},
      {0x75529A, &cycle250ms, FXC_ORB},          {0x7EDB99, &cycle100ms, FX_RECORDS},
      {0x9661CD, &cycle100ms, FX_RECORDS}, {0xCB00BF, &cycle500ms, FXC_FIREFLY},
      {0xD0AB00, &cycle100ms, FX_RECORDS},         {0xE10303, &cycle100ms, FXC_FLAME_YELLOW},
      {0xEF39DC, &cycle500ms, FXC_EMITTER_SPARK}, {0xF80000, &cycle50ms, FXC_EMBER},
      {0xFF00F6, &cycle100ms, FXC_EMITTER_PUFF}, {0xD71818, &cycle50ms, FXC_FIRE_SPARK},
      {0xD18A8A, nullptr, FXC_EMITTER_MOTE},     {0xD18A8E, nullptr, FXC_EMITTER_MOTE},
      {0xD50019, nullptr, FXC_MISC_PAIR},
  };
  // Each colour is drawn twice: with no cycle due, expecting nothing, and then with only its own
  // cycle due, expecting one call. The quiet() at the top also undoes the cycle that the case
  // before has set to 0.
  for (const auto& c : cases) {
    quiet();
    EXPECT_EQ(particles(c.colour, c.call), 0) << std::hex << c.colour << " off its cycle";
    if (c.cycle) *c.cycle = 0;
    else secondPulse = 1;
    EXPECT_EQ(particles(c.colour, c.call), 1) << std::hex << c.colour << " on its cycle";
  }
  // The last case leaves secondPulse at 1. It is cleared here so that the next table shows what is
  // emitted with no cycle due.
  quiet();
  // Colour 250 has two rows because one draw gives both a fire call and a light point, and
  // particles() reports one kind at a time.
  struct {
    uint32_t colour;
    fxCallId call;
    int calls;
  } everyFrame[] = {{250, FXC_DRAW_FIRE, 1},      {250, FX_LIGHT_POINTS, 1}, {248, FX_LIGHT_POINTS, 1},
                    {241, FX_LIGHT_POINTS, 1}, {0x9C9CFF, FXC_DRAW_FIRE, 1}, {0xCCCC01, FXC_PULSE_RING_ADD, 1},
                    {0xFFF600, FXC_PULSE_RING, 17}, {0xCCCC02, FXC_PULSE_RING_ADD, 0}};
  for (const auto& c : everyFrame)
    EXPECT_EQ(particles(c.colour, c.call), c.calls) << std::hex << c.colour;
  // Colour 241 gave one light in the table above, so the 0 here can come only from the
  // transparency.
  lm->creatureTransparency = 0.5f;
  EXPECT_EQ(particles(241, FX_LIGHT_POINTS), 0) << "no light while the room's sprites are transparent";
  lm->creatureTransparency = 0;
  // The count is not used: the call is made for the arguments it leaves in the log.
  particles(0xCCCC00, FXC_PULSE_RING_ADD);
  EXPECT_EQ(uint32_t(fxCallLog[FXC_PULSE_RING_ADD].args[3]), 0xB5F5FFu) << "the ring's own colour";
}

TEST_F(Emitters, NothingInTheUpdateOrSilhouettePass) {
  // Everything is made due, so a count of 0 below can come only from the pass flag.
  cycle50ms = cycle100ms = cycle250ms = cycle500ms = 0;
  secondPulse = 1;
  // One flag is raised at a time and lowered at the end of the round, so that each pass is shown
  // to be enough by itself.
  for (uint32_t* pass : {&roomUpdatePass, &silhouettePass}) {
    *pass = 1;
    EXPECT_EQ(particles(250, FXC_DRAW_FIRE), 0);
    EXPECT_EQ(particles(0xF80000, FXC_EMBER), 0);
    // particles() has left its own colour on the image. The glows are a separate entry point,
    // tried here with marker 251, and the log was last cleared inside particles().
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
  // With this cycle at 0 the marker 0xF80000 is due, so its silence below comes from the frozen
  // owner.
  cycle50ms = 0;
  EXPECT_EQ(particles(250, FXC_DRAW_FIRE, EMITTER_OWNER_FROZEN), 0);
  EXPECT_EQ(particles(0xF80000, FXC_EMBER, EMITTER_OWNER_FROZEN), 0);
  // The same marker under another owner state still emits, which shows that not every non-zero
  // state puts it out.
  EXPECT_EQ(particles(0xF80000, FXC_EMBER, 101), 1);
  marked.markers[0].count = 0;
  marked.mark(0, 251, 4, 6);
  t_sprite torch = sprite(300, 200);
  torch.setImage(&marked.db, 0);
  clearFxCallLog();
  drawEmitterGlows(EMITTER_OWNER_FROZEN, torch, 0);
  EXPECT_EQ(fxCallLog[FXC_DRAW_FIRE].calls, 0);
  EXPECT_EQ(theRoomDisplay.effects.lightCount, 0);
  // The log and the lights are not cleared again: both were just found at 0, so the counts of 1
  // below belong to this draw.
  drawEmitterGlows(0, torch, 0);
  EXPECT_EQ(fxCallLog[FXC_DRAW_FIRE].calls, 1);
  ASSERT_EQ(theRoomDisplay.effects.lightCount, 1);
  EXPECT_EQ(theRoomDisplay.effects.lightColour[0], 0xF19801u);

  quiet();
  EXPECT_EQ(particles(0xD71818, FXC_FIRE_SPARK), 0);
  cycle50ms = 0;
  // The cycle is due here, and the same colour emits with an exclude mask of 0 in the cycle table,
  // so the mask alone holds it back.
  EXPECT_EQ(particles(0xD71818, FXC_FIRE_SPARK, 0, EMITTER_EXCLUDABLE), 0) << "excluded";
  quiet();
  // The cycles are quiet again, so the three markers that emit below do so because of firstFrame.
  // The flake marker still waits for its cycle.
  theRoomDisplay.firstFrame = 1;
  EXPECT_EQ(particles(0xD18A8B, FXC_EMITTER_MOTE), 1);
  EXPECT_EQ(particles(0xCB00BF, FXC_FIREFLY), 1);
  EXPECT_EQ(particles(0x232E7B, FXC_EMITTER_CLOUD), 1);
  EXPECT_EQ(particles(0x5575DD, FXC_FLAKE), 0) << "not every marker";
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
  // pointToScreen() overwrites both values in place: they go in as the marker's image position (4,
  // 6) and come out as the screen position that the emitter is expected to use.
  float x = 4, y = 6;
  s.pointToScreen(x, y);
  cycle500ms = 0;
  drawEmitterParticles(0, s, 0, 0);
  EXPECT_EQ(fxCallLog[FXC_GLOW_OLIVE].calls, 1);
  // The emitter passes whole pixels with the fraction cut off, so the expected value is cut in the
  // same way.
  EXPECT_EQ(fxCallLog[FXC_GLOW_OLIVE].args[0], std::trunc(x));
  EXPECT_EQ(fxCallLog[FXC_GLOW_OLIVE].args[1], std::trunc(y));
  // 304 is 300 + 4, the plain sum of sprite and marker position. Ruling it out makes sure that the
  // transform had an effect on the point being compared.
  EXPECT_NE(fxCallLog[FXC_GLOW_OLIVE].args[0], 304.0f) << "mirrored and scaled";
}

TEST_F(Emitters, TheSpriteColumnReachesTheRoomsTop) {
  // The marker at the sprite's top-left pixel, so that it lands at the sprite's place.
  auto column = [&](float y, int height) {
    // The column is built from image 48 of the effects database, and its height decides how many
    // sprites are needed to cover the way up.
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
  // 200 / 40 is exactly 5, so a start even slightly lower than 200 would need a sixth sprite. This
  // case therefore also checks the half pixel taken off in setPos().
  EXPECT_EQ(column(200, 40), 5);
  EXPECT_EQ(column(1e6f, 30), 17) << "no more than from the room's bottom";
  // A height of 0 can't be divided by, and stacking such images would never get any higher, so
  // nothing is drawn.
  EXPECT_EQ(column(200, 0), 0) << "an image without height ends the column";
}

}  // namespace
