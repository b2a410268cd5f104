// The creature pool: the bicho record every creature of the world is, the pool of 512 with
// its allocation cursor, the run-wide unique ids and initBicho, the set-up of a new creature.
#pragma once

#include <cstdint>

#include "engine/render/sprite.h"
#include "game/rules/characters/item.h"
#include "game/rules/creatures/bicho_types.h"

struct roomTerrain;
struct bag;
struct bichoPlacement;

constexpr int BICHO_POOL_MAX = 512;
constexpr int BICHO_EFFECT_SLOTS = 110;
constexpr int BICHO_TAKEN_ATTACKS = 16;
constexpr int BICHO_PAD_FLAGS = 7;
constexpr int BICHO_FOE_MAX = 8;

// State numbers shared by the creature code; bosses add numbers of their own.
enum : int32_t {
  BICHO_IDLE = 0,
  BICHO_WALKING = 101,
  BICHO_FALLING_OFF = 102,
  BICHO_IN_AIR = 103,
  BICHO_ON_LADDER = 104,
  BICHO_CROUCHING = 105,
  BICHO_BUSY = 109,
  BICHO_CASTING = 112,
  BICHO_CAST_FOLLOW_UP = 113,
  BICHO_CAST_REPEAT = 114,
  BICHO_GONE = 115,
  BICHO_FROZEN = 116,
  BICHO_FALLEN = 118,
  BICHO_BOSS_ASLEEP = 119,
  BICHO_ON_STAIRS = 120,
  BICHO_ASLEEP = 121,
};

// What busyKind says the busy state is doing.
constexpr int32_t BUSY_EMERGING = 5;
constexpr int32_t MOVE_TYPE_BOSS = 31;

