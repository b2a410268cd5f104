// Sais of a loaded room: set-up, lookups, activation by a creature, the per-step update and the
// sai chunk of the room update.
#include "game/rules/world/sais.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/error.h"
#include "engine/core/random.h"
#include "engine/render/idb.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/history.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/room_moves.h"
#include "game/rules/creatures/spell_impact.h"
#include "game/rules/creatures/world_log.h"
#include "game/rules/base/rule_services.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/stream/mp_common.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/stream/host_link.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_text.h"
#include "game/rules/base/shared_images.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/stream/room_update.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"

// writeSaiRecord lists a sai once per sync pass in a table of UPDATE_SAI_MAX pointers, so one
// entry for each sai slot of the room cache is enough. Raising the number of cached rooms or of
// sais in a room without raising the table stops the build here.
static_assert(UPDATE_SAI_MAX == ROOM_SLOT_MAX * ROOM_SAI_MAX, "the table holds every sai of the cache");

namespace {

// Common-dictionary lines that activation shows.
enum : int32_t {
  TEXT_QUEST_NOT_MET = 1,
  TEXT_OFFERING_NEEDS = 50,
  TEXT_NO_QUEST = 70,
  TEXT_SUMMON_LIMIT = 129,
  TEXT_WAIT_FOR_PLAYERS = 139,
  TEXT_FOUNTAIN = 150,
  TEXT_GATE_LOCKED = 154,
  TEXT_OFFERING_ITEM = 410,
  TEXT_YOU_NEED = 492,
};
constexpr uint32_t REFUSED_COLOUR = 0xFF8080;
constexpr uint32_t SHOWN_COLOUR = 0xFFFFFF;
constexpr int32_t ITEM_TYPE_MORPH_TOKEN = 901;
constexpr int32_t STATISTIC_FOUNTAINS = 21;
constexpr int LOCATION_TEAM_BASE = 168;
// A creature type with this bit is exempt from the limit of three summons that useSummoningAltar
// applies.
constexpr uint32_t TYPE_FLAG_NO_SUMMON_LIMIT = 0x80;
constexpr uint32_t BEHAVIOUR_BUSY_ON_PLAYER_DEATH = 1u << 27;
constexpr int32_t MP_MODE_SURVIVAL = 5;

// Gives null for a null sai and for an index outside the loaded part of the table. The test uses
// the loaded count, not SAI_TYPE_MAX, so records that were not filled are never returned.
const saiType* typeOf(const sai* s) {
  return s && s->type >= 0 && s->type < saiTypes.count ? &saiTypes.records[s->type] : nullptr;
}

// Searches only the current room, by column and row. The sai must therefore belong to curRoom; one
// from another room would be matched with whatever placement lies at the same cell here.
saiPlacement* placementOf(const sai* s) {
  if (!curRoom || !curRoom->saiPlacements || !curRoom->saiPlacements->items) return nullptr;
  return findPlacement(*curRoom->saiPlacements, s->col, s->row);
}

// A state change goes into the sai and into the current room's placement of its pieza.
void setState(sai* s, int32_t state) {
  // The sai is changed even when no placement is found. Code that touches rooms other than the
  // current one, such as useLevelGate and clearKind27SaiOwner, has to write the two copies itself.
  s->state = state;
  if (saiPlacement* p = placementOf(s)) p->state = state;
}

// Item types named by sai data are ids; 0 or an unknown id names nothing.
itemType* itemById(int32_t id) { return id != 0 ? findItemType(id) : nullptr; }

const wchar* commonText(int line) { return languageDictios[DICTIO_COMMON].getText(line); }

// What activation knows of the user: its seat and its character, when it has them.
struct user {
  // Null when a sai is set off without a user, as useLinkedSais does; seat and character are then
  // null too, so each handler checks the parts it needs.
  bicho* body;
  player* seat;
  prota* character;
};

void show(const user& u, const wchar* text, uint32_t colour) {
  if (u.seat) queueMessageText(u.seat->queue, text, colour);
}
void showLine(const user& u, int line, uint32_t colour) { show(u, commonText(line), colour); }
// A notice is message 34, whose text id is one byte.
void notice(player* seat, int32_t textId) {
  // An id outside 0 to 255 is dropped instead of being cut to a byte, which would show a different
  // text.
  if (seat && textId >= 0 && textId <= 255) queueMessageId(seat->queue, textId);
}

void soundAt(room* r, int soundId, int x, int y) {
  if (r && soundId > 0) queueSoundEvent(&r->sounds, soundId, x, y, 0);
}

// An item of the type at the sai, popping up, for the room's players.
item* dropAtSai(const sai* s, itemType* type, int32_t quantity, float upward, int32_t share) {
  // Returns the item as stored in the room's list, or null when there is no list, no type or no
  // room for it. Callers must test the result before changing its flags.
  if (!curRoomItems || !type) return nullptr;
  item it;
  std::memset(&it, 0, sizeof it);
  initItem(&it, type, float(s->x), float(s->y - 30));
  setItemCount(&it, quantity);
  it.state = ITEM_FALLING;
  it.vy = -upward;
  item* added = itemAdd(curRoomItems, &it, float(s->x), float(s->y - 30), -1);
  if (added) {
    // Set again on the stored item, so that it pops up whatever itemAdd did with these two fields.
    // The speed is negative because y grows downwards.
    added->state = ITEM_FALLING;
    added->vy = -upward;
    const saiType* t = typeOf(s);
    worldLogf("sai %s drops %s %d at %d %d", t ? t->name : "?", added->type ? added->type->name : "?",
              int(added->quantity), int(added->x), int(added->y));
    addLootForEachPlayer(curRoomItems, added, share);
  }
  return added;
}

// Does no checks of its own: the index must be below roomCreatureCount(), which is 0 when there is
// no creature list, so loops bounded by it never get here with a null list.
bicho* roomCreature(int i) { return currentRoomBichos->bichos[i]; }
int roomCreatureCount() { return currentRoomBichos ? currentRoomBichos->count : 0; }

void storeStart(prota* p, int rx, int ry, int rz, int col, int row, int x, int y) {
  // startIndex selects one of the four entries of partida.activeStarts; a character with another
  // value has no entry, and nothing is stored.
  if (!p || p->startIndex < 0 || p->startIndex > 3) return;
  partida.activeStarts[int(p->startIndex)] = startPosition{rx, ry, rz, col, row, x, y};
}

// Moves the creature to (x, y) of room (rx, ry, rz) and stores the region it stands in.
room* moveUser(bicho* b, int rx, int ry, int rz, int x, int y) {
  b->x = float(x);
  b->y = float(y);
  moveBichoToRoom(b, rx, ry, rz);
  room* to = b->roomIndex >= 0 && b->roomIndex < rooms.count ? &rooms.slots[b->roomIndex] : nullptr;
  // The caller's y is the bottom edge of a cell, which already counts as the next row. For row 2,
  // y is 240 while the cell covers 160 to 239, so the pixel above is the one to test.
  if (to) b->region = tileTypeAtPixel(to->terrain, x, y - 1);
  // A character's own room follows its body: its stream and its view move with it.
  if (to && b->protaId != 0)
    if (prota* p = protaOfBicho(b)) p->currentRoom = to;
  return to;
}

// The named creature made at the sai as the character's ally.
void summonAlly(const sai* s, const saiType& t, bicho* owner) {
  int32_t typeIndex = findBichoType(&bichoTypes, t.bichoName, 0);
  if (typeIndex < 0 || !owner || !currentRoomBichos) return;
  bicho* b = allocBicho(&bichoPool);
  if (!b) return;
  initBicho(b, typeIndex, float(s->x), float(s->y));
  // Team 0 is the team that useFountain heals. summonerId is what useSummoningAltar counts against
  // its limit, so it has to hold the owner's id.
  b->team = 0;
  b->masterId = owner->uniqueId;
  b->summonerId = owner->uniqueId;
  if (!addBichoToRoom(currentRoomBichos, b, currentRoomIndex, 0)) b->uniqueId = 0;
}

int useChest(sai* s, const user& u) {
  if (s->state != 0) return 1;
  // The chest is opened before its content is looked up, so one whose param names no item type
  // still opens and then stays open without dropping anything.
  setState(s, 1);
  itemType* type = itemById(s->param);
  if (!type) return 1;
  const saiPlacement* p = placementOf(s);
  // The type's content quantity times the placement's count, or times 1 without a placement, held
  // within 1 to 999. A content of 50 with count 30 gives 1500 and drops 999; a product of 0 drops
  // 1. The 64-bit product cannot overflow before the limits apply.
  int64_t quantity = int64_t(type->contentQuantity) * (p ? p->count : 1);
  quantity = quantity < 1 ? 1 : quantity > 999 ? 999 : quantity;
  // One separate drop is made for each loot roll, and at least one. The share number is passed on
  // to addLootForEachPlayer.
  const int shares = lootRolls > 0 ? lootRolls : 1;
  for (int share = 0; share < shares; share++) {
    item* it = dropAtSai(s, type, int32_t(quantity), 100.0f, share);
    if (it && p && p->param3 == 1) it->flags |= 1;
  }
  return 1;
}

int useLamp(sai* s, const user& u) {
  if (s->state != 0) return 1;
  setState(s, 1);
  if (u.character) updateLampLogros(u.character);
  // Tested after setState so that the lamp just lit counts as well; the star bursts and the sound
  // come only with the lamp that completes the room.
  if (!allLampsLit(curRoom)) return 1;
  for (int i = 0; i < curRoom->sais.count; i++) {
    const sai& lamp = curRoom->sais.sais[i];
    if (saiTypeKind(lamp.type) == SAI_LAMP) recordFxStarBurst(curRegistro, lamp.x, lamp.y - 32);
  }
  soundAt(curRoom, gameSound.named[51], s->x, s->y);
  return 1;
}

int useTorchSwitch(sai* s) {
  // Toggles this switch first, because the scan below reads it along with the others. The lamps
  // follow the torches as a group: one torch that is off puts all lamps of the room back to 0.
  setState(s, s->state ? 0 : 1);
  s->timer = s->state ? 1.0f : 0.0f;
  bool allOn = true;
  for (int i = 0; i < curRoom->sais.count; i++) {
    const sai& o = curRoom->sais.sais[i];
    if (saiTypeKind(o.type) == SAI_TORCH_SWITCH && o.state != 1) allOn = false;
  }
  for (int i = 0; i < curRoom->sais.count; i++) {
    sai& lamp = curRoom->sais.sais[i];
    if (saiTypeKind(lamp.type) != SAI_LAMP) continue;
    setState(&lamp, allOn ? 2 : 0);
    // Each lamp gets its own time from 0.6 up to about 2.0, so they do not all run out together.
    lamp.timer = allOn ? 0.6f + randomFloat(1.4f) : 0.0f;
  }
  return 1;
}

int useOffering(sai* s, const saiType& t, const user& u) {
  if (!u.character) return 0;
  bag* items = &u.character->items;
  // The first pass only collects what is lacking, and nothing is taken until all needs are met, so
  // a refused offering costs nothing. With 5 needed and 3 held, the entry records 2 missing. Slots
  // with an unknown item or a quantity of 0 or less are skipped.
  int missingCount = 0;
  itemType* missingType[3];
  int32_t missing[3];
  for (int i = 0; i < 3; i++) {
    itemType* need = itemById(t.offerItems[i]);
    if (!need || t.offerQuantities[i] <= 0) continue;
    int32_t held = countItemsOfType(items, need, -1, -1);
    if (held >= t.offerQuantities[i]) continue;
    missingType[missingCount] = need;
    missing[missingCount++] = t.offerQuantities[i] - held;
  }
  if (missingCount == 1) {
    wchar text[512];
    wformat(text, 512, u"%ls %ls %ls %d", commonText(TEXT_OFFERING_NEEDS), commonText(TEXT_OFFERING_ITEM),
            itemTypeName(missingType[0]), missing[0]);
    show(u, text, REFUSED_COLOUR);
    return 0;
  }
  if (missingCount > 1) {
    wchar text[1024];
    // at is the write position in the text. The loop stops on a negative result or once the
    // position reaches the buffer's end, so text + at stays inside the 1024 characters.
    int at = wformat(text, 1024, u"%ls\n", commonText(TEXT_OFFERING_NEEDS));
    for (int i = 0; i < missingCount && at >= 0 && at < 1024; i++)
      at += wformat(text + at, 1024 - at, u"- %ls %ls %d\n", commonText(TEXT_OFFERING_ITEM),
                    itemTypeName(missingType[i]), missing[i]);
    show(u, text, REFUSED_COLOUR);
    return 0;
  }
  for (int i = 0; i < 3; i++)
    if (itemType* need = itemById(t.offerItems[i]); need && t.offerQuantities[i] > 0)
      consumeItemsOfType(items, need, t.offerQuantities[i]);
  // The reward is the type's own content quantity, or 1 when that is not positive. It falls beside
  // the altar like chest loot instead of going straight into the bag.
  if (itemType* reward = itemById(t.offerReward))
    dropAtSai(s, reward, reward->contentQuantity > 0 ? reward->contentQuantity : 1, 100.0f, 0);
  return 1;
}

int useMorphAltar(sai* s, const saiType& t, const user& u) {
  // Needs both a character and a body: u.body is used below without a test, and activateSai calls
  // this only when there is one.
  if (!u.character) return 0;
  if (itemType* token = itemById(ITEM_TYPE_MORPH_TOKEN)) {
    int32_t held = countItemsOfType(&u.character->items, token, -1, -1);
    if (held > 0) consumeItemsOfType(&u.character->items, token, held);
  }
  for (int i = 0; i < morphedItems.count && morphedItems.items; i++) {
    // Works on a copy, as the state and speed set here belong to the dropped item. The upward
    // speed is a whole number from 40 to 139, which scatters the items.
    item it = morphedItems.items[i];
    it.state = ITEM_FALLING;
    it.vy = -float(40 + std::rand() % 100);
    if (curRoomItems) itemAdd(curRoomItems, &it, float(s->x), float(s->y - 30), -1);
  }
  // Emptying the list is what keeps a second use from dropping the same items again.
  morphedItems.count = 0;
  recordFxBichoSparkle(curRegistro, u.body->uniqueId, uint32_t(t.colour));
  soundAt(curRoom, t.useSound, s->x, s->y);
  return 1;
}

int useFountain(const user& u) {
  notice(u.seat, TEXT_FOUNTAIN);
  if (u.character) u.character->estadisticas[STATISTIC_FOUNTAINS]++;
  for (int i = 0; i < roomCreatureCount(); i++) {
    bicho* b = roomCreature(i);
    // Heals all team 0 creatures in the room, not just the user, so allies made by summonAlly are
    // restored too.
    if (b->team != 0) continue;
    b->hp = float(b->maxHp);
    for (int e = 0; e < BICHO_EFFECT_SLOTS; e++)
      if (isHarmfulEffect(e)) b->effectTimer[e] = 0;
    countActiveEffects(b);
  }
  return 1;
}

int useStartStatue(sai* s, const saiType& t, const user& u) {
  // A statue's state is the id of the character that claimed it, with 0 for free. A claimed statue
  // ignores further use, also by its owner.
  if (s->state != 0 || !u.character) return 1;
  // Releases the statue this character held before, wherever it is on the map, so that it keeps
  // one claim at a time. It must run before setState, or it would wipe the new claim as well.
  clearKind27SaiOwner(uint32_t(u.character->id));
  if (u.character->startIndex >= 0 && u.character->startIndex <= 3) {
    setState(s, u.character->id);
    storeStart(u.character, curRoom->x, curRoom->y, curRoom->z, s->col, s->row, s->x, s->y);
  }
  soundAt(curRoom, t.useSound, s->x, s->y);
  return 1;
}

int useTeamFlag(sai* s, const user& u) {
  if (!u.seat) return 1;
  // The state is the number of the team holding the flag. The old holder loses its point before
  // the new one gains it, so a team that touches its own flag goes down and up by one and ends
  // unchanged.
  if (s->state == 1) pvpCounters.team1Points--;
  if (s->state == 2) pvpCounters.team2Points--;
  setState(s, u.seat->team);
  if (s->state == 1) pvpCounters.team1Points++;
  if (s->state == 2) pvpCounters.team2Points++;
  for (int i = 0; i < players.count; i++)
    players.seats[i].pendingSound = gameSound.named[players.seats[i].team == s->state ? 152 : 153];
  return 1;
}

int useReadySwitch(sai* s, const user& u) {
  // The first use only switches it on; a later use by a seated player starts the ending below.
  if (s->state == 0) {
    setState(s, 1);
    return 1;
  }
  if (!u.seat) return 1;
  const int seatIndex = int(u.seat - players.seats);
  // Seat 0 has to wait while other players are still seated, and returning 0 marks the use as
  // refused. The other seats may go at once and are told through the server link.
  if (seatIndex == 0 && players.count > 1) {
    showLine(u, TEXT_WAIT_FOR_PLAYERS, REFUSED_COLOUR);
    return 0;
  }
  u.seat->endTimer = 4.5f;
  if (seatIndex == 0) {
    ruleServices.matchBanner(2);
    soundPlayback.playMusic(gameSound.named[165], 0, 0, 5);
  } else {
    mpMsgBegin();
    mpPutByte(90);
    mpPutByte('C');
    hostLink.serverSend(seatIndex);
  }
  return 1;
}

// The sai of this type on the other of levels 0 and 1, its placement and, when loaded, its sai.
bool findOtherGate(const sai* s, int* rx, int* ry, int* rz, saiPlacement** placement) {
  // Two gates form a pair by having the same type index. Placements of the whole map are searched,
  // so the other room need not be loaded. The first match in x, y and list order wins, and the
  // outputs are untouched when there is none.
  const int z = curRoom->z == 0 ? 1 : 0;
  for (int x = 0; x < MAP_ROOMS_X; x++)
    for (int y = 0; y < MAP_ROOMS_Y; y++) {
      saiPlacementList& list = theWorldMap.sais[roomIndex(x, y, z)];
      for (int i = 0; i < list.count && list.items; i++)
        if (list.items[i].type == s->type) {
          *rx = x;
          *ry = y;
          *rz = z;
          *placement = &list.items[i];
          return true;
        }
    }
  return false;
}

int useLevelGate(sai* s, const saiType& t, const user& u) {
  // A gate on level 1 cannot be opened from its own side. It opens when its partner on level 0 is
  // used, which writes state 1 into it below.
  if (curRoom->z == 1 && s->state == 0) {
    notice(u.seat, TEXT_GATE_LOCKED);
    return 0;
  }
  int rx = 0, ry = 0, rz = 0;
  saiPlacement* other = nullptr;
  const bool found = findOtherGate(s, &rx, &ry, &rz, &other);
  if (found) {
    other->state = 1;
    // A loaded room has its own copy of the sai, so the placement alone would leave that one
    // closed. It is found by its cell.
    if (room* loaded = findLoadedRoom(rx, ry, rz))
      for (int i = 0; i < loaded->sais.count; i++)
        if (loaded->sais.sais[i].col == other->col && loaded->sais.sais[i].row == other->row)
          loaded->sais.sais[i].state = 1;
  }
  // The first use of a closed gate only opens the pair; travelling takes another use.
  if (s->state == 0) {
    setState(s, 1);
    return 1;
  }
  if (!found || !u.body) return 1;
  // The middle of the cell and its bottom edge, where feet stand: column 3, row 1 gives x 168 and
  // y 160.
  const int x = 48 * other->col + 24, y = 80 * (other->row + 1);
  room* to = moveUser(u.body, rx, ry, rz, x, y);
  soundAt(to, t.teleportSound, x, y);
  if (u.character) retos.teleportFlag = 1;
  return 1;
}

int useBarrierSwitch(sai* s) {
  if (s->state != 0) return 1;
  // In game mode 0 the switch clears only the barriers in its own row; in other modes it clears
  // those of the whole room.
  const bool allRows = gameMode != 0;
  const int32_t tileset = theWorldMap.rooms[roomIndex(curRoom->x, curRoom->y, curRoom->z)].tileset;
  for (int row = 0; row < ROOM_ROWS; row++) {
    if (!allRows && row != s->row) continue;
    for (int col = 0; col < ROOM_COLS; col++) {
      // Piezas are stored column by column, so the index is the column times ROOM_ROWS plus the
      // row. Swapping the two would address another cell.
      pieza& p = curRoom->terrain.piezas[col * ROOM_ROWS + row];
      if ((p & 0xFFF) != 0x202) continue;
      // Replaces the low 12 bits, which hold the barrier value tested above, and keeps the higher
      // bits of the pieza.
      p = (p & ~0xFFFu) | PIEZA_FLOOR;
      recordFxSaiBreak(curRegistro, col, row, tileset);
      curRoom->terrainChanged = 1;
      curRoom->layersStale = 1;
    }
  }
  setState(s, 1);
  return 1;
}

// The quest whose active slot names this sai type; its slot.
activeQuest* questOfSaiType(prota* p, const saiType* type, int* slot) {
  // Walks the character's active quests and returns the first that names this type. slot has a
  // meaning only when the result is not null; useCreatureReward uses it to index the quest's
  // needed items.
  questLog& log = p->story.log;
  for (int i = 0; i < log.activeCount && i < QUEST_ACTIVE_MAX; i++)
    if (log.active[i].type && questHasSaiSlot(log.active[i].type, type, slot)) return &log.active[i];
  return nullptr;
}

int useCreatureReward(sai* s, const saiType& t, const user& u) {
  if (s->state != 0 || !u.character) return 1;
  int slot = 0;
  activeQuest* q = questOfSaiType(u.character, &t, &slot);
  // Without a matching quest the state stays 0, so the sai can still give its reward once the
  // character has taken the quest.
  if (!q) return 1;
  if (itemType* reward = q->type->needItem[slot]) {
    // locationCode is the base count and width the largest random extra: 2 and 3 give 2 to 5
    // items. The guard keeps the divisor at 1 or more, since a width of -1 would otherwise divide
    // by zero.
    int32_t count = t.locationCode + std::rand() % (t.width + 1 > 0 ? t.width + 1 : 1);
    dropAtSai(s, reward, count > 0 ? count : 1, 100.0f, 0);
  }
  setState(s, 1);
  if (t.bichoName[0]) summonAlly(s, t, u.body);
  return 1;
}

// sets is false for the start statue that also summons: its state holds the owner's id, and
// writing 1 there would replace that claim.
int useSummoningAltar(sai* s, const saiType& t, const user& u, bool sets) {
  if (!u.body) {
    if (sets) setState(s, 1);
    return 1;
  }
  // Counts only creatures now in this room that the user summoned, so the limit is per user and
  // room. With three present the next is refused, unless the creature type carries the exempting
  // flag.
  int summoned = 0;
  for (int i = 0; i < roomCreatureCount(); i++)
    if (roomCreature(i)->summonerId == u.body->uniqueId) summoned++;
  int32_t typeIndex = findBichoType(&bichoTypes, t.bichoName, 0);
  const bool unlimited = typeIndex >= 0 && (bichoTypes.records[typeIndex].typeFlags & TYPE_FLAG_NO_SUMMON_LIMIT);
  if (summoned >= 3 && !unlimited) {
    showLine(u, TEXT_SUMMON_LIMIT, REFUSED_COLOUR);
    return 0;
  }
  summonAlly(s, t, u.body);
  if (sets) setState(s, 1);
  return 1;
}

int useBell(sai* s) {
  // The bell sets no state of its own: updateSais derives it at each step from whether a boss
  // still sleeps.
  for (int i = 0; i < roomCreatureCount(); i++)
    if (roomCreature(i)->state == BICHO_BOSS_ASLEEP) roomCreature(i)->state = 0;
  recordFxImpactFlash(curRegistro, float(s->x), float(s->y - 32));
  for (int col = 0; col < ROOM_COLS; col++)
    for (int row = 0; row < ROOM_ROWS; row++) {
      pieza& p = curRoom->terrain.piezas[col * ROOM_ROWS + row];
      // Only piezas of code 64 that still have the ladder bit are changed, so ringing again finds
      // nothing left to break and adds no more debris.
      if (piezaCodeOf(p) != 64 || !(p & PIEZA_LADDER)) continue;
      p &= ~PIEZA_LADDER;
      curRoom->terrainChanged = 1;
      curRoom->layersStale = 1;
      recordFxDebris(curRegistro, col, row, 1);
    }
  return 1;
}

int useBossGate(sai* s) {
  // Leaving state 0 comes first in effect too: in that state updateBossGate puts team 1 back to
  // sleep at each step. The sleepers are not woken here but given a 4.5 wake timer.
  setState(s, 1);
  for (int i = 0; i < roomCreatureCount(); i++)
    if (roomCreature(i)->state == BICHO_ASLEEP) roomCreature(i)->wakeTimer = 4.5f;
  recordFxImpactFlash(curRegistro, float(s->x), float(s->y - 32));
  return 1;
}

int useTeamSelector(sai* s, const saiType& t, const user& u) {
  // Each team has its own location code, counted from the base: link 2 leads to code 170. An
  // unknown location refuses the use before anything is changed.
  const int code = LOCATION_TEAM_BASE + t.link;
  int rx, ry, rz, col, row;
  if (code < 0 || code >= LOCATION_MAX || !findLocation(code, &rx, &ry, &rz, &col, &row, 0)) return 0;
  (void)s;
  if (!u.body) return 1;
  const int x = 48 * col + 24, y = (5 * row + 5) * 16;
  room* to = moveUser(u.body, rx, ry, rz, x, y);
  if (u.seat) u.seat->team = t.link;
  if (t.link == 2) u.body->team = 8;
  soundAt(to, t.teleportSound, x, y);
  storeStart(u.character, rx, ry, rz, col, row, x, y);
  return 1;
}

int useQuestGiver(const saiType& t, const user& u) {
  if (!u.character) return 0;
  questLog* log = &u.character->story.log;
  const int32_t id = t.link;
  // A met quest is marked ready and its closing text shown: it completes with its rewards when
  // the player acknowledges, in the character's next pass.
  if (isActiveQuestComplete(log, id) || (isQuestActive(log, id) && checkActiveQuestById(log, id, 0))) {
    activeQuest* q = findActiveQuest(log, id);
    q->ready = 1;
    if (u.seat) queueMessageKind4(u.seat->queue, q->type->secondText);
  } else if (isQuestActive(log, id)) {
    notice(u.seat, TEXT_QUEST_NOT_MET);
  } else if (!canStartQuest(log, id) || !startQuest(log, id)) {
    showLine(u, TEXT_NO_QUEST, REFUSED_COLOUR);
  } else if (u.seat) {
    // Reached only after startQuest in the condition above succeeded, so the quest is in the log
    // and can be looked up. Without a seat the quest starts all the same, with no text shown.
    queueMessageKind4(u.seat->queue, findActiveQuest(log, id)->type->firstText);
  }
  return 1;
}

}  // namespace

