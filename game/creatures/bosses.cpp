// The boss framework and boss classes 5 to 9 (least body: set-ups that set nothing yet, steps that only log).
#include "game/creatures/bosses.h"

#include "game/creatures/step_calls.h"

void initBodyClass5(bicho*) {}
void initBodyClass6(bicho*) {}
void initBodyClass7(bicho*) {}
void initBodyClass8(bicho*) {}
void initBodyClass9(bicho*) {}

void updateBodyClass5(bicho* b) { recordStepCall(CALL_BODY_CLASS, b, 0, 5); }
void updateBodyClass6(bicho* b) { recordStepCall(CALL_BODY_CLASS, b, 0, 6); }
void updateBodyClass7(bicho* b) { recordStepCall(CALL_BODY_CLASS, b, 0, 7); }
void updateBodyClass8(bicho* b) { recordStepCall(CALL_BODY_CLASS, b, 0, 8); }
void updateBodyClass9(bicho* b) { recordStepCall(CALL_BODY_CLASS, b, 0, 9); }

void hitBodyClass5(bicho*, hitZone*) {}
void hitBodyClass6(bicho*, hitZone*) {}
void hitBodyClass7(bicho*, hitZone*) {}
void hitBodyClass8(bicho*, hitZone*) {}
void hitBodyClass9(bicho*, hitZone*) {}
