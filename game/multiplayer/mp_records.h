// The pending-message queue of every seat, the multiplayer player records and the match rules.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

constexpr int PLAYER_QUEUE_MAX = 16;
constexpr int PLAYER_QUEUE_TEXT = 1024;

// Entry kinds; 0 marks a delivered entry.
enum : int32_t {
  QUEUE_MESSAGE_ID = 2,
  QUEUE_MESSAGE_KIND4 = 4,
  QUEUE_MESSAGE_TEXT = 6,
  QUEUE_LOGRO_UNLOCK = 7,
  QUEUE_MESSAGE_KIND8 = 8,
};

struct playerMessageQueue {
  int32_t values[PLAYER_QUEUE_MAX];
  int32_t kinds[PLAYER_QUEUE_MAX];
  int32_t count;
  int32_t muted;   // while the world is built: texts and bytes are dropped
  int32_t notice;  // a notice waits for the player's acknowledgement
  wchar texts[PLAYER_QUEUE_MAX][PLAYER_QUEUE_TEXT];
  int32_t extras[PLAYER_QUEUE_MAX];
};

// Appends an entry; false when 16 are queued.
bool queuePlayerMessage(playerMessageQueue* queue, int32_t value, int32_t kind);
bool queueLogroUnlock(playerMessageQueue* queue, int32_t logro);
