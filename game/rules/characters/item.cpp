// Item instances: creation with random loot and modifiers, the display name, launching, motion
// and landing in a room, the room's item passes, multiplayer loot sharing and the "ITEM" chunk.
#include "game/rules/characters/item.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/error.h"
#include "engine/core/random.h"
#include "engine/files/file.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/room_pass.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/base/game_words.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/base/game_text.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/item_flight.h"
#include "game/rules/world/world_map.h"

// Creates items, moves them through a room and writes them to the save file. initItem fills a
// fresh item and, for a loot placeholder, lets randomizeItem replace it with a real type suited to
// the room's level. In a room pass simulateRoomItems moves, lands and stacks items, while
// updateThrownItems reacts to what their hit zones struck and removes those marked ITEM_GONE. A
// flying item and its hit zone are tied together by attackId, so a new id makes the rest of a
// flight a new attack. Saving and loading go through one exchange routine, which keeps the two
// field orders the same.
uint8_t itemUseStateByte(const item*) { return 0; }

namespace {

// Item type flags (itemFlags) and class words read here.
constexpr int32_t FLAG_EXACT_LEVEL = 2;
constexpr int32_t FLAG_NEVER_SAVED = 4;
// randomizeItem sets droppedMark on a chosen type with this flag, and isLootCandidate refuses
// marked types from then on.
constexpr int32_t FLAG_DROPS_ONCE = 32;
constexpr int32_t FLAG_ONE_IN_PLAY = 64;
constexpr int32_t FLAG_KEEPS_SIDE = 0x100;
constexpr int32_t FLAG_SPECIAL_HIT = 0x400;
constexpr int32_t FLAG_UNIQUE = 0x8000;
constexpr int32_t FLAG_RECHARGING = 0x200000;
// Same value as FLAG_RECHARGING but a bit of another word: this one is read from classWord, that
// one from itemFlags. Mixing up the two words would compile without complaint.
constexpr int32_t CLASS_NEVER_PICKED = 0x200000;
constexpr int32_t CLASS_THROWN = 4096;
constexpr int32_t CLASS_NAMED_AFTER_LINK = 0x400000;
constexpr int32_t LOOT_NEVER = 128;
// Attack flags of a flight and of its hit zone.
constexpr uint32_t ATTACK_MAY_HIT = 1;
constexpr uint32_t ATTACK_SPLITS = 0x8000;
constexpr uint32_t ATTACK_BURST = 0x20000;
constexpr uint32_t ATTACK_RETURNS = 0x200000;
// The special-hit code of zones of types with FLAG_SPECIAL_HIT.
constexpr int32_t SPECIAL_HIT_CODE = 17;
constexpr int32_t SIDE_NEUTRAL = 3;
constexpr int SOUND_RANGE_LAUNCH = 500;
constexpr int SOUND_RANGE_LAND = 400;
// A splitting weapon adds its second piece only while the bag holds fewer items than this.
constexpr int ROOM_ITEMS_SPLIT_MAX = 511;
constexpr float MERGE_DISTANCE = 8.0f;
constexpr int KIND13_TRIES = 100;

bool isUnique(const itemType* t) { return t->unique != 0 || (t->itemFlags & FLAG_UNIQUE) != 0; }
bool hasWeaponBits(const itemType* t) { return (t->classWord & 15) != 0; }
// Spread items behave differently in several places: they turn neutral unless flagged otherwise,
// their hit factor drops, and their hit zone may strike 999 times instead of once.
bool isSpread(const itemType* t) { return t->subtype == 17 || t->subtype == 50; }

bool bagHoldsType(const bag* b, int32_t id) {
  for (int i = 0; i < b->count; i++)
    if (b->items[i].type && b->items[i].type->id == id) return true;
  return false;
}

// A type of that id in any loaded room's items or any character's bag.
bool heldInRoomsOrBags(int32_t id) {
  for (int i = 0; i < rooms.count; i++)
    if (bagHoldsType(&rooms.slots[i].items, id)) return true;
  for (int i = 0; i < protas.count; i++)
    if (bagHoldsType(&protas.records[i].items, id)) return true;
  return false;
}

// The loot level of the room being simulated; 0 outside a room's step.
int32_t currentLootLevel() {
  if (!curRoom) return 0;
  const room& r = *curRoom;
  // The coordinates are checked before they form an index into the world map. Level 0 makes
  // randomizeItem fall back to gold for nearly every placeholder.
  if (r.x < 0 || r.x >= MAP_ROOMS_X || r.y < 0 || r.y >= MAP_ROOMS_Y || r.z < 0 || r.z >= MAP_LEVELS) return 0;
  return roomLevel(theWorldMap.rooms[roomIndex(r.x, r.y, r.z)]);
}

// A double that truncates to a 64-bit integer without overflow (a damaged position stays finite).
int64_t truncate64(double v) {
  if (!std::isfinite(v)) return 0;
  // The limit of 1e15 lies below 2^53, so it is exact as a double and converts to a 64-bit integer
  // without overflow.
  v = std::clamp(v, -1e15, 1e15);
  return int64_t(v);
}

// A room pixel as an integer; far-off or broken values stay in range.
int32_t pixelOf(float v) {
  // Written as a negated comparison so that a value that is not a number lands here as well;
  // casting such a value to an integer would be undefined.
  if (!(v > -1e6f)) return -1000000;
  if (v > 1e6f) return 1000000;
  return int32_t(v);
}

void becomeType(item* it, int32_t id) {
  itemType* type = findItemType(id);
  if (type) initItem(it, type, it->x, it->y);
}

// 9022: one of the lost items comes back.
void takeLostItem(item* it) {
  if (lostItems.count <= 0 || !lostItems.items) {
    becomeType(it, ITEM_TYPE_TOKEN);
    return;
  }
  // Picks a random stack and takes one unit from it. The copy brings the lost item's modifier and
  // quality along, while place and state stay those of the placeholder.
  int k = std::rand() % lostItems.count;
  item& entry = lostItems.items[k];
  float x = it->x, y = it->y;
  int32_t state = it->state;
  *it = entry;
  it->quantity = 1;
  it->x = x;
  it->y = y;
  it->state = state;
  it->lastSentIndex = -1;
  // The stack shrinks in the list itself, and an emptied one is closed up so that the entries stay
  // contiguous for the next random pick.
  if (--entry.quantity <= 0) {
    std::memmove(&lostItems.items[k], &lostItems.items[k + 1], size_t(lostItems.count - k - 1) * sizeof(item));
    lostItems.count--;
  }
}

// The rule each placeholder adds to the candidates.
bool placeholderRule(int32_t p, const itemType& t) {
  switch (p) {
    case 9015: return t.subtype == 1 || t.subtype == 2 || t.subtype == 3;
    case 9014: return t.subtype == 11;
    case 9020: return t.subtype == 6;
    case 9036: return t.subtype == 7;
    case 9019: return t.id == ITEM_TYPE_TOKEN;
    case 9002: return (t.classWord & CLASS_THROWN) != 0;
    case 9004: return !isClass512(&t) && t.subtype != 34 && t.subtype != 36;
    case 9010: return isClass512(&t);
    case 9038: return isClass512(&t) && isUnique(&t);
    case 9005: return t.subtype == 15;
    case 9006: case 9007: case 9008: case 9009: {
      // The placeholder id picks the school by its distance from 9006: 9008 gives index 2, so only
      // books linked to an item of subtype 20 pass.
      static const int32_t schools[] = {18, 19, 20, 22};
      return t.subtype == 15 && t.linkedItemType && t.linkedItemType->subtype == schools[p - 9006];
    }
    case 9011: return t.subtype == 30;
    case 9013: return t.id == 7244 || t.id == 7245;
    case 9012: return t.subtype == 35;
    default: return true;
  }
}

// A type must pass every test in turn, and each placeholder id adds its own demands to the common
// ones. randomizeItem calls this for each item type at each level it tries.
bool isLootCandidate(const itemType& t, const itemType& p, int32_t level) {
  const int32_t pid = p.id;
  if (t.classWord & ITEM_CLASS_LOOT_PLACEHOLDER) return false;  // a placeholder never yields another
  if (t.lootMinLevel == 0 && t.subtype != 36) return false;
  // Both ends of the range count: a type with levels 3 to 6 can drop at 3 and at 6, but not at 7.
  if (t.lootMinLevel > level || level > t.lootMaxLevel) return false;
  const bool weapon = hasWeaponBits(&t);
  if ((pid == 9000 || pid == 9003 || pid == 9018) &&
      !(weapon && t.subtype != 11 && t.subtype != 6 && t.subtype != 7 && t.lootMinLevel != 0))
    return false;
  if (!placeholderRule(pid, t)) return false;
  if (pid == 9017 && !(weapon && t.subtype != 11 && t.subtype != 6 && t.lootMinLevel != 0)) return false;
  if ((pid == 9016 || pid == 9021) && t.subtype != 42) return false;
  // Books come only from placeholders whose name contains this word, whatever their id. Renaming
  // such a placeholder in the data would cut books out of its loot.
  if (t.subtype == 15 && !std::strstr(p.name, "libro")) return false;
  const bool pvp = gameMode != 0 && gameWords->mp_pvp != 0;
  if (t.useMode == 7 && !pvp) return false;
  if (pid == 9024 && t.useMode != 7) return false;
  if (pid == 9023 && !((t.itemFlags & FLAG_EXACT_LEVEL) && itemTypeLevel(&t) == level)) return false;
  if (gameMode != 0) {
    // Here the name's beginning selects the rule, and the book's level must equal the
    // placeholder's own. The room's level range above still applies as well.
    if (std::strncmp(p.name, "libro nivel", 11) == 0 && !(t.subtype == 15 && itemTypeLevel(&t) == itemTypeLevel(&p)))
      return false;
    if (std::strncmp(p.name, "receta nivel", 12) == 0 && !(t.subtype == 37 && itemTypeLevel(&t) == itemTypeLevel(&p)))
      return false;
  }
  if (pid == 9035 && !(t.id >= 5000 && t.id <= 5007)) return false;
  if (t.droppedMark != 0) return false;
  if (pid == 9039 && !(t.itemFlags & 0x800)) return false;
  if (pid == 9040 && !(t.itemFlags & 0x1000)) return false;
  if (pid == 9041 && !(t.itemFlags & 0x40000000)) return false;
  if ((t.spellFlags & LOOT_NEVER) || t.customMap != 0) return false;
  // This test walks the items of every loaded room and every character, so it stands last and runs
  // only for types that have passed everything else.
  if ((t.itemFlags & FLAG_ONE_IN_PLAY) && heldInRoomsOrBags(t.id)) return false;
  return true;
}

}  // namespace

