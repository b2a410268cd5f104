// The boss script editor: its pages, picks, the prompt chain of a step, the step operations and
// the skins.
#include "game/session/editors/boss_editor.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "engine/core/alloc.h"
#include "engine/core/log.h"
#include "engine/files/file.h"
#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/text/dictio.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/boss_script.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/menu_actions.h"
#include "game/session/menus/menu_page.h"
#include "game/session/menus/popups.h"
#include "game/session/menus/ui_panel.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/world_map.h"

namespace {

// Builds the menu pages for editing boss AI scripts and skins, and turns picks and typed answers
// into script steps. A step is assembled in the words of m->bossStep: a pick stores the kind and
// whatever it settles, then often opens a prompt, and onBossEditorPrompt takes the answers in
// turn, with m->editorField as the place in the chain. A finished step goes through commit, while
// insert, delete, copy and clear change bossAiScripts directly. Parameters count from 1 in the
// edited words but from 0 in bossStep::p, so word 3 is p[2]. Drawing the skin page also edits
// bossSkins.
constexpr int ANGLE_AT_TARGET = -9999;
constexpr int32_t LOOT_SPELL = 16;
constexpr int32_t MAY_BE_SUMMONED = 0x100000;
constexpr int SKIN_SIZE = 256;

// The words of the edited step: kind, p1..p8, the comment.
int32_t& word(t_menig* m, int i) { return m->bossStep[i]; }
// The text is packed as bytes from word 9 on, right behind the kind and the eight parameters, so
// the words can be read as a bossStep, as page 400 does.
char* comment(t_menig* m) { return reinterpret_cast<char*>(&m->bossStep[9]); }

// Accepts null, so the result of findItemType can be passed straight in. Item type 3232 is left
// out although its flags may mark it as a spell.
bool isSpell(const itemType* t) { return t && (t->spellFlags & LOOT_SPELL) && t->id != 3232; }

const wchar* editorLine(int n) { return dictioEditor.getText(n); }

// A prompt of popup action 49; prefill null empties the field.
void ask(const wchar* text, const wchar* prefill = nullptr, int length = 8) {
  openTextPrompt(text, length, BOSS_EDITOR_POPUP, 0, prefill);
}
void askLine(int n, const wchar* prefill = nullptr, int length = 8) { ask(editorLine(n), prefill, length); }
void askNumber(int n, int value) {
  wchar text[16];
  wformat(text, 16, u"%d", value);
  askLine(n, text);
}

// Reads leading spaces, one sign and up to ten digits, and ignores what follows, so " -12abc"
// gives -12. Text without digits gives 0; callers therefore clamp the result where 0 is no valid
// answer.
int typedNumber(const wchar* text) {
  const wchar* p = text;
  while (*p == u' ') p++;
  const bool negative = *p == u'-';
  if (negative || *p == u'+') p++;
  int64_t v = 0;
  // Ten digits cannot overflow 64 bits, and the cap below then fits the value into an int:
  // "9999999999" becomes 2000000000.
  for (int n = 0; *p >= u'0' && *p <= u'9' && n < 10; p++, n++) v = v * 10 + (*p - u'0');
  v = std::min<int64_t>(v, 2000000000);
  return int(negative ? -v : v);
}

// The selected step of page 403 (0..149), -1 when the page or a step is not selected.
int selectedStep(t_menig* m) {
  menuPage* steps = findMenuPage(m, 403);
  // Without the page the id is never read; an id below the step rows gives a negative number. Both
  // end as -1 through the range test.
  const int s = steps ? selectedMenuItemId(steps) - BOSS_STEP_IDS : -1;
  return s >= 0 && s < BOSS_STEP_MAX ? s : -1;
}

// All scripts lie in one array, BOSS_STEP_MAX steps apiece, so script 2 starts at index 2 *
// BOSS_STEP_MAX. Null for an index outside the scripts.
bossStep* aiSteps(int ai) { return ai >= 0 && ai < BOSS_AI_COUNT ? &bossAiScripts[ai * BOSS_STEP_MAX] : nullptr; }

void commit(t_menig* m) { menigCommitBossStep(m); }

void pop(t_menig* m, int n) {
  for (int i = 0; i < n; i++) popMenuPage(m);
}

// The spell defaults of a chosen spell item type.
void spellDefaults(t_menig* m, const itemType* t) {
  // The order of the words is spell id, angle, duration, damage, number of projectiles,
  // separation, speed. bossStepLine and buildSpellParameters read the same values as p[0] to p[6].
  word(m, 1) = t->id;
  word(m, 2) = ANGLE_AT_TARGET;
  word(m, 3) = t->effectParam2;
  word(m, 4) = t->effectParam1;
  word(m, 5) = t->repeats;
  word(m, 6) = 15;
  word(m, 7) = 0;
  // A spell that fires a projectile takes its damage and speed from the projectile's item type, so
  // the damage set above is replaced.
  if (const itemType* shot = t->linkedItemType) {
    word(m, 4) = shot->damage;
    word(m, 7) = int(shot->speed);
  }
}

// The first prompt of a kind, as a pick on page 401 or a kind typed as a number opens it.
void firstPrompt(t_menig* m, int kind) {
  // Kinds that need no typed first answer (0, 3, 6, 7, 12) fall to the default and open nothing;
  // the callers commit them or push a page.
  switch (kind) {
    case 1: askLine(1); break;
    case 2: askLine(6); break;
    case 4: askLine(8); break;
    case 5: askLine(9); break;
    case 8: askLine(15); break;
    case 9: askLine(18); break;
    case 10: askLine(51); break;
    case 11: askLine(28); break;
    case 13: askLine(50, nullptr, 30); break;
    default: break;
  }
}

// The id is the page's idBase plus n, which is how onBossEditorPagePick gets n back from a pick.
// The value is separate and carries what the row stands for, such as an item type id.
menuItem* add(menuPage* page, int n, const wchar* text, int value = 0) {
  menuItem* item = addMenuItem(page, page->idBase + n, text, 0);
  if (item) setMenuItemValue(item, value);
  return item;
}

// Rows that the spell has no use for are left out, so a row's position says nothing about its
// meaning. The value given to add does: onBossEditorPagePick and field 22 of onBossEditorPrompt
// both switch on it, and these numbers must stay in step with them.
void buildSpellParameters(menuPage* page, const bossStep& s) {
  add(page, 0, u"Accept");
  const itemType* spell = findItemType(s.p[0]);
  if (!spell) return;
  const itemType* shot = spell->linkedItemType;
  wchar text[MENU_ITEM_TEXT_SIZE];
  if (shot) {
    if (s.p[1] == ANGLE_AT_TARGET) wcopy(text, MENU_ITEM_TEXT_SIZE, u"Set angle of projectile (target)");
    else wformat(text, MENU_ITEM_TEXT_SIZE, u"Set angle of projectile (%d degrees)", s.p[1]);
    add(page, 1, text, 1);
  }
  if (spell->effectParam2 != 0) {
    wformat(text, MENU_ITEM_TEXT_SIZE, u"Set duration of spell (%d sec)", s.p[2]);
    add(page, 2, text, 2);
  }
  if (spell->effectParam1 != 0 || (shot && shot->damage != 0)) {
    wformat(text, MENU_ITEM_TEXT_SIZE, u"Set damage (%d)", s.p[3]);
    add(page, 3, text, 3);
  }
  if (shot) {
    wformat(text, MENU_ITEM_TEXT_SIZE, u"Speed of projectile (%d)", s.p[6]);
    add(page, 4, text, 4);
    wformat(text, MENU_ITEM_TEXT_SIZE, u"Set number of projectiles (%d)", s.p[4]);
    add(page, 5, text, 5);
    // Separation has a meaning between two projectiles or more; the row appears after a rebuild
    // once the number has been raised above 1.
    if (s.p[4] > 1) {
      wformat(text, MENU_ITEM_TEXT_SIZE, u"Set separation btw proj (%d)", s.p[5]);
      add(page, 6, text, 6);
    }
  }
}

// Step operations' number answer: 1 insert, 2 delete.
void insertStep(bossStep* steps, int s) {
  // Moves steps s to the last but one up by one, so the script's last step is lost. With s the
  // last step, zero bytes move and that step is simply emptied.
  std::memmove(&steps[s + 1], &steps[s], sizeof(bossStep) * size_t(BOSS_STEP_MAX - 1 - s));
  steps[s] = {};
  // Jump targets are zero-based step indices and must follow the steps that moved. Inserting at 4
  // turns a jump to 4 into a jump to 5 and leaves a jump to 3 alone. A target on the last step
  // stays, as it would otherwise leave the script.
  for (int i = 0; i < BOSS_STEP_MAX; i++)
    if (steps[i].kind == 2 && steps[i].p[0] >= s && steps[i].p[0] < BOSS_STEP_MAX - 1) steps[i].p[0]++;
}

void deleteStep(bossStep* steps, int s) {
  // Closes the gap from behind, after which the last slot holds a duplicate and is emptied.
  std::memmove(&steps[s], &steps[s + 1], sizeof(bossStep) * size_t(BOSS_STEP_MAX - 1 - s));
  steps[BOSS_STEP_MAX - 1] = {};
  // Jumps beyond the deleted step move down with their targets: deleting 4 turns a jump to 7 into
  // a jump to 6. A jump to 4 itself keeps its number and now reaches the step that took the place.
  for (int i = 0; i < BOSS_STEP_MAX; i++)
    if (steps[i].kind == 2 && steps[i].p[0] > s && steps[i].p[0] < BOSS_STEP_MAX - 1) steps[i].p[0]--;
}

bool isKeyHeld(char c) { return inputState.held[KEY_VK + c] != 0; }
bool isKeyPressed(char c) { return inputState.pressed[KEY_VK + c] != 0; }
bool isKeyReleased(char c) { return inputState.released[KEY_VK + c] != 0; }

// A box of the skin (first word the on flag) set by a held key.
void dragBox(int32_t* box, char key, int x, int y) {
  // Words 1 and 2 keep the corner where the key went down, words 3 and 4 follow the mouse.
  // Pressing at (40,50) and dragging to (90,70) leaves 1, 40, 50, 90, 70. The corners are not
  // sorted, so dragging up or left stores the larger coordinate first.
  if (isKeyPressed(key)) {
    box[0] = 1;
    box[1] = box[3] = x;
    box[2] = box[4] = y;
  } else if (isKeyHeld(key)) {
    box[3] = x;
    box[4] = y;
  }
  // A tap without mouse movement leaves both corners equal and turns the box off, which is how a
  // single box is removed.
  if (isKeyReleased(key) && box[1] == box[3] && box[2] == box[4]) box[0] = 0;
}

}  // namespace

