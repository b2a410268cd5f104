// The audio manager: effects on duplicated buffers, streams decoded into ring buffers by the
// audio thread, the command queue between the two threads.
#include "engine/audio/audio.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/utils.h"
#include "engine/core/threads.h"
#include "engine/files/file.h"
#include "engine/platform/sound_device.h"

// Plays short effects and long streamed music through two fixed sets of channels. An effect
// starts, pauses and stops in the caller's thread. A stream is only reserved by play, which queues
// a command; threadStep takes it up, opens the decoder, fills the ring and from then on tops it up
// until endingCheck finds the last byte played. channelLock guards the channels of both kinds and
// commandLock the queue. Init must succeed before anything can be loaded or played, and shutdown
// ends the thread before it frees what the thread uses.
QBRAudio qbrAudio;

namespace {

constexpr int LOCK_SLEEP_MS = 1;
constexpr int REFILL_THRESHOLD = 88200;      // half a second still to play
// One and a half seconds of 44100 Hz stereo at 16 bits (176400 bytes a second). endingCheck takes
// a write position further ahead than this as a cursor that has already gone round the ring.
constexpr int ENDING_MAX_BEHIND = 264600;

// CHANNEL_STARTING counts as active, so a stop can reach a stream whose play command is still in
// the queue.
bool streamActive(const QBRPlayerChannel& c) {
  return c.state == CHANNEL_PLAYING || c.state == CHANNEL_PAUSED || c.state == CHANNEL_STARTING ||
         c.state == CHANNEL_ENDING;
}

// The paused state is tested apart from the voice, so that a paused effect keeps its channel and
// can still be stopped or given a new volume.
bool effectActive(const QBREffectChannel& c) {
  return c.voice && (c.state == CHANNEL_PAUSED || sdVoicePlaying(c.voice));
}

// The decoder reads the file through these, so the stream never depends on the library's own
// stdio build.
size_t readFn(void* ptr, size_t size, size_t count, void* source) {
  return std::fread(ptr, size, count, static_cast<FILE*>(source));
}
int seekFn(void* source, ogg_int64_t offset, int whence) {
  return std::fseek(static_cast<FILE*>(source), long(offset), whence);
}
long tellFn(void* source) { return std::ftell(static_cast<FILE*>(source)); }

// The close callback is null, so ov_clear leaves the FILE open. Whoever opened it must call fclose
// as well, after ov_clear.
const ov_callbacks FILE_CALLBACKS = {readFn, seekFn, nullptr, tellFn};

// Clearing threadRunning is the last thing the thread does: stopThread waits for it before the
// channels may be freed.
void audioThread(void*) {
  while (qbrAudio.threadKeepRunning) {
    qbrAudio.threadStep();
    qv_threads::sleep(AUDIO_THREAD_PERIOD_MS);
  }
  qbrAudio.threadRunning = 0;
}

}  // namespace

// Full volume gives 0 and the scale falls in a straight line towards -6000: volume 0.5 at master 1
// gives (50 - 100) * 60 = -3000. Zero on either side skips the scale and gives AUDIO_SILENCE.
int audioAppliedVolume(float volume, float master) {
  if (volume <= 0 || master <= 0) return AUDIO_SILENCE;
  return int((master * volume * 100 - 100) * 60);
}

// Handles run from 1 to 0x7FFFFFFF and then start again at 1. Zero is never given out, because
// play returns it for failure and setPanHandle ignores it.
int QBRAudio::nextHandle() {
  if (playCounter == 0x7FFFFFFF) playCounter = 0;
  return ++playCounter;
}