// ---- creation ----

void initItem(item* it, itemType* type, float x, float y) {
  // Everything is zeroed first, so only fields with another starting value are set below. Whatever
  // the item held before is lost; callers that want to keep a value must save it beforehand.
  std::memset(it, 0, sizeof *it);
  it->type = type;
  it->quantity = 1;
  it->broughtQuantity = 0;
  it->lastSentIndex = -1;
  it->quality = 90 + std::rand() % 20;
  it->flightP2 = type ? type->flightTime : 0;
  it->x = x;
  it->y = y;
  // For a placeholder this call replaces the type and runs initItem again for the chosen one.
  // Charges are set afterwards so that they match the final type.
  randomizeItem(it);
  it->charges = it->type ? it->type->maxCharges : 0;
}

int32_t randomTableAt(int64_t seed) {
  int64_t k = seed % RANDOM_TABLE_SIZE;
  // The remainder of a negative seed is negative in C++, so the table size is added: a seed of -1
  // picks the last entry.
  if (k < 0) k += RANDOM_TABLE_SIZE;
  return randomTable[size_t(k)];
}

// The same place in the same world gives the same seed, so loot can be repeated. Room 3, 2, 1 with
// world value 0 gives (1 * 16 + 2) * 16 + 3 = 291; at x 10 and y 20 this grows by 164130 and 2860
// to 167281.
int64_t lootPlaceSeed(int32_t roomX, int32_t roomY, int32_t roomZ, int32_t worldSeed, float x, float y) {
  int64_t s0 = (int64_t(roomZ) * 16 + roomY) * 16 + roomX + worldSeed;
  int64_t s1 = truncate64(double(s0) + double(x) * 16413.0);
  return truncate64(double(s1) + double(y) * 143.0);
}

