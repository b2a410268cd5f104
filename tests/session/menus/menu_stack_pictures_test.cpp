// The in-game menu stack as a person sees it, drawn from the sample content's images and font
// under the test's own X server: the root page's frame at its laid-out rectangle, the selected
// row's colour and the tooltip beside the mouse; a titled page that grows to its title; and the
// skill list's description panel under it; the creature token list's creature panel.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/platform/input.h"
#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/menu_page.h"
#include "game/session/menus/page_builder.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/rules/base/game_text.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "tests/common/test_support.h"
#include "tests/common/test_window.h"

// Of the shown log (engine/render/shown_log.h, whose frame call clashes with the view's frame).
extern bool shownLogOn;
std::string takeShownFrame();

namespace {

constexpr uint32_t PANEL_CORNER = 0xC8A060, TOOLTIP_CORNER = 0x60B0C8;  // window images 1 and 17
constexpr int MENU_TOP = 64;  // the in-game menu's viewport starts under the top strip

struct StackPictures : ::testing::Test {
  t_idb misc = {}, windows = {};
  t_idb *previousMisc = nullptr, *previousWindows = nullptr;
  t_menig* m = &theGameView.menu;
  bichoClient body = {};
  void SetUp() override {
    if (!openTestWindow(1024, 768)) GTEST_SKIP() << "needs a display";
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    ASSERT_EQ(misc.open(MORVAK_CONTENT_DIR "/image/misc.idb", false, false), 1);
    ASSERT_EQ(windows.open(MORVAK_CONTENT_DIR "/image/ventanas.idb", false, false), 1);
    previousMisc = miscImages;
    previousWindows = ventanasImages;
    miscImages = &misc;
    ventanasImages = &windows;
    ASSERT_EQ(mainFont.init(MORVAK_CONTENT_DIR "/image/font_maiandra.idb"), 1);
    mainFont.loadCharTable(MORVAK_CONTENT_DIR "/data/font_default.txt");
    currentFont = &mainFont;
    setConfigDefaults(&config);
    std::memset(&inputState.mouse, 0, sizeof inputState.mouse);
    inputState.rawMouse = {};
    gameMode = 0;
    gameDt = 0.01f;
    smallScreen = 0;
    localReplica = &body;
    theGameView.controller.canAct = 1;
    clearCompactItemList(&theGameView.items);
    m->mode = MENIG_IN_GAME;
    menigOpen(m, 0, 0);
    m->mode = MENIG_IN_GAME;
  }
  void TearDown() override {
    if (IsSkipped()) return;
    closeAllMenuPages(m);
    closeTestFrame();
    localReplica = nullptr;
    miscImages = previousMisc;
    ventanasImages = previousWindows;
    misc.free(true);
    windows.free(true);
    mainFont.release();
  }
  void clear() {
    closeTestFrame();
    openTestWindow(1024, 768);
  }
  void draw() {
    menigDraw(m);
    flushSprites(-1);
    setViewport(0, 0, 1024, 768);
    setView(0, 0, 1024, 768);
  }
  void expectColour(int x, int y, uint32_t want, const char* what) {
    const uint32_t got = testPixel(x, y);
    EXPECT_TRUE(colorNear(got, want, 8)) << what << " at " << x << "," << y << ": " << std::hex << got << " want "
                                         << want;
  }
  // Pixels of the rectangle that are yellow text and white text.
  void countText(int x0, int y0, int x1, int y1, int* yellow, int* white) {
    *yellow = *white = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) {
        const uint32_t c = testPixel(x, y);
        const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
        if (r > 150 && g > 150 && b < 60) ++*yellow;
        if (r > 150 && g > 150 && b > 150) ++*white;
      }
  }
};

TEST_F(StackPictures, TheRootPagesFrameLiesAtItsLaidOutRectangle) {
  menuPage* root = m->topPage;
  ASSERT_TRUE(root->framed);
  draw();
  // The rows start at (10, 40); the panel's inside is theirs, 15 cells wide and as tall as the
  // rows, and its frame's corners stand one cell outside.
  EXPECT_EQ(int(root->x), 10);
  EXPECT_EQ(int(root->y), 40);
  EXPECT_EQ(root->panel.innerX, 10);
  EXPECT_EQ(root->panel.innerY, 40);
  EXPECT_EQ(root->panel.width, 150);
  EXPECT_GE(root->panel.height, root->count * root->rowHeight);
  const int x = root->panel.innerX - 10, y = root->panel.innerY - 10 + MENU_TOP;
  const int right = root->panel.innerX + root->panel.width, bottom = root->panel.innerY + root->panel.height + MENU_TOP;
  expectColour(x + 6, y + 6, PANEL_CORNER, "top-left corner");
  expectColour(right + 3, y + 6, PANEL_CORNER, "top-right corner");
  expectColour(x + 6, bottom + 3, PANEL_CORNER, "bottom-left corner");
  expectColour(right + 3, bottom + 3, PANEL_CORNER, "bottom-right corner");
  expectColour(x + 6, y - 3, 0, "above the frame");
  expectColour(right + 13, bottom + 13, 0, "past the frame");
}

