// gameControls: the per-frame control flags made from the input snapshot and the key and pad
// bindings, with the auto-repeat of menu directions, shortcuts and pad combinations.
#pragma once

#include <cstdint>

#include "game/rules/base/controls_state.h"

// Once per frame; digits are no shortcuts while the quick-slot word is set.
void updateControls(t_gameControls* controls, uint32_t quickSlotWord);
void computeShortcut(t_gameControls* controls, uint32_t quickSlotWord);
void readPadCombo(t_gameControls* controls);
// Clears the whole input snapshot and the whole record, so a new screen does not see the input
// of the frame that opened it.
void resetInput(t_gameControls* controls);
