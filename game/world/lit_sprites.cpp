// Lit sprites, pass-through: every corner at full light; the creature transparency of the
// light object still applies.
#include "game/world/lit_sprites.h"

#include "engine/render/sprite.h"
#include "game/world/lighting.h"
#include "game/world/room_draw.h"

static void putThroughLight(lightMap* light, t_sprite& sprite) {
  if (roomUpdatePass || silhouettePass) return;
  float t = light ? light->creatureTransparency : 0.0f;
  if (t >= 1.0f) return;
  if (t <= 0.0f) {
    putSprite(sprite);
    return;
  }
  float saved[4];
  for (int i = 0; i < 4; i++) {
    saved[i] = sprite.opacity[i];
    sprite.opacity[i] = sprite.opacity[i] * (1.0f - t);
  }
  putSprite(sprite);
  for (int i = 0; i < 4; i++) sprite.opacity[i] = saved[i];
}

void drawSpriteLit(lightMap* light, t_sprite& sprite, int) { putThroughLight(light, sprite); }
void drawSpriteShadow(lightMap* light, t_sprite& sprite) { putThroughLight(light, sprite); }
