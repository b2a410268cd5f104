/*
 * Gives shownFrame a valid static target from start-up, so it never begins null.
 */
#include "game/view/room/view_frame.h"

namespace {
t_viewFrame ownFrame;
}  // namespace

t_viewFrame* shownFrame = &ownFrame;
