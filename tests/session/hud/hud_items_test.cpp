// The HUD's item slots: shortcut codes, the picker's categories over one inventory, one slot's
// box, frame, counts, figures and clicks, and the item description's lines.
#include <string>
#include <vector>

#include "game/rules/characters/item_stream.h"
#include "game/session/hud/player_controller.h"
#include "game/session/hud/hud_items.h"
#include "game/session/menus/menig.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/world/item_values.h"
#include "tests/session/hud/hud_fixture.h"

namespace {

// Checks the item slots, the quick picker and the description panel through what they ask to draw:
// two hooks record the texts with their colours and the last box and frame tint. The ItemSlots
// set-up fills the game view's inventory with one entry for each enum name, and ItemDescription
// builds on it to draw the panel for a chosen entry. A test clears the recorded texts, draws, then
// searches them by content or colour. Entries and types are edited in place, so a value changed
// for one check stays until it is put back.
std::string narrowText(const wchar* w) {
  char out[2048];
  narrow(out, sizeof out, w);
  return out;
}

struct drawnText {
  std::string text;
  float x, y;
  uint32_t colour;
};
// One list shared by the whole file. It grows with each draw, so a test that wants only the latest
// texts must clear it first.
std::vector<drawnText>& texts() {
  static std::vector<drawnText> t;
  return t;
}
void recordText(const wchar* text, float x, float y, uint32_t colour) { texts().push_back({narrowText(text), x, y, colour}); }
uint32_t lastBox, lastTint;
void recordBox(int, uint32_t box, uint32_t tint) { lastBox = box, lastTint = tint; }

// Compares the whole text, because a short count such as "5" would also be found inside a longer
// one. The first match in drawing order wins, and the pointer holds only until the list is next
// changed.
const drawnText* exact(const std::string& whole) {
  for (const drawnText& t : texts())
    if (t.text == whole) return &t;
  return nullptr;
}

// Finds a part of a text, for lines whose surroundings don't matter. As above, the first one drawn
// is returned.
const drawnText* findText(const std::string& part) {
  for (const drawnText& t : texts())
    if (t.text.find(part) != std::string::npos) return &t;
  return nullptr;
}

// The order is that of the types array in SetUp. Everything from WORN_ARMOUR on is set up as worn,
// and ENTRY_COUNT is also the first index past the end of the list.
enum : int {
  SWORD, POTION_A, POTION_B, SCROLL, SPELL, SPELL_WEAPON, RING, PET, WORN_ARMOUR, WORN_SWORD, WORN_RING_A,
  WORN_RING_B, WORN_AMULET, ENTRY_COUNT
};

struct ItemSlots : HudTest {
  // Members rather than locals, since the inventory entries point at them for the whole test.
  // TearDown empties the list before they are destroyed.
  itemType sword{}, potion{}, scroll{}, spell{}, spellWeapon{}, ring{}, pet{}, armour{}, amulet{}, mana{}, herb{};

