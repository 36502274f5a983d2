// The hardware threads this process may run on, from its CPU affinity; starting the worker pool.
#include "lib/util/threads.h"

#include <pthread.h>
#include <sched.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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

namespace {

std::atomic<bool> pool_started{false};
std::mutex pool_start;

// Creates `count` threads with stacks of `stack_bytes`, all alive at once, then ends them; the
// error of the first that cannot be created, or 0.
int create_and_end_threads(size_t count, size_t stack_bytes) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes)) return error;
  int error = stack_bytes > 0 ? pthread_attr_setstacksize(&attributes, stack_bytes) : 0;
  std::vector<pthread_t> created;
  created.reserve(count);
  // The threads wait on `hold` until every one is made, so that all their stacks are mapped.
  std::mutex hold;
  hold.lock();
  while (error == 0 && created.size() < count) {
    pthread_t thread;
    error = pthread_create(
        &thread, &attributes,
        [](void* wait) -> void* {
          auto* m = static_cast<std::mutex*>(wait);
          m->lock();
          m->unlock();
          return nullptr;
        },
        &hold);
    if (error == 0) created.push_back(thread);
  }
  hold.unlock();
  for (pthread_t thread : created) pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  return error;
}

// How long the pool's threads have to take the tasks of `meet_pool_threads`: a thread still busy
// in another arena comes when that work is done.
constexpr auto MEETING_TIME = std::chrono::seconds(10);

// Hands the pool one task per thread of `arena`, each waiting until every thread has taken one,
// so that the pool starts all its threads now and each gets ready to throw (its thread-local
// blocks made) while memory is there. The tasks are counted by the thread that runs them: while
// no task has given up waiting, each runs on a thread of its own, so all of them running means
// every thread has met. False when some thread had not come by the deadline.
bool meet_pool_threads(tbb::task_arena& arena) {
  const int threads = arena.max_concurrency();
  std::vector<std::atomic<bool>> met(static_cast<size_t>(threads));
  std::atomic<int> count{0};
  const auto deadline = std::chrono::steady_clock::now() + MEETING_TIME;
  arena.execute([&] {
    tbb::parallel_for(
        0, threads, 1,
        [&](int) {
          prepare_to_throw();
          const int slot = tbb::this_task_arena::current_thread_index();
          if (slot >= 0 && slot < threads && !met[static_cast<size_t>(slot)].exchange(true)) {
            count.fetch_add(1);
          }
          while (count.load() < threads && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
          }
        },
        tbb::simple_partitioner());
  });
  return count.load() == threads;
}

}  // namespace

void start_worker_pool() {
  if (pool_started.load(std::memory_order_acquire)) return;
  std::lock_guard lock(pool_start);
  if (pool_started.load(std::memory_order_relaxed)) return;
  const size_t threads =
      tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  const size_t stack_bytes =
      tbb::global_control::active_value(tbb::global_control::thread_stack_size);
  if (threads > 1) {
    if (int error = create_and_end_threads(threads - 1, stack_bytes)) {
      throw std::system_error(error, std::generic_category(), "cannot start the worker threads");
    }
    // Kept for the life of the process: the pool keeps its threads while an arena holds it. An
    // arena whose start failed cannot be started again (nor safely destroyed): it is left.
    static tbb::task_arena* kept = nullptr;
    bool met = false;
    try {
      if (kept == nullptr) {
        auto* arena = new tbb::task_arena();
        arena->initialize();
        kept = arena;
      }
      met = meet_pool_threads(*kept);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      // The pool's own report of a thread it could not create (a std::runtime_error).
      throw std::system_error(EAGAIN, std::generic_category(), "cannot start the worker threads");
    }
    // Until every thread has met, one may still make its thread-local blocks in a later task,
    // when memory may have run out (which the C library answers by ending the process).
    if (!met) {
      throw std::system_error(EAGAIN, std::generic_category(), "cannot start the worker threads");
    }
  }
  pool_started.store(true, std::memory_order_release);
}

}  // namespace rdf
