// The main menu object: its start and its frame, which runs the screen's routine of the front end.
#include "game/session/menus/main_menu.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/alloc.h"
#include "engine/core/log.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/session/shell/config.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/font.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/view/base/view_state.h"
#include "game/session/shell/app_state.h"
#include "game/rules/base/game_utils.h"
#include "game/session/shell/resources.h"
#include "game/session/shell/world_build.h"
#include "game/session/menus/front_end.h"
#include "game/session/menus/popups.h"
#include "game/session/shell/controls.h"
#include "game/view/base/sound.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/world_map.h"

// Holds the main menu and drives it: startMainMenu picks the first screen, and runMainMenu
// prepares light, sound, controls and view each frame before it calls that screen's routine. It
// also keeps the map lists, one per game mode and source, from which the flow takes the map to
// host. The rest saves the map being edited: its images are built on the frame, the save worker
// packs and writes them, and a digest of the last saved state tells whether there are unsaved
// edits.
t_mainMenu mainMenu;
// initMainMenu clears the whole menu, its game words (the base) with it.
static_assert(std::is_trivially_copyable_v<t_mainMenu>);

void initMainMenu(t_mainMenu* menu) {
  // The lists are freed before the memset, which would otherwise lose their pointers. On the first
  // call the global menu is all zeros, so there is nothing to free.
  for (auto& byMode : menu->mapLists)
    for (mapList& list : byMode)
      if (list.data) pfree2(list.data, 64);
  std::memset(menu, 0, sizeof *menu);
  menu->light.shadowStrength = 1.0f;
  for (auto& byMode : menu->mapLists)
    for (mapList& list : byMode) {
      list.capacity = 8;
      list.data = pallocArray<mapListEntry>(list.capacity, "list of maps");
    }
  // The address and password start from the config, which therefore has to be loaded before this
  // call.
  widen(menu->serverAddress, MENU_ADDRESS_SIZE, config.serverIp);
  copyString(menu->serverPassword, sizeof menu->serverPassword, config.serverPwd);
}

// Each frame of the front end starts a light frame of its own light map, in full light, and
// draws through it: the game view's light object keeps what its room left there, and whatever
// the last room cached for its pixels is not taken for the front end's.
static void beginFrontEndLight(t_mainMenu* menu) {
  beginLightFrame(&menu->light);
  menu->light.fullBright = 1;
  roomLight = &menu->light;
}

// Drops the requests of an earlier visit and fades in from an opaque screen. The speed is set back
// to 1 because the title and the flow leave it at 4.
void startMainMenu(t_mainMenu* menu) {
  menu->startRequest = 0;
  menu->continueRequest = 0;
  menu->openPageType = 0;
  menu->introTimer = menu->introTimerBefore = menu->screenTime = 0;
  screenFade.setOpaque();
  screenFade.setSpeed(1.0f);
  screenFade.toClear();
  qbrAudio.stopAll();
  menu->pendingDubbing = takeFreeSlot(&dubbingList);
  // Without a language chosen yet, the first run's screen comes before the title.
  setMainMenuPage(menu, config.languageGame <= 0 ? 4 : 0);
  // setMainMenuPage does not touch requestAfterFade, so a request left waiting is dropped here;
  // otherwise the flow would act on it.
  menu->requestAfterFade = 0;
  beginFrontEndLight(menu);
  menu->active = 1;
}

// Clears all the marks a screen keeps of its progress, so the screen begins with its first frame
// even when it is the one already shown. The open pages are not closed here; that is left to the
// caller.
void setMainMenuPage(t_mainMenu* menu, int screen) {
  menu->screen = screen;
  menu->flowState = 0;
  menu->titleChoice = 0;
  menu->titleListBuilt = 0;
  menu->screenOpened = 0;
}

bool validServerAddress(const wchar* address) {
  if (!address) return false;
  int dots = 0, groupLength = 0;
  for (const wchar* p = address; *p; p++) {
    if (*p == '.') {
      if (groupLength == 0) return false;
      dots++;
      groupLength = 0;
    } else if (*p >= '0' && *p <= '9') {
      groupLength++;
    } else {
      return false;
    }
  }
  return dots == 3 && groupLength > 0;
}

