// The save game file "GSAV": one character with its items, shortcuts, statistics and history,
// and in single player the progress of the world (opened sais, lost items, map notes, game
// options). Every version from 2 on is read; a damaged file is refused, never fatal.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct qv_file;
struct prota;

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
// worker. SAVE_PENDING when the worker took it, with its ticket in *ticket, else saveGame's
// answer at once (SAVE_NOTHING, SAVE_FAILED) and ticket 0. The worker stores one save at a time
// in the order asked: a save asked while another is stored waits its turn, and the call never
// waits for the disk.
int startBackgroundSave(int slot, int seat, int* ticket = nullptr);
// Bytes of a save already packed (a client's, from its host) stored into the slot's file on the
// worker, as saveGameToFile stores them.
int startBackgroundStore(const uint8_t* bytes, int size, int slot, int* ticket);
// The seat's save packed on the worker for its client, as saveGame(-1, seat, 0) sends it: the
// bytes come with the answer.
int startBackgroundPack(int seat, int* ticket);
// The seat's save as a joining client sends it (the image, unpacked, with its checksum footer),
// written at once: SAVE_DONE with the bytes in *image, else saveGame's answer and no bytes.
int seatSaveImage(int seat, std::vector<uint8_t>* image);
// Other work of a save (the edited map's files), run on the save worker in its turn among the
// saves, touching nothing of the game; its answer, taken by the ticket returned, is SAVE_DONE
// when it returns true and SAVE_FAILED when it returns false or throws.
int queueSaveWork(std::function<bool()> work);
// The answer of the worker's save with that ticket (0: the last startBackgroundSave), once:
// SAVE_DONE or SAVE_FAILED, with a pack's bytes in *packed; SAVE_PENDING while it is queued or
// stored; SAVE_NOTHING when there is no answer to give.
int takeBackgroundSaveResult(int ticket = 0, std::vector<uint8_t>* packed = nullptr);
// The slot's file of the mode was just read whole (a slot list offers it): the next save into
// it need not read it again to know it is no damaged one, while it stays as it is.
void noteSoundSlotFile(int mode, int slot);
// Waits until every save on the worker is stored (saveGame, loadGame and the program's exit
// do). Their answers stay for takeBackgroundSaveResult.
void finishBackgroundSave();
// Stores what is queued and ends the worker thread; the next save starts it again. A process
// about to fork calls it, so that no child inherits a worker it does not have.
void stopSaveWorker();
// The save of the slot (or the buffer, which is not checksum-tested) into the seat's
// character: 1 when loaded. 0 for a missing file, and for a damaged one, which changes nothing.
int loadGame(int slot, int seat, const uint8_t* buffer, int size);
// Whether the last loadGame refused a file that was there (0 for a missing one).
extern int saveRefused;

// The hero's place as the last single-player save wrote it or the last load read it (valid 0
// before either).
struct t_savedPlace {
  int32_t valid, roomX, roomY, roomZ;
  float x, y;
};
extern t_savedPlace lastSavedPlace;
// While set, a single-player save writes the hero at lastSavedPlace instead of where it stands:
// leaving a room that allows no save keeps what the hero carries but not its place.
extern int saveAtLastPlace;
// Whether the character stands in a room whose record allows no automatic save (flag bit 0).
bool inNoSaveRoom(const prota* p);
