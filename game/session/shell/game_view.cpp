// The game view: frame messages from the world (or the host), the input message back, the
// camera and the in-game screen.
#include "game/session/shell/game_view.h"

#include "game/session/menus/credits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "engine/core/alloc.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/utils.h"
#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_types.h"
#include "engine/text/wtext.h"
#include "engine/render/font.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/characters/item.h"
#include "game/session/editors/editor.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/bicho_draw.h"
#include "game/view/presentation/humanoid_draw.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/view/room/room_items.h"
#include "game/rules/world/world_map.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/rules/base/game_state.h"
#include "game/view/base/view_state.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/session/shell/local_controls.h"
#include "game/rules/characters/players.h"
#include "game/session/hud/dialog_box.h"
#include "game/session/hud/hud_services.h"
#include "game/session/hud/hud_panels.h"
#include "game/session/hud/hud_status_bar.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/popups.h"
#include "game/session/multiplayer/groups.h"
#include "game/rules/world/room_edit.h"
#include "game/view/room/platforms.h"

gameView theGameView;
uint32_t zoomActive = 0;
uint32_t mapScreenOpen = 0;
uint32_t mapScreenState = 0;
uint32_t viewMenuOpen = 0;
uint32_t viewCanAct = 1;

constexpr float ZOOM_WIDTH = 756, ZOOM_HEIGHT = 372;
constexpr float CAMERA_RATE = 12, CAMERA_SNAP = 0.01f;
// Field of the named sound table that a message in the refusal colour buzzes with.
constexpr int SOUND_FIELD_BUZZ = 22;
// The common line the chat help names.
constexpr int TEXT_CHAT_HELP = 743;
constexpr int DECO_IMAGE_WORLD_LOADING = 226;
constexpr float MENU_BAND_HEIGHT = 70, MENU_BAND_DARK = 0.15f;

// Counts the views begun: the view log says again, in each game, what it draws first.
static int viewLogGame = 0;

// initGameView clears the whole view, the shown frame and the view link (its bases) with it.
static_assert(std::is_trivially_copyable_v<gameView>);

void initGameView(gameView* view) {
  viewLogGame++;
  std::memset(view, 0, sizeof(*view));
  initHudState(&view->hud);
  chatOpen = 0;
  chatTimer = 0;
  hudFade = 1;
  view->creditsSet = -1;
  clearCompactItemList(&view->items);
  initStaticAlphas(&view->light);
  view->camW = ROOM_VIEW_WIDTH;
  view->camH = ROOM_VIEW_HEIGHT;
  initMapScreen(&view->mapScreen);
  view->markedRoomX = view->markedRoomY = -1;
  if (gameMode != 0) {
    wchar help[256];
    wformat(help, 256, languageIndex == 0 ? u"/dado -> %ls" : u"/dice -> %ls", gameText(DICTIO_COMMON, TEXT_CHAT_HELP));
    wrapTextLines(view, help, 0xFFFF00);
  }
}

void freeGameView(gameView* view) {
  for (wchar*& note : view->mapNotes) {
    if (note) pfree2(note, 0x2105);
    note = nullptr;
  }
}

void wrapTextLines(gameView* view, const wchar* text, uint32_t colour) {
  hudState& hud = view->hud;
  hud.logTimer = 0;
  constexpr int SPLIT_LINES = 16;
  static wchar lines[SPLIT_LINES * MESSAGE_LOG_CHARS];
  std::memset(lines, 0, sizeof lines);
  resetMainFont();
  int n = mainFont.drawTextBoxSimple(text, 220 + float(hud.gap), lines, SPLIT_LINES, MESSAGE_LOG_CHARS);
  if (n < 0) n = 0;
  if (n > SPLIT_LINES) n = SPLIT_LINES;
  for (int i = 0; i < hud.logCount; i++) hud.logNewLine[i] = 0;
  for (int i = 0; i < n; i++) {
    const wchar* line = lines + i * MESSAGE_LOG_CHARS;
    if (line[0] == 0) continue;
    if (hud.logCount >= MESSAGE_LOG_LINES) {
      std::memmove(hud.logLines[0], hud.logLines[1], sizeof(hud.logLines[0]) * (MESSAGE_LOG_LINES - 1));
      std::memmove(hud.logColours, hud.logColours + 1, sizeof(hud.logColours[0]) * (MESSAGE_LOG_LINES - 1));
      std::memmove(hud.logNewLine, hud.logNewLine + 1, sizeof(hud.logNewLine[0]) * (MESSAGE_LOG_LINES - 1));
      hud.logCount = MESSAGE_LOG_LINES - 1;
    }
    wcopy(hud.logLines[hud.logCount], MESSAGE_LOG_CHARS, line);
    hud.logColours[hud.logCount] = colour;
    hud.logNewLine[hud.logCount] = 1;
    hud.logCount++;
  }
}

// The zoom window of 756 x 372 around a centre, moved (not resized) into the room picture.
static void zoomWindow(float cx, float cy, float* x, float* y) {
  *x = cx - ZOOM_WIDTH / 2;
  *y = cy - ZOOM_HEIGHT / 2;
  if (*x < 0) *x = 0;
  if (*x + ZOOM_WIDTH > ROOM_VIEW_WIDTH) *x = ROOM_VIEW_WIDTH - ZOOM_WIDTH;
  if (*x < 0) *x = 0;
  if (*y < 0) *y = 0;
  if (*y + ZOOM_HEIGHT > ROOM_VIEW_HEIGHT) *y = ROOM_VIEW_HEIGHT - ZOOM_HEIGHT;
  if (*y < 0) *y = 0;
}