void initSai(sai* s, int32_t typeIndex, int32_t col, int32_t row) {
  std::memset(s, 0, sizeof(*s));
  s->col = col;
  s->row = row;
  s->type = typeIndex;
  s->x = 48 * col + 24;
  s->y = (5 * row + 5) * 16;
  s->serial = takeSoundSerial();
  // No list index is -1, so the first writeSaiRecord always finds a difference and sends the new
  // sai.
  s->lastSentIndex = -1;
  s->lastSentState = -1;
  // A sai with an unknown type keeps its place at the centre of the cell; the other functions skip
  // it because typeOf returns null.
  if (typeIndex < 0 || typeIndex >= saiTypes.count) return;
  const saiType& t = saiTypes.records[typeIndex];
  int width = 48;
  const int image = 2 * t.image;
  if (saisImages && image >= 0 && image < saisImages->imgs.count) width = int(saisImages->imgs.list[image].width());
  // Half of what the image leaves free of the 48-pixel cell. A width of 20 gives 14: left
  // alignment moves x back by 14, right alignment moves it on by 13. An image wider than the cell
  // gives a negative value and shifts the other way.
  const int spare = (48 - width) / 2;
  if (t.alignment == 0) s->x -= spare;
  else if (t.alignment == 1) s->x += spare - 1;
}

