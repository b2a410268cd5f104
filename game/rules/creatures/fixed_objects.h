// Fixed objects, sprite creatures and invisible creatures.
#pragma once

struct bicho;

// Start speeds and timers of a sprite creature (body class 3).
void initBodyClass3(bicho* b);
// The per-frame steps of fixed objects (body class 2: the trigger cycle of spikes, springboards
// and machines) and sprite creatures (body class 3: region watch, master, pattern, target
// pickers, contact zone). Both still log their call for the room-pass tests.
void updateBodyClass2(bicho* b);
void updateBodyClass3(bicho* b);
// The target pickers of the chasing patterns 22, 28 and 24: every 2 s (1 s for the homing
// pattern) a point at the hunted creature (classWordsB 0), else a wander point, the own place,
// or (ground hunter) rest.
void pickWanderPoint(bicho* c);
void pickHomingTarget(bicho* c);
void pickGroundTarget(bicho* c);
// A sprite creature freezing: it stops where it is.
void freezeBodyClass3(bicho* b);
