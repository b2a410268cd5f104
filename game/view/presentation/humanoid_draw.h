// Humanoid drawing: the renderers of body class 1 and the drawing of one body layer.
#pragma once

struct bichoClient;
struct t_sprite;

// Movement kind 0 (players and humanoid creatures, with or without a jointed body) and kind
// 30 (snake bodies). The update pass advances and poses the replica; the shadow, main and
// sense passes draw the sprites the pose prepared, with the held items and their glows.
void drawHumanoid(bichoClient* replica);
// Whether a player's body blinks red: the few seconds after a strike in which it cannot be hurt.
bool blinksRed(const bichoClient* replica);
void drawHumanoidKind30(bichoClient* replica);
// One body layer lit, its colour mask over it in the body's tint, then its emitter particles.
void drawHumanoidLayer(bichoClient* replica, t_sprite& sprite, int lightingMode);
