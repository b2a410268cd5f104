// The story scripts of slots 1..18 and their dispatch. Each script reads its slot's step (word 0)
// or, for the hint kind, word 0 as 32 one-shot bits; word 1 is its float timer.
#include "game/rules/characters/story_scripts.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "engine/core/clock.h"
#include "engine/core/error.h"
#include "engine/core/random.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/chapter_scripts.h"
#include "game/rules/characters/challenge_scripts.h"
#include "game/rules/characters/history.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/creature_services.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/item_use.h"
#include "game/rules/base/rule_services.h"
#include "game/rules/base/game_text.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/base/config_record.h"
#include "game/rules/base/game_state.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/sais.h"
#include "game/rules/world/world_map.h"

namespace {

// Sounds of steps that only play one: fixed fields of the registered sound table.
enum : int {
  // These values index STORY_SOUND_FIELDS, so both lists must keep the same order.
  STORY_SOUND_OMEN, STORY_SOUND_BLESSING, STORY_SOUND_TELEPORT, STORY_SOUND_CAMEO, STORY_SOUND_WAKING,
  STORY_SOUND_COUNT
};
constexpr int STORY_SOUND_FIELDS[STORY_SOUND_COUNT] = {
    11,  // "fx_thunder.wav"
    26,  // "spell_gain"
    10,  // "fx_posesion.wav"
    125, // "laught1.wav"
    12,  // "fx_bed": the opening's waking
};

constexpr int32_t SIDE_ALLY = 0, SIDE_ENEMY = 1, SIDE_SCRIPTED = 7;
constexpr int32_t ITEM_STILL = 0;
constexpr float SAFE_POINT_INTERVAL = 4.0f, THIEF_INTERVAL = 20.0f;
constexpr int32_t THIEF_KILL_LIMIT = 20;
constexpr uint32_t ROOM_FLAG_NO_SAFE_POINT = 1, ROOM_FLAG_NO_THIEF = 8;

// What one script call works on.
struct storyCall {
  prota* p;
  bicho* b;
  player* seat;
  history* h;
  // Points into the story words themselves, so a write is kept from one call to the next. Word 0
  // is the step or the hint bits, word 1 the bits of a float, and further words belong to single
  // scripts, as word 2 does to slotCameo.
  int32_t* slot;
  // The acknowledge word as it stood when the call began; a line queued during the call does not
  // change it.
  bool ack;
};

// Returns a reference, so assigning to step(c) writes the slot. A local copy of the bits goes
// stale as soon as storyHintOnce writes the same word.
int32_t& step(storyCall& c) { return c.slot[0]; }
float timer(const storyCall& c) { return storySlotTimer(c.slot); }
void setTimer(storyCall& c, float t) { setStorySlotTimer(c.slot, t); }
void addTimer(storyCall& c, float dt) { setTimer(c, timer(c) + dt); }

void line(storyCall& c, int32_t n) { queueMessageId(c.seat->queue, n); }
void popup(storyCall& c, int32_t value) { queueMessageKind8(c.seat->queue, value); }
bool onMarker(const storyCall& c, int32_t code) { return isBichoOnMarker(c.b, code); }
// A quick test whether the feet stand in a cell with any code at all, which spares the hint
// scripts their tables elsewhere. The y - 1 keeps feet on a floor line in the cell above it: y 240
// gives 239 / 80, row 2, not row 3.
bool onMarkerCell(const storyCall& c) {
  const bicho* b = c.b;
  if (!b->roomTerrain) return false;
  return piezaCode(b->roomTerrain->piezas, int(b->x) / 48, int(b->y - 1) / 80) != 0;
}
bool inRoom(const storyCall& c, int x, int y, int z) {
  const room* r = c.p->currentRoom;
  return r && r->x == x && r->y == y && r->z == z;
}
Registro* roomRegistro(const storyCall& c) { return c.p->currentRoom ? &c.p->currentRoom->registro : nullptr; }
void soundAtBody(storyCall& c, int sound, float dy = 0) {
  if (room* r = c.p->currentRoom)
    queueSoundEvent(&r->sounds, gameSound.named[STORY_SOUND_FIELDS[sound]], int(c.b->x), int(c.b->y + dy), 0);
}
bool holds(const storyCall& c, const char* name) { return findItemByName(&c.p->items, name) != nullptr; }
bool holdsTypeId(const storyCall& c, int32_t id) { return findItemByTypeId(&c.p->items, id) != nullptr; }
bool pulse500() { return cycle500ms != 0; }

// The type index of that name, -1 when the table has none.
int32_t typeNamed(const char* name) {
  for (int i = 0; i < bichoTypes.count; i++)
    if (strcasecmp(bichoTypes.records[i].name, name) == 0) return i;
  return -1;
}

// Returns null when there is no room or the creature cannot be added, so callers that set more
// fields test the result first. The position is cut to whole pixels.
bicho* spawnInRoom(room* r, const char* typeName, float x, float y, int32_t side, int32_t facing) {
  if (!r) return nullptr;
  const int32_t type = findBichoType(&bichoTypes, typeName, 1);
  bicho* b = addNewBicho(&r->bichos, int32_t(x), int32_t(y), type);
  if (!b) return nullptr;
  b->roomIndex = roomSlotIndex(r);
  b->team = side;
  b->facing = facing;
  return b;
}

// Slot 2: the start hints.
void slotStartHints(storyCall& c) {
  // The bits here are masks, not bit numbers. Several entries may fire in one call, since each one
  // only needs its own bit clear and its own marker underfoot.
  static const struct { uint32_t bit; int32_t marker, line; bool popup; } HINTS[] = {
      {4096, 30, 200, false}, {8192, 3, 3, false}, {1, 12, 203, false}, {2, 19, 30, false}, {4, 17, 26, false},
      {8, 18, 28, false},     {16, 20, 32, false}, {32, 5, 7, false},   {64, 6, 9, false},   {128, 11, 152, false},
      {256, 35, 294, true},   {512, 22, 34, false},
  };
  for (const auto& h : HINTS) storyHintOnce(c.slot, h.bit, h.marker, h.line, h.popup);
  // Read again because storyHintOnce writes the slot word directly. The hint at marker 36 waits
  // until the one at marker 22 has set bit 512.
  uint32_t bits = uint32_t(step(c));
  if (bits & 512) storyHintOnce(c.slot, 1024, 36, 307, false);
  bits = uint32_t(step(c));
  // Once the hint of bit 512 is out and acknowledged, a save is asked for and every ally in the
  // room gets its full hit points back. Bit 2048 keeps this to one time.
  if ((bits & 512) && !(bits & 2048) && c.ack) {
    step(c) = int32_t(bits | 2048);
    saveGameRequest = 1;
    room* r = c.p->currentRoom;
    for (int i = 0; r && i < r->bichos.count; i++)
      if (r->bichos.bichos[i]->team == SIDE_ALLY) r->bichos.bichos[i]->hp = float(r->bichos.bichos[i]->maxHp);
    line(c, 55);
  }
  bits = uint32_t(step(c));
  if ((bits & 2) && !(bits & 16384)) {
    int rx, ry, rz, col, row;
    if (findLocation(113, &rx, &ry, &rz, &col, &row, 1) && inRoom(c, rx, ry, rz)) {
      const int32_t snake = typeNamed("serpiente inicio");
      // The type index is tested before it is used, because typeNamed may return -1. The line
      // comes when fewer than two creatures of the type are left in the room of location 113, and
      // not before the hint of bit 2 has been shown.
      if (snake >= 0 && countRoomBichosOfType(&c.p->currentRoom->bichos, &bichoTypes.records[snake]) < 2) {
        step(c) = int32_t(bits | 16384);
        line(c, 1290);
      }
    }
  }
}

// Slot 3: the gold and the lesson that follows.
void slotGold(storyCall& c) {
  switch (step(c)) {
    case 0:
      if (!onMarker(c, 7)) return;
      step(c) = 1;
      [[fallthrough]];
    case 1: {
      if (sai* s = findSaiAtLocation(8, 0)) activateSai(s, c.b);
      // Every cell with code 9 gets four pieces of gold, 16 pixels apart on the cell's lower edge.
      // A cell in column 3, row 2 puts them at x 144, 160, 176 and 192, y 240.
      int rx, ry, rz, col, row;
      if (findLocation(8, &rx, &ry, &rz, &col, &row, 0))
        if (room* r = getRoom(&rooms, rx, ry, rz))
          for (int cc = 0; cc < ROOM_COLS; cc++)
            for (int rr = 0; rr < ROOM_ROWS; rr++)
              if (piezaCode(r->terrain.piezas, cc, rr) == 9)
                for (int k = 0; k < 4; k++) giveItemByName(&r->items, "oro", float(48 * cc + 16 * k), float(80 * rr + 80), 1);
      line(c, 230);
      step(c) = 2;
    }
      [[fallthrough]];
    case 2:
      if (holds(c, "oro")) {
        step(c) = 4;
        setTimer(c, 0);
        return;
      }
      if (!onMarker(c, 48)) return;
      line(c, 50);
      step(c) = 3;
      [[fallthrough]];
    case 3:
      if (!holds(c, "oro")) return;
      step(c) = 4;
      setTimer(c, 0);
      return;
    case 4:
      if (!onMarker(c, 10)) return;
      step(c) = 5;
      setTimer(c, 0);
      soundAtBody(c, STORY_SOUND_OMEN);
      return;
    case 5:
      addTimer(c, gameDt);
      if (timer(c) > 1.5f) {
        line(c, 12);
        step(c) = 6;
      }
      return;
    // These steps wait for the player to acknowledge the last line; the next number is the step
    // that line leads to.
    case 6: case 8: case 10: case 13:
      if (c.ack) step(c)++;
      return;
    case 7: case 9: case 11: {
      static const float DAMAGE[3] = {9, 14, 6}, FLOOR[3] = {100, 20, 5};
      static const int32_t LINES[3] = {17, 18, 0};
      const int k = (step(c) - 7) / 2;
      addTimer(c, gameDt);
      if (timer(c) < 0.5f) return;
      setTimer(c, 0);
      if (c.b->hp > FLOOR[k]) {
        c.b->hp -= DAMAGE[k];
        return;
      }
      // The 0 in LINES marks the last round, which has no line and ends with the character's hit
      // points at 0.
      if (LINES[k]) line(c, LINES[k]);
      else c.b->hp = 0;
      step(c)++;
      return;
    }
    case 12:
      addTimer(c, gameDt);
      if (timer(c) > 2) {
        line(c, 19);
        step(c) = 13;
        setTimer(c, 0);
      }
      return;
    case 14:
      addTimer(c, gameDt);
      if (timer(c) > 2) {
        backToMenuRequest = 1;
        step(c) = -1;
      }
      return;
    default: return;
  }
}

// Slot 4: the first sword, a chain of markers.
void slotFirstSword(storyCall& c) {
  constexpr int32_t FLASH_X = 680, FLASH_Y = 470;
  switch (step(c)) {
    case 0:
      if (!onMarker(c, 13)) return;
      line(c, 22);
      step(c) = 1;
      [[fallthrough]];
    case 1:
      // The flash sits at fixed pixels, so step 1 draws it only in the one room where they fit.
      if (pulse500() && inRoom(c, 1, 9, 0)) recordFxScriptFlash(roomRegistro(c), FLASH_X, FLASH_Y, 0);
      if (!onMarker(c, 15)) return;
      line(c, 210);
      setTimer(c, 0);
      step(c) = 2;
      return;
    case 2:
      // Set on every call of steps 2 and 3, so the cutscene holds for the whole wait whatever else
      // may reset the flag. Step 3 clears it when it queues its line.
      c.p->cutscene = 1;
      if (pulse500()) recordFxScriptFlash(roomRegistro(c), FLASH_X, FLASH_Y, 0);
      if (!c.ack) return;
      recordFxMistLine(roomRegistro(c), FLASH_X, FLASH_Y, int32_t(c.b->x));
      step(c) = 3;
      return;
    case 3:
      c.p->cutscene = 1;
      addTimer(c, gameDt);
      if (timer(c) <= 1) return;
      line(c, 218);
      step(c) = 4;
      // Asks for a save under the same two settings that isSafePoint requires, option 1 and
      // autosave.
      if (gameOptions[1] && config.autosave) saveGameRequest = SAVE_REQUEST_TOLD;
      c.p->cutscene = 0;
      return;
    case 4: {
      if (!onMarker(c, 16)) return;
      int rx, ry, rz, col, row;
      // The character already stands on marker 16, but the cell's column and row are needed to
      // place the sword. Column 5, row 3 puts it at x 288, the right edge of the cell, and y 160,
      // one whole row above the cell's top.
      if (!findLocation(16, &rx, &ry, &rz, &col, &row, 0)) appError("no se ha encontrado loc ini mueto 4");
      if (room* r = c.p->currentRoom) giveItemByName(&r->items, "espada 0", float((3 * col + 3) * 16), float(80 * row - 80), 1);
      line(c, 25);
      step(c) = 5;
    }
      [[fallthrough]];
    case 5:
      if (!onMarker(c, 37)) return;
      line(c, 314);
      step(c) = 6;
      [[fallthrough]];
    case 6:
      if (!onMarker(c, 31)) return;
      line(c, 239);
      step(c) = -1;
      return;
    default: return;
  }
}

// Slot 5: one-shot hints by marker.
void slotHints(storyCall& c) {
  uint32_t bits = uint32_t(step(c));
  // Takes a bit number, not a mask as storyHintOnce does. It changes the local bits and the slot
  // word together, so later tests in the same call see what has fired.
  auto fire = [&](uint32_t bit, int32_t l, bool pop) {
    bits |= 1u << bit;
    step(c) = int32_t(bits);
    if (l) line(c, l);
    if (pop) popup(c, 1);
  };
  // This hint depends on the bag alone, so it is tested before the marker check, and it leaves the
  // other hints to a later call.
  if (!(bits & (1u << 20)) && countItemsOfClass(&c.p->items, 0xF000, 37) > 0) {
    fire(20, 445, false);
    return;
  }
  if (!onMarkerCell(c)) return;
  enum Cond { PLAIN, POPUP, TIPS, QUEST25_DONE, LAST_USED_DAGGER, HOLDS_7036, HOLDS_RECIPE_ANY, CHILDREN, QUEST50 };
  // The order matters: an entry with ends set stops the pass once it has fired, and those after it
  // wait for another call. Entry 21 has no marker of its own, yet it still needs a cell with some
  // code, because of the test above.
  static const struct { int bit; int32_t marker, line; Cond cond; bool ends; } HINTS[] = {
      {0, 32, 422, PLAIN, false},          {1, 26, 157, PLAIN, false},     {2, 33, 269, PLAIN, false},
      {3, 34, 280, PLAIN, false},          {4, 38, 323, POPUP, false},     {5, 39, 331, POPUP, false},
      {6, 40, 340, POPUP, false},          {7, 41, 163, TIPS, false},      {8, 43, 347, POPUP, false},
      {9, 44, 352, POPUP, false},          {10, 47, 419, PLAIN, false},    {11, 51, 450, PLAIN, false},
      {12, 53, 460, PLAIN, false},         {13, 65, 530, PLAIN, false},    {14, 66, 545, QUEST25_DONE, false},
      {15, 67, 547, PLAIN, false},         {16, 68, 0, LAST_USED_DAGGER, false}, {17, 69, 570, PLAIN, false},
      {18, 70, 580, HOLDS_7036, false},    {19, 71, 590, PLAIN, false},    {21, -1, 448, HOLDS_RECIPE_ANY, true},
      {22, 72, 269, PLAIN, true},          {23, 73, 600, PLAIN, true},     {24, 74, 645, PLAIN, true},
      {25, 75, 655, PLAIN, true},          {26, 76, 670, PLAIN, true},     {27, 77, 675, POPUP, true},
      {28, 78, 680, CHILDREN, true},       {29, 80, 710, PLAIN, true},     {30, 81, 732, QUEST50, true},
      {31, 84, 775, PLAIN, false},
  };
  for (const auto& h : HINTS) {
    if (bits & (1u << h.bit)) continue;
    if (h.marker >= 0 && !onMarker(c, h.marker)) continue;
    int32_t l = h.line;
    // A continue here goes on with the next hint and leaves the bit clear, so a hint whose
    // condition fails is tried again later; a break leads on to fire.
    switch (h.cond) {
      case TIPS: if (!config.tips) continue; break;
      case QUEST25_DONE: if (!isQuestDone(&c.h->log, 25)) continue; break;
      case LAST_USED_DAGGER:
        if (!(c.h->lastUsedFlag == 1 && c.h->lastUsedType == 7032)) continue;
        if (room* r = c.p->currentRoom)
          if (sai* s = findSaiByName(&r->sais, "daga adyanti"); s && s->state == 0) activateSai(s, c.b);
        break;
      case HOLDS_7036: if (!holdsTypeId(c, 7036)) continue; break;
      case HOLDS_RECIPE_ANY: if (countItemsOfClass(&c.p->items, 0x400000, 0) == 0) continue; break;
      case CHILDREN: if (config.children) l = 686; break;
      case QUEST50: if (!isQuestActive(&c.h->log, 50)) continue; break;
      default: break;
    }
    fire(uint32_t(h.bit), l, h.cond == POPUP);
    if (h.ends) return;
  }
}

bool roomCarriesCode(const room* r, int code) {
  int col, row;
  return r && findPiezaWithCode(r->terrain.piezas, code, &col, &row);
}

// Slot 6: the trap lever ends the traps of its room, and keeps them away after.
void slotTrapLever(storyCall& c) {
  room* r = c.p->currentRoom;
  if (!r) return;
  if (step(c) == 0) {
    sai* lever = findSaiByName(&r->sais, "palanca trampas");
    if (!roomCarriesCode(r, 27) || !lever || lever->state != 1) return;
    step(c) = 1;
    int32_t sound = 0;
    for (int i = 0; i < r->bichos.count; i++) {
      bicho* t = r->bichos.bichos[i];
      if (t->typeCopy.bodyClass != 2) continue;
      t->hp = 0;
      // Keeps the last sound found, so a room full of traps is heard once and not once per trap.
      if (t->typeCopy.intParam500) sound = t->typeCopy.intParam500;
    }
    if (sound) queueSoundEvent(&r->sounds, sound, int(c.b->x), int(c.b->y), 0);
    return;
  }
  if (!roomCarriesCode(rooms.lastLoaded, 27)) return;
  // The index moves on only when a creature is kept, because a removal brings another one to the
  // same place.
  for (int i = 0; i < r->bichos.count;) {
    bicho* t = r->bichos.bichos[i];
    if (t->typeCopy.bodyClass == 2 || std::strcmp(t->typeCopy.name, "gestor de trampas") == 0)
      freeRoomBicho(&r->bichos, t->uniqueId);
    else
      i++;
  }
}

// The cell the feet stand in at x + dx carries a floor (or is a wall); columns off the grid do not.
bool solidUnder(const bicho* b, float dx) {
  const float x = b->x + dx;
  // A negative x is sent to column -1 explicitly, since the cast would turn a value such as -5 /
  // 48 into 0 and take it for the first column.
  const int col = x < 0 ? -1 : int(x / 48), row = int((b->y - 1) / 80);
  if (col < 0 || col >= ROOM_COLS || row < 0 || row >= ROOM_ROWS || !b->roomTerrain) return false;
  const int kind = piezaLowBits(b->roomTerrain->piezas, col, row);
  return kind == PIEZA_FLOOR || kind == PIEZA_WALL;
}

// Slot 7: safe-point saves and tips every 4 seconds.
void slotSafePoints(storyCall& c) {
  // This timer counts down, so a slot whose words are still zero acts on its first call and then
  // every 4 seconds.
  addTimer(c, -gameDt);
  if (timer(c) > 0) return;
  setTimer(c, SAFE_POINT_INTERVAL);
  if (isSafePoint(c.p)) {
    saveGameRequest = SAVE_REQUEST_TOLD;
    // The room and the progress mark are renewed together with the request. isSafePoint compares
    // both, and without them a character standing still would be saved again at every interval.
    c.p->homeRoom = c.p->currentRoom;
    c.slot[SAFE_POINT_PROGRESS_WORD] = progressMark(c.p);
  }
  if (!config.tips) return;
  static const int NO_TIP_ROOMS[8][3] = {{7, 10, 0}, {10, 15, 0}, {5, 4, 2}, {4, 6, 0},
                                         {14, 1, 1}, {1, 14, 1}, {3, 3, 1}, {10, 10, 1}};
  for (const auto& r : NO_TIP_ROOMS)
    if (inRoom(c, r[0], r[1], r[2])) return;
  const bag* items = &c.p->items;
  auto weapons = [&] {
    int32_t n = 0;
    for (int32_t mask : {1, 2, 4, 8}) n += countItemsOfClass(items, mask, 0);
    return n;
  };
  auto cls1024Carried118 = [&] {
    for (int i = 0; i < items->count; i++)
      if (items->items[i].type && (items->items[i].type->classWord & 1024) && items->items[i].state == 118) return true;
    return false;
  };
  const struct { int bit; bool holds; int32_t line; } TIPS[] = {
      {0, c.p->head.level > 1, 428},
      {1, countItemsOfClass(items, 512, 0) > 1, 435},
      {2, countItemsOfClass(items, 8192, 27) > 0, 437},
      {3, findItemByName(&c.p->items, "halo") != nullptr, 439},
      {4, findItemByName(&c.p->items, "pocion curacion de heridas") != nullptr, 441},
      {5, c.h->log.activeCount > 0, 443},
      {8, weapons() > 4, 452},
      {9, countItemsOfClass(items, 0xF000, 26) > 4, 453},
      {10, countItemsOfClass(items, 0xF000, 34) > 4, 454},
      {11, countItemsOfClass(items, 0x100000, 0) > 4, 455},
      {12, countItemsOfClass(items, 512, 0) > 4, 456},
      {13, countItemsOfClass(items, 0xF, 4) > 0, 458},
      {14, countItemsOfClass(items, 1024, 0) > 0, 575},
      {15, cls1024Carried118(), 730},
      {16, items->count >= 26, 45},
      {17, c.p->head.skillPoints > 0, 170},
  };
  uint32_t bits = uint32_t(step(c));
  for (const auto& t : TIPS) {
    if ((bits & (1u << t.bit)) || !t.holds) continue;
    step(c) = int32_t(bits | (1u << t.bit));
    line(c, t.line);
    return;
  }
}

// Slot 8: the elves at the start turn on the player.
void slotStartElves(storyCall& c) {
  room* r = c.p->currentRoom;
  int col, row;
  // Everything here hangs on a cell with code 56 in the current room. Whatever the step, a pair of
  // elves is spawned there when the room has none, in team 2, which is neither SIDE_ALLY nor
  // SIDE_ENEMY.
  if (!r || !findPiezaWithCode(r->terrain.piezas, 56, &col, &row)) return;
  if (!findRoomBichoByName(&r->bichos, "elfo inicio")) {
    spawnInRoom(r, "elfo inicio", float(48 * col + 60), float(80 * row + 80), 2, -1);
    spawnInRoom(r, "elfo inicio", float(48 * col + 80), float(80 * row + 80), 2, -1);
  }
  switch (step(c)) {
    case 0:
      if (!onMarker(c, 52)) return;
      line(c, 471);
      step(c) = 1;
      [[fallthrough]];
    case 1:
      if (!onMarker(c, 56)) return;
      line(c, 480);
      step(c) = 2;
      return;
    case 2:
      if (!c.ack) return;
      for (int i = 0; i < r->bichos.count; i++)
        if (std::strcmp(r->bichos.bichos[i]->typeCopy.name, "elfo inicio") == 0) r->bichos.bichos[i]->team = SIDE_ENEMY;
      step(c) = 3;
      return;
    default: return;
  }
}

// Slot 11: hints of the later levels.
void slotLaterHints(storyCall& c) {
  if (!onMarkerCell(c)) return;
  // A nonzero quest is a condition: the hint at marker 118 stays unseen, with its bit clear, until
  // quest 50 is active.
  static const struct { uint32_t bit; int32_t marker, line, quest; } HINTS[] = {
      {1, 86, 780, 0},          {2, 91, 811, 0},           {4, 92, 840, 0},          {8, 93, 850, 0},
      {16, 94, 857, 0},         {128, 96, 890, 0},         {256, 97, 966, 0},        {512, 114, 1100, 0},
      {1024, 115, 1120, 0},     {2048, 116, 1292, 0},      {4096, 117, 1302, 0},     {8192, 118, 1325, 50},
      {16384, 119, 1330, 60},   {32768, 120, 1335, 30},    {0x20000, 122, 1360, 0},  {0x40000, 123, 1380, 0},
      {0x400000, 126, 1470, 0}, {0x800000, 127, 1520, 0},  {0x1000000, 128, 1500, 0}, {0x2000000, 129, 1540, 0},
      {0x4000000, 130, 1600, 0}, {0x8000000, 131, 1560, 0}, {0x10000000, 132, 1580, 0}, {0x20000000, 133, 1450, 0},
      {0x40000000, 134, 1610, 0}, {0x80000000u, 135, 1640, 0},
  };
  for (const auto& h : HINTS)
    if (!h.quest || isQuestActive(&c.h->log, h.quest)) storyHintOnce(c.slot, h.bit, h.marker, h.line, false);
  uint32_t bits = uint32_t(step(c));
  if (!(bits & 32)) {
    storyHintOnce(c.slot, 32, 95, 860, true);
  } else if (!(bits & 64) && c.ack) {
    step(c) = int32_t(bits | 64);
    popup(c, 0);
    recordFxBichoGlitter(roomRegistro(c), c.b->uniqueId, 0xFFFFFF);
    soundAtBody(c, STORY_SOUND_BLESSING);
    setSkillLevel(c.p, 15, 1);
    giveItemByName(&c.p->items, "spell dardo de luz", c.b->x, c.b->y, 1);
    giveItemByName(&c.p->items, "favor divino", c.b->x, c.b->y, 10);
  }
  // No bit records this jump, so it works each time the character stands on marker 98 with one of
  // the three items. A target cell in column 4, row 3 gives x 216, the middle of the cell, and y
  // 304, 16 pixels above its lower edge.
  if (onMarker(c, 98) && (holds(c, "destino 1") || holds(c, "destino 2") || holds(c, "destino 3"))) {
    int col, row;
    if (c.b->roomTerrain && findPiezaWithCode(c.b->roomTerrain->piezas, 100, &col, &row)) {
      c.b->x = float(48 * col + 24);
      c.b->y = float(80 * row + 64);
      soundAtBody(c, STORY_SOUND_TELEPORT);
    }
  }
}

bool isType(const bicho* b, const char* name) { return std::strcmp(b->typeCopy.name, name) == 0; }

// Slot 12: the dead cross the crypt of room (2, 15, 0) toward the character.
void slotCrossing(storyCall& c) {
  if (!inRoom(c, 2, 15, 0)) return;
  room* r = c.p->currentRoom;
  const float left = c.b->x + 60;
  switch (step(c)) {
    case 0: {
      if (!onMarker(c, 87)) return;
      line(c, 809);
      popup(c, 1);
      int col, row;
      if (findPiezaWithCode(r->terrain.piezas, 88, &col, &row)) {
        const float y = float(80 * row + 80);
        for (int dx : {20, 50, 80})
          if (bicho* n = spawnInRoom(r, "necrolito", float(48 * col + dx), y, SIDE_SCRIPTED, -1)) n->aiState = -1;
        for (int dx : {20, 40, 60, 80})
          if (bicho* k = spawnInRoom(r, "esqueleto 2", float(48 * col + dx), y, SIDE_SCRIPTED, -1)) k->aiState = -1;
      }
      step(c) = 1;
      return;
    }
    case 1:
      if (!c.ack) return;
      popup(c, 1);
      setTimer(c, 0);
      step(c) = 2;
      return;
    case 2: {
      c.p->cutscene = 1;
      addTimer(c, engineClock.dt);
      bool arrived = false;
      // Each search goes on from the last hit. The rectangle begins 60 pixels to the right of the
      // character and a necrolito counts as arrived at 70, so it is caught before it walks out of
      // the rectangle.
      for (bicho** at = findRoomBichoInRect(&r->bichos, left, 0, 1000, 500, nullptr); at;
           at = findRoomBichoInRect(&r->bichos, left, 0, 1000, 500, at)) {
        bicho* m = *at;
        // After the first arrival the creatures found later in this pass have their controls
        // cleared, so that they stop where they are.
        if (arrived) {
          clearControls(m->pad);
          continue;
        }
        if (m->team != SIDE_SCRIPTED) continue;
        const bool necrolith = isType(m, "necrolito");
        // The skeletons set off 2.5 seconds after the necrolitos.
        if (necrolith || (isType(m, "esqueleto 2") && timer(c) > 2.5f)) m->pad[PAD_LEFT] = 1;
        if (necrolith && m->x <= c.b->x + 70) {
          line(c, 800);
          popup(c, 0);
          step(c) = 3;
          arrived = true;
        }
      }
      return;
    }
    case 3:
      if (!c.ack) return;
      c.p->cutscene = 0;
      // Only the creatures of the walk's rectangle turn: those behind the character stay.
      for (bicho** at = findRoomBichoInRect(&r->bichos, left, 0, 1000, 500, nullptr); at;
           at = findRoomBichoInRect(&r->bichos, left, 0, 1000, 500, at))
        if ((*at)->team == SIDE_SCRIPTED) {
          (*at)->team = SIDE_ENEMY;
          resetAi(*at);
        }
      step(c) = -1;
      return;
    default: return;
  }
}

constexpr int32_t ITEM_TYPE_SOUL_PET = 7607;

bool listHoldsType(const item* items, int count, int32_t typeId) {
  for (int i = 0; i < count; i++)
    if (items[i].type && items[i].type->id == typeId) return true;
  return false;
}

// Slot 13: the soul pet of room (5, 15, 1), freed from its sacrificer.
void slotSoulPet(storyCall& c) {
  // Step 0 sets the scene, 1 to 4 follow the sacrificer's walk, and 5 waits for his spell.
  // Reaching the pet in time leads to step 10, which lasts until the pet item is in the bag.
  room* r = c.p->currentRoom;
  const bool here = inRoom(c, 5, 15, 1);
  int sc = 0, sr = 0, pc = 0, pr = 0;
  const bool sacrificerCell = here && findPiezaWithCode(r->terrain.piezas, 89, &sc, &sr);
  const bool petCell = here && findPiezaWithCode(r->terrain.piezas, 90, &pc, &pr);
  if (step(c) == 10) {
    if (holdsTypeId(c, ITEM_TYPE_SOUL_PET)) {
      step(c) = -1;
      return;
    }
    // A pet item left lying elsewhere went to the lost items: it comes back to its marker.
    if (!here || !petCell || listHoldsType(r->items.items, r->items.count, ITEM_TYPE_SOUL_PET)) return;
    // Out of the lost items first: a unique pet still listed there would refuse the new one.
    for (int i = 0; i < lostItems.count;) {
      if (lostItems.items[i].type && lostItems.items[i].type->id == ITEM_TYPE_SOUL_PET) {
        // Closes the gap by moving the items behind it and stays on the same index. With 5 items
        // and the pet at index 2, two items move.
        std::memmove(&lostItems.items[i], &lostItems.items[i + 1], sizeof(item) * size_t(lostItems.count - i - 1));
        lostItems.count--;
      } else {
        i++;
      }
    }
    giveItemByName(&r->items, "mascota alma", float(48 * pc - 8), float(80 * pr + 45), 1);
    return;
  }
  if (step(c) == 0) {
    if (!here) return;
    c.p->cutscene = 1;
    popup(c, 1);
    step(c) = 1;
    // When a sacrificer already stands at location 89 nothing is spawned, so the pair is not
    // doubled.
    if (!findBichoAtLocation(89, "sacrificador")) {
      if (sacrificerCell) spawnInRoom(r, "sacrificador", float(48 * sc + 20), float(80 * sr + 80), SIDE_ENEMY, -1);
      if (petCell) spawnInRoom(r, "pet alma", float(48 * pc - 8), float(80 * pr + 45), SIDE_SCRIPTED, -1);
    }
    line(c, 820);
    return;
  }
  bicho* pet = here ? findRoomBichoByName(&r->bichos, "pet alma") : nullptr;
  // Leaving the room, or losing the pet, ends the slot for good. There is no second try.
  if (!here || !pet || pet->state == BICHO_GONE) {
    step(c) = -1;
    return;
  }
  bicho* sacrificer = findRoomBichoByName(&r->bichos, "sacrificador");
  if (cycle50ms == 0) {
    const float a = 2.0f * float(engineClock.total);
    // The two puffs sit on opposite sides of a circle of 30 pixels around the pet. The angle grows
    // by 2 radians a second, so a full turn takes a little over 3 seconds.
    recordFxPuff(&r->registro, pet->x + 30 * std::cos(a), pet->y + 30 * std::sin(a), 0x7E3DD7, 0.5f, 0.5f, 0);
    recordFxPuff(&r->registro, pet->x - 30 * std::cos(a), pet->y - 30 * std::sin(a), 0x7E3DD7, 0.3f, 0.3f, 0);
  }
  // Measured from 30 pixels above the character's feet, and compared as squares to spare the root:
  // 12 across and 15 down gives 369, below 400, and frees the pet. A missing sacrificer frees it
  // too, so the code below may use the pointer untested.
  const float dx = c.b->x - pet->x, dy = c.b->y - 30 - pet->y;
  if (dx * dx + dy * dy < 20 * 20 || !sacrificer) {
    pet->state = BICHO_GONE;
    giveItemByName(&r->items, "mascota alma", pet->x, pet->y, 1);
    soundAtBody(c, STORY_SOUND_BLESSING, -10);
    step(c) = 10;
    return;
  }
  switch (step(c)) {
    case 1: case 3:
      if (!c.ack) return;
      if (step(c) == 3) c.p->cutscene = 0;
      step(c)++;
      return;
    case 2: case 4: {
      bicho* m = sacrificer;
      // The way is read from the sacrificer's position alone, with no waypoint kept. Between y 320
      // and 400 he makes for x 740 to 748 and goes down, between 400 and 480 for x 68 to 76 and
      // down again. At 480 he makes for x 834 to 842, climbs to 160, and goes right to 878. The
      // controls are cleared first so that no key of the last call stays pressed.
      clearControls(m->pad);
      const float x = m->x, y = m->y;
      if (x >= 834 && x < 842 && y > 160) m->pad[PAD_UP] = 1;
      if (y == 160) {
        if (x <= 878) m->pad[PAD_RIGHT] = 1;
        if (x >= 878) {
          // State, spell and timer together start the cast; step 5 then waits for the state to
          // change.
          m->state = BICHO_CASTING;
          m->castSpellType = findItemTypeByName("spell void arcano");
          m->stateTimer = 2.0f;
          step(c) = 5;
          return;
        }
      }
      if (y >= 320 && y < 400) {
        if (x < 740) m->pad[PAD_RIGHT] = 1;
        else if (x <= 748) m->pad[PAD_DOWN] = 1;
        else m->pad[PAD_LEFT] = 1;
      }
      if (y >= 400 && y < 480) {
        m->pad[PAD_LEFT] = 1;
        if (x >= 68 && x <= 76) m->pad[PAD_DOWN] = 1;
        else if (x < 68) m->pad[PAD_RIGHT] = 1;
      }
      if (y == 480) {
        if (x > 834) m->pad[PAD_LEFT] = 1;
        if (x < 842) m->pad[PAD_RIGHT] = 1;
      }
      if (step(c) == 2 && y == 400) {
        line(c, 830);
        step(c) = 3;
      }
      return;
    }
    case 5:
      if (sacrificer->state == BICHO_CASTING) return;
      recordFxDarkRise(&r->registro, int32_t(sacrificer->x + 30), int32_t(sacrificer->y));
      soundAtBody(c, STORY_SOUND_OMEN);
      pet->state = BICHO_GONE;
      // Step 6 has no case of its own: the next call finds the pet gone and sets the slot to -1.
      step(c) = 6;
      setTimer(c, 0);
      return;
    default: return;
  }
}

// Slot 16: a cameo walks across.
void slotCameo(storyCall& c) {
  room* r = c.p->currentRoom;
  if (!r) return;
  if (step(c) == 0) {
    // The visitor is spawned at the character's own height, so the script waits until the
    // character is not in the air.
    if (!onMarker(c, 136) || c.b->state == BICHO_IN_AIR) return;
    if (bicho* z = spawnInRoom(r, "zoiberg", c.b->x + 300, c.b->y, SIDE_SCRIPTED, -1)) {
      // The creature is kept by its id and looked up on each call. A creature that has gone then
      // gives null, where a kept pointer would dangle.
      c.slot[2] = int32_t(z->uniqueId);
      c.p->cutscene = 1;
      step(c) = 1;
    } else {
      step(c) = -1;
    }
    return;
  }
  bicho* z = getRoomBicho(&r->bichos, uint32_t(c.slot[2]), 0);
  if (!z) {
    // The cutscene flag is cleared on this way out as well; otherwise it would stay set after the
    // slot has ended.
    c.p->cutscene = 0;
    step(c) = -1;
    return;
  }
  clearControls(z->pad);
  z->pad[PAD_LEFT] = 1;
  // The visitor starts 300 pixels to the right and walks left. The sound plays once, when it is
  // less than 150 away, and it is removed when it is more than 200 past the character.
  if (step(c) == 1 && z->x - c.b->x < 150) {
    queueSoundEvent(&r->sounds, gameSound.named[STORY_SOUND_FIELDS[STORY_SOUND_CAMEO]], int(z->x), int(z->y), 0);
    step(c) = 2;
  }
  if (z->x < c.b->x - 200) {
    freeRoomBicho(&r->bichos, z->uniqueId);
    c.p->cutscene = 0;
    step(c) = -1;
  }
}

// Slot 17: hints and the followers of quest 61.
void slotFollowers(storyCall& c) {
  if (!onMarkerCell(c)) return;
  storyHintOnce(c.slot, 1, 137, 1650, false);
  uint32_t bits = uint32_t(step(c));
  room* r = c.p->currentRoom;
  // Counts the creatures of the room that follow this character, and with release set also cuts
  // them loose. Those of another master are neither counted nor touched.
  auto followers = [&](bool release) {
    int n = 0;
    for (int i = 0; r && i < r->bichos.count; i++) {
      bicho* f = r->bichos.bichos[i];
      if (!(f->typeCopy.typeFlags & 0x20000) || f->masterId != c.b->uniqueId) continue;
      n++;
      if (release) {
        f->masterId = 0;
        f->attackTargetId = 0;
      }
    }
    return n;
  };
  if (!(bits & 4) && onMarker(c, 139) && isQuestDone(&c.h->log, 61) && followers(false) > 0) {
    // The bits are updated in the local copy and in the slot together. The blocks below write the
    // whole word from that copy and would otherwise wipe out this bit.
    step(c) = int32_t(bits |= 4);
    line(c, 1670);
  }
  if (!(bits & 8) && onMarker(c, 140) && isQuestDone(&c.h->log, 61)) {
    followers(true);
    step(c) = int32_t(bits |= 8 | 16);
    line(c, 1680);
  }
  if (!(bits & 128) && onMarker(c, 144) && holdsTypeId(c, 7100)) step(c) = int32_t(bits |= 128);
  storyHintOnce(c.slot, 256, 148, 1740, false);
}

void puffs(Registro* reg, float x, float y) {
  for (int k = 0; k < 4; k++) recordFxPuff(reg, x, y - 10.0f * float(k), 0xFFFFFF, 1.0f, 1.0f, 0);
}

bicho* makeThief(room* r, float x, float y, int32_t facing) {
  // The creature comes from the pool before it has a room. If the room does not take it, it has to
  // go back, or its place in the pool would be lost.
  bicho* t = allocBicho(&bichoPool);
  if (!t) return nullptr;
  initBichoByName(t, "thief", x, y);
  t->team = SIDE_ENEMY;
  t->facing = facing;
  if (!addBichoToRoom(&r->bichos, t, roomSlotIndex(r), 0)) {
    freeBicho(&bichoPool, t);
    return nullptr;
  }
  puffs(&r->registro, x, y);
  queueSoundEvent(&r->sounds, t->typeCopy.intParam496, int(x), int(y - 10), 0);  // its action sound
  return t;
}

// Slot 18: the thief, and the spawner that keeps it coming for items left lying.
void slotThief(storyCall& c) {
  room* r = c.p->currentRoom;
  // The cases leave with break, not return, so the spawner below runs at every step, even before
  // marker 149 is reached. The slot is never set to -1, because runStoryScript would then skip it
  // and no further thief would come.
  switch (step(c)) {
    case 0:
      if (!onMarker(c, 149)) break;
      popup(c, 1);
      step(c) = 1;
      setTimer(c, 0);
      break;
    case 1:
      c.p->cutscene = 1;
      addTimer(c, engineClock.dt);
      if (timer(c) <= 1 || !r) break;
      giveItemByName(&r->items, "coin", c.b->x + 380, c.b->y, 1);
      recordFxTwinkle(&r->registro, int32_t(c.b->x + 380), int32_t(c.b->y - 10));
      step(c) = 2;
      setTimer(c, 0);
      break;
    case 2:
      addTimer(c, engineClock.dt);
      if (timer(c) <= 1.5f) break;
      line(c, 1835);
      step(c) = 3;
      break;
    case 3:
      addTimer(c, engineClock.dt);
      if (!c.ack || !r) break;
      c.p->cutscene = 1;
      recordFxLight(&r->registro, c.b->x + 400, c.b->y - 30, 8.0f, float(0x6060D0), 150.0f);
      if (bicho* t = makeThief(r, c.b->x + 300, c.b->y, 1)) t->aiState = 3;
      step(c) = 4;
      setTimer(c, 0);
      break;
    case 4:
      c.p->cutscene = 1;
      addTimer(c, engineClock.dt);
      if (timer(c) <= 6) break;
      c.p->cutscene = 0;
      line(c, 1837);
      popup(c, 0);
      step(c) = 5;
      break;
    default: break;
  }
  // The scene and the spawner share the one timer, so a scene step that sets it to 0 also starts
  // the spawner's 20 seconds again.
  addTimer(c, gameDt);
  if (timer(c) >= THIEF_INTERVAL) {
    setTimer(c, 0);
    runThiefSpawner();
  }
}

constexpr int32_t LOCATION_OPENING = 2;
constexpr int32_t LINE_KEY_HINT = 271;
constexpr uint32_t KEY_HINT_COLOUR = 0xFFFFFF;

// How far the body may go down, at most by dy: to the first floor (or wall) below its feet.
float openDrop(const bicho* b, float dy) {
  if (!b->roomTerrain) return 0;
  const int col = int(b->x) / 48;
  if (b->x < 0 || col >= ROOM_COLS) return 0;
  for (int row = b->y <= 0 ? 0 : int((b->y - 1) / 80); row < ROOM_ROWS; row++) {
    const float floorY = float(80 * row + 80);
    if (floorY < b->y) continue;
    const int kind = piezaLowBits(b->roomTerrain->piezas, col, row);
    if (kind == PIEZA_FLOOR || kind == PIEZA_WALL || floorY >= b->y + dy) return std::fmin(floorY - b->y, dy);
  }
  // Off the grid's foot: no further than the lowest floor line.
  return std::fmax(0.0f, std::fmin(float(80 * ROOM_ROWS) - b->y, dy));
}

// Slot 0: the opening. The body wakes above the start, two lines pass under the cutscene flag,
// then the key hint; the slot ends when the zippo is equipped.
void slotOpening(storyCall& c) {
  switch (step(c)) {
    case 0:
      c.p->cutscene = 1;
      moveBichoToLocation(c.b, LOCATION_OPENING);
      // The body is held one cell above its start through the opening; step 3 brings it down again
      // with openDrop, which stops at a floor.
      c.b->y -= 80;
      c.b->vx = c.b->vy = 0;
      line(c, 177);
      step(c) = 1;
      return;
    case 1: {
      c.p->cutscene = 1;
      if (!c.ack) return;
      int rx, ry, rz, col, row;
      if (findLocation(LOCATION_OPENING, &rx, &ry, &rz, &col, &row, 0))
        if (room* r = getRoom(&rooms, rx, ry, rz)) {
          c.p->currentRoom = r;
          queueSoundEvent(&r->sounds, gameSound.named[STORY_SOUND_FIELDS[STORY_SOUND_WAKING]], int(c.b->x), int(c.b->y), 0);
        }
      line(c, 192);
      step(c) = 2;
      return;
    }
    case 2: {
      c.p->cutscene = 1;
      if (!c.ack) return;
      wchar text[512];
      const wchar* hint = gameText(DICTIO_COMMON, LINE_KEY_HINT);
      // The text is copied because replaceKeyTags changes it in place, and the dictionary's own
      // text must stay as it is. A missing text gives an empty message.
      wcopy(text, 512, hint ? hint : u"");
      ruleServices.replaceKeyTags(text, 512);
      queueMessageText(c.seat->queue, text, KEY_HINT_COLOUR);
      c.p->cutscene = 0;
      step(c) = 3;
      return;
    }
    case 3: {
      item* lighter = findItemByName(&c.p->items, "zippo");
      // Holding the lighter is not enough; the slot waits until it is worn.
      if (!lighter || lighter->state != ITEM_WORN) return;
      c.b->y += openDrop(c.b, 80);
      c.b->typeCopy.intParam496 = lighter->type->useSound;  // its action sound
      step(c) = -1;
      return;
    }
    default: return;
  }
}

// Slot 1: the spear trap at location 4 warns once it has fired (a fixed object recovering).
void slotSpearTrap(storyCall& c) {
  const bicho* trap = findBichoAtLocation(4, "trampa lanza suelo");
  // A missing trap, or one in another phase, leaves the step alone, so the test is made again on
  // the next call. The first hit queues one of the two lines and ends the slot.
  if (!trap || trap->attackPhase != 1) return;
  line(c, c.b->effectTimer[63] > 0 ? 6 : 5);
  step(c) = -1;
}

// Slot 10: the sacrifice at the altar of room (3, 15, 0).
void slotSacrifice(storyCall& c) {
  if (!inRoom(c, 3, 15, 0)) return;
  room* r = c.p->currentRoom;
  int col, row;
  if (!findPiezaWithCode(r->terrain.piezas, 83, &col, &row)) return;
  const float px = float(48 * col + 20), py = float(80 * row + 80);
  // The timer runs on every call in this room, whatever the step, so a step that is followed by a
  // timed wait sets it to 0 as it leaves.
  addTimer(c, engineClock.dt);
  // Renewed on each call from step 5 on. Step 11 clears the flag further down in the same call, so
  // its value is the one that stays.
  if (step(c) >= 5) c.p->cutscene = 1;
  bicho* elf = findRoomBichoByName(&r->bichos, "elfo sacrificado");
  bicho* sacrificer = findRoomBichoByName(&r->bichos, "sacrificador");
  if (step(c) >= 6 && step(c) <= 10 && pulse500())
    recordFxScriptFlash(&r->registro, int32_t(px), int32_t(py), step(c) <= 8 ? 1 : 0);
  switch (step(c)) {
    case 0:
      step(c) = 1;
      [[fallthrough]];
    case 1:
      // The cast is spawned only when no victim is at location 83 yet, since step 1 runs again on
      // each call until marker 82 is reached. The four necrolitos face the altar: the two to its
      // right look left, the others right.
      if (!findBichoAtLocation(83, "elfo sacrificado")) {
        if (bicho* spy = findRoomBichoByName(&r->bichos, "necrolito chivato")) spy->state = BICHO_GONE;
        spawnInRoom(r, "elfo sacrificado", px, py, SIDE_SCRIPTED, 1);
        for (float dx : {200.0f, 260.0f, -200.0f, -260.0f})
          if (bicho* n = spawnInRoom(r, "necrolito", px + dx, py, SIDE_SCRIPTED, dx > 0 ? -1 : 1)) n->aiState = -1;
        spawnInRoom(r, "sacrificador", px - 440, py, SIDE_ENEMY, 1);
      }
      if (!onMarker(c, 82)) return;
      c.p->cutscene = 1;
      line(c, 750);
      popup(c, 1);
      step(c) = c.ack ? 3 : 2;
      return;
    case 2:
      if (c.ack) step(c) = 3;
      return;
    case 3:
      if (!sacrificer) return;
      sacrificer->pad[PAD_RIGHT] = 1;
      // He starts 440 pixels to the left of the altar point and is walked until he is within 40 of
      // it.
      if (sacrificer->x <= px - 40) return;
      line(c, 755);
      step(c) = 4;
      return;
    case 4:
      if (!c.ack) return;
      c.p->cutscene = 1;
      if (elf) elf->team = SIDE_ALLY;
      step(c) = 5;
      setTimer(c, 0);
      return;
    case 5:
      if (elf && elf->state != BICHO_GONE) {
        // A limit on the wait: if the elf is still there after 5 seconds its hit points are set to
        // 0, so the scene does not hang on the sacrificer's blows.
        if (timer(c) > 5) elf->hp = 0;
        return;
      }
      step(c) = 6;
      setTimer(c, 0);
      return;
    case 6:
      if (timer(c) <= 2) return;
      line(c, 760);
      step(c) = 7;
      return;
    case 7:
      if (!c.ack) return;
      if (sacrificer) {
        sacrificer->state = BICHO_CASTING;
        sacrificer->castSpellType = findItemTypeByName("spell void arcano");
        sacrificer->stateTimer = 2.0f;
      }
      step(c) = 8;
      return;
    case 8:
      if (!sacrificer || sacrificer->state == BICHO_CASTING) return;
      recordFxDarkRise(&r->registro, int32_t(px), int32_t(py + 30));
      soundAtBody(c, STORY_SOUND_OMEN);
      step(c) = 9;
      setTimer(c, 0);
      return;
    case 9:
      if (timer(c) <= 2) return;
      line(c, 770);
      step(c) = 10;
      return;
    case 10:
      if (!c.ack) return;
      recordFxMistLine(&r->registro, int32_t(px), int32_t(py), 100);
      step(c) = 11;
      setTimer(c, 0);
      return;
    case 11: {
      const bool over = timer(c) >= 10;
      for (bicho** at = findRoomBichoInRect(&r->bichos, 0, 200, 1000, 500, nullptr); at;
           at = findRoomBichoInRect(&r->bichos, 0, 200, 1000, 500, at)) {
        bicho* m = *at;
        if (m == c.b) continue;
        if (over) {
          // Marked as gone and not freed here, so the list does not change under the running
          // search.
          m->state = BICHO_GONE;
          continue;
        }
        if (m->x > px - 420 && m->x < px - 60) m->pad[PAD_LEFT] = 1;
        else if (m->x > px - 60 && m->x < px + 420) m->pad[PAD_RIGHT] = 1;
      }
      if (!over) return;
      c.p->cutscene = 0;
      step(c) = -1;
      return;
    }
    default: return;
  }
}

using storyScript = void (*)(storyCall&);
void slotHarnakonMeeting(storyCall& c) { runHarnakonMeeting(c.slot); }
void slotHarnakonChapter(storyCall& c) { runHarnakonChapter(c.slot); }
// Never does any work: runStoryScript hands these slots to runChallengeScript first. The table
// still needs an entry for them, because a null one ends the call before that point.
void slotChallenge(storyCall&) {}

// The position is the slot number, so a script cannot be moved or taken out without shifting the
// others. Slots 9 and 19 have no script and are passed over.
const storyScript SCRIPTS[STORY_SLOT_COUNT] = {
    slotOpening,   slotSpearTrap,  slotStartHints, slotGold,       slotFirstSword,      slotHints,
    slotTrapLever, slotSafePoints, slotStartElves, nullptr,        slotSacrifice,       slotLaterHints,
    slotCrossing,  slotSoulPet,    slotHarnakonMeeting, slotHarnakonChapter, slotCameo, slotFollowers,
    slotThief,     nullptr,        slotChallenge,  slotChallenge,  slotChallenge,       slotChallenge,
    slotChallenge, slotChallenge,  slotChallenge,  slotChallenge,
};

}  // namespace

