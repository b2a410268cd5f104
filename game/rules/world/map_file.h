// Map files: the reader and writer of a whole world map with its creature-type overrides, boss
// scripts and embedded image databases, and the head reader of the map lists.
#pragma once

#include <cstdint>

#include "engine/files/file.h"
#include "engine/render/idb.h"
#include "engine/text/wtext.h"

struct qv_file;
struct worldMap;

constexpr int MAP_FILE_VERSION = 37;
constexpr int MAP_ID_MAIN = 61234;  // "data/mapa.dat"

// What the world build expects of the map it loads; set before loadMap.
struct t_mapLoadSettings {
  int32_t expectedMapId;
  int32_t gameModeByte;  // the front end's chosen mp_mode; saveMap writes it too
  int32_t openForEdit;   // a custom map is being opened in the editor
};
extern t_mapLoadSettings mapLoadSettings;

// The version of the map being read, for the readers of its records.
extern int32_t mapReadVersion;

// The image databases a map carries.
extern t_idb idbBosses;
extern t_idb idbFullBackgroundCustom;

// The size a custom room background must have.
constexpr int CUSTOM_BACKGROUND_WIDTH = 1008, CUSTOM_BACKGROUND_HEIGHT = 496;
constexpr int CUSTOM_BACKGROUND_SLOTS = 4;
// Loads a 32-bit TGA as the map's custom background of that slot (0..3, drawn for backgrounds
// 35..38) and sets the map's custom-background flag. Pixels with alpha 0 are cleared whole.
// 0 when loaded; 1 when the picture is not 1008 x 496; 2 with *error the loader's text.
int loadCustomBackground(worldMap& map, const char* path, int slot, const char** error);

// Reads a map body from an open file into map; every failure is fatal.
void loadMap(worldMap& map, qv_file& file);
// The map id the file's head carries; the file is left at its start.
int32_t readMapFileId(qv_file& file);
// The game mode byte of the map file open for reading (-1 before version 8, which holds none);
// the file is rewound.
int32_t readMapFileMode(qv_file& file);
// Writes version 37 and every chunk; the caller adds the footer and packs.
void saveMap(worldMap& map, qv_file& file);

// The envelope: open (unpacking), check the footer ("map is damaged"), load. 0 when the file
// cannot be read.
int loadMapFile(worldMap& map, const char* path);
// Save, append the footer, pack and store. 0 when the file cannot be written.
int saveMapFile(worldMap& map, const char* path);

// The head of a custom map for the map lists; 1 when the map is to be listed.
int readMapFileHeader(const char* path, wchar* name, wchar* name2, wchar* description, int32_t* a,
                      int32_t* b, int32_t* c, int32_t* mapId, int32_t* extra, int32_t* gameModeByte,
                      int32_t* kitFlag, int forEdit, int steamFlag);

// Stops with "map is damaged" when fewer than bytes are left in the file; counts read from the
// file are checked through it before anything is allocated for them.
void requireMapBytes(qv_file& file, int64_t bytes);
inline void requireMapBytes(qv_cursorRead& in, int64_t bytes) {
  if (bytes >= 0 && bytes <= in.bytesLeft()) [[likely]]
    return;
  in.sync();
  requireMapBytes(in.file, bytes);
}
