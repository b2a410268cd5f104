// The creature customisation pages: the rows of a token's type, its resistances and loot, the
// lists they choose from, and the answers that change the live record.
#include "game/session/editors/creature_customise.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "engine/render/idb.h"
#include "engine/text/dictio.h"
#include "engine/text/wtext.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/boss_script.h"
#include "game/session/editors/boss_editor.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/menu_actions.h"
#include "game/session/menus/menu_page.h"
#include "game/session/menus/popups.h"
#include "game/session/menus/ui_panel.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/room_cache.h"

// Turns the selected creature type's live record into menu rows and writes answers back into it,
// with a pristine copy of the same record telling which rows to colour as customised.
// buildCustomizePages fills a page by its type, onCustomizePagePick applies picks from the list
// pages, and onCustomizePrompt applies typed answers and picture choices. openCustomizeChooser
// fills the shared cell arrays and opens a picture grid; its answer arrives in customizeChoice and
// is checked against those cells before use. Row ids tie the halves together: the id a builder
// gives a row is the id the answering code switches on. The handlers that change a record rebuild
// the pages afterwards, since row texts and colours are computed only while building.
int32_t customizeChoice;

namespace {

constexpr uint32_t LOOT_RED = 0xFF0000;
// These bits are tested in an item type's spellFlags, while those from BIG to SKIN_CHANGES belong
// to a creature type's behaviourFlags.
constexpr int32_t LOOT_SPELL = 16, LOOT_OFFERED = 8, LOOT_PLACEABLE = 32, LOOT_MARKED_RED = 0x2000;
constexpr uint32_t BIG = 0x100, SMALL = 0x2000000, SPAWNABLE = 0x100000, HAS_HEAD = 0x400000, SKIN_CHANGES = 0x800000;
// Has the same value as SPAWNABLE but is tested in displayFlags, so the two must not be swapped.
constexpr uint32_t OVER_PLATFORMS = 0x100000;
constexpr int RESISTANCE_ROWS = 17;
// Resistance i has id 2300 + i. Loot takes four ids per slot: 2600 + 4 * slot for the item, then +
// 1 for the minimum, + 2 for the maximum and + 3 for the chance. Id 2610 is therefore the maximum
// quantity of slot 2.
constexpr int RESISTANCE_IDS = 2300, LOOT_IDS = 2600;
constexpr int CHOOSER_MAX = 512;

// A stored value and its label. The values in a table may have gaps, so these tables are searched
// by nameOf and not indexed.
struct named {
  int value;
  const wchar* text;
};
// Serves both the default and the attack mode. A record whose mode is not listed, such as 6 or 7,
// gets no row for it.
const named AI_MODES[] = {{1, u"Go Back"}, {2, u"Seeker"}, {3, u"Go Back & Search"}, {4, u"Go Back, Search & Chat"},
                          {5, u"Static"}, {8, u"Static Turn Random"}, {9, u"Static Sleepy"}};
// The value here is one more than the number typed in the prompt; see row 432 in answerRow. There
// is no team 5.
const named TEAMS[] = {{1, u"Ally"}, {2, u"Enemy"}, {3, u"Neutral"}, {4, u"Agresive"}, {6, u"Agresive untouchable"},
                       {7, u"Enemy untouchable"}};
const named EXTRA_ATTACKS[] = {{0, u"-"}, {1, u"Poison 1"}, {2, u"Poison 2"}, {3, u"Poison 3"}, {4, u"Steal ring"},
                               {5, u"Acid 1"}, {7, u"Steal weapon"}, {8, u"Burn 1"}, {9, u"Slippery hands"},
                               {10, u"Catch"}, {11, u"Acid 2"}};
const named TRIGGERS[] = {{1, u"Continuous"}, {2, u"Incubate"}, {4, u"Enemy at sight"}, {32, u"Enemy in the zone"},
                          {64, u"When dying"}, {256, u"Summon by Spell"}, {512, u"When being hit"}};
// Indexed directly by monsterKind, so the order matters and the valid range is 0 to 13.
const wchar* const MONSTER_KINDS[] = {u"None", u"Bug", u"Living humanoid", u"Snake", u"Beast", u"Plant", u"Skeleton",
                                      u"Trap", u"Mechanical", u"Thing", u"Elemental", u"Ghost", u"Demon", u"Magic"};
// The position is the category number that inCategory takes and the offset of the row on page 421.
// Page 422 finds its category again by comparing these texts, so they must stay distinct without
// regard to case and fit in 31 characters.
const wchar* const CATEGORIES[] = {u"nothing", u"swords", u"maces", u"axes", u"daggers", u"staffs", u"polearms",
                                   u"bows", u"wands", u"light sources", u"armors", u"robes", u"spell books",
                                   u"potions", u"scrolls", u"rings", u"reagents", u"projectiles", u"artifacts",
                                   u"keys", u"food", u"gems", u"other"};
constexpr int CATEGORY_COUNT = int(sizeof CATEGORIES / sizeof CATEGORIES[0]);

// Returns null for a value that is not in the table. Callers use that to leave a row out or to
// refuse a typed number.
template <size_t N>
const wchar* nameOf(const named (&table)[N], int value) {
  for (const named& n : table)
    if (n.value == value) return n.text;
  return nullptr;
}

// The chooser's cells, kept to check the popup's answer against.
int32_t chooserImages[CHOOSER_MAX], chooserValues[CHOOSER_MAX];
uint32_t chooserOverlays[CHOOSER_MAX];
// chooserAction is the row id the cells were filled for, and chooserCount says how many entries of
// the three arrays are valid.
int chooserCount, chooserAction;

int editedIndex(t_menig* m) { return m ? selectedCreatureType(m) : -1; }
// Points into the live table, so a write through it changes the creature type at once. Null when
// there is no menu or no type is selected.
bichoType* edited(t_menig* m) {
  const int i = editedIndex(m);
  return i >= 0 ? &bichoTypes.records[i] : nullptr;
}
// Uses the same index as edited, so the two are null together. That is why the builders test only
// the live record before reading both.
const bichoType* pristine(t_menig* m) {
  const int i = editedIndex(m);
  return i >= 0 ? &bichoTypesPristine.records[i] : nullptr;
}

const wchar* editorLine(int n) { return dictioEditor.getText(n); }
const wchar* menuLine(int n) { return gameText(DICTIO_MENU, n); }

// Passes the same colour for both of the item's colour arguments: the customised colour when the
// value differs from the pristine one, otherwise the default.
menuItem* row(menuPage* page, int id, const wchar* text, bool changed, int disabled = 0) {
  const int64_t c = changed ? int64_t(CUSTOMISED_COLOUR) : MENU_DEFAULT_COLOUR;
  return addMenuItem(page, id, text, disabled, c, c);
}

bool isSpell(const itemType* t) { return t && (t->spellFlags & LOOT_SPELL); }
// An item with customMap 0 is offered on any map; another value limits it to the map with that id.
bool offeredHere(const itemType* t) { return t->customMap == 0 || t->customMap == partida.mapId; }

// A scrolled page's rows and their scroll area are as wide as the inside of its frame (a
// scroll area of no width shows nothing).
void scrollRows(menuPage* page, int visibleRows) {
  // Reads frameColumns, so a page must set its frame before it calls this.
  page->fixedWidth = (page->frameColumns - 1) * UI_CELL;
  setMenuPageScrolled(page, visibleRows);
}

// The set of rows depends on the record: moveType 31 is handled as a boss and 30 as a human, and
// each hides rows that do not apply to it. With no type selected, the page keeps its title and
// frame but has no rows.
void build413(t_menig* m, menuPage* page) {
  bichoType* t = edited(m);
  const bichoType* o = pristine(m);
  setMenuPageTitle(page, u"Customize");
  page->frameColumns = 30;
  if (!t) return;
  wchar s[MENU_ITEM_TEXT_SIZE];
  wchar w[MENU_ITEM_TEXT_SIZE];
  const bool boss = t->moveType == 31, human = t->moveType == 30;
  if (boss) {
    wformat(s, MENU_ITEM_TEXT_SIZE, u"Name: %s", bossName);
    row(page, 483, s, false);
  }
  wformat(s, MENU_ITEM_TEXT_SIZE, u"Level: %d", t->level);
  row(page, 479, s, t->level != o->level);
  wformat(s, MENU_ITEM_TEXT_SIZE, u"HP: %d", t->hpMulti);
  row(page, 427, s, t->hpMulti != o->hpMulti);
  wformat(s, MENU_ITEM_TEXT_SIZE, u"HP extra player: %d", t->hpPerExtraPlayer);
  row(page, 561, s, t->hpPerExtraPlayer != o->hpPerExtraPlayer);
  if (t->bodyClass == 1 || (t->bodyClass == 3 && (t->moveType == 5 || t->moveType == 24 || t->moveType == 9))) {
    wformat(s, MENU_ITEM_TEXT_SIZE, t->bodyClass == 1 ? u"Run speed (alerted): %d" : u"Run speed: %d",
            int(t->runSpeed));
    row(page, 429, s, t->runSpeed != o->runSpeed);
  }
  if (t->bodyClass == 1) {
    wformat(s, MENU_ITEM_TEXT_SIZE, u"%s: %d", editorLine(61), int(t->walkSpeed));
    row(page, 552, s, t->walkSpeed != o->walkSpeed);
  }
  if (!boss) {
    // The conversion cuts off decimals; answerRow adds a small amount to the stored scale so that
    // the typed percentage comes back unchanged.
    wformat(s, MENU_ITEM_TEXT_SIZE, u"Size: %d%%", int(t->scale * 100));
    row(page, 457, s, t->scale != o->scale);
  }
  wformat(s, MENU_ITEM_TEXT_SIZE, u"%s: %s", editorLine(63),
          (t->behaviourFlags & BIG) ? u"big" : (t->behaviourFlags & SMALL) ? u"small" : u"normal");
  row(page, 550, s, false);
  if (t->behaviourFlags & HAS_HEAD) {
    wformat(s, MENU_ITEM_TEXT_SIZE, u"Monster Type: %s",
            t->monsterKind >= 0 && t->monsterKind <= 13 ? MONSTER_KINDS[t->monsterKind] : u"");
    row(page, 484, s, false);
  }
  if (!boss && !human && t->bodyImage != 0) {
    wformat(s, MENU_ITEM_TEXT_SIZE, u"Body Image: %d", t->bodyImage);
    row(page, 454, s, t->bodyImage != o->bodyImage);
    if (isTintableBodyImage(t->bodyImage)) {
      wformat(s, MENU_ITEM_TEXT_SIZE, u"Body Color: R:%d G:%d B:%d", (t->bodyColor >> 16) & 255,
              (t->bodyColor >> 8) & 255, t->bodyColor & 255);
      row(page, 455, s, t->bodyColor != o->bodyColor);
    }
  }
  if ((t->behaviourFlags & HAS_HEAD) && !boss && !human && t->headImage != 0) {
    wformat(s, MENU_ITEM_TEXT_SIZE, u"Head image: %d", t->headImage);
    row(page, 485, s, t->headImage != o->headImage);
  }
  if (t->behaviourFlags & SKIN_CHANGES) row(page, 513, u"Change skin", false);
  if (!boss)
    if (const wchar* team = nameOf(TEAMS, t->team)) {
      wformat(s, MENU_ITEM_TEXT_SIZE, u"Team: %s", team);
      row(page, 432, s, t->team != o->team);
    }
  if (boss) {
    row(page, 480, u"Customize boss IA #1", false);
    row(page, 481, u"Customize boss IA #2", false);
    row(page, 482, u"Customize boss IA #3", false);
  }
  if (const wchar* mode = nameOf(AI_MODES, t->aiDefaultMode)) {
    wformat(s, MENU_ITEM_TEXT_SIZE, u"IA Default: %s", mode);
    row(page, 430, s, t->aiDefaultMode != o->aiDefaultMode);
  }
  if (const wchar* mode = nameOf(AI_MODES, t->aiAttackMode)) {
    wformat(s, MENU_ITEM_TEXT_SIZE, u"IA Attack: %s", mode);
    row(page, 431, s, t->aiAttackMode != o->aiAttackMode);
  }
  if (!boss) {
    const itemType* weapon = t->weapon;
    // Without a weapon of its own, the record gets one looked up by kind and level for display. It
    // is not stored, and the changed test still compares the records' own weapon pointers.
    if (!weapon && t->weaponKind != 0) weapon = randomItemTypeOfKind(&itemTypes, t->weaponKind, t->weaponLevel);
    if (weapon) {
      wformat(s, MENU_ITEM_TEXT_SIZE, u"Weapon: %s", itemTypeName(weapon));
      row(page, 456, s, t->weapon != o->weapon);
    }
  }
  if (t->attackKind != 0) {
    // A zero attackDamage falls back to attackDamageSingle for display. An answer to this row sets
    // both fields to the same number.
    wformat(s, MENU_ITEM_TEXT_SIZE, u"Attack Damage: %d", t->attackDamage ? t->attackDamage : t->attackDamageSingle);
    row(page, 428, s, t->attackDamage != o->attackDamage);
    const int interval = int(t->attackInterval * 1000);
    // Tests the whole milliseconds, so an interval below 1 msec gets no speed row; the delay row
    // below tests the interval itself.
    if ((t->attackKind == 1 || t->attackKind == 4) && interval != 0) {
      wformat(s, MENU_ITEM_TEXT_SIZE, u"Attack Speed: %d msec", interval);
      row(page, 433, s, t->attackInterval != o->attackInterval);
    }
    if ((t->attackKind == 1 || t->attackKind == 4) && t->attackInterval != 0) {
      wformat(s, MENU_ITEM_TEXT_SIZE, u"Bow/wand Delay: %d msec", int(t->rangedDelay * 1000));
      row(page, 434, s, t->rangedDelay != o->rangedDelay);
    }
    if (t->attackInterval != 0)
      if (const wchar* extra = nameOf(EXTRA_ATTACKS, t->attackExtra)) {
        wformat(s, MENU_ITEM_TEXT_SIZE, u"Attack extra: %s", extra);
        row(page, 450, s, t->attackExtra != o->attackExtra);
      }
  }
  if (!boss) {
    for (int k = 0; k < 3; k++) {
      if (t->items[k]) wformat(s, MENU_ITEM_TEXT_SIZE, u"%s: %s", editorLine(84 + k), itemTypeName(t->items[k]));
      else wformat(s, MENU_ITEM_TEXT_SIZE, u"%s: -", editorLine(84 + k));
      // Ids 435 to 437 are the three item slots; the pick on page 411 subtracts 435 from the
      // selected row to get the slot back.
      row(page, 435 + k, s, t->items[k] != o->items[k]);
    }
    if (t->attackInterval != 0) {
      wformat(s, MENU_ITEM_TEXT_SIZE, u"%s: %d msec", menuLine(440), int(t->castInterval * 1000));
      row(page, 440, s, t->castInterval != o->castInterval);
    }
    if (t->spawnTypeName[0]) {
      const int spawned = findBichoType(&bichoTypes, t->spawnTypeName, 0);
      // An index of 0 can mean either the first record or no match, so the first record's name is
      // compared to tell them apart. An unknown name is shown as it is stored.
      const bool found = spawned > 0 || strcasecmp(bichoTypes.records[0].name, t->spawnTypeName) == 0;
      widen(w, MENU_ITEM_TEXT_SIZE, found ? bichoTypes.records[spawned].name2 : t->spawnTypeName);
      wformat(s, MENU_ITEM_TEXT_SIZE, u"%s: %s", menuLine(442), w);
    } else {
      wformat(s, MENU_ITEM_TEXT_SIZE, u"%s: -", menuLine(442));
    }
    row(page, 442, s, false);
    if (t->spawnTypeName[0]) {
      if (const wchar* trigger = nameOf(TRIGGERS, t->spawnCondition))
        wformat(s, MENU_ITEM_TEXT_SIZE, u"%s: %s", menuLine(441), trigger);
      else wformat(s, MENU_ITEM_TEXT_SIZE, u"%s: -", menuLine(441));
      row(page, 441, s, false);
      // With these triggers the interval row is still shown but passed as disabled. The first is
      // tested as a bit, the other two as exact values.
      const bool noInterval = (t->spawnCondition & 64) || t->spawnCondition == 256 || t->spawnCondition == 512;
      wformat(s, MENU_ITEM_TEXT_SIZE, u"%s: %d msec", menuLine(443), int(t->spawnInterval * 1000));
      row(page, 443, s, false, noInterval ? 1 : 0);
      wformat(s, MENU_ITEM_TEXT_SIZE, u"%s: %d", menuLine(444), t->spawnMaxTotal);
      row(page, 444, s, false);
      wformat(s, MENU_ITEM_TEXT_SIZE, u"%s: %d", menuLine(445), t->spawnMaxAlive);
      row(page, 445, s, false);
    }
    // The item is given the address of the byte in the live record, so the toggle rows 451 to 453
    // have no case in answerRow.
    if (menuItem* item = row(page, 451, u"Is invisible", t->invisible != o->invisible))
      setMenuItemToggleByte(item, &t->invisible, 0);
  }
  if (menuItem* item = row(page, 452, u"Can see invisible", t->seesInvisible != o->seesInvisible))
    setMenuItemToggleByte(item, &t->seesInvisible, 0);
  if (menuItem* item = row(page, 453, u"Seen with infravision", t->seenWithInfravision != o->seenWithInfravision))
    setMenuItemToggleByte(item, &t->seenWithInfravision, 0);
  if (boss)
    row(page, 557, (t->displayFlags & OVER_PLATFORMS) ? u"Overlay platforms: YES" : u"Overlay platforms: NO",
        (t->displayFlags & OVER_PLATFORMS) != (o->displayFlags & OVER_PLATFORMS));
  // Takes the text from the page's own dictionary when it has one, otherwise from the menu
  // dictionary.
  row(page, 449, page->dictionary ? page->dictionary->getText(449) : menuLine(449), false);
  if (page->count > 20) scrollRows(page, 21);
}

// Resistances are stored as a distance from 100 percent: 0 shows 100%, -50 shows 50% and 50 shows
// 150%. The values -1000 and -2000 are markers shown as words, so they must be tested before the
// sum.
void build414(t_menig* m, menuPage* page) {
  setMenuPageTitle(page, u"Customize Resistances");
  page->frameColumns = 30;
  bichoType* t = edited(m);
  const bichoType* o = pristine(m);
  if (!t) return;
  for (int i = 0; i < RESISTANCE_ROWS; i++) {
    wchar s[MENU_ITEM_TEXT_SIZE];
    const int v = t->resistances[i];
    if (v == -1000) wformat(s, MENU_ITEM_TEXT_SIZE, u"%s:    %s", editorLine(67 + i), editorLine(25));
    else if (v == -2000) wformat(s, MENU_ITEM_TEXT_SIZE, u"%s:    %s", editorLine(67 + i), editorLine(24));
    else wformat(s, MENU_ITEM_TEXT_SIZE, u"%s:    %d%%", editorLine(67 + i), v + 100);
    row(page, RESISTANCE_IDS + i, s, v != o->resistances[i]);
  }
}

// Writes one row for an empty slot, two for an equippable item and four for another item. The row
// ids are spaced by slot, so they do not shift when rows are left out.
void build420(t_menig* m, menuPage* page) {
  setMenuPageTitle(page, u"Customize Loot");
  page->frameColumns = 30;
  bichoType* t = edited(m);
  const bichoType* o = pristine(m);
  if (!t) return;
  // Chances are in tenths of a percent, and empty slots do not count. With chances of 300 and 800
  // the sum is 1100: each drop row shows [110%] and turns red, because the sum is above 1000.
  int sum = 0;
  for (int k = 0; k < BICHO_LOOT_SLOTS; k++)
    if (t->lootItems[k]) sum += t->lootChance[k];
  for (int k = 0; k < BICHO_LOOT_SLOTS; k++) {
    itemType* item = t->lootItems[k];
    wchar s[MENU_ITEM_TEXT_SIZE];
    // Marks the slot's rows red whatever has changed; the drop row can also be forced red by the
    // sum.
    const bool red = item && (item->subtype == 29 || (item->spellFlags & LOOT_MARKED_RED));
    auto colourRow = [&](int id, const wchar* text, bool changed, bool forceRed) {
      if (red || forceRed) return addMenuItem(page, id, text, 0, LOOT_RED, LOOT_RED);
      return row(page, id, text, changed);
    };
    if (!item) {
      colourRow(LOOT_IDS + 4 * k, u"Item: -", o->lootItems[k] != nullptr, false);
      continue;
    }
    const wchar* name = itemTypeName(item);
    if (!name || !name[0]) name = u"(unknown)";
    wformat(s, MENU_ITEM_TEXT_SIZE, item->subtype == 29 ? u"Item: %s (1p quest)" : u"Item: %s", name);
    if (menuItem* it = colourRow(LOOT_IDS + 4 * k, s, item != o->lootItems[k], false)) setMenuItemValue(it, item->id);
    if (isEquippable(item)) {
      // Building the page writes to the live record here: an equippable item is held to a quantity
      // of exactly one and gets no quantity rows.
      t->lootMin[k] = t->lootMax[k] = 1;
    } else {
      wformat(s, MENU_ITEM_TEXT_SIZE, u"  Quantity min.: %d", t->lootMin[k]);
      colourRow(LOOT_IDS + 4 * k + 1, s, t->lootMin[k] != o->lootMin[k], false);
      wformat(s, MENU_ITEM_TEXT_SIZE, u"  Quantity max.: %d", t->lootMax[k]);
      colourRow(LOOT_IDS + 4 * k + 2, s, t->lootMax[k] != o->lootMax[k], false);
    }
    // Division cuts off the tenth, so a chance of 125 shows as 12%.
    wformat(s, MENU_ITEM_TEXT_SIZE, u"  Drop percentage: %d%% [%d%%]", t->lootChance[k] / 10, sum / 10);
    colourRow(LOOT_IDS + 4 * k + 3, s, t->lootChance[k] != o->lootChance[k], sum > 1000);
  }
  scrollRows(page, 20);
}

// Decides whether an item belongs to category c, an index into CATEGORIES. The subtypes table runs
// parallel to that list and holds -1 where a case of the switch decides by class word, by two
// subtypes or by a list of ids. Category 0 and indexes outside the list match nothing.
bool inCategory(const itemType* t, int c) {
  static const int subtypes[] = {0, 1, 3, 2, 4, 7, 10, 6, 11, -1, 30, 35, 15, 26, 34, -1, 27, -1, 31, -1, 41, 42, -1};
  switch (c) {
    case 9: return (t->classWord & 0x10) != 0;
    case 15: return (t->classWord & 512) != 0;
    case 17: return (t->classWord & 4096) != 0;
    case 19: return t->subtype == 33 || t->subtype == 54;
    case 22: {
      static const int ids[] = {9101, 6000, 6001, 6002, 7244, 7245, 2315};
      return std::find(std::begin(ids), std::end(ids), t->id) != std::end(ids);
    }
    default: return c > 0 && c < CATEGORY_COUNT && subtypes[c] > 0 && t->subtype == subtypes[c];
  }
}

// Fills the pages that offer a choice. Row ids run upwards from idBase, because
// onCustomizePagePick works with the offset from idBase; in the spell and spawn lists offset 0 is
// the row that clears the field.
void buildList(menuPage* page) {
  switch (page->type) {
    case 411:
      page->frameColumns = 30;
      if (menuItem* it = addMenuItem(page, page->idBase, u"No spell", 0)) setMenuItemValue(it, 0);
      for (int i = 0; i < itemTypes.count; i++)
        if (isSpell(&itemTypes.records[i]))
          if (menuItem* it = addMenuItem(page, page->idBase + page->count, itemTypeName(&itemTypes.records[i]), 0))
            setMenuItemValue(it, itemTypes.records[i].id);
      scrollRows(page, 18);
      break;
    case 412: {
      page->frameColumns = 30;
      if (menuItem* it = addMenuItem(page, page->idBase, u"No spawn", 0)) setMenuItemValue(it, 0);
      const int count = std::min(bichoTypes.count, BICHO_TYPE_MAX);
      for (int i = 0; i < count; i++) {
        const bichoType& t = bichoTypes.records[i];
        if (!(t.behaviourFlags & SPAWNABLE)) continue;
        wchar name[BICHO_NAME_SIZE];
        widen(name, BICHO_NAME_SIZE, t.name2);
        // The value is the index in the type table. It moves with the row through the sort below,
        // so a summon pick can still hand over the right index.
        if (menuItem* it = addMenuItem(page, page->idBase + page->count, name, 0)) setMenuItemValue(it, i);
      }
      // Starts at the second row so that "No spawn" stays on top; equal names keep their table
      // order.
      if (page->count > 1)
        std::stable_sort(page->items + 1, page->items + page->count,
                         [](const menuItem& a, const menuItem& b) { return compareMenuNames(a.text, b.text) < 0; });
      // Sorting moves the ids along with the rows, so they are numbered again to match the
      // positions. Offset 0 is still "No spawn".
      for (int i = 0; i < page->count; i++) page->items[i].id = page->idBase + i;
      scrollRows(page, 18);
      break;
    }
    case 415:
      page->frameColumns = 15;
      // The order matters: the pick reads offset 0 as small, 1 as normal and 2 as big.
      addMenuItem(page, page->idBase, u"small", 0);
      addMenuItem(page, page->idBase + 1, u"normal", 0);
      addMenuItem(page, page->idBase + 2, u"big", 0);
      break;
    case 421:
      page->frameColumns = 15;
      for (int c = 0; c < CATEGORY_COUNT; c++) addMenuItem(page, page->idBase + c, CATEGORIES[c], 0);
      scrollRows(page, 18);
      break;
    case 422: {
      page->frameColumns = 30;
      int c = -1;
      // The category is not passed in; it is recovered from the text of the row selected on the
      // parent page. Both texts are narrowed the same way and compared without case. Without a
      // parent or a match c stays -1, and the list is empty.
      if (const menuPage* parent = page->parent) {
        const int i = menuItemIndexById(parent, selectedMenuItemId(parent));
        char a[32];
        if (i >= 0 && i < parent->count) {
          narrow(a, sizeof a, parent->items[i].text);
          for (int k = 0; k < CATEGORY_COUNT; k++) {
            char b[32];
            narrow(b, sizeof b, CATEGORIES[k]);
            if (strcasecmp(a, b) == 0) c = k;
          }
        }
      }
      for (int i = 0; i < itemTypes.count && c > 0; i++) {
        const itemType* t = &itemTypes.records[i];
        // Lists an item only when it is flagged as offered, is available on the current map and
        // belongs to the category.
        if (!(t->spellFlags & LOOT_OFFERED) || !offeredHere(t) || !inCategory(t, c)) continue;
        if (menuItem* it = addMenuItem(page, page->idBase + page->count, itemTypeName(t), 0))
          setMenuItemValue(it, t->id);
      }
      scrollRows(page, 18);
      break;
    }
    default: break;
  }
}

// Reads a number from the start of the text: spaces, one optional sign, then at most ten digits.
// "12abc" gives 12 and text without leading digits gives 0, which callers cannot tell from a typed
// 0. The ten digit limit and the cap at 2000000000 keep the result within an int.
int leadingNumber(const char* t) {
  const char* p = t;
  while (*p == ' ') p++;
  const bool negative = *p == '-';
  if (negative || *p == '+') p++;
  int64_t v = 0;
  for (int n = 0; *p >= '0' && *p <= '9' && n < 10; p++, n++) v = v * 10 + (*p - '0');
  v = std::min<int64_t>(v, 2000000000);
  return int(negative ? -v : v);
}

// A chooser's answer counts only when it is one of the cells that chooser offered.
bool chooserOffered(int action, int p) {
  // Cells left from a chooser opened for another row do not count, even when they contain the same
  // number.
  if (action != chooserAction) return false;
  for (int i = 0; i < chooserCount; i++)
    if (chooserValues[i] == p) return true;
  return false;
}

// The loot row selected on page 420 (0..79: slot j / 4), -1 none.
int selectedLootRow(t_menig* m) {
  menuPage* page = findMenuPage(m, 420);
  const int j = page ? selectedMenuItemId(page) - LOOT_IDS : -1;
  return j >= 0 && j < 4 * BICHO_LOOT_SLOTS ? j : -1;
}

// Applies one answer to the row rowId. The text and its leading number n come from the prompt, p
// from the picture chooser. Plain numbers are clamped into their range, while a number that picks
// from a list is ignored when the list lacks it. The caller guarantees that t is not null, so o is
// not null either.
void answerRow(t_menig* m, bichoType* t, int rowId, const char* text, int n) {
  const bichoType* o = pristine(m);
  const int p = customizeChoice;
  switch (rowId) {
    case 427: t->hpMulti = t->hp = std::clamp(n, 5, 9999999); break;
    case 428: t->attackDamage = t->attackDamageSingle = std::clamp(n, 0, 9999999); break;
    case 429: t->runSpeed = float(std::clamp(n, 0, 200)); break;
    case 552: t->walkSpeed = float(std::clamp(n, 0, 200)); break;
    // Times are typed in milliseconds and stored in seconds: 1500 becomes 1.5, and 10 is raised to
    // 50 and becomes 0.05.
    case 433: t->attackInterval = float(std::clamp(n, 50, 3000)) / 1000; break;
    case 434: t->rangedDelay = float(std::clamp(n, 0, 60000)) / 1000; break;
    case 440: t->castInterval = float(std::clamp(n, 0, 60000)) / 1000; break;
    case 479: t->level = std::clamp(n, 0, 20); break;
    case 483: {
      // The name lives outside the creature record. Clearing it first leaves nothing of a longer
      // earlier name behind.
      std::memset(bossName, 0, sizeof bossName);
      widen(bossName, BOSS_NAME_SIZE, text);
      break;
    }
    case 561: t->hpPerExtraPlayer = std::clamp(n, 5, 9999999); break;
    // The typed number is the mode itself. Seeker, 2, is refused as a default mode, while the
    // attack mode accepts only 2 and 5.
    case 430: if (n != 2 && nameOf(AI_MODES, n)) t->aiDefaultMode = n; break;
    case 431: if (n == 2 || n == 5) t->aiAttackMode = n; break;
    // The typed number is one below the stored team: 0 stores 1, Ally, and 5 stores 6. Typing 4 is
    // refused because it would store 5, which TEAMS does not have.
    case 432: if (n >= 0 && n <= 6 && n != 4) t->team = n + 1; break;
    case 450:
      // 6 is refused because EXTRA_ATTACKS has no such entry.
      if (n >= 0 && n <= 11 && n != 6) {
        t->attackExtra = n;
        t->attackExtraChance = 1000;
      }
      break;
    case 454:
      if (!chooserOffered(454, p)) break;
      // The cell value is the body number times 7, so a choice of 70 stores body image 10.
      t->bodyImage = p / 7;
      t->bodyColor = 0;
      // A tintable body starts from the pristine colour, or from grey when that is 0; other bodies
      // keep the colour 0 set above.
      if (isTintableBodyImage(t->bodyImage)) t->bodyColor = o->bodyColor ? o->bodyColor : 0x999999;
      break;
    // The stored head image is one above the cell value: cell 5 stores 6.
    case 485: if (chooserOffered(485, p)) t->headImage = p + 1; break;
    case 513: if (chooserOffered(513, p)) applySkinChoice(t, p); break;
    case 455: t->bodyColor = bodyColourFromText(text, n); break;
    case 456:
      if (!chooserOffered(456, p)) break;
      if (itemType* weapon = findItemType(p)) t->weapon = weapon;
      break;
    case 457: {
      // An empty or non-numeric answer reads as 0 and means 100 percent; the rest is held between
      // 10 and 200.
      const int size = std::clamp(n == 0 ? 100 : n, 10, 200);
      // The added half percent keeps the page's truncation from showing one less: 57 is stored as
      // about 0.575 and shows as 57%. 100 is stored as exactly 1, so it compares equal to an
      // unscaled pristine record.
      t->scale = size == 100 ? 1.0f : float(size) / 100 + 0.005f;
      computeBichoTypeHitBoxes(&bichoTypes);
      break;
    }
    case 484: t->monsterKind = std::clamp(n, 0, 13); break;
    case 441: {
      // Maps the typed numbers 1 to 7 to condition values. The order is not that of TRIGGERS: 4
      // stores 512 and 5 stores 32. The leading 0 only fills the unused position.
      static const int triggers[] = {0, 1, 2, 4, 512, 32, 64, 256};
      if (n >= 1 && n <= 7) t->spawnCondition = triggers[n];
      break;
    }
    case 443: t->spawnInterval = float(std::clamp(n, 100, 999999)) / 1000; break;
    case 444: t->spawnMaxTotal = std::clamp(n, 0, 999999); break;
    case 445: t->spawnMaxAlive = std::clamp(n, 0, 64); break;
    default:
      if (rowId >= RESISTANCE_IDS && rowId < RESISTANCE_IDS + RESISTANCE_ROWS) {
        // Reverses the sum of build414: 150 stores 50 and 1 stores -99, while 0 or less becomes
        // the marker -2000. The word "avoid" reads as 0 and would end up there too, so it is
        // tested last to override that.
        int v = n - 100;
        if (v < -99) v = -2000;
        if (strcasecmp(text, "avoid") == 0) v = -1000;
        t->resistances[rowId - RESISTANCE_IDS] = v;
      }
      break;
  }
}

}  // namespace

