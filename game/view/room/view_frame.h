// The shown frame: what the view reads of the game view while it draws the room, its creatures
// and effects (the local controller's copy of the character, the light map, the screen shake
// and the new-room flag). The game view is this record (its base); the view reaches it through
// shownFrame, which points at a zeroed record of its own until the session points it at the
// game view.
#pragma once

#include <cstdint>

#include "game/rules/characters/history.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/view_link.h"
#include "game/view/room/lighting.h"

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

struct t_viewFrame : t_viewLink {
  float shakeX, shakeY;
  uint32_t roomChanged;  // the new-frame flag: the room-change counter moved
  playerController controller;
  lightMap light;
};
extern t_viewFrame* shownFrame;
