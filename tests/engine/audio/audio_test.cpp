// The audio manager on OpenAL Soft's wave-file output: effects, streams, the command queue.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/core/alloc.h"
#include "engine/platform/sound_device.h"
#include "tests/engine/audio/audio_fixtures.h"
#include "tests/common/test_support.h"

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls until pred holds or the time is up.
template <typename F>
bool waitFor(F pred, int ms) {
  // Time is counted in sleeps of 20 ms, so 1000 means 50 polls and at least a second of waiting.
  // The check after the loop catches a condition that came true during the last sleep.
  for (int t = 0; t < ms; t += 20) {
    if (pred()) return true;
    sleepMs(20);
  }
  return pred();
}

// The wave output is configured by a member initialiser, so it is in place before SetUp opens the
// device with Init. The sounds are written by relative name into the temporary folder. The manager
// is one global object, so TearDown shuts it down and sets the master volume to 0.7 for whatever
// runs next.
struct AudioTest : ::testing::Test {
  std::string wave = useWaveOutput();
  TempWorkDir dir;
  void SetUp() override {
    writeFileBytes("tone.wav", makeToneWav(2, 44100, 1.0, 440));
    writeFileBytes("mono.wav", makeToneWav(1, 22050, 1.0, 440));
    ASSERT_TRUE(qbrAudio.Init(nullptr));
    qbrAudio.setMasterVolume(1.0f, false);
  }
  void TearDown() override {
    qbrAudio.shutdown();
    qbrAudio.setMasterVolume(0.7f, false);
  }
};

TEST(AudioVolume, AppliedVolumeInHundredthsOfDecibel) {
  struct Case {
    float volume, master;
    // The scale is linear in volume times master, from -6000 up to 0: 0.7 gives -6000 * 0.3 =
    // -1800, and 0.5 on either side gives -3000. Zero is a case of its own and drops to -10000
    // rather than -6000.
    int expected;
  } cases[] = {{1.0f, 1.0f, 0}, {1.0f, 0.7f, -1800}, {1.0f, 0.0f, -10000}, {0.0f, 1.0f, -10000},
               {0.5f, 1.0f, -3000}, {1.0f, 0.5f, -3000}};
  for (const Case& c : cases)
    EXPECT_EQ(audioAppliedVolume(c.volume, c.master), c.expected) << c.volume << " x " << c.master;
}

TEST(AudioPan, DevicePanIsSixtyTimesTheClampedPan) {
  // The pan is held to the range -100 to 100 before it is scaled, so 150 counts as 100 and gives
  // 6000.
  const int cases[][2] = {{0, 0}, {50, 3000}, {-50, -3000}, {100, 6000}, {150, 6000}, {-150, -6000}};
  for (const auto& c : cases) EXPECT_EQ(audioDevicePan(c[0]), c[1]) << c[0];
}

