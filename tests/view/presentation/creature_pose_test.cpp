// The creature pose: aim angle, the simple body's sprite, face, hands and weapon angle, the
// weapon and shown-item sprites, images a replica names but the databases lack, snake bodies,
// wall crawlers' legs and the shiver's shake.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/creature_pose.h"
#include "game/view/presentation/humanoid_draw.h"
#include "game/session/loop/game.h"
#include "game/session/shell/resources.h"
#include "game/view/room/lighting.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "tests/common/fake_images.h"
#include "tests/common/test_support.h"

namespace {

// Checks creature posing by filling in plain replicas, running computeBodyPose or a draw call, and
// comparing the sprites, points and angles left behind. The Pose fixture rebuilds the shared state
// before its tests: the global creature and item tables, the image databases and the room's list
// of replicas are all pointed at small fake data. Drawing is observed by aiming spriteCaptureList
// at a capture, calling the draw function, and setting the list back to null before the capture is
// read. The last test needs no fixture, as it drives animation records and their playback state
// directly.
enum { T_NONE, T_BODY, T_SNAKE, T_JOINTED, T_CRAWLER, T_BOSS15, T_STRAY, T_COUNT };
// Row numbers in the item table. Row 0 stays zeroed and stands for an empty hand, and the other
// rows differ just in class word, subtype or image, so a changed angle can be traced to one of
// these.
enum { I_NONE, I_PLAIN, I_CLASS1, I_CLASS2, I_CLASS3, I_CLASS4, I_SUB5, I_NO_IMAGE, I_SHOWN, I_COUNT };

// Owns all that the globals point at during a test. Replica 0 is the usual subject, and replicas 1
// and 2 serve as target, second body or weapon holder.
struct Pose : ::testing::Test {
  TempWorkDir dir;
  FakeImages bodies{30, 24, 48};
  FakeImages weapons{8, 8, 32};
  FakeImages faces{304, 16, 16};
  FakeImages snakes{12, 16, 16};
  std::unique_ptr<bichoClient[]> replicas = std::make_unique<bichoClient[]>(3);
  // Must be declared after replicas: members are initialised in declaration order, and this takes
  // an address inside that array.
  bichoClient* c = &replicas[0];
  humanoidPoseState pose{};
  // Saved while the fixture is constructed, so before SetUp replaces the globals, which lets
  // TearDown put back what was there.
  t_idb *savedWeapons = weaponImages, *savedFaces = facesImages, *savedSnakes = snakeImages;
  lightMap* savedLight = roomLight;

