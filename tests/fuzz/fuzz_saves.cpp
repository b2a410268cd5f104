// The save game file: any bytes loaded into the character of a built single-player game, as a
// joining client's save is loaded from memory. A damaged save is refused without reaching the
// fatal path and without a change to the game.
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/files/packed.h"
#include "game/rules/characters/save_game.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// One game for the whole run: each input loads into its first character.
void buildSaveGame() {
  static bool built = false;
  if (built) return;
  fuzzLoadSampleTypes();
  gameMode = 0;
  gameCore.worldBuilt = 0;
  newGameWorld(&gameCore, 0);
  built = true;
}

fuzzOutcome saveBuffer(const uint8_t* data, size_t size) {
  buildSaveGame();
  gameMode = 0;
  return loadGame(0, 0, data, int(size)) ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void saveSeeds(std::vector<fuzzBytes>& out) {
  buildSaveGame();
  if (saveGame(0, 0, 1) != SAVE_DONE || !gameCore.keptSave) return;
  fuzzBytes packed(gameCore.keptSave, gameCore.keptSave + gameCore.keptSaveSize);
  out.push_back(packed);
  // The same save unpacked: the fuzzer reaches the chunks without going through the packing.
  int length = 0, error = 0;
  uint8_t* content = unpackBuffer(packed.data(), int(packed.size()), &length, "fuzz seed", &error);
  if (content) {
    out.emplace_back(content, content + length);
    pfree2(content, 0);
  }
  pfree2(gameCore.keptSave, 0);
  gameCore.keptSave = nullptr;
}

}  // namespace

FUZZ_PEER_ENTRY(save_buffer, saveBuffer, saveSeeds);
