// The scripted boss: the exchange of its script steps and the interpreter that runs them.
#include "game/rules/creatures/boss_script.h"

#include <cmath>
#include <cstring>

#include "engine/core/random.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "engine/text/wtext.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/class_words.h"
#include "game/rules/creatures/creature_services.h"
#include "game/rules/creatures/hit_pass.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/room_pass.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/step_calls.h"
#include "game/rules/creatures/world_log.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/creatures/boss_pose.h"
#include "game/rules/creatures/boss_animation.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/base/game_state.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sais.h"
#include "game/rules/world/world_map.h"

// Reads and writes boss script steps and plays them back on a creature. In state 10 the step under
// the creature's script index runs: it either acts at once or enters a timed or moving state (20
// move, 30 cast, 40 summon, 50 wait) that advances the index and returns to 10. Script position,
// targets and motion are packed into the creature's words, copied into a motion block for the
// class 15 animation and partly written back. States 0 and 1 prepare the boss, 90 and 91 end it.
bossStep bossAiScripts[BOSS_AI_COUNT * BOSS_STEP_MAX];
char16_t bossName[BOSS_NAME_SIZE];
bossSkin bossSkins[BOSS_SKIN_MAX];

void exchangeBossStep(bossStep& step, qv_file& file, int version) {
  // Writing puts out the full step. A file older than version 27 holds four parameters and one
  // older than 28 no comment; those fields are left untouched on reading, so the caller has to
  // give them values beforehand. The order of the exchanges is the file layout.
  bool full = !file.reading();
  file.exchange(step.kind);
  for (int i = 0; i < 4; i++) file.exchange(step.p[i]);
  if (full || version >= 27)
    for (int i = 4; i < 8; i++) file.exchange(step.p[i]);
  if (full || version >= 28) file.exchangeBytes(step.comment, BOSS_STEP_COMMENT_SIZE);
}

