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
// How far from the skin image a word read from a map may lie: a window's width and more, and
// small enough that the boxes and centres summed from the words stay far inside an int32.
constexpr int32_t BOSS_SKIN_WORD_LIMIT = 8192;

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

// The creature type whose record stands at a cast's spell origin for one step: its sprite,
// carrying hot spot 10 at its anchor, is where the spell leaves from.
constexpr int BOSS_SPELL_ORIGIN_TYPE = 74;

// A new map was loaded: the notes said once per map may be said again.
void resetScriptedBossNotes();

// Set-up of a scripted boss (body class 15): it waits asleep until its script wakes it.
void scriptedBossInit(bicho* b);
// One frame of the scripted boss: the intro, then one step of its current script a frame and
// the states the steps start (moving, casting, summoning, waiting), the contact zone, the
// motion and the hit box from the skin; dying 3 s, then life 0 with a ring burst. Each call is
// logged.
void scriptedBossStep(bicho* b);
// A strike on a scripted boss while it fights (states 10..89): the hit with the life floor of
// 1, at which it starts dying.
void scriptedBossHit(bicho* b, hitZone* z);
