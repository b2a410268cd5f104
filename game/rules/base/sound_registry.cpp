#include "game/rules/base/sound_registry.h"

namespace {
void noSoundAt(int, int, int, int, int) {}
int noStep(int, int, int) { return 0; }
void noMusic(int, int, int, int) {}
}  // namespace

t_soundPlayback soundPlayback = {noSoundAt, noStep, noMusic};
