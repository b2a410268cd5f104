// Creature behaviour: the attack and default modes that choose what a creature does, the sight
// test every targeting decision uses, the nearest-enemy search and three behaviours of sprite
// creatures that other steps call.
#pragma once

#include <cstdint>

struct bicho;
struct hitZone;
struct item;

// Status effects the behaviour reads by number.
enum : int {
  EFFECT_WEB = 32, EFFECT_PANIC = 47, EFFECT_CHARGE = 48, EFFECT_SEES_IN_DARK = 49, EFFECT_INVISIBLE = 51,
  EFFECT_SHORT_SIGHT = 52, EFFECT_SEES_INVISIBLE = 54, EFFECT_REGENERATING = 56, EFFECT_STUNNED = 68,
  EFFECT_TURNCOAT = 82,
};

// Type flag bits of the behaviour.
constexpr uint32_t DISPLAY_DEEP_STRIKE = 1u << 5;   // a melee strike needs the target 10 px deeper
constexpr uint32_t DISPLAY_SEEN_IN_DARK_14 = 1u << 14;
constexpr uint32_t DISPLAY_SEEN_IN_DARK_22 = 1u << 22;
constexpr uint32_t DISPLAY_SEES_FAR = 1u << 30;     // sees beyond 400 px
constexpr uint32_t TYPE_NEEDS_LIGHT = 1u << 16;     // sees its target only when it is lit
constexpr uint32_t BEHAVIOUR_NARROW_MARGINS = 1u << 0;
constexpr uint32_t BEHAVIOUR_PLAYERS_TARGET_ONLY = 1u << 17;
constexpr int32_t BEHAVIOUR_STOP_AND_GO = 1;        // bit 0 of intParam240
constexpr int32_t MONSTER_KIND_UNTARGETABLE = 9;
constexpr int32_t IMMUNE_TYPE_EXCEPTION = 105;      // the one type an immunity leaves targetable
constexpr int32_t MP_MODE_SURVIVAL = 5;

// Gesture codes the behaviour shows.
enum : int32_t {
  GESTURE_TALKING = 1, GESTURE_ASLEEP = 2, GESTURE_WAKING = 3, GESTURE_ALERTED = 4, GESTURE_CONFUSED = 5,
};

// Item types of the spell turret's three casts and of the thief's vanishing.
constexpr int32_t TURRET_CAST_1 = 3055;
constexpr int32_t TURRET_CAST_2 = 3201;
constexpr int32_t TURRET_CAST_3 = 3046;
constexpr int32_t THIEF_VANISH_CAST = 3181;

// One tick of behaviour of a creature of the simulated room, chosen by its aiAttackMode.
void runCreatureAi(bicho* b);
// One tick of the default behaviour, chosen by aiDefaultMode.
void runMovementAi(bicho* b);
// Whether the viewer sees the creature and may aim at it now: both in the viewer's room, range,
// light, invisibility, immunities and a line of sight over the room's solid tiles. May write
// 16 into the target's zero hit-box height and computes its light exposure.
bool canTarget(bicho* viewer, bicho* target);
// The same for the creature of the viewer's room with that unique id (the last word is unused).
int canTargetId(bicho* viewer, uint32_t id, int32_t unused = 0);
// The unique id of the nearest hostile creature the creature can see, 0 none.
uint32_t findNearestEnemy(bicho* b);
// The unique id of the nearest creature of the team that it can see, 0 none.
uint32_t nearestVisibleOfTeam(bicho* b, int32_t team);
// The behaviour's sub-states, engagement, pursuit and target back to 0.
void resetAi(bicho* b);
// 1 while the creature makes an idle pause (its default behaviour is skipped).
int idleChatPause(bicho* b);
// Turns a creature that was just hit toward the side the hit came from and clears the hit
// record; 1 when there was one.
int turnToHitSide(bicho* b);
// The item lying in the current room nearest to the creature at exactly its height, or none.
item* nearestFloorItem(bicho* b);
// How a moving sprite creature bounces off a zone that hits it.
void bounceOffZone(bicho* b, const hitZone* zone);
// The one weapon throw of movement kind 23.
void throwWeaponOnce(bicho* b);
// The acid-slug depositor of movement kind 27: it rises and sinks by the creatures on its
// marker pieces, and spawns slugs while the room's lever is set.
void acidSlugDepositor(bicho* b);

// Row of the team table for a side that may hit: 0 for a team outside 0..12, which a map's
// type override can set.
bool teamsHostile(int32_t side, int32_t team);
