// The web service's replies: the first byte picks the reader (login, group list, published
// list, publish, unpublish, statistics), the rest is the reply as the worker holds it.
#include <cstring>
#include <string>

#include "game/rules/characters/save_slots.h"
#include "game/session/multiplayer/web_lobby.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Hands one reply text to one of six readers and reports whether it was taken. webReply puts this
// empty function in place of webPopup while a reader runs and restores the saved one before
// returning. The group and game lists are static and are emptied after each reply, so nothing
// carries over to the next. webSeeds builds its inputs through add in the same layout, reader byte
// first.
void noPopup(int, bool) {}

fuzzOutcome webReply(const uint8_t* data, size_t size) {
  if (size < 1) return FUZZ_REFUSED;
  void (*saved)(int, bool) = webPopup;
  webPopup = noPopup;
  const char* text = reinterpret_cast<const char*>(data + 1);
  int length = int(size - 1);
  // The workers hand over a terminated copy.
  std::string reply(text, size_t(length));
  // The input itself has no terminating zero, so readers get the copy, which must live until the
  // switch ends. The length still counts zeros inside the reply.
  text = reply.c_str();
  bool taken = false;
  wchar nick[LOBBY_NICK_SIZE] = {};
  int32_t nickSet = 0;
  // The remainder gives every byte value a reader: 8 picks case 2, the published list. A new case
  // needs a larger divisor.
  switch (data[0] % 6) {
    case 0: taken = lobbyLoginReply(text, length, nick, &nickSet) == 1; break;
    case 1: {
      static t_lobbyGroups groups;
      taken = lobbyGroupsReply(text, length, &groups, nick, &nickSet) == 1;
      clearLobbyGroups(&groups);
      break;
    }
    case 2: {
      static t_publishedGames games;
      taken = publishedListReply(text, length, &games) == 1;
      // The pages read the four texts of every listed game without looking.
      for (int i = 0; i < games.count; i++) {
        const publishedGame& g = games.entries[i];
        if (!g.nick || !g.ip || !g.customMapName || !g.desc) {
          // No fatal error was raised here, so the text the harness prints is set by hand.
          fuzzLastError = "a published game's text is null";
          std::memcpy(&publishedGames, &games, sizeof games);
          std::memset(&games, 0, sizeof games);
          clearPublishedGames();
          webPopup = saved;
          return FUZZ_FATAL_FROM_PEER;
        }
      }
      // clearPublishedGames takes no argument, so the list is moved into the global first. Zeroing
      // the local one leaves each text with a single owner.
      std::memcpy(&publishedGames, &games, sizeof games);
      std::memset(&games, 0, sizeof games);
      clearPublishedGames();
      break;
    }
    case 3: taken = publishReply(text, length) == 1; break;
    case 4: taken = unpublishReply(text, length) == 1; break;
    case 5: taken = statisticsReply(text, length) == TEXT_STATS_SENT; break;
  }
  webPopup = saved;
  return taken ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

// The reader number must match its case in webReply.
void add(std::vector<fuzzBytes>& out, uint8_t reader, const std::string& reply) {
  fuzzBytes b(1, reader);
  b.insert(b.end(), reply.begin(), reply.end());
  out.push_back(b);
}

// The stand-in service's replies.
void webSeeds(std::vector<fuzzBytes>& out) {
  add(out, 0, "<reply><result>OK</result><mynick>Annie</mynick></reply>");
  add(out, 1,
      "<reply><result>OK</result><mynick>Annie</mynick><session><nick>Seeded</nick><ip>10.9.8.7</ip><lng>3</lng>"
      "<ver>15006</ver><locked>0</locked><players>2</players><desc>hello</desc></session></reply>");
  add(out, 2,
      "<reply><result>OK</result><session><nick>G1</nick><ip>10.0.0.5</ip><hamachi>0</hamachi><lng>2</lng>"
      "<mode>1</mode><map>3</map><time>5</time><ver>15006</ver><customMapName>The valley</customMapName>"
      "<desc>Come &amp; play</desc><pwd>0</pwd></session></reply>");
  add(out, 3, "<reply><result>OK</result></reply>");
  add(out, 4, "<reply><result>ok</result></reply>");
  add(out, 5, "NO NEW RECORDS\r\n");
}

}  // namespace

FUZZ_PEER_ENTRY(web_reply, webReply, webSeeds);
