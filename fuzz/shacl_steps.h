// Shared by the SHACL fuzz targets: shapes compiled from Turtle, and one validation run.
#pragma once

#include <expected>
#include <string_view>

#include "src/inference/inference_mode.h"
#include "src/validator.h"

namespace fuzz {

// The shapes of a Turtle text, or the failure of loading or compiling them.
std::expected<shacl::Shapes, shacl::Error> compile_turtle(std::string_view text);

// Validates the Turtle `data` against `shapes` after the inference of `mode`.
std::expected<shacl::Report, shacl::Error> validate_turtle(const shacl::Shapes& shapes,
                                                           std::string_view data,
                                                           shacl::InferenceMode mode);

}  // namespace fuzz
