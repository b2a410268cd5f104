// The world pass and the single-player world's build and release, which need nothing of the
// view or the session: the shell wraps them with the game view and the room display.
#pragma once

#include "engine/text/wtext.h"

struct prota;

// The map a single-player world loads, and the host's when it hosts the main map.
constexpr const char* MAIN_MAP = "data/mapa.dat";

// The start of every build after the map: the generator restarts at 0, the world's own value
// comes from the table.
void seedWorld();
// The world's item lists, made afresh by every build; lost items are kept in single player only.
void makeItemLists(bool lost);
// The single-player world with one fresh character named newGameName; skipMap 0 loads MAIN_MAP.
// Gives the character (a fatal error when none can be made).
prota* buildSinglePlayerWorld(const wchar* newGameName, int skipMap);
// The map, the rooms with their bodies, the players and the characters.
void unloadWorldBodies();
// The lost and the morphed items.
void unloadWorldItems();
// One step of the world: the players' input (a host's clients' through the host link), the
// characters, the rooms and their creatures, and the players' streams.
void worldPass();
