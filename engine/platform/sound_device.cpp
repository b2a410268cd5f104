// The sound device over OpenAL Soft. A ring buffer is emulated by queueing short pieces of it
// to one source just ahead of the play position, so data written ahead of the cursor is heard.
#include "engine/platform/sound_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/core/alloc.h"

#ifndef AL_SOURCE_SPATIALIZE_SOFT
#define AL_SOURCE_SPATIALIZE_SOFT 0x1214
#endif

namespace {

ALCdevice* device = nullptr;
ALCcontext* context = nullptr;
bool spatialize = false;

// 50 ms pieces; six queued keep 300 ms ahead of the cursor, well under the half second that
// the audio thread keeps written ahead.
constexpr int STREAM_PIECE_MS = 50;
constexpr int STREAM_QUEUE_DEPTH = 6;

ALenum formatOf(int channels, int bits) {
  if (channels == 1 && bits == 8) return AL_FORMAT_MONO8;
  if (channels == 1 && bits == 16) return AL_FORMAT_MONO16;
  if (channels == 2 && bits == 8) return AL_FORMAT_STEREO8;
  if (channels == 2 && bits == 16) return AL_FORMAT_STEREO16;
  return 0;
}

void setUpSource(ALuint source) {
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
  alSource3f(source, AL_POSITION, 0.0f, 0.0f, -1.0f);
  if (spatialize) alSourcei(source, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
}

// Pan as a direction on the half circle in front of the listener: -10000 fully left.
void setSourcePan(ALuint source, int pan) {
  if (pan < -SD_PAN_MAX) pan = -SD_PAN_MAX;
  if (pan > SD_PAN_MAX) pan = SD_PAN_MAX;
  float x = float(pan) / SD_PAN_MAX;
  alSource3f(source, AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
}

}  // namespace

struct sd_buffer {
  ALuint id = 0;
};

struct sd_voice {
  ALuint source = 0;
};

struct sd_stream {
  std::mutex lock;
  ALuint source = 0;
  ALuint pieces[STREAM_QUEUE_DEPTH] = {};
  ALuint freePieces[STREAM_QUEUE_DEPTH] = {};
  int freeCount = 0;
  uint8_t* ring = nullptr;
  int size = 0;
  int pieceBytes = 0;
  int pieceCount = 0;
  int rate = 0;
  int headPiece = 0;  // ring piece of the first buffer in the source's queue
  int nextPiece = 0;  // ring piece queued next
  int queued = 0;
  bool playing = false;
};

float sdGainOf(int hundredthsDb) {
  if (hundredthsDb <= -10000) return 0.0f;
  if (hundredthsDb >= 0) return 1.0f;
  return std::pow(10.0f, float(hundredthsDb) / 2000.0f);
}

bool sdOpen() {
  if (device) return true;
  device = alcOpenDevice(nullptr);
  if (!device) return false;
  context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    device = nullptr;
    context = nullptr;
    return false;
  }
  alDistanceModel(AL_NONE);
  spatialize = alIsExtensionPresent("AL_SOFT_source_spatialize") == AL_TRUE;
  return true;
}

void sdClose() {
  if (!device) return;
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);
  device = nullptr;
  context = nullptr;
}

bool sdIsOpen() { return device != nullptr; }
bool sdCanPanStereo() { return spatialize; }

sd_buffer* sdCreateBuffer(int channels, int rate, int bits, const void* data, int bytes) {
  ALenum format = formatOf(channels, bits);
  if (!device || !format || rate <= 0 || bytes < 0) return nullptr;
  alGetError();
  ALuint id = 0;
  alGenBuffers(1, &id);
  if (alGetError() != AL_NO_ERROR) return nullptr;
  alBufferData(id, format, data, bytes, rate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &id);
    return nullptr;
  }
  auto* buffer = pallocArray<sd_buffer>(1, "sound device buffer");
  buffer->id = id;
  return buffer;
}

void sdFreeBuffer(sd_buffer* buffer) {
  if (!buffer) return;
  if (device) alDeleteBuffers(1, &buffer->id);
  pfree2(buffer, 0);
}

sd_voice* sdDuplicate(sd_buffer* buffer) {
  if (!device || !buffer) return nullptr;
  alGetError();
  ALuint source = 0;
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) return nullptr;
  setUpSource(source);
  alSourcei(source, AL_BUFFER, ALint(buffer->id));
  auto* voice = pallocArray<sd_voice>(1, "sound device voice");
  voice->source = source;
  return voice;
}

void sdFreeVoice(sd_voice* voice) {
  if (!voice) return;
  if (device) {
    alSourceStop(voice->source);
    alSourcei(voice->source, AL_BUFFER, 0);
    alDeleteSources(1, &voice->source);
  }
  pfree2(voice, 0);
}

