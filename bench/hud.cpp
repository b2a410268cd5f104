// One HUD frame in single player at 1920 x 1080 with panel ratio 0 (six panels), headless: 20
// filled picker slots, the description of a type with three bonus slots and three ingredients,
// 8 effects, 12 materials, 10 log lines, the status bar and a dialog line typing; beside it,
// in the same run, the drawing of the sample world's start room. Each reports its share of a
// 16.7 ms frame ("frameShare"); the HUD stays below a tenth of the frame in a Release build.
#include <benchmark/benchmark.h>


#include <cstring>

#include "bench/sample_world.h"
#include "bench/sprite_count.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_stream.h"
#include "game/session/hud/player_controller.h"
#include "game/rules/characters/prota.h"
#include "game/session/hud/hud.h"
#include "game/session/menus/main_menu.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/config.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"

namespace {

constexpr double FRAME_SECONDS = 0.0167;

struct hudScene {
  itemType weapon{}, described{}, ingredient[3]{};
  bichoClient replica{};

  hudScene() {
    buildSampleWorld();
    languageIndex = 1;
    loadGlobalResources();
    renderView.viewWidth = renderView.screenWidth = renderView.viewportWidth = 1920;
    renderView.viewHeight = renderView.screenHeight = renderView.viewportHeight = 1080;
    config.panelRatio = 0;
    config.panelScale = 0.75f;
    config.voices[0] = 0;
    mainMenu.gameKind = 0;
    gameMode = 0;
    initRoomDisplay(theRoomDisplay, 6, 7, 0);
    hudState* hud = &theGameView.hud;
    initHudState(hud);
    // The inventory: 20 weapons and 12 materials.
    weapon.id = 9901, weapon.classWord = 1, weapon.subtype = 1, weapon.damage = 6, weapon.iconIndex = 3;
    compactItemList& list = theGameView.items;
    clearCompactItemList(&list);
    for (int i = 0; i < 20; i++) {
      compactItem& e = list.entries[list.count++];
      e = compactItem{};
      e.type = &weapon;
      e.quantity = 1;
      e.quality = 90;
      e.modifier = i % 3 ? 0 : 31;
    }
    protaHead head{};
    unpackProtaHead(&head, theGameView.controller.protaHead);
    head.markedTypeCount = 12;
    for (int i = 0; i < 12; i++) {
      head.markedTypes[i] = uint16_t(1 + i % (itemTypes.count - 1));
      compactItem& e = list.entries[list.count++];
      e = compactItem{};
      e.type = &itemTypes.records[head.markedTypes[i]];
      e.quantity = 3;
    }
    head.level = 1, head.experience = 50, head.nextLevelExperience = 100;
    head.consumableCounter = 40;
    packProtaHead(&head, theGameView.controller.protaHead);
    // The described type: three bonus slots and three ingredients, shown as the hovered entry.
    described.id = 9902, described.classWord = 0x400000, described.iconIndex = 5;
    for (int k = 0; k < 3; k++) {
      described.bonusKind[k] = k + 1;
      described.bonusMask[k] = 0x5;
      described.bonusValue[k] = 10;
      ingredient[k].id = 9910 + k;
      ingredient[k].iconIndex = 10 + k;
      described.ingredients[k] = &ingredient[k];
      described.ingredientAmounts[k] = 2;
    }
    compactItem& d = list.entries[list.count++];
    d = compactItem{};
    d.type = &described;
    d.quantity = 1;
    d.quality = 100;
    hud->pickerCategory = 1;
    // Eight effects on the local replica.
    replica.inUse = 1, replica.isLocal = 1, replica.state = 101;
    for (int k = 0; k < 8; k++) {
      replica.effectTimer[20 + k] = 10;
      replica.effectDuration[20 + k] = 20;
    }
    theRoomDisplay.bichos.records = &replica;
    theRoomDisplay.bichos.count = 1;
    theGameView.controller.localReplica = &replica;
    // Ten log lines.
    for (int i = 0; i < MESSAGE_LOG_LINES; i++) {
      wformat(hud->logLines[i], MESSAGE_LOG_CHARS, u"Log line %d of the benchmark", i);
      hud->logColours[i] = 0xFFFFFF;
    }
    hud->logCount = MESSAGE_LOG_LINES;
  }

  void restartDialog() {
    hudState* hud = &theGameView.hud;
    if (hud->dialogState == 4 && !hud->lineComplete) return;
    hud->dialogLine = 100;
    hud->dialogSource = 2;
    hud->dialogState = 4;
    hud->shownLine = 100;
    hud->speaker = 3;
    hud->lineComplete = 0;
    hud->dialogTimer = 0;
    wcopy(hud->lineText, DIALOG_TEXT_SIZE, u"A plate clicks under your feet.\\nPress ( Up / Left ) to jump.");
  }
};

hudScene& scene() {
  static hudScene s;
  return s;
}

void frameShare(benchmark::State& state) {
  state.counters["frameShare"] = benchmark::Counter(double(state.iterations()) * FRAME_SECONDS,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DrawStartRoom(benchmark::State& state) {
  scene();
  gameDt = float(FRAME_SECONDS);
  for (auto _ : state) {
    lightingOn = 1;
    drawRoom(&theRoomDisplay);
    flushSprites(-2);
  }
  frameShare(state);
  countSprites(state, [] { drawRoom(&theRoomDisplay); });
}
BENCHMARK(BM_DrawStartRoom)->Unit(benchmark::kMillisecond);

void BM_HudFrame(benchmark::State& state) {
  hudScene& s = scene();
  gameDt = float(FRAME_SECONDS);
  hudState* hud = &theGameView.hud;
  for (auto _ : state) {
    s.restartDialog();
    hud->hoveredEntry = theGameView.items.count - 1;
    drawHud(hud);
    flushSprites(-2);
  }
  frameShare(state);
  countSprites(state, [&] {
    s.restartDialog();
    drawHud(hud);
  });
  state.counters["sixPanels"] = hud->panelCount == 6 ? 1 : 0;
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
