// The player character record and its list: the tables of damage classes and skills, the
// values derived from them, logros and the queries of the character code.
#include "game/rules/characters/prota.h"

#include <cmath>
#include <cstring>

#include "engine/core/error.h"
#include "engine/text/dictio.h"
#include "game/rules/characters/equipment.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/base/game_state.h"

// Records sit packed in one array, so a prota pointer lasts only until removeProta closes a gap.
// Seats and bodies therefore keep the id as well, and relinkPlayerProtas or findProtaById turns it
// back into a pointer.
t_protas protas;

// ---------------------------------------------------------------------------------------------
// The head as stored bytes.

namespace {

// Walks one byte buffer in one direction: a non-null out means writing, otherwise in is read, so
// one of the two must be set. Each step moves at on by the width of its value, and nothing here
// checks the end of the buffer.
struct headCursor {
  uint8_t* out;
  const uint8_t* in;
  int at;

  void u8(uint8_t& v) {
    if (out) out[at] = v;
    else v = in[at];
    at += 1;
  }
  // Low byte first whatever the machine's own order: 0x1234 is stored as 34 12.
  void u16(uint16_t& v) {
    if (out) {
      out[at] = uint8_t(v);
      out[at + 1] = uint8_t(v >> 8);
    } else {
      v = uint16_t(in[at] | (in[at + 1] << 8));
    }
    at += 2;
  }
  // The signed steps go through an unsigned copy so that shifts act on plain bits. When writing,
  // the value is assigned back to itself unchanged.
  void i16(int16_t& v) {
    uint16_t u = uint16_t(v);
    u16(u);
    v = int16_t(u);
  }
  void u32(uint32_t& v) {
    if (out) {
      for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
    } else {
      v = uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 | uint32_t(in[at + 3]) << 24;
    }
    at += 4;
  }
  void i32(int32_t& v) {
    uint32_t u = uint32_t(v);
    u32(u);
    v = int32_t(u);
  }
  // The float travels as its bit pattern; memcpy moves the bits without converting the number, so
  // 1.0 is not turned into the integer 1.
  void f32(float& v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    u32(u);
    std::memcpy(&v, &u, 4);
  }
};

// One routine for both directions, so the byte order of the head cannot drift.
void exchangeHead(protaHead& h, headCursor& c) {
  // The order and width of these calls are the stored layout. Moving, adding or dropping one
  // shifts every later value, so bytes packed before such a change would no longer unpack
  // correctly. The reserved fields are carried along to hold their places.
  c.i32(h.avatar);
  for (auto& v : h.skills) c.u8(v);
  for (auto& v : h.flatDamage) c.i16(v);
  for (auto& v : h.damagePercent) c.i16(v);
  for (auto& v : h.critChance) c.i16(v);
  for (auto& v : h.attackSpeed) c.i16(v);
  for (auto& v : h.resistance) c.i16(v);
  for (auto& v : h.name) {
    uint16_t u = uint16_t(v);
    c.u16(u);
    v = wchar(u);
  }
  for (auto& v : h.logros) c.u8(v);
  for (auto& v : h.helpFlags) c.u8(v);
  c.i32(h.experience);
  c.i32(h.reserved356);
  c.i32(h.nextLevelExperience);
  c.i32(h.reserved364);
  c.i32(h.level);
  c.i32(h.reserved372);
  c.i32(h.skillPoints);
  c.i32(h.reserved380);
  c.i32(h.challengePointsSpent);
  c.i32(h.consumableCounter);
  c.i32(h.consumableFlag);
  c.f32(h.weaponDamage);
  c.f32(h.weaponCritical);
  c.u32(h.creatureId);
  c.i32(h.reserved408);
  c.i32(h.bagCapacity);
  c.i32(h.lastSentMaxHealth);
  c.f32(h.lastSentHealth);
  for (auto& v : h.markedTypes) c.u16(v);
  c.i32(h.markedTypeCount);
  c.i32(h.reserved556);
  c.i32(h.headChanged);
}

}  // namespace

void packProtaHead(const protaHead* head, uint8_t out[PROTA_HEAD_SIZE]) {
  // The exchange takes its head by non-const reference because the same code also reads, so a
  // const head has to be copied first.
  protaHead copy = *head;
  headCursor c{out, nullptr, 0};
  exchangeHead(copy, c);
}

// Fills the head in place and nothing outside it: the bag, body and room pointers of the record
// keep their values. The buffer's length is not passed, so the caller must supply PROTA_HEAD_SIZE
// bytes.
void unpackProtaHead(protaHead* head, const uint8_t in[PROTA_HEAD_SIZE]) {
  headCursor c{nullptr, in, 0};
  exchangeHead(*head, c);
}

// ---------------------------------------------------------------------------------------------
// Skills and damage classes.

int32_t skillLevel(const prota* p, int32_t skill) {
  if (skill < 0 || skill >= PROTA_SKILLS) return 0;
  return p->head.skills[skill];
}

// Levels are held in one byte, so a caller has to stay within 0 to 255; the character's level is
// not consulted here as it is in canSpendSkillPoint.
void setSkillLevel(prota* p, int32_t skill, int32_t level) {
  if (skill < 0 || skill >= PROTA_SKILLS) return;
  p->head.skills[skill] = uint8_t(level);
}

