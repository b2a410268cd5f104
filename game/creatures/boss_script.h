// The scripted boss's records: the script steps and the boss skins that a map carries in its
// "BOSS" and "SKIN" chunks, and the exchange of a step.
#pragma once

#include <cstdint>

struct qv_file;

constexpr int BOSS_AI_COUNT = 3;
constexpr int BOSS_STEP_MAX = 150;
constexpr int BOSS_STEP_COMMENT_SIZE = 32;
constexpr int BOSS_NAME_SIZE = 24;  // UTF-16 units, 48 bytes in the map file
constexpr int BOSS_SKIN_MAX = 12;
constexpr int BOSS_SKIN_WORDS = 14;

// One script step (68 bytes in the map file): the kind 0..13 and its eight parameters.
struct bossStep {
  int32_t kind;
  int32_t p[8];  // p1..p8
  char comment[BOSS_STEP_COMMENT_SIZE];
};

struct bossSkin {
  int32_t words[BOSS_SKIN_WORDS];
};

// The map's boss tail: three scripts of 150 steps (script s, step n at s * 150 + n), the boss's
// wide-text name and its skins. Every map load clears them before reading its own.
extern bossStep bossAiScripts[BOSS_AI_COUNT * BOSS_STEP_MAX];
extern char16_t bossName[BOSS_NAME_SIZE];
extern bossSkin bossSkins[BOSS_SKIN_MAX];

// One step in the layout of the given map version: kind and p1..p4 always, p5..p8 from 27,
// the comment from 28. Writing always uses the full layout of the newest version.
void exchangeBossStep(bossStep& step, qv_file& file, int version);

struct bicho;
struct hitZone;

// Set-up of a scripted boss (body class 15): it waits asleep until its script wakes it.
void scriptedBossInit(bicho* b);
// One frame of the scripted boss. Least body: the boss waits; each call is logged.
void scriptedBossStep(bicho* b);
// What a strike does to a scripted boss. Least body: nothing.
void scriptedBossHit(bicho* b, hitZone* z);
