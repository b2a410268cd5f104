// Image databases: the save/open round trip, the disk pixel order, the registry and the
// fatal table of damaged files.
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/idb_writer.h"
#include "engine/core/alloc.h"
#include "engine/files/file.h"
#include "engine/render/idb.h"
#include "tests/common/test_support.h"

namespace {

// Builds small image databases in memory or as files in a temporary directory, hands them to t_idb
// and compares what comes back with what went in. Sources pass through writeIdbBytes or
// writeIdbFile, loadBytes or open reads them, and saveBytes with expectSame closes the round trip.
// The damaged-file cases start from a valid file and change one field or cut its tail, so a fatal
// error has a single cause. The threaded tests switch idbDeferredMode to 1 before the loader
// starts and back to 0 once it has joined. The last two tests cover TGA pictures and the texture
// colour list.
t_idbSource twoByOne(uint32_t bpp) {
  t_idbSource s;
  // The three-byte list is this one without its fourth bytes, 4 and 8, so both variants hold the
  // same colours and one pattern, 3 2 1, can be sought in either file.
  if (bpp == 4) s.addTexture(2, 1, 4, {1, 2, 3, 4, 5, 6, 7, 8});
  else s.addTexture(2, 1, 3, {1, 2, 3, 5, 6, 7});
  // The arguments are the texture's index, then left, top, right and bottom in texels; right and
  // bottom are exclusive, so 0, 0, 2, 1 covers the whole texture.
  s.addImage(0, 0, 0, 2, 1);
  return s;
}

// Two textures of different sizes (one noisy, so deflate cannot shrink it), three images, two
// animations.
t_idbSource mixedSource() {
  t_idbSource s;
  std::vector<uint8_t> a(16 * 8 * 4), b(5 * 3 * 3);
  uint32_t r = 12345;
  // A generator with a fixed seed gives the same noise on every run. Bits 16 to 23 are taken
  // because the low bits of such a generator repeat after a few steps.
  for (auto& v : a) v = uint8_t((r = r * 1103515245 + 12345) >> 16);
  for (size_t i = 0; i < b.size(); i++) b[i] = uint8_t(i * 7);
  s.addTexture(16, 8, 4, a);
  s.addTexture(5, 3, 3, b);
  s.addImage(0, 0, 0, 8, 8);
  // Covers the right half of the first texture, rows 2 to 5, so left and top differ from zero and
  // a mix-up of the sides would show.
  s.addImage(0, 8, 2, 16, 6);
  s.addImage(1, 1, 0, 5, 3);
  s.addAnimation({0, 1, 2});
  s.addAnimation({2});
  return s;
}

// Loads a database from memory. Swap must be true for bytes made by writeIdbBytes, which are in
// disk order, and false for bytes from saveBytes. The label is the name that the damage message
// ends with. The error is thrown on after the close, so EXPECT_APP_ERROR in the caller still sees
// it.
void loadBytes(t_idb& idb, const std::vector<uint8_t>& bytes, bool swap, const char* label = "test.idb") {
  qv_file f;
  qv_bufferFile::openForRead(f, bytes.data(), int(bytes.size()));
  try {
    idb.load(f, false, label, true, swap);
  } catch (const AppErrorException&) {
    f.close();  // an open file object may not be destroyed
    throw;
  }
  f.close();
}

// Saves into a memory file and copies the bytes out before the close, so the result does not
// depend on the file's buffer. The pixels are written as they stand in memory, which is why such
// bytes are loaded again without the swap.
std::vector<uint8_t> saveBytes(t_idb& idb, bool compress) {
  qv_file f;
  qv_bufferFile::openForWrite(f, nullptr, 1024);
  idb.save(f, compress);
  std::vector<uint8_t> out(f.data(), f.data() + f.size());
  f.close();
  return out;
}

// Copies the texture's pixels: a 5 x 3 texture of 3 bytes per pixel gives 45 bytes. It needs data
// to be still in memory, so it cannot be used once an upload has released the pixels.
std::vector<uint8_t> pixels(const t_texture& t) {
  return std::vector<uint8_t>(t.data, t.data + size_t(t.width) * t.height * textureBytesPerPixel(t));
}

// Compares two databases list by list. The counts are asserted before each loop because the loop
// indexes both lists by the first one's count. A failed ASSERT leaves only this function; the
// calling test goes on.
void expectSame(t_idb& a, t_idb& b) {
  ASSERT_EQ(a.textures.count, b.textures.count);
  for (int i = 0; i < a.textures.count; i++) {
    EXPECT_EQ(a.textures.list[i].width, b.textures.list[i].width);
    EXPECT_EQ(a.textures.list[i].bpp, b.textures.list[i].bpp);
    EXPECT_EQ(pixels(a.textures.list[i]), pixels(b.textures.list[i])) << "texture " << i;
  }
  ASSERT_EQ(a.imgs.count, b.imgs.count);
  for (int i = 0; i < a.imgs.count; i++) {
    const t_img &x = a.imgs.list[i], &y = b.imgs.list[i];
    EXPECT_EQ(x.u0, y.u0);
    EXPECT_EQ(x.v1, y.v1);
    EXPECT_EQ(x.right, y.right);
    // Each database has its own texture array, so the raw pointers differ; subtracting the start
    // of the list turns them into indices that can be compared.
    EXPECT_EQ(x.texture - a.textures.list, y.texture - b.textures.list);
  }
  ASSERT_EQ(a.limgs.count, b.limgs.count);
  for (int i = 0; i < a.limgs.count; i++) {
    ASSERT_EQ(a.limgs.list[i].frameCount, b.limgs.list[i].frameCount);
    for (uint32_t k = 0; k < a.limgs.list[i].frameCount; k++)
      EXPECT_EQ(a.limgs.list[i].frames[k].image, b.limgs.list[i].frames[k].image);
  }
}

// Checks both halves of the colour order: the file must contain blue, green, red, and loading with
// the swap must give back the red, green, blue that the source was given.
TEST(Idb, DiskFilesHoldBlueGreenRedAndAreSwappedOnLoading) {
  for (uint32_t bpp : {4u, 3u}) {
    std::vector<uint8_t> bytes = writeIdbBytes(twoByOne(bpp), false);
    // The writer stores disk order: the first pixel's bytes appear as 03 02 01.
    const uint8_t bgr[] = {3, 2, 1};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), bgr, bgr + 3), bytes.end());
    t_idb idb = {};
    loadBytes(idb, bytes, true);
    std::vector<uint8_t> want = bpp == 4 ? std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}
                                         : std::vector<uint8_t>{1, 2, 3, 5, 6, 7};
    EXPECT_EQ(pixels(idb.textures.list[0]), want) << bpp;
    if (bpp == 4) {
      // The second pixel's bytes are 5, 6, 7, 8, and the result has alpha in the top byte, then
      // red, green and blue: 0x08050607.
      EXPECT_EQ(getTexturePixel(idb.textures.list[0], 1, 0), 0x08050607u);
    }
    idb.free(true);
  }
  // A texture wide enough for the swap's long steps, and a few pixels past them: every pixel
  // comes back as written, in both pixel sizes.
  for (uint32_t bpp : {4u, 3u}) {
    // An odd width leaves a remainder for any step of an even number of pixels: steps of 8 leave
    // 3, steps of 16 leave 11.
    const uint32_t width = 203;
    std::vector<uint8_t> rgba(width * bpp);
    // i * 7 alone repeats every 256 bytes; the i / 5 term breaks that period, so a block copied to
    // the wrong place is noticed.
    for (size_t i = 0; i < rgba.size(); i++) rgba[i] = uint8_t(i * 7 + i / 5);
    t_idbSource src;
    src.addTexture(width, 1, bpp, rgba);
    src.addImage(0, 0, 0, int(width), 1);
    for (bool compress : {false, true}) {
      SCOPED_TRACE(testing::Message() << bpp << " " << compress);
      t_idb idb = {};
      loadBytes(idb, writeIdbBytes(src, compress), true);
      EXPECT_EQ(pixels(idb.textures.list[0]), rgba);
      idb.free(true);
    }
  }
}

