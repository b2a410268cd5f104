// Effect application: the action of every effect id on its creature and the visual of the
// magia tables, the random effect, the summon, and the use of an item's effect on a target.
#include "game/rules/creatures/hit_effect.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/core/random.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/creatures/creature_services.h"
#include "game/rules/creatures/hit_pass.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/humanoid.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/room_moves.h"
#include "game/rules/creatures/spell_impact.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/characters/history.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/base/game_state.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/sais.h"
#include "game/rules/world/room_edit.h"
#include "game/rules/world/world_map.h"

namespace {

// Duration handed to applyStatusEffect for effects meant to stay. It is an ordinary long time to
// this code, not a special value.
constexpr float PERMANENT = 9999.0f;
constexpr int32_t STYLE_TIMED = 3;
constexpr uint32_t YELLOW = 0xFFFF00, GREEN = 0x00FF00, WHITE = 0xFFFFFF, GREY_TEXT = 0xD5B5B5;
constexpr uint32_t COMPANION_BLUE = 0x4180FF, DASH_BLUE = 0x05A2EB, DASH_GOLD = 0xB5AA01;
constexpr int SOUND_FIELD_TELEPORT = 49, SOUND_FIELD_TRANSFORM = 10;
constexpr int32_t TEXT_ALONE_ONLY = 1063, TEXT_PLASTIC = 411, TEXT_BLESSING = 623, TEXT_SUMMON_LOST = 812;
constexpr int32_t ITEM_PLASTIC_HAMMER = 901, ITEM_TUTU = 4061, ITEM_AREA_SOUND = 2072;
constexpr int32_t SPELL_FLAG_PROTECTED = 1 << 12;
constexpr int32_t ITEM_FLAG_INTO_BAG = 1 << 16;
constexpr uint32_t TYPE_FLAG_FIREPROOF = 1u << 14;
constexpr uint32_t TYPE_FLAG_FREE_SUMMON = 1u << 10;
constexpr uint32_t BEHAVIOUR_UNCONVERTIBLE = 1u << 11;
constexpr uint32_t BEHAVIOUR_UNLIMITED_SUMMONS = 1u << 12;
// All three bits are read in applyItemAttack: the first scales both parameters by the user's
// skills and allows a critical, the second rules that critical out, and the third stretches p2 on
// its own.
constexpr int32_t FLIGHT_SKILL_SCALED = 1 << 24, FLIGHT_NO_CRITICAL = 1 << 25, FLIGHT_SCALED_TIME = 1 << 26;
constexpr int32_t STAT_EFFECT_TIME = 17, STAT_SKELETONS = 24;
constexpr int SKILL_NECROMANCY = 14;
constexpr int MONSTER_SKELETON = 6, MONSTER_GHOST = 11;
constexpr int32_t ZONE_SOURCE_AREA = 2;
constexpr int32_t CLASS_CLOTHES = 256;
constexpr float REHIT = 0.4f;

// An id outside the slot table counts as off, so callers can ask about any id without reading past
// effectTimer.
bool on(const bicho* b, int e) { return e >= 0 && e < BICHO_EFFECT_SLOTS && b->effectTimer[e] != 0.0f; }
// The slot is not range checked here, so callers first ask on() for the same slot. The recount
// keeps the number of active effects in step with the timers.
void endEffect(bicho* b, int e) {
  b->effectTimer[e] = 0;
  countActiveEffects(b);
  b->forceSync = 1;
}
// The parameters swap places: p2 is the duration and p1 the strength. Effect 1 with p1 = 4 and p2
// = 15 therefore runs for 15 at strength 4. Ids without a slot are ignored.
void start(bicho* b, int32_t id, int32_t p1, int32_t p2) {
  if (id >= 0 && id < BICHO_EFFECT_SLOTS) applyStatusEffect(b, id, float(p2), p1);
}
bool single() { return gameMode == 0; }
// Resets the creature's AI only in game mode 0; effects that must interrupt it in every mode call
// resetAi directly.
void aiSingle(bicho* b) {
  if (single()) resetAi(b);
}
bool isBoss(const bicho* b) { return b->typeCopy.moveType == MOVE_TYPE_BOSS; }
// Converting a float that does not fit an integer is undefined in C++, so anything beyond ten
// million either way becomes 0. NaN fails both comparisons and becomes 0 too.
int32_t px(float v) { return v > -1.0e7f && v < 1.0e7f ? int32_t(v) : 0; }
uint32_t colourOf(int id) { return id >= 0 && id < MAGIA_KINDS ? uint32_t(magiaBlock.effectColour[id]) : 0; }

// The strength fades in step with the time left: strength 30 with 5 of 15 remaining gives 10. A
// slot with no duration gives 0, which also avoids the division by zero.
float effectPower(const bicho* b, int e) {
  return b->effectDuration[e] > 0 ? b->effectTimer[e] / b->effectDuration[e] * float(b->effectStrength[e]) : 0.0f;
}

// The type's box centre is an offset, so the result follows the creature's current position.
// Called after a move, it gives the new place.
void centreOf(const bicho* b, float* x, float* y) {
  float cx = 0, cy = 0;
  bichoTypeHitBoxCentre(&b->typeCopy, &cx, &cy);
  *x = b->x + cx;
  *y = b->y + cy;
}

// Sound ids of 0 or less mean silence, so callers can pass an item type's sound unchecked.
void queueAt(int32_t soundId, float x, float y) {
  if (curSoundEvents && soundId > 0) queueSoundEvent(curSoundEvents, soundId, px(x), px(y), 0);
}

int32_t itemTypeSound(int32_t typeId) {
  const itemType* t = findItemType(typeId);
  return t ? t->hitSound : 0;
}

// Gives null for id 0, without a current room list, or when the lookup finds nothing, so every
// user of an owner or target has to test the result.
bicho* roomBicho(uint32_t id) {
  if (!id || !currentRoomBichos) return nullptr;
  return getRoomBicho(currentRoomBichos, id, 0);
}

int regionAt(const bicho* b, int32_t x, int32_t y) {
  return b->roomTerrain ? tileTypeAtPixel(*b->roomTerrain, x, y) : 0;
}

// A spot a creature may stand on: the tile under the feet is solid and the one above it free.
bool floorTop(const bicho* b, int32_t x, int32_t y) {
  // The bounds keep the tile indexes inside 63 columns and 32 rows, and y of at least 16 keeps the
  // row from going negative. Feet at y = 80 ask about row 4, which spans 64 to 79.
  if (!b->roomTerrain || x < 0 || x > 1007 || y < 16 || y > 511) return false;
  return isTileTop(*b->roomTerrain, x / 16, (y - 16) / 16) != 0;
}

// Draws at the creature's present position, so it has to run before placeAt to mark the spot being
// left.
void teleportFx(const bicho* b) {
  float cx, cy;
  centreOf(b, &cx, &cy);
  recordFxRing(curRegistro, cx, cy, 0, YELLOW, 2.0f);
  recordFxBichoFlash(curRegistro, cx, cy, b->uniqueId, YELLOW);
  recordFxHitStars(curRegistro, cx, cy, b->uniqueId, YELLOW);
}

// The anchor moves along with the position, so the two do not drift apart. Setting forceSync and
// clearing lastSentState marks the creature to be sent again after the jump.
void placeAt(bicho* b, float x, float y) {
  b->x = b->anchorX = x;
  b->y = b->anchorY = y;
  b->sprite.setPos(b->x, b->y);
  b->forceSync = 1;
  b->lastSentState = -1;
}

// Up to 50 random floor spots of the creature's region; accept chooses among them.
template <typename Accept>
bool randomFloorSpot(bicho* b, Accept accept) {
  for (int i = 0; i < 50; i++) {
    // Gives the middle of a column from 1 to 19, that is x from 72 to 936 in steps of 48. The y
    // below it is the bottom edge of a row of cells, from 80 to 480.
    int32_t x = 72 + 48 * rnd(19);
    int32_t y = 80 * (1 + rnd(6));
    if (!floorTop(b, x, y) || regionAt(b, x, y) != b->region || !accept(x, y)) continue;
    // The flash comes before the move so that it shows at the old place. When all 50 tries fail,
    // the creature stays untouched and the result is false.
    teleportFx(b);
    placeAt(b, float(x), float(y));
    return true;
  }
  return false;
}

bool passable(const bicho* b, int32_t x, int32_t y) {
  if (!b->roomTerrain) return false;
  // The row is taken from y - 1 because feet on a cell's bottom edge still belong to that cell: y
  // = 160 gives row 1, where 160 / 80 would give row 2.
  int32_t col = x / 48, row = (y - 1) / 80;
  if (col < 0 || col > 20 || row < 0 || row > 5) return false;
  int kind = piezaKind(piezaAt(b->roomTerrain->piezas, col, row));
  return kind != PIEZA_WALL && kind != PIEZA_PILLAR;
}

// Cell by cell in the facing while the pieza lets it pass; the x reached.
float walkCells(const bicho* b, float limitLeft, float limitRight, float maxDistance) {
  // Moves in whole cells of 48, so the offset within the cell is kept. From x = 120 facing right
  // with a maximum distance of 100 it accepts 168 and 216, refuses 264 as 144 away, and returns
  // 216. A distance of 0 leaves x where it was.
  float x = b->x;
  const float step = 48.0f * float(b->facing >= 0 ? 1 : -1);
  for (int i = 0; i < 21; i++) {
    float next = x + step;
    if (next < limitLeft || next > limitRight || std::fabs(next - b->x) > maxDistance) break;
    if (!passable(b, px(next), px(b->y))) break;
    x = next;
  }
  return x;
}

// Builds a one-hit zone the size of the creature's own box. It is not put in curHitZones: callers
// pass it straight to bossHit, so the damage is done by the time that call returns.
hitZone selfZone(const bicho* b, int32_t damage, int32_t kind, int32_t source, uint32_t ownerId) {
  hitZone z{};
  z.left = b->boxLeft;
  z.top = b->boxTop;
  z.right = b->boxRight;
  z.bottom = b->boxBottom;
  z.damage = damage;
  z.kind = kind;
  z.hitsLeft = 1;
  z.ownerId = ownerId;
  z.side = 3;
  z.source = source;
  z.direction = b->facing;
  return z;
}

// Unlike selfZone, this registers the zone in curHitZones. Its owner is b, the creature carrying
// the effect, not the ownerId that runAction received.
void addAreaZone(bicho* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t damage, int32_t kind,
                 int32_t effect, int32_t e1, int32_t e2, int32_t sound) {
  if (!curHitZones) return;
  addHitZone(curHitZones, nextHitZoneId(curHitZones), x1, y1, x2, y2, damage, kind, effect, e1, e2, REHIT,
             AREA_HITS, b->uniqueId, ZONE_SOURCE_AREA, b->facing, 0, b->region, sound, 0);
}

// A held or worn item becomes a harmless stand-in of the named type, keeping who owns it; the
// original goes to the morphed items. False when nothing could be changed.
bool morphItem(bicho* b, item* it, const char* typeName, int32_t keepId) {
  if (!it || !it->type) return false;
  // An item that already has the wanted type counts as success, so the caller still carries out
  // what follows, such as clearing the attack damage in effect 209.
  if (it->type->id == keepId) return true;
  if (it->type->spellFlags & SPELL_FLAG_PROTECTED) return false;
  // The original has to be stored first, because initItem below rewrites this same item in place.
  addToItemList(&morphedItems, it, 0);
  // These three fields are saved across initItem and put back afterwards, so the changed item
  // keeps its identity, its brought quantity and its owner.
  int32_t instance = it->instanceId, brought = it->broughtQuantity;
  uint32_t owner = it->owner;
  initItem(it, findItemTypeByName(typeName), it->x, it->y);
  it->instanceId = instance;
  it->broughtQuantity = brought;
  it->owner = owner;
  it->state = ITEM_WORN;
  b->forceSync = 1;
  queueAt(gameSound.named[SOUND_FIELD_TRANSFORM], b->x, b->y);
  recordFxFloatingText(curRegistro, TEXT_PLASTIC, px(b->x), b->boxTop, GREY_TEXT);
  return true;
}

void teleportToRoom(bicho* b, int32_t rx, int32_t ry, int32_t rz, float x, float y) {
  int32_t oldRoom = b->roomIndex, oldRegion = b->region;
  // A room index outside the table gives null here, and that forces the move to the target room.
  room* here = b->roomIndex >= 0 && b->roomIndex < rooms.count ? &rooms.slots[b->roomIndex] : nullptr;
  if (!here || here->x != rx || here->y != ry || here->z != rz) moveBichoToRoom(b, rx, ry, rz);
  placeAt(b, x, y);
  // The region is read after placeAt because it depends on the new position. The sound below plays
  // only if room or region really changed, so a hop within one region makes no teleport sound.
  if (b->roomTerrain) b->region = tileTypeAtPixel(*b->roomTerrain, px(b->x), px(b->y));
  if (b->roomIndex != oldRoom || b->region != oldRegion) queueAt(gameSound.named[SOUND_FIELD_TELEPORT], b->x, b->y);
}

// The map's quest giver (a sai placement of kind 7) of the quest: its room and cell.
bool findQuestGiver(int32_t questId, int32_t* rx, int32_t* ry, int32_t* rz, int32_t* col, int32_t* row) {
  // The list index packs the room as (x * MAP_ROOMS_Y + y) * MAP_LEVELS + z, which the divisions
  // below undo. The output values are written only when the result is true.
  for (int i = 0; i < MAP_ROOM_COUNT; i++) {
    const saiPlacementList& list = theWorldMap.sais[i];
    for (int k = 0; k < list.count; k++) {
      const saiPlacement& s = list.items[k];
      if (saiTypeKind(s.type) != SAI_QUEST_GIVER || saiTypes.records[s.type].link != questId) continue;
      *rz = i % MAP_LEVELS;
      *ry = (i / MAP_LEVELS) % MAP_ROOMS_Y;
      *rx = i / MAP_LEVELS / MAP_ROOMS_Y;
      *col = s.col;
      *row = s.row;
      return true;
    }
  }
  return false;
}

// A player's character goes to a capture flag of its team anywhere in the map: a player of team
// 2 to one team 2 holds, any other to one team 1 holds or nobody does; picked at random.
void teleportToTeamFlag(bicho* b, const prota* p) {
  const player* seat = playerOfBicho(b);
  if (!p || !seat) return;
  auto ours = [&](const saiPlacement& s) {
    if (saiTypeKind(s.type) != SAI_TEAM_FLAG) return false;
    return seat->team == 2 ? s.state == 2 : s.state == 0 || s.state == 1;
  };
  // First pass: count the fitting flags so that one draw gives each the same chance. The second
  // pass applies the same test in the same order, so the drawn number meets a flag.
  int found = 0;
  for (int i = 0; i < MAP_ROOM_COUNT; i++)
    for (int k = 0; k < theWorldMap.sais[i].count && theWorldMap.sais[i].items; k++) found += ours(theWorldMap.sais[i].items[k]);
  if (found == 0) return;
  int pick = rnd(found);
  for (int i = 0; i < MAP_ROOM_COUNT; i++) {
    const saiPlacementList& list = theWorldMap.sais[i];
    for (int k = 0; k < list.count && list.items; k++) {
      const saiPlacement& s = list.items[k];
      // The pick is only counted down on fitting flags, because the test on its left stops
      // evaluation for the others. A pick of 2 skips two of them and takes the third.
      if (!ours(s) || pick-- > 0) continue;
      // The debris where it stood; the teleport's sound comes with the move.
      recordFxDebris(curRegistro, px(b->x), px(b->y), 3);
      // The cell becomes a standing point: the middle of its column and its bottom edge. Column 3,
      // row 1 gives x = 168 and y = 160.
      teleportToRoom(b, i / MAP_LEVELS / MAP_ROOMS_Y, (i / MAP_LEVELS) % MAP_ROOMS_Y, i % MAP_LEVELS,
                     float(s.col * 48 + 24), float((s.row + 1) * 80));
      return;
    }
  }
}

void summon(bicho* b, int32_t p1) {
  int32_t typeIndex = p1;
  // With -1 the creature summons the kind named in its own type, matched without regard to case,
  // and its summonCount goes up. Any other value is used directly as an index into bichoTypes.
  if (p1 == -1) {
    if (b->typeCopy.spawnTypeName[0] == 0) return;
    typeIndex = -1;
    for (int i = 0; i < bichoTypes.count; i++)
      if (strcasecmp(bichoTypes.records[i].name, b->typeCopy.spawnTypeName) == 0) {
        typeIndex = i;
        break;
      }
    if (typeIndex < 0) return;
    b->summonCount++;
  }
  if (typeIndex < 0 || typeIndex >= bichoTypes.count) return;
  bicho* s = allocBicho(&bichoPool);
  if (!s) return;
  const bichoType& t = bichoTypes.records[typeIndex];
  roomBichoList* list = currentRoomBichos;
  // Limits creatures of one type in the room, unless the type lifts the limit. Only those of team
  // 0 count; when three or more exist, the first in the list loses its hp to make room.
  if (list && !(t.behaviourFlags & BEHAVIOUR_UNLIMITED_SUMMONS)) {
    int same = 0;
    bicho* first = nullptr;
    for (int i = 0; i < list->count; i++) {
      bicho* c = list->bichos[i];
      // Compares against the shared type record by address, so changes to a creature's own
      // typeCopy do not affect the count.
      if (c->type != &t || c->team != 0) continue;
      if (!first) first = c;
      same++;
    }
    if (same >= 3 && first) {
      first->hp = 0;
      recordFxFloatingText(curRegistro, TEXT_SUMMON_LOST, px(first->x), first->boxTop, GREY_TEXT);
    }
  }
  float x = b->x, y = b->y;
  const int dir = b->facing >= 0 ? 1 : -1;
  // Looks for footing from 32 pixels ahead back towards the summoner: at x = 100 facing right it
  // tries 132, 128 and so on down to 100. The first column with a solid tile and a free one above
  // wins; otherwise the summoner's own position is used.
  for (int d = 32; d >= 0; d -= 4) {
    float cx = b->x + float(dir * d);
    if (b->roomTerrain && cx >= 0 && cx < 1008) {
      int32_t col = px(cx) / 16, row = (px(b->y) - 16) / 16;
      if (firstSolidTileInRange(*b->roomTerrain, col, row, col, row) && !firstSolidTileInRange(*b->roomTerrain, col, row - 1, col, row - 1)) {
        x = cx;
        break;
      }
    }
  }
  initBicho(s, typeIndex, x, y);
  // A type whose own team is 3 keeps the team initBicho gave it; others join the summoner.
  if (s->typeCopy.team != 3) s->team = b->team;
  s->summonerId = b->uniqueId;
  s->facing = b->facing;
  if (s->typeCopy.bodyClass == 13 && s->facing < 0) s->vx = -s->vx;
  if (s->typeCopy.bodyClass == BODY_FIXED) s->y -= 20;
  // summonerId is set for every summon, while masterId, which other effects here use to find a
  // master's followers, is left out for free summons.
  if (!(s->typeCopy.typeFlags & TYPE_FLAG_FREE_SUMMON)) s->masterId = b->uniqueId;
  s->roomTerrain = b->roomTerrain;
  int32_t col = px(s->x) / 48, row = px(s->y) / 80;
  bool inRock = s->roomTerrain && col >= 0 && col < ROOM_COLS && row >= 0 && row < ROOM_ROWS &&
                piezaKind(piezaAt(s->roomTerrain->piezas, col, row)) == PIEZA_WALL;
  // This kind, when it appears inside a wall pieza, spends its first second busy emerging, with
  // dirt. Everything else appears at once amid eight puffs scattered over its hit box.
  if (s->typeCopy.intParam296 == 8 && inRock) {
    s->state = BICHO_BUSY;
    s->stateTimer = 1.0f;
    s->gestureCode = 14;
    s->busyKind = BUSY_EMERGING;
    recordFxDirt(curRegistro, px(s->x), px(s->y), 0);
  } else {
    int32_t l = 0, tp = 0, r = 0, bt = 0;
    bichoTypeHitBox(&s->typeCopy, px(s->x), px(s->y), &l, &tp, &r, &bt);
    for (int i = 0; i < 8; i++)
      recordFxPuff(curRegistro, float(l + rnd(r - l + 1)), float(tp + rnd(bt - tp + 1)), WHITE, 1.0f, 1.0f,
                   0.05f * float(i));
  }
  // The slot came from the pool, so if there is no room list or the room refuses the creature it
  // must go back, or the slot would stay taken.
  if (!list || !addBichoToRoom(list, s, b->roomIndex, 0)) freeBicho(&bichoPool, s);
}

// Coins thrown up out of a creature at (x, y).
item* dropCoins(float x, float y, int32_t quantity, float vy) {
  // Returns null when there is no item list or less than one coin to give, so callers must test
  // before touching the result.
  if (!curRoomItems || quantity < 1) return nullptr;
  item* it = giveItemByName(curRoomItems, "coin", x, y, quantity);
  if (it) {
    it->state = ITEM_FALLING;
    it->vy = vy;
  }
  return it;
}

void resetSkills(prota* p) {
  for (int s = 0; s < PROTA_SKILLS; s++) {
    int32_t level = skillLevel(p, s);
    // Only levels 1 to 98 are refunded; values outside stay as they are. Skills 0 to 11 fall back
    // to 1 and the rest to 0: skill 3 at level 20 returns 19 points, skill 14 at level 20 returns
    // all 20.
    if (level < 1 || level > 98) continue;
    int32_t base = s <= 11 ? 1 : 0;
    setSkillLevel(p, s, base);
    addSkillPoints(p, level - base);
  }
  computeProtaStats(p);
  for (int i = 0; i < p->items.count; i++) {
    item& it = p->items.items[i];
    // Worn items that ask for more than the character's level are put back among the carried ones.
    // This runs after the stats have been computed anew.
    if (it.state == ITEM_WORN && it.type && itemTypeRequiredLevel(it.type) > protaLevel(p)) it.state = ITEM_CARRIED;
  }
  if (p->creature) markBichoPlayerChanged(p->creature);
}

void dash(bicho* b, int32_t id, int32_t p1, int32_t p2, const prota* p) {
  float startX = b->x;
  // p2 is the longest distance, with negative values taken as 0. The limits 28 and 980 keep the
  // creature off the room's edges.
  float endX = walkCells(b, 28, 980, float(p2 > 0 ? p2 : 0));
  uint32_t colour = id == 266 ? DASH_GOLD : DASH_BLUE;
  recordFxSlashSweepWide(curRegistro, px(startX), px(endX), px(b->y), b->facing, colour);
  // Dashing left ends at the smaller x, so the ends are sorted for the zone's left and right.
  int32_t left = px(startX < endX ? startX : endX), right = px(startX < endX ? endX : startX);
  int32_t top = b->boxTop, bottom = b->boxBottom - 16;
  int32_t sound = b->heldItem && b->heldItem->type ? b->heldItem->type->hitSound : 0;
  if (id == 249) {
    // Effect 249 deals damage, raised for players by the skill that matches the held weapon: p1 =
    // 40 with skill 50 gives 60. Effect 266 deals none and only spreads effect 64 along the path.
    int32_t damage = p1;
    if (p && b->heldItem && b->heldItem->type)
      damage += damage * skillOfDamageClass(p, b->heldItem->type->damageClass) / 100;
    addAreaZone(b, left, top, right, bottom, damage, 5, 41, 75, 3, sound);
  } else {
    addAreaZone(b, left, top, right, bottom, 0, 5, 64, 0, 15, sound);
  }
  placeAt(b, endX, b->y);
  b->castSound = sound;
}

// The action of one id; false when a guarding slot refused it (*guard names the slot).
void runAction(bicho* b, int32_t id, int32_t p1, int32_t p2, uint32_t ownerId, prota* p, int* guard) {
  // Writes the protecting slot into *guard so that recordVisual can show it. A set guard does not
  // always mean refusal: effects 212, 221 and 228 also set it when a slot merely lowers the
  // damage.
  auto refusedBy = [&](int slot) {
    if (!on(b, slot)) return false;
    *guard = slot;
    return true;
  };
  // The owner is null when the id is 0 or the owner is not among this room's creatures; effects
  // that need it then do nothing.
  bicho* owner = roomBicho(ownerId);
  float cx, cy;
  centreOf(b, &cx, &cy);
  switch (id) {
    case 1: case 2: case 3: case 4:
      if (refusedBy(16)) return;
      start(b, id, p1, p2);
      aiSingle(b);
      return;
    case 5: case 6: case 7: case 8: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 18:
    case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 28: case 31: case 44: case 45:
    case 46: case 49: case 50: case 51: case 53: case 54: case 55: case 57: case 59: case 60: case 64: case 65:
    case 66: case 69: case 70: case 74: case 78: case 81: case 83: case 85: case 86: case 87: case 88: case 90:
    case 91: case 93: case 94: case 95: case 96: case 97: case 101: case 102:
      start(b, id, p1, p2);
      aiSingle(b);
      return;
    case 9:
      // A second use switches the effect off. The timer is cut to a sliver rather than zeroed, so
      // the slot still counts as on until the remainder runs out.
      if (on(b, 9)) b->effectTimer[9] = 0.001f;
      else start(b, 9, p1, p2);
      return;
    case 17:
      // Slot 17 protects against 40 and 41, so it ends those already running before it starts. It
      // is also the slot that refuses most teleports and the shove of effect 243.
      if (on(b, 40)) endEffect(b, 40);
      if (on(b, 41)) endEffect(b, 41);
      start(b, 17, p1, p2);
      resetAi(b);
      return;
    // The strength comes from the player's own skill in the matching damage class, and p1 is
    // ignored. Creatures without a character get nothing.
    case 29: case 39: case 80: {
      if (!p) return;
      int32_t cls = id == 29 ? 6 : id == 39 ? 1 : 3;
      start(b, id, skillOfDamageClass(p, cls), p2);
      return;
    }
    case 30: {
      // Transforms creatures only, not players' characters. The carried item is dropped into the
      // room first, so that the transformation does not swallow it.
      if (b->protaId) return;
      if (refusedBy(14)) return;
      if (b->carriedItem.type && curRoomItems) {
        itemAdd(curRoomItems, &b->carriedItem, b->x, b->y, -1);
        b->carriedItem = item{};
      }
      // Initialising the creature as another type rewrites its record, so room, region and terrain
      // are kept aside and put back. Without them it would no longer know where it stands.
      float x = b->x, y = b->y;
      int32_t roomIndex = b->roomIndex, region = b->region;
      ::roomTerrain* terrain = b->roomTerrain;
      initBichoByName(b, "gallina", x, y);
      b->team = 1;
      b->roomIndex = roomIndex;
      b->region = region;
      b->roomTerrain = terrain;
      b->lastSentState = -1;
      b->forceSync = 1;
      return;
    }
    case 32:
      if (refusedBy(15) || b->typeCopy.monsterKind == MONSTER_SKELETON) return;
      start(b, 32, 0, p2);
      // A cast in progress is broken off, and the attack phase is cleared as well.
      if (b->state == BICHO_CASTING) b->state = BICHO_IDLE;
      b->attackPhase = 0;
      resetAi(b);
      return;
    case 33: case 34: case 35: case 36: case 37: case 38:
      // Here p1 is the highest strength, not the starting one. With p1 = 3, repeated uses give 1,
      // 2 and 3; a fourth only shows the text and does not renew the time.
      if (!on(b, id)) start(b, id, 1, p2);
      else if (b->effectStrength[id] < p1) start(b, id, b->effectStrength[id] + 1, p2);
      recordFxFloatingText(curRegistro, TEXT_BLESSING + b->effectStrength[id], px(b->x), b->boxTop, WHITE);
      return;
    case 40: case 41:
      if (refusedBy(17)) return;
      if (id == 40) {
        start(b, 40, 0, p2);
        resetAi(b);
      } else {
        start(b, 41, p1, p2);
        aiSingle(b);
      }
      return;
    case 47: case 48: case 52:
      if (refusedBy(15)) return;
      start(b, id, 0, p2);
      if (id != 52) resetAi(b);
      // Effect 48 turns the creature away from its owner: standing to the left of it, b faces
      // left, and its speed takes the same sign.
      if (id == 48 && owner) {
        b->facing = b->x < owner->x ? -1 : 1;
        b->vx = std::fabs(b->vx) * float(b->facing);
      }
      return;
    case 56:
      start(b, 56, p1, p2);
      resetAi(b);
      return;
    case 58:
      recordFxBichoSparkle(curRegistro, b->uniqueId, YELLOW);
      for (int s = 1; s <= 4; s++) b->effectTimer[s] /= 2;
      return;
    case 72: {
      // Burning again on top of a running 72 adds what is left of it, at most 60, to the new
      // strength.
      if (on(b, 72)) {
        float power = effectPower(b, 72);
        p1 += int32_t(power > 60 ? 60 : power);
      }
      // A running 73 absorbs the fire. With p1 = 40 against strength 50 at half its time, the coat
      // is worth 25: it ends and 15 goes on to burn. A coat of at least p1 only loses that much
      // strength, and no fire starts.
      if (on(b, 73)) {
        float coat = effectPower(b, 73);
        if (coat > 80) coat = 80;
        if (coat >= float(p1)) {
          b->effectStrength[73] -= p1;
          return;
        }
        p1 -= int32_t(coat);
        endEffect(b, 73);
      }
      // The cap of 60 applies after both adjustments. A fireproof type does not burn, but the
      // exchange with slot 73 above has already taken place.
      if (!(b->typeCopy.typeFlags & TYPE_FLAG_FIREPROOF)) start(b, 72, p1 < 60 ? p1 : 60, p2);
      aiSingle(b);
      return;
    }
    case 73: {
      // The mirror of effect 72: leftover strength of up to 80 is added, then running fire is
      // weighed against the result. If the fire is at least as strong it only loses p1 and 73 does
      // not start; otherwise it goes out and the rest becomes the new strength.
      if (on(b, 73)) {
        float power = effectPower(b, 73);
        p1 += int32_t(power > 80 ? 80 : power);
      }
      if (on(b, 72)) {
        float burning = effectPower(b, 72);
        if (burning >= float(p1)) {
          b->effectStrength[72] -= p1;
          return;
        }
        p1 -= int32_t(burning);
        endEffect(b, 72);
      }
      start(b, 73, p1, p2);
      aiSingle(b);
      return;
    }
    case 76:
      // The strength slot carries the owner's team number here, not a magnitude.
      if (owner) applyStatusEffect(b, 76, PERMANENT, owner->team);
      return;
    case 77:
      applyStatusEffect(b, 77, PERMANENT, p1);
      damageBichoFloat(b, b->hp / 2, STYLE_TIMED, 1, 0);
      return;
    case 82: case 84: {
      roomBichoList* list = currentRoomBichos;
      if (list) {
        // Each creature takes the effect itself once; handing it on through this function would
        // pass it on again from every one of them.
        uint32_t ids[ROOM_BICHO_MAX];
        int n = 0;
        for (int i = 0; i < list->count; i++) ids[n++] = list->bichos[i]->uniqueId;
        for (int i = 0; i < n; i++) {
          bicho* c = getRoomBicho(list, ids[i], 0);
          // An id may no longer resolve by the time its turn comes, and only creatures in the same
          // region as b are affected. Effect 84 is further limited to skeletons and ghosts.
          if (!c || c->region != b->region) continue;
          int kind = c->typeCopy.monsterKind;
          if (id == 84 && kind != MONSTER_SKELETON && kind != MONSTER_GHOST) continue;
          start(c, id, p1, p2);
          if (id == 82) resetAi(c);
          else aiSingle(c);
        }
      }
      recordFxRingBurst(curRegistro, px(b->x), px(b->y), 0);
      return;
    }
    case 98:
      start(b, 98, p1, p2);
      b->essenceDropTimer = float(p2);
      return;
    case 200:
      if (refusedBy(17)) return;
      randomFloorSpot(b, [](int32_t, int32_t) { return true; });
      return;
    case 201: {
      // In game mode 0 this travel is refused when more than one character is playing; the player
      // gets a message instead.
      if (single() && protas.count > 1) {
        player* seat = p ? findPlayerOfProta(p) : nullptr;
        if (seat) queueMessageId(seat->queue, TEXT_ALONE_ONLY);
        return;
      }
      if (refusedBy(17) || !p) return;
      if (p1 < 0 || p1 >= LOCATION_MAX) return;
      const locationTable& loc = theWorldMap.locations;
      teleportToRoom(b, loc.x[p1], loc.y[p1], loc.z[p1], float(loc.col[p1] * 48 + 24), float((loc.row[p1] + 1) * 80));
      return;
    }
    case 203:
      if (p) resetSkills(p);
      return;
    case 204:
      for (int s = 1; s <= 4; s++)
        if (on(b, s)) b->effectTimer[s] = 0.01f;
      return;
    case 205:
      healBicho(b, float(p1));
      recordFxBichoSparkle(curRegistro, b->uniqueId, GREEN);
      b->forceSync = 1;
      return;
    case 206:
      recordFxBichoSparkle(curRegistro, b->uniqueId, GREEN);
      b->hp = float(b->maxHp);
      return;
    case 207:
      if (!p) return;
      addSkillPoints(p, p1);
      recordFxLevelUp(curRegistro, b->uniqueId);
      return;
    case 209:
      if (refusedBy(14) || !b->heldItem || !b->heldItem->type) return;
      // The damage is cleared only when the weapon really changed or already was the hammer. It is
      // cleared in the creature's own copy of its type, so others of the kind keep theirs.
      if (!morphItem(b, b->heldItem, "martillo de plastico", ITEM_PLASTIC_HAMMER)) return;
      b->typeCopy.attackDamageSingle = 0;
      return;
    case 210: {
      if (refusedBy(17) || !owner) return;
      float dx = b->x - owner->x, dy = b->y - owner->y;
      // Squared distances are enough for the comparison. Only spots farther from the owner than
      // the present one are accepted, so this effect does not bring the creature closer.
      float now = dx * dx + dy * dy;
      randomFloorSpot(b, [&](int32_t x, int32_t y) {
        float ex = float(x) - owner->x, ey = float(y) - owner->y;
        return ex * ex + ey * ey > now;
      });
      return;
    }
    case 211: {
      if (refusedBy(17) || !owner) return;
      int dir = owner->facing >= 0 ? 1 : -1;
      // Rounds the owner's height down to a cell edge: y = 170 gives 160. The tries land 20 to 59
      // pixels in front of the owner, and if none has footing the creature stays.
      int32_t y = (px(owner->y) / 80) * 80;
      for (int i = 0; i < 50; i++) {
        int32_t x = px(owner->x) + dir * (20 + rnd(40));
        if (!floorTop(b, x, y)) continue;
        teleportFx(b);
        placeAt(b, float(x), float(y));
        break;
      }
      return;
    }
    case 212: {
      if (refusedBy(13)) return;
      if (on(b, 23)) {
        // The resistance is a percentage: p1 = 50 against strength 40 leaves 30. The zone is still
        // laid, and the guard only makes the resistance visible.
        p1 -= p1 * b->effectStrength[23] / 100;
        *guard = 23;
      }
      addAreaZone(b, 0, 0, 2000, 1000, p1, 9, 0, 0, 0, itemTypeSound(ITEM_AREA_SOUND));
      recordFxRingBurst(curRegistro, px(b->x), px(b->y), 0);
      return;
    }
    case 214: {
      if (refusedBy(17)) return;
      // Drawn twice on purpose, at the place being left and again at the one reached. The distance
      // of 2000 exceeds the room's width, so only walls, pillars or the side limits stop the move.
      teleportFx(b);
      float x = walkCells(b, 28, 970, 2000);
      placeAt(b, x, b->y);
      teleportFx(b);
      return;
    }
    case 215:
      recordFxRingBurst(curRegistro, px(b->x), px(b->y), 0);
      addAreaZone(b, 0, 0, 1000, 1000, p1, 14, 44, 0, 3, itemTypeSound(ITEM_AREA_SOUND));
      return;
    case 216:
      switchRoomLamps(p1 == 1);
      if (p) updateLampLogros(p);
      return;
    case 217: {
      roomBichoList* list = currentRoomBichos;
      for (int i = 0; list && i < list->count; i++)
        if (strcasestr(list->bichos[i]->typeCopy.name, "barril")) list->bichos[i]->hp = 0;
      return;
    }
    case 218:
      summon(b, p1);
      return;
    case 219: {
      player* seat = p ? findPlayerOfProta(p) : nullptr;
      activeQuest* q = seat ? firstNewQuest(&p->story.log) : nullptr;
      if (!q) return;
      q->tracked = 0;
      // The pointer difference is the quest's index in the active list, which is what the message
      // carries.
      queueMessageKind4(seat->queue, int32_t(q - p->story.log.active));
      return;
    }
    case 220: {
      // Works only in game mode 0 with exactly one character, since it takes that character out of
      // the room.
      if (!single() || protas.count != 1 || refusedBy(17) || !p) return;
      const activeQuest* q = firstNewQuest(&p->story.log);
      int32_t rx, ry, rz, col, row;
      if (!q || !q->type || !findQuestGiver(q->type->id, &rx, &ry, &rz, &col, &row)) return;
      teleportToRoom(b, rx, ry, rz, float(col * 48 + 24), float((row + 1) * 80));
      return;
    }
    case 221: case 225: case 228: case 239: case 240: {
      int32_t damage = p1;
      int32_t kind = 0, source = 0;
      // Slot 10 blocks effect 221 and slot 20 weakens it; slots 13 and 23 do the same for effect
      // 228. The other ids in this group reach bossHit with p1 unchanged.
      if (id == 221) {
        if (refusedBy(10)) return;
        if (on(b, 20)) {
          damage -= damage * b->effectStrength[20] / 100;
          *guard = 20;
        }
      }
      if (id == 228) {
        if (refusedBy(13)) return;
        if (on(b, 23)) {
          damage -= damage * b->effectStrength[23] / 100;
          *guard = 23;
        }
        kind = 9;
        source = ZONE_SOURCE_AREA;
      }
      if (id == 239) kind = 16;
      hitZone z = selfZone(b, damage, kind, source, ownerId);
      // The hp is compared around the hit, so the coins follow the damage actually taken rather
      // than p1: a loss of 70 gives 5 coins, and a loss under 14 gives none.
      float before = b->hp;
      bossHit(b, &z);
      if (id == 240) {
        int32_t coins = int32_t((before - b->hp) / 14.0f);
        dropCoins(cx, cy, coins, -100);
        recordFxBichoGoldRing(curRegistro, 0, px(cy - b->y), b->uniqueId);
      }
      return;
    }
    case 222: {
      bicho* c = findCompanion(b);
      if (!c) return;
      c->followTimer = float(c->typeCopy.intParam304);
      recordFxBichoSparkle(curRegistro, c->uniqueId, COMPANION_BLUE);
      return;
    }
    case 223:
      if (!owner) return;
      damageBichoFloat(b, float(p1), STYLE_TIMED, 1, 0);
      healBicho(owner, float(p1));
      recordFxBichoSparkle(curRegistro, owner->uniqueId, GREEN);
      return;
    case 224: {
      if (!owner) return;
      // p1 is a percentage of the owner's maximum hp: 10 with a maximum of 200 asks for 20. A
      // target with 20 hp or less is left alone, so the drain does not kill by itself.
      float drain = float(owner->maxHp) * float(p1) / 100.0f;
      if (drain > b->hp) drain = b->hp;
      if (drain >= b->hp) return;
      recordFxBichoSparkle(curRegistro, owner->uniqueId, GREEN);
      healBicho(owner, drain);
      damageBichoFloat(b, drain, STYLE_TIMED, 1, 0);
      return;
    }
    case 226:
      // Puts out the fire entirely and starts 73 with fixed values, without the weighing of
      // strengths done in effects 72 and 73.
      if (on(b, 72)) endEffect(b, 72);
      applyStatusEffect(b, 73, 15.0f, 30);
      recordFxBichoBlueSparks(curRegistro, b->uniqueId);
      return;
    case 227: {
      if (refusedBy(14)) return;
      // The maximum is read before the hit because it sets the reward: a creature of 200 hp
      // scatters 10 single coins. Reducing hp to 1 and then striking for 99 sends the death
      // through bossHit, and nothing is dropped if the creature survives.
      int32_t formerMax = b->maxHp;
      b->hp = 1;
      hitZone z = selfZone(b, 99, 0, 0, ownerId);
      bossHit(b, &z);
      if (b->hp <= 0) {
        for (int i = 0; i < formerMax / 20; i++) {
          item* it = dropCoins(cx, cy, 1, -100.0f - float(rnd(200)));
          if (it) it->vx = float(rnd(200) - 100);
        }
      }
      return;
    }
    case 229: {
      if (!owner) return;
      prota* op = protaOfBicho(owner);
      if (!op) return;
      // The necromancy skill and the worn items' bonus both raise the limit.
      int32_t necromancy = skillLevel(op, SKILL_NECROMANCY);
      int32_t limit = necromancy == SKILL_UNLEARNED ? 0 : necromancy / 5;
      if (owner->bag) limit += int32_t(sumItemStat(owner->bag, STAT_SKELETONS, 0, 0, 0));
      int32_t following = 0;
      roomBichoList* list = currentRoomBichos;
      // Counts the skeletons in this room that already follow the owner; followers of other kinds
      // do not use up the limit.
      for (int i = 0; list && i < list->count; i++) {
        const bicho* c = list->bichos[i];
        if (c->masterId == owner->uniqueId && c->typeCopy.monsterKind == MONSTER_SKELETON) following++;
      }
      if (following > limit) return;
      b->team = owner->team;
      b->masterId = owner->uniqueId;
      applyStatusEffect(b, 75, PERMANENT, 1);
      addKilledPlacement(b);
      return;
    }
    case 230: case 231: case 232: case 233: {
      // Each id accepts two weapon subtypes and sets one charge: 230 takes subtypes 1 and 6 with
      // code 10, while 233 takes 10 and 6 with code 14. A held item of another subtype is left
      // unchanged.
      static const int32_t a[] = {1, 1, 3, 10}, c[] = {6, 4, 7, 6}, code[] = {10, 11, 12, 14};
      int k = id - 230;
      item* held = b->heldItem;
      if (!held || !held->type || (held->type->subtype != a[k] && held->type->subtype != c[k])) return;
      held->chargeCode = code[k];
      held->chargeTime = float(p2);
      return;
    }
    case 234:
      // The map markers the character learns are kept with the map screen's records.
      return;
    case 235: {
      const itemType* t = findItemType(p1);
      if (!t) return;
      // Flagged types go straight into the bag if the creature has one; otherwise the item pops up
      // out of the creature and falls into the room.
      if ((t->itemFlags & ITEM_FLAG_INTO_BAG) && b->bag) {
        giveItemByName(b->bag, t->name, b->x, b->y, p2);
      } else if (curRoomItems) {
        item* it = giveItemByName(curRoomItems, t->name, b->x, b->y - 8, p2);
        if (it) {
          it->state = ITEM_FALLING;
          it->vy = -200;
        }
      }
      return;
    }
    case 236:
      if (!p) return;
      forceFullSync = 1;
      return;
    case 237:
      if (!b->heldItem) return;
      // p1 is the bonus over the base of 100, so 20 sets quality 120. Effect 238 uses the same
      // scale for worn clothes.
      setItemQuality(b->heldItem, p1 + 100);
      b->forceSync = 1;
      return;
    case 238:
      if (!b->bag) return;
      for (int i = 0; i < b->bag->count; i++) {
        item& it = b->bag->items[i];
        if (it.state == ITEM_WORN && it.type && it.type->classWord == CLASS_CLOTHES) setItemQuality(&it, p1 + 100);
      }
      b->forceSync = 1;
      return;
    case 241: {
      roomBichoList* list = currentRoomBichos;
      if (list) {
        // Each ally goes through applyHitEffect, so it gets the heal and the visual of effect 205.
        // The ids are gathered first and looked up again, so the loop does not depend on the list
        // staying the same.
        uint32_t ids[ROOM_BICHO_MAX];
        int n = 0;
        for (int i = 0; i < list->count; i++) ids[n++] = list->bichos[i]->uniqueId;
        for (int i = 0; i < n; i++) {
          bicho* c = getRoomBicho(list, ids[i], 0);
          if (c && c->region == b->region && c->team == b->team) applyHitEffect(c, 205, p1, 0, 0, ownerId);
        }
      }
      recordFxRingBurst(curRegistro, px(b->x), px(b->y), 0);
      return;
    }
    case 242:
      if (!owner) return;
      b->team = owner->team;
      resetAi(b);
      applyStatusEffect(b, 75, PERMANENT, 1);
      return;
    case 243:
      if (refusedBy(17) || b->typeCopy.bodyClass != BODY_HUMANOID) return;
      b->state = BICHO_IN_AIR;
      b->vx = float(p1);
      // The upward speed is three times the sideways one whatever the direction: p1 = -100 gives
      // vx = -100 and vy = -300.
      b->vy = -3.0f * float(std::abs(p1));
      b->forceSync = 1;
      return;
    case 244: {
      if (!curRoomItems) return;
      const itemType* dart = findItemTypeByName("dardo de luz elfica");
      // Twelve darts 30 degrees apart make a full circle. The speed given at spawning is replaced,
      // so b's facing does not bend the pattern; dart 3, at 90 degrees, flies straight down
      // because y grows downwards.
      for (int k = 0; k < 12; k++) {
        item* it = spawnMovingItem(curRoomItems, "dardo de luz elfica", px(cx), px(cy), b->facing, b->uniqueId, 1);
        if (!it) break;
        float angle = float(k) * 30.0f * 3.14159265f / 180.0f;
        it->vx = std::cos(angle) * dart->speed;
        it->vy = std::sin(angle) * dart->speed;
        it->angle = float(k * 30);
      }
      return;
    }
    case 245: {
      if (!p) return;
      // The character's own room comes first, with the current room as fallback. Effect 246 later
      // returns to the room and position stored here.
      const room* r = p->currentRoom ? p->currentRoom : curRoom;
      if (!r) return;
      p->warp[0] = r->x;
      p->warp[1] = r->y;
      p->warp[2] = r->z;
      p->warp[3] = px(b->x);
      p->warp[4] = px(b->y);
      return;
    }
    case 246:
      // A zero in the first coordinate means that no return point has been stored.
      if (!p || p->warp[0] == 0) return;
      teleportToRoom(b, p->warp[0], p->warp[1], p->warp[2], float(p->warp[3]), float(p->warp[4]));
      return;
    case 248:
      if (!b->heldItem) return;
      b->heldItem->chargeCode = p1;
      b->heldItem->chargeTime = float(p2);
      return;
    case 249: case 266:
      dash(b, id, p1, p2, p);
      return;
    case 250: {
      if (!curRoomItems) return;
      for (int i = 0; i < curRoomItems->count; i++) {
        item& it = curRoomItems->items[i];
        // Gathers only loose items that belong to nobody or to b, leaving other owners' drops
        // where they are.
        if (!it.type || (it.owner != 0 && it.owner != b->uniqueId)) continue;
        if (it.state != ITEM_LYING && it.state != ITEM_LANDED && it.state != ITEM_FALLING) continue;
        // Lands within ten pixels or so of the middle of b's column: at x = 100 the column starts
        // at 96 and items fall between 110 and 129. Clearing lastSentState marks the new position
        // as unsent.
        it.x = float(px(b->x) / 48 * 48 + 24 - 10 + rnd(20));
        it.y = b->y;
        it.state = ITEM_FALLING;
        it.lastSentState = -1;
        recordFxGreenBurst(curRegistro, px(it.x), px(it.y));
      }
      return;
    }
    case 251: {
      if (!b->protaId || refusedBy(14) || !b->bag) return;
      for (int i = 0; i < b->bag->count; i++) {
        item& it = b->bag->items[i];
        // Changes a single garment, the first worn one that is not a tutu yet, so repeated hits
        // work through the clothes one at a time.
        if (it.state == ITEM_WORN && it.type && it.type->classWord == CLASS_CLOTHES && it.type->id != ITEM_TUTU) {
          morphItem(b, &it, "tutu", ITEM_TUTU);
          break;
        }
      }
      return;
    }
    case 252:
      teleportToTeamFlag(b, p);
      return;
    case 253:
      if (!curRoom) return;
      if (p1 == 31) applyPreparedWallRect(curRoom);
      else applyRoomEdit(curRoom, 1, px(b->x), px(b->y), b->facing, p1, p2);
      return;
    case 254:
      if (curRoom) placeBichoInRoom(curRoom, 1, px(b->x), px(b->y), b->facing, p1, -1);
      return;
    case 255:
      // Feet rest on a cell's bottom edge, so the row above that edge is the creature's own: y =
      // 160 gives row 1. Effect 256 computes its cell in the same way.
      if (curRoom) placeSaiInRoom(curRoom, 1, px(b->x) / 48, px(b->y) / 80 - 1, p1, -1);
      return;
    case 256:
      if (curRoom) placeFigureInRoom(curRoom, 1, px(b->x) / 48, px(b->y) / 80 - 1, b->facing, p1);
      return;
    case 257:
      recordFxSmokeColumn(curRegistro, px(b->x), px(b->y), 0);
      start(b, 51, 1, p2);
      return;
    case 258: {
      // The target cell comes from two words of the creature itself, not from the parameters. It
      // is checked against the room and must offer footing, or nothing happens.
      int32_t col = int32_t(b->classWordsB[0]), row = int32_t(b->classWordsB[1]);
      if (col < 0 || col >= ROOM_COLS || row < 0 || row >= ROOM_ROWS) return;
      int32_t x = col * 48 + 24, y = (row + 1) * 80;
      if (!floorTop(b, x, y)) return;
      teleportFx(b);
      placeAt(b, float(x), float(y));
      return;
    }
    case 259: {
      // A boss awake or a creature that cannot be led away keeps it in its room.
      roomBichoList* list = currentRoomBichos;
      for (int k = 0; list && k < list->count; k++) {
        const bicho* c = list->bichos[k];
        // One such creature anywhere in the room is enough to cancel the effect before anyone is
        // moved.
        if ((isBoss(c) && c->state != BICHO_BOSS_ASLEEP) || (c->typeCopy.behaviourFlags & BEHAVIOUR_UNCONVERTIBLE))
          return;
      }
      for (int i = 0; i < players.count; i++) {
        bicho* body = bichoOfPlayer(&players.seats[i]);
        if (!body || body == b || body->state != BICHO_CROUCHING) continue;
        const room* there = body->roomIndex >= 0 && body->roomIndex < rooms.count ? &rooms.slots[body->roomIndex] : nullptr;
        if (there) teleportToRoom(b, there->x, there->y, there->z, body->x, body->y - 20);
        else placeAt(b, body->x, body->y - 20);
      }
      return;
    }
    case 260: case 268: {
      roomBichoList* list = currentRoomBichos;
      for (int i = 0; list && i < list->count; i++) {
        bicho* c = list->bichos[i];
        if (!c->protaId) continue;
        if (id == 260) start(c, 27, p1, p2);
        else applyStatusEffect(c, 100, float(p2), 25);
        recordFxRingBurst(curRegistro, px(c->x), px(c->y), 0);
      }
      return;
    }
    case 262: case 269: {
      // The target is looked up before the move, while b still stands where the charge begins.
      bicho* target = findChargeTarget(b, p2);
      float startX = b->x;
      float endX = walkCells(b, 28, 980, float(p2 > 0 ? p2 : 0));
      if (target) {
        // Stops 45 pixels short of the target: one at x = 300, charged from the left, gives 255.
        // This only shortens the run, so a wall in between still ends it sooner.
        float stop = target->x - float(b->facing >= 0 ? 45 : -45);
        if ((b->facing >= 0 && stop < endX) || (b->facing < 0 && stop > endX)) endX = stop;
      }
      recordFxSlashSweepWide(curRegistro, px(startX), px(endX), px(b->y), b->facing, DASH_BLUE);
      placeAt(b, endX, b->y);
      // The charge leads straight into an attack, which begins in its wind-up phase with the
      // weapon's charge code set.
      b->attackPhase = 1;
      b->attackPhaseTimer = b->windUpTime;
      if (b->heldItem) {
        b->heldItem->chargeCode = id == 262 ? 23 : 60;
        if (id == 269) b->heldItem->chargeTime = 0.1f;
      }
      roomBichoList* list = currentRoomBichos;
      // Creatures that were after b have their AI reset, since it is no longer where they were
      // heading.
      for (int i = 0; list && i < list->count; i++)
        if (list->bichos[i]->attackTargetId == b->uniqueId || list->bichos[i]->targetId == b->uniqueId)
          resetAi(list->bichos[i]);
      return;
    }
    case 265:
      if (on(b, 43)) endEffect(b, 43);
      b->forceSync = 1;
      recordFxBichoSparkle(curRegistro, b->uniqueId, WHITE);
      return;
    case 271: {
      roomBichoList* list = currentRoomBichos;
      for (int i = 0; list && i < list->count; i++) {
        bicho* c = list->bichos[i];
        // Only skeletons that follow b and are still below a scale of 1.25 are strengthened. The
        // speed change goes to the creature's own typeCopy, so the shared type stays as it was.
        if (c->masterId != b->uniqueId || c->typeCopy.scale >= 1.25f || !c->type ||
            c->type->monsterKind != MONSTER_SKELETON)
          continue;
        c->hp *= 2;
        c->maxHp *= 2;
        c->typeCopy.runSpeed *= 1.5f;
        c->typeCopy.intParam268 = 0;
        applyStatusEffect(c, 69, PERMANENT, 1);
        applyStatusEffect(c, 103, PERMANENT, 200);
      }
      return;
    }
    default:
      return;
  }
}

void recordVisual(bicho* b, int32_t id, int guard) {
  // An id outside the magia table has no visual of its own, but a guard's aura can still be drawn
  // below.
  int kind = id >= 0 && id < MAGIA_KINDS ? magiaBlock.effectVisual[id] : 0;
  uint32_t colour = colourOf(id);
  float cx, cy;
  centreOf(b, &cx, &cy);
  // Kinds 1 to 5 share the ring and the flash and differ only in the last burst. Kinds 6, 7 and 9
  // each draw a single effect that follows the creature.
  if (kind >= 1 && kind <= 5) {
    recordFxRing(curRegistro, cx, cy, 0, colour, 2.0f);
    recordFxBichoFlash(curRegistro, cx, cy, b->uniqueId, colour);
    switch (kind) {
      case 1: recordFxHitGlowSpin(curRegistro, cx, cy, b->uniqueId, colour); break;
      case 2: recordFxHitStars(curRegistro, cx, cy, b->uniqueId, colour); break;
      case 3: recordFxHitRings(curRegistro, cx, cy, b->uniqueId, colour); break;
      case 4: recordFxHitGlows(curRegistro, cx, cy, b->uniqueId, colour); break;
      default: recordFxHitSparks(curRegistro, cx, cy, b->uniqueId, colour); break;
    }
  } else if (kind == 6) {
    recordFxBichoSparkle(curRegistro, b->uniqueId, colour);
  } else if (kind == 9) {
    recordFxBichoAura(curRegistro, b->uniqueId, &b->typeCopy, colour);
  }
  // The aura takes the colour of the protecting slot, not of the incoming effect, so it shows
  // which protection answered.
  if (guard > 0) recordFxBichoAura(curRegistro, b->uniqueId, &b->typeCopy, colourOf(guard));
  if (kind == 7) recordFxSpiral(curRegistro, b->uniqueId, colour);
}

}  // namespace

