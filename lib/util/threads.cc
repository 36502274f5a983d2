// The hardware threads this process may run on, from its CPU affinity.
#include "lib/util/threads.h"

#include <sched.h>

#include <exception>
#include <thread>

namespace rdf {

unsigned available_threads() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::thread::hardware_concurrency();
}

void prepare_to_throw() {
  // The thread-local variables of this library share one block per thread, made on the first
  // use of any of them: for a library loaded at run time, in memory of its own as well.
  // Reading the count of uncaught exceptions makes the runtime allocate this thread's
  // exception state; the count is stored so that the call is not dropped (it is declared pure).
  [[maybe_unused]] static thread_local volatile int uncaught = 0;
  uncaught = std::uncaught_exceptions();
}

}  // namespace rdf
