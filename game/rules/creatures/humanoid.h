// The humanoid body: set-up, damage, picking up and the player state messages.
#pragma once

#include <cstdint>

struct bicho;

// The humanoid set-up that initBicho runs for body class 1.
void initHumanoidBicho(bicho* b);
// Whole damage from a strike: source as the zone's (0 direct, 1 burst, 2 area, 3 body contact),
// the damage kind and whether a player's body is knocked back. Flinch, stun, mercy time, the
// low-life warning and the damage statistics follow. The damage dealt (after the easy-mode
// scaling); 0 below 1, for a frozen creature or one whose type hides its damage.
int32_t damageBicho(bicho* b, int32_t damage, int32_t source, int32_t kind, int knock);
// Fractional damage (poison, acid, burning and the like): the floating number's style (0 by
// team), whether it shows, and its extra value. A player's character is warned each time its
// life falls below 20, 15, 10 and 5 % of its maximum. Each call is logged.
void damageBichoFloat(bicho* b, float amount, int32_t style, int32_t show, float extra);
// A standing or walking humanoid pressed use: it picks up the item at its feet (within 20 px),
// or, with none there, uses the sai beside it. Each call is logged.
void humanoidPickUp(bicho* b);
// The body of a player's character adopts the state record of its player's view from the
// current stream (the input message). A record naming another room than the character's, or
// holding values the body cannot take, changes nothing but clears the pad and asks the view
// for its full state (the character's extraState); a peer's such record is logged. With no
// body the record is read and nothing adopted. viewDriven is set in both cases.
void readProtaStateMsg(bicho* c);
