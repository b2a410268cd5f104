// Sprite emitters: the marker points of an image (the first colour list of its record) turned
// into glows and particles where the sprite is drawn, by marker colour.
#pragma once

#include <cstdint>

struct t_sprite;

// The owner's state 116 puts the fire markers out; callers without a state pass 0.
constexpr int32_t EMITTER_OWNER_FROZEN = 116;
// The one marker colour a caller can switch off through exclude.
constexpr uint32_t EMITTER_EXCLUDABLE = 0xD71818;

// Glows at the sprite's markers; nothing in the update or silhouette pass.
void drawEmitterGlows(int32_t ownerState, t_sprite& sprite, int32_t unused);
// Particles at the sprite's markers; colour tints the markers that take one (0: their own).
void drawEmitterParticles(int32_t ownerState, t_sprite& sprite, uint32_t colour, uint32_t exclude);
