// Spell impacts: the magia block of per-effect tables (loaded with the item types) and the list
// of harmful status effects.
#pragma once

#include <cstdint>

struct qv_file;
struct bicho;
struct itemType;

constexpr int MAGIA_KINDS = 256;
constexpr int MAGIA_BLOCK_SIZE = 4 * MAGIA_KINDS * 4;  // bytes in "data/itemTypes.bin"

struct t_magiaBlock {
  int32_t effectVisual[MAGIA_KINDS];      // visual kind of an applied effect
  int32_t effectColour[MAGIA_KINDS];      // 0xRRGGBB
  int32_t effectStacks[MAGIA_KINDS];      // non-zero: may be laid again while it runs
  int32_t effectPanelValue[MAGIA_KINDS];  // itemDesc line used when a type gives none
};
extern t_magiaBlock magiaBlock;

// Reads (or writes, by the file's direction) the four tables; fatal "magia load missmatch"
// when not exactly 4096 bytes went through.
void loadMagiaBlock(qv_file& file);
void exchangeMagiaBlock(t_magiaBlock& block, qv_file& file);

bool isHarmfulEffect(int32_t effect);

// What a cast spell does at the caster (x, y): 1 when it is a missile the caster must release
// (only the shake, the statistic and the sparks are done); otherwise its bursts, the zones of
// the self-destroying spells and its attack on the caster's target, and 0. The caster may be
// none (a sai's cast); param goes to the target attack.
int32_t spellImpact(const itemType* spell, int32_t x, int32_t y, bicho* caster, int32_t param);

// The burning area around a point (a bursting projectile, the fire burst): one item that stays
// and up to four on each side spreading out, all under one attack id, stopped by walls at 32,
// 64, 96 and 128 px. The poisonous cloud a creature leaves at death: eight puffs in the upper
// half-disc of radius 50. Both go into the current room's items and keep what fits.
void spawnFireballArea(float x, float y, uint32_t ownerId);
void spawnStinkingCloud(float x, float y, uint32_t ownerId);
