// The items of the room display as a player sees them: their lights, trails and bolts in the
// update pass, their sprites and the treatments of their kinds, the ownership marks, and the
// icons that inventories and the HUD draw.
#include <cmath>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/clock.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/view/effects/effect_manager.h"
#include "game/rules/base/game_utils.h"
#include "game/session/shell/resources.h"
#include "game/view/room/room_items.h"
#include "tests/rules/world/lighting_fixture.h"

namespace {

// The tests set up one item record and its type by hand, run it through the update pass or the
// main pass, and compare what comes out: captured sprites, effect records and dynamic lights. Both
// passes go through the same call, and the pass flag decides which work is done. The fixture swaps
// the global image databases for numbered ones, so a sprite can be traced to its database and
// index, and puts the old ones back afterwards. The record and its type carry over between calls
// inside a test, so timers, state and type fields must be set back between cases. The last test
// also steps a world item next to the record and expects both to agree frame by frame.
struct RoomItemsTest : LightFixture {
  FixtureImages weapons, icons, fx, misc, fire;
  t_idb *keptWeapons = nullptr, *keptIcons = nullptr, *keptFx = nullptr, *keptMisc = nullptr, *keptFire = nullptr;
  itemType type{};

  void SetUp() override {
    LightFixture::SetUp();
    // The globals are kept before they are replaced, as TearDown has no other source for the old
    // pointers.
    keptWeapons = weaponImages;
    keptIcons = iconsImages;
    keptFx = fxImages;
    keptMisc = miscImages;
    keptFire = fireImages;
    weaponImages = &weapons.db;
    iconsImages = &icons.db;
    fxImages = &fx.db;
    miscImages = &misc.db;
    fireImages = &fire.db;
    std::strcpy(type.name, "test item");
    type.id = 1;
    // Index 3 leaves room on both sides: a layer is drawn from the next image, so the tests look
    // for the item at 3 and its layer at 4.
    type.imageIndex = 3;
    type.iconIndex = 3;
    type.spriteScale = 1;
    m = &theRoomDisplay.effects;
    clearEffectManager(m);
    curEffectManager = m;
    gameDt = 0.02f;
    gameTime = 0;
    engineClock.total = 0;
    // The cycles start off zero on purpose. Gold glints and lightning strikes come on frames where
    // their cycle is 0, so a test that wants one sets the cycle to 0 itself.
    cycle25ms = cycle50ms = 0.01f;
    gameMode = 0;
    inViewPass = 1;
    r = {};
    r.used = 1;
    r.type = &type;
    r.x = 300;
    r.y = 200;
    r.dir = 1;
    list = std::make_unique<roomItemList>();
  }
  t_effectManager* m = nullptr;
  roomItem r{};
  std::unique_ptr<roomItemList> list;

