// Growable lists over the labelled allocator.
#include "engine/core/utils.h"

#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/error.h"

void checkListGrow(void** block, int index, int* capacity, int step) {
  if (index < *capacity) return;
  if (!*block) appError("check List: lista nula");
  uint32_t bytes = allocSize(*block);
  int entrySize = *capacity > 0 ? int(bytes / uint32_t(*capacity)) : 1;
  int newCapacity = step > 0 ? index + step : index + *capacity / 2 + 1;
  const char* label = allocLabel(*block);
  char ownLabel[ALLOC_LABEL_SIZE];
  // The recorded label carries the 9-character prefix "[malloc] ".
  std::strncpy(ownLabel, label && std::strlen(label) >= 9 ? label + 9 : "checkList", sizeof ownLabel - 1);
  ownLabel[sizeof ownLabel - 1] = 0;
  void* grown = palloc(int64_t(newCapacity) * entrySize, ownLabel, true);
  std::memcpy(grown, *block, bytes);
  pfree2(*block, 64);
  *block = grown;
  *capacity = newCapacity;
}
