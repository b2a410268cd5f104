// The front end's screens run by runMainMenu: the title, the options, the flow from the title to
// a game (save slots, new characters, game modes, maps, servers), the first run's edition and
// language choice and the confirmation of a dubbing offer.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct t_mainMenu;

// The phrase a player types to delete a save slot, as the name prompt capitalises it.
constexpr int DELETION_PHRASE_SIZE = 14;
extern wchar deletionPhrase[DELETION_PHRASE_SIZE];

// The process word of the first run's edition: 1 for the edition of eight languages (the left
// box), 0 for the whole one. Nothing stores it.
extern int32_t contentMode;

void titleMenuScreen(t_mainMenu* menu);
void optionsScreen(t_mainMenu* menu);
void runFrontEnd(t_mainMenu* menu);
void firstRunScreen(t_mainMenu* menu);
void confirmPromptScreen(t_mainMenu* menu);

// Creates a multiplayer character named name in the slot with the starting kit and hands its
// save to the save worker: SAVE_PENDING, or SAVE_FAILED (SAVE_NOTHING) at once.
int startNewGame(int slot, const wchar* name);
// The answer of that save, once: SAVE_PENDING while it is stored, SAVE_DONE or SAVE_FAILED,
// SAVE_NOTHING when none was asked.
int takeNewGameSave();

// The key bindings of a language row (0-based) of the key letters, as the first run sets them.
void setFirstRunBindings(int row);

// With MORVAK_FRONT_LOG set, "log_front.txt" gets a line whenever the screen, the flow state,
// the open pages, the top page's selection, the top popup, the title's selection or the fade
// change: where a test steering the real program through the menus stands.
void logFrontEnd(const t_mainMenu* menu);