TEST_F(StackPictures, TheSelectedRowIsDrawnInItsOwnColour) {
  // Rows 0 and 2 of the root (act, and the bag) are enabled; row 1 (no spells) is not.
  menuPage* root = m->topPage;
  ASSERT_GE(root->count, 3);
  ASSERT_EQ(root->items[2].alternative, 0);
  for (int selected : {0, 2}) {
    SCOPED_TRACE(selected);
    root->selected = selected;
    clear();
    draw();
    int yellow[3], white[3];
    for (int row : {0, 2}) {
      const int y = int(root->y) + root->rowHeight * row + MENU_TOP;
      countText(int(root->x), y, int(root->x) + 140, y + root->rowHeight, &yellow[row], &white[row]);
    }
    const int other = 2 - selected;
    EXPECT_GT(yellow[selected], 10) << "the selected row";
    EXPECT_EQ(white[selected], 0) << "the selected row";
    EXPECT_GT(white[other], 10) << "the other row";
    EXPECT_EQ(yellow[other], 0) << "the other row";
  }
}

TEST_F(StackPictures, TheTooltipPanelLiesThirtyPixelsUpLeftOfTheMouse) {
  inputState.rawMouse = {};
  inputState.rawMouse.x = 700;  // window pixels: (700, 400) in the menu's view
  inputState.rawMouse.y = 400 + MENU_TOP;
  m->tooltipText = 247;
  draw();
  const t_uiPanel& p = m->tooltipPanel;
  EXPECT_EQ(p.x + p.width, 700 - 30);
  EXPECT_EQ(p.y + p.height, 400 - 30);
  // The panel's frame corners: the bottom-right one covers (p.x + 260 .. 270, p.y + h + 10 .. 20).
  const int right = p.innerX + p.width, bottom = p.innerY + p.height + MENU_TOP;
  expectColour(right + 2, bottom + 2, TOOLTIP_CORNER, "bottom-right corner");
  expectColour(p.innerX - 5, p.innerY - 5 + MENU_TOP, TOOLTIP_CORNER, "top-left corner");
  expectColour(700 - 5, 400 - 5 + MENU_TOP, 0, "under the mouse");
  m->tooltipText = 0;
  clear();
  draw();
  expectColour(right + 2, bottom + 2, 0, "no tooltip, no panel");
}

TEST_F(StackPictures, TheSkillListShowsItsChosenSkillsDescriptionUnderItWithoutAHover) {
  menuPage* page = menigPushPage(m, 480);
  ASSERT_NE(page, nullptr);
  ASSERT_GE(page->count, 2);
  inputState.rawMouse = {};  // the mouse over no row
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    page->selected = row;
    m->tooltipText = 0;
    clear();
    draw();
    EXPECT_EQ(m->tooltipText, page->items[row].tooltip);
    EXPECT_GT(m->tooltipText, 0);
    const t_uiPanel& p = m->tooltipPanel;
    EXPECT_EQ(p.x, int(page->x) - 10);
    EXPECT_EQ(p.y, int(page->y) + page->frameRows * 10 + 10);
    EXPECT_GT(p.rows, 2);
    expectColour(p.innerX - 5, p.innerY - 5 + MENU_TOP, TOOLTIP_CORNER, "the panel's top-left corner");
  }
}

TEST_F(StackPictures, TheCreatureTokensShowTheChosenTokensCreatureBesideThem) {
  const int32_t itemCount = itemTypes.count, typeCount = bichoTypes.count;
  itemType& token = itemTypes.records[itemTypes.count++];
  std::memset(&token, 0, sizeof token);
  token.id = 300;
  token.kind = 4;
  std::strcpy(token.targetName, "warden");
  token.effectParam1 = 3;
  itemType& recipe = itemTypes.records[itemTypes.count++];
  std::memset(&recipe, 0, sizeof recipe);
  recipe.id = 301;
  recipe.kind = 4;  // of the same page, but naming no creature
  bichoTypes.count = 5;
  bichoTypes.records[3].level = 4;
  bichoTypes.records[3].hpSingle = 77;
  compactItemList& bag = theGameView.items;
  bag.count = 2;
  bag.entries[0] = {&token, 1};
  bag.entries[1] = {&recipe, 1};
  menuPage* page = menigPushPage(m, 542);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->count, 2);
  const struct {
    int row, type;
  } cases[] = {{0, 3}, {1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    page->selected = c.row;
    clear();
    draw();
    EXPECT_EQ(m->creaturePanelType, c.type);
    const t_uiPanel& p = m->creaturePanel;
    const int x = int(page->x) + page->frameColumns * 10 + 10;
    if (c.type >= 0) {
      EXPECT_EQ(p.x, x);
      expectColour(p.innerX - 5, p.innerY - 5 + MENU_TOP, PANEL_CORNER, "the panel's top-left corner");
    } else {
      EXPECT_FALSE(colorNear(testPixel(x + 5, int(page->y) + MENU_TOP - 5), PANEL_CORNER, 8)) << "a panel with no creature";
    }
  }
  closeAllMenuPages(m);
  clearCompactItemList(&bag);
  bichoTypes.records[3] = {};
  bichoTypes.count = typeCount;
  itemTypes.count = itemCount;
}

