// Floating numbers, texts and the match banner: places, motions, colours and texts, the easy
// step, the glyph limits.
#include <climits>
#include <cmath>
#include <string>

#include "engine/text/dictio.h"
#include "game/rules/characters/save_slots.h"
#include "game/view/effects/floating_texts.h"
#include "tests/view/effects/effects_fixture.h"

namespace {

// Adds the common dictionary to what the fixture keeps: the tests put their own strings in its
// lines, and TearDown puts back the count and the first three lines before the base class restores
// the rest.
struct FloatingTexts : EffectsTest {
  qv_dictio& common = languageDictios[DICTIO_COMMON];
  uint32_t savedCount = common.count;
  wchar* savedLines[3] = {common.lines[0], common.lines[1], common.lines[2]};
  void TearDown() override {
    easyDamage = 0;
    common.count = savedCount;
    for (int i = 0; i < 3; i++) common.lines[i] = savedLines[i];
    EffectsTest::TearDown();
  }
};

// Turns the first corner's colour from floats back into 0xRRGGBB. Rounding matters: a byte divided
// by 255 and multiplied again may land just under its value, and a plain cast would then lose one.
uint32_t colourOf(const t_sprite& s) {
  auto byte = [](float v) { return uint32_t(std::lround(v * 255)); };
  return byte(s.colorR[0]) << 16 | byte(s.colorG[0]) << 8 | byte(s.colorB[0]);
}

TEST_F(FloatingTexts, NumbersAtOnePointTakeTheFreePlacesInTurn) {
  // Offsets of the first three places from the asked point: the point itself, 16 px below it, then
  // 24 px right and 6 px down.
  const float px[3] = {0, 0, 24}, py[3] = {0, 16, 6};
  for (int k = 0; k < 3; k++) {
    spawnFxFloatingNumber(m, 100, 100, 5, 5, 1, 0);
    ASSERT_EQ(m->count, k + 1);
    const effectRecord& r = at(k);
    EXPECT_FLOAT_EQ(r.y, 100 + py[k]) << "number " << k;
    EXPECT_NEAR(r.x, 100 + px[k], 2) << "number " << k;
    // One step of 0.02 s leaves the earlier numbers alive, so their places stay taken for the next
    // one.
    update();
  }
  // Every place covered: the last one.
  clearEffectManager(m);
  for (int k = 0; k < 8; k++) spawnFxFloatingNumber(m, 100, 100, 5, 5, 1, 0);
  // The eighth number finds no free place and lands 16 px above the point: 100 - 16 = 84.
  EXPECT_FLOAT_EQ(at(7).y, 84);
}

TEST_F(FloatingTexts, TheRatioOfValueToStepPicksTheMotion) {
  const struct {
    int32_t value, step, style;
    float life, vy, ay, scale;
  } rows[] = {
      {3, 10, 1, 0.8f, 0, 4, 0.35f},    // below its step: sinks slowly
      {10, 10, 1, 1, -4, 2, 0.35f},     // equal: rises gently
      {30, 10, 1, 0.6f, -14, 26, 0.45f},  // twice or more: jumps
      {3, 10, 5, 1.5f, -8, 4, 0.45f},   // experience: its own jump
      {30, 10, 6, 1, -4, 2, 0.35f},     // style 6 always rises gently
      {7, 0, 3, 1, -4, 2, 0.35f},       // no step: the value is its step
  };
  for (const auto& c : rows) {
    // Value and style in one number name the failing row: value 30 in style 6 shows as 3006.
    SCOPED_TRACE(c.value * 100 + c.style);
    clearEffectManager(m);
    spawnFxFloatingNumber(m, 100, 100, c.value, c.step, c.style, 0.25f);
    // A number gives a record for each glyph, so 30 makes two; the motion is read from the first.
    ASSERT_GE(m->count, 1);
    const effectRecord& r = at(0);
    EXPECT_FLOAT_EQ(r.life, c.life);
    EXPECT_FLOAT_EQ(r.vy, c.vy);
    EXPECT_FLOAT_EQ(r.ay, c.ay);
    EXPECT_FLOAT_EQ(r.scaleXTo, c.scale);
    EXPECT_EQ(r.layer, -1);
    EXPECT_FLOAT_EQ(r.delay, 0.25f);
  }
  // The digits of a jump spread, those of a gentle rise close up.
  clearEffectManager(m);
  spawnFxFloatingNumber(m, 100, 100, 30, 10, 1, 0);
  // 30 over a step of 10 jumps while 30 over 30 rises gently. The text is the same, so the 3 px
  // between the two gaps comes from the motion alone.
  float spread = at(1).x - at(0).x;
  clearEffectManager(m);
  spawnFxFloatingNumber(m, 100, 100, 30, 30, 1, 0);
  EXPECT_FLOAT_EQ(spread - (at(1).x - at(0).x), 3);
}

TEST_F(FloatingTexts, StylesGiveTheColourAndTheSign) {
  spawnFxFloatingNumber(m, 100, 100, 7, 7, 2, 0);
  ASSERT_EQ(m->count, 2) << "+7";
  // Glyphs start at character 32: '+' is 43 and gives image 11, '7' is 55 and gives image 23.
  EXPECT_EQ(imageOf(at(0)), '+' - 32);
  EXPECT_EQ(imageOf(at(1)), '7' - 32);
  EXPECT_EQ(colourOf(at(0).sprite), 0x00FF00u);
  clearEffectManager(m);
  spawnFxFloatingNumber(m, 100, 100, 7, 7, 1, 0);
  ASSERT_EQ(m->count, 1);
  EXPECT_EQ(imageOf(at(0)), '7' - 32);
  EXPECT_EQ(colourOf(at(0).sprite), 0xFF0000u);
  clearEffectManager(m);
  spawnFxFloatingNumber(m, 100, 100, 0, 7, 1, 0);
  EXPECT_EQ(m->count, 0) << "nothing for 0";
}

// With easyDamage the step 10 counts as 7 for style 1. 15 / 10 = 1.5 stays below the factor 2 that
// makes a number jump, while 15 / 7 = 2.14 passes it.
TEST_F(FloatingTexts, EasyDamageShortensTheStepOfTheDamageStyle) {
  spawnFxFloatingNumber(m, 100, 100, 15, 10, 1, 0);
  EXPECT_FLOAT_EQ(at(0).vy, -4) << "15 / 10 rises";
  clearEffectManager(m);
  easyDamage = 1;
  spawnFxFloatingNumber(m, 100, 100, 15, 10, 1, 0);
  EXPECT_FLOAT_EQ(at(0).vy, -14) << "15 / 7 jumps";
  clearEffectManager(m);
  spawnFxFloatingNumber(m, 100, 100, 15, 10, 3, 0);
  EXPECT_FLOAT_EQ(at(0).vy, -4) << "other styles keep their step";
}

TEST_F(FloatingTexts, ANumberKeepsToItsEightGlyphs) {
  // INT_MIN is the hard case: its magnitude does not fit in 32 bits, and dividing it by -1
  // overflows, which stops the program on x86.
  spawnFxFloatingNumber(m, 100, 100, INT_MIN, -1, 1, 0);
  EXPECT_EQ(m->count, FX_NUMBER_GLYPHS) << "the largest that fits, no trap";
  clearEffectManager(m);
  // Nine digits and the plus sign would need ten glyphs.
  spawnFxFloatingNumber(m, 100, 100, 123456789, 1, 2, 0);
  EXPECT_EQ(m->count, FX_NUMBER_GLYPHS);
}

TEST_F(FloatingTexts, TextsUpToThirtyOneCharactersRise) {
  qv_dictio& d = common;
  // The dictionary keeps bare pointers to these characters, so the strings are static and outlive
  // the calls that read them.
  static std::u16string longest(31, u'a'), tooLong(32, u'a');
  d.count = 3;
  d.lines[1] = longest.data();
  d.lines[2] = tooLong.data();
  spawnFxFloatingText(m, 1, 200, 100, 0x123456);
  EXPECT_EQ(m->count, 31);
  EXPECT_FLOAT_EQ(at(0).vy, -10);
  EXPECT_FLOAT_EQ(at(0).life, 1.2f);
  EXPECT_EQ(at(0).layer, -1);
  EXPECT_EQ(colourOf(at(0).sprite), 0x123456u);
  clearEffectManager(m);
  spawnFxFloatingText(m, 2, 200, 100, 0x123456);
  // A text of 32 characters is refused whole, not cut to 31.
  EXPECT_EQ(m->count, 0);
}

TEST_F(FloatingTexts, TheBannerOfAWonMatch) {
  spawnFxMatchBanner(m, 0);
  ASSERT_EQ(m->count, 4);
  EXPECT_EQ(imageOf(at(0)), 187);
  EXPECT_FLOAT_EQ(at(0).x, 400);
  EXPECT_FLOAT_EQ(at(0).y, 250);
  // Record 2 begins the second picture. The argument 0 gives image 188 at x = 600; the argument 1
  // below gives image 189 at x = 640.
  EXPECT_EQ(imageOf(at(2)), 188);
  EXPECT_FLOAT_EQ(at(2).x, 600);
  EXPECT_FLOAT_EQ(at(2).y, 350);
  EXPECT_FLOAT_EQ(at(3).delay, 0.74f);
  EXPECT_EQ(at(0).colorFrom, 0xCB7300u);
  clearEffectManager(m);
  spawnFxMatchBanner(m, 1);
  EXPECT_EQ(imageOf(at(2)), 189);
  EXPECT_FLOAT_EQ(at(2).x, 640);
  clearEffectManager(m);
  spawnFxMiscFloat190(m, 5, 6);
  ASSERT_EQ(m->count, 1);
  EXPECT_EQ(imageOf(at(0)), 190);
}

}  // namespace
