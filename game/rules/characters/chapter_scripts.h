// The chapter scripts of story slots 14 (the meeting with Harnakon) and 15 (the chapter played
// as Harnakon).
#pragma once

#include <cstdint>

// The meeting runs from marker 101 and hands seat 0 to Harnakon at step 15; the chapter runs his
// waves of allies and the closing.
void runHarnakonMeeting(int32_t* slot);
void runHarnakonChapter(int32_t* slot);
