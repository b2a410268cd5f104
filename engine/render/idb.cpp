// Image databases: reading, writing, the registry of open databases and the upload hand-over.
#include "engine/render/idb.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/threads.h"
#include "engine/files/file.h"

// While this is nonzero, load and free leave the GL work to uploadPendingIdb and freePendingIdb,
// and setIdbPicture first waits until both hand-over words are clear. At zero the upload or
// release runs at once on the calling thread.
std::atomic<int> idbDeferredMode{0};

namespace {

// One open database. The idb pointer is borrowed, not owned. The path is cut to 63 characters and
// a terminator, and open compares it after the same cut, so two paths that agree in their first 63
// characters count as one database.
struct t_idbEntry {
  t_idb* idb;
  char path[IDB_PATH_MAX];
  int texturesOnly;
};

// Entries fill [0, registryCount) without gaps, in the order of opening; free closes the gap it
// makes.
t_idbEntry registry[IDB_MAX];
int registryCount = 0;

// The loading thread fills a database completely before publishing it here (release); the main
// thread reads it (acquire) and clears the word only when the work is done.
std::atomic<t_idb*> pendingUpload{nullptr};
// Relaxed access is enough: the flag is stored before the release store of pendingUpload and read
// after the acquire load that sees it.
std::atomic<int> pendingUploadKeep{0};
// A release carries the textures themselves (the list with its GL names and pixels), never the
// database: the loading thread may free the database as soon as its free returns.
std::atomic<int> pendingRelease{0};
// A plain struct may cross threads here because it is filled before pendingRelease is set and read
// only after that word is seen. There is a single slot, so free waits for it to be empty before
// filling it.
t_textures pendingReleaseTextures = {};

// Lists inside a database are sized from the file; these are far past any real database.
constexpr uint32_t IDB_LIST_MAX = 65536;
// The fewest bytes a texture record can take: tag, six words, closing tag, 32 in all. A count is
// tested against it before the list is allocated: 1000 textures need at least 32000 bytes left in
// the file.
constexpr int TEXTURE_RECORD_MIN = 4 + 6 * 4 + 4;
// The exact size of an image record, 48 bytes: tag, unused word, four floats, four coordinates,
// texture index, closing tag.
constexpr int IMAGE_RECORD_BYTES = 4 + 4 + 16 + 16 + 4 + 4;
// An animation without frames, 16 bytes: tag, frame count, carried word, closing tag. Its frames
// are checked apart, once their count is known.
constexpr int ANIMATION_RECORD_MIN = 4 + 8 + 4;

// Does not return, and the checks in the readers rely on that: the code after them uses the tested
// value with no else branch.
[[noreturn]] void damaged(const char* label) { appError("Idb file is damaged: %s", label); }

// Polls every 10 ms until the main thread has cleared both words. It must not run with a word set
// on the thread that calls uploadPendingIdb and freePendingIdb, as only those two clear them and
// the wait would not end.
void waitHandOver() {
  while (pendingUpload.load(std::memory_order_acquire) || pendingRelease.load(std::memory_order_acquire))
    qv_threads::sleep(10);
}

// Unpacks one zlib stream into a new block of exactly `size` bytes and gives that block to t.data.
// It takes over `packed` and frees it once the result has been accepted.
void inflateTexture(t_texture& t, uint8_t* packed, uint32_t packedSize, int64_t size, const char* label) {
  auto* out = static_cast<uint8_t*>(palloc(size, "buffer temporal para zlib compress", false));
  z_stream z = {};
  if (inflateInit(&z) != Z_OK) appError("Inflate error");
  z.next_in = packed;
  z.avail_in = packedSize;
  z.next_out = out;
  z.avail_out = uInt(size);
  // The whole input and the whole output are at hand, so one call with Z_FINISH must reach
  // Z_STREAM_END. Every other result ends in one of the errors below.
  int r = inflate(&z, Z_FINISH);
  int64_t produced = int64_t(z.total_out);
  uInt inputLeft = z.avail_in;
  inflateEnd(&z);
  if (r == Z_DATA_ERROR || r == Z_MEM_ERROR || r == Z_NEED_DICT) damaged(label);
  // The stream ended before the chunk did: the stored chunk size is larger than the stream.
  if (r == Z_STREAM_END && inputLeft > 0) appError("Decode error: finished decoding but not finished chunk size");
  if (r != Z_STREAM_END && inputLeft == 0)
    appError("Decode error: finished chunk size but not finished decoding");
  // What is left to catch: the output filled up before the stream ended, or the stream ended with
  // fewer bytes than the header promised. A 2 x 2 texture of 4 bytes per pixel must give exactly
  // 16.
  if (r != Z_STREAM_END || produced != size) appError("Problema al descomprimir: tamaños no concuerdan");
  pfree2(packed, 0);
  t.data = out;
}

// Reads one record, raw or deflated, and leaves t.data with width * height * bpp bytes. Each size
// from the file is checked before it is used for an allocation or a read.
void readTexture(t_texture& t, qv_file& f, const char* label, bool swap) {
  char tag[4] = {};
  f.read(tag, 4);
  bool compressed = std::memcmp(tag, "TEXC", 4) == 0;
  if (!compressed && std::memcmp(tag, "TEX ", 4) != 0) appError("Texture header failed");
  // 24 bytes are the six words read next; the first two are dropped.
  if (f.bytesLeft() < 24) damaged(label);
  f.readU32();
  f.readU32();
  t.width = f.readU32();
  t.height = f.readU32();
  t.reserved = f.readU32();
  t.bpp = f.readU32();
  t.linear = 1;
  if (t.bpp != 3 && t.bpp != 4) damaged(label);
  if (t.width == 0 || t.height == 0 || t.width > IDB_TEXTURE_SIDE_MAX || t.height > IDB_TEXTURE_SIDE_MAX)
    damaged(label);
  // Computed in 64 bits after the sides were limited: 16384 x 16384 x 4 is 2^30, which a 32-bit
  // side product times bpp could approach. The limit of 2^28 then still admits 8192 x 8192 x 4 and
  // keeps the later casts to int and uInt exact.
  int64_t size = int64_t(t.width) * t.height * t.bpp;
  if (size > IDB_TEXTURE_BYTES_MAX) damaged(label);
  if (compressed) {
    if (f.bytesLeft() < 4) damaged(label);
    uint32_t packedSize = f.readU32();
    // Tested against the bytes left before palloc, so a damaged size cannot ask for a block larger
    // than the file.
    if (packedSize == 0 || int64_t(packedSize) > f.bytesLeft()) damaged(label);
    auto* packed = static_cast<uint8_t*>(palloc(packedSize, "data (t_texture::load)", false));
    f.read(packed, int(packedSize));
    inflateTexture(t, packed, packedSize, size, label);
  } else {
    if (size > f.bytesLeft()) damaged(label);
    t.data = static_cast<uint8_t*>(palloc(size, "data (t_texture::load)", false));
    f.read(t.data, int(size));
  }
  f.skip(4);  // "tex "
  if (swap) swapRedBlue(t);
}

// The counterpart of readTexture: the two zero words fill the places the reader drops. The pixels
// must still be in memory, so a database that is to be saved has to keep them after its upload.
void writeTexture(const t_texture& t, qv_file& f, bool compress) {
  f.writeTag(compress ? "TEXC" : "TEX ");
  f.writeU32(0);
  f.writeU32(0);
  f.writeU32(t.width);
  f.writeU32(t.height);
  f.writeU32(t.reserved);
  f.writeU32(t.bpp);
  int64_t size = int64_t(t.width) * t.height * textureBytesPerPixel(t);
  if (!t.data) appError("Idb without pixels cannot be saved");
  if (!compress) {
    f.write(t.data, int(size));
  } else {
    z_stream z = {};
    // Window bits of 15 give a stream with the zlib header and checksum, which inflateInit expects
    // on reading.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) appError("DeflateInit error");
    // Sized from zlib's bound: small or noisy pixels may deflate to more than they hold.
    uLong bound = deflateBound(&z, uLong(size));
    auto* out = static_cast<uint8_t*>(palloc(int64_t(bound), "buffer temporal para zlib compress", false));
    z.next_out = out;
    z.avail_out = uInt(bound);
    int64_t done = 0;
    int r = Z_OK;
    // Input goes in by pieces of at most 8192 bytes, and only the last carries Z_FINISH: 20000
    // bytes go as 8192, 8192 and 3616. With a size of 0 the loop does not run and the check after
    // it reports the error.
    while (done < size) {
      int64_t chunk = size - done < 8192 ? size - done : 8192;
      z.next_in = t.data + done;
      z.avail_in = uInt(chunk);
      done += chunk;
      r = deflate(&z, done == size ? Z_FINISH : Z_NO_FLUSH);
      // The output has room for the worst case, so deflate has to take each piece whole. The next
      // turn overwrites next_in, and bytes left over here would be lost.
      if (z.avail_in != 0) appError("Deflate error: error when reached end of buffer");
    }
    if (r != Z_STREAM_END) appError("Problema al comprimir");
    // The packed size stands before the data in the record, which is why the pixels are deflated
    // into memory first and not straight into the file.
    uint32_t packed = uint32_t(z.total_out);
    deflateEnd(&z);
    f.writeU32(packed);
    f.write(out, int(packed));
    pfree2(out, 0);
  }
  f.writeTag("tex ");
}

// Releases each texture before the list that holds it, then zeroes the caller's struct, so a
// second call finds nothing to do.
void releaseTextureList(t_textures& textures) {
  for (int i = 0; i < textures.count; i++) releaseTexture(textures.list[i]);
  if (textures.list) pfree2(textures.list, 0);
  textures = {};
}

// Newest first, the colour lists (read after the rest) first of all: the allocation table keeps
// its order and moves every later entry down on a release, so the oldest first made releasing a
// set with many lists quadratic in its blocks.
void releaseImagesAndAnimations(t_idb& idb) {
  for (int i = idb.imgs.count - 1; i >= 0; i--) {
    auto& colors = idb.imgs.list[i].colors;
    for (int k = int(std::size(colors)) - 1; k >= 0; k--)
      if (colors[k]) {
        pfree2(colors[k], 0);
        colors[k] = nullptr;
      }
  }
  // The frame blocks are reached through the animation list, so they go before it. The `images`
  // pointer of an animation refers to the database's own imgs and is not freed.
  for (int i = idb.limgs.count - 1; i >= 0; i--)
    if (idb.limgs.list[i].frames) pfree2(idb.limgs.list[i].frames, 0);
  if (idb.limgs.list) pfree2(idb.limgs.list, 0);
  idb.limgs = {};
  if (idb.imgs.list) pfree2(idb.imgs.list, 0);
  idb.imgs = {};
}

// Returns -1 for a database that load filled without open, as it has no entry.
int findEntry(const t_idb* idb) {
  for (int i = 0; i < registryCount; i++)
    if (registry[i].idb == idb) return i;
  return -1;
}

}  // namespace

