// The creature-bound, magic, room, sai and emitter spawners: what each lays out, the tags the
// later spawners look for, the sounds and lights, the first frame of a room, and the bounds of
// the loops over values from another machine.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/utils.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/effects/magic_effects.h"
#include "game/view/effects/room_effects.h"
#include "game/session/shell/config.h"
#include "game/view/base/sound.h"
#include "tests/view/effects/effects_fixture.h"

namespace {

constexpr uint32_t C = 7;  // the followed creature

// One recorded call to the sound hook. Music calls fill id and priority; the others fill id, x, y
// and range, and the unused fields stay 0.
struct soundCall {
  int32_t kind, id, x, y, range, priority;
};
// The hook is a plain function without a context argument, so its calls collect in this variable.
// SetUp empties it, and tests empty it again between steps.
std::vector<soundCall> sounds;
void recordSound(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
  (void)e;
  // The meaning of the arguments depends on the kind: for music the fifth parameter is the
  // priority, for the other calls it is the range.
  if (kind == SOUND_CALL_MUSIC) sounds.push_back({kind, a, 0, 0, 0, d});
  else sounds.push_back({kind, a, b, c, d, 0});
}

// Gives the first corner's colour as 0xRRGGBB. Rounding to the nearest byte keeps a value such as
// 0x40 / 255 * 255 from falling to 0x3F.
uint32_t colourOf(const t_sprite& s) {
  auto byte = [](float v) { return uint32_t(std::lround(v * 255)); };
  return byte(s.colorR[0]) << 16 | byte(s.colorG[0]) << 8 | byte(s.colorB[0]);
}

// Adds a sound recorder, a known player id and a cleared first-frame flag to the effects fixture.
// Spawners report their sounds to recordSound, and the tests look them up through soundOf or read
// the sounds list directly.
struct MagicRoomEffects : EffectsTest {
  int32_t keptId = 0;
  void SetUp() override {
    EffectsTest::SetUp();
    keptId = config.uniqueId;
    // Local bursts are compared with this id: 4242 stands for this machine's player, and the tests
    // use 99 for somebody else.
    config.uniqueId = 4242;
    theRoomDisplay.firstFrame = 0;
    sounds.clear();
    // Set last, after the list is emptied, so that a test starts without sounds from its
    // preparation.
    soundCallHook = recordSound;
  }
  void TearDown() override {
    // The hook comes off first, so nothing played while the fixture is taken down is recorded.
    soundCallHook = nullptr;
    config.uniqueId = keptId;
    theRoomDisplay.firstFrame = 0;
    EffectsTest::TearDown();
  }
  int kindCount(int32_t kind) {
    int n = 0;
    for (int i = 0; i < m->count; i++) n += at(i).kind == kind;
    return n;
  }
  // Finds the first positioned sound whose id is the one stored under this index of
  // gameSound.named, or null if there is none. The pointer leads into the sounds list, so it must
  // not be used after the list is cleared or grows.
  const soundCall* soundOf(int field) {
    for (const soundCall& s : sounds)
      if (s.kind == SOUND_CALL_PLAY_AT && s.id == gameSound.named[field]) return &s;
    return nullptr;
  }
};

// Runs each spawner alone on an empty pool and compares the first and last record and the span of
// the delays. No replica is registered, so a following effect is judged by the creature id in its
// record and the pool is not updated here.
TEST_F(MagicRoomEffects, EachSpawnerLaysOutItsRecords) {
  struct row {
    const char* what;
    std::function<void()> spawn;
    // These describe the first and last record alone. The order in which a spawner adds its parts
    // therefore matters: a part moved to the front or the end changes the row.
    int count, kind, firstImage, lastImage, firstLayer, lastLayer;
    // The creature id the first record carries: C for the effects bound to a creature, 0 for those
    // that stay at a point.
    uint32_t follows;
    int32_t mode;
    // Bounds for the delays of all the records. Random delays cannot be matched exactly, so a
    // range such as 0.39 to 4.8 s is checked.
    float minDelay, maxDelay;
  } rows[] = {
      {"creature sparkle", [&] { spawnFxBichoSparkle(m, C, 0xFF); }, 4, 0, 17, 25, 0, 0, C, 0, 0, 0},
      {"creature ring", [&] { spawnFxBichoRing(m, C, 0xFF, 0); }, 1, 0, 26, 26, 0, 0, C, 0, 0, 0},
      {"aura spin", [&] { spawnFxBichoAuraSpin(m, C, -20, 0xFF); }, 1, 0, 81, 81, 0, 0, C, 4, 0, 0},
      {"aura", [&] { spawnFxBichoAura(m, C, -20, 0xFF); }, 1, 0, 81, 81, 0, 0, C, 4, 0, 0},
      {"yellow ring", [&] { spawnFxRingYellow(m, 1, 2, 0); }, 1, 0, 25, 25, 0, 0, 0, 0, 0, 0},
      {"violet sparkle", [&] { spawnFxSparkleViolet(m, 1, 2); }, 1, 0, 26, 26, 0, 0, 0, 0, 0, 0},
      {"tinted sparkle", [&] { spawnFxSparkleTinted(m, 1, 2, 5); }, 1, 0, 24, 24, 0, 0, 0, 0, 0, 0},
      {"drift", [&] { spawnFxDrift(m, 1, 2, 40, 9, 1, 5); }, 1, 0, 9, 9, 0, 0, 0, 0, 0, 0},
      {"launch glow", [&] { spawnFxLaunchGlow(m, 1, 2, -1); }, 1, 0, 21, 21, 0, 0, 0, 0, 0, 0},
      {"violet glow", [&] { spawnFxGlowViolet(m, 1, 2); }, 1, 0, 5, 5, 4, 4, 0, 0, 0, 0},
      {"idle rings", [&] { spawnFxIdleRings(m, 1, 2); }, 2, 0, 5, 5, 0, 0, 0, 0, 0, 0.5f},
      {"blue glow", [&] { spawnFxGlowBlue(m, 1, 2); }, 1, 0, 6, 6, 0, 0, 0, 0, 0, 0},
      {"blue ring", [&] { spawnFxRingBlue(m, 1, 2); }, 1, 0, 26, 26, 0, 0, 0, 0, 0, 0},
      {"drip", [&] { spawnFxDrip(m, 1, 2, 5); }, 1, 0, 44, 44, 0, 0, 0, 0, 0, 0},
      {"creature steam", [&] { spawnFxBichoSteam(m, 1, 2, C, 5); }, 1, 0, 21, 21, 0, 0, C, 0, 0, 0},
      {"aura colours", [&] { spawnFxBichoAuraColors(m, 0, 0, C, 1); }, 1, 0, 54, 54, 2, 2, C, 0, 0, 0},
      {"aura colours style 3", [&] { spawnFxBichoAuraColors(m, 0, 0, C, 3); }, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"swirl", [&] { spawnFxSwirl(m, 0, 0, 100, 50); }, 23, 0, 17, 17, 0, 0, 0, 0, 0.39f, 4.8f},
      {"level-up", [&] { spawnFxLevelUp(m, C); }, 360, 0, 45, 50, 0, 0, C, 0, 0, 2.38f},
      {"glitter", [&] { spawnFxBichoGlitter(m, C, 5); }, 120, 0, 45, 43, 0, 0, C, 0, 0, 0.78f},
      {"violet flash", [&] { spawnFxVioletFlash(m, 1, 2); }, 34, 0, 26, 33, 0, 0, 0, 0, 0, 0},
      {"star burst", [&] { spawnFxStarBurst(m, 1, 2); }, 17, 0, 26, 24, 0, 0, 0, 0, 0, 0},
      {"rings and glow", [&] { spawnFxRingsAndGlow(m, 1, 2, 3); }, 5, 0, 26, 29, 0, 0, 0, 0, 0, 1.5f},
      {"shrinking glow", [&] { spawnFxGlowShrink(m, 1, 2); }, 1, 0, 29, 29, 0, 0, 0, 0, 0, 0},
      {"dark ring", [&] { spawnFxDarkRing(m, 1, 2); }, 33, 0, 54, 17, 0, 0, 0, 0, 0, 0},
      {"glint", [&] { spawnFxGlint(m, 1, 2); }, 1, 0, 50, 50, -1, -1, 0, 0, 0, 0},
      {"spark fall", [&] { spawnFxSparkFall(m, 1, 2); }, 1, 0, 50, 50, 0, 0, 0, 0, 0, 0},
      {"twinkle", [&] { spawnFxTwinkle(m, 1, 2); }, 1, 0, 24, 24, -1, -1, 0, 0, 0, 0},
      {"dark rise", [&] { spawnFxDarkRise(m, 1, 2); }, 64, 0, 45, 52, 0, 0, 0, 0, 0, 0.75f},
      {"spiral", [&] { spawnFxSpiral(m, C, 5); }, 1, FX_KIND_SPIRAL, 50, 50, 0, 0, C, 0, 0, 0},
      {"rings 71", [&] { spawnFxMiscRings71(m, 0, -10, C); }, 3, 0, 71, 71, 0, 0, C, 0, 0, 0.2f},
      {"flare 74", [&] { spawnFxMiscFlare74(m, 0, 0, 0); }, 9, 0, 74, 74, 0, 0, 0, 0, 0.5f, 3.9f},
      {"blue sparks", [&] { spawnFxBichoBlueSparks(m, C); }, 60, 0, 52, 6, 0, 0, C, 0, 0, 0.95f},
      {"feathers", [&] { spawnFxFeathers(m, C); }, 20, 0, 44, 44, 0, 0, C, 0, 0, 1.9f},
      {"orbit mote", [&] { spawnFxOrbitMote(m, C); }, 1, 0, 52, 52, 2, 2, C, 0, 0, 0},
      {"gold ring", [&] { spawnFxBichoGoldRing(m, 1, 2, C); }, 1, 0, 26, 26, 0, 0, C, 0, 0, 0},
      {"green burst", [&] { spawnFxGreenBurst(m, 1, 2); }, 8, 0, 50, 50, 0, 0, 0, 0, 0, 0},
      {"ring burst set 0", [&] { spawnFxRingBurst(m, 1, 2, 0); }, 3, 0, 26, 26, 0, 0, 0, 0, 0, 0},
      {"ring burst set 4", [&] { spawnFxRingBurst(m, 1, 2, 4); }, 2, 0, 26, 26, 0, 0, 0, 0, 0, 0},
      {"ring burst set 5", [&] { spawnFxRingBurst(m, 1, 2, 5); }, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"ring burst set -1", [&] { spawnFxRingBurst(m, 1, 2, -1); }, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"orb", [&] { spawnFxOrb(m, 1, 2, 1); }, 1, 0, 64, 64, 0, 0, 0, 0, 1, 1.19f},
      {"orb row", [&] { spawnFxOrbRow(m, 100, 2, 50); }, 8, 0, 64, 64, 0, 0, 0, 0, 0, 1.03f},
      {"orb burst", [&] { spawnFxOrbBurst(m, 1, 2, 1); }, 7, 0, 64, 26, 0, 0, 0, 0, 0, 2},
      {"slash sweep", [&] { spawnFxSlashSweep(m, 1, 2, -1, 0); }, 5, 0, 92, 92, 0, 0, 0, 0, 0, 0},
      {"wing pair", [&] { spawnFxWingPair(m, 1, 2, 0); }, 2, 0, 4, 4, 0, 0, 0, 0, 0, 0},
      {"image flash", [&] { spawnFxImageFlash(m, 1, 2, 40, 0); }, 12, 0, 100, 100, 0, 0, 0, 7, 0, 0},
      {"flare 103", [&] { spawnFxFlare103(m, 1, 2, 0, 300); }, 7, FX_KIND_FLARE, 103, 52, 0, 3, 0, 0, 0, 1.1f},
      {"spark 106", [&] { spawnFxSpark106(m, 1, 2, 0); }, 10, 0, 106, 106, 0, 0, 0, 0, 0, 2},
      {"local burst style 0", [&] { spawnFxLocalBurst(m, 1, 2, 0, 4242); }, 7, 0, 64, 232, 0, 0, 0, 6, 0, 2},
      {"local burst style 2", [&] { spawnFxLocalBurst(m, 1, 2, 2, 4242); }, 7, 0, 64, 233, 0, 0, 0, 6, 0, 2},
      {"local burst style 1", [&] { spawnFxLocalBurst(m, 1, 2, 1, 4242); }, 3, 0, 26, 26, 0, 0, 0, 0, 0, 0},
      {"local burst for another", [&] { spawnFxLocalBurst(m, 1, 2, 0, 99); }, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      // The room's own.
      {"save sparkle", [&] { spawnFxSaveSparkle(m, 1, 2); }, 33, 0, 11, 50, 0, 0, 0, 0, 0, 3.1f},
      {"dirt style 0", [&] { spawnFxDirt(m, 1, 300, 0); }, 7, 0, 17, 8, 0, 0, 0, 0, 0, 0},
      {"dirt style 1", [&] { spawnFxDirt(m, 1, 300, 1); }, 7, 0, 17, 8, 0, 0, 0, 0, 0, 0.3f},
      {"dirt style 3", [&] { spawnFxDirt(m, 1, 300, 3); }, 8, 0, 17, 8, 0, 0, 0, 0, 0, 0},
      {"dirt style 4", [&] { spawnFxDirt(m, 1, 300, 4); }, 7, 0, 17, 96, 0, 0, 0, 0, 0, 0},
      {"dust", [&] { spawnFxDust(m, 1, 2, -1); }, 6, 0, 52, 52, 0, 0, 0, 0, 0, 0},
      {"steam", [&] { spawnFxSteam(m, 1, 2, 0, 5); }, 1, 0, 33, 33, 0, 0, 0, 0, 0, 0},
      {"confetti", [&] { spawnFxConfetti(m, 1, 2, 1, 30); }, 12, 0, 50, 50, 0, 0, 0, 0, 0, 0},
      {"debris 1", [&] { spawnFxDebris(m, 2, 3, 1); }, 41, 0, 50, -1, 0, 0, 0, 0, 0, 0},
      {"debris 2", [&] { spawnFxDebris(m, 2, 3, 2); }, 13, 0, 50, -1, 0, 0, 0, 0, 0, 0},
      {"debris 3", [&] { spawnFxDebris(m, 200, 300, 3); }, 13, 0, 50, -1, 0, 0, 0, 0, 0, 0},
      {"debris 4", [&] { spawnFxDebris(m, 200, 300, 4); }, 13, 0, 50, -1, 0, 0, 0, 0, 0, 0},
      {"debris 5", [&] { spawnFxDebris(m, 200, 300, 5); }, 25, 0, 50, -1, 0, 0, 0, 0, 0, 0},
      {"debris 0", [&] { spawnFxDebris(m, 2, 3, 0); }, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"debris 6", [&] { spawnFxDebris(m, 2, 3, 6); }, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"door", [&] { spawnFxSaiBreak(m, 2, 3, 0); }, 2, 0, 68, 68, 2, 2, 0, 0, 0, 0},
      {"shattering sai", [&] { spawnFxSaiBreak(m, 2, 3, 1); }, 33, FX_KIND_LIGHT, -1, 50, 0, 0, 0, 0, 0, 0},
      {"deco rise", [&] { spawnFxDecoRise(m, 1, 2); }, 1, 0, 208, 208, 0, 0, 0, 0, 0, 0},
      {"script flash", [&] { spawnFxScriptFlash(m, 1, 2, 0); }, 5, 0, 96, 17, 4, 0, 0, 2, 0, 0},
      {"script flash style 1", [&] { spawnFxScriptFlash(m, 1, 2, 1); }, 5, 0, 182, 17, 0, 0, 0, 2, 0, 0},
      {"mist line", [&] { spawnFxMistLine(m, 0, 200, 320); }, 16, 0, 17, 17, 2, 2, 0, 0, 0, 0.3f},
      {"sai collapse", [&] { spawnFxSaiCollapse(m, 100, 200, 3); }, 3, 0, -1, 6, 4, 4, 0, 0, 0, 0.5f},
      {"sai collapse of no picture", [&] { spawnFxSaiCollapse(m, 100, 200, 8); }, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"sai glow", [&] { spawnFxSaiGlow(m, 100, 200, 3, 1); }, 1, 0, 6, 6, 4, 4, 0, 0, 0, 0},
      {"sai glow style 0", [&] { spawnFxSaiGlow(m, 100, 200, 3, 0); }, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"sai glow of no picture", [&] { spawnFxSaiGlow(m, 100, 200, -1, 1); }, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"stinger", [&] { spawnFxStinger(m, 300, 200); }, 3, 0, 122, 122, 3, 3, 0, 0, 0, 10},
      {"deco burst", [&] { spawnFxDecoBurst(m, 1, 2); }, 7, 0, 26, 224, 0, 4, 0, 0, 0, 3.4f},
      {"fountain", [&] { spawnFxFountain(m, 1, 2, 0xFF, 0xFF00); }, 18, 0, 6, 33, 5, 5, 0, 0, 0, 0},
      {"smoke column", [&] { spawnFxSmokeColumn(m, 1, 2, 0); }, 4, 0, 17, 17, 0, 0, 0, 0, 0, 0},
      {"item glint", [&] { spawnFxItemGlint(m, 1, 2, 5, 99); }, 1, 0, 50, 50, 0, 0, 0, 0, 0, 0},
      // The emitters' particles.
      {"emitter puff", [&] { spawnFxEmitterPuff(m, 1, 2); }, 1, 0, 7, 7, 4, 4, 0, 0, 0, 0},
      {"yellow flame", [&] { spawnFxEmitterFlameYellow(m, 1, 2); }, 1, 0, 50, 50, 4, 4, 0, 0, 0, 0},
      {"white flame", [&] { spawnFxEmitterFlameWhite(m, 1, 2); }, 1, 0, 50, 50, 4, 4, 0, 0, 0, 0},
      {"flake", [&] { spawnFxEmitterFlake(m, 1, 2); }, 1, 0, 64, 64, 4, 4, 0, 0, 0, 0},
      {"emitter glow", [&] { spawnFxEmitterGlow(m, 1, 2, 5, 2); }, 1, 0, 49, 49, 4, 4, 0, 0, 0, 0},
      {"firefly", [&] { spawnFxFirefly(m, 100, 2); }, 1, 0, 21, 21, 0, 0, 0, 0, 0, 0.99f},
      {"cloud", [&] { spawnFxEmitterCloud(m, 1, 2); }, 1, 0, 51, 51, 0, 0, 0, 0, 0, 0.49f},
      {"olive glow", [&] { spawnFxGlowOlive(m, 1, 2); }, 1, 0, 29, 29, 3, 3, 0, 0, 0, 0},
      {"misc pair", [&] { spawnFxMiscPair(m, 1, 2); }, 2, 0, 72, 73, 0, 0, 0, 0, 0, 1.49f},
      {"fire spark", [&] { spawnFxFireSpark(m, 1, 2); }, 1, 0, -1, -1, 0, 0, 0, 0, 0, 0},
      {"emitter spark", [&] { spawnFxEmitterSpark(m, 1, 2); }, 1, 0, 65, 65, 4, 4, 0, 0, 0, 0},
      {"mote", [&] { spawnFxEmitterMote(m, 1, 2, 1, 2, 3, 4, 0); }, 1, 0, 52, 52, 2, 2, 0, 0, 0, 0.49f},
      {"small mote", [&] { spawnFxEmitterMoteSmall(m, 1, 2, 0); }, 1, 0, 52, 52, 0, 0, 0, 0, 0, 0.49f},
      {"implode", [&] { spawnFxImplode(m, 100, 100, 30, 0); }, 1, 0, 50, 50, 4, 4, 0, 0, 0, 0},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    clearEffectManager(m);
    c.spawn();
    // An assertion rather than an expectation: with a wrong count, at(c.count - 1) below could
    // read beyond the records in use. It also ends the table at the first such row.
    ASSERT_EQ(m->count, c.count);
    // The zero rows stand for spawners that must refuse, such as ring burst set 5 or an unknown
    // picture; their other columns are placeholders.
    if (c.count == 0) continue;
    const effectRecord& first = at(0);
    const effectRecord& last = at(c.count - 1);
    EXPECT_EQ(first.kind, c.kind);
    EXPECT_EQ(imageOf(first), c.firstImage);
    EXPECT_EQ(imageOf(last), c.lastImage);
    EXPECT_EQ(first.layer, c.firstLayer);
    EXPECT_EQ(last.layer, c.lastLayer);
    EXPECT_EQ(first.bichoId, c.follows);
    EXPECT_EQ(first.mode, c.mode);
    // The start values lie far outside real delays, so the first record replaces both.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < m->count; i++) lo = std::min(lo, at(i).delay), hi = std::max(hi, at(i).delay);
    EXPECT_GE(lo, c.minDelay);
    // Delays built up from float steps may end slightly above the written limit, which the 1e-4
    // allows for.
    EXPECT_LE(hi, c.maxDelay + 1e-4f);
    // The upper bound alone would also accept a group whose delays were all 0. Groups of one or
    // two are left out because a lone random delay may really be 0.
    if (c.maxDelay > 0 && c.count > 2) EXPECT_GT(hi, 0) << "the group waits its delays";
  }
}

TEST_F(MagicRoomEffects, AurasReplaceTheirOwnAndContinueTheTurn) {
  // The creature has to be on show, since effects bound to a missing one end at the next update.
  replica(C, 100, 100);
  engineClock.total = 2;
  spawnFxBichoAura(m, C, -30, 0x40D040);
  engineClock.total = 3;
  // The second aura of the same creature takes the place of the first; the update below is what
  // leaves a single record in the pool.
  spawnFxBichoAura(m, C, -30, 0x40D040);
  update();
  ASSERT_EQ(m->count, 1) << "two auras leave one";
  // The turn runs at 90 degrees a second on the engine's total time: 3 s give 270, and one step of
  // 0.02 s adds 1.8. A new aura thus goes on where the old one stood instead of starting again at
  // 0.
  EXPECT_NEAR(at(0).angle, 270 + 90 * 0.02f, 1e-3f) << "the turn goes on from the clock";
  EXPECT_EQ(colourOf(at(0).sprite), 0x40D040u);
  spawnFxBichoAuraSpin(m, C, -30, 1);
  spawnFxBichoAuraSpin(m, C, -30, 1);
  update();
  // One aura and two spins: the spins replace neither the aura nor each other.
  EXPECT_EQ(m->count, 3) << "spins do not end the others";
}

TEST_F(MagicRoomEffects, ALocalBurstShowsOnlyHereAndItsStyleOneClearsTheGreenAtOnce) {
  spawnFxLocalBurst(m, 1, 2, 0, 99);
  EXPECT_EQ(m->count, 0) << "another player's id";
  // A glint before the burst and a twinkle after it frame the green pieces, so the removal can be
  // seen to spare its neighbours on both sides.
  spawnFxGlint(m, 5, 5);
  spawnFxLocalBurst(m, 1, 2, 2, 4242);
  spawnFxTwinkle(m, 6, 6);
  // One glint, seven burst records and one twinkle.
  ASSERT_EQ(m->count, 9);
  spawnFxLocalBurst(m, 1, 2, 1, 4242);
  // Style 1 takes out the seven green pieces and adds three rings: 9 - 7 + 3 = 5. No update runs
  // in between, so the spawner itself does the removing.
  ASSERT_EQ(m->count, 2 + 3) << "the green pieces gone before their life ends";
  EXPECT_EQ(imageOf(at(0)), 50) << "the records behind moved up in order";
  EXPECT_EQ(imageOf(at(1)), 24);
  EXPECT_EQ(imageOf(at(2)), 26);
}

TEST_F(MagicRoomEffects, ALevelUpVanishesWithItsCreatureNeverDrawnAgain) {
  replica(C, 300, 300);
  spawnFxLevelUp(m, C);
  update(10);
  EXPECT_GT(drawn(0), 0);
  // The creature leaves the room display while the effect's records remain. From here they have no
  // position to follow and must not be drawn at a stale one.
  theRoomDisplay.bichos.count = 0;
  update();
  // The update ends what has already started. Records still waiting on their delay stay in the
  // pool for the loop below.
  for (int i = 0; i < m->count; i++) EXPECT_GT(at(i).delay, 0) << "every started record ended";
  int frames = 0;
  // The longest delay is 2.38 s, at most 119 steps of 0.02 s, so 200 frames are plenty; the limit
  // stops the loop if a record should stay for ever.
  while (m->count > 0 && frames++ < 200) {
    // Drawing comes before the update, so the state left by each step is looked at, including the
    // one in which a delay has just run out.
    EXPECT_EQ(drawn(0), 0);
    update();
  }
  EXPECT_EQ(m->count, 0) << "the waiting ones end as their delays run out";
}

TEST_F(MagicRoomEffects, EdgesOfTheMagicRecipes) {
  // The variant that returns its record answers null for size 0, so a caller has to check before
  // changing the record.
  EXPECT_EQ(spawnFxImageFlashAt(m, 1, 2, 0, 0.5f, 0, 0, 0), nullptr);
  spawnFxImageFlash(m, 1, 2, 0, 0);
  EXPECT_EQ(m->count, 0) << "an image flash of size 0";

  spawnFxSparkFall(m, 400, 100);
  spawnFxSparkFall(m, 401, 100);
  // Neighbouring positions 400 and 401 fall to opposite sides. The acceleration has the opposite
  // sign to the speed in both, which bends each spark back.
  EXPECT_EQ(at(0).vx, -1);
  EXPECT_EQ(at(1).vx, 1);
  EXPECT_GT(at(0).ax, 0);
  EXPECT_LT(at(1).ax, 0) << "mirror images";

  // Width 0 would leave a random spread with an empty range, and a negative width would turn it
  // round. Both must still give eight orbs.
  for (int width : {0, -50}) {
    clearEffectManager(m);
    spawnFxOrbRow(m, 200, 50, width);
    ASSERT_EQ(m->count, 8);
    for (int i = 0; i < 8; i++) {
      if (width == 0) EXPECT_EQ(at(i).x, 200);
      // A width of 50 reaches 25 to each side of x = 200, so the orbs lie from 175 up to but not
      // including 225.
      EXPECT_GE(at(i).x, 175);
      EXPECT_LT(at(i).x, 225) << "a negative width counts as its size";
    }
  }

  // The wide slash: nothing for direction 0, one step of 20 px toward the sign, at most 64.
  const struct {
    int limit, start, direction, records;
  } slashes[] = {{0, 500, 0, 0}, {100, 500, 1, 19}, {900, 500, -1, 19}, {-10000, 500, 1, FX_SLASH_WIDE_MAX},
                 {10000, 500, -1, FX_SLASH_WIDE_MAX}, {INT_MAX, INT_MIN, INT_MIN, FX_SLASH_WIDE_MAX}};
  for (const auto& c : slashes) {
    SCOPED_TRACE(c.direction);
    clearEffectManager(m);
    spawnFxSlashSweepWide(m, c.limit, c.start, 300, c.direction, 0xFF8040);
    ASSERT_EQ(m->count, c.records);
    // The checks below compare with x = 500 and need a second record, so the empty row and the row
    // starting at INT_MIN stop here.
    if (c.records < 2 || c.start != 500) continue;
    float d = c.direction > 0 ? 1 : -1;
    EXPECT_EQ(at(0).x, 500 - 40 * d);
    // The second slash lies 20 px further on and is drawn at 0.9 of the first one's colour, so the
    // sweep darkens along its way.
    EXPECT_EQ(at(1).x - at(0).x, -20 * d);
    EXPECT_EQ(at(1).colorFrom, scaleColor(0xFF8040, 0.9f));
    EXPECT_EQ(at(0).sprite.flipX, c.direction < 0 ? 1 : 0);
  }
}

TEST_F(MagicRoomEffects, EdgesOfTheRoomRecipes) {
  // Confetti at speeds 0 and 1 and at the speed with no 32-bit magnitude.
  for (int speed : {0, 1, -1, INT_MIN}) {
    SCOPED_TRACE(speed);
    clearEffectManager(m);
    spawnFxConfetti(m, 1, 2, 1, speed);
    ASSERT_EQ(m->count, 12);
    for (int i = 0; i < 12; i++) {
      if (speed == 0) EXPECT_EQ(at(i).vx, 0);
      // Speeds 1 and -1 share one range, since the size of the speed counts and not its sign.
      if (speed == 1 || speed == -1) {
        EXPECT_GE(at(i).vx, 0.1f);
        EXPECT_LT(at(i).vx, 2.1f) << "the random term of an empty range is 0";
      }
      EXPECT_TRUE(std::isfinite(at(i).vx));
      // With an acceleration of -vx the sideways speed would reach 0 after one second, whatever it
      // was at the start.
      EXPECT_EQ(at(i).ax, -at(i).vx);
    }
  }

  // A second script flash ends the first's image at once; its puffs stay.
  clearEffectManager(m);
  spawnFxScriptFlash(m, 100, 200, 0);
  spawnFxScriptFlash(m, 300, 200, 1);
  // The first image is ended by setting its life to 0, and its record keeps its slot until the
  // next update. The indexes therefore still hold here: 0 is the first image and 5 is the second.
  EXPECT_EQ(at(0).life, 0);
  EXPECT_GT(at(1).life, 0);
  EXPECT_GT(at(5).life, 0);
  update();
  // Ten records, less the one image that ended.
  EXPECT_EQ(m->count, 9);

  // Dirt of style 0: the clods bounce on the line y at three quarters of their speed.
  clearEffectManager(m);
  spawnFxDirt(m, 100, 300, 0);
  ASSERT_EQ(m->count, 7);
  // The reference is to a place in the pool. Record 0 is the dirt's brown puff, and the clods come
  // after it.
  effectRecord& clod = at(1);
  EXPECT_EQ(clod.mode, FX_MODE_BOUNCE);
  EXPECT_EQ(clod.floorY, 300);
  EXPECT_EQ(colourOf(at(0).sprite), 0x401C07u);
  bool bounced = false;
  for (int f = 0; f < 200 && !bounced; f++) {
    // The speed is kept from before the step because the update first adds gravity and then
    // reflects: a clod at 5 reaches 5 + 40 * 0.02 = 5.8 and leaves the floor at -0.75 * 5.8 =
    // -4.35.
    float before = clod.vy;
    update();
    if (before > 0 && clod.vy < 0) {
      bounced = true;
      EXPECT_NEAR(clod.vy, -0.75f * (before + 40 * 0.02f), 1e-3f);
      EXPECT_EQ(clod.y, 300);
    }
  }
  // Without this check, a clod that never reached the floor would pass the test unnoticed.
  EXPECT_TRUE(bounced);

  // Sais whose picture the sais lack, and colour sets outside the table, make nothing.
  clearEffectManager(m);
  // The extremes of the 32-bit range have to be refused by a check on the picture index before it
  // is used to reach an image.
  spawnFxSaiCollapse(m, 10, 20, INT_MAX);
  spawnFxSaiGlow(m, 10, 20, INT_MIN, 1);
  spawnFxRingBurst(m, 1, 2, 99);
  EXPECT_EQ(m->count, 0);

  // The sai collapse: the black gap, the fold, then the grey copy fading from 0.5 s for 1 s.
  spawnFxSaiCollapse(m, 100, 200, 3);
  ASSERT_EQ(m->count, 3);
  EXPECT_EQ(colourOf(at(0).sprite), 0u);
  EXPECT_EQ(at(0).x, 84);
  EXPECT_EQ(at(1).x, 82);
  EXPECT_EQ(at(1).scaleXTo, 0.2f);
  EXPECT_EQ(at(2).delay, 0.5f);
  EXPECT_EQ(at(2).totalLife, 1);
  EXPECT_EQ(at(2).colorFrom, 0x808080u);
  EXPECT_EQ(at(2).alphaTo, 1);
}

TEST_F(MagicRoomEffects, SoundsAndLights) {
  // 0 and 6 lie just outside the styles 1 to 5; they make no records and must not leave a sound
  // behind either.
  for (int style : {0, 6}) {
    sounds.clear();
    spawnFxDebris(m, 2, 3, style);
    EXPECT_TRUE(sounds.empty()) << "debris style " << style << " plays nothing";
  }
  // Styles 1 and 2 take cell numbers, so 2 and 3 become the point (120, 280). Styles 3 to 5 take
  // pixels: style 3 moves x by -48, style 4 by +48, and style 5 lifts y by 25.
  const struct {
    int style, a, b, x, y;
  } debris[] = {{1, 2, 3, 120, 280}, {2, 2, 3, 120, 280}, {3, 200, 300, 152, 300}, {4, 200, 300, 248, 300},
                {5, 200, 300, 200, 275}};
  for (const auto& c : debris) {
    SCOPED_TRACE(c.style);
    clearEffectManager(m);
    sounds.clear();
    spawnFxDebris(m, c.a, c.b, c.style);
    const soundCall* s = soundOf(8);
    ASSERT_NE(s, nullptr) << "spell_arcaneWave";
    EXPECT_EQ(s->x, c.x);
    EXPECT_EQ(s->y, c.y);
    // Debris adds its light after the pieces, so it is the last record. The sai break below adds
    // it first.
    const effectRecord& light = at(m->count - 1);
    EXPECT_EQ(light.kind, FX_KIND_LIGHT);
    EXPECT_EQ(light.x, c.x);
    EXPECT_EQ(light.y, c.y);
    EXPECT_EQ(light.radius, 200);
    EXPECT_EQ(light.lightColor, 0xFFFFFFu);
  }
  clearEffectManager(m);
  sounds.clear();
  spawnFxSaiBreak(m, 2, 3, 1);
  ASSERT_NE(soundOf(8), nullptr);
  EXPECT_EQ(soundOf(8)->y, 288);
  EXPECT_EQ(at(0).kind, FX_KIND_LIGHT);
  // The light sits 16 px below the point where the sound plays: 304 against 288.
  EXPECT_EQ(at(0).y, 304);
  EXPECT_EQ(at(0).radius, 100);

  // The pool is left as it is, since the door is judged by its sound alone.
  sounds.clear();
  spawnFxSaiBreak(m, 2, 3, 0);
  ASSERT_NE(soundOf(9), nullptr) << "open_sectorDoor.ogg";
  EXPECT_EQ(soundOf(9)->x, 120);
  EXPECT_EQ(soundOf(9)->y, 288);
  EXPECT_EQ(soundOf(9)->range, 300);

  sounds.clear();
  spawnFxStinger(m, 300, 200);
  // An assertion, because the lines below read the first entry directly. The music call has to
  // come before the positioned sound.
  ASSERT_GE(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].kind, SOUND_CALL_MUSIC);
  EXPECT_EQ(sounds[0].id, -2);
  EXPECT_EQ(sounds[0].priority, 8);
  ASSERT_NE(soundOf(13), nullptr) << "fx_cortina";
  EXPECT_EQ(soundOf(13)->x, 300);
}

// A layer of -1 lets the ember take its layer from the manager's drawPass, so its place among the
// layers depends on the pass running when it is spawned.
TEST_F(MagicRoomEffects, TheEmbersLayerFollowsTheDrawingPass) {
  const struct {
    int32_t pass, layer;
  } cases[] = {{0, 4}, {1, 4}, {2, 3}, {3, 5}};
  for (const auto& c : cases) {
    clearEffectManager(m);
    m->drawPass = c.pass;
    ASSERT_NE(spawnFxEmber(m, 10, 20, -1), nullptr);
    EXPECT_EQ(at(0).layer, c.layer) << "pass " << c.pass;
    // An ember with a layer of its own ignores the pass; it is read through the returned pointer
    // because it is the second record.
    EXPECT_EQ(spawnFxEmber(m, 10, 20, 2)->layer, 2) << "a layer given stays";
  }
  // The pool belongs to the room display and outlives this test, so the pass is set back to 0.
  m->drawPass = 0;
  // Without a manager there is nowhere to put the ember, and the caller gets null.
  EXPECT_EQ(spawnFxEmber(nullptr, 1, 2, -1), nullptr);
}

}  // namespace