// Loads disk-order bytes with the swap, saves the result, loads that without the swap and compares
// the two databases, with and without compression.
TEST(Idb, SaveThenLoadWithoutSwapGivesTheSameDatabase) {
  for (bool compress : {false, true}) {
    for (const t_idbSource& src : {mixedSource(), twoByOne(4)}) {
      t_idb first = {};
      loadBytes(first, writeIdbBytes(src, false), true);
      std::vector<uint8_t> saved = saveBytes(first, compress);
      t_idb second = {};
      loadBytes(second, saved, false);
      expectSame(first, second);
      // Saving the second database must give the same bytes again. This also covers stored fields
      // that expectSame does not compare.
      EXPECT_EQ(saveBytes(second, compress), saved);
      first.free(true);
      second.free(true);
    }
  }
}

// The source has three images, so 3 is the first index past the end. A valid index gives a pointer
// into the database's own list, not a copy.
TEST(Idb, GetImageOutsideTheListIsNull) {
  t_idb idb = {};
  loadBytes(idb, writeIdbBytes(mixedSource(), false), true);
  EXPECT_EQ(idb.getImage(3), nullptr);
  EXPECT_EQ(idb.getImage(-1), nullptr);
  EXPECT_EQ(idb.getImage(2), &idb.imgs.list[2]);
  idb.free(true);
}

