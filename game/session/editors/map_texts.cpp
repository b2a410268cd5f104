// The edited custom map's dialog export and import and its content report.
#include "game/session/editors/map_texts.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/log.h"
#include "engine/files/file.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/prota_update.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/popups.h"
#include "game/rules/base/game_state.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/dialog_sets.h"
#include "game/rules/world/item_values.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"

namespace {

// Upper bound of the file names built here, terminator included; mapTextsFileName also clamps
// larger buffers to it.
constexpr int MAP_TEXTS_NAME_SIZE = 256;
constexpr int CURRENCY_ID = 9101;
constexpr int32_t CLASS_NOT_COUNTED = 0x8000000;
constexpr int32_t SUBTYPE_NOT_COUNTED = 29;
constexpr int32_t ITEM_FLAG_NEVER_SAVED = 4;
// Creatures and items above this level get no line, and such items add nothing to the values or
// the coins. The item walk goes down to level 0, the creature walk stops at 1.
constexpr int REPORT_LEVEL_TOP = 50;
constexpr int REPORT_START_LEVELS = 19;

}  // namespace

// Builds map name plus suffix in out. A name that would be cut counts as a failure and leaves out
// empty, so a shortened name can't point at some other file.
bool mapTextsFileName(char* out, size_t size, const char* suffix) {
  if (!out || size == 0) return false;
  size_t room = size < size_t(MAP_TEXTS_NAME_SIZE) ? size : size_t(MAP_TEXTS_NAME_SIZE);
  // The precision stops the read at the end of mapName even when the name fills the array without
  // a terminator.
  int n = std::snprintf(out, room, "%.*s%s", int(sizeof partida.mapName), partida.mapName, suffix);
  if (n < 0 || size_t(n) >= room) {
    out[0] = 0;
    return false;
  }
  return true;
}

// ---- export ----

int exportMapDialogs() {
  char name[MAP_TEXTS_NAME_SIZE];
  if (!mapTextsFileName(name, sizeof name, "_dialogs.txt")) return 0;
  qv_file f;
  f.setFolder(USER_FOLDER);
  if (!f.openWrite(name, 16384)) return 0;
  exportDialogTexts(f, -1, -1, -1);
  for (int x = 0; x < MAP_ROOMS_X; x++)
    for (int y = 0; y < MAP_ROOMS_Y; y++)
      for (int z = 0; z < MAP_LEVELS; z++) exportDialogTexts(f, x, y, z);
  // The buffer goes whole through a temporary file renamed over the old one.
  return f.close() ? 1 : 0;
}

// ---- import ----

