// The HUD's side of the menus' drops: the shortcut boxes of the central panel as the frame that
// drew it left them, and none in a frame that did not draw it.
#include "game/session/editors/editor.h"
#include "game/session/menus/menu_grid.h"
#include "tests/session/hud/hud_fixture.h"

namespace {

TEST_F(HudTest, TheCentralPanelPublishesItsShortcutBoxesForTheMenusDrops) {
  std::memset(&hudDrops, 0, sizeof hudDrops);
  menuPadAlternativeHeld = nullptr;
  drawHud(hud);
  ASSERT_TRUE(hudDrops.shown);
  for (int i = 0; i < 4; i++) EXPECT_EQ(hudDrops.viewport[i], hud->centralViewport[i]) << i;
  EXPECT_GT(hudDrops.viewport[2], 0);
  // The picker's positions: column p / 5, row p mod 5; the pad's three diamonds.
  const struct {
    int position, x, y;
  } keys[] = {{0, 9, 11}, {3, 9, 128}, {5, 133, 11}, {14, 279, 167}, {19, 403, 167}};
  for (const auto& k : keys) {
    EXPECT_EQ(hudDrops.keyX[k.position], k.x) << k.position;
    EXPECT_EQ(hudDrops.keyY[k.position], k.y) << k.position;
  }
  const struct {
    int slot, x, y;
  } pads[] = {{1, 421, 28}, {4, 421, 141}, {6, 13, 85}, {12, 243, 141}};
  for (const auto& p : pads) {
    EXPECT_EQ(hudDrops.padX[p.slot - 1], p.x) << p.slot;
    EXPECT_EQ(hudDrops.padY[p.slot - 1], p.y) << p.slot;
  }
  EXPECT_EQ(menuPadAlternativeHeld, &padAlternativeSetHeld);
  // A frame whose HUD is not drawn (the map editor runs) offers no boxes.
  gEditor.running = 1;
  drawHud(hud);
  gEditor.running = 0;
  EXPECT_FALSE(hudDrops.shown);
  menuPadAlternativeHeld = nullptr;
}

}  // namespace
