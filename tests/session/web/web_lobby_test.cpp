// The web-service requests against the stand-in service: the query strings they send, what
// each reply gives, the reply limits, the workers and the adoption of their results, TLS and
// the password, the statistics upload and the public address detection.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/alloc.h"
#include "engine/core/log.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/session/shell/config.h"
#include "game/session/loop/startup.h"
#include "tests/common/standin.h"
#include "tests/common/test_support.h"

namespace {

// Points the configured web address at a local service that logs each request and answers with
// fixture text. A test sets the globals, starts a request and lets waitIdle call pollWebResults
// until the worker has ended and its result is adopted; then it reads the result fields, the
// tables and the service's log. Popups go to a recording function and are compared by text number.
// The settings, the lobby state and the tables are shared globals, which the fixture resets around
// each test. The reply readers are also called directly, without any service.
std::mutex popupMutex;
std::vector<int> popupsShown;

// Takes the place of webPopup while a test runs. The lock lets a popup arrive from a worker thread
// as well as from the polling one.
void recordPopup(int line, bool) {
  std::lock_guard<std::mutex> guard(popupMutex);
  popupsShown.push_back(line);
}

// The swap empties the list under the lock, so a check sees only the popups since the previous
// call. Tests also call it just to drop popups they do not check.
std::vector<int> takePopups() {
  std::lock_guard<std::mutex> guard(popupMutex);
  std::vector<int> out;
  out.swap(popupsShown);
  return out;
}

// Characters from 128 up become a question mark, and a null text reads as an empty one; use wide
// where either matters.
std::string narrow(const wchar* text) {
  std::string out;
  for (int i = 0; text && text[i]; i++) out += text[i] < 128 ? char(text[i]) : '?';
  return out;
}

// Null gives a visible word instead of an empty string, so a comparison can tell the two apart.
std::u16string wide(const wchar* text) { return text ? std::u16string(text) : std::u16string(u"(null)"); }

void setWide(wchar* dst, int size, const char* text) { char2wchar(dst, size, text); }

// The value of a field of one stand-in log line.
std::string field(const std::string& line, const std::string& name) {
  // The quotes and the colon belong to the key, so a name is not found inside a longer one. A
  // missing field gives "(none)", which differs from a field that is there but empty.
  std::string key = "\"" + name + "\": ";
  size_t at = line.find(key);
  if (at == std::string::npos) return "(none)";
  at += key.size();
  // A quoted value runs to the next quote and may hold commas; escapes are not looked at. A bare
  // value such as a number ends at the next comma or brace.
  if (line[at] == '"') {
    size_t end = line.find('"', at + 1);
    return line.substr(at + 1, end - at - 1);
  }
  size_t end = line.find_first_of(",}", at);
  return line.substr(at, end - at);
}

std::string version() { return std::to_string(versionNumber); }

const char* const OK_REPLY = "<reply><result>OK</result><mynick>Me</mynick></reply>";

// The body goes into the JSON text as it is, so it must hold no quotes or backslashes. Both lobby
// addresses give this body, while the statistics address answers OK whatever is passed.
std::string replyFixtures(const std::string& body) {
  std::string b = "{\"body\": \"" + body + "\"}";
  return "{\"/php/lobby.php\": " + b + ", \"/php/publicarPartida.php\": " + b +
         ", \"/php/uploadStatistics.php\": {\"body\": \"OK\"}}";
}

// Gives each test default settings, a fresh lobby state, recorded popups and a work directory of
// its own. Tests must put back any other global they change.
struct WebLobby : ::testing::Test {
  TempWorkDir dir;
  void (*savedPopup)(int, bool) = nullptr;

  void SetUp() override {
    setConfigDefaults(&config);
    initWebLobby(webLobby);
    // The earlier hook is kept before it is replaced, so that TearDown can restore it.
    savedPopup = webPopup;
    webPopup = recordPopup;
    takePopups();
    std::memset(&partida, 0, sizeof partida);
    mp_mode = 0;
  }
  void TearDown() override {
    // Waiting comes first: a worker still running could otherwise deliver its result after the
    // tables below were cleared, or open a popup through the restored hook.
    waitIdle();
    webPopup = savedPopup;
    clearPublishedGames();
    clearLobbyGroups(&lobbyGroups);
    initWebLobby(webLobby);
    setConfigDefaults(&config);
  }

