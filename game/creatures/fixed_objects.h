// Fixed objects, sprite creatures and invisible creatures.
#pragma once

struct bicho;

// Start speeds and timers of a sprite creature (body class 3).
void initBodyClass3(bicho* b);
// The per-frame steps of fixed objects (body class 2) and sprite creatures (body class 3).
// Least bodies: nothing moves yet; each call is logged.
void updateBodyClass2(bicho* b);
void updateBodyClass3(bicho* b);
// A sprite creature freezing: it stops where it is.
void freezeBodyClass3(bicho* b);
