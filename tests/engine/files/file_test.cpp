// The file object: one exchange routine both ways, bounded reads, growth, misuse and the
// per-user folder.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/core/error.h"
#include "engine/core/alloc.h"
#include "engine/files/file.h"
#include "tests/common/test_support.h"

namespace {
// Checks the file object in its memory and disk modes, mostly by writing values, reading them back
// and comparing bytes, positions and return codes. One exchange routine serves both directions,
// with the open mode deciding which way the data flows, and pointers travel as indices into a
// shared table of slots. Misuse is expected to raise a fatal error with a set text, while bad data
// or missing files give 0. Tests that touch the disk first enter a temporary working folder,
// because the file names are relative.
struct Slot {
  uint8_t raw[20];
};

// Has a member for each kind of exchange call. The members start at zero, so a value found after
// loading must have come from the file.
struct Record {
  uint8_t u8 = 0;
  int8_t i8 = 0;
  uint16_t u16 = 0;
  int16_t i16 = 0;
  uint32_t u32 = 0;
  int32_t i32 = 0;
  float f = 0;
  uint32_t words[3] = {};
  float floats[2] = {};
  uint16_t shorts[2] = {};
  char bytes[5] = {};
  Slot* ptrs[2] = {};
};

// Table that stored pointers refer to: &slots[3] is written as the number 3.
Slot slots[8];

// One routine loads and saves the record, by the file's mode.
int exchangeRecord(qv_file& f, Record& r) {
  // The order of these calls is the file layout. Nothing in the data names a field, so moving one
  // call shifts what follows and makes older data unreadable.
  f.exchange(r.u8);
  f.exchange(r.i8);
  f.exchange(r.u16);
  f.exchange(r.i16);
  f.exchange(r.u32);
  f.exchange(r.i32);
  f.exchange(r.f);
  f.exchangeU32s(r.words, 3);
  f.exchangeF32s(r.floats, 2);
  f.exchangeU16s(r.shorts, 2);
  f.exchangeBytes(r.bytes, 5);
  // The last two arguments are the number of pointers and the number of table entries. Only this
  // result is returned, so a bad index makes the whole exchange report 0.
  return f.exchangePointers(reinterpret_cast<void**>(r.ptrs), slots, sizeof(Slot), 2, 8);
}

// Measures from start to end, so the result covers what was written, not the spare capacity or the
// current position.
std::string contents(const qv_file& f) { return std::string(reinterpret_cast<const char*>(f.data()), size_t(f.end - f.start)); }

// The bytes must outlive the file: a string that is kept, or a literal.
void openBytes(qv_file& f, const std::string& bytes) { ASSERT_EQ(qv_bufferFile::openForRead(f, bytes.data(), int(bytes.size())), 1); }
// A literal passed to the string overload would become a temporary that dies while the file still
// points into it. Binding the array itself avoids that and keeps embedded zero bytes; N - 1 leaves
// out the terminator.
template <size_t N>
void openBytes(qv_file& f, const char (&literal)[N]) {
  ASSERT_EQ(qv_bufferFile::openForRead(f, literal, int(N - 1)), 1);
}
}  // namespace

TEST(File, OneExchangeRoutineWritesAndReadsEveryField) {
  Record out;
  out.u8 = 250;
  out.i8 = -3;
  out.u16 = 0xBEEF;
  out.i16 = -2;
  out.u32 = 0x01020304;
  out.i32 = -100000;
  out.f = 1.5f;
  out.words[2] = 7;
  out.floats[1] = -0.25f;
  out.shorts[0] = 9;
  std::memcpy(out.bytes, "abcde", 5);
  out.ptrs[0] = nullptr;
  out.ptrs[1] = &slots[3];

  qv_file f;
  // The starting size of 8 is smaller than the record, so the buffer has to grow in the middle of
  // the exchange.
  ASSERT_EQ(qv_bufferFile::openForWrite(f, nullptr, 8), 1);
  ASSERT_EQ(exchangeRecord(f, out), 1);
  std::string bytes = contents(f);
  f.close();
  // The sum is 55 bytes: fields are packed one after another, without the padding the struct has
  // in memory.
  ASSERT_EQ(bytes.size(), 1 + 1 + 2 + 2 + 4 + 4 + 4 + 12 + 8 + 4 + 5 + 8u);
  EXPECT_EQ(bytes.substr(4, 2), std::string("\xFE\xFF", 2));           // i16 little-endian
  EXPECT_EQ(bytes.substr(6, 4), std::string("\x04\x03\x02\x01", 4));   // u32 little-endian
  // A null pointer is stored as 0xFFFFFFFF, and the second pointer as its index, 3.
  EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string("\xFF\xFF\xFF\xFF\x03\x00\x00\x00", 8));

  Record in;
  // Starts as non-null so that the null read back must have been stored by the exchange.
  in.ptrs[0] = &slots[1];
  openBytes(f, bytes);
  ASSERT_EQ(exchangeRecord(f, in), 1);
  EXPECT_TRUE(f.eof());
  f.close();
  EXPECT_EQ(in.u8, 250);
  EXPECT_EQ(in.i8, -3);
  EXPECT_EQ(in.u16, 0xBEEF);
  EXPECT_EQ(in.i16, -2);
  EXPECT_EQ(in.u32, 0x01020304u);
  EXPECT_EQ(in.i32, -100000);
  EXPECT_EQ(in.f, 1.5f);
  EXPECT_EQ(in.words[2], 7u);
  EXPECT_EQ(in.floats[1], -0.25f);
  EXPECT_EQ(in.shorts[0], 9);
  EXPECT_EQ(std::string(in.bytes, 5), "abcde");
  EXPECT_EQ(in.ptrs[0], nullptr);
  EXPECT_EQ(in.ptrs[1], &slots[3]);
}

