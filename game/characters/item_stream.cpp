// The item stream's bag record. Least body: no record yet.
#include "game/characters/item_stream.h"

int writeBagSync(bag*) { return 0; }