  // Polls once a frame (10 ms) until no request runs; false on a time-out.
  static bool waitIdle(int seconds = 20) {
    // The steady clock keeps the limit right even if the system time is changed during the test.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      // Polling comes before the check, because adopting a finished result is what ends a request
      // here. When this returns true, the tables and result fields already hold the reply.
      pollWebResults(webLobby);
      if (!webRequestRunning(webLobby)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // A plain service leaves the certificate setting as it was. The StandIn must stay alive until
  // the requests sent to it have ended.
  void use(const StandIn& web) {
    copyString(config.webAddress, sizeof config.webAddress, web.base().c_str());
    if (web.https) copyString(config.webCertificates, sizeof config.webCertificates, web.certificatePath().c_str());
  }

  // The values hold characters that the encoding has to change: the plus becomes %2B, the
  // ampersand %26, the equals sign %3D and the hyphen %2D, while the at sign and the dot stay as
  // they are.
  void account() {
    copyString(config.email, sizeof config.email, "a+b@x.org");
    copyString(config.password, sizeof config.password, "p&w=1");
    copyString(config.serial, sizeof config.serial, "S-1");
  }
};

// ---- the queries ----

TEST_F(WebLobby, EachRequestSendsItsParametersInOrderEncoded) {
  // The second argument makes it an https service. Most requests below carry the password or the
  // serial, and those are not sent over plain HTTP.
  StandIn web(replyFixtures(OK_REPLY), true);
  use(web);
  account();
  config.languageGroup = 3;
  config.grupoLocked = 1;
  config.languageChat = 2;
  config.mp_modeRequest = 4;
  config.useHamachi = 1;
  setWide(webLobby.groupDescription, WEB_DESC_SIZE, "Tom & Jerry");
  setWide(partida.description, PARTIDA_DESCRIPTION_SIZE, "Tom & Jerry");
  copyString(partida.password, sizeof partida.password, "x");
  mp_mode = 2;
  webLobby.publishMapIndex = 5;
  copyString(webLobby.publicAddress, WEB_IP_SIZE, "10.1.2.3");
  webLobby.addressFound = 1;
  // The statistics name their character from save slot 2, so charName must come out as the name
  // set here.
  config.lastGame = 2;
  setWide(spSaveSlots.slots[2].name, SAVE_NAME_SIZE, "Ann Lee");
  int savedCount = protas.count;
  protas.count = 1;
  // The ten values fill indices 9 to 18 and must come back in order, from d1=100 to d10=109.
  for (int i = 0; i < 10; i++) protas.records[0].estadisticas[9 + i] = 100 + i;

  // Flags 1..7, 21, 22 and 31..39: the default groups.
  std::string flags;
  // Builds 48 characters: 7 ones, 13 zeros, 2 ones, 8 zeros, 9 ones and 9 zeros.
  for (int n = 1; n <= 48; n++) flags += (n <= 7 || n == 21 || n == 22 || (n >= 31 && n <= 39)) ? '1' : '0';
  const std::string id = "email=a%2Bb@x.org", V = version();
  // The rows run in order on the same settings. What set changes stays changed for the rows after
  // it, so moving a row can alter the queries expected later.
  struct row {
    const char* name;
    void (*start)(t_webLobby*);
    void (*set)();
    std::string query;
  } rows[] = {
      {"login", startLobbyLogin, nullptr,
       id + "&password=p%26w%3D1&serial=S%2D1&op=1&version=" + V + "&idioma=3&locked=1&flags=" + flags +
           "&desc=Tom%20%26%20Jerry"},
      {"group list", startListLobbyGroups, nullptr, id + "&serial=S%2D1&op=3&version=" + V + "&idioma=3"},
      {"leave", startLobbyLeave, nullptr, "version=" + V + "&" + id + "&serial=S%2D1&idioma=3&op=2"},
      {"publish", startPublishGame, nullptr,
       "version=" + V + "&" + id + "&serial=S%2D1&ip=10.1.2.3&idioma=2&op=1&mode=2&mapId=5&desc=Tom%20%26%20Jerry" +
           "&usePassword=1&hamachi=1"},
      {"publish without hamachi", startPublishGame, [] { config.useHamachi = 0; },
       "version=" + V + "&" + id + "&serial=S%2D1&idioma=2&op=1&mode=2&mapId=5&desc=Tom%20%26%20Jerry" +
           "&usePassword=1&hamachi=0"},
      {"publish without an address", startPublishGame,
       [] {
         // useHamachi goes back to 1 after the row before, so the missing ip is due to
         // addressFound alone.
         config.useHamachi = 1;
         webLobby.addressFound = 0;
       },
       "version=" + V + "&" + id + "&serial=S%2D1&idioma=2&op=1&mode=2&mapId=5&desc=Tom%20%26%20Jerry" +
           "&usePassword=1&hamachi=1"},
      {"unpublish", startUnpublishGame, nullptr, id + "&serial=S%2D1&op=2&version=" + V},
      {"published list", startListPublishedGames, nullptr,
       id + "&serial=S%2D1&op=3&version=" + V + "&idioma=2&modo=4"},
      {"published list, every language and mode", startListPublishedGames,
       [] {
         // Each of the two settings takes out one parameter: the first drops idioma, the second
         // modo.
         config.languageChatTodas = 1;
         config.mp_modeRequest = -1;
       },
       id + "&serial=S%2D1&op=3&version=" + V},
      {"published list on a fresh configuration: the game's language", startListPublishedGames,
       [] {
         // With languageChat at 0 the query falls back to languageGame, hence idioma=4. The mode
         // is still -1 from the row before, so modo stays out.
         config.languageChatTodas = 0;
         config.languageChat = 0;
         config.languageGame = 4;
       },
       id + "&serial=S%2D1&op=3&version=" + V + "&idioma=4"},
      {"published list without any language: every one", startListPublishedGames,
       [] { config.languageGame = 0; }, id + "&serial=S%2D1&op=3&version=" + V},
      {"statistics", uploadStatistics, nullptr,
       id + "&password=p%26w%3D1&charName=Ann%20Lee&d1=100&d2=101&d3=102&d4=103&d5=104&d6=105&d7=106&d8=107&d9=108"
            "&d10=109"},
  };
  // Number of requests logged before the current row. Each row must add exactly one, so a lost or
  // doubled request fails at its own row.
  size_t seen = 0;
  for (const row& r : rows) {
    if (r.set) r.set();
    r.start(&webLobby);
    ASSERT_TRUE(waitIdle()) << r.name;
    auto lines = web.requests();
    ASSERT_EQ(lines.size(), seen + 1) << r.name;
    // The requests with the password or the serial post their parameters: the address carries
    // none.
    const bool secret = r.query.find("password=") != std::string::npos || r.query.find("serial=") != std::string::npos;
    EXPECT_EQ(field(lines.back(), secret ? "body" : "query"), r.query) << r.name;
    EXPECT_EQ(field(lines.back(), secret ? "query" : "body"), "") << r.name;
    EXPECT_EQ(field(lines.back(), "method"), secret ? "POST" : "GET") << r.name;
    seen = lines.size();
  }
  // Rows 0, 3 and the last are a login, a publish and the statistics, one for each address used.
  EXPECT_EQ(field(web.requests()[0], "path"), "/php/lobby.php");
  EXPECT_EQ(field(web.requests()[3], "path"), "/php/publicarPartida.php");
  EXPECT_EQ(field(web.requests().back(), "path"), "/php/uploadStatistics.php");
  protas.count = savedCount;
}

// Without a configured serial the requests carry the account's proof, which the service can
// compute from the password it knows (BLAKE2b-256 of the e-mail keyed with that of the
// password); the password itself goes only with the login. Over plain HTTP nothing that says
// who asks is sent; without an account the lists still go, saying nobody.
TEST_F(WebLobby, TheSerialProvesTheAccountAndTravelsOnlyUnderTls) {
  // The value belongs to the e-mail and password that account() sets; changing either there needs
  // a new one here.
  const std::string proof = "344e5218269c48e2d08335fb0b18043887d0b08ca4280468abc41244fc5fb954";
  StandIn secure(replyFixtures(OK_REPLY), true);
  use(secure);
  account();
  // An empty serial makes the requests fall back to the proof.
  config.serial[0] = 0;
  for (void (*start)(t_webLobby*) : {startListLobbyGroups, startLobbyLeave, startPublishGame, startUnpublishGame,
                                     startListPublishedGames}) {
    start(&webLobby);
    ASSERT_TRUE(waitIdle());
    const std::string line = secure.requests().back();
    const std::string body = field(line, "body");
    EXPECT_NE(body.find("serial=" + proof), std::string::npos) << body;
    EXPECT_EQ(body.find("password"), std::string::npos) << body;
    EXPECT_EQ(field(line, "method"), "POST");
  }
  // Kept so that the last check can show that nothing more reached the first service after the
  // switch to the second.
  const size_t secureSeen = secure.requests().size();
  StandIn plain(replyFixtures(OK_REPLY));
  use(plain);
  startListPublishedGames(&webLobby);
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(plain.requests().empty()) << "the proof is not sent in the clear";
  // Drops whatever the unsent request reported, as this test looks only at what is sent.
  takePopups();
  // With neither e-mail nor password there is nobody to prove, and the list may go over plain
  // HTTP.
  config.email[0] = config.password[0] = 0;
  startListPublishedGames(&webLobby);
  ASSERT_TRUE(waitIdle());
  ASSERT_EQ(plain.requests().size(), 1u);
  // "email=&" has 7 characters, so "serial=&" must be found at position 7: both parameters are
  // present, side by side and empty.
  EXPECT_EQ(field(plain.requests()[0], "query").find("serial=&"), 0u + std::string("email=&").size());
  EXPECT_EQ(secure.requests().size(), secureSeen);
}

TEST_F(WebLobby, AnUnusableBaseAddressSendsNothing) {
  StandIn web(replyFixtures(OK_REPLY));
  account();
  std::string port = std::to_string(web.port);
  // The cases are no address, another scheme, no scheme, a space in the path, a user name before
  // the host, and a scheme without a host. Where there is a port, it is the running service's own,
  // so a request wrongly let through would show in its log.
  for (std::string address : {std::string(""), "ftp://127.0.0.1:" + port, "127.0.0.1:" + port,
                              "http://127.0.0.1:" + port + "/a b", "http://user@127.0.0.1:" + port,
                              std::string("http://")}) {
    copyString(config.webAddress, sizeof config.webAddress, address.c_str());
    startListPublishedGames(&webLobby);
    ASSERT_TRUE(waitIdle());
    // The list counts as ready even though nothing was sent. exchange also clears the flag, so
    // each address has to raise it anew.
    EXPECT_EQ(webLobby.publishedListReady.exchange(0), 1) << address;
    EXPECT_EQ(takePopups(), std::vector<int>{TEXT_WEB_NO_REPLY}) << address;
  }
  EXPECT_TRUE(web.requests().empty());
}

// ---- the replies ----

TEST_F(WebLobby, LoginRepliesGiveTheirPopupResultAndNick) {
  // The rows show that the case of the result is ignored, that the name of the outer element does
  // not matter, and that a nick of 20 letters is cut to 15. An unknown result and a missing one
  // give different popups.
  struct row {
    const char* reply;
    int popup;  // 0: none
    int result;
    const char* nick;
  } rows[] = {
      {"<reply><result>OK</result><mynick>ABCDEFGHIJKLMNOPQRST</mynick></reply>", 0, 1, "ABCDEFGHIJKLMNO"},
      {"<answer><result>ok</result><mynick>Ann</mynick></answer>", 0, 1, "Ann"},
      {"<reply><result>MISSING NICK</result></reply>", TEXT_WEB_MISSING_NICK, 2, ""},
      {"<reply><result>OLD VERSION</result></reply>", TEXT_WEB_OLD_VERSION, 2, ""},
      {"<reply><result>invalid user</result></reply>", TEXT_WEB_INVALID_USER, 2, ""},
      {"<reply><result>Server Error</result></reply>", TEXT_WEB_SERVER_ERROR, 2, ""},
      {"<reply><result>whatever</result></reply>", TEXT_WEB_BAD_REPLY, 2, ""},
      {"", TEXT_WEB_SERVER_ERROR, 2, ""},
      {"<html>", TEXT_WEB_SERVER_ERROR, 2, ""},
      {"<reply><nothing/></reply>", TEXT_WEB_SERVER_ERROR, 2, ""},
  };
  for (const row& r : rows) {
    // nick and nickSet start at zero for each row, so a failed reply must leave them that way.
    wchar nick[LOBBY_NICK_SIZE] = {};
    int32_t nickSet = 0;
    EXPECT_EQ(lobbyLoginReply(r.reply, int(std::strlen(r.reply)), nick, &nickSet), r.result) << r.reply;
    EXPECT_EQ(takePopups(), r.popup ? std::vector<int>{r.popup} : std::vector<int>{}) << r.reply;
    EXPECT_EQ(narrow(nick), r.nick) << r.reply;
    EXPECT_EQ(nickSet, r.result == 1) << r.reply;
  }
}

// publishReply returns -1 when there is no usable reply and 0 when the service refused, while the
// other two readers return 0 for both. An OK without sessions opens a popup only in the list
// reader, so the first row expects one popup and the others three.
TEST_F(WebLobby, PublishAndListRepliesShowTheReadersPopups) {
  struct row {
    const char* reply;
    int publish, unpublish, listed;  // publishReply, unpublishReply, publishedListReply
    std::vector<int> popups;         // of the three, in turn
  } rows[] = {
      {"<reply><result>OK</result></reply>", 1, 1, 1, {TEXT_WEB_NO_GAMES}},
      {"<reply><result>SERVER ERROR</result></reply>", 0, 0, 0,
       {TEXT_WEB_SERVER_ERROR, TEXT_WEB_SERVER_ERROR, TEXT_WEB_SERVER_ERROR}},
      {"<reply><result>user not found</result></reply>", 0, 0, 0,
       {TEXT_WEB_USER_NOT_FOUND, TEXT_WEB_USER_NOT_FOUND, TEXT_WEB_USER_NOT_FOUND}},
      {"<reply><result>INVALID OPERATION</result></reply>", 0, 0, 0,
       {TEXT_WEB_INVALID_OPERATION, TEXT_WEB_INVALID_OPERATION, TEXT_WEB_INVALID_OPERATION}},
      {"", -1, 0, 0, {TEXT_WEB_NO_REPLY, TEXT_WEB_NO_REPLY, TEXT_WEB_NO_REPLY}},
      {"<html>", -1, 0, 0, {TEXT_WEB_BAD_REPLY, TEXT_WEB_BAD_REPLY, TEXT_WEB_BAD_REPLY}},
      {"<reply>no result</reply>", -1, 0, 0, {TEXT_WEB_BAD_REPLY, TEXT_WEB_BAD_REPLY, TEXT_WEB_BAD_REPLY}},
  };
  for (const row& r : rows) {
    int n = int(std::strlen(r.reply));
    EXPECT_EQ(publishReply(r.reply, n), r.publish) << r.reply;
    EXPECT_EQ(unpublishReply(r.reply, n), r.unpublish) << r.reply;
    t_publishedGames table = {};
    EXPECT_EQ(publishedListReply(r.reply, n, &table), r.listed) << r.reply;
    EXPECT_EQ(table.count, 0);
    // One take covers the three calls above, so their order must match the order in the row.
    EXPECT_EQ(takePopups(), r.popups) << r.reply;
  }
}

TEST_F(WebLobby, PublishedStateFollowsThePublishAndUnpublishReplies) {
  // The op in the address chooses the list of replies: publishing asks with op=1, unpublishing
  // with op=2. Each list answers OK first and the error second, matching the two rounds below.
  StandIn web(R"({"/php/publicarPartida.php?op=1": [{"body": "<reply><result>OK</result></reply>"},
                                                   {"body": "<reply><result>SERVER ERROR</result></reply>"}],
                  "/php/publicarPartida.php?op=2": [{"body": "<reply><result>OK</result></reply>"},
                                                   {"body": "<reply><result>SERVER ERROR</result></reply>"}]})");
  // No account is set, so these requests carry no proof and may use plain HTTP.
  use(web);
  startPublishGame(&webLobby);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(partida.publishState, 1);
  EXPECT_NE(partida.publishTime, 0);
  // publishDone is raised by a publish and by an unpublish alike. Reading it with exchange clears
  // it, so the next check sees only its own request.
  EXPECT_EQ(webLobby.publishDone.exchange(0), 1);
  startUnpublishGame(&webLobby);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(partida.publishState, 0);
  EXPECT_EQ(webLobby.publishDone.exchange(0), 1);
  EXPECT_TRUE(takePopups().empty());

