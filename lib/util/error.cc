// The text of an Error.
#include "lib/util/error.h"

#include "lib/util/str_cat.h"

namespace rdf {

std::string Error::message() const {
  if (line == 0) return detail;
  return str_cat("line ", line, ", column ", column, ": ", detail);
}

}  // namespace rdf
