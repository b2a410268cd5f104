// Effect-event records of a room. Least body: the list and its recorders; the replay comes with
// the effects.
#include "game/effects/fx_records.h"

#include <initializer_list>

#include "engine/core/error.h"
#include "game/creatures/bicho_types.h"

// Builds a room's list of effect events, each a numeric code with up to eight floats and eight
// integers kept in separate arrays. An event is written in three steps into the slot at count:
// beginRegistro sets the code and empties the slot, the add functions append values, and
// endRegistro makes it part of the list. The recordFx functions wrap these steps and do nothing
// for a null list. An event's layout is its code, the array each value goes to and the position
// there, so whatever reads the list depends on all three.
Registro* curRegistro = nullptr;

// count stops at 63, so reg->count is still a valid index into the 64-entry arrays when the list
// is full.
constexpr int REGISTRO_USED = REGISTRO_SLOTS - 1;

// Only count is reset. Old codes and values stay in the arrays until beginRegistro reuses their
// slot.
void clearRegistro(Registro* reg) { reg->count = 0; }

// Prepares the slot at count without claiming it, so a second begin before endRegistro overwrites
// the first. Both counters must be zeroed here because the slot may still hold those of an event
// from before clearRegistro. Unlike the recordFx functions, these basic steps need a non-null
// list.
void beginRegistro(Registro* reg, int32_t code) {
  // The add functions and endRegistro make the same test. Since count moves only in endRegistro,
  // an event that meets a full list is dropped whole, never stored in part.
  if (reg->count >= REGISTRO_USED) return;
  reg->codes[reg->count] = code;
  reg->floatCounts[reg->count] = 0;
  reg->intCounts[reg->count] = 0;
}

void addRegistroFloat(Registro* reg, float value) {
  if (reg->count >= REGISTRO_USED) return;
  // A reference, so that n++ below also advances the count stored in the slot.
  int32_t& n = reg->floatCounts[reg->count];
  // Valid positions are 0 to 7, so the test has to come before the write; the ninth float of one
  // event goes to appError.
  if (n >= REGISTRO_VALUES) appError("error Registro");
  reg->floats[reg->count][n++] = value;
}

// Integers have their own counter, so the order between floats and integers is not kept, only the
// order within each kind.
void addRegistroInt(Registro* reg, int32_t value) {
  if (reg->count >= REGISTRO_USED) return;
  int32_t& n = reg->intCounts[reg->count];
  if (n >= REGISTRO_VALUES) appError("error registro");
  reg->ints[reg->count][n++] = value;
}

// Until this runs the event is not counted, and the next beginRegistro would reuse its slot.
void endRegistro(Registro* reg) {
  if (reg->count < REGISTRO_USED) reg->count++;
}

// Records an event made of integers only. The null test lets callers pass curRegistro while no
// room is being stepped. n may be at most REGISTRO_VALUES.
static void recordInts(Registro* reg, int32_t code, const int32_t* values, int n) {
  if (!reg) return;
  beginRegistro(reg, code);
  for (int i = 0; i < n; i++) addRegistroInt(reg, values[i]);
  endRegistro(reg);
}

void recordFxDebris(Registro* reg, int32_t col, int32_t row, int32_t kind) {
  const int32_t v[] = {col, row, kind};
  recordInts(reg, 35, v, 3);
}

void recordFxDirt(Registro* reg, int32_t x, int32_t y, int32_t value) {
  const int32_t v[] = {x, y, value};
  recordInts(reg, 61, v, 3);
}

void recordFxFloatingText(Registro* reg, int32_t line, int32_t x, int32_t y, uint32_t colour) {
  // The cast keeps the colour's 32 bits, so converting the stored integer back to uint32_t
  // restores it.
  const int32_t v[] = {line, x, y, int32_t(colour)};
  recordInts(reg, 57, v, 4);
}

void recordFxGlint(Registro* reg, int32_t x, int32_t y) {
  const int32_t v[] = {x, y};
  recordInts(reg, 65, v, 2);
}

void recordFxOrbRow(Registro* reg, int32_t a, int32_t b, int32_t c) {
  const int32_t v[] = {a, b, c};
  recordInts(reg, 69, v, 3);
}

void recordFxOrbBurst(Registro* reg, int32_t a, int32_t b, int32_t c) {
  const int32_t v[] = {a, b, c};
  recordInts(reg, 71, v, 3);
}

void recordFxLocalBurst(Registro* reg, int32_t a, int32_t b, int32_t c, int32_t d) {
  const int32_t v[] = {a, b, c, d};
  recordInts(reg, 77, v, 4);
}

static void recordFloats(Registro* reg, int32_t code, const float* values, int n) {
  if (!reg) return;
  beginRegistro(reg, code);
  for (int i = 0; i < n; i++) addRegistroFloat(reg, values[i]);
  endRegistro(reg);
}