void clearSaiList(saiList* list) { std::memset(list, 0, sizeof(*list)); }

// Answers whether a linked lever with this link is switched on; only state 1 counts.
int findActiveLink(const saiList* list, int32_t link) {
  for (int i = 0; i < list->count; i++) {
    const sai& s = list->sais[i];
    const saiType* t = typeOf(&s);
    if (t && t->kind == SAI_LINKED_LEVER && t->link == link && s.state == 1) return 1;
  }
  return 0;
}

sai* findSaiByName(saiList* list, const char* name) {
  if (!list || !name) return nullptr;
  for (int i = 0; i < list->count; i++) {
    const saiType* t = typeOf(&list->sais[i]);
    // This comparison respects case, unlike the type lookup findSaiTypeIndex.
    if (t && std::strcmp(t->name, name) == 0) return &list->sais[i];
  }
  return nullptr;
}

sai* findSaiAtLocation(int32_t code, int loadedOnly) {
  int rx, ry, rz, col, row;
  if (!findLocation(code, &rx, &ry, &rz, &col, &row, loadedOnly)) return nullptr;
  // With loadedOnly set, only a room already in the cache is considered, and the result is null
  // when it is not there.
  room* r = loadedOnly ? findLoadedRoom(rx, ry, rz) : getRoom(&rooms, rx, ry, rz);
  if (!r) return nullptr;
  for (int i = 0; i < r->sais.count; i++) {
    const sai& s = r->sais.sais[i];
    if (s.col < 0 || s.col >= ROOM_COLS || s.row < 0 || s.row >= ROOM_ROWS) continue;
    // The location gives only the room; the sai is the first one standing on a pieza with the
    // wanted code. Cells outside the room are skipped above because they would index past the
    // terrain.
    if (piezaCodeOf(r->terrain.piezas[s.col * ROOM_ROWS + s.row]) == code) return &r->sais.sais[i];
  }
  return nullptr;
}

