// Ogg Vorbis encoding of interleaved float samples, for the generated sounds and the tests.
#pragma once

#include <cstdint>
#include <vector>

// Encodes frames x channels interleaved samples (-1..1) at the given rate and quality. The
// stream serial is the caller's, so the same samples always give the same bytes. Empty when
// the encoder refuses the format.
std::vector<uint8_t> encodeOggVorbis(const float* interleaved, int frames, int channels, int rate,
                                     float quality, int serial);
