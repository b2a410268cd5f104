// Sounds: the built-in effects synthesised as 16-bit PCM WAV files, the streamed ones (voice
// lines, jingles and music) as Ogg Vorbis at 44100 Hz stereo, and the sound list "data/sound.bin".
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/rules/stream/chunk_tags.h"
#include "game/view/base/sound.h"
#include "gencontent.h"
#include "tools/common/ogg_writer.h"

namespace {

// synthEffect counts time in steps of this rate and wavBytes writes it into the header, so pitch
// and length stay right only while both read the same constant.
constexpr int WAV_RATE = 22050;
constexpr int OGG_RATE = 44100;
constexpr float TWO_PI = 6.2831853f;

bool has(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

// Only a last dot with exactly three characters after it is cut, so "cast_fire_1.wav" gives
// "cast_fire_1" and a longer ending stays. genSounds then appends the extension of the format it
// writes.
std::string baseName(const char* registered) {
  std::string n = registered;
  size_t dot = n.rfind('.');
  if (dot != std::string::npos && dot + 4 == n.size()) n.resize(dot);
  return n;
}

// A one-pole low-pass, enough to turn white noise into thuds, rumbles and splashes.
struct LowPass {
  // y carries the filter's state from one sample to the next, so each sound needs its own filter,
  // fed in sample order. At 500 Hz and 22050 samples a second k is about 0.13: each step covers
  // 13% of the way to the input.
  float k, y = 0;
  explicit LowPass(float cutoff, int rate) : k(1.0f - std::exp(-TWO_PI * cutoff / float(rate))) {}
  float operator()(float x) { return y += k * (x - y); }
};

float envelope(float t, float length, float attack) {
  if (t < attack) return t / attack;
  float rest = (t - attack) / (length - attack);
  return rest >= 1 ? 0 : (1 - rest) * (1 - rest);
}

// Mono samples -1..1 of a short effect fit for its name.
std::vector<float> synthEffect(const std::string& name, GenRandom& r) {
  float length = 0.25f;
  // The first match wins. A cast sound takes its length from its last character, which must be a
  // digit from 1: '1' gives 0.3 s and '4' gives 0.75 s.
  if (has(name, "thunder")) length = 1.2f;
  else if (has(name, "laught") || has(name, "habla")) length = 0.7f;
  else if (has(name, "cast_")) length = 0.3f + 0.15f * float(name.back() - '1');
  else if (has(name, "step_") || has(name, "stair")) length = 0.09f;
  else if (has(name, "levelUp") || has(name, "questDone") || has(name, "kerching")) length = 0.6f;
  else if (has(name, "lift_move") || has(name, "buzz")) length = 0.8f;
  int n = int(length * WAV_RATE);
  std::vector<float> s(size_t(n), 0.0f);
  LowPass low(has(name, "step_stone") ? 1800.0f : has(name, "water") || has(name, "swamp") ? 900.0f : 500.0f, WAV_RATE);
  float phase = 0, base = 200.0f + 400.0f * r.unit();
  for (int i = 0; i < n; i++) {
    float t = float(i) / WAV_RATE, v = 0;
    float noise = r.signedUnit();
    // This chain is separate from the one that set the length, and here too the first match
    // decides: a name holding both "hit_" and "water" becomes a thud.
    if (has(name, "step_") || has(name, "stair") || has(name, "hit_") || has(name, "thunder") || has(name, "Break") ||
        has(name, "bed") || has(name, "cortina")) {
      v = low(noise) * 3.0f * envelope(t, length, 0.004f);
      if (has(name, "hit_")) v += std::sin(TWO_PI * 90.0f * t) * envelope(t, length, 0.002f);
    } else if (has(name, "fiu") || has(name, "wooh") || has(name, "blow") || has(name, "tensar")) {
      float sweep = 0.2f + 0.8f * std::sin(3.1415926f * t / length);
      // Subtracting the low-passed noise leaves its high part, a hiss. The sweep swells from 0.2
      // to 1 at mid-length and back.
      v = (noise - low(noise)) * sweep * 0.8f;
    } else if (has(name, "water") || has(name, "acido") || has(name, "lengua")) {
      // The pitch changes with time, so the phase is summed sample by sample; this keeps the wave
      // continuous while the frequency moves between 300 and 800 Hz.
      phase += TWO_PI * (300.0f + 500.0f * std::fabs(std::sin(40.0f * t))) / WAV_RATE;
      v = (std::sin(phase) * 0.5f + low(noise)) * envelope(t, length, 0.01f);
    } else if (has(name, "cast_")) {
      // The pitch glides from base to base * (1 + rise): fire ends at 2.5 times its start, ice at
      // half, the others at 1.8 times.
      float rise = has(name, "fire") ? 1.5f : has(name, "ice") ? -0.5f : 0.8f;
      phase += TWO_PI * base * (1 + rise * t / length) / WAV_RATE;
      v = (std::sin(phase) + 0.3f * std::sin(2.01f * phase)) * 0.5f * envelope(t, length, 0.05f);
      if (has(name, "fire")) v += low(noise) * 0.8f * envelope(t, length, 0.05f);
    } else if (has(name, "laught") || has(name, "habla") || has(name, "grito")) {
      float syllable = std::fabs(std::sin(TWO_PI * 5.0f * t));
      phase += TWO_PI * (base * 0.6f + 60.0f * std::sin(TWO_PI * 7.0f * t)) / WAV_RATE;
      v = (std::sin(phase) + 0.5f * std::sin(3 * phase)) * 0.4f * syllable * envelope(t, length, 0.02f);
    } else if (has(name, "menu_") || has(name, "kerching") || has(name, "levelUp") || has(name, "questDone") ||
               has(name, "alert") || has(name, "help") || has(name, "chat")) {
      // Two or three notes rising: the interface's blips and little fanfares.
      int notes = length > 0.5f ? 3 : 2;
      // For 0.6 s and three notes, t = 0.25 falls in note 1. As t stays below length, k stays
      // below notes.
      int k = int(t / length * float(notes));
      float f = 523.25f * std::pow(1.25992f, float(k));
      phase += TWO_PI * f / WAV_RATE;
      // The fmod restarts the envelope at each note, while the phase runs on.
      v = std::sin(phase) * 0.6f * envelope(std::fmod(t, length / float(notes)), length / float(notes), 0.005f);
    } else {
      phase += TWO_PI * base * (1 + 0.5f * std::sin(TWO_PI * 3.0f * t)) / WAV_RATE;
      v = (std::sin(phase) * 0.5f + low(noise) * 0.5f) * envelope(t, length, 0.01f);
    }
    s[size_t(i)] = v;
  }
  return s;
}

// Effects may pass 1, as thuds triple their filtered noise. Without the clamp, 1.2 would become
// 36000, beyond a 16-bit sample.
short toPcm(float v) {
  if (v > 1) v = 1;
  if (v < -1) v = -1;
  return short(std::lround(v * 30000.0f));
}

std::vector<unsigned char> wavBytes(const std::vector<float>& samples) {
  GenBytes b;
  uint32_t data = uint32_t(samples.size() * 2);
  b.tag("RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 bytes of "WAVE", 24 of the format chunk and
  // 8 of the data header make 36. For 5512 samples, data is 11024 and this field 11060.
  b.u32(36 + data);
  b.tag("WAVE");
  b.tag("fmt ");
  b.u32(16);
  b.u16(1);
  b.u16(1);
  b.u32(WAV_RATE);
  b.u32(WAV_RATE * 2);
  b.u16(2);
  b.u16(16);
  b.tag("data");
  b.u32(data);
  for (float v : samples) b.u16(uint16_t(toPcm(v)));
  return b.bytes;
}

// Stereo samples of a streamed sound: music is a short loop of chords and a melody, jingles a
// few notes, voice lines a babble of syllables.
std::vector<float> synthStream(const std::string& name, GenRandom& r, int* frames) {
  bool music = has(name, "music_") || has(name, "ruzidur");
  float length = music ? 4.0f : 1.2f;
  int n = int(length * OGG_RATE);
  *frames = n;
  std::vector<float> s(size_t(n) * 2, 0.0f);
  static const int PENTATONIC[] = {0, 2, 4, 7, 9, 12, 14, 16};
  float root = 110.0f * std::pow(2.0f, float(r.next() % 12) / 12.0f);
  int melody[16];
  // Drawn for every stream though only music plays it: jingles draw from the same generator later,
  // so skipping this would change them.
  for (int& m : melody) m = PENTATONIC[r.next() % 8];
  bool minor = has(name, "boss") || has(name, "lose") || has(name, "gameover") || has(name, "catacombs") ||
               has(name, "alert") || has(name, "flagLost");
  for (int i = 0; i < n; i++) {
    float t = float(i) / OGG_RATE, l = 0, rr = 0;
    if (music) {
      // Four beats a second over 4 s play the 16 notes exactly once. At t = 1.3 the beat is 5 and
      // noteT is 0.05.
      int beat = int(t * 4.0f) % 16;
      float noteT = std::fmod(t, 0.25f);
      float f = root * 2.0f * std::pow(2.0f, float(melody[beat]) / 12.0f);
      float lead = std::sin(TWO_PI * f * t) * std::exp(-noteT * 6.0f) * 0.3f;
      // Frequency ratios of three or four semitones above the root; 1.49831 below is the fifth,
      // seven semitones.
      float third = minor ? 1.18921f : 1.25992f;
      float pad = (std::sin(TWO_PI * root * t) + std::sin(TWO_PI * root * third * t) +
                   std::sin(TWO_PI * root * 1.49831f * t)) * 0.08f;
      l = lead * 0.7f + pad;
      rr = lead * 0.3f + pad;
    } else if (has(name, "dialog") || has(name, "eat") || has(name, "yeeha")) {
      float syllable = std::fabs(std::sin(TWO_PI * 4.0f * t));
      float f = 180.0f + 40.0f * std::sin(TWO_PI * 2.3f * t);
      float v = (std::sin(TWO_PI * f * t) + 0.4f * std::sin(TWO_PI * 3 * f * t)) * 0.35f * syllable;
      l = rr = v * envelope(t, length, 0.02f);
    } else {
      int k = int(t / length * 4.0f);
      float f = root * 4.0f * std::pow(2.0f, float(PENTATONIC[(k * 2 + int(r.next() % 2)) % 8]) / 12.0f);
      float v = std::sin(TWO_PI * f * t) * 0.4f * envelope(t, length, 0.01f);
      l = v;
      rr = v * 0.8f;
    }
    s[size_t(i) * 2] = l;
    s[size_t(i) * 2 + 1] = rr;
  }
  return s;
}

// One Ogg Vorbis stream; the serial number is fixed per file so the bytes never vary.
std::vector<unsigned char> oggBytes(const std::vector<float>& stereo, int frames, int serial) {
  std::vector<unsigned char> out = encodeOggVorbis(stereo.data(), frames, 2, OGG_RATE, 0.1f, serial);
  // An empty result ends the whole run, so no empty sound file is written.
  if (out.empty()) {
    std::fprintf(stderr, "gencontent: the Vorbis encoder cannot start\n");
    std::exit(1);
  }
  return out;
}

// The looping sounds: the longest cast sound of each school and the climbing rope.
const int LOOPING_IDS[] = {73, 77, 81, 85, 89, 93, 97, 101, 42};

void genSounds(GenContext& ctx) {
  for (int i = 0; i < BUILTIN_SOUND_COUNT; i++) {
    const char* registered = BUILTIN_SOUNDS[i].name;
    std::string name = baseName(registered);
    // Seeding by name keeps a sound's random draws independent of its place in the table.
    GenRandom r("sound/" + name);
    // A sound's id is its table index plus one: ids up to 110 become WAV effects, and those from
    // 111 on Ogg streams.
    if (i + 1 > 110) {
      int frames = 0;
      std::vector<float> stereo = synthStream(name, r, &frames);
      genWriteFile(ctx, "sound/" + name + ".ogg", oggBytes(stereo, frames, 1000 + i));
    } else {
      genWriteFile(ctx, "sound/" + name + ".wav", wavBytes(synthEffect(name, r)));
    }
  }
  // The list adds no sounds beyond the built-in ones; it carries the looping list.
  GenBytes list;
  list.u32(0);
  list.u32(sizeof LOOPING_IDS / sizeof LOOPING_IDS[0]);
  for (int id : LOOPING_IDS) list.u32(uint32_t(id));
  // Summed before the marks are appended, so it covers just the two counts and nine ids, 44 bytes.
  uint32_t sum = crcSum(list.bytes.data(), int(list.bytes.size()));
  list.u8(CRC_MARK_A);
  list.u8(CRC_MARK_B);
  list.u32(sum);
  genWriteFile(ctx, "data/sound.bin", list.bytes);
}

}  // namespace

// genSounds is local to this file, so this static object is what makes it reachable from outside.
static GenStep step("30_sounds", genSounds);
