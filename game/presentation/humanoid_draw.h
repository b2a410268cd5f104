// Humanoid drawing: the renderers of body class 1.
#pragma once

struct bichoClient;

// Movement kind 0 (players and humanoid creatures) and kind 30 (snake bodies). The update pass
// advances and poses the replica; the draw passes show a body of one sprite as posed, and the
// type's image for jointed and snake bodies until their drawing is built.
void drawHumanoid(bichoClient* replica);
void drawHumanoidKind30(bichoClient* replica);
