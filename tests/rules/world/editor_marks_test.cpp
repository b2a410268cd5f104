// The map editor's marks over the room (its second pass): the start markers' icons, the pressure
// plates tinted while the room starts on them, and the boxes and condition icons of the codes
// that drive the room's triggers, at their piezas; nothing while the editor is off.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/session/editors/editor.h"
#include "game/session/shell/resources.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/rules/world/world_map.h"
#include "tests/common/fake_images.h"

namespace {

// Turns the sprites that the editor's marks leave in a capture back into image number, place and
// colour, and compares them with what the pieza codes call for. The fixture swaps in fake image
// sets, clears the shared world map and points the display at room (2, 3, 0). A test writes codes
// into the map with code(), and draw() runs the marks' second pass. Places follow from piezas 48
// wide and 80 high.
struct Mark {
  int image;  // misc n, icons 1000 + n, -1 a plain box
  int x, y;
  uint32_t colour;
  bool operator==(const Mark& o) const { return image == o.image && x == o.x && y == o.y && colour == o.colour; }
};

struct EditorMarks : ::testing::Test {
  FakeImages misc{300, 16, 16}, icons{600, 16, 16};
  t_idb *keptMisc = nullptr, *keptIcons = nullptr;
  std::unique_ptr<t_spriteCapture> capture = std::make_unique<t_spriteCapture>();
  roomDisplay* d = &theRoomDisplay;
  t_render keptView{};
  void SetUp() override {
    keptMisc = miscImages, keptIcons = iconsImages;
    miscImages = &misc.db, iconsImages = &icons.db;
    clearWorldMap(theWorldMap);
    d->x = 2, d->y = 3, d->z = 0;
    keptView = renderView;
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    setViewport(0, 0, 1024, 768);
    setView(0, 0, 1008, 496);
  }
  void TearDown() override {
    miscImages = keptMisc, iconsImages = keptIcons;
    renderView = keptView;
    gEditor.running = 0;
    clearWorldMap(theWorldMap);
  }
  // Writes to the world map rather than the display, replacing the whole pieza with one that
  // carries only the code.
  void code(int col, int row, int c) { theWorldMap.piezas[roomIndex(2, 3, 0)][col * ROOM_ROWS + row] = withPiezaCode(0, c); }
  std::vector<Mark> draw() {
    capture->count = 0;
    spriteCaptureList = capture.get();
    drawEditorMarks(d, 1);
    // The capture list is global; left set, it would go on pointing at this fixture's capture
    // after the test.
    spriteCaptureList = nullptr;
    std::vector<Mark> out;
    for (int i = 0; i < capture->count; i++) {
      const t_sprite& s = capture->sprites[i];
      // A sprite found in neither set stays at -1 and counts as a box. Icons start at 1000 so that
      // they cannot be confused with the 300 misc images.
      int image = -1;
      for (int k = 0; k < 300 && image < 0; k++)
        if (s.idb == &misc.db && s.image == misc.at(k)) image = k;
      for (int k = 0; k < 600 && image < 0; k++)
        if (s.idb == &icons.db && s.image == icons.at(k)) image = 1000 + k;
      // Adding a half rounds to the nearest step, so that 0x53 / 255 comes back as 0x53 even if
      // the float falls slightly short.
      auto byte = [](float v) { return uint32_t(v * 255 + 0.5f); };
      const uint32_t colour = byte(s.colorR[0]) << 16 | byte(s.colorG[0]) << 8 | byte(s.colorB[0]);
      out.push_back({image, int(s.x), int(s.y), colour});
    }
    return out;
  }
};

TEST_F(EditorMarks, CodesGetTheirIconsAndBoxesAtTheirPiezas) {
  code(3, 2, 151);
  code(5, 1, 158);
  code(7, 2, 54);
  code(9, 3, 24);
  code(11, 0, 99);  // drives no trigger: no mark
  EXPECT_TRUE(draw().empty()) << "the editor is off";
  gEditor.running = 1;
  theWorldMap.rooms[roomIndex(2, 3, 0)].plateStart = 1;
  const std::vector<Mark> marks = draw();
  // Colour 0 in the wanted mark matches any colour, so black itself cannot be asked for.
  auto has = [&](const Mark& m) {
    for (const Mark& k : marks)
      if (k.image == m.image && k.x == m.x && k.y == m.y && (m.colour == 0 || k.colour == m.colour)) return true;
    return false;
  };
  EXPECT_TRUE(has({1000 + 525, 3 * 48 + 24, 2 * 80 + 48, 0})) << "the second start marker";
  EXPECT_TRUE(has({207, 5 * 48 + 24, 80 + 48, 0x5367FD})) << "the plate, tinted";
  EXPECT_TRUE(has({-1, 7 * 48, 2 * 80 + 80, 0})) << "the standing figure's box";
  EXPECT_TRUE(has({193, 7 * 48 + 24, 2 * 80 + 90, 0}));
  EXPECT_TRUE(has({-1, 9 * 48 + 12, 3 * 80 + 16, 0})) << "the ladder code's box";
  EXPECT_TRUE(has({195, 9 * 48 + 24, 3 * 80 + 50, 0}));
  // Codes 151 and 158 give one mark each, 54 and 24 a box and an icon each, 99 none. The count
  // catches extra marks, which has() would not notice.
  EXPECT_EQ(marks.size(), 6u);
}

}  // namespace