void runMainMenu(t_mainMenu* menu) {
  beginFrontEndLight(menu);
  menu->menu.mode = MENIG_FRONT_END;
  // The two volumes are multiplied and scaled to a fraction: 80 and 50 give 0.4.
  setMusicVolume(float(config.volume) * float(config.volumeMusic) / 10000.0f);
  updateControls(&gameControls, 0);
  setView(0, 0, LOGICAL_SCREEN_WIDTH, LOGICAL_SCREEN_HEIGHT);
  switch (menu->screen) {
    case 0: titleMenuScreen(menu); break;
    case 1: optionsScreen(menu); break;
    case 2: runFrontEnd(menu); break;
    case 4: firstRunScreen(menu); break;
    case 5: confirmPromptScreen(menu); break;
    // A number without a routine, such as 3, goes to the title, which is drawn from the next frame
    // on.
    default: setMainMenuPage(menu, 0); break;
  }
  logFrontEnd(menu);
}

// ---- map lists ----
void clearMapList(mapList* list) { list->count = 0; }

void addMapListEntry(mapList* list, const wchar* name, const wchar* author, const wchar* description,
                     int32_t players, int32_t levelMin, int32_t levelMax, const char* file, int32_t mode,
                     int32_t mapId, int32_t prerequisite, int32_t arcade) {
  if (!list->data) {
    list->capacity = 8;
    list->data = pallocArray<mapListEntry>(list->capacity, "list of maps");
  }
  // Makes room before the entry is added, and may move the array to do so. A pointer to an entry
  // got earlier, from findMapListEntryById or hostedMapEntry, must not be used after an add.
  checkList(&list->data, list->count, &list->capacity, 32);
  mapListEntry& e = list->data[list->count++];
  std::memset(&e, 0, sizeof e);
  wcopy(e.name, MAP_ENTRY_NAME_SIZE, name ? name : u"");
  wcopy(e.author, MAP_ENTRY_NAME_SIZE, author ? author : u"");
  wcopy(e.description, MAP_ENTRY_DESCRIPTION_SIZE, description ? description : u"");
  std::snprintf(e.file, sizeof e.file, "%s", file ? file : "");
  e.mode = mode;
  e.mapId = mapId;
  e.prerequisite = prerequisite;
  e.players = players;
  e.levelMin = levelMin;
  e.levelMax = levelMax;
  e.arcade = arcade;
}

namespace {
// One row per map of the game: mode picks the list, nameLine is the line of the name in the common
// dictionary, and prerequisite is the mapId of the map to finish first, 0 for none.
struct BuiltInMap {
  int mode, nameLine;
  const char* file;
  int32_t mapId, prerequisite;
  int players, levelMin, levelMax;
};
// The maps of mode 0 form a chain: map_2 asks for 77182, the id of map_1, and each later one asks
// for the id of the map before it. An id changed here must be changed in the next row as well.
const BuiltInMap BUILT_IN_MAPS[] = {
    {0, 434, "data/map_1.dat", 77182, 0, 3, 1, 2},
    {0, 435, "data/map_2.dat", 18274, 77182, 3, 3, 4},
    {0, 436, "data/map_3.dat", 91726, 18274, 3, 5, 6},
    {0, 437, "data/map_4.dat", 52628, 91726, 3, 7, 8},
    {0, 438, "data/map_5.dat", 19283, 52628, 3, 9, 10},
    {0, 620, "data/map_6.dat", 75116, 19283, 3, 11, 12},
    {0, 621, "data/map_7.dat", 12345, 75116, 3, 13, 14},
    {1, 483, "data/map_racing_1.dat", 17782, 0, 0, 0, 0},
    {2, 484, "data/map_arena_1.dat", 88172, 0, 0, 0, 0},
    {2, 485, "data/map_arena_2.dat", 18265, 0, 0, 0, 0},
    {3, 494, "data/map_conquest_1.dat", 92827, 0, 0, 0, 0},
    {3, 592, "data/map_conquest_2.dat", 16263, 0, 0, 0, 0},
    {3, 495, "data/map_conquest_3.dat", 28873, 0, 0, 0, 0},
    {5, 503, "data/map_survival_1.dat", 42563, 0, 0, 0, 0},
};
constexpr int COMMON_NOT_FOUND = 600;
constexpr int COMMON_SAVE_FAILED_TITLE = 498, COMMON_SAVE_FAILED_TEXT = 499;
}  // namespace