// The colour travels among the floats. A float holds integers up to 2^24 exactly, so 0xFFFFFF
// (16777215) survives, but a value using the top byte could be rounded.
void recordFxLight(Registro* reg, float x, float y, float seconds, float colour, float radius) {
  const float v[] = {x, y, seconds, colour, radius};
  recordFloats(reg, 21, v, 5);
}

void recordFxShard(Registro* reg, float x, float y, float vx, float vy, float ax, float ay) {
  const float v[] = {x, y, vx, vy, ax, ay};
  recordFloats(reg, 8, v, 6);
}

void recordFxFireBurst(Registro* reg, float x, float y) {
  const float v[] = {x, y};
  recordFloats(reg, 4, v, 2);
}

void recordFxLaunchGlow(Registro* reg, float x, float y, int32_t direction) {
  if (!reg) return;
  beginRegistro(reg, 24);
  addRegistroFloat(reg, x);
  addRegistroFloat(reg, y);
  addRegistroInt(reg, direction);
  endRegistro(reg);
}

static void recordPoint(Registro* reg, int32_t code, float x, float y) {
  const float v[] = {x, y};
  recordFloats(reg, code, v, 2);
}

void recordFxImpactViolet(Registro* reg, float x, float y) { recordPoint(reg, 1, x, y); }
void recordFxImpactFire(Registro* reg, float x, float y) { recordPoint(reg, 2, x, y); }
void recordFxImpactIce(Registro* reg, float x, float y) { recordPoint(reg, 3, x, y); }
void recordFxImpactFlash(Registro* reg, float x, float y) { recordPoint(reg, 6, x, y); }
void recordFxSparkViolet(Registro* reg, float x, float y) { recordPoint(reg, 37, x, y); }
void recordFxSparkRed(Registro* reg, float x, float y) { recordPoint(reg, 38, x, y); }
void recordFxSparkBlue(Registro* reg, float x, float y) { recordPoint(reg, 39, x, y); }
void recordFxExplosion(Registro* reg, float x, float y) { recordPoint(reg, 23, x, y); }
void recordFxScreenShake(Registro* reg, float x, float y) { recordPoint(reg, 49, x, y); }

// The stored order differs from the parameters: the floats are x, y, delay, size, and the colour
// stands alone as integer 0.
void recordFxRing(Registro* reg, float x, float y, float delay, uint32_t colour, float size) {
  if (!reg) return;
  beginRegistro(reg, 30);
  addRegistroFloat(reg, x);
  addRegistroFloat(reg, y);
  addRegistroFloat(reg, delay);
  addRegistroFloat(reg, size);
  addRegistroInt(reg, int32_t(colour));
  endRegistro(reg);
}

// Records an event with both kinds of value. Each list keeps its own order and may hold at most
// eight entries.
static void recordMixed(Registro* reg, int32_t code, std::initializer_list<float> f,
                        std::initializer_list<int32_t> i) {
  if (!reg) return;
  beginRegistro(reg, code);
  for (float v : f) addRegistroFloat(reg, v);
  for (int32_t v : i) addRegistroInt(reg, v);
  endRegistro(reg);
}

void recordFxFloatingNumber(Registro* reg, float x, float y, int32_t value, int32_t step, int32_t style,
                            float delay) {
  recordMixed(reg, 25, {x, y, delay}, {value, step, style});
}

// The colour leaves its place between y and sx: the floats become x, y, sx, sy, delay and the
// colour is integer 0.
void recordFxPuff(Registro* reg, float x, float y, uint32_t colour, float sx, float sy, float delay) {
  recordMixed(reg, 7, {x, y, sx, sy, delay}, {int32_t(colour)});
}

// scale is the third float although it follows the colours in the parameters; typeIndex is the
// fourth integer.
void recordFxSplash(Registro* reg, float x, float y, int32_t image, int32_t chunkColour, int32_t cloudColour,
                    float scale, int32_t typeIndex) {
  recordMixed(reg, 22, {x, y, scale}, {image, chunkColour, cloudColour, typeIndex});
}

void recordFxBodyParts(Registro* reg, float x, float y, int32_t typeIndex, int32_t direction) {
  recordMixed(reg, 76, {x, y}, {typeIndex, direction});
}
void recordFxSlashSweep(Registro*, int32_t, int32_t, int32_t, uint32_t) {}
void recordFxLevelUp(Registro* reg, uint32_t bichoId) {
  const int32_t v[] = {int32_t(bichoId)};
  recordInts(reg, 29, v, 1);
}
// This overload takes the value before the position. A value of 50 at (10, 20) in style 5 is
// stored as floats 10, 20, 0 and integers 50, 50, 5.
void recordFxFloatingNumber(Registro* reg, int32_t value, int32_t x, int32_t y, int32_t style) {
  recordFxFloatingNumber(reg, float(x), float(y), value, value, style, 0.0f);
}

