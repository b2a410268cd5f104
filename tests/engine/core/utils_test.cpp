// Engine utilities: the random table, values and geometry, bounded string helpers, number texts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/alloc.h"
#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/core/utils.h"
#include "tests/common/test_support.h"

// Calls the engine's small shared helpers with fixed inputs and compares exact results. The random
// checks work on one global table and cursor, so each expected value depends on the draws before
// it. The movement checks first set the global frame time, which the approach functions scale by.
// The string and copy checks fill the destination with a marker byte and look for it afterwards,
// so a write outside the given range shows up.
TEST(Random, TableIsAPermutationReadThroughAWrappingCursor) {
  std::vector<int> sorted(randomTable.begin(), randomTable.end());
  std::sort(sorted.begin(), sorted.end());
  // After sorting, entry i must equal i, which proves that no value is missing or repeated.
  for (int i = 0; i < RANDOM_TABLE_SIZE; i++) ASSERT_EQ(sorted[size_t(i)], i);

  // The cursor wraps when it is next used, not when it reaches the end: reading entry 999 leaves
  // it at 1000, and the following draw reads entry 0 and leaves it at 1.
  seedRnd(999);
  EXPECT_EQ(rnd(1000), randomTable[999]);
  EXPECT_EQ(randomCursor, 1000);
  EXPECT_EQ(rnd(1000), randomTable[0]);
  EXPECT_EQ(randomCursor, 1);

  // The rows run in order from cursor 1. Bounds below 1 return 0 without using up a table entry,
  // so 0 and -7 leave the cursor at 1, while 1 and 7 move it to 2 and 3.
  struct Case {
    int n;
    int cursorAfter;
  } cases[] = {{0, 1}, {-7, 1}, {1, 2}, {7, 3}};
  for (const Case& c : cases) {
    int before = randomCursor;
    int v = rnd(c.n);
    EXPECT_EQ(randomCursor, c.cursorAfter) << c.n;
    if (c.n < 1) EXPECT_EQ(v, 0);
    else EXPECT_EQ(v, randomTable[size_t(before)] % c.n);
  }
  seedRnd(2500);
  EXPECT_EQ(randomCursor, 500);
  // A negative seed is ignored, so the cursor keeps the 500 that came from 2500 modulo 1000.
  seedRnd(-3);
  EXPECT_EQ(randomCursor, 500);
  EXPECT_EQ(randomFloat(0.001f), 0.0f);
  // The upper end lies below the argument: for 0.05 a draw may be at most 0.04, with 1e-6 allowed
  // for float rounding.
  for (int i = 0; i < 50; i++) {
    float f = randomFloat(0.05f);
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 0.04f + 1e-6f);
  }
}

TEST(Utils, ApproachAndGeometry) {
  // With a frame time of 0.1, a gap of 10 at rate 1 moves by 1. A gap of 0.4 is inside the 0.5
  // tolerance and snaps to the target.
  engineClock.dt = 0.1f;
  EXPECT_FLOAT_EQ(approach(0, 10, 1, 0.5f), 1);
  EXPECT_FLOAT_EQ(approach(9.6f, 10, 1, 0.5f), 10);
  EXPECT_FLOAT_EQ(approach(10, 0, 1, 0.5f), 9);
  EXPECT_FLOAT_EQ(approach(0.4f, 0, 1, 0.5f), 0);
  // The proportional step would be 100 * 1 * 0.1 = 10, but the speed limit of 5 allows 5 * 0.1 =
  // 0.5. A limit of 0 stops the movement.
  EXPECT_FLOAT_EQ(approachClamped(0, 100, 1, 5), 0.5f);
  EXPECT_FLOAT_EQ(approachClamped(3, 100, 1, 0), 3);
  EXPECT_FLOAT_EQ(approachStep(9.5f, 10, 1), 10);
  EXPECT_FLOAT_EQ(approachStep(5, 0, 2), 3);

  // Edges that just touch count as overlap, and a rectangle may be given with its corners swapped.
  struct Rects {
    float a[4], b[4];
    bool overlap;
  } rects[] = {
      {{0, 0, 10, 10}, {10, 10, 20, 20}, true},
      {{0, 0, 10, 10}, {10.5f, 0, 20, 10}, false},
      {{10, 10, 0, 0}, {5, 5, 6, 6}, true},
      {{0, 0, 10, 10}, {2, 11, 3, 12}, false},
  };
  for (const Rects& r : rects)
    EXPECT_EQ(rectsOverlap(r.a[0], r.a[1], r.a[2], r.a[3], r.b[0], r.b[1], r.b[2], r.b[3]), r.overlap) << r.b[0];

  float x = -4, y = 2;
  // Both parts are divided by the larger magnitude, 4, giving -1 and 0.5. A zero vector returns 0
  // instead of dividing by zero.
  EXPECT_EQ(normalizeMax(x, y), 1);
  EXPECT_FLOAT_EQ(x, -1);
  EXPECT_FLOAT_EQ(y, 0.5f);
  x = y = 0;
  EXPECT_EQ(normalizeMax(x, y), 0);
  // An x as small as 0.05 is treated as vertical: the result is exactly a quarter turn, not the
  // 1.52 of a true arctangent.
  EXPECT_FLOAT_EQ(vectorAngle(0.05f, 1), 1.5707964f);
  EXPECT_FLOAT_EQ(vectorAngle(0.05f, -1), 4.712389f);
  EXPECT_FLOAT_EQ(vectorAngle(-1, 0), 3.1415927f);
  // The arguments alternate between output and input ends: 10 maps to 0 and 20 maps to 100, so 15,
  // halfway, gives 50.
  EXPECT_FLOAT_EQ(mapRange(0, 10, 100, 20, 15), 50);
  // Channels are scaled separately and capped: 0x80 * 2.5 = 320 becomes 0xFF, 0x40 becomes 0xA0
  // and 0x20 becomes 0x50.
  EXPECT_FLOAT_EQ(scaleColor(0x804020, 2.5f), 0xFFA050);

  int values[5] = {1, 2, 0, 4, 5};
  removeArrayItem(1, 5, values, sizeof(int));
  EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{1, 0, 4, 5, 0}));
  EXPECT_EQ(countNonZeroEntries(values, 5, sizeof(int)), 3);
}

