// QBRAudio: the audio manager. WAV effects on 32 channels, OGG Vorbis streams on 4 ring-buffered
// channels refilled by the audio thread, a master volume and a queue of stream commands.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/lock.h"

constexpr int SOUND_MAX = 512;
constexpr int FX_CHANNEL_MAX = 32;
constexpr int STREAM_CHANNEL_MAX = 4;
constexpr int AUDIO_COMMAND_MAX = 16;
constexpr int SOUND_PATH_MAX = 128;

// The ring buffer of a stream channel: 2 seconds of 44100 Hz 16-bit stereo.
constexpr int STREAM_RATE = 44100;
constexpr int STREAM_BYTES_PER_SECOND = 176400;
constexpr int STREAM_RING_BYTES = 352800;
constexpr int AUDIO_THREAD_PERIOD_MS = 50;

// Volumes in hundredths of a decibel, pans in the device's units.
constexpr int AUDIO_SILENCE = -10000;

enum : int {
  CHANNEL_UNUSED = 0,
  CHANNEL_PLAYING = 1,
  CHANNEL_PAUSED = 2,
  CHANNEL_STOPPED = 3,
  CHANNEL_STARTING = 4,
  CHANNEL_ENDING = 5,
};

enum : int {
  AUDIO_CMD_PLAY_STREAM = 1,
  AUDIO_CMD_STOP_TAG = 4,
  AUDIO_CMD_PAUSE_ALL = 5,
  AUDIO_CMD_RESUME_ALL = 6,
  AUDIO_CMD_STOP_ALL = 7,
};

struct sd_buffer;  // a static sound buffer of the device layer
struct sd_voice;   // a playing source of the device layer (one per effect play)
struct sd_stream;  // a looping ring buffer of the device layer
struct OggVorbis_File;

struct QBRWaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t bytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
};

struct QBRSound {
  uint8_t loaded = 0;
  uint8_t streamed = 0;
  int priority = 1;
  float volume = 1.0f;
  int channels = 0;
  int samplesPerSec = 0;
  int length = 0;  // WAV: frames; stream: -1
  char fileName[SOUND_PATH_MAX] = {};
  QBRWaveFormat format;
  sd_buffer* buffer = nullptr;
};

struct QBREffectChannel {
  uint8_t busy = 0;
  int soundId = 0;
  int handle = 0;
  int tag = 0;
  int priority = 0;
  float volume = 0;
  uint8_t loop = 0;
  int channels = 0, samplesPerSec = 0, length = 0;
  int state = CHANNEL_UNUSED;
  sd_voice* voice = nullptr;
};

struct QBRPlayerChannel {
  uint8_t opened = 0;
  int soundId = 0;
  int handle = 0;
  int tag = 0;
  int priority = 0;
  float volume = 0;
  int loops = 0;  // remaining loops, -1 endless
  int channels = 0, samplesPerSec = 0, length = 0;
  int state = CHANNEL_UNUSED;
  sd_stream* ring = nullptr;
  OggVorbis_File* decoder = nullptr;       // non-null while a file is open
  // Blocks the manager takes once when it starts, so the audio thread never allocates: the
  // decoder's record and the refill block (one second of sound).
  OggVorbis_File* decoderRecord = nullptr;
  uint8_t* fillBlock = nullptr;
  void* file = nullptr;  // the FILE* the decoder reads
  uint8_t ended = 0;     // the decoder has delivered its last data
  int lastRead = 0, filled = 0;
  int playCursor = 0, prevPlayCursor = 0, writePos = 0, distance = 0;
  uint8_t ending = 0;
  int wraps = 0;
  int64_t totalWritten = 0;

  // Takes the channel's blocks (the manager, when it starts) and gives them back.
  void takeBlocks();
  void freeBlocks();
  // Opens the sound file and its decoder, closing one still open; false on failure. A channel
  // without its blocks takes a decoder record for the time the file is open.
  bool openDecoder(const char* path);
  void closeDecoder();
  // Decodes into dst until it is full or the last loop ends; seeks back to the start at each end
  // of file. Returns the bytes filled (sets ended when the last loop finished).
  int fill(uint8_t* dst, int size);
  // Decodes one second into the refill block, silence behind what the decoder gave.
  void fillBlockOnce();
  // One refill step of the audio thread; true when the decoder had already ended.
  bool PlayManage();
};

struct audioCommand {
  int type = 0;
  int soundId = 0;
  int handle = 0;  // for AUDIO_CMD_STOP_TAG: the channel tag
  int loops = 0;
  int channel = 0;
  float volume = 0;
};

struct QBRAudio {
  uint8_t initialised = 0;
  uint8_t enabled = 0;
  int playCounter = 0;
  float masterVolume = 0.7f;

  // Kept by value: neither thread allocates to queue or take a command.
  audioCommand commands[AUDIO_COMMAND_MAX];
  int commandCount = 0;
  t_spinLock commandLock;
  // Channels are touched by both threads: the main thread's operations and the audio thread's
  // refill and polling take this lock, so a stop or a volume never meets a half-done refill.
  t_spinLock channelLock;
  // Read by one thread while the other writes them: atomic, which volatile is not.
  std::atomic<uint8_t> threadRunning{0};
  std::atomic<uint8_t> threadKeepRunning{0};

  QBRSound* sounds[SOUND_MAX] = {};
  QBRPlayerChannel streams[STREAM_CHANNEL_MAX];
  QBREffectChannel effects[FX_CHANNEL_MAX];

  // Opens the default device and starts the audio thread; false (and silent) when no device opens.
  bool Init(void* window);
  void shutdown();
  // Stops the audio thread and waits for it (tests then step it by hand with threadStep).
  void stopThread();

  bool loadSound(int soundId, const char* path, bool streamed, int priority);
  bool unloadSound(int soundId);
  int play(int soundId, int loop, float volume, int tag);
  bool isPlaying(int soundId);
  void stop(int soundId);
  void stopTag(int tag);
  void pauseAll();
  void resumeAll();
  void stopAll();
  void setVolume(int soundId, float volume);
  void setChannelVolume(int tag, float volume);
  void setMasterVolume(float volume, bool apply);
  float getMasterVolume() const { return masterVolume; }
  void setPanHandle(int handle, int pan);
  void setPan(int tag, int pan);

  // Internals shared with the audio thread and the tests.
  bool LoadSound(int soundId, const char* path);
  bool LoadStream(int soundId, const char* path, int priority);
  bool pushCommand(const audioCommand& command);
  void runCommand(const audioCommand& command);
  void threadStep();  // one pass of the audio thread's loop, without the sleep
  void endingCheck(QBRPlayerChannel& channel);
  void applyVolume(QBREffectChannel& channel);
  void applyVolume(QBRPlayerChannel& channel);
  void stopStream(QBRPlayerChannel& channel);
  int nextHandle();
};

// Applied volume of a channel in hundredths of a decibel.
int audioAppliedVolume(float volume, float master);
// The device pan of a pan of -100 (left) .. 100 (right); values beyond are clamped.
int audioDevicePan(int pan);

extern QBRAudio qbrAudio;
