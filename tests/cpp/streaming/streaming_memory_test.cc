// N-Triples streams: white space and comments of any length are not held while they are
// skipped, on the one-thread road and on the parallel one. Memory is measured by counting
// the bytes that operator new hands out, which is why this test has a binary of its own.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "src/load/loader.h"
#include "src/load/parallel/parallel_lines.h"
#include "tests/cpp/io/gzip_bytes.h"
#include "tests/cpp/load/store_fixture.h"

namespace {
// Holds the bytes currently handed out by the operators below. Each block is measured by
// malloc_usable_size, not by the size requested.
std::atomic<int64_t> live_bytes{0};
// The highest value live_bytes has reached; the test resets it to a baseline before each load.
std::atomic<int64_t> peak_bytes{0};

// A null result is turned into std::bad_alloc so the throwing operators keep their contract. Then
// the block's usable size is added and the peak is raised. A failed compare_exchange_weak reloads
// peak, so the loop ends once peak is at least now or the swap succeeds.
void* counted(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  const int64_t now = live_bytes += static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = peak_bytes.load(std::memory_order_relaxed);
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return p;
}

// It subtracts the same usable size that counted added, and measures it before free, so each pair
// of allocation and release nets to zero.
void uncounted(void* p) {
  if (p == nullptr) return;
  live_bytes -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

// A size of 0 is raised to 1, because malloc(0) may return null, which counted would report as a
// failure.
void* operator new(size_t size) { return counted(std::malloc(size == 0 ? 1 : size)); }
void* operator new[](size_t size) { return counted(std::malloc(size == 0 ? 1 : size)); }
// aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded up; for
// example, size 10 with alignment 64 gives (10 + 63) & ~63 = 64.
void* operator new(size_t size, std::align_val_t align) {
  return counted(std::aligned_alloc(static_cast<size_t>(align),
                                    (size + static_cast<size_t>(align) - 1) &
                                        ~(static_cast<size_t>(align) - 1)));
}
void* operator new[](size_t size, std::align_val_t align) { return operator new(size, align); }
// The nothrow forms reuse the throwing ones and turn bad_alloc into a null return.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return operator new(size, align);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept {
  return operator new(size, align, tag);
}
// Every form of delete goes to uncounted, since every form of new got its memory from malloc or
// aligned_alloc, both of which are released with free.
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, size_t) noexcept { uncounted(p); }
void operator delete[](void* p, size_t) noexcept { uncounted(p); }
void operator delete(void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { uncounted(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { uncounted(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { uncounted(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  uncounted(p);
}

namespace shacl {
namespace {

using testing::Loaded;

constexpr std::string_view BASE = "file:///data/blanks.nt";
// 32 MiB of blanks, four times BOUND, so a load that held a whole run in memory would exceed the
// bound.
constexpr size_t BLANKS = size_t{32} << 20;
// What a load may hold beyond its store: the reader's window and buffers, far below BLANKS.
constexpr int64_t BOUND = int64_t{8} << 20;

TEST(StreamingMemory, WhiteSpaceAndCommentsAreNotHeld) {
  const std::string spaces(BLANKS, ' ');
  struct Case {
    std::string name;
    std::string text;
    size_t triples;
  };
  const std::vector<Case> cases = {
      {"a line of blanks",
       "<http://a> <http://b> <http://c> .\n" + spaces + "\n<http://a> <http://b> <http://d> .\n",
       2},
      {"blanks between terms", "<http://a>" + spaces + "<http://b> <http://c> .\n", 1},
      {"blanks after a literal", "<http://a> <http://b> \"x\"" + spaces + ".\n", 1},
      {"blanks and tabs after the dot", "<http://a> <http://b> <http://c> ." + spaces + "\t\n", 1},
      {"a long comment", "<http://a> <http://b> <http://c> . #" + std::string(BLANKS, 'c') + "\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The gzip bytes are built before the baseline is taken, so only what the load itself
    // allocates counts toward the peak.
    const std::string gz = rdf::io::testing::gzip_bytes(c.text);
    for (int road = 0; road < 2; ++road) {
      SCOPED_TRACE(road == 0 ? "one thread" : "parallel");
      Loaded l;
      const int64_t before = live_bytes.load();
      // The peak is reset to the baseline, so peak minus before is the most that this load held at
      // any moment.
      peak_bytes = before;
      auto reader = rdf::io::Reader::from_bytes(gz, true);
      // Road 0 is the one-thread parser and road 1 is the parallel line loader; both must meet the
      // same bound.
      auto ok = road == 0 ? parse_reader(std::move(reader), RdfFormat::NTriples, BASE,
                                         DATA_BLANK_SCOPE, l.store, l.triples)
                          : load_lines(std::move(reader), RdfFormat::NTriples, BASE,
                                       DATA_BLANK_SCOPE, l.store, l.triples, 4, 65536,
                                       size_t{1} << 20);
      ASSERT_TRUE(ok) << error_display(ok.error());
      EXPECT_EQ(l.triples.size(), c.triples);
      // The store's few terms and triples fit well inside BOUND, so going past it means skipped
      // blanks or comment text was held.
      EXPECT_LT(peak_bytes.load() - before, BOUND);
    }
  }
}

}  // namespace
}  // namespace shacl