void bossStepLine(wchar* out, int size, int i, const bossStep& s) {
  // The line starts empty and stays so for values no case formats, such as an unknown item type or
  // an option out of range, so the caller can always show it.
  out[0] = 0;
  const int32_t* p = s.p;
  switch (s.kind) {
    case 0: wformat(out, size, u"step %d: empty", i); break;
    case 1: {
      static const wchar* const modes[] = {u"step %d: move linear to %d,%d (speed %d)   ",
                                           u"step %d: move breaking to %d,%d (speed %d)   ",
                                           u"step %d: move jumping to %d,%d (speed %d)   "};
      if (p[2] >= 0 && p[2] <= 2) wformat(out, size, modes[p[2]], i, p[0], p[1], p[3]);
      break;
    }
    case 2:
      switch (p[1]) {
        case 0: wformat(out, size, u"step %d: jump to step %d   ", i, p[0] + 1); break;
        // A chance is stored as its complement: an answer of 30 is kept as 70 by
        // onBossEditorPrompt and shown here as 30 again.
        case 1: wformat(out, size, u"step %d: jump to step %d (%d%% chance)   ", i, p[0] + 1, 100 - p[2]); break;
        case 2: wformat(out, size, u"step %d: jump to step %d (HP < %d%%)   ", i, p[0] + 1, p[2]); break;
        case 3: wformat(out, size, u"step %d: jump to step %d (no monsters)   ", i, p[0] + 1); break;
        default: break;
      }
      break;
    case 3:
      if (const itemType* t = findItemType(p[0])) {
        if (p[1] == ANGLE_AT_TARGET) wformat(out, size, u"step %d: cast '%s'   ", i, itemTypeName(t));
        else wformat(out, size, u"step %d: cast '%s' %d degrees   ", i, itemTypeName(t), p[1]);
      }
      break;
    case 4: wformat(out, size, u"step %d: wait %d millisecs   ", i, p[0]); break;
    case 5: wformat(out, size, u"step %d: start loop (%d loops)   ", i, p[0]); break;
    case 6: wformat(out, size, u"step %d: end of loop   ", i); break;
    case 7: {
      // The creature index comes from the stored script and is checked against both the loaded
      // count and the array's size before the record is read.
      if (p[0] < 0 || p[0] >= bichoTypes.count || p[0] >= BICHO_TYPE_MAX) break;
      const bichoType& t = bichoTypes.records[p[0]];
      // Without a second name the first is shown, and the line then leaves out the position and
      // the maximum.
      if (!t.name2[0]) {
        wformat(out, size, u"step %d: summom '%S'", i, t.name);
        break;
      }
      wchar shown[BICHO_NAME_SIZE];
      widen(shown, BICHO_NAME_SIZE, t.name2);
      // A zero in p[2] marks a summon without a chosen position. A typed position cannot be
      // mistaken for it, as its x is clamped to at least 40.
      if (p[2] == 0) wformat(out, size, u"step %d: summom '%s' (%d max)   ", i, shown, p[1]);
      else wformat(out, size, u"step %d: summom '%s' [%d,%d] (%d max)   ", i, shown, p[2], p[3], p[1]);
      break;
    }
    case 8: {
      static const wchar* const axes[] = {u"step %d: circle radius=%d speed=%d   ",
                                          u"step %d: circle radius=%d speed=%d (only H)   ",
                                          u"step %d: circle radius=%d speed=%d (only V)   "};
      if (p[0] >= 0 && p[0] <= 2) wformat(out, size, axes[p[0]], i, p[1], p[2]);
      break;
    }
    case 10: wformat(out, size, u"step %d: execute IA#%d   ", i, p[0] + 1); break;
    case 11: {
      static const wchar* const actions[] = {u"step %d: switch on lever trigger", u"step %d: switch off lever trigger",
                                             u"step %d: lit all lights",          u"step %d: lit off all lights",
                                             u"step %d: switch on dialog trigger", u"step %d: switch off dialog trigger"};
      if (p[0] >= 0 && p[0] <= 5) wformat(out, size, actions[p[0]], i);
      break;
    }
    case 12:
      switch (p[0]) {
        case 1: wformat(out, size, u"step %d: set skin %d   ", i, p[1] + 1); break;
        case 2: wformat(out, size, u"step %d: set skin animation %d (%d)   ", i, p[1] + 1, p[2]); break;
        case 3: wformat(out, size, u"step %d: blob horiz %d%% (speed %d)   ", i, p[1], p[2]); break;
        case 4: wformat(out, size, u"step %d: blob vert %d%% (speed %d)   ", i, p[1], p[2]); break;
        case 5: wformat(out, size, u"step %d: Flip image in horitzonral    ", i); break;
        case 6: wformat(out, size, u"step %d: Unflip image in horitzonral    ", i); break;
        case 7: wformat(out, size, u"step %d: Flip image in vertical    ", i); break;
        case 8: wformat(out, size, u"step %d: Unflip image in vertical    ", i); break;
        default: break;
      }
      break;
    case 13: {
      char text[BOSS_STEP_COMMENT_SIZE];
      // Works on a copy so that it can be ended with a zero, even where the stored comment fills
      // its whole field.
      std::memcpy(text, s.comment, sizeof text);
      text[BOSS_STEP_COMMENT_SIZE - 1] = 0;
      if (text[0]) wformat(out, size, u"step %d: \"%S\"", i, text);
      break;
    }
    default: break;
  }
}