// Turns a typed colour into 0xRRGGBB, from words if one is found, otherwise from the number n. The
// words are matched anywhere in the text and in lower case only, and the last match in the table
// wins, so "light blue" must stay after "blue".
int32_t bodyColourFromText(const char* t, int n) {
  static const struct {
    const char* word;
    int32_t colour;
  } words[] = {{"red", 0xFF0000},    {"green", 0x00FF00}, {"yellow", 0xFFFF00}, {"blue", 0x0000FF},
               {"orange", 0xFF8800}, {"purple", 0x8800FF}, {"white", 0xFFFFFF}, {"black", 0x202020},
               {"grey", 0x808080},   {"brown", 0xA74B00}, {"cyan", 0x00FFFF},   {"turquoise", 0x00FF80},
               {"light blue", 0x0080FF}};
  int32_t colour = 0;
  for (const auto& w : words)
    if (std::strstr(t, w.word)) colour = w.colour;
  // Halves each channel; the mask drops the bit that the shift carries into the channel below.
  // "dark red" goes from 0xFF0000 to 0x7F0000.
  if (std::strstr(t, "dark")) colour = (colour >> 1) & 0x7F7F7F7F;
  // Reached when no colour word matched. The number is read as RRRGGGBBB: 255128000 gives 255, 128
  // and 0, that is 0xFF8000. A result of 0 becomes grey, so typing 0 does not give black.
  if (colour == 0) {
    // Each group of three digits is a channel of its own: 999 is kept to 255, not carried on.
    const int64_t v = n < 0 ? 0 : n;
    const int r = int(std::min<int64_t>(v / 1000000 % 1000, 255)), g = int(std::min<int64_t>(v / 1000 % 1000, 255)),
              b = int(std::min<int64_t>(v % 1000, 255));
    colour = r * 65536 + g * 256 + b;
    if (colour == 0) colour = 0x999999;
  }
  return colour;
}