  // One update pass over the record alone, as the room drawing runs it.
  void updatePass() {
    // The flag is up just for this call. Left at 1, the next drawn() would run the update work
    // instead of the main pass.
    roomUpdatePass = 1;
    updateRoomItem(r);
    roomUpdatePass = 0;
  }
  // The sprites the main pass puts for the record.
  std::vector<t_sprite> drawn() {
    captured([&] { updateRoomItem(r); });
    // The sprites are copied out of the capture, so two results can be held side by side. Pointers
    // returned by find() and streak() point into this copy and last as long as the vector does.
    return std::vector<t_sprite>(capture->sprites, capture->sprites + capture->count);
  }
  // The first drawn sprite of a database's image, or none.
  const t_sprite* find(const std::vector<t_sprite>& sprites, const FixtureImages& db, int image) {
    // Sprites are searched in drawing order, and holds() is asked before indexOf(), so an index is
    // taken just from images of this database. The same number in another database does not match.
    for (const t_sprite& s : sprites)
      if (db.holds(s.image) && db.indexOf(s.image) == image) return &s;
    return nullptr;
  }
  // A streak is recognised by having no image at all, which tells it from the item, glow and
  // marker sprites.
  const t_sprite* streak(const std::vector<t_sprite>& sprites) {
    for (const t_sprite& s : sprites)
      if (!s.image) return &s;
    return nullptr;
  }
  effectRecord& fxAt(int i) { return *effectAt(m, i); }
  void TearDown() override {
    // The pointers go back before the rest of the teardown, because a test may have left one null
    // or aimed at a database local to its body.
    weaponImages = keptWeapons;
    iconsImages = keptIcons;
    fxImages = keptFx;
    miscImages = keptMisc;
    fireImages = keptFire;
    clearEffectManager(m);
    curEffectManager = nullptr;
    gameMode = 0;
    inViewPass = 0;
    cycle25ms = cycle50ms = 0;
    LightFixture::TearDown();
  }
};

float scaleOf(const t_sprite& s) { return s.scaleX; }

// ---- item icons ----

TEST_F(RoomItemsTest, IconsTakeTheirScaleAndGreyFromTheFlagsAndTheLaterBitWins) {
  // The combined flags show which bit wins. 6 is 4 + 2 and gives 0.72, not 0.5; 48 is 32 + 16 and
  // gives 1.28, not 2; 35 is 32 + 2 + 1 and gives 1.28 with the grey of bit 0, so grey and scale
  // are chosen independently.
  struct Case {
    uint32_t flags;
    float scale;
    uint32_t colour;
  } cases[] = {
      {0, 1, 0xFFFFFF}, {1, 1, 0x808080}, {2, 0.5f, 0xFFFFFF}, {6, 0.72f, 0xFFFFFF},
      {16, 2, 0xFFFFFF}, {48, 1.28f, 0xFFFFFF}, {35, 1.28f, 0x808080},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(captured([&] { drawItemIcon(&type, 40, 50, c.flags); }), 1) << c.flags;
    const t_sprite& s = shot();
    EXPECT_FLOAT_EQ(scaleOf(s), c.scale) << c.flags;
    EXPECT_FLOAT_EQ(s.scaleY, c.scale) << c.flags;
    EXPECT_EQ(cornerColour(s, 0), c.colour) << c.flags;
    EXPECT_EQ(icons.indexOf(s.image), 3) << c.flags;
    EXPECT_EQ(s.snap, 1) << "icons snap to pixels";
    EXPECT_FLOAT_EQ(s.x, 40);
    EXPECT_FLOAT_EQ(s.y, 50);
  }
}

TEST_F(RoomItemsTest, ALayerColourPutsTheNextIconOverItHalvedWhenGrey) {
  type.layerColour = 0xFF8040;
  ASSERT_EQ(captured([&] { drawItemIcon(&type, 10, 10, 2); }), 2);
  EXPECT_EQ(icons.indexOf(shot(1).image), 4);
  EXPECT_EQ(cornerColour(shot(1), 2), 0xFF8040u);
  EXPECT_FLOAT_EQ(shot(1).scaleX, 0.5f) << "the overlay keeps the icon's scale";
  ASSERT_EQ(captured([&] { drawItemIcon(&type, 10, 10, 1); }), 2);
  EXPECT_EQ(cornerColour(shot(0), 0), 0x808080u);
  // Each channel of the layer colour is halved and rounded down: FF becomes 7F, 80 becomes 40 and
  // 40 becomes 20. The icon under it turns plain 0x808080 instead.
  EXPECT_EQ(cornerColour(shot(1), 0), 0x7F4020u);
}

TEST_F(RoomItemsTest, IconsTheDatabaseLacksDrawNothingAndEndNothing) {
  EXPECT_EQ(captured([&] { drawItemIcon(nullptr, 10, 10, 0); }), 0);
  // The last icon of the database with a layer colour: its overlay lies past the end.
  type.iconIndex = FixtureImages::COUNT - 1;
  // The icon at COUNT - 1 still exists while its overlay would be COUNT, so exactly one sprite is
  // expected: a missing overlay must not take the icon with it.
  type.layerColour = 0xFF0000;
  EXPECT_EQ(captured([&] { drawItemIcon(&type, 10, 10, 0); }), 1);
  type.iconIndex = FixtureImages::COUNT;
  EXPECT_EQ(captured([&] { drawItemIcon(&type, 10, 10, 0); }), 0);
  type.iconIndex = -1;
  EXPECT_EQ(captured([&] { drawItemIcon(&type, 10, 10, 0); }), 0);
  iconsImages = nullptr;
  // The index is valid again here, so the null database alone accounts for the empty result.
  type.iconIndex = 3;
  EXPECT_EQ(captured([&] { drawItemIcon(&type, 10, 10, 0); }), 0);
}

// ---- the update pass: lights, trails, bolts ----

TEST_F(RoomItemsTest, ItemsLightTheRoomByTheirKindInTheUpdatePass) {
  // The two fires differ in state and speed: at rest the light is orange with radius 200, in
  // flight it takes the type's glow colour with radius 150. The two lamps differ in state alone,
  // and the worn one gives no light.
  struct Case {
    const char* what;
    int32_t motionClass, classWord, flightFlags, state;
    float vx;
    int lights;
    int32_t radius;
    uint32_t colour, flicker;
  } cases[] = {
      {"a resting fire", 6, 0, 1, ITEM_FIXED, 0, 1, 200, 0xFF8000, 1},
      {"a fire in flight", 6, 0, 1, ITEM_FALLING, 50, 1, 150, 0x30C0F0, 1},
      {"a lamp", 0, 16, 0, ITEM_LYING, 0, 1, 125, 0xFFC060, 0},
      {"a lamp worn", 0, 16, 0, ITEM_WORN, 0, 0, 0, 0, 0},
      {"a glowing missile", 0, 0, 1, ITEM_FLYING, 50, 1, 150, 0x30C0F0, 1},
      {"nothing that shines", 0, 0, 0, ITEM_LYING, 0, 0, 0, 0, 0},
  };
  type.glowColour = 0x30C0F0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    type.motionClass = c.motionClass;
    type.classWord = c.classWord;
    type.flightFlags = c.flightFlags;
    type.passesWalls = 1;  // nothing to land on: the state stays
    r.state = c.state;
    // Velocity and position are set anew for each case, since the update pass may move the record.
    r.vx = c.vx;
    r.vy = 0;
    r.x = 300;
    r.y = 200;
    beginLightFrame(lm.get());
    updatePass();
    ASSERT_EQ(lm->dynamicLights.count, c.lights);
    // A case without lights ends here, because the first light record would then hold nothing that
    // belongs to it.
    if (!c.lights) continue;
    const light& l = lm->dynamicLights.records[0];
    EXPECT_EQ(l.radius, c.radius);
    EXPECT_EQ(l.colour, c.colour);
    EXPECT_EQ(l.flag, c.flicker);
    EXPECT_EQ(l.value, 0) << "no second radius";
    EXPECT_EQ(l.kind, 2u) << "bound to its region";
    // The light is compared with the record as the pass left it, not with the 300, 200 it was
    // given before the step.
    EXPECT_FLOAT_EQ(l.x, r.x);
    EXPECT_FLOAT_EQ(l.y, r.y);
  }
}