// A scrolled page's rows and their scroll area are as wide as the inside of its frame (a
// scroll area of no width shows nothing).
static void scrollRows(menuPage* page, int visibleRows) {
  page->fixedWidth = (page->frameColumns - 1) * UI_CELL;
  setMenuPageScrolled(page, visibleRows);
}

void buildBossEditorPages(menuPage* page) {
  t_menig* m = curMenig;
  page->framed = 1;
  switch (page->type) {
    case 400:
      page->frameColumns = 30;
      // The labels show the values of the step being edited, so this page has to be rebuilt after
      // an answer changes one of its words.
      if (m) buildSpellParameters(page, *reinterpret_cast<const bossStep*>(m->bossStep));
      scrollRows(page, 18);
      break;
    case 401: {
      page->frameColumns = 25;
      static const wchar* const kinds[] = {u"Do nothing", u"Move", u"Jump to Step", u"Cast spell", u"Wait",
                                           u"Start Loop", u"End Loop", u"Summon monster", u"Set circular movement",
                                           u"Step operations", u"Execute IA", u"Interact with environment",
                                           u"Visual operations", u"comment"};
      for (int n = 0; n < 14; n++) add(page, n, kinds[n]);
      break;
    }
    case 402: {
      page->frameColumns = 30;
      add(page, 0, u"No spell", 0);
      for (int i = 0; i < itemTypes.count; i++) {
        itemType* t = &itemTypes.records[i];
        // The current row count serves as the id offset, which keeps ids consecutive although item
        // types that are no spells are skipped. The pick finds the spell by the row's value, its
        // item type id.
        if (isSpell(t)) add(page, page->count, itemTypeName(t), t->id);
      }
      scrollRows(page, 18);
      break;
    }
    case 403: {
      page->frameColumns = 30;
      // The clamp guarantees that aiSteps returns a script, as its result is used below without a
      // null test.
      const int ai = m ? std::clamp(m->bossAiIndex, 0, BOSS_AI_COUNT - 1) : 0;
      wchar title[16];
      wformat(title, 16, u"IA #%d", ai + 1);
      setMenuPageTitle(page, title);
      const bossStep* steps = aiSteps(ai);
      // Empty steps get a row too, so row n is step n, and selectedStep can turn the selected id
      // into a step index by subtracting BOSS_STEP_IDS. The text counts from 1.
      for (int n = 0; n < BOSS_STEP_MAX; n++) {
        wchar line[MENU_ITEM_TEXT_SIZE];
        bossStepLine(line, MENU_ITEM_TEXT_SIZE, n + 1, steps[n]);
        int64_t colour = MENU_DEFAULT_COLOUR;
        if (steps[n].kind == 0) colour = BOSS_STEP_EMPTY_COLOUR;
        else if (steps[n].kind == 13) colour = BOSS_STEP_COMMENT_COLOUR;
        addMenuItem(page, BOSS_STEP_IDS + n, line, 0, colour, colour);
      }
      scrollRows(page, 21);
      break;
    }
    case 404:
      page->frameColumns = 15;
      for (int n = 0; n < BOSS_SKIN_MAX; n++) {
        wchar text[16];
        wformat(text, 16, u"skin %d", n + 1);
        addMenuItem(page, BOSS_SKIN_IDS + n, text, 0);
      }
      break;
    case 405:
      page->frameColumns = 25;
      add(page, 0, u"Music 1: annoying loop");
      add(page, 1, u"Music 2: trailer");
      add(page, 2, u"Music 3: battle");
      break;
    case 406: {
      page->frameColumns = 25;
      static const wchar* const ops[] = {u"Set skin image", u"Set skin animation", u"Set horizontal blobbing",
                                         u"Set vertical blobbing", u"Flip horizontal", u"Unflip horizontal",
                                         u"Flip vertical", u"Unflip vertical"};
      for (int n = 0; n < 8; n++) add(page, n, ops[n]);
      break;
    }
    default: break;
  }
}

