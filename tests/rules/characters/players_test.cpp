// Player seats and characters with bodies: seating and removing, the respawn countdowns, the
// save resend, bodies placed in full rooms and pools, logros and the derived combat values.
#include <cstring>

#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/world/world_map.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

// Runs the seat and character rules on an emptied map, with bodies from the creature fixture. A
// test seats characters through seat(), which ties together a seat, its character record and a
// body in a room, then changes the body or a global flag and steps updatePlayers() by hand. The
// state is global and shared by the tests, so SetUp clears it and TearDown releases it before the
// base fixture goes down.
struct SeatWorld : BichoWorld {
  void SetUp() override {
    BichoWorld::SetUp();
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    clearRooms(&rooms);
    clearProtas(&protas);
    clearPlayers(&players);
    mp_mode = 0;
    gameDt = 0.1f;
    secondParity = 0;
    reloadGameRequest = 0;
    forceFullSync = 0;
    pvpCounters.survivalActive = 0;
    std::memset(&mpPlayerRecords, 0, sizeof mpPlayerRecords);
  }
  void TearDown() override {
    freePlayers(&players);
    clearPlayers(&players);
    freeRooms(&rooms);
    freeMapContents(theWorldMap);
    // SetUp here does not touch gameMode, so a test that switches to multiplayer relies on this
    // line to leave the next one in single player.
    gameMode = 0;
    mp_mode = 0;
    BichoWorld::TearDown();
  }
  // A seated character with its body in room (1, 1, 0).
  static player* seat(const wchar* name = u"Hero") {
    player* s = addPlayer(&players);
    prota* p = createPlayer(0, name, 1, 1, 0, 200, 240);
    bindPlayerProta(s, p);
    return s;
  }
  static void runFor(float seconds) {
    // One update is 0.1 s. The small margin keeps float drift in t from adding a pass, so
    // runFor(7.9f) is 79 updates.
    for (float t = 0; t < seconds - 1e-4f; t += gameDt) updatePlayers(&players);
  }
};

TEST_F(SeatWorld, SeatsAreAddedUpToEightWithTheirOwnBuffers) {
  for (int i = 0; i < PLAYER_MAX; ++i) {
    player* s = addPlayer(&players);
    ASSERT_EQ(s, &players.seats[i]);
    EXPECT_EQ(s->resync, 1);
    EXPECT_EQ(s->safeItems.capacity, PLAYER_SAFE_ITEMS);
    EXPECT_NE(s->safeItems.items, nullptr);
  }
  EXPECT_EQ(addPlayer(&players), nullptr);
  EXPECT_EQ(players.count, PLAYER_MAX);
}

TEST_F(SeatWorld, RemovingASeatShiftsTheLaterOnesAndTheirRecords) {
  gameMode = 1;
  player* s[4];
  for (int i = 0; i < 4; ++i) {
    s[i] = seat();
    // Each record is marked with its character's id, so the test can tell which record moved into
    // the gap.
    mpPlayerRecords.seats[i].protaId = s[i]->protaPtr->id;
  }
  mpPlayerRecords.seatCount = 4;
  uint32_t removedBody = s[2]->protaPtr->creature->uniqueId;
  // Taken before the removal, because s[3] points at a seat slot and the seat's contents move down
  // to slot 2.
  int32_t idOf3 = s[3]->protaPtr->id;
  room* r = s[0]->protaPtr->currentRoom;
  ASSERT_EQ(r->bichos.count, 4);

  removeSessionPlayer(&players, 2);
  EXPECT_EQ(players.count, 3);
  EXPECT_EQ(protas.count, 3);
  EXPECT_EQ(r->bichos.count, 3);
  // The body is looked up by its unique id, since the places in the room's list shift when one
  // leaves.
  EXPECT_EQ(getRoomBicho(&r->bichos, removedBody, 0), nullptr);
  EXPECT_EQ(mpPlayerRecords.seatCount, 3);
  EXPECT_EQ(mpPlayerRecords.seats[2].protaId, idOf3);
  // Removing a character moves the later records down in their array, so every pointer into them
  // has to be set again: the seat's protaPtr and the body's bag. The ids do not change and tie the
  // three together.
  for (int i = 0; i < players.count; ++i) {
    prota* p = players.seats[i].protaPtr;
    ASSERT_NE(p, nullptr) << "seat " << i;
    EXPECT_EQ(uint32_t(p->id), players.seats[i].protaId);
    EXPECT_EQ(p->creature->protaId, uint32_t(p->id));
    EXPECT_EQ(p->creature->bag, &p->items);  // the records moved under the bodies
  }
  EXPECT_EQ(players.seats[2].protaPtr->id, idOf3);

  removeSessionPlayer(&players, 3);  // out of range
  removeSessionPlayer(&players, -1);
  EXPECT_EQ(players.count, 3);
}

