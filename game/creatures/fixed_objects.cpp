// Fixed objects, sprite creatures and invisible creatures (least body).
#include "game/creatures/fixed_objects.h"

void initBodyClass3(bicho*) {}
