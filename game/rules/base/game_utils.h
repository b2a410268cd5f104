// Shared helpers of the game: maths with the game's own rounding and edge rules, pieza and
// pixel conversions, marker points and breadcrumbs.
#pragma once

#include <cstdint>

struct t_sprite;

constexpr float GAME_PI = 3.1415927f;
constexpr int PIEZA_WIDTH = 48;
constexpr int PIEZA_HEIGHT = 80;
constexpr int ROOM_PIEZA_COLUMNS = 21;
constexpr int ROOM_PIEZA_ROWS = 6;
constexpr int LOGICAL_SCREEN_WIDTH = 1024;
constexpr int LOGICAL_SCREEN_HEIGHT = 768;
// Marker points come from the last entries of an image's second colour list.
constexpr int HOT_SPOT_MAX = 32;
constexpr int LAST_STEP_MAX = 127;

float pointDistance(float x1, float y1, float x2, float y2);
float pointDistanceAlt(float x1, float y1, float x2, float y2);
float squaredDistance2d(float x1, float y1, float x2, float y2);
void swapFloats(float* a, float* b);
void swapInts(int32_t* a, int32_t* b);
int32_t limitInt(int32_t v, int32_t min, int32_t max);
float clampFloat(float v, float min, float max);
// Per channel a + b, at most 255.
uint32_t addColorsSaturated(uint32_t a, uint32_t b);
// Boxes given by two corners each, in any order; touching counts as overlapping.
int segmentsOverlap(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2);
// [0, x) in steps of 0.01 from the C library's generator; 0 when 100 x truncates to 0.
float randomUpTo(float x);
// Moves current toward target by gameDt x rate (at most all the way); within 1 it arrives.
float approachValue(float target, float current, float rate);
// Triangle wave between -a and a over t; flag (when given) is 1 on the falling half.
float pingPong(float t, float k, float a, int* flag);
// Divides both by the larger magnitude; 0 and unchanged when both are 0, else 1.
int normalizeByLargest(float* x, float* y);
// Radians; near-vertical vectors (-0.1 <= x < 0.1) give pi/2 or 3 pi/2.
float angleOfVector(float x, float y);

// The point of a pieza where things stand: its middle column, its floor.
void piezaToPixel(int32_t column, int32_t row, int32_t* x, int32_t* y);
void pixelToPieza(int32_t x, int32_t y, int32_t* column, int32_t* row);

// Point n counted from the end of the list (n = 1..32), mapped to the view; 1 when found.
int spriteHotSpot(t_sprite& sprite, int n, float* outX, float* outY);
int spriteHotSpotPixel(t_sprite& sprite, int n, float* outX, float* outY);
int spriteColorSpot(t_sprite& sprite, uint32_t color, float* outX, float* outY, int k);
// spriteColorSpot for the colour's first two occurrences at once: the answers and points the two
// calls give, the list scanned once.
void spriteColorSpotPair(t_sprite& sprite, uint32_t color, float* outX, float* outY, int* found);
int spriteHotSpotOfColor(t_sprite& sprite, uint32_t color, float* outX, float* outY, int k);

// Breadcrumb before risky steps, only with "debug" on: "debug_lastStep.txt" in the per-user folder.
void debugLastStep(const char* text);
