// The story scripts: one small state machine per story slot of a character's history, run once
// per world pass in slot order while the character has a body and a seat.
#pragma once

#include <cstdint>

struct prota;

constexpr int STORY_SLOT_GOLD = 3, STORY_SLOT_SWORD = 4, STORY_SLOT_HINTS = 5, STORY_SLOT_SAFE_POINTS = 7;
constexpr int STORY_SLOT_THIEF = 18;

// The script of slot index for the pass's current player (curPlayer), when the pass has one
// whose character has a body, the slot's step is not -1 and the index is below 28. Slots 9 and
// 19 have no script.
void runStoryScript(int32_t* slot, int index);

// A hint of a bit script: when the bit of word 0 is clear and the character stands on the
// marker, the line is queued and the bit set (with popup also message kind 8 with 1). A script
// whose 32 bits are all set reads -1, finished.
bool storyHintOnce(int32_t* slot, uint32_t bit, int32_t marker, int32_t line, bool popup);

// The slot's float timer (word 1).
float storySlotTimer(const int32_t* slot);
void setStorySlotTimer(int32_t* slot, float seconds);

// The thief spawner of slot 18 over the loaded rooms (exposed for its tests): a thief at the
// floor run around a still item nobody of side 0 watches.
void runThiefSpawner();
// Slot 7's safe point: whether the character may be saved where it stands now.
bool isSafePoint(const prota* p);
// The word of slot 7 that keeps the progress mark of its last save (0 until one does).
constexpr int SAFE_POINT_PROGRESS_WORD = 2;
// A mark of what the character has won that a save keeps: its quests' state and counters and
// its bag. It changes when any of them does.
int32_t progressMark(const prota* p);