static void storeMouse(gameView* view) {
  mapMouseToView(inputState);
  view->mouseX = inputState.mouse.x;
  view->mouseY = inputState.mouse.y;
}

// The room the display shows; false while no room is displayed.
static bool displayedRoom(int* x, int* y, int* z) {
  *x = theRoomDisplay.x;
  *y = theRoomDisplay.y;
  *z = theRoomDisplay.z;
  return theRoomDisplay.valid != 0;
}

// Any awake creature of movement kind 31 (a boss) keeps the camera on the whole room.
static bool awakeBossInRoom() {
  bichoClientList* list = &theRoomDisplay.bichos;
  if (!list->records) return false;
  for (int i = 0; i < list->count; i++) {
    const bichoClient& c = list->records[i];
    if (c.type && c.type->moveType == 31 && c.state != 119) return true;
  }
  return false;
}

void setWorldView(gameView* view, int dx, int dy, int zoomAllowed) {
  zoomActive = 0;
  float margin = gEditor.running ? 0 : 64;
  if (smallScreen || gEditor.running) {
    setScaledViewport(float(dx + 8), margin + float(dy), ROOM_VIEW_WIDTH - float(dx), ROOM_VIEW_HEIGHT - float(dy));
    setView(view->shakeX, view->shakeY, ROOM_VIEW_WIDTH, ROOM_VIEW_HEIGHT);
    storeMouse(view);
    return;
  }
  float scale = config.panelScale;
  int windowW = renderView.screenWidth, windowH = renderView.screenHeight;
  int panel = int(scale * 64);
  int h = int(float(windowH - panel) - scale * 209);
  int w = int(float(h) * 2.2f);
  if (w > windowW) w = windowW;
  int x = int(float(windowW - w) * 0.5f);
  if (!config.fitRatio) {
    x = 0;
    w = windowW;
  }
  if (config.debug) {
    x = 200;
    w = windowW - 200;
    dx = 0;
  }
  setViewport(x + dx, panel + dy, w, h);
  setView(view->shakeX, view->shakeY, ROOM_VIEW_WIDTH, ROOM_VIEW_HEIGHT);
  int rx, ry, rz;
  bool shown = displayedRoom(&rx, &ry, &rz);
  bool story = shown && gameMode == 0;
  if (story && rz == 2 && rx < 3 && ry == 1) zoomAllowed = 0;
  if (story && rx == 1 && ry == 0 && rz == 2) {
    storeMouse(view);
    return;
  }
  float zx = 0, zy = 0;
  if (zoomAllowed) {
    float cx = 500, cy = 250;
    if (view->stateReceived && localReplica) {
      cx = float(floatToIntClamped(localReplica->x, INT32_MIN, INT32_MAX));
      cy = float(floatToIntClamped(localReplica->y, INT32_MIN, INT32_MAX));
    }
    if (story && rx == 3 && ry == 0 && rz == 2) {
      cx = 500;
      cy = 300;
    }
    zoomWindow(cx, cy, &zx, &zy);
  }
  bool zoom = zoomAllowed && view->zoomToggle;
  if (view->zoomBlock) zoom = false;
  if (story && rx == 12 && ry == 9 && rz == 2) zoom = false;
  if (story && rx == 3 && ry == 0 && rz == 2) zoom = zoomAllowed != 0;
  if (theWorldMap.worldLoading) zoom = false;
  if (awakeBossInRoom()) zoom = false;
  zoomActive = zoom;
  if (zoom) {
    if (view->roomChanged) {
      view->camX = zx;
      view->camY = zy;
      view->camW = ZOOM_WIDTH;
      view->camH = ZOOM_HEIGHT;
    } else {
      view->camX = approach(view->camX, zx, CAMERA_RATE, CAMERA_SNAP);
      view->camY = approach(view->camY, zy, CAMERA_RATE, CAMERA_SNAP);
      view->camW = approach(view->camW, ZOOM_WIDTH, CAMERA_RATE, CAMERA_SNAP);
      view->camH = approach(view->camH, ZOOM_HEIGHT, CAMERA_RATE, CAMERA_SNAP);
    }
  } else {
    view->camX = approach(view->camX, 0, CAMERA_RATE, CAMERA_SNAP);
    view->camY = approach(view->camY, 0, CAMERA_RATE, CAMERA_SNAP);
    view->camW = approach(view->camW, ROOM_VIEW_WIDTH, CAMERA_RATE, CAMERA_SNAP);
    view->camH = approach(view->camH, ROOM_VIEW_HEIGHT, CAMERA_RATE, CAMERA_SNAP);
  }
  setView(view->camX + view->shakeX, view->camY + view->shakeY, view->camW, view->camH);
  storeMouse(view);
}

// A frame of our own world that is out of step is dumped; a peer's is dropped.
static void badFrame(gameView* view) {
  syncBuffer* b = &view->frame;
  if (!b->peerMode) dumpSyncBuffer(b);
  b->failed = 1;
}