// Sets the skin image and the four parameters that go with it. The general values come first and
// the special images then override some of them, so the order matters: image 9 keeps intParam604
// at 2 but replaces the last two. The values borrowed from records 5 and 104 become 0 when the
// table is too short. p is not checked here; answerRow does that first.
void applySkinChoice(bichoType* t, int p) {
  t->imageIndex = p;
  t->intParam604 = 2;
  t->intParam500 = bichoTypes.count > 5 ? bichoTypes.records[5].intParam500 : 0;
  t->intParam632 = 34;
  t->intParam636 = 0xB45E01;
  if (p == 8 || p == 49 || (p >= 52 && p <= 59)) t->intParam604 = 1;
  if (p == 9) {
    t->intParam632 = 38;
    t->intParam636 = 136;
  }
  if (p == 20) {
    t->intParam604 = 1;
    t->intParam500 = bichoTypes.count > 104 ? bichoTypes.records[104].intParam500 : 0;
    t->intParam632 = 89;
    t->intParam636 = 0xFFFFFF;
  }
}

void buildCustomizePages(menuPage* page) {
  t_menig* m = curMenig;
  page->framed = 1;
  switch (page->type) {
    case 413: build413(m, page); break;
    case 414: build414(m, page); break;
    case 420: build420(m, page); break;
    default: buildList(page); break;
  }
}

