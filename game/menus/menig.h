// menig: the stacks of menu pages. Least body until the menu stack is built: the current stack
// pointer and its wait-for-release flag, and the menu bar that popups and pages draw.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

constexpr int MENIG_TEXT_FIELD_MAX = 128;  // characters of a page's text field

struct t_menig {
  int32_t waitRelease;  // the input pass waits until no mouse button is held
  // Least body of the stack until the menus are built: whether it is open, where, the type of
  // its one page (0 none) and that page's text field.
  int32_t open;
  int32_t x, y;
  int32_t pageType;
  int32_t afterPages;  // the word after the pages, set by the stack's owner
  wchar text[MENIG_TEXT_FIELD_MAX + 1];
};
// The stack the menu operations work on; null while none is set.
extern t_menig* curMenig;

// Sets the current stack's wait-for-release flag; nothing without a current stack.
void menigWaitForRelease();

constexpr uint32_t MENU_BAR_TINT = 0xFFD890;

// A horizontal bar of the misc images (x, y its top-left), plain or highlighted with a pulse.
void drawMenuBar(float x, float y, float width, float height, int highlighted, int dimmed, int tinted);

// Opens the stack at (x, y) with its root page.
void menigOpen(t_menig* m, int x, int y);
// Closes the top page (the root page on a fresh stack).
void menigClosePage(t_menig* m);
// Opens a page of the given type over the stack; its text field starts empty.
void menigOpenPage(t_menig* m, int pageType);
// One frame of the stack's input. Least body: nothing is typed into the pages yet.
void menigUpdate(t_menig* m);
// Draws the stack's pages. Least body: draws nothing yet.
void menigDraw(t_menig* m);
