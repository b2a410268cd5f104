// The HUD's side panels: the quest tracker's requirements, the effects list, the materials,
// the score bar's names, the boss's maximum and the announcement banner.
#include <cmath>
#include <string>

#include "engine/render/idb.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/session/hud/hud_panels.h"
#include "tests/session/hud/hud_fixture.h"

namespace {

// Record 0 holds one case per kind of need: an amount of 0, three of wood, two kills, then two
// needs whose target pointer is null. Its sixth need stays zero from the memset, which gives the
// kind 0 case. The quest table is global, so TearDown wipes it before the fixture's wood and wolf,
// which it points to, go away.
struct QuestTracker : HudTest {
  itemType wood{};
  bichoType wolf{};
  void SetUp() override {
    HudTest::SetUp();
    placeLocalReplica();
    std::memset(&questTypes, 0, sizeof questTypes);
    questTypes.count = 1;
    questType& q = questTypes.records[0];
    q.needKind[0] = QUEST_NEED_ITEMS, q.needItem[0] = &wood, q.needAmount[0] = 0;  // nothing to bring
    q.needKind[1] = QUEST_NEED_ITEMS, q.needItem[1] = &wood, q.needAmount[1] = 3;
    q.needKind[2] = QUEST_NEED_KILLS, q.needBicho[2] = &wolf, q.needAmount[2] = 2;
    q.needKind[3] = QUEST_NEED_KILLS, q.needBicho[3] = nullptr, q.needAmount[3] = 2;  // -1 in the file
    q.needKind[4] = QUEST_NEED_SAI_USES, q.needSai[4] = nullptr, q.needAmount[4] = 1;
    playerController& c = theGameView.controller;
    c.activeQuestCount = 2;
    // Both quests use record 0 with the same counters and differ just in the number after the
    // counters, 0 here and 1 in the next. The counters for needs 3 and 4 are 5, above the amounts
    // asked, so a missing target and not missing progress is what rejects them.
    c.activeQuests[0] = {0, {0, 0, 1, 5, 5, 0}, 0, 0};
    c.activeQuests[1] = {0, {0, 0, 1, 5, 5, 0}, 1, 0};
    // Two of wood against the three needed leaves the requirement one short, so a test completes
    // it by setting the quantity to 3.
    compactItem& e = theGameView.items.entries[0];
    e = compactItem{};
    e.type = &wood;
    e.quantity = 2;
    theGameView.items.count = 1;
  }
  void TearDown() override {
    std::memset(&questTypes, 0, sizeof questTypes);
    HudTest::TearDown();
  }
};

TEST_F(QuestTracker, ListsTheRequirementsThatNameSomething) {
  EXPECT_EQ(firstNewQuest(), &theGameView.controller.activeQuests[1]);
  const controllerQuest& q = *firstNewQuest();
  int32_t have = -1, need = -1;
  EXPECT_FALSE(questRequirement(q, 0, &have, &need));  // amount 0
  // The 2 comes from the quantity in the item list; the quest's own counter for this need is 0.
  // The kill need below reads its counter instead, 1 of 2.
  ASSERT_TRUE(questRequirement(q, 1, &have, &need));
  EXPECT_EQ(have, 2);
  EXPECT_EQ(need, 3);
  ASSERT_TRUE(questRequirement(q, 2, &have, &need));
  EXPECT_EQ(have, 1);
  EXPECT_FALSE(questRequirement(q, 3, &have, &need));  // no creature type
  EXPECT_FALSE(questRequirement(q, 4, &have, &need));  // no sai type
  EXPECT_FALSE(questRequirement(q, 5, &have, &need));  // kind 0
  EXPECT_TRUE(drawQuestTracker(hud, -1));
}

TEST_F(QuestTracker, ACompletedRequirementIsHighlightedForTwoSeconds) {
  // This draw sees 2 of 3 and starts nothing. The highlight starts when a later draw finds the
  // requirement newly met, so the unmet state has to be drawn first.
  drawQuestTracker(hud, -1);
  EXPECT_EQ(hud->questFlashes[1].timer, 0);
  theGameView.items.entries[0].quantity = 3;
  drawQuestTracker(hud, -1);
  // The draw that starts the two seconds also takes its own frame off them.
  EXPECT_FLOAT_EQ(hud->questFlashes[1].timer, 2 - gameDt);
  EXPECT_EQ(hud->questFlashes[1].count, 3);
  // With the draw above this makes 61 frames, enough to use up two seconds when a frame lasts
  // about 0.033 s or more.
  for (int i = 0; i < 60; i++) drawQuestTracker(hud, -1);
  EXPECT_EQ(hud->questFlashes[1].timer, 0);
  // Complete already: no new highlight.
  drawQuestTracker(hud, -1);
  EXPECT_EQ(hud->questFlashes[1].timer, 0);
  // Without a local character the tracker shows nothing.
  theGameView.controller.localReplica = nullptr;
  EXPECT_FALSE(drawQuestTracker(hud, -1));
}

TEST_F(QuestTracker, NoHighlightIsDrawnIntoTheCaptureList) {
  loadResources();
  drawQuestTracker(hud, -1);
  // The completion falls between the plain draw and the captured one, so the highlight is already
  // running while the sprites are recorded.
  theGameView.items.entries[0].quantity = 3;
  t_spriteCapture capture{};
  spriteCaptureList = &capture;
  drawQuestTracker(hud, -1);
  spriteCaptureList = nullptr;
  t_img* bubble = miscImages->getImage(10);
  int bubbles = 0;
  for (int i = 0; i < capture.count; i++) bubbles += capture.sprites[i].image == bubble;
  EXPECT_EQ(bubbles, 0);
  // Guards the zero above: the tracker did put sprites into the list, so the missing image is not
  // due to an empty capture.
  EXPECT_GT(capture.count, 0);
  EXPECT_GT(hud->questFlashes[1].timer, 1.9f);  // the highlight runs, unseen
}

TEST_F(HudTest, EffectsShowTheirBarsAndValues) {
  loadResources();
  bichoClient* r = placeLocalReplica();
  r->effectTimer[43] = 5, r->effectDuration[43] = 20;
  r->effectTimer[34] = 10, r->effectDuration[34] = 10, r->effectPower[34] = 3;
  r->effectTimer[28] = 30, r->effectDuration[28] = 0, r->effectPower[28] = 7;
  r->effectTimer[63] = 30;
  const float M = 190;
  // Effect 43 fills up as its timer runs down: with 5 of 20 left the bar is 190 - 47.5 = 142.5
  // long. Effect 34 goes the other way, and 10 of 10 left is a full bar.
  EXPECT_FLOAT_EQ(effectBarLength(r, 43, M), M - 5 * M / 20);
  EXPECT_FLOAT_EQ(effectBarLength(r, 34, M), M);
  EXPECT_FLOAT_EQ(effectBarLength(r, 28, M), M);  // no total: a full bar
  r->effectTimer[34] = 50;
  EXPECT_FLOAT_EQ(effectBarLength(r, 34, M), M);  // never above M
  wchar label[64];
  effectLabel(r, 34, label, 64);
  // The power is written in one of three ways depending on the effect: " x3" for 34, ": 7" for 28,
  // and not at all for 43.
  EXPECT_EQ(std::u16string(label), std::u16string(gameText(DICTIO_EFFECT_NAME, 34)) + u" x3");
  effectLabel(r, 28, label, 64);
  EXPECT_EQ(std::u16string(label), std::u16string(gameText(DICTIO_EFFECT_NAME, 28)) + u": 7");
  effectLabel(r, 43, label, 64);
  EXPECT_EQ(std::u16string(label), gameText(DICTIO_EFFECT_NAME, 43));
  int32_t listed[EFFECTS_LISTED_MAX];
  ASSERT_EQ(listedEffects(r, listed), 3);  // 63 is never listed
  EXPECT_EQ(listed[0], 28);
  // A permanent effect alone does not claim a shared slot.
  bichoClient only{};
  // A timer of 995 counts as permanent. The panel then shows when the second argument is true and
  // stays away when it is false.
  only.effectTimer[5] = 995;
  EXPECT_FALSE(effectsPanelShows(&only, false));
  EXPECT_TRUE(effectsPanelShows(&only, true));
}

TEST_F(HudTest, MaterialsComeFromTheHeadWithinTheItemTable) {
  protaHead head{};
  head.markedTypeCount = 5;
  head.markedTypes[0] = 2;
  head.markedTypes[1] = 60000;  // outside the table
  head.markedTypes[2] = 1;
  itemTypes.count = 3;
  int32_t out[MARKED_TYPE_MAX];
  int n = materialTypes(head, out, MARKED_TYPE_MAX);
  // Five marked types less the one outside the table. The last two are still 0 from the
  // initialiser, and 0 counts as a valid index; the order of the head is kept.
  ASSERT_EQ(n, 4);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], 1);
  head.markedTypeCount = 1000;  // a host's count beyond the 64 the head holds: one is skipped
  EXPECT_EQ(materialTypes(head, out, MARKED_TYPE_MAX), MARKED_TYPE_MAX - 1);
  head.markedTypeCount = -5;
  EXPECT_EQ(materialTypes(head, out, MARKED_TYPE_MAX), 0);
}

