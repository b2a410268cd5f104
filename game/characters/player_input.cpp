// Applying player input: the records of an input message read in order, checked whole before
// anything of a client's message is applied.
#include "game/characters/player_input.h"

#include "engine/core/log.h"
#include "game/characters/player_controller.h"
#include "game/characters/players.h"
#include "game/characters/prota.h"
#include "game/creatures/bicho.h"
#include "game/creatures/humanoid.h"
#include "game/multiplayer/mp_records.h"
#include "game/shell/game.h"
#include "game/shell/sync_buffer.h"
#include "game/world/room_cache.h"

bool knownPlayerCommand(int32_t command) {
  return (command >= 1 && command <= 11) || (command >= 13 && command <= 27) || command == 32 || command == 33;
}

bool applyPlayerCommand(player*, prota*, int32_t, const int32_t*, int) { return true; }

// A message our own view wrote is never malformed unless the program is: it stops with the
// dump. A client's is dropped and logged.
static bool errorLogged = false;
static bool inputError(syncBuffer* b, const char* text) {
  if (!b->peerMode) dumpSyncBuffer(b);
  errorLogged = !b->failed;
  return syncStreamError(b, text);
}

// The plain end mark under the cursor, consumed.
static bool atEndMark(syncBuffer* b) { return b->cursor < b->limit && b->data[b->cursor] == 0; }
static void takeEndMark(syncBuffer* b) { b->cursor++; }

// A refused item use ends the whole message: what follows is read, not applied.
static bool messageRefused = false;

// Reads the records of a body; applies them unless checking. False after a stream error.
static bool readBody(syncBuffer* b, player* seat, prota* p, bool apply) {
  bicho* body = p ? p->creature : nullptr;
  while (!b->failed) {
    if (b->cursor >= b->limit) return inputError(b, "input message without its end mark");
    if (atEndMark(b)) {
      takeEndMark(b);
      return true;
    }
    int record = syncGetByte(b);
    if (b->failed) break;
    switch (record) {
      case 2: {
        const bool applying = apply && !messageRefused;
        readProtaStateMsg(applying ? body : nullptr);
        if (b->failed) break;
        // The adopted state goes out to everybody again; lastSentState is kept for the
        // stairs rule.
        if (applying && body) body->forceSync = 1;
        break;
      }
      case 3: {
        int32_t command = syncGetByte(b);
        if (b->failed) break;
        if (!knownPlayerCommand(command)) return inputError(b, "unknown command in an input message");
        int32_t args[4] = {};
        const int n = commandArgumentCount(command);
        for (int i = 0; i < n; i++) args[i] = int16_t(syncGetShort(b));
        if (b->failed) break;
        if (apply && !messageRefused && p && !applyPlayerCommand(seat, p, command, args, n)) messageRefused = true;
        break;
      }
      default: return inputError(b, "unknown record in an input message");
    }
  }
  return false;
}

void applyPlayerInput(player* seat, prota* p) {
  if (p) p->extraState = 0;
  readBody(currentSyncBuffer, seat, p, true);
}

// Reads the whole message; applies it unless checking. False after a stream error.
static bool readMessage(syncBuffer* b, player* seat, bool apply) {
  const int seatIndex = int(seat - players.seats);
  prota* p = seat->protaPtr;
  while (!b->failed) {
    if (b->cursor >= b->limit) return inputError(b, "input message without its end mark");
    if (atEndMark(b)) return true;
    int record = syncGetByte(b);
    if (b->failed) break;
    switch (record) {
      case INPUT_PLAYER_RECORD:
        if (apply && !messageRefused) {
          readMpPlayerRecord(seatIndex);
        } else {
          uint8_t raw[MP_PLAYER_RECORD_SIZE];
          syncGetBytes(b, raw, MP_PLAYER_RECORD_SIZE);
          if (!syncExpectEnd(b)) return inputError(b, "player record without its end");
          mpPlayerRecord record;
          unpackMpPlayerRecord(raw, record);
          if (!mpPlayerRecordSound(record)) return inputError(b, "bad player record");
        }
        break;
      case INPUT_BODY:
        if (apply && !messageRefused) {
          applyPlayerInput(seat, p);
        } else {
          readBody(b, seat, p, false);
        }
        break;
      default: return inputError(b, "unknown record in an input message");
    }
  }
  return false;
}

// Back to the start of the message, keeping its length and its origin.
static void rewind(syncBuffer* b) {
  const int32_t limit = b->limit;
  const uint8_t peer = b->peerMode;
  resetSyncBuffer(b);
  b->limit = limit;
  b->peerMode = peer;
}

static void emptyInput(syncBuffer* b) {
  b->cursor = 0;
  b->data[0] = 0;
  b->failed = 0;
}

void processPlayerInput(player* seat) {
  syncBuffer* b = &seat->stream;
  if (b->limit <= 0 || b->data[0] == 0) return;
  rewind(b);
  if (gameMode != 0) {
    int32_t echoed = int32_t(syncGetInt(b));
    if (b->failed) {
      logDropped("log_stream.txt", USER_FOLDER, "dropped message: input message of seat %d without its count",
                         int(seat - players.seats));
      emptyInput(b);
      return;
    }
    const bicho* body = bichoOfPlayer(seat);
    // Written before the client saw the last room change, or while the body is busy: it waits.
    if (echoed != seat->roomChangeCount || (body && body->state == BICHO_BUSY)) return;
  }
  const int start = b->cursor;
  errorLogged = false;
  if (!readMessage(b, seat, false)) {
    // A value cut short or out of its frame fails the read without a word: say it here.
    if (!errorLogged)
      logDropped("log_stream.txt", USER_FOLDER, "dropped message: damaged input message of seat %d",
                         int(seat - players.seats));
    emptyInput(b);
    return;
  }
  b->cursor = start;
  room* previous = curRoom;
  curRoom = roomOfPlayer(seat);
  messageRefused = false;
  readMessage(b, seat, true);
  curRoom = previous;
  emptyInput(b);
}
