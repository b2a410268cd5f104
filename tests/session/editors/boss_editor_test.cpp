// The boss script editor: the step operations, the prompt chain of every step kind, the spell
// parameters, the step lines and the skin images with the skin page's keys.
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/text/wtext.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/boss_script.h"
#include "game/session/editors/boss_editor.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/menu_actions.h"
#include "game/session/menus/popups.h"
#include "game/session/shell/game_view.h"
#include "game/rules/world/map_file.h"
#include "tests/common/test_support.h"

namespace {

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string narrowed(const wchar* s) {
  std::string out;
  for (; *s; s++) out += char(*s);
  return out;
}

// The in-game stack on the step list of AI 1 with step 1 selected.
struct BossEditor : ::testing::Test {
  t_menig* m = &theGameView.menu;
  void SetUp() override {
    initPopupManager(&popupManager, 0);
    std::memset(bossAiScripts, 0, sizeof bossAiScripts);
    std::memset(&inputState, 0, sizeof inputState);
    itemTypes.count = 0;
    bichoTypes.count = 0;
    menigOpen(m, 0, 0);
    m->mode = MENIG_IN_GAME;
    m->bossAiIndex = 0;
    menigPushPage(m, 403);
  }
  void TearDown() override {
    closeAllMenuPages(m);
    m->closing = 0;
    closeAllPopups(&popupManager);
    std::memset(itemTypes.records, 0, sizeof(itemType) * 8);
    itemTypes.count = 0;
    std::memset(bichoTypes.records, 0, sizeof(bichoType) * 4);
    bichoTypes.count = 0;
    std::memset(bossAiScripts, 0, sizeof bossAiScripts);
  }
  // Opens step n (1..150) of the list: the kinds page.
  void openStep(int n) {
    while (m->topPage && m->topPage->type != 403) popMenuPage(m);
    menuPage* list = findMenuPage(m, 403);
    list->selected = menuItemIndexById(list, BOSS_STEP_IDS + n - 1);
    runMenuIdBlock(m, BOSS_STEP_IDS + n - 1);
  }
  void pick(int type, int n) {
    menuPage* page = findMenuPage(m, type);
    ASSERT_NE(page, nullptr) << type;
    page->selected = menuItemIndexById(page, page->idBase + n);
    onBossEditorPagePick(m, page->idBase + n);
  }
  void answer(const std::string& text) {
    const std::u16string w = wide(text);
    wcopy(menuTextPrompt, MENU_TEXT_PROMPT_SIZE, w.c_str());
    popupManager.results[BOSS_EDITOR_POPUP] = POPUP_OK;
    onBossEditorPrompt(m);
  }
  static std::vector<int> words(const bossStep& s) {
    std::vector<int> out{s.kind};
    for (int p : s.p) out.push_back(p);
    return out;
  }
  static std::string line(const bossStep& s, int shown = 1) {
    wchar text[128];
    bossStepLine(text, 128, shown, s);
    return narrowed(text);
  }
  itemType* addItemType(int id, int flags) {
    itemType* t = &itemTypes.records[itemTypes.count++];
    *t = {};
    t->id = id;
    t->spellFlags = flags;
    return t;
  }
};

TEST_F(BossEditor, StepOperationsMoveStepsAndKeepJumpTargets) {
  // Each step carries its own number in p8; step 10 jumps to step 75 and step 20 to step 150.
  auto fixture = [] {
    for (int n = 0; n < BOSS_STEP_MAX; n++) {
      bossAiScripts[n] = {};
      bossAiScripts[n].kind = 4;
      bossAiScripts[n].p[7] = n;
    }
    bossAiScripts[9].kind = 2;
    bossAiScripts[9].p[0] = 74;
    bossAiScripts[19].kind = 2;
    bossAiScripts[19].p[0] = 149;
  };
  // The step that carries number n now, -1 when gone.
  auto placeOf = [](int n) {
    for (int i = 0; i < BOSS_STEP_MAX; i++)
      if (bossAiScripts[i].kind != 0 && bossAiScripts[i].p[7] == n) return i;
    return -1;
  };
  const struct {
    std::string answer;
    int step;  // 1..150
    int target75, target150;  // stored targets after the operation
    int cleared;              // the step left empty (1..150), 0 none
  } rows[] = {
      {"1", 1, 75, 149, 1},   {"1", 75, 75, 149, 75},  {"1", 150, 74, 149, 150},
      {"2", 1, 73, 149, 150}, {"2", 150, 74, 149, 150}, {"2", 75, 74, 149, 150},
      {"insert please", 1, 75, 149, 1},
  };
  for (const auto& r : rows) {
    fixture();
    bossStepOperation(0, r.step - 1, wide(r.answer).c_str());
    SCOPED_TRACE(r.answer + " at " + std::to_string(r.step));
    EXPECT_EQ(bossAiScripts[r.cleared - 1].kind, 0);
    EXPECT_EQ(bossAiScripts[placeOf(9)].p[0], r.target75);
    EXPECT_EQ(bossAiScripts[placeOf(19)].p[0], r.target150);
    if (r.answer == "1" && r.step == 150) EXPECT_EQ(placeOf(148), 148);
  }
  // Deleting the target of a jump leaves the jump on the step that moved into its place.
  fixture();
  bossStepOperation(0, 74, u"2");
  EXPECT_EQ(bossAiScripts[bossAiScripts[placeOf(9)].p[0]].p[7], 75);

  fixture();
  bossStepOperation(0, 5, u"Remove");
  for (int n = 0; n < BOSS_STEP_MAX; n++) EXPECT_EQ(bossAiScripts[n].kind, 0);

  fixture();
  bossAiScripts[BOSS_STEP_MAX + 3].kind = 6;
  bossStepOperation(1, 0, u"COPYAI2");  // AI 2 edited: unchanged
  EXPECT_EQ(bossAiScripts[BOSS_STEP_MAX + 3].kind, 6);
  EXPECT_EQ(bossAiScripts[BOSS_STEP_MAX].kind, 0);
  bossStepOperation(0, 0, u"COPYAI2");  // AI 1 edited: a copy of AI 2 whole
  EXPECT_EQ(0, std::memcmp(&bossAiScripts[0], &bossAiScripts[BOSS_STEP_MAX], sizeof(bossStep) * BOSS_STEP_MAX));
}

TEST_F(BossEditor, ThePromptChainOfEachKindCommitsItsWords) {
  bichoType& plain = bichoTypes.records[1];
  bichoType& summoned = bichoTypes.records[2];
  bichoTypes.count = 3;
  std::strcpy(plain.name, "plain");
  std::strcpy(summoned.name, "imp");
  std::strcpy(summoned.name2, "Imp");
  summoned.behaviourFlags = 0x100000;
  const struct {
    const char* what;
    int kind;          // picked on page 401; -1: typed as a number
    int operation;     // page 406's pick, -1 none
    int summon;        // page 412's pick, -1 none
    std::vector<std::string> answers;
    std::vector<int> stored;  // kind, p1..p8
  } rows[] = {
      {"move linear", 1, -1, -1, {"600", "250", "0", "300"}, {1, 600, 250, 0, 300, 0, 0, 0, 0}},
      {"move slow", 1, -1, -1, {"600", "250", "0", "5"}, {1, 600, 250, 0, 10, 0, 0, 0, 0}},
      {"move braking", 1, -1, -1, {"1", "2", "1", "30"}, {1, 1, 2, 1, 20, 0, 0, 0, 0}},
      {"move jumping", 1, -1, -1, {"1", "2", "2", "2000", "80"}, {1, 1, 2, 2, 1000, 80, 0, 0, 0}},
      {"jump by chance", 2, -1, -1, {"75", "1", "30"}, {2, 74, 1, 70, 0, 0, 0, 0, 0}},
      {"jump by HP", 2, -1, -1, {"300", "2", "40"}, {2, 149, 2, 40, 0, 0, 0, 0, 0}},
      {"wait", 4, -1, -1, {"750"}, {4, 750, 0, 0, 0, 0, 0, 0, 0}},
      {"loop of 0", 5, -1, -1, {"0"}, {5, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"summon at the boss", 7, -1, 2, {"30", "1"}, {7, 2, 25, 0, 0, 0, 0, 0, 0}},
      {"summon at a place", 7, -1, 2, {"3", "2", "10", "999"}, {7, 2, 3, 40, 480, 0, 0, 0, 0}},
      {"summon of a type not offered", -1, -1, -1, {"7", "1"}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"circle", 8, -1, -1, {"5", "900", "100"}, {8, 2, 800, 100, 0, 0, 0, 0, 0}},
      {"execute IA 0", 10, -1, -1, {"0"}, {10, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"execute IA 4", 10, -1, -1, {"4"}, {10, 2, 0, 0, 0, 0, 0, 0, 0}},
      {"typed end loop", -1, -1, -1, {"6"}, {6, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"typed kind 12", -1, -1, -1, {"12"}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"set skin", 12, 0, -1, {"14"}, {12, 1, 11, 0, 0, 0, 0, 0, 0}},
      {"animation of nothing", 12, 1, -1, {"1", "0", "0"}, {12, 2, 0, 1, 1, 0, 0, 0, 0}},
      {"animation past the skins", 12, 1, -1, {"10", "9", "99999"}, {12, 2, 9, 3, 60000, 0, 0, 0, 0}},
      {"blobbing", 12, 2, -1, {"10", "360", "7"}, {12, 3, 10, 360, 3, 0, 0, 0, 0}},
      {"flip", 12, 4, -1, {}, {12, 5, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::memset(bossAiScripts, 0, sizeof bossAiScripts);
    openStep(5);
    if (r.kind >= 0) pick(401, r.kind);
    if (r.operation >= 0) pick(406, r.operation);
    if (r.summon >= 0) {
      EXPECT_EQ(m->topPage->type, 412);
      onBossEditorSummonPick(m, r.summon);
    }
    for (const std::string& a : r.answers) answer(a);
    EXPECT_EQ(words(bossAiScripts[4]), r.stored);
  }
  // The loop is committed at once with no count, and again with the answer.
  openStep(7);
  pick(401, 5);
  EXPECT_EQ(bossAiScripts[6].kind, 5);
  EXPECT_EQ(bossAiScripts[6].p[0], 0);
  answer("0");
  EXPECT_EQ(bossAiScripts[6].p[0], 1);
  // A jump with a typed chance of 30 shows the chance.
  bossStep jump = {2, {74, 1, 70}};
  EXPECT_EQ(line(jump), "step 1: jump to step 75 (30% chance)   ");
  // A comment keeps 31 characters.
  openStep(9);
  pick(401, 13);
  answer(std::string(40, 'x'));
  EXPECT_EQ(std::string(bossAiScripts[8].comment), std::string(31, 'x'));
}

TEST_F(BossEditor, SpellStepsTakeTheSpellAndItsProjectile) {
  itemType* shot = addItemType(5002, 0);
  shot->damage = 40;
  shot->speed = 333.7f;
  itemType* bolt = addItemType(5001, 16);
  bolt->linkedItemType = shot;
  bolt->effectParam2 = 3;
  bolt->repeats = 2;
  itemType* plain = addItemType(5003, 16);
  addItemType(5004, 0);
  openStep(2);
  pick(401, 3);
  ASSERT_EQ(m->topPage->type, 402);
  EXPECT_EQ(m->topPage->count, 3);  // "No spell" and the two spells
  pick(402, 1);
  ASSERT_EQ(m->topPage->type, 400);
  EXPECT_EQ(m->bossStep[1], 5001);
  EXPECT_EQ(m->bossStep[2], -9999);
  EXPECT_EQ(m->bossStep[3], 3);
  EXPECT_EQ(m->bossStep[4], 40);
  EXPECT_EQ(m->bossStep[5], 2);
  EXPECT_EQ(m->bossStep[6], 15);
  EXPECT_EQ(m->bossStep[7], 333);
  EXPECT_EQ(m->topPage->count, 7);  // accept, angle, duration, damage, speed, count, separation
  pick(400, 1);
  answer("45");
  EXPECT_EQ(m->bossStep[2], 45);
  EXPECT_EQ(narrowed(m->topPage->items[1].text), "Set angle of projectile (45 degrees)");
  pick(400, 1);
  answer("TARGET");
  EXPECT_EQ(m->bossStep[2], -9999);
  pick(400, 4);
  answer("5000");
  EXPECT_EQ(m->bossStep[7], 800);
  pick(400, 0);
  EXPECT_EQ(m->topPage->type, 403);
  EXPECT_EQ(bossAiScripts[1].kind, 3);
  EXPECT_EQ(bossAiScripts[1].p[6], 800);
  // A spell with no projectile, duration or damage offers only "Accept".
  openStep(3);
  pick(401, 3);
  pick(402, 2);
  EXPECT_EQ(m->bossStep[1], plain->id);
  EXPECT_EQ(m->topPage->count, 1);
  // With no spell type the page holds only "No spell", which closes it and the kinds page.
  itemTypes.count = 0;
  openStep(3);
  pick(401, 3);
  EXPECT_EQ(m->topPage->count, 1);
  pick(402, 0);
  EXPECT_EQ(m->topPage->type, 403);
}

TEST_F(BossEditor, StepLinesShowEveryKind) {
  itemType* bolt = addItemType(5001, 16);
  (void)bolt;
  bichoTypes.count = 2;
  std::strcpy(bichoTypes.records[0].name, "nameless");
  std::strcpy(bichoTypes.records[1].name, "imp");
  std::strcpy(bichoTypes.records[1].name2, "Imp");
  const struct {
    bossStep step;
    std::string line;
  } rows[] = {
      {{0}, "step 4: empty"},
      {{1, {600, 250, 0, 300}}, "step 4: move linear to 600,250 (speed 300)   "},
      {{1, {1, 2, 1, 5}}, "step 4: move breaking to 1,2 (speed 5)   "},
      {{1, {1, 2, 2, 50}}, "step 4: move jumping to 1,2 (speed 50)   "},
      {{2, {9, 0}}, "step 4: jump to step 10   "},
      {{2, {9, 2, 40}}, "step 4: jump to step 10 (HP < 40%)   "},
      {{2, {9, 3}}, "step 4: jump to step 10 (no monsters)   "},
      {{3, {5001, -9999}}, "step 4: cast '???'   "},
      {{3, {5001, 30}}, "step 4: cast '???' 30 degrees   "},
      {{3, {7777, 30}}, ""},
      {{4, {500}}, "step 4: wait 500 millisecs   "},
      {{5, {3}}, "step 4: start loop (3 loops)   "},
      {{6}, "step 4: end of loop   "},
      {{7, {1, 4}}, "step 4: summom 'Imp' (4 max)   "},
      {{7, {1, 4, 100, 200}}, "step 4: summom 'Imp' [100,200] (4 max)   "},
      {{7, {0, 4}}, "step 4: summom 'nameless'"},
      {{8, {0, 100, 200}}, "step 4: circle radius=100 speed=200   "},
      {{8, {1, 100, 200}}, "step 4: circle radius=100 speed=200 (only H)   "},
      {{8, {2, 100, 200}}, "step 4: circle radius=100 speed=200 (only V)   "},
      {{9}, ""},
      {{10, {1}}, "step 4: execute IA#2   "},
      {{11, {0}}, "step 4: switch on lever trigger"},
      {{11, {3}}, "step 4: lit off all lights"},
      {{11, {5}}, "step 4: switch off dialog trigger"},
      {{12, {1, 2}}, "step 4: set skin 3   "},
      {{12, {2, 0, 4}}, "step 4: set skin animation 1 (4)   "},
      {{12, {3, 10, 360}}, "step 4: blob horiz 10% (speed 360)   "},
      {{12, {4, 10, 360}}, "step 4: blob vert 10% (speed 360)   "},
      {{12, {5}}, "step 4: Flip image in horitzonral    "},
      {{12, {6}}, "step 4: Unflip image in horitzonral    "},
      {{12, {7}}, "step 4: Flip image in vertical    "},
      {{12, {8}}, "step 4: Unflip image in vertical    "},
      {{12, {9}}, ""},
      {{13, {}, "boss wakes"}, "step 4: \"boss wakes\""},
      {{13}, ""},
      {{20}, ""},
  };
  for (const auto& r : rows) EXPECT_EQ(line(r.step, 4), r.line) << r.step.kind << " " << r.step.p[0];
  // The list colours empty and commented steps.
  bossAiScripts[1].kind = 13;
  bossAiScripts[2].kind = 4;
  menigRebuildPages(m);
  const menuPage* list = findMenuPage(m, 403);
  EXPECT_EQ(list->count, BOSS_STEP_MAX);
  EXPECT_EQ(list->items[0].colours[0], BOSS_STEP_EMPTY_COLOUR);
  EXPECT_EQ(list->items[1].colours[1], BOSS_STEP_COMMENT_COLOUR);
  EXPECT_NE(list->items[2].colours[0], BOSS_STEP_EMPTY_COLOUR);
  EXPECT_EQ(narrowed(list->title), "IA #1");
}

// A 32-bit TGA of width x height, each pixel B, G, R, A; RLE packs runs of the same pixel.
void writeTga(const char* path, int width, int height, uint32_t bgra, bool rle, int bytesCut = 0) {
  std::vector<uint8_t> out(18, 0);
  out[2] = rle ? 10 : 2;
  out[12] = uint8_t(width);
  out[13] = uint8_t(width >> 8);
  out[14] = uint8_t(height);
  out[15] = uint8_t(height >> 8);
  out[16] = 32;
  const uint8_t px[4] = {uint8_t(bgra >> 24), uint8_t(bgra >> 16), uint8_t(bgra >> 8), uint8_t(bgra)};
  const int count = width * height;
  if (rle) {
    for (int left = count; left > 0;) {
      const int run = left > 128 ? 128 : left;
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.insert(out.end(), px, px + 4);
      left -= run;
    }
  } else {
    for (int i = 0; i < count; i++) out.insert(out.end(), px, px + 4);
  }
  out.resize(out.size() - size_t(bytesCut));
  FILE* f = std::fopen(path, "wb");
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

TEST_F(BossEditor, SkinImagesLoadAt256Only) {
  TempWorkDir dir;
  // B, G, R, A of a blue-green pixel that is opaque, and one that is transparent.
  writeTga("plain.tga", 256, 256, 0x10203040u | 0xFF, false);
  writeTga("packed.tga", 256, 256, 0x102030FFu, true);
  writeTga("clear.tga", 256, 256, 0x10203000u, false);
  writeTga("small.tga", 128, 128, 0x102030FFu, false);
  writeTga("cut.tga", 256, 256, 0x102030FFu, false, 1000);
  struct {
    const char* file;
    int skin;
    bool loads;
    uint32_t pixel;  // R, G, B, A in memory
  } rows[] = {{"plain.tga", 0, true, 0x302010FFu}, {"packed.tga", 1, true, 0x302010FFu},
              {"clear.tga", 2, true, 0}};
  for (const auto& r : rows) {
    EXPECT_EQ(loadBossSkinImage(r.skin, r.file), nullptr) << r.file;
    ASSERT_GT(idbBosses.textures.count, r.skin);
    const t_texture& t = idbBosses.textures.list[r.skin];
    ASSERT_EQ(t.width, 256u);
    const uint8_t* p = t.data;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(uint32_t(p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]), r.pixel) << r.file;
  }
  const uint8_t before = idbBosses.textures.list[0].data[0];
  EXPECT_EQ(narrowed(loadBossSkinImage(0, "small.tga")), "Size must be 256x256");
  EXPECT_FALSE(narrowed(loadBossSkinImage(0, "missing.tga")).empty());
  EXPECT_FALSE(narrowed(loadBossSkinImage(0, "cut.tga")).empty());
  EXPECT_EQ(idbBosses.textures.list[0].width, 256u);
  EXPECT_EQ(idbBosses.textures.list[0].data[0], before);
  EXPECT_EQ(loadBossSkinImage(12, "plain.tga"), nullptr);  // past the skins: nothing
  idbBosses.free(true);
}

TEST_F(BossEditor, TheSkinPageKeysSetBoxesAndPoints) {
  bossSkin skin = {};
  auto key = [](char c, bool pressed, bool held, bool released) {
    inputState.pressed[KEY_VK + c] = pressed;
    inputState.held[KEY_VK + c] = held;
    inputState.released[KEY_VK + c] = released;
  };
  key('C', true, true, false);
  updateBossSkinPoints(skin, 10, 20);
  key('C', false, true, false);
  updateBossSkinPoints(skin, 100, 120);
  key('C', false, false, true);
  updateBossSkinPoints(skin, 100, 120);
  EXPECT_EQ(skin.words[0], 1);
  EXPECT_EQ(std::vector<int>(skin.words + 1, skin.words + 5), (std::vector<int>{10, 20, 100, 120}));
  // Pressed and released without a move: the box goes off.
  key('C', true, true, false);
  updateBossSkinPoints(skin, 50, 50);
  key('C', false, false, true);
  updateBossSkinPoints(skin, 50, 50);
  EXPECT_EQ(skin.words[0], 0);
  key('C', false, false, false);
  key('E', false, true, false);
  updateBossSkinPoints(skin, 70, 80);
  EXPECT_EQ(skin.words[10], 70);
  EXPECT_EQ(skin.words[11], 80);
  key('E', false, false, false);
  key('G', true, true, false);
  updateBossSkinPoints(skin, 1, 1);
  EXPECT_EQ(std::vector<int>(skin.words, skin.words + 14),
            (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 128, 128, 128}));
}

}  // namespace
