// The humanoid body: set-up, damage, picking up and the player state messages.
#pragma once

struct bicho;

// The humanoid set-up that initBicho runs for body class 1.
void initHumanoidBicho(bicho* b);
