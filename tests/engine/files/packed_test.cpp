// Packed data files: round trips through the file object and every kind of damage.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/core/alloc.h"
#include "engine/core/random.h"
#include "engine/files/file.h"
#include "engine/files/packed.h"
#include "tests/common/test_support.h"

namespace {
// Packs data through the file object, reads it back, and damages it at chosen places to see which
// error results. Packing compresses the bytes into a framed zip block, scrambles that block with
// four key bytes stored behind it, and appends the tail QEF1. The helpers expose these stages
// separately, so a test can spoil the block before scrambling and still produce a file that is
// recognised as packed. Damage in a file opened from disk is fatal, whereas the same damage in a
// memory buffer only gives 0 or null.
std::string packed(const std::string& data) {
  qv_file f;
  qv_bufferFile::openForWrite(f, nullptr, 64);
  f.write(data.data(), int(data.size()));
  f.pack();
  std::string out(reinterpret_cast<const char*>(f.data()), size_t(f.size()));
  f.close();
  return out;
}

// The block comes back as an allocation with its length in n; it is copied and released here, so
// callers hold a plain string.
std::string zipped(const std::string& data) {
  int n = 0;
  uint8_t* block = zipBlob(data.data(), int(data.size()), &n);
  std::string out(reinterpret_cast<char*>(block), size_t(n));
  pfree2(block, 0);
  return out;
}

// A packed file around a zip block that may have been damaged before scrambling.
std::string packedBlock(const std::string& block) {
  int n = 0;
  // Damage made before this step sits at a known frame offset once the reader has unscrambled the
  // block. The tail is added after it and stays readable.
  uint8_t* s = scrambleBytes(block.data(), int(block.size()), &n, 0);
  std::string out(reinterpret_cast<char*>(s), size_t(n));
  pfree2(s, 0);
  return out + "QEF1";
}

// Goes through a real file because openRead does the unpacking. It writes into the current folder,
// so callers need a TempWorkDir first.
std::string openedFrom(const std::string& fileBytes) {
  writeFileBytes("data.bin", fileBytes);
  qv_file f;
  EXPECT_EQ(f.openRead("data.bin"), 1);
  std::string out(reinterpret_cast<const char*>(f.data()), size_t(f.size()));
  f.close();
  return out;
}

// Overwrites four existing bytes, lowest first; the string must already reach at + 4.
void putU32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) s[at + size_t(i)] = char(v >> (8 * i));
}
}  // namespace

TEST(Packed, ZipBlockFrame) {
  std::string block = zipped("abc");
  ASSERT_GE(block.size(), 13u);
  // The literal is split before "e" because e is a hex digit and would otherwise become part of
  // the last \x00 escape.
  EXPECT_EQ(block.substr(0, 6), std::string("d\x03\x00\x00\x00" "e", 6));
  // The casts prevent sign extension of bytes above 0x7F, and the top byte is widened to unsigned
  // before its shift by 24.
  uint32_t c = uint8_t(block[6]) | uint8_t(block[7]) << 8 | uint8_t(block[8]) << 16 | uint32_t(uint8_t(block[9])) << 24;
  // The frame is d, a four-byte data length, e, a four-byte stream length, f, the stream, then g:
  // 11 bytes before the stream and one after.
  EXPECT_EQ(block.size(), c + 12);
  EXPECT_EQ(block[10], 'f');
  EXPECT_EQ(block.back(), 'g');
  char out[8];
  uLongf outLen = sizeof out;
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out), &outLen, reinterpret_cast<const Bytef*>(block.data() + 11), c), Z_OK);
  EXPECT_EQ(std::string(out, outLen), "abc");
}

TEST(Packed, PackedFilesReadBackWhole) {
  TempWorkDir dir;
  // A fixed seed gives the same noise in each run, so a failure can be repeated.
  std::mt19937 gen(7);
  std::string noise(100000, 0);
  for (char& ch : noise) ch = char(gen());
  std::vector<std::string> inputs;
  // The lengths 8191 to 8193 would reveal an off-by-one around 8192.
  for (int n : {1, 3, 8191, 8192, 8193, 100000}) {
    std::string s(size_t(n), 0);
    for (int i = 0; i < n; i++) s[size_t(i)] = char('a' + (i * 7 + i / 13) % 26);
    inputs.push_back(s);
  }
  inputs.push_back(noise);  // incompressible: the stream is longer than the data
  for (const std::string& in : inputs) {
    std::string p = packed(in);
    EXPECT_EQ(p.substr(p.size() - 4), "QEF1");
    EXPECT_EQ(openedFrom(p), in) << in.size();
  }
  // Different key bytes each time, both readable.
  std::string a = packed(inputs[2]), b = packed(inputs[2]);
  EXPECT_NE(a, b);
  EXPECT_EQ(openedFrom(a), inputs[2]);
  EXPECT_EQ(openedFrom(b), inputs[2]);
}

TEST(Packed, FilesWithoutTheTailReadAsTheyAre) {
  TempWorkDir dir;
  // The tail alone has no packed content before it, so it is read as ordinary data, just like a
  // text whose tail is incomplete.
  EXPECT_EQ(openedFrom("QEF1"), "QEF1");
  EXPECT_EQ(openedFrom("plain QEF"), "plain QEF");
  EXPECT_EQ(openedFrom(""), "");
  EXPECT_EQ(packed(""), "");  // nothing to pack: left as it is
}

