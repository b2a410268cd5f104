// The boss script editor inside the in-game menu stack while the map is built for editing: the
// pages 400 to 406, their picks, the chain of prompts that asks for a step's parameters one at a
// time (popup action 49), the step operations, the skin images and the skin page.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct t_menig;
struct menuPage;
struct bossStep;
struct bossSkin;

constexpr int BOSS_EDITOR_POPUP = 49;
constexpr int BOSS_STEP_IDS = 1900;  // page 403: ids 1900..2049 for steps 1..150
constexpr int BOSS_SKIN_IDS = 2400;  // page 404: ids 2400..2411 for skins 1..12
constexpr uint32_t BOSS_STEP_EMPTY_COLOUR = 0x5061FD;
constexpr uint32_t BOSS_STEP_COMMENT_COLOUR = 0xFFFF00;

// Fills pages 400 to 406.
void buildBossEditorPages(menuPage* page);
// A pick inside pages 400, 401, 402, 405 and 406 (the picked item's id).
void onBossEditorPagePick(t_menig* m, int picked);
// A pick of page 412 (a creature type index) while the step list is open: the summoned type.
void onBossEditorSummonPick(t_menig* m, int typeIndex);
// Every frame: the answer of popup action 49.
void onBossEditorPrompt(t_menig* m);
// The skin preview of page 404, drawn with the page; the keys C, D, E, F and G set its boxes.
void drawBossSkinPage(t_menig* m);

// The line page 403 shows for a step (shown is its number 1..150); empty for a step that shows
// nothing.
void bossStepLine(wchar* out, int size, int shown, const bossStep& step);
// The step operations of a typed answer on AI ai at step s (0..149).
void bossStepOperation(int ai, int s, const wchar* answer);
// Loads a 256 x 256 TGA into skin k (0..11) of the bosses' image database; null, or the message
// that refuses it (the skin is then unchanged).
const wchar* loadBossSkinImage(int k, const char* path);
// One frame of the skin page's keys with the mouse at (x, y), pixels of the skin image.
void updateBossSkinPoints(bossSkin& skin, int x, int y);
