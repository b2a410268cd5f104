// The creature records of the room update and the refresh of what was last sent.
#include "game/rules/creatures/bicho_sync.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "game/rules/characters/bag.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/stream/sync_buffer.h"

// Writes the creature chunk of a room into the current sync buffer: an id and a flag per creature,
// followed by a record when that creature is due and fits the budget. writeRoomBichosSync picks
// the candidates, and writeRecordOf sends each to the writer of its body class, which compares the
// creature with its last-sent values and returns 0 when nothing is due. Creatures written are
// gathered in bichoPool.updated. beginBichoSyncPass must empty that list before the writers run,
// and refreshSentBichos must follow them, since it overwrites the values they compare with. A
// non-zero forceFullSync makes every sameAsSent test fail.
uint32_t forceFullSync = 0;
// The seat the stream is written for. lookSource skips it, so viewers never see a disguised body
// wearing their own look; null excludes no seat.
const player* syncViewer = nullptr;

constexpr uint32_t TYPE_FLAG_SENDS_HP = 1u << 18;
constexpr uint32_t TYPE_FLAG_NEVER_ALERTED = 1u << 28;
constexpr int32_t GESTURE_SAI = 8;
// Put on the wire in place of BICHO_FALLEN; the creature's own state stays 118, so the last-sent
// comparison is not disturbed.
constexpr int32_t STATE_FALLEN_BLESSED = 122;
constexpr int32_t BONUS_KIND_QUICK_RESPAWN = 19;
constexpr int32_t BODY_IMAGE_MASKED = 69;
constexpr int32_t HEAD_MASKED = 50;
constexpr int32_t ITEM_SUBTYPE_AMMO_WEAPON = 6;

static syncBuffer* out() { return currentSyncBuffer; }

// A null type gives 0, which the humanoid record treats as an empty hand.
static int32_t itemIndexOf(const itemType* t) { return t ? itemTypeIndex(&itemTypes, t) : 0; }
static int32_t heldTypeIndex(const item* it) { return it ? itemIndexOf(it->type) : 0; }

// Reinterprets the bits and converts nothing: 0x3F800000 gives 1.0. Class words hold either
// integers or float bits, so use it only where the move type keeps a float.
static float wordAsFloat(uint32_t w) {
  float f;
  static_assert(sizeof f == sizeof w);
  __builtin_memcpy(&f, &w, 4);
  return f;
}

// The words of a class block, little-endian as they lie.
static void putWords(const uint32_t* words, int count) {
  // Room for eight words, the largest class block; a larger count would overrun the array.
  uint8_t bytes[32];
  for (int i = 0; i < count; i++) {
    bytes[4 * i] = uint8_t(words[i]);
    bytes[4 * i + 1] = uint8_t(words[i] >> 8);
    bytes[4 * i + 2] = uint8_t(words[i] >> 16);
    bytes[4 * i + 3] = uint8_t(words[i] >> 24);
  }
  syncPutBytes(out(), bytes, 4 * count);
}

static void putHead(syncRecordOut& w, const bicho* b) {
  w.byte(uint8_t(b->typeCopy.bodyClass));
  w.int32(b->uniqueId);
  w.shortValue(bichoTypeIndex(&bichoTypes, b->type));
}
// Upper bounds in the buffer, not raw sizes: 3 for a byte, 6 for a 32-bit value, 4 for a short.
// The other record bounds use the same costs.
constexpr uint32_t HEAD_BYTES = 3 + 6 + 4;

static void putHead(const bicho* b) {
  syncRecordOut w = syncBeginRecord(out(), HEAD_BYTES);
  putHead(w, b);
  syncEndRecord(out(), w);
}

static void putHeadWithImageSet(const bicho* b) {
  putHead(b);
  syncPutByte(out(), uint8_t(b->typeCopy.imageSet));
}

// Position and hit points are not compared, so movement within one state makes no record due by
// itself. lastSentId is the id last sent at the same list position, so a creature that is new or
// has shifted in the list is written again.
static bool sameAsSent(const bicho* b, uint32_t lastSentId) {
  return b->state == b->lastSentState && lastSentId == b->uniqueId && !forceFullSync;
}

