// Algebra rewrites that keep every solution and its multiplicity: joins of
// basic graph patterns merge into one (so that its triples can be ordered
// together), and filter conjuncts move down into the side of a join that binds
// all their variables.
#pragma once

#include "lib/sparql/algebra/algebra.h"

namespace rdf::sparql {

Pattern optimize(Pattern pattern);

// False when optimize would return the pattern unchanged (so that a caller can
// skip the copy).
bool can_optimize(const Pattern& pattern);

}  // namespace rdf::sparql
