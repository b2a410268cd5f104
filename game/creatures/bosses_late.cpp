// Boss classes 10 to 14 (least body: set-ups that set nothing yet).
#include "game/creatures/bosses_late.h"

void initBodyClass10(bicho*) {}
void initBodyClass11(bicho*) {}
void initBodyClass12(bicho*) {}
void initBodyClass13(bicho*) {}
void initBodyClass14(bicho*) {}