// A skill may not pass the character's own level: at level 5 a skill of 4 can still rise to 5, and
// then waits for level 6 however many points are left.
bool canSpendSkillPoint(const prota* p, int32_t skill) {
  if (skill < 0 || skill >= PROTA_SKILLS) return false;
  return int32_t(p->head.skills[skill]) < p->head.level && p->head.skillPoints >= 1;
}

bool spendSkillPoint(prota* p, int32_t skill) {
  if (!canSpendSkillPoint(p, skill)) return false;
  p->head.skills[skill] = uint8_t(p->head.skills[skill] + 1);
  p->head.skillPoints = p->head.skillPoints > 1 ? p->head.skillPoints - 1 : 0;
  return true;
}

// Gives the index into head.skills, or -1 for a class without a skill. Several classes can share
// one skill: 5 and 6 both use skill 5, 37 and 38 both use skill 9.
int32_t skillOfDamageClassIndex(int32_t damageClass) {
  switch (damageClass) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 2;
    case 4: return 0;
    case 5:
    case 6: return 5;
    case 7: return 6;
    case 10: return 4;
    case 11: return 7;
    case 18: return 12;
    case 19: return 13;
    case 20: return 14;
    case 21: return 15;
    case 22: return 17;
    case 23: return 16;
    case 24: return 18;
    case 25: return 19;
    case 30: return 10;
    case 35: return 11;
    case 37:
    case 38: return 9;
    default: return -1;
  }
}

// Returns the skill's level, not its index. A class without a skill reads as level 0, which
// computeSlot treats as nothing learned.
int32_t skillOfDamageClass(const prota* p, int32_t damageClass) {
  int32_t skill = skillOfDamageClassIndex(damageClass);
  return skill < 0 ? 0 : p->head.skills[skill];
}

// Position here is the slot number in the head's flatDamage, damagePercent, critChance and
// attackSpeed arrays, so reordering changes the meaning of stored heads. The closing 0 is a slot
// without a class, which computeSlot fills with zeros.
static const int32_t slotClasses[PROTA_DAMAGE_SLOTS] = {4, 1, 3, 2, 10, 6, 18, 19, 20, 21, 22, 24, 7, 0};

int32_t damageClassOfSlot(int32_t slot) {
  return slot >= 0 && slot < PROTA_DAMAGE_SLOTS ? slotClasses[slot] : 0;
}

// Class 0 is refused and the last slot is left out of the search, so the empty slot is never
// found. Class 10 gives slot 4; class 11 is not in the table and gives -1.
int32_t damageSlotOfClass(int32_t damageClass) {
  if (damageClass == 0) return -1;
  for (int s = 0; s < PROTA_DAMAGE_SLOTS - 1; ++s)
    if (slotClasses[s] == damageClass) return s;
  return -1;
}

// This and the three queries after it read what computeSlot last stored in the head, so they are
// only as fresh as the last computeProtaStats. A class without a slot gives 0.
int32_t flatDamageOfClass(const prota* p, int32_t damageClass) {
  int s = damageSlotOfClass(damageClass);
  return s < 0 ? 0 : p->head.flatDamage[s];
}

int32_t damagePercentOfClass(const prota* p, int32_t damageClass) {
  int s = damageSlotOfClass(damageClass);
  return s < 0 ? 0 : p->head.damagePercent[s];
}

int32_t criticalChanceOfClass(const prota* p, int32_t damageClass) {
  int s = damageSlotOfClass(damageClass);
  return s < 0 ? 0 : p->head.critChance[s];
}

int32_t attackSpeedOfClass(const prota* p, int32_t damageClass) {
  int s = damageSlotOfClass(damageClass);
  return s < 0 ? 0 : p->head.attackSpeed[s];
}

// Unlisted classes, 10 and 19 among them, end in appError. That branch returns no value, so it
// counts on appError not coming back.
int32_t criticalIndexOfClass(int32_t damageClass) {
  switch (damageClass) {
    case 1: return 0;
    case 2: return 1;
    case 3:
    case 17: return 2;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    case 7:
    case 11: return 6;
    case 8: return 7;
    case 9:
    case 15: return 8;
    case 14:
    case 16: return 9;
    case 18: return 12;
    default: appError("DamType inexistente para crítico");
  }
}

// The starting points of a class's critical chance; computeSlot adds the skill level and the item
// bonuses to them.
int32_t baseCritOfClass(int32_t damageClass) {
  switch (damageClass) {
    case 1:
    case 6: return 5;
    case 2: return 4;
    case 3: return 3;
    case 4: return 10;
    case 10: return 2;
    default: return 0;
  }
}

// One item stat mask per resistance slot. The last two slots have none: computeProtaStats sums the
// first eight and sets slots 8 and 9 to 0.
static const int32_t resistanceMasks[PROTA_RESISTANCE_SLOTS] = {0x200, 0x400, 0x40, 0x80, 0x100, 0x4000, 0x800, 0x1000, 0, 0};

int32_t resistanceSlotMask(int32_t slot) {
  return slot >= 0 && slot < PROTA_RESISTANCE_SLOTS ? resistanceMasks[slot] : 0;
}

// ---------------------------------------------------------------------------------------------
// Derived values.