void onCustomizePagePick(t_menig* m, menuPage* page) {
  // Prefers the row that was activated and falls back to the selected one when that index is out
  // of range.
  const int id = page->activated >= 0 && page->activated < page->count ? page->items[page->activated].id
                                                                         : selectedMenuItemId(page);
  const int index = menuItemIndexById(page, id);
  // The id is compared again so that a lookup that lands on a different row is dropped.
  if (index < 0 || index >= page->count || page->items[index].id != id) return;
  const int k = id - page->idBase;
  const menuItem& item = page->items[index];
  // Page 412 serves two callers. With the step list, page 403, open, the pick goes to the boss
  // editor and no page is closed here; the "No spawn" row then does nothing.
  if (page->type == 412 && findMenuPage(m, 403)) {
    if (k > 0) onBossEditorSummonPick(m, menuItemValue(&item));
    return;
  }
  bichoType* t = edited(m);
  switch (page->type) {
    case 415:
      if (!t) break;
      // Clears both bits first, so "normal" needs no bit of its own and big and small cannot both
      // be set.
      t->behaviourFlags &= ~(BIG | SMALL);
      if (k == 0) t->behaviourFlags |= SMALL;
      if (k == 2) t->behaviourFlags |= BIG;
      break;
    case 411: {
      menuPage* custom = findMenuPage(m, 413);
      // The slot to fill is the row still selected on page 413 underneath.
      const int slot = custom ? selectedMenuItemId(custom) - 435 : -1;
      if (!t || slot < 0 || slot > 2) break;
      t->items[slot] = k == 0 ? nullptr : findItemType(menuItemValue(&item));
      break;
    }
    case 412:
      if (!t) break;
      if (k == 0) {
        std::memset(t->spawnTypeName, 0, sizeof t->spawnTypeName);
        break;
      }
      {
        char name[BICHO_NAME_SIZE];
        narrow(name, sizeof name, item.text);
        const int count = std::min(bichoTypes.count, BICHO_TYPE_MAX);
        for (int i = 0; i < count; i++)
          if (std::strcmp(bichoTypes.records[i].name2, name) == 0) {
            std::memset(t->spawnTypeName, 0, sizeof t->spawnTypeName);
            // Stores the record's name, not the displayed name2 used for the match, because
            // build413 looks the spawned type up by that name.
            std::memcpy(t->spawnTypeName, bichoTypes.records[i].name, BICHO_NAME_SIZE - 1);
            break;
          }
      }
      break;
    case 421:
      if (k != 0) {
        // Page 421 stays open below, since page 422 reads the category from its parent's selected
        // row.
        menigPushPage(m, 422);
        return;
      }
      popMenuPage(m);
      if (const int j = selectedLootRow(m); t && j >= 0) t->lootItems[j / 4] = nullptr;
      menigRebuildPages(m);
      return;
    case 422: {
      // The value is read before any page is popped; nothing below the pops touches page or item.
      const int v = menuItemValue(&item);
      itemType* type = v ? findItemType(v) : nullptr;
      // The same item list serves two uses, told apart by the page open in the stack. Page 542
      // puts the item in the selected loot slot, and page 466 places it in the room. The flags are
      // checked again before the item is used.
      if (findMenuPage(m, 542)) {
        const int j = selectedLootRow(m);
        if (t && j >= 0) {
          if (v == 0) t->lootItems[j / 4] = nullptr;
          else if (type && (type->spellFlags & LOOT_OFFERED) && offeredHere(type)) t->lootItems[j / 4] = type;
        }
      } else if (findMenuPage(m, 466) && type && (type->spellFlags & LOOT_PLACEABLE) && offeredHere(type) &&
                 protas.count > 0) {
        prota& first = protas.records[0];
        // Places one item at the position of the first player's creature, and does nothing when
        // that player has no room or no creature.
        if (first.currentRoom && first.creature)
          giveItemByName(&first.currentRoom->items, type->name, first.creature->x, first.creature->y, 1);
      }
      // Closes two pages: the item list and the category list beneath it.
      popMenuPage(m);
      popMenuPage(m);
      menigRebuildPages(m);
      return;
    }
    default: break;
  }
  popMenuPage(m);
  menigRebuildPages(m);
}

