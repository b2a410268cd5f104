// The game's sound manager: registry, throttling, positional sounds, music, events, voices.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/audio/audio.h"
#include "game/session/menus/main_menu.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/session/loop/game.h"
#include "game/session/loop/startup.h"
#include "game/view/base/sound.h"
#include "game/rules/stream/sync_buffer.h"
#include "tests/engine/audio/audio_fixtures.h"
#include "tests/common/test_support.h"

namespace {

// Calls the sound functions directly and then reads what they leave in the globals gameSound and
// qbrAudio. The fixture resets settings, listener and registry before each test and plugs in a
// settable clock and a region function, so throttling and distance give exact results. Bookkeeping
// tests run with no audio device; tests that need playback call useWaveOutput, then qbrAudio.Init,
// and supply their own generated tones. Frame time, debugMode and the game kind are globals that
// the fixture does not reset, so a test that changes them must take care of what it leaves behind.
uint32_t fakeNow = 1000;
uint32_t fakeClock() { return fakeNow; }
// Splits the room at x = 2000, so a sound at 2500 is in region 2 while the listener stays in
// region 1.
int32_t regionOf(int32_t x, int32_t) { return x < 2000 ? 1 : 2; }

// Each test starts from a registry made without a device, a listener at (1000, 500) in region 1.
struct SoundTest : ::testing::Test {
  // The tests write to relative paths such as sound/ and data/, so each one works in a folder of
  // its own.
  TempWorkDir dir;
  void SetUp() override {
    // These are globals that outlive a test; fresh values keep a mute or a moved listener from
    // reaching the next one.
    soundSettings = t_soundSettings();
    soundListener = t_soundListener();
    soundListener.hasCreature = 1;
    soundListener.x = 1000;
    soundListener.y = 500;
    soundListener.region = 1;
    soundListener.regionAt = regionOf;
    soundMsNow = fakeClock;
    // No device is open yet, so the names are recorded although the temporary folder holds no
    // sound files.
    registerSounds();
  }
  void TearDown() override { qbrAudio.shutdown(); }
};

TEST_F(SoundTest, BuiltInRegistryWithoutADevice) {
  loadProgress = 0;
  registerSounds();
  EXPECT_EQ(loadProgress, 19);
  // Id 0 is never a sound, so soundCount is one more than the number of sounds and equals the next
  // free id.
  EXPECT_EQ(gameSound.soundCount, BUILTIN_SOUND_COUNT + 1);
  EXPECT_EQ(gameSound.currentTrack, -1);
  // Each row ties an id to its name, to the field of gameSound.named that must hold that id, and
  // to its streamed flag. Id 145 is listed twice because fields 133 and 157 share one sound.
  struct Case {
    int id;
    const char* name;
    int field;
    int streamed;
  } cases[] = {{1, "bottle_open", 0, 0},          {6, "fx_waterChof", 6, 0},
               {7, "fx_waterJump", 5, 0},         {13, "fx_thunder.wav", 11, 0},
               {32, "menu_group_joined", 33, 0},  {44, "step_stone_1.wav", 63, 0},
               {59, "step_swamp_fall.wav", 78, 0}, {64, "mp_chat.wav", 124, 0},
               {101, "cast_light_4.wav", 118, 0}, {104, "fx_lift_move.wav", 27, 0},
               {110, "fx_help.wav", 30, 0},       {111, "prota_allLightsOn.ogg", 51, 1},
               {121, "music_intro.ogg", 130, 1},  {127, "music_castle.ogg", 139, 1},
               {143, "music_intro_jazz.ogg", 155, 1}, {145, "music_background_battle.ogg", 133, 1},
               {145, "music_background_battle.ogg", 157, 1}, {153, "music_flagLost.ogg", 168, 1}};
  for (const Case& c : cases) {
    EXPECT_STREQ(gameSound.names[c.id], c.name) << c.id;
    EXPECT_EQ(gameSound.named[c.field], c.id) << c.name;
    EXPECT_EQ(gameSound.streamed[c.id], c.streamed) << c.name;
  }
  // No built-in sound fills these fields, so they keep 0, the id that stands for no sound.
  for (int f : {83, 84, 85, 86, 119, 120, 121, 122, 135, 159, 160, 161, 162}) EXPECT_EQ(gameSound.named[f], 0) << f;
  EXPECT_EQ(gameSound.loopingCount, 9);
  EXPECT_TRUE(isLoopingSound(gameSound.named[90]));
  EXPECT_TRUE(isLoopingSound(gameSound.named[59]));
  EXPECT_TRUE(isLoopingSound(gameSound.named[27])) << "the lift's move sound always loops";
  EXPECT_FALSE(isLoopingSound(gameSound.named[89]));
  // Names are matched without regard to case and never loaded twice.
  EXPECT_EQ(registerSound("FX_Thunder.WAV", true), 13);
  // The second registration passed true, yet the entry found by name keeps the flag it was first
  // given.
  EXPECT_EQ(gameSound.streamed[13], 0);
  EXPECT_EQ(registerSound("", false), 0);
}

TEST_F(SoundTest, RegisteringLoadsFromTheSoundFolder) {
  useWaveOutput();
  ASSERT_TRUE(qbrAudio.Init(nullptr));
  std::filesystem::create_directories("sound");
  writeFileBytes("sound/bottle_open.wav", makeToneWav(1, 22050, 0.1, 440));
  writeFileBytes("sound/fx_thunder.wav", makeToneWav(1, 22050, 0.1, 440));
  // SetUp has already registered both names, so a lookup would find the old entries and load
  // nothing. Emptying the table makes the next names take ids 1 and 2 and read their files.
  gameSound.soundCount = 1;
  std::memset(gameSound.names, 0, sizeof gameSound.names);
  // The name has no extension, and the file found for it is bottle_open.wav.
  EXPECT_EQ(registerSound("bottle_open", false), 1);
  EXPECT_EQ(registerSound("fx_thunder.wav", false), 2);
  ASSERT_NE(qbrAudio.sounds[1], nullptr);
  ASSERT_NE(qbrAudio.sounds[2], nullptr);
  EXPECT_EQ(registerSound("BOTTLE_OPEN", false), 1);
  // With a device open a missing file is fatal, unlike the registration in SetUp.
  EXPECT_APP_ERROR(registerSound("missing", false), "el archivo de sonido missing no es valido");
}

// The breadcrumb file names the group in which a sound stopped the loading.
TEST_F(SoundTest, BreadcrumbsLocateTheSoundThatStopsRegistration) {
  useWaveOutput();
  ASSERT_TRUE(qbrAudio.Init(nullptr));
  debugMode = 1;
  std::filesystem::create_directories("sound");
  std::string tone = makeToneWav(1, 22050, 0.05, 440);
  struct Case {
    int missingId;  // the first built-in sound without its file
    const char* lastStep;
  } cases[] = {{1, "last step:52"}, {5, "last step:52"}, {6, "last step:53"}, {22, "last step:54"}};
  // Counts the files written so far and is kept across cases, so missingId must rise from row to
  // row. For missingId 6 the files of ids 1 to 5 exist, and id 6 is the first to fail.
  int written = 0;
  for (const Case& c : cases) {
    for (; written < c.missingId - 1; written++) {
      // The table starts at index 0 and the ids at 1, so BUILTIN_SOUNDS[written] is the sound with
      // id written + 1.
      std::string name = BUILTIN_SOUNDS[written].name;
      if (name.find('.') == std::string::npos) name += ".wav";
      writeFileBytes("sound/" + name, tone);
    }
    // Restarting the device drops the sounds loaded in the previous case, so registration starts
    // from nothing again.
    qbrAudio.shutdown();
    ASSERT_TRUE(qbrAudio.Init(nullptr));
    EXPECT_THROW(registerSounds(), AppErrorException) << c.missingId;
    EXPECT_EQ(readFileBytes("debug_lastStep.txt"), c.lastStep) << c.missingId;
  }
  qbrAudio.shutdown();
  registerSounds();  // without a device every sound is recorded
  EXPECT_EQ(readFileBytes("debug_lastStep.txt"), "last step:60");
  // debugMode is not reset by SetUp, so it is put back here for the tests that follow.
  debugMode = 0;
}

TEST_F(SoundTest, FootstepsAreThrottled) {
  useWaveOutput();
  ASSERT_TRUE(qbrAudio.Init(nullptr));
  writeFileBytes("step.wav", makeToneWav(1, 22050, 0.05, 440));
  int step = gameSound.named[63];
  ASSERT_TRUE(qbrAudio.loadSound(step, "step.wav", false, 1));
  struct Case {
    uint32_t at;
    bool plays;
  } cases[] = {{1000, true}, {1030, false}, {1050, true}, {1100, true}, {1149, false}};
  // The gap must be at least 50 ms, counted from the last step that played. The refused step at
  // 1030 does not restart it, so 1050 plays, being 50 ms after 1000; 1149 is only 49 ms after
  // 1100.
  for (const Case& c : cases) {
    fakeNow = c.at;
    int before = qbrAudio.playCounter;
    playSound(step, 1.0f, 0, 0, 0);
    EXPECT_EQ(qbrAudio.playCounter != before, c.plays) << c.at;
  }
  soundSettings.mute = 1;
  // Long past the 50 ms gap, so only the mute can be what refuses this step.
  fakeNow = 5000;
  int before = qbrAudio.playCounter;
  playSound(step, 1.0f, 0, 0, 0);
  EXPECT_EQ(qbrAudio.playCounter, before);
}

TEST_F(SoundTest, PositionalVolumeAndPan) {
  struct Case {
    int x, y, range;
    int audible;
    float volume;
    int pan;
  } cases[] = {
      {1180, 500, 0, 1, 1.0f, 10},      // 180 px: full volume
      {1900, 500, 0, 1, 0.2f, 50},      // 900 px to the right
      {1000, 1820, 0, 0, 0.0f, 0},      // 1320 px: below 0.1
      {1000, 1820, 900, 1, 1.2f - 1320.0f / 1800, 0},
      {2500, 500, 0, 0, 0.0f, 0},       // another region of the room
  };
  // With range 0 the volume fits 1.2 - distance / 900, capped at 1: 900 px gives 0.2, and 1320 px
  // gives about -0.27, which is inaudible. A range of 900 widens the divisor to 1800, so 1320 px
  // gives about 0.47. Pan fits dx / 18: 180 px gives 10, 900 px gives 50. The starting values of
  // -1 show that an inaudible result still writes 0 to both outputs.
  for (const Case& c : cases) {
    float v = -1;
    int p = -1;
    EXPECT_EQ(positionalVolume(c.x, c.y, c.range, &v, &p), c.audible) << c.x << "," << c.y;
    EXPECT_NEAR(v, c.volume, 1e-4) << c.x << "," << c.y;
    EXPECT_EQ(p, c.pan) << c.x << "," << c.y;
  }
  soundListener.hasCreature = 0;
  EXPECT_EQ(positionalVolume(1000, 500, 0, nullptr, nullptr), 0);
}

TEST_F(SoundTest, MusicPriorities) {
  int room = gameSound.named[139], other = gameSound.named[140], boss = gameSound.named[131];
  playMusic(room, 1, 0, 3);
  EXPECT_EQ(gameSound.currentTrack, room);
  struct Case {
    int track, priority, current;
  } cases[] = {
      {room, 9, room},    // the current track again: nothing
      {boss, 6, boss},    // higher priority takes over
      {other, 3, boss},   // lower priority is refused
      {other, 6, other},  // equal priority is taken
      {-1, 0, -1},        // silence
  };
  // The rows run in order, each from the state the last one left. Asking for the room track at 9
  // must not raise its stored priority of 3, or the boss track at 6 would be refused next.
  // Silence, track -1, gets through even with priority 0.
  for (const Case& c : cases) {
    playMusic(c.track, 1, 0, c.priority);
    EXPECT_EQ(gameSound.currentTrack, c.current) << c.track << " at " << c.priority;
  }
  // The room tracks come through playSoundAt with priority 3.
  gameSound.currentTrack = 0;
  gameSound.currentPriority = 0;
  playSoundAt(room, 10, 10, 0, 0);
  EXPECT_EQ(gameSound.currentTrack, room);
  EXPECT_EQ(gameSound.currentPriority, 3);
}

TEST_F(SoundTest, MusicFadesIntoThePendingTrack) {
  useWaveOutput();
  ASSERT_TRUE(qbrAudio.Init(nullptr));
  writeToneOgg("a.ogg", 0.5, 330);
  int a = gameSound.named[139], b = gameSound.named[140];
  ASSERT_TRUE(qbrAudio.loadSound(a, "a.ogg", true, 1));
  ASSERT_TRUE(qbrAudio.loadSound(b, "a.ogg", true, 1));
  playMusic(a, -1, 0, 3);
  ASSERT_TRUE(qbrAudio.isPlaying(a));
  playMusic(b, 1, 2, 3);
  EXPECT_EQ(gameSound.pendingTrack, b);
  EXPECT_FLOAT_EQ(gameSound.fadeTimer, 2.0f);
  // Static, so that the lambda can read it without a capture.
  static float step = 0.5f;
  soundFrameDt = [] { return step; };
  updateGameSounds();
  // One frame takes 0.5 s off the 2 s fade, leaving 1.5 / 2 = 0.75 of the volume.
  EXPECT_FLOAT_EQ(qbrAudio.sounds[a]->volume, 0.75f);
  playMusic(a, 1, 0, 3);  // back to the current track cancels the fade
  EXPECT_EQ(gameSound.fadeTimer, 0.0f);
  EXPECT_FLOAT_EQ(qbrAudio.sounds[a]->volume, 1.0f);
  playMusic(b, 1, 2, 3);
  // Four frames of 0.5 s use up the whole 2 s; only then does the pending track replace the
  // current one.
  for (int i = 0; i < 4; i++) updateGameSounds();
  EXPECT_EQ(gameSound.currentTrack, b);
  EXPECT_FALSE(qbrAudio.isPlaying(a));
  EXPECT_TRUE(qbrAudio.isPlaying(b));
}

TEST_F(SoundTest, EventQueueAndSerials) {
  soundEventQueue q{};
  for (int i = 0; i < SOUND_EVENT_MAX; i++) EXPECT_GT(queueSoundEvent(&q, 1, i, 0, 0), 0);
  EXPECT_EQ(queueSoundEvent(&q, 1, 99, 0, 0), 0) << "the 17th event is dropped";
  EXPECT_EQ(q.count, SOUND_EVENT_MAX);
  int first = q.events[0].serial;
  // A full queue refuses a play but must still take a stop. The play with x = 0 is removed, the
  // others move down one place, and the stop lands in slot 15 with the serial it refers to.
  queueSoundStop(&q, first);
  EXPECT_EQ(q.count, SOUND_EVENT_MAX);
  EXPECT_EQ(q.events[0].x, 1) << "the earliest play made room";
  EXPECT_EQ(q.events[15].kind, 1);
  EXPECT_EQ(q.events[15].serial, first);

  soundEventQueue r{};
  EXPECT_EQ(queueSoundEvent(&r, 0, 0, 0, 0), 0);
  EXPECT_EQ(queueSoundEvent(&r, BUILTIN_SOUND_COUNT + 1, 0, 0, 0), 0);
  EXPECT_EQ(queueSoundEvent(&r, 600, 0, 0, 0), 0);
  // 32767 is the largest signed 16-bit value. The count then restarts at 1, because 0 is what
  // queueSoundEvent returns for a refused event.
  gameSound.nextSoundSerial = 32766;
  EXPECT_EQ(takeSoundSerial(), 32767);
  EXPECT_EQ(takeSoundSerial(), 1) << "serials wrap and never give 0";
}

TEST_F(SoundTest, EventsTravelThroughTheSyncStream) {
  auto buffer = std::make_unique<syncBuffer>();
  // writeSoundEvents is given no buffer: what it writes goes to the one prepared here.
  resetSyncBuffer(buffer.get());
  soundEventQueue q{};
  queueSoundEvent(&q, 1, 1200, 500, 0);       // same region as the player: sent
  queueSoundEvent(&q, 2, 2500, 500, 0);       // another region: not sent
  int everywhere = queueSoundEvent(&q, 3, 0, 0, 0);
  queueSoundStop(&q, everywhere);
  soundSyncPlayer = t_soundSyncPlayer{1, 1, 1, regionOf};
  ASSERT_EQ(writeSoundEvents(&q), 1);
  soundSyncPlayer.hasRoom = 0;
  EXPECT_EQ(writeSoundEvents(&q), 0);
  int length = syncLength(buffer.get());

  auto in = std::make_unique<syncBuffer>();
  ASSERT_TRUE(syncReceive(in.get(), buffer->data, length));
  ASSERT_EQ(syncGetByte(in.get()), CHUNK_SOUND_EVENTS);
  // Three of the four queued entries were sent: two plays and the stop. Then comes the first
  // entry: kind 0 for a play, the sound id and x.
  EXPECT_EQ(syncGetByte(in.get()), 3);
  EXPECT_EQ(syncGetByte(in.get()), 0);
  EXPECT_EQ(syncGetShort(in.get()), 1);
  EXPECT_EQ(syncGetShort(in.get()), 1200);

  // The reader plays what arrives; a looping sound is tracked by its serial.
  ASSERT_TRUE(syncReceive(in.get(), buffer->data, length));
  // readSoundEvents expects the chunk tag to have been read already.
  syncGetByte(in.get());
  gameSound.named[27] = 1;  // make sound 1 the looping lift sound
  readSoundEvents();
  EXPECT_FALSE(syncFailed(in.get()));
  EXPECT_TRUE(hasLoopSound(q.events[0].serial));
  stopLoopSound(0);
  EXPECT_EQ(gameSound.trackedCount, 1) << "tag 0 stops nothing";
}

TEST_F(SoundTest, TrackedLoopsFadeOutAndBack) {
  int lift = gameSound.named[27];
  playSoundAt(lift, 1100, 500, 0, 42);
  ASSERT_EQ(gameSound.trackedCount, 1);
  updateLoopSounds();
  EXPECT_EQ(gameSound.tracked[0].playing, 1);
  // Still in region 1, so distance alone silences the loop. updateLoopSounds keeps the entry,
  // whereas a new event with the same tag that is inaudible on arrival drops it.
  soundListener.x = -5000;  // far away: silent but still tracked
  updateLoopSounds();
  EXPECT_EQ(gameSound.tracked[0].playing, 0);
  EXPECT_EQ(gameSound.trackedCount, 1);
  playSoundAt(lift, 1200, 500, 0, 42);  // inaudible when the event arrives: removed
  EXPECT_EQ(gameSound.trackedCount, 0);
}

// Builds an image of data/sound.bin: a name count, fixed-size name fields each followed by a
// 32-bit 0, a loop count and the loop ids, then a footer of two mark bytes and a checksum. Numbers
// are stored low byte first.
std::string soundList(const std::vector<std::string>& names, const std::vector<uint32_t>& loops) {
  std::string s;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; i++) s += char(v >> (8 * i));
  };
  put32(uint32_t(names.size()));
  for (const std::string& n : names) {
    std::string field = n;
    // Shorter names are padded with zeros; a name of exactly SOUND_NAME_SIZE characters leaves no
    // room for a terminator, which the damaged-file tests use.
    field.resize(SOUND_NAME_SIZE, '\0');
    s += field;
    put32(0);
  }
  put32(uint32_t(loops.size()));
  for (uint32_t v : loops) put32(v);
  // Taken before the marks are added, so the sum covers only the contents.
  uint32_t sum = crcSum(s.data(), int(s.size()));
  s += char(CRC_MARK_A);
  s += char(CRC_MARK_B);
  for (int i = 0; i < 4; i++) s += char(sum >> (8 * i));
  return s;
}

