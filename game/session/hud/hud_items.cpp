// The HUD's item slots: the quick-item picker by category, the keyboard and pad shortcut slots,
// one slot's box, icon, frame, counts and figures, and the item description panel.
#include "game/session/hud/hud_items.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/utils.h"
#include "engine/platform/input.h"
#include "engine/render/font.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/session/hud/player_controller.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/spell_impact.h"
#include "game/session/hud/dialog_box.h"
#include "game/session/hud/hud.h"
#include "game/session/hud/hud_draw.h"
#include "game/session/menus/menig.h"
#include "game/rules/characters/mp_records.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/config.h"
#include "game/rules/base/game_state.h"
#include "game/view/base/view_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/item_values.h"
#include "game/view/room/room_items.h"

// Shows items in the central panel and describes one of them in a side panel. The picker and the
// shortcut views decide which type or inventory entry belongs at which position, and
// drawHudItemSlot draws it there, turns the mouse over it into hud->hoveredEntry and a click into
// theGameView.command. The description panel reads that hover, or a selected type, and writes rows
// downwards through a shared cursor. Items come from theGameView.items and skills from the
// controller's packed head, unpacked again for each drawing.
void (*itemTextHook)(const wchar* text, float x, float y, uint32_t colour) = nullptr;
void (*itemBoxHook)(int position, uint32_t colour, uint32_t frameTint) = nullptr;

