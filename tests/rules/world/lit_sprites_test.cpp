// Lit sprites: the light model at a point, the lighting modes as the captured sprites show
// them, tint, highlight, measuring, and the silhouettes of the silhouette pass.
#include <cmath>

#include "tests/rules/world/lighting_fixture.h"

namespace {

struct LitSprites : LightFixture {
  void SetUp() override {
    LightFixture::SetUp();
    images.size(1, 2, 2);
    images.size(2, 1, 40);
    images.size(3, 40, 40);
  }
  // The centre sample of a 2 x 2 sprite centred on (x, y).
  uint32_t centreColour(float x, float y, uint32_t own = 0xFFFFFF) {
    t_sprite s = sprite(x - 1, y - 1, 1);
    s.setColor(own);
    if (captured([&] { drawSpriteLit(lm.get(), s, LIT_CENTRE); }) != 1) return 0xDEAD;
    return cornerColour(shot(), 0);
  }
};

TEST_F(LitSprites, TheLightModel) {
  setRegion(40, 62, 2);
  struct {
    const char* what;
    float lx;
    uint32_t colour;
    float px;
    uint32_t own, want;
  } cases[] = {
      {"white light, radius 100, 50 px away", 400, 0xFFFFFF, 450, 0xFFFFFF, 0xBFBFBF},
      {"80 px away: the ambient blue loses", 400, 0xFFFFFF, 480, 0xFFFFFF, 0x5B5B5B},
      {"an ember's light at its own point weighs 0.9", 400, 0xF85500, 400, 0xFFFFFF, 0xDF4C00},
      {"out of reach: the ambient colour", 400, 0xFFFFFF, 520, 0xFFFFFF, 0x000080},
      {"no light in the point's region", 700, 0xFFFFFF, 400, 0xFFFFFF, 0x000080},
      {"a coloured sprite is multiplied by its light", 400, 0xFFFFFF, 450, 0x808080, 0x5F5F5F},
  };
  for (const auto& c : cases) {
    lightFrame([&] { add(c.lx, 300, 2, 100, c.colour); });
    EXPECT_EQ(centreColour(c.px, 300, c.own), c.want) << c.what;
  }
  lightFrame([&] { add(400, 300, 2, 100); });
  lm->fullBright = 1;
  EXPECT_EQ(centreColour(450, 300), 0xFFFFFFu) << "full light";
  EXPECT_EQ(getLightAt(lm.get(), 900, 300, 0), 0xFFFFFFu);
  lm->fullBright = 0;

  // A room without static light has a black ambient; getLightAt is black where no light is.
  theRoomDisplay.valid = 1;
  theRoomDisplay.x = 6;
  theRoomDisplay.y = 7;
  theRoomDisplay.z = 0;
  theWorldMap.rooms[roomIndex(6, 7, 0)].noStaticLight = 1;
  lightFrame([&] { add(700, 300, 2, 100); });
  EXPECT_EQ(centreColour(400, 300), 0u);
  EXPECT_EQ(getLightAt(lm.get(), 400, 300, 0) & 0xFFFFFF, 0u);
  theWorldMap.rooms[roomIndex(6, 7, 0)].noStaticLight = 0;
  theRoomDisplay.valid = 0;
}

TEST_F(LitSprites, GetLightAtFixesAPixelsColourForTheFrame) {
  lightFrame([&] { add(400, 300, 2, 100); });
  EXPECT_EQ(getLightAt(lm.get(), 450, 300, 0) & 0xFFFFFF, 0xBFBFBFu);
  EXPECT_EQ(getLightAt(lm.get(), 600, 300, 0) & 0xFFFFFF, 0u) << "no ambient for getLightAt";
  EXPECT_EQ(getLightAt(lm.get(), 450, 301, 1) & 0xFFFFFF, 0xBFBFBFu) << "kind 1 takes lights left of x";
  EXPECT_EQ(getLightAt(lm.get(), 350, 302, 1) & 0xFFFFFF, 0u) << "kind 1 ignores lights right of x";
  EXPECT_EQ(getLightAt(lm.get(), 350, 303, 2) & 0xFFFFFF, 0xBFBFBFu) << "kind 2 takes lights right of x";
  EXPECT_EQ(getLightAt(lm.get(), 450, 304, 2) & 0xFFFFFF, 0u) << "kind 2 ignores lights left of x";
  // The sprite's top-left corner sits on the pixel asked first: it keeps getLightAt's black
  // instead of the ambient blue that its other corners get.
  t_sprite s = sprite(600, 300, 3);
  ASSERT_EQ(captured([&] { drawSpriteLit(lm.get(), s, LIT_CORNERS); }), 1);
  EXPECT_EQ(cornerColour(shot(), 0), 0u);
  EXPECT_EQ(cornerColour(shot(), 1), 0x000080u);
}

TEST_F(LitSprites, SideKindsRampAcrossTheSprite) {
  // Mode 3 (a column seen from the front): a light just right of the left corner lights the
  // left corners almost fully whatever its distance, the right corners not at all.
  lightFrame([&] { add(401, 300, 2, 200); });
  t_sprite s = sprite(400, 300, 3);
  ASSERT_EQ(captured([&] { drawSpriteLit(lm.get(), s, LIT_ROUND_FRONT); }), 1);
  EXPECT_EQ(cornerColour(shot(), 0), 0xF2F2F2u);
  EXPECT_EQ(cornerColour(shot(), 3), 0xF2F2F2u);
  EXPECT_EQ(cornerColour(shot(), 1), 0u) << "no ambient light in the round modes";
  EXPECT_EQ(cornerColour(shot(), 2), 0u);
  // Mode 2 (a barrel from behind): the right corner fades over the sprite's right half.
  ASSERT_EQ(captured([&] { drawSpriteLit(lm.get(), s, LIT_ROUND_BACK); }), 1);
  EXPECT_EQ(cornerColour(shot(), 0), 0xFEFEFEu);
  EXPECT_EQ(cornerColour(shot(), 1), 0x0C0C0Cu);
  // A sprite 1 px wide has no half to ramp over: the side light gives it nothing.
  t_sprite thin = sprite(400, 300, 2);
  ASSERT_EQ(captured([&] { drawSpriteLit(lm.get(), thin, LIT_ROUND_BACK); }), 1);
  EXPECT_EQ(cornerColour(shot(), 0), 0u);
  for (int k = 0; k < 4; k++) EXPECT_FALSE(std::isnan(shot().colorR[k])) << k;
}

TEST_F(LitSprites, ModesTintHighlightAndMeasuring) {
  lightFrame([&] { add(380, 300, 2, 100); });
  t_sprite s = sprite(380, 260);  // 20 x 40: its bottom-left corner on the light
  ASSERT_EQ(captured([&] { drawSpriteLit(lm.get(), s, LIT_BOTTOM); }), 1);
  EXPECT_EQ(cornerColour(shot(), 0), 0xFFFFFFu);
  EXPECT_EQ(cornerColour(shot(), 3), 0xFFFFFFu);
  EXPECT_EQ(cornerColour(shot(), 1), 0xF4F4F4u);
  EXPECT_EQ(cornerColour(shot(), 2), 0xF4F4F4u);
  EXPECT_EQ(cornerColour(s, 0), 0xFFFFFFu) << "the caller's sprite is given back unchanged";

  ASSERT_EQ(captured([&] { drawSpriteLit(lm.get(), s, LIT_CENTRE); }), 1);
  for (int k = 1; k < 4; k++) EXPECT_EQ(cornerColour(shot(), k), cornerColour(shot(), 0));

  ASSERT_EQ(captured([&] { drawSpriteLit(lm.get(), s, LIT_NONE); }), 1);
  EXPECT_EQ(cornerColour(shot(), 2), 0xFFFFFFu) << "mode 4 is unlit";

  t_sprite own = sprite(380, 260);
  own.setColor(0x336699);
  lm->creatureTransparency = 0.5f;
  ASSERT_EQ(captured([&] { drawSpriteLit(lm.get(), own, LIT_OWN_COLOURS); }), 1);
  EXPECT_EQ(cornerColour(shot(), 2), 0x336699u);
  EXPECT_FLOAT_EQ(shot().opacity[2], 0.5f) << "the room-wide transparency";
  lm->creatureTransparency = 1;
  EXPECT_EQ(captured([&] { drawSpriteLit(lm.get(), own, LIT_CORNERS); }), 0) << "fully transparent";
  lm->creatureTransparency = 0;

  lm->creatureTint = 0x112233;
  ASSERT_EQ(captured([&] { drawSpriteLit(lm.get(), s, LIT_CORNERS); }), 1);
  EXPECT_EQ(cornerColour(shot(), 1), 0x112233u);
  lm->creatureTint = 0;

  highlightPass = 1;
  ASSERT_EQ(captured([&] { drawSpriteLit(lm.get(), s, LIT_CORNERS); }), 1);
  highlightPass = 0;
  EXPECT_EQ(cornerColour(shot(), 2), 0xFFBBBBu);
  EXPECT_EQ(lm->lastColours[3], 0xFFBBBBu);

  lm->measure = 1;
  EXPECT_EQ(captured([&] { drawSpriteLit(lm.get(), s, LIT_BOTTOM); }), 0);
  lm->measure = 0;
  EXPECT_EQ(lm->lastColours[0], 0xFFFFFFu);
  EXPECT_EQ(lm->lastColours[1], 0xF4F4F4u);
  // The kept colours go to the next sprite.
  lm->reuseLight = 1;
  t_sprite far = sprite(900, 100);
  ASSERT_EQ(captured([&] { drawSpriteLit(lm.get(), far, LIT_CORNERS); }), 1);
  lm->reuseLight = 0;
  EXPECT_EQ(cornerColour(shot(), 1), 0xF4F4F4u);

  roomUpdatePass = 1;
  EXPECT_EQ(captured([&] { drawSpriteLit(lm.get(), s, LIT_CORNERS); }), 0) << "the update pass draws nothing";
  EXPECT_EQ(captured([&] { drawSpriteShadow(lm.get(), s); }), 0);
  roomUpdatePass = 0;
  silhouettePass = 1;
  EXPECT_EQ(captured([&] { drawSpriteShadow(lm.get(), s); }), 0) << "the silhouette pass draws silhouettes only";
  silhouettePass = 0;
}

TEST_F(LitSprites, SilhouettesLeanAwayFromTheNearestLights) {
  // The sprite (20 x 40 at (490, 300)) has its centre at (500, 320).
  auto silhouettes = [&](const std::function<void()>& lights) {
    lightFrame(lights);
    t_sprite s = sprite(490, 300);
    silhouettePass = 1;
    int n = captured([&] { drawSpriteLit(lm.get(), s, LIT_CORNERS); });
    silhouettePass = 0;
    return n;
  };
  t_sprite plain = sprite(490, 300);
  plain.updateVertices();

  // Two lights on the left at normalised distances 0.3 and 0.2: the nearer one counts.
  ASSERT_EQ(silhouettes([&] {
              add(470, 320, 2, 100);
              add(480, 320, 2, 100);
              add(600, 320, 2, 100);
            }),
            2);
  EXPECT_NEAR(lm->shadowTransparency[0], 0.4f, 1e-5f);
  EXPECT_NEAR(1 - shot(0).opacity[0], 0.4f, 1e-5f);
  EXPECT_EQ(cornerColour(shot(0), 0), 0u) << "a black silhouette";
  EXPECT_FLOAT_EQ(lm->shadowSkew[0], 40.0f) << "skew 40 at scale 1";
  EXPECT_FLOAT_EQ(shot(0).cornerX[1], plain.cornerX[1] + 40);
  EXPECT_FLOAT_EQ(shot(0).cornerX[0], plain.cornerX[0]);
  EXPECT_FLOAT_EQ(shot(1).cornerX[3], plain.cornerX[3] - 40) << "the right light leans it left";
  EXPECT_EQ(lm->shadowOn[1], 1);

  // Every light on one side: a light silhouette of 0.2.
  ASSERT_EQ(silhouettes([&] { add(470, 320, 2, 100); }), 1);
  EXPECT_NEAR(lm->shadowTransparency[0], 0.2f, 1e-5f);
  EXPECT_EQ(lm->shadowOn[1], 0);

  // A light right at the centre's x casts none; a light marked noShadow is ignored.
  EXPECT_EQ(silhouettes([&] { add(500, 320, 2, 100); }), 0);
  EXPECT_EQ(lm->shadowsDone, 1);
  EXPECT_EQ(silhouettes([&] { add(470, 320, 2, 100)->noShadow = 1; }), 0);

  // Reusing shadows copies the last pair onto the next sprite.
  ASSERT_EQ(silhouettes([&] {
              add(470, 320, 2, 100);
              add(600, 320, 2, 100);
            }),
            2);
  lm->reuseShadow = 1;
  t_sprite part = sprite(200, 100);
  part.updateVertices();
  silhouettePass = 1;
  ASSERT_EQ(captured([&] { drawSpriteLit(lm.get(), part, LIT_CORNERS); }), 2);
  silhouettePass = 0;
  lm->reuseShadow = 0;
  EXPECT_NEAR(1 - shot(0).opacity[0], lm->shadowTransparency[0], 1e-5f);
  EXPECT_FLOAT_EQ(shot(0).cornerX[2], part.cornerX[2] + lm->shadowSkew[0]);
  EXPECT_FLOAT_EQ(shot(1).cornerX[0], part.cornerX[0] - lm->shadowSkew[1]);
}

TEST_F(LitSprites, SpriteShadowAppliesOnlyTheRoomTransparency) {
  t_sprite opaque = sprite(100, 100), half = sprite(100, 100);
  ASSERT_EQ(captured([&] { drawSpriteShadow(lm.get(), opaque); }), 1);
  EXPECT_EQ(shot().opacity[0], 1.0f) << "without a room transparency an opaque sprite is put as it is";
  lm->creatureTransparency = 0.5f;
  half.setAlpha(0.5f);
  ASSERT_EQ(captured([&] { drawSpriteShadow(lm.get(), opaque); }), 1);
  EXPECT_NEAR(shot().opacity[3], 0.5f, 1e-5f) << "an opaque sprite fades with the room transparency";
  ASSERT_EQ(captured([&] { drawSpriteShadow(lm.get(), half); }), 1);
  EXPECT_NEAR(1 - shot().opacity[2], 0.75f, 1e-5f);
  lm->creatureTransparency = 1;
  EXPECT_EQ(captured([&] { drawSpriteShadow(lm.get(), half); }), 0);
}

}  // namespace
