// The sample bosses: five boss types of body classes 5 to 9 with an image set each
// ("b_boss5" .. "b_boss9", drawn here with every mark their animations read), the minions and
// missiles they make by name, and the bell that wakes them.
#include "gen_bosses.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/file.h"
#include "engine/render/texture.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/world/sai_types.h"
#include "gencontent.h"
#include "tools/common/idb_writer.h"

namespace {

void fail(const std::string& what) {
  std::fprintf(stderr, "gencontent: cannot write %s\n", what.c_str());
  std::exit(1);
}

constexpr int SHEET = 256;
constexpr int32_t BOSS_SPAWN_SOUND = 12;  // "fx_wooh"

struct Sheet {
  std::vector<uint8_t> px = std::vector<uint8_t>(size_t(SHEET) * SHEET * 4, 0);
  void dot(int x, int y, uint32_t rgb) {
    if (x < 0 || y < 0 || x >= SHEET || y >= SHEET) return;
    uint8_t* p = &px[(size_t(y) * SHEET + size_t(x)) * 4];
    p[0] = uint8_t(rgb >> 16);
    p[1] = uint8_t(rgb >> 8);
    p[2] = uint8_t(rgb);
    p[3] = 255;
  }
  void box(int x0, int y0, int x1, int y1, uint32_t rgb) {
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) dot(x, y, rgb);
  }
  // An ellipse inside the rectangle.
  void oval(int x0, int y0, int x1, int y1, uint32_t rgb) {
    float cx = float(x0 + x1) / 2, cy = float(y0 + y1) / 2, rx = float(x1 - x0) / 2, ry = float(y1 - y0) / 2;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) {
        float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
        if (dx * dx + dy * dy <= 1) dot(x, y, rgb);
      }
  }
};

struct Mark {
  uint32_t colour;
  int x, y;
};
struct HotSpot {
  int n, x, y;
};
struct Part {
  int x0, y0, x1, y1;
  std::vector<Mark> marks;
  std::vector<HotSpot> hotSpots;
};

// The set's database and its colour lists: colour marks from entry 0, hot spot n in entry 32 - n.
void writeSet(GenContext& ctx, const char* name, Sheet& sheet, const std::vector<Part>& parts) {
  t_idbSource idb;
  idb.addTexture(SHEET, SHEET, 4, sheet.px);
  for (const Part& p : parts) idb.addImage(0, p.x0, p.y0, p.x1, p.y1);
  std::string image = std::string("image/") + name + ".idb";
  if (!writeIdbFile(ctx.out(image), idb, false)) fail(image);
  std::string path = ctx.out(std::string("data/cLst_") + name + ".bin");
  qv_file f;
  if (!f.openWrite(path.c_str())) fail(path);
  f.write("CLST", 5);
  f.writeU32(0);
  f.writeU32(uint32_t(parts.size()));
  for (size_t i = 0; i < parts.size(); i++) {
    f.writeU32(uint32_t(i));
    t_colorList list{};
    for (const Mark& m : parts[i].marks) {
      list.colors[list.count] = m.colour;
      list.x[list.count] = m.x;
      list.y[list.count] = m.y;
      list.count++;
    }
    for (const HotSpot& h : parts[i].hotSpots) {
      list.x[TEXTURE_COLOR_SLOTS - h.n] = h.x;
      list.y[TEXTURE_COLOR_SLOTS - h.n] = h.y;
    }
    exchangeColorList(list, f);
  }
  f.write("clst", 5);
  if (!f.close()) fail(path);
}

