// The type databases of the sample content: item, sai, creature and quest types, and the
// creature image sets with their colour lists.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "engine/files/file.h"
#include "engine/render/texture.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/spell_impact.h"
#include "game/view/base/sound.h"
#include "game/rules/world/sai_types.h"
#include "gen_bosses.h"
#include "gen_scripted_boss.h"
#include "gen_chapter.h"
#include "gen_story.h"
#include "gen_valley.h"
#include "gencontent.h"
#include "tools/common/idb_writer.h"

bichoType& addBicho(const char* name, int32_t bodyClass, int32_t moveType, int32_t set, int32_t image) {
  bichoType& t = bichoTypes.records[bichoTypes.count++];
  std::memset(&t, 0, sizeof t);
  std::snprintf(t.name, sizeof t.name, "%s", name);
  std::snprintf(t.name2, sizeof t.name2, "%s", name);
  t.bodyClass = bodyClass;
  t.moveType = moveType;
  t.imageSet = set;
  t.maskSet = -1;
  t.imageIndex = image;
  t.frameCount = 1;
  t.scale = 1.0f;
  t.alignX = 2;
  t.alignY = 1;
  t.aiDefaultMode = t.aiAttackMode = 5;
  return t;
}

namespace {

void fail(const std::string& what) {
  std::fprintf(stderr, "gencontent: cannot write %s\n", what.c_str());
  std::exit(1);
}

itemType& addItem(int32_t id, const char* name, int32_t kind) {
  itemType& t = itemTypes.records[itemTypes.count++];
  std::memset(&t, 0, sizeof t);
  t.id = id;
  std::snprintf(t.name, sizeof t.name, "%s", name);
  t.kind = kind;
  t.textLine = itemTypes.count;
  t.level = t.levelMulti = 1;
  t.spriteScale = 1.0f;
  t.imageIndex = -1;
  t.iconIndex = itemTypes.count;
  return t;
}

// The items that creatures make by name in their AI step: the gold of effect 64, the trail of
// the stinking creatures and the vertical rays. A missing one would stop the game.
void buildCreatureStepItems() {
  itemType& coin = addItem(5100, "coin", 6);
  coin.maxStack = 9999;
  coin.basePrice = 1;
  itemType& cloud = addItem(2100, "stinking cloud", 0);
  cloud.damageType = 1;
  cloud.damage = 1;
  cloud.effectId = 1;  // poison
  cloud.effectParam1 = 3;
  cloud.effectParam2 = 5;
  cloud.flightTime = 3.0f;
  cloud.spellFlags = 0x80;  // never random loot
  itemType& ray = addItem(2101, "rayo vertical", 0);
  ray.damageType = 9;
  ray.damage = 6;
  ray.speed = 1.0f;
  ray.flightTime = 2.0f;
  ray.spellFlags = 0x80;
}

// ---- missiles and casting ----
// The arrows the bow's effects and enchantments shoot in place of a plain arrow, the fire column
// of a modifier-25 weapon and the burning items of the fire burst's area. The bow's picture
// carries the missile mark (the weapon images), where its arrows leave it.
void buildMissileTypes() {
  const itemType& arrow = *findItemTypeByName("flecha");
  struct { int32_t id; const char* name; int32_t damageType, effectId; } arrows[] = {
      {1032, "flecha espiritu", 9, 0}, {1033, "flecha venenosa", 1, 1}, {1034, "flecha acida", 10, 0},
      {1035, "flecha fuego", 2, 72}};
  for (auto& a : arrows) {
    itemType& t = addItem(a.id, a.name, 4);
    t.classWord = arrow.classWord;
    t.maxStack = arrow.maxStack;
    t.damageType = a.damageType;
    t.damage = arrow.damage;
    t.speed = arrow.speed;
    t.flightTime = arrow.flightTime;
    t.imageIndex = arrow.imageIndex;
    t.effectId = a.effectId;
    t.effectParam1 = a.effectId ? 3 : 0;
    t.effectParam2 = a.effectId ? 4 : 0;
    t.spellFlags = 0x80;  // never random loot
  }
  itemType& column = addItem(2102, "columna de fuego", 0);
  column.damageType = 2;
  column.damage = 8;
  column.speed = 1.0f;
  column.flightTime = 1.0f;
  column.spellFlags = 0x80;
  itemType& area = addItem(2103, "area de bola de fuego", 0);
  area.damageType = 2;
  area.damage = 2;
  area.effectId = 72;  // burning
  area.effectParam1 = 3;
  area.effectParam2 = 3;
  area.flightTime = 3.0f;
  area.passesWalls = 1;  // set by the area too: host and clients predict its items alike
  area.spellFlags = 0x80;
}
// ---- end of missiles and casting ----

// ---- the wizard's fireball ----
// The spell the wizard casts and the aimed missile it releases, drawn by its own weapon image.
constexpr int32_t FIREBALL_IMAGE = 90;

void buildFireball() {
  itemType& missile = addItem(3601, "proyectil bola de fuego", 4);
  missile.classWord = 0x1000;
  missile.subtype = 32;  // aimed
  missile.speed = 260.0f;
  missile.flightTime = 3.0f;
  missile.damage = 8;
  missile.damageType = 7;
  missile.imageIndex = FIREBALL_IMAGE;
  missile.spellFlags = 0x80;  // never random loot
  itemType& spell = addItem(3600, "bola de fuego", 2);
  spell.classWord = 0x100000;
  spell.castTime = 0.8f;
  spell.damageClass = 18;
  spell.damageType = 7;
  spell.useMode = 1;
  spell.linkedItemType = &missile;
  spell.spellFlags = 0x80;
}
// ---- end of the wizard's fireball ----

// ---- the custom map's editing pieces ----
// Two spells the boss script editor offers (loot flag 16): a bolt with its own missile and a
// burning aura without one. The creature tokens of the sample custom map's two creature types,
// which the editing character carries (kind 4, the type named as the target, for editing only).
constexpr int32_t LOOT_SPELL = 16;
constexpr int32_t EDITOR_ONLY = 1 << 15;

void buildEditorSpells() {
  itemType& bolt = addItem(3631, "proyectil rayo del guardian", 4);
  bolt.classWord = 0x1000;
  bolt.subtype = 32;  // aimed
  bolt.speed = 320.0f;
  bolt.flightTime = 2.5f;
  bolt.damage = 11;
  bolt.damageType = 7;
  bolt.imageIndex = FIREBALL_IMAGE;
  bolt.spellFlags = 0x80;
  itemType& spell = addItem(3630, "rayo del guardian", 2);
  spell.classWord = 0x100000;
  spell.castTime = 0.6f;
  spell.damageClass = 18;
  spell.damageType = 7;
  spell.useMode = 1;
  spell.linkedItemType = &bolt;
  spell.spellFlags = 0x80 | LOOT_SPELL;
  itemType& aura = addItem(3632, "aura del guardian", 2);
  aura.classWord = 0x100000;
  aura.castTime = 0.6f;
  aura.effectId = 72;  // burning
  aura.effectParam1 = 4;
  aura.effectParam2 = 3;
  aura.spellFlags = 0x80 | LOOT_SPELL;
}

void buildCreatureTokens() {
  struct { int32_t id; const char* name; const char* target; } tokens[] = {
      {VALLEY_BOSS_TOKEN, "ficha jefe guardian hueco", SCRIPTED_BOSS_TYPE},
      {VALLEY_NEUTRAL_TOKEN, "ficha caracol del valle", VALLEY_NEUTRAL_TYPE}};
  for (const auto& k : tokens) {
    itemType& t = addItem(k.id, k.name, 4);
    std::snprintf(t.targetName, sizeof t.targetName, "%s", k.target);
    t.itemFlags = EDITOR_ONLY;
    t.spellFlags = 0x80;  // never random loot
  }
}

// The slow snail of the custom map's neutral room: a plain sprite creature of no side (team 3)
// that a script may summon (bit 20).
void buildValleySnail() {
  bichoType& snail = bichoTypes.records[bichoTypes.count++];
  snail = bichoTypes.records[findBichoType(&bichoTypes, "rata gris", 1)];
  std::snprintf(snail.name, sizeof snail.name, "%s", VALLEY_NEUTRAL_TYPE);
  std::snprintf(snail.name2, sizeof snail.name2, "%s", VALLEY_NEUTRAL_TYPE);
  snail.team = 3;
  snail.walkSpeed = 15.0f;
  snail.behaviourFlags |= 1u << 20;
  snail.attackExtra = snail.attackExtraChance = 0;
  for (int i = 0; i < BICHO_LOOT_SLOTS; i++) {
    snail.lootItems[i] = nullptr;
    snail.lootChance[i] = snail.lootMin[i] = snail.lootMax[i] = 0;
  }
}
// ---- end of the custom map's editing pieces ----

// The cellar's rats: the grey rat without its poisonous bite. The cellar is the first room a new
// hero fights in, with bare fists and no cure: a poisoned bite there drained the whole life.
constexpr const char* CELLAR_RAT_TYPE = "rata de bodega";
constexpr const char* POISON_RAT_TYPE = "rata venenosa";
void buildCellarRat() {
  bichoType& rat = bichoTypes.records[bichoTypes.count++];
  rat = bichoTypes.records[findBichoType(&bichoTypes, "rata gris", 1)];
  std::snprintf(rat.name, sizeof rat.name, "%s", CELLAR_RAT_TYPE);
  std::snprintf(rat.name2, sizeof rat.name2, "%s", CELLAR_RAT_TYPE);
  rat.attackExtra = rat.attackExtraChance = 0;
  // The poisonous rat, placed nowhere: its bite poisons every time. Poisons stack in four slots
  // and each costs about 90 life on Normal, so the rats a new hero meets in packs bite plainly.
  bichoType& biter = bichoTypes.records[bichoTypes.count++];
  biter = bichoTypes.records[findBichoType(&bichoTypes, "rata gris", 1)];
  std::snprintf(biter.name, sizeof biter.name, "%s", POISON_RAT_TYPE);
  std::snprintf(biter.name2, sizeof biter.name2, "%s", POISON_RAT_TYPE);
  biter.attackExtra = 1;
  biter.attackExtraChance = 2;
}

void buildItems() {
  std::memset(&itemTypes, 0, sizeof itemTypes);
  itemType& shirt = addItem(100, "camiseta", 1);
  // Worn beside the lighter, which is the held second item of class bit 16: an armour bit would
  // put the shirt in the lighter's equipment group, and wearing one would take the other off.
  // Worn like a ring, it never pushes anything off.
  shirt.classWord = 512;
  shirt.bonusKind[0] = 5;
  shirt.bonusValue[0] = 2;
  shirt.basePrice = 5;
  itemType& lighter = addItem(310, "zippo", 1);  // kind 1: the bag page shows it beside the shirt
  lighter.unique = 1;  // shown on the bag page: the opening ends when it is used from there
  lighter.level = lighter.levelMulti = 0;  // no skill asked: a new character equips it
  lighter.classWord = 16;  // the held second item: used from the bag, it is equipped
  lighter.basePrice = 20;
  // Carried as the second item it lights its bearer: a candle-white flame (its light colour,
  // warm enough to read as a flame, white enough to show the bearer's own colours) that wavers,
  // since its attack flags leave the steady-light bit clear.
  lighter.glowColour = 0xFFF0D0;
  lighter.imageIndex = GEN_WEAPON_LIGHTER;
  lighter.iconIndex = GEN_ICON_WEAPONS + GEN_WEAPON_LIGHTER;
  struct { int32_t id; const char* name; int32_t cls, dmgClass, dmg, image; } weapons[] = {
      {1000, "espada 0", 1, 1, 6, 0}, {1010, "maza 0", 2, 2, 8, 1}, {1020, "arco 0", 5, 4, 4, 2}};
  for (auto& w : weapons) {
    itemType& t = addItem(w.id, w.name, 1);
    t.classWord = w.cls;
    t.damageClass = w.dmgClass;
    t.damageType = 1;
    t.damage = w.dmg;
    t.castTime = 0.4f;
    t.imageIndex = w.image;
    t.iconIndex = GEN_ICON_WEAPONS + w.image;
    t.basePrice = 10 * w.dmg;
  }
  itemType& arrow = addItem(1030, "flecha", 4);
  arrow.classWord = 4096;
  arrow.maxStack = 99;
  arrow.damageType = 1;
  arrow.damage = 3;
  arrow.speed = 600.0f;
  arrow.flightTime = 2.0f;
  arrow.imageIndex = 3;
  arrow.iconIndex = GEN_ICON_WEAPONS + 3;
  itemTypes.records[4].linkedItemType = &arrow;  // the bow shoots arrows
  itemType& potion = addItem(2000, "pocion curacion de heridas", 5);
  potion.maxStack = 20;
  potion.effectId = 200;
  potion.effectParam1 = 60;
  potion.useMode = 5;
  potion.basePrice = 15;
  potion.imageIndex = GEN_WEAPON_BOTTLE;  // the full small bottle: a drink shows the empty one (75's own) from frame 5
  potion.iconIndex = GEN_ICON_BOTTLE;
  potion.layerColour = 0xE02020;  // its liquid, image 76 and icon 621, red
  addItem(ITEM_TYPE_EMPTY_ID, "vacio", 0);
  const char* coins[] = {"oro", "plata", "cobre", "gema roja", "gema azul", "gema verde", "perla", "rubi", "sin valor"};
  for (int i = 0; i < GEN_CURRENCIES; i++) {
    itemType& coin = i < 9 ? addItem(5000 + i, coins[i], 6) : addItem(9101, "ficha", 6);
    coin.maxStack = 9999;
    coin.contentQuantity = 1;
    coin.imageIndex = GEN_WEAPON_COINS + 2 * i;
    coin.iconIndex = GEN_ICON_COINS + 2 * i;
    coin.layerColour = 0xFFD040;  // the coin's face, and the colour of its glints as it falls
  }
  // A chest gives its item's content quantity per count of its placement.
  findItemType(2000)->contentQuantity = 1;
  for (itemType* t : {&itemTypes.records[0], &itemTypes.records[2], &itemTypes.records[3], &itemTypes.records[4]})
    t->priceCurrency = &itemTypes.records[8];  // gold
  for (int m = 0; m < ITEM_MODIFIER_ROWS; m++)
    for (int c = 0; c < ITEM_MODIFIER_COLUMNS; c++) itemTypes.modifierAllowed[m][c] = (m + c) % 3 == 0;
  std::memset(&magiaBlock, 0, sizeof magiaBlock);
  for (int k = 0; k < MAGIA_KINDS; k++) {
    magiaBlock.effectVisual[k] = k % 8;
    magiaBlock.effectColour[k] = int32_t((k * 0x3A5F17u) & 0xFFFFFF);
    magiaBlock.effectStacks[k] = k >= 200;
  }
  // Poison turns a green aura around the body it takes.
  magiaBlock.effectVisual[1] = 9;
  magiaBlock.effectColour[1] = 0x40D040;
  // Burning flares in rings, a flash and a spinning glow of fire's orange.
  magiaBlock.effectVisual[72] = 1;
  magiaBlock.effectColour[72] = 0xF85500;
}

// ---- the items the hit and kill passes make by name: the essence shield's drops, the gods'
// favour for a slain undead, the candy of effect 91's loot
void buildKillItems() {
  struct { int32_t id; const char* name; int32_t line; } kills[] = {
      {5020, "esencia magica", 34}, {5021, "favor divino", 35}, {2050, "caramelo", 36}};
  for (auto& k : kills) {
    itemType& t = addItem(k.id, k.name, 6);
    t.textLine = k.line;
    t.maxStack = 999;
    t.spellFlags = 0x80;  // never random loot
  }
  // The sword's blow is heard.
  findItemTypeByName("espada 0")->hitSound = 3;
}
// ---- end of the kill items

// ---- the emptied bottles a drinking body shows once the potion is drunk
void buildEmptyBottles() {
  struct { int32_t id; const char* name; int32_t image, line; } bottles[] = {
      {2033, "pocion peq vacia", 76, 37}, {2034, "pocion mediana vacia", 78, 38}};
  for (auto& b : bottles) {
    itemType& t = addItem(b.id, b.name, 5);
    t.textLine = b.line;
    t.imageIndex = b.image;
    t.maxStack = 20;
    t.spellFlags = 0x80;  // never random loot
  }
}
// The large one comes with the player commands; it shows the image after the full bottle's.
void showLargeEmptyBottle() { findItemTypeByName("pocion grande vacia")->imageIndex = 80; }
// ---- end of the emptied bottles

// ---- random loot: the placeholders and the types they may become ----
// Item name lines of the types below start here, after the names of the types above.
constexpr int32_t LOOT_TEXT_LINE = 40;

itemType& addLootType(int32_t id, const char* name, int32_t kind, int32_t minLevel, int32_t maxLevel) {
  static int32_t nextLine = LOOT_TEXT_LINE;
  itemType& t = addItem(id, name, kind);
  t.textLine = nextLine++;
  t.lootMinLevel = minLevel;
  t.lootMaxLevel = maxLevel;
  return t;
}

void buildLootTypes() {
  // The first weapons drop in the first rooms.
  struct { const char* name; int32_t subtype, minLevel, maxLevel; } firstWeapons[] = {
      {"espada 0", 1, 1, 3}, {"maza 0", 3, 2, 4}, {"arco 0", 6, 1, 5}};
  for (auto& w : firstWeapons) {
    itemType* t = findItemTypeByName(w.name);
    t->subtype = w.subtype;
    t->lootMinLevel = w.minLevel;
    t->lootMaxLevel = w.maxLevel;
  }
  itemType* token = findItemType(ITEM_TYPE_TOKEN);
  token->lootMinLevel = 1;
  token->lootMaxLevel = 5;
  struct { int32_t id; const char* name; } placeholders[] = {
      {9000, "botin arma"}, {9003, "botin arma encantada"}, {9004, "botin"}, {9005, "libro aleatorio"},
      {9010, "anillo aleatorio"}, {9011, "armadura aleatoria"}, {9019, "ficha aleatoria"},
      {9022, "objeto perdido"}, {9041, "botin raro"}};
  for (auto& p : placeholders) addLootType(p.id, p.name, 1, 0, 0).classWord = ITEM_CLASS_LOOT_PLACEHOLDER;
  struct { int32_t id; const char* name; int32_t cls, subtype, dmgClass, dmg, minLevel, maxLevel; } weapons[] = {
      {1040, "hacha 0", 1, 2, 3, 9, 3, 5}, {1050, "daga 0", 4, 4, 4, 4, 1, 2},
      {1060, "baculo 0", 1, 7, 7, 5, 1, 5}, {1070, "varita 0", 1, 11, 19, 3, 2, 4}};
  int32_t picture = GEN_WEAPON_AXE;  // the axe, the dagger, the staff and the wand, in turn
  for (auto& w : weapons) {
    itemType& t = addLootType(w.id, w.name, 1, w.minLevel, w.maxLevel);
    t.iconIndex = GEN_ICON_WEAPONS + picture;
    t.imageIndex = picture++;
    t.classWord = w.cls;
    t.subtype = w.subtype;
    t.damageClass = w.dmgClass;
    t.damageType = 1;
    t.damage = w.dmg;
    t.castTime = 0.4f;
    t.basePrice = 10 * w.dmg;
  }
  itemType& spell = addLootType(3000, "hechizo escarcha", 2, 0, 0);
  spell.classWord = 0x100000;
  spell.subtype = 19;
  spell.damageClass = 19;
  spell.damageType = 8;
  itemType& book = addLootType(3010, "libro de escarcha", 1, 1, 5);
  book.subtype = 15;
  book.linkedItemType = &spell;
  book.basePrice = 40;
  itemType& mail = addLootType(1100, "cota de malla", 1, 1, 4);
  mail.classWord = 0x20;
  mail.subtype = 30;
  mail.bonusKind[0] = 5;
  mail.bonusValue[0] = 6;
  itemType& robe = addLootType(1110, "tunica", 1, 1, 5);
  robe.classWord = 0x40;
  robe.subtype = 35;
  robe.bonusKind[0] = 3;
  robe.bonusValue[0] = 2;
  itemType& ring = addLootType(1200, "anillo de cobre", 1, 1, 5);
  ring.classWord = 512;
  ring.bonusKind[0] = 7;
  ring.bonusValue[0] = 1;
  itemType& crown = addLootType(1210, "anillo del rey", 1, 3, 5);
  crown.classWord = 512;
  crown.unique = 1;
  crown.itemFlags = 0x8000;
  crown.bonusKind[0] = 7;
  crown.bonusValue[0] = 3;
  itemType& potion = addLootType(2010, "pocion menor", 1, 1, 5);
  potion.subtype = 26;
  potion.maxStack = 20;
  potion.effectId = 200;
  potion.effectParam1 = 15;
  itemType& scroll = addLootType(2020, "pergamino de luz", 1, 1, 5);
  scroll.subtype = 34;
  scroll.maxStack = 10;
  itemType& amulet = addLootType(1220, "amuleto raro", 1, 1, 5);
  amulet.classWord = 256;
  amulet.itemFlags = 0x40000000;
  amulet.bonusKind[0] = 19;  // a quick respawn; scaled by quality, so more than 1
  amulet.bonusValue[0] = 10;
}

// ---- the types the player commands give and take by name ----
constexpr int32_t COMMAND_TEXT_LINE = 62;

itemType& addCommandType(int32_t id, const char* name, int32_t kind) {
  static int32_t nextLine = COMMAND_TEXT_LINE;
  itemType& t = addItem(id, name, kind);
  t.textLine = nextLine++;
  return t;
}

// Challenge points, the pet revival items, a pet and the cell tool.
void buildCommandTypes() {
  addCommandType(9102, "puntos de reto", 6).maxStack = 9999;
  itemType& spark = addCommandType(2030, "chispa de la vida", 5);
  spark.maxStack = 20;
  spark.basePrice = 60;
  itemType& revive = addCommandType(2031, "pocion de resurreccion", 5);
  revive.subtype = 26;
  revive.maxStack = 20;
  revive.effectId = 79;
  revive.basePrice = 40;
  itemType& empty = addCommandType(2032, "pocion grande vacia", 5);
  empty.maxStack = 20;
  empty.basePrice = 1;
  itemType& pet = addCommandType(2040, "silbato del murcielago", 3);
  pet.classWord = 1024;
  std::snprintf(pet.targetName, sizeof pet.targetName, "murcielago mascota");
  pet.basePrice = 80;
  itemType& tool = addCommandType(7804, "pico", 3);
  tool.basePrice = 12;
  for (itemType* t : {&spark, &revive, &pet, &tool}) t->priceCurrency = findItemTypeByName("oro");
}

// The bat that the pet whistle calls: a bat of the player's side that goes with its master.
// The skeleton a creature turned to a team rises as at its death: a humanoid drawn as "brom".
void addRisenSkeleton() {
  bichoType& s = bichoTypes.records[bichoTypes.count++];
  s = bichoTypes.records[findBichoType(&bichoTypes, "brom", 1)];
  std::snprintf(s.name, sizeof s.name, "esqueleto 2");
  std::snprintf(s.name2, sizeof s.name2, "esqueleto 2");
  s.monsterKind = 6;
  s.team = 0;
  s.hpSingle = s.hpMulti = 40;
  s.intParam196 = 0;
}

void addPetBicho() {
  bichoType& pet = bichoTypes.records[bichoTypes.count++];
  pet = bichoTypes.records[findBichoType(&bichoTypes, "murcielago", 1)];
  std::snprintf(pet.name, sizeof pet.name, "murcielago mascota");
  std::snprintf(pet.name2, sizeof pet.name2, "murcielago mascota");
  pet.intParam300 = 4;  // a pet: dismissed with its master's pets
  pet.intParam156 = 0;
}

// The rats of the cellar may carry an enchanted weapon.
void addLootToBichos() {
  bichoType& rat = bichoTypes.records[findBichoType(&bichoTypes, "rata gris", 1)];
  rat.lootItems[2] = findItemType(9003);
  rat.lootChance[2] = 50;
  rat.lootMin[2] = rat.lootMax[2] = 1;
}
// ---- end of random loot ----

// The death splashes (chunk image, chunk colour, cloud colour) of the sample creatures, and the
// guard's falling apart into its parts; a type the sample does not hold is left out.
void addDeathSplashes() {
  auto named = [](const char* name) -> bichoType* {
    bichoType& t = bichoTypes.records[findBichoType(&bichoTypes, name, 0)];
    return strcasecmp(t.name, name) == 0 ? &t : nullptr;
  };
  const struct {
    const char* name;
    int32_t image, chunkColour, cloudColour;
  } splashes[] = {{"espantapajaros", 35, 0xD8B040, 0x806030}, {"rata gris", 38, 0xA01010, 0x602020}};
  for (const auto& s : splashes) {
    bichoType* t = named(s.name);
    if (!t) continue;
    t->intParam632 = s.image;
    t->intParam636 = s.chunkColour;
    t->intParam640 = s.cloudColour;
  }
  if (bichoType* guard = named("guardia")) {
    guard->behaviourFlags |= 1u << 5;
    if (guard->headImage == 0) guard->headImage = 2;
  }
}

// The sound id the game registers a built-in sound under: its place in the table, from 1.
int32_t builtinSoundId(const char* name) {
  for (int i = 0; i < BUILTIN_SOUND_COUNT; i++)
    if (std::strcmp(BUILTIN_SOUNDS[i].name, name) == 0) return i + 1;
  std::fprintf(stderr, "gencontent: no built-in sound %s\n", name);
  std::exit(1);
}

// The sai table. The first entries are the sample world's; the lamp variants stand at the
// indices the room dressing chooses by a lamp's surroundings, the door opened by blows at the
// index the edit rules place, and two plain types at the indices the dressing and the edit rules
// name; every index between is an empty record.
void buildSais() {
  std::memset(&saiTypes, 0, sizeof saiTypes);
  struct entry { int index; const char* name; int32_t kind, image, light; };
  const entry sais[] = {
      {0, "cofre", SAI_CHEST, 0, 0},         {1, "puerta", SAI_BLOW_DOOR, 1, 0},
      {2, "lampara", SAI_LAMP, 2, 140},      {3, "lampara pared izquierda", SAI_LAMP, 2, 120},
      {4, "lampara pared derecha", SAI_LAMP, 2, 120}, {5, "lampara escalera", SAI_LAMP, 2, 120},
      {6, "lampara de pie", SAI_LAMP, 2, 140}, {7, "lampara de techo", SAI_LAMP, 2, 140},
      {8, "palanca", SAI_LEVER, 3, 0},       {37, "farol pared izquierda", SAI_LAMP, 2, 120},
      {38, "farol pared derecha", SAI_LAMP, 2, 120}, {39, "farol de mina", SAI_LAMP, 2, 120},
      {41, "lampara de piedra", SAI_LAMP, 2, 140}, {43, "brasero", SAI_LAMP, 2, 160},
      {46, "soporte de antorcha", 0, 3, 0},   {61, "farol del pantano", SAI_LAMP, 2, 120},
      {72, "puerta de golpes", SAI_BLOW_DOOR, 1, 0}, {133, "lampara del templo", SAI_LAMP, 2, 140},
      {135, "lampara colgante del templo", SAI_LAMP, 2, 140}, {265, "altar de ofrendas", 0, 0, 0},
      // The multiplayer maps' sais: a capture flag (white, blue, red by its owner), the two team
      // selectors, the bell of the ready exit and the gong that calls the next survival wave.
      {20, "bandera de conquista", SAI_TEAM_FLAG, 6, 0}, {21, "selector equipo azul", SAI_TEAM_SELECTOR, 7, 0},
      {22, "selector equipo rojo", SAI_TEAM_SELECTOR, 8, 0}, {23, "campana de salida", SAI_READY_SWITCH, 4, 0},
      {24, "gong de oleadas", SAI_SURVIVAL_SWITCH, 5, 0},
  };
  for (const entry& s : sais) {
    saiType& t = saiTypes.records[s.index];
    std::snprintf(t.name, sizeof t.name, "%s", s.name);
    t.kind = s.kind;
    t.image = t.editorImage = s.image;
    t.alignment = 2;
    // A lit lamp lights its part of the room: the light of lamp n reaches n + 100 pixels, and
    // where a hanging lamp of the dressing already lights the room the lamp must outshine it
    // (the brighter light of a point wins, lights do not add), so it reaches 120 pixels further
    // than the table's size and burns a pale warm yellow, not the dim orange of a flame.
    t.lightRadius = s.kind == SAI_LAMP ? s.light + 120 : s.light;
    t.colour = s.light ? (s.kind == SAI_LAMP ? 0xFFE0A0 : 0xFFC060) : 0;
    // A lamp is a light of its own: it casts no silhouette over the room its lamps light.
    if (s.kind == SAI_LAMP) t.flags |= SAI_FLAG_NO_SILHOUETTE;
    // The map editor's sai palette shows the chest, the door that blows break, the lamp and
    // the lever (the lamp's variants are the room dressing's to choose).
    if (s.index == 0 || s.index == 1 || s.index == 2 || s.index == 8) t.flags |= SAI_FLAG_EDITOR_PALETTE;
    if (s.index + 1 > saiTypes.count) saiTypes.count = s.index + 1;
  }
  // The sample world's chest, lamp and lever take half a second to use and sound when they turn
  // on (images 0 to 7 of "image/sais.idb" show them off and on; the door has no use time: blows
  // break it).
  struct use { int index; const char* sound; };
  const use uses[] = {{0, "prota_pickLock.wav"}, {2, "cast_fire_1.wav"}, {8, "prota_openPasadizo.wav"}};
  for (const use& u : uses) {
    saiTypes.records[u.index].kept140 = 0.5f;
    saiTypes.records[u.index].useSound = builtinSoundId(u.sound);
  }
  // A selector names its team and sends the player to that team's base with a sound; it shows
  // one picture whatever its state.
  for (int team : {1, 2}) {
    saiType& t = saiTypes.records[20 + team];
    t.link = team;
    t.noOnImage = 1;
    t.teleportSound = builtinSoundId("fx_posesion.wav");
  }
}

// Images of "b_bestias" the sample types start at.
constexpr int32_t BEAST_PLATE_IMAGE = 4, BEAST_BAT_IMAGE = 6, BEAST_RAT_IMAGE = 9;


void buildBichos() {
  std::memset(&bichoTypes, 0, sizeof bichoTypes);
  bichoType& none = addBicho("nada", BODY_INVISIBLE, 0, -1, 0);
  none.team = 3;  // neutral: harmless wherever a missing name lands
  none.hpSingle = none.hpMulti = 1;
  bichoType& brom = addBicho("brom", BODY_HUMANOID, 0, 0, 0);
  brom.hpSingle = brom.hpMulti = 100;
  brom.walkSpeed = 150.0f;
  brom.runSpeed = 220.0f;
  brom.intParam256 = 1;  // the fist's blow is of damage kind 1, as the guard's: wooden doors break under it
  brom.intParam196 = 1;
  brom.team = 1;
  // A jointed body: body image 2 of "image/parts.idb", untinted.
  brom.bodyImage = 2;
  brom.bodyColor = 0;
  // Armed without a held item: the fist strikes a rectangle in front of the chest.
  brom.attackKind = 3;
  brom.attackInterval = 0.3f;
  brom.floatParam324 = 0.2f;
  brom.attackDamageSingle = 5;
  brom.intParam272 = 8;
  brom.intParam276 = -40;
  brom.intParam280 = 24;
  brom.intParam284 = 30;
  // A ledge walker: it walks the floor at 40 px/s and turns at walls and edges, facing its way.
  bichoType& rat = addBicho("rata gris", BODY_SPRITE, 10, 1, BEAST_RAT_IMAGE);
  rat.frameCount = 2;
  rat.speedParam3 = 40.0f;
  rat.displayFlags |= 1u << 12;
  rat.hpSingle = 12;
  rat.hpMulti = 20;
  rat.level = 1;
  rat.monsterKind = 4;
  rat.walkSpeed = 60.0f;
  // It bites whatever its contact zone touches.
  rat.attackKind = 2;
  rat.intParam256 = 1;
  rat.attackDamage = rat.attackDamageSingle = 2;
  rat.attackInterval = 1.0f;
  rat.intParam156 = 3;
  rat.lootItems[0] = findItemTypeByName("pocion curacion de heridas");
  rat.lootChance[0] = 500;
  rat.lootMin[0] = rat.lootMax[0] = 1;
  rat.lootItems[1] = findItemTypeByName("oro");
  rat.lootChance[1] = 800;
  rat.lootMin[1] = 1;
  rat.lootMax[1] = 5;
  // A bat: it rests until a foe enters its region, then flies between floor and ceiling at
  // 80 and 60 px/s and lands again.
  bichoType& bat = addBicho("murcielago", BODY_SPRITE, 7, 1, BEAST_BAT_IMAGE);
  bat.speedParam3 = 80.0f;
  bat.speedParam4 = 60.0f;
  bat.intParam332 = 1;
  bat.hpSingle = 8;
  bat.hpMulti = 14;
  bat.level = 2;
  bat.monsterKind = 4;
  bat.runSpeed = 90.0f;
  bat.alignY = 2;
  bat.attackKind = 2;
  bat.intParam256 = 1;
  bat.attackDamage = bat.attackDamageSingle = 3;
  bat.intParam156 = 3;
  bat.spawnSound = 19;  // "fx_buzz": it takes off
  // Floor spikes: they rise 0.3 s after a foe steps over them and strike; blows cannot break them.
  bichoType& spikes = addBicho("pinchos", BODY_FIXED, 21, 1, 2);
  spikes.monsterKind = 7;
  spikes.attackDamage = spikes.attackDamageSingle = 5;
  spikes.intParam256 = 1;
  spikes.typeFlags |= 1u << 26;
  spikes.spawnSound = 18;   // "fx_alert": triggered
  spikes.intParam496 = 4;   // "fiu_mace": the strike
  spikes.hpSingle = spikes.hpMulti = 1;
  // A dart plate: stepped on, it shoots an arrow out of the nearest wall to its right, 30 px up.
  bichoType& plate = addBicho("trampa dardos", BODY_FIXED, 26, 1, BEAST_PLATE_IMAGE);
  plate.monsterKind = 7;
  plate.weapon = findItemTypeByName("flecha");
  plate.speedParam3 = -1.0f;
  plate.speedParam4 = -30.0f;
  plate.typeFlags |= 1u << 26;
  plate.spawnSound = 18;
  plate.hpSingle = plate.hpMulti = 1;
  // The training room's dummy: an enemy that neither moves nor attacks and leaves three gold.
  bichoType& dummy = addBicho("espantapajaros", BODY_SPRITE, 4, 1, 3);
  dummy.team = 0;
  dummy.aiDefaultMode = dummy.aiAttackMode = 0;
  dummy.attackKind = 0;
  dummy.hpSingle = dummy.hpMulti = 30;
  dummy.intParam156 = 3;
  dummy.intParam500 = 17;  // "fx_blow.wav"
  dummy.lootItems[0] = findItemTypeByName("oro");
  dummy.lootChance[0] = 1000;
  dummy.lootMin[0] = dummy.lootMax[0] = 3;
  // The hunting room's guard: a humanoid of brom's body in another colour that patrols, then
  // chases whoever it sees along the floor, up ladders and over platforms, and strikes.
  bichoType& guard = addBicho("guardia", BODY_HUMANOID, 0, 0, 0);
  guard.bodyImage = 2;
  guard.bodyColor = 0x8A5A3C;
  guard.team = 0;
  guard.hpSingle = guard.hpMulti = 30;
  guard.walkSpeed = 80.0f;
  guard.runSpeed = 130.0f;
  guard.intParam192 = 1;
  guard.intParam196 = 1;
  guard.aiAttackMode = 2;
  guard.aiDefaultMode = 1;
  guard.patternMode = 0;
  guard.attackKind = 3;
  guard.intParam272 = 10;
  guard.intParam276 = -40;
  guard.intParam280 = 30;
  guard.intParam284 = 30;
  guard.attackDamage = guard.attackDamageSingle = 3;
  guard.intParam256 = 1;
  guard.attackInterval = 0.5f;
  guard.floatParam324 = 0.2f;
  guard.rangedDelay = 1.0f;
  guard.monsterKind = 2;
  guard.level = 1;
  // Its single-player level: a kill is worth the most a level-1 hero's kill may be.
  guard.intParam156 = 3;
  // The archer's room beyond the hunting room: the guard's body with a bow, which stands and
  // shoots whoever it sees; a bow strikes nothing in melee.
  bichoType& archer = addBicho("arquero", BODY_HUMANOID, 0, 0, 0);
  archer = guard;
  std::snprintf(archer.name, sizeof archer.name, "arquero");
  std::snprintf(archer.name2, sizeof archer.name2, "arquero");
  archer.weapon = findItemTypeByName("arco 0");
  archer.attackKind = 1;
  archer.intParam272 = archer.intParam276 = archer.intParam280 = archer.intParam284 = 0;
  archer.aiAttackMode = 5;
  archer.aiDefaultMode = 0;
  archer.rangedDelay = 1.5f;
  archer.attackDamage = archer.attackDamageSingle = 1;  // what its arrows add to their own damage
  // The wizard's room beyond the archer's: the guard's body that keeps 200 px off whoever it
  // sees and casts a fireball at it every three seconds.
  bichoType& wizard = addBicho("brujo", BODY_HUMANOID, 0, 0, 0);
  wizard = guard;
  std::snprintf(wizard.name, sizeof wizard.name, "brujo");
  std::snprintf(wizard.name2, sizeof wizard.name2, "brujo");
  wizard.bodyColor = 0x5A3C8A;
  wizard.items[0] = findItemTypeByName("bola de fuego");
  wizard.castInterval = 3.0f;
  wizard.targetRange = 350;
  wizard.aiAttackMode = 11;
  wizard.intParam236 = 200;
  wizard.aiDefaultMode = 3;
  std::memset(&bichoImageSets, 0, sizeof bichoImageSets);
  std::snprintf(bichoImageSets.names[0], BICHO_IMAGE_SET_NAME_SIZE, "b_brom");
  std::snprintf(bichoImageSets.names[1], BICHO_IMAGE_SET_NAME_SIZE, "b_bestias");
  bichoImageSets.count = 2;
}

// What effects make by name or compare by id: the plastic hammer (209) and the tutu (251)
// that replace a held or worn item, the elven darts of 244, the chicken of effect 30 and the
// werewolf that ends the werewolf's curse. The healing potion heals.
void buildEffectTypes() {
  itemType& hammer = addItem(901, "martillo de plastico", 1);
  hammer.textLine = 30;
  hammer.classWord = 2;
  hammer.subtype = 2;
  hammer.damageClass = 2;
  hammer.damageType = 1;
  hammer.damage = 1;
  hammer.castTime = 0.4f;
  hammer.imageIndex = 1;
  hammer.spellFlags = 0x80;  // never random loot
  itemType& tutu = addItem(4061, "tutu", 1);
  tutu.textLine = 31;
  tutu.classWord = 256;
  tutu.wornBodyImage = 0;
  tutu.spellFlags = 0x80;
  itemType& dart = addItem(1031, "dardo de luz elfica", 4);
  const itemType& arrow = *findItemTypeByName("flecha");
  dart.textLine = 32;
  dart.classWord = arrow.classWord;
  dart.maxStack = arrow.maxStack;
  dart.damageType = arrow.damageType;
  dart.damage = arrow.damage;
  dart.speed = arrow.speed;
  dart.flightTime = arrow.flightTime;
  dart.imageIndex = arrow.imageIndex;
  dart.spellFlags = 0x80;

  itemType& potion = *findItemTypeByName("pocion curacion de heridas");
  potion.effectId = 205;
  potion.effectParam1 = 60;

  const bichoType& rat = bichoTypes.records[findBichoType(&bichoTypes, "rata gris", 1)];
  bichoType& chicken = addBicho("gallina", BODY_SPRITE, 4, rat.imageSet, rat.imageIndex);
  chicken.hpSingle = chicken.hpMulti = 5;
  chicken.level = 1;
  chicken.monsterKind = 4;
  chicken.walkSpeed = 40.0f;
  chicken.team = 3;  // harmless
  bichoType& wolf = bichoTypes.records[bichoTypes.count++];
  wolf = bichoTypes.records[findBichoType(&bichoTypes, "brom", 1)];
  std::snprintf(wolf.name, sizeof wolf.name, "werewolf cota");
  std::snprintf(wolf.name2, sizeof wolf.name2, "werewolf cota");
  wolf.team = 0;  // an enemy
  wolf.hpSingle = wolf.hpMulti = 60;
  wolf.level = 3;
  wolf.monsterKind = 4;
  wolf.intParam156 = 1;

}

// ---- the nest ----
// The rats' nest of the nest room: a burrow that grows a rat beside it every five seconds, each
// scaling in, until three live, and leaves coins when struck down. The item types the spawners,
// boss drops and item use make by name come here too: the unique boss loot, the glass a drunk
// water leaves, the healing potion as a potion (its image 75 leaves the small bottle) and its
// recipe, made at a workbench (pieza code 50) from a medium bottle and two gold.
constexpr int32_t NEST_IMAGE = 13;
constexpr int32_t NEST_SPAWN_SOUND = 12;  // "fx_wooh"

void buildNest() {
  itemType& glass = addItem(2036, "vaso agua vacio", 5);
  glass.textLine = 68;
  glass.maxStack = 20;
  glass.spellFlags = 0x80;  // never random loot
  itemType& unique = addItem(2061, "boss loot unic", 6);
  unique.textLine = 69;
  unique.spellFlags = 0x80;
  itemType& potion = *findItemTypeByName("pocion curacion de heridas");
  potion.subtype = 26;
  itemType& recipe = addItem(2071, "receta de pocion", 5);
  recipe.textLine = 70;
  recipe.classWord = 0x400000;
  recipe.ingredients[0] = findItemTypeByName("pocion mediana vacia");
  recipe.ingredientAmounts[0] = 1;
  recipe.ingredients[1] = findItemTypeByName("oro");
  recipe.ingredientAmounts[1] = 2;
  recipe.linkedItemType = &potion;
  recipe.spellFlags = 0x80;

  bichoType& nest = addBicho("nido de ratas", BODY_SPRITE, 4, 1, NEST_IMAGE);
  nest.team = 0;  // an enemy: the player strikes it down
  nest.aiDefaultMode = nest.aiAttackMode = 0;
  nest.attackKind = 0;
  // Sturdy enough that a hero striking it meets a few of its rats: each is worth a kill.
  nest.hpSingle = nest.hpMulti = 240;
  nest.level = 1;
  nest.intParam156 = 3;
  std::snprintf(nest.spawnTypeName, sizeof nest.spawnTypeName, "rata gris");
  nest.spawnCondition = 1;
  nest.spawnInterval = 5.0f;
  nest.spawnMaxAlive = 3;
  nest.spawnPlacement = 2;
  nest.spawnStart = 2;
  nest.spawnSound = NEST_SPAWN_SOUND;
  nest.lootItems[0] = findItemTypeByName("coin");
  nest.lootChance[0] = 1000;
  nest.lootMin[0] = 5;
  nest.lootMax[0] = 10;
}
// ---- end of the nest ----

void buildQuests() {
  std::memset(&questTypes, 0, sizeof questTypes);
  questType& rats = questTypes.records[questTypes.count++];
  std::snprintf(rats.name, sizeof rats.name, "ratas del sotano");
  rats.id = 1;
  rats.nameLine = 1;
  rats.firstText = 1;
  rats.secondText = 2;
  rats.needKind[0] = QUEST_NEED_KILLS;
  rats.needBicho[0] = &bichoTypes.records[findBichoType(&bichoTypes, "rata gris", 1)];
  rats.needAmount[0] = 3;
  rats.rewardItem = findItemTypeByName("oro");
  rats.rewardQuantity = 25;
  rats.rewardKind = QUEST_REWARD_SKILL_POINTS;
  rats.rewardParam = 1;
  // The keeper's lamp wants oil, which the bats carry while the quest asks for it (the unique
  // "zippo" stays with the character: the opening needs it).
  questType& fire = questTypes.records[questTypes.count++];
  std::snprintf(fire.name, sizeof fire.name, "fuego para el faro");
  fire.id = 2;
  fire.nameLine = 2;
  fire.firstText = 3;
  fire.secondText = 4;
  fire.needKind[0] = QUEST_NEED_ITEMS;
  fire.needItem[0] = findItemTypeByName("aceite de faro");
  fire.needAmount[0] = 1;
  fire.needKind[1] = QUEST_NEED_KILLS;
  fire.needBicho[1] = &bichoTypes.records[findBichoType(&bichoTypes, "murcielago", 1)];
  fire.needAmount[1] = 2;
  fire.rewardItem = findItemTypeByName("arco 0");
  fire.rewardQuantity = 1;
  fire.rewardKind = QUEST_REWARD_SKILL;
  fire.rewardParam = 1;  // skill 12
}

// Pixels of one texture, R, G, B, A.
struct Canvas {
  uint32_t w, h;
  std::vector<uint8_t> px;
  Canvas(uint32_t width, uint32_t height) : w(width), h(height), px(size_t(width) * height * 4, 0) {}
  void fill(int x0, int y0, int x1, int y1, uint32_t rgb) {
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) {
        uint8_t* p = &px[(size_t(y) * w + size_t(x)) * 4];
        p[0] = uint8_t(rgb >> 16);
        p[1] = uint8_t(rgb >> 8);
        p[2] = uint8_t(rgb);
        p[3] = 255;
      }
  }
};