TEST_F(SoundTest, SoundListFile) {
  std::filesystem::create_directories("data");
  writeFileBytes("data/sound.bin", soundList({"bottle_open", "extra_sound"}, {5, 6}));
  loadSoundList();
  // bottle_open is already registered, so only extra_sound gets a new id. The loop list, by
  // contrast, replaces the nine built-in entries.
  EXPECT_EQ(gameSound.soundCount, BUILTIN_SOUND_COUNT + 2);
  EXPECT_STREQ(gameSound.names[BUILTIN_SOUND_COUNT + 1], "extra_sound");
  EXPECT_EQ(gameSound.loopingCount, 2);
  EXPECT_EQ(gameSound.looping[0], 5);

  std::string good = soundList({"a"}, {});
  std::string badSum = good;
  // Changed after the checksum was computed, so contents and footer disagree.
  badSum[10] ^= 1;
  std::string noTerminator = soundList({std::string(SOUND_NAME_SIZE, 'x')}, {});
  std::string tooManyLoops = soundList({}, std::vector<uint32_t>(LOOPING_SOUND_MAX + 1, 7));
  std::string shortCount = soundList({"a"}, {});
  shortCount[0] = 9;  // more names than the file holds, with its footer mended
  shortCount = soundList({}, {}).substr(0, 0) + shortCount.substr(0, shortCount.size() - CRC_FOOTER_SIZE);
  {
    // The sum is made anew over the altered contents; with the old one the file would be refused
    // for its checksum and the count would never be tested.
    uint32_t sum = crcSum(shortCount.data(), int(shortCount.size()));
    shortCount += char(CRC_MARK_A);
    shortCount += char(CRC_MARK_B);
    for (int i = 0; i < 4; i++) shortCount += char(sum >> (8 * i));
  }
  for (const std::string& image : {badSum, noTerminator, tooManyLoops, shortCount}) {
    writeFileBytes("data/sound.bin", image);
    EXPECT_APP_ERROR(loadSoundList(), "Sound file is damaged");
  }
}

