// Display of Error values and the internal-failure exception.
#include "src/error/error.h"

#include "lib/util/str_cat.h"

namespace shacl {

std::string_view error_kind_words(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Io: return "I/O error";
    case ErrorKind::Parse: return "parse error";
    case ErrorKind::InvalidShapes: return "invalid shapes graph";
    case ErrorKind::Sparql: return "SPARQL error";
    case ErrorKind::InferenceLimit: return "inference limit exceeded";
    case ErrorKind::RecursionLimit: return "recursion limit exceeded";
  }
  // Reached only when an ErrorKind holds a number outside its six enumerators, which a cast from
  // uint8_t allows; the plain word keeps error_display working then.
  return "error";
}

std::string error_display(const Error& error) {
  return rdf::str_cat(error_kind_words(error.kind), ": ", error.message);
}

// Always throws, so a caller can end a path on it without returning a value.
void internal_failure(std::string message) { throw InternalFailure{std::move(message)}; }

}  // namespace shacl
