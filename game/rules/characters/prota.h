// The player character record (prota) and the list of them: skills, level and experience,
// the combat tables derived from skills, worn items and status effects, statistics, logros.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/text/wtext.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/history.h"
#include "game/rules/creatures/shortcuts.h"

struct bicho;
struct room;
struct qv_dictio;

constexpr int PROTA_MAX = 8;
constexpr int PROTA_SKILLS = 24;
constexpr int PROTA_DAMAGE_SLOTS = 14;
constexpr int PROTA_RESISTANCE_SLOTS = 10;
constexpr int PROTA_NAME_SIZE = 32;     // wide units of the name field
constexpr int PROTA_NAME_MAX = 15;      // characters a name keeps
constexpr int LOGRO_MAX = 64;
constexpr int HELP_FLAG_MAX = 64;
constexpr int MARKED_TYPE_MAX = 64;
constexpr int PROTA_HEAD_SIZE = 564;
// The movement block at the head of the character's creature, as the stream copies it.
constexpr int PROTA_MOVE_HEAD_SIZE = 24;
constexpr int ESTADISTICAS_WORDS = 425;
constexpr int STATISTIC_LAMPS_PER_MILLE = 3;  // lamps lit on the map, per mille
// The deaths of a single-player character (each death's reload of the last save adds one), and
// the hit points healed, which healing alone adds to.
constexpr int STATISTIC_DEATHS = 0;
constexpr int STATISTIC_HEALED = 6;
constexpr int ESTADISTICAS_KILLS = 25;  // first word of the kills per creature type
constexpr int PROTA_VISITED_WORDS = 160;
constexpr int TARGETED_IDS_MAX = 64;
constexpr int PROTA_WARP_WORDS = 5;
constexpr int SKILL_NAME_COUNT = 32;

constexpr uint8_t SKILL_UNLEARNED = 255;
constexpr int SKILL_HEALTH = 8;        // raises the maximum health
constexpr int SKILL_REQUIREMENT = 9;   // fixed at 99 in multiplayer

// The head of the record. It is copied whole into the stream and into the head backup, so its
// layout is fixed: little-endian, the byte offsets of the comments, 564 bytes.
struct protaHead {
  int32_t avatar;                                  //   0 0 = the normal look
  uint8_t skills[PROTA_SKILLS];                    //   4 255 = not learned
  int16_t flatDamage[PROTA_DAMAGE_SLOTS];          //  28
  int16_t damagePercent[PROTA_DAMAGE_SLOTS];       //  56
  int16_t critChance[PROTA_DAMAGE_SLOTS];          //  84
  int16_t attackSpeed[PROTA_DAMAGE_SLOTS];         // 112 may go below 0 (effect 26)
  int16_t resistance[PROTA_RESISTANCE_SLOTS];      // 140
  wchar name[PROTA_NAME_SIZE];                     // 160
  uint8_t logros[LOGRO_MAX];                       // 224
  uint8_t helpFlags[HELP_FLAG_MAX];                // 288
  int32_t experience;                              // 352
  int32_t reserved356;
  int32_t nextLevelExperience;                     // 360
  int32_t reserved364;
  int32_t level;                                   // 368
  int32_t reserved372;
  int32_t skillPoints;                             // 376
  int32_t reserved380;
  int32_t challengePointsSpent;                    // 384
  int32_t consumableCounter;                       // 388
  int32_t consumableFlag;                          // 392
  float weaponDamage;                              // 396
  float weaponCritical;                            // 400
  uint32_t creatureId;                             // 404
  int32_t reserved408;
  int32_t bagCapacity;                             // 412 tens of kind-1 items
  int32_t lastSentMaxHealth;                       // 416
  float lastSentHealth;                            // 420
  uint16_t markedTypes[MARKED_TYPE_MAX];           // 424 item type indexes
  int32_t markedTypeCount;                         // 552
  int32_t reserved556;
  int32_t headChanged;                             // 560 send the head in the next stream
};
static_assert(sizeof(protaHead) == PROTA_HEAD_SIZE);
static_assert(offsetof(protaHead, name) == 160 && offsetof(protaHead, logros) == 224);
static_assert(offsetof(protaHead, helpFlags) == 288 && offsetof(protaHead, experience) == 352);
static_assert(offsetof(protaHead, skillPoints) == 376 && offsetof(protaHead, creatureId) == 404);
static_assert(offsetof(protaHead, markedTypes) == 424 && offsetof(protaHead, headChanged) == 560);

struct prota {
  protaHead head;
  protaHead headBackup;
  int32_t estadisticas[ESTADISTICAS_WORDS];  // word 1 holds a float (play time)
  bag items;                                 // the creature's item holder points here
  history story;
  shortcutList shortcutsA;
  shortcutList shortcutsB;
  int32_t warp[PROTA_WARP_WORDS];
  int32_t pendingTrapEvent;
  int32_t id;
  int32_t canAct;
  int32_t lastSentId, lastSentCanAct;
  int32_t cutscene, lastSentCutscene;
  int32_t extraState;
  uint8_t lastSentMoveHead[PROTA_MOVE_HEAD_SIZE];
  bicho* creature;
  room* currentRoom;
  room* homeRoom;
  int8_t startIndex;
  float savedFloat;
  uint32_t visited[PROTA_VISITED_WORDS];  // [row 0..15][level 0..9], bit = column
  uint32_t targetedIds[TARGETED_IDS_MAX];
  int32_t targetedCount;
  int32_t lastTargetMode;
  // The room cell an item of type 7804 acts on, set by the use command.
  int32_t actionCellCol, actionCellRow;
  // The last potion drunk (run time only).
  const itemType* lastPotionType;
};

struct t_protas {
  prota records[PROTA_MAX];
  int32_t count;
  int32_t nextId;
};
extern t_protas protas;

