// Chunk 1 of the room update: the creatures of one room, each listed by id and followed by
// its body class's record when a viewer would see a change, and the refresh of the last-sent
// copies that the next pass compares against.
#pragma once

#include <cstdint>

struct bicho;
struct player;
struct roomBichoList;

// While set every record is written whatever changed (single player, a player whose room
// changed, custom-map editing in multiplayer).
extern uint32_t forceFullSync;
// The seat whose stream is being written; a disguised player's body never takes this seat's
// look. Null outside a player's stream.
extern const player* syncViewer;

constexpr uint8_t ROOM_CHUNK_BICHOS = 1;
// The bytes the creature chunk may take of a 64 KB stream, leaving room for the item chunks'
// own limits, the sound and effect events and the character state. A record that would not fit
// is left out of the pass (the creature stays listed, its replica unchanged) and goes out in a
// following one.
constexpr int BICHO_SYNC_BUDGET = 24576;
// Most bytes of a record beside its status-effect block, for any body class.
constexpr int BICHO_SYNC_RECORD_BASE_MAX = 256;
// One active effect in the block: slot, timer, duration and strength with their tags.
constexpr int BICHO_SYNC_EFFECT_BYTES = 19;
constexpr int BICHO_DISGUISE_EFFECT = 65;

// The most bytes the creature's id, flag and record can take.
int bichoSyncRecordBound(const bicho* b);
// Writes chunk 1 into currentSyncBuffer, or nothing, within BICHO_SYNC_BUDGET. Answers the sum (mod 256) of the record
// flags, and at least 1 when the chunk went out only because the list differs from the one
// last sent (so a removed creature disappears on the view); 0 when nothing was written.
int writeRoomBichosSync(roomBichoList* list);

// Per body class: 1 when a record was written, 0 when nothing changed.
int writeHumanoidSync(bicho* b, uint32_t lastSentId);
int writeBodyClass2Sync(bicho* b, uint32_t lastSentId);
int writeBodyClass3Sync(bicho* b, uint32_t lastSentId);
int writeBodyClass4Sync(bicho* b, uint32_t lastSentId);
int writeBodyClass5Sync(bicho* b, uint32_t lastSentId);
int writeBodyClass6Sync(bicho* b, uint32_t lastSentId);
int writeBodyClass7Sync(bicho* b, uint32_t lastSentId);
int writeBossSyncGeneric(bicho* b, uint32_t lastSentId);
int writeBodyClass14Sync(bicho* b, uint32_t lastSentId);
int writeBossSyncBase(bicho* b, uint32_t lastSentId);
// The status-effect block; puts effectCount right when it was wrong.
void writeBichoEffectsSync(bicho* b);

// Before the streams of a pass: no creature sent yet.
void beginBichoSyncPass();
// After every player's stream of a pass, when any of them wrote something: the sent
// creatures' state, position, attack phase and gesture become their last-sent copies, and
// each given room list (one per player, repeats and nulls allowed) remembers its ids and
// count.
void refreshSentBichos(roomBichoList* const* playerRooms, int roomCount);
