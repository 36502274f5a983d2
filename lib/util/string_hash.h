// Transparent hash and equality for hash containers keyed by std::string, so
// that they can be searched with a std::string_view without a copy.
#pragma once

#include <string>
#include <string_view>

#include "absl/hash/hash.h"
#include "lib/util/hash_containers.h"

namespace rdf {

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return absl::Hash<std::string_view>()(s); }
};

struct StringEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

template <typename V>
using StringMap = rdf::HashMap<std::string, V, StringHash, StringEq>;

}  // namespace rdf
