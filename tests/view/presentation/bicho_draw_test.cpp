// The creature draw loop: timers advanced by the slowed delta in the update pass only.
#include <cstring>
#include <memory>

#include "game/rules/creatures/bicho_types.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/bicho_draw.h"
#include "game/session/loop/game.h"
#include "game/view/base/sound.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "tests/common/test_support.h"

namespace {

TEST(DrawLoop, UpdatePassCountsEffectsDownBySlowedDelta) {
  bichoType type{};
  type.bodyClass = 4;
  auto display = std::make_unique<roomDisplay>();
  std::memset(display.get(), 0, sizeof(*display));
  auto replicas = std::make_unique<bichoClient[]>(2);
  display->bichos.records = replicas.get();
  display->bichos.count = 2;
  for (int i = 0; i < 2; i++) replicas[i].type = &type;
  bichoClient& plain = replicas[0];
  plain.effectTimer[3] = 0.01f;
  plain.effectTimer[7] = 995;
  bichoClient& slowed = replicas[1];
  slowed.state = 101;
  slowed.effectTimer[41] = 5;
  slowed.effectPower[41] = 50;
  slowed.effectTimer[73] = 4;
  slowed.effectDuration[73] = 4;
  slowed.effectPower[73] = 90;  // counts as 80
  slowed.effectTimer[9] = 1;

  float saved = gameDt;
  gameDt = 0.02f;
  drawRoomBichos(*display, 0);  // a draw pass: nothing advances
  EXPECT_EQ(plain.effectTimer[3], 0.01f);
  roomUpdatePass = 1;
  drawRoomBichos(*display, 0);
  roomUpdatePass = 0;
  EXPECT_EQ(plain.effectTimer[3], 0);
  EXPECT_EQ(plain.effectTimer[7], 995);
  EXPECT_FLOAT_EQ(slowed.effectTimer[9], 1 - 0.02f * 0.2f * 0.5f);
  EXPECT_FLOAT_EQ(gameDt, 0.02f);  // the delta is given back after each creature
  gameDt = saved;
}

// The game's own difficulty decides how much an invisible creature shows: the easiest level
// lets a little of it through.
TEST(DrawLoop, InvisibleCreatureShowsByTheGamesDifficulty) {
  bichoType type{};
  type.invisible = 1;
  auto replica = std::make_unique<bichoClient>();
  std::memset(replica.get(), 0, sizeof(*replica));
  replica->type = &type;
  int32_t saved = difficulty;
  const struct {
    int32_t difficulty;
    float transparency;
  } cases[] = {{0, 0.8f}, {1, 1.0f}, {3, 1.0f}};
  for (const auto& c : cases) {
    difficulty = c.difficulty;
    EXPECT_FLOAT_EQ(bichoTransparency(replica.get()), c.transparency) << "difficulty " << c.difficulty;
  }
  difficulty = saved;
}

}  // namespace

namespace {

// A hunting replica brings in the hunt's music in the update pass; the first update pass
// without one gives the music back to the room (silence, then the room's own request).
TEST(DrawLoop, AHuntingCreatureBringsTheChaseMusicAndItsEndGivesItBack) {
  registerSounds();
  bichoType type{};
  type.bodyClass = 4;
  auto display = std::make_unique<roomDisplay>();
  std::memset(display.get(), 0, sizeof(*display));
  auto replica = std::make_unique<bichoClient>();
  std::memset(replica.get(), 0, sizeof(*replica));
  replica->type = &type;
  display->bichos.records = replica.get();
  display->bichos.count = 1;
  const int chase = gameSound.named[SOUND_FIELD_CHASE_MUSIC], death = gameSound.named[136];
  replica->chase = 1;
  drawRoomBichos(*display, 0);
  EXPECT_EQ(gameSound.currentTrack, -1) << "only the update pass switches music";
  roomUpdatePass = 1;
  drawRoomBichos(*display, 0);
  EXPECT_EQ(gameSound.currentTrack, chase);
  EXPECT_EQ(gameSound.currentPriority, 4);
  replica->chase = 0;
  drawRoomBichos(*display, 0);
  EXPECT_EQ(gameSound.currentTrack, -1);
  // The death music holds against a hunt.
  playMusic(death, 0, 0, 6);
  replica->chase = 1;
  drawRoomBichos(*display, 0);
  EXPECT_EQ(gameSound.currentTrack, death);
  roomUpdatePass = 0;
  registerSounds();
}

}  // namespace