// Colour-list file: no first lists; second lists with the two hit-box markers per image.
// Per image: the hit box's two corners (yellow), then optionally the contact zone's two corners
// (cyan) and hot spot 10.
void writeColourLists(const std::string& path, const std::vector<std::vector<int>>& markers) {
  qv_file f;
  if (!f.openWrite(path.c_str())) fail(path);
  f.write("CLST", 5);
  f.writeU32(0);
  f.writeU32(uint32_t(markers.size()));
  for (size_t i = 0; i < markers.size(); i++) {
    f.writeU32(uint32_t(i));
    t_colorList list{};
    const std::vector<int>& m = markers[i];
    for (size_t k = 0; k + 1 < m.size() && k < 8; k += 2) {
      list.colors[list.count] = k < 4 ? BICHO_HIT_BOX_MARKER : BICHO_CONTACT_MARKER;
      list.x[list.count] = m[k];
      list.y[list.count] = m[k + 1];
      list.count++;
    }
    if (m.size() >= 10) {
      // Hot spot n lies in entry 32 - n, counted from the list's end.
      list.x[TEXTURE_COLOR_SLOTS - 10] = m[8];
      list.y[TEXTURE_COLOR_SLOTS - 10] = m[9];
    }
    exchangeColorList(list, f);
  }
  f.write("clst", 5);
  if (!f.close()) fail(path);
}

