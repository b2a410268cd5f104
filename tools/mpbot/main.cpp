// mpbot: a multiplayer host or client without a window, over the game's own code.
//   mpbot --make-save NAME --unique-id ID --slot N   a multiplayer save made with saveGame
//   mpbot --host MAP [--frames N] [--save-at F] [--cut-at F] [--map-id ID] [--mode M] [--teams]
//         [--clients K] [--deaths-at F] [--end-at F] [--select-teams] [--wave-at F] [--beat-wave-at F]
//         [--down-at F] [--ready-at F] [--fell-at F]
//     hosts the map; "seats %d" once a second. F frames after the first client is seated (with
//     --clients, after K are) it saves every client seat ("save states" once a second after),
//     or drops seat 1's connection without a word. --map-id names the map's id (a built-in map's);
//     --mode hosts in that game mode (mp_mode);
//     --teams puts each seated client into team 1 or 2 in turn, as the team selectors would;
//     --deaths-at gives team 2 its tenth death, which ends an arena match (mode 2) for team 1;
//     the end countdown and the rebuild follow as in the game ("rebuilt" once done), and
//     --end-at ends the game for everyone F frames after the clients are seated again.
//     The map's own sais act for the players as they would use them: --select-teams has the host
//     use the blue team selector and each seated client the red and the blue one in turn;
//     --wave-at F strikes the survival gong with the host's body F frames after the clients are
//     seated, --beat-wave-at F takes the wave's creatures (team 1) out of the host's room and
//     --down-at F puts every player down; --ready-at F rings the ready exit's bell, has every
//     client use it, and the host uses it once it is alone ("left the game, SLOT saved" when it
//     leaves with its slot's save).
//     --fell-at F takes the last of seat 1's life, as a blow would.
//     The host writes "banner B" when its own result banner shows, "wave N" when a wave is
//     won, and "seat S fell" and "seat S stands again" as a seat's character goes down and up;
//     its once-a-second line ends with its resident memory ("rss KB").
//     --leave-at F leaves the game F frames after the first client is seated, as "Leave game"
//     does; --ghost-seconds S is how long a seat whose connection is gone waits for its
//     character.
//   mpbot --join ADDRESS --slot N --script FILE [--frames N] [--quit-at F] [--wait-players K]
//         [--lost-after MS]
//     joins with that slot's save, holds the script's keys ("FROM TO KEY" per line: right,
//     left, up, down, space) and writes a line per frame: the room, its own body ("fallen" after
//     it while it lies down) and every other player's replica (id, x, y) as its turnos showed
//     them. The script's frames, the
//     quit and the N frames count from the first frame it plays, or with --wait-players from
//     the first frame it sees K other players (at most 30 seconds later). --lost-after gives up
//     a silent connection after MS milliseconds (the library's own wait is far longer).
//     It writes "team T" when the host's records give its seat a team, "banner B" when a match
//     result shows, "seated in MS ms" when its map is ready the first time (from the start of
//     its connection), "popup TEXT" for every message it is shown, and answers the game-ended
//     message as a player would, a second after it.
// Each runs in the current folder, beside the content, which is its per-user folder too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/render/view.h"
#include "game/rules/base/game_text.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/popups.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/rules/stream/mp_common.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/local_controls.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/map_file.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/sais.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/characters/item_types.h"
#include "game/session/shell/session_hooks.h"