TEST(Idb, RegistryRefusesTheSamePathTwiceAndTheOneTooMany) {
  TempWorkDir dir;
  ASSERT_TRUE(writeIdbFile("a.idb", twoByOne(4), false));
  t_idb a = {}, b = {};
  // A missing file is an ordinary failure with result 0, and the same object can be opened
  // afterwards. Only a path that is already open, or a full registry, is fatal here.
  EXPECT_EQ(a.open("missing.idb", false, false), 0);
  ASSERT_EQ(a.open("a.idb", false, false), 1);
  EXPECT_STREQ(getIdbName(&a), "a.idb");
  EXPECT_APP_ERROR(b.open("a.idb", false, false), "Idb ya ha sido cargada");
  a.free(true);
  EXPECT_EQ(getIdbName(&a), nullptr);

  // One object more than the registry holds. Each gets a file of its own, because a repeated path
  // would be refused for the other reason.
  std::vector<t_idb> many(IDB_MAX + 1);
  for (int i = 0; i <= IDB_MAX; i++) {
    std::string name = "db" + std::to_string(i) + ".idb";
    ASSERT_TRUE(writeIdbFile(name, twoByOne(4), false));
    if (i < IDB_MAX) ASSERT_EQ(many[i].open(name.c_str(), false, false), 1);
    else EXPECT_APP_ERROR(many[i].open(name.c_str(), false, false), "Excedido numero máximo de Idb abiertas");
  }
  // The refused database took no place, so the count stands at the limit and only the first
  // IDB_MAX objects are freed.
  EXPECT_EQ(openIdbCount(), IDB_MAX);
  for (int i = 0; i < IDB_MAX; i++) many[i].free(true);
  EXPECT_EQ(openIdbCount(), 0);
}

TEST(Idb, OverwrittenGuardIsFatalOnRelease) {
  t_idb idb = {};
  loadBytes(idb, writeIdbBytes(twoByOne(4), false), true);
  // Overwrites the guard bytes as a stray write into the object would; free has to notice the
  // change and raise the error.
  std::memcpy(idb.guard, "xbcd", 4);
  EXPECT_APP_ERROR(idb.free(true), "idb mem fail");
}

