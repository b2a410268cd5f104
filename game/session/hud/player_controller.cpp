// The local player controller: the prota state message read into the controller's copies, the
// frame step of the local character and the input message it sends to the world.
#include "game/session/hud/player_controller.h"

#include <cstring>
#include <strings.h>

#include "engine/core/clock.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/player_sync.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/movement.h"
#include "game/session/editors/editor.h"
#include "game/session/menus/menu_actions.h"
#include "game/session/hud/hud_services.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/local_controls.h"
#include "game/session/shell/controls.h"
#include "game/rules/base/game_state.h"
#include "game/session/shell/game_view.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/world_map.h"

// Links the local player with the world through two messages and a frame step between them.
// Incoming state is split into sub-messages that fill the controller, the view's item list and
// localProta; a malformed one marks the buffer failed, which stops the readers. The frame step
// finds the character's replica in the displayed room, applies the controls and turns keys and
// active effects into game commands. The input message then carries the character's movement and
// the pending command, so it should be written after the step that sets localReplica.
static void streamError(syncBuffer* b) {
  if (!b->peerMode) dumpSyncBuffer(b);
  b->failed = 1;
}

static void readShortcutList(syncBuffer* b, controllerShortcuts* list) {
  int n = syncGetByte(b);
  // A count equal to the maximum still fits; a larger one is refused before anything is stored.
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
  // The count is set last, after the end mark has been checked, so a broken list does not change
  // how many entries are in use.
  if (!b->failed) list->count = n;
}

static void readQuestLog(syncBuffer* b, playerController* c) {
  // The HUD indexes the quest table with these: a count beyond the log or an index beyond the
  // table is a stream error.
  int active = syncGetByte(b);
  if (active > QUEST_ACTIVE_MAX) {
    streamError(b);
    return;
  }
  for (int i = 0; i < active && !b->failed; i++) {
    controllerQuest& q = c->activeQuests[i];
    q.type = syncGetByte(b);
    // Checked only when the read succeeded, so a buffer that has already failed is not reported a
    // second time. The index must be below questTypes.count.
    if (!b->failed && q.type >= questTypes.count) {
      streamError(b);
      return;
    }
    for (uint8_t& counter : q.counters) counter = syncGetByte(b);
    q.tracked = syncGetByte(b);
    q.second = syncGetByte(b);
  }
  int done = syncGetByte(b);
  if (done > QUEST_DONE_MAX) {
    streamError(b);
    return;
  }
  for (int i = 0; i < done && !b->failed; i++) {
    c->doneQuests[i] = int16_t(syncGetShort(b));
    // The short is signed, so negative values have to be refused as well as those past the table.
    if (!b->failed && (c->doneQuests[i] < 0 || c->doneQuests[i] >= questTypes.count)) {
      streamError(b);
      return;
    }
  }
  if (!syncExpectEnd(b)) streamError(b);
  if (b->failed) return;
  // Both counts change together, and only once the whole log has been read and its end mark found.
  c->activeQuestCount = active;
  c->doneQuestCount = done;
}

// The rows of a map sub-message in one record; nothing of a bad one is kept.
template <int ROWS>
static void readMapRows(syncBuffer* b, uint32_t (&rows)[ROWS]) {
  uint32_t read[ROWS];
  syncRecordIn r = syncBeginRead(b, ROWS * 6);
  for (uint32_t& row : read) row = r.int32();
  if (syncEndRead(b, r)) std::memcpy(rows, read, sizeof read);
}

