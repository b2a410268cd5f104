// The seats' pending-message queues, the multiplayer player records with the score words,
// the PvP counters with the match rules, and the table of maps with per-map character flags.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct syncBuffer;

// ---- pending-message queue (one per seat)

constexpr int PLAYER_MESSAGE_MAX = 16;
constexpr int PLAYER_MESSAGE_TEXT_SIZE = 1024;

enum : int32_t {
  MESSAGE_KIND_NOTICE = 2,
  MESSAGE_KIND_CREDITS = 5,
  MESSAGE_KIND_VALUE_NOTICE = 4,
  MESSAGE_KIND_TEXT = 6,
  MESSAGE_KIND_LOGRO = 7,
  MESSAGE_KIND_STORY = 8,
};

struct playerMessageQueue {
  int32_t values[PLAYER_MESSAGE_MAX];
  int32_t kinds[PLAYER_MESSAGE_MAX];  // 0 = delivered
  int32_t count;                      // entries queued since the queue was last empty
  int32_t muted;                      // while the world is built: kinds 6 and 8 are dropped
  int32_t notice;                     // a notice waits for the player's acknowledgement
  wchar texts[PLAYER_MESSAGE_MAX][PLAYER_MESSAGE_TEXT_SIZE];
  int32_t extras[PLAYER_MESSAGE_MAX];  // colour of a text, value of a story byte
};

void clearPlayerMessageQueue(playerMessageQueue& queue);
// Appends an entry; false when 16 are queued.
bool queuePlayerMessage(playerMessageQueue& queue, int32_t value, int32_t kind);
void queueMessageId(playerMessageQueue& queue, int32_t textId);
void queueMessageKind4(playerMessageQueue& queue, int32_t value);
void queueLogroUnlock(playerMessageQueue& queue, int32_t logro);
// The text is cut to 1023 units; nothing while muted or full.
void queueMessageText(playerMessageQueue& queue, const wchar* text, uint32_t colour);
void queueMessageKind8(playerMessageQueue& queue, int32_t value);

// ---- multiplayer player records

constexpr int MP_SEAT_MAX = 8;
constexpr int MP_NAME_UNITS = 16;
constexpr int MP_PLAYER_RECORD_SIZE = 112;
constexpr int MP_RECORDS_BLOCK_SIZE = MP_SEAT_MAX * MP_PLAYER_RECORD_SIZE + 20;  // 916

struct mpPlayerRecord {
  wchar name[MP_NAME_UNITS];  // written by the seat's own machine
  uint8_t reserved1[32];
  int32_t protaId;
  float lag;                  // seconds from a ping to its acknowledgement
  int32_t reserved2;
  int32_t health;
  int32_t maxHealth;
  int32_t avatar;
  int32_t level;
  int32_t team;  // 0 none
  int32_t roomX, roomY, roomZ;
  uint8_t chatOpen;  // written by the seat's own machine
  uint8_t reserved3[3];
};

struct t_mpPlayerRecords {
  mpPlayerRecord seats[MP_SEAT_MAX];
  int32_t seatCount;
  int32_t team1Score, team1Deaths;
  int32_t team2Score, team2Deaths;
};

// The block every machine shows, the comparison copy beside it, and this machine's own record
// in each (seat 0 until a block names another).
extern t_mpPlayerRecords mpPlayerRecords;
extern t_mpPlayerRecords mpPlayerRecordsCopy;
extern mpPlayerRecord* ownMpRecord;
extern mpPlayerRecord* ownMpRecordCopy;

void initMpPlayerRecords();
// The wire images: field by field, little-endian, in the order of the structures.
void packMpPlayerRecord(const mpPlayerRecord& record, uint8_t out[MP_PLAYER_RECORD_SIZE]);
void unpackMpPlayerRecord(const uint8_t in[MP_PLAYER_RECORD_SIZE], mpPlayerRecord& record);
void packMpPlayerRecords(const t_mpPlayerRecords& block, uint8_t out[MP_RECORDS_BLOCK_SIZE]);
void unpackMpPlayerRecords(const uint8_t in[MP_RECORDS_BLOCK_SIZE], t_mpPlayerRecords& block);
// A received record is sound when its name ends within its 16 units; a block when, besides,
// its seat count lies in 0..8.
bool mpPlayerRecordSound(const mpPlayerRecord& record);
bool mpPlayerRecordsSound(const t_mpPlayerRecords& block);

// Into the current stream: '#', the block raw, the seat index, 'E'; only when the block differs
// from the block last written for that seat (what its client holds) or the stream is a full
// send. True when written.
bool writeMpGlobalBlock(t_mpPlayerRecords& block, int seat, bool fullSend);
// The host forgets what it wrote for every seat: each seat's next stream carries the block.
void forgetMpBlocksSent();
// After '#': true when the block was taken (sound, seat index below 8, 'E' after it). A bad
// block is a stream error and changes nothing.
bool readMpGlobalBlock(t_mpPlayerRecords& block);
// The client's own record into its input message when it changed since last written.
bool writeMpPlayerRecord(mpPlayerRecord& own);
// Host, after '#' in a client's input: the name, the reserved bytes and the chat byte into the
// seat's record and its copy (the rest stays as the host holds it); a bad record is a stream
// error and changes nothing.
bool readMpPlayerRecord(int seat);
mpPlayerRecord* findMpPlayerRecord(t_mpPlayerRecords& block, int32_t protaId);
// Host, once per world pass: the seat count, each seat's host-owned fields (character id,
// health, avatar, level, team, room) and the score words from the PvP counters. The names, the
// chat bytes and the lags stay as their writers left them.
void refreshHostPlayerRecords();

// ---- PvP counters and match rules

struct t_pvpCounters {
  int32_t team1Score, team1Deaths, team1Points;
  int32_t team2Score, team2Deaths, team2Points;
  int32_t survivalWave;
  int32_t survivalActive;
  int32_t survivalPhase;  // 0 waiting, 1 start a wave, 2 spawning, 3 until the wave is beaten
  float survivalClock;
  int32_t survivalLeft;
};
extern t_pvpCounters pvpCounters;

// The front end's chosen multiplayer mode: 0 co-operative, 1 to 3 team modes, 5 survival.
extern int32_t mp_mode;

void initPvpCounters(t_pvpCounters& block);
// The host's match rules, once per world pass.
void updateArenaScore(t_pvpCounters& block);
void clearTeamMarkers(int team);
// The survival switch: active and phase become 1, which starts the next wave.
void setPairFlags(t_pvpCounters& block);
// The world-map room of a survival wave: x = wave mod 10, y = wave / 10, level 0. False for a
// wave whose room lies outside the map.
bool survivalWaveRoom(int32_t wave, int* x, int* y, int* z);

// ---- maps with per-map character flags

constexpr int MAX_PLAYER_CUSTOM_MAP = 48;
// Index of the map id (and its flag when asked); -1 for 0 or an id not listed.
int findCustomMapPlayer(int32_t mapId, int32_t* flag);
// The map id at an index; 0 past the last entry.
int32_t customMapPlayerId(int index);