// Sizes in texture pixels. The right and bottom edges lie outside the image: left 10 and right 42
// give a width of 32.
float t_img::width() const { return float(right - left); }
float t_img::height() const { return float(bottom - top); }

// Reads first and registers afterwards, so a file that cannot be opened leaves both the object and
// the registry as they were. In deferred mode it may return before the textures have been
// uploaded.
int t_idb::open(const char* path, bool onlyTextures, bool keepPixels) {
  char shortPath[IDB_PATH_MAX];
  std::snprintf(shortPath, sizeof shortPath, "%s", path);
  for (int i = 0; i < registryCount; i++) {
    if (std::strcmp(registry[i].path, shortPath) == 0) appError("Idb ya ha sido cargada");
    // load zeroes the object without freeing anything, so blocks still held by an open database
    // would be lost.
    if (registry[i].idb == this) appError("Esta idb ya contiene datos. Primero debería ser liberada");
  }
  qv_file f;
  if (!f.openRead(path)) return 0;
  load(f, onlyTextures, path, keepPixels);
  f.close();
  if (registryCount >= IDB_MAX) appError("Excedido numero máximo de Idb abiertas");
  registry[registryCount].idb = this;
  std::memcpy(registry[registryCount].path, shortPath, sizeof shortPath);
  registry[registryCount].texturesOnly = onlyTextures;
  registryCount++;
  return 1;
}