// Class 5: front body 0 (160 x 100: the head's spot, the eight arms' spots, two beam spots),
// claws 3 and 4, back body 5, head 6, the arms' upper and lower strips 7 and 8.
void writeBoss5(GenContext& ctx) {
  Sheet s;
  s.oval(0, 0, 160, 100, 0x3A6A3A);     // front body
  s.oval(20, 20, 140, 80, 0x4E8A4A);
  s.oval(0, 100, 160, 200, 0x243C24);   // back body, darker
  s.oval(160, 0, 208, 40, 0xC8C040);    // head
  s.box(172, 14, 178, 20, 0x200000);
  s.box(190, 14, 196, 20, 0x200000);
  s.box(160, 40, 184, 64, 0);           // claw
  s.oval(160, 40, 184, 64, 0xB0B0C0);
  s.oval(184, 40, 208, 64, 0xFF4040);   // striking claw
  s.box(208, 0, 220, 64, 0x5A9A50);     // upper arm strip
  s.box(220, 0, 230, 64, 0x7ABA60);     // lower arm strip
  s.box(160, 64, 176, 80, 0x808080);
  s.box(176, 64, 192, 80, 0x808080);
  Part front{0, 0, 160, 100, {{0x12FD00, 80, 18}}, {}};
  for (int i = 0; i < 8; i++) front.marks.push_back({0x4EFF00u + uint32_t(i + 1), 24 + 16 * i, 70});
  front.marks.push_back({0x5656B6, 56, 50});
  front.marks.push_back({0x5656B6, 104, 50});
  std::vector<Part> parts = {front,
                             {160, 64, 176, 80, {}, {}},
                             {176, 64, 192, 80, {}, {}},
                             {160, 40, 184, 64, {}, {}},
                             {184, 40, 208, 64, {}, {}},
                             {0, 100, 160, 200, {}, {}},
                             {160, 0, 208, 40, {}, {}},
                             {208, 0, 220, 64, {}, {}},
                             {220, 0, 230, 64, {}, {}}};
  writeSet(ctx, "b_boss5", s, parts);
}

// Class 6: the segment 0 and the head 1 (hot spot 10 where the next segment stands), the head
// drawn under it 2, a chunk 3.
void writeBoss6(GenContext& ctx) {
  Sheet s;
  s.oval(0, 0, 32, 32, 0x8A5A3A);
  s.oval(6, 6, 26, 26, 0xA06A44);
  s.oval(32, 0, 72, 36, 0xB0704A);
  s.box(42, 8, 48, 14, 0xFFFF60);
  s.box(56, 8, 62, 14, 0xFFFF60);
  s.oval(72, 0, 112, 36, 0x602020);
  s.oval(112, 0, 124, 12, 0x8A5A3A);
  writeSet(ctx, "b_boss6", s,
           {{0, 0, 32, 32, {}, {{10, 16, 4}}},
            {32, 0, 72, 36, {}, {{10, 20, 4}}},
            {72, 0, 112, 36, {}, {{10, 20, 4}}},
            {112, 0, 124, 12, {}, {}}});
}

// Class 7: body 0 (hot spot 10 the hip, 5 the shoulder, spot 0x00FFFF the foot), leg 1 and arm 2
// (hot spot 5 their pivot), feet 3 and 4, claw halves 5 and 6.
void writeBoss7(GenContext& ctx) {
  Sheet s;
  s.oval(0, 0, 80, 60, 0x4A3A7A);
  s.oval(50, 10, 70, 30, 0xE04020);
  s.box(80, 0, 96, 60, 0x6A5A9A);
  s.box(96, 0, 110, 70, 0x7A6AAA);
  s.box(110, 0, 140, 12, 0x3A2A5A);
  s.box(110, 12, 140, 24, 0x2A1A4A);
  s.box(140, 0, 164, 12, 0xD0D0E0);
  s.box(140, 12, 164, 24, 0xC0C0D0);
  writeSet(ctx, "b_boss7", s,
           {{0, 0, 80, 60, {{0x00FFFF, 40, 58}}, {{10, 30, 50}, {5, 56, 20}}},
            {80, 0, 96, 60, {}, {{5, 8, 56}}},
            {96, 0, 110, 70, {}, {{5, 7, 66}}},
            {110, 0, 140, 12, {}, {}},
            {110, 12, 140, 24, {}, {}},
            {140, 0, 164, 12, {}, {}},
            {140, 12, 164, 24, {}, {}}});
}