TEST(Utils, StringHelpersNeverPassTheirDestination) {
  // An escape is written whole or not at all. "a/b" needs five bytes with its terminator, so in
  // four it stops after "a", while "ab%20" exactly fills six.
  struct Url {
    const char* in;
    int size;
    const char* out;
  } urls[] = {
      {"a b", 16, "a%20b"},      {"\xE9", 16, "%E9"},   {"me@x.org_1", 16, "me@x.org_1"},
      {"", 16, ""},              {"a/b", 4, "a"},       {"ab cd", 6, "ab%20"},
      {"abc", 1, ""},
  };
  for (const Url& u : urls) {
    char out[32];
    std::memset(out, '#', sizeof out);
    urlEncode(out, u.size, u.in);
    EXPECT_STREQ(out, u.out) << u.in;
    EXPECT_EQ(out[u.size], '#') << u.in;  // nothing written past the given size
  }

  // A slash in first place does not split the path, and a folder too long for its buffer is cut
  // but still terminated.
  struct Split {
    const char* path;
    const char* file;
    const char* folder;
    int folderSize;
  } splits[] = {
      {"a/b/c.txt", "c.txt", "a/b/", 16},
      {"/root.txt", "/root.txt", "", 16},
      {"plain", "plain", "", 16},
      {"long/folder/x", "x", "lon", 4},
  };
  for (const Split& s : splits) {
    char file[16], folder[16];
    std::memset(folder, '#', sizeof folder);
    EXPECT_EQ(splitPath(s.path, file, folder, sizeof file, s.folderSize), 1);
    EXPECT_STREQ(file, s.file);
    EXPECT_STREQ(folder, s.folder);
    if (s.folderSize < 16) {
      EXPECT_EQ(folder[s.folderSize], '#');
    }
  }
  EXPECT_EQ(splitPath(nullptr, nullptr, nullptr, 0, 0), 0);

  wchar wide[4];
  char2wchar(wide, 4, "ab\xE9xyz");
  EXPECT_EQ(std::u16string(wide), u"ab\u00E9");
  char narrowed[3];
  // Narrowing keeps the low byte, so U+0141 becomes 0x41, the letter A. Widening treats 0xE9 as an
  // unsigned byte.
  wchar2char(narrowed, 3, u"\u0141yz");
  EXPECT_STREQ(narrowed, "\x41y");
  // A null destination makes the function allocate the result, which the caller must release.
  wchar* fresh = char2wchar(nullptr, 0, "hello");
  EXPECT_EQ(std::u16string(fresh), u"hello");
  EXPECT_STREQ(allocLabel(fresh), "[malloc] char2wchar");
  pfree2(fresh, 0);

  char small[4];
  EXPECT_STREQ(copyString(small, 4, "abcdef"), "abc");
  // Cloning an empty string gives null, so callers must expect null for a valid input.
  EXPECT_EQ(cloneString(""), nullptr);
  char* clone = cloneString("x");
  EXPECT_STREQ(allocLabel(clone), "[malloc] clon");
  pfree2(clone, 0);
  wchar* wclone = cloneWString(u"hi", "names");
  // Two characters and the terminator at two bytes each make 6.
  EXPECT_EQ(allocSize(wclone), 6u);
  pfree2(wclone, 0);
}

