// Pieces of several sizes packed on shelves, left to right, into one texture of an image
// database: one image per piece, in order.
#pragma once

#include <functional>

#include "common/idb_writer.h"
#include "raster.h"

struct GenPieceSize {
  int width, height;
};

// count pieces of the sizes given by sizeOf, each drawn by draw on a canvas of its size, on a
// sheet of sheetWidth pixels whose height is the next power of two.
t_idbSource shelfDatabase(int count, int sheetWidth, const std::function<GenPieceSize(int)>& sizeOf,
                          const std::function<void(GenCanvas&, int)>& draw);
