// The room creature pass and the AI step on a room of the cache: waking, time scaling, damage
// over time on the shell's ticks, aura zones, the boss reset, the AI gate, a list that changes
// during the pass, and the hit and weapon boxes.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/clock.h"
#include "engine/render/idb.h"
#include "engine/render/texture.h"
#include "engine/render/view.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/room_moves.h"
#include "game/rules/creatures/room_pass.h"
#include "game/rules/creatures/step_calls.h"
#include "game/session/loop/game.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"

namespace {

// Runs updateRoomBichos on a real room of the cache and checks what one frame does to its
// creatures. The fixture builds a map with a floor, five creature types and fixed clock values,
// then fetches the room and makes it current. A test adds creatures, sets their state or effects,
// calls pass for each frame wanted, and reads the creatures or the log of step calls. That log
// grows until clearStepCalls, and a hook can act in the middle of a step. The box tests mostly
// call the measuring functions directly.
constexpr int RX = 3, RY = 3, RZ = 0;
// The values index both the type records and the names given in SetUp, so the two have to keep the
// same order.
enum { SPRITE_TYPE, HUMANOID_TYPE, BOSS_TYPE, MINION_TYPE, LOYAL_MINION_TYPE, TYPE_COUNT };

// Each test gets a freshly built room r, and the clocks stand still between passes: a test that
// wants a tick sets the pulse itself.
struct RoomPass : ::testing::Test {
  room* r = nullptr;