  startPublishGame(&webLobby);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(partida.publishState, 0);
  EXPECT_EQ(takePopups(), std::vector<int>{TEXT_WEB_SERVER_ERROR});
  // The failed publish left the state at 0, so it is set by hand to give the failed unpublish
  // something to keep.
  partida.publishState = 1;
  startUnpublishGame(&webLobby);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(partida.publishState, 1) << "a failed unpublish keeps the game published";
  EXPECT_EQ(takePopups(), std::vector<int>{TEXT_WEB_SERVER_ERROR});
}

TEST_F(WebLobby, ErrorStatusesAndSilenceGiveNoReply) {
  // No fixture: 404.
  StandIn web("{}", true);
  use(web);
  account();
  startLobbyLogin(&webLobby);
  ASSERT_TRUE(waitIdle());
  // The login reports a missing reply as result 2, the same value as a refusal.
  EXPECT_EQ(webLobby.lobbyResult.exchange(0), 2);
  startListPublishedGames(&webLobby);
  ASSERT_TRUE(waitIdle());
  // The same missing reply opens different popups: a server error for the login, no reply for the
  // list.
  EXPECT_EQ(takePopups(), (std::vector<int>{TEXT_WEB_SERVER_ERROR, TEXT_WEB_NO_REPLY}));
  EXPECT_EQ(web.requests().size(), 2u);
}

TEST_F(WebLobby, ASilentServiceTimesOut) {
  // The reply would come after 16 seconds, later than the request is expected to wait.
  StandIn web(R"({"/php/lobby.php": {"body": "<reply><result>OK</result></reply>", "delay": 16}})");
  use(web);
  auto start = std::chrono::steady_clock::now();
  startListLobbyGroups(&webLobby);
  // The default of 20 seconds leaves little room above the expected wait, so the limit is raised
  // to 25.
  ASSERT_TRUE(waitIdle(25));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(webLobby.lobbyResult.load(), 2);
  // The lower bound shows that the request did wait; the upper one, below the 16 seconds of delay,
  // shows that it gave up before the reply came.
  EXPECT_GE(seconds, 14.5);
  EXPECT_LT(seconds, 16.0);
  EXPECT_TRUE(takePopups().empty()) << "a group list without reply opens no popup of its own";
}

// ---- sizes and values ----

std::string session(int i, const std::string& ip = "10.0.0.1") {
  // The number i goes into the nick, the time, the map name and the description, so a test can
  // tell which session landed in an entry. The map is i % 7: session 10 has map 3.
  char text[512];
  std::snprintf(text, sizeof text,
                "<session><nick>Player%02d</nick><ip>%s</ip><hamachi>0</hamachi><lng>2</lng><mode>1</mode>"
                "<map>%d</map><time>%d</time><ver>15006</ver><customMapName>The long valley of %d</customMapName>"
                "<desc>Come and play the long game number %d with us</desc><pwd>0</pwd><players>3</players></session>",
                i, ip.c_str(), i % 7, i, i, i);
  return text;
}

// Makes a valid reply whose size grows with the number of sessions. It holds no quotes, so it can
// go straight into a JSON fixture.
std::string listReply(int sessions) {
  std::string body = "<reply><result>OK</result><mynick>Me</mynick>";
  for (int i = 0; i < sessions; i++) body += session(i);
  return body + "</reply>";
}

TEST_F(WebLobby, ListsKeepSixtyFourSessionsOfAFullReply) {
  std::string body = listReply(70);
  // The bounds keep the body long but far below the size refused in the next test, so the cut to
  // 64 comes from the table and not from the length of the reply.
  ASSERT_GT(body.size(), 12000u);
  ASSERT_LT(body.size(), 24000u);
  std::string fixture = "{\"body\": \"" + body + "\"}";
  StandIn web("{\"/php/publicarPartida.php\": " + fixture + ", \"/php/lobby.php\": " + fixture + "}");
  use(web);
  startListPublishedGames(&webLobby);
  // Both lists are started before one wait, since they belong to different workers.
  startListLobbyGroups(&webLobby);
  ASSERT_TRUE(waitIdle());
  ASSERT_EQ(publishedGames.count, 64);
  // Entries 0 to 63 are kept in reply order, so the last is Player63 and the six sessions after it
  // are dropped.
  EXPECT_EQ(narrow(publishedGames.entries[63].nick), "Player63");
  EXPECT_EQ(narrow(publishedGames.entries[63].desc), "Come and play the long game number 63 with us");
  EXPECT_EQ(publishedGames.entries[63].time, 63);
  EXPECT_EQ(publishedGames.entries[63].ver, 15006);
  EXPECT_EQ(webLobby.publishedListReady.load(), 1);
  ASSERT_EQ(lobbyGroups.count, 64);
  EXPECT_STREQ(lobbyGroups.entries[10].ip, "10.0.0.1");
  EXPECT_EQ(lobbyGroups.entries[10].players, 3);
  EXPECT_EQ(webLobby.lobbyResult.load(), 1);
  EXPECT_EQ(narrow(webLobby.nick), "Me");
}

TEST_F(WebLobby, AListReplyPastItsLimitCountsAsNone) {
  std::string body = listReply(400);
  ASSERT_GT(body.size(), 70000u);
  std::string fixture = "{\"body\": \"" + body + "\"}";
  // This reply does not announce its length, so the limit must hold while the body is read. The
  // first reply covers the case with a length.
  std::string unannounced = "{\"body\": \"" + body + "\", \"content_length\": \"none\"}";
  StandIn web("{\"/php/publicarPartida.php\": [" + fixture + ", " + unannounced + "]}");
  use(web);
  for (int i = 0; i < 2; i++) {
    startListPublishedGames(&webLobby);
    ASSERT_TRUE(waitIdle());
    // A reply that is too long is dropped whole; the sessions that would have fitted are not kept.
    EXPECT_EQ(publishedGames.count, 0) << i;
    EXPECT_EQ(webLobby.publishedListReady.exchange(0), 1) << i;
    EXPECT_EQ(takePopups(), std::vector<int>{TEXT_WEB_NO_REPLY}) << i;
  }
  EXPECT_EQ(web.requests().size(), 2u);
}

TEST_F(WebLobby, ReplyTextsAreCutToTheirFieldsAndAddressesChecked) {
  // 300 letters are longer than each of the text fields, so each must be cut.
  std::string long300(300, 'w');
  std::string body = "<reply><result>OK</result><mynick>" + long300 + "</mynick>";
  // In turn: an address with a port, a number above 255, too few parts, too many parts, an empty
  // text and a valid address.
  const char* ips[] = {"127.0.0.1:80", "999.1.1.1", "1.2.3", "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15", "", "1.2.3.4"};
  for (const char* ip : ips)
    body += "<session><nick>" + long300 + "</nick><ip>" + ip + "</ip><customMapName>" + long300 +
            "</customMapName><desc>" + long300 + "</desc><lng>-5</lng><mode>999999</mode><map>-2147483648</map>"
            "</session>";
  // The literal is split because a hex escape takes in every hex digit after it, and the letter a
  // is one.
  body += "<session><nick>\xff\xfe" "a\xc3\xa9" "\x80x</nick><ip>8.8.8.8</ip></session></reply>";

  t_publishedGames games = {};
  ASSERT_EQ(publishedListReply(body.data(), int(body.size()), &games), 1);
  ASSERT_EQ(games.count, 7);
  for (int i = 0; i < 6; i++) {
    // The lengths leave out the terminating zero. Numbers are not limited to sensible values: even
    // the smallest 32-bit one must arrive unchanged.
    EXPECT_EQ(wstrLen(games.entries[i].nick), 15);
    EXPECT_EQ(wstrLen(games.entries[i].customMapName), 63);
    EXPECT_EQ(wstrLen(games.entries[i].desc), 255);
    EXPECT_EQ(games.entries[i].lng, -5);
    EXPECT_EQ(games.entries[i].mode, 999999);
    EXPECT_EQ(games.entries[i].map, INT32_MIN);
    // A refused address is emptied but its game stays in the list. The group reader further down
    // leaves the whole entry out instead, which is why the same body gives 7 games and 2 groups.
    EXPECT_EQ(narrow(games.entries[i].ip), i == 5 ? "1.2.3.4" : "") << ips[i];
  }
  // The two leading bytes and the lone one before x are not valid UTF-8, and each becomes one
  // replacement character. The valid pair in the middle becomes a single letter, so the nick has
  // six characters.
  EXPECT_EQ(wide(games.entries[6].nick), std::u16string(u"\uFFFD\uFFFDa\u00E9\uFFFDx"));
  // Absent fields and refused addresses still give texts, empty ones: the pages never look.
  for (const publishedGame* g : {&games.entries[0], &games.entries[6]})
    for (const wchar* t : {g->nick, g->ip, g->customMapName, g->desc}) {
      ASSERT_NE(t, nullptr);
      // The last session carries only a nick and an ip, so its other two texts must be empty.
      if (g == &games.entries[6] && t != g->nick && t != g->ip) EXPECT_EQ(t[0], 0);
    }
  EXPECT_EQ(games.entries[0].ip[0], 0);

  t_lobbyGroups groups = {};
  wchar nick[LOBBY_NICK_SIZE];
  int32_t nickSet = 0;
  ASSERT_EQ(lobbyGroupsReply(body.data(), int(body.size()), &groups, nick, &nickSet), 1);
  EXPECT_EQ(wstrLen(nick), 15);
  ASSERT_EQ(groups.count, 2) << "groups without a usable address are left out";
  EXPECT_STREQ(groups.entries[0].ip, "1.2.3.4");
  EXPECT_EQ(wstrLen(groups.entries[0].desc), 255);
  EXPECT_STREQ(groups.entries[1].ip, "8.8.8.8");

  // The pairs of the old table: all four texts released.
  std::memcpy(&publishedGames, &games, sizeof games);
  // This works on the global table, so the local one was copied into it byte for byte. Its text
  // pointers belong to the global table from then on, and games must not release them again.
  clearPublishedGames();
  clearLobbyGroups(&groups);
}

TEST_F(WebLobby, DottedAddresses) {
  for (const char* good : {"0.0.0.0", "255.255.255.255", "10.1.2.3"}) EXPECT_TRUE(dottedIPv4(good)) << good;
  // The cases are an empty text, three parts, a trailing dot, a part above 255, a port, a part of
  // five digits, letters, a leading space and an empty part.
  for (const char* bad : {"", "1.2.3", "1.2.3.4.", "256.1.1.1", "1.2.3.4:80", "01234.1.1.1", "a.b.c.d", " 1.2.3.4",
                          "1..2.3"})
    EXPECT_FALSE(dottedIPv4(bad)) << bad;
}

// ---- workers ----

TEST_F(WebLobby, OneLobbyRequestAtATimeAndOneHttpRequestAtATime) {
  // The delays keep the first request busy while the others are started, so they really do
  // overlap.
  StandIn web(R"({"/php/lobby.php": {"body": "<reply><result>OK</result></reply>", "delay": 0.3},
                  "/php/publicarPartida.php": {"body": "<reply><result>OK</result></reply>", "delay": 0.3}})");
  use(web);
  startListLobbyGroups(&webLobby);
  startListLobbyGroups(&webLobby);
  startListPublishedGames(&webLobby);
  startPublishGame(&webLobby);
  EXPECT_TRUE(webRequestRunning(webLobby));
  ASSERT_TRUE(waitIdle());
  auto lines = web.requests();
  // Four starts give three requests: one group list, one game list and one publish. The last two
  // are different kinds of request, so neither keeps the other from starting.
  ASSERT_EQ(lines.size(), 3u) << "the second group list did nothing";
  // max_active must stay at 1 although several workers were waiting: they take turns at the
  // connection.
  for (auto& line : lines) EXPECT_EQ(field(line, "max_active"), "1") << line;
  EXPECT_EQ(webLobby.lobbyResult.load(), 1);
  EXPECT_EQ(partida.publishState, 1);
  startListLobbyGroups(&webLobby);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(web.requests().size(), 4u) << "once the first ended the next one runs";
}

