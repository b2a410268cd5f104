// Drawers as a person sees them, from the sample content's images and font under the test's
// own X server: the save-slot details show the character standing in the panel, and the
// challenges show a done challenge's icon in its box and nothing where one is locked.
#include <cstring>
#include <memory>
#include <cstdio>
#include <vector>
#include <string>
#include <sstream>

#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/save_slots.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/menu_page.h"
#include "game/session/menus/page_drawers.h"
#include "game/session/menus/ui_panel.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/session/shell/resources.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_window.h"

// Of the shown log (engine/render/shown_log.h, whose frame call clashes with the view's frame).
extern bool shownLogOn;
std::string takeShownFrame();

namespace {

int brightness(uint32_t c) { return int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255); }

struct DrawerPictures : SampleWorldTest {
  std::unique_ptr<t_menig> stack = std::make_unique<t_menig>();
  t_menig* m = stack.get();
  t_idb misc = {}, windows = {}, retosDb = {};
  t_idb *previousMisc = nullptr, *previousWindows = nullptr, *previousRetos = nullptr;
  void SetUp() override {
    SampleWorldTest::SetUp();
    if (!openTestWindow(1024, 768)) GTEST_SKIP() << "needs a display";
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    ASSERT_EQ(misc.open("image/misc.idb", false, false), 1);
    ASSERT_EQ(windows.open("image/ventanas.idb", false, false), 1);
    ASSERT_EQ(retosDb.open("image/retos.idb", false, false), 1);
    previousMisc = miscImages, previousWindows = ventanasImages, previousRetos = retosImages;
    miscImages = &misc, ventanasImages = &windows, retosImages = &retosDb;
    loadIdbWithMask(partsImages, "image/parts.idb", "mask/parts_mask.idb", "data/cLst_parts.bin");
    openSharedIdb(facesImages, "image/caras.idb", false, false);
    ASSERT_EQ(mainFont.init("image/font_maiandra.idb"), 1);
    mainFont.loadCharTable("data/font_default.txt");
    currentFont = &mainFont;
    setConfigDefaults(&config);
    inputState.rawMouse = {};
    std::memset(&spSaveSlots, 0, sizeof spSaveSlots);
    std::memset(&retos, 0, sizeof retos);
    gameDt = 0.01f;
    m->mode = MENIG_FRONT_END;
    menigOpen(m, 0, 0);
    m->mode = MENIG_FRONT_END;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      closeAllMenuPages(m);
      curMenig = nullptr;
      closeTestFrame();
      miscImages = previousMisc, ventanasImages = previousWindows, retosImages = previousRetos;
      misc.free(true);
      windows.free(true);
      retosDb.free(true);
      partsImages->free(true);
      facesImages->free(true);
      mainFont.release();
      std::memset(&spSaveSlots, 0, sizeof spSaveSlots);
    }
    SampleWorldTest::TearDown();
  }
  void draw() {
    menigDraw(m);
    flushSprites(-1);
    setViewport(0, 0, 1024, 768);
    setView(0, 0, 1024, 768);
  }
  // Pixels of the rectangle brighter than the panels' dark inside.
  int brightPixels(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) n += brightness(testPixel(x, y)) > 90;
    return n;
  }
};

TEST_F(DrawerPictures, TheSlotUnderTheCursorShowsItsCharacterStanding) {
  t_saveSlot& s = spSaveSlots.slots[0];
  s.used = 1;
  wcopy(s.name, SAVE_NAME_SIZE, u"Brom");
  s.level = 3;
  s.difficulty = 1;
  s.weaponTypeId = s.secondTypeId = s.wornTypeId = -1;
  menuPage* page = menigPushPage(m, 504);
  page->selected = menuItemIndexById(page, 800);
  draw();
  // The picture stands at column 40, row 15 of the details frame, which stands 30 pixels right
  // of the list's drawn frame: its feet there.
  const t_saveSlot* shown = &s;
  ASSERT_NE(prepareSlotPicture(*shown, 0, 0), nullptr);
  ASSERT_FALSE(page->framed);
  const int listRight = int(page->frame.outerX) + page->frame.outerWidth;
  const int fx = listRight + 30 + UI_CELL + 400, fy = int(page->y) + 150;
  const int body = brightPixels(fx - 30, fy - 100, fx + 30, fy + 2);
  EXPECT_GT(body, 200) << "the body above " << fx << "," << fy;
  // An empty slot under the cursor: no body.
  page->selected = menuItemIndexById(page, 801);
  closeTestFrame();
  openTestWindow(1024, 768);
  draw();
  EXPECT_LT(brightPixels(fx - 30, fy - 100, fx + 30, fy + 2), body / 10);
}

// The slot list, the slot's actions opened beside it and the slot's preview frame: no frame of
// the three lies over another, so that none covers what another says.
TEST_F(DrawerPictures, TheSlotListItsActionsAndItsPreviewLieApart) {
  popMenuPage(m);  // the front end's flow lists the slots without the root under them
  menuPage* list = menigPushPage(m, 504);
  list->selected = menuItemIndexById(list, 800);
  menigPushPage(m, 505);
  shownLogOn = true;
  takeShownFrame();
  draw();
  const std::string shown = takeShownFrame();
  shownLogOn = false;
  struct box {
    int x0, y0, x1, y1;
  };
  std::vector<box> frames;
  std::istringstream in(shown);
  for (std::string line; std::getline(in, line);) {
    box b{};
    char what[16] = {};
    if (std::sscanf(line.c_str(), "frame %15s %d %d %d %d", what, &b.x0, &b.y0, &b.x1, &b.y1) == 5) frames.push_back(b);
  }
  ASSERT_GE(frames.size(), 3u) << shown;
  for (size_t i = 0; i < frames.size(); i++)
    for (size_t j = i + 1; j < frames.size(); j++) {
      const box &a = frames[i], &b = frames[j];
      const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
      EXPECT_TRUE(apart) << "frames " << i << " and " << j << " overlap:\n" << shown;
    }
}

TEST_F(DrawerPictures, ADoneChallengeShowsItsIconAndALockedOneNone) {
  retos.status[0] = RETO_DONE;
  retos.status[1] = RETO_LOCKED;
  menuPage* page = menigPushPage(m, 555);
  draw();
  // Box n's icon stands at the box's first cell: box 0 at the panel's column 1, row 2.
  const int x0 = uiPanelCellX(&page->panel, 1), y0 = uiPanelCellY(&page->panel, 2);
  const int done = brightPixels(x0 + 2, y0 + 2, x0 + 40, y0 + 40);
  const int locked = brightPixels(x0 + 2, y0 + 82, x0 + 40, y0 + 120);
  EXPECT_GT(done, 300) << "the done icon";
  EXPECT_LT(locked, done / 4) << "a locked challenge shows no icon";
}

}  // namespace
