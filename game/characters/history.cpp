// The quest log and the story slots. Quests, chunks and the story dispatch are still to come.
#include "game/characters/history.h"

#include <cstring>

#include "engine/core/error.h"
#include "game/characters/quest_types.h"

void clearQuestLog(questLog* log) { std::memset(log, 0, sizeof *log); }

void removeActiveQuest(questLog* log, int32_t id) {
  int n = log->activeCount < 0 ? 0 : log->activeCount > QUEST_ACTIVE_MAX ? QUEST_ACTIVE_MAX : log->activeCount;
  int at = 0;
  while (at < n && !(log->active[at].type && log->active[at].type->id == id)) at++;
  if (at == n) appError("Quest no existe");
  bool tracked = log->active[at].tracked != 0;
  for (int i = at; i + 1 < n; i++) log->active[i] = log->active[i + 1];
  log->active[n - 1] = activeQuest{};
  log->activeCount = n - 1;
  log->dirty = 1;
  if (tracked && log->activeCount > 0) log->active[log->activeCount - 1].tracked = 1;
}
