// The page builder: the items of every page type and the page layout.
#include "game/menus/page_builder.h"

#include <algorithm>
#include <cstring>

#include "engine/render/font.h"
#include "engine/render/view.h"
#include "engine/text/dictio.h"
#include "game/characters/item_stream.h"
#include "game/characters/item_types.h"
#include "game/characters/save_slots.h"
#include "game/menus/main_menu.h"
#include "game/menus/menig.h"
#include "game/menus/menu_grid.h"
#include "game/menus/menu_page.h"
#include "game/presentation/bicho_client.h"
#include "game/shell/config.h"
#include "game/shell/game.h"
#include "game/shell/game_view.h"
#include "game/shell/resources.h"

namespace {

// Rebuilds a menu page from its type number, then sizes and places it. buildMenuPage saves what
// must outlive a rebuild, resets the page, lets one builder add the items, clamps the old cursor
// to the new item count and calls layoutMenuPage. The builders take their facts from the bag in
// theGameView, config, gameMode and the save slot lists. A child page depends on its parent: the
// parent's selected item id says which bag entry or save slot it is about, and the parent's frame
// helps decide where it stands, so a parent must be built and laid out first.
constexpr int STATE_DYING = 118;
constexpr int STATE_EQUIPPED = 106;
constexpr int32_t FLAG_SPELL = 0x100000, FLAG_SKILL_ITEM = 0x400000;
constexpr uint32_t EMPTY_SLOT_COLOUR = 0x656CFF;

compactItemList& bagList() { return theGameView.items; }

int countByFlag(int32_t flag) { return countItemListByFlag(&bagList(), flag, -1); }

bool characterActs() { return localReplica && localReplica->state != STATE_DYING; }

bool hasQuests() { return theGameView.controller.activeQuestCount > 0; }

// A page without a parent yields -1, which the range tests of the callers turn into "nothing
// chosen".
int parentId(const menuPage* page) { return page->parent ? selectedMenuItemId(page->parent) : -1; }

// Bag pages use the index into the bag list as item id, so the parent's selected id leads straight
// back to the entry. The range is tested again on each call because the bag may have shrunk since
// the parent was built.
compactItem* parentEntry(const menuPage* page) {
  const int id = parentId(page);
  if (id < 0 || id >= bagList().count) return nullptr;
  return &bagList().entries[id];
}

const wchar* menuLine(int n) { return gameText(DICTIO_MENU, n); }

// The result is never null, so callers can chain settings onto it. The sink is one shared object
// that keeps whatever was last written to it, so nothing should be read back from it.
menuItem* addById(menuPage* page, int id, int disabled = 0) {
  static menuItem sink;  // a page full of items takes no more; its settings go nowhere
  menuItem* item = addMenuItemById(page, id, disabled);
  return item ? item : &sink;
}

const wchar* saveSlotName(int n) {
  const t_saveSlotList& list = gameMode == 0 ? spSaveSlots : mpSaveSlots;
  if (n < 0 || n >= SAVE_SLOT_COUNT || !list.slots[n].used) return nullptr;
  return list.slots[n].name;
}

bool contentModeOn() { return config.children != 0; }

// A count of zero keeps the row visible but disables it with the given reason; a caller that wants
// the row gone tests the count itself.
void addCounted(menuPage* page, int id, int count, int disabledReason) {
  addMenuItem(page, id, formatCountText(menuDictionary(), id, count), count == 0 ? disabledReason : 0);
}

void buildRoot(menuPage* page) {
  page->framed = 1;
  // A width set here survives layoutMenuPage, which derives the columns from the text only while
  // they are zero.
  page->frameColumns = 15;
  // Without a living local character only the rows below this block remain: ids 4, 5, 8 and 7 when
  // gameMode is 0, otherwise 4, 8 and 318.
  if (characterActs()) {
    if (theGameView.controller.canAct) addById(page, 0);
    const int spells = countByFlag(FLAG_SPELL);
    addCounted(page, 16, spells, 14);
    const int skillItems = countByFlag(FLAG_SKILL_ITEM);
    if (skillItems) addCounted(page, 19, skillItems, 0);
    addById(page, 1);
    if (hasQuests()) addById(page, 3);
  }
  addById(page, 4);
  if (gameMode == 0) addById(page, 5);
  addById(page, 8);
  if (gameMode != 0) addById(page, 318);
  else addById(page, 7);
}

void buildCategories(menuPage* page) {
  static const struct {
    int id;
    int32_t flag;
    int reason;
  } rows[] = {{10, 15, 3}, {11, 256, 4}, {12, 4096, 5}, {13, 16, 6}, {14, 16384, 7}, {18, 512, 7}};
  for (const auto& r : rows) addCounted(page, r.id, countByFlag(r.flag), r.reason);
  // Unlike the rows of the table, this one is left out when its count is zero.
  const int keys = countByFlag(1024);
  if (keys) addCounted(page, 54, keys, 0);
  addCounted(page, 16, countByFlag(FLAG_SPELL), 14);
  addCounted(page, 19, countByFlag(FLAG_SKILL_ITEM), 14);
  addById(page, 59);
}

void buildEntryActions(t_menig* m, menuPage* page) {
  compactItem* e = parentEntry(page);
  if (!e || !e->type) return;
  const itemType* t = e->type;
  if (isEquippable(t)) {
    if (e->state == STATE_EQUIPPED) addById(page, 21);
    else addById(page, 20);
  }
  if (t->subtype == 15) addById(page, 25);
  if (t->classWord & FLAG_SPELL) addMenuItem(page, 20, menuLine(164), 0);
  // The value 53 is compared with the whole class word, while the other classes are tested as
  // bits. A class word of 1025 is therefore caught by the 1024 bit, but 55 is not caught by the 53
  // test.
  const bool undroppable = t->id == 9100 || t->classWord == 53 || (t->classWord & (1024 | FLAG_SPELL | FLAG_SKILL_ITEM));
  if (!undroppable) {
    addById(page, 23);
    // Action 315 asks for a number, which makes sense only for a stack of at least two, so it sits
    // inside the test for droppable entries.
    if (e->quantity > 1) addById(page, 315);
  }
  if (t->classWord & FLAG_SKILL_ITEM) addById(page, 28);
  addById(page, 24);
  m->sellPrice = 0;
}

void buildSaveSlots(menuPage* page) {
  // Item ids are 800 plus the slot number, and buildSlotActions subtracts 800 again: slot 2 is
  // listed as 802. Both sides must change together.
  for (int n = 0; n < SAVE_SLOT_COUNT; n++) {
    const wchar* name = saveSlotName(n);
    if (name && name[0]) addMenuItem(page, 800 + n, name, 0);
    else addMenuItem(page, 800 + n, menuLine(91), 0, EMPTY_SLOT_COLOUR, EMPTY_SLOT_COLOUR);
  }
}

void buildSlotActions(menuPage* page) {
  page->fixedWidth = 29 * UI_CELL;
  // With no parent this becomes -801, which the range test below treats like a free slot.
  const int slot = parentId(page) - 800;
  const wchar* name = slot >= 0 && slot < SAVE_SLOT_COUNT ? saveSlotName(slot) : nullptr;
  if (name && name[0]) {
    addById(page, 100);
    addById(page, 102);
  } else {
    addById(page, 103)->tooltip = 266;
    addById(page, 104)->tooltip = 267;
  }
}

void buildBagPage(menuPage* page) {
  page->kind = MENU_KIND_BAG;
  page->gridMode = 2;
  page->columns = BAG_GRID_COLUMNS;
  page->rows = BAG_GRID_ROWS;
  const int group = bagPageGroup(page->type);
  const compactItemList& list = bagList();
  int cell = 0;
  // The bound is on the bag index because that index becomes the item id; the cells are counted
  // separately. If entries 0, 3 and 7 match the group, they get ids 0, 3 and 7 but grid slots 1, 2
  // and 3.
  for (int i = 0; i < list.count && i < MENU_PAGE_ITEMS_MAX; i++) {
    const compactItem& e = list.entries[i];
    if (!e.type || e.type->kind != group) continue;
    // itemEntryColours writes nothing for a plain entry, so the outputs must start at the marker,
    // which pick then turns into the page's default colour.
    uint32_t c[4] = {ITEM_COLOUR_KEEP, ITEM_COLOUR_KEEP, ITEM_COLOUR_KEEP, ITEM_COLOUR_KEEP};
    itemEntryColours(&e, &c[0], &c[1], &c[2], &c[3]);
    auto pick = [](uint32_t v) { return v == ITEM_COLOUR_KEEP ? int64_t(MENU_DEFAULT_COLOUR) : int64_t(v); };
    menuItem* item = addMenuItem(page, i, itemTypeName(e.type), 0, pick(c[0]), pick(c[1]), pick(c[2]), pick(c[3]));
    if (!item) break;
    setMenuItemIconFromItemType(item, e.type, e.quantity, 0, 0xFFFFFF, e.state == STATE_EQUIPPED ? -1 : 0, 0);
    // Zero stands for a single piece, so a count is passed on only from two upwards.
    item->countA = e.quantity > 1 ? e.quantity : 0;
    item->gridSlot = ++cell;
    if (cell >= BAG_GRID_COLUMNS * BAG_GRID_ROWS) break;
  }
}

void buildSound(menuPage* page) {
  setMenuItemToggle(addById(page, 125), reinterpret_cast<uint32_t*>(&config.mute), 0);
  int32_t* values[] = {&config.volume, &config.volumeFx, &config.volumeMusic};
  // Ids 122 to 124 pair with the table by position, so the order of the pointers matters. The
  // items receive the addresses of the config fields, not copies of their values.
  for (int i = 0; i < 3; i++) setMenuItemPercent(addById(page, 122 + i), values[i], 100, 10, 247);
}

void buildVideo(menuPage* page) {
  setMenuItemPercent(addById(page, 35), &config.gamma, 100, 5, 248);
  setMenuItemPercent(addById(page, 528, mainMenu.active ? 141 : 0), &config.panelRatio, 100, 5, 847);
  setMenuItemToggle(addById(page, 189), &config.screenModeFlags[0], 0);
  setMenuItemToggle(addById(page, 191), &config.screenModeFlags[2], 0);
  setMenuItemToggle(addById(page, 192), &config.fitRatio, 0);
}

void buildInterface(menuPage* page) {
  setMenuItemToggle(addById(page, 43), reinterpret_cast<uint32_t*>(&config.autosave), 0);
  // The last argument of the toggles below is nonzero only for language indexes 1 and 2; other
  // languages pass 0.
  const bool tips = languageIndex == 1 || languageIndex == 2;
  setMenuItemToggle(addById(page, 45), reinterpret_cast<uint32_t*>(&config.tips), tips ? 528 : 0);
  setMenuItemToggle(addById(page, 165), reinterpret_cast<uint32_t*>(&config.backF1), tips ? 530 : 0);
  setMenuItemToggle(addById(page, 166), reinterpret_cast<uint32_t*>(&config.bagDivided2Y), tips ? 531 : 0);
  setMenuItemToggle(addById(page, 167), reinterpret_cast<uint32_t*>(&config.bagDivided2X), tips ? 531 : 0);
}

void buildLanguages(menuPage* page) {
  // The sequence here is the order on screen. When config.children is set, the 9 ids in the hidden
  // list are skipped and 9 of the 18 remain.
  static const int order[] = {169, 170, 171, 173, 178, 176, 174, 177, 179, 181,
                              172, 182, 183, 184, 391, 185, 348, 175};
  static const int hidden[] = {171, 178, 179, 182, 183, 184, 391, 185, 175};
  if (page->parent && page->parent->type == 470) addById(page, 331);
  for (int id : order) {
    if (contentModeOn() && std::find(std::begin(hidden), std::end(hidden), id) != std::end(hidden)) continue;
    addById(page, id);
  }
  // Without a parent there is nothing to stand beside, so the page is centred as a modal one;
  // buildMenuPage also sets noBack in that case.
  if (!page->parent) page->modal = 1;
}

void buildKeyBindings(menuPage* page) {
  const menuPage* controls = page->parent;
  // The same page type serves both devices: opened from item 447 of page 102 it is cut down to the
  // rows in padRows.
  const bool pad = controls && controls->type == 102 && selectedMenuItemId(controls) == 447;
  static const int padRows[] = {4, 5, 6, 7, 8, 18, 21, 22};
  for (int n = 0; n < KEY_BINDING_COUNT; n++) {
    if (n == 19 || n == 20) continue;
    if (pad && std::find(std::begin(padRows), std::end(padRows), n) == std::end(padRows)) continue;
    const int line = n < 20 ? 200 + n : 260 + n;
    addMenuItem(page, 1500 + n, menuLine(line), 0);
  }
}

}  // namespace