TEST_F(SeatWorld, LocalSeatFindsItsBodyAndRoom) {
  player* local = seat();
  bicho* body = bichoOfPlayer(local);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(playerOfBicho(body), local);
  EXPECT_EQ(findPlayerOfProta(local->protaPtr), local);
  EXPECT_EQ(findPlayerOfProta(nullptr), nullptr);
  EXPECT_EQ(roomOfPlayer(local), getRoom(&rooms, 1, 1, 0));
  EXPECT_EQ(protaOfBicho(body), local->protaPtr);
  EXPECT_EQ(countProtasInRoom(roomOfPlayer(local)), 1);
  EXPECT_EQ(body->team, 0);
}

TEST_F(SeatWorld, SinglePlayerSaysItFellAndReloadsEightSecondsAfterDeath) {
  player* local = seat();
  // Emptied first, so a text found below can only come from the death.
  clearPlayerMessageQueue(local->queue);
  bichoOfPlayer(local)->hp = 0;
  updatePlayers(&players);
  // The pass that notices the death sets the full time and takes nothing off it yet.
  EXPECT_FLOAT_EQ(local->deathTimer, PLAYER_DEATH_SECONDS);
  bool told = false;
  for (int i = 0; i < PLAYER_MESSAGE_MAX; i++) told |= local->queue.kinds[i] == MESSAGE_KIND_TEXT;
  EXPECT_TRUE(told) << "the player is not told the character fell";
  // 79 passes leave about 0.1 s on the eight-second timer, so no reload yet; the two passes after
  // that carry it past zero.
  runFor(7.9f);
  EXPECT_EQ(reloadGameRequest, 0u);
  runFor(0.2f);
  EXPECT_EQ(reloadGameRequest, RELOAD_AFTER_DEATH);
}