  void SetUp() override {
    setView(0, 0, 1024, 768);
    // All 30 frames get the same marks, so hand and weapon points exist whichever frame a test
    // selects. A frame without them yields no weapon point, which the bare body image further down
    // relies on.
    for (int i = 0; i < 30; i++) {
      bodies.hotSpot(i, 9, 12, 14);
      bodies.hotSpot(i, 10, 17, 28);
      bodies.colour(i, 0xFF0088, 7, 28);
    }
    weapons.colour(0, 0xFF88FF, 4, 2);
    weaponImages = &weapons.db;
    facesImages = &faces.db;
    snakeImages = &snakes.db;
    roomLight = nullptr;
    std::memset(&bichoTypes, 0, sizeof bichoTypes);
    // Starts at 1 so that record 0 stays all zero. Each other type begins as a plain class-1 body
    // of scale 1, and the lines after the loop turn some of them into special kinds.
    for (int i = 1; i < T_COUNT; i++) {
      bichoTypes.records[i].bodyClass = 1;
      bichoTypes.records[i].scale = 1;
      std::snprintf(bichoTypes.records[i].name, BICHO_NAME_SIZE, "type %d", i);
    }
    bichoTypes.records[T_SNAKE].moveType = 30;
    bichoTypes.records[T_SNAKE].bodyImage = 1;
    bichoTypes.records[T_JOINTED].bodyImage = 3;
    bichoTypes.records[T_CRAWLER].bodyClass = 3;
    bichoTypes.records[T_CRAWLER].moveType = 11;
    bichoTypes.records[T_BOSS15].bodyClass = 15;
    bichoTypes.count = T_COUNT;
    std::memset(&itemTypes, 0, sizeof itemTypes);
    // I_NO_IMAGE has image -1, which no database can hold, and I_SHOWN uses image 1 so that it can
    // be told apart from a held weapon showing image 0.
    struct { int index, classWord, subtype, image; } items[] = {
        {I_PLAIN, 0, 0, 0}, {I_CLASS1, 1, 0, 0}, {I_CLASS2, 2, 0, 0}, {I_CLASS3, 3, 0, 0},
        {I_CLASS4, 4, 0, 0}, {I_SUB5, 0, 5, 0}, {I_NO_IMAGE, 0, 0, -1}, {I_SHOWN, 0, 0, 1}};
    for (auto& it : items) {
      itemType& t = itemTypes.records[it.index];
      t.classWord = it.classWord;
      t.subtype = it.subtype;
      t.imageIndex = it.image;
      t.spriteScale = 1;
    }
    itemTypes.count = I_COUNT;
    theRoomDisplay.bichos.records = replicas.get();
    theRoomDisplay.bichos.count = 3;
    for (int i = 0; i < 3; i++) {
      std::memset(&replicas[i], 0, sizeof(bichoClient));
      replicas[i].inUse = 1;
      // Ids run 10, 11, 12, so they differ from the array indexes, and a target has to be named by
      // its id.
      replicas[i].id = uint32_t(10 + i);
      replicas[i].type = &bichoTypes.records[T_BODY];
      replicas[i].imageSet = &bodies.db;
      replicas[i].facing = 1;
      replicas[i].x = 300;
      replicas[i].y = 479;
      // -1 means that no step frame is remembered; a zeroed field would look like a remembered
      // frame 0.
      replicas[i].stepFrame = -1;
    }
    // A fixed step of 1/60 second makes the smoothed snake neck angle predictable, and game time 0
    // pins down whatever depends on the clock.
    gameDt = 1.0f / 60.0f;
    gameTime = 0;
  }
  void TearDown() override {
    weaponImages = savedWeapons;
    facesImages = savedFaces;
    snakeImages = savedSnakes;
    roomLight = savedLight;
    // The replicas die with the fixture, so the global room display must let go of them here or it
    // would keep a dangling pointer.
    theRoomDisplay.bichos.records = nullptr;
    theRoomDisplay.bichos.count = 0;
    gameDt = 0;
  }
};

TEST_F(Pose, AimAngleTowardTheTargetOrABossesAnchor) {
  bichoClient* target = &replicas[1];
  c->targetId = target->id;
  // The first target lies about 63 degrees above the horizontal, yet 45 is expected, the same size
  // as for the exact diagonal in the third case. The second target is 10 behind a body facing
  // right and gives 0. Facing left makes the angle negative.
  struct Case {
    int facing;
    float dx, dy;
    float angle;
  } cases[] = {{1, 100, -200, 45}, {1, -10, 0, 0}, {-1, -100, -100, -45}};
  for (const Case& k : cases) {
    c->facing = k.facing;
    target->x = c->x + k.dx;
    target->y = c->y + k.dy;
    computeBodyPose(c);
    EXPECT_FLOAT_EQ(c->aimAngle, k.angle) << k.facing << " " << k.dx << " " << k.dy;
  }
  // A class-15 boss is aimed at by its anchor, not its position.
  c->facing = 1;
  target->type = &bichoTypes.records[T_BOSS15];
  // The position is put 500 behind the body while the anchor is 100 ahead and 100 up, so 45 can
  // come out only if the anchor is read.
  target->x = c->x - 500;
  target->anchorX = c->x + 100;
  target->anchorY = c->y - 100;
  computeBodyPose(c);
  EXPECT_FLOAT_EQ(c->aimAngle, 45);
}

TEST_F(Pose, WeaponAngleByTheHeldItemStateMoodAndAim) {
  // With class word 1 in state 101 the angle swings 13 either side of the resting -60: -47 at 0.05
  // seconds and -73 at 0.25. Facing left negates the angle, as 15 and -15 show for class word 3.
  struct Case {
    int held, facing, state;
    float timer;
    int mood, aim;
    float angle;
  } cases[] = {
      {I_PLAIN, 1, 0, 0, 0, 0, -60},    {I_CLASS3, 1, 0, 0, 0, 0, 15},     {I_CLASS3, -1, 0, 0, 0, 0, -15},
      {I_CLASS1, 1, 101, 0.05f, 0, 0, -47}, {I_CLASS1, 1, 101, 0.25f, 0, 0, -73},
      {I_CLASS4, 1, 101, 0.05f, 0, 0, -72}, {I_PLAIN, 1, 0, 0, 2, 0, -110},
      {I_CLASS3, 1, 0, 0, 0, 1, 100},   {I_CLASS2, 1, 0, 0, 0, 1, -110},   {I_SUB5, 1, 0, 0, 0, 1, -90},
      {I_PLAIN, 1, 0, 0, 0, 2, -90},
  };
  for (const Case& k : cases) {
    // Every field that varies is written in each pass, because the same replica is reused and a
    // leftover timer, mood or aim would leak into the next case.
    c->heldItemType = k.held;
    c->facing = k.facing;
    c->state = k.state;
    c->stateTimer = k.timer;
    c->mood = k.mood;
    c->aimKind = k.aim;
    c->aimLimit = 10;
    computeBodyPose(c);
    EXPECT_FLOAT_EQ(c->weaponAngle, k.angle) << "item " << k.held << " facing " << k.facing << " state " << k.state
                                             << " timer " << k.timer << " mood " << k.mood << " aim " << k.aim;
    EXPECT_FLOAT_EQ(c->weaponSprite.angle, k.angle);
  }
}

TEST_F(Pose, SimpleBodyFaceHandsAndWeaponPoints) {
  c->headImage = 5;
  c->heldItemType = I_PLAIN;
  c->shownItem = &itemTypes.records[I_SHOWN];
  computeBodyPose(c);
  EXPECT_EQ(c->sprite.image, bodies.at(0));
  EXPECT_EQ(c->layers[11].image, faces.at(4)) << "head h shows face h - 1";
  EXPECT_EQ(c->layers[9].image, bodies.at(12));
  EXPECT_EQ(c->layers[10].image, bodies.at(12));
  EXPECT_NE(c->weaponX, 0);
  EXPECT_NE(c->shownX, 0);
  EXPECT_EQ(c->weaponSprite.image, weapons.at(0));
  EXPECT_EQ(c->shownSprite.image, weapons.at(1));
  EXPECT_FLOAT_EQ(c->shownSprite.scaleX, 1.0f) << "a simple body shows its item unsquashed";
  EXPECT_GT(c->weaponTipX, 0) << "the weapon's tip mark";
  c->state = 104;
  // Both the state and the frame change here, and the face no longer follows headImage: it is
  // still 5, but image 80 replaces image 4.
  c->animFrame = 13;
  computeBodyPose(c);
  EXPECT_EQ(c->layers[11].image, faces.at(80)) << "the back of the head on a ladder";

  // The weapon of class word 4 moves forward while an aim of kind 2 lasts.
  c->state = 0;
  c->animFrame = 0;
  c->heldItemType = I_CLASS4;
  computeBodyPose(c);
  // The resting point is measured first, so the checks below compare offsets and don't depend on
  // where the hand mark lies.
  float rest = c->weaponX;
  c->aimKind = 2;
  c->aimLimit = 10;
  c->aimTime = 0.05f;
  computeBodyPose(c);
  EXPECT_FLOAT_EQ(c->weaponX - rest, 12);
  c->aimTime = 0.2f;
  // The shift is not proportional to time: 12 at 0.05 seconds would make 48 at 0.2, but 28 is
  // expected.
  computeBodyPose(c);
  EXPECT_FLOAT_EQ(c->weaponX - rest, 28);

  // A body image without the front-hand mark: no weapon point, no weapon sprite, no hand.
  FakeImages bare(1, 24, 48);
  bichoClient* b = &replicas[1];
  b->imageSet = &bare.db;
  b->heldItemType = I_PLAIN;
  computeBodyPose(b);
  EXPECT_EQ(b->weaponX, 0);
  EXPECT_EQ(b->weaponSprite.image, nullptr);
  auto capture = std::make_unique<t_spriteCapture>();
  spriteCaptureList = capture.get();
  drawHumanoid(b);
  spriteCaptureList = nullptr;
  EXPECT_EQ(capture->count, 1) << "the body alone";
}

TEST_F(Pose, ShownItemSquashAndAStepperKeepsItsPlace) {
  // A jointed body takes its hand points and squash from its skeleton; here set by hand.
  bichoClient* j = &replicas[1];
  j->type = &bichoTypes.records[T_JOINTED];
  j->shownItem = &itemTypes.records[I_SHOWN];
  j->shownX = 320;
  j->shownY = 450;
  // Half the width comes with a tenth more height: the sprite's scales become 0.5 and 1.1.
  j->shownSquash = 0.5f;
  computeBodyPose(j);
  EXPECT_FLOAT_EQ(j->shownSprite.scaleX, 0.5f);
  EXPECT_FLOAT_EQ(j->shownSprite.scaleY, 1.1f);

  // A stepping body (flag word 1 bit 3) moves its sprite only when the frame changes.
  bichoTypes.records[T_BODY].displayFlags = 1u << 3;
  c->state = 101;
  c->animFrame = 1;
  computeBodyPose(c);
  float first = c->sprite.x;
  // The replica moves 5 while its frame stays 1, so the sprite must lag behind. Frame 2 then lets
  // it catch up by the whole 5, and leaving state 101 for 0 clears the remembered frame to -1.
  c->x += 5;
  computeBodyPose(c);
  EXPECT_FLOAT_EQ(c->sprite.x, first);
  c->animFrame = 2;
  computeBodyPose(c);
  EXPECT_FLOAT_EQ(c->sprite.x, first + 5);
  c->state = 0;
  computeBodyPose(c);
  EXPECT_EQ(c->stepFrame, -1);
}

TEST_F(Pose, ImagesTheDatabasesLackAreLeftUndrawnAndLoggedOnce) {
  bichoType* stray = &bichoTypes.records[T_STRAY];
  c->type = stray;
  // Images run 0 to 29, so frame 40 is out of range. This replica and the weapon holder share one
  // type but lack different images, which shows that each missing image is reported, not just the
  // first of a type.
  c->animFrame = 40;  // of a set of 30
  bichoClient* holder = &replicas[2];
  holder->type = stray;
  holder->heldItemType = I_NO_IMAGE;
  bichoClient* snake = &replicas[1];
  snake->type = &bichoTypes.records[T_SNAKE];
  // Six images make up one snake, so skin 5 starts at 5 x 6 = 30. With skin 0 the type's body
  // image 1 counts instead and the set starts at 6, as the snake test below expects.
  snake->skin = 5;  // images 30 .. 35: past the 12 of the snakes' database
  snake->animState = &pose;
  auto body = std::make_unique<t_spriteCapture>();
  auto held = std::make_unique<t_spriteCapture>();
  // Three passes repeat each failure, so a message written on every pass would be counted three
  // times below. Both captures also add up over the passes.
  for (int pass = 0; pass < 3; pass++) {
    computeBodyPose(c);
    computeBodyPose(holder);
    computeBodyPose(snake);
    spriteCaptureList = body.get();
    drawHumanoid(c);
    spriteCaptureList = held.get();
    drawHumanoid(holder);
    spriteCaptureList = nullptr;
  }
  EXPECT_EQ(c->sprite.image, nullptr);
  EXPECT_EQ(body->count, 0) << "nothing of a body without its frame is drawn";
  EXPECT_NE(holder->weaponX, 0);
  EXPECT_EQ(holder->weaponSprite.image, nullptr);
  EXPECT_EQ(held->count, 3 * 3) << "body and both hands, three times, without the weapon";
  EXPECT_EQ(snake->layers[0].image, nullptr);
  std::string log = readFileBytes("log_view.txt");
  // Counts occurrences by searching again one character after each hit. The searched texts end in
  // "in", so that a longer number starting with the same digits can't match.
  auto count = [&](const std::string& text) {
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) n++;
    return n;
  };
  EXPECT_EQ(count("creature type 6: no image 40 in"), 1) << log;
  EXPECT_EQ(count("creature type 6: no image -1 in"), 1) << log;
  EXPECT_EQ(count("creature type 2: no image 30 in"), 1) << log;
}