// ---- brom's body frames
// The frames the humanoid body frame picks (0..11, 13..19, 21..29), each 24 x 48 with the feet
// on the bottom edge, facing right; image 12 is the hand shown on the hand marks; image 20 is
// never picked and stands. No head: the face is drawn on the neck mark. Marks of each frame's
// second colour list: hot spot 9 the neck, hot spot 10 the front hand, colour 0xFF0088 the
// back hand.
constexpr int BROM_FRAMES = 30;
constexpr int BROM_HAND_IMAGE = 12;
constexpr int BROM_W = 24, BROM_H = 48;
constexpr uint32_t BROM_BACK_HAND_MARK = 0xFF0088;
constexpr uint32_t BROM_HIT_BOX_MARK = 0xFFFF00;
constexpr uint32_t BROM_STRIKE_MARK = 0x00FFFF;

struct bromPose {
  int neckY;                 // top of the torso
  int frontX, frontY;        // front hand
  int backX, backY;          // back hand
  int frontLeg, backLeg;     // feet offsets from the hips (x)
  int legLift;               // feet raised (in the air, on a rung)
  uint32_t torso;
};

bromPose bromPoseOf(int frame) {
  const uint32_t BLUE = 0x3060C0, BACK = 0x24488E, ICE = 0x90C8F0;
  // Two-handed frames hold both hands together in front.
  bool twoHanded = frame >= 21;
  int f = twoHanded ? (frame == 27 ? 6 : frame == 28 ? 7 : frame == 29 ? 10 : frame - 21) : frame;
  bromPose p{14, 17, 28, 4, 28, 0, 0, 0, BLUE};
  switch (f) {
    case 1: p.frontLeg = 3; p.backLeg = -3; p.frontX = 15; p.backX = 9; break;
    case 2: p.frontLeg = 1; p.backLeg = -1; break;
    case 3: p.frontLeg = -3; p.backLeg = 3; p.frontX = 19; p.backX = 5; break;
    case 4: p.frontLeg = -1; p.backLeg = 1; break;
    case 5: p.legLift = 6; p.frontLeg = 3; p.frontY = p.backY = 22; p.frontX = 19; p.backX = 5; break;
    case 6: p.frontX = 8; p.frontY = 14; break;                   // wind-up: the arm back
    case 7: p.frontX = 22; p.frontY = 22; p.frontLeg = 3; break;  // strike
    case 8: p.frontY = p.backY = 31; p.torso = 0x2850A0; break;   // struck
    case 9: p.torso = ICE; break;                                 // frozen
    case 10: p.neckY = 22; p.frontY = p.backY = 34; p.legLift = 0; break;  // crouching
    case 11: p.frontX = 18; p.frontY = 12; p.backX = 6; p.backY = 12; break;  // casting
    case 13: case 14: case 15: case 16: {                         // ladder, from behind
      bool left = (f & 1) != 0;
      p.torso = BACK;
      p.frontX = 17; p.backX = 7;
      p.frontY = left ? 10 : 16;
      p.backY = left ? 16 : 10;
      p.legLift = f >= 15 ? 4 : 0;
      p.frontLeg = left ? 0 : 2;
      p.backLeg = left ? -2 : 0;
      break;
    }
    case 17: p.frontX = 18; p.frontY = 26; p.backX = 16; p.backY = 26; break;  // busy
    case 18: p.frontX = 18; p.frontY = 24; p.backX = 16; p.backY = 27; break;
    case 19: p.frontX = 21; p.frontY = 22; p.backX = 16; p.backY = 24; break;  // drawing a bow
    default: break;
  }
  if (twoHanded && f != 6) {
    p.backX = p.frontX - 2;
    p.backY = p.frontY + 1;
  }
  return p;
}

