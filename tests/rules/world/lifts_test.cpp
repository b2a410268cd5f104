// Lifts and the view's moving platforms: the shaft search, the state machine, finding a lift
// under a body, tag 30 of a player's stream, and the view reading, moving and sounding them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "game/session/loop/game.h"
#include "game/view/base/sound.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/lifts.h"
#include "game/view/room/platforms.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"

namespace {

// Runs lifts at a fixed time step and follows them through the stream into the view's platforms,
// checking positions, messages and sounds on the way. The parts meet in globals: the world map,
// the room list with its lifts, the current room, the room display and the frame delta, which the
// fixture resets around each test. Order matters: piezas are laid before addLift, since the shaft
// is searched as the lift is added, and a current room is chosen before a lift is looked up or
// sent. Other tests write the platform message by hand to give the view values of their own
// choosing.
constexpr int LIFT_STOP_SOUND = 103, LIFT_MOVE_SOUND = 104;
constexpr float DT = 0.0625f;  // exact in binary: 6.25 px a step

// One call as the hook received it. For SOUND_CALL_PLAY_AT, a is the sound and e the serial of the
// loop, 0 for the stop sound; for SOUND_CALL_STOP_LOOP, a is the serial.
struct SoundCall {
  int kind, a, b, c, d, e;
};
// Kept outside the fixture because recordSound is a free function and has no fixture to reach;
// SetUp empties it.
std::vector<SoundCall> sounds;
void recordSound(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
  sounds.push_back({kind, a, b, c, d, e});
}

struct LiftFixture : ::testing::Test {
  worldMap& map = theWorldMap;
  std::unique_ptr<syncBuffer> stream = std::make_unique<syncBuffer>();
  void SetUp() override {
    clearWorldMap(map);
    clearLiftList(&rooms.lifts);
    std::memset(&theRoomDisplay.platforms, 0, sizeof theRoomDisplay.platforms);
    gameDt = DT;
    curRoom = nullptr;
    sounds.clear();
    soundCallHook = recordSound;
    // The hook still receives the calls with mute at 1, and the sound tests depend on that.
    soundSettings.mute = 1;
    gameSound.named[SOUND_FIELD_LIFT_STOP] = LIFT_STOP_SOUND;
    gameSound.named[SOUND_FIELD_LIFT_MOVE] = LIFT_MOVE_SOUND;
  }
  // The hook, the delta and the current room are global, so they are put back here lest they act
  // on tests that run later in the same program.
  void TearDown() override {
    soundCallHook = nullptr;
    soundSettings = t_soundSettings();
    curRoom = nullptr;
    gameDt = 0;
    clearLiftList(&rooms.lifts);
    clearWorldMap(map);
  }
  // A room's piezas are stored column by column. A column is 48 px wide and a row 80 px high, six
  // rows to a room of 480 px, so a row of 6 would land in the next column.
  pieza& cell(int x, int y, int z, int col, int row) { return map.piezas[roomIndex(x, y, z)][col * ROOM_ROWS + row]; }
  // A room record standing for the room being simulated or written.
  room* at(int x, int y, int z) {
    // Slot 0 is used for whichever position is asked for, so a second call moves the room that an
    // earlier call returned.
    room* r = &rooms.slots[0];
    r->x = x;
    r->y = y;
    r->z = z;
    curRoom = r;
    return r;
  }
  // The lift in the first slot, which is the first one added since the list was cleared.
  lift& only() { return rooms.lifts.lifts[0]; }
  int stopSounds() const {
    int n = 0;
    for (const SoundCall& s : sounds)
      if (s.kind == SOUND_CALL_PLAY_AT && s.a == LIFT_STOP_SOUND) n++;
    return n;
  }
  // Tag 30 of the current room into the stream, and read back by the view.
  int send(int force) {
    // The reset also makes this buffer the one that the writer and the reader use, since neither
    // is handed a stream.
    resetSyncBuffer(stream.get());
    int wrote = writeRoomLiftsSync(&rooms, force);
    if (!wrote) return 0;
    // A zero byte closes the message; the cursor does not count it.
    stream->data[stream->cursor] = 0;
    resetSyncBuffer(stream.get());
    // The tag has to be taken off first, because readPlatforms starts at the count byte.
    EXPECT_EQ(syncGetByte(stream.get()), STREAM_LIFTS);
    EXPECT_TRUE(readPlatforms(&theRoomDisplay.platforms));
    return 1;
  }
};

// The top is the start y less 16, in pixels of the whole column of rooms: 96 - 16 + 3 * 480 =
// 1520. The bottom is the upper edge of the pieza that ends the shaft: row 2 of room 4 gives 2 *
// 80 + 4 * 480 = 2080. Where no shaft can be searched, top and bottom come out equal.
TEST_F(LiftFixture, TheShaftSearchFindsTheBottomInsideTheMap) {
  struct Case {
    const char* what;
    int x, y, roomY;
    int stopRoomY, stopRow;  // a code-166 pieza, -1 none
    float top, bottom, bottomRoomY;
  } cases[] = {
      {"a lift stop two rows into the room below", 96, 96, 3, 4, 2, 96 - 16 + 1440, 160 + 1920, 4},
      {"open to the map's bottom: two rows higher", 96, 96, 13, -1, 0, 96 - 16 + 13 * 480, 320 + 15 * 480, 15},
      {"a start past row 5 searches from row 0 of the room below", 96, 496, 6, 7, 0, 496 - 16 + 6 * 480, 7 * 480, 7},
      {"past row 5 of the map's last room: no shaft", 96, 496, 15, -1, 0, 496 - 16 + 15 * 480, 496 - 16 + 15 * 480,
       15},
      {"far past the room: no read outside the map", 1000, 100000, 14, -1, 0, 100000 - 16 + 14 * 480,
       100000 - 16 + 14 * 480, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearWorldMap(map);
    clearLiftList(&rooms.lifts);
    // Column 96 / 48 = 2 for most rows, the one under the lift's left end.
    if (c.stopRoomY >= 0) cell(15, c.stopRoomY, 9, c.x / 48, c.stopRow) = withPiezaCode(PIEZA_OPEN, 166);
    addLift(&rooms.lifts, c.x, c.y, 15, c.roomY, 9, 2);
    ASSERT_EQ(rooms.lifts.count, 1);
    EXPECT_FLOAT_EQ(only().top, c.top);
    EXPECT_FLOAT_EQ(only().absY, c.top);
    EXPECT_FLOAT_EQ(only().bottom, c.bottom);
    EXPECT_FLOAT_EQ(only().bottomRoomY, c.bottomRoomY);
    EXPECT_FLOAT_EQ(only().topRoomY, float(c.roomY));
  }
  // The next column's top pieza is not this shaft's: a start at y 480 of a room was read there.
  clearWorldMap(map);
  clearLiftList(&rooms.lifts);
  // 480 / 80 is row 6, and slot 2 * 6 + 6 is column 3, row 0, where this wall stands. The search
  // has to pass it by and end at row 3 of room 6: 3 * 80 + 6 * 480 = 3120.
  cell(2, 5, 0, 3, 0) = PIEZA_WALL;
  cell(2, 6, 0, 2, 3) = PIEZA_FLOOR;
  addLift(&rooms.lifts, 96, 480, 2, 5, 0, 0);
  EXPECT_FLOAT_EQ(only().bottom, 240 + 6 * 480);
}

TEST_F(LiftFixture, ASeventeenthLiftIsIgnoredAndRemovingADefinitionMovesTheLastIntoItsSlot) {
  // One add more than there are slots. Ids are the slot number plus 1, so the last accepted lift
  // has id LIFT_MAX.
  for (int i = 0; i < LIFT_MAX + 1; i++) addLift(&rooms.lifts, 48 * i, 96, 1, 1, 0, i);
  EXPECT_EQ(rooms.lifts.count, LIFT_MAX);
  EXPECT_EQ(rooms.lifts.lifts[LIFT_MAX - 1].id, LIFT_MAX);
  map.liftCount = 3;
  map.lifts[0] = {1, 10, 20, 1, 2, 3};
  map.lifts[1] = {2, 11, 21, 1, 2, 3};
  map.lifts[2] = {3, 12, 22, 1, 2, 3};
  // Removal does not keep the order: the definition of kind 3 takes slot 0 and kind 2 stays where
  // it is. An index held for the last definition is therefore stale afterwards.
  removeLiftDef(map, 0);
  ASSERT_EQ(map.liftCount, 2);
  EXPECT_EQ(map.lifts[0].kind, 3);
  EXPECT_EQ(map.lifts[1].kind, 2);
  removeLiftDef(map, 5);
  EXPECT_EQ(map.liftCount, 2) << "no such definition";
}

// The states run in a ring: 0 waits at the top, 1 goes down, 2 waits at the bottom, 3 goes up. The
// changed flag is raised as a state begins, which is what gets an unforced message sent.
TEST_F(LiftFixture, ALiftWaitsFourSecondsAtEachEndAndMovesAtAHundred) {
  cell(1, 1, 0, 2, 4) = PIEZA_FLOOR;
  addLift(&rooms.lifts, 96, 96, 1, 1, 0, 0);  // top 560, bottom 800: 240 px of shaft
  lift& l = only();
  ASSERT_FLOAT_EQ(l.top, 560);
  ASSERT_FLOAT_EQ(l.bottom, 800);
  // 63 steps are 3.9375 s, one step short of the wait; the 64th makes it exactly 4 s, with no
  // rounding because the step is exact in binary.
  for (int i = 0; i < 63; i++) updateLifts(&rooms.lifts);
  EXPECT_EQ(l.state, 0);
  EXPECT_EQ(l.changed, 0u);
  updateLifts(&rooms.lifts);
  EXPECT_EQ(l.state, 1) << "after 64 steps of 1/16 s";
  EXPECT_EQ(l.changed, 1u);
  // Cleared by hand so that the next 1 can only come from the arrival.
  l.changed = 0;
  int steps = 0;
  float before = l.absY;
  // The step limit turns a lift that never arrives into a failed check instead of an endless loop.
  while (l.state == 1 && steps < 100) {
    updateLifts(&rooms.lifts);
    steps++;
    // The arriving step is left out, since it is cut short: 38 steps cover 237.5 px and the 39th
    // has just 2.5 px left before the bottom.
    if (l.state == 1) {
      EXPECT_FLOAT_EQ(l.absY - before, 6.25f);
      EXPECT_FLOAT_EQ(l.speed, 100);
    }
    before = l.absY;
  }
  EXPECT_EQ(steps, 39) << "240 px at 6.25 a step, passing the bottom on the 39th";
  EXPECT_EQ(l.state, 2);
  EXPECT_EQ(l.absY, l.bottom) << "exactly at the bottom";
  EXPECT_EQ(l.speed, 0);
  EXPECT_EQ(l.changed, 1u);
  l.changed = 0;
  for (int i = 0; i < 64; i++) updateLifts(&rooms.lifts);
  EXPECT_EQ(l.state, 3);
  EXPECT_EQ(l.changed, 1u);
  updateLifts(&rooms.lifts);
  EXPECT_FLOAT_EQ(l.speed, -100);
  EXPECT_FLOAT_EQ(l.absY, 800 - 6.25f);
  while (l.state == 3) updateLifts(&rooms.lifts);
  EXPECT_EQ(l.state, 0);
  EXPECT_EQ(l.absY, l.top);
  EXPECT_EQ(l.waitTimer, 0);
}

// The lift is two columns wide, so it spans x 96 to 192, both ends included. Its height is
// compared in the pixels of the current room, absY less 480 per room: 1900 - 3 * 480 = 460. A
// point from that top edge down to 16 px below it counts as on the lift.
TEST_F(LiftFixture, FindLiftAtLooksInTheColumnOfTheRoomAndLeavesThePointAlone) {
  // Shaft from room y 3 (top 1520) down to room y 4 (bottom 2080), columns 2 and 3 of (2, *, 1).
  cell(2, 4, 1, 2, 2) = withPiezaCode(PIEZA_OPEN, 166);
  addLift(&rooms.lifts, 96, 96, 2, 3, 1, 0);
  lift& l = only();
  l.absY = 1900;  // in room y 3: 460; in room y 4: -20
  struct Case {
    const char* what;
    int rx, ry, rz;
    float x, y;
    // An id of 0 accepts whichever lift fits; another id asks for that lift alone and drops the
    // test of height. A left or right of 0 is replaced by x: with left 0, right 150 and x 300 the
    // box would cover the lift if 0 were taken literally, yet nothing is found.
    int left, right, id;
    int found;
  } cases[] = {
      {"another room x", 3, 3, 1, 100, 460, 0, 0, 0, 0},
      {"another level", 2, 3, 0, 100, 460, 0, 0, 0, 0},
      {"on its top edge", 2, 3, 1, 100, 460, 0, 0, 0, 1},
      {"16 below its top edge", 2, 3, 1, 100, 476, 0, 0, 0, 1},
      {"17 below", 2, 3, 1, 100, 477, 0, 0, 0, 0},
      {"above", 2, 3, 1, 100, 459, 0, 0, 0, 0},
      {"from the room below, in that room's pixels", 2, 4, 1, 100, -20, 0, 0, 0, 1},
      {"from the room below, at the upper room's height", 2, 4, 1, 100, 460, 0, 0, 0, 0},
      {"a box whose right side reaches its left end", 2, 3, 1, 70, 460, 60, 96, 0, 1},
      {"a box ending left of it", 2, 3, 1, 70, 460, 60, 95, 0, 0},
      {"a box whose left side reaches its right end", 2, 3, 1, 200, 460, 192, 210, 0, 1},
      {"a box starting right of it", 2, 3, 1, 200, 460, 193, 210, 0, 0},
      {"a point, left and right zero: x itself", 2, 3, 1, 192, 460, 0, 0, 0, 1},
      {"a point right of its end", 2, 3, 1, 193, 460, 0, 0, 0, 0},
      {"a zero left only: x stands for it", 2, 3, 1, 300, 460, 0, 150, 0, 0},
      {"with its id, at any height", 2, 3, 1, 100, 10, 0, 0, 1, 1},
      {"with its id, beside it", 2, 3, 1, 300, 460, 0, 0, 1, 0},
      {"with another id", 2, 3, 1, 100, 460, 0, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    at(c.rx, c.ry, c.rz);
    float x = c.x, y = c.y;
    EXPECT_EQ(findLiftAt(&rooms.lifts, &x, &y, c.left, c.right, c.id), c.found);
    // The point goes in by pointer, so these checks make sure the shift into the lift's pixels is
    // not written back to the caller.
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  // Without a current room there is no column to search, and the answer is "none" rather than an
  // error.
  curRoom = nullptr;
  float x = 100, y = 460;
  EXPECT_EQ(findLiftAt(&rooms.lifts, &x, &y, 0, 0, 0), 0) << "outside a room's step";
}

TEST_F(LiftFixture, GetLiftOfAnUnknownIdIsFatal) {
  // Unlike findLiftAt, which answers 0, getLift treats a missing id as an error, so callers need
  // an id known to exist. The view's getPlatform returns null instead.
  EXPECT_APP_ERROR(getLift(&rooms.lifts, 1), "lift does not exist");
  addLift(&rooms.lifts, 96, 96, 1, 1, 0, 0);
  EXPECT_EQ(getLift(&rooms.lifts, 1), &only());
  EXPECT_APP_ERROR(getLift(&rooms.lifts, 99), "lift does not exist");
}

TEST_F(LiftFixture, TagThirtyGoesToEveryRoomOfTheShaftRelativeToIt) {
  // A shaft through rooms y 3 to 5 of column (4, *, 0), and a lift of another column.
  cell(4, 5, 0, 2, 3) = PIEZA_FLOOR;
  addLift(&rooms.lifts, 100, 96, 4, 3, 0, 2);
  // Its shaft covers the same room heights, so the count of 1 below shows that the column is
  // compared too.
  addLift(&rooms.lifts, 100, 96, 5, 3, 0, 1);
  lift& l = only();
  ASSERT_FLOAT_EQ(l.bottom, 240 + 5 * 480);
  l.absY = 2000;
  l.speed = 100;
  // Each room gets the same lift in its own pixels: for room y 4 the position is 2000 - 1920 = 80,
  // the top 1520 - 1920 = -400 and the bottom 2640 - 1920 = 720. Ends outside 0 to 480 are normal.
  for (int ry = 3; ry <= 5; ry++) {
    SCOPED_TRACE(ry);
    at(4, ry, 0);
    ASSERT_EQ(send(1), 1);
    ASSERT_EQ(theRoomDisplay.platforms.count, 1);
    const platform& p = theRoomDisplay.platforms.platforms[0];
    EXPECT_EQ(p.id, 1);
    EXPECT_EQ(p.kind, 2);
    EXPECT_FLOAT_EQ(p.x, 100);
    EXPECT_FLOAT_EQ(p.y, 2000 - 480.0f * float(ry));
    EXPECT_FLOAT_EQ(p.minY, 80 + 1440 - 480.0f * float(ry));
    EXPECT_FLOAT_EQ(p.maxY, 240 + 2400 - 480.0f * float(ry));
    EXPECT_FLOAT_EQ(p.speed, 100);
    EXPECT_EQ(p.serial, l.serial);
  }
  at(4, 6, 0);
  ASSERT_EQ(send(1), 1) << "forced, with nothing to say: an empty list";
  EXPECT_EQ(theRoomDisplay.platforms.count, 0);
  at(4, 4, 0);
  EXPECT_EQ(send(0), 0) << "neither forced nor changed";
  EXPECT_EQ(stream->cursor, 0);
  l.changed = 1;
  resetSyncBuffer(stream.get());
  ASSERT_EQ(writeRoomLiftsSync(&rooms, 0), 1) << "a changed lift goes out every pass";
  EXPECT_EQ(stream->cursor, 6 + 40) << "a record is 40 bytes on the wire";
  at(4, 6, 0);
  EXPECT_EQ(send(0), 0) << "a room outside the shaft hears nothing of its change";
  // Sixteen lifts in one column: the streams' budget.
  clearLiftList(&rooms.lifts);
  for (int i = 0; i < LIFT_MAX; i++) addLift(&rooms.lifts, 48 * i, 96, 4, 3, 0, 0);
  at(4, 3, 0);
  resetSyncBuffer(stream.get());
  writeRoomLiftsSync(&rooms, 1);
  // 6 bytes besides the records plus 16 * 40. A longer record or a larger LIFT_MAX changes this
  // figure.
  EXPECT_EQ(stream->cursor, 646);
}

// The defaults make a message the view accepts, so a test case spoils one field and a refusal can
// be laid to that field.
struct PlatformRecord {
  int count = 1;
  int id = 1;
  float x = 100, y = 300, top = 80, bottom = 400, speed = 100;
  int kind = 0, serial = 7;
};

// Writes the message without its tag, so a caller can go straight to readPlatforms after a reset.
// The order and width of the fields must match what that function reads. Only the first record
// takes r.id; the later ones get their place plus 1. The cursor is left at the end, where a caller
// can read the length.
void writePlatforms(syncBuffer* b, const PlatformRecord& r) {
  resetSyncBuffer(b);
  syncPutByte(b, uint8_t(r.count));
  for (int i = 0; i < r.count; i++) {
    syncPutByte(b, uint8_t(i == 0 ? r.id : i + 1));
    syncPutFloat(b, r.x);
    syncPutFloat(b, r.y);
    syncPutFloat(b, r.top);
    syncPutFloat(b, r.bottom);
    syncPutFloat(b, r.speed);
    syncPutByte(b, uint8_t(r.kind));
    syncPutShort(b, r.serial);
  }
  b->data[b->cursor] = 0;
}

TEST_F(LiftFixture, TheViewRefusesWhatNoHostCanSend) {
  PlatformRecord good;
  // A good list goes in first, so that the checks after each refusal have something that must
  // survive, recognisable by its y of 300.
  writePlatforms(stream.get(), good);
  resetSyncBuffer(stream.get());
  ASSERT_TRUE(readPlatforms(&theRoomDisplay.platforms));
  struct Case {
    const char* what;
    const char* text;
    PlatformRecord record;
  } cases[] = {
      {"seventeen", "bad lift count", [] { PlatformRecord r; r.count = 17; return r; }()},
      {"id 0", "bad lift id", [] { PlatformRecord r; r.id = 0; return r; }()},
      {"id 17", "bad lift id", [] { PlatformRecord r; r.id = 17; return r; }()},
      {"a NaN y", "bad lift value", [] { PlatformRecord r; r.y = std::nanf(""); return r; }()},
      {"an infinite speed", "bad lift value", [] { PlatformRecord r; r.speed = INFINITY; return r; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writePlatforms(stream.get(), c.record);
    // Taken before the reset, which puts the cursor back to the start; the 1 is for the closing
    // zero byte.
    int length = stream->cursor + 1;
    resetSyncBuffer(stream.get());
    // The same bytes are refused in two ways: in a buffer that was merely reset the refusal is an
    // app error, while in one marked as received it returns false and leaves the stream failed.
    EXPECT_APP_ERROR(readPlatforms(&theRoomDisplay.platforms), c.text);
    ASSERT_TRUE(syncReceiveInPlace(stream.get(), length));
    EXPECT_FALSE(readPlatforms(&theRoomDisplay.platforms));
    EXPECT_TRUE(syncFailed(stream.get()));
    ASSERT_EQ(theRoomDisplay.platforms.count, 1) << "the list stays as it was";
    EXPECT_FLOAT_EQ(theRoomDisplay.platforms.platforms[0].y, 300);
  }
  // A kind the lift pictures lack is read; it only draws nothing.
  PlatformRecord odd;
  odd.kind = 200;
  writePlatforms(stream.get(), odd);
  resetSyncBuffer(stream.get());
  EXPECT_TRUE(readPlatforms(&theRoomDisplay.platforms));
  drawPlatforms(theRoomDisplay.platforms);
  // A new room display starts without platforms.
  initRoomDisplay(theRoomDisplay, 1, 1, 0);
  EXPECT_EQ(theRoomDisplay.platforms.count, 0);
  curRoom = nullptr;
}

TEST_F(LiftFixture, BetweenMessagesAPlatformMovesOnAndStopsAtItsEnds) {
  PlatformRecord r;
  r.y = 380;
  writePlatforms(stream.get(), r);
  resetSyncBuffer(stream.get());
  ASSERT_TRUE(readPlatforms(&theRoomDisplay.platforms));
  platformDisplay& d = theRoomDisplay.platforms;
  updatePlatforms(&d);
  EXPECT_FLOAT_EQ(d.platforms[0].y, 386.25f);
  // From 386.25 the third of these steps would reach 405 and is held at 400; the others must leave
  // it there.
  for (int i = 0; i < 10; i++) updatePlatforms(&d);
  EXPECT_FLOAT_EQ(d.platforms[0].y, 400) << "held at its bottom";
  // The direction is set by hand in place of a new message. The way up is 320 px, a little over 51
  // steps, so 100 are enough to reach the top and stay there.
  d.platforms[0].speed = -100;
  for (int i = 0; i < 100; i++) updatePlatforms(&d);
  EXPECT_FLOAT_EQ(d.platforms[0].y, 80) << "held at its top";
  // The platform now covers x 100 to 196 and accepts y 80 to 96, so 90 is on it and 97 is one
  // pixel too low. The boxes starting at 190 and 197 test its right end in the same way.
  float x = 150, y = 90;
  EXPECT_EQ(findPlatformAt(&d, &x, &y, 0, 0, 0), 1);
  y = 97;
  EXPECT_EQ(findPlatformAt(&d, &x, &y, 0, 0, 0), 0);
  EXPECT_EQ(findPlatformAt(&d, &x, &y, 190, 220, 1), 1) << "with its id, at any height";
  EXPECT_EQ(findPlatformAt(&d, &x, &y, 197, 220, 1), 0);
  EXPECT_EQ(getPlatform(&d, 1), &d.platforms[0]);
  EXPECT_EQ(getPlatform(&d, 2), nullptr);
}

// The world's lift and the view's platform over three whole cycles, one message a pass.
TEST_F(LiftFixture, TheStopSoundPlaysOnceAtEachArrivalAndTheLoopWhileMoving) {
  for (int kind : {0, LIFT_KIND_SILENT}) {
    SCOPED_TRACE(kind);
    clearWorldMap(map);
    clearLiftList(&rooms.lifts);
    std::memset(&theRoomDisplay.platforms, 0, sizeof theRoomDisplay.platforms);
    sounds.clear();
    cell(1, 1, 0, 2, 4) = PIEZA_FLOOR;
    addLift(&rooms.lifts, 96, 96, 1, 1, 0, kind);
    at(1, 1, 0);
    lift& l = only();
    int arrivals = 0, moved = 0, loops = 0, previous = l.state;
    bool loopWhenStill = false, stopWhenMoved = false, stopAwayFromAnEnd = false;
    // A wait of 4 s and a run of 39 steps, 2.4375 s, each way. Three cycles are 618 frames, and
    // the sixth arrival falls on the last of them, so a shorter loop would miss it.
    const float cycle = 2 * (4.0f + 2.4375f);
    for (int frame = 0; frame < int(3 * cycle / DT); frame++) {
      updateLifts(&rooms.lifts);
      if (l.state != previous && (l.state == 0 || l.state == 2)) arrivals++;
      previous = l.state;
      send(1);
      // The position as sent, before the view adds its own step; comparing the two tells whether
      // the view moved the platform in this frame.
      const float read = theRoomDisplay.platforms.platforms[0].y;
      // Marks where this frame's sounds begin, so that they are judged against this frame's
      // movement alone.
      size_t mark = sounds.size();
      updatePlatforms(&theRoomDisplay.platforms);
      const platform& p = theRoomDisplay.platforms.platforms[0];
      // Both can be true at once: after the lift's 38th step down the view reads 317.5, adds 6.25
      // and is held at 320, having moved and arrived in the same frame.
      const bool atEnd = p.y == p.minY || p.y == p.maxY, didMove = p.y != read;
      moved += didMove;
      for (size_t i = mark; i < sounds.size(); i++) {
        const SoundCall& s = sounds[i];
        if (s.kind == SOUND_CALL_PLAY_AT && s.a == LIFT_STOP_SOUND) {
          EXPECT_TRUE(atEnd);
          EXPECT_EQ(s.d, 300);
          EXPECT_EQ(s.e, 0);
        }
        if (s.kind == SOUND_CALL_PLAY_AT && s.a == LIFT_MOVE_SOUND) {
          loops++;
          EXPECT_EQ(s.e, l.serial);
          if (!didMove) loopWhenStill = true;
        }
        if (s.kind == SOUND_CALL_STOP_LOOP) {
          EXPECT_EQ(s.a, l.serial);
          if (didMove) stopWhenMoved = true;
          if (!atEnd) stopAwayFromAnEnd = true;
        }
      }
    }
    // Two arrivals a cycle over three cycles. The counts below mean nothing unless the lift really
    // made its runs.
    ASSERT_EQ(arrivals, 6);
    if (kind == LIFT_KIND_SILENT) {
      EXPECT_EQ(stopSounds(), 0);
      EXPECT_EQ(loops, 0);
      continue;
    }
    // The view blocks a repeat for 5 s, longer than the 4 s wait, so standing at an end gives one
    // sound. The next arrival comes 103 frames, about 6.4 s, after the last, when the block has
    // run out.
    EXPECT_EQ(stopSounds(), 1 + arrivals) << "on first sight, then once at each arrival";
    EXPECT_EQ(moved, 6 * 38) << "the 39th step of each run arrives with speed 0";
    EXPECT_EQ(loops, moved) << "the loop goes on every frame it moves";
    EXPECT_FALSE(loopWhenStill);
    EXPECT_FALSE(stopWhenMoved);
    EXPECT_FALSE(stopAwayFromAnEnd);
  }
}

TEST_F(LiftFixture, TheBlockOfAPlatformIsItsIdsAndAgesByTheFramesDelta) {
  PlatformRecord r;
  // The highest id the view accepts, which uses the last block entry, id less 1. It stands still
  // at its bottom, so the first update already plays the stop sound.
  r.id = 16;
  r.y = 400;
  r.speed = 0;
  writePlatforms(stream.get(), r);
  resetSyncBuffer(stream.get());
  ASSERT_TRUE(readPlatforms(&theRoomDisplay.platforms));
  platformDisplay& d = theRoomDisplay.platforms;
  updatePlatforms(&d);
  EXPECT_EQ(stopSounds(), 1);
  EXPECT_FLOAT_EQ(d.stopBlock[15], 5 - DT) << "set through id 16, then one frame older";
  // The block is 80 frames long and one has passed: 79 * 0.0625 = 4.9375 uses up the rest exactly.
  // The sound returns on the update after that, not on the one that reaches 0.
  for (int i = 0; i < 79; i++) updatePlatforms(&d);
  EXPECT_FLOAT_EQ(d.stopBlock[15], 0);
  EXPECT_EQ(stopSounds(), 1) << "blocked for five seconds";
  updatePlatforms(&d);
  EXPECT_EQ(stopSounds(), 2);
}

}  // namespace
