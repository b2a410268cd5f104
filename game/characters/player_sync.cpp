// The per-player state stream and the records it carries for one seat.
#include "game/characters/player_sync.h"

#include "game/characters/history.h"
#include "game/characters/players.h"
#include "game/characters/quest_types.h"
#include "game/multiplayer/mp_records.h"
#include "game/shell/sync_buffer.h"

// Stream ids of the records a queued message becomes.
enum : uint8_t {
  STREAM_HUD_EVENT = 20,
  // Follows STREAM_HUD_EVENT as a second byte; it does not open a record itself.
  HUD_EVENT_NOTICE = 21,
  STREAM_CREDITS = 13,
  STREAM_MESSAGE_LINE = 31,
  STREAM_LOGRO = 34,
  STREAM_STORY_VALUE = 40,
  // Opens a part of the prota state message, not a record of a queued message.
  PROTA_SUB_QUEST_LOG = 12,
};

// Delivered entries are marked by kind 0 and not moved: with kinds 0, 7, 3 the call skips index 0,
// writes index 1 and leaves index 2 for the next call.
int writeQueuedMessage(playerMessageQueue& queue) {
  int n = queue.count < PLAYER_MESSAGE_MAX ? queue.count : PLAYER_MESSAGE_MAX;
  int i = 0;
  while (i < n && queue.kinds[i] == 0) i++;
  if (i >= n) {
    queue.count = 0;
    return 0;
  }
  syncBuffer* b = currentSyncBuffer;
  int32_t value = queue.values[i];
  switch (queue.kinds[i]) {
    case MESSAGE_KIND_CREDITS:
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
    default:
      // Any other kind travels as a HUD notice, with the kind itself sent after the value so that
      // the receiver can tell them apart.
      syncPutByte(b, STREAM_HUD_EVENT);
      syncPutByte(b, HUD_EVENT_NOTICE);
      syncPutShort(b, value);
      syncPutByte(b, uint8_t(queue.kinds[i]));
      syncPutByte(b, SYNC_RECORD_END);
      break;
  }
  // Without this the next call would send the same entry again; its value and text stay behind
  // unused.
  queue.kinds[i] = 0;
  return 1;
}

// The byte order has to stay in step with readQuestLog, which stores the mark sent here in its
// field named second.
void writeQuestLogMsg(questLog& log) {
  syncBuffer* b = currentSyncBuffer;
  syncPutByte(b, PROTA_SUB_QUEST_LOG);
  // Limited to 0 through QUEST_ACTIVE_MAX, since the same number is sent as the count and drives
  // the loop; the two must agree.
  int active = log.activeCount < 0 ? 0 : log.activeCount > QUEST_ACTIVE_MAX ? QUEST_ACTIVE_MAX : log.activeCount;
  syncPutByte(b, uint8_t(active));
  for (int i = 0; i < active; i++) {
    const activeQuest& q = log.active[i];
    // A pointer means nothing to the receiver, so the type goes out as its index in
    // questTypes.records; a null type goes out as 0.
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

// The stream stays empty until the room update and the prota state message are written here.
int writePlayerSync(player* seat) {
  resetSyncBuffer(&seat->stream);
  return 0;
}
