// Loading, lookups and class queries of the item type database.
#include "game/rules/characters/item_types.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "engine/core/error.h"
#include "engine/files/file.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/spell_impact.h"
#include "game/rules/base/game_state.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/rules/base/game_text.h"
#include "game/rules/world/sai_types.h"

// Holds the item type table and moves it between memory and its file, with one routine,
// exchangeItemType, describing the record for both directions. initItemTypes clears the table and
// loads it; resolveItemTypeTargets must wait until creature and sai types exist, since it turns
// target names into their indices. Lookups scan the records in order and return pointers into the
// table, which item references also use. The remaining functions derive texts, prices, equipment
// groups, levels and stat masks from a record's fields, some of them depending on gameMode.
t_itemTypes itemTypes;

static const char* const ITEM_FILE = "data/itemTypes.bin";
static const char* const ITEM_DAMAGED = "Item database is damaged";

// One at a time, so that a bad index still consumes its four bytes and is reported as such.
static int exchangeRefs(qv_file& file, itemType** refs, int n, t_itemTypes* types) {
  int ok = 1;
  for (int i = 0; i < n; i++)
    ok &= file.exchangePointers(reinterpret_cast<void**>(&refs[i]), types->records, sizeof(itemType), 1,
                                types->count);
  return ok;
}

// The order of these calls is the file layout, so moving, adding or resizing one breaks existing
// files; loadItemTypes checks that each record takes exactly 420 bytes. A bad reference or effect
// kind only clears ok, and the rest of the record is still read.
int exchangeItemType(itemType& r, qv_file& file, t_itemTypes* types) {
  int ok = 1;
  file.exchange(r.id);
  file.exchangeBytes(r.name, ITEM_NAME_SIZE);
  file.exchange(r.motionClass);
  file.exchange(r.textLine);
  file.exchange(r.classWord);
  file.exchange(r.fixedModifier);
  file.exchange(r.subtype);
  file.exchange(r.kind);
  file.exchange(r.level);
  file.exchange(r.levelMulti);
  file.exchange(r.lootMinLevel);
  file.exchange(r.lootMaxLevel);
  file.exchange(r.contentQuantity);
  file.exchange(r.maxStack);
  file.exchange(r.damageType);
  file.exchange(r.hitFactor);
  file.exchange(r.effectId);
  file.exchange(r.wornBodyImage);
  file.exchange(r.maxCharges);
  file.exchange(r.extraAttackDelay);
  file.exchange(r.speed);
  file.exchange(r.passesWalls);
  file.exchange(r.repeats);
  file.exchange(r.castTime);
  file.exchange(r.flightTime);
  file.exchange(r.repeatInterval);
  file.exchange(r.flightFlags);
  file.exchange(r.castFxFlags);
  file.exchange(r.itemFlags);
  file.exchange(r.spellFlags);
  file.exchange(r.layerColour);
  file.exchange(r.glowColour);
  file.exchange(r.useMode);
  file.exchange(r.descriptionLine);
  file.exchange(r.useSound);
  file.exchange(r.hitSound);
  file.exchange(r.swingSound);
  file.exchange(r.pickUpSound);
  file.exchange(r.castSound);
  file.exchange(r.spriteScale);
  file.exchange(r.spreadAngle);
  file.exchangeBytes(r.shortText, ITEM_SHORT_TEXT_SIZE);
  file.exchange(r.unique);
  file.exchange(r.bundleSize);
  file.exchange(r.swingSound2);
  file.exchangeU32s(r.bonusKind, 3);
  file.exchangeU32s(r.bonusMask, 3);
  file.exchangeU32s(r.bonusValue, 3);
  file.exchangeBytes(r.targetName, ITEM_TARGET_NAME_SIZE);
  file.exchange(r.damage);
  file.exchange(r.effectParam1);
  file.exchange(r.effectParam2);
  file.exchange(r.damageClass);
  file.exchange(r.targetRange);
  ok &= exchangeRefs(file, &r.linkedItemType, 1, types);
  ok &= exchangeRefs(file, &r.chargedItemType, 1, types);
  ok &= exchangeRefs(file, &r.containerItemType, 1, types);
  ok &= exchangeRefs(file, &r.priceCurrency, 1, types);
  file.exchange(r.basePrice);
  file.exchange(r.pricePerCharge);
  file.exchange(r.imageIndex);
  file.exchange(r.standOffset);
  file.exchange(r.lieOffset);
  ok &= exchangeRefs(file, r.ingredients, 3, types);
  file.exchangeU32s(r.ingredientAmounts, 3);
  file.exchange(r.droppedMark);
  file.exchange(r.iconIndex);
  file.exchange(r.trailKind);
  file.exchange(r.trailParam1);
  file.exchange(r.trailParam2);
  file.exchange(r.customMap);
  file.exchange(r.wearLimit);
  // Only data just read needs this: the names are later compared as C strings, so a field filled
  // to its last byte must still end in a zero.
  if (file.reading()) {
    r.name[ITEM_NAME_SIZE - 1] = 0;
    r.targetName[ITEM_TARGET_NAME_SIZE - 1] = 0;
    r.shortText[ITEM_SHORT_TEXT_SIZE - 1] = 0;
    // The effect kind indexes the 256-entry magia tables.
    if (r.effectId < 0 || r.effectId >= MAGIA_KINDS) ok = 0;
  }
  return ok;
}

