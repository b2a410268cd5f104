// The challenge altar of story room B in the stepped sample world: used, it unlocks challenge 8
// with its notice, and a minute standing in the room's middle completes it into "retos.bin".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/files/file.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sais.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"

namespace {

struct ChallengeAltar : StartedWorldTest {
  void TearDown() override {
    std::memset(&retos, 0, sizeof retos);
    StartedWorldTest::TearDown();
  }
};

TEST_F(ChallengeAltar, InStoryRoomBItUnlocksChallengeEightAndAMinuteInTheMiddleCompletesIt) {
  setenv("MORVAK_TEST_START", "13 6 0 216 480", 1);
  newGameWorld(&gameCore, 0);
  std::memset(&retos, 0, sizeof retos);
  retos.enabled = 1;
  player* seat = &players.seats[0];
  prota* p = seat->protaPtr;
  ASSERT_NE(p, nullptr);
  bicho* b = p->creature;
  room* r = p->currentRoom;
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->x, 13);
  EXPECT_EQ(theWorldMap.rooms[roomIndex(13, 6, 0)].kind, 1);
  // The player has cleared the room of its rats and bats; the story's other hints are read.
  for (int i = r->bichos.count - 1; i >= 0; i--)
    if (!r->bichos.bichos[i]->protaId) freeRoomBicho(&r->bichos, r->bichos.bichos[i]->uniqueId);
  for (int i = 0; i < 20; i++) p->story.slots[i][0] = -1;

  sai* altar = findSaiByName(&r->sais, "altar de retos");
  ASSERT_NE(altar, nullptr);
  room* previous = curRoom;
  setCurrentRoom(r);
  EXPECT_TRUE(useSai(altar, b));
  setCurrentRoom(previous);
  EXPECT_EQ(retos.status[8], RETO_UNLOCKED);
  bool notice = false;
  for (int i = 0; i < seat->queue.count; i++) notice = notice || seat->queue.values[i] == 180 + 5 * 8;
  EXPECT_TRUE(notice) << "the unlock notice, dialog line 220";
  seat->queue.count = 0;
  seat->queue.notice = 0;
  // Used again it tells nothing more.
  setCurrentRoom(r);
  useSai(altar, b);
  setCurrentRoom(previous);
  EXPECT_EQ(seat->queue.count, 0);
  EXPECT_EQ(retos.status[8], RETO_UNLOCKED);

  b->x = 500;
  float shown = 0;
  for (int frame = 0; frame < 30 * 62 && retos.status[8] != RETO_DONE; frame++) {
    worldFrame(1.0f / 30);
    if (shown == 0) shown = retos.countdown;
    ASSERT_GE(b->x, 250.0f);
    ASSERT_LE(b->x, 750.0f);
  }
  EXPECT_FLOAT_EQ(shown, 60.0f) << "the countdown shows a minute first";
  EXPECT_EQ(retos.status[8], RETO_DONE);
  char path[FILE_NAME_MAX];
  qv_fileHard::getAppDataFilename("retos.bin", USER_FOLDER, path, sizeof path);
  const std::string bytes = readFileBytes(path);
  ASSERT_GE(bytes.size(), 5u + 9u);
  EXPECT_EQ(bytes.substr(0, 4), "RETO");
  EXPECT_EQ(int(bytes[5 + 8]), RETO_DONE);

  // The altar of a done challenge leaves it done.
  setCurrentRoom(r);
  useSai(altar, b);
  setCurrentRoom(previous);
  EXPECT_EQ(retos.status[8], RETO_DONE);
}

}  // namespace