// Takes the answers of both popups. The picture choosers share CUSTOMISE_POPUP with the typed
// prompts, so their choices also go through answerRow, which reads customizeChoice for them.
void onCustomizePrompt(t_menig* m) {
  t_popupManager* pm = &popupManager;
  if (popupAnsweredFirst(pm, CUSTOMISE_POPUP)) {
    bichoType* t = edited(m);
    menuPage* page = findMenuPage(m, 414);
    // Page 414 is looked for first, so when both pages are open the answer belongs to the
    // resistance row and not to the row selected on 413.
    if (!page) page = findMenuPage(m, 413);
    if (t && page) {
      char text[128];
      narrow(text, sizeof text, menuTextPrompt);
      answerRow(m, t, selectedMenuItemId(page), text, leadingNumber(text));
    }
    menigRebuildPages(m);
  }
  if (popupAnsweredFirst(pm, CUSTOMISE_LOOT_POPUP)) {
    bichoType* t = edited(m);
    const int j = selectedLootRow(m);
    // A slot without an item takes no numbers (its limits are both 0).
    if (t && j >= 0 && t->lootItems[j / 4]) {
      const int k = j / 4;
      char text[32];
      narrow(text, sizeof text, menuTextPrompt);
      const int n = leadingNumber(text);
      switch (j % 4) {
        // Each limit is held by the other, so the minimum stays at or below the maximum. With
        // limits 3 and 10, typing 20 as the minimum gives 10 and typing 1 as the maximum gives 3.
        case 1: t->lootMin[k] = std::clamp(n, 1, std::max(1, t->lootMax[k])); break;
        case 2: t->lootMax[k] = std::clamp(n, std::min(std::max(1, t->lootMin[k]), 100), 100); break;
        // Typed in percent and stored in tenths: 25 becomes 250.
        case 3: t->lootChance[k] = std::clamp(n, 1, 100) * 10; break;
        default: break;
      }
    }
    menigRebuildPages(m);
  }
}

