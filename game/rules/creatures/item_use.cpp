// Item use by creatures: the request that starts a use (at once or through the busy state), the
// effect of the use when the busy state ends, the start of a sai interaction, and the teleport
// to a map location.
#include "game/rules/creatures/item_use.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/equipment.h"
#include "game/rules/characters/history.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/creature_services.h"
#include "game/rules/creatures/hit_effect.h"
#include "game/rules/creatures/room_moves.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/base/config_record.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_text.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/sais.h"
#include "game/rules/world/world_map.h"

namespace {

constexpr int32_t CLASS_CONSUMABLE = 0x100000;
constexpr int32_t CLASS_RECIPE = 0x400000;
constexpr int32_t SUBTYPE_BOOK = 15;
constexpr int32_t SUBTYPE_POTION = 26;
constexpr int32_t SUBTYPE_TRANSFORM = 28;
constexpr int32_t SUBTYPE_TAKEN_OFF_A = 30;
constexpr int32_t SUBTYPE_INSTANT = 31;
constexpr int32_t SUBTYPE_KEYED_LEVEL = 33;
constexpr int32_t SUBTYPE_SCROLL = 34;
constexpr int32_t SUBTYPE_TAKEN_OFF_B = 35;
constexpr int32_t SUBTYPE_TEACHING = 37;
constexpr int32_t SUBTYPE_SELF_CAST = 41;
constexpr int32_t SUBTYPE_GIFT = 44;
constexpr int32_t ITEM_TYPE_KILL_CHARGES = 5010;
constexpr int32_t ITEM_TYPE_BLANK_BOOK_GIVER = 7102;
constexpr int32_t PIEZA_CODE_WORKBENCH = 50;
constexpr int32_t EFFECT_QUEST_SCROLL = 219;
constexpr int32_t EFFECT_NO_CONSUMABLES = 89;
constexpr int32_t EFFECT_QUICK_CAST = 78;
constexpr int32_t EFFECT_SAI_BLOCK = 55;
constexpr int32_t ITEM_FLAG_EDITOR_ONLY = 1 << 15;
constexpr int32_t ITEM_FLAG_BROUGHT_ONLY = 1 << 4;
constexpr int32_t ITEM_FLAG_NOT_ON_SWAMP = 1 << 18;
constexpr int32_t ITEM_FLAG_NOT_ON_WOOD = 1 << 19;
constexpr int32_t ITEM_FLAG_SINGLE_PLAYER = 1 << 3;
constexpr int32_t ITEM_FLAG_LOSES_UNIT = 1 << 14;
// Shifted as unsigned because the bit is the sign bit of an int32_t.
constexpr int32_t FLIGHT_FLAG_ARCANE_CAST = int32_t(1u << 31);
constexpr int32_t MP_MODE_FREE = 4;
constexpr uint32_t REFUSAL_COLOUR = 0xFF8080;
constexpr int32_t SOUND_FIELD_BUZZ = 22;
constexpr int32_t SOUND_FIELD_COLLAPSE = 20;
constexpr int32_t SOUND_FIELD_EDITOR_CAST = 123;
constexpr int32_t STAT_DRINKS = 23;
constexpr int32_t STAT_SCROLLS = 24;
constexpr int32_t GESTURE_PROMPT = 8;
constexpr int32_t GESTURE_COLLAPSE = 11;
constexpr int32_t GESTURE_CLEANING = 12;
constexpr int32_t GESTURE_KIND_23 = 16;
constexpr int32_t GESTURE_KIND_24 = 17;
// Must stay 0: endBusyState takes any other kind without an item in use as a sai interaction.
constexpr int32_t BUSY_ITEM = 0;
constexpr int32_t BUSY_COLLAPSE = 2;
constexpr int32_t BUSY_CLEANING = 3;
// endBusyState plays the curtain sound when a busy state of this kind ends.
constexpr int32_t BUSY_SPECIAL = 4;
constexpr int32_t BUSY_SAI = 7;
constexpr int32_t SAI_IMAGE_SWAPPED = 47;
// Lines of the common dictionary.
constexpr int32_t LINE_NO_QUEST_SCROLL = 71;
constexpr int32_t LINE_QUEST_SHOWN = 72;
constexpr int32_t LINE_SAI_BLOCKED = 108;
constexpr int32_t LINE_EFFECT_RUNS = 130;
constexpr int32_t LINE_MISSING_ITEM = 492;
constexpr int32_t LINE_NO_CHARGE_TARGET = 872;
constexpr int32_t LINE_NOTHING_MORPHED = 1737;
constexpr int32_t LINE_LIFE_FULL = 1741;
constexpr int32_t EFFECT_HEALING = 205;

// The empty containers a drunk potion leaves, by the potion's image.
struct bottle {
  int32_t image;
  const char* name;
};
constexpr bottle BOTTLES[] = {
    {75, "pocion peq vacia"}, {77, "pocion mediana vacia"}, {79, "pocion grande vacia"}, {232, "vaso agua vacio"}};

const wchar* commonText(int32_t line) { return languageDictios[DICTIO_COMMON].getText(line); }

// A message to the player whose creature this is; nothing for world creatures.
void tellPlayer(const bicho* b, int32_t line) {
  if (player* seat = playerOfBicho(b)) queueMessageId(seat->queue, line);
}
void refusePlayer(const bicho* b, const wchar* text) {
  if (player* seat = playerOfBicho(b)) queueMessageText(seat->queue, text, REFUSAL_COLOUR);
}
// Line 492 with the name of the item that is missing.
void tellMissingItem(const bicho* b, const itemType* missing) {
  // itemDisplayName works on an item, so a temporary one of the missing type is built on the
  // stack. A null type leaves the name empty.
  wchar text[256];
  item shown{};
  shown.type = const_cast<itemType*>(missing);
  shown.quantity = 1;
  wformat(text, 256, u"%s %s", commonText(LINE_MISSING_ITEM), missing ? itemDisplayName(&shown) : u"");
  refusePlayer(b, text);
}

void soundAt(int32_t id, float x, float y) {
  if (id != 0 && curSoundEvents) queueSoundEvent(curSoundEvents, id, int32_t(x), int32_t(y), 0);
}

bool inIdleState(const bicho* b) { return b->state == BICHO_IDLE || b->state == BICHO_WALKING; }
// False in single player and also in the free multiplayer mode, so the limits on brought and
// single-player items do not hold there.
bool multiplayerRules() { return gameMode != 0 && mp_mode != MP_MODE_FREE; }

// The item is kept only as a pointer until endBusyState hands it to useConsumable, which is why
// useConsumable tests its type and quantity again.
void startBusy(bicho* b, item* it, float seconds) {
  b->state = BICHO_BUSY;
  b->stateTimer = seconds;
  b->busyKind = BUSY_ITEM;
  b->itemInUse = it;
}

// The use at once of the request: multiplayer players hear of the change.
void useAtOnce(bicho* b, item* it) {
  useConsumable(b, it);
  if (gameMode != 0) markBichoPlayerChanged(b);
}

// Item type 5010 is not counted in the bag but in the character's consumableCounter;
// spendIngredients takes it from the same place. A null type, or a creature without a bag, counts
// as 0.
int32_t heldCount(const bicho* b, const itemType* type) {
  if (!type) return 0;
  if (type->id == ITEM_TYPE_KILL_CHARGES) {
    const prota* p = protaOfBicho(b);
    return p ? p->head.consumableCounter : 0;
  }
  return b->bag ? countItemsOfType(b->bag, type, -1, -1) : 0;
}

// Every ingredient of the type held in the quantity it asks for.
bool holdsIngredients(const bicho* b, const itemType* type) {
  // An empty slot or an amount of 0 asks for nothing, so a type without ingredients passes.
  // hasIngredients is the separate question of whether there is anything to pay.
  for (int i = 0; i < 3; i++) {
    const itemType* ingredient = type->ingredients[i];
    if (!ingredient || type->ingredientAmounts[i] == 0) continue;
    if (!b->bag || heldCount(b, ingredient) < ingredientAmount(b->bag, type, i)) return false;
  }
  return true;
}

bool hasIngredients(const itemType* type) {
  for (int i = 0; i < 3; i++)
    if (type->ingredients[i] && type->ingredientAmounts[i] != 0) return true;
  return false;
}

// Does not test the stock itself: callers ask holdsIngredients first, otherwise consumableCounter
// could fall below 0.
void spendIngredients(bicho* b, const itemType* type) {
  for (int i = 0; i < 3; i++) {
    const itemType* ingredient = type->ingredients[i];
    if (!ingredient || type->ingredientAmounts[i] == 0 || !b->bag) continue;
    const int32_t amount = ingredientAmount(b->bag, type, i);
    if (ingredient->id == ITEM_TYPE_KILL_CHARGES) {
      if (prota* p = protaOfBicho(b)) p->head.consumableCounter -= amount;
    } else {
      consumeItemsOfType(b->bag, ingredient, amount);
    }
  }
}

// In multiplayer an ingredient of which no more than was brought into the game is held refuses.
bool broughtIngredientRefuses(const bicho* b, const itemType* type) {
  if (!multiplayerRules() || !b->bag) return false;
  for (int i = 0; i < 3; i++) {
    const itemType* ingredient = type->ingredients[i];
    if (!ingredient || !(ingredient->itemFlags & ITEM_FLAG_BROUGHT_ONLY)) continue;
    const item* held = findItemByTypeId(const_cast<bag*>(b->bag), ingredient->id);
    // With 3 brought into the game, holding 3 refuses and holding 4 passes. Holding none refuses
    // as well.
    if (!held || itemCount(held) <= itemBroughtCount(held)) return true;
  }
  return false;
}

// One unit of the item goes; the item may leave the bag.
void consumeOne(bicho* b, item* it) {
  if (b->bag) consumeItem(b->bag, it, 1, 0);
}

// One of the type into the creature's bag.
void giveToBag(bicho* b, const itemType* type) {
  if (type && b->bag) giveItemByName(b->bag, type->name, b->x, b->y, 1);
}

// Group 0 has no cast sound; queueCastSound then stays silent unless the editor's own sound steps
// in.
int32_t castSoundGroup(const itemType* t) {
  return (t->flightFlags & FLIGHT_FLAG_ARCANE_CAST) ? 5 : castSoundRow(t->damageClass);
}

void queueCastSound(bicho* b, const itemType* t, float castTime) {
  int32_t sound = 0;
  if (const int32_t group = castSoundGroup(t)) {
    sound = gameSound.named[castSoundField(group, castTime)];
  }
  if (editModeWorld && t->useSound == 0) sound = gameSound.named[SOUND_FIELD_EDITOR_CAST];
  if (sound == 0 || !curSoundEvents) return;
  // The serial of the queued event is kept beside the sound id, and the same pair is entered as
  // the running loop sound, so both records name one event.
  b->castSound = sound;
  b->castSoundSerial = queueSoundEvent(curSoundEvents, sound, int32_t(b->x), int32_t(b->y), 0);
  b->loopSoundActive = sound;
  b->loopSoundSerial = b->castSoundSerial;
}

// The creature's own room comes first; the current terrain serves only when that is not set.
// Callers must expect null when neither exists.
const pieza* cellGrid(const bicho* b) {
  if (b->roomTerrain) return b->roomTerrain->piezas;
  return currentTerrain ? currentTerrain->piezas : nullptr;
}

// The consumable path of useConsumable: checks, then the cast (state 112). False when refused.
bool castConsumable(bicho* b, item* it) {
  // All refusals stand before the state change and the payment, so a refused cast costs nothing.
  // pickTarget may already have changed attackTargetId by then.
  const itemType* t = it->type;
  if ((t->itemFlags & ITEM_FLAG_EDITOR_ONLY) && !editModeWorld) return false;
  if (b->protaId != 0) {
    if (!holdsIngredients(b, t)) return false;
    if (broughtIngredientRefuses(b, t)) return false;
  }
  if (t->effectId != 0) {
    // pickTarget leaves its result in attackTargetId, where 0 means that no target was found.
    pickTarget(b, t);
    if (b->attackTargetId == 0) return false;
    if ((t->effectId == 262 || t->effectId == 269) && !findChargeTarget(b, t->effectParam2)) {
      tellPlayer(b, LINE_NO_CHARGE_TARGET);
      return false;
    }
  }
  const pieza* grid = cellGrid(b);
  // A body at rest has its y on the lower edge of its cell, hence the 1 taken off: y 160 gives 159
  // / 80, row 1, where 160 would already give row 2. floor keeps negative positions in the right
  // cell.
  const int col = int(std::floor(b->x / 48)), row = int(std::floor((b->y - 1) / 80));
  if ((t->itemFlags & ITEM_FLAG_NOT_ON_SWAMP) && grid && isSwampPieza(grid, col, row)) return false;
  if ((t->itemFlags & ITEM_FLAG_NOT_ON_WOOD) && grid && isWoodenPieza(grid, col, row)) return false;
  // For effects 33 to 38 the effect number is also the slot. A running effect of equal or greater
  // strength refuses the cast; a weaker one lets it go on.
  if (t->effectId >= 33 && t->effectId <= 38 && b->effectTimer[t->effectId] != 0 &&
      b->effectStrength[t->effectId] >= t->effectParam1) {
    tellPlayer(b, LINE_EFFECT_RUNS);
    return false;
  }
  if ((t->itemFlags & ITEM_FLAG_SINGLE_PLAYER) && multiplayerRules()) return false;
  switch (t->classWord) {
    // Items of these classes can be cast only while the held item has the same subtype.
    case 1: case 2: case 3: case 4: case 6: case 10:
      if (!b->heldItem || !b->heldItem->type || b->heldItem->type->subtype != t->subtype) return false;
      break;
    default: break;
  }
  b->castSpellType = const_cast<itemType*>(t);
  b->state = BICHO_CASTING;
  float castTime = t->castTime;
  // The two reductions follow one another and are not summed: 2.0 seconds with a strength of 25 is
  // 1.5, and a bag bonus of 20 then takes 0.3, leaving 1.2.
  if (b->effectTimer[EFFECT_QUICK_CAST] != 0) castTime -= castTime * float(b->effectStrength[EFFECT_QUICK_CAST]) / 100.0f;
  if (b->protaId != 0 && b->bag)
    castTime -= castTime * sumItemStat(b->bag, 3, weaponClassStatMask(t->damageClass), 0, 0) / 100.0f;
  b->stateTimer = castTime;
  // The sound is chosen by the type's full cast time, not by the shortened one.
  queueCastSound(b, t, t->castTime);
  const int32_t typeId = t->id;
  // A player pays with the ingredients and keeps the item itself. Only when that does not apply
  // can an instant item lose a unit, and then it needs charges or the flag for it.
  if (b->protaId != 0 && hasIngredients(t)) {
    spendIngredients(b, t);
  } else if (t->subtype == SUBTYPE_INSTANT && (it->charges != 0 || (t->itemFlags & ITEM_FLAG_LOSES_UNIT))) {
    consumeOne(b, it);
  }
  if (typeId == ITEM_TYPE_BLANK_BOOK_GIVER && b->bag) giveItemByName(b->bag, "libro en blanco", b->x, b->y, 1);
  return true;
}

// The current-room pointers on the creature's own room while a use runs outside its room's step
// (a player's command in the input step), restored afterwards.
struct roomOfCreature {
  // Switches in the constructor and restores in the destructor, so every early return of
  // bichoUseItem puts the former room back. A room index outside the slots, or the room already
  // being current, changes nothing.
  room* previous;
  bool switched = false;
  explicit roomOfCreature(const bicho* b) : previous(curRoom) {
    if (b->roomIndex < 0 || b->roomIndex >= rooms.count) return;
    room* own = &rooms.slots[b->roomIndex];
    if (own == curRoom) return;
    setCurrentRoom(own);
    switched = true;
  }
  ~roomOfCreature() {
    if (switched) setCurrentRoom(previous);
  }
};

// Only the item state changes here; the creature's equipment is brought up to date by a later
// updateEquipment.
void takeOffWorn(bicho* b, bool (*which)(const itemType*)) {
  if (!b->bag) return;
  for (int i = 0; i < b->bag->count; i++) {
    item& worn = b->bag->items[i];
    if (worn.state == ITEM_WORN && worn.type && which(worn.type)) worn.state = ITEM_CARRIED;
  }
}

}  // namespace

