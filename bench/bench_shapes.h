// Shared by the benchmarks: compiled shapes from a Turtle text (aborts on an error).
#pragma once

#include <cstdlib>
#include <string_view>
#include <utility>

#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/validator.h"

namespace shacl {

inline Shapes compile_shapes_text(std::string_view turtle) {
  auto shapes = compile_shapes_text(turtle, RdfFormat::Turtle, "http://example.org/shapes");
  if (!shapes) std::abort();
  return std::move(*shapes);
}

}  // namespace shacl
