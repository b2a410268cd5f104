// Saves through the game tick, headless: the save request and its message and sparkle, the
// reload of the last slot, a refused save that returns to the menu, new games through the
// menus into free slots, and the host's world build on the map's start positions.
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/view.h"
#include "game/rules/base/game_text.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/history.h"
#include "game/rules/characters/story_scripts.h"
#include "game/rules/creatures/humanoid.h"
#include "game/rules/creatures/room_moves.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sais.h"
#include "game/view/effects/effect_manager.h"
#include "game/session/menus/menu_actions.h"
#include "game/session/menus/popups.h"
#include "game/session/shell/resources.h"
#include "game/view/room/room_display.h"
#include "tests/common/front_end_script.h"
#include "tests/rules/characters/save_fixture.h"
#include "tests/common/test_support.h"

namespace {

struct SaveTick : SaveWorldTest {
  t_render savedView;
  void SetUp() override {
    SaveWorldTest::SetUp();
    savedView = renderView;
    gameWindow.width = 1024;
    gameWindow.height = 768;
    gameCore.loaded = 1;
    gameCore.firstLoadedFrame = 0;
    reloadGameRequest = rebuildWorldRequest = saveGameRequest = backToMenuRequest = 0;
    closeAllPopups(&popupManager);
    gameDt = gameTime = 0;
    secondAccum = 0;
    engineClock.dt = 0.03f;
    std::memset(&inputState, 0, sizeof inputState);
    clearFxCallLog();
    // The title's one-time notice about the Spanish dubbing was shown: the menu's frames open
    // no popup of their own.
    config.doblajeCastellanoAvisado = 1;
    config.languageGame = 2;
  }
  void TearDown() override {
    closeAllPopups(&popupManager);
    renderView = savedView;
    gameWindow.width = gameWindow.height = 0;
    SaveWorldTest::TearDown();
  }
  // A tick in which no world pass runs: the menu holds the frame, so what the requests did stays
  // as they left it.
  // A save started by the tick ends on the worker: it is waited for, and the next tick takes
  // its answer.
  void requestTick() {
    mainMenu.active = 1;
    gameTick(&gameCore);
    finishBackgroundSave();
    gameTick(&gameCore);
  }
  prota* first() { return &protas.records[0]; }
};

TEST_F(SaveTick, TheBodyInTheCellarIsSavedAndReloadedThere) {
  newGame();
  config.lastGame = 4;
  bicho* body = first()->creature;
  moveBichoToRoom(body, 7, 8, 0);
  first()->currentRoom = getRoom(&rooms, 7, 8, 0);
  body->x = 500;
  body->y = 400;
  saveGameRequest = 1;
  requestTick();
  EXPECT_EQ(saveGameRequest, 0u);
  EXPECT_EQ(popupManager.count, 0);
  EXPECT_EQ(spSaveSlots.slots[4].used, 1u);
  EXPECT_EQ(wcompare(spSaveSlots.slots[4].name, u"Brom"), 0);
  EXPECT_EQ(players.seats[0].queue.count, 0) << "no message for word 1";

  reloadGameRequest = 1;
  requestTick();
  EXPECT_EQ(reloadGameRequest, 0u);
  prota* p = first();
  ASSERT_NE(p->creature, nullptr);
  EXPECT_EQ(p->currentRoom, getRoom(&rooms, 7, 8, 0));
  EXPECT_EQ(p->homeRoom, p->currentRoom);
  EXPECT_FLOAT_EQ(p->creature->x, 500);
  EXPECT_FLOAT_EQ(p->creature->y, 400);
  EXPECT_NE(findRoomOfBicho(&rooms, p->creature->uniqueId, 0), nullptr);
  EXPECT_EQ(findRoomOfBicho(&rooms, p->creature->uniqueId, 0), p->currentRoom);
}

// Closing the window saves the game in progress, not the world behind the menus, a fallen hero
// or a multiplayer seat.
TEST_F(SaveTick, ClosingTheWindowSavesTheGameInProgressOnly) {
  newGame();
  config.lastGame = 3;
  const char* slot = "save/game_3.sav";
  struct { const char* what; bool menu; int mode; float life; bool saved; } cases[] = {
      {"the title's world", true, 0, 100, false},
      {"a multiplayer game", false, 1, 100, false},
      {"a fallen hero", false, 0, 0, false},
      {"the game in progress", false, 0, 100, true}};
  for (const auto& c : cases) {
    std::filesystem::remove(slot);
    mainMenu.active = c.menu;
    gameMode = c.mode;
    first()->creature->hp = c.life;
    first()->creature->x = 420;
    saveGameOnClose(&gameCore);
    gameMode = 0;
    EXPECT_EQ(std::filesystem::exists(slot), c.saved) << c.what;
  }
  newGame();
  ASSERT_EQ(loadGame(3, 0, nullptr, 0), 1);
  EXPECT_NEAR(first()->creature->x, 420, 1);
}

// Leaving or closing in a room that allows no save keeps what the hero carries, but the game
// comes back where the last save put the hero; elsewhere it comes back where the hero stood.
TEST_F(SaveTick, ARoomThatAllowsNoSaveKeepsTheBagButNotThePlace) {
  languageIndex = 1;
  loadDictionaries(1);
  const int cellar = roomIndex(7, 8, 0);
  const uint32_t keptFlags = theWorldMap.rooms[cellar].flags;
  const struct {
    const char* how;
    bool noSave, close;
    int roomY;
    float x;
  } rows[] = {{"leave, no-save room", true, false, 7, 300},
              {"close, no-save room", true, true, 7, 300},
              {"leave, any room", false, false, 8, 500}};
  for (const auto& r : rows) {
    newGame();
    config.lastGame = 5;
    bicho* body = first()->creature;
    body->x = 300;
    saveGameRequest = 1;
    requestTick();
    theWorldMap.rooms[cellar].flags = r.noSave ? (keptFlags | 1) : (keptFlags & ~1u);
    moveBichoToRoom(body, 7, 8, 0);
    first()->currentRoom = getRoom(&rooms, 7, 8, 0);
    body->x = 500;
    body->y = 400;
    giveItemByName(&first()->items, "pocion curacion de heridas", 0, 0, 3);
    if (r.close) {
      mainMenu.active = 0;
      saveGameOnClose(&gameCore);
    } else {
      // The question says what leaving does here.
      closeAllPopups(&popupManager);
      runMenuAction(&theGameView.menu, 7);
      ASSERT_GE(popupManager.count, 1) << r.how;
      const std::u16string asked(popupManager.records[popupManager.count - 1].text);
      EXPECT_EQ(asked.find(u"allows no save") != std::u16string::npos, r.noSave) << r.how;
      closeAllPopups(&popupManager);
      saveGameRequest = backToMenuRequest = 1;
      requestTick();
    }
    theWorldMap.rooms[cellar].flags = keptFlags;
    newGame();
    ASSERT_EQ(loadGame(5, 0, nullptr, 0), 1) << r.how;
    prota* p = first();
    ASSERT_NE(p->currentRoom, nullptr) << r.how;
    EXPECT_EQ(p->currentRoom->y, r.roomY) << r.how;
    EXPECT_NEAR(p->creature->x, r.x, 1) << r.how;
    const item* potion = nullptr;
    for (int i = 0; i < p->items.count; i++)
      if (p->items.items[i].type && std::strcmp(p->items.items[i].type->name, "pocion curacion de heridas") == 0)
        potion = &p->items.items[i];
    ASSERT_NE(potion, nullptr) << r.how << ": what the hero carries is kept";
  }
}

// The reload a death asks for brings the last save back, as a death does in single player (a
// potion drunk since comes back), counts the death and says so; the count is saved at once, so a
// second death counts two.
TEST_F(SaveTick, TheReloadAfterADeathCountsItAndSaysSo) {
  newGame();
  config.lastGame = 2;
  giveItemByName(&first()->items, "pocion curacion de heridas", 0, 0, 2);
  saveGameRequest = 1;
  requestTick();
  ASSERT_TRUE(std::filesystem::exists("save/game_2.sav"));
  for (int death = 1; death <= 2; death++) {
    item* potion = findItemByName(&first()->items, "pocion curacion de heridas");
    ASSERT_NE(potion, nullptr);
    consumeItem(&first()->items, potion, 1, 1);
    reloadGameRequest = RELOAD_AFTER_DEATH;
    requestTick();
    EXPECT_EQ(first()->estadisticas[STATISTIC_DEATHS], death);
    EXPECT_EQ(itemCount(findItemByName(&first()->items, "pocion curacion de heridas")), 2) << "the saved bag";
    bool told = false;
    const playerMessageQueue& q = players.seats[0].queue;
    for (int i = 0; i < PLAYER_MESSAGE_MAX; i++) told |= q.kinds[i] == MESSAGE_KIND_TEXT;
    EXPECT_TRUE(told) << "the player is not told the game went back";
  }
  // A load from the menus counts nothing.
  reloadGameRequest = 1;
  requestTick();
  EXPECT_EQ(first()->estadisticas[STATISTIC_DEATHS], 2);
}

TEST_F(SaveTick, WordTwoQueuesTheSavedMessageAndTheCharmSparkles) {
  newGame();
  config.lastGame = 0;
  t_effectManager* shown = &theRoomDisplay.effects;
  clearEffectManager(shown);
  curEffectManager = nullptr;  // as on the frame of a room change
  saveGameRequest = 2;
  requestTick();
  ASSERT_EQ(players.seats[0].queue.count, 1);
  EXPECT_EQ(players.seats[0].queue.kinds[0], MESSAGE_KIND_TEXT) << "a line of the message log";
  EXPECT_EQ(std::u16string(players.seats[0].queue.texts[0]), std::u16string(gameText(DICTIO_COMMON, 150)));
  players.seats[0].queue.count = 0;
  EXPECT_EQ(shown->count, 0) << "no charm worn";

  item* charm = giveItemByName(&first()->items, "amuleto del guardado", 0, 0, 1);
  ASSERT_NE(charm, nullptr);
  ASSERT_EQ(charm->type->id, 6494);
  equipItem(first()->creature, charm);
  ASSERT_EQ(charm->state, ITEM_WORN);
  saveGameRequest = 1;
  requestTick();
  ASSERT_EQ(shown->count, 33) << "the ring and its sparkles, in the display's own manager";
  EXPECT_FLOAT_EQ(effectAt(shown, 0)->x, first()->creature->x);
  EXPECT_FLOAT_EQ(effectAt(shown, 0)->y, first()->creature->y - 32);
}

// The hermit's quest on the way: story room A saves on the way up; its rats are killed in story
// room B, which cannot save while its bats fly; A saves them on the way back down; a death in the
// wizard's room below reloads in A, one room back, with the rats counted.
TEST_F(SaveTick, ADeathReloadsTheLastSafeRoomWithTheQuestsRatsCounted) {
  newGame();
  config.lastGame = 3;
  config.autosave = 1;
  config.tips = 0;
  setDifficultyOptions(1);
  first()->story.slots[0][0] = -1;  // the opening played
  auto standIn = [&](int x, int y, float px) {
    bicho* body = first()->creature;
    moveBichoToRoom(body, x, y, 0);
    first()->currentRoom = getRoom(&rooms, x, y, 0);
    body->x = px;
    body->y = 480;
    body->vx = body->vy = 0;
    body->state = BICHO_IDLE;
  };
  // Passes until the safe point asks for a save (at most seconds), which the tick then stores.
  auto savedWithin = [&](float seconds) {
    saveGameRequest = 0;
    for (float t = 0; t < seconds && !saveGameRequest; t += 0.04f) sampleWorldPass(0.04f);
    const bool asked = saveGameRequest != 0;
    requestTick();
    return asked;
  };
  standIn(12, 6, 600);
  ASSERT_TRUE(savedWithin(5)) << "story room A on the way up";

  standIn(13, 6, 72);
  room* b = first()->currentRoom;
  // The hermit's talk and the blows act in his room, as the world pass acts in a body's room.
  curRoom = b;
  curRegistro = &b->registro;
  activateSai(findSaiByName(&b->sais, "ermitano"), first()->creature);
  ASSERT_TRUE(isQuestActive(&first()->story.log, 1));
  for (int i = b->bichos.count - 1; i >= 0; i--) {
    bicho* c = b->bichos.bichos[i];
    if (std::strcmp(c->typeCopy.name, "rata de bodega") != 0 || c->hp <= 0) continue;
    c->lastAttacker = first()->creature;
    c->lastAttackerId = first()->creature->uniqueId;
    damageBichoFloat(c, c->hp + 1, 0, 0, 0);
  }
  curRoom = nullptr;
  curRegistro = nullptr;
  for (int i = 0; i < 3; i++) sampleWorldPass(1.0f / 60);
  ASSERT_EQ(findActiveQuest(&first()->story.log, 1)->counters[0], 3);

  standIn(12, 6, 600);
  ASSERT_TRUE(savedWithin(15)) << "story room A again, for the rats";

  standIn(12, 7, 400);
  damageBichoFloat(first()->creature, first()->creature->hp + 1, 0, 0, 0);
  for (float t = 0; t < 12 && !reloadGameRequest; t += 0.04f) sampleWorldPass(0.04f);
  ASSERT_EQ(reloadGameRequest, RELOAD_AFTER_DEATH);
  requestTick();
  const room* at = first()->currentRoom;
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->x, 12);
  EXPECT_EQ(at->y, 6) << "one room back, above the wizard's";
  ASSERT_TRUE(isQuestActive(&first()->story.log, 1));
  EXPECT_EQ(findActiveQuest(&first()->story.log, 1)->counters[0], 3) << "the quest's rats kept";
}