void onBossEditorPagePick(t_menig* m, int picked) {
  menuPage* page = nullptr;
  // Searches from the last page down, so that the newest active editor page wins. A page owns the
  // 1000 ids from its idBase on, and picks outside those of the editor pages are ignored.
  for (int i = m->pageCount - 1; i >= 0 && !page; i--) {
    menuPage* p = &m->pages[i];
    if (p->active && p->type >= 400 && p->type <= 406 && picked >= p->idBase && picked < p->idBase + 1000) page = p;
  }
  if (!page) return;
  const int n = picked - page->idBase;
  const int index = menuItemIndexById(page, picked);
  const int value = index >= 0 && index < page->count ? menuItemValue(&page->items[index]) : 0;
  switch (page->type) {
    case 402: {
      const itemType* t = value ? findItemType(value) : nullptr;
      // "No spell" has value 0 and leaves the step unchanged: the spell list and the list of kinds
      // below it are closed without a commit.
      if (!t) {
        pop(m, 2);
        return;
      }
      // The defaults go in before the page is pushed, because page 400 makes its rows from the
      // edited words.
      spellDefaults(m, t);
      menigPushPage(m, 400);
      return;
    }
    case 405:
      if (n >= 0 && n <= 2) theWorldMap.bossMusic = n;
      pop(m, 1);
      return;
    case 406:
      if (n < 0 || n > 7) return;
      // The operation itself is already word 1, so the first typed answer belongs to field 2.
      m->editorField = 2;
      word(m, 1) = n + 1;
      if (n <= 1) askLine(31);
      else if (n <= 3) ask(u"Enter amplitude percentage\n.(normal values are 1-20) (0 = not blob)");
      else {
        commit(m);
        pop(m, 2);
      }
      return;
    case 401: {
      if (n < 0 || n > 13) return;
      // Clears what an earlier step left behind, so parameters this kind never asks for are 0.
      // Field 1 then awaits the first typed answer.
      std::memset(m->bossStep, 0, sizeof m->bossStep);
      m->editorField = 1;
      word(m, 0) = n;
      switch (n) {
        case 0: case 6: commit(m); pop(m, 1); break;
        case 1: case 2: case 4: firstPrompt(m, n); pop(m, 1); break;
        // The loop start is committed at once with a count of 0, then again with the typed count,
        // clamped to 1..99999, once the prompt is answered.
        case 5: firstPrompt(m, n); commit(m); pop(m, 1); break;
        case 3:
          word(m, 2) = word(m, 3) = word(m, 4) = ANGLE_AT_TARGET;
          menigPushPage(m, 402);
          break;
        case 7: menigPushPage(m, 412); break;
        case 12: menigPushPage(m, 406); break;
        // These kinds leave the list of kinds open behind the prompt. For a comment,
        // onBossEditorPrompt closes it after the answer.
        default: firstPrompt(m, n); break;
      }
      return;
    }
    case 400:
      // Field 22 handles the answers for this page. It is set again on each pick because
      // onBossEditorPrompt advances the field after an answer.
      m->editorField = 22;
      switch (value) {
        // Accept is what commits the spell; until then the changed values live in the edited words
        // alone. The three pops close the parameters, the spell list and the list of kinds.
        case 0: commit(m); pop(m, 3); break;
        case 1: askLine(13, u"0"); break;
        case 2: askNumber(32, word(m, 3)); break;
        case 3: askNumber(33, word(m, 4)); break;
        // The row values are not word numbers: row value 4 is the speed in word 7, row value 5 the
        // number of projectiles in word 5.
        case 4: askNumber(4, word(m, 7)); break;
        case 5: askNumber(34, word(m, 5)); break;
        case 6: askNumber(35, word(m, 6)); break;
        default: break;
      }
      return;
    default: return;
  }
}