void buildBuiltInMapLists(t_mainMenu* menu) {
  // Only source 0 is emptied and filled again; the lists that scanCustomMaps fills, sources 1 and
  // 2, stay as they are.
  for (auto& byMode : menu->mapLists) clearMapList(&byMode[0]);
  for (const BuiltInMap& b : BUILT_IN_MAPS)
    addMapListEntry(&menu->mapLists[b.mode][0], gameText(DICTIO_COMMON, b.nameLine), u"@morvak_brom", u"",
                    b.players, b.levelMin, b.levelMax, b.file, b.mode, b.mapId, b.prerequisite, 0);
}

const wchar* mapListEntryAt(t_mainMenu* menu, int index, int mode) {
  if (mode < 0 || mode >= MAP_LIST_MODES) return gameText(DICTIO_COMMON, COMMON_NOT_FOUND);
  const mapList& list = menu->mapLists[mode][0];
  if (index < 0 || index >= list.count) return gameText(DICTIO_COMMON, COMMON_NOT_FOUND);
  return list.data[index].name;
}

const wchar* mapTypeName(int mode) {
  static const int LINES[] = {334, 333, 287, 288, 289, 316, 286, 321};
  if (mode < -2 || mode > 5) return gameText(DICTIO_COMMON, COMMON_NOT_FOUND);
  return gameText(DICTIO_MENU, LINES[mode + 2]);
}

mapListEntry* findMapListEntryById(t_mainMenu* menu, int32_t mapId) {
  for (auto& byMode : menu->mapLists)
    for (mapList& list : byMode)
      for (int i = 0; i < list.count; i++)
        if (list.data[i].mapId == mapId) return &list.data[i];
  return nullptr;
}

// Source 1 reads the "omaps/" folder into list 1; another source reads "maps/" into list 2. Each
// map is sorted by the mode its own header gives.
void scanCustomMaps(t_mainMenu* menu, int editing, int source) {
  const char* folderName = source == 1 ? "omaps/" : "maps/";
  const int listSource = source == 1 ? 1 : 2;
  char folder[MAP_ENTRY_FILE_SIZE];
  qv_fileHard::getAppDataFilename(folderName, USER_FOLDER, folder, sizeof folder);
  // Emptied before the folder is opened, so a folder that is not there leaves empty lists and not
  // those of the last scan.
  for (auto& byMode : menu->mapLists) clearMapList(&byMode[listSource]);
  DIR* dir = opendir(folder);
  if (!dir) return;
  while (const dirent* d = readdir(dir)) {
    const char* name = d->d_name;
    const size_t length = std::strlen(name);
    // Hidden files, the ".copisegu" backups and the temporary files of a save that never
    // finished are never maps to list.
    if (length == 0 || name[0] == '.' || name[length - 1] == 'u') continue;
    if (length >= 4 && std::strcmp(name + length - 4, ".tmp") == 0) continue;
    char path[MAP_ENTRY_FILE_SIZE];
    const int n = std::snprintf(path, sizeof path, "%s%s", folder, name);
    if (n < 0 || size_t(n) >= sizeof path) continue;
    wchar title[MAP_NAME_SIZE], author[MAP_NAME_SIZE], description[MAP_DESCRIPTION_SIZE];
    int32_t players = 0, levelMin = 0, levelMax = 0, mapId = 0, prerequisite = 0, mode = 0, arcade = 0;
    if (!readMapFileHeader(path, title, author, description, &players, &levelMin, &levelMax, &mapId, &prerequisite,
                           &mode, &arcade, editing, 0))
      continue;
    // In mode 0 a map of this folder is listed only if findCustomMapPlayer knows its id; in the
    // other modes only the id OMAPS_OTHER_MODES_ID is let through.
    if (source == 1 && mp_mode == 0 && findCustomMapPlayer(mapId, nullptr) < 0) continue;
    if (source == 1 && mp_mode != 0 && mapId != OMAPS_OTHER_MODES_ID) continue;
    // The mode comes from the file and is about to index the lists, so a value out of range drops
    // the map.
    if (mode < 0 || mode >= MAP_LIST_MODES) continue;
    addMapListEntry(&menu->mapLists[mode][listSource], title, author, description, players, levelMin, levelMax,
                    path, mode, mapId, prerequisite, arcade);
  }
  closedir(dir);
}

const mapList& chosenMapList(const t_mainMenu* menu) {
  const int source = menu->gameKind >= 0 && menu->gameKind < MAP_LIST_SOURCES ? menu->gameKind : 0;
  const int mode = mp_mode >= 0 && mp_mode < MAP_LIST_MODES ? mp_mode : 0;
  return menu->mapLists[mode][source];
}

