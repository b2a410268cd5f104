// The page builder: the items of every page type and the page layout.
#include "game/session/menus/page_builder.h"

#include "game/session/multiplayer/groups.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/platform/input.h"
#include "engine/render/font.h"
#include "engine/render/view.h"
#include "engine/text/dictio.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/editors/boss_editor.h"
#include "game/session/editors/creature_customise.h"
#include "game/session/menus/front_end.h"
#include "game/session/menus/main_menu.h"
#include "game/session/hud/dialog_box.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/menu_grid.h"
#include "game/session/menus/menu_page.h"
#include "game/session/multiplayer/group_lobby.h"
#include "game/session/multiplayer/groups.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/app_state.h"
#include "game/rules/base/game_state.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/dialog_sets.h"
#include "game/rules/world/item_values.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"

namespace {

// The replica state in which characterActs() says no, so the root page drops its character rows
// while the local character is in it.
constexpr int STATE_DYING = 118;
// Compared with compactItem::state. A bag entry in this state gets the tick badge on the bag page
// and row 21 instead of row 20 among its actions.
constexpr int STATE_EQUIPPED = 106;
// Bits of itemType::classWord, tested with & because one type may carry several.
constexpr int32_t FLAG_SPELL = 0x100000, FLAG_SKILL_ITEM = 0x400000, FLAG_KEY = 1024;
// The money itself lies in the bag as an item type. buildEntryActions refuses to sell or drop the
// type with this id.
constexpr int32_t CURRENCY_ID = 9100;
// Also the colour of the unfilled rows on the dialog page, which buildDialogRows marks the same
// way as empty save slots.
constexpr uint32_t EMPTY_SLOT_COLOUR = 0x656CFF;
// The chosen one of the empty rows must stand out from the others.
constexpr uint32_t EMPTY_SLOT_CHOSEN_COLOUR = 0xC8CCFF;
// A slot or map the character may not take: it has not completed the map asked for first.
constexpr int DISABLED_NOT_COMPLETED = 138;
// Before the name of a map whose completion the characters keep (the multiplayer maps of the
// custom-map player table).
constexpr const wchar* MAP_LOCK_MARK = u"* ";
// Used for both the normal and the selected colour, so a quest whose second field is set looks the
// same with or without the cursor on it.
constexpr uint32_t QUEST_NEW_COLOUR = 0xFFFF00;
// For goods whose required level is above the character's. The row stays enabled; only its colour
// changes.
constexpr uint32_t SHOP_UNUSABLE_COLOUR = 0xFF0000;
// Counted in cells of UI_CELL pixels. buildShopList uses it both for fixedWidth and for the preset
// frameColumns.
constexpr int SHOP_LIST_COLUMNS = 40;
constexpr int SHOP_ROWS_MAX = 65;  // the id block 1300..1364
// The stack's header bytes of the server's shop request.
constexpr int SHOP_LETTER = 0, SHOP_IMPROVEMENT = 1, SHOP_SECOND_SERVICE = 2;
// With a 40 px grid cell and 10 px UI cells this is 40 / 2 / 10 = 2, so one grid cell spans two
// steps, or four frame cells.
constexpr int GRID_FRAME_STEP = MENU_GRID_CELL / 2 / UI_CELL;  // 10-px cells in a grid frame's step

// The live list of the game view, not a copy. Bag rows use the index into this list as their item
// id, so a page built before the list changed may point at another entry until it is rebuilt.
compactItemList& bagList() { return theGameView.items; }

// The -1 stands where other calls give a subtype, as the two counts for flag 8192 in
// buildCategories do.
int countByFlag(int32_t flag) { return countItemListByFlag(&bagList(), flag, -1); }

// False as well when there is no local replica yet, so callers need no separate null test.
bool characterActs() { return localReplica && localReplica->state != STATE_DYING; }

bool hasQuests() { return theGameView.controller.activeQuestCount > 0; }

// The id of the row chosen on the parent page, which is how a child page learns what it was opened
// for. Without a parent it is -1; callers take off their id base and check the range, so -1 ends
// up as "nothing chosen".
int parentId(const menuPage* page) { return page->parent ? selectedMenuItemId(page->parent) : -1; }

// Valid only for pages whose parent is a bag page, where row ids are bag indexes. The result
// points into the live list and must not be kept across a change of the bag. It is null when the
// index no longer fits, and the entry's type may still be null, which the caller has to test.
compactItem* parentEntry(const menuPage* page) {
  const int id = parentId(page);
  if (id < 0 || id >= bagList().count) return nullptr;
  return &bagList().entries[id];
}

// Row ids double as line numbers of this dictionary in most pages, which is why the same numbers
// turn up in addById() and menuLine().
const wchar* menuLine(int n) { return gameText(DICTIO_MENU, n); }

// A page full of items takes no more: what is set on the item then goes nowhere.
menuItem* orSink(menuItem* item) {
  // One shared item that belongs to no page's array. Each dropped row overwrites what the last one
  // left in it, so nothing may be read back from it.
  static menuItem sink;
  return item ? item : &sink;
}

// Because of orSink() the result is never null, and callers may write addById(...)->tooltip
// directly. A bare addMenuItem() gives null on a full page and has to be checked before use.
menuItem* addById(menuPage* page, int id, int disabled = 0) { return orSink(addMenuItemById(page, id, disabled)); }

menuItem* addText(menuPage* page, int id, const wchar* text, int disabled = 0) {
  return orSink(addMenuItem(page, id, text, disabled));
}

// Null means the slot is unused or out of range; an empty string means a used slot whose character
// has no name. Callers must keep the two apart, since only the first is offered as an empty slot.
const wchar* saveSlotName(int n) {
  const t_saveSlotList& list = gameMode == 0 ? spSaveSlots : mpSaveSlots;
  if (n < 0 || n >= SAVE_SLOT_COUNT || !list.slots[n].used) return nullptr;
  return list.slots[n].name;
}

// Set by drawEditionChoicePage: the left box stores 1, the right box 0. buildLanguages then leaves
// out part of its list.
bool contentModeOn() { return contentMode != 0; }

// A count of 0 disables the row and gives the reason number; otherwise the row is enabled. For
// example, no spells with reason 14 yields a disabled row 16. Callers that have already checked
// the count pass 0 as the reason.
void addCounted(menuPage* page, int id, int count, int disabledReason) {
  addMenuItem(page, id, formatCountText(menuDictionary(), id, count), count == 0 ? disabledReason : 0);
}

// Unpacks the whole character head for one test, so it suits page building rather than work
// repeated many times a frame.
bool anyLogroUnlocked() {
  protaHead head;
  unpackProtaHead(&head, theGameView.controller.protaHead);
  for (uint8_t logro : head.logros)
    if (logro) return true;
  return false;
}

// Declared ahead because the skill test below needs it before its definition further down.
protaHead localHead();

// Whether a character of the game (the local one, or any this machine holds) has learned a
// skill: the skills page of the game then has something to show.
static bool anyPlayerHasASkill() {
  // A skill counts as learned when its byte differs from SKILL_UNLEARNED; level 0 would therefore
  // count.
  auto learned = [](const protaHead& head) {
    return std::any_of(std::begin(head.skills), std::end(head.skills), [](uint8_t s) { return s != SKILL_UNLEARNED; });
  };
  if (learned(localHead())) return true;
  // Bounded by the array size as well as by the count, so a count beyond PROTA_MAX cannot run past
  // the records.
  for (int i = 0; i < protas.count && i < PROTA_MAX; i++)
    if (learned(protas.records[i].head)) return true;
  return false;
}

// Page 526: the unlocked achievements of the group chosen on page 525, each by its title in the
// achievements dictionary; line 196 alone when that group has none.
void buildAchievements(menuPage* page) {
  // Without a parent the first group is shown, as if row 193 had been chosen.
  const int group = page->parent ? selectedMenuItemId(page->parent) : 193;
  // Group 193 covers achievements 0 to 19, group 194 covers 20 to 39, and group 195 runs from 40
  // to the end of the table, however long that is.
  const int first = group == 195 ? 40 : group == 194 ? 20 : 0;
  const int last = group == 195 ? LOGRO_MAX - 1 : first + 19;
  protaHead head;
  unpackProtaHead(&head, theGameView.controller.protaHead);
  for (int n = first; n <= last; n++)
    if (head.logros[n]) addText(page, 1650 + n, languageDictios[DICTIO_LOGROS].getText(3 * n));
  if (page->count == 0) addById(page, 196);
}

// Rows appear in the order they are added here. The first block needs an acting character; the
// rest depends on the game mode, on custom maps and on what the character has unlocked.
void buildRoot(menuPage* page) {
  page->framed = 1;
  // A preset width of 150 px. layoutMenuPage works out a width from the texts only when this is
  // still zero, so a longer row text does not widen this page.
  page->frameColumns = 15;
  if (characterActs()) {
    if (theGameView.controller.canAct) addById(page, 0);
    const int spells = countByFlag(FLAG_SPELL);
    // The spells row stays visible, but disabled, with no spells in the bag, whereas the
    // skill-item row below is left out altogether when there are none.
    addCounted(page, 16, spells, 14);
    const int skillItems = countByFlag(FLAG_SKILL_ITEM);
    if (skillItems) addCounted(page, 19, skillItems, 0);
    addById(page, 1);
    if (hasQuests()) addById(page, 3);
  }
  addById(page, 4);
  if (gameMode == 0) addById(page, 5);
  if (customMapGame || mainMenu.customMapEditing) {
    addById(page, 9);
    if (mainMenu.customMapEditing) addById(page, 10);
  }
  if (anyLogroUnlocked()) addById(page, 6);
  addById(page, 8);
  // The last rows differ by mode: multiplayer ends with the optional skills row and row 318,
  // single player with row 7.
  if (gameMode != 0) {
    if (anyPlayerHasASkill()) addById(page, 556);
    addById(page, 318);
  } else {
    addById(page, 7);
  }
}

// The category of the entry the open pages point at carries misc image 132.
void markSelectedCategory(menuPage* page) {
  // exportedSelection is an index into the bag. It is checked against the current count because
  // the bag may have shrunk since the selection was made.
  const t_menig* m = curMenig;
  if (!m || m->exportedSelection < 0 || m->exportedSelection >= bagList().count) return;
  const itemType* t = bagList().entries[m->exportedSelection].type;
  if (!t) return;
  // A subtype of -1 accepts any subtype. Rows 17 and 15 share flag 8192 and are told apart by
  // subtype alone.
  static const struct {
    int id;
    int32_t flag, subtype;
  } rows[] = {{10, 15, -1}, {11, 256, -1}, {12, 4096, -1}, {13, 16, -1}, {14, 16384, -1}, {18, 512, -1},
              {54, FLAG_KEY, -1}, {17, 8192, 33}, {15, 8192, 27}, {16, FLAG_SPELL, -1}, {19, FLAG_SKILL_ITEM, -1}};
  // The first category that both fits the type and is present on the page gets the mark. If a
  // fitting category was left out of the page, for instance while shopping, the search goes on to
  // the next one.
  for (const auto& r : rows) {
    if (!(t->classWord & r.flag) || (r.subtype >= 0 && t->subtype != r.subtype)) continue;
    for (int i = 0; i < page->count; i++) {
      if (page->items[i].id != r.id) continue;
      page->items[i].pointerIdb = miscImages;
      page->items[i].pointerImage = 132;
      return;
    }
  }
}

// Fills the category rows in a fixed order with their counts. Categories in the table stay visible
// and are disabled when empty; keys show only when there are some; rows 17, 16 and 19 disappear
// while shop page 515 is open.
void buildCategories(menuPage* page) {
  static const struct {
    int id;
    int32_t flag;
    int reason;
  } rows[] = {{10, 15, 3}, {11, 256, 4}, {12, 4096, 5}, {13, 16, 6}, {14, 16384, 7}, {18, 512, 7}};
  for (const auto& r : rows) addCounted(page, r.id, countByFlag(r.flag), r.reason);
  const int keys = countByFlag(FLAG_KEY);
  if (keys) addCounted(page, 54, keys, 0);
  const bool shopping = curMenig && findMenuPage(curMenig, 515);
  if (!shopping) addCounted(page, 17, countItemListByFlag(&bagList(), 8192, 33), 7);
  addCounted(page, 15, countItemListByFlag(&bagList(), 8192, 27), 7);
  if (!shopping) {
    addCounted(page, 16, countByFlag(FLAG_SPELL), 14);
    addCounted(page, 19, countByFlag(FLAG_SKILL_ITEM), 14);
  }
  addById(page, 59);
  // Has to come last, because it looks for its row among the items already on the page.
  markSelectedCategory(page);
}

// Returns an unpacked copy. Changing it has no effect on the controller's packed head.
protaHead localHead() {
  protaHead head;
  unpackProtaHead(&head, theGameView.controller.protaHead);
  return head;
}

// True when the page type is open and its cursor stands on the given id. The shop's current
// service is read this way: page 515 with row 141 means selling, with row 394 improving.
bool pageOpenWithChoice(t_menig* m, int type, int id) {
  const menuPage* p = findMenuPage(m, type);
  return p && selectedMenuItemId(p) == id;
}

// Whether an active quest of the character needs items of the type.
bool questNeeds(const itemType* t) {
  const playerController& c = theGameView.controller;
  // The controller's count is also held to the size of its array, and the quest type index is
  // checked below, so a stale or unset quest is skipped rather than used as an index.
  for (int i = 0; i < c.activeQuestCount && i < QUEST_ACTIVE_MAX; i++) {
    const int q = c.activeQuests[i].type;
    if (q < 0 || q >= questTypes.count) continue;
    // Types are compared by pointer, so the argument must point into the same item table the quest
    // types refer to; a copy of the type would not match.
    const questType& qt = questTypes.records[q];
    for (int slot = 0; slot < QUEST_COUNTED_SLOTS; slot++)
      if (qt.needKind[slot] == QUEST_NEED_ITEMS && qt.needItem[slot] == t) return true;
  }
  return false;
}

// The head stores table indexes, not pointers or type ids, so the type is turned into its index
// first. The count comes from unpacked data and is clamped before it bounds the loop.
bool markedType(const protaHead& head, const itemType* t) {
  const int index = itemTypeIndex(&itemTypes, t);
  const int n = std::clamp(head.markedTypeCount, 0, MARKED_TYPE_MAX);
  for (int i = 0; i < n; i++)
    if (head.markedTypes[i] == index) return true;
  return false;
}

// Compares type names without regard to case and looks only at whether an entry exists, not at its
// quantity.
bool carries(const char* typeName) {
  for (int i = 0; i < bagList().count; i++) {
    const itemType* t = bagList().entries[i].type;
    if (t && strcasecmp(t->name, typeName) == 0) return true;
  }
  return false;
}

// The level of the skill that reads a scroll's spell (its school), 255 unlearned.
int schoolSkill(const protaHead& head, const itemType* spell) {
  // A null spell, or a damage class with no matching skill, gives -1 and so reads as unlearned;
  // callers need no null test of their own.
  const int skill = spell ? skillOfDamageClassIndex(spell->subtype) : -1;
  return skill >= 0 && skill < PROTA_SKILLS ? head.skills[skill] : SKILL_UNLEARNED;
}

// "+%d %ls" or "%ls %d %ls" with the currency's name of the amount (one, or many).
const wchar* priceText(const wchar* format, const wchar* before, int amount) {
  // One static buffer serves every call, so the text must be used before the next call. The format
  // has to agree with the before argument: null passes the amount first, otherwise the string
  // comes first.
  static wchar text[MENU_ITEM_TEXT_SIZE];
  const wchar* coins = gameText(DICTIO_COMMON, amount == 1 ? 646 : 269);
  if (before) wformat(text, MENU_ITEM_TEXT_SIZE, format, before, amount, coins);
  else wformat(text, MENU_ITEM_TEXT_SIZE, format, amount, coins);
  return text;
}

// Whether a sai of the displayed room asks for this key: its type takes the key on use.
bool roomSaiNeeds(const itemType* key) {
  const saiDisplayList& sais = theRoomDisplay.sais;
  // Walks the whole display array and not a count, treating a null type as an empty place.
  for (int i = 0; i < SAI_DISPLAY_MAX; i++) {
    const saiType* s = sais.records[i].type;
    // The sign of consumedItemType is ignored: 12 and -12 both match the key with id 12, and 0
    // means the type takes nothing.
    if (s && s->consumedItemType && std::abs(s->consumedItemType) == key->id) return true;
  }
  return false;
}

// The creature type a creature token (a kind-4 entry) names as its target, or null.
const bichoType* tokenCreature(const itemType* t) {
  // All three tests come before effectParam1 is read, since for other items that field need not be
  // a creature index.
  if (t->kind != 4 || !t->targetName[0] || t->effectId == ITEM_EFFECT_SAI_TARGET) return nullptr;
  const int index = t->effectParam1;
  // Index 0 is refused together with negative ones, so the first creature record is never
  // returned.
  return index > 0 && index < bichoTypes.count ? &bichoTypes.records[index] : nullptr;
}

// The markable flag of page 502's entry: activation flips it here, the world applies it.
uint32_t entryMarked = 0;

// Builds the actions for the bag entry chosen on the parent page, in one of three ways. While the
// shop sells or improves, the page holds a single row and returns early; otherwise it adds the
// rows the item's type, state and level allow. Reason numbers passed as the disabled argument
// explain a row that is shown but cannot be used.
void buildEntryActions(t_menig* m, menuPage* page) {
  // Cleared before the early returns, so a price from the previously chosen entry cannot survive
  // on a page that offers no sale.
  m->sellPrice = 0;
  compactItem* e = parentEntry(page);
  if (!e || !e->type) return;
  itemType* t = e->type;
  const protaHead head = localHead();
  const bool spell = (t->classWord & FLAG_SPELL) != 0, skillItem = (t->classWord & FLAG_SKILL_ITEM) != 0;
  const bool key = (t->classWord & FLAG_KEY) != 0;
  if (pageOpenWithChoice(m, 515, 141)) {
    // Money, spells and skill items cannot be sold; the page then shows row 32 and leaves the
    // price at 0.
    const bool sellable = t->id != CURRENCY_ID && !spell && !skillItem;
    if (!sellable) {
      addById(page, 32);
      return;
    }
    // shopSellPrice() works on a full item, so a temporary one is put together from the packed
    // entry. Quantity, modifier, charges and quality are all carried over; the other fields stay
    // zero.
    item it = {};
    it.type = t;
    it.quantity = e->quantity;
    it.modifier = e->modifier;
    it.charges = e->charges;
    it.quality = e->quality;
    m->sellPrice = shopSellPrice(&it);
    // An item an active quest needs still shows its price, but the row is disabled with reason 75.
    addMenuItem(page, 27, priceText(u"+%d %s", nullptr, m->sellPrice), questNeeds(t) ? 75 : 0);
    return;
  }
  if (pageOpenWithChoice(m, 515, 394)) {
    const int cost = int(getServiceCost(t, e->modifier, e->quality));
    // Improving needs an equippable item below quality 100 and a cost above 0. For example, an
    // item at quality 100 gets row 395 and no price.
    if (isEquippable(t) && e->quality < 100 && cost > 0) addMenuItem(page, 396, priceText(u"%s %d %s", menuLine(396), cost), 0);
    else addById(page, 395);
    return;
  }
  // One level test is shared by several rows below, each giving its own reason number for it.
  const bool tooHigh = itemTypeRequiredLevel(t) > head.level;
  if (isEquippable(t)) {
    // Taking off an equipped item is not held back by level; only putting one on is.
    if (e->state == STATE_EQUIPPED) addById(page, 21);
    else addById(page, 20, tooHigh ? 16 : 0);
  }
  if (t->subtype == 15) {
    const itemType* taught = t->linkedItemType;
    // The first reason that holds wins: school not learned (11), level too low (12), spell already
    // in the bag (15). A character lacking both school and level therefore sees 11.
    int reason = 0;
    if (schoolSkill(head, taught) >= SKILL_UNLEARNED) reason = 11;
    else if (tooHigh) reason = 12;
    else if (taught && sumItemListQuantity(&bagList(), taught) > 0) reason = 15;
    addById(page, 25, reason);
  }
  if (spell) addMenuItem(page, 20, menuLine(164), tooHigh ? 10 : 0);
  if (t->subtype == 37) addById(page, 29, tooHigh ? 27 : 0);
  if (t->subtype == 44) addById(page, 128);
  if (key) {
    if (roomSaiNeeds(t)) addById(page, 42);
    if (t->kind == 117) addById(page, 33);
    // One of the two named items is enough to enable row 53; without either it is shown with
    // reason 73.
    if (t->kind == 118)
      addById(page, 53, carries("chispa de la vida") || carries("pocion de resurreccion") ? 0 : 73);
  }
  if (isSubtypeGroup26(t)) addById(page, 22);
  // The mere presence of page 542 in the stack counts as crafting, and then dropping and marking
  // are not offered.
  const bool crafting = findMenuPage(m, 542) != nullptr;
  const bool undroppable = t->id == CURRENCY_ID || t->classWord == 53 || key || spell || skillItem || crafting;
  if (!undroppable) {
    addById(page, 23);
    // Row 315 makes sense only for a stack, so a single item does not get it.
    if (e->quantity > 1) addById(page, 315);
  }
  if (t->subtype == 26) addById(page, 26);
  if (skillItem) addById(page, 28);
  if (!crafting) {
    // Loaded from the head on each build, so the toggle shows the current state. The variable
    // lives at namespace scope because the item keeps its address after this function returns.
    entryMarked = markedType(head, t) ? 1 : 0;
    setMenuItemToggle(addById(page, 303), &entryMarked, 0);
  }
  addById(page, 24);
  // While a custom map is edited a creature token stands for its creature type, which these
  // rows customise; only the boss of the map's scripts has a skin.
  if (const bichoType* creature = mainMenu.customMapEditing ? tokenCreature(t) : nullptr) {
    addMenuItem(page, 426, u"Customize", 0);
    addMenuItem(page, 458, u"Customize Loot", 0);
    addMenuItem(page, 487, u"Customize Resistances", 0);
    if (creature->moveType == 31) addMenuItem(page, 512, u"Customize Skin", 0);
  }
}

// The slot list of the game mode, as the flow reads it.
const t_saveSlotList& modeSlots() { return gameMode == 0 ? spSaveSlots : mpSaveSlots; }

void buildSaveSlots(menuPage* page) {
  // On the groups screen a member joins the host's game: the map the host announced (none
  // while its id is 0) may ask for another map to be completed first.
  const bool joining = curMenig && curMenig->mode == MENIG_GROUPS && lobbyLines.value != 0;
  // Null when nobody is being joined or the announced map is not in the map list; in both cases no
  // slot is barred.
  const mapListEntry* joined = joining ? findMapListEntryById(&mainMenu, lobbyLines.value) : nullptr;
  // Used and empty slots alike get the id 800 plus the slot number, with no gaps, which
  // buildSlotActions relies on when it subtracts 800.
  for (int n = 0; n < SAVE_SLOT_COUNT; n++) {
    // A used slot is offered for loading even when its character carries no name.
    const wchar* name = saveSlotName(n);
    if (name) {
      // A barred slot is still listed, disabled with reason 138, so the player can see why that
      // character may not join.
      const bool barred = joined && !slotMeetsPrerequisite(&modeSlots().slots[n], *joined);
      addMenuItem(page, 800 + n, name[0] ? name : u"?", barred ? DISABLED_NOT_COMPLETED : 0);
    } else {
      addMenuItem(page, 800 + n, menuLine(91), 0, EMPTY_SLOT_COLOUR, EMPTY_SLOT_CHOSEN_COLOUR);
    }
  }
}

// Serves pages 505 and 535. A used slot gets rows 100 and 102, an unused one rows 103 and 104; a
// parent choice outside the slot range is treated as unused.
void buildSlotActions(menuPage* page) {
  page->fixedWidth = 29 * UI_CELL;
  const int slot = parentId(page) - 800;
  const wchar* name = slot >= 0 && slot < SAVE_SLOT_COUNT ? saveSlotName(slot) : nullptr;
  if (name) {
    addById(page, 100);
    addById(page, 102);
  } else {
    addById(page, 103)->tooltip = 266;
    addById(page, 104)->tooltip = 267;
  }
}

// Fills a grid page with the bag entries of one group, in bag order. Entries of other groups take
// no cell, so the grid has no holes.
void buildBagPage(menuPage* page) {
  page->kind = MENU_KIND_BAG;
  page->gridMode = 2;
  page->columns = BAG_GRID_COLUMNS;
  page->rows = BAG_GRID_ROWS;
  int group = bagPageGroup(page->type);
  // On page 542 the show-all switch replaces the page's own group 4 with group 5.
  if (page->type == 542 && curMenig && curMenig->craftingShowAll) group = 5;
  const bool improving = curMenig && pageOpenWithChoice(curMenig, 515, 394);
  const compactItemList& list = bagList();
  int cell = 0;
  for (int i = 0; i < list.count && i < MENU_PAGE_ITEMS_MAX; i++) {
    const compactItem& e = list.entries[i];
    if (!e.type || e.type->kind != group) continue;
    // itemEntryColours() leaves its outputs alone when no rule applies, so they must be set to the
    // keep value first.
    uint32_t c[4] = {ITEM_COLOUR_KEEP, ITEM_COLOUR_KEEP, ITEM_COLOUR_KEEP, ITEM_COLOUR_KEEP};
    itemEntryColours(&e, &c[0], &c[1], &c[2], &c[3]);
    // Translates the keep value into the menu's own -2. The 64-bit type is needed so that -2 stays
    // distinct from every 32-bit colour.
    auto pick = [](uint32_t v) { return v == ITEM_COLOUR_KEEP ? int64_t(MENU_DEFAULT_COLOUR) : int64_t(v); };
    // The id is the bag index, not the cell number, and parentEntry() turns it back into the
    // entry.
    menuItem* item = addMenuItem(page, i, itemTypeName(e.type), 0, pick(c[0]), pick(c[1]), pick(c[2]), pick(c[3]));
    if (!item) break;
    setMenuItemIconFromItemType(item, e.type, e.quantity, 0, 0xFFFFFF, e.state == STATE_EQUIPPED ? -1 : 0, 0);
    // A single item shows no number; only stacks of two or more do.
    item->countA = e.quantity > 1 ? e.quantity : 0;
    if (page->type == 543) item->countB = craftableCount(&list, e.type);
    // While the improvement service is chosen, what it cannot improve is shown dimmed.
    if (improving && !(isEquippable(e.type) && e.quality < 100)) item->dim = 1;
    // Cells count the rows placed on this page from 1. If bag entries 0, 3 and 7 belong to the
    // group, they take cells 1, 2 and 3 while keeping ids 0, 3 and 7.
    item->gridSlot = ++cell;
    if (cell >= BAG_GRID_COLUMNS * BAG_GRID_ROWS) break;
  }
}

// Rows are bound to the config fields by address, so moving a slider or flipping the toggle
// changes the setting itself without a separate apply step here.
void buildSound(menuPage* page) {
  setMenuItemToggle(addById(page, 125), reinterpret_cast<uint32_t*>(&config.mute), 0);
  // The order must match ids 122, 123 and 124, since the loop pairs them by position.
  int32_t* values[] = {&config.volume, &config.volumeFx, &config.volumeMusic};
  for (int i = 0; i < 3; i++) setMenuItemPercent(addById(page, 122 + i), values[i], 100, 10, 247);
}

void buildVideo(menuPage* page) {
  setMenuItemPercent(addById(page, 35), &config.gamma, 100, 5, 248);
  // Disabled with reason 141 while the main menu is active, as there is no game panel to resize
  // there.
  setMenuItemPercent(addById(page, 528, mainMenu.active ? 141 : 0), &config.panelRatio, 100, 5, 847);
  setMenuItemToggle(addById(page, 189), &config.screenModeFlags[0], 0);
  setMenuItemToggle(addById(page, 191), &config.screenModeFlags[2], 0);
  setMenuItemToggle(addById(page, 192), &config.fitRatio, 0);
}

void buildInterface(menuPage* page) {
  setMenuItemToggle(addById(page, 43), reinterpret_cast<uint32_t*>(&config.autosave), 0);
  // Only these two language indexes get the tooltips; for the others the tooltip number is 0.
  const bool tips = languageIndex == 1 || languageIndex == 2;
  setMenuItemToggle(addById(page, 45), reinterpret_cast<uint32_t*>(&config.tips), tips ? 528 : 0);
  setMenuItemToggle(addById(page, 165), reinterpret_cast<uint32_t*>(&config.backF1), tips ? 530 : 0);
  setMenuItemToggle(addById(page, 166), reinterpret_cast<uint32_t*>(&config.bagDivided2Y), tips ? 531 : 0);
  setMenuItemToggle(addById(page, 167), reinterpret_cast<uint32_t*>(&config.bagDivided2X), tips ? 531 : 0);
  // In game: the pause and the map; while a custom map is edited, the grid lock.
  if (curMenig && curMenig->mode == MENIG_IN_GAME && !mainMenu.active) {
    addById(page, 338);
    addById(page, 548);
  }
  if (mainMenu.customMapEditing)
    setMenuItemToggle(addById(page, 486), reinterpret_cast<uint32_t*>(&config.edit_lockGrid), 0);
}

// The group settings of the groups screen: the flags being edited, the language and the apply row.
void buildGroupSettings(menuPage* page) {
  // With fixedPos set, layoutMenuPage keeps the coordinates given here and neither places the page
  // beside a parent nor moves it back on screen.
  page->noBack = 1;
  page->fixedPos = 1;
  page->x = 80;
  page->y = 110;
  // In a state other than the settings one, each toggle shows tooltip 672 in place of its own.
  const int creating = gGroups.state != GRUPO_STATUS_SETTINGS;
  // The word number counts from 1 and is always the id less 1799: id 1820 is word 21, stored at
  // settingsFlags[20]. A new row must keep this relation between its id and its place in the
  // array.
  auto flag = [&](int id, const wchar* text, int word, int tooltip) {
    menuItem* item = addText(page, id, text);
    setMenuItemToggle(item, &gGroups.settingsFlags[word - 1], creating ? 672 : tooltip);
  };
  static const int mapLines[7] = {434, 435, 436, 437, 438, 620, 621};
  for (int i = 0; i < 7; i++) flag(1800 + i, gameText(DICTIO_COMMON, mapLines[i]), i + 1, 665);
  flag(1820, gameText(DICTIO_MENU, 289), 21, 666);
  flag(1821, gameText(DICTIO_MENU, 288), 22, 666);
  for (int i = 0; i < 9; i++) flag(1830 + i, gameText(DICTIO_COMMON, 652 + i), 31 + i, 667);
  // Building the page also fills in a missing group language and saves the config. Index 3 becomes
  // 4, and index 0 or below becomes 2; the result is never 0, so this happens only once.
  if (config.languageGroup == 0) {
    config.languageGroup = languageIndex > 0 ? languageIndex + 1 : 2;
    saveConfig(&config, 0);
  }
  addById(page, 398);
  // Left out only for a member already in a lobby.
  if (!gGroups.inLobby || !gGroups.memberSide) addById(page, 399);
  if (gGroups.state == GRUPO_STATUS_SETTINGS)
    addText(page, 401, gameText(DICTIO_COMMON, 670));
  else
    addById(page, 407);
}

// The lobby page's rows: chat input, then the host's description, lock and stop rows or the
// member's ban and leave rows.
void buildGroupLobby(menuPage* page) {
  // Placed by fixed coordinates like the settings page, here on the right of the screen.
  page->noBack = 1;
  page->fixedPos = 1;
  page->x = 780;
  page->y = 110;
  addById(page, 405);
  if (!gGroups.memberSide) {
    addById(page, 402);
    addText(page, 514, u"Set description");
    // The two ids are the two states of one row, chosen when the page is built; a change of the
    // lock shows at the next build.
    addById(page, config.grupoLocked ? 414 : 413);
    addById(page, 404);
  } else {
    addById(page, 418);
    addById(page, 408);
  }
}

constexpr int LINE_CHOOSE_LANGUAGE = 1848;

void buildLanguages(menuPage* page) {
  // The display order, which differs from the numeric order of the ids. A language missing here
  // cannot be chosen on this page.
  static const int order[] = {169, 170, 171, 173, 178, 176, 174, 177, 179, 181,
                              172, 182, 183, 184, 391, 185, 348, 175};
  // Left out while contentMode is on. Each id must also stand in the order list, since this list
  // only filters it.
  static const int hidden[] = {171, 178, 179, 182, 183, 184, 391, 185, 175};
  if (page->parent && page->parent->type == 470) addById(page, 331);
  for (int id : order) {
    if (contentModeOn() && std::find(std::begin(hidden), std::end(hidden), id) != std::end(hidden)) continue;
    addById(page, id);
  }
  // The first run's question, alone on the screen, says what it asks.
  if (!page->parent) {
    // A page without a parent is the first question of a fresh start, so it is centred and titled.
    // buildMenuPage sets noBack for the same case after this function returns.
    page->modal = 1;
    setMenuPageTitle(page, menuLine(LINE_CHOOSE_LANGUAGE));
  }
}

// In pixels: the gap layoutMenuPage leaves between the right edge of a parent's tiled frame and
// the page opened beside it.
constexpr float TILED_FRAME_CLEARANCE = 10;

// The menu line the key binding row waiting for its key shows.
constexpr int LINE_PRESS_A_KEY = 1842, LINE_KEY_NOT_BINDABLE = 1844;

// Lists the bindings with their current keys. The id is 1500 plus the binding number even where
// rows are left out, so the id and not the position identifies the binding.
void buildKeyBindings(menuPage* page) {
  const menuPage* controls = page->parent;
  // Opened from row 447 of page 102, the page is limited to the bindings in padRows.
  const bool pad = controls && controls->type == 102 && selectedMenuItemId(controls) == 447;
  static const int padRows[] = {4, 5, 6, 7, 8, 18, 21, 22};
  for (int n = 0; n < KEY_BINDING_COUNT; n++) {
    if (n == 19 || n == 20) continue;
    if (pad && std::find(std::begin(padRows), std::end(padRows), n) == std::end(padRows)) continue;
    const int line = n < 20 ? 200 + n : 260 + n;
    // Each row shows its keys; the row page 554 waits for says so instead.
    wchar text[MENU_ITEM_TEXT_SIZE];
    const wchar* name = menuLine(line);
    wcopy(text, MENU_ITEM_TEXT_SIZE, name ? name : u"");
    // captureRow holds the binding number plus one, so 0 can mean that no row is waiting.
    if (curMenig && curMenig->captureRow == n + 1) {
      const bool refused = curMenig->captureRefused != 0;
      const wchar* waiting = menuLine(refused ? LINE_KEY_NOT_BINDABLE : LINE_PRESS_A_KEY);
      const wchar* fallback = refused ? u"that key cannot be bound, press another" : u"press a key";
      wchar with[MENU_ITEM_TEXT_SIZE];
      // The built-in English text steps in when the dictionary line is null, empty or starts with
      // a dash. The result goes to a second buffer because text is itself one of the inputs and
      // must not be written while it is read.
      wformat(with, MENU_ITEM_TEXT_SIZE, u"%s: %s", text, waiting && waiting[0] && waiting[0] != u'-' ? waiting : fallback);
      wcopy(text, MENU_ITEM_TEXT_SIZE, with);
    } else {
      // Both sizes are what remains of the buffer after the name, so a long name shortens the
      // separator and the keys rather than running over.
      wcopy(text + wlen(text), MENU_ITEM_TEXT_SIZE - wlen(text), u" ");
      appendKeyNames(n, text, MENU_ITEM_TEXT_SIZE);
    }
    addMenuItem(page, 1500 + n, text, 0);
  }
}


// ---- pages of menu lines, quests and skills

// The two menu lines after the parent's title line: the line of the item that opened the page.
void buildTitleLines(menuPage* page) {
  const int line = parentId(page);
  // Both following lines must exist, hence the test on line + 2 and not on the line itself.
  if (line < 0 || line + 2 >= DICTIO_LINES_MAX) return;
  for (int n = 1; n <= 2; n++) addMenuItem(page, page->idBase + n, menuLine(line + n), 0);
  // Makes layoutMenuPage size the frame from the widest line, replacing other widths.
  page->fitWidth = 1;
}

// Null for a number outside the active quests, including the negative one that parentId() leads to
// when nothing is chosen.
const controllerQuest* questAt(int n) {
  const playerController& c = theGameView.controller;
  if (n < 0 || n >= c.activeQuestCount || n >= QUEST_ACTIVE_MAX) return nullptr;
  return &c.activeQuests[n];
}

// Accepts null, so it can be chained on questAt() without a test in between.
const questType* questTypeAt(const controllerQuest* q) {
  return q && q->type >= 0 && q->type < questTypes.count ? &questTypes.records[q->type] : nullptr;
}

void buildQuestList(menuPage* page) {
  // Numbers whose quest or quest type is invalid are skipped, but the id stays 2200 plus the
  // controller's own index, which buildQuestActions turns back into the quest.
  for (int n = 0; n < QUEST_ACTIVE_MAX; n++) {
    const controllerQuest* q = questAt(n);
    const questType* t = questTypeAt(q);
    if (!t) continue;
    const wchar* name = gameText(DICTIO_QUEST_NAMES, t->nameLine);
    if (q->second) addMenuItem(page, 2200 + n, name, 0, QUEST_NEW_COLOUR, QUEST_NEW_COLOUR);
    else addMenuItem(page, 2200 + n, name, 0);
  }
}

// Every quest the character holds may be given up: no quest record says otherwise.
void buildQuestActions(menuPage* page) {
  const controllerQuest* q = questAt(parentId(page) - 2200);
  if (!q) return;
  // questAt() gives a const view, but the toggle needs to write. It is bound to the controller's
  // own record, so flipping it changes the tracked quest directly.
  auto* tracked = const_cast<int32_t*>(&q->tracked);
  setMenuItemToggle(addById(page, 126), reinterpret_cast<uint32_t*>(tracked), 0);
  addById(page, 120);
  addById(page, 127);
  addById(page, 121);
}


// Lists learned skills that have a name. The id carries the skill number, so gaps between learned
// skills do not shift it.
void buildSkillNames(menuPage* page) {
  const protaHead head = localHead();
  qv_dictio* common = &languageDictios[DICTIO_COMMON];
  for (int skill = 0; skill < PROTA_SKILLS; skill++) {
    if (head.skills[skill] == SKILL_UNLEARNED || !skillNameId(skill)) continue;
    addMenuItem(page, page->idBase + skill, skillName(common, skill), 0);
  }
}

// Lists named skills whether or not the character has learned them, unlike buildSkillNames. The
// dictionary line after each name serves as its tooltip.
void buildSkillNamesByGroup(menuPage* page) {
  qv_dictio* common = &languageDictios[DICTIO_COMMON];
  page->fixedWidth = 30 * UI_CELL;
  for (int skill = 0; skill < 32; skill++) {
    const int line = skillNameId(skill);
    if (!line) continue;
    menuItem* item = addMenuItem(page, page->idBase + skill, skillName(common, skill), 0);
    if (item) item->tooltip = line + 1;
  }
  setMenuPageScrolled(page, 18);
}

// ---- the shop

bool soldByShop(const itemType* t, uint8_t letter) {
  // Each character of shortText is the letter of a shop that sells the type. They are compared
  // unsigned because some letters, such as 183, do not fit a signed char. Letter 0 and the empty
  // item type sell nothing.
  if (!letter || t->id == ITEM_TYPE_EMPTY_ID) return false;
  for (char c : t->shortText)
    if (uint8_t(c) == letter) return true;
  return false;
}

// Decides by page type which goods belong to a shop list. The tests are independent of each other,
// so one type can appear in more than one list, and an unknown page type gets nothing.
bool inShopList(const itemType* t, int pageType) {
  switch (pageType) {
    case 517: return (t->classWord & 0xF) != 0;
    case 518: return t->subtype == 6 || t->motionClass != 0;
    case 519: return (t->classWord & 0x100) != 0;
    case 520: return (t->classWord & 0xF0) != 0;
    case 521: return t->subtype == 37;
    case 522: return t->subtype == 27;
    case 523: return (t->classWord & 0x400) != 0;
    case 524: return (t->classWord & 0x200) != 0;
    default: return false;
  }
}

// Goes through the item table until the first fit; an empty category costs a full pass.
bool shopSells(uint8_t letter, int pageType) {
  for (int i = 0; i < itemTypes.count; i++)
    if (soldByShop(&itemTypes.records[i], letter) && inShopList(&itemTypes.records[i], pageType)) return true;
  return false;
}

// Rows 394 and 565 depend on bytes of the shop request held in the menu stack's header.
void buildShop(t_menig* m, menuPage* page) {
  addById(page, 140);
  addById(page, 141);
  if (m->header[SHOP_IMPROVEMENT]) addById(page, 394);
  if (m->header[SHOP_SECOND_SERVICE]) addById(page, 565);
}

void buildShopCategories(t_menig* m, menuPage* page) {
  // Pairs each category row with the list page it stands for, in display order. A category is
  // offered only if that page would have something to show.
  static const struct {
    int id, list;
  } rows[] = {{149, 522}, {145, 520}, {142, 517}, {143, 518}, {144, 519}, {446, 523}, {148, 521}, {146, 524}};
  for (const auto& r : rows) {
    if (!shopSells(m->header[SHOP_LETTER], r.list)) continue;
    if (r.id == 446) addMenuItem(page, 446, menuLine(54), 0);
    else addById(page, r.id);
  }
}

bool sortedByLevel(uint8_t letter) {
  static const uint8_t letters[] = {33, 34, 183, 36, 37, 38, 40, 41};
  return std::find(std::begin(letters), std::end(letters), letter) != std::end(letters);
}

// Goods with flag 0x2000 are sold by the bundle: a bundleSize of 20 gives 20 with the flag and 1
// without it. A bundle size of 0 or less also gives 1.
int baseQuantity(const itemType* t) { return (t->itemFlags & 0x2000) && t->bundleSize > 0 ? t->bundleSize : 1; }

// Collects the goods of one shop and one category, sorts them for some shops, then adds a row for
// each with its icon, price and type id.
void buildShopList(t_menig* m, menuPage* page) {
  page->fixedWidth = SHOP_LIST_COLUMNS * UI_CELL;
  page->frameColumns = SHOP_LIST_COLUMNS;
  itemType* sold[SHOP_ROWS_MAX];
  int n = 0;
  // Collecting stops at 65 types, in table order and before the sorting, so goods further down the
  // table are dropped even if their level is low.
  for (int i = 0; i < itemTypes.count && n < SHOP_ROWS_MAX; i++) {
    itemType* t = &itemTypes.records[i];
    if (soldByShop(t, m->header[SHOP_LETTER]) && inShopList(t, page->type)) sold[n++] = t;
  }
  // The sort is stable, so goods of equal level keep their order in the item table.
  if (sortedByLevel(m->header[SHOP_LETTER]))
    std::stable_sort(sold, sold + n, [](const itemType* a, const itemType* b) {
      return itemTypeLevel(a) < itemTypeLevel(b);
    });
  const int level = localHead().level;
  for (int row = 0; row < n; row++) {
    itemType* t = sold[row];
    const int quantity = baseQuantity(t);
    // The price is for the whole quantity in the row, a full bundle and not one piece.
    const int price = shopBuyPrice(t, quantity, false, false);
    const wchar* text = itemTypeName(t);
    wchar line[MENU_ITEM_TEXT_SIZE];
    if (quantity > 1) {
      wformat(line, MENU_ITEM_TEXT_SIZE, u"%d %s %s", quantity, text, gameText(DICTIO_COMMON, 410));
      text = line;
    }
    const bool usable = itemTypeRequiredLevel(t) <= level;
    menuItem* item = usable ? addMenuItem(page, 1300 + row, text, 0)
                            : addMenuItem(page, 1300 + row, text, 0, SHOP_UNUSABLE_COLOUR, SHOP_UNUSABLE_COLOUR);
    if (!item) break;
    setMenuItemIconFromItemType(item, t, quantity, 0, 0xFFFFFF, 0, 0);
    // The row number depends on filtering and sorting, so the item type is kept as the row's value
    // and need not be worked out from the id 1300 + row.
    setMenuItemValue(item, t->id);
    item->countB = price;
  }
  setMenuPageScrolled(page, 11);
}

// ---- voices

void buildDubbings(menuPage* page) {
  // Flag 0 belongs to this row, so every voice below uses the flag one past its own number: voice
  // 0 has id 1400 and flag 1.
  setMenuItemToggle(addById(page, 254), &config.dubbingFlags[0], 0);
  // One flag is already taken by the first row, hence the limit of DUBBING_FLAG_COUNT - 1 beside
  // the size of the name list.
  const int count = std::clamp(dubbingList.count, 0, std::min(DUBBING_MAX, DUBBING_FLAG_COUNT - 1));
  wchar name[DUBBING_NAME_SIZE];
  for (int n = 0; n < count; n++) {
    widen(name, DUBBING_NAME_SIZE, dubbingList.names[n]);
    setMenuItemToggle(addText(page, 1400 + n, name), &config.dubbingFlags[n + 1], 0);
  }
  // The count includes the first row, so scrolling starts with the sixth voice.
  if (page->count > 6) {
    page->fixedWidth = 25 * UI_CELL;
    setMenuPageScrolled(page, 6);
  }
}

// ---- the map's dialogs

void buildDialogs(menuPage* page) {
  // The last two rows take their texts from the editor dictionary, while the first two use menu
  // lines equal to their ids.
  page->framed = 1;
  addById(page, 377)->tooltip = 613;
  addById(page, 376)->tooltip = 614;
  addText(page, 546, dictioEditor.getText(66))->tooltip = 546;
  addText(page, 547, dictioEditor.getText(65))->tooltip = 547;
}

// Shows a row for each place in the dialog set, filled or not, with id 1700 plus its number.
// Without a loaded set, all of them appear as empty.
void buildDialogRows(t_menig* m, menuPage* page) {
  for (int n = 0; n < DIALOG_SET_SIZE; n++) {
    const bool used = m->editDialogs && !isDialogEmpty(m->editDialogs->dialogs[n]);
    menuItem* item = used ? addMenuItem(page, 1700 + n, menuLine(384), 0)
                          : addMenuItem(page, 1700 + n, menuLine(383), 0, EMPTY_SLOT_COLOUR, EMPTY_SLOT_CHOSEN_COLOUR);
    if (item) item->tooltip = 615;
  }
}

void buildDialogRowActions(menuPage* page) {
  addById(page, 378)->tooltip = 616;
  addById(page, 379)->tooltip = 617;
  addById(page, 380)->tooltip = 618;
  addById(page, 382)->tooltip = 619;
}

void buildPortraits(menuPage* page) {
  page->fixedWidth = 25 * UI_CELL;
  addMenuItem(page, 385, u"No avatar", 0);
  for (int id = 386; id <= 389; id++) addById(page, id);
  // Number 528 is skipped because it is the panel-size row of buildVideo and not a portrait.
  for (int id = 517; id <= 545; id++)
    if (id != 528) addById(page, id);
  setMenuPageScrolled(page, 18);
}

// ---- multiplayer

bool hosting() { return gameMode == 1; }

// Counts seats with a character, which can be fewer than seatCount because a seat may be empty.
int playersInGame() {
  int n = 0;
  for (int i = 0; i < MP_SEAT_MAX && i < mpPlayerRecords.seatCount; i++)
    if (mpPlayerRecords.seats[i].protaId) n++;
  return n;
}

void buildMpGuide(menuPage* page) {
  addById(page, 224)->tooltip = 533;
  addById(page, 225)->tooltip = 534;
  addById(page, 286)->tooltip = 535;
  addById(page, 317)->tooltip = 536;  // no group is joined yet
  // The groups: hosting one (page 430) or joining one; both wait while a group is joined.
  addById(page, 400);
  addById(page, 406);
}

// The web account the groups' lobby logs in with: the e-mail as typed, the password never shown.
void buildWebAccount(menuPage* page) {
  wchar email[sizeof config.email];
  widen(email, int(sizeof email), config.email[0] ? config.email : "-");
  wchar line[sizeof config.email + 64];
  wformat(line, int(sizeof line / sizeof line[0]), u"%s: %s", menuLine(1840), email);
  addMenuItem(page, 1840, line, 0);
  // Only whether a password is set can be seen: the same eight asterisks appear whatever its
  // length, and a dash when there is none.
  wformat(line, int(sizeof line / sizeof line[0]), u"%s: %s", menuLine(1841), config.password[0] ? u"********" : u"-");
  addMenuItem(page, 1841, line, 0);
}

void buildGameModes(menuPage* page) {
  // Opened from the list of published games, the page gets rows 333 and 334 in addition to the
  // usual modes.
  const bool underList = page->parent && page->parent->type == 470;
  if (underList) addById(page, 333);
  addById(page, 287)->tooltip = 537;
  if (underList) addById(page, 334)->tooltip = 542;
  addById(page, 289)->tooltip = 538;
  addById(page, 316)->tooltip = 539;
  addById(page, 288)->tooltip = 540;
}

// While a custom map is edited, only the custom source is offered. The tooltips come in two sets,
// the second for a host in mode 0.
void buildMapSource(menuPage* page) {
  const bool second = hosting() && mp_mode == 0;
  if (!mainMenu.customMapEditing) {
    addById(page, 230)->tooltip = second ? 544 : 543;
    addById(page, 232)->tooltip = second ? 756 : 755;
  }
  addById(page, 231)->tooltip = second ? 546 : 545;
}

// The maps of the chosen source in the chosen game mode; the custom folders are read again.
void buildMapList(menuPage* page) {
  page->fixedWidth = 30 * UI_CELL;
  if (mainMenu.customMapEditing) addById(page, 355);
  // A source out of range falls back to 0, which needs no folder scan.
  const int source = mainMenu.gameKind >= 0 && mainMenu.gameKind < MAP_LIST_SOURCES ? mainMenu.gameKind : 0;
  // The scan has to run before hostedMapCount() below, so that maps added or removed on disk are
  // counted.
  if (source == 2) scanCustomMaps(&mainMenu, int(mainMenu.customMapEditing), 0);
  if (source == 1) scanCustomMaps(&mainMenu, 0, 1);
  // Null when no valid slot is chosen; the prerequisite test further down is called with that
  // null.
  const int slot = mainMenu.chosenSlot;
  const t_saveSlot* character = slot >= 0 && slot < SAVE_SLOT_COUNT ? &modeSlots().slots[slot] : nullptr;
  mainMenu.mapListCount = 0;
  const int listed = hostedMapCount(&mainMenu);
  // At most 91 rows, ids 900 to 990, which keeps them clear of the ids from 1000 that the server
  // list uses.
  for (int n = 0; n < listed && n <= 90; n++) {
    const mapListEntry& e = *hostedMapEntry(&mainMenu, n);
    wchar name[MAP_ENTRY_FILE_SIZE], text[MENU_ITEM_TEXT_SIZE];
    if (e.name[0]) wcopy(name, MAP_ENTRY_FILE_SIZE, e.name);
    else widen(name, MAP_ENTRY_FILE_SIZE, e.file);
    int32_t kept = 0;
    // Both conditions are needed: the map must be in the custom-map player table and its kept
    // value must be non-zero.
    const bool locked = findCustomMapPlayer(e.mapId, &kept) >= 0 && kept != 0;
    wformat(text, MENU_ITEM_TEXT_SIZE, u"%s%s", locked ? MAP_LOCK_MARK : u"", name);
    const int disabled = slotMeetsPrerequisite(character, e) ? 0 : DISABLED_NOT_COMPLETED;
    // An entry without a file is drawn grey in both states, but the colour alone does not disable
    // it.
    if (e.file[0]) addMenuItem(page, 900 + n, text, disabled);
    else addMenuItem(page, 900 + n, text, disabled, 0x808080, 0x808080);
    // Raised with each row, so afterwards it equals the number of maps listed and not the number
    // available.
    mainMenu.mapListCount = n + 1;
  }
  setMenuPageScrolled(page, 8);
}

// Two separate pages in one: the editor's rows, which end in an early return, and the rows for a
// custom map being played.
void buildCustomMap(menuPage* page) {
  page->framed = 1;
  if (mainMenu.customMapEditing) {
    addById(page, 319);
    addById(page, 351);
    addMenuItem(page, 549, dictioEditor.getText(64), 0);
    addMenuItem(page, 564, dictioEditor.getText(90), 0);
    wchar music[MENU_ITEM_TEXT_SIZE];
    // The number is put into the text when the page is built, so the page must be built again to
    // show a changed boss music.
    wformat(music, MENU_ITEM_TEXT_SIZE, u"%s: %d", menuLine(551), int(theWorldMap.bossMusic));
    addMenuItem(page, 551, music, 0);
    addById(page, 279)->tooltip = 590;
    return;
  }
  if (hosting() && mp_mode != 4) {
    addById(page, 553);
    addById(page, 322);  // the game's place on the web list
  }
  addById(page, 339)->tooltip = 589;
  const int quit = mainMenu.arcadeMap ? 294 : 275;
  // A host with others in the game gets this row disabled with reason 78. The count includes the
  // host, hence the test for more than one.
  addById(page, quit, hosting() && playersInGame() > 1 ? 78 : 0)->tooltip = 591;
  addById(page, 279);
}

void buildRecentServers(menuPage* page) {
  const int count = std::clamp(config.ipCount, 0, IP_LIST_MAX);
  for (int n = 0; n < count; n++) {
    const t_ipEntry& e = config.ipList[n];
    // The stored fields may fill their arrays without an end mark. Copying them into zeroed
    // buffers one byte longer ensures that both strings end.
    char name[sizeof e.name + 1] = {}, url[sizeof e.url + 1] = {};
    std::memcpy(name, e.name, sizeof e.name);
    std::memcpy(url, e.url, sizeof e.url);
    wchar text[MENU_ITEM_TEXT_SIZE];
    wformat(text, MENU_ITEM_TEXT_SIZE, u"%S (%S)", name, url);
    addMenuItem(page, 1000 + n, text, 0);
  }
  addById(page, 302);
  addById(page, 227);  // the games published on the web
}

// No Hamachi address lookup exists: none is ever found.
bool hamachiAddressFound() { return false; }

// Row 323 is added only in publish state 1; row 327 depends on the address lookup above and is
// disabled with reason 105 when that finds nothing.
void buildPublishing(menuPage* page) {
  addById(page, 324)->tooltip = 587;
  menuItem* hamachi = addById(page, 327, hamachiAddressFound() ? 0 : 105);
  setMenuItemToggle(hamachi, reinterpret_cast<uint32_t*>(&config.useHamachi), 588);
  addById(page, 325)->tooltip = 563;
  addById(page, 326)->tooltip = 584;
  if (partida.publishState == 1) addById(page, 323);
}

void buildPublishedGames(menuPage* page) {
  page->framed = 1;
  addById(page, 332);
  addById(page, 330);
  // Disabled with reason 106 while a list request is still running. The flag is read once here, so
  // the row becomes usable at the next build after the request ends.
  addById(page, 337, webLobby.publishedListBusy.load() ? 106 : 0);
}

void buildPlayers(menuPage* page) {
  const int count = std::clamp(mpPlayerRecords.seatCount, 0, MP_SEAT_MAX);
  for (int n = 0; n < count; n++) {
    const mpPlayerRecord& r = mpPlayerRecords.seats[n];
    wchar text[MENU_ITEM_TEXT_SIZE];
    if (r.protaId && r.name[0]) wcopy(text, MP_NAME_UNITS, r.name);
    else wformat(text, MENU_ITEM_TEXT_SIZE, u"%s %d", gameText(DICTIO_COMMON, 457), n);
    // Seat 0 is listed but cannot be chosen.
    addMenuItem(page, 1100 + n, text, n == 0 ? 109 : 0);
  }
}

void buildCustomMapSettings(menuPage* page) {
  addById(page, 352);
  addById(page, 353);
  addMenuItem(page, 424, u"Set map description", 0);
  addMenuItem(page, 421, u"Change player Number", 0);
  // In arcade mode a single level row replaces the minimum and maximum. Both forms share id 423,
  // so the handler has to look at the mode to know which value is meant.
  if (mainMenu.arcadeMap) {
    addMenuItem(page, 423, u"Change default level", 0);
  } else {
    addMenuItem(page, 423, u"Change min. level", 0);
    addMenuItem(page, 422, u"Change max. level", 0);
  }
  // Flipping this changes arcadeMap itself; the level rows above follow when the page is next
  // built.
  setMenuItemToggle(addText(page, 562, u"Arcade mode"), reinterpret_cast<uint32_t*>(&mainMenu.arcadeMap), 0);
}

void buildBackgrounds(menuPage* page) {
  static const char16_t* names[] = {u"Load background 1", u"Load background 2", u"Load background 3",
                                    u"Load background 4"};
  for (int n = 0; n < 4; n++) addMenuItem(page, page->idBase + n, names[n], 0);
}

}  // namespace


