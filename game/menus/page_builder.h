// The page builder: fills a menu page with its items from its type alone and lays it out beside
// its parent, so that every rebuild shows the current game, configuration and front end.
#pragma once

#include <cstdint>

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
// Places the page beside its parent, in cells of 10 px.
void layoutMenuPage(menuPage* page);
// Page 550's rows as a plain list until the character sheet lays them out.
void layoutSkillList(menuPage* page);
// The page drawers of the information and frame pages; nothing yet, and with the layout flag
// they lay out nothing.
int drawFramePage512(menuPage* page, int layout);
int drawEditionChoicePage(menuPage* page, int layout);
int drawChallengesPage(menuPage* page, int layout);
int drawGamepadConfigPage(menuPage* page, int layout);
int drawDialogPreviewPage(menuPage* page, int layout);
int drawSaveSlotsPage(menuPage* page, int layout);
int drawEntryChoicePage(menuPage* page, int layout);
int drawMpGuidePage(menuPage* page, int layout);
int drawCustomMapInfoPage(menuPage* page, int layout);
int drawMpGameListPage(menuPage* page, int layout);
int drawGroupInfoPage(menuPage* page, int layout);
int drawCharacterSheet(menuPage* page, int layout);
int drawStatisticsPage(menuPage* page, int layout);
// The editor pages' own types; they add nothing yet.
void buildEditorMenuPage(menuPage* page);