TEST_F(WebLobby, TheOldTableStaysValidUntilTheNewOneIsAdopted) {
  std::string fixture = "{\"body\": \"" + listReply(3) + "\"}";
  StandIn web("{\"/php/publicarPartida.php\": " + fixture + "}");
  use(web);
  publishedGames.count = 1;
  wchar old[] = u"old game";
  // The nick is a copy made for the table, because the table's texts are released when it is
  // cleared or replaced.
  publishedGames.entries[0].nick = cloneWString(old);
  const wchar* reading = publishedGames.entries[0].nick;
  startListPublishedGames(&webLobby);
  // Waits on the flag without calling pollWebResults, since that would adopt the new table and end
  // the state to be tested. The limit is at least 10 seconds.
  for (int i = 0; i < 2000 && !webLobby.publishedListFinished.load(); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(webLobby.publishedListFinished.load(), 1);
  // A page drawing now still reads the old table.
  EXPECT_EQ(publishedGames.count, 1);
  EXPECT_EQ(wide(reading), std::u16string(u"old game"));
  EXPECT_EQ(webLobby.publishedListReady.load(), 0);
  // Adoption happens in this call. The old table is gone after it, so reading must not be used any
  // more.
  pollWebResults(webLobby);
  EXPECT_EQ(webLobby.publishedListReady.load(), 1);
  EXPECT_EQ(publishedGames.count, 3);
  EXPECT_EQ(narrow(publishedGames.entries[0].nick), "Player00");
  EXPECT_FALSE(webRequestRunning(webLobby));
}

TEST_F(WebLobby, TheMainThreadKeepsTickingDuringAnUpload) {
  StandIn web(R"({"/php/uploadStatistics.php": {"body": "OK", "delay": 2}})", true);
  use(web);
  account();
  uploadStatistics(&webLobby);
  uploadStatistics(&webLobby);  // nothing while it runs
  int frames = 0;
  // Polls as the game loop would, at 10 ms a round, with 5000 rounds as a stop if the upload never
  // ends.
  while (webRequestRunning(webLobby) && frames < 5000) {
    pollWebResults(webLobby);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    frames++;
  }
  // The 2 seconds of delay allow about 200 rounds, and half of that leaves room for a slow
  // machine. An upload that blocked the caller would leave the count near zero.
  EXPECT_GT(frames, 100);
  EXPECT_EQ(webLobby.uploadState.load(), 3);
  EXPECT_EQ(webLobby.uploadResult.load(), TEXT_STATS_SENT);
  EXPECT_EQ(web.requests().size(), 1u);
}

TEST_F(WebLobby, AWorkerEndingAfterTheShutdownTouchesNothing) {
  StandIn web(R"({"/php/publicarPartida.php": {"body": "<reply><result>SERVER ERROR</result></reply>",
                                               "delay": 0.3}})");
  use(web);
  startListPublishedGames(&webLobby);
  // Comes while the reply is still 0.3 seconds away, so the worker ends after the shutdown.
  closeWebRequests();
  // Nothing reports the end of this worker any more, so the test sleeps well past the delay of the
  // reply.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(web.requests().size(), 1u);
  EXPECT_EQ(webLobby.publishedListFinished.load(), 0);
  EXPECT_TRUE(takePopups().empty());
  // The HTTP lock was released.
  httpLock();
  // The lock call above would hang if the worker had ended while holding the lock.
  httpUnlock();
  initWebLobby(webLobby);
}

