// shrink_exactly: a vector's spare room given back, or std::bad_alloc. std::vector's own
// shrink_to_fit swallows a failed allocation, which hides running out of memory.
#pragma once

#include <vector>

namespace rdf {

template <typename T>
void shrink_exactly(std::vector<T>& v) {
  if (v.capacity() == v.size()) return;
  std::vector<T> fitted(v.begin(), v.end());
  v.swap(fitted);
}

}  // namespace rdf
