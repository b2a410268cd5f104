// The web-service requests on their workers, the reply readers and the public address detection.
#include "game/session/multiplayer/web_lobby.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>

#include <sodium.h>

#include "engine/core/alloc.h"
#include "engine/core/log.h"
#include "engine/core/threads.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "engine/platform/clock.h"
#include "engine/text/xml.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/session/menus/popups.h"
#include "game/session/multiplayer/groups.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/session/shell/config.h"
#include "game/session/shell/app_state.h"
#include "game/session/shell/resources.h"
#include "game/rules/base/game_state.h"

// Sends the game's requests to its web service from worker threads and brings the answers back to
// the main thread. A starter fills one request of the lobby and spawns a worker. The worker
// performs it under the HTTP lock, parses the reply into the lobby's scratch fields and raises a
// finished word. The polling pass then moves the scratch data into these globals and frees the
// busy word, so a kind must be polled before it can start again. Statistics and address detection
// skip the polling and publish their results through atomics. Once closing is set, request workers
// drop their replies instead of delivering them.
t_webLobby webLobby;
t_publishedGames publishedGames;
t_lobbyGroups lobbyGroups;

namespace {

// Set once at shutdown and read by the workers after their request returns. It is global rather
// than part of the lobby, so a late worker can test it without first touching the lobby's results.
std::atomic<int> closing{0};

constexpr int FREE_CODE = 0x9105;

// One line per failed request: the request's kind and the library's failure, never its query.
std::mutex logMutex;
// Shared by the workers of all request kinds, so it is written only under logMutex.
t_log webLog;
// Indexed by request kind, so the order must match the numbering of the kinds.
const char* const KIND_NAMES[WEB_REQUEST_KINDS] = {"login", "group list", "leave", "publish", "unpublish",
                                                   "published list", "statistics"};

// The format receives the kind's name, the code and the text in that order, so a caller's format
// needs a %s, a %d and a %s.
void logWeb(const char* format, int kind, int code, const char* text) {
  std::lock_guard<std::mutex> guard(logMutex);
  webLog.writeLinef("log_web.txt", USER_FOLDER, format, KIND_NAMES[kind], code, text);
}

void showOnManager(int line, bool onGroups) {
  // A worker may finish its request while the game shuts down, and no popup is opened from that
  // point on.
  if (closing.load(std::memory_order_acquire)) return;
  showPopup(onGroups ? &gGroups.popups : &popupManager, gameText(DICTIO_COMMON, line), 0, POPUP_OK, 0);
}

// UTF-8 to UTF-16, at most max units: bytes that form no UTF-8 sequence become U+FFFD.
int decodeUtf8(wchar* dst, int max, const char* src) {
  // Up to max units and then a terminator are written, so dst needs room for max + 1. A null
  // source gives an empty text.
  int n = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(src ? src : "");
  while (*s && n < max) {
    unsigned c = *s;
    // The lead byte gives the number of continuation bytes: 0xE2 has the top bits 1110, so two
    // follow. A stray continuation byte such as 0x80 matches no pattern and gives -1.
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    unsigned cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
    bool ok = extra >= 0;
    int taken = 1;
    for (int i = 1; ok && i <= extra; i++) {
      // The terminating zero is no continuation byte either, so a sequence cut off by the end of
      // the text stops here and nothing beyond the terminator is read.
      if ((s[i] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = cp << 6 | (s[i] & 0x3F);
      taken++;
    }
    // The smallest code point each sequence length may carry. The bytes C0 80 decode to 0, below
    // the 0x80 of a two-byte sequence, so this overlong form is refused, as are surrogates and
    // values above 0x10FFFF.
    static const unsigned MIN[4] = {0, 0x80, 0x800, 0x10000};
    if (ok && (cp < MIN[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))) ok = false;
    if (!ok) {
      dst[n++] = 0xFFFD;
      // Only the lead byte is skipped, so decoding resumes at the very next byte and a valid
      // character after a broken sequence is kept. C0 80 therefore gives two replacement
      // characters.
      s += 1;
      continue;
    }
    s += taken;
    if (cp >= 0x10000) {
      // A pair that no longer fits ends the text, so truncation never leaves half a surrogate
      // pair.
      if (n + 2 > max) break;
      // U+1F600 becomes 0xF600 after the subtraction; its upper ten bits 0x3D give 0xD83D and its
      // lower ten bits 0x200 give 0xDE00.
      cp -= 0x10000;
      dst[n++] = wchar(0xD800 + (cp >> 10));
      dst[n++] = wchar(0xDC00 + (cp & 0x3FF));
    } else {
      dst[n++] = wchar(cp);
    }
  }
  dst[n] = 0;
  return n;
}

// An owned copy, empty but never null when the text is absent or empty: the pages read the
// published games' texts without looking.
wchar* ownedWide(const wchar* text) {
  const int n = text ? wstrLen(text) : 0;
  // Two bytes for each unit plus two for the terminator, so an empty text still gets an allocation
  // of its own that is released like the others.
  auto* copy = static_cast<wchar*>(palloc(int64_t(n) * 2 + 2, "texto de la web", false));
  if (n > 0) std::memcpy(copy, text, size_t(n) * 2);
  copy[n] = 0;
  return copy;
}

// An owned wide text of at most maxChars characters from a child element (empty when absent).
wchar* ownedText(xmlIn& x, const char* name, int maxChars) {
  // The buffer also holds the terminator, so maxChars must stay below WEB_DESC_SIZE.
  wchar buffer[WEB_DESC_SIZE];
  buffer[0] = 0;
  decodeUtf8(buffer, maxChars, x.readText(name));
  return ownedWide(buffer);
}

void releaseText(wchar*& t) {
  if (t) pfree2(t, FREE_CODE);
  t = nullptr;
}

bool equalsIgnoringCase(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// ---- parameters ----

void addValue(t_webRequest& r, const char* key, const char* encoded) {
  // A request with too many parameters, or with values that overflow the buffer, is marked
  // unusable as a whole, so it is never sent with a parameter missing.
  if (r.count >= WEB_PARAM_MAX) {
    r.usable = 0;
    return;
  }
  int n = int(std::strlen(encoded));
  if (r.used + n + 1 > int(sizeof r.values)) {
    r.usable = 0;
    return;
  }
  // Only the key's pointer is kept, so a key must outlive the request; the callers pass literals.
  // Values are packed one after another with their terminators: after a first value of five
  // characters, used is 6 and the second value starts at offset 6.
  r.keys[r.count] = key;
  r.valueAt[r.count] = r.used;
  std::memcpy(r.values + r.used, encoded, size_t(n) + 1);
  r.used += n + 1;
  r.count++;
}

void addText(t_webRequest& r, const char* key, const char* utf8) {
  char encoded[HTTP_BUFFER_SIZE];  // every byte may become three
  urlEncode(encoded, sizeof encoded, utf8);
  addValue(r, key, encoded);
}

void addWideText(t_webRequest& r, const char* key, const wchar* text) {
  // A UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two
  // units, so this holds any text of WEB_DESC_SIZE units.
  char utf8[WEB_DESC_SIZE * 3 + 1];
  wideToUtf8(utf8, sizeof utf8, text);
  addText(r, key, utf8);
}

void addInt(t_webRequest& r, const char* key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  addValue(r, key, text);
}

bool https(const char* url) { return strncasecmp(url, "https://", 8) == 0; }

// The serial the requests carry: the configured one, or else a proof of the account that the
// service, which knows the password, can compute too: BLAKE2b-256 of the e-mail keyed with
// BLAKE2b-256 of the password, in hex. Without an e-mail and a password it is empty.
void accountSerial(char* out, int size) {
  out[0] = 0;
  // A configured serial is used as it stands and the e-mail and password play no part in it.
  if (config.serial[0]) {
    copyString(out, size, config.serial);
    return;
  }
  // The proof is 32 bytes, so its hex text needs 64 characters and a terminator. A smaller buffer
  // leaves the serial empty rather than cut.
  if (!config.email[0] || !config.password[0] || size < 2 * 32 + 1) return;
  uint8_t key[32], proof[32];
  crypto_generichash(key, sizeof key, reinterpret_cast<const uint8_t*>(config.password), std::strlen(config.password),
                     nullptr, 0);
  crypto_generichash(proof, sizeof proof, reinterpret_cast<const uint8_t*>(config.email), std::strlen(config.email),
                     key, sizeof key);
  sodium_bin2hex(out, size_t(size), proof, sizeof proof);
  // sodium_memzero is used because a plain memset of a local that is not read again may be
  // optimised away.
  sodium_memzero(key, sizeof key);
  sodium_memzero(proof, sizeof proof);
}

// The local character's name, narrowed, and its statistics words 9..18.
void characterStatistics(char* name, int size, int32_t* d) {
  const t_saveSlotList& slots = gameMode == 0 ? spSaveSlots : mpSaveSlots;
  int slot = config.lastGame;
  name[0] = 0;
  // A last-game index outside the slot list leaves the name empty. The statistics come from the
  // first record in play, or are all zero when there is none.
  if (slot >= 0 && slot < SAVE_SLOT_COUNT) wideToUtf8(name, size, slots.slots[slot].name);
  for (int i = 0; i < 10; i++) d[i] = protas.count > 0 ? protas.records[0].estadisticas[9 + i] : 0;
}

// ---- running a request ----

t_webLobby* takeLobby(void* param) {
  // The thread parameter is a heap copy of the lobby's pointer, not the lobby itself. It is freed
  // here, so each worker calls this exactly once and must not touch param afterwards.
  t_webLobby* lobby = nullptr;
  std::memcpy(&lobby, param, sizeof lobby);
  pfree2(param, FREE_CODE);
  return lobby;
}

// The reply as an own copy (null for no reply or an empty body), the request's parameters wiped.
char* performWebRequest(t_webRequest& request, int kind, int* length) {
  *length = 0;
  char* copy = nullptr;
  // An unusable request still runs through its worker and counts as one without a reply, so the
  // busy and finished words take their normal course and the reply reader chooses the message.
  if (!request.usable) return nullptr;
  // One request at a time uses the HTTP layer: workers of different kinds wait here for each
  // other. The inner block makes the http object's destructor run before the lock is released.
  httpLock();
  {
    t_http http;
    if (http.init() && http.setUrl(request.url)) {
      // A request with the password sends its parameters in the body: a query lands in the
      // service's access log.
      http.setMethod(request.secret ? HTTP_POST : HTTP_GET);
      http.setReplyLimit(request.replyLimit);
      http.secretQuery = request.secret;
      if (request.caFile[0]) http.setCaFile(request.caFile);
      for (int i = 0; i < request.count; i++) http.addParam(request.keys[i], request.values + request.valueAt[i]);
      const char* reply = http.perform();
      if (reply && http.replyLength > 0) {
        // The extra byte takes the terminator along, so the readers can treat the copy as a C
        // string. The copy is needed because the http object is gone when this method returns.
        copy = static_cast<char*>(palloc(http.replyLength + 1, "respuesta de la web", false));
        std::memcpy(copy, reply, size_t(http.replyLength) + 1);
        *length = http.replyLength;
      } else if (!reply && !closing.load(std::memory_order_acquire)) {
        // A reply cut at the limit is logged with code -1, other failures with the library's own
        // code. An empty body is not logged, though the caller gets null for it too.
        logWeb("%s: no reply (%d) %s", kind, http.cut ? -1 : http.result, http.cut ? "reply too long" : http.errorText);
      }
      // The library object holds its own copies of the parameters, which may include the password,
      // so they are wiped before it is destroyed; the request's own values follow below.
      if (http.params) std::memset(http.params, 0, HTTP_BUFFER_SIZE);
      if (http.paramCopy) std::memset(http.paramCopy, 0, size_t(http.paramLength));
    }
  }
  httpUnlock();
  std::memset(request.values, 0, sizeof request.values);
  return copy;
}

void releaseReply(char*& reply) {
  if (reply) pfree2(reply, FREE_CODE);
  reply = nullptr;
}

// Workers ask this after the network call, the long wait during which a shutdown is most likely to
// begin.
bool leaving() { return closing.load(std::memory_order_acquire) != 0; }

void lobbyLoginThread(void* param) {
  t_webLobby* lobby = takeLobby(param);
  int length = 0;
  char* reply = performWebRequest(lobby->requests[WEB_LOGIN], WEB_LOGIN, &length);
  // When closing, the worker leaves without writing an outcome or raising its finished word. The
  // busy word therefore stays set until initWebLobby resets it.
  if (leaving()) return releaseReply(reply);
  lobby->groupsOutcome = 0;
  lobby->lobbyOutcome = lobbyLoginReply(reply, length, lobby->nickScratch, &lobby->nickOutcome);
  releaseReply(reply);
  // The release store comes last: once pollWebResults reads 1 with acquire, it also sees the
  // outcome and nick written before it. Nothing may be written to the scratch fields after this
  // line, since the main thread owns them from here.
  lobby->lobbyFinished.store(1, std::memory_order_release);
}

void listLobbyGroupsThread(void* param) {
  t_webLobby* lobby = takeLobby(param);
  int length = 0;
  char* reply = performWebRequest(lobby->requests[WEB_GROUPS], WEB_GROUPS, &length);
  if (leaving()) return releaseReply(reply);
  lobby->lobbyOutcome = lobbyGroupsReply(reply, length, &lobby->groupsScratch, lobby->nickScratch, &lobby->nickOutcome);
  // Only a successful list is marked for adoption; after a failure the groups already shown stay
  // as they are.
  lobby->groupsOutcome = lobby->lobbyOutcome == 1;
  releaseReply(reply);
  lobby->lobbyFinished.store(1, std::memory_order_release);
}

void lobbyLeaveThread(void* param) {
  t_webLobby* lobby = takeLobby(param);
  int length = 0;
  char* reply = performWebRequest(lobby->requests[WEB_LEAVE], WEB_LEAVE, &length);
  // The reply's content is not read: leaving counts as done whatever the service answers. The zero
  // outcome below keeps pollWebResults from posting a lobby result.
  releaseReply(reply);
  if (leaving()) return;
  lobby->lobbyOutcome = 0;
  lobby->groupsOutcome = 0;
  lobby->nickOutcome = 0;
  lobby->lobbyFinished.store(1, std::memory_order_release);
}

void publishGameThread(void* param) {
  t_webLobby* lobby = takeLobby(param);
  int length = 0;
  char* reply = performWebRequest(lobby->requests[WEB_PUBLISH], WEB_PUBLISH, &length);
  if (leaving()) return releaseReply(reply);
  lobby->publishOutcome = publishReply(reply, length);
  releaseReply(reply);
  lobby->publishFinished.store(1, std::memory_order_release);
}

void unpublishGameThread(void* param) {
  t_webLobby* lobby = takeLobby(param);
  int length = 0;
  char* reply = performWebRequest(lobby->requests[WEB_UNPUBLISH], WEB_UNPUBLISH, &length);
  if (leaving()) return releaseReply(reply);
  lobby->unpublishOutcome = unpublishReply(reply, length);
  releaseReply(reply);
  lobby->unpublishFinished.store(1, std::memory_order_release);
}

void listPublishedGamesThread(void* param) {
  t_webLobby* lobby = takeLobby(param);
  int length = 0;
  char* reply = performWebRequest(lobby->requests[WEB_PUBLISHED_LIST], WEB_PUBLISHED_LIST, &length);
  if (leaving()) return releaseReply(reply);
  lobby->publishedOutcome = publishedListReply(reply, length, &lobby->publishedScratch);
  releaseReply(reply);
  lobby->publishedListFinished.store(1, std::memory_order_release);
}

void statisticsThread(void* param) {
  t_webLobby* lobby = takeLobby(param);
  int length = 0;
  char* reply = performWebRequest(lobby->requests[WEB_STATISTICS], WEB_STATISTICS, &length);
  if (leaving()) return releaseReply(reply);
  // The result is the number of a text line. It is stored before the state, so a reader that sees
  // state 3 also finds the matching result. The busy word is released here by the worker itself,
  // as no polling step handles statistics.
  lobby->uploadResult.store(statisticsReply(reply, length), std::memory_order_release);
  releaseReply(reply);
  lobby->uploadState.store(3, std::memory_order_release);
  lobby->statsBusy.store(0, std::memory_order_release);
}

void detectPublicIpThread(void* param) {
  t_webLobby* lobby = takeLobby(param);
  detectPublicIp(lobby, lobby->providerDomain);
}

// Starts a worker unless its busy word is set (checkBusy), with the lobby's address as its
// parameter; the request's parameters are taken now, on the main thread.
void startWorker(t_webLobby* lobby, int kind, std::atomic<int32_t>& busy, t_threadFn fn, bool checkBusy = true) {
  if (checkBusy && busy.load(std::memory_order_acquire)) return;
  // Busy is raised before the request is rewritten. Login, list and leave share lobbyBusy, because
  // they share the nick scratch, the outcome and the finished word, so only one of the three can
  // run at a time.
  busy.store(1, std::memory_order_release);
  prepareWebRequest(lobby->requests[kind], kind, *lobby);
  // The address of the local pointer is passed with its size, so the thread gets a copy of the
  // pointer. If no thread starts, no finished word will ever come, so busy is released at once.
  if (!qv_threads::createThread(fn, &lobby, int(sizeof lobby))) busy.store(0, std::memory_order_release);
}

// ---- address detection through the system's resolver ----

int systemHostAddresses(uint32_t* out, int max) {
  // The buffer is zeroed and one byte longer than the length passed, so the name is terminated
  // even if gethostname cuts it.
  char host[81] = {};
  if (gethostname(host, 80) != 0) return 0;
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  addrinfo* list = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &list) != 0) return 0;
  int n = 0;
  for (addrinfo* a = list; a && n < max; a = a->ai_next) {
    if (a->ai_family != AF_INET || !a->ai_addr) continue;
    // Addresses are kept in host byte order, with the first octet in the top byte, which
    // detectPublicIp relies on when it prints them. systemReverseName turns them back.
    uint32_t address = ntohl(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    bool seen = false;
    // The resolver may list an address once for each socket type, so repeats are dropped before
    // they use up the room in out.
    for (int i = 0; i < n; i++) seen = seen || out[i] == address;
    if (!seen) out[n++] = address;
  }
  freeaddrinfo(list);
  return n;
}

bool systemReverseName(uint32_t address, char* name, int size) {
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(address);
  // NI_NAMEREQD makes the lookup fail when the address has no name. Without it the numeric text
  // would come back as a name and be compared with the provider's domain.
  return getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, name, socklen_t(size), nullptr, 0,
                     NI_NAMEREQD) == 0;
}

}  // namespace

// Popups go through this pointer so that the reply readers can run without the real popup windows;
// addressSeam does the same for the resolver.
void (*webPopup)(int line, bool onGroups) = showOnManager;
t_addressSeam addressSeam = {systemHostAddresses, systemReverseName};

// ---- the object ----

void clearLobbyNickname(t_webLobby& lobby) { lobby.nick[0] = 0; }

void clearLobbyGroups(t_lobbyGroups* groups) {
  // Every entry is visited, not just the first count, so unused entries must hold null pointers.
  // The memset at the end restores that state, and it makes a second clear harmless.
  for (lobbyGroup& g : groups->entries) {
    releaseText(g.nick);
    releaseText(g.desc);
    if (g.ip) pfree2(g.ip, FREE_CODE);
    g.ip = nullptr;
  }
  std::memset(groups, 0, sizeof *groups);
}

static void clearPublishedTable(t_publishedGames* table) {
  for (publishedGame& g : table->entries) {
    releaseText(g.nick);
    releaseText(g.ip);
    releaseText(g.customMapName);
    releaseText(g.desc);
  }
  std::memset(table, 0, sizeof *table);
}

void clearPublishedGames() {
  for (publishedGame& g : publishedGames.entries)
    for (wchar** t : {&g.nick, &g.ip, &g.customMapName, &g.desc}) {
      if (*t) pfree2(*t, 0x6107);
      *t = nullptr;
    }
  std::memset(&publishedGames, 0, sizeof publishedGames);
}

void initWebLobby(t_webLobby& lobby) {
  // The scratch tables are freed before anything else, so they must be zeroed or hold owned texts
  // on entry. Call this only when no worker runs: it resets the busy and finished words and the
  // buffers that workers use.
  clearLobbyGroups(&lobby.groupsScratch);
  clearPublishedTable(&lobby.publishedScratch);
  lobby.nick[0] = 0;
  lobby.result = webResult{};
  lobby.uploadChoice = 0;
  for (std::atomic<int32_t>* w :
       {&lobby.uploadState, &lobby.uploadResult, &lobby.addressFound, &lobby.lobbyBusy, &lobby.publishBusy,
        &lobby.unpublishBusy, &lobby.publishedListBusy, &lobby.statsBusy, &lobby.lobbyResult,
        &lobby.publishedListReady, &lobby.publishDone, &lobby.lobbyFinished, &lobby.publishFinished,
        &lobby.unpublishFinished, &lobby.publishedListFinished})
    w->store(0, std::memory_order_release);
  lobby.publicAddress[0] = 0;
  lobby.groupDescription[0] = 0;
  lobby.publishMapIndex = 0;
  lobby.lobbyOutcome = lobby.nickOutcome = lobby.groupsOutcome = 0;
  lobby.publishOutcome = lobby.unpublishOutcome = lobby.publishedOutcome = 0;
  lobby.nickScratch[0] = 0;
  std::memset(lobby.requests, 0, sizeof lobby.requests);
  // Reopens the requests after an earlier closeWebRequests.
  closing.store(0, std::memory_order_release);
}

bool webRequestRunning(const t_webLobby& lobby) {
  // Busy lasts until pollWebResults has adopted the answer, so this can stay true after the
  // network part is over. Statistics end with their worker, and address detection is not counted.
  return lobby.lobbyBusy.load(std::memory_order_acquire) || lobby.publishBusy.load(std::memory_order_acquire) ||
         lobby.unpublishBusy.load(std::memory_order_acquire) ||
         lobby.publishedListBusy.load(std::memory_order_acquire) || lobby.statsBusy.load(std::memory_order_acquire);
}

void clearWebResult(t_webLobby& lobby) { lobby.result = webResult{}; }

// Does not wait for or cancel a running request; the worker notices the word when its call
// returns.
void closeWebRequests() { closing.store(1, std::memory_order_release); }
bool webRequestsClosing() { return leaving(); }

// ---- the request texts ----

bool webEndpoint(const char* path, char* url, int size) {
  const char* base = config.webAddress;
  size_t n = std::strlen(base);
  if (n == 0 || n >= WEB_ADDRESS_SIZE) return false;
  // Only http and https are accepted, in either letter case, and the scheme alone is not enough.
  size_t scheme = strncasecmp(base, "http://", 7) == 0 ? 7 : strncasecmp(base, "https://", 8) == 0 ? 8 : 0;
  if (scheme == 0 || n == scheme) return false;
  for (size_t i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(base[i]);
    // Spaces, control and non-ASCII characters are refused, and so are the marks that would start
    // a query or fragment or put user data before the host, since the path is appended directly to
    // this text.
    if (c <= ' ' || c >= 127 || c == '?' || c == '#' || c == '@') return false;
  }
  while (n > scheme && base[n - 1] == '/') n--;
  // The trailing slashes were dropped because each path begins with its own. snprintf returns the
  // length it wanted to write, so a result of size or more means the URL was cut and is refused.
  int wrote = std::snprintf(url, size_t(size), "%.*s%s", int(n), base, path);
  // The longest query must still fit the request's URL.
  return wrote > 0 && wrote < size && wrote < HTTP_URL_SIZE;
}

// A stored language number (list index + 1), or on a configuration where none was chosen yet
// the game's own; 0 when neither is known.
static int32_t chosenLanguage(int32_t stored) {
  if (stored >= 1) return stored;
  return config.languageGame >= 1 ? config.languageGame : 0;
}

// 0 stands for all languages here, and also comes back when neither a chat nor a game language is
// known.
int32_t webChatLanguage() { return config.languageChatTodas ? 0 : chosenLanguage(config.languageChat); }

void prepareWebRequest(t_webRequest& r, int kind, const t_webLobby& lobby) {
  std::memset(&r, 0, sizeof r);
  // The two lists can carry many sessions, so they get the larger reply limit.
  r.replyLimit = kind == WEB_GROUPS || kind == WEB_PUBLISHED_LIST ? WEB_LIST_REPLY_MAX : HTTP_REPLY_MAX;
  // The comparison relies on login, group list and leave being the lowest kinds. All that remain
  // apart from statistics go to the publishing script.
  const char* path = kind <= WEB_LEAVE ? "/php/lobby.php" : kind == WEB_STATISTICS ? "/php/uploadStatistics.php"
                                                                                    : "/php/publicarPartida.php";
  r.usable = webEndpoint(path, r.url, sizeof r.url);
  copyString(r.caFile, sizeof r.caFile, config.webCertificates);
  char serial[WEB_SERIAL_TEXT_SIZE];
  accountSerial(serial, sizeof serial);
  // The serial says who asks: like the password it travels only under TLS, in the body.
  r.secret = kind == WEB_LOGIN || kind == WEB_STATISTICS || serial[0] != 0;
  // A request that carries a password or serial is never sent to a plain http address: it becomes
  // unusable and ends as one without a reply.
  if (r.secret && !https(r.url)) r.usable = 0;
  if (!r.usable) {
    sodium_memzero(serial, sizeof serial);
    return;
  }
  switch (kind) {
    case WEB_LOGIN: {
      addText(r, "email", config.email);
      addText(r, "password", config.password);
      addText(r, "serial", serial);
      addInt(r, "op", 1);
      addInt(r, "version", versionNumber);
      addInt(r, "idioma", config.languageGroup);
      addInt(r, "locked", int(config.grupoLocked));
      char flags[GRUPO_BOOL_COUNT + 1];
      for (int i = 0; i < GRUPO_BOOL_COUNT; i++) flags[i] = config.grupoBool[i] ? '1' : '0';
      flags[GRUPO_BOOL_COUNT] = 0;
      // The flags are a row of digits, one for each option in index order, so they need no URL
      // encoding.
      addValue(r, "flags", flags);
      addWideText(r, "desc", lobby.groupDescription);
      break;
    }
    case WEB_GROUPS:
      addText(r, "email", config.email);
      addText(r, "serial", serial);
      addInt(r, "op", 3);
      addInt(r, "version", versionNumber);
      addInt(r, "idioma", config.languageGroup);
      break;
    case WEB_LEAVE:
      addInt(r, "version", versionNumber);
      addText(r, "email", config.email);
      addText(r, "serial", serial);
      addInt(r, "idioma", config.languageGroup);
      addInt(r, "op", 2);
      break;
    case WEB_PUBLISH:
      addInt(r, "version", versionNumber);
      addText(r, "email", config.email);
      addText(r, "serial", serial);
      // The address goes along only if detection found one, the player uses that network and the
      // text is a valid dotted address. The acquire load pairs with the release store in
      // detectPublicIp, so publicAddress is complete when it is read.
      if (lobby.addressFound.load(std::memory_order_acquire) && config.useHamachi && dottedIPv4(lobby.publicAddress))
        addValue(r, "ip", lobby.publicAddress);
      addInt(r, "idioma", chosenLanguage(config.languageChat));
      addInt(r, "op", 1);
      addInt(r, "mode", mp_mode);
      addInt(r, "mapId", lobby.publishMapIndex);
      addWideText(r, "desc", partida.description);
      // Only the fact that a password exists is published, not the password.
      addInt(r, "usePassword", partida.password[0] ? 1 : 0);
      // The version went first: a second one would leave the service to pick between them.
      addInt(r, "hamachi", config.useHamachi);
      break;
    case WEB_UNPUBLISH:
      addText(r, "email", config.email);
      addText(r, "serial", serial);
      addInt(r, "op", 2);
      addInt(r, "version", versionNumber);
      break;
    case WEB_PUBLISHED_LIST:
      addText(r, "email", config.email);
      addText(r, "serial", serial);
      addInt(r, "op", 3);
      addInt(r, "version", versionNumber);
      // No language known asks for games in every language: 0 would match none.
      if (!config.languageChatTodas && chosenLanguage(config.languageChat) != 0)
        addInt(r, "idioma", chosenLanguage(config.languageChat));
      // -1 means no mode was chosen, so the parameter is left out and games of every mode are
      // asked for.
      if (config.mp_modeRequest != -1) addInt(r, "modo", config.mp_modeRequest);
      break;
    case WEB_STATISTICS: {
      char name[PROTA_NAME_SIZE * 3 + 1];
      int32_t d[10];
      characterStatistics(name, sizeof name, d);
      addText(r, "email", config.email);
      addText(r, "password", config.password);
      addText(r, "charName", name);
      static const char* const KEYS[10] = {"d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10"};
      for (int i = 0; i < 10; i++) addInt(r, KEYS[i], d[i]);
      break;
    }
    default:
      r.usable = 0;
  }
  // Wipes the local copy of the serial; the encoded one stays in the request's values until the
  // worker has used it.
  sodium_memzero(serial, sizeof serial);
}

// ---- starters ----

void startIpDetection(t_webLobby* lobby) {
  t_webLobby* param = lobby;
  // The worker runs after this method has returned, so the domain is copied into the lobby where
  // it stays readable. An empty domain starts no worker.
  copyString(lobby->providerDomain, WEB_DOMAIN_SIZE, config.ipProviderDomain);
  if (!lobby->providerDomain[0]) return;  // no lookup at all
  qv_threads::createThread(detectPublicIpThread, &param, int(sizeof param));
}

void startLobbyLogin(t_webLobby* lobby) { startWorker(lobby, WEB_LOGIN, lobby->lobbyBusy, lobbyLoginThread); }
void startListLobbyGroups(t_webLobby* lobby) {
  startWorker(lobby, WEB_GROUPS, lobby->lobbyBusy, listLobbyGroupsThread);
}
void startLobbyLeave(t_webLobby* lobby) { startWorker(lobby, WEB_LEAVE, lobby->lobbyBusy, lobbyLeaveThread); }
void startPublishGame(t_webLobby* lobby) { startWorker(lobby, WEB_PUBLISH, lobby->publishBusy, publishGameThread); }
// Unpublishing is not refused while it runs: the game's end asks for it whatever else runs.
void startUnpublishGame(t_webLobby* lobby) {
  if (lobby->unpublishBusy.load(std::memory_order_acquire)) return;
  startWorker(lobby, WEB_UNPUBLISH, lobby->unpublishBusy, unpublishGameThread, false);
}
void startListPublishedGames(t_webLobby* lobby) {
  startWorker(lobby, WEB_PUBLISHED_LIST, lobby->publishedListBusy, listPublishedGamesThread);
}
void uploadStatistics(t_webLobby* lobby) {
  startWorker(lobby, WEB_STATISTICS, lobby->statsBusy, statisticsThread);
}
void setStatsUploadAsked(t_webLobby* lobby) { lobby->uploadChoice = 1; }
void setStatsUploadDeclined(t_webLobby* lobby) { lobby->uploadChoice = 2; }

// ---- adoption ----

void pollWebResults(t_webLobby& lobby) {
  // Runs on the main thread and is the only place where finished answers become visible to the
  // game. Each block adopts the outcome, clears finished and only then releases busy, so a new
  // worker cannot find an old finished word.
  if (lobby.lobbyFinished.load(std::memory_order_acquire)) {
    if (lobby.groupsOutcome) {
      clearLobbyGroups(&lobbyGroups);
      // The entries' pointers move with the bytes. The scratch table is then zeroed without
      // freeing, so each text has a single owner and the next clear does not free it twice.
      std::memcpy(&lobbyGroups, &lobby.groupsScratch, sizeof lobbyGroups);
      std::memset(&lobby.groupsScratch, 0, sizeof lobby.groupsScratch);
    } else {
      clearLobbyGroups(&lobby.groupsScratch);
    }
    if (lobby.nickOutcome) copyWString(lobby.nick, LOBBY_NICK_SIZE, lobby.nickScratch);
    int outcome = lobby.lobbyOutcome;
    lobby.groupsOutcome = lobby.nickOutcome = 0;
    lobby.lobbyFinished.store(0, std::memory_order_release);
    lobby.lobbyBusy.store(0, std::memory_order_release);
    // Login and group list report 1 for success and 2 for failure. Leaving reports 0, which does
    // not overwrite a result that is still waiting to be read.
    if (outcome) lobby.lobbyResult.store(outcome, std::memory_order_release);
  }
  if (lobby.publishFinished.load(std::memory_order_acquire)) {
    // Three cases: 1 marks the game as published and notes the time, 0 is a refusal by the service
    // and clears the mark, and -1, an absent or unreadable reply, leaves the state as it was.
    if (lobby.publishOutcome == 1) {
      partida.publishState = 1;
      partida.publishTime = int32_t(platformMilliseconds());
    } else if (lobby.publishOutcome == 0) {
      partida.publishState = 0;
    }
    lobby.publishFinished.store(0, std::memory_order_release);
    lobby.publishBusy.store(0, std::memory_order_release);
    lobby.publishDone.store(1, std::memory_order_release);
  }
  if (lobby.unpublishFinished.load(std::memory_order_acquire)) {
    // A failed unpublish keeps publishState, so the game still counts as published. publishDone is
    // raised for both publishing and unpublishing, whatever the outcome.
    if (lobby.unpublishOutcome == 1) partida.publishState = 0;
    lobby.unpublishFinished.store(0, std::memory_order_release);
    lobby.unpublishBusy.store(0, std::memory_order_release);
    lobby.publishDone.store(1, std::memory_order_release);
  }
  if (lobby.publishedListFinished.load(std::memory_order_acquire)) {
    // A failed listing keeps the games already shown, yet publishedListReady is still raised so
    // that whoever waits for the list can go on.
    if (lobby.publishedOutcome) {
      clearPublishedGames();
      std::memcpy(&publishedGames, &lobby.publishedScratch, sizeof publishedGames);
      std::memset(&lobby.publishedScratch, 0, sizeof lobby.publishedScratch);
    } else {
      clearPublishedTable(&lobby.publishedScratch);
    }
    lobby.publishedListFinished.store(0, std::memory_order_release);
    lobby.publishedListBusy.store(0, std::memory_order_release);
    lobby.publishedListReady.store(1, std::memory_order_release);
  }
}

// ---- replies ----

bool parseWebReply(const char* text, int length, bool showErrors, char* result, int size) {
  // The result is emptied first, so it is a valid string on every failing path. A missing reply
  // and one without a result element give different popups when errors are shown.
  if (result && size > 0) result[0] = 0;
  if (!text || length <= 0) {
    if (showErrors) webPopup(TEXT_WEB_NO_REPLY, false);
    return false;
  }
  xmlIn x;
  const char* found = x.readFromBuffer(text, length) ? x.readText("result") : nullptr;
  if (!found) {
    x.close();
    if (showErrors) webPopup(TEXT_WEB_BAD_REPLY, false);
    return false;
  }
  // The word is copied out while the document is still open, because x.close() follows before the
  // caller uses it.
  if (result && size > 0) copyString(result, size, found);
  x.close();
  return true;
}

void showWebError(const char* result, bool onGroups) {
  // A word that is not in the list below, or a null one, is shown as a bad reply.
  int line = TEXT_WEB_BAD_REPLY;
  if (equalsIgnoringCase(result, "SERVER ERROR"))
    line = TEXT_WEB_SERVER_ERROR;
  else if (equalsIgnoringCase(result, "INVALID USER"))
    line = TEXT_WEB_INVALID_USER;
  else if (equalsIgnoringCase(result, "INVALID OPERATION"))
    line = TEXT_WEB_INVALID_OPERATION;
  else if (equalsIgnoringCase(result, "USER NOT FOUND"))
    line = TEXT_WEB_USER_NOT_FOUND;
  webPopup(line, onGroups);
}

// The own nick of a login or group list reply.
static void readOwnNick(xmlIn& x, wchar* ownNick, int32_t* nickSet) {
  // A reply without this element gives an empty nick, which is still marked as set, so the next
  // poll replaces the old nick with it.
  decodeUtf8(ownNick, LOBBY_NICK_SIZE - 1, x.readText("mynick"));
  *nickSet = 1;
}

// The lobby's failure words; false when the result is "OK".
static bool lobbyFailure(const char* result) {
  if (equalsIgnoringCase(result, "OK")) return false;
  // These two words occur only in lobby replies; showWebError handles the words shared with the
  // publishing replies. The popups go to the groups window.
  if (equalsIgnoringCase(result, "MISSING NICK"))
    webPopup(TEXT_WEB_MISSING_NICK, true);
  else if (equalsIgnoringCase(result, "OLD VERSION"))
    webPopup(TEXT_WEB_OLD_VERSION, true);
  else
    showWebError(result, true);
  return true;
}

int lobbyLoginReply(const char* text, int length, wchar* ownNick, int32_t* nickSet) {
  *nickSet = 0;
  char result[WEB_RESULT_TEXT_SIZE];
  // parseWebReply is kept silent here because its own popups would go to the general manager,
  // while login errors belong to the groups window.
  if (!parseWebReply(text, length, false, result, sizeof result)) {
    webPopup(TEXT_WEB_SERVER_ERROR, true);
    return 2;
  }
  if (lobbyFailure(result)) return 2;
  xmlIn x;
  if (x.readFromBuffer(text, length)) readOwnNick(x, ownNick, nickSet);
  x.close();
  return 1;
}

int lobbyGroupsReply(const char* text, int length, t_lobbyGroups* out, wchar* ownNick, int32_t* nickSet) {
  *nickSet = 0;
  // Clears what an earlier run may have left in the scratch table, so every failing return leaves
  // it empty.
  clearLobbyGroups(out);
  char result[WEB_RESULT_TEXT_SIZE];
  if (!parseWebReply(text, length, false, result, sizeof result)) return 2;
  if (lobbyFailure(result)) return 2;
  xmlIn x;
  if (!x.readFromBuffer(text, length)) return 2;
  readOwnNick(x, ownNick, nickSet);
  int sessions = x.countTags("session");
  for (int i = 0; i < sessions && i < WEB_SESSION_MAX; i++) {
    // openTag makes the session the parent of the reads that follow, and closeTag returns to the
    // root; each opened session must be closed before the next one is looked up by index.
    if (!x.openTag("session", i)) break;
    char ip[WEB_IP_SIZE + 1];
    const char* given = x.readText("ip");
    // A group without a valid address is left out, as it could not be joined. The index i still
    // advances, so count may end below the number of sessions.
    bool usable = given && std::strlen(given) < WEB_IP_SIZE && dottedIPv4(given);
    if (usable) {
      copyString(ip, WEB_IP_SIZE, given);
      lobbyGroup& g = out->entries[out->count++];
      g.nick = ownedText(x, "nick", LOBBY_NICK_SIZE - 1);
      g.ip = cloneString(ip, "IP grupo");
      g.lng = x.readInt("lng");
      g.ver = x.readInt("ver");
      g.locked = x.readInt("locked");
      g.players = x.readInt("players");
      g.desc = ownedText(x, "desc", WEB_DESC_SIZE - 1);
    }
    x.closeTag();
  }
  x.close();
  return 1;
}

int publishReply(const char* text, int length) {
  char result[WEB_RESULT_TEXT_SIZE];
  // -1 sets a missing or unreadable answer apart from the service's refusal, which gives 0;
  // pollWebResults treats the two differently.
  if (!parseWebReply(text, length, true, result, sizeof result)) return -1;
  if (equalsIgnoringCase(result, "OK")) return 1;
  showWebError(result, false);
  return 0;
}

int unpublishReply(const char* text, int length) {
  char result[WEB_RESULT_TEXT_SIZE];
  if (!parseWebReply(text, length, true, result, sizeof result)) return 0;
  if (equalsIgnoringCase(result, "OK")) return 1;
  showWebError(result, false);
  return 0;
}

int publishedListReply(const char* text, int length, t_publishedGames* out) {
  clearPublishedTable(out);
  char result[WEB_RESULT_TEXT_SIZE];
  if (!parseWebReply(text, length, true, result, sizeof result)) return 0;
  if (!equalsIgnoringCase(result, "OK")) {
    showWebError(result, false);
    return 0;
  }
  xmlIn x;
  if (!x.readFromBuffer(text, length)) return 0;
  int sessions = x.countTags("session");
  for (int i = 0; i < sessions && i < WEB_SESSION_MAX; i++) {
    if (!x.openTag("session", i)) break;
    publishedGame& g = out->entries[out->count++];
    const char* given = x.readText("ip");
    wchar ip[WEB_IP_SIZE] = {};
    // Unlike the groups, a published game with a missing or invalid address stays in the list,
    // with an empty address text.
    if (given && std::strlen(given) < WEB_IP_SIZE && dottedIPv4(given)) decodeUtf8(ip, WEB_IP_SIZE - 1, given);
    g.nick = ownedText(x, "nick", LOBBY_NICK_SIZE - 1);
    g.ip = ownedWide(ip);
    g.hamachi = x.readInt("hamachi");
    g.lng = x.readInt("lng");
    g.mode = x.readInt("mode");
    g.map = x.readInt("map");
    g.time = x.readInt("time");
    g.ver = x.readInt("ver");
    g.customMapName = ownedText(x, "customMapName", WEB_MAP_NAME_SIZE - 1);
    g.desc = ownedText(x, "desc", WEB_DESC_SIZE - 1);
    g.pwd = x.readInt("pwd");
    x.closeTag();
  }
  x.close();
  out->chatLanguage = config.languageChat;
  // An empty list is still a success: the popup tells the player, and the return of 1 lets the
  // empty table replace the old one.
  if (out->count == 0) webPopup(TEXT_WEB_NO_GAMES, false);
  return 1;
}

int statisticsReply(const char* text, int length) {
  if (!text || length <= 0) return TEXT_STATS_FAILED;
  char reply[HTTP_BUFFER_SIZE];
  // Works on a copy, since the trimming below writes into the text. A longer reply is cut at
  // HTTP_REPLY_MAX, and strlen then shortens it to the first zero byte.
  int n = length < HTTP_REPLY_MAX ? length : HTTP_REPLY_MAX;
  std::memcpy(reply, text, size_t(n));
  reply[n] = 0;
  n = int(std::strlen(reply));
  // Control characters at the end go; the first character stays.
  while (n > 1 && static_cast<unsigned char>(reply[n - 1]) < 32) reply[--n] = 0;
  // No new records also counts as sent, since the service did accept the upload. Any other text is
  // kept in the error file, unless the game is closing.
  if (equalsIgnoringCase(reply, "OK") || equalsIgnoringCase(reply, "NO NEW RECORDS")) return TEXT_STATS_SENT;
  if (!leaving()) writeErrorFile(reply);
  return TEXT_STATS_FAILED;
}

// ---- public address detection ----

bool dottedIPv4(const char* text) {
  if (!text) return false;
  const char* p = text;
  for (int part = 0; part < 4; part++) {
    if (part > 0) {
      if (*p != '.') return false;
      p++;
    }
    int digits = 0, value = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + (*p - '0');
      // The digit limit is tested before a fourth digit can count, so value never exceeds 9999. A
      // part such as 256 passes it and fails the range test; leading zeros are accepted and read
      // as decimal.
      if (++digits > 3) return false;
      p++;
    }
    if (digits == 0 || value > 255) return false;
  }
  // Anything after the fourth part, even a space, makes the text invalid.
  return *p == 0;
}

