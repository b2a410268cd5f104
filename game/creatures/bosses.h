// The boss framework and the programmed bosses of body classes 5 to 9.
#pragma once

struct bicho;
struct hitZone;

void initBodyClass5(bicho* b);
void initBodyClass6(bicho* b);
void initBodyClass7(bicho* b);
void initBodyClass8(bicho* b);
void initBodyClass9(bicho* b);
// The per-frame steps of these boss classes. Least bodies: the bosses stand; each call is
// logged.
void updateBodyClass5(bicho* b);
void updateBodyClass6(bicho* b);
void updateBodyClass7(bicho* b);
void updateBodyClass8(bicho* b);
void updateBodyClass9(bicho* b);
// What a strike does to these bosses. Least bodies: nothing.
void hitBodyClass5(bicho* b, hitZone* z);
void hitBodyClass6(bicho* b, hitZone* z);
void hitBodyClass7(bicho* b, hitZone* z);
void hitBodyClass8(bicho* b, hitZone* z);
void hitBodyClass9(bicho* b, hitZone* z);
