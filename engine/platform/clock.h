// The millisecond clock, calendar seconds and sleeping.
#pragma once

#include <cstdint>

uint32_t platformMilliseconds();
uint32_t platformCalendarSeconds();
void platformSleep(int ms);
