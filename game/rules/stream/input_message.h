// The input message the view sends the world each frame: its record tags and the number of
// argument shorts each command carries.
#pragma once

#include <cstdint>

// Tags of the input message and the number of argument shorts of a command.
constexpr uint8_t INPUT_BODY = 1, INPUT_COMMAND = 3, INPUT_PLAYER_RECORD = '#';
int commandArgumentCount(int32_t command);