// Applies sub-messages in the order they arrive until the end code. Each takes effect as it is
// read: if a later one fails, those before it stay applied. The failure flag is tested right after
// the code byte, because a code from a failed read means nothing.
void readPlayerStateMsg(playerController* c) {
  syncBuffer* b = currentSyncBuffer;
  while (!b->failed) {
    int sub = syncGetByte(b);
    if (b->failed) return;
    switch (sub) {
      case PROTA_SUB_STATE: {
        syncRecordIn r = syncBeginRead(b, 4 * 3);
        uint8_t id = r.byte(), canAct = r.byte(), cutscene = r.byte(), extraState = r.byte();
        if (!syncEndRead(b, r)) return;
        c->protaId = id;
        c->canAct = canAct;
        c->cutscene = cutscene;
        c->extraState = extraState;
        // The world did not take the last prota message (another room, or values it refused):
        // it waits for the whole state.
        if (c->extraState != 0) localProta.protaDirty = 1;
        break;
      }
      case PROTA_SUB_VISITED:
        readMapRows(b, c->visitedRows);
        break;
      case PROTA_SUB_LAMPS:
        readMapRows(b, c->litLampRows);
        break;
      case PROTA_SUB_MOVE_HEAD: {
        uint8_t block[PROTA_MOVE_HEAD_SIZE];
        syncGetBytes(b, block, PROTA_MOVE_HEAD_SIZE);
        // The block is unpacked only when it arrived whole, so a short read leaves the abilities
        // as they were.
        if (!b->failed) unpackMoveHead(block, &localProta.abilities);
        break;
      }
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
      case PROTA_SUB_TRAP: {
        // A spring threw the character: its replica flies up at once, not a frame later.
        if (syncGetByte(b) != 1) break;
        bichoClient* r = findClientBichoOfPlayer(&theRoomDisplay.bichos, c->protaId);
        if (r && springLaunch(&r->state, &r->vy)) r->previousState = -1;
        break;
      }
      case PROTA_STATE_END: return;
      // An unknown code gives no length to skip by, so the rest of the message cannot be read and
      // the whole buffer is failed.
      default: streamError(b); return;
    }
  }
}


// ---- the frame step

// The view's item list: entries by bag index.
static compactItemList& itemList() { return theGameView.items; }
// Holds the count between 0 and COMPACT_ITEM_MAX. The loops over the bag take their limit from
// here, and the index they yield is also the one sent in commands.
static int itemEntryCount(const playerController*) {
  const int n = itemList().count;
  return n < 0 ? 0 : n > COMPACT_ITEM_MAX ? COMPACT_ITEM_MAX : n;
}
static compactItem& itemEntry(const playerController*, int i) { return itemList().entries[i]; }
static itemType* itemEntryType(const compactItem& e) { return e.type; }

// Rebuilds the slot numbers on the bag entries from the two shortcut lists, clearing old ones
// first so that removed shortcuts vanish. A shortcut matches by type id or by instance id, where 0
// means that key is unused. Matching by type marks every entry of the type, and if two shortcuts
// match one entry the later one in the list stays.
void markShortcutSlots(playerController* c) {
  const int n = itemEntryCount(c);
  for (int i = 0; i < n; i++) itemEntry(c, i).slotA = itemEntry(c, i).slotB = 0;
  const controllerShortcuts* lists[2] = {&c->shortcutsA, &c->shortcutsB};
  for (int k = 0; k < 2; k++) {
    const controllerShortcuts& list = *lists[k];
    int count = list.count < 0 ? 0 : list.count > CONTROLLER_SHORTCUT_MAX ? CONTROLLER_SHORTCUT_MAX : list.count;
    for (int s = 0; s < count; s++) {
      for (int i = 0; i < n; i++) {
        compactItem& e = itemEntry(c, i);
        const itemType* t = itemEntryType(e);
        bool byType = list.type[s] != 0 && t && t->id == list.type[s];
        bool byItem = list.uniqueId[s] != 0 && e.instanceId == list.uniqueId[s];
        if (!byType && !byItem) continue;
        (k == 0 ? e.slotA : e.slotB) = list.slot[s];
      }
    }
  }
}


// The first entry of the named type; none when the list holds none or the database lacks it.
static int findEntryByName(const playerController* c, const char* name) {
  const itemType* t = nullptr;
  for (int i = 0; i < itemTypes.count && !t; i++)
    if (strcasecmp(itemTypes.records[i].name, name) == 0) t = &itemTypes.records[i];
  // A name the database lacks ends the search here. Callers must test for -1 before they use the
  // result as a bag index.
  if (!t) return -1;
  const int n = itemEntryCount(c);
  for (int i = 0; i < n; i++)
    if (itemEntryType(itemEntry(c, i)) == t) return i;
  return -1;
}

// Adds up all stacks of the type, since one type can fill several entries. A null type gives 0.
static int32_t quantityOf(const playerController* c, const itemType* t) {
  int32_t total = 0;
  const int n = itemEntryCount(c);
  for (int i = 0; i < n; i++)
    if (t && itemEntryType(itemEntry(c, i)) == t) total += itemEntry(c, i).quantity;
  return total;
}

static int32_t headSkill(const playerController* c, int skill) {
  protaHead head;
  unpackProtaHead(&head, c->protaHead);
  uint8_t v = head.skills[skill];
  // An unlearned skill is stored as a special value; turning it into 0 lets callers compare levels
  // directly.
  return v == SKILL_UNLEARNED ? 0 : v;
}

