// The sample map's scripted boss: its creature type (body class 15) and the stand-in at its
// spell origin (type index 74, with the inert records before it), the stand-in's image set
// "b_jefe_mapa", and the map's boss tail: the name, twelve skins drawn here with their boxes,
// and the two scripts the warden fights by.
#include "gen_scripted_boss.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/file.h"
#include "engine/render/idb.h"
#include "engine/render/texture.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/boss_script.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/world_map.h"
#include "gen_bosses.h"
#include "gencontent.h"
#include "tools/common/idb_writer.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "gencontent: %s\n", what.c_str());
  std::exit(1);
}

constexpr int SKIN = 256;
constexpr int32_t WARDEN_SPELL = 3600;  // "bola de fuego": its missile flies aimed
constexpr const char* ORIGIN_SET = "b_jefe_mapa";
constexpr int ORIGIN_SIDE = 8;

struct pixels {
  int width, height;
  std::vector<uint8_t> px;
  pixels(int w, int h) : width(w), height(h), px(size_t(w) * size_t(h) * 4, 0) {}
  void dot(int x, int y, uint32_t rgb) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 4];
    p[0] = uint8_t(rgb >> 16);
    p[1] = uint8_t(rgb >> 8);
    p[2] = uint8_t(rgb);
    p[3] = 255;
  }
  void oval(int x0, int y0, int x1, int y1, uint32_t rgb) {
    const float cx = float(x0 + x1) / 2, cy = float(y0 + y1) / 2, rx = float(x1 - x0) / 2, ry = float(y1 - y0) / 2;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) {
        const float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
        if (dx * dx + dy * dy <= 1) dot(x, y, rgb);
      }
  }
  void box(int x0, int y0, int x1, int y1, uint32_t rgb) {
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) dot(x, y, rgb);
  }
};

// Skin k drawn into its cell (ox, oy) of the sheet: a hooded warden, its gem the cycle's colour.
void drawSkin(pixels& s, int k, int ox, int oy) {
  const bool angry = k == SCRIPTED_BOSS_ANGRY_SKIN;
  const uint32_t hood = angry ? 0x8A1C1C : 0x3C4C6C;
  const uint32_t face = angry ? 0xD04030 : 0x8090A8;
  s.oval(ox + 48, oy + 32, ox + 208, oy + 240, hood);
  s.oval(ox + 80, oy + 80, ox + 176, oy + 200, face);
  // The eyes: slits when angry.
  if (angry) {
    s.box(ox + 96, oy + 120, ox + 120, oy + 128, 0xFFF040);
    s.box(ox + 136, oy + 120, ox + 160, oy + 128, 0xFFF040);
  } else {
    s.oval(ox + 98, oy + 112, ox + 118, oy + 132, 0x101020);
    s.oval(ox + 138, oy + 112, ox + 158, oy + 132, 0x101020);
  }
  s.oval(ox + 112, oy + 150, ox + 144, oy + 182, scriptedBossGemColour(k));
}

// The stand-in's set: one small image whose hot spot 10 lies at its anchor (centre bottom).
void writeOriginSet(GenContext& ctx) {
  pixels p(ORIGIN_SIDE, ORIGIN_SIDE);
  t_idbSource idb;
  idb.addTexture(uint32_t(p.width), uint32_t(p.height), 4, p.px);
  idb.addImage(0, 0, 0, ORIGIN_SIDE, ORIGIN_SIDE);
  const std::string image = std::string("image/") + ORIGIN_SET + ".idb";
  if (!writeIdbFile(ctx.out(image), idb, false)) fail("cannot write " + image);
  const std::string path = ctx.out(std::string("data/cLst_") + ORIGIN_SET + ".bin");
  qv_file f;
  if (!f.openWrite(path.c_str())) fail("cannot write " + path);
  f.write("CLST", 5);
  f.writeU32(0);
  f.writeU32(1);
  f.writeU32(0);
  t_colorList list{};
  list.x[TEXTURE_COLOR_SLOTS - 10] = ORIGIN_SIDE / 2;
  list.y[TEXTURE_COLOR_SLOTS - 10] = ORIGIN_SIDE;
  exchangeColorList(list, f);
  f.write("clst", 5);
  if (!f.close()) fail("cannot write " + path);
}

bossStep step(int32_t kind, std::initializer_list<int32_t> p, const char* comment = "") {
  bossStep s{};
  s.kind = kind;
  int i = 0;
  for (int32_t v : p) s.p[i++] = v;
  std::snprintf(s.comment, sizeof s.comment, "%s", comment);
  return s;
}

void setScript(int ai, const std::vector<bossStep>& steps) {
  for (size_t n = 0; n < steps.size(); n++) bossAiScripts[ai * BOSS_STEP_MAX + int(n)] = steps[n];
}

}  // namespace

uint32_t scriptedBossGemColour(int k) {
  static const uint32_t GEMS[BOSS_SKIN_MAX] = {0x40C0C0, 0xF03030, 0x30E030, 0x3050F0, 0xF0E030, 0xFFFFFF,
                                               0x808080, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080};
  return k >= 0 && k < BOSS_SKIN_MAX ? GEMS[k] : 0;
}

