// REGEX and REPLACE patterns: XPath regular expressions compiled by the regex layer
// (lib/regex), on RE2 in linear time or on PCRE2 under a match limit.
#pragma once

#include <memory>
#include <string_view>

#include "lib/regex/regex.h"

namespace rdf::sparql {

// The compiled pattern; null when the pattern or the flags are invalid (an expression error).
std::shared_ptr<const regex::Regex> compile_regex(std::string_view pattern,
                                                  std::string_view flags);

}  // namespace rdf::sparql
