// The rules' side of sound: what a rule asks to be played. The view's sound code fills the
// playback record; without it (the rules alone) nothing plays.
#pragma once

struct t_soundPlayback {
  void (*playSoundAt)(int soundId, int x, int y, int range, int tag);
  int (*playStepSound)(int variant, int x, int y);
  void (*playMusic)(int track, int loops, int fade, int priority);
};
extern t_soundPlayback soundPlayback;
