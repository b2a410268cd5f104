// Room lighting: the light object of the view with its light lists, the light grid over the
// room and its darkness layer, and the static sprite lists drawn through it.
#pragma once

#include <cstdint>

#include "engine/render/sprite.h"

struct roomTerrain;

constexpr int LIGHT_LIST_MAX = 32;       // lights addLight takes into one list per frame
constexpr int LIGHT_RECORDS_MAX = 64;    // records of each list (the combined list holds both)
constexpr int LIGHT_REGIONS = 256;       // one entry for every value of the region byte
constexpr int LIGHT_GRID_COLS = 64;
constexpr int LIGHT_GRID_ROWS = 32;
constexpr int LIGHT_CACHE_W = 1009;      // room pixels x 0..1008
constexpr int LIGHT_CACHE_H = 497;       // room pixels y 0..496
constexpr int DARKNESS_COLS = 63;
constexpr int DARKNESS_ROWS = 31;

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
// Appends a copy of the sprite (vertices brought up to date); a sprite whose four corners are
// fully transparent is not kept. The list grows by 32 when full.
void addToAlphaList(alphaList* list, const t_sprite& sprite, int lit);
// Puts the sprites in order; lit ones take their corner colours from getLightAt. With
// underDarkness, a sprite that the frame's darkness layer will cover in solid black is left out
// (it could not be seen): only for the room's layers drawn before that layer.
void drawAlphaList(alphaList* list, bool underDarkness = false);

struct light {
  float x, y;
  uint32_t region;   // region under (x, y) when added, 0 none
  int32_t radius;
  int32_t value;     // the caller's second radius, kept with the light
  uint32_t colour;
  uint32_t kind;     // 0 boxed, 1 boxed and stopped by walls, 2 region-bound, 3 sprites only
  uint32_t list;     // 1 when added to the static list
  float noShadow;    // non-zero: casts no shadows
  uint32_t flag;     // non-zero: its shadows waver
};

struct lightList {
  light records[LIGHT_RECORDS_MAX];
  int32_t count;
};

struct lightMap {
  // Colour of each room pixel this frame (index x * 497 + y), 0 not computed yet, else the
  // colour with its top byte 0xFF. Shared by every light object (cleared each frame).
  uint32_t* cache;
  int32_t enabled;
  float shadowStrength;
  // The shadows of the last silhouette drawing, for reuseShadow.
  int32_t reuseShadow, shadowsDone;
  float shadowTransparency[2], shadowSkew[2];
  int32_t shadowOn[2];
  // The corner colours of the last lit sprite, for reuseLight.
  int32_t reuseLight;
  uint32_t lastColours[4];
  uint32_t fullBright;
  float creatureTransparency;  // 0 opaque .. 1 lit sprites not drawn
  int32_t measure;             // lit sprites computed but not put
  int32_t secondShadow;        // set per creature by the creature pass
  const light* current;
  int32_t currentCount;
  lightList dynamicLights, staticLights, combined, snapshot;
  int32_t regionMinX[LIGHT_REGIONS], regionMaxX[LIGHT_REGIONS], regionLights[LIGHT_REGIONS];
  float target[LIGHT_GRID_COLS * LIGHT_GRID_ROWS];  // column-major, c * 32 + j
  float shown[LIGHT_GRID_COLS * LIGHT_GRID_ROWS];
  uint32_t creatureTint;  // non-zero: lit sprites drawn in this colour, unlit
  float staticGrid[LIGHT_GRID_COLS * LIGHT_GRID_ROWS];
  uint32_t cacheFills, cacheHits;
  // Set when the room's terrain changed since the static grid was built (a door opened).
  int32_t staticStale;
  uint32_t staticRebuilds;  // how often the static grid was rebuilt
};

// The light object the view draws through (the game view's own).
extern lightMap* roomLight;
// 1 while the room drawing lights its sprites; the loading thread turns both on.
extern uint32_t lightingOn;
extern uint32_t litSpritesOn;

void initLight(light* l, float x, float y, uint32_t kind, int32_t radius, int32_t value, uint32_t colour,
               uint32_t list, uint32_t flag);
// Null (nothing added) when the list already holds 32 lights, when the radius is below 1 or
// the position is not finite.
light* addLight(lightMap* lm, float x, float y, int kind, float radius, float value, uint32_t colour, int list,
                int flag);
// At start-up: clears the object and builds the darkness layer (once per process).
void initStaticAlphas(lightMap* lm);
// When the display is set up for a room: grids and lists cleared.
void clearLights(lightMap* lm);
void beginLightFrame(lightMap* lm);
void updateLights(lightMap* lm);
void buildLightMap(lightMap* lm, const roomTerrain* terrain);
void fadeLightMap(lightMap* lm);
void rebuildStaticLight(lightMap* lm);
void drawStaticAlphaLayer(lightMap* lm);
// Whether the darkness layer, as drawStaticAlphaLayer will draw it from the grid shown now,
// paints every pixel of the sprite's quad solid black: each of its 16 x 16 cells the quad
// touches is drawn with all four corners fully dark.
bool hiddenUnderDarkness(const lightMap* lm, const t_sprite& s);
void addLightToGrid(lightMap* lm, const light& l, const roomTerrain* terrain);
void addLightToGridOccluded(lightMap* lm, const light& l, int stopAtWalls);
// Builds the darkness layer when the view is declared and it was not built yet.
void buildDarkness();
// The darkness layer's quads (63 x 31, index c * 31 + j), built by initStaticAlphas.
alphaList* darknessLayer();

inline float gridAt(const float* grid, int c, int j) { return grid[c * LIGHT_GRID_ROWS + j]; }
