// The hardware threads a process may run on follow its CPU affinity; the worker pool starts
// with every thread met.
#include "lib/util/threads.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace rdf {
namespace {

TEST(AvailableThreads, FollowTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(available_threads(), static_cast<unsigned>(CPU_COUNT(&all)));
  // A thread narrowed to one CPU (and, where there are two, to two) sees that many.
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu) {
    if (CPU_ISSET(cpu, &all)) cpus.push_back(cpu);
  }
  for (size_t take = 1; take <= cpus.size(); ++take) {
    unsigned seen = 0;
    std::thread narrowed([&] {
      cpu_set_t some;
      CPU_ZERO(&some);
      for (size_t k = 0; k < take; ++k) CPU_SET(cpus[k], &some);
      if (sched_setaffinity(0, sizeof some, &some) == 0) seen = available_threads();
    });
    narrowed.join();
    EXPECT_EQ(seen, take);
  }
}

// The pool's threads, all busy in another arena for a second when the pool is started: the start
// returns only once each has come and taken its task, so no thread makes its thread-local
// blocks later, in work where memory may have run out.
TEST(StartWorkerPool, ReturnsOnceEveryThreadHasCome) {
  const int threads = static_cast<int>(
      tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
  if (threads < 2) GTEST_SKIP() << "one thread: no worker to start";
  tbb::task_arena busy(threads);
  std::atomic<int> started{0}, finished{0}, finished_before_start_returned{0};
  std::atomic<bool> returned{false};
  for (int k = 0; k < threads - 1; ++k) {
    busy.enqueue([&] {
      started.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::seconds(1));
      if (!returned.load()) finished_before_start_returned.fetch_add(1);
      finished.fetch_add(1);
    });
  }
  while (started.load() < threads - 1) std::this_thread::yield();
  start_worker_pool();
  returned.store(true);
  while (finished.load() < threads - 1) std::this_thread::yield();
  EXPECT_EQ(finished_before_start_returned.load(), threads - 1);
}

}  // namespace
}  // namespace rdf
