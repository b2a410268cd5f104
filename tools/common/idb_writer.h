// Writes image databases from pixels given in memory order (R, G, B (, A)); files for the game's
// disk hold B, G, R (, A), as the loader expects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct t_idbSource {
  struct texture {
    uint32_t width = 0, height = 0, bpp = 4;
    std::vector<uint8_t> pixels;  // R, G, B (, A), rows top first
  };
  struct image {
    int texture = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  std::vector<texture> textures;
  std::vector<image> images;
  std::vector<std::vector<uint32_t>> animations;  // image indices per frame

  int addTexture(uint32_t width, uint32_t height, uint32_t bpp, std::vector<uint8_t> pixels);
  // An image covering a pixel rectangle of a texture; its texture coordinates follow from it.
  int addImage(int texture, int left, int top, int right, int bottom);
  int addAnimation(std::vector<uint32_t> frames);
};

// diskOrder: swap to B, G, R as game files hold; false writes memory order (maps embed those).
std::vector<uint8_t> writeIdbBytes(const t_idbSource& source, bool compress, bool diskOrder = true);
bool writeIdbFile(const std::string& path, const t_idbSource& source, bool compress);
