// Effect-event records of a room (Registro): what every viewer of the room must see, recorded
// by the world pass as a code with a few float and integer values, sent in the room update as
// chunk 4 and replayed by the view (effect_events.h).
#pragma once

#include <cstdint>

struct bichoType;

constexpr int REGISTRO_SLOTS = 64;
constexpr int REGISTRO_VALUES = 8;
// Only 63 of the slots are ever used.
constexpr int REGISTRO_USED = REGISTRO_SLOTS - 1;
// Codes the replay serves.
constexpr int FX_EVENT_CODE_MIN = 1;
constexpr int FX_EVENT_CODE_MAX = 81;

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
// With 63 records in the room the whole event is dropped: the three steps do nothing. A ninth
// float or integer in one record is fatal.
void beginRegistro(Registro* reg, int32_t code);
void addRegistroFloat(Registro* reg, float value);
void addRegistroInt(Registro* reg, int32_t value);
void endRegistro(Registro* reg);
// Chunk 4 into the current stream; 0 and nothing written when the room has no records.
int writeRegistro(const Registro* reg);

// The recorders: one per recorded code, values in the order the replay reads them. A null
// Registro records nothing. Positions are room pixels, colours 0xRRGGBB, creatures unique ids.
// Impacts at a struck point (codes 1 violet, 2 fire, 3 ice, 6 flash), a fire burst (4), an
// explosion (23), sparks of an area strike (37 violet, 38 red, 39 blue), idle rings (26).
void recordFxImpactViolet(Registro* reg, float x, float y);
void recordFxImpactFire(Registro* reg, float x, float y);
void recordFxImpactIce(Registro* reg, float x, float y);
void recordFxFireBurst(Registro* reg, float x, float y);
void recordFxImpactFlash(Registro* reg, float x, float y);
void recordFxExplosion(Registro* reg, float x, float y);
void recordFxSparkViolet(Registro* reg, float x, float y);
void recordFxSparkRed(Registro* reg, float x, float y);
void recordFxSparkBlue(Registro* reg, float x, float y);
void recordFxIdleRings(Registro* reg, float x, float y);
// A puff (7: x, y, x scale, y scale, delay; colour) and a shard (8: x, y, vx, vy, ax, ay).
void recordFxPuff(Registro* reg, float x, float y, uint32_t colour, float sx, float sy, float delay);
void recordFxShard(Registro* reg, float x, float y, float vx, float vy, float ax, float ay);
// Creature-bound effects: a sparkle (9), a glitter (32), a spiral (44) of a colour; the auras
// (11 spinning, 64 plain) at the middle of the type's hit box; blue sparks (58); a level-up (29).
void recordFxBichoSparkle(Registro* reg, uint32_t bichoId, uint32_t colour);
void recordFxBichoGlitter(Registro* reg, uint32_t bichoId, uint32_t colour);
void recordFxSpiral(Registro* reg, uint32_t bichoId, uint32_t colour);
void recordFxBichoAuraSpin(Registro* reg, uint32_t bichoId, const bichoType* type, uint32_t colour);
void recordFxBichoAura(Registro* reg, uint32_t bichoId, const bichoType* type, uint32_t colour);
void recordFxBichoBlueSparks(Registro* reg, uint32_t bichoId);
void recordFxLevelUp(Registro* reg, uint32_t bichoId);
// The hit styles at a struck point (15 rings, 16 spinning glow, 17 stars, 18 glows, 51 sparks).
void recordFxHitRings(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour);
void recordFxHitGlowSpin(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour);
void recordFxHitStars(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour);
void recordFxHitGlows(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour);
void recordFxHitSparks(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour);
// A timed light (21: x, y, seconds, colour as a float, radius).
void recordFxLight(Registro* reg, float x, float y, float seconds, float colour, float radius);
// A death splash (22: x, y, scale; image, chunk colour, cloud colour, the creature's state) and
// chunks (41: x, y, scale; image, colour, the creature's state).
void recordFxSplash(Registro* reg, float x, float y, int32_t image, int32_t chunkColour, int32_t cloudColour,
                    float scale, int32_t state);
void recordFxChunks(Registro* reg, float x, float y, int32_t image, uint32_t colour, float scale, int32_t state);
// A launch glow (24: x, y; direction +1 or -1).
void recordFxLaunchGlow(Registro* reg, float x, float y, int32_t direction);
// A floating number (25: x, y, delay; value, step, style).
void recordFxFloatingNumber(Registro* reg, float x, float y, int32_t value, int32_t step, int32_t style,
                            float delay);
