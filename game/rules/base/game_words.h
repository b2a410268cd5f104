// The words the front end sets for a game and the rules read: what kind of game, its difficulty
// and the host's multiplayer choices. The main menu is this record (its base); the rules reach
// it through gameWords, which points at a zeroed record of its own until the session points it
// at the menu.
#pragma once

#include <cstdint>

struct t_gameWords {
  int32_t gameKind;           // 2 = custom map
  uint32_t customMapEditing;  // the custom-map editing switch
  int32_t difficulty;         // 0..3
  uint32_t testStart;
  // Multiplayer choices of the game to host: the host page's actions set mp_pvp; no page of the
  // front end offers the other two, which stay 0.
  int32_t mp_pvp;             // players may hurt each other; 0 off
  int32_t arcadeMap;          // the host's default-level option: characters play at the map's level, unsaved; 0 off
  int32_t lootCopies;         // every player gets a copy of shared loot (keeps one loot share); 0 off
};
extern t_gameWords* gameWords;