// Reads the three sections in file order: textures, images that point into them, animations that
// index the images. Each list count is tested against the bytes left before its list is allocated.
void t_idb::load(qv_file& f, bool onlyTextures, const char* label, bool keepPixels, bool swap) {
  // Read once, so that the wait at the start and the hand-over at the end follow the same mode
  // even if it changes meanwhile.
  const bool deferred = idbDeferredMode.load(std::memory_order_acquire) != 0;
  // The main thread may still be uploading this very object.
  if (deferred && pendingUpload.load(std::memory_order_acquire) == this) waitHandOver();
  // This clears `extra` too: a chained database has to be attached after load, not before.
  std::memset(this, 0, sizeof(*this));
  texturesOnly = onlyTextures;
  const char* name = label ? label : "unnamed idb";
  // The guard block marks the object as filled: free and setIdbPicture test the pointer, and free
  // also checks the four bytes.
  guard = static_cast<char*>(palloc(4, name, false));
  std::memcpy(guard, "abcd", 4);

  char buf[ALLOC_LABEL_SIZE];
  f.skip(4);  // "IDB "
  f.skip(4);  // "TEXL"
  if (f.bytesLeft() < 4) damaged(name);
  uint32_t n = f.readU32();
  if (n > IDB_LIST_MAX || int64_t(n) * TEXTURE_RECORD_MIN > f.bytesLeft()) damaged(name);
  if (label) std::snprintf(buf, sizeof buf, "texLst (t_textures::load) (%s)", label);
  else std::snprintf(buf, sizeof buf, "texLst (t_textures::load)");
  if (n > 0) textures.list = pallocArray<t_texture>(n, buf);
  textures.capacity = int(n);
  for (uint32_t i = 0; i < n; i++) {
    readTexture(textures.list[i], f, name, swap);
    // Counts only the textures read to their end, while capacity already covers the whole list.
    textures.count = int(i + 1);
  }
  f.skip(4);  // "texl"
  // A textures-only database stops here, before any upload or hand-over; its pixels stay in memory
  // and the rest of the file is left unread.
  if (onlyTextures) return;

  f.skip(4);  // "IMGS"
  if (f.bytesLeft() < 4) damaged(name);
  n = f.readU32();
  if (n > IDB_LIST_MAX || int64_t(n) * IMAGE_RECORD_BYTES > f.bytesLeft()) damaged(name);
  if (n > 0) imgs.list = pallocArray<t_img>(n, "imgLst (t_imgs::load)");
  imgs.capacity = imgs.count = int(n);
  for (uint32_t i = 0; i < n; i++) {
    t_img& im = imgs.list[i];
    f.skip(8);  // "IMG ", unused word
    im.u0 = f.readF32();
    im.v0 = f.readF32();
    im.u1 = f.readF32();
    im.v1 = f.readF32();
    im.left = int32_t(f.readU32());
    im.top = int32_t(f.readU32());
    im.right = int32_t(f.readU32());
    im.bottom = int32_t(f.readU32());
    uint32_t tex = f.readU32();
    // Tested before the pointer is formed. With no textures in the database every index fails, so
    // images need at least one.
    if (tex >= uint32_t(textures.count)) damaged(name);
    // A pointer into the list, not a copy: code that moves the texture list must point the images
    // anew, as setIdbPicture does.
    im.texture = &textures.list[tex];
    // Sides are taken as differences of these: the rectangle must lie within its texture.
    if (im.left < 0 || im.left > im.right || int64_t(im.right) > int64_t(im.texture->width) || im.top < 0 ||
        im.top > im.bottom || int64_t(im.bottom) > int64_t(im.texture->height))
      damaged(name);
    f.skip(4);  // "img "
  }
  f.skip(4);  // "imgs"

  f.skip(4);  // "LIMS"
  if (f.bytesLeft() < 8) damaged(name);
  n = f.readU32();
  // The list may be stored with spare room: 3 animations with a capacity of 8 allocate 8 slots and
  // fill 3. A capacity below the count is refused, as the loop would write past the list.
  uint32_t capacity = f.readU32();
  if (capacity < n || capacity > IDB_LIST_MAX || int64_t(n) * ANIMATION_RECORD_MIN > f.bytesLeft()) damaged(name);
  if (capacity > 0) limgs.list = pallocArray<t_limg>(capacity, "limgLst (t_limgs::load)");
  limgs.capacity = int(capacity);
  for (uint32_t i = 0; i < n; i++) {
    t_limg& a = limgs.list[i];
    f.skip(4);  // "LIMG"
    if (f.bytesLeft() < 8) damaged(name);
    a.frameCount = f.readU32();
    a.carried = f.readU32();
    // The address of this object's own member, so the t_idb must stay where it is while its
    // animations are in use.
    a.images = &imgs;
    limgs.count = int(i + 1);
    if (a.frameCount > IDB_LIST_MAX || int64_t(a.frameCount) * 8 > f.bytesLeft()) damaged(name);
    if (a.frameCount > 0) a.frames = pallocArray<t_limgFrame>(a.frameCount, "frmLst (t_limg::load)");
    for (uint32_t k = 0; k < a.frameCount; k++) {
      a.frames[k].image = f.readU32();
      a.frames[k].carried = f.readU32();
      // Sprites index the image list with this number without a test of their own, so it has to be
      // valid from here on.
      if (a.frames[k].image >= uint32_t(imgs.count)) damaged(name);
    }
    f.skip(4);  // "limg"
  }
  f.skip(4);  // "lims"
  f.skip(4);  // "idb "

  if (deferred) {
    // The pixels were read and unpacked while the main thread uploaded the database before
    // this one; this one is handed over once that one is done.
    waitHandOver();
    // The flag goes first and the pointer last, with release order: a main thread that sees the
    // pointer also sees the flag and the filled lists.
    pendingUploadKeep.store(keepPixels, std::memory_order_relaxed);
    pendingUpload.store(this, std::memory_order_release);
  } else {
    uploadTextures(keepPixels);
  }
}

