// Loading of the creature type database and its image sets, the pristine copy, the per-map
// override records and the hit boxes.
#include "game/rules/creatures/bicho_types.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "engine/render/texture.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/rules/base/game_state.h"

// Loads the creature types and their image sets, keeps an untouched copy of the table, and reads
// or writes what a map changes against that copy. One set of exchange routines serves both
// directions, with the open file deciding whether a field is read or written. Image sets load
// before the records, because a record's set index is checked against the number of loaded sets.
// The pristine copy has to be taken before any override is applied. The hit boxes are worked out
// last, from the scale, alignment and images then in force.
t_bichoTypes bichoTypes;
// The baseline for override records. Types are matched by index, so both tables must list them in
// the same order.
t_bichoTypes bichoTypesPristine;
// Records name a set by its place here, so the order of loading gives each imageSet index its
// meaning.
t_bichoImageSets bichoImageSets;

static const char* const BICHO_FILE = "data/bichoTypes.bin";
static const char* const BICHO_DAMAGED = "Monster database file is damaged";
static const char* const MAP_DAMAGED = "map is damaged";

// One at a time, so that a bad index still consumes its four bytes and is reported as such.
static int exchangeItemRefs(qv_file& file, itemType** refs, int n) {
  // The results are joined with &=, which doesn't short-circuit: after a bad reference the
  // remaining ones are still exchanged and the file position stays right.
  int ok = 1;
  for (int i = 0; i < n; i++)
    ok &= file.exchangePointers(reinterpret_cast<void**>(&refs[i]), itemTypes.records, sizeof(itemType), 1,
                                itemTypes.count);
  return ok;
}

// An image-set reference is an index; -1 stands for none.
static int imageRefOk(int32_t ref, int32_t limit) { return ref == -1 || (ref >= 0 && ref < limit); }

// Scales past these make hit boxes no room can hold; 0 draws at the normal size.
constexpr float BICHO_SCALE_MAX = 64;
// Two sides clamped to this differ by at most 2^21, so subtracting them can't overflow an int32_t.
constexpr int32_t BICHO_HIT_BOX_SIDE_MAX = 1 << 20;
// A NaN fails both comparisons, so a damaged float is refused along with negative and oversized
// scales.
static bool bichoScaleOk(float scale) { return scale >= 0 && scale <= BICHO_SCALE_MAX; }

