// The quest log and the story slots. Quests, chunks and the story dispatch are still to come.
#include "game/characters/history.h"

#include <cstring>

void clearQuestLog(questLog* log) { std::memset(log, 0, sizeof *log); }