void initItemTypes(t_itemTypes* types) {
  // Taken before the memset below clears both counters. The larger one covers records left by a
  // longer earlier load: with count 10 and recordsRead 40, 40 records are cleared.
  int used = std::clamp(std::max(types->count, types->recordsRead), 0, ITEM_TYPE_MAX);
  std::memset(static_cast<void*>(types->records), 0, sizeof(itemType) * size_t(used));
  // Clears from count to the end of the struct, which covers count, recordsRead and the modifier
  // table; a field placed after count is cleared too, one placed before it is not.
  auto* tail = reinterpret_cast<uint8_t*>(&types->count);
  std::memset(tail, 0, size_t(reinterpret_cast<uint8_t*>(types + 1) - tail));
  loadItemTypes(types);
}

void loadItemTypes(t_itemTypes* types) {
  qv_file file;
  if (!file.openRead(ITEM_FILE)) return;
  if (!crcFileCheck(file.data(), file.size())) appError("%s", ITEM_DAMAGED);
  // Read as unsigned, so a negative count in the file becomes a huge one and fails the single
  // comparison below.
  uint32_t count = file.readU32();
  if (count > uint32_t(ITEM_TYPE_MAX)) appError("%s", ITEM_DAMAGED);
  // References may point forward, so they are checked against the whole count.
  types->count = int32_t(count);
  // Only ever raised here, so it remembers the largest load until initItemTypes clears it.
  types->recordsRead = std::max(types->recordsRead, int32_t(count));
  for (uint32_t i = 0; i < count; i++) {
    int before = file.tell();
    int ok = exchangeItemType(types->records[i], file, types);
    // The size is tested before ok, so a layout that differs from the file is reported as a
    // mismatch rather than as damage.
    if (file.tell() - before != ITEM_TYPE_RECORD_SIZE) appError("itemType load missmatch");
    if (!ok) appError("%s", ITEM_DAMAGED);
  }
  // The file goes on after the last record with 30 rows of 16 values and then the magia block, so
  // these reads must stay in this order.
  for (auto& row : types->modifierAllowed) file.exchangeU32s(row, ITEM_MODIFIER_COLUMNS);
  loadMagiaBlock(file);
  file.close();
}

int saveItemTypes(const t_itemTypes* types, const char* fileName) {
  qv_file file;
  if (!file.openWrite(fileName)) return 0;
  // The exchange routines serve reading as well and so take a non-const table.
  auto* table = const_cast<t_itemTypes*>(types);
  file.writeU32(uint32_t(types->count));
  for (int i = 0; i < types->count; i++) exchangeItemType(table->records[i], file, table);
  for (auto& row : table->modifierAllowed) file.exchangeU32s(row, ITEM_MODIFIER_COLUMNS);
  exchangeMagiaBlock(magiaBlock, file);
  // The checksum covers what precedes it, so it must be appended after the last block;
  // loadItemTypes checks it before reading anything.
  crcFileAppend(file);
  return file.close();
}