// Stirs the position in again with other factors, so the modifier does not hang on the same table
// entry as the type. Place seed 167281 at x 10 and y 20 gives 167281 + 130 + 2420 = 169831.
int64_t lootModifierSeed(int64_t placeSeed, float x, float y) {
  return truncate64(double(truncate64(double(placeSeed) + double(x) * 13.0)) + double(y) * 121.0);
}

void chooseRandomModifier(item* it, int64_t seed) {
  // The category is a column of modifierAllowed. Subtypes not listed keep 0, which skips the
  // search and leaves the item without a modifier.
  int32_t category = 0;
  switch (it->type ? it->type->subtype : 0) {
    case 4: category = 1; break;
    case 1: category = 2; break;
    case 3: category = 4; break;
    case 2: category = 6; break;
    case 10: category = 8; break;
    case 6: category = 9; break;
    case 7: category = 10; break;
    case 11: category = 11; break;
    default: break;
  }
  it->modifier = 0;
  // The candidates repeat every 18 attempts, so the first 18 decide.
  for (int a = 0; category != 0 && a < 18; a++) {
    // Starts at a seeded modifier and tries the next ones in a circle of 1 to 18. A table value of
    // 40 starts at 40 % 18 + 1 = 5, then 6, and after 18 comes 1.
    int32_t m = (randomTableAt(seed) + a) % 18 + 1;
    if (itemTypes.modifierAllowed[m][category]) {
      it->modifier = m;
      break;
    }
  }
  // Quality becomes 102 to 109, the upper part of the 90 to 109 that initItem rolls, and it is set
  // even if no modifier was allowed.
  it->quality = 102 + (randomTableAt(seed + 1) & 7);
}

void chooseBookModifier(item* it, int64_t seed) {
  // Book modifiers form a separate range, 30 to 48, with no test against the allowed table. A
  // table value of 40 gives 40 % 19 + 30 = 32.
  it->modifier = randomTableAt(seed) % 19 + 30;
  it->quality = 102 + (randomTableAt(seed + 1) & 7);
}

// Changes only placeholders; any other item returns at once. That also ends the recursion through
// initItem, because isLootCandidate never lets another placeholder be chosen.
void randomizeItem(item* it) {
  itemType* placeholder = it->type;
  if (!placeholder || !(placeholder->classWord & ITEM_CLASS_LOOT_PLACEHOLDER)) return;
  const int32_t pid = placeholder->id;
  if (pid == 9022) {
    takeLostItem(it);
    return;
  }
  bool enchant = false, book = false;
  const int roll = std::rand() % 100;
  switch (pid) {
    case 9003: enchant = true; break;
    case 9018: book = true; break;
    case 9000:
    case 9020:
      // A roll of 95 to 99 enchants, so 5 in 100. The second roll is made only when the first
      // fails: 20 percent of the other 95 gives a book modifier in 19 of 100 cases. The two never
      // occur together.
      enchant = roll >= 95;
      if (!enchant) book = std::rand() % 100 >= 80;
      break;
    case 9017:
      enchant = roll >= 95;
      if (!enchant) book = std::rand() % 100 >= 85;
      break;
    case 9004:
      enchant = roll >= 95;
      if (!enchant) book = std::rand() % 100 >= 50;
      break;
    default: break;
  }
  const int32_t level = pid == 9041 ? 1 : currentLootLevel();
  if (level < 1) {
    becomeType(it, ITEM_TYPE_GOLD);
    return;
  }
  static itemType* candidates[LOOT_CANDIDATE_MAX];
  int count = 0;
  // When nothing fits the room's level, the next lower one is tried, down to 1. The search stops
  // at the first level with a candidate, so lower levels are not mixed in.
  for (int32_t l = level; l >= 1 && count == 0; l--) {
    for (int i = 0; i < itemTypes.count; i++) {
      itemType& t = itemTypes.records[i];
      if (!isLootCandidate(t, *placeholder, l)) continue;
      if (count >= LOOT_CANDIDATE_MAX) appError("se pasa de la lista");
      candidates[count++] = &t;
    }
  }
  if (count == 0) {
    becomeType(it, ITEM_TYPE_GOLD);
    return;
  }
  const float x = it->x, y = it->y;
  itemType* chosen;
  int64_t seed;
  // With gameMode other than 0 the choice is plainly random. Otherwise it comes from the place, so
  // the same spot yields the same item as long as the candidate list is the same.
  if (gameMode != 0) {
    chosen = candidates[std::rand() % count];
    seed = std::rand() % 1000;
  } else {
    int32_t rx = curRoom ? curRoom->x : 0, ry = curRoom ? curRoom->y : 0, rz = curRoom ? curRoom->z : 0;
    int64_t s = lootPlaceSeed(rx, ry, rz, worldRandomValue, x, y);
    chosen = candidates[randomTableAt(s) % count];
    seed = lootModifierSeed(s, x, y);
  }
  initItem(it, chosen, x, y);
  if (chosen->itemFlags & FLAG_DROPS_ONCE) chosen->droppedMark = 1;
  const bool weapon = hasWeaponBits(chosen);
  // Modifiers are applied after initItem, which would have reset them. Enchanting takes hold only
  // on types with weapon bits, and a book modifier also excludes subtype 11.
  if (enchant && weapon) chooseRandomModifier(it, seed);
  if (book && weapon && chosen->subtype != 11) chooseBookModifier(it, seed);
}

// ---- names and queries ----

