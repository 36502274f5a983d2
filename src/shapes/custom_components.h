// SPARQL-based custom constraint components: which apply to a shape, their parameter
// bindings and their prepared validators.
#pragma once

#include <expected>
#include <vector>

#include "src/shapes/compiler.h"
#include "src/error/error.h"
#include "src/store/term.h"

namespace shacl {

// Appends one Custom constraint per component that applies to `node` (path: the shape's
// compiled path, none for a node shape). A validator that does not prepare is an Error.
std::expected<void, Error> compile_custom_components(ShapeCompiler& compiler, TermId node,
                                                     const Path* path,
                                                     std::vector<Constraint>& constraints);

}  // namespace shacl
