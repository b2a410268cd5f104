// A new player's way through the sample world, played through the real game tick with the keys
// alone and seeing only what the screen shows: the creatures and missiles the view draws in the
// room, the body's own life and the bag. Its policy is a plain one: walk the main path, strike
// the foes in reach, jump at flying ones, step back from missiles and drink a potion below 40 %
// life. From the opening through the training, hunting, archer and wizard rooms, story rooms A
// and B (the hermit's quest: three rats, then back to him), the nest room and the boss wing, it
// rings the first bell and fells the boss behind it. Each run prints its deaths, the level
// reached and the time the boss took to fall.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/base/game_state.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "engine/core/random.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/room/room_display.h"
#include "tests/program/in_game.h"

namespace {

constexpr int VK_RETURN = 13, VK_ESCAPE = 27, VK_SPACE = 32, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39,
              VK_DOWN = 40, VK_1 = 49, VK_F1 = 112, VK_F2 = 113, VK_F3 = 114;
constexpr float FRAME = 0.04f;
constexpr float LADDER_MIDDLE_X = 10 * 48 + 24, LADDER_CELLAR_X = 16 * 48 + 24, LADDER_STORY_X = 3 * 48 + 24;
constexpr float HERMIT_X = 72, BELL_X = 2 * 48 + 24;
constexpr int QUEST_RATS = 1;

struct roomKey {
  int x, y;
  bool operator==(const roomKey& o) const { return x == o.x && y == o.y; }
};

// One way between two rooms of the main path: walking over an edge, or a ladder at x.
struct link {
  roomKey from, to;
  int key;  // VK_LEFT, VK_RIGHT, VK_UP or VK_DOWN
  float ladderX;
};

std::vector<link> mainPathLinks() {
  std::vector<link> links;
  for (int x = 6; x < 13; x++) {
    links.push_back({{x, 7}, {x + 1, 7}, VK_RIGHT, 0});
    links.push_back({{x + 1, 7}, {x, 7}, VK_LEFT, 0});
  }
  links.push_back({{12, 6}, {13, 6}, VK_RIGHT, 0});
  links.push_back({{13, 6}, {12, 6}, VK_LEFT, 0});
  for (int x = 7; x < 12; x++) {
    links.push_back({{x, 9}, {x + 1, 9}, VK_RIGHT, 0});
    links.push_back({{x + 1, 9}, {x, 9}, VK_LEFT, 0});
  }
  links.push_back({{12, 7}, {12, 6}, VK_UP, LADDER_STORY_X});
  links.push_back({{12, 6}, {12, 7}, VK_DOWN, LADDER_STORY_X});
  links.push_back({{7, 7}, {7, 8}, VK_DOWN, LADDER_MIDDLE_X});
  links.push_back({{7, 8}, {7, 7}, VK_UP, LADDER_MIDDLE_X});
  links.push_back({{7, 8}, {7, 9}, VK_DOWN, LADDER_CELLAR_X});
  links.push_back({{7, 9}, {7, 8}, VK_UP, LADDER_CELLAR_X});
  return links;
}

struct runReport {
  int seed = 0, deaths = 0, level = 0, levelAtTheBell = 0;
  // Reloads after a death that put the body more than one room behind the room of death, and
  // those that undid the hermit's quest as it stood at the last save the message log told of.
  int farReloads = 0, lostQuests = 0;
  bool bossDown = false;
  float bossSeconds = -1, playSeconds = 0;
  std::string trail;
};

struct NewPlayer : InGameTest {
  bool held[256] = {};
  std::vector<link> links = mainPathLinks();
  runReport report;
  float clock = 0;
  bool wasDead = false;
  roomKey deathRoom{-1, -1};
  int reloadCheckIn = 0;       // frames until the room after a death is looked at
  int questAtLastSave = -1;    // the hermit's quest as it stood when the game was last saved
  float jumpTimer = 0;
  int climbKey = 0;
  roomKey keepInRoom{-1, -1};
  // A room where the player stops fighting and drinking until its first death there; with
  // endThere the run ends once that room is cleared.
  roomKey giveUpIn{-1, -1};
  bool endThere = false;
  float bossY = 0, lastBelowFloor = 0;
  const bool trace = std::getenv("MORVAK_PLAYER_TRACE") != nullptr;

