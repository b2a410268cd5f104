// A finished web request's result as the rules take it: the web lobby fills it, the next
// character's step adopts it and clears it.
#pragma once

#include <cstdint>

// A finished web request's result for the game: an item bought or given (kind 2) or a message
// (kind 3). It comes from another machine and is checked before use.
enum : int32_t { WEB_RESULT_NONE = 0, WEB_RESULT_ITEM = 2, WEB_RESULT_MESSAGE = 3 };
struct webResult {
  int32_t kind;
  int32_t itemTypeId;
  int32_t modifier, quantity, charges, quality;
  int32_t values[2];  // two further item values
  int32_t messageId;
};

// The result's consistency check: every result passes.
bool webResultConsistent(const webResult& result);

// The result waiting for the game: the web lobby's (installed by the session), a record of its
// own without one.
extern webResult* pendingWebResult;