TEST_F(Pose, SnakeBodyNeckAndHead) {
  bichoType* t = &bichoTypes.records[T_SNAKE];
  t->scale = 2;
  snakes.hotSpot(6, 5, 8, 4);
  snakes.hotSpot(7, 5, 8, 2);
  c->type = t;
  c->animState = &pose;
  c->x = 100;
  computeBodyPose(c);
  // With skin 0 and body image 1 the set covers images 6 to 11: body 6, neck 7 and resting head 8.
  // Layer 0 holds the body, layer 12 the neck and layer 11 the head.
  EXPECT_EQ(c->layers[0].image, snakes.at(6));
  EXPECT_FLOAT_EQ(c->layers[0].scaleX, 2);
  EXPECT_FLOAT_EQ(c->layers[0].scaleY, 2);
  EXPECT_EQ(c->layers[12].image, snakes.at(7));
  EXPECT_EQ(c->layers[11].image, snakes.at(8));
  // Widens the body only: 2 + 0.1 = 2.1 across, while the height stays at the type's scale 2.
  t->speedParam5 = 0.1f;
  computeBodyPose(c);
  EXPECT_FLOAT_EQ(c->layers[0].scaleX, 2.1f);
  EXPECT_FLOAT_EQ(c->layers[0].scaleY, 2.0f);

  // Aiming (kind 2) from rest: one pass moves the neck by speed 22 x 1/60 toward -80.
  t->speedParam5 = 0;
  // The earlier calls have already advanced this shared pose state, so it is cleared to make the
  // neck start from angle 0.
  std::memset(&pose, 0, sizeof pose);
  c->aimKind = 2;
  c->aimLimit = 5;
  c->stateTimer = 0.01f;
  computeBodyPose(c);
  // One pass covers 22 / 60 of the way to the goal: -80 x 0.3667 = -29.33.
  EXPECT_NEAR(pose.neckAngle, -29.33f, 0.01f);
  EXPECT_EQ(pose.record, &snakeAim2);
  EXPECT_EQ(c->layers[11].image, snakes.at(10));
  c->stateTimer = 0.06f;
  computeBodyPose(c);
  EXPECT_EQ(c->layers[11].image, snakes.at(9));
  c->aimKind = 0;
  // This state swaps in the last image of the set, 6 + 5 = 11, and the body is drawn at scale 1
  // although the type's scale is still 2.
  c->state = 116;
  computeBodyPose(c);
  EXPECT_EQ(c->layers[0].image, snakes.at(11));
  EXPECT_FLOAT_EQ(c->layers[0].scaleX, 1);
}

