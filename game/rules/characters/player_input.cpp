// Applying player input: the records of an input message read in order, checked whole before
// anything of a client's message is applied, and the commands applied to the seat's character.
#include "game/rules/characters/player_input.h"

#include <strings.h>

#include <cstring>
#include <functional>

#include "engine/core/log.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/equipment.h"
#include "game/rules/characters/history.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/stream/input_message.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/creature_services.h"
#include "game/rules/creatures/humanoid.h"
#include "game/rules/creatures/item_use.h"
#include "game/rules/creatures/shortcuts.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/characters/view_link.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_text.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/item_values.h"
#include "game/rules/world/room_cache.h"

bool knownPlayerCommand(int32_t command) {
  // Must list the same numbers as the cases of applyPlayerCommand. 12 and 28 to 31 are gaps, and a
  // message holding one of them fails as a whole.
  return (command >= 1 && command <= 11) || (command >= 13 && command <= 27) || command == 32 || command == 33;
}

// A message our own view wrote is never malformed unless the program is: it stops with the
// dump. A client's is dropped and logged.
static bool errorLogged = false;
static bool inputError(syncBuffer* b, const char* text) {
  if (!b->peerMode) dumpSyncBuffer(b);
  // True only when this is the stream's first failure. processPlayerInput reads the flag
  // afterwards and writes its general log line when it is false.
  errorLogged = !b->failed;
  return syncStreamError(b, text);
}

// The plain end mark under the cursor, consumed.
static bool atEndMark(syncBuffer* b) { return b->cursor < b->limit && b->data[b->cursor] == 0; }
// Does not look at what it skips; the caller must have seen atEndMark return true.
static void takeEndMark(syncBuffer* b) { b->cursor++; }

// A refused item use ends the whole message: what follows is read, not applied.
static bool messageRefused = false;

// Reads the records of a body; applies them unless checking. False after a stream error.
static bool readBody(syncBuffer* b, player* seat, prota* p, bool apply) {
  // Without a character or creature the records are still read to their end, so the cursor stays
  // in step with the message.
  bicho* body = p ? p->creature : nullptr;
  while (!b->failed) {
    if (b->cursor >= b->limit) return inputError(b, "input message without its end mark");
    if (atEndMark(b)) {
      // The body's mark is consumed because readMessage goes on behind it with the next record of
      // the message.
      takeEndMark(b);
      return true;
    }
    int record = syncGetByte(b);
    if (b->failed) break;
    switch (record) {
      case 2: {
        // Even when nothing is applied the state record has to be read, or its bytes would be
        // taken for the next record number.
        const bool applying = apply && !messageRefused;
        readProtaStateMsg(applying ? body : nullptr);
        if (b->failed) break;
        // The adopted state goes out to everybody again; lastSentState is kept for the
        // stairs rule.
        if (applying && body) body->forceSync = 1;
        break;
      }
      case 3: {
        int32_t command = syncGetByte(b);
        if (b->failed) break;
        // An unknown command is an error of the message, not a command to skip. The checking pass
        // meets it first, so none of the message's other commands is applied either.
        if (!knownPlayerCommand(command)) return inputError(b, "unknown command in an input message");
        int32_t args[4] = {};
        const int n = commandArgumentCount(command);
        // Arguments travel as signed 16-bit values: 0xFFFF arrives as -1, which command 11 relies
        // on, and no argument can exceed 32767. Unused places of args stay 0.
        for (int i = 0; i < n; i++) args[i] = int16_t(syncGetShort(b));
        if (b->failed) break;
        // A false result does not stop the loop. It only raises messageRefused, and the remaining
        // records are then read without effect.
        if (apply && !messageRefused && p && !applyPlayerCommand(seat, p, command, args, n)) messageRefused = true;
        break;
      }
      default: return inputError(b, "unknown record in an input message");
    }
  }
  return false;
}

// Reads from currentSyncBuffer, as readMpPlayerRecord does, so when readMessage calls it that must
// be the same buffer readMessage is walking. The result can be dropped because a failed read
// leaves the buffer's failed flag set, and the caller's loop ends on it.
void applyPlayerInput(player* seat, prota* p) {
  if (p) p->extraState = 0;
  readBody(currentSyncBuffer, seat, p, true);
}