// Sorts the item by class and subtype, and the first branch that fits decides, so equippable items
// come before the other tests. Each branch either refuses, uses the item at once, or starts a busy
// state whose end brings the item to useConsumable. A creature that is not idle or walking does
// nothing.
void bichoUseItem(bicho* b, item* it) {
  if (!b || !it || !it->type || !inIdleState(b)) return;
  roomOfCreature scope(b);
  const itemType* t = it->type;
  if (isEquippable(t)) {
    // The reason for the refusal is left in lastItemError, which is cleared once shown so that it
    // is not reported again.
    if (!canEquipClass512(b, it)) {
      refusePlayer(b, gameText(DICTIO_ERROR, lastItemError));
      lastItemError = 0;
      return;
    }
    // Later tests overwrite earlier ones: an item with low class bits takes 0.5 seconds, but 2 if
    // it is also of class 256, and 5 if its subtype is the transforming one. With none of these it
    // is put on at once.
    float seconds = 0;
    if (t->classWord & 255) seconds = 0.5f;
    if (isClass256(t)) seconds = 2.0f;
    if (t->subtype == SUBTYPE_TRANSFORM) seconds = 5.0f;
    if (isClass256(t))
      takeOffWorn(b, [](const itemType* w) { return w->subtype == SUBTYPE_TAKEN_OFF_A || w->subtype == SUBTYPE_TAKEN_OFF_B; });
    if (seconds == 0) useAtOnce(b, it);
    else if (b->attackPhase == 0) startBusy(b, it, seconds);
    return;
  }
  // What turns into, or gives, a target item that the type does not name is not used.
  if (t->subtype == SUBTYPE_TRANSFORM) {
    if (b->attackPhase == 0 && t->linkedItemType) startBusy(b, it, 3.0f);
    return;
  }
  if (t->subtype == SUBTYPE_BOOK || t->subtype == SUBTYPE_TEACHING) {
    // A book that teaches nothing, or what is already held, is not read.
    const itemType* taught = t->linkedItemType;
    if (!taught || (b->bag && findItemByTypeId(b->bag, taught->id))) return;
    startBusy(b, it, 3.0f);
    b->pendingSound = t->useSound;
    return;
  }
  if (t->classWord == CLASS_CONSUMABLE || t->subtype == SUBTYPE_INSTANT) {
    // No busy state is needed here, since castConsumable starts the casting state with a time of
    // its own.
    useAtOnce(b, it);
    return;
  }
  if (t->subtype == SUBTYPE_POTION) {
    if (canUseItemOn(b, t, b)) {
      startBusy(b, it, 2.3f);
      return;
    }
    // A healing potion is kept at full life; the player is told why nothing happened.
    const itemType* e = t->linkedItemType && t->linkedItemType->effectId ? t->linkedItemType : t;
    // The effect may sit on the linked item and not on the potion, so the linked one is read first
    // if it has an effect.
    if (e->effectId == EFFECT_HEALING && b->hp >= float(b->maxHp)) refusePlayer(b, commonText(LINE_LIFE_FULL));
    return;
  }
  if (t->subtype == SUBTYPE_SCROLL) {
    const itemType* target = t->linkedItemType;
    if (target && target->effectId == EFFECT_QUEST_SCROLL) {
      prota* p = protaOfBicho(b);
      // The quest scroll needs a quest that is new and not yet marked. Without one the scroll is
      // not read and stays in the bag.
      activeQuest* fresh = p ? firstNewQuest(&p->story.log) : nullptr;
      if (!fresh) {
        tellPlayer(b, LINE_NO_QUEST_SCROLL);
        return;
      }
      if (fresh->mark) {
        refusePlayer(b, commonText(LINE_QUEST_SHOWN));
        return;
      }
    }
    startBusy(b, it, 3.0f);
    return;
  }
  if (t->subtype == SUBTYPE_SELF_CAST) {
    startBusy(b, it, 2.5f);
    soundAt(t->useSound, b->x, b->y - 30);
    return;
  }
  if (t->classWord == CLASS_RECIPE) {
    const pieza* grid = cellGrid(b);
    const int col = int(std::floor(b->x / 48)), row = int(std::floor((b->y - 1) / 80));
    // The recipe works only in the workbench cell the creature stands in, found with the same feet
    // position as in castConsumable.
    if (!grid || !t->linkedItemType || piezaCode(grid, col, row) != PIEZA_CODE_WORKBENCH) return;
    if (b->attackPhase == 0 && !holdsIngredients(b, t)) return;
    startBusy(b, it, 1.0f);
    return;
  }
  if (t->subtype == SUBTYPE_GIFT && t->linkedItemType) startBusy(b, it, 2.0f);
}

