// The page builder: fills a menu page with its items from its type alone and lays it out beside
// its parent, so that every rebuild shows the current game, configuration and front end.
#pragma once

#include <cstdint>

#include "game/session/menus/character_pages.h"
#include "game/session/menus/page_drawers.h"

struct menuPage;
struct compactItem;

constexpr uint32_t ITEM_COLOUR_KEEP = 0xFFFFFFFE;  // an output left at the page default
constexpr int BAG_GRID_COLUMNS = 10, BAG_GRID_ROWS = 6;
constexpr int MENU_IN_GAME_BOTTOM = 470;

void buildMenuPage(menuPage* page);
// The four colours of a bag entry's row; outputs keep ITEM_COLOUR_KEEP for a plain entry.
void itemEntryColours(const compactItem* entry, uint32_t* normal, uint32_t* selected, uint32_t* alt,
                      uint32_t* altSelected);
// The bag pages' entries by their menu group (the item type's kind).
int bagPageGroup(int pageType);
// The menu line naming language number n (1..20): the id of its row in the language list.
int languageNameId(int n);
// Places the page beside its parent, in cells of 10 px.
void layoutMenuPage(menuPage* page);
// The first run's edition choice (page 552).
int drawEditionChoicePage(menuPage* page, int layout);
// The editor pages' own types; they add nothing yet.
void buildEditorMenuPage(menuPage* page);
