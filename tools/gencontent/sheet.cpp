// Shelf packing of generated pieces into one texture.
#include "sheet.h"

#include <cstdint>
#include <vector>

t_idbSource shelfDatabase(int count, int sheetWidth, const std::function<GenPieceSize(int)>& sizeOf,
                          const std::function<void(GenCanvas&, int)>& draw) {
  struct placed {
    int x, y;
  };
  std::vector<placed> at(static_cast<size_t>(count));
  int x = 0, y = 0, shelf = 0;
  for (int i = 0; i < count; i++) {
    GenPieceSize s = sizeOf(i);
    if (x + s.width > sheetWidth) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    at[size_t(i)] = {x, y};
    x += s.width;
    if (s.height > shelf) shelf = s.height;
  }
  uint32_t h = 1;
  while (h < uint32_t(y + shelf)) h *= 2;
  GenCanvas sheet{sheetWidth, int(h)};
  t_idbSource src;
  for (int i = 0; i < count; i++) {
    GenPieceSize s = sizeOf(i);
    GenCanvas piece(s.width, s.height);
    draw(piece, i);
    sheet.paste(piece, at[size_t(i)].x, at[size_t(i)].y);
  }
  src.addTexture(uint32_t(sheetWidth), h, 4, sheet.pixels);
  for (int i = 0; i < count; i++) {
    GenPieceSize s = sizeOf(i);
    src.addImage(0, at[size_t(i)].x, at[size_t(i)].y, at[size_t(i)].x + s.width, at[size_t(i)].y + s.height);
  }
  return src;
}
