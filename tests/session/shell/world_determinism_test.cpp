// Two fresh processes that build the sample world once and step it with the same input end in
// the same creatures, rooms and seat streams. The test runs its own binary twice as the child.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/core/clock.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"

namespace {

// Starts this test binary again as child processes that write a text dump of the world, and
// compares the dumps as whole strings. A parent test calls runChild, which puts the output path in
// an environment variable and filters the run to the Child test; Child finds the variable and
// calls stepAndDump. That function builds the world, alternates world and view passes for FRAMES
// steps, then writes the tables with their pointers turned into indices. The world lives in
// globals, so a fresh process gives each run untouched ones. An empty dump stands for a failed
// child.
constexpr int FRAMES = 300;
const char* const OUT_VARIABLE = "MORVAK_WORLD_DUMP";
// Set for a child whose view draws every frame a second time: more of the view's random
// numbers, the same world.
const char* const VIEW_TWICE_VARIABLE = "MORVAK_WORLD_DUMP_VIEW_TWICE";

// Pointers become indices into the table they point into (-1 for none, -2 for elsewhere), so
// that two processes compare what the pointers mean.
template <typename T>
long indexIn(const T* p, const T* table, long count) {
  // Null is tested first, or it would fall below the table and read as -2. With a count of 5,
  // table + 4 gives 4 and table + 5 gives -2: the end of the table is not an entry.
  if (!p) return -1;
  if (p < table || p >= table + count) return -2;
  return long(p - table);
}

// A bag lies inside a prota record, so its owner is found by comparing addresses with each
// record's items. The result is the prota's index: the bag of the second record gives 1.
long bagIndex(const bag* b) {
  if (!b) return -1;
  for (int i = 0; i < protas.count; i++)
    if (b == &protas.records[i].items) return i;
  return -2;
}

// The index counts from the start of bag b, so it means something only together with the bag index
// that dumpBicho writes before it. Without a bag, an item that is not null gives -2.
long itemIndex(const item* it, const bag* b) {
  if (!it) return -1;
  if (b && it >= b->items && it < b->items + b->count) return long(it - b->items);
  return -2;
}

// The terrain is part of its room slot, so the slot's index names it. dumpBicho writes this next
// to the creature's own roomIndex.
long roomOfGrid(const roomTerrain* t) {
  if (!t) return -1;
  for (int i = 0; i < rooms.count; i++)
    if (t == &rooms.slots[i].terrain) return i;
  return -2;
}

void putItem(std::ostream& o, const char* name, const item& it) {
  o << name << " type " << indexIn(it.type, itemTypes.records, itemTypes.count) << " q " << it.quantity << " st "
    << it.state << " x " << it.x << " y " << it.y << " ch " << it.charges << "\n";
}

// Spreads one creature over many short lines, because firstDifference reports whole lines: the
// shorter the line, the closer it points to the field that differs.
void dumpBicho(std::ostream& o, long index, const bicho& b) {
  o << "bicho " << index << " id " << b.uniqueId << "\n";
  o << " type " << indexIn(b.type, bichoTypes.records, bichoTypes.count) << " hp " << b.hp << " maxHp " << b.maxHp
    << " hurt " << b.hurt << "\n";
  o << " pos " << b.x << " " << b.y << " v " << b.vy << " " << b.vx << " anchor " << b.anchorX << " " << b.anchorY
    << " spawn " << b.spawnX << " " << b.spawnY << "\n";
  o << " state " << b.state << " timer " << b.stateTimer << " busy " << b.busyKind << " facing " << b.facing
    << " target " << b.attackTargetId << " follow " << b.followTimer << " marker " << b.moveMarker << "\n";
  o << " sent " << b.lastSentState << " " << b.lastSentX << " " << b.lastSentY << " " << b.lastSentAttackPhase << " "
    << b.lastSentGesture << " force " << b.forceSync << "\n";
  o << " region " << b.region << " gesture " << b.gestureCode << " phase " << b.attackPhase << " "
    << b.attackPhaseTimer << " team " << b.team << " master " << b.masterId << " summoner " << b.summonerId
    << " prota " << b.protaId << " sound " << b.pendingSound << "\n";
  o << " pad";
  for (int i = 0; i < BICHO_PAD_FLAGS; i++) o << " " << b.pad[i] << "/" << b.padPressed[i];
  o << "\n cast " << b.castTimer << " " << b.castSound << " " << b.castSoundSerial << " spell "
    << indexIn(b.castSpellType, itemTypes.records, itemTypes.count) << "\n";
  o << " grid " << roomOfGrid(b.roomTerrain) << " room " << b.roomIndex << " light " << b.lightExposure
    << " carries " << b.carriesLight << "\n";
  o << " effects " << b.effectCount;
  // A slot whose timer and strength are both zero is left out, whatever its duration holds. The
  // slot number is written with the rest, so the same effect in another slot counts as a
  // difference.
  for (int i = 0; i < BICHO_EFFECT_SLOTS; i++)
    if (b.effectTimer[i] != 0 || b.effectStrength[i] != 0)
      o << " [" << i << " " << b.effectTimer[i] << " " << b.effectDuration[i] << " " << b.effectStrength[i] << "]";
  o << "\n attacks " << b.takenAttackCount;
  for (int i = 0; i < BICHO_TAKEN_ATTACKS; i++) o << " " << b.takenAttackIds[i] << "/" << b.takenAttackTimers[i];
  o << "\n class";
  // The cast makes the stream write a number; a uint8_t would go out as a raw character.
  for (uint8_t v : b.classBytes) o << " " << int(v);
  for (uint32_t v : b.classWordsA) o << " " << v;
  for (uint32_t v : b.classWordsB) o << " " << v;
  for (uint32_t v : b.classWordsC) o << " " << v;
  o << "\n foes " << int(b.foeCount);
  for (uint32_t v : b.foeIds) o << " " << v;
  o << " target " << b.targetId << "\n";
  o << " bag " << bagIndex(b.bag) << " inUse " << itemIndex(b.itemInUse, b.bag) << " held "
    << itemIndex(b.heldItem, b.bag) << " second " << itemIndex(b.secondItem, b.bag) << "\n";
  putItem(o, " carried", b.carriedItem);
  putItem(o, " weapon", b.weaponItem);
  putItem(o, " extra", b.extraItem);
  // placement is reduced to 1 or 0, so only its being set or not is compared.
  o << " box " << b.boxLeft << " " << b.boxTop << " " << b.boxRight << " " << b.boxBottom << " spawnTimer "
    << b.spawnTimer << " wind " << b.windUpTime << " " << b.strikeTime << " ai " << b.aiState << " " << b.aiTimer
    << " head " << b.headCode << " serial " << b.playerSerial << " short " << b.weaponShortfall << " placement "
    << (b.placement ? 1 : 0) << "\n";
  o << " wake " << b.wakeTimer << " piece " << b.pieceCol << " " << b.pieceRow << " previous " << b.previousStateTimer
    << " auras " << b.auraZoneIds[0] << " " << b.auraZoneIds[1] << " " << b.auraZoneIds[2] << " trail "
    << b.trailZoneId << " shock " << b.shockZoneId << " special " << b.specialTimer << " weapon "
    << b.weaponBoxReady;
  for (int i = 0; i < 4; i++) o << " " << b.weaponBox[i] << "/" << b.weaponBoxWorld[i];
  o << " loop " << b.loopSoundActive << " " << b.loopSoundSerial << "\n";
}

// Reduces a seat's stream to one number for the dump. Each byte is mixed in by xor and then
// multiplied with unsigned wrap-around, so the order of the bytes counts as well as their values.
// A length of 0 returns the starting value.
uint64_t fnv(const uint8_t* data, int length) {
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < length; i++) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

// The child: build, step and write everything a difference would show in.
void stepAndDump(const std::string& path) {
  TempWorkDir dir;
  copySampleContent();
  loadSampleTypes();
  initBichoPool(&bichoPool);
  gameMode = 0;
  gameCore.worldBuilt = 0;
  newGameWorld(&gameCore, 0);
  // The cellar's creatures take their steps too.
  getRoom(&rooms, 7, 8, 0);
  std::ostringstream o;
  // Nine significant digits tell any two different floats apart, so a position that is off by its
  // last bit still shows.
  o.precision(9);
  for (int frame = 0; frame < FRAMES; frame++) {
    // A fixed step takes the place of measured time: 300 frames of 0.03 advance gameTime by about
    // 9 in each child, however fast the machine is.
    gameDt = engineClock.dt = 0.03f;
    gameTime += gameDt;
    // One of the two flags is set during each pass, and they must change together around
    // updateWorld and the view's frame.
    inWorldPass = 1;
    inViewPass = 0;
    updateWorld();
    inWorldPass = 0;
    inViewPass = 1;
    o << "frame " << frame;
    for (int i = 0; i < players.count; i++) {
      const syncBuffer& s = players.seats[i].stream;
      // Taken after the world pass and before the view's frame, so it records what the world
      // wrote. Bytes past the cursor are not hashed.
      o << " stream " << i << " " << s.cursor << " " << fnv(s.data, s.cursor);
    }
    o << "\n";
    // The view's frame runs although its own state is not dumped: if it changed the world, later
    // streams or the final tables would show it.
    updateInGameFrame(&gameCore);
    // Only the presence of the variable counts, so setting it to 0 would also draw twice.
    if (std::getenv(VIEW_TWICE_VARIABLE)) drawGameView(&theGameView);
    inViewPass = 0;
  }
  // Scans the whole capacity, since used records may have free ones between them. The index is
  // written too, so the same creature in another record is a difference.
  for (long i = 0; i < bichoPool.capacity; i++)
    if (bichoPool.records[i].uniqueId) dumpBicho(o, i, bichoPool.records[i]);
  for (int r = 0; r < rooms.count; r++) {
    const room& rm = rooms.slots[r];
    o << "room " << r << " at " << rm.x << " " << rm.y << " " << rm.z << " age " << rm.age << " bichos";
    // Creatures are written in list order as index:uniqueId, so the same creatures in another
    // order do not compare equal.
    for (int i = 0; i < rm.bichos.count; i++)
      o << " " << indexIn<bicho>(rm.bichos.bichos[i], bichoPool.records, bichoPool.capacity) << ":"
        << rm.bichos.bichos[i]->uniqueId;
    o << " sais " << rm.sais.count << "\n";
  }
  for (int i = 0; i < protas.count; i++) {
    const prota& p = protas.records[i];
    o << "prota " << i << " id " << p.id << " body " << indexIn<bicho>(p.creature, bichoPool.records, bichoPool.capacity)
      << " room " << indexIn<room>(p.currentRoom, rooms.slots, rooms.count) << " items " << p.items.count << "\n";
  }
  // The dump is already in memory here and reaches the disk only after the teardown, so a crash
  // while freeing leaves no file.
  unloadMap();
  gameCore.worldBuilt = 0;
  freeBichoPool(&bichoPool);
  freeBichoImageSets();
  FILE* f = std::fopen(path.c_str(), "wb");
  // A failed assertion only returns from this function, but it fails the Child test, and runChild
  // sees that in the exit status.
  ASSERT_NE(f, nullptr);
  std::string text = o.str();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Returns the bytes of the child's dump, or an empty string when the child could not be started or
// failed. env holds assignments placed before the command, so they reach the child and leave this
// process's environment alone.
std::string runChild(const std::string& out, const std::string& env = "") {
  char self[4096];
  // readlink adds no terminating zero. One byte of the buffer is held back for it, so n is at most
  // 4095.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  self[n] = 0;
  std::string command = env + " " + OUT_VARIABLE + "='" + out + "' '" + self +
                        "' --gtest_filter=WorldDeterminism.Child > /dev/null 2>&1";
  // The status is non-zero for a failed test as well as for a crash, so a partial dump is never
  // returned.
  if (std::system(command.c_str()) != 0) return "";
  return readFileBytes(out);
}

}  // namespace

TEST(WorldDeterminism, Child) {
  // In an ordinary run of the suite the variable is unset and the test skips itself; it works only
  // when started through runChild.
  const char* out = std::getenv(OUT_VARIABLE);
  if (!out) GTEST_SKIP() << "run by WorldDeterminism.TwoProcessesEndAlike";
  stepAndDump(out);
}

// Meant for texts known to differ. For the lines a, b against a, c the count goes from 1 to 2, the
// loop stops there and the report shows b and c. If one text is the start of the other, the loop
// stops where the shorter one ends.
std::string firstDifference(const std::string& first, const std::string& second) {
  std::istringstream a(first), b(second);
  std::string la, lb;
  int line = 1;
  while (std::getline(a, la) && std::getline(b, lb) && la == lb) line++;
  return "line " + std::to_string(line) + " differs:\n" + la + "\n" + lb;
}

TEST(WorldDeterminism, TwoProcessesEndAlike) {
  TempWorkDir dir;
  std::string first = runChild(dir.path + "/first.txt");
  std::string second = runChild(dir.path + "/second.txt");
  // Two failed children would both give empty strings and compare equal, so emptiness is ruled out
  // first.
  ASSERT_FALSE(first.empty()) << "the first child failed";
  ASSERT_FALSE(second.empty()) << "the second child failed";
  // The trailing space keeps the search from matching the word bichos in the room lines, which are
  // there even when no creature is.
  EXPECT_NE(first.find("bicho "), std::string::npos) << "no creature to compare";
  if (first != second) ADD_FAILURE() << firstDifference(first, second);
}

// The view takes its random numbers from its own generators: however much it draws, the world
// passes go the same way.
TEST(WorldDeterminism, AViewThatDrawsTwiceAsMuchLeavesTheWorldAlike) {
  TempWorkDir dir;
  // The trap room's reeds and brazier spawn the view's fireflies and flames beside the body; the
  // cellar's rats step in the world meanwhile.
  const std::string start = "MORVAK_TEST_START='14 7 0 260 480'";
  // Both children get the same start, so the second drawing is the one thing that sets them apart.
  std::string once = runChild(dir.path + "/once.txt", start);
  std::string twice = runChild(dir.path + "/twice.txt", start + " " + VIEW_TWICE_VARIABLE + "=1");
  ASSERT_FALSE(once.empty()) << "the first child failed";
  ASSERT_FALSE(twice.empty()) << "the child drawing twice failed";
  if (once != twice) ADD_FAILURE() << firstDifference(once, twice);
}

