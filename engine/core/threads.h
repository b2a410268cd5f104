// Worker threads that run with a private copy of their parameter block.
#pragma once

#include <cstdint>

using t_threadFn = void (*)(void* param);

namespace qv_threads {
// 1 when the thread started, 0 when the system refused. The function owns the copy
// of the parameters and releases it with pfree2.
int createThread(t_threadFn fn, const void* param, int size);
void sleep(int ms);
}  // namespace qv_threads