// The survival list of the same source, offered after the campaign's when a multiplayer game of
// mode 0 is hosted; null in other modes and while a map is edited.
static const mapList* survivalBeside(const t_mainMenu* menu) {
  constexpr int MODE_SURVIVAL = 5;
  if (gameMode != 1 || mp_mode != 0 || menu->customMapEditing) return nullptr;
  const int source = menu->gameKind >= 0 && menu->gameKind < MAP_LIST_SOURCES ? menu->gameKind : 0;
  return &menu->mapLists[MODE_SURVIVAL][source];
}

int hostedMapCount(const t_mainMenu* menu) {
  const mapList* extra = survivalBeside(menu);
  return chosenMapList(menu).count + (extra ? extra->count : 0);
}

// The index runs through the chosen list and on into the survival one. With seven maps and one
// survival map, index 6 is the last campaign map, 7 is the survival list's entry 0 in mode 5, and
// 8 gives null. mode and ownIndex may be null, and are written only when an entry is found.
const mapListEntry* hostedMapEntry(const t_mainMenu* menu, int index, int* mode, int* ownIndex) {
  const mapList& list = chosenMapList(menu);
  const mapList* extra = survivalBeside(menu);
  const mapList* from = &list;
  int at = index, listMode = mp_mode >= 0 && mp_mode < MAP_LIST_MODES ? mp_mode : 0;
  if (index >= list.count && extra) {
    from = extra;
    at = index - list.count;
    listMode = 5;
  }
  if (at < 0 || at >= from->count || !from->data) return nullptr;
  if (mode) *mode = listMode;
  if (ownIndex) *ownIndex = at;
  return &from->data[at];
}

// A map without a prerequisite is open even with no slot. Otherwise the slot must hold a character
// whose flag for the prerequisite map is set; an id that is not known, or lies beyond the flags,
// counts as not met.
bool slotMeetsPrerequisite(const t_saveSlot* slot, const mapListEntry& entry) {
  if (!entry.prerequisite) return true;
  if (!slot || !slot->used) return false;
  const int index = findCustomMapPlayer(entry.prerequisite, nullptr);
  return index >= 0 && index < SAVE_SLOT_MAP_FLAGS && slot->mapFlags[index][0] != 0;
}

// Replaces the last three letters of a ".dat" name, so "maps/a.dat" gives "maps/a.map"; another
// name gets ".map" added. Returns 0 when the result does not fit in out.
int customMapTwinPath(char* out, int size, const char* path) {
  const size_t length = std::strlen(path);
  int n;
  if (length >= 4 && std::strcmp(path + length - 4, ".dat") == 0)
    n = std::snprintf(out, size_t(size), "%.*smap", int(length - 3), path);
  else
    n = std::snprintf(out, size_t(size), "%s.map", path);
  return n >= 0 && n < size;
}

// The edited map as its file holds it before its footer and packing, which the save worker
// adds; closed however the work ends.
struct mapImage {
  qv_file file;
  ~mapImage() {
    if (file.openFlag) file.close();
  }
};

static std::shared_ptr<mapImage> customMapImage(int playOnly) {
  auto image = std::make_shared<mapImage>();
  qv_bufferFile::openForWrite(image->file, nullptr, 16384);
  // saveMap reads the lock from the world map itself, so it is raised just for this call and
  // lowered again. This has to happen on the frame, since it changes and reads the live map.
  theWorldMap.editLocked = playOnly;
  saveMap(theWorldMap, image->file);
  theWorldMap.editLocked = 0;
  return image;
}

// The image with its footer, packed (on the save worker).
static std::vector<uint8_t> packedMapBytes(mapImage& image) {
  qv_file& file = image.file;
  // The footer is added before packing, so it lies inside the packed data. The bytes are copied
  // out before the close, after which the image is used up: call this once per image.
  crcFileAppend(file);
  file.pack();
  std::vector<uint8_t> bytes(file.data(), file.data() + file.size());
  file.close();
  return bytes;
}

// Each file goes whole to a temporary file beside it, renamed over the old one: a write that
// fails leaves the old file as it was and no temporary file behind.
static bool writeMapFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // No bytes count as a failure, so an empty result never replaces a good file.
  return !bytes.empty() && qv_fileHard::writeWholeFile(path.c_str(), nullptr, bytes.data(), int(bytes.size()));
}

