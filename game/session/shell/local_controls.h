// The local prota's controls: the keyboard and the pad drive the player's own replica through
// the humanoid movement state machine, and its state goes to the world as the prota message.
#pragma once

#include <cstdint>

#include "game/rules/characters/player_sync.h"

struct bichoClient;

// The seven controls, in this order, and the key bindings they read.
enum : int {
  CONTROL_LEFT = 0, CONTROL_RIGHT, CONTROL_UP, CONTROL_DOWN, CONTROL_SPACE, CONTROL_JUMP, CONTROL_ENTER,
  CONTROL_COUNT
};
constexpr int CONTROL_BINDINGS[CONTROL_COUNT] = {4, 3, 1, 2, 7, 5, 8};
// Tag of the prota message inside the input message.
constexpr uint8_t INPUT_PROTA_STATE = 2;
constexpr float CAST_COOLDOWN_SECONDS = 0.3f;

struct localProtaState {
  uint32_t held[CONTROL_COUNT];
  uint32_t pressed[CONTROL_COUNT];
  int32_t protaDirty;  // send the prota message in the next input message
  int32_t lastSentState;
  float lastSentX, lastSentY;
  float castCooldown;  // seconds; held while on stairs
  movementAbilities abilities;  // sub-message 7 of the character's stream
  // Space pressed while an attack still ran: the next attack starts as soon as that one ends, so
  // quick presses each strike instead of falling into the running swing.
  int32_t attackQueued;
};
extern localProtaState localProta;

// Each world build and each new view starts from nothing.
void resetLocalProta();
// Reads the controls (when enabled) and moves the replica one frame.
void readProtaControls(bichoClient* replica, int enabled);
// False in states 104, 109, 112 and 116, and on stairs while holding a bow.
bool protaCanAct(const bichoClient* replica);
// The prota message into the current stream when protaDirty is set (then cleared); 1 when
// written. Remembers state and position as the last sent in every case.
int uploadLocalProta(bichoClient* replica);
