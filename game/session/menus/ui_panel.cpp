// The framed panels of the menus: cell layout, texts in cells, the nine-piece frame of the
// window images, the close box and the title tab.
#include "game/session/menus/ui_panel.h"

#include <cstring>

#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/render/shown_log.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/resources.h"

// Lays out a menu window on a grid of square cells and draws its frame, title and contents. A
// panel is first cleared and given a copy of mainFont as it stands then, next sized, then placed
// or centred; centring reads the size, so it must come after it. Placing derives the inner corner
// from which cells count, and the drawing calls turn cells into pixels from there. Text calls work
// on a copy of the panel's font, so their scale, colour and alignment do not leak into the next
// call.
void initUiPanel(t_uiPanel* panel) {
  std::memset(panel, 0, sizeof *panel);
  panel->font = mainFont;
}

void setUiPanelSize(t_uiPanel* panel, int columns, int rows) {
  panel->columns = columns;
  panel->rows = rows;
  panel->width = columns * UI_CELL;
  panel->height = rows * UI_CELL;
}

// x and y are the outer corner, one cell up and left of cell (0, 0): x = 40 gives innerX = 50.
void setUiPanelPos(t_uiPanel* panel, int x, int y) {
  panel->x = x;
  panel->y = y;
  panel->innerX = x + UI_CELL;
  panel->innerY = y + UI_CELL;
}

// Centres the inner area and then steps back one cell, because setUiPanelPos adds it again. With a
// view 1024 wide and a panel of 700, x is 162 - 10 = 152 and innerX is 162.
void centerUiPanel(t_uiPanel* panel) {
  int x = int((renderView.viewWidth - float(panel->width)) / 2) - UI_CELL;
  int y = int((renderView.viewHeight - float(panel->height)) / 2) - UI_CELL;
  setUiPanelPos(panel, x, y);
}

int uiPanelCellX(const t_uiPanel* panel, int column) { return panel->innerX + UI_CELL * column; }
int uiPanelCellY(const t_uiPanel* panel, int row) { return panel->innerY + UI_CELL * row; }

// Column and row are positions and get the inner corner added, width and height are lengths and
// are only scaled. With innerX = 50, column 3 becomes 80 while width 3 becomes 30.
void uiPanelCellToPixels(const t_uiPanel* panel, int* column, int* row, int* width, int* height) {
  if (column) *column = uiPanelCellX(panel, *column);
  if (row) *row = uiPanelCellY(panel, *row);
  if (width) *width *= UI_CELL;
  if (height) *height *= UI_CELL;
}

void drawUiPanelText(t_uiPanel* panel, const wchar* text, int column, int row, int width, int alignment,
                     uint32_t colour) {
  if (!text) return;
  t_font f = panel->font;
  f.setScale(0.7f, 0.7f);
  f.setColor(colour);
  float x = float(uiPanelCellX(panel, column));
  float boxWidth = float(UI_CELL * width);
  // The anchor moves with the alignment. With innerX = 50, column 2 and width 5 the box runs from
  // 70 to 120, so left text is anchored at 70, centred text at 95 and right text at 120.
  switch (alignment) {
    case 1:
      f.setAlignX(1);
      x += boxWidth;
      break;
    case 2:
      f.setAlignX(2);
      x = float(int(x + boxWidth * 0.5f));
      break;
    default:
      f.setAlignX(0);
  }
  f.drawTextFit(text, x, float(uiPanelCellY(panel, row) + 2), boxWidth);
}

int drawUiPanelWrappedText(t_uiPanel* panel, const wchar* text, int column, int row, int width, int height,
                           uint32_t colour) {
  if (!text) return 0;
  t_font f = panel->font;
  f.setScale(0.7f, 0.7f);
  f.setAlignX(0);
  f.setSpacing(-1);
  f.setColor(colour);
  float y = float(uiPanelCellY(panel, row) + 2);
  // Two cells are counted per line and at least one line is allowed. Height 5 gives 2 lines, and
  // half of the odd cell goes above the text.
  if (height % 2) y += 5;
  int lines = height / 2 > 1 ? height / 2 : 1;
  return f.drawTextBoxFit(text, float(uiPanelCellX(panel, column)), y, float(UI_CELL * width), 0, 20, true, nullptr,
                          lines, 0);
}

void drawUiPanelNumber(t_uiPanel* panel, int value, int column, int row, int width, int alignment, uint32_t colour) {
  wchar text[32];
  wformat(text, 32, u"%d", value);
  drawUiPanelText(panel, text, column, row, width, alignment, colour);
}

// Overwrites the position in the caller's own sprite.
void drawUiPanelSprite(t_uiPanel* panel, t_sprite& sprite, int column, int row) {
  sprite.setPos(float(uiPanelCellX(panel, column)), float(uiPanelCellY(panel, row)));
  putSprite(sprite);
}

