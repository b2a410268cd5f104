// The HUD's side panels (quest tracker, materials, active effects), the chat line, the
// multiplayer score bar, the boss bar and the announcement banner.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct hudState;
struct bichoClient;
struct bichoType;
struct protaHead;
struct controllerQuest;

constexpr int EFFECTS_LISTED_MAX = 8;
constexpr int MATERIALS_NARROW_MAX = 8, MATERIALS_WIDE_MAX = 12;
constexpr float BANNER_SECONDS = 8;

// The quest of the local log the tracker shows by default: the first active one it tracks.
const controllerQuest* firstNewQuest();
// Panel kind 3; slot -1 shows the first tracked quest. False when it shows nothing.
bool drawQuestTracker(hudState* hud, int questSlot);
// The requirement's have and need; false when the tracker leaves it out (kind 0, kind 1 of
// amount 0, or a reference to no type).
bool questRequirement(const controllerQuest& quest, int slot, int32_t* have, int32_t* need);

// The materials the head marks, as item type indexes inside the item table (at most max).
int materialTypes(const protaHead& head, int32_t* out, int max);
// Panel kind 4.
void drawMaterialsPanel(hudState* hud);

// The effects the panel lists for a replica (at most 8), and whether the panel shows at all
// with or without a slot of its own.
int listedEffects(const bichoClient* replica, int32_t out[EFFECTS_LISTED_MAX]);
bool effectsPanelShows(const bichoClient* replica, bool ownSlot);
// The bar length of a listed effect for a maximum M.
float effectBarLength(const bichoClient* replica, int effect, float maximum);
// The label of a listed effect.
void effectLabel(const bichoClient* replica, int effect, wchar* out, int size);
// Panel kind 5. False when the slot goes to the next kind.
bool drawEffectsPanel(hudState* hud);

// The open chat line; false while it is closed.
bool drawChatLine(hudState* hud);

// Row of the j-th team member's name: its y and its font scale.
void scoreNameRow(int j, int members, float* y, float* scale);
void drawScoreBarNames(float leftX, float rightX, int team1Count, int team2Count);
void drawPvpScoreBar(hudState* hud);

// The first boss replica of the room; null when none or it sleeps.
const bichoClient* hudBossReplica();
// A boss type's maximum life at a difficulty.
float bossMaxLife(const bichoType* type, int32_t difficulty);
// The boss name of an index (0 the map's boss).
const wchar* bossNameOf(int index);
// The boss's name index: the decimal number of its type's text16 (empty, not a number or past
// 15: 0, the map's boss name).
int bossNameIndex(const bichoType* type);
void drawBossBar();
// What the boss bar showed in the last frame: the boss's life and where its name's text lies in
// window pixels.
struct bossBarShown {
  int32_t drawn;
  int32_t life, maxLife;
  int32_t nameLeft, nameTop, nameRight, nameBottom;
};
extern bossBarShown lastBossBar;

// Runs and draws the announcement banner; true while an announcement runs.
bool drawNotificationBanner(hudState* hud, int unused);
