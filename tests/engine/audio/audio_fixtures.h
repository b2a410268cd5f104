// Sound fixtures made at test time: PCM WAV images, Vorbis streams, and the device's wave-file
// output read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A 16-bit WAV of a sine tone (channels 1 or 2).
std::string makeToneWav(int channels, int rate, double seconds, double frequency, double amplitude = 0.5);
// A WAV header with the given fields around the data bytes.
std::string makeWavImage(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t blockAlign,
                         uint16_t bits, uint32_t fmtSize, const std::string& data);
// A 44100 Hz stereo Ogg Vorbis tone written to path (fixed serial: the same bytes every time).
void writeToneOgg(const std::string& path, double seconds, double frequency, int rate = 44100, int channels = 2);

// Points OpenAL Soft at a configuration that writes the mix into a 16-bit stereo wave file.
// Call before the device is first opened; returns the wave file's path.
std::string useWaveOutput();
// Left and right samples of the wave file (after the device was closed).
void readWaveOutput(const std::string& path, std::vector<int16_t>& left, std::vector<int16_t>& right);
double rms(const std::vector<int16_t>& samples);
