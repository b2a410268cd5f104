// The game's sound manager over QBRAudio: registering the sounds, playing them by role with
// throttling, positional and looping sounds, music, the sound events the host sends, voices. The
// registry of names and ids and the event queue the rules fill are in sound_registry.h.
#pragma once

#include <cstdint>

#include "game/rules/base/sound_registry.h"

// The volumes of the configuration (0..100 each) and its mute switch; the configuration keeps
// these up to date whenever it loads or changes them.
struct t_soundSettings {
  int32_t volume = 100, volumeFx = 100, volumeMusic = 100, mute = 0;
};
extern t_soundSettings soundSettings;

// What the view knows about the listener: the local character's creature in the room shown,
// the region it stands in, and the room's terrain. The room display fills it; tests inject it.
struct t_soundListener {
  int32_t hasCreature = 0;
  float x = 0, y = 0;
  int32_t region = 0;
  int32_t (*regionAt)(int32_t x, int32_t y) = nullptr;   // region of the terrain under a pixel
  int32_t (*surfaceAt)(int32_t col, int32_t row) = nullptr;  // surface bits of a pieza (0 rock..3 swamp)
  int32_t bossMusic = 0;
  int32_t editorRunning = 0;
};
extern t_soundListener soundListener;

// The clocks the manager reads: milliseconds for throttling, seconds per frame for fades.
extern uint32_t (*soundMsNow)();
extern float (*soundFrameDt)();

// Called at the start of playSoundAt, stopLoopSound, playMusic and playSound with their
// arguments (unused ones 0; playSound's factor in hundredths), so that a test sees what the view
// asked for. Null in the game.
// The voice and music-volume calls report as SOUND_CALL_VOICE (line, table), SOUND_CALL_STOP_VOICES
// and SOUND_CALL_MUSIC_VOLUME (the volume in thousandths).
enum soundCallKind : int32_t {
  SOUND_CALL_PLAY_AT = 1,
  SOUND_CALL_STOP_LOOP,
  SOUND_CALL_MUSIC,
  SOUND_CALL_PLAY,
  SOUND_CALL_VOICE,
  SOUND_CALL_STOP_VOICES,
  SOUND_CALL_MUSIC_VOLUME,
};
extern void (*soundCallHook)(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);

int registerSound(const char* name, bool streamed);
void registerSounds();
void loadSoundList();
void playSound(int soundId, float factor, int pan, int tag, int loop);
int positionalVolume(int x, int y, int range, float* volume, int* pan);
void playSoundAt(int soundId, int x, int y, int range, int tag);
void stopLoopSound(int tag);
void stopLoopSounds();
int hasLoopSound(int tag);
void updateLoopSounds();
void playMusic(int track, int loops, int fade, int priority);
void updateGameSounds();
void readSoundEvents();
int playStepSound(int variant, int x, int y);
void loadVoiceLengths(const char* folder);
int playVoice(const char* path, int line, int table);
int updateVoice();
// Stops both voice channels at once; no voice is playing after it.
void stopVoices();
// The volume of the music track playing now (0..1); nothing without one.
void setMusicVolume(float volume);
float voiceLength(int table, int line);
