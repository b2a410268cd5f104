// Chunk 14: which sais a multiplayer stream sends, the sync pass's last-sent values, the count
// every viewer needs, the reader's checks, and what the view does with the records: the use
// sound, the drawing passes and images, the loops and the boss gates' music.
#include <array>
#include <memory>
#include <vector>

#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/shell/config.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/view/room/lighting.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/view/room/sai_display.h"
#include "tests/rules/world/sai_fixture.h"

namespace {

// Fixture for the multiplayer stream. A test places sais, calls send() once for each seat and then
// endPass(), which closes the sync pass. What a sai last sent stays fixed between two endPass()
// calls, so several seats can be served with the same records.
struct SaiStream : SaiWorld {
  std::unique_ptr<syncBuffer> stream = std::make_unique<syncBuffer>();
  void SetUp() override {
    SaiWorld::SetUp();
    gameMode = 1;
    // A left-over full sync would send sais that had not changed and spoil the record counts, so
    // it starts off. The pass opens last, once the mode and this flag are set.
    forceFullSync = 0;
    beginSaiSyncPass();
  }
  // One seat's chunk into a fresh stream: the number of records, -1 when nothing was written.
  int send(saiList* list) {
    // The one buffer serves for writing and then reading. The second reset takes the cursor back
    // to the start and leaves the written bytes in place.
    resetSyncBuffer(stream.get());
    if (!sendSaiUpdates(list)) {
      // A refused send must leave no bytes behind, not even the chunk's kind.
      EXPECT_EQ(stream->cursor, 0);
      return -1;
    }
    resetSyncBuffer(stream.get());
    EXPECT_EQ(syncGetByte(stream.get()), CHUNK_SAIS);
    // The chunk starts with its kind, then how many sais the room has, then how many records
    // follow. The last two differ as soon as some sais are unchanged.
    EXPECT_EQ(syncGetByte(stream.get()), list->count);
    return syncGetByte(stream.get());
  }
  // Takes the current values of the listed sais as sent, then opens the next pass. Calling it
  // between two seats of the same pass would leave the second seat without the changes.
  static void endPass() {
    refreshSentSais();
    beginSaiSyncPass();
  }
};

TEST_F(SaiStream, OnlyChangedSaisTravelButAFullSendWritesAll) {
  place(T_LAMP, 2, 5);
  place(T_CHEST, 4, 5);
  sai* last = place(T_LEVER, 6, 5);
  EXPECT_EQ(send(&r->sais), 3);
  EXPECT_EQ(last->lastSentIndex, -1) << "last-sent values change only in the sync pass";
  // The second call stands for another seat in the same pass. It gets the same 3 records because
  // nothing has been marked as sent yet.
  EXPECT_EQ(send(&r->sais), 3);
  endPass();
  EXPECT_EQ(last->lastSentIndex, 2);
  EXPECT_EQ(send(&r->sais), -1) << "no chunk when nothing changed";
  endPass();
  forceFullSync = 1;
  EXPECT_EQ(send(&r->sais), 3);
  forceFullSync = 0;
  endPass();
  // Opening the chest changes one state, so 1 of the 3 sais has something to send.
  useSai(saiAt(4, 5), body);
  EXPECT_EQ(send(&r->sais), 1);
  endPass();
  // The first sai goes: the others move down one index and are sent again.
  removeSaiPlacement(placements(), 0);
  // The loaded list is moved by hand to match the placements. The chest goes from index 1 to 0 and
  // the lever from 2 to 1, so both differ from their last-sent index and 2 records go out.
  r->sais.sais[0] = r->sais.sais[1];
  r->sais.sais[1] = r->sais.sais[2];
  r->sais.count = 2;
  EXPECT_EQ(send(&r->sais), 2);
  endPass();
  EXPECT_EQ(send(&r->sais), -1);
  // A count change alone writes the chunk with no record, for every seat that sees the room.
  r->sais.count = 1;
  EXPECT_EQ(send(&r->sais), 0);
  EXPECT_EQ(send(&r->sais), 0) << "the second seat in the room gets it too";
  endPass();
  // The count too is taken as sent once the pass ends, so the chunk stops.
  EXPECT_EQ(send(&r->sais), -1);
}

// The load is 8 seats times 8 rooms times 64 sais, while the list of sais to refresh must grow by
// sai and not by seat.
TEST_F(SaiStream, EightSeatsOverFullRoomsStopNothing) {
  // The character's room and seven more, 64 sais each: the whole cache the players may see.
  std::vector<room*> full{r};
  for (int x = 4; x < 11; x++) {
    // These seven rooms get their placements before getRoom() loads them further down, so they
    // come in with 64 sais each.
    saiPlacementList& list = theWorldMap.sais[roomIndex(x, Y, Z)];
    for (int i = 0; i < PLACEMENT_MAX; i++) addSaiPlacement(list, i % ROOM_COLS, i / ROOM_COLS, T_LAMP, 0);
  }
  for (int i = 0; i < PLACEMENT_MAX; i++) addSaiPlacement(placements(), i % ROOM_COLS, i / ROOM_COLS, T_LAMP, 0);
  // The character's room was loaded before its placements were added and needs a refresh to show
  // them.
  refreshRoom(r);
  for (int x = 4; x < 11; x++) full.push_back(getRoom(&rooms, x, Y, Z));
  ASSERT_EQ(rooms.count, 8);
  forceFullSync = 1;
  // This room is also the first entry of the list below, so its sais are sent by 16 calls in all.
  // The count of 512 still holds, which shows that repeated sends add no second entry.
  for (int seats = 0; seats < 8; seats++) EXPECT_EQ(send(&r->sais), 64);
  for (room* f : full)
    for (int seats = 0; seats < 8; seats++) EXPECT_EQ(send(&f->sais), 64);
  EXPECT_EQ(players.updateSaiCount, 8 * 64) << "each sai listed once";
  forceFullSync = 0;
}

TEST_F(SaiStream, ARecordComesBackWholeAndBadOnesAreRefused) {
  sai* chest = place(T_CHEST, 7, 3);
  // A state of -1 travels as one byte and has to come back negative. The serial 0x12345 does not
  // fit in 16 bits, so a shortened field would show.
  chest->state = -1;
  chest->serial = 0x12345;
  resetSyncBuffer(stream.get());
  ASSERT_EQ(sendSaiUpdates(&r->sais), 1);
  // Kept before the rewind, so that the reader can be held to consuming exactly what was written,
  // end mark included.
  const int length = stream->cursor;
  resetSyncBuffer(stream.get());
  // The kind byte is taken off first, because readRoomSais() starts at the sai count.
  ASSERT_EQ(syncGetByte(stream.get()), CHUNK_SAIS);
  auto display = std::make_unique<saiDisplayList>();
  ASSERT_TRUE(readRoomSais(stream.get(), *display));
  EXPECT_EQ(stream->cursor, length);
  EXPECT_EQ(display->count, 1);
  const saiDisplay& d = display->records[0];
  EXPECT_EQ(d.type, &saiTypes.records[T_CHEST]);
  // The centre of column 7, 48 * 7 + 24 = 360. The y is the lower edge of row 3, 80 * (3 + 1) =
  // 320.
  EXPECT_EQ(d.x, 48 * 7 + 24);
  EXPECT_EQ(d.y, 320);
  EXPECT_EQ(d.state, -1) << "the state byte keeps its sign";
  EXPECT_EQ(d.serial, 0x12345);

  // Chunks a host never writes: a count past 64, an index past 63, a type outside the table.
  struct { int count, index, type; } bad[] = {{65, 0, 0}, {1, 64, 0}, {1, 0, T_TYPE_COUNT}};
  for (const auto& c : bad) {
    // Packs the case into one number for the failure text: 65000 for the count case, 1640 for the
    // index case.
    SCOPED_TRACE(c.count * 1000 + c.index * 10 + c.type);
    resetSyncBuffer(stream.get());
    // The fields go in the order the reader takes them: sai count, record count, then index, type,
    // x, y, state and serial, closed by the end mark.
    syncPutByte(stream.get(), uint8_t(c.count));
    syncPutByte(stream.get(), 1);
    syncPutByte(stream.get(), uint8_t(c.index));
    syncPutShort(stream.get(), c.type);
    syncPutInt(stream.get(), 10);
    syncPutInt(stream.get(), 20);
    syncPutByte(stream.get(), 0);
    syncPutInt(stream.get(), 1);
    syncPutByte(stream.get(), SYNC_RECORD_END);
    const int n = stream->cursor;
    // The bytes are copied out and handed to a second buffer through syncReceive(), which makes
    // them a peer's data. The same bad bytes then take two ways: a false return with the buffer
    // marked failed for the peer, an exception for the local stream.
    std::vector<uint8_t> bytes(stream->data, stream->data + n);
    auto peer = std::make_unique<syncBuffer>();
    ASSERT_TRUE(syncReceive(peer.get(), bytes.data(), n));
    EXPECT_FALSE(readRoomSais(peer.get(), *display)) << "a peer's chunk is dropped";
    EXPECT_TRUE(syncFailed(peer.get()));
    resetSyncBuffer(stream.get());
    EXPECT_THROW(readRoomSais(stream.get(), *display), AppErrorException) << "a local stream stops";
  }
  // The refused records carried x 10, and the chest's 360 from the good chunk is still there.
  EXPECT_EQ(display->records[0].x, 48 * 7 + 24) << "nothing of a refused chunk was taken";
}

// ---- the view ----

struct SoundCalls {
  // Static because the hook is a plain function without an object. It outlives a test, so the
  // fixture clears it in SetUp.
  static inline std::vector<std::array<int32_t, 6>> calls;
  static void hook(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    // The arguments keep their order, so calls[i][0] is the kind and calls[i][1] the sound or
    // track.
    calls.push_back({kind, a, b, c, d, e});
  }
  static int count(int32_t kind, int32_t sound) {
    int n = 0;
    for (const auto& c : calls) n += c[0] == kind && c[1] == sound;
    return n;
  }
};

// Adds the receiving side to the stream fixture: records come in through receive(), the sound hook
// notes what the view asks for, and stand-alone images let a drawn sprite be told by its index.
struct SaiView : SaiStream {
  std::unique_ptr<saiDisplayList> display = std::make_unique<saiDisplayList>();
  t_img images[128] = {};
  t_idb db{};
  t_idb* savedSais = nullptr;
  void SetUp() override {
    SaiStream::SetUp();
    SoundCalls::calls.clear();
    soundCallHook = SoundCalls::hook;
    // Every image gets the size of one column, 48 wide, and a height of 64, so that none is empty
    // when drawn.
    for (t_img& img : images) img.right = 48, img.bottom = 64;
    db.imgs.list = images;
    db.imgs.count = 128;
    // The global is pointed at a member of this fixture and must be put back in TearDown, or it
    // would dangle after the test.
    savedSais = saisImages;
    saisImages = &db;
  }
  void TearDown() override {
    soundCallHook = nullptr;
    saisImages = savedSais;
    // Reset here as well as in the test, so that a failed assertion cannot leave the setting on
    // for the next one.
    config.children = 0;
    SaiStream::TearDown();
  }
  // One record read as a host's update would bring it.
  void receive(int index, int32_t type, int x, int y, int32_t state) {
    resetSyncBuffer(stream.get());
    // The count is index + 1, the smallest that makes the index valid. Records are therefore best
    // received in rising order, as a lower index also brings a lower count.
    syncPutByte(stream.get(), uint8_t(index + 1));
    syncPutByte(stream.get(), 1);
    syncPutByte(stream.get(), uint8_t(index));
    syncPutShort(stream.get(), type);
    syncPutInt(stream.get(), uint32_t(x));
    syncPutInt(stream.get(), uint32_t(y));
    syncPutByte(stream.get(), uint8_t(state));
    // The serial follows from the index, 100 for index 0 and 101 for index 1, so a later receive
    // at an index is the same sai to the loop sounds.
    syncPutInt(stream.get(), uint32_t(100 + index));
    syncPutByte(stream.get(), SYNC_RECORD_END);
    resetSyncBuffer(stream.get());
    ASSERT_TRUE(readRoomSais(stream.get(), *display));
  }
};

TEST_F(SaiView, TheUseSoundPlaysOnceWhenASaiTurnsOn) {
  receive(0, T_CHEST, 264, 480, 0);
  receive(0, T_CHEST, 264, 480, 1);
  EXPECT_EQ(SoundCalls::count(SOUND_CALL_PLAY, USE_SOUND), 1);
  receive(0, T_CHEST, 264, 480, 1);  // a later full send
  EXPECT_EQ(SoundCalls::count(SOUND_CALL_PLAY, USE_SOUND), 1);
  receive(1, T_LAMP, 400, 480, 0);
  // The state at index 1 goes from 0 to 1, but the lamp has become a chest at another place. The
  // serial is 101 both times, so an equal serial is not enough for the sound.
  receive(1, T_CHEST, 500, 480, 1);  // another sai took the index
  EXPECT_EQ(SoundCalls::count(SOUND_CALL_PLAY, USE_SOUND), 1);
}

// An image number i stands for the pair 2i (off) and 2i + 1 (on). The chest with 3 is on and shows
// 7; the lamp with 5 is on but has no on-image and stays at 10; the lever with 7 is off and shows
// 14.
TEST_F(SaiView, PassesAndImagesFollowKindAndState) {
  saiTypes.records[T_LEVEL_DOOR].image = 1;
  saiTypes.records[T_CHEST].image = 3;
  saiTypes.records[T_LAMP].image = 5;
  saiTypes.records[T_LAMP].noOnImage = 1;
  saiTypes.records[T_LEVER].image = 7;
  saiTypes.records[T_LEVER].flags = SAI_FLAG_NO_SILHOUETTE;
  saiTypes.records[T_DOOR].image = 9;
  saiTypes.records[T_DOOR].flags = SAI_FLAG_EDITOR_ONLY;
  receive(0, T_LEVEL_DOOR, 100, 480, 0);
  receive(1, T_CHEST, 200, 480, 1);
  receive(2, T_LAMP, 300, 480, 1);
  receive(3, T_LEVER, 400, 480, 0);
  receive(4, T_DOOR, 500, 480, 0);
  lightMap* savedLight = roomLight;
  // No room light takes part in these drawings. The old pointer and view are put back at the end.
  roomLight = nullptr;
  t_render saved = renderView;
  setView(0, 0, 1024, 768);
  // Collects the sprites of one pass and turns each image pointer into its index in the image
  // array. The capture pointer is cleared before the list it points to is freed.
  auto drawn = [&](int pass) {
    auto capture = std::make_unique<t_spriteCapture>();
    spriteCaptureList = capture.get();
    drawSais(*display, pass);
    spriteCaptureList = nullptr;
    std::vector<int> shown;
    for (int i = 0; i < capture->count; i++) shown.push_back(int(capture->sprites[i].image - images));
    return shown;
  };
  EXPECT_EQ(drawn(0), (std::vector<int>{2})) << "the level door stands behind the back tiles";
  EXPECT_EQ(drawn(1), (std::vector<int>{7, 10, 14}));
  EXPECT_EQ(drawn(-1), (std::vector<int>{2, 7, 10})) << "no silhouette with 0x8, no editor-only sai";
  config.children = 1;
  saiTypes.records[T_CHEST].image = 47;
  // The chest is on and would show 2 * 47 + 1 = 95; with the setting it shows 94.
  EXPECT_EQ(drawn(1), (std::vector<int>{94, 10, 14})) << "the younger audience's image 47 swaps";
  config.children = 0;
  // A team flag shows 2i + 1 for team 1 and 2i + 2 for team 2.
  saiKind(T_TYPE_COUNT, SAI_TEAM_FLAG).image = 20;
  // The count must include the added type, since the reader refuses a type number at or past it.
  saiTypes.count = T_TYPE_COUNT + 1;
  display->count = 1;
  for (int team : {1, 2}) {
    receive(0, T_TYPE_COUNT, 100, 480, team);
    // With image 20, team 1 gives 41 and team 2 gives 42. The team number travels as the state.
    EXPECT_EQ(drawn(1), (std::vector<int>{40 + team})) << team;
  }
  renderView = saved;
  roomLight = savedLight;
}

// A quest giver shows its on-picture once the local character has done its quest; a type
// flagged to go with its quest is no longer drawn then.
TEST_F(SaiView, AQuestGiverFollowsItsQuestInTheCharactersDoneList) {
  saiType& giver = saiKind(T_TYPE_COUNT, SAI_QUEST_GIVER);
  giver.image = 20;
  // The link is the quest's number, looked up in the done list below.
  giver.link = 9;
  saiTypes.count = T_TYPE_COUNT + 1;
  display->count = 1;
  // The state stays 0 for the whole test, so the on-picture can come from the quest alone.
  receive(0, T_TYPE_COUNT, 100, 480, 0);
  lightMap* savedLight = roomLight;
  roomLight = nullptr;
  t_render saved = renderView;
  setView(0, 0, 1024, 768);
  auto drawn = [&] {
    auto capture = std::make_unique<t_spriteCapture>();
    spriteCaptureList = capture.get();
    drawSais(*display, 1);
    spriteCaptureList = nullptr;
    std::vector<int> shown;
    for (int i = 0; i < capture->count; i++) shown.push_back(int(capture->sprites[i].image - images));
    return shown;
  };
  playerController& c = theGameView.controller;
  c.doneQuestCount = 0;
  EXPECT_EQ(drawn(), (std::vector<int>{40}));
  c.doneQuests[0] = 3;
  // The quest stands second in the list, so a lookup that stops at the first entry would miss it.
  c.doneQuests[1] = 9;
  c.doneQuestCount = 2;
  EXPECT_EQ(drawn(), (std::vector<int>{41})) << "its quest done";
  giver.noOnImage = 1;
  EXPECT_EQ(drawn(), (std::vector<int>{40})) << "a type without an on-picture keeps its picture";
  giver.flags = SAI_FLAG_HIDDEN_WHEN_QUEST_DONE;
  EXPECT_EQ(drawn(), (std::vector<int>{})) << "gone with its quest";
  // The 9 is still in the array. Only entries below the count are taken as done, so the giver
  // returns with its off-picture, 2 * 20 = 40.
  c.doneQuestCount = 0;
  EXPECT_EQ(drawn(), (std::vector<int>{40}));
  renderView = saved;
  roomLight = savedLight;
}

TEST_F(SaiView, LoopSoundsAreListedAndTheOnLoopStopsWhenTheStateLeavesOne) {
  saiTypes.records[T_LAMP].loopSound = 31;
  saiTypes.records[T_LEVER].loopSoundOn = 32;
  gameSound.loopingCount = 0;
  // The list of looping sounds is built from the type table, so the types need their sounds before
  // this call.
  addSaiLoopingSounds();
  EXPECT_TRUE(isLoopingSound(31));
  EXPECT_TRUE(isLoopingSound(32));
  // The listener stands between the two sais, at x 150 with them at 100 and 200, so that both are
  // near enough to be heard.
  soundListener.hasCreature = 1;
  soundListener.x = 150;
  soundListener.y = 450;
  receive(0, T_LAMP, 100, 480, 0);
  receive(1, T_LEVER, 200, 480, 1);
  updateSaiDisplay(*display);
  // The second update must find both loops running and start neither again.
  updateSaiDisplay(*display);
  EXPECT_EQ(SoundCalls::count(SOUND_CALL_PLAY_AT, 31), 1) << "one loop per serial";
  EXPECT_EQ(SoundCalls::count(SOUND_CALL_PLAY_AT, 32), 1);
  EXPECT_TRUE(hasLoopSound(101));
  receive(1, T_LEVER, 200, 480, 0);
  updateSaiDisplay(*display);
  EXPECT_EQ(SoundCalls::count(SOUND_CALL_PLAY_AT, 32), 1);
  // The stop names the sai's serial, 101, and not the sound, so the lamp's loop under serial 100
  // plays on.
  EXPECT_EQ(SoundCalls::count(SOUND_CALL_STOP_LOOP, 101), 1) << "off, the on-loop stops";
  EXPECT_FALSE(hasLoopSound(101));
  EXPECT_TRUE(hasLoopSound(100));
  // The loops, the listener and the list are global and are emptied for the tests that follow.
  stopLoopSounds();
  soundListener = t_soundListener{};
  gameSound.loopingCount = 0;
}

TEST_F(SaiView, BossGatesStartAndStopTheBossMusicInMultiplayer) {
  gameSound.named[131] = 150;   // the boss track
  gameSound.named[140] = 160;   // a room track
  soundListener.bossMusic = 0;
  receive(0, T_BOSS_GATE, 300, 480, 1);
  // Another track than the boss track is playing, so the open gate, state 1, has something to
  // change.
  gameSound.currentTrack = 160;
  updateBossGateMusic(*display);
  ASSERT_EQ(SoundCalls::calls.size(), 1u);
  EXPECT_EQ(SoundCalls::calls[0][0], SOUND_CALL_MUSIC);
  EXPECT_EQ(SoundCalls::calls[0][1], 150);
  EXPECT_EQ(SoundCalls::calls[0][4], 6);
  SoundCalls::calls.clear();
  receive(0, T_BOSS_GATE, 300, 480, -1);
  // The fallen gate, state -1, is met with the boss track playing; the music call it causes
  // carries a negative track.
  gameSound.currentTrack = 150;
  updateBossGateMusic(*display);
  ASSERT_EQ(SoundCalls::calls.size(), 1u);
  EXPECT_LT(SoundCalls::calls[0][1], 0) << "the boss music stops";
  SoundCalls::calls.clear();
  gameMode = 0;
  receive(0, T_BOSS_GATE, 300, 480, 1);
  gameSound.currentTrack = 160;
  updateBossGateMusic(*display);
  EXPECT_TRUE(SoundCalls::calls.empty()) << "single player leaves the music alone";
  gameSound.currentTrack = -1;
}

// A client hears the battle of a survival wave the host runs: the host's world holds the room's
// survival switch on while the wave runs, the stream carries it, and the client's view asks for
// the battle track for as long as it stays on.
TEST_F(SaiView, ASurvivalWaveBringsTheBattleMusicToAClient) {
  constexpr int BATTLE = 170;
  gameSound.named[133] = BATTLE;
  mp_mode = 5;
  place(T_SURVIVAL, 5, 5);
  // Plays the host for one step: the wave's phase goes into the switch's state by updateSais(),
  // the stream takes it from there and the display reads it back.
  auto relay = [&](int32_t phase) {
    gameMode = 1;
    pvpCounters.survivalPhase = phase;
    updateSais(&r->sais);
    // Phases 2 and 3 both leave the switch on, so without a full send the second would write no
    // chunk and the relay would fail.
    forceFullSync = 1;
    resetSyncBuffer(stream.get());
    EXPECT_TRUE(sendSaiUpdates(&r->sais));
    forceFullSync = 0;
    endPass();
    resetSyncBuffer(stream.get());
    EXPECT_EQ(syncGetByte(stream.get()), CHUNK_SAIS);
    EXPECT_TRUE(readRoomSais(stream.get(), *display));
  };
  auto battleAsked = [&](int32_t mode) {
    gameMode = mode;
    // Clearing here drops any music that the host's own update asked for during the relay, so just
    // the view's request is counted.
    SoundCalls::calls.clear();
    updateSurvivalMusic(*display);
    return SoundCalls::count(SOUND_CALL_MUSIC, BATTLE);
  };
  const struct {
    int32_t phase, mode;
    int asked;
    const char* why;
  } cases[] = {
      {2, 2, 1, "a wave spawning"},
      {3, 2, 1, "a wave not yet beaten"},
      {0, 2, 0, "between waves"},
      {2, 1, 0, "the host's own world pass asks for it"},
  };
  for (const auto& k : cases) {
    relay(k.phase);
    EXPECT_EQ(battleAsked(k.mode), k.asked) << k.why;
  }
  // Leaves the switch on in the display, so that the changed mp_mode is the one reason for
  // silence.
  relay(2);
  mp_mode = 2;
  EXPECT_EQ(battleAsked(2), 0) << "another mode's switch is not a wave";
  mp_mode = 0;
  pvpCounters = t_pvpCounters{};
  gameSound.named[133] = 0;
  gameSound.currentTrack = -1;
}

}  // namespace
