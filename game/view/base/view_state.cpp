// The window rectangle of the logical screen, the cursor's timer and the full-screen fade.
#include "game/view/base/view_state.h"

#include "engine/platform/window.h"
#include "engine/render/sprite.h"
#include "game/rules/base/config_record.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/editor_state.h"

// Holds the window state the view's screens share, and computes from the window size the rectangle
// the logical screen is drawn into; the caller receives the result, and nothing here stores it in
// fitViewport.
t_fitViewport fitViewport = {0, 0, 1024, 768};
uint32_t smallScreen = 0;
float mouseShowTimer = 0;
float mouseDragDelta[2] = {0, 0};
t_fade screenFade;

void computeFitViewport(t_fitViewport* out) {
  int32_t w = gameWindow.width, h = gameWindow.height;
  *out = {0, 0, w, h};
  if (config.fitRatio && w > 0 && h > 0) {
    float sx = float(w) / LOGICAL_SCREEN_WIDTH, sy = float(h) / LOGICAL_SCREEN_HEIGHT;
    // A window wider than 4:3 is limited by its height: 1920 x 1080 gives width 1440 and x 240.
    if (sy < sx) {
      out->width = int32_t(float(h) * LOGICAL_SCREEN_WIDTH / LOGICAL_SCREEN_HEIGHT);
      out->x = (w - out->width) / 2;
    } else if (sy > sx) {
      out->height = int32_t(float(w) / LOGICAL_SCREEN_WIDTH * LOGICAL_SCREEN_HEIGHT);
      out->y = (h - out->height) / 2;
    }
  }
  if (gEditor.running) out->x = 0;
}
