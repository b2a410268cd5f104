// The sample custom map "maps/valley.dat" as the editor's text files see it: its dialogs export
// as translation lines and import back, and its report counts its creatures and chests; the
// pieces the boss script editor and the customisation pages edit: the boss room, the neutral
// room, the map's own skins, the creature tokens of the editing kit and the spells.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/render/idb.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/boss_script.h"
#include "game/session/editors/map_texts.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"

namespace {

namespace fs = std::filesystem;

std::string le(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

struct SampleValley : SampleWorldTest {
  uint32_t keptGameMode = gameMode;
  void SetUp() override {
    SampleWorldTest::SetUp();
    fs::create_directories("maps");
    fs::copy_file(std::string(MORVAK_CONTENT_DIR) + "/maps/valley.dat", "maps/valley.dat");
    languageDictios[DICTIO_ITEM_NAMES].init("data/dictio_itemNames_en.txt", 0);
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    mapLoadSettings.expectedMapId = 0;
    ASSERT_EQ(loadMapFile(theWorldMap, "maps/valley.dat"), 1);
    std::snprintf(partida.mapName, sizeof partida.mapName, "maps/valley.dat");
    // A custom map is played and edited in multiplayer.
    gameMode = 1;
  }
  void TearDown() override {
    gameMode = keptGameMode;
    std::memset(partida.mapName, 0, sizeof partida.mapName);
    languageDictios[DICTIO_ITEM_NAMES].free();
    freeMapContents(theWorldMap);
    SampleWorldTest::TearDown();
  }
};

TEST_F(SampleValley, ItsDialogsExportAsTranslationLinesAndReadBack) {
  ASSERT_EQ(exportMapDialogs(), 1);
  const std::string text = readFileBytes("maps/valley.dat_dialogs.txt");
  EXPECT_EQ(text.rfind(le(u">IN-TR-OD-00-00-00-Bienvenido al valle."), 0), 0u) << "Spanish, slot 0, comes first";
  EXPECT_NE(text.find(le(u"\r\n>IN-TR-OD-00-00-01-Welcome to the valley.")), std::string::npos);
  EXPECT_NE(text.find(le(u"\r\n\r\n>06-07-00-03-00-01-The path east")), std::string::npos) << "the start room's, flag 3";

  // A translator's edit of the English line comes back into the map.
  std::string edited = text;
  const std::string from = le(u"Welcome to the valley. The rats below keep its chests.");
  edited.replace(edited.find(from), from.size(), le(u"Edited"));
  writeFileBytes("maps/valley.dat_dialogs.txt", edited);
  ASSERT_EQ(importMapDialogs(), 1);
  EXPECT_EQ(std::u16string(dialogParagraph(theWorldMap.mapDialogs.dialogs[0], 1)), u"Edited");
  EXPECT_EQ(std::u16string(dialogParagraph(theWorldMap.mapDialogs.dialogs[0], 0)), u"Bienvenido al valle. Las ratas guardan sus cofres.");
  EXPECT_EQ(theWorldMap.dialogs[roomIndex(6, 7, 0)].dialogs[0].flag, 3);
}

TEST_F(SampleValley, ItsReportCountsTheStoreRoom) {
  ASSERT_EQ(writeMapReport(), 1);
  const std::string report = readFileBytes("maps/valley.dat_report.txt");
  EXPECT_EQ(report.rfind(" Map report\r\n---------\r\n\r\n-- MONSTERS", 0), 0u);
  EXPECT_NE(report.find("\r\nLevel 2:\r\n > 1 x bat\r\n\r\nLevel 1:\r\n > 3 x grey rat\r\n"), std::string::npos)
      << report;
  const std::string chests = report.substr(report.find("-- ITEMS IN CHESTS"));
  EXPECT_EQ(chests.find("Healing potion"), std::string::npos) << "potions (subtype 26) are left out: " << report;
  EXPECT_NE(chests.find(" > 50 x Token\r\n"), std::string::npos) << "the coin chest (item 9101)";
  const std::string loot = report.substr(report.find("-- ITEMS DROPPED BY MONSTER"));
  EXPECT_NE(loot.find(" > 0.25 x Rusty sword\r\n"), std::string::npos) << "the bat's own loot on this map: " << loot;
}

}  // namespace

// The boss room above the start room, reached by the ladder at column 19; the neutral room past
// the store room, through the opening in its east wall.
TEST_F(SampleValley, ItsBossRoomAndNeutralRoomJoinTheStartRoom) {
  for (int r = 0; r < 5; r++) EXPECT_TRUE(getPieza(theWorldMap, 6, 7, 0, 19, r) & PIEZA_LADDER) << "row " << r;
  EXPECT_EQ(getPieza(theWorldMap, 6, 7, 0, 19, 5), PIEZA_FLOOR | PIEZA_LADDER) << "walked over on the way east";
  EXPECT_EQ(getPieza(theWorldMap, 6, 6, 0, 19, 5), PIEZA_LADDER) << "the hole in the boss room's floor";

  const int boss = roomIndex(6, 6, 0);
  ASSERT_EQ(theWorldMap.bichos[boss].count, 1);
  const bichoPlacement& warden = theWorldMap.bichos[boss].items[0];
  const bichoType& t = bichoTypes.records[warden.type];
  EXPECT_STREQ(t.name, "jefe guardian hueco");
  EXPECT_EQ(t.bodyClass, 15);
  EXPECT_EQ(t.moveType, 31);
  EXPECT_EQ(warden.x, 504);
  EXPECT_EQ(warden.y, 240);
  ASSERT_EQ(theWorldMap.sais[boss].count, 1);
  EXPECT_EQ(saiTypeKind(theWorldMap.sais[boss].items[0].type), 12) << "the bell";
  EXPECT_EQ(theWorldMap.sais[boss].items[0].col, 18);
  for (int n = 0; n < BOSS_STEP_MAX; n++) EXPECT_EQ(bossAiScripts[n].kind, 0) << "AI 1 is empty: step " << n;

  EXPECT_EQ(getPieza(theWorldMap, 7, 7, 0, 20, 3), 0u);
  EXPECT_EQ(getPieza(theWorldMap, 7, 7, 0, 20, 4), 0u);
  const int neutral = roomIndex(8, 7, 0);
  ASSERT_EQ(theWorldMap.bichos[neutral].count, 1);
  const bichoType& snail = bichoTypes.records[theWorldMap.bichos[neutral].items[0].type];
  EXPECT_STREQ(snail.name, "caracol del valle");
  EXPECT_EQ(snail.team, 3);
  EXPECT_TRUE(snail.behaviourFlags & (1u << 20));
  EXPECT_LT(snail.walkSpeed, bichoTypes.records[findBichoType(&bichoTypes, "rata gris", 1)].walkSpeed);
  EXPECT_EQ(theWorldMap.bichos[roomIndex(6, 7, 0)].count, 0) << "the start room holds no creature";
}

// Twelve skins of 256 x 256, each one flat colour of its own inside a transparent margin, with
// their hit and contact boxes.
TEST_F(SampleValley, ItsTwelveSkinsAreFlatColoursOnATransparentMargin) {
  ASSERT_EQ(idbBosses.textures.count, BOSS_SKIN_MAX);
  std::set<uint32_t> colours;
  for (int k = 0; k < BOSS_SKIN_MAX; k++) {
    const t_texture& tex = idbBosses.textures.list[k];
    ASSERT_EQ(tex.width, 256u);
    ASSERT_EQ(tex.height, 256u);
    ASSERT_NE(tex.data, nullptr);
    auto at = [&](int x, int y) { return &tex.data[(size_t(y) * 256 + size_t(x)) * 4]; };
    EXPECT_EQ(at(0, 0)[3], 0) << "skin " << k;
    EXPECT_EQ(at(255, 128)[3], 0) << "skin " << k;
    const uint8_t* mid = at(128, 128);
    EXPECT_EQ(mid[3], 255);
    const uint32_t rgb = uint32_t(mid[0]) << 16 | uint32_t(mid[1]) << 8 | mid[2];
    EXPECT_EQ(std::memcmp(at(20, 20), mid, 4), 0) << "flat: skin " << k;
    colours.insert(rgb);
    const int32_t* w = bossSkins[k].words;
    EXPECT_EQ(w[0], 1);
    EXPECT_LT(w[1], w[3]);
    EXPECT_LT(w[2], w[4]);
    EXPECT_EQ(w[5], 1);
    EXPECT_LT(w[6], w[8]);
    EXPECT_LT(w[7], w[9]);
  }
  EXPECT_EQ(colours.size(), size_t(BOSS_SKIN_MAX));
}

// The editing kit: a token of each creature type placed on the map, given once; the editor's
// spells, one with a missile.
TEST_F(SampleValley, TheEditingKitCarriesTheCreatureTokensOfTheMap) {
  clearRooms(&rooms);
  initRooms(&rooms);
  clearWorldCreatures();
  clearProtas(&protas);
  prota* p = createPlayer(findBichoType(&bichoTypes, "brom", 1), u"brom", 6, 7, 0, 300, 400);
  ASSERT_NE(p, nullptr);
  giveEditingKit(p);
  giveEditingKit(p);
  std::set<std::string> targets;
  for (int i = 0; i < p->items.count; i++) {
    const itemType* t = p->items.items[i].type;
    if (t && t->kind == 4 && t->targetName[0]) {
      EXPECT_STREQ(bichoTypes.records[t->effectParam1].name, t->targetName);
      EXPECT_TRUE(targets.insert(t->targetName).second) << "one token each: " << t->targetName;
    }
  }
  EXPECT_EQ(targets, (std::set<std::string>{"jefe guardian hueco", "caracol del valle"}));

  int spells = 0, withMissile = 0;
  for (int i = 0; i < itemTypes.count; i++)
    if (itemTypes.records[i].spellFlags & 16) {
      spells++;
      if (itemTypes.records[i].linkedItemType) withMissile++;
    }
  EXPECT_GE(spells, 2);
  EXPECT_GE(withMissile, 1);
}

namespace {

// A new custom map starts as a copy of the template: one plain room that shows whatever is
// placed in it (no darkness layer, no dressing), with its floor, its walls and the players' start
// markers, and nothing else anywhere in the map.
TEST_F(SampleWorldTest, TheNewMapTemplatesRoomsShowEveryPiece) {
  freeMapContents(theWorldMap);
  clearWorldMap(theWorldMap);
  mapLoadSettings.expectedMapId = 0;
  ASSERT_EQ(loadMapFile(theWorldMap, "data/customMap.dat"), 1);
  const int start = roomIndex(6, 7, 0);
  EXPECT_EQ(theWorldMap.rooms[start].noStaticLight, 1) << "the start room";
  EXPECT_NE(theWorldMap.rooms[start].flags & 0x20, 0u) << "the start room is not dressed";
  int rooms = 0, things = 0;
  for (int i = 0; i < MAP_ROOM_COUNT; i++) {
    bool any = false;
    for (int k = 0; k < ROOM_PIEZAS; k++) any = any || theWorldMap.piezas[i][k] != 0;
    rooms += any ? 1 : 0;
    things += theWorldMap.decos[i].count + theWorldMap.sais[i].count + theWorldMap.bichos[i].count;
  }
  EXPECT_EQ(rooms, 1) << "rooms with pieces";
  EXPECT_EQ(things, 0) << "decorations, sais and creatures";
  EXPECT_EQ(theWorldMap.liftCount, 0);
  auto piece = [&](int col, int row) { return theWorldMap.piezas[start][col * ROOM_ROWS + row]; };
  for (int c = 0; c < ROOM_COLS; c++) {
    EXPECT_EQ(piece(c, 4) & 15, uint32_t(PIEZA_FLOOR)) << c;
    EXPECT_EQ(piece(c, 5) & 15, uint32_t(PIEZA_WALL)) << c;
  }
  for (int r = 0; r < 4; r++) {
    EXPECT_EQ(piece(0, r) & 15, uint32_t(PIEZA_WALL)) << r;
    EXPECT_EQ(piece(20, r) & 15, uint32_t(PIEZA_WALL)) << r;
  }
  for (int code = 150; code <= 153; code++) {
    int x, y, z, col, row;
    ASSERT_TRUE(findLocation(code, &x, &y, &z, &col, &row, 0)) << code;
    EXPECT_EQ((std::vector<int>{x, y, z, row}), (std::vector<int>{6, 7, 0, 4})) << code;
  }
  freeMapContents(theWorldMap);
  clearWorldMap(theWorldMap);
}

}  // namespace
