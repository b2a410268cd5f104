// Spell impacts: the magia block of per-effect tables (loaded with the item types) and the list
// of harmful status effects.
#pragma once

#include <cstdint>

struct qv_file;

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

// The burning area around a point (a bursting projectile, the fireball), and the poisonous
// cloud a creature leaves at death. Least bodies until the area spells are built: nothing.
void spawnFireballArea(float x, float y, uint32_t ownerId);
void spawnStinkingCloud(float x, float y, uint32_t ownerId);