namespace {

constexpr uint32_t WHITE = 0xFFFFFF, YELLOW = 0xFFFF00, RED = 0xFF0000, BLACK = 0;
constexpr uint32_t BOX_WORN = 0x1218FF, BOX_RED = 0xFF1218, BOX_ORANGE = 0xFF8000;
constexpr uint32_t TINT_GREEN = 0x00BB00, TINT_BLUE = 0x0044FF, TINT_UNIQUE = 0xECB41E, TINT_PERSONAL = 0x37A9C6;
constexpr uint32_t COUNT_GREY = 0x7F7F00, DAMAGE_LABEL = 0x015A98, DAMAGE_VALUE = 0x0087E6, SLOT_TEXT = 0xF9B759;
constexpr uint32_t KIND_LINE = 0xE2FF89, EXCELLENCE = 0x3EFF3E, PENALTY = 0xFF8000, MET = 0x4C8100;
constexpr int32_t STATE_WORN = 106, STATE_DOWN = 118;
constexpr int32_t CLASS_SPELL = 0x100000, CLASS_CRAFTED = 0x400000, CLASS_RING = 512, CLASS_PET = 1024,
                  CLASS_AMULET = 256, CLASS_ARMOUR = 16;
// An ingredient of this type is paid from the head's consumableCounter and is not looked for in
// the item list.
constexpr int32_t MANA_TYPE = 5010;
// Result of ingredientCount for a type that needs no ingredients, large enough to act as no limit.
constexpr int32_t NO_COUNT = 9999999;
constexpr int CATEGORY_EQUIPPED = 7;
// Common lines.
constexpr int TEXT_QUANTITY = 410, TEXT_DAMAGE_SHORT = 78, TEXT_BONUS_NAME = 214, TEXT_WEAPON_KIND = 30,
              TEXT_UNIQUE = 213, TEXT_PRICE = 48, TEXT_EXCELLENT_WEAPON = 272, TEXT_EXCELLENT_AMULET = 273,
              TEXT_REQUIRES = 50, TEXT_IN = 55, TEXT_LEVEL = 251, TEXT_DAMAGE = 56, TEXT_PENALTY = 46,
              TEXT_NO_CHARGES = 69, TEXT_CHARGES = 68, TEXT_CAPACITY = 493, TEXT_QUALITY = 496,
              TEXT_INGREDIENTS = 70, TEXT_PERSONAL = 480, TEXT_LOOT_ONLY = 868;

// publishDropBoxes in hud.cpp keeps the same coordinates for drops; change both together.
const float PICKER_X[4] = {9, 133, 279, 403};
const float PAD_X[PAD_SHORTCUT_SLOTS] = {421, 369, 473, 421, 65, 13, 117, 65, 243, 191, 295, 243};
const float PAD_Y[PAD_SHORTCUT_SLOTS] = {28, 85, 85, 141, 28, 85, 85, 141, 28, 85, 85, 141};

// The low four bits of the class word mark weapons; one set bit is enough.
bool isWeapon(const itemType* t) { return t && (t->classWord & 0xF) != 0; }

protaHead localHead() {
  protaHead head;
  unpackProtaHead(&head, theGameView.controller.protaHead);
  return head;
}

// The local character's skill of a damage class: 255 not learned, -1 no skill governs it.
int32_t headSkill(const protaHead& head, int32_t damageClass) {
  int32_t s = skillOfDamageClassIndex(damageClass);
  return s < 0 ? -1 : head.skills[s];
}
// The same as a level to compare with: no skill counts as 0.
int32_t skillLevel(const protaHead& head, int32_t damageClass) {
  int32_t s = headSkill(head, damageClass);
  return s < 0 ? 0 : s;
}

// The item skill of a type, -1 none.
int32_t itemSkill(const itemType* t) {
  // Crafted types use skill 9 whatever their subtype.
  if (t->classWord & CLASS_CRAFTED) return 9;
  int32_t subtype = t->subtype;
  // Subtype 15 is governed by the skill of the item it links to, and has none without a link.
  if (subtype == 15) {
    if (!t->linkedItemType) return -1;
    subtype = t->linkedItemType->subtype;
  }
  // For spells the damage class replaces the subtype, including one just taken from a link.
  if (t->classWord == CLASS_SPELL) subtype = t->damageClass;
  if (subtype == 38) return -1;
  return skillOfDamageClassIndex(subtype);
}

void setFont(int align, uint32_t colour) { hudFont(align, colour, HUD_TEXT_SCALE); }

void text(const wchar* s, float x, float y, uint32_t colour, float fit = 0, int align = 0) {
  if (!s) return;
  setFont(align, colour);
  // The hook gets the text before drawing, with the requested position and not the fitted width.
  // Text drawn straight through mainFont has to call it separately.
  if (itemTextHook) itemTextHook(s, x, y, colour);
  if (fit > 0) mainFont.drawTextFit(s, x, y, fit);
  else mainFont.drawText(s, x, y);
}

// Wrapped text; the lines drawn.
int textBox(const wchar* s, float x, float y, float width, int maxLines, uint32_t colour, bool shrink) {
  if (!s || !s[0]) return 0;
  setFont(0, colour);
  if (itemTextHook) itemTextHook(s, x, y, colour);
  int lines = shrink ? mainFont.drawTextBoxFit(s, x, y, width, 0, 16, true, nullptr, maxLines, 0)
                     : mainFont.drawTextBox(s, x, y, width, 0, 16, true, nullptr, maxLines, 0);
  // Callers move down by 16 per returned line, so the count must not exceed the lines that were
  // allowed.
  if (maxLines > 0 && lines > maxLines) lines = maxLines;
  return lines;
}

const wchar* common(int line) { return hudLine(DICTIO_COMMON, line); }
constexpr int LINE_CATEGORY_EMPTY = 1740;

// Points exactly on an edge are outside, so two boxes that share an edge cannot both be hit.
bool mouseInside(float x0, float x1, float y0, float y1) {
  const t_mouse& m = inputState.mouse;
  return float(m.x) > x0 && float(m.x) < x1 && float(m.y) > y0 && float(m.y) < y1;
}

int32_t entryIndex(const compactItem* e) {
  const compactItemList& list = theGameView.items;
  // Tests against the array's capacity and not the list's count; a pointer from elsewhere, or
  // null, gives -1.
  if (!e || e < list.entries || e >= list.entries + COMPACT_ITEM_MAX) return -1;
  return int32_t(e - list.entries);
}

// How many times the ingredients of a spell or crafted type are owned.
int32_t ingredientCount(const itemType* t, const protaHead& head) {
  int32_t n = -1;
  for (int k = 0; k < 3; k++) {
    const itemType* ing = t->ingredients[k];
    const int32_t amount = t->ingredientAmounts[k];
    // An unused ingredient is skipped, which also keeps a zero amount out of the division.
    if (amount == 0 || !ing) continue;
    const int32_t owned = ing->id == MANA_TYPE ? head.consumableCounter : sumItemListQuantity(&theGameView.items, ing);
    const int32_t times = owned / amount;
    // The scarcest ingredient decides: 7 owned at 2 apiece allow 3 uses, 5 owned at 5 apiece allow
    // 1, so the result is 1.
    if (n < 0 || times < n) n = times;
  }
  return n < 0 ? NO_COUNT : n;
}

// A keyboard or pad shortcut's type and entry.
void resolveShortcut(int32_t typeId, int32_t instanceId, const itemType** type, const compactItem** entry) {
  *type = typeId ? findItemType(typeId) : nullptr;
  *entry = nullptr;
  // The instance wins over the type id when it is still in the list. If it is gone, the type
  // remains without an entry, and the slot is still drawn.
  if (instanceId) {
    const compactItem* e = findItemListEntryById(&theGameView.items, instanceId);
    if (e && e->type) {
      *entry = e;
      *type = e->type;
    }
  }
  // Pets are looked up by name, and the result replaces an entry found by instance id, even when
  // the name finds none.
  if (*type && ((*type)->classWord & CLASS_PET)) *entry = findItemListEntryByName(&theGameView.items, (*type)->name);
}

bool pickerMatch(int category, const itemType* t) {
  // Indexed by category - 10, so category 12 shows subtype 22.
  static const int32_t SPELL_SUBTYPES[8] = {18, 19, 22, 25, 20, 23, 21, 24};
  switch (category) {
    case 1: return (t->classWord & 0xF) != 0;
    case 2: return t->subtype == 26 || t->subtype == 41;
    case 3: return t->subtype == 34;
    case 4: return (t->classWord & CLASS_SPELL) != 0;
    case 5: return (t->classWord & CLASS_RING) != 0;
    case 6: return (t->classWord & CLASS_PET) != 0;
    default:
      if (category >= 10 && category <= 17) return t->classWord == CLASS_SPELL && t->subtype == SPELL_SUBTYPES[category - 10];
      // The equipped view also ends here; pickerSlots handles it before asking.
      return false;
  }
}

bool shopPageOpen() {
  t_menig* m = &theGameView.menu;
  // The page on top decides; a shop page lying under another one does not count.
  if (!isMenuOpen(m) || !m->topPage) return false;
  for (int page : {517, 519, 520, 521, 524})
    if (m->topPage->type == page) return true;
  return false;
}

// In these categories the slot stands for the type, and its count sums the whole list; in the
// others it stands for one entry with its own state and quality.
bool typeSlotCategory(int category) { return category == 2 || category == 3 || category == 4 || category >= 10; }

}  // namespace

int keyboardShortcutPosition(int32_t code) {
  const bool second = code >= 1000;
  // The second set shows while the special-play flag is set or, in game mode 4, while the
  // in-game menu holds page 542; the first set only when neither holds.
  const bool secondShown = specialPlayFlag != 0 || (mp_mode == 4 && findMenuPage(&theGameView.menu, 542));
  // A shortcut of the set not on show has no position and is skipped by the caller.
  if (second != secondShown) return -1;
  if (code > 1000) code -= 1000;
  // Codes 21 to 29 and then 20 follow the digit keys 1 to 9 and 0, and a further 100 means the
  // second ten. So 1123 loses its 1000, becomes 123 and lands on position 12.
  if (code >= 21 && code <= 29) return code - 21;
  if (code == 20) return 9;
  if (code >= 121 && code <= 129) return code - 121 + 10;
  if (code == 120) return 19;
  return -1;
}