TEST(Packed, DamageStopsWithItsDecodeError) {
  TempWorkDir dir;
  std::string data(5000, 0);
  for (size_t i = 0; i < data.size(); i++) data[i] = char(i * i * 2654435761u >> 13);
  const std::string good = zipped(data);
  const std::string whole = packedBlock(good);
  // Both lambdas change a fresh copy of the good block, so damage does not add up from case to
  // case.
  auto with = [&](size_t at, char byte) {
    std::string s = good;
    s[at] = byte;
    return s;
  };
  auto withU32 = [&](size_t at, uint32_t v) {
    std::string s = good;
    putU32(s, at, v);
    return s;
  };
  // Offsets follow the frame: 1 is the data length, 6 the stream length. The true stream length is
  // the block size less 12, so less 11 moves the expected g one byte past the end. In the cut-out
  // case the last 8 bytes are the key and the tail, so the start still unscrambles correctly and
  // the missing part is what fails.
  struct Case {
    std::string fileBytes;
    const char* text;
  } cases[] = {
      {packedBlock(with(0, 'x')), "Decode error 100"},
      {packedBlock(with(5, 'x')), "Decode error 101"},
      {packedBlock(with(10, 'x')), "Decode error 102"},
      {packedBlock(with(good.size() - 1, 'x')), "Decode error 103"},
      {packedBlock(withU32(1, 0)), "Decode error 200"},
      {packedBlock(withU32(6, 0)), "Decode error 201"},
      {packedBlock(withU32(6, 0x7FFFFFFF)), "Decode error 103"},       // stream past the block
      {packedBlock(withU32(6, uint32_t(good.size()) - 11)), "Decode error 103"},
      {packedBlock(withU32(1, 4999)), "Decode error 205"},
      {packedBlock(withU32(1, 5001)), "Decode error 205"},
      {packedBlock(withU32(1, 0xFFFFFFF0u)), "Decode error 205"},     // no giant allocation
      {packedBlock(with(20, char(good[20] ^ 0x55))), "Decode error 204"},
      {packedBlock(good.substr(0, good.size() / 2)), "Decode error 103"},  // truncated
      {whole.substr(0, 40) + whole.substr(whole.size() - 8), "Decode error 103"},  // middle cut out
      {"xQEF1", "Decode error 103"},
      {std::string(16, 'd') + "QEF1", "Decode error 103"},
  };
  for (const Case& c : cases) {
    writeFileBytes("bad.bin", c.fileBytes);
    qv_file f;
    SCOPED_TRACE(c.text);
    EXPECT_APP_ERROR(f.openRead("bad.bin"), c.text);
    EXPECT_EQ(f.openFlag, 0);
    // Closing here keeps the destructor from raising a second error that would stop the remaining
    // cases.
    if (f.openFlag) f.close();
  }
}

TEST(Packed, BuffersFromOtherPlayersFailSoftly) {
  std::string good = packed("a map piece");
  std::string bad = good;
  // Changing the first scrambled byte spoils the first byte of the frame, while the key and tail
  // stay intact.
  bad[0] = char(bad[0] ^ 1);
  qv_file f;
  qv_bufferFile::openForRead(f, bad.data(), int(bad.size()));
  EXPECT_EQ(f.checkPacked(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()), size_t(f.size())), bad);  // left as it came
  f.close();
  qv_bufferFile::openForRead(f, good.data(), int(good.size()));
  EXPECT_EQ(f.checkPacked(), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()), size_t(f.size())), "a map piece");
  f.close();

  // Carries the length in and, on success, the unpacked length out. The copy after the failed call
  // relies on n being unchanged and on both packed strings having the same length.
  int n = int(bad.size());
  auto* buffer = static_cast<uint8_t*>(palloc(n, "test", false));
  std::memcpy(buffer, bad.data(), size_t(n));
  EXPECT_EQ(qv_file::unencrypt(buffer, &n), nullptr);
  std::memcpy(buffer, good.data(), size_t(n));
  uint8_t* out = qv_file::unencrypt(buffer, &n);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(n)), "a map piece");
  pfree2(out, 0);

  int len = 0;
  EXPECT_EQ(unzipBlob(reinterpret_cast<const uint8_t*>("d"), 1, &len, nullptr), nullptr);
  EXPECT_EQ(unscrambleBytes(buffer, 3, &len), 0);
}

TEST(Packed, ScrambleKeysComeFromTheRandomTable) {
  seedRnd(10);
  int n = 0;
  // Zero bytes as input make the output show the key sums themselves. Five data bytes and four key
  // bytes give 9.
  uint8_t* s = scrambleBytes("\0\0\0\0\0", 5, &n, 0);
  ASSERT_EQ(n, 9);
  // Seeding again replays the same draws, so k holds the key the call above used.
  seedRnd(10);
  uint8_t k[4];
  for (uint8_t& b : k) b = uint8_t(rnd(255));
  EXPECT_EQ(std::memcmp(s + 5, k, 4), 0);
  // Running sums of the key, byte by byte.
  EXPECT_EQ(s[0], k[0]);
  EXPECT_EQ(s[1], uint8_t(k[0] + k[1]));
  // The fifth byte starts the key over. Sums wrap at 256: keys 200 and 100 would give 44 as the
  // second byte.
  EXPECT_EQ(s[4], uint8_t(k[0] + k[1] + k[2] + k[3] + k[0]));
  pfree2(s, 0);
}

TEST(PackedDeathTest, DamagedLocalFileEndsTheProgram) {
  TempWorkDir dir;
  writeFileBytes("bad.bin", "xQEF1");
  // The statement runs in a child process, so removing the throwing handler there does not affect
  // other tests. Without it the error ends the program with code 255 and its text on the error
  // output.
  EXPECT_EXIT(
      {
        removeAppErrorThrow();
        qv_file f;
        f.openRead("bad.bin");
      },
      testing::ExitedWithCode(255), "App error: Decode error 103");
}