void writeBichoEffectsSync(bicho* b) {
  syncBuffer* s = out();
  // The count goes out before the slots are scanned, so its position is kept in case the scan
  // finds another number.
  int countAt = s->cursor;
  syncPutByte(s, uint8_t(b->effectCount));
  int written = 0;
  // The running slots in order, four timers looked at a time: most creatures run none.
  for (int first = 0; first < BICHO_EFFECT_SLOTS; first += 4) {
    unsigned running = 0;
#if defined(__SSE2__)
    // The last group starts at 108 and has only two slots, so a load of four floats would read
    // past effectTimer; the scalar loop takes it. Both tests count a NaN timer as running.
    if (first + 4 <= BICHO_EFFECT_SLOTS)
      running = unsigned(_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(b->effectTimer + first), _mm_setzero_ps())));
    else
#endif
      for (int k = 0; k < 4 && first + k < BICHO_EFFECT_SLOTS; k++)
        running |= unsigned(!(b->effectTimer[first + k] == 0.0f)) << k;
    // Each round takes the lowest set bit and clears it. With first = 8 and running = 0b1010,
    // slots 9 and 11 are written, in that order.
    for (; running; running &= running - 1) {
      const int slot = first + std::countr_zero(running);
      // One check for the slot's four values.
      syncRecordOut w = syncBeginRecord(s, 3 + 6 + 6 + 4);
      w.byte(uint8_t(slot));
      w.float32(b->effectTimer[slot]);
      w.float32(b->effectDuration[slot]);
      w.shortValue(b->effectStrength[slot]);
      syncEndRecord(s, w);
      written++;
    }
  }
  // effectCount was stale: the count byte is overwritten in place, the cursor returns to the end,
  // and the creature's own count is corrected for later passes.
  if (written != b->effectCount) {
    int end = s->cursor;
    s->cursor = countAt;
    syncPutByte(s, uint8_t(written));
    s->cursor = end;
    countActiveEffects(b);
  }
}

// A player's body under the disguise effect wears the look of the first other side's player
// that is not the one this stream goes to.
static const bicho* lookSource(const bicho* b) {
  if (b->protaId == 0 || b->effectTimer[BICHO_DISGUISE_EFFECT] == 0.0f) return b;
  const player* own = playerOfBicho(b);
  // Without a seat the body's side is 0, and then a player of any non-zero side can lend the look.
  int32_t ownSide = own ? own->team : 0;
  for (int i = 0; i < players.count; i++) {
    const player* seat = &players.seats[i];
    if (seat->team == 0 || seat->team == ownSide || seat == syncViewer) continue;
    const bicho* body = bichoOfPlayer(seat);
    if (body) return body;
  }
  return b;
}

static int32_t headCodeOf(const bicho* b, const bicho* look) {
  if (b->protaId == 0) return b->typeCopy.headImage;
  const prota* p = findProtaById(int32_t(look->protaId ? look->protaId : b->protaId));
  // One is added to the avatar so that 0 remains for a player who is not found.
  int32_t code = p ? p->head.avatar + 1 : 0;
  if (look->bodyImage == BODY_IMAGE_MASKED) code = HEAD_MASKED;
  return code;
}

// The head and the 133 bytes that the largest humanoid record adds to it.
constexpr uint32_t HUMANOID_RECORD_MAX_BYTES = HEAD_BYTES + 133;