void itemSlotCorner(int position, int pad, float* x, float* y) {
  if (pad) {
    // Pad positions count from 1 and keyboard positions from 0. A pad number out of range falls
    // back to the first box.
    int i = position - 1;
    if (i < 0 || i >= PAD_SHORTCUT_SLOTS) i = 0;
    *x = PAD_X[i];
    *y = PAD_Y[i];
    // Below, keyboard position 13 is column 2, row 3: x 279, y 11 + 117 = 128. The mask keeps the
    // column inside the table.
    return;
  }
  *x = PICKER_X[(position / 5) & 3];
  *y = float(11 + 39 * (position % 5));
}

int pickerSlots(int category, pickerSlot out[PICKER_POSITIONS]) {
  const compactItemList& list = theGameView.items;
  int used = 0;
  int nextRing = 1;
  // Stops at PICKER_POSITIONS, the size of out, however long the list is.
  for (int i = 0; i < list.count && i < COMPACT_ITEM_MAX && used < PICKER_POSITIONS; i++) {
    const compactItem& e = list.entries[i];
    if (!e.type) continue;
    if (category == CATEGORY_EQUIPPED) {
      if (e.state != STATE_WORN) continue;
      const int32_t cw = e.type->classWord;
      int p = -1;
      // The tests run in order and a later match replaces an earlier one, so a ring bit decides
      // over the rest.
      if (cw & 0xF) p = 0;
      if (cw & CLASS_ARMOUR) p = 5;
      if (cw & CLASS_AMULET) p = 10;
      if (cw & CLASS_RING) {
        // Rings fill 1 to 4 and go on at 6, because 5 belongs to the armour.
        if (nextRing == 5) nextRing++;
        p = nextRing++;
      }
      // Worn items of other classes have no place on the plate and are left out.
      if (p < 0 || p >= PICKER_POSITIONS) continue;
      out[used++] = {p, i, 0};
      continue;
    }
    if (!pickerMatch(category, e.type)) continue;
    // Outside the equipped view the slots are filled without holes, in list order.
    out[used] = {used, i, typeSlotCategory(category) ? 1 : 0};
    used++;
  }
  return used;
}

void drawQuickItemPicker(hudState* hud) {
  // Hover is found afresh by the slots drawn below; without this reset it would outlive the mouse
  // leaving a slot.
  hud->hoveredEntry = -1;
  setFont(0, WHITE);
  const int category = hud->pickerCategory;
  if (category == CATEGORY_EQUIPPED) hudImage(marcadorImages, EQUIPMENT_PLATE_IMAGE, 40, 8);
  char log[1024];
  int logged = std::snprintf(log, sizeof log, "picker %d", category);
  if (category) {
    pickerSlot slots[PICKER_POSITIONS];
    const int n = pickerSlots(category, slots);
    if (n == 0) {
      // An open category with nothing in it says so: the empty panel read as a broken key.
      const wchar* empty = common(LINE_CATEGORY_EMPTY);
      // A line holding nothing or a lone dash counts as missing and gives way to the built-in
      // text.
      if (!empty[0] || (empty[0] == u'-' && !empty[1])) empty = u"Nothing of this kind yet.";
      float x, y;
      itemSlotCorner(0, 0, &x, &y);
      text(empty, x + 8, y + 8, WHITE, 460);
      setFont(0, WHITE);
      logged += std::snprintf(log + logged, sizeof log - size_t(logged), " empty");
    }
    for (int k = 0; k < n; k++) {
      const compactItem& e = theGameView.items.entries[slots[k].entry];
      // Exactly one of type and entry is passed, and drawHudItemSlot shows counts, state and
      // quality according to which.
      if (slots[k].typeSlot) drawHudItemSlot(hud, slots[k].position, e.type, nullptr, 0);
      else drawHudItemSlot(hud, slots[k].position, nullptr, &e, 0);
      // The view log names each slot with the window pixel of its icon's centre.
      float x, y;
      itemSlotCorner(slots[k].position, 0, &x, &y);
      int px, py;
      // 34 is the icon's offset inside a keyboard slot and 16 half its side, matching
      // drawHudItemSlot.
      viewPointToWindow(x + 34 + 16, y + 16, &px, &py);
      const int32_t count = slots[k].typeSlot ? sumItemListQuantity(&theGameView.items, e.type) : e.quantity;
      // snprintf returns the length it wanted, which may pass the end of the buffer. Stopping near
      // the end keeps the remaining size from wrapping below zero.
      if (logged < int(sizeof log) - 64)
        logged += std::snprintf(log + logged, sizeof log - size_t(logged), " slot %d type %d count %d icon %d %d",
                                slots[k].position, e.type->id, count, px, py);
    }
  } else {
    // With the picker closed the keyboard shortcuts fill the panel; the pad's own list is
    // shortcutsB.
    const controllerShortcuts& s = theGameView.controller.shortcutsA;
    for (int i = 0; i < s.count && i < CONTROLLER_SHORTCUT_MAX; i++) {
      const int p = keyboardShortcutPosition(s.slot[i]);
      if (p < 0) continue;
      const itemType* t;
      const compactItem* e;
      resolveShortcut(s.type[i], s.uniqueId[i], &t, &e);
      drawHudItemSlot(hud, p, t, e, 0);
    }
  }
  hudViewLog(0, log);
  setFont(0, WHITE);
}

void drawShortcutSlots(hudState* hud) {
  const controllerShortcuts& s = theGameView.controller.shortcutsB;
  for (int i = 0; i < s.count && i < CONTROLLER_SHORTCUT_MAX; i++) {
    // Pad slots are numbered from 1, as itemSlotCorner expects.
    if (s.slot[i] < 1 || s.slot[i] > PAD_SHORTCUT_SLOTS) continue;
    const itemType* t;
    const compactItem* e;
    resolveShortcut(s.type[i], s.uniqueId[i], &t, &e);
    drawHudItemSlot(hud, s.slot[i], t, e, 1);
  }
  setFont(0, WHITE);
}

