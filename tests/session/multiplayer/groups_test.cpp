// The group lobby's lines, owners and kicks, the groups chat, the own status text, and the groups
// screen against the stand-in web service with a fake client on loopback.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/input.h"
#include "engine/render/view.h"
#include "game/session/menus/main_menu.h"
#include "game/rules/characters/save_slots.h"
#include "game/session/multiplayer/groups.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/session/shell/controls.h"
#include "tests/common/standin.h"
#include "tests/common/test_support.h"
#include "tests/session/multiplayer/mp_fixture.h"

namespace {

std::vector<int> webPopups;
// Takes the place of webPopup and keeps the line number, so a test can tell whether another popup
// came up.
void recordWebPopup(int line, bool) { webPopups.push_back(line); }

// What every groups test starts from: no window, the menus, no game, no web address.
struct GroupsBase : ::testing::Test {
  TempWorkDir dir;
  void (*savedPopup)(int, bool) = nullptr;
  // A free port for each test, passed through the environment; the fake member connects to the
  // same one.
  int port = 0;
  void SetUp() override {
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    setConfigDefaults(&config);
    initWebLobby(webLobby);
    initMpCommon(&gMpCommon);
    initPopupManager(&popupManager, 0);
    initGroups(&gGroups);
    initMainMenu(&mainMenu);
    // The own line's status text follows this flag: 676 in the menus, 677 in a game.
    mainMenu.active = 1;
    gameMode = 0;
    mp_mode = 0;
    gameDt = 0.1f;
    // Stays 0 except inside pulse, so plain frames do not trigger the work of the second pulse.
    secondPulse = 0;
    gameCore.clientWanted = gameCore.hostWanted = 0;
    std::memset(&inputState.pressed, 0, sizeof inputState.pressed);
    std::memset(&gameControls, 0, sizeof gameControls);
    savedPopup = webPopup;
    webPopup = recordWebPopup;
    webPopups.clear();
    port = freeUdpPort();
    setenv("MORVAK_MP_PORT", std::to_string(port).c_str(), 1);
    lastGroupsPopupLine = 0;
  }
  void TearDown() override {
    // Comes first: a web request still running must end and be adopted before the state it reports
    // to is reset.
    waitIdle();
    if (gMpClient.connected) clientDisconnect(&gMpClient);
    gMpClient.state = 0;
    stopServer(&gMpServer);
    initGroups(&gGroups);
    webPopup = savedPopup;
    clearLobbyGroups(&lobbyGroups);
    initWebLobby(webLobby);
    freeMpCommon(&gMpCommon);
    unsetenv("MORVAK_MP_PORT");
    gameCore.clientWanted = gameCore.hostWanted = 0;
    mainMenu.active = 0;
    setConfigDefaults(&config);
  }
  // Keeps adopting web results until no request runs, and returns false if one still does after
  // the given seconds.
  static bool waitIdle(int seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      pollWebResults(webLobby);
      if (!webRequestRunning(webLobby)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Frames of the screen (its web results adopted first), until done or the time is up.
  template <class Done>
  bool frames(double seconds, Done done) {
    // The limit is real time, but each turn is 0.1 s of game time and sleeps only 2 ms, so timers
    // inside groupsUpdate can run far faster than the clock.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      pollWebResults(webLobby);
      gMpServer.frameWords = gMpClient.frameWords = 0;
      groupsUpdate(&gGroups);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asked once more after the limit, so a condition met during the last turn's sleep still
    // counts.
    return done();
  }
  // One frame with the second pulse set. It also adds 0.1 s to the ages of the lines like any
  // other frame.
  void pulse() {
    secondPulse = 1;
    groupsUpdate(&gGroups);
    secondPulse = 0;
  }
};

// ---- lines ----

struct GroupLobby : GroupsBase {};

TEST_F(GroupLobby, LinesTakeIdsAgeOutAndAnnounceJoins) {
  // The host's own line first, then the members'.
  gGroups.cornerButtonOffered = 1;
  gGroups.open = 1;
  hostLobby(&gGroups);
  ASSERT_TRUE(gMpServer.running);
  EXPECT_EQ(gGroups.state, GRUPO_STATUS_LOBBY_HOST);
  EXPECT_EQ(ownLobbyLine.id, 1) << "ids start at 1";
  ASSERT_EQ(lobbyLines.count, 1);
  EXPECT_EQ(lobbyLines.lines[0].statusTextId, 676) << "in the menus";
  EXPECT_EQ(gGroups.bottomIcon, GROUP_ICON_NONE) << "the own line is no join";

  // Each call hands out the next id, so the member follows the host's 1.
  const int32_t member = lobbyLineId();
  EXPECT_EQ(member, 2);
  ASSERT_TRUE(addLobbyLine(&lobbyLines, u"Bea", u"", member, 676, -1, 1));
  EXPECT_EQ(gGroups.bottomIcon, GROUP_ICON_JOINED_MEMBER) << "the second line plays the joined sound";
  // Six more lines with the host's and Bea's make 8, the most the list holds.
  for (int i = 3; i <= 8; i++) ASSERT_TRUE(addLobbyLine(&lobbyLines, u"M", u"", lobbyLineId(), 676, -1, 1));
  EXPECT_FALSE(addLobbyLine(&lobbyLines, u"Ninth", u"", lobbyLineId(), 676, -1, 1));
  EXPECT_EQ(lobbyLines.count, 8);
  // An id already in the list updates its line instead of adding one, which is why this works
  // where the ninth line was refused.
  EXPECT_TRUE(addLobbyLine(&lobbyLines, u"Bea2", u"", member, 680, 3, 1)) << "an update fits a full list";
  EXPECT_EQ(findLobbyLine(&lobbyLines, member)->statusTextId, 680);

  EXPECT_FALSE(removeLobbyLineAt(&lobbyLines, 0)) << "the host's own line stays";
  EXPECT_TRUE(removeLobbyLineAt(&lobbyLines, 7));
  EXPECT_EQ(lobbyLines.count, 7);
  EXPECT_EQ(lobbyLines.lines[0].id, 1);
  while (lobbyLines.count > 2) removeLobbyLineAt(&lobbyLines, lobbyLines.count - 1);

  // Aging: a refresh within 10 s keeps a line; 30 s of silence removes it, never the host's.
  for (int i = 0; i < 95; i++) groupsUpdate(&gGroups);  // 9.5 s
  ASSERT_NE(findLobbyLine(&lobbyLines, member), nullptr);
  // Adding the same id again sets its age back to 0.
  addLobbyLine(&lobbyLines, u"Bea", u"", member, 676, -1, 1);
  for (int i = 0; i < 295; i++) groupsUpdate(&gGroups);  // 29.5 s
  ASSERT_NE(findLobbyLine(&lobbyLines, member), nullptr) << "refreshed 29.5 s ago";
  // 29.5 s and six more frames make 30.1 s, just over the limit.
  for (int i = 0; i < 6; i++) groupsUpdate(&gGroups);
  EXPECT_EQ(findLobbyLine(&lobbyLines, member), nullptr);
  ASSERT_EQ(lobbyLines.count, 1);
  EXPECT_EQ(lobbyLines.lines[0].id, 1);

  // A changed status goes out at the next second pulse.
  pulse();  // 40 s passed: the own line goes out once
  // Taken after the first pulse, so the checks below count only what later pulses send.
  const int32_t sent = gMpServer.messagesSent;
  pulse();
  EXPECT_EQ(gMpServer.messagesSent, sent) << "nothing changed, and less than 10 s passed";
  mainMenu.active = 0;  // in a game now
  pulse();
  EXPECT_EQ(lobbyLines.lines[0].statusTextId, 677);
  EXPECT_EQ(gMpServer.messagesSent, sent + 1);
  // 100 frames are 10 s, but without a pulse they send nothing; the pulse after them does.
  for (int i = 0; i < 100; i++) groupsUpdate(&gGroups);
  pulse();
  EXPECT_EQ(gMpServer.messagesSent, sent + 2) << "10 s later the line is sent again";
}

TEST_F(GroupLobby, AMemberThatJustJoinedPlaysNoJoinedSound) {
  gGroups.cornerButtonOffered = 1;
  gGroups.memberSide = 1;
  gGroups.state = GRUPO_STATUS_LOBBY_CLIENT;
  // The moment of joining. For 5 s after it a growing list plays no sound, since the lines then
  // arriving were in the group before this member.
  gGroups.joinedClock = 0;
  t_lobbyLines list{};
  list.count = 2;
  list.lines[0].id = 1;
  list.lines[1].id = 2;
  // Replaces the whole list, here taking it to two lines at once.
  adoptLobbyList(list);
  EXPECT_EQ(gGroups.bottomIcon, GROUP_ICON_NONE);
  // 51 frames are 5.1 s, just past the quiet time.
  for (int i = 0; i < 51; i++) groupsUpdate(&gGroups);
  list.count = 3;
  list.lines[2].id = 3;
  adoptLobbyList(list);
  EXPECT_EQ(gGroups.bottomIcon, GROUP_ICON_JOINED_MEMBER) << "5 s after joining";
  EXPECT_EQ(lobbyLines.count, 3);
}

// ---- owners and kicks against the host ----

struct GroupKicks : HostWorld {
  void SetUp() override {
    HostWorld::SetUp();
    initGroups(&gGroups);
    gGroups.cornerButtonOffered = 1;
    // The lobby's state is set by hand here, without hostLobby.
    gGroups.hosting = 1;
    clearLobbyRecord(&lobbyLines);
    ownLobbyLine.id = lobbyLineId();
    // The host's line has to be added first, as index 0 is the one that cannot be removed.
    addLobbyLine(&lobbyLines, u"Host", u"", ownLobbyLine.id, 676, -1, 0);
  }
  void TearDown() override {
    // The groups state is reset before the host under it is taken down, the reverse of SetUp.
    initGroups(&gGroups);
    HostWorld::TearDown();
  }
  // Asks the host for a lobby line as a joining member does and returns the id it gives this
  // connection, or -1 if no id could be read.
  int32_t lineOf(ScriptedPeer* p) {
    mpMsgBegin();
    mpPutByte(MPID_LOBBY_REQUEST);
    p->send();
    std::vector<uint8_t> m;
    EXPECT_TRUE(pump(2, [&] { return !(m = p->take(MPID_LOBBY_INFO)).empty(); }));
    // Skips the three header bytes, the last of which is the message type. The session number
    // comes next, then the line id.
    mpCursor c = mpCursorOver(m.data() + 3, int(m.size()) - 3);
    int32_t session = 0, line = -1;
    EXPECT_TRUE(mpGetNumber(c, &session) && mpGetNumber(c, &line));
    return line;
  }
  // Sends a member's lobby entry under any line id, so a test can also try an id that belongs to
  // another connection.
  void entry(ScriptedPeer* p, int32_t line, const char16_t* nick) {
    mpMsgBegin();
    mpPutByte(MPID_LOBBY_ENTRY);
    mpPutNumber(gMpServer.session);
    mpPutNumber(line);
    mpPutNumber(676);
    mpPutWString(nick);
    mpPutNumber(-1);
    mpPutWString(u"");
    p->send();
    // The condition is never true, so this runs the full 0.3 s: a dropped entry brings no answer
    // to wait for.
    pump(0.3, [] { return false; });
  }
};

TEST_F(GroupKicks, EntriesKeepToTheirConnectionAndAKickLasts) {
  ScriptedPeer* a = connectPeer();
  ScriptedPeer* b = connectPeer();
  const int32_t lineA = lineOf(a), lineB = lineOf(b);
  entry(a, lineA, u"Ann");
  entry(b, lineB, u"Bob");
  ASSERT_EQ(lobbyLines.count, 3);
  entry(b, lineA, u"Mallory");
  EXPECT_EQ(std::u16string(findLobbyLine(&lobbyLines, lineA)->nick), u"Ann") << "B's entry for A's id is dropped";
  entry(b, ownLobbyLine.id, u"Mallory");
  EXPECT_EQ(std::u16string(lobbyLines.lines[0].nick), u"Host");

  // Emptied so that a list received before the kick cannot satisfy the wait below.
  a->inbox.clear();
  b->inbox.clear();
  kickLobbyLine(lineB);
  // Waiting for A's new list as well gives a kick sent to everyone time to show up in A's inbox.
  ASSERT_TRUE(pump(2, [&] { return b->has(MPID_KICK) && a->has(MPID_LOBBY_LIST); }));
  EXPECT_FALSE(a->has(MPID_KICK)) << "the kick goes to that member alone";
  EXPECT_EQ(findLobbyLine(&lobbyLines, lineB), nullptr);
  entry(b, lineB, u"Bob");
  EXPECT_EQ(findLobbyLine(&lobbyLines, lineB), nullptr) << "a kicked member's next entry is dropped";
  // The host and Ann are left.
  EXPECT_EQ(lobbyLines.count, 2);
}

// The member's side of a kick: back to the list with 717; outside a group it is dropped.
// The members hear the running game's map with the game: the save-slot page bars characters
// by it.
TEST_F(GroupKicks, TheHostAnnouncesItsRunningGamesMap) {
  ScriptedPeer* member = connectPeer();
  // Called for the request it sends; the id it returns is not needed here.
  lineOf(member);
  const int32_t keptId = partida.mapId;
  partida.mapId = 12345;
  // A wanted host game counts as running for the lobby, so the next upkeep sends the list with the
  // flag and the map.
  gameCore.hostWanted = 1;
  lobbyUpkeep(&gGroups);
  std::vector<uint8_t> m;
  ASSERT_TRUE(pump(2, [&] { return !(m = member->take(MPID_LOBBY_LIST)).empty(); }));
  t_lobbyLines heard{};
  // The list's tail: the running flag and the map id in its number.
  size_t at = m.size();
  while (at > 0 && m[at - 1] != '[') at--;
  // The scan stops just after the last '['. The flag byte is read at at - 2, so at must be at
  // least 2.
  ASSERT_GT(at, 1u);
  // m[at - 1] is the '[' that opens the map number and m[at - 2] the flag before it, so the cursor
  // covers m.size() - at + 2 bytes.
  mpCursor c = mpCursorOver(m.data() + at - 2, int(m.size() - at + 2));
  heard.flag = uint8_t(mpGetByte(c));
  ASSERT_TRUE(mpGetNumber(c, &heard.value));
  EXPECT_EQ(heard.flag, 1);
  EXPECT_EQ(heard.value, 12345);
  gameCore.hostWanted = 0;
  lobbyUpkeep(&gGroups);
  EXPECT_EQ(lobbyLines.value, 0) << "no game, no map";
  partida.mapId = keptId;
}

TEST_F(GroupLobby, AKickSendsTheMemberBackToTheListOnlyInAGroup) {
  // A whole kick message: the packet id, a zero byte and the type, with no payload.
  const uint8_t kick[] = {MP_PACKET_ID, 0, MPID_KICK};
  clientHandleMessage(kick, sizeof kick);
  EXPECT_EQ(gGroups.cornerButtonOffered, 0u) << "an ordinary client game ignores it";
  EXPECT_FALSE(webLobby.lobbyBusy.load());

  gGroups.cornerButtonOffered = 1;
  gGroups.memberSide = 1;
  gGroups.state = GRUPO_STATUS_LOBBY_CLIENT;
  gameCore.clientWanted = 1;
  clientHandleMessage(kick, sizeof kick);
  // The kick drops the wanted client game and starts downloading the list again.
  EXPECT_EQ(gGroups.state, GRUPO_STATUS_DOWNLOAD);
  EXPECT_EQ(gGroups.open, 1u);
  EXPECT_EQ(gameCore.clientWanted, 0u);
  EXPECT_EQ(lastGroupsPopupLine, 717);
  EXPECT_NE(findMenuPage(&gGroups.menu, 454), nullptr);
}

// ---- chat ----

float narrowGlyphs(const wchar* text) { return float(wlen(text)) * 2.0f; }

struct GroupChat : GroupsBase {
  float (*savedWidth)(const wchar*) = nullptr;
  void SetUp() override {
    GroupsBase::SetUp();
    savedWidth = groupChatTextWidth;
    // At 2 units a character a piece of 63 is only 126 wide, so the long line below breaks at the
    // length limit and not at the width.
    groupChatTextWidth = narrowGlyphs;
  }
  void TearDown() override {
    groupChatTextWidth = savedWidth;
    GroupsBase::TearDown();
  }
};

TEST_F(GroupChat, SpeakersKeepTheirColoursAndLongLinesBreak) {
  t_groupChat& chat = gGroups.chat;
  // One name more than there are speaker colours, so Ivy gets the shared colour for others.
  const char16_t* names[9] = {u"Alice", u"Bob", u"Cy", u"Dee", u"Eve", u"Fay", u"Gus", u"Hal", u"Ivy"};
  // The second round shows that a known speaker keeps the colour and does not take another.
  for (int round = 0; round < 2; round++)
    for (int i = 0; i < 9; i++) {
      addChatMessage(&gGroups, (std::u16string(names[i]) + u": hi").c_str());
      EXPECT_EQ(chat.colours[chat.count - 1], i < 8 ? groupSpeakerColours[i] : GROUP_CHAT_OTHER_COLOUR)
          << "speaker " << i << " round " << round;
    }
  EXPECT_EQ(chat.count, 18);
  // 18 lines and these three make 21, one more than the log keeps.
  for (int i = 0; i < 3; i++) addChatMessage(&gGroups, u"no speaker here");
  EXPECT_EQ(chat.count, GROUP_CHAT_LINES);
  EXPECT_EQ(chat.colours[chat.count - 1], GROUP_CHAT_OTHER_COLOUR);
  EXPECT_EQ(gGroups.bottomIcon, GROUP_ICON_CHAT);
  EXPECT_EQ(std::u16string(chat.lines[GROUP_CHAT_LINES - 1]), u"no speaker here");
  EXPECT_EQ(std::u16string(chat.lines[0]), u"Bob: hi") << "the 21st line dropped the oldest";

  // Clearing also forgets the speakers: Zed gets the first colour below, although eight names held
  // colours earlier.
  clearGroupChat(&chat);
  addChatMessage(&gGroups, u"Alice: one");
  addChatMessage(&gGroups, u"Al: two");
  EXPECT_EQ(chat.colours[1], groupSpeakerColours[1]) << "\"Al\" is not \"Alice\"";

  clearGroupChat(&chat);
  // 5 + 300 = 305 characters, which need at least five pieces of up to 63, as four hold only 252.
  std::u16string longLine = u"Zed: " + std::u16string(300, u'i');
  addChatMessage(&gGroups, longLine.c_str());
  ASSERT_GE(chat.count, 5);
  int total = 0;
  for (int i = 0; i < chat.count; i++) {
    EXPECT_LE(wlen(chat.lines[i]), 63);
    // The later pieces have no "Zed: " of their own but keep the speaker's colour.
    EXPECT_EQ(chat.colours[i], groupSpeakerColours[0]);
    total += wlen(chat.lines[i]);
  }
  EXPECT_EQ(wlen(chat.lines[0]), 63);
  // Breaking a line neither loses nor adds a character.
  EXPECT_EQ(total, int(longLine.size()));
}

// ---- the status text ----

TEST(OwnClassText, EachPlaceAndModeNamesItsText) {
  struct row {
    ownDescriptionContext c;
    int32_t text;
  };
  // Builds a single player context; fields not given stay 0, so an equipped class of 0 leaves the
  // choice to the room.
  auto sp = [](int equipped, int x, int y, int z, int kind) {
    ownDescriptionContext c{};
    c.equippedClass = equipped;
    c.roomX = x, c.roomY = y, c.roomZ = z, c.roomKind = kind;
    return c;
  };
  // Builds a multiplayer context, chosen by mode, map type and map index unless the host is
  // editing.
  auto mp = [](int mode, int type, int index, int editing = 0) {
    ownDescriptionContext c{};
    c.gameMode = 1;
    c.mpMode = mode, c.mapType = type, c.mapIndex = index, c.hostEditing = editing;
    return c;
  };
  ownDescriptionContext menus{};
  menus.inMenus = 1;
  // Rows near each other differ in little, to show what decides. Room (3, 3) of kind 4 gives 679
  // at height 0 but 689 at height 2, and an editing host gets 698. A room kind of 99 falls back to
  // 677.
  std::vector<row> rows = {{menus, 676}, {sp(5, 0, 0, 0, 2), 696}, {sp(6, 0, 0, 0, 2), 690},
                           {sp(11, 0, 0, 0, 2), 695}, {sp(0, 7, 1, 1, 2), 688}, {sp(0, 3, 3, 0, 2), 678},
                           {sp(0, 3, 3, 0, 4), 679}, {sp(0, 3, 3, 2, 4), 689}, {sp(0, 3, 3, 0, 17), 688},
                           {sp(0, 3, 3, 0, 99), 677}, {mp(0, 0, 3), 702}, {mp(0, 1, 0), 697},
                           {mp(0, 2, 0), 713}, {mp(0, 0, 7), 713}, {mp(1, 0, 0), 707}, {mp(2, 0, 0), 706},
                           {mp(3, 0, 1), 710}, {mp(3, 1, 1), 708}, {mp(3, 0, 5), 708}, {mp(4, 0, 0), 712},
                           {mp(5, 0, 0), 714}, {mp(0, 0, 0, 1), 698}};
  // Classes 7 to 10 run in step with their texts, 691 to 694, so class 9 gives 693.
  for (int k = 7; k <= 10; k++) rows.push_back({sp(k, 0, 0, 0, 2), 691 + (k - 7)});
  for (size_t i = 0; i < rows.size(); i++) EXPECT_EQ(ownClassTextFor(rows[i].c), rows[i].text) << "row " << i;
}

// ---- the screen against the stand-in ----

const char* const SERVICE = R"({"accounts": [{"email": "a@x.org", "password": "pa", "nick": "A"},
                                            {"email": "b@x.org", "password": "pb", "nick": "B"}],
                               "groups": [%s]})";

