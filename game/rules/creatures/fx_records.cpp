// Effect-event records of a room: the list, its recorders and its writer.
#include "game/rules/creatures/fx_records.h"

#include <initializer_list>

#include "engine/core/error.h"
#include "engine/core/utils.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/stream/sync_buffer.h"

// Collects the visual effects of a room as coded records in a fixed list and writes them to the
// current sync stream. Each recorder passes its code and values through record, which opens a
// slot, adds floats and integers and closes it. The slot at index count is the open one, and only
// closing it advances count, so the writer sees finished records alone. A full list drops further
// events silently. The code and the order of values in each recorder form a contract with the
// replay, so both sides must change together.
Registro* curRegistro = nullptr;

// Resetting count is enough: old values stay in the arrays, but beginRegistro zeroes a slot's
// value counts when it is used again.
void clearRegistro(Registro* reg) {
  if (reg) reg->count = 0;
}

// Does not advance count, so a second begin without an end between them starts the same slot
// afresh.
void beginRegistro(Registro* reg, int32_t code) {
  if (!reg || reg->count >= REGISTRO_USED) return;
  reg->codes[reg->count] = code;
  reg->floatCounts[reg->count] = 0;
  reg->intCounts[reg->count] = 0;
}

void addRegistroFloat(Registro* reg, float value) {
  if (!reg || reg->count >= REGISTRO_USED) return;
  int32_t& n = reg->floatCounts[reg->count];
  // Values 1 to 8 go to indices 0 to 7. In a dropped event this test is not reached, so a recorder
  // with too many values fails only while the list has room.
  if (n >= REGISTRO_VALUES) appError("error Registro");
  reg->floats[reg->count][n++] = value;
}

void addRegistroInt(Registro* reg, int32_t value) {
  if (!reg || reg->count >= REGISTRO_USED) return;
  int32_t& n = reg->intCounts[reg->count];
  if (n >= REGISTRO_VALUES) appError("error registro");
  reg->ints[reg->count][n++] = value;
}

// The last step that succeeds takes count from 62 to 63; from then on the guards in all the steps
// turn new events away.
void endRegistro(Registro* reg) {
  if (reg && reg->count < REGISTRO_USED) reg->count++;
}

// Writes the chunk number and the record count, then for each record its code, the float count and
// floats, and the integer count and integers. One dust record gives 4, 1, 33, 0, 3, x, y,
// direction. The list is left as it is; emptying it is up to clearRegistro.
int writeRegistro(const Registro* reg) {
  if (!reg || reg->count <= 0) return 0;
  syncBuffer* b = currentSyncBuffer;
  syncPutByte(b, 4);
  // The count is at most 63, so it fits in one byte.
  syncPutByte(b, uint8_t(reg->count));
  for (int i = 0; i < reg->count; i++) {
    syncPutByte(b, uint8_t(reg->codes[i]));
    syncPutByte(b, uint8_t(reg->floatCounts[i]));
    for (int k = 0; k < reg->floatCounts[i]; k++) syncPutFloat(b, reg->floats[i][k]);
    syncPutByte(b, uint8_t(reg->intCounts[i]));
    // The cast to unsigned keeps the bits, so negative values and colours come through unchanged.
    for (int k = 0; k < reg->intCounts[i]; k++) syncPutInt(b, uint32_t(reg->ints[i][k]));
  }
  return 1;
}

namespace {

// The common path of all recorders. It needs no test for a full list, since each step makes its
// own and count cannot change between them.
void record(Registro* reg, int32_t code, std::initializer_list<float> floats, std::initializer_list<int32_t> ints) {
  if (!reg) return;
  beginRegistro(reg, code);
  for (float v : floats) addRegistroFloat(reg, v);
  for (int32_t v : ints) addRegistroInt(reg, v);
  endRegistro(reg);
}

// Two point forms exist because floats and integers go to separate lists: a code recorded with one
// form cannot be read back as the other.
void recordPoint(Registro* reg, int32_t code, float x, float y) { record(reg, code, {x, y}, {}); }
void recordIntPoint(Registro* reg, int32_t code, int32_t x, int32_t y) { record(reg, code, {}, {x, y}); }

// The middle height of the type's hit box placed at (0, 0).
int32_t auraHeight(const bichoType* type) {
  // Placing the box at (0, 0) makes the result an offset from the creature instead of a room
  // position. A null type leaves the edges at 0 and gives 0.
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  if (type) bichoTypeHitBox(type, 0, 0, &left, &top, &right, &bottom);
  // A box from -60 to 0 gives -30. An odd sum is cut towards zero, so -61 also gives -30.
  return (top + bottom) / 2;
}

// The struck point goes in as floats, with the creature's id before the colour in the integers.
void recordHit(Registro* reg, int32_t code, float x, float y, uint32_t bichoId, uint32_t colour) {
  record(reg, code, {x, y}, {int32_t(bichoId), int32_t(colour)});
}

}  // namespace