TEST_F(Pose, CrawlerLegsFollowTheDistanceTravelled) {
  FakeImages crawler(4, 32, 16);
  crawler.hotSpot(0, 2, 16, 8);
  c->type = &bichoTypes.records[T_CRAWLER];
  c->imageSet = &crawler.db;
  c->x = 100;
  c->y = 200;
  // The sprite is prepared by hand because this test calls the layer drawing directly, without
  // computeBodyPose. Its angle 10 is the base to which the leg swings are added.
  c->sprite.init();
  c->sprite.setImage(&crawler.db, 0);
  c->sprite.setPos(100, 200);
  c->sprite.setAngle(10);
  // Draws once at the given horizontal speed and returns a copy of the captured sprites, taken
  // before the capture is deleted. Position isn't advanced, so two calls differ only by speed and
  // by what the test changes in between.
  auto legs = [&](float vx) {
    c->vx = vx;
    t_spriteCapture* capture = new t_spriteCapture{};
    spriteCaptureList = capture;
    drawSpriteCreatureLayers(c, 1);
    spriteCaptureList = nullptr;
    std::vector<t_sprite> out(capture->sprites, capture->sprites + capture->count);
    delete capture;
    return out;
  };
  std::vector<t_sprite> right = legs(50);
  ASSERT_EQ(right.size(), 4u);
  // At x 100 the swings are 0, -12, +15 and 0 around the sprite's own angle 10.
  float expected[4] = {10, 10 - 12, 10 + 15, 10};
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(right[size_t(i)].angle, expected[i], 1e-3f) << "leg " << i;
    EXPECT_EQ(right[size_t(i)].image, crawler.at(1));
  }
  EXPECT_EQ(right[0].flipX, 0);
  std::vector<t_sprite> left = legs(-50);
  ASSERT_EQ(left.size(), 4u);
  EXPECT_EQ(left[0].flipX, 1) << "moving left mirrors the legs";
  EXPECT_NEAR(left[0].angle, 10 - 30, 1e-3f);

  c->state = 104;
  c->anchorX = 0;
  std::vector<t_sprite> ladder = legs(0);
  EXPECT_EQ(ladder.size(), 2u);
  EXPECT_EQ(c->anchorX, 0) << "the drawing keeps the surface to itself";
}