const wchar* itemDisplayName(const item* it) {
  // The text lives in one static buffer that the next call overwrites, so a caller who needs two
  // names at once must copy the first.
  static wchar text[2 * ITEM_TEXT_SIZE + 2];
  text[0] = 0;
  const itemType* t = it->type;
  if (!t) return text;
  if (t->subtype == 15 && t->linkedItemType) {
    const int32_t school = t->linkedItemType->subtype;
    const prota* reader = currentProta ? currentProta : players.count > 0 ? players.seats[0].protaPtr : nullptr;
    // For a reader whose skill for this school is 255, a text for the school replaces the book's
    // name. Without a current character, the first seat's character is the reader.
    if (reader && school >= 18 && school <= 26 && skillOfDamageClass(reader, school) == 255) {
      wcopy(text, int(sizeof text / sizeof text[0]), gameText(DICTIO_ERROR, 18 + (school - 18)));
      return text;
    }
  }
  if ((t->classWord & CLASS_NAMED_AFTER_LINK) && t->linkedItemType) {
    wcopy(text, int(sizeof text / sizeof text[0]), itemTypeName(t->linkedItemType));
    return text;
  }
  if (it->modifier == 0 || isUnique(t) || t->fixedModifier != 0) {
    wcopy(text, int(sizeof text / sizeof text[0]), itemTypeName(t));
    return text;
  }
  static wchar name[ITEM_TEXT_SIZE];
  wcopy(name, ITEM_TEXT_SIZE, itemTypeName(t));
  const wchar* modifier = gameText(DICTIO_BONUS, it->modifier);
  const bool modifierFirst = languageIndex == 7 || languageIndex == 9 || languageIndex == 12 || languageIndex == 15;
  if (modifierFirst)
    wformat(text, int(sizeof text / sizeof text[0]), u"%s %s", modifier, name);
  else
    wformat(text, int(sizeof text / sizeof text[0]), u"%s %s", name, modifier);
  return text;
}

bool isItemPickable(const item* it) {
  if (it->state == ITEM_FLYING || !it->type) return false;
  const itemType* t = it->type;
  if (t->classWord == CLASS_NEVER_PICKED) return false;
  // The class word is compared whole, not by bit: a type that is exactly this class is refused
  // except for three ids, while one with further bits set can be picked up.
  if (t->classWord == CLASS_THROWN) return t->id == 2310 || t->id == 2340 || t->id == 2341;
  return true;
}

// Returns the first match in bag order, not the nearest one. Owner 0 on an item means that anyone
// may have it.
item* findItemAt(item* items, int32_t count, int32_t x, int32_t y, int32_t width, int pickableOnly, uint32_t owner) {
  for (int i = 0; i < count; i++) {
    item& it = items[i];
    int32_t column = int32_t(it.x);
    int64_t dx = int64_t(column) - x;
    if (dx <= -width || dx >= width) continue;
    // The item may lie up to 40 pixels above y but not below it: for y 200, a height of 160 is too
    // far and 200 itself still counts.
    if (!(float(y) - 40.0f < it.y && it.y <= float(y))) continue;
    if (it.owner != 0 && it.owner != owner) continue;
    if (pickableOnly && !isItemPickable(&it)) continue;
    return &it;
  }
  return nullptr;
}

// ---- launching ----

namespace {

// These four helpers prefer the room that owns the bag and fall back to the current pass's room,
// so items can be thrown in a room other than the one being simulated.
hitZoneList* zonesOf(const bag* b) { return b && b->owner ? &b->owner->hitZones : curHitZones; }
roomBichoList* bichosOf(const bag* b) { return b && b->owner ? &b->owner->bichos : currentRoomBichos; }
Registro* registroOf(const bag* b) { return b && b->owner ? &b->owner->registro : curRegistro; }
const roomTerrain* terrainOf(const bag* b) { return b && b->owner ? &b->owner->terrain : currentTerrain; }

uint32_t newAttackId(hitZoneList* zones) { return zones ? uint32_t(nextHitZoneId(zones)) : 0; }

void queueItemSound(int32_t sound, float x, float y, int range) {
  if (curSoundEvents && sound > 0) queueSoundEvent(curSoundEvents, sound, pixelOf(x), pixelOf(y), range);
}

// Kind 13: a free floor tile near a random creature of the room, or none.
bool findDropCell(const bag* b, float x, float y, float* outX, float* outY) {
  roomBichoList* list = bichosOf(b);
  const roomTerrain* terrain = terrainOf(b);
  if (!list || list->count <= 0 || !terrain) return false;
  for (int attempt = 0; attempt < KIND13_TRIES; attempt++) {
    const bicho* near = list->bichos[std::rand() % list->count];
    if (!near) continue;
    // Tries a column up to 4 tiles to either side of the creature and a row from 3 above to 1
    // below it.
    int col = int(near->x / 16.0f) + std::rand() % 9 - 4;
    int row = int(near->y / 16.0f) + std::rand() % 5 - 3;
    if (col < 0 || col >= ROOM_TILE_COLS || row < 0 || row + 2 >= ROOM_TILE_ROWS) continue;
    // The tile must be free with floor right beneath it. More than 60 pixels away on either axis,
    // the tile below that floor must be solid too, so thin floors serve only close to the thrower.
    if (tileAt(*terrain, col, row) || !tileAt(*terrain, col, row + 1)) continue;
    // The point is the middle of the tile's lower edge: column 5 and row 3 give x 88 and y 64.
    float cx = float(col * 16 + 8), cy = float(row * 16 + 16);
    bool close = std::fabs(cx - x) <= 60.0f && std::fabs(cy - y) <= 60.0f;
    if (close || tileAt(*terrain, col, row + 2)) {
      *outX = cx;
      *outY = cy;
      return true;
    }
  }
  return false;
}

}  // namespace

