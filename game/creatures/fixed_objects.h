// Fixed objects, sprite creatures and invisible creatures.
#pragma once

struct bicho;

// Start speeds and timers of a sprite creature (body class 3).
void initBodyClass3(bicho* b);
