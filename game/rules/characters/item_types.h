// The item type database "data/itemTypes.bin": the itemType record, the modifier permission
// table, the lookups by id and name, the class queries and the target resolution.
#pragma once

#include <cstdint>

#include "engine/text/dictio.h"
#include "engine/text/wtext.h"

struct qv_file;

constexpr int ITEM_TYPE_MAX = 1664;
constexpr int ITEM_TYPE_RECORD_SIZE = 420;   // bytes of one record in the file
constexpr int ITEM_NAME_SIZE = 64;
constexpr int ITEM_TARGET_NAME_SIZE = 32;
constexpr int ITEM_SHORT_TEXT_SIZE = 8;     // after spreadAngle, in the 12 bytes at 220
constexpr int ITEM_TEXT_SIZE = DICTIO_TEXT_MAX + 1;  // one part of an itemNames line
constexpr int ITEM_MODIFIER_ROWS = 30;       // modifier numbers 0..29
constexpr int ITEM_MODIFIER_COLUMNS = 16;    // equipment categories 0..15
constexpr int ITEM_TYPE_EMPTY_ID = 9999;     // the placeholder left in a used-up kind-1 slot
constexpr int ITEM_EFFECT_SAI_TARGET = 255;  // effect kind whose target name is a sai type

// One item type. The record is 420 bytes in the file; the fields stand here in file order
// with their file offsets. Item type references are pointers into itemTypes.records in
// memory and table indices in the file (-1 none).
//
// Creature and world code read these fields by name only. The names that the creature and
// world code use and that have no field of their own were given the carried parameter
// slots: repeats (148), castTime (152), repeatInterval (160), hitSound (200),
// pickUpSound (208), spriteScale (216), swingSound2 (240), imageIndex, standOffset,
// lieOffset (356..364), trailKind, trailParam1, trailParam2 (400..408), wearLimit (416).
// spreadAngle takes the first four bytes of the short text (220). The three item properties
// (kind and value) and the target item type have no slot left and are not part of the record.
struct itemType {
  int32_t id;                    //   0 type id: 9999 empty, 9000..9041 random loot, 5000..5008 and 9101 currencies
  char name[ITEM_NAME_SIZE];     //   4 internal name (lookups, scripts, loot rules)
  int32_t motionClass;           //  68 how a launched item moves
  int32_t textLine;              //  72 line in the itemNames dictionary: "name|alt name|description"
  int32_t classWord;             //  76 class bits: 0-3 weapon class, 4-7 armour group, 256, 512, 4096, 0x100000 spell, ...
  int32_t fixedModifier;         //  80 copied into an item's modifier when it enters a bag (0 none)
  int32_t subtype;               //  84 use family
  int32_t kind;                  //  88 inventory sort group; kind 1 counts against a bag's kind-1 limit
  int32_t level;                 //  92 level in single player
  int32_t levelMulti;            //  96 level in multiplayer
  int32_t lootMinLevel;          // 100 lowest room level of random loot (0 never, except subtype 36)
  int32_t lootMaxLevel;          // 104 highest room level of random loot
  int32_t contentQuantity;       // 108 quantity given per content count of a sai
  int32_t maxStack;              // 112 largest quantity per bag slot; 0 never stacks
  int32_t damageType;            // 116 1..18; 6 lands without a sound
  float hitFactor;               // 120 damage factor of a flying item's hit zone (0 default)
  int32_t effectId;              // 124 effect kind 0..255 (index into the magia tables); 255: target is a sai type
  int32_t wornBodyImage;         // 128 wearer's body image while a class-256 item is worn
  int32_t maxCharges;            // 132 charges of a new item
  float extraAttackDelay;        // 136 seconds added to the first attack delay (damage class 11)
  float speed;                   // 140 launch / flight speed
  int32_t passesWalls;           // 144 non-zero: never lands on tiles, passes walls
  int32_t repeats;               // 148 (slot) repeated casts
  float castTime;                // 152 (slot) seconds of the cast or attack state
  float flightTime;              // 156 flight life, copied into each new item
  float repeatInterval;          // 160 (slot) seconds between repeats
  int32_t flightFlags;           // 164 attack flags: bit 0 light, bits 24-26 skill rules, ...
  int32_t castFxFlags;           // 168 impact flags: 0x2 screen shake
  int32_t itemFlags;             // 172 flags: 2, 4, 32, 64, 0x100, 0x400, 0x2000, 0x8000 unique, 0x200000 recharging, ...
  int32_t spellFlags;            // 176 loot flags: 0x80 never random loot, 2 attack rules, ...
  int32_t layerColour;           // 180 icon overlay tint, wearer body colour (0 none)
  int32_t glowColour;            // 184 light colour of flight bit 0 and of emitter particles
  int32_t useMode;               // 188 target mode of the effect
  int32_t descriptionLine;       // 192 itemDesc line; 0: the magia line of the effect kind
  int32_t useSound;              // 196 played when the item is used
  int32_t hitSound;              // 200 (slot) hit sound of a flying item's zone
  int32_t swingSound;            // 204 attack sound: launched or effect applied
  int32_t pickUpSound;           // 208 (slot)
  int32_t castSound;             // 212 impact sound: a flying or dropped item lands
  float spriteScale;             // 216 (slot)
  float spreadAngle;             // 220 degrees between the missiles of a fanned volley
  char shortText[ITEM_SHORT_TEXT_SIZE];  // 224
  int32_t unique;                // 232 non-zero: one per single-player game
  int32_t bundleSize;            // 236 units per price with itemFlags 0x2000
  int32_t swingSound2;           // 240 (slot)
  int32_t bonusKind[3];          // 244 stat kind of each bonus
  int32_t bonusMask[3];          // 256 mask of each bonus
  int32_t bonusValue[3];         // 268 amount of each bonus
  char targetName[ITEM_TARGET_NAME_SIZE];  // 280 creature type, sai type (effect 255) or "spawn"
  int32_t damage;                // 312 power: base damage and base figure of the price rule
  int32_t effectParam1;          // 316 effect value; after loading the index of a named target
  int32_t effectParam2;          // 320 effect duration; seconds per charge when recharging
  int32_t damageClass;           // 324 1..18
  int32_t targetRange;           // 328 largest target distance of the effect (0 the user's own)
  itemType* linkedItemType;      // 332 carried or cast item
  itemType* chargedItemType;     // 336 second link
  itemType* containerItemType;   // 340 left after use
  itemType* priceCurrency;       // 344 paid when buying
  int32_t basePrice;             // 348
  float pricePerCharge;          // 352
  int32_t imageIndex;            // 356 (slot) image in "image/weapons.idb", -1 none
  int32_t standOffset;           // 360 (slot) vertical drawing offset standing
  int32_t lieOffset;             // 364 (slot) vertical drawing offset lying
  itemType* ingredients[3];      // 368 ingredient or trade item types
  int32_t ingredientAmounts[3];  // 380
  int32_t droppedMark;           // 392 run-time: a drop-once type came out of random loot
  int32_t iconIndex;             // 396 image in the item icon database
  int32_t trailKind;             // 400 (slot)
  int32_t trailParam1;           // 404 (slot)
  int32_t trailParam2;           // 408 (slot)
  int32_t customMap;             // 412 the only custom map offering the type (0 every map)
  int32_t wearLimit;             // 416 (slot)
};

