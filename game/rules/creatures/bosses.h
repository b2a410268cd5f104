// The boss framework and the programmed bosses of body classes 5 to 9.
#pragma once

struct bicho;
struct hitZone;
struct roomBichoList;

// The small worm's dying time: its last segment vanishes at 3 + 16 / 4 s.
constexpr float WORM_DYING_TIME = 7.0f;

// The bell of the room was used: every boss asleep in the list wakes (state 0).
void wakeBosses(roomBichoList* list);
// Class 5's pointers leave with it when its death runs.
void leaveWithBoss5(bicho* b);
// The column a worm of class 6 rises in: for the small worm one with no other worm of its
// type within 60 px, drawn at most 16 times (the last one drawn stands).
float chooseWormColumn(bicho* b);

void initBodyClass5(bicho* b);
void initBodyClass6(bicho* b);
void initBodyClass7(bicho* b);
void initBodyClass8(bicho* b);
void initBodyClass9(bicho* b);
// The per-frame steps of these boss classes: their state machines on the shared framework.
void updateBodyClass5(bicho* b);
void updateBodyClass6(bicho* b);
void updateBodyClass7(bicho* b);
void updateBodyClass8(bicho* b);
void updateBodyClass9(bicho* b);
// What a strike does to these bosses: the hit with the life floor of 1 and the dying state.
void hitBodyClass5(bicho* b, hitZone* z);
void hitBodyClass6(bicho* b, hitZone* z);
void hitBodyClass7(bicho* b, hitZone* z);
void hitBodyClass8(bicho* b, hitZone* z);
void hitBodyClass9(bicho* b, hitZone* z);
