// The rules' side of sound: the registry of sound names and ids (gameSound), the queue of sound
// events a room sends its players, and what a rule asks to be played. The view's sound code
// registers the sounds and fills the playback record; without it (the rules alone) every id is 0
// and nothing plays.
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

// The player being synced when sound events are written.
struct t_soundSyncPlayer {
  int32_t hasRoom = 0;
  int32_t hasCreature = 0;
  int32_t creatureRegion = 0;
  int32_t (*regionAt)(int32_t x, int32_t y) = nullptr;  // in the player's room
};
extern t_soundSyncPlayer soundSyncPlayer;

struct soundEvent {
  int16_t soundId, x, y, range, serial;
  uint8_t kind;  // 0 play, 1 stop
};
struct soundEventQueue {
  soundEvent events[SOUND_EVENT_MAX];
  int32_t count;
};

void addLoopingSound(int soundId);
int isLoopingSound(int soundId);
// The next sound serial, 1..32767: a tag that fits the events' 16 bits and is never 0 (the
// music plays under tag 0).
int takeSoundSerial();
int queueSoundEvent(soundEventQueue* queue, int soundId, int x, int y, int range);
void queueSoundStop(soundEventQueue* queue, int serial);
int writeSoundEvents(soundEventQueue* queue);
// The track playing now, -1 or 0 without one.
int currentMusicTrack();
// The room track of a room's music setting (fields 139..155 by index 0..16); 0 for a setting
// that names none.
int roomMusicTrack(int music);
// The hunt's music and the sting that opens it.
constexpr int SOUND_FIELD_CHASE_MUSIC = 166, SOUND_FIELD_CHASE_STING = 21;

// The built-in sounds in their registration order (ids 1..153).
struct t_builtinSound {
  const char* name;
  int16_t field, field2;  // named table fields that receive the id (-1 none)
};
extern const t_builtinSound BUILTIN_SOUNDS[BUILTIN_SOUND_COUNT];

// Playback a rule asks for directly (a death jingle, a jump, a match's music).
struct t_soundPlayback {
  void (*playSoundAt)(int soundId, int x, int y, int range, int tag);
  int (*playStepSound)(int variant, int x, int y);
  void (*playMusic)(int track, int loops, int fade, int priority);
};
extern t_soundPlayback soundPlayback;