  void SetUp() override {
    InGameTest::SetUp();
    // As the loading thread has them, and the safe-point saves of a player's own settings.
    initQuestTypes(&questTypes);
    config.autosave = 1;
    // As a new game chosen in the menus starts: its difficulty (Normal unless
    // MORVAK_PLAYER_DIFFICULTY names another), its save slot and its first save.
    const char* chosen = std::getenv("MORVAK_PLAYER_DIFFICULTY");
    difficulty = chosen ? std::atoi(chosen) : 1;
    setDifficultyOptions(difficulty);
    selectSaveSlot(0);
    saveGameRequest = 1;
  }
  void TearDown() override {
    std::memset(static_cast<void*>(&questTypes), 0, sizeof questTypes);
    InGameTest::TearDown();
  }

  // ---- what the player sees

  static const bichoClient* me() { return localReplica; }
  static roomKey here() { return {theRoomDisplay.x, theRoomDisplay.y}; }
  bool in(roomKey r) const { return theRoomDisplay.z == 0 && here() == r; }
  static float myX() { return me() ? me()->x : -1; }
  static float myY() { return me() ? me()->y : -1; }
  // The status bar: the head the view was sent, its life and level.
  static protaHead shownHead() {
    protaHead head;
    unpackProtaHead(&head, theGameView.controller.protaHead);
    return head;
  }
  static float life() { return shownHead().lastSentHealth; }
  static int level() { return shownHead().level; }
  static int experience() { return shownHead().experience; }
  static float lifeShare() {
    const protaHead head = shownHead();
    return head.lastSentMaxHealth > 0 ? head.lastSentHealth / float(head.lastSentMaxHealth) : 1.0f;
  }
  static bool standing() { return me() && (me()->state == BICHO_IDLE || me()->state == BICHO_WALKING); }
  static bool dead() { return life() <= 0 || (me() && me()->state == BICHO_FALLEN); }
  static prota* hero() { return players.seats[0].protaPtr; }
  static int potions() {
    int n = 0;
    const bag& b = hero()->items;
    for (int i = 0; i < b.count; i++)
      if (b.items[i].type && b.items[i].type->id == 2000) n += b.items[i].quantity;
    return n;
  }
  static bool carries(const char* name) {
    const bag& b = hero()->items;
    for (int i = 0; i < b.count; i++)
      if (b.items[i].type && std::strcmp(b.items[i].type->name, name) == 0) return true;
    return false;
  }
  static bool wields(const char* name) {
    const bag& b = hero()->items;
    for (int i = 0; i < b.count; i++)
      if (b.items[i].type && b.items[i].state == ITEM_WORN && std::strcmp(b.items[i].type->name, name) == 0)
        return true;
    return false;
  }
  // The quest log page: the hermit's quest taken (its rats counted), or done.
  static int questIndex(int32_t id) {
    for (int i = 0; i < questTypes.count; i++)
      if (questTypes.records[i].id == id) return i;
    return -1;
  }
  static bool questTaken(int32_t id) {
    const playerController& c = theGameView.controller;
    const int index = questIndex(id);
    for (int i = 0; i < c.activeQuestCount && i < QUEST_ACTIVE_MAX; i++)
      if (c.activeQuests[i].type == index) return true;
    return questDone(id);
  }
  // Active quests are sent by their index in the quest table, done ones by their id.
  static bool questDone(int32_t id) {
    const playerController& c = theGameView.controller;
    for (int i = 0; i < c.doneQuestCount && i < QUEST_DONE_MAX; i++)
      if (c.doneQuests[i] == id) return true;
    return false;
  }

