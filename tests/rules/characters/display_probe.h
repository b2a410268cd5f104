// What the room display shows, read from a file of its own.
#pragma once

#include <cstdint>

void clearDisplayForTest();
int displayedRoomX();
uint32_t displayedPieza(int index);
