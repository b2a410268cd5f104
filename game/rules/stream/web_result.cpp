/*
 * Points the pending result at a private empty record, never null.
 */
#include "game/rules/stream/web_result.h"

bool webResultConsistent(const webResult&) { return true; }

namespace {
webResult noLobbyResult;
}  // namespace

webResult* pendingWebResult = &noLobbyResult;
