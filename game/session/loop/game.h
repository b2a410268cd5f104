// The game object's tick and the top-level dispatch; the words it keeps are the rules' (game
// state) and the view's (view state).
#pragma once

#include <cstdint>

#include "game/rules/base/game_state.h"
#include "game/view/base/view_state.h"

// Resets the game object, the request words and the clocks, opens "image/load.idb" and starts
// the loading thread.
void initGame(t_gameCore* game);
void gameTick(t_gameCore* game);
// A single-player game in progress is saved into its slot when the window closes: what the
// player did since the last save is not lost. Nothing happens in the menus or in multiplayer.
void saveGameOnClose(t_gameCore* game);
// The avatar a capital H gives in place of this one: each look of a pair swaps with its other
// look; numbers outside the pairs stay.
int32_t swappedAvatar(int32_t avatar);
// The top-level dispatch: main menu or in-game frame.
void updateMainState(t_gameCore* game);