void recordFxImpactViolet(Registro* reg, float x, float y) { recordPoint(reg, 1, x, y); }
void recordFxImpactFire(Registro* reg, float x, float y) { recordPoint(reg, 2, x, y); }
void recordFxImpactIce(Registro* reg, float x, float y) { recordPoint(reg, 3, x, y); }
void recordFxFireBurst(Registro* reg, float x, float y) { recordPoint(reg, 4, x, y); }
void recordFxImpactFlash(Registro* reg, float x, float y) { recordPoint(reg, 6, x, y); }
void recordFxExplosion(Registro* reg, float x, float y) { recordPoint(reg, 23, x, y); }
void recordFxIdleRings(Registro* reg, float x, float y) { recordPoint(reg, 26, x, y); }
void recordFxSparkViolet(Registro* reg, float x, float y) { recordPoint(reg, 37, x, y); }
void recordFxSparkRed(Registro* reg, float x, float y) { recordPoint(reg, 38, x, y); }
void recordFxSparkBlue(Registro* reg, float x, float y) { recordPoint(reg, 39, x, y); }

// The stored order differs from the parameters: colour stands before the scales in the call but
// goes to the integer list.
void recordFxPuff(Registro* reg, float x, float y, uint32_t colour, float sx, float sy, float delay) {
  record(reg, 7, {x, y, sx, sy, delay}, {int32_t(colour)});
}

void recordFxShard(Registro* reg, float x, float y, float vx, float vy, float ax, float ay) {
  record(reg, 8, {x, y, vx, vy, ax, ay}, {});
}

// No position is recorded, only the creature's id, so the effect depends on the viewer finding
// that creature.
void recordFxBichoSparkle(Registro* reg, uint32_t bichoId, uint32_t colour) {
  record(reg, 9, {}, {int32_t(bichoId), int32_t(colour)});
}
void recordFxBichoGlitter(Registro* reg, uint32_t bichoId, uint32_t colour) {
  record(reg, 32, {}, {int32_t(bichoId), int32_t(colour)});
}
void recordFxSpiral(Registro* reg, uint32_t bichoId, uint32_t colour) {
  record(reg, 44, {}, {int32_t(bichoId), int32_t(colour)});
}
void recordFxBichoAuraSpin(Registro* reg, uint32_t bichoId, const bichoType* type, uint32_t colour) {
  // The null test comes first because the arguments are evaluated before record is entered;
  // without it the hit box would be computed for nothing.
  if (reg) record(reg, 11, {}, {int32_t(bichoId), auraHeight(type), int32_t(colour)});
}
// Carries the same three values as the spinning aura; only the code tells them apart.
void recordFxBichoAura(Registro* reg, uint32_t bichoId, const bichoType* type, uint32_t colour) {
  if (reg) record(reg, 64, {}, {int32_t(bichoId), auraHeight(type), int32_t(colour)});
}
void recordFxBichoBlueSparks(Registro* reg, uint32_t bichoId) { record(reg, 58, {}, {int32_t(bichoId)}); }
void recordFxLevelUp(Registro* reg, uint32_t bichoId) { record(reg, 29, {}, {int32_t(bichoId)}); }

void recordFxHitRings(Registro* reg, float x, float y, uint32_t id, uint32_t c) { recordHit(reg, 15, x, y, id, c); }
void recordFxHitGlowSpin(Registro* reg, float x, float y, uint32_t id, uint32_t c) { recordHit(reg, 16, x, y, id, c); }
void recordFxHitStars(Registro* reg, float x, float y, uint32_t id, uint32_t c) { recordHit(reg, 17, x, y, id, c); }
void recordFxHitGlows(Registro* reg, float x, float y, uint32_t id, uint32_t c) { recordHit(reg, 18, x, y, id, c); }
void recordFxHitSparks(Registro* reg, float x, float y, uint32_t id, uint32_t c) { recordHit(reg, 51, x, y, id, c); }