// One HUD event record (after its id 20): 21, short line, byte source, 'E'. It asks the dialog
// box to start that line.
static void readHudEvents(gameView* view) {
  syncBuffer* b = &view->frame;
  int sub = syncGetByte(b);
  int32_t line = int16_t(syncGetShort(b));
  int source = syncGetByte(b);
  bool ended = syncExpectEnd(b);
  if (b->failed) return;
  if (sub != 21 || !ended) {
    badFrame(view);
    return;
  }
  hudState& hud = view->hud;
  hud.dialogState = 1;
  hud.dialogLine = line;
  hud.dialogSource = source;
  hud.dialogLineCopy = line;
}

static void emptyFrame(gameView* view) {
  view->frame.cursor = 0;
  view->frame.data[0] = 0;
}

int processFrameMessages(gameView* view) {
  syncBuffer* b = &view->frame;
  if (b->data[0] == 0) return 0;
  // A frame from a peer keeps its received length; the world's own is read to its end mark.
  if (b->peerMode) {
    int limit = b->limit;
    syncReceiveInPlace(b, limit);
  } else {
    resetSyncBuffer(b);
  }
  int full = syncGetByte(b);
  if (gameMode != 0) {
    if (full == 0) {
      int x = int8_t(syncGetByte(b)), y = int8_t(syncGetByte(b)), z = int8_t(syncGetByte(b));
      int rx, ry, rz;
      if (displayedRoom(&rx, &ry, &rz) && (x != rx || y != ry || z != rz)) {
        emptyFrame(view);
        return 0;
      }
    }
    uint32_t counter = syncGetInt(b);
    view->roomChanged = 0;
    if (counter != view->lastFrameCounter) {
      view->lastFrameCounter = counter;
      view->roomChanged = 1;
    }
  }
  while (!b->failed && b->cursor < b->limit && b->data[b->cursor] != 0) {
    const int partStart = b->cursor;
    int id = syncGetByte(b);
    if (b->failed) break;
    switch (id) {
      case '#': readMpGlobalBlock(mpPlayerRecords); break;
      case 2:
        if (!downloadRoomDisplay(theRoomDisplay)) {
          // A client waiting for the new room whole, or a dropped peer update: the rest of
          // the frame belongs to the room it did not take.
          emptyFrame(view);
          b->peerMode = 0;
          b->failed = 0;
          return 0;
        }
        break;
      case 5:
        readPlayerStateMsg(&view->controller);
        view->stateReceived = 1;
        // The room update comes first: on a world's first frame, or after a switch of
        // character, the replica list was read before the character's id was known.
        if (!localReplica || localReplica->playerId != view->controller.protaId) {
          localReplica = findClientBichoOfPlayer(&theRoomDisplay.bichos, view->controller.protaId);
          view->controller.localReplica = localReplica;
        }
        break;
      case 20: readHudEvents(view); break;
      case STREAM_LIFTS: readPlatforms(&theRoomDisplay.platforms); break;
      case 37: {
        int sound = int32_t(syncGetInt(b));
        // Ids outside the registry come from nowhere we know: nothing plays.
        if (!b->failed && sound > 0 && sound < gameSound.soundCount) playSoundAt(sound, 0, 0, 0, 0);
        break;
      }
      case 13:
        view->creditsSet = syncGetByte(b);
        startCredits(&creditsScreen, view->creditsSet);
        break;
      case 31: {
        wchar text[512];
        syncGetWString(b, text, 512);
        uint32_t colour = syncGetInt(b);
        if (!syncExpectEnd(b)) {
          badFrame(view);
          break;
        }
        wrapTextLines(view, text, colour);
        if (colour == BUZZ_COLOUR) playSound(gameSound.named[SOUND_FIELD_BUZZ], 1.0f, 0, 0, 0);
        break;
      }
      case 34: {
        int notice = syncGetByte(b);
        if (!syncExpectEnd(b)) {
          badFrame(view);
          break;
        }
        // The queue is full: later announcements are dropped. A new one restarts the banner.
        hudState& hud = view->hud;
        if (hud.bannerCount < BANNER_QUEUE_MAX) hud.bannerQueue[hud.bannerCount++] = notice;
        hud.bannerState = 1;
        if (std::getenv("MORVAK_VIEW_LOG")) {
          char line[32];
          std::snprintf(line, sizeof line, "banner %d", notice);
          logMisc.writeLine(line, "log_view.txt", USER_FOLDER);
        }
        break;
      }
      case 40: {
        view->zoomBlock = syncGetByte(b);
        if (!syncExpectEnd(b)) badFrame(view);
        break;
      }
      case 32:
        view->message32[0] = syncGetByte(b);
        view->message32[1] = syncGetByte(b);
        break;
      default:
        badFrame(view);
        break;
    }
    if (streamPartHook && !b->failed) streamPartHook(id, b->cursor - partStart);
  }
  bool failed = b->failed != 0;
  if (failed) logDropped("log_stream.txt", USER_FOLDER, "dropped a bad frame message");
  emptyFrame(view);
  b->peerMode = 0;
  b->failed = 0;
  return failed ? 0 : full;
}


