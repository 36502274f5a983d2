// Regular expressions of sh:pattern with sh:flags, on the XPath regex layer (lib/regex).
//
//   auto re = compile_pattern("^a b", "ix");      // XPath syntax; x drops the white space
//   auto ok = rdf::regex::search(**re, "AB c");   // an unanchored search: true
//
// The layer runs RE2 in linear time where it can and PCRE2 under a match limit for
// back-references and look-around; a search that reaches the limit is an error, never a
// verdict. A bad pattern is reported only through the returned Error. The compiled expression
// is immutable and shared by every thread.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lib/regex/regex.h"
#include "src/error/error.h"

namespace shacl {

// Compiles `pattern` with the sh:flags text `flags` (s, m, i, x; q: match the pattern text
// literally). Errors (InvalidShapes): "unsupported sh:flags value '{}'" and
// "invalid sh:pattern: {}".
std::expected<std::shared_ptr<const rdf::regex::Regex>, Error> compile_pattern(
    std::string_view pattern, std::string_view flags);
// The name of the shape a pattern belongs to, made only when an error needs it.
using ShapeName = std::function<std::string()>;
// The same for a shape: an invalid pattern's message ends with " (the pattern {} of shape {})",
// the pattern in N-Triples form and the shape as `shape_name` names it.
std::expected<std::shared_ptr<const rdf::regex::Regex>, Error> compile_pattern(
    std::string_view pattern, std::string_view flags, const ShapeName& shape_name);

}  // namespace shacl