int32_t maxLevel() { return gameMode == 0 ? 25 : 20; }

// Each level asks 1.3 times the one before, cut to a whole number at every step: 2500, 3250, 4225,
// then 5492 from 5492.5. A single power of 1.3 would drift from these values. Levels of 1 and
// below give 2500.
int32_t nextLevelExperience(int32_t level) {
  int32_t xp = 2500;
  for (int32_t l = 1; l < level; ++l) xp = int32_t(double(xp) * 1.3);
  return xp;
}

// A level 1 character with health skill 1 and no bonus has (1 + 1) * 20 + 110 = 150. The floor of
// 10 comes before the multiplication, so in multiplayer modes 2 and 3 the least is 40 and the same
// character has 600.
int32_t protaMaxHealth(int32_t level, int32_t healthSkill, int32_t wornBonus) {
  int32_t health = (level + healthSkill) * 20 + 110 + wornBonus;
  if (health < 10) health = 10;
  if (gameMode != 0 && (mp_mode == 2 || mp_mode == 3)) health *= 4;
  return health;
}

// Two delays in seconds from the class's base, a penalty per level of gap and the attack speed as
// a divisor. Class 6 with gap 2, speed 0 and the fast modifier: 0.8 + 0.2 = 1.0 and 0.4 + 0.2 =
// 0.6, divided by 1.5, give about 0.67 and 0.4. A class not listed starts from 0 and ends at the
// 0.1 floor.
void weaponAttackDelays(int32_t damageClass, float extraDelay, int32_t gap, int32_t attackSpeed, bool fastModifier,
                        float* first, float* second) {
  float base = 0, penalty = 0;
  switch (damageClass) {
    case 1:
    case 3: base = 0.3f, penalty = 0.04f; break;
    case 2: base = 0.4f, penalty = 0.04f; break;
    case 4: base = 0.25f, penalty = 0.05f; break;
    case 6: base = 0.8f, penalty = 0.1f; break;
    case 7:
    case 10: base = 0.35f, penalty = 0.04f; break;
    case 11: base = 0.2f, penalty = 0; break;
    default: break;
  }
  float d1 = base, d2 = base;
  if (damageClass == 11) d1 += extraDelay;
  // Only the base of the second delay is capped here, before the gap penalty, so a slow class
  // still feels a shortfall in skill.
  if (d2 > 0.4f) d2 = 0.4f;
  d1 += float(gap) * penalty;
  d2 += float(gap) * penalty;
  // The speed is a percentage added to 100, or to 150 with the fast modifier. The sum must stay
  // above 0, since both delays are divided by it.
  float factor = float(attackSpeed + (fastModifier ? 150 : 100)) / 100.0f;
  d1 /= factor;
  d2 /= factor;
  if (d2 < 0.1f) d2 = 0.1f;
  if (d2 > 0.6f) d2 = 0.6f;
  // The first delay has a floor but no ceiling, unlike the second, which is held between 0.1 and
  // 0.6.
  if (d1 < 0.1f) d1 = 0.1f;
  *first = d1;
  *second = d2;
}

// ---------------------------------------------------------------------------------------------
// Flags, names and small queries.

int32_t logroFlag(const prota* p, int32_t id) {
  return id >= 0 && id < LOGRO_MAX ? p->head.logros[id] : 0;
}

int32_t helpFlag(const prota* p, int32_t index) {
  return index >= 0 && index < HELP_FLAG_MAX ? p->head.helpFlags[index] : 0;
}

void setHelpFlag(prota* p, int32_t index, int32_t value) {
  if (index >= 0 && index < HELP_FLAG_MAX) p->head.helpFlags[index] = uint8_t(value);
}

// The special names of single player and the avatar each gives; a setting of this game.
struct specialName {
  const wchar* name;
  int32_t avatar;
};
// Matched against the whole name by specialNameSkin; createPlayer stores the result as the
// character's avatar, and 0 stands for a name not listed.
static const specialName specialNames[] = {
    {u"Morvak", 47},
    {u"Brasa", 48},
    {u"Ulrike", 49},
};

int32_t specialNameSkin(const wchar* name) {
  if (gameMode != 0 || !name) return 0;
  for (const specialName& s : specialNames)
    if (wcompare(s.name, name) == 0) return s.avatar;
  return 0;
}

// Indexed by skill, 0 where a skill has no text. skillDescription reads the entry right after the
// name, so 878 is a name and 879 its description; a new id needs both entries side by side.
static const int32_t skillNameIds[SKILL_NAME_COUNT] = {
    878, 880, 882, 884, 0,   886, 888, 890, 892, 894, 896, 898, 900, 902, 904, 906,
    908, 910, 912, 914, 916, 918, 920, 922, 940, 942, 944, 946, 0,   0,   0,   0,
};

int32_t skillNameId(int32_t skill) {
  return skill >= 0 && skill < SKILL_NAME_COUNT ? skillNameIds[skill] : 0;
}

const wchar* skillName(const qv_dictio* common, int32_t skill) {
  if (skill < 0 || skill >= SKILL_NAME_COUNT || !common) return nullptr;
  return common->getText(skillNameIds[skill]);
}