static bool standing(const bichoClient* r) { return r->state == BICHO_IDLE || r->state == BICHO_WALKING; }

// Subtype of spell books: using one needs skill 7 at the book's level.
constexpr int32_t ITEM_SUBTYPE_SPELL_BOOK = 11;
constexpr int SKILL_SPELL_BOOKS = 7;
constexpr int32_t ITEM_SUBTYPE_DUST_TRAP = 26;
constexpr float IDLE_RESEND_SECONDS = 25.0f;

// Uses every entry that carries the pressed slot code, not just the first. An entry being worn
// gets command 2, any other gets command 1. A spell book above the character's skill stops the
// whole run, so entries after it are not used either.
static void useQuickSlots(playerController* c, int code, bool listA) {
  const int n = itemEntryCount(c);
  for (int i = 0; i < n; i++) {
    const compactItem& e = itemEntry(c, i);
    if ((listA ? e.slotA : e.slotB) != code) continue;
    const itemType* t = itemEntryType(e);
    if (t && t->subtype == ITEM_SUBTYPE_SPELL_BOOK && headSkill(c, SKILL_SPELL_BOOKS) < itemTypeLevel(t)) return;
    gameCommand(e.state == ITEM_WORN ? 2 : 1, i, 0);
  }
}

// Effect 86: the breath spells are cast by themselves at a wall right ahead.
static void breatheAtWalls(playerController* c, const bichoClient* r) {
  static const char* const spells[] = {"spell aliento de hielo", "spell aliento de fuego", "spell bola de fuego"};
  // The cell next to the character on the side it faces. At x = 500, y = 320 with facing 1, the
  // column is 10 + 1 = 11 and the row 280 / 80 = 3. Adding the facing can leave the room at its
  // edges, hence the check below.
  const int col = int(r->x) / 48 + r->facing, row = (int(r->y) - 40) / 80;
  // Beyond the room's columns there is no pieza ahead.
  if (col < 0 || col >= ROOM_COLS || row < 0 || row >= ROOM_ROWS) return;
  const uint32_t ahead = theRoomDisplay.terrain.piezas[col * ROOM_ROWS + row];
  if ((ahead & 3) != 2) return;
  for (const char* name : spells) {
    int i = findEntryByName(c, name);
    if (i < 0) continue;
    const itemType* t = itemEntryType(itemEntry(c, i));
    // Casts only when the bag holds enough of the spell's third ingredient, summed over all
    // stacks; the other ingredients are not looked at here.
    if (quantityOf(c, t->ingredients[2]) >= t->ingredientAmounts[2]) gameCommand(1, i, 0);
  }
}