  void SetUp() override {
    HudTest::SetUp();
    loadResources();
    specialPlayFlag = 0;
    // Slots react to the mouse only while this timer is running; at 0 they show no hover and take
    // no click.
    mouseShowTimer = 1;
    sword.id = 100, sword.classWord = 1, sword.subtype = 1, sword.damage = 6, sword.level = 1;
    potion.id = 101, potion.subtype = 26;
    scroll.id = 102, scroll.subtype = 34;
    spell.id = 103, spell.classWord = 0x100000, spell.subtype = 18, spell.damageClass = 18;
    spellWeapon.id = 104, spellWeapon.classWord = 0x100008, spellWeapon.subtype = 18;
    ring.id = 105, ring.classWord = 512, ring.bonusMask[0] = 0x24;
    pet.id = 106, pet.classWord = 1024;
    armour.id = 107, armour.classWord = 16;
    amulet.id = 108, amulet.classWord = 256;
    // Mana is counted from the head's consumableCounter, not from inventory entries, as the
    // ingredient checks below rely on.
    mana.id = 5010;
    herb.id = 109;
    // Repeated types are deliberate: two potion entries test counting over a type, and the worn
    // sword and rings share their types with those in the bag.
    itemType* types[ENTRY_COUNT] = {&sword, &potion, &potion, &scroll, &spell, &spellWeapon, &ring, &pet,
                                    &armour, &sword, &ring, &ring, &amulet};
    compactItemList& list = theGameView.items;
    clearCompactItemList(&list);
    for (int i = 0; i < ENTRY_COUNT; i++) {
      compactItem& e = list.entries[i];
      e = compactItem{};
      e.type = types[i];
      e.quantity = 1;
      e.quality = 100;
      // Ids run from 500 in entry order, so a shortcut can name one particular copy: the worn
      // sword, entry 9, is 509.
      e.instanceId = 500 + i;
      if (i >= WORN_ARMOUR) e.state = 106;
    }
    // The two potion entries hold five together, a sum that neither shows by itself.
    list.entries[POTION_A].quantity = 2;
    list.entries[POTION_B].quantity = 3;
    list.count = ENTRY_COUNT;
    texts().clear();
    itemTextHook = recordText;
    itemBoxHook = recordBox;
    lastBox = lastTint = 0xDEAD;
    placeLocalReplica();
  }
  void TearDown() override {
    itemTextHook = nullptr;
    itemBoxHook = nullptr;
    specialPlayFlag = 0;
    mouseShowTimer = 0;
    clearCompactItemList(&theGameView.items);
    HudTest::TearDown();
  }
  compactItem* entry(int i) { return &theGameView.items.entries[i]; }
  // The point lies 50 units right of and 10 below the slot's corner, inside its box. Raw and
  // mapped positions are set alike, so the hover doesn't depend on a mapping having run.
  void mouseOnSlot(int position) {
    float x, y;
    itemSlotCorner(position, 0, &x, &y);
    // One view unit per pixel, so that every view the slot sets maps the mouse alike.
    setViewport(0, 0, 1024, 768);
    setView(0, 0, 1024, 768);
    inputState.rawMouse.x = inputState.mouse.x = int32_t(x + 50);
    inputState.rawMouse.y = inputState.mouse.y = int32_t(y + 10);
  }
};

TEST_F(ItemSlots, ShortcutCodesGoToTheirPositions) {
  // Codes 21 to 29 give positions 0 to 8 and 20 gives 9; 121 to 120 in the same pattern give 10 to
  // 19. Codes outside these answer -1, and so do those of the second set while it isn't shown.
  struct { int32_t code; int position; } rows[] = {{21, 0}, {29, 8}, {20, 9}, {121, 10}, {120, 19}, {1021, -1}, {1000, -1}, {130, -1}, {19, -1}};
  for (auto& r : rows) EXPECT_EQ(keyboardShortcutPosition(r.code), r.position) << r.code;
  // The second set uses the same codes raised by 1000: 1021 - 1000 = 21 is position 0. While it is
  // shown, the first set's codes are refused.
  specialPlayFlag = 1;
  EXPECT_EQ(keyboardShortcutPosition(1021), 0);
  EXPECT_EQ(keyboardShortcutPosition(1120), 19);
  EXPECT_EQ(keyboardShortcutPosition(1000), -1);
  EXPECT_EQ(keyboardShortcutPosition(21), -1);
  // In game mode 4 the in-game menu's page 542 shows the second set too.
  specialPlayFlag = 0;
  t_menig& m = theGameView.menu;
  const int32_t keptMode = mp_mode;
  m.pageCount = 1;
  m.pages[0].active = 1;
  m.pages[0].type = 542;
  const struct {
    int32_t mode;
    int first, second;
  } modes[] = {{4, -1, 0}, {3, 0, -1}};
  // The same page is open in both modes, so only the mode decides: 4 swaps the sets and 3 keeps
  // the first.
  for (const auto& c : modes) {
    mp_mode = c.mode;
    EXPECT_EQ(keyboardShortcutPosition(21), c.first) << "mode " << c.mode;
    EXPECT_EQ(keyboardShortcutPosition(1021), c.second) << "mode " << c.mode;
  }
  m.pages[0].active = 0;
  m.pageCount = 0;
  mp_mode = keptMode;
}

TEST_F(ItemSlots, ThePickerFillsEachCategorysPositions) {
  // A typeSlot of 1 means that the slot stands for the item type and counts all of it; 0 means
  // that it stands for that single entry. In category 7 the positions are fixed by the kind of
  // gear, so the rows follow inventory order, not position.
  struct slotRow { int position, entry, typeSlot; };
  struct row { int category; std::vector<slotRow> slots; } rows[] = {
      {1, {{0, SWORD, 0}, {1, SPELL_WEAPON, 0}, {2, WORN_SWORD, 0}}},
      {2, {{0, POTION_A, 1}, {1, POTION_B, 1}}},
      {3, {{0, SCROLL, 1}}},
      {4, {{0, SPELL, 1}, {1, SPELL_WEAPON, 1}}},
      {5, {{0, RING, 0}, {1, WORN_RING_A, 0}, {2, WORN_RING_B, 0}}},
      {6, {{0, PET, 0}}},
      {7, {{5, WORN_ARMOUR, 0}, {0, WORN_SWORD, 0}, {1, WORN_RING_A, 0}, {2, WORN_RING_B, 0}, {10, WORN_AMULET, 0}}},
      {10, {{0, SPELL, 1}}},
      {11, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.category);
    pickerSlot got[PICKER_POSITIONS];
    // The return value is the number of slots filled, and the loop below reads no further than
    // that.
    const int n = pickerSlots(r.category, got);
    ASSERT_EQ(n, int(r.slots.size()));
    for (int i = 0; i < n; i++) {
      EXPECT_EQ(got[i].position, r.slots[i].position);
      EXPECT_EQ(got[i].entry, r.slots[i].entry);
      EXPECT_EQ(got[i].typeSlot, r.slots[i].typeSlot);
    }
  }
  // A category with nothing in it says so.
  hud->pickerCategory = 11;
  texts().clear();
  drawQuickItemPicker(hud);
  bool told = false;
  for (const drawnText& t : texts()) told |= t.text.find("Nothing") != std::string::npos;
  EXPECT_TRUE(told) << "an empty category shows nothing at all";
  hud->pickerCategory = 3;
  texts().clear();
  drawQuickItemPicker(hud);
  for (const drawnText& t : texts()) EXPECT_EQ(t.text.find("Nothing"), std::string::npos) << "a category with a scroll";
  // Both potion slots count the whole quantity.
  hud->pickerCategory = 2;
  drawQuickItemPicker(hud);
  // Each of the two potion slots must show 2 + 3 = 5, not the quantity of its own entry.
  int fives = 0;
  for (const drawnText& t : texts()) fives += t.text == "5";
  EXPECT_EQ(fives, 2);
  // 21 matches fill 20 positions.
  compactItemList& list = theGameView.items;
  // Overwrites the inventory with one match more than the picker has room for; the last sword has
  // to be dropped rather than written past the array.
  for (int i = 0; i < 21; i++) list.entries[i] = compactItem{&sword, 1};
  list.count = 21;
  pickerSlot got[PICKER_POSITIONS];
  EXPECT_EQ(pickerSlots(1, got), 20);
  EXPECT_EQ(got[19].position, 19);
}

TEST_F(ItemSlots, TheBoxColourAndTheFrameTintFollowTheEntry) {
  // The sword is judged by skills[1], against two limits. At level 5 and skill 3 it is usable but
  // above the skill, which gives orange; when even the required level is out of reach the box is
  // red.
  protaHead head{};
  head.skills[1] = 3;
  setHead(head);
  // The last two numbers are the box colour and the frame tint. For the tint a personal copy beats
  // a unique type, which beats a modifier; a modifier of 30 has a colour of its own.
  struct row {
    const char* what;
    int32_t state, level, skill, modifier, flags, unique, itemFlags;
    uint32_t box, tint;
  } rows[] = {
      {"worn", 106, 1, 3, 0, 0, 0, 0, 0x1218FF, 0},
      {"required level above the skill", 0, 1, 0, 0, 0, 0, 0, 0xFF1218, 0},
      {"down", 118, 1, 3, 0, 0, 0, 0, 0xFF1218, 0},
      {"level above the skill", 0, 5, 3, 0, 0, 0, 0, 0xFF8000, 0},
      {"none, a modifier", 0, 1, 3, 5, 0, 0, 0, 0, 0x0044FF},
      {"modifier 30", 0, 1, 3, 30, 0, 0, 0, 0, 0x00BB00},
      {"unique wins over the modifier", 0, 1, 3, 30, 0, 1, 0, 0, 0xECB41E},
      {"a personal copy wins", 0, 1, 3, 30, 1, 1, 0, 0, 0x37A9C6},
      {"type flag 4", 0, 1, 3, 0, 0, 0, 4, 0, 0x37A9C6},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    head.skills[1] = uint8_t(r.skill);
    setHead(head);
    // These fields belong to the type, so each row sets them all again and nothing carries over
    // from the row before.
    sword.level = r.level;
    sword.unique = r.unique;
    sword.itemFlags = r.itemFlags;
    compactItem* e = entry(SWORD);
    e->state = r.state, e->modifier = r.modifier, e->flags = r.flags;
    drawHudItemSlot(hud, 0, nullptr, e, 0);
    EXPECT_EQ(lastBox, r.box);
    EXPECT_EQ(lastTint, r.tint);
  }
  // Nothing at all without a type.
  lastBox = 0xDEAD;
  drawHudItemSlot(hud, 0, nullptr, nullptr, 0);
  // The marker value is still there, which shows that the box hook wasn't called.
  EXPECT_EQ(lastBox, 0xDEADu);
}

TEST_F(ItemSlots, CountsAndFiguresOfTheSlots) {
  protaHead head{};
  head.consumableCounter = 12;
  setHead(head);
  // Ingredients all zero: 9999999, shown short.
  itemType crafted{};
  crafted.classWord = 0x400000;
  drawHudItemSlot(hud, 0, &crafted, nullptr, 0);
  EXPECT_NE(findText("9999k"), nullptr);
  // Mana of 12 at amount 5: 2.
  spell.ingredients[0] = &mana, spell.ingredientAmounts[0] = 5;
  // A missing ingredient must be skipped despite its amount of 3; taken as one owned zero times,
  // it would bring the count down to 0.
  spell.ingredients[1] = nullptr, spell.ingredientAmounts[1] = 3;  // a missing type counts for nothing
  texts().clear();
  drawHudItemSlot(hud, 0, &spell, nullptr, 0);
  // 12 / 5 is cut down to 2, the number of times the mana on hand pays for the spell.
  ASSERT_NE(exact("2"), nullptr);
  EXPECT_EQ(exact("2")->colour, 0xFFFF00u);
  // Subtype 6 counts its linked type; subtype 11 its charges; a linked type of none counts 0.
  itemType quiver{};
  quiver.subtype = 6, quiver.linkedItemType = &potion;
  compactItem q{&quiver, 1};
  texts().clear();
  drawHudItemSlot(hud, 0, nullptr, &q, 0);
  // The quiver shows the five potions of its linked type, not its own quantity of 1.
  EXPECT_NE(exact("5"), nullptr);
  quiver.linkedItemType = nullptr;
  texts().clear();
  drawHudItemSlot(hud, 0, nullptr, &q, 0);
  EXPECT_NE(exact("0"), nullptr);
  itemType wand{};
  wand.subtype = 11;
  compactItem w{&wand, 1};
  w.charges = 7;
  texts().clear();
  drawHudItemSlot(hud, 0, nullptr, &w, 0);
  EXPECT_NE(exact("7"), nullptr);
  // A type slot owning none is greyed.
  itemType gone{};
  gone.id = 999;
  texts().clear();
  drawHudItemSlot(hud, 0, &gone, nullptr, 0);
  ASSERT_NE(exact("0"), nullptr);
  // Half the brightness of the yellow used for a count above zero.
  EXPECT_EQ(exact("0")->colour, 0x7F7F00u);
  // The damage figure: quality 90, power 6.
  entry(SWORD)->quality = 90;
  texts().clear();
  drawHudItemSlot(hud, 0, nullptr, entry(SWORD), 0);
  // 6 x 90 / 100 is 5.4, shown as 5.
  ASSERT_NE(exact("5"), nullptr);
  EXPECT_EQ(exact("5")->colour, 0x0087E6u);
  // Its label names what the figure is: the weapon's power.
  const drawnText* label = nullptr;
  for (const drawnText& t : texts())
    if (t.colour == 0x015A98u) label = &t;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "Power");
  // A sword as a type slot shows no figure.
  texts().clear();
  drawHudItemSlot(hud, 0, &sword, nullptr, 0);
  // The figure is looked for by its colour: a type slot has no entry, so there is no quality to
  // work it out from.
  for (const drawnText& t : texts()) EXPECT_NE(t.colour, 0x0087E6u) << t.text;
  // The ring names the bonus of its lowest mask bit (0x24: bit 3 of 1-based count).
  texts().clear();
  drawHudItemSlot(hud, 0, nullptr, entry(RING), 0);
  EXPECT_NE(findText(narrowText(gameText(DICTIO_COMMON, 214 + 3))), nullptr);
  // The charges of an effect-kind-218 type.
  itemType horn{};
  std::strcpy(horn.name, "horn");
  horn.effectId = 218;
  compactItem h{&horn, 1};
  h.charges = 4;
  // Added at the end of the inventory, because the slot below is given only the type and has to
  // find the charges in an entry of that type.
  theGameView.items.entries[theGameView.items.count++] = h;
  texts().clear();
  drawHudItemSlot(hud, 0, &horn, nullptr, 0);
  ASSERT_NE(exact("4"), nullptr);
  EXPECT_EQ(exact("4")->colour, 0u);  // its black copy first
}

