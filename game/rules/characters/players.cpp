// Player seats: the list, the per-frame update of every seat and the end-of-pass stream step.
#include "game/rules/characters/players.h"

#include <cstring>
#include <vector>

#include "game/rules/characters/player_input.h"
#include "game/rules/characters/player_sync.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/world/sais.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/room_moves.h"
#include "game/rules/base/rule_services.h"
#include "game/rules/stream/mp_common.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/stream/host_link.h"
#include "game/rules/base/game_words.h"
#include "game/rules/base/game_text.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/base/config_record.h"
#include "game/rules/base/game_state.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/room_sync.h"

t_players players;
int32_t scalingPlayerCount = 1;
int32_t lootRolls = 1;

void updateLootRolls(const t_players* list) {
  lootRolls = 1;
  if (partida.teamMode == 1 && gameWords->gameKind == 0 && !gameWords->lootCopies) lootRolls = list->count;
}
uint32_t protaSwitchPressed = 0;
uint32_t protaSwitchBlocked = 0;
player* curPlayer = nullptr;
uint32_t protaSwitched = 0;

void clearPlayers(t_players* list) {
  std::memset(list, 0, sizeof *list);
  lootRolls = 1;
}

void freePlayers(t_players* list) {
  for (int i = 0; i < list->count; ++i) freePlayer(&list->seats[i]);
  list->count = 0;
  updateLootRolls(list);
}

player* addPlayer(t_players* list) {
  if (list->count >= PLAYER_MAX) return nullptr;
  player* seat = &list->seats[list->count];
  initPlayer(seat);
  ++list->count;
  updateLootRolls(list);
  return seat;
}

void initPlayer(player* seat) {
  std::memset(seat, 0, sizeof *seat);
  initItemList(&seat->safeItems, PLAYER_SAFE_ITEMS);
  seat->resync = 1;
}

void freePlayer(player* seat) { freeItemList(&seat->safeItems); }

void removeSessionPlayer(t_players* list, int index) {
  if (index < 0 || index >= list->count) return;
  player* seat = &list->seats[index];
  prota* p = seat->protaPtr;
  if (p) {
    bicho* body = p->creature;
    room* r = p->currentRoom;
    // The body may already have left the room's list (a room move in progress): removing an
    // absent creature would be fatal.
    if (body && r && getRoomBicho(&r->bichos, body->uniqueId, 0)) freeRoomBicho(&r->bichos, body->uniqueId);
    p->creature = nullptr;
    removeProta(p);
  }
  freePlayer(seat);
  std::memmove(&list->seats[index], &list->seats[index + 1], size_t(list->count - index - 1) * sizeof(player));
  --list->count;
  std::memset(&list->seats[list->count], 0, sizeof(player));
  if (gameMode == 1 && index < MP_SEAT_MAX) {
    std::memmove(&mpPlayerRecords.seats[index], &mpPlayerRecords.seats[index + 1],
                 size_t(MP_SEAT_MAX - index - 1) * sizeof(mpPlayerRecord));
    std::memset(&mpPlayerRecords.seats[MP_SEAT_MAX - 1], 0, sizeof(mpPlayerRecord));
    if (mpPlayerRecords.seatCount > 0) --mpPlayerRecords.seatCount;
  }
  relinkPlayerProtas(list);
  updateLootRolls(list);
}

void relinkPlayerProtas(t_players* list) {
  for (int i = 0; i < list->count; ++i) list->seats[i].protaPtr = findProtaById(int32_t(list->seats[i].protaId));
}

void bindPlayerProta(player* seat, prota* p) {
  seat->protaPtr = p;
  seat->protaId = p ? uint32_t(p->id) : 0;
}

player* findPlayerOfProta(const prota* p) {
  if (!p) return nullptr;
  for (int i = 0; i < players.count; ++i)
    if (players.seats[i].protaPtr == p) return &players.seats[i];
  return nullptr;
}

player* playerOfBicho(const bicho* b) {
  if (!b || b->protaId == 0) return nullptr;
  for (int i = 0; i < players.count; i++)
    if (players.seats[i].protaId == b->protaId) return &players.seats[i];
  return nullptr;
}

bicho* bichoOfPlayer(const player* seat) {
  return seat && seat->protaPtr ? seat->protaPtr->creature : nullptr;
}

room* roomOfPlayer(const player* seat) {
  return seat && seat->protaPtr ? seat->protaPtr->currentRoom : nullptr;
}

// ---------------------------------------------------------------------------------------------

void updatePlayers(t_players* list) {
  scalingPlayerCount = 1;
  if (partida.teamMode == 1 && mp_mode == 0) scalingPlayerCount = list->count;
  for (int i = 0; i < list->count; ++i) updatePlayer(&list->seats[i], i);
}

static void clearEffects(bicho* b) {
  std::memset(b->effectTimer, 0, sizeof b->effectTimer);
  std::memset(b->effectDuration, 0, sizeof b->effectDuration);
  std::memset(b->effectStrength, 0, sizeof b->effectStrength);
  b->effectCount = 0;
}

