// The game tick: the game clock and cycle timers, the fit viewport, brightness, the requests in
// their order and the pausing popup gate.
#include <cstring>

#include "game/session/shell/world_build.h"
#include "game/rules/world/map_file.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"
#include "engine/core/clock.h"
#include "engine/platform/window.h"
#include "engine/render/view.h"
#include "game/rules/characters/players.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/session/editors/editor.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/popups.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/view/base/sound.h"

namespace {
// Clears the globals that advanceGameClock builds up, so expected values can be written as gains
// from zero. It leaves engineClock alone; a test sets the frame's delta itself.
void resetClock() {
  gameDt = gameTime = 0;
  cycle25ms = cycle50ms = cycle100ms = cycle250ms = cycle500ms = 0;
  secondAccum = 0;
  secondCount = 0;
  secondPulse = secondParity = 0;
}

// A loaded game in single player, with one character and a 1024 x 768 window.
struct GameTick : testing::Test {
  t_render savedView;  // a tick that runs an in-game frame places the camera
  // Puts the shared globals into the state where gameTick gets past the loading screen and the
  // popup gate: loaded, single player, one character, no requests, no popups. The view is copied
  // first, because TearDown writes that copy back.
  void SetUp() override {
    savedView = renderView;
    setConfigDefaults(&config);
    gameWindow.width = 1024;
    gameWindow.height = 768;
    gameCore.loaded = 1;
    gameCore.firstLoadedFrame = 0;
    gameMode = 0;
    players.count = 1;
    reloadGameRequest = rebuildWorldRequest = saveGameRequest = backToMenuRequest = 0;
    initMainMenu(&mainMenu);
    readSaveSlots(&spSaveSlots, 0);
    closeAllPopups(&popupManager);
    resetClock();
    // The default frame of 30 ms; the mouse timer and fade tests count on it.
    engineClock.dt = 0.03f;
    // A popup of an earlier test leaves the snapshot blocked: start from a clean one.
    std::memset(&inputState, 0, sizeof inputState);
  }
  void TearDown() override {
    // A save the test started ends here, its answer with it, not in the next test.
    finishBackgroundSave();
    takeBackgroundSaveResult();
    renderView = savedView;
    closeAllPopups(&popupManager);
    gameWindow.width = gameWindow.height = 0;
    players.count = 0;
  }
};

// The sample world built as a new game in a working folder of its own, for the ticks that save.
struct SampleGame {
  // Declared as a member, the folder exists before the constructor body copies content into it and
  // is removed only after the destructor body has unloaded the world.
  TempWorkDir dir;
  // The order matters: the content files must be in place before the types are loaded from them,
  // and types and creature pool must be ready before the world is built.
  SampleGame() {
    copySampleContent();
    loadSampleTypes();
    initBichoPool(&bichoPool);
    gameMode = 0;
    gameCore.worldBuilt = 0;
    newGameWorld(&gameCore, 0);
  }
  ~SampleGame() {
    // Unloads only a world that is marked as built, then clears the flag so the next test does not
    // take it for a live one.
    if (gameCore.worldBuilt) unloadMap();
    gameCore.worldBuilt = 0;
    freeBichoPool(&bichoPool);
    freeBichoImageSets();
  }
};
}  // namespace

