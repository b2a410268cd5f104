// The image database writer: builds a database in memory and stores it through t_idb::save.
#include "common/idb_writer.h"

#include <cstdio>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/files/file.h"
#include "engine/render/idb.h"

// Gathers textures, images and animations in lists, then lays them out as a t_idb and saves that
// into a memory file whose bytes are returned or written to disk. The index each add method
// returns is the link between them: images name textures, and animations name images. The t_idb
// only points into local vectors, so these must stay in place until the save is done.
int t_idbSource::addTexture(uint32_t width, uint32_t height, uint32_t bpp, std::vector<uint8_t> pixels) {
  textures.push_back({width, height, bpp, std::move(pixels)});
  return int(textures.size()) - 1;
}

int t_idbSource::addImage(int texture, int left, int top, int right, int bottom) {
  images.push_back({texture, left, top, right, bottom});
  return int(images.size()) - 1;
}

int t_idbSource::addAnimation(std::vector<uint32_t> frames) {
  animations.push_back(std::move(frames));
  return int(animations.size()) - 1;
}

std::vector<uint8_t> writeIdbBytes(const t_idbSource& src, bool compress, bool diskOrder) {
  t_idb idb = {};
  std::vector<t_texture> textures(src.textures.size());
  std::vector<std::vector<uint8_t>> pixels;
  for (size_t i = 0; i < src.textures.size(); i++) {
    const auto& s = src.textures[i];
    // A copy, so that the red and blue swap leaves the source's pixels alone.
    pixels.push_back(s.pixels);
    // Missing pixel bytes become zeros and extra ones are cut; a bpp other than 4 counts as three
    // bytes a pixel.
    pixels.back().resize(size_t(s.width) * s.height * (s.bpp == 4 ? 4 : 3));
    t_texture& t = textures[i];
    t = {};
    t.width = s.width;
    t.height = s.height;
    t.bpp = s.bpp;
    // This pointer stays good while the outer vector grows, since moving a vector keeps its
    // buffer.
    t.data = pixels.back().data();
    if (diskOrder) swapRedBlue(t);
  }
  std::vector<t_img> imgs(src.images.size());
  for (size_t i = 0; i < src.images.size(); i++) {
    const auto& s = src.images[i];
    // A bad texture index throws here, before the unchecked one below.
    const auto& tex = src.textures.at(size_t(s.texture));
    t_img& m = imgs[i];
    m = {};
    m.texture = &textures[size_t(s.texture)];
    // Pixels 16 to 32 of a texture 32 wide give 0.5 to 1.
    m.u0 = float(s.left) / float(tex.width);
    m.v0 = float(s.top) / float(tex.height);
    m.u1 = float(s.right) / float(tex.width);
    m.v1 = float(s.bottom) / float(tex.height);
    m.left = s.left;
    m.top = s.top;
    m.right = s.right;
    m.bottom = s.bottom;
  }
  std::vector<t_limg> anims(src.animations.size());
  std::vector<std::vector<t_limgFrame>> frames;
  for (size_t i = 0; i < src.animations.size(); i++) {
    frames.emplace_back();
    for (uint32_t f : src.animations[i]) frames.back().push_back({f, 0});
    // Taken once the frames are all in, as growth could move them; idb.imgs is filled below,
    // before the save.
    anims[i] = {uint32_t(frames.back().size()), 0, frames.back().data(), &idb.imgs};
  }
  idb.textures = {textures.data(), int(textures.size()), int(textures.size())};
  idb.imgs = {imgs.data(), int(imgs.size()), int(imgs.size())};
  idb.limgs = {anims.data(), int(anims.size()), int(anims.size())};

  qv_file f;
  qv_bufferFile::openForWrite(f, nullptr, 65536);
  idb.save(f, compress);
  std::vector<uint8_t> out(f.data(), f.data() + f.size());
  f.close();
  return out;
}

bool writeIdbFile(const std::string& path, const t_idbSource& source, bool compress) {
  std::vector<uint8_t> bytes = writeIdbBytes(source, compress);
  return qv_fileHard::writeWholeFile(path.c_str(), nullptr, bytes.data(), int(bytes.size())) != 0;
}