struct bicho {
  uint8_t canJump, canClimb, canUseStairs;
  float moveSpeed, jumpSpeedX, jumpSpeedY, climbSpeed;
  bichoType* type;      // the database record the creature was made from
  bichoType typeCopy;   // all type fields of a creature are read from here
  int32_t maxHp;
  float hp;
  uint32_t hurt;        // flinch flag of this frame
  float takenAttackTimers[BICHO_TAKEN_ATTACKS];
  uint32_t takenAttackIds[BICHO_TAKEN_ATTACKS];
  int32_t takenAttackCount;
  int32_t bodyImage;
  uint32_t bodyColour;
  // The fields the enemy search and the hit pass read of every creature of the room, side by
  // side so that one creature costs them few cache lines.
  uint32_t uniqueId;    // 0 marks a free record
  int32_t lightExposure;
  float x, y;
  int32_t state;
  int32_t team;         // 0..12
  int32_t boxLeft, boxTop, boxRight, boxBottom;
  float vy, vx;         // vertical first
  float anchorX, anchorY;
  float spawnX, spawnY;
  float stateTimer;
  float previousStateTimer;  // stateTimer at the end of the previous step
  float wakeTimer;      // seconds until a dormant creature wakes; 0 waits for its room
  int32_t busyKind;
  int32_t facing;       // 1 right, -1 left
  uint32_t attackTargetId;
  float followTimer;
  int32_t moveMarker;   // lift or moving platform stood on, 0 none
  int32_t lastSentState;  // -1 forces a resend
  int32_t region;
  int32_t pieceCol, pieceRow;  // the pieza under the position, refreshed every step
  int32_t gestureCode;
  int32_t attackPhase;  // 0 none, 1 wind-up, 2 strike
  uint32_t masterId;
  uint32_t summonerId;
  uint32_t protaId;     // the owning player character, 0 for world creatures
  int32_t pendingSound;
  uint32_t pad[BICHO_PAD_FLAGS];
  uint32_t padPressed[BICHO_PAD_FLAGS];
  float castTimer;
  int32_t currentResistances[BICHO_RESISTANCES];
  ::roomTerrain* roomTerrain;
  int32_t roomIndex;
  int32_t castSound, castSoundSerial;
  int32_t effectCount;
  float effectTimer[BICHO_EFFECT_SLOTS];
  float effectDuration[BICHO_EFFECT_SLOTS];
  int32_t effectStrength[BICHO_EFFECT_SLOTS];
  uint32_t forceSync;   // the next stream record is unconditional
  t_sprite sprite;
  // Class state block: what each body class keeps (bosses, sprite patterns; humanoids use the
  // first two bytes for the gesture bytes). Words hold integers or float bits by class.
  uint8_t classBytes[8];
  uint32_t classWordsA[4];
  uint32_t classWordsB[8];
  uint32_t classWordsC[8];
  uint32_t foeIds[BICHO_FOE_MAX];
  uint8_t foeCount;
  uint32_t targetId;
  item* itemInUse;
  ::bag* bag;
  item carriedItem;     // handed to the lost items when the record is released
  item* heldItem;
  item* secondItem;
  uint32_t carriesLight;
  itemType* castSpellType;
  // A volley of the casting states: the attack id its missiles share when released at once,
  // the seconds to the next release and the releases still to come.
  uint32_t repeatAttackId;
  float repeatTimer;
  int32_t repeatsLeft;
  float spawnTimer;
  int32_t spawnCount;   // creatures a spawner with a total limit has given
  // What the stream last carried (refreshed only after every player's stream of a frame).
  float lastSentX, lastSentY;
  int32_t lastSentAttackPhase;
  int32_t lastSentGesture;
  float attackPhaseTimer;
  float windUpTime, strikeTime;
  int32_t aiState;
  float aiTimer;
  int32_t headCode;
  uint32_t playerSerial;
  int32_t weaponShortfall;  // 0..10
  item weaponItem;          // a humanoid's own weapon and second item, made at set-up
  item extraItem;
  // What the holder fights and protects itself with, chosen again by every equipment update
  // (heldItem is its weapon).
  item* bodyItem;
  item* group16Item;
  item* ammo;               // the ranged weapon's ammunition stack
  int32_t equipChanged;     // cleared by equipping
  uint8_t twoHanded;        // the weapon's class word is 3
  uint8_t meleeWeapon;      // 1 or 2
  uint8_t thrustWeapon;     // 4
  uint8_t bluntWeapon;      // 2
  // Its map placement when its room does not respawn (a kill there is remembered), and the
  // placement it was made from in any room, whose home point a roaming type moves.
  bichoPlacement* placement;
  bichoPlacement* originPlacement;
  // Attack ids the creature keeps: the aura zones of effects 57/60, 94 and 59, the
  // stinking-cloud trail and the periodic shock.
  int32_t auraZoneIds[3];
  int32_t trailZoneId;
  int32_t shockZoneId;
  float specialTimer;   // the type special's timer (shocks, vertical rays)
  // The weapon rectangle relative to the creature, measured once, and placed in the room.
  uint32_t weaponBoxReady;
  int32_t weaponBox[4];       // left, top, right, bottom
  int32_t weaponBoxWorld[4];
  int32_t loopSoundActive;  // its sound id (-1 unknown), 0 none
  int32_t loopSoundSerial;
  // The humanoid step's control values and what a player's view drives.
  uint8_t armed;            // may start an attack this frame; sent as byte 3 of the movement block
  uint32_t pursuing;        // runs at runSpeed
  uint32_t canAct;          // 1 unless a status effect took the controls this frame
  uint32_t remoteBody;      // a client's body on a host: it does not walk off edges by itself
  uint32_t viewDriven;      // the state was adopted from the player's message this frame
  float adoptedAt;          // gameTime of the last state adopted from a client's message
  uint32_t leavesRoom;      // the uploaded position lies on a room edge: the character moves on
  int32_t weaponBoxFrame;   // body frame the weapon box is measured from
  float stairsTimer;        // seconds until stairs are taken again
  uint32_t padPrevious[BICHO_PAD_FLAGS];
  // What the hit pass keeps: strikes taken while casting (state 112), the last damage dealt to
  // it, the strike of this frame (even a dodged one) with its attacker and side, and the
  // creature credited with the killing strike (a pool record: check its id before use).
  int32_t poiseHits;
  int32_t lastDamage;
  uint32_t hitFlag;
  uint32_t hitAttackerId;
  int32_t hitFromSide;
  bicho* lastAttacker;
  uint32_t lastAttackerId;
  float essenceDropTimer;   // seconds until the essence shield drops its items again
  uint32_t busyEnded;       // a busy state ended this frame
  uint32_t charging;        // a charged attack is being held
  uint32_t contactAttackId; // the weapon zones of the current strike; 0 none to make
  uint32_t secondAttackId;  // the charge-code zones of the current strike
  uint32_t bodyContactAttackId;  // taken once and kept for the creature's life
  float handX, handY;       // mask point 10 of the body sprite in room pixels, -1 none
  float missileX, missileY; // where missiles leave the weapon
  t_sprite weaponSprite;
  // What the behaviour keeps: the default behaviour's sub-state (and the one an idle pause
  // saved), the way being followed, the chat and idle-pause timers, the look-around turns, a
  // chaser's failed sight checks and attack delay, whether it is engaged with an enemy, and the
  // creature it follows in place of its default behaviour (0 none).
  int32_t idleState;
  int32_t savedIdleState;
  int32_t pathMove;
  float chatCooldown;
  float idleTimer;
  int32_t idleCounter;
  int32_t lostSightCount;
  float attackCooldown;
  uint32_t engaged;
  uint32_t followId;
  int32_t summonCount;      // creatures it summoned of its own spawn type
  // What a sprite creature keeps: a creature it may hit stands in its region (refreshed once a
  // second when its type watches), and a timed creature is in the harmless part of its cycle.
  uint32_t foeInRegion;
  uint32_t contactPaused;
};

struct t_bichoPool {
  int32_t capacity;
  bicho* records;
  bicho* cursor;
  int32_t updatedCount;  // creatures sent in the current stream pass
  bicho** updated;
};
extern t_bichoPool bichoPool;

// Never reset by a world build: ids stay unique over the whole run.
extern uint32_t nextBichoId;
// The game difficulty 0..3.
extern int32_t difficulty;

void initBichoPool(t_bichoPool* pool);
void freeBichoPool(t_bichoPool* pool);
// Every world build: all records free, cursor on the first.
void clearBichoPool(t_bichoPool* pool);
// The first free record at or after the cursor; null when all 512 are in use. The record
// stays free until initBicho gives it an id.
bicho* allocBicho(t_bichoPool* pool);
void initBicho(bicho* b, int32_t typeIndex, float x, float y);
// Fatal "Error: bicho no encontrado (%s)\n" when no type carries the name.
void initBichoByName(bicho* b, const char* typeName, float x, float y);
// Hands the carried item to the lost items and frees the record, except a player's body.
void releaseBicho(bicho* b);
// Releases and zeroes the record (a player's body too); fatal for a pointer outside the pool.
void freeBicho(t_bichoPool* pool, bicho* b);
void markBichoPlayerChanged(bicho* b);
void clearControls(uint32_t* pad);
void clearBusyState(bicho* b);
void resetResistances(bicho* b);
// Recounts effectCount from the non-zero effect timers.
void countActiveEffects(bicho* b);
