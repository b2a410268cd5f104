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

// The boss types of body classes 10 to 14, by class, on image sets "b_boss10" .. "b_boss14"
// (drawn with every mark their animations read), then the creatures they make by name.
constexpr const char* LATE_BOSS_NAMES[5] = {"jefe esqueleto", "jefe guante", "jefe mancha", "jefe cloaca",
                                            "jefe golem"};
void buildLateBossTypes();
// The bolt the skeleton fires and the blob's fixed drops (ids 9018 and 3616 to 3621).
void buildLateBossItems();
void writeLateBossImages(GenContext& ctx);
