/*
 * Maps a command id to its argument count, one unless listed.
 */
#include "game/rules/stream/input_message.h"

int commandArgumentCount(int32_t command) {
  switch (command) {
    case 1:
    case 3:
    case 6:
    case 13:
    case 21:
    case 27: return 2;
    case 10: return 4;
    default: return 1;
  }
}