const wchar* skillDescription(const qv_dictio* common, int32_t skill) {
  if (skill < 0 || skill >= SKILL_NAME_COUNT || !common) return nullptr;
  return common->getText(skillNameIds[skill] + 1);
}

int32_t countVisitedRoomsLevel0(const prota* p) {
  int32_t n = 0;
  // Each row of rooms has MAP_LEVELS words, level 0 first, with one bit per room in the low 16
  // bits. A word of 0x0005 adds two visited rooms.
  for (int row = 0; row < MAP_ROOMS_Y; ++row) n += __builtin_popcount(p->visited[row * MAP_LEVELS] & 0xFFFF);
  return n;
}

// ---------------------------------------------------------------------------------------------
// The list.

void clearProtas(t_protas* list) {
  std::memset(list, 0, sizeof *list);
  // Ids start at 1 because 0 in a creature's protaId means that it belongs to no character.
  list->nextId = 1;
}

prota* findProtaById(int32_t id) {
  for (int i = 0; i < protas.count; ++i)
    if (protas.records[i].id == id) return &protas.records[i];
  return nullptr;
}

// A record without a body is reused before the list grows. It keeps its id and its old contents,
// so the caller must run initProta on it; only a record added at the end is cleared and numbered
// here.
prota* findFreeProta(t_protas* list) {
  for (int i = 0; i < list->count; ++i)
    if (!list->records[i].creature) return &list->records[i];
  // A ninth record would lie past the list.
  if (list->count >= PROTA_MAX) return nullptr;
  prota* p = &list->records[list->count++];
  std::memset(p, 0, sizeof *p);
  p->id = list->nextId++;
  return p;
}

// ---------------------------------------------------------------------------------------------
// Records with bodies.

void initProta(prota* p, bicho* creature, room* r) {
  // The id outlives the clearing, since seats and bodies find the record by it. Everything else,
  // the bag included, starts from nothing.
  int32_t id = p->id;
  std::memset(p, 0, sizeof *p);
  p->id = id;
  p->head.creatureId = creature ? creature->uniqueId : 0;
  p->creature = creature;
  p->currentRoom = r;
  // The head keeps the indices of the item types that carry flag 0x20000, in table order, and
  // stops at MARKED_TYPE_MAX so the array cannot overflow.
  for (int i = 0; i < itemTypes.count && p->head.markedTypeCount < MARKED_TYPE_MAX; ++i)
    if (itemTypes.records[i].itemFlags & 0x20000) p->head.markedTypes[p->head.markedTypeCount++] = uint16_t(i);
  p->head.bagCapacity = 10;
  p->head.level = 1;
  // The first twelve skills start at 1, which already counts as learned in computeSlot. The rest
  // start as SKILL_UNLEARNED in single player and as 0 elsewhere.
  for (int s = 0; s < 12; ++s) p->head.skills[s] = 1;
  for (int s = 12; s < PROTA_SKILLS; ++s) p->head.skills[s] = gameMode == 0 ? SKILL_UNLEARNED : 0;
  if (gameMode != 0) p->head.skills[SKILL_REQUIREMENT] = 99;
  initBag(&p->items, nullptr);
  p->items.kind1Limit = p->head.bagCapacity * 10;
  // The body points into this record, so any code that moves records has to set the pointer again,
  // as removeProta does.
  if (creature) creature->bag = &p->items;
  clearQuestLog(&p->story.log);
}

// A creature record for a character's body, given up by a creature of the world when the pool
// is full: first one of the character's room, then one of any loaded room.
static bicho* takeBodyRecord(room* target) {
  if (bicho* b = allocBicho(&bichoPool)) return b;
  // One place more than there are room slots, so the target fits even if it is not one of the
  // cached rooms.
  room* order[ROOM_SLOT_MAX + 1];
  int n = 0;
  order[n++] = target;
  for (int i = 0; i < rooms.count; ++i)
    if (&rooms.slots[i] != target) order[n++] = &rooms.slots[i];
  for (int k = 0; k < n; ++k) {
    roomBichoList* list = &order[k]->bichos;
    for (int i = 0; i < list->count; ++i) {
      // Bodies of characters are never given up, only creatures with protaId 0.
      if (list->bichos[i]->protaId != 0) continue;
      freeRoomBicho(list, list->bichos[i]->uniqueId);
      // The list has just changed under the loop, so the search ends here and the freed record is
      // taken from the pool.
      return allocBicho(&bichoPool);
    }
  }
  return nullptr;
}

// Returns null when the list is full, before a room is loaded or a creature given up. The
// character is not bound to a seat here; that is bindPlayerProta's work.
prota* createPlayer(int32_t typeIndex, const wchar* name, int32_t x, int32_t y, int32_t z, float px, float py) {
  prota* p = findFreeProta(&protas);
  if (!p) return nullptr;
  room* r = getRoom(&rooms, x, y, z);
  bicho* b = takeBodyRecord(r);
  // Eight bodies cannot fill a pool of 512 and every room holds a creature of the world when
  // its list is full; an empty record is an inconsistency.
  if (!b) appError("no free creature for a player character");
  initBicho(b, typeIndex, px, py);
  b->team = 0;
  // This id marks the creature as a character's body: takeBodyRecord passes over it and
  // protaOfBicho finds its owner through it.
  b->protaId = uint32_t(p->id);
  // The body's looping sounds (stairs) are told apart by this serial on every viewer.
  b->playerSerial = uint32_t(takeSoundSerial());
  addBichoToRoom(&r->bichos, b, roomSlotIndex(r), 1);
  // Clears the record, so the name and the avatar taken from that name can only be set afterwards.
  initProta(p, b, r);
  wcopy(p->head.name, PROTA_NAME_MAX + 1, name);
  p->head.avatar = specialNameSkin(p->head.name);
  return p;
}

