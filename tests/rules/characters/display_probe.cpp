// What the room display shows, for tests whose files also need the creature pool: the two
// headers cannot meet in one file while both name the effect slot count.
#include "tests/rules/characters/display_probe.h"

#include <cstring>

#include "game/view/room/room_display.h"

void clearDisplayForTest() { std::memset(&theRoomDisplay, 0, sizeof theRoomDisplay); }
int displayedRoomX() { return theRoomDisplay.x; }
uint32_t displayedPieza(int index) { return theRoomDisplay.terrain.piezas[index]; }