TEST_F(RoomItemsTest, TrailKindsTakeTheirImagesAndScalesEveryFiftiethOfASecond) {
  struct Case {
    int32_t kind, image;
    float scale;
  } cases[] = {{1, 17, 0.6f}, {2, 24, 0.4f}, {3, 26, 0.2f}, {4, 6, 0.4f}, {5, 59, 1.0f}};
  type.passesWalls = 1;
  type.trailParam2 = 1;
  // Ten frames of 0.025 s make 0.25 s. With a puff on the first frame and one each 0.05 s after
  // it, they fall on frames 0, 2, 4, 6 and 8, which gives the count of 5.
  gameDt = 0.025f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    clearEffectManager(m);
    type.trailKind = c.kind;
    r.timer1 = 0;
    r.state = ITEM_FIXED;
    for (int frame = 0; frame < 10; frame++) updatePass();
    ASSERT_EQ(m->count, 5) << "a puff at once, then one every 0.05 s";
    const effectRecord& e = fxAt(0);
    EXPECT_TRUE(fx.holds(e.sprite.image));
    EXPECT_EQ(fx.indexOf(e.sprite.image), c.image);
    if (c.kind == 3) {
      // Kind 3 varies its scale from puff to puff, so it is held to a range while the other kinds
      // are compared with one value.
      EXPECT_GE(e.scaleXFrom, 0.2f);
      EXPECT_LT(e.scaleXFrom, 0.3f);
    } else {
      EXPECT_FLOAT_EQ(e.scaleXFrom, c.scale);
    }
  }
}

