// The save game file "GSAV": one character with its items, shortcuts, statistics and history,
// and in single player the progress of the world (opened sais, lost items, map notes, game
// options). Every version from 2 on is read; a damaged file is refused, never fatal.
#pragma once

#include <cstdint>

struct qv_file;

// The version saveGame writes, and the version of the save being read (the chunk readers test
// it).
constexpr int32_t SAVE_VERSION = 59;
constexpr int32_t SAVE_VERSION_OLDEST = 2;
extern int32_t saveVersion;

// The buffer a save starts with; it grows as the content needs.
constexpr int SAVE_BUFFER_SIZE = 65536;
constexpr int SAVE_HEADER_NAME_SIZE = 16;
constexpr int SAVE_MAP_FLAG_MAX = 48;
// The text shown when a save is refused.
constexpr const char* SAVE_DAMAGED_TEXT = "save file is damaged";

// What saveGame answers; SAVE_PENDING while a save runs on the worker.
enum : int { SAVE_FAILED = 0, SAVE_DONE = 1, SAVE_NOTHING = 2, SAVE_PENDING = 3 };
// What reading a save file's image found.
enum : int { SAVE_IMAGE_MISSING = 0, SAVE_IMAGE_OK = 1, SAVE_IMAGE_DAMAGED = 2 };

struct saveMapFlag {
  int32_t mapId;
  uint8_t a, b;
};

// The head of the file as far as the world seed.
struct saveHeader {
  int32_t version;
  char name[SAVE_HEADER_NAME_SIZE + 1];
  int32_t level;
  float playTime;
  int32_t visitedRooms;
  int32_t difficulty;
  int32_t uniqueId;
  int32_t mapFlagCount;
  saveMapFlag mapFlags[SAVE_MAP_FLAG_MAX];
  int32_t weaponTypeId, secondTypeId, wornTypeId;
  int32_t worldSeed;
};

// Bounded reads of a save: each one first checks that the bytes are there, and a read past
// the end, a wrong tag or an earlier fault leaves the file marked damaged and reads 0.
bool saveNeed(qv_file& file, int64_t n);
uint8_t saveU8(qv_file& file);
uint32_t saveU32(qv_file& file);
float saveF32(qv_file& file);
void saveBytes(qv_file& file, void* out, int n);
void saveSkip(qv_file& file, int n);
void saveTag(qv_file& file, const char* tag);

// The unpacked image of a save file (the checksum footer tested and cut off), a new block the
// caller frees with pfree2; null when missing or damaged, as *status says.
uint8_t* readSaveImage(const char* fileName, int* size, int* status);
// The header of the image's content (after "GSAV"); false when it does not read whole or its
// version lies outside 2..59.
bool readSaveHeader(qv_file& file, int multiplayer, saveHeader* out);
// The header of a slot's file of the mode (0 single player, 1 multiplayer), when the whole save
// reads well: SAVE_IMAGE_*.
int readSaveFileHeader(const char* fileName, int multiplayer, saveHeader* out);
// Whether an unpacked image (its checksum footer already tested and cut off) reads whole, as
// loadGame would take it, without applying anything; its header goes into out.
bool checkSaveImage(const uint8_t* data, int size, int multiplayer, saveHeader* out);

// Writes the seat's character. keepInMemory keeps the packed bytes in the game core; slot -1
// sends them to the seat's client; otherwise the slot's file is written. SAVE_DONE, SAVE_FAILED,
// or SAVE_NOTHING when the host plays at the map's default level.
int saveGame(int slot, int seat, int keepInMemory);
// The save of a slot off the frame: the content is written here (it reads the world), the
// checksum, the packing and the store (temporary file and rename, as saveGame's) run on the save
// worker. SAVE_PENDING when the worker took it, else saveGame's answer at once (SAVE_NOTHING,
// SAVE_FAILED). One save at a time: a save still running is finished first.
int startBackgroundSave(int slot, int seat);
// The worker's answer once, when it is done: SAVE_DONE or SAVE_FAILED; SAVE_PENDING while it
// runs; SAVE_NOTHING when there is no answer to give.
int takeBackgroundSaveResult();
// Waits until the worker's save is stored (saveGame, loadGame and the program's exit do). Its
// answer stays for takeBackgroundSaveResult.
void finishBackgroundSave();
// The save of the slot (or the buffer, which is not checksum-tested) into the seat's
// character: 1 when loaded. 0 for a missing file, and for a damaged one, which changes nothing.
int loadGame(int slot, int seat, const uint8_t* buffer, int size);
// Whether the last loadGame refused a file that was there (0 for a missing one).
extern int saveRefused;
