// The room's own music: the track of the shown room's setting, the change of track between
// rooms, music of a higher priority taking over and giving the room its track back.
#include <vector>

#include "engine/audio/audio.h"
#include "game/view/base/sound.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/view/room/sai_display.h"
#include "game/rules/base/game_state.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"

namespace {

struct MusicCall {
  int track, loops, fade, priority;
};
std::vector<MusicCall> musicCalls;
void recordMusic(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t) {
  if (kind == SOUND_CALL_MUSIC) musicCalls.push_back({a, b, c, d});
}

// Rooms (1, 1, 0) and (2, 1, 0) with tracks 2 and 5; the display shows the first. No device:
// nothing plays, so a change of track happens at once instead of after its fade.
struct RoomMusic : ::testing::Test {
  roomDisplay* display = nullptr;
  void SetUp() override {
    soundSettings = t_soundSettings();
    registerSounds();
    clearWorldMap(theWorldMap);
    theWorldMap.rooms[roomIndex(1, 1, 0)].music = 2;
    theWorldMap.rooms[roomIndex(2, 1, 0)].music = 5;
    display = new roomDisplay{};
    show(1);
    musicCalls.clear();
    soundCallHook = recordMusic;
  }
  void TearDown() override {
    soundCallHook = nullptr;
    delete display;
    clearWorldMap(theWorldMap);
    registerSounds();
  }
  void show(int x) {
    display->x = x;
    display->y = 1;
    display->z = 0;
  }
};

TEST_F(RoomMusic, TheShownRoomPlaysItsTrackAndChangesItWithTheRoom) {
  playRoomMusic(display);
  EXPECT_EQ(gameSound.currentTrack, gameSound.named[141]);
  EXPECT_EQ(gameSound.currentPriority, 1);
  ASSERT_EQ(musicCalls.size(), 1u);
  EXPECT_EQ(musicCalls[0].loops, 1) << "the room's track loops";
  EXPECT_EQ(musicCalls[0].fade, 3) << "a track playing fades out over 3 s";
  playRoomMusic(display);
  EXPECT_EQ(gameSound.currentTrack, gameSound.named[141]) << "the same room keeps its track";
  show(2);
  playRoomMusic(display);
  EXPECT_EQ(gameSound.currentTrack, gameSound.named[144]);
  // A setting that names no room track asks for nothing: the last track goes on.
  theWorldMap.rooms[roomIndex(2, 1, 0)].music = 40;
  musicCalls.clear();
  playRoomMusic(display);
  EXPECT_TRUE(musicCalls.empty());
  EXPECT_EQ(gameSound.currentTrack, gameSound.named[144]);
}

TEST_F(RoomMusic, BossAndJingleTakeOverAndGiveTheRoomItsTrackBack) {
  const int room = gameSound.named[141], boss = gameSound.named[131], defeated = gameSound.named[134];
  playRoomMusic(display);
  playMusic(boss, 1, 0, 6);
  playRoomMusic(display);
  EXPECT_EQ(gameSound.currentTrack, boss) << "the boss's music holds while the boss fights";
  playMusic(defeated, 0, 0, 6);
  playRoomMusic(display);
  EXPECT_EQ(gameSound.currentTrack, defeated);
  updateGameSounds();  // the jingle has ended (nothing plays without a device)
  EXPECT_EQ(gameSound.currentTrack, -2);
  playRoomMusic(display);
  EXPECT_EQ(gameSound.currentTrack, room);
  // The level-up jingle the same way.
  playMusic(gameSound.named[137], 0, 0, 6);
  updateGameSounds();
  EXPECT_EQ(gameSound.currentTrack, -1);
  playRoomMusic(display);
  EXPECT_EQ(gameSound.currentTrack, room);
}

TEST_F(RoomMusic, TheRoomAsksAtTheHuntsLevelWhileItsMusicPlays) {
  playMusic(gameSound.named[SOUND_FIELD_CHASE_MUSIC], 1, 0, 4);
  musicCalls.clear();
  playRoomMusic(display);
  ASSERT_EQ(musicCalls.size(), 1u);
  EXPECT_EQ(musicCalls[0].priority, 4);
  EXPECT_EQ(gameSound.currentTrack, gameSound.named[141]);
}

// A client's survival wave: its battle track holds over the room's for as long as the room's
// switch stays on, whether the track ran out (nothing plays without a device, so each frame it has
// ended) or not; the room's track comes back once the switch is off.
TEST_F(RoomMusic, AWavesBattleHoldsOverTheRoomsTrackWhileItRuns) {
  const int32_t keptMode = gameMode, keptMp = mp_mode;
  gameMode = 2;
  mp_mode = 5;
  saiType survivalSwitch{};
  survivalSwitch.kind = SAI_SURVIVAL_SWITCH;
  display->sais.count = 1;
  display->sais.records[0] = saiDisplay{240, 480, 1, 0, &survivalSwitch};
  const int battle = gameSound.named[133], room = gameSound.named[141];
  playRoomMusic(display);
  std::vector<int> heard;
  for (int frame = 0; frame < 20; frame++) {
    updateSurvivalMusic(display->sais);
    playRoomMusic(display);
    updateGameSounds();
    heard.push_back(gameSound.currentTrack);
  }
  EXPECT_EQ(heard, std::vector<int>(20, battle));
  display->sais.records[0].state = 0;
  updateSurvivalMusic(display->sais);
  playRoomMusic(display);
  EXPECT_EQ(gameSound.currentTrack, room);
  gameMode = keptMode;
  mp_mode = keptMp;
}

}  // namespace