TEST(SoundDeathTest, ADamagedSoundListEndsTheProgramWithStatus255) {
  TempWorkDir dir;
  std::filesystem::create_directories("data");
  // The footer is valid, so the missing terminator is what ends the program. The throwing error
  // hook is removed inside EXPECT_EXIT, which runs in a child process, so the other tests keep it.
  writeFileBytes("data/sound.bin", soundList({std::string(SOUND_NAME_SIZE, 'x')}, {}));
  EXPECT_EXIT(
      {
        removeAppErrorThrow();
        loadSoundList();
      },
      testing::ExitedWithCode(255), "^App error: Sound file is damaged\n$");
}

TEST_F(SoundTest, AVoiceLineEndsByItsLengthOnlyInTheStoryGame) {
  useWaveOutput();
  ASSERT_TRUE(qbrAudio.Init(nullptr));
  std::filesystem::create_directories("voices/en");
  std::string records;
  uint32_t bits;
  float seconds = 0.1f;
  std::memcpy(&bits, &seconds, 4);
  for (uint32_t v : {7u, bits})
    for (int i = 0; i < 4; i++) records += char(v >> (8 * i));
  writeFileBytes("voices/en/voicesLength_0.bin", records);
  loadVoiceLengths("en");
  // The tone lasts 3 s, far longer than the recorded 0.1 s, so it should not run out by itself
  // during the three frames.
  writeFileBytes("line.wav", makeToneWav(1, 22050, 3.0, 300));
  soundFrameDt = [] { return 0.06f; };

  struct Case {
    int gameKind, mute;
    int expected[3];  // updateVoice over three frames
  } cases[] = {{0, 0, {0, 1, 0}}, {2, 0, {0, 0, 0}}, {1, 0, {0, 0, 0}}, {0, 1, {0, 0, 0}}};
  for (const Case& c : cases) {
    mainMenu.gameKind = c.gameKind;
    soundSettings.mute = c.mute;
    ASSERT_EQ(playVoice("line.wav", 7, 0), 1);
    for (int frame = 0; frame < 3; frame++)
      EXPECT_EQ(updateVoice(), c.expected[frame]) << "kind " << c.gameKind << " mute " << c.mute << " frame " << frame;
  }
  // A line without a recorded length ends when its sound stops.
  mainMenu.gameKind = 0;
  soundSettings.mute = 0;
  ASSERT_EQ(playVoice("line.wav", 8, 0), 1);
  EXPECT_EQ(updateVoice(), 0);
  qbrAudio.stop(gameSound.voiceSlot);
  EXPECT_EQ(updateVoice(), 1);
  // The frame time and the length tables are global, so both are put back for later tests.
  soundFrameDt = [] { return gameDt; };
  loadVoiceLengths(nullptr);
}