static const uint32_t SAVE_LINE_COLOUR = 0xAE2FFF;

static void tellHostSave(int result) {
  if (result != SAVE_FAILED) {
    ruleServices.wrapViewLine(gameText(DICTIO_COMMON, 459), SAVE_LINE_COLOUR);
  } else {
    // Told once: a save that failed is not tried again every frame behind its popup.
    ruleServices.showMessage(gameText(DICTIO_COMMON, 294), gameText(DICTIO_COMMON, 295));
  }
}

// The saves pack and store on the save worker; the seat waits for its answer across frames, and
// a seat asked to save again meanwhile does so once the answer is in.
static void updateSeatSave(player* seat, int index) {
  if (seat->saveTicket) {
    std::vector<uint8_t> packed;
    const int result = takeBackgroundSaveResult(seat->saveTicket, &packed);
    if (result == SAVE_PENDING) return;
    seat->saveTicket = 0;
    if (index == 0) {
      if (result != SAVE_NOTHING) tellHostSave(result);
      if (seat->saveState == SEAT_SAVE_STORING) seat->saveState = SEAT_SAVE_IDLE;
    } else if (result == SAVE_DONE) {
      // The wait for the client's answer starts now; a pack that failed is tried again when the
      // wait runs out, as an unanswered save is.
      seat->saveTimer = 0;
      hostLink.sendSave(index, packed.data(), int(packed.size()));
    }
  }
  if (seat->saveState == SEAT_SAVE_NOW) {
    if (index == 0) {
      int ticket = 0;
      const int result = startBackgroundSave(config.lastGame, 0, &ticket);
      if (result == SAVE_PENDING) {
        seat->saveTicket = ticket;
        seat->saveState = SEAT_SAVE_STORING;
      } else {
        tellHostSave(result);
        seat->saveState = SEAT_SAVE_IDLE;
      }
    } else {
      // The host's own message lines tell of its own game's saves only: a client's save is told
      // on that client's screen once it is stored.
      // The host builds the client's save and sends it; the answer brings the state back to 0
      // (a save too large to send does at once).
      seat->saveTimer = 0;
      seat->saveState = SEAT_SAVE_SENT;
      int ticket = 0;
      const int result = startBackgroundPack(index, &ticket);
      if (result == SAVE_PENDING) seat->saveTicket = ticket;
      else if (result == SAVE_NOTHING) seat->saveState = SEAT_SAVE_IDLE;
    }
  } else if (seat->saveState == SEAT_SAVE_SENT) {
    seat->saveTimer += gameDt;
    if (seat->saveTimer > PLAYER_SAVE_RESEND_SECONDS) seat->saveState = SEAT_SAVE_NOW;
  }
}

static void switchProta(player* seat) {
  int current = 0;
  for (int i = 0; i < protas.count; ++i)
    if (&protas.records[i] == seat->protaPtr) current = i;
  prota* next = &protas.records[(current + 1) % protas.count];
  if (bicho* old = bichoOfPlayer(seat)) {
    clearControls(old->pad);
    clearControls(old->padPressed);
  }
  bindPlayerProta(seat, next);
  seat->resync = 1;
  protaSwitched = 1;
  if (next->currentRoom)
    next->currentRoom = getRoom(&rooms, next->currentRoom->x, next->currentRoom->y, next->currentRoom->z);
}

constexpr uint32_t DEATH_TEXT_COLOUR = 0xFF6050;

// A line of the common dictionary into the seat's message log; the English line stands in for a
// dictionary that lacks it.
static void tellSeat(player* seat, int line, const char16_t* english) {
  const wchar* text = gameText(DICTIO_COMMON, line);
  if (!text || !text[0] || (text[0] == u'-' && !text[1])) text = english;
  queueMessageText(seat->queue, text, DEATH_TEXT_COLOUR);
}

static void updateSinglePlayerDeath(player* seat) {
  if (seat->deathTimer == 0) {
    for (int i = 0; i < protas.count; ++i) {
      prota* p = &protas.records[i];
      if (p->creature && p->creature->hp <= 0) {
        bindPlayerProta(seat, p);
        seat->deathTimer = PLAYER_DEATH_SECONDS;
        // Nothing else says why the game is about to go back.
        tellSeat(seat, LINE_FALLEN, u"You have fallen. The game goes back to where it was last saved.");
        break;
      }
    }
    return;
  }
  seat->deathTimer -= gameDt;
  if (seat->deathTimer <= 0) reloadGameRequest = RELOAD_AFTER_DEATH;
}

void noteDeathReload() {
  if (players.count < 1 || !players.seats[0].protaPtr) return;
  prota* p = players.seats[0].protaPtr;
  p->estadisticas[STATISTIC_DEATHS]++;
  tellSeat(&players.seats[0], LINE_BACK_AT_SAVE, u"Back where the game was last saved.");
  saveGameRequest = 1;
}

