// The millisecond clock, calendar seconds and sleeping.
#pragma once

#include <cstdint>

uint32_t platformMilliseconds();
uint32_t platformCalendarSeconds();
// A fresh number for a new character's multiplayer identity: positive, never 0, and unlike the
// millisecond clock (which starts with the program) not shared by two programs started together.
int32_t platformFreshId();
void platformSleep(int ms);