  // The hermit's quest as the quest log shows it: -1 not taken, its rats counted, 100 done.
  static int questProgress(int32_t id) {
    if (questDone(id)) return 100;
    const playerController& c = theGameView.controller;
    const int index = questIndex(id);
    for (int i = 0; i < c.activeQuestCount && i < QUEST_ACTIVE_MAX; i++)
      if (c.activeQuests[i].type == index) return c.activeQuests[i].counters[0];
    return -1;
  }
  // The message log took the line that tells the game was saved this frame.
  static bool toldSaved() {
    static const std::u16string saved = u"Your progress has been saved.";
    const auto& hud = theGameView.hud;
    for (int i = 0; i < hud.logCount && i < MESSAGE_LOG_LINES; i++)
      if (hud.logNewLine[i] && saved == hud.logLines[i]) return true;
    return false;
  }
  // The rooms between two rooms of the path, by the shortest way; 99 when none joins them.
  int roomsBetween(roomKey a, roomKey b) const {
    std::vector<roomKey> seen{a};
    std::vector<int> far{0};
    for (size_t k = 0; k < seen.size(); k++) {
      if (seen[k] == b) return far[k];
      for (const link& l : links) {
        if (!(l.from == seen[k]) || std::find(seen.begin(), seen.end(), l.to) != seen.end()) continue;
        seen.push_back(l.to);
        far.push_back(far[k] + 1);
      }
    }
    return 99;
  }

  // A creature drawn in the room that fights: not the body, not a trap on the floor, not a
  // sleeping boss, not a harmless beast, not one falling dead.
  static bool foe(const bichoClient& c) {
    if (!c.inUse || c.isLocal || !c.type || c.playerId) return false;
    if (c.type->bodyClass == BODY_FIXED || c.type->bodyClass == BODY_INVISIBLE || c.type->team != 0) return false;
    if (c.state == BICHO_FALLEN || c.state == BICHO_GONE || c.state == BICHO_BOSS_ASLEEP || c.state == BICHO_ASLEEP)
      return false;
    if (c.type->moveType == MOVE_TYPE_BOSS && c.state == 90) return false;
    if (!std::strcmp(c.type->name, "puntero boss")) return false;  // the boss's arms, drawn with it
    if (c.maxHp > 0 && c.hp <= 0) return false;
    return c.x > -50 && c.x < 1080 && c.y > -50 && c.y < 560;
  }
  static const bichoClient* nearestFoe(float reachX, float reachY) {
    const bichoClient* best = nullptr;
    float bestD = reachX;
    const bichoClientList& list = theRoomDisplay.bichos;
    for (int i = 0; i < list.count; i++) {
      const bichoClient& c = list.records[i];
      if (!foe(c)) continue;
      const float d = std::fabs(c.x - myX());
      if (d < bestD && std::fabs(c.y - myY()) < reachY) {
        bestD = d;
        best = &c;
      }
    }
    return best;
  }
  static const bichoClient* boss() {
    const bichoClientList& list = theRoomDisplay.bichos;
    for (int i = 0; i < list.count; i++) {
      const bichoClient& c = list.records[i];
      if (c.inUse && c.type && c.type->moveType == MOVE_TYPE_BOSS) return &c;
    }
    return nullptr;
  }
  // A missile drawn in flight that comes at the body.
  static const roomItem* missileComing() {
    const roomItemList& items = theRoomDisplay.items;
    for (int i = 0; i < items.count && i < ROOM_ITEM_DISPLAY_MAX; i++) {
      const roomItem& m = items.records[i];
      if (!m.used || m.state != ITEM_FLYING) continue;
      const float dx = myX() - m.x;
      if (std::fabs(dx) > 160 || std::fabs(m.y - (myY() - 30)) > 60) continue;
      if ((dx > 0 && m.vx > 0) || (dx < 0 && m.vx < 0)) return &m;
    }
    return nullptr;
  }

  // ---- the keys

