// The chapter scripts of story slots 14 (the meeting with Harnakon) and 15 (the chapter played
// as Harnakon).
#pragma once

#include <cstdint>

// Least bodies until the chapter is written: nothing happens.
void runHarnakonMeeting(int32_t* slot);
void runHarnakonChapter(int32_t* slot);
