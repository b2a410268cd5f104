// Humanoid replicas between records: remote motion on the displayed room's terrain, the stairs
// loop and the water's splashes, sounds and drops, the timers, the look and the body frame; and
// what the reader keeps across records (the element's fade, the death music, the stairs loop of
// a body that leaves the list).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/clock.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/movement.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/humanoid_replica.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/view/base/sound.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/view/room/room_display.h"
#include "game/view/room/water.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"

namespace {

// These values index bichoTypes.records. Index 0 keeps the zeroes of the memset in setUpTypes, and
// T_COUNT is stored as the table's count, so a new type has to go before it.
enum { T_NONE, T_WALKER, T_JOINTED, T_VIGILANTE, T_COUNT };
// SetUp writes each of these numbers into gameSound.named at the index of the same number. The id
// that reaches the hook therefore equals the constant, and a test can count a sound without a
// lookup.
constexpr int STAIRS_LOOP = 59, WATER_JUMP = 5, WATER_LAND = 6, DEATH_MUSIC = 136;
constexpr float DT = 1.0f / 60.0f;

// The raw arguments of one hook call; their meaning depends on kind. In a PLAY_AT call a is the
// sound, d the range and e the serial of the body. In a STOP_LOOP call a is the serial. In a MUSIC
// call a is the music and d the priority.
struct SoundCall {
  int kind, a, b, c, d, e;
};
// The hook has no context argument, so the log is a global. SetUp empties it, and a test that
// counts in several phases has to clear it between them, or the earlier calls are counted again.
std::vector<SoundCall> sounds;
void recordSound(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
  sounds.push_back({kind, a, b, c, d, e});
}
// Compares only the first argument after the kind. For STOP_LOOP that is a body's serial and not a
// sound id, so those counts are asked for with 42, 43, 44 and the like.
int countSounds(int kind, int a) {
  int n = 0;
  for (const SoundCall& s : sounds)
    if (s.kind == kind && s.a == a) n++;
  return n;
}

// Each body gets a hit box of 20 by 48 that reaches from x - 10 to x + 10 and from y - 48 down to
// y, so x is its middle and y its feet. The third type stays nameless here, which the look test
// relies on when it searches by name.
void setUpTypes() {
  std::memset(&bichoTypes, 0, sizeof bichoTypes);
  for (int i : {T_WALKER, T_JOINTED, T_VIGILANTE}) {
    bichoType& t = bichoTypes.records[i];
    t.bodyClass = 1;
    t.hitBoxX = -10;
    t.hitBoxWidth = 20;
    t.hitBoxY = -48;
    t.hitBoxHeight = 48;
    t.scale = 1.0f;
  }
  std::snprintf(bichoTypes.records[T_WALKER].name, BICHO_NAME_SIZE, "brom");
  std::snprintf(bichoTypes.records[T_JOINTED].name, BICHO_NAME_SIZE, "caballero");
  // A body image other than 0 is what sets the jointed type apart from the simple ones, whose
  // bodyImage stays 0 from the memset.
  bichoTypes.records[T_JOINTED].bodyImage = 3;
  bichoTypes.count = T_COUNT;
  std::memset(&itemTypes, 0, sizeof itemTypes);
  // Four blank item types are enough to make item 2, which RecordWriter puts in each record, a
  // valid index.
  itemTypes.count = 4;
}

// The room display borrows the replicas that this fixture owns. SetUp hands it the raw pointer and
// TearDown takes it back before the array is freed; a test may change any replica, since each one
// is zeroed again for the next test.
struct HumanoidMotion : ::testing::Test {
  TempWorkDir dir;
  std::unique_ptr<bichoClient[]> replicas = std::make_unique<bichoClient[]>(4);
  bichoClient* c = &replicas[0];

