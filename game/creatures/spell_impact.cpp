// The magia block and the harmful status effects.
#include "game/creatures/spell_impact.h"

#include "engine/core/error.h"
#include "engine/files/file.h"

t_magiaBlock magiaBlock;

// The order of the four calls is the layout in the file, for reading and writing alike; changing
// it would put values into the wrong tables.
void exchangeMagiaBlock(t_magiaBlock& block, qv_file& file) {
  // The size is measured from here because the block need not start at the beginning of the file.
  int before = file.tell();
  file.exchangeU32s(block.effectVisual, MAGIA_KINDS);
  file.exchangeU32s(block.effectColour, MAGIA_KINDS);
  file.exchangeU32s(block.effectStacks, MAGIA_KINDS);
  file.exchangeU32s(block.effectPanelValue, MAGIA_KINDS);
  if (file.tell() - before != MAGIA_BLOCK_SIZE) appError("magia load missmatch");
}

void loadMagiaBlock(qv_file& file) { exchangeMagiaBlock(magiaBlock, file); }

bool isHarmfulEffect(int32_t effect) {
  // Ids not listed, negative ones included, count as not harmful.
  switch (effect) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 30: case 32:
    case 40: case 41: case 43: case 44: case 47: case 48: case 52: case 66: case 68: case 72:
    case 73: case 83: case 85: case 86: case 87: case 88: case 89: case 90: case 91: case 93:
      return true;
    default:
      return false;
  }
}

void spawnFireballArea(float, float, uint32_t) {}
void spawnStinkingCloud(float, float, uint32_t) {}
