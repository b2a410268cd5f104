// Pending-message queues, the multiplayer player records and their stream records, the PvP
// counters with the team-mode rules, and the maps that keep per-map character flags.
#include "game/rules/characters/mp_records.h"

#include <cstring>

#include "engine/core/error.h"
#include "engine/files/file.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/stream/host_link.h"
#include "game/rules/stream/mp_common.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/base/game_state.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/world_map.h"
#include "game/rules/world/sais.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/characters/save_slots.h"

// ---- pending-message queue

void clearPlayerMessageQueue(playerMessageQueue& queue) { std::memset(&queue, 0, sizeof queue); }

// The slot the next entry takes, or -1 when the queue is full.
static int takeSlot(playerMessageQueue& queue, int32_t value, int32_t kind) {
  if (queue.count < 0 || queue.count >= PLAYER_MESSAGE_MAX) return -1;
  int i = queue.count++;
  queue.values[i] = value;
  queue.kinds[i] = kind;
  queue.extras[i] = 0;
  queue.texts[i][0] = 0;
  return i;
}

bool queuePlayerMessage(playerMessageQueue& queue, int32_t value, int32_t kind) {
  return takeSlot(queue, value, kind) >= 0;
}

void queueMessageId(playerMessageQueue& queue, int32_t textId) {
  queuePlayerMessage(queue, textId, MESSAGE_KIND_NOTICE);
  queue.notice = 1;
}

void queueMessageKind4(playerMessageQueue& queue, int32_t value) {
  queuePlayerMessage(queue, value, MESSAGE_KIND_VALUE_NOTICE);
  queue.notice = 1;
}

void queueLogroUnlock(playerMessageQueue& queue, int32_t logro) {
  queuePlayerMessage(queue, logro, MESSAGE_KIND_LOGRO);
}

void queueMessageText(playerMessageQueue& queue, const wchar* text, uint32_t colour) {
  if (queue.muted) return;
  int i = takeSlot(queue, 0, MESSAGE_KIND_TEXT);
  if (i < 0) return;
  wcopy(queue.texts[i], PLAYER_MESSAGE_TEXT_SIZE, text ? text : u"");
  queue.extras[i] = int32_t(colour);
}

void queueMessageKind8(playerMessageQueue& queue, int32_t value) {
  if (queue.muted) return;
  int i = takeSlot(queue, value, MESSAGE_KIND_STORY);
  if (i >= 0) queue.extras[i] = value;
}

// ---- player records

t_mpPlayerRecords mpPlayerRecords;
t_mpPlayerRecords mpPlayerRecordsCopy;
mpPlayerRecord* ownMpRecord = &mpPlayerRecords.seats[0];
mpPlayerRecord* ownMpRecordCopy = &mpPlayerRecordsCopy.seats[0];

// The host's image of the block it last wrote into each seat's stream, which is what that
// client holds. The comparison copy cannot serve: on the host it takes every record a client
// sends, so a chat byte or a name that arrived would already be in it and never be passed on.
static uint8_t blockSentToSeat[MP_SEAT_MAX][MP_RECORDS_BLOCK_SIZE];

void initMpPlayerRecords() {
  std::memset(&mpPlayerRecords, 0, sizeof mpPlayerRecords);
  std::memset(&mpPlayerRecordsCopy, 0, sizeof mpPlayerRecordsCopy);
  std::memset(blockSentToSeat, 0, sizeof blockSentToSeat);
  ownMpRecord = &mpPlayerRecords.seats[0];
  ownMpRecordCopy = &mpPlayerRecordsCopy.seats[0];
}

void forgetMpBlocksSent() {
  // No block packs to these bytes (its seat count would be 0x01010101): every seat's next
  // stream carries the block.
  std::memset(blockSentToSeat, 1, sizeof blockSentToSeat);
}

static void exchangeMpPlayerRecord(mpPlayerRecord& r, qv_file& f) {
  f.exchangeU16s(r.name, MP_NAME_UNITS);
  f.exchangeBytes(r.reserved1, sizeof r.reserved1);
  f.exchange(r.protaId);
  f.exchange(r.lag);
  f.exchange(r.reserved2);
  f.exchange(r.health);
  f.exchange(r.maxHealth);
  f.exchange(r.avatar);
  f.exchange(r.level);
  f.exchange(r.team);
  f.exchange(r.roomX);
  f.exchange(r.roomY);
  f.exchange(r.roomZ);
  f.exchange(r.chatOpen);
  f.exchangeBytes(r.reserved3, sizeof r.reserved3);
}

