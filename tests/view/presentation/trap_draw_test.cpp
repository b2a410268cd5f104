// What the draw passes make of traps and sprite creatures: spikes in their four orientations
// and phases with the flash lines, the armed mark, the springboard's jaws, the trap machines and
// the reveal mark; a sprite creature's angle, growth, wings with their flap sound, violet trail,
// lamp spot and the weapon effects it casts from hot spot 6.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/editors/editor.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/body_replicas.h"
#include "game/session/loop/game.h"
#include "game/rules/base/game_utils.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/view/room/lighting.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/rules/world/world_map.h"
#include "tests/common/fake_images.h"
#include "tests/common/test_support.h"

namespace {

// Only the call's kind and its first argument are kept, which is enough to tell which sound was
// played at a place.
struct SoundCall {
  int32_t kind, id;
};
std::vector<SoundCall> sounds;
// SetUp installs this as the sound hook and TearDown removes it. The list is shared by the tests,
// so SetUp also empties it.
void recordSound(int32_t kind, int32_t a, int32_t, int32_t, int32_t, int32_t) { sounds.push_back({kind, a}); }

// The body is image 1 of the set, and the tests name a creature's other parts relative to it, such
// as BASE + 2 for a wing.
constexpr int BASE = 1;

// The fixture swaps the global image sets, light map and room display records for its own, then
// draws the first replica through draw2() or draw3() and checks the captured sprites. Lights and
// effects do not show in the capture; tests read them from light and curEffectManager.
struct TrapDraw : ::testing::Test {
  TempWorkDir dir;
  FakeImages set{12, 10, 40};
  FakeImages misc{100, 16, 16};
  FakeImages fx{100, 32, 32};
  FakeImages weapons{8, 8, 8};
  bichoType type{};
  // The first replica is the one drawn. The second serves as the target or as the local player
  // where a test needs one.
  std::unique_ptr<bichoClient[]> replicas = std::make_unique<bichoClient[]>(2);
  bichoClient* c = &replicas[0];
  std::unique_ptr<t_spriteCapture> capture = std::make_unique<t_spriteCapture>();
  // These members take their values when the fixture is constructed, before SetUp replaces the
  // globals, and TearDown puts them back from here.
  t_idb *savedMisc = miscImages, *savedFx = fxImages, *savedWeapons = weaponImages;
  lightMap* savedLight = roomLight;
  t_idb savedSet = bichoImageSets.sets[0];
  int32_t savedSetCount = bichoImageSets.count;
  std::unique_ptr<lightMap> light = std::make_unique<lightMap>();