// The colour travels among the floats. A 24-bit colour fits a float exactly, so nothing is lost on
// the way.
void recordFxLight(Registro* reg, float x, float y, float seconds, float colour, float radius) {
  record(reg, 21, {x, y, seconds, colour, radius}, {});
}

// scale comes late in the call but is stored with the position, as the third float.
void recordFxSplash(Registro* reg, float x, float y, int32_t image, int32_t chunkColour, int32_t cloudColour,
                    float scale, int32_t state) {
  record(reg, 22, {x, y, scale}, {image, chunkColour, cloudColour, state});
}

void recordFxChunks(Registro* reg, float x, float y, int32_t image, uint32_t colour, float scale, int32_t state) {
  record(reg, 41, {x, y, scale}, {image, int32_t(colour), state});
}

void recordFxLaunchGlow(Registro* reg, float x, float y, int32_t direction) { record(reg, 24, {x, y}, {direction}); }

void recordFxFloatingNumber(Registro* reg, float x, float y, int32_t value, int32_t step, int32_t style,
                            float delay) {
  record(reg, 25, {x, y, delay}, {value, step, style});
}

// The shorter overload takes the value before the position. Value 25 at (300, 200) becomes floats
// 300, 200, 0 and integers 25, 25, style.
void recordFxFloatingNumber(Registro* reg, int32_t value, int32_t x, int32_t y, int32_t style) {
  recordFxFloatingNumber(reg, float(x), float(y), value, value, style, 0.0f);
}

void recordFxDrops(Registro* reg, float x, float y, int32_t count, uint32_t colour) {
  record(reg, 28, {x, y}, {count, int32_t(colour)});
}

// size is the last parameter but the fourth float, behind delay.
void recordFxRing(Registro* reg, float x, float y, float delay, uint32_t colour, float size) {
  record(reg, 30, {x, y, delay, size}, {int32_t(colour)});
}

void recordFxBichoFlash(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour) {
  record(reg, 31, {x, y}, {int32_t(bichoId), int32_t(colour)});
}

// Takes whole pixels, so callers with float positions convert first, as the shooter does.
void recordFxDust(Registro* reg, int32_t x, int32_t y, int32_t direction) { record(reg, 33, {}, {x, y, direction}); }
void recordFxConfetti(Registro* reg, int32_t x, int32_t y, int32_t direction, int32_t speed) {
  record(reg, 34, {}, {x, y, direction, speed});
}
void recordFxDebris(Registro* reg, int32_t col, int32_t row, int32_t style) { record(reg, 35, {}, {col, row, style}); }
void recordFxSaiBreak(Registro* reg, int32_t col, int32_t row, int32_t style) {
  record(reg, 36, {}, {col, row, style});
}
void recordFxSaiCollapse(Registro* reg, int32_t x, int32_t y, int32_t saiImage) {
  record(reg, 52, {}, {x, y, saiImage});
}
void recordFxSaiGlow(Registro* reg, int32_t x, int32_t y, int32_t saiImage, int32_t style) {
  record(reg, 54, {}, {x, y, saiImage, style});
}
void recordFxBichoTypeBurst(Registro* reg, float x, float y, int32_t ignored, int32_t typeIndex, int32_t direction) {
  // Clamping to the full int32 range keeps a huge float from overflowing in the conversion. A
  // point at (120.7, 80.2) is recorded as 120, 80.
  int32_t ix = floatToIntClamped(x, INT32_MIN, INT32_MAX), iy = floatToIntClamped(y, INT32_MIN, INT32_MAX);
  // The ignored value still has to be stored: without it the type index and direction would each
  // move up one place.
  record(reg, 40, {}, {ix, iy, ignored, typeIndex, direction});
}

