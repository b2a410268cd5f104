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
constexpr int BICHO_DISGUISE_EFFECT = 65;

// Writes chunk 1 into currentSyncBuffer, or nothing. Answers the sum (mod 256) of the record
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
