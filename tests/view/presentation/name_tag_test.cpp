// Players' name tags as a person sees them (Xvfb): the name over each body in its side's
// colour with the generated font, hidden, disguised and marked as the effects and records say.
#include <cstring>
#include <memory>

#include "engine/render/idb.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/characters/mp_records.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/bicho_draw.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/view/room/room_display.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"
#include "tests/common/test_window.h"

namespace {

constexpr int W = 256, H = 160;
constexpr uint32_t RED = 0xFF8686, BLUE = 0x8697FF;
// Where the two bodies stand; a tag sits 58 px over the feet.
constexpr float LEFT_X = 64, RIGHT_X = 192, FEET_Y = 130;

struct NameTags : ::testing::Test {
  TempWorkDir dir;
  std::unique_ptr<roomDisplay> display = std::make_unique<roomDisplay>();
  std::unique_ptr<bichoClient[]> replicas = std::make_unique<bichoClient[]>(2);
  bichoType type{};
  t_idb misc{};
  t_idb* savedMisc = miscImages;

  void SetUp() override {
    if (!openTestWindow(W, H)) GTEST_SKIP() << "needs a display";
    copySampleContent();
    mainFontScript = -1;
    languageIndex = 1;
    selectFontForLanguage();
    ASSERT_NE(mainFont.idb, nullptr);
    ASSERT_EQ(misc.open("image/misc.idb", false, false), 1);
    miscImages = &misc;

    std::memset(display.get(), 0, sizeof(*display));
    display->bichos.records = replicas.get();
    display->bichos.count = 2;
    type.bodyClass = 1;
    placePlayer(0, 2, LEFT_X);
    placePlayer(1, 3, RIGHT_X);
    localReplica = &replicas[0];
    theGameView.controller.protaId = 2;

    std::memset(&mpPlayerRecords, 0, sizeof mpPlayerRecords);
    mpPlayerRecords.seatCount = 3;
    seat(0, u"Ana", 2, 2);
    seat(1, u"Bo", 3, 1);
    seat(2, u"Cy", 4, 2);  // in another room: no body here
  }
  void TearDown() override {
    closeTestFrame();
    localReplica = nullptr;
    miscImages = savedMisc;
    misc.free(true);
    mainFont.release();
    mainFontScript = -1;
  }
  void placePlayer(int i, int32_t protaId, float x) {
    std::memset(&replicas[i], 0, sizeof(bichoClient));
    replicas[i].type = &type;
    replicas[i].inUse = 1;
    replicas[i].id = 100 + uint32_t(i);
    replicas[i].playerId = protaId;
    replicas[i].x = x;
    replicas[i].y = FEET_Y;
  }
  static void seat(int i, const char16_t* name, int32_t protaId, int32_t team) {
    mpPlayerRecord& r = mpPlayerRecords.seats[i];
    for (int k = 0; name[k]; k++) r.name[k] = name[k];
    r.protaId = protaId;
    r.team = team;
  }
  // Pixels of the colour's side (red or blue) in the band where a tag over a body at x is
  // written: the letters are small, so most of their pixels are blended with the black.
  static bool ofTagColour(uint32_t p, uint32_t colour) {
    const int r = int((p >> 16) & 255), b = int(p & 255);
    if (r + b < 80) return false;
    return ((colour >> 16) & 255) > (colour & 255) ? r > b + 30 : b > r + 30;
  }
  static int tagPixels(float x, uint32_t colour) {
    int n = 0;
    for (int y = int(FEET_Y) - 60; y < int(FEET_Y) - 40; y++)
      for (int px = int(x) - 40; px < int(x) + 40; px++)
        if (ofTagColour(testPixel(px, y), colour)) n++;
    return n;
  }
  static int litPixels(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++)
        if (testPixel(x, y) != 0) n++;
    return n;
  }
};

TEST_F(NameTags, EachNameInItsSideColourOverItsBody) {
  struct Case {
    const char* what;
    int leftEffect, rightEffect;
    uint32_t left, right;  // the colour of each tag, 0 none
  } cases[] = {
      {"both named by side", -1, -1, RED, BLUE},
      {"the viewer anonymous sees only his own", 93, -1, RED, 0},
      {"an invisible player has no tag", -1, 51, RED, 0},
      {"unless the viewer sees the invisible", 54, 51, RED, BLUE},
      {"a disguised foe passes for the last other-side player", -1, 65, RED, RED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(openTestWindow(W, H));
    for (int i = 0; i < 2; i++) std::memset(replicas[i].effectTimer, 0, sizeof replicas[i].effectTimer);
    if (c.leftEffect >= 0) replicas[0].effectTimer[c.leftEffect] = 5;
    if (c.rightEffect >= 0) replicas[1].effectTimer[c.rightEffect] = 5;
    drawPlayerNameTags(*display);
    for (auto [x, want] : {std::pair{LEFT_X, c.left}, {RIGHT_X, c.right}}) {
      SCOPED_TRACE(x);
      if (want) {
        EXPECT_GT(tagPixels(x, want), 10);
      }
      EXPECT_EQ(tagPixels(x, want == RED ? BLUE : RED), 0);
      if (!want) {
        EXPECT_EQ(litPixels(int(x) - 40, int(FEET_Y) - 60, int(x) + 40, int(FEET_Y) - 40), 0);
      }
    }
    // Nothing below the tags: the name is drawn over the body, never on it.
    EXPECT_EQ(litPixels(0, int(FEET_Y) - 30, W, H), 0);
    closeTestFrame();
  }
}

TEST_F(NameTags, NoRecordNoTagAndTheTypingMarkOverTheName) {
  mpPlayerRecords.seats[1].protaId = 9;  // the right body's player has no record
  mpPlayerRecords.seats[0].chatOpen = 1;
  drawPlayerNameTags(*display);
  EXPECT_EQ(litPixels(int(RIGHT_X) - 40, 0, int(RIGHT_X) + 40, H), 0);
  // The mark stands on the point 40 px over the feet, above the name's first rows.
  EXPECT_GT(litPixels(int(LEFT_X) - 16, int(FEET_Y) - 70, int(LEFT_X) + 16, int(FEET_Y) - 60), 20);
  EXPECT_EQ(litPixels(int(LEFT_X) - 16, int(FEET_Y) - 39, int(LEFT_X) + 16, H), 0);
}

}  // namespace