// Reads the whole message; applies it unless checking. False after a stream error.
static bool readMessage(syncBuffer* b, player* seat, bool apply) {
  const int seatIndex = int(seat - players.seats);
  prota* p = seat->protaPtr;
  while (!b->failed) {
    if (b->cursor >= b->limit) return inputError(b, "input message without its end mark");
    if (atEndMark(b)) return true;
    int record = syncGetByte(b);
    if (b->failed) break;
    switch (record) {
      case INPUT_PLAYER_RECORD:
        // Once a command has refused the message, this record takes the checking branch as well:
        // it is read to its end but not stored.
        if (apply && !messageRefused) {
          readMpPlayerRecord(seatIndex);
        } else {
          // The same tests as in readMpPlayerRecord, without touching the seat's records: 112
          // bytes, the end byte, and a name that ends within its 16 units.
          uint8_t raw[MP_PLAYER_RECORD_SIZE];
          syncGetBytes(b, raw, MP_PLAYER_RECORD_SIZE);
          if (!syncExpectEnd(b)) return inputError(b, "player record without its end");
          mpPlayerRecord record;
          unpackMpPlayerRecord(raw, record);
          if (!mpPlayerRecordSound(record)) return inputError(b, "bad player record");
        }
        break;
      case INPUT_BODY:
        if (apply && !messageRefused) {
          applyPlayerInput(seat, p);
        } else {
          readBody(b, seat, p, false);
        }
        break;
      default: return inputError(b, "unknown record in an input message");
    }
  }
  return false;
}

// Back to the start of the message, keeping its length and its origin.
static void rewind(syncBuffer* b) {
  const int32_t limit = b->limit;
  const uint8_t peer = b->peerMode;
  resetSyncBuffer(b);
  b->limit = limit;
  b->peerMode = peer;
}

// Leaves a 0 in the first byte, which processPlayerInput takes as no message waiting, and lowers
// the failed flag so that the buffer can be filled again.
static void emptyInput(syncBuffer* b) {
  b->cursor = 0;
  b->data[0] = 0;
  b->failed = 0;
}

// Handles a seat's waiting message in two passes over the same bytes: the first only checks, the
// second applies. A damaged message is thus dropped before any of its commands has acted, instead
// of being left half applied.
void processPlayerInput(player* seat) {
  syncBuffer* b = &seat->stream;
  if (b->limit <= 0 || b->data[0] == 0) return;
  rewind(b);
  // Only multiplayer messages start with the room change count; in single player the records begin
  // at once.
  if (gameMode != 0) {
    int32_t echoed = int32_t(syncGetInt(b));
    if (b->failed) {
      logDropped("log_stream.txt", USER_FOLDER, "dropped message: input message of seat %d without its count",
                         int(seat - players.seats));
      emptyInput(b);
      return;
    }
    const bicho* body = bichoOfPlayer(seat);
    // Written before the client saw the last room change, or while the body is busy: it waits.
    if (echoed != seat->roomChangeCount || (body && body->state == BICHO_BUSY)) return;
  }
  // Lies behind the count, so the second pass starts at the first record and does not read the
  // count again.
  const int start = b->cursor;
  errorLogged = false;
  if (!readMessage(b, seat, false)) {
    // A value cut short or out of its frame fails the read without a word: say it here.
    if (!errorLogged)
      logDropped("log_stream.txt", USER_FOLDER, "dropped message: damaged input message of seat %d",
                         int(seat - players.seats));
    emptyInput(b);
    return;
  }
  b->cursor = start;
  room* previous = curRoom;
  // The commands run with the seat's own room as the current one. The previous room is put back
  // afterwards, since the caller may be working on another.
  curRoom = roomOfPlayer(seat);
  // Matters only while applying, so it is lowered right before the second pass. Left raised from
  // an earlier message, it would silence this one entirely.
  messageRefused = false;
  readMessage(b, seat, true);
  curRoom = previous;
  emptyInput(b);
}

// ---- the commands of the input message ----

