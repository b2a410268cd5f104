// The action table of the menu stack, its prompts and the id blocks of list choices.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct t_menig;

constexpr int MENU_ACTION_MAX = 565;
constexpr int MENU_NUMBER_PROMPT_SIZE = 9;  // 8 characters and the end mark
// The question asked when the skills page is left with points spent and not confirmed.
constexpr int POPUP_ACTION_SKILLS_UNSPENT = 57;
// The web account's prompts: its e-mail and its password.
constexpr int POPUP_ACTION_WEB_EMAIL = 58, POPUP_ACTION_WEB_PASSWORD = 59;

// The field the number prompt (action 315) edits.
extern wchar menuNumberPrompt[MENU_NUMBER_PROMPT_SIZE];
// The typed number of the prompt, 0 when it holds none.
int numberPromptValue();
constexpr int MENU_TEXT_PROMPT_SIZE = 1024;
// The field the text prompts edit; the answer is copied from it into its own field, bounded.
extern wchar menuTextPrompt[MENU_TEXT_PROMPT_SIZE];
// Opens the text prompt of an action: line of a dictionary, length, popup action and flags,
// pre-filled with a text (null: empty).
void openTextPrompt(const wchar* line, int length, int popupAction, uint32_t flags, const wchar* prefill);
// The text answers of the popups (16, 18, 19, 29, 30, 31, 33, 45); true when the pass stops.
bool takeTextAnswers(t_menig* m);

// Posts a command with its arguments for the world pass (the view's pending command).
void gameCommand(int32_t command, int32_t a0 = 0, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0);
// The action of an activated action id (0..565); false when the id has none.
bool runMenuAction(t_menig* m, int id);
// The id blocks above the action ids; false when the id lies in none.
bool runMenuIdBlock(t_menig* m, int id);
// The creature type that page 542 has selected (its items name type indices); -1 none.
int selectedCreatureType(t_menig* m);

// The menu line that names language index (0..19) in the language list, 0 for none.
int languageMenuLine(int index);
// A yes/no popup of a dictionary line whose first answer runs the pending action.
void confirmMenuAction(t_menig* m, int pendingAction, int menuLine);