namespace {

// FIELD_END means the units ran out inside a line: the scan drops that line and still succeeds.
// FIELD_BROKEN means a wrong character or value and makes the scan refuse the whole text.
enum fieldResult { FIELD_OK, FIELD_END, FIELD_BROKEN };

bool isDigit(wchar c) { return c >= u'0' && c <= u'9'; }

// Two decimal digits in lo..hi, then '-'.
fieldResult twoDigitField(const wchar* u, int64_t n, int64_t& i, int lo, int hi, int* value) {
  int v = 0;
  for (int k = 0; k < 2; k++, i++) {
    if (i >= n) return FIELD_END;
    if (!isDigit(u[i])) return FIELD_BROKEN;
    v = v * 10 + (u[i] - u'0');
  }
  if (i >= n) return FIELD_END;
  if (u[i] != u'-' || v < lo || v > hi) return FIELD_BROKEN;
  i++;
  *value = v;
  return FIELD_OK;
}

// The flag is a signed byte: "%02d" writes it as two to four characters ("03", "-5", "-128").
fieldResult flagField(const wchar* u, int64_t n, int64_t& i, int* value) {
  if (i >= n) return FIELD_END;
  bool negative = u[i] == u'-';
  if (negative) i++;
  int v = 0, digits = 0;
  for (; digits < 3; digits++, i++) {
    if (i >= n) return FIELD_END;
    if (!isDigit(u[i])) break;
    v = v * 10 + (u[i] - u'0');
  }
  // Catches a sign or separator with no number, such as "--".
  if (digits == 0) return FIELD_BROKEN;
  if (i >= n) return FIELD_END;
  if (negative) v = -v;
  if (u[i] != u'-' || v < -128 || v > 127) return FIELD_BROKEN;
  i++;
  *value = v;
  return FIELD_OK;
}

// Matches the marker that stands in place of the three room coordinates, its last '-' included, so
// the flag field follows directly in both kinds of line.
fieldResult markerField(const wchar* u, int64_t n, int64_t& i) {
  static const wchar MARKER[] = u"IN-TR-OD-";
  for (int k = 0; MARKER[k]; k++, i++) {
    if (i >= n) return FIELD_END;
    if (u[i] != MARKER[k]) return FIELD_BROKEN;
  }
  return FIELD_OK;
}

// Line by line: a '>' starts a line, anything between lines is passed over. 1 at the end of the
// units (a last line without its CR is not kept), 2 at the first broken line.
int scanDialogUnits(dialogImport* import) {
  wchar* u = import->units;
  const int64_t n = import->unitCount;
  int64_t i = 0;
  for (;;) {
    while (i < n && u[i] != u'>') i++;
    if (i >= n) return 1;
    i++;
    int set = DIALOG_IMPORT_MAP_SET, x = 0, y = 0, z = 0, flag = 0, number = 0, language = 0;
    fieldResult r = FIELD_OK;
    // One unit decides the kind of line, since a coordinate can't begin with 'I'. If the units end
    // right after '>', twoDigitField reports FIELD_END.
    if (i < n && u[i] == u'I') {
      r = markerField(u, n, i);
    } else {
      r = twoDigitField(u, n, i, 0, MAP_ROOMS_X - 1, &x);
      if (r == FIELD_OK) r = twoDigitField(u, n, i, 0, MAP_ROOMS_Y - 1, &y);
      if (r == FIELD_OK) r = twoDigitField(u, n, i, 0, MAP_LEVELS - 1, &z);
      // Computed even after a failed field. Unread coordinates are still 0 then, and the checks on
      // r return before the index is used.
      set = roomIndex(x, y, z);
    }
    if (r == FIELD_OK) r = flagField(u, n, i, &flag);
    if (r == FIELD_OK) r = twoDigitField(u, n, i, 0, DIALOG_SET_SIZE - 1, &number);
    if (r == FIELD_OK) r = twoDigitField(u, n, i, 0, DIALOG_LANGUAGE_MAX - 1, &language);
    if (r == FIELD_END) return 1;
    if (r == FIELD_BROKEN) return 2;
    // The text runs to the CR, so a '>' inside it is plain text. A line feed after the CR is
    // passed over by the search for the next '>'.
    const int64_t text = i;
    while (i < n && u[i] != 13) i++;
    if (i >= n) return 1;
    // The CR becomes the terminator of the text, which is why no copy is needed.
    u[i++] = 0;
    dialogSet*& s = import->sets[set];
    if (!s) s = pallocArray<dialogSet>(1, "dialog import set");
    dialog& d = s->dialogs[number];
    // The flag belongs to the dialog, not to one language: when its lines disagree, the last one
    // read decides.
    d.flag = int8_t(flag);
    dialogSlots(d)[language] = &u[text];
  }
}

}  // namespace

// Sets *out before it can refuse the length, so the caller must release the import with
// freeDialogImport whatever the result. After result 2 the import may hold the lines read before
// the broken one.
int parseDialogFile(const uint8_t* bytes, int64_t length, dialogImport** out) {
  auto* import = pallocArray<dialogImport>(1, "dialog import");
  *out = import;
  if (length > DIALOG_FILE_MAX) return 2;
  // Two bytes make a unit, so an odd last byte is dropped. Null or empty input gives zero units,
  // which scans as a success with no dialogs.
  const int64_t n = length > 0 && bytes ? length / 2 : 0;
  import->units = pallocArray<wchar>(n + 1, "dialog import text", false);
  // Low byte first: the bytes 41 00 become 'A'. A leading byte order mark needs no special care,
  // because the scan skips everything before the first '>'.
  for (int64_t k = 0; k < n; k++) import->units[k] = wchar(bytes[2 * k] | (bytes[2 * k + 1] << 8));
  import->units[n] = 0;
  import->unitCount = int32_t(n);
  return scanDialogUnits(import);
}

