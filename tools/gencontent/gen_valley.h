// The sample custom map's own pieces that other steps make (gen_valley.cpp places them).
#pragma once

// The slow creature of no side in the valley's neutral room (its type is made with the others).
constexpr const char* VALLEY_NEUTRAL_TYPE = "caracol del valle";
// The creature tokens of the valley's two creature types, the editing character's kit.
constexpr int VALLEY_BOSS_TOKEN = 9851;
constexpr int VALLEY_NEUTRAL_TOKEN = 9852;
