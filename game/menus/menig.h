// menig: the stacks of menu pages. Least body until the menu stack is built: the current stack
// pointer and its wait-for-release flag, and the menu bar that popups and pages draw.
#pragma once

#include <cstdint>

struct t_menig {
  int32_t waitRelease;  // the input pass waits until no mouse button is held
};
// The stack the menu operations work on; null while none is set.
extern t_menig* curMenig;

// Sets the current stack's wait-for-release flag; nothing without a current stack.
void menigWaitForRelease();

constexpr uint32_t MENU_BAR_TINT = 0xFFD890;

// A horizontal bar of the misc images (x, y its top-left), plain or highlighted with a pulse.
void drawMenuBar(float x, float y, float width, float height, int highlighted, int dimmed, int tinted);
