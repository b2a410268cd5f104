// Virtual gamepads for tests: attached before the pad is opened, driven through SDL.
#pragma once

// Attaches a virtual joystick; returns its device index, or -1.
int attachVirtualPad(int axes, int buttons, int hats);
// Values take effect at the next pad update. The pad must be the open one.
void setVirtualPadAxis(int axis, int value);
void setVirtualPadButton(int button, int pressed);
void setVirtualPadHat(int hat, int bits);