// The order of these calls is the file format, in both directions, and can't be changed without
// breaking existing files. Bad references are gathered in ok instead of stopping the exchange,
// which leaves the decision to the caller.
int readBichoType(bichoType& r, qv_file& file) {
  int ok = 1;
  int before = file.tell();
  file.exchangeBytes(r.name, BICHO_NAME_SIZE);
  file.exchangeBytes(r.name2, BICHO_NAME_SIZE);
  file.exchange(r.intParam128);
  file.exchange(r.imageSet);
  file.exchange(r.maskSet);
  file.exchange(r.intParam140);
  file.exchange(r.intParam144);
  file.exchange(r.bodyClass);
  file.exchange(r.moveType);
  file.exchange(r.intParam156);
  file.exchange(r.level);
  file.exchange(r.monsterKind);
  file.exchange(r.bodyColor);
  file.exchange(r.walkSpeed);
  file.exchange(r.runSpeed);
  file.exchange(r.speedParam3);
  file.exchange(r.speedParam4);
  file.exchange(r.speedParam5);
  file.exchange(r.intParam192);
  file.exchange(r.intParam196);
  file.exchange(r.targetRange);
  file.exchange(r.hpSingle);
  file.exchange(r.hpMulti);
  file.exchange(r.hpPerExtraPlayer);
  file.exchange(r.hp);
  file.exchange(r.patternRate);
  file.exchange(r.aiAttackMode);
  file.exchange(r.aiDefaultMode);
  file.exchange(r.patternMode);
  file.exchange(r.intParam236);
  file.exchange(r.intParam240);
  file.exchange(r.seenWithInfravision);
  file.exchange(r.byteParam245);
  file.exchange(r.invisible);
  file.exchange(r.seesInvisible);
  file.exchange(r.team);
  file.exchange(r.attackKind);
  file.exchange(r.intParam256);
  file.exchange(r.attackDamageSingle);
  file.exchange(r.attackDamage);
  file.exchange(r.intParam268);
  file.exchange(r.intParam272);
  file.exchange(r.intParam276);
  file.exchange(r.intParam280);
  file.exchange(r.intParam284);
  file.exchange(r.attackExtra);
  file.exchange(r.attackExtraChance);
  file.exchange(r.intParam296);
  file.exchange(r.intParam300);
  file.exchange(r.intParam304);
  file.exchange(r.intParam308);
  file.exchange(r.intParam312);
  file.exchange(r.rangedDelay);
  file.exchange(r.attackInterval);
  file.exchange(r.floatParam324);
  file.exchange(r.floatParam328);
  file.exchange(r.intParam332);
  file.exchange(r.intParam336);
  file.exchange(r.intParam340);
  file.exchange(r.intParam344);
  ok &= exchangeItemRefs(file, r.items, 3);
  file.exchange(r.castInterval);
  file.exchange(r.intParam364);
  file.exchangeU32s(r.resistances, BICHO_RESISTANCES);
  file.exchange(r.imageIndex);
  file.exchange(r.frameCount);
  file.exchange(r.displayFlags);
  file.exchange(r.typeFlags);
  file.exchange(r.behaviourFlags);
  // These four travel with the record, but computeBichoTypeHitBoxes overwrites them, so the file's
  // values hold only until it runs.
  file.exchange(r.hitBoxX);
  file.exchange(r.hitBoxWidth);
  file.exchange(r.hitBoxY);
  file.exchange(r.hitBoxHeight);
  file.exchange(r.alignX);
  file.exchange(r.alignY);
  file.exchange(r.intParam496);
  file.exchange(r.intParam500);
  file.exchange(r.spawnSound);
  file.exchangeBytes(r.texts32, sizeof r.texts32);
  file.exchange(r.intParam604);
  file.exchange(r.bodyImage);
  file.exchange(r.headImage);
  file.exchange(r.weaponKind);
  file.exchange(r.weaponLevel);
  ok &= exchangeItemRefs(file, &r.weapon, 1);
  ok &= exchangeItemRefs(file, &r.item2, 1);
  file.exchange(r.intParam632);
  file.exchange(r.intParam636);
  file.exchange(r.intParam640);
  file.exchange(r.intParam644);
  file.exchangeBytes(r.text16, sizeof r.text16);
  file.exchange(r.intParam664);
  // Here the file order leaves the memory order: scale sits after the speeds in the struct but
  // between intParam664 and spawnTypeName in the file.
  file.exchange(r.scale);
  file.exchangeBytes(r.spawnTypeName, BICHO_NAME_SIZE);
  file.exchange(r.spawnPlacement);
  file.exchange(r.spawnInterval);
  file.exchange(r.spawnDelayRandom);
  file.exchange(r.spawnMaxAlive);
  file.exchange(r.spawnMaxTotal);
  file.exchange(r.spawnCondition);
  file.exchange(r.spawnStart);
  ok &= exchangeItemRefs(file, r.lootItems, BICHO_LOOT_SLOTS);
  file.exchangeU32s(r.lootChance, BICHO_LOOT_SLOTS);
  file.exchangeU32s(r.lootMin, BICHO_LOOT_SLOTS);
  file.exchangeU32s(r.lootMax, BICHO_LOOT_SLOTS);
  // Catches a field added, dropped or resized without the format constant following. The last
  // array starts at 1004 and takes 20 * 4 bytes, which gives 1084.
  if (file.tell() - before != BICHO_TYPE_RECORD_SIZE) appError("Load of bichoType missmatch its size");
  if (file.reading()) {
    // Fixed-size text from a file may fill its whole field. Forcing a final zero keeps later
    // string calls, such as the name comparison in findBichoType, inside the array.
    r.name[BICHO_NAME_SIZE - 1] = 0;
    r.name2[BICHO_NAME_SIZE - 1] = 0;
    r.spawnTypeName[BICHO_NAME_SIZE - 1] = 0;
    r.text16[sizeof r.text16 - 1] = 0;
    for (auto& t : r.texts32) t[sizeof t - 1] = 0;
    // imageSet must name a set already loaded, while maskSet is held only to the capacity of its
    // array. These checks run on reading only, so saving never fails here.
    if (!imageRefOk(r.imageSet, bichoImageSets.count) || !imageRefOk(r.maskSet, IDB_BICHO_MAX)) ok = 0;
    if (!bichoScaleOk(r.scale)) ok = 0;
  }
  return ok;
}

// A set name becomes part of three paths: it must stay a plain name inside its folders.
static bool plainSetName(const char* name) {
  // An empty name would give a path made of nothing but the folder and the extension.
  if (!name[0]) return false;
  if (std::strstr(name, "..")) return false;
  for (const char* c = name; *c; c++)
    if (*c == '/' || *c == '\\' || *c == ':') return false;
  return true;
}

// The records a table may hold, past which it is zero.
static size_t bichoRecordsUsed(const t_bichoTypes& t) {
  // recordsRead matters when a shorter load follows a longer one: after 300 and then 200 records,
  // the last 100 still hold data, so the answer is 300. The clamp keeps a wrong count from
  // reaching past the array.
  return size_t(std::clamp(std::max(t.count, t.recordsRead), 0, BICHO_TYPE_MAX));
}

// Copies or clears the fields after the records, from the count on.
static uint8_t* bichoTypesTail(t_bichoTypes& t) { return reinterpret_cast<uint8_t*>(&t.count); }
static size_t bichoTypesTailSize(t_bichoTypes& t) {
  // Measured from count to the end of the struct, so a field added after count is cleared and
  // copied without a change here.
  return size_t(reinterpret_cast<uint8_t*>(&t + 1) - bichoTypesTail(t));
}