// The maximum of 133 adds up the longest branches: 42 bytes up to the player serial, 22 for the
// items, 9 for the alert mode, 12 for the state's values, 6 for hit points, 21 for the attack
// phase, 9 for the gesture and 12 for the last three values. A field added here must raise it,
// because the buffer is checked once for the whole record.
int writeHumanoidSync(bicho* b, uint32_t lastSentId) {
  uint32_t hurt = b->hurt;
  // Cleared here but kept in the local, which both makes the record due and is sent in it, so one
  // flinch is reported once.
  b->hurt = 0;
  if (sameAsSent(b, lastSentId) && b->attackPhase == b->lastSentAttackPhase &&
      b->gestureCode == b->lastSentGesture && !b->forceSync && !hurt)
    return 0;

  syncBuffer* s = out();
  const bichoType& t = b->typeCopy;
  const bicho* look = lookSource(b);
  // Every value of the record below, at its largest: one check for all of them.
  syncRecordOut w = syncBeginRecord(s, HUMANOID_RECORD_MAX_BYTES);
  putHead(w, b);
  w.byte(uint8_t(t.bodyImage != 0 ? look->bodyImage : look->typeCopy.imageSet));
  w.int32(b->protaId != 0 ? look->bodyColour : uint32_t(t.bodyColor));
  w.byte(uint8_t(b->protaId));
  int32_t state = b->state;
  if (state == BICHO_FALLEN && b->protaId != 0 &&
      sumItemStat(b->bag, BONUS_KIND_QUICK_RESPAWN, 0, 0, 0) != 0.0f)
    state = STATE_FALLEN_BLESSED;
  w.byte(uint8_t(state));
  w.byte(uint8_t(int8_t(b->facing)));
  b->headCode = headCodeOf(b, look);
  w.byte(uint8_t(b->headCode));
  w.float32(b->x);
  w.float32(b->y);
  w.byte(uint8_t(b->moveMarker));
  if (b->protaId != 0) w.int32(b->playerSerial);

  int32_t held = heldTypeIndex(look->heldItem);
  w.shortValue(held);
  // The two extra bytes exist only for a non-zero index, so a reader must decode the index before
  // it knows the length of what follows.
  if (held != 0) {
    w.byte(uint8_t(b->weaponShortfall));
    w.byte(itemUseStateByte(look->heldItem));
  }
  int32_t second = heldTypeIndex(look->secondItem);
  w.shortValue(second);
  // The item drawn in the second hand: normally the second item, the item in use during gestures
  // 6, 7 and 10, or the linked item of an ammunition weapon during wind-up.
  int32_t shown = second;
  int32_t g = b->gestureCode;
  if (b->itemInUse && (g == 6 || g == 7 || g == 10)) {
    shown = heldTypeIndex(b->itemInUse);
  } else if (b->attackPhase == 1 && look->heldItem && look->heldItem->type &&
             look->heldItem->type->subtype == ITEM_SUBTYPE_AMMO_WEAPON) {
    shown = itemIndexOf(look->heldItem->type->linkedItemType);
  }
  w.shortValue(shown);
  w.shortValue(itemIndexOf(b->castSpellType));

  uint8_t alertMode = (b->aiState == 2 || b->aiState == 3) ? uint8_t(b->aiState) : 0;
  w.byte(alertMode);
  if (alertMode) w.float32(b->aiTimer);

  // The values that follow depend on the state byte sent earlier, so a change to any case changes
  // the layout a reader must expect.
  switch (b->state) {
    case BICHO_WALKING:
      if (t.bodyImage == 0) w.float32(b->stateTimer);
      w.float32(b->vx);
      break;
    case BICHO_FALLING_OFF:
    case BICHO_IN_AIR:
      w.float32(b->vx);
      w.float32(b->vy);
      break;
    case BICHO_ON_LADDER: w.float32(b->vy); break;
    case BICHO_BUSY: w.float32(b->stateTimer); break;
    case BICHO_CASTING:
      w.float32(b->stateTimer);
      w.int32(b->attackTargetId);
      break;
    default: break;
  }
  // The fraction is dropped: 12.7 hit points go out as 12, and 0.6 as 0.
  if (t.typeFlags & TYPE_FLAG_SENDS_HP) w.int32(uint32_t(int32_t(b->hp)));

  w.byte(uint8_t(b->attackPhase));
  if (b->attackPhase == 1) {
    w.float32(b->attackPhaseTimer);
    w.float32(b->windUpTime);
    w.int32(b->attackTargetId);
  } else if (b->attackPhase == 2) {
    w.float32(b->attackPhaseTimer);
    w.float32(b->strikeTime);
  }
  w.byte(uint8_t(b->gestureCode));
  if (b->gestureCode == GESTURE_SAI) {
    w.byte(b->classBytes[0]);
    w.byte(b->classBytes[1]);
    b->gestureCode = 0;  // the gesture bytes go out once
  }
  w.byte(uint8_t(hurt));
  w.int32(b->targetId);
  bool alerted = b->aiState != 0 && b->state != BICHO_FROZEN && b->team == 1 && t.runSpeed != 0.0f &&
                 !(t.typeFlags & TYPE_FLAG_NEVER_ALERTED);
  w.byte(alerted ? 1 : 0);
  syncEndRecord(s, w);
  // Effects come after the record is closed because each slot opens a checked record of its own;
  // the humanoid maximum does not cover them.
  writeBichoEffectsSync(b);
  return 1;
}

