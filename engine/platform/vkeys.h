// The one table from the platform's key codes to Windows virtual-key codes. Key bindings in
// "config.cfg" hold virtual-key codes, so this table is a stored format: never renumber it.
#pragma once

// The virtual-key code of an SDL scancode, or 0 when the key has none.
int virtualKeyOfScancode(int scancode);
// The scancode of a virtual-key code (the first one in the table), or 0.
int scancodeOfVirtualKey(int vk);