TEST(File, PointerIndicesOutsideTheTableAreRefused) {
  // With 8 entries the highest valid index is 7, so 8 is the first to refuse. 0xFFFFFFFE is next
  // to the null marker but is not null.
  struct Case {
    uint32_t stored;
  } cases[] = {{8}, {9}, {0x7FFFFFFF}, {0xFFFFFFFE}};
  for (const Case& c : cases) {
    std::string bytes(4, 0);
    // Lays the number out lowest byte first: 9 becomes 09 00 00 00.
    for (int i = 0; i < 4; i++) bytes[size_t(i)] = char(c.stored >> (8 * i));
    qv_file f;
    openBytes(f, bytes);
    Slot* p = nullptr;
    EXPECT_EQ(f.exchangePointers(reinterpret_cast<void**>(&p), slots, sizeof(Slot), 1, 8), 0) << c.stored;
    EXPECT_EQ(f.damaged, 1);
    EXPECT_EQ(p, nullptr);
    f.close();
  }
  // Writing a pointer that is not in the table is refused the same way.
  qv_file f;
  qv_bufferFile::openForWrite(f, nullptr, 16);
  Slot outside;
  Slot* p = &outside;
  EXPECT_EQ(f.exchangePointers(reinterpret_cast<void**>(&p), slots, sizeof(Slot), 1, 8), 0);
  EXPECT_EQ(f.damaged, 1);
  // An element size of zero is a mistake in the calling code, not in the data, so it is fatal
  // instead of returning 0.
  EXPECT_APP_ERROR(f.exchangePointers(reinterpret_cast<void**>(&p), slots, 0, 1, 8), "exchange var size zero");
  f.close();
}

