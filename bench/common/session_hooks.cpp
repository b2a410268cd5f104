// Linked into every benchmark program: the game's hooks are set before any benchmark runs, as
// the program sets them in initApp.
#include "game/session/shell/session_hooks.h"

namespace {
const bool hooksInstalled = (installSessionHooks(), true);
}  // namespace
