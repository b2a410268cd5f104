// The local player controller, least body: the prota state message read whole into the
// controller's copies.
#include "game/characters/player_controller.h"

#include <cstring>

#include "game/characters/player_sync.h"
#include "game/shell/game.h"
#include "game/shell/sync_buffer.h"

static void streamError(syncBuffer* b) {
  if (!b->peerMode) dumpSyncBuffer(b);
  b->failed = 1;
}

static void readItem(syncBuffer* b, controllerItem* e) {
  std::memset(e, 0, sizeof(*e));
  e->index = int16_t(syncGetShort(b));
  e->type = int16_t(syncGetShort(b));
  e->state = syncGetByte(b);
  e->modifier = syncGetByte(b);
  e->flags = syncGetByte(b);
  bool multiplayer = gameMode != 0;
  if (e->state == 0) {
    e->quantity = int32_t(syncGetInt(b));
  } else if (e->state == 107) {
    e->p1 = syncGetFloat(b);
    e->p2 = syncGetFloat(b);
    e->angle = syncGetFloat(b);
  } else if (e->state == 117 || e->state == 106 || e->state == 118) {
    e->instanceId = int16_t(syncGetShort(b));
    e->lastError = syncGetByte(b);
    e->quantity = int32_t(syncGetInt(b));
    e->charges = int32_t(syncGetInt(b));
    e->quality = syncGetByte(b);
    e->position = syncGetByte(b);
    if (multiplayer) {
      e->brought = int32_t(syncGetInt(b));
      e->owner = int32_t(syncGetInt(b));
    }
  } else {
    e->direction = int8_t(syncGetByte(b));
    e->x = syncGetFloat(b);
    e->y = syncGetFloat(b);
    e->vx = syncGetFloat(b);
    e->vy = syncGetFloat(b);
    if (multiplayer) e->owner = int32_t(syncGetInt(b));
  }
  if (!syncExpectEnd(b)) streamError(b);
}

// The bag record: records land at their bag index; the list ends after the highest listed.
static void readItemList(syncBuffer* b, playerController* c) {
  int listed = int16_t(syncGetShort(b));
  int sent = int16_t(syncGetShort(b));
  if (b->failed) return;
  if (listed < 0 || listed > CONTROLLER_ITEM_MAX || sent < 0 || sent > CONTROLLER_ITEM_MAX) {
    streamError(b);
    return;
  }
  for (int i = 0; i < sent && !b->failed; i++) {
    controllerItem e;
    readItem(b, &e);
    if (b->failed) return;
    if (e.index < 0 || e.index >= CONTROLLER_ITEM_MAX) {
      streamError(b);
      return;
    }
    c->items[e.index] = e;
  }
  c->itemCount = listed;
  c->lastAddedItem = int16_t(syncGetShort(b));
}

static void readShortcutList(syncBuffer* b, controllerShortcuts* list) {
  int n = syncGetByte(b);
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
      case 3: readItemList(b, c); break;
      case PROTA_SUB_SHORTCUTS_A: readShortcutList(b, &c->shortcutsA); break;
      case PROTA_SUB_SHORTCUTS_B: readShortcutList(b, &c->shortcutsB); break;
      case PROTA_SUB_HEALTH:
        c->maxHealth = int32_t(syncGetInt(b));
        c->health = syncGetFloat(b);
        break;
      case PROTA_SUB_QUEST_LOG: readQuestLog(b, c); break;
      case PROTA_SUB_HEAD: syncGetBytes(b, c->protaHead, PROTA_HEAD_SIZE); break;
      case PROTA_SUB_ESTADISTICAS: syncGetBytes(b, c->statistics, STATISTICS_SIZE); break;
      case PROTA_SUB_TRAP: c->springLaunched = syncGetByte(b) == 1; break;
      case PROTA_STATE_END: return;
      default: streamError(b); return;
    }
  }
}

int writePlayerInputMsg(playerController*) { return 0; }