// Without a device the manager refuses everything quietly and the game runs silent. Runs in
// the child of the test below; returns the number of failed checks.
int runWithoutDevice(const std::string& folder) {
  // A backend name that doesn't exist leaves the library with no device to open, so Init has to
  // fail even on a machine with sound.
  writeFileBytes("alsoft.conf", "[general]\ndrivers = no-such-backend\n");
  setenv("ALSOFT_CONF", (folder + "/alsoft.conf").c_str(), 1);
  writeFileBytes("tone.wav", makeToneWav(1, 22050, 0.2, 440));
  writeToneOgg("tone.ogg", 0.2, 440);
  int failed = 0;
  // Failures are counted and printed rather than asserted, because the parent test sees only this
  // process's exit code and its stderr.
  auto check = [&](bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "failed: %s\n", what);
    failed++;
  };
  check(!qbrAudio.Init(nullptr), "Init");
  check(!qbrAudio.enabled, "enabled");
  check(!qbrAudio.loadSound(1, "tone.wav", false, 1), "loadSound wav");
  check(!qbrAudio.loadSound(2, "tone.ogg", true, 1), "loadSound ogg");
  check(qbrAudio.play(1, 0, 1.0f, 3) == 0, "play effect");
  check(qbrAudio.play(2, -1, 1.0f, 4) == 0, "play stream");
  check(!qbrAudio.isPlaying(1) && !qbrAudio.isPlaying(2), "isPlaying");
  // Calls with no result to check. They pass by returning, with no device and no sound loaded.
  qbrAudio.setVolume(1, 0.5f);
  qbrAudio.setChannelVolume(3, 0.5f);
  qbrAudio.setPan(3, 50);
  qbrAudio.setPanHandle(1, 50);
  qbrAudio.setMasterVolume(0.5f, true);
  qbrAudio.pauseAll();
  qbrAudio.resumeAll();
  qbrAudio.stopTag(4);
  qbrAudio.stop(1);
  qbrAudio.stopAll();
  check(!qbrAudio.unloadSound(1), "unloadSound");
  qbrAudio.shutdown();
  check(readFileBytes("log_initGame.txt").find("no audio device: the game runs silent\r\n") != std::string::npos,
        "log line");
  std::fprintf(stderr, "failed checks: %d\n", failed);
  return failed;
}

// The child runs alone in a fresh process, so the device library has not chosen its backend yet.
TEST(AudioWithoutDevice, EveryOperationIsRefusedAndTheLogSaysSo) {
  std::string style = GTEST_FLAG_GET(death_test_style);
  // The threadsafe style starts the test program again for the child instead of only forking it.
  // The flag is global, so the earlier style is kept and put back afterwards.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempWorkDir dir;
  // Both the exit code and the last line on stderr have to agree that nothing failed. A crash in
  // the child gives neither.
  EXPECT_EXIT(std::exit(runWithoutDevice(dir.path) == 0 ? 0 : 1), testing::ExitedWithCode(0), "failed checks: 0\n");
  GTEST_FLAG_SET(death_test_style, style);
}

// What reaches the device: a tone is heard, volume 0 is silence, pan 100 quiets the left side.
TEST_F(AudioTest, TheMixReachesTheDevice) {
  struct Case {
    float volume;
    int pan;
  } cases[] = {{1.0f, 0}, {0.0f, 0}, {1.0f, 100}};
  double left[3], right[3];
  for (int i = 0; i < 3; i++) {
    // Each case needs a device session of its own, because the wave file is read only once
    // shutdown has closed the device. The first case uses the session SetUp opened.
    if (i > 0) {
      ASSERT_TRUE(qbrAudio.Init(nullptr));
    }
    ASSERT_TRUE(qbrAudio.loadSound(1, "tone.wav", false, 1));
    int handle = qbrAudio.play(1, 1, cases[i].volume, 7);
    ASSERT_GT(handle, 0);
    qbrAudio.setPanHandle(handle, cases[i].pan);
    // 400 ms at 44100 Hz is about 17640 frames. The size check below asks for only 4410, a tenth
    // of a second, to leave room for a slow start.
    sleepMs(400);
    qbrAudio.shutdown();
    std::vector<int16_t> l, r;
    readWaveOutput(wave, l, r);
    ASSERT_GT(l.size(), 4410u) << "the wave file holds the mix";
    left[i] = rms(l);
    right[i] = rms(r);
  }
  // The tone in the file has an RMS near 11585, so 1000 is a loose lower bound for being heard,
  // while under 1 means practically every sample is zero.
  EXPECT_GT(left[0], 1000);
  EXPECT_GT(right[0], 1000);
  EXPECT_LT(left[1], 1);
  EXPECT_LT(right[1], 1);
  EXPECT_LT(left[2], right[2] / 2);
  ASSERT_TRUE(qbrAudio.Init(nullptr));  // for TearDown
}

