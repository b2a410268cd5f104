// Status-effect overlays of the creatures: glows at the marked points of the body, spinning
// marks, steam, fires, auras and sparkles, the target mark, and the icons over the head.
#pragma once

#include <cstdint>

struct bichoClient;
struct t_sprite;

// Marker colour of the attachment points of the overlays' glows.
constexpr uint32_t OVERLAY_POINT_COLOUR = 0x90FF00;

// The overlay step of the creature pass, for a visible creature in a main or sense pass.
void drawBichoOverlays(bichoClient* replica);
// Halo and sparkles, in every main pass whether the creature is visible or not.
void drawBichoEffectAuras(bichoClient* replica);
// Icons at the head point (11) of the sprite, drawn with the creature's transparency.
void drawBichoStatusIcons(bichoClient* replica, t_sprite& sprite);
// The sprite whose 0x90FF00 points carry the glows: the body, a jointed body's torso, a snake's
// neck.
t_sprite& overlaySourceSprite(bichoClient* replica);
