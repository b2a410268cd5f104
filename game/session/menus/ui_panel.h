// uiPanel: the framed window of the menus, popups and editor pages, laid out in cells of 10 px,
// with its texts, numbers and sprites placed by cell, and the Cyrillic key mapping of text inputs.
#pragma once

#include <cstdint>

#include "engine/render/font.h"
#include "engine/text/wtext.h"

struct t_sprite;

constexpr int UI_CELL = 10;
constexpr int UI_STRIP_LENGTH = 1000;  // the edge strips of the window images

struct t_uiPanel {
  int32_t closeBox;
  int32_t x, y;
  int32_t width, height;  // inner size in pixels
  int32_t innerX, innerY;
  int32_t columns, rows;
  t_font font;  // the main font's state when the panel was set up
  const wchar* title;
};

void initUiPanel(t_uiPanel* panel);
void setUiPanelSize(t_uiPanel* panel, int columns, int rows);
void setUiPanelPos(t_uiPanel* panel, int x, int y);
// Centres the whole frame in the current view.
void centerUiPanel(t_uiPanel* panel);
int uiPanelCellX(const t_uiPanel* panel, int column);
int uiPanelCellY(const t_uiPanel* panel, int row);
// Converts in place; any pointer may be null.
void uiPanelCellToPixels(const t_uiPanel* panel, int* column, int* row, int* width, int* height);
// Alignment 0 left, 1 right, 2 centred; nothing for a null text.
void drawUiPanelText(t_uiPanel* panel, const wchar* text, int column, int row, int width, int alignment,
                     uint32_t colour);
int drawUiPanelWrappedText(t_uiPanel* panel, const wchar* text, int column, int row, int width, int height,
                           uint32_t colour);
void drawUiPanelNumber(t_uiPanel* panel, int value, int column, int row, int width, int alignment, uint32_t colour);
void drawUiPanelSprite(t_uiPanel* panel, t_sprite& sprite, int column, int row);
// Style 0 or 1: background, edges, corners, close box and title.
void drawUiPanelFrame(t_uiPanel* panel, int style);
void drawUiPanelTitle(t_uiPanel* panel, const wchar* text);
bool uiPanelCloseClicked(const t_uiPanel* panel);
// Windows-1251 letters as typed on a Russian keyboard (192..255) to Cyrillic.
wchar latinToCyrillic(wchar c);