// Class 8: body 0 (100 x 200: spot 0xFF88FF the first jaw's root, hot spot 4 the second's, hot
// spot 10 the neck), head 1 (hot spot 4 the mouth), jaw 2 and jaw tip 3 (hot spot 4 at their
// far end), the orb 4.
void writeBoss8(GenContext& ctx) {
  Sheet s;
  s.box(30, 40, 70, 200, 0x2A6A2A);   // stem
  s.oval(0, 0, 100, 80, 0x3A8A3A);    // crown
  s.oval(100, 0, 180, 50, 0x6AA040);  // head
  s.box(110, 20, 120, 30, 0x300000);
  s.box(180, 0, 198, 124, 0x508030);  // jaw
  s.box(200, 0, 216, 50, 0x70A040);   // jaw tip
  s.oval(220, 0, 244, 24, 0xFFE060);  // orb
  writeSet(ctx, "b_boss8", s,
           {{0, 0, 100, 200, {{0xFF88FF, 70, 120}}, {{4, 30, 120}, {10, 50, 30}}},
            {100, 0, 180, 50, {}, {{4, 8, 30}}},
            {180, 0, 198, 124, {}, {{4, 9, 3}}},
            {200, 0, 216, 50, {}, {{4, 8, 3}}},
            {220, 0, 244, 24, {}, {}}});
}

// Class 9: the blob's layers: body 0, skin 1, pupil 2, crown 3, eye 4.
void writeBoss9(GenContext& ctx) {
  Sheet s;
  s.oval(0, 0, 96, 96, 0x6A2A8A);
  s.oval(96, 0, 192, 96, 0x8A4AAA);
  s.oval(192, 0, 216, 24, 0x100010);
  s.oval(0, 96, 64, 160, 0xC060E0);
  s.oval(64, 96, 96, 128, 0xF0F0F0);
  writeSet(ctx, "b_boss9", s,
           {{0, 0, 96, 96, {}, {}},
            {96, 0, 192, 96, {}, {}},
            {192, 0, 216, 24, {}, {}},
            {0, 96, 64, 160, {}, {}},
            {64, 96, 96, 128, {}, {}}});
}

bichoType& copyBicho(const char* from, const char* name) {
  bichoType& t = bichoTypes.records[bichoTypes.count++];
  t = bichoTypes.records[findBichoType(&bichoTypes, from, 1)];
  std::snprintf(t.name, sizeof t.name, "%s", name);
  std::snprintf(t.name2, sizeof t.name2, "%s", name);
  return t;
}

itemType& missileLike(int32_t id, const char* name) {
  itemType& t = itemTypes.records[itemTypes.count++];
  t = *findItemTypeByName("proyectil bola de fuego");
  t.id = id;
  std::snprintf(t.name, sizeof t.name, "%s", name);
  t.textLine = itemTypes.count;
  t.iconIndex = itemTypes.count;
  return t;
}

}  // namespace

void buildBossItems() {
  struct m { int32_t id; const char* name; int32_t damage; float speed; } missiles[] = {
      // The first boss's: an arm's strike each, 1.5 s apart on Normal, where the hero's mercy time
      // after a blow lets every other one pass, and a second apart on Hard, where each one lands.
      {3701, "homing poison ene2", 5, 200},
      {3702, "homing firebolt ene2", 12, 200},
      {3703, "homing arcanebolt ene2", 8, 600},
      {3704, "homing wisp", 6, 450},
  };
  for (const m& x : missiles) {
    itemType& t = missileLike(x.id, x.name);
    t.damage = x.damage;
    t.speed = x.speed;
  }
}