prota* createPlayerAtStart(int32_t typeIndex, const wchar* name, int32_t markerCode) {
  int x = 0, y = 0, z = 0, col = 2, row = 2;
  if (!findLocation(markerCode, &x, &y, &z, &col, &row, 0)) {
    // The failed search was handed these variables, so the fallback sets all of them again: room
    // 0,0,0 at column 2, row 2.
    x = y = z = 0;
    col = row = 2;
  }
  // The middle of a 48-wide column and the lower edge of an 80-high row: column 2, row 2 gives
  // 120, 240.
  return createPlayer(typeIndex, name, x, y, z, float(col * 48 + 24), float(row * 80 + 80));
}

// Closes the gap: removing record 1 of 4 moves records 2 and 3 down and clears the last. The body
// is not freed here, and the seats' protaPtr values are stale afterwards, which is why
// removeSessionPlayer deals with the body first and calls relinkPlayerProtas after.
void removeProta(prota* p) {
  int index = int(p - protas.records);
  if (index < 0 || index >= protas.count) return;
  std::memmove(&protas.records[index], &protas.records[index + 1], size_t(protas.count - index - 1) * sizeof(prota));
  --protas.count;
  std::memset(&protas.records[protas.count], 0, sizeof(prota));
  // The records moved: every body's holder must point at its own bag again.
  for (int i = 0; i < protas.count; ++i) {
    prota* q = &protas.records[i];
    // A pointer kept from before the move could name an item slot in another character's record.
    q->items.lastAdded = nullptr;
    if (q->creature) {
      q->creature->bag = &q->items;
      updateEquipment(q->creature);
    }
  }
}

prota* protaOfBicho(const bicho* creature) {
  if (!creature || creature->protaId == 0) return nullptr;
  return findProtaById(int32_t(creature->protaId));
}

int32_t countProtasInRoom(const room* r) {
  int32_t n = 0;
  // Rooms are compared by address, so r must be the same cache slot the characters hold; records
  // without a body do not count.
  for (int i = 0; i < protas.count; ++i)
    if (protas.records[i].creature && protas.records[i].currentRoom == r) ++n;
  return n;
}

void resetProtaCreatureTimers() {
  for (int i = 0; i < protas.count; ++i) {
    bicho* b = protas.records[i].creature;
    if (!b) continue;
    b->effectTimer[63] = 0;
    b->effectDuration[63] = 0;
    // Slot 63 was cleared by hand, so the effect count has to be taken again.
    countActiveEffects(b);
  }
}

// ---------------------------------------------------------------------------------------------
// Derived values of a character with a body.

static bool effectActive(const bicho* b, int effect) { return b->effectTimer[effect] != 0; }

static int32_t wornSum(const prota* p, int32_t kind, int32_t mask, int32_t subtype) {
  return int32_t(sumItemStat(&p->items, kind, mask, subtype, 1));
}

static bool isMeleeClass(int32_t c) { return c == 1 || c == 2 || c == 3 || c == 4 || c == 7 || c == 10; }
static bool isWeaponClass(int32_t c) { return isMeleeClass(c) || c == 6; }

// Fills one slot of the four head arrays from skill, worn items and active effects, in that order.
// The slot is written even when the class or skill does not qualify, so values from an earlier
// pass do not linger.
static void computeSlot(prota* p, const bicho* b, int slot) {
  int32_t c = slotClasses[slot];
  int32_t flat = 0, percent = 0, crit = 0, speed = 0;
  int32_t skill = skillOfDamageClass(p, c);
  // A skill of 0 or above 99 leaves all four values at zero: item bonuses and effects count only
  // for a learned skill.
  if (c != 0 && skill >= 1 && skill <= 99) {
    int32_t a = (skill - 1) * 5;
    // Five points per level above the first, flat for weapon classes and as a percentage for the
    // others: skill 4 gives 15 either way.
    if (isWeaponClass(c)) flat = a;
    else percent = a;
    crit = baseCritOfClass(c) + skill;
    if (isWeaponClass(c) && effectActive(b, 46)) flat += b->effectStrength[46];

    int32_t m = weaponClassStatMask(c);
    flat += wornSum(p, 1, m, c);
    percent += wornSum(p, 2, m, 0);
    crit += wornSum(p, 4, m, c);
    speed += wornSum(p, 3, m, 0);
    bool melee = isMeleeClass(c);
    // Melee classes gather the bonuses under mask 0x200 on top of those under their own class
    // mask.
    if (melee) {
      flat += wornSum(p, 1, 0x200, c);
      percent += wornSum(p, 2, 0x200, 0);
      crit += wornSum(p, 4, 0x200, c);
      speed += wornSum(p, 3, 0x200, 0);
    }

    auto level = [b](int e) { return b->effectStrength[e]; };
    // The comma keeps all the additions under the one condition. Only the flat part grows with the
    // effect's strength: strength 2 gives 100 flat damage, while critical chance and speed gain 15
    // at any strength.
    if (effectActive(b, 69) && melee) flat += level(69) * 50, crit += 15, speed += 15;
    if (effectActive(b, 70) && c == 6) flat += level(70) * 40, crit += 25, speed += 25;
    if (effectActive(b, 33) && c == 4) flat += level(33) * 10;
    if (effectActive(b, 34) && c == 1) flat += level(34) * 10, crit += level(34) * 5;
    if (effectActive(b, 35) && c == 3) flat += level(35) * 10;
    if (effectActive(b, 36) && c == 2) flat += level(36) * 25;
    if (effectActive(b, 26) && c == 2) flat += skillOfDamageClass(p, 2) * 10, speed -= 20;
    if (effectActive(b, 27)) {
      // The speed bonus comes from the skill of class 2 whichever slot is being filled: skill 8
      // gives 26, and from skill 20 on it stays at 50.
      int32_t bonus = 2 * skillOfDamageClass(p, 2) + 10;
      speed += bonus < 0 ? 0 : bonus > 50 ? 50 : bonus;
    }
    if (effectActive(b, 37) && c == 10) flat += level(37) * 10;
    if (effectActive(b, 38) && c == 6) flat += level(38) * 10, speed += level(38) * 5;
  }
  p->head.flatDamage[slot] = int16_t(flat);
  p->head.damagePercent[slot] = int16_t(percent);
  p->head.critChance[slot] = int16_t(crit);
  p->head.attackSpeed[slot] = int16_t(speed);
}