TEST_F(AudioTest, ThirtyTwoEffectChannelsAndNoStealing) {
  ASSERT_TRUE(qbrAudio.loadSound(3, "tone.wav", false, 1));
  // Handles count up from 1 with each successful play. The tags run from 101, so the sound in
  // effects[i - 1] has tag 100 + i.
  for (int i = 1; i <= FX_CHANNEL_MAX; i++) ASSERT_EQ(qbrAudio.play(3, 1, 1.0f, 100 + i), i);
  EXPECT_EQ(qbrAudio.play(3, 1, 1.0f, 200), 0);
  int playing = 0;
  // Both sides have to agree: the manager's own state and the voice on the device.
  for (auto& c : qbrAudio.effects) playing += c.state == CHANNEL_PLAYING && sdVoicePlaying(c.voice);
  EXPECT_EQ(playing, FX_CHANNEL_MAX);

  qbrAudio.stopTag(105);
  // Tag 105 went to the fifth play, which is effects[4]. Its neighbour effects[5] has tag 106 and
  // must go on playing.
  EXPECT_EQ(qbrAudio.effects[4].state, CHANNEL_STOPPED);
  EXPECT_FALSE(sdVoicePlaying(qbrAudio.effects[4].voice));
  EXPECT_TRUE(sdVoicePlaying(qbrAudio.effects[5].voice));
  // The freed channel is the one taken by the next play.
  EXPECT_EQ(qbrAudio.play(3, 0, 1.0f, 300), 33);
  EXPECT_EQ(qbrAudio.effects[4].tag, 300);

  // Stopping by sound id has to reach every channel that plays the sound, or isPlaying would still
  // find one.
  qbrAudio.stop(3);
  EXPECT_FALSE(qbrAudio.isPlaying(3));
}

TEST_F(AudioTest, PlayVolumeIsClamped) {
  ASSERT_TRUE(qbrAudio.loadSound(1, "mono.wav", false, 1));
  // Volumes are held to 0 to 1, with one exception: -1 means full volume, while another negative
  // such as -0.5 becomes 0.
  struct Case {
    float given, kept;
  } cases[] = {{-1.0f, 1.0f}, {1.5f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}};
  // Each play takes the next free channel, so case i is found in effects[i].
  for (int i = 0; i < 4; i++) {
    ASSERT_GT(qbrAudio.play(1, 1, cases[i].given, 0), 0);
    EXPECT_FLOAT_EQ(qbrAudio.effects[i].volume, cases[i].kept) << cases[i].given;
  }
  // A volume set by sound id reaches all four channels that play it, whatever each was started
  // with.
  qbrAudio.setVolume(1, 0.5f);
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(qbrAudio.effects[i].volume, 0.5f);
}

TEST_F(AudioTest, PauseResumeAndStopAllEffects) {
  ASSERT_TRUE(qbrAudio.loadSound(1, "tone.wav", false, 1));
  ASSERT_GT(qbrAudio.play(1, 1, 1.0f, 0), 0);
  qbrAudio.pauseAll();
  EXPECT_EQ(qbrAudio.effects[0].state, CHANNEL_PAUSED);
  EXPECT_TRUE(qbrAudio.isPlaying(1)) << "a paused effect still counts";
  EXPECT_EQ(qbrAudio.play(1, 1, 1.0f, 0), 2) << "a paused channel is not taken";
  qbrAudio.resumeAll();
  EXPECT_EQ(qbrAudio.effects[0].state, CHANNEL_PLAYING);
  // Two channels hold the sound by now, the resumed one and the second play, and both have to stop
  // for isPlaying to turn false.
  qbrAudio.stopAll();
  EXPECT_FALSE(qbrAudio.isPlaying(1));
}