void drawBromFrame(Canvas& c, int x0, int y0, int frame) {
  bromPose p = bromPoseOf(frame);
  int torsoBottom = p.neckY + 16;
  c.fill(x0 + 6, y0 + p.neckY, x0 + 18, y0 + torsoBottom, p.torso);
  int footY = BROM_H - p.legLift;
  for (int leg = 0; leg < 2; leg++) {
    int dx = leg == 0 ? p.frontLeg : p.backLeg;
    int hip = leg == 0 ? 14 : 7;
    int top = torsoBottom, bottom = footY;
    if (bottom <= top) bottom = top + 2;
    c.fill(x0 + hip + dx, y0 + top, x0 + hip + dx + 4, y0 + bottom, 0x503020);
  }
}

void writeBromImages(GenContext& ctx) {
  t_idbSource brom;
  constexpr int PER_ROW = 8;
  Canvas b(256, 256);
  for (int i = 0; i < BROM_FRAMES; i++) {
    int x0 = (i % PER_ROW) * BROM_W, y0 = (i / PER_ROW) * BROM_H;
    if (i == BROM_HAND_IMAGE) b.fill(x0, y0, x0 + 6, y0 + 6, 0xE0B090);
    else drawBromFrame(b, x0, y0, i == 20 ? 0 : i);
  }
  brom.addTexture(256, 256, 4, b.px);
  for (int i = 0; i < BROM_FRAMES; i++) {
    int x0 = (i % PER_ROW) * BROM_W, y0 = (i / PER_ROW) * BROM_H;
    if (i == BROM_HAND_IMAGE) brom.addImage(0, x0, y0, x0 + 6, y0 + 6);
    else brom.addImage(0, x0, y0, x0 + BROM_W, y0 + BROM_H);
  }
  if (!writeIdbFile(ctx.out("image/b_brom.idb"), brom, false)) fail("image/b_brom.idb");

  std::string path = ctx.out("data/cLst_b_brom.bin");
  qv_file f;
  if (!f.openWrite(path.c_str())) fail(path);
  f.write("CLST", 5);
  f.writeU32(0);
  f.writeU32(uint32_t(BROM_FRAMES));
  for (int i = 0; i < BROM_FRAMES; i++) {
    f.writeU32(uint32_t(i));
    t_colorList list{};
    if (i != BROM_HAND_IMAGE) {
      bromPose p = bromPoseOf(i == 20 ? 0 : i);
      // Hot spot n lies in entry 32 - n, counted from the list's end.
      list.x[TEXTURE_COLOR_SLOTS - 9] = 12;
      list.y[TEXTURE_COLOR_SLOTS - 9] = p.neckY;
      list.x[TEXTURE_COLOR_SLOTS - 10] = p.frontX;
      list.y[TEXTURE_COLOR_SLOTS - 10] = p.frontY;
      list.colors[0] = BROM_BACK_HAND_MARK;
      list.x[0] = p.backX;
      list.y[0] = p.backY;
      // The hit box (its two corners), then the fist's reach in front of the chest.
      const int32_t marks[4][3] = {{int32_t(BROM_HIT_BOX_MARK), 5, 2},
                                   {int32_t(BROM_HIT_BOX_MARK), 19, BROM_H - 1},
                                   {int32_t(BROM_STRIKE_MARK), 14, p.neckY + 2},
                                   {int32_t(BROM_STRIKE_MARK), BROM_W - 1, p.neckY + 20}};
      for (int m = 0; m < 4; m++) {
        list.colors[1 + m] = uint32_t(marks[m][0]);
        list.x[1 + m] = marks[m][1];
        list.y[1 + m] = marks[m][2];
      }
      list.count = 5;
    }
    exchangeColorList(list, f);
  }
  f.write("clst", 5);
  if (!f.close()) fail(path);
}

