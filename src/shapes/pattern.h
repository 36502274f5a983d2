// Regular expressions of sh:pattern with sh:flags, on RE2.
//
//   auto re = compile_pattern("^a b", "ix");   // RE2 "(?i)^ab": x drops the white space
//   bool ok = pattern_matches(**re, "AB c");   // an unanchored search
//
// RE2 runs in linear time, so a hostile pattern cannot hang a validation. RE2 logging is
// off: a bad pattern is reported only through the returned Error. The compiled expression
// is immutable and shared by every thread.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "src/model/error.h"

namespace re2 {
class RE2;
}

namespace shacl {

// Compiles `pattern` with the sh:flags text `flags` (i, m, s, x kept as inline flags in
// their order; q: match the pattern text literally). Errors (InvalidShapes):
// "unsupported sh:flags value '{}'" and "invalid sh:pattern: {}".
std::expected<std::shared_ptr<const re2::RE2>, Error> compile_pattern(std::string_view pattern,
                                                                      std::string_view flags);

// XPath's x flag, which RE2 lacks: the pattern without white space (space, tab, CR, LF)
// outside character classes; escaped characters are kept with their backslash.
std::string strip_pattern_whitespace(std::string_view pattern);

// True when `regex` matches somewhere in `text`.
bool pattern_matches(const re2::RE2& regex, std::string_view text);

}  // namespace shacl
