// The title as a person sees it (its own X server), drawn from the generated front-end pictures,
// each a flat colour of its own: each backdrop layer alone at a fixed intro timer, probed inside
// one image it places; the bar along the bottom and the lit and unlit entries of its list.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/window.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/title_menu.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/resources.h"
#include "tests/common/test_support.h"
#include "tests/common/test_window.h"

namespace {

// The generator's colours of the pictures probed.
constexpr uint32_t TAPA_SCENE = 0x8A6A3A;  // cover image 6, 1024 x 400
constexpr uint32_t TAPA_BAND = 0x2A2A6A;   // cover image 2, 8 x 160
constexpr uint32_t MENU_LOGO = 0xC84A2A;   // the letters' face in menu image 7, 400 x 200
constexpr uint32_t MENU_BAR = 0x3A2A5A, MENU_EDGE = 0x8878B0, MENU_ENTRY = 0x2A4A2A, MENU_ENTRY_LIT = 0x4A8A3A;

struct TitlePictures : ::testing::Test {
  t_idb tapa = {}, menu = {};
  t_idb *previousTapa = nullptr, *previousMenu = nullptr;
  void SetUp() override {
    if (!openTestWindow(1024, 768)) GTEST_SKIP() << "needs a display";
    const std::string folder = std::string(MORVAK_CONTENT_DIR) + "/image/";
    ASSERT_EQ(tapa.open((folder + "tapa.idb").c_str(), false, false), 1);
    ASSERT_EQ(menu.open((folder + "menu.idb").c_str(), false, false), 1);
    previousTapa = tapaImages;
    previousMenu = menuImages;
    tapaImages = &tapa;
    menuImages = &menu;
    gameWindow.width = 1024;
    gameWindow.height = 768;
    setConfigDefaults(&config);
    std::memset(&gameControls, 0, sizeof gameControls);
    initMainMenu(&mainMenu);
    titleFlashes = t_titleFlashes{};
    titleCopiesAllowed = true;
    gameDt = 0;
    blank();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    closeTestFrame();
    tapaImages = previousTapa;
    menuImages = previousMenu;
    tapa.free(true);
    menu.free(true);
    gameWindow.width = gameWindow.height = 0;
  }
  static void blank() {
    clipRowsOff();  // the ground rows leave the window clipped above the bar
    setViewport(0, 0, 1024, 768);
    setView(0, 0, 1024, 768);
    drawFilledBox(0, 0, 1024, 768, 0, 0);
    flushPendingSprites();
  }
  void atTimer(float t) {
    mainMenu.introTimer = mainMenu.introTimerBefore = t;
  }
  static void expectColour(int x, int y, uint32_t want, const char* what) {
    const uint32_t got = testPixel(x, y);
    EXPECT_TRUE(colorNear(got, want, 10)) << what << " at " << x << "," << y << ": " << std::hex << got << " want "
                                          << want;
  }
};

TEST_F(TitlePictures, EachLayerAloneShowsAnImageItPlaces) {
  // Layer 1 at 10: image 6 from (0, 120); the band y 364..464 lies below the tinted image 8
  // and above image 5, right of the tinted pieces of image 7.
  atTimer(10);
  drawTitleIntroLayer1(&mainMenu);
  expectColour(512, 420, TAPA_SCENE, "layer 1's scene");
  blank();
  // Layer 3 at 50: the band's foot just above g - 160 = 544, left of the floating pieces.
  atTimer(50);
  drawTitleIntroLayer3(&mainMenu);
  expectColour(300, 541, TAPA_BAND, "layer 3's band");
  blank();
  // Layer 4 at 50: the logo's last stage at (30, 30), the game's name in ember red letters.
  atTimer(50);
  drawTitleIntroLayer4(&mainMenu);
  int ink = 0;
  for (int y = 30; y < 230; y += 2)
    for (int x = 30; x < 430; x += 2) {
      const uint32_t c = testPixel(x, y);
      ink += colorNear(c, MENU_LOGO, 60) && ((c >> 16) & 255) > 2 * ((c >> 8) & 255);
    }
  EXPECT_GT(ink, 500) << "layer 4's logo: the name's letters";
  expectColour(500, 300, 0, "beside the logo");
}

TEST_F(TitlePictures, TheBarIsBlackBelowItsEdgeAndTheListLightsItsSelection) {
  drawBottomBar();
  expectColour(512, 701, MENU_EDGE, "the bar's edge");
  expectColour(512, 740, 0, "the black box below 704");
  menuList list{};
  clearMenuList(&list);
  addMenuListEntry(&list, 7, u"");
  addMenuListEntry(&list, 8, u"");
  runMenuList(&list);
  expectColour(512, 706, MENU_BAR, "the bar");
  expectColour(100, 716, MENU_ENTRY_LIT, "the lit first entry");
  expectColour(300, 716, MENU_ENTRY, "the second entry");
}

}  // namespace

