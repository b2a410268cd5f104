// The edited custom map's text files: its dialogs exported for translation and imported back,
// and the content report (creatures by level, the experience of clearing the map, chest items
// and expected loot with their gold). The files stand beside the map in the per-user folder,
// named after the partida's map name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/text/wtext.h"
#include "game/rules/world/world_map.h"

struct dialogSet;

// The menu actions that run them.
constexpr int ACTION_EXPORT_DIALOGS = 546;
constexpr int ACTION_IMPORT_DIALOGS = 547;
constexpr int ACTION_MAP_REPORT = 549;

// The largest dialog file the import reads.
constexpr int64_t DIALOG_FILE_MAX = int64_t(16) << 20;
// Room index of the map-wide set in a parsed file.
constexpr int DIALOG_IMPORT_MAP_SET = MAP_ROOM_COUNT;

// 1 written, 0 the file could not be written (an earlier one stays whole).
int exportMapDialogs();
// 1 read (every set replaced by the file's), 0 no file, 2 a broken line or a file too large:
// then the map's dialogs stay as they were.
int importMapDialogs();
// 1 written, 0 the file could not be written. The world is left as it was.
int writeMapReport();

// The file names of the edited map ("%s_dialogs.txt", "%s_report.txt"); false when the name
// does not fit the 256 bytes of out.
bool mapTextsFileName(char* out, size_t size, const char* suffix);

// A dialog file parsed whole: a set for every room that a line names (null for the others),
// whose texts point into the file's own units (each stored line ends where its CR was).
struct dialogImport {
  wchar* units;
  int32_t unitCount;
  dialogSet* sets[MAP_ROOM_COUNT + 1];
};

// Parses the bytes (UTF-16LE; an odd last byte is ignored) into a new import; 1 when every line
// read, 2 on a broken line. The import is made in both cases and freed by freeDialogImport.
int parseDialogFile(const uint8_t* bytes, int64_t length, dialogImport** out);
void freeDialogImport(dialogImport* import);
// Every set of the map (the rooms' and the map-wide one) becomes the import's, or empty.
void replaceMapDialogs(const dialogImport* import);

// The editor dictionary line that tells the user an action's result; -1 for other actions.
int mapTextsMessageLine(int action, int result);
// Runs action 546, 547 or 549 and shows the line of its result in a message popup. The result,
// -1 for another action.
int runMapTextsAction(int action);
