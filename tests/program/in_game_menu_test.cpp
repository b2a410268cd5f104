// The in-game menu through the real game tick: Escape opens the root page, Enter on the bag
// shows the shirt and the lighter, unequipping the shirt takes it off in the world and the bag
// page shows it at once; the sound row's '+' saves the volume; leave game and yes go back.
#include <algorithm>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "game/rules/characters/item_types.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/popups.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "tests/common/test_support.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/equipment.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/save_game.h"
#include "tests/program/in_game.h"

namespace {

constexpr int VK_RETURN = 13, VK_ESCAPE = 27, VK_BACK = 8;

struct InGameMenu : InGameTest {
  t_menig* m = &theGameView.menu;
  void frame(const std::vector<t_windowMsg>& msgs = {}) { tick(0.03f, msgs); }
  void press(int vk) {
    frame({{MSG_KEYDOWN, vk, 0}});
    frame({{MSG_KEYUP, vk, 0}});
    frame();
  }
  std::vector<int> types() const {
    std::vector<int> out;
    if (!isMenuOpen(m)) return out;
    for (int i = 0; i < m->pageCount; i++) out.push_back(m->pages[i].type);
    return out;
  }
  const compactItem* entryNamed(const char* name) const {
    for (int i = 0; i < theGameView.items.count; i++)
      if (theGameView.items.entries[i].type && std::strcmp(theGameView.items.entries[i].type->name, name) == 0)
        return &theGameView.items.entries[i];
    return nullptr;
  }
  void TearDown() override {
    closeAllMenuPages(m);
    InGameTest::TearDown();
  }
};

TEST_F(InGameMenu, EscapeBagAndUnequipTakeTheShirtOffInTheWorld) {
  // The opening ends with the lighter worn beside the shirt.
  for (int i = 0; i < 5; i++) frame();
  ASSERT_NE(entryNamed("zippo"), nullptr);
  ASSERT_EQ(entryNamed("zippo")->state, 106);
  ASSERT_NE(entryNamed("camiseta"), nullptr);
  ASSERT_EQ(entryNamed("camiseta")->state, 106);
  // The HUD's opening dialog line takes the first key of a new game.
  for (int i = 0; i < 3 && !isMenuOpen(m); i++) press(VK_ESCAPE);
  ASSERT_EQ(types(), (std::vector<int>{500}));
  const menuPage* root = m->topPage;
  std::vector<int> rootIds;
  for (int i = 0; i < root->count; i++) rootIds.push_back(root->items[i].id);
  for (int id : {0, 1, 4, 5, 8, 7}) EXPECT_NE(std::find(rootIds.begin(), rootIds.end(), id), rootIds.end()) << id;
  EXPECT_EQ(std::find(rootIds.begin(), rootIds.end(), 3), rootIds.end());  // no quests yet
  EXPECT_EQ(viewMenuOpen, 1u);

  press(VK_RETURN);
  ASSERT_EQ(types(), (std::vector<int>{500, 540}));
  const menuPage* bag = m->topPage;
  std::vector<std::string> names;
  for (int i = 0; i < bag->count; i++) names.push_back(theGameView.items.entries[bag->items[i].id].type->name);
  // Every kind-1 entry of the bag, the shirt first.
  std::vector<std::string> kindOne;
  for (int i = 0; i < theGameView.items.count; i++)
    if (theGameView.items.entries[i].type && theGameView.items.entries[i].type->kind == 1)
      kindOne.push_back(theGameView.items.entries[i].type->name);
  EXPECT_EQ(names, kindOne);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "camiseta");
  EXPECT_EQ(bag->items[0].iconIdb != nullptr, true);

  press(VK_RETURN);
  ASSERT_EQ(types(), (std::vector<int>{500, 540, 502}));
  EXPECT_EQ(m->topPage->items[0].id, 21);
  press(VK_RETURN);
  for (int i = 0; i < 5; i++) frame();
  EXPECT_EQ(entryNamed("camiseta")->state, 117);
  ASSERT_EQ(types(), (std::vector<int>{500, 540}));
  EXPECT_EQ(m->topPage->items[0].badge, 0);  // shown unworn at once

  press(VK_BACK);
  EXPECT_EQ(types(), (std::vector<int>{500}));
  press(VK_ESCAPE);
  EXPECT_FALSE(isMenuOpen(m));
}

TEST_F(InGameMenu, PlusRaisesTheVolumeAndTheFileKeepsIt) {
  config.volume = 50;
  for (int i = 0; i < 3 && !isMenuOpen(m); i++) press(VK_ESCAPE);
  ASSERT_TRUE(isMenuOpen(m));
  menigPushPage(m, 512);
  menigPushPage(m, 527);
  m->topPage->selected = menuItemIndexById(m->topPage, 122);
  frame({{MSG_CHAR, '+', 0}});
  frame();
  EXPECT_EQ(config.volume, 60);
  const int saved = config.volume;
  config.volume = 0;
  loadConfig(&config);
  EXPECT_EQ(config.volume, saved);
}

TEST_F(InGameMenu, LeaveGameAsksAndYesSavesAndReturnsToTheMenu) {
  // Where the hero went and what it took since the game began: leaving keeps both.
  prota* p = players.seats[0].protaPtr;
  p->creature->x = 300;
  giveItemByName(&p->items, "flecha", 0, 0, 12);
  const std::string slotFile = "save/game_" + std::to_string(config.lastGame) + ".sav";
  ASSERT_FALSE(std::filesystem::exists(slotFile));
  press(VK_ESCAPE);
  m->topPage->selected = menuItemIndexById(m->topPage, 7);
  ASSERT_EQ(m->topPage->items[m->topPage->selected].id, 7);
  press(VK_RETURN);
  ASSERT_EQ(topPopupAction(&popupManager), 5);
  closeAllPopups(&popupManager);
  popupManager.results[5] = POPUP_YES;
  for (int i = 0; i < 3 && !mainMenu.active; i++) frame();
  EXPECT_TRUE(mainMenu.active);
  finishBackgroundSave();
  ASSERT_TRUE(std::filesystem::exists(slotFile)) << "leaving did not save the game";
  newGameWorld(&gameCore, 0);
  ASSERT_EQ(loadGame(config.lastGame, 0, nullptr, 0), 1);
  p = players.seats[0].protaPtr;
  EXPECT_NEAR(p->creature->x, 300, 1) << "the save is of the moment the player left";
  const item* arrows = findItemByName(&p->items, "flecha");
  ASSERT_NE(arrows, nullptr);
  EXPECT_EQ(itemCount(arrows), 12);
}

}  // namespace

namespace {

TEST_F(InGameMenu, EscapeHeldOverSeveralFramesOpensTheMenuOnce) {
  for (int i = 0; i < 8; i++) frame({{MSG_KEYDOWN, VK_ESCAPE, 0}});
  frame({{MSG_KEYUP, VK_ESCAPE, 0}});
  frame();
  EXPECT_EQ(types(), (std::vector<int>{500}));
}

}  // namespace
