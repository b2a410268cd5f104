// The creature type database "data/bichoTypes.bin": the bichoType record, the creature image
// sets, the pristine copy that every map load restores, the per-map override records of the
// "BICH" chunk and the hit boxes.
#pragma once

#include <cstdint>

#include "engine/render/idb.h"
#include "engine/text/wtext.h"
#include "game/rules/creatures/boss_script.h"

struct qv_file;
struct itemType;

constexpr int BICHO_TYPE_MAX = 400;
constexpr int BICHO_TYPE_RECORD_SIZE = 1084;  // bytes of one record in the file
constexpr int BICHO_NAME_SIZE = 64;
constexpr int BICHO_RESISTANCES = 21;
constexpr int BICHO_LOOT_SLOTS = 20;
constexpr int IDB_BICHO_MAX = 32;
constexpr int BICHO_IMAGE_SET_NAME_SIZE = 32;
constexpr uint32_t BICHO_HIT_BOX_MARKER = 0xFFFF00;
// The two corners of a sprite creature's contact zone (its bite, sting or strike).
constexpr uint32_t BICHO_CONTACT_MARKER = 0x00FFFF;

// Body classes.
enum : int32_t {
  BODY_HUMANOID = 1, BODY_FIXED = 2, BODY_SPRITE = 3, BODY_INVISIBLE = 4, BODY_SCRIPTED_BOSS = 15,
};

// One creature type. All fields stand in file order with their file offsets, except scale,
// which sits behind the five speed floats in memory and at 668 in the file. item and loot
// references are pointers into itemTypes.records in memory and item type indices in the
// file (-1 none); imageSet and maskSet are indices into the creature image sets and the mask
// sets (-1 none) in both. intParamNNN / floatParamNNN are carried values named by the file
// offset; the code that reads one says what it means.
struct bichoType {
  char name[BICHO_NAME_SIZE];        //    0 key name, compared without regard to case
  char name2[BICHO_NAME_SIZE];       //   64 display name
  int32_t intParam128;               //  128 1: placed somewhere on the map
  int32_t imageSet;                  //  132 creature image set
  int32_t maskSet;                   //  136 mask set
  int32_t intParam140;               //  140
  int32_t intParam144;               //  144
  int32_t bodyClass;                 //  148 1 humanoid, 2 fixed object, 3 sprite, 4 invisible, 5..15 bosses
  int32_t moveType;                  //  152 motion kind
  int32_t intParam156;               //  156 non-zero: a kill gives experience
  int32_t level;                     //  160
  int32_t monsterKind;               //  164 0 None .. 13 Magic
  int32_t bodyColor;                 //  168 tint of tintable body images, 0xRRGGBB
  float walkSpeed;                   //  172
  float runSpeed;                    //  176
  float speedParam3;                 //  180
  float speedParam4;                 //  184
  float speedParam5;                 //  188
  float scale;                       //  668 drawing and hit-box scale, 1.0 normal
  int32_t intParam192;               //  192 non-zero: may jump along paths
  int32_t intParam196;               //  196 non-zero: may climb ladders
  int32_t targetRange;               //  200
  int32_t hpSingle;                  //  204
  int32_t hpMulti;                   //  208
  int32_t hpPerExtraPlayer;          //  212
  int32_t hp;                        //  216 in force: set at every world build
  int32_t patternRate;               //  220
  int32_t aiAttackMode;              //  224
  int32_t aiDefaultMode;             //  228
  int32_t patternMode;               //  232 1: directional
  int32_t intParam236;               //  236 distance kept to the target, area spell reach
  int32_t intParam240;               //  240 non-zero: moves stop-and-go
  uint8_t seenWithInfravision;       //  244
  uint8_t byteParam245;              //  245
  uint8_t invisible;                 //  246
  uint8_t seesInvisible;             //  247
  int32_t team;                      //  248 0 enemy, else team + 1
  int32_t attackKind;                //  252
  int32_t intParam256;               //  256 damage kind of contact and unarmed strikes
  int32_t attackDamageSingle;        //  260
  int32_t attackDamage;              //  264
  int32_t intParam268;               //  268
  int32_t intParam272;               //  272 strike rectangle x offset
  int32_t intParam276;               //  276 strike rectangle y offset
  int32_t intParam280;               //  280 strike rectangle width
  int32_t intParam284;               //  284 strike rectangle height
  int32_t attackExtra;               //  288
  int32_t attackExtraChance;         //  292
  int32_t intParam296;               //  296 type special
  int32_t intParam300;               //  300 charge one cast costs
  int32_t intParam304;               //  304 charge capacity
  int32_t intParam308;               //  308 7 loot at x 200, 8 challenge event at death
  int32_t intParam312;               //  312 editor icon
  float rangedDelay;                 //  316
  float attackInterval;              //  320
  float floatParam324;               //  324 strike length
  float floatParam328;               //  328
  int32_t intParam332;               //  332
  int32_t intParam336;               //  336
  int32_t intParam340;               //  340 message to the killer's player
  int32_t intParam344;               //  344 sai link of a boss
  itemType* items[3];                //  348 the first is the item or spell the creature uses
  float castInterval;                //  360
  int32_t intParam364;               //  364 1: casts rarely
  int32_t resistances[BICHO_RESISTANCES];  // 368 per damage kind; -1000 and -2000 immunities
  int32_t imageIndex;                //  452 first image in imageSet
  int32_t frameCount;                //  456
  uint32_t displayFlags;             //  460
  uint32_t typeFlags;                //  464
  uint32_t behaviourFlags;           //  468 bit 8 big, bit 25 small, ...
  int32_t hitBoxX;                   //  472 (computed)
  int32_t hitBoxWidth;               //  476 (computed)
  int32_t hitBoxY;                   //  480 (computed)
  int32_t hitBoxHeight;              //  484 (computed)
  int32_t alignX;                    //  488 0 left, 1 right, 2 centre
  int32_t alignY;                    //  492 0 top, 1 bottom, 2 centre
  int32_t intParam496;               //  496 hit sound of its strikes
  int32_t intParam500;               //  500 death sound
  int32_t spawnSound;                //  504
  char texts32[3][32];               //  508
  int32_t intParam604;               //  604
  int32_t bodyImage;                 //  608
  int32_t headImage;                 //  612
  int32_t weaponKind;                //  616
  int32_t weaponLevel;               //  620
  itemType* weapon;                  //  624
  itemType* item2;                   //  628
  int32_t intParam632;               //  632 death splash values
  int32_t intParam636;               //  636
  int32_t intParam640;               //  640
  int32_t intParam644;               //  644 y offset of placements
  char text16[16];                   //  648
  int32_t intParam664;               //  664
  char spawnTypeName[BICHO_NAME_SIZE];  // 672 empty for none
  int32_t spawnPlacement;            //  736
  float spawnInterval;               //  740
  int32_t spawnDelayRandom;          //  744 milliseconds
  int32_t spawnMaxAlive;             //  748
  int32_t spawnMaxTotal;             //  752 0 unlimited
  int32_t spawnCondition;            //  756
  int32_t spawnStart;                //  760
  itemType* lootItems[BICHO_LOOT_SLOTS];  // 764
  int32_t lootChance[BICHO_LOOT_SLOTS];   // 844 per mille
  int32_t lootMin[BICHO_LOOT_SLOTS];      // 924
  int32_t lootMax[BICHO_LOOT_SLOTS];      // 1004
};