namespace {

constexpr float DEG = 3.14159265f / 180.0f;
constexpr float INTRO_TIME = 3.2f, DYING_TIME = 3.0f, CAST_TIME = 0.25f, SUMMON_TIME = 0.25f;
constexpr int32_t FAN_MAX = 16;
constexpr uint32_t TRACE_COLOUR = 0x2BCCAC;

bool missingSpellLogged = false;

constexpr int64_t PIX_LIMIT = 1000000;
int32_t pix(float v) { return floatToIntClamped(v, -int32_t(PIX_LIMIT), int32_t(PIX_LIMIT)); }
int8_t byteOf(int32_t v) { return int8_t(clampInt(v, -128, 127)); }

// The class block's fields.
enum { HALF_RADIUS_H, HALF_RADIUS_V, HALF_SPEED, HALF_SKIN_TIME, HALF_BLOB_SPEED_H, HALF_BLOB_SPEED_V,
       HALF_BLOB_AMP_H, HALF_BLOB_AMP_V };
// Slots in the creature's packed storage: the HALF_ names index classWordsA, the WORD_ names
// classWordsB and the F_ names classWordsC. The H and V entries of the blob amplitude and speed
// must stay side by side, as visual adds 0 or 1 to reach the axis.
enum { WORD_STEP = 0, WORD_LOOP = 3, WORD_AI = 4, WORD_TRACE = 5, WORD_JUMP_START = 6 };
enum { F_PATH_X, F_PATH_Y, F_RADIUS_H, F_RADIUS_V, F_SPEED, F_ANGLE, F_BLOB_H, F_BLOB_V };

int32_t stepIndexOf(const bicho* b) { return clampInt(int32_t(b->classWordsB[WORD_STEP]), 0, BOSS_STEP_MAX - 1); }
int32_t aiIndexOf(const bicho* b) { return clampInt(int32_t(b->classWordsB[WORD_AI]), 0, BOSS_AI_COUNT - 1); }
// Takes 64 bits so that a script's number cannot overflow before the clamp. Moving on from the
// last step stays on it.
void setStep(bicho* b, int64_t index) {
  b->classWordsB[WORD_STEP] = uint32_t(index < 0 ? 0 : index > BOSS_STEP_MAX - 1 ? BOSS_STEP_MAX - 1 : index);
}
void nextStep(bicho* b) { setStep(b, int64_t(stepIndexOf(b)) + 1); }
void toState(bicho* b, int32_t state) {
  b->state = state;
  b->stateTimer = 0;
}
float blockFloat(const bicho* b, int i) { return wordFloat(b->classWordsC[i]); }
void setBlockFloat(bicho* b, int i, float v) { b->classWordsC[i] = floatWord(v); }
int32_t skinOf(const bicho* b) { return clampInt(int8_t(b->classBytes[0]), 0, BOSS_SKIN_MAX - 1); }

void motionOf(const bicho* b, boss15Input* in) {
  std::memset(in, 0, sizeof *in);
  in->ai = aiIndexOf(b);
  in->step = stepIndexOf(b);
  in->pathX = blockFloat(b, F_PATH_X);
  in->pathY = blockFloat(b, F_PATH_Y);
  in->radiusH = blockFloat(b, F_RADIUS_H);
  in->radiusV = blockFloat(b, F_RADIUS_V);
  in->targetRadiusH = half(b->classWordsA, HALF_RADIUS_H);
  in->targetRadiusV = half(b->classWordsA, HALF_RADIUS_V);
  in->speed = blockFloat(b, F_SPEED);
  in->targetSpeed = half(b->classWordsA, HALF_SPEED);
  in->angle = blockFloat(b, F_ANGLE);
  in->jumpStartX = int32_t(b->classWordsB[WORD_JUMP_START]);
  in->flipH = b->classBytes[1];
  in->flipV = b->classBytes[2];
  in->blobPhaseH = blockFloat(b, F_BLOB_H);
  in->blobPhaseV = blockFloat(b, F_BLOB_V);
  in->blobSpeedH = half(b->classWordsA, HALF_BLOB_SPEED_H);
  in->blobSpeedV = half(b->classWordsA, HALF_BLOB_SPEED_V);
}

// Writes back the values the motion advances; targets, flips and the jump start stay as the script
// set them.
void storeMotion(bicho* b, const boss15Input& in) {
  setBlockFloat(b, F_PATH_X, in.pathX);
  setBlockFloat(b, F_PATH_Y, in.pathY);
  setBlockFloat(b, F_RADIUS_H, in.radiusH);
  setBlockFloat(b, F_RADIUS_V, in.radiusV);
  setBlockFloat(b, F_SPEED, in.speed);
  setBlockFloat(b, F_ANGLE, in.angle);
  setBlockFloat(b, F_BLOB_H, in.blobPhaseH);
  setBlockFloat(b, F_BLOB_V, in.blobPhaseV);
}

// A box of the skin image (words l..l+3) placed at the boss: the skin's centre stands at the
// boss's position, each side mirrored about it under the flips.
void skinBox(const bicho* b, const bossSkin& skin, int l, int32_t* left, int32_t* top, int32_t* right,
             int32_t* bottom) {
  // Summed in 64 bits: the words come from a map, and the editor keeps whatever a drag left.
  const int32_t* w = skin.words;
  // Word 12 is the skin's centre, and the two 128s cancel out: a boss at x 500 with word 100 and
  // centre 128 gets its left side at 472.
  int64_t x1 = int64_t(pix(b->x + float(int64_t(w[l]) - 128))) + 128 - w[12];
  int64_t y1 = int64_t(pix(b->y + float(int64_t(w[l + 1]) - 128))) + 128 - w[13];
  int64_t x2 = x1 + int64_t(w[l + 2]) - w[l];
  int64_t y2 = y1 + int64_t(w[l + 3]) - w[l + 1];
  const int64_t bx = pix(b->x), by = pix(b->y);
  if (b->classBytes[1]) {
    // Mirrors about the boss and swaps the sides so that left stays below right: 472 to 520 around
    // 500 becomes 480 to 528.
    const int64_t m1 = bx - (x1 - bx), m2 = bx - (x2 - bx);
    x1 = m2 < m1 ? m2 : m1;
    x2 = m2 < m1 ? m1 : m2;
  }
  if (b->classBytes[2]) {
    const int64_t m1 = by - (y1 - by), m2 = by - (y2 - by);
    y1 = m2 < m1 ? m2 : m1;
    y2 = m2 < m1 ? m1 : m2;
  }
  const auto fit = [](int64_t v) { return int32_t(v < -PIX_LIMIT ? -PIX_LIMIT : v > PIX_LIMIT ? PIX_LIMIT : v); };
  *left = fit(x1);
  *top = fit(y1);
  *right = fit(x2);
  *bottom = fit(y2);
}

roomBichoList* roomList() { return currentRoomBichos; }

bool summonAlive(const bicho* b) {
  const roomBichoList* list = roomList();
  // Matches by summonerId, which summonStep fills in, and leaves out the boss itself; without a
  // room list the answer is no.
  for (int i = 0; list && i < list->count; i++)
    if (list->bichos[i] != b && list->bichos[i]->summonerId == b->uniqueId) return true;
  return false;
}

// The id a built-in sound of that name was registered with (0 none).
int builtinSound(const char* name) {
  for (const t_builtinSound& s : BUILTIN_SOUNDS)
    if (std::strcmp(s.name, name) == 0) return gameSound.named[s.field];
  return 0;
}

roomRecord* currentRoomRecord() {
  if (!curRoom) return nullptr;
  if (curRoom->x < 0 || curRoom->x >= MAP_ROOMS_X || curRoom->y < 0 || curRoom->y >= MAP_ROOMS_Y || curRoom->z < 0 ||
      curRoom->z >= MAP_LEVELS)
    return nullptr;
  return &theWorldMap.rooms[roomIndex(curRoom->x, curRoom->y, curRoom->z)];
}

void interact(int32_t what) {
  // The codes come in pairs, the even one switching on and the odd one off: lever, lamps, dialog.
  // Without a valid room the lever and dialog codes do nothing.
  roomRecord* record = currentRoomRecord();
  switch (what) {
    case 0: case 1: if (record) record->leverTrigger = what == 0; break;
    case 2: case 3: setRoomLampsLit(what == 2); break;
    case 4: case 5: if (record) record->dialogTrigger = what == 4; break;
    default: break;
  }
}

void visual(bicho* b, const bossStep& s) {
  const int32_t op = s.p[0];
  const bool skinFits = s.p[1] >= 0 && s.p[1] < BOSS_SKIN_MAX;
  switch (op) {
    case 1: case 2:
      // A skin outside the table is ignored and the skin stays.
      if (!skinFits) break;
      b->classBytes[0] = uint8_t(s.p[1]);
      b->classBytes[3] = uint8_t(op == 1 ? 1 : byteOf(s.p[2]));
      setHalf(b->classWordsA, HALF_SKIN_TIME, op == 1 ? 0 : s.p[3]);
      break;
    case 3: case 4: {
      // Ops 3 and 4 share this code: axis 0 is horizontal and 1 vertical.
      const int axis = op - 3;
      setHalf(b->classWordsA, HALF_BLOB_AMP_H + axis, s.p[1]);
      setHalf(b->classWordsA, HALF_BLOB_SPEED_H + axis, s.p[2]);
      b->classBytes[4 + axis] = uint8_t(byteOf(s.p[3]));
      break;
    }
    case 5: case 6: b->classBytes[1] = op == 5; break;
    case 7: case 8: b->classBytes[2] = op == 7; break;
    default: break;
  }
  b->lastSentState = -1;
}

// Kind 2: the step after this one, or p1 when the condition holds.
void jumpStep(bicho* b, const bossStep& s) {
  const int32_t here = stepIndexOf(b);
  bool jumps = false;
  switch (s.p[1]) {
    case 0: jumps = true; break;
    // The jump is taken when the draw is not below p2, so a larger p2 makes it rarer.
    case 1: jumps = rnd(100) >= s.p[2]; break;
    // The 1 added to the maximum avoids a division by 0 when it is 0, and makes full life read a
    // little low: 100 of 100 gives 99, so a p2 of 100 jumps even then.
    case 2: jumps = int64_t(b->hp * 100 / float(int64_t(b->maxHp) + 1)) < s.p[2]; break;
    case 3: jumps = !summonAlive(b); break;
    default: break;
  }
  setStep(b, jumps ? int64_t(s.p[0]) : int64_t(here) + 1);
}

void endLoop(bicho* b) {
  // Kind 5 stores the count and this takes one off at the loop's end, so 3 runs the body three
  // times, and 0 still runs it once. The creature has one counter, so an inner loop overwrites the
  // count of an outer one.
  const int32_t here = stepIndexOf(b);
  const int32_t left = int32_t(b->classWordsB[WORD_LOOP]) - 1;
  b->classWordsB[WORD_LOOP] = uint32_t(left);
  if (left <= 0) {
    nextStep(b);
    return;
  }
  const int32_t base = aiIndexOf(b) * BOSS_STEP_MAX;
  int32_t target = 0;
  for (int32_t i = here - 1; i >= 0; i--)
    if (bossAiScripts[base + i].kind == 5) {
      // Goes to the step after the nearest loop start, so that the count is not loaded again; with
      // no start before it the script returns to step 0.
      target = i + 1;
      break;
    }
  setStep(b, target);
}

void runStep(bicho* b, const bossStep& s) {
  // Steps that enter another state keep the index, because that state still reads this step's
  // parameters and advances the index when done. Instant steps move the index themselves, and the
  // step it then points at runs on the next call.
  switch (s.kind) {
    case 0: case 13: nextStep(b); break;
    case 1:
      toState(b, 20);
      b->classWordsB[WORD_JUMP_START] = uint32_t(pix(blockFloat(b, F_PATH_X)));
      break;
    case 2: jumpStep(b, s); break;
    case 3: toState(b, 30); break;
    case 4: toState(b, 50); break;
    case 5: b->classWordsB[WORD_LOOP] = uint32_t(s.p[0]); nextStep(b); break;
    case 6: endLoop(b); break;
    case 7: toState(b, 40); break;
    case 8:
      // A p0 of 0 sets both radii, 1 the horizontal and 2 the vertical one. These are targets,
      // kept apart from the current radii and speed.
      if (s.p[0] == 0 || s.p[0] == 1) setHalf(b->classWordsA, HALF_RADIUS_H, s.p[1]);
      if (s.p[0] == 0 || s.p[0] == 2) setHalf(b->classWordsA, HALF_RADIUS_V, s.p[1]);
      setHalf(b->classWordsA, HALF_SPEED, s.p[2]);
      b->lastSentState = -1;
      nextStep(b);
      break;
    case 10:
      b->classWordsB[WORD_AI] = uint32_t(clampInt(s.p[0], 0, BOSS_AI_COUNT - 1));
      b->classWordsB[WORD_STEP] = 0;
      b->lastSentState = -1;
      break;
    case 11: interact(s.p[0]); nextStep(b); break;
    case 12: visual(b, s); nextStep(b); break;
    default: break;  // kind 9 and anything past 13 stay on the step
  }
}

void trace(bicho* b, const bossStep& s) {
  if (!editModeWorld || s.kind == 0 || players.count <= 0) return;
  b->classWordsB[WORD_TRACE]++;
  char text[64];
  std::snprintf(text, sizeof text, "%d AI#%d step %d", int(b->classWordsB[WORD_TRACE]), int(aiIndexOf(b) + 1),
                int(stepIndexOf(b) + 1));
  wchar wide[64];
  widen(wide, 64, text);
  queueMessageText(players.seats[0].queue, wide, TRACE_COLOUR);
}

// The stand-in at the spell origin: a record of type 74 that takes no creature id and lives in
// no list, stepped once so that its sprite stands there; only its sprite is kept.
void spriteAtOrigin(bicho* b, float ox, float oy) {
  if (bichoTypes.count <= BOSS_SPELL_ORIGIN_TYPE) return;
  bicho stand;
  std::memset(static_cast<void*>(&stand), 0, sizeof stand);
  // The id counter is put back after the record is initialised, so the throwaway creature uses up
  // no id.
  const uint32_t keptId = nextBichoId;
  initBicho(&stand, BOSS_SPELL_ORIGIN_TYPE, ox + 2, oy + 7);
  nextBichoId = keptId;
  stand.typeCopy.displayFlags = stand.typeCopy.typeFlags = stand.typeCopy.behaviourFlags = 0;
  bichoAiStep(&stand);
  b->sprite = stand.sprite;
}

void cast(bicho* b, const bossStep& s, const bossSkin& skin) {
  itemType* spell = findItemType(s.p[0]);
  if (!spell) {
    // A map names any id: the step is skipped, and said once per map.
    if (!missingSpellLogged) {
      missingSpellLogged = true;
      worldLogf("Spell not found in boss: %d", int(s.p[0]));
    }
    nextStep(b);
    toState(b, 10);
    return;
  }
  // The spell type is shared, and the loop below writes this step's damage and effect into it. The
  // copy taken here restores it at the end, so a return added in between would leave other users
  // with the boss's numbers.
  const itemType saved = *spell;
  pickTarget(b, spell);
  b->castSpellType = spell;
  const int32_t* w = skin.words;
  // An origin of two 0 words is the image's middle, as the editor shows it.
  const bool middle = w[10] == 0 && w[11] == 0;
  const int32_t wx = middle ? 128 : w[10], wy = middle ? 128 : w[11];
  float ox = float(int64_t(pix(b->x + float(int64_t(wx) - 128))) + 128 - w[12]);
  float oy = float(int64_t(pix(b->y + float(int64_t(wy) - 128))) + 128 - w[13]);
  if (b->classBytes[1]) ox = b->x - (ox - b->x);
  if (b->classBytes[2]) oy = b->y - (oy - b->y);
  spriteAtOrigin(b, ox, oy);
  const int32_t n = clampInt(s.p[4], 1, FAN_MAX);
  const float step = float(s.p[5]) * DEG;
  for (int32_t i = 0; i < n; i++) {
    spell->effectParam2 = s.p[2];
    spell->damage = s.p[3];
    b->castSpellType = spell;
    b->stateTimer = 0;
    // The launch gets a creature that is casting with its timer at 0, set again for each shot;
    // state 10 is put back after the loop.
    b->state = BICHO_CASTING;
    b->facing = 1;
    item* m = launchBichoSpell(b);
    if (!m) continue;
    m->hitPower = float(s.p[3]);
    // -9999 keeps the direction the launch gave that missile. Other values are degrees, negated
    // because y grows downward, so 90 shoots up.
    const float base = s.p[1] == -9999 ? std::atan2(m->vy, m->vx) : -float(s.p[1]) * DEG;
    // Centres the fan on the base: three missiles 20 degrees apart leave at -20, 0 and +20, and a
    // single one on the base itself.
    const float a = base - float(n - 1) * step * 0.5f + float(i) * step;
    m->vx = std::cos(a) * float(s.p[6]);
    m->vy = std::sin(a) * float(s.p[6]);
    m->angle = a / DEG;
  }
  nextStep(b);
  toState(b, 10);
  *spell = saved;
}

void summonStep(bicho* b, const bossStep& s) {
  roomBichoList* list = roomList();
  const int32_t type = s.p[0];
  // A map names any type index: outside the table nothing comes and the script goes on.
  if (list && type >= 0 && type < bichoTypes.count &&
      countRoomBichosOfType(list, &bichoTypes.records[type]) < s.p[1]) {
    // Reached while fewer than p1 of this type are in the room. A p2 of 0 means the boss's own
    // position, and p3 is then ignored.
    const int32_t x = s.p[2] != 0 ? s.p[2] : pix(b->x), y = s.p[2] != 0 ? s.p[3] : pix(b->y);
    if (bicho* c = addNewBicho(list, x, y, type)) {
      c->roomIndex = b->roomIndex;
      c->facing = -1;
      c->summonerId = b->uniqueId;
    }
  }
  nextStep(b);
  toState(b, 10);
}

void contactZone(bicho* b, const bossSkin& skin) {
  // Lays the damaging area from skin words 6 to 9 under the id the boss keeps from step to step.
  // Zero damage, no zone list or no id means no zone.
  const int32_t damage = b->typeCopy.attackDamageSingle;
  if (damage == 0 || !curHitZones || b->contactAttackId == 0) return;
  int32_t l, t, r, bo;
  skinBox(b, skin, 6, &l, &t, &r, &bo);
  addHitZone(curHitZones, int32_t(b->contactAttackId), l, t, r, bo, damage, 3, 0, 0, 0, 0.1f, 1, b->uniqueId, 2, 0, 0,
             b->region, 0, 4);
}

}  // namespace