// Stores the creature picked on page 412 and asks for the maximum number. The pages are popped
// only if they are on top, since page 412 may have been opened without the list of kinds. Field 2
// skips the typed creature number of field 1.
void onBossEditorSummonPick(t_menig* m, int typeIndex) {
  word(m, 1) = typeIndex;
  askLine(14, u"3");
  if (m->topPage && m->topPage->type == 412) popMenuPage(m);
  if (m->topPage && m->topPage->type == 401) popMenuPage(m);
  m->editorField = 2;
}

// The answer is "remove" to empty the whole script, "copyai" and a script number to replace it
// with that script, or a number to insert or delete at step s. The words are compared without
// regard to case. All of this changes the script at once, with no commit.
void bossStepOperation(int ai, int s, const wchar* answer) {
  bossStep* steps = aiSteps(ai);
  if (!steps || s < 0 || s >= BOSS_STEP_MAX) return;
  char text[16];
  narrow(text, sizeof text, answer);
  if (strcasecmp(text, "remove") == 0) {
    std::memset(steps, 0, sizeof(bossStep) * BOSS_STEP_MAX);
    return;
  }
  for (int k = 0; k < BOSS_AI_COUNT; k++) {
    char key[8];
    std::snprintf(key, sizeof key, "copyai%d", k + 1);
    if (strcasecmp(text, key) == 0) {
      // Copying a script onto itself is skipped, as memcpy does not allow overlapping ranges.
      if (k != ai) std::memcpy(steps, aiSteps(k), sizeof(bossStep) * BOSS_STEP_MAX);
      return;
    }
  }
  // The clamp leaves no third outcome: text without digits, 0 or a negative number inserts, and 2
  // or more deletes.
  if (std::clamp(typedNumber(answer), 1, 2) == 1) insertStep(steps, s);
  else deleteStep(steps, s);
}