// A window image, or nothing when the database lacks it.
static bool windowImage(t_sprite& s, int image) {
  std::memset(&s, 0, sizeof s);
  s.init();
  if (!ventanasImages || !ventanasImages->getImage(image)) return false;
  s.setImage(ventanasImages, image);
  return true;
}

// One corner image serves all four corners, mirrored by the two flips.
static void putCorner(int image, float x, float y, int flipX, int flipY) {
  t_sprite s;
  if (!windowImage(s, image)) return;
  s.setFlipX(flipX);
  s.setFlipY(flipY);
  s.setPos(x, y);
  putSprite(s);
}

// The edge strip cut to length, not stretched; across the strip the texture stays 0.01 inside.
static void putEdge(int image, float x, float y, float length, bool upright, int flipY) {
  t_sprite s;
  if (!windowImage(s, image)) return;
  // The same share is used for the scale and for the texture width, so the strip keeps its pattern
  // size: 704 px is 0.704 of the strip. A length of zero or less draws nothing.
  float part = length / float(UI_STRIP_LENGTH);
  if (part <= 0) return;
  s.setFlipY(flipY);
  s.setScaleX(part);
  if (upright) {
    // Turned about its own top-left corner, so that the strip runs down from (x, y).
    s.setPivot(-0.5f, -0.5f);
    s.setAngle(-90);
  }
  s.setPos(x, y);
  s.updateVertices();
  // dv keeps its sign, so the inset moves both ends inward even when the strip is flipped.
  float du = s.uRight - s.uLeft, dv = s.vBottom - s.vTop;
  s.uRight = s.uLeft + du * part;
  s.vTop += dv * 0.01f;
  s.vBottom -= dv * 0.01f;
  putSprite(s);
}

// The edges reach 2 px past the inner area at both ends, and the corners are drawn after them to
// cover those ends. A turned strip has its thickness to the left of its x, hence ix for the left
// edge and ix + w + 10 for the right one.
void drawUiPanelFrame(t_uiPanel* panel, int style) {
  float ix = float(panel->innerX), iy = float(panel->innerY);
  float w = float(panel->width), h = float(panel->height);
  shownFrame("panel", ix - 10, iy - 10, w + 20, h + 20);
  drawFilledBox(ix - 1, iy - 1, w + 2, h + 2, style ? 0x001515 : 0x000015, 0.15f);
  int edge = style ? 18 : 2, corner = style ? 17 : 1;
  putEdge(edge, ix - 2, iy - 10, w + 4, false, 0);
  putEdge(edge, ix - 2, iy + h, w + 4, false, 1);
  putEdge(edge, ix, iy - 2, h + 4, true, 0);
  putEdge(edge, ix + w + 10, iy - 2, h + 4, true, 1);
  putCorner(corner, ix - 10, iy - 10, 0, 0);
  putCorner(corner, ix + w, iy - 10, 1, 0);
  putCorner(corner, ix + w, iy + h, 1, 1);
  putCorner(corner, ix - 10, iy + h, 0, 1);
  if (panel->closeBox) putCorner(7, ix + w - 10, iy - 10, 0, 0);
  if (panel->title) drawUiPanelTitle(panel, panel->title);
}

void drawUiPanelTitle(t_uiPanel* panel, const wchar* text) {
  if (!text) return;
  t_font f = panel->font;
  // Spacing must be set before the text is measured, or the tab would not match the drawn title. A
  // text 100 px wide gives a tab of 140, 20 px to spare on each side.
  f.setSpacing(-1);
  int tab = int(f.textWidth(text) + 40);
  float ix = float(panel->innerX), iy = float(panel->innerY);
  drawFilledBox(ix + 20, iy - 9 - 32, float(tab), 32, 0, 0);
  t_sprite s;
  if (windowImage(s, 6)) {
    s.setScaleX(float(tab) / 58.0f);
    s.setPos(ix + 20, iy - 44);
    putSprite(s);
  }
  if (windowImage(s, 5)) {
    s.setAlign(1, 1);
    s.setPos(ix + 30, iy - 9);
    putSprite(s);
    // The same end piece, mirrored and aligned by its other side, closes the tab on the right.
    s.setFlipX(1);
    s.setAlign(0, 1);
    s.setPos(ix + 20 + float(tab) - 10, iy - 9);
    putSprite(s);
  }
  f.setColor(0xEDCF43);
  f.setAlignX(2);
  f.setAlignY(1);
  f.setOption(1);
  f.drawText(text, ix + 20 + float(tab / 2), iy - 12);
}

// A panel without a close box reports no click.
bool uiPanelCloseClicked(const t_uiPanel* panel) {
  if (!panel->closeBox) return false;
  return mouseHit(float(panel->innerX + panel->width), float(panel->innerY), 10, 10, false, false);
}

// Both ranges hold the letters in the same order, so one offset is enough: 192 becomes 1040 (А)
// and 255 becomes 1103 (я). Codes outside the range, such as 184 for ё, pass unchanged.
wchar latinToCyrillic(wchar c) { return c >= 192 && c <= 255 ? wchar(c + 848) : c; }
