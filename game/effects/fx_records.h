// Effect-event records of a room (Registro), replayed by the view. Least body: the list and the
// recorders that the world and creature code call; the replay comes with the effects.
#pragma once

#include <cstdint>

struct bichoType;

constexpr int REGISTRO_SLOTS = 64;
constexpr int REGISTRO_VALUES = 8;

struct Registro {
  int32_t codes[REGISTRO_SLOTS];
  float floats[REGISTRO_SLOTS][REGISTRO_VALUES];
  int32_t floatCounts[REGISTRO_SLOTS];
  int32_t ints[REGISTRO_SLOTS][REGISTRO_VALUES];
  int32_t intCounts[REGISTRO_SLOTS];
  int32_t count;  // finished records, at most 63
};

// The records of the room being built or simulated; null outside a room's step.
extern Registro* curRegistro;

void clearRegistro(Registro* reg);
void beginRegistro(Registro* reg, int32_t code);
void addRegistroFloat(Registro* reg, float value);
void addRegistroInt(Registro* reg, int32_t value);
void endRegistro(Registro* reg);

// Debris at a pieza (event 35); kind 1 or 2 selects the debris.
void recordFxDebris(Registro* reg, int32_t col, int32_t row, int32_t kind);
// A glint (event 65), a row of orbs (69), an orb burst (71), and a burst seen only by the player
// concerned (77).
void recordFxGlint(Registro* reg, int32_t x, int32_t y);
void recordFxOrbRow(Registro* reg, int32_t a, int32_t b, int32_t c);
void recordFxOrbBurst(Registro* reg, int32_t a, int32_t b, int32_t c);
void recordFxLocalBurst(Registro* reg, int32_t a, int32_t b, int32_t c, int32_t d);
// Dirt thrown up by a creature emerging from the ground.
void recordFxDirt(Registro* reg, int32_t x, int32_t y, int32_t value);
// A floating text of a dictionary line at (x, y) in a colour 0xRRGGBB (event 57).
void recordFxFloatingText(Registro* reg, int32_t line, int32_t x, int32_t y, uint32_t colour);
// Item flight: a timed light (event 21: x, y, seconds, colour as a float, radius), a shard
// (event 8: x, y, vx, vy, ax, ay), a fire burst (event 4: x, y) and a launch glow (event 24:
// x, y and the direction, +1 or -1).
void recordFxLight(Registro* reg, float x, float y, float seconds, float colour, float radius);
void recordFxShard(Registro* reg, float x, float y, float vx, float vy, float ax, float ay);
void recordFxFireBurst(Registro* reg, float x, float y);
void recordFxLaunchGlow(Registro* reg, float x, float y, int32_t direction);
// Impacts at a struck point (events 1 violet, 2 fire, 3 ice, 6 flash), sparks of an area strike
// (37 violet, 38 red, 39 blue) and an explosion (23): x, y.
void recordFxImpactViolet(Registro* reg, float x, float y);
void recordFxImpactFire(Registro* reg, float x, float y);
void recordFxImpactIce(Registro* reg, float x, float y);
void recordFxImpactFlash(Registro* reg, float x, float y);
void recordFxSparkViolet(Registro* reg, float x, float y);
void recordFxSparkRed(Registro* reg, float x, float y);
void recordFxSparkBlue(Registro* reg, float x, float y);
void recordFxExplosion(Registro* reg, float x, float y);
// A ring (event 30: x, y, delay, end scale; the colour 0xRRGGBB as its integer).
void recordFxRing(Registro* reg, float x, float y, float delay, uint32_t colour, float size);
// A screen shake (event 49: amplitude x, amplitude y).
void recordFxScreenShake(Registro* reg, float x, float y);
// A floating number (event 25: x, y, delay; value, step, style), a puff (7: x, y, x scale,
// y scale, delay; colour), a death splash (22: x, y, scale; image, chunk colour, cloud colour,
// creature type) and a creature's body parts (76: x, y; creature type, direction).
void recordFxFloatingNumber(Registro* reg, float x, float y, int32_t value, int32_t step, int32_t style,
                            float delay);
void recordFxPuff(Registro* reg, float x, float y, uint32_t colour, float sx, float sy, float delay);
void recordFxSplash(Registro* reg, float x, float y, int32_t image, int32_t chunkColour, int32_t cloudColour,
                    float scale, int32_t typeIndex);
void recordFxBodyParts(Registro* reg, float x, float y, int32_t typeIndex, int32_t direction);

// The sweep of a slash wave from the strike's back edge, and the level-up of a character; the
// floating number of a gain (style 5: experience), the full record's value as both numbers.
// The sweep is a least body: nothing is recorded yet.
void recordFxSlashSweep(Registro* reg, int32_t x, int32_t y, int32_t direction, uint32_t colour);
void recordFxLevelUp(Registro* reg, uint32_t bichoId);
void recordFxFloatingNumber(Registro* reg, int32_t value, int32_t x, int32_t y, int32_t style);

// What status effects and effect actions show on a creature (by its unique id) or at a point.
// A sparkle (event 9), a spinning aura (11) and an aura (64) at a height relative to the feet,
// a flash (31), the hit visuals (15 rings, 16 spinning glow, 17 stars, 18 glows, 51 sparks), a
// spiral (44), a star burst (50), blue sparks (58), a gold ring (62), a green burst (63), a ring
// burst (66, colour set 0 or 2), a wide slash sweep (74) and a smoke column (75).
void recordFxBichoSparkle(Registro* reg, uint32_t bichoId, uint32_t colour);
void recordFxBichoAuraSpin(Registro* reg, uint32_t bichoId, const bichoType* type, uint32_t colour);
void recordFxBichoAura(Registro* reg, uint32_t bichoId, const bichoType* type, uint32_t colour);
void recordFxBichoFlash(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour);
void recordFxHitRings(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour);
void recordFxHitGlowSpin(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour);
void recordFxHitStars(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour);
void recordFxHitGlows(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour);
void recordFxHitSparks(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour);
void recordFxSpiral(Registro* reg, uint32_t bichoId, uint32_t colour);
void recordFxStarBurst(Registro* reg, int32_t x, int32_t y);
void recordFxBichoBlueSparks(Registro* reg, uint32_t bichoId);
void recordFxBichoGoldRing(Registro* reg, int32_t x, int32_t y, uint32_t bichoId);
void recordFxGreenBurst(Registro* reg, int32_t x, int32_t y);
void recordFxRingBurst(Registro* reg, int32_t x, int32_t y, int32_t colourSet);
void recordFxSlashSweepWide(Registro* reg, int32_t limitX, int32_t startX, int32_t y, int32_t direction,
                            uint32_t colour);
void recordFxSmokeColumn(Registro* reg, int32_t x, int32_t y, int32_t value);
// The burst of a physical strike on a creature (event 40: x, y; kind, creature type index,
// direction) and flying chunks (event 41: x, y, scale; count, colour, flag).
void recordFxBichoTypeBurst(Registro* reg, float x, float y, int32_t kind, int32_t typeIndex, int32_t direction);
void recordFxChunks(Registro* reg, float x, float y, int32_t count, uint32_t colour, float scale, int32_t flag);
