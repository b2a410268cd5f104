// The chapter scripts. Least bodies: the chapter does not run yet.
#include "game/characters/chapter_scripts.h"

void runHarnakonMeeting(int32_t*) {}
void runHarnakonChapter(int32_t*) {}