namespace {

// The brightness (sum of red, green and blue) of each column of the window over rows y0..y1.
std::vector<double> columnBrightness(int y0, int y1) {
  std::vector<double> m(1024, 0);
  for (int x = 0; x < 1024; x++) {
    for (int y = y0; y < y1; y++) {
      const uint32_t c = testPixel(x, y);
      m[size_t(x)] += double((c >> 16 & 255) + (c >> 8 & 255) + (c & 255));
    }
    m[size_t(x)] /= double(y1 - y0);
  }
  return m;
}

// The ground rows are tiles of one picture side by side, in two passes (the second mirrored)
// over a light box: where two tiles of a pass meet, the row goes on in one colour. A seam is
// either a thin line (the texture's neighbour sampled at a tile's edge) or a step (the two tiles
// meeting at different transparencies): both show as a jump between neighbouring columns of
// the row, taken over the rows where only the front row (5) is drawn.
TEST_F(TitlePictures, TheGroundRowsMeetWithoutSeams) {
  for (float t : {45.0f, 50.0f, 50.7f}) {
    atTimer(t);
    drawTitleIntroLayer3(&mainMenu);
    flushPendingSprites();
    const std::vector<double> m = columnBrightness(700, 768);
    double worst = 0;
    int at = 0;
    for (int x = 0; x + 1 < 1024; x++)
      if (std::abs(m[size_t(x) + 1] - m[size_t(x)]) > worst) worst = std::abs(m[size_t(x) + 1] - m[size_t(x)]), at = x;
    EXPECT_LT(worst, 12) << "at intro timer " << t << " columns " << at << " and " << at + 1 << ": " << m[size_t(at)]
                         << " against " << m[size_t(at) + 1];
    blank();
  }
}

}  // namespace

