// The sais of the displayed room as chunk 14 of the room update carries them: the reader, the
// per-frame lights and looping sounds, the three drawing passes, and the boss gates' music.
#pragma once

#include <cstdint>

struct syncBuffer;
struct saiType;
struct t_sprite;

constexpr int SAI_DISPLAY_MAX = 64;

struct saiDisplay {
  int32_t x, y;
  int32_t state;  // sign-extended from the stream's byte
  int32_t serial;
  const saiType* type;  // null: no sai at this index
};

struct saiDisplayList {
  int32_t count;
  saiDisplay records[SAI_DISPLAY_MAX];
};

// Reads chunk 14 after its id; false when it could not be read. A count outside 0..64, an index
// above 63 or a type outside the table is a stream error.
bool readRoomSais(syncBuffer* b, saiDisplayList& sais);
// One record after its index byte; the type's use sound plays when the state turns from 0 to 1
// at the same place.
bool readRoomSai(syncBuffer* b, saiDisplay& record);

// The view-side update of every sai (run in the update pass), and the drawing of one sai pass
// (-1 the silhouettes, 0 behind the back tiles, 1 in front).
void updateSaiDisplay(saiDisplayList& sais);
void drawSais(saiDisplayList& sais, int pass);
void drawSai(saiDisplay& record, int pass);
// The sprite drawSai puts for the record, posed but not drawn; false when it draws no image.
bool poseSaiSprite(const saiDisplay& record, t_sprite& sprite);

// In multiplayer, after a room update: the boss gates of the display start or stop the boss
// music.
void updateBossGateMusic(const saiDisplayList& sais);
// On a client in survival, after a room update: the battle music goes on while a wave runs.
void updateSurvivalMusic(const saiDisplayList& sais);
// Stops the music when one of the boss tracks plays (the display changed room).
void stopBossMusic();
// The loading thread, after the sound list: every sai type's two loop sounds join the looping
// list, so that a sai's loop keeps playing instead of starting again every frame.
void addSaiLoopingSounds();

// A word of the game view: non-zero while the HUD asks the sais to glint. 0 until the HUD sets it.
extern uint32_t saiGlintWanted;
