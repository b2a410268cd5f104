// The game view: the view side of the in-game frame. Least body until the view is built: the
// values of the view that the controls read.
#pragma once

#include <cstdint>

// 1 while the world-map screen is open.
extern uint32_t mapScreenOpen;
// 1 while the view's in-game menu stack has an open page that is not closing.
extern uint32_t viewMenuOpen;
// The local controller's can-act value: 1 while the character can act and no cutscene runs.
extern uint32_t viewCanAct;

// Draws the mouse cursor while mouseShowTimer is above 0.
void drawCursor();

struct syncBuffer;

// The input message the view pass builds from the local controls. Least body: the number of
// the view pass that built it.
struct t_inputMessage {
  uint32_t builtInViewPass;  // 0 none
};
extern t_inputMessage viewInputMessage;
// View passes run since the world was built.
extern uint32_t viewPassCount;

void initGameView();
void freeGameView();
// Reads the local player's stream of this frame (Part of the view); least body: nothing.
void processFrameMessages();
void setWorldView(int a, int b, int c);
void updateViewControls();
// Builds the input message and hands it to the first player for the next world pass.
void sendInputMessage();
void drawGameView();