// The item kind shown by each bag page, compared with itemType::kind. Note that 542 maps to 4 and
// 543 to 3, so the kind cannot be worked out from the page number.
int bagPageGroup(int pageType) {
  switch (pageType) {
    case 540: return 1;
    case 541: return 2;
    case 542: return 4;
    case 543: return 3;
    default: return -1;
  }
}

// Outputs are written only when a rule applies, so the caller must give them values first. The
// rules run from weak to strong and later ones overwrite earlier ones: an entry with modifier 35
// whose type is unique ends up in the unique colour 0xECB41E.
void itemEntryColours(const compactItem* entry, uint32_t* normal, uint32_t* selected, uint32_t* alt,
                      uint32_t* altSelected) {
  auto set = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    *normal = a;
    *selected = b;
    *alt = c;
    *altSelected = d;
  };
  const itemType* t = entry->type;
  if (entry->modifier) set(0x44FF, 0x88FF, 0x2244, 0x4488);
  if (entry->modifier >= 30 || (t && (t->spellFlags & 0x40))) set(0xBB00, 0x69EB30, 0x4422, 0x8844);
  if (t && t->unique) set(0xECB41E, 0xECB41E, 0x444400, 0x886600);
}

// Measures at the 0.7 scale and then puts the font's own scale back, because the font is shared
// with all other drawing. Without a font the width is 0, which still gives a frame of one cell.
static float textWidth07(const wchar* text) {
  if (!currentFont || !text) return 0;
  const float sx = currentFont->scaleX, sy = currentFont->scaleY;
  currentFont->setScale(0.7f, 0.7f);
  const float w = currentFont->textWidth(text);
  currentFont->setScale(sx, sy);
  return w;
}

