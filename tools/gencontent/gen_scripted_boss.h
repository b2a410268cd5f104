// The sample map's scripted boss: its types, the stand-in's image set and the map's boss tail
// (gen_scripted_boss.cpp).
#pragma once

#include <cstdint>

struct GenContext;
struct worldMap;

constexpr const char* SCRIPTED_BOSS_TYPE = "jefe guardian hueco";
// The skin the second script turns to: its centre words are left 0.
constexpr int SCRIPTED_BOSS_ANGRY_SKIN = 5;
// The image row of every other skin that stands at the boss's position (its column is 128).
constexpr int32_t SCRIPTED_BOSS_CENTRE_Y = 160;

// The gem's colour in the middle of skin k: skins 1 to 4, the first script's cycle, each their own.
uint32_t scriptedBossGemColour(int k);
// After every other creature type: the inert records up to type index 74, the spell origin's
// stand-in there and the boss type.
void buildScriptedBossTypes();
void writeScriptedBossImages(GenContext& ctx);
// The boss tail that every map is saved with: cleared, or the sample's warden.
void clearScriptedBossTail(worldMap& m);
void buildScriptedBossTail(GenContext& ctx, worldMap& m);