static bool isClaimStatue(int32_t type) {
  const int kind = saiTypeKind(type);
  return kind == SAI_START_STATUE || kind == SAI_START_STATUE_SUMMON;
}

void clearKind27SaiOwner(uint32_t characterId) {
  // State 0 means unclaimed, so 0 is no owner to search for.
  if (!characterId) return;
  for (int r = 0; r < MAP_ROOM_COUNT; r++) {
    saiPlacementList& list = theWorldMap.sais[r];
    for (int i = 0; i < list.count && list.items; i++)
      if (isClaimStatue(list.items[i].type) && uint32_t(list.items[i].state) == characterId) list.items[i].state = 0;
  }
  // Loaded rooms hold their own copies of the states, so both the map's placements and these must
  // be cleared; otherwise a visible statue would stay claimed.
  for (int r = 0; r < rooms.count; r++) {
    saiList& sais = rooms.slots[r].sais;
    for (int i = 0; i < sais.count; i++)
      if (isClaimStatue(sais.sais[i].type) && uint32_t(sais.sais[i].state) == characterId) sais.sais[i].state = 0;
  }
}

void useLinkedSais(int32_t link) {
  if (!curRoom) return;
  for (int i = 0; i < curRoom->sais.count; i++) {
    sai* s = &curRoom->sais.sais[i];
    const saiType* t = typeOf(s);
    // With no body, useSai does no key check, takes no items and counts nothing for quests; the
    // lever just goes to state 1.
    if (t && t->kind == SAI_LINKED_LEVER && t->link == link) useSai(s, nullptr);
  }
}