// A page placed beside a deep stack, or without a parent at the view's edge, would put its frame
// past the screen: the front end's view is 1024 x 768 and does not slide, so the page moves in
// over its parent; in game the view slides right by itself, so only the top (under the status
// strip) and the left edge hold it. True when the page moved.
static bool keepFrameOnScreen(const t_menig* m, menuPage* page) {
  // A framed page draws its panel, one cell outside the rows; the others their tiled frame.
  const t_tiledFrame& f = page->frame;
  float left = f.innerX - float(f.leftWidth), top = f.innerY - float(f.topHeight);
  float right = f.innerX + float(f.innerWidth + f.rightWidth), bottom = f.innerY + float(f.innerHeight + f.bottomHeight);
  // A framed page's tiled frame is not what is drawn, so its edges are replaced by those of the
  // panel. For x = 40 and 15 columns they are 30 and 200.
  if (page->framed) {
    left = page->x - UI_CELL;
    top = page->y - UI_CELL;
    right = page->x + float((page->frameColumns + 1) * UI_CELL);
    bottom = page->y + float((page->frameRows + 1) * UI_CELL);
  }
  // In game the left limit moves with the slide of the view; in the front end it is 0.
  const float viewLeft = m->mode == MENIG_IN_GAME ? m->slideOffset : 0;
  float dx = 0, dy = 0;
  // A right edge at 1060 gives dx = -36. The left test comes afterwards and takes account of this
  // shift, so a page wider than the view keeps its left edge visible.
  if (m->mode != MENIG_IN_GAME && right > 1024) dx = 1024 - right;
  if (left + dx < viewLeft) dx = viewLeft - left;
  const float viewBottom = m->mode == MENIG_IN_GAME ? 704 : 768;
  if (m->mode != MENIG_IN_GAME && bottom > viewBottom) dy = viewBottom - bottom;
  // The top wins over the bottom in the same way: a page taller than the view starts at 0 and runs
  // out below.
  if (top + dy < 0) dy = -top;
  if (dx == 0 && dy == 0) return false;
  page->x += dx;
  page->y += dy;
  return true;
}