// Returns a text to show when the file cannot be read or has the wrong size, otherwise null. A
// loader error is written to a static buffer, so that text holds until the next failed load.
const wchar* loadBossSkinImage(int k, const char* path) {
  static wchar message[160];
  if (k < 0 || k >= BOSS_SKIN_MAX) return nullptr;
  t_texture image = {};
  const char* error = nullptr;
  if (!loadTga(image, path, &error)) {
    widen(message, 160, error ? error : "");
    return message;
  }
  if (image.width != SKIN_SIZE || image.height != SKIN_SIZE) {
    pfree2(image.data, 0);
    return u"Size must be 256x256";
  }
  swapRedBlue(image);
  uint32_t* pixels = reinterpret_cast<uint32_t*>(image.data);
  // A pixel of alpha 0 loses its colour as well: 0x00FF8040 becomes 0.
  for (int i = 0; i < SKIN_SIZE * SKIN_SIZE; i++)
    if ((pixels[i] >> 24) == 0) pixels[i] = 0;
  t_texture skin = image;
  // The picture gets its own allocation and the loader's buffer is released. After setIdbPicture
  // fails, the copy is still owned here and has to be freed.
  skin.data = static_cast<uint8_t*>(palloc(SKIN_SIZE * SKIN_SIZE * 4, "loading boss custom texture", false));
  std::memcpy(skin.data, image.data, SKIN_SIZE * SKIN_SIZE * 4);
  pfree2(image.data, 0);
  if (!setIdbPicture(idbBosses, k, skin)) {
    if (skin.data) pfree2(skin.data, 0);
  }
  return nullptr;
}

void updateBossSkinPoints(bossSkin& skin, int x, int y) {
  // Words 0-4 are the box of key C, 5-9 that of key D, 10-11 the point of E and 12-13 the point of
  // F, in pixels from the picture's top left corner. Coordinates are stored as given, even outside
  // the picture.
  int32_t* w = skin.words;
  dragBox(&w[0], 'C', x, y);
  dragBox(&w[5], 'D', x, y);
  if (isKeyHeld('E')) {
    w[10] = x;
    w[11] = y;
  }
  if (isKeyHeld('F')) {
    w[12] = x;
    w[13] = y;
  }
  // Resets the skin: both boxes off, both points at 128,128, the middle of the 256 x 256 picture.
  if (isKeyPressed('G')) {
    std::memset(w, 0, sizeof(int32_t) * 10);
    w[10] = w[11] = w[12] = w[13] = 128;
  }
}