namespace {

// Index into a creature's effectTimer. A timer of 1.0 or more there makes most commands that act
// through the body do nothing.
constexpr int EFFECT_BLOCKED = 32;
constexpr float DEFERRED_USE_SECONDS = 1.0f;
constexpr int32_t ITEM_TYPE_CHALLENGE_POINTS = 9102;
constexpr int32_t ITEM_TYPE_CELL_TOOL = 7804;  // acts on the room cell the command names
constexpr int32_t ROOM_CELLS = 126;             // 21 columns x 6 rows
constexpr int32_t CLASS_SPELL = 0x100000;
constexpr int32_t CLASS_RECIPE = 0x400000;
constexpr int32_t CLASS_PET = 1024;
constexpr int SKILL_COUNT = 24;
constexpr uint32_t COLOUR_REFUSED = 0xFF8080;
constexpr uint32_t COLOUR_PURCHASE = 0xFFFF00;
constexpr int SOUND_FIELD_LEVEL_UP = 42;
constexpr int SOUND_FIELD_PURCHASE = 47;
constexpr int BUY_TEXT_SIZE = 1024;

const char* const INPUT_LOG = "log_input.txt";

// Valid only for a pointer into players.seats, as the index is the distance from its first
// element.
int seatIndex(const player* seat) { return int(seat - players.seats); }

// Callers pair it with a true result through the comma operator: this one command is dropped and
// the message goes on. A false result there would silence the rest of the message.
void dropCommand(const player* seat, int32_t command, const char* why, int32_t value) {
  logDropped(INPUT_LOG, USER_FOLDER, "dropped message: seat %d: command %d: %s (%d)", seatIndex(seat), command, why,
             value);
}

const wchar* commonText(int line) { return languageDictios[DICTIO_COMMON].getText(line); }

item* bagEntry(prota* p, int32_t index) {
  // The index is held against both the count and the array's size. The entry may still have no
  // type, which the callers test themselves.
  return index >= 0 && index < p->items.count && index < BAG_ITEM_MAX ? &p->items.items[index] : nullptr;
}

// An entry without a type counts as not found, so a caller may use quest->type without a further
// test.
activeQuest* questEntry(prota* p, int32_t index) {
  questLog& log = p->story.log;
  if (index < 0 || index >= log.activeCount || index >= QUEST_ACTIVE_MAX || !log.active[index].type) return nullptr;
  return &log.active[index];
}

// A sound position in whole pixels; a position gone wild is held inside the events' range.
int soundCoord(float v) { return v > -30000.0f && v < 30000.0f ? int(v) : 0; }

// Needs a character with a creature. Without a current room no sound is queued.
void soundAt(prota* p, int soundId) {
  if (p->currentRoom)
    queueSoundEvent(&p->currentRoom->sounds, soundId, soundCoord(p->creature->x), soundCoord(p->creature->y), 0);
}

// The creature type a pet item summons, or null when its target name names none.
const char* petTypeName(const itemType* t) {
  if (!(t->classWord & CLASS_PET) || !t->targetName[0]) return nullptr;
  // The target name may fill its whole field without a closing 0, so it is copied into a buffer
  // one byte longer before it is looked up. The caller gets the item type's own field back, which
  // is why summonPet copies again and hasOwnPet compares with a length limit.
  char name[ITEM_TARGET_NAME_SIZE + 1] = {};
  std::memcpy(name, t->targetName, ITEM_TARGET_NAME_SIZE);
  return findBichoType(&bichoTypes, name, 0) >= 0 ? t->targetName : nullptr;
}

bool hasOwnPet(const prota* p, const char* typeName) {
  const room* r = p->currentRoom;
  if (!r) return false;
  for (int i = 0; i < r->bichos.count; i++) {
    const bicho* b = r->bichos.bichos[i];
    // A pet is recognised by its master's unique id and its type name, ignoring case. One already
    // in the state BICHO_GONE does not count.
    if (b && b->masterId == p->creature->uniqueId && b->state != BICHO_GONE &&
        strncasecmp(b->typeCopy.name, typeName, ITEM_TARGET_NAME_SIZE) == 0)
      return true;
  }
  return false;
}

void summonPet(prota* p, const char* typeName) {
  char name[ITEM_TARGET_NAME_SIZE + 1] = {};
  std::memcpy(name, typeName, ITEM_TARGET_NAME_SIZE);
  spawnPet(p->currentRoom, name, p->creature);
}

// Use an item: the checks of steps 1 to 6 refuse and end the message; 7 and 8 end it too.
bool useItem(player* seat, prota* p, item* it, int32_t value) {
  // False ends the message through messageRefused, true lets it go on. The skill tests come first
  // and change nothing, so a refusal there leaves bag and character as they were.
  bicho* b = p->creature;
  itemType* t = it->type;
  int32_t level = itemTypeLevel(t);
  int32_t requirementSkill = skillLevel(p, SKILL_REQUIREMENT);
  if ((t->classWord & CLASS_SPELL) && skillOfDamageClass(p, t->damageClass) < level) return false;
  // Such an item has to pass twice: here for the level of the item type it links to, and further
  // down for its own. With a requirement skill of 15, a linked level of 20 refuses it even if its
  // own level is 10.
  if (t->subtype == 37 && t->linkedItemType && requirementSkill < itemTypeLevel(t->linkedItemType)) return false;
  // Types with this flag can be used in single player and in multiplayer mode 4, and nowhere else.
  if ((t->itemFlags & 0x100) && gameMode != 0 && mp_mode != 4) return false;
  if ((t->classWord & CLASS_RECIPE) && requirementSkill < level) return false;
  if (t->subtype == 37 && requirementSkill < level) return false;
  if (isEquippable(t) && skillOfDamageClass(p, t->subtype) < itemTypeRequiredLevel(t)) return false;
  if (gameMode != 0 && t->subtype == 34 && !(it->flags & 1)) {
    queueMessageText(seat->queue, commonText(845), COLOUR_REFUSED);
    return false;
  }
  // False does not mean the item was kept here: one unit is spent and the seat is resynced, but
  // the item never reaches bichoUseItem and the rest of the message is not applied.
  if (t->subtype == 53) {
    soundAt(p, t->castSound);
    removeItemFromBag(&p->items, it, 1);
    seat->resync = 1;
    return false;
  }
  if (gameMode == 0 && protas.count == 2 && (t->effectId == 201 || t->effectId == 220)) {
    queueMessageId(players.seats[0].queue, 1063);
    return false;
  }
  // Works as a switch. hadPet has to be read before the pets are dismissed, since afterwards none
  // would be found. If this pet was already out it is only sent away; if another or none was out,
  // this one is summoned.
  if ((t->classWord & CLASS_PET) && it->state == ITEM_CARRIED) {
    const char* pet = petTypeName(t);
    bool hadPet = pet && hasOwnPet(p, pet);
    dismissOwnedPets(p->currentRoom, b);
    if (pet && !hadPet) summonPet(p, pet);
  }
  // Command 1 has already held the value to 0 to 125, also for a use that was deferred. Cell 47
  // becomes column 5, row 2.
  if (t->id == ITEM_TYPE_CELL_TOOL) {
    p->actionCellCol = value % 21;
    p->actionCellRow = value / 21;
  }
  // The story's hints ask what was used last.
  p->story.lastUsedFlag = 1;
  p->story.lastUsedType = t->id;
  bichoUseItem(b, it);
  seat->resync = 1;
  return true;
}

// Buy, and sell (the bought type is then the coin 9101: quantity the coins, price the units of
// the sold entry). The message is the client's word only: prices are checked against the shop.
void buy(player* seat, prota* p, const int32_t* args) {
  // The arguments are the type to receive, the bag index of the entry that pays, the units
  // received and the units paid. Every test comes before the first change, so a dropped purchase
  // leaves the bag untouched.
  int32_t typeId = args[0], quantity = args[2], price = args[3];
  itemType* bought = findItemType(typeId);
  item* pay = bagEntry(p, args[1]);
  if (!bought) return dropCommand(seat, 10, "unknown item type", typeId);
  if (!pay || !pay->type) return dropCommand(seat, 10, "bag index", args[1]);
  if (quantity < 1) return dropCommand(seat, 10, "quantity", quantity);
  if (price < 1) return dropCommand(seat, 10, "price", price);
  if (pay->quantity < price) return dropCommand(seat, 10, "price above the paying entry", price);
  // A sale: the whole entry must go, and the coins asked for may not exceed its sell price. For an
  // entry of 5 units with a sell price of 40, price must be 5 and quantity may be 1 to 40.
  if (typeId == ITEM_TYPE_TOKEN) {
    if (price != pay->quantity) return dropCommand(seat, 10, "a sale takes the whole entry", price);
    if (quantity > shopSellPrice(pay)) return dropCommand(seat, 10, "above the sell price", quantity);
  } else {
    // A purchase: the paying entry must be of exactly the currency that belongs to the bought
    // type, and the price may lie above the shop's lowest but not below it.
    itemType* currency = itemTypeForDisplay(bought, nullptr);
    if (!currency || pay->type != currency) return dropCommand(seat, 10, "not the type's currency", pay->type->id);
    if (price < shopLowestBuyPrice(bought, quantity)) return dropCommand(seat, 10, "below the shop's price", price);
  }
  bicho* b = p->creature;
  // The names are copied and the text is built before the payment, because consumeItem may leave
  // pay pointing at a different entry. The test for challenge points is done ahead of it for the
  // same reason.
  wchar payName[ITEM_TEXT_SIZE], boughtName[ITEM_TEXT_SIZE], text[BUY_TEXT_SIZE];
  wcopy(payName, ITEM_TEXT_SIZE, itemDisplayName(pay));
  wcopy(boughtName, ITEM_TEXT_SIZE, itemTypeName(bought));
  wformat(text, BUY_TEXT_SIZE, u"%s\n%d%s %s\n%s\n%d%s %s", commonText(22), price, commonText(410), payName,
          commonText(23), quantity, commonText(410), boughtName);
  bool challengePoints = pay->type->id == ITEM_TYPE_CHALLENGE_POINTS;
  consumeItem(&p->items, pay, price, 1);
  item goods;
  initItem(&goods, bought, 0, 0);
  goods.quantity = quantity;
  goods.quality = 100;
  // Repeats until all units are placed or the bag takes no more. What is left over then falls into
  // the room at the creature's position.
  while (goods.quantity > 0 && itemAdd(&p->items, &goods, 0, 0, -1)) {}
  if (goods.quantity > 0 && p->currentRoom) {
    goods.state = ITEM_FALLING;
    while (goods.quantity > 0 && itemAdd(&p->currentRoom->items, &goods, b->x, b->y, -1)) {}
  }
  seat->resync = 1;
  queueMessageText(seat->queue, text, COLOUR_PURCHASE);
  soundAt(p, gameSound.named[SOUND_FIELD_PURCHASE]);
  if (challengePoints) p->head.challengePointsSpent += price;
}

// Revive a fallen pet: only by spending a spark of life, or else a resurrection potion (whose
// empty bottle comes back); with neither nothing changes. True when revived.
bool revivePet(player* seat, prota* p, item* it) {
  const char* pet = petTypeName(it->type);
  if (!pet) return dropCommand(seat, 19, "not a pet item", it->type->id), false;
  if (it->state != ITEM_HELD_FOR_BODY) return dropCommand(seat, 19, "the pet is not down", it->state), false;
  const itemType* spark = findItemTypeByName("chispa de la vida");
  const itemType* potion = findItemTypeByName("pocion de resurreccion");
  findItemTypeByName("pocion grande vacia");
  item* pay = nullptr;
  // The whole bag is searched for a spark before any potion is considered, so a potion is kept as
  // long as a spark exists, even when it lies earlier in the bag.
  for (int i = 0; i < p->items.count && !pay; i++)
    if (p->items.items[i].type == spark) pay = &p->items.items[i];
  for (int i = 0; i < p->items.count && !pay; i++)
    if (p->items.items[i].type == potion) pay = &p->items.items[i];
  if (!pay) {
    logDropped(INPUT_LOG, USER_FOLDER, "dropped message: seat %d: command 19: no spark or potion to revive a pet",
               seatIndex(seat));
    return false;
  }
  it->state = ITEM_CARRIED;
  soundAt(p, gameSound.named[SOUND_FIELD_LEVEL_UP]);
  dismissOwnedPets(p->currentRoom, p->creature);
  summonPet(p, pet);
  // Spent last: the bag may close up over the spent entry.
  bool byPotion = pay->type == potion;
  consumeItem(&p->items, pay, 1, 1);
  // Relies on the flag taken before the payment, as pay may show another entry by now.
  if (byPotion) giveItemByName(&p->items, "pocion grande vacia", 0, 0, 1);
  seat->resync = 1;
  return true;
}

void repair(player* seat, prota* p, item* it) {
  uint32_t cost = getServiceCost(it->type, it->modifier, it->quality);
  item* coins = findItemByTypeId(&p->items, ITEM_TYPE_TOKEN);
  // A cost of 0 ends the repair without a message, and so does a bag without a coin entry. Only
  // the one entry found here is counted.
  if (cost == 0 || !coins) return;
  // A negative quantity is raised to 0 before the unsigned comparison; otherwise -1 would turn
  // into 4294967295 and cover any cost.
  if (uint32_t(coins->quantity < 0 ? 0 : coins->quantity) < cost) {
    queueMessageText(seat->queue, commonText(647), COLOUR_REFUSED);
    return;
  }
  // Done before the coins are spent, since the bag may close up and it would then point at another
  // item.
  it->quality = 100;
  consumeItem(&p->items, coins, int32_t(cost), 1);
  soundAt(p, gameSound.named[SOUND_FIELD_PURCHASE]);
  seat->resync = 1;
}

// The creature's item pointers follow their items when one item moves from one index to another.
void followMovedItem(bicho* holder, bag* b, int32_t from, int32_t to) {
  for (item** ptr : {&holder->itemInUse, &holder->heldItem, &holder->bodyItem, &holder->group16Item, &holder->secondItem, &holder->ammo}) {
    item* it = *ptr;
    // None, or an item of the creature's own (std::less orders pointers into other objects).
    if (std::less<item*>()(it, b->items) || !std::less<item*>()(it, b->items + b->count)) continue;
    // The moved item takes its new index, and those between shift by one towards the gap. For a
    // move from 2 to 5, index 2 becomes 5 and 3, 4, 5 become 2, 3, 4; for a move from 5 to 2,
    // index 5 becomes 2 and 2, 3, 4 become 3, 4, 5.
    int32_t k = int32_t(it - b->items);
    if (k == from) k = to;
    else if (from < to && k > from && k <= to) k--;
    else if (from > to && k >= to && k < from) k++;
    *ptr = &b->items[k];
  }
}

// Both indices must lie inside the bag; command 13 checks them before calling. The entries between
// are shifted, not swapped, so the others keep their order.
void moveBagItem(bicho* holder, bag* b, int32_t from, int32_t to) {
  followMovedItem(holder, b, from, to);
  // Held aside because the shift overwrites its place first.
  item moved = b->items[from];
  if (from < to)
    for (int32_t i = from; i < to; i++) b->items[i] = b->items[i + 1];
  else
    for (int32_t i = from; i > to; i--) b->items[i] = b->items[i - 1];
  b->items[to] = moved;
  refreshBagTypeCache(b);
}

void placeBagItem(prota* p, item* it, int32_t position) {
  bag* b = &p->items;
  // The old position goes to whichever item of the same kind stands on the wanted one, so the two
  // trade places: moving an item from 4 to 7 sends the one at 7 to 4. Items of another kind may
  // share the number and are left alone.
  int32_t old = it->position;
  for (int i = 0; i < b->count; i++) {
    item& other = b->items[i];
    if (&other == it || !other.type || other.type->kind != it->type->kind || other.position != position) continue;
    other.position = old;
    other.lastSentState = -1;
  }
  it->position = position;
  it->lastSentState = -1;
  // The entries may be reordered here, so the item pointer must not be used after this call.
  sortBagBy(b, p->head.bagCapacity);
}

void toggleMarkedType(protaHead& head, int32_t typeIndex) {
  int32_t n = head.markedTypeCount;
  // The stored count is used as an array index below, so it is first held to 0 up to
  // MARKED_TYPE_MAX.
  n = n < 0 ? 0 : n > MARKED_TYPE_MAX ? MARKED_TYPE_MAX : n;
  for (int32_t i = 0; i < n; i++) {
    if (head.markedTypes[i] != typeIndex) continue;
    // A type that is already marked is unmarked, and the later ones move down so that the list has
    // no gap and keeps its order.
    for (int32_t j = i; j + 1 < n; j++) head.markedTypes[j] = head.markedTypes[j + 1];
    head.markedTypeCount = n - 1;
    return;
  }
  // A full list gives up its first entry, the one marked longest ago, and the new type goes to the
  // end.
  if (n == MARKED_TYPE_MAX) {
    for (int32_t j = 0; j + 1 < n; j++) head.markedTypes[j] = head.markedTypes[j + 1];
    n--;
  }
  head.markedTypes[n] = uint16_t(typeIndex);
  head.markedTypeCount = n + 1;
}

// Command 10 belongs here too, but its bag index is the second argument, so applyPlayerCommand
// leaves that check to buy.
bool takesBagIndex(int32_t command) {
  switch (command) {
    case 1: case 2: case 3: case 6: case 7: case 10: case 13: case 17: case 19: case 21: case 24: case 26: case 27:
      return true;
    default: return false;
  }
}

bool takesQuestIndex(int32_t command) { return command == 8 || command == 14 || command == 15 || command == 16; }

}  // namespace