void buildBellSai() {
  saiType& bell = saiTypes.records[BOSS_BELL_SAI];
  std::memset(&bell, 0, sizeof bell);
  std::snprintf(bell.name, sizeof bell.name, "campana del jefe");
  bell.kind = SAI_BELL;
  // A bell on its frame (sai picture 4: images 8 and 9 of "image/sais.idb", still and swinging),
  // glowing warm until it is rung, so that it is found in the wing's dark.
  bell.image = bell.editorImage = 4;
  bell.colour = 0xFFD080;
  bell.alignment = 2;
  if (BOSS_BELL_SAI + 1 > saiTypes.count) saiTypes.count = BOSS_BELL_SAI + 1;
}

// A boss type of that body class drawn from image set `set` (named setName): level 3, its bar's
// name on line textNumber, its intro sounds, a sure healing potion and its blood.
bichoType& addBossType(int32_t set, const char* setName, const char* name, int32_t bodyClass, int32_t hp,
                       int textNumber) {
  std::snprintf(bichoImageSets.names[set], BICHO_IMAGE_SET_NAME_SIZE, "%s", setName);
  bichoType& t = addBicho(name, bodyClass, 31, set, 0);
  t.team = 0;
  t.hpSingle = t.hpMulti = hp;
  t.level = 3;
  t.intParam156 = 1;
  t.aiDefaultMode = t.aiAttackMode = 0;
  std::snprintf(t.text16, sizeof t.text16, "%d", textNumber);
  std::snprintf(t.texts32[0], sizeof t.texts32[0], "fx_wooh");
  std::snprintf(t.texts32[1], sizeof t.texts32[1], "hit_mace");
  std::snprintf(t.texts32[2], sizeof t.texts32[2], "fx_cortina");
  t.spawnSound = BOSS_SPAWN_SOUND;
  t.lootItems[0] = findItemTypeByName("pocion curacion de heridas");
  t.lootChance[0] = 1000;
  t.lootMin[0] = 1;
  t.lootMax[0] = 1;
  t.intParam632 = 38;
  t.intParam636 = 0xA01010;
  t.intParam640 = 0x602020;
  return t;
}

void buildBossTypes() {
  const int32_t firstSet = bichoImageSets.count;
  static const char* SETS[5] = {"b_boss5", "b_boss6", "b_boss7", "b_boss8", "b_boss9"};
  static const char* NAMES[5] = {"jefe yelmo", "jefe gusano", "jefe caminante", "jefe raiz", "jefe burbuja"};
  for (int k = 0; k < 5; k++) {
    // The helm hovers where only a jumping strike reaches it, and then only while it hovers low:
    // its life is what the start kit's sword takes in a fight of a few minutes.
    addBossType(firstSet + k, SETS[k], NAMES[k], 5 + k, k == 0 ? 24 : 300, k + 1);
  }
  bichoImageSets.count = firstSet + 5;
  // The big worm: the worm's body at full size, rising higher, laying eggs and calling worms.
  bichoType& big = copyBicho("jefe gusano", "jefe gusano grande");
  big.intParam344 = 1;
  big.hpSingle = big.hpMulti = 600;

  // Minions and the pointer's stand-in, fetched by name.
  bichoType& pointer = copyBicho("rata gris", "puntero boss");
  pointer.moveType = 0;
  pointer.aiDefaultMode = pointer.aiAttackMode = 0;
  pointer.attackKind = 0;
  pointer.hpSingle = pointer.hpMulti = 10000;
  pointer.intParam156 = 0;
  std::memset(pointer.lootItems, 0, sizeof pointer.lootItems);
  bichoType& helm = copyBicho("rata gris", "boss yelmo serp");
  helm.hpSingle = helm.hpMulti = 10000;
  helm.intParam632 = 38;
  helm.intParam636 = 0x40A040;
  helm.intParam640 = 0x206020;
  std::memset(helm.lootItems, 0, sizeof helm.lootItems);
  for (const char* name : {"espiritu hielo", "avispa amarilla"}) {
    bichoType& t = copyBicho("murcielago", name);
    t.hpSingle = t.hpMulti = 10;
    std::memset(t.lootItems, 0, sizeof t.lootItems);
  }
  // The first boss's spirits come by the handful once it is half down: one blow each, and each
  // touch a scratch.
  bichoType& spirit = bichoTypes.records[findBichoType(&bichoTypes, "espiritu hielo", 1)];
  spirit.hpSingle = spirit.hpMulti = 5;
  spirit.attackDamage = spirit.attackDamageSingle = 1;
  for (const char* name : {"gusano worm", "egg gusano"}) {
    bichoType& t = copyBicho("rata gris", name);
    t.hpSingle = t.hpMulti = 15;
    std::memset(t.lootItems, 0, sizeof t.lootItems);
  }
}

