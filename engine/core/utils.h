// Engine utilities: growable lists and the other small helpers of the engine.
#pragma once

#include <cstdint>

// Grows *block (capacity *capacity entries) when index >= capacity; see the algorithm in
// utils.cpp. Keeps the contents and the block's label.
void checkListGrow(void** block, int index, int* capacity, int step);

template <typename T>
void checkList(T** block, int index, int* capacity, int step) {
  checkListGrow(reinterpret_cast<void**>(block), index, capacity, step);
}

// Convenience used by byte buffers: returns the (possibly new) block.
inline char* checkList(char* block, int index, int* capacity, int step) {
  checkList(&block, index, capacity, step);
  return block;
}
