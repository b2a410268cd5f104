/*
 * Holds the map editor's shared state, all zero at start.
 */
#include "game/rules/base/editor_state.h"

t_editor gEditor = {};

editedRoomPlace editedRoom = {};
float editorMouseDX = 0, editorMouseDY = 0;
