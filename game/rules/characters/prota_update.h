// The characters' frame update after the rooms of the world pass, and experience: kills, gains
// with their room-level rules, the level-up and its message.
#pragma once

#include <cstdint>

struct prota;
struct bicho;

// Item type of the challenge points every character's bag holds.
constexpr int32_t ITEM_TYPE_CHALLENGE_POINTS = 9102;
// Room edges of a character's body: beyond them it stays, or enters the neighbouring room when
// its view moved it there (the body's leavesRoom).
constexpr float PROTA_EDGE_LEFT = 25, PROTA_EDGE_RIGHT = 983, PROTA_EDGE_TOP = 8, PROTA_EDGE_BOTTOM = 506;

// Every character with a body, in list order.
void updateProtas();
// Bag limits, equipment, challenge points, story, team, quick slots, room edges and the visited
// map, statistics and logros, and the web result.
void updateProta(prota* p);
// Adds experience with the room-level rules and the worn bonus; levels up at the next-level
// value (up to maxLevel, where the experience stays at that value).
void addExperience(prota* p, int32_t xp);
// The experience of one kill shared by sharers characters, added and counted.
void experienceForKill(prota* p, const bicho* killed, int32_t sharers);
// A creature died by the killer's hand: the killer, or in multiplayer every character in the
// room being simulated, gains from it. Summoned creatures give nothing.
void giveKillExperience(prota* killer, const bicho* killed);