// The sound of the effect's source plays with its strike or use; the actions queue their own.
void applyHitEffect(bicho* b, int32_t effectId, int32_t p1, int32_t p2, int32_t, uint32_t ownerId) {
  if (!b) return;
  // Bosses ignore harmful effects entirely, visual included, except 240, which deals damage and
  // pays coins for it.
  if (isBoss(b) && isHarmfulEffect(effectId) && effectId != 240) return;
  prota* p = b->protaId ? protaOfBicho(b) : nullptr;
  if (effectId == 247) {
    // Effect 247 stands for a random one. The first table is used 40 times in 100 and is drawn out
    // of 50, so effect 93, with 15 chances, comes up 12 times in 100 overall. Where a line sets no
    // p1, the caller's value stays.
    if (rnd(100) < 40) {
      int r = rnd(50);
      if (r < 5) effectId = 32, p2 = 15;
      else if (r < 10) effectId = 66, p2 = 30;
      else if (r < 20) effectId = 1, p2 = 15, p1 = 4;
      else if (r < 25) effectId = 40, p2 = 15;
      else if (r < 35) effectId = 41, p2 = 60, p1 = 75;
      else effectId = 93, p2 = 120;
    } else {
      int r = rnd(70);
      if (r < 10) effectId = 45, p2 = 60;
      else if (r < 20) effectId = 46, p2 = 60, p1 = 50;
      else if (r < 30) effectId = 49, p2 = 60;
      else if (r < 40) effectId = 51, p2 = 60;
      else effectId = 56, p2 = 15, p1 = 4;
    }
  }
  int guard = 0;
  // The action runs before the visual, so a teleported creature shows it where it arrives. The
  // visual is recorded even when a slot refused the effect, with the guard's aura added.
  if (effectId >= 1 && effectId <= EFFECT_ID_MAX) runAction(b, effectId, p1, p2, ownerId, p, &guard);
  if (effectId >= 0 && effectId < MAGIA_KINDS) recordVisual(b, effectId, guard);
}