sai* findSaiNear(saiList* list, float x, float y) {
  if (!list) return nullptr;
  for (int i = 0; i < list->count && i < ROOM_SAI_MAX; i++) {
    sai& s = list->sais[i];
    // Returns the first sai in list order within reach, not the nearest. The limits are exclusive:
    // 19 pixels sideways is near, 20 is not.
    if (std::fabs(float(s.x) - x) < 20.0f && std::fabs(float(s.y) - y) < 10.0f) return &s;
  }
  return nullptr;
}

// Returns 0 when the use is refused and 1 otherwise, including uses that change nothing. useSai
// takes payment and counts the use for quests only on 1, so a new kind must return 0 wherever the
// user should keep the items.
int activateSai(sai* s, bicho* body) {
  if (!curRoom || !s) return 0;
  const saiType* type = typeOf(s);
  if (!type) return 0;
  const saiType& t = *type;
  user u{body, body ? playerOfBicho(body) : nullptr, body ? protaOfBicho(body) : nullptr};
  if (u.character) {
    // The placement's param2 names a key item, with 0 for none. Here the key only has to be in the
    // bag; useSai takes it after the activation succeeded. Users without a character are not
    // checked.
    const saiPlacement* p = placementOf(s);
    if (itemType* key = p ? itemById(p->param2) : nullptr; key && countItemsOfType(&u.character->items, key, -1, -1) <= 0) {
      wchar text[512];
      wformat(text, 512, u"%ls %ls", commonText(TEXT_YOU_NEED), itemTypeName(key));
      show(u, text, REFUSED_COLOUR);
      return 0;
    }
  }
  switch (t.kind) {
    case SAI_LINKED_LEVER: setState(s, 1); return 1;
    case SAI_CHEST: return useChest(s, u);
    case SAI_TORCH_SWITCH: return useTorchSwitch(s);
    case SAI_LAMP: return useLamp(s, u);
    case SAI_LEVER:
      setState(s, 1);
      theWorldMap.rooms[roomIndex(curRoom->x, curRoom->y, curRoom->z)].leverTrigger = 1;
      return 1;
    case SAI_SURVIVAL_SWITCH:
      setState(s, 1);
      setPairFlags(pvpCounters);
      return 1;
    case SAI_PORTAL: setState(s, 1); return 1;
    case SAI_CHALLENGE: {
      const saiPlacement* p = placementOf(s);
      // The placement's count is the challenge number from 1, so count 3 is index 2. A count of 0
      // or a lacking placement gives -1 and ends below.
      const int n = (p ? p->count : 0) - 1;
      // Only a locked challenge unlocks: an unlocked one stays, a done one keeps its points.
      if (n < 0 || n >= RETO_COUNT || retos.status[n] == RETO_UNLOCKED || retos.status[n] == RETO_DONE) return 1;
      if (!unlockReto(n)) return 1;
      s->state = 1;
      // Challenges have their texts 5 ids apart: with a textId of 100, index 2 shows text 110.
      notice(u.seat, t.textId + 5 * n);
      return 1;
    }
    case SAI_OFFERING_ALTAR: return useOffering(s, t, u);
    case SAI_MORPH_ALTAR: return u.body ? useMorphAltar(s, t, u) : 0;
    case SAI_FOUNTAIN: return useFountain(u);
    case SAI_MESSAGE:
      notice(u.seat, t.textId);
      setState(s, 1);
      return 1;
    case SAI_COUNTED_MESSAGE: {
      const saiPlacement* p = placementOf(s);
      // Count 1 shows textId itself and count 3 the text two further on.
      notice(u.seat, t.textId - 1 + (p ? p->count : 0));
      return 1;
    }
    case SAI_START_STATUE: return useStartStatue(s, t, u);
    case SAI_START_STATUE_SUMMON:
      useStartStatue(s, t, u);
      return useSummoningAltar(s, t, u, false);
    case SAI_TEAM_FLAG: return useTeamFlag(s, u);
    case SAI_READY_SWITCH: return useReadySwitch(s, u);
    case SAI_LEVEL_GATE: return useLevelGate(s, t, u);
    case SAI_LOCATION_TELEPORTER: {
      int rx, ry, rz, col, row;
      if (t.locationCode < 0 || t.locationCode >= LOCATION_MAX ||
          !findLocation(t.locationCode, &rx, &ry, &rz, &col, &row, 0))
        return 0;
      if (!u.body) return 1;
      const int x = 48 * col + 24, y = (5 * row + 5) * 16;
      soundAt(moveUser(u.body, rx, ry, rz, x, y), t.teleportSound, x, y);
      return 1;
    }
    case SAI_LEVEL_DOOR: {
      // The link is an offset in levels, so the user arrives in the room straight above or below
      // at the same x and y. An offset that leaves the map refuses the use.
      const int z = curRoom->z + t.link;
      if (z < 0 || z >= MAP_LEVELS) return 0;
      if (!u.body) return 1;
      const int x = int(u.body->x), y = int(u.body->y);
      soundAt(moveUser(u.body, curRoom->x, curRoom->y, z, x, y), t.teleportSound, x, y);
      return 1;
    }
    case SAI_BARRIER_SWITCH: return useBarrierSwitch(s);
    case SAI_CREATURE_REWARD: return useCreatureReward(s, t, u);
    case SAI_SUMMONING_ALTAR: return useSummoningAltar(s, t, u, true);
    case SAI_BELL: return useBell(s);
    case SAI_BOSS_GATE: return useBossGate(s);
    case SAI_TEAM_SELECTOR: return useTeamSelector(s, t, u);
    case SAI_QUEST_GIVER: return useQuestGiver(t, u);
    default: return 1;
  }
}

