// Lifts: the map file's lift record and the list of the loaded world. Their motion and stream
// record are still to come.
#include "game/world/lifts.h"

#include "engine/core/error.h"
#include "engine/files/file.h"
#include "game/creatures/step_calls.h"
#include "game/shell/chunk_tags.h"
#include "game/shell/sound.h"
#include "game/world/world_map.h"

#include <cstring>

void exchangeLiftDef(liftDef& lift, qv_file& file) {
  if (file.reading())
    readChunkFooter("LIFT", file);
  else
    writeChunkTag("LIFT", file);
  file.exchange(lift.kind);
  file.exchange(lift.roomX);
  file.exchange(lift.roomY);
  file.exchange(lift.roomZ);
  file.exchange(lift.x);
  file.exchange(lift.y);
  if (file.reading())
    readChunkFooter("lift", file);
  else
    writeChunkTag("lift", file);
}

int writeRoomLiftsSync(t_rooms*, int) { return 0; }

lift* getLift(liftList* list, int32_t id) {
  for (int i = 0; i < list->count; i++)
    if (list->lifts[i].id == id) return &list->lifts[i];
  appError("lift does not exist");
  return nullptr;
}

int32_t findLiftAt(liftList*, float*, float*, int32_t, int32_t, int32_t id) {
  recordStepCall(CALL_FIND_LIFT, nullptr, 0, id);
  return 0;
}

int32_t findPlatformAt(platformDisplay*, float*, float*, int32_t, int32_t, int32_t id) {
  recordStepCall(CALL_FIND_PLATFORM, nullptr, 0, id);
  return 0;
}

platform* getPlatform(platformDisplay*, int32_t) { return nullptr; }

void clearLiftList(liftList* list) { std::memset(list, 0, sizeof *list); }

void addLift(liftList* list, int32_t x, int32_t y, int32_t roomX, int32_t roomY, int32_t roomZ, int32_t kind) {
  if (list->count >= LIFT_MAX) return;
  lift& l = list->lifts[list->count];
  std::memset(&l, 0, sizeof l);
  l.id = ++list->count;
  l.x = float(x);
  l.roomX = roomX;
  l.roomZ = roomZ;
  l.kind = kind;
  l.topRoomY = float(roomY);
  l.serial = takeSoundSerial();
  l.absY = l.top = toLiftY(float(y - 16), float(roomY));
  // Down the shaft to the first pieza that is not open or that is a lift stop.
  int col = x / 48, row = y / 80, ry = roomY;
  if (col < 0) col = 0;
  if (col >= ROOM_COLS) col = ROOM_COLS - 1;
  if (row < 0) row = 0;
  for (;;) {
    if (ry < 0 || ry >= MAP_ROOMS_Y || roomX < 0 || roomX >= MAP_ROOMS_X || roomZ < 0 || roomZ >= MAP_LEVELS) break;
    if (ry == MAP_ROOMS_Y - 1 && row >= ROOM_ROWS - 2) {
      row = ROOM_ROWS - 2;
      break;
    }
    pieza p = theWorldMap.piezas[roomIndex(roomX, ry, roomZ)][col * ROOM_ROWS + row];
    if (piezaKind(p) != 0 || piezaCodeOf(p) == 166) break;
    if (++row >= ROOM_ROWS) {
      row = 0;
      ry++;
    }
  }
  l.bottomRoomY = float(ry);
  l.bottom = toLiftY(float(80 * row), float(ry));
}

// Least body until the view's platforms are built: none is drawn.
void drawPlatforms(platformDisplay&) {}
