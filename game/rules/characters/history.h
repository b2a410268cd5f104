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
  // The last bag item the character used: flag 1 and its type id, written when a use is
  // accepted. Not saved.
  int32_t lastUsedFlag;
  int32_t lastUsedType;
  questLog log;
  // Word 0 the step (-1 finished), word 1 a float timer, words 2..6 the script's own.
  int32_t slots[STORY_SLOT_COUNT][STORY_SLOT_WORDS];
};

void clearQuestLog(questLog* log);
// The active quest of that id leaves the log (later ones move up); when it was tracked, the last
// remaining one becomes tracked. Fatal "Quest no existe" for a quest that is not active.
void removeActiveQuest(questLog* log, int32_t id);
// The tracked quest (the one the HUD follows); none when none.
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
struct saiType;

// The character's story scripts (single player only, run with its seat as the pass's current
// player) and, after an acknowledgement, its ready quests.
void updateHistory(prota* p);

// The quest log's services. A log belongs to a character (the one whose history holds it): its
// bag is counted and rewarded, its seat told. A log of no character, the view's copy, counts the
// streamed item list.
int isQuestDone(const questLog* log, int32_t id);
int isQuestActive(const questLog* log, int32_t id);
activeQuest* findActiveQuest(questLog* log, int32_t id);
// Neither done nor active.
int canStartQuest(const questLog* log, int32_t id);
// 1 when started (tracked, text 774 on the character's seat, sai-use counters from the map's
// used sais, rooms that may loot its items spawned again), 0 when 10 quests are active.
int startQuest(questLog* log, int32_t id);
// Requirement slots 0..5 are met; with consume the items of kind-1 slots are taken.
int checkQuestRequirements(questLog* log, activeQuest* entry, int consume);
int checkActiveQuestById(questLog* log, int32_t id, int consume);
// The active quest's requirement slot 6 is met.
int isActiveQuestComplete(const questLog* log, int32_t id);
// A kill or a sai use counts in the first slot of each active quest that asks for the type,
// up to the slot's amount.
void countQuestKill(questLog* log, const bichoType* type);
void countQuestKill(prota* p, const bichoType* type);
void countQuestSaiUse(questLog* log, const saiType* type);
// Takes the items and gives the rewards; 0 (nothing given) when the requirements are not met.
int completeQuest(questLog* log, int32_t id);
// Fatal for a full done list or a quest already done.
void markQuestDone(questLog* log, int32_t id);
// Completes every ready quest; one that cannot complete stays active with ready cleared.
void updateQuests(questLog* log);