TEST(Utils, NumberKTexts) {
  // Decimals are cut, not rounded: 9998 gives 9.9k. From 9999 on the decimal is dropped, hence 9k.
  struct Case {
    int n;
    const char16_t* text;
  } cases[] = {{0, u"0"}, {1099, u"1099"}, {1100, u"1.1k"}, {9998, u"9.9k"}, {9999, u"9k"}, {12345, u"12k"}};
  for (const Case& c : cases) {
    wchar out[16];
    numberKText(out, 16, c.n);
    EXPECT_EQ(std::u16string(out), std::u16string(c.text)) << c.n;
  }
}

TEST(Utils, CheckListGrowsKeepingContentsAndLabel) {
  int capacity = 10;
  auto* list = pallocArray<int>(capacity, "my list");
  list[9] = 42;
  // Index 9 is the last valid one for capacity 10, so nothing grows; index 10 is the first that
  // does. The list is passed by address because growing may move it.
  checkList(&list, 9, &capacity, 0);
  EXPECT_EQ(capacity, 10);
  checkList(&list, 10, &capacity, 0);
  EXPECT_EQ(capacity, 16);
  EXPECT_EQ(list[9], 42);
  EXPECT_EQ(list[15], 0);
  EXPECT_STREQ(allocLabel(list), "[malloc] my list");
  checkList(&list, 20, &capacity, 4);
  EXPECT_EQ(capacity, 24);
  pfree2(list, 0);
  int* none = nullptr;
  capacity = 0;
  EXPECT_APP_ERROR(checkList(&none, 0, &capacity, 1), "check List: lista nula");
}

TEST(Utils, FloatsFromOutsideBecomeIntegersOnlyWithinTheirRange) {
  // NaN lands on the lower limit, infinities on the limit of their sign, and fractions are cut
  // towards zero.
  struct { float in; int32_t out; } cases[] = {
      {12.9f, 12}, {-12.9f, -12}, {std::nanf(""), -100}, {INFINITY, 100}, {-INFINITY, -100},
      {1e21f, 100}, {-1e21f, -100}, {100.5f, 100}, {-100.5f, -100}};
  for (auto& c : cases) EXPECT_EQ(floatToIntClamped(c.in, -100, 100), c.out) << c.in;
  // 3e9 exceeds the largest 32-bit integer, 2147483647; in C++ a plain cast of such a float is
  // undefined.
  EXPECT_EQ(floatToIntClamped(3e9f, INT32_MIN, INT32_MAX), INT32_MAX);
  EXPECT_EQ(floatToIntClamped(-3e9f, INT32_MIN, INT32_MAX), INT32_MIN);
}

// Every byte arrives and none beside, whatever the ends' alignment and the length (the word,
// wide word and block steps and the byte tail).
TEST(Utils, StreamedCopiesCopyExactlyTheBytes) {
  std::vector<unsigned char> from(600), to(640);
  // Neighbouring bytes differ by 7, so a copy shifted by one position cannot pass.
  for (size_t i = 0; i < from.size(); i++) from[i] = static_cast<unsigned char>(i * 7 + 3);
  // Offset of the first 16-byte boundary in the buffer: an address ending in 10 modulo 16 gives 6.
  // The outer modulo turns 16 into 0 when the buffer is already aligned.
  const size_t alignedTo = (16 - reinterpret_cast<uintptr_t>(to.data()) % 16) % 16;
  struct copyCase {
    size_t toOffset, fromOffset, n;
  };
  const copyCase cases[] = {{alignedTo, 0, 504}, {alignedTo + 4, 1, 504}, {alignedTo + 8, 3, 37},
                            {alignedTo + 1, 0, 100}, {alignedTo, 0, 3},     {alignedTo + 12, 5, 0},
                            {alignedTo + 8, 0, 504}, {alignedTo + 8, 2, 8},   {alignedTo, 1, 60}};
  for (const copyCase& c : cases) {
    std::fill(to.begin(), to.end(), 0xEE);
    copyStreamed(to.data() + c.toOffset, from.data() + c.fromOffset, c.n);
    streamedCopiesDone();
    for (size_t i = 0; i < to.size(); i++) {
      const bool inside = i >= c.toOffset && i < c.toOffset + c.n;
      ASSERT_EQ(to[i], inside ? from[c.fromOffset + i - c.toOffset] : 0xEE)
          << "byte " << i << " of a copy of " << c.n << " to offset " << c.toOffset;
    }
  }
}