int applyItemAttack(bicho* user, const itemType* type, int check) {
  if (!user || !type || type->effectId == 0 || user->attackTargetId == 0) return 0;
  bicho* target = roomBicho(user->attackTargetId);
  if (!target || !canUseItemOn(target, type, user)) return 0;
  // Without the check flag, or with use modes 5 and 7, canTarget is not asked. canUseItemOn above
  // applies in every case.
  if (check && type->useMode != 5 && type->useMode != 7 && !canTarget(user, target)) return 0;
  if (type->subtype == 45 || type->subtype == 46 || type->subtype == 51) queueAt(type->swingSound2, user->x, user->y - 20);
  else if (type->effectId == 201) queueAt(type->swingSound, 0, 0);
  else queueAt(type->swingSound, user->x, user->y);
  // The parameters are local copies, so the scaling below leaves the shared item type unchanged
  // for the next use.
  int32_t p1 = type->effectParam1, p2 = type->effectParam2;
  const prota* p = user->protaId ? protaOfBicho(user) : nullptr;
  if (p && (type->flightFlags & FLIGHT_SKILL_SCALED)) {
    int32_t cls = type->damageClass;
    // The percentage comes first, then the flat bonus: p1 = 20 with 50 percent and 5 flat gives
    // 35. The effect time grows by the worn items' bonus in the same way, 10 with a bonus of 30
    // becoming 13.
    p1 += p1 * damagePercentOfClass(p, cls) / 100 + flatDamageOfClass(p, cls);
    int32_t stat = user->bag ? int32_t(sumItemStat(user->bag, STAT_EFFECT_TIME, 0, 0, 0)) : 0;
    p2 += p2 * stat / 100;
    // A critical adds 70 to 99 percent of the value already scaled: 35 with a roll of 10 gains 28
    // and becomes 63.
    if (!(type->flightFlags & FLIGHT_NO_CRITICAL) && rnd(100) < criticalChanceOfClass(p, cls))
      p1 += (70 + rnd(30)) * p1 / 100;
  }
  // Independent of the skill scaling above; a type with both bits has its time stretched twice,
  // one after the other.
  if (p && (type->flightFlags & FLIGHT_SCALED_TIME)) p2 += p2 * damagePercentOfClass(p, type->damageClass) / 100;
  applyHitEffect(target, type->effectId, p1, p2, type->swingSound, user->uniqueId);
  return 1;
}

