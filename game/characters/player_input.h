// The local player's controller on the world side: the input message of the view applied to
// the player's character. Least body until the controller is built.
#pragma once

#include <cstdint>

struct player;

// The input message the view pass builds from the local controls. Least body: the number of
// the view pass that built it.
struct t_inputMessage {
  uint32_t builtInViewPass;  // 0 none
};
// The message being built by the view and the number of view passes since the world was built.
extern t_inputMessage viewInputMessage;
extern uint32_t viewPassCount;
// The first player's input buffer: the message the last view pass built, for the next world
// pass.
extern t_inputMessage playerInputBuffer;
// The view pass whose message the last world pass applied (0 none).
extern uint32_t appliedInputOfViewPass;

// Forgets every message; each world build starts here.
void resetPlayerInput();
// Single player and host: the view's message goes to the first player's input buffer.
void handOverInputMessage();
void processPlayerInput(player* p);

// One command of a seat's input message, its short arguments already read (as many as the
// command carries). A client's bad argument is dropped with a log line: the command neither
// acts nor sets the seat's resync. False when the rest of the message is not to be applied (an
// item use refused or finished, a revive done).
bool applyPlayerCommand(player* seat, int32_t command, const int16_t* args);
