// Writing nested documents byte for byte and reading them back through the cursor.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/files/file.h"
#include "engine/text/xml.h"
#include "tests/common/test_support.h"

namespace {
xmlIn readString(const std::string& text) {
  xmlIn in;
  EXPECT_EQ(in.readFromBuffer(text.data(), int(text.size())), 1);
  return in;
}
}  // namespace

TEST(Xml, WritesNestedTextsAndIntegersAndReadsThemBack) {
  TempWorkDir dir;
  ASSERT_EQ(xmlWriter.init("config", 4), 1);
  xmlWriter.insertInt("version", 4);
  xmlWriter.openTag("video");
  xmlWriter.insertInt("screenMode", -5);
  xmlWriter.insertText("name", "Morvak & co");
  xmlWriter.closeTag();
  xmlWriter.insertText("language", "en");
  ASSERT_TRUE(xmlWriter.save("config.cfg", "morvak"));
  xmlWriter.close();

  std::string bytes = readFileBytes("config.cfg");
  EXPECT_EQ(bytes,
            "<?xml version=\"1.0\" ?>\n"
            "<config>\n"
            "    <version>4</version>\n"
            "    <video>\n"
            "        <screenMode>-5</screenMode>\n"
            "        <name>Morvak &amp; co</name>\n"
            "    </video>\n"
            "    <language>en</language>\n"
            "</config>\n");

  xmlIn in = readString(bytes);
  EXPECT_EQ(in.readInt("version"), 4);
  EXPECT_EQ(in.readInt("screenMode"), 0);  // only a child of video
  ASSERT_EQ(in.openTag("video", 0), 1);
  EXPECT_EQ(in.readInt("screenMode"), -5);
  EXPECT_STREQ(in.readText("name"), "Morvak & co");
  EXPECT_EQ(in.readText("missing"), nullptr);
  EXPECT_EQ(in.readInt("missing"), 0);
  in.closeTag();
  EXPECT_STREQ(in.readText("language"), "en");
  in.close();
}

TEST(Xml, CountsOpensByIndexAndCutsTexts) {
  xmlIn in = readString("<r><a>12</a><b/><a>7</a><A>9</A><t>abcdef</t><e></e><n>+42x</n></r>");
  EXPECT_EQ(in.countTags("a"), 2);
  EXPECT_EQ(in.openTag("a", 2), 0);
  ASSERT_EQ(in.openTag("a", 1), 1);
  EXPECT_EQ(in.countTags("a"), 0);
  in.closeTag();
  in.closeTag();  // the root stays open
  EXPECT_EQ(in.depth, 1);
  EXPECT_EQ(in.readInt("a"), 12);
  EXPECT_EQ(in.readInt("n"), 42);

  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_STREQ(in.readText("t", buffer, sizeof buffer), "abcdef");
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(in.readText("e", buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(in.readInt("e"), 0);
  in.close();
}

TEST(Xml, ReaderStackHoldsFifteenBelowTheRoot) {
  std::string text;
  for (int i = 0; i < 17; i++) text += "<x>";
  for (int i = 0; i < 17; i++) text += "</x>";
  xmlIn in = readString(text);
  for (int i = 0; i < 15; i++) EXPECT_EQ(in.openTag("x"), 1) << i;
  EXPECT_EQ(in.openTag("x"), 0);
  EXPECT_EQ(in.depth, XML_IN_STACK_MAX);
  in.close();
}

TEST(Xml, RefusesTextsWithoutARootAndDeepWrites) {
  const char* bad[] = {"", "<a>", "plain text", "<a></b>", "<?xml version=\"1.0\" ?>"};
  for (const char* text : bad) {
    xmlIn in;
    EXPECT_EQ(in.readFromBuffer(text, int(std::string(text).size())), 0) << text;
    EXPECT_EQ(in.depth, 0);
  }
  // The length bounds the text: a complete document cut short no longer parses.
  xmlIn in;
  EXPECT_EQ(in.readFromBuffer("<a></a>", 5), 0);

  EXPECT_EQ(xmlWriter.init(nullptr, 4), 0);
  ASSERT_EQ(xmlWriter.init("r", 2), 1);
  xmlWriter.openTag("one");
  EXPECT_APP_ERROR(xmlWriter.openTag("two"), "Demasiados TAGS anidados.");
  xmlWriter.close();
}

// The parser steps over a UTF-8 sequence by its lead byte alone: a text that ends in a lead
// byte must not carry it past the copy. The copy here ends right before a page that cannot be
// read, so a single byte read past it faults.
TEST(Xml, TextsEndingInALeadByteReadNothingPastTheCopy) {
  long page = sysconf(_SC_PAGESIZE);
  void* area = mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  auto* base = static_cast<char*>(area);
  ASSERT_EQ(mprotect(base + page, size_t(page), PROT_NONE), 0);
  const std::string texts[] = {"<_ v=\"\xCD", "<c>\xE5", "<c>\xF4", "<a b='\xF0", "<c>\xEF\xBB", "\xF7"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    char* copy = base + page - long(text.size()) - XML_TEXT_PAD;
    std::memcpy(copy, text.data(), text.size());
    std::memset(copy + text.size(), 0, XML_TEXT_PAD);
    xmlIn x;
    EXPECT_EQ(x.readPadded(copy), 0);
    x.close();
    EXPECT_EQ(x.readFromBuffer(text.data(), int(text.size())), 0);
    x.close();
  }
  munmap(area, size_t(2 * page));
}
