// The characters' frame update on the sample world: room edges and room changes, quick-slot
// pruning, teams, the web result; and experience: kills, room levels, sharing, level-ups and the
// kill-count logros.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/text/wtext.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/prota_update.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_moves.h"
#include "game/session/menus/main_menu.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/session/loop/game.h"
#include "game/session/shell/resources.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"

namespace {

// Runs the per-frame character update and the experience functions on a character in a freshly
// built sample world, and reads the effects back from the body, room, bag and message queue. Setup
// builds the world, plays the opening, takes the character of seat 0 and its creature, and
// computes the stats after setting difficulty 0. Tests place the body or edit a field, call the
// update once and compare. Mode, pvp, difficulty and the web result are globals, so teardown puts
// them back before the world itself goes.
struct ProtaUpdate : SampleWorldTest {
  prota* p = nullptr;
  bicho* b = nullptr;
  void SetUp() override {
    SampleWorldTest::SetUp();
    newGameWorld(&gameCore, 0);
    ASSERT_TRUE(playOpening());
    p = players.seats[0].protaPtr;
    ASSERT_NE(p, nullptr);
    b = p->creature;
    ASSERT_NE(b, nullptr);
    difficulty = 0;
    computeProtaStats(p);
  }
  void TearDown() override {
    gameMode = 0;
    mainMenu.mp_pvp = 0;
    difficulty = 2;
    clearWebResult(webLobby);
    SampleWorldTest::TearDown();
  }
  room* roomOf() const { return p->currentRoom; }
  // Writes the level into the world map's record for the room, which is where the experience rules
  // look it up, and not into the loaded room.
  void setRoomLevel(int32_t level) {
    const room* r = roomOf();
    theWorldMap.rooms[roomIndex(r->x, r->y, r->z)].settings5[1] = level;
  }
};

// Whether a body at an edge is held or passes on depends on leavesRoom. A body that passes comes
// in at the opposite side: x 990 becomes 25 in column 7, and x 20 becomes 983 in column 5. The
// upper edge also depends on the state, since a body in the air may stay at y 5 while one falling
// off is pushed to 7.
TEST_F(ProtaUpdate, RoomEdgesKeepTheBodyOrMoveItIntoTheNeighbour) {
  ASSERT_EQ(roomOf()->x, 6);
  struct Case {
    const char* what;
    float x, y;
    int32_t state;
    uint32_t leaves;
    float wantX, wantY;
    int rx, ry;
  } cases[] = {
      {"right edge, staying", 990, 400, BICHO_IDLE, 0, 984, 400, 6, 7},
      {"right edge, leaving", 990, 400, BICHO_IDLE, 1, 25, 400, 7, 7},
      {"left edge, staying", 20, 400, BICHO_IDLE, 0, 24, 400, 6, 7},
      {"left edge, leaving", 20, 400, BICHO_IDLE, 1, 983, 400, 5, 7},
      {"bottom, leaving", 400, 510, BICHO_IN_AIR, 1, 400, 8, 6, 8},
      {"bottom, staying", 400, 510, BICHO_IN_AIR, 0, 400, 507, 6, 7},
      {"top while launched", 400, 5, BICHO_IN_AIR, 0, 400, 5, 6, 7},
      {"top, staying", 400, 5, BICHO_FALLING_OFF, 0, 400, 7, 6, 7},
      {"top, leaving", 400, 5, BICHO_FALLING_OFF, 1, 400, 490, 6, 6},
  };
  for (const Case& c : cases) {
    room* start = getRoom(&rooms, 6, 7, 0);
    // An earlier case may have left the body in a neighbouring room. Moving the creature is
    // followed by setting the character's own room pointer, because the two are kept separately.
    if (roomOf() != start) {
      moveBichoToRoom(b, 6, 7, 0);
      p->currentRoom = start;
    }
    b->x = c.x;
    b->y = c.y;
    b->vx = b->vy = 50;
    b->state = c.state;
    b->leavesRoom = c.leaves;
    // A target and a targeted list are planted so that the checks below can tell a room change,
    // which drops both, from a body held at the edge, which keeps them.
    b->targetId = 77;
    p->targetedIds[0] = 5;
    p->targetedCount = 1;
    updateProta(p);
    EXPECT_FLOAT_EQ(b->x, c.wantX) << c.what;
    EXPECT_FLOAT_EQ(b->y, c.wantY) << c.what;
    ASSERT_EQ(roomOf()->x, c.rx) << c.what;
    EXPECT_EQ(roomOf()->y, c.ry) << c.what;
    const bool moved = c.rx != 6 || c.ry != 7;
    EXPECT_EQ(b->targetId == 0, moved) << c.what;
    EXPECT_EQ(p->targetedCount == 0 && p->targetedIds[0] == 0, moved) << c.what;
    // The room the body ends in is marked as visited: the row picks the word on level 0 and the
    // column picks the bit.
    EXPECT_NE(p->visited[c.ry * MAP_LEVELS] & (1u << c.rx), 0u) << c.what;
    // An x other than 400 selects the side-edge cases. A body held there must lose its sideways
    // speed, or it would push on into the edge in the next frame.
    if (!c.leaves && c.x != 400) EXPECT_FLOAT_EQ(b->vx, 0) << c.what;
  }
}

// The loaded room's own column number is edited, so one room can stand in for both ends of the map
// without building others.
TEST_F(ProtaUpdate, TheRoomCoordinatesStayOnTheMapAndTheFirstColumnKeepsItsMargin) {
  room* r = roomOf();
  // The same room at the map's last column: crossing its right edge clamps to it.
  r->x = 15;
  // The next column would be 16, which is clamped back to 15, so the body enters the same room
  // again from its left side at x 25.
  b->x = 990;
  b->leavesRoom = 1;
  updateProta(p);
  EXPECT_EQ(roomOf(), r);
  EXPECT_FLOAT_EQ(b->x, 25);
  // In column 0 the left margin is 70 instead of the 24 used elsewhere, so a body at x 50 is
  // pushed inwards even though it is clear of the normal edge.
  r->x = 0;
  b->x = 50;
  b->leavesRoom = 0;
  updateProta(p);
  EXPECT_FLOAT_EQ(b->x, 70);
  EXPECT_NE(p->visited[7 * MAP_LEVELS] & 1u, 0u);
  // The room belongs to the loaded world, so its real column has to be restored.
  r->x = 6;
}

// A fall out of the map's last row of rooms has no room under it: the body goes back to its
// start position instead of falling through the same room for ever.
TEST_F(ProtaUpdate, AFallOutOfTheMapsBottomEndsAtTheStartPosition) {
  // The start list is global, so the entry is kept and written back at the end.
  const startPosition kept = partida.activeStarts[0];
  // The first three values are the room's column, row and level, and the last two are the body's x
  // and y; startIndex 0 makes the character use this entry.
  partida.activeStarts[0] = {6, 7, 0, 5, 4, 264, 400};
  p->startIndex = 0;
  moveBichoToRoom(b, 6, 15, 0);
  p->currentRoom = getRoom(&rooms, 6, 15, 0);
  ASSERT_NE(p->currentRoom, nullptr);
  b->x = 300;
  b->y = 510;
  b->vy = 400;
  b->state = BICHO_IN_AIR;
  b->leavesRoom = 1;
  updateProta(p);
  EXPECT_EQ(roomOf()->x, 6);
  EXPECT_EQ(roomOf()->y, 7);
  EXPECT_FLOAT_EQ(b->x, 264);
  EXPECT_FLOAT_EQ(b->y, 400);
  // The fall speed of 400 must be cleared, or the body would go on falling from the start
  // position.
  EXPECT_FLOAT_EQ(b->vy, 0);
  partida.activeStarts[0] = kept;
}

// The first part covers pruning of the quick slots, the second the team that the update assigns to
// the body.
TEST_F(ProtaUpdate, QuickSlotsOfItemsThatLeftTheBagGoTeamsFollowPvpAndEffect93) {
  ASSERT_GE(p->items.count, 1);
  const int32_t kept = p->items.items[0].instanceId;
  ASSERT_NE(kept, 0);
  shortcutList& a = p->shortcutsA;
  a = {};
  a.count = 3;
  a.codes[0] = 1001, a.itemIds[0] = 999;   // gone from the bag
  a.codes[1] = 1002, a.typeIds[1] = 4321;  // by type: stays
  a.codes[2] = 1003, a.itemIds[2] = kept;
  p->shortcutsB = {};
  updateProta(p);
  // The last slot fills the hole left by a removed one, so order is not kept: 1001, 1002, 1003
  // becomes 1003, 1002. The moved slot has to be checked too, since it now stands at an index
  // already reached.
  ASSERT_EQ(a.count, 2);
  EXPECT_EQ(a.changed, 1u);
  EXPECT_EQ(a.codes[0], 1003);
  EXPECT_EQ(a.codes[1], 1002);
  // The changed mark is set for the list that lost a slot and not for the untouched one.
  EXPECT_EQ(p->shortcutsB.changed, 0u);

  struct Case {
    const char* what;
    uint32_t mode;
    int32_t pvp, seatTeam;
    bool effect93;
    int32_t team;
  } cases[] = {
      {"single player", 0, 0, 0, false, 0},
      {"pvp, team 2", 1, 1, 2, false, 8},
      {"pvp, team 1", 1, 1, 1, false, 0},
      {"team 2 without pvp", 1, 0, 2, false, 0},
      {"effect 93", 0, 0, 0, true, 9},
      {"effect 93, pvp team 2", 1, 1, 2, true, 10},
  };
  for (const Case& c : cases) {
    gameMode = c.mode;
    mainMenu.mp_pvp = c.pvp;
    players.seats[0].team = c.seatTeam;
    b->effectTimer[93] = c.effect93 ? 5.0f : 0.0f;
    // Starts from a team that no case expects, so a result of 0 shows that the update wrote it.
    b->team = 3;
    updateProta(p);
    // Effect 93 selects a different pair of teams and is not added to the pvp one: 0 becomes 9 and
    // 8 becomes 10.
    EXPECT_EQ(b->team, c.team) << c.what;
  }
  b->effectTimer[93] = 0;
  players.seats[0].team = 0;
}

// The update itself gives the stack of challenge points when the bag has none. Renaming the type's
// id makes the lookup fail, which stands for a database without it.
TEST_F(ProtaUpdate, TheBagHoldsTheChallengePointsOfADatabaseThatHasThem) {
  itemType* points = findItemType(ITEM_TYPE_CHALLENGE_POINTS);
  ASSERT_NE(points, nullptr);
  if (item* old = findItemByTypeId(&p->items, ITEM_TYPE_CHALLENGE_POINTS)) removeItemFromBag(&p->items, old, 0);
  // A database without the type: nothing is given and nothing stops.
  points->id = 9199;
  updateProta(p);
  EXPECT_EQ(findItemByTypeId(&p->items, 9199), nullptr);
  points->id = ITEM_TYPE_CHALLENGE_POINTS;
  p->head.challengePointsSpent = 0;
  updateProta(p);
  item* held = findItemByTypeId(&p->items, ITEM_TYPE_CHALLENGE_POINTS);
  ASSERT_NE(held, nullptr);
  // The stack is held even at quantity 0, so its presence says nothing about points earned.
  EXPECT_EQ(held->quantity, 0) << "no challenge is done";
  const int32_t count = p->items.count;
  updateProta(p);
  EXPECT_EQ(p->items.count, count) << "one stack only";
}

// A web result is used up by one update whether or not it yields an item, and the item goes to the
// room and not into the bag.
TEST_F(ProtaUpdate, AWebResultOfAnUnknownTypeOrNoQuantityIsDropped) {
  const int32_t before = roomOf()->items.count;
  const itemType& known = *findItemTypeByName(&itemTypes, "pocion curacion de heridas");
  // The second value is the item type id, the third the modifier, the fourth the quantity and the
  // sixth the quality, as the accepted result below shows.
  webLobby.result = {WEB_RESULT_ITEM, 424242, 0, 1, 0, 100, {0, 0}, 0};
  updateProta(p);
  EXPECT_EQ(roomOf()->items.count, before);
  EXPECT_EQ(webLobby.result.kind, WEB_RESULT_NONE);
  webLobby.result = {WEB_RESULT_ITEM, known.id, 0, 0, 0, 100, {0, 0}, 0};
  updateProta(p);
  EXPECT_EQ(roomOf()->items.count, before);
  webLobby.result = {WEB_RESULT_ITEM, known.id, 3, 2, 4, 90, {7, 0}, 0};
  updateProta(p);
  ASSERT_EQ(roomOf()->items.count, before + 1);
  // A new item is appended, so the last entry of the room's list is the one just given.
  const item& given = roomOf()->items.items[roomOf()->items.count - 1];
  EXPECT_EQ(given.type, &known);
  EXPECT_EQ(given.quantity, 2);
  EXPECT_EQ(given.modifier, 3);
  EXPECT_EQ(given.quality, 90);
}

// A killed creature of the sample's first creature type with a level of our choosing.
struct Kill : ProtaUpdate {
  bicho victim{};
  bichoType victimType{};
  void SetUp() override {
    ProtaUpdate::SetUp();
    victimType = bichoTypes.records[2];
    // The victim points at the shared type record, whose index 2 picks the per-type kill counter,
    // but carries its own copy of the type. Tests change the copy, so the shared table stays as it
    // was.
    victim.type = &bichoTypes.records[2];
    victim.typeCopy = victimType;
    setRoomLevel(1);
  }
  // Returns the difference in stored experience. That equals the gain as long as no level-up
  // happens in between, because a level-up subtracts the threshold.
  int32_t gain(std::function<void()> kill) {
    const int32_t xpBefore = p->head.experience;
    kill();
    return p->head.experience - xpBefore;
  }
};

// Level 2 gives 2 * 50 = 100. Level 3 would give 150 but is cut to 2500 / 20 = 125.
TEST_F(Kill, SinglePlayerKillsGiveFiftyALevelUpToATwentiethOfTheNextLevel) {
  ASSERT_EQ(p->head.level, 1);
  ASSERT_EQ(p->head.nextLevelExperience, 2500);
  victim.typeCopy.intParam156 = 2;
  EXPECT_EQ(gain([&] { giveKillExperience(p, &victim); }), 100);
  victim.typeCopy.intParam156 = 3;
  EXPECT_EQ(gain([&] { giveKillExperience(p, &victim); }), 125);
  setRoomLevel(17);
  EXPECT_EQ(gain([&] { giveKillExperience(p, &victim); }), 50);
  EXPECT_EQ(p->estadisticas[7], 3);
  EXPECT_EQ(p->estadisticas[ESTADISTICAS_KILLS + 2], 3);
  // A summoned victim gives no experience and is not counted as a kill either, so both counters
  // stay at 3.
  victim.summonerId = 9;
  EXPECT_EQ(gain([&] { giveKillExperience(p, &victim); }), 0);
  EXPECT_EQ(p->estadisticas[7], 3);
}

// One sharer gets 2500 / 80 = 31.25, stored as 31. The share shrinks more slowly than the group
// grows, and three and four sharers get the same. The boss factor applies before the fraction is
// dropped: 31.25 * 15 = 468.75 gives 468, where 31 * 15 would give 465.
TEST_F(Kill, MultiplayerKillsAreSharedAndABossGivesFifteenTimesMore) {
  gameMode = 1;
  victim.typeCopy.level = 1;
  p->head.nextLevelExperience = 2500;
  struct Case {
    int sharers;
    int32_t xp;
  } cases[] = {{1, 31}, {2, 24}, {3, 20}, {4, 20}};
  for (const Case& c : cases) EXPECT_EQ(gain([&] { experienceForKill(p, &victim, c.sharers); }), c.xp) << c.sharers;
  victim.typeCopy.moveType = MOVE_TYPE_BOSS;
  EXPECT_EQ(gain([&] { experienceForKill(p, &victim, 1); }), 468);
  victim.typeCopy.moveType = 0;
  victim.typeCopy.level = 0;
  EXPECT_EQ(gain([&] { experienceForKill(p, &victim, 1); }), 0);
}

// The gain is halved for each level the room lies below the character: in a level 7 room a level
// 10 character keeps 160 / 8 = 20. The large threshold prevents a level-up, which would spoil the
// differences.
TEST_F(Kill, TheRoomLevelCutsWhatAHigherLevelGains) {
  p->head.level = 10;
  p->head.nextLevelExperience = 1000000;
  const int32_t want[] = {10, 20, 40, 80, 160};
  for (int level = 6; level <= 10; level++) {
    setRoomLevel(level);
    EXPECT_EQ(gain([&] { addExperience(p, 160); }), want[level - 6]) << level;
  }
}

// Skill points granted by one level-up at a given difficulty.
struct LevelUpCase {
  int32_t difficulty;
  int32_t skillGain;
};

TEST_F(Kill, ALevelUpRaisesLevelSkillPointsAndHealthAndSaysSo) {
  wchar level[] = u"Nivel", reached[] = u"alcanzado", tail[] = u"Enhorabuena";
  qv_dictio& common = languageDictios[DICTIO_COMMON];
  const uint32_t savedCount = common.count;
  wchar* saved[3] = {common.lines[61], common.lines[74], common.lines[75]};
  if (common.count < 76) common.count = 76;
  common.lines[61] = reached, common.lines[74] = level, common.lines[75] = tail;

  for (LevelUpCase c : {LevelUpCase{0, 5}, LevelUpCase{2, 6}, LevelUpCase{3, 7}}) {
    difficulty = c.difficulty;
    p->head.level = 9;
    p->head.experience = 20000;
    p->head.nextLevelExperience = nextLevelExperience(9);
    p->head.skillPoints = 0;
    p->head.headChanged = 0;
    b->effectTimer[99] = 0;
    b->hp = 1;
    // Matches the room to the character's level, otherwise the gain would be halved and miss the
    // threshold.
    setRoomLevel(9);
    clearPlayerMessageQueue(players.seats[0].queue);
    // The threshold for level 9 is 20387, so 687 is added to 20000. The level-up subtracts 20387
    // and carries the remaining 300 over.
    addExperience(p, p->head.nextLevelExperience - 20000 + 300);
    EXPECT_EQ(p->head.level, 10);
    EXPECT_EQ(p->head.experience, 300);
    EXPECT_EQ(p->head.skillPoints, c.skillGain);
    EXPECT_EQ(p->head.headChanged, 1);
    // Health is refilled from 1 to the new level's maximum, so the level has to rise before the
    // maximum is computed.
    EXPECT_FLOAT_EQ(b->hp, float(protaMaxHealth(10, skillLevel(p, SKILL_HEALTH), 0)));
    EXPECT_GT(b->hp, float(protaMaxHealth(9, skillLevel(p, SKILL_HEALTH), 0)));
    EXPECT_FLOAT_EQ(b->effectTimer[99], 3.0f);
    const playerMessageQueue& q = players.seats[0].queue;
    ASSERT_EQ(q.count, 1);
    EXPECT_EQ(q.kinds[0], MESSAGE_KIND_TEXT);
    EXPECT_EQ(q.extras[0], int32_t(0xFFFF00));
    char text[128];
    wideToUtf8(text, sizeof text, q.texts[0]);
    EXPECT_STREQ(text, "Nivel 10 alcanzado!                   Enhorabuena");
  }

  // A text 61 that starts with "*" leaves it out.
  wchar star[] = u"*";
  common.lines[61] = star;
  p->head.level = 3;
  p->head.experience = 0;
  p->head.nextLevelExperience = 100;
  setRoomLevel(3);
  clearPlayerMessageQueue(players.seats[0].queue);
  // Lands exactly on the threshold, which is already enough for the level-up.
  addExperience(p, 100);
  char text[128];
  wideToUtf8(text, sizeof text, players.seats[0].queue.texts[0]);
  EXPECT_STREQ(text, "Nivel 4!                   Enhorabuena");

  // At the cap the experience stays at the next-level value.
  p->head.level = maxLevel();
  p->head.experience = 0;
  p->head.nextLevelExperience = 5000;
  setRoomLevel(maxLevel());
  addExperience(p, 6000);
  EXPECT_EQ(p->head.level, maxLevel());
  EXPECT_EQ(p->head.experience, 5000);

  common.count = savedCount;
  common.lines[61] = saved[0], common.lines[74] = saved[1], common.lines[75] = saved[2];
}

// The logro is granted while the total stands between 100 and 120, both included. The two misses
// run first, while the flag is still 0, and the loop clears it before each hit so that an earlier
// grant cannot pass for a new one.
TEST_F(Kill, KillCountsUnlockTheirLogroOnlyWithinTheWindow) {
  p->estadisticas[7] = 99;
  updateProta(p);
  EXPECT_EQ(logroFlag(p, 30), 0);
  p->estadisticas[7] = 121;
  updateProta(p);
  EXPECT_EQ(logroFlag(p, 30), 0) << "a jump past the window";
  for (int32_t kills : {100, 120}) {
    p->head.logros[30] = 0;
    p->estadisticas[7] = kills;
    updateProta(p);
    EXPECT_EQ(logroFlag(p, 30), 1) << kills;
  }
}

}  // namespace