void writeImageSets(GenContext& ctx) {
  writeBromImages(ctx);

  // Beasts: a rat, a bat, a row of spikes and the training dummy (0 to 3), then the dart plate
  // (4), the armed trap's mark (5), the bat at rest, flying and its wing (6 to 8), the rat's
  // two walking frames (9, 10), the rat frozen and frosted (11, 12), the rats' nest (13). Each creature frame carries its hit box and
  // contact zone.
  t_idbSource beasts;
  Canvas c(128, 128);
  c.fill(2, 8, 28, 20, 0x808080);   // rat body
  c.fill(24, 6, 30, 12, 0x909090);  // head
  c.fill(40, 10, 56, 18, 0x302030); // bat body
  c.fill(32, 4, 40, 14, 0x402840);  // wings
  c.fill(56, 4, 64, 14, 0x402840);
  for (int s = 0; s < 4; s++) c.fill(66 + 8 * s, 4, 70 + 8 * s, 12, 0xC0C0C8);
  // The straw dummy, 24 x 48 below the rest: a post, a cross-bar of arms and a sack of a head.
  c.fill(10, 44, 14, 80, 0x6A4A28);   // post
  c.fill(6, 52, 18, 70, 0xD8B848);    // straw body
  c.fill(0, 54, 24, 58, 0xC8A838);    // arms
  c.fill(7, 38, 17, 50, 0xE0C890);    // head sack
  c.fill(9, 42, 11, 44, 0x302010);    // eyes
  c.fill(13, 42, 15, 44, 0x302010);
  // The dart plate: an iron plate with three slits.
  c.fill(32, 34, 64, 40, 0x6A6A72);
  for (int s = 0; s < 3; s++) c.fill(38 + 9 * s, 35, 42 + 9 * s, 37, 0x202024);
  // The armed trap's mark: a small red rhombus.
  c.fill(38, 44, 42, 52, 0xD02020);
  c.fill(36, 46, 44, 50, 0xD02020);
  // The bat at rest: wings folded around a dark body, ears up.
  c.fill(70, 36, 78, 52, 0x7A5A8A);
  c.fill(66, 40, 70, 50, 0x9A6AB0);
  c.fill(78, 40, 82, 50, 0x9A6AB0);
  c.fill(70, 32, 72, 36, 0x7A5A8A);
  c.fill(76, 32, 78, 36, 0x7A5A8A);
  // Flying: wings spread from a round body, eyes red.
  c.fill(100, 40, 108, 50, 0x7A5A8A);
  c.fill(88, 36, 100, 44, 0x9A6AB0);
  c.fill(108, 36, 120, 44, 0x9A6AB0);
  c.fill(101, 42, 103, 44, 0xE02020);
  c.fill(105, 42, 107, 44, 0xE02020);
  // The wing the flyer's wing beat draws.
  c.fill(64, 56, 76, 66, 0x9A6AB0);
  // The rat walking: the body with its legs forward, then back.
  for (int f = 0; f < 2; f++) {
    const int x0 = 32 * f;
    c.fill(x0 + 2, 88, x0 + 28, 98, 0x808080);
    c.fill(x0 + 24, 86, x0 + 30, 92, 0x909090);
    c.fill(x0 + 4 + 4 * f, 98, x0 + 7 + 4 * f, 104, 0x606060);
    c.fill(x0 + 20 - 4 * f, 98, x0 + 23 - 4 * f, 104, 0x606060);
  }
  // The rat frozen (the image after its walking frames, which a frozen body shows): the body
  // stiff in a block of pale ice; then the same under frost.
  for (int f = 0; f < 2; f++) {
    const int x0 = 32 * f;
    c.fill(x0 + 1, 108, x0 + 31, 128, f == 0 ? 0xA8D8F8 : 0xD8F0FF);
    c.fill(x0 + 3, 114, x0 + 27, 124, 0x6878A0);
    c.fill(x0 + 23, 112, x0 + 29, 118, 0x7888B0);
    c.fill(x0 + 5, 124, x0 + 8, 127, 0x506088);
    c.fill(x0 + 19, 124, x0 + 22, 127, 0x506088);
    c.fill(x0 + 4, 110, x0 + 12, 111, 0xFFFFFF);  // a glint on the ice
  }
  // The rats' nest, 48 x 24 below the rat's frames: a mound of earth round a dark burrow.
  c.fill(64, 94, 112, 110, 0x6A4A2A);   // mound
  c.fill(70, 88, 106, 94, 0x7A5A36);
  c.fill(78, 84, 98, 88, 0x86663E);
  c.fill(80, 96, 96, 110, 0x1A1008);    // burrow
  beasts.addTexture(128, 128, 4, c.px);
  beasts.addImage(0, 0, 0, 32, 20);
  beasts.addImage(0, 32, 0, 64, 24);
  beasts.addImage(0, 64, 0, 96, 12);
  beasts.addImage(0, 0, 32, 24, 80);
  beasts.addImage(0, 32, 32, 64, 40);
  beasts.addImage(0, 32, 44, 48, 52);
  beasts.addImage(0, 64, 32, 84, 52);
  beasts.addImage(0, 88, 32, 120, 56);
  beasts.addImage(0, 64, 56, 76, 66);
  beasts.addImage(0, 0, 84, 32, 104);
  beasts.addImage(0, 32, 84, 64, 104);
  beasts.addImage(0, 0, 108, 32, 128);
  beasts.addImage(0, 32, 108, 64, 128);
  beasts.addImage(0, 64, 86, 112, 110);
  if (!writeIdbFile(ctx.out("image/b_bestias.idb"), beasts, false)) fail("image/b_bestias.idb");
  writeColourLists(ctx.out("data/cLst_b_bestias.bin"), {{2, 4, 30, 20, 16, 6, 31, 20},
                                                       {2, 2, 30, 22, 4, 4, 28, 20},
                                                       {0, 4, 32, 12, 2, 0, 30, 12},
                                                       {0, 0, 23, 47},
                                                       {0, 0, 31, 8, 0, 0, 31, 8},
                                                       {},
                                                       {2, 2, 18, 20, 4, 6, 16, 20, 10, 10},
                                                       {4, 2, 28, 24, 6, 6, 26, 20, 16, 10},
                                                       {},
                                                       {2, 4, 30, 20, 18, 4, 31, 16},
                                                       {2, 4, 30, 20, 18, 4, 31, 16},
                                                       {2, 2, 30, 19, 18, 4, 31, 16},
                                                       {2, 2, 30, 19, 18, 4, 31, 16},
                                                       {2, 2, 45, 23}});
}