// A cycle timer starts again only when it goes past its period: 30 ms resets the 25 ms timer to 0,
// exactly 25 ms leaves it at 0.025. In the half-second stall gameDt and the timers are held to
// 0.2, while gameTime still gains the full 0.5.
TEST(GameClock, TimersFromTheEngineDelta) {
  struct Case {
    const char* name;
    float dt;
    float accumBefore;
    float gameDt, gameTimeGain, cycle25, cycle500, secondPulse, secondParity;
  };
  const Case cases[] = {
      {"30 ms frame", 0.03f, 0, 0.03f, 0.03f, 0, 0.03f, 0, 0},
      {"exactly 25 ms keeps the timer", 0.025f, 0, 0.025f, 0.025f, 0.025f, 0.025f, 0, 0},
      {"one-second boundary", 0.03f, 0.98f, 0.03f, 0.03f, 0, 0.03f, 1, 1},
      {"half-second stall", 0.5f, 0, 0.2f, 0.5f, 0, 0.2f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetClock();
    secondAccum = c.accumBefore;
    // Starting from 4, a crossed second gives 5, whose parity is 1. The block after the loop
    // starts from 5 and reaches 6, parity 0.
    secondCount = 4;
    engineClock.dt = c.dt;
    advanceGameClock();
    EXPECT_FLOAT_EQ(gameDt, c.gameDt);
    EXPECT_FLOAT_EQ(gameTime, c.gameTimeGain);
    EXPECT_EQ(cycle25ms, c.cycle25);
    EXPECT_FLOAT_EQ(cycle500ms, c.cycle500);
    EXPECT_EQ(secondPulse, c.secondPulse);
    EXPECT_EQ(secondParity, c.secondParity);
  }
  // The pulse lasts one tick; the accumulator keeps the remainder.
  EXPECT_EQ(secondCount, 4);
  resetClock();
  secondAccum = 0.98f;
  secondCount = 5;
  engineClock.dt = 0.03f;
  advanceGameClock();
  EXPECT_EQ(secondCount, 6);
  EXPECT_EQ(secondParity, 0);
  // 0.98 + 0.03 - 1 leaves about 0.01. The subtraction loses float digits, hence an absolute
  // tolerance.
  EXPECT_NEAR(secondAccum, 0.01f, 1e-5);
  // 0.01 + 0.03 stays below one second, so this tick has to drop the pulse.
  advanceGameClock();
  EXPECT_EQ(secondPulse, 0);
}

// The largest 4:3 rectangle is centred: 1080 high gives 1440 wide and (1920 - 1440) / 2 = 240 on
// the left; 1024 wide gives 768 high and (1280 - 768) / 2 = 256 above. With fit off the whole
// window is used. With the editor running the size stays 1440 x 1080 but the rectangle sits at x
// 0.
TEST(FitViewport, FourThreeInsideTheWindow) {
  struct Case {
    int32_t w, h;
    uint32_t fit, editor;
    t_fitViewport expected;
  };
  const Case cases[] = {
      {1920, 1080, 1, 0, {240, 0, 1440, 1080}},
      {1024, 1280, 1, 0, {0, 256, 1024, 768}},
      {1024, 768, 1, 0, {0, 0, 1024, 768}},
      {1920, 1080, 0, 0, {0, 0, 1920, 1080}},
      {1920, 1080, 1, 1, {0, 0, 1440, 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " fit " << c.fit << " editor " << c.editor);
    gameWindow.width = c.w;
    gameWindow.height = c.h;
    config.fitRatio = c.fit;
    gEditor.running = c.editor;
    t_fitViewport v;
    computeFitViewport(&v);
    EXPECT_EQ(v.x, c.expected.x);
    EXPECT_EQ(v.y, c.expected.y);
    EXPECT_EQ(v.width, c.expected.width);
    EXPECT_EQ(v.height, c.expected.height);
  }
  gEditor.running = 0;
  gameWindow.width = gameWindow.height = 0;
}

// Gamma 50 is neutral and the two sides differ: 0 gives -0.8 and 100 gives 1. Gamma 25 is halfway
// down the lower side, so -0.4. The tick itself applies the setting, so a changed value needs no
// other call.
TEST_F(GameTick, BrightnessFromGamma) {
  const struct {
    int32_t gamma;
    float brightness;
  } cases[] = {{50, 0}, {0, -0.8f}, {100, 1}, {25, -0.4f}};
  for (const auto& c : cases) {
    config.gamma = c.gamma;
    gameTick(&gameCore);
    EXPECT_FLOAT_EQ(renderView.brightness, c.brightness) << "gamma " << c.gamma;
  }
  setBrightness(0);
}

TEST_F(GameTick, WhileLoadingOnlyTheLoadingScreenRuns) {
  gameCore.loaded = 0;
  gameCore.loadingScreenDrawn = 0;
  saveGameRequest = 1;
  gameTick(&gameCore);
  EXPECT_EQ(gameCore.loadingScreenDrawn, 1u);
  // Still the zero from resetClock: the clock does not advance while loading, and the save request
  // below stays pending for a later tick.
  EXPECT_EQ(gameDt, 0);
  EXPECT_EQ(saveGameRequest, 1u);
}

TEST_F(GameTick, SaveThenBackToMenuInOneTick) {
  SampleGame game;
  // The save goes to the slot with this number, which is the one checked below.
  config.lastGame = 3;
  saveGameRequest = 1;
  backToMenuRequest = 1;
  gameTick(&gameCore);
  EXPECT_EQ(mainMenu.active, 1u);
  // The content was taken before the menu started; the store ends off the frame and a later
  // tick learns of it.
  finishBackgroundSave();
  // The slot counts as used only once a tick has picked up the result of the finished store.
  gameTick(&gameCore);
  EXPECT_EQ(spSaveSlots.slots[3].used, 1u);
  EXPECT_EQ(mainMenu.active, 1u);
  EXPECT_EQ(saveGameRequest, 0u);
  EXPECT_EQ(backToMenuRequest, 0u);
  EXPECT_EQ(popupManager.count, 0);
}

// The pairs seen here are 47 and 50, 51 and 52, 53 and 54, 74 and 75. A look outside them, such as
// 48 or 0, stays as it is, and so does any look when the typed character is not a capital H.
TEST_F(GameTick, ACapitalHSwapsTheFirstCharactersLookWithinItsPair) {
  SampleGame game;
  ASSERT_GT(protas.count, 0);
  const struct {
    int32_t before;
    uint32_t typed;
    int32_t after;
  } cases[] = {{47, 'H', 50}, {50, 'H', 47}, {52, 'H', 51}, {53, 'H', 54}, {75, 'H', 74},
               {48, 'H', 48}, {0, 'H', 0}, {47, 'h', 47}, {47, 0, 47}};
  for (const auto& c : cases) {
    protas.records[0].head.avatar = c.before;
    // Set again before every tick, so no case depends on what the tick before left in the input.
    inputState.pressed[KEY_CHAR] = c.typed;
    gameTick(&gameCore);
    EXPECT_EQ(protas.records[0].head.avatar, c.after) << c.before << " with " << char(c.typed);
  }
  inputState.pressed[KEY_CHAR] = 0;
}

// A game starts under the front end's black, which clears over the game's own frames.
TEST_F(GameTick, TheFadeAGameStartsUnderClearsOverItsFrames) {
  SampleGame game;
  screenFade.init();
  screenFade.setOpaque();
  screenFade.toClear();
  gameTick(&gameCore);
  EXPECT_LT(screenFade.value, 1.0f);
  // Bounded at 20 more ticks, about 0.6 seconds at 30 ms each, so a fade that never ends fails the
  // test instead of hanging it.
  for (int i = 0; i < 20 && !screenFade.isClear(); i++) gameTick(&gameCore);
  EXPECT_TRUE(screenFade.isClear());
}

// With two characters in single player the request is used up without a save: the slot stays free
// and nothing is left to retry on the next tick.
TEST_F(GameTick, SaveNeedsExactlyOneCharacter) {
  players.count = 2;
  config.lastGame = 1;
  saveGameRequest = 1;
  gameTick(&gameCore);
  EXPECT_EQ(spSaveSlots.slots[1].used, 0u);
  EXPECT_EQ(saveGameRequest, 0u);
}

TEST_F(GameTick, MultiplayerSaveMarksEverySeat) {
  gameMode = 1;
  startMainMenu(&mainMenu);  // no in-game frame to carry the saves out
  players.count = 3;
  // Every seat starts idle, so the untouched fourth seat shows that marking stops at
  // players.count.
  for (player& seat : players.seats) seat.saveState = SEAT_SAVE_IDLE;
  saveGameRequest = 2;
  gameTick(&gameCore);
  EXPECT_EQ(saveGameRequest, 0u);
  for (int i = 0; i < 3; i++) EXPECT_EQ(players.seats[i].saveState, SEAT_SAVE_NOW) << i;
  EXPECT_EQ(players.seats[3].saveState, SEAT_SAVE_IDLE);
}

TEST_F(GameTick, FailedSaveOpensBlockingPopupThatGatesTheNextTicks) {
  SampleGame game;
  writeFileBytes("save", "not a folder");  // the slot's folder cannot be made
  config.lastGame = 2;
  saveGameRequest = 1;
  backToMenuRequest = 1;
  gameTick(&gameCore);
  finishBackgroundSave();
  // The first tick starts the save; only this one learns that it failed and opens the popup.
  gameTick(&gameCore);
  ASSERT_EQ(popupManager.count, 1);
  EXPECT_EQ(topPopupAction(&popupManager), POPUP_ACTION_BLOCKING);
  EXPECT_EQ(spSaveSlots.slots[2].used, 0u);
  // The menu request of the save's tick still ran, after the save started.
  EXPECT_EQ(backToMenuRequest, 0u);

  // The first tick already started the menu. It is switched off here so that a menu request
  // getting past the gate would show.
  mainMenu.active = 0;
  backToMenuRequest = 1;
  engineClock.dt = 0.04f;
  // A value unlike the default, so lastTickTime can only match if this gated tick wrote it.
  engineClock.total = 7.5f;
  gameTick(&gameCore);
  EXPECT_EQ(backToMenuRequest, 1u) << "the gate holds the requests";
  EXPECT_EQ(mainMenu.active, 0u);
  EXPECT_FLOAT_EQ(gameDt, 0.04f) << "the clock still runs behind the popup";
  EXPECT_FLOAT_EQ(lastTickTime, 7.5f);

  closeAllPopups(&popupManager);
  // With the popup gone the request that was held back runs on the next tick; the gate delays it
  // and does not lose it.
  gameTick(&gameCore);
  EXPECT_EQ(backToMenuRequest, 0u);
  EXPECT_EQ(mainMenu.active, 1u);
}

// The two requests differ: in multiplayer the rebuild request is taken at once, while the reload
// request stays set through the tick and is taken only after gameMode returns to 0.
TEST_F(GameTick, ReloadRequestWaitsForSinglePlayer) {
  TempWorkDir dir;
  copySampleContent();
  loadSampleTypes();
  initBichoPool(&bichoPool);
  setPartidaMap("data/mapa.dat", MAP_ID_MAIN);
  gameMode = 1;
  reloadGameRequest = 1;
  rebuildWorldRequest = 1;
  gameTick(&gameCore);
  EXPECT_EQ(reloadGameRequest, 1u);
  EXPECT_EQ(rebuildWorldRequest, 0u);
  gameMode = 0;
  gameTick(&gameCore);
  EXPECT_EQ(reloadGameRequest, 0u);
  // The ticks may have built a world, so the cleanup follows the same steps as the SampleGame
  // destructor.
  if (gameCore.worldBuilt) unloadMap();
  gameCore.worldBuilt = 0;
  freeBichoPool(&bichoPool);
  freeBichoImageSets();
}

TEST_F(GameTick, MouseShowTimerFollowsTheMouseAndHidesOnKeys) {
  inputState.rawMouse.x = 100;  // the view maps it into view units
  gameTick(&gameCore);
  // Movement sets the timer to 4 seconds and the same tick already counts its 0.03 off. The next
  // tick, with the mouse still, leaves 3.94.
  EXPECT_FLOAT_EQ(mouseShowTimer, 4.0f - 0.03f);
  gameTick(&gameCore);
  EXPECT_FLOAT_EQ(mouseShowTimer, 4.0f - 0.06f);
  inputState.held[KEY_VK + config.keys[6]] = 1;  // binding 7, the space bar by default
  gameTick(&gameCore);
  EXPECT_EQ(mouseShowTimer, 0);
  inputState.held[KEY_VK + config.keys[6]] = 0;
  inputState.rawMouse.x = 0;
}

// Loading and saving both pass the volumes on to soundSettings, so a changed config field takes
// effect with saveConfig and needs no separate call.
TEST(ConfigSound, VolumesFollowTheConfiguration) {
  TempWorkDir dir;
  writeFileBytes("config.cfg",
                 "<config><version>4</version><volume>40</volume><volumeFx>30</volumeFx>"
                 "<volumeMusic>20</volumeMusic><mute>1</mute></config>");
  loadConfig(&config);
  EXPECT_EQ(soundSettings.volume, 40);
  EXPECT_EQ(soundSettings.volumeFx, 30);
  EXPECT_EQ(soundSettings.volumeMusic, 20);
  EXPECT_EQ(soundSettings.mute, 1);
  config.volumeFx = 75;
  config.mute = 0;
  saveConfig(&config, 0);
  EXPECT_EQ(soundSettings.volumeFx, 75);
  EXPECT_EQ(soundSettings.mute, 0);
  // soundSettings is shared by the whole program, so the defaults are applied again for the tests
  // that follow.
  setConfigDefaults(&config);
  applySoundSettings(&config);
}