int useSai(sai* s, bicho* body) {
  // Type and index are taken before the activation, so the quest count and the price belong to the
  // sai as it was when used.
  const saiType* t = typeOf(s);
  const int32_t typeIndex = s ? s->type : -1;
  if (!activateSai(s, body)) return 0;
  prota* character = body ? protaOfBicho(body) : nullptr;
  if (!character || !t) return 1;
  countQuestSaiUse(&character->story.log, &saiTypes.records[typeIndex]);
  if (t->consumes == 1) {
    // Only the size of the id matters: -12 and 12 both consume item type 12.
    if (itemType* used = itemById(std::abs(t->consumedItemType)))
      consumeItemsOfType(&character->items, used, t->consumedQuantity);
  }
  const saiPlacement* p = placementOf(s);
  // One key goes with each successful use, on top of what the type itself consumes.
  if (itemType* key = p ? itemById(p->param2) : nullptr) consumeItemsOfType(&character->items, key, 1);
  return 1;
}

// ---- the per-step update ----

namespace {

bool isPlayerBody(const bicho* b) { return b && b->protaId != 0; }

void updateDeathZone(sai* s, const saiType& t) {
  // The zone starts at the left edge of the sai's cell and runs width cells to the right: x 72
  // with width 3 covers 48 to 192. In height it reaches just under 20 pixels either way.
  const int left = s->x - 24, right = s->x - 24 + 48 * t.width;
  const roomRecord& rec = theWorldMap.rooms[roomIndex(curRoom->x, curRoom->y, curRoom->z)];
  bool playerDied = false;
  for (int i = 0; i < roomCreatureCount(); i++) {
    bicho* b = roomCreature(i);
    // Creatures already dead or fallen are skipped, so a body lying in the zone does not set off
    // the notice and the waiting again at each step. Bosses are immune.
    if (b->hp <= 0 || b->state == BICHO_FALLEN || b->typeCopy.moveType == MOVE_TYPE_BOSS) continue;
    if (!(b->y > s->y - 20 && b->y < s->y + 20 && b->x > left && b->x < right)) continue;
    b->hp = 0;
    if (t.link == 1) recordFxFireBurst(curRegistro, b->x, b->y);
    if (isPlayerBody(b)) {
      playerDied = true;
      if (rec.settings5[4]) notice(playerOfBicho(b), rec.settings5[4]);
    }
  }
  if (!playerDied) return;
  int k = 0;
  for (int i = 0; i < roomCreatureCount(); i++) {
    bicho* b = roomCreature(i);
    if (!(b->typeCopy.behaviourFlags & BEHAVIOUR_BUSY_ON_PLAYER_DEATH)) continue;
    b->state = BICHO_BUSY;
    // The waits are staggered so the creatures do not resume in one step: the first gets 5.0, the
    // second 5.2 to 5.4, the third 5.4 to 5.6.
    b->stateTimer = 5.0f + 0.2f * float(k) + (k >= 1 ? randomFloat(0.2f) : 0.0f);
    k++;
  }
}

void updateBossGate(sai* s) {
  // State 0 waits with team 1 asleep, 1 is the fight, and -1 is won, on which nothing below acts.
  // A fight the players have left goes back to 0 with the room's creatures made anew.
  if (s->state == 0) {
    for (int i = 0; i < roomCreatureCount(); i++)
      if (roomCreature(i)->team == 1) roomCreature(i)->state = BICHO_ASLEEP;
    return;
  }
  if (s->state != 1) return;
  bool player = false, foe = false;
  for (int i = 0; i < roomCreatureCount(); i++) {
    player |= isPlayerBody(roomCreature(i));
    foe |= roomCreature(i)->team == 1;
  }
  // The room starts again only in its own step, after the creature pass: while it is being
  // built its creatures are not made yet.
  if (!player && rooms.updating == curRoom) {
    // The old creatures are released before the new set is made, so the room does not hold both.
    releaseRoomBichos(&curRoom->bichos);
    initRoomCreatures(curRoom, 1);
    setState(s, 0);
  } else if (player && !foe) {
    // Needs a player present: a room with neither players nor foes is started again instead of
    // counting as won.
    setState(s, -1);
  }
}

void updateBlowDoor(sai* s) {
  const hitZoneList& zones = curRoom->hitZones;
  for (int i = 0; i < zones.count; i++) {
    const hitZone& z = zones.zones[i];
    if (!((z.kind >= 1 && z.kind <= 5) || z.kind == 18)) continue;
    // The door is the 48 by 48 square above the sai's foot point. The blow must also come from a
    // player's creature that is still in this room; an owner that is gone gives null and is passed
    // over.
    if (!hitZoneOverlapsRect(&z, s->x - 24, s->y - 48, s->x + 24, s->y)) continue;
    const bicho* owner = getRoomBicho(&curRoom->bichos, z.ownerId, 0);
    if (!isPlayerBody(owner)) continue;
    // updateSais calls this only in state 0, so the door goes to 1 and is broken once.
    setState(s, s->state + 1);
    if (s->col >= 0 && s->col < ROOM_COLS && s->row >= 0 && s->row < ROOM_ROWS) {
      pieza& p = curRoom->terrain.piezas[s->col * ROOM_ROWS + s->row];
      // Only the low four bits are replaced here, and the rest of the pieza is kept. The two flags
      // must accompany each terrain change.
      p = (p & ~15u) | PIEZA_FLOOR;
      curRoom->terrainChanged = 1;
      curRoom->layersStale = 1;
      recordFxDebris(curRegistro, s->col, s->row, 1);
    }
    return;
  }
}

}  // namespace