// Puts the groups, as JSON objects separated by commas, into the list in SERVICE; an empty string
// gives an empty list. The whole text must fit in 2047 characters or snprintf cuts it.
std::string service(const std::string& groups) {
  char text[2048];
  std::snprintf(text, sizeof text, SERVICE, groups.c_str());
  return text;
}

struct GroupsScreen : GroupsBase {
  void use(const StandIn& web, const char* who) {
    copyString(config.webAddress, sizeof config.webAddress, web.base().c_str());
    copyString(config.webCertificates, sizeof config.webCertificates, web.certificatePath().c_str());
    std::string email = std::string(who) + "@x.org", password = std::string("p") + who;
    copyString(config.email, sizeof config.email, email.c_str());
    copyString(config.password, sizeof config.password, password.c_str());
  }
  // Waits for the state and also for the web to be idle, so the next step does not meet a request
  // still under way.
  bool inState(int state, double seconds = 10) {
    return frames(seconds, [&] { return gGroups.state == state && !webRequestRunning(webLobby); });
  }
};

TEST_F(GroupsScreen, AJoinWithoutAnOpenGroupHostsOneAndEscapeEndsADownload) {
  StandIn web("{}", true,
              service(R"({"nick": "Shut", "ip": "10.0.0.9", "lng": 1, "ver": 1, "locked": 1, "players": 2})"));
  use(web, "b");
  // Set so the test can see it cleared: the only listed group is locked, and the group hosted in
  // its place must be open.
  config.grupoLocked = 1;
  plaft_joinGroup(1);
  EXPECT_EQ(gGroups.state, GRUPO_STATUS_DOWNLOAD);
  EXPECT_EQ(gGroups.memberSide, 1);
  // With nothing to join, the screen turns from member to host, which begins with a login.
  ASSERT_TRUE(frames(10, [] { return gGroups.state == GRUPO_STATUS_LOGIN; }));
  EXPECT_EQ(lastGroupsPopupLine, 806);
  EXPECT_EQ(config.grupoLocked, 0u);
  EXPECT_EQ(gGroups.memberSide, 0);
  ASSERT_TRUE(inState(GRUPO_STATUS_LOBBY_HOST));
  EXPECT_TRUE(gGroups.hosting);
  EXPECT_TRUE(gMpServer.running);
  EXPECT_EQ(gGroups.menu.pageType, 451);
  askGroupQuestion36();
  // The answer is written straight into the popup's result, and the next update acts on it.
  gGroups.popups.results[GROUP_POPUP_STOP_HOSTING] = POPUP_YES;
  groupsUpdate(&gGroups);
  EXPECT_EQ(gGroups.cornerButtonOffered, 0u);
  EXPECT_FALSE(gGroups.hosting);
  // Any request left from the closed group has to end before the next join starts its own.
  ASSERT_TRUE(waitIdle());

  // Escape while the list downloads: the screen switches off when the download ends.
  plaft_joinGroup(1);
  // Held for a single frame; the cancel must be remembered until the download ends.
  inputState.pressed[KEY_ESCAPE] = 1;
  groupsUpdate(&gGroups);
  inputState.pressed[KEY_ESCAPE] = 0;
  EXPECT_EQ(gGroups.cornerButtonOffered, 1u) << "still downloading";
  ASSERT_TRUE(frames(10, [] { return gGroups.cornerButtonOffered == 0; }));
  EXPECT_STREQ(gGroups.status[gGroups.statusCount - 1], "Cancelled by user.");
}

