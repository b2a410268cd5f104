#include "game/session/shell/session_hooks.h"

#include "game/rules/base/game_words.h"
#include "game/rules/base/rule_services.h"
#include "game/rules/characters/view_link.h"
#include "game/rules/world/item_flight.h"
#include "game/rules/world/lifts.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/stream/host_link.h"
#include "game/rules/stream/web_result.h"
#include "game/session/hud/dialog_box.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/popups.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/session/shell/game_view.h"
#include "game/view/base/client_link.h"
#include "game/view/base/sound.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/floating_texts.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_items.h"
#include "game/view/room/view_frame.h"

namespace {

void notice(const wchar* text) { showPopup(&popupManager, text, 0, POPUP_OK, 0); }
void message(const wchar* title, const wchar* text) { showMessage(&popupManager, title, text); }
void viewLine(const wchar* text, uint32_t colour) { wrapTextLines(&theGameView, text, colour); }
void keyTags(wchar* text, int capacity) { replaceKeyTags(nullptr, text, capacity, nullptr); }
void matchBanner(int banner) {
  if (curEffectManager) spawnFxMatchBanner(curEffectManager, banner);
}

// Sound playback, the host link, the rule services and the web result the rules read.
void installSoundAndHostHooks() {
  soundPlayback = {playSoundAt, playStepSound, playMusic};
  hostLink = {serverSend, serverSendId, sendTurno,       sendSave,   sendMatchResult,
              showHostMatchBanner, saveMpGameAndMap, serverTick, serverFlush};
  ruleServices = {notice, message, viewLine, keyTags, matchBanner};
  pendingWebResult = &webLobby.result;
}

// The front end's game words, the view link and the shown frame (the main menu and the game view
// themselves), the shown platforms, the flying items' view effects and the client link.
void installWorldAndViewHooks() {
  gameWords = &mainMenu;
  viewLink = &theGameView;
  shownFrame = &theGameView;
  shownPlatforms = &theRoomDisplay.platforms;
  flightEffects = roomItemFlightEffects;
  clientLink = {clientSendId};
}

}  // namespace

void installSessionHooks() {
  installSoundAndHostHooks();
  installWorldAndViewHooks();
}
