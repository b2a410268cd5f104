// Sais: the saved map objects of a loaded room (chests, doors, levers, lamps ...): the record and
// the list, activation by a creature, the per-step update of the current room's sais, the
// lookups, and chunk 14 of the room update that carries them to the view.
#pragma once

#include <cstdint>

constexpr int ROOM_SAI_MAX = 64;

struct saiType;
struct bicho;

struct sai {
  int32_t col, row;
  int32_t index;
  int32_t x, y;   // x centred on the pieza by the type's alignment, y the floor of the pieza
  int32_t state;  // 0 off, 1 on; some kinds use 2, -1 or a player or team id
  int32_t param;
  int32_t spare;
  int32_t serial;
  int32_t type;
  int32_t lastSentIndex, lastSentState;
  float timer;
  uint32_t listedPass;  // the stream pass that last listed it among the updated sais
};

// The sais of one loaded room.
struct saiList {
  int32_t count;
  int32_t prevCount;  // the count the room's viewers were last sent, refreshed by the sync pass
  sai sais[ROOM_SAI_MAX];
};

// The sai at (col, row) of type index typeIndex, placed by the type's alignment against the
// width of its off image (48 when "image/sais.idb" lacks it), with a new sound serial.
void initSai(sai* s, int32_t typeIndex, int32_t col, int32_t row);
void clearSaiList(saiList* list);
// 1 when a linked lever (kind 19) with that link is on.
int findActiveLink(const saiList* list, int32_t link);
// The first sai of the list whose type is named so; null when none.
sai* findSaiByName(saiList* list, const char* name);
// The first sai of the location's room whose pieza carries that location code; null when the
// location has no place, its room is not loaded and loadedOnly is set, or no sai stands there.
sai* findSaiAtLocation(int32_t code, int loadedOnly);
// Frees the start statues (kinds 27 and 32) claimed by that character id, in the map's
// placements and in the loaded rooms.
void clearKind27SaiOwner(uint32_t characterId);
// One simulation step of the current room's sais.
void updateSais(saiList* list);
// useSai without a creature on every linked lever (kind 19) of the current room with that link
// (a creature's death, a boss's fall).
void useLinkedSais(int32_t link);

// The lamps (kind 2) of the current room: with putOut set and all of them lit they are put out;
// otherwise every one not lit is lit, with a star burst above it.
void switchRoomLamps(int putOut);
// Every lamp (kind 2) of the current room that is not in that state is lit (with its star
// burst) or put out.
void setRoomLampsLit(bool lit);

// The first sai within 20 px across and 10 px up or down of the point (both exclusive), or null.
sai* findSaiNear(saiList* list, float x, float y);
// The creature (null: none, a script or a death) uses the sai of the current room: 1 when used,
// 0 when no room is current, the sai's data names nothing usable or a requirement failed (a
// message was queued for the creature's player).
int activateSai(sai* s, bicho* user);
// activateSai; on success, for a player's character, its quest counters and consumed items.
int useSai(sai* s, bicho* user);

// Chunk 14 of the current stream for the current room's list; 1 when written. Every sai that
// goes through writeSaiRecord is listed once per pass among the players' updated sais.
int sendSaiUpdates(saiList* list);
// The record of one sai at that index when it changed since it was last sent, or always on a
// full send; 1 when written.
int writeSaiRecord(sai* s, int32_t index);
// The sync pass: the listed sais' index and state become their last-sent values, and the
// rooms the seats see take their counts as sent. Empties the table.
void refreshSentSais();
// Starts a stream pass: the table of updated sais is emptied.
void beginSaiSyncPass();
