// A new game of the sample world running through the real game tick, headless: a 1024 x 768
// window, the default keys, no menu or popup open, and keys fed to the window's input collector
// one frame at a time.
#pragma once

#include <cstring>
#include <vector>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/view.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/popups.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/world_build.h"
#include "tests/common/sample_content.h"

struct InGameTest : SampleWorldTest {
  t_input input{};
  t_render savedView;
  void SetUp() override {
    SampleWorldTest::SetUp();
    savedView = renderView;
    setConfigDefaults(&config);
    config.tips = config.autosave = 0;
    configPadMap.setDefaults();
    gameWindow.width = 1024;
    gameWindow.height = 768;
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    setView(0, 0, 1024, 768);
    initMainMenu(&mainMenu);
    mainMenu.active = 0;
    closeAllPopups(&popupManager);
    std::memset(popupManager.results, 0, sizeof popupManager.results);
    resetInput(&gameControls);
    mapScreenState = 0;
    newGameWorld(&gameCore, 0);
    gameCore.loaded = 1;
    gameCore.firstLoadedFrame = 0;
    // Every test here walks or looks after the new game's opening, as a player does.
    ASSERT_TRUE(playOpening());
  }
  void TearDown() override {
    closeAllPopups(&popupManager);
    renderView = savedView;
    gameWindow.width = gameWindow.height = 0;
    SampleWorldTest::TearDown();
  }
  // The new game's opening played through the game tick, each line's dialog box closed by the
  // key that skips it once it shows (the tests load no dictionary, so no line ends the box).
  bool playOpening() {
    return playOpeningWith([this] { tick(1.0f / 60); },
                           [this] {
                             if (theGameView.hud.dialogState != 4) return;
                             tick(1.0f / 60, {{MSG_KEYDOWN, 27, 0}});
                             tick(1.0f / 60, {{MSG_KEYUP, 27, 0}});
                           },
                           [](item* lighter) {
                             // What the bag page's use sends: command 1 with the bag index.
                             const prota* p = players.seats[0].protaPtr;
                             theGameView.command = {1, {int32_t(lighter - p->items.items), 0, 0, 0}};
                           });
  }
  // One game tick of dt seconds after the window messages.
  void tick(float dt, const std::vector<t_windowMsg>& msgs = {}) {
    for (const t_windowMsg& m : msgs) collectInputMessage(input, m);
    updateKeyboard(input);
    updateMouse(input);
    engineClock.dt = dt;
    gameTick(&gameCore);
  }
};
