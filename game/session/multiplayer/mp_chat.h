// The chat's sounds.
#pragma once

#include "engine/text/wtext.h"

// A laugh when the text after a name's ": " is "XD" or "LOL" (any case).
void chatSoundEasterEgg(const wchar* text);
