// UninitializedVector: a vector of plain values whose new elements are left unwritten, for
// big buffers that are filled whole (often across threads) right after they are sized.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace shacl {

// std::allocator, except that value-initialising an element (as resize does) writes nothing:
// the memory keeps what it holds, so the pages of a fresh buffer are first touched by the code
// that fills it (on many threads, each its own part) instead of being cleared on one thread
// first. Elements given a value are constructed as usual.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) {}

  template <typename U>
  void construct(U*) noexcept {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    std::construct_at(p, std::forward<Args>(args)...);
  }
};

// Every element must be written before it is read (after resize, the new ones hold garbage).
template <typename T>
using UninitializedVector = std::vector<T, UninitializedAllocator<T>>;

}  // namespace shacl
