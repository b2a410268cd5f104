// The types of the challenges and of Harnakon's chapter: the challenge altar and the portal,
// the items the chapter gives, casts and looks for, the boss trophy of challenge 4, and the
// creatures the chapter spawns, each a copy of a sample creature under its own name and side.
#include "gen_chapter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"

namespace {

itemType& copyItem(const char* from, int32_t id, const char* name) {
  itemType* source = findItemTypeByName(from);
  itemType& t = itemTypes.records[itemTypes.count++];
  t = *source;
  t.id = id;
  std::snprintf(t.name, sizeof t.name, "%s", name);
  t.textLine = itemTypes.count;
  t.iconIndex = itemTypes.count;
  t.spellFlags |= 0x80;  // never random loot
  t.lootMinLevel = 0;
  return t;
}

bichoType& copyBicho(const char* from, const char* name, int32_t team, int32_t hp) {
  const bichoType source = bichoTypes.records[findBichoType(&bichoTypes, from, 1)];
  bichoType& t = bichoTypes.records[bichoTypes.count++];
  t = source;
  std::snprintf(t.name, sizeof t.name, "%s", name);
  std::snprintf(t.name2, sizeof t.name2, "%s", name);
  t.team = team;
  if (hp) t.hpSingle = t.hpMulti = hp;
  return t;
}

void setSai(int index, const char* name, int32_t kind, int32_t image, int32_t textId) {
  saiType& t = saiTypes.records[index];
  std::memset(&t, 0, sizeof t);
  std::snprintf(t.name, sizeof t.name, "%s", name);
  t.kind = kind;
  t.image = t.editorImage = image;
  t.alignment = 2;
  t.textId = textId;
  if (index + 1 > saiTypes.count) saiTypes.count = index + 1;
}

}  // namespace

void buildChapterItems() {
  // Harnakon's twenty: his four weapons are copies of the rusty sword, the rest of the fireball.
  static const char* WEAPONS[] = {"espada harnakon", "hacha harnakon", "maza harnakon", "lanza harnakon"};
  static const char* SPELLS[] = {
      "spell nube de muerte",         "spell invocar esqueleto",      "spell invocar esqueleto arquero",
      "spell invocar esqueleto mago", "spell dardo de fuego 3",       "spell fire weapon",
      "spell aliento de fuego",       "spell invocar armadura roja",  "spell dardo de hielo 3",
      "spell frost weapon",           "spell extintor",               "spell invocar hielo",
      "spell curar heridas serias",   "spell curar grupo",            "spell invocar trasgo curandero",
      "spell invocar armadura verde", "spell void mental",            "spell void alter",
      "spell void arcano",
  };
  int32_t id = CHAPTER_ITEM_FIRST_ID;
  for (const char* name : WEAPONS) copyItem("espada 0", id++, name).damage = 30;
  for (const char* name : SPELLS) copyItem("bola de fuego", id++, name);
  // The dusts given every two seconds of the defence: they stack.
  for (const char* name : {"polvo violeta", "polvo rojo", "polvo azul", "polvo verde"}) {
    itemType& dust = copyItem("espada 0", id++, name);
    dust.classWord = 0;
    dust.kind = 5;
    dust.maxStack = 999;
    dust.damage = 0;
  }
  // The keepsakes of the three endings, which the sample never gives.
  copyItem("espada 0", 7063, "recuerdo del farero").classWord = 0;
  copyItem("espada 0", 7064, "recuerdo del ermitano").classWord = 0;
  copyItem("espada 0", 7065, "recuerdo del ladron").classWord = 0;
  // Challenge 4 asks for eight of the trophies a boss leaves.
  itemType& trophy = copyItem("espada 0", 8001, "colmillo de jefe");
  trophy.classWord = 0;
  trophy.kind = 6;
  trophy.maxStack = 99;
}

void buildChapterSais() {
  setSai(CHALLENGE_ALTAR_SAI, "altar de retos", SAI_CHALLENGE, 0, CHALLENGE_ALTAR_TEXT);
  setSai(CHAPTER_PORTAL_SAI, "efecto portal", SAI_PORTAL, 1, 0);
}

void buildChapterBichos() {
  // A type's team is its creatures' side plus one (0 also gives side 1): the players' side 1,
  // side 0 that fights it, and the scripted side 7 that fights nobody.
  constexpr int32_t ALLIES = 2, SIDE_0 = 1, FOES = 8;
  copyBicho("guardia", "Harnakon", ALLIES, 3000).bodyColor = 0x30203C;
  copyBicho("guardia", "necrolito", FOES, 80).bodyColor = 0x3C1A4A;
  copyBicho("guardia", "huesos", FOES, 30).bodyColor = 0xD8D0B8;
  copyBicho("guardia", "friki", FOES, 20).bodyColor = 0x40C040;
  copyBicho("guardia", "skel inv", SIDE_0, 40).bodyColor = 0xC8C8B0;
  bichoType& skeleton = copyBicho("guardia", "esqueleto final", FOES, 40);
  skeleton.bodyColor = 0xB0B0A0;
  skeleton.monsterKind = 6;
  bichoType& crystal = copyBicho("rata gris", "cristal elfo", SIDE_0, 6);  // of a side Harnakon strikes
  crystal.moveType = 4;  // it stands where it is placed
  crystal.walkSpeed = crystal.speedParam3 = 0;
  crystal.attackKind = 0;
  static const char* KINDS[] = {"espada", "arquero", "maza", "mago fuego", "mago hielo", "mago blanco", "healer"};
  for (const char* kind : KINDS) {
    const char* from = std::strcmp(kind, "arquero") == 0 ? "arquero" : "guardia";
    char name[64];
    std::snprintf(name, sizeof name, "elfo inv %s", kind);
    copyBicho(from, name, ALLIES, 60).bodyColor = 0x4080E0;
    std::snprintf(name, sizeof name, "elfo wood %s", kind);
    copyBicho(from, name, FOES, 40).bodyColor = 0x50A040;
  }
  copyBicho("guardia", "elfo wood grifo", FOES, 60).bodyColor = 0xA08040;
  copyBicho("guardia", "elfo wood tronco", FOES, 90).bodyColor = 0x705030;
  copyBicho("guardia", "grifo", ALLIES, 80).bodyColor = 0xE0C060;
  copyBicho("guardia", "tronco", ALLIES, 120).bodyColor = 0x806040;
  copyBicho("arquero", "catapulta", FOES, 100).bodyColor = 0x806020;
}

void placeChallengeAltar(worldMap& m, int x, int y, int z, int col) {
  m.rooms[roomIndex(x, y, z)].kind = 1;
  for (int c = 5; c <= 15; c++) {
    setPieza(m, x, y, z, c, 5, withPiezaCode(PIEZA_FLOOR, piezaCodeOf(getPieza(m, x, y, z, c, 5))));
    for (int r = 0; r < 5; r++) setPieza(m, x, y, z, c, r, 0);
  }
  saiPlacement* altar = addSaiPlacement(m.sais[roomIndex(x, y, z)], col, 5, CHALLENGE_ALTAR_SAI, 0);
  altar->count = CHALLENGE_ALTAR_COUNT;
}
