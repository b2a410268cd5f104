// The items of the room display as a player sees them: their lights, trails and bolts in the
// update pass, their sprites and the treatments of their kinds, the ownership marks, and the
// icons that inventories and the HUD draw.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/clock.h"
#include "game/characters/item.h"
#include "game/characters/item_types.h"
#include "game/effects/effect_manager.h"
#include "game/shell/resources.h"
#include "game/world/room_items.h"
#include "tests/world/lighting_fixture.h"

namespace {

// The fixture puts five image databases of its own in place of the global ones and hands the old
// pointers back in TearDown, because its databases end with the test. The item type is a plain one
// that each test changes as needed.
struct RoomItemsTest : LightFixture {
  FixtureImages weapons, icons, fx, misc, fire;
  t_idb *keptWeapons = nullptr, *keptIcons = nullptr, *keptFx = nullptr, *keptMisc = nullptr, *keptFire = nullptr;
  itemType type{};

  void SetUp() override {
    LightFixture::SetUp();
    keptWeapons = weaponImages;
    keptIcons = iconsImages;
    keptFx = fxImages;
    keptMisc = miscImages;
    keptFire = fireImages;
    weaponImages = &weapons.db;
    iconsImages = &icons.db;
    fxImages = &fx.db;
    miscImages = &misc.db;
    fireImages = &fire.db;
    std::strcpy(type.name, "test item");
    type.id = 1;
    type.imageIndex = 3;
    // Index 3 leaves a valid image after it, which the overlay of a layer colour needs.
    type.iconIndex = 3;
    type.spriteScale = 1;
  }
  void TearDown() override {
    weaponImages = keptWeapons;
    iconsImages = keptIcons;
    fxImages = keptFx;
    miscImages = keptMisc;
    fireImages = keptFire;
    LightFixture::TearDown();
  }
};

float scaleOf(const t_sprite& s) { return s.scaleX; }

// ---- item icons ----

TEST_F(RoomItemsTest, IconsTakeTheirScaleAndGreyFromTheFlagsAndTheLaterBitWins) {
  // Bit 1 makes the icon grey, and 2, 4, 16 and 32 set the scales 0.5, 0.72, 2 and 1.28. Scales
  // replace each other and don't multiply: 6 is 2 and 4 together and gives 0.72, and 35 is 1, 2
  // and 32 and gives a grey icon at 1.28.
  struct Case {
    uint32_t flags;
    float scale;
    uint32_t colour;
  } cases[] = {
      {0, 1, 0xFFFFFF}, {1, 1, 0x808080}, {2, 0.5f, 0xFFFFFF}, {6, 0.72f, 0xFFFFFF},
      {16, 2, 0xFFFFFF}, {48, 1.28f, 0xFFFFFF}, {35, 1.28f, 0x808080},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(captured([&] { drawItemIcon(&type, 40, 50, c.flags); }), 1) << c.flags;
    const t_sprite& s = shot();
    EXPECT_FLOAT_EQ(scaleOf(s), c.scale) << c.flags;
    EXPECT_FLOAT_EQ(s.scaleY, c.scale) << c.flags;
    EXPECT_EQ(cornerColour(s, 0), c.colour) << c.flags;
    EXPECT_EQ(icons.indexOf(s.image), 3) << c.flags;
    EXPECT_EQ(s.snap, 1) << "icons snap to pixels";
    EXPECT_FLOAT_EQ(s.x, 40);
    EXPECT_FLOAT_EQ(s.y, 50);
  }
}

TEST_F(RoomItemsTest, ALayerColourPutsTheNextIconOverItHalvedWhenGrey) {
  // A layer colour other than 0 adds a second sprite, drawn after the icon from the image at
  // iconIndex + 1.
  type.layerColour = 0xFF8040;
  ASSERT_EQ(captured([&] { drawItemIcon(&type, 10, 10, 2); }), 2);
  EXPECT_EQ(icons.indexOf(shot(1).image), 4);
  EXPECT_EQ(cornerColour(shot(1), 2), 0xFF8040u);
  EXPECT_FLOAT_EQ(shot(1).scaleX, 0.5f) << "the overlay keeps the icon's scale";
  ASSERT_EQ(captured([&] { drawItemIcon(&type, 10, 10, 1); }), 2);
  EXPECT_EQ(cornerColour(shot(0), 0), 0x808080u);
  // Each channel is halved and rounded down: FF becomes 7F, 80 becomes 40 and 40 becomes 20.
  EXPECT_EQ(cornerColour(shot(1), 0), 0x7F4020u);
}

TEST_F(RoomItemsTest, IconsTheDatabaseLacksDrawNothingAndEndNothing) {
  EXPECT_EQ(captured([&] { drawItemIcon(nullptr, 10, 10, 0); }), 0);
  // The last icon of the database with a layer colour: its overlay lies past the end.
  type.iconIndex = FixtureImages::COUNT - 1;
  type.layerColour = 0xFF0000;
  EXPECT_EQ(captured([&] { drawItemIcon(&type, 10, 10, 0); }), 1);
  type.iconIndex = FixtureImages::COUNT;
  EXPECT_EQ(captured([&] { drawItemIcon(&type, 10, 10, 0); }), 0);
  type.iconIndex = -1;
  EXPECT_EQ(captured([&] { drawItemIcon(&type, 10, 10, 0); }), 0);
  iconsImages = nullptr;
  // The index is made valid again, so that the missing database is the only reason for drawing
  // nothing.
  type.iconIndex = 3;
  EXPECT_EQ(captured([&] { drawItemIcon(&type, 10, 10, 0); }), 0);
}

}  // namespace
