// webLobby: the web-service requests (lobby login, group list and leave, publishing a hosted
// game, the published-games list, the statistics upload) and the public address detection.
//
// Every request runs on a short-lived worker under the HTTP lock. Its parameters are taken on
// the main thread when it starts; the worker fills scratch tables of its own and raises a
// finished word; pollWebResults, on the main thread once per frame, adopts them into the
// tables the pages read and only then sets the public words.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/http/http.h"
#include "engine/text/wtext.h"
#include "game/rules/stream/web_result.h"

constexpr int LOBBY_NICK_SIZE = 16;
constexpr int WEB_IP_SIZE = 16;
constexpr int WEB_MAP_NAME_SIZE = 64;
constexpr int WEB_DESC_SIZE = 256;
constexpr int WEB_SESSION_MAX = 64;
// The two lists take longer replies than the other requests.
constexpr int WEB_LIST_REPLY_MAX = 65536;
constexpr int WEB_ADDRESS_SIZE = 256;
constexpr int WEB_SERIAL_SIZE = 64;
// A serial as the requests send it: the configured one or 64 hex digits of the account's proof.
constexpr int WEB_SERIAL_TEXT_SIZE = 65;
constexpr int WEB_DOMAIN_SIZE = 128;
constexpr int WEB_RESULT_TEXT_SIZE = 64;

// Common dictionary lines of the web requests.
enum : int {
  TEXT_WEB_NO_REPLY = 334,
  TEXT_WEB_BAD_REPLY = 519,
  TEXT_WEB_SERVER_ERROR = 520,
  TEXT_WEB_INVALID_USER = 521,
  TEXT_WEB_INVALID_OPERATION = 522,
  TEXT_WEB_USER_NOT_FOUND = 523,
  TEXT_WEB_NO_GAMES = 524,
  TEXT_WEB_MISSING_NICK = 715,
  TEXT_WEB_OLD_VERSION = 728,
  TEXT_STATS_SENT = 1666,
  TEXT_STATS_FAILED = 1667,
};

// The requests, in the order the service's endpoints list them.
enum webRequestKind : int {
  WEB_LOGIN,
  WEB_GROUPS,
  WEB_LEAVE,
  WEB_PUBLISH,
  WEB_UNPUBLISH,
  WEB_PUBLISHED_LIST,
  WEB_STATISTICS,
  WEB_REQUEST_KINDS
};

// A published game as the list request gives it. The four texts are owned, never null once
// filled, and cut to their fields; ip is empty when the reply's was no dotted IPv4 address
// (such a game is listed disabled and never joined).
struct publishedGame {
  wchar* nick;
  wchar* ip;
  int32_t hamachi, lng, mode, map, time, ver;
  wchar* customMapName;
  wchar* desc;  // "downloaded game descriptrion"
  int32_t pwd;
};
struct t_publishedGames {
  publishedGame entries[WEB_SESSION_MAX];
  int32_t count;
  int32_t chatLanguage;  // the language it was asked for
};
// The table page 470 reads.
extern t_publishedGames publishedGames;
// Releases the texts of the web lobby's published-games table and empties it.
void clearPublishedGames();

// A lobby group: only groups with a usable dotted address are kept.
struct lobbyGroup {
  wchar* nick;
  char* ip;  // "IP grupo", at most 15 characters
  int32_t lng, ver, locked, players;
  wchar* desc;
  int32_t unavailable;  // a word of the groups screen; no reply fills it
};
struct t_lobbyGroups {
  lobbyGroup entries[WEB_SESSION_MAX];
  int32_t count;
};
extern t_lobbyGroups lobbyGroups;
void clearLobbyGroups(t_lobbyGroups* groups);

// A request's parameters, taken on the main thread when it starts. Values are stored encoded.
constexpr int WEB_PARAM_MAX = 24;
struct t_webRequest {
  int32_t usable;  // 0: nothing is sent, the request takes its no-reply path
  int32_t secret;  // the query carries the password
  int32_t replyLimit;
  char url[HTTP_URL_SIZE];
  char caFile[HTTP_CA_FILE_SIZE];
  int32_t count;
  const char* keys[WEB_PARAM_MAX];
  int32_t valueAt[WEB_PARAM_MAX];
  int32_t used;
  char values[HTTP_BUFFER_SIZE];
};

struct t_webLobby {
  wchar nick[LOBBY_NICK_SIZE];  // the own lobby nickname
  webResult result;             // filled by the requests; cleared by whoever used it

  // Statistics: the upload choice (1 asked or accepted, 2 declined) is the main thread's; state
  // becomes 3 and result 1666 or 1667 when an upload ended.
  int32_t uploadChoice;
  std::atomic<int32_t> uploadState, uploadResult;

  // The public address found by the detection worker (written before addressFound), and the
  // provider domain it looks for, taken when it starts.
  char publicAddress[WEB_IP_SIZE];
  char providerDomain[WEB_DOMAIN_SIZE];
  std::atomic<int32_t> addressFound;