TEST_F(SeatWorld, MultiplayerRespawnRestoresTheBodyAtItsSeatsStart) {
  gameMode = 1;
  player* host = seat();
  bicho* body = bichoOfPlayer(host);
  // The 2 in second place is the room's y and the last two values are the position. The room
  // differs from the one the body died in, so the respawn has to move it between rooms as well as
  // across the floor.
  partida.activeStarts[2] = {1, 2, 0, 6, 1, 300, 143};
  host->protaPtr->startIndex = 2;
  body->x = 700;
  body->moveMarker = 3;
  body->hp = 0;
  body->state = BICHO_FALLEN;
  body->effectTimer[5] = 3;
  body->effectCount = 1;
  updatePlayers(&players);
  EXPECT_FLOAT_EQ(host->deathTimer, PLAYER_DEATH_SECONDS);
  // This makes 81 passes where 80 would cover eight seconds, so rounding in the timer cannot leave
  // it just above zero.
  runFor(8.05f);
  EXPECT_EQ(host->deathTimer, 0);
  EXPECT_EQ(body->hp, float(body->maxHp));
  EXPECT_EQ(body->state, BICHO_IDLE);
  EXPECT_EQ(body->effectTimer[5], 0);
  EXPECT_EQ(body->effectCount, 0);
  // The respawn counts as a room change and asks for a full send, so the views take the new place
  // and state whole.
  EXPECT_EQ(host->roomChangeCount, 1);
  EXPECT_EQ(forceFullSync, 1u);
  EXPECT_EQ(reloadGameRequest, 0u);
  // Where it fell is not where it comes back: the start of its seat, in that room.
  EXPECT_FLOAT_EQ(body->x, 300);
  EXPECT_FLOAT_EQ(body->y, 143);
  EXPECT_EQ(body->moveMarker, 0);
  ASSERT_NE(host->protaPtr->currentRoom, nullptr);
  EXPECT_EQ(host->protaPtr->currentRoom->y, 2);
  // The body keeps its room as an index into the room cache and the character keeps a pointer.
  // Both must name the same slot after the move.
  EXPECT_EQ(&rooms.slots[body->roomIndex], host->protaPtr->currentRoom);
  // In survival the fallen stand up where they are.
  mp_mode = 5;
  host->protaPtr->startIndex = 0;
  // The start is at x 120 and the body falls at 650, so staying at 650 shows that the start was
  // not used.
  partida.activeStarts[0] = {1, 1, 0, 2, 1, 120, 143};
  body->x = 650;
  body->hp = 0;
  updatePlayers(&players);
  runFor(8.05f);
  EXPECT_GT(body->hp, 0);
  EXPECT_FLOAT_EQ(body->x, 650);
  // The fixture does not reset the starts, so they are cleared here for the tests that follow.
  std::memset(partida.activeStarts, 0, sizeof partida.activeStarts);
}

TEST_F(SeatWorld, AWornQuickRespawnBonusBringsTheBodyBackInThreeSeconds) {
  gameMode = 1;
  player* host = seat();
  itemType charm{};
  charm.id = 77;
  charm.bonusKind[0] = 19;
  charm.bonusValue[0] = 1;
  item it;
  initItem(&it, &charm, 0, 0);
  it.quality = 100;  // the seat scales the bonus by quality: below 100 a bonus of 1 is 0
  item* worn = itemAdd(&host->protaPtr->items, &it, 0, 0, -1);
  ASSERT_NE(worn, nullptr);
  // The state is set through the pointer itemAdd returned, which is the item in the bag, not
  // through the local it.
  worn->state = ITEM_WORN;
  bichoOfPlayer(host)->hp = 0;
  updatePlayers(&players);
  EXPECT_FLOAT_EQ(host->deathTimer, PLAYER_QUICK_RESPAWN_SECONDS);
  worn->state = ITEM_CARRIED;
  // With hp still at 0, a timer of 0 makes the next pass treat this as a new death and choose the
  // countdown length again.
  host->deathTimer = 0;
  updatePlayers(&players);
  EXPECT_FLOAT_EQ(host->deathTimer, PLAYER_DEATH_SECONDS) << "only a worn item counts";
}

TEST_F(SeatWorld, SurvivalHoldKeepsTheCountdownFromFourSecondsOn) {
  gameMode = 1;
  mp_mode = 5;
  player* host = seat();
  bichoOfPlayer(host)->hp = 0;
  updatePlayers(&players);
  runFor(3.9f);
  // 39 passes take 3.9 s off the eight, which leaves 4.1.
  ASSERT_NEAR(host->deathTimer, 4.1f, 0.01f);
  pvpCounters.survivalActive = 1;
  // A hundred passes would use up the timer twice over, yet it must not move while survivalActive
  // is set.
  runFor(10);
  EXPECT_NEAR(host->deathTimer, 4.1f, 0.01f);
  pvpCounters.survivalActive = 0;
  // 4.1 s needs 41 passes; the 42nd allows for rounding.
  runFor(4.2f);
  EXPECT_EQ(host->deathTimer, 0);
  EXPECT_GT(bichoOfPlayer(host)->hp, 0);
}