// Writes the sections in the order load reads them. Channels go out as they lie in memory, so such
// a file must be loaded with swapRedBlue false.
void t_idb::save(qv_file& f, bool compress) {
  f.writeTag("IDB ");
  f.writeTag("TEXL");
  f.writeU32(uint32_t(textures.count));
  for (int i = 0; i < textures.count; i++) writeTexture(textures.list[i], f, compress);
  f.writeTag("texl");
  f.writeTag("IMGS");
  f.writeU32(uint32_t(imgs.count));
  for (int i = 0; i < imgs.count; i++) {
    const t_img& im = imgs.list[i];
    f.writeTag("IMG ");
    f.writeU32(0);
    f.writeF32(im.u0);
    f.writeF32(im.v0);
    f.writeF32(im.u1);
    f.writeF32(im.v1);
    f.writeU32(uint32_t(im.left));
    f.writeU32(uint32_t(im.top));
    f.writeU32(uint32_t(im.right));
    f.writeU32(uint32_t(im.bottom));
    // Turns the pointer back into the index load expects. An image without a texture is written
    // with index 0.
    f.writeU32(im.texture ? uint32_t(im.texture - textures.list) : 0);
    f.writeTag("img ");
  }
  f.writeTag("imgs");
  f.writeTag("LIMS");
  f.writeU32(uint32_t(limgs.count));
  // The larger of the two is written, because load refuses a capacity below the count.
  f.writeU32(uint32_t(limgs.capacity < limgs.count ? limgs.count : limgs.capacity));
  for (int i = 0; i < limgs.count; i++) {
    const t_limg& a = limgs.list[i];
    f.writeTag("LIMG");
    f.writeU32(a.frameCount);
    f.writeU32(a.carried);
    for (uint32_t k = 0; k < a.frameCount; k++) {
      f.writeU32(a.frames[k].image);
      f.writeU32(a.frames[k].carried);
    }
    f.writeTag("limg");
  }
  f.writeTag("lims");
  f.writeTag("idb ");
}