int writeBodyClass2Sync(bicho* b, uint32_t lastSentId) {
  // A new attack phase also makes the record due, as a strike can begin without a change of state.
  if (sameAsSent(b, lastSentId) && b->attackPhase == b->lastSentAttackPhase) return 0;
  syncBuffer* s = out();
  putHeadWithImageSet(b);
  syncPutByte(s, uint8_t(b->state));
  syncPutFloat(s, b->x);
  syncPutFloat(s, b->y);
  syncPutByte(s, uint8_t(b->attackPhase));
  syncPutFloat(s, b->attackPhaseTimer);
  return 1;
}

int writeBodyClass3Sync(bicho* b, uint32_t lastSentId) {
  uint32_t hurt = b->hurt;
  b->hurt = 0;
  // A flinch makes this record due although the record has no field for it.
  if (sameAsSent(b, lastSentId) && !b->forceSync && !hurt) return 0;
  syncBuffer* s = out();
  const bichoType& t = b->typeCopy;
  putHeadWithImageSet(b);
  syncPutByte(s, uint8_t(b->state));
  syncPutFloat(s, b->x);
  syncPutFloat(s, b->y);
  syncPutFloat(s, b->vx);
  syncPutFloat(s, b->vy);
  syncPutFloat(s, b->stateTimer);
  if (b->state == BICHO_CASTING) syncPutInt(s, b->targetId);
  if (t.typeFlags & TYPE_FLAG_SENDS_HP) syncPutInt(s, uint32_t(int32_t(b->hp)));
  // The move type is not written, so the type index in the head is what tells a reader which of
  // these layouts follows.
  switch (t.moveType) {
    case 1:
    case 20:
      syncPutFloat(s, b->anchorX);
      syncPutFloat(s, b->anchorY);
      syncPutFloat(s, wordAsFloat(b->classWordsC[0]));
      break;
    case 2:
    case 8:
    case 11:
      syncPutFloat(s, b->anchorX);
      syncPutFloat(s, b->anchorY);
      break;
    case 5: syncPutFloat(s, b->anchorY); break;
    case 6:
    case 7:
    case 29:
      // Only the low eight bits of the whole part are sent, so anchors of these move types must
      // lie in 0..255 to arrive intact; 12.9 arrives as 12.
      syncPutByte(s, uint8_t(int32_t(b->anchorX)));
      syncPutByte(s, uint8_t(int32_t(b->anchorY)));
      break;
    case 16:
    case 17:
    case 18:
      syncPutFloat(s, b->anchorX);
      syncPutFloat(s, b->anchorY);
      syncPutInt(s, b->masterId);
      syncPutShort(s, int32_t(b->hp));
      syncPutFloat(s, b->followTimer);
      break;
    case 21:
      syncPutByte(s, uint8_t(int32_t(b->anchorX)));
      syncPutByte(s, uint8_t(int32_t(b->anchorY)));
      syncPutFloat(s, wordAsFloat(b->classWordsC[0]));
      syncPutFloat(s, wordAsFloat(b->classWordsC[1]));
      break;
    case 22:
    case 28:
      syncPutShort(s, int32_t(b->anchorX));
      syncPutShort(s, int32_t(b->anchorY));
      break;
    case 24:
      syncPutShort(s, int32_t(b->anchorX));
      syncPutShort(s, int32_t(b->vx));
      break;
    default: break;
  }
  bool alerted = b->attackTargetId != 0 && b->team == 1 && !(t.typeFlags & TYPE_FLAG_NEVER_ALERTED);
  syncPutByte(s, alerted ? 1 : 0);
  writeBichoEffectsSync(b);
  syncPutShort(s, itemIndexOf(b->castSpellType));
  return 1;
}

int writeBodyClass4Sync(bicho* b, uint32_t lastSentId) {
  if (sameAsSent(b, lastSentId) && !b->forceSync) return 0;
  putHeadWithImageSet(b);
  syncPutByte(out(), uint8_t(b->state));
  syncPutFloat(out(), b->x);
  syncPutFloat(out(), b->y);
  return 1;
}

// The boss record up to the maximum hit points, common to every boss class.
static void putBossTop(const bicho* b) {
  syncBuffer* s = out();
  putHeadWithImageSet(b);
  syncPutByte(s, uint8_t(b->state));
  syncPutFloat(s, b->stateTimer);
  // Boss records carry the anchor and none of them writes x and y.
  syncPutFloat(s, b->anchorX);
  syncPutFloat(s, b->anchorY);
  // A life below nothing is no life: the record's readers refuse negative ones.
  syncPutFloat(s, b->hp > 0 ? b->hp : 0.0f);
  syncPutInt(s, uint32_t(b->maxHp));
}

