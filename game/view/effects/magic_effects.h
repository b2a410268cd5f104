// Creature-bound and magic effects: level-ups, auras, rings, orbs, slashes, bursts and flashes
// around creatures and spells. Records that follow a creature hold its unique id and a position
// relative to its replica; they end when it leaves the replica list.
#pragma once

#include <cstdint>

struct t_effectManager;
struct effectRecord;

// The most records one wide slash makes (a room's width takes 53).
constexpr int FX_SLASH_WIDE_MAX = 64;

// Two sparks of the creature type's effect image and colour, thrown toward the direction; a
// type without an effect image shows nothing.
void spawnFxBichoTypeBurst(t_effectManager* m, int32_t x, int32_t y, int32_t ignored, int32_t typeIndex,
                           int32_t direction);

void spawnFxBichoSparkle(t_effectManager* m, uint32_t bichoId, uint32_t colour);
void spawnFxBichoRing(t_effectManager* m, uint32_t bichoId, uint32_t colour, int32_t ignored);
void spawnFxBichoAuraSpin(t_effectManager* m, uint32_t bichoId, int32_t heightOffset, uint32_t colour);
void spawnFxBichoAura(t_effectManager* m, uint32_t bichoId, int32_t heightOffset, uint32_t colour);
void spawnFxRingYellow(t_effectManager* m, float x, float y, int32_t ignored);
void spawnFxSparkleViolet(t_effectManager* m, float x, float y);
void spawnFxSparkleTinted(t_effectManager* m, float x, float y, uint32_t colour);
void spawnFxDrift(t_effectManager* m, float x, float y, float speed, int32_t image, float scale, uint32_t colour);
void spawnFxLaunchGlow(t_effectManager* m, float x, float y, int32_t direction);
void spawnFxIdleRings(t_effectManager* m, float x, float y);
void spawnFxRingBlue(t_effectManager* m, float x, float y);
void spawnFxLevelUp(t_effectManager* m, uint32_t bichoId);
void spawnFxBichoGlitter(t_effectManager* m, uint32_t bichoId, uint32_t colour);
void spawnFxVioletFlash(t_effectManager* m, int32_t x, int32_t y);
void spawnFxStarBurst(t_effectManager* m, int32_t x, int32_t y);
void spawnFxGreenBurst(t_effectManager* m, int32_t x, int32_t y);
void spawnFxGlint(t_effectManager* m, int32_t x, int32_t y);
void spawnFxSparkFall(t_effectManager* m, int32_t x, int32_t y);
void spawnFxTwinkle(t_effectManager* m, int32_t x, int32_t y);
void spawnFxDarkRise(t_effectManager* m, int32_t x, int32_t y);
void spawnFxSpiral(t_effectManager* m, uint32_t bichoId, uint32_t colour);
void spawnFxMiscRings71(t_effectManager* m, int32_t x, int32_t y, uint32_t bichoId);
void spawnFxMiscFlare74(t_effectManager* m, int32_t x, int32_t y, uint32_t bichoId);
void spawnFxBichoBlueSparks(t_effectManager* m, uint32_t bichoId);
void spawnFxFeathers(t_effectManager* m, uint32_t bichoId);
void spawnFxBichoGoldRing(t_effectManager* m, int32_t x, int32_t y, uint32_t bichoId);
void spawnFxRingBurst(t_effectManager* m, int32_t x, int32_t y, int32_t colourSet);
void spawnFxOrbRow(t_effectManager* m, int32_t x, int32_t y, int32_t width);
void spawnFxOrbBurst(t_effectManager* m, int32_t x, int32_t y, int32_t kind);
void spawnFxSlashSweep(t_effectManager* m, int32_t x, int32_t y, int32_t direction, int32_t ignored);
void spawnFxSlashSweepWide(t_effectManager* m, int32_t limitX, int32_t startX, int32_t y, int32_t direction,
                           uint32_t colour);
// Shown only on the machine whose configuration's unique id is the player's.
void spawnFxLocalBurst(t_effectManager* m, int32_t x, int32_t y, int32_t style, int32_t playerUniqueId);
void spawnFxWingPair(t_effectManager* m, int32_t x, int32_t y, int32_t ignored);
void spawnFxImageFlash(t_effectManager* m, int32_t x, int32_t y, int32_t size, int32_t ignored);
void spawnFxFlare103(t_effectManager* m, int32_t x, int32_t y, int32_t ignored, int32_t floorLine);
void spawnFxSpark106(t_effectManager* m, int32_t x, int32_t y, int32_t ignored);

void spawnFxBichoSteam(t_effectManager* m, int32_t x, int32_t y, uint32_t bichoId, uint32_t colour);
// Styles 0..2; others make nothing.
void spawnFxBichoAuraColors(t_effectManager* m, int32_t ignored1, int32_t ignored2, uint32_t bichoId, int32_t style);
void spawnFxOrbitMote(t_effectManager* m, uint32_t bichoId);
void spawnFxGlowViolet(t_effectManager* m, int32_t x, int32_t y);
void spawnFxGlowShrink(t_effectManager* m, int32_t x, int32_t y);
void spawnFxDarkRing(t_effectManager* m, int32_t x, int32_t y);
void spawnFxSwirl(t_effectManager* m, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void spawnFxRingsAndGlow(t_effectManager* m, int32_t x, int32_t y, float duration);
void spawnFxDarkRiseAt(t_effectManager* m, int32_t x, int32_t y, float delay);
// One ray of an image flash; none when the size is 0 or less.
effectRecord* spawnFxImageFlashAt(t_effectManager* m, int32_t x, int32_t y, float angle, float life, float size,
                                  int32_t style, int32_t ignored);

// A rising orb at (x, y) after delay seconds.
void spawnFxOrb(t_effectManager* m, int32_t x, int32_t y, float delay);
// A blue glow rising from (x, y).
void spawnFxGlowBlue(t_effectManager* m, int32_t x, int32_t y);
// A drop of that colour falling from (x, y).
void spawnFxDrip(t_effectManager* m, float x, float y, uint32_t colour);