TEST_F(RoomItemsTest, TrailPatternsPlaceTheirPuffs) {
  type.trailKind = 1;
  // A fixed item keeps its place even with a velocity, so the puffs can be checked around 300, 200
  // while vx still shows in their drift.
  r.state = ITEM_FIXED;
  r.vx = 40;
  gameTime = 0.3f;
  // At 0.3 s this is 6 * cos(3), about -5.94. Pattern 1 then puts its puffs near y 194.06, and
  // pattern 3 puts a pair near 194.06 and 205.94.
  const float wave = 6 * std::cos(10 * gameTime);
  // Pattern 2 scatters them around the item.
  type.trailParam1 = 2;
  // A large number of puffs makes it likely that a scatter wider than the expected box shows up.
  type.trailParam2 = 200;
  updatePass();
  ASSERT_EQ(m->count, 200);
  for (int i = 0; i < m->count; i++) {
    EXPECT_GE(fxAt(i).x, 280);
    EXPECT_LT(fxAt(i).x, 320);
    EXPECT_GE(fxAt(i).y, 196);
    EXPECT_LT(fxAt(i).y, 204);
    EXPECT_FLOAT_EQ(fxAt(i).vx, 40.0f / 20) << "they drift with the item";
  }
  // Pattern 1 waves, pattern 3 waves both ways in pairs, pattern 4 stands.
  struct Case {
    // Each case asks for 3 puffs. Pattern 3 makes whole pairs, so 3 gives one pair and a count of
    // 2. Pattern 4 is the one whose puffs do not take the item's drift of 40 / 20 = 2.
    int32_t pattern;
    int count;
    float y0, y1, vx;
  } cases[] = {{1, 3, 200 + wave, 200 + wave, 2}, {3, 2, 200 + wave, 200 - wave, 2}, {4, 3, 200, 200, 0},
               {0, 3, 200, 200, 2}};
  type.trailParam2 = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    clearEffectManager(m);
    type.trailParam1 = c.pattern;
    // Without this reset the timer left by the case before would hold the next puffs back, as
    // gameDt is shorter than the 0.05 s between them.
    r.timer1 = 0;
    updatePass();
    ASSERT_EQ(m->count, c.count);
    EXPECT_FLOAT_EQ(fxAt(0).x, 300);
    EXPECT_FLOAT_EQ(fxAt(0).y, c.y0);
    EXPECT_FLOAT_EQ(fxAt(1).y, c.y1);
    EXPECT_FLOAT_EQ(fxAt(0).vx, c.vx);
  }
}

TEST_F(RoomItemsTest, BlueAndYellowTrailsStartFromTheTrailPointAndMoveIt) {
  r.state = ITEM_FIXED;
  for (int32_t kind : {8, 10}) {
    SCOPED_TRACE(kind);
    clearEffectManager(m);
    type.trailKind = kind;
    // The pass moves the trail point up to the item, so the 40 px gap has to be opened again for
    // the second kind.
    r.trailX = 260;
    r.trailY = 200;
    updatePass();
    ASSERT_GT(m->count, 0);
    // The step is 4 px, from 260 to 264, and the tolerance leaves up to 2 px of scatter to either
    // side.
    EXPECT_NEAR(fxAt(0).x, 264, 2.01) << "the first puff is one step from the trail point";
    EXPECT_EQ(r.trailX, 300) << "the point caught up with the item";
    EXPECT_EQ(r.trailY, 200);
  }
}

TEST_F(RoomItemsTest, ALightningItemStrikesItsPieceRowOnlyOnTheFiftiethFrames) {
  type.flightFlags = 1 << 19;
  r.state = ITEM_FIXED;
  r.y = 250;  // row 3
  updatePass();
  EXPECT_EQ(m->count, 0) << "the 50 ms cycle is not at 0";
  cycle50ms = 0;
  updatePass();
  ASSERT_GE(m->count, 3) << "a segment per 20 px";
  EXPECT_FLOAT_EQ(fxAt(0).x, 300);
  // The row comes from the height: 250 / 80 is 3 when rounded down, and the strike starts 16 px
  // below that row's top, at 256.
  EXPECT_FLOAT_EQ(fxAt(0).y, 80 * 3 + 16);
  // A height far outside the room still strikes inside it.
  clearEffectManager(m);
  r.y = 1e9f;
  updatePass();
  ASSERT_GT(m->count, 0);
  // The row is held to the last one, 5, so even a height of 1e9 strikes at 416.
  EXPECT_FLOAT_EQ(fxAt(0).y, 80 * 5 + 16);
}

TEST_F(RoomItemsTest, AHugeTrailCountIsHeldToThePoolInOneCall) {
  type.trailKind = 1;
  // The pass has to stop when the pool is full. Walking through the whole count of 2147483647
  // would stall the frame even if no further record were added.
  type.trailParam2 = INT_MAX;
  r.state = ITEM_FIXED;
  updatePass();
  EXPECT_EQ(m->count, EFFECT_RECORD_MAX);
}

// ---- drawing ----