void onBossEditorPrompt(t_menig* m) {
  // Without an answer to one of the editor's own prompts nothing may change, the field included.
  if (!popupAnsweredFirst(&popupManager, BOSS_EDITOR_POPUP)) return;
  const wchar* answer = menuTextPrompt;
  const int a = typedNumber(answer);
  const int kind = word(m, 0);
  // Shifted by one so that p[1] is word 1. This differs from bossStepLine, where p[0] is the first
  // parameter.
  int32_t* p = &m->bossStep[1] - 1;  // p[1]..p[8]
  switch (m->editorField) {
    case 0:
      std::memset(m->bossStep, 0, sizeof m->bossStep);
      // A kind out of range ends with the words cleared and nothing committed.
      if (a < 0 || a > 11) break;
      word(m, 0) = a;
      if (a == 0 || a == 6) commit(m);
      else if (a == 3) {
        p[2] = p[3] = p[4] = ANGLE_AT_TARGET;
        askLine(51);
      } else if (a == 7) menigPushPage(m, 412);
      else firstPrompt(m, a);
      break;
    case 1:
      switch (kind) {
        case 1: p[1] = a; askLine(2); break;
        // Steps are typed from 1, as the page shows them, and stored from 0: 12 becomes 11.
        // Answers outside the script go to its first or last step.
        case 2: p[1] = std::clamp(a - 1, 0, BOSS_STEP_MAX - 1); askLine(11, u"0"); break;
        case 3: {
          const itemType* t = findItemType(a);
          if (isSpell(t)) {
            spellDefaults(m, t);
            m->editorField = 20;
          } else if (t) commit(m);
          break;
        }
        case 4: p[1] = a; commit(m); break;
        case 5: p[1] = std::clamp(a, 1, 99999); commit(m); break;
        case 7: {
          const int last = std::min(bichoTypes.count, BICHO_TYPE_MAX) - 1;
          if (last < 0) break;
          p[1] = std::clamp(a, 0, last);
          // The maximum is asked for only if the creature type carries the summon flag; for other
          // types the chain ends without a commit.
          if (bichoTypes.records[p[1]].behaviourFlags & MAY_BE_SUMMONED) {
            commit(m);
            askLine(14, u"3");
          }
          break;
        }
        case 8: p[1] = std::clamp(a, 0, 2); askLine(16); break;
        case 9: {
          const int s = selectedStep(m);
          // Passes on the text rather than the number, since the answer can also be a word. The
          // script changes without a commit, so the pages are rebuilt to show it.
          if (s >= 0) bossStepOperation(m->bossAiIndex, s, answer);
          menigRebuildPages(m);
          break;
        }
        case 10: p[1] = std::clamp(a, 1, 3) - 1; commit(m); break;
        case 11: p[1] = std::clamp(a, 1, 6) - 1; commit(m); break;
        case 13:
          // Clearing the field first keeps the end of a longer old comment from staying behind a
          // shorter new one.
          std::memset(comment(m), 0, BOSS_STEP_COMMENT_SIZE);
          narrow(comment(m), BOSS_STEP_COMMENT_SIZE, answer);
          commit(m);
          popMenuPage(m);
          break;
        default: break;
      }
      break;
    case 2:
      switch (kind) {
        case 1: p[2] = a; askLine(3); break;
        case 2:
          p[2] = std::clamp(a, 0, 3);
          // Unconditional jumps and "no monsters" need no further value and are complete; the
          // chance and HP conditions ask for a percentage.
          if (p[2] == 0 || p[2] == 3) commit(m);
          else if (p[2] == 1) askLine(7, u"100");
          else askLine(12, u"50");
          break;
        case 7: p[2] = std::clamp(a, 1, 25); askLine(19, u"1"); break;
        case 8: p[2] = std::clamp(a, 0, 800); askLine(17); break;
        case 12:
          // Operations 1 and 2 take a skin typed from 1 and stored from 0, operations 3 and 4 an
          // amplitude.
          if (p[1] == 1 || p[1] == 2) {
            p[2] = std::clamp(a - 1, 0, BOSS_SKIN_MAX - 1);
            if (p[1] == 1) commit(m);
            else askLine(36);
          } else if (p[1] == 3 || p[1] == 4) {
            p[2] = a;
            ask(u"Set blobbing speed (360 = 1 blob/sec)");
          }
          break;
        default: break;
      }
      break;
    case 3:
      switch (kind) {
        // Mode 1 gets a different speed prompt because its range differs: field 4 clamps it to
        // 2..20, and the other modes to 10..1000.
        case 1: p[3] = std::clamp(a, 0, 2); askLine(p[3] == 1 ? 5 : 4); break;
        case 2: {
          const int v = std::clamp(a, 0, 100);
          // A chance is turned round, an HP limit stored as typed: 30 becomes 70 for condition 1
          // and stays 30 for condition 2.
          p[3] = p[2] == 1 ? 100 - v : v;
          commit(m);
          break;
        }
        case 7: {
          const int choice = std::clamp(a, 1, 3);
          // Choice 1 writes the zero position that bossStepLine takes as none; choice 2 goes on to
          // ask for x, then y in fields 4 and 5.
          if (choice == 1) {
            p[3] = p[4] = 0;
            commit(m);
          } else if (choice == 2) askLine(20, u"");
          break;
        }
        case 8: p[3] = std::clamp(a, 0, 5000); commit(m); break;
        case 12:
          // The upper bound keeps the animation within the skins: the first skin plus the count
          // never exceeds BOSS_SKIN_MAX. As the first skin is at most BOSS_SKIN_MAX - 1, at least
          // one frame is left and the clamp's range is valid.
          if (p[1] == 2) {
            // The frame count and time divide the animation: neither may be 0.
            p[3] = std::clamp(a, 1, BOSS_SKIN_MAX - p[2]);
            askLine(37, u"250");
          } else if (p[1] == 3 || p[1] == 4) {
            p[3] = a;
            ask(u"Set blobbing type:\\n 1 - always\\n 2 - from position X\\n 3 - from position Y");
          }
          break;
        default: break;
      }
      break;
    case 4:
      switch (kind) {
        case 1:
          if (p[3] == 1) p[4] = std::clamp(a, 2, 20);
          else p[4] = std::clamp(a, 10, 1000);
          // Only mode 2 has another value to ask for, which field 5 stores in word 5 before
          // committing.
          if (p[3] == 2) askLine(52);
          else commit(m);
          break;
        case 7: p[3] = std::clamp(a, 40, 950); askLine(21); break;
        case 12:
          if (p[1] == 2) {
            p[4] = std::clamp(a, 1, 60000);
            commit(m);
          } else if (p[1] == 3 || p[1] == 4) {
            p[4] = std::clamp(a, 1, 3);
            commit(m);
          }
          break;
        default: break;
      }
      break;
    case 5:
      if (kind == 1) {
        p[5] = a;
        commit(m);
      } else if (kind == 7) {
        p[4] = std::clamp(a, 50, 480);
        commit(m);
      }
      break;
    case 10: {
      menuPage* skins = findMenuPage(m, 404);
      // The picture goes to the skin selected on page 404 when the answer arrives; without the
      // page or a selected skin nothing is loaded.
      const int k = skins ? selectedMenuItemId(skins) - BOSS_SKIN_IDS : -1;
      if (k < 0 || k >= BOSS_SKIN_MAX) break;
      // The typed name is a file of the per-user folder, an absolute path as it stands.
      char typed[512], path[FILE_NAME_MAX];
      narrow(typed, sizeof typed, answer);
      qv_fileHard::getAppDataFilename(typed, USER_FOLDER, path, sizeof path);
      if (const wchar* refused = loadBossSkinImage(k, path)) showPopup(&popupManager, refused, 0, POPUP_OK, 0);
      break;
    }
    case 22: {
      // The prompt does not carry which parameter it asked for, so the row still selected on page
      // 400 tells it. The conditions below match those under which buildSpellParameters shows a
      // row.
      menuPage* params = findMenuPage(m, 400);
      const int i = params ? menuItemIndexById(params, selectedMenuItemId(params)) : -1;
      const int which = i >= 0 && i < params->count ? menuItemValue(&params->items[i]) : 0;
      const itemType* spell = findItemType(p[1]);
      const itemType* shot = spell ? spell->linkedItemType : nullptr;
      if (!spell) break;
      char text[16];
      narrow(text, sizeof text, answer);
      switch (which) {
        // The angle may be the word "target", stored as ANGLE_AT_TARGET, or a number of degrees.
        case 1: if (shot) p[2] = strcasecmp(text, "target") == 0 ? ANGLE_AT_TARGET : a; break;
        case 2: if (spell->effectParam2 != 0) p[3] = a; break;
        case 3: if (spell->effectParam1 != 0 || (shot && shot->damage != 0)) p[4] = a; break;
        case 4: if (shot) p[7] = std::clamp(a, 50, 800); break;
        case 5: if (shot) p[5] = std::clamp(a, 1, 16); break;
        case 6: if (shot) p[6] = std::clamp(a, 0, 90); break;
        default: break;
      }
      // Shows the new value in its row and adds or drops the separation row when the number of
      // projectiles crosses 1.
      menigRebuildPages(m);
      break;
    }
    default: break;
  }
  // The next answer belongs to the next field. Cases leave by break, not return, so that this line
  // is reached; a case that sets the field itself has to allow for the increment.
  m->editorField++;
}