void drawCursor(gameView*, int kind, float, float) {
  setViewport(0, 0, renderView.screenWidth, renderView.screenHeight);
  setView(0, 0, float(renderView.screenWidth), float(renderView.screenHeight));
  int image = kind == 0 ? 18 : kind + 54;
  if (!miscImages || !miscImages->getImage(image)) return;
  t_sprite s;
  s.init();
  s.setImage(miscImages, image);
  if (kind != 0) s.setAlign(2, 2);
  s.setPos(float(inputState.rawMouse.x), float(inputState.rawMouse.y));
  putSprite(s);
}

void drawCursor() {
  if (mouseShowTimer > 0) drawCursor(&theGameView, 0, 0, 0);
}

// The server's requests to the menus, each taken only while no menu page is open: the shop
// (8) with its header bytes, the spells page by its hot key (17), the edition page (16).
static void takeMenuRequest(gameView* view) {
  playerController& c = view->controller;
  if (c.menuRequest == 0 || isMenuOpen(&view->menu)) return;
  t_menig* m = &view->menu;
  switch (c.menuRequest) {
    case 8:
    case 16:
      menigOpen(m, 20, 20);
      m->mode = MENIG_IN_GAME;
      if (c.menuRequest == 8) {
        m->header[0] = c.menuRequestBytes[0];
        m->header[1] = c.menuRequestBytes[1] == 1;
        m->header[2] = c.menuRequestBytes[1] == 2;
      }
      menigClosePage(m);
      menigOpenPage(m, c.menuRequest == 8 ? 515 : 530);
      break;
    case 17: gameControls.pageKeys[2] = 1; break;
    default: break;
  }
  c.menuRequest = 0;
}

void updateViewControls(gameView* view) {
  roomLight = &view->light;
  viewCanAct = view->controller.canAct != 0;
  hudState& hud = view->hud;
  selectQuickSlot(&hud);
  updateControls(&gameControls, uint32_t(hud.pickerCategory));
  updatePlayerController(&view->controller);
  if (config.backF1 && view->command.command != 0) hud.pickerCategory = 0;
  takeMenuRequest(view);
  // While the dialog box shows a line the zoom and the menus wait.
  if (gameControls.zoomKey && hud.dialogState == 0) view->zoomToggle ^= 1;
  if (hud.dialogState == 0 && !view->mapScreen.open) {
    // The view's stack, opened at (20, 20), in game.
    view->menu.mode = MENIG_IN_GAME;
    view->menu.openA = view->menu.openB = 20;
    menigUpdate(&view->menu);
    view->menu.mode = MENIG_IN_GAME;
  }
  if (gameMode != 0) updateChatInput(&hud);
  updateMapScreen(&view->mapScreen);
  viewMenuOpen = isMenuOpen(&view->menu) ? 1 : 0;
  // While a page is open the HUD's hovered entry follows what the pages point at.
  if (viewMenuOpen) view->hud.hoveredEntry = view->menu.exportedSelection;
}

void drawTextPlate(const wchar* text, float x, float y) {
  if (miscImages && miscImages->getImage(140)) {
    t_sprite s;
    s.init();
    s.setImage(miscImages, 140);
    s.setPos(x, y);
    putSprite(s);
  }
  resetMainFont();
  mainFont.setColor(0x000000);
  mainFont.setAlignX(2);
  mainFont.setAlignY(2);
  mainFont.drawText(text, x + 9, y + 9);
  resetMainFont();
}

void sendInputMessage(gameView* view) {
  syncBuffer* b = &view->frame;
  resetSyncBuffer(b);
  // A command travels with the body's state, so the world applies it where the view stands.
  if (view->command.command != 0) localProta.protaDirty = 1;
  if (gameMode != 0) syncPutInt(b, view->lastFrameCounter);
  int wrote = 0;
  if (gameMode == 2 && ownMpRecord) wrote |= writeMpPlayerRecord(*ownMpRecord) ? 1 : 0;
  wrote |= writePlayerInputMsg(&view->controller);
  // Seat 0's buffer also carries the state stream out: an idle view leaves no message behind.
  syncBuffer* seatInput = gameMode != 2 && players.count > 0 ? &players.seats[0].stream : nullptr;
  if (!wrote) {
    if (seatInput) {
      seatInput->cursor = 0;
      seatInput->data[0] = 0;
    }
    emptyFrame(view);
    return;
  }
  syncPutMark(b, 0);
  const int length = b->cursor;
  view->frameLength = uint32_t(length);
  if (gameMode == 2) {
    clientSendTurno(b->data, length);
  } else if (seatInput) {
    // The world finds the message in the first seat's buffer at its next pass.
    std::memcpy(seatInput->data, b->data, size_t(length));
    seatInput->cursor = 0;
    seatInput->limit = length;
    seatInput->peerMode = 0;
    seatInput->failed = 0;
  }
  emptyFrame(view);
}

// With MORVAK_VIEW_LOG set, "log_view.txt" gets a line whenever the room shown, the local
// body's place or state, the room picture's viewport and camera, the creatures and the flying
// items drawn (type name and place) or the status bar's own bars change: what a screenshot of
// the program must show, and where. The placement is taken where the room picture is placed, the status bar once
// the HUD has drawn it.
static bool viewLogWanted() {
  static const bool wanted = std::getenv("MORVAK_VIEW_LOG") != nullptr;
  return wanted;
}
static char viewPlacementLine[1024];

