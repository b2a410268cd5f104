// The challenge scripts of story slots 20..27.
#pragma once

#include <cstdint>

constexpr int STORY_SLOT_CHALLENGE_FIRST = 20;

// Least body until the challenge scripts are written: nothing happens.
void runChallengeScript(int32_t* slot, int index);
