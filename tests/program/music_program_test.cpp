// The real program heard through OpenAL Soft's wave-file output: once the game shows its first
// room, that room's own track is what comes out of the speakers, and climbing down into the
// cellar brings in the cellar's own (the effects are turned down, so the music is all the mix
// holds).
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

#include "game/session/shell/config.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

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

// Two seconds of the mix from the moment the sound log names the track: the frames it covers.
struct Heard {
  bool logged = false, ranOn = false;
  size_t startFrame = 0;
};

Heard listenFor(const ShownWindow& shown, const std::string& wave, const std::string& line) {
  Heard h;
  waitWhileShown(shown, [&] { return soundLogHas(line); }, 60);
  h.logged = soundLogHas(line);
  if (!h.logged) return h;
  const size_t bytes = fileSize(wave);
  h.startFrame = bytes > WAVE_HEADER ? (bytes - WAVE_HEADER) / FRAME_BYTES : 0;
  const size_t want = WAVE_HEADER + (h.startFrame + 2 * WAVE_RATE + WAVE_RATE / 4) * FRAME_BYTES;
  waitWhileShown(shown, [&] { return fileSize(wave) >= want; }, 60);
  h.ranOn = fileSize(wave) >= want;
  return h;
}

TEST(MusicOnScreen, EachRoomsOwnTrackIsHeardAsTheBodyEntersIt) {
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
  Heard first, cellar;
  bool down = false;
  // The body starts in the middle room over the ladder hole down into the cellar.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "ALSOFT_CONF=" + conf, startInRoom(7, 7, 0, 504, 480)}, true,
                        [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    first = listenFor(shown, wave, "music music_castle.ogg");
    if (!first.ranOn) return;
    shown.keyDown(XK_Down);
    viewPlacement v{};
    waitWhileShown(shown, [&] { return parseViewLine(lastViewLine(), v) && v.ry == 8 && v.by >= 470; }, 30);
    shown.keyUp(XK_Down);
    down = v.ry == 8;
    if (down) cellar = listenFor(shown, wave, "music music_background_catacombs.ogg");
  });
  ASSERT_TRUE(r.windowSeen) << r.err;
  ASSERT_TRUE(first.logged) << "the sound log never said the first room's track started";
  ASSERT_TRUE(first.ranOn) << "the wave output did not grow by two seconds after the track started";
  // A quarter second of slack for what the device had not yet written out when the line came.
  EXPECT_GT(loudness(wave, first.startFrame + WAVE_RATE / 4, 2 * WAVE_RATE), 300.0)
      << "the first room's track is not heard in the mix";
  ASSERT_TRUE(down) << "the body did not climb down into the cellar";
  ASSERT_TRUE(cellar.logged) << "entering the cellar did not start its track";
  ASSERT_TRUE(cellar.ranOn);
  EXPECT_GT(loudness(wave, cellar.startFrame + WAVE_RATE / 4, 2 * WAVE_RATE), 300.0)
      << "the cellar's track is not heard in the mix";
}

}  // namespace
