// An image database held in memory for drawing tests: n images of w x h, each with a second
// colour list whose hot spots and coloured marks a test sets.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/idb.h"
#include "engine/render/texture.h"

struct FakeImages {
  std::vector<t_img> images;
  std::vector<t_colorList> marks;
  t_idb db;
  FakeImages(int n, int w, int h) : images(size_t(n)), marks(size_t(n)) {
    std::memset(static_cast<void*>(&db), 0, sizeof db);
    for (int i = 0; i < n; i++) {
      std::memset(&images[size_t(i)], 0, sizeof(t_img));
      std::memset(&marks[size_t(i)], 0, sizeof(t_colorList));
      images[size_t(i)].right = w;
      images[size_t(i)].bottom = h;
      images[size_t(i)].colors[1] = &marks[size_t(i)];
    }
    db.imgs.list = images.data();
    db.imgs.count = n;
  }
  void hotSpot(int i, int n, int x, int y) {
    marks[size_t(i)].x[TEXTURE_COLOR_SLOTS - n] = x;
    marks[size_t(i)].y[TEXTURE_COLOR_SLOTS - n] = y;
  }
  void colour(int i, uint32_t c, int x, int y) {
    t_colorList& m = marks[size_t(i)];
    m.colors[m.count] = c;
    m.x[m.count] = x;
    m.y[m.count] = y;
    m.count++;
  }
  t_img* at(int i) { return &images[size_t(i)]; }
  bool holds(const t_img* img) const { return img >= images.data() && img < images.data() + images.size(); }
  int indexOf(const t_img* img) const { return holds(img) ? int(img - images.data()) : -1; }
};
