// Compiling and validating as the module does, without Python.
#include "fuzz/shacl_steps.h"

#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "src/load/loader.h"
#include "src/shapes/compiler.h"
#include "src/store/graph.h"

namespace fuzz {

std::expected<shacl::Shapes, shacl::Error> compile_turtle(std::string_view text) {
  shacl::Shapes shapes{shacl::new_term_store(), {}, {}, {}};
  shapes.vocabulary = shacl::intern_vocabulary(shapes.store);
  std::vector<shacl::Triple> triples;
  if (auto ok = shacl::parse_text(text, shacl::RdfFormat::Turtle, BASE, shacl::SHAPES_BLANK_SCOPE,
                                  shapes.store, triples);
      !ok) {
    return std::unexpected(ok.error());
  }
  shapes.shapes_graph = shacl::build_graph(std::move(triples));
  auto set = shacl::compile_shapes(shapes.shapes_graph, shapes.store, shapes.vocabulary);
  if (!set) return std::unexpected(set.error());
  shapes.shape_set = std::move(*set);
  return shapes;
}

std::expected<shacl::Report, shacl::Error> validate_turtle(const shacl::Shapes& shapes,
                                                           std::string_view data,
                                                           shacl::InferenceMode mode) {
  shacl::TermStore store = shacl::clone_store(shapes.store);
  std::vector<shacl::Triple> triples;
  if (auto ok = shacl::parse_text(data, shacl::RdfFormat::Turtle, BASE, shacl::DATA_BLANK_SCOPE,
                                  store, triples);
      !ok) {
    return std::unexpected(ok.error());
  }
  auto graph =
      shacl::apply_inference(mode, shacl::build_graph(std::move(triples)), shapes.shape_set,
                             shapes.shapes_graph, store, shapes.vocabulary);
  if (!graph) return std::unexpected(graph.error());
  return shacl::run_validation(shapes, store, *graph, std::nullopt, false);
}

}  // namespace fuzz