// The place of a file of the map, settled on the frame: the worker depends on nothing of the
// game, not even the working folder.
static std::string mapFilePlace(const char* name) {
  char resolved[FILE_NAME_MAX];
  qv_fileHard::getAppDataFilename(name, USER_FOLDER, resolved, sizeof resolved);
  std::error_code ec;
  std::string place = std::filesystem::absolute(resolved, ec).string();
  return ec ? std::string(resolved) : place;
}

static int customMapSaveFailed() {
  // The 0 it returns is the failure answer of saveCustomMap, which passes it straight on.
  showMessage(&popupManager, gameText(DICTIO_COMMON, COMMON_SAVE_FAILED_TITLE),
              gameText(DICTIO_COMMON, COMMON_SAVE_FAILED_TEXT));
  return 0;
}

int startBackgroundMapSave(int* ticket) {
  *ticket = 0;
  const char* path = partida.mapName;
  char twin[FILE_NAME_MAX];
  if (!path[0] || !customMapTwinPath(twin, sizeof twin, path)) return SAVE_FAILED;
  // Both images, the editable one and the locked one for play, are taken now, so edits made while
  // the worker writes do not get into the files. The work shares ownership of them, and they live
  // until it is done.
  std::shared_ptr<mapImage> edit = customMapImage(0), play = customMapImage(1);
  const std::string mapPlace = mapFilePlace(path), twinPlace = mapFilePlace(twin);
  *ticket = queueSaveWork([edit, play, mapPlace, twinPlace] {
    const std::vector<uint8_t> map = packedMapBytes(*edit);
    // The order is map, backup, twin, and the first write that fails ends the work as failed.
    if (!writeMapFile(mapPlace, map)) return false;
    // The backup is named by the second of the map just written, one backup a second.
    struct stat info;
    // If the time cannot be read, the backup is left out and the save goes on. The backup's name
    // ends in "u", which is how scanCustomMaps knows to pass it over.
    if (stat(mapPlace.c_str(), &info) == 0) {
      char suffix[32];
      std::snprintf(suffix, sizeof suffix, ".%d.copisegu", int32_t(uint32_t(info.st_mtime)));
      if (!writeMapFile(mapPlace + suffix, map)) return false;
    }
    return writeMapFile(twinPlace, packedMapBytes(*play));
  });
  return SAVE_PENDING;
}

void endBackgroundMapSave(int result) {
  if (result == SAVE_FAILED) customMapSaveFailed();
}

namespace {
uint64_t savedMapDigest = 0;
// Kept apart from the digest, since any number could be a digest and none is free to mean that it
// was not taken.
bool savedMapDigestTaken = false;

// Mixes in every byte of the editable image, by xor and then multiplication, so both the values
// and their order count. Each call builds a whole image of the map.
uint64_t editedMapDigest() {
  std::shared_ptr<mapImage> image = customMapImage(0);
  const uint8_t* bytes = image->file.data();
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; bytes && i < image->file.size(); i++) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}
}  // namespace

void noteCustomMapSaved() {
  savedMapDigest = editedMapDigest();
  savedMapDigestTaken = true;
}

void noteCustomMapEditingStarts() {
  // A digest already taken is kept, so coming back to the editor does not make earlier unsaved
  // edits look saved.
  if (!savedMapDigestTaken) noteCustomMapSaved();
}

void forgetCustomMapDigest() { savedMapDigestTaken = false; }

bool customMapUnsaved() {
  if (!savedMapDigestTaken || !mainMenu.customMapEditing) return false;
  char place[FILE_NAME_MAX];
  qv_fileHard::getAppDataFilename(partida.mapName, USER_FOLDER, place, sizeof place);
  std::error_code ec;
  // A map whose file does not exist yet is unsaved whatever its digest. The file is checked first
  // because the digest is the costly part.
  return !std::filesystem::exists(place, ec) || editedMapDigest() != savedMapDigest;
}

// The waiting form of the save: it queues the work, lets the worker finish and takes its answer in
// one call. The digest is noted only after SAVE_DONE, so a failed save leaves the map counted as
// unsaved.
int saveCustomMap() {
  int ticket = 0;
  int result = startBackgroundMapSave(&ticket);
  if (result == SAVE_PENDING) {
    finishBackgroundSave();
    result = takeBackgroundSaveResult(ticket);
  }
  if (result != SAVE_DONE) return customMapSaveFailed();
  noteCustomMapSaved();
  return 1;
}
