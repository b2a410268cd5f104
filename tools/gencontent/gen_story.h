// The sample world's short story (gen_story.cpp): the opening's place in the start room, the
// hermit's room and the lighthouse keeper's room above the showcases, their quest givers, the
// lighthouse oil and the thief.
#pragma once

struct worldMap;

// Story room A, the first sword's chain of markers, above the wizard's room and joined to it by a
// ladder through that room's ceiling; story room B east of it with the two quest givers, their
// rats and bats and two hints; location 2 above the start marker; room flag 8 (no thief) on every
// room of the world but B. Called last by the sample world's build.
constexpr int STORY_ROOM_A_X = 12, STORY_ROOM_B_X = 13, STORY_ROOM_Y = 6;
void buildStoryRooms(worldMap& m);

// The quest givers' sai types "ermitano" (quest 1) and "farero" (quest 2).
constexpr int STORY_HERMIT_SAI = 280, STORY_KEEPER_SAI = 281;
void buildStorySais();
// The quest item "aceite de faro" (item type STORY_OIL_ITEM, subtype 29), made by the item table.
struct itemType;
constexpr int STORY_OIL_ITEM = 5030;
void buildStoryItems(itemType& oil);
// The "thief" type and the bat's oil loot; after the creature table.
void buildStoryBichos();