namespace {

// The whole window as 0xRRGGBB rows, top row first.
std::vector<uint32_t> windowPixels() {
  flushPendingSprites();
  clearFrameNow();
  std::vector<uint8_t> rgba(size_t(1024) * 768 * 4);
  glReadPixels(0, 0, 1024, 768, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<uint32_t> out(size_t(1024) * 768);
  for (size_t y = 0; y < 768; y++)
    for (size_t x = 0; x < 1024; x++) {
      const uint8_t* p = &rgba[((767 - y) * 1024 + x) * 4];
      out[y * 1024 + x] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  return out;
}

// Once the intro has settled the title puts back its kept picture and draws again only what
// moves, and its list keeps its rows below the ground while its lighting stays: a frame drawn so,
// after the ground rows and the floating pieces have moved on from the frame the picture was
// kept from, is the frame drawn whole, to the bit, with the list's selection moved too, behind
// an open menu's shade, and in a flash that lights the sky and the pieces wholly, over the
// picture kept lit.
TEST_F(TitlePictures, TheSettledTitleDrawnFromItsCopiesIsTheTitleDrawnWhole) {
  menuList list{};
  clearMenuList(&list);
  for (int id = 1; id <= 5; id++) addMenuListEntry(&list, id, id % 2 ? u"Play" : u"Options");
  struct { float fade; bool withList; } cases[] = {{1, true}, {0.6f, false}};
  for (const auto& c : cases) {
    mainMenu.screenTime = 5;
    atTimer(60);
    titleCopiesAllowed = true;
    titleFlashes = {1.5f, 5, 0};
    drawTitleScreen(&mainMenu, c.fade);  // drawn whole, and kept lit
    ASSERT_FALSE(titleDrawnFromCopies);
    blank();
    titleFlashes = t_titleFlashes{};
    drawTitleScreen(&mainMenu, c.fade);  // drawn whole; the copies are kept
    ASSERT_FALSE(titleDrawnFromCopies);
    if (c.withList) runMenuList(&list);
    struct { float t; int selection; float flash; } frames[] = {
        {61.37f, 0, 0}, {75.9f, 0, 0}, {80.9f, 0, 1.3f}, {81.6f, 0, 1}, {84.7f, 3, 0}, {90.1f, 3, 1.1f}};
    for (const auto& f : frames) {
      list.selection = f.selection;
      blank();
      atTimer(f.t);
      titleCopiesAllowed = true;
      // No flash begins or ends in the frame (no time passes).
      titleFlashes = {f.flash, 5, 0};
      drawTitleScreen(&mainMenu, c.fade);
      ASSERT_TRUE(titleDrawnFromCopies) << "at " << f.t;
      if (c.withList) runMenuList(&list);
      const std::vector<uint32_t> fromCopies = windowPixels();
      blank();
      titleCopiesAllowed = false;
      titleFlashes = {f.flash, 5, 0};
      drawTitleScreen(&mainMenu, c.fade);
      ASSERT_FALSE(titleDrawnFromCopies);
      if (c.withList) runMenuList(&list);
      const std::vector<uint32_t> whole = windowPixels();
      int differ = 0, firstX = -1, firstY = -1;
      for (size_t i = 0; i < whole.size(); i++)
        if (whole[i] != fromCopies[i] && differ++ == 0) firstX = int(i % 1024), firstY = int(i / 1024);
      EXPECT_EQ(differ, 0) << "fade " << c.fade << " at intro timer " << f.t << " flash " << f.flash << ": first at "
                           << firstX << "," << firstY;
    }
    blank();
  }
  titleFlashes = t_titleFlashes{};
  titleCopiesAllowed = true;
}

// A flash lights the sky and the pieces: the title is drawn whole while it lasts.
TEST_F(TitlePictures, AFlashDrawsTheTitleWhole) {
  mainMenu.screenTime = 5;
  atTimer(60);
  drawTitleScreen(&mainMenu, 1);
  atTimer(60.5f);
  drawTitleScreen(&mainMenu, 1);
  EXPECT_TRUE(titleDrawnFromCopies);
  titleFlashes.flash = 0.8f;
  titleFlashes.pending = 1;
  titleFlashes.timer = 0.2f;
  drawTitleScreen(&mainMenu, 1);
  EXPECT_FALSE(titleDrawnFromCopies);
  EXPECT_TRUE(colorNear(testPixel(512, 100), 0, 200) && testPixel(512, 100) != 0) << "the sky shows in the flash";
}

// While a flash lights the sky and the pieces wholly the title keeps its lit picture beside the
// unlit one and draws from each again; a light just short of whole is drawn whole.
TEST_F(TitlePictures, AWhollyLitFlashIsKeptBesideTheUnlitPicture) {
  mainMenu.screenTime = 5;
  atTimer(60);
  titleFlashes = {0, 5, 0};
  drawTitleScreen(&mainMenu, 0.7f);
  blank();
  drawTitleScreen(&mainMenu, 0.7f);
  ASSERT_TRUE(titleDrawnFromCopies);
  EXPECT_EQ(testPixel(512, 100), 0u) << "no sky without a flash";
  struct { float flash; bool fromCopies; const char* what; } frames[] = {
      {1.2f, false, "the first wholly lit frame"}, {1.4f, true, "a wholly lit frame"}, {0.99f, false, "a light short of whole"},
      {0, true, "no flash again"}, {1, true, "a light of 1"}};
  for (const auto& f : frames) {
    titleFlashes = {f.flash, 5, 0};
    blank();
    drawTitleScreen(&mainMenu, 0.7f);
    EXPECT_EQ(titleDrawnFromCopies, f.fromCopies) << f.what;
    if (f.flash >= 1) EXPECT_NE(testPixel(512, 100), 0u) << f.what << ": the sky shows";
    if (f.flash == 0) EXPECT_EQ(testPixel(512, 100), 0u) << f.what << ": no sky";
  }
  titleFlashes = t_titleFlashes{};
}

// The front end gives the copies back when it hands over to the game: the title shown again
// draws whole, keeps its copies anew and draws the same picture from them.
TEST_F(TitlePictures, CopiesGivenBackAreKeptAnewWhenTheTitleShowsAgain) {
  mainMenu.screenTime = 5;
  atTimer(60);
  titleFlashes = t_titleFlashes{};
  drawTitleScreen(&mainMenu, 1);
  drawTitleScreen(&mainMenu, 1);
  ASSERT_TRUE(titleDrawnFromCopies);
  freeTitleCopies();
  blank();
  drawTitleScreen(&mainMenu, 1);
  EXPECT_FALSE(titleDrawnFromCopies) << "no copy is left to draw from";
  const std::vector<uint32_t> whole = windowPixels();
  blank();
  drawTitleScreen(&mainMenu, 1);
  EXPECT_TRUE(titleDrawnFromCopies);
  EXPECT_TRUE(windowPixels() == whole) << "the picture drawn from the new copies differs";
}

}  // namespace
