// The sample bosses, their minions and missiles and the bell that wakes them (gen_bosses.cpp).
#pragma once

#include <cstdint>

struct GenContext;
struct bichoType;

// A new sample creature type appended to the table: one frame, centred on its feet, AI modes 5.
bichoType& addBicho(const char* name, int32_t bodyClass, int32_t moveType, int32_t set, int32_t image);

// The bell's index in the sample sai table.
constexpr int BOSS_BELL_SAI = 9;
// The boss types of body classes 5 to 9 ("jefe yelmo", "jefe gusano", "jefe caminante",
// "jefe raiz", "jefe burbuja") with their image sets, then the creatures they make by name.
void buildBossTypes();
// The homing missiles the bosses throw.
void buildBossItems();
void buildBellSai();
void writeBossImages(GenContext& ctx);