// Fills the cells for the row action (454, 456, 485 or 513) and opens the picture grid. Another
// action opens nothing, and since the count is already reset, no earlier cell can be accepted for
// it.
void openCustomizeChooser(t_menig* m, int action) {
  if (!edited(m)) return;
  chooserCount = 0;
  chooserAction = action;
  // No cell has the value -1, so chooserOffered refuses it until a picture has been chosen.
  customizeChoice = -1;
  // Writes the three arrays at the same index; cells beyond CHOOSER_MAX are dropped.
  auto cell = [](int image, int value, uint32_t overlay) {
    if (chooserCount >= CHOOSER_MAX) return;
    chooserImages[chooserCount] = image;
    chooserValues[chooserCount] = value;
    chooserOverlays[chooserCount] = overlay;
    chooserCount++;
  };
  t_idb* idb = nullptr;
  int pixels = 32, columns = 10, overlayOffset = 0;
  uint32_t flags = 0;
  switch (action) {
    case 454: {
      idb = partsImages;
      static const int skipped[] = {3, 14, 16, 17, 23, 24, 27, 29, 31, 33, 36, 42, 71, 73};
      // Each body takes seven consecutive images, so the image index is the body number times 7.
      // Without the image database the count is 0 and the grid has no cells.
      const int count = idb ? idb->imgs.count / 7 : 0;
      for (int i = 1; i < count; i++) {
        if ((i >= 48 && i <= 69) || std::find(std::begin(skipped), std::end(skipped), i) != std::end(skipped)) continue;
        cell(i * 7, i * 7, isTintableBodyImage(i) ? 0xFF00FF : 0xFFFFFF);
      }
      // A nonzero offset also makes the call below pass the overlay colours; with 0 it passes null
      // instead.
      overlayOffset = 7;
      break;
    }
    case 456: {
      idb = itemIconIdb();
      pixels = 48;
      columns = 16;
      flags = 32;
      overlayOffset = 1;
      static const int ranges[][2] = {{100, 115}, {200, 223}, {300, 314}, {400, 410}, {500, 515}, {700, 708},
                                      {715, 723}, {730, 738}, {745, 753}, {760, 768}, {775, 783}, {2550, 2560}};
      static const int ids[] = {2600, 2601, 2602, 2604, 2612, 2615, 2617};
      for (int i = 0; i < itemTypes.count; i++) {
        const itemType& t = itemTypes.records[i];
        bool in = std::find(std::begin(ids), std::end(ids), t.id) != std::end(ids);
        // Both ends of a range are included.
        for (const auto& r : ranges) in = in || (t.id >= r[0] && t.id <= r[1]);
        // The picture is the item's icon, but the value is its id, which answerRow looks up. Items
        // with a negative icon index are left out.
        if (in && t.iconIndex >= 0) cell(t.iconIndex, t.id, uint32_t(t.layerColour));
      }
      break;
    }
    case 485: {
      idb = facesImages;
      static const int skipped[] = {1, 2, 23, 31, 33, 36, 37, 39, 40, 41, 42, 43, 45};
      for (int i = 1; i <= 76; i++) {
        if ((i >= 48 && i <= 56) || std::find(std::begin(skipped), std::end(skipped), i) != std::end(skipped)) continue;
        cell(i, i, 0xFFFFFF);
      }
      break;
    }
    case 513: {
      // The images come from the image set of record 18. Both the record and the set index are
      // checked, and the database stays null when either is out of range.
      const int set = bichoTypes.count > 18 ? bichoTypes.records[18].imageSet : -1;
      idb = set >= 0 && set < bichoImageSets.count ? &bichoImageSets.sets[set] : nullptr;
      // The cells appear in this order, and their values are the image indexes that
      // applySkinChoice tests.
      for (int image : {50, 8, 9, 49, 20, 52, 53, 54, 55, 56, 57, 58}) cell(image, image, 0xFFFFFF);
      break;
    }
    default: return;
  }
  // The popup receives pointers to the cell arrays and to customizeChoice. They have file scope,
  // so they remain valid after this function returns.
  showImageGridPopup(&popupManager, dictioEditor.getText(43), CUSTOMISE_POPUP, idb, chooserImages, chooserCount,
                     pixels, columns, &customizeChoice, overlayOffset ? chooserOverlays : nullptr, overlayOffset,
                     flags, chooserValues);
}
