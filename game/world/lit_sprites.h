// Lit sprite drawing and shadows: the one way room sprites are put. Pass-through until the
// lighting is built: sprites at full light, no shadows.
#pragma once

struct t_sprite;
struct lightMap;

// Draws a sprite with the room lighting (nothing in the update pass or the silhouette pass).
void drawSpriteLit(lightMap* light, t_sprite& sprite, int mode);
// Draws a sprite through the light object without lighting it.
void drawSpriteShadow(lightMap* light, t_sprite& sprite);