TEST_F(AudioTest, LoadingRefusals) {
  ASSERT_TRUE(qbrAudio.loadSound(5, "tone.wav", false, 1));
  EXPECT_FALSE(qbrAudio.loadSound(5, "mono.wav", false, 1)) << "the first one is kept";
  // tone.wav is stereo and mono.wav is not, so the channel count tells which of the two the slot
  // holds.
  EXPECT_EQ(qbrAudio.sounds[5]->channels, 2);
  // These two ids lie just outside the table at either end.
  EXPECT_FALSE(qbrAudio.loadSound(-1, "tone.wav", false, 1));
  EXPECT_FALSE(qbrAudio.loadSound(SOUND_MAX, "tone.wav", false, 1));
  EXPECT_FALSE(qbrAudio.loadSound(6, std::string(128, 'a').c_str(), false, 1));
  EXPECT_FALSE(qbrAudio.loadSound(6, "missing.wav", false, 1));
  EXPECT_FALSE(qbrAudio.loadSound(6, "tone.wav", true, 1)) << "a WAV is not a stream";
  // Ids from outside are refused by every operation.
  for (int id : {-1, SOUND_MAX, 40000}) {
    EXPECT_EQ(qbrAudio.play(id, 0, 1.0f, 0), 0);
    EXPECT_FALSE(qbrAudio.unloadSound(id));
    qbrAudio.setVolume(id, 1.0f);
    EXPECT_FALSE(qbrAudio.isPlaying(id));
  }

  // 400 bytes make 100 frames of 16-bit stereo. The headers below are built around this block, so
  // each refusal comes from the header or the cut, not from a lack of samples.
  std::string pcm(400, '\x10');
  struct Case {
    const char* what;
    std::string image;
  } cases[] = {
      {"fmt chunk longer than 16", makeWavImage(1, 2, 44100, 4, 16, 18, pcm)},
      {"not PCM", makeWavImage(3, 2, 44100, 8, 32, 16, pcm)},
      {"block align 0", makeWavImage(1, 2, 44100, 0, 16, 16, pcm)},
      {"24-bit", makeWavImage(1, 2, 44100, 6, 24, 16, pcm)},
      {"six channels", makeWavImage(1, 6, 44100, 12, 16, 16, pcm)},
      {"data longer than the file", makeWavImage(1, 2, 44100, 4, 16, 16, pcm).substr(0, 100)},
      {"not RIFF", "RIFX" + makeToneWav(1, 8000, 0.01, 100).substr(4)},
      {"empty", ""},
  };
  // Besides the refusal, the slot must stay empty and unplayable, so a failed load leaves nothing
  // half made behind.
  for (const Case& c : cases) {
    writeFileBytes("bad.wav", c.image);
    EXPECT_FALSE(qbrAudio.loadSound(7, "bad.wav", false, 1)) << c.what;
    EXPECT_EQ(qbrAudio.sounds[7], nullptr) << c.what;
    EXPECT_EQ(qbrAudio.play(7, 0, 1.0f, 0), 0) << c.what;
  }
  // Sound 5 outlived all the refusals above. It can be unloaded once; the second time there is
  // nothing left to unload.
  EXPECT_TRUE(qbrAudio.unloadSound(5));
  EXPECT_FALSE(qbrAudio.unloadSound(5));
}

// ---- streams

struct StreamTest : AudioTest {
  // The base SetUp comes first, as it opens the device. The file lasts only 0.4 s, so that ends
  // and repeats come quickly.
  void SetUp() override {
    AudioTest::SetUp();
    writeToneOgg("short.ogg", 0.4, 330);
  }
};