// Copies the bits of the word and does not convert its value, so a zeroed slot reads as 0 seconds.
// The memcpy avoids reading an integer through a float pointer.
float storySlotTimer(const int32_t* slot) {
  float t;
  std::memcpy(&t, &slot[1], sizeof t);
  return t;
}

void setStorySlotTimer(int32_t* slot, float seconds) { std::memcpy(&slot[1], &seconds, sizeof seconds); }

// Returns true only in the call that shows the hint. It works on curPlayer, not on a seat passed
// in, and sets the bit in the slot itself, so a caller that keeps a copy of the bits has to read
// them again afterwards.
bool storyHintOnce(int32_t* slot, uint32_t bit, int32_t marker, int32_t lineId, bool withPopup) {
  if (!curPlayer || !curPlayer->protaPtr) return false;
  const bicho* b = curPlayer->protaPtr->creature;
  const uint32_t bits = uint32_t(slot[0]);
  if ((bits & bit) || !isBichoOnMarker(b, marker)) return false;
  queueMessageId(curPlayer->queue, lineId);
  slot[0] = int32_t(bits | bit);
  if (withPopup) queueMessageKind8(curPlayer->queue, 1);
  return true;
}

// Runs one slot's script for curPlayer, who must be set and have a character with a creature. The
// value -1 means finished, and it is also what a hint slot holds once all 32 of its bits are set.
// The acknowledge word is read once here, so a script sees one answer throughout the call.
void runStoryScript(int32_t* slot, int index) {
  if (!curPlayer || index < 0 || index >= STORY_SLOT_COUNT || slot[0] == -1) return;
  prota* p = curPlayer->protaPtr;
  if (!p || !p->creature || !SCRIPTS[index]) return;
  if (index >= STORY_SLOT_CHALLENGE_FIRST) {
    runChallengeScript(slot, index);
    return;
  }
  storyCall c{p, p->creature, curPlayer, &p->story, slot, p->story.acknowledge != 0};
  SCRIPTS[index](c);
}