struct t_itemTypes {
  itemType records[ITEM_TYPE_MAX];
  int32_t count;
  // The most records a load has read into the table since it was last cleared: past it and past
  // the count every record is zero, so clearing stops there.
  int32_t recordsRead;
  // Non-zero: modifier (row) allowed on equipment category (column).
  int32_t modifierAllowed[ITEM_MODIFIER_ROWS][ITEM_MODIFIER_COLUMNS];
};
extern t_itemTypes itemTypes;

// Zeroes the table (the records up to the larger of the count and the records read, and the
// fields after them) and loads "data/itemTypes.bin".
void initItemTypes(t_itemTypes* types);
// A missing file leaves the table empty; a damaged one is fatal.
void loadItemTypes(t_itemTypes* types);
// Writes the table, its modifier permissions and the magia block, with the checksum footer.
int saveItemTypes(const t_itemTypes* types, const char* fileName);
// One record by the file's direction; references are indices into types->records, checked
// against types->count. 0 when a value read cannot be right (the caller reports the file).
int exchangeItemType(itemType& record, qv_file& file, t_itemTypes* types);

// After the creature and sai types are loaded: effectParam1 of a type with a target name
// becomes the index of that creature type (or sai type for effect 255); "spawn" gives -1.
void resolveItemTypeTargets(t_itemTypes* types);

itemType* findItemType(t_itemTypes* types, int32_t id);
itemType* findItemType(int32_t id);
// Case-insensitive; a missing name is fatal.
itemType* findItemTypeByName(t_itemTypes* types, const char* name);
itemType* findItemTypeByName(const char* name);
int32_t itemTypeIndex(const t_itemTypes* types, const itemType* type);  // -1 for null
void clearItemTypeCounters(t_itemTypes* types);

// Parts of an itemNames line "name|alt name|description": 0 the name, 1 the alternative name,
// 2 the description. 0 when the part is absent or empty (out then holds an empty text).
int itemTypeTextPart(const wchar* line, int part, wchar* out, int size);
// The type's texts from its line of the chosen language's itemNames dictionary, each in its own
// buffer that stays valid until that function's next call. The alternative name and the
// description are null when absent (callers then use the name).
const wchar* itemTypeName(const itemType* type);
const wchar* itemTypeAltName(const itemType* type);
const wchar* itemTypeDescription(const itemType* type);
// The item type paid when buying this type; in multiplayer a subtype-15 type may name a
// token currency and price of its own (written to *price when given).
itemType* itemTypeForDisplay(itemType* type, int32_t* price);

int32_t itemTypeEquipGroup(const itemType* type);
int32_t itemTypeWeaponClass(const itemType* type);
bool isClass3Weapon(const itemType* type);
int32_t itemTypeGroupBits(const itemType* type);
bool isClass256(const itemType* type);
bool isClass512(const itemType* type);
bool isEquippable(const itemType* type);
bool isEquippableItem(const itemType* type);
bool isSubtypeGroup26(const itemType* type);
int32_t itemTypeLevel(const itemType* type);
int32_t itemTypeRequiredLevel(const itemType* type);
int32_t weaponClassStatMask(int32_t damageClass);
int32_t damageTypeStatMask(int32_t damageType);
