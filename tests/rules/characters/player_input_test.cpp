// The input message from the view's writer to the world's reader: the prota message adopted
// into the character's body, the commands by their argument counts, the controller's frame
// step, and a client's bad messages dropped whole while the host runs on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/platform/input.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/session/hud/player_controller.h"
#include "game/rules/characters/player_input.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/session/hud/hud_services.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/characters/mp_records.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/local_controls.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/room_display.h"
#include "tests/common/sample_content.h"

namespace {

// Fixture for every test here. SetUp builds a world, plays the opening and runs one world pass and
// one view pass, so a replica exists to copy. Tests edit that copy and send it by one of two
// paths. The host's own path is sendAndApply, straight into seat 0's stream. A client's path is
// begin, body, an outer end mark, deliver and then processPlayerInput. Both end in
// processPlayerInput, which changes the seat's bicho and empties the stream by zeroing its first
// byte.
struct InputMessage : SampleWorldTest {
  // A copy by value, so edits leave the replica the frame messages maintain alone. The writer sees
  // them only once controller().localReplica points here.
  bichoClient view{};  // the replica a view writes from
  // writePlayerInputMsg takes no buffer argument, yet its bytes are read back from here, so each
  // use starts with resetSyncBuffer on this one.
  std::unique_ptr<syncBuffer> scratch = std::make_unique<syncBuffer>();
  uint32_t (*savedClock)() = nullptr;
  // Each call moves on by 1000, so no two readings share a second. The counter is static and keeps
  // rising from one test to the next.
  static uint32_t nextSecond() {
    static uint32_t now = 0;
    return now += 1000;
  }
  void SetUp() override {
    SampleWorldTest::SetUp();
    resetDroppedLogs();
    // The clock is a global function pointer; TearDown puts the old one back so that later tests
    // don't run on the counting clock.
    savedClock = logDroppedClock;
    logDroppedClock = nextSecond;
    setConfigDefaults(&config);
    configPadMap.setDefaults();
    resetInput(&gameControls);
    newGameWorld(&gameCore, 0);
    ASSERT_TRUE(playOpening());
    updateWorld();
    processFrameMessages(&theGameView);
    // The replica appears only once the view has processed the first world pass, so the order of
    // the two calls above matters. A null here ends SetUp before the copy below dereferences it.
    ASSERT_NE(localReplica, nullptr);
    view = *localReplica;
    view.facing = 1;  // as the controls turn a body that never turned
    // One pass lasts 0.04 s, which is 25 passes a second. Both clocks are set, since world and
    // view code may read either, and TearDown zeroes both.
    gameDt = engineClock.dt = 0.04f;
  }
  void TearDown() override {
    resetDroppedLogs();
    logDroppedClock = savedClock;
    // Several tests switch the mode to 1. It is a global, so it has to go back before the next
    // test builds its world.
    gameMode = 0;
    std::memset(&inputState, 0, sizeof inputState);
    resetInput(&gameControls);
    gameDt = engineClock.dt = 0;
    SampleWorldTest::TearDown();
  }
  static player& seat(int i = 0) { return players.seats[i]; }
  // The seat must already have a character: seat 1 has none until addClient. Without a bicho the
  // result is null. The overload further down that takes a bichoClient does something else: it
  // writes a message.
  static bicho* body(int i = 0) { return seat(i).protaPtr->creature; }
  playerController& controller() { return theGameView.controller; }

  // The view's input message from `view` handed to seat 0, then applied as the next world pass
  // applies it.
  void sendAndApply() {
    controller().localReplica = &view;
    // An unchanged body with no command sends nothing, as the idle check further down shows. This
    // flag makes the prota message due regardless.
    localProta.protaDirty = 1;
    sendInputMessage(&theGameView);
    processPlayerInput(&seat(0));
  }