static void logViewPlacement(const gameView* view) {
  drawnCreatures drawn = drawnCreatureLog;
  drawnCreatureLog.count = 0;
  drawnItems items = drawnItemLog;
  drawnItemLog.count = 0;
  viewPlacementLine[0] = 0;
  if (!viewLogWanted() || !localReplica) return;
  char* line = viewPlacementLine;
  const int size = int(sizeof viewPlacementLine) - 160;  // room for the status bar's part
  int n = std::snprintf(line, size_t(size),
                        "room %d %d %d body %d %d viewport %d %d %d %d camera %d %d %d %d state %d platform %d blinks %d",
                        theRoomDisplay.x, theRoomDisplay.y, theRoomDisplay.z, int(localReplica->x),
                        int(localReplica->y), renderView.viewportX, renderView.viewportY, renderView.viewportWidth,
                        renderView.viewportHeight, int(view->camX), int(view->camY), int(view->camW),
                        int(view->camH), localReplica->state, int(localReplica->platform), int(blinksRed(localReplica)));
  // Then every creature drawn in the last frame: its type name and where it stands.
  for (int i = 0; i < drawn.count && n > 0 && n < size - 80; i++)
    n += std::snprintf(line + n, size_t(size - n), " creature %.40s %d %d", drawn.names[i], drawn.x[i], drawn.y[i]);
  // And every flying item drawn in it.
  for (int i = 0; i < items.count && n > 0 && n < size - 80; i++)
    n += std::snprintf(line + n, size_t(size - n), " item %.40s %d %d", items.names[i], items.x[i], items.y[i]);
}

static void writeViewLog() {
  static char last[1024];
  static int32_t seenId[8], seenX[8], seenY[8];
  static int loggedGame = 0;
  if (!viewPlacementLine[0]) return;
  // A new game (a join again among them) draws its room and its replicas anew, even where the
  // last game left them: its lines follow, whatever the last game logged.
  if (loggedGame != viewLogGame) {
    loggedGame = viewLogGame;
    last[0] = 0;
    std::memset(seenId, 0, sizeof seenId);
  }
  char line[1024];
  const statusBarShown& b = lastStatusBar;
  int n = 0;
  if (b.drawn)
    n = std::snprintf(line, sizeof line, "%s status life %d %d xp %d %d fill %.2f %.2f width %.2f coins %d",
                      viewPlacementLine, b.life, b.maxLife, b.xp, b.nextXp, double(b.lifeFillEnd),
                      double(b.xpFillEnd), double(b.viewWidth), b.coins);
  else
    n = std::snprintf(line, sizeof line, "%s", viewPlacementLine);
  // The boss bar: the boss's life and where its name stands in the window.
  const bossBarShown& boss = lastBossBar;
  if (boss.drawn && n > 0 && n < int(sizeof line) - 80)
    std::snprintf(line + n, sizeof line - size_t(n), " bossbar life %d %d name %d %d %d %d", boss.life, boss.maxLife,
                  boss.nameLeft, boss.nameTop, boss.nameRight, boss.nameBottom);
  if (std::strcmp(line, last) != 0) {
    std::memcpy(last, line, sizeof last);
    logMisc.writeLine(line, "log_view.txt", USER_FOLDER);
  }
  // Every other player's replica when it moves: what the other screens must show of it.
  if (gameMode == 0) return;
  for (int i = 0; i < theRoomDisplay.bichos.count; i++) {
    const bichoClient& c = theRoomDisplay.bichos.records[i];
    if (c.playerId == 0 || &c == localReplica) continue;
    int slot = -1;
    for (int k = 0; k < 8 && slot < 0; k++)
      if (seenId[k] == c.playerId) slot = k;
    for (int k = 0; k < 8 && slot < 0; k++)
      if (seenId[k] == 0) slot = k;
    if (slot < 0) continue;
    if (seenId[slot] == c.playerId && seenX[slot] == int32_t(c.x) && seenY[slot] == int32_t(c.y)) continue;
    seenId[slot] = c.playerId;
    seenX[slot] = int32_t(c.x);
    seenY[slot] = int32_t(c.y);
    std::snprintf(line, sizeof line, "player %d %d %d", c.playerId, seenX[slot], seenY[slot]);
    logMisc.writeLine(line, "log_view.txt", USER_FOLDER);
  }
}

// With MORVAK_VIEW_LOG set, a "menu" line whenever the in-game menu's open pages, the top page's
// selected id or the local bag entries' states change.
static void logViewMenu(const gameView* view) {
  static const bool wanted = std::getenv("MORVAK_VIEW_LOG") != nullptr;
  static char last[1024];
  if (!wanted) return;
  char line[1024];
  int n = std::snprintf(line, sizeof line, "menu pages");
  const t_menig& m = view->menu;
  if (isMenuOpen(&m))
    for (int i = 0; i < m.pageCount && n < int(sizeof line) - 16; i++)
      n += std::snprintf(line + n, sizeof line - size_t(n), " %d", m.pages[i].type);
  n += std::snprintf(line + n, sizeof line - size_t(n), " selected %d bag",
                     isMenuOpen(&m) ? selectedMenuItemId(m.topPage) : -1);
  for (int i = 0; i < view->items.count && n < int(sizeof line) - 48; i++) {
    const compactItem& e = view->items.entries[i];
    n += std::snprintf(line + n, sizeof line - size_t(n), " %s=%d", e.type ? e.type->name : "-", e.state);
  }
  if (std::strcmp(line, last) == 0) return;
  std::memcpy(last, line, sizeof last);
  logMisc.writeLine(line, "log_view.txt", USER_FOLDER);
}