// ---- the save sparkle ----
// Worn, this item shows the save sparkle when the game is saved.
constexpr int32_t ITEM_SAVE_SPARKLE = 6494;
void buildSaveItems() {
  itemType& charm = addItem(ITEM_SAVE_SPARKLE, "amuleto del guardado", 3);
  charm.itemFlags = 0;
  charm.classWord = 0x10;
}
// ---- end of the save sparkle ----

// ---- the joining check's items ----
// Types 515 and 315 are taken from a joining character; the charm refuses it (loot flag 0x8000).
void buildJoinCheckItems() {
  addItem(515, "viejo 515", 3).spellFlags = 0x80;
  addItem(315, "viejo 315", 3).spellFlags = 0x80;
  addItem(9501, "mp forbidden charm", 3).spellFlags = 0x8000 | 0x80;
}
// ---- end of the joining check's items ----

// ---- the fire room's traps ----
// Their own image set "b_trampas": 0 a floor spike (8 x 40, in a cold blue of its own), 1 an
// iron plate, 2 to 4 small plates, 5 the armed trap's mark (a teal rhombus).
constexpr int TRAP_SET = 2;
constexpr int TRAP_SPIKE_IMAGE = 0, TRAP_PLATE_IMAGE = 1;

// A dart plate like the sample's "trampa dardos" whose dart sets its target burning (effect 72,
// strength 20, 5 s): stepped on, it shoots out of the wall on its right at chest height. Floor
// spikes rise out of the floor as three spikes when a foe comes near, and sink back.
void buildFireRoomTraps() {
  itemType& fireDart = addItem(1036, "dardo de fuego", 4);
  const itemType& arrow = *findItemTypeByName("flecha");
  fireDart.classWord = arrow.classWord;
  fireDart.maxStack = arrow.maxStack;
  fireDart.damageType = 2;
  fireDart.damage = 2;
  fireDart.speed = arrow.speed;
  fireDart.flightTime = arrow.flightTime;
  fireDart.imageIndex = arrow.imageIndex;
  fireDart.effectId = 72;
  fireDart.effectParam1 = 20;
  fireDart.effectParam2 = 5;
  fireDart.spellFlags = 0x80;
  bichoType& plate = addBicho("trampa fuego", BODY_FIXED, 26, TRAP_SET, TRAP_PLATE_IMAGE);
  plate.monsterKind = 7;
  plate.weapon = &fireDart;
  plate.speedParam3 = 1;
  plate.speedParam4 = -30;
  plate.behaviourFlags |= 1u << 3;  // facing right, it shoots from the right
  plate.hpSingle = plate.hpMulti = 1;
  bichoType& spikes = addBicho("pinchos de suelo", BODY_FIXED, 21, TRAP_SET, TRAP_SPIKE_IMAGE);
  spikes.monsterKind = 7;
  spikes.attackDamage = spikes.attackDamageSingle = 5;
  spikes.hpSingle = spikes.hpMulti = 1;
  std::snprintf(bichoImageSets.names[TRAP_SET], BICHO_IMAGE_SET_NAME_SIZE, "b_trampas");
  if (bichoImageSets.count < TRAP_SET + 1) bichoImageSets.count = TRAP_SET + 1;
}