  // A second character on the host, in the start room.
  player* addClient() {
    gameMode = 1;
    player* s = addPlayer(&players);
    // The client starts at x 600, y 480. Later expectations build on that: x staying 600 means a
    // message was not adopted, and x 930 is a step of 330.
    bindPlayerProta(s, createPlayer(findBichoType(&bichoTypes, "brom", 1), u"Guest", 6, 7, 0, 600, 480));
    return s;
  }
  // Starts a client's message: its echoed count, by default the one the client seat holds.
  syncBuffer* begin(int32_t echo = -1) {
    // Any negative echo stands for the count seat 1 holds now. A test that wants a stale echo
    // passes its own number, such as 3 against a seat at 4.
    if (echo < 0) echo = players.seats[1].roomChangeCount;
    resetSyncBuffer(scratch.get());
    syncPutInt(scratch.get(), uint32_t(echo));
    return scratch.get();
  }
  // Its body as the client's view writes it: tag 1, prota message, command, end mark.
  void body(const bichoClient& r, int command = 0, std::initializer_list<int32_t> args = {}) {
    bichoClient copy = r;
    controller().localReplica = &copy;
    // With canAct at 0 the writer drops item commands, so it is set for each message.
    controller().canAct = 1;
    localProta.protaDirty = 1;
    // Cleared first, so arguments the caller leaves out go as 0 and nothing remains from an
    // earlier command.
    theGameView.command = {};
    theGameView.command.command = command;
    int i = 0;
    for (int32_t a : args) theGameView.command.args[i++] = a;
    // The writer closes only the body. The mark that ends the whole message is left to the caller,
    // which is how the "no end mark" case is made.
    ASSERT_EQ(writePlayerInputMsg(&controller()), 1);
  }
  // Delivers the message to the seat as the host's receive does (peer mode), cut to `length`
  // bytes when given.
  void deliver(player* s, int length = -1) {
    // Without a length the whole message goes, up to the write cursor.
    int n = length >= 0 ? length : scratch->cursor;
    // Receiving succeeds even for a cut or malformed message. It is processPlayerInput that judges
    // the content.
    ASSERT_TRUE(syncReceive(&s->stream, scratch->data, n));
  }
  // Lines of the log of dropped messages; the test's clock gives every line a second of its own.
  static int streamLogLines() {
    // Callers compare the count before and after a message, because the file may already hold
    // lines from earlier cases.
    std::string text = readFileBytes("log_stream.txt");
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
  }
};

// Each row edits the view, the keys or the host's body, sends one message and checks what the
// host's body became. The body, the view and the keys are put back before each row, so the rows
// don't depend on their order.
TEST_F(InputMessage, TheProtaMessageFromWriterToReader) {
  bicho* b = body();
  // Where the body stood before any message; the row with another room expects it back here.
  const float x0 = b->x;
  struct Case {
    const char* what;
    std::function<void(InputMessage&)> set;
    std::function<void(InputMessage&, bicho*)> check;
  } cases[] = {
      {"state 0 facing left with values that tell fields apart",
       [](InputMessage& t) {
         t.view.state = 0;
         t.view.facing = -1;
         // Both coordinates are exact in binary and differ from each other, so a swapped or
         // rounded field would show.
         t.view.x = 300.5f;
         t.view.y = 470.25f;
         // The names differ on the two sides: platform arrives as moveMarker and aimKind as
         // attackPhase.
         t.view.platform = 3;
         t.view.aimKind = 1;
         // One key is set as pressed and the other as held, so both sources of the pad flags are
         // covered: enter becomes PAD_USE, space becomes PAD_ATTACK.
         localProta.pressed[CONTROL_ENTER] = 1;
         localProta.held[CONTROL_SPACE] = 1;
       },
       [](InputMessage&, bicho* b) {
         EXPECT_EQ(b->state, 0);
         EXPECT_EQ(b->facing, -1);
         EXPECT_FLOAT_EQ(b->x, 300.5f);
         EXPECT_FLOAT_EQ(b->y, 470.25f);
         EXPECT_EQ(b->moveMarker, 3);
         EXPECT_EQ(b->attackPhase, 1);
         EXPECT_EQ(b->pad[PAD_USE], 1u);
         EXPECT_EQ(b->pad[PAD_ATTACK], 1u);
         EXPECT_EQ(b->pad[PAD_JUMP], 0u);
       }},
      {"101 walking",
       [](InputMessage& t) {
         t.view.state = 101;
         t.view.vx = 150;
         localProta.held[CONTROL_RIGHT] = 1;
       },
       [](InputMessage&, bicho* b) {
         EXPECT_EQ(b->state, 101);
         EXPECT_FLOAT_EQ(b->vx, 150);
         EXPECT_EQ(b->pad[PAD_RIGHT], 1u);
         EXPECT_EQ(b->pad[PAD_LEFT], 0u);
       }},
      {"102 falling off",
       [](InputMessage& t) {
         t.view.state = 102;
         t.view.vx = 20;
         t.view.vy = 33;
         localProta.held[CONTROL_UP] = 1;
       },
       [](InputMessage&, bicho* b) {
         EXPECT_EQ(b->state, 102);
         EXPECT_FLOAT_EQ(b->vx, 20);
         EXPECT_FLOAT_EQ(b->vy, 33);
         EXPECT_EQ(b->pad[PAD_UP], 1u);
       }},
      {"103 in the air",
       [](InputMessage& t) {
         t.view.state = 103;
         t.view.vx = -85;
         t.view.vy = -400;
         // Jump must arrive as PAD_JUMP alone. The check also asks that PAD_UP stays 0, so the two
         // flags can't be merged.
         localProta.held[CONTROL_JUMP] = 1;
       },
       [](InputMessage&, bicho* b) {
         EXPECT_EQ(b->state, 103);
         EXPECT_FLOAT_EQ(b->vx, -85);
         EXPECT_FLOAT_EQ(b->vy, -400);
         EXPECT_EQ(b->pad[PAD_JUMP], 1u);
         EXPECT_EQ(b->pad[PAD_UP], 0u);
       }},
      {"104 on the ladder",
       [](InputMessage& t) {
         t.view.state = 104;
         t.view.vy = 100;
         localProta.held[CONTROL_DOWN] = 1;
       },
       [](InputMessage&, bicho* b) {
         EXPECT_EQ(b->state, 104);
         EXPECT_FLOAT_EQ(b->vy, 100);
         EXPECT_EQ(b->pad[PAD_DOWN], 1u);
         EXPECT_EQ(b->pad[PAD_UP], 0u);
       }},
      {"105 sets down, other pad flags cleared",
       [](InputMessage& t) {
         t.view.state = 105;
         // Every flag on the host's body starts at 1 and no key is held, so the check proves two
         // things: state 105 sets PAD_DOWN by itself, and the other flags are really cleared.
         for (uint32_t& f : body()->pad) f = 1;
       },
       [](InputMessage&, bicho* b) {
         EXPECT_EQ(b->state, 105);
         for (int i = 0; i < BICHO_PAD_FLAGS; i++) EXPECT_EQ(b->pad[i], i == PAD_DOWN ? 1u : 0u) << i;
       }},
      {"109 onto a busy body",
       [](InputMessage& t) {
         body()->state = 109;
         t.view.state = 109;
         t.view.x = 400;
       },
       [](InputMessage&, bicho* b) {
         EXPECT_EQ(b->state, 109);
         EXPECT_FLOAT_EQ(b->x, 400);
       }},
      {"another room restores and asks for the whole state",
       [](InputMessage& t) {
         // The view now shows room x 7 while the seat's character is in 6. The message must not
         // move the body: state and x return to the host's values, the pad is cleared and
         // extraState asks for the whole state.
         theRoomDisplay.x = 7;
         t.view.state = 101;
         t.view.x = 400;
         for (uint32_t& f : body()->pad) f = 1;
       },
       [x0](InputMessage&, bicho* b) {
         // The room display is a global that the loop does not restore, so it goes back to 6 here
         // for the rows that follow.
         theRoomDisplay.x = 6;
         EXPECT_EQ(b->state, 0);
         EXPECT_FLOAT_EQ(b->x, x0);
         for (int i = 0; i < BICHO_PAD_FLAGS; i++) EXPECT_EQ(b->pad[i], 0u) << i;
         EXPECT_EQ(seat().protaPtr->extraState, 1);
         EXPECT_EQ(b->viewDriven, 1u);
       }},
      {"a cast stays",
       [](InputMessage& t) {
         // The host's 112 wins over the view's 0, yet the position is still adopted: only the
         // state is protected.
         body()->state = 112;
         t.view.state = 0;
         t.view.x = 400;
       },
       [](InputMessage&, bicho* b) {
         EXPECT_EQ(b->state, 112);
         EXPECT_FLOAT_EQ(b->x, 400);
       }},
      {"the strike's timer restarts after phase 2",
       [](InputMessage& t) {
         // Going from phase 2 to 0 must take the timer from 0.3 to 0 instead of letting the old
         // strike's time run on.
         body()->attackPhase = 2;
         body()->attackPhaseTimer = 0.3f;
         t.view.aimKind = 0;
       },
       [](InputMessage&, bicho* b) {
         EXPECT_EQ(b->attackPhase, 0);
         EXPECT_EQ(b->attackPhaseTimer, 0);
       }},
  };
  const bicho saved = *b;
  const bichoClient savedView = view;
  for (const Case& c : cases) {
    *b = saved;
    // Cleared after the restore, so the value 1 expected of both flags below can only come from
    // this row's message.
    b->forceSync = 0;
    b->viewDriven = 0;
    // extraState belongs to the prota, not to the bicho, so restoring the body does not reset it.
    seat().protaPtr->extraState = 0;
    view = savedView;
    // Keys set by one row would otherwise show up in the pad flags of the next.
    resetLocalProta();
    c.set(*this);
    sendAndApply();
    SCOPED_TRACE(c.what);
    c.check(*this, b);
    EXPECT_EQ(b->forceSync, 1u) << "sent again to everybody";
    EXPECT_EQ(b->viewDriven, 1u);
    EXPECT_EQ(seat().stream.data[0], 0) << "the buffer is emptied";
  }
  *b = saved;
}

TEST_F(InputMessage, TheLeaveFlagMarksTheRoomEdges) {
  // A side is left only by the body's own way out: walking or jumping toward it, not thrown
  // backward through the air by a blow, nor standing by it.
  struct Case {
    // The rows come in pairs around each limit. To the left x 24 leaves and 25 does not, to the
    // right 984 and 983, at the top y 7 and 8, at the bottom 507 and 506. The sides also need a
    // walking or airborne body that faces the edge, and in the air a speed toward it: at x 24,
    // facing 1 with vx -100 is a body thrown backward and stays. Top and bottom leave even with vx
    // 0.
    float x, y;
    int32_t state, facing;
    float vx;
    bool leaves;
  } cases[] = {{24, 480, BICHO_WALKING, -1, 150, true},   {984, 480, BICHO_WALKING, 1, 150, true},
               {24, 400, BICHO_IN_AIR, -1, -100, true},   {984, 400, BICHO_IN_AIR, 1, 100, true},
               {500, 7, BICHO_IN_AIR, 1, 0, true},        {500, 507, BICHO_IDLE, 1, 0, true},
               {24, 400, BICHO_IN_AIR, 1, -100, false},   {984, 400, BICHO_IN_AIR, -1, 100, false},
               {24, 480, BICHO_IDLE, -1, 0, false},       {24, 480, BICHO_WALKING, 1, 150, false},
               {25, 480, BICHO_WALKING, -1, 150, false},  {983, 480, BICHO_WALKING, 1, 150, false},
               {500, 8, BICHO_IN_AIR, 1, 0, false},       {500, 506, BICHO_IDLE, 1, 0, false}};
  for (const Case& c : cases) {
    // The flag is cleared for each row, so a row that should not leave can't pass or fail on the
    // result of the one before.
    body()->leavesRoom = 0;
    body()->state = c.state;
    view.state = c.state;
    view.facing = c.facing;
    view.vx = c.vx;
    view.x = c.x;
    view.y = c.y;
    sendAndApply();
    // The position is adopted in every row, so a missing leave flag is a decision about the edge
    // and not a dropped message.
    EXPECT_FLOAT_EQ(body()->x, c.x);
    EXPECT_EQ(body()->leavesRoom != 0, c.leaves) << c.x << ", " << c.y << " state " << c.state << " facing " << c.facing;
  }
}

TEST_F(InputMessage, ASeatWithoutABodyReadsTheRecordAndAdoptsNothing) {
  prota* p = seat().protaPtr;
  bicho* b = p->creature;
  const float x = b->x;
  // The body is detached only for the one message. It goes back before the checks, so that they
  // and TearDown find a complete character.
  p->creature = nullptr;
  view.x = 400;
  view.state = 101;
  EXPECT_NO_THROW(sendAndApply());
  p->creature = b;
  EXPECT_FLOAT_EQ(b->x, x);
  EXPECT_EQ(b->viewDriven, 0u);
  // The record is still consumed, so it doesn't wait in the stream for a body to appear.
  EXPECT_EQ(seat().stream.data[0], 0);
}

TEST_F(InputMessage, EveryCommandsArgumentsRoundTripAndAnIdleFrameAddsNoBody) {
  syncBuffer* b = scratch.get();
  resetSyncBuffer(b);
  controller().localReplica = &view;
  controller().canAct = 1;
  resetLocalProta();
  // A state that differs from the last one sent would count as news, so the two are made equal to
  // get a truly idle frame.
  localProta.lastSentState = view.state;
  theGameView.command = {};
  EXPECT_EQ(writePlayerInputMsg(&controller()), 0);
  EXPECT_EQ(b->cursor, 0) << "nothing due: not even the tag";

  for (int command = 0; command <= 40; command++) {
    if (!knownPlayerCommand(command)) continue;
    resetSyncBuffer(b);
    // Without a replica no prota message is written, so the command is the first record inside the
    // body.
    controller().localReplica = nullptr;
    // The arguments travel as 16-bit values. These cover a negative one, a small one, one too
    // large for a byte and the lowest the width can hold.
    theGameView.command = {command, {-1, 2, 300, -32768}};
    ASSERT_EQ(writePlayerInputMsg(&controller()), 1) << command;
    EXPECT_EQ(theGameView.command.command, 0) << "cleared once written";
    // Taken before the buffer is turned round for reading, because the cursor then counts bytes
    // read instead of bytes written.
    const int length = b->cursor;
    syncReceiveInPlace(b, length);
    EXPECT_EQ(syncGetByte(b), INPUT_BODY);
    EXPECT_EQ(syncGetByte(b), INPUT_COMMAND);
    EXPECT_EQ(syncGetByte(b), command);
    // The argument count depends on the command: four for 10, two for the six listed, one for the
    // rest. A new command with another count has to be added here.
    const int want = command == 10 ? 4 : (command == 1 || command == 3 || command == 6 || command == 13 ||
                                          command == 21 || command == 27) ? 2 : 1;
    const int32_t args[4] = {-1, 2, 300, -32768};
    // The cast brings the sign back: -1 is sent as 0xFFFF and would otherwise compare as 65535.
    for (int i = 0; i < want; i++) EXPECT_EQ(int16_t(syncGetShort(b)), args[i]) << command << " arg " << i;
    EXPECT_FALSE(syncFailed(b)) << command;
    // With two arguments there are 3 tag bytes and 4 argument bytes, so reading stops at 7. The
    // end mark is byte 7 and the length is 8. One argument too many or too few moves the cursor
    // off that mark.
    EXPECT_EQ(b->cursor, length - 1) << command << ": " << want << " arguments";
    EXPECT_EQ(b->data[b->cursor], 0) << "the body's end mark";
  }
}

TEST_F(InputMessage, WithoutCanActItemCommandsAreDroppedAndQuestCommandsSent) {
  syncBuffer* b = scratch.get();
  controller().localReplica = nullptr;
  controller().canAct = 0;
  struct Case {
    int command;
    bool sent;
  } cases[] = {{1, false}, {2, false}, {3, false}, {7, false}, {10, false}, {11, false}, {17, false},
               {18, false}, {19, false}, {22, false}, {23, false}, {8, true}, {14, true}, {4, true}};
  for (const Case& c : cases) {
    resetSyncBuffer(b);
    theGameView.command = {c.command, {0, 0, 0, 0}};
    EXPECT_EQ(writePlayerInputMsg(&controller()) == 1, c.sent) << c.command;
    // A dropped command is cleared just like a sent one, so it can't go out later when canAct
    // returns.
    EXPECT_EQ(theGameView.command.command, 0) << c.command;
  }
}

TEST_F(InputMessage, APendingCommandSendsTheBodysStateWithIt) {
  // This pass and the two calls after it use up the starting state. What the command sends below
  // is then not merely the first message.
  updateInGameFrame(&gameCore);  // the first frame sends the state the view starts from
  updateWorld();
  processFrameMessages(&theGameView);
  theGameView.command = {8, {2, 0, 0, 0}};
  sendInputMessage(&theGameView);
  syncBuffer& in = seat().stream;
  ASSERT_NE(in.data[0], 0);
  // Rewinds the stream to read it from the start. The host's own message begins directly with
  // INPUT_BODY, whereas a client's has the echoed count in front.
  resetSyncBuffer(&in);
  EXPECT_EQ(syncGetByte(&in), INPUT_BODY);
  EXPECT_EQ(syncGetByte(&in), INPUT_PROTA_STATE);
  // Marks the stream empty again, since this message was read by hand and not by
  // processPlayerInput.
  in.data[0] = 0;
}

TEST_F(InputMessage, TwentyIdlePassesReadNoInput) {
  // The two pass flags are switched by hand as the loop alternates, with only one of them set at a
  // time.
  inViewPass = 1;
  // The first view pass may send the starting state. The first world pass in the loop takes it
  // before the stream is checked.
  updateInGameFrame(&gameCore);
  for (int i = 0; i < 20; i++) {
    inWorldPass = 1;
    inViewPass = 0;
    updateWorld();
    inWorldPass = 0;
    inViewPass = 1;
    updateInGameFrame(&gameCore);
    EXPECT_EQ(seat().stream.data[0], 0) << i;
  }
  inViewPass = 0;
}

TEST_F(InputMessage, BadClientInputIsDroppedWholeAndTheHostRunsOn) {
  player* client = addClient();
  bicho* b = body(1);
  ASSERT_NE(b, nullptr);
  bichoClient guest = view;
  // The copy comes from the host's view and carries the host's id, so it needs the client's own.
  guest.playerId = seat(1).protaPtr->id;
  // Valid and 50 px from the body's 600, so if any part of a bad message were adopted, x would
  // show it.
  guest.x = 650;
  guest.state = 101;
  auto withState = [&](std::function<void(bichoClient&)> f) {
    // f is captured by value because it is a parameter of withState and gone by the time the case
    // runs. The rest lives as long as the test and is captured by reference.
    return [&, f](InputMessage& t) {
      bichoClient r = guest;
      f(r);
      t.begin();
      t.body(r);
      syncPutMark(t.scratch.get(), 0);
      t.deliver(client);
    };
  };
  struct Case {
    const char* what;
    std::function<void(InputMessage&)> make;
  } cases[] = {
      {"top byte 7", [&](InputMessage& t) { syncPutByte(t.begin(), 7); syncPutMark(t.scratch.get(), 0); t.deliver(client); }},
      {"record 4", [&](InputMessage& t) {
         syncBuffer* s = t.begin();
         syncPutByte(s, INPUT_BODY);
         syncPutByte(s, 4);
         syncPutMark(s, 0);
         syncPutMark(s, 0);
         t.deliver(client);
       }},
      {"command 99", [&](InputMessage& t) {
         syncBuffer* s = t.begin();
         syncPutByte(s, INPUT_BODY);
         syncPutByte(s, INPUT_COMMAND);
         syncPutByte(s, 99);
         // The argument is well formed, so the command number alone is what gets the message
         // dropped.
         syncPutShort(s, 0);
         syncPutMark(s, 0);
         syncPutMark(s, 0);
         t.deliver(client);
       }},
      {"command 12 after a good prota message", [&](InputMessage& t) {
         t.begin();
         t.body(guest);
         t.scratch->cursor--;  // the body's end mark goes: a command follows the prota message
         syncPutByte(t.scratch.get(), INPUT_COMMAND);
         syncPutByte(t.scratch.get(), 12);
         syncPutShort(t.scratch.get(), 0);
         syncPutMark(t.scratch.get(), 0);
         syncPutMark(t.scratch.get(), 0);
         t.deliver(client);
       }},
      {"no end mark", [&](InputMessage& t) {
         t.begin();
         t.body(guest);
         t.deliver(client);
       }},
      {"a cut message", [&](InputMessage& t) {
         t.begin();
         t.body(guest);
         syncPutMark(t.scratch.get(), 0);
         // Cuts 12 bytes off the end, so the message stops inside its content and not just before
         // its mark.
         t.deliver(client, t.scratch->cursor - 12);
       }},
      {"state 115", withState([](bichoClient& r) { r.state = 115; })},
      {"0 onto a fallen body", withState([&](bichoClient& r) { r.state = 0; b->state = 118; })},
      {"NaN x", withState([](bichoClient& r) { r.x = std::nanf(""); })},
      {"x 2000", withState([](bichoClient& r) { r.x = 2000; })},
      {"facing 0", withState([](bichoClient& r) { r.facing = 0; })},
      {"attack phase 7", withState([](bichoClient& r) { r.aimKind = 7; })},
      {"a walk at 1e6 px/s", withState([](bichoClient& r) { r.vx = 1e6f; })},
      {"a jump at 5000 px/s across", withState([](bichoClient& r) { r.state = 103; r.vx = -5000; r.vy = -100; })},
      {"a fall at 2000 px/s", withState([](bichoClient& r) { r.state = 103; r.vx = 0; r.vy = 2000; })},
      {"a step of 330 px right after a record", withState([&](bichoClient& r) {
         // From 600 to 930 is 330 px. With adoptedAt set to the present no time has passed since
         // the last record that could account for such a step.
         r.x = 930;
         b->adoptedAt = gameTime;
       })},
  };
  const bicho saved = *b;
  for (const Case& c : cases) {
    *b = saved;
    seat(1).protaPtr->extraState = 0;
    const int logged = streamLogLines();
    c.make(*this);
    // Read after the message is made, because one case puts the host's body in state 118 while
    // making it.
    const int32_t stateBefore = b->state;
    EXPECT_NO_THROW(processPlayerInput(client)) << c.what;
    EXPECT_EQ(client->stream.data[0], 0) << c.what << ": the buffer is emptied";
    EXPECT_EQ(b->state, stateBefore) << c.what;
    EXPECT_FLOAT_EQ(b->x, saved.x) << c.what;
    EXPECT_EQ(b->facing, saved.facing) << c.what;
    // Each drop must leave a line. The log's clock moves a second per reading, so lines of
    // neighbouring cases don't fall into the same second.
    EXPECT_GT(streamLogLines(), logged) << c.what << ": logged";
    EXPECT_NO_THROW(updateWorld()) << c.what << ": the host runs on";
  }
  *b = saved;
}

// A client reporting an impossible speed over and over, with a world pass after each record, as
// a hostile client would: the host's body stays in its room's bounds, and an honest walk after
// it is taken again.
TEST_F(InputMessage, AnImpossibleSpeedLeavesTheBodyInTheRoom) {
  player* client = addClient();
  bicho* b = body(1);
  ASSERT_NE(b, nullptr);
  const room* at = seat(1).protaPtr->currentRoom;
  bichoClient guest = view;
  guest.playerId = seat(1).protaPtr->id;
  guest.state = 103;
  guest.x = b->x;
  guest.y = b->y;
  for (int i = 0; i < 30; i++) {
    // Even rounds push left and odd rounds right, so both side walls are tried, always with the
    // same upward speed.
    guest.vx = i % 2 ? 1e6f : -1e6f;
    guest.vy = -1e6f;
    begin();
    body(guest);
    syncPutMark(scratch.get(), 0);
    deliver(client);
    processPlayerInput(client);
    updateWorld();
    // Checked after every pass, not just at the end, so a body that left the room and came back
    // would still be caught.
    ASSERT_EQ(seat(1).protaPtr->currentRoom, at) << i;
    ASSERT_GE(b->x, 0) << i;
    ASSERT_LE(b->x, 1008) << i;
    ASSERT_LE(std::fabs(b->vx), 1000) << i;
    ASSERT_GE(b->vy, -2000) << i;
  }
  // An honest step from where the host holds the body is adopted.
  gameTime += 0.1f;
  // Rebuilt from the untouched view, which drops the wild speeds, vy included.
  guest = view;
  guest.playerId = seat(1).protaPtr->id;
  guest.state = 101;
  // 10 px in the 0.1 s added above is 100 px/s, measured from where the host holds the body and
  // not from where the client last claimed to be.
  guest.x = b->x + 10;
  guest.y = b->y;
  guest.vx = b->moveSpeed;
  // Remembered before the record is read, since adopting it may change the state. Adoption is
  // asserted only if the body was standing or walking.
  const int32_t state = b->state;
  begin();
  body(guest);
  syncPutMark(scratch.get(), 0);
  deliver(client);
  processPlayerInput(client);
  if (state == 0 || state == 101) EXPECT_FLOAT_EQ(b->x, guest.x);
}

TEST_F(InputMessage, AClientsRecordKeepsTheSeatsLagAndRoomAndTakesTheName) {
  player* client = addClient();
  mpPlayerRecord& kept = mpPlayerRecords.seats[1];
  kept.lag = 0.25f;
  kept.roomX = 6;
  kept.roomY = 7;
  kept.roomZ = 0;
  kept.level = 3;
  // Starts as a copy of the host's record, so only the fields changed below differ. Name and
  // chatOpen are the client's to set; lag, room and level must stay the host's.
  mpPlayerRecord sent = kept;
  wcopy(sent.name, MP_NAME_UNITS, u"Guest");
  sent.lag = 5;
  sent.roomX = sent.roomY = sent.roomZ = 9;
  sent.level = 99;
  sent.chatOpen = 1;
  uint8_t raw[MP_PLAYER_RECORD_SIZE];
  packMpPlayerRecord(sent, raw);
  syncBuffer* s = begin(0);
  syncPutByte(s, INPUT_PLAYER_RECORD);
  syncPutBytes(s, raw, MP_PLAYER_RECORD_SIZE);
  syncPutByte(s, SYNC_RECORD_END);
  syncPutMark(s, 0);
  deliver(client);
  processPlayerInput(client);
  // The record is kept in two blocks and both must take the name. Only the first had its lag set
  // to 0.25, so for the copy the test just rules out the 5 the client sent.
  for (const t_mpPlayerRecords* block : {&mpPlayerRecords, &mpPlayerRecordsCopy}) {
    const mpPlayerRecord& r = block->seats[1];
    EXPECT_EQ(wcompare(r.name, u"Guest"), 0);
    EXPECT_EQ(r.chatOpen, 1);
    EXPECT_FLOAT_EQ(r.lag, block == &mpPlayerRecords ? 0.25f : r.lag);
    EXPECT_NE(r.lag, 5);
    EXPECT_NE(r.roomX, 9);
    EXPECT_NE(r.level, 99);
  }
}

TEST_F(InputMessage, AStaleEchoOrABusyBodyPostpones) {
  player* client = addClient();
  bicho* b = body(1);
  bichoClient guest = view;
  guest.playerId = seat(1).protaPtr->id;
  guest.x = 650;
  // The seat is at 4 and the message echoes 3, so it was written before the latest room change and
  // must wait.
  client->roomChangeCount = 4;
  begin(3);
  body(guest);
  syncPutMark(scratch.get(), 0);
  deliver(client);
  processPlayerInput(client);
  EXPECT_NE(client->stream.data[0], 0) << "kept for the next pass";
  EXPECT_FLOAT_EQ(b->x, 600);
  // Now the echo matches, and the busy state becomes the only thing holding the message back.
  client->roomChangeCount = 3;
  b->state = BICHO_BUSY;
  processPlayerInput(client);
  EXPECT_FLOAT_EQ(b->x, 600) << "not while busy";
  b->state = BICHO_IDLE;
  // The message was delivered once. This third call applies that same one, which shows that
  // postponing leaves the stream intact.
  processPlayerInput(client);
  EXPECT_FLOAT_EQ(b->x, 650);
  EXPECT_EQ(client->stream.data[0], 0);
}

// The controller's frame step on the start room after one world pass.
struct Controller : InputMessage {
  void SetUp() override {
    InputMessage::SetUp();
    ASSERT_EQ(controller().canAct, 1);
    // Commands left from SetUp would look like ones the controller posted.
    theGameView.command = {};
  }
  // Entry i of the view's item list: a carried item of type index t.
  static void entry(int i, int t, int state = ITEM_CARRIED) {
    compactItem& e = theGameView.items.entries[i];
    std::memset(&e, 0, sizeof e);
    e.type = &itemTypes.records[t];
    e.state = state;
    e.quantity = 1;
    // The count only grows here, so a test that wants a shorter list sets it to 0 first.
    if (theGameView.items.count <= i) theGameView.items.count = i + 1;
  }
  void shortcutA(int code, int typeIndex) {
    controllerShortcuts& a = controller().shortcutsA;
    a.slot[a.count] = code;
    // Shortcuts name an item type by its id, whereas the caller gives the index into itemTypes.
    a.type[a.count] = itemTypes.records[typeIndex].id;
    a.uniqueId[a.count] = 0;
    a.count++;
  }
  const gameCommandWord& posted() const { return theGameView.command; }
};

TEST_F(Controller, AQuickSlotKeyUsesTheLastMarkedEntryAndABookAboveTheSkillStopsIt) {
  // The test uses type indices up to 4.
  ASSERT_GE(itemTypes.count, 5);
  theGameView.items.count = 0;
  controller().shortcutsA.count = 0;
  entry(0, 1);
  entry(1, 2);
  entry(2, 3, ITEM_WORN);
  shortcutA(21, 1);
  shortcutA(21, 2);
  shortcutA(22, 3);
  gameControls.shortcutCode = 21;
  updatePlayerController(&controller());
  EXPECT_EQ(theGameView.items.entries[0].slotA, 21);
  EXPECT_EQ(theGameView.items.entries[2].slotA, 22);
  EXPECT_EQ(posted().command, 1);
  // Entries 0 and 1 both carry key 21. The argument is the index in the view's list, so 1 means
  // the later one was chosen.
  EXPECT_EQ(posted().args[0], 1) << "two entries with one key: the later";

  gameControls.shortcutCode = 22;
  updatePlayerController(&controller());
  EXPECT_EQ(posted().command, 2) << "a worn item is taken off";
  EXPECT_EQ(posted().args[0], 2);

  // A spell book above skill 7 between the two: the search ends at it.
  theGameView.command = {};
  // The type table is shared by all tests, so the record is saved here and put back once the book
  // has been tried.
  const itemType savedBook = itemTypes.records[4];
  itemTypes.records[4].subtype = 11;
  itemTypes.records[4].level = 50;
  itemTypes.records[4].levelMulti = 50;
  // The list is now type 1, the book, type 2, all on key 21. The search stops at the book, so the
  // result is entry 0, although entry 2 would be the last match.
  entry(1, 4);
  entry(2, 2);
  controller().shortcutsA.count = 0;
  shortcutA(21, 1);
  shortcutA(21, 4);
  shortcutA(21, 2);
  gameControls.shortcutCode = 21;
  updatePlayerController(&controller());
  EXPECT_EQ(posted().command, 1);
  EXPECT_EQ(posted().args[0], 0);
  itemTypes.records[4] = savedBook;

  // Not while the controls are off.
  theGameView.command = {};
  controller().canAct = 0;
  updatePlayerController(&controller());
  EXPECT_EQ(posted().command, 0);
}

TEST_F(Controller, TheTargetKeysPostCommand11InTheRecordsOrder) {
  struct Case {
    // When several keys are down the shifted one wins, then 22, then 6: with all three set the
    // mode is -3, with 6 and 22 it is -2. No key posts nothing.
    int32_t t6, t22, t6shift;
    int32_t mode;
  } cases[] = {{1, 0, 0, -1}, {0, 1, 0, -2}, {0, 0, 1, -3}, {1, 1, 0, -2}, {1, 1, 1, -3}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    theGameView.command = {};
    gameControls.binding6Key = c.t6;
    gameControls.binding22Key = c.t22;
    gameControls.binding6ShiftKey = c.t6shift;
    updatePlayerController(&controller());
    EXPECT_EQ(posted().command, c.mode ? 11 : 0);
    EXPECT_EQ(posted().args[0], c.mode);
  }
}

TEST_F(Controller, TheBreathReachesOnlyARealPiezaAhead) {
  const itemType saved = itemTypes.records[1];
  // The type is turned into the breath spell by its name, and its third ingredient is cleared so
  // the cast doesn't hinge on carrying one.
  std::snprintf(itemTypes.records[1].name, sizeof itemTypes.records[1].name, "spell aliento de hielo");
  itemTypes.records[1].ingredients[2] = nullptr;
  itemTypes.records[1].ingredientAmounts[2] = 0;
  theGameView.items.count = 0;
  entry(0, 1);
  localReplica->effectTimer[86] = 5;
  struct Case {
    // At x 24 facing left and 984 facing right the body is at the edge and there is nothing ahead
    // in the room. From 72 facing left there is still a pieza to reach. 216 facing right is well
    // inside the room and still must not cast.
    float x;
    int facing;
    bool casts;
  } cases[] = {{72, -1, true}, {24, -1, false}, {984, 1, false}, {216, 1, false}};
  for (const Case& c : cases) {
    theGameView.command = {};
    localReplica->x = c.x;
    localReplica->facing = c.facing;
    localReplica->state = 0;
    updatePlayerController(&controller());
    EXPECT_EQ(posted().command == 1, c.casts) << c.x << " facing " << c.facing;
  }
  itemTypes.records[1] = saved;
}

TEST_F(Controller, AHostStandingStill25SecondsSendsItsOwnViewWholeOnce) {
  gameMode = 1;
  updateWorld();
  processFrameMessages(&theGameView);
  // One call now counts as a full second of idle time. After 25 calls the sum is 25 and nothing
  // happens yet; the 26th passes the limit.
  engineClock.dt = 1.0f;
  for (int i = 0; i < 25; i++) updatePlayerController(&controller());
  EXPECT_EQ(seat().resync, 0);
  updatePlayerController(&controller());
  EXPECT_EQ(seat().resync, 1);
  // The count is moved to the frame after the last one the view has seen.
  EXPECT_EQ(seat().roomChangeCount, int32_t(theGameView.lastFrameCounter) + 1);
  EXPECT_EQ(controller().idleTime, 0);
  updateWorld();
  ASSERT_NE(theGameView.frame.data[0], 0);
  EXPECT_EQ(theGameView.frame.data[1], 1) << "a full send";
  processFrameMessages(&theGameView);
  updateWorld();
  // Either no frame was sent or it is not a full one; both show that the resync request was used
  // up.
  EXPECT_TRUE(theGameView.frame.data[0] == 0 || theGameView.frame.data[1] == 0) << "once";
}

TEST_F(Controller, AHostsViewPassWritesItsNameAndTypingIntoItsOwnRecord) {
  gameMode = 1;
  wcopy(theGameView.playerName, 16, u"Ysolde");
  chatOpen = 1;
  updateInGameFrame(&gameCore);
  // Reset before the checks, as it is a global that TearDown here does not touch.
  chatOpen = 0;
  EXPECT_EQ(ownMpRecord, &mpPlayerRecords.seats[0]);
  EXPECT_EQ(wcompare(mpPlayerRecords.seats[0].name, u"Ysolde"), 0);
  EXPECT_EQ(mpPlayerRecords.seats[0].chatOpen, 1);
}

TEST_F(Controller, TheQuestLogHoldsWhatTheHudCanShow) {
  const int32_t savedCount = questTypes.count;
  // With 5 types the valid indices are 0 to 4, so 4 must pass while 5 and -1 fail.
  questTypes.count = 5;
  struct Case {
    // The first row sits exactly at both limits, 10 active and 48 done. The next two go one over
    // each limit, and the last three use a bad type index.
    int active, done, activeType, doneType;
    bool good;
  } cases[] = {{10, 48, 4, 4, true}, {11, 0, 0, 0, false}, {0, 49, 0, 0, false},
               {1, 0, 5, 0, false},  {0, 1, 0, 5, false},  {0, 1, 0, -1, false}};
  for (const Case& c : cases) {
    syncBuffer* b = scratch.get();
    resetSyncBuffer(b);
    syncPutByte(b, 12);
    syncPutByte(b, uint8_t(c.active));
    for (int i = 0; i < c.active; i++) {
      syncPutByte(b, uint8_t(c.activeType));
      // Each active quest takes 9 bytes: its type and eight more, left at 0 here.
      for (int k = 0; k < 8; k++) syncPutByte(b, 0);
    }
    syncPutByte(b, uint8_t(c.done));
    for (int i = 0; i < c.done; i++) syncPutShort(b, c.doneType);
    syncPutByte(b, SYNC_RECORD_END);
    syncPutByte(b, 99);
    syncReceiveInPlace(b, b->cursor);
    // Zeroed before reading, so a count of 0 after a refused message shows that nothing of it was
    // kept.
    controller().activeQuestCount = controller().doneQuestCount = 0;
    readPlayerStateMsg(&controller());
    EXPECT_EQ(!syncFailed(b), c.good) << c.active << " active, " << c.done << " done";
    EXPECT_EQ(controller().activeQuestCount, c.good ? c.active : 0);
  }
  questTypes.count = savedCount;
}

}  // namespace
