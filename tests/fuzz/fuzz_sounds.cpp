// The fuzzing entries of the sound effects' wave files ("sound/*.wav"), a dubbing's voice-length
// tables ("voices/<dubbing>/voicesLength_N.bin") and the fonts' character tables
// ("data/font_default.txt").
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio.h"
#include "engine/render/font.h"
#include "game/view/base/sound.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A device that plays into nothing, opened once: a wave file is read up to the buffer the device
// is handed, as the game's loading does.
void readyAudio() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  const std::string conf = (std::filesystem::current_path() / "alsoft_fuzz.conf").string();
  std::ofstream(conf) << "[general]\ndrivers = null\n";
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  qbrAudio.Init(nullptr);
  qbrAudio.stopThread();
}

fuzzOutcome waveFile(const uint8_t* data, size_t size) {
  if (!qbrAudio.enabled) return FUZZ_REFUSED;
  fuzzWriteFile("sound/fuzz.wav", data, size);
  const int slot = SOUND_MAX - 1;
  const bool loaded = qbrAudio.loadSound(slot, "sound/fuzz.wav", false, 1);
  if (loaded) qbrAudio.unloadSound(slot);
  return loaded ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void waveSeeds(std::vector<fuzzBytes>& out) {
  // The first of the sample's sound effects, as the disk holds it.
  namespace fs = std::filesystem;
  fuzzPrepare();
  for (const auto& e : fs::directory_iterator("sound"))
    if (e.path().extension() == ".wav") {
      fuzzBytes s = fuzzSeedFromFile(e.path().string().c_str(), false);
      if (!s.empty()) {
        out.push_back(s);
        return;
      }
    }
}

// Every length the table holds is a time a voice line waits for: whatever the file says, the
// table answers in its bounds.
fuzzOutcome voiceLengths(const uint8_t* data, size_t size) {
  std::filesystem::create_directories("voices/fuzz");
  fuzzWriteFile("voices/fuzz/voicesLength_0.bin", data, size);
  fuzzWriteFile("voices/fuzz/voicesLength_1.bin", data, size);
  loadVoiceLengths("fuzz");
  volatile float sum = 0;
  for (int table = 0; table < 2; table++)
    for (int line : {-1, 0, 1, 1000, 1 << 30}) sum = sum + voiceLength(table, line);
  loadVoiceLengths(nullptr);
  return FUZZ_ACCEPTED;
}

void voiceSeeds(std::vector<fuzzBytes>& out) {
  fuzzBytes s = {0};
  for (uint32_t line : {0u, 3u, 17u}) {
    const float seconds = 1.5f + float(line);
    uint8_t word[4];
    std::memcpy(word, &seconds, 4);
    for (int i = 0; i < 4; i++) s.push_back(uint8_t(line >> (8 * i)));
    s.insert(s.end(), word, word + 4);
  }
  out.push_back(s);
}

fuzzOutcome charTable(const uint8_t* data, size_t size) {
  fuzzWriteFile("data/fuzz_font.txt", data, size);
  t_charTable table = {};
  const int loaded = table.loadCharTable("data/fuzz_font.txt");
  // Every character the table names has a glyph inside it.
  for (int c = 0; c < table.count; c++) (void)table.glyphs[c];
  table.release();
  return loaded ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void charTableSeeds(std::vector<fuzzBytes>& out) { out.push_back(fuzzSeedFromFile("data/font_default.txt", false)); }

}  // namespace

FUZZ_ENTRY_READY(wave_file, waveFile, waveSeeds, readyAudio);
FUZZ_ENTRY(voice_lengths, voiceLengths, voiceSeeds);
FUZZ_ENTRY(char_table, charTable, charTableSeeds);