TEST_F(GroupsScreen, SettingsLogInAgainOnlyWhenTheyChangeAndKeepTheLobby) {
  StandIn web("{}", true, service(""));
  use(web, "a");
  config.explainBottomIcon = 1;
  config.languageGroup = 2;
  plaft_showGroupList(1);
  ASSERT_TRUE(inState(GRUPO_STATUS_LOBBY_HOST));
  // A member's line added by hand, to show that it survives the login again.
  const int32_t member = lobbyLineId();
  addLobbyLine(&lobbyLines, u"B", u"", member, 676, -1, 1);

  // Nothing changed: back to the lobby page.
  plaft_editGroupSettings();
  EXPECT_EQ(gGroups.state, GRUPO_STATUS_SETTINGS);
  EXPECT_EQ(gGroups.menu.pageType, 450);
  plaft_applyGroupSettings();
  EXPECT_EQ(gGroups.state, GRUPO_STATUS_LOBBY_HOST);
  EXPECT_EQ(gGroups.menu.pageType, 451);
  EXPECT_FALSE(webRequestRunning(webLobby));

  // Only the language changed: a login again that keeps the lines and their ids.
  plaft_editGroupSettings();
  // The first login sent language 2, so a request with 3 can only come from the one that follows.
  config.languageGroup = 3;
  plaft_applyGroupSettings();
  EXPECT_EQ(gGroups.state, GRUPO_STATUS_RELOGIN);
  ASSERT_TRUE(inState(GRUPO_STATUS_LOBBY_HOST));
  ASSERT_EQ(lobbyLines.count, 2);
  EXPECT_EQ(lobbyLines.lines[0].id, ownLobbyLine.id);
  EXPECT_EQ(lobbyLines.lines[1].id, member);
  // The member's id was the last one handed out, so the next must follow it; a restarted count
  // would give the ids in use again.
  EXPECT_EQ(lobbyLineId(), member + 1) << "the ids go on";
  ASSERT_TRUE(waitIdle());
  bool relogged = false;
  for (const std::string& r : web.requests()) relogged = relogged || r.find("idioma=3") != std::string::npos;
  EXPECT_TRUE(relogged);

  // Every game-mode flag off, then every map flag off.
  plaft_editGroupSettings();
  // The flags are numbered from 1 and stored from 0, so game modes 31 to 39 are at indexes 30 to
  // 38.
  for (int i = 31; i <= 39; i++) gGroups.settingsFlags[i - 1] = 0;
  plaft_applyGroupSettings();
  EXPECT_EQ(lastGroupsPopupLine, 721);
  EXPECT_EQ(gGroups.state, GRUPO_STATUS_SETTINGS);
  // Flag 31 is on again, so the game mode check passes and the maps are what is refused.
  gGroups.settingsFlags[30] = 1;
  for (int i : {1, 2, 3, 4, 5, 6, 7, 21, 22}) gGroups.settingsFlags[i - 1] = 0;
  plaft_applyGroupSettings();
  EXPECT_EQ(lastGroupsPopupLine, 722);
}