  void SetUp() override {
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    std::memset(&theWorldMap.locations, 0xFF, sizeof theWorldMap.locations);
    // The floor runs across every column of the room, so a body falling at any x used here has
    // something to land on.
    for (int c = 0; c < ROOM_COLS; c++) setPieza(theWorldMap, RX, RY, RZ, c, 5, PIEZA_FLOOR);
    clearRooms(&rooms);
    std::memset(static_cast<void*>(&bichoTypes), 0, sizeof bichoTypes);
    bichoTypes.count = TYPE_COUNT;
    const char* names[] = {"rata", "guardia", "jefe", "esbirro", "esbirro fiel"};
    for (int i = 0; i < TYPE_COUNT; i++) {
      bichoType& t = bichoTypes.records[i];
      std::snprintf(t.name, sizeof t.name, "%s", names[i]);
      t.bodyClass = BODY_SPRITE;
      t.hp = 50;
      t.scale = 1.0f;
      t.team = 0;  // enemies: team 1
    }
    bichoType& humanoid = bichoTypes.records[HUMANOID_TYPE];
    humanoid.bodyClass = BODY_HUMANOID;
    // The box is 20 wide and centred on the body, and reaches from 48 above its position down to
    // it.
    humanoid.hitBoxX = -10;
    humanoid.hitBoxWidth = 20;
    humanoid.hitBoxY = -48;
    humanoid.hitBoxHeight = 48;
    bichoTypes.records[BOSS_TYPE].bodyClass = 5;
    bichoTypes.records[BOSS_TYPE].moveType = MOVE_TYPE_BOSS;
    // This bit is the only difference from the plain minion, and it is what keeps the creature
    // when the boss starts over.
    bichoTypes.records[LOYAL_MINION_TYPE].behaviourFlags = 1u << 15;
    std::memset(&itemTypes, 0, sizeof itemTypes);
    initBichoPool(&bichoPool);
    killedPlacements.count = 0;
    gameMode = 0;
    players = t_players{};
    clearProtas(&protas);
    // The expected timers follow from this step: after one pass an effect with 5 seconds left has
    // 4.95.
    gameDt = engineClock.dt = 0.05f;
    secondPulse = secondParity = 0;
    // The half-second damage falls when this is 0, so any other value keeps it quiet until a test
    // asks for it.
    cycle500ms = 0.3f;
    inWorldPass = 1;
    clearStepCalls();
    // The room is built from the map and the types, so both must be complete by now.
    r = getRoom(&rooms, RX, RY, RZ);
    setCurrentRoom(r);
  }
  void TearDown() override {
    // A hook left set would act in the passes of the next test.
    stepCallHook = nullptr;
    clearProtas(&protas);
    // The rooms go before the pool because their lists point at its records.
    freeRooms(&rooms);
    freeBichoPool(&bichoPool);
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    gameDt = engineClock.dt = 0;
    secondPulse = secondParity = 0;
    cycle500ms = 0;
    inWorldPass = 0;
  }
  // The position is cut to whole pixels, so a test that needs a fraction sets x afterwards. The
  // result is used unchecked, which needs a free place in both the room and the pool.
  bicho* add(int type, float x = 300, float y = 480) {
    bicho* b = addNewBicho(&r->bichos, int32_t(x), int32_t(y), type);
    b->roomIndex = roomSlotIndex(r);
    return b;
  }
  void pass() { updateRoomBichos(&r->bichos); }
  // Counts the body steps logged since the last clearStepCalls, not those of one frame.
  static int bodySteps(const bicho* b) { return countStepCalls(CALL_BODY_CLASS, b->uniqueId); }
  // Writes only the three values of one effect; the creature's count of active effects is
  // refreshed separately with countActiveEffects.
  static void runEffect(bicho* b, int e, float timer, float duration, int32_t strength) {
    b->effectTimer[e] = timer;
    b->effectDuration[e] = duration;
    b->effectStrength[e] = strength;
  }
  // Refers to the map's own record, so a trigger or flag written through it is what the room sees.
  roomRecord& record() { return theWorldMap.rooms[roomIndex(RX, RY, RZ)]; }
};

TEST_F(RoomPass, DormantCreaturesWaitForTheRoomOrTheirTimer) {
  bicho* sleeper = add(SPRITE_TYPE);
  sleeper->state = BICHO_ASLEEP;
  runEffect(sleeper, 45, 5, 5, 1);
  countActiveEffects(sleeper);
  // Five passes make 0.25 seconds, so an effect that did age would be down to 4.75.
  for (int i = 0; i < 5; i++) pass();
  EXPECT_EQ(sleeper->state, BICHO_ASLEEP);
  EXPECT_FLOAT_EQ(sleeper->effectTimer[45], 5) << "a dormant creature's effects do not age";
  EXPECT_EQ(bodySteps(sleeper), 0);

  record().leverTrigger = 1;
  pass();
  EXPECT_EQ(sleeper->state, BICHO_IDLE) << "the room's lever trigger wakes it";
  EXPECT_EQ(bodySteps(sleeper), 0) << "no step in the frame it wakes";
  pass();
  EXPECT_EQ(bodySteps(sleeper), 1);

  bicho* timed = add(SPRITE_TYPE);
  timed->state = BICHO_ASLEEP;
  // The first pass leaves 0.03 and the second takes it below zero, so it wakes in the second.
  timed->wakeTimer = 0.08f;
  pass();
  EXPECT_EQ(timed->state, BICHO_ASLEEP);
  EXPECT_EQ(bodySteps(timed), 0);
  pass();
  EXPECT_EQ(timed->state, BICHO_IDLE);
  EXPECT_EQ(bodySteps(timed), 1) << "a timer that runs out wakes it into this frame's step";
}

TEST_F(RoomPass, TheStepRunsItsPartsInOrderAndEffect40StopsOnlyTheBody) {
  bicho* b = add(SPRITE_TYPE);
  runEffect(b, 45, 5, 5, 1);
  countActiveEffects(b);
  pass();
  // The log holds every creature's calls in the order they were made; keeping only this one's
  // gives the order of its step.
  std::vector<int32_t> kinds;
  for (int i = 0; i < stepCalls.count; i++)
    if (stepCalls.calls[i].bichoId == b->uniqueId) kinds.push_back(stepCalls.calls[i].kind);
  EXPECT_EQ(kinds, (std::vector<int32_t>{CALL_BODY_CLASS, CALL_LAUNCH_SPELL}));
  EXPECT_FLOAT_EQ(b->effectTimer[45], 4.95f) << "the step ages the effects";
  b->effectTimer[45] = 0;
  countActiveEffects(b);
  EXPECT_EQ(lastStepCall(CALL_BODY_CLASS, b->uniqueId)->a, 3);

  // Invisible creatures and unknown classes have no body step.
  clearStepCalls();
  bicho* invisible = add(SPRITE_TYPE);
  // Only this creature's copy of the type changes, so the others of the same type keep their body
  // step.
  invisible->typeCopy.bodyClass = BODY_INVISIBLE;
  runEffect(invisible, 45, 5, 5, 1);
  countActiveEffects(invisible);
  bicho* unknown = add(SPRITE_TYPE);
  unknown->typeCopy.bodyClass = 16;
  pass();
  // The effect still ages, so the creature's step ran and only its body part was left out.
  EXPECT_FLOAT_EQ(invisible->effectTimer[45], 4.95f);
  EXPECT_EQ(countStepCalls(CALL_BODY_CLASS, invisible->uniqueId) + countStepCalls(CALL_BODY_CLASS, unknown->uniqueId), 0);
  // Both leave so that the passes below concern b alone.
  freeRoomBicho(&r->bichos, invisible->uniqueId);
  freeRoomBicho(&r->bichos, unknown->uniqueId);

  clearStepCalls();
  runEffect(b, 40, 5, 5, 1);
  countActiveEffects(b);
  pass();
  // The body step is still called, but with no time to spend.
  EXPECT_FLOAT_EQ(lastStepCall(CALL_BODY_CLASS, b->uniqueId)->delta, 0);
  EXPECT_FLOAT_EQ(b->effectTimer[40], 4.95f) << "effects age by the whole game delta";
  EXPECT_FLOAT_EQ(gameDt, 0.05f) << "the game delta comes back after the body step";
  EXPECT_EQ(countStepCalls(CALL_LAUNCH_SPELL, b->uniqueId), 0) << "effect 40 also stops casting";

  // Effect 67 skips the behaviour, the stun of effect 68 does not: a quick turner's timer shows
  // whether its behaviour ran.
  b->effectTimer[40] = 0;
  b->typeCopy.aiAttackMode = 0;
  // With this mode the behaviour adds the frame's time to aiTimer, so 0 afterwards means it was
  // skipped and 0.05 means it ran.
  b->typeCopy.aiDefaultMode = 7;
  b->aiTimer = 0;
  clearStepCalls();
  // No type has this name and the interval is far away, so the spawner counts its time without
  // making anyone.
  std::snprintf(b->typeCopy.spawnTypeName, sizeof b->typeCopy.spawnTypeName, "nadie");
  b->typeCopy.spawnInterval = 1000;
  b->spawnTimer = 0;
  runEffect(b, 67, 5, 5, 1);
  pass();
  EXPECT_FLOAT_EQ(b->aiTimer, 0);
  EXPECT_FLOAT_EQ(b->spawnTimer, 0.05f) << "the spawner still counts";
  b->typeCopy.spawnTypeName[0] = 0;
  b->effectTimer[67] = 0;
  runEffect(b, 68, 5, 5, 1);
  pass();
  EXPECT_FLOAT_EQ(b->aiTimer, 0.05f);
}

TEST_F(RoomPass, SlowingEffectsScaleTheBodyStepsDelta) {
  // The deltas are shares of the 0.05 step. An ice coat of 40 leaves 60 %, which is 0.03, and one
  // of 100 is held at 80 %, which leaves 0.01. With effect 22 the same coat leaves 0.0236, so it
  // takes 52.8 %. Effect 42 works the other way round: its strength is the share that remains, so
  // 20 leaves 0.01, and it also holds in the air.
  struct Case {
    int effect;
    int32_t strength;
    int32_t state;
    bool iceShield;
    float delta;
  } cases[] = {
      {73, 100, BICHO_IDLE, false, 0.01f},      // an ice coat takes at most 80 %
      {73, 40, BICHO_IDLE, false, 0.03f},
      {73, 100, BICHO_IDLE, true, 0.0236f},     // effect 22 softens the coat
      {73, 100, BICHO_IN_AIR, false, 0.05f},    // in the air the coat does not slow
      {41, 50, BICHO_IDLE, false, 0.025f},
      {42, 20, BICHO_IN_AIR, false, 0.01f},
  };
  for (const Case& c : cases) {
    clearStepCalls();
    bicho* b = add(SPRITE_TYPE);
    b->state = c.state;
    runEffect(b, c.effect, 4, 4, c.strength);
    if (c.iceShield) runEffect(b, 22, 4, 4, 1);
    pass();
    EXPECT_NEAR(lastStepCall(CALL_BODY_CLASS, b->uniqueId)->delta, c.delta, 1e-6) << c.effect << " " << c.strength;
    // Each case gets a creature of its own, so no effect carries over into the next one.
    freeRoomBicho(&r->bichos, b->uniqueId);
  }
}

TEST_F(RoomPass, RememberedAttacksAgeAndSpentOnesLeave) {
  bicho* b = add(SPRITE_TYPE);
  const uint32_t ids[] = {10, 11, 12};
  // Entry 10 runs out first and the last entry, 12, takes its place. That slot must be looked at
  // again, because 12 is spent too; then 11 moves in and stays.
  const float timers[] = {0.02f, 1.0f, 0.01f};
  for (int i = 0; i < 3; i++) {
    b->takenAttackIds[i] = ids[i];
    b->takenAttackTimers[i] = timers[i];
  }
  b->takenAttackCount = 3;
  pass();
  ASSERT_EQ(b->takenAttackCount, 1) << "the last entry moved into the freed place is spent too";
  EXPECT_EQ(b->takenAttackIds[0], 11u);
  // One step off 1.0: the survivor is aged once even though it changed slots.
  EXPECT_FLOAT_EQ(b->takenAttackTimers[0], 0.95f);
}

TEST_F(RoomPass, PoisonTicksOnTheSecondAndUnderEffect53OnOddSecondsOnly) {
  bicho* b = add(SPRITE_TYPE);
  runEffect(b, 1, 5, 10, 4);
  // Damage needs the pulse. The parity matters only while effect 53 runs: then a pulse with parity
  // 0 is skipped and one with parity 1 goes through.
  struct Tick {
    float pulse, parity;
    bool slowed;
    int calls;
  } ticks[] = {{0, 0, false, 0}, {1, 0, false, 1}, {1, 1, false, 1},
               {0, 0, true, 0},  {1, 0, true, 0},  {1, 1, true, 1}};
  for (const Tick& t : ticks) {
    clearStepCalls();
    secondPulse = t.pulse;
    secondParity = t.parity;
    // Set again for each row, because every pass ages the effect.
    b->effectTimer[53] = t.slowed ? 3.0f : 0.0f;
    b->effectDuration[53] = 3.0f;
    pass();
    ASSERT_EQ(countStepCalls(CALL_DAMAGE_FLOAT, b->uniqueId), t.calls) << t.pulse << t.parity << t.slowed;
    if (!t.calls) continue;
    const stepCall* c = lastStepCall(CALL_DAMAGE_FLOAT, b->uniqueId);
    // The damage stays at 2 although the poison's timer shrinks with every pass, so it does not
    // depend on the time left.
    EXPECT_FLOAT_EQ(c->value, 2.0f);
    EXPECT_EQ(c->a, 3);
    EXPECT_EQ(c->b, 1);
    EXPECT_FLOAT_EQ(c->extra, 0);
  }
}

TEST_F(RoomPass, AcidBurnsOnTheHalfSecondTickScaledByItsResistance) {
  bicho* b = add(SPRITE_TYPE);
  runEffect(b, 5, 2, 4, 10);
  pass();
  // The resistance is in place before the first tick, so the one hit logged below already includes
  // it.
  b->typeCopy.resistances[11] = 50;
  pass();
  EXPECT_EQ(countStepCalls(CALL_DAMAGE_FLOAT, b->uniqueId), 0);
  // Zero is the tick itself; the two passes before it ran at 0.3 and did no damage.
  cycle500ms = 0;
  pass();
  ASSERT_EQ(countStepCalls(CALL_DAMAGE_FLOAT, b->uniqueId), 1);
  // Strength 10 against a resistance of 50 arrives as 7.5.
  EXPECT_FLOAT_EQ(lastStepCall(CALL_DAMAGE_FLOAT, b->uniqueId)->value, 7.5f);
}

TEST_F(RoomPass, Auras57And60ShareOneKeptAttackId) {
  bicho* b = add(SPRITE_TYPE, 300, 480);
  runEffect(b, 57, 9, 9, 4);
  runEffect(b, 60, 9, 9, 6);
  pass();
  pass();
  hitZoneList& zones = r->hitZones;
  // Two auras over two passes: each pass adds its own pair and nothing here clears the list
  // between them.
  ASSERT_EQ(zones.count, 4);
  // The id is the same across both auras and both passes, so it is made once and kept.
  for (int i = 0; i < zones.count; i++) EXPECT_EQ(zones.zones[i].id, zones.zones[0].id) << i;
  const hitZone& small = zones.zones[0];
  const hitZone& wide = zones.zones[1];
  // Effect 57 reaches 60 px to either side of x 300, and effect 60 reaches 90. The damage of each
  // zone is the strength of its effect.
  EXPECT_EQ(small.left, 240);
  EXPECT_EQ(small.right, 360);
  EXPECT_EQ(small.damage, 4);
  EXPECT_EQ(small.kind, 7);
  EXPECT_EQ(wide.left, 210);
  EXPECT_EQ(wide.right, 390);
  // The wide zone is less tall than it is broad: 60 px above and below y 480.
  EXPECT_EQ(wide.top, 420);
  EXPECT_EQ(wide.bottom, 540);
  EXPECT_EQ(wide.kind, 14);
  EXPECT_EQ(wide.damage, 6);
  EXPECT_FLOAT_EQ(wide.rehitInterval, 0.4f);
  EXPECT_EQ(wide.hitsLeft, 999);
  EXPECT_EQ(wide.ownerId, b->uniqueId);
}

TEST_F(RoomPass, ABossWithoutPlayersStartsOverAndItsMinionsLeave) {
  bicho* boss = add(BOSS_TYPE, 500, 480);
  bicho* minion = add(MINION_TYPE);
  bicho* loyal = add(LOYAL_MINION_TYPE);
  bicho* player = add(SPRITE_TYPE);
  player->protaId = 1;
  player->team = 0;
  // Moved away from where it was made, so that a return to 500 can be seen.
  boss->x = 700;
  uint32_t id = boss->uniqueId;
  pass();
  EXPECT_EQ(boss->uniqueId, id) << "a player in the room keeps the fight going";

  freeRoomBicho(&r->bichos, player->uniqueId);
  pass();
  // The same record is filled again, so the pointer stays good while the id changes. Anything that
  // remembers a boss by id loses it here.
  EXPECT_NE(boss->uniqueId, id) << "made again as a fresh creature";
  EXPECT_FLOAT_EQ(boss->x, 500);
  EXPECT_EQ(boss->roomTerrain, &r->terrain);
  // The minion is only marked as gone; the flagged one next to it is left alone.
  EXPECT_EQ(minion->state, BICHO_GONE);
  EXPECT_NE(loyal->state, BICHO_GONE);
}

TEST_F(RoomPass, AFrozenBodyShattersOnAHardLanding) {
  // Both start just above the floor and land in this one pass, so only the falling speed differs.
  bicho* hard = add(HUMANOID_TYPE, 100, 479);
  bicho* soft = add(HUMANOID_TYPE, 200, 479);
  for (bicho* b : {hard, soft}) b->state = BICHO_FROZEN;
  hard->vy = 300;
  soft->vy = 40;
  pass();
  EXPECT_FLOAT_EQ(hard->hp, 0);
  // At speed 40 the landing costs nothing: the full 50 points remain.
  EXPECT_FLOAT_EQ(soft->hp, 50);
  EXPECT_EQ(bodySteps(hard), 0);
  for (bicho* b : {hard, soft}) EXPECT_EQ(b->sprite.image, nullptr) << "a frozen body only falls: no humanoid step";
}

prota* protaSeen = nullptr;
// Reads currentProta from inside the body step, since it is null again by the time the pass
// returns.
void notePlayer(const stepCall& call, bicho*) {
  if (call.kind == CALL_BODY_CLASS) protaSeen = currentProta;
}

TEST_F(RoomPass, APlayersBodyMakesItsCharacterTheCurrentProtaOfItsStep) {
  protas.count = 1;
  // The character is found by matching this id with the body's protaId, not by its position in the
  // records.
  protas.records[0].id = 7;
  bicho* body = add(SPRITE_TYPE);
  body->protaId = 7;
  body->typeCopy.aiAttackMode = 3;
  stepCallHook = notePlayer;
  pass();
  EXPECT_EQ(protaSeen, &protas.records[0]);
  EXPECT_EQ(currentProta, nullptr) << "cleared after the step";
  EXPECT_EQ(body->typeCopy.aiAttackMode, 0) << "a player's body takes no attack mode";
  EXPECT_EQ(countStepCalls(CALL_BODY_IMAGE, body->uniqueId), 1);
  protaSeen = nullptr;
}

// The creature whose step takes it (or another one) out of the list.
bicho* leaving = nullptr;
// Called with the creature named in leaving; both have to be set before the pass for the hook to
// do anything.
void (*leaveAction)(bicho*) = nullptr;
void actOnBodyStep(const stepCall& call, bicho* b) {
  if (call.kind == CALL_BODY_CLASS && b == leaving && leaveAction) {
    bicho* who = leaving;
    // Cleared before the action runs, so the action happens once even if it leads to further
    // steps.
    leaving = nullptr;
    leaveAction(who);
  }
}

TEST_F(RoomPass, CreaturesLeavingTheListDuringThePassStepOnceAndTheNextStillSteps) {
  bicho* first = add(SPRITE_TYPE);
  bicho* mover = add(SPRITE_TYPE);
  bicho* next = add(SPRITE_TYPE);
  bicho* last = add(SPRITE_TYPE);
  stepCallHook = actOnBodyStep;
  leaving = mover;
  // The hook takes a plain function pointer, so the lambda cannot capture anything.
  leaveAction = [](bicho* b) { moveBichoToRoom(b, RX + 1, RY, RZ); };
  pass();
  EXPECT_EQ(bodySteps(first), 1);
  EXPECT_EQ(bodySteps(mover), 1);
  // When the mover leaves, this creature slides into its slot, and a pass that simply went on to
  // the next index would miss it.
  EXPECT_EQ(bodySteps(next), 1);
  EXPECT_EQ(bodySteps(last), 1);
  EXPECT_EQ(getRoomBicho(&r->bichos, mover->uniqueId, 0), nullptr);

  // A step that frees an earlier creature (a spawn giving up the first world creature).
  clearStepCalls();
  leaving = next;
  // The list is now first, next and last. Freeing slot 0 during the step of next moves last from
  // slot 2 to slot 1, behind where a plain index would go on.
  leaveAction = [](bicho*) { freeRoomBicho(currentRoomBichos, currentRoomBichos->bichos[0]->uniqueId); };
  pass();
  EXPECT_EQ(r->bichos.count, 2);
  EXPECT_EQ(bodySteps(next), 1);
  EXPECT_EQ(bodySteps(last), 1);
  // Id 0 counts the calls of every creature. The first one is freed by now and has lost its id, so
  // its single step shows only in this total.
  EXPECT_EQ(countStepCalls(CALL_BODY_CLASS, 0), 3) << "first, next and last, each once";
}

// One 40 by 40 image with two marks of a colour. The image and the database point at members of
// the same object, so it must not be copied or moved, and it has to outlive the sprite that uses
// it.
struct MarkedSprite {
  t_colorList marks;
  t_img images[1];
  t_idb db;
  MarkedSprite(uint32_t colour, int x0, int y0, int x1, int y1) {
    std::memset(&marks, 0, sizeof marks);
    std::memset(images, 0, sizeof images);
    std::memset(static_cast<void*>(&db), 0, sizeof db);
    marks.count = 2;
    marks.colors[0] = marks.colors[1] = colour;
    marks.x[0] = x0;
    marks.y[0] = y0;
    marks.x[1] = x1;
    marks.y[1] = y1;
    images[0].right = 40;
    images[0].bottom = 40;
    images[0].colors[1] = &marks;
    db.imgs.list = images;
    db.imgs.count = 1;
  }
};

TEST_F(RoomPass, HitBoxesComeFromThePositionOrTheYellowMarks) {
  bicho* b = add(SPRITE_TYPE, 300, 200);
  b->x = 300.5f;
  computeBichoHitBox(b);
  // Without a sprite the box is taken 16 px around the position, with the half pixel dropped: 300
  // - 16 = 284 and 300 + 16 = 316.
  EXPECT_EQ(b->boxLeft, 284);
  EXPECT_EQ(b->boxTop, 184);
  EXPECT_EQ(b->boxRight, 316);
  EXPECT_EQ(b->boxBottom, 184);
  // Now the bottom is 200 + 16 = 216, where before it was the same 184 as the top.
  b->typeCopy.alignY = 2;
  computeBichoHitBox(b);
  EXPECT_EQ(b->boxBottom, 216);

  MarkedSprite marked(0xFFFF00, 4, 6, 30, 38);
  // The view is shared by all the tests, so it is saved here and put back once the marks are
  // measured.
  t_render savedView = renderView;
  renderView.screenWidth = 1024;
  renderView.screenHeight = 768;
  b->sprite.init();
  b->sprite.setImage(&marked.db, 0);
  b->sprite.setPos(b->x, b->y);
  float x0, y0, x1, y1;
  // The expected corners are asked of the lookup instead of written out: the first mark is the top
  // left corner and the second the bottom right.
  ASSERT_TRUE(spriteColorSpot(b->sprite, 0xFFFF00, &x0, &y0, 0));
  ASSERT_TRUE(spriteColorSpot(b->sprite, 0xFFFF00, &x1, &y1, 1));
  computeBichoHitBox(b);
  EXPECT_EQ(b->boxLeft, int32_t(x0));
  EXPECT_EQ(b->boxTop, int32_t(y0));
  EXPECT_EQ(b->boxRight, int32_t(x1));
  EXPECT_EQ(b->boxBottom, int32_t(y1));
  EXPECT_NE(b->boxLeft, 284) << "the marks are not where the default box is";
  renderView = savedView;

  b->state = BICHO_FALLEN;
  computeBichoHitBox(b);
  // Joined with or, the four edges are 0 only if each of them is.
  EXPECT_EQ(b->boxLeft | b->boxTop | b->boxRight | b->boxBottom, 0);

  // The pass leaves a boss's box to the boss.
  bicho* boss = add(BOSS_TYPE, 300, 200);
  add(SPRITE_TYPE)->protaId = 1;  // a player in the room: the boss does not start over
  // A value no measured box would give at this position, so finding it again shows that the pass
  // did not touch it.
  boss->boxLeft = 7;
  pass();
  EXPECT_EQ(boss->boxLeft, 7);
}

// The pair of a colour's first two marks is what the two lookups of them give, point and answer,
// however the sprite is turned, placed and scaled and whatever else the list holds.
TEST_F(RoomPass, AColoursMarkPairIsWhatItsTwoLookupsGive) {
  // Only the first count entries of colours and xs are used. An x of -1 stands for a mark the
  // image lacks, which still takes its turn among the marks of its colour. The turn function
  // changes the sprite before the lookups.
  struct pairCase {
    const char* what;
    uint32_t colours[4];
    int32_t xs[4];
    uint32_t count;
    void (*turn)(t_sprite&);
  };
  auto none = [](t_sprite&) {};
  const pairCase cases[] = {
      {"two marks", {0xFFFF00, 0xFFFF00}, {4, 30}, 2, none},
      {"another colour between them", {0xFFFF00, 0x00FF00, 0xFFFF00}, {4, 9, 30}, 3, none},
      {"only one mark", {0x00FF00, 0xFFFF00}, {9, 4}, 2, none},
      {"none of the colour", {0x00FF00, 0x0000FF}, {9, 4}, 2, none},
      {"the first marked missing", {0xFFFF00, 0xFFFF00}, {-1, 30}, 2, none},
      {"the second marked missing", {0xFFFF00, 0xFFFF00, 0xFFFF00}, {4, -1, 30}, 3, none},
      {"a third left alone", {0xFFFF00, 0xFFFF00, 0xFFFF00}, {4, 30, 12}, 3, none},
      {"the colour's top byte ignored", {0xFFFF00, 0xFFFF00}, {4, 30}, 2, none},
      {"mirrored and scaled", {0xFFFF00, 0xFFFF00}, {4, 30}, 2,
       [](t_sprite& s) {
         // Flipping and uneven scaling together show a pair lookup that leaves out one axis or
         // applies them in another order.
         s.setFlipX(1);
         s.setFlipY(1);
         s.setScaleXY(1.5f, 0.75f);
       }},
      {"anchored right and centred", {0xFFFF00, 0xFFFF00}, {4, 30}, 2, [](t_sprite& s) { s.setAlign(1, 2); }},
      {"centred and bottom", {0xFFFF00, 0xFFFF00}, {4, 30}, 2, [](t_sprite& s) { s.setAlign(2, 1); }},
      {"turned", {0xFFFF00, 0xFFFF00}, {4, 30}, 2, [](t_sprite& s) { s.setAngle(30); }},
      {"turned about a pivot", {0xFFFF00, 0xFFFF00}, {4, 30}, 2,
       [](t_sprite& s) {
         s.setAngle(-45);
         s.setPivot(3, 5);
       }},
  };
  t_render savedView = renderView;
  renderView.screenWidth = 1024;
  renderView.screenHeight = 768;
  for (const pairCase& c : cases) {
    // The constructor's marks are only placeholders; the case's own are written over them before
    // the sprite is read.
    MarkedSprite marked(0, 0, 0, 0, 0);
    marked.marks.count = c.count;
    for (uint32_t i = 0; i < c.count; i++) {
      marked.marks.colors[i] = c.colours[i];
      marked.marks.x[i] = c.xs[i];
      // The heights are 3, 10 and 17, so no two marks share a y and a mix-up of marks shows there
      // too.
      marked.marks.y[i] = int32_t(3 + 7 * i);
    }
    t_sprite s;
    s.init();
    s.setImage(&marked.db, 0);
    s.setPos(300.5f, 200.25f);
    c.turn(s);
    // This case is picked by its text, so renaming it in the table would drop the check. The
    // colour asked for differs from the stored one only in the top byte.
    const uint32_t asked = std::strcmp(c.what, "the colour's top byte ignored") == 0 ? 0x7FFFFF00u : 0xFFFF00u;
    float x[2], y[2];
    int found[2];
    spriteColorSpotPair(s, asked, x, y, found);
    for (int k = 0; k < 2; k++) {
      float lx, ly;
      const int one = spriteColorSpot(s, asked, &lx, &ly, k);
      EXPECT_EQ(found[k], one) << c.what << ", mark " << k;
      // The comparison is exact, so both functions must reach the point by the same arithmetic. It
      // also runs when the mark is missing, which means each has to write a point even when it
      // answers no.
      EXPECT_EQ(x[k], lx) << c.what << ", mark " << k;
      EXPECT_EQ(y[k], ly) << c.what << ", mark " << k;
    }
  }
  renderView = savedView;
}

// The four parameters are offset x, offset y, width and height, scaled by 1.5 to 15, -60, 45 and
// 30. Facing left at 100, the box runs from 100 - 15 - 45 = 40 to 85, and from 200 - 60 = 140 to
// 170.
TEST_F(RoomPass, TheWeaponBoxIsMeasuredOnceAndPlacedByTheFacing) {
  bicho* b = add(HUMANOID_TYPE, 100, 200);
  bichoType& t = b->typeCopy;
  t.intParam272 = 10;
  t.intParam276 = -40;
  t.intParam280 = 30;
  t.intParam284 = 20;
  t.scale = 1.5f;
  b->facing = -1;
  computeWeaponBox(b);
  EXPECT_EQ(b->weaponBoxReady, 1u);
  EXPECT_EQ(b->weaponBoxWorld[0], 40);
  EXPECT_EQ(b->weaponBoxWorld[1], 140);
  EXPECT_EQ(b->weaponBoxWorld[2], 85);
  EXPECT_EQ(b->weaponBoxWorld[3], 170);
  b->facing = 1;
  b->x = 200;
  t.intParam272 = 0;
  computeWeaponBox(b);
  // Facing right at 200 the kept offset gives 215 to 260; a new measurement with offset 0 would
  // have started at 200.
  EXPECT_EQ(b->weaponBoxWorld[0], 215) << "measured once: later type changes do not count";
  EXPECT_EQ(b->weaponBoxWorld[2], 260);

  // A held item of subtype 4 gives the thrust box plus the offsets.
  std::memset(&itemTypes, 0, sizeof itemTypes);
  itemTypes.count = 1;
  itemTypes.records[0].subtype = 4;
  item spear{};
  spear.type = &itemTypes.records[0];
  // A new creature is needed, because the first one has its box marked as ready and would not be
  // measured again.
  bicho* armed = add(HUMANOID_TYPE, 100, 200);
  armed->heldItem = &spear;
  armed->facing = 1;
  armed->typeCopy.intParam272 = 2;
  computeWeaponBox(armed);
  // These edges are relative to the body, unlike the placed ones above. The box is 42 wide and 20
  // high although the type gives neither size, so both come from the held item.
  EXPECT_EQ(armed->weaponBox[0], -4);
  EXPECT_EQ(armed->weaponBox[1], -30);
  EXPECT_EQ(armed->weaponBox[2], 38);
  EXPECT_EQ(armed->weaponBox[3], -10);
}

}  // namespace

