// Room lighting: the light object of the view, its light lists and the static sprite lists
// drawn through it. Pass-through until the lighting is built: everything at full light.
#pragma once

#include <cstdint>

#include "engine/render/sprite.h"

constexpr int LIGHT_LIST_MAX = 32;

// A static list of sprites prepared once per room and drawn every frame.
struct alphaList {
  t_sprite* sprites;
  uint8_t* lit;
  int32_t count;
  int32_t capacity;
  char label[48];
};
void initAlphaList(alphaList* list, const char* label, int capacity);
void freeAlphaList(alphaList* list);
void clearAlphaList(alphaList* list);
// Appends a copy of the sprite; the list grows by its own capacity when full.
void addToAlphaList(alphaList* list, const t_sprite& sprite, int lit);
void drawAlphaList(alphaList* list);

struct lightMap {
  int32_t enabled;
  uint32_t creatureTint;
  float creatureTransparency;  // 0 opaque .. 1 not drawn
  int32_t measure, reuseLight, reuseShadow, secondShadow;
};
// The light object the view draws through (the game view's own).
extern lightMap* roomLight;
// 1 while the room drawing lights its sprites; the loading thread turns both on.
extern uint32_t lightingOn;
extern uint32_t litSpritesOn;

void initStaticAlphas(lightMap* light);
void resetRoomLighting(lightMap* light);
void beginLightFrame(lightMap* light);
void updateLights(lightMap* light);
void buildLightMap(lightMap* light);
void fadeLightMap(lightMap* light);
void drawStaticAlphaLayer(lightMap* light);
// Full light everywhere.
uint32_t getLightAt(lightMap* light, float x, float y);
// Adds nothing while the lights are not built; null like a full list.
void* addLight(lightMap* light, float x, float y, int kind, float radius, float value, uint32_t colour,
               int list, int flag);
