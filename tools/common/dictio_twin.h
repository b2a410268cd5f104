// The writer of a dictionary's binary twin: the scrambled, length-prefixed form the game loads.
#pragma once

#include <cstdint>
#include <vector>

struct qv_dictio;

// The twin's bytes for a loaded dictionary: the lines in order, then the keys by line number.
std::vector<uint8_t> dictioTwinBytes(const qv_dictio& dictio);

// Reads the text form and writes its twin (to twinPath, or beside it under the twin's name when
// twinPath is null); 1 on success, 0 when the text cannot be read or the twin cannot be written.
int writeDictioTwin(const char* textPath, const char* twinPath);
