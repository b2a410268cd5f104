// The local player controller, least body: the prota state message read whole into the
// controller's copies.
#include "game/characters/player_controller.h"

#include <cstring>

#include "game/characters/item_stream.h"
#include "game/characters/player_sync.h"
#include "game/shell/game.h"
#include "game/shell/game_view.h"
#include "game/shell/sync_buffer.h"

// Decodes the prota state message from the current sync buffer into a playerController. A loop
// reads one sub-message id at a time and passes the bytes to a list reader or stores them straight
// in the controller, until the end id arrives or the buffer's failed flag goes up. That flag is
// the shared stop signal: the list readers raise it through streamError, which first dumps a
// buffer that is not in peer mode, and the loop tests it before using the next id.
static void streamError(syncBuffer* b) {
  if (!b->peerMode) dumpSyncBuffer(b);
  b->failed = 1;
}

static void readShortcutList(syncBuffer* b, controllerShortcuts* list) {
  int n = syncGetByte(b);
  // Tested before the loop because n indexes fixed arrays: 64 entries fit, while 65 fails the
  // stream with the list untouched.
  if (n > CONTROLLER_SHORTCUT_MAX) {
    streamError(b);
    return;
  }
  for (int i = 0; i < n && !b->failed; i++) {
    list->slot[i] = int16_t(syncGetShort(b));
    list->type[i] = int16_t(syncGetShort(b));
    list->uniqueId[i] = int16_t(syncGetShort(b));
  }
  if (!syncExpectEnd(b)) streamError(b);
  // Set last, so a failed read keeps the old count, although slots read before the failure are
  // already overwritten.
  if (!b->failed) list->count = n;
}

static void readQuestLog(syncBuffer* b, playerController* c) {
  int active = syncGetByte(b);
  if (active > 16) {
    streamError(b);
    return;
  }
  for (int i = 0; i < active && !b->failed; i++) {
    controllerQuest& q = c->activeQuests[i];
    q.type = syncGetByte(b);
    for (uint8_t& counter : q.counters) counter = syncGetByte(b);
    q.tracked = syncGetByte(b);
    q.second = syncGetByte(b);
  }
  int done = syncGetByte(b);
  if (done > 64) {
    streamError(b);
    return;
  }
  for (int i = 0; i < done && !b->failed; i++) c->doneQuests[i] = int16_t(syncGetShort(b));
  if (!syncExpectEnd(b)) streamError(b);
  if (b->failed) return;
  // Both counts change together, and only once the end of the record has been confirmed.
  c->activeQuestCount = active;
  c->doneQuestCount = done;
}

void readPlayerStateMsg(playerController* c) {
  syncBuffer* b = currentSyncBuffer;
  while (!b->failed) {
    int sub = syncGetByte(b);
    if (b->failed) return;
    switch (sub) {
      case PROTA_SUB_STATE:
        c->protaId = syncGetByte(b);
        c->canAct = syncGetByte(b);
        c->cutscene = syncGetByte(b);
        c->extraState = syncGetByte(b);
        break;
      case PROTA_SUB_VISITED:
        for (uint32_t& row : c->visitedRows) row = syncGetInt(b);
        break;
      case PROTA_SUB_LAMPS:
        for (uint32_t& row : c->litLampRows) row = syncGetInt(b);
        break;
      case PROTA_SUB_MOVE_HEAD: syncGetBytes(b, c->movementAbilities, MOVEMENT_ABILITIES_SIZE); break;
      case PROTA_SUB_ITEMS: readItemListMsg(&theGameView.items); break;
      case PROTA_SUB_SHORTCUTS_A: readShortcutList(b, &c->shortcutsA); break;
      case PROTA_SUB_SHORTCUTS_B: readShortcutList(b, &c->shortcutsB); break;
      case PROTA_SUB_HEALTH:
        c->maxHealth = int32_t(syncGetInt(b));
        c->health = syncGetFloat(b);
        break;
      case PROTA_SUB_QUEST_LOG: readQuestLog(b, c); break;
      case PROTA_SUB_HEAD: syncGetBytes(b, c->protaHead, PROTA_HEAD_SIZE); break;
      case PROTA_SUB_ESTADISTICAS: syncGetBytes(b, c->statistics, STATISTICS_SIZE); break;
      // Only the byte 1 counts as launched; 0 and 2 both store 0.
      case PROTA_SUB_TRAP: c->springLaunched = syncGetByte(b) == 1; break;
      case PROTA_STATE_END: return;
      // An unknown id tells nothing about its length, so the reader cannot skip to the next
      // sub-message.
      default: streamError(b); return;
    }
  }
}

int writePlayerInputMsg(playerController*) { return 0; }