TEST_F(HudTest, MaterialsListEightNarrowAndTwelveWideInTwoColumns) {
  loadResources();
  std::memset(&itemTypes, 0, sizeof itemTypes);
  itemTypes.count = 15;
  // Each type gets its own icon, 102 to 128, so a captured sprite can be traced to one material.
  // Fourteen materials exceed both limits, 8 and 12.
  for (int i = 1; i < 15; i++) itemTypes.records[i].iconIndex = 100 + 2 * i;
  protaHead head{};
  head.markedTypeCount = 14;
  for (int i = 0; i < 14; i++) {
    head.markedTypes[i] = uint16_t(i + 1);
    compactItem& e = theGameView.items.entries[i];
    e = compactItem{};
    e.type = &itemTypes.records[i + 1];
    e.quantity = 1;
  }
  theGameView.items.count = 14;
  setHead(head);
  for (int wide : {0, 1}) {
    hud->wide = wide;
    hud->gap = 0;
    t_spriteCapture capture{};
    spriteCaptureList = &capture;
    drawMaterialsPanel(hud);
    spriteCaptureList = nullptr;
    std::vector<std::pair<float, float>> icons;
    for (int i = 0; i < capture.count; i++) {
      const t_sprite& s = capture.sprites[i];
      // The number of icons found so far picks the next type expected, so a sprite counts only
      // when it comes in the order of the head. After twelve hits the index is 13, still inside
      // the table.
      if (s.idb == iconsImages && s.image == iconsImages->getImage(itemTypes.records[icons.size() + 1].iconIndex))
        icons.push_back({s.x, s.y});
    }
    SCOPED_TRACE(wide ? "wide" : "narrow");
    ASSERT_EQ(icons.size(), wide ? 12u : 8u);
    if (!wide) {
      EXPECT_FLOAT_EQ(icons[0].first, 134);
      // Narrow rows are 21 units apart, which puts the eighth icon at 35 + 147 - 1 = 181.
      EXPECT_FLOAT_EQ(icons[7].second, 35 + 21 * 7 - 1);
    } else {
      // Wide columns hold six rows, 27 units apart: the sixth icon lies at y 175, and the seventh
      // starts again at y 40, 120 units to the right.
      EXPECT_FLOAT_EQ(icons[5].first, 19);
      EXPECT_FLOAT_EQ(icons[5].second, 43 + 27 * 5 - 3);
      EXPECT_FLOAT_EQ(icons[6].first, 19 + 120);
      EXPECT_FLOAT_EQ(icons[6].second, 43 - 3);
    }
  }
  std::memset(&itemTypes, 0, sizeof itemTypes);
}