// Places a new item in the bag and sends it flying; null when the item could not be given. The
// common values are set first and the motion class then overrides some, so its cases must stay
// after them.
item* spawnMovingItem(bag* items, const char* typeName, int32_t x, int32_t y, int32_t facing, uint32_t throwerId,
                      int silent) {
  item* it = giveItemByName(items, typeName, float(x), float(y), 1);
  if (!it) return nullptr;
  const itemType* t = it->type;
  hitZoneList* zones = zonesOf(items);
  Registro* reg = registroOf(items);
  it->state = ITEM_FLYING;
  it->direction = facing;
  it->vx = t->speed * float(facing);
  it->hitPower = float(t->damage);
  it->hitValue = t->effectParam1;
  it->flightP1 = 0;
  it->attackFlags |= ATTACK_MAY_HIT;
  it->attackId = newAttackId(zones);
  // flightP3 and flightP4 are the width and height of the hit box that updateItemFlight builds. A
  // width of 0 would make the flight hit nothing.
  it->flightP3 = 20;
  it->flightP4 = 6;
  it->throwerId = throwerId;
  roomBichoList* bichos = bichosOf(items);
  // The side comes from the thrower's team when the thrower is found in the room; otherwise the
  // item is neutral.
  const bicho* thrower = bichos && throwerId ? getRoomBicho(bichos, throwerId, 0) : nullptr;
  it->side = thrower ? thrower->team : SIDE_NEUTRAL;
  if (isSpread(t) && !(t->itemFlags & FLAG_KEEPS_SIDE)) it->side = SIDE_NEUTRAL;
  if (!silent && t->damageType != 6) queueItemSound(t->swingSound, it->x, it->y, SOUND_RANGE_LAUNCH);
  const float dir = float(facing);
  switch (t->motionClass) {
    case 2:
      // The height snaps to a fixed line within its 80-pixel band: y 200 gives 2 * 80 + 50 = 210.
      it->y = float((y / 80) * 80 + 50);
      it->flightP3 = 30;
      it->flightP4 = 60;
      it->flightP1 = 999.0f;
      break;
    case 5:
      it->x += 20.0f * dir;
      it->flightP2 = 3.0f;
      break;
    case 3:
    case 10:
      it->flightP2 = 1.6f;
      it->flightP3 = 10;
      it->flightP4 = 30;
      it->x += 10.0f * dir;
      it->vy = 10.0f * std::cos(gameTime * 90.0f);
      if (t->motionClass == 10) recordFxShard(reg, it->x, it->y, 10.0f * dir, 0, -6.0f * dir, 0);
      break;
    case 13: {
      float cx, cy;
      // Without a free tile the item stays where it was thrown from, and the burst still shows
      // there.
      if (findDropCell(items, it->x, it->y, &cx, &cy)) {
        it->x = cx;
        it->y = cy;
      }
      it->flightP2 = 1.6f;
      it->flightP3 = 30;
      it->flightP4 = 60;
      recordFxFireBurst(reg, it->x, it->y + 32.0f);
      break;
    }
    case 4:
      it->flightP2 = 1.6f;
      it->flightP3 = 30;
      it->flightP4 = 60;
      recordFxFireBurst(reg, it->x, it->y + 32.0f);
      break;
    case 11: {
      int32_t sign = it->vx < 0 ? -1 : 1;
      recordFxLaunchGlow(reg, it->x, it->y, sign);
      it->x += 16.0f * float(sign);
      it->flightP2 = 1.5f;
      it->flightP1 = randomUpTo(0.1f) + 0.05f;
      break;
    }
    default: break;
  }
  return it;
}

// ---- motion ----

void landItem(item* it, int how) {
  const itemType* t = it->type;
  if (!t) return;
  if (how == 1 && (it->attackFlags & ATTACK_MAY_HIT))
    recordFxLight(curRegistro, it->x, it->y, 1.5f, float(t->glowColour), 100.0f);
  if (t->subtype == 12) {
    // The last movement is undone, so the item lies just before the obstacle and not inside it.
    it->x -= it->vx * gameDt;
    it->y -= it->vy * gameDt;
    it->state = ITEM_LYING;
  } else if (t->subtype == 13 && how == 0) {
    // The item is fixed at the edge of its tile: at x 100, moving right gives 96 and moving left
    // gives 96 + 22 = 118. simulateRoomItems then turns the stuck state into a fixed one.
    it->x = float(pixelOf(it->x) / 16 * 16 + (it->vx < 0 ? 22 : 0));
    it->state = ITEM_STUCK;
  } else if (t->damageType == 6 && how != 1) {
    it->state = ITEM_GONE;
  } else {
    queueItemSound(t->castSound, it->x, it->y, SOUND_RANGE_LAND);
    it->state = ITEM_GONE;
  }
}

void updateItemFlight(item* it, const roomTerrain*) {
  const itemType* t = it->type;
  int32_t flags = moveFlying(&it->x, &it->y, &it->vx, &it->vy, t, &it->flightP1, &it->flightP2, &it->state,
                             &it->flightP3, &it->flightP4, it->direction);
  hitZoneList* zones = curHitZones;
  // The flight after a bounce counts as a new attack, so it is not confused with the hits made
  // before it.
  if (flags & FLIGHT_BOUNCED) it->attackId = newAttackId(zones);
  if (it->flightP3 != 0 && zones) {
    // The box is centred on the item: width 20 and height 6 at x 100, y 50 cover 90 to 110 and 47
    // to 53.
    const int32_t halfW = it->flightP3 / 2, halfH = it->flightP4 / 2;
    const bool spread = isSpread(t);
    float factor = spread && t->damageType != 4 ? 0.2f : 1.0f;
    // A factor set on the type replaces the default of 0.2 for spread items and 1 for the rest; 0
    // means that none is set.
    if (t->hitFactor != 0) factor = t->hitFactor;
    if (t->motionClass == 15) it->attackFlags |= ATTACK_BURST;
    const int32_t mode = t->motionClass == 1 ? 1 : spread ? 2 : 0;
    hitZone* zone = addHitZone(zones, int32_t(it->attackId), pixelOf(it->x - float(halfW)), pixelOf(it->y - float(halfH)),
                               pixelOf(it->x + float(halfW)), pixelOf(it->y + float(halfH)), pixelOf(it->hitPower),
                               t->damageType, t->effectId, it->hitValue, t->effectParam2, factor, spread ? 999 : 1,
                               it->throwerId, mode, it->direction, 0, 0, t->hitSound, it->attackFlags);
    if (zone) {
      zone->projectileType = it->type;
      if ((spread && !(t->itemFlags & FLAG_KEEPS_SIDE)) || it->side == SIDE_NEUTRAL) zone->side = SIDE_NEUTRAL;
      if (t->itemFlags & FLAG_SPECIAL_HIT) zone->weaponSpecial = SPECIAL_HIT_CODE;
    }
  }
  if (flags & FLIGHT_HIT) {
    if (hitZone* zone = zones ? findHitZone(zones, int32_t(it->attackId)) : nullptr)
      hitZoneImpactEffects(zone, it->x, it->y, 0, it->throwerId, 1);
  }
  // The wall is handled last, after the hit zone is placed, so an item can still strike something
  // in the step in which it lands.
  if (flags & FLIGHT_WALL) landItem(it, 0);
}