void writeBossImages(GenContext& ctx) {
  writeBoss5(ctx);
  writeBoss6(ctx);
  writeBoss7(ctx);
  writeBoss8(ctx);
  writeBoss9(ctx);
}

// ---- the late bosses: classes 10 to 14

namespace {

constexpr uint32_t JOINT_OUT = 0xCCFF00;  // a limb's far joint, where its next part hangs
constexpr uint32_t JOINT_IN = 0xBE0B0B;   // a limb's near joint
constexpr uint32_t STRIKE_EDGE = 0xFFFF10;

// Class 10, the skeleton: foot 0 (its joint, the two ends of its striking edge, hot spot 4 the
// heel it stands on), lower leg 1, shin 2, thigh 3 (joints at both ends), torso 4 (the hip), skull
// 5 and sword arm 6.
void writeBoss10(GenContext& ctx) {
  Sheet s;
  s.box(0, 0, 60, 80, 0);
  s.oval(4, 0, 56, 50, 0xD8D4C0);    // ribs
  s.box(26, 40, 34, 80, 0xC8C4B0);   // spine
  for (int y = 10; y < 44; y += 8) s.box(10, y, 50, y + 3, 0x8A8470);
  s.box(60, 0, 72, 40, 0xE0DCC8);    // thigh
  s.box(72, 0, 84, 40, 0xD8D4C0);    // shin
  s.box(84, 0, 94, 24, 0xD0CCB8);    // lower leg
  s.box(94, 0, 130, 14, 0xE8E4D0);   // foot
  s.box(94, 0, 130, 3, 0xA09880);
  s.oval(140, 0, 180, 40, 0xEEEADA);  // skull
  s.box(150, 14, 158, 22, 0x200000);
  s.box(162, 14, 170, 22, 0x200000);
  s.box(180, 0, 188, 70, 0xA0A8C0);   // sword
  s.box(176, 54, 192, 58, 0x6A4A2A);
  writeSet(ctx, "b_boss10", s,
           {{94, 0, 130, 14, {{JOINT_IN, 5, 2}, {STRIKE_EDGE, 1, 1}, {STRIKE_EDGE, 34, 12}}, {{4, 6, 12}}},
            {84, 0, 94, 24, {{JOINT_IN, 5, 2}, {JOINT_OUT, 5, 21}}, {}},
            {72, 0, 84, 40, {{JOINT_IN, 6, 2}, {JOINT_OUT, 6, 37}}, {}},
            {60, 0, 72, 40, {{JOINT_IN, 6, 2}, {JOINT_OUT, 6, 37}}, {}},
            {0, 0, 60, 80, {{JOINT_OUT, 30, 76}}, {}},
            {140, 0, 180, 40, {}, {}},
            {176, 0, 192, 70, {}, {}}});
}

// Class 11, the glove: five body images (0 at rest, 1 looping, 2 and 3 swooping and sweeping, 4
// casting) each with the body point 0x01315A, the glove point 0xFA7F88, four finger points
// 0x9AFF00..0x9AFF03, two flare spots 0x01F6FF and the arms' roots (hot spots 10 and 5); the arm
// 5 (hot spot 4 its root), the flare 6 and the debris 7 to 9.
void writeBoss11(GenContext& ctx) {
  Sheet s;
  const int ox[5] = {0, 100, 0, 100, 0}, oy[5] = {0, 0, 80, 80, 160};
  const uint32_t tint[5] = {0xC0A080, 0xC8A488, 0xD0A080, 0xC09878, 0xD8B090};
  std::vector<Part> parts;
  for (int k = 0; k < 5; k++) {
    const int x = ox[k], y = oy[k];
    s.oval(x + 10, y + 4, x + 90, y + 56, tint[k]);  // the palm
    for (int f = 0; f < 4; f++) s.box(x + 14 + 20 * f, y + 46, x + 26 + 20 * f, y + 78, tint[k]);
    s.box(x + 40, y + 20, x + 60, y + 34, 0x602010);  // the eye on the palm
    Part p{x, y, x + 100, y + 80, {{0x01315A, 50, 28}, {0xFA7F88, 50, 40}}, {{10, 14, 30}, {5, 86, 30}}};
    for (int f = 0; f < 4; f++) p.marks.push_back({0x9AFF00u + uint32_t(f), 20 + 20 * f, 76});
    p.marks.push_back({0x01F6FF, 30, 18});
    p.marks.push_back({0x01F6FF, 70, 18});
    parts.push_back(p);
  }
  s.box(200, 0, 256, 16, 0xB08860);   // arm
  s.oval(200, 16, 216, 32, 0xFFFFFF);  // flare
  s.box(216, 16, 232, 32, 0xC0A080);  // debris
  s.box(232, 16, 248, 28, 0xA08060);
  s.box(200, 32, 212, 44, 0x806040);
  parts.push_back({200, 0, 256, 16, {}, {{4, 54, 8}}});
  parts.push_back({200, 16, 216, 32, {}, {}});
  parts.push_back({216, 16, 232, 32, {}, {}});
  parts.push_back({232, 16, 248, 28, {}, {}});
  parts.push_back({200, 32, 212, 44, {}, {}});
  writeSet(ctx, "b_boss11", s, parts);
}

// Class 12, the blob: body 14, face 15, the angry face 16 and the blink 28; the other indices are
// dots that nothing draws.
void writeBoss12(GenContext& ctx) {
  Sheet s;
  s.oval(0, 0, 128, 96, 0x5A7A20);
  s.oval(12, 10, 116, 80, 0x7A9A30);
  s.box(128, 0, 188, 30, 0);
  s.box(136, 6, 146, 16, 0xFFFFFF);   // face: eyes and mouth
  s.box(170, 6, 180, 16, 0xFFFFFF);
  s.box(150, 20, 166, 26, 0x301010);
  s.box(136, 36, 146, 46, 0xFF3030);  // angry face
  s.box(170, 36, 180, 46, 0xFF3030);
  s.box(144, 52, 172, 60, 0x301010);
  s.box(136, 72, 146, 74, 0x101010);  // blink
  s.box(170, 72, 180, 74, 0x101010);
  s.box(150, 80, 166, 84, 0x301010);
  s.box(250, 250, 252, 252, 0x5A7A20);
  std::vector<Part> parts;
  for (int i = 0; i <= 28; i++) {
    switch (i) {
      case 14: parts.push_back({0, 0, 128, 96, {}, {}}); break;
      case 15: parts.push_back({128, 0, 188, 30, {}, {}}); break;
      case 16: parts.push_back({128, 30, 188, 62, {}, {}}); break;
      case 28: parts.push_back({128, 62, 188, 90, {}, {}}); break;
      default: parts.push_back({250, 250, 252, 252, {}, {}}); break;
    }
  }
  writeSet(ctx, "b_boss12", s, parts);
}

// Class 13, the sewer beast: body 0, fin 1, tentacle 2 and the long leg 3 it hangs by.
void writeBoss13(GenContext& ctx) {
  Sheet s;
  s.oval(0, 0, 160, 100, 0x4A5A3A);
  s.oval(20, 14, 140, 86, 0x5E7048);
  s.box(50, 40, 62, 52, 0xFFE040);
  s.box(98, 40, 110, 52, 0xFFE040);
  s.oval(0, 100, 80, 150, 0x3A4A2A);
  s.box(164, 0, 176, 250, 0x8A9A6A);
  s.box(186, 0, 214, 232, 0x34402A);
  writeSet(ctx, "b_boss13", s,
           {{0, 0, 160, 100, {}, {}}, {0, 100, 80, 150, {}, {}}, {160, 0, 180, 250, {}, {}}, {180, 0, 220, 232, {}, {}}});
}

// Class 14, the golem: body 0 and the gauge light 1.
void writeBoss14(GenContext& ctx) {
  Sheet s;
  s.box(10, 0, 90, 100, 0xB0A088);  // stone, light enough to show at the room's dark east end
  s.box(0, 20, 100, 70, 0xC4B498);
  s.box(20, 76, 80, 84, 0x8A7A62);
  s.box(30, 14, 44, 24, 0xFF8020);
  s.box(56, 14, 70, 24, 0xFF8020);
  s.box(100, 0, 108, 5, 0xFFFFFF);
  writeSet(ctx, "b_boss14", s, {{0, 0, 100, 100, {}, {}}, {100, 0, 108, 5, {}, {}}});
}

bichoType& minion(const char* from, const char* name, int32_t life) {
  bichoType& t = copyBicho(from, name);
  t.hpSingle = t.hpMulti = life;
  std::memset(t.lootItems, 0, sizeof t.lootItems);
  return t;
}

}  // namespace