// Accepts null and half-built imports: units is still null when the length was refused, and sets
// exist only where a line named them.
void freeDialogImport(dialogImport* import) {
  if (!import) return;
  // The texts belong to the units: only the sets and their slot tables are released.
  for (int i = DIALOG_IMPORT_MAP_SET; i >= 0; i--) {
    dialogSet* set = import->sets[i];
    if (!set) continue;
    for (int k = DIALOG_SET_SIZE - 1; k >= 0; k--)
      if (set->dialogs[k].slots) pfree2(set->dialogs[k].slots, 10103);
    pfree2(set, 10103);
  }
  if (import->units) pfree2(import->units, 10103);
  pfree2(import, 10103);
}

// Replaces rather than merges: each room's set and the map's own set are emptied first, so dialogs
// absent from the import are gone afterwards, and a null import clears them all. importMapDialogs
// releases the import right after this call, so the map must not keep pointers into its units.
void replaceMapDialogs(const dialogImport* import) {
  worldMap& map = theWorldMap;
  for (int i = 0; i <= DIALOG_IMPORT_MAP_SET; i++) {
    dialogSet& target = i == DIALOG_IMPORT_MAP_SET ? map.mapDialogs : map.dialogs.edit(i);
    freeDialogSet(target);
    clearDialogSet(target);
    const dialogSet* from = import ? import->sets[i] : nullptr;
    if (!from) continue;
    // A tracked map's unloading visits only the rooms it lists.
    if (i < DIALOG_IMPORT_MAP_SET && map.roomsTracked) markMapRoom(map, i);
    // Flags are taken over for the whole set, also for dialogs without text; language slots
    // without a text stay cleared.
    for (int k = 0; k < DIALOG_SET_SIZE; k++) {
      target.dialogs[k].flag = from->dialogs[k].flag;
      for (int slot = 0; slot < DIALOG_LANGUAGE_MAX; slot++)
        if (const wchar* text = dialogParagraph(from->dialogs[k], slot)) setDialogParagraph(target.dialogs[k], text, slot);
    }
  }
}

// Returns 1 when the dialogs were replaced, 0 when no file could be read, 2 when it is too large
// or has a broken line. The map is touched only on 1, so a bad line near the end of the file
// doesn't leave half an import behind.
int importMapDialogs() {
  char name[MAP_TEXTS_NAME_SIZE];
  if (!mapTextsFileName(name, sizeof name, "_dialogs.txt")) return 0;
  char path[FILE_NAME_MAX];
  qv_fileHard::getAppDataFilename(name, USER_FOLDER, path, sizeof path);
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  // Refused before anything of it is read into memory.
  if (int64_t(st.st_size) > DIALOG_FILE_MAX) return 2;
  int length = 0;
  uint8_t* bytes = qv_fileHard::readWholeFile(path, &length);
  if (!bytes) return 0;
  dialogImport* import = nullptr;
  int result = parseDialogFile(bytes, length, &import);
  // The parser has built its own units from these bytes, so they can go before the import is used.
  pfree2(bytes, 10103);
  if (result == 1) replaceMapDialogs(import);
  freeDialogImport(import);
  return result;
}

// ---- report ----