// The edition question's caption and its second line (menu lines).
constexpr int EDITION_CAPTION_LINE = 186;

int languageNameId(int n) {
  const int index = n - 1;
  if (index >= 0 && index <= 10) return 169 + index;
  if (index >= 11 && index <= 15) return 181 + index - 11;
  static const int LATER[] = {348, 349, 350, 391};
  return index >= 16 && index <= 19 ? LATER[index - 16] : 169;
}

// Settles size first, then position, then the panel and tiled frame, and finally corrects the
// position against the parent and the screen. The order matters: position depends on size, and
// both corrections read the edges of the frame just set up. The parent must already have been laid
// out, since its place, size and frame are used here.
void layoutMenuPage(menuPage* page) {
  t_menig* m = curMenig;
  const bool grid = page->gridMode == 2;
  // Page 550 keeps the size its own builder gave it, and so does a page with neither rows nor
  // grid.
  if ((page->count > 0 || grid) && page->type != 550) {
    int widest = 0;
    bool icons = false, toggles = false, sliders = false;
    for (int i = 0; i < page->count; i++) {
      widest = std::max(widest, int(textWidth07(page->items[i].text)));
      icons |= page->items[i].iconIdb != nullptr;
      toggles |= page->items[i].toggle != 0;
      sliders |= page->items[i].percent != 0;
    }
    // Room is added once per kind of extra, however many rows have it. With a widest text of 120
    // px and toggles the width is 144, which gives 144 / 10 + 1 = 15 columns.
    int w = widest + (icons ? 16 : 0) + (toggles ? 24 : 0) + (sliders ? int(textWidth07(u"   (100%)")) + 100 : 0);
    // The frame covers its rows, in cells of 10 px.
    if (!page->frameColumns) page->frameColumns = w / UI_CELL + 1;
    // fixedWidth is a lower limit and not a cap: 250 px asks for at least 26 columns, and longer
    // texts still widen the page.
    if (page->fixedWidth) page->frameColumns = std::max(page->frameColumns, page->fixedWidth / UI_CELL + 1);
    // Five rows of 16 px make 80 / 10 + 1 = 9 cells. A scrolled page replaces this below with the
    // height of its visible rows alone.
    page->frameRows = page->count * page->rowHeight / UI_CELL + 1;
    if (grid) {
      // Two steps of 20 px a cell of 40, one more where the bag is shown divided.
      page->frameColumns = GRID_FRAME_STEP * (2 * page->columns + (config.bagDivided2X ? 1 : 0));
      page->frameRows = GRID_FRAME_STEP * (2 * page->rows + (config.bagDivided2Y ? 1 : 0));
    }
    if (page->scrolled) page->frameRows = page->visibleRows * page->rowHeight / UI_CELL + 1;
    if (page->fitWidth) page->frameColumns = widest / UI_CELL + 2;
  }
  if (page->kind == MENU_KIND_TEXT) {
    // A field of 79 characters gives 79 * 12 / 30 + 1 = 32 columns in integer arithmetic.
    page->frameColumns = page->textMax * 12 / 30 + 1;
    page->frameRows = 1;
  }
  if (page->title[0] && currentFont) {
    // The title is wrapped within the frame less one cell on each side, so the columns must be
    // final by now. Each line takes two cells plus two for the margin: three lines need 8 rows.
    // The frame only grows, never shrinks.
    const int rows = currentFont->measureTextBox(page->title, float((page->frameColumns - 2) * UI_CELL));
    if (rows * 2 + 2 > page->frameRows) page->frameRows = rows * 2 + 2;
  }
  const int width = page->frameColumns * UI_CELL, height = page->frameRows * UI_CELL;
  if (!page->fixedPos) {
    const menuPage* p = page->parent;
    if (page->modal) {
      // Centred in the view, with 1024 assumed while its width is not yet known. A page 350 px
      // wide in a 1024 px view lands at 327.
      page->x = float((renderView.viewWidth > 0 ? renderView.viewWidth : 1024) - width) / 2 - 10;
      page->y = m && m->mode == MENIG_FRONT_END ? float(374 - page->frameRows * 5) : float((48 - page->frameRows) * 5);
    } else if (p) {
      const float gap = m && m->mode == MENIG_FRONT_END ? 30 : 20 + (p->framed ? 30 : 0);
      page->x = p->x + float(p->frameColumns * UI_CELL) + gap;
      // A parent without a selection has -1, which would put the page one row too high.
      const int sel = std::max(0, p->selected);
      // In the front end the child starts level with its parent. In game it follows the chosen
      // row: a parent at 40 with 16 px rows and row 3 chosen gives 40 + 48 - 10 = 78.
      if (m && m->mode == MENIG_FRONT_END) page->y = p->y;
      else if (p->gridMode == 2) page->y = float(menuGridCellY(p, p->cursorRow) - 50);
      else if (p->scrolled) page->y = p->y - 10;
      else page->y = p->y + float(p->rowHeight * sel) - 10;
    } else {
      page->x = (m ? m->slideOffset : 0) + 10;
      page->y = 40;
    }
    // A titled page starts at 40 whatever was worked out above, modal pages included.
    if (page->title[0]) page->y = 40;
    if (m && m->mode == MENIG_IN_GAME && !page->modal && page->y + float(height) > MENU_IN_GAME_BOTTOM)
      page->y = float((47 - page->frameRows) * 10);
  }
  initUiPanel(&page->panel);
  setUiPanelSize(&page->panel, page->frameColumns, page->frameRows);
  // The panel's inside is the page's rows; its frame stands one cell outside them.
  setUiPanelPos(&page->panel, int(page->x) - UI_CELL, int(page->y) - UI_CELL);
  clearTiledFrame(&page->frame);
  // The first misc images of the corner and side tiles; grids, scrolled lists and plain lists each
  // have their own set.
  const int top = grid ? 159 : page->scrolled ? 123 : 0, side = grid ? 162 : page->scrolled ? 126 : 3;
  initTiledFrame(&page->frame, miscImages, top, side);
  setTiledFrameInnerPos(&page->frame, page->x, page->y);
  setTiledFrameInnerSize(&page->frame, width, height);
  // A tiled frame's tiles round its inside up and its edges reach past it: a page opened beside
  // one moves right until its own frame starts clear of it, never over it.
  if (!page->fixedPos && !page->modal && page->parent && !page->parent->framed) {
    const menuPage* p = page->parent;
    const float parentRight = p->frame.outerX + float(p->frame.outerWidth);
    const float left = page->framed ? float(page->panel.x) : page->frame.outerX;
    const float clear = parentRight + TILED_FRAME_CLEARANCE;
    // A parent frame of width 0 has not been set up, so there is nothing to keep clear of.
    if (p->frame.outerWidth > 0 && left < clear) {
      // The panel and the frame hold positions of their own, so both must be set again after
      // page->x changes.
      page->x += clear - left;
      setUiPanelPos(&page->panel, int(page->x) - UI_CELL, int(page->y) - UI_CELL);
      setTiledFrameInnerPos(&page->frame, page->x, page->y);
    }
  }
  // Runs after the shift away from the parent and may undo it: staying on screen matters more than
  // not covering the parent.
  if (!page->fixedPos && m && keepFrameOnScreen(m, page)) {
    setUiPanelPos(&page->panel, int(page->x) - UI_CELL, int(page->y) - UI_CELL);
    setTiledFrameInnerPos(&page->frame, page->x, page->y);
  }
  if (page->twoColumns) {
    // The left column takes the extra row of an odd count: with 5 items half is 3, so items 0 to 2
    // stand left and 3 and 4 right. The rectangles are absolute, which is why this waits until the
    // page has its final place.
    const int half = (page->count + 1) / 2;
    for (int i = 0; i < page->count; i++)
      setMenuItemRect(page, i, int(page->x) + (i < half ? 0 : width / 2), int(page->y) + 20 * (i % half), width / 2, 20);
    page->ownRects = 1;
  }
}

