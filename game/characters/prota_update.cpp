// The characters' frame update.
#include "game/characters/prota_update.h"

#include "game/characters/prota.h"
#include "game/creatures/bicho.h"

// Refreshes canAct for the characters; updateProtas skips records without a body, while a direct
// updateProta call sets theirs to 0.
void updateProta(prota* p) {
  const bicho* body = p->creature;
  p->canAct = body && body->canAct && !p->cutscene ? 1 : 0;
}

void updateProtas() {
  for (int i = 0; i < protas.count; i++)
    if (protas.records[i].creature) updateProta(&protas.records[i]);
}
