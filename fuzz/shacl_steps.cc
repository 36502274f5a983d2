// Compiling and validating as the module does, through the front door, without Python.
#include "fuzz/shacl_steps.h"

#include "fuzz/fuzz_check.h"
#include "src/validator.h"

namespace fuzz {

std::expected<shacl::Shapes, shacl::Error> compile_turtle(std::string_view text) {
  return shacl::compile_shapes_text(text, shacl::RdfFormat::Turtle, BASE);
}

std::expected<shacl::Report, shacl::Error> validate_turtle(const shacl::Shapes& shapes,
                                                           std::string_view data,
                                                           shacl::InferenceMode mode) {
  const shacl::ValidationOptions options = {
      .inference = mode, .max_results = {}, .allow_warnings = false, .run = {}};
  return shacl::validate_text(shapes, data, shacl::RdfFormat::Turtle, BASE, options);
}

}  // namespace fuzz