TEST_F(StackPictures, ATitledPageGrowsUntilItsTitleFits) {
  menuPage* page = menigPushPage(m, 570);
  const int plain = page->frameRows;
  setMenuPageTitle(page, u"A title far too long to stand on one line of this small page's frame at all");
  layoutMenuPage(page);
  EXPECT_EQ(int(page->y), 40);
  const int rows = mainFont.measureTextBox(page->title, float((page->frameColumns - 2) * UI_CELL));
  ASSERT_GT(rows, 1);
  EXPECT_EQ(page->frameRows, std::max(plain, rows * 2 + 2));
  EXPECT_GT(page->frameRows, plain);
}

TEST_F(StackPictures, RowsAreMeasuredAtTheScaleTheyAreDrawnAt) {
  // The stack draws with the main font at 0.6, rows' texts at 0.7: a percentage row's label
  // stands right of the text only when the text is measured as drawn.
  auto page = std::make_unique<menuPage>();
  initMenuPage(page.get(), MENU_KIND_LIST, nullptr, 0, 16, 0, 0, 0xFFFFFF, 0xFFFF00, 0x808080, 0xA0A060, 0, 0);
  int32_t volume = 100;
  setMenuItemPercent(addMenuItem(page.get(), 123, u"Effects volume", 0), &volume, 100, 10, 247);
  resetMainFont();
  mainFont.setScale(0.7f, 0.7f);
  const int drawn = int(mainFont.textWidth(u"Effects volume") + mainFont.textWidth(u"   (100%)"));
  mainFont.setScale(0.6f, 0.6f);
  EXPECT_EQ(menuPageTextWidth(page.get()), drawn);
  EXPECT_FLOAT_EQ(mainFont.scaleX, 0.6f);  // the font's own scale is left as it was
}

// The title's plate reaches from the page's left edge past its text: its ends and its middle
// span the text's width and 114 more.
TEST_F(StackPictures, TheTitlePlateSpansItsText) {
  menuPage* page = menigPushPage(m, 512);
  setMenuPageTitle(page, u"A page title");
  t_spriteCapture capture{};
  spriteCaptureList = &capture;
  menigDrawPage(m, page);
  spriteCaptureList = nullptr;
  flushSprites(-1);
  float left = 1e9f, right = -1e9f;
  for (int i = 0; i < capture.count; i++) {
    const t_sprite& s = capture.sprites[i];
    for (int image : {170, 171, 172}) {
      if (s.image != misc.getImage(image)) continue;
      const float w = float(s.image->right - s.image->left) * (s.scaleX != 0 ? s.scaleX : 1);
      left = std::min(left, s.x);
      right = std::max(right, s.x + w);
    }
  }
  const float want = mainFont.textWidth(page->title) + 114;
  EXPECT_NEAR(left, page->x, 1);
  EXPECT_NEAR(right - left, want, 2) << "the plate is not as wide as its title";
}

// Under each of the three lists a hint names what its sort key sorts there.
TEST_F(StackPictures, EachSortedListsHintNamesItsOwnList) {
  qv_dictio& common = languageDictios[DICTIO_COMMON];
  ASSERT_EQ(common.init(MORVAK_CONTENT_DIR "/data/dictio_common_en.txt", 0), 1);
  shownLogOn = true;
  const struct {
    int page;
    const char* hint;
  } rows[] = {{540, "Sort the bag"}, {541, "Sort the spells"}, {543, "Sort the abilities"}};
  for (const auto& r : rows) {
    menuPage* page = menigPushPage(m, r.page);
    takeShownFrame();
    menigDrawPage(m, page);
    flushSprites(-1);
    const std::string shown = takeShownFrame();
    EXPECT_NE(shown.find(std::string(": ") + r.hint + "\n"), std::string::npos) << r.page << " shows:\n" << shown;
    popMenuPage(m);
  }
  shownLogOn = false;
  common.free();
}

}  // namespace
