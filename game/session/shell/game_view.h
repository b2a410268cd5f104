// The game view: the view side of the in-game frame. It reads the local player's frame
// messages, sends the input message back to the world, places the camera and draws the
// in-game screen.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"
#include "game/rules/characters/item_stream.h"
#include "game/session/hud/player_controller.h"
#include "game/view/room/view_frame.h"
#include "game/session/hud/hud.h"
#include "game/session/menus/menig.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/view/room/lighting.h"
#include "game/session/hud/map_screen.h"

constexpr float ROOM_VIEW_WIDTH = 1008, ROOM_VIEW_HEIGHT = 496;
constexpr uint32_t BUZZ_COLOUR = 0xFF8080;

struct gameCommandWord {
  int32_t command;
  int32_t args[4];
};

// The shown frame and the view link (frame, mouse point, items, map notes, controller, light,
// shake, roomChanged) are the bases: the view and the rules read them there.
struct gameView : t_viewFrame {
  uint32_t lastFrameCounter;
  hudState hud;
  uint8_t message32[2];
  t_mapScreen mapScreen;  // the world-map screen; its notes are the view link's mapNotes
  int32_t selStartX, selStartY, selEndX, selEndY, selActive;
  int32_t selCol0, selRow0, selCol1, selRow1;
  int32_t cursorKind;
  uint32_t zoomToggle;
  uint32_t zoomBlock;
  float camX, camY, camW, camH;
  uint32_t chatOpen;  // follows the chat-open word of the HUD
  uint32_t hudHidden;  // while set the HUD fades out
  gameCommandWord command;
  uint32_t stateReceived;
  wchar playerName[16];
  int32_t creditsSet;  // text set of the last message 13, -1 none
  // The room the world-map screen marks with its marked-room icon; (-1, -1) none.
  int32_t markedRoomX, markedRoomY;
  t_menig menu;  // the in-game menu stack (mode 1), opened by the menu key
};
extern gameView theGameView;

// 1 while the camera zooms in.
extern uint32_t zoomActive;
// 1 while the world-map screen is open.
extern uint32_t mapScreenOpen;
// The world-map screen's state word: 1 while its note editor is open (the pause key waits).
extern uint32_t mapScreenState;
// 1 while the view's in-game menu stack has an open page that is not closing (isMenuOpen of
// the view's stack, taken once per frame).
extern uint32_t viewMenuOpen;
// The local controller's can-act value: 1 while the character can act and no cutscene runs.
extern uint32_t viewCanAct;

void initGameView(gameView* view);
void freeGameView(gameView* view);
// Reads the frame stream; the frame's full-send flag, 0 when nothing was read.
int processFrameMessages(gameView* view);
void sendInputMessage(gameView* view);
void updateViewControls(gameView* view);
void setWorldView(gameView* view, int dx, int dy, int zoomAllowed);
void drawGameView(gameView* view);
void wrapTextLines(gameView* view, const wchar* text, uint32_t colour);
void drawCursor(gameView* view, int kind, float, float);
// The editing grid over the room while a custom map is edited with the editor's overlay off and
// the mouse shown: its lines, the mouse's room point and the left drag's rectangle, whose piezas
// become the marked rectangle (markedRect, game/rules/world/room_edit.h).
void drawEditingGrid(gameView* view);
// A small plate (misc image 140) with a text centred on it in black.
void drawTextPlate(const wchar* text, float x, float y);
// The name plate of the item lying nearest the character (or, with the mouse shown and none
// near, under the mouse): mode 0 the room's items, mode 1 the edited room's item placements.
void drawItemLabel(gameView* view, int mode);
struct itemType;
// What the plate shows: the item's type and quantity, where (room units, the plate's top
// centre) and in which colour. False when nothing is labelled.
struct itemLabel {
  const itemType* type;
  int32_t quantity;
  float x, y;
  uint32_t colour;
};
bool chooseItemLabel(const gameView* view, int mode, itemLabel* out);
// Image 226 of "image/deco.idb" centred at (400, 270) of the room's view, while the world loads.
void drawWorldLoadingPicture();
// Under an open in-game menu: a black band 70 high graded from clear (top) to 0.15, then one of
// 0.15 down to the window's bottom edge; the view is given back afterwards.
void drawMenuBands();
// Draws the mouse cursor while mouseShowTimer is above 0.
void drawCursor();
