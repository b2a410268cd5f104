// The room display. Least body: it names the room and holds its cells.
#include "game/world/room_display.h"

t_roomDisplay roomDisplay;

void initRoomDisplay(t_roomDisplay* display, int x, int y, int z) {
  display->x = x;
  display->y = y;
  display->z = z;
  copyRoomFromMap(theWorldMap, x, y, z, display->terrain);
}