void initBichoTypes(t_bichoTypes* types) {
  // The records go first: their number comes from count and recordsRead, which the next line
  // zeroes.
  std::memset(static_cast<void*>(types->records), 0, sizeof(bichoType) * bichoRecordsUsed(*types));
  std::memset(bichoTypesTail(*types), 0, bichoTypesTailSize(*types));
  loadBichoTypes(types);
}

// Reads the set names, then the types, in the order saveBichoTypes writes them. A missing file
// returns quietly and leaves the table as it was, while a damaged one is fatal.
void loadBichoTypes(t_bichoTypes* types) {
  qv_file file;
  if (!file.openRead(BICHO_FILE)) return;
  // Checked before any count from the file is used.
  if (!crcFileCheck(file.data(), file.size())) appError("%s", BICHO_DAMAGED);
  uint32_t sets = file.readU32();
  // Dividing the bytes left avoids a product that could overflow. With 100 bytes left, at most 100
  // / 32 = 3 names can follow.
  if (sets > uint32_t(file.bytesLeft() / BICHO_IMAGE_SET_NAME_SIZE)) appError("%s", BICHO_DAMAGED);
  for (uint32_t i = 0; i < sets; i++) {
    // One byte longer than the stored field and zeroed, so a name filling all 32 bytes still ends
    // in a zero.
    char name[BICHO_IMAGE_SET_NAME_SIZE + 1] = {};
    file.read(name, BICHO_IMAGE_SET_NAME_SIZE);
    if (!plainSetName(name)) appError("%s", BICHO_DAMAGED);
    // Sets are appended to those already held, so the file's imageSet indices fit only if
    // bichoImageSets was empty before the load.
    loadBichoImageSet(name, nullptr);
  }
  uint32_t count = file.readU32();
  if (count > uint32_t(BICHO_TYPE_MAX)) appError("%s", BICHO_DAMAGED);
  // Raised before the first record is read, so that a load stopping half way still has its records
  // covered by a later clear or copy.
  types->recordsRead = std::max(types->recordsRead, int32_t(count));
  for (uint32_t i = 0; i < count; i++)
    if (!readBichoType(types->records[i], file)) appError("%s", BICHO_DAMAGED);
  // Set only after every record has passed, so lookups bounded by count don't reach a partly read
  // table.
  types->count = int32_t(count);
  file.close();
}

// Answers 0 when the file can't be opened, otherwise whatever closing it reports.
int saveBichoTypes(const t_bichoTypes* types, const char* fileName) {
  qv_file file;
  if (!file.openWrite(fileName)) return 0;
  file.writeU32(uint32_t(bichoImageSets.count));
  for (int i = 0; i < bichoImageSets.count; i++) file.write(bichoImageSets.names[i], BICHO_IMAGE_SET_NAME_SIZE);
  file.writeU32(uint32_t(types->count));
  for (int i = 0; i < types->count; i++) {
    // readBichoType takes a record it may change, and the table is const here, so each record is
    // written from a copy.
    bichoType copy = types->records[i];
    readBichoType(copy, file);
  }
  // Must come after everything else has been written, because the checksum covers the file's
  // contents.
  crcFileAppend(file);
  return file.close();
}

// The image database with its colour lists ("CLST" file: per image its first, then its
// second marker list).
static void loadSetColours(t_idb& idb, const char* colourFile) {
  qv_file file;
  // Unlike a missing type database, a missing colour list is fatal.
  if (!file.openRead(colourFile)) appError("Color lists not loaded");
  char tag[5] = {};
  // Four letters and a zero byte. Case is ignored, so the opening and closing tags would pass for
  // each other.
  file.read(tag, 5);
  if (strncasecmp(tag, "CLST", 4) != 0 || tag[4] != 0) appError("Color Lst file damaged");
  // Each entry is a four-byte image index followed by one colour list.
  const int entrySize = 4 + int(sizeof(t_colorList));
  // The first round fills colors[0], the second colors[1], which is where imageMarker looks for
  // the hit-box corners.
  for (int which = 0; which < 2; which++) {
    uint32_t n = file.readU32();
    if (n > uint32_t(file.bytesLeft() / entrySize)) appError("Color Lst file damaged");
    for (uint32_t k = 0; k < n; k++) {
      t_img* img = idb.getImage(int32_t(file.readU32()));
      if (!img) appError("Color Lst file damaged");
      auto* list = static_cast<t_colorList*>(palloc(sizeof(t_colorList), "img color Lst", true));
      exchangeColorList(*list, file);
      // Limits the count to the slots the list really has, so that loops over it stay inside its
      // arrays.
      if (list->count > uint32_t(TEXTURE_COLOR_SLOTS)) list->count = TEXTURE_COLOR_SLOTS;
      // An image listed twice in one round keeps the later list, and the earlier one is freed
      // here.
      if (img->colors[which]) pfree2(img->colors[which], 0);
      img->colors[which] = list;
    }
  }
  // Since the comparison ignores case, the opening tag left in the buffer would pass as the
  // closing one if the read delivered nothing.
  std::memset(tag, 0, sizeof tag);
  file.read(tag, 5);
  if (strncasecmp(tag, "clst", 4) != 0 || tag[4] != 0) appError("Color Lst file damaged");
  file.close();
}

