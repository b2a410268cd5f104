// The types of the challenges and of Harnakon's chapter, and their rooms (gen_chapter.cpp,
// gen_map.cpp).
#pragma once

#include <cstdint>

// The challenge altar and the chapter's portal in the sample sai table. The altar's notices are
// dialog lines CHALLENGE_ALTAR_TEXT + 5n for challenge n.
constexpr int CHALLENGE_ALTAR_SAI = 270, CHAPTER_PORTAL_SAI = 271;
constexpr int32_t CHALLENGE_ALTAR_TEXT = 180;
// Ids of the chapter's weapons, spells and dusts, in that order.
constexpr int32_t CHAPTER_ITEM_FIRST_ID = 7700;

// After the sample items: Harnakon's twenty, the void spells, the dusts, the endings' keepsakes
// 7063..7065 and the trophy 8001.
void buildChapterItems();
void buildChapterSais();
// After the sample creatures: every creature the chapter spawns or looks up by name.
void buildChapterBichos();

struct worldMap;
// The challenge altar of a story room, on the floor at column col: the room becomes of kind 1,
// its floor from x 250 to 750 (columns 5 to 15) open and flat, so that standing there runs the
// minute of challenge 8, which the altar (count 9) unlocks. The floor's codes stay.
constexpr int32_t CHALLENGE_ALTAR_COUNT = 9;
void placeChallengeAltar(worldMap& m, int x, int y, int z, int col);