TEST_F(RoomItemsTest, KindsDrawTheirTreatments) {
  // A violet spell of damage type 9, drawn unlit, keeps its tint.
  type.classWord = 4096;
  type.damageType = 9;
  auto sprites = drawn();
  const t_sprite* item = find(sprites, weapons, 3);
  ASSERT_TRUE(item);
  EXPECT_EQ(cornerColour(*item, 0), 0xB47BD5u);
  // The spell's class and damage type are cleared, so that its tint and unlit drawing do not reach
  // the checks below.
  type.classWord = 0;
  type.damageType = 0;

  // A flying item with bit 11: a ring behind it, scale and transparency (100 T mod 100) / 100.
  type.flightFlags = 1 << 11;
  type.glowColour = 0x00FF00;
  r.state = ITEM_FLYING;
  // 100 * 1.25 is 125, and mod 100 that leaves 25, so the ring has scale 0.25 and transparency
  // 0.25, which is opacity 0.75.
  engineClock.total = 1.25;
  sprites = drawn();
  const t_sprite* ring = find(sprites, fx, 26);
  ASSERT_TRUE(ring);
  EXPECT_FLOAT_EQ(ring->scaleX, 0.25f);
  EXPECT_FLOAT_EQ(ring->opacity[0], 0.75f);
  EXPECT_EQ(cornerColour(*ring, 0), 0x00FF00u);
  // Both pointers lie in the same vector, so comparing their offsets compares the drawing order:
  // the lower one is drawn first and ends up behind.
  EXPECT_LT(ring - sprites.data(), find(sprites, weapons, 3) - sprites.data()) << "the ring is behind it";
  r.state = ITEM_LYING;
  EXPECT_FALSE(find(drawn(), fx, 26)) << "only in flight";

  // A standing item stands its picture's height above its foot, less its offset; a lying one
  // lies mirrored at its foot plus its offset.
  type.flightFlags = 0;
  type.standOffset = 10;
  // The result is assigned to the named vector before it is searched. A pointer into a temporary
  // vector would dangle on the next line.
  item = find(sprites = drawn(), weapons, 3);
  ASSERT_TRUE(item);
  EXPECT_FLOAT_EQ(item->y, 40 + 200 - 10);
  EXPECT_EQ(item->flipY, 0);
  // The state stays ITEM_LYING through both checks. It is the offsets that change the pose, so the
  // standing one is cleared before the lying one is set.
  type.standOffset = 0;
  type.lieOffset = 4;
  item = find(sprites = drawn(), weapons, 3);
  ASSERT_TRUE(item);
  EXPECT_FLOAT_EQ(item->y, 204);
  EXPECT_EQ(item->flipY, 1);

  // Arrows point along their flight, in degrees.
  type.flightFlags = 0;
  type.subtype = 32;
  r.state = ITEM_FLYING;
  r.vx = 100;
  r.vy = -100;
  sprites = drawn();
  item = find(sprites, weapons, 3);
  ASSERT_TRUE(item);
  // Heights grow downwards, so vx 100 with vy -100 is a flight up and to the right: 45 in the
  // record. The sprite takes the negated angle.
  EXPECT_NEAR(r.angle, 45, 1e-3);
  EXPECT_NEAR(item->angle, -45, 1e-3);
  EXPECT_EQ(item->flipX, 1);
}

TEST_F(RoomItemsTest, SpeedStreaksTakeTheirColourAndAnchorByTheDirection) {
  // Bits 5, 6 and 7 each bring a streak, and bit 4 turns the grey of bit 5 dark red. The streak is
  // anchored at its left end just for level flight to the left; flight to the right, or an angle
  // other than 0, anchors it at its right end, with the pivot at the full width of 60.
  struct Case {
    int32_t bits;
    float vx, angle;
    uint32_t colour;
    int alignX;
    float pivotX;
    float nearOpacity, farOpacity;
  } cases[] = {
      {1 << 5, -100, 0, 0x808080, 0, 0, 0.4f, 0},
      {1 << 4 | 1 << 5, -100, 0, 0x800000, 0, 0, 0.4f, 0},
      {1 << 4 | 1 << 6, -100, 0, 0x000080, 0, 0, 0.4f, 0},
      {1 << 7, -100, 0, 0xFFFFFF, 0, 0, 0.4f, 0},
      {1 << 7, 100, 0, 0xFFFFFF, 1, 60, 0.4f, 0},
      {1 << 7, -100, 30, 0xFFFFFF, 1, 60, 0.4f, 0},
  };
  r.state = ITEM_FLYING;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    type.flightFlags = c.bits;
    r.vx = c.vx;
    r.angle = c.angle;
    auto sprites = drawn();
    const t_sprite* s = streak(sprites);
    ASSERT_TRUE(s);
    EXPECT_EQ(cornerColour(*s, 0), c.colour);
    EXPECT_EQ(s->alignX, c.alignX);
    EXPECT_FLOAT_EQ(s->pivotX, c.pivotX);
    EXPECT_FLOAT_EQ(s->pivotY, 1);
    EXPECT_FLOAT_EQ(s->width, 60);
    EXPECT_FLOAT_EQ(s->height, 3);
    EXPECT_FLOAT_EQ(s->angle, c.angle);
    // The end at the item shows more than the tail.
    const int nearCorner = c.alignX == 0 ? 0 : 1, farCorner = c.alignX == 0 ? 1 : 0;
    EXPECT_NEAR(s->opacity[nearCorner], c.nearOpacity, 1e-6);
    EXPECT_NEAR(s->opacity[farCorner], c.farOpacity, 1e-6);
  }
  r.state = ITEM_LYING;
  EXPECT_FALSE(streak(drawn())) << "only in flight";
}