TEST_F(SaveTick, ARefusedReloadSaysSoAndGoesBackToTheMenu) {
  newGame();
  config.lastGame = 5;
  writeBytes("save/game_5.sav", packSaveContent(patchAfterTag(oldSave(59), "ITMS", 0, 600), true));
  reloadGameRequest = 1;
  mainMenu.active = 0;
  gameTick(&gameCore);
  ASSERT_EQ(popupManager.count, 1);
  EXPECT_EQ(topPopupAction(&popupManager), POPUP_ACTION_BLOCKING);
  EXPECT_EQ(mainMenu.active, 1u) << "the menu came back";
  EXPECT_EQ(backToMenuRequest, 0u);
  EXPECT_TRUE(std::filesystem::exists("save/game_5.sav"));
}

// Through the title, the slot list, New game, a name and the first difficulty, as a player goes:
// each new game takes the next free slot; Load on the last one continues it.
TEST_F(SaveTick, NewGamesThroughTheMenusGoIntoTheNextFreeSlots) {
  using S = FrontEndScript;
  gameMode = 0;
  startMainMenu(&mainMenu);
  S script;
  script.tick = [] { gameTick(&gameCore); };
  for (int n = 0; n < 2; n++) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(script.until([] { return mainMenu.screen == 0; }));
    script.idle(40);  // the title's first second
    script.key(S::VK_RETURN);
    ASSERT_TRUE(script.until([] { return mainMenu.flowState == 41; }));
    for (int i = 0; i < n; i++) script.key(S::VK_DOWN);
    script.keys({S::VK_RETURN, S::VK_RETURN});
    ASSERT_EQ(topPopupAction(&popupManager), 2) << "the hero's name is asked";
    script.type(n == 0 ? u"ana" : u"bo");
    script.key(S::VK_RETURN);
    ASSERT_TRUE(script.until([] { return mainMenu.flowState == 31; }));
    script.key(S::VK_RETURN);
    ASSERT_TRUE(script.until([] { return mainMenu.active == 0; })) << "the new game runs";
    EXPECT_EQ(config.lastGame, n);
    // The save of the new game is stored off the frame; a later frame marks the slot.
    ASSERT_TRUE(script.until([n] {
      finishBackgroundSave();
      return spSaveSlots.slots[n].used == 1;
    }));
    EXPECT_TRUE(std::filesystem::exists(n == 0 ? "save/game_0.sav" : "save/game_1.sav"));
    EXPECT_EQ(spSaveSlots.slots[n].used, 1u);
    EXPECT_EQ(std::u16string(spSaveSlots.slots[n].name), n == 0 ? u"Ana" : u"Bo");
    backToMenuRequest = 1;
    script.idle();
    ASSERT_EQ(mainMenu.active, 1u);
  }
  // Load on the second slot continues it.
  ASSERT_TRUE(script.until([] { return mainMenu.screen == 0; }));
  script.key(S::VK_RETURN);
  ASSERT_TRUE(script.until([] { return mainMenu.flowState == 41; }));
  script.keys({S::VK_DOWN, S::VK_RETURN, S::VK_RETURN});
  ASSERT_TRUE(script.until([] { return mainMenu.active == 0; }));
  EXPECT_EQ(config.lastGame, 1);
  EXPECT_EQ(reloadGameRequest, 1u);
  script.idle();
  EXPECT_EQ(reloadGameRequest, 0u);
  EXPECT_EQ(std::u16string(first()->head.name), u"Bo");
}

