// Lifts: the map file's lift record, the list of the loaded world and its motion, tag 30 of a
// player's stream, and the lookups of the view's platforms.
#include "game/rules/world/lifts.h"

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/shared_images.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// One function serves both directions, so the order of the exchange calls is the file layout and
// must stay the same. The range check after reading casts to unsigned, which makes a negative
// coordinate a huge number that fails the same comparison.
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
  // A lift hangs in a room of the map, at a point of that room: its shaft is walked from there.
  if (file.reading() && (uint32_t(lift.roomX) >= uint32_t(MAP_ROOMS_X) || uint32_t(lift.roomY) >= uint32_t(MAP_ROOMS_Y) ||
                         uint32_t(lift.roomZ) >= uint32_t(MAP_LEVELS) || uint32_t(lift.x) > uint32_t(LIFT_PLACE_X_MAX) ||
                         uint32_t(lift.y) > uint32_t(LIFT_PLACE_Y_MAX)))
    appError("map is damaged");
}

// The last definition moves into the gap, so the order changes and an index held for the last one
// goes stale. Removing the last one copies it onto itself, then clears it.
void removeLiftDef(worldMap& map, int i) {
  if (i < 0 || i >= map.liftCount) return;
  map.liftCount--;
  map.lifts[i] = map.lifts[map.liftCount];
  std::memset(&map.lifts[map.liftCount], 0, sizeof map.lifts[0]);
}

void clearLiftList(liftList* list) { std::memset(list, 0, sizeof *list); }

void addLift(liftList* list, int32_t x, int32_t y, int32_t roomX, int32_t roomY, int32_t roomZ, int32_t kind) {
  if (list->count >= LIFT_MAX) return;
  lift& l = list->lifts[list->count];
  std::memset(&l, 0, sizeof l);
  // Ids start at 1, which leaves 0 free to mean no lift in the lookups.
  l.id = ++list->count;
  l.x = float(x);
  l.roomX = roomX;
  l.roomZ = roomZ;
  l.kind = kind;
  l.topRoomY = float(roomY);
  l.serial = takeSoundSerial();
  // The platform rests 16 pixels above y. For y 200 in room row 2 that is 184 + 960 = 1144.
  l.absY = l.top = toLiftY(float(y) - 16.0f, float(roomY));
  l.bottomRoomY = l.topRoomY;
  // Until the shaft is walked the bottom equals the top, so a lift that returns early below still
  // has valid ends and stays in place.
  l.bottom = l.top;
  // Down the shaft to the first pieza that is not open or that is a lift stop. A start below
  // the room's last row lies in a room further down the column.
  int col = x / 48, row = y / 80, ry = roomY;
  if (col < 0) col = 0;
  if (col >= ROOM_COLS) col = ROOM_COLS - 1;
  if (row < 0) row = 0;
  // Carries surplus rows into the rooms below. This comes before the range check, which must see
  // the final room.
  ry += row / ROOM_ROWS;
  row %= ROOM_ROWS;
  // Past the map's bottom, or outside it, the lift has no shaft: its bottom stays at its top.
  if (ry < 0 || ry >= MAP_ROOMS_Y || roomX < 0 || roomX >= MAP_ROOMS_X || roomZ < 0 || roomZ >= MAP_LEVELS) return;
  for (;;) {
    // In the map's lowest room the walk ends at the second last row at the latest, which keeps ry
    // from running past the map.
    if (ry == MAP_ROOMS_Y - 1 && row >= ROOM_ROWS - 2) {
      row = ROOM_ROWS - 2;
      break;
    }
    pieza p = theWorldMap.piezas[roomIndex(roomX, ry, roomZ)][col * ROOM_ROWS + row];
    // The starting pieza is tested too. Code 166 ends the shaft even where its kind counts as
    // open.
    if (piezaKind(p) != 0 || piezaCodeOf(p) == 166) break;
    if (++row >= ROOM_ROWS) {
      row = 0;
      ry++;
    }
  }
  l.bottomRoomY = float(ry);
  // The bottom is the upper edge of the pieza that ended the walk: row 3 of room row 2 gives 240 +
  // 960 = 1200.
  l.bottom = toLiftY(float(80 * row), float(ry));
}

void updateLifts(liftList* list) {
  for (int i = 0; i < list->count; i++) {
    list->lifts[i].id = i + 1;
    updateLift(&list->lifts[i]);
  }
}

// States run 0, 1, 2, 3 and back to 0. Each change of state sets changed, which writeRoomLiftsSync
// looks for and nothing here clears.
void updateLift(lift* l) {
  const float dt = gameDt;
  switch (l->state) {
    case 0:
    case 2:
      l->waitTimer += dt;
      if (l->waitTimer >= LIFT_WAIT) {
        l->changed = 1;
        // Turns waiting at the top (0) into down (1), and waiting at the bottom (2) into up (3).
        // The timer is reset on arrival, not here.
        l->state++;
      }
      break;
    case 1:
      l->speed = LIFT_SPEED;
      l->absY += LIFT_SPEED * dt;
      // An overshoot is set back to the exact end: from 1198 a step of 0.05 s reaches 1203, and a
      // bottom of 1200 wins. Without this the error would grow with each trip.
      if (l->bottom < l->absY) {
        l->changed = 1;
        l->state = 2;
        l->speed = 0;
        l->waitTimer = 0;
        l->absY = l->bottom;
      }
      break;
    case 3:
      l->speed = -LIFT_SPEED;
      l->absY -= LIFT_SPEED * dt;
      if (l->top > l->absY) {
        l->changed = 1;
        l->state = 0;
        l->speed = 0;
        l->waitTimer = 0;
        l->absY = l->top;
      }
      break;
    default: break;
  }
}

