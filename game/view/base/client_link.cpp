/*
 * Starts the link with a do-nothing sender, so callers can send without a check.
 */
#include "game/view/base/client_link.h"

namespace {
void noSend(int) {}
}  // namespace

t_clientLink clientLink = {noSend};