void updatePlayerController(playerController* c) {
  bichoClient* r = findClientBichoOfPlayer(&theRoomDisplay.bichos, c->protaId);
  // Stored before the null test on purpose: with no replica in the displayed room both pointers
  // become null, and writePlayerInputMsg then uploads no movement.
  c->localReplica = r;
  localReplica = r;
  if (!r) return;
  c->localTileType = tileTypeAtPixel(theRoomDisplay.terrain, int(r->x), int(r->y));
  // Must come before useQuickSlots, which finds its items by the slot numbers written here.
  markShortcutSlots(c);

  hudState& hud = theGameView.hud;
  const bool enabled =
      c->canAct && hud.dialogState == 0 && !chatOpen && !viewMenuOpen && !mapScreenOpen;
  readProtaControls(r, enabled);

  // The target keys, in the order of the controls record: the later wins.
  if (gameControls.binding6Key) gameCommand(11, -1);
  if (gameControls.binding22Key) gameCommand(11, -2);
  if (gameControls.binding6ShiftKey) gameCommand(11, -3);

  if (enabled && standing(r)) {
    // The shortcut code goes first; a pad combination counts only when there is none.
    if (gameControls.shortcutCode) useQuickSlots(c, gameControls.shortcutCode, true);
    else if (gameControls.padCombo) useQuickSlots(c, gameControls.padCombo, false);
  }

  // Effects 87 and 90 act only on frames where the half-second cycle stands at 0, while effect 86
  // is tried on every frame.
  const bool pulse = cycle500ms == 0;
  if (clientEffectActive(r, 86) && standing(r)) breatheAtWalls(c, r);
  if (clientEffectActive(r, 87) && standing(r) && pulse) {
    // The timer holds back only the three powders; the dust traps below are used on each pulse
    // while the effect lasts.
    if (r->effectTimer[87] > 5) {
      for (const char* name : {"polvo rojo", "polvo verde", "polvo azul"}) {
        int i = findEntryByName(c, name);
        if (i >= 0) gameCommand(3, i, 0);
      }
    }
    const int n = itemEntryCount(c);
    for (int i = 0; i < n; i++) {
      const itemType* t = itemEntryType(itemEntry(c, i));
      if (t && t->subtype == ITEM_SUBTYPE_DUST_TRAP) gameCommand(7, i);
    }
  }
  if (clientEffectActive(r, 90) && standing(r) && pulse) {
    const roomDisplay& d = theRoomDisplay;
    if (d.x == 7 && d.y == 9 && d.z == 0) {
      // Opens the dialog only when none is showing, so later pulses do not restart it. In any
      // other room the effect uses a "halo" from the bag, if there is one.
      if (hud.dialogState == 0) {
        hud.dialogLine = 1443;
        hud.dialogSource = 0;
        hud.dialogState = 1;
      }
    } else {
      int i = findEntryByName(c, "halo");
      if (i >= 0) gameCommand(1, i, 0);
    }
  }

  if (gameMode != 0) {
    switch (r->state) {
      case BICHO_WALKING:
      case BICHO_FALLING_OFF:
      case BICHO_IN_AIR:
      case BICHO_ON_LADDER:
      case BICHO_ON_STAIRS: c->idleTime = 0; break;
      default:
        // Time adds up only in states outside the movement cases above, and not at all in mode 0.
        // Passing 25 seconds starts the count again, so the resend repeats for as long as the
        // character stays still.
        c->idleTime += engineClock.dt;
        if (c->idleTime > IDLE_RESEND_SECONDS) {
          c->idleTime = 0;
          // Standing still long, the host's own view is sent whole once.
          if (gameMode == 1 && players.count > 0) {
            players.seats[0].roomChangeCount = int32_t(theGameView.lastFrameCounter) + 1;
            players.seats[0].resync = 1;
          }
        }
        break;
    }
  }
}

// ---- the input message

// Commands that need a character able to act.
static bool needsCanAct(int32_t command) {
  switch (command) {
    case 1: case 2: case 3: case 7: case 10: case 11: case 17: case 18: case 19: case 22: case 23: return true;
    default: return false;
  }
}

// The item type that acts on a room cell: its command carries the cell under the mouse.
constexpr int32_t ITEM_TYPE_CELL_TOOL = 7804;

int writePlayerInputMsg(playerController* c) {
  syncBuffer* b = currentSyncBuffer;
  gameCommandWord& w = theGameView.command;
  if (gEditor.running) w.command = 0;
  // Remembers where the message begins, so that an empty one can be taken back by moving the
  // cursor.
  const int start = b->cursor;
  syncPutByte(b, INPUT_BODY);
  int wrote = 0;
  if (c->localReplica) wrote |= uploadLocalProta(c->localReplica);
  // Cancels the command before it is encoded. Movement already uploaded stays in the message, so
  // this affects the command alone.
  if (!c->canAct && needsCanAct(w.command)) w.command = 0;
  if (w.command != 0) {
    int32_t args[4] = {w.args[0], w.args[1], w.args[2], w.args[3]};
    // For command 1 the first argument is a bag index; it is checked against the current bag
    // before the entry is read.
    if (w.command == 1 && args[0] >= 0 && args[0] < itemEntryCount(c)) {
      const itemType* t = itemEntryType(itemEntry(c, args[0]));
      if (t && t->id == ITEM_TYPE_CELL_TOOL) {
        int col = theGameView.mouseX / 48, row = (theGameView.mouseY - 20) / 80;
        // Cells are numbered row by row here, unlike the room's pieza arrays, which run column by
        // column. A mouse at (500, 300) gives column 10 and row 280 / 80 = 3, so the argument is 3
        // * ROOM_COLS + 10.
        args[1] = row * ROOM_COLS + col;
      }
    }
    syncPutByte(b, INPUT_COMMAND);
    syncPutByte(b, uint8_t(w.command));
    const int n = commandArgumentCount(w.command);
    for (int i = 0; i < n; i++) syncPutShort(b, args[i]);
    wrote = 1;
  }
  if (!wrote) {
    // With neither movement nor a command, the body byte is withdrawn and 0 tells the caller that
    // nothing was written.
    b->cursor = start;
    return 0;
  }
  syncPutMark(b, 0);
  // Clears the command once it is in the message, so that it is sent a single time.
  w.command = 0;
  return 1;
}
