// Creature services: a monster's use of its item or spell, how lit a creature is, the target of
// a charge, the body image of player bodies, the pose record bosses keep and the end of a sai
// use.
#pragma once

#include <cstdint>

struct bicho;
struct item;
struct itemType;
struct bossPose;

// The creature's cast of this frame (the AI step calls it once per creature): the charge, the
// cast interval and the spell choice start a cast (state 112 for the spell's cast time, with
// its cast sound); humanoids cast through their casting states, every other body class here
// once the cast time is over (classes 2 and 4 count it down here). The projectile item made, or
// none. Each call is logged.
item* launchBichoSpell(bicho* b);
// The body image and colour from the type and, for a player body, from its worn class-256
// clothes; a changed image sets lastSentState to -1. Each call is logged.
void updateBodyImage(bicho* b);
// The end of a timed sai use (busy state 109, no attack phase): under status slot 55 only the
// state ends; otherwise the sai at the creature's position, when there is one, is used and the
// state becomes 0.
void finishSaiUse(bicho* b);
// The creature's castSpellType goes off at its position (spellImpact): 1 when the spell is a
// missile the creature must release, else 0 (also without a spell).
int32_t castCurrentSpell(bicho* b, int32_t param = 0);
// How lit the creature is, 0..100: 100 when it carries a light; else the strongest of the
// creatures carrying a light or casting, the decoration lights and the lit sais of its room in
// its own region. Computed on the first call of a frame (the creature pass marks it -1) and
// kept in the creature's lightExposure.
int32_t lightExposure(bicho* b);
// The first creature of the creature's room whose type is a companion (intParam296 4); null
// when none.
bicho* findCompanion(const bicho* b);
// Where a charge along the floor ahead ends (the floor run from the creature's pieza in its
// facing, held to 28..970 and to maxDistance; into *endX when given) and the creature it meets
// there: its current target when that stands in the window, else the nearest creature of its
// region in the window (up to 60 px above its feet) that its team may hit; null when none.
bicho* findChargeTarget(const bicho* b, int32_t maxDistance, float* endX = nullptr);
// Whether the pieza the creature stands in carries that location code.
bool isBichoOnMarker(const bicho* b, int32_t code);
// Whether the item type is one of the three items of the creature's type.
bool hasTypeItem(const bicho* b, const itemType* type);
// The pose record a boss's body animation works on: state, anchor, state timer, image and mask
// sets, the frame delta and up to 8 hostile creatures of its room that are not fallen (their
// ids also go into the boss's foeIds and foeCount). The drawn position starts at the boss's own
// position for the animation to move.
void makeBossPose(bicho* b, bossPose* pose);
// Takes state, state timer, anchor and position back from the record.
void applyBossPose(bicho* b, const bossPose* pose);

// The row of the cast-sound table for a spell's damage class, 0 for classes without a cast
// sound; and the named sound field of a row for a cast of that time (longer casts, later
// entries of the row's four).
int castSoundRow(int32_t damageClass);
int castSoundField(int row, float castTime);