  void frame(std::initializer_list<int> keys) {
    bool want[256] = {};
    for (int k : keys)
      if (k) want[k] = true;
    // In a room it must not leave, the body keeps off its edges.
    if (in(keepInRoom) && want[VK_RIGHT] && myX() > 900) want[VK_RIGHT] = false;
    if (in(keepInRoom) && want[VK_LEFT] && myX() < 50) want[VK_LEFT] = false;
    std::vector<t_windowMsg> msgs;
    for (int k = 0; k < 256; k++)
      if (want[k] != held[k]) {
        msgs.push_back({want[k] ? MSG_KEYDOWN : MSG_KEYUP, k, 0});
        held[k] = want[k];
      }
    tick(FRAME, msgs);
    clock += FRAME;
    if (trace && std::fmod(clock, 1.0f) < FRAME) {
      std::printf("  %.0f s: room (%d, %d) x %.0f y %.0f state %d life %.0f potions %d level %d xp %d;", clock,
                  here().x, here().y, myX(), myY(), me() ? me()->state : -1, life(), potions(), level(), experience());
      const bichoClientList& list = theRoomDisplay.bichos;
      for (int i = 0; i < list.count; i++)
        if (foe(list.records[i]))
          std::printf(" %s (%.0f, %.0f);", list.records[i].type->name, list.records[i].x, list.records[i].y);
      std::printf("\n");
    }
    if (jumpTimer > 0) jumpTimer -= FRAME;
    if (toldSaved()) questAtLastSave = questProgress(QUEST_RATS);
    const bool isDead = dead();
    if (isDead && !wasDead) {
      report.deaths++;
      deathRoom = here();
      char text[160];
      std::snprintf(text, sizeof text, "death in (%d, %d) at %.0f s; ", here().x, here().y, clock);
      report.trail += text;
    }
    // Up again after the reload: where the body stands, and what the quest log still holds.
    if (wasDead && !isDead) reloadCheckIn = 10;
    if (reloadCheckIn > 0 && --reloadCheckIn == 0) {
      const int behind = theRoomDisplay.z == 0 ? roomsBetween(deathRoom, here()) : 99;
      char text[160];
      if (behind > 1) {
        report.farReloads++;
        std::snprintf(text, sizeof text, "reloaded in (%d, %d), %d rooms behind; ", here().x, here().y, behind);
        report.trail += text;
      }
      if (questProgress(QUEST_RATS) < questAtLastSave) {
        report.lostQuests++;
        std::snprintf(text, sizeof text, "the quest undone (%d, saved at %d); ", questProgress(QUEST_RATS),
                      questAtLastSave);
        report.trail += text;
      }
    }
    wasDead = isDead;
  }
  void press(int key) {
    frame({key});
    frame({});
  }

  // What the player does before anything else this frame: closes a dialog box, drinks below
  // 40 % life, waits out a death. True when the frame went to that.
  bool reflexes() {
    if (theGameView.hud.dialogState == 4) {
      press(VK_ESCAPE);
      return true;
    }
    if (dead()) {
      if (in(giveUpIn)) giveUpIn = {-1, -1};
      frame({});
      return true;
    }
    if (in(giveUpIn)) {
      frame({myX() < 600 && standing() ? VK_RIGHT : 0});
      return true;
    }
    // In the boss's room a drink waits until the body stands where its beams never reach.
    const bool exposed = in(keepInRoom) && myX() > 220;
    if (lifeShare() < 0.4f && potions() > 0 && standing() && !exposed) {
      const int before = potions();
      press(VK_F3);
      press(VK_1);
      for (int i = 0; i < 20 && potions() == before; i++) frame({});
      press(VK_F1);
      return true;
    }
    return false;
  }

  // Strikes the nearest foe in reach, jumping at one that flies over the body; steps back from
  // a missile. True when the frame went to fighting.
  bool fight(int i) {
    if (!standing() && me() && me()->state != BICHO_IN_AIR) return false;
    if (const roomItem* m = missileComing()) {
      if (standing()) {
        frame({m->x < myX() ? VK_RIGHT : VK_LEFT});
        return true;
      }
    }
    const bichoClient* f = nearestFoe(60, 160);
    if (!f) return false;
    const bool right = f->x > myX();
    const bool facing = right == (me()->facing > 0);
    const bool above = f->y < myY() - 60;
    if (me()->state == BICHO_IN_AIR) {
      frame({VK_SPACE});
      return true;
    }
    if (!facing) {
      frame({right ? VK_RIGHT : VK_LEFT});
      return true;
    }
    if (above && jumpTimer <= 0) {
      jumpTimer = 1.2f;
      frame({VK_UP});
      return true;
    }
    if (std::fabs(f->x - myX()) > 40 && !above) {
      frame({right ? VK_RIGHT : VK_LEFT});
      return true;
    }
    frame({(i & 1) ? VK_SPACE : 0});
    return true;
  }