void updateRoomItem(item* it, const roomTerrain* tiles) {
  if (!it->type || it->state == ITEM_GONE) return;
  // A broken position (not a number) is outside too.
  if (!(it->x >= 0 && it->x <= ITEM_ROOM_RIGHT && it->y >= 0 && it->y <= ITEM_ROOM_BOTTOM)) {
    // With gameMode 0, items lying or falling when they leave the room go to the lost list, from
    // which takeLostItem can bring them back. Flying ones simply vanish.
    if (gameMode == 0 && (it->state == ITEM_LYING || it->state == ITEM_FALLING)) addToItemList(&lostItems, it, 1);
    it->state = ITEM_GONE;
    return;
  }
  if (it->type->subtype == 39) it->state = ITEM_FLYING;
  if (it->state == ITEM_FLYING) {
    updateItemFlight(it, tiles);
    return;
  }
  if (it->state == ITEM_FIXED) return;
  if (!it->type->passesWalls && tiles && tileAt(*tiles, int(it->x / 16.0f), int(it->y / 16.0f))) {
    // Only a falling item becomes landed, which makes simulateRoomItems try to stack it. One that
    // already lay still stays lying and is not stacked again each step.
    it->state = it->state == ITEM_FALLING ? ITEM_LANDED : ITEM_LYING;
    // The height moves up to the top of the tile: y 205 lies in row 12 and becomes 192. That is
    // still inside the tile, so the item rests there on the next step.
    it->y = float(int(it->y / 16.0f) * 16);
    return;
  }
  it->state = ITEM_FALLING;
  // The step is limited to 14 pixels, less than a tile's 16, so a fast item cannot drop through a
  // floor one tile thick.
  it->y += std::clamp(it->vy * gameDt, -14.0f, 14.0f);
  it->vy += gameDt * 1000.0f;
}

namespace {

// A settled item joins the stacks of its type and owner around it; true when it was used up and
// left the bag.
bool mergeSettled(bag* b, int index) {
  item* it = &b->items[index];
  const itemType* t = it->type;
  if (!t || isUnique(t) || t->maxStack <= 0) return false;
  for (int j = 0; j < b->count && it->quantity > 0; j++) {
    item& other = b->items[j];
    if (j == index || other.type != t || other.owner != it->owner) continue;
    if (other.state == ITEM_FLYING || other.state == ITEM_GONE) continue;
    if (std::fabs(other.x - it->x) > MERGE_DISTANCE || std::fabs(other.y - it->y) > MERGE_DISTANCE) continue;
    if (other.quantity >= t->maxStack) continue;
    // Moves as much as fits: with a limit of 10, a stack of 7 and 5 settling, 3 go over and 2
    // remain to look for another stack.
    int32_t taken = std::min(it->quantity, t->maxStack - other.quantity);
    other.quantity += taken;
    it->quantity -= taken;
    other.lastSentState = -1;
    it->lastSentState = -1;
  }
  if (it->quantity > 0) return false;
  removeItemFromBag(b, it, 0);
  return true;
}

void rememberAttackId(roomBichoList* bichos, uint32_t targetId, uint32_t attackId) {
  bicho* target = bichos && targetId ? getRoomBicho(bichos, targetId, 0) : nullptr;
  // The target keeps a fixed number of attack ids. When the list is full the new one is not
  // recorded, and entries already there are left alone.
  if (!target || target->takenAttackCount >= BICHO_TAKEN_ATTACKS || target->takenAttackCount < 0) return;
  target->takenAttackIds[target->takenAttackCount] = attackId;
  target->takenAttackTimers[target->takenAttackCount] = 1.0f;
  target->takenAttackCount++;
}

// One piece of a splitting weapon: turned by the angle, at the type's speed, weaker.
void turnPiece(item* piece, float degrees, hitZoneList* zones) {
  float angle = angleOfVector(piece->vx, piece->vy) * 180.0f / GAME_PI + degrees;
  float radians = angle * GAME_PI / 180.0f;
  piece->angle = angle;
  piece->vx = piece->type->speed * std::cos(radians);
  piece->vy = piece->type->speed * std::sin(radians);
  piece->attackId = newAttackId(zones);
  // The split flag is removed so that a piece does not split again at its next hit. Its hitValue
  // falls to a quarter, 20 to 5, while hitPower stays the same.
  piece->attackFlags &= ~ATTACK_SPLITS;
  piece->hitValue /= 4;
}

}  // namespace

void simulateRoomItems(bag* b) {
  const roomTerrain* tiles = terrainOf(b);
  for (int i = 0; i < b->count;) {
    item* it = &b->items[i];
    updateRoomItem(it, tiles);
    bool settled = false;
    // Landed and stuck last only until this point: they become lying and fixed in the same step,
    // and merely signal that the item has just come to rest.
    if (it->state == ITEM_LANDED) {
      it->state = ITEM_LYING;
      settled = true;
    } else if (it->state == ITEM_STUCK) {
      it->state = ITEM_FIXED;
      settled = true;
    }
    // A used-up item leaves its slot to the next one, which is taken next.
    if (settled && mergeSettled(b, i)) continue;
    i++;
  }
  // Empty items are only marked here; updateThrownItems takes them out of the bag.
  for (int i = 0; i < b->count; i++)
    if (b->items[i].type && b->items[i].type->id == ITEM_TYPE_EMPTY) b->items[i].state = ITEM_GONE;
}

