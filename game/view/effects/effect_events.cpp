// The replay of chunk 4. The bytes may come from another machine: the chunk is read whole and
// checked before anything spawns, and a record whose values cannot be meant (an image, a type,
// a count or a position outside what the spawner can take, a float that is not finite) spawns
// nothing.
#include "game/view/effects/effect_events.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "engine/core/log.h"
#include "engine/render/idb.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/floating_texts.h"
#include "game/rules/creatures/fx_records.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/effects/magic_effects.h"
#include "game/view/effects/room_effects.h"
#include "game/rules/base/shared_images.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/world_map.h"

namespace {

// Turns the effect records of one chunk into spawn calls. playRegistroEffects decodes them all
// into a static array, failing the stream on counts that do not fit, then takes the records in
// order: code range, optional log line, valuesOk, replay. The meaning of a value slot depends on
// the code and is spelled out in three switches, positionsOk, valuesOk and replay, which have to
// agree; a new code or a changed argument order touches each of them that reads the slot.
constexpr int64_t POSITION_MIN = -4096;
constexpr int64_t POSITION_MAX = 8192;
constexpr int PIEZA_WIDTH = 48;
constexpr int PIEZA_HEIGHT = 80;

// One decoded record. The reader clears it first, so slots beyond floatCount and intCount hold 0
// and replay can read the slots of a code without looking at the counts.
struct fxEvent {
  int32_t code;
  int32_t floatCount, intCount;
  float f[REGISTRO_VALUES];
  int32_t i[REGISTRO_VALUES];
};

// Both ends count as inside, and NaN fails the comparisons and is refused. Taking a double lets
// integer pixels and the wide cell products be compared exactly.
bool inRange(double v) { return v >= double(POSITION_MIN) && v <= double(POSITION_MAX); }
// Also false while fxImages is not loaded, so a record that needs an image spawns nothing then.
bool fxImageOk(int32_t image) { return fxImages && image >= 0 && image < fxImages->imgs.count; }
bool typeOk(int32_t type) { return type >= 0 && type < BICHO_TYPE_MAX; }

// The positions of a record: which floats and integers are room pixels or pieza cells.
bool positionsOk(const fxEvent& e) {
  auto floats = [&](int n) {
    for (int k = 0; k < n; k++)
      if (!inRange(e.f[k])) return false;
    return true;
  };
  auto ints = [&](std::initializer_list<int> which) {
    for (int k : which)
      if (!inRange(double(e.i[k]))) return false;
    return true;
  };
  auto cell = [&]() {
    // Cells are turned into pixels before the test, in 64 bits because an arbitrary cell number
    // times 80 can overflow 32. Column 170 gives 8160 and passes; column 171 gives 8208 and is
    // refused.
    return inRange(double(int64_t(e.i[0]) * PIEZA_WIDTH)) && inRange(double(int64_t(e.i[1]) * PIEZA_HEIGHT));
  };
  switch (e.code) {
    // No range check on these; code 49, for one, carries shake amplitudes, which setScreenShake
    // limits itself.
    case 9: case 10: case 11: case 29: case 32: case 44: case 49: case 56: case 58: case 59: case 64:
      return true;
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 12: case 13: case 14: case 15:
    case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 26:
    case 27: case 28: case 30: case 31: case 37: case 38: case 39: case 41: case 51: case 76:
      return floats(2);
    // The third integer tells how the first two are meant: with 1 or 2 they are a pieza cell,
    // otherwise pixels.
    case 35:
      return e.i[2] == 1 || e.i[2] == 2 ? cell() : ints({0, 1});
    case 36:
      return cell();
    // Here the third integer is checked as a coordinate too.
    case 46: case 74:
      return ints({0, 1, 2});
    case 57:
      return ints({1, 2});
    case 80:
      return ints({0, 1, 3});
    // A code not named above is taken to have its position in the first two integers, so one laid
    // out differently needs its own case.
    default:
      return ints({0, 1});
  }
}

// What a spawner cannot take, besides the positions.
bool valuesOk(const fxEvent& e) {
  // Only the floats that were read need the test, as the rest are 0. It also covers those
  // positionsOk does not look at, such as the shake amplitudes of code 49.
  for (int k = 0; k < e.floatCount; k++)
    if (!std::isfinite(e.f[k])) return false;
  if (!positionsOk(e)) return false;
  switch (e.code) {
    case 20: case 22: case 41:
      return fxImageOk(e.i[0]);
    case 28:
      return e.i[0] <= FX_DROPS_MAX;
    case 40:
      return typeOk(e.i[3]);
    case 66:
      return e.i[2] >= 0 && e.i[2] <= 4;
    case 76: {
      if (!typeOk(e.i[0])) return false;
      const bichoType& t = bichoTypes.records[e.i[0]];
      // headImage counts from 1, so 0 is refused. Each body has a run of 7 images, of which the
      // first 6 have to exist: bodyImage 2 needs images 14 to 19.
      int64_t face = int64_t(t.headImage) - 1, parts = int64_t(t.bodyImage) * 7;
      return facesImages && partsImages && face >= 0 && face < facesImages->imgs.count && parts >= 0 &&
             parts + 5 < partsImages->imgs.count;
    }
    default:
      return true;
  }
}

void replay(t_effectManager* m, const fxEvent& e) {
  const float* f = e.f;
  const int32_t* i = e.i;
  // Ids and colours arrive as signed integers; the cast keeps their 32 bits, so -1 becomes
  // 0xFFFFFFFF.
  auto u = [&](int k) { return uint32_t(i[k]); };
  switch (e.code) {
    case 1: spawnFxImpactViolet(m, f[0], f[1]); break;
    case 2: spawnFxImpactFire(m, f[0], f[1]); break;
    case 3: spawnFxImpactIce(m, f[0], f[1]); break;
    case 4: spawnFxFireBurst(m, f[0], f[1]); break;
    // Draws at once instead of adding a record to the pool, so nothing of this glow is left to
    // update later.
    case 5: drawFxGlow(f[0], f[1], 0, 1); break;
    case 6: spawnFxImpactFlash(m, f[0], f[1]); break;
    case 7: spawnFxPuff(m, f[0], f[1], u(0), f[2], f[3], f[4], 0.3f); break;
    case 8: spawnFxShard(m, f[0], f[1], f[2], f[3], f[4], f[5]); break;
    case 9: spawnFxBichoSparkle(m, u(0), u(1)); break;
    case 10: spawnFxBichoRing(m, u(0), u(1), i[2]); break;
    case 11: spawnFxBichoAuraSpin(m, u(0), i[1], u(2)); break;
    case 12: spawnFxRingYellow(m, f[0], f[1], i[0]); break;
    case 13: spawnFxSparkleViolet(m, f[0], f[1]); break;
    case 14: spawnFxSparkleTinted(m, f[0], f[1], u(0)); break;
    case 15: spawnFxHitRings(m, f[0], f[1], u(0), u(1)); break;
    case 16: spawnFxHitGlowSpin(m, f[0], f[1], u(0), u(1)); break;
    case 17: spawnFxHitStars(m, f[0], f[1], u(0), u(1)); break;
    case 18: spawnFxHitGlows(m, f[0], f[1], u(0), u(1)); break;
    case 19: spawnFxRingViolet(m, f[0], f[1]); break;
    case 20: spawnFxDrift(m, f[0], f[1], f[2], i[0], f[3], u(1)); break;
    case 21: spawnFxLight(m, f[0], f[1], f[2], f[3], f[4]); break;
    case 22: spawnFxSplash(m, f[0], f[1], i[0], u(1), u(2), f[2], i[3]); break;
    case 23: spawnFxExplosion(m, f[0], f[1]); break;
    case 24: spawnFxLaunchGlow(m, f[0], f[1], i[0]); break;
    case 25: spawnFxFloatingNumber(m, f[0], f[1], i[0], i[1], i[2], f[2]); break;
    case 26: spawnFxIdleRings(m, f[0], f[1]); break;
    case 27: spawnFxRingBlue(m, f[0], f[1]); break;
    case 28: spawnFxDrops(m, f[0], f[1], i[0], float(i[1])); break;
    case 29: spawnFxLevelUp(m, u(0)); break;
    case 30: spawnFxRing(m, f[0], f[1], f[2], u(0), f[3]); break;
    case 31: spawnFxBichoFlash(m, f[0], f[1], u(0), u(1)); break;
    case 32: spawnFxBichoGlitter(m, u(0), u(1)); break;
    case 33: spawnFxDust(m, i[0], i[1], i[2]); break;
    case 34: spawnFxConfetti(m, i[0], i[1], i[2], i[3]); break;
    case 35: spawnFxDebris(m, i[0], i[1], i[2]); break;
    case 36: spawnFxSaiBreak(m, i[0], i[1], i[2]); break;
    case 37: spawnFxSparkViolet(m, f[0], f[1]); break;
    case 38: spawnFxSparkRed(m, f[0], f[1]); break;
    case 39: spawnFxSparkBlue(m, f[0], f[1]); break;
    case 40: spawnFxBichoTypeBurst(m, i[0], i[1], i[2], i[3], i[4]); break;
    case 41: spawnFxChunks(m, f[0], f[1], i[0], u(1), f[2], i[2]); break;
    case 42: spawnFxDecoRise(m, i[0], i[1]); break;
    case 43: spawnFxVioletFlash(m, i[0], i[1]); break;
    case 44: spawnFxSpiral(m, u(0), u(1)); break;
    case 45: spawnFxScriptFlash(m, i[0], i[1], i[2]); break;
    case 46: spawnFxMistLine(m, i[0], i[1], i[2]); break;
    case 47: spawnFxMiscRings71(m, i[0], i[1], u(2)); break;
    case 48: spawnFxMiscFlare74(m, i[0], i[1], u(2)); break;
    case 49: setScreenShake(m, f[0], f[1]); break;
    case 50: spawnFxStarBurst(m, i[0], i[1]); break;
    case 51: spawnFxHitSparks(m, f[0], f[1], u(0), u(1)); break;
    case 52: spawnFxSaiCollapse(m, float(i[0]), float(i[1]), i[2]); break;
    // Goes into the one-frame sprite list 0, which drawEffects empties after drawing layer 0.
    case 53: addFxMarker(m, float(i[0]), float(i[1]), 0); break;
    case 54: spawnFxSaiGlow(m, i[0], i[1], i[2], i[3]); break;
    case 55: spawnFxStinger(m, i[0], i[1]); break;
    case 56: fxStopMusic(); break;
    case 57: spawnFxFloatingText(m, i[0], float(i[1]), float(i[2]), u(3)); break;
    case 58: spawnFxBichoBlueSparks(m, u(0)); break;
    case 59: spawnFxFeathers(m, u(0)); break;
    case 60: spawnFxDarkRise(m, i[0], i[1]); break;
    case 61: spawnFxDirt(m, float(i[0]), float(i[1]), i[2]); break;
    case 62: spawnFxBichoGoldRing(m, i[0], i[1], u(2)); break;
    case 63: spawnFxGreenBurst(m, i[0], i[1]); break;
    case 64: spawnFxBichoAura(m, u(0), i[1], u(2)); break;
    case 65: spawnFxGlint(m, i[0], i[1]); break;
    case 66: spawnFxRingBurst(m, i[0], i[1], i[2]); break;
    case 67: spawnFxDecoBurst(m, i[0], i[1]); break;
    case 68: spawnFxSparkFall(m, i[0], i[1]); break;
    case 69: spawnFxOrbRow(m, i[0], i[1], i[2]); break;
    case 70: spawnFxTwinkle(m, i[0], i[1]); break;
    case 71: spawnFxOrbBurst(m, i[0], i[1], i[2]); break;
    case 72: spawnFxFountain(m, i[0], i[1], u(2), u(3)); break;
    case 73: spawnFxSlashSweep(m, i[0], i[1], i[2], i[3]); break;
    case 74: spawnFxSlashSweepWide(m, i[0], i[1], i[2], i[3], u(4)); break;
    case 75: spawnFxSmokeColumn(m, i[0], i[1], i[2]); break;
    case 76: spawnFxBodyParts(m, f[0], f[1], i[0], i[1]); break;
    case 77: spawnFxLocalBurst(m, i[0], i[1], i[2], i[3]); break;
    case 78: spawnFxWingPair(m, i[0], i[1], i[2]); break;
    case 79: spawnFxImageFlash(m, i[0], i[1], i[2], i[3]); break;
    case 80: spawnFxFlare103(m, i[0], i[1], i[2], i[3]); break;
    case 81: spawnFxSpark106(m, i[0], i[1], i[2]); break;
    default: break;
  }
}

// With MORVAK_VIEW_LOG set: one line per replayed event, its code and values, the chunk's lines
// written to the file together.
bool viewLogWanted() { return std::getenv("MORVAK_VIEW_LOG") != nullptr; }

void logEvent(std::string& lines, const fxEvent& e) {
  char line[512];
  int n = std::snprintf(line, sizeof line, "fx %d f", e.code);
  // Stops 32 bytes short of the end: a value takes 13 characters at most with its space, so n
  // stays inside the buffer and the closing " i" still fits.
  for (int k = 0; k < e.floatCount && n < int(sizeof line) - 32; k++)
    n += std::snprintf(line + n, sizeof line - size_t(n), " %g", double(e.f[k]));
  n += std::snprintf(line + n, sizeof line - size_t(n), " i");
  for (int k = 0; k < e.intCount && n < int(sizeof line) - 32; k++)
    n += std::snprintf(line + n, sizeof line - size_t(n), " %d", e.i[k]);
  if (!lines.empty()) lines += "\r\n";
  lines += line;
}

}  // namespace