void updateSais(saiList* list) {
  // Only the current room's list is accepted, because the handlers reach creatures, terrain and
  // placements through curRoom and would otherwise change the wrong room.
  if (!list || !curRoom || list != &curRoom->sais) return;
  for (int i = 0; i < list->count; i++) {
    sai* s = &list->sais[i];
    const saiType* t = typeOf(s);
    if (!t) continue;
    switch (t->kind) {
      case SAI_DEATH_ZONE: updateDeathZone(s, *t); break;
      case SAI_BELL: {
        bool asleep = false;
        for (int k = 0; k < roomCreatureCount(); k++) asleep |= roomCreature(k)->state == BICHO_BOSS_ASLEEP;
        // Written to the sai alone: the value is worked out afresh at each step, so the placement
        // need not keep it.
        s->state = asleep ? 0 : 1;
        break;
      }
      case SAI_BOSS_GATE: updateBossGate(s); break;
      case SAI_SURVIVAL_SWITCH:
        if (mp_mode == MP_MODE_SURVIVAL) s->state = pvpCounters.survivalPhase != 0 ? 1 : 0;
        break;
      case SAI_LEVER:
        // Raised again at each step while the lever is on, not just at the moment it is pulled.
        if (s->state == 1) theWorldMap.rooms[roomIndex(curRoom->x, curRoom->y, curRoom->z)].leverTrigger = 1;
        break;
      case SAI_BLOW_DOOR:
        if (s->state == 0) updateBlowDoor(s);
        break;
      default: break;
    }
  }
}

