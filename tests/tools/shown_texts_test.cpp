// The English sample texts that pages, popups and the HUD show: every line the code reads by
// number or from a table of rows carries a real text, never the "-" that marks an unused line
// (or the "???" of a line the file lacks), and no such line carries a '%' of its own, since the
// callers always pass the texts through "%s" into formats of their own.
#include <unistd.h>

#include <string>
#include <vector>

#include "game/session/shell/resources.h"
#include "tests/common/test_support.h"

namespace {

struct shownRange {
  const char* what;
  int kind;  // a dictioKind, or -1 for the editor's dictionary
  int first, last;
};

// The lines the code shows, as ranges of the table or row bases the callers add to.
const shownRange SHOWN[] = {
    {"skill and attribute names", DICTIO_COMMON, 0, 19},
    {"Yes / No / OK / Cancel", DICTIO_COMMON, 25, 28},
    {"bonus labels of item descriptions (bases 110, 130, 150, 170)", DICTIO_COMMON, 110, 193},
    {"the thief's message", DICTIO_COMMON, 194, 194},
    {"resistances panel", DICTIO_COMMON, 195, 205},
    {"ring bonus names (214 + lowest bit)", DICTIO_COMMON, 215, 234},
    {"new game descriptions", DICTIO_COMMON, 256, 263},
    {"sell and repair prices (coins)", DICTIO_COMMON, 269, 269},
    {"floating quest item", DICTIO_COMMON, 270, 270},
    {"floating stolen", DICTIO_COMMON, 274, 274},
    {"statistics page", DICTIO_COMMON, 275, 278},
    {"statistics page", DICTIO_COMMON, 280, 292},
    {"hit words", DICTIO_COMMON, 301, 304},
    {"key names but the minus key", DICTIO_COMMON, 340, 350},
    {"key names after the minus key", DICTIO_COMMON, 352, 395},
    {"floating plastic", DICTIO_COMMON, 411, 411},
    {"seat messages of the host", DICTIO_COMMON, 457, 471},
    {"floating corroded", DICTIO_COMMON, 497, 497},
    {"published games columns", DICTIO_COMMON, 514, 518},
    {"how-to-play steps", DICTIO_COMMON, 548, 549},
    {"expel questions", DICTIO_COMMON, 564, 567},
    {"blessing strengths (623 + strength)", DICTIO_COMMON, 623, 628},
    {"protection labels (628 + bit)", DICTIO_COMMON, 634, 647},
    {"group mode flags", DICTIO_COMMON, 652, 667},
    {"lobby states", DICTIO_COMMON, 673, 675},
    {"group lock", DICTIO_COMMON, 733, 736},
    {"summon lost", DICTIO_COMMON, 812, 812},
    {"groups columns", DICTIO_COMMON, 841, 844},
    {"item description lines", DICTIO_COMMON, 854, 857},
    {"item description lines", DICTIO_COMMON, 867, 873},
    {"skill names and descriptions", DICTIO_COMMON, 878, 923},
    {"skill names and descriptions", DICTIO_COMMON, 940, 947},
    {"floating dodge", DICTIO_COMMON, 957, 958},
    {"menu items, titles and questions", DICTIO_MENU, 0, 599},
    {"map prompts and creature rows", -1, 0, 91},
};

// Achievement ids the game unlocks: lamp groups, lamp shares, keys, kills, skills, levels.
const int ACHIEVEMENTS[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22,
                            23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 40, 41, 42, 43, 44, 45, 46, 47,
                            50, 51};

std::string narrowText(const wchar* t) {
  std::string s;
  for (; t && *t; t++) s += *t < 128 ? char(*t) : '#';
  return s;
}

struct ShownEnglishTexts : ::testing::Test {
  std::string before;
  void SetUp() override {
    char cwd[4096];
    before = getcwd(cwd, sizeof cwd) ? cwd : ".";
    ASSERT_EQ(chdir(MORVAK_CONTENT_DIR), 0);
    languageIndex = 1;
    loadDictionaries(0);
    ASSERT_EQ(dictioEditor.init("data/dictio_editor.txt", 1), 1);
  }
  void TearDown() override {
    freeDictionaries();
    dictioEditor.free();
    languageIndex = 1;
    (void)!chdir(before.c_str());
  }
  static const wchar* line(int kind, int n) {
    return kind < 0 ? dictioEditor.getText(n) : gameText(dictioKind(kind), n);
  }
  static void expectReal(const char* what, const std::string& text, int n) {
    EXPECT_NE(text, "-") << what << ", line " << n;
    EXPECT_NE(text, "???") << what << ", line " << n;
    EXPECT_FALSE(text.empty()) << what << ", line " << n;
    EXPECT_EQ(text.find('%'), std::string::npos) << what << ", line " << n << ": " << text;
  }
};

TEST_F(ShownEnglishTexts, EveryLineTheCodeShowsIsARealText) {
  for (const shownRange& r : SHOWN)
    for (int n = r.first; n <= r.last; n++) expectReal(r.what, narrowText(line(r.kind, n)), n);
  // The minus key is named by its own sign.
  EXPECT_EQ(narrowText(gameText(DICTIO_COMMON, 351)), "-");
  // The price of one unit and of many name the coins, not the sell label again.
  EXPECT_EQ(narrowText(gameText(DICTIO_COMMON, 646)), "coin");
  EXPECT_EQ(narrowText(gameText(DICTIO_COMMON, 269)), "coins");
}

// The groups' entries of the multiplayer guide and of its hosting page say what they do: the
// guide's first entry and both rows of the page behind it host a group, only 406 joins one.
TEST_F(ShownEnglishTexts, TheGroupEntriesSayWhetherTheyHostOrJoin) {
  const struct {
    int line;
    const char* says;
    const char* never;
  } rows[] = {
      {400, "Host", "Join"},
      {406, "Join", "Host"},
      {515, "Host an open", "Join"},
      {516, "Host a locked", "Join"},
  };
  for (const auto& r : rows) {
    const std::string text = narrowText(gameText(DICTIO_MENU, r.line));
    EXPECT_NE(text.find(r.says), std::string::npos) << r.line << ": " << text;
    EXPECT_EQ(text.find(r.never), std::string::npos) << r.line << ": " << text;
  }
}

TEST_F(ShownEnglishTexts, EveryAchievementAndChallengeHasANameAndADescription) {
  for (int id : ACHIEVEMENTS) {
    expectReal("achievement name", narrowText(gameText(DICTIO_LOGROS, 3 * id)), 3 * id);
    expectReal("achievement description", narrowText(gameText(DICTIO_LOGROS, 3 * id + 1)), 3 * id + 1);
    // The spare third line is either unused or a real line, never missing.
    EXPECT_NE(narrowText(gameText(DICTIO_LOGROS, 3 * id + 2)), "???") << id;
  }
  const qv_dictio& challenges = languageDictios[DICTIO_CHALLENGES];
  ASSERT_GT(challenges.count, 0u);
  for (uint32_t base = 0; base + 1 < challenges.count; base += 3) {
    expectReal("challenge name", narrowText(gameText(DICTIO_CHALLENGES, int(base))), int(base));
    expectReal("challenge description", narrowText(gameText(DICTIO_CHALLENGES, int(base + 1))), int(base + 1));
  }
}

}  // namespace