static void updateMultiplayerDeath(player* seat) {
  bicho* body = bichoOfPlayer(seat);
  if (seat->deathTimer != 0) {
    bool held = mp_mode == 5 && seat->deathTimer >= PLAYER_SURVIVAL_HOLD_SECONDS && pvpCounters.survivalActive;
    if (!held) seat->deathTimer -= gameDt;
    if (seat->deathTimer > 0) return;
    if (body) {
      // Outside survival the character comes back at the start its seat was given.
      prota* p = seat->protaPtr;
      if (mp_mode != MP_MODE_SURVIVAL && p && p->startIndex >= 0 && p->startIndex < START_POSITION_MAX) {
        const startPosition& at = partida.activeStarts[p->startIndex];
        moveBichoToRoom(body, at.roomX, at.roomY, at.roomZ);
        body->x = float(at.x);
        body->y = float(at.y);
        body->moveMarker = 0;
        p->currentRoom = getRoom(&rooms, at.roomX, at.roomY, at.roomZ);
      }
      clearEffects(body);
      body->hp = float(body->maxHp);
      body->state = BICHO_IDLE;
    }
    forceFullSync = 1;
    seat->deathTimer = 0;
    ++seat->roomChangeCount;
    return;
  }
  if (body && body->hp <= 0) {
    bool quick = body->bag && sumItemStat(body->bag, 19, 0, 0, 1) != 0;
    seat->deathTimer = quick ? PLAYER_QUICK_RESPAWN_SECONDS : PLAYER_DEATH_SECONDS;
  }
}

// The seat's countdown after the ready exit ran out: the map is marked done for its character,
// the host saves and leaves (or only leaves the home map), a client is told to do the same.
static void endSeatsGame(player* seat, int index) {
  if (seat->protaPtr) seat->protaPtr->cutscene = 0;
  const int entry = findCustomMapPlayer(partida.mapId, nullptr);
  if (entry >= 0 && entry < PLAYER_MAP_FLAGS) seat->mapFlags[entry][0] = 1;
  if (index == 0) {
    if (partida.editTest) return;
    if (partida.mapId == 0)
      backToMenuRequest = 1;
    else
      hostLink.saveMpGameAndMap();
    return;
  }
  hostLink.serverSendId(partida.mapId == 0 ? MPID_QUIT : MPID_SAVE_AND_EXIT, index);
}

void updatePlayer(player* seat, int index) {
  if (secondParity != 0) seat->resync = 1;

  if (gameMode != 0) {
    if (seat->endTimer != 0) {
      seat->endTimer -= gameDt;
      if (seat->endTimer <= 0) {
        seat->endTimer = 0;
        endSeatsGame(seat, index);
      }
    }
    updateSeatSave(seat, index);
  }

  if (gameMode == 0 && !editModeWorld && seat->deathTimer == 0 && !protaSwitchBlocked && protaSwitchPressed &&
      protas.count >= 2)
    switchProta(seat);
  protaSwitchPressed = 0;
  protaSwitchBlocked = 0;

  if (gameMode == 0) updateSinglePlayerDeath(seat);
  else updateMultiplayerDeath(seat);
  runDeferredItemUse(seat);
}

// What the view now holds of every item the pass considered. An item a record had to leave
// out is due again, and its bag's next scan begins at the first one left out, so the next pass
// sends those first.
void refreshSentItems(t_players* list) {
  for (int i = 0; i < list->updateItemCount; ++i) {
    item* it = list->updateItems[i].it;
    it->lastSentX = it->x;
    it->lastSentY = it->y;
    it->lastSentState = it->state;
    it->lastSentIndex = it->currentIndex;
  }
  bag* moved[2 * PLAYER_MAX];
  int movedCount = 0;
  for (int i = 0; i < list->updateItemCount; ++i) {
    const updateItemEntry& e = list->updateItems[i];
    if (!e.deferred) continue;
    e.it->lastSentState = -1;
    bool seen = false;
    for (int k = 0; k < movedCount && !seen; ++k) seen = moved[k] == e.owner;
    if (seen || movedCount >= 2 * PLAYER_MAX) continue;
    moved[movedCount++] = e.owner;
    e.owner->scanStart = e.index;
  }
  list->updateItemCount = 0;
}

void syncPlayers(t_players* list) {
  beginBichoSyncPass();
  beginSaiSyncPass();
  list->updateItemCount = 0;
  int wrote = 0;
  for (int i = 0; i < list->count; ++i) wrote |= writePlayerSync(&list->seats[i]);
  // Sais that went through unwritten still take their index and state as sent.
  refreshSentSais();
  if (!wrote) return;

  refreshSentItems(list);
  roomBichoList* seatRooms[PLAYER_MAX];
  int roomCount = 0;
  for (int i = 0; i < list->count; ++i) {
    room* r = roomOfPlayer(&list->seats[i]);
    seatRooms[roomCount++] = r ? &r->bichos : nullptr;
    if (r) r->items.previousCount = r->items.count;
    if (prota* p = list->seats[i].protaPtr) p->items.previousCount = p->items.count;
  }
  refreshSentBichos(seatRooms, roomCount);
  refreshSentPiezas();
}