// Carries out the use, either at once or at the end of the busy time. consumeOne may take the item
// out of the bag, so what is still needed from it is read beforehand and t is used from there on.
void useConsumable(bicho* b, item* it) {
  if (!b) return;
  // The item in use went (dropped, sold, used up) during the busy time: nothing is used.
  if (!it || !it->type || it->type->id == ITEM_TYPE_EMPTY_ID || it->quantity < 1) {
    clearBusyState(b);
    return;
  }
  itemType* t = it->type;
  prota* p = protaOfBicho(b);
  b->poiseHits = 0;
  // Shared by the normal end and the early ones. Equipment is refreshed before the busy state is
  // cleared.
  auto finish = [&] {
    updateEquipment(b);
    clearBusyState(b);
  };
  if (isEquippable(t)) {
    equipItem(b, it);
    updateBodyImage(b);
    soundAt(t->useSound, b->x, b->y);
    finish();
    return;
  }
  itemType* target = t->linkedItemType;
  if (t->subtype == SUBTYPE_TRANSFORM) {
    if (target) {
      consumeOne(b, it);
      giveToBag(b, target);
    }
  } else if (t->subtype == SUBTYPE_BOOK || t->subtype == SUBTYPE_TEACHING) {
    recordFxBichoGlitter(curRegistro, b->uniqueId, uint32_t(t->glowColour));
    soundAt(t->useSound, b->x, b->y);
    // A book whose taught item has type 5010 as its first ingredient also switches on the
    // character's consumableFlag.
    if (p && target && target->ingredients[0] && target->ingredients[0]->id == ITEM_TYPE_KILL_CHARGES)
      p->head.consumableFlag = 1;
    if (b->bag) removeItemFromBag(b->bag, it, 0);
    if (t->subtype == SUBTYPE_TEACHING) finish();
    giveToBag(b, target);
  } else if ((t->classWord == CLASS_CONSUMABLE && b->effectTimer[EFFECT_NO_CONSUMABLES] == 0) ||
             t->subtype == SUBTYPE_INSTANT) {
    // A cast starts only from idle or walking and outside a swing. If castConsumable refuses, the
    // function leaves without finish.
    if (b->attackPhase != 0 || !inIdleState(b)) return finish();
    if (!castConsumable(b, it)) return;
  } else if (t->subtype == SUBTYPE_POTION) {
    // The bottle flag and the image are copied now, because after consumeOne the item may be gone.
    const bool keepsBottle = (it->flags & 1) == 0;
    const int32_t image = t->imageIndex;
    b->castSpellType = t;
    // The drinker is made its own target, so the cast does not depend on an earlier
    // attackTargetId.
    b->attackTargetId = b->uniqueId;
    castItemAtTarget(b, t, 0);
    if (p && b->busyKind == 0) {
      p->estadisticas[STAT_DRINKS]++;
      p->lastPotionType = t;
    }
    consumeOne(b, it);
    if (keepsBottle)
      for (const bottle& bt : BOTTLES)
        if (bt.image == image && b->bag) giveItemByName(b->bag, bt.name, b->x, b->y, 1);
  } else if (t->subtype == SUBTYPE_SELF_CAST) {
    b->castSpellType = t;
    b->attackTargetId = b->uniqueId;
    castItemAtTarget(b, t, 0);
    consumeOne(b, it);
  } else if (t->subtype == SUBTYPE_SCROLL) {
    if (b->busyKind == 0) {
      // The target is picked when the reading ends, not when it began. The scroll is used up even
      // if there is none.
      pickTarget(b, t);
      if (b->attackTargetId != 0) castItemAtTarget(b, t, 0);
      consumeOne(b, it);
      if (p) p->estadisticas[STAT_SCROLLS]++;
    }
  } else if (t->classWord == CLASS_RECIPE) {
    // The ingredients are counted again because the bag may have changed during the busy time. The
    // recipe itself is not used up.
    if (p && target && holdsIngredients(b, t)) {
      giveToBag(b, target);
      spendIngredients(b, t);
    }
  } else if (t->subtype == SUBTYPE_GIFT) {
    if (p && target) {
      giveToBag(b, target);
      consumeOne(b, it);
    }
  }
  finish();
}

