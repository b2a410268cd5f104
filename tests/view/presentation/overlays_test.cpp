// What a creature's effects, mood, light and weapon put on screen: the overlays at its marked
// points, the auras an invisible creature keeps, the icons over its head, the light ladder and
// its placement, and the held weapon's beams and glows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/bicho_draw.h"
#include "game/view/presentation/bicho_lights.h"
#include "game/view/presentation/bicho_overlays.h"
#include "game/session/loop/game.h"
#include "game/rules/base/game_utils.h"
#include "game/session/shell/resources.h"
#include "game/view/room/lighting.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/rules/world/world_map.h"
#include "tests/common/fake_images.h"
#include "tests/common/test_support.h"

namespace {

// Draws a creature replica with hand-set state into a sprite capture list and compares the
// captured sprites' images, places, scales and transparency with worked-out values. The Overlays
// fixture points the global image databases, light map and creature list at its own objects;
// Lights adds item types and Weapons adds a second creature as target. A test sets fields on c,
// runs a draw function through shoot, then reads the returned sprites, or curEffectManager for
// effects that were spawned instead of drawn. Pulses, clocks and replicas are shared mutable
// state, so what one step of a test sets stays set for the next unless it is cleared.
constexpr int BODY = 0, BARE_BODY = 1, HEADLESS = 2;

struct Overlays : ::testing::Test {
  TempWorkDir dir;
  FakeImages bodies{8, 24, 48};
  FakeImages fx{120, 32, 32};
  FakeImages misc{120, 32, 32};
  FakeImages fire{120, 18, 30};
  FakeImages weapons{200, 32, 8};
  bichoType type{};
  std::unique_ptr<bichoClient[]> replicas = std::make_unique<bichoClient[]>(2);
  // The creature under test. replicas[1] is spare: it becomes the local player in the target mark
  // test and the beam's target in Weapons.
  bichoClient* c = &replicas[0];
  std::unique_ptr<lightMap> light = std::make_unique<lightMap>();
  std::unique_ptr<t_spriteCapture> capture = std::make_unique<t_spriteCapture>();
  // Initialised when the fixture is constructed, before SetUp replaces the globals, so these hold
  // the previous values. A second call of SetUp within a test does not overwrite them.
  t_idb *savedFx = fxImages, *savedMisc = miscImages, *savedFire = fireImages, *savedWeapons = weaponImages;
  lightMap* savedLight = roomLight;

