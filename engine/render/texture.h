// Textures: pixel blocks, their one way into GL, colour lists and TGA pictures.
#pragma once

#include <cstdint>

struct qv_file;

constexpr int TEXTURE_COLOR_SLOTS = 32;
constexpr int TEXTURE_COLOR_MAX = 31;

// Marker colours found in a texture (x = -1: the colour is not in it).
struct t_colorList {
  uint32_t count;
  uint32_t colors[TEXTURE_COLOR_SLOTS];   // 0xRRGGBB
  int32_t x[TEXTURE_COLOR_SLOTS];
  int32_t y[TEXTURE_COLOR_SLOTS];
};

struct t_texture {
  uint32_t glName;
  uint32_t glExtraName;   // the extra database's texture at the same index, 0 when none
  uint8_t* data;          // owned; released after upload unless kept
  uint32_t width;
  uint32_t height;
  uint32_t reserved;      // carried from the file and written back
  uint32_t bpp;           // 4 RGBA, anything else RGB (3 bytes)
  int linear;
  t_colorList colors;
};

// Bytes per pixel as stored: 4, else 3.
inline int textureBytesPerPixel(const t_texture& t) { return t.bpp == 4 ? 4 : 3; }

// The render layer draws and uploads only once the window has made its GL context current and
// enabled it; enabling records the calling thread as the one every GL call must run on.
void enableGlRendering(bool on);
bool glRenderingEnabled();
// Fatal when called off the GL thread; every GL call of the render layer goes through it.
void checkGlThread();

void uploadTexture(t_texture& texture, bool keepPixels);
void deleteTexture(t_texture& texture);

// The GL half of uploading and deleting. Until installGlTextures (texture_gl.cpp, called by the
// window once its context is current) they do nothing, so a program that never opens a window
// links no GL: it never uploads (rendering is off) and never holds a GL name to delete.
struct t_textureGl {
  void (*upload)(t_texture& texture);   // sets glName
  void (*remove)(t_texture& texture);   // deletes glName
};
extern t_textureGl textureGl;
void installGlTextures();

// Releases the GL texture and the pixel block.
void releaseTexture(t_texture& texture);
void swapRedBlue(t_texture& texture);
// 0xAARRGGBB for textures of 4 bytes per pixel; 0 outside or without pixels.
uint32_t getTexturePixel(const t_texture& texture, int x, int y);
void addTextureColor(t_colorList& list, uint32_t color, int x, int y, int slot);
void exchangeColorList(t_colorList& list, qv_file& file);
// A 32-bit TGA, plain or run-length packed, into image (pixels, width, height, bpp 4); 1, or 0 with error set.
int loadTga(t_texture& image, const char* path, const char** error);

// Counters of the GL work done, read by tests and benchmarks.
struct t_renderStats {
  int drawCalls;
  int textureUploads;
  int textureDeletes;
};
extern t_renderStats renderStats;
