// The local player controller: the view side's copy of the local character read from the
// prota state message, its frame step (controls, command keys, quick slots) and the writer of
// the input message.
#pragma once

#include <cstdint>

#include "game/rules/characters/history.h"
#include "game/rules/characters/prota.h"

struct bichoClient;

constexpr int CONTROLLER_SHORTCUT_MAX = 64;
constexpr int STATISTICS_SIZE = 1700;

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
  controllerQuest activeQuests[QUEST_ACTIVE_MAX];
  int32_t doneQuestCount;
  int32_t doneQuests[QUEST_DONE_MAX];
  uint32_t visitedRows[16];
  uint32_t litLampRows[16];
  int32_t localTileType;
  float idleTime;  // multiplayer: seconds standing outside the moving states
  // A server request to the menus (8 the shop, 16 the edition page, 17 the spells page) and
  // its two bytes; the view clears it once handled.
  int32_t menuRequest;
  uint8_t menuRequestBytes[2];
};

// Reads the prota state message after its tag 5, up to its end byte 99. An unknown
// sub-message, a list longer than its table or a quest index outside the quest table is a
// stream error. The movement block goes to the local prota's controls; a spring launch turns
// the local replica upward; a non-zero extra state asks for the prota message.
void readPlayerStateMsg(playerController* controller);
// The frame step of the view: the local replica, the controls, the command keys, the quick
// slots and the status effects that use items by themselves. At most one command is left
// pending (the later posting wins).
void updatePlayerController(playerController* controller);
// Writes the input message body into the current stream: 1, the prota message when due, the
// pending command, the end mark; nothing at all (0) when neither is due.
int writePlayerInputMsg(playerController* controller);
// Marks each entry of the view's item list with the slot codes of the shortcuts of lists A and
// B naming its type id or its unique id.
void markShortcutSlots(playerController* controller);
// Tags of the input message and the number of argument shorts of a command.
constexpr uint8_t INPUT_BODY = 1, INPUT_COMMAND = 3, INPUT_PLAYER_RECORD = '#';
int commandArgumentCount(int32_t command);