// Shows the selected skin with its boxes and points in a panel below the top page, and applies the
// mouse and keys to them in the same call. The skin can thus be edited only while this is being
// drawn.
void drawBossSkinPage(t_menig* m) {
  menuPage* page = findMenuPage(m, 404);
  const menuPage* top = m->topPage;
  if (!page || !top) return;
  const int k = selectedMenuItemId(page) - BOSS_SKIN_IDS;
  if (k < 0 || k >= BOSS_SKIN_MAX) return;
  t_uiPanel panel;
  initUiPanel(&panel);
  setUiPanelSize(&panel, 25, 25);
  setUiPanelPos(&panel, int(top->x), int(top->y) + 10 * (top->count + 2));
  drawUiPanelFrame(&panel, 0);
  const float ox = float(uiPanelCellX(&panel, 0)), oy = float(uiPanelCellY(&panel, 0));
  // A skin beyond the loaded pictures has none to draw, but its boxes and points can still be
  // edited.
  if (k < idbBosses.imgs.count) {
    t_sprite s;
    s.init();
    s.setImage(&idbBosses, k);
    s.setAlign(0, 0);
    s.setPos(ox, oy);
    putSprite(s);
    flushSprites(-2);
  }
  bossSkin& skin = bossSkins[k];
  // The mouse is made relative to the picture's corner, and the update comes before the drawing so
  // that the outlines show this frame's change.
  updateBossSkinPoints(skin, inputState.mouse.x - int(ox), inputState.mouse.y - int(oy));
  const int32_t* w = skin.words;
  if (w[0]) drawRectOutline(nullptr, ox + w[1], oy + w[2], ox + w[3], oy + w[4], 0x6B87FF, 0x6B87FF, 0.65f, 0.65f);
  if (w[5]) drawRectOutline(nullptr, ox + w[6], oy + w[7], ox + w[8], oy + w[9], 0xBA0303, 0xBA0303, 0.65f, 0.65f);
  // A point of 0,0 counts as not set and is drawn at the middle, 128,128. One coordinate other
  // than 0 is enough to use the stored pair, so 0,5 is drawn at 0,5.
  const float sx = ox + (w[10] || w[11] ? w[10] : 128), sy = oy + (w[10] || w[11] ? w[11] : 128);
  drawLine(nullptr, sx - 10, sy, sx + 10, sy, 0xFFFF00, 0xFFFF00, 0, 0);
  drawLine(nullptr, sx, sy - 10, sx, sy + 10, 0xFFFF00, 0xFFFF00, 0, 0);
  if (miscImages) {
    const float cx = ox + (w[12] || w[13] ? w[12] : 128), cy = oy + (w[12] || w[13] ? w[13] : 128);
    t_sprite c;
    c.init();
    c.setImage(miscImages, 71);
    c.setAlign(2, 2);
    c.setPos(cx, cy);
    putSprite(c);
  }
}