bool QBRAudio::Init(void*) {
  if (initialised) return enabled;
  if (!sdOpen()) {
    audioError("QBRAudio::Init()", "Error creating DSound device.");
    logInitGame.writeLine("no audio device: the game runs silent", "log_initGame.txt", USER_FOLDER);
    return false;
  }
  for (int i = 0; i < STREAM_CHANNEL_MAX; i++) {
    streams[i] = QBRPlayerChannel();
    streams[i].ring = sdCreateStream(STREAM_RING_BYTES, STREAM_RATE);
    if (!streams[i].ring) {
      audioError("QBRAudio::InitStreamChannels()", "Error creating DSound buffer for streamed sound (channel %d).", i);
      // Channel i got neither a ring nor blocks, so only the channels before it are undone.
      for (int j = 0; j < i; j++) {
        sdFreeStream(streams[j].ring), streams[j].ring = nullptr;
        streams[j].freeBlocks();
      }
      sdClose();
      logInitGame.writeLine("no audio device: the game runs silent", "log_initGame.txt", USER_FOLDER);
      return false;
    }
    streams[i].takeBlocks();
  }
  if (!sdCanPanStereo())
    logInitGame.writeLine("audio: stereo sounds cannot be panned on this device", "log_initGame.txt", USER_FOLDER);
  // Both flags are set before the thread exists: it reads threadKeepRunning at once and would
  // leave its loop on a zero, and stopThread must see it as running from the start.
  threadKeepRunning = 1;
  threadRunning = 1;
  if (!qv_threads::createThread(audioThread, nullptr, 0)) {
    threadKeepRunning = 0;
    threadRunning = 0;
    audioError("QBRAudio::Init()", "Error creating Audio Thread.");
    for (auto& s : streams) {
      sdFreeStream(s.ring), s.ring = nullptr;
      s.freeBlocks();
    }
    sdClose();
    return false;
  }
  // Set only when everything has worked, so a failed Init can be tried again, while a second call
  // after success just returns enabled.
  initialised = 1;
  enabled = 1;
  return true;
}

void QBRAudio::stopThread() {
  threadKeepRunning = 0;
  while (threadRunning) qv_threads::sleep(AUDIO_THREAD_PERIOD_MS);
}

// With the thread gone nothing else steps the channels, so no lock is taken. Voices are freed
// before the sound buffers they were duplicated from.
void QBRAudio::shutdown() {
  if (!initialised) return;
  stopThread();
  for (auto& c : effects) {
    sdFreeVoice(c.voice);
    c = QBREffectChannel();
  }
  for (auto& s : streams) {
    s.closeDecoder();
    s.freeBlocks();
    sdFreeStream(s.ring);
    s = QBRPlayerChannel();
  }
  for (auto& sound : sounds) {
    if (!sound) continue;
    sdFreeBuffer(sound->buffer);
    pfree2(sound, 0);
    sound = nullptr;
  }
  commandCount = 0;
  sdClose();
  initialised = enabled = 0;
  playCounter = 0;
}

// ---- loading

bool QBRAudio::loadSound(int soundId, const char* path, bool streamed, int priority) {
  if (!enabled) return false;
  if (soundId < 0 || soundId >= SOUND_MAX) {
    audioError("QBRAudio::loadSound()", "ERROR : Sound ID (%d) out of range (file '%s').", soundId, path);
    return false;
  }
  if (std::strlen(path) >= SOUND_PATH_MAX) {
    audioError("QBRAudio::loadSound()", "ERROR : Sound file name too long '%s'.", path);
    return false;
  }
  if (sounds[soundId]) {
    audioError("QBRAudio::loadSound()", "ERROR : Sound already initialized (soundID : %d, file '%s').", soundId, path);
    return false;
  }
  return streamed ? LoadStream(soundId, path, priority) : LoadSound(soundId, path);
}

