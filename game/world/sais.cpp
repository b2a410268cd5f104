// Sais of a loaded room. Least body: set-up and lookups; the per-kind update comes with the sai
// code.
#include "game/world/sais.h"

#include <cstring>

#include "game/world/sai_types.h"

void initSai(sai* s, int32_t typeIndex, int32_t col, int32_t row) {
  std::memset(s, 0, sizeof(*s));
  s->col = col;
  s->row = row;
  s->type = typeIndex;
  s->x = 48 * col + 24;
  s->y = (5 * row + 5) * 16;
  s->lastSentIndex = -1;
  s->lastSentState = -1;
}

void clearSaiList(saiList* list) { std::memset(list, 0, sizeof(*list)); }

int findActiveLink(const saiList* list, int32_t link) {
  for (int i = 0; i < list->count; i++) {
    const sai& s = list->sais[i];
    if (s.type < 0 || s.type >= saiTypes.count) continue;
    const saiType& t = saiTypes.records[s.type];
    if (t.kind == SAI_LINKED_LEVER && t.link == link && s.state == 1) return 1;
  }
  return 0;
}

void updateSais(saiList*) {}
