// The scripted boss: the exchange of its script steps.
#include "game/creatures/boss_script.h"

#include "engine/files/file.h"
#include "game/creatures/bicho.h"
#include "game/creatures/step_calls.h"

// Stores the map's boss scripts, name and skins, and exchanges one script step with a file in the
// layout of its version.
bossStep bossAiScripts[BOSS_AI_COUNT * BOSS_STEP_MAX];
char16_t bossName[BOSS_NAME_SIZE];
bossSkin bossSkins[BOSS_SKIN_MAX];

void exchangeBossStep(bossStep& step, qv_file& file, int version) {
  bool full = !file.reading();
  file.exchange(step.kind);
  for (int i = 0; i < 4; i++) file.exchange(step.p[i]);
  // Writing makes full true, so the version matters only when reading: a version 26 step stops
  // after p[3] and keeps its old p[4..7] and comment.
  if (full || version >= 27)
    for (int i = 4; i < 8; i++) file.exchange(step.p[i]);
  if (full || version >= 28) file.exchangeBytes(step.comment, BOSS_STEP_COMMENT_SIZE);
}

void scriptedBossInit(bicho* b) {
  b->state = 119;
  b->anchorX = 5000;
}

void scriptedBossStep(bicho* b) { recordStepCall(CALL_SCRIPTED_BOSS, b); }

void scriptedBossHit(bicho*, hitZone*) {}