// ---- chunk 14 ----

void beginSaiSyncPass() {
  players.saiPass++;
  // New sais start with listedPass 0 from initSai, so pass number 0 is skipped when the counter
  // wraps; otherwise they would look listed already and be left out of the table.
  if (players.saiPass == 0) players.saiPass = 1;
  players.updateSaiCount = 0;
}

int writeSaiRecord(sai* s, int32_t index) {
  s->index = index;
  // Listing comes before the early return, so unchanged sais are recorded too. A sai written for
  // several players in one pass is listed only once.
  if (s->listedPass != players.saiPass) {
    if (players.updateSaiCount >= UPDATE_SAI_MAX) appError("increase updateSaiNum");
    s->listedPass = players.saiPass;
    players.updateSais[players.updateSaiCount++] = s;
  }
  // The last sent values are compared but not updated here. Other players' streams in the same
  // pass must see the same difference, so refreshSentSais stores them after the pass.
  if (!forceFullSync && s->index == s->lastSentIndex && s->state == s->lastSentState) return 0;
  syncBuffer* b = currentSyncBuffer;
  syncPutByte(b, uint8_t(index));
  syncPutShort(b, int16_t(s->type));
  syncPutInt(b, uint32_t(s->x));
  syncPutInt(b, uint32_t(s->y));
  // Only the low byte of the state travels: -1 goes out as 255.
  syncPutByte(b, uint8_t(s->state));
  syncPutInt(b, uint32_t(s->serial));
  syncPutByte(b, SYNC_RECORD_END);
  return 1;
}

int sendSaiUpdates(saiList* list) {
  syncBuffer* b = currentSyncBuffer;
  const int start = b->cursor;
  // Holds the place of the chunk's three header bytes, whose record count is known only after the
  // records are written. The cursor then goes back to fill them in and on to the end again.
  for (int i = 0; i < 3; i++) syncPutByte(b, 0);
  int written = 0;
  for (int i = 0; i < list->count; i++) written += writeSaiRecord(&list->sais[i], i);
  // With no record and an unchanged count the cursor is put back, so the chunk takes no space. A
  // changed count is sent even without records, so a shortened list is still reported.
  if (written == 0 && list->count == list->prevCount) {
    b->cursor = start;
    return 0;
  }
  const int end = b->cursor;
  b->cursor = start;
  syncPutByte(b, CHUNK_SAIS);
  syncPutByte(b, uint8_t(list->count));
  syncPutByte(b, uint8_t(written));
  b->cursor = end;
  return 1;
}

void refreshSentSais() {
  // To be called once all streams of the pass are written; sooner, the players still to be served
  // would miss the changes.
  for (int i = 0; i < players.updateSaiCount; i++) {
    sai* s = players.updateSais[i];
    s->lastSentIndex = s->index;
    s->lastSentState = s->state;
  }
  for (int i = 0; i < players.count; i++)
    if (room* r = roomOfPlayer(&players.seats[i])) r->sais.prevCount = r->sais.count;
  players.updateSaiCount = 0;
}

void setRoomLampsLit(bool lit) {
  if (!curRoom) return;
  for (int i = 0; i < curRoom->sais.count; i++) {
    sai& lamp = curRoom->sais.sais[i];
    // Only state 1 counts as lit here. A lamp in state 2, lit by the torch switches, goes to 1
    // when lighting and is left alone when putting out.
    if (saiTypeKind(lamp.type) != SAI_LAMP || (lamp.state == 1) == lit) continue;
    setState(&lamp, lit ? 1 : 0);
    if (lit) recordFxStarBurst(curRegistro, lamp.x, lamp.y - 32);
  }
}

void switchRoomLamps(int putOut) {
  if (!curRoom) return;
  // Decided before the loop, which changes the very states it depends on. With two of three lamps
  // lit, a call with putOut set lights the third, and the next such call puts out all three.
  const bool putThemOut = putOut && allLampsLit(curRoom);
  for (int i = 0; i < curRoom->sais.count; i++) {
    sai& lamp = curRoom->sais.sais[i];
    if (saiTypeKind(lamp.type) != SAI_LAMP) continue;
    if (putThemOut) {
      setState(&lamp, 0);
    } else if (lamp.state != 1) {
      setState(&lamp, 1);
      recordFxStarBurst(curRegistro, lamp.x, lamp.y - 32);
    }
  }
}