static void computeWeapon(prota* p, bicho* b) {
  const item* weapon = b->heldItem;
  // With no weapon held only the head's two weapon values are reset; the body keeps its last
  // shortfall and delays.
  if (!weapon || !weapon->type) {
    p->head.weaponDamage = 0;
    p->head.weaponCritical = 0;
    return;
  }
  const itemType* t = weapon->type;
  // Subtype 47 is worked out as class 20 in everything below, so it uses that class's skill, slot
  // and bonuses.
  int32_t c = t->subtype == 47 ? 20 : t->subtype;
  // Quality is a percentage with whole-number division: quality 85 on damage 30 gives 25, and the
  // class's flat damage is added after that, unscaled.
  int32_t damage = weapon->quality * t->damage / 100 + flatDamageOfClass(p, c);
  // How far the skill falls short of the item's level, held to 0 to 10: level 12 with skill 9
  // gives 3. More skill than needed earns nothing here.
  int32_t gap = itemTypeLevel(t) - skillOfDamageClass(p, c);
  gap = gap < 0 ? 0 : gap > 10 ? 10 : gap;
  b->weaponShortfall = gap;
  weaponAttackDelays(c, t->extraAttackDelay, gap, attackSpeedOfClass(p, c), weapon->modifier == 21, &b->windUpTime,
                     &b->strikeTime);
  p->head.weaponDamage = float(damage);
  p->head.weaponCritical = float(criticalChanceOfClass(p, c));
}

// Rebuilds the derived values in an order that matters: slots first, then the weapon that reads
// them, then health with its limit. It also changes the body itself through regeneration and
// effect 42, so calling it more often than once a pass is not neutral.
void computeProtaStats(prota* p) {
  bicho* b = p->creature;
  if (!b) return;
  for (int s = 0; s < PROTA_DAMAGE_SLOTS; ++s) computeSlot(p, b, s);

  for (int s = 0; s < 8; ++s) p->head.resistance[s] = int16_t(wornSum(p, 5, resistanceMasks[s], 0));
  p->head.resistance[8] = p->head.resistance[9] = 0;
  // Pairs of effect and resistance slot: the strength of effect 21 is added to slot 2. Slot 1 has
  // no such effect.
  const int resistEffects[][2] = {{20, 0}, {21, 2}, {22, 3}, {23, 4}, {24, 5}};
  for (auto e : resistEffects)
    if (effectActive(b, e[0])) p->head.resistance[e[1]] = int16_t(p->head.resistance[e[1]] + b->effectStrength[e[0]]);

  // Must come before computeWeapon: a non-zero sum of stat 23 removes the flat and percentage
  // bonuses, so the weapon is left with its own damage. Critical chance and attack speed stay.
  if (wornSum(p, 23, 0, 0) != 0) {
    std::memset(p->head.flatDamage, 0, sizeof p->head.flatDamage);
    std::memset(p->head.damagePercent, 0, sizeof p->head.damagePercent);
  }

  computeWeapon(p, b);

  int32_t maxHealth = protaMaxHealth(p->head.level, skillLevel(p, SKILL_HEALTH), wornSum(p, 6, 0, 0));
  b->maxHp = maxHealth;
  // Health is only cut down to a lower maximum; a higher maximum does not heal.
  if (b->hp > float(maxHealth)) b->hp = float(maxHealth);

  p->head.nextLevelExperience = nextLevelExperience(p->head.level);

  // Regeneration runs on the same pulse that sets the seats' resync. The option's 2 points are
  // held back by effects 1 to 4, while the items' regeneration is not; a negative item sum drains
  // health, but not below 0.
  if (secondParity != 0) {
    if (gameOptions[2] && !effectActive(b, 1) && !effectActive(b, 2) && !effectActive(b, 3) && !effectActive(b, 4)) {
      float hp = b->hp + 2;
      b->hp = hp < 0 ? 0 : hp > float(maxHealth) ? float(maxHealth) : hp;
    }
    int32_t regen = wornSum(p, 10, 0, 0);
    if (regen != 0) {
      float hp = b->hp + float(regen);
      b->hp = hp < 0 ? 0 : hp > float(maxHealth) ? float(maxHealth) : hp;
    }
  }

  // Stat 16 shifts a percentage around 100, held to 25 to 150 and carried by effect 42 as its
  // strength. A sum of -90 gives 25, and exactly 100 means no effect at all.
  int32_t v = 100 + wornSum(p, 16, 0, 0);
  v = v < 25 ? 25 : v > 150 ? 150 : v;
  if (v == 100) {
    if (effectActive(b, 42)) {
      b->effectTimer[42] = 0;
      b->effectDuration[42] = 0;
      countActiveEffects(b);
    }
  } else if (!effectActive(b, 42)) {
    // The long time stands in for a lasting effect; should it run out, the next call finds the
    // effect inactive and starts it again.
    b->effectTimer[42] = 9999;
    b->effectDuration[42] = 9999;
    b->effectStrength[42] = v;
    countActiveEffects(b);
  } else if (b->effectStrength[42] != v) {
    b->effectStrength[42] = v;
    b->lastSentState = -1;
  }
}

