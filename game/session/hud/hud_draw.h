// Small drawing helpers the HUD's panels share: images by number that are skipped when the
// database lacks them, texts in the main font, and dictionary lines that are never null.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"
#include "game/session/shell/resources.h"

struct t_idb;
struct t_sprite;

// Alignment of hudImage's anchor: left-top, top-centre, centre, bottom-left, bottom-right.
enum : int { HUD_ANCHOR_TOP_LEFT, HUD_ANCHOR_TOP_CENTRE, HUD_ANCHOR_CENTRE, HUD_ANCHOR_BOTTOM_LEFT, HUD_ANCHOR_BOTTOM_RIGHT };

struct hudImageOptions {
  int anchor = HUD_ANCHOR_TOP_LEFT;
  float scaleX = 1, scaleY = 1;
  uint32_t colour = 0xFFFFFF;
  float transparency = 0;
  int flipX = 0, flipY = 0;
};

// Puts image index of the database at (x, y); false (nothing drawn) when the database has no
// such image, so a number from a data file never ends the program.
bool hudImage(t_idb* db, int index, float x, float y, const hudImageOptions& o = hudImageOptions());
bool hudImageExists(t_idb* db, int index);
// A dictionary line, or an empty text.
const wchar* hudLine(dictioKind kind, int line);
// The main font with the given alignment (0 left, 1 right, 2 centre), colour and scale.
void hudFont(int alignX, uint32_t colour, float scale);
void hudTextFit(const wchar* text, float x, float y, float maxWidth);

// drawValueBar when the misc images hold the bar's pieces (32 to 40); nothing otherwise.
void hudValueBar(int kind, float x, float y, float width, float value, float maximum, float limit, int segments,
                 uint32_t flags);

// The window pixel of a point of the current view.
void viewPointToWindow(float x, float y, int* px, int* py);
// With MORVAK_VIEW_LOG set, writes the line into "log_view.txt" when it differs from the last
// one written under the same key (0 the item slots, 1 the dialog box).
void hudViewLog(int key, const char* line);
