// The item name plates: which lying item the plate names (nearest the character, else under
// the shown mouse), in which colour, and the editor's plates over item placements.
#include <cstring>
#include <memory>

#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/loop/game.h"
#include "game/rules/base/game_utils.h"
#include "game/session/shell/game_view.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_items.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"

namespace {

// The local character's replica (id 5) at (500, 400) in room (3, 4, 0); items of two types.
struct ItemLabels : ::testing::Test {
  gameView* view = &theGameView;
  std::unique_ptr<bichoClient> me = std::make_unique<bichoClient>();
  itemType plain{}, unique{};
  // The room display, the mouse timer and the replica pointer are globals shared with other tests,
  // so each test starts from emptied item records, a hidden mouse and a zeroed replica with only
  // its id and place set.
  void SetUp() override {
    initGameView(view);
    std::memset(&theRoomDisplay.items, 0, sizeof theRoomDisplay.items);
    std::memset(me.get(), 0, sizeof *me);
    me->id = 5;
    me->x = 500;
    me->y = 400;
    localReplica = me.get();
    mouseShowTimer = 0;
    plain.iconIndex = -1;
    unique.iconIndex = -1;
    // This flag alone sets the second type apart. It gives the plate the colour 0xECB41E, so a
    // test can tell from the colour as well as from the type which item was chosen.
    unique.itemFlags = 0x8000;
  }
  void TearDown() override {
    // The pointer is only borrowed from the fixture, which destroys the replica after this method,
    // so it is cleared here before it can dangle.
    localReplica = nullptr;
    mouseShowTimer = 0;
    std::memset(&theRoomDisplay.items, 0, sizeof theRoomDisplay.items);
  }
  // Resets the whole slot before filling it, so nothing set by an earlier use of the slot stays.
  // The returned reference lets a test change one field afterwards, such as the state, the owner
  // or the modifier.
  roomItem& lay(int slot, itemType* t, float x, float y) {
    roomItem& r = theRoomDisplay.items.records[slot];
    r = roomItem{};
    r.used = 1;
    r.type = t;
    r.state = ITEM_LANDED;
    r.x = x;
    r.y = y;
    r.quantity = 1;
    // The count only grows: laying slot 1 makes it 2, and laying slot 0 again leaves it there.
    if (theRoomDisplay.items.count <= slot) theRoomDisplay.items.count = slot + 1;
    return r;
  }
  const itemType* labelled(int mode = 0) {
    itemLabel l{};
    return chooseItemLabel(view, mode, &l) ? l.type : nullptr;
  }
};

TEST_F(ItemLabels, ThePlateNamesTheNearestLyingItemBesideTheCharacter) {
  lay(0, &plain, 515, 400);
  lay(1, &unique, 492.7f, 405);    // 7 px off, counted in whole pixels
  lay(2, &plain, 501, 421);        // at the character's x but a row below
  lay(3, &plain, 499, 400).state = ITEM_CARRIED;
  lay(4, &plain, 500, 400).owner = 77;  // another player's drop
  itemLabel l{};
  ASSERT_TRUE(chooseItemLabel(view, 0, &l));
  // Slot 0 is 15 px away and loses to slot 1. Slots 2 to 4 are closer in x, but one is 21 px
  // lower, one is carried and one belongs to another player.
  EXPECT_EQ(l.type, &unique);
  // The plate's x is the item's 492.7 with the fraction dropped.
  EXPECT_EQ(l.x, 492.0f);
  EXPECT_EQ(l.colour, 0xECB41Eu);
  theRoomDisplay.items.records[1].used = 0;
  EXPECT_EQ(labelled(), &plain);
  // The reach excludes its limit: 15 px was accepted just above, 20 px is not.
  theRoomDisplay.items.records[0].x = 520;  // 20 px is out of reach
  EXPECT_EQ(labelled(), nullptr);
  view->mapScreen.open = 1;
  // At 10 px the item is within reach again, so only the open map can be what hides its plate.
  theRoomDisplay.items.records[0].x = 510;
  EXPECT_EQ(labelled(), nullptr) << "no plates over the map screen";
  view->mapScreen.open = 0;
  localReplica = nullptr;
  EXPECT_EQ(labelled(), nullptr) << "no plates before the character's state arrived";
}

TEST_F(ItemLabels, WithNoneNearTheShownMouseTakesTheItemUnderIt) {
  // This item lies 300 px to the right of the character, far out of reach, so only the mouse can
  // select it.
  lay(0, &plain, 800, 300);
  view->mouseX = 805;
  view->mouseY = 290;  // within the 16 px an item without an icon stands
  EXPECT_EQ(labelled(), nullptr) << "the mouse counts only while it is shown";
  mouseShowTimer = 2;
  EXPECT_EQ(labelled(), &plain);
  // The item stands on y 300, so the mouse is now 17 px above its foot, one more than the 16 px
  // height; at 290 it was 10 px above.
  view->mouseY = 283;
  EXPECT_EQ(labelled(), nullptr);
  view->mouseY = 290;
  lay(1, &unique, 510, 400);
  EXPECT_EQ(labelled(), &unique) << "an item near the character comes first";
}

TEST_F(ItemLabels, ColoursFollowTheItemsBonusAndMarks) {
  itemType loot{};
  loot.iconIndex = -1;
  loot.spellFlags = 0x40;
  // A modifier of 3 and one of 30 give different colours, and the 0x40 spell flag alone gives the
  // same colour as 30. The 0x8000 item flag wins over a modifier of 3, while an extra of 1 changes
  // that colour in turn.
  const struct {
    itemType* type;
    int32_t modifier, extra;
    uint32_t colour;
  } cases[] = {{&plain, 0, 0, 0xFFFFFF}, {&plain, 3, 0, 0x0044FF}, {&plain, 30, 0, 0x00BB00},
               {&loot, 0, 0, 0x00BB00},  {&unique, 3, 0, 0xECB41E}, {&unique, 0, 1, 0x37A9C6}};
  for (const auto& c : cases) {
    // Each row lays slot 0 afresh, so the modifier and extra of the row before do not carry over.
    roomItem& r = lay(0, c.type, 505, 400);
    r.modifier = c.modifier;
    r.extra = c.extra;
    itemLabel l{};
    ASSERT_TRUE(chooseItemLabel(view, 0, &l));
    EXPECT_EQ(l.colour, c.colour) << "modifier " << c.modifier << " extra " << c.extra;
  }
}

TEST_F(ItemLabels, TheEditorsPlatesNameThePlacementsItemAboveItsPieza) {
  clearWorldMap(theWorldMap);
  const int room = roomIndex(3, 4, 0);
  theRoomDisplay.x = 3, theRoomDisplay.y = 4, theRoomDisplay.z = 0;
  // The type tables are global, so their counts and the two overwritten ids are kept here and put
  // back at the end.
  const int keptCount = itemTypes.count;
  const int32_t keptIds[2] = {itemTypes.records[0].id, itemTypes.records[1].id};
  itemTypes.count = 2;
  itemTypes.records[0].id = 4101;
  itemTypes.records[1].id = 4102;
  std::memset(&saiTypes.records[0], 0, sizeof saiTypes.records[0]);
  const int keptSais = saiTypes.count;
  saiTypes.count = 1;
  // The chest at column 10, row 4 (its pieza centre is where the character stands).
  saiPlacement* p = addSaiPlacement(theWorldMap.sais[room], 10, 4, 0, 0);
  // The parameter holds an item type's id, not its index: 4101 leads to record 0.
  p->param = 4101;
  int px, py;
  piezaToPixel(10, 4, &px, &py);
  // Five pixels off the centre still counts as beside the placement.
  me->x = float(px + 5);
  me->y = float(py);
  itemLabel l{};
  ASSERT_TRUE(chooseItemLabel(view, 1, &l));
  EXPECT_EQ(l.type, &itemTypes.records[0]);
  EXPECT_EQ(l.y, float(py - 80));
  p->param2 = 4102;  // the second item names what the plate shows
  ASSERT_TRUE(chooseItemLabel(view, 1, &l));
  EXPECT_EQ(l.type, &itemTypes.records[1]);
  // Both item ids are still set, so the flag alone takes the plate away.
  saiTypes.records[0].flags = SAI_FLAG_NO_ITEM_MARK;
  EXPECT_FALSE(chooseItemLabel(view, 1, &l)) << "a sai type that hides its item mark";
  saiTypes.records[0].flags = 0;
  saiTypes.count = keptSais;
  itemTypes.records[0].id = keptIds[0];
  itemTypes.records[1].id = keptIds[1];
  itemTypes.count = keptCount;
  freeMapContents(theWorldMap);
  clearWorldMap(theWorldMap);
}

}  // namespace