namespace {

void reportLine(qv_file& f, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the length the full text would have had. Without the clamp a long line would
  // make the write run past the buffer; with it the line is cut at 511 characters, its line end
  // included.
  if (n >= int(sizeof line)) n = int(sizeof line) - 1;
  f.write(line, n);
}

// The report is 8-bit text: wide names keep their Latin-1 characters.
const char* narrowName(const wchar* text) {
  static char out[256];
  int n = 0;
  for (; text && text[n] && n < int(sizeof out) - 1; n++) out[n] = text[n] < 256 ? char(text[n]) : '?';
  out[n] = 0;
  return out;
}

// Null counts as not counted, which lets countContent pass unknown item ids and empty loot slots
// straight in.
bool countedItem(const itemType* t) { return t && !(t->classWord & CLASS_NOT_COUNTED) && t->subtype != SUBTYPE_NOT_COUNTED; }

// Applied when the lists are written, not when the content is counted: an item refused here also
// stays out of the sale value and the coins.
bool listedItem(const itemType& t) {
  if (t.subtype == 26 || t.subtype == 34) return false;
  if (t.subtype == 11 && t.unique == 0) return false;
  return (t.itemFlags & ITEM_FLAG_NEVER_SAVED) == 0;
}

// The custom-map editing flags, cleared while the report's character gains experience (no
// experience counts while the host tries the map) and put back on every way out.
struct editingFlagsCleared {
  // These initialisers run before the constructor body, so they keep the values from before the
  // clearing.
  uint32_t world = editModeWorld;
  uint32_t menu = mainMenu.customMapEditing;
  int32_t keptRoomIndex = currentRoomIndex;
  editingFlagsCleared() {
    editModeWorld = 0;
    mainMenu.customMapEditing = 0;
    // The scratch creature belongs to no room: nothing of it reaches a room's records.
    currentRoomIndex = -1;
  }
  ~editingFlagsCleared() {
    editModeWorld = world;
    mainMenu.customMapEditing = menu;
    currentRoomIndex = keptRoomIndex;
  }
  // A copy would restore the flags a second time when it is destroyed.
  editingFlagsCleared(const editingFlagsCleared&) = delete;
  editingFlagsCleared& operator=(const editingFlagsCleared&) = delete;
};

// The scratch records, released on every way out.
struct reportWork {
  int32_t* creatureCounts = nullptr;
  float* chestFigures = nullptr;
  float* lootFigures = nullptr;
  prota* character = nullptr;
  bicho* creature = nullptr;
  reportWork() {
    // At least one element is requested, so empty type tables still give an allocation.
    creatureCounts = pallocArray<int32_t>(bichoTypes.count > 0 ? bichoTypes.count : 1, "map report creatures");
    chestFigures = pallocArray<float>(itemTypes.count > 0 ? itemTypes.count : 1, "map report chest items");
    lootFigures = pallocArray<float>(itemTypes.count > 0 ? itemTypes.count : 1, "map report loot items");
  }
  ~reportWork() {
    // Both stay null until writeExperience allocates them.
    if (creature) pfree2(creature, 10103);
    if (character) pfree2(character, 10103);
    pfree2(lootFigures, 10103);
    pfree2(chestFigures, 10103);
    pfree2(creatureCounts, 10103);
  }
  reportWork(const reportWork&) = delete;
  reportWork& operator=(const reportWork&) = delete;
};

// Fills the tables the other sections read. The creature counts must be complete before the second
// half, which multiplies each type's loot by its count.
void countContent(reportWork& w) {
  const worldMap& map = theWorldMap;
  for (int room = 0; room < MAP_ROOM_COUNT; room++) {
    const bichoPlacementList& bichos = map.bichos[room];
    for (int i = 0; bichos.items && i < bichos.count && i < PLACEMENT_MAX; i++) {
      int type = bichos.items[i].type;
      if (type >= 1 && type < bichoTypes.count) w.creatureCounts[type]++;
    }
    const saiPlacementList& sais = map.sais[room];
    for (int i = 0; sais.items && i < sais.count && i < PLACEMENT_MAX; i++) {
      const saiPlacement& s = sais.items[i];
      if (s.type < 0 || s.type >= saiTypes.count || saiTypes.records[s.type].kind != SAI_CHEST) continue;
      const itemType* t = findItemType(s.param);
      if (!countedItem(t)) continue;
      int index = itemTypeIndex(&itemTypes, t);
      if (index >= 0 && index < itemTypes.count) w.chestFigures[index] += float(s.count);
    }
  }
  for (int type = 1; type < bichoTypes.count; type++) {
    const int32_t n = w.creatureCounts[type];
    if (n <= 0) continue;
    const bichoType& b = bichoTypes.records[type];
    for (int e = 0; e < BICHO_LOOT_SLOTS; e++) {
      const itemType* t = b.lootItems[e];
      if (!countedItem(t)) continue;
      int index = itemTypeIndex(&itemTypes, t);
      if (index < 0 || index >= itemTypes.count) continue;
      // The loot figure is an expected amount, with the chance in thousandths. For min 1, max 4,
      // chance 250 and ten creatures: the quantity is 5 / 2 = 2 in whole numbers, and 2 * 10 * 250
      // / 1000 adds 5.
      const int32_t quantity = (b.lootMin[e] + b.lootMax[e]) / 2;
      w.lootFigures[index] += float(quantity) * float(n) * float(b.lootChance[e]) / 1000.0f;
    }
  }
}

// Prefers name2 when it isn't empty. The strnlen bound covers a name that fills its field without
// a terminator. The static buffer is overwritten by the next call.
const char* bichoTypeShownName(const bichoType& t) {
  static char out[BICHO_NAME_SIZE + 1];
  const char* name = t.name2[0] ? t.name2 : t.name;
  std::snprintf(out, sizeof out, "%.*s", int(strnlen(name, BICHO_NAME_SIZE)), name);
  return out;
}

void writeMonsters(qv_file& f, const reportWork& w) {
  reportLine(f, "-- MONSTERS ----------------------------------------------\r\n");
  // One pass over all types per level, highest level first; the heading is held back until a type
  // matches, so empty levels print nothing.
  for (int level = REPORT_LEVEL_TOP; level >= 1; level--) {
    bool first = true;
    for (int type = 1; type < bichoTypes.count; type++) {
      if (bichoTypes.records[type].level != level || w.creatureCounts[type] <= 0) continue;
      if (first) reportLine(f, "\r\nLevel %d:\r\n", level);
      first = false;
      reportLine(f, " > %d x %s\r\n", int(w.creatureCounts[type]), bichoTypeShownName(bichoTypes.records[type]));
    }
  }
}

// For each starting level a fresh character kills every counted creature once, and the level and
// percentage reached are printed. Levels gained on the way stay with the character for the kills
// that follow.
void writeExperience(qv_file& f, reportWork& w) {
  reportLine(f, "\r\n-- EXPERIENCE ----------------------------------------------\r\n\r\n");
  // A character of no seat and a creature of no room and outside the pool: their levels and
  // kills reach no seat, stream, queue or sound.
  w.character = pallocArray<prota>(1, "map report character");
  w.creature = pallocArray<bicho>(1, "map report creature");
  editingFlagsCleared cleared;
  for (int start = 1; start <= REPORT_START_LEVELS; start++) {
    prota* p = w.character;
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    setProtaLevel(p, start);
    setProtaExperience(p, 0);
    int32_t next = 2500;
    // The requirement is truncated at every step, so it can't be replaced by one power of 1.3:
    // levels 1 to 4 need 2500, 3250, 4225 and 5492.
    for (int k = 1; k < start; k++) next = int32_t(double(next) * 1.3);
    setProtaNextLevelExperience(p, next);
    for (int type = 1; type < bichoTypes.count; type++) {
      const int32_t n = w.creatureCounts[type];
      if (n <= 0) continue;
      initBicho(w.creature, type, 0, 0);
      for (int32_t k = 0; k < n; k++) experienceForKill(p, w.creature, 1);
      // Released before the memset, which would wipe whatever the record still refers to. The
      // zeroing gives the next type a blank record.
      releaseBicho(w.creature);
      std::memset(static_cast<void*>(w.creature), 0, sizeof *w.creature);
    }
    const int32_t reached = protaLevel(p);
    const int32_t nextXp = protaNextLevelExperience(p);
    // Widened to 64 bits because the product would overflow 32 bits once the experience passes
    // 21474836. 1300 of 3250 gives 40.
    const int percent = nextXp != 0 ? int(int64_t(protaExperience(p)) * 100 / nextXp) : 0;
    if (reached == start)
      reportLine(f, " > Level %d -> %d%% EXP\r\n", start, percent);
    else
      reportLine(f, " > Level %d -> Level %d + %d%% EXP\r\n", start, int(reached), percent);
  }
}

// One walk over the item figures by level; the coins run on from walk to walk. The value of the
// items priced in the currency.
int32_t writeItems(qv_file& f, const float* figures, bool hundredths, int32_t* coins) {
  int32_t value = 0;
  for (int level = REPORT_LEVEL_TOP; level >= 0; level--) {
    bool first = true;
    for (int i = 1; i < itemTypes.count; i++) {
      const itemType& t = itemTypes.records[i];
      const float figure = figures[i];
      // Skipping here leaves the item out of the sums below as well as the list.
      if (!(figure > 0) || itemTypeLevel(&t) != level || !listedItem(t)) continue;
      if (first) reportLine(f, "\r\nLevel %d:\r\n", level);
      first = false;
      const char* name = narrowName(itemTypeName(&t));
      // The value is worked out from the whole part only: a loot figure of 2.375 prints as 2.37
      // and is valued with 2.
      const int32_t whole = int32_t(figure);
      if (hundredths)
        reportLine(f, " > %d.%02d x %s\r\n", int(whole), int(int64_t(figure * 100.0f) % 100), name);
      else
        reportLine(f, " > %d x %s\r\n", int(whole), name);
      if (t.id == CURRENCY_ID)
        *coins = int32_t(float(*coins) + figure);
      else if (t.priceCurrency && t.priceCurrency->id == CURRENCY_ID)
        value += getItemValue(&t, 0, whole, t.maxCharges);
    }
  }
  return value;
}

}  // namespace