int bagPageGroup(int pageType) {
  switch (pageType) {
    case 540: return 1;
    case 541: return 2;
    case 542: return 4;
    case 543: return 3;
    default: return -1;
  }
}

// The rules run from weakest to strongest and each one overwrites the last: a unique item with
// modifier 35 passes through all three and ends with 0xECB41E. When none applies the outputs stay
// untouched, so the caller must initialise them.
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

void layoutSkillList(menuPage* page) {
  for (int i = 0; i < page->count; i++)
    setMenuItemRect(page, i, int(page->x), int(page->y) + page->rowHeight * i, 200, page->rowHeight);
}

// currentFont is shared, so its scale is put back after measuring; otherwise later text would be
// drawn at 0.7. Without a font or text the width is 0.
static float textWidth07(const wchar* text) {
  if (!currentFont || !text) return 0;
  const float sx = currentFont->scaleX, sy = currentFont->scaleY;
  currentFont->setScale(0.7f, 0.7f);
  const float w = currentFont->textWidth(text);
  currentFont->setScale(sx, sy);
  return w;
}

void layoutMenuPage(menuPage* page) {
  t_menig* m = curMenig;
  const bool grid = page->gridMode == 2;
  // An empty page without a grid skips this block and keeps the frame size its builder gave it,
  // such as 35 by 5 for page 570.
  if ((page->count > 0 || grid) && page->type != 550) {
    int widest = 0;
    bool icons = false, toggles = false, sliders = false;
    for (int i = 0; i < page->count; i++) {
      widest = std::max(widest, int(textWidth07(page->items[i].text)));
      icons |= page->items[i].iconIdb != nullptr;
      toggles |= page->items[i].toggle != 0;
      sliders |= page->items[i].percent != 0;
    }
    int w = widest + (icons ? 16 : 0) + (toggles ? 24 : 0) + (sliders ? int(textWidth07(u"   (100%)")) + 100 : 0);
    if (!page->frameColumns) page->frameColumns = w / 30 + 1;
    // fixedWidth acts as a minimum, not an exact width. Page 103 asks for 200 pixels, which gives
    // at least 21 columns with cells of 10 pixels.
    if (page->fixedWidth) page->frameColumns = std::max(page->frameColumns, page->fixedWidth / UI_CELL + 1);
    page->frameRows = page->count * page->rowHeight / 16 + 1;
    if (grid) {
      // A grid discards the size derived from the item texts: two cells per slot, plus one for a
      // divided bag. The 10 by 6 bag becomes 20 by 12 cells, or 21 by 13 when divided both ways.
      page->frameColumns = 2 * page->columns + (config.bagDivided2X ? 1 : 0);
      page->frameRows = 2 * page->rows + (config.bagDivided2Y ? 1 : 0);
    }
    if (page->scrolled) page->frameRows = page->visibleRows * page->rowHeight / UI_CELL + 1;
  }
  if (page->kind == MENU_KIND_TEXT) {
    // With the textMax of 79 set by pages 560 and 561 this gives 948 / 30 + 1 = 32 columns.
    page->frameColumns = page->textMax * 12 / 30 + 1;
    page->frameRows = 1;
  }
  if (page->title[0] && currentFont) {
    // The title wraps inside the frame less one cell on each side, so the columns must be final
    // here. Three title rows need 8 frame rows, and the frame only grows for them.
    const int rows = currentFont->measureTextBox(page->title, float((page->frameColumns - 2) * UI_CELL));
    if (rows * 2 + 2 > page->frameRows) page->frameRows = rows * 2 + 2;
  }
  const int width = page->frameColumns * UI_CELL, height = page->frameRows * UI_CELL;
  // buildMenuPage clears fixedPos, so a position is kept only if the field is set after that and
  // before this call.
  if (!page->fixedPos) {
    const menuPage* p = page->parent;
    if (page->modal) {
      // A view width that is not yet known counts as 1024: a frame 350 pixels wide then stands at
      // x = 327.
      page->x = float((renderView.viewWidth > 0 ? renderView.viewWidth : 1024) - width) / 2 - 10;
      page->y = m && m->mode == MENIG_FRONT_END ? float(374 - page->frameRows * 5) : float((48 - page->frameRows) * 5);
    } else if (p) {
      const float gap = m && m->mode == MENIG_FRONT_END ? 30 : 20 + (p->framed ? 30 : 0);
      page->x = p->x + float(p->frameColumns * UI_CELL) + gap;
      const int sel = std::max(0, p->selected);
      // In game the page lines up with the parent's chosen row, whose position depends on how the
      // parent shows its items; in the front end it shares the parent's top edge.
      if (m && m->mode == MENIG_FRONT_END) page->y = p->y;
      else if (p->gridMode == 2) page->y = float(menuGridCellY(p, p->cursorRow) - 50);
      else if (p->scrolled) page->y = p->y - 10;
      else page->y = p->y + float(p->rowHeight * sel) - 10;
    } else {
      page->x = (m ? m->slideOffset : 0) + 10;
      page->y = 40;
    }
    if (page->title[0] && !p) page->y = 40;
    // A page that would cross the bottom edge is moved up until it ends there: 20 rows start at y
    // = 270 and end at 470.
    if (m && m->mode == MENIG_IN_GAME && !page->modal && page->y + float(height) > MENU_IN_GAME_BOTTOM)
      page->y = float((47 - page->frameRows) * 10);
  }
  initUiPanel(&page->panel);
  setUiPanelSize(&page->panel, page->frameColumns, page->frameRows);
  setUiPanelPos(&page->panel, int(page->x), int(page->y));
  clearTiledFrame(&page->frame);
  const int top = grid ? 159 : page->scrolled ? 123 : 0, side = grid ? 162 : page->scrolled ? 126 : 3;
  initTiledFrame(&page->frame, miscImages, top, side);
  setTiledFrameInnerPos(&page->frame, page->x, page->y);
  setTiledFrameInnerSize(&page->frame, width, height);
  if (page->twoColumns) {
    // An odd count puts the extra item on the left. Of 7 items, 0 to 3 go left and item 5 becomes
    // the second row on the right. With no items half is 0, but the loop that divides by it does
    // not run.
    const int half = (page->count + 1) / 2;
    for (int i = 0; i < page->count; i++)
      setMenuItemRect(page, i, int(page->x) + (i < half ? 0 : width / 2), int(page->y) + 20 * (i % half), width / 2, 20);
    page->ownRects = 1;
  }
}