// The head as its 564 stored bytes and back, field by field.
void packProtaHead(const protaHead* head, uint8_t out[PROTA_HEAD_SIZE]);
void unpackProtaHead(protaHead* head, const uint8_t in[PROTA_HEAD_SIZE]);

void clearProtas(t_protas* list);
// The first record without a creature, else a new one with the next id; null when all 8
// records have creatures.
prota* findFreeProta(t_protas* list);
void initProta(prota* p, bicho* creature, room* r);
// A new character with its body in room (x, y, z) at pixel (px, py). The body is always placed:
// a full pool or a full room gives up a creature that belongs to no character. Null only when
// eight characters have bodies.
prota* createPlayer(int32_t typeIndex, const wchar* name, int32_t x, int32_t y, int32_t z, float px, float py);
prota* createPlayerAtStart(int32_t typeIndex, const wchar* name, int32_t markerCode);
void removeProta(prota* p);
prota* findProtaById(int32_t id);
prota* protaOfBicho(const bicho* creature);
int32_t countProtasInRoom(const room* r);
void resetProtaCreatureTimers();

inline int32_t protaLevel(const prota* p) { return p->head.level; }
inline void setProtaLevel(prota* p, int32_t level) { p->head.level = level; }
inline int32_t protaExperience(const prota* p) { return p->head.experience; }
inline void setProtaExperience(prota* p, int32_t xp) { p->head.experience = xp; }
inline int32_t protaNextLevelExperience(const prota* p) { return p->head.nextLevelExperience; }
inline void setProtaNextLevelExperience(prota* p, int32_t xp) { p->head.nextLevelExperience = xp; }
inline int32_t skillPoints(const prota* p) { return p->head.skillPoints; }
inline void setSkillPoints(prota* p, int32_t points) { p->head.skillPoints = points; }
inline void addSkillPoints(prota* p, int32_t points) { p->head.skillPoints += points; }
// 0 for a skill outside 0..23.
int32_t skillLevel(const prota* p, int32_t skill);
void setSkillLevel(prota* p, int32_t skill, int32_t level);

bool canSpendSkillPoint(const prota* p, int32_t skill);
bool spendSkillPoint(prota* p, int32_t skill);

// The flags of the two 64-entry tables; an index outside 0..63 reads 0 and writes nothing.
int32_t logroFlag(const prota* p, int32_t id);
int32_t helpFlag(const prota* p, int32_t index);
void setHelpFlag(prota* p, int32_t index, int32_t value);

int32_t maxLevel();
int32_t specialNameSkin(const wchar* name);
int32_t skillNameId(int32_t skill);
// The name and description texts of a skill from the common dictionary; null outside 0..31.
const wchar* skillName(const qv_dictio* common, int32_t skill);
const wchar* skillDescription(const qv_dictio* common, int32_t skill);

// Damage classes and the tables derived from them.
int32_t skillOfDamageClassIndex(int32_t damageClass);            // -1: no skill governs it
int32_t skillOfDamageClass(const prota* p, int32_t damageClass);  // the level, 0 for none
int32_t damageSlotOfClass(int32_t damageClass);                   // -1: no slot
int32_t damageClassOfSlot(int32_t slot);                          // 0 for slot 13
int32_t flatDamageOfClass(const prota* p, int32_t damageClass);
int32_t damagePercentOfClass(const prota* p, int32_t damageClass);
int32_t criticalChanceOfClass(const prota* p, int32_t damageClass);
int32_t attackSpeedOfClass(const prota* p, int32_t damageClass);
int32_t criticalIndexOfClass(int32_t damageClass);  // fatal for a class outside its table
int32_t baseCritOfClass(int32_t damageClass);
int32_t resistanceSlotMask(int32_t slot);            // 0 for slots 8 and 9

// Experience the character needs at a level for the next one.
int32_t nextLevelExperience(int32_t level);
// Maximum health of a level and health skill with the worn bonus of kind 6, in the game now
// running.
int32_t protaMaxHealth(int32_t level, int32_t healthSkill, int32_t wornBonus);

// The two attack delays of a weapon of that damage class: d1 from the base delay (plus the
// type's extra delay for class 11), d2 capped at 0.4 first; both add the level gap penalty and
// are divided by the attack speed factor.
void weaponAttackDelays(int32_t damageClass, float extraDelay, int32_t gap, int32_t attackSpeed, bool fastModifier,
                        float* first, float* second);

int32_t countVisitedRoomsLevel0(const prota* p);

// Every frame for every character body in a loaded room, and after loading and the join check.
void computeProtaStats(prota* p);
// Single player, first character only. Ids from 100 are only announced; ids 64..99 have no
// flag. True when the flag was set. Without announce the flag is set and no banner queued.
bool unlockLogro(prota* p, int32_t id, bool announce = true);
void updateSummonItemCharges(prota* p);
void checkUniqueMpItems(prota* p, bool remove);
// After loading and when a lamp is lit. Single player: statistics word 3 becomes the lamps lit
// on the map per mille, a room group whose lamps are all lit unlocks its logro (0..13), and 250,
// 500, 750 and 1000 per mille unlock logros 16 to 19. Multiplayer only recounts the lamps and
// sends every view whole. A loaded game passes announce false: what the saved world already
// held is recorded without a banner, as the player saw it earned before.
void updateLampLogros(prota* p, bool announce = true);

// Targets of the character's creature. Mode 0 any, 1 hostile, 2 same team: the nearest other
// creature of the room not chosen since the mode last changed; none left clears the target.
void cycleTarget(prota* p, int32_t mode);
// The hostile creature under the mouse (room pixels of this machine's view) becomes the target.
void targetUnderMouse(prota* p, int32_t mouseX, int32_t mouseY);
