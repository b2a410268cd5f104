// The challenge records: "retos.bin" read, written and refused, unlocking and completing, their
// points in the character's bag, and the countdown drawn only in frames that set it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/files/file.h"
#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/prota_update.h"
#include "game/view/room/room_draw.h"
#include "game/session/shell/resources.h"
#include "game/session/shell/world_build.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"

namespace {

// Tests the challenge records at their edges: raw bytes are written as "retos.bin" for loadRetos
// to read, unlocks and completions are saved and read back through initRetos, and a folder put in
// the file's place makes saving fail. The countdown is tested by counting captured sprites, and
// the points by updating a character of the sample world. All of it works on the global retos, so
// every test starts from zeroed records and leaves them zeroed.
std::string retosPath() {
  char path[FILE_NAME_MAX];
  qv_fileHard::getAppDataFilename("retos.bin", USER_FOLDER, path, sizeof path);
  return path;
}

void writeRetos(const std::string& bytes) { writeFileBytes(retosPath(), bytes); }

struct Challenges : ::testing::Test {
  // Made anew for each test, which the missing-file test relies on to find no records.
  TempWorkDir dir;
  void SetUp() override { std::memset(&retos, 0, sizeof retos); }
  void TearDown() override { std::memset(&retos, 0, sizeof retos); }
};

TEST_F(Challenges, TheFileGivesTheStatusesItHolds) {
  // The bytes are a head of four letters, a signed count byte and one signed byte per status. With
  // count 3 the fourth status byte is not read and 9 remains; with count 15 but two bytes present,
  // those two are taken and the rest keep 9.
  struct Case {
    const char* what;
    std::string bytes;
    int32_t want[4];
  } cases[] = {
      {"count 3", std::string("RETO\x03\x02\x01\x02\x01", 9), {2, 1, 2, 9}},
      {"another head", std::string("XETO\x03\x02\x01\x02", 8), {9, 9, 9, 9}},
      {"negative count", std::string("RETO\xFF\x02\x01", 7), {9, 9, 9, 9}},
      {"cut after two status bytes", std::string("RETO\x0F\x02\x01", 7), {2, 1, 9, 9}},
      {"sign-extended", std::string("RETO\x01\xFF", 6), {-1, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeRetos(c.bytes);
    // 9 appears in none of the files, so a 9 afterwards marks a status the load did not touch.
    for (int32_t& s : retos.status) s = 9;
    // True even for a refused head or count; false comes when there is no file, as the next test
    // shows.
    EXPECT_TRUE(loadRetos(&retos));
    for (int i = 0; i < 4; i++) EXPECT_EQ(retos.status[i], c.want[i]) << "status " << i;
  }
}

TEST_F(Challenges, AMissingFileLeavesAllLockedAndUnlocksAreSavedOrUndone) {
  initRetos(&retos);
  EXPECT_EQ(retos.enabled, 1u);
  for (int32_t s : retos.status) EXPECT_EQ(s, RETO_LOCKED);
  EXPECT_FALSE(loadRetos(&retos));

  EXPECT_TRUE(unlockReto(4));
  EXPECT_TRUE(isRetoUnlocked(4));
  // Memory is wiped, so the unlocked status below can come from the file alone.
  std::memset(&retos, 0, sizeof retos);
  initRetos(&retos);
  EXPECT_EQ(retos.status[4], RETO_UNLOCKED);
  EXPECT_TRUE(completeReto(4));
  EXPECT_FALSE(isRetoUnlocked(4));
  initRetos(&retos);
  EXPECT_EQ(retos.status[4], RETO_DONE);

  // A place the file cannot be written to (a folder holds its name): the unlock is undone, the
  // completion is kept.
  std::filesystem::remove(retosPath());
  std::filesystem::create_directory(retosPath());
  EXPECT_FALSE(unlockReto(7));
  EXPECT_EQ(retos.status[7], RETO_LOCKED);
  // Challenge 8 was still locked here: completeReto does not ask for an unlock first, so that
  // check rests with the scripts that call it.
  EXPECT_TRUE(completeReto(8));
  EXPECT_EQ(retos.status[8], RETO_DONE);
  retos.enabled = 0;
  EXPECT_FALSE(completeReto(9));
  EXPECT_EQ(retos.status[9], RETO_LOCKED);
}

TEST_F(Challenges, TheCountdownIsDrawnOnlyInFramesThatSetIt) {
  t_idb misc = {};
  ASSERT_EQ(misc.open(MORVAK_CONTENT_DIR "/image/misc.idb", false, false), 1);
  t_idb* previousMisc = miscImages;
  miscImages = &misc;
  ASSERT_EQ(mainFont.init(MORVAK_CONTENT_DIR "/image/font_maiandra.idb"), 1);
  mainFont.loadCharTable(MORVAK_CONTENT_DIR "/data/font_default.txt");
  const int32_t savedW = renderView.screenWidth, savedH = renderView.screenHeight;
  renderView.screenWidth = 1024;
  renderView.screenHeight = 768;
  setView(0, 0, 1024, 768);
  static t_spriteCapture capture;
  capture.count = 0;
  // From here sprites are recorded in the capture, and its count tells whether the timer drew
  // anything.
  spriteCaptureList = &capture;
  drawRetoTimer(300, 200);
  const int none = capture.count;
  retos.countdown = 75.5f;
  drawRetoTimer(300, 200);
  const int drawn = capture.count;
  // The draw before used the countdown up, so this one must add nothing to the count.
  drawRetoTimer(300, 200);
  spriteCaptureList = nullptr;
  mainFont.release();
  renderView.screenWidth = savedW;
  renderView.screenHeight = savedH;
  // The old images are put back before the local ones are freed, so the global never points at
  // freed images.
  miscImages = previousMisc;
  misc.free(true);
  EXPECT_EQ(none, 0);
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(capture.count, drawn);
  EXPECT_EQ(retos.countdown, 0.0f);
}

struct ChallengePoints : SampleWorldTest {};

TEST_F(ChallengePoints, DoneChallengesZeroAndElevenGive170Points) {
  newGameWorld(&gameCore, 0);
  prota* p = players.seats[0].protaPtr;
  ASSERT_NE(p, nullptr);
  std::memset(&retos, 0, sizeof retos);
  retos.status[0] = retos.status[11] = RETO_DONE;
  // An unlocked challenge is worth nothing: the 170 come from the two done ones together.
  retos.status[3] = RETO_UNLOCKED;
  updateProta(p);
  item* points = findItemByTypeId(&p->items, ITEM_TYPE_CHALLENGE_POINTS);
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->quantity, 170);
  // This fixture does not clear the records itself, and they would carry over into later tests.
  std::memset(&retos, 0, sizeof retos);
}

}  // namespace
