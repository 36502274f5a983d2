// The hardware threads a process may run on follow its CPU affinity.
#include "lib/util/threads.h"

#include <gtest/gtest.h>
#include <sched.h>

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

}  // namespace
}  // namespace rdf