// Lost hit points alone do not make a boss due; without a new state, list position or full sync,
// forceSync has to be set.
static bool bossUnchanged(const bicho* b, uint32_t lastSentId) {
  return sameAsSent(b, lastSentId) && !b->forceSync;
}

int writeBossSyncBase(bicho* b, uint32_t lastSentId) {
  if (bossUnchanged(b, lastSentId)) return 0;
  syncBuffer* s = out();
  putBossTop(b);
  syncPutByte(s, b->foeCount);
  // All eight ids go out whatever foeCount says, which keeps this block at a fixed length.
  putWords(b->foeIds, BICHO_FOE_MAX);
  putWords(b->classWordsB, 8);
  putWords(b->classWordsC, 8);
  putWords(b->classWordsA, 4);
  syncPutBytes(s, b->classBytes, 8);
  writeBichoEffectsSync(b);
  return 1;
}

int writeBossSyncGeneric(bicho* b, uint32_t lastSentId) { return writeBossSyncBase(b, lastSentId); }

int writeBodyClass5Sync(bicho* b, uint32_t lastSentId) {
  // The base decides whether anything is due. The extra values land after the effect slots, so
  // they may be added only when it has written its record.
  if (!writeBossSyncBase(b, lastSentId)) return 0;
  syncPutFloat(out(), b->aiTimer);
  syncPutFloat(out(), b->vx);
  syncPutFloat(out(), b->vy);
  return 1;
}

int writeBodyClass6Sync(bicho* b, uint32_t lastSentId) {
  if (bossUnchanged(b, lastSentId)) return 0;
  putBossTop(b);
  putWords(b->classWordsB, 8);
  syncPutBytes(out(), b->classBytes, 1);
  putWords(b->classWordsC, 3);
  writeBichoEffectsSync(b);
  return 1;
}

int writeBodyClass7Sync(bicho* b, uint32_t lastSentId) {
  if (bossUnchanged(b, lastSentId)) return 0;
  putBossTop(b);
  putWords(b->classWordsB, 8);
  syncPutBytes(out(), b->classBytes, 1);
  putWords(b->classWordsA, 2);
  putWords(b->classWordsC, 8);
  writeBichoEffectsSync(b);
  return 1;
}

int writeBodyClass14Sync(bicho* b, uint32_t lastSentId) {
  if (!writeBossSyncBase(b, lastSentId)) return 0;
  syncPutFloat(out(), b->vx);
  return 1;
}

static int writeRecordOf(bicho* b, uint32_t lastSentId) {
  switch (b->typeCopy.bodyClass) {
    case 1: return writeHumanoidSync(b, lastSentId);
    case 2: return writeBodyClass2Sync(b, lastSentId);
    case 3: return writeBodyClass3Sync(b, lastSentId);
    case 4: return writeBodyClass4Sync(b, lastSentId);
    case 5: return writeBodyClass5Sync(b, lastSentId);
    case 6: return writeBodyClass6Sync(b, lastSentId);
    case 7: return writeBodyClass7Sync(b, lastSentId);
    case 8: case 9: case 10: case 11: case 12: case 13: case 15:
      return writeBossSyncGeneric(b, lastSentId);
    case 14: return writeBodyClass14Sync(b, lastSentId);
    // An unknown body class writes nothing, leaving the creature in the chunk with its id and a
    // zero flag.
    default: return 0;
  }
}

// The view drops the replicas a chunk no longer lists, so a list that differs from the one
// last sent must reach it even when no creature has a record.
static bool listDiffersFromSent(const roomBichoList* list) {
  if (list->count != list->lastSentCount) return true;
  for (int i = 0; i < list->count; i++)
    if (list->bichos[i]->uniqueId != list->lastSentIds[i]) return true;
  return false;
}

// Counts the timers directly because effectCount may be stale until the effects are written.
int bichoSyncRecordBound(const bicho* b) {
  int active = 0;
  for (int slot = 0; slot < BICHO_EFFECT_SLOTS; slot++)
    if (b->effectTimer[slot] != 0.0f) active++;
  // The id (6) and the flag (3) come first, the effect count (3) before the slots.
  return 9 + BICHO_SYNC_RECORD_BASE_MAX + 3 + BICHO_SYNC_EFFECT_BYTES * active;
}

