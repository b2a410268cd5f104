// Loading and lookups of the sai type database.
#include "game/rules/world/sai_types.h"

#include <strings.h>

#include <cstring>

#include "engine/core/error.h"
#include "engine/files/file.h"
#include "game/rules/stream/chunk_tags.h"

// Holds the table of sai types, fills it from a checksummed file and finds entries by name,
// pointer or index. readSaiType serves both directions: the mode of the qv_file decides whether a
// record is filled or written, so loading and saving share one layout. An index is a position in
// the table and -1 stands for no type.
t_saiTypes saiTypes;

static const char* const SAI_FILE = "data/saiTypes.bin";

// The order of the calls is the file layout; moving one makes existing files load into the wrong
// fields.
void readSaiType(saiType& r, qv_file& file) {
  int before = file.tell();
  file.exchangeBytes(r.name, SAI_NAME_SIZE);
  file.exchange(r.kept64);
  file.exchange(r.kind);
  file.exchange(r.link);
  file.exchange(r.image);
  file.exchange(r.editorImage);
  file.exchange(r.faceLocalPlayer);
  file.exchange(r.kept88);
  file.exchange(r.alignment);
  file.exchange(r.colour);
  file.exchange(r.lightRadius);
  file.exchange(r.lightRadius2);
  file.exchange(r.useSound);
  file.exchange(r.teleportSound);
  file.exchange(r.loopSound);
  file.exchange(r.loopSoundOn);
  file.exchange(r.flags);
  file.exchange(r.locationCode);
  file.exchange(r.width);
  file.exchange(r.textId);
  file.exchange(r.kept140);
  file.exchange(r.noOnImage);
  file.exchange(r.consumedItemType);
  file.exchange(r.consumes);
  file.exchange(r.consumedQuantity);
  file.exchangeBytes(r.bichoName, SAI_BICHO_NAME_SIZE);
  file.exchangeU32s(r.offerItems, 3);
  file.exchangeU32s(r.offerQuantities, 3);
  file.exchange(r.offerReward);
  // Catches a field added or dropped here while SAI_TYPE_RECORD_SIZE stayed the same.
  if (file.tell() - before != SAI_TYPE_RECORD_SIZE) appError("saiType load missmatch");
  if (file.reading()) {
    // Names are compared as C texts: a full array must still end.
    r.name[SAI_NAME_SIZE - 1] = 0;
    r.bichoName[SAI_BICHO_NAME_SIZE - 1] = 0;
  }
}

// Without the file the load returns quietly and the zeroed table stays empty, so name lookups give
// -1.
void initSaiTypes(t_saiTypes* types) {
  std::memset(types, 0, sizeof *types);
  loadSaiTypes(types);
}

void loadSaiTypes(t_saiTypes* types) {
  qv_file file;
  if (!file.openRead(SAI_FILE)) return;
  if (!crcFileCheck(file.data(), file.size())) appError("Sai database is damaged");
  uint32_t count = file.readU32();
  // Checked before the loop, which would otherwise write past the fixed records array.
  if (count > uint32_t(SAI_TYPE_MAX)) appError("Sai database is damaged");
  for (uint32_t i = 0; i < count; i++) readSaiType(types->records[i], file);
  types->count = int32_t(count);
  file.close();
}

int saveSaiTypes(const t_saiTypes* types, const char* fileName) {
  qv_file file;
  if (!file.openWrite(fileName)) return 0;
  file.writeU32(uint32_t(types->count));
  for (int i = 0; i < types->count; i++) {
    // The exchange takes a record it may change, while the table is const here, so a copy is
    // passed.
    saiType copy = types->records[i];
    readSaiType(copy, file);
  }
  crcFileAppend(file);
  file.pack();
  return file.close();
}

int32_t findSaiTypeIndex(const t_saiTypes* types, const char* name) {
  // An empty name is refused first, as it would otherwise match a record whose name is blank.
  if (!name || !name[0]) return -1;
  for (int i = 0; i < types->count; i++)
    if (strcasecmp(types->records[i].name, name) == 0) return i;
  return -1;
}

saiType* findSaiType(t_saiTypes* types, const char* name) {
  int32_t i = findSaiTypeIndex(types, name);
  return i < 0 ? nullptr : &types->records[i];
}

int32_t saiTypeIndex(const t_saiTypes* types, const saiType* type) {
  // The subtraction holds only for a pointer into this same table, not for a copied record.
  return type ? int32_t(type - types->records) : -1;
}

int isKind17(const saiType* type) { return type && type->kind == SAI_LEVEL_DOOR; }

int saiTypeKind(int32_t typeIndex) {
  return typeIndex >= 0 && typeIndex < saiTypes.count ? saiTypes.records[typeIndex].kind : -1;
}