  TrapDraw() {
    // The drawing code finds places on the body by coloured pixels and numbered hot spots, so the
    // fake image must carry them. The pixel 0xFF8800 is the lamp whose colour is looked for among
    // the lights; hot spot 6 is where casts and aiming start.
    set.colour(BASE, 0xCF2D2D, 2, 10);
    set.colour(BASE, 0xE35050, 8, 10);
    set.colour(BASE, 0xFF8800, 5, 5);
    set.hotSpot(BASE, 6, 9, 20);
  }
  void SetUp() override {
    setView(0, 0, 1024, 768);
    miscImages = &misc.db;
    fxImages = &fx.db;
    bichoImageSets.sets[0] = set.db;  // the pattern poses the body from the type's image set
    if (bichoImageSets.count < 1) bichoImageSets.count = 1;
    weaponImages = &weapons.db;
    std::memset(static_cast<void*>(light.get()), 0, sizeof(lightMap));
    roomLight = light.get();
    lightingOn = litSpritesOn = 0;
    std::memset(&type, 0, sizeof type);
    type.scale = 1;
    type.imageIndex = BASE;
    // At 500, 480 this box spans x 495 to 505 and y 460 to 480, so the replica's position is the
    // middle of its lower edge.
    type.hitBoxX = -5;
    type.hitBoxWidth = 10;
    type.hitBoxY = -20;
    type.hitBoxHeight = 20;
    for (int i = 0; i < 2; i++) {
      std::memset(static_cast<void*>(&replicas[i]), 0, sizeof(bichoClient));
      replicas[i].inUse = 1;
      // The ids are 3 and 4, never 0, because a targetId of 0 stands for no target.
      replicas[i].id = uint32_t(3 + i);
      replicas[i].type = &type;
      replicas[i].imageSet = &set.db;
      replicas[i].x = 500;
      replicas[i].y = 480;
      replicas[i].facing = 1;
    }
    // The room display only borrows these records. TearDown must clear the pointer and the count
    // before the fixture frees the array, or the global would point at freed memory.
    theRoomDisplay.bichos.records = replicas.get();
    theRoomDisplay.bichos.count = 2;
    theRoomDisplay.trapReveal = 0;
    std::memset(&theRoomDisplay.terrain, 0, sizeof theRoomDisplay.terrain);
    curEffectManager = &theRoomDisplay.effects;
    clearEffectManager(curEffectManager);
    gEditor.running = 0;
    localReplica = nullptr;
    engineClock.total = 1;
    engineClock.dt = 1.0f / 60;
    gameDt = 1.0f / 60;
    // A value of 0 stands for the moment of the pulse, so 0.01 keeps pulsed effects out of draws
    // that do not ask for them.
    cycle50ms = cycle100ms = 0.01f;
    sounds.clear();
    soundCallHook = recordSound;
  }
  void TearDown() override {
    bichoImageSets.sets[0] = savedSet;
    bichoImageSets.count = savedSetCount;
    miscImages = savedMisc;
    fxImages = savedFx;
    weaponImages = savedWeapons;
    roomLight = savedLight;
    theRoomDisplay.bichos.records = nullptr;
    theRoomDisplay.bichos.count = 0;
    theRoomDisplay.trapReveal = 0;
    curEffectManager = nullptr;
    soundCallHook = nullptr;
    gEditor.running = 0;
    // The pass flags, the editor flag and gameDt are globals that tests change midway, so they are
    // put back here even when a fatal assertion ended the test early.
    roomUpdatePass = silhouettePass = 0;
    gameDt = 0;
  }
  // The capture list is hooked in only around the one draw call and its count restarts at 0, so
  // the result holds just that call's sprites in drawing order. It is a copy, which a later draw
  // cannot overwrite.
  std::vector<t_sprite> draw2() {
    capture->count = 0;
    spriteCaptureList = capture.get();
    drawBodyClass2(c);
    spriteCaptureList = nullptr;
    return std::vector<t_sprite>(capture->sprites, capture->sprites + capture->count);
  }
  std::vector<t_sprite> draw3() {
    capture->count = 0;
    spriteCaptureList = capture.get();
    drawBodyClass3(c);
    spriteCaptureList = nullptr;
    return std::vector<t_sprite>(capture->sprites, capture->sprites + capture->count);
  }
  // The update pass runs without a capture list; its outcome is read from the light map and the
  // effect manager.
  void update3() {
    roomUpdatePass = 1;
    drawBodyClass3(c);
    roomUpdatePass = 0;
  }
  // Sprites store opacity per corner, while the expected values are given as transparency, its
  // complement: an opacity of 0.6 reads as 0.4.
  static float transparency(const t_sprite& s, int k = 0) { return 1 - s.opacity[k]; }
};

TEST_F(TrapDraw, SpikesInTheirFourOrientationsAndPhases) {
  type.bodyClass = BODY_FIXED;
  // dx and dy are the step from one spike to the next, so x0 = 490 with dx = 10 expects spikes at
  // 490, 500 and 510. The flash lines advance by the same step. The last four values are the
  // line's transparency at each corner.
  struct Row {
    int32_t kind, phase;
    float timer;
    // The three spikes' places (x then y) and the flash lines' first place.
    float x0, y0, dx, dy;
    int alignX, alignY, flipX, flipY;
    float lineX, lineY;
    float corners[4];
  };
  // At timer 0.9 this gives 0.4, the transparency at the visible end of a flash line. The other
  // end has 1 and is invisible, so each line fades out along its length, and the order of the
  // corners tells which way.
  const float v = (1 - 0.9f) * 4;
  const Row rows[] = {
      {21, 1, 0.5f, 490, 480 + 10 + 4, 10, 0, 2, 1, 0, 0, 0, 0, {}},
      {22, 1, 0.5f, 490, 480 - 26 - 10 + 10, 10, 0, 2, 1, 0, 1, 0, 0, {}},
      {23, 1, 0.5f, 500 + 18 - 40 + 10 + 4, 450, 0, 10, 0, 2, 0, 0, 0, 0, {}},
      {24, 1, 0.5f, 500 - 22 - 10 - 4, 450, 0, 10, 0, 2, 1, 0, 0, 0, {}},
      {21, 2, 0.9f, 490, 484, 10, 0, 2, 1, 0, 0, 490, 484 - 36, {v, v, 1, 1}},
      {22, 2, 0.9f, 490, 464, 10, 0, 2, 1, 0, 1, 490, 464 - 44, {1, 1, v, v}},
      {23, 2, 0.9f, 482, 450, 0, 10, 0, 2, 0, 0, 486, 450, {v, 1, 1, v}},
      {24, 2, 0.9f, 474, 450, 0, 10, 0, 2, 1, 0, 470, 450, {1, v, v, 1}},
  };
  for (const Row& r : rows) {
    type.moveType = r.kind;
    // For a trap, aimKind carries the phase and aimTime the timer.
    c->aimKind = r.phase;
    c->aimTime = r.timer;
    std::vector<t_sprite> shot = draw2();
    const std::string what = "kind " + std::to_string(r.kind) + " phase " + std::to_string(r.phase);
    // In phase 2 each spike is followed by its flash line, so spikes sit at indexes 0, 2, 4 and
    // lines at 1, 3, 5. In phase 1 there are only the three spikes.
    ASSERT_EQ(shot.size(), r.phase == 2 ? 6u : 3u) << what;
    for (int i = 0; i < 3; i++) {
      const t_sprite& s = shot[size_t(r.phase == 2 ? 2 * i : i)];
      EXPECT_EQ(set.indexOf(s.image), BASE) << what;
      EXPECT_FLOAT_EQ(s.x, r.x0 + r.dx * float(i)) << what;
      EXPECT_FLOAT_EQ(s.y, r.y0 + r.dy * float(i)) << what;
      EXPECT_EQ(s.alignX, r.alignX) << what;
      EXPECT_EQ(s.alignY, r.alignY) << what;
      EXPECT_EQ(s.flipX, r.flipX) << what;
      EXPECT_EQ(s.flipY, r.flipY) << what;
      if (r.phase != 2) continue;
      const t_sprite& line = shot[size_t(2 * i + 1)];
      // A flash line is a plain coloured quad without an image. It stands 3 wide and 40 high for
      // kinds 21 and 22, and lies 40 wide and 3 high for 23 and 24.
      EXPECT_EQ(line.image, nullptr) << what;
      EXPECT_EQ(line.snap, 1);
      EXPECT_FLOAT_EQ(line.x, r.lineX + r.dx * float(i)) << what;
      EXPECT_FLOAT_EQ(line.y, r.lineY + r.dy * float(i)) << what;
      bool upright = r.kind == 21 || r.kind == 22;
      EXPECT_FLOAT_EQ(line.width, upright ? 3 : 40) << what;
      EXPECT_FLOAT_EQ(line.height, upright ? 40 : 3) << what;
      for (int k = 0; k < 4; k++) EXPECT_NEAR(transparency(line, k), r.corners[k], 1e-5) << what << " corner " << k;
    }
  }
  // Armed at timer 0: the armed mark alone, image 5 of the set.
  type.moveType = 21;
  c->aimKind = 0;
  c->aimTime = 0;
  std::vector<t_sprite> armed = draw2();
  ASSERT_EQ(armed.size(), 1u);
  EXPECT_EQ(set.indexOf(armed[0].image), 5);
  EXPECT_FLOAT_EQ(armed[0].x, 500);
  EXPECT_FLOAT_EQ(armed[0].y, 480);
  // Reset to 2.0 and armed again: nothing until the world's record.
  c->aimTime = 2.0f;
  EXPECT_TRUE(draw2().empty());
}

TEST_F(TrapDraw, SpringboardJawsMachinesAndTheRevealMark) {
  type.bodyClass = BODY_FIXED;
  type.moveType = 25;
  struct Row {
    int phase;
    float timer, angle, scaleX;
  };
  // The jaws go from 0 degrees through 67.5 at timer 0.5 to 90 when open, and stretch from 1 to
  // 1.2 on the way. They sit 4 to each side of x 500 and turn by opposite angles, the second one
  // mirrored.
  for (Row r : {Row{0, 0, 0, 1}, Row{1, 0.5f, 90 - 22.5f, 1.15f}, Row{2, 0, 90, 1.2f}}) {
    c->aimKind = r.phase;
    c->aimTime = r.timer;
    std::vector<t_sprite> shot = draw2();
    ASSERT_EQ(shot.size(), 3u);
    EXPECT_EQ(set.indexOf(shot[0].image), BASE + 1);
    EXPECT_EQ(set.indexOf(shot[1].image), BASE);
    EXPECT_FLOAT_EQ(shot[1].x, 496);
    EXPECT_FLOAT_EQ(shot[2].x, 504);
    EXPECT_FLOAT_EQ(shot[1].angle, -r.angle) << r.phase;
    EXPECT_FLOAT_EQ(shot[2].angle, r.angle) << r.phase;
    EXPECT_EQ(shot[2].flipX, 1);
    EXPECT_NEAR(shot[1].scaleX, r.scaleX, 1e-5) << r.phase;
  }
  // Machines: their image while armed; the editor's outline marks them.
  for (int kind : {26, 27}) {
    type.moveType = kind;
    c->aimTime = 0;
    std::vector<t_sprite> shot = draw2();
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_EQ(set.indexOf(shot[0].image), BASE);
    c->aimTime = 1;
    EXPECT_TRUE(draw2().empty());
    // The outline's lines are not looked for in the capture but counted as draw calls. The number
    // is taken after the empty draw above, so the next draw must add 0 and the one with the editor
    // running exactly 4.
    uint32_t before = renderStats.drawCalls;
    draw2();
    EXPECT_EQ(renderStats.drawCalls, before) << "no outline without the editor";
    gEditor.running = 1;
    draw2();
    EXPECT_EQ(renderStats.drawCalls, before + 4) << "four lines of the outline";
    gEditor.running = 0;
  }
  // The reveal mark over every trap, in the drawing passes only.
  theRoomDisplay.trapReveal = 1;
  // A timer of 1 keeps the machine's own image away, so the one sprite captured must be the mark.
  c->aimTime = 1;
  std::vector<t_sprite> shot = draw2();
  ASSERT_EQ(shot.size(), 1u);
  EXPECT_EQ(misc.indexOf(shot[0].image), 67);
  // The cosine of 10 radians is about -0.839, so the mark is expected near y 471.48.
  EXPECT_NEAR(shot[0].y, 480 - 6 + 3 * std::cos(10.0f), 1e-4);
  // The two flags are raised one after the other, never together, so each is shown to suppress the
  // mark by itself.
  silhouettePass = 1;
  EXPECT_TRUE(draw2().empty());
  silhouettePass = 0;
  roomUpdatePass = 1;
  EXPECT_TRUE(draw2().empty());
  roomUpdatePass = 0;
}

TEST_F(TrapDraw, SpriteCreaturesTakeTheirFlagsParts) {
  type.bodyClass = BODY_SPRITE;
  type.moveType = 4;  // stands: the pose stays the body image
  c->sprite.init();
  c->sprite.setImage(&set.db, BASE);
  c->sprite.setAlign(2, 1);
  c->sprite.setPos(c->x, c->y);
  std::vector<t_sprite> kept;
  // The returned pointer looks into kept, which holds the vector alive. The next call replaces
  // that vector, so a pointer must be used before body() is called again. The x is compared as
  // well, because another part may use the body's image at a different place.
  auto body = [&](std::vector<t_sprite> shot) -> const t_sprite* {
    kept = std::move(shot);
    for (const t_sprite& s : kept)
      if (s.image == &set.images[BASE] && s.x == c->sprite.x) return &s;
    return nullptr;
  };
  // Rolling: its angle follows its x.
  type.typeFlags = 1u << 24;
  type.speedParam4 = 20;
  const t_sprite* b = body(draw3());
  ASSERT_NE(b, nullptr);
  // The expected angle is -2500 degrees: it is not wrapped into one turn.
  EXPECT_FLOAT_EQ(b->angle, 500 * -100.0f / 20);
  // Growing while it attacks.
  type.typeFlags = 1u << 28;
  type.scale = 2;
  c->state = BICHO_CASTING;
  c->stateTimer = 0.5f;
  std::vector<t_sprite> grown = draw3();
  b = body(grown);
  ASSERT_NE(b, nullptr);
  // At timer 0.5 the growth factor comes to 1 * 0.25 + 0.75 = 1, so the body has just the type's
  // scale of 2.
  EXPECT_FLOAT_EQ(b->scaleX, ((1.5f - 0.5f) * 0.25f + 0.75f) * 2);
  type.scale = 1;
  type.typeFlags = 0;
  // Facing the player, unless there is none.
  type.displayFlags = 1u << 23;
  c->state = BICHO_WALKING;
  b = body(draw3());
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(b->angle, 0);
  localReplica = &replicas[1];
  replicas[1].x = 500;
  replicas[1].y = 380;
  b = body(draw3());
  ASSERT_NE(b, nullptr);
  // Adding 720 before the remainder lifts a negative angle above zero, so -270 and 90 compare as
  // equal.
  EXPECT_NEAR(std::fmod(b->angle + 720, 360), 90, 1e-3) << "minus the direction to the player above";
  localReplica = nullptr;
  type.displayFlags = 0;
  // Attacking a target on its left: it turns to it.
  c->state = BICHO_CASTING;
  c->targetId = replicas[1].id;
  // The target stands at x 300 and the creature at 500 still has facing 1, so the flip can only
  // come from the attack.
  replicas[1].x = 300;
  replicas[1].y = 480;
  b = body(draw3());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->flipX, 1);
  c->state = BICHO_WALKING;

