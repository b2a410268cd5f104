// qefpack pack|unpack <input> <output>: packs a file into the packed data format or unpacks
// one, for the content generators and for people who inspect data files.
#include <cstdio>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/files/file.h"
#include "engine/files/packed.h"

// Returns the exit status for a bad command line, so main can end with "return usage()"; 2 keeps
// it apart from 1, which main returns when reading, unpacking or writing fails.
static int usage() {
  std::fprintf(stderr, "usage: qefpack pack|unpack <input> <output>\n");
  return 2;
}

int main(int argc, char** argv) {
  // argc counts the program name, so 4 means a mode and two paths.
  if (argc != 4) return usage();
  bool packing = std::strcmp(argv[1], "pack") == 0;
  if (!packing && std::strcmp(argv[1], "unpack") != 0) return usage();
  int length = 0;
  uint8_t* data = qv_fileHard::readWholeFile(argv[2], &length);
  if (!data) {
    std::fprintf(stderr, "qefpack: cannot read %s\n", argv[2]);
    return 1;
  }
  uint8_t* result = nullptr;
  int resultLength = 0;
  if (packing) {
    if (length < 1) {
      std::fprintf(stderr, "qefpack: %s is empty; an empty file is stored unpacked\n", argv[2]);
      pfree2(data, 0);
      return 1;
    }
    result = packBuffer(data, length, &resultLength);
  } else {
    // Testing the tail first lets a file that was never packed be reported differently from one
    // that fails to decode.
    if (!hasPackedTail(data, length)) {
      std::fprintf(stderr, "qefpack: %s is not packed\n", argv[2]);
      pfree2(data, 0);
      return 1;
    }
    int error = 0;
    result = unpackBuffer(data, length, &resultLength, "qefpack", &error);
    if (!result) {
      std::fprintf(stderr, "qefpack: %s is damaged (Decode error %d)\n", argv[2], error);
      pfree2(data, 0);
      return 1;
    }
  }
  // Both modes meet here with the input no longer needed; the earlier error exits free it
  // themselves.
  pfree2(data, 0);
  int ok = qv_fileHard::writeWholeFile(argv[3], nullptr, result, resultLength);
  // The write status is kept in ok so that the result is freed on success and failure alike.
  pfree2(result, 0);
  if (!ok) {
    std::fprintf(stderr, "qefpack: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
