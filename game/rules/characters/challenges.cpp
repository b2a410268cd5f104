// The challenges: their statuses in "retos.bin" of the per-user folder, unlocking and
// completing, and the countdown drawn over the room.
#include "game/rules/characters/challenges.h"

#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/log.h"
#include "engine/files/file.h"
#include "game/rules/characters/prota.h"

t_retos retos;

namespace {
constexpr const char* RETOS_FILE = "retos.bin";
constexpr int RETOS_HEAD = 4;
}  // namespace

const int32_t gRetoScoreLst[RETO_COUNT + 1] = {20, 20, 80, 20, 40, 20, 80, 50, 30, 30, 60, 150, 60, 60, 30, -1};

void initRetos(t_retos* challenges) {
  std::memset(challenges, 0, sizeof *challenges);
  challenges->enabled = 1;
  loadRetos(challenges);
}

bool loadRetos(t_retos* challenges) {
  char path[FILE_NAME_MAX];
  qv_fileHard::getAppDataFilename(RETOS_FILE, USER_FOLDER, path, sizeof path);
  int n = 0;
  uint8_t* data = qv_fileHard::readWholeFile(path, &n);
  if (!data) return false;
  if (n > RETOS_HEAD && std::memcmp(data, "RETO", RETOS_HEAD) == 0) {
    // Only the status bytes the file holds are taken, however many its count promises.
    int count = int(int8_t(data[RETOS_HEAD]));
    if (count > RETO_COUNT) count = RETO_COUNT;
    if (count > n - RETOS_HEAD - 1) count = n - RETOS_HEAD - 1;
    for (int i = 0; i < count; i++) challenges->status[i] = int32_t(int8_t(data[RETOS_HEAD + 1 + i]));
  }
  pfree2(data, 0x6108);
  return true;
}

bool saveRetos(const t_retos* challenges) {
  uint8_t bytes[RETOS_HEAD + 1 + RETO_COUNT] = {'R', 'E', 'T', 'O', uint8_t(RETO_COUNT)};
  for (int i = 0; i < RETO_COUNT; i++) bytes[RETOS_HEAD + 1 + i] = uint8_t(challenges->status[i] & 0xFF);
  return qv_fileHard::writeWholeFile(RETOS_FILE, USER_FOLDER, bytes, int(sizeof bytes)) != 0;
}

int isRetoUnlocked(int32_t i) {
  return retos.enabled && i >= 0 && i < RETO_COUNT && retos.status[i] == RETO_UNLOCKED;
}

int completeReto(int32_t i) {
  if (!retos.enabled || i < 0 || i >= RETO_COUNT) return 0;
  if (protas.count > 0) unlockLogro(&protas.records[0], 100 + i);
  retos.status[i] = RETO_DONE;
  // A failed save keeps the status in memory: the next save of the file writes it.
  if (!saveRetos(&retos))
    logMisc.writeLinef("log_challenges.txt", USER_FOLDER, "challenge %d done, but %s was not written", int(i), RETOS_FILE);
  return 1;
}

int unlockReto(int32_t i) {
  if (i < 0 || i >= RETO_COUNT) return 0;
  retos.status[i] = RETO_UNLOCKED;
  if (saveRetos(&retos)) return 1;
  retos.status[i] = RETO_LOCKED;
  return 0;
}
