// The creature customisation pages of a custom map (411 to 415, 420 to 422): a creature token's
// type edited in place, so that every creature of the type acts on it at once, with the rows that
// differ from the pristine record highlighted; their picks, the answers of their prompts (popup
// actions 46 and 47) and the four image choosers.
#pragma once

#include <cstdint>

struct t_menig;
struct menuPage;
struct bichoType;

constexpr uint32_t CUSTOMISED_COLOUR = 0xFFCC00;
constexpr int CUSTOMISE_POPUP = 46, CUSTOMISE_LOOT_POPUP = 47;

// Fills pages 411 to 415 and 420 to 422.
void buildCustomizePages(menuPage* page);
// An id inside the page's own id block.
void onCustomizePagePick(t_menig* m, menuPage* page);
// Every frame: the answers of popup actions 46 and 47.
void onCustomizePrompt(t_menig* m);
// The image choosers of actions 454 (body image), 456 (weapon), 485 (head image), 513 (skin).
void openCustomizeChooser(t_menig* m, int action);
// The value the chooser's popup wrote (its result word).
extern int32_t customizeChoice;

// The body colour a typed text names, 0xRRGGBB.
int32_t bodyColourFromText(const char* text, int number);
// The look of a skin choice p of the skin chooser.
void applySkinChoice(bichoType* type, int p);
