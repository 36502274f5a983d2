// The contract between RDF parsers and their callers: statements are handed to
// a sink one by one, in document order, and a failed parse ends with an rdf::Error.
#pragma once

#include <cstdint>
#include <string>

#include "absl/functional/function_ref.h"
#include "lib/term/rdf_term.h"
#include "lib/util/error.h"

namespace rdf::io {

// Receives one statement. `graph` is null for the default graph. The terms are
// only valid for the duration of the call (parsers reuse their buffers).
using StatementSink = absl::FunctionRef<void(const RdfTerm& subject, const RdfTerm& predicate,
                                             const RdfTerm& object, const RdfTerm* graph)>;

}  // namespace rdf::io