  // Slow wings: one behind, one in front; the flap once per rise through -0.3.
  type.displayFlags = 1u << 29;
  type.spawnSound = 77;
  std::vector<t_sprite> winged = draw3();
  int wings = 0;
  for (const t_sprite& s : winged) wings += s.image == &set.images[BASE + 2];
  EXPECT_EQ(wings, 2);
  int flaps = 0;
  // One beat lasts about 1.047 s, so the 240 frames of 1/60 s hold about 3.8 beats. Depending on
  // where the first one falls, 3 or 4 flaps are heard.
  const float period = float(2 * M_PI / 6);
  for (int f = 0; f < 240; f++) {
    engineClock.total = 1 + float(f) / 60;
    sounds.clear();
    draw3();
    // Each moment is drawn a second time as a silhouette before the sounds are counted. If that
    // pass flapped too, the total would exceed 4.
    silhouettePass = 1;
    draw3();
    silhouettePass = 0;
    for (const SoundCall& s : sounds) flaps += s.kind == SOUND_CALL_PLAY_AT && s.id == 77;
  }
  EXPECT_GE(flaps, 3);
  EXPECT_LE(flaps, 4) << "about one beat every " << period << " s over 4 s";
  type.displayFlags = 0;
  type.spawnSound = 0;

  // The lamp spot lights the room in the update pass.
  type.moveType = 4;
  beginLightFrame(light.get());
  update3();
  bool lamp = false;
  for (int i = 0; i < light->dynamicLights.count; i++) lamp = lamp || light->dynamicLights.records[i].colour == 0xFF8800;
  EXPECT_TRUE(lamp);