static void exchangeMpPlayerRecords(t_mpPlayerRecords& b, qv_file& f) {
  for (mpPlayerRecord& r : b.seats) exchangeMpPlayerRecord(r, f);
  f.exchange(b.seatCount);
  f.exchange(b.team1Score);
  f.exchange(b.team1Deaths);
  f.exchange(b.team2Score);
  f.exchange(b.team2Deaths);
}

// Runs one exchange routine over a fixed block of bytes, in the direction asked for.
template <typename Record>
static void exchangeBlock(Record& record, uint8_t* bytes, int size, bool reading,
                          void (*exchange)(Record&, qv_file&)) {
  qv_file f;
  if (reading) qv_bufferFile::openForRead(f, bytes, size);
  else qv_bufferFile::openForWrite(f, bytes, size);
  exchange(record, f);
  f.close();
}

void packMpPlayerRecord(const mpPlayerRecord& record, uint8_t out[MP_PLAYER_RECORD_SIZE]) {
  mpPlayerRecord r = record;
  exchangeBlock(r, out, MP_PLAYER_RECORD_SIZE, false, exchangeMpPlayerRecord);
}

void unpackMpPlayerRecord(const uint8_t in[MP_PLAYER_RECORD_SIZE], mpPlayerRecord& record) {
  exchangeBlock(record, const_cast<uint8_t*>(in), MP_PLAYER_RECORD_SIZE, true, exchangeMpPlayerRecord);
}

void packMpPlayerRecords(const t_mpPlayerRecords& block, uint8_t out[MP_RECORDS_BLOCK_SIZE]) {
  t_mpPlayerRecords b = block;
  exchangeBlock(b, out, MP_RECORDS_BLOCK_SIZE, false, exchangeMpPlayerRecords);
}

void unpackMpPlayerRecords(const uint8_t in[MP_RECORDS_BLOCK_SIZE], t_mpPlayerRecords& block) {
  exchangeBlock(block, const_cast<uint8_t*>(in), MP_RECORDS_BLOCK_SIZE, true, exchangeMpPlayerRecords);
}

bool mpPlayerRecordSound(const mpPlayerRecord& record) {
  for (wchar c : record.name)
    if (c == 0) return true;
  return false;
}

bool mpPlayerRecordsSound(const t_mpPlayerRecords& block) {
  if (block.seatCount < 0 || block.seatCount > MP_SEAT_MAX) return false;
  for (const mpPlayerRecord& r : block.seats)
    if (!mpPlayerRecordSound(r)) return false;
  return true;
}

bool writeMpGlobalBlock(t_mpPlayerRecords& block, int seat, bool fullSend) {
  static uint8_t now[MP_RECORDS_BLOCK_SIZE];
  uint8_t* sent = seat >= 0 && seat < MP_SEAT_MAX ? blockSentToSeat[seat] : nullptr;
  packMpPlayerRecords(block, now);
  if (!fullSend && sent && std::memcmp(now, sent, sizeof now) == 0) return false;
  syncBuffer* b = currentSyncBuffer;
  syncPutByte(b, '#');
  syncPutBytes(b, now, MP_RECORDS_BLOCK_SIZE);
  syncPutByte(b, uint8_t(seat));
  syncPutByte(b, SYNC_RECORD_END);
  if (sent) std::memcpy(sent, now, sizeof now);
  return true;
}

bool readMpGlobalBlock(t_mpPlayerRecords& block) {
  static uint8_t raw[MP_RECORDS_BLOCK_SIZE];
  static t_mpPlayerRecords received;
  syncBuffer* b = currentSyncBuffer;
  syncGetBytes(b, raw, MP_RECORDS_BLOCK_SIZE);
  int seat = syncGetByte(b);
  if (!syncExpectEnd(b)) return false;
  unpackMpPlayerRecords(raw, received);
  if (seat >= MP_SEAT_MAX || !mpPlayerRecordsSound(received))
    return syncStreamError(b, "bad match block");
  block = received;
  mpPlayerRecordsCopy = received;
  ownMpRecord = &block.seats[seat];
  ownMpRecordCopy = &mpPlayerRecordsCopy.seats[seat];
  return true;
}

