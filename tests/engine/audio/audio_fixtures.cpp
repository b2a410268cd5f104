// Sound fixtures: generated tones, Vorbis files and the wave-file device output.
#include "tests/engine/audio/audio_fixtures.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/common/test_support.h"
#include "tools/common/ogg_writer.h"

namespace {
// Puts the low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
void put16(std::string& s, uint16_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8);
}
void put32(std::string& s, uint32_t v) {
  put16(s, uint16_t(v & 0xFFFF));
  put16(s, uint16_t(v >> 16));
}
}  // namespace

// The fields are written as given and never checked against each other, so a test can build a
// header that contradicts itself or its data.
std::string makeWavImage(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t blockAlign,
                         uint16_t bits, uint32_t fmtSize, const std::string& data) {
  std::string s = "RIFF";
  // The RIFF size leaves out its own 8 byte header: 4 for WAVE, 8 for the fmt header, 8 for the
  // data header, then both bodies. With a 16 byte fmt and 400 data bytes it is 436, in a file of
  // 444.
  put32(s, uint32_t(20 + fmtSize + data.size()));
  s += "WAVEfmt ";
  put32(s, fmtSize);
  put16(s, formatTag);
  put16(s, channels);
  put32(s, rate);
  put32(s, rate * blockAlign);
  put16(s, blockAlign);
  put16(s, bits);
  // The fields above fill 16 bytes. A longer fmt chunk is padded with zeros to the size it
  // declares, so 18 adds two.
  for (uint32_t i = 16; i < fmtSize; i++) s += '\0';
  s += "data";
  put32(s, uint32_t(data.size()));
  return s + data;
}

// Every channel gets the same sample. At the default amplitude of 0.5 the peaks lie near 16384,
// half of full scale.
std::string makeToneWav(int channels, int rate, double seconds, double frequency, double amplitude) {
  std::string data;
  int frames = int(rate * seconds);
  for (int i = 0; i < frames; i++) {
    auto v = int16_t(std::lround(32767 * amplitude * std::sin(2 * M_PI * frequency * i / rate)));
    for (int c = 0; c < channels; c++) put16(data, uint16_t(v));
  }
  return makeWavImage(1, uint16_t(channels), uint32_t(rate), uint16_t(2 * channels), 16, 16, data);
}

void writeToneOgg(const std::string& path, double seconds, double frequency, int rate, int channels) {
  int frames = int(rate * seconds);
  std::vector<float> samples(size_t(frames) * size_t(channels));
  // Samples are interleaved: channel c of frame i is at i * channels + c.
  for (int i = 0; i < frames; i++)
    for (int c = 0; c < channels; c++)
      samples[size_t(i) * size_t(channels) + size_t(c)] = float(0.5 * std::sin(2 * M_PI * frequency * i / rate));
  std::vector<uint8_t> bytes = encodeOggVorbis(samples.data(), frames, channels, rate, 0.4f, 12345);
  // ASSERT needs a function that returns void. On failure it ends this helper without writing the
  // file, but the calling test goes on.
  ASSERT_FALSE(bytes.empty());
  writeFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

// The path is chosen once per process, and later calls return it without writing the configuration
// again. The process id in the folder name keeps test programs that run side by side out of each
// other's output.
std::string useWaveOutput() {
  static std::string wave;
  if (!wave.empty()) return wave;
  std::string dir = std::string(MORVAK_BINARY_DIR) + "/tmp/audio_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  wave = dir + "/out.wav";
  std::string conf = dir + "/alsoft.conf";
  writeFileBytes(conf, "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n"
                       "[wave]\nfile = " + wave + "\n");
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  return wave;
}

void readWaveOutput(const std::string& path, std::vector<int16_t>& left, std::vector<int16_t>& right) {
  std::string b = readFileBytes(path);
  left.clear();
  right.clear();
  // Skips RIFF, the file size and WAVE; the chunks start at byte 12.
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    // A char may be signed, so each byte goes through uint8_t first; otherwise 0x80 and above
    // would fill the higher bits with ones. The top byte is widened before its shift to stay clear
    // of the sign bit.
    uint32_t size = uint8_t(b[pos + 4]) | uint8_t(b[pos + 5]) << 8 | uint8_t(b[pos + 6]) << 16 | uint32_t(uint8_t(b[pos + 7])) << 24;
    if (b.compare(pos, 4, "data") == 0) {
      pos += 8;
      // A declared size that runs past the file is cut to the bytes present.
      size_t end = pos + size < b.size() ? pos + size : b.size();
      for (; pos + 4 <= end; pos += 4) {
        left.push_back(int16_t(uint8_t(b[pos]) | uint8_t(b[pos + 1]) << 8));
        right.push_back(int16_t(uint8_t(b[pos + 2]) | uint8_t(b[pos + 3]) << 8));
      }
      return;
    }
    // Other chunks are stepped over, header and body. If no data chunk turns up, both vectors stay
    // empty.
    pos += 8 + size;
  }
}

// An empty input gives 0 instead of a division by zero. The sum is a double because two full-scale
// squares already exceed an int. A sine that peaks at 16384 gives about 11585.
double rms(const std::vector<int16_t>& samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (int16_t s : samples) sum += double(s) * s;
  return std::sqrt(sum / double(samples.size()));
}