// With releaseTextures false the texture list stays in the object and is still the caller's to
// release. Everything else goes: colour lists, images, animations, guard, registry entry and the
// chained database.
void t_idb::free(bool releaseTextures) {
  int entry = findEntry(this);
  // A database loaded straight from a file (embedded in a map) is not registered; it is
  // released all the same so that it does not leak.
  if (entry < 0 && !guard) return;
  const bool deferred = idbDeferredMode.load(std::memory_order_acquire) != 0;
  // The main thread may still be uploading this database, which reads its images.
  if (deferred) waitHandOver();
  releaseImagesAndAnimations(*this);
  if (releaseTextures) {
    if (deferred) {
      // The slot is empty here, as waitHandOver has returned. The list changes owner: it is
      // cleared in the object before the word is set, so only the main thread releases it.
      pendingReleaseTextures = textures;
      textures = {};
      pendingRelease.store(1, std::memory_order_release);
    } else {
      releaseTextureList(textures);
    }
  }
  // Any other bytes mean that the block was overwritten, so the program stops before it frees it.
  if (!guard || std::memcmp(guard, "abcd", 4) != 0) appError("idb mem fail");
  pfree2(guard, 0);
  guard = nullptr;
  if (entry >= 0) {
    for (int i = entry; i + 1 < registryCount; i++) registry[i] = registry[i + 1];
    registryCount--;
  }
  // Unlinked before the call, so a chain that leads back to this object ends at the early return
  // above. In deferred mode the nested free first waits until the release handed over here is
  // done.
  t_idb* next = extra;
  extra = nullptr;
  if (next) next->free(true);
}