  // Kind 5 leaves a violet glow every 0.15 s of its own time.
  type.moveType = 5;
  clearEffectManager(curEffectManager);
  // A kind 5 creature's own time advances by gameDt with each draw, so twelve draws make 0.6 s
  // without touching the engine clock.
  gameDt = 0.05f;
  for (int f = 0; f < 12; f++) draw3();
  EXPECT_EQ(curEffectManager->count, 3) << "0.6 s: a glow at each passing of 0.15 s";
  c->state = BICHO_FROZEN;
  // The glows of the walking creature must go first, so that a count of 0 after the same twelve
  // draws shows that a frozen one leaves none.
  clearEffectManager(curEffectManager);
  for (int f = 0; f < 12; f++) draw3();
  EXPECT_EQ(curEffectManager->count, 0);
  c->state = BICHO_WALKING;

  // The after-image: an effect copying the body, a quarter second long.
  type.moveType = 4;
  type.typeFlags = 1u << 5;
  clearEffectManager(curEffectManager);
  draw3();
  ASSERT_EQ(curEffectManager->count, 1);
  effectRecord* after = effectAt(curEffectManager, 0);
  EXPECT_FLOAT_EQ(after->life, 0.25f);
  EXPECT_FLOAT_EQ(after->alphaFrom, 0.5f);
  EXPECT_EQ(after->sprite.image, &set.images[BASE]);
  type.typeFlags = 0;