TEST(ScoreBarNames, RowsByPlaceAndTeamSize) {
  struct row {
    int j, members;
    float y, scale;
  };
  // Places go in pairs, 0 with 1 and 2 with 3. A place without its partner, such as 2 of 3, gets y
  // 17 at full size; a paired one shrinks to 0.6. The second name of a pair is at 24 for place 1
  // but at 16 for place 3.
  const row rows[] = {{0, 1, 17, 1.0f}, {0, 2, 8, 0.6f}, {1, 2, 24, 0.6f},
                      {2, 3, 17, 1.0f}, {2, 4, 8, 0.6f}, {3, 4, 16, 0.6f}, {4, 5, 17, 1.0f}};
  for (const row& r : rows) {
    float y = 0, scale = 0;
    scoreNameRow(r.j, r.members, &y, &scale);
    EXPECT_FLOAT_EQ(y, r.y) << r.j << " of " << r.members;
    EXPECT_FLOAT_EQ(scale, r.scale) << r.j << " of " << r.members;
  }
}

TEST(BossBar, TheMaximumFollowsTheDifficulty) {
  bichoType boss{};
  boss.hp = 1000;
  boss.moveType = MOVE_TYPE_BOSS;
  // Half of the type's 1000 at difficulty 0, and a quarter more for each step.
  const float byLevel[4] = {500, 750, 1000, 1250};
  for (int d = 0; d < 4; d++) EXPECT_FLOAT_EQ(bossMaxLife(&boss, d), byLevel[d]) << d;
  // Another move type narrows the range: 750 to 1000 in place of 500 to 1250.
  boss.moveType = 5;
  EXPECT_FLOAT_EQ(bossMaxLife(&boss, 0), 750);
  EXPECT_FLOAT_EQ(bossMaxLife(&boss, 3), 1000);
  // A boss without a name of its own shows the map's.
  EXPECT_EQ(bossNameOf(0), bossName);
  EXPECT_EQ(std::u16string(bossNameOf(3)), u"Arbolus");
}

