// The boss framework and boss classes 5 to 9 (least body: set-ups that set nothing yet).
#include "game/creatures/bosses.h"

void initBodyClass5(bicho*) {}
void initBodyClass6(bicho*) {}
void initBodyClass7(bicho*) {}
void initBodyClass8(bicho*) {}
void initBodyClass9(bicho*) {}
