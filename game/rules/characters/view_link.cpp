/*
 * Backs viewLink with a static record, so it starts non-null.
 */
#include "game/rules/characters/view_link.h"

namespace {
t_viewLink ownLink;
}  // namespace

// Constant initialisation: set before any dynamic initialiser runs.
t_viewLink* viewLink = &ownLink;
