// The chapter scripts: slot 14, run by the first character, stages the meeting with Harnakon and
// ends by making him the player's character; slot 15, his only running slot, equips him, runs
// the defence in timed waves until the elf crystals are destroyed and plays the closing scene.
// Creatures a step names but cannot find (killed, never spawned) are skipped.
#include "game/rules/characters/chapter_scripts.h"

#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/history.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/story_scripts.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/creature_services.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/room_moves.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/base/controls_state.h"
#include "game/rules/base/game_state.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/sais.h"
#include "game/rules/world/sample_world.h"
#include "game/rules/world/world_map.h"

namespace {

// Sounds of the steps that only play one: fixed fields of the registered sound table.
enum : int { SOUND_OMEN, SOUND_MAGIC, SOUND_TELEPORT, SOUND_COUNTDOWN, SOUND_LAUGH, SOUND_COUNT };
// Indexed by the enum above, so both lists must keep the same order. The values are indices into
// gameSound.named, which sound() looks up.
constexpr int SOUND_FIELDS[SOUND_COUNT] = {
    11,   // "fx_thunder.wav"
    26,   // "spell_gain"
    10,   // "fx_posesion.wav"
    12,   // "fx_wooh"
    125,  // "laught1.wav"
};

// SIDE_SCRIPTED does more than pick a team: defenceRoom() steers creatures by it and wave()
// removes the attackers by it, so another creature put on that side in the defended room is
// steered and removed with them.
constexpr int32_t SIDE_PLAYERS = 1, SIDE_SKELETONS = 0, SIDE_SCRIPTED = 7;
constexpr int32_t MOVE_TYPE_FLIER = 17, MOVE_TYPE_HELD = 23;
// The index k of a keepsake also picks its line and room in closing steps 112 and 113, so the
// LINES and ROOMS tables there must keep this order.
constexpr int32_t KEEPSAKES[3] = {7063, 7064, 7065};
constexpr int32_t STEP_CLOSING = 98, STEP_LAST_WAVE = 19;

// Built anew for each call by makeCall(). What lasts between calls is the slot it points to;
// before, after and ack hold for one call.
struct chapterCall {
  prota* p;
  bicho* b;
  player* seat;
  int32_t* slot;
  bool ack;
  float before, after;  // the timer before and after this call's increment
};

// Returns a reference into the slot, so assigning to it changes the stored step at once. Code that
// still needs the step the call began with must copy it first, as wave() and closing() do.
int32_t& step(chapterCall& c) { return c.slot[0]; }
float timer(const chapterCall& c) { return storySlotTimer(c.slot); }
// Sets before and after to the same value, so passing() is false for any time during the rest of
// this call. Code that runs after a step change therefore cannot fire an event of the new step
// early.
void setTimer(chapterCall& c, float t) {
  setStorySlotTimer(c.slot, t);
  c.before = c.after = t;
}
// The new step starts at time 0 and first gains gameDt in the next call's makeCall().
void next(chapterCall& c, int32_t s) {
  step(c) = s;
  setTimer(c, 0);
}
// The timer was at most t before this call's increment and is above it after.
bool passing(const chapterCall& c, float t) { return c.before <= t && c.after > t; }

void line(chapterCall& c, int32_t n) { queueMessageId(c.seat->queue, n); }
room* roomAt(int x, int y, int z) { return getRoom(&rooms, x, y, z); }
Registro* registroOf(room* r) { return r ? &r->registro : nullptr; }
void sound(room* r, int which, float x, float y) {
  if (r) queueSoundEvent(&r->sounds, gameSound.named[SOUND_FIELDS[which]], int(x), int(y), 0);
}
bool named(const bicho* b, const char* name) { return b && std::strcmp(b->typeCopy.name, name) == 0; }
// A creature already marked BICHO_GONE counts as absent even while the room still lists it, so a
// script does not act on one it has just removed.
bicho* findNamed(room* r, const char* name) {
  bicho* b = r ? findRoomBichoByName(&r->bichos, name) : nullptr;
  return b && b->state != BICHO_GONE ? b : nullptr;
}

// Returns null when there is no room or the creature could not be added, so callers that go on to
// change the result test it first. The position is cut to whole pixels.
bicho* spawn(room* r, const char* typeName, float x, float y, int32_t side, int32_t facing) {
  if (!r) return nullptr;
  bicho* b = addNewBicho(&r->bichos, int32_t(x), int32_t(y), findBichoType(&bichoTypes, typeName, 1));
  if (!b) return nullptr;
  b->roomIndex = roomSlotIndex(r);
  b->team = side;
  b->facing = facing;
  return b;
}

// Puts the creature into its casting state for the given seconds. The scripts do not watch that
// state: they wait on their own step timer, which is why the steps after a cast use similar times.
void cast(bicho* b, const char* spell, float seconds) {
  if (!b) return;
  b->state = BICHO_CASTING;
  b->castSpellType = findItemTypeByName(spell);
  b->stateTimer = seconds;
}

// Eight white puffs over its body, a sound, and it is gone.
void vanish(room* r, bicho* b) {
  if (!b || !r) return;
  for (int k = 0; k < 8; k++)
    recordFxPuff(&r->registro, b->x - 12 + float(rnd(24)), b->y - float(rnd(60)), 0xFFFFFF, 1.0f, 1.0f, 0);
  sound(r, SOUND_MAGIC, b->x, b->y);
  b->state = BICHO_GONE;
}

// The point (48c + 24, 80r + 80) of the cell of the room that carries the code.
bool codePoint(const room* r, int code, float* x, float* y) {
  // On failure x and y stay as the caller set them. On success column 3, row 2 gives x = 48 * 3 +
  // 24 = 168, the middle of the cell, and y = 80 * 2 + 80 = 240, its lower edge.
  int col, row;
  if (!r || !findPiezaWithCode(r->terrain.piezas, code, &col, &row)) return false;
  *x = float(48 * col + 24);
  *y = float(80 * row + 80);
  return true;
}

// The room of location code (loaded when needed) and the point of its cell.
room* locationRoom(int code, float* x = nullptr, float* y = nullptr, int* col = nullptr, int* row = nullptr) {
  int rx, ry, rz, c, r;
  // An unknown location returns null and leaves the outputs untouched, so the caller's starting
  // values stand. Once the location is found the outputs are filled, even if roomAt() then returns
  // null.
  if (!findLocation(code, &rx, &ry, &rz, &c, &r, 0)) return nullptr;
  if (x) *x = float(48 * c + 24);
  if (y) *y = float(80 * r + 80);
  if (col) *col = c;
  if (row) *row = r;
  return roomAt(rx, ry, rz);
}

void moveToRoom(bicho* b, const room* r) {
  if (b && r) moveBichoToRoom(b, r->x, r->y, r->z);
}

// The first and second characters of the list, when they exist with a body.
prota* protaWithBody(int i) {
  // The null result covers a missing body too, so code holding a non-null result may use its
  // creature without another test.
  if (i >= protas.count || !protas.records[i].creature) return nullptr;
  return &protas.records[i];
}

// ---- slot 14, the meeting with Harnakon ----

void createHarnakon(chapterCall& c) {
  prota* h = createPlayerAtStart(findBichoType(&bichoTypes, "Harnakon", 1), u"Harnakon", SAMPLE_START_MARKER);
  if (!h) return;
  h->head.avatar = 1;
  bindPlayerProta(c.seat, h);
  // A step of -1 switches a slot off, as the run functions at the end return at once on it. Slot
  // 15 is then set to step 1, which passes over step 0 and its wait for marker 106.
  for (auto& s : h->story.slots) s[0] = -1;
  h->story.slots[15][0] = 1;
  setStorySlotTimer(h->story.slots[15], 0);
  // updateProta sets the kind-1 limit to ten times the capacity each pass: 180.
  h->head.bagCapacity = 18;
  int col = 0, row = 0;
  if (room* r = locationRoom(106, nullptr, nullptr, &col, &row); r && h->creature) {
    moveToRoom(h->creature, r);
    // The cell is asked for instead of the point because the height differs: y here is the cell's
    // upper edge. For row 2 that is 160, where locationRoom() would give 240.
    h->creature->x = float(48 * col + 24);
    h->creature->y = float(80 * row);
    h->currentRoom = r;
  }
}

// Runs one step per call. The two actors are looked up by name each time, since no creature
// pointer is kept between calls, and either may be null in any step.
void meeting(chapterCall& c) {
  room* r = c.p->currentRoom;
  bicho* harnakon = findNamed(r, "Harnakon");
  bicho* necro = findNamed(r, "necrolito");
  // Until marker 101 the meeting has not begun: the character plays on, and the accept key
  // advances other dialogs.
  if (step(c) == 0 && !isBichoOnMarker(c.b, 101)) return;
  c.p->cutscene = 1;
  // The accept key skips to step 15 in this same call, since both switches come after it. Step 6
  // is left out because the player walks freely there, and step 15 itself so that it is not
  // restarted.
  if (gameControls.advanceHeld && step(c) > 0 && step(c) < 15 && step(c) != 6) next(c, 15);
  float x = 0, y = 0;
  switch (step(c)) {
    case 0:
      if (!isBichoOnMarker(c.b, 101)) return;
      if (codePoint(r, 102, &x, &y)) recordFxDecoBurst(&r->registro, int32_t(x), int32_t(y));
      sound(r, SOUND_OMEN, c.b->x, c.b->y);
      next(c, 1);
      return;
    case 1:
      if (timer(c) <= 3) return;
      if (codePoint(r, 102, &x, &y)) spawn(r, "Harnakon", x, y, SIDE_SCRIPTED, -1);
      line(c, 1005);
      next(c, 2);
      return;
    case 2:
      // Steps that queue a line are followed by one that waits for ack, the story acknowledgement
      // read when the call began.
      if (!c.ack) return;
      cast(harnakon, "spell void mental", 2.0f);
      next(c, 3);
      return;
    case 3:
      // Fires in a single call: with the timer going from 1.98 to 2.01 it is true, and in the next
      // call before is already 2.01, so it is false.
      if (passing(c, 2)) {
        recordFxBichoSparkle(registroOf(r), c.b->uniqueId, 0xB069FF);
        sound(r, SOUND_MAGIC, c.b->x, c.b->y);
      }
      if (timer(c) < 3) return;
      line(c, 1015);
      next(c, 4);
      return;
    case 4:
      if (!c.ack) return;
      cast(harnakon, "spell void alter", 1.0f);
      next(c, 5);
      return;
    case 5:
      if (timer(c) <= 1) return;
      vanish(r, harnakon);
      line(c, 1620);
      next(c, 6);
      return;
    case 6:
      // Control goes back to the player until marker 103 is reached. The assignment has to be
      // repeated here because the top of the function sets cutscene again on each call.
      c.p->cutscene = 0;
      if (!isBichoOnMarker(c.b, 103)) return;
      c.p->warp[0] = 0;
      if (codePoint(r, 104, &x, &y)) spawn(r, "Harnakon", x, y, SIDE_SCRIPTED, -1);
      line(c, 1070);
      next(c, 7);
      return;
    case 7:
      if (!c.ack) return;
      recordFxScreenShake(registroOf(r), 4.0f, 2.0f);
      next(c, 8);
      return;
    case 8:
      if (timer(c) <= 1) return;
      if (codePoint(r, 105, &x, &y)) spawn(r, "necrolito", x, y, SIDE_SCRIPTED, -1);
      next(c, 9);
      return;
    case 9:
      // With either actor missing there is no distance to measure, so the walk is given up and the
      // script moves on instead of waiting forever.
      if (!necro || !harnakon) {
        next(c, 10);
        return;
      }
      // The necrolith comes from the right. With Harnakon at x 400 he turns to face it once it is
      // left of 480, and it keeps walking until it reaches 440.
      if (necro->x < harnakon->x + 80) harnakon->facing = 1;
      if (necro->x > harnakon->x + 40) {
        necro->pad[PAD_LEFT] = 1;
        return;
      }
      line(c, 1075);
      clearControls(necro->pad);
      next(c, 10);
      return;
    default: break;
  }
  // Steps 11 to 15: the necrolith walks back and is gone at marker 105.
  if (step(c) >= 11 && step(c) <= 15 && necro) {
    necro->pad[PAD_RIGHT] = 1;
    if (isBichoOnMarker(necro, 105)) necro->state = BICHO_GONE;
  }
  switch (step(c)) {
    case 10:
      if (c.ack) next(c, 11);
      return;
    case 11:
      if (harnakon && timer(c) > 1) harnakon->facing = -1;
      if (timer(c) < 2) return;
      line(c, 1082);
      next(c, 12);
      return;
    case 12:
      if (!c.ack) return;
      cast(harnakon, "spell void alter", 1.0f);
      next(c, 13);
      return;
    case 13:
      if (timer(c) < 1) return;
      vanish(r, harnakon);
      line(c, 1090);
      next(c, 14);
      return;
    case 14:
      if (c.ack) next(c, 15);
      return;
    case 15: {
      // Step 15 is reached by playing through or by the accept key from nearly any earlier step,
      // so actors may still be standing here. They are cleared before the playable Harnakon is
      // created.
      if (harnakon) harnakon->state = BICHO_GONE;
      if (necro) necro->state = BICHO_GONE;
      // A skip during the first steps can leave the character outside the room of location 104, so
      // it is brought there as if the meeting had been played through.
      if (room* meetingRoom = locationRoom(104); meetingRoom && meetingRoom != r) {
        moveToRoom(c.b, meetingRoom);
        c.p->currentRoom = meetingRoom;
      }
      // This rebinds the seat but not c.p or c.slot, so the lines below still release the first
      // character and advance its own slot.
      createHarnakon(c);
      c.p->cutscene = 0;
      next(c, 16);
      return;
    }
    default: return;
  }
}

// ---- slot 15, the chapter played as Harnakon ----

struct waveEntry {
  const char* ally;
  const char* enemy;
};
// WAVES holds indices into this table. Entry 0 has no names and must not be spawned, so both loops
// in wave() test for 0 first.
constexpr waveEntry WAVE_ENTRIES[11] = {
    {nullptr, nullptr},
    {"elfo inv espada", "elfo wood espada"},
    {"elfo inv arquero", "elfo wood arquero"},
    {"elfo inv maza", "elfo wood maza"},
    {"elfo inv mago fuego", "elfo wood mago fuego"},
    {"elfo inv mago hielo", "elfo wood mago hielo"},
    {"elfo inv mago blanco", "elfo wood mago blanco"},
    {"elfo inv healer", "elfo wood healer"},
    {"grifo", "elfo wood grifo"},
    {"tronco", "elfo wood tronco"},
    {"catapulta", "catapulta"},
};
constexpr int WAVE_ENTRY_LIFTED = 8;  // spawned up to 100 px higher
// Step s uses row s - WAVE_FIRST, so the 18 rows serve steps 2 to 19. Adding a row means moving
// STEP_LAST_WAVE as well.
constexpr int WAVE_FIRST = 2, WAVE_COUNT = 18, WAVE_LENGTH = 20;
// Each row is used twice, for the enemies and then for the allies. The unwritten rest of a row is
// 0, and the first 0 ends the allies' part and the wave, so a 0 must not stand between two
// entries.
constexpr uint8_t WAVES[WAVE_COUNT][WAVE_LENGTH] = {
    {1, 1, 1, 1, 1, 1},                            // step 2
    {1, 1, 1, 1, 2, 2},                            // 3
    {3, 3, 3, 1, 1, 1, 4},                         // 4
    {3, 3, 3, 3, 2, 2, 4, 4},                      // 5
    {3, 3, 3, 3, 2, 2, 5, 5, 5},                   // 6
    {3, 3, 3, 3, 2, 2, 4, 4, 7, 7},                // 7
    {3, 3, 3, 3, 6, 6, 7, 7},                      // 8
    {9, 9, 9, 9},                                  // 9
    {9, 9, 9, 9, 4, 4},                            // 10
    {3, 3, 3, 9, 9, 4, 4, 2, 2},                   // 11
    {3, 3, 8, 8, 8},                               // 12
    {9, 9, 3, 3, 8, 8, 7, 7},                      // 13
    {9, 9, 9, 6, 6, 6, 6, 6, 6, 6, 7},             // 14
    {9, 9, 9, 5, 5, 5, 5, 5, 5, 5, 7},             // 15
    {9, 9, 9, 9, 3, 3, 8, 8, 7, 7, 5, 5},          // 16
    {3, 3, 3, 3, 3, 3, 7, 7, 10},                  // 17
    {9, 9, 9, 10, 9, 4, 4, 4, 10, 7, 7},           // 18
    {9, 9, 9, 9, 9, 3, 3, 7, 7, 8, 8, 8, 4, 4, 4}, // 19
};

struct harnakonItem {
  const char* name;
  int32_t codeA, codeB;  // codeB 0: not in list B
};
constexpr harnakonItem HARNAKON_ITEMS[20] = {
    {"espada harnakon", 21, 0},
    {"spell nube de muerte", 22, 1},
    {"spell invocar esqueleto", 23, 2},
    {"spell invocar esqueleto arquero", 24, 3},
    {"spell invocar esqueleto mago", 25, 4},
    {"hacha harnakon", 26, 0},
    {"spell dardo de fuego 3", 27, 5},
    {"spell fire weapon", 28, 0},
    {"spell aliento de fuego", 29, 6},
    {"spell invocar armadura roja", 20, 7},
    {"maza harnakon", 121, 0},
    {"spell dardo de hielo 3", 122, 0},
    {"spell frost weapon", 123, 0},
    {"spell extintor", 124, 0},
    {"spell invocar hielo", 125, 9},
    {"lanza harnakon", 126, 0},
    {"spell curar heridas serias", 127, 10},
    {"spell curar grupo", 128, 11},
    {"spell invocar trasgo curandero", 129, 12},
    {"spell invocar armadura verde", 120, 8},
};

// The points stay 0 when codePoint() or locationRoom() does not find its code.
struct chapterPoints {
  float x107 = 0, y107 = 0, x109 = 0, y109 = 0;
};

void equipHarnakon(chapterCall& c, const chapterPoints& at) {
  prota* p = c.p;
  // Runs from the end because removing an item moves the later ones down. Going upwards would pass
  // over the item that slid into the freed place.
  for (int i = p->items.count - 1; i >= 0; i--) removeItemFromBag(&p->items, &p->items.items[i], 0);
  static const int32_t SKILLS[][2] = {{12, 32}, {13, 22}, {17, 26}, {14, 36}, {1, 34}, {3, 36}, {2, 30}, {4, 32}};
  for (const auto& s : SKILLS) setSkillLevel(p, s[0], s[1]);
  setProtaLevel(p, 40);
  setSkillLevel(p, 8, 40);
  setSkillLevel(p, 10, 40);
  c.b->hp = 3000;
  p->head.lastSentHealth = 3000;
  for (const harnakonItem& e : HARNAKON_ITEMS) {
    item* it = giveItemByName(&p->items, e.name, 0, 0, 1);
    // An item that could not be given gets no shortcut, since both shortcuts need its type and
    // instance id.
    if (!it) continue;
    const int32_t typeId = it->type->id;
    addShortcut(p->shortcutsA, e.codeA, typeId, it->instanceId);
    if (e.codeB) addShortcut(p->shortcutsB, e.codeB, typeId, it->instanceId);
    // The state is set directly, without equipItem(). The bag was emptied above and the sword is
    // first in the table, so there is no earlier item to take off.
    if (std::strcmp(e.name, "espada harnakon") == 0) it->state = ITEM_STATE_EQUIPPED;
  }
  room* r = p->currentRoom;
  // Both groups are spread over 160 px around point 107: for x107 = 424 they stand from 344 to
  // 503. The skeletons are on side 0, so closing step 99, which waits for side 1 to leave, does
  // not wait for them.
  for (int k = 0; k < 8; k++) spawn(r, "elfo inv espada", at.x107 - 80 + float(rnd(160)), at.y107 + 80, SIDE_PLAYERS, 1);
  for (int k = 0; k < 8; k++)
    spawn(r, "skel inv", at.x107 - 80 + float(rnd(160)), at.y107 + 80, SIDE_SKELETONS, k % 2 ? -1 : 1);
}

// The room's portal is used, with its ring burst, a shake and the sai type's sound.
void openPortal(room* r) {
  sai* portal = r ? findSaiByName(&r->sais, "efecto portal") : nullptr;
  if (!portal) return;
  // The portal's room need not be the current one, so r is made current while the portal is used
  // and the previous room is put back for the rest of the pass.
  room* previous = curRoom;
  setCurrentRoom(r);
  useSai(portal, nullptr);
  setCurrentRoom(previous);
  recordFxRingBurst(&r->registro, portal->x + 24, portal->y, 0);
  recordFxScreenShake(&r->registro, 3.0f, 0.0f);
  // The type is range-checked because it indexes saiTypes.records; a type whose useSound is 0 or
  // less plays nothing.
  if (portal->type >= 0 && portal->type < saiTypes.count && saiTypes.records[portal->type].useSound > 0)
    queueSoundEvent(&r->sounds, saiTypes.records[portal->type].useSound, portal->x, portal->y, 0);
}

// The steering of the enemies, the crystals' sparkle, and the portal once no crystal is left.
// True when the portal opened.
bool defenceRoom(chapterCall& c, room* r109) {
  // chapter() calls this at each step from 1 up to the closing, before the wave. The crystals must
  // already be in the room at step 1: a count of zero ends the defence whatever the step, even in
  // the middle of a wave.
  if (!r109) return false;
  const bool tenth = cycle100ms == 0;
  int crystals = 0;
  for (int i = 0; i < r109->bichos.count; i++) {
    bicho* m = r109->bichos.bichos[i];
    if (m->team == SIDE_SCRIPTED) {
      // Spreads the attackers around x 410 by their place in the room's list: index 0 stops at
      // 410, 1 at 414, 2 at 402 and 3 at 422. Other creatures take up indices too, so a goal can
      // shift when the list changes.
      const float goal = i % 2 == 0 ? 410.0f - 4.0f * float(i) : 410.0f + 4.0f * float(i);
      if (m->x > goal) {
        m->pad[PAD_LEFT] = 1;
      } else {
        m->pad[PAD_LEFT] = m->pad[PAD_RIGHT] = 0;
        // Once at its goal a creature has a one in ten chance, on passes where the tenth flag is
        // set, to press the key opposite to its facing, so the group does not stand frozen.
        if (tenth && rnd(10) == 0) m->pad[m->facing > 0 ? PAD_LEFT : PAD_RIGHT] = 1;
      }
      // Applied on each call, so creatures of this move type are put back to walking whatever
      // state they had entered.
      if (m->typeCopy.moveType == MOVE_TYPE_HELD) m->state = BICHO_WALKING;
    }
    if (named(m, "cristal elfo") && m->state != BICHO_GONE) {
      crystals++;
      if (!tenth) recordFxSparkFall(&r109->registro, int32_t(m->x) - 10 + rnd(20), int32_t(m->y));
    }
  }
  if (crystals > 0) return false;
  openPortal(r109);
  next(c, STEP_CLOSING);
  return true;
}

// The entry must be 1 to 10, as it indexes WAVE_ENTRIES unchecked and entry 0 has no names.
void spawnWaveCreature(room* r, int entry, bool ally, const chapterPoints& at) {
  const waveEntry& e = WAVE_ENTRIES[entry];
  const float lift = entry == WAVE_ENTRY_LIFTED ? float(rnd(100)) : 0.0f;
  if (ally) {
    spawn(r, e.ally, at.x107 - 40 + float(rnd(80)), at.y107 - lift, SIDE_PLAYERS, -1);
    return;
  }
  bicho* m = spawn(r, e.enemy, at.x109, at.y109 - lift, SIDE_SCRIPTED, -1);
  if (!m) return;
  if (m->typeCopy.moveType == MOVE_TYPE_FLIER) {
    // Fliers ignore point 109: they start above the room at the right and get an anchor at x 380
    // to 439 and y 30 to 59.
    m->x = 500, m->y = -40;
    m->anchorX = 380 + float(rnd(60));
    m->anchorY = 30 + float(rnd(30));
  } else if (m->typeCopy.moveType == MOVE_TYPE_HELD) {
    m->x = 380 + float(rnd(60));
    m->y = -10;
  }
}

// Steps 2..19: the enemies come from T - 40 on, the countdown shows from T - 19, at T they are
// gone and the allies follow; the wave ends when the timer passes its first empty entry.
void wave(chapterCall& c, room* r109, const chapterPoints& at) {
  const int s = step(c);
  if (s < WAVE_FIRST || s > STEP_LAST_WAVE) return;
  const uint8_t* row = WAVES[s - WAVE_FIRST];
  // T grows by 3 seconds a step: 66 at step 2, 69 at step 3. The last wave is cut by 45, so step
  // 19 gives 57 + 60 - 45 = 72.
  const float t = float(3 * s + 60 - (s == STEP_LAST_WAVE ? 45 : 0));
  const float now = timer(c);
  // The enemies come a quarter of a second apart: at step 2 the first is due at 26 and the sixth
  // at 27.25. Each entry is tested on its own, so a long frame spawns all those it passed. The
  // outer range merely saves the loop at other times.
  if (now >= t - 40 && now < t - 10)
    for (int j = 0; j < WAVE_LENGTH; j++)
      if (row[j] && passing(c, t - 40 + float(j) / 4)) spawnWaveCreature(r109, row[j], false, at);
  // One message for each second, with id 301 + i: at step 2 the timer passing 47 shows 320, and
  // passing 66 shows 301.
  for (int i = 19; i >= 0; i--) {
    if (!passing(c, t - float(i))) continue;
    recordFxFloatingText(registroOf(c.p->currentRoom), 301 + i, int32_t(c.b->x), int32_t(c.b->y - 45), 0xFFFFFF);
    sound(c.p->currentRoom, SOUND_COUNTDOWN, c.b->x, c.b->y);
  }
  if (passing(c, t) && r109)
    for (int i = 0; i < r109->bichos.count; i++)
      if (r109->bichos.bichos[i]->team == SIDE_SCRIPTED) r109->bichos.bichos[i]->state = BICHO_GONE;
  if (now < t) return;
  // Runs one past the row's end so that a full row of 20 also has an end point. The length is
  // tested first, so row[20] is never read.
  for (int j = 0; j <= WAVE_LENGTH; j++) {
    const float at_j = t + float(j) / 4;
    if (j == WAVE_LENGTH || row[j] == 0) {
      // The wave ends a quarter second after its last ally. Step 2 has six entries, so it moves on
      // at 66 + 6 / 4 = 67.5.
      if (c.before <= at_j && c.after >= at_j) {
        // The last wave has no successor: it starts again from 0 and repeats until defenceRoom()
        // finds no crystal left.
        step(c) = s == STEP_LAST_WAVE ? s : s + 1;
        setTimer(c, 0);
      }
      return;
    }
    if (passing(c, at_j)) spawnWaveCreature(r109, row[j], true, at);
  }
}

void placeProta0(prota* p0, room* r, float x, float y, int32_t facing) {
  // Tests p0 but not its creature; the pointer must come from protaWithBody(), which returns null
  // for a character without a body.
  if (!p0 || !r) return;
  moveToRoom(p0->creature, r);
  p0->creature->x = x;
  p0->creature->y = y;
  p0->creature->facing = facing;
}

void necrolithsCast(room* r) {
  for (int i = 0; r && i < r->bichos.count; i++)
    if (named(r->bichos.bichos[i], "necrolito")) cast(r->bichos.bichos[i], "spell void arcano", 2.0f);
}

int32_t keepsakeOf(prota* p0, int k) {
  // Gives the type id or 0, and the callers use it just as a yes or no.
  return p0 && findItemByTypeId(&p0->items, KEEPSAKES[k]) ? KEEPSAKES[k] : 0;
}

void closing(chapterCall& c) {
  prota* p0 = protaWithBody(0);
  prota* p1 = protaWithBody(1);
  // Set again on each call, together with clearing the keys of the first two characters, so that
  // input cannot move them or switch between them while the scene runs.
  protaSwitchBlocked = 1;
  if (p0) clearControls(p0->creature->pad);
  if (p1) clearControls(p1->creature->pad);
  if (step(c) >= 100) c.p->cutscene = 1;
  room* r = c.p->currentRoom;
  // A copy of the step the call began with. It stays the same after next(), and the shared case of
  // steps 103 to 110 counts on from it.
  const int32_t s = step(c);
  // The flashes run from 5 seconds into step 107 until 5 seconds into step 111, and then just on
  // passes where cycle500ms is 0.
  if (s >= 107 && s <= 111 && !(s == 107 && timer(c) < 5) && !(s == 111 && timer(c) >= 5) && cycle500ms == 0)
    recordFxScriptFlash(registroOf(r), int32_t(c.b->x + 40), int32_t(c.b->y), 0);
  float x111 = 0, y111 = 0, x112 = 0, y112 = 0;
  room* r111 = locationRoom(111, &x111, &y111);
  locationRoom(112, &x112, &y112);
  auto darkRise = [&] {
    if (p0) recordFxDarkRise(registroOf(r), int32_t(p0->creature->x), int32_t(c.b->y + 30));
    sound(r, SOUND_OMEN, c.b->x, c.b->y);
  };
  switch (s) {
    case 98:
      if (passing(c, 2)) bindPlayerProta(c.seat, c.p);
      if (timer(c) < 4) return;
      bindPlayerProta(c.seat, c.p);
      openPortal(r);
      next(c, 99);
      return;
    case 99:
      // Waits until no side 1 creature but the player's own body is listed in the room. The state
      // is not looked at, so one marked gone still holds the step until it leaves the list.
      for (int i = 0; r && i < r->bichos.count; i++)
        if (r->bichos.bichos[i]->team == SIDE_PLAYERS && r->bichos.bichos[i] != c.b) return;
      next(c, 100);
      return;
    case 100:
      if (timer(c) <= 2) return;
      queueMessageKind8(c.seat->queue, 0);
      if (p1) bindPlayerProta(c.seat, p1);
      line(c, 1150);
      next(c, 101);
      return;
    case 101:
      if (!c.ack) return;
      cast(c.b, "spell void alter", 1.0f);
      next(c, 102);
      return;
    case 102:
      if (timer(c) <= 1) return;
      if (r111) {
        c.p->currentRoom = r111;
        moveToRoom(c.b, r111);
        c.b->x = x111, c.b->y = y111, c.b->facing = 1;
        sound(r111, SOUND_TELEPORT, x111, y111);
        // This sweep must come before the spawns below: it marks each creature with protaId 0 as
        // gone, and spawn() sets no protaId.
        for (int i = 0; i < r111->bichos.count; i++)
          if (r111->bichos.bichos[i]->protaId == 0) r111->bichos.bichos[i]->state = BICHO_GONE;
        spawn(r111, "necrolito", x111 - 120, y111, SIDE_SCRIPTED, 1);
        spawn(r111, "necrolito", x111 - 90, y111, SIDE_SCRIPTED, 1);
        spawn(r111, "necrolito", x111 + 180, y111, SIDE_SCRIPTED, -1);
        spawn(r111, "necrolito", x111 + 210, y111, SIDE_SCRIPTED, -1);
      }
      line(c, 1152);
      next(c, 103);
      return;
    // Four dialog steps with the same ending: after the acknowledgement the necroliths cast for 2
    // seconds and the script goes to the next number, so 103 leads to 104 and 110 to 111.
    case 103: case 106: case 108: case 110:
      if (!c.ack) return;
      necrolithsCast(r);
      next(c, s + 1);
      return;
    case 104:
      if (timer(c) <= 2) return;
      recordFxDecoBurst(registroOf(r), int32_t(x112), int32_t(y112));
      sound(r, SOUND_MAGIC, x112, y112);
      next(c, 105);
      return;
    case 105:
      // The first character appears 3 seconds in and the step lasts until 5, so the arrival is
      // seen before the next line.
      if (passing(c, 3) && p0) {
        p0->currentRoom = r;
        placeProta0(p0, locationRoom(112), x112, y112, -1);
        p0->creature->state = BICHO_IDLE;
      }
      if (timer(c) < 5) return;
      line(c, 1155);
      next(c, 106);
      return;
    case 107:
      if (passing(c, 2)) darkRise();
      // A swap 0.2 seconds after the dark effect: the character is moved to another room and the
      // bones take the place at point 112. Step 109 undoes it in the same rhythm.
      if (passing(c, 2.2f)) {
        if (p0) moveToRoom(p0->creature, roomAt(3, 0, 2));
        sound(r, SOUND_OMEN, c.b->x, c.b->y);
        sound(r, SOUND_LAUGH, c.b->x, c.b->y);
        spawn(r, "huesos", x112, y112, SIDE_SCRIPTED, 1);
      }
      if (!passing(c, 10)) return;
      line(c, 1165);
      next(c, 108);
      return;
    case 109:
      if (passing(c, 2)) darkRise();
      if (passing(c, 2.2f)) {
        if (p0 && r) {
          moveToRoom(p0->creature, r);
          sound(r, SOUND_TELEPORT, p0->creature->x, p0->creature->y);
        }
        if (bicho* bones = findNamed(r, "huesos")) bones->state = BICHO_GONE;
      }
      if (timer(c) < 4) return;
      line(c, 1175);
      next(c, 110);
      return;
    case 111:
      if (passing(c, 2)) {
        // The debris takes a cell, not pixels: x 250 and y 240 give column 5 and row 240 / 80 - 1
        // = 2.
        if (p0) recordFxDebris(registroOf(r), int32_t(p0->creature->x / 48), int32_t(c.b->y / 80 - 1), 1);
        sound(r, SOUND_OMEN, c.b->x, c.b->y);
        if (p0) moveToRoom(p0->creature, roomAt(4, 0, 2));
      }
      if (timer(c) < 5) return;
      // Changes the character's currentRoom without moving its creature, as do steps 112, 113 and
      // 120.
      c.p->currentRoom = roomAt(1, 0, 2);
      line(c, 1200);
      // Steps 112 and 113 speak about the keepsakes, so with none of the three in the first
      // character's bag they are passed over.
      next(c, keepsakeOf(p0, 0) || keepsakeOf(p0, 1) || keepsakeOf(p0, 2) ? 112 : 114);
      return;
    case 112: {
      if (!c.ack) return;
      c.p->currentRoom = roomAt(0, 0, 2);
      if (c.p->currentRoom) queueSoundEvent(&c.p->currentRoom->sounds, -1, int(c.b->x), int(c.b->y), 0);
      static const int32_t LINES[3] = {1260, 1240, 1220};
      for (int k = 0; k < 3; k++)
        if (keepsakeOf(p0, k)) line(c, LINES[k]);
      next(c, 113);
      return;
    }
    case 113: {
      if (!c.ack) return;
      static const int ROOMS[3][3] = {{2, 1, 2}, {1, 1, 2}, {0, 1, 2}};
      static const int32_t LINES[3] = {1270, 1250, 1230};
      for (int k = 0; k < 3; k++) {
        if (!keepsakeOf(p0, k)) continue;
        // Each keepsake held queues its line, but the room is overwritten each time: with all
        // three held, room (0, 1, 2) is the one that stays.
        c.p->currentRoom = roomAt(ROOMS[k][0], ROOMS[k][1], ROOMS[k][2]);
        line(c, LINES[k]);
      }
      next(c, 114);
      return;
    }
    default: break;
  }
  // Steps 114..121: the last scene, in the room of location 142.
  int col = 0, row = 0;
  room* r142 = locationRoom(142);
  // When the cell is not found the spawns and bursts are left out but the lines still run, so the
  // scene can reach its end.
  const bool cell = r142 && findPiezaWithCode(r142->terrain.piezas, 142, &col, &row);
  const float cx = float(48 * col), fy = float(80 * row + 80);
  if (s >= 115 && s <= 119 && r142) c.p->currentRoom = r142;
  if (s >= 117 && cycle500ms == 0 && cell) recordFxScriptFlash(registroOf(r142), int32_t(cx + 30), int32_t(fy), 0);
  bicho* friki = findNamed(r142, "friki");
  switch (s) {
    case 114:
      if (!c.ack) return;
      if (r142) c.p->currentRoom = r142;
      if (cell)
        if (bicho* f = spawn(r142, "friki", cx - 200, fy, SIDE_SCRIPTED, 1)) f->vx = -1.0f;
      line(c, 1700);
      next(c, 115);
      return;
    case 115:
      if (!c.ack) return;
      if (cell) recordFxDecoBurst(registroOf(r142), int32_t(cx), int32_t(fy));
      sound(r142, SOUND_MAGIC, cx, fy);
      next(c, 116);
      return;
    case 116:
      if (timer(c) <= 3) return;
      for (int k = 0; k < 6 && cell; k++) spawn(r142, "esqueleto final", cx - 40 + float(rnd(60)), fy, SIDE_SCRIPTED, -1);
      next(c, 117);
      return;
    case 117:
      if (friki) friki->vx = 1.0f;
      if (timer(c) <= 1) return;
      line(c, 1705);
      next(c, 118);
      return;
    case 118:
      if (!c.ack) return;
      // Until now these creatures and friki shared the scripted side. Here they are split between
      // sides 0 and 1, and step 119 then waits for friki to be gone.
      for (int i = 0; r142 && i < r142->bichos.count; i++) {
        bicho* m = r142->bichos.bichos[i];
        if (m->typeCopy.monsterKind != 6) continue;
        m->facing = -1;
        m->team = SIDE_SKELETONS;
      }
      if (friki) friki->team = SIDE_PLAYERS;
      next(c, 119);
      return;
    case 119:
      if (friki) {
        // Holds the timer at 0 while friki is there, so the 2 seconds below count from his
        // disappearance.
        setTimer(c, 0);
        return;
      }
      if (timer(c) > 2) next(c, 120);
      return;
    case 120:
      c.p->currentRoom = roomAt(0, 0, 2);
      if (timer(c) <= 1) return;
      line(c, 1720);
      next(c, 121);
      return;
    case 121:
      if (c.ack) backToMenuRequest = 1;
      return;
    default: return;
  }
}

void chapter(chapterCall& c) {
  if (step(c) == 0) {
    if (isBichoOnMarker(c.b, 106)) next(c, 1);
    return;
  }
  chapterPoints at;
  codePoint(c.p->currentRoom, 107, &at.x107, &at.y107);
  room* r109 = locationRoom(109, &at.x109, &at.y109);
  if (step(c) < STEP_CLOSING) {
    // True means the step is already 98, so the closing starts with the next call.
    if (defenceRoom(c, r109)) return;
    if (step(c) == 1) {
      equipHarnakon(c, at);
      // The wave below runs in this same call, but next() has put the timer at 0, so nothing in it
      // is due yet.
      next(c, 2);
    }
    if (secondParity != 0)
      for (const char* dust : {"polvo violeta", "polvo rojo", "polvo azul", "polvo verde"})
        giveItemByName(&c.p->items, dust, 0, 0, 1);
    wave(c, r109, at);
    return;
  }
  closing(c);
}

// Advances the slot's timer by gameDt, so it must run once per pass for a slot; a second call
// would make the script run faster. The initialiser follows the field order of chapterCall.
chapterCall makeCall(int32_t* slot) {
  prota* p = curPlayer->protaPtr;
  chapterCall c{p, p->creature, curPlayer, slot, p->story.acknowledge != 0, 0, 0};
  c.before = storySlotTimer(slot);
  c.after = c.before + gameDt;
  setStorySlotTimer(slot, c.after);
  return c;
}

}  // namespace

void runHarnakonMeeting(int32_t* slot) {
  // These tests come before makeCall() because it follows curPlayer, its character and the body
  // unchecked. A slot at -1 is off, and its timer does not advance.
  if (!curPlayer || !curPlayer->protaPtr || !curPlayer->protaPtr->creature || slot[0] == -1) return;
  chapterCall c = makeCall(slot);
  meeting(c);
}

void runHarnakonChapter(int32_t* slot) {
  if (!curPlayer || !curPlayer->protaPtr || !curPlayer->protaPtr->creature || slot[0] == -1) return;
  chapterCall c = makeCall(slot);
  chapter(c);
}