// With MORVAK_VIEW_LOG set, a "popup" line whenever the open popups or the top one's text
// change: their count and the top popup's text (cut at 200 bytes); and while the top popup has
// a field, a "typed" line whenever what it holds changes.
static void logViewPopup() {
  static const bool wanted = std::getenv("MORVAK_VIEW_LOG") != nullptr;
  static char last[256];
  if (!wanted) return;
  static char lastTyped[256];
  char text[201] = "", typed[201] = "";
  lockPopups(&popupManager);
  const int count = popupManager.count;
  const int top = count - 1;
  const wchar* shown = top >= 0 && top < POPUP_RECORDS ? popupManager.records[top].text : nullptr;
  if (shown) narrow(text, sizeof text, shown);
  const wchar* field = top >= 0 && top < POPUP_RECORDS ? popupManager.records[top].inputBuffer : nullptr;
  if (field) {
    narrow(typed, sizeof typed, field);
    // A secret's field is logged as it is shown.
    if (popupManager.records[top].flags & POPUP_FLAG_MASKED)
      for (int i = 0; typed[i]; i++) typed[i] = '*';
  }
  unlockPopups(&popupManager);
  char line[256];
  std::snprintf(line, sizeof line, "popup %d %s", count, text);
  if (std::strcmp(line, last) != 0) {
    std::memcpy(last, line, sizeof last);
    logMisc.writeLine(line, "log_view.txt", USER_FOLDER);
  }
  // What the top popup's field holds, as it changes: a test types into it a key at a time.
  std::snprintf(line, sizeof line, "typed %s", typed);
  if (field && std::strcmp(line, lastTyped) != 0) {
    std::memcpy(lastTyped, line, sizeof lastTyped);
    logMisc.writeLine(line, "log_view.txt", USER_FOLDER);
  }
  if (!field) lastTyped[0] = 0;
}

// The story's first hint over the room, while the first character's story slot 0 is at step 3.
static void drawStoryHint(gameView* view) {
  const prota* first = players.count > 0 ? players.seats[0].protaPtr : nullptr;
  if (gameMode != 0 || !first || first->story.slots[0][0] != 3 || isMenuOpen(&view->menu)) return;
  setView(0, 0, 1024, 500);
  wchar text[512];
  wcopy(text, 512, gameText(DICTIO_COMMON, 761) ? gameText(DICTIO_COMMON, 761) : u"");
  replaceKeyTags(&view->hud, text, 512, nullptr);
  resetMainFont();
  mainFont.setColor(0xFFFFFF);
  mainFont.setAlignX(2);
  mainFont.setScale(0.7f, 0.7f);
  mainFont.setAlpha(0.2f * std::cos(10 * float(engineClock.total)) + 0.2f);
  mainFont.drawTextFit(text, 512, 250, 1000);
  resetMainFont();
}

void drawEditingGrid(gameView* view) {
  const bool shown = editModeWorld && !gEditor.running && (mouseShowTimer != 0 || config.edit_lockGrid) && !gGroups.open &&
                     !view->mapScreen.open;
  if (!shown) {
    view->selStartX = view->selEndX = 0;
    view->selActive = 0;
    return;
  }
  setWorldView(view, 0, 0, 1);
  constexpr uint32_t GREEN = 0x00FF00;
  for (int x = 0; x <= 960; x += 48) drawLine(&renderView, float(x), 0, float(x), 480, GREEN, GREEN, 0.75f, 0.75f);
  for (int y = 20; y <= 420; y += 80) drawLine(&renderView, 0, float(y), 1008, float(y), GREEN, GREEN, 0.75f, 0.75f);
  const int mx = view->mouseX, my = view->mouseY;
  if (mainFont.idb) {
    wchar text[32];
    wformat(text, 32, u"%d,%d", mx, my);
    resetMainFont();
    mainFont.setColor(GREEN);
    mainFont.setScale(0.5f, 0.5f);
    mainFont.drawText(text, 0, 0);
    resetMainFont();
  }
  if (!inputState.mouse.leftHeld) view->selActive = 0;
  const bool inside = mx >= 1 && mx <= 1007 && my >= 21 && my <= 479;
  if (!isMenuOpen(&view->menu) && inside) {
    if (inputState.mouse.leftPressed) {
      view->selActive = 1;
      view->selStartX = mx;
      view->selStartY = my;
    }
  } else {
    view->selActive = 0;
  }
  if (view->selActive) {
    view->selEndX = mx;
    view->selEndY = my;
    drawRectOutline(&renderView, float(view->selStartX), float(view->selStartY), float(mx), float(my), 0xFFFFFF,
                    0xFFFFFF, 0, 0);
  }
  if (view->selStartX != 0 && view->selEndX != 0) {
    int c1 = view->selStartX / 48, c2 = view->selEndX / 48;
    int r1 = (view->selStartY - 20) / 80, r2 = (view->selEndY - 20) / 80;
    if (c1 > c2) std::swap(c1, c2);
    if (r1 > r2) std::swap(r1, r2);
    view->selCol0 = c1, view->selRow0 = r1, view->selCol1 = c2, view->selRow1 = r2;
    markedRect = {theRoomDisplay.x, theRoomDisplay.y, theRoomDisplay.z, c1, r1, c2 + 1, r2 + 1};
    drawFilledBox(float(c1 * 48), float(r1 * 80 + 20), float((c2 + 1 - c1) * 48), float((r2 + 1 - r1) * 80), 0xFFFFFF, 0.5f);
  }
}