// Either t or e may be null, and t wins for the type. With an entry the slot shows that one item;
// without one it stands for the type as a whole.
void drawHudItemSlot(hudState* hud, int position, const itemType* t, const compactItem* e, int pad) {
  const itemType* type = t ? t : e ? e->type : nullptr;
  if (!type) return;
  const itemType* entryType = e ? e->type : nullptr;
  const protaHead head = localHead();
  const compactItemList& list = theGameView.items;
  float x, y;
  itemSlotCorner(position, pad, &x, &y);
  // The box.
  bool red = false;
  if (entryType && isEquippable(entryType)) {
    // Rings carry no level requirement here, so both sides become 0 and the test fails.
    const bool ring = type->classWord == CLASS_RING;
    const int32_t need = ring ? 0 : itemTypeRequiredLevel(entryType);
    const int32_t have = ring ? 0 : skillLevel(head, entryType->subtype);
    red = need > have;
  }
  if (type->classWord == CLASS_SPELL && itemTypeLevel(type) > skillLevel(head, type->damageClass)) red = true;
  uint32_t box = 0;
  // The first match decides: worn beats the down state, which beats a requirement not met. Orange
  // remains for an item whose level is above the skill although nothing turned it red.
  if (e && e->state == STATE_WORN) box = BOX_WORN;
  else if (e && e->state == STATE_DOWN) box = BOX_RED;
  else if (red) box = BOX_RED;
  else if (entryType && itemTypeLevel(entryType) > skillLevel(head, entryType->subtype)) box = BOX_ORANGE;
  if (box) {
    if (pad) drawFilledBox(x, y, 46, 51, box, 0.8f);
    else drawFilledBox(x, y - 1, 118, 34, box, 0.8f);
  }
  // The icon and its frame.
  const float iconX = pad ? x + 7 : x + 34, iconY = pad ? y + 1 : y;
  drawItemIcon(type, iconX, iconY, 0);
  // The tests run from weak to strong and the last one that holds wins. Modifier 12 on a unique
  // type is first blue and ends in the unique tint; personal beats them all.
  uint32_t tint = 0;
  if (e && (e->modifier >= 30 || (entryType->spellFlags & 64))) tint = TINT_GREEN;
  if (e && e->modifier != 0 && e->modifier < 30) tint = TINT_BLUE;
  if (type->unique) tint = TINT_UNIQUE;
  if ((type->itemFlags & 4) || (e && (e->flags & 1))) tint = TINT_PERSONAL;
  if (tint) {
    hudImageOptions o;
    o.colour = tint;
    hudImage(miscImages, ITEM_FRAME_IMAGE, iconX - 6, iconY - 6, o);
  }
  if (itemBoxHook) itemBoxHook(position, box, tint);
  // The charges of a recharging type.
  if (type->effectId == 218) {
    const compactItem* first = findItemListEntryByName(&theGameView.items, type->name);
    if (first) {
      wchar n[16];
      wformat(n, 16, u"%d", first->charges);
      const float cx = pad ? x + 48 : x + 70, cy = pad ? y + 23 : y + 24;
      // A black copy one unit right and down is drawn first, as a shadow that keeps the yellow
      // digits readable over the icon.
      text(n, cx + 1, cy + 1, BLACK, 0, 1);
      text(n, cx, cy, YELLOW, 0, 1);
    }
  }
  // Hover and click.
  const bool inside = pad ? mouseInside(x, x + 46, y, y + 51) : mouseInside(x + 34, x + 118, y, y + 32);
  if (mouseShowTimer != 0 && inside) {
    int32_t hovered = -1;
    if (e) hovered = entryIndex(e);
    else
      for (int i = 0; i < list.count && i < COMPACT_ITEM_MAX; i++)
        if (list.entries[i].type == type) hovered = i;
    // A slot without an entry hovers the last list entry of its type. If none is owned there is
    // nothing to describe or use.
    if (hovered >= 0) {
      hud->hoveredEntry = hovered;
      const bichoClient* r = theGameView.controller.localReplica;
      // Unlike the digit keys, a click needs a local replica, in state 0 or 101. The equipped view
      // takes no clicks here.
      if (inputState.mouse.leftPressed && hud->pickerCategory != CATEGORY_EQUIPPED && r && (r->state == 0 || r->state == 101)) {
        const compactItem& h = list.entries[hovered];
        // Command 2 is sent for a worn ring or piece of armour; a click on other items sends 1
        // with the entry's index.
        const bool unequip = h.type && (h.type->classWord == CLASS_RING || h.type->classWord == CLASS_ARMOUR) && h.state == STATE_WORN;
        theGameView.command = {unequip ? 2 : 1, {hovered, 0, 0, 0}};
      }
    }
  }
  // The count.
  const int32_t cw = type->classWord;
  int32_t n = 0;
  // Spells and crafted types count how often their ingredients suffice, not how many are owned.
  if (cw == CLASS_SPELL || cw == CLASS_CRAFTED) n = ingredientCount(type, head);
  bool greyed = false;
  if (e) {
    // Subtype 6 shows the stock of the item it links to, and subtype 11 the charges left in this
    // entry.
    if (type->subtype == 6 && type->linkedItemType) n = sumItemListQuantity(&list, type->linkedItemType);
    if (type->subtype == 11) n = e->charges;
  } else if (cw != CLASS_SPELL && cw != CLASS_CRAFTED) {
    n = sumItemListQuantity(&list, type);
    // Grey marks a type with none left, and it also drops the damage figure below.
    greyed = n == 0;
  }
  // A single entry shows no number unless its subtype gave it one above; a slot for a type shows
  // one by default.
  bool countShown = !e || type->subtype == 6 || type->subtype == 11;
  if (type->subtype == 31 && type->maxCharges == 0 && !(type->itemFlags & 0x4000)) countShown = false;
  const uint32_t countColour = greyed ? COUNT_GREY : YELLOW;
  if (countShown) {
    wchar number[16];
    numberKText(number, 16, n);
    if (pad) {
      // Centres short numbers by 4 units for each digit missing from four: two digits start at x +
      // 8.
      const int digits = wlen(number);
      text(number, x + float(digits < 4 ? 4 * (4 - digits) : 0), y + 36, countColour);
    } else {
      const wchar* label = common(TEXT_QUANTITY);
      text(label, x + 76, y + 17, countColour);
      setFont(0, countColour);
      const float w = mainFont.textWidth(label);
      text(number, x + 76 + w + 3, y + 18, countColour);
    }
  }
  // The damage figure; a weapon without its entry has no quality to take it from.
  int32_t d = 0;
  // Quality is a percentage: 85 on a damage of 30 gives 25.5, shown as 25.
  if (isWeapon(type) && type->subtype != 11 && e) d = int32_t(std::trunc(float(e->quality) * float(type->damage) / 100));
  else if (cw == CLASS_SPELL && type->linkedItemType && type->linkedItemType->damage != 0 &&
           !(type->linkedItemType->itemFlags & 0x200) && !(type->itemFlags & 0x4000))
    d = type->linkedItemType->damage;
  // A pad slot has a single text row under its icon, and the count takes it before the damage.
  if (pad && countShown) d = 0;
  float descX = x + 72;
  if (!greyed && d != 0) {
    wchar figure[16];
    wformat(figure, 16, u"%d", d);
    if (pad) {
      text(common(TEXT_DAMAGE_SHORT), x, y + 36, DAMAGE_LABEL, 21);
      text(figure, x + 23, y + 36, DAMAGE_VALUE, 21);
    } else {
      text(common(TEXT_DAMAGE_SHORT), x + 72, y, DAMAGE_LABEL, 21);
      text(figure, x + 95, y, DAMAGE_VALUE, 21);
      descX = x + 95;
    }
  }
  // On the pad the description shares the count's row, so it is drawn just when no count is there.
  if (!(pad && countShown)) {
    const wchar* desc = itemTypeDescription(type);
    if (desc) {
      if (pad) text(desc, x + 22, y + 36, SLOT_TEXT, 44, 2);
      else text(desc, descX, y, SLOT_TEXT, 44);
    }
  }
  // A ring names its bonus.
  if (!type->unique && cw == CLASS_RING && type->bonusMask[0] != 0) {
    int k = 1;
    while (!(type->bonusMask[0] & (1 << (k - 1)))) k++;
    text(common(TEXT_BONUS_NAME + k), pad ? x : x + 72, y + 17, SLOT_TEXT, 44);
  }
}

