/*
 * Points each hook of hostLink at a do-nothing stub, so callers need no null test.
 */
#include "game/rules/stream/host_link.h"

namespace {
void noSend(int) {}
void noSendId(int, int) {}
void noTurno(const uint8_t*, int, int) {}
void noSave(int, const uint8_t*, int) {}
void nothing() {}
}  // namespace

t_hostLink hostLink = {noSend, noSendId, noTurno, noSave, noSend, noSend, nothing, nothing, nothing};
