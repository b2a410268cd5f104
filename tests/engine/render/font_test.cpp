// Fonts without a window: character tables, widths and alignment, wrap and fit (including the
// texts that used to loop), time codes, and the text input field.
#include <string>

#include "common/idb_writer.h"
#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/text_input.h"
#include "engine/render/view.h"
#include "tests/common/test_support.h"

namespace {

// A font of 95 glyphs (characters 32..126) of w x 20 pixels: space 10 wide, every other 20.
struct FontFixture : ::testing::Test {
  TempWorkDir dir;
  t_font font = {};
  void SetUp() override {
    setView(0, 0, 1024, 768);
    t_idbSource src;
    src.addTexture(64, 32, 4, std::vector<uint8_t>(64 * 32 * 4, 255));
    // Glyphs are added in character order, so the image index is the character minus 32. They may
    // all use the same texture corner because only their sizes matter here.
    for (int c = 32; c < 127; c++) src.addImage(0, 0, 0, c == ' ' ? 10 : 20, 20);
    ASSERT_TRUE(writeIdbFile("font.idb", src, false));
    ASSERT_EQ(font.init("font.idb"), 1);
  }
  void TearDown() override { font.release(); }
  // The line buffer is a grid: line i starts at i x maxChars and ends at its own terminator.
  std::u16string line(const wchar* lines, int maxChars, int i) { return std::u16string(lines + i * maxChars); }
};

TEST_F(FontFixture, CharacterTableFromWideOrNarrowFile) {
  // FF FE marks little-endian 16-bit text. The literal is split because the A would otherwise be
  // read as part of the hex escape, and the length of 14 is given because of the embedded zeros.
  writeFileBytes("wide.txt", std::string("\xFF\xFE" "A\0B\0 \0\r\0\n\0A\0", 14));
  t_charTable t = {};
  ASSERT_EQ(t.loadCharTable("wide.txt"), 1);
  // The table reaches up to the highest character in the file, so its count is that code plus one.
  EXPECT_EQ(t.count, 'B' + 1);
  EXPECT_EQ(t.glyphs['A'], 3);  // a repeated character keeps its later index
  // Indexes follow the order in the file: A 0, B 1, space 2. Carriage return and line feed take
  // none, so the second A gets 3.
  EXPECT_EQ(t.glyphs['B'], 1);
  EXPECT_EQ(t.glyphs[' '], 2);
  // A character that is not in the file gives 0, the same as the file's first character.
  EXPECT_EQ(t.glyphs['9'], 0);
  writeFileBytes("narrow.txt", "AB \r\n");
  ASSERT_EQ(t.loadCharTable("narrow.txt"), 1);
  EXPECT_EQ(t.glyphs['A'], 0);
  EXPECT_EQ(t.glyphs[' '], 2);
  EXPECT_EQ(t.loadCharTable("missing.txt"), 0);
  t.release();
}

TEST_F(FontFixture, RightAlignedTextEndsAtItsPoint) {
  // Three letters of 20 and a space of 10.
  EXPECT_FLOAT_EQ(font.textWidth(u"ab c"), 70);
  font.setAlignX(1);
  t_sprite glyphs[8];
  int count = 0;
  // Aligned right, the text runs from 460 to 500 and the returned advance is negative. Aligned
  // left it is +40.
  EXPECT_EQ(font.drawText(u"ab", 500, 0, glyphs, &count), -40);
  EXPECT_EQ(count, 2);
  EXPECT_FLOAT_EQ(glyphs[1].cornerX[1], 500);
  // The count is of glyphs written: a character below 32 leaves no record.
  count = 0;
  font.drawText(u"a\tb", 0, 0, glyphs, &count);
  EXPECT_EQ(count, 2);
  font.setAlignX(0);
  EXPECT_EQ(font.drawText(u"ab", 0, 0, glyphs), 40);
  EXPECT_EQ(font.drawText(u"", 0, 0, glyphs), 0);
}

TEST_F(FontFixture, WrapAndFitTable) {
  struct Case {
    const char16_t* text;
    float width;
    int maxChars;
    std::vector<std::u16string> lines;
  };
  // A line has to stay below the width, not just reach it: at 100, five letters of 20 would fill
  // it exactly, so the long word is cut after four. maxChars counts the terminator, so 4 leaves
  // three characters per line.
  const Case cases[] = {
      {u"aaa bbb", 100, 64, {u"aaa", u"bbb"}},                    // two words of 60
      {u"aaa bb", 200, 64, {u"aaa bb"}},
      {u"aaaaaaaaaaaa", 100, 64, {u"aaaa", u"aaaa", u"aaaa"}},    // one word of 240, cut
      {u"ab\\ncd", 500, 64, {u"ab", u"cd"}},                      // the line-break mark
      {u"   ", 100, 64, {}},
      {u"abcdef", 5, 64, {u"a", u"b", u"c", u"d", u"e", u"f"}},   // narrower than any glyph
      {u"abcdef gh", 1000, 4, {u"abc", u"def", u"gh"}},           // characters per line
      {u"ab cd", 1000, 1, {u"ab cd"}},                            // no room asked: still moves on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    wchar lines[16 * 64] = {};
    // With maxChars 1 there is no room for even one character and its terminator, so that case
    // passes no buffer and checks only the count.
    int mc = c.maxChars > 1 ? c.maxChars : 64;
    int n = font.drawTextBox(c.text, 0, 0, c.width, 0, 20, false, c.maxChars > 1 ? lines : nullptr, 16,
                             c.maxChars, nullptr, nullptr);
    ASSERT_EQ(n, int(c.lines.size()));
    if (c.maxChars > 1) {
      for (int i = 0; i < n; i++) EXPECT_EQ(line(lines, mc, i), c.lines[size_t(i)]) << i;
    }
    // measureTextBox takes no character limit, so its count can be compared only where the limit
    // of 64 plays no part.
    if (c.maxChars == 64) {
      EXPECT_EQ(font.measureTextBox(c.text, c.width), n);
    }
  }
  // A 600-character word never overruns the shared line buffer.
  std::u16string longWord(600, u'a');
  // 600 x 20 = 12,000 is far below the width, so it is the buffer's length and not the width that
  // splits the word in two.
  EXPECT_EQ(font.measureTextBox(longWord.c_str(), 100000), 2);
}

TEST_F(FontFixture, BoxFitShrinksUntilOneLineThenRestoresTheScale) {
  // At full size the text is 60 + 10 + 60 = 130 wide and takes two lines. With one line allowed it
  // is scaled down until it fits into 100, and the scale is put back afterwards.
  int n = font.drawTextBoxFit(u"aaa bbb", 0, 0, 100, 0, 20, false, nullptr, 1, 64, nullptr, nullptr);
  EXPECT_EQ(n, 1);
  EXPECT_FLOAT_EQ(font.scaleX, 1);
  // A text that cannot fit gives up after a bounded number of steps.
  n = font.drawTextBoxFit(u"a b c d e f", 0, 0, 0.5f, 0, 20, false, nullptr, 1, 64, nullptr, nullptr);
  EXPECT_EQ(n, 1);
  EXPECT_FLOAT_EQ(font.scaleX, 1);
}

TEST_F(FontFixture, FitScalesDownOnlyWhenWider) {
  t_sprite glyphs[4];
  // The 40 wide text is drawn at half size and the drawn width is returned. Given 100 it stays at
  // 40, as it is never enlarged.
  EXPECT_EQ(font.drawTextFit(u"ab", 0, 0, 20, glyphs), 20);
  EXPECT_EQ(font.drawTextFit(u"ab", 0, 0, 100, glyphs), 40);
  EXPECT_EQ(font.drawTextFit(nullptr, 0, 0, 100, glyphs), 0);
  EXPECT_EQ(font.drawIntFit(1234, 0, 0, 0.5f, glyphs), 0);
  EXPECT_FLOAT_EQ(font.scaleX, 1);
}

TEST(FontTime, Codes) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"%hh:%mm:%ss", u"01:02:05"}, {u"%mm:%ss:%d", u"02:05:5"}, {u"%h1|%h2|%c", u"01|01|50"}, {u"x%", u"x%"}};
  for (auto [format, want] : cases) {
    wchar out[FONT_TIME_MAX];
    // 3725.5 s is 1 h, 2 min and 5.5 s. %d gives the tenths, 5, and %c the hundredths, 50. A lone
    // percent sign at the end is copied as it is.
    formatTime(out, FONT_TIME_MAX, 3725.5f, format);
    EXPECT_EQ(std::u16string(out), std::u16string(want));
  }
}

