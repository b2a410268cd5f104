// dictiotwin <text file> [<twin file>]: writes the binary twin of a dictionary's text form.
#include <cstdio>

#include "tools/common/dictio_twin.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: dictiotwin <text file> [<twin file>]\n");
    return 2;
  }
  if (!writeDictioTwin(argv[1], argc == 3 ? argv[2] : nullptr)) {
    std::fprintf(stderr, "dictiotwin: cannot convert %s\n", argv[1]);
    return 1;
  }
  return 0;
}