void buildMenuPage(menuPage* page) {
  t_menig* m = curMenig;
  // These values and the title are copied out first because initMenuPage below resets the page
  // they live in.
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
  // Cleared before the switch so that each type starts from zero and a rebuild inherits no layout
  // flag.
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
    case 512:
      page->framed = 1;
      addById(page, 34);
      addById(page, 38);
      addById(page, 37);
      addById(page, 168);
      addById(page, 180);
      addById(page, 425);
      break;
    case 513: buildVideo(page); break;
    case 514: buildInterface(page); break;
    case 525: addById(page, 193); addById(page, 194); addById(page, 195); break;
    case 526: addById(page, 196); break;
    case 527: buildSound(page); break;
    case 528: for (int id = 151; id <= 154; id++) addById(page, id); break;
    case 529: buildLanguages(page); break;
    case 530: case 552: page->framed = 1; if (type == 552) page->noBack = 1; break;
    case 531: buildKeyBindings(page); break;
    case 540: case 541: case 542: case 543: buildBagPage(page); break;
    case 550: page->kind = MENU_KIND_INFO; break;
    case 551: page->kind = MENU_KIND_INFO; setMenuPageTitleById(page, menuDictionary(), 5); break;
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
      setMenuItemToggle(addById(page, 411), &config.padEnabled, 0);
      addById(page, 419);
      break;
    case 99: case 101: case 103: case 105:
      // The width grows by 50 with each type: 100, 150, 200 and 250 for 99, 101, 103 and 105.
      page->fixedWidth = 100 + 50 * ((type - 99) / 2);
      page->rowHeight = 22;
      break;
    case 450: case 451: case 452: page->noBack = 1; break;
    default: buildEditorMenuPage(page); break;
  }
  if (type == 529 && !parent) page->noBack = 1;
  // If a page shrinks to 5 items, an old selection of 7 becomes 4. An empty page gives -1, and the
  // next line moves a -1 to the first item when there is one; hovered may stay at -1.
  page->selected = std::clamp(selected, -1, page->count - 1);
  if (page->selected < 0 && page->count > 0) page->selected = 0;
  page->hovered = std::clamp(hovered, -1, page->count - 1);
  page->cursorColumn = std::clamp(cursorColumn, 0, 9);
  page->cursorRow = std::clamp(cursorRow, 0, 9);
  // Must follow the switch, since the frame size is computed from the finished items and flags.
  layoutMenuPage(page);
  if (type == 555) drawChallengesPage(page, 1);
  if (type == 504) drawSaveSlotsPage(page, 1);
  if (type == 440) drawDialogPreviewPage(page, 1);
  if (type == 553) drawGamepadConfigPage(page, 1);
}

int drawFramePage512(menuPage*, int) { return 0; }
int drawEditionChoicePage(menuPage*, int) { return 0; }
int drawChallengesPage(menuPage*, int) { return 0; }
int drawGamepadConfigPage(menuPage*, int) { return 0; }
int drawDialogPreviewPage(menuPage*, int) { return 0; }
int drawSaveSlotsPage(menuPage*, int) { return 0; }
int drawEntryChoicePage(menuPage*, int) { return 0; }
int drawMpGuidePage(menuPage*, int) { return 0; }
int drawCustomMapInfoPage(menuPage*, int) { return 0; }
int drawMpGameListPage(menuPage*, int) { return 0; }
int drawGroupInfoPage(menuPage*, int) { return 0; }
int drawCharacterSheet(menuPage*, int) { return 0; }
int drawStatisticsPage(menuPage*, int) { return 0; }
void buildEditorMenuPage(menuPage*) {}
