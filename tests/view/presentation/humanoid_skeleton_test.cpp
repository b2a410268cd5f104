// The jointed humanoid: record choice, attack variants, frames and smoothing, joint targets,
// the look toward a target, faces, robes, frame-bound sounds and effects, the drawing order of
// the layers with their masks and tints, the snake's tongue, and the generated body 2.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/bicho_lights.h"
#include "game/view/presentation/bicho_overlays.h"
#include "game/view/presentation/creature_pose.h"
#include "game/view/presentation/humanoid_draw.h"
#include "game/view/presentation/humanoid_skeleton.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/rules/base/game_utils.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/view/room/lighting.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"

namespace {

// Only the first four of the hook's six arguments are kept, since the checks here need just the
// kind and the id.
struct SoundCall {
  int32_t kind, id, x, y;
};
// It has the same name as the log of the motion test, but the unnamed namespace keeps each one
// private to its own file, so the two never share calls.
std::vector<SoundCall> sounds;
void recordSound(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t, int32_t) { sounds.push_back({kind, a, b, c}); }
int countSound(int kind, int id) {
  int n = 0;
  for (const SoundCall& s : sounds)
    if (s.kind == kind && s.id == id) n++;
  return n;
}
// Sound fields get ids of their own: field n is id 300 + n.
int soundOf(int field) { return 300 + field; }

// Index 0 is left blank, and reset() fills the others from 1 to T_COUNT - 1. All start with the
// same plain body; a few then get the one trait that their tests need.
enum { T_NONE, T_BODY, T_ROBED, T_ALT, T_LOOKER, T_SNAKE, T_PLAYERLESS, T_COUNT };
// Indexes into itemTypes.records, used in two ways: as numbers in heldItemType and weaponType, and
// as addresses for offhandItem and shownItem.
enum {
  I_NONE, I_SWORD, I_BOW, I_THROWN, I_MAGIC, I_SUB25, I_BEAM, I_BIT29, I_BIT30, I_CASTFX, I_LAMP, I_POTION,
  I_BOTTLE_S, I_BOTTLE_M, I_SPOTS, I_HIDES_HAND, I_COUNT
};

// A body number, not an image number: its first part is image ROBED_BODY * BODY_PART_IMAGES.
constexpr int ROBED_BODY = 10;

// Loads the sample images into its own databases and points the global ones at them for the length
// of a test. The old pointers are saved as the members are built, before SetUp changes them, and
// TearDown puts them back before it frees the images.
struct Skeleton : ::testing::Test {
  TempWorkDir dir;
  t_idb parts{}, misc{}, faces{}, weapons{}, fx{};
  t_idb *savedParts = partsImages, *savedMisc = miscImages, *savedFaces = facesImages, *savedWeapons = weaponImages,
        *savedFx = fxImages;
  lightMap* savedLight = roomLight;
  std::unique_ptr<lightMap> light = std::make_unique<lightMap>();
  std::unique_ptr<bichoClient[]> replicas = std::make_unique<bichoClient[]>(3);
  std::unique_ptr<humanoidPoseState[]> poses = std::make_unique<humanoidPoseState[]>(3);
  bichoClient* c = &replicas[0];
  int32_t savedNamed[SOUND_FIELD_MAX];
  // These lists belong to the fixture but are hooked into images of the loaded databases, so they
  // must be unhooked before those databases are freed.
  t_colorList spots{};
  t_colorList robeSpots[3]{};

