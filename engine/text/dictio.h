// qv_dictio: numbered lines of wide text with optional keys, loaded from a text file or from its
// scrambled binary twin, looked up by line number through a chain of fallback dictionaries.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

constexpr int DICTIO_LINES_MAX = 4096;
constexpr int DICTIO_KEY_MAX = 127;
constexpr int DICTIO_TEXT_MAX = 4103;
constexpr int DICTIO_SCRAMBLE_SIZE = 16;

struct qv_dictio {
  uint32_t count = 0;
  wchar* lines[DICTIO_LINES_MAX] = {};
  wchar* keys[DICTIO_LINES_MAX] = {};
  qv_dictio* next = nullptr;
  // The one block that holds every text and key of a binary-loaded dictionary (null otherwise).
  wchar* allLines = nullptr;

  // Clears the dictionary and loads the text file, or with binary set its twin; 1, or 0 when the
  // file cannot be read.
  int init(const char* path, int binary);
  int loadBin(const char* path);
  // The text from the first dictionary of the chain that has the line; "???" when none has it.
  const wchar* getText(int line) const;
  // The line's key in this dictionary, or null.
  const wchar* getKey(int line) const;
  wchar getChar(int line, int position) const;
  void setNext(qv_dictio* fallback) { next = fallback; }
  void free();
};

// The bytes of the scramble table shared by the twin writer and the reader.
extern const uint8_t dictioScrambleTable[DICTIO_SCRAMBLE_SIZE];

// XORs bytes with the scramble table (byte i with entry i mod 16); 0 for a null buffer or a
// count of 0, else 1. Scrambling and descrambling are the same operation.
int xorDescramble(void* buffer, int bytes);

// The twin's name: the text file's name with its last three characters replaced by "bin".
void dictioTwinName(const char* textPath, char* out, int size);