TEST_F(SeatWorld, UnacknowledgedSaveIsSentAgainAfterFiveSeconds) {
  gameMode = 1;
  seat();
  player* client = seat(u"Guest");
  client->saveState = SEAT_SAVE_NOW;
  updatePlayers(&players);
  EXPECT_EQ(client->saveState, SEAT_SAVE_SENT);
  // The wait for the client's answer starts once the save, packed off the frame, is sent.
  finishBackgroundSave();
  // 49 passes stay just short of the five-second wait, and the three after them go past it.
  runFor(4.9f);
  EXPECT_EQ(client->saveState, SEAT_SAVE_SENT);
  runFor(0.3f);
  // Past five seconds it went back to "save now" and was sent again: a new wait began.
  EXPECT_EQ(client->saveState, SEAT_SAVE_SENT);
  // The state reads "sent" before and after the resend, so the timer is the proof: without a new
  // wait it would stand near 5.2.
  EXPECT_LT(client->saveTimer, 0.25f);
}

TEST_F(SeatWorld, TwoSecondPulseForcesAFullSend) {
  player* local = seat();
  // A new seat starts with resync set, so it is cleared here to show that only the pulse raises it
  // again.
  local->resync = 0;
  updatePlayers(&players);
  EXPECT_EQ(local->resync, 0);
  secondParity = 1;
  updatePlayers(&players);
  EXPECT_EQ(local->resync, 1);
}

TEST_F(SeatWorld, CharacterSwitchMovesSeatZeroToTheNextCharacter) {
  player* local = seat();
  prota* first = local->protaPtr;
  prota* second = createPlayer(1, u"Other", 1, 1, 0, 300, 240);
  // Input held on the body being left must be released by the switch, or that body would keep it
  // after the player has moved on.
  first->creature->pad[0] = 1;
  protaSwitchPressed = 1;
  updatePlayers(&players);
  EXPECT_EQ(local->protaPtr, second);
  EXPECT_EQ(first->creature->pad[0], 0u);
  EXPECT_EQ(protaSwitched, 1u);
  protaSwitchPressed = 1;
  // A block stops one switch only: the update uses it up, and the next press goes through without
  // the test clearing it.
  protaSwitchBlocked = 1;
  updatePlayers(&players);
  EXPECT_EQ(local->protaPtr, second);
  protaSwitchPressed = 1;
  updatePlayers(&players);
  EXPECT_EQ(local->protaPtr, first);  // wraps
  // The fixture does not reset this global, so the test does.
  protaSwitched = 0;
}

TEST_F(SeatWorld, BodyIsPlacedInAFullRoomWithAFullPool) {
  room* r = getRoom(&rooms, 1, 1, 0);
  // The room is filled here and the body pool below, so the new character can get a body only if a
  // world creature makes way.
  for (int i = 0; i < ROOM_BICHO_MAX; ++i) ASSERT_NE(addNewBicho(&r->bichos, 10 * i, 200, 2), nullptr);
  while (bicho* b = allocBicho(&bichoPool)) initBicho(b, 3, 0, 0);
  uint32_t firstWorldCreature = r->bichos.bichos[0]->uniqueId;
  uint32_t secondWorldCreature = r->bichos.bichos[1]->uniqueId;

  prota* p = createPlayer(0, u"Hero", 1, 1, 0, 200, 240);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->creature, nullptr);
  // The first world creature is dropped and the hero takes the last place, so the count stays at
  // the maximum and the second creature survives.
  EXPECT_EQ(r->bichos.count, ROOM_BICHO_MAX);
  EXPECT_EQ(r->bichos.bichos[ROOM_BICHO_MAX - 1], p->creature);
  EXPECT_EQ(getRoomBicho(&r->bichos, firstWorldCreature, 0), nullptr);
  EXPECT_NE(getRoomBicho(&r->bichos, secondWorldCreature, 0), nullptr);
  EXPECT_EQ(p->creature->protaId, uint32_t(p->id));
  EXPECT_EQ(p->head.creatureId, p->creature->uniqueId);
  EXPECT_EQ(p->creature->x, 200);
}

