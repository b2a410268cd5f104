// Humanoid drawing: the renderers of body class 1.
#pragma once

struct bichoClient;

// Movement kind 0 (players and humanoid creatures) and kind 30 (snake bodies). Least bodies
// until the humanoid drawing is built: the update pass advances the replica, the draw passes
// show the type's image.
void drawHumanoid(bichoClient* replica);
void drawHumanoidKind30(bichoClient* replica);
