// The contract between RDF parsers and their callers: statements are handed to
// a sink one by one, in document order, and a parse ends with a SyntaxError.
#pragma once

#include <cstdint>
#include <string>

#include "absl/functional/function_ref.h"
#include "lib/term/rdf_term.h"

namespace rdf::io {

// Receives one statement. `graph` is null for the default graph. The terms are
// only valid for the duration of the call (parsers reuse their buffers).
using StatementSink = absl::FunctionRef<void(const RdfTerm& subject, const RdfTerm& predicate,
                                             const RdfTerm& object, const RdfTerm* graph)>;

// A parse failure. `message` is complete in itself and names the position
// ("line 3, column 14: expected '.'"); line and column count from 1, columns in
// characters; 0 when the failure has no position (an I/O failure of a reader).
struct SyntaxError {
  std::string message;
  uint64_t line = 0;
  uint64_t column = 0;
  bool io = false;  // the reader failed, not the syntax
};

}  // namespace rdf::io
