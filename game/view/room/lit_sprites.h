// Lit sprite drawing and shadows: the one way room sprites are put, lit at one, two or four
// points by the room's lights, or as silhouettes stretched away from the nearest lights.
#pragma once

#include <cstdint>

struct t_sprite;
struct lightMap;

// Lighting modes: 0 four corners, 1 the centre, 2 round seen from behind (a barrel), 3 round
// seen from the front (a column), 4 unlit, 5 left edge, 6 right edge, 7 and 8 the left and right
// edge from 8 px down, 9 the bottom edge, 10 the sprite's own colours; 11 and over as 0.
enum : int {
  LIT_CORNERS = 0, LIT_CENTRE = 1, LIT_ROUND_BACK = 2, LIT_ROUND_FRONT = 3, LIT_NONE = 4, LIT_LEFT = 5,
  LIT_RIGHT = 6, LIT_LEFT_LOW = 7, LIT_RIGHT_LOW = 8, LIT_BOTTOM = 9, LIT_OWN_COLOURS = 10,
};

// Draws a sprite with the room lighting; in the silhouette pass it draws its shadows instead,
// in the update pass nothing. The sprite is unchanged afterwards on the lit path.
void drawSpriteLit(lightMap* lm, t_sprite& sprite, int mode);
// Puts a sprite unlit with only the room-wide transparency; nothing in the update pass or the
// silhouette pass.
void drawSpriteShadow(lightMap* lm, t_sprite& sprite);
// The light colour 0xRRGGBB at a room pixel, by point kind (0 all lights, 1 and 3 lights left
// of x only, 2 and 4 lights right of x only).
uint32_t getLightAt(lightMap* lm, int x, int y, int pointKind);
// Corner colours from light colours: a plain white sprite takes them, a coloured one is
// multiplied by them.
void applyLitColours(t_sprite& sprite, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
// The four corner colours set directly (no vertex update).
void setCornerColours(t_sprite& sprite, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
void castSpriteShadows(lightMap* lm, t_sprite& sprite, t_sprite* geometry);
void drawShadowCopies(lightMap* lm, t_sprite& sprite);