namespace {

// Sais of these kinds can be used only while their state is 0; startSaiUse refuses them in any
// other state without a message.
bool needsStateZero(int32_t kind) {
  switch (kind) {
    case 1: case 2: case 7: case 8: case 11: case 12: case 16: case 20: case 26: case 27: case 30: case 31:
    case 32: case 34:
      return true;
    default: return false;
  }
}

// The map placement a sai of the current room was built from.
const saiPlacement* placementOf(const sai* s) {
  // The sai's index points into the placement list of the current room, so curRoom must be the
  // room the sai stands in. An index outside the list gives null, which the caller takes as no key
  // needed.
  if (!curRoom || !curRoom->saiPlacements || !curRoom->saiPlacements->items) return nullptr;
  const saiPlacementList& list = *curRoom->saiPlacements;
  return s->index >= 0 && s->index < list.count ? &list.items[s->index] : nullptr;
}

// A kind-8 sai: what the character's quests say of this sai type. 1 goes on to the use.
int questSaiAllows(bicho* b, const saiType* type) {
  // The first active quest with a place for this sai type decides: a missing quest item is named
  // to the player and refuses, otherwise the use goes on. With no such quest, a finished one
  // refuses silently, and failing that the sai's own text is shown.
  prota* p = protaOfBicho(b);
  if (!p) return 0;
  const questLog& log = p->story.log;
  for (int q = 0; q < log.activeCount && q < QUEST_ACTIVE_MAX; q++) {
    const questType* quest = log.active[q].type;
    if (!quest || !questHasSaiSlot(quest, type, nullptr)) continue;
    for (int slot = 0; slot < QUEST_COUNTED_SLOTS; slot++) {
      const itemType* need = quest->needKind[slot] == QUEST_NEED_ITEMS ? quest->needItem[slot] : nullptr;
      if (need && heldCount(b, need) < quest->needAmount[slot]) {
        tellMissingItem(b, need);
        return 0;
      }
    }
    return 1;
  }
  for (int d = 0; d < log.doneCount && d < QUEST_DONE_MAX; d++)
    for (int i = 0; i < questTypes.count; i++)
      if (questTypes.records[i].id == log.done[d] && questHasSaiSlot(&questTypes.records[i], type, nullptr)) return 0;
  if (type->textId) tellPlayer(b, type->textId);
  return 0;
}

}  // namespace