int32_t progressMark(const prota* p) {
  // Order matters little: the mark only has to change when a quest counter, a quest's state or
  // the bag does.
  uint32_t h = 2166136261u;
  // One round of an FNV-1a style hash taken over a whole word: xor, then multiply, wrapping round
  // in unsigned arithmetic. The cast lets negative values such as the -1 of a missing type go in
  // without harm.
  auto mix = [&h](int32_t v) { h = (h ^ uint32_t(v)) * 16777619u; };
  const questLog& log = p->story.log;
  for (int i = 0; i < log.doneCount && i < QUEST_DONE_MAX; i++) mix(log.done[i]);
  for (int i = 0; i < log.activeCount && i < QUEST_ACTIVE_MAX; i++) {
    const activeQuest& q = log.active[i];
    mix(q.type ? q.type->id : -1);
    for (int32_t v : q.counters) mix(v);
    mix(q.ready);
  }
  for (int i = 0; i < p->items.count && i < BAG_ITEM_MAX; i++) {
    const item& it = p->items.items[i];
    // Type and quantity both count, so using one of a stack changes the mark just as losing the
    // item does.
    mix(it.type ? it.type->id : -1);
    mix(it.quantity);
  }
  return int32_t(h & 0x7FFFFFFF) | 1;  // never 0, the word of a slot no save has marked yet
}