bool playRegistroEffects(t_effectManager* m) {
  syncBuffer* b = currentSyncBuffer;
  // Shared by all calls, so it still holds the last chunk's records; each slot is cleared before
  // it is filled.
  static fxEvent events[REGISTRO_USED];
  // Counts and codes are signed bytes: 0xFF reads as -1, which here means an empty chunk but is
  // refused as a float or integer count.
  int n = int8_t(syncGetByte(b));
  if (syncFailed(b)) return false;
  if (n > REGISTRO_USED) return syncStreamError(b, "bad effect event count");
  if (n <= 0) return true;
  for (int k = 0; k < n; k++) {
    fxEvent& e = events[k];
    e = fxEvent{};
    e.code = int8_t(syncGetByte(b));
    e.floatCount = int8_t(syncGetByte(b));
    if (syncFailed(b)) return false;
    // The count bounds the loop into a fixed array, so it is checked before the first value is
    // stored.
    if (e.floatCount < 0 || e.floatCount > REGISTRO_VALUES) return syncStreamError(b, "bad effect event floats");
    for (int v = 0; v < e.floatCount; v++) e.f[v] = syncGetFloat(b);
    e.intCount = int8_t(syncGetByte(b));
    if (syncFailed(b)) return false;
    if (e.intCount < 0 || e.intCount > REGISTRO_VALUES) return syncStreamError(b, "bad effect event integers");
    for (int v = 0; v < e.intCount; v++) e.i[v] = int32_t(syncGetInt(b));
    if (syncFailed(b)) return false;
  }
  // While the world loads its opening dialog the chunk is read, but nothing shows.
  if (theWorldMap.worldLoading) return true;
  std::string lines;
  for (int k = 0; k < n; k++) {
    const fxEvent& e = events[k];
    // An unknown code costs only its own record; the chunk still counts as read.
    if (e.code < FX_EVENT_CODE_MIN || e.code > FX_EVENT_CODE_MAX) continue;
    // Logged ahead of valuesOk, so the log also lists records that are then refused.
    if (viewLogWanted()) logEvent(lines, e);
    if (valuesOk(e)) replay(m, e);
  }
  if (!lines.empty()) logMisc.writeLine(lines.c_str(), "log_view.txt", USER_FOLDER);
  return true;
}