// ---- item name plates

namespace {

constexpr int TEXT_QUANTITY_WORD = 410;
constexpr float PLATE_Y_MAX = 474, PLATE_REACH = 20;
constexpr uint32_t PLATE_WHITE = 0xFFFFFF, PLATE_BONUS = 0x0044FF, PLATE_GOOD = 0x00BB00, PLATE_UNIQUE = 0xECB41E,
                   PLATE_MARKED = 0x37A9C6;

bool lyingItem(const roomItem& r) {
  if (!r.used || !r.type) return false;
  switch (r.state) {
    case ITEM_WORN: case ITEM_FLYING: case ITEM_GONE: case ITEM_CARRIED: case ITEM_HELD_FOR_BODY: return false;
    default: return true;
  }
}

float iconHeight(const itemType* t) {
  const t_img* icon = iconsImages && t->iconIndex >= 0 ? iconsImages->getImage(t->iconIndex) : nullptr;
  const float h = icon ? float(icon->height()) : 0;
  return h < 16 ? 16 : h;
}

void drawPlate(const itemType* type, int quantity, float x, float y, uint32_t colour) {
  item fresh{};
  fresh.type = const_cast<itemType*>(type);
  wchar name[256];
  wcopy(name, 256, itemDisplayName(&fresh));
  wchar text[320];
  if (quantity > 1) wformat(text, 320, u"%s %s %d", name, gameText(DICTIO_COMMON, TEXT_QUANTITY_WORD), quantity);
  else wcopy(text, 320, name);
  if (y > PLATE_Y_MAX) y = PLATE_Y_MAX;
  const float w = float(int(mainFont.textWidth(text) + 8));
  drawFilledBox(x - (w + 2) / 2, y + 2, w + 2, 1, colour, 0);
  drawFilledBox(x - (w + 2) / 2, y + 19, w + 2, 1, colour, 0);
  drawFilledBox(x - w / 2 - 2, y + 3, 1, 16, colour, 0);
  drawFilledBox(x + w / 2 + 2, y + 3, 1, 16, colour, 0);
  drawFilledBox(x - w / 2, y + 3, w, 16, 0, 0.5f);
  const uint32_t keptColour = mainFont.color;
  const int keptAlign = mainFont.alignX;
  mainFont.setColor(colour);
  mainFont.setAlignX(2);
  mainFont.drawText(text, x, y + 3);
  mainFont.setColor(keptColour);
  mainFont.setAlignX(keptAlign);
}

uint32_t plateColour(const itemType* t, const roomItem* r) {
  uint32_t c = PLATE_WHITE;
  if (r && r->modifier != 0) c = PLATE_BONUS;
  if ((r && r->modifier >= 30) || (t->spellFlags & 0x40)) c = PLATE_GOOD;
  if (t->unique != 0 || (t->itemFlags & 0x8000)) c = PLATE_UNIQUE;
  if (t->itemFlags & 4) c = PLATE_MARKED;
  if (r && (r->extra & 1)) c = PLATE_MARKED;
  return c;
}

bool labelRoomItem(const gameView* view, int cx, int cy, itemLabel* out) {
  const roomItemList& items = theRoomDisplay.items;
  const uint32_t own = localReplica ? localReplica->id : 0;
  const roomItem* near = nullptr;
  int nearest = int(PLATE_REACH);
  for (int i = 0; i < items.count && i < ROOM_ITEM_DISPLAY_MAX; i++) {
    const roomItem& r = items.records[i];
    if (!lyingItem(r) || (r.owner != 0 && uint32_t(r.owner) != own)) continue;
    if (!(r.y > cy - PLATE_REACH && r.y < cy + PLATE_REACH)) continue;
    const int d = std::abs(int(r.x) - cx);
    if (d < nearest) nearest = d, near = &r;
  }
  const roomItem* chosen = near;
  if (!chosen && mouseShowTimer != 0) {
    nearest = int(PLATE_REACH);
    for (int i = 0; i < items.count && i < ROOM_ITEM_DISPLAY_MAX; i++) {
      const roomItem& r = items.records[i];
      if (!lyingItem(r) || (r.owner != 0 && uint32_t(r.owner) != own)) continue;
      if (!(view->mouseY > r.y - iconHeight(r.type) && view->mouseY < r.y)) continue;
      const int d = std::abs(int(r.x) - view->mouseX);
      if (d < nearest) nearest = d, chosen = &r;
    }
  }
  if (!chosen) return false;
  *out = {chosen->type, chosen->quantity, float(int(chosen->x)), chosen->y, plateColour(chosen->type, chosen)};
  return true;
}

bool labelPlacement(const gameView* view, int cx, int cy, itemLabel* out) {
  const roomDisplay& d = theRoomDisplay;
  if (d.x < 0 || d.x >= MAP_ROOMS_X || d.y < 0 || d.y >= MAP_ROOMS_Y || d.z < 0 || d.z >= MAP_LEVELS) return false;
  const saiPlacementList& list = theWorldMap.sais[roomIndex(d.x, d.y, d.z)];
  int mouseCol = -1, mouseRow = -1;
  if (mouseShowTimer != 0) pixelToPieza(view->mouseX, view->mouseY, &mouseCol, &mouseRow);
  const saiPlacement *near = nullptr, *pointed = nullptr;
  const itemType *nearType = nullptr, *pointedType = nullptr;
  for (int i = 0; list.items && i < list.count; i++) {
    const saiPlacement& p = list.items[i];
    const itemType* t = p.param2 ? findItemType(p.param2) : nullptr;
    if (!t) t = p.param ? findItemType(p.param) : nullptr;
    if (!t) continue;
    if (p.param && findItemType(p.param) && p.type >= 0 && p.type < saiTypes.count &&
        (saiTypes.records[p.type].flags & SAI_FLAG_NO_ITEM_MARK))
      continue;
    int px, py;
    piezaToPixel(p.col, p.row, &px, &py);
    if (py == cy && px > cx - 16 && px < cx + 16) near = &p, nearType = t;
    if (p.col == mouseCol && p.row == mouseRow) pointed = &p, pointedType = t;
  }
  const saiPlacement* chosen = near ? near : pointed;
  const itemType* chosenType = near ? nearType : pointedType;
  if (!chosen) return false;
  int px, py;
  piezaToPixel(chosen->col, chosen->row, &px, &py);
  *out = {chosenType, 1, float(px), float(py - 80), plateColour(chosenType, nullptr)};
  return true;
}

}  // namespace

