/*
 * Backs gameWords with a static record, so early reads find zeros rather than a null pointer.
 */
#include "game/rules/base/game_words.h"

namespace {
t_gameWords ownWords;
}  // namespace

t_gameWords* gameWords = &ownWords;