TEST_F(SoundTest, VoiceLengths) {
  std::filesystem::create_directories("voices/en");
  std::string records;
  auto rec = [&](uint32_t line, float seconds) {
    uint32_t bits;
    std::memcpy(&bits, &seconds, 4);
    for (int i = 0; i < 4; i++) records += char(line >> (8 * i));
    for (int i = 0; i < 4; i++) records += char(bits >> (8 * i));
  };
  rec(3, 2.5f);
  // A line number past the end of the table is skipped, and the rest of the file still counts.
  rec(VOICE_LENGTH_MAX_0 + 5, 9.0f);
  writeFileBytes("voices/en/voicesLength_0.bin", records);
  loadVoiceLengths("en");
  EXPECT_FLOAT_EQ(voiceLength(0, 3), 2.5f);
  EXPECT_EQ(voiceLength(0, VOICE_LENGTH_MAX_0 + 5), 0.0f);
  EXPECT_EQ(voiceLength(1, 3), 0.0f) << "a missing file leaves its table at 0";
  EXPECT_EQ(voiceLength(1, VOICE_LENGTH_MAX_1), 0.0f);
  EXPECT_EQ(voiceLength(0, -1), 0.0f);
  // A null language releases the tables; voiceLength must then answer 0 rather than read them.
  loadVoiceLengths(nullptr);
  EXPECT_EQ(gameSound.voiceLengths[0], nullptr);
  EXPECT_EQ(voiceLength(0, 3), 0.0f);
}

}  // namespace
