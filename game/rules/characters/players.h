// Player seats: the list of at most 8 players of the game in progress (seat 0 is this
// machine's own), their per-frame update (death, respawn, the end countdown, saves) and the
// end-of-pass step that writes every seat's stream and refreshes what was last sent.
#pragma once

#include <cstdint>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/stream/sync_buffer.h"

struct prota;
struct bicho;
struct room;

constexpr int PLAYER_MAX = 8;
constexpr int PLAYER_SAFE_ITEMS = 32;
constexpr int PLAYER_MAP_FLAGS = 48;
constexpr float PLAYER_DEATH_SECONDS = 8.0f;
// Lines of the common dictionary the single-player death tells the player: when the character
// falls, and once the last save is back.
constexpr int LINE_FALLEN = 1738, LINE_BACK_AT_SAVE = 1739;
constexpr float PLAYER_QUICK_RESPAWN_SECONDS = 3.0f;
constexpr float PLAYER_SURVIVAL_HOLD_SECONDS = 4.0f;
constexpr float PLAYER_SAVE_RESEND_SECONDS = 5.0f;

// Save states of a seat.
// STORING: the host's own save is on the save worker; a client's seat stays SENT while its save
// is packed there, and its wait for the answer starts once it is sent.
enum : int32_t { SEAT_SAVE_IDLE = 0, SEAT_SAVE_NOW = 1, SEAT_SAVE_SENT = 2, SEAT_SAVE_STORING = 3 };

struct player {
  prota* protaPtr;
  uint32_t protaId;            // re-links the seat after the prota list shifts
  playerMessageQueue queue;
  syncBuffer stream;           // the input message in, the state stream out
  int32_t streamLength;        // bytes of the last stream written, its end mark included
  float deathTimer;            // seconds to the respawn, 0 = not running
  float endTimer;              // multiplayer: seconds until the seat leaves an ended game
  room* lastRoom;              // the room of the last stream written
  int32_t lastRoomAt[3];       // its coordinates: a cache slot may take another room
  int32_t resync;              // 1: the next stream is a full send
  float roomTimer;
  int32_t pendingSound;        // sent to this player once
  itemList safeItems;
  int32_t playerUniqueId;
  int32_t saveState;           // SEAT_SAVE_*
  float saveTimer;
  int32_t saveTicket;          // the seat's save on the worker, 0 none
  int32_t roomChangeCount;     // room changes and busy-state changes; markBichoPlayerChanged raises it
  int32_t roomX, roomY, roomZ;
  int32_t lastCreatureState;
  int32_t score;
  int32_t team;                // multiplayer side of the seat, 0 none
  int32_t mapFlags[PLAYER_MAP_FLAGS][2];
  uint32_t paused;             // non-zero while that player's game is paused
  // An item the player used while its body could not (in the air, knocked back, busy): used as
  // soon as the body stands, within a second, by the item's instance id.
  int32_t deferredUseId;
  int32_t deferredUseValue;
  float deferredUseTimer;
};

// The items one stream pass considered: every seat's bag and room, 512 each at most. A deferred
// entry is an item that was due but did not fit its bag record: it is sent first next pass.
constexpr int UPDATE_ITEM_MAX = PLAYER_MAX * 2 * BAG_ITEM_MAX;
struct updateItemEntry {
  item* it;
  bag* owner;
  int32_t index;
  uint32_t deferred;
};

// The sais one stream pass went through, each listed once: at most every sai of the room cache
// (nine slots of 64).
constexpr int UPDATE_SAI_MAX = 9 * 64;
struct sai;

struct t_players {
  player seats[PLAYER_MAX];
  int32_t count;
  int32_t updateItemCount;
  updateItemEntry updateItems[UPDATE_ITEM_MAX];
  int32_t updateSaiCount;
  sai* updateSais[UPDATE_SAI_MAX];
  uint32_t saiPass;  // the pass that lists sais now; a sai listed in it carries its number
};
extern t_players players;

// Loot shares of a kill: the number of seats in a cooperative team game of the main game (mode
// 1, game kind 0) unless every player gets a copy of shared loot, else 1. Set whenever a seat
// comes or goes.
extern int32_t lootRolls;
void updateLootRolls(const t_players* list);
// The number of players that creature strength scales with.
extern int32_t scalingPlayerCount;
// Set by the local controller when the player asks for the next character (single player).
extern uint32_t protaSwitchPressed;
// Set by a story script to block that switch for one frame.
extern uint32_t protaSwitchBlocked;
// The seat the world pass is working for: set while a character's story runs, null otherwise.
extern player* curPlayer;
// Raised when seat 0 changed character; the view clears it when it has followed.
extern uint32_t protaSwitched;

void clearPlayers(t_players* list);
void freePlayers(t_players* list);
// The next seat, initialised; null when 8 are seated.
player* addPlayer(t_players* list);
void initPlayer(player* seat);
void freePlayer(player* seat);
void removeSessionPlayer(t_players* list, int index);
void relinkPlayerProtas(t_players* list);
void bindPlayerProta(player* seat, prota* p);
player* findPlayerOfProta(const prota* p);

// The seat whose character owns the creature; null for creatures of the world.
player* playerOfBicho(const bicho* b);
// The body and the room of the seat's character; null when the seat has none.
bicho* bichoOfPlayer(const player* seat);
room* roomOfPlayer(const player* seat);

void updatePlayers(t_players* list);
void updatePlayer(player* seat, int index);
// After the load that a single-player death asked for: the death counts in the character's
// statistics, the player reads that the game went back to its last save, and the count is saved.
void noteDeathReload();
void syncPlayers(t_players* list);
// The pass's refresh of every item it considered (last sent place, state and index), which
// empties the update list; items left out of their record are due again.
void refreshSentItems(t_players* list);