TEST(File, ReadsStayInsideTheData) {
  qv_file f;
  openBytes(f, "abcdef");
  char buf[8];
  // The size includes the terminator: three characters are taken and the position moves to 3. A
  // full buffer counts as success even though no terminator was found in the data.
  EXPECT_EQ(f.readString(buf, 4), 1);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(f.tell(), 3);
  // Room for the terminator alone gives an empty string and uses up no data, which is why "def" is
  // still there below.
  EXPECT_EQ(f.readString(buf, 1), 1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(f.readString(buf, 0), 0);
  EXPECT_EQ(f.readString(buf, 8), 0);  // ran out before a terminator
  EXPECT_STREQ(buf, "def");
  EXPECT_EQ(f.readU32(), 0u);
  EXPECT_EQ(f.read(buf, 8), 0);

  // Positions are held within 0 to 6, the length of the data. The skip rows continue from the row
  // before: -99 from 6 stops at 0, and 0x7FFFFFFF from 4 must end at 6 although the plain int sum
  // would overflow.
  struct Move {
    const char* what;
    int arg;
    int expected;
  } moves[] = {{"seek", 2, 2},        {"seek", -5, 0},       {"seek", 99, 6},
               {"seekFromEnd", 1, 5}, {"seekFromEnd", 9, 0}, {"seekFromEnd", -4, 6},
               {"skip", -99, 0},      {"skip", 4, 4},        {"skip", 0x7FFFFFFF, 6}};
  f.seek(0);
  for (const Move& m : moves) {
    std::string w = m.what;
    if (w == "seek") f.seek(m.arg);
    else if (w == "seekFromEnd") f.seekFromEnd(m.arg);
    else f.skip(m.arg);
    EXPECT_EQ(f.tell(), m.expected) << w << " " << m.arg;
  }
  f.seek(2);
  EXPECT_EQ(f.readBom(), 0);
  EXPECT_EQ(f.tell(), 0);  // back to the start, not to where it was
  f.close();

  openBytes(f, "ROOM");
  // Unlike a failed readBom, a failed readTag still moves past the four bytes.
  EXPECT_EQ(f.readTag("ROOT"), 0);
  EXPECT_EQ(f.tell(), 4);
  f.close();
  openBytes(f, "\xFF\xFEz");
  EXPECT_EQ(f.readBom(), 1);
  EXPECT_EQ(f.readU8(), 'z');
  f.close();
}

TEST(File, GrowsInStepsOf256KiB) {
  TempWorkDir dir;
  std::string big(300000, 'x');
  qv_file f;
  ASSERT_EQ(f.openWrite("big.bin", 16384), 1);
  f.write(big.data(), int(big.size()));
  // 16384 + 2 * 262144 = 540672; a single step would reach only 278528, short of the 300000 bytes.
  EXPECT_EQ(f.capacity, 540672);
  // Writing after a seek back replaces a byte in place and does not shorten the file.
  f.seek(10);
  f.writeU8('y');
  EXPECT_EQ(f.size(), 300000);
  ASSERT_EQ(f.close(), 1);
  big[10] = 'y';
  EXPECT_EQ(readFileBytes("big.bin"), big);
  EXPECT_FALSE(std::filesystem::exists("big.bin.tmp"));

  // A caller's buffer that is outgrown is copied, never released by the file.
  uint8_t own[4];
  ASSERT_EQ(qv_bufferFile::openForWrite(f, own, 4), 1);
  // Five letters and the terminator make 6 bytes, too many for the 4 in own, so the file moves to
  // a buffer it must release itself.
  f.writeString("hello", true);
  EXPECT_EQ(f.ownsBuffer, 1);
  EXPECT_EQ(contents(f), std::string("hello\0", 6));
  f.close();
  EXPECT_EQ(f.openWrite("x", 0), 0);
  EXPECT_EQ(qv_bufferFile::openForRead(f, nullptr, 3), 0);
  EXPECT_EQ(qv_bufferFile::openForRead(f, own, -1), 0);
}

TEST(File, MisuseIsFatal) {
  qv_file f;
  char c;
  // The same object is used after each expected error, so a refused call must leave the file's
  // state as it was.
  EXPECT_APP_ERROR(f.read(&c, 1), "Attemting to access a non-opened file");
  EXPECT_APP_ERROR(f.tell(), "Attemting to access a non-opened file");
  EXPECT_APP_ERROR(f.close(), "Attemting to access a non-opened file");
  openBytes(f, "abc");
  EXPECT_APP_ERROR(f.writeU8(1), "Attemting to write in file opened for read");
  EXPECT_APP_ERROR(openBytes(f, "x"), "file already opened");
  EXPECT_APP_ERROR(f.openWrite("x"), "file already opened");
  EXPECT_APP_ERROR(qv_fileHard::read(f, &c, 1), "using buffer function for disk file");
  f.close();
  qv_bufferFile::openForWrite(f, nullptr, 4);
  EXPECT_APP_ERROR(f.readU8(), "Attemting to read in file opened for write");
  f.close();
  {
    auto* leaked = new qv_file;
    openBytes(*leaked, "abc");
    // The error text quotes the name, which is filled in by hand because this file was opened from
    // memory.
    std::snprintf(leaked->name, sizeof leaked->name, "left.bin");
    EXPECT_APP_ERROR(delete leaked, "file destroyed when still opened: left.bin");
  }
}

// A loader that stops with its own fatal text while its file is open must report that text,
// not a second error raised by the file's destruction during the unwind.
TEST(File, FatalErrorWithAnOpenFileReportsItsOwnText) {
  // In C++, an exception that leaves a destructor during an unwind ends the program, so the
  // destructor has to stay silent here, unlike in the plain delete above.
  auto loader = [] {
    qv_file f;
    qv_bufferFile::openForWrite(f, nullptr, 16);
    appError("map is damaged");
  };
  EXPECT_APP_ERROR(loader(), "map is damaged");
}

TEST(File, DiskModeStreamsTheSameOperations) {
  TempWorkDir dir;
  qv_file f;
  ASSERT_EQ(qv_fileHard::openWrite(f, "disk.bin"), 1);
  f.writeU32(0xA1B2C3D4);
  f.writeString("tail", true);
  EXPECT_APP_ERROR(f.readU8(), "Attemting to read in file opened for write");
  ASSERT_EQ(f.close(), 1);
  ASSERT_EQ(qv_fileHard::openRead(f, "disk.bin"), 1);
  // Four bytes for the number, four for "tail" and one for its terminator.
  EXPECT_EQ(f.size(), 9);
  EXPECT_EQ(f.readU32(), 0xA1B2C3D4u);
  // From position 4 this moves to 6, the "i" of "tail".
  f.skip(2);
  EXPECT_EQ(f.readU8(), 'i');
  f.seekFromEnd(1);
  EXPECT_EQ(f.readU8(), 0);
  EXPECT_TRUE(f.eof());
  EXPECT_EQ(f.readU32(), 0u);
  EXPECT_APP_ERROR(f.checkPacked(), "using disk function for buffer file");
  f.close();
  EXPECT_EQ(qv_fileHard::openRead(f, "missing.bin"), 0);
}

TEST(File, WholeFilesInTheWorkingFolder) {
  TempWorkDir dir;
  char out[64];
  // While the working folder can be written, the name comes back unchanged, and the probe file
  // used to find that out must be gone afterwards.
  EXPECT_STREQ(qv_fileHard::getAppDataFilename("config.cfg", "morvak", out, sizeof out), "config.cfg");
  EXPECT_FALSE(std::filesystem::exists("fls.bin"));
  EXPECT_APP_ERROR(qv_fileHard::getAppDataFilename("a", "morvak", out, 0), "passing 0 bytes in getAppDataFilename");

  writeFileBytes("empty.bin", "");
  qv_file f;
  f.setFolder("morvak");
  ASSERT_EQ(f.openRead("empty.bin"), 1);
  EXPECT_EQ(f.size(), 0);
  EXPECT_TRUE(f.eof());
  f.close();
  EXPECT_EQ(f.openRead("missing.bin"), 0);
  EXPECT_EQ(f.openRead("."), 0);  // a folder is not a file

  // The missing save folder is created on the way. Deleting the file later leaves the folder, and
  // a second delete reports 0.
  ASSERT_EQ(f.openWrite("save/game_1.sav"), 1);
  f.writeString("slot", false);
  ASSERT_EQ(f.close(), 1);
  EXPECT_EQ(readFileBytes("save/game_1.sav"), "slot");
  EXPECT_EQ(deleteAppDataFile("save/game_1.sav"), 1);
  EXPECT_FALSE(fileExists("save/game_1.sav"));
  EXPECT_TRUE(fileExists("save"));
  EXPECT_EQ(deleteUserFile("save/game_1.sav"), 0);
}

TEST(File, FallsBackToTheDataFolderWhenTheWorkingFolderIsReadOnly) {
  TempWorkDir dir;
  // The probe cannot be created where a folder of its name stands, whoever runs the test.
  std::filesystem::create_directory("fls.bin");
  std::string data = dir.path + "/xdg";
  // The old values are copied into strings because setenv and unsetenv may invalidate the pointers
  // from getenv.
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  std::string keepXdg = oldXdg ? oldXdg : "";
  const char* oldHome = std::getenv("HOME");
  std::string keepHome = oldHome ? oldHome : "";

  setenv("XDG_DATA_HOME", data.c_str(), 1);
  // Has to follow each change of these variables, before the next lookup, so that a profile folder
  // found earlier is not used again.
  freeProfileFolder();
  char out[FILE_NAME_MAX];
  EXPECT_EQ(std::string(qv_fileHard::getAppDataFilename("config.cfg", "morvak", out, sizeof out)),
            data + "/morvak/config.cfg");
  EXPECT_TRUE(std::filesystem::is_directory(data + "/morvak"));

  qv_file f;
  f.setFolder("morvak");
  ASSERT_EQ(f.openWrite("save/game_2.sav"), 1);
  f.writeU8('s');
  ASSERT_EQ(f.close(), 1);
  EXPECT_EQ(readFileBytes(data + "/morvak/save/game_2.sav"), "s");
  // Reading with the same relative name must find the file in the data folder, not look in the
  // working folder.
  ASSERT_EQ(f.openRead("save/game_2.sav"), 1);
  EXPECT_EQ(f.readU8(), 's');
  f.close();
  EXPECT_EQ(deleteUserFile("save/game_2.sav"), 1);
  EXPECT_FALSE(fileExists((data + "/morvak/save/game_2.sav").c_str()));

  // Without XDG_DATA_HOME the data folder is .local/share under HOME.
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", (dir.path + "/home").c_str(), 1);
  freeProfileFolder();
  // With a null buffer the name is returned in a block the caller releases, and a size of 0 is
  // then allowed.
  char* copy = qv_fileHard::getAppDataFilename("retos.bin", "morvak", nullptr, 0);
  EXPECT_EQ(std::string(copy), dir.path + "/home/.local/share/morvak/retos.bin");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path + "/home/.local/share/morvak"));
  pfree2(copy, 0);

  // The environment belongs to the whole process, so it is put back for the tests that follow. If
  // the variable was not set before, it stays unset.
  if (oldXdg) setenv("XDG_DATA_HOME", keepXdg.c_str(), 1);
  setenv("HOME", keepHome.c_str(), 1);
  freeProfileFolder();
}
