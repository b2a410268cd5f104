// The world-map screen: the overview of level 0 that the map key opens, with the player's
// position, passages, landmarks, quest marks, other players and the room notes; while a custom
// map is edited it also picks a room's map colour and moves the character to a room.
#pragma once

#include <cstdint>

#include "game/session/menus/menig.h"

constexpr int MAP_SCREEN_COLOURS = 17;
constexpr int MAP_SCREEN_NOTE_MAX = 128;  // characters of a note
constexpr int MAP_NOTE_PAGE = 561;        // the menu page of the note editor

struct t_mapScreen {
  int32_t open;         // mirrored in mapScreenOpen, which the controls read
  int32_t selX, selY;   // the room under the mouse, -1 none
  int32_t noteEditing;  // mirrored in mapScreenState, which the pause key reads
  t_menig noteEditor;
  uint32_t visited[16];   // bit x of word y: room (x, y, 0) visited
  uint32_t explored[16];  // bit x of word y: every lamp of room (x, y, 0) lit
};

extern const uint32_t MAP_SCREEN_COLOUR_TABLE[MAP_SCREEN_COLOURS];
// Set at start: the hint line shows while no drawn room has a note.
extern uint8_t mapScreenHint;

void initMapScreen(t_mapScreen* screen);
void openMapScreen(t_mapScreen* screen);
void closeMapScreen(t_mapScreen* screen);
// Once per view pass, after the controls: opening and closing, the selected room's effects and
// the note editor.
void updateMapScreen(t_mapScreen* screen);
// The screen's picture, drawn in place of the room while the screen is open.
void drawMapScreen(t_mapScreen* screen);
// Moves the local player's creature into room (x, y, z) as a pick on the screen does while a
// custom map is edited (the map editor's overview picks rooms of every level the same way).
bool moveLocalCharacterToRoom(int x, int y, int z);
int isRoomVisited(const t_mapScreen* screen, int x, int y);
int isRoomExplored(const t_mapScreen* screen, int x, int y);
int isLandmarkCell(int x, int y);
// The room's area (0 in multiplayer) and map colour as the screen uses them: either outside
// the colour table counts as 0.
int mapScreenArea(int x, int y);
int mapScreenColour(int x, int y);
