// The dialog box. Least body: a requested dialog closes at once, posting the command its
// closing posts, so that what waits for the dialog's end goes on.
#include "game/effects/dialog_box.h"

#include "game/effects/hud.h"
#include "game/shell/game.h"
#include "game/shell/game_view.h"

int showDialogLine(hudState* hud) {
  if (hud->dialogState == 0) {
    introDialogFlag = 0;
    return 0;
  }
  hud->dialogState = 0;
  hud->dialogTimer = 0;
  hud->dialogStarting = 0;
  theGameView.command = {5, {0, 0, 0, 0}};
  return 0;
}

void resetDialogTimer(hudState* hud) { hud->dialogTimer = 0; }