TEST_F(SaveTick, TheHostStandsOnTheFirstStartMarkerAndLoadsItsSlot) {
  hostGame();
  wcopy(first()->head.name, PROTA_NAME_MAX + 1, u"Hostess");
  first()->head.level = 4;
  config.lastGame = 3;
  ASSERT_EQ(saveGame(3, 0, 0), SAVE_DONE);
  readSaveSlots(&mpSaveSlots, 1);
  loadGameWorld(&gameCore);
  prota* p = first();
  ASSERT_NE(p->creature, nullptr);
  EXPECT_EQ(p->startIndex, 0);
  EXPECT_EQ(wcompare(p->head.name, u"Hostess"), 0);
  EXPECT_EQ(p->head.level, 4);
  EXPECT_EQ(p->currentRoom, getRoom(&rooms, 6, 7, 0));
  EXPECT_FLOAT_EQ(p->creature->x, float(6 * 48 + 12));
  EXPECT_FLOAT_EQ(p->creature->y, 480);
  EXPECT_EQ(partida.activeStarts[0].x, 6 * 48 + 12);
  EXPECT_EQ(wcompare(theGameView.playerName, u"Hostess"), 0);
  EXPECT_EQ(p->creature->hp, float(p->creature->maxHp));
  EXPECT_EQ(partida.mapChecksum != 0, true);
}

// The arena twin hosted as the front end chooses it: its map id and game mode match what the
// twin carries, and the host's character from its slot stands on the twin's first start marker.
TEST_F(SaveTick, TheHostOfTheArenaTwinStandsOnItsFirstStartMarker) {
  hostGame();
  wcopy(first()->head.name, PROTA_NAME_MAX + 1, u"Arena");
  config.lastGame = 2;
  ASSERT_EQ(saveGame(2, 0, 0), SAVE_DONE);
  readSaveSlots(&mpSaveSlots, 1);
  setPartidaMap("data/map_arena_1.dat", 88172);
  mp_mode = 2;
  loadGameWorld(&gameCore);
  mp_mode = 0;
  mapLoadSettings.gameModeByte = 0;
  EXPECT_EQ(theWorldMap.mapId, 88172);
  prota* p = first();
  ASSERT_NE(p->creature, nullptr);
  EXPECT_EQ(p->currentRoom, getRoom(&rooms, 0, 0, 0));
  EXPECT_FLOAT_EQ(p->creature->x, float(5 * 48 + 12));
  EXPECT_FLOAT_EQ(p->creature->y, 480);
  EXPECT_EQ(wcompare(p->head.name, u"Arena"), 0);
}

}  // namespace
