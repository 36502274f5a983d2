// Shared by the benchmarks: compiled shapes from a Turtle text (aborts on an error).
#pragma once

#include <cstdlib>
#include <string_view>
#include <vector>

#include "src/load/loader.h"
#include "src/shapes/compiler.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"
#include "src/validate/run.h"

namespace shacl {

inline Shapes compile_shapes_text(std::string_view turtle) {
  Shapes shapes{new_term_store(), {}, {}, {}};
  shapes.vocabulary = intern_vocabulary(shapes.store);
  std::vector<Triple> triples;
  if (!parse_text(turtle, RdfFormat::Turtle, "http://example.org/shapes", SHAPES_BLANK_SCOPE,
                  shapes.store, triples)) {
    std::abort();
  }
  shapes.shapes_graph = build_graph(std::move(triples));
  auto set = compile_shapes(shapes.shapes_graph, shapes.store, shapes.vocabulary);
  if (!set) std::abort();
  shapes.shape_set = std::move(*set);
  return shapes;
}

}  // namespace shacl