// Returns 1 when an interaction has begun, either as a gesture code with the state unchanged or as
// a busy state that endBusyState finishes through finishSaiUse. The refusals come before the busy
// state is set.
int startSaiUse(bicho* b) {
  if (!b || b->attackPhase != 0 || !inIdleState(b) || !curRoom) return 0;
  sai* s = findSaiNear(&curRoom->sais, b->x, b->y);
  if (!s || s->type < 0 || s->type >= saiTypes.count) return 0;
  const saiType& t = saiTypes.records[s->type];
  const int32_t kind = t.kind;
  // Under this effect only quest givers, challenges and level gates in state 1 still answer.
  if (b->effectTimer[EFFECT_SAI_BLOCK] != 0 &&
      !(kind == SAI_QUEST_GIVER || kind == SAI_CHALLENGE || (kind == SAI_LEVEL_GATE && s->state == 1))) {
    refusePlayer(b, commonText(LINE_SAI_BLOCKED));
    if (player* seat = playerOfBicho(b)) seat->pendingSound = gameSound.named[SOUND_FIELD_BUZZ];
    // -1 makes the last sent state differ from the idle or walking state the creature is in.
    b->lastSentState = -1;
    return 0;
  }
  if (needsStateZero(kind) && s->state != 0) return 0;
  if (kind == 5 || kind == 6 || kind == SAI_BLOW_DOOR) return 0;
  if (kind == SAI_MORPH_ALTAR && morphedItems.count == 0) {
    tellPlayer(b, LINE_NOTHING_MORPHED);
    return 0;
  }
  // The sign of consumedItemType plays no part in the lookup. Creature rewards skip the quantity
  // test because questSaiAllows checks what the quest asks for.
  const itemType* consumed = t.consumedItemType ? findItemType(std::abs(t.consumedItemType)) : nullptr;
  if (t.consumes && consumed && heldCount(b, consumed) < t.consumedQuantity && kind != SAI_CREATURE_REWARD) {
    tellMissingItem(b, consumed);
    return 0;
  }
  // A placement can name a key item of its own in param2. A player must hold one, but it is not
  // taken here.
  if (b->protaId != 0)
    if (const saiPlacement* pl = placementOf(s))
      if (const itemType* key = pl->param2 ? findItemType(pl->param2) : nullptr)
        if (heldCount(b, key) < 1) {
          tellMissingItem(b, key);
          return 0;
        }
  switch (kind) {
    case SAI_PROMPT:
      b->gestureCode = GESTURE_PROMPT;
      // The low 16 bits of param go out as two bytes, lowest first: 0x0312 becomes 0x12 and 0x03.
      b->classBytes[0] = uint8_t(s->param & 255);
      b->classBytes[1] = uint8_t((s->param >> 8) & 255);
      return 1;
    case 24: b->gestureCode = GESTURE_KIND_24; return 1;
    case 23:
      b->gestureCode = GESTURE_KIND_23;
      b->classBytes[0] = uint8_t(s->param & 255);
      return 1;
    default: break;
  }
  // A chest that names an item without the consumes mark works with a key: one is spent now,
  // before the busy time starts. The refusals further down concern other kinds, so the key is not
  // lost to them.
  if (kind == SAI_CHEST && !t.consumes && consumed && s->state == 0) {
    if (heldCount(b, consumed) < 1) {
      if (t.textId) tellPlayer(b, t.textId);
      return 0;
    }
    if (b->bag) consumeItemsOfType(b->bag, consumed, 1);
  }
  if (kind == SAI_CREATURE_REWARD && !questSaiAllows(b, &t)) return 0;
  if (kind == SAI_TEAM_FLAG) {
    const player* seat = playerOfBicho(b);
    // A player cannot take the flag whose state is the number of their own team.
    if (seat && s->state == seat->team) return 0;
  }
  float seconds = t.kept140;
  if (t.image == SAI_IMAGE_SWAPPED && config.children && seconds > 1.0f) seconds = 1.0f;
  // With 0 seconds the busy state ends at the next endBusyState, so these sais answer almost at
  // once but still go through finishSaiUse.
  if (kind == SAI_QUEST_GIVER || kind == SAI_MESSAGE || kind == SAI_COUNTED_MESSAGE) seconds = 0;
  b->state = BICHO_BUSY;
  b->busyKind = BUSY_SAI;
  b->itemInUse = nullptr;
  // The cases from here on replace the general busyKind and time set above, so they have to stay
  // after them.
  if (kind == SAI_LEVEL_DOOR) {
    soundAt(gameSound.named[SOUND_FIELD_COLLAPSE], float(s->x), float(s->y));
    seconds = 0.5f;
    recordFxSaiCollapse(curRegistro, s->x, s->y, t.image);
    b->gestureCode = GESTURE_COLLAPSE;
    b->busyKind = BUSY_COLLAPSE;
  }
  if (strcasecmp(t.name, "estanterias sucias") == 0) {
    b->gestureCode = GESTURE_CLEANING;
    b->busyKind = BUSY_CLEANING;
  }
  if (strcasecmp(t.name, "hembra kroll") == 0 && !config.children) {
    b->busyKind = BUSY_SPECIAL;
    recordFxStinger(curRegistro, s->x - 16, s->y);
    takeOffWorn(b, [](const itemType* w) { return (w->classWord & 15) != 0 || isClass256(w); });
  }
  // A bag item of the keyed subtype whose level equals the sai's link changes the time to 1.8
  // seconds and plays the sound. Without one the use still starts, with the ordinary time.
  if (kind == SAI_BARRIER_SWITCH && b->bag)
    for (int i = 0; i < b->bag->count; i++) {
      const item& held = b->bag->items[i];
      if (held.type && held.type->subtype == SUBTYPE_KEYED_LEVEL && itemTypeLevel(held.type) == t.link) {
        soundAt(t.useSound, b->x, b->y);
        seconds = 1.8f;
        break;
      }
    }
  b->stateTimer = seconds;
  return 1;
}

// An unknown location leaves the creature where it is. The position is set after the change of
// room, to the middle of the cell's width and its lower edge: column 3, row 2 gives x 168, y 240.
void moveBichoToLocation(bicho* b, int32_t location) {
  int x = 0, y = 0, z = 0, col = 0, row = 0;
  if (!b || !findLocation(location, &x, &y, &z, &col, &row, 0)) return;
  moveBichoToRoom(b, x, y, z);
  b->x = float(col * 48 + 24);
  b->y = float(row * 80 + 80);
}
