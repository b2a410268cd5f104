// Drawing helpers of the HUD's panels.
#include "game/session/hud/hud_draw.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/view.h"

#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"

// Wraps image, font and text calls for the HUD panels so that missing data costs a picture or a
// word and not a crash. Images go through this test before they are drawn, and text setup starts
// from a reset font, so one panel's settings do not leak into the next.
bool hudImageExists(t_idb* db, int index) { return db && index >= 0 && db->getImage(index) != nullptr; }

bool hudImage(t_idb* db, int index, float x, float y, const hudImageOptions& o) {
  if (!hudImageExists(db, index)) return false;
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  s.setImage(db, index);
  switch (o.anchor) {
    case HUD_ANCHOR_TOP_CENTRE: s.setAlign(2, 0); break;
    case HUD_ANCHOR_CENTRE: s.setAlign(2, 2); break;
    case HUD_ANCHOR_BOTTOM_LEFT: s.setAlign(0, 1); break;
    case HUD_ANCHOR_BOTTOM_RIGHT: s.setAlign(1, 1); break;
    // The top-left anchor keeps the alignment that init left.
    default: break;
  }
  s.setScaleXY(o.scaleX, o.scaleY);
  s.setColor(o.colour);
  s.setAlpha(o.transparency);
  if (o.flipX) s.setFlipX(1);
  if (o.flipY) s.setFlipY(1);
  s.setPos(x, y);
  putSprite(s);
  return true;
}

const wchar* hudLine(dictioKind kind, int line) {
  const wchar* t = gameText(kind, line);
  // Callers format the result and read its first character without a test, so a null becomes an
  // empty text.
  return t ? t : u"";
}

void hudFont(int alignX, uint32_t colour, float scale) {
  resetMainFont();
  mainFont.setAlignX(alignX);
  mainFont.setColor(colour);
  mainFont.setScale(scale, scale);
}

void hudTextFit(const wchar* text, float x, float y, float maxWidth) { mainFont.drawTextFit(text, x, y, maxWidth); }

void hudValueBar(int kind, float x, float y, float width, float value, float maximum, float limit, int segments,
                 uint32_t flags) {
  // One missing piece leaves out the whole bar.
  for (int i = 32; i <= 40; i++)
    if (!hudImageExists(miscImages, i)) return;
  drawValueBar(kind, x, y, width, value, maximum, limit, segments, flags);
}

void viewPointToWindow(float x, float y, int* px, int* py) {
  // With a view 400 wide in an 800 pixel viewport, x = 50 lands 100 pixels from its left edge. A
  // view size of 0 is divided as 1.
  const t_render& r = renderView;
  *px = r.viewportX + int((x - r.viewX) * float(r.viewportWidth) / (r.viewWidth != 0 ? r.viewWidth : 1));
  *py = r.viewportY + int((y - r.viewY) * float(r.viewportHeight) / (r.viewHeight != 0 ? r.viewHeight : 1));
}

void hudViewLog(int key, const char* line) {
  static const bool wanted = std::getenv("MORVAK_VIEW_LOG") != nullptr;
  static char last[2][1024];
  // Compares and copies at most 1023 characters; the static buffer's last byte stays zero and ends
  // the text.
  if (!wanted || key < 0 || key > 1 || std::strncmp(last[key], line, sizeof last[key] - 1) == 0) return;
  std::strncpy(last[key], line, sizeof last[key] - 1);
  logMisc.writeLine(line, "log_view.txt", USER_FOLDER);
}