TEST_F(HudTest, TheBossBarFindsTheFirstAwakeBoss) {
  bichoType boss{};
  boss.moveType = MOVE_TYPE_BOSS;
  placeLocalReplica();
  replicas[1].inUse = 1;
  replicas[1].type = &boss;
  // In state 119 the replica is passed over although it is in use and of the boss type; changing
  // the state alone to 101 makes it the result.
  replicas[1].state = 119;
  theRoomDisplay.bichos.count = 2;
  EXPECT_EQ(hudBossReplica(), nullptr);
  replicas[1].state = 101;
  EXPECT_EQ(hudBossReplica(), &replicas[1]);
}

TEST_F(HudTest, QueuedAnnouncementsPlayInTurnForEightSecondsEach) {
  loadResources();
  hud->bannerQueue[0] = 1;
  hud->bannerQueue[1] = 102;
  hud->bannerCount = 2;
  hud->bannerState = 1;
  gameDt = engineClock.dt = 0.05f;
  t_img* plate = miscImages->getImage(89);
  int frames = 0;
  uint32_t firstColour = 0, secondColour = 0;
  int idsSeen[2] = {-1, -1};
  // Two announcements of 8 s at 0.05 s a frame take about 320 frames; the cap of 1000 ends the
  // loop if the banner never finishes.
  while (drawNotificationBanner(hud, 0) && frames < 1000) {
    float t = hud->bannerTime;
    // The window is a little wider than one frame, so each announcement hits it. Should the first
    // hit it twice, the extra result goes to the second slot and the next announcement overwrites
    // it.
    if (t > 3 && t < 3.06f) {
      t_spriteCapture capture{};
      // The captured draw is an extra one within the same frame, so its step is taken off
      // beforehand; otherwise the announcement would end early and the frame count would fall
      // short.
      hud->bannerTime -= engineClock.dt;
      spriteCaptureList = &capture;
      drawNotificationBanner(hud, 0);
      spriteCaptureList = nullptr;
      for (int i = 0; i < capture.count; i++)
        if (capture.sprites[i].image == plate) {
          const t_sprite& p = capture.sprites[i];
          // Packs the first corner's channels as 0xRRGGBB, rounding so that a float just below a
          // whole step is not cut down. The colour is stored before the id, because a still
          // negative first id is what selects the first slot for both.
          uint32_t c = uint32_t(std::lround(p.colorR[0] * 255)) << 16 | uint32_t(std::lround(p.colorG[0] * 255)) << 8 |
                       uint32_t(std::lround(p.colorB[0] * 255));
          (idsSeen[0] < 0 ? firstColour : secondColour) = c;
        }
      (idsSeen[0] < 0 ? idsSeen[0] : idsSeen[1]) = hud->bannerQueue[0];
    }
    frames++;
  }
  EXPECT_EQ(hud->bannerState, 0);
  EXPECT_EQ(hud->bannerCount, 0);
  EXPECT_NEAR(float(frames) * 0.05f, 16, 0.2f);
  EXPECT_EQ(idsSeen[0], 1);
  EXPECT_EQ(idsSeen[1], 102);
  EXPECT_EQ(firstColour, 0x000FFFu);
  EXPECT_EQ(secondColour, 0xFF0000u);
  // Each announcement: the music once, its sound and the closing sound once.
  EXPECT_EQ(soundsOf(SOUND_CALL_MUSIC, gameSound.named[137]), 2);
  EXPECT_EQ(soundsOf(SOUND_CALL_PLAY, gameSound.named[53]), 2);
  EXPECT_EQ(soundsOf(SOUND_CALL_PLAY, gameSound.named[34]), 2);
}

}  // namespace
