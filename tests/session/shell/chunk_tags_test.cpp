// Chunk tags and the checksum footer of data files.
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/files/file.h"
#include "game/rules/stream/chunk_tags.h"
#include "tests/common/test_support.h"

namespace {
// Exercises chunk tags, the checksum footer, little-endian shorts and the error file, comparing
// raw bytes, return values and error texts. Most data lives in memory files: a write handle is
// filled, then its bytes are checked directly or read back through a second handle opened on the
// same memory, so the reader is closed before the writer. This helper copies those bytes out,
// which lets an image outlive the handle it came from.
std::vector<uint8_t> bytesOf(const qv_file& f) { return {f.data(), f.data() + f.size()}; }
}  // namespace

TEST(ChunkTags, HeaderAndFooterIgnoreCase) {
  qv_file w;
  qv_bufferFile::openForWrite(w, nullptr, 64);
  writeChunkTag("ROOM", w);
  writeChunkTag("room", w);
  writeChunkTag("ROOM", w);
  writeChunkTag("BICH", w);
  w.write("RO", 2);  // a tag cut short by the end of the file
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.data()), 8), "ROOMroom");

  qv_file r;
  qv_bufferFile::openForRead(r, w.data(), w.size());
  // The reads pair with the five writes in order. A header match returns 1 and a footer match
  // returns 0. With a last argument of 0 a wrong header only returns 0, while with 1 it raises the
  // error.
  EXPECT_EQ(readChunkHeader("room", r, 1), 1);
  EXPECT_EQ(readChunkFooter("ROOM", r), 0);
  EXPECT_EQ(readChunkHeader("DECO", r, 0), 0);
  EXPECT_APP_ERROR(readChunkFooter("deco", r), "footer deco no coincide");
  EXPECT_APP_ERROR(readChunkHeader("ROOM", r, 1), "Header ROOM no coincide");
  r.close();
  w.close();
}

TEST(CrcFooter, AbcGoldenBytesAndCheck) {
  qv_file w;
  qv_bufferFile::openForWrite(w, nullptr, 16);
  w.write("abc", 3);
  crcFileAppend(w);
  // Three data bytes, the two marks A9 C4, then the sum as four bytes, lowest first: 0A 08 00 00
  // is 0x080A, or 2058.
  std::vector<uint8_t> expected = {'a', 'b', 'c', 0xA9, 0xC4, 0x0A, 0x08, 0x00, 0x00};
  EXPECT_EQ(bytesOf(w), expected);
  uint32_t sum = 0;
  EXPECT_EQ(crcFileCheck(w.data(), w.size(), &sum), 1);
  EXPECT_EQ(sum, 2058u);
  EXPECT_APP_ERROR(crcFileAppend(w), "Este archivo ya tiene el CRC calculado");
  EXPECT_EQ(w.size(), 9);
  w.close();

  // A reopened file may take a footer again.
  qv_bufferFile::openForWrite(w, nullptr, 16);
  w.write("x", 1);
  crcFileAppend(w);
  EXPECT_EQ(w.size(), 7);
  w.close();
}

TEST(CrcFooter, AnyFlippedByteFailsTheCheck) {
  qv_file w;
  qv_bufferFile::openForWrite(w, nullptr, 64);
  w.write("a small data file with a footer", 31);
  crcFileAppend(w);
  std::vector<uint8_t> image = bytesOf(w);
  w.close();
  // The untouched image has to pass first, or the failures below would prove nothing.
  ASSERT_EQ(crcFileCheck(image.data(), int(image.size())), 1);
  // The loop covers data, marks and stored sum alike, flipping the lowest and then the highest bit
  // of each byte.
  for (size_t i = 0; i < image.size(); i++) {
    for (uint8_t bit : {0x01, 0x80}) {
      std::vector<uint8_t> bad = image;
      bad[i] ^= bit;
      EXPECT_EQ(crcFileCheck(bad.data(), int(bad.size())), 0) << "byte " << i;
    }
  }
}

TEST(CrcFooter, UncheckedOrShortImagesFail) {
  uint32_t sum = 1234;
  // This is the valid "abc" image with only the first mark changed, from A9 to A8.
  const uint8_t noMarks[] = {'a', 'b', 'c', 0xA8, 0xC4, 0x0A, 0x08, 0x00, 0x00};
  EXPECT_EQ(crcFileCheck(noMarks, 9, &sum), 0);
  EXPECT_EQ(sum, 1234u);  // not computed without the marks
  // Empty data sums to 0, so six footer bytes alone form a valid image; five bytes cannot hold a
  // footer.
  const uint8_t justFooter[] = {0xA9, 0xC4, 0, 0, 0, 0};
  EXPECT_EQ(crcFileCheck(justFooter, 6, &sum), 1);
  EXPECT_EQ(sum, 0u);
  EXPECT_EQ(crcFileCheck(justFooter + 1, 5), 0);
  EXPECT_EQ(crcFileCheck(nullptr, 0), 0);
}

TEST(CrcFooter, DataThatLooksLikeAFooterStillGetsOne) {
  // A save may end with these bytes; only a footer appended by us closes the file.
  qv_file w;
  qv_bufferFile::openForWrite(w, nullptr, 16);
  // The last six bytes have the shape of a footer, yet the append must still add its own: 8 + 6 =
  // 14.
  const uint8_t data[] = {1, 2, 0xA9, 0xC4, 7, 7, 7, 7};
  w.write(data, 8);
  crcFileAppend(w);
  ASSERT_EQ(w.size(), 14);
  EXPECT_EQ(crcFileCheck(w.data(), w.size()), 1);
  w.close();
}

TEST(ChunkFiles, ShortsAreLittleEndianAndTheErrorFileIsReplaced) {
  TempWorkDir dir;
  qv_file w;
  qv_bufferFile::openForWrite(w, nullptr, 16);
  const uint16_t values[] = {0x1234, 0xFFFE};
  writeShorts(w, values, 2);
  std::vector<uint8_t> expected = {0x34, 0x12, 0xFE, 0xFF};
  EXPECT_EQ(bytesOf(w), expected);
  qv_file r;
  qv_bufferFile::openForRead(r, w.data(), w.size());
  uint16_t back[2] = {};
  readShorts(r, back, 2);
  EXPECT_EQ(back[0], 0x1234);
  EXPECT_EQ(back[1], 0xFFFE);
  r.close();
  w.close();

  char path[FILE_NAME_MAX];
  qv_fileHard::getAppDataFilename("error.txt", USER_FOLDER, path, sizeof path);
  writeErrorFile("first and longer");
  // The second text is shorter, so any tail left from the first would show in the comparison.
  writeErrorFile("second");
  EXPECT_EQ(readFileBytes(path), "second");
  writeErrorFile(nullptr);
  EXPECT_EQ(readFileBytes(path), "NULL");
}