int writeMapReport() {
  char name[MAP_TEXTS_NAME_SIZE];
  if (!mapTextsFileName(name, sizeof name, "_report.txt")) return 0;
  qv_file f;
  f.setFolder(USER_FOLDER);
  if (!f.openWrite(name, 16384)) return 0;
  {
    reportWork w;
    reportLine(f, " Map report\r\n---------\r\n\r\n");
    countContent(w);
    writeMonsters(f, w);
    writeExperience(f, w);
    int32_t coins = 0;
    reportLine(f, "\r\n-- ITEMS IN CHESTS ----------------------------------------------\r\n");
    const int32_t chestValue = writeItems(f, w.chestFigures, false, &coins);
    reportLine(f, "\r\nGold selling all items: %d\r\n", int(chestValue / 3));
    reportLine(f, "\r\n-- ITEMS DROPPED BY MONSTER --------------------------------------------\r\n");
    // Takes the same coins variable as the chest walk, so after this call it holds both. Loot
    // figures are fractions, hence the hundredths.
    const int32_t lootValue = writeItems(f, w.lootFigures, true, &coins);
    reportLine(f, "\r\nGold selling all items: %d\r\n", int(lootValue / 3));
    // Each value is divided by 3 separately so that the total agrees with the two lines printed
    // above: 100 and 50 give 33 + 16 = 49, not 50.
    reportLine(f, "\r\nTotal gold (coins + chests + loot): %d\r\n", int(lootValue / 3 + coins + chestValue / 3));
  }
  return f.close() ? 1 : 0;
}

// ---- the menu's messages ----

int mapTextsMessageLine(int action, int result) {
  switch (action) {
    case ACTION_EXPORT_DIALOGS: return result == 1 ? 38 : 39;
    case ACTION_IMPORT_DIALOGS: return result == 1 ? 40 : result == 2 ? 42 : 41;
    case ACTION_MAP_REPORT: return result == 1 ? 48 : 49;
    default: return -1;
  }
}

// Must know the same actions as mapTextsMessageLine. An unknown action returns before the message,
// so the -1 from there is never used as a text line.
int runMapTextsAction(int action) {
  int result;
  switch (action) {
    case ACTION_EXPORT_DIALOGS: result = exportMapDialogs(); break;
    case ACTION_IMPORT_DIALOGS: result = importMapDialogs(); break;
    case ACTION_MAP_REPORT: result = writeMapReport(); break;
    default: return -1;
  }
  showMessage(&popupManager, nullptr, dictioEditor.getText(mapTextsMessageLine(action, result)));
  return result;
}