  // One frame against a boss that hovers: wait while it is not drawn in the room, keep left of
  // it while it rises to the top of the room, else stand just right of the middle of its body
  // facing left (it crushes those facing it from the left), jump when it hovers low enough for a
  // jump's swing, and swing at the top of the jump.
  bool bossFight(const bichoClient* b, int i) {
    const bool shown = b && b->x > 0 && b->x < 1000 && b->y > 0 && b->y < 470;
    // Seen rising over the room (not up from under its floor): the way to the top.
    if (b && b->y >= 470) lastBelowFloor = clock;
    const bool rising = b && b->y < bossY - 0.5f && clock - lastBelowFloor > 3;
    if (b) bossY = b->y;
    if (!shown) {
      if (std::fabs(myX() - 300) > 8 && standing()) frame({myX() < 300 ? VK_RIGHT : VK_LEFT});
      else frame({});
      return true;
    }
    if (me() && me()->state == BICHO_IN_AIR) {
      frame({myY() < 466 ? VK_SPACE : 0});
      return true;
    }
    if (!standing()) return false;
    // Rising to the top of the room it burns the floor under it and to its right: keep left
    // until it comes down again, and there drink.
    if (b->y < 190 || (rising && b->y < 340) || (lifeShare() < 0.4f && potions() > 0)) {
      frame({myX() > 150 ? VK_LEFT : 0});
      return true;
    }
    if (const bichoClient* f = nearestFoe(50, 60)) {
      if (f->type->moveType != MOVE_TYPE_BOSS) return false;  // its spirits first
    }
    const float x = std::fmin(std::fmax(b->x + 20, 80.0f), 880.0f);
    const bool facingLeft = me()->facing <= 0;
    if (myX() < x - 10) {
      // Passing under it facing right only while it hovers high.
      if (b->y > 400 && std::fabs(b->x - myX()) < 100) frame({});
      else frame({VK_RIGHT});
      return true;
    }
    if (myX() > x + 10 || !facingLeft) {
      frame({VK_LEFT});
      return true;
    }
    if (b->y >= 330 && jumpTimer <= 0) {
      jumpTimer = 1.0f;
      frame({VK_UP});
      return true;
    }
    frame({(i & 1) ? VK_SPACE : 0});
    return true;
  }

  // ---- going places

  // The next link from the current room toward the goal room, by the shortest way.
  const link* nextLink(roomKey goal) const {
    std::vector<roomKey> seen{here()};
    std::vector<const link*> first{nullptr};
    for (size_t k = 0; k < seen.size(); k++) {
      if (seen[k] == goal) return first[k];
      for (const link& l : links) {
        if (!(l.from == seen[k])) continue;
        bool known = false;
        for (const roomKey& s : seen) known = known || s == l.to;
        if (known) continue;
        seen.push_back(l.to);
        first.push_back(first[k] ? first[k] : &l);
      }
    }
    return nullptr;
  }

