// What the placeholder steps of the creature code were asked to do. Steps that other parts of
// the game still have to provide write one line here per call, so that a test sees which
// creature asked for what, with which game delta, in which order.
#pragma once

#include <cstdint>

struct bicho;

enum stepCallKind : int32_t {
  CALL_STATUS_EFFECTS = 1,
  CALL_BODY_CLASS,       // a: body class 2, 3 or 5..14
  CALL_SCRIPTED_BOSS,
  CALL_DAMAGE_FLOAT,     // value: amount; a: style; b: show; extra: the floating number's extra
  CALL_LAUNCH_SPELL,
  CALL_BODY_IMAGE,
  CALL_CREATURE_AI,
  CALL_SPAWNER,
  CALL_MOVE_PATTERN,     // value: x; extra: y; a: state; b: phase
  CALL_USE_ITEM,         // a: the item's type id
  CALL_USE_CONSUMABLE,   // a: the item's type id
  CALL_FINISH_SAI_USE,   // a: the busy kind
  CALL_PICK_UP,
};

struct stepCall {
  int32_t kind;
  uint32_t bichoId;  // 0 when no creature was named
  float delta;       // gameDt at the call
  float value;
  int32_t a, b;
  float extra;
};

constexpr int STEP_CALL_MAX = 16384;

struct t_stepCalls {
  int32_t count;
  int32_t dropped;  // calls past the table's end, counted only
  stepCall calls[STEP_CALL_MAX];
};
extern t_stepCalls stepCalls;

// Called after each logged call with the creature it named, so that a test can act inside a
// step (move the creature away, say). Null in the game.
extern void (*stepCallHook)(const stepCall& call, bicho* b);

void clearStepCalls();
void recordStepCall(int32_t kind, bicho* b, float value = 0, int32_t a = 0, int32_t b2 = 0,
                    float extra = 0);
// How many calls of that kind named that creature (any creature when bichoId is 0).
int countStepCalls(int32_t kind, uint32_t bichoId);
// The last call of that kind for that creature (any when 0); null when none.
const stepCall* lastStepCall(int32_t kind, uint32_t bichoId);
