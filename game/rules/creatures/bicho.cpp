// The creature pool and the set-up of a new creature from its type.
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/boss_script.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/players.h"
#include "game/rules/creatures/bosses.h"
#include "game/rules/creatures/bosses_10_to_14.h"
#include "game/rules/creatures/fixed_objects.h"
#include "game/rules/creatures/humanoid.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/base/game_state.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sais.h"

// Creatures live in one fixed array, where a uniqueId of 0 marks a free record. allocBicho only
// finds such a record; it stays free until initBicho zeroes it and stamps an id, so initBicho must
// follow before the next allocation. initBicho copies the type into the creature, then derives hit
// points, position, team and starting state from that copy. At the end of its life releaseBicho
// saves the carried item and gives up the id, and freeBicho also wipes the record.
t_bichoPool bichoPool;
uint32_t nextBichoId = 1;
int32_t difficulty = 2;  // the level that scales nothing until a game sets it

void initBichoPool(t_bichoPool* pool) {
  pool->capacity = BICHO_POOL_MAX;
  pool->records = pallocArray<bicho>(BICHO_POOL_MAX, "lista de bichos global");
  pool->updated = pallocArray<bicho*>(BICHO_POOL_MAX, "lista de bichos updateados");
  pool->updatedCount = 0;
  clearBichoPool(pool);
}

// Resetting the whole struct nulls both pointers, so a second call frees nothing.
void freeBichoPool(t_bichoPool* pool) {
  if (pool->records) pfree2(pool->records, 0);
  if (pool->updated) pfree2(pool->updated, 0);
  *pool = t_bichoPool{};
}

// Wipes the records without releasing them, so carried items do not reach lostItems.
void clearBichoPool(t_bichoPool* pool) {
  std::memset(static_cast<void*>(pool->records), 0, sizeof(bicho) * BICHO_POOL_MAX);
  pool->cursor = pool->records;
}

// The search resumes at the cursor and wraps at the end of the array. The cursor stays on the
// record it returns; a full pool gives nullptr.
bicho* allocBicho(t_bichoPool* pool) {
  bicho* end = pool->records + pool->capacity;
  for (int steps = 0; steps <= pool->capacity; steps++) {
    if (pool->cursor->uniqueId == 0) return pool->cursor;
    if (++pool->cursor == end) pool->cursor = pool->records;
  }
  return nullptr;
}

// A fresh creature whose x lies strictly within 150 px and y within 60 px of a sai that is on
// is gone again at once (spawn condition 128).
static bool nearLitSai(float x, float y) {
  for (int i = 0; i < currentRoomSaiCount; i++) {
    const sai& s = currentRoomSais[i];
    if (s.state != 1) continue;
    // Strict bounds: a sai at x 500 catches 351 but not 350.
    if (x > float(s.x - 150) && x < float(s.x + 150) && y > float(s.y - 60) && y < float(s.y + 60))
      return true;
  }
  return false;
}

static void runBodyClassSetUp(bicho* b) {
  switch (b->typeCopy.bodyClass) {
    case BODY_HUMANOID: initHumanoidBicho(b); break;
    case BODY_SPRITE: initBodyClass3(b); break;
    case 5: initBodyClass5(b); break;
    case 6: initBodyClass6(b); break;
    case 7: initBodyClass7(b); break;
    case 8: initBodyClass8(b); break;
    case 9: initBodyClass9(b); break;
    case 10: initBodyClass10(b); break;
    case 11: initBodyClass11(b); break;
    case 12: initBodyClass12(b); break;
    case 13: initBodyClass13(b); break;
    case 14: initBodyClass14(b); break;
    case 15: scriptedBossInit(b); break;
    default: break;  // fixed objects and invisible creatures need none
  }
}

static void scaleHitPoints(bicho* b) {
  b->maxHp = b->typeCopy.hp;
  b->hp = float(b->maxHp);
  // Types with 10 hit points or fewer skip the difficulty scaling. A boss of 100 gets 50, 75, 100
  // or 125 at levels 0 to 3; others change only at level 0, to 75.
  if (b->hp > 10.0f) {
    if (b->typeCopy.moveType == MOVE_TYPE_BOSS) {
      if (difficulty == 0) b->hp = b->hp * 0.5f;
      else if (difficulty == 1) b->hp = float(b->maxHp) * 0.75f;
      else if (difficulty == 3) b->hp = float(b->maxHp) * 1.25f;
    } else if (difficulty == 0) {
      b->hp = b->hp * 0.75f;
    }
    b->maxHp = int32_t(b->hp);
  }
  // Added after the difficulty scaling, so the bonus itself is never scaled: 3 players at 20 each
  // add 40.
  if (gameMode != 0 && scalingPlayerCount > 1) {
    int32_t extra = (scalingPlayerCount - 1) * b->typeCopy.hpPerExtraPlayer;
    b->hp += float(extra);
    b->maxHp += extra;
  }
}

