// The boss script editor's page picks and prompt answers. Least bodies: nothing yet.
#include "game/editors/boss_editor.h"

void onBossEditorPagePick(t_menig*, int) {}
void onBossEditorPrompt(t_menig*) {}
void drawBossSkinPage(t_menig*) {}
