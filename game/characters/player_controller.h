// The local player controller: the view side's copy of the local character read from the
// prota state message, and the writer of the input message. Least body until the controller
// is built: the state message is read whole and its values kept.
#pragma once

#include <cstdint>

#include "game/characters/prota.h"

struct bichoClient;

constexpr int CONTROLLER_SHORTCUT_MAX = 64;
constexpr int STATISTICS_SIZE = 1700;
constexpr int MOVEMENT_ABILITIES_SIZE = PROTA_MOVE_HEAD_SIZE;

struct controllerShortcuts {
  int32_t count;
  int32_t slot[CONTROLLER_SHORTCUT_MAX], type[CONTROLLER_SHORTCUT_MAX], uniqueId[CONTROLLER_SHORTCUT_MAX];
};

struct controllerQuest {
  int32_t type;
  uint8_t counters[6];
  int32_t tracked, second;
};

struct playerController {
  int32_t protaId;
  int32_t canAct;
  int32_t cutscene;
  int32_t extraState;
  bichoClient* localReplica;
  uint8_t statistics[STATISTICS_SIZE];
  uint8_t protaHead[PROTA_HEAD_SIZE];
  int32_t maxHealth;
  float health;
  controllerShortcuts shortcutsA, shortcutsB;
  int32_t activeQuestCount;
  controllerQuest activeQuests[16];
  int32_t doneQuestCount;
  int32_t doneQuests[64];
  uint32_t visitedRows[16];
  uint32_t litLampRows[16];
  uint8_t movementAbilities[MOVEMENT_ABILITIES_SIZE];
  int32_t springLaunched;
  int32_t localTileType;
};

// Reads the prota state message after its tag 5, up to its end byte 99. An unknown
// sub-message or a list longer than its table is a stream error.
void readPlayerStateMsg(playerController* controller);
// Writes the input message body; 1 when written. Least body: nothing to send yet.
int writePlayerInputMsg(playerController* controller);
