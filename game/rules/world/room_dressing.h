// Edit-mode room preparation: while a custom map is edited, each loaded room drops the
// placements and codes that no longer fit its cells and is dressed from its decoration style
// (tileset, music, backgrounds, surfaces, lamp variants, code decorations and the style's
// generators). Both change the world map itself, so what they make is saved with the map.
#pragma once

struct room;

void validateRoomPlacements(room* r);
void dressRoom(room* r);