// A name that matches nothing leaves effectParam1 as it was loaded. Among creature types the first
// match wins, regardless of case.
void resolveItemTypeTargets(t_itemTypes* types) {
  for (int i = 0; i < types->count; i++) {
    itemType& t = types->records[i];
    if (!t.targetName[0]) continue;
    if (t.effectId == ITEM_EFFECT_SAI_TARGET) {
      int32_t sai = findSaiTypeIndex(&saiTypes, t.targetName);
      if (sai >= 0) t.effectParam1 = sai;
    } else {
      for (int b = 0; b < bichoTypes.count; b++) {
        if (strcasecmp(bichoTypes.records[b].name, t.targetName) == 0) {
          t.effectParam1 = b;
          break;
        }
      }
      // Tested after the creature search, so "spawn" gives -1 even if a creature type has that
      // name.
      if (strcasecmp(t.targetName, "spawn") == 0) t.effectParam1 = -1;
    }
  }
}

// The first record with the id wins; an unknown id gives null, so callers have to check, unlike
// with findItemTypeByName.
itemType* findItemType(t_itemTypes* types, int32_t id) {
  for (int i = 0; i < types->count; i++)
    if (types->records[i].id == id) return &types->records[i];
  return nullptr;
}
itemType* findItemType(int32_t id) { return findItemType(&itemTypes, id); }

itemType* findItemTypeByName(t_itemTypes* types, const char* name) {
  for (int i = 0; i < types->count; i++)
    if (strcasecmp(types->records[i].name, name) == 0) return &types->records[i];
  // No return follows: this path relies on appError not coming back.
  appError("Error: item no encontrado (%s)\n", name);
}
itemType* findItemTypeByName(const char* name) { return findItemTypeByName(&itemTypes, name); }

// Pointer subtraction, so type must point into this same table; a pointer to a copied record gives
// a meaningless index.
int32_t itemTypeIndex(const t_itemTypes* types, const itemType* type) {
  return type ? int32_t(type - types->records) : -1;
}

void clearItemTypeCounters(t_itemTypes* types) {
  for (int i = 0; i < types->count; i++) types->records[i].droppedMark = 0;
}

// Skips part separators, then copies at most size - 1 characters and ends the text. From
// "Sword|Blade|Sharp|old", part 1 gives "Blade" and part 2 "Sharp|old". In "Sword||Sharp" part 1
// is empty, so the result is 0, as for a missing part.
int itemTypeTextPart(const wchar* line, int part, wchar* out, int size) {
  if (size < 1) return 0;
  out[0] = 0;
  if (!line) return 0;
  int at = 0;
  for (int p = 0; p < part; p++) {
    while (line[at] && line[at] != u'|') at++;
    if (!line[at]) return 0;
    at++;
  }
  int n = 0;
  // The description is the rest of the line; the other parts end at the next '|'.
  while (line[at] && (part == 2 || line[at] != u'|') && n < size - 1) out[n++] = line[at++];
  out[n] = 0;
  return n > 0;
}

static const wchar* itemTypeText(const itemType* type, int part, wchar* out) {
  const wchar* line = languageDictios[DICTIO_ITEM_NAMES].getText(type->textLine);
  return itemTypeTextPart(line, part, out, ITEM_TEXT_SIZE) ? out : nullptr;
}

const wchar* itemTypeName(const itemType* type) {
  static wchar text[ITEM_TEXT_SIZE];
  // The result is ignored on purpose: a missing name yields the empty text already in the buffer,
  // never null as with the other two texts.
  itemTypeText(type, 0, text);
  return text;
}

const wchar* itemTypeAltName(const itemType* type) {
  static wchar text[ITEM_TEXT_SIZE];
  return itemTypeText(type, 1, text);
}

const wchar* itemTypeDescription(const itemType* type) {
  static wchar text[ITEM_TEXT_SIZE];
  return itemTypeText(type, 2, text);
}