// ---- security ----

TEST_F(WebLobby, ThePasswordTravelsOnlyUnderTls) {
  {
    // A plain HTTP service: the login and the upload must both fail before anything is sent, which
    // the empty log below confirms.
    StandIn plain(replyFixtures(OK_REPLY));
    use(plain);
    account();
    startLobbyLogin(&webLobby);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(webLobby.lobbyResult.exchange(0), 2);
    EXPECT_EQ(takePopups(), std::vector<int>{TEXT_WEB_SERVER_ERROR});
    uploadStatistics(&webLobby);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(webLobby.uploadResult.load(), TEXT_STATS_FAILED);
    EXPECT_EQ(webLobby.uploadState.load(), 3);
    EXPECT_TRUE(plain.requests().empty());
  }
  {
    // An https service whose certificate is not trusted: no reply.
    StandIn tls(replyFixtures(OK_REPLY), true);
    use(tls);
    // use() has just filled in the certificate path, so it is cleared to leave the service
    // unknown.
    config.webCertificates[0] = 0;
    startLobbyLogin(&webLobby);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(webLobby.lobbyResult.exchange(0), 2);
    uploadStatistics(&webLobby);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(webLobby.uploadResult.load(), TEXT_STATS_FAILED);
    // The connection fails at the certificate check, before a request with the password could be
    // written.
    EXPECT_TRUE(tls.requests().empty());
    // Trusted through "webCertificates": it succeeds.
    use(tls);
    startLobbyLogin(&webLobby);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(webLobby.lobbyResult.exchange(0), 1);
    uploadStatistics(&webLobby);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(webLobby.uploadResult.load(), TEXT_STATS_SENT);
    // Just the login and the upload made with the certificate; the two earlier attempts left no
    // trace.
    EXPECT_EQ(tls.requests().size(), 2u);
  }
  // No file of the run holds the password, plain or encoded.
  int files = 0;
  // Searches all the files that the run left in its work directory, both for the password as typed
  // and for its form in a query.
  for (auto& entry : std::filesystem::recursive_directory_iterator(dir.path)) {
    if (!entry.is_regular_file()) continue;
    files++;
    std::string text = readFileBytes(entry.path().string());
    EXPECT_EQ(text.find("p&w=1"), std::string::npos) << entry.path();
    EXPECT_EQ(text.find("p%26w%3D1"), std::string::npos) << entry.path();
  }
  // Without this the search would also pass on an empty directory.
  EXPECT_GT(files, 0) << "the failed requests were logged";
}