// ---------------------------------------------------------------------------------------------
// Logros, summons and unique items.

bool unlockLogro(prota* p, int32_t id, bool announce) {
  if (gameMode != 0 || protas.count == 0 || p != &protas.records[0]) return false;
  player* seat = findPlayerOfProta(p);
  if (id >= 100) {
    if (seat && announce) queueLogroUnlock(seat->queue, id);
    return false;
  }
  // Ids 64..99 name no flag: the table holds 64 and the help flags lie right behind it.
  if (id < 0 || id >= LOGRO_MAX) return false;
  if (p->head.logros[id]) return false;
  // If the message cannot be queued the flag stays clear, so a later call can still unlock and
  // announce it. Without a seat or an announcement the flag is set silently.
  if (seat && announce && !queuePlayerMessage(seat->queue, id, MESSAGE_KIND_LOGRO)) return false;
  p->head.logros[id] = 1;
  return true;
}

// For items with effect 218 the charges are no stock but a live count: creatures in the
// character's room that its body summoned and whose type index equals effectParam1. Whatever stood
// in charges before is overwritten.
void updateSummonItemCharges(prota* p) {
  if (!p->creature || !p->currentRoom) return;
  const roomBichoList* list = &p->currentRoom->bichos;
  for (int i = 0; i < p->items.count; ++i) {
    item* it = &p->items.items[i];
    if (!it->type || it->type->effectId != 218) continue;
    int32_t n = 0;
    for (int k = 0; k < list->count; ++k) {
      const bicho* b = list->bichos[k];
      if (b->summonerId == p->creature->uniqueId && b->type && b->type - bichoTypes.records == it->type->effectParam1) ++n;
    }
    it->charges = n;
  }
}

static bool isUniqueType(const itemType* t) { return t && (t->itemFlags & 0x8000); }

// With remove set, takes every unique item out of the bag. Otherwise a bag that holds at least one
// unique type is given the ones it lacks: holding one of three, it receives the other two, while a
// bag with none receives none.
void checkUniqueMpItems(prota* p, bool remove) {
  if (gameMode == 0) return;
  bool hasUnique = false;
  for (int i = 0; i < p->items.count; ++i) hasUnique |= isUniqueType(p->items.items[i].type);
  // Help flag 89 lies outside the 64 help flags, so it is never set.
  if (!hasUnique && !helpFlag(p, 89)) return;
  if (remove) {
    // Backwards, so that closing the gap of a removed item does not shift one that is still to be
    // looked at.
    for (int i = p->items.count - 1; i >= 0; --i)
      if (isUniqueType(p->items.items[i].type)) removeItemFromBag(&p->items, &p->items.items[i], 0);
    return;
  }
  for (int t = 0; t < itemTypes.count; ++t) {
    itemType* type = &itemTypes.records[t];
    if (!isUniqueType(type)) continue;
    bool held = false;
    for (int i = 0; i < p->items.count && !held; ++i) held = p->items.items[i].type == type;
    if (!held) giveItemByName(&p->items, type->name, 0, 0, 1);
  }
}

