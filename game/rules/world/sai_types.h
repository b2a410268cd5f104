// The sai type database "data/saiTypes.bin" (a packed file with the checksum footer): the
// saiType record and its lookups. The sais placed in rooms are built from these types.
#pragma once

#include <cstdint>

struct qv_file;

constexpr int SAI_TYPE_MAX = 356;
constexpr int SAI_TYPE_RECORD_SIZE = 220;  // bytes of one record, in the file and in memory
constexpr int SAI_NAME_SIZE = 64;
constexpr int SAI_BICHO_NAME_SIZE = 32;

// Sai kinds (the kind field).
enum : int32_t {
  SAI_CHEST = 1, SAI_LAMP = 2, SAI_SHADOW_LAMP = 3, SAI_FOUNTAIN = 4, SAI_QUEST_GIVER = 7,
  SAI_CREATURE_REWARD = 8, SAI_LEVEL_GATE = 9, SAI_OFFERING_ALTAR = 10, SAI_BARRIER_SWITCH = 11,
  SAI_BELL = 12, SAI_LOCATION_TELEPORTER = 13, SAI_DEATH_ZONE = 14, SAI_PROMPT = 15,
  SAI_LEVER = 16, SAI_LEVEL_DOOR = 17, SAI_BLOW_DOOR = 18, SAI_LINKED_LEVER = 19,
  SAI_MESSAGE = 20, SAI_COUNTED_MESSAGE = 21, SAI_PORTAL = 22, SAI_MORPH_ALTAR = 25,
  SAI_CHALLENGE = 26, SAI_START_STATUE = 27, SAI_TEAM_FLAG = 28, SAI_TEAM_SELECTOR = 29,
  SAI_SURVIVAL_SWITCH = 30, SAI_SUMMONING_ALTAR = 31, SAI_START_STATUE_SUMMON = 32,
  SAI_READY_SWITCH = 33, SAI_BOSS_GATE = 34, SAI_TORCH_SWITCH = 35,
};

// Flag bits (the flags field).
enum : uint32_t {
  SAI_FLAG_NO_SHADOW = 0x1, SAI_FLAG_EDITOR_ONLY = 0x2, SAI_FLAG_BOBBING = 0x4,
  SAI_FLAG_NO_SILHOUETTE = 0x8, SAI_FLAG_HIDDEN_WHEN_QUEST_DONE = 0x10, SAI_FLAG_PULSING_MARK = 0x20,
  SAI_FLAG_EFFECT_LIGHT = 0x40, SAI_FLAG_STARTS_ON = 0x80, SAI_FLAG_GLINT_OFF = 0x200,
  SAI_FLAG_SECOND_PROMPT = 0x400, SAI_FLAG_NO_ITEM_MARK = 0x800,
  SAI_FLAG_EDITOR_PALETTE = 0x1000,  // shown in the map editor's sai palette
};

// One sai type, fields in file order with their offsets.
struct saiType {
  char name[SAI_NAME_SIZE];   //   0 looked up by name
  int32_t kept64;             //  64
  int32_t kind;               //  68 kinds above
  int32_t link;               //  72 quest id (7), link id (19), team (29), level offset (17), fire flag (14), light parameter
  int32_t image;              //  76 drawn with images 2 image (off) and 2 image + 1 (on) of "image/sais.idb"
  int32_t editorImage;        //  80 used while the editor is open
  int32_t faceLocalPlayer;    //  84
  int32_t kept88;             //  88
  int32_t alignment;          //  92 0 left, 1 right, other centred
  int32_t colour;             //  96 lights, marks, emitter particles
  int32_t lightRadius;        // 100
  int32_t lightRadius2;       // 104
  int32_t useSound;           // 108
  int32_t teleportSound;      // 112
  int32_t loopSound;          // 116
  int32_t loopSoundOn;        // 120 looping while in state 1
  uint32_t flags;             // 124 flag bits above
  int32_t locationCode;       // 128 location code (13) or item count (8)
  int32_t width;              // 132 width in piezas (14) or extra random item count (8)
  int32_t textId;             // 136 dictionary text (20, 21, 26)
  float kept140;              // 140
  int32_t noOnImage;          // 144 1: the on-image is not used
  int32_t consumedItemType;   // 148 item type consumed on use (sign ignored)
  int32_t consumes;           // 152 1: using it consumes items
  int32_t consumedQuantity;   // 156
  char bichoName[SAI_BICHO_NAME_SIZE];  // 160 creature type name (8, 31, 32)
  int32_t offerItems[3];      // 192 item types an offering needs (10)
  int32_t offerQuantities[3]; // 204
  int32_t offerReward;        // 216 item type given for the offering (10)
};

struct t_saiTypes {
  int32_t count;
  saiType records[SAI_TYPE_MAX];  // the type index is the record's position
};
extern t_saiTypes saiTypes;

// Clears the table and loads "data/saiTypes.bin"; a missing file leaves it empty.
void initSaiTypes(t_saiTypes* types);
void loadSaiTypes(t_saiTypes* types);
// One record by the file's direction; fatal "saiType load missmatch" unless 220 bytes went through.
void readSaiType(saiType& record, qv_file& file);
// Writes the table packed, with the checksum footer.
int saveSaiTypes(const t_saiTypes* types, const char* fileName);

// Index of the first type whose name equals name without regard to case, -1 when none.
int32_t findSaiTypeIndex(const t_saiTypes* types, const char* name);
saiType* findSaiType(t_saiTypes* types, const char* name);
int32_t saiTypeIndex(const t_saiTypes* types, const saiType* type);  // -1 for null
int isKind17(const saiType* type);
// The kind of the type at this index of the loaded table; -1 outside it.
int saiTypeKind(int32_t typeIndex);