void updateThrownItems(bag* b) {
  hitZoneList* zones = zonesOf(b);
  roomBichoList* bichos = bichosOf(b);
  if (zones && zones->count > 0) {
    // Pieces appended by a split wait for the next step.
    const int count = b->count;
    for (int i = 0; i < count; i++) {
      item* it = &b->items[i];
      if (!it->type || it->flightP3 == 0 || it->state != ITEM_FLYING || it->type->classWord != CLASS_THROWN) continue;
      hitZone* zone = findHitZone(zones, int32_t(it->attackId));
      if (!zone) continue;
      // A reflected item flies back and belongs to whoever turned it, so its next hits count for
      // that side. Clearing the mark keeps it from being turned again by the same reflection.
      if (zone->reflected) {
        it->vx = -it->vx;
        it->vy = -it->vy;
        it->direction = -it->direction;
        it->lastSentState = -1;
        it->side = zone->reflectorTeam;
        it->throwerId = zone->reflectorId;
        zone->reflected = 0;
      }
      if (zone->hitsLeft != 0) continue;
      uint32_t newIds[2];
      int fresh = 0;
      if (zone->flags & ATTACK_RETURNS) {
        // A returning item uses up its flag for a new attack id and flies on. When that attack is
        // spent it ends like any other.
        it->attackId = newAttackId(zones);
        it->attackFlags &= ~ATTACK_RETURNS;
        newIds[fresh++] = it->attackId;
      } else if (!(zone->flags & ATTACK_SPLITS)) {
        landItem(it, 1);
      } else {
        if (b->count < ROOM_ITEMS_SPLIT_MAX) {
          // The copy is made before the original is turned, so both start from the same heading:
          // one goes 10 degrees to one side, the other 10 to the other. In a full bag only the
          // original goes on.
          item piece = *it;
          turnPiece(&piece, -10.0f, zones);
          newIds[fresh++] = piece.attackId;
          b->items[b->count++] = piece;
          refreshBagTypeCache(b);
        }
        turnPiece(it, 10.0f, zones);
        newIds[fresh++] = it->attackId;
      }
      // The creature just struck has the new ids entered among its attacks already taken, so the
      // pieces starting on top of it count as known to it.
      for (int k = 0; k < fresh; k++) rememberAttackId(bichos, zone->lastTargetId, newIds[k]);
    }
  }
  // Runs backwards because a removal moves later items down; going forwards would step over the
  // one that follows.
  for (int i = b->count - 1; i >= 0; i--)
    if (b->items[i].state == ITEM_GONE) removeItemFromBag(b, &b->items[i], 0);
}

// ---- multiplayer loot ----

namespace {

bool seatHolds(const player& seat, const itemType* t) {
  if (seat.protaPtr && bagHoldsType(&seat.protaPtr->items, t->id)) return true;
  const itemList& own = seat.safeItems;
  for (int i = 0; i < own.count && own.items; i++)
    if (own.items[i].type == t) return true;
  return false;
}

uint32_t seatCreatureId(const player& seat) {
  const bicho* body = bichoOfPlayer(&seat);
  return body ? body->uniqueId : 0;
}

}  // namespace

// The call handles one player's share, and share is an index into the seats. Outside mp_mode 0 it
// only sets the flag that keeps some types out of saves.
void addLootForEachPlayer(bag* roomItems, item* it, int32_t share) {
  if (gameMode == 0 || !it->type) return;
  const itemType* t = it->type;
  const bool unique = isUnique(t);
  const bool oneInPlay = (t->itemFlags & FLAG_ONE_IN_PLAY) != 0;
  if ((t->subtype == 11 && !unique && !oneInPlay) || t->subtype == 26 || t->subtype == 34) it->flags |= 1;
  if (mp_mode != 0) return;
  const int n = players.count;
  if (share < 0 || share >= n) return;
  const bool plain = it->modifier == 0 && !unique && !oneInPlay && !isClass256(t) && !isClass512(t);
  if (plain) {
    // Plain items are not handed out per player: share 0 stays for everyone, without an owner set
    // here, and the other shares are removed.
    if (share != 0) removeItemFromBag(roomItems, it, 0);
    return;
  }
  // Shares are laid out side by side around the drop point: with three players they move by -4, 0
  // and 4 pixels.
  it->x += float(4 * share - 2 * (n - 1));
  it->owner = seatCreatureId(players.seats[share]);
  if (t->id >= 10000 && t->id <= 10010) setItemBroughtCount(it, itemCount(it));
  // The item may move in the bag when copies are added: work on a copy of it from here on.
  const item dropped = *it;
  // A unique item that this player already holds is taken away, yet the others can still get
  // theirs, because the copies are made from the saved one.
  if (unique && seatHolds(players.seats[share], t)) removeItemFromBag(roomItems, it, 0);
  if (!gameWords->lootCopies) return;
  for (int k = 0; k < n; k++) {
    if (k == share) continue;
    const player& seat = players.seats[k];
    if (unique && seatHolds(seat, t)) continue;
    item copy = dropped;
    copy.owner = seatCreatureId(seat);
    // A copy gets an instance id of its own when the original has one, so that the two do not
    // share it.
    int32_t id = dropped.instanceId ? nextItemInstanceId(roomItems) : 0;
    itemAdd(roomItems, &copy, dropped.x + float(4 * k), dropped.y, id);
  }
}

// ---- the "ITEM" chunk ----