void initBicho(bicho* b, int32_t typeIndex, float x, float y) {
  std::memset(static_cast<void*>(b), 0, sizeof *b);
  b->uniqueId = nextBichoId++;
  b->type = &bichoTypes.records[typeIndex];
  b->typeCopy = *b->type;
  b->x = b->spawnX = x;
  b->y = b->spawnY = y;
  runBodyClassSetUp(b);
  scaleHitPoints(b);

  const bichoType& t = b->typeCopy;
  switch (t.moveType) {
    // The shifts leave spawnY at the requested height.
    case 6: b->y -= 50; break;
    case 8:
      // The anchor is taken after the shift: a spawn at y 300 gives y and anchorY 260.
      b->y -= 40;
      b->anchorX = b->x;
      b->anchorY = b->y;
      break;
    case 16:
      // For this movement type the two speed fields hold the anchor's offset from the creature.
      b->anchorX = b->x + t.walkSpeed;
      b->anchorY = b->y + t.runSpeed;
      break;
    default: break;
  }
  if (currentRoomIndex >= 0) b->roomIndex = currentRoomIndex;
  if (t.spawnCondition == 128 && nearLitSai(b->x, b->y)) b->state = BICHO_GONE;

  b->spawnTimer = 0;
  // The delay is in milliseconds and the timer starts negative: 2000 gives 0 down to -1.999. The
  // test for 0 also avoids a modulo by zero.
  if (t.spawnDelayRandom != 0) b->spawnTimer = -float(std::rand() % t.spawnDelayRandom) / 1000.0f;
  // Type teams count from 1, so 1 becomes 0 and 3 becomes 2; an unset 0 falls back to team 1.
  b->team = t.team == 0 ? 1 : t.team - 1;

  if (t.behaviourFlags & (1u << 1)) {
    b->state = BICHO_BUSY;
    b->stateTimer = 1.0f;
    b->gestureCode = 14;
    b->busyKind = BUSY_EMERGING;
    if (currentRoomIndex >= 0) recordFxDirt(curRegistro, int32_t(b->x), int32_t(b->y), 0);
    if (t.spawnSound != 0) b->pendingSound = t.spawnSound;
  }
}

void initBichoByName(bicho* b, const char* typeName, float x, float y) {
  initBicho(b, findBichoType(&bichoTypes, typeName, 1), x, y);
}

void releaseBicho(bicho* b) {
  if (b->carriedItem.type) {
    addToItemList(&lostItems, &b->carriedItem, 1);
    // A player's body stays in use: handing the item over twice would duplicate it.
    b->carriedItem = item{};
  }
  // A player's body keeps its id, so allocBicho cannot hand its record out.
  if (b->protaId == 0) b->uniqueId = 0;
}

void freeBicho(t_bichoPool* pool, bicho* b) {
  // Only the start of a record of the pool may be freed; anything else would zero memory that
  // is not a creature.
  uintptr_t first = uintptr_t(pool->records);
  uintptr_t p = uintptr_t(b);
  // The range tests come before the remainder, so the unsigned subtraction cannot wrap.
  if (!pool->records || p < first || p >= first + sizeof(bicho) * size_t(pool->capacity) ||
      (p - first) % sizeof(bicho) != 0)
    appError("se intenta borrar un bicho que no está en la lista general");
  releaseBicho(b);
  // This also clears the id releaseBicho leaves on a player's body, which frees the record.
  std::memset(static_cast<void*>(b), 0, sizeof *b);
}

void markBichoPlayerChanged(bicho* b) {
  player* p = playerOfBicho(b);
  if (!p) return;
  p->roomChangeCount++;
  b->lastSentState = -1;
}

void clearControls(uint32_t* pad) { std::memset(pad, 0, sizeof(uint32_t) * BICHO_PAD_FLAGS); }

// Other states, such as BICHO_GONE, are left as they are.
void clearBusyState(bicho* b) {
  if (b->state == BICHO_BUSY) b->state = BICHO_IDLE;
}

void resetResistances(bicho* b) {
  std::memcpy(b->currentResistances, b->typeCopy.resistances, sizeof b->currentResistances);
}

// Recounts from the timers; any nonzero value counts as active, even a negative one.
void countActiveEffects(bicho* b) {
  int n = 0;
  for (int i = 0; i < BICHO_EFFECT_SLOTS; i++)
    if (b->effectTimer[i] != 0.0f) n++;
  b->effectCount = n;
}