void loadBichoImageSet(const char* name, const char* maskName) {
  // Checked before sets[count] is touched, as that index would lie past the array once all places
  // are taken.
  if (bichoImageSets.count >= IDB_BICHO_MAX) appError("Se ha excedido el maximo de IDB_BICHO_MAX");
  char image[64], mask[64], colours[64];
  std::snprintf(image, sizeof image, "image/%s.idb", name);
  std::snprintf(mask, sizeof mask, "mask/%s_mask.idb", maskName ? maskName : name);
  std::snprintf(colours, sizeof colours, "data/cLst_%s.bin", name);
  t_idb& idb = bichoImageSets.sets[bichoImageSets.count];
  std::memset(&idb, 0, sizeof idb);
  // The mask database is not opened: the colour list file already holds its markers.
  idb.open(image, false, false);
  loadSetColours(idb, colours);
  std::snprintf(bichoImageSets.names[bichoImageSets.count], BICHO_IMAGE_SET_NAME_SIZE, "%s", name);
  // Raised only after images and colours are in, so a set counts as loaded, for the index checks,
  // once it is complete.
  bichoImageSets.count++;
}

void freeBichoImageSets() {
  // Newest first: the allocation table then finds each set's blocks at its end.
  for (int i = bichoImageSets.count - 1; i >= 0; i--) bichoImageSets.sets[i].free(true);
  // Also returns count to 0, so the next load fills the places from the first one again.
  std::memset(&bichoImageSets, 0, sizeof bichoImageSets);
}

// Past the records both tables may hold both are zero: only those records and the fields after
// the records are copied.
static void copyBichoTypes(t_bichoTypes& to, t_bichoTypes& from) {
  // The larger of the two numbers is needed when the target holds more. Copying 200 records over
  // 300 moves 300, and the source's 100 zero records wipe the surplus. It must be worked out
  // before the tail copy replaces the target's counts.
  size_t n = std::max(bichoRecordsUsed(to), bichoRecordsUsed(from));
  std::memcpy(static_cast<void*>(to.records), from.records, sizeof(bichoType) * n);
  std::memcpy(bichoTypesTail(to), bichoTypesTail(from), bichoTypesTailSize(to));
}

// Call it before a map's overrides are applied, or the map's values become the baseline. Item
// pointers are copied as they are, so both tables point to the same item records.
void keepPristineBichoTypes() { copyBichoTypes(bichoTypesPristine, bichoTypes); }
// This also brings back hp and the hit boxes as they stood when the copy was taken, so they need
// computing again after the map's overrides.
void restorePristineBichoTypes() { copyBichoTypes(bichoTypes, bichoTypesPristine); }

// A linear search in which the first of several equal names wins. Without fatal, a result of 0 may
// mean either the first type or no match.
int32_t findBichoType(const t_bichoTypes* types, const char* name, int fatal) {
  for (int i = 0; i < types->count; i++)
    if (strcasecmp(types->records[i].name, name) == 0) return i;
  if (fatal) appError("Error: bicho no encontrado (%s)\n", name);
  return 0;
}

// Plain pointer subtraction: type must point into this very table. A record copied elsewhere has
// no index.
int32_t bichoTypeIndex(const t_bichoTypes* types, const bichoType* type) {
  return type ? int32_t(type - types->records) : -1;
}

bool isTintableBodyImage(int32_t image) {
  switch (image) {
    case 13: case 26: case 28: case 30: case 32: case 41: case 70: return true;
    default: return false;
  }
}

// ---- hit boxes

static t_img* bichoImage(const bichoType& t, int32_t index) {
  // Covers -1 for no set as well as an index past the loaded ones. Callers have to accept a null
  // image.
  if (t.imageSet < 0 || t.imageSet >= bichoImageSets.count) return nullptr;
  return bichoImageSets.sets[t.imageSet].getImage(index);
}

// The k-th marker of that colour in the image's second colour list.
static bool imageMarker(const t_img* img, uint32_t colour, int k, int32_t* x, int32_t* y) {
  const t_colorList* list = img ? img->colors[1] : nullptr;
  if (!list) return false;
  uint32_t n = list->count < uint32_t(TEXTURE_COLOR_SLOTS) ? list->count : TEXTURE_COLOR_SLOTS;
  for (uint32_t i = 0; i < n; i++) {
    // Only the low 24 bits are compared, so the top byte of a stored colour doesn't matter. An x
    // of -1 marks an entry without a place.
    if ((list->colors[i] & 0xFFFFFF) != colour || list->x[i] == -1) continue;
    // k goes down on matches only, so k = 1 passes over the first match and answers the second.
    if (k-- == 0) {
      *x = list->x[i];
      *y = list->y[i];
      return true;
    }
  }
  return false;
}

