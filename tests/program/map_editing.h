// Steering the real program while it edits the sample custom map "maps/valley.dat": the front
// end's way into the editing game, and the in-game menu followed by the view log's "menu" lines
// (MORVAK_VIEW_LOG set).
#pragma once

#include <string>

#include "tests/program/real_program.h"

// Multiplayer, Custom map, the campaign mode, a character of that name made in the first free
// slot, its Load, Custom maps, and the first map of the editing list (the valley): a hosted game
// of kind 2 on that map with editing on. Then waits for its room; whether it came.
bool editTheValleyThroughMenus(const ShownWindow& shown, const char* name);

// Presses the key until the menu line holds the text: again only while the menu left its line
// as it was (a busy frame missed the press).
bool menuKeyUntil(const ShownWindow& shown, unsigned long key, const std::string& want);
// Down until the top page of the in-game menu selects the id (at most 14 presses).
bool menuDownTo(const ShownWindow& shown, int id);

// The view log's last "popup" line: "popup <count> <top popup's text>".
std::string lastPopupLine();
// Presses the key until the popup line is the wanted one: again only while the line stayed as
// it was (a busy frame missed the press).
bool popupKeyUntil(const ShownWindow& shown, unsigned long key, const std::string& want);