lift* getLift(liftList* list, int32_t id) {
  for (int i = 0; i < list->count; i++)
    if (list->lifts[i].id == id) return &list->lifts[i];
  appError("lift does not exist");
  return nullptr;
}

// Compares absolute heights, so a lift of the same column is found even when its shaft began in
// another room. Without an id, the first match in list order wins.
int32_t findLiftAt(liftList* list, float* x, float* y, int32_t left, int32_t right, int32_t id) {
  const room* r = curRoom;
  if (!list || !r) return 0;
  if (left == 0) left = int32_t(*x);
  if (right == 0) right = int32_t(*x);
  const float at = toLiftY(*y, float(r->y));
  for (int i = 0; i < list->count; i++) {
    const lift& l = list->lifts[i];
    if (id != 0 && l.id != id) continue;
    if (l.roomX != r->x || l.roomZ != r->z) continue;
    // Touching edges count: a lift at x 100 reaches 196, so a span from 190 to 210 meets it.
    if (!(l.x <= float(right) && l.x + float(LIFT_WIDTH) >= float(left))) continue;
    // A lift asked for by id skips the height test, so its rider keeps it although it has moved
    // since the rider was last placed.
    if (id != 0) return l.id;
    if (l.absY <= at && at <= l.absY + 16.0f) return l.id;
  }
  return 0;
}

namespace {

// Both end rooms of the shaft count as passed through.
bool passesThrough(const lift& l, const room* r) {
  return l.roomX == r->x && l.roomZ == r->z && l.topRoomY <= float(r->y) && float(r->y) <= l.bottomRoomY;
}

}  // namespace

// The count goes out ahead of the records, hence two passes. Both must use the same test, or the
// reader would lose its place in the stream. One changed lift sends all those of the room, not
// just itself.
int writeRoomLiftsSync(t_rooms* cache, int force) {
  const room* r = curRoom;
  if (!cache || !r) return 0;
  int count = 0;
  bool changed = false;
  for (int i = 0; i < cache->lifts.count; i++) {
    const lift& l = cache->lifts.lifts[i];
    if (!passesThrough(l, r)) continue;
    count++;
    if (l.changed) changed = true;
  }
  if (!force && !changed) return 0;
  syncBuffer* b = currentSyncBuffer;
  syncPutByte(b, STREAM_LIFTS);
  syncPutByte(b, uint8_t(count));
  for (int i = 0; i < cache->lifts.count; i++)
    if (passesThrough(cache->lifts.lifts[i], r)) writeLiftRecord(&cache->lifts.lifts[i]);
  return 1;
}

// The order and widths of these writes are the record's format. Heights are relative to the
// current room, so an end in another room lies outside 0..480: a top of 1144 seen from room row 3
// is -296. Without a current room they go out absolute.
void writeLiftRecord(const lift* l) {
  syncBuffer* b = currentSyncBuffer;
  const float roomY = curRoom ? float(curRoom->y) : 0.0f;
  syncPutByte(b, uint8_t(l->id));
  syncPutFloat(b, l->x);
  syncPutFloat(b, fromLiftY(l->absY, roomY));
  syncPutFloat(b, fromLiftY(l->top, roomY));
  syncPutFloat(b, fromLiftY(l->bottom, roomY));
  syncPutFloat(b, l->speed);
  syncPutByte(b, uint8_t(l->kind));
  syncPutShort(b, int16_t(l->serial));
}

// ---- the view's platforms

platformDisplay* shownPlatforms = nullptr;

// Has no room test, unlike findLiftAt, because platforms are already in the displayed room's
// pixels.
int32_t findPlatformAt(platformDisplay* list, float* x, float* y, int32_t left, int32_t right, int32_t id) {
  if (!list) return 0;
  if (left == 0) left = int32_t(*x);
  if (right == 0) right = int32_t(*x);
  for (int i = 0; i < list->count; i++) {
    const platform& p = list->platforms[i];
    if (id != 0 && p.id != id) continue;
    if (!(p.x <= float(right) && p.x + float(LIFT_WIDTH) >= float(left))) continue;
    if (id != 0) return p.id;
    if (p.y <= *y && *y <= p.y + 16.0f) return p.id;
  }
  return 0;
}

// Answers null for an unknown id where getLift raises an error, so callers must check the result.
platform* getPlatform(platformDisplay* list, int32_t id) {
  if (!list) return nullptr;
  for (int i = 0; i < list->count; i++)
    if (list->platforms[i].id == id) return &list->platforms[i];
  return nullptr;
}

// Passing 0 for left and right narrows the span to x alone. With a nonzero id the height y plays
// no part.
platform* platformUnder(platformDisplay* list, float x, float y, int32_t id) {
  return findPlatformAt(list, &x, &y, 0, 0, id) ? getPlatform(list, id) : nullptr;
}