// A marker's place scaled: the marker comes from an image database, so it is clamped to a
// side no image can exceed before it becomes a box side.
static int32_t scaledSide(int32_t v, float s) {
  return floatToIntClamped(float(v) * s, -BICHO_HIT_BOX_SIDE_MAX, BICHO_HIT_BOX_SIDE_MAX);
}

// Depends on the game mode, scale, alignment, image index and loaded image sets, so it has to run
// again after any of them changes.
void computeBichoTypeHitBoxes(t_bichoTypes* types) {
  for (int i = 0; i < types->count; i++) {
    bichoType& t = types->records[i];
    float s = t.scale;
    t.hp = gameMode != 0 ? t.hpMulti : t.hpSingle;
    int32_t w = 0, h = 0;
    switch (t.bodyClass) {
      case BODY_HUMANOID: {
        // The conversion cuts off the fraction. A scale of 1.5 gives 30 by 72.
        w = int32_t(20 * s);
        h = int32_t(48 * s);
        const t_img* img = bichoImage(t, 0);
        // A humanoid whose first image is less than 30 high gets the lower box. Without an image
        // the 48 stands.
        if (img && img->height() < 30) h = int32_t(30 * s);
        break;
      }
      // Fixed objects get a thin box, 20 by 2 at scale 1, and some move types widen it to 60 or
      // 33.
      case BODY_FIXED:
        w = int32_t(20 * s);
        h = int32_t(2 * s);
        if (t.moveType >= 21 && t.moveType <= 24) w = int32_t(60 * s);
        if (t.moveType == 25) w = int32_t(33 * s);
        break;
      default: {
        // Without both markers the box stays empty rather than being made of unset values.
        const t_img* img = bichoImage(t, t.imageIndex);
        int32_t x0, y0, x1, y1;
        // The first marker in the list serves as the left top corner and the second as the right
        // bottom one. Their order isn't tested, so swapped markers would give negative sizes.
        if (imageMarker(img, BICHO_HIT_BOX_MARKER, 0, &x0, &y0) &&
            imageMarker(img, BICHO_HIT_BOX_MARKER, 1, &x1, &y1)) {
          // Each corner is scaled and clamped by itself before subtracting. Markers at x 4 and 24
          // with scale 2 give 48 - 8 = 40.
          w = scaledSide(x1, s) - scaledSide(x0, s);
          h = scaledSide(y1, s) - scaledSide(y0, s);
        }
        break;
      }
    }
    t.hitBoxWidth = w;
    t.hitBoxHeight = h;
    // The offset from the creature's position to the box's left side. With a width of 40 it is 0
    // for left, -40 for right and -20 for centre; an odd 33 gives -16 when centred.
    t.hitBoxX = t.alignX == 1 ? -w : t.alignX == 2 ? -(w / 2) : 0;
    t.hitBoxY = t.alignY == 1 ? -h : t.alignY == 2 ? -(h / 2) : 0;
  }
}

// The box sits one pixel higher than hitBoxY alone says. For y = 100, hitBoxY = -48 and a height
// of 48, top is 51 and bottom 99.
void bichoTypeHitBox(const bichoType* t, int32_t x, int32_t y, int32_t* left, int32_t* top, int32_t* right,
                     int32_t* bottom) {
  *left = x + t->hitBoxX;
  *top = y + t->hitBoxY - 1;
  *right = *left + t->hitBoxWidth;
  *bottom = *top + t->hitBoxHeight;
}

// Answers the y at which bichoTypeHitBox puts the bottom at floorY - 1. With floorY 100, height 48
// and hitBoxY -48 the result is 100, and the box then ends at 99.
int32_t bichoTypeTopForFloor(const bichoType* t, int32_t floorY) { return floorY - t->hitBoxHeight - t->hitBoxY; }

// x and y go in as the position and come out as the centre, with the same one-pixel lift as
// bichoTypeHitBox. For y = 100, hitBoxY = -48 and height 48, top is 51 and the centre 75.
void bichoTypeHitBoxCentre(const bichoType* t, float* x, float* y) {
  float left = *x + float(t->hitBoxX);
  float top = *y + float(t->hitBoxY) - 1.0f;
  *x = (left + (left + float(t->hitBoxWidth))) / 2.0f;
  *y = (top + (top + float(t->hitBoxHeight))) / 2.0f;
}

// ---- per-map overrides