  Overlays() {
    // Three glow points and the head point on the body; the bare body has the head point only.
    bodies.colour(BODY, OVERLAY_POINT_COLOUR, 4, 10);
    bodies.colour(BODY, OVERLAY_POINT_COLOUR, 12, 20);
    bodies.colour(BODY, OVERLAY_POINT_COLOUR, 20, 30);
    // Hot spot 11 is the index the icon test looks up. The HEADLESS image is given neither this
    // spot nor coloured points, which makes it the case without a head.
    bodies.hotSpot(BODY, 11, 12, 2);
    bodies.hotSpot(BARE_BODY, 11, 12, 2);
  }
  void SetUp() override {
    setView(0, 0, 1024, 768);
    fxImages = &fx.db;
    miscImages = &misc.db;
    fireImages = &fire.db;
    weaponImages = &weapons.db;
    std::memset(static_cast<void*>(light.get()), 0, sizeof(lightMap));
    roomLight = light.get();
    lightingOn = litSpritesOn = 0;
    std::memset(&type, 0, sizeof type);
    type.bodyClass = BODY_SPRITE;
    type.scale = 1;
    // The hit box is relative to the creature's position: at (400, 400) it spans x 390 to 410 and
    // y 360 to 400, with its centre at (400, 380). The steam ranges and the beam length follow
    // from these numbers.
    type.hitBoxX = -10;
    type.hitBoxY = -40;
    type.hitBoxWidth = 20;
    type.hitBoxHeight = 40;
    for (int i = 0; i < 2; i++) {
      std::memset(static_cast<void*>(&replicas[i]), 0, sizeof(bichoClient));
      replicas[i].inUse = 1;
      // The ids are 7 and 8. They must not be 0, because the tests use a targetId of 0 to mean no
      // target.
      replicas[i].id = uint32_t(7 + i);
      replicas[i].type = &type;
      replicas[i].facing = 1;
      replicas[i].x = 400;
      replicas[i].y = 400;
      replicas[i].state = BICHO_WALKING;
    }
    // Has to follow the loop above, since pose takes its position from c->x and c->y.
    pose(BODY);
    theRoomDisplay.bichos.records = replicas.get();
    // Only the first replica is in the room's list. Weapons raises the count to 2 so that its
    // target can be found there.
    theRoomDisplay.bichos.count = 1;
    // Zeroed terrain has no solid tiles; the wall test relies on this and repeats it to remove its
    // walls.
    std::memset(&theRoomDisplay.terrain, 0, sizeof theRoomDisplay.terrain);
    curEffectManager = &theRoomDisplay.effects;
    clearEffectManager(curEffectManager);
    localReplica = nullptr;
    // A pulse fires while its cycle variable is 0, so 0.01 holds all four back. A test sets to 0
    // just the pulses it wants and must raise them again before it checks for silence.
    cycle50ms = cycle100ms = cycle250ms = cycle500ms = 0.01f;
    engineClock.total = 0;
    gameTime = 0;
    gameDt = 1.0f / 60;
  }
  // Puts the saved globals back and clears the pointers into this fixture, whose replicas, images
  // and light map are destroyed right afterwards.
  void TearDown() override {
    fxImages = savedFx;
    miscImages = savedMisc;
    fireImages = savedFire;
    weaponImages = savedWeapons;
    roomLight = savedLight;
    spriteCaptureList = nullptr;
    theRoomDisplay.bichos.records = nullptr;
    theRoomDisplay.bichos.count = 0;
    curEffectManager = nullptr;
    localReplica = nullptr;
    cycle50ms = cycle100ms = cycle250ms = cycle500ms = 0;
    gameDt = 0;
  }
  // Rebuilds c's sprite from scratch for one body image. The sprite keeps the position c had at
  // the time of the call, so moving c later does not move the sprite; updateVertices runs once
  // image, alignment and position are set.
  void pose(int image) {
    c->sprite.init();
    c->sprite.setImage(&bodies.db, image);
    c->sprite.setAlign(2, 1);
    c->sprite.setPos(c->x, c->y);
    c->sprite.updateVertices();
  }
  // Activates one slot on top of those already active, then recounts, so that effectCount agrees
  // with the timers. Two calls with different slots give a count of 2; a test that wants one
  // effect alone calls clearEffects first.
  void effect(int slot, float timer, int power = 0, float duration = 10) {
    c->effectTimer[slot] = timer;
    c->effectDuration[slot] = duration;
    c->effectPower[slot] = power;
    c->effectCount = 0;
    // A slot counts as active when its timer is anything but 0, so a negative timer would count
    // too.
    for (int k = 0; k < BICHO_EFFECT_SLOTS; k++) c->effectCount += c->effectTimer[k] != 0;
  }
  // Leaves duration and power as they were; effect overwrites both for the slot it activates next.
  void clearEffects() {
    std::memset(c->effectTimer, 0, sizeof c->effectTimer);
    c->effectCount = 0;
  }
  // Runs draw with the capture list switched on and returns copies of the sprites it recorded, in
  // drawing order. The copies stay valid when the next call resets the count. Spawned effects do
  // not show up here.
  template <typename F> std::vector<t_sprite> shoot(F draw) {
    capture->count = 0;
    spriteCaptureList = capture.get();
    draw();
    spriteCaptureList = nullptr;
    return std::vector<t_sprite>(capture->sprites, capture->sprites + capture->count);
  }
  std::vector<t_sprite> overlays() { return shoot([&] { drawBichoOverlays(c); }); }
  // Reads the first vertex alone: 0 is opaque, 1 is invisible.
  static float transparency(const t_sprite& s) { return 1 - s.opacity[0]; }
  // The fx images of a picture, in order, as text.
  std::string fxOf(const std::vector<t_sprite>& shot, const FakeImages& db) {
    // Sprites from other databases are skipped, so a test can check one kind of image amid others.
    // Each index is followed by a space, which is why the expected strings end in one: images 68,
    // 69 and 70 give "68 69 70 ".
    std::string out;
    for (const t_sprite& s : shot)
      if (db.holds(s.image)) out += std::to_string(db.indexOf(s.image)) + " ";
    return out;
  }
};

TEST_F(Overlays, EachSlotDrawsItsMarksAtTheBodysPoints) {
  type.bodyClass = BODY_SPRITE;
  struct Row {
    int slot;
    float timer;
    int power;
    const char* fx;     // the fx images drawn, in order
    const char* fires;  // the fire frames drawn
    float alpha;        // transparency of the first mark, -1 not checked
  };
  // Fixes the phase of the glow's pulsing. The cosine below is then cos(6), about 0.960, glowScale
  // is about 0.994, and the expected transparency 1 - 0.994 / 5 is about 0.801.
  engineClock.total = 0.5f;
  const float glowScale = 0.85f + 0.15f * std::cos(0.5f * 10 + 1);
  // Slot 73 appears twice because its marks fade with the time left: half transparent at 2.5,
  // opaque at 9. Slot 57 is expected to draw nothing, as it only spawns an aura on the half-second
  // pulse, which is held back here.
  const Row rows[] = {
      {5, 3, 0, "68 69 70 ", "", 1 - glowScale / 5},
      {8, 3, 0, "68 69 70 ", "", -1},
      {73, 2.5f, 0, "72 73 74 ", "", 0.5f},
      {73, 9, 0, "72 73 74 ", "", 0},
      {72, 5, 50, "", "x x x ", 0.5f},
      {94, 3, 0, "95 95 95 ", "", 0.5f},
      {39, 3, 0, "95 95 95 ", "", 0.5f},
      {80, 3, 0, "97 97 97 ", "", 0.5f},
      {57, 3, 0, "", "", -1},
  };
  for (const Row& r : rows) {
    // Without this the marks of earlier rows would be drawn along with the current one.
    clearEffects();
    effect(r.slot, r.timer, r.power);
    std::vector<t_sprite> shot = overlays();
    EXPECT_EQ(fxOf(shot, fx), r.fx) << "slot " << r.slot;
    std::string fires;
    // Fire frames are noted as a bare "x", so the number of flames is checked but not which frame
    // of the animation is showing.
    for (const t_sprite& s : shot)
      if (fire.holds(s.image)) fires += "x ";
    EXPECT_EQ(fires, r.fires) << "slot " << r.slot;
    // The empty check keeps shot[0] from being read when nothing was drawn; the string comparisons
    // above have reported that failure already.
    if (r.alpha >= 0 && !shot.empty()) EXPECT_NEAR(transparency(shot[0]), r.alpha, 1e-4) << "slot " << r.slot;
  }
  // The glows sit on the points, one a point; the spinning marks three copies 60 degrees apart.
  clearEffects();
  effect(5, 3);
  std::vector<t_sprite> glows = overlays();
  ASSERT_EQ(glows.size(), 3u);
  // The expected places come from looking up the k-th coloured point on a copy of the body sprite,
  // so they follow the points set in the constructor and the pose.
  t_sprite probe = c->sprite;
  for (int k = 0; k < 3; k++) {
    float px, py;
    ASSERT_TRUE(spriteColorSpot(probe, OVERLAY_POINT_COLOUR, &px, &py, k));
    EXPECT_FLOAT_EQ(glows[size_t(k)].x, px);
    EXPECT_FLOAT_EQ(glows[size_t(k)].y, py);
  }
  clearEffects();
  effect(94, 3);
  std::vector<t_sprite> spin = overlays();
  ASSERT_EQ(spin.size(), 3u);
  // The angles are compared as differences from the first copy, which leaves the mark's current
  // rotation out of the check.
  EXPECT_FLOAT_EQ(spin[1].angle - spin[0].angle, 60);
  EXPECT_FLOAT_EQ(spin[2].angle - spin[0].angle, 120);
  EXPECT_FLOAT_EQ(spin[0].y, c->y - 22);
  EXPECT_FLOAT_EQ(spin[0].scaleX, 0.5f);
  EXPECT_FLOAT_EQ(spin[0].scaleY, 1.0f);
  // Burning: strength 50 doubles the flames.
  clearEffects();
  effect(72, 5, 50);
  std::vector<t_sprite> fires = overlays();
  ASSERT_EQ(fires.size(), 3u);
  EXPECT_FLOAT_EQ(fires[0].scaleX, 2.0f);
}

TEST_F(Overlays, PulsesSpawnPuffsSteamAndAurasAndAZeroBoxIsItsCorner) {
  effect(5, 3);
  // Opens the quarter-second pulse alone. The puff goes into the effect manager, so the sprites
  // returned by overlays are not looked at.
  cycle250ms = 0;
  overlays();
  ASSERT_EQ(curEffectManager->count, 1) << "one puff on the quarter-second pulse";
  effectRecord* puff = effectAt(curEffectManager, 0);
  EXPECT_FLOAT_EQ(puff->alphaFrom, 0.7f);
  EXPECT_FLOAT_EQ(puff->alphaTo, 1.0f);
  EXPECT_FLOAT_EQ(puff->fadeIn, 0.85f);
  EXPECT_FLOAT_EQ(puff->ay, -4);
  cycle250ms = 0.01f;
  // The manager has to be emptied here, or the puff of the first call would still be counted and
  // the zero below could not hold.
  clearEffectManager(curEffectManager);
  overlays();
  EXPECT_EQ(curEffectManager->count, 0) << "nothing between pulses";

  // Steam: one cloud on each of the two pulses, none for a fallen body.
  clearEffects();
  effect(56, 3);
  // Both pulses are open in the same call, one cloud for each, hence the count of 2.
  cycle50ms = cycle100ms = 0;
  overlays();
  EXPECT_EQ(curEffectManager->count, 2);
  for (int i = 0; i < curEffectManager->count; i++) {
    effectRecord* e = effectAt(curEffectManager, i);
    // A record with a bichoId holds an offset from its creature, one without holds room
    // coordinates. Both are brought to room coordinates before they are checked against the hit
    // box, x 390 to 410 and y 360 to 400.
    float x = e->bichoId ? c->x + e->x : e->x, y = e->bichoId ? c->y + e->y : e->y;
    EXPECT_GE(x, c->x - 10);
    EXPECT_LT(x, c->x + 10);
    EXPECT_GE(y, c->y - 40);
    EXPECT_LT(y, c->y);
  }
  clearEffectManager(curEffectManager);
  c->state = BICHO_FALLEN;
  overlays();
  EXPECT_EQ(curEffectManager->count, 0);
  // A type without markers has a box of nothing: its steam rises from the corner.
  c->state = BICHO_WALKING;
  // With no width or height the random part of the place shrinks to nothing, which makes the
  // result exact: the offset is the corner itself, (-10, -40). Record 1 is the one stored as an
  // offset, so it is compared without adding the creature's position.
  type.hitBoxWidth = type.hitBoxHeight = 0;
  overlays();
  ASSERT_EQ(curEffectManager->count, 2);
  effectRecord* body = effectAt(curEffectManager, 1);
  EXPECT_FLOAT_EQ(body->x, -10);
  EXPECT_FLOAT_EQ(body->y, -40);

  // The view's steam takes its random parts from the view's own generators: the world's table
  // cursor and the C library's generator stay where the world left them.
  type.hitBoxWidth = 20;
  type.hitBoxHeight = 40;
  // Leaves the world's table cursor at 7, which is the value expected back after the steam has
  // been spawned.
  seedRnd(7);
  std::srand(42);
  // Takes the first number after seed 42 and then seeds again, so the same number is due next. If
  // any of the 20 calls below drew from std::rand, the later comparison would meet a different
  // one. Both steam pulses are still open, so these calls do spawn clouds.
  const int nextWorldRand = std::rand();
  std::srand(42);
  for (int i = 0; i < 20; i++) overlays();
  EXPECT_EQ(randomCursor, 7);
  EXPECT_EQ(std::rand(), nextWorldRand);

  // The colour auras on the half-second pulse, one per slot.
  clearEffectManager(curEffectManager);
  clearEffects();
  effect(57, 3);
  effect(60, 3);
  // Closes the steam pulses and opens the half-second one, so the count of 2 comes from slots 57
  // and 60.
  cycle50ms = cycle100ms = 0.01f;
  cycle500ms = 0;
  overlays();
  EXPECT_EQ(curEffectManager->count, 2);
}

TEST_F(Overlays, TheTargetMarkRisesOverABodyStandingOnItsFeet) {
  bichoClient& player = replicas[1];
  // The mark is driven by the local player's targetId, which names c by id. The player itself is
  // not in the room's list.
  localReplica = &player;
  player.targetId = c->id;
  // The same creature is drawn with both alignments: with alignY 1 the mark sits 20 px higher, at
  // 380, and with 2 it stays at the creature's own y of 400.
  for (int align : {1, 2}) {
    type.alignY = align;
    std::vector<t_sprite> shot = overlays();
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_EQ(shot[0].image, &misc.images[71]);
    EXPECT_EQ(shot[0].snap, 1);
    EXPECT_NEAR(transparency(shot[0]), 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(shot[0].y, align == 1 ? c->y - 20 : c->y);
  }
  // No replica has id 0, so this clears the target and the mark must vanish.
  player.targetId = 0;
  EXPECT_TRUE(overlays().empty());
}

// Covers bodies assembled from layers. Layers 2, 4, 6 and 8 take a mark whatever their image
// holds, while the torso in layer 0 adds marks only at coloured points it really has.
TEST_F(Overlays, ALayeredHumanoidBurnsAndFreezesAtItsLimbsEvenWithoutPoints) {
  type.bodyClass = BODY_HUMANOID;
  type.bodyImage = 2;
  // Copied from the posed sprite so that the torso keeps its position and alignment; only its
  // image is then changed to the one without coloured points.
  c->layers[0] = c->sprite;
  c->layers[0].setImage(&bodies.db, BARE_BODY);
  for (int l : {2, 4, 6, 8}) {
    c->layers[l].init();
    c->layers[l].setImage(&bodies.db, BARE_BODY);
    c->layers[l].setPos(380 + float(l), 390);
  }
  effect(72, 5, 0);
  std::vector<t_sprite> shot = overlays();
  int fires = 0;
  for (const t_sprite& s : shot) fires += fire.holds(s.image);
  EXPECT_EQ(fires, 4) << "a flame on each limb, none at points the torso lacks";
  clearEffects();
  effect(73, 2.5f);
  // The four images belong to the four limbs. When the torso gets its points, its three marks are
  // drawn first and this sequence follows unchanged.
  EXPECT_EQ(fxOf(overlays(), fx), "71 72 73 74 ");
  // With its torso's three points: one each more.
  c->layers[0].setImage(&bodies.db, BODY);
  EXPECT_EQ(fxOf(overlays(), fx), "72 73 74 71 72 73 74 ");
  clearEffects();
  effect(72, 5, 0);
  fires = 0;
  for (const t_sprite& s : overlays()) fires += fire.holds(s.image);
  // Three flames at the torso's points and four at the limbs.
  EXPECT_EQ(fires, 7);
}

// Through the draw loop: an invisible creature is not drawn, nor its glows, but its halo and
// sparkles are.
TEST_F(Overlays, AnInvisibleCreatureKeepsItsHaloAndSparkles) {
  difficulty = 1;
  type.invisible = 1;
  // Slot 5 supplies the glows 68 to 70, which must disappear with the body. Slots 81 and 40 supply
  // the halo and the sparkle, which must stay.
  effect(5, 3);
  effect(81, 3);
  effect(40, 3);
  // The quarter-second pulse stays closed, so slot 5 adds no puff and the one effect counted below
  // is the sparkle.
  cycle100ms = 0;
  std::vector<t_sprite> shot = shoot([&] { drawRoomBichos(theRoomDisplay, 0); });
  EXPECT_EQ(fxOf(shot, fx), "26 ") << "the halo alone";
  EXPECT_EQ(curEffectManager->count, 1) << "the sparkle";
  type.invisible = 0;
  clearEffectManager(curEffectManager);
  shot = shoot([&] { drawRoomBichos(theRoomDisplay, 0); });
  EXPECT_EQ(fxOf(shot, fx), "68 69 70 26 ");
  EXPECT_EQ(curEffectManager->count, 1);
}

TEST_F(Overlays, IconsStandOnTheHeadPoint) {
  // A reference, not a copy: the change to the HEADLESS image at the end of the test reaches c's
  // own sprite.
  t_sprite& s = c->sprite;
  float hx, hy;
  ASSERT_TRUE(spriteHotSpot(s, 11, &hx, &hy));
  auto icons = [&] { return shoot([&] { drawBichoStatusIcons(c, s); }); };
  struct Row {
    int slot;
    int image;
    uint32_t colour;
  };
  // The image is not always the slot number: slot 84 draws image 83.
  const Row rows[] = {{75, 75, 0x9B69E6}, {84, 83, 0x8EEFF5}, {82, 82, 0x9B69E6}, {76, 76, 0x9759FF}};
  for (const Row& r : rows) {
    clearEffects();
    effect(r.slot, 3);
    std::vector<t_sprite> shot = icons();
    ASSERT_EQ(shot.size(), 1u) << r.slot;
    EXPECT_EQ(shot[0].image, &fx.images[size_t(r.image)]);
    EXPECT_EQ(shot[0].snap, 1);
    EXPECT_EQ(shot[0].alignY, 1);
    EXPECT_FLOAT_EQ(shot[0].x, hx);
    EXPECT_FLOAT_EQ(shot[0].y, hy);
    // Only the red byte is compared. For 0x9B69E6 it is 0x9B = 155, and 155 / 255 is about 0.608.
    EXPECT_NEAR(shot[0].colorR[0], float(r.colour >> 16) / 255, 1e-3) << r.slot;
  }
  clearEffects();
  // Orbit mote: spawned, nothing drawn.
  effect(77, 3);
  EXPECT_TRUE(icons().empty());
  EXPECT_EQ(curEffectManager->count, 1);
  clearEffects();

  // The mood mark springs in its first quarter second, then stands at its scale.
  for (int mood : {3, 4, 5}) {
    c->mood = mood;
    // Mood 4 has its own image and a larger base scale; moods 3 and 5 share image 1 and 0.3.
    float b = mood == 4 ? 0.36f : 0.3f;
    c->moodTime = 0.1f;
    std::vector<t_sprite> shot = icons();
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_EQ(shot[0].image, &fx.images[mood == 4 ? 2 : 1]);
    // The swing is damped by 1 - 4t, which reaches 0 at 0.25 s. At t = 0.1 it is sin(4) * 0.6,
    // about -0.454, so with b = 0.3 the mark is about 0.345 wide and 0.255 high: it widens as it
    // flattens.
    float w = std::sin(0.1f * 40) * (1 - 0.4f);
    EXPECT_NEAR(shot[0].scaleX, b - w * b / 3, 1e-5);
    EXPECT_NEAR(shot[0].scaleY, b + w * b / 3, 1e-5);
    // Past the quarter second, so both scales must equal the base exactly.
    c->moodTime = 0.3f;
    shot = icons();
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_FLOAT_EQ(shot[0].scaleX, b);
    EXPECT_FLOAT_EQ(shot[0].scaleY, b);
  }
  // The stars of 44 circle the head; 48 blinks with game time.
  c->mood = 0;
  effect(44, 3);
  EXPECT_EQ(fxOf(icons(), fx), "24 24 24 24 ");
  clearEffects();
  effect(48, 3);
  // The mark is shown when game time times 8, cut to a whole number, is odd. At 0.3 that is 2, at
  // 0.13 it is 1.
  gameTime = 0.3f;  // 2.4: even
  EXPECT_TRUE(icons().empty());
  gameTime = 0.13f;  // 1.04: odd
  EXPECT_EQ(fxOf(icons(), fx), "27 ");
  // A frozen body shows neither mood nor these marks.
  c->state = BICHO_FROZEN;
  c->mood = 3;
  // Slot 48 is still active and in its visible phase, so the empty result covers the stars, the
  // blinking mark and the mood together.
  effect(44, 3);
  EXPECT_TRUE(icons().empty());
  // An image without head point shows no icon at all.
  c->state = BICHO_WALKING;
  // Mood 3 and slots 44 and 48 are still set as well, so the missing head point has to suppress
  // these icons along with that of slot 75.
  effect(75, 3);
  s.setImage(&bodies.db, HEADLESS);
  EXPECT_TRUE(icons().empty());
}

// ---- lights

struct Lights : Overlays {
  itemType items[8]{};
  // Indices into itemTypes.records, the form in which weaponType and heldItemType refer to an
  // item. Index 0 is kept for no item.
  enum { I_NONE, I_WEAPON, I_BOW, I_ARROW, I_LAMP, I_OFFHAND, I_HELD, I_COUNT };
  // The base SetUp clears the replicas and the type; here the item table is cleared and refilled.
  // The arrow is reached through the bow's linkedItemType, so that link has to be set after the
  // memset.
  void SetUp() override {
    Overlays::SetUp();
    std::memset(&itemTypes, 0, sizeof itemTypes);
    itemTypes.count = I_COUNT;
    itemTypes.records[I_BOW].linkedItemType = &itemTypes.records[I_ARROW];
    itemTypes.records[I_LAMP].id = 37;
    itemTypes.records[I_OFFHAND].classWord = 16;
    itemTypes.records[I_OFFHAND].glowColour = 0x123456;
    itemTypes.records[I_HELD].id = 1000;
  }
  itemType& item(int i) { return itemTypes.records[i]; }
};

TEST_F(Lights, TheLadderPicksOneColourByPriority) {
  struct Row {
    const char* what;
    // Run after a fresh SetUp, so it describes its case as changes to an otherwise plain walking
    // creature.
    std::function<void()> set;
    bool lit;
    int32_t priority;
    uint32_t colour;
    int32_t flag;
  };
  // Where several sources apply, the highest priority wins: element 12 at 30 beats the fire arrow
  // at 20, and item 37 at 100 beats both element 12 and burning. Burning weakens as its time runs
  // out: 5 of 5 gives 40, 2.5 of 5 gives 30, and a duration of 0 gives 20 without dividing by it.
  // Effect 60 turns the winner's colour white but keeps its priority, as with effect 99, which
  // stays at 50.
  const Row rows[] = {
      {"walking, nothing", [] {}, false, 0, 0, 0},
      {"effect 60 alone", [&] { effect(60, 3); }, true, 0, 0xFFFFFF, 1},
      {"a fire arrow on the bow", [&] { c->heldItemType = I_BOW; c->aimKind = 1; item(I_ARROW).damageType = 7; },
       true, 20, 0xF85500, 0},
      {"element 12 beats the fire arrow",
       [&] { c->heldItemType = I_BOW; c->aimKind = 1; item(I_ARROW).damageType = 7; c->heldElement = 12; }, true, 30,
       0xFFFFFF, 0},
      {"element 13", [&] { c->heldItemType = I_HELD; c->heldElement = 13; }, true, 10, 0xB47BD5, 0},
      {"ammunition 9", [&] { c->heldItemType = I_BOW; c->aimKind = 1; item(I_ARROW).damageType = 9; }, true, 10,
       0xB47BD5, 0},
      {"the arrow's own colour",
       [&] { c->heldItemType = I_BOW; c->aimKind = 1; item(I_ARROW).effectId = 3; item(I_ARROW).glowColour = 0x00AA00; },
       true, 15, 0x00AA00, 0},
      {"not aimed: no arrow light", [&] { c->heldItemType = I_BOW; item(I_ARROW).damageType = 7; }, false, 0, 0, 0},
      {"item 37", [&] { c->heldItemType = I_LAMP; c->heldElement = 12; }, true, 100, 0xFFFFFF, 0},
      {"a lamp in the off hand", [&] { c->offhandItem = &item(I_OFFHAND); }, true, 10, 0x123456, 1},
      {"a steady lamp", [&] { c->offhandItem = &item(I_OFFHAND); item(I_OFFHAND).flightFlags = 1 << 12; }, true, 10,
       0x123456, 0},
      {"casting fire", [&] { c->state = BICHO_CASTING; c->weaponType = I_WEAPON; item(I_WEAPON).damageClass = 18; },
       true, 40, 0xF85500, 1},
      {"casting kind 21 by bit 16",
       [&] { c->state = BICHO_CAST_REPEAT; c->weaponType = I_WEAPON; item(I_WEAPON).flightFlags = 1 << 16; }, true, 40,
       0xFFFFFF, 0},
      {"fallen", [&] { c->state = BICHO_FALLEN; }, true, 5, 0x5C2DC6, 0},
      {"effect 99", [&] { effect(99, 3); }, true, 50, 0xFFFF80, 0},
      {"type bit 14", [&] { type.displayFlags = 1u << 14; }, true, 40, 0xF85500, 1},
      {"type word 2 bit 11", [&] { type.typeFlags = 1u << 11; }, true, 100, 0xA0B6FF, 0},
      {"effect 70", [&] { effect(70, 3); }, true, 10, 0x97B9FF, 1},
      {"burning at full", [&] { effect(72, 5, 20, 5); }, true, 40, 0xF85500, 1},
      {"burning half through", [&] { effect(72, 2.5f, 20, 5); }, true, 30, 0xF85500, 1},
      {"burning of no duration", [&] { effect(72, 2.5f, 20, 0); }, true, 20, 0xF85500, 1},
      {"burning under item 37", [&] { effect(72, 5, 20, 5); c->heldItemType = I_LAMP; }, true, 100, 0xFFFFFF, 0},
      {"effect 60 over a colour", [&] { effect(60, 3); effect(99, 3); }, true, 50, 0xFFFFFF, 1},
  };
  for (const Row& r : rows) {
    // Rows change the creature, its type and the item table, so without this reset an arrow's
    // damageType from one row would light the bow of the next.
    SetUp();
    r.set();
    bichoLightChoice got{};
    bool lit = chooseBichoLight(c, &got);
    EXPECT_EQ(lit, r.lit) << r.what;
    // Priority, colour and flag are compared only when a light was both expected and chosen; a
    // mismatch has been reported by the line above.
    if (!lit || !r.lit) continue;
    EXPECT_EQ(got.priority, r.priority) << r.what;
    EXPECT_EQ(got.colour, r.colour) << r.what;
    EXPECT_EQ(got.flag, r.flag) << r.what;
  }
}

TEST_F(Lights, TheLightStaysClearOfWalls) {
  type.bodyClass = BODY_HUMANOID;
  roomTerrain& t = theRoomDisplay.terrain;
  c->x = 400;
  c->y = 400;
  float dx = 0, dy = 0;
  ASSERT_TRUE(placeBichoLight(c, &dx, &dy));
  // With nothing solid around, a humanoid's light is 32 px ahead and 38 px above its position.
  EXPECT_EQ(dx, 32);
  EXPECT_EQ(dy, -38);
  // A wall two columns ahead: pulled back 8 px a step until clear.
  setSolidTile(t, 1, (400 + 32) / 16, (400 - 38) / 16);
  // Tiles are 16 px, so this solidifies columns 27 and 26 of row 22. The light is tried at x 432
  // (column 27), 424 and 416 (both column 26), then 408 in column 25, which is clear: dx ends at
  // 8.
  setSolidTile(t, 1, (400 + 24) / 16, (400 - 38) / 16);
  ASSERT_TRUE(placeBichoLight(c, &dx, &dy));
  EXPECT_EQ(dx, 8);
  c->facing = -1;
  ASSERT_TRUE(placeBichoLight(c, &dx, &dy));
  // Facing left the light goes to x 368 in column 23, where there is no wall, so it keeps its full
  // distance.
  EXPECT_EQ(dx, -32);
  // The body's own column solid too: no light.
  c->facing = 1;
  // Column 25 also holds the creature's own x of 400, so pulling the light back any further cannot
  // clear it.
  setSolidTile(t, 1, (400 + 8) / 16, (400 - 38) / 16);
  EXPECT_FALSE(placeBichoLight(c, &dx, &dy));
  // On a ladder the light goes straight up and down.
  std::memset(&t, 0, sizeof t);
  c->state = BICHO_ON_LADDER;
  setSolidTile(t, 1, 400 / 16, (400 - 38) / 16);
  ASSERT_TRUE(placeBichoLight(c, &dx, &dy));
  EXPECT_EQ(dx, 0);
  // The light starts at y 362 in solid row 22, which covers 352 to 367. One step of 8 px takes it
  // to 370 in row 23, which is clear.
  EXPECT_EQ(dy, -38 + 8) << "a step of 8 px below the wall tile";
  // Crouching with a lamp in the off hand and nothing solid below: the light sinks to 24.
  std::memset(&t, 0, sizeof t);
  c->state = BICHO_CROUCHING;
  ASSERT_TRUE(placeBichoLight(c, &dx, &dy));
  EXPECT_EQ(dy, -1);
  c->offhandItem = &item(I_OFFHAND);
  ASSERT_TRUE(placeBichoLight(c, &dx, &dy));
  // Without the lamp the crouching creature's light stayed at -1, so the drop depends on the item
  // in the off hand as well as on the state.
  EXPECT_EQ(dy, 24);
  c->offhandItem = nullptr;
  // A sprite creature's at -2; word one bit 22 moves it behind the body.
  c->state = BICHO_WALKING;
  type.bodyClass = BODY_SPRITE;
  type.displayFlags = 1u << 22;
  ASSERT_TRUE(placeBichoLight(c, &dx, &dy));
  EXPECT_EQ(dy, -2);
  // The creature faces right, so a negative dx is behind it.
  EXPECT_EQ(dx, -16);
  // A place far above the room, as another machine's record may give it: given up, not searched.
  type.displayFlags = 0;
  c->state = BICHO_ON_LADDER;
  // The terrain is empty here, so it is the position alone that makes both searches fail: the
  // vertical one on the ladder and the horizontal one while walking.
  c->y = -1e9f;
  EXPECT_FALSE(placeBichoLight(c, &dx, &dy));
  c->state = BICHO_WALKING;
  EXPECT_FALSE(placeBichoLight(c, &dx, &dy));
}

TEST_F(Lights, TheUpdatePassAddsOneLightPerVisibleCreature) {
  effect(99, 3);
  // Starts a new frame with no dynamic lights, so the count below is that of this pass alone.
  beginLightFrame(light.get());
  // With this flag set drawRoomBichos adds lights. TearDown does not reset it, so it is put back
  // before the assertion, which can leave the test early.
  roomUpdatePass = 1;
  drawRoomBichos(theRoomDisplay, 0);
  roomUpdatePass = 0;
  ASSERT_EQ(light->dynamicLights.count, 1);
  // The leading :: is needed because the fixture has a member named light, which hides the type of
  // that name.
  const ::light& l = light->dynamicLights.records[0];
  EXPECT_EQ(l.colour, 0xFFFF80u);
  EXPECT_EQ(l.radius, 150);
  EXPECT_EQ(l.kind, 2u);
  // Asleep creatures are not visible: no light.
  c->state = BICHO_ASLEEP;
  // Effect 99 is still active, so the absence of a light is due to the sleeping state.
  beginLightFrame(light.get());
  roomUpdatePass = 1;
  drawRoomBichos(theRoomDisplay, 0);
  roomUpdatePass = 0;
  EXPECT_EQ(light->dynamicLights.count, 0);
}

// ---- held-weapon effects

struct Weapons : Lights {
  // Gives c a weapon in mid-cast and a target 200 px to its right. It runs after Lights::SetUp,
  // which would clear these fields.
  void SetUp() override {
    Lights::SetUp();
    c->weaponType = I_WEAPON;
    c->state = BICHO_CASTING;
    bichoClient& target = replicas[1];
    target.x = 600;
    target.y = 400;
    theRoomDisplay.bichos.count = 2;
    c->targetId = target.id;
    // A swing duration of 1 makes the numbers easy to follow: stateTimer runs from 1 down to 0 and
    // the progress is 1 - stateTimer.
    item(I_WEAPON).extraAttackDelay = 1;
    // For the beam subtypes this is the index of the beam's image in the weapon database.
    item(I_WEAPON).trailParam1 = 150;
  }
  // Draws from the fixed point (400, 380). A non-zero x2 adds a second point at the same height; 0
  // passes (0, 0), which stands for no second point.
  std::vector<t_sprite> held(float x2 = 0) { return shoot([&] { drawHeldItemEffects(c, 400, 380, x2, x2 ? 380 : 0); }); }
};

TEST_F(Weapons, BeamsReachTheirTarget) {
  // Target's box centre: (600, 380); the beam leaves (400, 380): 200 px.
  item(I_WEAPON).subtype = 43;
  // Bit 20 turns the elemental glows off, so the sprites captured here are the beam's alone.
  item(I_WEAPON).flightFlags = 1 << 20;
  const float iw = 32;
  struct Row {
    float timer, length;
  };
  // Subtype 43 grows with the swing: 200 px times the progress gives 0, 100 and 200. The image is
  // 32 px wide, so the 100 px beam has a scaleX of 3.125.
  for (Row r : {Row{1, 0}, Row{0.5f, 100}, Row{0, 200}}) {
    c->stateTimer = r.timer;
    std::vector<t_sprite> shot = held();
    ASSERT_EQ(shot.size(), 1u) << r.timer;
    EXPECT_EQ(shot[0].image, &weapons.images[150]);
    EXPECT_NEAR(shot[0].scaleX * iw, r.length, 0.01) << r.timer;
    EXPECT_EQ(shot[0].alignX, 0);
    EXPECT_EQ(shot[0].alignY, 2);
  }
  item(I_WEAPON).subtype = 45;
  // Subtype 43 would have no length at this timer value, while 45 spans the full 200 px from the
  // start.
  c->stateTimer = 1;
  std::vector<t_sprite> full = held();
  ASSERT_EQ(full.size(), 1u);
  EXPECT_NEAR(full[0].scaleX * iw, 200, 0.01);
  // 46: faded in and out, then two scrolled passes.
  item(I_WEAPON).subtype = 46;
  c->stateTimer = 0.9f;  // progress 0.1
  // Three sprites: the faded beam first, at half height, then the two scrolled passes. At progress
  // 0.1 the first has an opacity of 0.4, and halfway through the swing it is opaque.
  std::vector<t_sprite> fade = held();
  ASSERT_EQ(fade.size(), 3u);
  EXPECT_NEAR(transparency(fade[0]), 0.6f, 1e-4);
  EXPECT_FLOAT_EQ(fade[0].scaleY, 0.5f);
  EXPECT_FLOAT_EQ(fade[2].scaleY, 1.0f);
  c->stateTimer = 0.5f;
  EXPECT_NEAR(transparency(held()[0]), 0, 1e-4);
  // 51: a bolt on the 50 ms pulse, nothing drawn.
  item(I_WEAPON).subtype = 51;
  cycle50ms = 0;
  EXPECT_TRUE(held().empty());
  // The bolt is made of spawned effects, so it is found in the manager and not among the captured
  // sprites.
  EXPECT_GT(curEffectManager->count, 0);
  // No target, or a beam image the weapons lack: no beam.
  item(I_WEAPON).subtype = 45;
  c->targetId = 0;
  EXPECT_TRUE(held().empty());
  c->targetId = replicas[1].id;
  // The weapon database here has 200 images, so this index is past its end and the beam has to be
  // dropped before any image is read.
  item(I_WEAPON).trailParam1 = 5000;
  EXPECT_TRUE(held().empty());
  // The beam's scale is its length divided by the image width, so an image with no width has no
  // usable scale.
  weapons.images[150].right = 0;
  item(I_WEAPON).trailParam1 = 150;
  EXPECT_TRUE(held().empty()) << "an image of no width";
  // No swing duration: the beam at its full length.
  weapons.images[150].right = 32;
  item(I_WEAPON).subtype = 43;
  // There is no duration to divide by, and the progress counts as complete. With a duration of 1
  // the same timer value gave a length of 0.
  item(I_WEAPON).extraAttackDelay = 0;
  c->stateTimer = 1;
  std::vector<t_sprite> zero = held();
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_NEAR(zero[0].scaleX * iw, 200, 0.01);
}

TEST_F(Weapons, ElementGlowsByKind) {
  item(I_WEAPON).extraAttackDelay = 1;  // n = 2 flares
  c->stateTimer = 0.7f;                 // s = 0.7 and 0.2
  struct Row {
    int kind;
    const char* fx;
    bool two;
  };
  // Only kind 20 is drawn with a second point: two flares at two points give four 10s, followed by
  // one 11 for each point. For kind 18 the two 13s are the flares and the rest stays even without
  // any, as the case of no duration below shows.
  const Row rows[] = {
      {20, "10 10 10 10 11 11 ", true},
      {18, "13 13 20 6 ", false},
      {19, "13 13 12 6 ", false},
      {21, "6 11 24 24 24 24 ", false},
      {22, "24 6 ", false},
      {23, "6 26 24 ", false},
      {24, "26 ", false},
      {25, "46 46 11 24 24 24 24 ", false},
  };
  for (const Row& r : rows) {
    item(I_WEAPON).damageClass = r.kind;
    item(I_WEAPON).flightFlags = 0;
    EXPECT_EQ(fxOf(held(r.two ? 420 : 0), fx), r.fx) << "kind " << r.kind;
  }
  // Kind 20's flares turn by the timer and their number, and alternate their colour.
  item(I_WEAPON).damageClass = 20;
  std::vector<t_sprite> shot = held(420);
  ASSERT_GE(shot.size(), 4u);
  EXPECT_FLOAT_EQ(shot[0].scaleX, 0.7f);
  // The captured order is first flare at both points, then second flare at both. With s = 0.7 the
  // turn is 35 degrees: -35 at the first point, +35 at the second, so the two ends spin opposite
  // ways. The second flare adds 130, giving -165.
  EXPECT_FLOAT_EQ(shot[0].angle, -(50 * 0.7f));
  EXPECT_FLOAT_EQ(shot[1].angle, -(0 - 50 * 0.7f));
  EXPECT_FLOAT_EQ(shot[2].angle, -(50 * 0.7f + 130));
  // The two colours are close: 0xD5 is about 0.835 and 0xD8 about 0.847. The tolerance of 0.001 is
  // tight enough to tell them apart.
  EXPECT_NEAR(shot[0].colorB[0], float(0xD5) / 255, 1e-3);
  EXPECT_NEAR(shot[2].colorB[0], float(0xD8) / 255, 1e-3);
  EXPECT_FLOAT_EQ(shot[1].x, 420);
  // Bit 20: no glows at all; bit 31 adds the triple ring and its core.
  item(I_WEAPON).flightFlags = 1 << 20;
  EXPECT_TRUE(held().empty());
  item(I_WEAPON).damageClass = 24;
  // Shifted as unsigned and then converted, because flightFlags is signed and bit 31 is its sign
  // bit. Kind 24 alone draws a single 26, so the three further 26s and the 24 come from this bit.
  item(I_WEAPON).flightFlags = int32_t(1u << 31);
  EXPECT_EQ(fxOf(held(), fx), "26 26 26 26 24 ");
  // No swing duration: no flares; a long one still at most two.
  item(I_WEAPON).damageClass = 18;
  item(I_WEAPON).flightFlags = 0;
  item(I_WEAPON).extraAttackDelay = 0;
  EXPECT_EQ(fxOf(held(), fx), "20 6 ");
  // A flare count that simply grew with the duration would not fit an int here. The expected lists
  // show it capped: one flare at timer 1e6, two at 3.2, with 20 and 6 after them as before.
  item(I_WEAPON).extraAttackDelay = 1e30f;
  c->stateTimer = 1e6f;
  EXPECT_EQ(fxOf(held(), fx), "13 20 6 ");
  c->stateTimer = 3.2f;
  EXPECT_EQ(fxOf(held(), fx), "13 13 20 6 ");
  // Without a weapon nothing.
  c->weaponType = 0;
  EXPECT_TRUE(held().empty());
}

}  // namespace
