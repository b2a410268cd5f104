// The programmed bosses of body classes 10 to 14.
#pragma once

#include <cstdint>

struct bicho;
struct hitZone;

void initBodyClass10(bicho* b);
void initBodyClass11(bicho* b);
void initBodyClass12(bicho* b);
void initBodyClass13(bicho* b);
void initBodyClass14(bicho* b);
// The per-frame steps of these boss classes: their state machines on the shared framework.
void updateBodyClass10(bicho* b);
void updateBodyClass11(bicho* b);
void updateBodyClass12(bicho* b);
void updateBodyClass13(bicho* b);
void updateBodyClass14(bicho* b);
// What a strike does to these bosses: the hit with the life floor of 1 and the dying state, and
// each class's extras.
void hitBodyClass10(bicho* b, hitZone* z);
void hitBodyClass11(bicho* b, hitZone* z);
void hitBodyClass12(bicho* b, hitZone* z);
void hitBodyClass13(bicho* b, hitZone* z);
void hitBodyClass14(bicho* b, hitZone* z);
// The ray zones the glove's fingers would cast in this frame's pose (it adds them): how many.
int boss11RayZones(bicho* b);
// The attack id of the golem's fire column k (0..3): four consecutive ids taken when it wakes.
int32_t boss14FireColumnId(const bicho* b, int k);
