// qv_threads: each started thread gets its own function and its own parameter copy.
#include "engine/core/threads.h"

#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "engine/core/alloc.h"
#include "engine/core/error.h"

namespace qv_threads {

int createThread(t_threadFn fn, const void* param, int size) {
  void* copy = nullptr;
  if (param) {
    if (size < 1 || size > 65535) appError("Tamaño de parámetro erróneo al crear un thread");
    copy = palloc(size, "qv_threads::createThread - Espacio de memoria para parámetros del thread.", false);
    std::memcpy(copy, param, size_t(size));
  }
  try {
    // The thread is detached, so nothing can join it later. Both values are captured by copy
    // because createThread may return before the new thread starts running.
    std::thread([fn, copy] { fn(copy); }).detach();
  } catch (const std::system_error&) {
    // No thread took over the copy, so it is released here before 0 is returned.
    pfree2(copy, 0);
    return 0;
  }
  return 1;
}

void sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace qv_threads
