// What the sprite record (sprite.cpp) and its drawing (sprite_batch.cpp) share inside the render
// layer: the template every sprite starts from and the byte-to-unit colour table. Not for
// callers outside engine/render.
#pragma once

#include <array>

#include "engine/render/sprite.h"

// Built at compile time: lines and colours are drawn before any sprite has been set up.
inline constexpr std::array<float, 256> byteToUnit = [] {
  std::array<float, 256> t{};
  for (int i = 0; i < 256; i++) t[size_t(i)] = float(i) / 255.0f;
  return t;
}();

// The sprite as init and reset make it; built on first use (sprite.cpp).
extern bool templateBuilt;
extern t_sprite spriteTemplate;
void buildSpriteTemplate();