TEST(TextInput, TypingAndBackspaceRepeat) {
  t_textInput in;
  in.init();
  wchar text[4] = {};
  // Room for 4 means three characters and the terminator, so the d is dropped.
  for (char c : {'a', 'b', 'c', 'd'}) in.applyTyping(text, 4, false, c, false, false, 0.01f);
  EXPECT_EQ(std::u16string(text), u"abc");
  wchar wide[8] = {};
  in.applyTyping(wide, 8, false, 255, false, false, 0.01f);
  EXPECT_EQ(wlen(wide), 0);
  in.applyTyping(wide, 8, true, 255, false, false, 0.01f);
  EXPECT_EQ(wlen(wide), 1);

  wchar many[32] = u"abcdefghijklmnopqrstuvwxyz";
  // A fresh press deletes one character at once: 26 letters become 25.
  in.applyTyping(many, 32, false, 0, true, true, 0.01f);
  EXPECT_EQ(wlen(many), 25);
  int deletedFirstHalf = 0;
  // 49 frames of 0.01 s stay just under the half second that a held key waits before it repeats.
  for (int i = 0; i < 49; i++) in.applyTyping(many, 32, false, 0, false, true, 0.01f);
  deletedFirstHalf = 25 - wlen(many);
  EXPECT_EQ(deletedFirstHalf, 0);
  for (int i = 0; i < 50; i++) in.applyTyping(many, 32, false, 0, false, true, 0.01f);
  // The next half second deletes about ten, one every 0.05 s. The tolerance of 1 allows for
  // rounding in the summed frame times.
  EXPECT_NEAR(25 - wlen(many), 10, 1);
  EXPECT_TRUE(in.cursorShown());  // right after an edit

  wchar empty[4] = {};
  in.applyTyping(empty, 4, false, 0, true, true, 0.3f);
  EXPECT_EQ(wlen(empty), 0);
  // A press starts the full wait even with nothing to delete, and the frame's own 0.3 s is not
  // taken off it.
  EXPECT_FLOAT_EQ(in.repeatTimer, 0.5f);
}

}  // namespace
