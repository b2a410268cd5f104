// A character's history: the 28 story slots and the quest log of quests active and done.
#pragma once

#include <cstdint>

struct questType;

constexpr int QUEST_DONE_MAX = 48;
constexpr int QUEST_ACTIVE_MAX = 10;
constexpr int STORY_SLOT_COUNT = 28;
constexpr int STORY_SLOT_WORDS = 7;

struct activeQuest {
  questType* type;
  int32_t counters[7];
  int32_t ready;
  int32_t tracked;
  int32_t mark;
};

struct questLog {
  uint8_t done[QUEST_DONE_MAX];
  int32_t doneCount;
  activeQuest active[QUEST_ACTIVE_MAX];
  int32_t activeCount;
  int32_t dirty;
};

struct history {
  int32_t acknowledge;
  int32_t reserved[2];
  questLog log;
  // Word 0 the step (-1 finished), word 1 a float timer, words 2..6 the script's own.
  int32_t slots[STORY_SLOT_COUNT][STORY_SLOT_WORDS];
};

void clearQuestLog(questLog* log);
// The active quest of that id leaves the log (later ones move up); when it was tracked, the last
// remaining one becomes tracked. Fatal "Quest no existe" for a quest that is not active.
void removeActiveQuest(questLog* log, int32_t id);
// The quest the character has not been shown yet; none when none. Least body until the quest
// service is built: none.
activeQuest* firstNewQuest(questLog* log);

struct qv_file;

// The "HIST" chunk of the save file: the 28 story slots and the quest log. Reading follows
// saveVersion; a chunk that does not read whole marks the file damaged and answers 0, and a
// quest id no quest type holds is damage too.
void writeHistoryChunk(const history* h, qv_file& file);
int readHistoryChunk(history* h, qv_file& file);
// One story slot: "QUES", its step, "ques".
void saveStorySlot(const int32_t* slot, qv_file& file);
int loadStorySlot(int32_t* slot, qv_file& file);
// "QUST": the active quests with their counters and flags, then the done ids.
void writeQuestChunk(const questLog* log, qv_file& file);
int readQuestChunk(questLog* log, qv_file& file);

struct prota;
struct bichoType;
// A kill of a creature of that type counts for the character's active quests that ask for it.
// Least body until the quests are built: no quest counts.
void countQuestKill(prota* p, const bichoType* type);
// The character's story scripts and quests for this pass. Least body until the story is
// built: nothing advances.
void updateHistory(prota* p);

struct saiType;
// The quest log's services that the sais use. Least bodies until the quest rules are built: no
// quest is active, done or complete, none starts, nothing is counted.
int isQuestActive(const questLog* log, int32_t id);
// The active quest's requirement slot 6 is met.
int isActiveQuestComplete(const questLog* log, int32_t id);
// The active quest's requirement slots 0..5 are met; with consume its items are taken.
int checkActiveQuestById(questLog* log, int32_t id, int consume);
// Neither done nor active.
int canStartQuest(const questLog* log, int32_t id);
// 1 when started, 0 when 10 quests are active.
int startQuest(questLog* log, int32_t id);
void completeQuest(questLog* log, int32_t id);
// A use of a sai of that type counts for the active quests that ask for it.
void countQuestSaiUse(questLog* log, const saiType* type);
