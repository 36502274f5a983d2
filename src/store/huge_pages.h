// HugePageAllocator: large arrays on 2 MiB pages where the system offers them, so that
// random probes into big hash tables and id lists miss the TLB less often.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace shacl {

inline constexpr size_t HUGE_PAGE = size_t{2} << 20;
// Arrays at least this large are placed on huge pages; smaller ones use operator new.
inline constexpr size_t HUGE_PAGE_MIN_BYTES = size_t{4} << 20;

// Which pages a big block asks for. Huge pages spare TLB misses to memory read at random
// places (hash tables, id lists); but on a virtual machine that hands free memory back to its
// host, a fresh huge page costs several times the first touch of the same bytes in small pages
// (measured 1.2 to 2.3 s against 0.35 to 0.65 s per GiB), so memory written once front to
// back takes small pages.
enum class Pages { Huge, Small };

// Memory for `bytes` bytes, 2 MiB aligned and advised as huge pages when that large (and
// `pages` is Huge). Large blocks are mapped and unmapped directly, so that freeing one
// returns it to the system at once.
inline void* allocate_big(size_t bytes, Pages pages = Pages::Huge) {
  if (bytes < HUGE_PAGE_MIN_BYTES) return ::operator new(bytes);
  size_t rounded = (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  size_t mapped = rounded + HUGE_PAGE;
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  auto start = reinterpret_cast<uintptr_t>(p);
  uintptr_t aligned = (start + HUGE_PAGE - 1) & ~uintptr_t{HUGE_PAGE - 1};
  if (aligned > start) munmap(p, aligned - start);
  if (size_t tail = start + mapped - (aligned + rounded); tail > 0) {
    munmap(reinterpret_cast<void*>(aligned + rounded), tail);
  }
  if (pages == Pages::Huge) {
    madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);  // advice only
  }
  return reinterpret_cast<void*>(aligned);
}

// The whole pages (of the system's size) inside [p, p + bytes): their first address and the
// end of the last, equal when there is none. Advice given to a buffer that does not own the
// pages it starts or ends in must keep to these.
struct PageRange {
  uintptr_t first = 0, end = 0;
};
inline PageRange whole_pages(const void* p, size_t bytes) {
  static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = (start + page - 1) & ~(page - 1);
  const uintptr_t end = (start + bytes) & ~(page - 1);
  return {first, std::max(first, end)};
}

inline void free_big(void* p, size_t bytes) {
  if (bytes < HUGE_PAGE_MIN_BYTES) {
    ::operator delete(p);
  } else {
    munmap(p, (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1));
  }
}

template <typename T>
struct HugePageAllocator {
  using value_type = T;
  HugePageAllocator() = default;
  template <typename U>
  HugePageAllocator(const HugePageAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(allocate_big(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { free_big(p, n * sizeof(T)); }
  template <typename U>
  friend bool operator==(const HugePageAllocator&, const HugePageAllocator<U>&) {
    return true;
  }
};

// A vector whose large buffers sit on huge pages.
template <typename T>
using BigVector = std::vector<T, HugePageAllocator<T>>;

// A fixed-size array of a trivially copyable type whose bytes start as zeros. A large one
// comes from a fresh mapping, whose pages the system gives zeroed when they are first
// touched (so that the threads that write an array share its page faults); a small one is
// cleared when made.
template <typename T>
class ZeroedArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  ZeroedArray() = default;
  explicit ZeroedArray(size_t size) : size_(size) {
    if (size == 0) return;
    data_ = static_cast<T*>(allocate_big(size * sizeof(T)));
    if (size * sizeof(T) < HUGE_PAGE_MIN_BYTES) {
      std::memset(static_cast<void*>(data_), 0, size * sizeof(T));
    }
  }
  ZeroedArray(const ZeroedArray& other) : ZeroedArray(other.size_) {
    if (size_ > 0) std::memcpy(data_, other.data_, size_ * sizeof(T));
  }
  ZeroedArray(ZeroedArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  // Copying may throw; it is a separate operator so that the copy assignments of the classes
  // holding an array are not deduced noexcept (a throwing copy would then terminate).
  ZeroedArray& operator=(const ZeroedArray& other) {
    if (this != &other) *this = ZeroedArray(other);
    return *this;
  }
  ZeroedArray& operator=(ZeroedArray&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~ZeroedArray() {
    if (data_ != nullptr) free_big(data_, size_ * sizeof(T));
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace shacl