// The live database and its pristine copy have this shape; the boss tail takes part in the
// copy and the restore like the types.
struct t_bichoTypes {
  bichoType records[BICHO_TYPE_MAX];
  int32_t count;
  // The most records a load has read into the table since it was last cleared (also a load that
  // stopped half way): past it and past the count every record is zero, so clearing and copying
  // stop there.
  int32_t recordsRead;
  bossStep bossAiScripts[BOSS_AI_COUNT][BOSS_STEP_MAX];  // the scripted boss's three AIs
  wchar bossName[BOSS_NAME_SIZE];
  bossSkin bossSkins[BOSS_SKIN_MAX];
};
extern t_bichoTypes bichoTypes;
extern t_bichoTypes bichoTypesPristine;

// The creature image sets, in the order the database names them, and the mask sets (which
// no loader fills).
struct t_bichoImageSets {
  t_idb sets[IDB_BICHO_MAX];
  char names[IDB_BICHO_MAX][BICHO_IMAGE_SET_NAME_SIZE];
  int32_t count;
  t_idb masks[IDB_BICHO_MAX];
};
extern t_bichoImageSets bichoImageSets;

// Zeroes the database and loads "data/bichoTypes.bin" (a missing file leaves it empty).
void initBichoTypes(t_bichoTypes* types);
void loadBichoTypes(t_bichoTypes* types);
// Loads "image/<name>.idb" with "data/cLst_<name>.bin" as the next creature image set.
void loadBichoImageSet(const char* name, const char* maskName);
void freeBichoImageSets();
// One record by the file's direction; fatal "Load of bichoType missmatch its size" unless
// 1084 bytes went through. 0 when a reference read lies outside its table.
int readBichoType(bichoType& record, qv_file& file);
// Writes the image-set names and the types, with the checksum footer.
int saveBichoTypes(const t_bichoTypes* types, const char* fileName);

// The loading thread takes the pristine copy once; every map load restores it before it
// applies the map's overrides.
void keepPristineBichoTypes();
void restorePristineBichoTypes();

// Index of the first type of that name (any case); 0 when none, or with fatal set the fatal
// "Error: bicho no encontrado (%s)\n".
int32_t findBichoType(const t_bichoTypes* types, const char* name, int fatal);
int32_t bichoTypeIndex(const t_bichoTypes* types, const bichoType* type);  // -1 for null
bool isTintableBodyImage(int32_t image);

// hp and the hit box of every type, from the game mode, body class, move type, scale and the
// hit-box markers of its image.
void computeBichoTypeHitBoxes(t_bichoTypes* types);
void bichoTypeHitBox(const bichoType* type, int32_t x, int32_t y, int32_t* left, int32_t* top,
                     int32_t* right, int32_t* bottom);
int32_t bichoTypeTopForFloor(const bichoType* type, int32_t floorY);
void bichoTypeHitBoxCentre(const bichoType* type, float* x, float* y);

// One type's override record against the pristine type of the same index. A value that
// cannot come from a sound map is fatal "map is damaged".
void exchangeBichoTypeOverrides(bichoType* record, qv_file& file);
// The body of the "BICH" chunk: per type from index 1 its u32 index and override record, then
// a u32 0. Reading refuses an index outside the loaded types.
void exchangeBichoOverrideList(qv_file& file);
// The same exchange, named by the direction the caller's file was opened for.
inline void writeBichoOverrideList(qv_file& file) { exchangeBichoOverrideList(file); }
inline void readBichoOverrideList(qv_file& file) { exchangeBichoOverrideList(file); }
inline void writeBichoTypeOverrides(bichoType* record, qv_file& file) { exchangeBichoTypeOverrides(record, file); }
inline void readBichoTypeOverrides(bichoType* record, qv_file& file) { exchangeBichoTypeOverrides(record, file); }
