// The programmed bosses of body classes 10 to 14.
#pragma once

struct bicho;
struct hitZone;

void initBodyClass10(bicho* b);
void initBodyClass11(bicho* b);
void initBodyClass12(bicho* b);
void initBodyClass13(bicho* b);
void initBodyClass14(bicho* b);
// The per-frame steps of these boss classes. Least bodies: the bosses stand; each call is
// logged.
void updateBodyClass10(bicho* b);
void updateBodyClass11(bicho* b);
void updateBodyClass12(bicho* b);
void updateBodyClass13(bicho* b);
void updateBodyClass14(bicho* b);
// What a strike does to these bosses. Least bodies: nothing.
void hitBodyClass10(bicho* b, hitZone* z);
void hitBodyClass11(bicho* b, hitZone* z);
void hitBodyClass12(bicho* b, hitZone* z);
void hitBodyClass13(bicho* b, hitZone* z);
void hitBodyClass14(bicho* b, hitZone* z);
