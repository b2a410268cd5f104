// Copies the generated sample content into the working folder, for tests that build the world
// behind the menu as the real program does, and loads the type tables a world build reads.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>

#include "game/characters/item_types.h"
#include "game/creatures/bicho_types.h"
#include "game/world/sai_types.h"

inline void copySampleContent() {
  namespace fs = std::filesystem;
  for (const char* d : {"data", "image", "mask", "sound"})
    if (fs::exists(std::string(MORVAK_CONTENT_DIR) + "/" + d))
      fs::copy(std::string(MORVAK_CONTENT_DIR) + "/" + d, d,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// The item, sai and creature types of the working folder, as the loading thread loads them
// before the first world: a map's placements and the first character name these types.
inline void loadSampleTypes() {
  freeBichoImageSets();
  initItemTypes(&itemTypes);
  initSaiTypes(&saiTypes);
  initBichoTypes(&bichoTypes);
  keepPristineBichoTypes();
  resolveItemTypeTargets(&itemTypes);
}