TEST_F(RoomItemsTest, OrbsBouncersAndBladesChangeTheirSprite) {
  r.state = ITEM_FLYING;
  type.damageType = 8;  // drawn unlit: the colours stay as set
  // Orbs: transparency (0.1 - timer1) x 10 at first, then timer1 - 0.5, held to 0..1.
  type.motionClass = 3;
  // At 0.05 the transparency is (0.1 - 0.05) * 10 = 0.5. At 0.3 it would be -0.2 and is held to 0,
  // so the orb is opaque. At 0.8 it is 0.3, which leaves opacity 0.7.
  for (auto [timer, opacity] : {std::pair{0.05f, 0.5f}, std::pair{0.3f, 1.0f}, std::pair{0.8f, 0.7f}}) {
    SCOPED_TRACE(timer);
    r.timer1 = timer;
    auto sprites = drawn();
    const t_sprite* orb = find(sprites, fx, 20);
    ASSERT_TRUE(orb);
    EXPECT_NEAR(orb->opacity[0], opacity, 1e-5);
    EXPECT_FLOAT_EQ(orb->scaleX, 0.5f * timer + 0.2f);
    EXPECT_EQ(cornerColour(*orb, 0), 0xFFFF00u);
  }
  type.motionClass = 10;
  ASSERT_TRUE(find(drawn(), fx, 21)) << "the blue orb";

  // A bouncer at the end of its life: half through at half size.
  type.motionClass = 5;
  type.flightTime = 2;
  r.timer2 = 2;
  r.vx = 100;
  auto sprites = drawn();
  const t_sprite* bouncer = find(sprites, weapons, 3);
  ASSERT_TRUE(bouncer);
  EXPECT_FLOAT_EQ(bouncer->opacity[0], 0.5f);
  EXPECT_FLOAT_EQ(bouncer->scaleX, 0.5f);
  EXPECT_FLOAT_EQ(bouncer->scaleY, 0.5f);
  EXPECT_EQ(bouncer->flipY, 0);
  // The flight time is now 0, so a share of life worked out by dividing by it has no valid result.
  // The bouncer must still be drawn.
  type.flightTime = 0;
  ASSERT_TRUE(find(drawn(), weapons, 3)) << "a bouncer without a flight time";

  // A blade of light just sent: thin and opaque, its glow put beside it.
  type.motionClass = 11;
  r.timer2 = 1.45f;
  sprites = drawn();
  const t_sprite* blade = find(sprites, weapons, 3);
  const t_sprite* glow = find(sprites, fx, 6);
  ASSERT_TRUE(blade);
  ASSERT_TRUE(glow);
  EXPECT_FLOAT_EQ(blade->opacity[0], 0);
  EXPECT_NEAR(blade->scaleX, 0.29f, 1e-5);
  EXPECT_FLOAT_EQ(blade->scaleY, 2);
  EXPECT_EQ(cornerColour(*blade, 0), 0x92A0FFu);
  // The glow's long side is its x scale while the blade's is its y scale. The glow's thin side
  // follows the blade's at three quarters: 0.75 * 0.29 is 0.2175.
  EXPECT_FLOAT_EQ(glow->scaleX, 2);
  EXPECT_NEAR(glow->scaleY, 0.75f * 0.29f, 1e-5);
  EXPECT_EQ(cornerColour(*glow, 0), 0x92A0FFu);
}

TEST_F(RoomItemsTest, ABurningItemFacingLeftTurnsAndBurnsWithItsLightAndGlows) {
  type.flightFlags = 1 << 8;
  r.state = ITEM_LYING;
  r.dir = -1;
  r.angle = 0;
  auto sprites = drawn();
  // The main pass writes to the record here: facing left with angle 0 becomes a stored angle of
  // 180.
  EXPECT_FLOAT_EQ(r.angle, 180);
  int fires = 0, glows = 0;
  for (const t_sprite& s : sprites) {
    if (fire.holds(s.image)) {
      fires++;
      EXPECT_FLOAT_EQ(s.angle, 270) << "drawn at -angle - 90";
    }
    if (fx.holds(s.image) && fx.indexOf(s.image) == 21) glows++;
  }
  EXPECT_EQ(fires, 1);
  EXPECT_EQ(glows, 2);
  // This light is queued in the effect manager, not read from the dynamic lights that the update
  // pass fills.
  ASSERT_EQ(m->lightCount, 1);
  EXPECT_EQ(m->lightColour[0], 0xF19801u);
  EXPECT_EQ(m->lightX[0], 300);
}

