// The replay of a room's effect-event records on the view side: chunk 4 of the room update,
// read from the current stream and spawned into an effect manager.
#pragma once

#include <cstdint>

struct t_effectManager;

// Reads chunk 4 after its chunk byte from the current stream and spawns its effects into the
// manager (nothing while the world is loading). False when the chunk was damaged: a local
// stream stops the program, a peer's update is dropped and logged.
bool playRegistroEffects(t_effectManager* m);