void runDeferredItemUse(player* seat) {
  if (!seat || seat->deferredUseTimer <= 0) return;
  // Counts down even while the body cannot act, so a use that command 1 deferred lapses after
  // about a second. The call in which the time runs out still makes one attempt.
  seat->deferredUseTimer -= gameDt;
  prota* p = seat->protaPtr;
  bicho* b = p ? p->creature : nullptr;
  if (!b || b->hp <= 0 || b->state == BICHO_FALLEN) {
    seat->deferredUseTimer = 0;
    return;
  }
  // The request stays pending here; only a use, a fallen or dead body, or the end of its time
  // removes it.
  if (b->effectTimer[EFFECT_BLOCKED] >= 1.0f || (b->state != BICHO_IDLE && b->state != BICHO_WALKING)) return;
  seat->deferredUseTimer = 0;
  for (int i = 0; i < p->items.count; i++) {
    item* it = &p->items.items[i];
    // Found by its instance id because the bag may have changed since the command. If the item is
    // gone, nothing is used.
    if (it->type && it->instanceId == seat->deferredUseId) {
      useItem(seat, p, it, seat->deferredUseValue);
      return;
    }
  }
}

bool applyPlayerCommand(player* seat, prota* p, int32_t command, const int32_t* args, int) {
  // True also means that nothing was done: only a false result silences the rest of the message.
  // It comes from a refused item use in command 1 and from a successful revival in command 19.
  if (!seat || !p || !p->creature) return true;
  bicho* b = p->creature;
  const bool blocked = b->effectTimer[EFFECT_BLOCKED] >= 1.0f;
  const bool standing = b->state == BICHO_IDLE || b->state == BICHO_WALKING;
  // Arguments first: a bad one drops the command before it can act.
  item* it = nullptr;
  if (takesBagIndex(command) && command != 10) {
    it = bagEntry(p, args[0]);
    if (!it || !it->type) return dropCommand(seat, command, "bag index", args[0]), true;
  }
  if (command == 13 && !bagEntry(p, args[1])) return dropCommand(seat, command, "bag index", args[1]), true;
  activeQuest* quest = nullptr;
  if (takesQuestIndex(command)) {
    quest = questEntry(p, args[0]);
    if (!quest) return dropCommand(seat, command, "quest index", args[0]), true;
  }
  switch (command) {
    case 1:
      if (it->type->id == ITEM_TYPE_CELL_TOOL && (args[1] < 0 || args[1] >= ROOM_CELLS))
        return dropCommand(seat, command, "room cell", args[1]), true;
      if (blocked) return true;
      if (!standing) {
        // A potion asked for while the body is knocked about is drunk once it stands, not lost.
        seat->deferredUseId = it->instanceId;
        seat->deferredUseValue = args[1];
        seat->deferredUseTimer = DEFERRED_USE_SECONDS;
        return true;
      }
      // A direct use cancels one that is still waiting; otherwise the waiting item would be used
      // as well a moment later.
      seat->deferredUseTimer = 0;
      return useItem(seat, p, it, args[1]);
    case 2:
      if (blocked || !standing) return true;
      unequipItem(it);
      clearBusyState(b);
      updateBodyImage(b);
      // Unless the type has this class bit, taking it off keeps the body busy for half a second.
      // Later commands of the same message then find it not standing, and in multiplayer the
      // seat's next message waits until the body is free.
      if (!(it->type->classWord & 512)) {
        b->state = BICHO_BUSY;
        b->stateTimer = 0.5f;
      }
      break;
    case 3:
      if (blocked) return true;
      if (dropItem(b, it, b->x, b->y, args[1], b->uniqueId)) p->shortcutsA.changed = p->shortcutsB.changed = 1;
      clearBusyState(b);
      break;
    case 4:
      if (args[0] < 0 || args[0] >= SKILL_COUNT) return dropCommand(seat, command, "skill", args[0]), true;
      spendSkillPoint(p, args[0]);
      break;
    case 5:
      // The dialog box closed: the notice it showed is acknowledged.
      p->story.acknowledge = 1;
      // Unmuting lets text and story entries into the queue again.
      seat->queue.muted = 0;
      seat->queue.notice = 0;
      return true;
    case 6:
    case 27:
      addShortcut(command == 6 ? p->shortcutsA : p->shortcutsB, args[1], it->type->id, it->instanceId);
      break;
    case 7:
      if (blocked) return true;
      b->state = BICHO_BUSY;
      b->stateTimer = 2.3f;
      b->busyKind = 0;
      // The item is remembered by its address in the bag; if command 13 reorders the bag
      // meanwhile, followMovedItem corrects it.
      b->itemInUse = it;
      break;
    case 8:
    case 16:
      queueMessageKind4(seat->queue, command == 8 ? quest->type->firstText : quest->type->secondText);
      return true;
    case 9:
      p->story.acknowledge = 1;
      return true;
    case 10:
      if (!blocked) buy(seat, p, args);
      return true;
    case 11:
      // A block stops only the value -1; -2 and -3 work regardless, and other values do nothing.
      if (args[0] == -1 && !blocked) cycleTarget(p, 0);
      else if (args[0] == -2) cycleTarget(p, 1);
      else if (args[0] == -3) cycleTarget(p, 2);
      return true;
    case 13:
      moveBagItem(b, &p->items, args[0], args[1]);
      b->forceSync = 1;
      break;
    case 14:
      removeActiveQuest(&p->story.log, quest->type->id);
      break;
    case 15: {
      questLog& log = p->story.log;
      // Decided before the loop clears every mark, this quest's included. Choosing the tracked
      // quest therefore turns tracking off, and at most one quest is tracked at a time.
      int32_t tracked = quest->tracked ? 0 : 1;
      for (int i = 0; i < log.activeCount && i < QUEST_ACTIVE_MAX; i++) log.active[i].tracked = 0;
      quest->tracked = tracked;
      log.dirty = 1;
      break;
    }
    case 17: {
      if (blocked) return true;
      const char* pet = petTypeName(it->type);
      if (!pet) return dropCommand(seat, command, "not a pet item", it->type->id), true;
      // Unlike useItem this is no switch: a pet of the same type that is already out is replaced
      // by a new one.
      dismissOwnedPets(p->currentRoom, b);
      summonPet(p, pet);
      break;
    }
    case 18:
      if (blocked) return true;
      dismissOwnedPets(p->currentRoom, b);
      break;
    case 19:
      if (blocked) return true;
      // Inverted on purpose: a revival that worked ends the message, while a failed one changed
      // nothing and lets the next commands run.
      return !revivePet(seat, p, it);
    case 20:
      if (args[0] == 1) sortBag(&p->items);
      else if (args[0] == 2) arrangeKind3Items(&p->items);
      else arrangeKind1Items(&p->items, p->head.bagCapacity);
      break;
    case 21:
      if (b->state == BICHO_BUSY) return true;
      placeBagItem(p, it, args[1]);
      b->forceSync = 1;
      break;
    case 22:
      if (blocked) return true;
      // The change is marked only when there was a target to give up.
      if (b->targetId) markBichoPlayerChanged(b);
      b->targetId = 0;
      b->forceSync = 1;
      p->targetedCount = 0;
      return true;
    case 23:
      // The mouse is this machine's: a client's message carries no position.
      if (seatIndex(seat) != 0) return dropCommand(seat, command, "no mouse on a client seat", 0), true;
      if (!blocked) targetUnderMouse(p, viewLink->mouseX, viewLink->mouseY);
      return true;
    case 24:
      toggleMarkedType(p->head, itemTypeIndex(&itemTypes, it->type));
      p->head.headChanged = 1;
      break;
    case 25:
      p->head.markedTypeCount = 0;
      p->head.headChanged = 1;
      break;
    case 26:
      repair(seat, p, it);
      return true;
    case 32:
      p->headBackup = p->head;
      break;
    case 33:
      // Brings back the entire head as command 32 stored it, so the level, the bag capacity and
      // the marked types return along with the rest.
      p->head = p->headBackup;
      break;
    default:
      // Messages read by readBody do not get here, as unknown numbers fail there; this covers
      // direct callers.
      dropCommand(seat, command, "unknown command", command);
      return true;
  }
  // Reached only by the cases that break. Those that return earlier either need no resync or, like
  // buy, repair and useItem, request it themselves.
  seat->resync = 1;
  return true;
}