TEST_F(GroupsScreen, AFailedLoginWaitsForItsPopupsAndAClientGameRefusesAJoin) {
  char base[64];
  // Nothing listens on this port, so the login is refused.
  std::snprintf(base, sizeof base, "http://127.0.0.1:%d", closedLoopbackPort());
  copyString(config.webAddress, sizeof config.webAddress, base);
  config.explainBottomIcon = 1;
  plaft_showGroupList(1);
  ASSERT_TRUE(frames(10, [] { return lastGroupsPopupLine == 732; }));
  // The popups so far; the same count after the 50 frames means no further login has failed
  // meanwhile.
  const int logins = int(webPopups.size());
  // The popups stay open: no login is started meanwhile, however many frames pass.
  for (int i = 0; i < 50; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    pollWebResults(webLobby);
    groupsUpdate(&gGroups);
  }
  EXPECT_FALSE(webRequestRunning(webLobby));
  EXPECT_EQ(int(webPopups.size()), logins);
  EXPECT_EQ(gGroups.state, GRUPO_STATUS_LOGIN);
  closeAllPopups(&gGroups.popups);
  groupsUpdate(&gGroups);
  EXPECT_TRUE(webRequestRunning(webLobby)) << "the next login once the popups are closed";
  ASSERT_TRUE(waitIdle());
  // Closed so that the refused join below can be seen to leave the button off.
  closeGroupsScreen(&gGroups);

  // A client game (or one the game core wants) refuses both the join and a list choice.
  gameCore.clientWanted = 1;
  lastGroupsPopupLine = 0;
  plaft_joinGroup(1);
  EXPECT_EQ(lastGroupsPopupLine, 718);
  EXPECT_EQ(gGroups.cornerButtonOffered, 0u);
  // A list of one group filled in by hand, its address in a local array.
  lobbyGroups.count = 1;
  lobbyGroups.entries[0].nick = nullptr;
  char ip[] = "127.0.0.1";
  lobbyGroups.entries[0].ip = ip;
  lastGroupsPopupLine = 0;
  chooseGroup(0);
  EXPECT_EQ(lastGroupsPopupLine, 718);
  EXPECT_NE(gGroups.state, GRUPO_STATUS_CONNECTING);
  gameCore.clientWanted = 0;
  // Past the adopted count nothing is chosen; a chosen group's address is a copy.
  chooseGroup(1);
  EXPECT_NE(gGroups.state, GRUPO_STATUS_CONNECTING);
  chooseGroup(0);
  EXPECT_EQ(gGroups.state, GRUPO_STATUS_CONNECTING);
  // Changes the list's own text after the choice, which shows that chosenIp does not point to it.
  ip[0] = '9';
  EXPECT_STREQ(gGroups.chosenIp, "127.0.0.1");
  // The array is gone by the time TearDown clears the list, so the entry must let go of it here.
  lobbyGroups.entries[0].ip = nullptr;
  lobbyGroups.count = 0;
}