TEST_F(StreamTest, ALoopedStreamDecodesItsFileAgainWithoutAGap) {
  // These channels are driven by hand, without the manager or its thread, so the decoded bytes
  // don't depend on timing.
  QBRPlayerChannel once, looped;
  ASSERT_TRUE(once.openDecoder("short.ogg"));
  ASSERT_TRUE(looped.openDecoder("short.ogg"));
  std::vector<uint8_t> a(STREAM_RING_BYTES), b(STREAM_RING_BYTES);
  once.loops = 0;
  // fill returns the bytes it produced. With loops at 0 the file is decoded once, so n is the
  // length of one pass and the unit for the checks below.
  int n = once.fill(a.data(), int(a.size()));
  EXPECT_TRUE(once.ended);
  EXPECT_NEAR(n, 0.4 * STREAM_BYTES_PER_SECOND, 4096);

  // loops counts the repeats after the first pass, so 2 gives three passes and 3 * n bytes. Each
  // pass is compared with the single one, so a gap or a lost sample at a seam would show.
  looped.loops = 2;
  int m = looped.fill(b.data(), int(b.size()));
  EXPECT_EQ(m, 3 * n);
  EXPECT_TRUE(looped.ended);
  for (int k = 0; k < 3; k++)
    EXPECT_EQ(0, std::memcmp(b.data() + k * n, a.data(), size_t(n))) << "repeat " << k;

  looped.closeDecoder();
  ASSERT_TRUE(looped.openDecoder("short.ogg"));
  // -1 repeats without end: the buffer is filled to its last byte and ended stays false.
  looped.loops = -1;
  EXPECT_EQ(looped.fill(b.data(), int(b.size())), int(b.size()));
  EXPECT_FALSE(looped.ended);
  EXPECT_EQ(0, std::memcmp(b.data() + n, a.data(), size_t(n)));
  once.closeDecoder();
  looped.closeDecoder();
}

TEST_F(StreamTest, LoopZeroEndsAndFreesTheChannel) {
  ASSERT_TRUE(qbrAudio.loadSound(120, "short.ogg", true, 3));
  // A stream has no length when it is loaded; -1 stands in its place.
  EXPECT_EQ(qbrAudio.sounds[120]->length, -1);
  int handle = qbrAudio.play(120, 0, 1.0f, 0);
  ASSERT_GT(handle, 0);
  // play only queues the start. The channel waits in this state until the audio thread takes it
  // up, yet isPlaying already counts it.
  EXPECT_EQ(qbrAudio.streams[0].state, CHANNEL_STARTING);
  EXPECT_TRUE(qbrAudio.isPlaying(120));
  // The channel passes through two states: ENDING while the sound already written plays out, then
  // STOPPED, which frees it.
  EXPECT_TRUE(waitFor([] { return qbrAudio.streams[0].state == CHANNEL_ENDING; }, 2000));
  EXPECT_TRUE(waitFor([] { return qbrAudio.streams[0].state == CHANNEL_STOPPED; }, 3000));
  EXPECT_FALSE(qbrAudio.isPlaying(120));
  EXPECT_FALSE(sdStreamPlaying(qbrAudio.streams[0].ring));
  EXPECT_GT(qbrAudio.play(120, 0, 1.0f, 0), handle) << "the channel is free again";
  EXPECT_TRUE(waitFor([] { return qbrAudio.streams[0].state != CHANNEL_STARTING; }, 1000));
  EXPECT_NE(qbrAudio.streams[0].state, CHANNEL_STOPPED) << "it plays again";
}

TEST_F(StreamTest, EndlessStreamKeepsPlayingUntilStoppedByTag) {
  ASSERT_TRUE(qbrAudio.loadSound(121, "short.ogg", true, 3));
  ASSERT_GT(qbrAudio.play(121, -1, 1.0f, 77), 0);
  sleepMs(1500);  // several times the file's length
  EXPECT_EQ(qbrAudio.streams[0].state, CHANNEL_PLAYING);
  // This bound is one and a half seconds of sound, more than three passes of the 0.4 s file, so
  // the stream must have gone back to its start several times.
  EXPECT_GT(qbrAudio.streams[0].totalWritten, 3 * STREAM_BYTES_PER_SECOND / 2);
  qbrAudio.stopTag(77);
  EXPECT_TRUE(waitFor([] { return qbrAudio.streams[0].state == CHANNEL_STOPPED; }, 1000));
}

