// Decoration types and the decorations of each room, with their "DECT" and "DECO" chunks.
#pragma once

#include <cstdint>

struct qv_file;
struct qv_cursorRead;

constexpr int DECOMAX = 256;            // capacity of a list that addDeco creates
constexpr int DECO_GROW = 64;
constexpr int DECO_TYPE_TABLE_MAX = 512;
constexpr int DECO_ITEM_BYTES = 12;
constexpr int DECO_TYPE_BYTES = 40;

// One placed decoration (also its 12-byte file form).
struct decoItem {
  int16_t type;
  uint16_t flags;
  float x, y;
};

// One decoration type (also its 40-byte file form).
struct decoType {
  uint32_t layer;
  uint32_t shadowKind;
  uint32_t alignX;
  uint32_t lighting;
  int32_t offsetX;
  int32_t offsetY;
  int32_t spinSpeed;
  uint8_t sway;
  uint8_t visibility;
  uint8_t drawKind;
  uint8_t texInset;
  uint32_t lightKind;
  uint32_t locked;
};

// A loaded map's array is carved from its chain (borrowed): growing it first copies it into an
// array of the list's own.
struct decoList {
  int32_t count;
  int32_t capacity;
  decoItem* items;
  int32_t borrowed;
  int32_t spare;
};

struct decoTypeTable {
  int32_t count;
  decoType* types;
};

// The number of decoration types: the image count of "image/deco.idb", set when the global
// resources load it.
extern int decoTypeNum;
// The one table of the loaded map.
extern decoTypeTable decoTypes;

decoItem* addDeco(decoList& list, int32_t x, int32_t y, int32_t unused1, uint16_t type, int32_t unused2);
void removeDeco(decoList& list, int index);
void decoToForeground(decoList& list, int index);
void decoToBackground(decoList& list, int index);
void freeDecoList(decoList& list);
void allocDecoTypes(decoTypeTable& table);
void freeDecoTypes(decoTypeTable& table);

void serializeDecoItem(decoItem& item, qv_file& file);
void serializeDecoType(decoType& record, qv_file& file);
// A read list gets the full DECOMAX capacity in the editor, and outside game mode 0 in rooms of
// rows 0 and 1; otherwise just what the file holds. Writing ignores roomY.
// A reader given a chain carves the list from it (a map load's rooms; see carveChain).
void exchangeDecoChunk(decoList& list, qv_file& file, int roomY, void** listChain = nullptr);
// The same read through a map loader's cursor.
void exchangeDecoChunk(decoList& list, qv_cursorRead& in, int roomY, void** listChain);
// Reading keeps the records only with keep set (the table is sized by decoTypeNum either way);
// writing ignores keep.
void exchangeDecoTypesChunk(decoTypeTable& table, qv_file& file, int keep);
// The same exchanges, named by the direction the caller's file was opened for.
inline void readDecoChunk(decoList& list, qv_file& file, int roomY) { exchangeDecoChunk(list, file, roomY); }
inline void writeDecoChunk(decoList& list, qv_file& file) { exchangeDecoChunk(list, file, 0); }
inline void readDecoTypesChunk(decoTypeTable& table, qv_file& file, int keep) {
  exchangeDecoTypesChunk(table, file, keep);
}
inline void writeDecoTypesChunk(decoTypeTable& table, qv_file& file) { exchangeDecoTypesChunk(table, file, 0); }

// Whether a decoration with these flags is shown in this whole second of the running time:
// flags bits 4..9 give the phase, bits 12..15 the period (2 when none).
bool decoBlinkShown(uint16_t flags, int64_t seconds);