TEST_F(Pose, ShiverShakesByTheTimeLeft) {
  // The shake is 1.5 times the share of time left, so 2 of 4 seconds gives 0.75. State 116
  // suppresses it, and a duration of zero or below gives 0 instead of a division by zero or a
  // negative shake.
  struct Case {
    float left, duration;
    int state;
    float offset;
  } cases[] = {{4, 4, 0, 1.5f}, {2, 4, 0, 0.75f}, {4, 4, 116, 0}, {4, 0, 0, 0}, {4, -1, 0, 0}};
  for (const Case& k : cases) {
    c->effectTimer[68] = k.left;
    c->effectDuration[68] = k.duration;
    c->state = k.state;
    EXPECT_FLOAT_EQ(bodyBobOffset(c), k.offset) << k.left << "/" << k.duration << " state " << k.state;
  }
}

}  // namespace

namespace {

TEST(AnimRecords, StartFrameAdvanceAndSmoothingSpeed) {
  // Twelve zeros serve all three records, as 2 rows of 6 frames or 6 rows of 2. The values don't
  // matter here, only looping, timing and speed do.
  static const float values[2 * 6] = {};
  const animRecord walk = {1, 6, 5, 120, 0, 2, values};
  const animRecord hold = {0, 6, 0, 300, 16, 2, values};
  const animRecord beat = {1, 2, 0, 100, 0, 6, values};
  humanoidPoseState s{};
  EXPECT_TRUE(startAnimRecord(&s, &walk, 101, 0));
  EXPECT_EQ(s.frame, 5);
  EXPECT_FALSE(startAnimRecord(&s, &walk, 101, 1)) << "the same record goes on";
  EXPECT_EQ(s.startAimKind, 0);
  // A walk frame lasts 120 ms, so 0.1 seconds isn't enough to leave frame 5. The next 0.03 brings
  // the total to 0.13, which passes the limit and wraps to frame 0.
  EXPECT_EQ(advanceAnimFrame(&s, 0.1f), 5);
  EXPECT_EQ(s.frame, 5);
  advanceAnimFrame(&s, 0.03f);
  EXPECT_EQ(s.frame, 0) << "a looping record wraps";
  EXPECT_TRUE(startAnimRecord(&s, &hold, 109, 0));
  // Each step of 0.31 seconds exceeds the 300 ms frame, so 20 steps would run far beyond the six
  // frames if the record didn't hold.
  for (int i = 0; i < 20; i++) advanceAnimFrame(&s, 0.31f);
  EXPECT_EQ(s.frame, 5) << "a holding record stays on its last frame";
  // A record with its own speed uses it, as hold does with 16. With 0 there, the speed comes from
  // the frame time: 22 - 60 x 0.12 = 14.8 for walk, and 22 - 60 x 0.1 = 16 for beat.
  struct Case {
    const animRecord* r;
    float speed;
  } cases[] = {{&walk, 22 - 60 * 0.12f}, {&hold, 16}, {&beat, 16}, {&snakeRest, 22}};
  for (const Case& k : cases) EXPECT_FLOAT_EQ(animSmoothingSpeed(k.r), k.speed);
  EXPECT_FLOAT_EQ(animValue(&snakeAim2, 0, 0), -80);
  EXPECT_FLOAT_EQ(animValue(&snakeAim2, 2, 3), 1.4f) << "frames past the record read its last";
  EXPECT_FLOAT_EQ(animValue(&snakeAim2, 5, 0), 0);
}

}  // namespace