// Reads the header strictly in order: a 16-byte "fmt " chunk with "data" right behind it. A file
// with other chunks in between is refused, without an error message.
bool QBRAudio::LoadSound(int soundId, const char* path) {
  qv_file file;
  if (!file.openRead(path)) {
    audioError("QBRAudio::LoadSound()", "ERROR : Can't open sound file '%s'.", path);
    return false;
  }
  QBRWaveFormat f;
  bool ok = file.readTag("RIFF");
  file.readU32();
  ok = ok && file.readTag("WAVE") && file.readTag("fmt ") && file.readU32() == 16;
  if (ok) {
    f.formatTag = file.readU16();
    f.channels = file.readU16();
    f.samplesPerSec = file.readU32();
    f.bytesPerSec = file.readU32();
    f.blockAlign = file.readU16();
    f.bitsPerSample = file.readU16();
    ok = file.readTag("data");
  }
  uint32_t dataSize = ok ? file.readU32() : 0;
  // Only plain PCM that the device can take directly; anything else stays unloaded.
  ok = ok && f.formatTag == 1 && f.blockAlign != 0 && (f.channels == 1 || f.channels == 2) &&
       (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.blockAlign == f.channels * f.bitsPerSample / 8 &&
       f.samplesPerSec > 0 && dataSize <= uint32_t(file.bytesLeft());
  if (!ok) {
    file.close();
    return false;
  }
  // Cuts a partial sample frame off the end: 1003 bytes of 16-bit stereo (blockAlign 4) become
  // 1000, which is a length of 250 frames.
  dataSize -= dataSize % f.blockAlign;
  // At least one byte is asked for, so that an empty data chunk does not become an allocation of
  // size zero.
  auto* data = pallocArray<uint8_t>(dataSize > 0 ? dataSize : 1, "QBRAudio->LoadSound()", false);
  file.read(data, int(dataSize));
  file.close();
  sd_buffer* buffer = sdCreateBuffer(f.channels, int(f.samplesPerSec), f.bitsPerSample, data, int(dataSize));
  pfree2(data, 0);
  if (!buffer) {
    audioError("QBRAudio::LoadSound()", "Error creating DSound buffer (file '%s').", path);
    return false;
  }
  auto* sound = pallocArray<QBRSound>(1, "QBRAudio sound record");
  *sound = QBRSound();
  sound->loaded = 1;
  sound->priority = 1;
  sound->channels = f.channels;
  sound->samplesPerSec = int(f.samplesPerSec);
  sound->length = int(dataSize / f.blockAlign);
  sound->format = f;
  sound->buffer = buffer;
  sounds[soundId] = sound;
  return true;
}

// Opens the file only to check that it is Vorbis in the ring's layout, then closes it again. The
// record keeps the path, and openDecoder opens the file anew for each play.
bool QBRAudio::LoadStream(int soundId, const char* path, int priority) {
  FILE* fp = std::fopen(path, "rb");
  if (!fp) {
    audioError("QBRAudio::LoadStream()", "ERROR : Can't open sound file '%s'.", path);
    return false;
  }
  OggVorbis_File vf;
  if (ov_open_callbacks(fp, &vf, nullptr, 0, FILE_CALLBACKS) < 0) {
    std::fclose(fp);
    audioError("QBRAudio::LoadStream()", "Error loading streamed file '%s' (not an OGG file?).", path);
    return false;
  }
  vorbis_info* info = ov_info(&vf, -1);
  if (!info) {
    ov_clear(&vf);
    std::fclose(fp);
    audioError("QBRAudio::LoadStream()", "Error getting info from streamed file '%s'.", path);
    return false;
  }
  int channels = info->channels;
  int rate = int(info->rate);
  ov_clear(&vf);
  std::fclose(fp);
  // The ring buffers take 44100 Hz stereo only; another layout would play as noise.
  if (channels != 2 || rate != STREAM_RATE) {
    audioError("QBRAudio::LoadStream()", "Error getting info from streamed file '%s'.", path);
    return false;
  }
  auto* sound = pallocArray<QBRSound>(1, "QBRAudio sound record");
  *sound = QBRSound();
  sound->loaded = 1;
  sound->streamed = 1;
  sound->priority = priority;
  sound->channels = channels;
  sound->samplesPerSec = rate;
  // The length of a stream is not measured.
  sound->length = -1;
  std::snprintf(sound->fileName, sizeof sound->fileName, "%s", path);
  sounds[soundId] = sound;
  return true;
}

bool QBRAudio::unloadSound(int soundId) {
  if (!enabled) return false;
  if (soundId < 0 || soundId >= SOUND_MAX) {
    audioError("QBRAudio::unloadSound()", "ERROR : Sound ID (%d) out of range.", soundId);
    return false;
  }
  QBRSound* sound = sounds[soundId];
  if (!sound) return false;
  {
    // The voices go and the slot is emptied under the lock, so the audio thread sees the sound
    // either whole or not at all. A play command still queued for it then finds its channel
    // stopped. The buffer is freed only after its voices.
    t_spinGuard guard(channelLock, LOCK_SLEEP_MS);
    for (auto& c : effects) {
      if (c.soundId != soundId || !c.voice) continue;
      sdFreeVoice(c.voice);
      c.voice = nullptr;
      c.state = CHANNEL_STOPPED;
    }
    for (auto& s : streams)
      if (s.soundId == soundId && streamActive(s)) {
        stopStream(s);
        s.closeDecoder();
      }
    sounds[soundId] = nullptr;
  }
  sdFreeBuffer(sound->buffer);
  pfree2(sound, 0);
  return true;
}

// ---- playing

void QBRAudio::applyVolume(QBREffectChannel& c) { sdVoiceSetVolume(c.voice, audioAppliedVolume(c.volume, masterVolume)); }
void QBRAudio::applyVolume(QBRPlayerChannel& c) { sdStreamSetVolume(c.ring, audioAppliedVolume(c.volume, masterVolume)); }

// Returns a handle, or 0 on failure. For an effect, loop is just on or off; for a stream it is the
// number of repeats, and a negative one repeats for ever (see fill). A playing sound is never
// pushed out: with no free channel of its kind the call returns 0.
int QBRAudio::play(int soundId, int loop, float volume, int tag) {
  if (!enabled || soundId < 0 || soundId >= SOUND_MAX) return 0;
  QBRSound* sound = sounds[soundId];
  if (!sound || !sound->loaded) {
    audioError("QBRAudio::play()", "ERROR : Sound FX has not been initialized. (soundID : %d)", soundId);
    return 0;
  }
  // -1 asks for full volume; any other value is held between 0 and 1.
  volume = volume == -1.0f ? 1.0f : clampF(volume, 0, 1);
  // Held while pushCommand takes commandLock. threadStep lets go of commandLock before it takes
  // channelLock, so the two are never nested the other way round, which could deadlock.
  t_spinGuard guard(channelLock, LOCK_SLEEP_MS);
  if (!sound->streamed) {
    for (auto& c : effects) {
      if (c.busy || (c.voice && (sdVoicePlaying(c.voice) || c.state == CHANNEL_PAUSED))) continue;
      c.busy = 1;
      sdFreeVoice(c.voice);
      c.voice = nullptr;
      int handle = nextHandle();
      c.soundId = soundId;
      c.handle = handle;
      c.tag = tag;
      c.priority = sound->priority;
      c.volume = volume;
      c.loop = loop != 0;
      c.channels = sound->channels;
      c.samplesPerSec = sound->samplesPerSec;
      c.length = sound->length;
      // Each play has a voice of its own, so one sound can overlap itself on several channels.
      c.voice = sdDuplicate(sound->buffer);
      if (!c.voice) {
        audioError("QBRAudio::Play()", "Error duplicating DSound buffer (soundID : %d.", soundId);
        c.state = CHANNEL_STOPPED;
        c.busy = 0;
        return 0;
      }
      applyVolume(c);
      sdVoicePlay(c.voice, c.loop);
      c.state = CHANNEL_PLAYING;
      c.busy = 0;
      return handle;
    }
    return 0;
  }
  for (int i = 0; i < STREAM_CHANNEL_MAX; i++) {
    QBRPlayerChannel& s = streams[i];
    if (sdStreamPlaying(s.ring) || s.state == CHANNEL_PAUSED || s.state == CHANNEL_STARTING) continue;
    int handle = nextHandle();
    // Reserves the channel until the audio thread gets to the command; without this a second play
    // could pick the same one.
    s.state = CHANNEL_STARTING;
    s.soundId = soundId;
    s.handle = handle;
    s.tag = tag;
    s.priority = sound->priority;
    s.volume = volume;
    audioCommand command{AUDIO_CMD_PLAY_STREAM, soundId, handle, loop, i, volume};
    if (!pushCommand(command)) {
      // A start that never reaches the thread must not hold the channel.
      s.state = CHANNEL_STOPPED;
      return 0;
    }
    return handle;
  }
  return 0;
}

bool QBRAudio::isPlaying(int soundId) {
  if (!enabled) return false;
  t_spinGuard guard(channelLock, LOCK_SLEEP_MS);
  for (auto& s : streams)
    if (s.soundId == soundId && streamActive(s)) return true;
  for (auto& c : effects)
    if (c.soundId == soundId && !c.busy && effectActive(c)) return true;
  return false;
}

// The caller holds channelLock. The decoder stays open until the channel's next openDecoder or
// closeDecoder.
void QBRAudio::stopStream(QBRPlayerChannel& s) {
  sdStreamStop(s.ring);
  sdStreamSetPosition(s.ring, 0);
  s.state = CHANNEL_STOPPED;
}

void QBRAudio::stop(int soundId) {
  if (!enabled) return;
  t_spinGuard guard(channelLock, LOCK_SLEEP_MS);
  for (auto& c : effects)
    if (c.soundId == soundId && effectActive(c)) {
      sdVoiceStop(c.voice);
      c.state = CHANNEL_STOPPED;
    }
  for (auto& s : streams)
    if (s.soundId == soundId && streamActive(s)) stopStream(s);
}

// Stops one channel at most. If an active stream has the tag, the stop goes through the queue,
// behind any play already waiting there, and effects with that tag are left alone. Otherwise the
// first active effect with the tag stops at once.
void QBRAudio::stopTag(int tag) {
  if (!enabled) return;
  {
    t_spinGuard guard(channelLock, LOCK_SLEEP_MS);
    bool stream = false;
    for (auto& s : streams) stream = stream || (s.tag == tag && streamActive(s));
    if (!stream) {
      for (auto& c : effects)
        if (c.tag == tag && effectActive(c)) {
          sdVoiceStop(c.voice);
          c.state = CHANNEL_STOPPED;
          break;
        }
      return;
    }
  }
  // The command has no field for a tag, so it travels in the handle field, where runCommand reads
  // it.
  pushCommand(audioCommand{AUDIO_CMD_STOP_TAG, 0, tag, 0, 0, 0});
}

// Effects pause here and now, streams when the audio thread reaches the command. resumeAll and
// stopAll are split the same way.
void QBRAudio::pauseAll() {
  if (!enabled) return;
  pushCommand(audioCommand{AUDIO_CMD_PAUSE_ALL});
  t_spinGuard guard(channelLock, LOCK_SLEEP_MS);
  for (auto& c : effects)
    if (c.voice && c.state != CHANNEL_PAUSED && sdVoicePlaying(c.voice)) {
      sdVoicePause(c.voice);
      c.state = CHANNEL_PAUSED;
    }
}

void QBRAudio::resumeAll() {
  if (!enabled) return;
  pushCommand(audioCommand{AUDIO_CMD_RESUME_ALL});
  t_spinGuard guard(channelLock, LOCK_SLEEP_MS);
  for (auto& c : effects)
    if (c.voice && c.state == CHANNEL_PAUSED) {
      sdVoicePlay(c.voice, c.loop);
      c.state = CHANNEL_PLAYING;
    }
}

void QBRAudio::stopAll() {
  if (!enabled) return;
  pushCommand(audioCommand{AUDIO_CMD_STOP_ALL});
  t_spinGuard guard(channelLock, LOCK_SLEEP_MS);
  for (auto& c : effects)
    if (effectActive(c)) {
      sdVoiceStop(c.voice);
      c.state = CHANNEL_STOPPED;
    }
}

void QBRAudio::setVolume(int soundId, float volume) {
  if (!enabled || soundId < 1 || soundId >= SOUND_MAX || !sounds[soundId]) return;
  volume = clampF(volume, 0, 1);
  t_spinGuard guard(channelLock, LOCK_SLEEP_MS);
  sounds[soundId]->volume = volume;
  for (auto& c : effects)
    if (c.soundId == soundId && effectActive(c)) c.volume = volume, applyVolume(c);
  for (auto& s : streams)
    if (s.soundId == soundId && streamActive(s)) s.volume = volume, applyVolume(s);
}

// Changes only the first active channel with the tag, looking at streams before effects.
void QBRAudio::setChannelVolume(int tag, float volume) {
  if (!enabled) return;
  volume = clampF(volume, 0, 1);
  t_spinGuard guard(channelLock, LOCK_SLEEP_MS);
  for (auto& s : streams)
    if (s.tag == tag && streamActive(s)) {
      s.volume = volume;
      applyVolume(s);
      return;
    }
  for (auto& c : effects)
    if (c.tag == tag && effectActive(c)) {
      c.volume = volume;
      applyVolume(c);
      return;
    }
}

// The new master is stored even when nothing is applied, and later volume changes and starts use
// it. Starting streams are left out because runCommand applies the master in force when they
// begin.
void QBRAudio::setMasterVolume(float volume, bool apply) {
  masterVolume = clampF(volume, 0, 1);
  if (!apply || !enabled) return;
  t_spinGuard guard(channelLock, LOCK_SLEEP_MS);
  for (auto& c : effects)
    if (effectActive(c)) applyVolume(c);
  for (auto& s : streams)
    if (s.state == CHANNEL_PLAYING || s.state == CHANNEL_PAUSED || s.state == CHANNEL_ENDING) applyVolume(s);
}

// Maps -100..100 to -6000..6000: 50 gives 3000, and 250 is first cut to 100.
int audioDevicePan(int pan) {
  return clampInt(pan, -100, 100) * 60;
}

void QBRAudio::setPanHandle(int handle, int pan) {
  if (!enabled || handle == 0) return;
  t_spinGuard guard(channelLock, LOCK_SLEEP_MS);
  for (auto& s : streams)
    if (s.handle == handle && streamActive(s)) return sdStreamSetPan(s.ring, audioDevicePan(pan));
  for (auto& c : effects)
    if (c.handle == handle && c.voice) return sdVoiceSetPan(c.voice, audioDevicePan(pan));
}

void QBRAudio::setPan(int tag, int pan) {
  if (!enabled) return;
  t_spinGuard guard(channelLock, LOCK_SLEEP_MS);
  for (auto& s : streams)
    if (s.tag == tag && streamActive(s)) return sdStreamSetPan(s.ring, audioDevicePan(pan));
  for (auto& c : effects)
    if (c.tag == tag && effectActive(c)) return sdVoiceSetPan(c.voice, audioDevicePan(pan));
}

// ---- the command queue and the audio thread

bool QBRAudio::pushCommand(const audioCommand& command) {
  t_spinGuard guard(commandLock, LOCK_SLEEP_MS);
  if (commandCount >= AUDIO_COMMAND_MAX) return false;
  commands[commandCount++] = command;
  return true;
}

// Runs on the audio thread, with channelLock held by threadStep.
void QBRAudio::runCommand(const audioCommand& cmd) {
  switch (cmd.type) {
    case AUDIO_CMD_PLAY_STREAM: {
      if (cmd.channel < 0 || cmd.channel >= STREAM_CHANNEL_MAX) return;
      QBRPlayerChannel& s = streams[cmd.channel];
      // A stop that came between the play and this command wins.
      if (s.state != CHANNEL_STARTING || s.handle != cmd.handle) return;
      sdStreamStop(s.ring);
      sdStreamSetPosition(s.ring, 0);
      QBRSound* sound = cmd.soundId >= 0 && cmd.soundId < SOUND_MAX ? sounds[cmd.soundId] : nullptr;
      if (!sound || !sound->streamed || !s.fillBlock || !s.openDecoder(sound->fileName)) {
        s.state = CHANNEL_STOPPED;
        return;
      }
      s.soundId = cmd.soundId;
      s.loops = cmd.loops;
      s.volume = cmd.volume;
      s.ended = 0;
      s.ending = 0;
      s.lastRead = 0;
      s.playCursor = s.prevPlayCursor = 0;
      s.wraps = 0;
      // fill counts what it writes into the total.
      s.totalWritten = 0;
      s.fillBlockOnce();
      // The whole block is written, silence included, but writePos marks the end of the real
      // sound. A file of 100000 bytes puts it at 100000, and endingCheck stops the channel there.
      sdStreamWrite(s.ring, 0, s.fillBlock, STREAM_BYTES_PER_SECOND);
      s.writePos = s.filled;
      applyVolume(s);
      sdStreamSetPan(s.ring, 0);
      sdStreamPlay(s.ring);
      s.state = CHANNEL_PLAYING;
      return;
    }
    case AUDIO_CMD_STOP_TAG:
      for (auto& s : streams)
        if (s.tag == cmd.handle && streamActive(s)) {
          stopStream(s);
          return;
        }
      return;
    case AUDIO_CMD_PAUSE_ALL:
      for (auto& s : streams)
        if (s.state == CHANNEL_PLAYING || s.state == CHANNEL_ENDING) {
          sdStreamStop(s.ring);
          s.state = CHANNEL_PAUSED;
        }
      return;
    // A stream paused while ending also comes back as CHANNEL_PLAYING. Its ended flag is still
    // set, so PlayManage sends it back to CHANNEL_ENDING in the same step.
    case AUDIO_CMD_RESUME_ALL:
      for (auto& s : streams)
        if (s.state == CHANNEL_PAUSED) {
          sdStreamPlay(s.ring);
          s.state = CHANNEL_PLAYING;
        }
      return;
    case AUDIO_CMD_STOP_ALL:
      for (auto& s : streams)
        if (streamActive(s)) stopStream(s);
      return;
    default:
      return;
  }
}

// Called once the decoder has nothing more to give, to stop the ring when the cursor reaches
// writePos.
void QBRAudio::endingCheck(QBRPlayerChannel& s) {
  int cursor = sdStreamPlayCursor(s.ring);
  if (cursor < s.playCursor) s.wraps++;
  s.prevPlayCursor = s.playCursor;
  s.playCursor = cursor;
  // The last block was written while the cursor was late in the ring, so the cursor may stand
  // above writePos with sound still to play. Nothing is compared until it has come round into the
  // first second.
  if (s.ending) {
    if (cursor < STREAM_BYTES_PER_SECOND) s.ending = 0;
    return;
  }
  // Plays on while the end is ahead and near. With writePos at 300000 and the cursor gone round to
  // 20000, the gap of 280000 is over the limit: the end has been passed, and the stream stops.
  if (cursor < s.writePos && s.writePos - cursor <= ENDING_MAX_BEHIND) return;
  stopStream(s);
}

// Takes one command per step, oldest first, so several queued commands spread over as many thread
// periods.
void QBRAudio::threadStep() {
  audioCommand command;
  bool haveCommand = false;
  {
    t_spinGuard guard(commandLock, LOCK_SLEEP_MS);
    if (commandCount > 0) {
      command = commands[0];
      for (int i = 1; i < commandCount; i++) commands[i - 1] = commands[i];
      commands[--commandCount] = audioCommand();
      haveCommand = true;
    }
  }
  t_spinGuard guard(channelLock, LOCK_SLEEP_MS);
  if (haveCommand) runCommand(command);
  // An effect that has run out tells nobody, so its state is brought up to date here.
  for (auto& c : effects)
    if (!c.busy && c.voice && c.state != CHANNEL_PAUSED && !sdVoicePlaying(c.voice)) c.state = CHANNEL_STOPPED;
  for (auto& s : streams) {
    sdStreamPump(s.ring);
    if (s.state == CHANNEL_PLAYING) {
      if (s.PlayManage()) s.state = CHANNEL_ENDING;
    } else if (s.state == CHANNEL_ENDING) {
      endingCheck(s);
    }
  }
}

// ---- stream channels

void QBRPlayerChannel::takeBlocks() {
  if (!decoderRecord) decoderRecord = pallocArray<OggVorbis_File>(1, "QBRPlayerChannel decoder");
  if (!fillBlock) fillBlock = pallocArray<uint8_t>(STREAM_BYTES_PER_SECOND, "QBRPlayerChannel fill", true);
}

void QBRPlayerChannel::freeBlocks() {
  // The open decoder normally lives in decoderRecord, so it must be closed before that memory
  // goes.
  closeDecoder();
  pfree2(decoderRecord, 0);
  pfree2(fillBlock, 0);
  decoderRecord = nullptr;
  fillBlock = nullptr;
}

bool QBRPlayerChannel::openDecoder(const char* path) {
  closeDecoder();
  FILE* fp = std::fopen(path, "rb");
  if (!fp) {
    audioError("QBRPlayerChannel::PlaySetup()", "ERROR : Can't open sound file '%s'.", path);
    return false;
  }
  // The channel's own record is used when there is one. One allocated here instead belongs to the
  // decoder, and closeDecoder frees it.
  OggVorbis_File* vf = decoderRecord ? decoderRecord : pallocArray<OggVorbis_File>(1, "QBRPlayerChannel decoder");
  std::memset(vf, 0, sizeof *vf);
  if (ov_open_callbacks(fp, vf, nullptr, 0, FILE_CALLBACKS) < 0) {
    std::fclose(fp);
    if (vf != decoderRecord) pfree2(vf, 0);
    audioError("QBRPlayerChannel::PlaySetup()", "Error loading streamed file '%s' (not an OGG file?).", path);
    return false;
  }
  decoder = vf;
  file = fp;
  opened = 1;
  ended = 0;
  return true;
}

void QBRPlayerChannel::closeDecoder() {
  if (!decoder) return;
  ov_clear(decoder);
  if (decoder != decoderRecord) pfree2(decoder, 0);
  std::fclose(static_cast<FILE*>(file));
  decoder = nullptr;
  file = nullptr;
  opened = 0;
}

// Decodes until size bytes are there, rewinding at the end of the file while loops allows it. It
// returns less than size only with ended set. loops 0 plays once, 2 plays three times, and a
// negative value is never counted down.
int QBRPlayerChannel::fill(uint8_t* dst, int size) {
  if (!decoder) {
    ended = 1;
    return 0;
  }
  int n = 0;
  bool dataSinceSeek = true;
  while (n < size) {
    int section = 0;
    long got = ov_read(decoder, reinterpret_cast<char*>(dst + n), size - n, 0, 2, 1, &section);
    // A gap in the data is no end: the decoder can go on behind it.
    if (got == OV_HOLE) continue;
    if (got > 0) {
      n += int(got);
      dataSinceSeek = true;
      continue;
    }
    // The end of the file, or a damaged one: a file that gives nothing after a rewind would
    // otherwise loop here for ever.
    if (got < 0 || !dataSinceSeek || loops == 0) {
      ended = 1;
      break;
    }
    if (ov_pcm_seek(decoder, 0) != 0) {
      ended = 1;
      break;
    }
    dataSinceSeek = false;
    if (loops > 0) loops--;
  }
  lastRead = n;
  totalWritten += n;
  return n;
}

void QBRPlayerChannel::fillBlockOnce() {
  filled = fill(fillBlock, STREAM_BYTES_PER_SECOND);
  // Zero is silence in signed 16-bit samples. It also covers older sound in the ring, which would
  // be heard if the cursor ran past the end before the thread stopped it.
  std::memset(fillBlock + filled, 0, size_t(STREAM_BYTES_PER_SECOND - filled));
}

// Tops up the ring and returns true once the decoder is exhausted. The call that writes the last
// block still returns false; the next one reports the end.
bool QBRPlayerChannel::PlayManage() {
  int cursor = sdStreamPlayCursor(ring);
  if (cursor < playCursor) wraps++;
  prevPlayCursor = playCursor;
  playCursor = cursor;
  if (ended) return true;
  distance = writePos - cursor;
  // The write position has wrapped and the cursor has not, so the ring's length is added to get
  // the bytes still to play. With writePos 176400, a cursor at 80000 leaves 96400 and waits, while
  // one at 100000 leaves 76400 and refills.
  if (distance < 0) distance += STREAM_RING_BYTES;
  if (distance >= REFILL_THRESHOLD || !fillBlock) return false;
  fillBlockOnce();
  // Tells endingCheck to let the cursor go round before it compares it with writePos.
  if (ended) ending = cursor > STREAM_BYTES_PER_SECOND;  // the rest of the block stays silent
  sdStreamWrite(ring, writePos, fillBlock, STREAM_BYTES_PER_SECOND);
  // Moves on by the decoded bytes only, so after the last block it marks where the sound ends, not
  // where the silence does.
  writePos = (writePos + filled) % STREAM_RING_BYTES;
  return false;
}
