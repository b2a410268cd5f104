// gameSound: the game's sound manager over QBRAudio: the registry of sound names and ids, the
// sounds played by role, throttling, positional and looping sounds, music, sound events, voices.
#pragma once

#include <cstdint>

struct syncBuffer;

constexpr int SOUND_FIELD_MAX = 169;
constexpr int SOUND_ID_MAX = 512;
constexpr int SOUND_NAME_SIZE = 48;
constexpr int LOOP_TRACK_MAX = 64;
constexpr int LOOPING_SOUND_MAX = 256;
constexpr int VOICE_LENGTH_MAX_0 = 4000;
constexpr int VOICE_LENGTH_MAX_1 = 800;
constexpr int SOUND_EVENT_MAX = 16;
constexpr int BUILTIN_SOUND_COUNT = 153;
constexpr int HEARING_DISTANCE = 900;
constexpr uint8_t CHUNK_SOUND_EVENTS = 15;

struct t_trackedSound {
  int32_t soundId, tag, x, y, range, playing;
};

struct t_gameSound {
  int32_t named[SOUND_FIELD_MAX];
  uint32_t lastPlayTime[SOUND_ID_MAX];
  int32_t currentTrack, currentPriority, currentLoops;
  int32_t pendingTrack, pendingLoops, pendingPriority;
  float fadeTimer, fadeDuration;
  uint32_t nextSoundSerial;
  int32_t soundCount;
  char names[SOUND_ID_MAX][SOUND_NAME_SIZE];
  int32_t streamed[SOUND_ID_MAX];
  t_trackedSound tracked[LOOP_TRACK_MAX];
  int32_t trackedCount;
  int32_t looping[LOOPING_SOUND_MAX];
  int32_t loopingCount;
  int32_t voicePlaying;
  float* voiceLengths[2];
  int32_t voiceCapacity[2];
  float voiceElapsed;
  int32_t voiceSlot, voiceLine, voiceTable;
  char* voiceFileName[2];
};
extern t_gameSound gameSound;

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

// The player being synced when sound events are written.
struct t_soundSyncPlayer {
  int32_t hasRoom = 0;
  int32_t hasCreature = 0;
  int32_t creatureRegion = 0;
  int32_t (*regionAt)(int32_t x, int32_t y) = nullptr;  // in the player's room
};
extern t_soundSyncPlayer soundSyncPlayer;

// The clocks the manager reads: milliseconds for throttling, seconds per frame for fades.
extern uint32_t (*soundMsNow)();
extern float (*soundFrameDt)();

struct soundEvent {
  int16_t soundId, x, y, range, serial;
  uint8_t kind;  // 0 play, 1 stop
};
struct soundEventQueue {
  soundEvent events[SOUND_EVENT_MAX];
  int32_t count;
};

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
void addLoopingSound(int soundId);
int isLoopingSound(int soundId);
void playSound(int soundId, float factor, int pan, int tag, int loop);
int positionalVolume(int x, int y, int range, float* volume, int* pan);
void playSoundAt(int soundId, int x, int y, int range, int tag);
void stopLoopSound(int tag);
void stopLoopSounds();
int hasLoopSound(int tag);
void updateLoopSounds();
void playMusic(int track, int loops, int fade, int priority);
void updateGameSounds();
// The next sound serial, 1..32767: a tag that fits the events' 16 bits and is never 0 (the
// music plays under tag 0).
int takeSoundSerial();
int queueSoundEvent(soundEventQueue* queue, int soundId, int x, int y, int range);
void queueSoundStop(soundEventQueue* queue, int serial);
int writeSoundEvents(soundEventQueue* queue);
void readSoundEvents();
int playStepSound(int variant, int x, int y);
void loadVoiceLengths(const char* folder);
int playVoice(const char* path, int line, int table);
int updateVoice();
// Stops both voice channels at once; no voice is playing after it.
void stopVoices();
// The volume of the music track playing now (0..1); nothing without one.
void setMusicVolume(float volume);
// The track playing now, -1 or 0 without one.
int currentMusicTrack();
// The room track of a room's music setting (fields 139..155 by index 0..16); 0 for a setting
// that names none.
int roomMusicTrack(int music);
// The hunt's music and the sting that opens it.
constexpr int SOUND_FIELD_CHASE_MUSIC = 166, SOUND_FIELD_CHASE_STING = 21;
float voiceLength(int table, int line);

// The built-in sounds in their registration order (ids 1..153).
struct t_builtinSound {
  const char* name;
  int16_t field, field2;  // named table fields that receive the id (-1 none)
};
extern const t_builtinSound BUILTIN_SOUNDS[BUILTIN_SOUND_COUNT];
