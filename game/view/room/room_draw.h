// Room drawing: the update pass and the back-to-front drawing of the room display, the
// backgrounds with their seasonal layer, the tiles and the editor marks.
#pragma once

#include <cstdint>

struct roomDisplay;

// Pass flags that the drawing code of creatures, items, sais and decorations reads.
extern uint32_t roomUpdatePass;  // update only, nothing drawn
extern uint32_t silhouettePass;  // sprites drawn as shadow silhouettes
extern uint32_t frontPass;
extern uint32_t highlightPass;   // creatures redrawn tinted 0xFFBBBB
// Set at start-up when the local date is 7 to 31 December.
extern uint32_t seasonal;

void drawRoom(roomDisplay* display);
// Asks for the displayed room's own track (a track already playing is kept, another fades out
// over 3 s); higher-priority music (a boss, a jingle) holds until it ends.
void playRoomMusic(const roomDisplay* display);
// Only the creatures' update pass (motion, timers, animation), nothing drawn: a program without
// a window that plays a client.
void updateRoomCreatures(roomDisplay* display);
void drawBackground(roomDisplay* display, int pass);
void drawBackTiles(roomDisplay* display);
void drawExtraTiles(roomDisplay* display);
void drawFrontTiles(roomDisplay* display);
void drawFrontTilesTileset1(roomDisplay* display);
void drawEditorMarks(roomDisplay* display, int pass);
// The countdown a script set this frame, over the local body (misc image 185 and the time),
// then cleared; nothing when none was set.
void drawRetoTimer(float x, float y);
