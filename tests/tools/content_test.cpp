// The generated sample content: the generator gives the same bytes on every run, and what it
// writes loads through the game's own readers (databases, colour lists, fonts, dictionaries,
// sounds); under a display its font shows ink, enlarged text shows nothing of the glyphs beside it
// in the sheet, and its red bar fill reads back red.
#include <GL/gl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/platform/window.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/render/view.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "tests/common/test_support.h"
#include "tests/common/test_window.h"

namespace fs = std::filesystem;

namespace {

void generateInto(const std::string& folder) {
  std::string cmd = std::string("\"") + MORVAK_BINARY_DIR + "/tools/gencontent\" \"" + MORVAK_SOURCE_DIR +
                    "/content\" \"" + folder + "\" > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

// Sounds are loaded for real only with a device: OpenAL Soft writes its mix to a file here.
void useWaveDevice(const std::string& folder) {
  std::string conf = folder + "/alsoft.conf";
  writeFileBytes(conf, "[general]\ndrivers = wave\n[wave]\nfile = " + folder + "/mix.wav\n");
  setenv("ALSOFT_CONF", conf.c_str(), 1);
}

TEST(GeneratedContent, IsTheSameOnEveryRunAndLoadsThroughTheGameReaders) {
  TempWorkDir dir;
  generateInto(dir.path);
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir.path)) {
    if (!e.is_regular_file()) continue;
    std::string relative = fs::relative(e.path(), dir.path).string();
    SCOPED_TRACE(relative);
    ASSERT_TRUE(fs::exists(fs::path(MORVAK_CONTENT_DIR) / relative));
    EXPECT_TRUE(readFileBytes(e.path().string()) == readFileBytes(std::string(MORVAK_CONTENT_DIR) + "/" + relative));
    files++;
  }
  EXPECT_GT(files, 200);

  useWaveDevice(dir.path);
  bool sound = qbrAudio.Init(nullptr);
  languageIndex = 1;
  loadGlobalResources();
  registerSounds();
  loadSoundList();

  EXPECT_EQ(sharedIdb("image/deco.idb")->imgs.count, 511);
  // The highest image the game draws by number from each database, plus one.
  const std::pair<const char*, int> leastCounts[] = {
      {"image/ani_fire.idb", 120}, {"image/ventanas.idb", 19}, {"image/tapa.idb", 14},
      {"image/menu.idb", 10},      {"image/misc.idb", 228},    {"image/fx.idb", 224},
      {"image/icons.idb", 528},    {"image/weapons.idb", 305}, {"image/portraits.idb", 47},
      {"image/marcador.idb", 7},   {"image/fullBackground.idb", 6}, {"image/fullBackgroundCustom.idb", 4},
      {"image/editor_wall.idb", 3}, {"image/pergamino.idb", 2}, {"image/b_snakes.idb", 6},
  };
  for (auto [file, least] : leastCounts) EXPECT_GE(sharedIdb(file)->imgs.count, least) << file;
  ASSERT_NE(decoImages->getImage(0)->colors[0], nullptr);
  t_img* marked = weaponImages->getImage(3);
  ASSERT_NE(marked->colors[0], nullptr);
  EXPECT_EQ(marked->colors[0]->colors[0], 0xFF00FFu);
  ASSERT_NE(mainFont.idb, nullptr);
  EXPECT_GE(mainFont.glyphOf(u'\u00e9'), 95);  // Latin-1 follows ASCII
  EXPECT_GT(mainFont.lineHeight(), 10.0f);
  ASSERT_NE(numberFont.idb, nullptr);
  EXPECT_GE(numberFont.idb->imgs.count, '9' - 31);
  EXPECT_GT(englishDictios[DICTIO_COMMON].count, 0u);
  EXPECT_NE(std::u16string(gameText(DICTIO_COMMON, 0)), u"???");
  EXPECT_EQ(gameSound.soundCount, BUILTIN_SOUND_COUNT + 1);
  EXPECT_EQ(gameSound.loopingCount, 9);
  EXPECT_TRUE(sound);
  for (int id = 1; sound && id <= BUILTIN_SOUND_COUNT; id++)
    EXPECT_NE(qbrAudio.sounds[id], nullptr) << gameSound.names[id];

  // Every language finds its font and, for the Cyrillic script, its letters.
  for (int language = 0; language < GAME_LANGUAGE_COUNT; language++) {
    languageIndex = language;
    selectFontForLanguage();
    ASSERT_NE(mainFont.idb, nullptr) << language;
    EXPECT_GE(mainFont.glyphOf(u'z'), 0) << language;
  }
  languageIndex = 5;
  selectFontForLanguage();
  EXPECT_GT(mainFont.glyphOf(u'\u0416'), 94);
  languageIndex = 3;
  loadDictionaries(1);
  EXPECT_EQ(std::u16string(gameText(DICTIO_COMMON, 1)), u"Agilit\u00e9");
  EXPECT_EQ(std::u16string(gameText(DICTIO_COMMON, 459)), u"The game has been saved.");
  freeGlobalResources();
  qbrAudio.shutdown();
  languageIndex = 1;
}

constexpr int W = 320, H = 200;

