// The sample bosses, their minions and missiles and the bell that wakes them (gen_bosses.cpp).
#pragma once

struct GenContext;

// The bell's index in the sample sai table.
constexpr int BOSS_BELL_SAI = 9;
// The boss types of body classes 5 to 9 ("jefe yelmo", "jefe gusano", "jefe caminante",
// "jefe raiz", "jefe burbuja") with their image sets, then the creatures they make by name.
void buildBossTypes();
// The homing missiles the bosses throw.
void buildBossItems();
void buildBellSai();
void writeBossImages(GenContext& ctx);