namespace {

// Must agree with exchangeItemFields in every version step. The fields take 29 bytes in the oldest
// form and 49 from version 39 on, plus the two tags.
int32_t itemChunkBytes(int32_t version) {
  int32_t n = CHUNK_TAG_SIZE + 4 + 1 + 4 + 4 + 4 + 4 + 4 + 4 + CHUNK_TAG_SIZE;
  if (version > 7) n += 4;
  if (version > 21) n += 4;
  if (version > 32) n += 4;
  if (version > 34) n += 4;
  if (version >= 39) n += 4;
  return n;
}

itemType* findTypeNamed(const char* name) {
  for (int i = 0; i < itemTypes.count; i++)
    if (strcasecmp(itemTypes.records[i].name, name) == 0) return &itemTypes.records[i];
  return nullptr;
}

struct itemChunk {
  // Fields that an older version lacks are not read and keep these zeros, which loadItem then
  // passes on to the item.
  uint32_t id = 0;
  uint8_t state = 0;
  float x = 0, y = 0;
  uint32_t charges = 0, modifier = 0, quantity = 0, quality = 0;
  uint32_t instanceId = 0, position = 0, savedC = 0, savedD = 0, savedA = 0;
};

// The chunk's values between its tags, for any file object.
template <typename F>
void exchangeItemFields(itemChunk& c, F& file, int32_t version) {
  file.exchange(c.id);
  file.exchange(c.state);
  file.exchange(c.x);
  file.exchange(c.y);
  file.exchange(c.charges);
  file.exchange(c.modifier);
  file.exchange(c.quantity);
  file.exchange(c.quality);
  // Later fields exist only from certain versions on. A new one belongs at the end with its own
  // condition, and itemChunkBytes must grow by the same size.
  if (version > 7) file.exchange(c.instanceId);
  if (version > 21) file.exchange(c.position);
  if (version > 32) file.exchange(c.savedC);
  if (version > 34) file.exchange(c.savedD);
  if (version >= 39) file.exchange(c.savedA);
}

// The chunk's fields by the file's direction; 0 when another machine's bytes are not a whole
// chunk (the file is then marked damaged).
int exchangeItemChunk(itemChunk& c, qv_file& file, int32_t version, int fromPeer) {
  const bool peer = file.reading() && fromPeer;
  qv_spanWrite span;
  if (!file.reading() && span.open(file, itemChunkBytes(version))) {
    // A save writes thousands of these: the whole chunk at once where the buffer has room.
    span.exchangeBytes("ITEM", CHUNK_TAG_SIZE);
    exchangeItemFields(c, span, version);
    span.exchangeBytes("item", CHUNK_TAG_SIZE);
    span.close();
    return 1;
  }
  if (peer) {
    // The length is checked before anything is read, so a short message from another machine is
    // refused whole and never half applied.
    if (file.bytesLeft() < itemChunkBytes(version) || !readChunkHeader("ITEM", file, 0)) {
      file.damaged = 1;
      return 0;
    }
  } else {
    exchangeChunkHeader("ITEM", file);
  }
  exchangeItemFields(c, file, version);
  if (peer) {
    if (!readChunkHeader("item", file, 0)) {
      file.damaged = 1;
      return 0;
    }
  } else {
    exchangeChunkFooter("item", file);
  }
  return 1;
}

}  // namespace

void saveItem(item* it, qv_file& file) {
  itemChunk c;
  const itemType* t = it->type;
  c.id = t ? uint32_t(t->id) : 0;
  // Such items are still written as a full chunk with type id 0, so the number and size of chunks
  // in the file do not change.
  if ((it->flags & 1) || (t && (t->itemFlags & FLAG_NEVER_SAVED)) || (gameMode != 0 && customMapGame && it->broughtQuantity == 0))
    c.id = 0;
  c.state = uint8_t(it->state);
  c.x = it->x;
  c.y = it->y;
  c.charges = uint32_t(it->charges);
  c.modifier = uint32_t(it->modifier);
  // On a custom map only what was brought in is kept: with 3 brought and 5 now held, 3 are saved;
  // with 2 left, 2 are saved.
  c.quantity = uint32_t(customMapGame ? std::min(it->quantity, it->broughtQuantity) : it->quantity);
  c.quality = uint32_t(it->quality);
  c.instanceId = uint32_t(it->instanceId);
  c.position = uint32_t(it->position);
  c.savedC = uint32_t(it->savedC);
  c.savedD = uint32_t(it->savedD);
  c.savedA = uint32_t(it->savedA);
  exchangeItemChunk(c, file, SAVE_VERSION, 0);
}

int loadItem(item* it, qv_file& file, int fromPeer, bool* knownType) {
  itemChunk c;
  if (knownType) *knownType = false;
  if (!exchangeItemChunk(c, file, saveVersion, fromPeer)) {
    initItem(it, nullptr, 0, 0);
    return 0;
  }
  int32_t id = int32_t(c.id);
  // Files before version 24 may hold ids 7306 to 7309, which all load as 7305.
  if (saveVersion < 24 && id >= 7306 && id <= 7309) id = 7305;
  itemType* type = findItemType(id);
  if (type && gameMode != 0 && gameWords->mp_pvp && strcasecmp(type->name, "spell sleep") == 0)
    if (itemType* dart = findTypeNamed("spell sleep dardo")) type = dart;
  const bool known = type != nullptr;
  if (knownType) *knownType = known;
  // An unknown id borrows the first type so that the item has one, but knownType is false and the
  // result is 0, so the caller can tell.
  if (!known) type = itemTypes.count > 0 ? &itemTypes.records[0] : nullptr;
  // initItem must run before the fields are copied: it wipes the item and sets rolled defaults,
  // which the saved values then replace.
  initItem(it, type, 0, 0);
  it->state = c.state;
  it->position = int32_t(c.position);
  if (it->type && it->type->subtype == 38 && it->position >= 101) it->position = 0;
  it->modifier = int32_t(c.modifier);
  it->quality = int32_t(c.quality);
  // Types that recharge come back full whatever the file says; the others keep their saved
  // charges.
  it->charges = it->type && (it->type->itemFlags & FLAG_RECHARGING) ? it->type->maxCharges : int32_t(c.charges);
  it->quantity = int32_t(c.quantity);
  it->instanceId = int32_t(c.instanceId);
  it->savedA = int32_t(c.savedA);
  it->savedC = int32_t(c.savedC);
  it->savedD = int32_t(c.savedD);
  it->x = c.x;
  it->y = c.y;
  const bool brings = (gameMode != 0 && mp_mode == 0) || customMapGame;
  // Records what the player brought into this game, at least 1, which saveItem uses as the upper
  // limit on a custom map.
  it->broughtQuantity = brings ? std::max(it->quantity, 1) : 0;
  if (saveVersion < 7) it->quality = 90 + std::rand() % 20;
  // The answer is 1 only for a known type that can be picked up. The state has to be set by now,
  // since a flying item is not pickable.
  return known && isItemPickable(it) ? 1 : 0;
}