void updateLampLogros(prota* p, bool announce) {
  int count = 0, lit = 0;
  countMapLamps(theWorldMap, &count, &lit, 0);
  if (gameMode != 0) {
    // The recount refreshed the rooms' all-lit masks: every view is sent them whole.
    forceFullSync = 1;
    return;
  }
  if (!p) return;
  // Widened to 64 bits before multiplying so the product cannot overflow. 37 of 120 lamps give
  // 308, and a map without lamps gives 0.
  const int32_t perMille = count > 0 ? int32_t(int64_t(lit) * 1000 / count) : 0;
  p->estadisticas[STATISTIC_LAMPS_PER_MILLE] = perMille;
  // Logro i stands for the lamp group at position i, so logro 8 needs every lamp of group 16. A
  // group without lamps never unlocks its logro.
  static const int32_t groups[14] = {1, 2, 3, 4, 5, 6, 7, 8, 16, 12, 14, 11, 15, 10};
  for (int i = 0; i < 14; i++) {
    if (p->head.logros[i]) continue;
    int groupCount = 0, groupLit = 0;
    countMapLamps(theWorldMap, &groupCount, &groupLit, groups[i]);
    if (groupCount > 0 && groupLit == groupCount) unlockLogro(p, i, announce);
  }
  // Logros 16 to 19 fall at 250, 500, 750 and 1000 per mille. The division rounds down, so 1999 of
  // 2000 is still 999 and the last one needs every lamp.
  for (int k = 0; k < 4; k++)
    if (perMille >= 250 * (k + 1)) unlockLogro(p, 16 + k, announce);
}

// ---- targets ----

constexpr int32_t MONSTER_KIND_THING = 9;
constexpr int32_t IMMUNE_TYPE_INDEX = 105;  // the one type an immunity leaves targetable

static bool isTargetable(const bicho* b) {
  if (b->typeCopy.monsterKind == MONSTER_KIND_THING) return false;
  int32_t r0 = b->typeCopy.resistances[0];
  if ((r0 == -1000 || r0 == -2000) && b->type != &bichoTypes.records[IMMUNE_TYPE_INDEX]) return false;
  return true;
}

// A team outside the table is treated as team 0, which keeps the lookup in bounds.
static int32_t teamIndex(int32_t team) { return team < 0 || team >= TEAM_MAX ? 0 : team; }
// The attacker picks the row and the target the column, so the order of the arguments matters
// wherever the table is not symmetrical.
static bool mayHit(const bicho* a, const bicho* b) {
  return teamRelations[teamIndex(a->team)][teamIndex(b->team)] != 0;
}

static void setTarget(prota* p, uint32_t id) {
  // Marking the body as changed is kept for real changes, so choosing the same target again sends
  // nothing extra.
  if (p->creature->targetId == id) return;
  p->creature->targetId = id;
  markBichoPlayerChanged(p->creature);
}

static bool alreadyTargeted(const prota* p, uint32_t id) {
  for (int i = 0; i < p->targetedCount && i < TARGETED_IDS_MAX; i++)
    if (p->targetedIds[i] == id) return true;
  return false;
}

// Picks the nearest creature not yet visited in this round. With candidates at distances 30, 50
// and 90, three calls take them in that order, the fourth clears the target and the list, and the
// fifth starts again at 30.
void cycleTarget(prota* p, int32_t mode) {
  bicho* me = p->creature;
  if (!me) return;
  // The remembered ids belong to one mode's round, so another mode starts with an empty list.
  if (mode != p->lastTargetMode) p->targetedCount = 0;
  p->lastTargetMode = mode;
  if (p->targetedCount < 0 || p->targetedCount > TARGETED_IDS_MAX) p->targetedCount = 0;
  bicho* best = nullptr;
  float bestDistance = 0;
  if (room* r = p->currentRoom) {
    for (int i = 0; i < r->bichos.count; i++) {
      bicho* c = r->bichos.bichos[i];
      if (!c || c == me || !canTarget(me, c) || !isTargetable(c) || c->state == BICHO_FROZEN) continue;
      if (mode == 1 && !mayHit(me, c)) continue;
      if (mode == 2 && c->team != me->team) continue;
      if (alreadyTargeted(p, c->uniqueId)) continue;
      float d = std::hypot(c->x - me->x, c->y - me->y);
      // The strict comparison leaves equal distances to the creature that comes first in the
      // room's list.
      if (!best || d < bestDistance) best = c, bestDistance = d;
    }
  }
  if (!best) {
    p->targetedCount = 0;
    setTarget(p, 0);
    return;
  }
  // Creatures come and go while the list fills: a full list starts again.
  if (p->targetedCount >= TARGETED_IDS_MAX) p->targetedCount = 0;
  p->targetedIds[p->targetedCount++] = best->uniqueId;
  setTarget(p, best->uniqueId);
  me->forceSync = 1;
}

void targetUnderMouse(prota* p, int32_t mouseX, int32_t mouseY) {
  bicho* me = p->creature;
  room* r = p->currentRoom;
  if (!me || !r) return;
  // The room's drawing starts 64 below the top of the mouse's range, so a mouse at 264 is compared
  // with creatures at 200.
  float my = float(mouseY - 64);
  for (int i = 0; i < r->bichos.count; i++) {
    bicho* c = r->bichos.bichos[i];
    if (!c || c == me || !canTarget(me, c) || !isTargetable(c) || !mayHit(me, c)) continue;
    if (std::fabs(float(mouseX) - c->x) > 16) continue;
    bool under = false;
    if (c->typeCopy.moveType == 2) under = std::fabs(my - c->y) <= 16;
    else if (c->typeCopy.moveType == 1) under = c->y - 40 <= my && my <= c->y + 6;
    // The loop goes on after a hit, so among overlapping creatures the last in the list stays the
    // target. With nothing under the mouse the old target remains.
    if (under) setTarget(p, c->uniqueId);
  }
}