int setIdbPicture(t_idb& idb, int index, t_texture& picture) {
  if (index < 0 || index >= IDB_BUILT_IMAGES_MAX || !picture.data) return 0;
  if (idbDeferredMode.load(std::memory_order_acquire)) waitHandOver();
  // No guard means the object was not loaded or has been freed, so it starts as an empty database.
  if (!idb.guard) {
    std::memset(&idb, 0, sizeof idb);
    idb.guard = static_cast<char*>(palloc(4, "built idb", false));
    std::memcpy(idb.guard, "abcd", 4);
  }
  // Image k must show texture k, as both lists are grown and replaced by the same index. Databases
  // whose counts differ, or that hold textures only, do not fit this.
  if (idb.texturesOnly || idb.imgs.count != idb.textures.count) appError("idb cannot take a picture");
  if (index >= idb.textures.count) {
    // Both lists grow together, image k on texture k; the images point into the texture list,
    // so they are pointed anew at the moved textures.
    const int count = index + 1;
    t_texture* textures = pallocArray<t_texture>(count, "texLst (setIdbPicture)");
    t_img* imgs = pallocArray<t_img>(count, "imgLst (setIdbPicture)");
    for (int i = 0; i < idb.textures.count; i++) {
      textures[i] = idb.textures.list[i];
      imgs[i] = idb.imgs.list[i];
      imgs[i].texture = &textures[i];
    }
    // Fills every new place up to and including `index`. With 2 pictures and index 5, places 2 to
    // 5 get a filler, and the one at 5 is replaced right below.
    for (int i = idb.textures.count; i < count; i++) {
      t_texture& t = textures[i];
      t.width = t.height = 1;
      t.bpp = 4;
      t.linear = 1;
      t.data = static_cast<uint8_t*>(palloc(4, "data (setIdbPicture)", true));
      imgs[i] = {&t, 0, 0, 1, 1, 0, 0, 1, 1, {nullptr, nullptr}};
      uploadTexture(t, true);
    }
    // Only the old arrays are freed. The pixel blocks, GL names and colour lists they named now
    // belong to the copied records.
    if (idb.textures.list) pfree2(idb.textures.list, 0);
    if (idb.imgs.list) pfree2(idb.imgs.list, 0);
    idb.textures = {textures, count, count};
    idb.imgs = {imgs, count, count};
  }
  t_texture& t = idb.textures.list[index];
  releaseTexture(t);
  t = picture;
  // The copied record brings the picture's GL names along; they are zeroed so that the entry does
  // not share them with the caller's texture.
  t.glName = t.glExtraName = 0;
  // The pixel block now belongs to the database, and the caller must not be able to free it too.
  picture.data = nullptr;
  uploadTexture(t, true);
  t_img& im = idb.imgs.list[index];
  // The lists are owned by the image and belong to the old picture; the assignment below would
  // drop their pointers.
  for (auto& c : im.colors)
    if (c) {
      pfree2(c, 0);
      c = nullptr;
    }
  im = {&t, 0, 0, 1, 1, 0, 0, int32_t(t.width), int32_t(t.height), {nullptr, nullptr}};
  return 1;
}

