// The creature draw loop: every replica advanced in the update pass and drawn in the shadow,
// main and sense passes by its body class; the players' name tags.
#pragma once

#include <cstdint>

struct bichoClient;
struct roomDisplay;

// One pass over the display's replicas in list order; layer 0 or 2 selects the creatures of
// the main and sense passes.
void drawRoomBichos(roomDisplay& display, int layer);
// Players' names above their bodies (multiplayer only).
void drawPlayerNameTags(roomDisplay& display);
// 2 for creatures drawn in front of the tiles, else 0.
int bichoLayer(const bichoClient* replica);
// The transparency the loop gives a replica this pass (0 opaque .. 1 not drawn).
float bichoTransparency(const bichoClient* replica);
// What a body class without its renderer shows: image imageIndex of the type's image set,
// standing at the feet, facing its way. Nothing in the update pass.
void drawReplicaLeastBody(bichoClient* replica);

// The creatures the main pass drew since the view log last took them: type name and place in
// room pixels (the log's viewport and camera put them on screen).
constexpr int DRAWN_CREATURE_MAX = 16;
struct drawnCreatures {
  int32_t count;
  const char* names[DRAWN_CREATURE_MAX];
  int32_t x[DRAWN_CREATURE_MAX], y[DRAWN_CREATURE_MAX];
};
extern drawnCreatures drawnCreatureLog;