bool writeMpPlayerRecord(mpPlayerRecord& own) {
  uint8_t now[MP_PLAYER_RECORD_SIZE], before[MP_PLAYER_RECORD_SIZE];
  packMpPlayerRecord(own, now);
  packMpPlayerRecord(*ownMpRecordCopy, before);
  if (std::memcmp(now, before, sizeof now) == 0) return false;
  syncBuffer* b = currentSyncBuffer;
  syncPutByte(b, '#');
  syncPutBytes(b, now, MP_PLAYER_RECORD_SIZE);
  syncPutByte(b, SYNC_RECORD_END);
  *ownMpRecordCopy = own;
  return true;
}

bool readMpPlayerRecord(int seat) {
  uint8_t raw[MP_PLAYER_RECORD_SIZE];
  syncBuffer* b = currentSyncBuffer;
  syncGetBytes(b, raw, MP_PLAYER_RECORD_SIZE);
  if (!syncExpectEnd(b)) return false;
  mpPlayerRecord received;
  unpackMpPlayerRecord(raw, received);
  if (seat < 0 || seat >= MP_SEAT_MAX || !mpPlayerRecordSound(received))
    return syncStreamError(b, "bad player record");
  // The client writes only its name, the reserved bytes and its chat byte: its lag, health,
  // level, team and room are the host's to say.
  for (t_mpPlayerRecords* block : {&mpPlayerRecords, &mpPlayerRecordsCopy}) {
    mpPlayerRecord& kept = block->seats[seat];
    std::memcpy(kept.name, received.name, sizeof kept.name);
    std::memcpy(kept.reserved1, received.reserved1, sizeof kept.reserved1);
    kept.chatOpen = received.chatOpen;
    std::memcpy(kept.reserved3, received.reserved3, sizeof kept.reserved3);
  }
  return true;
}

mpPlayerRecord* findMpPlayerRecord(t_mpPlayerRecords& block, int32_t protaId) {
  int n = block.seatCount < MP_SEAT_MAX ? block.seatCount : MP_SEAT_MAX;
  for (int i = 0; i < n; i++)
    if (block.seats[i].protaId == protaId) return &block.seats[i];
  return nullptr;
}

void refreshHostPlayerRecords() {
  t_mpPlayerRecords& block = mpPlayerRecords;
  block.seatCount = players.count < MP_SEAT_MAX ? players.count : MP_SEAT_MAX;
  for (int i = 0; i < block.seatCount; i++) {
    const player& seat = players.seats[i];
    mpPlayerRecord& r = block.seats[i];
    const prota* p = seat.protaPtr;
    r.protaId = p ? p->id : 0;
    const bicho* body = p ? p->creature : nullptr;
    r.health = body ? int32_t(body->hp) : 0;
    r.maxHealth = body ? int32_t(body->maxHp) : 0;
    r.avatar = p ? p->head.avatar : 0;
    r.level = p ? p->head.level : 0;
    r.team = seat.team;
    if (const room* at = p ? p->currentRoom : nullptr) {
      r.roomX = at->x;
      r.roomY = at->y;
      r.roomZ = at->z;
    }
  }
  block.team1Score = pvpCounters.team1Score;
  block.team1Deaths = pvpCounters.team1Deaths;
  block.team2Score = pvpCounters.team2Score;
  block.team2Deaths = pvpCounters.team2Deaths;
}

// ---- PvP counters and match rules

t_pvpCounters pvpCounters;
int32_t mp_mode = 0;

void initPvpCounters(t_pvpCounters& block) {
  std::memset(&block, 0, sizeof block);
  if (mp_mode == 3) block.team1Score = block.team2Score = 500;
}

void setPairFlags(t_pvpCounters& block) {
  block.survivalActive = 1;
  block.survivalPhase = 1;
}

bool survivalWaveRoom(int32_t wave, int* x, int* y, int* z) {
  if (wave < 0 || wave / 10 >= MAP_ROOMS_Y) return false;
  *x = wave % 10;
  *y = wave / 10;
  *z = 0;
  return true;
}

// A capture flag that a marker's clearing leaves without an owner stops counting for the team
// that held it; else that team would go on draining the other's score from a neutral flag.
static void releaseHeldFlag(int32_t type, int32_t owner) {
  if (type < 0 || type >= saiTypes.count || saiTypes.records[type].kind != SAI_TEAM_FLAG) return;
  if (owner == 1 && pvpCounters.team1Points > 0) pvpCounters.team1Points--;
  if (owner == 2 && pvpCounters.team2Points > 0) pvpCounters.team2Points--;
}

