// Fixed objects, sprite creatures and invisible creatures (least bodies).
#include "game/creatures/fixed_objects.h"

#include "game/creatures/bicho.h"

#include "game/creatures/step_calls.h"

void initBodyClass3(bicho*) {}
void updateBodyClass2(bicho* b) { recordStepCall(CALL_BODY_CLASS, b, 0, 2); }
void updateBodyClass3(bicho* b) { recordStepCall(CALL_BODY_CLASS, b, 0, 3); }

void freezeBodyClass3(bicho* b) { b->vx = b->vy = 0; }