bool isSafePoint(const prota* p) {
  const bicho* b = p->creature;
  room* r = p->currentRoom;
  if (!b || !r || !gameOptions[1] || !config.autosave) return false;
  // Back in the room saved last, the game is saved again only for what was won since: a quest's
  // kills or a pickup made in a room that could not save would otherwise be lost at a death.
  const int32_t kept = p->story.slots[STORY_SLOT_SAFE_POINTS][SAFE_POINT_PROGRESS_WORD];
  // In the room saved last, a word of 0 means there is no mark to compare with, and the answer is
  // no. In another room the mark is not looked at.
  if (r == p->homeRoom && (kept == 0 || kept == progressMark(p))) return false;
  if (theWorldMap.rooms[roomIndex(r->x, r->y, r->z)].flags & ROOM_FLAG_NO_SAFE_POINT) return false;
  // Standing still is on the ground as much as walking is.
  const bool onGround = b->state == BICHO_WALKING || b->state == BICHO_IDLE;
  if (!onGround || countHarmfulEffects(b) > 0 || b->hp <= 2) return false;
  for (int i = 0; i < r->bichos.count; i++) {
    const bicho* o = r->bichos.bichos[i];
    // A boss asleep until its bell is rung threatens nobody, as a load leaves it standing too.
    if (o == b || o->region != b->region || o->state == BICHO_FROZEN || o->state == BICHO_BOSS_ASLEEP) continue;
    // Body class 2, which slotTrapLever treats as traps, and monster kind 9 do not count as a
    // threat, so a room with these alone can still be a safe point.
    if (o->typeCopy.bodyClass == 2 || o->typeCopy.monsterKind == 9) continue;
    if (teamsHostile(b->team, o->team)) return false;
  }
  // The ground is probed under the feet and 16 pixels to each side, so a character at the brink of
  // a drop is not at a safe point.
  return solidUnder(b, -16) && solidUnder(b, 0) && solidUnder(b, 16);
}