enum : uint8_t {
  // These numbers are stored in map files, so a tag must keep its value. Some names open a range:
  // items take 9 to 11, the old loot 24 to 43 in four groups of five, and resistances 53 to 73.
  OV_END = 0, OV_HP_MULTI = 1, OV_ATTACK_DAMAGE = 2, OV_ATTACK_INTERVAL = 3, OV_RANGED_DELAY = 4,
  OV_RUN_SPEED = 5, OV_AI_DEFAULT = 6, OV_AI_ATTACK = 7, OV_TEAM = 8, OV_ITEM0 = 9,
  OV_CAST_INTERVAL = 15, OV_ATTACK_EXTRA = 16, OV_INVISIBLE = 17, OV_SEES_INVISIBLE = 18,
  OV_INFRAVISION = 19, OV_BODY_IMAGE = 20, OV_BODY_COLOR = 21, OV_WEAPON = 22, OV_SCALE = 23,
  OV_OLD_LOOT_ITEM = 24, OV_OLD_LOOT_MIN = 29, OV_OLD_LOOT_MAX = 34, OV_OLD_LOOT_CHANCE = 39,
  OV_LOOT = 44, OV_DISPLAY_FLAGS = 45, OV_LEVEL = 50, OV_MONSTER_KIND = 51, OV_HEAD_IMAGE = 52,
  OV_RESISTANCE0 = 53, OV_OLD_RESISTANCE17 = 70, OV_SPAWN_TYPE = 74, OV_SPAWN_CONDITION = 75,
  OV_SPAWN_INTERVAL = 76, OV_SPAWN_MAX_TOTAL = 77, OV_SPAWN_MAX_ALIVE = 78, OV_IMAGE_INDEX = 79,
  OV_PARAM604 = 80, OV_WALK_SPEED = 81, OV_HP_EXTRA_PLAYER = 82, OV_DEATH_SOUND = 83,
  OV_PARAM632 = 84, OV_PARAM636 = 85, OV_SIZE_CLASS = 86,
};
constexpr int OV_NEW_RESISTANCES = 17;   // tags 53..69
constexpr int OV_OLD_LOOT_ENTRIES = 5;   // tags 24..43
constexpr uint32_t BEHAVIOUR_BIG = 1u << 8, BEHAVIOUR_SMALL = 1u << 25;

// Overrides store an item by id, with 0 for none, unlike the type database, which stores its index
// in the table.
static uint32_t itemId(const itemType* t) { return t ? uint32_t(t->id) : 0; }
static itemType* itemOfId(uint32_t id) { return id ? findItemType(int32_t(id)) : nullptr; }

static uint8_t sizeClass(uint32_t flags) {
  // Big is tested first, so a type with both bits set counts as big.
  if (flags & BEHAVIOUR_BIG) return 2;
  if (flags & BEHAVIOUR_SMALL) return 0;
  return 1;
}

// Writing: the tag and the value, only when the value differs from the pristine one. Reading:
// the value after a tag already read.
template <typename T>
static void exchangeChanged(qv_file& f, uint8_t tag, T& v, const T& pristine) {
  if (!f.reading()) {
    // An equal value leaves no bytes at all, not even the tag, and the reader then keeps what the
    // record already holds.
    if (v == pristine) return;
    f.writeU8(tag);
  }
  // Reached in both directions. While reading, pristine is never looked at, so a caller may pass
  // the record itself for it.
  f.exchange(v);
}

static void exchangeItemId(qv_file& f, itemType*& item) {
  uint32_t id = itemId(item);
  f.exchange(id);
  if (f.reading()) item = itemOfId(id);
}

static void exchangeChangedItem(qv_file& f, uint8_t tag, itemType*& item, const itemType* pristine) {
  if (!f.reading()) {
    // Compared by id, the same thing that is written, so two nulls count as equal.
    if (itemId(item) == itemId(pristine)) return;
    f.writeU8(tag);
  }
  exchangeItemId(f, item);
}

// The loot goes out as a whole: a difference in one slot makes OV_LOOT write all of them.
static bool lootDiffers(const bichoType& t, const bichoType& p) {
  for (int k = 0; k < BICHO_LOOT_SLOTS; k++)
    if (itemId(t.lootItems[k]) != itemId(p.lootItems[k]) || t.lootMin[k] != p.lootMin[k] ||
        t.lootMax[k] != p.lootMax[k] || t.lootChance[k] != p.lootChance[k])
      return true;
  return false;
}

