// The per-player state stream and the records it carries for one seat.
#include "game/rules/characters/player_sync.h"

#include <cstring>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/history.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/stream/host_link.h"
#include "game/rules/characters/view_link.h"
#include "game/rules/base/game_state.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/lifts.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/room_sync.h"

// Stream ids of the records a queued message becomes.
enum : uint8_t {
  STREAM_HUD_EVENT = 20,
  // Second byte of a STREAM_HUD_EVENT record, not a stream id of its own.
  HUD_EVENT_NOTICE = 21,
  STREAM_CREDITS = 13,
  STREAM_MESSAGE_LINE = 31,
  STREAM_LOGRO = 34,
  STREAM_STORY_VALUE = 40,
};

// Sends at most one message per call: the first slot whose kind is not 0, which is then zeroed so
// the next call moves on. A queue of three therefore takes three calls. Returns 1 when a record
// was written.
int writeQueuedMessage(playerMessageQueue& queue) {
  int n = queue.count < PLAYER_MESSAGE_MAX ? queue.count : PLAYER_MESSAGE_MAX;
  int i = 0;
  while (i < n && queue.kinds[i] == 0) i++;
  if (i >= n) {
    // The count drops to 0 only once every slot is spent; until then sent messages stay in place
    // as slots of kind 0.
    queue.count = 0;
    return 0;
  }
  syncBuffer* b = currentSyncBuffer;
  int32_t value = queue.values[i];
  switch (queue.kinds[i]) {
    case MESSAGE_KIND_CREDITS:
      // This record is the id and one byte with no end mark, unlike the other kinds here.
      syncPutByte(b, STREAM_CREDITS);
      syncPutByte(b, uint8_t(value));
      break;
    case MESSAGE_KIND_TEXT:
      syncPutByte(b, STREAM_MESSAGE_LINE);
      syncPutWString(b, queue.texts[i]);
      syncPutInt(b, uint32_t(queue.extras[i]));
      syncPutByte(b, SYNC_RECORD_END);
      break;
    case MESSAGE_KIND_LOGRO:
      syncPutByte(b, STREAM_LOGRO);
      syncPutByte(b, uint8_t(value));
      syncPutByte(b, SYNC_RECORD_END);
      break;
    case MESSAGE_KIND_STORY:
      syncPutByte(b, STREAM_STORY_VALUE);
      syncPutByte(b, uint8_t(value));
      syncPutByte(b, SYNC_RECORD_END);
      break;
    // Any other kind travels as a notice, with the kind itself sent after the value.
    default:
      syncPutByte(b, STREAM_HUD_EVENT);
      syncPutByte(b, HUD_EVENT_NOTICE);
      syncPutShort(b, value);
      syncPutByte(b, uint8_t(queue.kinds[i]));
      syncPutByte(b, SYNC_RECORD_END);
      break;
  }
  queue.kinds[i] = 0;
  return 1;
}

// Sends the whole log rather than the changes, with both counts clamped to their array sizes so
// that the count byte matches the entries that follow. Clearing dirty at the end stops
// writeProtaStateMsg from repeating it until the log changes or a full pass comes.
void writeQuestLogMsg(questLog& log) {
  syncBuffer* b = currentSyncBuffer;
  syncPutByte(b, PROTA_SUB_QUEST_LOG);
  int active = log.activeCount < 0 ? 0 : log.activeCount > QUEST_ACTIVE_MAX ? QUEST_ACTIVE_MAX : log.activeCount;
  syncPutByte(b, uint8_t(active));
  for (int i = 0; i < active; i++) {
    const activeQuest& q = log.active[i];
    // The type goes out as its index in questTypes.records, found by pointer difference, so it
    // must point into that table. A null type is sent as 0, the same byte as the first record.
    syncPutByte(b, uint8_t(q.type ? q.type - questTypes.records : 0));
    for (int k = 0; k < 6; k++) syncPutByte(b, uint8_t(q.counters[k]));
    syncPutByte(b, uint8_t(q.tracked));
    syncPutByte(b, uint8_t(q.mark));
  }
  int done = log.doneCount < 0 ? 0 : log.doneCount > QUEST_DONE_MAX ? QUEST_DONE_MAX : log.doneCount;
  syncPutByte(b, uint8_t(done));
  for (int i = 0; i < done; i++) syncPutShort(b, log.done[i]);
  syncPutByte(b, SYNC_RECORD_END);
  log.dirty = 0;
}

