// The sound device: static buffers, sources that share them, and looping ring buffers with a
// play cursor, over OpenAL Soft. Volumes are hundredths of a decibel, pans -10000..10000.
#pragma once

#include <cstdint>

struct sd_buffer;
struct sd_voice;
struct sd_stream;

constexpr int SD_PAN_MAX = 10000;

// Opens the default device; false when there is none (the game then runs silent).
bool sdOpen();
void sdClose();
bool sdIsOpen();
// Whether stereo sources can be positioned (pan) on this device.
bool sdCanPanStereo();

// A static buffer of 8- or 16-bit PCM, mono or stereo; null when the device refuses the format.
sd_buffer* sdCreateBuffer(int channels, int rate, int bits, const void* data, int bytes);
void sdFreeBuffer(sd_buffer* buffer);

// A source playing a shared buffer.
sd_voice* sdDuplicate(sd_buffer* buffer);
void sdFreeVoice(sd_voice* voice);
void sdVoicePlay(sd_voice* voice, bool loop);  // resumes a paused voice
void sdVoicePause(sd_voice* voice);
void sdVoiceStop(sd_voice* voice);  // stops and rewinds
bool sdVoicePlaying(sd_voice* voice);
void sdVoiceSetVolume(sd_voice* voice, int hundredthsDb);
void sdVoiceSetPan(sd_voice* voice, int pan);

// A looping ring of 16-bit stereo at the given rate. Written ahead of the play cursor by
// sdStreamWrite; sdStreamPump hands the ring to the device piece by piece and must run at least
// every 100 ms while the stream plays.
sd_stream* sdCreateStream(int bytes, int rate);
void sdFreeStream(sd_stream* stream);
void sdStreamWrite(sd_stream* stream, int offset, const void* data, int bytes);  // wraps around
void sdStreamPlay(sd_stream* stream);
void sdStreamStop(sd_stream* stream);  // keeps the position
void sdStreamSetPosition(sd_stream* stream, int offset);
int sdStreamPlayCursor(sd_stream* stream);
bool sdStreamPlaying(sd_stream* stream);
void sdStreamSetVolume(sd_stream* stream, int hundredthsDb);
void sdStreamSetPan(sd_stream* stream, int pan);
void sdStreamPump(sd_stream* stream);

// Converts a volume in hundredths of a decibel into a linear gain.
float sdGainOf(int hundredthsDb);