TEST_F(ItemSlots, ClicksPostUseOrTakeOff) {
  mouseOnSlot(0);
  inputState.mouse.leftPressed = 1;
  // The columns are the entry, the picker category, the replica's state and the expected command:
  // 1 uses, 2 takes off and 0 posts nothing. A worn sword still posts 1 in category 1 but nothing
  // in category 7, and replica state 104 blocks the use.
  struct row { int entryIndex, category; int32_t replicaState; int command; } rows[] = {
      {WORN_SWORD, 1, 101, 1}, {WORN_RING_A, 5, 101, 2}, {WORN_ARMOUR, 0, 0, 2}, {SWORD, 1, 101, 1},
      {WORN_SWORD, 7, 101, 0}, {SWORD, 1, 104, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.entryIndex);
    theGameView.command = {};
    hud->pickerCategory = r.category;
    replicas[0].state = r.replicaState;
    drawHudItemSlot(hud, 0, nullptr, entry(r.entryIndex), 0);
    // The hover is set even in the rows where the click posts nothing.
    EXPECT_EQ(hud->hoveredEntry, r.entryIndex);
    EXPECT_EQ(theGameView.command.command, r.command);
    if (r.command) EXPECT_EQ(theGameView.command.args[0], r.entryIndex);
  }
  // A type slot's hover takes the last entry of its type.
  hud->pickerCategory = 2;
  replicas[0].state = 101;
  drawHudItemSlot(hud, 0, &potion, nullptr, 0);
  // Both potion entries match the type; the later one is kept.
  EXPECT_EQ(hud->hoveredEntry, POTION_B);
  // Four seconds without moving the mouse: no hover, no click.
  mouseShowTimer = 0;
  // Reset so that the hover left by the check above can't be taken for a new one.
  hud->hoveredEntry = -1;
  theGameView.command = {};
  drawHudItemSlot(hud, 0, nullptr, entry(SWORD), 0);
  EXPECT_EQ(hud->hoveredEntry, -1);
  EXPECT_EQ(theGameView.command.command, 0);
}

