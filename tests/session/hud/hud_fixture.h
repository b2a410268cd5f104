// The HUD tests' shared set-up: a game view at a window size, the local replica in a room list
// of its own, a character head, sample resources on demand, and the sounds the HUD asks for.
#pragma once

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/session/hud/hud.h"
#include "game/session/hud/hud_services.h"
#include "game/session/hud/hud_status_bar.h"
#include "game/rules/characters/mp_records.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/view/room/room_display.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"

// Gives a HUD test a fresh game view in a 1024 x 768 window and records the sounds the HUD asks
// for instead of judging them by ear. SetUp resets the shared globals and installs the sound hook;
// soundsOf then counts the recorded calls by kind and first argument. Sample resources and the
// local replica are added on request, after SetUp, by loadResources and placeLocalReplica.
// TearDown restores the configuration and sound table and drops the pointers into the fixture.
struct soundCall {
  int32_t kind, id;
};
inline std::vector<soundCall>& hudSounds() {
  static std::vector<soundCall> calls;
  return calls;
}
inline void recordHudSound(int32_t kind, int32_t a, int32_t, int32_t, int32_t, int32_t) {
  hudSounds().push_back({kind, a});
}
inline int soundsOf(int32_t kind, int32_t id) {
  int n = 0;
  for (const soundCall& c : hudSounds()) n += c.kind == kind && c.id == id;
  return n;
}

struct HudTest : ::testing::Test {
  TempWorkDir dir;
  // Copied when the fixture is constructed, before any SetUp runs, so changes made by derived
  // set-ups are undone as well.
  t_config savedConfig = config;
  int savedNamed[SOUND_FIELD_MAX];
  bichoClient replicas[4] = {};
  hudState* hud = &theGameView.hud;
  bool resources = false;

  void SetUp() override {
    std::memcpy(savedNamed, gameSound.named, sizeof savedNamed);
    gameMode = 0;
    mp_mode = 0;
    initGameView(&theGameView);
    std::memset(&theRoomDisplay, 0, sizeof theRoomDisplay);
    std::memset(&inputState, 0, sizeof inputState);
    std::memset(&gameControls, 0, sizeof gameControls);
    initMpPlayerRecords();
    ownMpRecord = nullptr;
    config.panelScale = 1;
    config.backF1 = 0;
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    gameDt = engineClock.dt = 0.04f;
    hudSounds().clear();
    soundCallHook = recordHudSound;
    // Gives every named sound an id of its own, such as 1035 for entry 35, so a test can tell from
    // the recorded id which one was asked for.
    for (int i = 0; i < SOUND_FIELD_MAX; i++) gameSound.named[i] = 1000 + i;
    statusBarReset();
  }
  void TearDown() override {
    spriteCaptureList = nullptr;
    soundCallHook = nullptr;
    std::memcpy(gameSound.named, savedNamed, sizeof savedNamed);
    // The replicas are members of this fixture, so the globals pointing at them must be cleared
    // before it is destroyed.
    theRoomDisplay.bichos.records = nullptr;
    theRoomDisplay.bichos.count = 0;
    theGameView.controller.localReplica = nullptr;
    localReplica = nullptr;
    if (resources) freeGlobalResources();
    config = savedConfig;
    gameMode = 0;
    mp_mode = 0;
    ownMpRecord = nullptr;
    chatOpen = hudPauseClick = hudBackClick = 0;
    gameDt = engineClock.dt = 0;
  }
  void statusBarReset() {
    statusBarWidth = 0;
    lastStatusBar = statusBarShown{};
  }

  // The sample content's images, fonts and English texts.
  void loadResources() {
    // The content has to be in place and the language chosen before the load; the flag tells
    // TearDown to free what was loaded.
    copySampleContent();
    languageIndex = 1;
    loadGlobalResources();
    resources = true;
  }
  // The local replica (id 7) in the room list, as the view holds it.
  bichoClient* placeLocalReplica(int state = 101) {
    replicas[0].inUse = 1;
    replicas[0].id = 7;
    replicas[0].isLocal = 1;
    replicas[0].state = state;
    theRoomDisplay.bichos.records = replicas;
    theRoomDisplay.bichos.count = 1;
    theGameView.controller.localReplica = &replicas[0];
    localReplica = &replicas[0];
    return &replicas[0];
  }
  void setHead(const protaHead& head) { packProtaHead(&head, theGameView.controller.protaHead); }
  // Window pixels of a point of the top strip's view.
  void mouseAtTop(float x, float y) {
    // The view must be set first, because the scaling below reads its size. Adding 0.5 rounds to
    // the nearest pixel.
    setHudTopViewport();
    inputState.rawMouse.x = int32_t(x * float(renderView.viewportWidth) / renderView.viewWidth + 0.5f);
    inputState.rawMouse.y = int32_t(y * float(renderView.viewportHeight) / renderView.viewHeight + 0.5f);
    mapMouseToView(inputState);
  }
};