// ---- the item description

namespace {

// One bonus as the panel prints it. For kinds that print per bit, the set bits of mask choose the
// text lines.
struct bonusLine {
  int32_t kind, mask, value;
};

// The bonus an entry's modifier gives in an empty bonus slot; false for none.
bool modifierBonus(int32_t modifier, int32_t ownMask, bonusLine* out) {
  static const int32_t MASKS[4] = {64, 128, 256, 8192};
  if (modifier >= 34 && modifier <= 44) {
    // Modifiers 34 to 44 run in threes, one mask to a group: 40 is 6 past the start, so k = 2 and
    // r = 0, giving kind 2, mask 256, value 10. The last group holds two.
    const int k = (modifier - 34) / 3, r = (modifier - 34) % 3;
    if (r == 0) *out = {2, MASKS[k], 10};
    if (r == 1) *out = {4, MASKS[k], 3};
    if (r == 2) *out = {5, MASKS[k], 25};
    return true;
  }
  switch (modifier) {
    // These modifiers keep the mask of the slot they fill.
    case 45: *out = {8, ownMask, 10}; return true;
    case 46: *out = {8, ownMask, 20}; return true;
    case 47: *out = {7, ownMask, 5}; return true;
    case 48: *out = {6, ownMask, 20}; return true;
    default: return false;
  }
}

// The cursor of the description panel: y is the next free row and moves in steps of 16, g is the
// panel's extra width and h half of it, used to widen the fits.
struct descWriter {
  float y;
  float g, h;

