// The room picture read back from the frame (Xvfb): rooms of the sample world drawn from the
// sample tile and background databases, each probe point showing the texel of the piece that
// must lie on top there.
#include <unistd.h>

#include <array>
#include <memory>
#include <climits>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/idb.h"
#include "engine/render/texture.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/loop/game.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/decorations.h"
#include "game/rules/world/map_file.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"
#include "tests/common/test_window.h"

namespace {

constexpr int VIEW_W = 1024, VIEW_H = 512;

struct RoomPicture : ::testing::Test {
  t_idb* databases[3] = {tilesImages, backgroundImages, fullBackgroundImages};

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    if (!openTestWindow(VIEW_W, VIEW_H)) GTEST_SKIP() << "needs a display";
    char previous[PATH_MAX];
    ASSERT_TRUE(getcwd(previous, sizeof previous));
    ASSERT_EQ(chdir(MORVAK_CONTENT_DIR), 0);
    const char* files[3] = {"image/tiles.idb", "image/background.idb", "image/fullBackground.idb"};
    for (int i = 0; i < 3; i++) {
      ASSERT_EQ(databases[i]->open(files[i], false, true), 1) << files[i];
      for (int t = 0; t < databases[i]->textures.count; t++) databases[i]->textures.list[t].linear = 0;
    }
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    mapLoadSettings = {MAP_ID_MAIN, 0, 0};
    editModeWorld = 0;
    decoTypeNum = 0;
    bichoTypes.count = bichoTypesPristine.count = BICHO_TYPE_MAX;  // every type index the map names
    saiTypes.count = SAI_TYPE_MAX;
    ASSERT_EQ(loadMapFile(theWorldMap, "data/mapa.dat"), 1);
    ASSERT_EQ(chdir(previous), 0);
    gameMode = 0;
  }
  void TearDown() override {
    if (IsSkipped()) return;
    closeTestFrame();
    for (t_idb* db : databases) db->free(true);
    freeBichoClientLists(theRoomDisplay.bichos);
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    saiTypes.count = 0;
    bichoTypes.count = bichoTypesPristine.count = 0;
    currentTerrain = nullptr;
  }

  void draw(int x, int y, int z) {
    initRoomDisplay(theRoomDisplay, x, y, z);
    drawRoom(&theRoomDisplay);
  }

  // The colour of image `index` at (u, v) of the image, as the frame must show it.
  static uint32_t texel(t_idb* db, int index, int u, int v) {
    t_img* img = db->getImage(index);
    if (!img) return 0xDEAD;
    return getTexturePixel(*img->texture, img->left + u, img->top + v) & 0xFFFFFF;
  }
};

struct probe {
  const char* what;
  int x, y;
  uint32_t want;
};

void expectProbes(const std::vector<probe>& probes) {
  for (const probe& p : probes) {
    uint32_t got = testPixel(p.x, p.y);
    EXPECT_TRUE(colorNear(got, p.want, 3)) << p.what << " at " << p.x << "," << p.y << ": " << std::hex << got
                                           << " want " << p.want;
  }
}

TEST_F(RoomPicture, TheStartRoomShowsItsWallsFloorsAndBackground) {
  // Tileset 0: wall 0, floor 2, floor over a wall 1 (below row 5 counts as wall); the floor
  // edge 7 under every floor.
  draw(6, 7, 0);
  expectProbes({
      {"wall of column 0, row 2", 10, 16 + 160 + 10, texel(tilesImages, 0, 10, 10)},
      {"wall of column 0, row 5", 30, 16 + 400 + 50, texel(tilesImages, 0, 30, 50)},
      {"floor of column 4, row 5", 4 * 48 + 24, 80 * 5 + 80 + 8, texel(tilesImages, 1, 24, 8)},
      {"ledge floor of column 10, row 3", 10 * 48 + 5, 80 * 3 + 80 + 10, texel(tilesImages, 2, 5, 10)},
      {"edge under the ledge", 10 * 48 + 24, 80 * 3 + 101, texel(tilesImages, 7, 24, 2)},
      {"shadow strip under the ledge's edge", 10 * 48 + 24, 80 * 3 + 105, 0},
      // Open cells show the large picture cut at their own place.
      {"background of column 5, row 1", 5 * 48 + 20, 16 + 80 + 30, texel(fullBackgroundImages, 1, 5 * 48 + 20, 126)},
      {"background of column 15, row 4", 15 * 48 + 40, 16 + 320 + 70, texel(fullBackgroundImages, 1, 15 * 48 + 40, 406)},
      // Row 5 holds floors: its background is cut 64 high, down to the floor's top.
      {"background just above the floor", 15 * 48 + 24, 16 + 400 + 60, texel(fullBackgroundImages, 1, 15 * 48 + 24, 476)},
  });
}

// In the season a room flagged for it leaves out its backgrounds 10 and 20 and lets the three
// layers of snow show there; out of season background 20 shows as it is.
TEST_F(RoomPicture, TheSeasonsSnowShowsWhereTheFlaggedRoomLeavesOutItsBackground) {
  // Columns 4..8 of rows 1 and 2 of the start room take background 20.
  for (int c = 4; c <= 8; c++)
    for (int row = 1; row <= 2; row++) {
      pieza& p = theWorldMap.piezas[roomIndex(6, 7, 0)][c * ROOM_ROWS + row];
      p = (p & ~(63u << 24)) | (20u << 24);
    }
  theWorldMap.rooms[roomIndex(6, 7, 0)].flags = 16;
  auto count = [&](const std::function<bool(int x, int y, uint32_t)>& test) {
    int n = 0;
    for (int y = 16 + 80 + 4; y < 16 + 240 - 4; y += 3)
      for (int x = 4 * 48 + 2; x < 9 * 48 - 2; x += 3) n += test(x, y, testPixel(x, y));
    return n;
  };
  const uint32_t kept = seasonal;
  seasonal = 0;
  draw(6, 7, 0);
  EXPECT_EQ(count([&](int x, int y, uint32_t got) {
              return !colorNear(got, texel(backgroundImages, 20, x % 48, (y - 16) % 80), 3);
            }),
            0)
      << "out of season the background shows";
  seasonal = 1;
  openTestWindow(VIEW_W, VIEW_H);
  draw(6, 7, 0);
  const int flakes = count([](int, int, uint32_t got) { return got != 0; });
  const int clear = count([](int, int, uint32_t got) { return got == 0; });
  EXPECT_GT(flakes, 20) << "the snow falls where the background is left out";
  EXPECT_GT(clear, flakes) << "between the flakes the ground is clear";
  seasonal = kept;
}