TEST_F(SeatWorld, NewCharacterStartsAsTheGameSays) {
  prota* sp = createPlayer(0, u"A name longer than fifteen", 1, 1, 0, 200, 240);
  // The name given has 25 letters and is cut to the limit, not refused.
  EXPECT_EQ(wlen(sp->head.name), PROTA_NAME_MAX);
  EXPECT_EQ(sp->head.level, 1);
  EXPECT_EQ(sp->head.bagCapacity, 10);
  EXPECT_EQ(sp->head.skills[11], 1);
  EXPECT_EQ(sp->head.skills[12], SKILL_UNLEARNED);
  EXPECT_EQ(sp->creature->bag, &sp->items);
  gameMode = 1;
  prota* mp = createPlayer(0, u"Morvak", 1, 1, 0, 200, 240);
  EXPECT_EQ(mp->head.skills[12], 0);
  EXPECT_EQ(mp->head.skills[SKILL_REQUIREMENT], 99);
  EXPECT_EQ(mp->head.avatar, 0);
  // Both calls pass 0 as the first argument, so the id does not come from it.
  EXPECT_NE(mp->id, sp->id);
  gameMode = 0;
  // The same name gives avatar 0 in multiplayer and 47 in single player.
  EXPECT_EQ(createPlayer(0, u"Morvak", 1, 1, 0, 200, 240)->head.avatar, 47);
}

TEST_F(SeatWorld, NinthCharacterIsRefused) {
  for (int i = 0; i < PROTA_MAX; ++i) ASSERT_NE(createPlayer(0, u"P", 1, 1, 0, 100, 240), nullptr);
  // The count is taken before the refused call, since a refusal must not leave a body in the room
  // without a character.
  int bodies = getRoom(&rooms, 1, 1, 0)->bichos.count;
  EXPECT_EQ(createPlayer(0, u"P", 1, 1, 0, 100, 240), nullptr);
  EXPECT_EQ(getRoom(&rooms, 1, 1, 0)->bichos.count, bodies);
}

TEST_F(SeatWorld, LogroSeventyAndHelpFlagEightyNineTouchNothing) {
  player* local = seat();
  prota* p = local->protaPtr;
  // 0x0100 has a low byte of 0 and a high byte of 1, so an unchecked read of flag 89 would return
  // 1, not 0.
  p->head.skillPoints = 0x0100;  // byte 377: where help flag 89 would read
  std::memset(p->head.helpFlags, 0, sizeof p->head.helpFlags);
  p->head.helpFlags[63] = 1;
  uint8_t before[PROTA_HEAD_SIZE], after[PROTA_HEAD_SIZE];
  // Comparing the packed heads covers the whole saved head at once, so a stray write to a
  // neighbouring field shows too.
  packProtaHead(&p->head, before);
  EXPECT_FALSE(unlockLogro(p, 70));
  EXPECT_EQ(helpFlag(p, 89), 0);
  gameMode = 1;
  checkUniqueMpItems(p, false);
  gameMode = 0;
  packProtaHead(&p->head, after);
  EXPECT_EQ(std::memcmp(before, after, PROTA_HEAD_SIZE), 0);
  EXPECT_EQ(local->queue.count, 0);
}