// Which creatures may write a record this pass: all when their bounds fit the budget, else as
// many as fit from the list's scan start on, in list order round to the start. The first one
// left out becomes the next pass's scan start.
static void chooseSentBichos(roomBichoList* list, bool* allowed) {
  int bounds[ROOM_BICHO_MAX];
  int total = 0;
  for (int i = 0; i < list->count; i++) {
    bounds[i] = bichoSyncRecordBound(list->bichos[i]);
    total += bounds[i];
    allowed[i] = true;
  }
  if (total <= BICHO_SYNC_BUDGET) {
    list->syncScanStart = 0;
    return;
  }
  // The list may have shrunk since the start was saved; an index outside it falls back to 0.
  int start = list->syncScanStart >= 0 && list->syncScanStart < list->count ? list->syncScanStart : 0;
  int used = 0, nextStart = -1;
  for (int k = 0; k < list->count; k++) {
    int i = (start + k) % list->count;
    // Every creature still to come keeps room for its id and flag.
    int idsLeft = 9 * (list->count - k - 1);
    // With a budget of 100, three bounds of 40 and start 0: 40 + 18 fits, 80 + 9 fits, but 120
    // does not, so creature 2 is left out and opens the next pass. Once one is left out, so are
    // all after it, even smaller ones, which keeps the turns in ring order.
    if (nextStart < 0 && used + bounds[i] + idsLeft <= BICHO_SYNC_BUDGET) {
      used += bounds[i];
    } else {
      allowed[i] = false;
      used += 9;
      if (nextStart < 0) nextStart = i;
    }
  }
  list->syncScanStart = nextStart < 0 ? 0 : nextStart;
}

// Returns 0 with the cursor back where it started when the chunk has nothing to tell; otherwise
// the sum of the record flags, or 1 for a list sent without records.
int writeRoomBichosSync(roomBichoList* list) {
  syncBuffer* s = out();
  int chunkStart = s->cursor;
  bool mustSend = forceFullSync || listDiffersFromSent(list);
  bool allowed[ROOM_BICHO_MAX];
  chooseSentBichos(list, allowed);
  syncPutByte(s, ROOM_CHUNK_BICHOS);
  syncPutByte(s, uint8_t(list->count));
  uint8_t sum = 0;
  for (int i = 0; i < list->count; i++) {
    bicho* b = list->bichos[i];
    syncPutInt(s, b->uniqueId);
    // The flag precedes the record but its value is known only afterwards, so a 0 is written first
    // and replaced in place once the writer reports a record.
    int flagAt = s->cursor;
    syncPutByte(s, 0);
    // A record left out is due again whatever the pass refreshes (the list's ids, a full send
    // that ends), as a deferred item is.
    if (!allowed[i]) {
      b->lastSentState = -1;
      continue;
    }
    int result = writeRecordOf(b, list->lastSentIds[i]);
    if (result) {
      int end = s->cursor;
      s->cursor = flagAt;
      syncPutByte(s, uint8_t(result));
      s->cursor = end;
      if (bichoPool.updatedCount < BICHO_POOL_MAX) bichoPool.updated[bichoPool.updatedCount++] = b;
    }
    sum = uint8_t(sum + result);
  }
  if (sum != 0) return sum;
  if (mustSend) return 1;
  // Drops the chunk header, ids and zero flags already written, so an unchanged room costs no
  // bytes.
  s->cursor = chunkStart;
  return 0;
}

void beginBichoSyncPass() { bichoPool.updatedCount = 0; }

// Run it once all streams of the pass are written: refreshing earlier would make a creature look
// unchanged to a player who has not yet received it. Null rooms are skipped.
void refreshSentBichos(roomBichoList* const* playerRooms, int roomCount) {
  for (int i = 0; i < bichoPool.updatedCount; i++) {
    bicho* b = bichoPool.updated[i];
    b->lastSentState = b->state;
    b->lastSentX = b->x;
    b->lastSentY = b->y;
    b->lastSentAttackPhase = b->attackPhase;
    b->lastSentGesture = b->gestureCode;
    b->forceSync = 0;
  }
  for (int r = 0; r < roomCount; r++) {
    roomBichoList* list = playerRooms[r];
    if (!list) continue;
    // Positions past the count are set to 0, the id of a free record, so a creature that later
    // fills one cannot match an old id.
    for (int i = 0; i < ROOM_BICHO_MAX; i++)
      list->lastSentIds[i] = i < list->count ? list->bichos[i]->uniqueId : 0;
    list->lastSentCount = list->count;
  }
}