  void SetUp() override {
    // The files below are opened by relative paths, so the sample content has to be in the working
    // directory first.
    copySampleContent();
    setView(0, 0, 1024, 768);
    loadIdbWithMask(&parts, "image/parts.idb", "mask/parts.idb", "data/cLst_parts.bin");
    loadIdbWithMask(&weapons, "image/weapons.idb", "mask/weapons.idb", "data/cLst_weapons.bin");
    ASSERT_EQ(misc.open("image/misc.idb", false, true), 1);
    ASSERT_EQ(faces.open("image/caras.idb", false, true), 1);
    ASSERT_EQ(fx.open("image/fx.idb", false, true), 1);
    partsImages = &parts;
    miscImages = &misc;
    facesImages = &faces;
    weaponImages = &weapons;
    fxImages = &fx;
    std::memset(static_cast<void*>(light.get()), 0, sizeof(lightMap));
    roomLight = light.get();
    lightingOn = litSpritesOn = 0;
    // A robed body: its shin has hot spot 4, its robe (the thigh image) the feet at 3 and 4.
    int B = ROBED_BODY * BODY_PART_IMAGES;
    // Works on a copy of the image's list, so its other points stay as loaded. Hot spot n is kept
    // at slot TEXTURE_COLOR_SLOTS - n, which puts spot 4 at TEXTURE_COLOR_SLOTS - 4.
    robeSpots[0] = *parts.imgs.list[B + 5].colors[1];
    robeSpots[0].x[TEXTURE_COLOR_SLOTS - 4] = 2;
    robeSpots[0].y[TEXTURE_COLOR_SLOTS - 4] = 20;
    parts.imgs.list[B + 5].colors[1] = &robeSpots[0];
    robeSpots[1] = *parts.imgs.list[B + 4].colors[1];
    robeSpots[1].x[TEXTURE_COLOR_SLOTS - 3] = 4;
    robeSpots[1].y[TEXTURE_COLOR_SLOTS - 3] = 23;
    robeSpots[1].x[TEXTURE_COLOR_SLOTS - 4] = 1;
    robeSpots[1].y[TEXTURE_COLOR_SLOTS - 4] = 23;
    parts.imgs.list[B + 4].colors[1] = &robeSpots[1];
    // A weapon with two marks of 0xFF8800.
    spots.count = 2;
    spots.colors[0] = spots.colors[1] = 0xFF8800;
    spots.x[0] = 3, spots.y[0] = 10, spots.x[1] = 3, spots.y[1] = 40;
    // Image 5 is the one that the item I_SPOTS names, so holding that item is what brings these
    // two marks into play.
    weapons.imgs.list[5].colors[1] = &spots;
    // This has to come before reset(), which overwrites the whole table.
    std::memcpy(savedNamed, gameSound.named, sizeof savedNamed);
    reset();
  }
  // Types, items, replicas and switches as each case starts them.
  void reset() {
    // Giving each field an id of its own lets a check tell which field a sound came from: field 63
    // plays as 363.
    for (int i = 0; i < SOUND_FIELD_MAX; i++) gameSound.named[i] = soundOf(i);
    sounds.clear();
    soundCallHook = recordSound;
    clearFxCallLog();
    curEffectManager = &theRoomDisplay.effects;
    clearEffectManager(curEffectManager);

    std::memset(&bichoTypes, 0, sizeof bichoTypes);
    for (int i = 1; i < T_COUNT; i++) {
      bichoType& t = bichoTypes.records[i];
      t.bodyClass = 1;
      t.scale = 1;
      t.bodyImage = 2;
      // All bodies here are jointed, with parts from bodyImage 2 unless changed below, so the
      // image set is marked as none.
      t.imageSet = -1;
      std::snprintf(t.name, BICHO_NAME_SIZE, "type %d", i);
    }
    bichoTypes.records[T_ROBED].bodyImage = ROBED_BODY;
    // Each of these sets one trait: bit 16 of displayFlags picks the other gait, bit 27 of
    // typeFlags makes a body look at players, and moveType 30 belongs to the body that the snake
    // test draws through drawHumanoidKind30.
    bichoTypes.records[T_ALT].displayFlags = 1u << 16;
    bichoTypes.records[T_LOOKER].typeFlags = 1u << 27;
    bichoTypes.records[T_SNAKE].moveType = 30;
    bichoTypes.records[T_SNAKE].displayFlags = 1;
    bichoTypes.count = T_COUNT;

    std::memset(&itemTypes, 0, sizeof itemTypes);
    // One item for each branch that the record choice can take: by subtype, by effect, by bits 27,
    // 29 and 30 of flightFlags and by bit 0 of castFxFlags. The names of the potion and the
    // bottles matter too, since the empty bottle is looked up by its name.
    struct {
      int index;
      const char* name;
      int32_t classWord, subtype, image, effectId, flightFlags, castFxFlags;
    } items[] = {{I_SWORD, "sword", 1, 1, 0, 0, 0, 0},       {I_BOW, "bow", 5, 6, 2, 0, 0, 0},
                 {I_THROWN, "thrown", 0, 7, 0, 0, 0, 0},     {I_MAGIC, "staff", 1, 0, 0, 3, 0, 0},
                 {I_SUB25, "sub 25", 1, 25, 0, 0, 0, 0},     {I_BEAM, "beam", 1, 45, 0, 0, 0, 0},
                 {I_BIT29, "bit 29", 1, 0, 0, 0, 1 << 29, 0}, {I_BIT30, "bit 30", 1, 0, 0, 0, 1 << 30, 0},
                 {I_CASTFX, "cast fx", 1, 0, 0, 0, 0, 1},    {I_LAMP, "lamp", 16, 0, 1, 0, 0, 0},
                 {I_POTION, "pocion curacion de heridas", 0, 0, 75, 0, 0, 0},
                 {I_BOTTLE_S, "pocion peq vacia", 0, 0, 76, 0, 0, 0},
                 {I_BOTTLE_M, "pocion mediana vacia", 0, 0, 78, 0, 0, 0},
                 {I_SPOTS, "spots", 1, 0, 5, 0, 0, 0},       {I_HIDES_HAND, "hides hand", 1, 0, 0, 0, 1 << 27, 0}};
    for (auto& it : items) {
      itemType& t = itemTypes.records[it.index];
      std::snprintf(t.name, sizeof t.name, "%s", it.name);
      t.classWord = it.classWord;
      t.subtype = it.subtype;
      t.imageIndex = it.image;
      t.effectId = it.effectId;
      t.flightFlags = it.flightFlags;
      t.castFxFlags = it.castFxFlags;
      t.spriteScale = 1;
    }
    itemTypes.count = I_COUNT;

    // An empty room: no floor under the bodies and no water. A case that needs a tile or a pool
    // adds it after reset(), and the next reset() takes it away again.
    std::memset(&theRoomDisplay.terrain, 0, sizeof theRoomDisplay.terrain);
    theRoomDisplay.bichos.records = replicas.get();
    theRoomDisplay.bichos.count = 3;
    for (int i = 0; i < 3; i++) {
      std::memset(static_cast<void*>(&replicas[i]), 0, sizeof(bichoClient));
      // A zeroed pose means that the angles start from 0, so a test that wants settled angles must
      // run enough passes for the smoothing to arrive.
      std::memset(&poses[i], 0, sizeof(humanoidPoseState));
      bichoClient& r = replicas[i];
      r.inUse = 1;
      r.id = uint32_t(10 + i);
      r.type = &bichoTypes.records[T_BODY];
      r.facing = 1;
      r.x = 300;
      r.y = 400;
      r.headImage = 1;
      r.stepFrame = -1;
      r.animState = &poses[i];
      poses[i].id = r.id;
    }
    editModeWorld = 0;
    config.children = 0;
    gameDt = 1.0f / 60.0f;
    gameTime = 0;
    roomUpdatePass = silhouettePass = highlightPass = 0;
    // The attack variant, the step sounds and the tongue draw on random numbers. A fixed seed
    // gives the same sequence on each run, so a failure can be repeated.
    seedRnd(7);
  }
  void TearDown() override {
    partsImages = savedParts;
    miscImages = savedMisc;
    facesImages = savedFaces;
    weaponImages = savedWeapons;
    fxImages = savedFx;
    roomLight = savedLight;
    // The lists hooked in by SetUp are members of the fixture and not heap blocks, so the images
    // must let go of them before free(true) releases what they own.
    weapons.imgs.list[5].colors[1] = nullptr;
    parts.imgs.list[ROBED_BODY * BODY_PART_IMAGES + 5].colors[1] = nullptr;
    parts.imgs.list[ROBED_BODY * BODY_PART_IMAGES + 4].colors[1] = nullptr;
    parts.free(true);
    weapons.free(true);
    misc.free(true);
    faces.free(true);
    fx.free(true);
    std::memcpy(gameSound.named, savedNamed, sizeof savedNamed);
    soundCallHook = nullptr;
    theRoomDisplay.bichos.records = nullptr;
    theRoomDisplay.bichos.count = 0;
    gameDt = 0;
    curEffectManager = nullptr;
  }

