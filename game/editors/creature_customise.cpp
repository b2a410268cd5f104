// The creature customisation picks, prompt answers and choosers. Least bodies: nothing yet.
#include "game/editors/creature_customise.h"

void onCustomizePagePick(t_menig*, menuPage*) {}
void onCustomizePrompt(t_menig*) {}
void openCustomizeChooser(t_menig*, int) {}