// ---- statistics ----

TEST_F(WebLobby, StatisticsRepliesGiveTheirResult) {
  // The replies are given in turn, one for each expected value below. A line end after OK is
  // ignored, and so is the case of the text saying there are no new records.
  StandIn web(R"({"/php/uploadStatistics.php": [{"body": "OK\r\n"}, {"body": "no new records"},
                                               {"body": "DB DOWN\n"}, {"body": ""}]})",
              true);
  use(web);
  account();
  for (int expected : {TEXT_STATS_SENT, TEXT_STATS_SENT, TEXT_STATS_FAILED, TEXT_STATS_FAILED}) {
    // The state stays at 3 after an upload, so it is reset to make sure that the 3 checked below
    // comes from this one.
    webLobby.uploadState = 0;
    uploadStatistics(&webLobby);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(webLobby.uploadResult.load(), expected);
    EXPECT_EQ(webLobby.uploadState.load(), 3);
  }
  char path[1024];
  qv_fileHard::getAppDataFilename("error.txt", USER_FOLDER, path, sizeof path);
  // The file holds the third reply without its line end. The fourth was empty and left the file as
  // it was.
  EXPECT_EQ(readFileBytes(path), "DB DOWN");
  // The first character stays whatever it is.
  EXPECT_EQ(statisticsReply("\n", 1), TEXT_STATS_FAILED);
  EXPECT_EQ(readFileBytes(path), "\n");
}