  void SetUp() override {
    setView(0, 0, 1024, 768);
    setUpTypes();
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    std::memset(&theRoomDisplay.terrain, 0, sizeof theRoomDisplay.terrain);
    std::memset(&theRoomDisplay.water, 0, sizeof theRoomDisplay.water);
    std::memset(&theRoomDisplay.platforms, 0, sizeof theRoomDisplay.platforms);
    theRoomDisplay.bichos.records = replicas.get();
    theRoomDisplay.bichos.count = 4;
    for (int i = 0; i < 4; i++) {
      std::memset(&replicas[i], 0, sizeof(bichoClient));
      replicas[i].inUse = 1;
      replicas[i].id = uint32_t(100 + i);
      replicas[i].type = &bichoTypes.records[T_WALKER];
      replicas[i].facing = 1;
      replicas[i].previousState = 0;
    }
    // Both clocks get the same step, 1/60 s. They are separate variables, and a test may change
    // one alone, as the falling test does with engineClock.dt.
    gameDt = engineClock.dt = DT;
    // Walking drops appear on the pulse, which the water test makes by setting this to 0. A value
    // of 0.05 keeps the pulse away, so other tests get no stray effects.
    cycle100ms = 0.05f;
    inViewPass = 1;
    gameMode = 0;
    localReplica = nullptr;
    // Together with canAct this decides who is local: a replica with playerId 2 counts as the
    // player's own body while canAct is 1, and as a remote one once it is 0.
    theGameView.controller.protaId = 2;
    theGameView.controller.canAct = 1;
    // Muting stops the output only. The hook still receives the calls, and the counts in these
    // tests depend on that.
    soundSettings.mute = 1;
    gameSound.named[STAIRS_LOOP] = STAIRS_LOOP;
    gameSound.named[WATER_JUMP] = WATER_JUMP;
    gameSound.named[WATER_LAND] = WATER_LAND;
    gameSound.named[DEATH_MUSIC] = DEATH_MUSIC;
    sounds.clear();
    soundCallHook = recordSound;
    std::memset(&theRoomDisplay.water, 0, sizeof theRoomDisplay.water);
    // Effects spawned during a pass go to the current manager. Pointing it at the room display's
    // manager lets the tests read the drops back through fx().
    curEffectManager = fx();
    clearEffectManager(fx());
  }
  static t_effectManager* fx() { return &theRoomDisplay.effects; }
  // The blue of the water row of the liquid colours, on record i.
  static float blueOf(int i) { return effectAt(fx(), i)->sprite.colorB[0]; }
  void TearDown() override {
    soundCallHook = nullptr;
    soundSettings = t_soundSettings();
    // The replica array dies with the fixture, so the display must not keep the pointer past this
    // point.
    theRoomDisplay.bichos.records = nullptr;
    theRoomDisplay.bichos.count = 0;
    clearWorldMap(theWorldMap);
    gameDt = engineClock.dt = 0;
    inViewPass = 0;
    localReplica = nullptr;
  }
  // Writes to the world map alone. The physics passes read the display's terrain, so a pieza set
  // here has no effect on them until build() has copied the room over.
  void set(int col, int row, pieza p) { setPieza(theWorldMap, 0, 0, 0, col, row, p); }
  void build() { copyRoomFromMap(theWorldMap, 0, 0, 0, theRoomDisplay.terrain); }
  void passes(int n, bichoClient* r = nullptr) {
    // Each turn is one display frame of the clock's current step: 30 turns at 1/60 s make half a
    // second. Without a replica argument the first one, c, is updated.
    for (int i = 0; i < n; i++) updateHumanoidReplica(r ? r : c);
  }
  // The pieza at (col, row) holds water of that value, on surface s (0: none).
  void water(int col, int row, int value, int surface) {
    set(col, row, pieza(value) << 12);
    // The array runs column by column, so the index is col * ROOM_ROWS + row. The stored number is
    // one more than the index in water.surfaces: 1 stands for surfaces[0], which leaves 0 free for
    // no surface.
    theRoomDisplay.water.piezaSurface[col * ROOM_ROWS + row] = uint8_t(surface);
  }
};

// Checks a remote body against plain arithmetic first and then against the world's own walk, and
// last shows that the same state and speed leave a locally driven body where it is.
TEST_F(HumanoidMotion, RemoteBodiesMoveWithTheWorldsPhysicsAndTheLocalOneDoesNot) {
  build();
  c->state = 101;
  c->vx = 100;
  c->x = 200;
  c->y = 479;
  passes(30);
  // 30 passes of 1/60 s at speed 100 cover 50 pixels, from 200 to 250, while the state timer
  // counts up to 0.5.
  EXPECT_NEAR(c->x, 250, 0.01f);
  EXPECT_NEAR(c->stateTimer, 0.5f, 0.001f);

  // Toward a wall the replica stops where the world's walk stops a creature.
  for (int r = 0; r < ROOM_ROWS; r++) set(6, r, PIEZA_WALL);
  build();
  c->x = 200;
  float x = 200, y = 479;
  for (int i = 0; i < 60; i++) {
    updateHumanoidReplica(c);
    // The second walker is the yardstick: same type, terrain, speed and start, moved by the rules'
    // function directly. The comparison is exact, so a replica that added its steps up differently
    // would fail even without a visible gap.
    moveHorizontal(c->type, &x, &y, &theRoomDisplay.terrain, 100, 1);
    ASSERT_EQ(c->x, x) << "pass " << i;
  }
  // Column 6 starts at 6 * 48 = 288 and the hit box reaches 10 to the right of x, so the body must
  // stop near 278; the bound of 279 leaves one pixel.
  EXPECT_LT(c->x, 288 - 9);

  // The local player's replica, driven by its controls, stays; in 112 only its timer runs.
  bichoClient* local = &replicas[1];
  local->playerId = 2;
  local->state = 101;
  local->vx = 100;
  local->x = 200;
  local->y = 479;
  passes(10, local);
  EXPECT_EQ(local->isLocal, 1);
  EXPECT_EQ(local->x, 200);
  local->state = 112;
  // In state 112 the timer runs down, not up: six passes take 0.1 s off, from 0.5 to 0.4.
  local->stateTimer = 0.5f;
  passes(6, local);
  EXPECT_NEAR(local->stateTimer, 0.4f, 0.001f);
  EXPECT_EQ(local->x, 200);
  // Without the controller's drive flag the player's own body moves like any other.
  theGameView.controller.canAct = 0;
  local->state = 101;
  passes(1, local);
  // isLocal is worked out again in the pass. The flag was 1 a moment ago and falls to 0 as soon as
  // canAct does, and the same pass already moves the body.
  EXPECT_EQ(local->isLocal, 0);
  EXPECT_GT(local->x, 200);
}

TEST_F(HumanoidMotion, FallingFrozenAndRidingBodies) {
  set(10, 5, PIEZA_FLOOR);
  build();
  // Only engineClock.dt is raised here; gameDt stays at 1/60. The fall of 14 pixels and the gain
  // of 50 in vy below belong to this 0.05 s step, so they also show which clock the physics reads.
  engineClock.dt = 0.05f;
  c->state = 103;
  c->x = 504;
  c->y = 200;
  c->vy = 300;
  passes(1);
  EXPECT_FLOAT_EQ(c->y, 214);
  EXPECT_FLOAT_EQ(c->vy, 350);
  EXPECT_EQ(c->state, 103);
  // The limit of 40 passes, two seconds of falling, turns a body that never lands into a failed
  // check instead of an endless loop.
  for (int i = 0; i < 40 && c->state == 103; i++) passes(1);
  EXPECT_EQ(c->state, 0) << "the fall lands";

  // A frozen body bounces on the view side alone and stays frozen.
  bichoClient* frozen = &replicas[1];
  frozen->state = 116;
  frozen->x = 504;
  frozen->y = 479;
  frozen->vx = 33;
  frozen->vy = 200;
  passes(1, frozen);
  // The body stands on the bottom of the room and moves down at 200; it comes back up at 120, six
  // tenths of that.
  EXPECT_FLOAT_EQ(frozen->vy, -120);
  EXPECT_EQ(frozen->state, 116);

  // A platform the view does not have lets go of the body.
  bichoClient* rider = &replicas[2];
  // SetUp zeroed the platforms of the display, so number 4 refers to nothing there.
  rider->platform = 4;
  rider->x = 300;
  rider->y = 100;
  passes(1, rider);
  EXPECT_EQ(rider->platform, 0);
}

// The loop is tied to changes of state, not to the state itself: it starts in the pass that finds
// the body newly in 120 and stops in the pass that sees it leave. Both can fall in one pass, as
// with the first body here.
TEST_F(HumanoidMotion, TheStairsLoopStartsOnceAndStopsOnEveryWayOut) {
  build();
  c->playerId = 3;
  c->soundSerial = 42;
  c->x = 300;
  c->y = 479;
  c->state = 120;  // a record puts the body on stairs
  passes(1);
  ASSERT_EQ(countSounds(SOUND_CALL_PLAY_AT, STAIRS_LOOP), 1);
  for (const SoundCall& s : sounds)
    if (s.kind == SOUND_CALL_PLAY_AT) {
      EXPECT_EQ(s.d, 200) << "range";
      EXPECT_EQ(s.e, 42) << "the body's serial";
    }
  // Its own stairs step takes it off them (the room has none): the loop stops at once.
  EXPECT_EQ(c->state, 103);
  EXPECT_EQ(countSounds(SOUND_CALL_STOP_LOOP, 42), 1);
  passes(3);
  // Three more passes off the stairs send no second stop, so the stop belongs to the moment of
  // leaving.
  EXPECT_EQ(countSounds(SOUND_CALL_STOP_LOOP, 42), 1);

  // A local body on stairs does not step: it stays, with one loop, until a record moves it.
  sounds.clear();
  bichoClient* local = &replicas[1];
  local->playerId = 2;
  local->soundSerial = 43;
  local->state = 120;
  passes(5, local);
  EXPECT_EQ(countSounds(SOUND_CALL_PLAY_AT, STAIRS_LOOP), 1);
  EXPECT_EQ(countSounds(SOUND_CALL_STOP_LOOP, 43), 0);
  // Stands in for a record that takes the body off the stairs. Two passes follow, and only the
  // first may send the stop.
  local->state = 0;
  passes(2, local);
  EXPECT_EQ(countSounds(SOUND_CALL_STOP_LOOP, 43), 1);

  // Creatures carry no serial: nothing loops.
  sounds.clear();
  bichoClient* creature = &replicas[2];
  creature->state = 120;
  passes(2, creature);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(HumanoidMotion, WaterSplashesSoundsAndDrops) {
  // Row 5 covers y 400 to 479 and column 6 holds x 300, so a body at (300, 479) has its feet in
  // this pieza.
  water(6, 5, 3, 1);  // x 288..335 on surface 0
  build();
  buildWaterSurfaces(theRoomDisplay);
  waterSurface* surface = &theRoomDisplay.water.surfaces[0];
  // The point a wave of four steps starts at: three points on from the first point right of x.
  auto frontOf = [&](float x, int direction) {
    // Walks to the first point right of x, or stays on the last point when there is none, and then
    // goes three points to the given side.
    int i0 = 0;
    while (i0 < surface->n - 1 && surface->x[i0] <= x) i0++;
    return i0 + 3 * direction;
  };
  // A walking wave starts 16 ahead of the body: 300 + 16 = 316 facing right, 300 - 16 = 284 facing
  // left. The side the body faces gets amplitude 3 and the side behind it 1. The second row is the
  // local player, who makes the same waves as a remote body.
  struct Walker {
    int playerId;
    int facing;
    float splashX, left, right;
  } walkers[] = {{0, 1, 316, 1.0f, 3.0f}, {2, 1, 316, 1.0f, 3.0f}, {0, -1, 284, 3.0f, 1.0f}};
  for (const Walker& w : walkers) {
    surface->splashCount = 0;
    clearEffectManager(fx());
    c->playerId = w.playerId;
    c->facing = w.facing;
    // Equal states mean there is no jump or landing to report, and with vx at 0 the body stays at
    // 300, so the expected positions hold through both passes.
    c->state = c->previousState = 101;
    c->vx = 0;
    c->x = 300;
    c->y = 479;
    cycle100ms = 0.05f;
    passes(1);
    ASSERT_EQ(surface->splashCount, 2) << "local " << w.playerId << " facing " << w.facing;
    const waterSplash& a = surface->splashes[0];
    const waterSplash& b = surface->splashes[1];
    EXPECT_EQ(a.index, frontOf(w.splashX, -1));
    EXPECT_EQ(b.index, frontOf(w.splashX, 1));
    EXPECT_EQ(a.direction, -1);
    EXPECT_FLOAT_EQ(a.amplitude, w.left);
    EXPECT_EQ(a.steps, 4);
    EXPECT_EQ(b.direction, 1);
    EXPECT_FLOAT_EQ(b.amplitude, w.right);
    EXPECT_EQ(fx()->count, 0) << "drops only on the pulse";
    cycle100ms = 0;
    passes(1);
    ASSERT_EQ(fx()->count, 4) << "four drops";
    const effectRecord& d = *effectAt(fx(), 1);
    // The drops scatter up to 2 around the body's x of 300 and start 8 above its feet, at 479 - 8
    // = 471.
    EXPECT_GE(d.x, 298);
    EXPECT_LT(d.x, 302);
    EXPECT_FLOAT_EQ(d.y, 471);
    EXPECT_FLOAT_EQ(blueOf(1), 128 / 255.0f) << "water";
    EXPECT_FLOAT_EQ(d.vx, 4.0f * float(w.facing));
  }

  // Jumping in and landing, on a local body so that only the state change counts.
  c->playerId = 2;
  c->facing = 1;
  cycle100ms = 0.05f;
  sounds.clear();
  surface->splashCount = 0;
  clearEffectManager(fx());
  // The loop above left 101 here. Going from 0 to 103 is the change that counts as jumping in.
  c->previousState = 0;
  c->state = 103;
  passes(1);
  ASSERT_EQ(surface->splashCount, 2);
  // Unlike the walking wave, this one starts at the body's own x, without the offset of 16.
  EXPECT_EQ(surface->splashes[0].index, frontOf(300, -1));
  EXPECT_FLOAT_EQ(surface->splashes[0].amplitude, 2.0f);
  EXPECT_EQ(surface->splashes[1].direction, 1);
  EXPECT_EQ(countSounds(SOUND_CALL_PLAY_AT, WATER_JUMP), 1);
  ASSERT_EQ(fx()->count, 8) << "a splash";
  EXPECT_FLOAT_EQ(effectAt(fx(), 0)->y, 479);
  EXPECT_FLOAT_EQ(effectAt(fx(), 0)->scaleXFrom, 0.5f);
  passes(2);
  EXPECT_EQ(countSounds(SOUND_CALL_PLAY_AT, WATER_JUMP), 1) << "once per state change";
  surface->splashCount = 0;
  clearEffectManager(fx());
  // The previous pass stored 103, so a state of 0 now counts as landing. It is the stronger
  // splash: amplitude 3 against 2, spawned 16 above the feet at 463 and at full scale instead of
  // half.
  c->state = 0;
  passes(1);
  ASSERT_EQ(surface->splashCount, 2);
  EXPECT_FLOAT_EQ(surface->splashes[0].amplitude, 3.0f);
  EXPECT_EQ(countSounds(SOUND_CALL_PLAY_AT, WATER_LAND), 1);
  ASSERT_EQ(fx()->count, 8);
  EXPECT_FLOAT_EQ(effectAt(fx(), 0)->y, 463);
  EXPECT_FLOAT_EQ(blueOf(0), 128 / 255.0f);
  EXPECT_FLOAT_EQ(effectAt(fx(), 0)->scaleXFrom, 1.0f);

  // A pool without a surface (past the eighth run, or before surfaces are built): sounds and
  // spawns, no waves.
  theRoomDisplay.water.piezaSurface[6 * ROOM_ROWS + 5] = 0;
  sounds.clear();
  surface->splashCount = 0;
  clearEffectManager(fx());
  c->state = 103;
  passes(1);
  c->state = 0;
  passes(1);
  // Setting both fields keeps the step into walking from counting as a change of state, so this
  // pass can add only the four drops of the pulse.
  c->state = c->previousState = 101;
  cycle100ms = 0;
  passes(1);
  EXPECT_EQ(surface->splashCount, 0);
  EXPECT_EQ(countSounds(SOUND_CALL_PLAY_AT, WATER_JUMP), 1);
  EXPECT_EQ(countSounds(SOUND_CALL_PLAY_AT, WATER_LAND), 1);
  EXPECT_EQ(fx()->count, 8 + 8 + 4) << "two splashes and the drops";
}

// With a limit of 0.5 s the aim is still on after 20 passes, at 0.33 s. After 40 passes it would
// stand at 0.67 s, so by then both the kind and the time have been cleared.
TEST_F(HumanoidMotion, AimTimerAndTheElementsFade) {
  build();
  c->aimKind = 2;
  c->aimLimit = 0.5f;
  passes(20);
  EXPECT_EQ(c->aimKind, 2);
  EXPECT_NEAR(c->aimTime, 20 * DT, 1e-4f);
  passes(20);
  EXPECT_EQ(c->aimKind, 0);
  EXPECT_EQ(c->aimTime, 0);
  // The shiver holds the aim timer.
  c->aimKind = 1;
  c->aimTime = 0.3f;
  // Two seconds outlast the ten passes below, which take a sixth of a second, so the hold is in
  // force for each of them.
  c->effectTimer[68] = 2;
  c->effectDuration[68] = 2;
  passes(10);
  EXPECT_FLOAT_EQ(c->aimTime, 0.3f);
}

TEST_F(HumanoidMotion, LookOfDisguisedAndAnonymousBodies) {
  build();
  bichoClient* jointed = &replicas[1];
  jointed->type = &bichoTypes.records[T_JOINTED];
  jointed->skin = 64;
  jointed->playerId = 5;
  jointed->headImage = 12;
  jointed->colour = 0x123456;
  passes(1, jointed);
  EXPECT_EQ(jointed->skin, 64) << "a jointed body's skin names its body";

  // Effect 93 on the local replica: every other player's body shows anonymous.
  bichoClient* local = &replicas[0];
  local->playerId = 2;
  local->type = &bichoTypes.records[T_JOINTED];
  local->skin = 64;
  local->headImage = 9;
  local->colour = 0x777777;
  local->effectTimer[93] = 5;
  // The other replicas look at this pointer to learn whether the viewer has effect 93, so it must
  // be set before they are updated.
  localReplica = local;
  bichoClient* simple = &replicas[2];
  simple->playerId = 6;
  simple->skin = 1;
  simple->headImage = 3;
  simple->colour = 0xABCDEF;
  passes(1, local);
  passes(1, jointed);
  passes(1, simple);
  EXPECT_EQ(jointed->skin, 7);
  EXPECT_EQ(jointed->headImage, 7);
  EXPECT_EQ(jointed->colour, 0u);
  EXPECT_EQ(simple->skin, 1) << "a simple body keeps its image set";
  EXPECT_EQ(simple->headImage, 7);
  EXPECT_EQ(local->skin, 64);
  EXPECT_EQ(local->headImage, 9);
  EXPECT_EQ(local->colour, 0x777777u);

  // Effect 62 takes the look of the "vigilante" type, when the types have one.
  localReplica = nullptr;
  bichoClient* disguised = &replicas[3];
  // The simple body is tried first without a matching type, since the record is still nameless,
  // and then with one. The lookup goes by name, so filling in the name is enough to switch the
  // disguise on.
  disguised->skin = 1;
  disguised->effectTimer[62] = 5;
  passes(1, disguised);
  EXPECT_EQ(disguised->skin, 1) << "no such type: no change";
  std::snprintf(bichoTypes.records[T_VIGILANTE].name, BICHO_NAME_SIZE, "vigilante");
  bichoTypes.records[T_VIGILANTE].imageSet = 5;
  passes(1, disguised);
  EXPECT_EQ(disguised->skin, 5);
  EXPECT_EQ(disguised->imageSet, &bichoImageSets.sets[5]);
  // The vigilante has an image set but a bodyImage of 0 so far. A simple body takes the first, a
  // jointed one needs the second, so the jointed skin changes only once bodyImage is 9.
  jointed->effectTimer[62] = 5;
  jointed->skin = 64;
  passes(1, jointed);
  EXPECT_EQ(jointed->skin, 64) << "the vigilante has no body image: a jointed body keeps its own";
  bichoTypes.records[T_VIGILANTE].bodyImage = 9;
  passes(1, jointed);
  EXPECT_EQ(jointed->skin, 9);
}

TEST_F(HumanoidMotion, BodyFrameFollowsTheState) {
  build();
  c->playerId = 2;  // local: no physics moves it off the ladder
  // On a ladder the frame follows the height: y 100 gives 13 and y 108 gives 14. Mood 3 chooses
  // frame 8 for a standing body, yet a walking one with the same mood shows its walking frame 1.
  struct Case {
    int state, mood;
    float y;
    int frame;
  } cases[] = {{104, 0, 100, 13}, {104, 0, 108, 14}, {0, 3, 479, 8}, {0, 0, 479, 0}, {101, 3, 479, 1}};
  for (const Case& k : cases) {
    c->state = k.state;
    c->mood = k.mood;
    c->y = k.y;
    // Each pass moves the timer on, so it goes back to 0 to keep one case from leaking into the
    // next.
    c->stateTimer = 0;
    passes(1);
    EXPECT_EQ(c->animFrame, k.frame) << "state " << k.state << " mood " << k.mood << " y " << k.y;
  }
}

// ---- the reader

// A class-1 record of a player or a creature in a state, holding item 2 with an element.
struct RecordWriter {
  // Borrowed from the reader fixture, which keeps the buffer alive for as long as this writer.
  syncBuffer* b;
  void entry(uint32_t id) {
    syncPutInt(b, id);
    syncPutByte(b, 1);
  }
  // The order and width of these puts are the record's layout. The reader consumes the same
  // sequence, so one value too many or of another width shifts all that follows it, including the
  // next record in the list.
  void humanoid(uint32_t id, int state, int playerId, int element, int serial = 9) {
    syncPutByte(b, 1);
    syncPutInt(b, id);
    syncPutShort(b, T_WALKER);
    syncPutByte(b, 0);
    syncPutInt(b, 0);
    syncPutByte(b, uint8_t(playerId));
    syncPutByte(b, uint8_t(state));
    syncPutByte(b, 1);
    syncPutByte(b, 1);
    syncPutFloat(b, 300);
    syncPutFloat(b, 479);
    syncPutByte(b, 0);
    // Only a player's record carries the serial. A creature's goes straight on to the item, so the
    // length of a record depends on playerId as well as on state.
    if (playerId) syncPutInt(b, uint32_t(serial));
    syncPutShort(b, 2);
    syncPutByte(b, 0);
    syncPutByte(b, uint8_t(element));
    syncPutShort(b, 0);
    syncPutShort(b, 0);
    syncPutShort(b, 0);
    syncPutByte(b, 0);  // alert
    if (state == 101) {
      syncPutFloat(b, 0);
      syncPutFloat(b, 0);
    }
    syncPutByte(b, 0);  // aim
    syncPutByte(b, 0);  // mood
    syncPutByte(b, 0);  // hurt
    syncPutInt(b, 0);   // target
    syncPutByte(b, 0);  // chase
    syncPutByte(b, 0);  // no status effects
  }
};

// Drives the real reader with hand-written lists. It keeps a list of its own and takes the base
// fixture's four replicas out of the room display, so that they cannot be found in place of the
// downloaded ones.
struct HumanoidReader : HumanoidMotion {
  std::unique_ptr<syncBuffer> stream = std::make_unique<syncBuffer>();
  std::unique_ptr<bichoClientList> list = std::make_unique<bichoClientList>();
  RecordWriter w{stream.get()};

  void SetUp() override {
    HumanoidMotion::SetUp();
    theRoomDisplay.bichos.records = nullptr;
    theRoomDisplay.bichos.count = 0;
    std::memset(list.get(), 0, sizeof(*list));
    theGameView.roomChanged = 1;
  }
  void TearDown() override {
    // The list's contents have to go before the unique_ptr frees the list itself.
    freeBichoClientLists(*list);
    HumanoidMotion::TearDown();
  }
  struct Rec {
    uint32_t id;
    int state, playerId, element;
  };
  // Writes the number of records, then an entry and a record for each, and reads it all back into
  // the list. Serials are id + 40, so body 4 gets 44 and body 5 gets 45. The ASSERT at the end
  // leaves only this function; the calling test goes on.
  void chunk(std::initializer_list<Rec> records) {
    resetSyncBuffer(stream.get());
    syncPutByte(stream.get(), uint8_t(records.size()));
    for (const Rec& r : records) {
      w.entry(r.id);
      w.humanoid(r.id, r.state, r.playerId, r.element, int(r.id) + 40);
    }
    // The second reset takes the buffer back to its start without losing the bytes, so the reader
    // meets the count first.
    resetSyncBuffer(stream.get());
    ASSERT_TRUE(downloadBichoList(stream.get(), *list));
  }
};

TEST_F(HumanoidReader, AnElementLostKeepsItsLightForASecondAcrossRecords) {
  chunk({{7, 101, 0, 12}});
  chunk({{7, 101, 0, 0}});
  bichoClient* r = findClientBicho(list.get(), 7);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->previousElement, 12);
  EXPECT_FLOAT_EQ(r->elementFade, 1.0f);
  for (int i = 0; i < 30; i++) updateHumanoidReplica(r);
  chunk({{7, 101, 0, 0}});
  // The body is looked up again after each chunk, so the test does not assume that a record keeps
  // its place in the list.
  r = findClientBicho(list.get(), 7);
  EXPECT_EQ(r->previousElement, 12) << "a second record neither cuts nor restarts the fade";
  EXPECT_NEAR(r->elementFade, 0.5f, 0.01f);
  // With the 30 passes before, this makes 61, just over the one second of the fade; the extra pass
  // absorbs rounding.
  for (int i = 0; i < 31; i++) updateHumanoidReplica(r);
  EXPECT_EQ(r->previousElement, 0);
  // A new creature in the slot starts with nothing to fade.
  chunk({{7, 101, 0, 5}});
  chunk({{8, 101, 0, 0}});
  EXPECT_EQ(findClientBicho(list.get(), 8)->previousElement, 0);
}

TEST_F(HumanoidReader, TheLocalBodyFallingPlaysTheDeathMusicOnceInMultiplayer) {
  // One case plays and three do not, each with one thing changed: another state, another player's
  // body, or single player.
  struct Case {
    uint32_t mode;
    int state, playerId;
    int plays;
  } cases[] = {{1, 118, 2, 1}, {1, 122, 2, 0}, {1, 118, 5, 0}, {0, 118, 2, 0}};
  for (const Case& k : cases) {
    gameMode = k.mode;
    sounds.clear();
    theGameView.roomChanged = 1;
    chunk({{9, 0, k.playerId, 0}});
    // The first record only introduces the body, with the room just changed. The next two arrive
    // without a room change: the first brings the fall, and the second repeats the state and must
    // not play the music again.
    theGameView.roomChanged = 0;
    chunk({{9, k.state, k.playerId, 0}});
    chunk({{9, k.state, k.playerId, 0}});
    EXPECT_EQ(countSounds(SOUND_CALL_MUSIC, DEATH_MUSIC), k.plays)
        << "mode " << k.mode << " state " << k.state << " player " << k.playerId;
    for (const SoundCall& s : sounds)
      if (s.kind == SOUND_CALL_MUSIC) {
        EXPECT_EQ(s.b, 0);
        EXPECT_EQ(s.c, 0);
        EXPECT_EQ(s.d, 6) << "priority";
      }
  }
  gameMode = 0;
}

TEST_F(HumanoidReader, ABodyLeavingTheListOnStairsStopsItsLoop) {
  chunk({{4, 120, 3, 0}, {5, 120, 6, 0}});
  // Both play their loop: the last pass saw them on stairs.
  for (int i = 0; i < list->count; i++) list->records[i].previousState = 120;
  sounds.clear();
  chunk({{5, 120, 6, 0}});
  EXPECT_EQ(countSounds(SOUND_CALL_STOP_LOOP, 44), 1) << "the leaver's loop";
  EXPECT_EQ(countSounds(SOUND_CALL_STOP_LOOP, 45), 0) << "the one that stays keeps its loop";
  EXPECT_EQ(list->count, 1);
}

}  // namespace
