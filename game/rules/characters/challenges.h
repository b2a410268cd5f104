// The challenges (retos): 15 goals of the single-player game, each locked, unlocked or done,
// kept in "retos.bin" of the per-user folder across every save game.
#pragma once

#include <cstdint>

constexpr int RETO_COUNT = 15;
enum : int32_t { RETO_LOCKED = 0, RETO_UNLOCKED = 1, RETO_DONE = 2 };

struct t_retos {
  int32_t status[RETO_COUNT];
  int32_t scores[RETO_COUNT];
  float countdown;
  int32_t bossEvent;  // the challenge event of a boss death
  int32_t failureMark;
  int32_t reserved;
  uint32_t enabled;
  int32_t teleportFlag;  // raised when a character crosses a level gate pair
};
extern t_retos retos;

// Zeroes the object, enables it and loads the challenge records.
void initRetos(t_retos* challenges);
// False when the file cannot be opened (the statuses stay). A file headed "RETO" gives its
// signed count of statuses, at most 15 and at most the bytes it holds, each sign-extended; any
// other head changes nothing.
bool loadRetos(t_retos* challenges);
// True when the file was written.
bool saveRetos(const t_retos* challenges);
int isRetoUnlocked(int32_t i);
// Announces logro 100 + i and marks challenge i done (kept when the save fails); 0 when the
// challenges are not enabled.
int completeReto(int32_t i);

// The points of the 15 challenges followed by the end value -1.
extern const int32_t gRetoScoreLst[RETO_COUNT + 1];

// Unlocks challenge i (status 1) and saves the records; non-zero when set and saved, else the
// challenge is locked again.
int unlockReto(int32_t i);
