// Player characters (least body: there is no character list yet).
#include "game/characters/prota.h"

prota* findProtaById(uint32_t) { return nullptr; }