  // Walks to x of room goal, fighting on the way; false when the time ran out.
  bool goTo(roomKey goal, float x, float seconds = 240) {
    const float until = clock + seconds;
    for (int i = 0; clock < until; i++) {
      if (reflexes()) continue;
      // On a ladder the body climbs on until it stands.
      if (me() && me()->state == BICHO_ON_LADDER && climbKey) {
        frame({climbKey});
        continue;
      }
      climbKey = 0;
      if (fight(i)) continue;
      if (in(goal)) {
        if (std::fabs(myX() - x) < 8) return true;
        frame({x > myX() ? VK_RIGHT : VK_LEFT});
        continue;
      }
      const link* l = nextLink(goal);
      if (!l) {
        frame({});
        continue;
      }
      if (l->key == VK_LEFT || l->key == VK_RIGHT) {
        frame({l->key});
        continue;
      }
      if (standing() && std::fabs(myX() - l->ladderX) >= 6) {
        frame({l->ladderX > myX() ? VK_RIGHT : VK_LEFT});
        continue;
      }
      climbKey = l->key;
      frame({me() && me()->state == BICHO_IN_AIR ? 0 : l->key});
    }
    return false;
  }
  // Stays at x of the room, fighting, until done() holds; false when the time ran out.
  template <typename Done>
  bool holdUntil(roomKey r, float x, float seconds, Done done) {
    const float until = clock + seconds;
    for (int i = 0; clock < until; i++) {
      if (done()) return true;
      if (reflexes() || fight(i)) continue;
      if (!in(r)) {
        goTo(r, x, 60);
        continue;
      }
      if (std::fabs(myX() - x) >= 8) frame({x > myX() ? VK_RIGHT : VK_LEFT});
      else frame({});
    }
    return done();
  }
  // Hunts every foe drawn in the room until none is left; false when the time ran out.
  bool clearRoom(roomKey r, float seconds) {
    const float until = clock + seconds;
    for (int i = 0; clock < until; i++) {
      if (reflexes() || fight(i)) continue;
      if (!in(r)) {
        goTo(r, 500, 60);
        continue;
      }
      const bichoClient* f = nearestFoe(2000, 2000);
      if (!f) {
        pickUpPotions(r);
        return true;
      }
      frame({f->x > myX() ? VK_RIGHT : VK_LEFT});
    }
    return false;
  }
  // A potion drawn lying on the floor of the room, or null.
  static const roomItem* potionLying() {
    const roomItemList& items = theRoomDisplay.items;
    for (int i = 0; i < items.count && i < ROOM_ITEM_DISPLAY_MAX; i++) {
      const roomItem& it = items.records[i];
      if (it.used && it.type && it.type->id == 2000 && (it.state == ITEM_LYING || it.state == ITEM_LANDED) &&
          it.x > 20 && it.x < 1000 && it.y > 400)
        return &it;
    }
    return nullptr;
  }
  // Walks to each potion lying in the room and takes it with Enter.
  void pickUpPotions(roomKey r) {
    for (int tries = 0; tries < 8; tries++) {
      const roomItem* it = potionLying();
      if (!it) return;
      const int before = potions();
      if (!goTo(r, it->x, 30)) return;
      for (int k = 0; k < 3 && potions() == before; k++) {
        press(VK_RETURN);
        for (int f = 0; f < 15 && potions() == before; f++)
          if (!reflexes()) frame({});
      }
    }
  }
  // Enter at x of the room until done() holds.
  template <typename Done>
  bool useAt(roomKey r, float x, Done done) {
    for (int tries = 0; tries < 12 && !done(); tries++) {
      if (!goTo(r, x, 120)) return false;
      press(VK_RETURN);
      for (int k = 0; k < 20 && !done(); k++)
        if (!reflexes()) frame({});
    }
    return done();
  }

  // ---- the path