// ---- the service mode ----

TEST_F(WebLobby, TheServiceKeepsGroupsAndGames) {
  // The third argument gives the service accounts, groups and games of its own, so its answers
  // depend on what the earlier requests did. The steps below must keep their order.
  StandIn web("{}", true, R"({"accounts": [{"email": "a+b@x.org", "password": "p&w=1", "nick": "Annie"},
                                          {"email": "old@x.org", "password": "o", "nick": "Old"}],
                              "min_version": 15000,
                              "groups": [{"nick": "Seeded", "ip": "10.9.8.7", "lng": 3, "ver": 15006,
                                          "locked": 0, "players": 2, "desc": "hello"}],
                              "games": [{"nick": "G1", "ip": "10.0.0.5", "lng": 2, "mode": 1, "map": 3,
                                         "ver": 15006, "minutes": 5}]})");
  use(web);
  account();
  config.serial[0] = 0;  // the account's proof
  // The two languages match those of the seeded group and game, which the lists ask for by
  // language.
  config.languageGroup = 3;
  config.languageChat = 2;
  startLobbyLogin(&webLobby);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(webLobby.lobbyResult.exchange(0), 1);
  EXPECT_EQ(narrow(webLobby.nick), "Annie");
  // Another's e-mail without its password proves nothing: the service refuses to publish for it.
  copyString(config.email, sizeof config.email, "old@x.org");
  partida.publishState = 0;
  startPublishGame(&webLobby);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(partida.publishState, 0);
  EXPECT_EQ(takePopups(), std::vector<int>{TEXT_WEB_INVALID_USER});
  copyString(config.email, sizeof config.email, "a+b@x.org");
  // Runs after the e-mail is restored, so the service again knows who is asking and can leave out
  // that account's group.
  startListLobbyGroups(&webLobby);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(webLobby.lobbyResult.exchange(0), 1);
  ASSERT_EQ(lobbyGroups.count, 1) << "the caller's own group is not listed";
  EXPECT_EQ(narrow(lobbyGroups.entries[0].nick), "Seeded");
  EXPECT_EQ(lobbyGroups.entries[0].lng, 3);

  startPublishGame(&webLobby);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(partida.publishState, 1);
  startListPublishedGames(&webLobby);
  ASSERT_TRUE(waitIdle());
  // The seeded game and the one just published. Unlike the group list, this one includes the
  // caller's own entry.
  ASSERT_EQ(publishedGames.count, 2);
  EXPECT_EQ(narrow(publishedGames.entries[0].nick), "G1");
  EXPECT_EQ(publishedGames.entries[0].time, 5);
  EXPECT_EQ(narrow(publishedGames.entries[1].nick), "Annie");
  // No public address was detected, so the publish carried no ip and the service lists the
  // loopback address it was reached from.
  EXPECT_EQ(narrow(publishedGames.entries[1].ip), "127.0.0.1");
  startUnpublishGame(&webLobby);
  ASSERT_TRUE(waitIdle());
  startListPublishedGames(&webLobby);
  ASSERT_TRUE(waitIdle());
  // Only the seeded game is left once the caller's own is withdrawn.
  EXPECT_EQ(publishedGames.count, 1);

  uploadStatistics(&webLobby);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(webLobby.uploadResult.load(), TEXT_STATS_SENT) << "OK the first time";
  uploadStatistics(&webLobby);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(webLobby.uploadResult.load(), TEXT_STATS_SENT) << "NO NEW RECORDS counts as sent";

  copyString(config.password, sizeof config.password, "wrong");
  startLobbyLogin(&webLobby);
  ASSERT_TRUE(waitIdle());
  // Reading with exchange also clears the result, so the 0 expected after the leave below is not
  // hiding this 2.
  EXPECT_EQ(webLobby.lobbyResult.exchange(0), 2);
  EXPECT_EQ(takePopups(), std::vector<int>{TEXT_WEB_INVALID_USER});
  startLobbyLeave(&webLobby);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(webLobby.lobbyResult.load(), 0) << "the leave's reply is not looked at";
}