// The audio thread runs in real time: starting a looping stream, refilling it about twice a
// second and seeking back at each end of the file take no block at all.
TEST_F(StreamTest, ALoopingStreamPlaysWithoutTakingBlocks) {
  ASSERT_TRUE(qbrAudio.loadSound(123, "short.ogg", true, 1));
  // Read after loading, which may take blocks, and before play, so that the start, the refills and
  // the stop all fall inside the measured span.
  int64_t taken = allocStats().taken;
  ASSERT_GT(qbrAudio.play(123, -1, 1.0f, 78), 0);
  ASSERT_TRUE(waitFor([] { return qbrAudio.streams[0].state == CHANNEL_PLAYING; }, 1000));
  // Read once the stream is playing, so the first fill is left out and the two seconds asked for
  // below must come from refills during the 2.5 s sleep.
  int64_t written = qbrAudio.streams[0].totalWritten;
  sleepMs(2500);
  EXPECT_EQ(qbrAudio.streams[0].state, CHANNEL_PLAYING);
  EXPECT_GE(qbrAudio.streams[0].totalWritten - written, 2 * STREAM_BYTES_PER_SECOND) << "it was refilled";
  EXPECT_EQ(allocStats().taken, taken);
  qbrAudio.stopTag(78);
  EXPECT_TRUE(waitFor([] { return qbrAudio.streams[0].state == CHANNEL_STOPPED; }, 1000));
  EXPECT_EQ(allocStats().taken, taken);
}

TEST_F(StreamTest, StreamRefusals) {
  // One file has a single channel and the other half the rate. A stream has to be 44100 Hz stereo,
  // so both are refused rather than converted.
  writeToneOgg("mono.ogg", 0.1, 330, 44100, 1);
  writeToneOgg("slow.ogg", 0.1, 330, 22050, 2);
  EXPECT_FALSE(qbrAudio.loadSound(1, "mono.ogg", true, 1));
  EXPECT_FALSE(qbrAudio.loadSound(1, "slow.ogg", true, 1));
  EXPECT_FALSE(qbrAudio.loadSound(1, "tone.wav", true, 1));
  EXPECT_FALSE(qbrAudio.loadSound(1, "missing.ogg", true, 1));
  EXPECT_EQ(qbrAudio.sounds[1], nullptr);
}

// A start dropped by a full queue gives 0 and leaves its channel free.
TEST_F(StreamTest, AFullQueueRefusesTheStartAndFreesTheChannel) {
  ASSERT_TRUE(qbrAudio.loadSound(122, "short.ogg", true, 1));
  // With the thread stopped nothing empties the queue, so it can be filled exactly. From here on
  // the test plays the thread's part by calling threadStep.
  qbrAudio.stopThread();
  // Pushes until the queue refuses one, so the play below finds no room for its start command.
  while (qbrAudio.pushCommand(audioCommand{2})) {}
  EXPECT_EQ(qbrAudio.commandCount, AUDIO_COMMAND_MAX);
  EXPECT_EQ(qbrAudio.play(122, 0, 1.0f, 0), 0);
  for (auto& s : qbrAudio.streams) EXPECT_NE(s.state, CHANNEL_STARTING);
  EXPECT_FALSE(qbrAudio.isPlaying(122));
  // A stop that arrives before the thread starts the stream wins over the queued start.
  for (int i = 0; i < AUDIO_COMMAND_MAX; i++) qbrAudio.threadStep();
  ASSERT_GT(qbrAudio.play(122, 0, 1.0f, 0), 0);
  qbrAudio.stop(122);
  qbrAudio.threadStep();
  EXPECT_EQ(qbrAudio.streams[0].state, CHANNEL_STOPPED);
  EXPECT_FALSE(sdStreamPlaying(qbrAudio.streams[0].ring));
}

}  // namespace