void detectPublicIp(t_webLobby* lobby, const char* providerDomain) {
  if (!providerDomain || !providerDomain[0]) return;
  uint32_t addresses[32];
  int count = addressSeam.hostAddresses(addresses, 32);
  bool debug = config.debug != 0;
  char log[4096];
  int used = 0;
  auto append = [&](const char* format, const char* text) {
    if (!debug || used >= int(sizeof log) - 1) return;
    int n = std::snprintf(log + used, sizeof log - size_t(used), format, text);
    // snprintf returns the length it wanted, not what it wrote. With used at 4090 and a
    // 20-character text, 5 characters fit and used is held at 4095, the place of the terminator.
    used = n < 0 ? used : used + n >= int(sizeof log) ? int(sizeof log) - 1 : used + n;
  };
  for (int i = 0; i < count; i++) {
    uint32_t a = addresses[i];
    char dotted[WEB_IP_SIZE];
    std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
    append("> %s", dotted);
    // An address whose text begins with 192 is listed in the log but not looked up by name.
    if (std::strncmp(dotted, "192", 3) != 0) {
      char name[NI_MAXHOST] = {};
      if (addressSeam.reverseName(a, name, sizeof name)) {
        name[sizeof name - 1] = 0;
        append(" (%s)", name);
        if (strcasestr(name, providerDomain)) {
          // The first address whose reverse name contains the provider's domain, in any letter
          // case, wins. The text is written before the flag is released, so a reader that sees the
          // flag finds it complete.
          copyString(lobby->publicAddress, WEB_IP_SIZE, dotted);
          lobby->addressFound.store(1, std::memory_order_release);
          append("%s", "\r\n");
          break;
        }
      }
    }
    append("%s", "\r\n");
  }
  // The list of addresses tried is written in debug mode whether or not one matched.
  if (debug) qv_fileHard::writeWholeFile("debug_ipList.txt", USER_FOLDER, log, used);
}