TEST_F(SeatWorld, LogroIsSetOnlyWhenTheQueueTakesIt) {
  player* local = seat();
  prota* p = local->protaPtr;
  EXPECT_TRUE(unlockLogro(p, 5));
  EXPECT_EQ(p->head.logros[5], 1);
  EXPECT_FALSE(unlockLogro(p, 5));  // already set
  EXPECT_FALSE(unlockLogro(p, 105));  // announced only
  // The two entries are logro 5 and the announcement of 105; the repeated 5 adds none, and 105 is
  // queued although the call returns false.
  EXPECT_EQ(local->queue.count, 2);
  while (queuePlayerMessage(local->queue, 0, MESSAGE_KIND_STORY)) {
  }
  // With the queue full the logro stays unset, so it can still be earned and announced later.
  EXPECT_FALSE(unlockLogro(p, 6));
  EXPECT_EQ(p->head.logros[6], 0);

  prota* second = createPlayer(0, u"B", 1, 1, 0, 100, 240);
  EXPECT_FALSE(unlockLogro(second, 7));  // only the first character
  gameMode = 1;
  EXPECT_FALSE(unlockLogro(p, 8));
  EXPECT_EQ(p->head.logros[8], 0);
}

TEST_F(SeatWorld, CombatValuesFromSkillsAndEffects) {
  prota* p = seat()->protaPtr;
  bicho* b = p->creature;
  p->head.skills[0] = 1;   // class 4
  p->head.skills[1] = 0;   // class 1
  // By the (level - 1) * 5 rule, 100 would give 495 and the 0 above it -5. Both must count as no
  // skill and yield 0.
  p->head.skills[3] = 100; // class 2
  p->head.skills[2] = 3;   // class 3
  b->effectTimer[35] = 5;
  b->effectStrength[35] = 2;
  // Set far above the computed maximum of 150, so the clamp is visible.
  b->hp = 1000;
  computeProtaStats(p);
  EXPECT_EQ(flatDamageOfClass(p, 4), 0);
  EXPECT_EQ(criticalChanceOfClass(p, 4), 11);
  for (int c : {1, 2}) {
    EXPECT_EQ(flatDamageOfClass(p, c), 0) << c;
    EXPECT_EQ(criticalChanceOfClass(p, c), 0) << c;
    EXPECT_EQ(attackSpeedOfClass(p, c), 0) << c;
  }
  EXPECT_EQ(flatDamageOfClass(p, 3), 10 + 20);  // (3 - 1) * 5 + effect 35 at level 2
  EXPECT_EQ(criticalChanceOfClass(p, 3), 3 + 3);
  EXPECT_EQ(b->maxHp, 150);
  EXPECT_EQ(b->hp, 150);  // lowered to the maximum
  EXPECT_EQ(p->head.nextLevelExperience, 2500);
  EXPECT_EQ(p->head.weaponDamage, 0);
  EXPECT_EQ(b->effectTimer[42], 0);
}

TEST_F(SeatWorld, WeaponOfSubtype47CountsAsClass20AndModifier21IsFaster) {
  // An empty table keeps the values of real item types out of the results; it is emptied again at
  // the end.
  std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
  itemTypes.count = 1;
  itemType& sword = itemTypes.records[0];
  sword.subtype = 47;
  sword.damage = 200;
  sword.level = 0;
  prota* p = seat()->protaPtr;
  bicho* b = p->creature;
  p->head.skills[14] = 3;  // class 20: percent only
  item weapon{};
  weapon.type = &sword;
  weapon.quality = 50;
  b->heldItem = &weapon;
  computeProtaStats(p);
  // Quality scales the damage: 200 at quality 50 gives 100.
  EXPECT_EQ(p->head.weaponDamage, 100);
  // Skill 3 gives (3 - 1) * 5 = 10 percent.
  EXPECT_EQ(damagePercentOfClass(p, 20), 10);
  EXPECT_EQ(b->weaponShortfall, 0);

  sword.subtype = 4;
  computeProtaStats(p);
  // Measured with the same weapon before the modifier is set, so the modifier alone accounts for
  // the difference.
  float plain = b->strikeTime;
  weapon.modifier = 21;
  computeProtaStats(p);
  EXPECT_LT(b->strikeTime, plain);
  EXPECT_GE(b->strikeTime, 0.1f);
  // The weapon is a local of this test, so the body must let go of it before TearDown works on the
  // bodies.
  b->heldItem = nullptr;
  std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
}

}  // namespace
