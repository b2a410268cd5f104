// The sample world's own marker code and the built-in maps the front end lists.
#pragma once

// The start marker of the sample world: a code that drives no trigger and names no thief,
// lost-item, stash, lift, start-position or team place.
constexpr int SAMPLE_START_MARKER = 118;
