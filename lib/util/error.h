// rdf::Error: the one failure value of the library (parsers, IRIs, SPARQL): what went wrong and,
// for a failure in a text, where.
//
//   std::expected<void, rdf::Error> r = rdf::io::parse_turtle(text, base, sink);
//   if (!r) show(r.error().message());  // "line 3, column 14: expected '.'"
//   r.error().line, r.error().column     // 3, 14: to point into a text of one's own
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace rdf {

struct Error {
  std::string detail;  // what went wrong, without the position
  // Where in the text: line and column count from 1, columns in characters; line 0 when the
  // failure has no position (an I/O failure, a value that is not text).
  uint64_t line = 0;
  uint64_t column = 0;
  size_t offset = 0;  // the byte offset in the text, where the parser keeps it (SPARQL)
  bool io = false;    // reading the input failed, not the text

  // "line L, column C: detail", or the detail alone when there is no position.
  std::string message() const;

  friend bool operator==(const Error&, const Error&) = default;
};

// A failure at a position.
inline Error error_at(uint64_t line, uint64_t column, std::string detail) {
  return Error{.detail = std::move(detail), .line = line, .column = column};
}

// A failure at byte `offset` of `text`, with the line and column of that byte.
Error error_in_text(std::string_view text, size_t offset, std::string detail);

// A failure to read the input.
inline Error io_error(std::string detail) { return Error{.detail = std::move(detail), .io = true}; }

}  // namespace rdf