void sdVoicePlay(sd_voice* voice, bool loop) {
  if (!voice) return;
  alSourcei(voice->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcePlay(voice->source);
}

void sdVoicePause(sd_voice* voice) {
  if (voice) alSourcePause(voice->source);
}

void sdVoiceStop(sd_voice* voice) {
  if (!voice) return;
  alSourceStop(voice->source);
  alSourceRewind(voice->source);
}

bool sdVoicePlaying(sd_voice* voice) {
  if (!voice) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

void sdVoiceSetVolume(sd_voice* voice, int hundredthsDb) {
  if (voice) alSourcef(voice->source, AL_GAIN, sdGainOf(hundredthsDb));
}

void sdVoiceSetPan(sd_voice* voice, int pan) {
  if (voice) setSourcePan(voice->source, pan);
}

sd_stream* sdCreateStream(int bytes, int rate) {
  if (!device || rate <= 0) return nullptr;
  int pieceBytes = rate * 4 * STREAM_PIECE_MS / 1000;
  if (bytes < pieceBytes * (STREAM_QUEUE_DEPTH + 2) || bytes % pieceBytes) return nullptr;
  alGetError();
  auto* stream = new sd_stream;
  alGenSources(1, &stream->source);
  alGenBuffers(STREAM_QUEUE_DEPTH, stream->pieces);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(1, &stream->source);
    delete stream;
    return nullptr;
  }
  setUpSource(stream->source);
  std::memcpy(stream->freePieces, stream->pieces, sizeof stream->pieces);
  stream->freeCount = STREAM_QUEUE_DEPTH;
  stream->ring = pallocArray<uint8_t>(bytes, "sound device stream ring");
  stream->size = bytes;
  stream->pieceBytes = pieceBytes;
  stream->pieceCount = bytes / pieceBytes;
  stream->rate = rate;
  return stream;
}

namespace {

// Takes back the pieces the source has played; called with the stream's lock held.
void reclaimPieces(sd_stream* s) {
  ALint processed = 0;
  alGetSourcei(s->source, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0 && s->queued > 0) {
    ALuint id = 0;
    alSourceUnqueueBuffers(s->source, 1, &id);
    s->freePieces[s->freeCount++] = id;
    s->queued--;
    s->headPiece = (s->headPiece + 1) % s->pieceCount;
  }
}

void unqueueAll(sd_stream* s) {
  alSourceStop(s->source);
  reclaimPieces(s);
  s->queued = 0;
  s->freeCount = STREAM_QUEUE_DEPTH;
  std::memcpy(s->freePieces, s->pieces, sizeof s->pieces);
  alSourcei(s->source, AL_BUFFER, 0);
}

int cursorOf(sd_stream* s) {
  if (!s->playing || s->queued == 0) return s->headPiece * s->pieceBytes;
  ALint offset = 0;
  alGetSourcei(s->source, AL_BYTE_OFFSET, &offset);
  return (s->headPiece * s->pieceBytes + offset) % s->size;
}

void pumpLocked(sd_stream* s) {
  if (!s->playing) return;
  reclaimPieces(s);
  bool queuedAny = false;
  while (s->freeCount > 0) {
    ALuint id = s->freePieces[--s->freeCount];
    alBufferData(id, AL_FORMAT_STEREO16, s->ring + s->nextPiece * s->pieceBytes, s->pieceBytes, s->rate);
    alSourceQueueBuffers(s->source, 1, &id);
    s->nextPiece = (s->nextPiece + 1) % s->pieceCount;
    s->queued++;
    queuedAny = true;
  }
  ALint state = AL_STOPPED;
  alGetSourcei(s->source, AL_SOURCE_STATE, &state);
  // A source that ran dry (a late pump) goes on from the pieces just queued.
  if (state != AL_PLAYING && queuedAny) alSourcePlay(s->source);
}

}  // namespace

void sdFreeStream(sd_stream* stream) {
  if (!stream) return;
  if (device) {
    unqueueAll(stream);
    alDeleteSources(1, &stream->source);
    alDeleteBuffers(STREAM_QUEUE_DEPTH, stream->pieces);
  }
  pfree2(stream->ring, 0);
  delete stream;
}

void sdStreamWrite(sd_stream* s, int offset, const void* data, int bytes) {
  if (!s || bytes <= 0) return;
  std::lock_guard<std::mutex> guard(s->lock);
  offset %= s->size;
  if (offset < 0) offset += s->size;
  const auto* src = static_cast<const uint8_t*>(data);
  while (bytes > 0) {
    int n = s->size - offset < bytes ? s->size - offset : bytes;
    std::memcpy(s->ring + offset, src, size_t(n));
    src += n;
    bytes -= n;
    offset = 0;
  }
}

void sdStreamPlay(sd_stream* s) {
  if (!s) return;
  std::lock_guard<std::mutex> guard(s->lock);
  if (s->playing) return;
  s->playing = true;
  s->nextPiece = s->headPiece;
  pumpLocked(s);
}

void sdStreamStop(sd_stream* s) {
  if (!s) return;
  std::lock_guard<std::mutex> guard(s->lock);
  if (!s->playing) return;
  int cursor = cursorOf(s);
  unqueueAll(s);
  s->playing = false;
  s->headPiece = cursor / s->pieceBytes;
  s->nextPiece = s->headPiece;
}

void sdStreamSetPosition(sd_stream* s, int offset) {
  if (!s) return;
  std::lock_guard<std::mutex> guard(s->lock);
  bool wasPlaying = s->playing;
  if (wasPlaying) unqueueAll(s);
  int piece = (offset % s->size) / s->pieceBytes;
  s->headPiece = s->nextPiece = piece < 0 ? 0 : piece;
  if (wasPlaying) pumpLocked(s);
}

int sdStreamPlayCursor(sd_stream* s) {
  if (!s) return 0;
  std::lock_guard<std::mutex> guard(s->lock);
  if (s->playing) reclaimPieces(s);
  return cursorOf(s);
}

bool sdStreamPlaying(sd_stream* s) {
  if (!s) return false;
  std::lock_guard<std::mutex> guard(s->lock);
  return s->playing;
}

void sdStreamSetVolume(sd_stream* s, int hundredthsDb) {
  if (s) alSourcef(s->source, AL_GAIN, sdGainOf(hundredthsDb));
}

void sdStreamSetPan(sd_stream* s, int pan) {
  if (s) setSourcePan(s->source, pan);
}

void sdStreamPump(sd_stream* s) {
  if (!s) return;
  std::lock_guard<std::mutex> guard(s->lock);
  pumpLocked(s);
}
