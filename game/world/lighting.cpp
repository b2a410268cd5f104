// Room lighting, pass-through: full light, no light sources, no darkness.
#include "game/world/lighting.h"

#include <cstdio>
#include <cstring>

#include "engine/core/alloc.h"

lightMap* roomLight = nullptr;
uint32_t lightingOn = 0;
uint32_t litSpritesOn = 0;

void initAlphaList(alphaList* list, const char* label, int capacity) {
  std::memset(list, 0, sizeof(*list));
  std::snprintf(list->label, sizeof list->label, "%s", label);
  // At least 1, because addToAlphaList grows by doubling and 0 would stay 0.
  list->capacity = capacity > 0 ? capacity : 1;
  list->sprites = pallocArray<t_sprite>(list->capacity, list->label);
  list->lit = pallocArray<uint8_t>(list->capacity, list->label);
}

void freeAlphaList(alphaList* list) {
  if (list->sprites) pfree2(list->sprites, 0x3112);
  if (list->lit) pfree2(list->lit, 0x3113);
  list->sprites = nullptr;
  list->lit = nullptr;
  list->count = list->capacity = 0;
}

// Keeps both arrays and their capacity, so refilling the list needs no new allocation.
void clearAlphaList(alphaList* list) { list->count = 0; }

void addToAlphaList(alphaList* list, const t_sprite& sprite, int lit) {
  // A zeroed or freed list gets its arrays on first use.
  if (!list->sprites) initAlphaList(list, "static spr list", 64);
  // Sprites and lit flags share one index, so both arrays grow together, for example from 64 to
  // 128. The sprite argument must not point into this list: growing frees the old array before the
  // sprite is copied.
  if (list->count >= list->capacity) {
    int grown = list->capacity * 2;
    t_sprite* sprites = pallocArray<t_sprite>(grown, list->label);
    uint8_t* flags = pallocArray<uint8_t>(grown, list->label);
    std::memcpy(sprites, list->sprites, sizeof(t_sprite) * size_t(list->count));
    std::memcpy(flags, list->lit, size_t(list->count));
    pfree2(list->sprites, 0x3114);
    pfree2(list->lit, 0x3115);
    list->sprites = sprites;
    list->lit = flags;
    list->capacity = grown;
  }
  list->sprites[list->count] = sprite;
  list->lit[list->count] = uint8_t(lit);
  list->count++;
}

void drawAlphaList(alphaList* list) {
  // Draws in the order of adding; the lit flags are not consulted.
  for (int i = 0; i < list->count; i++) putSprite(list->sprites[i]);
}

void initStaticAlphas(lightMap* light) { resetRoomLighting(light); }
void resetRoomLighting(lightMap* light) {
  std::memset(light, 0, sizeof(*light));
  // Set after the wipe, which would otherwise clear it.
  light->enabled = 1;
}
void beginLightFrame(lightMap*) {}
void updateLights(lightMap*) {}
void buildLightMap(lightMap*) {}
void fadeLightMap(lightMap*) {}
void drawStaticAlphaLayer(lightMap*) {}
// White at full strength wherever it is asked, so tinting by it changes nothing.
uint32_t getLightAt(lightMap*, float, float) { return 0xFFFFFF; }
// Registers no light, so the caller always gets null.
void* addLight(lightMap*, float, float, int, float, float, uint32_t, int, int) { return nullptr; }
