// Virtual joysticks through SDL's virtual joystick driver, driven on the pad the game opened.
#include "engine/platform/virtual_pad.h"

#include <SDL2/SDL.h>

#include "engine/platform/window.h"

int attachVirtualPad(int axes, int buttons, int hats) {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return -1;
  return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
}

static SDL_Joystick* openPad() { return static_cast<SDL_Joystick*>(gameWindow.input.padHandle); }

void setVirtualPadAxis(int axis, int value) {
  if (openPad()) SDL_JoystickSetVirtualAxis(openPad(), axis, Sint16(value));
}
void setVirtualPadButton(int button, int pressed) {
  if (openPad()) SDL_JoystickSetVirtualButton(openPad(), button, Uint8(pressed));
}
void setVirtualPadHat(int hat, int bits) {
  if (openPad()) SDL_JoystickSetVirtualHat(openPad(), hat, Uint8(bits));
}
