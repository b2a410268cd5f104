// The local player controller: the view side's copy of the local character read from the
// prota state message, its frame step (controls, command keys, quick slots) and the writer of
// the input message.
#pragma once

#include <cstdint>

#include "game/rules/stream/input_message.h"
#include "game/view/room/view_frame.h"

// Reads the prota state message after its tag 5, up to its end byte 99. An unknown
// sub-message, a list longer than its table or a quest index outside the quest table is a
// stream error. The movement block goes to the local prota's controls; a spring launch turns
// the local replica upward; a non-zero extra state asks for the prota message.
void readPlayerStateMsg(playerController* controller);
// The frame step of the view: the local replica, the controls, the command keys, the quick
// slots and the status effects that use items by themselves. At most one command is left
// pending (the later posting wins).
void updatePlayerController(playerController* controller);
// Writes the input message body into the current stream: 1, the prota message when due, the
// pending command, the end mark; nothing at all (0) when neither is due.
int writePlayerInputMsg(playerController* controller);
// Marks each entry of the view's item list with the slot codes of the shortcuts of lists A and
// B naming its type id or its unique id.
void markShortcutSlots(playerController* controller);
