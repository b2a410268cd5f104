// The real program under the X server, as a person edits the sample custom map "maps/valley.dat":
// Escape, the dialogs entry and its export write "maps/valley.dat_dialogs.txt" beside the map;
// the person rewrites the map-wide English line in that file and imports it; the custom map
// page's report entry writes "maps/valley.dat_report.txt"; Save keeps the imported text. Each
// entry's result shows in a message popup, read from the view log's "popup" lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/files/file.h"
#include "engine/text/wtext.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/decorations.h"
#include "game/rules/world/dialog_sets.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"
#include "tests/program/map_editing.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;

constexpr int ENGLISH = 1, SPANISH = 0;
const char* DIALOG_FILE = "maps/valley.dat_dialogs.txt";
const char* REPORT_FILE = "maps/valley.dat_report.txt";

std::string editorText(int line) {
  char text[256] = "";
  narrow(text, sizeof text, dictioEditor.getText(line));
  return text;
}

// Loads the custom map as the program's database would allow it.
void loadValley(const char* path) {
  loadSampleTypes();
  mapLoadSettings = {0, 0, 0};
  const int keptDecoTypes = decoTypeNum;
  decoTypeNum = DECO_TYPE_TABLE_MAX;
  ASSERT_EQ(loadMapFile(theWorldMap, path), 1);
  decoTypeNum = keptDecoTypes;
}
void unloadValley() {
  freeMapContents(theWorldMap);
  clearWorldMap(theWorldMap);
}

// The bytes the format's own writer gives for the loaded map, in the export's order.
std::string exportedBytes() {
  {
    qv_file f;
    EXPECT_TRUE(f.openWrite("expected.txt"));
    exportDialogTexts(f, -1, -1, -1);
    for (int x = 0; x < MAP_ROOMS_X; x++)
      for (int y = 0; y < MAP_ROOMS_Y; y++)
        for (int z = 0; z < MAP_LEVELS; z++) exportDialogTexts(f, x, y, z);
    EXPECT_TRUE(f.close());
  }
  return readFileBytes("expected.txt");
}