  void line() { y += 16; }
  void label(const wchar* label, int32_t value, bool percent, bool plus = true) {
    wchar t[256];
    // The plus is written for values above 0; a negative number brings its own sign.
    if (percent) wformat(t, 256, plus && value > 0 ? u"%ls +%d%%" : u"%ls %d%%", label, value);
    else wformat(t, 256, plus && value > 0 ? u"%ls +%d" : u"%ls %d", label, value);
    text(t, 16, y, YELLOW, g + 173);
    line();
  }
  void formatted(const wchar* t) {
    text(t, 16, y, YELLOW, g + 190);
    line();
  }
};

void bonusLines(descWriter& w, int32_t kind, int32_t mask, int32_t value, int32_t q) {
  // Scales the bonus by quality, cutting towards zero: 7 at 85 percent is 5.95 and becomes 5.
  // Kinds that print value instead ignore quality.
  const int32_t vq = int32_t(std::trunc(float(value) * float(q) / 100));
  wchar t[256];
  auto bits = [&](int base, bool percent, int from = 0, bool useQuality = true) {
    for (int b = from; b < 20; b++)
      if (mask & (1 << b)) w.label(common(base + b), useQuality ? vq : value, percent);
  };
  switch (kind) {
    case 1: bits(110, false); break;
    case 2: bits(110, true); break;
    case 3: bits(130, true); break;
    case 4: bits(150, true); break;
    case 5: bits(170, false); break;
    case 6: w.label(common(190), vq, false); break;
    case 7: w.label(common(191), vq, true); break;
    case 8: w.label(common(192), vq, true); break;
    // Stored as a positive amount and printed as a reduction.
    case 9: w.label(common(193), -vq, true); break;
    case 10: case 14:
      wformat(t, 256, u"%ls %d", common(kind == 10 ? 854 : 645), value);
      w.formatted(t);
      break;
    case 11: w.label(common(623), value, false); break;
    case 12: case 15: case 16: case 21: case 22: {
      const int line = kind == 12 ? 855 : kind == 15 ? 856 : kind == 16 ? 857 : kind == 21 ? 932 : 933;
      wformat(t, 256, u"%s %d%%", common(line), value);
      w.formatted(t);
      break;
    }
    case 13: bits(628, false, 6, false); break;
    case 17: case 18:
      wformat(t, 256, u"%s +%d%%", common(kind == 17 ? 867 : 870), vq);
      w.formatted(t);
      break;
    case 26:
      wformat(t, 256, u"%s +%d%%", common(958), value);
      w.formatted(t);
      break;
    case 19: case 20: case 23: case 25: {
      const int line = kind == 19 ? 871 : kind == 20 ? 873 : kind == 23 ? 938 : 956;
      w.formatted(common(line));
      break;
    }
    case 24: w.label(common(950), value, false); break;
    case 27:
      wformat(t, 256, u"%s", common(959));
      w.formatted(t);
      break;
    default: break;
  }
}

// The itemDesc line of a type, the later rule winning; 0 none.
int32_t descriptionLine(const itemType* t) {
  int32_t d = 0;
  auto take = [&](int32_t line) {
    if (line) d = line;
  };
  auto magia = [](const itemType* k) -> int32_t {
    // effectId indexes the table, so ids outside 1 to MAGIA_KINDS - 1 give 0, which take ignores.
    return k && k->effectId > 0 && k->effectId < MAGIA_KINDS ? magiaBlock.effectPanelValue[k->effectId] : 0;
  };
  if (!isWeapon(t) && t->linkedItemType) {
    const itemType* l = t->linkedItemType;
    // Links are followed two deep, the deepest first, so nearer types override it. At each level a
    // type's own descriptionLine beats the value of its effect.
    if (l->linkedItemType) {
      take(magia(l->linkedItemType));
      take(l->linkedItemType->descriptionLine);
    }
    take(magia(l));
    take(l->descriptionLine);
  }
  take(magia(t));
  take(t->descriptionLine);
  // For subtype 11 the linked item has the last word, even over the type's own line.
  if (t->subtype == 11 && t->linkedItemType) take(t->linkedItemType->descriptionLine);
  return d;
}

}  // namespace

