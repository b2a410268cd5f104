// Boss classes 10 to 14 (least body: set-ups that set nothing yet, steps that only log).
#include "game/creatures/bosses_late.h"

#include "game/creatures/step_calls.h"

// Gives boss classes 10 to 14 their entry points: the set-ups and strikes leave the creature as it
// is, and each step logs the creature.
void initBodyClass10(bicho*) {}
void initBodyClass11(bicho*) {}
void initBodyClass12(bicho*) {}
void initBodyClass13(bicho*) {}
void initBodyClass14(bicho*) {}

// The five steps share CALL_BODY_CLASS, so the last argument, the class number, is what tells them
// apart in the log.
void updateBodyClass10(bicho* b) { recordStepCall(CALL_BODY_CLASS, b, 0, 10); }
void updateBodyClass11(bicho* b) { recordStepCall(CALL_BODY_CLASS, b, 0, 11); }
void updateBodyClass12(bicho* b) { recordStepCall(CALL_BODY_CLASS, b, 0, 12); }
void updateBodyClass13(bicho* b) { recordStepCall(CALL_BODY_CLASS, b, 0, 13); }
void updateBodyClass14(bicho* b) { recordStepCall(CALL_BODY_CLASS, b, 0, 14); }

void hitBodyClass10(bicho*, hitZone*) {}
void hitBodyClass11(bicho*, hitZone*) {}
void hitBodyClass12(bicho*, hitZone*) {}
void hitBodyClass13(bicho*, hitZone*) {}
void hitBodyClass14(bicho*, hitZone*) {}
