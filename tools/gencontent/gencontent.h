// The sample content generator: each content format is one file of this folder that
// registers its step; steps run in name order, each writing its files into the content folder.
#pragma once

#include <string>
#include <vector>

struct GenContext {
  std::string sourceDir;   // the repository's content/ (readable sources)
  std::string outputDir;   // the build's content folder
  // Path of a file inside the output folder, creating its folder.
  std::string out(const std::string& relative) const;
  std::string source(const std::string& relative) const;
};

using GenStepFn = void (*)(GenContext& ctx);

// Pictures the item types name: the potion's bottle and its liquid (drawn white, tinted by the
// type's layer colour), and for each currency a coin and its white face in "image/weapons.idb"
// and an icon and its white face in "image/icons.idb", the face always the next image.
constexpr int GEN_WEAPON_AXE = 4;      // then the dagger, the staff and the wand
constexpr int GEN_WEAPON_LIGHTER = 8;
constexpr int GEN_WEAPON_BOTTLE = 75;
constexpr int GEN_WEAPON_COINS = 100;  // two images for each of 5000..5008, then 9101
constexpr int GEN_ICON_COINS = 600;    // likewise
constexpr int GEN_ICON_BOTTLE = 620;
constexpr int GEN_ICON_WEAPONS = 624;  // the icons of weapon images 0 .. GEN_HAND_WEAPONS - 1, in order
constexpr int GEN_HAND_WEAPONS = 9;   // the potion's icon and its liquid
constexpr int GEN_CURRENCIES = 10;

struct GenStep {
  GenStep(const char* name, GenStepFn fn);
};

// Writes bytes to a file of the output folder (creating folders); stops the generator on failure.
void genWriteFile(const GenContext& ctx, const std::string& relative, const void* data, size_t size);
void genWriteFile(const GenContext& ctx, const std::string& relative, const std::vector<unsigned char>& bytes);

// Little-endian bytes of a file being built in memory.
struct GenBytes {
  std::vector<unsigned char> bytes;
  void u8(unsigned v) { bytes.push_back(static_cast<unsigned char>(v)); }
  void u16(unsigned v) { u8(v & 0xFF); u8((v >> 8) & 0xFF); }
  void u32(unsigned long v) { u16(unsigned(v & 0xFFFF)); u16(unsigned((v >> 16) & 0xFFFF)); }
  void text(const char* s, size_t size);  // s padded with zero bytes to size (at most size - 1 kept)
  void tag(const char* s) { bytes.insert(bytes.end(), s, s + 4); }
};

// A small deterministic generator for the procedural content, seeded per file from its name so
// that no file depends on the order in which the steps run.
struct GenRandom {
  unsigned long long state;
  explicit GenRandom(const std::string& seedName);
  unsigned next();          // 0 .. 2^32 - 1
  float unit();             // 0 .. 1
  float signedUnit() { return unit() * 2.0f - 1.0f; }
};
