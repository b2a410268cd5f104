// The dialog box of story conversations, inside the HUD. Least body until the dialog lines are
// built: a start request is taken at once and closes as the box would.
#pragma once

struct hudState;

// Updates and draws the dialog box for this frame; 1 when it drew, 0 when idle or closing.
int showDialogLine(hudState* hud);
void resetDialogTimer(hudState* hud);
