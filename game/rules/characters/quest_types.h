// The quest type database "data/questTypes.bin": the questType record and its lookups.
#pragma once

#include <cstdint>

struct qv_file;
struct itemType;
struct bichoType;
struct saiType;

constexpr int QUEST_TYPE_MAX = 48;
constexpr int QUEST_TYPE_RECORD_SIZE = 248;  // bytes of one record in the file
constexpr int QUEST_NAME_SIZE = 64;
constexpr int QUEST_SLOTS = 7;               // requirement slots carried in the record
constexpr int QUEST_COUNTED_SLOTS = 6;       // slots that take part in progress and checks
// The quest log keeps done quests as bytes, so ids must fit one.
constexpr int QUEST_ID_MIN = 1;
constexpr int QUEST_ID_MAX = 255;

enum : int32_t { QUEST_NEED_NONE = 0, QUEST_NEED_ITEMS = 1, QUEST_NEED_KILLS = 2, QUEST_NEED_SAI_USES = 3 };
enum : int32_t { QUEST_REWARD_SKILL = 1, QUEST_REWARD_SKILL_POINTS = 2 };

// One quest type, fields in file order with their offsets. References are pointers in memory
// and table indices in the file (-1 none) into itemTypes, bichoTypes and saiTypes.
struct questType {
  char name[QUEST_NAME_SIZE];            //   0
  int32_t id;                            //  64 1..255
  int32_t rewardParam;                   //  68 reward 1: skill offset (skill = this + 11); reward 2: skill points
  int32_t nameLine;                      //  72 line in the quest-names dictionary
  int32_t needKind[QUEST_SLOTS];         //  76 per slot: QUEST_NEED_*
  itemType* needItem[QUEST_SLOTS];       // 104 item type of a kind-1 slot
  bichoType* needBicho[QUEST_SLOTS];     // 132 creature type of a kind-2 slot
  int32_t needAmount[QUEST_SLOTS];       // 160 quantity or count a slot needs
  saiType* needSai[QUEST_SLOTS];         // 188 sai type of a kind-3 slot
  int32_t rewardKind;                    // 216 QUEST_REWARD_*, other values none
  itemType* rewardItem;                  // 220 given on completion
  int32_t rewardQuantity;                // 224
  int32_t rewardModifier;                // 228
  int32_t firstText;                     // 232 notice on the player's text command
  int32_t param236;                      // 236
  int32_t secondText;                    // 240 notice on the second text command and when flagged new
  int32_t param244;                      // 244
};

struct t_questTypes {
  questType records[QUEST_TYPE_MAX];
  int32_t count;
};
extern t_questTypes questTypes;

// Zeroes the table and loads "data/questTypes.bin" (after the item, sai and creature types).
void initQuestTypes(t_questTypes* types);
void loadQuestTypes(t_questTypes* types);
// One record by the file's direction; 0 when a reference read lies outside its table.
int exchangeQuestType(questType& record, qv_file& file);
int saveQuestTypes(const t_questTypes* types, const char* fileName);

// Fatal "Quest no encontrada" when no record has the id.
questType* findQuestType(t_questTypes* types, int32_t id);
questType* findQuestType(int32_t id);
// Whether one of slots 0..5 names the type; the lowest such slot goes to *slot when given.
bool questHasItemSlot(const questType* quest, const itemType* type, int* slot);
bool questHasCreatureSlot(const questType* quest, const bichoType* type, int* slot);
bool questHasSaiSlot(const questType* quest, const saiType* type, int* slot);
