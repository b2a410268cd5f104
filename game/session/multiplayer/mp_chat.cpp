/*
 * Answers a chat line that chatLineLaughs accepts with one of five laugh sounds, picked at random;
 * other lines stay silent.
 */
#include "game/session/multiplayer/mp_chat.h"

#include "engine/core/random.h"
#include "game/rules/stream/mp_common.h"
#include "game/view/base/sound.h"

void chatSoundEasterEgg(const wchar* text) {
  if (!chatLineLaughs(text)) return;
  // laught1.wav .. laught5.wav
  playSound(gameSound.named[125 + rnd(5)], 1.0f, 0, 0, 0);
}