// One override tag. The old loot tags, the resistances past the seventeenth and the tags of
// older versions without a value are only ever read.
static void exchangeOverride(qv_file& f, uint8_t tag, bichoType& t, const bichoType& p) {
  bool reading = f.reading();
  if (tag >= OV_ITEM0 && tag < OV_ITEM0 + 3) {
    // The distance from the first tag of a range is the array index, so tag 10 means items[1].
    exchangeChangedItem(f, tag, t.items[tag - OV_ITEM0], p.items[tag - OV_ITEM0]);
  } else if (tag >= OV_OLD_LOOT_ITEM && tag < OV_OLD_LOOT_ITEM + OV_OLD_LOOT_ENTRIES) {
    // Nothing is written for the four old loot groups, since OV_LOOT carries every slot. When
    // read, tag 31 lands in lootMin[2].
    if (reading) exchangeItemId(f, t.lootItems[tag - OV_OLD_LOOT_ITEM]);
  } else if (tag >= OV_OLD_LOOT_MIN && tag < OV_OLD_LOOT_MIN + OV_OLD_LOOT_ENTRIES) {
    if (reading) f.exchange(t.lootMin[tag - OV_OLD_LOOT_MIN]);
  } else if (tag >= OV_OLD_LOOT_MAX && tag < OV_OLD_LOOT_MAX + OV_OLD_LOOT_ENTRIES) {
    if (reading) f.exchange(t.lootMax[tag - OV_OLD_LOOT_MAX]);
  } else if (tag >= OV_OLD_LOOT_CHANCE && tag < OV_OLD_LOOT_CHANCE + OV_OLD_LOOT_ENTRIES) {
    if (reading) f.exchange(t.lootChance[tag - OV_OLD_LOOT_CHANCE]);
  } else if (tag >= OV_RESISTANCE0 && tag < OV_OLD_RESISTANCE17 + 3) {
    int k = tag - OV_RESISTANCE0;
    // Tag 60 is resistance 7. Reading takes all 21 indices, while writing stops after index 16.
    if (reading || k < OV_NEW_RESISTANCES) exchangeChanged(f, tag, t.resistances[k], p.resistances[k]);
  } else {
    switch (tag) {
      case OV_HP_MULTI: exchangeChanged(f, tag, t.hpMulti, p.hpMulti); break;
      case OV_ATTACK_DAMAGE:
        exchangeChanged(f, tag, t.attackDamage, p.attackDamage);
        // The tag carries one damage value, and on reading it applies to single player as well.
        if (reading) t.attackDamageSingle = t.attackDamage;
        break;
      case OV_ATTACK_INTERVAL: exchangeChanged(f, tag, t.attackInterval, p.attackInterval); break;
      case OV_RANGED_DELAY: exchangeChanged(f, tag, t.rangedDelay, p.rangedDelay); break;
      case OV_RUN_SPEED: exchangeChanged(f, tag, t.runSpeed, p.runSpeed); break;
      case OV_AI_DEFAULT: exchangeChanged(f, tag, t.aiDefaultMode, p.aiDefaultMode); break;
      case OV_AI_ATTACK: exchangeChanged(f, tag, t.aiAttackMode, p.aiAttackMode); break;
      case OV_TEAM: exchangeChanged(f, tag, t.team, p.team); break;
      case OV_CAST_INTERVAL: exchangeChanged(f, tag, t.castInterval, p.castInterval); break;
      case OV_ATTACK_EXTRA:
        exchangeChanged(f, tag, t.attackExtra, p.attackExtra);
        // The tag has no field for the chance, so reading it sets a fixed one.
        if (reading) t.attackExtraChance = 1000;
        break;
      case OV_INVISIBLE: exchangeChanged(f, tag, t.invisible, p.invisible); break;
      case OV_SEES_INVISIBLE: exchangeChanged(f, tag, t.seesInvisible, p.seesInvisible); break;
      case OV_INFRAVISION: exchangeChanged(f, tag, t.seenWithInfravision, p.seenWithInfravision); break;
      case OV_BODY_IMAGE: exchangeChanged(f, tag, t.bodyImage, p.bodyImage); break;
      case OV_BODY_COLOR: exchangeChanged(f, tag, t.bodyColor, p.bodyColor); break;
      case OV_WEAPON: exchangeChangedItem(f, tag, t.weapon, p.weapon); break;
      case OV_SCALE:
        exchangeChanged(f, tag, t.scale, p.scale);
        // The same limit as for the database, needed because the hit boxes are multiplied by this
        // value.
        if (reading && !bichoScaleOk(t.scale)) appError("%s", MAP_DAMAGED);
        break;
      case OV_LOOT: {
        if (!reading) {
          if (!lootDiffers(t, p)) break;
          f.writeU8(tag);
        }
        // Written as the number of entries, and replaced by the stored number when reading. A map
        // with fewer entries leaves the remaining slots as they were.
        int8_t n = BICHO_LOOT_SLOTS;
        f.exchange(n);
        // Keeps the loop below inside the loot arrays.
        if (n > BICHO_LOOT_SLOTS) appError("%s", MAP_DAMAGED);
        for (int k = 0; k < n; k++) {
          exchangeItemId(f, t.lootItems[k]);
          f.exchange(t.lootMin[k]);
          f.exchange(t.lootMax[k]);
          f.exchange(t.lootChance[k]);
        }
        break;
      }
      case OV_DISPLAY_FLAGS: exchangeChanged(f, tag, t.displayFlags, p.displayFlags); break;
      case OV_LEVEL: exchangeChanged(f, tag, t.level, p.level); break;
      case OV_MONSTER_KIND: exchangeChanged(f, tag, t.monsterKind, p.monsterKind); break;
      case OV_HEAD_IMAGE: exchangeChanged(f, tag, t.headImage, p.headImage); break;
      case OV_SPAWN_TYPE: {
        // Stored as the index of the named type (-1 for none) among the loaded types.
        uint32_t spawn = 0;
        if (!reading) {
          // Both names are looked up in the live table, so names differing only in case count as
          // the same. A name without a match gives index 0.
          int32_t index = findBichoType(&bichoTypes, t.spawnTypeName, 0);
          if (index == findBichoType(&bichoTypes, p.spawnTypeName, 0)) break;
          f.writeU8(tag);
          spawn = uint32_t(index);
        }
        f.exchange(spawn);
        if (!reading) break;
        // Compared unsigned, so an index stored as a negative number is refused too.
        if (spawn >= uint32_t(bichoTypes.count)) appError("%s", MAP_DAMAGED);
        // The record keeps the name, not the index, so the whole field is copied with its closing
        // zero.
        std::memcpy(t.spawnTypeName, bichoTypes.records[spawn].name, BICHO_NAME_SIZE);
        break;
      }
      case OV_SPAWN_CONDITION: exchangeChanged(f, tag, t.spawnCondition, p.spawnCondition); break;
      case OV_SPAWN_INTERVAL: exchangeChanged(f, tag, t.spawnInterval, p.spawnInterval); break;
      case OV_SPAWN_MAX_TOTAL: exchangeChanged(f, tag, t.spawnMaxTotal, p.spawnMaxTotal); break;
      case OV_SPAWN_MAX_ALIVE: exchangeChanged(f, tag, t.spawnMaxAlive, p.spawnMaxAlive); break;
      case OV_IMAGE_INDEX: exchangeChanged(f, tag, t.imageIndex, p.imageIndex); break;
      case OV_PARAM604: {
        // One signed byte in the file.
        if (!reading) {
          if (t.intParam604 == p.intParam604) break;
          f.writeU8(tag);
        }
        // Only values from -128 to 127 come back unchanged.
        int8_t v = int8_t(t.intParam604);
        f.exchange(v);
        if (reading) t.intParam604 = v;
        break;
      }
      case OV_WALK_SPEED: exchangeChanged(f, tag, t.walkSpeed, p.walkSpeed); break;
      case OV_HP_EXTRA_PLAYER: exchangeChanged(f, tag, t.hpPerExtraPlayer, p.hpPerExtraPlayer); break;
      case OV_DEATH_SOUND: exchangeChanged(f, tag, t.intParam500, p.intParam500); break;
      case OV_PARAM632: exchangeChanged(f, tag, t.intParam632, p.intParam632); break;
      case OV_PARAM636: exchangeChanged(f, tag, t.intParam636, p.intParam636); break;
      case OV_SIZE_CLASS: {
        // 0 small, 1 neither, 2 big.
        if (!reading) {
          // Comparing classes instead of flags keeps a difference in some other behaviour bit from
          // writing this tag.
          if (sizeClass(t.behaviourFlags) == sizeClass(p.behaviourFlags)) break;
          f.writeU8(tag);
        }
        uint8_t c = sizeClass(t.behaviourFlags);
        f.exchange(c);
        if (!reading) break;
        // Both bits are cleared first, so class 1 ends with neither. The other behaviour bits stay
        // untouched.
        t.behaviourFlags &= ~(BEHAVIOUR_BIG | BEHAVIOUR_SMALL);
        if (c == 0) t.behaviourFlags |= BEHAVIOUR_SMALL;
        if (c == 2) t.behaviourFlags |= BEHAVIOUR_BIG;
        break;
      }
      // The writing loop also passes the unused numbers, such as 12 to 14, through here, and they
      // put nothing in the file.
      default:
        break;  // tags of older versions without a value
    }
  }
}