TEST_F(GroupsScreen, TheStartButtonStartsTheHostedGameAndLetsAMemberPickASlot) {
  // The host: only from the menus, then the front end's hosting flow.
  gGroups.cornerButtonOffered = gGroups.open = 1;
  // In a game: the host is asked to return to the menus and nothing starts.
  mainMenu.active = 0;
  lobbyStartButton(&gGroups);
  EXPECT_EQ(lastGroupsPopupLine, 0);
  EXPECT_EQ(topPopupAction(&gGroups.popups), 0) << "720: go back to the menus first";
  closeAllPopups(&gGroups.popups);
  mainMenu.active = 1;
  mainMenu.customMapEditing = 1;
  // With the front end already on screen 2 the flow is set at once; from the title, below, it is
  // left in openInFlow.
  mainMenu.screen = 2;
  lobbyStartButton(&gGroups);
  EXPECT_EQ(mainMenu.flowState, 50);
  EXPECT_EQ(gameMode, 1u);
  // From the title the front end opens straight in the hosting flow.
  mainMenu.screen = 0;
  mainMenu.flowState = 0;
  lobbyStartButton(&gGroups);
  EXPECT_EQ(mainMenu.screen, 2);
  EXPECT_EQ(mainMenu.openInFlow, 50);
  mainMenu.openInFlow = 0;
  EXPECT_EQ(mainMenu.customMapEditing, 0u);
  EXPECT_EQ(gGroups.closing, 1u);

  // A member: enabled only while the host's game runs; then the multiplayer slots.
  gameMode = 0;
  gGroups.closing = 0;
  gGroups.memberSide = 1;
  copyString(gGroups.chosenIp, GROUP_IP_SIZE, "127.0.0.1");
  // The host's running flag, which reaches a member with the lobby list.
  lobbyLines.flag = 0;
  lobbyStartButton(&gGroups);
  EXPECT_EQ(gGroups.popups.count, 1) << "719: no game runs";
  closeAllPopups(&gGroups.popups);
  lobbyLines.flag = 1;
  lobbyStartButton(&gGroups);
  EXPECT_EQ(gGroups.menu.pageType, 504);
  // The address of the chosen group, widened for the front end's connection.
  EXPECT_EQ(std::u16string(mainMenu.serverAddress), u"127.0.0.1");
  // A new character's name must be free among the multiplayer slots.
  mpSaveSlots.slots[0].used = 1;
  // A used slot and the new character have the same name, so the choice must be refused.
  wcopy(mpSaveSlots.slots[0].name, SAVE_NAME_SIZE, u"Ann");
  wcopy(mainMenu.newGameName, MENU_NAME_SIZE, u"Ann");
  gGroups.slot = 3;
  showInputPopup(&gGroups.popups, u"name", mainMenu.newGameName, MENU_NAME_SIZE, GROUP_POPUP_HERO_NAME, 3);
  gGroups.popups.results[GROUP_POPUP_HERO_NAME] = POPUP_OK;
  closeAllPopups(&gGroups.popups);
  // Set again after the closing, so the answer is there for the update whatever closing does to
  // the results.
  gGroups.popups.results[GROUP_POPUP_HERO_NAME] = POPUP_OK;
  mainMenu.startRequest = 0;
  groupsUpdate(&gGroups);
  EXPECT_EQ(mainMenu.startRequest, 0) << "the name is taken";
  // A free name makes the character first: the two-program test plays that path.
  // A slot that holds a character: its yes starts the client game.
  closeAllPopups(&gGroups.popups);
  gGroups.popups.results[GROUP_POPUP_SLOT_QUESTION] = POPUP_OK;
  groupsUpdate(&gGroups);
  // The request is the slot plus 1, so 0 can mean that nothing was asked for.
  EXPECT_EQ(mainMenu.startRequest, 4) << "slot 3 starts the client game";
  EXPECT_EQ(gameMode, 2u);
  // GroupsBase does not reset the save slots, so the test empties the one it used.
  mpSaveSlots.slots[0].used = 0;
  mainMenu.startRequest = 0;
}