std::u16string fromLittleEndian(const std::string& bytes) {
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    units.push_back(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
  return units;
}
std::string toLittleEndian(const std::u16string& units) {
  std::string bytes;
  for (char16_t u : units) bytes.append({char(u & 0xFF), char(u >> 8)});
  return bytes;
}

// The file with the text of the map-wide line of dialog 0 in English set to text, as a person
// would change it in a text editor; empty when the file holds no such line.
std::string withMapLineText(const std::string& file, int flag, const std::u16string& text) {
  char head[64];
  std::snprintf(head, sizeof head, ">IN-TR-OD-%02d-00-%02d-", flag, ENGLISH);
  std::u16string prefix;
  for (const char* p = head; *p; p++) prefix.push_back(char16_t(*p));
  std::u16string units = fromLittleEndian(file);
  const size_t at = units.find(prefix);
  if (at == std::u16string::npos || (at != 0 && units[at - 1] != u'\n')) return std::string();
  const size_t from = at + prefix.size(), end = units.find(u"\r\n", from);
  if (end == std::u16string::npos) return std::string();
  units.replace(from, end - from, text);
  return toLittleEndian(units);
}

struct TextsRun {
  bool started = false, exported = false, imported = false, reported = false, saved = false;
  std::string exportedFile, failure, log;
};

TEST(MapTextsOnScreen, TheDialogsExportAndImportThroughTheMenusTheReportEntryAndSaveKeepTheEditedText) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  fs::create_directories("maps");
  for (const char* f : {"maps/valley.dat", "maps/valley.map"})
    fs::copy_file(std::string(MORVAK_CONTENT_DIR) + "/" + f, f);
  // The types the map's placements name come from the working folder's content.
  linkSampleContent();
  dictioEditor.init(MORVAK_CONTENT_DIR "/data/dictio_editor.txt", 0);
  const std::string exported = editorText(38), imported = editorText(40), reported = editorText(48);
  ASSERT_FALSE(exported.empty());

  loadValley("maps/valley.dat");
  const std::string expected = exportedBytes();
  const int mapFlag = theWorldMap.mapDialogs.dialogs[0].flag;
  const wchar* spanish = getDialogParagraph(theWorldMap.mapDialogs.dialogs[0], SPANISH);
  ASSERT_NE(spanish, nullptr);
  const std::u16string spanishText = spanish;
  unloadValley();
  ASSERT_FALSE(expected.empty());

  TextsRun run;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    auto fail = [&](const char* what) {
      run.failure = std::string(what) + " (menu: " + lastMenuLine() + ", " + lastPopupLine() + ")";
    };
    run.started = editTheValleyThroughMenus(shown, "tess");
    if (!run.started) return;
    // The game running, its view log still: then it takes the menu's key.
    waitWhileShown(shown, [] { return !lastViewLine().empty(); }, 60);
    settleViewLog();
    // Escape, the dialogs entry (10) and its page (440), whose export entry is 546.
    if (!menuKeyUntil(shown, XK_Escape, "menu pages 500 ")) return fail("no in-game menu");
    if (!menuDownTo(shown, 10)) return fail("no dialogs entry");
    if (!menuKeyUntil(shown, XK_Return, "menu pages 500 440 ")) return fail("no dialogs page");
    if (!menuDownTo(shown, 546)) return fail("no export entry");
    run.exported = popupKeyUntil(shown, XK_Return, "popup 1 " + exported);
    if (!run.exported) return fail("no export message");
    run.exportedFile = readFileBytes(DIALOG_FILE);
    if (!popupKeyUntil(shown, XK_Return, "popup 0 ")) return fail("the export message stays");
    // The person's edit, then the import entry beside the export.
    const std::string edited = withMapLineText(run.exportedFile, mapFlag, u"Edited");
    if (edited.empty()) return fail("no map-wide English line in the file");
    writeFileBytes(DIALOG_FILE, edited);
    if (!menuDownTo(shown, 547)) return fail("no import entry");
    run.imported = popupKeyUntil(shown, XK_Return, "popup 1 " + imported);
    if (!run.imported) return fail("no import message");
    if (!popupKeyUntil(shown, XK_Return, "popup 0 ")) return fail("the import message stays");
    // Back to the first page, the custom map page (318) and its report entry (549).
    if (!menuKeyUntil(shown, XK_Escape, "menu pages 500 selected")) return fail("the dialogs page stays");
    if (!menuDownTo(shown, 318)) return fail("no custom map entry");
    if (!menuKeyUntil(shown, XK_Return, "menu pages 500 466 ")) return fail("no custom map page");
    if (!menuDownTo(shown, 549)) return fail("no report entry");
    run.reported = popupKeyUntil(shown, XK_Return, "popup 1 " + reported);
    if (!run.reported) return fail("no report message");
    if (!popupKeyUntil(shown, XK_Return, "popup 0 ")) return fail("the report message stays");
    // Save (319) is the page's first entry: up from the report.
    for (int i = 0; i < 4 && lastMenuLine().find(" selected 319 ") == std::string::npos; i++)
      menuKeyUntil(shown, XK_Up, " selected 319 ");
    if (lastMenuLine().find("menu pages 500 466 selected 319 ") == std::string::npos) return fail("no save entry");
    run.saved = menuKeyUntil(shown, XK_Return, "menu pages 500 selected");
    waitFrames(shown, 5, 20);  // frames past the one that saved
  });
  for (const std::string& l : viewLines())
    if (l.rfind("room ", 0) != 0) run.log += l.substr(0, 160) + "\n";
  run.log += r.err;

  ASSERT_TRUE(run.started) << run.log;
  ASSERT_TRUE(run.exported) << run.failure << "\n" << run.log;
  // The export's bytes are the format's own for the map as loaded, with no byte-order mark.
  EXPECT_EQ(run.exportedFile, expected);
  EXPECT_TRUE(run.imported) << run.failure << "\n" << run.log;
  EXPECT_TRUE(run.reported) << run.failure << "\n" << run.log;
  EXPECT_EQ(readFileBytes(REPORT_FILE).rfind(" Map report\r\n---------\r\n\r\n-- MONSTERS", 0), 0u);
  ASSERT_TRUE(run.saved) << run.failure << "\n" << run.log;
  EXPECT_EQ(r.signal, 0);
  // The saved map holds the edited English text; the Spanish one and the rooms' stay as they were.
  loadValley("maps/valley.dat");
  const dialog& first = theWorldMap.mapDialogs.dialogs[0];
  const wchar* english = getDialogParagraph(first, ENGLISH);
  EXPECT_EQ(std::u16string(english ? english : u"(none)"), u"Edited");
  const wchar* spanishNow = getDialogParagraph(first, SPANISH);
  EXPECT_EQ(std::u16string(spanishNow ? spanishNow : u"(none)"), spanishText);
  EXPECT_EQ(withMapLineText(exportedBytes(), mapFlag, u"Edited"), withMapLineText(expected, mapFlag, u"Edited"));
  unloadValley();
}

}  // namespace
