// Applying player input: the input message of seat 0 (this machine's view) and of every client
// read on the machine that runs the simulation, its prota message adopted into the character's
// body and its commands applied.
#pragma once

#include <cstdint>

struct player;
struct prota;

// Applies the seat's pending input message, if any. In multiplayer a message written before
// the client saw the seat's last room change, or while the body is busy, waits in the buffer
// (a newer one replaces it). A message that is not well formed is a stream error: this
// machine's own stops the program with the dump, a client's is dropped whole and logged.
void processPlayerInput(player* seat);
// The records after a body tag (1), up to the body's end mark, for the seat's character.
void applyPlayerInput(player* seat, prota* p);
// One command with its arguments already read; a client's bad argument drops the command (and
// is logged). Refusing an item use ends the message: false.
bool applyPlayerCommand(player* seat, prota* p, int32_t command, const int32_t* args, int argCount);
// Each frame: the item use the seat's body could not take when it was asked (command 1 outside
// states 0 and 101) runs once the body stands, or is forgotten after a second.
void runDeferredItemUse(player* seat);
// The command numbers the table knows (1..11, 13..27, 32 and 33).
bool knownPlayerCommand(int32_t command);