void buildScriptedBossTypes() {
  if (bichoTypes.count > BOSS_SPELL_ORIGIN_TYPE) fail("creature type 74 is taken before the scripted boss's stand-in");
  const int32_t nada = findBichoType(&bichoTypes, "nada", 1);
  while (bichoTypes.count < BOSS_SPELL_ORIGIN_TYPE) {
    bichoType& t = bichoTypes.records[bichoTypes.count];
    t = bichoTypes.records[nada];
    std::snprintf(t.name, sizeof t.name, "nada %d", bichoTypes.count);
    std::snprintf(t.name2, sizeof t.name2, "unused %d (invisible)", bichoTypes.count);
    bichoTypes.count++;
  }
  const int32_t set = bichoImageSets.count++;
  std::snprintf(bichoImageSets.names[set], BICHO_IMAGE_SET_NAME_SIZE, "%s", ORIGIN_SET);
  bichoType& origin = addBicho("origen hechizo jefe", BODY_SPRITE, 0, set, 0);
  origin.team = 3;
  origin.hpSingle = origin.hpMulti = 1;
  origin.aiDefaultMode = origin.aiAttackMode = 0;

  bichoType& boss = addBicho(SCRIPTED_BOSS_TYPE, BODY_SCRIPTED_BOSS, MOVE_TYPE_BOSS, set, 0);
  boss.team = 0;
  boss.hpSingle = boss.hpMulti = 300;
  boss.level = 3;
  boss.intParam156 = 1;
  boss.aiDefaultMode = boss.aiAttackMode = 0;
  boss.attackDamageSingle = boss.attackDamage = 12;
  boss.attackKind = 0;
  boss.targetRange = 2000;  // the whole room
  boss.items[0] = findItemType(WARDEN_SPELL);
  if (!boss.items[0]) fail("the warden's spell is missing");
  std::snprintf(boss.text16, sizeof boss.text16, "0");
  boss.lootItems[0] = findItemTypeByName("pocion curacion de heridas");
  boss.lootChance[0] = 1000;
  boss.lootMin[0] = boss.lootMax[0] = 1;
}

void writeScriptedBossImages(GenContext& ctx) { writeOriginSet(ctx); }

void clearScriptedBossTail(worldMap& m) {
  std::memset(bossAiScripts, 0, sizeof bossAiScripts);
  std::memset(bossName, 0, sizeof bossName);
  std::memset(bossSkins, 0, sizeof bossSkins);
  idbBosses.free(true);
  m.bossMusic = 0;
}

void buildScriptedBossTail(GenContext& ctx, worldMap& m) {
  clearScriptedBossTail(m);
  const char* name = "The Hollow Warden";
  for (int i = 0; name[i] && i < BOSS_NAME_SIZE - 1; i++) bossName[i] = char16_t(name[i]);
  m.bossMusic = 0;

  // Twelve skins of 256 x 256 in one sheet of four by three.
  pixels sheet(SKIN * 4, SKIN * 3);
  t_idbSource idb;
  for (int k = 0; k < BOSS_SKIN_MAX; k++) drawSkin(sheet, k, (k % 4) * SKIN, (k / 4) * SKIN);
  idb.addTexture(uint32_t(sheet.width), uint32_t(sheet.height), 4, sheet.px);
  for (int k = 0; k < BOSS_SKIN_MAX; k++) {
    const int x = (k % 4) * SKIN, y = (k / 4) * SKIN;
    idb.addImage(0, x, y, x + SKIN, y + SKIN);
  }
  // Through a file: the map keeps the database as it holds it in memory.
  const std::vector<uint8_t> bytes = writeIdbBytes(idb, false, false);
  const std::string path = ctx.out("data/.boss_skins.tmp");
  genWriteFile(ctx, "data/.boss_skins.tmp", bytes.data(), bytes.size());
  {
    qv_file f;
    if (!f.openRead(path.c_str())) fail("cannot read " + path);
    idbBosses.load(f, false, "idb_bosses", true, false);
    f.close();
  }
  std::remove(path.c_str());

  for (int k = 0; k < BOSS_SKIN_MAX; k++) {
    int32_t* w = bossSkins[k].words;
    const int32_t words[BOSS_SKIN_WORDS] = {1, 56, 40, 200, 236, 1, 84, 88, 172, 196, 128, 166, 128,
                                            SCRIPTED_BOSS_CENTRE_Y};
    std::memcpy(w, words, sizeof words);
  }
  // The angry skin's centre is left to the rule: both words 0 stand for the image's middle.
  bossSkins[SCRIPTED_BOSS_ANGRY_SKIN].words[12] = bossSkins[SCRIPTED_BOSS_ANGRY_SKIN].words[13] = 0;

  const int32_t rat = findBichoType(&bichoTypes, "rata gris", 1);
  // AI #1: the gem cycles while the warden circles and sweeps the room, fanning fire down.
  setScript(0, {
                   step(12, {2, 1, 4, 100}, "gem cycle"),
                   step(8, {0, 40, 90}, "circle"),
                   step(5, {3}, "three sweeps"),
                   step(1, {250, 300, 0, 160}, "west"),
                   step(3, {WARDEN_SPELL, -90, 2, 8, 3, 20, 220}, "fan down"),
                   step(1, {750, 300, 1, 2}, "brake east"),
                   step(4, {500}),
                   step(6, {}),
                   step(2, {10, 2, 50}, "below half life"),
                   step(2, {0, 0}),
                   step(10, {1}, "rage"),
               });
  // AI #2: angry, blobbing, the lamps lit, two rats, jumps and aimed fans.
  setScript(1, {
                   step(12, {1, SCRIPTED_BOSS_ANGRY_SKIN}, "angry"),
                   step(12, {3, 12, 360, 1}, "blob"),
                   step(11, {2}, "light the lamps"),
                   step(7, {rat, 2}, "rat"),
                   step(7, {rat, 2}, "rat"),
                   step(1, {300, 300, 2, 220, 80}, "jump west"),
                   step(12, {5}, "face west"),
                   step(3, {WARDEN_SPELL, -9999, 2, 10, 5, 15, 240}, "aimed fan"),
                   step(1, {700, 300, 2, 220, 80}, "jump east"),
                   step(12, {6}),
                   step(13, {}, "the warden rages on"),
                   step(2, {2, 0}),
               });
}