  // Busy words: set by the starter, cleared when the result is adopted (statistics: when the
  // worker ends). Public words: set by pollWebResults, read and cleared by the menus and the
  // groups screen.
  std::atomic<int32_t> lobbyBusy, publishBusy, unpublishBusy, publishedListBusy, statsBusy;
  std::atomic<int32_t> lobbyResult;  // 0 pending, 1 success, 2 failure
  std::atomic<int32_t> publishedListReady, publishDone;

  // What the groups screen and the front end give the requests.
  wchar groupDescription[WEB_DESC_SIZE];
  int32_t publishMapIndex;  // the front end's map index of the hosted game

  // The workers' own side, adopted by pollWebResults.
  std::atomic<int32_t> lobbyFinished, publishFinished, unpublishFinished, publishedListFinished;
  int32_t lobbyOutcome;      // the lobby result to adopt; 0 for the leave
  int32_t nickOutcome;       // 1: nickScratch holds a new own nick
  int32_t groupsOutcome;     // 1: groupsScratch replaces the group table
  int32_t publishOutcome;    // 1 published, 0 not published, -1 unchanged
  int32_t unpublishOutcome;  // 1 no longer published
  int32_t publishedOutcome;  // 1: publishedScratch replaces the published table
  wchar nickScratch[LOBBY_NICK_SIZE];
  t_lobbyGroups groupsScratch;
  t_publishedGames publishedScratch;

  t_webRequest requests[WEB_REQUEST_KINDS];
};
extern t_webLobby webLobby;

// Start-up forgets the nickname of an earlier session.
void clearLobbyNickname(t_webLobby& lobby);
// Clears every word and table of the object (no worker may run).
void initWebLobby(t_webLobby& lobby);
// Any request running (lobby, publish, published list or statistics): the game tick's word.
bool webRequestRunning(const t_webLobby& lobby);

void clearWebResult(t_webLobby& lobby);

// ---- starters (main thread) ----
void startIpDetection(t_webLobby* lobby);
void startLobbyLogin(t_webLobby* lobby);
void startListLobbyGroups(t_webLobby* lobby);
void startLobbyLeave(t_webLobby* lobby);
void startPublishGame(t_webLobby* lobby);
void startUnpublishGame(t_webLobby* lobby);
void startListPublishedGames(t_webLobby* lobby);
// On a worker too; does nothing while an upload runs.
void uploadStatistics(t_webLobby* lobby);
void setStatsUploadAsked(t_webLobby* lobby);
void setStatsUploadDeclined(t_webLobby* lobby);

// Once per frame on the main thread (the start of groupsTick): adopts finished results.
void pollWebResults(t_webLobby& lobby);
// The shutdown: a worker that ends afterwards touches nothing but its request and the lock.
void closeWebRequests();
bool webRequestsClosing();

// ---- the request texts ----
// The base address and the whole URL of an endpoint ("/php/lobby.php"); false when the
// configured address is empty or unusable.
bool webEndpoint(const char* path, char* url, int size);
// The chat language the published-games list asks for, 0 for every language.
int32_t webChatLanguage();
// Takes the parameters of a request from the configuration and the game now.
void prepareWebRequest(t_webRequest& request, int kind, const t_webLobby& lobby);

// ---- reply handling: the parse-and-fill steps the workers run ----
// The text of "result", a child of the root; false (and with showErrors popup 334 for no text,
// 519 for no document or no result) otherwise.
bool parseWebReply(const char* text, int length, bool showErrors, char* result, int size);
void showWebError(const char* result, bool onGroups);
int lobbyLoginReply(const char* text, int length, wchar* ownNick, int32_t* nickSet);
int lobbyGroupsReply(const char* text, int length, t_lobbyGroups* out, wchar* ownNick, int32_t* nickSet);
// 1 published, 0 not published, -1 unchanged.
int publishReply(const char* text, int length);
// 1 no longer published, 0 stays published.
int unpublishReply(const char* text, int length);
// 1 when out was filled (the reply said "OK").
int publishedListReply(const char* text, int length, t_publishedGames* out);
// TEXT_STATS_SENT or TEXT_STATS_FAILED; another reply is written to "error.txt".
int statisticsReply(const char* text, int length);
// Where the popups of the web requests go (tests record them): a common line, and whether it
// belongs to the groups screen.
extern void (*webPopup)(int line, bool onGroups);

// ---- public address detection ----
// A dotted IPv4 address of four numbers 0..255 and nothing else.
bool dottedIPv4(const char* text);
// The resolver calls of the detection; tests give their own. Addresses are a.b.c.d as
// (a << 24 | b << 16 | c << 8 | d).
struct t_addressSeam {
  int (*hostAddresses)(uint32_t* out, int max);
  bool (*reverseName)(uint32_t address, char* name, int size);
};
extern t_addressSeam addressSeam;
// The detection worker's body, run on the calling thread.
void detectPublicIp(t_webLobby* lobby, const char* providerDomain);