namespace {

constexpr float FRAME_DT = 1.0f / 60.0f;

struct scriptLine {
  int from, to, vk;
};

int keyCode(const char* name) {
  if (!std::strcmp(name, "right")) return 39;
  if (!std::strcmp(name, "left")) return 37;
  if (!std::strcmp(name, "up")) return 38;
  if (!std::strcmp(name, "down")) return 40;
  if (!std::strcmp(name, "space")) return 32;
  return 0;
}

std::vector<scriptLine> readScript(const char* path) {
  std::vector<scriptLine> lines;
  FILE* f = path ? std::fopen(path, "r") : nullptr;
  if (!f) return lines;
  int from, to;
  char key[32];
  while (std::fscanf(f, "%d %d %31s", &from, &to, key) == 3) lines.push_back({from, to, keyCode(key)});
  std::fclose(f);
  return lines;
}

void loadGameData() {
  // No window: the logical screen is declared for the sprites the replicas keep.
  renderView.screenWidth = 1024;
  renderView.screenHeight = 768;
  setView(0, 0, 1024, 768);
  setConfigDefaults(&config);
  loadConfig(&config);
  // The English texts it is shown, for its "popup" lines.
  languageIndex = 1;
  loadDictionaries(1);
  // No image databases: nothing is drawn, and the worlds are built as the tests build them.
  initPartida(&partida);
  screenFade.init();
  registerSounds();
  initItemTypes(&itemTypes);
  initSaiTypes(&saiTypes);
  initBichoTypes(&bichoTypes);
  keepPristineBichoTypes();
  initBichoPool(&bichoPool);
  resolveItemTypeTargets(&itemTypes);
  initQuestTypes(&questTypes);
  initMainMenu(&mainMenu);
  loadSoundList();
  readSaveSlots(&spSaveSlots, 0);
  readSaveSlots(&mpSaveSlots, 1);
  initMpCommon(&gMpCommon);
  gameCore.loaded.store(1);
}

void frameClock() {
  engineClock.dt = FRAME_DT;
  advanceGameClock();
}

void sleepFrame(std::chrono::steady_clock::time_point& next) {
  next += std::chrono::microseconds(16667);
  std::this_thread::sleep_until(next);
}

void hostMap(const char* map, int32_t mapId = -1) {
  gameMode = 1;
  hostedGameKind = 0;
  setPartidaMap(map, mapId >= 0 ? mapId : std::strcmp(map, "data/mapa.dat") == 0 ? MAP_ID_MAIN : 0);
  partida.newCharacter = 1;
  partida.startLevel = 1;
  partida.playerLimit = 8;
  loadGameWorld(&gameCore);
}

int makeSave(const char* name, int32_t uniqueId, int slot) {
  hostMap("data/mapa.dat");
  players.seats[0].playerUniqueId = uniqueId;
  wchar wide[32];
  widen(wide, 32, name);
  wcopy(players.seats[0].protaPtr->head.name, PROTA_NAME_MAX + 1, wide);
  int result = saveGame(slot, 0, 0);
  std::printf("save %s %d in slot %d: %s\n", name, int(uniqueId), slot, result == SAVE_DONE ? "done" : "failed");
  unloadMap();
  return result == SAVE_DONE ? 0 : 1;
}

struct hostOptions {
  int frames = 0, saveAt = -1, cutAt = -1;
  int mode = 0, teams = 0, clients = 1, deathsAt = -1, endAt = -1, mapId = -1;
  int selectTeams = 0, waveAt = -1, beatWaveAt = -1, downAt = -1, readyAt = -1, fellAt = -1;
  int leaveAt = -1, ghostSeconds = 0;
};

// The process's resident memory in KB.
long residentKb() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The body uses the sai of that type name in its own room, as the use key next to it would.
bool useSaiNamed(bicho* body, const char* typeName) {
  if (!body || body->roomIndex < 0 || body->roomIndex >= rooms.count) return false;
  room* r = &rooms.slots[body->roomIndex];
  const int32_t type = findSaiTypeIndex(&saiTypes, typeName);
  for (int i = 0; i < r->sais.count; i++) {
    sai& s = r->sais.sais[i];
    if (s.type != type) continue;
    setCurrentRoom(r);
    useSai(&s, body);
    setCurrentRoom(nullptr);
    return true;
  }
  return false;
}

// The headless host has no picture: its fade stands at once where it is sent.
void settleFade() {
  if (screenFade.target >= 1)
    screenFade.setOpaque();
  else
    screenFade.value = 0;
}

int runHost(const char* map, const hostOptions& o) {
  const int frames = o.frames, saveAt = o.saveAt, cutAt = o.cutAt;
  mp_mode = o.mode;
  hostMap(map, o.mapId);
  localUniqueId = players.seats[0].playerUniqueId;
  if (o.ghostSeconds > 0) gMpServer.ghostMs = uint32_t(o.ghostSeconds) * 1000;
  startServer(&gMpServer);
  gMpServer.state = MP_SERVER_STATE_RUNNING;
  if (!gMpServer.peer) {
    std::printf("cannot host on port %d\n", mpPort());
    return 1;
  }
  std::printf("hosting %s on port %d\n", map, mpPort());
  std::fflush(stdout);
  auto next = std::chrono::steady_clock::now();
  int seatedAt = -1, reseatedAt = -1, rebuilt = 0, matchTeam = 0, shownBanner = -1, wonWaves = 0;
  int readyRung = 0, teamsChosen[PLAYER_MAX] = {};
  bool fallen[PLAYER_MAX] = {};
  for (int f = 0; frames <= 0 || f < frames; f++) {
    frameClock();
    inWorldPass = 1;
    updateWorld();
    inWorldPass = 0;
    if (rebuildWorldRequest) {
      rebuildWorldRequest = 0;
      loadGameWorld(&gameCore);
      std::memset(teamsChosen, 0, sizeof teamsChosen);
      rebuilt = 1;
      std::printf("rebuilt\n");
    }
    settleFade();
    // The host's own view takes its stream, as the view pass would.
    processFrameMessages(&theGameView);
    if (o.teams)
      for (int i = 1; i < players.count; i++) {
        player& seat = players.seats[i];
        if (seat.team != 0 || !seat.protaPtr) continue;
        seat.team = 1 + (i - 1) % 2;
        if (seat.team == 2 && seat.protaPtr->creature) seat.protaPtr->creature->team = 8;
        std::printf("seat %d team %d\n", i, int(seat.team));
      }
    if (o.selectTeams)
      for (int i = 0; i < players.count; i++) {
        player& seat = players.seats[i];
        // Once per seated character of each world build.
        const int key = seat.protaPtr ? seat.protaPtr->id + 1 : 0;
        if (!key || teamsChosen[i] == key) continue;
        teamsChosen[i] = key;
        const char* selector = i % 2 == 0 ? "selector equipo azul" : "selector equipo rojo";
        bool used = useSaiNamed(seat.protaPtr->creature, selector);
        std::printf("seat %d selector %s team %d\n", i, used ? "used" : "missing", int(seat.team));
      }
    if (matchBannerShown != shownBanner) {
      shownBanner = matchBannerShown;
      if (shownBanner >= 0) std::printf("banner %d\n", int(shownBanner));
    }
    if (pvpCounters.survivalWave != wonWaves) {
      wonWaves = pvpCounters.survivalWave;
      std::printf("wave %d\n", int(wonWaves));
    }
    if (seatedAt >= 0 && f - seatedAt == o.waveAt)
      std::printf("gong %s\n", useSaiNamed(bichoOfPlayer(&players.seats[0]), "gong de oleadas") ? "struck" : "missing");
    if (seatedAt >= 0 && f - seatedAt == o.beatWaveAt) {
      room* r = roomOfPlayer(&players.seats[0]);
      int taken = 0;
      for (int i = r ? r->bichos.count - 1 : -1; i >= 0; i--)
        if (r->bichos.bichos[i]->protaId == 0 && r->bichos.bichos[i]->team == 1) {
          freeRoomBicho(&r->bichos, r->bichos.bichos[i]->uniqueId);
          taken++;
        }
      std::printf("wave beaten %d (phase %d, %d to come)\n", taken, int(pvpCounters.survivalPhase),
                  int(pvpCounters.survivalLeft));
    }
    if (seatedAt >= 0 && f - seatedAt == o.downAt) {
      for (int i = 0; i < players.count; i++)
        if (bicho* b = bichoOfPlayer(&players.seats[i])) {
          b->hp = 0;
          b->state = BICHO_FALLEN;
        }
      std::printf("players down\n");
    }
    if (seatedAt >= 0 && f - seatedAt == o.fellAt && players.count >= 2) {
      // A blow that takes the last of the client's life: the world's kill pass lays it down.
      if (bicho* b = bichoOfPlayer(&players.seats[1])) b->hp = 0;
      std::printf("seat 1 struck down\n");
    }
    for (int i = 0; i < players.count && i < PLAYER_MAX; i++) {
      const bicho* b = bichoOfPlayer(&players.seats[i]);
      const bool down = b && b->hp <= 0;
      if (down != fallen[i]) std::printf(down ? "seat %d fell\n" : "seat %d stands again\n", i);
      fallen[i] = down;
    }
    if (seatedAt >= 0 && f - seatedAt == o.readyAt) {
      bicho* own = bichoOfPlayer(&players.seats[0]);
      useSaiNamed(own, "campana de salida");
      for (int i = 1; i < players.count; i++) useSaiNamed(bichoOfPlayer(&players.seats[i]), "campana de salida");
      readyRung = 1;
      std::printf("bell rung\n");
    }
    if (readyRung == 1 && players.count == 1) {
      readyRung = 2;
      useSaiNamed(bichoOfPlayer(&players.seats[0]), "campana de salida");
      std::printf("host at the bell\n");
    }
    if (backToMenuRequest) {
      char saved[64];
      saveSlotFileName(1, config.lastGame, saved, sizeof saved);
      saveHeader h{};
      const bool kept = readSaveFileHeader(saved, 1, &h) == SAVE_IMAGE_OK;
      std::printf("left the game, %s %s\n", saved, kept ? "saved" : "not saved");
      break;
    }
    if (matchResultTeam != matchTeam) {
      matchTeam = matchResultTeam;
      if (matchTeam) std::printf("match won by team %d\n", int(matchTeam));
    }
    if (seatedAt < 0 && players.count >= 1 + o.clients) seatedAt = f;
    if (rebuilt && reseatedAt < 0 && players.count >= 1 + o.clients) reseatedAt = f;
    if (seatedAt >= 0 && f - seatedAt == o.deathsAt && !rebuilt) {
      pvpCounters.team2Deaths = 10;
      std::printf("team 2 deaths 10\n");
    }
    if (reseatedAt >= 0 && f - reseatedAt == o.endAt) {
      sendGameEnded();
      backToMenuRequest = 0;
      std::printf("game ended\n");
    }
    if (seatedAt >= 0 && f - seatedAt == o.leaveAt) {
      std::printf("leaving\n");
      sendGameEnded();
      continue;
    }
    if (seatedAt >= 0 && f - seatedAt == saveAt) {
      for (int i = 1; i < players.count; i++) players.seats[i].saveState = SEAT_SAVE_NOW;
      std::printf("save asked\n");
    }
    if (seatedAt >= 0 && f - seatedAt == cutAt && players.count >= 2) {
      netReset(gMpServer.peer, gMpServer.seatConnection[1]);
      std::printf("cut seat 1\n");
    }
    if (f % 60 == 0) {
      std::printf("frame %d seats %d rss %ld", f, players.count, residentKb());
      if (saveAt >= 0 && seatedAt >= 0 && f - seatedAt > saveAt) {
        std::printf(" save states");
        for (int i = 1; i < players.count; i++) std::printf(" %d", int(players.seats[i].saveState));
      }
      std::printf("\n");
      std::fflush(stdout);
    }
    sleepFrame(next);
  }
  std::printf("end seats %d dropped %d\n", players.count, gMpServer.droppedMessages);
  stopServer(&gMpServer);
  return 0;
}

constexpr int WAIT_FRAMES_MAX = 1800;

int otherPlayersShown() {
  int n = 0;
  for (int i = 0; i < theRoomDisplay.bichos.count; i++) {
    const bichoClient& b = theRoomDisplay.bichos.records[i];
    if (b.playerId != 0 && &b != localReplica) n++;
  }
  return n;
}

int runJoin(const char* address, int slot, const char* scriptPath, int frames, int quitAt, int waitPlayers,
            int lostAfterMs) {
  gameMode = 2;
  config.lastGame = slot;
  initClientWorld(&gameCore);
  localUniqueId = mpSaveSlots.slots[slot].uniqueId;
  resetInput(&gameControls);
  std::vector<scriptLine> script = readScript(scriptPath);
  clientConnectTo(&gMpClient, address, 1);
  gMpClient.joinWord = 1;
  gMpClient.keepTrying = 1;
  auto next = std::chrono::steady_clock::now();
  int lastState = -1;
  // The script's clock: -1 until the bot plays (and sees the players it waits for).
  int clock = -1, waited = 0;
  netConnection timedConnection = 0;
  int shownTeam = 0, shownBanner = -1, endedFor = 0;
  const auto started = std::chrono::steady_clock::now();
  bool seated = false;
  int shownPopups = 0, shownAction = -1;
  for (int f = 0; clock < frames; f++) {
    if (clock < 0 && gMpClient.state == MP_CLIENT_STATE_PLAYING &&
        (otherPlayersShown() >= waitPlayers || ++waited > WAIT_FRAMES_MAX))
      clock = 0;
    frameClock();
    inViewPass = 1;
    std::memset(&inputState, 0, sizeof inputState);
    for (const scriptLine& s : script)
      if (s.vk && clock >= s.from && clock < s.to) {
        inputState.held[KEY_VK + s.vk] = 1;
        if (clock == s.from) inputState.pressed[KEY_VK + s.vk] = 1;
      }
    curRoomGrid = &theRoomDisplay.terrain;
    clientTick();
    if (!gMpClient.connected) break;
    if (lostAfterMs > 0 && gMpClient.connection && gMpClient.connection != timedConnection) {
      timedConnection = gMpClient.connection;
      netSetTimeouts(gMpClient.peer, timedConnection, uint32_t(lostAfterMs) / 4, uint32_t(lostAfterMs));
    }
    // A map's intro dialog would hold the bot's input: it reads nothing and closes it.
    if (introDialogFlag && theGameView.hud.dialogState) {
      theGameView.hud.dialogState = 0;
      introDialogFlag = 0;
      std::printf("intro closed\n");
    }
    processFrameMessages(&theGameView);
    updateViewControls(&theGameView);
    if (ownMpRecord) wcopy(ownMpRecord->name, MP_NAME_UNITS, theGameView.playerName);
    sendInputMessage(&theGameView);
    if (clock >= 0 && clock == quitAt) clientSendId(MPID_QUIT_REQUEST);
    clientFlush();
    updateRoomCreatures(&theRoomDisplay);
    curRoomGrid = nullptr;
    inViewPass = 0;
    if (gMpClient.state != lastState) {
      std::printf("state %d\n", gMpClient.state);
      lastState = gMpClient.state;
    }
    if (!seated && (gMpClient.state == MP_CLIENT_STATE_MAP_READY || gMpClient.state == MP_CLIENT_STATE_PLAYING)) {
      seated = true;
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      std::printf("seated in %d ms\n", int(ms.count()));
    }
    const int topAction = topPopupAction(&popupManager);
    if (popupManager.count != shownPopups || topAction != shownAction) {
      shownPopups = popupManager.count;
      shownAction = topAction;
      const wchar* topText = popupManager.count > 0 ? popupManager.records[popupManager.count - 1].text : nullptr;
      char text[256];
      narrow(text, sizeof text, topText ? topText : u"");
      if (popupManager.count > 0) std::printf("popup %s\n", text);
    }
    if (ownMpRecord && ownMpRecord->team != shownTeam) {
      shownTeam = ownMpRecord->team;
      std::printf("team %d\n", int(shownTeam));
    }
    if (matchBannerShown != shownBanner) {
      shownBanner = matchBannerShown;
      if (shownBanner >= 0) std::printf("banner %d\n", int(shownBanner));
    }
    // The game-ended message is read for a second, then answered.
    endedFor = topPopupAction(&popupManager) == MP_POPUP_GAME_ENDED ? endedFor + 1 : 0;
    if (endedFor == 60) {
      closeAllPopups(&popupManager);
      popupManager.results[MP_POPUP_GAME_ENDED] = POPUP_OK;
      std::printf("game ended answered\n");
    }
    std::printf("%d room %d %d %d", f, theRoomDisplay.x, theRoomDisplay.y, theRoomDisplay.z);
    if (localReplica)
      std::printf(" body %d %d%s", int(localReplica->x), int(localReplica->y),
                  localReplica->state == BICHO_FALLEN || localReplica->state == 122 ? " fallen" : "");
    for (int i = 0; i < theRoomDisplay.bichos.count; i++) {
      const bichoClient& b = theRoomDisplay.bichos.records[i];
      if (b.playerId != 0 && &b != localReplica) std::printf(" player %d %d %d", b.playerId, int(b.x), int(b.y));
    }
    std::printf("\n");
    if (backToMenuRequest) {
      std::printf("left the game\n");
      break;
    }
    if (clock >= 0) clock++;
    // Never joined at all: the bot gives up.
    if (clock < 0 && f > 2 * WAIT_FRAMES_MAX) break;
    sleepFrame(next);
  }
  std::fflush(stdout);
  clientDisconnect(&gMpClient);
  return 0;
}

const char* argOf(int argc, char** argv, const char* name) {
  for (int i = 1; i + 1 < argc; i++)
    if (!std::strcmp(argv[i], name)) return argv[i + 1];
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  installSessionHooks();
  setenv("MORVAK_HEADLESS", "1", 0);
  const char* make = argOf(argc, argv, "--make-save");
  const char* host = argOf(argc, argv, "--host");
  const char* join = argOf(argc, argv, "--join");
  const char* slotText = argOf(argc, argv, "--slot");
  const char* framesText = argOf(argc, argv, "--frames");
  const char* quitText = argOf(argc, argv, "--quit-at");
  const char* waitText = argOf(argc, argv, "--wait-players");
  const char* saveText = argOf(argc, argv, "--save-at");
  const char* cutText = argOf(argc, argv, "--cut-at");
  const char* lostText = argOf(argc, argv, "--lost-after");
  const int slot = slotText ? std::atoi(slotText) : 0;
  const int frames = framesText ? std::atoi(framesText) : 0;
  if ((!make && !host && !join) || slot < 0 || slot >= SAVE_SLOT_COUNT) {
    std::fprintf(stderr,
                 "usage: mpbot --make-save NAME --unique-id ID --slot N |\n"
                 "       mpbot --host MAP [--frames N] [--save-at F] [--cut-at F] [--map-id ID] [--mode M] [--teams]\n"
                 "             [--clients K] [--deaths-at F] [--end-at F] [--select-teams] [--wave-at F]\n"
                 "             [--beat-wave-at F] [--down-at F] [--ready-at F] [--fell-at F] [--leave-at F]\n"
                 "             [--ghost-seconds S] |\n"
                 "       mpbot --join ADDRESS --slot N --script FILE [--frames N] [--quit-at F] [--wait-players K]\n"
                 "             [--lost-after MS]\n");
    return 2;
  }
  loadGameData();
  if (make) {
    const char* id = argOf(argc, argv, "--unique-id");
    return makeSave(make, id ? std::atoi(id) : 1, slot);
  }
  if (host) {
    hostOptions o;
    o.frames = frames;
    if (saveText) o.saveAt = std::atoi(saveText);
    if (cutText) o.cutAt = std::atoi(cutText);
    if (const char* t = argOf(argc, argv, "--mode")) o.mode = std::atoi(t);
    if (const char* t = argOf(argc, argv, "--map-id")) o.mapId = std::atoi(t);
    if (const char* t = argOf(argc, argv, "--clients")) o.clients = std::max(1, std::atoi(t));
    if (const char* t = argOf(argc, argv, "--deaths-at")) o.deathsAt = std::atoi(t);
    if (const char* t = argOf(argc, argv, "--end-at")) o.endAt = std::atoi(t);
    if (const char* t = argOf(argc, argv, "--wave-at")) o.waveAt = std::atoi(t);
    if (const char* t = argOf(argc, argv, "--beat-wave-at")) o.beatWaveAt = std::atoi(t);
    if (const char* t = argOf(argc, argv, "--down-at")) o.downAt = std::atoi(t);
    if (const char* t = argOf(argc, argv, "--ready-at")) o.readyAt = std::atoi(t);
    if (const char* t = argOf(argc, argv, "--fell-at")) o.fellAt = std::atoi(t);
    if (const char* t = argOf(argc, argv, "--leave-at")) o.leaveAt = std::atoi(t);
    if (const char* t = argOf(argc, argv, "--ghost-seconds")) o.ghostSeconds = std::atoi(t);
    for (int i = 1; i < argc; i++) {
      o.teams |= !std::strcmp(argv[i], "--teams");
      o.selectTeams |= !std::strcmp(argv[i], "--select-teams");
    }
    return runHost(host, o);
  }
  return runJoin(join, slot, argOf(argc, argv, "--script"), frames > 0 ? frames : 600,
                 quitText ? std::atoi(quitText) : -1, waitText ? std::atoi(waitText) : 0,
                 lostText ? std::atoi(lostText) : 0);
}