void recordFxBichoSparkle(Registro* reg, uint32_t bichoId, uint32_t colour) {
  const int32_t v[] = {int32_t(bichoId), int32_t(colour)};
  recordInts(reg, 9, v, 2);
}

// The middle of the type's hit box in y relative to the feet, halved toward zero.
static int32_t hitBoxMiddle(const bichoType* type) {
  // The zeros are the answer for a null type, which gives a middle of 0.
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  // Asking for the box at (0, 0) makes the edges offsets, so the result can be added to any
  // position later.
  if (type) bichoTypeHitBox(type, 0, 0, &left, &top, &right, &bottom);
  // Integer division drops the fraction: a top of -41 and a bottom of 0 give -20, not -21.
  return (top + bottom) / 2;
}

// The middle is worked out now, so the event carries a plain height and its reader needs no
// creature type. The integers are id, height, colour.
void recordFxBichoAuraSpin(Registro* reg, uint32_t bichoId, const bichoType* type, uint32_t colour) {
  const int32_t v[] = {int32_t(bichoId), hitBoxMiddle(type), int32_t(colour)};
  recordInts(reg, 11, v, 3);
}

// Same layout as the spinning aura; only the event code tells them apart.
void recordFxBichoAura(Registro* reg, uint32_t bichoId, const bichoType* type, uint32_t colour) {
  const int32_t v[] = {int32_t(bichoId), hitBoxMiddle(type), int32_t(colour)};
  recordInts(reg, 64, v, 3);
}

// This and the five hit visuals below share one layout, floats x, y and integers id, colour, and
// differ only in the code.
void recordFxBichoFlash(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour) {
  recordMixed(reg, 31, {x, y}, {int32_t(bichoId), int32_t(colour)});
}
void recordFxHitRings(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour) {
  recordMixed(reg, 15, {x, y}, {int32_t(bichoId), int32_t(colour)});
}
void recordFxHitGlowSpin(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour) {
  recordMixed(reg, 16, {x, y}, {int32_t(bichoId), int32_t(colour)});
}
void recordFxHitStars(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour) {
  recordMixed(reg, 17, {x, y}, {int32_t(bichoId), int32_t(colour)});
}
void recordFxHitGlows(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour) {
  recordMixed(reg, 18, {x, y}, {int32_t(bichoId), int32_t(colour)});
}
void recordFxHitSparks(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour) {
  recordMixed(reg, 51, {x, y}, {int32_t(bichoId), int32_t(colour)});
}

void recordFxSpiral(Registro* reg, uint32_t bichoId, uint32_t colour) {
  const int32_t v[] = {int32_t(bichoId), int32_t(colour)};
  recordInts(reg, 44, v, 2);
}
void recordFxStarBurst(Registro* reg, int32_t x, int32_t y) {
  const int32_t v[] = {x, y};
  recordInts(reg, 50, v, 2);
}
void recordFxBichoBlueSparks(Registro* reg, uint32_t bichoId) {
  const int32_t v[] = {int32_t(bichoId)};
  recordInts(reg, 58, v, 1);
}
void recordFxBichoGoldRing(Registro* reg, int32_t x, int32_t y, uint32_t bichoId) {
  const int32_t v[] = {x, y, int32_t(bichoId)};
  recordInts(reg, 62, v, 3);
}
void recordFxGreenBurst(Registro* reg, int32_t x, int32_t y) {
  const int32_t v[] = {x, y};
  recordInts(reg, 63, v, 2);
}
void recordFxRingBurst(Registro* reg, int32_t x, int32_t y, int32_t colourSet) {
  const int32_t v[] = {x, y, colourSet};
  recordInts(reg, 66, v, 3);
}
// Five integers, the longest integer event here; limitX is stored before startX.
void recordFxSlashSweepWide(Registro* reg, int32_t limitX, int32_t startX, int32_t y, int32_t direction,
                            uint32_t colour) {
  const int32_t v[] = {limitX, startX, y, direction, int32_t(colour)};
  recordInts(reg, 74, v, 5);
}
void recordFxSmokeColumn(Registro* reg, int32_t x, int32_t y, int32_t value) {
  const int32_t v[] = {x, y, value};
  recordInts(reg, 75, v, 3);
}

void recordFxBichoTypeBurst(Registro* reg, float x, float y, int32_t kind, int32_t typeIndex, int32_t direction) {
  recordMixed(reg, 40, {x, y}, {kind, typeIndex, direction});
}

// scale moves up to the third float, and the integers are count, colour, flag.
void recordFxChunks(Registro* reg, float x, float y, int32_t count, uint32_t colour, float scale, int32_t flag) {
  recordMixed(reg, 41, {x, y, scale}, {count, int32_t(colour), flag});
}