bool chooseItemLabel(const gameView* view, int mode, itemLabel* out) {
  if (view->mapScreen.open || !localReplica) return false;
  const int cx = int(localReplica->x), cy = int(localReplica->y);
  return mode == 0 ? labelRoomItem(view, cx, cy, out) : labelPlacement(view, cx, cy, out);
}

void drawItemLabel(gameView* view, int mode) {
  itemLabel label;
  if (chooseItemLabel(view, mode, &label)) drawPlate(label.type, label.quantity, label.x, label.y, label.colour);
}

// While the world is being made the room gives way to the loading picture.
void drawWorldLoadingPicture() {
  const t_img* picture = decoImages ? decoImages->getImage(DECO_IMAGE_WORLD_LOADING) : nullptr;
  if (!picture) return;
  t_sprite s;
  s.init();
  s.setImage(decoImages, DECO_IMAGE_WORLD_LOADING);
  s.setAlign(2, 2);
  s.setPos(400, 270);
  putSprite(s);
}

// Under an open menu the bottom of the window darkens: a band graded from clear to dark, then
// a dark one to the bottom edge.
void drawMenuBands() {
  saveView();
  setViewport(0, 0, renderView.screenWidth, renderView.screenHeight);
  setView(0, 0, float(renderView.screenWidth), float(renderView.screenHeight));
  const float w = renderView.viewWidth, h = renderView.viewHeight;
  for (int band = 0; band < 2; band++) {
    t_sprite s;
    s.init();
    s.setSize(w, MENU_BAND_HEIGHT);
    s.setColor(0);
    if (band == 0) s.setAlpha(1, 1, MENU_BAND_DARK, MENU_BAND_DARK);
    else s.setAlpha(MENU_BAND_DARK);
    s.setPos(0, h - MENU_BAND_HEIGHT * (2 - band));
    putSprite(s);
  }
  restoreView();
}

void drawGameView(gameView* view) {
  logViewMenu(view);
  logViewPopup();
  resetMainFont();
  lightingOn = 1;
  setWorldView(view, 0, 0, 1);
  logViewPlacement(view);
  view->shakeX = view->shakeY = 0;
  if (view->mapScreen.open) drawMapScreen(&view->mapScreen);
  else if (!theWorldMap.worldLoading) drawRoom(&theRoomDisplay);
  if (theWorldMap.worldLoading) drawWorldLoadingPicture();
  drawItemLabel(view, 0);
  if (mainMenu.customMapEditing) drawItemLabel(view, 1);
  drawStoryHint(view);
  if (isMenuOpen(&view->menu) && view->menu.mode == 1) drawMenuBands();
  drawHud(&view->hud);
  drawEditingGrid(view);
  writeViewLog();
  float margin = gEditor.running ? 0 : 64;
  setScaledViewport(margin, 0, 1024, 768);
  setView(0, 0, 1024, 768);
  setScaledViewport(0, 0, 1024, 768);
  setView(0, 0, 1024, 768);
  if (isMenuOpen(&view->menu)) {
    setViewport(0, 0, renderView.screenWidth, renderView.screenHeight);
    setView(0, 0, float(renderView.screenWidth), float(renderView.screenHeight));
    menigDraw(&view->menu);
    setScaledViewport(0, 0, 1024, 768);
    setView(0, 0, 1024, 768);
  }
  if (mouseShowTimer > 0) drawCursor(view, view->cursorKind && !viewMenuOpen && !view->mapScreen.open ? view->cursorKind : 0, 0, 0);
}
