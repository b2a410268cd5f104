// The HUD's status bar: its blocks by view width, the ping, the portrait, the own bars with
// their easing, the other players' life boxes and the corner buttons.
#include <cmath>
#include <string>

#include "engine/render/idb.h"
#include "game/session/hud/hud_status_bar.h"
#include "tests/session/hud/hud_fixture.h"

namespace {

TEST(StatusBarLayout, BlocksAtTheWidthOfA1024Window) {
  gameMode = 0;
  statusBarLayout l;
  layoutStatusBar(945.23f, 1, &l);
  EXPECT_EQ(l.p0, 51);
  EXPECT_EQ(l.p1, 93);
  EXPECT_EQ(l.p2, 143);
  EXPECT_EQ(l.p3, 367);
  EXPECT_EQ(l.p4, 367);
  EXPECT_EQ(l.p5, 403);
  EXPECT_EQ(l.p6, 545);
  EXPECT_EQ(l.r, 627);
  EXPECT_EQ(l.left - 36, 188);
  EXPECT_EQ(l.spacing, 0);
}

TEST(StatusBarLayout, SpareRoomWidensTheBlocksAndANarrowViewWidens) {
  gameMode = 0;
  statusBarLayout l;
  layoutStatusBar(1800, 1, &l);
  EXPECT_EQ(l.left, 140 + 330);
  EXPECT_EQ(l.bars, 100 + 165);
  EXPECT_EQ(l.spacing, 10);
  EXPECT_EQ(l.p0, 61);
  EXPECT_EQ(l.r, 1794 - 10 - 312);
  layoutStatusBar(1400, 1, &l);
  EXPECT_EQ(l.spacing, (1388 - 1305) / 10);
  // Too narrow: the view becomes as wide as the blocks.
  layoutStatusBar(700, 1, &l);
  EXPECT_EQ(l.spacing, 0);
  EXPECT_FLOAT_EQ(l.viewWidth, 805 + 12);
  // Every other player takes 52 units in multiplayer.
  gameMode = 1;
  layoutStatusBar(700, 3, &l);
  EXPECT_FLOAT_EQ(l.viewWidth, 805 + 104 + 12);
  EXPECT_EQ(l.p4, l.p3 + 104);
  gameMode = 0;
}

TEST(StatusBarPing, TextAndColourOfTheLag) {
  struct row {
    float lag;
    const char16_t* text;
    uint32_t colour;
  };
  const row rows[] = {{0.0f, u"0.00", 0x16B006},     {0.039f, u"0.03", 0x16B006}, {0.04f, u"0.04", 0xD4AC0E},
                      {0.05f, u"0.05", 0xD4AC0E},    {0.09f, u"0.09", 0xD4AC0E},  {0.1f, u"0.10", 0xD42A0E},
                      {1.25f, u"1.25", 0xD42A0E},    {-3.0f, u"0.00", 0x16B006},  {1e30f, u"99.99", 0xD42A0E},
                      {INFINITY, u"0.00", 0x16B006}, {NAN, u"0.00", 0x16B006}};
  for (const row& r : rows) {
    wchar text[16];
    uint32_t colour = 0;
    formatPing(r.lag, text, &colour);
    EXPECT_EQ(std::u16string(text), r.text) << r.lag;
    EXPECT_EQ(colour, r.colour) << r.lag;
  }
}

TEST(StatusBarPortrait, TheLaterRuleWins) {
  struct row {
    portraitInput in;
    int portrait;
    float scale;
  };
  const row rows[] = {
      {{0, 0, 0, 0, 0}, 26, 1},   {{1, 1, 35, 0, 0}, 36, 1},   {{1, 1, 42, 0, 0}, 46, 1},
      {{1, 1, 37, 0, 0}, 26, 1},  {{1, 0, 35, 0, 0}, 26, 1},   {{1, 1, 35, 48, 0}, 2, 0.27f},
      {{0, 0, 0, 50, 0}, 18, 0.27f}, {{0, 0, 0, 75, 0}, 52, 0.27f}, {{0, 0, 0, 1, 0}, 27, 1},
      {{1, 1, 36, 1, 0}, 38, 1},  {{0, 0, 0, 0, 1}, 47, 1},    {{0, 0, 0, 55, 1}, 47, 0.27f},
  };
  for (const row& r : rows) {
    float scale = 0;
    EXPECT_EQ(statusPortrait(r.in, &scale), r.portrait) << r.in.recordAvatar << " " << r.in.avatar;
    EXPECT_FLOAT_EQ(scale, r.scale) << r.in.recordAvatar << " " << r.in.avatar;
  }
  EXPECT_EQ(otherPlayerPortrait(0), 26);
  EXPECT_EQ(otherPlayerPortrait(39), 43);
  EXPECT_EQ(otherPlayerPortrait(5), -1);
}

TEST(StatusBarOthers, LifeBoxesStayInTheirBox) {
  EXPECT_EQ(otherPlayerLifeHeight(50, 100), 23);
  EXPECT_EQ(otherPlayerLifeHeight(160, 130), 46);  // a new character starts above its maximum
  EXPECT_EQ(otherPlayerLifeHeight(-5, 100), 0);
  EXPECT_EQ(otherPlayerLifeHeight(10, 0), 0);
  EXPECT_EQ(otherPlayerLifeHeight(2147483647, 1), 46);
}

struct StatusBar : HudTest {
  protaHead head{};
  void SetUp() override {
    HudTest::SetUp();
    loadResources();
    config.panelScale = 50 / 150.0f + 0.75f;
    placeLocalReplica();
    head.level = 1;
    head.experience = 50;
    head.nextLevelExperience = 100;
    setHead(head);
    head.lastSentHealth = 160;
    head.lastSentMaxHealth = 130;
    setHead(head);
  }
  void draw() {
    setHead(head);
    drawHudStatusBar(hud);
  }
};

TEST_F(StatusBar, TheLifeFillIsTheLifeOverTheMaximum) {
  draw();
  ASSERT_EQ(lastStatusBar.drawn, 1);
  EXPECT_FLOAT_EQ(lastStatusBar.barX, 175);
  EXPECT_FLOAT_EQ(lastStatusBar.barWidth, 188);
  // A life above the maximum (a new character's bonus) fills the whole 162 units past the bar's
  // 13-unit cap.
  EXPECT_FLOAT_EQ(lastStatusBar.lifeFillEnd, 175 + 13 + 162);
  EXPECT_FLOAT_EQ(lastStatusBar.xpFillEnd, 175 + 13 + 81);
  struct row {
    float life;
    int32_t maximum;
    float fill;
  };
  // Full life fills the bar whatever the maximum; half of it half the bar.
  const row rows[] = {{150, 150, 162}, {300, 300, 162}, {600, 600, 162}, {65, 130, 81}, {-4, 130, 0}};
  for (const row& r : rows) {
    statusBarReset();
    head.lastSentHealth = r.life;
    head.lastSentMaxHealth = r.maximum;
    draw();
    EXPECT_FLOAT_EQ(lastStatusBar.lifeFillEnd, 188 + r.fill) << r.life << " of " << r.maximum;
  }
}

TEST_F(StatusBar, ShownValuesEaseAndJump) {
  draw();  // the first frame's width is new: the bars jump, to the full bar (160 of 130)
  EXPECT_EQ(hud->lifeShown, 188 * 130);
  head.lastSentHealth = 60;
  draw();
  // One frame of 0.04 s moves 16 % of the way.
  EXPECT_EQ(hud->lifeShown, int32_t(188 * 130 + (188 * 60 - 188 * 130) * 0.16f));
  head.experience = 90;
  draw();
  EXPECT_EQ(hud->xpShown, int32_t(50 + 40 * 0.16f));
  // Lower experience shows at once.
  head.experience = 10;
  draw();
  EXPECT_EQ(hud->xpShown, 10);
  // A new bar width (a wider window) jumps to the values.
  renderView.screenWidth = 1300;
  draw();
  EXPECT_EQ(hud->lifeShown, lastStatusBar.barWidth * 60);
}

TEST_F(StatusBar, WithKillChargesTheBarsMakeRoomForMana) {
  head.consumableFlag = 1;
  head.consumableCounter = 12;
  t_spriteCapture capture{};
  spriteCaptureList = &capture;
  draw();
  spriteCaptureList = nullptr;
  t_img* life = miscImages->getImage(37);
  t_img* xp = miscImages->getImage(38);
  t_img* mana = miscImages->getImage(39);
  t_img* charges = miscImages->getImage(40);
  t_img* mark = miscImages->getImage(36);
  float lifeY = -1, xpY = -1, manaY = -1, manaEnd = 0, chargesEnd = 0;
  int marks = 0;
  for (int i = 0; i < capture.count; i++) {
    const t_sprite& s = capture.sprites[i];
    if (s.image == life) lifeY = s.y;
    if (s.image == xp) xpY = s.y;
    if (s.image == mana) manaY = s.y, manaEnd = std::max(manaEnd, s.x + 30 * s.scaleX);
    if (s.image == charges) chargesEnd = std::max(chargesEnd, s.x + 30 * s.scaleX);
    if (s.image == mark && s.y == 23) marks++;
  }
  EXPECT_FLOAT_EQ(lifeY, 7);
  EXPECT_FLOAT_EQ(manaY, 23);
  EXPECT_FLOAT_EQ(xpY, 39);
  // Twelve of 25 charges, and two of five segments over them.
  EXPECT_NEAR(manaEnd, 188 + std::trunc(12.0f / 25 * 162), 0.01);
  EXPECT_NEAR(chargesEnd, 188 + std::trunc(2.0f / 5 * 162), 0.01);
  EXPECT_EQ(marks, 2 * 4);
}

TEST_F(StatusBar, TheCornerButtonsAnswerOnlyInTheFrameOfThePress) {
  struct row {
    float y;
    uint32_t pause, back;
  };
  for (const row& r : {row{15, 1, 0}, row{40, 0, 1}, row{29, 0, 0}}) {
    mouseAtTop(28, r.y);
    inputState.rawMouse.leftPressed = 1;
    draw();
    EXPECT_EQ(hudPauseClick, r.pause) << r.y;
    EXPECT_EQ(hudBackClick, r.back) << r.y;
    inputState.rawMouse.leftPressed = 0;
    draw();
    EXPECT_EQ(hudPauseClick, 0u);
    EXPECT_EQ(hudBackClick, 0u);
  }
  // They answer without a local character too.
  theGameView.controller.localReplica = nullptr;
  mouseAtTop(28, 15);
  inputState.rawMouse.leftPressed = 1;
  draw();
  EXPECT_EQ(hudPauseClick, 1u);
  EXPECT_EQ(lastStatusBar.drawn, 0);
}

TEST_F(StatusBar, ACompanionsIconOutsideTheDatabaseIsNotDrawn) {
  bichoType petType{};
  petType.hp = 40;
  replicas[1].inUse = 1;
  replicas[1].id = 9;
  replicas[1].masterId = 7;
  replicas[1].type = &petType;
  replicas[1].hp = 20;
  theRoomDisplay.bichos.count = 2;
  t_spriteCapture capture{};
  for (int icon : {12, 100000, -3}) {
    petType.intParam312 = icon;
    capture.count = 0;
    spriteCaptureList = &capture;
    draw();
    spriteCaptureList = nullptr;
    int icons = 0;
    for (int i = 0; i < capture.count; i++) icons += capture.sprites[i].idb == iconsImages;
    EXPECT_EQ(icons, icon == 12 ? 2 : 1) << icon;  // the challenge coin is always there
  }
}

}  // namespace