void buildLateBossItems() {
  itemType& bolt = missileLike(3705, "undead boss bolt");
  bolt.damage = 12;
  bolt.speed = 0;
  // The fixed drops of the blob, plain items.
  const itemType* potion = findItemTypeByName("pocion curacion de heridas");
  struct { int32_t id; const char* name; } plain[] = {{9018, "cofre del jefe"},  {3616, "gema del jefe roja"},
                                                      {3617, "gema del jefe azul"}, {3618, "gema del jefe verde"},
                                                      {3619, "gema del jefe blanca"}, {3620, "gema del jefe negra"},
                                                      {3621, "gema del jefe dorada"}};
  for (auto& p : plain) {
    itemType& t = itemTypes.records[itemTypes.count++];
    t = *potion;
    t.id = p.id;
    std::snprintf(t.name, sizeof t.name, "%s", p.name);
    t.textLine = itemTypes.count;
  }
}

void buildLateBossTypes() {
  const int32_t firstSet = bichoImageSets.count;
  static const char* SETS[5] = {"b_boss10", "b_boss11", "b_boss12", "b_boss13", "b_boss14"};
  for (int k = 0; k < 5; k++) {
    // The skeleton's life is what the start kit's sword takes in a fight of a few minutes.
    bichoType& t = addBossType(firstSet + k, SETS[k], LATE_BOSS_NAMES[k], 10 + k, k == 0 ? 60 : 300, k + 6);
    t.intParam496 = 3;  // "hit_mace": the skeleton's kicks land with it
  }
  bichoImageSets.count = firstSet + 5;
  // The blob's room-wide poison has no owner and strikes every side: the blob itself is immune.
  bichoTypes.records[findBichoType(&bichoTypes, LATE_BOSS_NAMES[2], 1)].resistances[10] = -1000;

  minion("rata gris", "esqueleto", 20).intParam636 = 0xE0E0D0;
  minion("rata gris", "caca", 8);
  minion("rata gris", "ratman sewer boss", 40);
  minion("murcielago", "murcielago sewer", 10);
  minion("rata gris", "sapo azul boss", 12);
  minion("rata gris", "golem mp boss", 30);
  bichoType& glove = minion("rata gris", "boss guante body", 10000);
  glove.moveType = 0;
  glove.aiDefaultMode = glove.aiAttackMode = 0;
  glove.attackKind = 0;
  glove.intParam156 = 0;
}

void writeLateBossImages(GenContext& ctx) {
  writeBoss10(ctx);
  writeBoss11(ctx);
  writeBoss12(ctx);
  writeBoss13(ctx);
  writeBoss14(ctx);
}