TEST_F(ItemSlots, KeyboardShortcutsResolveTheirEntries) {
  playerController& c = theGameView.controller;
  c.shortcutsA.count = 3;
  c.shortcutsA.slot[0] = 21, c.shortcutsA.type[0] = 101, c.shortcutsA.uniqueId[0] = 0;
  // A trap for the lookup: 1022 has the same position as 22 but belongs to the second set, which
  // isn't shown. Were it taken, the hover would be the sword in entry 0.
  c.shortcutsA.slot[1] = 1022, c.shortcutsA.type[1] = 100, c.shortcutsA.uniqueId[1] = 500;
  // With type 0 the shortcut is resolved by the unique id alone, here 509 for the worn sword.
  c.shortcutsA.slot[2] = 22, c.shortcutsA.type[2] = 0, c.shortcutsA.uniqueId[2] = 500 + WORN_SWORD;
  itemTypes.count = 0;
  mouseOnSlot(1);
  hud->pickerCategory = 0;
  drawQuickItemPicker(hud);
  EXPECT_EQ(hud->hoveredEntry, WORN_SWORD);
  c.shortcutsA.count = 0;
}

struct ItemDescription : ItemSlots {
  // Clears the texts before drawing, so what a check finds comes from this panel alone. A hovered
  // index of -1 lets the selected type id decide what is shown.
  void describe(int hovered, int32_t selected = 0) {
    texts().clear();
    hud->hoveredEntry = hovered;
    hud->selectedTypeId = selected;
    drawItemDescriptionPanel(hud);
  }
  // A text that isn't there gives 0xDEAD, so the comparison fails with a recognisable number and
  // no null is dereferenced.
  uint32_t colourOf(const std::string& part) {
    const drawnText* t = findText(part);
    return t ? t->colour : 0xDEADu;
  }
  std::string line(int n) { return narrowText(gameText(DICTIO_COMMON, n)); }
};

