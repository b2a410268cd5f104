// The HUD under real GL at 1024 x 768 (panel ratio 50): the status bar's bars end where their
// values put them, the bottom bar's backgrounds lie at their places, squeezed to the window, the
// dialog box's strip, portrait and continue marker, and the worn shirt's icon at slot 5.
#include <cmath>

#include "game/rules/characters/item_stream.h"
#include "game/session/hud/dialog_box.h"
#include "game/session/menus/main_menu.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "tests/common/test_window.h"
#include "tests/session/hud/hud_fixture.h"

namespace {

constexpr int W = 1024, H = 768;
constexpr uint32_t LIFE = 0xD82020, XP = 0x30C040, BAR_BACK = 0x181818, STATUS_BACK = 0x2A3242;

struct HudOnScreen : HudTest {
  protaHead head{};
  float scale = 50 / 150.0f + 0.75f;
  void SetUp() override {
    HudTest::SetUp();
    if (!openTestWindow(W, H)) GTEST_SKIP() << "needs a display";
    loadResources();
    config.panelScale = scale;
    placeLocalReplica();
    head.level = 1;
    head.experience = 50;
    head.nextLevelExperience = 100;
    setHead(head);
    head.lastSentHealth = 160;
    head.lastSentMaxHealth = 130;
    setHead(head);
  }
  void TearDown() override {
    if (!IsSkipped()) closeTestFrame();
    HudTest::TearDown();
  }
  // A point of the top strip's view in window pixels.
  uint32_t topPixel(float x, float y) {
    float vw = float(W) / scale;
    int py = int(HUD_TOP_HEIGHT * scale);
    return testPixel(int(x * float(W) / vw), int(y * float(py) / HUD_TOP_HEIGHT));
  }
  void expectTop(float x, float y, uint32_t want, const char* what) {
    uint32_t got = topPixel(x, y);
    EXPECT_TRUE(colorNear(got, want, 10)) << what << " at view " << x << "," << y << ": " << std::hex << got
                                          << " want " << want;
  }
  void clear() {
    openTestWindow(W, H);
    config.panelScale = scale;
  }
};

TEST_F(HudOnScreen, TheStatusBarsFillsEndWhereTheirValuesPutThem) {
  drawHudStatusBar(hud);
  flushSprites(-1);
  // Full life (here above the maximum) fills the whole bar.
  ASSERT_FLOAT_EQ(lastStatusBar.lifeFillEnd, 350);
  expectTop(345, 21, LIFE, "life fill");
  expectTop(200, 21, LIFE, "life fill");
  expectTop(lastStatusBar.xpFillEnd - 2, 39, XP, "experience fill");
  expectTop(lastStatusBar.xpFillEnd + 3, 39, BAR_BACK, "past the experience fill");
  expectTop(130, 58, STATUS_BACK, "the status bar's background");

  // At life 65 of 130 the eased fill ends half way, 81 units past the cap.
  head.lastSentHealth = 65;
  setHead(head);
  t_spriteCapture capture{};
  for (int i = 0; i < 80; i++) {
    capture.count = 0;
    spriteCaptureList = &capture;
    drawHudStatusBar(hud);
  }
  spriteCaptureList = nullptr;
  clear();
  drawHudStatusBar(hud);
  flushSprites(-1);
  EXPECT_FLOAT_EQ(lastStatusBar.lifeFillEnd, 269);
  expectTop(266, 21, LIFE, "eased life fill");
  expectTop(273, 21, BAR_BACK, "past the eased life fill");
}

TEST_F(HudOnScreen, TheBottomPanelsLieAtTheirPlacesTimesTheScaleAndTheStretch) {
  drawHud(hud);
  flushSprites(-1);
  ASSERT_EQ(hud->panelCount, 3);
  const float stretch = 945.0f / 1027;
  ASSERT_FLOAT_EQ(hud->stretch, stretch);
  const int top = H - int(HUD_PANEL_HEIGHT * scale);
  struct probe {
    float x;  // HUD units of the bar
    uint32_t colour;
    const char* what;
  };
  const probe probes[] = {{130, 0x14181E, "the log's panel"},
                          {270 + 130, 0x3A2A52, "the central panel's left half"},
                          {270 + 400, 0x3A2A40, "the central panel's right half"},
                          {812 + 100, 0x2A5240, "the side panel"}};
  for (const probe& p : probes) {
    int px = int(p.x * scale * stretch), py = top + int(150 * scale);
    uint32_t got = testPixel(px, py);
    EXPECT_TRUE(colorNear(got, p.colour, 10)) << p.what << " at " << px << "," << py << ": " << std::hex << got;
  }
  // The log's lines read on its panel: the system lines' purple and the two chat colours stand
  // out from it by a contrast ratio of 3 at least.
  auto luminance = [](uint32_t rgb) {
    double l = 0;
    const double weight[3] = {0.0722, 0.7152, 0.2126};
    for (int c = 0; c < 3; c++) {
      const double v = double(rgb >> (8 * c) & 255) / 255;
      l += weight[c] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return l;
  };
  const uint32_t logPanel = testPixel(int(130 * scale * stretch), top + int(150 * scale));
  for (uint32_t line : {0xAE2FFFu, 0x8AFF00u, 0xFFFF00u})
    EXPECT_GE((luminance(line) + 0.05) / (luminance(logPanel) + 0.05), 3.0) << std::hex << line << " on " << logPanel;
  // The slots' edges: the central panel starts at trunc(270 x scale x stretch).
  int edge = int(270 * scale * stretch);
  EXPECT_TRUE(colorNear(testPixel(edge + 4, top + 150), 0x3A2A52, 10)) << std::hex << testPixel(edge + 4, top + 150);
  EXPECT_FALSE(colorNear(testPixel(edge - 4, top + 150), 0x3A2A52, 10));
}

TEST_F(HudOnScreen, ADialogLineShowsItsBlackStripPortraitAndBlinkingMarker) {
  mainMenu.gameKind = 0;
  config.voices[0] = 0;
  gameDt = 0.02f;
  hud->dialogLine = 100;
  hud->dialogSource = 2;
  hud->dialogState = 1;
  t_spriteCapture capture{};
  spriteCaptureList = &capture;
  for (int i = 0; i < 200 && !(hud->dialogState == 4 && hud->lineComplete); i++) {
    capture.count = 0;
    showDialogLine(hud);
  }
  spriteCaptureList = nullptr;
  ASSERT_EQ(hud->dialogState, 4);
  ASSERT_EQ(hud->speaker, 3);
  const int strip = int(210 * scale);  // 227
  const int panel = int(HUD_PANEL_HEIGHT * scale);
  auto panelPixel = [&](float x, float y) { return testPixel(int(x), H - panel + int(y * float(panel) / 209)); };
  for (float clock : {0.3f, 0.5f}) {
    SCOPED_TRACE(clock);
    clear();
    setViewport(0, 0, W, H);
    setView(0, 0, W, H);
    drawFilledBox(0, 0, W, H, 0xFFFFFF, 0);
    gameTime = clock;
    gameDt = 0;
    EXPECT_EQ(showDialogLine(hud), 1);
    flushSprites(-1);
    EXPECT_TRUE(colorNear(testPixel(W / 2, H - strip), 0, 6)) << std::hex << testPixel(W / 2, H - strip);
    EXPECT_TRUE(colorNear(testPixel(W / 2, H - strip - 1), 0xFFFFFF, 6));
    EXPECT_TRUE(colorNear(testPixel(W - 3, H - 3), 0, 6));
    EXPECT_TRUE(colorNear(panelPixel(6 + 72, 10 + 96), 0xE0B090, 10)) << std::hex << panelPixel(78, 106);
    // The marker's gold in the odd quarter seconds only.
    const bool odd = clock == 0.3f;
    EXPECT_EQ(colorNear(panelPixel(990, 176), 0xF0C040, 16), odd) << std::hex << panelPixel(990, 176);
  }
  gameTime = 0;
}

TEST_F(HudOnScreen, F8ShowsTheWornShirtsIconAtSlotFive) {
  itemType shirt{};
  shirt.id = 100;
  shirt.classWord = 16;
  shirt.iconIndex = 8;
  compactItemList& list = theGameView.items;
  clearCompactItemList(&list);
  list.entries[0] = compactItem{&shirt, 1};
  list.entries[0].state = 106;
  list.entries[0].quality = 100;
  list.count = 1;
  hud->pickerCategory = 7;
  drawHud(hud);
  flushSprites(-1);
  const int s = hud->slotOfKind[PANEL_CENTRAL];
  ASSERT_GE(s, 0);
  const float margin = placeBottomBar(hud);
  const float unit = scale * hud->stretch;
  const int panel = int(HUD_PANEL_HEIGHT * scale);
  // The icon's centre: view (167 + 16, 11 + 16) of the central panel.
  const int px = int((float(hud->panelX[s]) + margin) * unit) + int(183 * unit);
  const int py = H - panel + int(27 * float(panel) / 209);
  EXPECT_TRUE(colorNear(testPixel(px, py), 0xFFFFFF, 10)) << std::hex << testPixel(px, py);
  clearCompactItemList(&list);
}

}  // namespace