TEST_F(RoomItemsTest, FallingGoldGlintsInsteadOfItsSpriteAndLyingGoldHasItsLayer) {
  // An id above the first gold type shows that gold is recognised as a range of ids, not as one.
  type.id = ITEM_TYPE_GOLD + 2;
  type.layerColour = 0xFFD040;
  r.state = ITEM_FALLING;
  r.vy = 120;
  EXPECT_TRUE(drawn().empty());
  EXPECT_EQ(m->count, 0) << "glints only on the 25 ms frames";
  cycle25ms = 0;
  EXPECT_TRUE(drawn().empty());
  ASSERT_EQ(m->count, 1);
  EXPECT_EQ(fx.indexOf(fxAt(0).sprite.image), 50);
  r.state = ITEM_LYING;
  auto sprites = drawn();
  const t_sprite* layer = find(sprites, weapons, 4);
  ASSERT_TRUE(layer);
  EXPECT_EQ(cornerColour(*layer, 0), 0xFFD040u);
  EXPECT_GT(layer - sprites.data(), find(sprites, weapons, 3) - sprites.data()) << "over the sprite";
}

// ---- ownership ----

TEST_F(RoomItemsTest, OwnItemsAreMarkedGreenAndOthersDarkRedAndHalfThrough) {
  replica->id = 77;
  localReplica = replica.get();
  gameMode = 1;
  type.layerColour = 0xE02020;
  r.state = ITEM_LYING;
  engineClock.total = 0.1;
  // At 0.1 s, cos(0.8) is about 0.697, so the marker's opacity is about 0.15. Both owners' markers
  // pulse alike.
  const float markerOpacity = 1 - (0.5f + 0.5f * std::cos(8 * 0.1f));
  struct Case {
    int32_t owner;
    uint32_t colour;
    float y, opacity;
  } cases[] = {{77, 0x00FF00, 200 - 30, 1}, {78, 0x800000, 200 - 22, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner);
    r.owner = c.owner;
    auto sprites = drawn();
    const t_sprite* marker = find(sprites, misc, 62);
    ASSERT_TRUE(marker);
    EXPECT_EQ(cornerColour(*marker, 0), c.colour);
    EXPECT_FLOAT_EQ(marker->y, c.y);
    EXPECT_EQ(marker->flipY, 1);
    EXPECT_NEAR(marker->opacity[0], markerOpacity, 1e-5);
    const t_sprite* item = find(sprites, weapons, 3);
    const t_sprite* layer = find(sprites, weapons, 4);
    ASSERT_TRUE(item);
    ASSERT_TRUE(layer);
    EXPECT_FLOAT_EQ(item->opacity[0], c.opacity);
    EXPECT_FLOAT_EQ(layer->opacity[0], c.opacity);
    // The transparency for another player's item is set on shared light state, so left in place it
    // would carry over to whatever is drawn next.
    EXPECT_EQ(roomLight->creatureTransparency, 0) << "set back after the item";
  }
  // A flying item has no marker; nobody's item has none.
  r.state = ITEM_FLYING;
  // The owner is still 78 from the last case, so it is the state alone that removes the marker.
  EXPECT_FALSE(find(drawn(), misc, 62));
  r.state = ITEM_LYING;
  r.owner = 0;
  EXPECT_FALSE(find(drawn(), misc, 62));
  // Single player sends no owner: nothing marked, nothing half through.
  gameMode = 0;
  r.owner = 78;
  auto sprites = drawn();
  EXPECT_FALSE(find(sprites, misc, 62));
  EXPECT_FLOAT_EQ(find(sprites, weapons, 3)->opacity[0], 1);
}

// ---- faults ----