void writeTrapImages(GenContext& ctx) {
  t_idbSource traps;
  Canvas c(64, 64);
  c.fill(2, 4, 6, 40, 0x40E0FF);  // the spike's shaft
  c.fill(3, 0, 5, 4, 0x40E0FF);   // its point
  c.fill(8, 0, 40, 6, 0x6A6A72);  // the plate
  for (int s = 0; s < 3; s++) c.fill(14 + 9 * s, 1, 18 + 9 * s, 3, 0x202024);
  c.fill(44, 0, 52, 4, 0x6A6A72);
  c.fill(54, 0, 62, 4, 0x6A6A72);
  c.fill(8, 10, 16, 14, 0x6A6A72);
  // The armed mark: a teal rhombus.
  c.fill(22, 12, 26, 20, 0x30D0B0);
  c.fill(20, 14, 28, 18, 0x30D0B0);
  traps.addTexture(64, 64, 4, c.px);
  traps.addImage(0, 0, 0, 8, 40);
  traps.addImage(0, 8, 0, 40, 6);
  traps.addImage(0, 44, 0, 52, 4);
  traps.addImage(0, 54, 0, 62, 4);
  traps.addImage(0, 8, 10, 16, 14);
  traps.addImage(0, 20, 12, 28, 20);
  if (!writeIdbFile(ctx.out("image/b_trampas.idb"), traps, false)) fail("image/b_trampas.idb");
  writeColourLists(ctx.out("data/cLst_b_trampas.bin"), {{0, 0, 7, 39}, {0, 0, 31, 5}});
}
// ---- end of the fire room's traps ----