// A shop page of the in-game menu adds the price of one unit.
TEST_F(ItemDescription, AShopPageAddsThePriceOfOneUnit) {
  sword.basePrice = 35;
  t_menig& m = theGameView.menu;
  m.pageCount = 1;
  m.pages[0].active = 1;
  m.topPage = &m.pages[0];
  m.closing = 0;
  wchar priceLine[64];
  // The expected price comes from the same getItemValue, so this checks that the line is shown for
  // a single unit, not how the price is worked out.
  wformat(priceLine, 64, u"%ls %d", gameText(DICTIO_COMMON, 48), getItemValue(&sword, 0, 1, sword.maxCharges));
  for (int32_t page : {517, 519, 520, 521, 524}) {
    m.pages[0].type = page;
    describe(SWORD);
    EXPECT_EQ(colourOf(narrowText(priceLine)), 0xFFFFFFu) << "page " << page;
  }
  m.pages[0].type = 518;
  describe(SWORD);
  EXPECT_EQ(findText(narrowText(priceLine)), nullptr) << "no price outside the shop";
  // The menu belongs to the global game view, so the page opened here is closed again for whatever
  // draws next.
  m.topPage = nullptr;
  m.pages[0].active = 0;
  m.pageCount = 0;
  sword.basePrice = 0;
}