TEST_F(RoomItemsTest, WornAndCarriedRecordsAreNeitherSteppedNorDrawn) {
  for (int32_t state : {ITEM_WORN, ITEM_CARRIED}) {
    SCOPED_TRACE(state);
    r.state = state;
    r.x = 0;
    r.y = 120;
    // With this velocity a record that was stepped would drift over the 20 passes, about 12 px at
    // 30 px/s and 0.02 s, and the position checks would show it.
    r.vy = 30;
    type.flightFlags = 1;
    beginLightFrame(lm.get());
    int sprites = 0;
    for (int pass = 0; pass < 20; pass++) {
      updatePass();
      sprites += int(drawn().size());
    }
    EXPECT_EQ(r.state, state);
    EXPECT_FLOAT_EQ(r.x, 0);
    EXPECT_FLOAT_EQ(r.y, 120);
    EXPECT_EQ(sprites, 0);
    EXPECT_EQ(lm->dynamicLights.count, 0);
  }
}

TEST_F(RoomItemsTest, ImagesPastTheEndOfTheirDatabasesDrawNothingAndEndNothing) {
  // The item's own image, and the layer of the last image.
  type.imageIndex = FixtureImages::COUNT;
  EXPECT_TRUE(drawn().empty());
  type.imageIndex = FixtureImages::COUNT - 1;
  type.layerColour = 0xFF0000;
  EXPECT_EQ(drawn().size(), 1u);
  // The fixed images of the effects and misc databases, all missing.
  FixtureImages small;
  // With a count of 6 the last valid index is 5, so the images these treatments use, such as 6,
  // 20, 21 and 26 of the effects and 62 of the marker, all lie past the end.
  small.db.imgs.count = 6;
  fxImages = &small.db;
  miscImages = &small.db;
  gameMode = 1;
  r.owner = 5;
  r.state = ITEM_FLYING;
  type.flightFlags = 1 << 11;
  for (int32_t motion : {3, 10, 11}) {
    type.motionClass = motion;
    EXPECT_NO_THROW(drawn()) << motion;
  }
  type.motionClass = 0;
  r.state = ITEM_LYING;
  auto sprites = drawn();
  EXPECT_EQ(sprites.size(), 1u) << "the item without its marker";
}

// ---- world and view ----

// The view, reading one record and then nothing more, moves a falling coin and a flying arrow
// as the world moves its items.
TEST_F(RoomItemsTest, TheViewFollowsTheWorldsFallAndFlightFrameByFrame) {
  for (int c = 0; c < ROOM_TILE_COLS; c++) setSolidTile(*terrain, 1, c, 16);
  // The wall column starts at x 640, 220 px from the arrow. At 320 px/s and 0.04 s a frame that is
  // 12.8 px a step, so the arrow arrives after about 18 frames, well inside the 40 allowed.
  for (int j = 0; j < ROOM_TILE_ROWS; j++) setSolidTile(*terrain, 1, 40, j);
  itemType coin{}, arrow{};
  coin.id = ITEM_TYPE_GOLD;
  coin.imageIndex = -1;
  arrow.imageIndex = -1;
  struct Case {
    itemType* type;
    int32_t state;
    float x, y, vx, vy;
  } cases[] = {{&coin, ITEM_FALLING, 200, 60, 0, -100}, {&arrow, ITEM_FLYING, 420, 100, 320, 0}};
  gameDt = 0.04f;  // a slow frame: the fall reaches the world's 14 px a step
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    item world{};
    world.type = c.type;
    world.state = c.state;
    world.x = c.x, world.y = c.y, world.vx = c.vx, world.vy = c.vy;
    world.direction = 1;
    r = {};
    r.used = 1;
    r.type = c.type;
    r.state = c.state;
    r.x = c.x, r.y = c.y, r.vx = c.vx, r.vy = c.vy;
    r.dir = 1;
    int frame = 0;
    for (; frame < 40; frame++) {
      inViewPass = 0;
      updateRoomItem(&world, terrain.get());
      // The loop turns a landed world item into a lying one itself. The record gets no such help
      // and has to reach ITEM_LYING through its own pass.
      if (world.state == ITEM_LANDED) world.state = ITEM_LYING;
      inViewPass = 1;
      updatePass();
      // The check comes after the view's step, so both have handled the frame of the hit, and
      // before the assertion below, which expects a record still in use.
      if (world.state == ITEM_GONE) break;
      ASSERT_EQ(r.used, 1u) << frame;
      EXPECT_FLOAT_EQ(r.x, world.x) << frame;
      EXPECT_FLOAT_EQ(r.y, world.y) << frame;
    }
    if (c.state == ITEM_FLYING) {
      EXPECT_LT(frame, 40) << "the arrow met the wall";
      EXPECT_EQ(r.used, 0u) << "and the view let it go in the same frame";
    } else {
      EXPECT_FLOAT_EQ(r.y, 256) << "the coin lies on the floor";
      EXPECT_EQ(r.state, ITEM_LYING);
    }
  }
}

}  // namespace
