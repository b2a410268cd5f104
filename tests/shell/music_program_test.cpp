// The real program heard through OpenAL Soft's wave-file output: once the game shows its first
// room, that room's own track is what comes out of the speakers (the effects are turned down,
// so the music is all the mix holds).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game/shell/config.h"
#include "tests/common/test_support.h"
#include "tests/shell/real_program.h"

namespace fs = std::filesystem;

namespace {

constexpr int WAVE_RATE = 44100, FRAME_BYTES = 4;  // 16-bit stereo
constexpr size_t WAVE_HEADER = 44;

bool soundLogHas(const std::string& line) {
  for (const std::string& l : logLines("log_sound.txt"))
    if (l == line) return true;
  return false;
}

size_t fileSize(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? 0 : size_t(n);
}

// The loudness (RMS of both channels) of the wave file's frames [from, from + count).
double loudness(const std::string& path, size_t from, size_t count) {
  std::ifstream in(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  double sum = 0;
  size_t n = 0;
  for (size_t f = from; f < from + count; f++) {
    const size_t at = WAVE_HEADER + f * FRAME_BYTES;
    if (at + FRAME_BYTES > b.size()) break;
    for (int c = 0; c < 2; c++) {
      const int16_t v = int16_t(uint8_t(b[at + 2 * c]) | uint8_t(b[at + 2 * c + 1]) << 8);
      sum += double(v) * v;
      n++;
    }
  }
  return n ? std::sqrt(sum / double(n)) : 0;
}

TEST(MusicOnScreen, TheFirstRoomsOwnTrackIsHeard) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  const std::string wave = fs::absolute("out.wav").string(), conf = fs::absolute("alsoft.conf").string();
  {
    std::ofstream c(conf);
    c << "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n[wave]\nfile = "
      << wave << "\n";
  }
  // The effects silent and the music at full volume: only music reaches the mix.
  t_config run;
  setConfigDefaults(&run);
  run.tips = run.autosave = 0;
  run.volume = run.volumeMusic = 100;
  run.volumeFx = 0;
  ASSERT_TRUE(saveConfig(&run, 0));
  size_t startFrame = 0;
  bool heard = false, ranOn = false;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "ALSOFT_CONF=" + conf}, true, [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    // The start room's setting names the first room track.
    waitWhileShown(shown, [] { return soundLogHas("music music_castle.ogg"); }, 60);
    heard = soundLogHas("music music_castle.ogg");
    if (!heard) return;
    const size_t bytes = fileSize(wave);
    startFrame = bytes > WAVE_HEADER ? (bytes - WAVE_HEADER) / FRAME_BYTES : 0;
    // Two seconds of the mix after the track started, as the device writes them.
    const size_t want = WAVE_HEADER + (startFrame + 2 * WAVE_RATE + WAVE_RATE / 4) * FRAME_BYTES;
    waitWhileShown(shown, [&] { return fileSize(wave) >= want; }, 60);
    ranOn = fileSize(wave) >= want;
  });
  ASSERT_TRUE(r.windowSeen) << r.err;
  ASSERT_TRUE(heard) << "the sound log never said the room's track started";
  ASSERT_TRUE(ranOn) << "the wave output did not grow by two seconds after the track started";
  // A quarter second of slack for what the device had not yet written out when the line came.
  const double level = loudness(wave, startFrame + WAVE_RATE / 4, 2 * WAVE_RATE);
  EXPECT_GT(level, 300.0) << "the room's track is not heard in the mix";
}

}  // namespace