TEST_F(ItemDescription, NamesKindsQualityAndRequirements) {
  protaHead head{};
  head.skills[1] = 3;
  setHead(head);
  std::strcpy(sword.name, "espada");
  // A hovered index beyond the list shows nothing.
  describe(ENTRY_COUNT);
  EXPECT_TRUE(texts().empty());
  describe(-1);
  EXPECT_TRUE(texts().empty());
  // Kind line 30 + subtype and the quality colours.
  struct { int32_t quality; uint32_t colour; } qualities[] = {{100, 0x31FF4E}, {99, 0xA2C70D}, {74, 0xFFAF31}, {49, 0xFF7F31}, {24, 0xFF0000}};
  for (auto& q : qualities) {
    entry(SWORD)->quality = q.quality;
    describe(SWORD);
    EXPECT_EQ(colourOf("(" + line(31) + ")"), 0xE2FF89u);
    wchar pct[16];
    wformat(pct, 16, u"%d%%", q.quality);
    EXPECT_EQ(colourOf(narrowText(pct)), q.colour) << q.quality;
  }
  // Excellence above 110; unique 213.
  entry(SWORD)->quality = 120;
  sword.unique = 1;
  describe(SWORD);
  EXPECT_EQ(colourOf(line(272)), 0x3EFF3Eu);
  EXPECT_EQ(colourOf(line(213)), 0xE2FF89u);
  sword.unique = 0;
  // Met with a penalty: orange, and the damage line carries the penalty.
  entry(SWORD)->quality = 100;
  sword.level = 5;
  head.skills[1] = 3;
  setHead(head);
  describe(SWORD);
  EXPECT_EQ(colourOf(line(251)), 0xFF8000u);
  EXPECT_EQ(colourOf(line(56) + " 6"), 0xFFFFFFu);
  // The penalty is the skill less the level, 3 - 5 = -2, and is written after the unreduced damage
  // of 6.
  EXPECT_EQ(colourOf(line(46) + " -2"), 0xFF0000u);
  // Not met: the required level above the skill, in red.
  sword.unique = 1;  // its required level is then its level
  describe(SWORD);
  EXPECT_EQ(colourOf(line(50) + " 5"), 0xFF0000u);
  sword.unique = 0;
  sword.level = 1;
  // Spell kinds 80.. by subtype.
  describe(SPELL);
  EXPECT_NE(findText("(" + line(80) + ")"), nullptr);
  // Name colours.
  entry(SWORD)->modifier = 31;
  describe(SWORD);
  // The name is the first text the panel draws, so its colour is read from index 0.
  EXPECT_EQ(texts()[0].colour, 0x00BB00u);
  entry(SWORD)->modifier = 0;
  entry(SWORD)->flags = 1;
  describe(SWORD);
  EXPECT_EQ(texts()[0].colour, 0x37A9C6u);
  EXPECT_EQ(colourOf(line(480)), 0xFF6C00u);
  entry(SWORD)->flags = 0;
}