  // Casting: the weapon's effects from hot spot 6.
  std::memset(&itemTypes, 0, sizeof itemTypes);
  // heldItemType 1 names record 1, so the count must be at least 2 for that record to be in range.
  itemTypes.count = 2;
  itemTypes.records[1].damageClass = 24;
  c->heldItemType = 1;  // a sprite creature's cast
  c->state = BICHO_CASTING;
  c->targetId = 0;
  std::vector<t_sprite> cast = draw3();
  bool glow = false;
  for (const t_sprite& s : cast) glow = glow || s.image == &fx.images[26];
  EXPECT_TRUE(glow);
}

// One row per flag feature: the parts drawn beside the body, by their image.
TEST_F(TrapDraw, EachFlagFeatureDrawsItsParts) {
  type.bodyClass = BODY_SPRITE;
  set.colour(BASE, 0x0CFF00, 5, 30);
  set.hotSpot(BASE, 10, 5, 15);
  set.colour(BASE, 0xFFEB64, 1, 1);
  set.colour(BASE, 0x716305, 9, 39);
  // Every case needs a fresh pose, since drawing leaves its angle, scale and flip in the replica's
  // sprite. The vertices are updated as well, because a hot spot is read from the sprite further
  // down before any draw.
  auto posed = [&] {
    c->sprite.init();
    c->sprite.setImage(&set.db, BASE);
    c->sprite.setAlign(2, 1);
    c->sprite.setPos(c->x, c->y);
    c->sprite.updateVertices();
  };
  // Labels of a picture: "b" the body's image, "b+n" the set's base + n, "fN" an fx image.
  auto labels = [&](const std::vector<t_sprite>& shot) {
    std::string out;
    std::string last;
    int run = 0;
    // Before the first sprite run is still 0, so this first flush writes nothing.
    auto flush = [&] {
      if (run) out += last + (run > 1 ? "x" + std::to_string(run) : "") + " ";
    };
    for (const t_sprite& s : shot) {
      std::string l;
      int k = set.indexOf(s.image);
      // A negative index means the image is not in that collection. The creature's set is asked
      // first, then the fx images.
      if (k >= 0) l = k == BASE ? "b" : "b+" + std::to_string(k - BASE);
      else if (int f = fx.indexOf(s.image); f >= 0) l = "f" + std::to_string(f);
      else l = "?";
      if (l == last) {
        run++;
        continue;
      }
      flush();
      last = l;
      run = 1;
    }
    flush();
    return out;
  };
  // The function sets only what differs from the plain creature; the loop restores the defaults
  // before calling it.
  struct Row {
    const char* what;
    std::function<void()> set;
    const char* parts;
  };
  gameTime = 0.01f;  // kind 8's light image 40
  const Row rows[] = {
      {"plain", [] {}, "b "},
      {"kind 27 resetting", [&] { type.moveType = 27; c->state = 22; c->stateTimer = 2; }, "b+1x2 b b+1 "},
      {"kind 27 with its pads",
       [&] {
         type.moveType = 27;
         c->state = 0;
         c->vy = -1;
         // Both pieces share the offset 5 within their strip of ROOM_ROWS cells, in strips 3 and
         // 9. The loop clears the terrain again before the next row.
         theRoomDisplay.terrain.piezas[3 * ROOM_ROWS + 5] = withPiezaCode(0, 177);
         theRoomDisplay.terrain.piezas[9 * ROOM_ROWS + 5] = withPiezaCode(0, 178);
       },
       "b b+1 b+2 b+4 b+2 b+3 "},
      {"pulsing glow", [&] { type.typeFlags = 1u << 12; }, "b b+1 "},
      {"scrolling copy", [&] { type.typeFlags = 1u << 1; }, "bx2 "},
      {"tentacles", [&] { type.typeFlags = 1u << 0; }, "b b+1x80 "},
      {"tail", [&] { type.moveType = 23; c->stateTimer = 1; }, "b b+1x12 "},
      {"kind 18's part", [&] { type.moveType = 18; }, "b b+2 "},
      {"kind 8's light and glow", [&] { type.moveType = 8; }, "b f40 f42 "},
      {"kind 6's flapper", [&] { type.moveType = 6; }, "b b+2 "},
      {"kind 7's flapper", [&] { type.moveType = 7; }, "b b+2 "},
      {"fast wings", [&] { type.typeFlags = 1u << 8; }, "b+2 b b+2 "},
      {"drawn only in the editor", [&] { type.displayFlags = 1u << 6; }, ""},
      {"in the editor", [&] { type.displayFlags = 1u << 6; gEditor.running = 1; }, "b "},
  };
  // All rows work on the same type, replica and room, so everything a row may change is reset
  // first. The row's own function must come last, after posed(), or its settings would be lost.
  for (const Row& r : rows) {
    type.moveType = 4;
    type.typeFlags = type.displayFlags = 0;
    c->state = BICHO_WALKING;
    c->stateTimer = 0;
    c->vx = c->vy = 0;
    gEditor.running = 0;
    std::memset(&theRoomDisplay.terrain, 0, sizeof theRoomDisplay.terrain);
    posed();
    r.set();
    EXPECT_EQ(labels(draw3()), r.parts) << r.what;
  }
  gEditor.running = 0;
  // The tail bends by its timer: 100 degrees after 3 s.
  type.moveType = 23;
  type.typeFlags = type.displayFlags = 0;
  c->stateTimer = 3.2f;
  std::vector<t_sprite> tail = draw3();
  // The count is the body and the same twelve tail parts as in the table above; bending does not
  // change it.
  ASSERT_EQ(tail.size(), 13u);
  // Kind 6 moving left: mirrored, and grey on the down stroke.
  type.moveType = 6;
  c->vx = -1;
  gameTime = float(M_PI / 30);  // cos(30 G) = -1
  std::vector<t_sprite> flap = draw3();
  // The body comes first, so index 1 is the flapper.
  ASSERT_EQ(flap.size(), 2u);
  EXPECT_EQ(flap[1].flipX, 1);
  EXPECT_FLOAT_EQ(flap[1].angle, -65);
  EXPECT_NEAR(flap[1].colorR[0], float(0x80) / 255, 1e-3);
  c->vx = 0;

  // Kind 26 fades in: its transparency and scale by the timer, the light object's value with it,
  // and put back after.
  type.moveType = 26;
  c->state = BICHO_WALKING;
  c->stateTimer = 0.5f;
  c->vx = 5;
  std::vector<t_sprite> fading = draw3();
  ASSERT_EQ(fading.size(), 1u);
  // At the same timer of 0.5 the transparency is 0.25 while walking and 0.5 in state 0, so the
  // state takes part in the fade.
  EXPECT_NEAR(transparency(fading[0]), 0.25f, 1e-5);
  EXPECT_FLOAT_EQ(fading[0].scaleX, 0.8f);
  // The light map is shared by everything drawn in the room. A value left here would also fade
  // what is drawn after this creature.
  EXPECT_EQ(light->creatureTransparency, 0);
  c->state = 0;
  fading = draw3();
  ASSERT_EQ(fading.size(), 1u);
  EXPECT_NEAR(transparency(fading[0]), 0.5f, 1e-5);

  // Kind 19 charged: a white bolt on the pulse between its spots and a white light.
  type.moveType = 19;
  type.speedParam4 = 2;
  c->state = BICHO_WALKING;
  c->stateTimer = 1;
  posed();
  beginLightFrame(light.get());
  // Emptying the manager makes sure that any effect counted below was cast by this one update.
  clearEffectManager(curEffectManager);
  // Setting the cycle to 0 puts this update on the pulse that the bolt waits for; it goes back to
  // 0.01 afterwards so that later draws are off it.
  cycle50ms = 0;
  update3();
  bool white = false;
  for (int i = 0; i < light->dynamicLights.count; i++) white = white || light->dynamicLights.records[i].colour == 0xFFFFFF;
  EXPECT_TRUE(white);
  EXPECT_GT(curEffectManager->count, 0) << "the bolt";
  cycle50ms = 0.01f;

  // Aiming from hot spot 6 at the target's middle.
  type.moveType = 4;
  type.displayFlags = 1u << 25;
  c->state = BICHO_CASTING;
  c->targetId = replicas[1].id;
  replicas[1].x = 700;
  replicas[1].y = 480;
  posed();
  // The hot spot is taken from a copy of the freshly posed sprite before draw3() turns the body,
  // since after the turn it would lie elsewhere.
  t_sprite probe = c->sprite;
  float hx, hy;
  ASSERT_TRUE(spriteHotSpot(probe, 6, &hx, &hy));
  int32_t l, t, r, b;
  bichoTypeHitBox(&type, 700, 480, &l, &t, &r, &b);
  // The aim goes to the middle of the target's hit box, not to its position at the lower edge. The
  // angle is converted to degrees and negated, because sprite angles run against those of
  // vectorAngle.
  float want = -radToDeg(vectorAngle(float(l + r) / 2 - hx, float(t + b) / 2 - hy));
  std::vector<t_sprite> aimed = draw3();
  ASSERT_FALSE(aimed.empty());
  EXPECT_NEAR(aimed[0].angle, want, 1e-3);
}

}  // namespace
