// The pause key in single player: the next world pass opens the pause popup, which holds the
// world and pauses the audio until it is answered; then the game and the audio go on.
#include <cstring>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/view.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/popups.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "tests/common/sample_content.h"
#include "tests/program/in_game.h"
#include "tests/common/test_support.h"

namespace {

constexpr int VK_RETURN = 13, VK_RIGHT = 39, VK_F11 = 122;

struct PauseKey : InGameTest {
  void SetUp() override {
    InGameTest::SetUp();
    // The audio's commands queue up without a device or thread: the test reads them.
    qbrAudio.enabled = 1;
  }
  void TearDown() override {
    takeAudioCommands();
    qbrAudio.enabled = 0;
    InGameTest::TearDown();
  }
  // The audio commands queued since the last call.
  std::vector<int> takeAudioCommands() {
    std::vector<int> types;
    for (int i = 0; i < qbrAudio.commandCount; i++) types.push_back(qbrAudio.commands[i].type);
    qbrAudio.commandCount = 0;
    return types;
  }
  static bool has(const std::vector<int>& v, int type) {
    for (int t : v)
      if (t == type) return true;
    return false;
  }
  void frame(const std::vector<t_windowMsg>& msgs = {}) { tick(0.03f, msgs); }
  void press(int vk) {
    frame({{MSG_KEYDOWN, vk, 0}});
    frame({{MSG_KEYUP, vk, 0}});
  }
  static player& seat() { return players.seats[0]; }
};

TEST_F(PauseKey, PausePopupHoldsTheWorldAndItsAnswerResumesTheGameAndTheAudio) {
  ASSERT_EQ(players.count, 1);
  bicho* body = seat().protaPtr->creature;
  ASSERT_NE(body, nullptr);
  // Every world pass consumes the character-switch word: it shows whether the world ran.
  protaSwitchPressed = 1;
  frame();
  ASSERT_EQ(protaSwitchPressed, 0u) << "the world pass runs";
  takeAudioCommands();

  press(VK_F11);
  frame();
  ASSERT_EQ(popupManager.count, 1);
  EXPECT_EQ(topPopupAction(&popupManager), POPUP_ACTION_PAUSE);
  EXPECT_EQ(popupManager.records[0].button[0], POPUP_OK);
  EXPECT_TRUE(has(takeAudioCommands(), AUDIO_CMD_PAUSE_ALL));

  // Right held for 20 frames: the world does not run and the body does not move.
  protaSwitchPressed = 1;
  float x = body->x, y = body->y;
  frame({{MSG_KEYDOWN, VK_RIGHT, 0}});
  for (int i = 0; i < 20; i++) frame({{MSG_KEYDOWN, VK_RIGHT, 0}});
  frame({{MSG_KEYUP, VK_RIGHT, 0}});
  EXPECT_EQ(protaSwitchPressed, 1u);
  EXPECT_FLOAT_EQ(body->x, x);
  EXPECT_FLOAT_EQ(body->y, y);
  EXPECT_EQ(popupManager.count, 1) << "Right alone does not answer it";
  EXPECT_FALSE(has(takeAudioCommands(), AUDIO_CMD_RESUME_ALL));

  frame({{MSG_KEYDOWN, VK_RETURN, 0}});
  EXPECT_EQ(popupManager.count, 0);
  EXPECT_TRUE(has(takeAudioCommands(), AUDIO_CMD_RESUME_ALL));
  EXPECT_EQ(protaSwitchPressed, 1u) << "the answering frame still holds the world";
  frame({{MSG_KEYUP, VK_RETURN, 0}});
  EXPECT_EQ(protaSwitchPressed, 0u) << "the world goes on";
  frame();
  EXPECT_EQ(popupManager.count, 0) << "the answer's Enter does not pause again";

  // The game goes on: Right now walks the body.
  for (int i = 0; i < 20; i++) frame({{MSG_KEYDOWN, VK_RIGHT, 0}});
  frame({{MSG_KEYUP, VK_RIGHT, 0}});
  frame();
  EXPECT_GT(body->x, x + 20);
}

TEST_F(PauseKey, NotWhileTheMapNoteEditorHasTheKeys) {
  mapScreenState = 1;
  press(VK_F11);
  frame();
  EXPECT_EQ(popupManager.count, 0);
  mapScreenState = 0;
}

}  // namespace