// The local player's effects set what the view may show for the whole frame.
TEST_F(RoomPicture, TheLocalPlayersEffectsSetTheFourViewFlags) {
  auto me = std::make_unique<bichoClient>();
  std::memset(me.get(), 0, sizeof *me);
  localReplica = me.get();
  const struct {
    int effect;
    uint32_t senses, traps, invisible, seventyFour;
  } cases[] = {{0, 0, 0, 0, 0}, {49, 1, 0, 0, 0}, {50, 0, 1, 0, 0}, {54, 0, 0, 1, 0}, {74, 0, 1, 0, 1}};
  for (const auto& c : cases) {
    std::memset(me->effectTimer, 0, sizeof me->effectTimer);
    if (c.effect) me->effectTimer[c.effect] = 3;
    draw(6, 7, 0);
    const roomDisplay& d = theRoomDisplay;
    EXPECT_EQ((std::array{d.senses, d.trapReveal, d.seesInvisible, d.effect74}),
              (std::array{c.senses, c.traps, c.invisible, c.seventyFour}))
        << "effect " << c.effect;
  }
  localReplica = nullptr;
}

TEST_F(RoomPicture, LaddersStandInTheirCellsAndReachIntoTheRoomBelow) {
  // Room (7, 7, 0): a ladder pieza of kind 0 in column 10, row 5, and ladders in row 0 of the
  // room below, drawn at the foot of the picture. Ladder images: 3 through a floor, 4 in the open.
  draw(7, 7, 0);
  int x = 10 * 48 + 16;
  expectProbes({
      {"open ladder's rail at the cell's top", x + 2, 16 + 400 + 2, texel(tilesImages, 4, 2, 2)},
      {"open ladder's rung", x + 8, 16 + 400 + 6, texel(tilesImages, 4, 8, 6)},
      {"between the rungs the background shows", x + 8, 16 + 400 + 12,
       texel(fullBackgroundImages, 1, x + 8, 16 + 400 + 12)},
      {"the floor beside the ladder", x + 48 + 24, 80 * 5 + 88, texel(tilesImages, 1, 24, 8)},
      {"the ladder of the room below", x + 2, 464 + 40, texel(tilesImages, 3, 2, 40)},
  });
}

TEST_F(RoomPicture, TheRoomsTilesetPicksItsImages) {
  struct {
    int tileset, wall, floorOverWall;
  } cases[] = {{2, 14, 15}, {3, 17, 18}, {4, 24, 25}};
  for (const auto& c : cases) {
    theWorldMap.rooms[roomIndex(6, 7, 0)].tileset = c.tileset;
    openTestWindow(VIEW_W, VIEW_H);
    draw(6, 7, 0);
    SCOPED_TRACE(c.tileset);
    expectProbes({
        {"wall", 10, 16 + 160 + 10, texel(tilesImages, c.wall, 10, 10)},
        {"floor", 4 * 48 + 24, 80 * 5 + 88, texel(tilesImages, c.floorOverWall, 24, 8)},
    });
  }
}

TEST_F(RoomPicture, BackgroundsThirtyFiveToThirtyEightShowTheMapsOwnPictures) {
  // A custom picture in slot 1 (background 36) of one colour but for its left half, which is
  // another: the cell's cut is taken at the cell's own place, as the large pictures' are.
  std::string tga(18, '\0');
  tga[2] = 2, tga[16] = 32;
  tga[12] = char(CUSTOM_BACKGROUND_WIDTH & 255), tga[13] = char(CUSTOM_BACKGROUND_WIDTH >> 8);
  tga[14] = char(CUSTOM_BACKGROUND_HEIGHT & 255), tga[15] = char(CUSTOM_BACKGROUND_HEIGHT >> 8);
  for (int y = 0; y < CUSTOM_BACKGROUND_HEIGHT; y++)
    for (int x = 0; x < CUSTOM_BACKGROUND_WIDTH; x++) tga += x < 504 ? std::string("\x20\x90\x30\xFF", 4) : std::string("\xC2\x40\xA0\xFF", 4);
  {
    TempWorkDir dir;
    writeFileBytes("mine.tga", tga);
    ASSERT_EQ(loadCustomBackground(theWorldMap, "mine.tga", 1, nullptr), 0);
  }
  const int room = roomIndex(6, 7, 0);
  for (int col : {5, 15}) {
    pieza& p = theWorldMap.piezas[room][col * ROOM_ROWS + 1];
    p = (p & ~(pieza(63) << 24)) | pieza(36) << 24;
  }
  draw(6, 7, 0);
  expectProbes({
      {"left half of the custom picture", 5 * 48 + 20, 16 + 80 + 30, 0x309020},
      {"right half of the custom picture", 15 * 48 + 40, 16 + 80 + 30, 0xA040C2},
  });
  idbFullBackgroundCustom.free(true);
}

}  // namespace