void clearTeamMarkers(int team) {
  int x, y, z, col, row;
  const int32_t code = team == 1 ? 171 : 172;
  if (!findLocation(code, &x, &y, &z, &col, &row, 0)) return;
  // The marker of a loaded room is cleared where it stands, not only in the map's data; the
  // loaded sai's owner is the current one.
  bool released = false;
  if (sai* live = findSaiAtLocation(code, 1)) {
    releaseHeldFlag(live->type, live->state);
    released = true;
    live->state = 0;
  }
  if (x < 0 || x >= MAP_ROOMS_X || y < 0 || y >= MAP_ROOMS_Y || z < 0 || z >= MAP_LEVELS) return;
  markMapRoom(theWorldMap, roomIndex(x, y, z));
  saiPlacementList& list = theWorldMap.sais[roomIndex(x, y, z)];
  for (int i = 0; i < list.count; i++)
    if (list.items[i].col == col && list.items[i].row == row) {
      if (!released) releaseHeldFlag(list.items[i].type, list.items[i].state);
      released = true;
      list.items[i].state = 0;
    }
}

// Whether a score crossed into another group of 50 points.
static bool crossedFifty(int32_t before, int32_t after) { return (before - 1) / 50 != (after - 1) / 50; }

static void updatePointsMatch(t_pvpCounters& block) {
  if (secondPulse == 0) return;
  int32_t old1 = block.team1Score, old2 = block.team2Score;
  block.team1Score -= block.team2Points;
  block.team2Score -= block.team1Points;
  if (crossedFifty(old1, block.team1Score)) clearTeamMarkers(1);
  if (crossedFifty(old2, block.team2Score)) clearTeamMarkers(2);
  if (block.team1Score >= 0 && block.team2Score < 0) {
    block.team2Score = 0;
    hostLink.sendMatchResult(1);
  } else if (block.team1Score < 0 && block.team2Score >= 0) {
    block.team1Score = 0;
    hostLink.sendMatchResult(2);
  } else if (block.team1Score < 0 && block.team2Score < 0) {
    block.team1Score = block.team2Score = 30;
  }
}

// ---- survival

// Music tracks of the sound table: the battle and the won wave.
constexpr int MUSIC_BATTLE = 133, MUSIC_WON = 163;

static bool anyPlayerStanding(const room* r) {
  for (int i = 0; i < r->bichos.count; i++) {
    const bicho* b = r->bichos.bichos[i];
    if (b && b->protaId != 0 && b->state != BICHO_FALLEN) return true;
  }
  return false;
}

static bool anyOfTeamOne(const room* r) {
  for (int i = 0; i < r->bichos.count; i++)
    if (r->bichos.bichos[i] && r->bichos.bichos[i]->protaId == 0 && r->bichos.bichos[i]->team == 1) return true;
  return false;
}

// The spawn point of a wave's placement: the centre of the pieza of the wave room's sai picked
// by the placement's row.
static void survivalSpawnPoint(int waveRoom, const bichoPlacement& b, int32_t* x, int32_t* y) {
  const saiPlacementList& sais = theWorldMap.sais[waveRoom];
  if (sais.count <= 0 || !sais.items) {
    *x = 500;
    *y = 300;
    return;
  }
  // The pieza row of (500, y) is (y - 16) / 80: pixelToPieza takes the 16 off itself.
  int32_t column = 0, row = 0;
  pixelToPieza(500, b.y, &column, &row);
  if (row < 0) row = 0;
  if (row > 5) row = 5;
  const saiPlacement& at = sais.items[row < sais.count ? row : 0];
  *x = at.col == 0 ? 0 : at.col * 48 + 24;
  *y = (at.row * 5 + 5) * 16;
}

static void spawnSurvivalCreature(room* r, int waveRoom, const bichoPlacement& b) {
  int32_t x = 0, y = 0;
  survivalSpawnPoint(waveRoom, b, &x, &y);
  Registro* kept = curRegistro;
  curRegistro = &r->registro;
  bicho* c = b.type >= 0 && b.type < bichoTypes.count ? addNewBicho(&r->bichos, x, y, b.type) : nullptr;
  curRegistro = kept;
  if (!c) return;
  c->roomIndex = roomSlotIndex(r);
  c->team = 1;
  c->facing = (b.param & 1) ? 1 : -1;
}

static void survivalWon(t_pvpCounters& block) {
  soundPlayback.playMusic(-1, 0, 0, 6);
  hostLink.showHostMatchBanner(0);
  soundPlayback.playMusic(gameSound.named[MUSIC_WON], 0, 0, 6);
  for (int i = 1; i < players.count; i++) {
    mpMsgBegin();
    mpPutByte(MPID_MATCH_RESULT);
    mpPutByte('W');
    hostLink.serverSend(i);
  }
  // The fallen come back shortly, where they fell.
  for (int i = 0; i < players.count; i++) {
    const bicho* b = bichoOfPlayer(&players.seats[i]);
    if (b && b->state == BICHO_FALLEN) players.seats[i].deathTimer = 2.0f;
  }
  block.survivalWave++;
  block.survivalPhase = 0;
}