TEST_F(GroupsScreen, BansStopAt128) {
  // Fills the list exactly, with N127 as the 128th name; the next ban is refused and the count
  // stays.
  for (int i = 0; i < GROUP_BANS_MAX; i++) {
    wchar nick[16];
    wformat(nick, 16, u"N%d", i);
    ASSERT_TRUE(addGroupBan(&gGroups, nick));
  }
  EXPECT_FALSE(addGroupBan(&gGroups, u"Last"));
  EXPECT_EQ(gGroups.banCount, GROUP_BANS_MAX);
  EXPECT_TRUE(groupBanned(&gGroups, u"N127"));
  EXPECT_FALSE(groupBanned(&gGroups, u"Last"));
}

TEST_F(GroupsScreen, ARefusingServiceGetsOneListRequestEveryFiveSeconds) {
  char base[64];
  std::snprintf(base, sizeof base, "http://127.0.0.1:%d", closedLoopbackPort());
  copyString(config.webAddress, sizeof config.webAddress, base);
  plaft_joinGroup(1);
  // 11 s of game time in frames of 0.1 s.
  int frame = 0;
  for (; frame < 110; frame++) {
    // 50 frames of 3 ms give a refused request at least 150 ms to end before the next one is due.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    pollWebResults(webLobby);
    groupsUpdate(&gGroups);
  }
  int downloads = 0;
  for (int i = 0; i < gGroups.statusCount; i++)
    downloads += std::string(gGroups.status[i]) == "Downloading group database..." ? 1 : 0;
  // 110 frames are 11 s, so the fourth request, due at 15 s, is not reached.
  EXPECT_EQ(downloads, 3) << "at 0, 5 and 10 s";
}