// Rebuilds a page from nothing: it saves the stack's fields and the cursor, resets the widget,
// restores what identifies the page, lets the type's builder add rows, then fixes the cursor and
// lays the page out. It can be called again whenever the data behind a page changes, because the
// cursor survives where its row still exists.
void buildMenuPage(menuPage* page) {
  t_menig* m = curMenig;
  // Copied out before initMenuPage() resets the page; a field that should survive a rebuild has to
  // be saved here and restored or clamped below.
  const int selected = page->selected, hovered = page->hovered, cursorColumn = page->cursorColumn,
            cursorRow = page->cursorRow;
  const int type = page->type, position = page->position, idBase = page->idBase, active = page->active,
            textMax = page->textMax;
  menuPage* parent = page->parent;
  wchar title[MENU_PAGE_TITLE_SIZE];
  wcopy(title, MENU_PAGE_TITLE_SIZE, page->title);
  initMenuPage(page, MENU_KIND_LIST, menuDictionary(), 0, 16, 0, 0, 0xFFFFFF, 0xFFFF00, 0x808080, 0xA0A060, 0, 0);
  page->type = type;
  page->position = position;
  page->idBase = idBase;
  page->active = active;
  page->parent = parent;
  page->textMax = textMax;
  wcopy(page->title, MENU_PAGE_TITLE_SIZE, title);
  // The layout fields start from zero on each build, so a builder sets only what differs from a
  // plain list, and a frame size left at zero tells layoutMenuPage to work it out.
  page->framed = page->frameColumns = page->frameRows = page->gridMode = page->modal = page->fixedPos = 0;
  page->fitWidth = page->noBack = page->twoColumns = 0;
  switch (type) {
    case 500: buildRoot(page); break;
    case 501: buildCategories(page); break;
    case 502: if (m) buildEntryActions(m, page); break;
    case 503: addById(page, 40); addById(page, 58); break;
    case 504: buildSaveSlots(page); break;
    case 505:
    case 535: buildSlotActions(page); break;
    case 506: buildTitleLines(page); break;
    case 507: buildQuestList(page); break;
    case 508: buildQuestActions(page); break;
    case 515: if (m) buildShop(m, page); break;
    case 516: if (m) buildShopCategories(m, page); break;
    case 517: case 518: case 519: case 520: case 521: case 522: case 523: case 524:
      if (m) buildShopList(m, page);
      break;
    case 533: buildDubbings(page); break;
    case 534: buildSkillNames(page); break;
    case 440: buildDialogs(page); break;
    case 441: if (m) buildDialogRows(m, page); break;
    case 442: buildDialogRowActions(page); break;
    case 443: buildPortraits(page); break;
    case 461: buildMpGuide(page); break;
    case 462: buildGameModes(page); break;
    case 463: addById(page, 226)->tooltip = 558; break;
    case 473: addById(page, 228)->tooltip = 558; break;
    case 464: buildMapSource(page); break;
    case 465: buildMapList(page); break;
    case 466: buildCustomMap(page); break;
    case 467: buildRecentServers(page); break;
    case 468: addById(page, 312); addById(page, 313); break;
    case 469: buildPublishing(page); break;
    case 470: buildPublishedGames(page); break;
    case 474: buildPlayers(page); break;
    case 475: addById(page, 340); break;
    case 476: addById(page, 344); addById(page, 345)->tooltip = 586; break;
    case 477: buildCustomMapSettings(page); break;
    case 479: addById(page, 555); addById(page, 554); break;
    case 480: buildSkillNamesByGroup(page); break;
    case 482: buildBackgrounds(page); break;
    case 453: addById(page, 415); addById(page, 416); break;
    case 430: addById(page, 515); addById(page, 516); addById(page, 1839); break;
    case 431: buildWebAccount(page); break;
    case 454: page->kind = MENU_KIND_INFO; page->noBack = 1; break;
    case 512:
      page->framed = 1;
      addById(page, 34);
      addById(page, 38);
      // The voices page is offered only when voices were found, since it would otherwise hold just
      // its first toggle.
      if (dubbingList.count > 0) addById(page, 253);
      addById(page, 37);
      addById(page, 168);
      addById(page, 180);
      addById(page, 425);
      break;
    case 513: buildVideo(page); break;
    case 514: buildInterface(page); break;
    case 525: addById(page, 193); addById(page, 194); addById(page, 195); break;
    case 526: buildAchievements(page); break;
    case 527: buildSound(page); break;
    case 528: for (int id = 151; id <= 154; id++) addById(page, id); break;
    case 529: buildLanguages(page); break;
    case 530: case 552: page->framed = 1; if (type == 552) page->noBack = 1; break;
    case 531: buildKeyBindings(page); break;
    case 540: case 541: case 542: case 543: buildBagPage(page); break;
    case 550: buildCharacterSheetItems(page); break;
    case 551:
      page->kind = MENU_KIND_INFO;
      page->framed = 1;
      page->frameColumns = STATISTICS_PAGE_COLUMNS;
      // Set by hand because this page has no rows, and layoutMenuPage sizes a frame only from rows
      // or a grid.
      page->frameRows = STATISTICS_PAGE_ROWS;
      setMenuPageTitleById(page, menuDictionary(), 5);
      break;
    case 553: page->kind = MENU_KIND_INFO; setMenuPageTitleById(page, menuDictionary(), 397); break;
    case 554: page->kind = MENU_KIND_INFO; break;
    case 555: page->kind = MENU_KIND_INFO; setMenuPageTitleById(page, menuDictionary(), 8); break;
    case 560: case 561:
      page->kind = MENU_KIND_TEXT;
      page->textMax = 79;
      if (type == 560 && m) m->openA = m->openB = 0;
      break;
    case 570: page->modal = 1; page->framed = 1; page->frameColumns = 35; page->frameRows = 5; break;
    case 571: case 572: page->modal = 1; break;
    case 102:
      addById(page, 420);
      addById(page, 447);
      // Needs both the pad switched on and the main menu, so flipping row 411 affects this row
      // only at the next build.
      if (config.padEnabled && mainMenu.active) addById(page, 397);
      setMenuItemToggle(addById(page, 411), &config.padEnabled, 0);
      addById(page, 419);
      break;
    case 99: case 101: case 103: case 105:
      // The width grows with the type: 99 gives 100 px, 101 gives 150, 103 gives 200 and 105 gives
      // 250.
      page->fixedWidth = 100 + 50 * ((type - 99) / 2);
      page->rowHeight = 22;
      break;
    case 450: buildGroupSettings(page); break;
    case 451: buildGroupLobby(page); break;
    case 452:
      // The groups chat's input line.
      page->kind = MENU_KIND_TEXT;
      page->textMax = MENIG_TEXT_FIELD_MAX + 1;
      page->fixedPos = 1;
      page->x = 60;
      page->y = 520;
      break;
    case 400: case 401: case 402: case 403: case 404: case 405: case 406: buildBossEditorPages(page); break;
    case 411: case 412: case 413: case 414: case 415: case 420: case 421: case 422: buildCustomizePages(page); break;
    default: buildEditorMenuPage(page); break;
  }
  if (type == 529 && !parent) page->noBack = 1;
  // If the list became shorter the cursor moves to the last row. An empty page has count - 1 = -1,
  // so both limits are -1 and nothing is selected.
  page->selected = std::clamp(selected, -1, page->count - 1);
  if (page->selected < 0 && page->count > 0) page->selected = 0;
  page->hovered = std::clamp(hovered, -1, page->count - 1);
  // Grid cursors are held to ten columns and ten rows whatever the size of the page's grid.
  page->cursorColumn = std::clamp(cursorColumn, 0, 9);
  page->cursorRow = std::clamp(cursorRow, 0, 9);
  // Must come after the builder and the clamping, since it reads the rows and their number, and
  // before the page-specific calls below, which work on a page that has been placed.
  layoutMenuPage(page);
  if (type == 555) drawChallengesPage(page, 1);
  if (type == 504) drawSaveSlotsPage(page, 1);
  if (type == 440) drawDialogPreviewPage(page, 1);
  if (type == 553) drawGamepadConfigPage(page, 1);
  if (type == 550) layoutSkillList(page);
  if (type == 512) drawFramePage512(page, 1);
  if (type == 528) drawEntryChoicePage(page, 1);
}