// Null for an index outside the list, which setImage turns into an error.
t_img* t_idb::getImage(int index) {
  if (index < 0 || index >= imgs.count) return nullptr;
  return &imgs.list[index];
}

// Uploads the textures, then those of the chained database, and stores the latter's GL names
// beside ours. A textures-only database is left alone.
void t_idb::uploadTextures(bool keepPixels) {
  if (texturesOnly) return;
  for (int i = 0; i < textures.count; i++) uploadTexture(textures.list[i], keepPixels);
  if (!extra) return;
  if (extra->imgs.count != imgs.count) appError("texture extra missmatch");
  for (int i = 0; i < imgs.count; i++) {
    const t_img& a = imgs.list[i];
    const t_img& b = extra->imgs.list[i];
    // Both textures are drawn with one set of coordinates, so each image pair must agree exactly.
    if (a.u0 != b.u0 || a.v0 != b.v0 || a.u1 != b.u1 || a.v1 != b.v1) appError("texture extra missmatch");
  }
  extra->uploadTextures(keepPixels);
  // Only after the chained upload, which sets the glName values read here. Textures without a
  // partner get 0.
  for (int i = 0; i < textures.count; i++)
    textures.list[i].glExtraName = i < extra->textures.count ? extra->textures.list[i].glName : 0;
}

// The result points into the registry, whose entries shift when a database is freed, so it must
// not be kept across a release.
const char* getIdbName(const t_idb* idb) {
  int i = findEntry(idb);
  return i < 0 ? nullptr : registry[i].path;
}

int openIdbCount() { return registryCount; }

void uploadPendingIdb() {
  t_idb* idb = pendingUpload.load(std::memory_order_acquire);
  if (!idb) return;
  idb->uploadTextures(pendingUploadKeep.load(std::memory_order_relaxed) != 0);
  // Cleared last: from then on the loading thread may free or reload this database.
  pendingUpload.store(nullptr, std::memory_order_release);
}

void freePendingIdb() {
  if (!pendingRelease.load(std::memory_order_acquire)) return;
  releaseTextureList(pendingReleaseTextures);
  // The list has been emptied before this store, so the loading thread finds a free slot when its
  // wait ends.
  pendingRelease.store(0, std::memory_order_release);
}
