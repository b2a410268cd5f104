// The challenge scripts of story slots 20..27.
#pragma once

#include <cstdint>

constexpr int STORY_SLOT_CHALLENGE_FIRST = 20;

// The script of slot index (20..27) for the pass's current player: words 0 (step) and 1 (float
// timer); slots 23 and 25 keep the damage taken seen at their previous call in word 2.
void runChallengeScript(int32_t* slot, int index);
