// Effect-event records of a room. Least body: the list and its recorders; the replay comes with
// the effects.
#include "game/effects/fx_records.h"

#include "engine/core/error.h"

Registro* curRegistro = nullptr;

constexpr int REGISTRO_USED = REGISTRO_SLOTS - 1;

void clearRegistro(Registro* reg) { reg->count = 0; }

void beginRegistro(Registro* reg, int32_t code) {
  if (reg->count >= REGISTRO_USED) return;
  reg->codes[reg->count] = code;
  reg->floatCounts[reg->count] = 0;
  reg->intCounts[reg->count] = 0;
}

void addRegistroFloat(Registro* reg, float value) {
  if (reg->count >= REGISTRO_USED) return;
  int32_t& n = reg->floatCounts[reg->count];
  if (n >= REGISTRO_VALUES) appError("error Registro");
  reg->floats[reg->count][n++] = value;
}

void addRegistroInt(Registro* reg, int32_t value) {
  if (reg->count >= REGISTRO_USED) return;
  int32_t& n = reg->intCounts[reg->count];
  if (n >= REGISTRO_VALUES) appError("error registro");
  reg->ints[reg->count][n++] = value;
}

void endRegistro(Registro* reg) {
  if (reg->count < REGISTRO_USED) reg->count++;
}

void recordFxDebris(Registro* reg, int32_t col, int32_t row, int32_t kind) {
  if (!reg) return;
  beginRegistro(reg, 35);
  addRegistroInt(reg, col);
  addRegistroInt(reg, row);
  addRegistroInt(reg, kind);
  endRegistro(reg);
}

void recordFxDirt(Registro*, int32_t, int32_t, int32_t) {}