void resetScriptedBossNotes() { missingSpellLogged = false; }

void scriptedBossInit(bicho* b) {
  b->state = BICHO_BOSS_ASLEEP;
  b->anchorX = 5000;
}

void scriptedBossStep(bicho* b) {
  recordStepCall(CALL_SCRIPTED_BOSS, b);
  if (b->state == BICHO_BOSS_ASLEEP) return;
  if (!b->contactAttackId && curHitZones) b->contactAttackId = uint32_t(nextHitZoneId(curHitZones));
  const float dt = gameDt;
  // State 0 takes the boss's position as the start of the path and clears script and motion, state
  // 1 waits 3.2 seconds, and state 10 then starts the script.
  if (b->state == 0) {
    b->anchorX = b->x;
    b->anchorY = b->y;
    setBlockFloat(b, F_PATH_X, b->x);
    setBlockFloat(b, F_PATH_Y, b->y);
    toState(b, 1);
    b->classWordsB[WORD_STEP] = b->classWordsB[WORD_AI] = b->classWordsB[WORD_JUMP_START] = 0;
    setHalf(b->classWordsA, HALF_RADIUS_H, 0);
    setHalf(b->classWordsA, HALF_RADIUS_V, 0);
    setHalf(b->classWordsA, HALF_SPEED, 0);
    for (int f : {F_RADIUS_H, F_RADIUS_V, F_SPEED, F_ANGLE}) setBlockFloat(b, f, 0);
    b->classBytes[1] = b->classBytes[2] = b->classBytes[3] = 0;
    b->lastSentState = -1;
    return;
  }
  if (b->state == 1) {
    b->stateTimer += dt;
    if (b->stateTimer > INTRO_TIME) {
      toState(b, 10);
      b->classWordsB[WORD_STEP] = 0;
      b->anchorX = b->x;
      b->anchorY = b->y;
      b->lastSentState = -1;
    }
    return;
  }
  if (b->state < 10) return;

  // Bound once for the call: when runStep enters another state, the blocks below read the same
  // step, and an index advanced here counts from the next call.
  const bossStep& s = bossAiScripts[aiIndexOf(b) * BOSS_STEP_MAX + stepIndexOf(b)];
  b->classBytes[0] = uint8_t(skinOf(b));
  bossSkin& skin = bossSkins[skinOf(b)];
  // A skin whose centre is (0, 0) gets the middle of the image, written into the shared table.
  if (skin.words[12] == 0 && skin.words[13] == 0) skin.words[12] = skin.words[13] = 128;
  const int32_t stateBefore = b->state;
  const uint32_t stepBefore = b->classWordsB[WORD_STEP], aiBefore = b->classWordsB[WORD_AI];
  uint8_t bytesBefore[sizeof b->classBytes];
  std::memcpy(bytesBefore, b->classBytes, sizeof bytesBefore);

  // Each state's part runs in turn, so that a state a step enters starts in the same frame.
  if (b->state == 10) {
    trace(b, s);
    runStep(b, s);
  }
  if (b->state == 20) {
    const float px = blockFloat(b, F_PATH_X), py = blockFloat(b, F_PATH_Y);
    const float tx = float(s.p[0]), ty = float(s.p[1]);
    if (px > tx - 1 && px < tx + 1 && py > ty - 1 && py < ty + 1) {
      nextStep(b);
      toState(b, 10);
    }
  }
  if (b->state == 30) {
    b->stateTimer += dt;
    if (b->stateTimer > CAST_TIME) cast(b, s, skin);
  }
  if (b->state == 40) {
    b->stateTimer += dt;
    if (b->stateTimer > SUMMON_TIME) summonStep(b, s);
  }
  if (b->state == 50) {
    b->stateTimer += dt;
    // p0 is in milliseconds: 1500 waits until the timer passes 1.5.
    if (float(s.p[0]) / 1000 < b->stateTimer) {
      nextStep(b);
      toState(b, 10);
    }
  }
  // Tested before state 90, so life falls to 0 one step after the dying time ends.
  if (b->state == 91) {
    b->hp = 0;
    recordFxRingBurst(curRegistro, pix(blockFloat(b, F_PATH_X)), pix(blockFloat(b, F_PATH_Y)), 2);
    if (int id = builtinSound("hit_mace"); id && curSoundEvents) queueSoundEvent(curSoundEvents, id, pix(b->x), pix(b->y), 0);
  }
  if (b->state == 90) {
    b->stateTimer += dt;
    if (b->stateTimer > DYING_TIME) b->state = 91;
  }
  if (b->state != stateBefore) b->lastSentState = -1;
  // The view runs the step, the script and the skin the record names: a change of any of them
  // within one state is sent as well.
  if (b->classWordsB[WORD_STEP] != stepBefore || b->classWordsB[WORD_AI] != aiBefore ||
      std::memcmp(bytesBefore, b->classBytes, sizeof bytesBefore) != 0)
    b->forceSync = 1;

  // The contact zone, from the position before this frame's motion.
  const bossSkin& now = bossSkins[skinOf(b)];
  if (b->state < 90) contactZone(b, now);

  // The motion runs on copies: pose and motion block are filled from the creature, advanced
  // together and written back. The hit box follows, from skin words 1 to 4, so that it fits the
  // new position.
  bossPose pose;
  makeBossPose(b, &pose);
  boss15Input in;
  motionOf(b, &in);
  animateBossClass15(&pose, &in);
  applyBossPose(b, &pose);
  storeMotion(b, in);

  int32_t l, t, r, bo;
  skinBox(b, now, 1, &l, &t, &r, &bo);
  b->boxLeft = l;
  b->boxTop = t;
  b->boxRight = r;
  b->boxBottom = bo;
}

void scriptedBossHit(bicho* b, hitZone* z) {
  // A hit during the intro is passed over, and so is one on a dying boss, whose timer would
  // otherwise start again.
  if (b->state < 10 || b->state > 89) return;
  // The anchor as the motion puts it now; position and carried values stay.
  bossPose pose;
  makeBossPose(b, &pose);
  boss15Input in;
  motionOf(b, &in);
  animateBossClass15(&pose, &in);
  b->anchorX = pose.anchorX;
  b->anchorY = pose.anchorY;
  const int32_t before = pix(b->hp);
  bichoHit(b, z);
  // Life is held at 1 so that state 90 can play out; state 91 sets it to 0.
  if (b->hp < 1) b->hp = 1;
  if (pix(b->hp) != before) b->lastSentState = -1;
  if (b->hp == 1.0f) {
    toState(b, 90);
    b->lastSentState = -1;
  }
}
