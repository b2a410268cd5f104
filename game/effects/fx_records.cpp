// Effect-event records (least body).
#include "game/effects/fx_records.h"

Registro* curRegistro = nullptr;

void recordFxDirt(Registro*, int32_t, int32_t, int32_t) {}