// Reading changes only the fields whose tags are present, so the record should hold its pristine
// values beforehand. Tags may come in any order, and a repeated one takes its last value.
void exchangeBichoTypeOverrides(bichoType* record, qv_file& f) {
  bichoType& t = *record;
  if (f.reading()) {
    while (true) {
      uint8_t tag = f.readU8();
      if (tag == OV_END) return;
      exchangeOverride(f, tag, t, t);
    }
  }
  // The index comes from the record's address, so when writing, record must be an element of
  // bichoTypes and not a copy.
  const bichoType& p = bichoTypesPristine.records[bichoTypeIndex(&bichoTypes, record)];
  // Every tag in rising order: each writes itself only when its value differs.
  for (int tag = OV_END + 1; tag <= OV_SIZE_CLASS; tag++) exchangeOverride(f, uint8_t(tag), t, p);
  // Written even when nothing differs, because the reader stops only at this tag.
  f.writeU8(OV_END);
}

// While reading, i merely counts rounds: the stored index picks the record, so types may be left
// out or come in any order. With three types, writing gives 1, its record, 2, its record, 0.
void exchangeBichoOverrideList(qv_file& file) {
  bool reading = file.reading();
  for (int i = 1;; i++) {
    // Writing: every type from index 1 (an unchanged one as its index and a bare end tag),
    // then the closing 0.
    uint32_t index = reading || i < bichoTypes.count ? uint32_t(i) : 0;
    // A list that breaks off before its closing 0 ends in the map error here instead of reading an
    // index that isn't there.
    if (reading && file.bytesLeft() < 4) appError("%s", MAP_DAMAGED);
    file.exchange(index);
    // Since 0 closes the list, the type at index 0 can't have an entry.
    if (index == 0) return;
    if (reading && index >= uint32_t(bichoTypes.count)) appError("%s", MAP_DAMAGED);
    exchangeBichoTypeOverrides(&bichoTypes.records[index], file);
  }
}