// Low byte first whatever the machine's own order: 0x11223344 is stored as 44 33 22 11. loadFloat
// reads the same order back.
static void storeU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

static uint32_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Four flag bytes, then four floats at offsets 4, 8, 12 and 16. unpackMoveHead uses the same
// offsets, so the two must change together. The block is cleared first because writeProtaStateMsg
// compares all of it with the last one sent.
void packMoveHead(const bicho* b, uint8_t out[PROTA_MOVE_HEAD_SIZE]) {
  std::memset(out, 0, PROTA_MOVE_HEAD_SIZE);
  out[0] = b->canJump;
  out[1] = b->canClimb;
  out[2] = b->canUseStairs;
  out[3] = b->armed;
  storeU32(out + 4, floatBits(b->moveSpeed));
  storeU32(out + 8, floatBits(b->jumpSpeedX));
  storeU32(out + 12, floatBits(b->jumpSpeedY));
  storeU32(out + 16, floatBits(b->climbSpeed));
}

static float loadFloat(const uint8_t* p) {
  uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

void unpackMoveHead(const uint8_t in[PROTA_MOVE_HEAD_SIZE], movementAbilities* out) {
  out->move.canJump = in[0];
  out->move.canClimb = in[1];
  out->move.canUseStairs = in[2];
  out->armed = in[3];
  out->move.moveSpeed = loadFloat(in + 4);
  out->move.jumpSpeedX = loadFloat(in + 8);
  out->move.jumpSpeedY = loadFloat(in + 12);
  out->move.climbSpeed = loadFloat(in + 16);
}

// Without a body the last sent values are repeated. Setting headChanged makes the head block go
// out too, later in the same writeProtaStateMsg call, because the health test comes before the
// head test there.
void writeHealthMsg(prota* p) {
  syncBuffer* b = currentSyncBuffer;
  const bicho* body = p->creature;
  int32_t maxHealth = body ? body->maxHp : p->head.lastSentMaxHealth;
  float health = body ? body->hp : p->head.lastSentHealth;
  syncPutByte(b, PROTA_SUB_HEALTH);
  syncPutInt(b, uint32_t(maxHealth));
  syncPutFloat(b, health);
  p->head.lastSentMaxHealth = maxHealth;
  p->head.lastSentHealth = health;
  p->head.headChanged = 1;
}

void readHealthMsg(prota* p) {
  syncBuffer* b = currentSyncBuffer;
  int32_t maxHealth = int32_t(syncGetInt(b));
  float health = syncGetFloat(b);
  // Both values are read before this test, so a message cut short leaves the stored health as it
  // was.
  if (b->failed) return;
  p->head.lastSentMaxHealth = maxHealth;
  p->head.lastSentHealth = health;
}

// Writes the sub-messages whose values differ from the last sent copies, or nearly all of them on
// a full pass. Returns 0 with the cursor back at the start if there was nothing to say.
int writeProtaStateMsg(prota* p) {
  syncBuffer* b = currentSyncBuffer;
  const int start = b->cursor;
  // The id is written over this placeholder once a sub-message has gone out.
  syncPutByte(b, 0);
  const bool full = forceFullSync != 0;
  bicho* body = p->creature;
  int any = 0;

  // extraState has no last sent copy, so while it is not 0 this record goes out on every call.
  if (full || p->id != p->lastSentId || p->canAct != p->lastSentCanAct || p->cutscene != p->lastSentCutscene ||
      p->extraState != 0) {
    syncRecordOut w = syncBeginRecord(b, 5 * 3);
    w.byte(PROTA_SUB_STATE);
    w.byte(uint8_t(p->id));
    w.byte(uint8_t(p->canAct));
    w.byte(uint8_t(p->cutscene));
    w.byte(uint8_t(p->extraState));
    syncEndRecord(b, w);
    p->lastSentId = p->id;
    p->lastSentCanAct = p->canAct;
    p->lastSentCutscene = p->cutscene;
    if (full) {
      // Both maps in one record: 2 * (3 + 16 * 6) bytes.
      w = syncBeginRecord(b, 2 * (3 + MAP_ROOMS_Y * 6));
      w.byte(PROTA_SUB_VISITED);
      // The index steps by MAP_LEVELS, so just the first entry of each row's group is sent.
      for (int row = 0; row < MAP_ROOMS_Y; row++) w.int32(p->visited[row * MAP_LEVELS]);
      w.byte(PROTA_SUB_LAMPS);
      for (int row = 0; row < MAP_ROOMS_Y; row++) w.int32(theWorldMap.lampMasks[row]);
      syncEndRecord(b, w);
    }
    any = 1;
  }

  if (body) {
    uint8_t head[PROTA_MOVE_HEAD_SIZE];
    packMoveHead(body, head);
    // The comparison is on packed bytes, so any change in a float's bits counts, however small.
    if (full || std::memcmp(head, p->lastSentMoveHead, sizeof head) != 0) {
      syncPutByte(b, PROTA_SUB_MOVE_HEAD);
      syncPutBytes(b, head, sizeof head);
      std::memcpy(p->lastSentMoveHead, head, sizeof head);
      any = 1;
    }
  }

  // The view's inventory knows only carried, worn and held items.
  removeLooseItems(&p->items);
  // The writers are joined with |= rather than ||, so each one runs even when an earlier one has
  // already written something.
  any |= writeBagSync(&p->items);
  any |= writeShortcuts(p->shortcutsA, PROTA_SUB_SHORTCUTS_A, full);
  any |= writeShortcuts(p->shortcutsB, PROTA_SUB_SHORTCUTS_B, full);

  // A full pass skips this record, since the head block below takes the body's health then.
  if (!full && body && (body->maxHp != p->head.lastSentMaxHealth || body->hp != p->head.lastSentHealth)) {
    writeHealthMsg(p);
    any = 1;
  }
  if (full || p->story.log.dirty) {
    writeQuestLogMsg(p->story.log);
    any = 1;
  }
  if (full || p->head.headChanged) {
    if (body) {
      p->head.lastSentMaxHealth = body->maxHp;
      p->head.lastSentHealth = body->hp;
    }
    p->head.headChanged = 0;
    uint8_t head[PROTA_HEAD_SIZE];
    packProtaHead(&p->head, head);
    syncPutByte(b, PROTA_SUB_HEAD);
    syncPutBytes(b, head, PROTA_HEAD_SIZE);
    any = 1;
  }
  // No need to set any here: on a full pass the state record above has already done so.
  if (full) {
    uint8_t words[ESTADISTICAS_WORDS * 4];
    for (int i = 0; i < ESTADISTICAS_WORDS; i++) storeU32(words + 4 * i, uint32_t(p->estadisticas[i]));
    syncPutByte(b, PROTA_SUB_ESTADISTICAS);
    syncPutBytes(b, words, sizeof words);
  }
  if (p->pendingTrapEvent != 0) {
    syncPutByte(b, PROTA_SUB_TRAP);
    syncPutByte(b, uint8_t(p->pendingTrapEvent));
    p->pendingTrapEvent = 0;
    any = 1;
  }

  if (!any) {
    b->cursor = start;
    return 0;
  }
  const int end = b->cursor;
  // Steps back to put the real id over the placeholder, then returns to the end so the end mark
  // follows the last sub-message.
  b->cursor = start;
  syncPutByte(b, STREAM_PROTA_STATE);
  b->cursor = end;
  syncPutByte(b, PROTA_STATE_END);
  return 1;
}

// r must not be null. The pointer is compared first, so a seat with no last room counts as moved.
static bool roomMoved(const player* seat, const room* r) {
  return r != seat->lastRoom || r->x != seat->lastRoomAt[0] || r->y != seat->lastRoomAt[1] ||
         r->z != seat->lastRoomAt[2];
}

// Builds one seat's message: full flag, multiplayer header, then the records. The record writers
// use currentSyncBuffer while this function measures seat->stream, so both must be the same buffer
// while it runs.
int writePlayerSync(player* seat) {
  syncBuffer* b = &seat->stream;
  resetSyncBuffer(b);
  const int seatIndex = int(seat - players.seats);
  prota* p = seat->protaPtr;
  room* r = roomOfPlayer(seat);
  bicho* body = bichoOfPlayer(seat);

  // Comparing the coordinates too: the cache may have put the new room in the old one's slot.
  if (r && roomMoved(seat, r)) {
    seat->roomTimer = 0;
    seat->lastRoom = r;
    seat->lastRoomAt[0] = r->x;
    seat->lastRoomAt[1] = r->y;
    seat->lastRoomAt[2] = r->z;
    // Makes this message a full one, through the forceFullSync switch below.
    seat->resync = 1;
    r->terrainChanged = 1;
  }

  const uint32_t passFull = forceFullSync;
  if (seat->resync) forceFullSync = 1;
  const bool full = forceFullSync != 0;
  syncPutByte(b, full ? 1 : 0);

  if (gameMode != 0) {
    if (!full) {
      syncPutByte(b, uint8_t(seat->roomX));
      syncPutByte(b, uint8_t(seat->roomY));
      syncPutByte(b, uint8_t(seat->roomZ));
    }
    if (r && (r->x != seat->roomX || r->y != seat->roomY || r->z != seat->roomZ)) {
      // The count is raised before it is written below, so the client learns the new value in this
      // same message.
      seat->roomChangeCount++;
      seat->roomX = r->x;
      seat->roomY = r->y;
      seat->roomZ = r->z;
    }
    // Input the client wrote before it entered or left a busy state must be seen as stale.
    if (body && body->state != seat->lastCreatureState) {
      // The two tests add up: going from BICHO_CAST_FOLLOW_UP straight to BICHO_BUSY raises the
      // count by 2.
      if (body->state == BICHO_BUSY || seat->lastCreatureState == BICHO_BUSY) seat->roomChangeCount++;
      if (seat->lastCreatureState == BICHO_CAST_FOLLOW_UP) seat->roomChangeCount++;
      seat->lastCreatureState = body->state;
    }
    syncPutInt(b, uint32_t(seat->roomChangeCount));
  }
  // Everything up to here is header. If the cursor is still at this point after the writers have
  // run, there is nothing worth sending.
  const int headEnd = b->cursor;

  if (gameMode == 1 && seatIndex > 0) writeMpGlobalBlock(mpPlayerRecords, seatIndex, full);
  if (r) {
    const player* viewer = syncViewer;
    room* previousRoom = curRoom;
    // The room writers work through these globals, so they are pointed at this seat and its room,
    // then put back for the caller.
    syncViewer = seat;
    curRoom = r;
    int roomWrote = writeRoomUpdate(r);
    // Lifts are written in full whenever a room record went out, not just on a full pass.
    writeRoomLiftsSync(&rooms, full || roomWrote);
    curRoom = previousRoom;
    syncViewer = viewer;
  }
  if (p) writeProtaStateMsg(p);
  writeQueuedMessage(seat->queue);
  if (seat->pendingSound != 0) {
    syncPutByte(b, STREAM_SOUND);
    syncPutInt(b, uint32_t(seat->pendingSound));
    seat->pendingSound = 0;
  }

  // The pass's flag comes back whether or not anything went out, or every later seat of the
  // pass would be sent whole.
  forceFullSync = passFull;
  // A header alone is dropped and resync stays set, so a full message still owed is tried again.
  // The change count is a running total, so a rise not sent now goes with the next message.
  if (b->cursor == headEnd) {
    b->cursor = 0;
    b->data[0] = 0;
    seat->streamLength = 0;
    return 0;
  }
  b->data[b->cursor] = 0;
  // The closing zero byte is counted: a cursor of 10 gives a length of 11.
  const int length = b->cursor + 1;
  seat->streamLength = length;
  // Seat 0 is this machine's view, so its message is copied into the view's frame and rewound for
  // reading by length; other seats go over the host link in game mode 1.
  if (seatIndex == 0) {
    syncBuffer& frame = viewLink->frame;
    std::memcpy(frame.data, b->data, size_t(length));
    frame.cursor = b->cursor;
    frame.limit = SYNC_BUFFER_SIZE;
    frame.peerMode = 0;
    frame.failed = 0;
    viewLink->frameLength = uint32_t(length);
  } else if (gameMode == 1) {
    hostLink.sendTurno(b->data, length, seatIndex);
  }
  b->data[0] = 0;
  // Cleared only on this path, after the message has been handed over.
  seat->resync = 0;
  return 1;
}
