// The boss script editor inside the in-game menu stack while the map editor runs: the pages
// 400 to 406, their picks and the chain of prompts that asks for a step's parameters. Least
// bodies until the editor is built: nothing is picked and no answer is taken.
#pragma once

struct t_menig;

// A pick inside pages 400, 401, 402, 405 and 406.
void onBossEditorPagePick(t_menig* m, int picked);
// Every frame: the answer of popup action 49.
void onBossEditorPrompt(t_menig* m);
// The skin preview of page 404, drawn with the page.
void drawBossSkinPage(t_menig* m);
