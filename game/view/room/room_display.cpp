// The room display and the reader of the room update. Everything read here may come from
// another machine, so every count and coordinate is checked against its table first.
#include "game/view/room/room_display.h"

#include <cstring>

#include "engine/core/error.h"
#include "game/view/effects/effect_events.h"
#include "game/view/base/client_link.h"
#include "game/view/room/view_frame.h"
#include "game/rules/base/game_state.h"
#include "game/view/room/lighting.h"
#include "game/view/base/sound.h"
#include "game/rules/stream/sync_buffer.h"

roomDisplay theRoomDisplay;

void initRoomDisplay(roomDisplay& display, int x, int y, int z) {
  // The replica arrays outlive a change of room; the records in them do not.
  bichoClientList keep = display.bichos;
  std::memset(&display, 0, sizeof display);
  display.bichos = keep;
  display.bichos.count = 0;
  display.staticDirty = 1;
  display.valid = 1;
  display.firstFrame = 1;
  display.x = x;
  display.y = y;
  display.z = z;
  copyRoomFromMap(theWorldMap, x, y, z, display.terrain);
  if (x >= 0 && x < MAP_ROOMS_X && y >= 0 && y < MAP_ROOMS_Y && z >= 0 && z < MAP_LEVELS) {
    // The display's decorations change with the room: listed as written.
    markMapRoom(theWorldMap, roomIndex(x, y, z));
    display.decos = &theWorldMap.decos[roomIndex(x, y, z)];
  }
  currentTerrain = &display.terrain;
  if (!roomLight) roomLight = &shownFrame->light;
  clearLights(roomLight);
  buildWaterSurfaces(display);
  stopLoopSounds();
  // The old room's effects went with the display; nothing spawns until the next drawing.
  curEffectManager = nullptr;
}

bool readChangedPiezas(roomDisplay& display) {
  syncBuffer* b = currentSyncBuffer;
  int n = syncGetByte(b);
  if (syncFailed(b)) return false;
  if (n > ROOM_PIEZAS) return syncStreamError(b, "bad changed pieza count");
  struct change {
    int col, row;
    pieza value;
  } changes[ROOM_PIEZAS];
  for (int i = 0; i < n; i++) {
    changes[i].col = syncGetByte(b);
    changes[i].row = syncGetByte(b);
    changes[i].value = syncGetInt(b);
    if (syncFailed(b)) return false;
    if (changes[i].col >= ROOM_COLS || changes[i].row >= ROOM_ROWS)
      return syncStreamError(b, "bad changed pieza cell");
  }
  // The chunk lists every difference from the map, so a pieza that went back to its map value
  // is simply not listed: start from the map, or it would stay changed on this view.
  pieza before[ROOM_PIEZAS];
  std::memcpy(before, display.terrain.piezas, sizeof before);
  copyRoomPiezas(theWorldMap, display.x, display.y, display.z, display.terrain);
  for (int i = 0; i < n; i++)
    display.terrain.piezas[changes[i].col * ROOM_ROWS + changes[i].row] = changes[i].value;
  buildRoomTerrain(display.terrain, display.x, display.y, display.z);
  if (soundListener.hasCreature)
    soundListener.region = tileTypeAtPixel(display.terrain, int(soundListener.x), int(soundListener.y));
  if (n > 0 || std::memcmp(before, display.terrain.piezas, sizeof before) != 0) display.staticDirty = 1;
  return true;
}

static bool inMap(int x, int y, int z) {
  return x >= 0 && x < MAP_ROOMS_X && y >= 0 && y < MAP_ROOMS_Y && z >= 0 && z < MAP_LEVELS;
}

int downloadRoomDisplay(roomDisplay& display) {
  syncBuffer* b = currentSyncBuffer;
  int x = int8_t(syncGetByte(b));
  int y = int8_t(syncGetByte(b));
  int z = int8_t(syncGetByte(b));
  int full = syncGetByte(b);
  if (syncFailed(b)) return 0;
  if (!inMap(x, y, z)) return syncStreamError(b, "bad room in room download");
  bool sameRoom = display.valid && x == display.x && y == display.y && z == display.z;
  if (!sameRoom) {
    if (gameMode == 2 && !full) {
      // The displayed room keeps being drawn until the host sends the new one whole.
      clientLink.sendId(80);
      return 0;
    }
    initRoomDisplay(display, x, y, z);
    stopBossMusic();
  }
  updateBossGateMusic(display.sais);
  updateSurvivalMusic(display.sais);
  for (;;) {
    if (b->cursor >= b->limit || b->data[b->cursor] == 0) return syncStreamError(b, "bad end of room download");
    const int partStart = b->cursor;
    int id = syncGetByte(b);
    if (syncFailed(b)) return 0;
    bool ok = true;
    switch (id) {
      case CHUNK_BICHOS:
        ok = downloadBichoList(b, display.bichos);
        break;
      case CHUNK_ROOM_ITEMS:
        ok = readRoomItems(b, display.items);
        break;
      case CHUNK_EFFECT_EVENTS:
        ok = playRegistroEffects(&display.effects);
        break;
      case CHUNK_SAIS:
        ok = readRoomSais(b, display.sais);
        break;
      case CHUNK_SOUNDS:
        readSoundEvents();
        break;
      case CHUNK_PIEZAS:
        ok = readChangedPiezas(display);
        break;
      case ROOM_UPDATE_END:
        return 1;
      default:
        return syncStreamError(b, "unknown chunk in roomDisplay::download");
    }
    if (!ok || syncFailed(b)) return 0;
    if (streamPartHook) streamPartHook(100 + id, b->cursor - partStart);
  }
}
