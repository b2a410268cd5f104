// The check of a joining character: what may not enter a game is taken out, a character with a
// forbidden item or a skill above its level is refused, and one whose skills spend more points
// than its level gives is brought back to a legal state.
#pragma once

#include <cstdint>

struct prota;

constexpr int32_t JOIN_REMOVED_TYPE_A = 515;
constexpr int32_t JOIN_REMOVED_TYPE_B = 315;
// Loot flag of an item no joining character may hold.
constexpr int32_t JOIN_FORBIDDEN_LOOT_FLAG = 0x8000;
// Points a character may spend beyond its level's budget.
constexpr int32_t JOIN_SKILL_TOLERANCE = 4;

enum : int { JOIN_ACCEPTED = 0, JOIN_REFUSED = 1 };

// JOIN_ACCEPTED (possibly repaired) or JOIN_REFUSED.
int checkCharacter(prota* p);
