// The action table of the menu stack, its prompts and the id blocks of list choices.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct t_menig;

constexpr int MENU_ACTION_MAX = 565;
constexpr int MENU_NUMBER_PROMPT_SIZE = 9;  // 8 characters and the end mark

// The field the number prompt (action 315) edits.
extern wchar menuNumberPrompt[MENU_NUMBER_PROMPT_SIZE];
// The typed number of the prompt, 0 when it holds none.
int numberPromptValue();

// Posts a command with its arguments for the world pass (the view's pending command).
void gameCommand(int32_t command, int32_t a0 = 0, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0);
// The action of an activated action id (0..565); false when the id has none.
bool runMenuAction(t_menig* m, int id);
// The id blocks above the action ids; false when the id lies in none.
bool runMenuIdBlock(t_menig* m, int id);
// A yes/no popup of a dictionary line whose first answer runs the pending action.
void confirmMenuAction(t_menig* m, int pendingAction, int menuLine);