  void play(int seed) {
    report.seed = seed;
    const roomKey training{9, 7}, hunting{10, 7}, archer{11, 7}, wizard{12, 7}, storyA{12, 6}, storyB{13, 6},
        nest{13, 7}, cellar{7, 8}, wing{8, 9};
    auto step = [&](bool ok, const char* what) {
      report.trail += what;
      report.trail += ok ? "; " : " (failed); ";
      return ok;
    };
    if (!step(clearRoom(training, 120), "training room")) return;
    if (!step(clearRoom(hunting, 180), "hunting room")) return;
    if (!step(clearRoom(archer, 180), "archer's room")) return;
    if (!step(clearRoom(wizard, 180), "wizard's room")) return;
    // Story room A: the vision drops the sword; the player takes it and wields it.
    if (!step(goTo(storyA, 600), "story room A")) return;
    holdUntil(storyA, 576, 20, [] { return carries("espada 0"); });
    useAt(storyA, 576, [] { return carries("espada 0"); });
    if (carries("espada 0") && !wields("espada 0")) {
      press(VK_F2);
      press(VK_1);
      for (int k = 0; k < 25 && !wields("espada 0"); k++) frame({});
      press(VK_F1);
    }
    step(wields("espada 0"), "the sword");
    // Story room B: the hermit's quest, its three rats, and back to him for the reward.
    if (!step(useAt(storyB, HERMIT_X, [] { return questTaken(QUEST_RATS); }),
              "the hermit's quest"))
      return;
    if (!step(clearRoom(storyB, 240), "story room B's rats and bats")) return;
    if (!step(useAt(storyB, HERMIT_X, [] { return questDone(QUEST_RATS); }), "the hermit's reward"))
      return;
    // The nest room, then back west and down into the boss wing.
    if (!step(clearRoom(nest, endThere ? 900 : 240), "the nest room") || endThere) return;
    if (!step(clearRoom(cellar, 180), "the cellar")) return;
    if (!step(goTo(wing, BELL_X), "the boss wing")) return;
    report.levelAtTheBell = level();
    if (!step(useAt(wing, BELL_X, [] {
                const bichoClient* b = boss();
                return b && b->state != BICHO_BOSS_ASLEEP;
              }),
              "the bell"))
      return;
    const float woken = clock;
    keepInRoom = wing;
    bool down = false, seenFighting = false;
    const float until = clock + 600;
    for (int i = 0; clock < until && !down; i++) {
      // Down once it lies dying (state 90) or is drawn no more.
      const bichoClient* b = boss();
      const bool fighting = b && b->state >= 7 && b->state != BICHO_BOSS_ASLEEP && b->state != 90;
      if (fighting) seenFighting = true;
      down = seenFighting && b && (b->state == 90 || (b->maxHp > 0 && b->hp <= 1));
      if (dead()) seenFighting = false;
      if (down) {
        if (trace) std::printf("  boss down: %s\n", b ? "dying" : "gone");
        break;
      }
      if (reflexes()) continue;
      if (!in(wing)) {
        goTo(wing, 300, 60);
        continue;
      }
      if (b && b->state == BICHO_BOSS_ASLEEP) {
        // Asleep again after a reload: the bell once more.
        useAt(wing, BELL_X, [] {
          const bichoClient* c = boss();
          return !c || c->state != BICHO_BOSS_ASLEEP;
        });
        continue;
      }
      if (bossFight(b, i)) continue;
      if (fight(i)) continue;
      frame({});
    }
    keepInRoom = {-1, -1};
    report.bossDown = down;
    if (down) report.bossSeconds = clock - woken;
    step(down, "the first boss");
    report.level = level();
  }
};

// One run per seed, each in a process of its own forked from the fixture's new game, all at once:
// what each run reached comes back through a pipe.
struct forkedRun {
  pid_t pid;
  int pipe;
};

runReport readReport(int fd) {
  runReport r;
  int32_t words[6] = {};
  char trail[1024] = {};
  if (read(fd, words, sizeof words) != ssize_t(sizeof words)) return r;
  const ssize_t n = read(fd, trail, sizeof trail - 1);
  r.seed = words[0];
  r.deaths = words[1];
  r.level = words[2] & 0xFFFF;
  r.levelAtTheBell = words[2] >> 16;
  r.bossDown = words[3] >= 0;
  r.bossSeconds = float(words[3]) / 10;
  r.playSeconds = float(words[4]) / 10;
  r.farReloads = words[5] & 0xFFFF;
  r.lostQuests = words[5] >> 16;
  if (n > 0) r.trail.assign(trail, size_t(n));
  return r;
}

std::vector<runReport> playSeeds(NewPlayer& t, std::initializer_list<int> seeds) {
  std::fflush(stdout);
  // A save stored on the fixture's thread (an earlier test's) would be a thread no child has.
  stopSaveWorker();
  std::vector<forkedRun> runs;
  for (int seed : seeds) {
    int fds[2];
    if (pipe(fds) != 0) break;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      // A working folder of its own: the runs' saves never meet.
      const std::string own = "run_" + std::to_string(seed);
      std::error_code ec;
      std::filesystem::create_directory(own, ec);
      for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().rfind("run_", 0) != 0)
          std::filesystem::copy(e.path(), own / e.path().filename(), std::filesystem::copy_options::recursive, ec);
      if (chdir(own.c_str()) != 0) _exit(1);
      std::srand(unsigned(seed));
      seedRnd(seed * 37);
      t.play(seed);
      const runReport& r = t.report;
      const int32_t words[6] = {seed, r.deaths, t.level() | (r.levelAtTheBell << 16),
                                r.bossDown ? int32_t(r.bossSeconds * 10) : -1, int32_t(t.clock * 10),
                                r.farReloads | (r.lostQuests << 16)};
      ssize_t ok = write(fds[1], words, sizeof words);
      ok = write(fds[1], r.trail.data(), std::min<size_t>(r.trail.size(), 1000));
      (void)ok;
      close(fds[1]);
      std::fflush(stdout);
      _exit(0);
    }
    close(fds[1]);
    runs.push_back({pid, fds[0]});
  }
  std::vector<runReport> reports;
  for (const forkedRun& run : runs) {
    reports.push_back(readReport(run.pipe));
    close(run.pipe);
    int status = 0;
    waitpid(run.pid, &status, 0);
  }
  for (const runReport& r : reports)
    std::printf("new player, seed %d: %d deaths, level %d at the bell and %d at the end, the first boss %s%s, %.0f s "
                "of play\n  %s\n",
                r.seed, r.deaths, r.levelAtTheBell, r.level, r.bossDown ? "down after " : "standing",
                r.bossDown ? (std::to_string(int(r.bossSeconds)) + " s of its fight").c_str() : "", r.playSeconds,
                r.trail.c_str());
  return reports;
}

