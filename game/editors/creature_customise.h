// The creature customisation pages of a custom map (411 to 415, 420 to 422): their picks, the
// answers of their prompts and the four image choosers. Least bodies until they are built:
// nothing is picked, no answer is taken and no chooser opens.
#pragma once

struct t_menig;
struct menuPage;

// An id inside the page's own id block.
void onCustomizePagePick(t_menig* m, menuPage* page);
// Every frame: the answers of popup actions 46 and 47.
void onCustomizePrompt(t_menig* m);
// The image choosers of actions 454 (body image), 456 (weapon), 485 (head image), 513 (skin).
void openCustomizeChooser(t_menig* m, int action);