// The banners' pictures: the end-of-match banner's (misc images 187, 188, 189, 224 and 225) are
// words on a clear ground, each its own, not the plain panel every unnamed picture of the
// database gets; the announcement's plate leaves its letters something dark to stand on.
TEST(GeneratedContent, TheBannerPicturesHoldWordsAndADarkPlate) {
  const std::string path = std::string(MORVAK_CONTENT_DIR) + "/image/misc.idb";
  t_idb misc{};
  ASSERT_EQ(misc.open(path.c_str(), false, true), 1);
  std::vector<std::vector<bool>> inks;
  for (int index : {187, 188, 189, 224, 225}) {
    SCOPED_TRACE(index);
    const t_img* img = misc.getImage(index);
    ASSERT_NE(img, nullptr);
    ASSERT_NE(img->texture, nullptr);
    int clear = 0, white = 0, total = 0;
    std::vector<bool> ink;
    for (int y = img->top; y < img->bottom; y++)
      for (int x = img->left; x < img->right; x++) {
        const uint32_t p = getTexturePixel(*img->texture, x, y);
        total++;
        clear += (p >> 24) == 0;
        const bool on = (p >> 24) > 200 && (p & 0xFFFFFF) == 0xFFFFFF;
        white += on;
        ink.push_back(on);
      }
    EXPECT_GE(img->right - img->left, 200) << "wide enough for a word";
    EXPECT_GT(clear, total / 3) << "a clear ground around the letters";
    EXPECT_GT(white, total / 20) << "white letters for the banner's tint";
    inks.push_back(ink);
  }
  EXPECT_NE(inks[1], inks[2]) << "won and lost read differently";
  // The announcement's plate (89) is dark in the middle, under the light letters the banner
  // draws on it once it has tinted it.
  const t_img* plate = misc.getImage(89);
  ASSERT_NE(plate, nullptr);
  const uint32_t middle = getTexturePixel(*plate->texture, (plate->left + plate->right) / 2, (plate->top + plate->bottom) / 2);
  EXPECT_LT(middle & 0xFF, 0x80u) << std::hex << middle;
  EXPECT_GT(middle >> 24, 200u) << "opaque";
  misc.free(true);
}

struct GeneratedOnScreen : ::testing::Test {
  std::string previous;
  void SetUp() override {
    // The window opens once per process; every test starts from a black frame.
    if (!openTestWindow(W, H)) GTEST_SKIP() << "needs a display";
    previous = fs::current_path().string();
    fs::current_path(MORVAK_CONTENT_DIR);
  }
  void TearDown() override {
    if (previous.empty()) return;
    fs::current_path(previous);
    closeTestFrame();
  }
  static uint32_t pixel(int x, int y) { return testPixel(x, y); }
};

TEST_F(GeneratedOnScreen, RedBarFillReadsBackRedAndTextShowsInk) {
  t_idb load = {};
  ASSERT_EQ(load.open("image/load.idb", false, false), 1);
  t_sprite s;
  s.init();
  s.setImage(&load, 2);
  s.setPos(20, 20);
  putSprite(s);
  flushSprites(-1);
  EXPECT_EQ(pixel(100, 28), 0xFF0000u);
  EXPECT_EQ(pixel(100, 60), 0u);
  load.free(true);

  t_font font = {};
  ASSERT_EQ(font.init("image/font_maiandra.idb"), 1);
  ASSERT_EQ(font.loadCharTable("data/font_default.txt"), 1);
  font.setColor(0xFFFFFF);
  float width = font.textWidth(u"HH");
  font.drawText(u"HH", 40, 100);
  flushSprites(-1);
  // The stems of an H are ink; past the text's end there is none.
  int ink = 0;
  for (int x = 40; x < 40 + int(width); x++)
    if ((pixel(x, 100 + int(font.lineHeight() / 2)) & 0xFF) > 128) ink++;
  EXPECT_GE(ink, 8);
  EXPECT_EQ(pixel(40 + int(width) + 10, 100 + int(font.lineHeight() / 2)), 0u);
  font.release();
}

// Titles are drawn enlarged from a fractional position, so linear filtering reads past each
// glyph's cell: nothing of the cells around it may show above or below the letters.
TEST_F(GeneratedOnScreen, EnlargedTextShowsNoInkOfNeighbouringGlyphs) {
  t_font font = {};
  ASSERT_EQ(font.init("image/font_maiandra.idb"), 1);
  ASSERT_EQ(font.loadCharTable("data/font_default.txt"), 1);
  font.setColor(0xFFFFFF);
  font.setAlignY(2);
  font.setScale(1.2f, 1.2f);
  // Letters without descenders, from every row of the sheet that holds them.
  const wchar* const lines[] = {u"Morvak", u"mnuwxzce", u"HIKLTEFA"};
  const float centres[] = {40, 100, 160};
  const float cell = font.lineHeight();  // the cell, scaled
  for (int i = 0; i < 3; i++) font.drawText(lines[i], 10, centres[i]);
  flushSprites(-1);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    float top = centres[i] - cell / 2;
    // The glyphs' own ink lies between the top of the tallest letter and the baseline.
    int inkTop = int(top + cell * 0.15f), inkBottom = int(top + cell * 0.84f);
    int ink = 0, stray = 0, strayX = 0, strayY = 0;
    for (int y = int(top) - 2; y < int(top + cell) + 3; y++)
      for (int x = 0; x < W; x++) {
        bool lit = (pixel(x, y) & 0xFF) > 24;
        if (y >= inkTop && y <= inkBottom) {
          ink += lit;
        } else if (lit && stray++ == 0) {
          strayX = x;
          strayY = y;
        }
      }
    EXPECT_EQ(stray, 0) << "first at (" << strayX << ", " << strayY << "), cell " << top << ".." << top + cell;
    EXPECT_GT(ink, 100);
  }
  font.release();
}

}  // namespace
