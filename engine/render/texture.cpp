// Textures as pixels: the upload switch, colour lists and TGA reading. The GL calls themselves
// are in texture_gl.cpp.
#include "engine/render/texture.h"

#include <bit>
#include <cstring>
#include <thread>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/files/file.h"

t_renderStats renderStats;

namespace {
bool uploadOn = false;
std::thread::id glThread;
void noUpload(t_texture&) {}
}  // namespace

t_textureGl textureGl = {noUpload, noUpload};

void enableGlRendering(bool on) {
  uploadOn = on;
  glThread = std::this_thread::get_id();
}

bool glRenderingEnabled() { return uploadOn; }

void checkGlThread() {
  if (uploadOn && std::this_thread::get_id() != glThread) appError("GL call outside the main thread");
}

void uploadTexture(t_texture& t, bool keepPixels) {
  // Without a window the pixels stay in memory: tools and tests read them back.
  if (!uploadOn || !t.data) return;
  checkGlThread();
  textureGl.upload(t);
  if (!keepPixels) {
    pfree2(t.data, 0);
    t.data = nullptr;
  }
}

void deleteTexture(t_texture& t) {
  if (!t.glName) return;
  checkGlThread();
  textureGl.remove(t);
}

void releaseTexture(t_texture& t) {
  deleteTexture(t);
  if (t.data) pfree2(t.data, 0);
  t.data = nullptr;
}

// Sixteen pixels a step through a local block, with the pixel size fixed: the loop over the
// block unrolls and each step checks its 16 pixels' bytes once.
template <int BPP>
static void swapRedBlueOf(uint8_t* data, int64_t n) {
  auto swapPixel = [](uint8_t* p) {
    uint8_t r = p[0];
    p[0] = p[2];
    p[2] = r;
  };
  int64_t i = 0;
  uint8_t block[16 * BPP];
  for (; n - i >= 16; i += 16) {
    uint8_t* p = data + i * BPP;
    std::memcpy(block, p, sizeof block);
    for (int k = 0; k < 16; k++) swapPixel(block + k * BPP);
    std::memcpy(p, block, sizeof block);
  }
  for (; i < n; i++) swapPixel(data + i * BPP);
}

// Four-byte pixels as words: the compiler turns the masks and shifts into vector steps over
// many pixels at once (the first and third bytes change places, the others stay).
static void swapRedBlueWords(uint8_t* data, int64_t n) {
  constexpr int64_t STEP = 64;
  uint32_t words[STEP];
  int64_t i = 0;
  for (; n - i >= STEP; i += STEP) {
    uint8_t* p = data + i * 4;
    std::memcpy(words, p, sizeof words);
    for (uint32_t& v : words) v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    std::memcpy(p, words, sizeof words);
  }
  swapRedBlueOf<4>(data + i * 4, n - i);
}

void swapRedBlue(t_texture& t) {
  if (!t.data) return;
  int64_t n = int64_t(t.width) * t.height;
  if (textureBytesPerPixel(t) == 4 && std::endian::native == std::endian::little)
    swapRedBlueWords(t.data, n);
  else if (textureBytesPerPixel(t) == 4)
    swapRedBlueOf<4>(t.data, n);
  else
    swapRedBlueOf<3>(t.data, n);
}

uint32_t getTexturePixel(const t_texture& t, int x, int y) {
  if (!t.data || t.bpp != 4 || x < 0 || y < 0 || uint32_t(x) >= t.width || uint32_t(y) >= t.height) return 0;
  const uint8_t* p = t.data + (int64_t(y) * t.width + x) * 4;
  return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

void addTextureColor(t_colorList& list, uint32_t color, int x, int y, int slot) {
  if (slot < 0) {
    if (list.count >= TEXTURE_COLOR_MAX) appError("demasiados colores en la lista de colores de textura");
    slot = int(list.count++);
  }
  if (slot >= TEXTURE_COLOR_SLOTS) appError("demasiados colores en la lista de colores de textura");
  list.colors[slot] = color;
  list.x[slot] = x;
  list.y[slot] = y;
}

void exchangeColorList(t_colorList& list, qv_file& file) {
  file.exchange(list.count);
  file.exchangeU32s(list.colors, TEXTURE_COLOR_SLOTS);
  file.exchangeU32s(list.x, TEXTURE_COLOR_SLOTS);
  file.exchangeU32s(list.y, TEXTURE_COLOR_SLOTS);
  // A damaged count would let the lookups run past the 32 slots.
  if (file.reading() && list.count > TEXTURE_COLOR_MAX) list.count = TEXTURE_COLOR_MAX;
}

// The run-length packets of a packed 32-bit TGA into count pixels; false when the file ends
// before them or a packet runs past them.
static bool readTgaPackets(qv_file& f, uint8_t* out, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    uint8_t head = 0;
    if (f.read(&head, 1) != 1) return false;
    const int64_t run = (head & 0x7F) + 1;
    if (done + run > count) return false;
    if (head & 0x80) {
      uint8_t px[4];
      if (f.read(px, 4) != 4) return false;
      for (int64_t i = 0; i < run; i++) std::memcpy(out + (done + i) * 4, px, 4);
    } else if (f.read(out + done * 4, int(run * 4)) != int(run * 4)) {
      return false;
    }
    done += run;
  }
  return true;
}

int loadTga(t_texture& image, const char* path, const char** error) {
  const char* dummy;
  if (!error) error = &dummy;
  qv_file f;
  if (!f.openRead(path)) {
    *error = "file not found";
    return 0;
  }
  uint8_t h[18] = {};
  int ok = 0;
  if (f.read(h, 18) != 18 || h[16] != 32) {
    *error = "TGA is not ARGB (32 bits)";
  } else if (h[2] != 2 && h[2] != 10) {
    *error = "TGA image type not correct (compressed?)";
  } else {
    const bool rle = h[2] == 10;
    uint32_t w = uint32_t(h[12] | h[13] << 8), hh = uint32_t(h[14] | h[15] << 8);
    int64_t bytes = int64_t(w) * hh * 4;
    f.skip(h[0]);
    // The row buffer of the flip holds 65536 bytes: wider pictures are refused, as are
    // files shorter than their pixels (a packed file holds at least a fifth of them).
    if (w == 0 || hh == 0 || w > 16384 || (rle ? (bytes / 4) * 5 / 128 : bytes) > f.bytesLeft()) {
      *error = "TGA file is damaged";
    } else {
      image = {};
      image.width = w;
      image.height = hh;
      image.bpp = 4;
      image.linear = 1;
      image.data = static_cast<uint8_t*>(palloc(bytes, "data (loadTga)", false));
      if (!rle) f.read(image.data, int(bytes));
      else if (!readTgaPackets(f, image.data, bytes / 4)) {
        pfree2(image.data, 0);
        image.data = nullptr;
        *error = "TGA file is damaged";
        f.close();
        return 0;
      }
      uint8_t row[65536];
      int rowBytes = int(w * 4);
      for (uint32_t i = 0; i < hh / 2; i++) {
        uint8_t* a = image.data + int64_t(i) * rowBytes;
        uint8_t* b = image.data + int64_t(hh - 1 - i) * rowBytes;
        std::memcpy(row, a, size_t(rowBytes));
        std::memcpy(a, b, size_t(rowBytes));
        std::memcpy(b, row, size_t(rowBytes));
      }
      ok = 1;
    }
  }
  f.close();
  return ok;
}
