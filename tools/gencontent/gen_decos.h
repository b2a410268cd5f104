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

// Fills a table of SAMPLE_DECO_COUNT records: the named types above, every other type zero.
void fillSampleDecoTypes(decoTypeTable& table);