// Runs that felled the first boss with at most 2 deaths and a level gained on the way.
int goodRuns(const std::vector<runReport>& runs) {
  int good = 0;
  for (const runReport& r : runs) good += r.bossDown && r.deaths <= 2 && r.levelAtTheBell >= 2 ? 1 : 0;
  return good;
}

// After every death the reload stands at most one room behind the room of death, and keeps the
// hermit's quest as it stood at the last save the message log told of.
void expectNearReloads(const std::vector<runReport>& runs) {
  for (const runReport& r : runs) {
    EXPECT_EQ(r.farReloads, 0) << "seed " << r.seed << ": " << r.trail;
    EXPECT_EQ(r.lostQuests, 0) << "seed " << r.seed << ": " << r.trail;
  }
}

// The player who lets the nest's rats bite him down, the hermit rewarded two rooms before: the
// reload is at most a room back, with the quest still done.
TEST_F(NewPlayer, OnNormalADeathInTheNestRoomReloadsAtMostOneRoomBackWithTheQuestKept) {
  giveUpIn = {13, 7};
  endThere = true;
  const std::vector<runReport> runs = playSeeds(*this, {11});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_GE(runs[0].deaths, 1) << runs[0].trail;
  EXPECT_NE(runs[0].trail.find("the nest room; "), std::string::npos) << runs[0].trail;
  expectNearReloads(runs);
}

TEST_F(NewPlayer, OnNormalGoesFromTheOpeningToTheFirstBossDownInFourRunsOfFive) {
  const std::vector<runReport> runs = playSeeds(*this, {11, 22, 33, 44, 55});
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_GE(goodRuns(runs), 4) << "runs that felled the first boss with at most 2 deaths and a level gained on the way";
  expectNearReloads(runs);
}

// Hard, chosen as the menu's new game does: the first boss's arms strike once a second and the
// hero's mercy time after a blow is half Normal's, so its shots land three times as often; and a
// game on Hard saves at no safe point, so a death goes back to the last save the player made. The
// same plain player mostly falls to it.
TEST_F(NewPlayer, OnHardTheSamePlayerMostlyFallsToTheFirstBoss) {
  difficulty = 2;
  setDifficultyOptions(difficulty);
  const std::vector<runReport> runs = playSeeds(*this, {11, 22, 33, 44, 55});
  ASSERT_EQ(runs.size(), 5u);
  int deaths = 0;
  for (const runReport& r : runs) deaths += r.deaths;
  EXPECT_LE(goodRuns(runs), 2) << "Hard lets this player through as Normal does";
  EXPECT_GE(deaths, 6);
}

}  // namespace
