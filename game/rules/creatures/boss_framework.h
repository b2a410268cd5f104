// The services every programmed boss step shares (body classes 5 to 14): summoning into the
// current room, its missiles, sounds and hit zones, and the framework's asleep, hit and death
// steps.
#pragma once

#include <cstdint>

#include "engine/core/utils.h"
#include "game/rules/base/game_state.h"

struct bicho;
struct hitZone;
struct item;

namespace bossFramework {

inline int32_t pix(float v) { return floatToIntClamped(v, -1000000, 1000000); }
inline bool singlePlayer() { return gameMode == 0; }
void setBox(bicho* b, float left, float top, float right, float bottom);
// A creature of that name from the pool at (x, y), added to the current room; null when the
// pool or the room refused it.
bicho* summon(const char* name, float x, float y);
int countOfName(const char* name);
bicho* roomCreatureById(uint32_t id);
// A missile of that name from (x, y) with that velocity, owned by the boss and on its side.
item* bossMissile(bicho* b, const char* name, float x, float y, float vx, float vy);
void queueBossSound(int32_t sound, float x, float y);
hitZone* bossZone(bicho* b, int32_t id, float x1, float y1, float x2, float y2, int32_t damage, int32_t kind,
                  int32_t effect, int32_t p1, int32_t p2, float rehit, int32_t hits, uint32_t owner, int32_t direction,
                  int32_t areaTile, int32_t sound = 0);
// Steps 1 to 3 of every boss: asleep (a boss that hides waits at x hideX), the contact attack
// id. False while asleep.
bool frameworkAwake(bicho* b, bool hides, float hideX = 5000);
// Steps 5 (b) to (f) of the hit, the life floor of 1: true when the boss reached it (it is now
// dying); changed, when given, says whether its whole life points moved.
bool frameworkHit(bicho* b, hitZone* z, bool* changed = nullptr);
// Step 6, the end of the dying time: the boss stands at (x, y); in single player its coins (none
// when 0) fall at coinX and the first player gets a share of its next level's experience.
void frameworkDeath(bicho* b, float x, float y, int32_t coins, float coinX, int32_t experienceShare);

}  // namespace bossFramework