// A token replaces the currency only in multiplayer, for subtype 15 whose currency is unset or has
// id 9101, and only when the linked type's level is in the table. Level 8, for example, gives 3 of
// type 10002, while level 7 falls back to priceCurrency, which may be null. The price is written
// only in the token case, so the caller must set it beforehand.
itemType* itemTypeForDisplay(itemType* type, int32_t* price) {
  if (gameMode == 0 || type->subtype != 15) return type->priceCurrency;
  if (type->priceCurrency && type->priceCurrency->id != 9101) return type->priceCurrency;
  if (type->linkedItemType) {
    int32_t level = itemTypeLevel(type->linkedItemType);
    int32_t tokenPrice = 0, tokenId = 0;
    switch (level) {
      case 4: tokenPrice = 3; tokenId = 10001; break;
      case 6: tokenPrice = 6; tokenId = 10001; break;
      case 8: tokenPrice = 3; tokenId = 10002; break;
      case 10: tokenPrice = 6; tokenId = 10002; break;
      case 12: tokenPrice = 3; tokenId = 10003; break;
      case 14: tokenPrice = 6; tokenId = 10003; break;
      default: break;
    }
    if (tokenId) {
      if (price) *price = tokenPrice;
      return findItemType(tokenId);
    }
  }
  return type->priceCurrency;
}

// Folds the class word into a slot group. The low four bits are tested first, so 3 and 0x13 both
// give 15, 0x20 gives 240, and 256 is returned as it is.
int32_t itemTypeEquipGroup(const itemType* t) {
  if (t->classWord & 15) return 15;
  if (t->classWord & 240) return 240;
  return t->classWord;
}
int32_t itemTypeWeaponClass(const itemType* t) { return t->classWord & 15; }
// Compares the whole word, so a type with class 3 and any further bit set does not qualify.
bool isClass3Weapon(const itemType* t) { return t->classWord == 3; }
int32_t itemTypeGroupBits(const itemType* t) { return t->classWord & 240; }
bool isClass256(const itemType* t) { return t->classWord == 256; }
bool isClass512(const itemType* t) { return t->classWord == 512; }
// Any of the low eight bits is enough, but 256 and 512 must stand alone: 0x300 is not equippable,
// while 0x101 is, through its low bit.
bool isEquippable(const itemType* t) { return (t->classWord & 255) != 0 || isClass256(t) || isClass512(t); }
bool isEquippableItem(const itemType* t) { return isEquippable(t); }
bool isSubtypeGroup26(const itemType* t) {
  return t->subtype == 26 || t->subtype == 31 || t->subtype == 34 || t->subtype == 41;
}
int32_t itemTypeLevel(const itemType* t) { return gameMode == 0 ? t->level : t->levelMulti; }
// Class 512 needs no level. Types of the listed subtypes that are not unique need only level 1;
// their unique ones, and the other subtypes, need the type's level for the current game mode.
int32_t itemTypeRequiredLevel(const itemType* t) {
  if (isClass512(t)) return 0;
  switch (t->subtype) {
    case 1: case 2: case 3: case 4: case 6: case 10:
      if (t->unique == 0) return 1;
      break;
    default: break;
  }
  return itemTypeLevel(t);
}

// The bits follow no formula (class 1 gives 2, class 4 gives 1), so a shift cannot replace the
// table. Classes 20 and 47 share 256, and an unlisted class gives 0, which matches no bit.
int32_t weaponClassStatMask(int32_t c) {
  switch (c) {
    case 1: return 2;
    case 2: return 8;
    case 3: return 4;
    case 4: return 1;
    case 6: return 32;
    case 7: return 0x20000;
    case 10: return 16;
    case 18: return 64;
    case 19: return 128;
    case 20: case 47: return 256;
    case 21: return 8192;
    case 22: return 0x10000;
    case 24: return 2048;
    case 25: return 4096;
    case 51: return 0x8000;
    default: return 0;
  }
}

// Types 1 to 9 give 1 << (d - 1), so 6 gives 32. Beyond them 15 shares 256 with 9, 17 shares 4
// with 3, and 10 to 13 have no bit. These values are numbered separately from those of
// weaponClassStatMask: 1 gives 1 here but 2 there.
int32_t damageTypeStatMask(int32_t d) {
  switch (d) {
    case 1: return 1;
    case 2: return 2;
    case 3: case 17: return 4;
    case 4: return 8;
    case 5: return 16;
    case 6: return 32;
    case 7: return 64;
    case 8: return 128;
    case 9: case 15: return 256;
    case 14: return 8192;
    case 16: return 0x8000;
    case 18: return 0x20000;
    default: return 0;
  }
}