  void type(int t) { c->type = &bichoTypes.records[t]; }
  // Update passes: the pose of each frame.
  void pose(int n = 1, float dt = 1.0f / 60.0f) {
    // The update flag is up only around the computation. Draws made between poses therefore run
    // outside the update pass, and the number of calls here is the number of steps the animation
    // takes.
    for (int i = 0; i < n; i++) {
      gameDt = dt;
      roomUpdatePass = 1;
      computeBodyPose(c);
      roomUpdatePass = 0;
    }
  }
  const humanoidPoseState& state() const { return *c->animState; }
  // The sprites the main pass puts for the replica.
  std::vector<t_sprite> draw() {
    // The capture list is global, so it is cleared again before the buffer goes out of scope; the
    // sprites are copied out to outlive it.
    auto capture = std::make_unique<t_spriteCapture>();
    spriteCaptureList = capture.get();
    drawHumanoid(c);
    spriteCaptureList = nullptr;
    return std::vector<t_sprite>(capture->sprites, capture->sprites + capture->count);
  }
  // Layer numbers of the captured sprites; 100 + n for the colour mask of layer n, 200 the
  // weapon, 300 the shown item, -1 anything else.
  std::vector<int> layersOf(const std::vector<t_sprite>& shot) {
    // Compares with the replica's current layers, so it has to run before another pose moves them.
    // A layer needs the same image and the same position, a mask the same position and the image
    // BODY_PART_IMAGES further on, while the weapon and the shown item are known by their image
    // alone.
    std::vector<int> out;
    for (const t_sprite& s : shot) {
      int found = -1;
      for (int n = 0; n < BICHO_CLIENT_LAYERS && found < 0; n++) {
        const t_sprite& l = c->layers[n];
        if (!l.image || s.x != l.x || s.y != l.y) continue;
        if (s.image == l.image) found = n;
        else if (l.idb == partsImages && s.image == l.image + BODY_PART_IMAGES) found = 100 + n;
      }
      if (found < 0 && c->weaponSprite.image && s.image == c->weaponSprite.image) found = 200;
      if (found < 0 && c->shownSprite.image && s.image == c->shownSprite.image) found = 300;
      out.push_back(found);
    }
    return out;
  }
};

std::string names(const std::vector<int>& layers) {
  // Each number is followed by a space, the last one too, which is why the expected strings end in
  // a space.
  std::string s;
  for (int n : layers) s += std::to_string(n) + " ";
  return s;
}

TEST_F(Skeleton, RecordChoiceWithTheVisibilityOfTheItems) {
  // Each row changes a freshly reset body and names the record, the two visibilities and the back
  // view that one pass must give. Pairs of rows sit on either side of a limit: speed 40 walks and
  // 41 runs, whatever the direction. In state 112 the timer runs down, so 0.5, 0.2 and 0.05 are
  // the start, middle and end of a strike.
  struct Row {
    const char* what;
    std::function<void(bichoClient*)> set;
    const animRecord* record;
    int weapon, shown, back;
  } rows[] = {
      {"walking at 40", [](bichoClient* r) { r->state = 101, r->vx = 40; }, &animWalk, 1, 1, 0},
      {"walking at 41", [](bichoClient* r) { r->state = 101, r->vx = -41; }, &animRun, 1, 1, 0},
      {"walking, other gait",
       [](bichoClient* r) { r->type = &bichoTypes.records[T_ALT], r->state = 101, r->vx = 100; }, &animWalkAlt, 1, 1, 0},
      {"rising", [](bichoClient* r) { r->state = 102; }, &animRise, 1, 1, 0},
      {"falling", [](bichoClient* r) { r->state = 103; }, &animFall, 1, 1, 0},
      {"on stairs", [](bichoClient* r) { r->state = 120; }, &animCast, 0, 0, 0},
      {"on stairs aiming", [](bichoClient* r) { r->state = 120, r->aimKind = 1; }, &animAim1a, 1, 0, 0},
      {"crouching with a lamp over nothing",
       [](bichoClient* r) { r->state = 105, r->offhandItem = &itemTypes.records[I_LAMP]; }, &animState105Lamp, 1, 1, 0},
      {"crouching with a lamp over the floor",
       [](bichoClient* r) {
         // The tile is 32 ahead of the body and just under its feet: column 332 / 16 = 20, and row
         // 399 / 16 = 24 plus one, 25. With solid ground there the lamp no longer hangs over a
         // drop, and the ordinary crouch is used.
         r->state = 105, r->offhandItem = &itemTypes.records[I_LAMP];
         setSolidTile(theRoomDisplay.terrain, 1, int((300 + 32) / 16), int((400 - 1) / 16) + 1);
       },
       &animState105, 1, 1, 0},
      {"ladder at y 100", [](bichoClient* r) { r->state = 104, r->y = 100; }, &animClimbA, 0, 0, 1},
      {"ladder at y 115", [](bichoClient* r) { r->state = 104, r->y = 115; }, &animClimbB, 0, 0, 1},
      {"strike at 0.5", [](bichoClient* r) { r->state = 112, r->stateTimer = 0.5f; }, &animStrikeStart, 0, 0, 0},
      {"strike at 0.2", [](bichoClient* r) { r->state = 112, r->stateTimer = 0.2f; }, &animStrikeMid, 0, 0, 0},
      {"strike at 0.05", [](bichoClient* r) { r->state = 112, r->stateTimer = 0.05f; }, &animStrikeEnd, 0, 0, 0},
      {"magic at 0.5", [](bichoClient* r) { r->state = 112, r->stateTimer = 0.5f, r->weaponType = I_MAGIC; },
       &animStrikeMagicStart, 0, 0, 0},
      {"magic at 0.2", [](bichoClient* r) { r->state = 112, r->stateTimer = 0.2f, r->weaponType = I_MAGIC; },
       &animStrikeMagicEnd, 0, 0, 0},
      {"subtype 25", [](bichoClient* r) { r->state = 112, r->stateTimer = 0.2f, r->weaponType = I_SUB25; },
       &animStrike25, 0, 0, 0},
      {"beam", [](bichoClient* r) { r->state = 112, r->stateTimer = 0.2f, r->weaponType = I_BEAM; }, &animAim1Beam,
       1, 0, 0},
      {"bit 29 at 0.5", [](bichoClient* r) { r->state = 112, r->stateTimer = 0.5f, r->weaponType = I_BIT29; },
       &animStrikeStart, 1, 0, 0},
      {"bit 29 at 0.2", [](bichoClient* r) { r->state = 112, r->stateTimer = 0.2f, r->weaponType = I_BIT29; },
       &animAim1a, 1, 0, 0},
      {"bit 29 at 0.05", [](bichoClient* r) { r->state = 112, r->stateTimer = 0.05f, r->weaponType = I_BIT29; },
       &animAim2a, 1, 0, 0},
      {"bit 30 at 0.2", [](bichoClient* r) { r->state = 112, r->stateTimer = 0.2f, r->weaponType = I_BIT30; },
       &animAim1c, 1, 0, 0},
      {"cast bit 0 at 0.5", [](bichoClient* r) { r->state = 112, r->stateTimer = 0.5f, r->weaponType = I_CASTFX; },
       &animAim1a, 1, 0, 0},
      {"cast bit 0 at 0.05", [](bichoClient* r) { r->state = 112, r->stateTimer = 0.05f, r->weaponType = I_CASTFX; },
       &animAim2a, 1, 0, 0},
      {"asleep over an aim", [](bichoClient* r) { r->mood = 2, r->aimKind = 1; }, &animSleep, 1, 1, 0},
      {"busy", [](bichoClient* r) { r->state = 109; }, &animBusy, 0, 0, 1},
      {"using an item", [](bichoClient* r) { r->state = 109, r->mood = 6; }, &animUseItem, 0, 1, 0},
      {"drinking", [](bichoClient* r) { r->state = 109, r->mood = 7; }, &animDrink, 0, 1, 0},
      {"reading", [](bichoClient* r) { r->state = 109, r->mood = 10; }, &animReadScroll, 0, 1, 0},
      {"mood 11", [](bichoClient* r) { r->state = 109, r->mood = 11; }, &animBusy11, 1, 1, 0},
      {"mood 13", [](bichoClient* r) { r->state = 109, r->mood = 13; }, &animBusy13, 0, 1, 0},
      {"mood 14", [](bichoClient* r) { r->state = 109, r->mood = 14; }, &animBusy14, 0, 0, 1},
      {"mood 18", [](bichoClient* r) { r->state = 109, r->mood = 18, r->x = 0, r->stateTimer = 10; }, &animBusy18a,
       0, 1, 0},
      {"frozen", [](bichoClient* r) { r->state = 116; }, &animStand, 1, 1, 0},
      {"shivering", [](bichoClient* r) { r->effectTimer[68] = 5; }, &animShiver, 1, 1, 0},
  };
  for (const Row& row : rows) {
    // Rows change shared tables and the terrain as well as the replica, so each one needs the full
    // reset and not just a cleared body.
    reset();
    row.set(c);
    pose();
    EXPECT_EQ(state().record, row.record) << row.what << ": " << animRecordName(state().record);
    EXPECT_EQ(c->weaponVisible, row.weapon) << row.what;
    EXPECT_EQ(c->shownItemVisible, row.shown) << row.what;
    EXPECT_EQ(state().backView, row.back) << row.what;
  }
  // The shown scroll goes away past frame 1.
  reset();
  c->state = 109;
  c->mood = 10;
  pose(1);
  // Seven passes of 0.11 s take the reading past frame 1, where the scroll in the hand stops being
  // shown.
  pose(7, 0.11f);
  EXPECT_GT(state().frame, 1);
  EXPECT_EQ(c->shownItemVisible, 0);
  // A hurt record restarts the shiver.
  reset();
  c->effectTimer[68] = 5;
  // After 1.5 s the shiver rests on frame 1, so a return to frame 0 can only come from the hurt
  // flag. The 0.01 s pass that follows is short enough to catch that frame before it moves on.
  pose(30, 0.05f);
  EXPECT_EQ(state().frame, 1);
  c->hurt = 1;
  pose(1, 0.01f);
  EXPECT_EQ(state().frame, 0) << "restarted";
}

TEST_F(Skeleton, AttackVariantKeptForTheWholeAim) {
  bool seen[3] = {};
  for (int aim = 0; aim < 40; aim++) {
    c->heldItemType = I_SWORD;
    // The pass without an aim ends the previous one. Without it the variant would be kept from
    // round to round, and the test would see a single value forty times.
    c->aimKind = 0;
    pose();
    c->aimKind = 1;
    pose();
    int v = state().attackVariant;
    ASSERT_TRUE(v == 1 || v == 2) << v;
    seen[v] = true;
    pose(20);
    EXPECT_EQ(state().attackVariant, v) << "kept while the aim lasts";
    EXPECT_EQ(state().record, v == 1 ? &animAim1a : &animAim1b);
  }
  EXPECT_TRUE(seen[1] && seen[2]) << "both poses over many aims";
  reset();
  c->heldItemType = I_BOW;
  c->state = 105;
  c->aimKind = 1;
  pose();
  // A crouching bow has a single pose of its own, so here the variant is fixed and not drawn.
  EXPECT_EQ(state().attackVariant, 7);
  EXPECT_EQ(state().record, &animAim1Bow2);
}

TEST_F(Skeleton, FramesAndSmoothingSpeed) {
  c->state = 101;
  c->vx = 100;
  pose(1, 0.04f);
  EXPECT_EQ(state().record, &animRun);
  // The first pass of a run shows frame 5, the last of its six, so the next change wraps round to
  // 0.
  EXPECT_EQ(state().frame, 5);
  pose(2, 0.04f);
  EXPECT_EQ(state().frame, 0);
  pose(3, 0.04f);
  EXPECT_EQ(state().frame, 1);

  reset();
  c->state = 109;
  c->mood = 7;
  // Four seconds are well past the end of the drink; a record that looped would be back on an
  // earlier frame.
  pose(40, 0.1f);
  EXPECT_EQ(state().frame, 5) << "a drink holds its last frame";

  EXPECT_FLOAT_EQ(animSmoothingSpeed(&animSleep), 4);
  EXPECT_FLOAT_EQ(animSmoothingSpeed(&animUseItem), 16);
  EXPECT_FLOAT_EQ(animSmoothingSpeed(&animStand), 22);
  EXPECT_FLOAT_EQ(aimSmoothingSpeed(&animAim1a, 1, 8), 8);
  EXPECT_FLOAT_EQ(aimSmoothingSpeed(&animAim1a, 1, 100), 22) << "a speed at or below 0 is the derived one";
  EXPECT_FLOAT_EQ(aimSmoothingSpeed(&animAim1Bow, 6, 14), 10) << "0.75 a unit for bows: 10 - 10.5 is below 0";

  // One pass of the run moves the front thigh from 0 toward 90 by 16/60 of the way.
  reset();
  c->state = 101;
  c->vx = 100;
  // With the run already in place as both the current and the previous record, the pass starts no
  // new animation and stays on frame 0, whose thigh target is 90. A speed of 16 over 1/60 s then
  // gives 90 * 16 / 60 = 24.
  poses[0].previousRecord = &animRun;
  poses[0].record = &animRun;
  poses[0].frame = 0;
  poses[0].frontUpperArmStretch = poses[0].backUpperArmStretch = 0.95f;
  pose(1);
  EXPECT_NEAR(state().frontThigh, 24, 0.01f);
  EXPECT_FLOAT_EQ(state().frontUpperArmStretch, 1) << "a stretch within a tenth arrives";
}

TEST_F(Skeleton, StandingTargetsAndTheLookTowardATarget) {
  for (int f : {1, -1}) {
    reset();
    c->facing = f;
    // Two seconds of passes let the smoothing settle, so the angles can be compared with the
    // targets. Facing left gives the same angles with the sign turned.
    pose(120);
    const humanoidPoseState& p = state();
    EXPECT_NEAR(p.frontUpperArm, -30 * f, 0.5f);
    EXPECT_NEAR(p.frontForearm, 60 * f, 0.5f);
    EXPECT_NEAR(p.backUpperArm, -15 * f, 0.5f);
    EXPECT_NEAR(p.backForearm, 75 * f, 0.5f);
    EXPECT_NEAR(c->weaponAngle, -60 * f, 0.5f);
    EXPECT_NEAR(p.frontForearmStretch, 0.6f, 0.11f);
  }
  // The run's front thigh by frame; the back thigh three frames later.
  const float front[6] = {90, 45, -45, -65, 40, 75};
  for (int k = 0; k < 6; k++) {
    // Columns 7 and 9 of the record are the front and the back thigh. The back one lags by half of
    // the six frames: the 90 that the front thigh has on frame 0 shows up at the back on frame 3.
    EXPECT_FLOAT_EQ(animValue(&animRun, 7, k), front[k]);
    EXPECT_FLOAT_EQ(animValue(&animRun, 9, (k + 3) % 6), front[k]);
  }
  // The raise is the angle to the target: atan(20 / 100) = 11.31 degrees. At 100 up and 100 across
  // it would be 45, but it is held to 30. A target behind the body leaves the head level, and
  // facing left turns the sign.
  struct Look {
    int facing;
    float dx, dy, raise;
  } looks[] = {{1, 100, -20, 11.31f}, {1, 100, -100, 30}, {1, -100, -20, 0}, {-1, -100, -20, -11.31f}, {-1, 100, -20, 0}};
  for (const Look& l : looks) {
    reset();
    c->facing = l.facing;
    replicas[1].x = c->x + l.dx;
    replicas[1].y = c->y + l.dy;
    c->targetId = replicas[1].id;
    pose(240);
    EXPECT_NEAR(state().headAngle, l.raise, 0.3f) << l.facing << " " << l.dx << "," << l.dy;
  }
  // A type that looks at players takes the last player's body in the list.
  reset();
  type(T_LOOKER);
  // No replica has id 99; they run from 10 to 12. The look must therefore come from the search for
  // players. Replica 2 would be the last player and would give the full 30 degrees, so 11.31 shows
  // that state 118 was passed over.
  c->targetId = 99;
  replicas[1].playerId = 1, replicas[1].x = 400, replicas[1].y = 380;
  replicas[2].playerId = 2, replicas[2].x = 400, replicas[2].y = 300, replicas[2].state = 118;
  pose(240);
  EXPECT_NEAR(state().headAngle, 11.31f, 0.3f) << "the fallen player is not looked at";
}

TEST_F(Skeleton, FacesBySetAndTheTalkingFace) {
  // Layer 11 is the head. Its image points into the list of faces, so the difference of the two
  // pointers is the face's index.
  auto faceImage = [&]() { return int(c->layers[11].image - faces.imgs.list); };
  // Faces come in sets of 76, and head 5 is entry 4 of each set: 4 from the front, 80 from behind
  // and 156 with closed eyes. Effect 91 and the editor use fixed faces whatever the head. Head 0
  // also uses entry 0, and a head whose index runs past the list gets no image at all.
  struct Case {
    const char* what;
    std::function<void(bichoClient*)> set;
    int image;
  } cases[] = {
      {"front", [](bichoClient*) {}, 4},
      {"back view", [](bichoClient* r) { r->state = 104; }, 4 + 76},
      {"shiver", [](bichoClient* r) { r->effectTimer[68] = 5; }, 4 + 152},
      {"frozen", [](bichoClient* r) { r->state = 116; }, 4 + 152},
      {"mood 13 below 4 s", [](bichoClient* r) { r->state = 109, r->mood = 13, r->stateTimer = 3; }, 4 + 152},
      {"mood 13 at 5 s", [](bichoClient* r) { r->state = 109, r->mood = 13, r->stateTimer = 5; }, 4},
      {"effect 91", [](bichoClient* r) { r->effectTimer[91] = 5; }, 33},
      {"editing", [](bichoClient*) { editModeWorld = 1; }, 44},
      {"head 0 back view", [](bichoClient* r) { r->headImage = 0, r->state = 104; }, 76},
      {"head past the faces", [](bichoClient* r) { r->headImage = 250, r->state = 104; }, -1},
  };
  for (const Case& k : cases) {
    reset();
    c->headImage = 5;
    k.set(c);
    pose();
    if (k.image < 0) {
      EXPECT_EQ(c->layers[11].image, nullptr) << k.what;
    } else {
      EXPECT_EQ(faceImage(), k.image) << k.what;
    }
    editModeWorld = 0;
  }
  reset();
  c->headImage = 5;
  c->mood = 1;
  bool set[4] = {};
  // Ten seconds of passes give the talking face time to show all of its sets. Dividing the index
  // by 76 gives the set: 0 front, 1 back, 2 closed eyes, 3 open mouth.
  for (int i = 0; i < 600; i++) {
    pose();
    set[faceImage() / 76] = true;
  }
  EXPECT_TRUE(set[0] && set[2] && set[3]) << "talks through the front, closed-eye and open-mouth faces";
  EXPECT_FALSE(set[1]);
}

TEST_F(Skeleton, ARobeShowsOneFootAndNeverMovesTheLegs) {
  type(T_ROBED);
  pose();
  ASSERT_NE(state().robe, 0);
  c->state = 101;
  c->vx = 100;
  // A second of running would swing the thighs of any other body, so angles that are still 0 show
  // that the robe holds them.
  for (int i = 0; i < 60; i++) pose();
  EXPECT_EQ(state().frontThigh, 0);
  EXPECT_EQ(state().backShin, 0);
  EXPECT_EQ(state().frontThighStretch, 0);
  auto shot = draw();
  std::vector<int> order = layersOf(shot);
  EXPECT_EQ(names(order), "3 4 10 8 13 0 11 1 2 9 ") << "one foot and the robe, no legs";
  EXPECT_EQ(c->layers[8].image, &misc.imgs.list[69]);
  // Corners 0 and 1 on the hips; walking raises corner 2 by max(0, 0.02 cos(x / 4)).
  float hx[2], hy[2];
  t_sprite& torso = c->layers[0];
  spriteHotSpot(torso, 3, &hx[0], &hy[0]);
  spriteHotSpot(torso, 4, &hx[1], &hy[1]);
  const t_sprite& robe = c->layers[13];
  // Turns pixels into device units for the 1024 by 768 view: x 512 becomes 0, and y is turned over
  // because it grows downwards on the screen.
  EXPECT_NEAR(robe.devX[0], hx[0] * 2 / 1024 - 1, 1e-4);
  EXPECT_NEAR(robe.devY[1], 1 - hy[1] * 2 / 768, 1e-4);
  for (int f : {1, -1}) {
    for (float x : {300.0f, 306.0f}) {
      reset();
      type(T_ROBED);
      c->facing = f;
      c->state = 101;
      c->vx = 100;
      c->x = x;
      pose(3);
      // A copy of the robe with its corners worked out afresh lacks the lift of the walk, so the
      // difference between the two is the lift alone.
      t_sprite plain = c->layers[13];
      plain.dirtyGeometry = 1;
      plain.updateVertices();
      // At x 300 the lift is 0.02 * cos(75), about 0.018. Facing right, R gets it and corner 2
      // rises. Facing left, R and L trade values and the indexes trade too, so corner 2 is
      // compared with the plain corner 3 plus 0.018.
      float w = 0.02f * std::cos(x / 4);
      float R = std::max(w, 0.0f), L = std::max(-w, 0.0f);
      if (f == -1) std::swap(R, L);
      const t_sprite& r = c->layers[13];
      int right = f == 1 ? 2 : 3, left = f == 1 ? 3 : 2;
      EXPECT_NEAR(r.devY[right], plain.devY[2] + R, 1e-4) << f << " " << x;
      EXPECT_NEAR(r.devY[left], plain.devY[3] + L, 1e-4) << f << " " << x;
    }
  }
}

TEST_F(Skeleton, FrameEventsOncePerFrameChange) {
  int steps[4] = {soundOf(63), soundOf(64), soundOf(65), soundOf(66)};
  // A step plays one of several sounds, so the test adds up the three fields and does not ask
  // which one came.
  auto stepSounds = [&]() { return countSound(SOUND_CALL_PLAY_AT, steps[0]) + countSound(SOUND_CALL_PLAY_AT, steps[1]) +
                                   countSound(SOUND_CALL_PLAY_AT, steps[2]); };
  c->state = 101;
  c->vx = 100;
  pose(1, 0.04f);
  // Stops at the first step heard, so that the frame checked next is the one that made the sound.
  // The limit of 18 passes ends the loop if no step ever comes.
  for (int i = 0; i < 18 && stepSounds() == 0; i++) pose(1, 0.04f);
  EXPECT_EQ(state().frame, 2) << "the first step on frame 2";
  for (int i = 0; i < 9; i++) pose(1, 0.04f);
  EXPECT_EQ(state().frame, 5);
  EXPECT_EQ(stepSounds(), 2) << "and on frame 5";
  EXPECT_EQ(countSound(SOUND_CALL_PLAY_AT, soundOf(7)), 0);
  // In water: the splash of the feet on frame 2 only, no steps.
  reset();
  int col = 300 / 48, row = (400 - 1) / 80;
  // The pool is put in column 300 / 48 = 6 and row 399 / 80 = 4, the pieza that holds the body's
  // feet.
  theRoomDisplay.terrain.piezas[col * ROOM_ROWS + row] = withPiezaWater(0, 3);
  c->state = 101;
  c->vx = 100;
  pose(36, 0.04f);
  EXPECT_EQ(stepSounds(), 0);
  EXPECT_EQ(countSound(SOUND_CALL_PLAY_AT, soundOf(7)), 2) << "two cycles, frame 2 of each";

  // Drinking: the bottle opens on frame 3, drips on 5, and shows empty from 5.
  reset();
  c->state = 109;
  c->mood = 7;
  c->shownItem = &itemTypes.records[I_POTION];
  c->shownItem->layerColour = 0xAA2020;
  // The bottle is checked in each pass and not just at the end, so a swap that came a frame early
  // or late would be caught.
  for (int i = 0; i < 60; i++) {
    pose(1, 0.05f);
    if (state().frame < 5) {
      EXPECT_EQ(c->shownItem, &itemTypes.records[I_POTION]);
    } else {
      EXPECT_EQ(c->shownItem, &itemTypes.records[I_BOTTLE_S]) << "frame " << state().frame;
    }
  }
  EXPECT_EQ(countSound(SOUND_CALL_PLAY, soundOf(0)), 1);
  int drips = 0;
  for (int i = 0; i < theRoomDisplay.effects.count; i++) {
    const effectRecord* e = effectAt(&theRoomDisplay.effects, i);
    // The colour is part of the test for a drop: it has to be the 0xAA2020 given to the potion
    // above, which shows that the drop takes its colour from the item being drunk.
    bool red = std::lround(e->sprite.colorR[0] * 255) == 0xAA && std::lround(e->sprite.colorG[0] * 255) == 0x20;
    if (e->vy == 4 && e->alphaFrom == -2 && red) drips++;
  }
  EXPECT_EQ(drips, 1) << "one drop of the potion's colour";
  // An item of image 232 opens silently; a bottle type the table lacks leaves the potion.
  reset();
  c->state = 109;
  c->mood = 7;
  itemTypes.records[I_POTION].imageIndex = 232;
  c->shownItem = &itemTypes.records[I_POTION];
  pose(60, 0.05f);
  EXPECT_EQ(countSound(SOUND_CALL_PLAY, soundOf(0)), 0);
  reset();
  // The empty bottle is found by name, so renaming its type is enough to make the lookup fail.
  std::snprintf(itemTypes.records[I_BOTTLE_S].name, sizeof itemTypes.records[I_BOTTLE_S].name, "renamed");
  c->state = 109;
  c->mood = 7;
  c->shownItem = &itemTypes.records[I_POTION];
  pose(60, 0.05f);
  EXPECT_EQ(c->shownItem, &itemTypes.records[I_POTION]);

  // Reading: a voice on 3, the scroll's sound on 4 and a stone burst on 9.
  reset();
  c->state = 109;
  c->mood = 10;
  pose(80, 0.05f);
  EXPECT_EQ(countSound(SOUND_CALL_PLAY, soundOf(36)), 1);
  EXPECT_EQ(countSound(SOUND_CALL_PLAY, soundOf(54)), 1);
  EXPECT_EQ(countSound(SOUND_CALL_PLAY_AT, soundOf(8)), 1) << "the stone burst's sound";
  EXPECT_EQ(theRoomDisplay.effects.count, 1 + 16) << "its light and sixteen splinters";
  EXPECT_GT(theRoomDisplay.effects.listCounts[3], 0) << "the scroll between the hands";

  // Entering the ladder's first record: one stair sound.
  reset();
  c->state = 104;
  c->y = 100;
  pose(30);
  int stairs = 0;
  // The stair sound is one of four, so all four are counted together; thirty passes in the same
  // record must still give one.
  for (int k = 79; k <= 82; k++) stairs += countSound(SOUND_CALL_PLAY_AT, soundOf(k));
  EXPECT_EQ(stairs, 1);
}

TEST_F(Skeleton, DrawingOrderMasksAndTints) {
  pose();
  EXPECT_EQ(names(layersOf(draw())), "3 4 10 7 8 5 6 0 11 1 2 9 ") << "front view";
  {
    // The icons stand on the head point of weapon image 156, placed where the head is.
    c->effectTimer[75] = 5;
    // The effect's timer is set after the pose, so the icons come from the draw alone and the
    // layers stay where the pose put them.
    std::vector<t_sprite> shot = draw();
    c->effectTimer[75] = 0;
    t_sprite head = c->layers[11];
    head.setImage(&weapons, 156);
    float hx = 0, hy = 0;
    ASSERT_TRUE(spriteHotSpot(head, 11, &hx, &hy));
    int icons = 0;
    for (const t_sprite& s : shot) {
      if (s.idb != &fx || s.image != &fx.imgs.list[75]) continue;
      icons++;
      EXPECT_FLOAT_EQ(s.x, hx);
      EXPECT_FLOAT_EQ(s.y, hy);
    }
    EXPECT_EQ(icons, 1);
  }
  reset();
  c->state = 104;
  pose();
  EXPECT_EQ(names(layersOf(draw())), "4 3 2 1 9 10 7 8 5 6 0 11 ") << "back view";
  reset();
  c->state = 118;
  // Drawn straight after reset() without a pose: a fallen body is a single sprite and needs none
  // of the layers. Mood 9 only changes which image it is.
  std::vector<t_sprite> fallen = draw();
  ASSERT_EQ(fallen.size(), 1u);
  EXPECT_EQ(fallen[0].image, &misc.imgs.list[42]);
  c->mood = 9;
  fallen = draw();
  ASSERT_EQ(fallen.size(), 1u);
  EXPECT_EQ(fallen[0].image, &misc.imgs.list[93]);
  // A held item whose type hides the hand.
  reset();
  c->heldItemType = I_HIDES_HAND;
  pose();
  // The weapon, shown as 200, ends the list where layer 9 stood in the front view; the hand is
  // left out.
  EXPECT_EQ(names(layersOf(draw())), "3 4 10 7 8 5 6 0 11 1 2 200 ");
  // A body colour adds each part's mask in it.
  reset();
  c->colour = 0x20C040;
  pose();
  std::vector<t_sprite> tinted = draw();
  // Each mask follows directly on its own part, so that a later part covers both. Layers 9, 10 and
  // 11 have no mask and keep their own colours.
  EXPECT_EQ(names(layersOf(tinted)), "3 103 4 104 10 7 107 8 108 5 105 6 106 0 100 11 1 101 2 102 9 ");
  std::vector<int> tintedLayers = layersOf(tinted);
  for (size_t i = 0; i < tinted.size(); i++) {
    if (tintedLayers[i] >= 100) {
      EXPECT_FLOAT_EQ(tinted[i].colorG[0], float(0xC0) / 255);
    }
  }
  // Effect 63 blinks red five times a second.
  for (float t : {0.15f, 0.25f}) {
    reset();
    c->playerId = 1;
    c->effectTimer[63] = 5;
    gameTime = t;
    pose();
    std::vector<t_sprite> shot = draw();
    int red = 0;
    for (const t_sprite& s : shot) red += s.colorR[0] == 1 && s.colorG[0] == 0 && s.colorB[0] == 0;
    // When it blinks, the whole body has to be red, so the count must match the number of sprites
    // and not just be above 0.
    EXPECT_EQ(red, t == 0.15f ? int(shot.size()) : 0) << t;
  }
  // Frozen: everything in the dead tint, and nine marks (eleven with two 0xFF8800 spots).
  for (int held : {I_NONE, I_SPOTS}) {
    reset();
    c->state = 116;
    c->heldItemType = held;
    pose();
    std::vector<t_sprite> shot = draw();
    int marks = 0;
    for (const t_sprite& s : shot) {
      if (s.image == &fx.imgs.list[37]) marks++;
      else if (s.idb == partsImages) {
        EXPECT_FLOAT_EQ(s.colorR[0], float(0x40) / 255);
        EXPECT_FLOAT_EQ(s.colorB[0], 1);
      }
    }
    // The body carries nine marks of its own, and the held weapon adds one for each of its two
    // 0xFF8800 points.
    EXPECT_EQ(marks, held ? 11 : 9);
  }
  // Nothing is put by the shadow pass without lights, nor by the measuring of the torso.
  reset();
  pose();
  silhouettePass = 1;
  EXPECT_TRUE(draw().empty());
  silhouettePass = 0;
  // Posing measures the torso through the light map's switches. They must all be back at 0
  // afterwards, or the draws that follow would run with them still set.
  EXPECT_EQ(light->measure, 0);
  EXPECT_EQ(light->reuseLight, 0);
  EXPECT_EQ(light->reuseShadow, 0);
  EXPECT_EQ(light->creatureTint, 0u);
}

TEST_F(Skeleton, ABodyWithoutPartsIsNotDrawnAndLoggedOnce) {
  // Images are counted in groups of seven to a body, so body 200 would start at image 1400, the
  // number looked for in the log. The skin is used here in place of the type's bodyImage of 2.
  c->skin = 200;
  pose(3);
  EXPECT_TRUE(draw().empty());
  EXPECT_EQ(c->weaponX, 0);
  std::string log = readFileBytes("log_view.txt");
  size_t first = log.find("no body parts from image 1400");
  ASSERT_NE(first, std::string::npos) << log;
  // Three poses and a draw have met the gap by now, so a second line would mean that it is logged
  // on each pass.
  EXPECT_EQ(log.find("no body parts from image 1400", first + 1), std::string::npos);
}

TEST_F(Skeleton, TheSnakesTongueRunsOnceAFrame) {
  // Plays thirty seconds frame by frame, each with an update, a shadow pass and a main pass. Only
  // the update may move the tongue's clock; if a draw moved it too, there would be more hisses and
  // less time on show.
  type(T_SNAKE);
  t_idb snakes{};
  ASSERT_EQ(snakes.open("image/b_snakes.idb", false, true), 1);
  t_idb* savedSnakes = snakeImages;
  snakeImages = &snakes;
  c->skin = 0;
  bichoTypes.records[T_SNAKE].bodyImage = 1;
  // The head's tongue point (hot spot 8).
  t_colorList head{};
  head.x[TEXTURE_COLOR_SLOTS - 8] = 14;
  head.y[TEXTURE_COLOR_SLOTS - 8] = 8;
  // This list lives on the test's stack, so it is unhooked from the three images again before they
  // are freed.
  for (int i = 8; i <= 10; i++) snakes.imgs.list[i].colors[1] = &head;
  int frames = 30 * 60, shown = 0;
  for (int i = 0; i < frames; i++) {
    gameDt = 1.0f / 60.0f;
    roomUpdatePass = 1;
    computeBodyPose(c);
    roomUpdatePass = 0;
    // This draw stands for the shadow pass of a real frame. Its sprites are not captured; it is
    // here for the effect it might have on the timing.
    silhouettePass = 1;
    drawHumanoidKind30(c);
    silhouettePass = 0;
    std::vector<t_sprite> shot;
    {
      auto capture = std::make_unique<t_spriteCapture>();
      spriteCaptureList = capture.get();
      drawHumanoidKind30(c);
      spriteCaptureList = nullptr;
      for (int k = 0; k < capture->count; k++) shown += capture->sprites[k].image == &fx.imgs.list[28];
    }
  }
  int hisses = countSound(SOUND_CALL_PLAY_AT, soundOf(4));
  // Cycles of 4 to 7 s over 30 s: 4 to 8 of them, each showing the tongue for 2 s.
  EXPECT_GE(hisses, 4);
  EXPECT_LE(hisses, 8);
  // Frames on show, divided by 60, are seconds, and each hiss should bring about two of them. The
  // margin covers a last cycle that the end of the run cuts short.
  EXPECT_NEAR(float(shown) / 60.0f, 2.0f * float(hisses), 2.5f);
  snakeImages = savedSnakes;
  for (int i = 8; i <= 10; i++) snakes.imgs.list[i].colors[1] = nullptr;
  snakes.free(true);
}

TEST_F(Skeleton, GeneratedBodyStandsOnItsFeetAndStridesWhenWalking) {
  c->y = 400;
  pose(120);
  // Takes the sprite by value, so updating the vertices leaves the replica's layer alone. Screen y
  // grows downwards, which makes the largest corner the lowest one.
  auto bottom = [](t_sprite s) {
    s.updateVertices();
    float b = s.cornerY[0];
    for (float y : s.cornerY) b = std::max(b, y);
    return b;
  };
  EXPECT_NEAR(bottom(c->layers[6]), 400, 2) << "front shin";
  EXPECT_NEAR(bottom(c->layers[8]), 400, 2) << "back shin";
  c->state = 101;
  c->vx = 150;
  float widest = 0;
  for (int i = 0; i < 36; i++) {
    pose();
    widest = std::max(widest, std::fabs(state().frontThigh - state().backThigh));
  }
  // On frame 0 the targets are 90 for the front thigh and -65 for the back one, 155 apart.
  // Smoothing keeps the angles behind their targets, so the test asks for 90 only.
  EXPECT_GE(widest, 90) << "the thighs stride apart";
}

}  // namespace