TEST_F(ItemDescription, ChargesCapacityQualityAndIngredients) {
  protaHead head{};
  head.consumableCounter = 12;
  head.bagCapacity = 3;
  setHead(head);
  itemType wand{};
  wand.subtype = 11;
  // Entry 0 is replaced for each case, and describe(0) then shows the new type.
  theGameView.items.entries[0] = compactItem{&wand, 1};
  theGameView.items.entries[0].charges = 0;
  describe(0);
  EXPECT_EQ(colourOf(line(69)), 0xFF0000u);
  // The bag-capacity line in multiplayer only.
  itemType bag{};
  bag.effectId = 236, bag.effectParam2 = 4;
  theGameView.items.entries[0] = compactItem{&bag, 1};
  describe(0);
  EXPECT_EQ(findText(line(493)), nullptr);
  gameMode = 1;
  describe(0);
  // The capacity is shown as ten times effectParam2: 4 gives 40.
  EXPECT_EQ(colourOf(line(493) + " 40"), 0xFFFFFFu);
  gameMode = 0;
  // An amulet's quality.
  theGameView.items.entries[WORN_AMULET].quality = 65;
  describe(WORN_AMULET);
  EXPECT_EQ(colourOf(line(496) + " 65%"), 0xC7580Fu);
  // Ingredients: mana divided by 5, and a flag-16 type's usable over its quantity.
  herb.itemFlags = 16;
  compactItem& h = theGameView.items.entries[SCROLL];
  h = compactItem{&herb, 5};
  // Two of the five were brought along and don't count, which leaves three usable.
  h.broughtQuantity = 2;
  itemType recipe{};
  recipe.classWord = 0x400000;
  recipe.ingredients[0] = &mana, recipe.ingredientAmounts[0] = 10;
  recipe.ingredients[1] = &herb, recipe.ingredientAmounts[1] = 4;
  recipe.ingredients[2] = nullptr, recipe.ingredientAmounts[2] = 1;
  theGameView.items.entries[0] = compactItem{&recipe, 1};
  describe(0);
  EXPECT_NE(findText(line(70)), nullptr);
  // The bracket shows the 12 mana divided by 5, but the colour compares the full 12 with the 10
  // needed, so it is white.
  EXPECT_EQ(colourOf("(2)"), 0xFFFFFFu);    // 12 / 5, enough for 10
  EXPECT_EQ(colourOf("(3/5)"), 0xFF0000u);  // 3 usable of 5, 4 needed
}