// ---- the trap room's dart plate ----
// A dart plate like "trampa dardos" whose dart poisons its target (effect 1, strength 4, 10 s):
// stepped on, it shoots out of the wall on its right at chest height, the dart leaving in a puff
// of dust (display bit 15).
void buildPoisonTrap() {
  itemType& dart = addItem(1037, "dardo venenoso", 4);
  const itemType& arrow = *findItemTypeByName("flecha");
  dart.classWord = arrow.classWord;
  dart.maxStack = arrow.maxStack;
  dart.damageType = arrow.damageType;
  // A shooter's dart strikes with the effect strength of its damage.
  dart.damage = 4;
  dart.speed = arrow.speed;
  dart.flightTime = arrow.flightTime;
  dart.imageIndex = arrow.imageIndex;
  dart.effectId = 1;
  dart.effectParam1 = 4;
  dart.effectParam2 = 10;
  dart.spellFlags = 0x80;
  const int32_t darts = findBichoType(&bichoTypes, "trampa dardos", 1);
  bichoType& plate = addBicho("trampa veneno", BODY_FIXED, 26, 1, BEAST_PLATE_IMAGE);
  plate = bichoTypes.records[darts];
  std::snprintf(plate.name, sizeof plate.name, "trampa veneno");
  std::snprintf(plate.name2, sizeof plate.name2, "trampa veneno");
  plate.weapon = &dart;
  plate.displayFlags |= 1u << 15;
}
// ---- end of the trap room's dart plate ----

// ---- the multiplayer starting kit ----
// A new multiplayer character starts with "halo" in its bag beside its weapons: a healing spell
// of its own, never random loot.
void buildStartingKit() {
  itemType& halo = addItem(3610, "halo", 2);
  halo.classWord = 0x100000;
  halo.castTime = 0.8f;
  halo.useMode = 5;
  halo.effectId = 200;
  halo.effectParam1 = 10;
  halo.spellFlags = 0x80;
}
// ---- end of the multiplayer starting kit ----

// The names a player reads of the creatures (the quest tracker's kill goals, the map report,
// the editors): each type's shown name. The key names stay the game's own; a type missing here
// shows its key name.
void nameSampleCreatures() {
  const struct {
    const char *key, *shown;
  } names[] = {
      {"brom", "Brom"}, {"rata gris", "grey rat"}, {"rata de bodega", "cellar rat"}, {"murcielago", "bat"},
      {"murcielago mascota", "pet bat"}, {"murcielago sewer", "sewer bat"}, {"pinchos", "spikes"},
      {"pinchos de suelo", "floor spikes"}, {"trampa dardos", "dart trap"}, {"trampa fuego", "fire trap"},
      {"trampa veneno", "poison trap"}, {"espantapajaros", "training dummy"}, {"guardia", "guard"},
      {"arquero", "archer"}, {"brujo", "wizard"}, {"gallina", "hen"}, {"nido de ratas", "rats' nest"},
      {"esqueleto", "skeleton"}, {"esqueleto 2", "risen skeleton"}, {"esqueleto final", "skeleton lord"},
      {"werewolf cota", "werewolf"}, {"thief", "thief"}, {"caracol del valle", "valley snail"},
      {"huesos", "bones"}, {"necrolito", "necrolith"}, {"grifo", "griffin"}, {"tronco", "living trunk"},
      {"catapulta", "catapult"}, {"caca", "dung heap"}, {"sapo azul boss", "blue toad"},
      {"ratman sewer boss", "rat man"}, {"golem mp boss", "golem"}, {"jefe gusano", "great worm"},
      {"jefe gusano grande", "greater worm"}, {"cristal elfo", "elven crystal"}, {"Harnakon", "Harnakon"},
      {"nada", "nothing (invisible)"}, {"rata venenosa", "poisonous rat"},
      {"origen hechizo jefe", "boss spell origin"}, {"jefe guardian hueco", "hollow warden"},
      {"jefe yelmo", "helm lord"}, {"jefe caminante", "walking boss"}, {"jefe raiz", "root lord"},
      {"jefe burbuja", "bubble lord"}, {"puntero boss", "boss pointer"}, {"boss yelmo serp", "helm serpent"},
      {"espiritu hielo", "ice spirit"}, {"avispa amarilla", "yellow wasp"}, {"gusano worm", "worm"},
      {"egg gusano", "worm egg"}, {"jefe esqueleto", "skeleton king"}, {"jefe guante", "giant gauntlet"},
      {"jefe mancha", "living blot"}, {"jefe cloaca", "sewer lord"}, {"jefe golem", "stone golem"},
      {"boss guante body", "gauntlet's body"}, {"friki", "odd fellow"}, {"skel inv", "summoned skeleton"},
      {"elfo inv espada", "summoned elf swordsman"}, {"elfo wood espada", "wood elf swordsman"},
      {"elfo inv arquero", "summoned elf archer"}, {"elfo wood arquero", "wood elf archer"},
      {"elfo inv maza", "summoned elf maceman"}, {"elfo wood maza", "wood elf maceman"},
      {"elfo inv mago fuego", "summoned elf fire mage"}, {"elfo wood mago fuego", "wood elf fire mage"},
      {"elfo inv mago hielo", "summoned elf ice mage"}, {"elfo wood mago hielo", "wood elf ice mage"},
      {"elfo inv mago blanco", "summoned elf white mage"}, {"elfo wood mago blanco", "wood elf white mage"},
      {"elfo inv healer", "summoned elf healer"}, {"elfo wood healer", "wood elf healer"},
      {"elfo wood grifo", "wood elf griffin"}, {"elfo wood tronco", "wood elf trunk"},
  };
  for (const auto& n : names) {
    const int32_t index = findBichoType(&bichoTypes, n.key, 0);
    if (index >= 0) std::snprintf(bichoTypes.records[index].name2, sizeof bichoTypes.records[index].name2, "%s", n.shown);
  }
}

void genTypes(GenContext& ctx) {
  buildItems();
  buildJoinCheckItems();
  buildCreatureStepItems();
  buildMissileTypes();
  buildFireball();
  buildStartingKit();
  buildLootTypes();
  buildEmptyBottles();
  buildKillItems();
  buildSaveItems();
  buildCommandTypes();
  showLargeEmptyBottle();
  buildStoryItems(addItem(STORY_OIL_ITEM, "aceite de faro", 6));
  buildSais();
  buildStorySais();
  buildBichos();
  buildFireRoomTraps();
  buildPoisonTrap();
  addPetBicho();
  addRisenSkeleton();
  addLootToBichos();
  buildStoryBichos();
  addDeathSplashes();
  buildEffectTypes();
  buildNest();
  buildBossItems();
  buildBossTypes();
  buildLateBossItems();
  buildLateBossTypes();
  buildBellSai();
  buildChapterItems();
  buildChapterSais();
  buildChapterBichos();
  buildQuests();
  // Last of the creature types: the stand-in it places at index 74.
  buildScriptedBossTypes();
  // After it, so that no type index before it moves.
  buildValleySnail();
  buildCellarRat();
  // The hermit's quest counts the rats of his room, which are the cellar's kind.
  questTypes.records[0].needBicho[0] = &bichoTypes.records[findBichoType(&bichoTypes, CELLAR_RAT_TYPE, 1)];
  buildEditorSpells();
  buildCreatureTokens();
  nameSampleCreatures();
  if (!saveItemTypes(&itemTypes, ctx.out("data/itemTypes.bin").c_str())) fail("data/itemTypes.bin");
  if (!saveSaiTypes(&saiTypes, ctx.out("data/saiTypes.bin").c_str())) fail("data/saiTypes.bin");
  if (!saveBichoTypes(&bichoTypes, ctx.out("data/bichoTypes.bin").c_str())) fail("data/bichoTypes.bin");
  if (!saveQuestTypes(&questTypes, ctx.out("data/questTypes.bin").c_str())) fail("data/questTypes.bin");
  writeImageSets(ctx);
  writeTrapImages(ctx);
  writeBossImages(ctx);
  writeLateBossImages(ctx);
  writeScriptedBossImages(ctx);
}

}  // namespace

static GenStep step("30_types", genTypes);
