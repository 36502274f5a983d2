// The placeholder base IRIs against which relative IRIs of documents held in memory resolve.
// Both live under a reserved example domain, so that they can never name a real resource.
#pragma once

#include <string_view>

// As literals, so that docstrings can spell them out.
#define SHACL_DEFAULT_DATA_BASE "http://shacl.example/data"
#define SHACL_DEFAULT_SHAPES_BASE "http://shacl.example/shapes"

namespace shacl::python {

inline constexpr std::string_view DEFAULT_DATA_BASE = SHACL_DEFAULT_DATA_BASE;
inline constexpr std::string_view DEFAULT_SHAPES_BASE = SHACL_DEFAULT_SHAPES_BASE;

}  // namespace shacl::python
