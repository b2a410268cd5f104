// Equipment. Least body: the choice of weapon, body item and ammunition is still to come.
#include "game/characters/equipment.h"

void updateEquipment(bicho*) {}
