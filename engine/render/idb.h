// t_idb: image databases (textures, images and animations of one ".idb" file), the registry of
// open databases and the hand-over of uploads and releases from the loading thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/render/texture.h"

struct qv_file;

constexpr int IDB_MAX = 128;
constexpr int IDB_PATH_MAX = 64;
// Record counts and sizes above these cannot come from a sound database.
constexpr int64_t IDB_TEXTURE_BYTES_MAX = int64_t(1) << 28;
constexpr uint32_t IDB_TEXTURE_SIDE_MAX = 16384;

struct t_img {
  t_texture* texture;
  float u0, v0, u1, v1;           // left u, top v, right u, bottom v
  int32_t left, top, right, bottom;
  t_colorList* colors[2];         // optional, owned
  float width() const;
  float height() const;
};

struct t_imgs {
  t_img* list;
  int count;
  int capacity;
};

struct t_limgFrame {
  uint32_t image;
  uint32_t carried;
};

struct t_limg {
  uint32_t frameCount;
  uint32_t carried;
  t_limgFrame* frames;
  t_imgs* images;
};

struct t_limgs {
  t_limg* list;
  int count;
  int capacity;
};

struct t_textures {
  t_texture* list;
  int count;
  int capacity;
};

struct t_idb {
  t_textures textures;
  t_imgs imgs;
  t_limgs limgs;
  int texturesOnly;
  char* guard;        // "abcd", labelled with the path
  t_idb* extra;       // chained database whose textures pair with ours image by image

  // 1 when opened and registered, 0 when the file cannot be read.
  int open(const char* path, bool texturesOnly, bool keepPixels);
  // Reads a database from an open file. Files from disk hold B, G, R (, A) and are swapped;
  // databases written by save (embedded in maps) are read with swapRedBlue false.
  void load(qv_file& file, bool texturesOnly, const char* label, bool keepPixels, bool swapRedBlue = true);
  // Writes the database in memory order (R, G, B (, A)); TEXC records when compress is set.
  void save(qv_file& file, bool compress);
  void free(bool releaseTextures);
  t_img* getImage(int index);
  void uploadTextures(bool keepPixels);
};

// Puts a picture into image `index` of a database built in memory (a map's custom backgrounds),
// taking its pixel block (picture.data becomes null). The database grows to hold the index; the
// images it grows by are transparent 1 x 1 pictures. The pixels stay in memory, as a map that
// embeds the database writes them back; with a window they are uploaded too. 0 for an index
// outside 0..IDB_BUILT_IMAGES_MAX - 1 (nothing is taken).
constexpr int IDB_BUILT_IMAGES_MAX = 64;
int setIdbPicture(t_idb& idb, int index, t_texture& picture);

// Registered path of a database, or null.
const char* getIdbName(const t_idb* idb);
int openIdbCount();

// Main thread, once per game tick: performs the pending upload / release of the loading thread.
void uploadPendingIdb();
void freePendingIdb();

// Set by the game while the loading thread opens databases.
extern std::atomic<int> idbDeferredMode;