namespace {

// A placed creature keeps its placement for the killed list only in a room that does not
// respawn; its origin is kept everywhere.
TEST_F(RoomPass, OnlyRoomsThatDoNotRespawnRememberTheirPlacedCreatures) {
  constexpr int NO_RESPAWN = 4;
  for (int flags : {0, NO_RESPAWN}) {
    // The room is built again for each flag value, because its creatures get their placements when
    // it is made. This frees the room that r points at, so only the newly built one may be used
    // from here on.
    freeRooms(&rooms);
    clearRooms(&rooms);
    // Set before getRoom, which reads the flags while it places the creatures.
    record().flags = flags;
    bichoPlacementList& placed = theWorldMap.bichos[roomIndex(RX, RY, RZ)];
    // The second round finds the placement from the first, so the room holds exactly one creature
    // both times.
    if (placed.count == 0) addBichoPlacement(placed, 300, 480, SPRITE_TYPE, 0);
    room* built = getRoom(&rooms, RX, RY, RZ);
    ASSERT_EQ(built->bichos.count, 1);
    const bicho* b = built->bichos.bichos[0];
    EXPECT_EQ(b->originPlacement, &placed.items[0]);
    EXPECT_EQ(b->placement, flags == NO_RESPAWN ? &placed.items[0] : nullptr) << flags;
  }
  record().flags = 0;
}

}  // namespace