// ---- the public address ----

std::vector<uint32_t> hostList;
// Each address a reverse lookup was asked for, so that a test can check which ones were skipped.
std::vector<uint32_t> reverseAsked;
// Takes the place of the machine's own address list. At most max addresses are written, and the
// rest are dropped.
int seamAddresses(uint32_t* out, int max) {
  int n = 0;
  for (uint32_t a : hostList)
    if (n < max) out[n++] = a;
  return n;
}
// Knows a single address and gives it a name inside the provider's domain; other lookups fail.
// Addresses are numbers with the first part in the top byte. The question is recorded before it is
// answered, so failed lookups count too.
bool seamReverse(uint32_t a, char* name, int size) {
  reverseAsked.push_back(a);
  if (a == (10u << 24 | 1u << 16 | 2u << 8 | 3u)) {
    copyString(name, size, "x.provider.example");
    return true;
  }
  return false;
}

TEST_F(WebLobby, TheDetectionFindsTheProvidersAddress) {
  // The fixture does not reset the seam, so it is saved here and put back at the end of the test.
  t_addressSeam saved = addressSeam;
  addressSeam = {seamAddresses, seamReverse};
  uint32_t home = 192u << 24 | 168u << 16 | 1u << 8 | 5u, provider = 10u << 24 | 1u << 16 | 2u << 8 | 3u;

  // The home address comes first, so the detection has to pass over it to reach the provider's.
  hostList = {home, provider};
  reverseAsked.clear();
  // In debug mode the detection also writes the list of addresses that is compared below.
  config.debug = 1;
  detectPublicIp(&webLobby, "provider.example");
  EXPECT_EQ(webLobby.addressFound.load(), 1);
  EXPECT_STREQ(webLobby.publicAddress, "10.1.2.3");
  EXPECT_EQ(reverseAsked, std::vector<uint32_t>{provider}) << "192 addresses are skipped";
  char path[1024];
  qv_fileHard::getAppDataFilename("debug_ipList.txt", USER_FOLDER, path, sizeof path);
  EXPECT_EQ(readFileBytes(path), "> 192.168.1.5\r\n> 10.1.2.3 (x.provider.example)\r\n");
  config.debug = 0;

  // Clears the address found above; otherwise the next check for 0 would be reading the first
  // result.
  initWebLobby(webLobby);
  reverseAsked.clear();
  detectPublicIp(&webLobby, "");
  EXPECT_TRUE(reverseAsked.empty()) << "an empty domain makes no lookup";
  EXPECT_EQ(webLobby.addressFound.load(), 0);

  // Only 192 addresses: none found, and publishing then carries no ip.
  hostList = {home, 192u << 24 | 1u};
  detectPublicIp(&webLobby, "provider.example");
  EXPECT_EQ(webLobby.addressFound.load(), 0);
  EXPECT_TRUE(reverseAsked.empty());
  StandIn web(replyFixtures("<reply><result>OK</result></reply>"));
  use(web);
  // With this setting on, a missing ip can only come from the detection having found nothing.
  config.useHamachi = 1;
  startPublishGame(&webLobby);
  ASSERT_TRUE(waitIdle());
  ASSERT_EQ(web.requests().size(), 1u);
  EXPECT_EQ(field(web.requests()[0], "query").find("ip="), std::string::npos);
  addressSeam = saved;
}

// ---- settings ----

TEST_F(WebLobby, TheWebSettingsAreStoredOnlyWhenSet) {
  char path[1024];
  qv_fileHard::getAppDataFilename("config.cfg", USER_FOLDER, path, sizeof path);
  // Saves the defaults first: the four keys must be absent from the file, not written with empty
  // values.
  ASSERT_TRUE(saveConfig(&config, 0));
  std::string plain = readFileBytes(path);
  for (const char* key : {"webAddress", "webCertificates", "ipProviderDomain", "serial"})
    EXPECT_EQ(plain.find(key), std::string::npos) << key;
  copyString(config.webAddress, sizeof config.webAddress, "https://web.example:8443");
  copyString(config.webCertificates, sizeof config.webCertificates, "/etc/extra.pem");
  copyString(config.ipProviderDomain, sizeof config.ipProviderDomain, "provider.example");
  copyString(config.serial, sizeof config.serial, "ABC-123");
  ASSERT_TRUE(saveConfig(&config, 0));
  // Loads into a separate object, so the values compared below come from the file and not from the
  // settings just changed.
  t_config loaded;
  loadConfig(&loaded);
  EXPECT_STREQ(loaded.webAddress, "https://web.example:8443");
  EXPECT_STREQ(loaded.webCertificates, "/etc/extra.pem");
  EXPECT_STREQ(loaded.ipProviderDomain, "provider.example");
  EXPECT_STREQ(loaded.serial, "ABC-123");
}

}  // namespace
