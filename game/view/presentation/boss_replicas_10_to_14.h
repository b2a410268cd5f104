// The renderers of boss classes 10 to 14: each follows the common renderer frame (nothing in
// state 0, the intro swirl in state 1, else the pose loaded, animated and stored), plays the
// class's effects and sounds in the update pass and draws its parts in the draw passes.
#pragma once

struct bichoClient;

void drawBodyClass10(bichoClient* replica);
void drawBodyClass11(bichoClient* replica);
void drawBodyClass12(bichoClient* replica);
void drawBodyClass13(bichoClient* replica);
void drawBodyClass14(bichoClient* replica);

// The endpoint of a glove's lightning bolt of that length from (x, y) in the direction (degrees,
// 0 right, 90 down): cut where it reaches y 400 when that crossing lies between x 145 and 860,
// else where it reaches y 480.
void boss11BoltEnd(float x, float y, float angle, float length, float* endX, float* endY);