// The first run's two editions side by side: the whole one on the right with its 17 languages,
// the edition of eight on the left. A click on a box, or Left or Right and then Enter (or the
// pad's accept), takes that edition and opens the language list.
int drawEditionChoicePage(menuPage* page, int layout) {
  // With layout set there is nothing to prepare, so the call ends before it draws or reads input.
  if (layout || !page) return 0;
  // Language numbers in the sense of languageNameId(), counted from 1, and in display order. The
  // counts 17 and 8 passed to list() below must match these arrays.
  static const int RIGHT_LANGUAGES[] = {2, 1, 5, 4, 9, 16, 6, 3, 8, 10, 11, 12, 13, 14, 15, 20, 17};
  static const int LEFT_LANGUAGES[] = {2, 1, 5, 4, 9, 6, 17, 12};
  constexpr float BOX_W = 214, BOX_H = 400;
  const float w = renderView.viewWidth, h = renderView.viewHeight;
  // Index 0 is the right box and index 1 the left; box numbers elsewhere are this index plus one,
  // leaving 0 for none.
  const float centres[2] = {0.65f * w, 0.35f * w};
  const float mx = inputState.mouse.x, my = inputState.mouse.y;
  int under = 0;  // 1 the right box, 2 the left
  for (int b = 0; b < 2; b++) {
    const float x0 = centres[b] - BOX_W / 2, y0 = h / 2 - BOX_H / 2;
    if (mx > x0 && mx < x0 + BOX_W && my > y0 && my < y0 + BOX_H) under = b + 1;
  }
  // Remembers the lit box between frames, so the move sound plays on a change and not on every
  // frame.
  static int lastUnder = 0;
  // The mouse takes over the remembered choice only when it moves, so one left resting on a box
  // does not overwrite what the keys chose.
  if (inputState.mouse.moved && under) mainMenu.editionBox = under;
  if (gameControls.menuRight) mainMenu.editionBox = 1;
  if (gameControls.menuLeft) mainMenu.editionBox = 2;
  // While the mouse is over a box that box is lit, even if the keys have chosen the other.
  const int lit = under ? under : mainMenu.editionBox;
  if (lit && lit != lastUnder && curMenig) playMenuSound(curMenig, menuMoveSound(), 0);
  lastUnder = lit;
  for (int b = 0; b < 2; b++) {
    const float x0 = centres[b] - BOX_W / 2, y0 = h / 2 - BOX_H / 2;
    drawFilledBox(x0, y0, BOX_W, BOX_H, lit == b + 1 ? 0x203060 : 0x101830, 0.2f);
  }
  if (currentFont) {
    // Scale and alignment are put back at the end of this block, as the font is shared; the colour
    // is not.
    const float sx = currentFont->scaleX, sy = currentFont->scaleY;
    currentFont->setScale(0.75f, 0.75f);
    currentFont->setAlignX(2);
    auto list = [&](const int* numbers, int count, float x, int box) {
      currentFont->setColor(lit == box ? 0x7DA1FF : 0x1E5CFB);
      for (int i = 0; i < count; i++)
        currentFont->drawText(menuLine(languageNameId(numbers[i])), x, 190 + 20 * float(i));
    };
    // Each list stands in its own box, where a click takes it.
    list(RIGHT_LANGUAGES, 17, centres[0], 1);
    list(LEFT_LANGUAGES, 8, centres[1], 2);
    // The question above the two boxes.
    const float top = h / 2 - BOX_H / 2;
    currentFont->setScale(1, 1);
    currentFont->setColor(0xFFFFFF);
    currentFont->drawText(menuLine(EDITION_CAPTION_LINE), 512, top - 70);
    currentFont->setScale(0.75f, 0.75f);
    currentFont->setColor(0xA0A0C0);
    currentFont->drawText(menuLine(EDITION_CAPTION_LINE + 1), 512, top - 40);
    currentFont->setAlignX(0);
    currentFont->setScale(sx, sy);
  }
  const bool clicked = inputState.mouse.leftPressed && under;
  const bool accepted = gameControls.menuAccept && mainMenu.editionBox;
  if ((clicked || accepted) && curMenig) {
    // A click decides by the box under the mouse, the accept key by the remembered one, and a
    // click wins if both come in the same frame.
    const int box = clicked ? under : mainMenu.editionBox;
    contentMode = box == 2 ? 1 : 0;
    t_menig* m = curMenig;
    playMenuSound(m, menuAcceptSound(), 1);
    // This closes the page being drawn as well, so the page argument is not touched from here on.
    // The closing mark is cleared before the language page is pushed onto the emptied stack.
    closeAllMenuPages(m);
    m->closing = 0;
    menigPushPage(m, 529);
    // Both memories are reset, so a later showing of the question starts with no box chosen.
    mainMenu.editionBox = 0;
    lastUnder = 0;
  }
  // Tells the caller whether the mouse is over one of the boxes, not whether an edition was taken.
  return under != 0;
}
// The fallback for page types without a case in buildMenuPage: it adds no rows, so such a page
// stays an empty list.
void buildEditorMenuPage(menuPage*) {}