void drawItemDescriptionPanel(hudState* hud) {
  const compactItemList& list = theGameView.items;
  const compactItem* e = nullptr;
  const itemType* type = nullptr;
  // A selected type wins over the hover and is described without an entry, at quality 100.
  if (hud->selectedTypeId != 0) {
    type = findItemType(hud->selectedTypeId);
  } else {
    // The hover comes from an earlier drawing, and the list may have become shorter since.
    if (hud->hoveredEntry < 0 || hud->hoveredEntry >= list.count || hud->hoveredEntry >= COMPACT_ITEM_MAX) return;
    e = &list.entries[hud->hoveredEntry];
    type = e->type;
  }
  if (!type) return;
  const protaHead head = localHead();
  const int32_t q = e ? e->quality : 100;
  const float g = float(hud->gap), h = std::trunc(g / 2);
  const float y0 = languageIndex == 5 ? 12 : 14;
  const int32_t cw = type->classWord, subtype = type->subtype;
  const int32_t R = itemTypeLevel(type), R2 = itemTypeRequiredLevel(type);
  const bool weapon = isWeapon(type);
  const bool equipLike = e && (subtype == 30 || subtype == 35 || (cw & CLASS_RING) || weapon);
  drawItemIcon(type, 16, equipLike ? y0 - 2 : y0, 0);
  // The name.
  const wchar* name;
  if (e) {
    static item shown;
    // Builds a bare item with the three fields set below, cleared first so that nothing of the
    // previously shown entry affects the name.
    std::memset(&shown, 0, sizeof shown);
    shown.type = e->type;
    shown.modifier = e->modifier;
    shown.quality = e->quality;
    name = itemDisplayName(&shown);
  } else {
    name = itemTypeName(type);
  }
  const int32_t modifier = e ? e->modifier : type->fixedModifier;
  // Later tests override earlier ones, ending with personal. The unique and personal colours need
  // an owned entry; a bare type shows its fixed modifier at best.
  uint32_t nameColour = WHITE;
  if (modifier != 0) nameColour = TINT_BLUE;
  if (modifier >= 30 || (e && (type->spellFlags & 64))) nameColour = TINT_GREEN;
  if (e && type->unique) nameColour = TINT_UNIQUE;
  if (e && ((type->itemFlags & 4) || (e->flags & 1))) nameColour = TINT_PERSONAL;
  if (weapon) text(name, 54, y0, nameColour, g + 190);
  else textBox(name, 54, y0, g + 187, 2, nameColour, e != nullptr);  // a box 40 high: two lines
  // The kind line.
  wchar t[512];
  int kindLine = 0;
  if (weapon) kindLine = TEXT_WEAPON_KIND + subtype;
  static const int SPELL_KINDS[8] = {80, 81, 82, 83, 85, 84, 87, 88};
  if ((cw & CLASS_SPELL) && subtype >= 18 && subtype <= 25) kindLine = SPELL_KINDS[subtype - 18];
  if (kindLine) {
    wformat(t, 512, u"(%ls)", common(kindLine));
    text(t, 54, y0 + 16, KIND_LINE, h + 110);
  }
  if (type->unique) text(common(TEXT_UNIQUE), h + 242, y0 + 16, KIND_LINE, h + 80, 1);
  // Starts 40 below the top, under the two rows of the name and kind.
  descWriter w{y0 + 40, g, h};
  // Quality.
  if (equipLike) {
    // The limits fall, so the last one passed decides: quality 60 is below 100 and 75 and gets the
    // third colour.
    uint32_t c = 0x31FF4E;
    if (q < 100) c = 0xA2C70D;
    if (q < 75) c = 0xFFAF31;
    if (q < 50) c = 0xFF7F31;
    if (q < 25) c = 0xFF0000;
    wformat(t, 512, u"%d%%", q);
    hudFont(1, c, 0.4f);
    // This text uses a smaller font than text() sets, so it is drawn directly and has to call the
    // hook itself.
    if (itemTextHook) itemTextHook(t, 48, w.y - 11, c);
    mainFont.drawText(t, 48, w.y - 11);
  }
  // The price of one unit while a shop page of the in-game menu is open, in the currency it is
  // paid in.
  if (shopPageOpen()) {
    int32_t price = getItemValue(type, 0, 1, type->maxCharges);
    // Gets the price by address and may change it, so the number is formatted after this call.
    const itemType* currency = itemTypeForDisplay(const_cast<itemType*>(type), &price);
    wformat(t, 512, u"%ls %d", common(TEXT_PRICE), price);
    text(t, 16, w.y, WHITE);
    if (currency) drawItemIcon(currency, 16 + mainFont.textWidth(t) + 16, w.y + 2, 2);
    w.line();
  }
  // Excellence marks.
  if (e && q > 110) {
    // Right-aligned on the current row without moving down; the requirement shares the row from
    // the left.
    if (weapon) text(common(TEXT_EXCELLENT_WEAPON), g + 242, w.y, EXCELLENCE, h + 100, 1);
    if (cw & CLASS_AMULET) text(common(TEXT_EXCELLENT_AMULET), g + 242, w.y, EXCELLENCE, h + 100, 1);
  }
  // The requirement.
  const int32_t S = itemSkill(type);
  int32_t penalty = 0;
  if (R >= 0 && S >= 0) {
    // V stays 0 for subtypes not in the switch, and a V of 0 turns off both level comparisons made
    // with it.
    int32_t V = 0;
    switch (subtype) {
      case 4: V = head.skills[0]; break;
      case 1: V = head.skills[1]; break;
      case 3: V = head.skills[2]; break;
      case 7: V = head.skills[6]; break;
      case 2: V = head.skills[3]; break;
      case 10: V = head.skills[4]; break;
      case 6: V = head.skills[5]; break;
      case 11: V = head.skills[7]; break;
      case 30: V = head.skills[10]; break;
      case 35: V = head.skills[11]; break;
      default: break;
    }
    // Two levels matter: below R2 the item is refused, while between R2 and R it can be used at a
    // penalty.
    bool notMet = V != 0 && R2 > V;
    if (subtype == 15 && type->linkedItemType) {
      // Here 255, not learned, must be tested by itself, since as a plain number it would pass for
      // a very high level.
      const int32_t s = headSkill(head, type->linkedItemType->subtype);
      if (s == 255 || R > (s < 0 ? 0 : s)) notMet = true;
    }
    if (subtype == 37) {
      const int32_t s = headSkill(head, 38);
      if (R > s && s < 255) notMet = true;
    }
    const wchar* skillName = common(S);
    if (notMet) {
      wformat(t, 512, u"%ls %d %ls %ls", common(TEXT_REQUIRES), R, common(TEXT_IN), skillName);
      text(t, 16, w.y, RED, h + 220);
      w.line();
    } else {
      uint32_t c = MET;
      if (V != 0 && R > V) {
        c = PENALTY;
        // With R = 12, R2 = 10 and V = 11 the item is allowed, the row turns orange and the
        // penalty is 1, printed behind the damage.
        penalty = R - V;
      }
      if (subtype == 15 || subtype == 37 || weapon || (cw & CLASS_AMULET) || (cw & CLASS_SPELL)) {
        wformat(t, 512, u"%ls, %ls %d", skillName, common(TEXT_LEVEL), R);
        text(t, 16, w.y, c, h + 123);
        w.line();
      }
    }
  }
  // Damage.
  if (weapon && R >= 0 && (S < 7 || S == 8)) {
    const int32_t d = int32_t(std::trunc(float(type->damage) * float(q) / 100));
    if (d != 0) {
      wformat(t, 512, u"%ls %d", common(TEXT_DAMAGE), d);
      text(t, 16, w.y, WHITE, 160);
      if (penalty) {
        setFont(0, WHITE);
        // Measured with the font the damage was drawn in, so the penalty follows right behind it.
        const float after = 16 + mainFont.textWidth(t);
        wformat(t, 512, u" (%ls -%d)", common(TEXT_PENALTY), penalty);
        text(t, after, w.y, RED, 60);
      }
      w.line();
    }
  }
  // Charges.
  if (e && subtype == 11 && R <= head.skills[7]) {
    if (e->charges < 1) {
      text(common(TEXT_NO_CHARGES), 16, w.y, RED);
    } else {
      wformat(t, 512, u"%d %ls", e->charges, common(TEXT_CHARGES));
      text(t, 16, w.y, WHITE);
    }
    w.line();
  }
  // The bag capacity a multiplier gives, in multiplayer.
  if (gameMode != 0 && type->effectId == 236) {
    wformat(t, 512, u"%ls %d", common(TEXT_CAPACITY), type->effectParam2 * 10);
    // White means the item would raise the capacity, red that the character already has as much; a
    // parameter of 3 prints as 30.
    text(t, 16, w.y, head.bagCapacity < type->effectParam2 ? WHITE : RED, g + 220);
    w.line();
  }
  // An amulet's quality.
  if (cw == CLASS_AMULET && e) {
    uint32_t c = MET;
    if (q < 90) c = 0xAA8800;
    if (q < 70) c = 0xC7580F;
    if (q < 50) c = 0xC7200F;
    wformat(t, 512, u"%ls %d%%", common(TEXT_QUALITY), q);
    text(t, 16, w.y, c, g + 220);
    w.line();
  }
  // Ingredients.
  if (type->ingredientAmounts[0] != 0) {
    text(common(TEXT_INGREDIENTS), 16, w.y, WHITE);
    w.line();
  }
  for (int k = 0; k < 3; k++) {
    const itemType* ing = type->ingredients[k];
    const int32_t amount = type->ingredientAmounts[k];
    if (amount == 0 || !ing) continue;
    int32_t have = 0, quantity = 0, shownAmount = amount;
    bool enough;
    const bool brought = (ing->itemFlags & 16) != 0;
    if (ing->id == MANA_TYPE) {
      // Compared in raw units but shown in fifths: an amount of 25 prints as 5, and 40 owned as 8.
      enough = head.consumableCounter >= amount;
      have = quantity = head.consumableCounter / 5;
      shownAmount = amount / 5;
    } else {
      const compactItem* pick = nullptr;
      for (int i = 0; i < list.count && i < COMPACT_ITEM_MAX; i++) {
        const compactItem& c = list.entries[i];
        if (c.type != ing) continue;
        // For types with item flag 16, the brought part of a stack does not count as usable.
        const int32_t usable = brought ? c.quantity - c.broughtQuantity : c.quantity;
        pick = &c;
        // Stops at the first stack that covers the amount by itself. If none does, the last stack
        // seen supplies the red numbers.
        if (usable >= amount) break;
      }
      if (pick) {
        quantity = pick->quantity;
        have = brought ? pick->quantity - pick->broughtQuantity : pick->quantity;
      }
      enough = have >= amount;
    }
    const uint32_t c = enough ? WHITE : RED;
    drawItemIcon(ing, 26, w.y - 2, 2);
    const wchar* ingName = itemTypeAltName(ing);
    if (!ingName) ingName = itemTypeName(ing);
    wformat(t, 512, u"%ls %ls%d", ingName, common(TEXT_QUANTITY), shownAmount);
    text(t, 46, w.y, c, h + 160);
    // Flagged types show usable against total, so a player can see why a full stack may still be
    // red.
    if (brought && ing->id != MANA_TYPE) wformat(t, 512, u"(%d/%d)", have, quantity);
    else wformat(t, 512, u"(%d)", quantity);
    text(t, g + 242, w.y, c, h + 31, 1);
    w.line();
  }
  if (subtype == 6 && type->linkedItemType) {
    wformat(t, 512, u"%ls %ls", common(TEXT_INGREDIENTS), itemTypeName(type->linkedItemType));
    text(t, 16, w.y, WHITE);
    w.line();
  }
  if (cw == CLASS_RING) w.line();
  // Bonuses.
  bool triedEmpty = false;
  for (int k = 0; k < 3; k++) {
    bonusLine b{type->bonusKind[k], type->bonusMask[k], type->bonusValue[k]};
    if (b.kind == 0) {
      // The entry's modifier may fill the first empty bonus slot; later empty ones are skipped, or
      // its bonus would be listed again.
      if (triedEmpty) continue;
      triedEmpty = true;
      if (!e || !modifierBonus(e->modifier, b.mask, &b)) continue;
    }
    // Kinds 1 to 4 are printed before the skill row below and the others after it.
    const bool early = b.kind >= 1 && b.kind <= 4;
    if (early) bonusLines(w, b.kind, b.mask, b.value, q);
    if (k == 0 && e && e->modifier >= 30 && e->modifier <= 33 && S >= 0) {
      static const int32_t PLAIN[4] = {2, 5, 8, 10};
      w.label(common(150 + S), PLAIN[e->modifier - 30], true);
    }
    if (!early) bonusLines(w, b.kind, b.mask, b.value, q);
  }
  if (type->spellFlags & 0x1000) {
    text(common(TEXT_LOOT_ONLY), 16, w.y, YELLOW);
    w.line();
  }
  // The descriptions.
  const int32_t D = descriptionLine(type);
  if (e && D == 0 && e->modifier >= 1 && e->modifier <= 29) {
    if (w.y < 125) w.line();
    // Rows left out of 11: with y0 = 14 and w.y = 134 seven are used and four remain. At least 1
    // is passed, because textBox puts no cap on 0.
    const int limit = 11 - int(w.y - y0) / 16;
    w.y += 16 * float(textBox(hudLine(DICTIO_BONUS_DESC, e->modifier), 16, w.y, g + 218, limit > 0 ? limit : 1, YELLOW, true));
  }
  if (!e && type->fixedModifier != 0)
    w.y += 16 * float(textBox(hudLine(DICTIO_BONUS_DESC, type->fixedModifier), 16, w.y, g + 218, 0, YELLOW, false));
  // With config.children set, an owned item of type 1009 shows no description.
  if (D != 0 && !(e && config.children && type->id == 1009)) {
    if (w.y < 134) w.line();
    int limit = 5;
    // The further down the text starts, the fewer lines it may take, so that it stays inside the
    // panel.
    if (w.y >= 134) limit = 4;
    if (w.y >= 166) limit = 2;
    // Copied because the key tags are replaced in place, and the dictionary's text must stay as it
    // is.
    wcopy(t, 512, hudLine(DICTIO_ITEM_DESC, D));
    replaceKeyTags(hud, t, 512, type);
    w.y += 16 * float(textBox(t, 16, w.y, g + 218, limit, YELLOW, true));
  }
  // For an unlearned skill an extra line from the error dictionary follows, chosen by the skill's
  // number.
  if (subtype == 15 && type->linkedItemType && headSkill(head, type->linkedItemType->subtype) == 255 && S >= 0) {
    w.line();
    w.y += 16 * float(textBox(hudLine(DICTIO_ERROR, S + 10), 16, w.y, g + 218, 0, YELLOW, false));
  }
  if ((type->itemFlags & 4) || (e && (e->flags & 1))) {
    w.line();
    textBox(common(TEXT_PERSONAL), 16, w.y, g + 218, 2, 0xFF6C00, false);
  }
  // Leaves the font left-aligned and white for whatever is drawn next.
  setFont(0, WHITE);
}
