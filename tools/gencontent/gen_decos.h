// The sample decorations: their images ("image/deco.idb" with its colour list) and the type
// records the maps carry for them, with the type numbers the sample world places.
#pragma once

struct decoTypeTable;

constexpr int SAMPLE_DECO_COUNT = 511;  // images of "image/deco.idb", one type each
constexpr int SAMPLE_DECO_LAMP = 0;         // hanging lamp, white light (kind 5)
constexpr int SAMPLE_DECO_TORCH = 1;        // wall torch, its flame marker 251 (light kind 2)
constexpr int SAMPLE_DECO_BANNER = 2;       // purple banner behind the creatures (layer 1)
constexpr int SAMPLE_DECO_BUSH = 3;         // green bush in front of the creatures (layer 4)
constexpr int SAMPLE_DECO_BLUE_LAMP = 4;    // hanging lamp of the blinking light
constexpr int SAMPLE_DECO_MUSHROOM = 5;     // glowing mushroom, dim light (kind 4)
constexpr int SAMPLE_DECO_BRAZIER = 6;      // brazier, wide light (kind 6)
constexpr int SAMPLE_DECO_FLAME_BRAZIER = 7;  // brazier of yellow flames (marker 0xE10303), wide light
constexpr int SAMPLE_DECO_FIREFLIES = 8;      // reeds over the floor, fireflies about them (marker 0xCB00BF)
// Flat blocks for the map editor: a locked one (never selected in move mode) and two 14 units
// high, which the editor stacks one over the other.
constexpr int SAMPLE_DECO_LOCKED_BLOCK = 9;
constexpr int SAMPLE_DECO_SHELF_A = 10, SAMPLE_DECO_SHELF_B = 11;
constexpr unsigned SAMPLE_DECO_BLOCK_COLOURS[3] = {0xD02090, 0x20C0D0, 0xE0E020};
// The types the room dressing and the mine generator place.
constexpr int DECO_BEAM = 99, DECO_POST = 100, DECO_SIDE = 101, DECO_SUPPORT = 102, DECO_LINTEL = 103;
constexpr int DECO_PLANK = 104, DECO_CORNER = 220, DECO_STRUT = 221, DECO_DRIP = 222;
constexpr int DECO_TORCH_PAIR = 196;    // beside a door, its flame marker 251 (light kind 2)
constexpr int DECO_TORCH_HOLDER = 197;  // over a torch holder's sai, the same torch
constexpr unsigned MINE_SUPPORT_COLOUR = 0xE0D0A0;

// Fills a table of SAMPLE_DECO_COUNT records: the named types above, the plates the room dressing
// places and the family pieces of the palette (stones, crates, cobwebs ...) on the wall's layer.
void fillSampleDecoTypes(decoTypeTable& table);