void recordFxVioletFlash(Registro* reg, int32_t x, int32_t y) { recordIntPoint(reg, 43, x, y); }
void recordFxStarBurst(Registro* reg, int32_t x, int32_t y) { recordIntPoint(reg, 50, x, y); }
void recordFxStinger(Registro* reg, int32_t x, int32_t y) { recordIntPoint(reg, 55, x, y); }
void recordFxDarkRise(Registro* reg, int32_t x, int32_t y) { recordIntPoint(reg, 60, x, y); }
void recordFxGreenBurst(Registro* reg, int32_t x, int32_t y) { recordIntPoint(reg, 63, x, y); }
void recordFxGlint(Registro* reg, int32_t x, int32_t y) { recordIntPoint(reg, 65, x, y); }
void recordFxDecoBurst(Registro* reg, int32_t x, int32_t y) { recordIntPoint(reg, 67, x, y); }
void recordFxSparkFall(Registro* reg, int32_t x, int32_t y) { recordIntPoint(reg, 68, x, y); }
void recordFxTwinkle(Registro* reg, int32_t x, int32_t y) { recordIntPoint(reg, 70, x, y); }

void recordFxScriptFlash(Registro* reg, int32_t x, int32_t y, int32_t style) { record(reg, 45, {}, {x, y, style}); }
// y stands between the two x values, both in the call and in the record.
void recordFxMistLine(Registro* reg, int32_t startX, int32_t y, int32_t endX) {
  record(reg, 46, {}, {startX, y, endX});
}
// The two floats are amplitudes, not a place; recordPoint serves only because the layout is the
// same.
void recordFxScreenShake(Registro* reg, float x, float y) { recordPoint(reg, 49, x, y); }
// Only the number of the line is recorded, not its text, which keeps the record to four integers.
void recordFxFloatingText(Registro* reg, int32_t line, int32_t x, int32_t y, uint32_t colour) {
  record(reg, 57, {}, {line, x, y, int32_t(colour)});
}
void recordFxDirt(Registro* reg, int32_t x, int32_t y, int32_t style) { record(reg, 61, {}, {x, y, style}); }
// Carries both a fixed position and the creature's id, unlike the sparkle and glitter records.
void recordFxBichoGoldRing(Registro* reg, int32_t x, int32_t y, uint32_t bichoId) {
  record(reg, 62, {}, {x, y, int32_t(bichoId)});
}
void recordFxRingBurst(Registro* reg, int32_t x, int32_t y, int32_t colourSet) {
  record(reg, 66, {}, {x, y, colourSet});
}
void recordFxOrbRow(Registro* reg, int32_t x, int32_t y, int32_t width) { record(reg, 69, {}, {x, y, width}); }
void recordFxOrbBurst(Registro* reg, int32_t x, int32_t y, int32_t kind) { record(reg, 71, {}, {x, y, kind}); }
// A springboard pad at column 3, row 2 records x 168, y 224 and its two colours.
void recordFxFountain(Registro* reg, int32_t x, int32_t y, uint32_t colourA, uint32_t colourB) {
  record(reg, 72, {}, {x, y, int32_t(colourA), int32_t(colourB)});
}
void recordFxSlashSweep(Registro* reg, int32_t x, int32_t y, int32_t direction, uint32_t ignored) {
  record(reg, 73, {}, {x, y, direction, int32_t(ignored)});
}
// limitX comes before startX, the reverse of what one might expect; both are integers, so swapped
// arguments would compile without complaint.
void recordFxSlashSweepWide(Registro* reg, int32_t limitX, int32_t startX, int32_t y, int32_t direction,
                            uint32_t colour) {
  record(reg, 74, {}, {limitX, startX, y, direction, int32_t(colour)});
}
void recordFxSmokeColumn(Registro* reg, int32_t x, int32_t y, int32_t ignored) {
  record(reg, 75, {}, {x, y, ignored});
}
// The position stays in floats here, while the type index and direction go to the integers.
void recordFxBodyParts(Registro* reg, float x, float y, int32_t typeIndex, int32_t direction) {
  record(reg, 76, {x, y}, {typeIndex, direction});
}
// The record goes into the room's list like the others; the player's id in it is what lets the
// replay limit the burst to one viewer.
void recordFxLocalBurst(Registro* reg, int32_t x, int32_t y, int32_t style, int32_t playerUniqueId) {
  record(reg, 77, {}, {x, y, style, playerUniqueId});
}