// The loading thread frees a database and its memory right after the deferred release, as a
// font's release does; the main thread releases the textures later, from what the release
// carried (AddressSanitizer would see a read of the freed database).
TEST(Idb, ADeferredReleaseOutlivesTheFreedDatabase) {
  TempWorkDir dir;
  t_idbSource src;
  src.addTexture(4, 4, 4, std::vector<uint8_t>(64, 90));
  src.addImage(0, 0, 0, 4, 4);
  ASSERT_TRUE(writeIdbFile("font.idb", src, true));
  // Taken before the loader allocates anything, so that the comparison at the end shows whether
  // the database, its texture list and its pixels were all given back.
  int blocks = allocStats().count;
  idbDeferredMode.store(1, std::memory_order_release);
  std::atomic<int> done{0};
  std::thread loader([&done] {
    auto* db = static_cast<t_idb*>(palloc(sizeof(t_idb), "test: idb of a font", true));
    db->open("font.idb", false, false);
    db->free(true);
    // Fills the object with a pattern before its memory goes back, so a late read through it would
    // find useless pointers instead of values that still look right.
    std::memset(static_cast<void*>(db), 0xDD, sizeof(t_idb));
    pfree2(db, 0);
    // The release store pairs with the acquire load in the loop below: once the main thread sees
    // 1, it also sees everything the loader wrote before it.
    done.store(1, std::memory_order_release);
  });
  // The main loop takes the upload; the release is taken only once the database is gone.
  while (!done.load(std::memory_order_acquire)) {
    uploadPendingIdb();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  loader.join();
  // Runs after the join, when the database object no longer exists, so the texture release has to
  // work from its own record.
  freePendingIdb();
  idbDeferredMode.store(0, std::memory_order_release);
  EXPECT_EQ(openIdbCount(), 0);
  EXPECT_EQ(allocStats().count, blocks) << "the textures' list and pixels went with the release";
}

// The loading thread reads and unpacks the next database while the main thread has not yet taken
// the one before: only the hand-over of the second waits for the first. Both reach the main
// thread, one at a time, in the order opened.
TEST(Idb, TheNextDatabaseIsUnpackedWhileTheOneBeforeWaitsForItsUpload) {
  TempWorkDir dir;
  t_idbSource first, second;
  first.addTexture(4, 4, 4, std::vector<uint8_t>(64, 90));
  first.addImage(0, 0, 0, 4, 4);
  second.addTexture(8, 2, 4, std::vector<uint8_t>(64, 40));
  // Two textures of different pixel sizes, with the only image on the second one, so the test can
  // check that the image still points at index 1 after the hand-over.
  second.addTexture(2, 2, 3, std::vector<uint8_t>(12, 7));
  second.addImage(1, 0, 0, 2, 2);
  ASSERT_TRUE(writeIdbFile("first.idb", first, true));
  ASSERT_TRUE(writeIdbFile("second.idb", second, true));
  // Both objects are declared before the thread and used by it through references, so they must
  // live until the join.
  t_idb a{}, b{};
  idbDeferredMode.store(1, std::memory_order_release);
  std::atomic<int> opened{0};
  std::thread loader([&] {
    a.open("first.idb", false, false);
    opened.store(1, std::memory_order_release);
    b.open("second.idb", false, false);
    opened.store(2, std::memory_order_release);
  });
  while (opened.load(std::memory_order_acquire) == 0) std::this_thread::yield();
  // Nothing is served until the second database holds its pixels (a bound, not a timing: a
  // loader that waits first never gets there).
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The loader fills b while this thread polls it, so the count is read through atomic_ref; a
  // plain read could be moved out of the loop by the compiler.
  auto unpacked = [&b] { return std::atomic_ref<int>(b.textures.count).load(std::memory_order_acquire) == 2; };
  while (!unpacked() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  // EXPECT rather than ASSERT, here and on the next check: leaving the test before the join would
  // destroy a running std::thread, which ends the process.
  EXPECT_TRUE(unpacked()) << "the second database waited for the first's upload before being read";
  EXPECT_EQ(opened.load(), 1) << "the second was handed over while the first was pending";
  while (opened.load(std::memory_order_acquire) != 2) {
    uploadPendingIdb();
    std::this_thread::yield();
  }
  loader.join();
  // The value 2 says that the second open has returned, not that its upload was taken, so one more
  // call serves whatever is still pending.
  uploadPendingIdb();
  idbDeferredMode.store(0, std::memory_order_release);
  EXPECT_EQ(openIdbCount(), 2);
  ASSERT_EQ(b.imgs.count, 1);
  EXPECT_EQ(b.getImage(0)->texture, &b.textures.list[1]);
  a.free(true);
  b.free(true);
  EXPECT_EQ(openIdbCount(), 0);
}

// Offsets in a one-texture 2 x 1 RGBA file: the texture record starts at 12.
constexpr size_t TEX_TAG = 12, TEX_WIDTH = 24, TEX_BPP = 36, TEX_DATA = 40;
// 40 + 8 pixel bytes + 4 tag bytes = 52.
constexpr size_t TEX_END = TEX_DATA + 8 + 4;           // after "tex "
constexpr size_t TEXL_END = TEX_END + 4;               // after "texl"
constexpr size_t IMGS_COUNT = TEXL_END + 4;
// With the image count at 60 this comes to 104.
constexpr size_t IMG_TEXTURE = IMGS_COUNT + 4 + 4 + 4 + 16 + 16;
// 60 + 4 + 48 + 4 + 4 = 120. The four bytes before it must read "LIMS", which the test below
// asserts.
constexpr size_t LIMS_COUNT = IMGS_COUNT + 4 + 48 + 4 + 4;
// The four sides stand directly before the texture index, at 88, 92, 96 and 100.
constexpr size_t IMG_LEFT = IMG_TEXTURE - 16, IMG_TOP = IMG_LEFT + 4, IMG_RIGHT = IMG_LEFT + 8, IMG_BOTTOM = IMG_LEFT + 12;

// Writes v in little-endian order over four existing bytes: 1000 becomes E8 03 00 00. The index is
// not checked, so at + 3 must lie inside the vector.
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(Idb, DamagedFilesAreFatal) {
  t_idbSource one = twoByOne(4);
  one.addAnimation({0});
  const std::vector<uint8_t> good = writeIdbBytes(one, false);
  // These two checks tie the offsets to the writer's real layout. If the layout moves, the test
  // stops here instead of damaging some other field.
  ASSERT_EQ(std::string(good.begin() + long(TEX_TAG), good.begin() + long(TEX_TAG) + 4), "TEX ");
  ASSERT_EQ(std::string(good.begin() + long(LIMS_COUNT) - 4, good.begin() + long(LIMS_COUNT)), "LIMS");
  const std::string damaged = "Idb file is damaged: test.idb";
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    std::string text;
  };
  // Each row names a field, the value put there and the expected message. A width of 1000 needs
  // 4000 bytes, more than the file has; 0x7FFFFFFF times 4 does not fit in 32 bits; and with left
  // at 0x80000000, right minus left overflows a signed int, so a check by subtraction alone could
  // be fooled.
  const Case cases[] = {
      {"bad texture tag", TEX_TAG, 0x58455458, "Texture header failed"},
      {"bytes per pixel 2", TEX_BPP, 2, damaged},
      {"width past the file", TEX_WIDTH, 1000, damaged},
      {"huge width", TEX_WIDTH, 0x7FFFFFFF, damaged},
      {"zero width", TEX_WIDTH, 0, damaged},
      {"texture count past the file", 8, 1000, damaged},
      {"image count past the file", IMGS_COUNT, 100000, damaged},
      {"image's texture index", IMG_TEXTURE, 1, damaged},
      {"animation count past the file", LIMS_COUNT, 50, damaged},
      {"capacity below the count", LIMS_COUNT + 4, 0, damaged},
      {"frame count past the file", LIMS_COUNT + 12, 1 << 20, damaged},
      {"frame's image index", LIMS_COUNT + 20, 7, damaged},
      // The image's rectangle lies within its texture of 2 by 1 texels, sides never negative.
      {"negative left", IMG_LEFT, uint32_t(-1), damaged},
      {"right past the texture", IMG_RIGHT, 3, damaged},
      {"bottom past the texture", IMG_BOTTOM, 2, damaged},
      {"top below the bottom", IMG_TOP, 2, damaged},
      {"left far below zero (a width overflows)", IMG_LEFT, 0x80000000u, damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a fresh copy of the valid file, so damage does not add up from one
    // case to the next.
    std::vector<uint8_t> bad = good;
    if (std::string(c.what) == "bad texture tag") std::memcpy(&bad[c.at], "TEXX", 4);
    else putU32(bad, c.at, c.value);
    t_idb idb = {};
    EXPECT_APP_ERROR(loadBytes(idb, bad, true), c.text);
  }
  // The cuts fall inside the texture count (10), the pixels (43), the image data (80) and the
  // animation's frame count (134), so each stage of reading meets the end of the file.
  for (size_t cut : {size_t(10), TEX_DATA + 3, IMGS_COUNT + 20, LIMS_COUNT + 14}) {
    SCOPED_TRACE(cut);
    std::vector<uint8_t> shortFile(good.begin(), good.begin() + long(cut));
    t_idb idb = {};
    EXPECT_APP_ERROR(loadBytes(idb, shortFile, true), damaged);
  }
}

TEST(Idb, CompressedTexturesThatDoNotInflateToTheirSizeAreFatal) {
  t_idbSource src;
  src.addTexture(8, 8, 4, std::vector<uint8_t>(256, 9));
  src.addImage(0, 0, 0, 8, 8);
  std::vector<uint8_t> packed = writeIdbBytes(src, true);
  ASSERT_EQ(std::string(packed.begin() + 12, packed.begin() + 16), "TEXC");
  {
    // The texture claims more pixels than its stream holds.
    std::vector<uint8_t> bad = packed;
    // The field after the width is the height. Raising it from 8 to 9 asks for 8 * 9 * 4 = 288
    // bytes, while the stream unpacks to 256.
    putU32(bad, TEX_WIDTH + 4, 9);
    t_idb idb = {};
    EXPECT_APP_ERROR(loadBytes(idb, bad, true), "Problema al descomprimir: tamaños no concuerdan");
  }
  {
    // The stored size cuts the stream short.
    std::vector<uint8_t> bad = packed;
    // Two bytes are enough to read the stored size, since 256 equal bytes pack into far less than
    // 65536.
    uint32_t size = uint32_t(bad[TEX_DATA] | bad[TEX_DATA + 1] << 8);
    putU32(bad, TEX_DATA, size - 4);
    t_idb idb = {};
    EXPECT_APP_ERROR(loadBytes(idb, bad, true), "Decode error: finished chunk size but not finished decoding");
  }
  {
    std::vector<uint8_t> bad = packed;
    // 0xFFFFFF is about 16 million bytes, far past the end of the file, so this is reported as
    // damage to the file and not as a decoding error.
    putU32(bad, TEX_DATA, 0xFFFFFF);
    t_idb idb = {};
    EXPECT_APP_ERROR(loadBytes(idb, bad, true), "Idb file is damaged: test.idb");
  }
}

TEST(Tga, ReadsPlainAndPacked32BitPicturesBottomRowFirst) {
  TempWorkDir dir;
  // Fills an 18-byte header in which only type, width, height and depth are set. The sizes are
  // stored low byte first: 20000 becomes 20 4E.
  auto header = [](uint8_t type, uint8_t depth, uint16_t w, uint16_t h) {
    std::string b(18, '\0');
    b[2] = char(type);
    b[12] = char(w & 255);
    b[13] = char(w >> 8);
    b[14] = char(h & 255);
    b[15] = char(h >> 8);
    b[16] = char(depth);
    return b;
  };
  // 1 x 2: the file's first row is the picture's bottom row.
  writeFileBytes("ok.tga", header(2, 32, 1, 2) + std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  // Packed: one run of two pixels; then a raw packet cut short, and a run past the picture.
  writeFileBytes("rle.tga", header(10, 32, 1, 2) + std::string("\x81\x01\x02\x03\x04", 5));
  // The first zero announces a raw packet of one pixel, which needs four bytes, but only three
  // follow.
  writeFileBytes("rlecut.tga", header(10, 32, 1, 1) + std::string(4, '\0'));
  // 0x85 announces a run of 5 + 1 = 6 pixels for a picture of one.
  writeFileBytes("rlelong.tga", header(10, 32, 1, 1) + std::string("\x85\x01\x02\x03\x04", 5));
  writeFileBytes("mapped.tga", header(1, 32, 1, 1) + std::string(4, '\0'));
  writeFileBytes("rgb.tga", header(2, 24, 1, 1) + std::string(3, '\0'));
  writeFileBytes("short.tga", header(2, 32, 100, 100) + std::string(8, '\0'));
  // All 20000 * 4 = 80000 bytes are present, so this file is refused for its width and not for
  // missing data.
  writeFileBytes("wide.tga", header(2, 32, 20000, 1) + std::string(80000, '\0'));
  t_texture t = {};
  const char* error = nullptr;
  ASSERT_EQ(loadTga(t, "ok.tga", &error), 1);
  EXPECT_EQ(t.width, 1u);
  EXPECT_EQ(t.height, 2u);
  // The second row of the file comes first in memory, and the four bytes within each pixel keep
  // their order.
  EXPECT_EQ(pixels(t), (std::vector<uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));
  releaseTexture(t);
  ASSERT_EQ(loadTga(t, "rle.tga", &error), 1);
  EXPECT_EQ(pixels(t), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4}));
  releaseTexture(t);
  const std::pair<const char*, const char*> bad[] = {
      {"missing.tga", "file not found"},
      {"mapped.tga", "TGA image type not correct (compressed?)"},
      {"rlecut.tga", "TGA file is damaged"},
      {"rlelong.tga", "TGA file is damaged"},
      {"rgb.tga", "TGA is not ARGB (32 bits)"},
      {"short.tga", "TGA file is damaged"},
      {"wide.tga", "TGA file is damaged"},
  };
  for (auto [file, text] : bad) {
    EXPECT_EQ(loadTga(t, file, &error), 0) << file;
    EXPECT_STREQ(error, text) << file;
  }
}

TEST(TextureColors, AppendingPastTheListIsFatal) {
  t_colorList list = {};
  for (int i = 0; i < TEXTURE_COLOR_MAX; i++) addTextureColor(list, uint32_t(i), i, i, -1);
  EXPECT_EQ(list.count, uint32_t(TEXTURE_COLOR_MAX));
  // The last argument picks the slot: -1 appends, as in the loop above, while 3 replaces entry 3.
  // That is why this call succeeds although the list is full.
  addTextureColor(list, 0xABCDEF, 1, 2, 3);
  EXPECT_EQ(list.colors[3], 0xABCDEFu);
  EXPECT_APP_ERROR(addTextureColor(list, 7, 0, 0, -1), "demasiados colores en la lista de colores de textura");
}

}  // namespace