void runThiefSpawner() {
  const int32_t thiefType = typeNamed("thief");
  if (thiefType < 0) return;
  // Goes through all the rooms in the cache, not only the one a player is in. A room that has a
  // thief, has reached the kill limit or carries the flag is passed over.
  for (int i = 0; i < rooms.count; i++) {
    room* r = &rooms.slots[i];
    if (countRoomBichosOfType(&r->bichos, &bichoTypes.records[thiefType]) > 0) continue;
    if (r->thievesKilled >= THIEF_KILL_LIMIT) continue;
    if (theWorldMap.rooms[roomIndex(r->x, r->y, r->z)].flags & ROOM_FLAG_NO_THIEF) continue;
    // Only the first six items of a room are looked at.
    for (int k = 0; k < r->items.count && k < 6; k++) {
      const item& it = r->items.items[k];
      if (it.state != ITEM_STILL || !it.type || it.type->id == 9999) continue;
      const int area = tileTypeAtPixel(r->terrain, int(it.x), int(it.y - 10));
      bool watched = false;
      for (int n = 0; n < r->bichos.count && !watched; n++) {
        const bicho* o = r->bichos.bichos[n];
        // An item is watched while an ally stands where the tile type is the same as 10 pixels
        // above the item. An ally elsewhere in the room does not protect it.
        watched = o->team == SIDE_ALLY && tileTypeAtPixel(r->terrain, int(o->x), int(o->y)) == area;
      }
      if (watched) continue;
      // Gives the cell that ends at the item's floor line: y 240 is 3 - 1, row 2.
      const int row = int(it.y / 80 - 1), col = int(it.x / 48);
      if (row < 0 || row >= ROOM_ROWS || col < 0 || col >= ROOM_COLS) continue;
      // Widens the range from the item's column while the neighbouring cells are floor, to the
      // left no further than column 1.
      int a = col, b = col;
      while (a >= 2 && piezaLowBits(r->terrain.piezas, a - 1, row) == PIEZA_FLOOR) a--;
      while (b < ROOM_COLS - 1 && piezaLowBits(r->terrain.piezas, b + 1, row) == PIEZA_FLOOR) b++;
      // Columns 3 to 6 give a width of 164, and the thief appears at x 134 plus rnd(164). A single
      // cell gives exactly 20 and is passed over as too narrow.
      const int width = (b - a) * 48 + 20;
      if (width <= 20) continue;
      makeThief(r, float(48 * a - 10 + rnd(width)), it.y, 1);
      // One thief at most for a room in each run; the other items wait for a later one.
      break;
    }
  }
}