TEST_F(ItemDescription, EveryBonusKindShowsItsLines) {
  itemType charm{};
  charm.classWord = 0x800;
  theGameView.items.entries[SCROLL] = compactItem{&charm, 1};
  // Half quality separates the bonuses that scale from those that don't: 10 is shown as 5 for the
  // scaled kinds, while the kinds given 7 still show 7.
  theGameView.items.entries[SCROLL].quality = 50;
  struct row { int32_t kind, mask, value; std::string expect; } rows[] = {
      {1, 1, 10, line(110) + " +5"},      {2, 2, 10, line(111) + " +5%"},   {3, 1, 10, line(130) + " +5%"},
      {4, 1, 10, line(150) + " +5%"},     {5, 1, 10, line(170) + " +5"},    {6, 0, 10, line(190) + " +5"},
      {7, 0, 10, line(191) + " +5%"},     {8, 0, 10, line(192) + " +5%"},   {9, 0, 10, line(193) + " -5%"},
      {10, 0, 7, line(854) + " 7"},       {11, 0, 7, line(623) + " +7"},    {12, 0, 7, line(855) + " 7%"},
      {13, 64, 7, line(634) + " +7"},     {14, 0, 7, line(645) + " 7"},     {15, 0, 7, line(856) + " 7%"},
      {16, 0, 7, line(857) + " 7%"},      {17, 0, 10, line(867) + " +5%"},  {18, 0, 10, line(870) + " +5%"},
      {19, 0, 0, line(871)},              {20, 0, 0, line(873)},            {21, 0, 7, line(932) + " 7%"},
      {22, 0, 7, line(933) + " 7%"},      {23, 0, 0, line(938)},            {24, 0, 7, line(950) + " +7"},
      {25, 0, 0, line(956)},              {26, 0, 7, line(958) + " +7%"},   {27, 0, 0, line(959)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.kind);
    // The same first bonus slot is rewritten for each row, so one kind at a time is on the panel.
    charm.bonusKind[0] = r.kind, charm.bonusMask[0] = r.mask, charm.bonusValue[0] = r.value;
    describe(SCROLL);
    ASSERT_NE(findText(r.expect), nullptr) << r.expect;
    EXPECT_EQ(colourOf(r.expect), 0xFFFF00u);
  }
  // Modifiers 30 to 33 add line 150 + S after the first slot's early kinds.
  sword.bonusKind[0] = 1, sword.bonusMask[0] = 1, sword.bonusValue[0] = 4;
  entry(SWORD)->modifier = 32;
  describe(SWORD);
  EXPECT_NE(findText(line(151) + " +8%"), nullptr);
  // An empty slot takes the entry modifier's bonus: 35 is kind 4 of mask 64.
  sword.bonusKind[0] = 0;
  entry(SWORD)->modifier = 35;
  describe(SWORD);
  EXPECT_NE(findText(line(156) + " +3%"), nullptr);
  entry(SWORD)->modifier = 0;
}

TEST_F(ItemDescription, DescriptionLinesAndModifierTexts) {
  config.keys[4] = 38;
  config.pads[4].id = 0;
  // A modifier text within its line limit, without a description line.
  sword.descriptionLine = 0;
  entry(SWORD)->modifier = 3;
  describe(SWORD);
  EXPECT_NE(findText(narrowText(gameText(DICTIO_BONUS_DESC, 3))), nullptr);
  entry(SWORD)->modifier = 0;
  // The description line with its key tags and the type's numbers.
  itemType book{};
  book.descriptionLine = 2;
  book.effectParam2 = 9;
  theGameView.items.entries[0] = compactItem{&book, 1};
  describe(0);
  EXPECT_NE(findText(narrowText(gameText(DICTIO_ITEM_DESC, 2))), nullptr);
  // Key tags and the type's numbers in the description line.
  config.keys[6] = 32;
  config.pads[6].id = 0;
  book.descriptionLine = 5;
  describe(0);
  // The 9 is effectParam2, put in for the duration, and the key comes from binding 6, whose pad
  // button is unbound and so left out.
  EXPECT_EQ(colourOf("Burns for 9 seconds; press ( Space ) to throw it."), 0xFFFF00u);
  // Linked types that are none change nothing; a selected type shows without a hovered slot.
  itemType linkedToNone{};
  linkedToNone.id = 777;
  linkedToNone.subtype = 15;
  linkedToNone.descriptionLine = 1;
  // The type table holds this one record, so the selected id 777 has to be found there and not in
  // the inventory. Its linked type is null although its subtype is 15, and the panel has to cope
  // with that.
  itemTypes.count = 1;
  itemTypes.records[0] = linkedToNone;
  describe(-1, 777);
  EXPECT_NE(findText(narrowText(gameText(DICTIO_ITEM_DESC, 1))), nullptr);
  itemTypes.count = 0;
  // The table is global, so the record is wiped as well as the count being set to 0.
  std::memset(&itemTypes.records[0], 0, sizeof itemTypes.records[0]);
}

}  // namespace
