// The player character record and its list: the tables of damage classes and skills, the
// values derived from them, logros and the queries of the character code.
#include "game/characters/prota.h"

#include <cstring>

#include "engine/core/error.h"
#include "engine/text/dictio.h"
#include "game/multiplayer/mp_records.h"
#include "game/shell/game.h"

// Holds the character list and the code that queries and changes its records. A record's head is
// turned into a fixed byte layout and back by one exchange routine, driven by a cursor that either
// writes or reads. Queries by damage class first map the class to a slot or skill index through
// small tables and switches, then read the head's array at that index. Health, experience and
// attack delays are computed from arguments and the game mode alone. clearProtas prepares the list
// before findFreeProta hands out records.
t_protas protas;

// ---------------------------------------------------------------------------------------------
// The head as stored bytes.

namespace {

// The direction is set by out: when it is non-null values are written there, otherwise they are
// read from in. Both directions advance at by the same width. No bound is checked, so the array
// must hold the whole head.
struct headCursor {
  uint8_t* out;
  const uint8_t* in;
  int at;

  void u8(uint8_t& v) {
    if (out) out[at] = v;
    else v = in[at];
    at += 1;
  }
  // The low byte comes first whatever the machine's own order: 0x1234 is stored as 34 12.
  void u16(uint16_t& v) {
    if (out) {
      out[at] = uint8_t(v);
      out[at + 1] = uint8_t(v >> 8);
    } else {
      v = uint16_t(in[at] | (in[at + 1] << 8));
    }
    at += 2;
  }
  // Passes through an unsigned copy that keeps the bits of negative values: -2 is stored as FE FF
  // and comes back as -2.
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
  void f32(float& v) {
    // Moves the bit pattern and not the number, so nothing is rounded on the way.
    uint32_t u;
    std::memcpy(&u, &v, 4);
    u32(u);
    std::memcpy(&v, &u, 4);
  }
};

// One routine for both directions, so the byte order of the head cannot drift.
void exchangeHead(protaHead& h, headCursor& c) {
  // The order of these calls is the stored layout. Moving, adding or resizing one shifts
  // everything after it, so heads packed earlier would be misread, and PROTA_HEAD_SIZE must cover
  // the sum of the widths.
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
  // exchangeHead takes a head it may change, so the const one is copied first.
  protaHead copy = *head;
  headCursor c{out, nullptr, 0};
  exchangeHead(copy, c);
}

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

// Sets the level directly, without spending points or comparing it with the character's level;
// only the low byte is kept.
void setSkillLevel(prota* p, int32_t skill, int32_t level) {
  if (skill < 0 || skill >= PROTA_SKILLS) return;
  p->head.skills[skill] = uint8_t(level);
}

bool canSpendSkillPoint(const prota* p, int32_t skill) {
  if (skill < 0 || skill >= PROTA_SKILLS) return false;
  // A skill may reach the character's level but not pass it: at level 5 a skill at 4 can rise, one
  // at 5 cannot.
  return int32_t(p->head.skills[skill]) < p->head.level && p->head.skillPoints >= 1;
}

bool spendSkillPoint(prota* p, int32_t skill) {
  if (!canSpendSkillPoint(p, skill)) return false;
  p->head.skills[skill] = uint8_t(p->head.skills[skill] + 1);
  p->head.skillPoints = p->head.skillPoints > 1 ? p->head.skillPoints - 1 : 0;
  return true;
}

// Gives an index into head.skills, or -1 for a class without a skill. Some classes share one: 5
// and 6 both train skill 5.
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

// Returns the trained level, not the index: class 2 maps to skill 3, so the answer is
// head.skills[3].
int32_t skillOfDamageClass(const prota* p, int32_t damageClass) {
  int32_t skill = skillOfDamageClassIndex(damageClass);
  return skill < 0 ? 0 : p->head.skills[skill];
}

// The position is the slot in the head's per-class arrays and the value is the damage class, so
// slot 4 belongs to class 10. Reordering it would attach stored bonuses to other classes.
static const int32_t slotClasses[PROTA_DAMAGE_SLOTS] = {4, 1, 3, 2, 10, 6, 18, 19, 20, 21, 22, 24, 7, 0};

int32_t damageClassOfSlot(int32_t slot) {
  return slot >= 0 && slot < PROTA_DAMAGE_SLOTS ? slotClasses[slot] : 0;
}

// The reverse of damageClassOfSlot: class 10 gives slot 4, and class 5, which has no slot, gives
// -1. The closing 0 of the table stands for no class, so it is kept out of the search.
int32_t damageSlotOfClass(int32_t damageClass) {
  if (damageClass == 0) return -1;
  for (int s = 0; s < PROTA_DAMAGE_SLOTS - 1; ++s)
    if (slotClasses[s] == damageClass) return s;
  return -1;
}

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

// Has no default index: a class not listed, such as 10, goes to appError, so callers must pass
// only classes that have one.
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

// The last two slots have no mask bit and answer 0, as does a slot out of range.
static const int32_t resistanceMasks[PROTA_RESISTANCE_SLOTS] = {0x200, 0x400, 0x40, 0x80, 0x100, 0x4000, 0x800, 0x1000, 0, 0};

int32_t resistanceSlotMask(int32_t slot) {
  return slot >= 0 && slot < PROTA_RESISTANCE_SLOTS ? resistanceMasks[slot] : 0;
}

// ---------------------------------------------------------------------------------------------
// Derived values.

int32_t maxLevel() { return gameMode == 0 ? 25 : 20; }

// The fraction is dropped at every step, so the loop cannot be replaced by one power: levels 1 to
// 4 give 2500, 3250, 4225 and 5492.
int32_t nextLevelExperience(int32_t level) {
  int32_t xp = 2500;
  for (int32_t l = 1; l < level; ++l) xp = int32_t(double(xp) * 1.3);
  return xp;
}

int32_t protaMaxHealth(int32_t level, int32_t healthSkill, int32_t wornBonus) {
  int32_t health = (level + healthSkill) * 20 + 110 + wornBonus;
  if (health < 10) health = 10;
  // Applied after the minimum of 10, so the least health in these modes is 40. Level 5 with skill
  // 3 and no bonus gives 270, here 1080.
  if (gameMode != 0 && (mp_mode == 2 || mp_mode == 3)) health *= 4;
  return health;
}

// Both delays start from the class's base; a class not listed has neither base nor penalty and
// ends at the 0.1 minimum. attackSpeed must stay above -100, because the factor divides.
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
  // Only the second delay is capped, and before the gap penalty: class 6 with gap 1 gives 0.9 for
  // the first and 0.5 for the second, before the speed factor.
  if (d2 > 0.4f) d2 = 0.4f;
  d1 += float(gap) * penalty;
  d2 += float(gap) * penalty;
  // attackSpeed is a percentage on top of the base: 20 gives a factor of 1.2, or 1.7 with the fast
  // modifier.
  float factor = float(attackSpeed + (fastModifier ? 150 : 100)) / 100.0f;
  d1 /= factor;
  d2 /= factor;
  if (d2 < 0.1f) d2 = 0.1f;
  if (d2 > 0.6f) d2 = 0.6f;
  // The first delay has a minimum but no maximum, unlike the second.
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
static const specialName specialNames[] = {
    {u"Morvak", 47},
    {u"Brasa", 48},
    {u"Ulrike", 49},
};

// 0 means that the name gives no avatar, which is also the answer for a null name and outside
// single player.
int32_t specialNameSkin(const wchar* name) {
  if (gameMode != 0 || !name) return 0;
  for (const specialName& s : specialNames)
    if (wcompare(s.name, name) == 0) return s.avatar;
  return 0;
}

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
  // A description's text id directly follows its name's: skill 1 has its name at 880 and its
  // description at 881.
  return common->getText(skillNameIds[skill] + 1);
}

int32_t countVisitedRoomsLevel0(const prota* p) {
  int32_t n = 0;
  // Rows lie ten words apart and only the first word of each is read, 16 bits of it, so the result
  // is at most 256.
  for (int row = 0; row < 16; ++row) n += __builtin_popcount(p->visited[row * 10] & 0xFFFF);
  return n;
}

// ---------------------------------------------------------------------------------------------
// The list.

void clearProtas(t_protas* list) {
  std::memset(list, 0, sizeof *list);
  // Starting at 1 keeps id 0 free, which playerOfBicho treats as no character.
  list->nextId = 1;
}

prota* findProtaById(int32_t id) {
  for (int i = 0; i < protas.count; ++i)
    if (protas.records[i].id == id) return &protas.records[i];
  return nullptr;
}

// A record without a body is reused as it stands, with its old id and head; only an appended one
// is zeroed and given a new id. The caller must set its creature, or the next call returns the
// same record.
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