static void updateSurvival(t_pvpCounters& block) {
  if (!block.survivalActive) return;
  room* r = roomOfPlayer(&players.seats[0]);
  if (players.count < 1 || !r) return;
  // The battle loops while the wave runs; once it ended, the room's own track would cut in.
  if (block.survivalPhase != 0) soundPlayback.playMusic(gameSound.named[MUSIC_BATTLE], 1, 0, 5);
  if (!anyPlayerStanding(r)) {
    hostLink.sendMatchResult(1);
    return;
  }
  int wx = 0, wy = 0, wz = 0;
  if (!survivalWaveRoom(block.survivalWave, &wx, &wy, &wz)) return;
  const int waveRoom = roomIndex(wx, wy, wz);
  const bichoPlacementList& wave = theWorldMap.bichos[waveRoom];
  switch (block.survivalPhase) {
    case 1:
      block.survivalLeft = wave.items ? wave.count : 0;
      block.survivalClock = 0;
      block.survivalPhase = 2;
      break;
    case 2: {
      const float before = block.survivalClock;
      block.survivalClock += gameDt * 15.0f;
      for (int i = 0; i < wave.count && wave.items; i++) {
        const float at = float(wave.items[i].x);
        if (at > before && at <= block.survivalClock) {
          spawnSurvivalCreature(r, waveRoom, wave.items[i]);
          block.survivalLeft--;
        }
      }
      // A placement at x 0 or below never comes up on the clock: it is not waited for.
      if (block.survivalLeft <= 0 || block.survivalClock > 1100.0f) block.survivalPhase = 3;
      break;
    }
    case 3:
      if (!anyOfTeamOne(r)) survivalWon(block);
      break;
    default: break;
  }
}

void updateArenaScore(t_pvpCounters& block) {
  if (matchResultTeam != 0) return;
  switch (mp_mode) {
    case 3:
      updatePointsMatch(block);
      break;
    case 2:
      if (block.team1Deaths >= 10)
        hostLink.sendMatchResult(2);
      else if (block.team2Deaths >= 10)
        hostLink.sendMatchResult(1);
      break;
    case 5:
      updateSurvival(block);
      break;
    default:
      break;
  }
}

// ---- maps with per-map character flags

namespace {
struct customMapEntry {
  int32_t mapId, flag;
};
// The campaign maps first (flag 0), then the published maps; id 0 ends the table.
const customMapEntry CUSTOM_MAP_PLAYERS[MAX_PLAYER_CUSTOM_MAP] = {
    {77182, 0}, {18274, 0}, {91726, 0}, {52628, 0}, {19283, 0}, {75116, 0}, {12345, 0},
    {38991, 1}, {37182, 1}, {37152, 1}, {32684, 1}, {38465, 1}, {37714, 1}, {35162, 1},
    {35892, 1}, {35114, 1}, {36632, 1}, {38617, 1}, {38618, 1}, {38619, 1}, {38650, 1},
    {39154, 1}, {32882, 1}, {32613, 1}, {36728, 1}, {39812, 1}, {35516, 1}, {30938, 1},
    {38273, 1}, {31897, 1}, {31876, 1}, {31276, 1}, {36427, 1}, {0, 0},
};

// Entries before the first id 0; a table without its end is a build fault of the table.
int customMapCount() {
  for (int i = 0; i < MAX_PLAYER_CUSTOM_MAP; i++)
    if (CUSTOM_MAP_PLAYERS[i].mapId == 0) return i;
  appError("Increase MAX_PLAYER_CUSTOM_MAP");
}
}  // namespace

int findCustomMapPlayer(int32_t mapId, int32_t* flag) {
  if (mapId == 0) return -1;
  int n = customMapCount();
  for (int i = 0; i < n; i++) {
    if (CUSTOM_MAP_PLAYERS[i].mapId != mapId) continue;
    if (flag) *flag = CUSTOM_MAP_PLAYERS[i].flag;
    return i;
  }
  return -1;
}

int32_t customMapPlayerId(int index) {
  if (index < 0 || index >= customMapCount()) return 0;
  return CUSTOM_MAP_PLAYERS[index].mapId;
}