// The check flag of the call does not carry over: one target is always checked, allies never.
int castItemAtTarget(bicho* user, const itemType* type, int) {
  if (!user || !type) return 0;
  // Use mode 8 reaches every ally in the region, the user included, and returns 1. Any other mode
  // acts on the current target and returns 0, whether or not the effect was applied.
  if (type->useMode != 8) {
    applyItemAttack(user, type, 1);
    return 0;
  }
  roomBichoList* list = currentRoomBichos;
  // applyItemAttack takes its target from the user's attackTargetId, so the loop borrows that
  // field for each ally. The player's real target is kept here and restored at the end.
  const uint32_t kept = user->attackTargetId;
  if (list) {
    // The effect may take allies out of the room (a teleport): their ids are taken first.
    uint32_t ids[ROOM_BICHO_MAX];
    int n = 0;
    for (int i = 0; i < list->count; i++) {
      const bicho* c = list->bichos[i];
      if (c->region == user->region && c->team == user->team) ids[n++] = c->uniqueId;
    }
    for (int i = 0; i < n; i++) {
      // An ally that an earlier round took out of the room is skipped.
      if (!getRoomBicho(list, ids[i], 0)) continue;
      user->attackTargetId = ids[i];
      applyItemAttack(user, type, 0);
    }
  }
  user->attackTargetId = kept;
  return 1;
}