// The floating number of a gain, the full record's value as both numbers.
void recordFxFloatingNumber(Registro* reg, int32_t value, int32_t x, int32_t y, int32_t style);
// Drops (28: x, y; count, colour).
void recordFxDrops(Registro* reg, float x, float y, int32_t count, uint32_t colour);
// A ring (30: x, y, delay, end scale; colour) and a creature flash (31: x, y; creature, colour).
void recordFxRing(Registro* reg, float x, float y, float delay, uint32_t colour, float size);
void recordFxBichoFlash(Registro* reg, float x, float y, uint32_t bichoId, uint32_t colour);
// Dust (33: x, y, direction) and confetti (34: x, y, direction, speed).
void recordFxDust(Registro* reg, int32_t x, int32_t y, int32_t direction);
void recordFxConfetti(Registro* reg, int32_t x, int32_t y, int32_t direction, int32_t speed);
// Debris at a pieza (35); styles 1 and 2 take a column and row, 3 to 5 pixels.
void recordFxDebris(Registro* reg, int32_t col, int32_t row, int32_t style);
// A sai breaking at its pieza (36), collapsing (52: x, y, sai image) and glowing (54: x, y, sai
// image, style).
void recordFxSaiBreak(Registro* reg, int32_t col, int32_t row, int32_t style);
void recordFxSaiCollapse(Registro* reg, int32_t x, int32_t y, int32_t saiImage);
void recordFxSaiGlow(Registro* reg, int32_t x, int32_t y, int32_t saiImage, int32_t style);
// The spark of a plain hit from the creature type's effect image and colour (40: x and y
// truncated, a value the replay ignores, creature type, direction; all integers).
void recordFxBichoTypeBurst(Registro* reg, float x, float y, int32_t ignored, int32_t typeIndex, int32_t direction);
// Point effects of integer positions: a violet flash (43), a star burst (50), a stinger (55), a
// dark rise (60), a green burst (63), a glint (65), a deco burst (67), a falling spark (68), a
// twinkle (70).
void recordFxVioletFlash(Registro* reg, int32_t x, int32_t y);
void recordFxStarBurst(Registro* reg, int32_t x, int32_t y);
void recordFxStinger(Registro* reg, int32_t x, int32_t y);
void recordFxDarkRise(Registro* reg, int32_t x, int32_t y);
void recordFxGreenBurst(Registro* reg, int32_t x, int32_t y);
void recordFxGlint(Registro* reg, int32_t x, int32_t y);
void recordFxDecoBurst(Registro* reg, int32_t x, int32_t y);
void recordFxSparkFall(Registro* reg, int32_t x, int32_t y);
void recordFxTwinkle(Registro* reg, int32_t x, int32_t y);
// A script flash (45: x, y, style), a line of mist (46: start x, y, end x).
void recordFxScriptFlash(Registro* reg, int32_t x, int32_t y, int32_t style);
void recordFxMistLine(Registro* reg, int32_t startX, int32_t y, int32_t endX);
// A screen shake (49: amplitude x, amplitude y).
void recordFxScreenShake(Registro* reg, float x, float y);
// A floating text of a dictionary line at (x, y) in a colour (57).
void recordFxFloatingText(Registro* reg, int32_t line, int32_t x, int32_t y, uint32_t colour);
// Dirt thrown up by a creature emerging from the ground (61: x, y, style).
void recordFxDirt(Registro* reg, int32_t x, int32_t y, int32_t style);
// A gold ring at a creature (62: x, y, creature).
void recordFxBichoGoldRing(Registro* reg, int32_t x, int32_t y, uint32_t bichoId);
// A ring burst of a colour set 0..4 (66), a row of orbs (69: x, y, width), an orb burst (71: x,
// y, kind), a fountain (72: x, y, colour A, colour B).
void recordFxRingBurst(Registro* reg, int32_t x, int32_t y, int32_t colourSet);
void recordFxOrbRow(Registro* reg, int32_t x, int32_t y, int32_t width);
void recordFxOrbBurst(Registro* reg, int32_t x, int32_t y, int32_t kind);
void recordFxFountain(Registro* reg, int32_t x, int32_t y, uint32_t colourA, uint32_t colourB);
// The sweep of a slash wave (73: x, y, direction, a value the replay ignores) and its wide form
// (74: limit x, start x, y, direction, colour); a smoke column (75: x, y, an ignored value).
void recordFxSlashSweep(Registro* reg, int32_t x, int32_t y, int32_t direction, uint32_t ignored);
void recordFxSlashSweepWide(Registro* reg, int32_t limitX, int32_t startX, int32_t y, int32_t direction,
                            uint32_t colour);
void recordFxSmokeColumn(Registro* reg, int32_t x, int32_t y, int32_t ignored);
// A creature's body parts (76: x, y; creature type, direction).
void recordFxBodyParts(Registro* reg, float x, float y, int32_t typeIndex, int32_t direction);
// A burst seen only by one player (77: x, y, style 0..2, the player's unique id).
void recordFxLocalBurst(Registro* reg, int32_t x, int32_t y, int32_t style, int32_t playerUniqueId);
