// The text of an Error.
#include "lib/util/error.h"

#include "lib/util/str_cat.h"

namespace rdf {

std::string Error::message() const {
  if (line == 0) return detail;
  return str_cat("line ", line, ", column ", column, ": ", detail);
}

Error error_in_text(std::string_view text, size_t offset, std::string detail) {
  // An offset past the end is taken as the end of the text.
  if (offset > text.size()) offset = text.size();
  uint64_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  uint64_t column = 1;
  for (size_t i = line_start; i < offset; ++i) {
    // Continuation bytes (10xxxxxx) do not start a character, so a two-byte UTF-8 character counts
    // as one column.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  return Error{.detail = std::move(detail), .line = line, .column = column, .offset = offset};
}

}  // namespace rdf