TEST_F(GroupsScreen, AMemberMeetsTheHostAndTheyChat) {
  // This process hosts; a fake member joins over loopback as a client would.
  StandIn web("{}", true, service(""));
  use(web, "a");
  config.explainBottomIcon = 1;
  plaft_showGroupList(1);
  ASSERT_TRUE(inState(GRUPO_STATUS_LOBBY_HOST));
  ScriptedPeer member;
  member.peer = netStartClient();
  member.connection = netConnect(member.peer, "127.0.0.1", port);
  // Services the member on each turn of the host's frames, since both ends live in this thread and
  // neither advances by itself.
  auto serve = [&](double s, auto done) {
    return frames(s, [&] {
      member.service();
      return done();
    });
  };
  ASSERT_TRUE(serve(5, [&] { return member.up; }));
  mpMsgBegin();
  mpPutByte(MPID_LOBBY_REQUEST);
  member.send();
  std::vector<uint8_t> info;
  ASSERT_TRUE(serve(3, [&] { return !(info = member.take(MPID_LOBBY_INFO)).empty(); }));
  mpCursor c = mpCursorOver(info.data() + 3, int(info.size()) - 3);
  int32_t session = 0, line = 0;
  ASSERT_TRUE(mpGetNumber(c, &session) && mpGetNumber(c, &line));
  mpMsgBegin();
  mpPutByte(MPID_LOBBY_ENTRY);
  // The session number the host just gave is sent back with the line id.
  mpPutNumber(session);
  mpPutNumber(line);
  mpPutNumber(676);
  mpPutWString(u"B");
  mpPutNumber(-1);
  mpPutWString(u"");
  member.send();
  // The host's own line and the member's.
  ASSERT_TRUE(serve(3, [&] { return lobbyLines.count == 2; }));
  EXPECT_EQ(gGroups.bottomIcon, GROUP_ICON_JOINED_MEMBER);
  ASSERT_TRUE(serve(3, [&] { return member.has(MPID_LOBBY_LIST); }));

  // The member's chat reaches the host's log in the second speaker's colour after its own.
  sendGroupChat(u"hi");
  // The sender's nick is put in front of the text, and it is from this prefix that the log knows
  // its speaker.
  EXPECT_EQ(std::u16string(gGroups.chat.lines[0]), u"A: hi");
  clientSendColouredChat(u"B: hello", 2, 0);  // the bytes a member sends
  // Copied out because the message buffer is shared and the next message built in this process
  // would overwrite it.
  std::vector<uint8_t> chat(gMpCommon.data, gMpCommon.data + gMpCommon.length);
  member.sendBytes(chat.data(), int(chat.size()));
  ASSERT_TRUE(serve(3, [&] { return gGroups.chat.count == 2; }));
  EXPECT_EQ(std::u16string(gGroups.chat.lines[1]), u"B: hello");
  EXPECT_EQ(gGroups.chat.colours[1], groupSpeakerColours[1]);
}

}  // namespace
